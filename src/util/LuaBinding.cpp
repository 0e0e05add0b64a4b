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

const CWeakHandleBase* LuaWeakHandleAt(lua_State* L, int index) {
    luabind::detail::object_rep* object = luabind::detail::get_instance(L, index);
    if (!object) return nullptr;
    // Only our holder answers this class; the library's own find no cast to it.
    const std::pair<void*, int> found = object->get_instance(luabind::detail::registered_class<CWeakHandleBase>::id);
    return found.second >= 0 ? static_cast<const CWeakHandleBase*>(found.first) : nullptr;
}

namespace {

std::string InstanceClassName(lua_State* L, int index) {
    const luabind::detail::object_rep* object = luabind::detail::get_instance(L, index);
    const char* name = object ? object->crep()->name() : nullptr;
    return name ? name : "";
}

// The property a metamethod of the library was reading or writing when it called the running
// binding: the key beside the object in the calling C function's frame.
std::string PropertyName(lua_State* L, const CWeakHandleBase* handle) {
    lua_Debug caller;
    if (!lua_getstack(L, 1, &caller) || !lua_getinfo(L, "S", &caller) || std::string(caller.what) != "C") return "";
    if (!lua_getlocal(L, &caller, 1)) return "";
    const bool same = LuaWeakHandleAt(L, lua_gettop(L)) == handle;
    lua_pop(L, 1);
    if (!same || !lua_getlocal(L, &caller, 2)) return "";
    std::string key = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return key;
}

}  // namespace

std::string CDestroyedObjectError::Message(lua_State* L) const {
    std::string refused = ClassName(L, dynamicClass_);
    if (refused.empty()) refused = ClassName(L, staticClass_);
    if (refused.empty()) refused = "object";
    // The function running is the binding: its name as the script called it.
    lua_Debug call;
    const bool named = lua_getstack(L, 0, &call) && lua_getinfo(L, "n", &call) && call.name;
    const std::string namewhat = named && call.namewhat ? call.namewhat : "";
    const bool method = namewhat == "method";
    // Where the refused value lies among the arguments.
    int index = 0;
    for (int i = 1, top = lua_gettop(L); i <= top && !index; ++i)
        if (LuaWeakHandleAt(L, i) == handle_) index = i;
    std::string name;
    if (!named && index == 1) {
        const std::string property = PropertyName(L, handle_);
        name = property.empty() ? refused : refused + "." + property;
    } else if (!named) {
        name = refused;
    } else if (index == 0 || (index == 1 && namewhat != "global")) {
        // `self`, called as a method or through the object's own field
        name = refused + ":" + call.name;
    } else if (method) {
        std::string owner = InstanceClassName(L, 1);
        name = (owner.empty() ? std::string() : owner + ":") + call.name + ": argument " + std::to_string(index - 1) +
               " (" + refused + ")";
    } else {
        name = std::string(call.name) + ": argument " + std::to_string(index) + " (" + refused + ")";
    }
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

namespace {

bool IsDeadHandle(const CWeakHandleBase* handle) { return handle && !handle->GetTarget(); }

// The library's operator, the first upvalue, run on the arguments as they came.
int LibraryOperator(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The library's own would ask the holder for the object, whose refusal no handler of the library
// catches here: it would end the process.
int GuardedToString(lua_State* L) {
    if (!IsDeadHandle(LuaWeakHandleAt(L, 1))) return LibraryOperator(L);
    std::string name = InstanceClassName(L, 1);
    if (name.empty()) name = "object";
    lua_pushstring(L, (name + " object: destroyed").c_str());
    return 1;
}

int GuardedEquals(lua_State* L) {
    const CWeakHandleBase* left = LuaWeakHandleAt(L, 1);
    const CWeakHandleBase* right = LuaWeakHandleAt(L, 2);
    if (!IsDeadHandle(left) && !IsDeadHandle(right)) return LibraryOperator(L);
    lua_pushboolean(L, left && right && *left == *right);
    return 1;
}

void GuardOperator(lua_State* L, int metatable, const char* name, lua_CFunction guard) {
    lua_pushstring(L, name);
    lua_rawget(L, metatable);
    if (lua_tocfunction(L, -1) == guard || lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, guard, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, metatable);
}

}  // namespace

void LuaGuardHandleOperators(lua_State* L) {
    luabind::detail::class_registry* registry = luabind::detail::class_registry::get_registry(L);
    if (!registry) return;
    for (const auto& entry : registry->get_classes()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, entry.second->metatable_ref());
        const int metatable = lua_gettop(L);
        if (lua_istable(L, metatable)) {
            GuardOperator(L, metatable, "__tostring", &GuardedToString);
            GuardOperator(L, metatable, "__eq", &GuardedEquals);
        }
        lua_settop(L, metatable - 1);
    }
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
