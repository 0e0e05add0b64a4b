#include "util/TextSplit.h"

#include <locale>

namespace OstrinEngine {

std::vector<std::string> ExplodeString(const std::string& delimiters, const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find_first_of(delimiters, start); at != std::string::npos;
         at = text.find_first_of(delimiters, start)) {
        if (at > start) pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> SplitKeepingSeparators(const std::vector<std::string>& separators, const std::string& text) {
    const std::locale locale;
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(text[first], locale)) ++first;
    while (last > first && std::isspace(text[last - 1], locale)) --last;
    const std::string trimmed = text.substr(first, last - first);

    std::vector<std::string> pieces;
    // Each separator's first place at or after the start: searched again only once the pieces
    // pass it, so that the text is searched once for each separator. An empty separator would
    // match everywhere and never move on: it is never found.
    std::vector<size_t> next;
    for (const std::string& separator : separators)
        next.push_back(separator.empty() ? std::string::npos : trimmed.find(separator));
    size_t start = 0;
    for (;;) {
        size_t found = std::string::npos, length = 0;
        for (size_t s = 0; s < separators.size(); ++s) {
            const std::string& separator = separators[s];
            if (next[s] != std::string::npos && next[s] < start) next[s] = trimmed.find(separator, start);
            const size_t at = next[s];
            if (at == std::string::npos) continue;
            if (found == std::string::npos || at < found || (at == found && separator.size() > length)) {
                found = at;
                length = separator.size();
            }
        }
        if (found == std::string::npos) break;
        pieces.push_back(trimmed.substr(start, found + length - start));
        start = found + length;
    }
    if (start < trimmed.size()) pieces.push_back(trimmed.substr(start));
    return pieces;
}

}  // namespace OstrinEngine
