/*
 * Get builds the ostFont once, with these settings applied, and Free deletes it; Clone copies the
 * declaration.
 */
#pragma once
// A bitmap font read from its description file, with the declaration's drawing settings.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class ostFont;

class RFont : public ResDesc {
public:
    RFont() : ResDesc(RES_FONT) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { font_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(font_); }
    ResDesc* Clone() const override { return new RFont(*this); }
    ostFont* Font() const { return font_.Get(); }

    // The font description file, passed to ostFont as it stands.
    std::string fileName;
    bool mipmap = false;
    int blend = 2;
    uint32_t color = 0xFFFFFFFF;
    float z = 0.5f;
    float scale = 1.0f;
    float proportion = 1.0f;
    float tracking = 0.0f;
    float spacing = 1.0f;
    float rotation = 0.0f;

private:
    RFont(const RFont&) = default;

    // Defined where Font.h is included, so this header needs only the forward declaration of
    // ostFont.
    struct Release {
        void operator()(ostFont* object) const;
    };
    ResOwned<ostFont*, Release> font_;
};

}  // namespace OstrinEngine
