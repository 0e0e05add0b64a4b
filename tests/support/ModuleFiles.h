#pragma once
// Small tracker modules made in memory, for the tests and the benchmarks.
#include <string>

namespace OstrinEngine::platform {

// The start of a four-channel MOD: its title, one sample of 32 words looped whole, thirty empty
// ones, the song's length and its order table (`orders` entries). Its patterns follow, then
// ModuleSquareWave(), the sample's data.
inline std::string ModuleHead(const std::string& title, int orders, const std::string& orderTable) {
    std::string mod = title;
    mod.resize(20, '\0');
    std::string sample(30, '\0');
    sample[23] = 32;  // length in words
    sample[25] = 64;  // volume
    sample[29] = 32;  // loop length in words
    mod += sample;
    for (int i = 1; i < 31; ++i) mod += std::string(30, '\0');
    mod += char(orders);
    mod += char(127);
    std::string order = orderTable;
    order.resize(128, '\0');
    return mod + order + "M.K.";
}

inline std::string ModuleSquareWave() {
    std::string wave;
    for (int i = 0; i < 64; ++i) wave += char(i < 32 ? 100 : -100);
    return wave;
}

// A four-channel module of `orders` orders, each its own pattern with one looped square-wave note.
inline std::string MakeModule(int orders) {
    std::string order;
    for (int i = 0; i < orders; ++i) order += char(i);
    std::string mod = ModuleHead("test", orders, order);
    for (int p = 0; p < orders; ++p) {
        std::string pattern(64 * 4 * 4, '\0');
        const int period = 428;
        pattern[0] = char(0x00 | (period >> 8));  // sample 1, upper bits
        pattern[1] = char(period & 0xFF);
        pattern[2] = char(0x10);
        mod += pattern;
    }
    return mod + ModuleSquareWave();
}

}  // namespace OstrinEngine::platform
