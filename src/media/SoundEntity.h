#pragma once
// An invisible entity that plays a sound track of the audio manager by name, so the sound lives
// and stops with the screen that holds it. The track stays the manager's: the entity keeps a
// handle (null once the manager removed the track, whatever removed it) and, for tracks loaded
// with auto release, one count of the track's entities.
#include <string>

#include "media/StopsWithScreen.h"
#include "media/SoundTrack.h"
#include "scene/Entity.h"

namespace OstrinEngine {

class CSoundEntity : public CEntity, public IStopsWithScreen {
public:
    explicit CSoundEntity(const std::string& name);
    ~CSoundEntity() override;

    void Update(float dt) override;
    // A screen's pause: a playing channel is paused and resumed by Go; nothing else changes.
    void Stop() override;
    void Go() override;
    // Kept within [0.001, 0.999]; the same value again changes nothing.
    void SetVolume(float volume);

    void PlaySound(bool cyclic);
    void StopSound();
    void PauseSound();
    void SetCyclic(bool cyclic) { cyclic_ = cyclic; }
    bool IsCyclic() const { return cyclic_; }
    float GetVolume() const { return volume_; }
    bool IsStopped() const { return stopped_; }

    void SetFadeOnPlay(bool fade);
    void SetFadeOnStop(bool fade);
    void SetFading(bool fading);
    void SetStreamResetOnPlay(bool reset);
    void SetFadingRate(float rate);
    bool IsFading() const;
    bool IsFadeOnPlay() const;
    bool IsFadeOnStop() const;
    float GetFadingRate() const;

    float GetDuration() const;
    float GetPosition() const;
    // Ignored beyond the track's length.
    void SetPosition(float seconds);
    bool IsPlaying() const;
    // Forgets the track without stopping it or lowering its count, so it is never released.
    void ReleaseTrack() { track_.Reset(); }

    CSoundTrack* GetTrack() const { return track_.Get(); }
    const std::string& GetTrackName() const { return name_; }

protected:
    // For the voice entity: no track looked up.
    struct NoLookup {};
    CSoundEntity(const std::string& name, NoLookup);
    // The sound volume; 0 while muted.
    virtual float CategoryVolume() const;
    // The track's volume from the entity's: the category volume multiplies it here, and once
    // more when the track applies its volume.
    void SendVolume();

    CWeakHandle<CSoundTrack> track_;

private:
    bool cyclic_ = false;
    bool pausedByStop_ = false;
    bool stopped_ = true;
    float volume_ = 1.0f;
    std::string name_;
};

CSoundEntity* CreateSoundEntity(const std::string& name);

}  // namespace OstrinEngine
