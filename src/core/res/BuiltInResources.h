#pragma once
// The resource script built into the program: what the engine itself draws before and besides
// any game content (the engine's cursor sprite "Cursor" and the default custom cursor
// "CursorDefault"). Every resource is in resource group 1, so start-up pre-loads them all.
#include <cstdint>

namespace OstrinEngine {

// The script text and its length in bytes, for ostResourceManager::LoadScript(text, length).
const char* GetBuiltInResourceScript();
uint32_t GetBuiltInResourceScriptLength();

}  // namespace OstrinEngine
