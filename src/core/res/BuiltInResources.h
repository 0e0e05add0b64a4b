#pragma once
// The resource script built into the program: the particle animation "particles" and the custom
// cursors ("CursorDefault", "CursorActive", ...), whose pictures every game ships in its Data
// folder. Every resource is in resource group 1, so start-up pre-loads them all.
#include <cstdint>

namespace OstrinEngine {

// The script text and its length in bytes, for ostResourceManager::LoadScript(text, length).
const char* GetBuiltInResourceScript();
uint32_t GetBuiltInResourceScriptLength();

}  // namespace OstrinEngine
