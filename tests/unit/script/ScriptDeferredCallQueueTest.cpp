/*
 * Tests CDeferredCallQueue: RunAll runs pushed calls in push order, each once, and calls pushed
 * while it runs wait for the next RunAll. The host test checks that the script host runs its
 * queued binding registrations once, before its first operation.
 */
#include "script/DeferredCallQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace OstrinEngine {
namespace {

TEST(ScriptDeferredCallQueueTest, RunsInPushOrderOnceAndLeavesLatePushesForNextTime) {
    CDeferredCallQueue queue;
    std::vector<std::string> ran;
    queue.RunAll();  // empty: nothing happens
    queue.Push([&] { ran.push_back("a"); });
    queue.Push([&] {
        ran.push_back("b");
        queue.RunAll();  // nested: finds the queue already emptied
        // Pushed during RunAll, so it runs only at the second RunAll; the third finds the queue
        // empty.
        queue.Push([&] { ran.push_back("late"); });
    });
    queue.Push([&] { ran.push_back("c"); });
    queue.RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(queue.IsEmpty());
    queue.RunAll();
    queue.RunAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "late"}));
    EXPECT_TRUE(queue.IsEmpty());
}

using ScriptDeferredCallQueueHostTest = testing::ScriptTest;

TEST_F(ScriptDeferredCallQueueHostTest, HostRunsQueuedCallsBeforeItsFirstOperationExactlyOnce) {
    CScriptManager& host = Host();  // opened, bindings queued, nothing run yet
    int runs = 0;
    RegisterScriptBinding([&] {
        ++runs;
        // A registration that reaches the host itself carries on.
        lua_State* L = CScriptManager::Instance().GetState();
        lua_pushboolean(L, 1);
        lua_setglobal(L, "registered_before_scripts");
    });
    // This first DoString runs the queued registration, so the second DoString does not run it
    // again and runs stays 1.
    host.DoString("seen = registered_before_scripts and type(LoadScriptFromPack) == 'function'");
    host.DoString("x = 1");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(host.IsGlobalTrue("seen"));
}

}  // namespace
}  // namespace OstrinEngine
