#pragma once
// Read access to a script pack: a ZIP archive of password-protected entries. Entry names
// compare after ASCII upper-casing with "/" and "\\" alike, whatever their length.
#include <string>
#include <vector>

namespace OstrinEngine {

class CScriptPack {
public:
    // Opens the archive at a real path (already resolved by the caller).
    explicit CScriptPack(const std::string& path);
    ~CScriptPack();

    CScriptPack(const CScriptPack&) = delete;
    CScriptPack& operator=(const CScriptPack&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }

    // The entry names as stored, in archive order.
    std::vector<std::string> GetEntryNames();
    // Makes the first entry whose normalised name equals the normalised `name` current.
    bool FindEntry(const std::string& name);
    // Reads the whole current entry, decrypting it with the entry password. False, with the
    // reason in `error`, for a wrong password or a damaged entry.
    bool ReadCurrentEntry(const std::string& password, std::string* content, std::string* error);

    // ASCII upper case, every "/" turned into "\\".
    static std::string NormaliseName(const std::string& name);

    // Larger entries are taken for damaged ones rather than allocated.
    static constexpr unsigned long long kMaxEntrySize = 64ull * 1024 * 1024;

private:
    bool CurrentEntryName(std::string* name);

    void* archive_ = nullptr;
};

}  // namespace OstrinEngine
