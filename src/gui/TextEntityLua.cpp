// The Lua class "CTextEntity" and the globals "CreateTextEntity" and
// "CreateTextEntityWOLocalization". Ownership: see scene/EntityLua.cpp. A script's constructor
// makes an entity that the entity manager owns but does not update yet; "AttachElement" (or a
// button's caption) registers it fully. The manager deletes it either way.
#include <luabind/luabind.hpp>

#include <string>
#include <vector>

#include "gui/TextEntity.h"
#include "scene/EntityLuaGuard.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

float GetTextWidth(CTextEntity* self) {
    if (!self) {
        WarnDeadEntityCall();
        return 0.0f;
    }
    return self->GetWidth();
}

float GetGivenTextWidth(CTextEntity* self, const std::string& text) {
    if (!self) {
        WarnDeadEntityCall();
        return 0.0f;
    }
    return self->GetWidth(text);
}

std::vector<std::string> ExplodeText(CTextEntity* self, const std::string& text, float width, float height) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->ExplodeText(text, width, height);
}

CEntityHandle<CTextEntity> CreateLocalized(const std::string& font, const std::string& key) {
    return CreateTextEntity(font, key);
}

CEntityHandle<CTextEntity> CreateLiteral(const std::string& font, const std::string& text) {
    return CreateTextEntityWOLocalization(font, text);
}

}  // namespace

void RegisterTextEntityLua(lua_State* L) {
    using namespace luabind;
    using Text = CTextEntity;
    module(L)[class_<Text, CGUIControl, CEntityHandle<Text>>("CTextEntity")
                  .def(constructor<const std::string&>())
                  .def("SetFont", &LuaEntityMethod<&Text::SetFont>::Call)
                  .def("SetText", &LuaEntityMethod<&Text::SetText>::Call)
                  .def("GetText", &LuaEntityMethod<&Text::GetText>::Call)
                  .def("EnableClipping", &LuaEntityMethod<&Text::EnableClipping>::Call)
                  .def("SetTextAlignment", &LuaEntityMethod<&Text::SetTextAlignment>::Call)
                  .def("GetHeight", &LuaEntityMethod<&Text::GetHeight>::Call)
                  .def("GetTextHeight", &LuaEntityMethod<&Text::GetTextHeight>::Call)
                  .def("GetWidth", &GetGivenTextWidth)
                  .def("GetWidth", &GetTextWidth)
                  .def("SetTracking", &LuaEntityMethod<&Text::SetTracking>::Call)
                  .def("GetTracking", &LuaEntityMethod<&Text::GetTracking>::Call)
                  .def("SetBorderSize", &LuaEntityMethod<&Text::SetBorderSize>::Call)
                  .def("SetColor", &LuaEntityMethod<&Text::SetColor>::Call)
                  .def("SetScale", &LuaEntityMethod<&Text::SetScale>::Call)
                  .def("GetScale", &LuaEntityMethod<&Text::GetScale>::Call)
                  .def("SetFontScaleX", &LuaEntityMethod<&Text::SetFontScaleX>::Call)
                  .def("GetFontScaleX", &LuaEntityMethod<&Text::GetFontScaleX>::Call)
                  .def("SetVisible", &LuaEntityMethod<&CEntity::SetVisible>::Call)
                  .def("SetSpacing", &LuaEntityMethod<&Text::SetSpacing>::Call)
                  .def("GetSpacing", &LuaEntityMethod<&Text::GetSpacing>::Call)
                  .def("ExplodeText", &ExplodeText)
                  .def("SetAutoScale", &LuaEntityMethod<&Text::SetAutoScale>::Call)
                  .def("SetHighlightColor", &LuaEntityMethod<&Text::SetHighlightColor>::Call)
                  .def("EnableStroke", &LuaEntityMethod<&Text::EnableStroke>::Call)
                  .def("SetInternalScaleX", &LuaEntityMethod<&Text::SetInternalScaleX>::Call)
                  .def("SetInternalScaleY", &LuaEntityMethod<&Text::SetInternalScaleY>::Call)
                  .def("SetInternalColor", &LuaEntityMethod<&Text::SetInternalColor>::Call),
              def("CreateTextEntity", &CreateLocalized),
              def("CreateTextEntityWOLocalization", &CreateLiteral)];
}

}  // namespace OstrinEngine
