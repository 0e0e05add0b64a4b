// The Lua class "CTextEntity" and the globals "CreateTextEntity" and
// "CreateTextEntityWOLocalization". Ownership: see scene/EntityLua.cpp. A script's constructor
// makes an entity that the script owns while it is loose: the manager keeps it but does not update
// it, and collecting the script's value destroys it. "AttachElement" (or a button's caption)
// registers it fully, and attaching it to a parent ties it to the scene; the manager owns it then.
#include <luabind/luabind.hpp>

#include <string>
#include <vector>

#include "gui/TextEntity.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

float GetTextWidth(CTextEntity& self) {
    return self.GetWidth();
}

float GetGivenTextWidth(CTextEntity& self, const std::string& text) {
    return self.GetWidth(text);
}

std::vector<std::string> ExplodeText(CTextEntity& self, const std::string& text, float width, float height) {
    return self.ExplodeText(text, width, height);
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
                  .def("SetFont", &Text::SetFont)
                  .def("SetText", &Text::SetText)
                  .def("GetText", &Text::GetText)
                  .def("EnableClipping", &Text::EnableClipping)
                  .def("SetTextAlignment", &Text::SetTextAlignment)
                  .def("GetHeight", &Text::GetHeight)
                  .def("GetTextHeight", &Text::GetTextHeight)
                  .def("GetWidth", &GetGivenTextWidth)
                  .def("GetWidth", &GetTextWidth)
                  .def("SetTracking", &Text::SetTracking)
                  .def("GetTracking", &Text::GetTracking)
                  .def("SetBorderSize", &Text::SetBorderSize)
                  .def("SetColor", &Text::SetColor)
                  .def("SetScale", &Text::SetScale)
                  .def("GetScale", &Text::GetScale)
                  .def("SetFontScaleX", &Text::SetFontScaleX)
                  .def("GetFontScaleX", &Text::GetFontScaleX)
                  .def("SetVisible", &CEntity::SetVisible)
                  .def("SetSpacing", &Text::SetSpacing)
                  .def("GetSpacing", &Text::GetSpacing)
                  .def("ExplodeText", &ExplodeText)
                  .def("SetAutoScale", &Text::SetAutoScale)
                  .def("SetHighlightColor", &Text::SetHighlightColor)
                  .def("EnableStroke", &Text::EnableStroke)
                  .def("SetInternalScaleX", &Text::SetInternalScaleX)
                  .def("SetInternalScaleY", &Text::SetInternalScaleY)
                  .def("SetInternalColor", &Text::SetInternalColor),
              def("CreateTextEntity", &CreateLocalized),
              def("CreateTextEntityWOLocalization", &CreateLiteral)];
}

}  // namespace OstrinEngine
