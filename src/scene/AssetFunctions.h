#pragma once
// What scripts do with pictures, textures and fonts ahead of the scene: make and free their own
// animations, combine a picture with an alpha mask, fill the texture and font cache, adjust a
// cached font, and list the tool pictures of an inventory folder.
#include <string>
#include <vector>

namespace OstrinEngine {

class CAnimation;
class CAnimationEffector;
class ostVector;

// A script's own animation: `frames` frames at `fps` cut from the rectangle (x, y, w, h) of the
// cached texture of the file (a ".png" that does not load is tried as ".dds"). A texture that
// does not load still gives an animation, without a picture.
CAnimation* CreateScriptAnimation(const std::string& fileName, float x, float y, float w, float h, int frames,
                                  float fps);
// Releases the pictures of an animation that CreateScriptAnimation made, once; any other
// animation, or a second call, is refused with a log line. Null does nothing. True when released.
bool DeleteScriptAnimation(CAnimation* animation);

// Each target pixel's alpha becomes the red of the mask pixel at the same place; colours stay.
// Only where both textures have pixels: a smaller mask leaves the rest of the target as it was.
// Nothing happens with a null argument or where a texture is missing or cannot be locked.
void ApplyAlphaMap(CAnimation* target, CAnimation* mask);

// Adds steps + 1 keys to the effector's x and y tracks along the cubic curve from p0 to p2 (p1
// the control point next to p0, p3 the one next to p2), at times t * timeScale + timeOffset for
// t = 0, 1/steps, ... accumulated in single precision. Steps 0 gives one key at t = 0; a null
// effector does nothing; more than 10000 steps are cut to that, with a warning.
void MakePositionKeysBySpline(CAnimationEffector* effector, const ostVector& p0, const ostVector& p1,
                              const ostVector& p2, const ostVector& p3, unsigned int steps, float timeScale,
                              float timeOffset);

// Normalises an angle into [0, 2 pi). Infinite and undefined angles are left as they are.
void FixAngle(float& angle);

// Loads the texture into the cache and keeps it there. True whether or not the file loaded.
bool PreCacheTexture(const std::string& fileName);
// PreCacheTexture of every regular file directly in the folder, in the order the platform
// lists them. A folder that cannot be listed throws the file-system error.
void PreCacheDirectory(const std::string& folder);
// Loads the font into the cache, which keeps it.
void PreCacheFont(const std::string& fileName);
// Tracking, spacing and colour (a colour text, see ParseColorString) of the cached font of
// that file; a file that is no font changes nothing.
void SetFontSettings(const std::string& fileName, float tracking, float spacing,
                     const std::string& color = "0xFFFFFFFF");
void SetLogTextureLoading(bool on);

// A tool of an inventory folder and its two pictures (full paths, empty when none was found).
struct SToolInfo {
    std::string toolName;
    std::string toolInvPath;
    std::string toolWindowPath;
    std::string reserved;
};
using ToolInfoList = std::vector<SToolInfo>;

// The tools whose pictures lie in the folder, found by the suffixes of the picture names
// (without regard to letter case). The first listing of a folder text is kept for the life of
// the process and answered again whatever the suffixes; a missing folder gives an empty list.
const ToolInfoList& ParseToolsDirectory(const std::string& folder, const std::string& inventorySuffix = "InvIcon",
                                        const std::string& windowSuffix = "WndIcon");

}  // namespace OstrinEngine
