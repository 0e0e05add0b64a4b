// The Lua class "MusicEntity" and "CreateMusicEntity" (ownership: see scene/EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "media/AudioManager.h"
#include "media/MusicEntity.h"
#include "script/ScriptManager.h"
#include "script/ScriptMethodCallback.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Passes the name to TellAuthorOfUnknownTrack and then makes the entity either way; with no track
// found, every call on that entity does nothing.
CEntityHandle<CMusicEntity> CreateMusicEntityHandle(const std::string& name) {
    TellAuthorOfUnknownTrack("CreateMusicEntity", name, ETrackKind::Music);
    return CreateMusicEntity(name);
}

void PlayLooping(CMusicEntity& self, bool fade) {
    self.PlayMusic(fade);
}

// What a failed end callback names: the callback and the line that asked for it.
ScriptCallee EndCallback(const std::string& callback) {
    // The script position is captured when PlayMusic is called from Lua. The callback runs later,
    // so a failing callback is reported at the line that asked for it.
    return ScriptCallee("end callback", callback).Of("a music entity").RegisteredAt(CScriptManager::ScriptPosition());
}

// Giving a callback makes the track play once instead of looping.
void PlayThenFunction(CMusicEntity& self, bool fade, const std::string& function) {
    self.PlayMusic(fade, MakeScriptFunctionCallback(EndCallback(function)));
}

// Same as PlayThenFunction, but the callback is tied to `target` through ScriptMethodCallback.
void PlayThenMethod(CMusicEntity& self, bool fade, const std::string& method, const luabind::object& target) {
    self.PlayMusic(fade, ScriptMethodCallback(EndCallback(method), target));
}

}  // namespace

void RegisterMusicEntityLua(lua_State* L) {
    using namespace luabind;
    // The three PlayMusic overloads take different argument counts: fade; fade and function; fade,
    // method and object. luabind picks one by what the script passes.
    module(L)[class_<CMusicEntity, CEntity>("MusicEntity")
                  .def("PlayMusic", &PlayLooping)
                  .def("PlayMusic", &PlayThenFunction)
                  .def("PlayMusic", &PlayThenMethod)
                  .def("StopMusic", &CMusicEntity::StopMusic)
                  .def("PauseMusic", &CMusicEntity::PauseMusic)
                  .def("SetVolume", &CMusicEntity::SetVolume)
                  .def("SetFadingRate", &CMusicEntity::SetFadingRate)
                  .def("GetFadingRate", &CMusicEntity::GetFadingRate)
                  .def("IsFading", &CMusicEntity::IsFading)
                  .def("IsPlaying", &CMusicEntity::IsPlaying),
              def("CreateMusicEntity", &CreateMusicEntityHandle)];
}

}  // namespace OstrinEngine
