/*
 * Keyframe animation over seven numbered tracks, each applied to a property of the parent entity.
 * Keys are added unsorted; PrepareKeys sorts them and trims negative times before a play or
 * resume. Play jumps every track to its first or last key. Each Update then moves currentTime_
 * forward or backward, steps each track's key index and applies an interpolated or held value
 * through Apply. Past either end, ping-pong reverses direction, loop restarts, and otherwise the
 * final values are applied before Finish. An index of -1 means before the first key, and the key
 * count means after the last.
 */
#include "scene/EffectorAnimation.h"

#include <algorithm>
#include <string>

#include "scene/EntityManager.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// GetKeys returns this for a bad track number, so the returned reference stays valid.
const std::vector<CAnimationEffector::Key> kNoKeys;

}  // namespace

// The NoHandOver constructor leaves out the call to CEntityManager::Adopt; this one adds it.
CAnimationEffector::CAnimationEffector() : CAnimationEffector(NoHandOver{}) { CEntityManager::Adopt(this); }

CAnimationEffector::CAnimationEffector(NoHandOver) { CEntity::Stop(); }

// The callbacks are dropped uncalled.
CAnimationEffector::~CAnimationEffector() = default;

bool CAnimationEffector::IsValidTrack(int track) {
    // Tracks are numbered from 1; the index into tracks_ is track - 1.
    if (track >= 1 && track <= kTrackCount) return true;
    CLog::Instance().Warning("Effector track " + std::to_string(track) + " does not exist; tracks are 1 to 7.");
    return false;
}

void CAnimationEffector::SetKey(int track, float time, float value) {
    if (!IsValidTrack(track)) return;
    std::vector<Key>& keys = tracks_[track - 1].keys;
    const auto same = std::find_if(keys.begin(), keys.end(), [time](const Key& k) { return k.time == time; });
    // A key at exactly the same time is replaced, not duplicated.
    if (same != keys.end()) keys.erase(same);
    keys.push_back({time, value});
    // The duration only grows here; EraseAllKeys does not shrink it.
    if (time > duration_) duration_ = time;
}

void CAnimationEffector::EraseAllKeys() {
    for (EffectorTrack& track : tracks_) {
        track.keys.clear();
        // -1 puts the track back before its first key.
        track.index = -1;
    }
}

const std::vector<CAnimationEffector::Key>& CAnimationEffector::GetKeys(int track) const {
    return track >= 1 && track <= kTrackCount ? tracks_[track - 1].keys : kNoKeys;
}

int CAnimationEffector::GetKeyIndex(int track) const {
    return track >= 1 && track <= kTrackCount ? tracks_[track - 1].index : -1;
}

// This getter logs a warning for a bad track, while GetKeys and GetKeyIndex quietly return
// defaults.
bool CAnimationEffector::IsSmoothMode(int track) const { return IsValidTrack(track) && tracks_[track - 1].smooth; }

void CAnimationEffector::SetSmoothMode(int track, bool smooth) {
    if (IsValidTrack(track)) tracks_[track - 1].smooth = smooth;
}

void CAnimationEffector::PrepareKeys() {
    for (EffectorTrack& track : tracks_) {
        std::vector<Key>& keys = track.keys;
        if (keys.empty()) continue;
        std::sort(keys.begin(), keys.end(),
                  [](const Key& a, const Key& b) { return a.time != b.time ? a.time < b.time : a.value < b.value; });
        // Tracks without negative key times keep all their keys.
        if (keys.front().time >= 0.0f) continue;
        const auto found = std::find_if(keys.begin(), keys.end(), [](const Key& k) { return k.time >= 0.0f; });
        if (found == keys.end()) continue;
        auto cut = found;
        // Keys (-1, 0) and (1, 10): the value at 0 is 10 × 1 / 2 + 0 = 5, so they become (0, 5)
        // and (1, 10). When the first key not below 0 sits exactly at 0, only the keys before it
        // are erased.
        if (found->time > 0.0f) {
            // The part before 0 leaves its value at 0 behind.
            Key& before = *(found - 1);
            const float v = (found->value - before.value) * (0.0f - before.time) / (found->time - before.time) + before.value;
            before = {0.0f, v};
            cut = found - 1;
        }
        keys.erase(keys.begin(), cut);
    }
}

void CAnimationEffector::Apply(int track, float value) {
    CEntity* target = GetParent();
    if (!target) return;
    switch (track) {
        case kTrackX:
            // In screen mode, the other axis keeps its current screen value.
            if (keysMode_ & kKeysScreen)
                target->SetScrXY(value, target->GetScrY());
            else
                target->SetX(value);
            break;
        case kTrackY:
            if (keysMode_ & kKeysScreen)
                target->SetScrXY(target->GetScrX(), value);
            else
                target->SetY(value);
            break;
        case kTrackAngle:
            target->SetAngle(value);
            break;
        case kTrackOpacity:
            target->SetOpacity(value);
            break;
        case kTrackScale:
            target->SetScale(value);
            break;
        case kTrackScaleX:
            target->SetScaleX(value);
            break;
        case kTrackScaleY:
            target->SetScaleY(value);
            break;
        default:
            break;
    }
}

void CAnimationEffector::JumpToStart() {
    for (int i = 0; i < kTrackCount; ++i) {
        tracks_[i].index = -1;
        if (!tracks_[i].keys.empty()) Apply(i + 1, tracks_[i].keys.front().value);
    }
    currentTime_ = 0.0f;
    CEntity::Stop();
}

void CAnimationEffector::JumpToEnd() {
    for (int i = 0; i < kTrackCount; ++i) {
        tracks_[i].index = static_cast<int>(tracks_[i].keys.size());
        if (!tracks_[i].keys.empty()) Apply(i + 1, tracks_[i].keys.back().value);
    }
    currentTime_ = duration_;
    CEntity::Stop();
}

void CAnimationEffector::Play() {
    // Without a target there is nothing to animate, so the effector stays as it is.
    if (!GetParent()) return;
    PrepareKeys();
    if (mode_ & kModeBackward)
        JumpToEnd();
    else
        JumpToStart();
    Go();
}

void CAnimationEffector::Resume() {
    if (!GetParent()) return;
    PrepareKeys();
    Go();
}

void CAnimationEffector::Destroy() {
    if (onDestroy_) {
        std::function<void()> callback;
        // Swapped out before the call, so the callback runs once even if it destroys the effector
        // again.
        callback.swap(onDestroy_);
        callback();
    }
    CEntity::Destroy();
}

void CAnimationEffector::StepForward() {
    const float t = currentTime_;
    for (int i = 0; i < kTrackCount; ++i) {
        EffectorTrack& track = tracks_[i];
        const std::vector<Key>& keys = track.keys;
        const int count = static_cast<int>(keys.size());
        if (count == 0) continue;
        // The track starts at key 0 once time reaches the first key.
        if (track.index == -1 && keys[0].time <= t) track.index = 0;
        const int k = track.index;
        // Past the last pair there is nothing to interpolate.
        if (k < 0 || k >= count - 1) continue;
        const Key& a = keys[k];
        const Key& b = keys[k + 1];
        // Smooth tracks interpolate: keys (0, 0) and (2, 10) at t 0.5 give 2.5; other tracks hold
        // the earlier key's value.
        Apply(i + 1, track.smooth ? a.value + (t - a.time) * (b.value - a.value) / (b.time - a.time) : a.value);
        if (b.time <= t) {
            // Moves on at most one key per update, applying the reached key's exact value.
            track.index = k + 1;
            Apply(i + 1, b.value);
        }
    }
}

void CAnimationEffector::StepBackward() {
    const float t = currentTime_;
    for (int i = 0; i < kTrackCount; ++i) {
        EffectorTrack& track = tracks_[i];
        const std::vector<Key>& keys = track.keys;
        const int count = static_cast<int>(keys.size());
        if (count == 0) continue;
        // Entering from past the end, the track settles on its last key once time is back at or
        // before it.
        if (track.index == count && keys[count - 1].time >= t) track.index = count - 1;
        const int k = track.index;
        if (k <= 0 || k >= count) continue;
        const Key& a = keys[k];
        const Key& b = keys[k - 1];
        // Here a is the later key and b the earlier one, so the same formula runs in reverse.
        Apply(i + 1, track.smooth ? a.value + (t - a.time) * (b.value - a.value) / (b.time - a.time) : a.value);
        if (b.time >= t) {
            track.index = k - 1;
            Apply(i + 1, b.value);
        }
    }
}

void CAnimationEffector::Finish() {
    CEntity::Stop();
    // The destroy comes before the finish callback.
    if (destroysOnEnd_) Destroy();
    if (onFinish_) {
        std::function<void()> callback;
        callback.swap(onFinish_);
        callback();
    }
}

void CAnimationEffector::Update(float dt) {
    if (!GetParent()) return;
    if (!(mode_ & kModeBackward)) {
        currentTime_ += dt;
        if (currentTime_ <= duration_) {
            StepForward();
            return;
        }
        if (mode_ & kModePingPong) {
            // Ping-pong switches to backward, and the time past the end is dropped.
            mode_ = kModeBackward | kModePingPong;
            JumpToEnd();
            Go();
            return;
        }
        if (mode_ & kModeLoop) {
            JumpToStart();
            Go();
            return;
        }
        // A one-shot forward run applies each track's last value and pins the time at duration_.
        for (int i = 0; i < kTrackCount; ++i)
            if (!tracks_[i].keys.empty()) Apply(i + 1, tracks_[i].keys.back().value);
        currentTime_ = duration_;
    } else {
        currentTime_ -= dt;
        if (currentTime_ >= 0.0f) {
            StepBackward();
            return;
        }
        if (mode_ & kModePingPong) {
            // Back at the start, ping-pong turns forward again.
            mode_ = kModePingPong;
            JumpToStart();
            Go();
            return;
        }
        if (mode_ & kModeLoop) {
            JumpToEnd();
            Go();
            return;
        }
        for (int i = 0; i < kTrackCount; ++i)
            if (!tracks_[i].keys.empty()) Apply(i + 1, tracks_[i].keys.front().value);
        currentTime_ = 0.0f;
    }
    Finish();
}

}  // namespace OstrinEngine
