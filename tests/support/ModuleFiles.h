#pragma once
// Small tracker modules made in memory, for the tests and the benchmarks.
#include <string>

namespace OstrinEngine::platform {

// A four-channel module of `orders` orders, each its own pattern with one looped square-wave note.
inline std::string MakeModule(int orders) {
    std::string mod(20, '\0');
    mod.replace(0, 4, "test");
    std::string sample(30, '\0');
    sample[23] = 32;  // length in words
    sample[25] = 64;  // volume
    sample[29] = 32;  // loop length in words
    mod += sample;
    for (int i = 1; i < 31; ++i) mod += std::string(30, '\0');
    mod += char(orders);
    mod += char(127);
    std::string order(128, '\0');
    for (int i = 0; i < orders; ++i) order[size_t(i)] = char(i);
    mod += order + "M.K.";
    for (int p = 0; p < orders; ++p) {
        std::string pattern(64 * 4 * 4, '\0');
        const int period = 428;
        pattern[0] = char(0x00 | (period >> 8));  // sample 1, upper bits
        pattern[1] = char(period & 0xFF);
        pattern[2] = char(0x10);
        mod += pattern;
    }
    for (int i = 0; i < 64; ++i) mod += char(i < 32 ? 100 : -100);
    return mod;
}

}  // namespace OstrinEngine::platform
