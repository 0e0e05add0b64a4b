/*
 * Writes a script pack with minizip. Open creates the archive, AddScript encrypts a source through
 * CScriptCrypto and passes the cipher to AddEntry, which stores it deflated and
 * password-protected, and Close finishes the archive. The writer holds at most one open archive at
 * a time, closed when Open is called again, by Close, or in the destructor. BuildFromFolder drives
 * this whole sequence over a folder tree and deletes the output file if any step fails.
 */
#include "script/ScriptPackWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <zip.h>
#include <zlib.h>

#include "base/CaseFold.h"
#include "script/ScriptCrypto.h"

namespace OstrinEngine {
namespace {

// Case-insensitive through FoldCase, so "A.LUA" counts; a path shorter than four characters never
// does.
bool EndsWithLua(const std::string& path) {
    if (path.size() < 4) return false;
    return FoldCase(path.substr(path.size() - 4)) == ".lua";
}

}  // namespace

CScriptPackWriter::CScriptPackWriter(CScriptPackKeys keys) : keys_(std::move(keys)) {}

CScriptPackWriter::~CScriptPackWriter() {
    if (archive_) zipClose(archive_, nullptr);
}

bool CScriptPackWriter::Open(const std::string& path, std::string* error) {
    // Opening again first finishes any archive already open, so one writer can build several packs
    // in turn.
    if (archive_) zipClose(archive_, nullptr);
    // APPEND_STATUS_CREATE makes a new file, replacing any file already at that path.
    archive_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!archive_) {
        *error = "cannot create " + path;
        return false;
    }
    return true;
}

bool CScriptPackWriter::AddScript(const std::string& entryName, const std::string& source, std::string* error) {
    std::string cipher;
    // Any encryption failure is reported as unusable key settings, and the message names no value.
    if (!CScriptCrypto::EncryptScript(source, keys_, &cipher)) {
        *error = "the script key settings are not usable";
        return false;
    }
    return AddEntry(entryName, cipher, error);
}

bool CScriptPackWriter::AddEntry(const std::string& entryName, const std::string& content, std::string* error) {
    if (!archive_) {
        *error = "the pack is not open";
        return false;
    }
    // A fixed date keeps packs of the same scripts alike.
    zip_fileinfo info = {};
    info.tmz_date.tm_mday = 1;
    // The date is 1 January 1980 (tm_mon stays 0), the earliest date a ZIP header's DOS timestamp
    // can hold.
    info.tmz_date.tm_year = 1980;
    // The traditional ZIP encryption header is keyed with the content's CRC.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    // Raw deflate (-MAX_WBITS) with memory level 8 is what ZIP entries use; the final 0 writes the
    // entry without ZIP64 extras.
    if (zipOpenNewFileInZip3_64(archive_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                keys_.entryPassword.c_str(), crc, 0) != ZIP_OK) {
        *error = "cannot add the entry " + entryName;
        return false;
    }
    // Empty content skips the write call, but the entry is still opened and closed, so it exists
    // with zero length.
    bool written = content.empty() ||
                   zipWriteInFileInZip(archive_, content.data(), static_cast<unsigned>(content.size())) == ZIP_OK;
    // Closed even after a failed write, so the archive is left at an entry boundary for Close.
    bool closed = zipCloseFileInZip(archive_) == ZIP_OK;
    if (!written || !closed) {
        *error = "cannot write the entry " + entryName;
        return false;
    }
    return true;
}

bool CScriptPackWriter::Close(std::string* error) {
    if (!archive_) return true;
    // archive_ is cleared whatever zipClose returns, so a second Close or the destructor does not
    // close it again.
    int rc = zipClose(archive_, nullptr);
    archive_ = nullptr;
    if (rc != ZIP_OK) {
        *error = "cannot finish the pack";
        return false;
    }
    return true;
}

std::string CScriptPackWriter::EntryNameFor(const std::string& scriptPath) {
    std::string name = scriptPath;
    std::replace(name.begin(), name.end(), '/', '\\');
    // The four characters are replaced in place whatever their case: "Init.LUA" becomes
    // "Init.asc".
    if (EndsWithLua(name)) name.replace(name.size() - 4, 4, ".asc");
    return name;
}

bool CScriptPackWriter::BuildFromFolder(const std::string& sourceFolder, const std::string& output,
                                        const CScriptPackKeys& keys, std::vector<std::string>* entries,
                                        std::vector<std::string>* skipped, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(sourceFolder, ec)) {
        *error = "not a folder: " + sourceFolder;
        return false;
    }
    std::vector<std::string> scripts;
    // increment(ec) records an error instead of throwing, and the loop stops at the first error or
    // at the end.
    for (fs::recursive_directory_iterator it(sourceFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // generic_string gives '/' separators on every platform, so EntryNameFor always sees one
        // form.
        std::string relative = it->path().lexically_relative(sourceFolder).generic_string();
        if (EndsWithLua(relative))
            scripts.push_back(relative);
        else if (skipped)
            skipped->push_back(relative);
    }
    if (ec) {
        *error = "cannot list " + sourceFolder + ": " + ec.message();
        return false;
    }
    // Sorting fixes the entry order whatever order the file system lists in, so the same folder
    // builds the same pack.
    std::sort(scripts.begin(), scripts.end());

    CScriptPackWriter writer(keys);
    if (!writer.Open(output, error)) return false;
    bool built = true;
    for (const std::string& script : scripts) {
        std::ifstream in(fs::path(sourceFolder) / script, std::ios::binary);
        if (!in) {
            *error = "cannot read " + script;
            built = false;
            break;
        }
        std::ostringstream source;
        source << in.rdbuf();
        std::string entry = EntryNameFor(script);
        if (!writer.AddScript(entry, source.str(), error)) {
            built = false;
            break;
        }
        // Only entries that were actually added are reported.
        if (entries) entries->push_back(entry);
    }
    // Close is where minizip writes the archive's directory, so a failure there fails the build
    // too.
    if (built) built = writer.Close(error);
    if (!built) {
        // No half-built pack is left for the engine to trip over.
        std::string ignored;
        // Closes anything still open before the file is deleted; after a failed Close, archive_ is
        // already null and this does nothing.
        writer.Close(&ignored);
        // The removal's own error goes into ec and is not reported; the build error already in
        // `error` stands.
        fs::remove(output, ec);
    }
    return built;
}

}  // namespace OstrinEngine
