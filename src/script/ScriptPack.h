#pragma once
// Read access to the script pack: the engine's pack reader, with the script pack's own bound on
// an entry's size.
#include <string>

#include "util/PackArchive.h"

namespace OstrinEngine {

class CScriptPack : public CPackArchive {
public:
    // Opens the archive at a real path (already resolved by the caller).
    using CPackArchive::CPackArchive;

    // Reads the whole current entry, decrypting it with the entry password. False, with the
    // reason in `error`, for a wrong password, a damaged entry or an implausible size.
    bool ReadCurrentEntry(const std::string& password, std::string* content, std::string* error) {
        return CPackArchive::ReadCurrentEntry(password.c_str(), kMaxEntrySize, content, error);
    }

    // Larger entries are taken for damaged ones rather than allocated.
    static constexpr unsigned long long kMaxEntrySize = 64ull * 1024 * 1024;
};

}  // namespace OstrinEngine
