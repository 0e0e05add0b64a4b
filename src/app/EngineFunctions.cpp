/*
 * Keeps the function that supplies the current screen's timer for the scripts' timer functions,
 * chooses the device size from the running core's states, and formats floats for the log.
 * GetDeviceSize reaches the core only through CEngine::Current, so before or after the application
 * it returns the 1024 x 768 default.
 */
#include "app/EngineFunctions.h"

#include <cstdio>

#include "app/Engine.h"
#include "core/OST.h"

namespace OstrinEngine {
namespace {
CurrentScreenTimerSource g_screenTimerSource = nullptr;
}  // namespace

void SetCurrentScreenTimerSource(CurrentScreenTimerSource source) { g_screenTimerSource = source; }

Timer* GetCurrentScreenTimer() { return g_screenTimerSource ? g_screenTimerSource() : nullptr; }

DeviceSize ChooseDeviceSize(bool windowed, bool widescreen, const DeviceSize& desktop, const DeviceSize& wide,
                            const DeviceSize& screen) {
    // Full screen wins over widescreen: windowed=false with widescreen=true still gives the
    // desktop size.
    if (!windowed) return desktop;
    return widescreen ? wide : screen;
}

DeviceSize GetDeviceSize() {
    const CEngine* engine = CEngine::Current();
    OST* core = engine ? engine->GetOST() : nullptr;
    if (!core) return {1024.0f, 768.0f};
    auto state = [core](ostIntState which) { return static_cast<float>(core->System_GetStateInt(which)); };
    return ChooseDeviceSize(core->System_GetStateBool(OST_WINDOWED), core->System_GetStateBool(OST_WIDESCREEN),
                            {engine->GetDisplayWidth(), engine->GetDisplayHeight()},
                            {state(OST_WIDEWIDTH), state(OST_WIDEHEIGHT)},
                            {state(OST_SCREENWIDTH), state(OST_SCREENHEIGHT)});
}

std::string FormatLogFloat(float value) {
    char text[32];
    // The precision of 9 comes in through %.*g: 0.1f prints as 0.100000001, while 0.5f prints as
    // 0.5.
    std::snprintf(text, sizeof text, "%.*g", 9, static_cast<double>(value));
    return text;
}

}  // namespace OstrinEngine
