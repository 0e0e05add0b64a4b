// The Lua classes "spr", "Animation" and "CAnimation" and the picture functions beside them.
//
// Who owns an animation that Lua sees:
// - "CreateAnimation", "CreateAnimationByTextureName" and "CloneAnimation" hand the script a new
//   animation whose memory belongs to its Lua value. Nothing in the engine keeps a script's
//   animation (a game object takes a copy), so none is lost when the script lets go of it, and
//   no Lua value can outlive the object it names.
// - A script owns what "CreateAnimation" made until "DeleteAnimation", which releases its
//   textures there and then, once; the object stays with its Lua value, drawing nothing.
// - Every other animation reaches Lua borrowed and is never deleted from Lua: a game object
//   owns its own, a composition element shares one, the resource scripts' animations
//   ("GetAnimation") belong to the resource-script manager.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <luabind/adopt_policy.hpp>

#include "scene/SceneAnimation.h"
#include "script/ScriptManager.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// A texture handle as a Lua number: generation and slot in the 53 bits a double holds exactly.
constexpr int kSlotBits = 21;
constexpr double kSlotRange = static_cast<double>(1u << kSlotBits);

double TextureNumber(ostTexture texture) {
    if (!texture || texture.Slot() >= (1u << kSlotBits)) return 0.0;
    return static_cast<double>(texture.Generation()) * kSlotRange + static_cast<double>(texture.Slot());
}

// A number that no handle gives (fractions, out of range, not a number) names no texture.
ostTexture TextureFromNumber(double number) {
    if (!(number >= 1.0) || number >= 9007199254740992.0 || number != std::floor(number)) return nullptr;
    const auto bits = static_cast<uint64_t>(number);
    const auto generation = bits >> kSlotBits;
    if (generation > UINT32_MAX) return nullptr;
    return ostTexture(static_cast<uint32_t>(bits & ((1u << kSlotBits) - 1)), static_cast<uint32_t>(generation));
}

// The quad has four vertices; any other index is a Lua error in the calling script.
uint32_t GetVertexColor(const ostSprite& sprite, int vertex) {
    if (vertex < 0 || vertex > 3)
        throw std::out_of_range("GetColor: vertex " + std::to_string(vertex) + " outside 0..3");
    return sprite.GetColor(vertex);
}

void SetSpriteColor(ostSprite& sprite, const std::string& text) { sprite.SetColor(ParseColorString(text)); }
std::string GetSpriteColorStr(const ostSprite& sprite) { return ColorToString(sprite.GetColor(0)); }

double GetTexture(const ostAnimation& animation) { return TextureNumber(animation.GetTexture()); }
void SetTexture(ostAnimation& animation, double texture) { animation.SetTexture(TextureFromNumber(texture)); }

void SetMaskRect(CAnimation& animation, const std::string& fileName, float x, float y, float w, float h) {
    animation.SetMask(fileName, x, y, w, h);
}
void SetMaskWhole(CAnimation& animation, const std::string& fileName) { animation.SetMask(fileName); }

CAnimation* CreateByTextureName(const std::string& fileName) {
    CAnimation* animation = CreateAnimationByTextureName(fileName);
    if (animation && !animation->GetTextureHandle().Get()) TellAuthorOfMissingPicture("CreateAnimationByTextureName", fileName);
    return animation;
}
CAnimation* Clone(const CAnimation* animation) { return animation ? CloneAnimation(*animation) : nullptr; }

}  // namespace

void TellAuthorOfMissingPicture(const char* call, const std::string& fileName) {
    CScriptManager::TellAuthor(std::string(call) + "(\"" + fileName + "\"): no picture of that name could be read (missing, or damaged: "
                               "the log says which), so it draws nothing");
}

void RegisterSceneAnimationLua(lua_State* L) {
    using namespace luabind;
    module(L)[
        class_<ostSprite>("spr")
            .def("SetFlip", &ostSprite::SetFlip)
            .def("GetColor", &GetVertexColor)
            .def("GetWidth", &ostSprite::GetWidth)
            .def("GetHeight", &ostSprite::GetHeight),
        class_<ostAnimation, ostSprite>("Animation")
            .def("Play", &ostAnimation::Play)
            .def("Stop", &ostAnimation::Stop)
            .def("Resume", &ostAnimation::Resume)
            .def("IsPlaying", &ostAnimation::IsPlaying)
            .def("GetFrame", &ostAnimation::GetFrame)
            .def("SetFrame", &ostAnimation::SetFrame)
            .def("GetFrames", &ostAnimation::GetFrames)
            .def("SetFrames", &ostAnimation::SetFrames)
            .def("Rewind", &ostAnimation::Rewind)
            .def("SetOrigWidth", &ostAnimation::SetOrigWidth)
            .def("SetMode", &ostAnimation::SetMode)
            .def("GetMode", &ostAnimation::GetMode)
            .def("SetHotSpot", &ostSprite::SetHotSpot)
            .def("SetBlendMode", &ostSprite::SetBlendMode)
            .def("GetWidth", &ostSprite::GetWidth)
            .def("GetHeight", &ostSprite::GetHeight)
            .def("GetSpeed", &ostAnimation::GetSpeed)
            .def("SetSpeed", &ostAnimation::SetSpeed)
            .def("GetHotX", &ostSprite::GetHotX)
            .def("GetHotY", &ostSprite::GetHotY)
            .def("GetBlendMode", &ostSprite::GetBlendMode)
            .def("SetColor", &SetSpriteColor)
            .def("GetColorStr", &GetSpriteColorStr)
            .def("GetColor", &GetVertexColor)
            .def("ChangeTextureRect", &ChangeTextureRect)
            .def("SetTextureRect", &ostAnimation::SetTextureRect)
            .def("SetTexture", &SetTexture)
            .def("GetTexture", &GetTexture),
        class_<CAnimation, ostAnimation>("CAnimation")
            .def("SetMask", &SetMaskRect)
            .def("SetMask", &SetMaskWhole),
        def("CreateAnimationByTextureName", &CreateByTextureName, adopt(result)),
        def("CloneAnimation", &Clone, adopt(result)),
        def("SetSpriteColor", &SetSpriteColor),
        def("GetSpriteColorStr", &GetSpriteColorStr)
    ];
}

}  // namespace OstrinEngine
