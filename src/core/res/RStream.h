#pragma once
// A file stream of the audio library.
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class RStream : public ResDesc {
public:
    RStream() : ResDesc(RES_STREAM) {}
    ~RStream() override;

    uintptr_t Get(ostResourceManager* manager) override;
    void Free() override;
    ResDesc* Clone() const override { return new RStream(*this); }

    std::string fileName;

private:
    RStream(const RStream&) = default;
};

}  // namespace OstrinEngine
