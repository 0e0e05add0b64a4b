#pragma once
// How deep the XML library will nest when it parses a text. Its parser recurses once per element
// level (and so does freeing the tree it builds), so a text nested deep enough overflows the
// stack. The text is walked here without recursion, by the library's own rules for where each
// kind of node ends, so that no text can hide an element from the count.
#include <string>

namespace OstrinEngine {

// The encoding the library is asked to parse with: the players' files force the legacy one;
// other readers let the library detect it (a UTF-8 signature, or the declaration's encoding).
enum class XmlParseEncoding { Legacy, Detect };

// True when parsing `text` (up to its first zero byte) opens no element deeper than maxDepth
// levels, the root element being level 1. Also false when the library would read past the end
// of the text (a UTF-8 sequence cut short once it has switched to UTF-8).
bool XmlNestingWithin(const std::string& text, int maxDepth, XmlParseEncoding encoding);

}  // namespace OstrinEngine
