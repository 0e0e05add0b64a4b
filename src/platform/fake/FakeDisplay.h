#pragma once
// A desktop that tests describe: screen size, maximised client size, work area, frame metrics
// and the display modes.
#include <optional>
#include <vector>

#include "platform/Display.h"

namespace OstrinEngine::platform {

class FakeDisplay : public IDisplay {
public:
    bool Available(std::string* reason) override {
        *reason = unavailable;
        return unavailable.empty();
    }
    int ScreenWidth() override { return screenWidth; }
    int ScreenHeight() override { return screenHeight; }
    int FullScreenClientWidth() override { return fullScreenClientWidth; }
    int FullScreenClientHeight() override { return fullScreenClientHeight; }
    std::optional<Rect> WorkArea() override { return workArea; }
    FrameMetrics Frame() override { return frame; }
    std::vector<DisplayMode> Modes() override { return modes; }

    // A desktop of the given size with a 40-pixel task bar at the bottom, the usual frame
    // metrics; the mode list is replaced when modes are given.
    void SetDesktop(int width, int height, std::vector<DisplayMode> displayModes = {});

    std::string unavailable;  // when set, there is no desktop, for this reason
    int screenWidth = 1920, screenHeight = 1080;
    int fullScreenClientWidth = 1920, fullScreenClientHeight = 1017;
    std::optional<Rect> workArea = Rect{0, 0, 1920, 1040};
    FrameMetrics frame{3, 3, 23};
    std::vector<DisplayMode> modes{{800, 600, 32, 60}, {1024, 768, 32, 60}, {1280, 1024, 32, 60},
                                   {1366, 768, 32, 60}, {1920, 1080, 32, 60}};
};

}  // namespace OstrinEngine::platform
