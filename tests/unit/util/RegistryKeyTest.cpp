/*
 * Tests that CRegistryKey writes text values under its subkey, first through the fake OS services,
 * which keep them in a map keyed by subkey and value name, then through the POSIX services, which
 * store them in an ini file. Each test installs only an OS service, and TearDown resets the
 * platform.
 */
#include "util/RegistryKey.h"

#include <gtest/gtest.h>

#include <memory>

#include "UtilTestSupport.h"
#include "platform/Platform.h"
#include "platform/fake/FakeOsServices.h"
#include "platform/posix/PosixOsServices.h"
#include "platform/posix/RegistryStore.h"

namespace OstrinEngine {
namespace {

class RegistryKeyTest : public ::testing::Test {
protected:
    void TearDown() override { platform::Reset(); }
    // Keeps a raw pointer before ownership moves to the platform, so tests can inspect the service
    // until TearDown's reset.
    template <class Os>
    Os* InstallOs(std::unique_ptr<Os> os) {
        Os* raw = os.get();
        auto services = std::make_unique<platform::Services>();
        services->os = std::move(os);
        platform::Install(std::move(services));
        return raw;
    }
};

TEST_F(RegistryKeyTest, SetsTextValuesUnderItsSubKey) {
    auto* os = InstallOs(std::make_unique<platform::FakeOsServices>());
    CRegistryKey key("Control Panel\\Desktop");
    EXPECT_TRUE(key.IsOpen());
    EXPECT_TRUE(key.SetString("C:\\GAMES\\SAVER~1.SCR", "SCRNSAVE.EXE"));
    EXPECT_TRUE(key.WasCreated());
    EXPECT_EQ((os->registry[{"Control Panel\\Desktop", "SCRNSAVE.EXE"}]), "C:\\GAMES\\SAVER~1.SCR");

    CRegistryKey again("Control Panel\\Desktop");
    EXPECT_TRUE(again.SetString("other", "SCRNSAVE.EXE"));
    // Not created here, because the first key already made the subkey.
    EXPECT_FALSE(again.WasCreated());
    EXPECT_EQ((os->registry[{"Control Panel\\Desktop", "SCRNSAVE.EXE"}]), "other");

    // With writing refused, SetString fails and the earlier value stays.
    os->registryWritable = false;
    EXPECT_FALSE(again.SetString("lost", "SCRNSAVE.EXE"));
    EXPECT_EQ((os->registry[{"Control Panel\\Desktop", "SCRNSAVE.EXE"}]), "other");
}

TEST_F(RegistryKeyTest, WritesThroughTheRealStore) {
    testing::TempFolder config;
    // Points the config folder at a temporary one, which is where the store's file is read back.
    testing::ScopedEnv env("XDG_CONFIG_HOME", config.Path());
    InstallOs(std::make_unique<platform::PosixOsServices>());
    EXPECT_TRUE(CRegistryKey("Control Panel\\Desktop").SetString("/games/saver.scr", "SCRNSAVE.EXE"));
    EXPECT_EQ(platform::posix::RegistryStore(config / "ostrin/registry.ini").GetString("Control Panel\\Desktop", "SCRNSAVE.EXE"),
              "/games/saver.scr");
}

}  // namespace
}  // namespace OstrinEngine
