#pragma once
// The input a control reads in its update: the mouse position taken at the start of the frame
// and the keys' states of the frame, from the entity manager's core. Tests install their own.
namespace OstrinEngine {

class IGUIInput {
public:
    virtual ~IGUIInput() = default;
    virtual void GetMousePos(float* x, float* y) = 0;
    // Pressed in this frame, released in this frame, held now.
    virtual bool KeyDown(int key) = 0;
    virtual bool KeyUp(int key) = 0;
    virtual bool KeyHeld(int key) = 0;
    // The character of the key pressed in this frame, as a byte of its script's code page; 0 none.
    virtual int GetChar() { return 0; }
};

// The installed input, else the core's (nothing pressed, mouse at 0,0 without a core).
IGUIInput& GetGUIInput();
// Null goes back to the core's.
void SetGUIInput(IGUIInput* input);

}  // namespace OstrinEngine
