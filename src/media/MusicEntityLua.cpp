// The Lua class "MusicEntity" and "CreateMusicEntity" (ownership: see scene/EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "media/MusicEntity.h"
#include "scene/EntityLuaGuard.h"
#include "script/ScriptMethodCallback.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CMusicEntity> CreateMusicEntityHandle(const std::string& name) { return CreateMusicEntity(name); }

void PlayLooping(CMusicEntity* self, bool fade) {
    if (!self) return WarnDeadEntityCall();
    self->PlayMusic(fade);
}

void PlayThenFunction(CMusicEntity* self, bool fade, const std::string& function) {
    if (!self) return WarnDeadEntityCall();
    self->PlayMusic(fade, MakeScriptFunctionCallback(function));
}

void PlayThenMethod(CMusicEntity* self, bool fade, const std::string& method, const luabind::object& target) {
    if (!self) return WarnDeadEntityCall();
    self->PlayMusic(fade, ScriptMethodCallback(method, target));
}

}  // namespace

void RegisterMusicEntityLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CMusicEntity, CEntity>("MusicEntity")
                  .def("PlayMusic", &PlayLooping)
                  .def("PlayMusic", &PlayThenFunction)
                  .def("PlayMusic", &PlayThenMethod)
                  .def("StopMusic", &LuaEntityMethod<&CMusicEntity::StopMusic>::Call)
                  .def("PauseMusic", &LuaEntityMethod<&CMusicEntity::PauseMusic>::Call)
                  .def("SetVolume", &LuaEntityMethod<&CMusicEntity::SetVolume>::Call)
                  .def("SetFadingRate", &LuaEntityMethod<&CMusicEntity::SetFadingRate>::Call)
                  .def("GetFadingRate", &LuaEntityMethod<&CMusicEntity::GetFadingRate>::Call)
                  .def("IsFading", &LuaEntityMethod<&CMusicEntity::IsFading>::Call)
                  .def("IsPlaying", &LuaEntityMethod<&CMusicEntity::IsPlaying>::Call),
              def("CreateMusicEntity", &CreateMusicEntityHandle)];
}

}  // namespace OstrinEngine
