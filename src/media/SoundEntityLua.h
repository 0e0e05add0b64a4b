#pragma once
// The Lua names that "SoundEntity" and "VoiceEntity" share, bound on either class. Included by
// their binding files only: it brings the binding library.
#include "media/SoundEntity.h"
#include "scene/EntityLuaGuard.h"

namespace OstrinEngine {

template <class Self, class Class>
Class BindSoundEntityMethods(Class lua) {
    return lua.def("PlaySound", &LuaEntityMethodOn<Self, &CSoundEntity::PlaySound>::Call)
        .def("StopSound", &LuaEntityMethodOn<Self, &CSoundEntity::StopSound>::Call)
        .def("PauseSound", &LuaEntityMethodOn<Self, &CSoundEntity::PauseSound>::Call)
        .def("SetVolume", &LuaEntityMethodOn<Self, &CSoundEntity::SetVolume>::Call)
        .def("SetCyclic", &LuaEntityMethodOn<Self, &CSoundEntity::SetCyclic>::Call)
        .def("SetFadeOnPlay", &LuaEntityMethodOn<Self, &CSoundEntity::SetFadeOnPlay>::Call)
        .def("SetFadeOnStop", &LuaEntityMethodOn<Self, &CSoundEntity::SetFadeOnStop>::Call)
        .def("SetFadingRate", &LuaEntityMethodOn<Self, &CSoundEntity::SetFadingRate>::Call)
        .def("SetFading", &LuaEntityMethodOn<Self, &CSoundEntity::SetFading>::Call)
        .def("IsFading", &LuaEntityMethodOn<Self, &CSoundEntity::IsFading>::Call)
        .def("IsFadeOnPlay", &LuaEntityMethodOn<Self, &CSoundEntity::IsFadeOnPlay>::Call)
        .def("IsFadeOnStop", &LuaEntityMethodOn<Self, &CSoundEntity::IsFadeOnStop>::Call)
        .def("SetStreamResetOnPlay", &LuaEntityMethodOn<Self, &CSoundEntity::SetStreamResetOnPlay>::Call)
        .def("GetFadingRate", &LuaEntityMethodOn<Self, &CSoundEntity::GetFadingRate>::Call)
        .def("GetDuration", &LuaEntityMethodOn<Self, &CSoundEntity::GetDuration>::Call)
        .def("GetPosition", &LuaEntityMethodOn<Self, &CSoundEntity::GetPosition>::Call)
        .def("SetPosition", &LuaEntityMethodOn<Self, &CSoundEntity::SetPosition>::Call)
        .def("IsPlaying", &LuaEntityMethodOn<Self, &CSoundEntity::IsPlaying>::Call)
        .def("ReleaseTrack", &LuaEntityMethodOn<Self, &CSoundEntity::ReleaseTrack>::Call);
}

}  // namespace OstrinEngine
