#pragma once
// A sound entity on a voice track. It has no per-frame work, so its track volume changes only
// when a script sets the entity's volume (a voice set while muted stays silent until then).
#include <string>

#include "media/SoundEntity.h"

namespace OstrinEngine {

class CVoiceEntity : public CSoundEntity {
public:
    explicit CVoiceEntity(const std::string& name);
    // Releases the voice track of its name, never a sound track of the same name.
    ~CVoiceEntity() override;

    void Update(float) override {}

protected:
    // The voice volume; 0 while muted.
    float CategoryVolume() const override;
};

CVoiceEntity* CreateVoiceEntity(const std::string& name);

}  // namespace OstrinEngine
