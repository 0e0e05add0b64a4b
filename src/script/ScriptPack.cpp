/*
 * Reads entries of a ZIP script pack through minizip. The archive opens once in the constructor
 * and closes in the destructor, and every read works on the archive's current entry. GetEntryNames
 * and FindEntry walk the entries from the first one. FindEntry leaves a matched entry current, so
 * ReadCurrentEntry can then decrypt it with the entry password and read it whole. Name matching
 * ignores ASCII letter case and treats '/' and '\\' alike.
 */
#include "script/ScriptPack.h"

#include <algorithm>

#include <unzip.h>

namespace OstrinEngine {

// A failed open leaves archive_ null, and the public readers below check for that before touching
// it.
CScriptPack::CScriptPack(const std::string& path) { archive_ = unzOpen64(path.c_str()); }

CScriptPack::~CScriptPack() {
    if (archive_) unzClose(archive_);
}

// Upper-cases ASCII letters and turns '/' into '\\', so "data/init.asc" and "DATA\\INIT.ASC"
// normalise to the same string.
std::string CScriptPack::NormaliseName(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return result;
}

bool CScriptPack::CurrentEntryName(std::string* name) {
    // The name's length comes first, so names of any length are read whole.
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // The extra byte leaves room for the terminator minizip writes after the name; the resize
    // below drops it again.
    std::string buffer(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(archive_, &info, &buffer[0], buffer.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    buffer.resize(info.size_filename);
    *name = buffer;
    return true;
}

std::vector<std::string> CScriptPack::GetEntryNames() {
    std::vector<std::string> names;
    if (!archive_) return names;
    for (int rc = unzGoToFirstFile(archive_); rc == UNZ_OK; rc = unzGoToNextFile(archive_)) {
        std::string name;
        if (CurrentEntryName(&name)) names.push_back(name);
    }
    return names;
}

bool CScriptPack::FindEntry(const std::string& name) {
    if (!archive_) return false;
    const std::string wanted = NormaliseName(name);
    for (int rc = unzGoToFirstFile(archive_); rc == UNZ_OK; rc = unzGoToNextFile(archive_)) {
        std::string entry;
        // The first match ends the walk with that entry still current, ready for ReadCurrentEntry.
        if (CurrentEntryName(&entry) && NormaliseName(entry) == wanted) return true;
    }
    return false;
}

bool CScriptPack::ReadCurrentEntry(const std::string& password, std::string* content, std::string* error) {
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
    // Checked before anything is allocated, because the header's size becomes the buffer's size
    // below.
    if (info.uncompressed_size > kMaxEntrySize) {
        *error = "its size is implausible";
        return false;
    }
    if (unzOpenCurrentFilePassword(archive_, password.c_str()) != UNZ_OK) {
        *error = "it cannot be opened";
        return false;
    }
    std::string buffer(static_cast<size_t>(info.uncompressed_size), '\0');
    size_t total = 0;
    bool failed = false;
    while (total < buffer.size()) {
        // At most 1 MiB per call, since unzReadCurrentFile takes an unsigned count; a 3 MiB entry
        // takes three reads.
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(buffer.size() - total, 1u << 20));
        int read = unzReadCurrentFile(archive_, &buffer[total], chunk);
        // Zero before the buffer is full means the entry holds less than its header claims; a
        // negative value is a decompression or decryption error.
        if (read <= 0) {
            failed = true;
            break;
        }
        total += static_cast<size_t>(read);
    }
    // Closed even after a failed read. Its result also reports a CRC mismatch on a fully read
    // entry, which is how a wrong password shows up.
    int closed = unzCloseCurrentFile(archive_);
    if (failed || closed != UNZ_OK) {
        *error = "its data does not check out (damaged, or a wrong entry password)";
        return false;
    }
    *content = std::move(buffer);
    return true;
}

}  // namespace OstrinEngine
