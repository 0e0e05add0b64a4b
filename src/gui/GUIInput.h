#pragma once
// The input a control reads in its update: the mouse position taken at the start of the frame
// and the keys' states of the frame, from the entity manager's core. Tests install their own.
#include <vector>

namespace OstrinEngine {

// The mouse buttons as the keys a control reads (the system's virtual-key codes).
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;

class IGUIInput {
public:
    virtual ~IGUIInput() = default;
    virtual void GetMousePos(float* x, float* y) = 0;
    // Pressed in this frame, released in this frame, held now.
    virtual bool KeyDown(int key) = 0;
    virtual bool KeyUp(int key) = 0;
    virtual bool KeyHeld(int key) = 0;
    // The characters of the keys pressed in this frame, in order, as bytes of their script's code
    // page. A slow frame can hold several.
    virtual std::vector<int> GetChars() { return {}; }
};

// The installed input, else the core's (nothing pressed, mouse at 0,0 without a core).
IGUIInput& GetGUIInput();
// Null goes back to the core's.
void SetGUIInput(IGUIInput* input);

}  // namespace OstrinEngine
