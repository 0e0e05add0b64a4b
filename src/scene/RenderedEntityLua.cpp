// The Lua class "RenderedEntity" and the global "CreateRenderedEntity" (ownership: see
// EntityLua.cpp).
#include <luabind/luabind.hpp>

#include "scene/RenderedEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// A copy: a Rect that Lua keeps must not point into an entity that may be deleted.
ostRect GetRenderBoxCopy(const CRenderedEntity& self) {
    return self.GetRenderBox();
}

CEntityHandle<CRenderedEntity> CreateRenderedEntityHandle() { return CreateRenderedEntity(); }

}  // namespace

void RegisterRenderedEntityLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<CRenderedEntity, CEntity>("RenderedEntity")
                  .def("SetRenderBox", &CRenderedEntity::SetRenderBox)
                  .def("GetRenderBox", &GetRenderBoxCopy)
                  .def("ResetRenderBox", &CRenderedEntity::ResetRenderBox)
                  .def("IsRenderBoxSet", &CRenderedEntity::IsRenderBoxSet)
                  .def("SetRenderBoxRelativeMode", &CRenderedEntity::SetRenderBoxRelativeMode)
                  .def("IsRenderBoxRelativeMode", &CRenderedEntity::IsRenderBoxRelativeMode)
                  .def("SetUseParentRenderBox", &CRenderedEntity::SetUseParentRenderBox)
                  .def("GetUseParentRenderBox", &CRenderedEntity::GetUseParentRenderBox),
              def("CreateRenderedEntity", &CreateRenderedEntityHandle)];
}

}  // namespace OstrinEngine
