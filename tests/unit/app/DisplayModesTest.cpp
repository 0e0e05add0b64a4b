/*
 * Checks that IsDisplayModeAvailable answers true only when a listed mode has exactly the asked
 * width and height, whatever its depth or refresh. The fake display is installed for each test and
 * reset afterwards.
 */
#include "app/DisplayModes.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/fake/FakeDisplay.h"
#include "platform/fake/FakeServices.h"

namespace OstrinEngine {
namespace {

class DisplayModesTest : public ::testing::Test {
protected:
    void TearDown() override { platform::Reset(); }
    platform::FakeServices fakes = platform::InstallFakes();
};

TEST_F(DisplayModesTest, DisplayModeNeedsExactlyThatSize) {
    fakes.display->modes = {{800, 600, 16, 60}, {1024, 768, 32, 75}, {1366, 768, 32, 60}};
    EXPECT_TRUE(IsDisplayModeAvailable(1024, 768));
    EXPECT_TRUE(IsDisplayModeAvailable(800, 600));
    EXPECT_FALSE(IsDisplayModeAvailable(1024, 600));
    // The swapped size is a different mode.
    EXPECT_FALSE(IsDisplayModeAvailable(768, 1024));
    fakes.display->modes.clear();
    EXPECT_FALSE(IsDisplayModeAvailable(1024, 768));
}

}  // namespace
}  // namespace OstrinEngine
