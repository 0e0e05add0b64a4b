// The nesting check against the XML library itself: for every text, the depth of the tree the
// library builds (it keeps what it parsed up to an error) is the depth the check measures.
#include "base/XmlNesting.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace OstrinEngine {
namespace {

// The deepest element of what the library parsed; its parser has one frame per element level.
int ParsedDepth(const std::string& text, XmlParseEncoding encoding) {
    // A fresh document for each call. The parse result is ignored because only the tree kept up to
    // any error is measured.
    TiXmlDocument document;
    // Legacy maps to the library's legacy encoding. Detect maps to TIXML_ENCODING_UNKNOWN, so the
    // library chooses the encoding itself from a byte order mark or a declaration.
    document.Parse(text.c_str(), nullptr,
                   encoding == XmlParseEncoding::Legacy ? TIXML_ENCODING_LEGACY : TIXML_ENCODING_UNKNOWN);
    int deepest = 0;
    // An explicit stack of (node, element levels above it) replaces recursion, so walking a deep
    // parsed tree cannot overflow the test's own stack.
    std::vector<std::pair<const TiXmlNode*, int>> pending;
    // Every top-level node starts with nothing above it, including declarations, comments and
    // text, which the loop then filters out.
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) pending.emplace_back(node, 0);
    while (!pending.empty()) {
        const auto [node, above] = pending.back();
        pending.pop_back();
        // Only elements add a level. A non-element node is skipped and its children are never
        // pushed.
        if (!node->ToElement()) continue;
        // For "<a><b><c/></b></a>", a gives 1, b gives 2 and c gives 3, so deepest ends at 3.
        deepest = std::max(deepest, above + 1);
        // Each child is pushed one level below its element, whatever its type. Only element
        // children will raise the depth.
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            pending.emplace_back(child, above + 1);
    }
    // Stays 0 when no element was parsed, as for "just text".
    return deepest;
}

// The check passes a limit exactly when the library stays within it.
void ExpectExact(const std::string& text, XmlParseEncoding encoding, const std::string& what) {
    const int depth = ParsedDepth(text, encoding);
    // The limit range is clamped at 0, from two below the parsed depth to one above it. For depth
    // 3, limits 1 and 2 must be refused and limits 3 and 4 accepted. For depth 0, limits 0 and 1
    // must both pass.
    for (int limit = std::max(0, depth - 2); limit <= depth + 1; ++limit)
        EXPECT_EQ(XmlNestingWithin(text, limit, encoding), depth <= limit)
            << what << ": parsed depth " << depth << ", limit " << limit << ", text " << text;
}

TEST(XmlNestingTest, MeasuresWhatTheLibraryNestsWhereASimpleCountWouldNot) {
    const struct Case {
        const char* what;
        std::string text;
        int depth;
        XmlParseEncoding encoding;
    } cases[] = {
        {"plain elements", "<a><b><c/></b></a>", 3, XmlParseEncoding::Legacy},
        {"an unknown \"<?\" node ends at its first \">\"", "<?x <a><a><a>?>", 2, XmlParseEncoding::Legacy},
        {"stray end tags outside the root buy nothing", "</a></a></a><b><b></b></b>", 2, XmlParseEncoding::Legacy},
        {"a \">\" inside a quoted value", "<a x='>'><b x=\">\"/></a>", 2, XmlParseEncoding::Legacy},
        {"markup inside a comment", "<!-- <a><a> --><a/>", 1, XmlParseEncoding::Legacy},
        {"markup inside character data", "<a><![CDATA[<b><b>]]><c/></a>", 2, XmlParseEncoding::Legacy},
        {"a declaration's quoted \">\"", "<?xml version='>' ?><a><a/></a>", 2, XmlParseEncoding::Legacy},
        {"a declaration inside an element", "<a><?xml version='>'?><b/></a>", 2, XmlParseEncoding::Legacy},
        {"a reference that reaches over an end tag", "<a>&#</a>#1;<b><c/></b></a>", 3, XmlParseEncoding::Legacy},
        {"a reference that reaches over a start tag", "<a>&#x<b>x41;<c></c></a>", 2, XmlParseEncoding::Legacy},
        {"a stray end tag inside an element stops the parser", "<a></b><c/></a>", 1, XmlParseEncoding::Legacy},
        {"end tags out of order", "<a><b></a></b><c><c><c/></c></c>", 2, XmlParseEncoding::Legacy},
        {"a repeated attribute stops the parser", "<a x=\"1\" x=\"2\"><b/></a>", 1, XmlParseEncoding::Legacy},
        {"unquoted values", "<a x=1 y=2><b/></a>", 2, XmlParseEncoding::Legacy},
        {"a blank after \"<\" is no element", "< a><b/></ a>", 1, XmlParseEncoding::Legacy},
        {"several roots", "<a/><b><c/></b><d/>", 2, XmlParseEncoding::Legacy},
        {"names with every kind of letter", "<A:b-c.d><_x/></A:b-c.d>", 2, XmlParseEncoding::Legacy},
        {"a legacy byte order mark is a name", "<\xEF\xBB\xBF"
                                               "a><b/></\xEF\xBB\xBF"
                                               "a>",
         2, XmlParseEncoding::Legacy},
        {"a UTF-8 byte order mark is a blank", "\xEF\xBB\xBF<a>\xEF\xBB\xBF<b/></a>", 2, XmlParseEncoding::Detect},
        {"the declaration chooses UTF-8", "<?xml version='1.0' encoding='UTF-8'?><a>caf\xC3\xA9<b/></a>", 2,
         XmlParseEncoding::Detect},
        {"the declaration chooses the legacy encoding", "<?xml encoding='latin1'?><a>\xE9<b/></a>", 2,
         XmlParseEncoding::Detect},
        {"nothing but text", "just text", 0, XmlParseEncoding::Legacy},
        {"cut short", "<a><b><c", 3, XmlParseEncoding::Legacy},
    };
    for (const Case& c : cases) {
        // First pins the library's own depth for the case, so a change in the library shows up
        // here rather than as a mismatch in the check.
        EXPECT_EQ(ParsedDepth(c.text, c.encoding), c.depth) << c.what;
        ExpectExact(c.text, c.encoding, c.what);
    }
}

TEST(XmlNestingTest, RandomMarkupNestsAsTheLibraryNestsIt) {
    // Pieces of markup that end nodes in different places for a careless count.
    const std::vector<std::string> pieces = {
        "<a>", "<b>", "</a>", "</b>", "<c/>", "<?x ", "?>", "<?xml version='", "'?>", "<!-- ", " -->", "<![CDATA[",
        "]]>", "<!", ">", "<", "\"", "'", " x='1'", " y=\">\"", "&#", "&#x", "1", ";", "&amp;", "text", " ", "\n",
        "</", "=", "/", "\xC3\xA9", "\xEF\xBB\xBF", "<?xml encoding='UTF-8'?>",
    };
    // A fixed seed builds the same 4000 texts on every run, so a failing round can be reproduced
    // by its number.
    std::mt19937 random(29);
    // Each text has 1 to 40 pieces, each drawn uniformly from the list.
    std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1), length(1, 40);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) text += pieces[piece(random)];
        // Odd rounds let the encoding be detected; even rounds use the legacy encoding.
        const XmlParseEncoding encoding = round % 2 ? XmlParseEncoding::Detect : XmlParseEncoding::Legacy;
        ExpectExact(text, encoding, "round " + std::to_string(round));
        // Stops at the first mismatching round instead of reporting thousands of follow-on
        // failures.
        if (HasFailure()) break;
    }
}

TEST(XmlNestingTest, ATextCutInsideAUtf8SequenceIsRefused) {
    // Once in UTF-8 the library steps over a whole sequence by its first byte, past the end here.
    const std::string cut = "<?xml version='1.0'?><a>\xF0";
    // Refused although limit 100 is far above the single open element, so the refusal does not
    // come from depth.
    EXPECT_FALSE(XmlNestingWithin(cut, 100, XmlParseEncoding::Detect));
    // The same bytes under the legacy encoding are read byte by byte, and one element is within
    // 100.
    EXPECT_TRUE(XmlNestingWithin(cut, 100, XmlParseEncoding::Legacy));
    // A complete sequence closed by "</a>" measures depth 1 and passes at limit exactly 1.
    EXPECT_TRUE(XmlNestingWithin("<?xml version='1.0'?><a>\xF0\x9F\x98\x80</a>", 1, XmlParseEncoding::Detect));
}

TEST(XmlNestingTest, DeepTextsAreMeasuredWithoutRecursion) {
    // Far deeper than the library could parse without overflowing its stack: the check
    // itself must not.
    std::string deep = "<?x ";
    // As in the unknown-node case above, "<?x " runs to the first ">", swallowing one "<a>". That
    // leaves 499999 nested opens, far over 64.
    for (int i = 0; i < 500000; ++i) deep += "<a>";
    EXPECT_FALSE(XmlNestingWithin(deep, 64, XmlParseEncoding::Legacy));
    std::string stray;
    // Stray end tags before any root add no depth, as the case table shows, but the check must
    // still step through all 100000 of them.
    for (int i = 0; i < 100000; ++i) stray += "</a>";
    std::string open;
    for (int i = 0; i < 100; ++i) open += "<a>";
    // The depth is exactly the 100 opens that follow, so limit 64 is refused.
    EXPECT_FALSE(XmlNestingWithin(stray + open, 64, XmlParseEncoding::Legacy));
    // Limit 100 accepts: the stray tags did not lower the count either.
    EXPECT_TRUE(XmlNestingWithin(stray + open, 100, XmlParseEncoding::Legacy));
}

}  // namespace
}  // namespace OstrinEngine
