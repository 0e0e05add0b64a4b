// The Lua classes "CompositionElement" and "CompositionSequence" and their creation functions.
//
// Ownership follows the entities' rule (EntityLua.cpp): the entity manager owns elements and
// sequences, scripts hold handles. An element lives while its sequence holds it; one that
// "RemoveElement" let go is destroyed, and the script's handle reads nil from the next update.
// "GetTexture" answers a counted reference on the element's animation, which therefore stays
// valid for as long as the script keeps it.
#include <memory>

#include <luabind/luabind.hpp>

#include "scene/CompositionSequence.h"
#include "scene/EffectorAnimationEx.h"
#include "scene/EntityLuaGuard.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using Element = CCompositionElement;
using Sequence = CCompositionSequence;

std::shared_ptr<CAnimation> GetTexture(const Element* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetAnimation();
}

CEntityHandle<CAnimationEffectorEx> GetEffector(const Element* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetEffector();
}

CEntityHandle<Element> GetParentElement(const Element* self) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetParentElement();
}

void SetParentElement(Element* self, Element* parent) {
    if (!self) return WarnDeadEntityCall();
    self->SetParentElement(parent);
}

void RewindToTime(Sequence* self, float time) {
    if (!self) return WarnDeadEntityCall();
    self->Rewind(time);
}

void RewindToEnd(Sequence* self, bool toEnd) {
    if (!self) return WarnDeadEntityCall();
    self->Rewind(toEnd);
}

void PlayFromTo(Sequence* self, float start, float stopAt) {
    if (!self) return WarnDeadEntityCall();
    self->PlayFrom(start, stopAt);
}

void PlayFrom(Sequence* self, float start) {
    if (!self) return WarnDeadEntityCall();
    self->PlayFrom(start);
}

void AddElement(Sequence* self, Element* element) {
    if (!self) return WarnDeadEntityCall();
    self->AddElement(element);
}

void SetEndActionFunction(Sequence* self, const std::string& name) {
    if (!self) return WarnDeadEntityCall();
    self->SetEndAction(name);
}

void SetEndActionMethod(Sequence* self, const std::string& name, const luabind::object& object) {
    if (!self) return WarnDeadEntityCall();
    self->SetEndAction(name, object);
}

CEntityHandle<Element> GetElementByName(const Sequence* self, const std::string& name) {
    if (!self) {
        WarnDeadEntityCall();
        return {};
    }
    return self->GetElementByName(name);
}

CEntityHandle<Element> CreateElementHandle(const std::string& fileName) { return CreateCompositionElement(fileName); }
CEntityHandle<Sequence> CreateSequenceHandle() { return CreateCompositionSequence(); }

}  // namespace

void RegisterCompositionLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<Element, CRenderedEntity>("CompositionElement")
                  .def("GetTexture", &GetTexture)
                  .def("GetEffector", &GetEffector)
                  .def("GetParentElement", &GetParentElement)
                  .def("SetParentElement", &SetParentElement)
                  .def("SetHotSpot", &LuaEntityMethod<&Element::SetHotSpot>::Call)
                  .def("GetHotX", &LuaEntityMethod<&Element::GetHotX>::Call)
                  .def("GetHotY", &LuaEntityMethod<&Element::GetHotY>::Call)
                  .def("GetScrOpacity", &LuaEntityMethod<&Element::GetScrOpacity>::Call)
                  .def("GetScrScaleX", &LuaEntityMethod<&Element::GetScrScaleX>::Call)
                  .def("GetScrScaleY", &LuaEntityMethod<&Element::GetScrScaleY>::Call)
                  .def("DestroyEffectors", &LuaEntityMethod<&Element::DestroyEffectors>::Call)
                  .def("GetScrX", &LuaEntityMethod<&Element::GetScrX>::Call)
                  .def("GetScrY", &LuaEntityMethod<&Element::GetScrY>::Call)
                  .def("GetScrZ", &LuaEntityMethod<&Element::GetScrZ>::Call)
                  .def("GetScrAngle", &LuaEntityMethod<&Element::GetScrAngle>::Call)
                  .def("SetVisible", &LuaEntityMethod<&Element::SetVisible>::Call)
                  .def("SetBlendColor", &LuaEntityMethod<&Element::SetBlendColor>::Call)
                  .def("SetFrameSynchronizationActive", &LuaEntityMethod<&Element::SetFrameSynchronizationActive>::Call),
              class_<Sequence, Element>("CompositionSequence")
                  .def("Play", &LuaEntityMethod<&Sequence::Play>::Call)
                  .def("PlayWithDelay", &LuaEntityMethod<&Sequence::PlayWithDelay>::Call)
                  .def("PlayFrom", &PlayFromTo)
                  .def("PlayFrom", &PlayFrom)
                  .def("AddElement", &AddElement)
                  .def("RemoveElement", &LuaEntityMethod<&Sequence::RemoveElement>::Call)
                  .def("RegisterParentInfo", &LuaEntityMethod<&Sequence::RegisterParentInfo>::Call)
                  .def("GetDuration", &LuaEntityMethod<&Sequence::GetDuration>::Call)
                  .def("SetDuration", &LuaEntityMethod<&Sequence::SetDuration>::Call)
                  .def("GetSpeed", &LuaEntityMethod<&Sequence::GetSpeed>::Call)
                  .def("SetSpeed", &LuaEntityMethod<&Sequence::SetSpeed>::Call)
                  .def("IsCyclic", &LuaEntityMethod<&Sequence::IsCyclic>::Call)
                  .def("SetCyclic", &LuaEntityMethod<&Sequence::SetCyclic>::Call)
                  .def("Rewind", &RewindToTime)
                  .def("Rewind", &RewindToEnd)
                  .def("IsDestroysOnEnd", &LuaEntityMethod<&Sequence::IsDestroysOnEnd>::Call)
                  .def("SetDestroysOnEnd", &LuaEntityMethod<&Sequence::SetDestroysOnEnd>::Call)
                  .def("Pause", &LuaEntityMethod<&Sequence::Pause>::Call)
                  .def("Resume", &LuaEntityMethod<&Sequence::Resume>::Call)
                  .def("SetConsiderParentOpacity", &LuaEntityMethod<&Sequence::SetPropagateOpacity>::Call)
                  .def("GetCurrentTime", &LuaEntityMethod<&Sequence::GetCurrentTime>::Call)
                  .def("SetEndAction", &SetEndActionFunction)
                  .def("SetEndAction", &SetEndActionMethod)
                  .def("GetElementByName", &GetElementByName),
              def("CreateCompositionElement", &CreateElementHandle),
              def("CreateCompositionSequence", &CreateSequenceHandle)];
}

}  // namespace OstrinEngine
