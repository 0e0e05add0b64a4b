#pragma once
// What the render walk shares: a frame counter that cycles 1..1000 and a stack of render
// states (four floats each, a rectangle-like record that starts at zero).
#include <cstdint>
#include <deque>
#include <memory>

namespace OstrinEngine {

class CRenderContext {
public:
    class CRenderState {
    public:
        CRenderState();
        virtual ~CRenderState() = default;
        void Set(float v0, float v1, float v2, float v3);

        float values[4];
    };

    CRenderContext() = default;
    virtual ~CRenderContext() = default;
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    // Counts 1..1000 and starts over at 1.
    void NextFrame();
    int GetFrame() const { return frame_; }
    // The frames begun so far, which never starts over.
    uint64_t GetFrameCount() const { return frameCount_; }

    void PushState();
    // Nothing happens on an empty stack.
    void PopState();
    // The top state; null on an empty stack.
    CRenderState* GetState();
    // Into the top state; nothing on an empty stack.
    void SetState(float v0, float v1, float v2, float v3);

private:
    int frame_ = 0;
    uint64_t frameCount_ = 0;
    std::deque<std::unique_ptr<CRenderState>> states_;  // top at the back
};

// The application's render context: made at start-up, deleted with the application.
CRenderContext* GetRenderContext();
void SetRenderContext(CRenderContext* context);

}  // namespace OstrinEngine
