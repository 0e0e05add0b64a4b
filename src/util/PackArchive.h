#pragma once
// Read access to a zip archive of entries that may be password-protected: the one reader of the
// resource packs and the script pack. Entry names compare after ASCII upper-casing with "/" and
// "\\" alike, whatever their length. The archive is opened only when it is a regular file, and
// an entry's declared size is checked against the archive before anything is allocated for it.
#include <cstdint>
#include <string>
#include <vector>

namespace OstrinEngine {

class CPackArchive {
public:
    // Opens the archive at a real path (already resolved by the caller).
    explicit CPackArchive(const std::string& path);
    ~CPackArchive();

    CPackArchive(const CPackArchive&) = delete;
    CPackArchive& operator=(const CPackArchive&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }

    // The entry names as stored, in archive order.
    std::vector<std::string> GetEntryNames();
    // Makes the first entry whose PackEntryName equals that of `name` current.
    bool FindEntry(const std::string& name);
    // Reads the whole current entry, decrypting it with the password (null or empty: none).
    // False, with the reason in `error`, for an entry larger than maxSize, one whose declared
    // sizes the archive cannot hold, a wrong password or damaged data.
    bool ReadCurrentEntry(const char* password, uint64_t maxSize, std::string* content, std::string* error);

    // Deflate cannot expand a stored byte into more than this many.
    static constexpr uint64_t kMaxDeflateRatio = 1032;

private:
    bool CurrentEntryName(std::string* name);

    void* archive_ = nullptr;
    uint64_t archiveSize_ = 0;  // bytes of the archive file, learnt when it is opened
};

}  // namespace OstrinEngine
