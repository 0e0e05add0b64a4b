#pragma once
// Values written as a resource script writes them, so that a table of cases compares what was
// declared or made with the script's own words: floats in their shortest exact form, colours
// in hex, lists joined by commas.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace OstrinEngine::testing {

// Parameter name to value.
using ScriptFields = std::map<std::string, std::string>;

inline std::string Text(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
inline std::string Text(int value) { return std::to_string(value); }
inline std::string Text(bool value) { return value ? "true" : "false"; }
inline std::string Color(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}
template <class First, class... Rest>
std::string List(First first, Rest... rest) {
    return (Text(first) + ... + ("," + Text(rest)));
}

}  // namespace OstrinEngine::testing
