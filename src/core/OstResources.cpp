// Files: the path rule, whole-file reads from disk or from password-protected zip packs, and
// file and folder enumeration.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <vector>

#include "base/CaseFold.h"
#include "base/ContentPath.h"
#include "core/OST_Impl.h"
#include "platform/Platform.h"
#include "util/PackArchive.h"

namespace OstrinEngine {

// Node of a singly linked list headed by packs_, with the newest pack at the head. Deleting a node
// frees its archive through the unique_ptr.
struct OST_Impl::Pack {
    std::string key;       // the made path, upper case: how packs are told apart
    std::string password;  // empty: none
    std::unique_ptr<CPackArchive> archive;
    Pack* next = nullptr;
};

// Holds a snapshot of matching names taken once by StartSearch. Files and folders share the list,
// and each enumeration call skips the other kind.
struct OST_Impl::FileSearch {
    struct Entry {
        std::string name;
        bool folder = false;
    };
    std::vector<Entry> entries;
    // Index of the next entry to test; it only grows until NextMatch closes the search.
    size_t next = 0;
};

namespace {

// A pack entry that claims more is taken for a damaged one rather than allocated.
constexpr uint64_t kMaxPackEntrySize = 1ull << 30;

// The system's wildcard rule: '*' any run, '?' one character, letter case ignored.
bool WildcardMatch(const char* pattern, const char* name) {
    // Remembers the last '*' and where its run began in the name. On a mismatch, the star takes
    // one more character and matching resumes. For example, "*.t" against "a.b.t" first aligns at
    // ".b" and fails, then retries until the final ".t" lines up.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   FoldCase(*pattern) == FoldCase(*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

}  // namespace

// --- Paths ---------------------------------------------------------------------------------

const char* OST_Impl::Resource_MakePath(const char* name) {
    // A null name gives the app folder alone. A leading slash or backslash, or a drive letter such
    // as "X:", keeps the name as given. Anything else is appended to appFolder_. All '/' then
    // become '\'. The result lives in pathBuffer_, which the next call overwrites.
    if (!name) {
        pathBuffer_ = appFolder_;
    } else if (name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':')) {
        pathBuffer_ = name;
    } else {
        pathBuffer_ = appFolder_ + name;
    }
    std::replace(pathBuffer_.begin(), pathBuffer_.end(), '/', '\\');
    return pathBuffer_.c_str();
}

// --- Whole files ---------------------------------------------------------------------------

void* OST_Impl::Resource_Load(const char* name, uint32_t* size) {
    if (!name) return nullptr;
    // Copied first: later Resource_MakePath calls overwrite pathBuffer_, which name may point
    // into.
    const std::string shownName = name;
    const std::string path = platform::Os().ResolvePath(Resource_MakePath(name));

    // Only a regular file is read: a FIFO or a device would block, a folder has no content.
    if (std::FILE* file = platform::Os().OpenRegularFile(path)) {
        // A failed seek or tell gives -1. Files larger than UINT32_MAX bytes are refused because
        // the size is reported as uint32_t.
        const long fileSize = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
        const bool sized = fileSize >= 0 && static_cast<uint64_t>(fileSize) <= UINT32_MAX &&
                           std::fseek(file, 0, SEEK_SET) == 0;
        const size_t bytes = sized ? static_cast<size_t>(fileSize) : 0;
        // An empty file still gets a one-byte block, so a non-null result always means success,
        // with *size set to 0.
        void* block = sized ? std::malloc(bytes ? bytes : 1) : nullptr;
        const bool read = block && std::fread(block, 1, bytes, file) == bytes;
        std::fclose(file);
        if (!read) {
            std::free(block);
            PostError("Can't load resource: " + shownName);
            return nullptr;
        }
        if (size) *size = static_cast<uint32_t>(bytes);
        return block;
    }

    // The disk is tried first, then packs from newest to oldest, by the name as given. The first
    // pack holding the entry decides the result: if its read fails, no later pack is tried.
    for (Pack* pack = packs_; pack; pack = pack->next) {
        if (!pack->archive->FindEntry(shownName)) continue;
        std::string content, reason;
        void* block = nullptr;
        // Reads the entry that FindEntry just selected, so the two calls must stay together. A
        // pack without a password passes an empty string.
        if (pack->archive->ReadCurrentEntry(pack->password.c_str(), kMaxPackEntrySize, &content, &reason))
            block = std::malloc(content.empty() ? 1 : content.size());
        if (!block) {
            PostError("Can't load resource: " + shownName);
            return nullptr;
        }
        if (!content.empty()) std::memcpy(block, content.data(), content.size());
        if (size) *size = static_cast<uint32_t>(content.size());
        return block;
    }
    PostError("Can't load resource: " + shownName);
    return nullptr;
}

void OST_Impl::Resource_Free(void* data) { std::free(data); }

// --- Packs ---------------------------------------------------------------------------------

bool OST_Impl::Resource_AttachPack(const char* fileName, const char* password) {
    if (!fileName) return false;
    // Copied because PackEntryName and ResolvePath run after the shared buffer could change.
    const std::string madePath = Resource_MakePath(fileName);
    const std::string key = PackEntryName(madePath);
    // A key already attached is refused without opening the archive again. An archive that fails
    // to open adds nothing.
    for (Pack* pack = packs_; pack; pack = pack->next)
        if (pack->key == key) return false;
    // The archive is opened under its real name: the key's letter case is for comparing only.
    auto archive = std::make_unique<CPackArchive>(platform::Os().ResolvePath(madePath));
    if (!archive->IsOpen()) return false;
    auto* pack = new Pack;
    pack->key = key;
    pack->password = password ? password : "";
    pack->archive = std::move(archive);
    pack->next = packs_;
    packs_ = pack;
    return true;
}

void OST_Impl::Resource_RemovePack(const char* fileName) {
    if (!fileName) return;
    const std::string key = PackEntryName(Resource_MakePath(fileName));
    // Walking the links removes the head without a special case. Keys are unique, so the first
    // match is the only one, and an unknown name changes nothing.
    for (Pack** link = &packs_; *link; link = &(*link)->next) {
        if ((*link)->key != key) continue;
        Pack* pack = *link;
        *link = pack->next;
        delete pack;
        return;
    }
}

void OST_Impl::Resource_RemoveAllPacks() {
    while (packs_) {
        Pack* next = packs_->next;
        delete packs_;
        packs_ = next;
    }
}

// --- Enumeration ---------------------------------------------------------------------------

void OST_Impl::CloseSearch() {
    delete search_;
    search_ = nullptr;
}

// The result points into searchResult_ and is valid until the next call. At the end of the list
// the search is closed, so further null-wildcard calls return null.
const char* OST_Impl::NextMatch(bool folders) {
    if (!search_) return nullptr;
    while (search_->next < search_->entries.size()) {
        const FileSearch::Entry& entry = search_->entries[search_->next++];
        if (entry.folder != folders) continue;
        searchResult_ = entry.name;
        return searchResult_.c_str();
    }
    CloseSearch();
    return nullptr;
}

void OST_Impl::StartSearch(const char* wildcard) {
    CloseSearch();
    search_ = new FileSearch;
    const std::string madePath = Resource_MakePath(wildcard);
    // Splits at the last backslash. For example, "maps\*.map" gives appFolder_ + "maps\" and
    // "*.map". "*.*" becomes "*", so names without a dot also match.
    const size_t slash = madePath.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string(".") : madePath.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? madePath : madePath.substr(slash + 1);
    if (pattern == "*.*") pattern = "*";
    std::error_code error;
    const std::string resolved = platform::Os().ResolvePath(folder);
    // A directory error ends the listing quietly, and the names gathered so far are kept.
    for (std::filesystem::directory_iterator it(resolved, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!WildcardMatch(pattern.c_str(), name.c_str())) continue;
        std::error_code typeError;
        // If is_directory fails, the entry is counted as a file.
        search_->entries.push_back({name, std::filesystem::is_directory(it->path(), typeError)});
    }
    // The order the system's own listing has: by name, letter case ignored.
    std::sort(search_->entries.begin(), search_->entries.end(),
              [](const FileSearch::Entry& a, const FileSearch::Entry& b) { return LessIgnoringCase(a.name, b.name); });
}

const char* OST_Impl::Resource_EnumFiles(const char* wildcard) {
    // A non-null wildcard starts a new search; null continues the current one, as in a loop that
    // passes null after the first call.
    if (wildcard) StartSearch(wildcard);
    return NextMatch(false);
}

// "." and ".." are never listed, so there is nothing to skip.
const char* OST_Impl::Resource_EnumFolders(const char* wildcard) {
    if (wildcard) StartSearch(wildcard);
    return NextMatch(true);
}

}  // namespace OstrinEngine
