#pragma once
// The key-frame effector: seven properties of its target (position, angle, opacity, scales)
// follow lists of (time, value) keys, forward or backward, once, looping or ping-ponging; the end
// is reported through a stored callback.
//
// Ownership: the entity manager owns every effector (see scene/Entity.h). The public
// constructor adopts it (owned, never updated by the manager: its holder updates it); derived
// classes that want a different hand-over use the protected one.
#include <functional>
#include <vector>

#include "scene/Effector.h"

namespace OstrinEngine {

class CAnimationEffector : public CEffector {
public:
    // Track numbers as scripts see them.
    enum Track { kTrackX = 1, kTrackY, kTrackAngle, kTrackOpacity, kTrackScale, kTrackScaleX, kTrackScaleY };
    static constexpr int kTrackCount = 7;
    // Mode bits; the value 2 means nothing, so the default 2 plays forward, once.
    enum Mode { kModeBackward = 1, kModeLoop = 4, kModePingPong = 8 };
    // Keys-mode bit: x and y keys are screen coordinates.
    enum KeysMode { kKeysScreen = 1 };

    struct Key {
        float time;
        float value;
    };

    CAnimationEffector();
    ~CAnimationEffector() override;

    void Update(float dt) override;

    // Track numbers outside 1..7 are refused with a warning (false / nothing).
    static bool IsValidTrack(int track);
    // Replaces the key of exactly that time, if any; the duration grows to the time.
    void SetKey(int track, float time, float value);
    void EraseAllKeys();
    const std::vector<Key>& GetKeys(int track) const;
    int GetKeyIndex(int track) const;

    void SetMode(int mode) { mode_ = mode; }
    int GetMode() const { return mode_; }
    void SetKeysMode(int mode) { keysMode_ = mode; }
    bool IsSmoothMode(int track) const;
    void SetSmoothMode(int track, bool smooth);
    void SetAnimationTime(float duration) { duration_ = duration; }
    float GetAnimationTime() const { return duration_; }
    void SetCurrentTime(float time) { currentTime_ = time; }
    float GetCurrentTime() const { return currentTime_; }
    bool IsDestroysOnEnd() const { return destroysOnEnd_; }
    void SetDestroysOnEnd(bool destroys) { destroysOnEnd_ = destroys; }

    // Both need a target. Play shows the first keys (the last ones backward) and runs; Resume
    // runs on from the current time.
    void Play();
    void Resume();
    void JumpToStart();
    void JumpToEnd();
    // The on-destroy callback (once), then the entity's Destroy. Destroying the effector through
    // its parent calls no callback.
    void Destroy();

    // Called once per setting: cleared before it runs.
    void SetOnFinishCallback(std::function<void()> callback) { onFinish_ = std::move(callback); }
    void SetOnDestroyCallback(std::function<void()> callback) { onDestroy_ = std::move(callback); }

    // Sorts every track and cuts the part before time 0 (see the .cpp).
    void PrepareKeys();

protected:
    struct NoHandOver {};
    explicit CAnimationEffector(NoHandOver);

private:
    struct EffectorTrack {
        std::vector<Key> keys;
        int index = -1;  // -1 before the first key, the key count past the last
        bool smooth = true;
    };

    void Apply(int track, float value);
    void StepForward();
    void StepBackward();
    void Finish();

    EffectorTrack tracks_[kTrackCount];
    float duration_ = 0.0f;
    float currentTime_ = 0.0f;
    int mode_ = 2;
    int keysMode_ = 0;
    bool destroysOnEnd_ = false;
    std::function<void()> onFinish_;
    std::function<void()> onDestroy_;
};

}  // namespace OstrinEngine
