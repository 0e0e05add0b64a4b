// The unit and engine tests run headless and silent however they are started (ctest, a test
// program run by hand, tools/run-test-suites): where the caller has not chosen a driver, the
// offscreen video driver and the null sound devices are used; the engine run inside a test
// program finds its helper programs in the build folder. Set before main, so every test, and
// every program a test starts, sees them.
#include <cstdlib>

namespace {

const bool kDefaultsSet = [] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    ::setenv("OSTRIN_HELPER_DIR", OSTRIN_HELPER_DIR, 0);
    return true;
}();

}  // namespace
