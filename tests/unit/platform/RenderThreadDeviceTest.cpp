// The device on a thread of its own, over the recording fake: what the engine records reaches the
// device in order, each draw with the vertices and states of its own moment, while the engine
// writes its buffers again at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/QuitSignals.h"
#include "platform/RenderThreadDevice.h"
#include "platform/fake/FakeGfxDevice.h"
#include "platform/fake/FakeWindow.h"

namespace OstrinEngine::platform {
namespace {

class RenderThreadDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeGfxDevice>();
        fake = owned.get();
        device = std::make_unique<RenderThreadDevice>(std::move(owned));
        ASSERT_TRUE(window.Create(WindowCreateParams{}));
        PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 48;
        params.backBufferFormat = PixelFormat::X8R8G8B8;
        ASSERT_TRUE(device->Create(window, params));
    }

    // The fake's record, read on the device's thread once everything before has run.
    std::vector<FakeGfxDevice::DrawCall> Draws() {
        std::vector<FakeGfxDevice::DrawCall> draws;
        device->Run([&](IGfxDevice&) { draws = fake->draws; });
        return draws;
    }

    static Vertex At(float x, uint32_t color) { return Vertex{x, 0, 0, color, 0, 0, 0, 0}; }

    FakeWindow window;
    FakeGfxDevice* fake = nullptr;
    std::unique_ptr<RenderThreadDevice> device;
};

TEST_F(RenderThreadDeviceTest, EachDrawReadsTheVerticesAndStatesOfItsOwnMoment) {
    IGfxVertexBuffer* buffer = device->CreateVertexBuffer(16);
    ASSERT_NE(buffer, nullptr);
    device->SetStreamSource(buffer);
    ASSERT_TRUE(device->BeginScene());

    Vertex* v = buffer->Lock();
    for (int i = 0; i < 6; ++i) v[i] = At(static_cast<float>(i), 0xFF000000u + i);
    buffer->Unlock();
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    // The same lock again, read further: the vertices beyond the first draw go along too.
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
    // Written over at once, as the engine does after every batch.
    v = buffer->Lock();
    for (int i = 0; i < 3; ++i) v[i] = At(100.0f + i, 0xFFFFFFFFu);
    buffer->Unlock();
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
    device->EndScene();
    EXPECT_TRUE(device->Present());

    const std::vector<FakeGfxDevice::DrawCall> draws = Draws();
    ASSERT_EQ(draws.size(), 3u);
    const struct {
        size_t count;
        float firstX, lastX;
        uint32_t blend;
    } expected[] = {{3, 0, 2, 0}, {6, 0, 5, 0}, {3, 100, 102, 1}};
    for (size_t d = 0; d < draws.size(); ++d) {
        SCOPED_TRACE(d);
        ASSERT_EQ(draws[d].vertices.size(), expected[d].count);
        EXPECT_EQ(draws[d].vertices.front().x, expected[d].firstX);
        EXPECT_EQ(draws[d].vertices.back().x, expected[d].lastX);
        EXPECT_EQ(draws[d].state.Get(RenderState::AlphaBlendEnable), expected[d].blend);
    }
    EXPECT_EQ(draws[1].vertices[4].color, 0xFF000004u);
    buffer->Release();
}

TEST_F(RenderThreadDeviceTest, IndicesTexturesAndTargetsReachTheDevice) {
    IGfxIndexBuffer* indices = device->CreateIndexBuffer(6, false);
    ASSERT_NE(indices, nullptr);
    auto* written = static_cast<uint16_t*>(indices->Lock());
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    std::copy(quad, quad + 6, written);
    indices->Unlock();
    device->SetIndices(indices);
    std::vector<uint16_t> bound;
    device->Run([&](IGfxDevice&) { bound = fake->BoundIndices(); });
    EXPECT_EQ(bound, std::vector<uint16_t>(quad, quad + 6));

    // A texture's pixels written under a lock are there at the next lock.
    IGfxTexture* texture = device->CreateTexture(4, 4, 1, TextureUsage::None, PixelFormat::A8R8G8B8,
                                                 ResourcePool::Managed);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 4);
    uint32_t* pixels = texture->Lock(nullptr, false);
    ASSERT_NE(pixels, nullptr);
    pixels[5] = 0xFF123456u;
    texture->Unlock();
    pixels = texture->Lock(nullptr, true);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[5], 0xFF123456u);
    texture->Unlock();

    // The viewport follows the target, though the device set it on its own thread.
    IGfxTexture* target = device->CreateTexture(32, 16, 1, TextureUsage::RenderTarget, PixelFormat::X8R8G8B8,
                                                ResourcePool::Default);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(device->SetRenderTarget(target, nullptr));
    EXPECT_EQ(device->GetViewport().width, 32);
    EXPECT_EQ(device->GetViewport().height, 16);
    device->SetTexture(0, texture);
    IGfxTexture* seen = nullptr;
    IGfxTexture* seenTarget = nullptr;
    device->Run([&](IGfxDevice&) {
        seen = fake->CurrentState().textures[0];
        seenTarget = fake->CurrentState().renderTarget;
    });
    EXPECT_NE(seen, nullptr);
    EXPECT_NE(seen, texture);  // the device's own, behind the one the engine holds
    EXPECT_NE(seenTarget, nullptr);

    ASSERT_TRUE(device->SetRenderTarget(nullptr, nullptr));
    EXPECT_EQ(device->GetViewport().width, 64);
    device->SetTexture(0, nullptr);
    target->Release();
    texture->Release();
    indices->Release();
    int liveTextures = -1;
    device->Run([&](IGfxDevice&) { liveTextures = fake->LiveTextures(); });
    EXPECT_EQ(liveTextures, 0);
}

TEST_F(RenderThreadDeviceTest, TheDeviceRunsOnItsOwnThreadWhileItHasAContext) {
    std::thread::id ran;
    device->Run([&](IGfxDevice&) { ran = std::this_thread::get_id(); });
    EXPECT_NE(ran, std::this_thread::get_id());

    // A failed reset is known at once: the engine asks right after.
    device->Run([&](IGfxDevice&) { fake->failResets = 1; });
    EXPECT_FALSE(device->Reset(PresentParams{}));
    EXPECT_EQ(device->CooperativeLevel(), DeviceState::NeedsReset);
    EXPECT_FALSE(device->BeginScene());

    device->Release();
    EXPECT_FALSE(device->Exists());
    device->Run([&](IGfxDevice&) { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST_F(RenderThreadDeviceTest, ResourcesOutliveTheDevice) {
    IGfxTexture* texture = device->CreateTexture(2, 2, 1, TextureUsage::None, PixelFormat::A8R8G8B8,
                                                 ResourcePool::Managed);
    IGfxVertexBuffer* buffer = device->CreateVertexBuffer(4);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(buffer, nullptr);
    device.reset();
    // Plain objects now: they still answer, and go without a thread to send them to.
    uint32_t* pixels = texture->Lock(nullptr, false);
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 1;
    texture->Unlock();
    EXPECT_NE(buffer->Lock(), nullptr);
    buffer->Unlock();
    texture->Release();
    buffer->Release();
}

// The display goes while a call that answers runs on the thread (a texture made during a level's
// load): the caller waits for it, since the call writes its answer into the caller's frame, and
// nothing recorded after runs. Ends the process with 0 when so.
[[noreturn]] void LoseTheDisplayDuringACall(RenderThreadDevice& device) {
    std::atomic<bool> running{false};
    std::atomic<bool> goOn{false};
    std::thread desktop([&] {
        while (!running) std::this_thread::yield();
        ReportDisplayLost();
        // Far longer than a wait that gave up after the loss would wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        goOn = true;
    });
    int answer = 0;
    device.Run([&](IGfxDevice&) {
        running = true;
        while (!goOn) std::this_thread::yield();
        answer = 42;
    });
    const bool answered = answer == 42;
    desktop.join();
    bool ranAfter = false;
    device.Run([&](IGfxDevice&) { ranAfter = true; });
    std::fprintf(stderr, "answered %d, ran after the loss %d\n", answered, ranAfter);
    std::_Exit(answered && !ranAfter ? 0 : 1);
}

// In a process of its own: a lost display stays lost.
TEST_F(RenderThreadDeviceTest, ACallRunningWhenTheDisplayGoesIsWaitedFor) {
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(LoseTheDisplayDuringACall(*device), ::testing::ExitedWithCode(0), "answered 1, ran after the loss 0");
}

}  // namespace
}  // namespace OstrinEngine::platform
