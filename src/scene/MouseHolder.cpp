/*
 * Keeps the one mouse holder entity, made and queued on first use. Each update copies the core's
 * mouse position into the entity with cursor syncing switched off. Any other move pushes the
 * position, clamped, to the system cursor while the window is active and to the installed sink.
 */
#include "scene/MouseHolder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/OST.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {
CMouseHolder* g_instance = nullptr;
// A function-local static, so the sink exists from its first use whatever order the statics start
// in.
std::function<void(float, float)>& Sink() {
    static std::function<void(float, float)> sink;
    return sink;
}
OST* Core() {
    const CEntityManager* manager = CEntityManager::Current();
    return manager ? manager->GetCore() : nullptr;
}
}  // namespace

CMouseHolder::CMouseHolder() {
    SetVisible(false);
}

CMouseHolder::~CMouseHolder() {
    if (g_instance == this) g_instance = nullptr;
}

CMouseHolder& CMouseHolder::Instance() {
    if (!g_instance) {
        g_instance = new CMouseHolder();
        CEntityManager::Enqueue(g_instance);
    }
    return *g_instance;
}

void CMouseHolder::SetMousePositionSink(std::function<void(float, float)> sink) { Sink() = std::move(sink); }

void CMouseHolder::Update(float) {
    // Off while copying the core's position, so OnPositionChanged does not write it back to the
    // cursor or the sink; on again afterwards so a script's move does.
    syncCursor_ = false;
    float x = GetX(), y = GetY();
    if (OST* core = Core()) core->Input_GetMousePos(&x, &y);
    SetXY(x, y);
    syncCursor_ = true;
}

void CMouseHolder::OnPositionChanged() {
    if (!syncCursor_) return;
    // The cursor stands on whole pixels: a position that is not a number moves nothing, one
    // beyond any screen stops at a bound every pixel count holds.
    constexpr float kFarthest = 16777216.0f;
    const float x = GetX(), y = GetY();
    if (std::isnan(x) || std::isnan(y)) return;
    const float cx = std::clamp(x, -kFarthest, kFarthest), cy = std::clamp(y, -kFarthest, kFarthest);
    if (OST* core = Core())
        if (core->System_IsActive()) core->Input_SetMousePos(cx, cy);
    if (Sink()) Sink()(cx, cy);
}

}  // namespace OstrinEngine
