#include "util/PackArchive.h"

#include <ioapi.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>

#include "base/ContentPath.h"
#include "platform/Platform.h"

namespace OstrinEngine {
namespace {

constexpr int kMethodStored = 0;
// Slack for the few bytes of block headers that even a stored entry of nothing carries.
constexpr uint64_t kHeaderSlack = 64;

// The archive's open, through the os services so a FIFO or folder is refused without blocking;
// the rest of the file access is the standard one on the FILE it gives.
voidpf ZCALLBACK OpenArchiveFile(voidpf opaque, const void* path, int mode) {
    if (!path || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;
    std::FILE* file = platform::Os().OpenRegularFile(static_cast<const char*>(path));
    if (!file) return nullptr;
    // The size bounds every declared size in the archive.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        *static_cast<uint64_t*>(opaque) = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    std::fseek(file, 0, SEEK_SET);
    return file;
}

}  // namespace

CPackArchive::CPackArchive(const std::string& path) {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = OpenArchiveFile;
    functions.opaque = &archiveSize_;
    archive_ = unzOpen2_64(path.c_str(), &functions);
}

CPackArchive::~CPackArchive() {
    if (archive_) unzClose(archive_);
}

bool CPackArchive::CurrentEntryName(std::string* name) {
    // The name's length comes first, so names of any length are read whole.
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(archive_, &info, &buffer[0], buffer.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    buffer.resize(info.size_filename);
    *name = buffer;
    return true;
}

std::vector<std::string> CPackArchive::GetEntryNames() {
    std::vector<std::string> names;
    if (!archive_) return names;
    for (int rc = unzGoToFirstFile(archive_); rc == UNZ_OK; rc = unzGoToNextFile(archive_)) {
        std::string name;
        if (CurrentEntryName(&name)) names.push_back(name);
    }
    return names;
}

bool CPackArchive::FindEntry(const std::string& name) {
    if (!archive_) return false;
    const std::string wanted = PackEntryName(name);
    for (int rc = unzGoToFirstFile(archive_); rc == UNZ_OK; rc = unzGoToNextFile(archive_)) {
        std::string entry;
        if (CurrentEntryName(&entry) && PackEntryName(entry) == wanted) return true;
    }
    return false;
}

bool CPackArchive::ReadCurrentEntry(const char* password, uint64_t maxSize, std::string* content,
                                    std::string* error) {
    content->clear();
    if (!archive_) {
        *error = "the pack is not open";
        return false;
    }
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        *error = "its header cannot be read";
        return false;
    }
    // The declared sizes are only claims: the stored bytes must fit in the archive, and the
    // entry cannot expand beyond what its method allows from them.
    const uint64_t stored = info.compressed_size;
    const uint64_t expandable = info.compression_method == kMethodStored
                                    ? stored
                                    : std::min<uint64_t>(stored, UINT64_MAX / kMaxDeflateRatio) * kMaxDeflateRatio +
                                          kHeaderSlack;
    if (info.uncompressed_size > maxSize || stored > archiveSize_ || info.uncompressed_size > expandable) {
        *error = "its size is implausible";
        return false;
    }
    if (unzOpenCurrentFilePassword(archive_, password && *password ? password : nullptr) != UNZ_OK) {
        *error = "it cannot be opened";
        return false;
    }
    std::string buffer(static_cast<size_t>(info.uncompressed_size), '\0');
    size_t total = 0;
    bool failed = false;
    while (total < buffer.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(buffer.size() - total, 1u << 20));
        const int read = unzReadCurrentFile(archive_, &buffer[total], chunk);
        if (read <= 0) {
            failed = true;
            break;
        }
        total += static_cast<size_t>(read);
    }
    // A wrong password shows only as a short read, a decompression error or a CRC error when
    // the entry is closed: all three are checked.
    const int closed = unzCloseCurrentFile(archive_);
    if (failed || closed != UNZ_OK) {
        *error = "its data does not check out (damaged, or a wrong entry password)";
        return false;
    }
    *content = std::move(buffer);
    return true;
}

}  // namespace OstrinEngine
