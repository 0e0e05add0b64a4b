#pragma once
// The picture of the scene: an animation that holds counted handles on the cached textures it
// draws with, so a texture taken from the texture cache stays loaded exactly as long as some
// picture uses it. Game objects own theirs, composition elements share one, and a script owns
// what "CreateAnimation" made (see SceneAnimationLua.cpp for the rules across the Lua boundary).
#include <cstdint>
#include <string>

#include "core/gfx/Animation.h"
#include "core/res/CResourceManager.h"
#include "scene/SceneMemory.h"

namespace OstrinEngine {

class CAnimation : public ostAnimation {
public:
    OSTRIN_SCENE_MEMORY

    using TextureHandle = CResourceManager::TextureHandle;

    // Frames cut from the rectangle (x, y, w, h) of the handle's texture, with a reference of
    // their own on it; no mask.
    CAnimation(int frames, float fps, float x, float y, float w, float h, const TextureHandle& texture);
    // Everything of the picture, both handles each with its own reference. A copy is never a
    // script's own animation, whatever the original was.
    CAnimation(const CAnimation& other);
    CAnimation& operator=(const CAnimation&) = delete;
    // The members go mask first, then texture, then the sprite part: the declared order below.
    ~CAnimation() = default;

    const TextureHandle& GetTextureHandle() const { return texture_; }
    const TextureHandle& GetMaskHandle() const { return mask_; }

    // The mask becomes the cached texture of that file (the previous mask handle is dropped),
    // cut at (x, y, w, h), or the whole image without a rectangle.
    void SetMask(const std::string& fileName, float x, float y, float w, float h);
    void SetMask(const std::string& fileName);

    // Script ownership of an animation that "CreateAnimation" made. Its pictures are released
    // once, by "DeleteAnimation"; the object itself lives on with its Lua value, drawing
    // nothing, so a script that keeps using it reaches no freed memory.
    void MarkScriptOwned() { scriptState_ = ScriptState::Owned; }
    bool IsScriptReleased() const { return scriptState_ == ScriptState::Released; }
    // Drops both handles and draws from no texture and no mask from then on. Answers false,
    // changing nothing, when the animation is not a script's own or was released already.
    bool ReleaseScriptPictures();

private:
    enum class ScriptState { None, Owned, Released };

    TextureHandle texture_;
    TextureHandle mask_;
    ScriptState scriptState_ = ScriptState::None;
};

// A stopped, one-frame picture of the whole image of the cached texture of that file, with the
// hot spot at its centre. A file that does not load gives a picture over no texture.
CAnimation* CreateAnimationByTextureName(const std::string& fileName);
// The same picture from the animation's texture handle; nothing else of it is carried over.
CAnimation* CloneAnimation(const CAnimation& animation);
// For the Lua calls that take a picture's file: a file that gave no picture is told to the
// author on standard error with the script's line (the log has the core's line without it).
void TellAuthorOfMissingPicture(const char* call, const std::string& fileName);

// A colour text: "0x" and hexadecimal digits (the last eight count), else a decimal number.
uint32_t ParseColorString(const std::string& text);
// The colour text of a vertex colour: "0x" and eight upper-case digits.
std::string ColorToString(uint32_t color);

// Scrolls the sprite's source rectangle within its texture's image by (dx, dy), wrapping round
// so that the rectangle starts inside the image. An axis along which the texture has no image
// (no texture, or one that did not load) stays where it is.
void ChangeTextureRect(ostSprite& sprite, float dx, float dy);

}  // namespace OstrinEngine
