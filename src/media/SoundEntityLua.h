/*
 * Binds, from one list, the script methods that sound and voice entities share, so both Lua
 * classes offer the same names. Each name maps to a CSoundEntity member through LuaMethodOn<Self,
 * member>::Call, where Self is the class being bound.
 */
#pragma once
// The Lua names that "SoundEntity" and "VoiceEntity" share, bound on either class. Included by
// their binding files only: it brings the binding library.
#include "media/SoundEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {

// Self is the C++ class behind the Lua class, and Class is the luabind class_ being built. The
// same class_ comes back with the methods added, ready to be placed in a module.
template <class Self, class Class>
Class BindSoundEntityMethods(Class lua) {
    // Each def returns the class_, so the calls chain. A method added here appears on both Lua
    // classes.
    return lua.def("PlaySound", &LuaMethodOn<Self, &CSoundEntity::PlaySound>::Call)
        .def("StopSound", &LuaMethodOn<Self, &CSoundEntity::StopSound>::Call)
        .def("PauseSound", &LuaMethodOn<Self, &CSoundEntity::PauseSound>::Call)
        .def("SetVolume", &LuaMethodOn<Self, &CSoundEntity::SetVolume>::Call)
        .def("SetCyclic", &LuaMethodOn<Self, &CSoundEntity::SetCyclic>::Call)
        .def("SetFadeOnPlay", &LuaMethodOn<Self, &CSoundEntity::SetFadeOnPlay>::Call)
        .def("SetFadeOnStop", &LuaMethodOn<Self, &CSoundEntity::SetFadeOnStop>::Call)
        .def("SetFadingRate", &LuaMethodOn<Self, &CSoundEntity::SetFadingRate>::Call)
        .def("SetFading", &LuaMethodOn<Self, &CSoundEntity::SetFading>::Call)
        .def("IsFading", &LuaMethodOn<Self, &CSoundEntity::IsFading>::Call)
        .def("IsFadeOnPlay", &LuaMethodOn<Self, &CSoundEntity::IsFadeOnPlay>::Call)
        .def("IsFadeOnStop", &LuaMethodOn<Self, &CSoundEntity::IsFadeOnStop>::Call)
        .def("SetStreamResetOnPlay", &LuaMethodOn<Self, &CSoundEntity::SetStreamResetOnPlay>::Call)
        .def("GetFadingRate", &LuaMethodOn<Self, &CSoundEntity::GetFadingRate>::Call)
        .def("GetDuration", &LuaMethodOn<Self, &CSoundEntity::GetDuration>::Call)
        .def("GetPosition", &LuaMethodOn<Self, &CSoundEntity::GetPosition>::Call)
        .def("SetPosition", &LuaMethodOn<Self, &CSoundEntity::SetPosition>::Call)
        .def("IsPlaying", &LuaMethodOn<Self, &CSoundEntity::IsPlaying>::Call)
        .def("ReleaseTrack", &LuaMethodOn<Self, &CSoundEntity::ReleaseTrack>::Call);
}

}  // namespace OstrinEngine
