// The Lua class "VoiceEntity" and "CreateVoiceEntity" (ownership: see scene/EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "media/AudioManager.h"
#include "media/SoundEntityLua.h"
#include "media/VoiceEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {
CEntityHandle<CVoiceEntity> CreateVoiceEntityHandle(const std::string& name) {
    // The check only reports; the entity is made even for a name with no voice track, and its
    // constructor then leaves it without a track.
    TellAuthorOfUnknownTrack("CreateVoiceEntity", name, ETrackKind::Voice);
    return CreateVoiceEntity(name);
}
}  // namespace

void RegisterVoiceEntityLua(lua_State* L) {
    using namespace luabind;
    // VoiceEntity gets the sound entity's script methods, while its own Update does nothing.
    module(L)[BindSoundEntityMethods<CVoiceEntity>(class_<CVoiceEntity, CEntity>("VoiceEntity")),
              def("CreateVoiceEntity", &CreateVoiceEntityHandle)];
}

}  // namespace OstrinEngine
