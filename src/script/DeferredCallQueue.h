#pragma once
// Parameterless calls waiting for the script host: the Lua binding registrations, queued before
// the Lua state exists and run at the host's next use.
#include <functional>
#include <vector>

namespace OstrinEngine {

class CDeferredCallQueue {
public:
    using Call = std::function<void()>;

    CDeferredCallQueue() = default;
    CDeferredCallQueue(const CDeferredCallQueue&) = delete;
    CDeferredCallQueue& operator=(const CDeferredCallQueue&) = delete;

    // The process-wide queue, created on first use (bindings queue themselves before main).
    static CDeferredCallQueue& Instance();
    // Drops the queue and its calls: part of the engine's teardown, after the script host.
    static void Destroy();

    void Push(Call call);
    // Runs the queued calls in the order they were pushed. The queue is emptied first, so a call
    // that reaches the host again (a nested RunAll) finds nothing to do, and a call pushed while
    // this runs waits for the next RunAll.
    void RunAll();
    // Drops the queued calls without running them.
    void Clear() { calls_.clear(); }
    bool IsEmpty() const { return calls_.empty(); }

private:
    std::vector<Call> calls_;
};

// Pushes a registration on the process-wide queue; answers true.
bool RegisterScriptBinding(CDeferredCallQueue::Call call);

}  // namespace OstrinEngine
