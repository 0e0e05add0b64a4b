#pragma once
// The platform services the engine reaches. The real ones are made on first use; tests install
// fakes before the core is created.
#include <functional>
#include <memory>

#include "platform/AudioLibrary.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/GfxDevice.h"
#include "platform/OsServices.h"
#include "platform/VideoKit.h"
#include "platform/Window.h"

namespace OstrinEngine::platform {

struct Services {
    // The platform's own end, run by Shutdown once every service is gone.
    std::function<void()> end;
    // Destroyed in reverse order: the device before the window it draws into.
    std::unique_ptr<IWindow> window;
    std::unique_ptr<IDisplay> display;
    std::unique_ptr<IClock> clock;
    std::unique_ptr<IOsServices> os;
    std::unique_ptr<IGfxDevice> gfx;
    std::unique_ptr<IAudioLibrary> audio;
    std::unique_ptr<IVideoKit> video;  // declared last: its workers are joined first
};

Services& Get();
void Install(std::unique_ptr<Services> services);
// Drops the installed services (the next Get makes real ones again).
void Reset();
// Drops the services, then ends the platform itself: the last step of the program.
void Shutdown();
std::unique_ptr<Services> CreateRealServices();

inline IWindow& Window() { return *Get().window; }
inline IDisplay& Display() { return *Get().display; }
inline IClock& Clock() { return *Get().clock; }
inline IOsServices& Os() { return *Get().os; }
inline IGfxDevice& Gfx() { return *Get().gfx; }
inline IAudioLibrary& Audio() { return *Get().audio; }
inline IVideoKit& Video() { return *Get().video; }

}  // namespace OstrinEngine::platform
