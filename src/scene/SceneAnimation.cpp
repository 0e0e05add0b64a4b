#include "scene/SceneAnimation.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/CoreReference.h"
#include "util/StringUtils.h"

namespace OstrinEngine {
namespace {

// The image size of a texture as the core reports it (0 x 0 for none).
void ImageSize(ostTexture texture, int* width, int* height) {
    const CoreReference core;
    *width = core->Texture_GetWidth(texture, true);
    *height = core->Texture_GetHeight(texture, true);
}

CAnimation* WholeImagePicture(const CAnimation::TextureHandle& texture) {
    int width = 0, height = 0;
    ImageSize(texture.Get(), &width, &height);
    auto* animation = new CAnimation(1, 0.0f, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), texture);
    animation->SetHotSpot(static_cast<float>(width) * 0.5f, static_cast<float>(height) * 0.5f);
    return animation;
}

// x moved by d and wrapped into [0, size).
float Wrap(float x, float d, float size) {
    const float moved = x + d;
    return moved - size * std::floor(moved / size);
}

}  // namespace

CAnimation::CAnimation(int frames, float fps, float x, float y, float w, float h, const TextureHandle& texture)
    : ostAnimation(texture.Get(), frames, fps, x, y, w, h), texture_(texture) {}

CAnimation::CAnimation(const CAnimation& other)
    : ostAnimation(other), texture_(other.texture_), mask_(other.mask_) {}

void CAnimation::SetMask(const std::string& fileName, float x, float y, float w, float h) {
    mask_ = CResourceManager::Instance().GetTexture(fileName, false);
    ostSprite::SetMask(mask_.Get(), x, y, w, h);
}

void CAnimation::SetMask(const std::string& fileName) {
    mask_ = CResourceManager::Instance().GetTexture(fileName, false);
    int width = 0, height = 0;
    ImageSize(mask_.Get(), &width, &height);
    ostSprite::SetMask(mask_.Get(), 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
}

bool CAnimation::ReleaseScriptPictures() {
    if (scriptState_ != ScriptState::Owned) return false;
    scriptState_ = ScriptState::Released;
    // The quad lets go of the textures first, so it never names one the cache has freed.
    ostSprite::SetMask(nullptr, 0.0f, 0.0f, 0.0f, 0.0f);
    ostAnimation::SetTexture(nullptr);
    mask_.Release();
    texture_.Release();
    return true;
}

CAnimation* CreateAnimationByTextureName(const std::string& fileName) {
    return WholeImagePicture(CResourceManager::Instance().GetTexture(fileName, false));
}

CAnimation* CloneAnimation(const CAnimation& animation) { return WholeImagePicture(animation.GetTextureHandle()); }

uint32_t ParseColorString(const std::string& text) {
    if (text.compare(0, 2, "0x") == 0) return HexStringToInt(text.substr(2));
    // A decimal text; a negative one wraps as a 32-bit value would, anything unreadable is 0.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == ERANGE ? 0u : static_cast<uint32_t>(value);
}

std::string ColorToString(uint32_t color) { return IntToHexString(color); }

void ChangeTextureRect(ostSprite& sprite, float dx, float dy) {
    int width = 0, height = 0;
    ImageSize(sprite.GetTexture(), &width, &height);
    float x, y, w, h;
    sprite.GetTextureRect(&x, &y, &w, &h);
    if (width > 0) x = Wrap(x, dx, static_cast<float>(width));
    if (height > 0) y = Wrap(y, dy, static_cast<float>(height));
    // Called on an animation, only the sprite's rectangle changes: the frame is not re-applied.
    sprite.ostSprite::SetTextureRect(x, y, w, h);
}

}  // namespace OstrinEngine
