#include "platform/Platform.h"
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

std::unique_ptr<Services> CreateRealServices() {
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
