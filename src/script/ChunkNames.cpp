#include "script/ChunkNames.h"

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
    std::vector<std::pair<std::string, std::string>> loading;  // chunk, file; innermost last
};

// Made by the first script loaded and ended with the host (Forget), not by static destruction.
Registry* g_names = nullptr;

Registry& Names() {
    if (!g_names) g_names = new Registry();
    return *g_names;
}

// Lua's own short name of a chunk named by its text, asked of Lua rather than copied from it.
std::string ChunkOf(lua_State* L, const std::string& text) {
    const int top = lua_gettop(L);
    std::string chunk;
    if (luaL_loadbuffer(L, "", 0, text.c_str()) == 0) {
        lua_Debug info;
        if (lua_getinfo(L, ">S", &info)) chunk = info.short_src;
    }
    lua_settop(L, top);
    return chunk;
}

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

void CChunkNames::Remember(lua_State* L, const std::string& text, const std::string& file) {
    Registry& names = Names();
    names.fileOfText[text.c_str()] = file;
    std::vector<std::string>& files = names.filesOfChunk[ChunkOf(L, text)];
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (*it == file) {
            files.erase(it);
            break;
        }
    }
    files.push_back(file);
}

CChunkNames::Loading::Loading(lua_State* L, const std::string& text, const std::string& file) {
    Remember(L, text, file);
    Names().loading.emplace_back(ChunkOf(L, text), file);
}

CChunkNames::Loading::~Loading() {
    if (g_names && !g_names->loading.empty()) g_names->loading.pop_back();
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
