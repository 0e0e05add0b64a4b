#pragma once
// A sound sample of the audio library ("Sound" in resource scripts).
#include "core/res/ResAudioLoader.h"
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class REffect : public ResDesc {
public:
    REffect() : ResDesc(RES_EFFECT) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { handle_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(handle_); }
    ResDesc* Clone() const override { return new REffect(*this); }
    ostAudioHandle Handle() const { return handle_.Get(); }

    std::string fileName;

private:
    REffect(const REffect&) = default;

    // Without a loader the library that made the handle is gone, and the handle with it.
    struct Release {
        void operator()(ostAudioHandle handle) const;
    };
    ResOwned<ostAudioHandle, Release> handle_;
};

}  // namespace OstrinEngine
