/*
 * Checks the resource pack password: unset, it is a built-in 22-character value; an empty variable
 * keeps that value; a set variable replaces it.
 */
#include "util/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "UtilTestSupport.h"

namespace OstrinEngine {
namespace {

TEST(SettingsTest, ResourcePackPasswordDefaultsAndCanBeConfigured) {
    std::string builtIn;
    {
        testing::ScopedEnv unset("OSTRIN_RESOURCE_PACK_PASSWORD", std::nullopt);
        builtIn = GetResourcePackPassword();
        EXPECT_EQ(builtIn.size(), 22u);
        // Printable ASCII only: no space, no control characters and nothing from 127 up.
        EXPECT_TRUE(std::all_of(builtIn.begin(), builtIn.end(), [](char c) { return c > ' ' && c < 127; }));
    }
    {
        // An empty value counts as unset.
        testing::ScopedEnv empty("OSTRIN_RESOURCE_PACK_PASSWORD", "");
        EXPECT_EQ(GetResourcePackPassword(), builtIn);
    }
    testing::ScopedEnv configured("OSTRIN_RESOURCE_PACK_PASSWORD", "a different pass phrase");
    EXPECT_EQ(GetResourcePackPassword(), "a different pass phrase");
}

}  // namespace
}  // namespace OstrinEngine
