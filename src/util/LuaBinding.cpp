#include "util/LuaBinding.h"

#include <luabind/detail/class_registry.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/detail/object_rep.hpp>
#include <luabind/exception_handler.hpp>
#include <lua.hpp>

#include <string>

namespace OstrinEngine {
namespace {

std::string ClassName(lua_State* L, luabind::detail::class_id id) {
    lua_pushlightuserdata(L, &luabind::detail::class_map_tag);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const auto* classes = static_cast<const luabind::detail::class_map*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    const luabind::detail::class_rep* found = classes ? classes->get(id) : nullptr;
    return found && found->name() ? found->name() : "";
}

void PushDestroyedObjectError(lua_State* L, const CDestroyedObjectError& error) {
    const std::string message = error.Message(L);
    lua_pushlstring(L, message.data(), message.size());
}

}  // namespace

std::string CDestroyedObjectError::Message(lua_State* L) const {
    std::string name = ClassName(L, dynamicClass_);
    if (name.empty()) name = ClassName(L, staticClass_);
    if (name.empty()) name = "object";
    // The function running is the binding: its name as the script called it.
    lua_Debug call;
    if (lua_getstack(L, 0, &call) && lua_getinfo(L, "n", &call) && call.name) name += std::string(":") + call.name;
    // Where the script called it, as Lua's own errors say: the nearest caller with a line, so a
    // call made through pcall or another function of the engine still names the script's line.
    std::string where;
    lua_Debug frame;
    for (int level = 1; where.empty() && lua_getstack(L, level, &frame); ++level) {
        lua_getinfo(L, "Sl", &frame);
        if (frame.currentline > 0) where = std::string(frame.short_src) + ":" + std::to_string(frame.currentline) + ": ";
    }
    return where + name + ": " + what();
}

bool LuaReplaceWithDirectCall(lua_State* L, const std::type_info& type, const char* name, lua_CFunction direct,
                              lua_CFunction* library) {
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    luabind::detail::class_rep* found = registry ? registry->find_class(luabind::type_id(type)) : nullptr;
    if (!found) return false;
    found->get_table(L);
    const int table = lua_gettop(L);
    lua_pushstring(L, name);
    lua_rawget(L, table);
    const int function = lua_gettop(L);
    const bool replaced = lua_iscfunction(L, function) && luabind::detail::is_luabind_function(L, function);
    if (replaced) {
        *library = lua_tocfunction(L, function);
        int upvalues = 0;
        while (lua_getupvalue(L, function, upvalues + 1)) ++upvalues;
        lua_pushcclosure(L, direct, upvalues);
        lua_pushstring(L, name);
        lua_insert(L, -2);
        lua_rawset(L, table);
    }
    lua_settop(L, table - 1);
    return replaced;
}

void* LuaDirectSelf(lua_State* L, luabind::detail::class_id target) {
    // As the library converts a `self` taken by reference (its ref_converter).
    luabind::detail::object_rep* object = luabind::detail::get_instance(L, 1);
    if (!object || object->is_const()) return nullptr;
    try {
        const std::pair<void*, int> cast = object->get_instance(target);
        return cast.second >= 0 ? cast.first : nullptr;
    } catch (const CDestroyedObjectError&) {
        return nullptr;
    }
}

void InstallDestroyedObjectErrors() {
    static const bool installed = [] {
        luabind::register_exception_handler<CDestroyedObjectError>(&PushDestroyedObjectError);
        return true;
    }();
    (void)installed;
}

}  // namespace OstrinEngine
