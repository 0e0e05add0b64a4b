// The Lua class "RenderedEntity" and the global "CreateRenderedEntity" (ownership: see
// EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "scene/EntityLuaGuard.h"
#include "scene/RenderedEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// A copy: a Rect that Lua keeps must not point into an entity that may be deleted.
ostRect GetRenderBoxCopy(const CRenderedEntity* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetRenderBox();
}

CEntityHandle<CRenderedEntity> CreateRenderedEntityHandle() { return CreateRenderedEntity(); }

}  // namespace

void RegisterRenderedEntityLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CRenderedEntity, CEntity>("RenderedEntity")
                  .def("SetRenderBox", &LuaEntityMethod<&CRenderedEntity::SetRenderBox>::Call)
                  .def("GetRenderBox", &GetRenderBoxCopy)
                  .def("ResetRenderBox", &LuaEntityMethod<&CRenderedEntity::ResetRenderBox>::Call)
                  .def("IsRenderBoxSet", &LuaEntityMethod<&CRenderedEntity::IsRenderBoxSet>::Call)
                  .def("SetRenderBoxRelativeMode", &LuaEntityMethod<&CRenderedEntity::SetRenderBoxRelativeMode>::Call)
                  .def("IsRenderBoxRelativeMode", &LuaEntityMethod<&CRenderedEntity::IsRenderBoxRelativeMode>::Call)
                  .def("SetUseParentRenderBox", &LuaEntityMethod<&CRenderedEntity::SetUseParentRenderBox>::Call)
                  .def("GetUseParentRenderBox", &LuaEntityMethod<&CRenderedEntity::GetUseParentRenderBox>::Call),
              def("CreateRenderedEntity", &CreateRenderedEntityHandle)];
}

}  // namespace OstrinEngine
