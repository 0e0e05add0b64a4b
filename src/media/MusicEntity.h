#pragma once
// An invisible entity that plays a music track of the audio manager by name, apart from the
// manager's current music. Its destruction stops the music at once.
#include <string>

#include "media/MusicTrack.h"
#include "scene/Entity.h"

namespace OstrinEngine {

class CMusicEntity : public CEntity {
public:
    explicit CMusicEntity(const std::string& name);
    ~CMusicEntity() override;

    // Loops.
    void PlayMusic(bool fade);
    // Plays once and calls `callback` as it ends; a stop before that drops it.
    void PlayMusic(bool fade, const CMusicTrack::Callback& callback);
    void StopMusic(bool fade);
    void PauseMusic();
    void SetVolume(float volume);
    void SetFadingRate(float rate);
    float GetFadingRate() const;
    bool IsFading() const;
    bool IsPlaying() const;

    CMusicTrack* GetTrack() const { return track_.Get(); }
    const std::string& GetTrackName() const { return name_; }

private:
    std::string name_;
    CWeakHandle<CMusicTrack> track_;
};

CMusicEntity* CreateMusicEntity(const std::string& name);

}  // namespace OstrinEngine
