#pragma once
// What the scripts' engine-level functions need beyond a single forward: the timer of the
// current screen, the size scripts lay their screens out for, and the log's number texts.
#include <string>

namespace OstrinEngine {

class Timer;

// The current screen's timer, or null when the game manager shows no screen. The owner of the
// screens installs the source; none installed means no screen is ever current.
using CurrentScreenTimerSource = Timer* (*)();
void SetCurrentScreenTimerSource(CurrentScreenTimerSource source);
Timer* GetCurrentScreenTimer();

struct DeviceSize {
    float width = 0.0f;
    float height = 0.0f;
};

// Full screen: the desktop; a widescreen window: the widescreen logical size; otherwise the
// core's screen size.
DeviceSize ChooseDeviceSize(bool windowed, bool widescreen, const DeviceSize& desktop, const DeviceSize& wide,
                            const DeviceSize& screen);
// The running engine's device size; 1024 x 768 when no engine runs.
DeviceSize GetDeviceSize();

// A single-precision number with nine significant digits: enough to tell every float apart,
// while exactly representable values keep their short form (0.5, not 0.500000000).
std::string FormatLogFloat(float value);

}  // namespace OstrinEngine
