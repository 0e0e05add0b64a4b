#pragma once
// A file stream of the audio library.
#include "core/res/ResAudioLoader.h"
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RStream : public ResDesc {
public:
    RStream() : ResDesc(RES_STREAM) {}

    bool Get(ostResourceManager* manager) override;
    void Free() override { handle_.Reset(); }
    bool IsCreated() const override { return static_cast<bool>(handle_); }
    ResDesc* Clone() const override { return new RStream(*this); }
    ostAudioHandle Handle() const { return handle_.Get(); }

    std::string fileName;

private:
    RStream(const RStream&) = default;

    // Without a loader the library that made the handle is gone, and the handle with it.
    struct Release {
        void operator()(ostAudioHandle handle) const;
    };
    ResOwned<ostAudioHandle, Release> handle_;
};

}  // namespace OstrinEngine
