/*
 * Scans the display's listed modes for an exact width and height match; an empty list answers
 * false.
 */
#include "app/DisplayModes.h"

#include "platform/Platform.h"

namespace OstrinEngine {

bool IsDisplayModeAvailable(int width, int height) {
    for (const platform::DisplayMode& mode : platform::Display().Modes()) {
        if (mode.width == width && mode.height == height) return true;
    }
    return false;
}

}  // namespace OstrinEngine
