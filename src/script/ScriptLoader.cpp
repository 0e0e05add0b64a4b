// Decision: a packed script's chunk is named by its own text, so Lua's messages in the log name it
// by its first line ([string "..."]); standard error names its file instead (CChunkNames). A
// script that cannot be read (no pack, no entry, a wrong pass phrase, a damaged entry) makes
// LoadScriptFromPack answer false without a log line; the reason goes to standard error.
#include "script/ScriptLoader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/CaseFold.h"
#include "platform/Platform.h"
#include "script/ChunkNames.h"
#include "script/ScriptCrypto.h"
#include "script/ScriptManager.h"
#include "script/ScriptPack.h"
#include "script/ScriptPackKeys.h"

namespace OstrinEngine {
namespace {

std::string ResolvedPackPath() { return platform::Os().ResolvePath(kScriptPackName); }

// Why a script could not be read, for the author: the loader itself answers false without a
// message in the log.
void TellAuthor(const std::string& text) { std::fputs(("Error: " + text + "\n").c_str(), stderr); }

// The key setting as the engine sees it; a settings file that cannot be used is told (never
// its values) and the compiled-in defaults stay in force.
CScriptPackKeys EngineKeys() {
    CScriptPackKeys keys;
    std::string error;
    if (!CScriptPackKeys::FromEnvironment(&keys, &error,
                                          [](const std::string& path) { return platform::Os().ResolvePath(path); }))
        TellAuthor("Script keys: " + error + "; the built-in keys are used.");
    return keys;
}

// The folder part of a normalised entry name, up to and including its last "\\"; the whole
// name when it has none.
std::string EntryFolder(const std::string& normalised) {
    size_t separator = normalised.rfind('\\');
    return separator == std::string::npos ? normalised : normalised.substr(0, separator + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool IsPackedLuaScripts() { return true; }

bool ReadScriptFromPack(const std::string& name, std::string* source) {
    source->clear();
    CScriptPack pack(ResolvedPackPath());
    if (!pack.IsOpen()) {
        TellAuthor(std::string("Script pack ") + kScriptPackName + " cannot be opened (missing or not a pack); "
                   "cannot load " + name);
        return false;
    }
    if (!pack.FindEntry(name)) return false;
    CScriptPackKeys keys = EngineKeys();
    std::string content, error;
    if (!pack.ReadCurrentEntry(keys.entryPassword, &content, &error)) {
        TellAuthor("Script " + name + " in " + kScriptPackName + " cannot be read: " + error);
        return false;
    }
    if (!CScriptCrypto::DecryptScript(content, keys, source)) {
        TellAuthor("Script " + name + " in " + kScriptPackName + " does not decrypt (damaged, or packed with other keys)");
        return false;
    }
    return true;
}

bool LoadScriptFromPack(const std::string& name) {
    std::string source;
    if (!ReadScriptFromPack(name, &source)) return false;
    CScriptManager& host = CScriptManager::Instance();
    {
        CChunkNames::Loading loading(host.GetState(), source, name);
        host.DoString(source);
    }
    std::fill(source.begin(), source.end(), '\0');
    return true;
}

bool IsFileExists(const std::string& path) {
    if (ExtractFileExtention(path) == "lua") {
        // Letter case is ignored; separators are compared as written on both sides.
        const std::string entry = UpperCase(path.substr(0, path.size() - 3) + "asc");
        CScriptPack pack(ResolvedPackPath());
        const std::vector<std::string> names = pack.GetEntryNames();
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return UpperCase(name) == entry; });
    }
    std::error_code ec;
    return std::filesystem::exists(platform::Os().ResolvePath(path), ec);
}

std::vector<std::string> ParseDirectory(const std::string& path, bool recursive) {
    std::vector<std::string> result;
    const std::string lower = ToLowerPath(path);
    if (StartsWith(lower, "data\\scripts") || StartsWith(lower, "extras\\data\\scripts")) {
        // Upper-cased with the separators as written, on both sides: a folder written with "/"
        // finds no entry stored with "\\".
        std::string prefix = UpperCase(path);
        if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
        CScriptPack pack(ResolvedPackPath());
        for (const std::string& entry : pack.GetEntryNames()) {
            const std::string name = UpperCase(entry);
            const std::string folder = EntryFolder(name);
            if (recursive ? StartsWith(folder, prefix) : folder == prefix) {
                std::string listed = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
                result.push_back(listed + ".LUA");
            }
        }
        return result;
    }

    if (!IsFileExists(path)) return result;
    namespace fs = std::filesystem;
    const fs::path root = platform::Os().ResolvePath(path);
    std::string base = path;
    std::replace(base.begin(), base.end(), '/', '\\');
    while (!base.empty() && base.back() == '\\') base.pop_back();
    auto list = [&](auto iterator) {
        std::error_code ec;
        for (decltype(iterator) end; !ec && iterator != end; iterator.increment(ec)) {
            if (!iterator->is_regular_file(ec)) continue;
            std::string relative = iterator->path().lexically_relative(root).generic_string();
            std::replace(relative.begin(), relative.end(), '/', '\\');
            result.push_back(base + "\\" + relative);
        }
    };
    std::error_code ec;
    if (recursive)
        list(fs::recursive_directory_iterator(root, ec));
    else
        list(fs::directory_iterator(root, ec));
    return result;
}

std::string PackString(const std::string& text, bool encrypt) {
    CScriptPackKeys keys = EngineKeys();
    return CScriptCrypto::PackString(text, encrypt, keys.stringPassPhrase);
}

const std::string& GetDofileReplacementChunk() {
    // A name is a folder of letters and dots, a "/" and the rest. Two mends over the original
    // pattern: a blank does not cut the name, and only a final ".lua" becomes ".asc" (a
    // character followed by "lua" elsewhere in the name stays). Errors are raised here, as the
    // replacement's own, so their position names this chunk. The pattern's backtracking takes
    // time that grows with the square of the name's length: a name over 1024 characters, far
    // beyond the 260 of the content's first platform, meets '^$' instead, which fails at once.
    static const std::string chunk = R"lua(local standardDofile = dofile
function dofile(filename)
    local _, _, dir, ref = string.find(filename, type(filename) == 'string' and #filename > 1024 and '^$' or '([%a%.]+)/([%a%p%d ]+)')
    if dir == nil then
        error('load file invalid format, ' .. filename)
    end
    if IsPackedLuaScripts() then
        ref = string.gsub(ref, '%.lua$', '.asc')
        if not LoadScriptFromPack(dir .. '/' .. ref) then
            error('error loading ' .. filename)
        end
    else
        standardDofile(filename)
    end
end
)lua";
    return chunk;
}

}  // namespace OstrinEngine
