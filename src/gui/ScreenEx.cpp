#include "gui/ScreenEx.h"

#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"
#include "util/Log.h"

namespace OstrinEngine {

CScreenEx::CScreenEx(const std::string& name) : CScreenEntity(name) { CEntityManager::Enqueue(this); }

CScreenEx::~CScreenEx() {
    // The delegate's own code runs here; whatever it throws stays here.
    try {
        if (!finished_) {
            finished_ = true;
            OnFinish();
            if (delegate_) delegate_->OnScreenFinished(this);
        }
        if (delegate_) delegate_->OnScreenDestroyed(this);
    } catch (const std::exception& e) {
        CLog::Instance().Error(std::string("A dying screen's report failed: ") + e.what());
    } catch (...) {
        CLog::Instance().Error("A dying screen's report failed.");
    }
    delegate_ = nullptr;
}

void CScreenEx::Update(float dt) {
    CScreenEntity::Update(dt);
    if (!timerPaused_) timer_.Update(dt);
}

void CScreenEx::Show() {
    OnShow();
    ScreenShow();
}

void CScreenEx::ScreenDestroy() {
    CScreenEntity::ScreenDestroy();
    Finish();
    StopChildren();
}

void CScreenEx::Finish() {
    if (finished_) return;
    finished_ = true;
    OnFinish();
    if (delegate_) delegate_->OnScreenFinished(this);
}

bool CScreenEx::AttachElement(CEntity* entity) {
    if (!entity) return false;
    // Registered: a new entity joins the manager; one the manager only kept (a script-made text,
    // rendered entity or particle system) is updated from now on. An entity registered already
    // is attached only, so that it is still updated, drawn and deleted once.
    bool registered = false;
    if (!entity->IsOwnedByManager()) {
        CEntityManager::Enqueue(entity);
        registered = true;
    } else {
        registered = CEntityManager::EnqueueAdopted(entity);
    }
    if (!registered)
        CLog::Instance().Warning("AttachElement: \"" + entity->GetName() +
                                  "\" is registered already; it is attached only.");
    entity->AttachTo(this);
    return registered;
}

void CScreenEx::OnButtonMouseEnter(const std::string& name) {
    CScriptManager::Instance().CallFunction("ScreenButtonMouseEnter", name);
}

void CScreenEx::OnButtonMouseLeave(const std::string& name) {
    CScriptManager::Instance().CallFunction("ScreenButtonMouseLeave", name);
}

void CScreenEx::ReleaseScreenFocus() {
    if (CEntityManager* manager = CEntityManager::Current()) manager->ReleaseFocus(this);
}

void CScreenEx::TakeScreenFocus() {
    if (CEntityManager* manager = CEntityManager::Current()) manager->SetFocusTo(this);
}

CScreenEx* CreateScreen() { return new CScreenEx(""); }

}  // namespace OstrinEngine
