// Files: the path rule, whole-file reads from disk or from password-protected zip packs, and
// file and folder enumeration.
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/OST_Impl.h"
#include "platform/Platform.h"

namespace OstrinEngine {

struct OST_Impl::Pack {
    std::string key;       // the made path, upper case: how packs are told apart
    std::string password;  // empty: none
    unzFile archive = nullptr;
    Pack* next = nullptr;
};

struct OST_Impl::FileSearch {
    struct Entry {
        std::string name;
        bool folder = false;
    };
    std::vector<Entry> entries;
    size_t next = 0;
};

namespace {

// Pack entry names are compared in upper case with backslashes.
std::string PackName(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c == '/') c = '\\';
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// The system's wildcard rule: '*' any run, '?' one character, letter case ignored.
bool WildcardMatch(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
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

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// --- Paths ---------------------------------------------------------------------------------

const char* OST_Impl::Resource_MakePath(const char* name) {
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
    const std::string shownName = name;
    const std::string path = platform::Os().ResolvePath(Resource_MakePath(name));

    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
            const uintmax_t fileSize = std::filesystem::file_size(path, error);
            void* block = !error && fileSize <= UINT32_MAX ? std::malloc(fileSize ? fileSize : 1) : nullptr;
            const bool read = block && std::fread(block, 1, fileSize, file) == fileSize;
            std::fclose(file);
            if (!read) {
                std::free(block);
                PostError("Can't load resource: " + shownName);
                return nullptr;
            }
            if (size) *size = static_cast<uint32_t>(fileSize);
            return block;
        }
    }

    const std::string wanted = PackName(shownName);
    for (Pack* pack = packs_; pack; pack = pack->next) {
        for (int rc = unzGoToFirstFile(pack->archive); rc == UNZ_OK; rc = unzGoToNextFile(pack->archive)) {
            unz_file_info64 info;
            char entryName[1024];
            if (unzGetCurrentFileInfo64(pack->archive, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                continue;
            if (PackName(entryName) != wanted) continue;

            // A wrong pass phrase shows only as a short read, a decompression error or a CRC
            // error when the entry is closed: all three must be checked.
            const uint64_t entrySize = info.uncompressed_size;
            void* block = entrySize <= UINT32_MAX ? std::malloc(entrySize ? entrySize : 1) : nullptr;
            bool ok = block && unzOpenCurrentFilePassword(pack->archive, pack->password.empty()
                                                                              ? nullptr
                                                                              : pack->password.c_str()) == UNZ_OK;
            if (ok) {
                uint64_t total = 0;
                while (total < entrySize) {
                    const unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(entrySize - total, 1u << 20));
                    const int read = unzReadCurrentFile(pack->archive, static_cast<char*>(block) + total, chunk);
                    if (read <= 0) break;
                    total += static_cast<uint64_t>(read);
                }
                ok = total == entrySize;
                const int closed = unzCloseCurrentFile(pack->archive);
                ok = ok && closed == UNZ_OK;
            } else if (block) {
                unzCloseCurrentFile(pack->archive);
            }
            if (!ok) {
                std::free(block);
                PostError("Can't load resource: " + shownName);
                return nullptr;
            }
            if (size) *size = static_cast<uint32_t>(entrySize);
            return block;
        }
    }
    PostError("Can't load resource: " + shownName);
    return nullptr;
}

void OST_Impl::Resource_Free(void* data) { std::free(data); }

// --- Packs ---------------------------------------------------------------------------------

bool OST_Impl::Resource_AttachPack(const char* fileName, const char* password) {
    if (!fileName) return false;
    const std::string madePath = Resource_MakePath(fileName);
    const std::string key = PackName(madePath);
    for (Pack* pack = packs_; pack; pack = pack->next)
        if (pack->key == key) return false;
    // The archive is opened under its real name: the key's letter case is for comparing only.
    unzFile archive = unzOpen64(platform::Os().ResolvePath(madePath).c_str());
    if (!archive) return false;
    auto* pack = new Pack;
    pack->key = key;
    pack->password = password ? password : "";
    pack->archive = archive;
    pack->next = packs_;
    packs_ = pack;
    return true;
}

void OST_Impl::Resource_RemovePack(const char* fileName) {
    if (!fileName) return;
    const std::string key = PackName(Resource_MakePath(fileName));
    for (Pack** link = &packs_; *link; link = &(*link)->next) {
        if ((*link)->key != key) continue;
        Pack* pack = *link;
        *link = pack->next;
        unzClose(pack->archive);
        delete pack;
        return;
    }
}

void OST_Impl::Resource_RemoveAllPacks() {
    while (packs_) {
        Pack* next = packs_->next;
        unzClose(packs_->archive);
        delete packs_;
        packs_ = next;
    }
}

// --- Enumeration ---------------------------------------------------------------------------

void OST_Impl::CloseSearch() {
    delete search_;
    search_ = nullptr;
}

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
    const size_t slash = madePath.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? std::string(".") : madePath.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? madePath : madePath.substr(slash + 1);
    if (pattern == "*.*") pattern = "*";
    std::error_code error;
    const std::string resolved = platform::Os().ResolvePath(folder);
    for (std::filesystem::directory_iterator it(resolved, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!WildcardMatch(pattern.c_str(), name.c_str())) continue;
        std::error_code typeError;
        search_->entries.push_back({name, std::filesystem::is_directory(it->path(), typeError)});
    }
    // The order the system's own listing has: by name, letter case ignored.
    std::sort(search_->entries.begin(), search_->entries.end(),
              [](const FileSearch::Entry& a, const FileSearch::Entry& b) { return LessIgnoringCase(a.name, b.name); });
}

const char* OST_Impl::Resource_EnumFiles(const char* wildcard) {
    if (wildcard) StartSearch(wildcard);
    return NextMatch(false);
}

// "." and ".." are never listed, so there is nothing to skip.
const char* OST_Impl::Resource_EnumFolders(const char* wildcard) {
    if (wildcard) StartSearch(wildcard);
    return NextMatch(true);
}

}  // namespace OstrinEngine
