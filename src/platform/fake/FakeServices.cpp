/*
 * Builds a new Services set with a fake in every slot, keeps a typed pointer to each fake, then
 * hands the set to Install and returns the pointers. Each pointer is read from its unique_ptr
 * before the move. Moving a unique_ptr does not move the object it owns, so the pointers keep
 * naming the installed fakes.
 */
#include "platform/fake/FakeServices.h"

namespace OstrinEngine::platform {

FakeServices InstallFakes() {
    auto services = std::make_unique<Services>();
    FakeServices fakes{};
    services->window = std::make_unique<FakeWindow>();
    // The static_cast is exact because the object was made as a FakeWindow on the line above; each
    // slot below follows the same pattern.
    fakes.window = static_cast<FakeWindow*>(services->window.get());
    services->display = std::make_unique<FakeDisplay>();
    fakes.display = static_cast<FakeDisplay*>(services->display.get());
    services->clock = std::make_unique<FakeClock>();
    fakes.clock = static_cast<FakeClock*>(services->clock.get());
    services->os = std::make_unique<FakeOsServices>();
    fakes.os = static_cast<FakeOsServices*>(services->os.get());
    services->gfx = std::make_unique<FakeGfxDevice>();
    fakes.gfx = static_cast<FakeGfxDevice*>(services->gfx.get());
    services->audio = std::make_unique<FakeAudioLibrary>();
    fakes.audio = static_cast<FakeAudioLibrary*>(services->audio.get());
    services->video = std::make_unique<FakeVideoKit>();
    fakes.video = static_cast<FakeVideoKit*>(services->video.get());
    // After this move `services` is empty. The fakes are reached only through the pointers in
    // `fakes`.
    Install(std::move(services));
    return fakes;
}

}  // namespace OstrinEngine::platform
