// "GetAnimation": the animation resources of the application's resource scripts, which keep
// them; a script only borrows one.
#include <string>

#include "app/Engine.h"
#include "core/gfx/Animation.h"
#include "core/res/ResourceManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// Nil when no animation resource has the name, or before the resource scripts exist. The engine
// purges the resources at its end, finalizers may run after it: a handle.
CWeakHandle<ostAnimation> GetAnimation(const std::string& name) {
    CEngine* engine = CEngine::Current();
    ostResourceManager* resources = engine ? engine->GetResourceManager() : nullptr;
    return resources ? resources->GetAnimation(name) : nullptr;
}

}  // namespace

void RegisterAnimationResourceLua(lua_State* L) {
    using namespace luabind;
    module(L)[def("GetAnimation", &GetAnimation)];
}

}  // namespace OstrinEngine
