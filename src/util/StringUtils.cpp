#include "util/StringUtils.h"

#include <utf8.h>
#include <iterator>

#include <algorithm>
#include <cstdio>
#include <locale>

#include "platform/Platform.h"

namespace OstrinEngine {

uint32_t HexStringToInt(const std::string& text) {
    uint32_t result = 0;
    for (char ch : text) {
        // Characters are signed here as on the engine's first platform, so bytes above 127 give
        // negative digits rather than large ones.
        int c = static_cast<signed char>(ch);
        if (c > 96) c -= 39;
        if (c > 64) c -= 7;
        c -= 48;
        if (c > 15) c = 15;
        // Unsigned arithmetic: the digits wrap out on the left instead of overflowing.
        result = result * 16u + static_cast<uint32_t>(c);
    }
    return result;
}

std::string IntToHexString(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

std::string WideToNarrow(const std::u16string& text) {
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    std::string result;
    result.reserve(text.size());
    for (char16_t unit : text) result += facet.narrow(static_cast<wchar_t>(unit), '?');
    return result;
}

void MakeAbsolutePath(std::string& path) {
    const bool hasDrive = path.size() > 1 && path[1] == ':';
    const bool rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
    if (!hasDrive && !rooted) path.insert(0, platform::Os().ApplicationFolder());
    std::replace(path.begin(), path.end(), '/', '\\');
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string wide;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
    return wide;
}

}  // namespace OstrinEngine
