#pragma once
// A non-owning reference to a track that knows when the audio manager removed it: Get answers null
// from then on, however the track went (removed by name, released, the manager's ReleaseAll).
#include <memory>

#include "media/Track.h"

namespace OstrinEngine {

template <class T>
class TrackHandle {
public:
    TrackHandle() = default;
    TrackHandle(T* track) : life_(track ? static_cast<CTrack*>(track)->life_ : nullptr) {}

    T* Get() const { return life_ && *life_ ? static_cast<T*>(*life_) : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { life_.reset(); }

private:
    std::shared_ptr<CTrack*> life_;
};

}  // namespace OstrinEngine
