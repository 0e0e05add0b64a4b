// The Lua class "SoundEntity" and "CreateSoundEntity" (ownership: see scene/EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "media/AudioManager.h"
#include "media/SoundEntityLua.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {
// Passes the name to TellAuthorOfUnknownTrack, then makes the entity whatever that call did.
CEntityHandle<CSoundEntity> CreateSoundEntityHandle(const std::string& name) {
    TellAuthorOfUnknownTrack("CreateSoundEntity", name, ETrackKind::Sound);
    return CreateSoundEntity(name);
}
}  // namespace

void RegisterSoundEntityLua(lua_State* L) {
    using namespace luabind;
    // The shared method list is bound with CSoundEntity as the object type behind "SoundEntity".
    module(L)[BindSoundEntityMethods<CSoundEntity>(class_<CSoundEntity, CEntity>("SoundEntity")),
              def("CreateSoundEntity", &CreateSoundEntityHandle)];
}

}  // namespace OstrinEngine
