#include "platform/Platform.h"

#include <signal.h>

#include "platform/RenderThreadDevice.h"
#include "platform/openal/AlAudioLibrary.h"
#include "platform/opengl/GlDevice.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixOsServices.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SdlWindow.h"
#include "platform/theora/TheoraVideoKit.h"

namespace OstrinEngine::platform {
namespace {

void OnBrokenPipe(int) {}

// A write to a reader that has gone (standard error piped to a closed launcher's logger, to `head`)
// fails, and the game goes on to its exit save. Caught rather than ignored: every program the game
// starts (a helper, a desktop program, a script's os.execute) has the default back at its exec, as
// its pipelines expect. One started with it ignored keeps that.
void SurviveBrokenPipes() {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = &OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace

std::unique_ptr<Services> CreateRealServices() {
    SurviveBrokenPipes();  // before any of the platform's threads or output
    auto services = std::make_unique<Services>();
    services->end = &sdl::Quit;
    services->window = std::make_unique<SdlWindow>();
    services->display = std::make_unique<SdlDisplay>();
    services->clock = std::make_unique<PosixClock>();
    services->os = std::make_unique<PosixOsServices>();
    services->gfx = std::make_unique<RenderThreadDevice>(std::make_unique<GlDevice>());
    services->audio = std::make_unique<AlAudioLibrary>();
    services->video = std::make_unique<TheoraVideoKit>();
    return services;
}

void WithGlDevice(const std::function<void(GlDevice&)>& work) {
    dynamic_cast<RenderThreadDevice&>(Gfx()).Run([&](IGfxDevice& device) { work(dynamic_cast<GlDevice&>(device)); });
}

bool ReadGlBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height) {
    bool read = false;
    WithGlDevice([&](GlDevice& device) { read = device.ReadBackBuffer(pixels, width, height); });
    return read;
}

int GlDrawCallCount() {
    int calls = 0;
    WithGlDevice([&](GlDevice& device) { calls = device.DrawCallCount(); });
    return calls;
}

}  // namespace OstrinEngine::platform
