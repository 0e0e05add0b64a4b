#pragma once
// Text helpers shared across the engine: the hexadecimal colour texts, narrowing wide texts for
// the log, and making a content path absolute.
#include <cstdint>
#include <string>

namespace OstrinEngine {

// Every character counts as one hexadecimal digit, shifted in from the right, so only the last
// eight digits remain. No prefix is understood: "0x" and "#" are read as (wrong) digits, as
// content relies on the exact arithmetic.
uint32_t HexStringToInt(const std::string& text);
// "0x" and exactly eight upper-case digits: the colour text of the Lua colour getters.
std::string IntToHexString(uint32_t value);
// Each UTF-16 unit narrowed through the global locale; units without an 8-bit form become "?".
std::string WideToNarrow(const std::u16string& text);
// UTF-8 to UTF-16; invalid bytes become U+FFFD instead of failing.
std::u16string Utf8ToUtf16(const std::string& text);
// A relative path gets the program's folder in front; every "/" then becomes "\\". A path with
// a drive ("C:...") or starting with a separator (the platform's own absolute paths) is already
// absolute.
void MakeAbsolutePath(std::string& path);

}  // namespace OstrinEngine
