#pragma once
#include "platform/Display.h"

namespace OstrinEngine::platform {

class SdlDisplay final : public IDisplay {
public:
    // Decorations belong to the desktop's window manager; these are the nominal sizes used to
    // turn a client size into an outer one.
    static constexpr FrameMetrics kFrame{1, 1, 24};

    bool Available(std::string* reason) override;
    int ScreenWidth() override;
    int ScreenHeight() override;
    int FullScreenClientWidth() override;
    int FullScreenClientHeight() override;
    std::optional<Rect> WorkArea() override;
    FrameMetrics Frame() override { return kFrame; }
    std::vector<DisplayMode> Modes() override;
};

}  // namespace OstrinEngine::platform
