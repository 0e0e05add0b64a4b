#pragma once
// A music module of the audio library, with its amplification.
#include "core/res/ResAudioLoader.h"
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RMusic : public ResDesc {
public:
    RMusic() : ResDesc(RES_MUSIC) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { handle_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(handle_); }
    ResDesc* Clone() const override { return new RMusic(*this); }
    ostAudioHandle Handle() const { return handle_.Get(); }

    std::string fileName;
    int amplify = 50;

private:
    RMusic(const RMusic&) = default;

    // Without a loader the library that made the handle is gone, and the handle with it.
    struct Release {
        void operator()(ostAudioHandle handle) const;
    };
    ResOwned<ostAudioHandle, Release> handle_;
};

}  // namespace OstrinEngine
