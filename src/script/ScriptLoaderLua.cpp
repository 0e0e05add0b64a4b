/*
 * Binds to Lua a string-list class and the loader's functions (pack reading, existence test,
 * folder listing, path helpers, string encryption) under their script names. The list functions
 * range-check indices and throw, which reaches the calling script as a Lua error.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "script/ScriptLoader.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using StringList = std::vector<std::string>;

// An index outside the list is a Lua error in the calling script.
void CheckIndex(const StringList& list, int index) {
    // Indices are 0-based. With three entries, index 5 reports "outside 0..2"; an empty list
    // reports "0..-1".
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("vector_string index " + std::to_string(index) + " outside 0.." +
                                std::to_string(static_cast<long long>(list.size()) - 1));
}

void PushBack(StringList& list, const std::string& text) { list.push_back(text); }
std::string Get(const StringList& list, int index) {
    CheckIndex(list, index);
    return list[static_cast<size_t>(index)];
}
int Size(const StringList& list) { return static_cast<int>(list.size()); }
void Clear(StringList& list) { list.clear(); }
void Erase(StringList& list, int index) {
    CheckIndex(list, index);
    // Later entries move down one place, so their indices drop by one.
    list.erase(list.begin() + index);
}

// ParseDirectory's default argument cannot be bound directly, so two wrappers are registered under
// the same name and luabind picks one by the number of arguments.
StringList ParseDirectoryFlat(const std::string& path) { return ParseDirectory(path, false); }
StringList ParseDirectoryRecursive(const std::string& path, bool recursive) { return ParseDirectory(path, recursive); }

}  // namespace

void RegisterScriptLoaderLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<StringList>("vector_string")
            .def("push_back", &PushBack)
            .def("get", &Get)
            .def("size", &Size)
            .def("clear", &Clear)
            .def("erase", &Erase),
        def("IsPackedLuaScripts", &IsPackedLuaScripts),
        def("LoadScriptFromPack", &LoadScriptFromPack),
        def("IsFileExists", &IsFileExists),
        def("ParseDirectory", &ParseDirectoryFlat),
        def("ParseDirectory", &ParseDirectoryRecursive),
        def("ExtractFilePath", &ExtractFilePath),
        def("ExtractFileName", &ExtractFileName),
        def("ExtractFileExtention", &ExtractFileExtention),
        def("PackString", &PackString)
    ];
}

}  // namespace OstrinEngine
