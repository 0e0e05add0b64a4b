#pragma once
// Splitting texts into pieces: the scripts' "ExplodeString", the console's word completion and
// the text entity's words and sentences.
#include <string>
#include <vector>

namespace OstrinEngine {

// Pieces between any of the delimiter characters. Empty pieces are dropped, except the last
// one: "a,,b" gives a and b, "a,b," gives a, b and "", "" gives one "".
std::vector<std::string> ExplodeString(const std::string& delimiters, const std::string& text);

// The trimmed text cut after each separator, the separator kept at the end of its piece. Where
// several separators start at the same place the longest wins; the rest after the last
// separator is a piece of its own when it is not empty.
std::vector<std::string> SplitKeepingSeparators(const std::vector<std::string>& separators, const std::string& text);

}  // namespace OstrinEngine
