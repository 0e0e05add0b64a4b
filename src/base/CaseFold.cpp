// Decision: letter case is folded for ASCII letters only, whatever the locale, everywhere the
// engine ignores it (paths, pack entries, INI and registry names).
#include "base/CaseFold.h"

#include <algorithm>

namespace OstrinEngine {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string FoldCase(std::string text) {
    for (char& c : text) c = FoldCase(c);
    return text;
}

std::string UpperCase(std::string text) {
    for (char& c : text) c = UpperCase(c);
    return text;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

}  // namespace OstrinEngine
