// The Lua class "CVideoEntity" and "CreateVideoEntity" (ownership: see scene/EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "media/VideoEntity.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

CEntityHandle<CVideoEntity> CreateVideoEntityHandle(const std::string& fileName, const std::string& soundName,
                                                    const std::string& voiceName, bool alpha) {
    return CreateVideoEntity(fileName, soundName, voiceName, alpha);
}

// A copy: a Rect that Lua keeps must not point into an entity that may be deleted.
ostRect GetRenderBoxCopy(const CVideoEntity* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetRenderBox();
}

template <auto Method>
using Box = LuaEntityMethodOn<CVideoEntity, Method>;

}  // namespace

void RegisterVideoEntityLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CVideoEntity, CEntity>("CVideoEntity")
                  .def("PlayVideo", &LuaEntityMethod<&CVideoEntity::PlayVideo>::Call)
                  .def("PauseVideo", &LuaEntityMethod<&CVideoEntity::PauseVideo>::Call)
                  .def("StopVideo", &LuaEntityMethod<&CVideoEntity::StopVideo>::Call)
                  .def("RestartVideo", &LuaEntityMethod<&CVideoEntity::RestartVideo>::Call)
                  .def("Update", &LuaEntityMethodOn<CVideoEntity, &CVideoEntity::Update>::Call)
                  .def("UpdateToNextFrame", &LuaEntityMethod<&CVideoEntity::UpdateToNextFrame>::Call)
                  .def("SetOnFirstFrame", &LuaEntityMethod<&CVideoEntity::SetOnFirstFrame>::Call)
                  .def("SetOnLastFrame", &LuaEntityMethod<&CVideoEntity::SetOnLastFrame>::Call)
                  .def("IsDone", &LuaEntityMethod<&CVideoEntity::IsDone>::Call)
                  .def("Seek", &LuaEntityMethod<&CVideoEntity::Seek>::Call)
                  .def("GetDuration", &LuaEntityMethod<&CVideoEntity::GetDuration>::Call)
                  .def("GetTimePosition", &LuaEntityMethod<&CVideoEntity::GetTimePosition>::Call)
                  .def("SetPlaybackSpeed", &LuaEntityMethod<&CVideoEntity::SetPlaybackSpeed>::Call)
                  .def("SetNumPrecachedFrames", &LuaEntityMethod<&CVideoEntity::SetNumPrecachedFrames>::Call)
                  .def("SetNumWorkerThreads", &LuaEntityMethod<&CVideoEntity::SetNumWorkerThreads>::Call)
                  .def("GetWidth", &LuaEntityMethod<&CVideoEntity::GetWidth>::Call)
                  .def("GetHight", &LuaEntityMethod<&CVideoEntity::GetHight>::Call)
                  .def("IsPlaying", &LuaEntityMethod<&CVideoEntity::IsPlaying>::Call)
                  .def("IsPaused", &LuaEntityMethod<&CVideoEntity::IsVideoPaused>::Call)
                  .def("SetLoop", &LuaEntityMethod<&CVideoEntity::SetLoop>::Call)
                  .def("SetHideOnStop", &LuaEntityMethod<&CVideoEntity::SetHideOnStop>::Call)
                  .def("SetPostDuration", &LuaEntityMethod<&CVideoEntity::SetPostDuration>::Call)
                  .def("HideOtherEntityWhenPlaying", &LuaEntityMethod<&CVideoEntity::HideOtherEntityWhenPlaying>::Call)
                  .def("SetSoftEdges", &LuaEntityMethod<&CVideoEntity::SetSoftEdges>::Call)
                  .def("SetSoftSizeXY", &LuaEntityMethod<&CVideoEntity::SetSoftSizeXY>::Call)
                  .def("SetMask", &LuaEntityMethod<&CVideoEntity::SetMask>::Call)
                  .def("SetBlendMode", &LuaEntityMethod<&CVideoEntity::SetBlendMode>::Call)
                  .def("SetHotSpot", &LuaEntityMethod<&CVideoEntity::SetHotSpot>::Call)
                  .def("DestroyVideo", &LuaEntityMethod<&CVideoEntity::DestroyVideo>::Call)
                  .def("DestroyAll", &LuaEntityMethod<&CVideoEntity::DestroyAll>::Call)
                  .def("SetRenderBox", &Box<&CRenderedEntity::SetRenderBox>::Call)
                  .def("GetRenderBox", &GetRenderBoxCopy)
                  .def("ResetRenderBox", &Box<&CRenderedEntity::ResetRenderBox>::Call)
                  .def("IsRenderBoxSet", &Box<&CRenderedEntity::IsRenderBoxSet>::Call)
                  .def("SetRenderBoxRelativeMode", &Box<&CRenderedEntity::SetRenderBoxRelativeMode>::Call)
                  .def("IsRenderBoxRelativeMode", &Box<&CRenderedEntity::IsRenderBoxRelativeMode>::Call)
                  .def("SetUseParentRenderBox", &Box<&CRenderedEntity::SetUseParentRenderBox>::Call)
                  .def("GetUseParentRenderBox", &Box<&CRenderedEntity::GetUseParentRenderBox>::Call),
              def("CreateVideoEntity", &CreateVideoEntityHandle)];
}

}  // namespace OstrinEngine
