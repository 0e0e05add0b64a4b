#pragma once
// MOD files of about 2 kB on which the module library's loader works for minutes: loops of fifteen
// repeats in every channel, overlapping rather than nested, and a tempo command among them, which
// has the loader walk the whole song to judge its timing. For the tests and the fuzz seeds.
#include <string>

#include "ModuleFiles.h"

namespace OstrinEngine::testing {

// tempo: the Fxx parameter (0x20 and above sets the tempo). cutShort: the order table also names a
// pattern that the file does not hold.
inline std::string MakeModuleWithTempoInLoops(int tempo, bool cutShort) {
    std::string order(2, '\0');
    if (cutShort) order[1] = char(4);
    std::string mod = platform::ModuleHead("stall", 1, order);
    std::string pattern(64 * 4 * 4, '\0');
    auto cell = [&](int row, int channel, int effect, int parameter) {
        pattern[size_t(row * 16 + channel * 4 + 2)] = char(effect);
        pattern[size_t(row * 16 + channel * 4 + 3)] = char(parameter);
    };
    const int period = 428;
    pattern[0] = char(period >> 8);  // sample 1 on channel 0
    pattern[1] = char(period & 0xFF);
    pattern[2] = char(0x10);
    for (int channel = 0; channel < 4; ++channel) {
        if (channel != 1) cell(1 + channel, channel, 0x0E, 0x60);  // loop start
        cell(62 - channel, channel, 0x0E, 0x6F);                   // loop back, fifteen times
    }
    cell(2, 1, 0x0F, tempo);
    return mod + pattern + platform::ModuleSquareWave();
}

}  // namespace OstrinEngine::testing
