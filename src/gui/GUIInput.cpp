/*
 * Supplies controls with their input: a file-local adapter forwards each query to the core of the
 * current entity manager, and GetGUIInput hands out an installed replacement when one is set, else
 * that adapter.
 */
#include "gui/GUIInput.h"

#include "core/OST.h"
#include "scene/EntityManager.h"

namespace OstrinEngine {
namespace {

class CoreInput final : public IGUIInput {
public:
    // Zeroed first, so without a manager or core the mouse reads 0,0.
    void GetMousePos(float* x, float* y) override {
        *x = *y = 0.0f;
        if (OST* core = Core()) core->Input_GetMousePos(x, y);
    }
    bool KeyDown(int key) override { return Core() && Core()->Input_KeyDown(key); }
    bool KeyUp(int key) override { return Core() && Core()->Input_KeyUp(key); }
    bool KeyHeld(int key) override { return Core() && Core()->Input_GetKeyState(key); }
    std::vector<int> GetChars() override { return Core() ? Core()->Input_GetChars() : std::vector<int>{}; }

private:
    // Looked up on every call, so a changed or vanished manager or core is followed; null when
    // either is missing.
    static OST* Core() {
        CEntityManager* manager = CEntityManager::Current();
        return manager ? manager->GetCore() : nullptr;
    }
};

CoreInput g_coreInput;
IGUIInput* g_input = nullptr;

}  // namespace

IGUIInput& GetGUIInput() { return g_input ? *g_input : g_coreInput; }
void SetGUIInput(IGUIInput* input) { g_input = input; }

}  // namespace OstrinEngine
