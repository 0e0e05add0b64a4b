#pragma once
// The files that packed scripts came from. A packed script runs with its own text as its chunk
// name, so Lua names it "[string "<its first line>..."]" in every message, and the log keeps that
// form; what the author reads on standard error names the file instead.
#include <string>

struct lua_State;

namespace OstrinEngine {

class CChunkNames {
public:
    // The script text that was loaded from the file name.
    static void Remember(lua_State* L, const std::string& text, const std::string& file);
    // While a script is being loaded, a message about its chunk names this file.
    class Loading {
    public:
        Loading(lua_State* L, const std::string& text, const std::string& file);
        ~Loading();
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;
    };
    // The file of a chunk, from a frame's full source text; empty when it is not a packed script.
    static std::string FileOfSource(const char* source);
    // The text with each chunk of a packed script named by its file. The frames running on L (or
    // none) settle which file is meant where two scripts begin with the same line.
    static std::string ForAuthor(const std::string& text, lua_State* L = nullptr);
    static void Forget();
};

}  // namespace OstrinEngine
