/*
 * Turns the bytes of a string-table file into entries_. Both constructors end in Parse, which
 * walks the data with one index. It skips an optional UTF-8 signature and header, then reads KEY =
 * "text" pairs and comment lines until the data ends or a pair is malformed. Each pair goes
 * through Add, so the key limit and the replace-on-redefine rule apply to the file and to code
 * alike.
 */
#include "core/res/StringTable.h"

#include <algorithm>
#include <cstring>

#include "util/Log.h"
#include "core/ResourceFile.h"

namespace OstrinEngine {
namespace {

const char kHeader[] = "[OSTSTRINGTABLE]";
const char kUtf8Signature[] = "\xEF\xBB\xBF";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ostStringTable::ostStringTable(const std::string& fileName) {
    std::string data;
    if (ReadResourceFile(fileName, data)) Parse(fileName, data);
}

ostStringTable::ostStringTable(const std::string& fileName, const std::string& text) { Parse(fileName, text); }

const std::string* ostStringTable::GetString(const std::string& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

void ostStringTable::Add(const std::string& key, const std::string& text) {
    entries_[key.substr(0, kMaxKeyLength)] = text;
}

void ostStringTable::Parse(const std::string& fileName, const std::string& data) {
    size_t pos = 0;
    const size_t end = data.size();
    // Shorter data simply fails the match; pos never exceeds the size at either compare, so
    // compare does not throw.
    if (data.compare(0, 3, kUtf8Signature) == 0) pos = 3;
    // The header is optional; the one character after it (its line break) is skipped whatever
    // it is.
    if (data.compare(pos, std::strlen(kHeader), kHeader) == 0) pos = std::min(data.size(), pos + std::strlen(kHeader) + 1);

    std::string lastKey;
    while (true) {
        while (pos < end && IsSpace(data[pos])) ++pos;
        if (pos >= end) return;
        // A ";" starts a comment only where a key would start; later on a line it belongs to the
        // key or the text.
        if (data[pos] == ';') {
            while (pos < end && data[pos] != '\n' && data[pos] != '\r') ++pos;
            continue;
        }

        const size_t keyStart = pos;
        while (pos < end && data[pos] != '=' && !IsSpace(data[pos])) ++pos;
        // The key runs to the first "=" or whitespace, so it never contains either; it is empty
        // when "=" comes first, and that pair is still stored.
        const std::string key = data.substr(keyStart, pos - keyStart);

        while (pos < end && IsSpace(data[pos])) ++pos;
        bool syntaxOk = pos < end && data[pos] == '=';
        if (syntaxOk) {
            ++pos;
            while (pos < end && IsSpace(data[pos])) ++pos;
            syntaxOk = pos < end && data[pos] == '"';
        }
        // A malformed pair stops the whole parse; lastKey names the last pair stored, to help
        // locate the fault in the file.
        if (!syntaxOk) {
            CLog::Instance().Info("Error parsing string '" + key + "' in '" + fileName +
                                   "'. Last loaded string key = '" + lastKey + "'.");
            return;
        }
        ++pos;

        std::string text;
        while (pos < end && data[pos] != '"') {
            const char c = data[pos];
            if (c == '\\') {
                if (++pos >= end) break;
                text += data[pos] == 'n' ? '\n' : data[pos];
                ++pos;
            } else if (c == '\r' || c == '\n') {
                // A text wrapped in the file reads as one line: the break and the indentation
                // around it become a single space.
                while (!text.empty() && IsBlank(text.back())) text.pop_back();
                while (pos < end && IsSpace(data[pos])) ++pos;
                // Example: "Press" followed by CRLF and four spaces of indentation, then "start",
                // reads "Press start"; \r and \n both count, so CRLF gives one space.
                text += ' ';
            } else {
                text += c;
                ++pos;
            }
        }
        // A text left open at the end of the data is still stored with what was read.
        Add(key, text);
        // Truncated the same way as the stored key, so the log names the key as the table holds
        // it.
        lastKey = key.substr(0, kMaxKeyLength);
        if (pos < end) ++pos;  // the closing quote
    }
}

}  // namespace OstrinEngine
