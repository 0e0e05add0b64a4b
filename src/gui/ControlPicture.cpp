#include "gui/ControlPicture.h"

#include "util/Log.h"

namespace OstrinEngine {

void ControlPicture::Load(const std::string& control, const std::string& fileName) {
    picture_.reset(CreateAnimationByTextureName(fileName));
    missing_ = !picture_->GetTextureHandle().Get();
    if (!missing_) return;
    // An empty place instead of a picture over no texture: nothing is drawn where the player
    // would have to guess.
    picture_.reset();
    CLog::Instance()->Warning(control + ": the picture \"" + fileName +
                              "\" could not be loaded; the control does not respond.");
}

FadedColor::FadedColor(CAnimation& picture, float opacity) : picture_(picture), saved_(picture.GetColor(0)) {
    const auto alpha = static_cast<uint32_t>(opacity * static_cast<float>(saved_ >> 24));
    picture_.SetColor((alpha << 24) | (saved_ & 0x00FFFFFFu));
}

FadedColor::~FadedColor() { picture_.SetColor(saved_); }

}  // namespace OstrinEngine
