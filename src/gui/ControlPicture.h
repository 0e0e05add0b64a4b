#pragma once
// The pictures the check box and the slider draw: each made from the whole texture of a file and
// owned by its control. A file that gives no texture is logged once per request; its picture is
// drawn without a texture and the control plays on.
#include <cstdint>
#include <memory>
#include <string>

#include "scene/SceneAnimation.h"

namespace OstrinEngine {

class ControlPicture {
public:
    // Replaces the picture. `control` names the control in the log line.
    void Load(const std::string& control, const std::string& fileName);
    CAnimation* Get() const { return picture_.get(); }

private:
    std::unique_ptr<CAnimation> picture_;
};

// While it lives, the picture's four vertices carry its first vertex's colour with the alpha
// scaled by `opacity`; the saved colour is put back at the end.
class FadedColor {
public:
    FadedColor(CAnimation& picture, float opacity);
    ~FadedColor();
    FadedColor(const FadedColor&) = delete;
    FadedColor& operator=(const FadedColor&) = delete;

private:
    CAnimation& picture_;
    uint32_t saved_;
};

}  // namespace OstrinEngine
