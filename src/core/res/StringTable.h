#pragma once
// A key/text table read from a string-table file: an optional "[OSTSTRINGTABLE]" header, then
// KEY = "text" pairs, ";" comments to the end of the line. A key defined again replaces the
// earlier text. A key keeps its first kMaxKeyLength characters (the rest is dropped, in the file
// and in Add); texts have no length limit.
#include <string>
#include <unordered_map>

namespace OstrinEngine {

class ostStringTable {
public:
    static constexpr size_t kMaxKeyLength = 63;

    // Reads the file; a missing file gives an empty table, a syntax error ends the parse with one
    // log line, keeping the pairs read before it.
    explicit ostStringTable(const std::string& fileName);
    // Parses text already in memory (fileName only names it in the log).
    ostStringTable(const std::string& fileName, const std::string& text);

    // The text of the key (exact, case-sensitive), or null.
    const std::string* GetString(const std::string& key) const;
    // The newest definition wins.
    void Add(const std::string& key, const std::string& text);
    size_t GetCount() const { return entries_.size(); }

private:
    void Parse(const std::string& fileName, const std::string& data);

    std::unordered_map<std::string, std::string> entries_;
};

}  // namespace OstrinEngine
