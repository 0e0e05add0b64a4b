#pragma once
// Installs a full set of fakes for a test and gives typed access to them.
#include "platform/Platform.h"
#include "platform/fake/FakeAudioLibrary.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeDisplay.h"
#include "platform/fake/FakeGfxDevice.h"
#include "platform/fake/FakeOsServices.h"
#include "platform/fake/FakeVideoKit.h"
#include "platform/fake/FakeWindow.h"

namespace OstrinEngine::platform {

struct FakeServices {
    FakeWindow* window;
    FakeDisplay* display;
    FakeClock* clock;
    FakeOsServices* os;
    FakeGfxDevice* gfx;
    FakeAudioLibrary* audio;
    FakeVideoKit* video;
};

// Replaces the installed services with new fakes; they live until the next Install or Reset.
FakeServices InstallFakes();

}  // namespace OstrinEngine::platform
