#pragma once
// The one owner of every sound, voice and music track: opens the audio device, loads and deletes
// tracks by the names the scripts give them, keeps the three category volumes and the mute, and
// steps every track's fade once per frame. Without a device it stays silent: loads answer true
// and make nothing, lookups find nothing.
//
// Names are compared exactly. A lookup takes the first track of a name; removing and stopping by
// name treat every track of it. Holders outside the manager keep a CWeakHandle.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/MusicTrack.h"
#include "media/SoundTrack.h"
#include "media/VoiceTrack.h"

namespace OstrinEngine {

class AudioResourceLoader;

class CAudioManager {
public:
    CAudioManager();
    ~CAudioManager();
    CAudioManager(const CAudioManager&) = delete;
    CAudioManager& operator=(const CAudioManager&) = delete;

    // The manager the engine made, while it lives; null before and after.
    static CAudioManager* Current();

    bool Init();
    bool IsInited() const { return inited_; }

    bool LoadSound(const std::string& fileName, const std::string& name, bool autoRelease, float volume);
    bool LoadVoice(const std::string& fileName, const std::string& name, bool autoRelease, float volume);
    bool LoadMusic(const std::string& fileName, const std::string& name, float volume);

    CSoundTrack* FindSound(const std::string& name) const;
    CMusicTrack* FindMusic(const std::string& name) const;
    CVoiceTrack* FindVoice(const std::string& name) const;
    bool HasSound(const std::string& name) const { return FindSound(name) != nullptr; }
    bool HasMusic(const std::string& name) const { return FindMusic(name) != nullptr; }
    bool HasVoice(const std::string& name) const { return FindVoice(name) != nullptr; }

    // Entity counts of auto-release tracks; the release that brings a count to 0 removes the name.
    void AddSoundRef(const std::string& name);
    void AddVoiceRef(const std::string& name);
    void ReleaseSound(const std::string& name);
    void ReleaseVoice(const std::string& name);

    void RemoveSound(const std::string& name);
    void RemoveVoice(const std::string& name);
    void RemoveMusic(const std::string& name);

    // Sound and voice tracks take a new category volume at their next ApplyVolume; music at once.
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    void SetVoiceVolume(float volume);
    // 0 while muted.
    float GetSoundVolume() const { return muted_ ? 0.0f : soundVolume_; }
    float GetMusicVolume() const { return muted_ ? 0.0f : musicVolume_; }
    float GetVoiceVolume() const { return muted_ ? 0.0f : voiceVolume_; }
    void SetFadingRate(float rate);
    float GetFadingRate() const { return fadingRate_; }
    void SetMuted(bool muted);
    bool IsMuted() const { return muted_; }

    // dt in seconds of game time. A music's completion callback runs in here.
    void Update(float dt);

    // The previous current music stops (fading when asked) and this one becomes current, looping.
    void PlayMusic(const std::string& name, bool fade);
    // The same, playing once and calling `callback` as it ends.
    void PlayMusicWithCallback(const std::string& name, bool fade, const CMusicTrack::Callback& callback);
    // Leaves no current music, even when the track stopped was not the current one.
    void StopMusic(const std::string& name, bool fade);
    void StopMusicNow(const std::string& name);
    void PlaySound(const std::string& name);
    void StopSound(const std::string& name);
    void PlayVoice(const std::string& name, bool cyclic);
    void PauseMusic();
    void ResumeMusic();
    CMusicTrack* GetCurrentMusic() const { return currentMusic_.Get(); }
    std::string GetCurrentMusicName() const;

    // Stops and deletes every track.
    void ReleaseAll();
    int GetLastError() const;

private:
    bool LoadSample(const std::string& fileName, const std::string& name, bool autoRelease, float volume,
                    bool voice);

    bool inited_ = false;
    std::vector<std::unique_ptr<CSoundTrack>> sounds_;
    std::vector<std::unique_ptr<CMusicTrack>> music_;
    std::vector<std::unique_ptr<CVoiceTrack>> voices_;
    float soundVolume_ = 1.0f;
    float musicVolume_ = 0.8f;
    float voiceVolume_ = 1.0f;
    float fadingRate_ = 0.2f;
    bool muted_ = false;
    CWeakHandle<CMusicTrack> currentMusic_;
    std::unique_ptr<AudioResourceLoader> resourceLoader_;
};

// For the Lua calls that name a track: when the running manager has no track of that kind and
// name, tells the author on standard error, with the script's line (CScriptManager::TellAuthor).
enum class ETrackKind { Sound, Voice, Music };
void TellAuthorOfUnknownTrack(const char* call, const std::string& name, ETrackKind kind);

}  // namespace OstrinEngine
