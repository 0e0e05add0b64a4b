#pragma once
// Builds a script pack exactly as the engine reads it: every script stored under the name the
// engine asks for (".lua" asked for as ".asc", folders joined with "\\"), its source encrypted
// with AES-128-CBC under the derived key, each entry ZIP-password-protected. Used by the
// ostrin-pack tool and by tests.
#include <string>
#include <vector>

#include "script/ScriptPackKeys.h"

namespace OstrinEngine {

class CScriptPackWriter {
public:
    explicit CScriptPackWriter(CScriptPackKeys keys);
    ~CScriptPackWriter();

    CScriptPackWriter(const CScriptPackWriter&) = delete;
    CScriptPackWriter& operator=(const CScriptPackWriter&) = delete;

    // Creates (or replaces) the archive at a real path.
    bool Open(const std::string& path, std::string* error);
    // Encrypts a script source and stores it under `entryName`.
    bool AddScript(const std::string& entryName, const std::string& source, std::string* error);
    // Stores `content` as it is, ZIP-password-protected with the entry password.
    bool AddEntry(const std::string& entryName, const std::string& content, std::string* error);
    bool Close(std::string* error);

    // The entry name of a script path relative to the pack's root:
    // "Data/Scripts/InitGame.lua" -> "Data\\Scripts\\InitGame.asc". Only a final ".lua" (any
    // letter case) changes.
    static std::string EntryNameFor(const std::string& scriptPath);

    // Packs every ".lua" file below `sourceFolder` (its path relative to the folder is its
    // script path) into `output`, in sorted order. `entries` gets the entry names, `skipped` the
    // files that are not scripts.
    static bool BuildFromFolder(const std::string& sourceFolder, const std::string& output,
                                const CScriptPackKeys& keys, std::vector<std::string>* entries,
                                std::vector<std::string>* skipped, std::string* error);

private:
    CScriptPackKeys keys_;
    void* archive_ = nullptr;
};

}  // namespace OstrinEngine
