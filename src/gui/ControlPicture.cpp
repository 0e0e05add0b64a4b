#include "gui/ControlPicture.h"

#include "gui/ControlFont.h"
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
    picture_.SetColor(ColorWithOpacity(saved_, opacity));
}

FadedColor::~FadedColor() { picture_.SetColor(saved_); }

}  // namespace OstrinEngine
