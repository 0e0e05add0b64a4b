/*
 * Owns every sound, voice and music track in three vectors of unique_ptr and finds them by a
 * linear scan for an exact name. Init checks the audio library's major version, opens the default
 * device and installs an AudioResourceLoader. Until Init succeeds, inited_ stays false and
 * loading, removing, playing and updating return at once. Every deletion goes through Delete,
 * which cuts the track's handles first, and a track always leaves its list before it is destroyed.
 * Update walks weak handles, so a callback may load or remove tracks during the walk.
 */
#include "media/AudioManager.h"

#include <algorithm>

#include "core/res/ResourceManager.h"
#include "media/AudioResourceLoader.h"
#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Set by the first manager constructed and cleared only by that manager's destructor; a second
// manager neither replaces it nor clears it.
CAudioManager* g_instance = nullptr;

// Output sample rate in Hz, passed to the audio library when the device opens.
constexpr uint32_t kOutputRate = 44100;

// Returns the first track whose name matches exactly, or null for an empty list or no match.
template <class T>
T* FindIn(const std::vector<std::unique_ptr<T>>& tracks, const std::string& name) {
    for (const auto& track : tracks) {
        if (track->GetName() == name) return track.get();
    }
    return nullptr;
}

// Handles on the track read null before any of its destructors runs.
template <class T>
void Delete(std::unique_ptr<T>& track) {
    track->CutLink();
    track.reset();
}

// Each track leaves its list before it is deleted, so nothing reached from its destructor sees
// it listed.
template <class T>
void RemoveFrom(std::vector<std::unique_ptr<T>>& tracks, const std::string& name) {
    // Collects every track of the name, not only the first. For the list [a, b, a] and the name a,
    // both a tracks move out and [b] stays. The erase result keeps the iterator valid, and
    // deleting waits until the loop ends.
    std::vector<std::unique_ptr<T>> removed;
    for (auto it = tracks.begin(); it != tracks.end();) {
        if ((*it)->GetName() == name) {
            removed.push_back(std::move(*it));
            it = tracks.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& track : removed) Delete(track);
}

// A callback may load or remove tracks, so the walk goes over handles taken beforehand.
template <class T>
void UpdateAll(const std::vector<std::unique_ptr<T>>& tracks, float dt) {
    // Filled from the raw pointers before any update runs. A track deleted by an earlier callback
    // has a handle that reads null and is skipped. A track added during the walk waits until the
    // next frame.
    std::vector<CWeakHandle<T>> handles(tracks.size());
    std::transform(tracks.begin(), tracks.end(), handles.begin(), [](const auto& track) { return track.get(); });
    for (const auto& handle : handles) {
        if (T* track = handle.Get()) track->Update(dt);
    }
}

// Pushes each track's volume again, for use after a category volume or the mute changes.
template <class T>
void ApplyAll(const std::vector<std::unique_ptr<T>>& tracks) {
    for (const auto& track : tracks) track->ApplyVolume();
}

}  // namespace

CAudioManager::CAudioManager() {
    if (!g_instance) g_instance = this;
}

// ReleaseAll runs first, while inited_ still holds. The resource manager's loader is cleared only
// if it is still this manager's, so a loader installed by someone else is left alone. Only then is
// the library stopped and freed.
CAudioManager::~CAudioManager() {
    ReleaseAll();
    if (resourceLoader_ && ostResourceManager::GetAudioLoader() == resourceLoader_.get())
        ostResourceManager::SetAudioLoader(nullptr);
    platform::IAudioLibrary& audio = platform::Audio();
    audio.Stop();
    audio.Free();
    if (g_instance == this) g_instance = nullptr;
}

CAudioManager* CAudioManager::Current() { return g_instance; }

bool CAudioManager::Init() {
    platform::IAudioLibrary& audio = platform::Audio();
    // Only the upper 16 bits, the major version, must match: 0x00020401 and 0x00020400 both give
    // 0x0002 and pass, while a different major is refused before the device opens.
    if (audio.Version() >> 16 != platform::kAudioLibraryVersion >> 16) return false;
    // The window does not exist yet at this point of start-up.
    if (!audio.Init(platform::kDefaultAudioDevice, kOutputRate, 0, nullptr)) return false;
    inited_ = true;
    // The resource manager loads audio through this loader from now on; the destructor takes it
    // back.
    resourceLoader_ = std::make_unique<AudioResourceLoader>();
    ostResourceManager::SetAudioLoader(resourceLoader_.get());
    return true;
}

bool CAudioManager::LoadSample(const std::string& fileName, const std::string& name, bool autoRelease, float volume,
                               bool voice) {
    if (!inited_) return true;
    platform::IAudioLibrary& audio = platform::Audio();
    const platform::AudioSource source = platform::AudioSource::File(platform::Os().ResolvePath(fileName));
    // One playback per sample. If no channel comes back, the sample is freed again, so a failed
    // load keeps nothing, and the warning names the file.
    const platform::AudioHandle sample = audio.SampleLoad(source, 1, platform::kSampleOverrideQuietest);
    const platform::AudioHandle channel = sample ? audio.SampleGetChannel(sample, false) : 0;
    if (!channel) {
        if (sample) audio.SampleFree(sample);
        CLog::Instance().Warning(std::string(voice ? "Can't load voice" : "Can't load sound") + ". file = " +
                                  fileName);
        return false;
    }
    // The flag picks the list. Names are not checked for duplicates here, and the track is listed
    // before its volume and sample are set.
    CSoundTrack* track;
    if (voice) {
        voices_.push_back(std::make_unique<CVoiceTrack>(name, autoRelease, this, channel));
        track = voices_.back().get();
    } else {
        sounds_.push_back(std::make_unique<CSoundTrack>(name, autoRelease, this, channel));
        track = sounds_.back().get();
    }
    track->SetVolume(volume);
    track->SetSample(sample);
    return true;
}

bool CAudioManager::LoadSound(const std::string& fileName, const std::string& name, bool autoRelease, float volume) {
    return LoadSample(fileName, name, autoRelease, volume, false);
}

bool CAudioManager::LoadVoice(const std::string& fileName, const std::string& name, bool autoRelease, float volume) {
    return LoadSample(fileName, name, autoRelease, volume, true);
}

bool CAudioManager::LoadMusic(const std::string& fileName, const std::string& name, float volume) {
    if (!inited_) return true;
    // Music is a stream made from the resolved path. It takes no autoRelease and is never counted
    // by references.
    const platform::AudioHandle stream =
        platform::Audio().StreamCreate(platform::AudioSource::File(platform::Os().ResolvePath(fileName)), 0);
    if (!stream) {
        CLog::Instance().Warning("Can't load music. file = " + fileName);
        return false;
    }
    music_.push_back(std::make_unique<CMusicTrack>(name, this, stream));
    music_.back()->SetVolume(volume);
    return true;
}

CSoundTrack* CAudioManager::FindSound(const std::string& name) const { return FindIn(sounds_, name); }
CMusicTrack* CAudioManager::FindMusic(const std::string& name) const { return FindIn(music_, name); }
CVoiceTrack* CAudioManager::FindVoice(const std::string& name) const { return FindIn(voices_, name); }

// An unknown name is ignored, as it is in the other Ref and Release calls.
void CAudioManager::AddSoundRef(const std::string& name) {
    if (CSoundTrack* track = FindSound(name)) track->AddRef();
}

void CAudioManager::AddVoiceRef(const std::string& name) {
    if (CVoiceTrack* track = FindVoice(name)) track->AddRef();
}

void CAudioManager::ReleaseSound(const std::string& name) {
    CSoundTrack* track = FindSound(name);
    // Once Release reports the last reference gone, every track of that name is removed, not only
    // the one released.
    if (track && track->Release()) RemoveSound(name);
}

void CAudioManager::ReleaseVoice(const std::string& name) {
    CVoiceTrack* track = FindVoice(name);
    if (track && track->Release()) RemoveVoice(name);
}

void CAudioManager::RemoveSound(const std::string& name) {
    if (inited_) RemoveFrom(sounds_, name);
}

void CAudioManager::RemoveVoice(const std::string& name) {
    if (inited_) RemoveFrom(voices_, name);
}

void CAudioManager::RemoveMusic(const std::string& name) {
    if (inited_) RemoveFrom(music_, name);
}

// Clamped to 0..1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
void CAudioManager::SetSoundVolume(float volume) { soundVolume_ = std::clamp(volume, 0.0f, 1.0f); }

void CAudioManager::SetVoiceVolume(float volume) { voiceVolume_ = std::clamp(volume, 0.0f, 1.0f); }

void CAudioManager::SetMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    ApplyAll(music_);
}

// Kept at 0.01 or more, so 0 or a negative rate becomes 0.01.
void CAudioManager::SetFadingRate(float rate) { fadingRate_ = std::max(rate, 0.01f); }

// The Get*Volume calls answer 0 while muted, so applying again pushes the new level to every
// track. The current music is applied first and once more as part of music_.
void CAudioManager::SetMuted(bool muted) {
    muted_ = muted;
    if (CMusicTrack* current = currentMusic_.Get()) current->ApplyVolume();
    ApplyAll(music_);
    ApplyAll(sounds_);
    ApplyAll(voices_);
}

void CAudioManager::Update(float dt) {
    if (!inited_) return;
    UpdateAll(music_, dt);
    UpdateAll(sounds_, dt);
    UpdateAll(voices_, dt);
}

void CAudioManager::PlayMusic(const std::string& name, bool fade) {
    PlayMusicWithCallback(name, fade, CMusicTrack::Callback());
}

// An unknown name leaves the current music playing. Otherwise the current one stops with the same
// fade flag before the new one starts, and a track that is already current is stopped and played
// again.
void CAudioManager::PlayMusicWithCallback(const std::string& name, bool fade, const CMusicTrack::Callback& callback) {
    if (!inited_) return;
    CMusicTrack* track = FindMusic(name);
    if (!track) return;
    if (CMusicTrack* current = currentMusic_.Get()) {
        current->SetFading(fade);
        current->Stop();
    }
    track->SetFading(fade);
    track->Play(callback);
    currentMusic_ = track;
}

// Every track of the name stops. The current music is cleared on each match, even one that was not
// current; with no match it stays.
void CAudioManager::StopMusic(const std::string& name, bool fade) {
    if (!inited_) return;
    for (const auto& track : music_) {
        if (track->GetName() != name) continue;
        track->SetFading(fade);
        track->Stop();
        currentMusic_.Reset();
    }
}

// Unlike StopMusic, only the first track of the name stops, without fading.
void CAudioManager::StopMusicNow(const std::string& name) {
    if (!inited_) return;
    CMusicTrack* track = FindMusic(name);
    if (!track) return;
    track->SetFading(false);
    track->Stop();
    currentMusic_.Reset();
}

void CAudioManager::PlaySound(const std::string& name) {
    if (!inited_) return;
    // Played once; only voices can loop.
    if (CSoundTrack* track = FindSound(name)) track->Play(false);
}

void CAudioManager::StopSound(const std::string& name) {
    if (!inited_) return;
    for (const auto& track : sounds_) {
        if (track->GetName() == name) track->Stop();
    }
}

void CAudioManager::PlayVoice(const std::string& name, bool cyclic) {
    if (!inited_) return;
    if (CVoiceTrack* track = FindVoice(name)) track->Play(cyclic);
}

void CAudioManager::PauseMusic() {
    // Not guarded by inited_; without a device no music is ever current, so this does nothing.
    if (CMusicTrack* current = currentMusic_.Get()) current->Pause();
}

void CAudioManager::ResumeMusic() {
    if (CMusicTrack* current = currentMusic_.Get()) current->Resume();
}

std::string CAudioManager::GetCurrentMusicName() const {
    const CMusicTrack* current = currentMusic_.Get();
    return current ? current->GetName() : std::string();
}

void CAudioManager::ReleaseAll() {
    if (!inited_) return;
    // Taken out of the lists first: a music's callback, once cleared, cannot run, but a
    // destructor must never find its track still listed.
    auto sounds = std::move(sounds_);
    auto music = std::move(music_);
    auto voices = std::move(voices_);
    // A moved-from vector is only valid, not guaranteed empty, so the lists are emptied explicitly
    // before any track is stopped.
    sounds_.clear();
    music_.clear();
    voices_.clear();
    // Sounds, then music, then voices; each track stops before Delete cuts its handles.
    for (auto& track : sounds) {
        track->Stop();
        Delete(track);
    }
    for (auto& track : music) {
        track->Stop();  // clears the callback first
        Delete(track);
    }
    for (auto& track : voices) {
        track->Stop();
        Delete(track);
    }
}

// The library's error code for its last call, as an int.
int CAudioManager::GetLastError() const { return static_cast<int>(platform::Audio().ErrorCode()); }

}  // namespace OstrinEngine
