#pragma once
// A voice: a sound track that follows the voice volume.
#include "media/SoundTrack.h"

namespace OstrinEngine {

class CVoiceTrack final : public CSoundTrack {
public:
    using CSoundTrack::CSoundTrack;

    void ApplyVolume() override;
};

}  // namespace OstrinEngine
