/*
 * Keeps the process-wide queue behind a pointer that is made on first use and freed by Destroy.
 * RegisterScriptBinding feeds it and RunAll drains it.
 */
#include "script/DeferredCallQueue.h"

#include <utility>

namespace OstrinEngine {
namespace {
CDeferredCallQueue* g_queue = nullptr;
}  // namespace

CDeferredCallQueue& CDeferredCallQueue::Instance() {
    if (!g_queue) g_queue = new CDeferredCallQueue();
    return *g_queue;
}

void CDeferredCallQueue::Destroy() {
    delete g_queue;
    g_queue = nullptr;
}

void CDeferredCallQueue::Push(Call call) { calls_.push_back(std::move(call)); }

void CDeferredCallQueue::RunAll() {
    if (calls_.empty()) return;
    // Moving the calls out first keeps the loop off calls_, which a running call may push to or
    // drain.
    std::vector<Call> calls = std::move(calls_);
    calls_.clear();
    for (auto& call : calls) call();
}

bool RegisterScriptBinding(CDeferredCallQueue::Call call) {
    CDeferredCallQueue::Instance().Push(std::move(call));
    return true;
}

}  // namespace OstrinEngine
