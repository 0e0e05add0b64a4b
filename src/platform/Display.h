#pragma once
// The desktop and its display modes. Real: SDL2 video (started at the first query, since the
// application asks for the screen size long before a window exists). Fake: configured by tests.
#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"

namespace OstrinEngine::platform {

struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 32, refreshRate = 60;
};

struct FrameMetrics {
    int dialogFrameX = 0;  // SM_CXDLGFRAME
    int dialogFrameY = 0;  // SM_CYDLGFRAME
    int captionHeight = 0; // SM_CYCAPTION
};

class IDisplay {
public:
    virtual ~IDisplay() = default;
    // Whether there is a desktop to show windows on; false with the reason in *reason. The
    // sizes below are stand-ins while it is false.
    virtual bool Available(std::string* /*reason*/) { return true; }
    virtual int ScreenWidth() = 0;   // SM_CXSCREEN
    virtual int ScreenHeight() = 0;  // SM_CYSCREEN
    // SM_CXFULLSCREEN / SM_CYFULLSCREEN: the client size of a maximised window.
    virtual int FullScreenClientWidth() = 0;
    virtual int FullScreenClientHeight() = 0;
    // SPI_GETWORKAREA; empty when the desktop does not tell.
    virtual std::optional<Rect> WorkArea() = 0;
    virtual FrameMetrics Frame() = 0;
    // EnumDisplaySettings of the primary display, mode 0, 1, 2, ...
    virtual std::vector<DisplayMode> Modes() = 0;
};

}  // namespace OstrinEngine::platform
