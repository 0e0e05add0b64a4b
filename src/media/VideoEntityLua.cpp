// The Lua class "CVideoEntity" and "CreateVideoEntity" (ownership: see scene/EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "media/VideoEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Hands the raw entity from CreateVideoEntity back as the handle type Lua holds; a file the video
// kit cannot open still gives an entity, one without a clip, whose operations do nothing.
CEntityHandle<CVideoEntity> CreateVideoEntityHandle(const std::string& fileName, const std::string& soundName,
                                                    const std::string& voiceName, bool alpha) {
    return CreateVideoEntity(fileName, soundName, voiceName, alpha);
}

// A copy: a Rect that Lua keeps must not point into an entity that may be deleted.
ostRect GetRenderBoxCopy(const CVideoEntity& self) {
    return self.GetRenderBox();
}

// Box<&X> is LuaMethodOn for CVideoEntity with method X, used below to bind the render-box methods
// that CVideoEntity takes from CRenderedEntity.
template <auto Method>
using Box = LuaMethodOn<CVideoEntity, Method>;

}  // namespace

// Adds the Lua class CVideoEntity, based on CEntity's binding, and the free function
// CreateVideoEntity to the state; scripts on L can use neither before this runs.
void RegisterVideoEntityLua(lua_State* L) {
    using namespace luabind;
    // Some Lua names differ from the C++ ones: IsPaused is bound to IsVideoPaused, which returns
    // the paused_ flag, and Stop and Go have no binding here. GetRenderBox goes through the
    // copying wrapper, and Update goes through LuaMethodOn. GetHight is bound under its own
    // spelling, so scripts must spell it the same way.
    module(L)[class_<CVideoEntity, CEntity>("CVideoEntity")
                  .def("PlayVideo", &CVideoEntity::PlayVideo)
                  .def("PauseVideo", &CVideoEntity::PauseVideo)
                  .def("StopVideo", &CVideoEntity::StopVideo)
                  .def("RestartVideo", &CVideoEntity::RestartVideo)
                  .def("Update", &LuaMethodOn<CVideoEntity, &CVideoEntity::Update>::Call)
                  .def("UpdateToNextFrame", &CVideoEntity::UpdateToNextFrame)
                  .def("SetOnFirstFrame", &CVideoEntity::SetOnFirstFrame)
                  .def("SetOnLastFrame", &CVideoEntity::SetOnLastFrame)
                  .def("IsDone", &CVideoEntity::IsDone)
                  .def("Seek", &CVideoEntity::Seek)
                  .def("GetDuration", &CVideoEntity::GetDuration)
                  .def("GetTimePosition", &CVideoEntity::GetTimePosition)
                  .def("SetPlaybackSpeed", &CVideoEntity::SetPlaybackSpeed)
                  .def("SetNumPrecachedFrames", &CVideoEntity::SetNumPrecachedFrames)
                  .def("SetNumWorkerThreads", &CVideoEntity::SetNumWorkerThreads)
                  .def("GetWidth", &CVideoEntity::GetWidth)
                  .def("GetHight", &CVideoEntity::GetHight)
                  .def("IsPlaying", &CVideoEntity::IsPlaying)
                  .def("IsPaused", &CVideoEntity::IsVideoPaused)
                  .def("SetLoop", &CVideoEntity::SetLoop)
                  .def("SetHideOnStop", &CVideoEntity::SetHideOnStop)
                  .def("SetPostDuration", &CVideoEntity::SetPostDuration)
                  .def("HideOtherEntityWhenPlaying", &CVideoEntity::HideOtherEntityWhenPlaying)
                  .def("SetSoftEdges", &CVideoEntity::SetSoftEdges)
                  .def("SetSoftSizeXY", &CVideoEntity::SetSoftSizeXY)
                  .def("SetMask", &CVideoEntity::SetMask)
                  .def("SetBlendMode", &CVideoEntity::SetBlendMode)
                  .def("SetHotSpot", &CVideoEntity::SetHotSpot)
                  .def("DestroyVideo", &CVideoEntity::DestroyVideo)
                  .def("DestroyAll", &CVideoEntity::DestroyAll)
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
