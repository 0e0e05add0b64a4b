#pragma once
// Playing, stopping and moving channels, and the thread that keeps the streams' block queues
// filled while the main thread is busy or asleep. Every call but StartThread and StopThread is
// made under the library's lock.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/openal/AlAudioObject.h"

namespace OstrinEngine::platform {

class AlStreamer {
public:
    // Runs `step` under `lock` until StopThread: often while it answers true (something plays
    // or slides), otherwise only when woken.
    void StartThread(std::mutex& lock, std::function<bool()> step);
    // Ends the thread and waits for it; call without the lock held.
    void StopThread(std::mutex& lock);
    void Wake() { wake_.notify_all(); }

    // Notices a channel that played to its end.
    void Refresh(AlAudioObject& channel) const;
    int64_t Position(AlAudioObject& channel) const;
    // The block playing now and the offset into it; null when the queue has run dry.
    const AlBlock* CurrentBlock(const AlAudioObject& stream, ALint* offset) const;

    void StartAt(AlAudioObject& channel, int64_t frame);
    void StopChannel(AlAudioObject& channel, int64_t at);
    void SetLoop(AlAudioObject& channel, bool loop);
    // Moves a stream whose decoder stands at `frame` there, playing or not as it was.
    void Reposition(AlAudioObject& stream, int64_t frame);
    // Takes back the blocks played, decodes more, and restarts a source that ran dry.
    void Service(AlAudioObject& stream);

private:
    static void Ended(AlAudioObject& channel);
    // Empties a stream's queue; its source is left stopped at the start.
    static void ClearQueue(AlAudioObject& stream);
    void Fill(AlAudioObject& stream);

    std::condition_variable wake_;
    std::thread thread_;
    bool quit_ = false;
    std::vector<int16_t> scratch_ = std::vector<int16_t>(kAlBlockFrames * 2);
};

}  // namespace OstrinEngine::platform
