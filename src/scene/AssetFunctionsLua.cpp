// The scripts' functions for pictures, textures, fonts and tool folders, with the tool record
// "ToolInfo" and its list "vector_tool_info". Who owns the animations: see SceneAnimationLua.cpp.
#include <stdexcept>
#include <string>

#include <luabind/adopt_policy.hpp>

#include "core/gfx/Vector.h"
#include "scene/AssetFunctions.h"
#include "scene/EffectorAnimationEx.h"
#include "scene/SceneAnimation.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// An index outside the list is a Lua error in the calling script.
SToolInfo GetTool(const ToolInfoList& list, int index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("vector_tool_info index " + std::to_string(index) + " outside 0.." +
                                std::to_string(static_cast<long long>(list.size()) - 1));
    return list[static_cast<size_t>(index)];
}
int ToolCount(const ToolInfoList& list) { return static_cast<int>(list.size()); }

// The number is the caller's copy: normalising it is invisible to the script.
void FixAngleLua(float angle) { FixAngle(angle); }

void DeleteAnimationLua(CAnimation* animation) { DeleteScriptAnimation(animation); }

// Scripts pass either effector class; both are bound as "AnimationEffector" or below it.
void MakePositionKeysBySplineLua(CAnimationEffectorEx* effector, const ostVector& p0, const ostVector& p1,
                                 const ostVector& p2, const ostVector& p3, unsigned int steps, float timeScale,
                                 float timeOffset) {
    MakePositionKeysBySpline(effector, p0, p1, p2, p3, steps, timeScale, timeOffset);
}

void SetFontSettingsWhite(const std::string& fileName, float tracking, float spacing) {
    SetFontSettings(fileName, tracking, spacing);
}

// The default suffixes are spelled out for luabind, which knows no default arguments.
const ToolInfoList& ParseToolsDirectoryDefault(const std::string& folder) { return ParseToolsDirectory(folder); }

}  // namespace

void RegisterAssetFunctionsLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<SToolInfo>("ToolInfo")
            .def_readwrite("toolName", &SToolInfo::toolName)
            .def_readwrite("toolInvPath", &SToolInfo::toolInvPath)
            .def_readwrite("toolWindowPath", &SToolInfo::toolWindowPath),
        class_<ToolInfoList>("vector_tool_info")
            .def("get", &GetTool)
            .def("size", &ToolCount),
        def("CreateAnimation", &CreateScriptAnimation, adopt(result)),
        def("DeleteAnimation", &DeleteAnimationLua),
        def("ApplyAlphaMap", &ApplyAlphaMap),
        def("MakePositionKeysBySpline", &MakePositionKeysBySplineLua),
        def("fix_angle", &FixAngleLua),
        def("PreCacheTexture", &PreCacheTexture),
        def("PreCacheDirectory", &PreCacheDirectory),
        def("PreCacheFont", &PreCacheFont),
        def("SetFontSettings", &SetFontSettings),
        def("SetFontSettings", &SetFontSettingsWhite),
        def("SetLogTextureLoading", &SetLogTextureLoading),
        def("ParseToolsDirectory", &ParseToolsDirectoryDefault),
        def("ParseToolsDirectory", &ParseToolsDirectory)
    ];
}

}  // namespace OstrinEngine
