/*
 * Ties a voice track's volume to the audio manager's voice volume.
 */
#include "media/VoiceTrack.h"

#include "media/AudioManager.h"

namespace OstrinEngine {

void CVoiceTrack::ApplyVolume() { SendVolume(manager_->GetVoiceVolume()); }

}  // namespace OstrinEngine
