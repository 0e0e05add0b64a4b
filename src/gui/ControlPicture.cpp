/*
 * Loads control pictures, warning when the texture is missing, and fades a picture's colour for
 * the length of one scope.
 */
#include "gui/ControlPicture.h"

#include "gui/ControlFont.h"
#include "util/Log.h"

namespace OstrinEngine {

void ControlPicture::Load(const std::string& control, const std::string& fileName) {
    picture_.reset(CreateAnimationByTextureName(fileName));
    // The picture is kept even without a texture. Only the warning differs.
    if (picture_->GetTextureHandle().Get()) return;
    CLog::Instance().Warning(control + ": the picture \"" + fileName +
                              "\" could not be loaded; it is drawn without a texture.");
}

// The colour is saved before it is changed, so the destructor can restore it.
FadedColor::FadedColor(CAnimation& picture, float opacity) : picture_(picture), saved_(picture.GetColor(0)) {
    picture_.SetColor(ColorWithOpacity(saved_, opacity));
}

FadedColor::~FadedColor() { picture_.SetColor(saved_); }

}  // namespace OstrinEngine
