/*
 * Puts the audio calls into Lua as global functions over the current CAudioManager. Running
 * answers a manager only once its device is open and serves the loads and the unknown-name check;
 * Any answers any current manager and serves the plays and stops, which the manager guards itself.
 * A load skips a name that is already loaded, so a second LoadSound of a name keeps the first
 * file. Most calls that name a track first warn the script author when the name is unknown, then
 * do their work.
 */
#include <string>

#include <luabind/luabind.hpp>

#include "media/AudioManager.h"
#include "platform/Platform.h"
#include "script/ScriptManager.h"
#include "script/ScriptMethodCallback.h"
#include "util/LuaBinding.h"

namespace OstrinEngine {
namespace {

// The running manager, or null: without an audio device every shortcut does nothing.
CAudioManager* Running() {
    // Null both without a manager and when its Init did not succeed.
    CAudioManager* manager = CAudioManager::Current();
    return manager && manager->IsInited() ? manager : nullptr;
}

// Null only when no manager exists; the manager's own methods return early without a device.
CAudioManager* Any() { return CAudioManager::Current(); }

void PlaySound(const std::string& name) {
    // The warning comes before the call and only fires with an open device; the call runs either
    // way.
    TellAuthorOfUnknownTrack("PlaySound", name, ETrackKind::Sound);
    if (CAudioManager* manager = Any()) manager->PlaySound(name);
}

void StopSound(const std::string& name) {
    TellAuthorOfUnknownTrack("StopSound", name, ETrackKind::Sound);
    if (CAudioManager* manager = Any()) manager->StopSound(name);
}

void PlayMusicLooping(const std::string& name, bool fade) {
    TellAuthorOfUnknownTrack("PlayMusic", name, ETrackKind::Music);
    if (CAudioManager* manager = Any()) manager->PlayMusic(name, fade);
}

// What a failed end callback names: the callback, the music and the line that asked for it.
ScriptCallee EndCallback(const std::string& callback, const std::string& music) {
    // The script position is taken now, so a failing callback reports the line that called
    // PlayMusic, not where the music ended.
    return ScriptCallee("end callback", callback).Of("the music", music).RegisteredAt(CScriptManager::ScriptPosition());
}

void PlayMusicThenFunction(const std::string& name, bool fade, const std::string& function) {
    TellAuthorOfUnknownTrack("PlayMusic", name, ETrackKind::Music);
    // Plays once and then calls the named script function.
    if (CAudioManager* manager = Any())
        manager->PlayMusicWithCallback(name, fade, MakeScriptFunctionCallback(EndCallback(function, name)));
}

void PlayMusicThenMethod(const std::string& name, bool fade, const std::string& method, const luabind::object& target) {
    TellAuthorOfUnknownTrack("PlayMusic", name, ETrackKind::Music);
    // The same, calling the named method on the target object.
    if (CAudioManager* manager = Any())
        manager->PlayMusicWithCallback(name, fade, ScriptMethodCallback(EndCallback(method, name), target));
}

void StopMusic(const std::string& name, bool fade) {
    TellAuthorOfUnknownTrack("StopMusic", name, ETrackKind::Music);
    CAudioManager* manager = Any();
    if (!manager) return;
    // A fading stop stops every track of the name, while an immediate stop stops only the first;
    // both leave no current music.
    if (fade)
        manager->StopMusic(name, true);
    else
        manager->StopMusicNow(name);
}

void LoadSoundWith(const std::string& name, const std::string& file, bool autoRelease) {
    CAudioManager* manager = Running();
    // Volume 1.0. A load failure only shows as the manager's warning; the script gets no result.
    if (manager && !manager->HasSound(name)) manager->LoadSound(file, name, autoRelease, 1.0f);
}

// The two-argument form counts the sound by references.
void LoadSound(const std::string& name, const std::string& file) { LoadSoundWith(name, file, true); }

void LoadVoiceWith(const std::string& name, const std::string& file, bool autoRelease) {
    CAudioManager* manager = Running();
    if (manager && !manager->HasVoice(name)) manager->LoadVoice(file, name, autoRelease, 1.0f);
}

void LoadVoice(const std::string& name, const std::string& file) { LoadVoiceWith(name, file, true); }

void LoadMusic(const std::string& name, const std::string& file) {
    CAudioManager* manager = Running();
    if (manager && !manager->HasMusic(name)) manager->LoadMusic(file, name, 1.0f);
}

// Unknown names are reported and then skipped by the Has check, so nothing is removed without a
// device.
void RemoveSound(const std::string& name) {
    TellAuthorOfUnknownTrack("RemoveSound", name, ETrackKind::Sound);
    CAudioManager* manager = Running();
    if (manager && manager->HasSound(name)) manager->RemoveSound(name);
}

CMusicTrack* Music(const std::string& name) {
    CAudioManager* manager = Any();
    return manager ? manager->FindMusic(name) : nullptr;
}

void SetMusicFadeRate(const std::string& name, float rate) {
    TellAuthorOfUnknownTrack("SetMusicFadeRate", name, ETrackKind::Music);
    // Changes only this track's fade rate, not the manager's.
    if (CMusicTrack* track = Music(name)) track->SetFadingRate(rate);
}

void SetMusicTrackVolume(const std::string& name, float volume) {
    TellAuthorOfUnknownTrack("SetMusicTrackVolume", name, ETrackKind::Music);
    if (CMusicTrack* track = Music(name)) track->SetVolume(volume);
}

std::string GetCurrentMusicTrackName() {
    CAudioManager* manager = Any();
    return manager ? manager->GetCurrentMusicName() : std::string();
}

// The current music as its name finds it; a name that no longer finds a track answers none.
platform::AudioHandle CurrentMusicChannel() {
    CAudioManager* manager = Any();
    if (!manager || !manager->GetCurrentMusic()) return 0;
    // Goes back through the name, so with repeated names the first track of that name answers,
    // which may not be the current one.
    const CMusicTrack* track = manager->FindMusic(manager->GetCurrentMusicName());
    return track ? track->GetChannel() : 0;
}

float GetCurrentMusicTrackDuration() {
    const platform::AudioHandle channel = CurrentMusicChannel();
    if (!channel) return 0.0f;
    platform::IAudioLibrary& audio = platform::Audio();
    // The channel's length in bytes, converted to seconds; 0 without a current music.
    return static_cast<float>(audio.ChannelBytesToSeconds(channel, audio.ChannelGetLength(channel)));
}

float GetCurrentMusicTrackPosition() {
    const platform::AudioHandle channel = CurrentMusicChannel();
    if (!channel) return 0.0f;
    platform::IAudioLibrary& audio = platform::Audio();
    return static_cast<float>(audio.ChannelBytesToSeconds(channel, audio.ChannelGetPosition(channel)));
}

void SetCurrentMusicTrackPosition(float seconds) {
    const platform::AudioHandle channel = CurrentMusicChannel();
    if (!channel) return;
    platform::IAudioLibrary& audio = platform::Audio();
    // Seconds are converted to the channel's byte position before it is set.
    audio.ChannelSetPosition(channel, audio.ChannelSecondsToBytes(channel, seconds));
}

}  // namespace

// A name that finds no track does nothing, as it should; the author is told on standard error
// where the call is, since a misspelt name is the usual reason. Without a sound device nothing
// is loaded, so nothing is told then.
void TellAuthorOfUnknownTrack(const char* call, const std::string& name, ETrackKind kind) {
    CAudioManager* manager = Running();
    if (!manager) return;
    // The kind picks which list is searched.
    const bool known = kind == ETrackKind::Sound   ? manager->HasSound(name)
                       : kind == ETrackKind::Voice ? manager->HasVoice(name)
                                                   : manager->HasMusic(name);
    if (known) return;
    const char* load = kind == ETrackKind::Sound ? "LoadSound" : kind == ETrackKind::Voice ? "LoadVoice" : "LoadMusic";
    // For example: PlaySound("boom"): no LoadSound loaded that name, so this does nothing.
    CScriptManager::TellAuthor(std::string(call) + "(\"" + name + "\"): no " + load +
                               " loaded that name, so this does nothing");
}

void RegisterAudioManagerLua(lua_State* L) {
    using namespace luabind;
    // PlayMusic, LoadSound and LoadVoice are overloaded. luabind picks the overload by the
    // arguments: PlayMusic takes a name and fade, adds a function name, or adds a method name and
    // a target.
    module(L)[def("PlaySound", &PlaySound), def("StopSound", &StopSound), def("PlayMusic", &PlayMusicLooping),
              def("PlayMusic", &PlayMusicThenFunction), def("PlayMusic", &PlayMusicThenMethod),
              def("StopMusic", &StopMusic), def("LoadSound", &LoadSound), def("LoadSound", &LoadSoundWith),
              def("LoadVoice", &LoadVoice), def("LoadVoice", &LoadVoiceWith), def("LoadMusic", &LoadMusic),
              def("RemoveSound", &RemoveSound), def("SetMusicFadeRate", &SetMusicFadeRate),
              def("SetMusicTrackVolume", &SetMusicTrackVolume),
              def("GetCurrentMusicTrackName", &GetCurrentMusicTrackName),
              def("GetCurrentMusicTrackDuration", &GetCurrentMusicTrackDuration),
              def("GetCurrentMusicTrackPosition", &GetCurrentMusicTrackPosition),
              def("SetCurrentMusicTrackPosition", &SetCurrentMusicTrackPosition)];
}

}  // namespace OstrinEngine
