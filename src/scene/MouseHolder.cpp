#include "scene/MouseHolder.h"

#include <utility>

#include "core/OST.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {
CMouseHolder* g_instance = nullptr;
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
    syncCursor_ = false;
    float x = GetX(), y = GetY();
    if (OST* core = Core()) core->Input_GetMousePos(&x, &y);
    SetXY(x, y);
    syncCursor_ = true;
}

void CMouseHolder::OnPositionChanged() {
    if (!syncCursor_) return;
    if (OST* core = Core())
        if (core->System_IsActive()) core->Input_SetMousePos(GetX(), GetY());
    if (Sink()) Sink()(GetX(), GetY());
}

}  // namespace OstrinEngine
