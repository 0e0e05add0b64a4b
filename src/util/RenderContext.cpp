/*
 * Holds the render walk's frame counters and a stack of heap-allocated four-float states:
 * PushState adds a zeroed state on top, GetState and SetState act on the top, and an empty stack
 * makes them null or no-ops. SetRenderContext only stores the global pointer.
 */
#include "util/RenderContext.h"

namespace OstrinEngine {
namespace {
// The zero record that new states copy (the same zero rectangle GUI controls start from).
const float kDefaultState[4] = {0.0f, 0.0f, 0.0f, 0.0f};
}  // namespace

CRenderContext::CRenderState::CRenderState() {
    for (int i = 0; i < 4; ++i) values[i] = kDefaultState[i];
}

void CRenderContext::CRenderState::Set(float v0, float v1, float v2, float v3) {
    values[0] = v0;
    values[1] = v1;
    values[2] = v2;
    values[3] = v3;
}

void CRenderContext::NextFrame() {
    ++frameCount_;
    // From 0 the first call gives 1, and 1000 wraps to 1, so 0 is seen only before any frame.
    if (++frame_ > 1000) frame_ = 1;
}

void CRenderContext::PushState() { states_.push_back(std::make_unique<CRenderState>()); }

void CRenderContext::PopState() {
    if (!states_.empty()) states_.pop_back();
}

CRenderContext::CRenderState* CRenderContext::GetState() { return states_.empty() ? nullptr : states_.back().get(); }

void CRenderContext::SetState(float v0, float v1, float v2, float v3) {
    if (CRenderState* state = GetState()) state->Set(v0, v1, v2, v3);
}

namespace {
CRenderContext* g_renderContext = nullptr;
}

CRenderContext* GetRenderContext() { return g_renderContext; }
void SetRenderContext(CRenderContext* context) { g_renderContext = context; }

}  // namespace OstrinEngine
