#pragma once
// Letter case as the engine's names ignore it (content paths, pack entries, INI and registry
// names): ASCII letters only, whatever the locale, so a byte of a UTF-8 name never changes.
#include <string>

namespace OstrinEngine {

char FoldCase(char c);   // 'A'..'Z' to 'a'..'z'
char UpperCase(char c);  // 'a'..'z' to 'A'..'Z'
std::string FoldCase(std::string text);
std::string UpperCase(std::string text);

bool EqualIgnoringCase(const std::string& a, const std::string& b);
// Byte order of the folded texts.
bool LessIgnoringCase(const std::string& a, const std::string& b);

}  // namespace OstrinEngine
