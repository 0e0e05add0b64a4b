#include "script/ChunkNames.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

namespace OstrinEngine {
namespace {

struct Registry {
    std::unordered_map<std::string, std::string> fileOfText;
    // Lua's short name of a chunk -> the files whose text gives it, last loaded last.
    std::map<std::string, std::vector<std::string>> filesOfChunk;
    std::vector<std::pair<std::string, std::string>> loading;  // chunk, file; two a file, innermost last
};

// Made by the first script loaded and ended with the host (Forget), not by static destruction.
Registry* g_names = nullptr;

Registry& Names() {
    if (!g_names) g_names = new Registry();
    return *g_names;
}

// Lua's own short names of a chunk named by its text, asked of Lua rather than copied from it:
// a running chunk's, and a syntax error's, which cuts a long first line later. The second is a
// failed compile's message less the part that follows the name, measured under a short name.
std::pair<std::string, std::string> ChunksOf(lua_State* L, const std::string& text) {
    const int top = lua_gettop(L);
    std::pair<std::string, std::string> chunks;
    if (luaL_loadbuffer(L, "", 0, text.c_str()) == 0) {
        lua_Debug info;
        if (lua_getinfo(L, ">S", &info)) chunks.first = info.short_src;
    }
    lua_settop(L, top);
    const auto failure = [&](const char* name) {
        const char* message = luaL_loadbuffer(L, "?", 1, name) != 0 ? lua_tostring(L, -1) : nullptr;
        std::string failed = message ? message : "";
        lua_settop(L, top);
        return failed;
    };
    const std::string named = failure(text.c_str());
    const std::string plain = failure("?");
    const size_t rest = plain.size() - std::min(plain.size(), std::string("[string \"?\"]").size());
    chunks.second = named.size() > rest ? named.substr(0, named.size() - rest) : chunks.first;
    return chunks;
}

// Remembers the file under both of its chunk's names, and answers them.
std::pair<std::string, std::string> Add(lua_State* L, const std::string& text, const std::string& file) {
    Registry& names = Names();
    names.fileOfText[text.c_str()] = file;
    const std::pair<std::string, std::string> chunks = ChunksOf(L, text);
    for (const std::string* chunk : {&chunks.first, &chunks.second}) {
        std::vector<std::string>& files = names.filesOfChunk[*chunk];
        const auto known = std::find(files.begin(), files.end(), file);
        if (known != files.end()) files.erase(known);
        files.push_back(file);
    }
    return chunks;
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

void CChunkNames::Remember(lua_State* L, const std::string& text, const std::string& file) { Add(L, text, file); }

CChunkNames::Loading::Loading(lua_State* L, const std::string& text, const std::string& file) {
    const std::pair<std::string, std::string> chunks = Add(L, text, file);
    Names().loading.emplace_back(chunks.first, file);
    Names().loading.emplace_back(chunks.second, file);
}

CChunkNames::Loading::~Loading() {
    for (int i = 0; i < 2 && g_names && !g_names->loading.empty(); ++i) g_names->loading.pop_back();
}

std::string CChunkNames::FileOfSource(const char* source) {
    if (!source || !g_names) return std::string();
    const auto found = Names().fileOfText.find(source);
    return found == Names().fileOfText.end() ? std::string() : found->second;
}

std::string CChunkNames::ForAuthor(const std::string& text, lua_State* L) {
    if (!g_names) return text;
    Registry& names = *g_names;
    if (names.filesOfChunk.empty() || text.find("[string \"") == std::string::npos) return text;
    // The running frames know their script exactly; a chunk that does not compile has none, and
    // is the one being loaded.
    std::map<std::string, std::string> settled;
    lua_Debug frame;
    for (int level = 0; L && lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "S", &frame)) continue;
        const std::string file = FileOfSource(frame.source);
        if (!file.empty()) settled.emplace(frame.short_src, file);
    }
    for (auto it = names.loading.rbegin(); it != names.loading.rend(); ++it) settled.emplace(it->first, it->second);
    std::string result = text;
    for (const auto& [chunk, files] : names.filesOfChunk) {
        if (result.find(chunk) == std::string::npos) continue;
        const auto found = settled.find(chunk);
        std::string file = found != settled.end() ? found->second : files.back();
        if (found == settled.end() && files.size() > 1) {
            file.clear();
            for (const std::string& candidate : files) file += (file.empty() ? "" : " or ") + candidate;
        }
        Replace(result, chunk, file);
    }
    return result;
}

void CChunkNames::Forget() {
    delete g_names;
    g_names = nullptr;
}

}  // namespace OstrinEngine
