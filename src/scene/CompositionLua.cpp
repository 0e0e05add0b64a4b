// The Lua classes "CompositionElement" and "CompositionSequence" and their creation functions.
//
// Ownership follows the entities' rule (EntityLua.cpp): the entity manager owns elements and
// sequences, scripts hold handles. An element lives while its sequence holds it; one that
// "RemoveElement" let go is destroyed, and the script's handle reads nil from the next update.
// "GetTexture" answers a weak handle to the element's animation, refused once the animation is
// gone (the element and whoever shares the animation let it go).
#include <memory>

#include <luabind/luabind.hpp>

#include "scene/CompositionSequence.h"
#include "scene/EffectorAnimationEx.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

using Element = CCompositionElement;
using Sequence = CCompositionSequence;

// The script gets a weak handle rather than a share, so the element and those sharing the
// animation remain the only ones keeping it alive.
CWeakHandle<CAnimation> GetTexture(const Element& self) {
    return self.GetAnimation().get();
}

// Wrapping the effector in an entity handle lets a script keep the reference past the effector's
// destruction and see nil then.
CEntityHandle<CAnimationEffectorEx> GetEffector(const Element& self) {
    return self.GetEffector();
}

// Same as the effector: a parent element destroyed later reads nil through this handle.
CEntityHandle<Element> GetParentElement(const Element& self) {
    return self.GetParentElement();
}

// The result is dropped, so a refused link shows up only as the logged warning.
void SetParentElement(Element& self, Element* parent) {
    self.SetParentElement(parent);
}

// This overload and the boolean one below share the script name "Rewind". The argument the script
// gives decides which one runs.
void RewindToTime(Sequence& self, float time) {
    self.Rewind(time);
}

// The boolean says whether to rewind to the end or to the start.
void RewindToEnd(Sequence& self, bool toEnd) {
    self.Rewind(toEnd);
}

// This overload takes a stop time; the next one plays on from the start time without one.
void PlayFromTo(Sequence& self, float start, float stopAt) {
    self.PlayFrom(start, stopAt);
}

void PlayFrom(Sequence& self, float start) {
    self.PlayFrom(start);
}

// The sequence takes the element into its list of elements; the handle kept by the script does not
// change ownership.
void AddElement(Sequence& self, Element* element) {
    self.AddElement(element);
}

// The end action is named by a function name alone; the overload below also passes an object with
// it.
void SetEndActionFunction(Sequence& self, const std::string& name) {
    self.SetEndAction(name);
}

// The end action names a method and passes the object it is called on.
void SetEndActionMethod(Sequence& self, const std::string& name, const luabind::object& object) {
    self.SetEndAction(name, object);
}

CEntityHandle<Element> GetElementByName(const Sequence& self, const std::string& name) {
    return self.GetElementByName(name);
}

// The element is returned even when its texture failed to load. A missing picture only makes the
// author warning when an animation exists without a texture handle.
CEntityHandle<Element> CreateElementHandle(const std::string& fileName) {
    Element* element = CreateCompositionElement(fileName);
    if (element->GetTexture() && !element->GetTexture()->GetTextureHandle().Get())
        TellAuthorOfMissingPicture("CreateCompositionElement", fileName);
    return element;
}
// The new sequence is handed back as an entity handle, so the entity manager keeps owning it.
CEntityHandle<Sequence> CreateSequenceHandle() { return CreateCompositionSequence(); }

}  // namespace

// Lua code gets "CompositionElement" here as a subclass of the rendered-entity class, so the
// inherited entity methods also work on elements.
void RegisterCompositionElementLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<Element, CRenderedEntity>("CompositionElement")
                  .def("GetTexture", &GetTexture)
                  .def("GetEffector", &GetEffector)
                  .def("GetParentElement", &GetParentElement)
                  .def("SetParentElement", &SetParentElement)
                  .def("SetHotSpot", &Element::SetHotSpot)
                  .def("GetHotX", &Element::GetHotX)
                  .def("GetHotY", &Element::GetHotY)
                  .def("GetScrOpacity", &Element::GetScrOpacity)
                  .def("GetScrScaleX", &Element::GetScrScaleX)
                  .def("GetScrScaleY", &Element::GetScrScaleY)
                  .def("DestroyEffectors", &Element::DestroyEffectors)
                  .def("GetScrX", &Element::GetScrX)
                  .def("GetScrY", &Element::GetScrY)
                  .def("GetScrZ", &Element::GetScrZ)
                  .def("GetScrAngle", &Element::GetScrAngle)
                  .def("SetVisible", &Element::SetVisible)
                  .def("SetBlendColor", &Element::SetBlendColor)
                  .def("SetFrameSynchronizationActive", &Element::SetFrameSynchronizationActive),
              def("CreateCompositionElement", &CreateElementHandle)];
}

// "CompositionSequence" derives from "CompositionElement" here, so every element method also works
// on sequences. The script name "SetConsiderParentOpacity" maps onto SetPropagateOpacity.
void RegisterCompositionSequenceLua(lua_State* L) {
    using namespace luabind;
    module(L)[class_<Sequence, Element>("CompositionSequence")
                  .def("Play", &Sequence::Play)
                  .def("PlayWithDelay", &Sequence::PlayWithDelay)
                  .def("PlayFrom", &PlayFromTo)
                  .def("PlayFrom", &PlayFrom)
                  .def("AddElement", &AddElement)
                  .def("RemoveElement", &Sequence::RemoveElement)
                  .def("RegisterParentInfo", &Sequence::RegisterParentInfo)
                  .def("GetDuration", &Sequence::GetDuration)
                  .def("SetDuration", &Sequence::SetDuration)
                  .def("GetSpeed", &Sequence::GetSpeed)
                  .def("SetSpeed", &Sequence::SetSpeed)
                  .def("IsCyclic", &Sequence::IsCyclic)
                  .def("SetCyclic", &Sequence::SetCyclic)
                  .def("Rewind", &RewindToTime)
                  .def("Rewind", &RewindToEnd)
                  .def("IsDestroysOnEnd", &Sequence::IsDestroysOnEnd)
                  .def("SetDestroysOnEnd", &Sequence::SetDestroysOnEnd)
                  .def("Pause", &Sequence::Pause)
                  .def("Resume", &Sequence::Resume)
                  .def("SetConsiderParentOpacity", &Sequence::SetPropagateOpacity)
                  .def("GetCurrentTime", &Sequence::GetCurrentTime)
                  .def("SetEndAction", &SetEndActionFunction)
                  .def("SetEndAction", &SetEndActionMethod)
                  .def("GetElementByName", &GetElementByName),
              def("CreateCompositionSequence", &CreateSequenceHandle)];
}

}  // namespace OstrinEngine
