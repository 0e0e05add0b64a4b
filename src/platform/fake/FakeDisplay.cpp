/*
 * Rebuilds the desktop from one size: the work area and the maximised client height both lose the
 * 40-pixel task bar, and the client height also loses the caption.
 */
#include "platform/fake/FakeDisplay.h"

#include <utility>

namespace OstrinEngine::platform {

void FakeDisplay::SetDesktop(int width, int height, std::vector<DisplayMode> displayModes) {
    constexpr int taskBarHeight = 40;
    screenWidth = width;
    screenHeight = height;
    workArea = Rect{0, 0, width, height - taskBarHeight};
    fullScreenClientWidth = width;
    fullScreenClientHeight = height - taskBarHeight - frame.captionHeight;
    // An empty list keeps the current modes.
    if (!displayModes.empty()) modes = std::move(displayModes);
}

}  // namespace OstrinEngine::platform
