#include "core/res/BuiltInResources.h"

#include <cstring>

namespace OstrinEngine {
namespace {

// One arrow picture serves both: the engine's plain cursor sprite shows its first frame, the
// custom cursor animates the strip.
const char kBuiltInResourceScript[] =
    ";Cursors\r\n"
    "Texture CursorDefault\r\n"
    "{\r\n"
    " filename = \"Data\\Textures\\Cursors\\Arrow.png\"\r\n"
    " resgroup = 1\r\n"
    "}\r\n"
    "\r\n"
    "Sprite Cursor\r\n"
    "{\r\n"
    " texture = CursorDefault\r\n"
    " rect = 0,0,32,32\r\n"
    " hotspot = 0,0\r\n"
    " resgroup = 1\r\n"
    "}\r\n"
    "\r\n"
    "Animation CursorDefault\r\n"
    "{\r\n"
    " texture = CursorDefault\r\n"
    " rect = 0,0,32,32\r\n"
    " hotspot = 0,0\r\n"
    " frames = 1\r\n"
    " fps = 1\r\n"
    " mode = FORWARD,LOOP\r\n"
    " resgroup = 1\r\n"
    "}\r\n";

}  // namespace

const char* GetBuiltInResourceScript() { return kBuiltInResourceScript; }

uint32_t GetBuiltInResourceScriptLength() { return static_cast<uint32_t>(std::strlen(kBuiltInResourceScript)); }

}  // namespace OstrinEngine
