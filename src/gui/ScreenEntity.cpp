/*
 * Fades a screen control and everything attached to it in and out as one unit. ScreenShow,
 * ScreenHide and ScreenDestroy only set the fade flags and start or stop the children. Update then
 * moves the opacity each frame; when a fade-out reaches 0 it hides the screen and either destroys
 * or pauses it. Stop and Go touch only the children that stop with a screen, while ScreenShow
 * resumes every child.
 */
#include "gui/ScreenEntity.h"

#include "media/StopsWithScreen.h"

namespace OstrinEngine {
namespace {

// A copy of the children: a child's Stop or Go may detach children.
template <class F>
void ForEachChild(const CEntity& parent, F&& f) {
    const std::vector<CEntity*> children = parent.GetChildren();
    for (CEntity* child : children) f(child);
}

bool StopsWithScreen(CEntity* entity) { return dynamic_cast<IStopsWithScreen*>(entity) != nullptr; }

}  // namespace

CScreenEntity::CScreenEntity(const std::string& name) { SetName(name); }

void CScreenEntity::ScreenShow() {
    fadingIn_ = true;
    fadingOut_ = false;
    CEntity::Show();
    CEntity::Go();
    // Every child resumes here, not only those that stop with a screen.
    ForEachChild(*this, [](CEntity* child) { child->Go(); });
}

void CScreenEntity::ScreenHide() {
    fadingOut_ = true;
    fadingIn_ = false;
    StopChildren();
}

void CScreenEntity::ScreenDestroy() {
    // Set before the hide, so the Update that ends the fade-out destroys the screen instead of
    // pausing it.
    destroyAfterHide_ = true;
    ScreenHide();
}

void CScreenEntity::StopChildren() {
    ForEachChild(*this, [](CEntity* child) { child->Stop(); });
}

void CScreenEntity::Stop() {
    CEntity::Stop();
    ForEachChild(*this, [](CEntity* child) {
        if (StopsWithScreen(child)) child->Stop();
    });
}

void CScreenEntity::Go() {
    CEntity::Go();
    ForEachChild(*this, [](CEntity* child) {
        if (StopsWithScreen(child)) child->Go();
    });
}

void CScreenEntity::Update(float dt) {
    float a = GetScrOpacity();
    if (fadingIn_) {
        a += fadeSpeed_ * dt;
        SetOpacity(a);
        // Example: at speed 2 and dt 0.1, opacity 0.5 becomes 0.7; the fade-in ends on the frame
        // that reaches 1 or more.
        if (a >= 1.0f) fadingIn_ = false;
    }
    if (fadingOut_) {
        a -= fadeSpeed_ * dt;
        SetOpacity(a);
        // Ends at or below 0, so an overshoot below 0 still ends the fade.
        if (a <= 0.0f) {
            fadingOut_ = false;
            CEntity::Hide();
            if (destroyAfterHide_)
                Destroy();
            else
                CEntity::Stop();
        }
    }
}

}  // namespace OstrinEngine
