#pragma once
// Makes the "Sound", "Music" and "Stream" resources of resource scripts with the audio manager's
// library: the file is read through the core (disk first, then the attached packs) and handed over
// in memory, but for a module on disk, which the library reads by its path. Sounds allow four
// playbacks at once, a new one taking over the quietest.
#include "core/res/ResAudioLoader.h"

namespace OstrinEngine {

class AudioResourceLoader final : public ResAudioLoader {
public:
    ostAudioHandle Effect_Load(const std::string& fileName) override;
    void Effect_Free(ostAudioHandle effect) override;
    ostAudioHandle Music_Load(const std::string& fileName) override;
    // 0..100, where 50 plays the module at its own level.
    void Music_SetAmplification(ostAudioHandle music, int amplify) override;
    void Music_Free(ostAudioHandle music) override;
    ostAudioHandle Stream_Load(const std::string& fileName) override;
    void Stream_Free(ostAudioHandle stream) override;
};

}  // namespace OstrinEngine
