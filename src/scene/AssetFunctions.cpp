/*
 * Script-facing asset helpers built on the resource manager singleton: making and releasing script
 * animations, with a ".dds" fallback for a missing ".png" picture, copying a mask byte into a
 * texture's top byte through locked surfaces, wrapping angles into [0, 2π), precaching textures,
 * folders and fonts, setting font metrics, and making X/Y position keys along a cubic curve.
 * ParseToolsDirectory pairs inventory and window pictures by tool name and keeps each folder's
 * list in a process-wide map, so a folder is scanned only on its first call. LockedTexture ties
 * each lock to a scope, so every exit unlocks.
 */
#include "scene/AssetFunctions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "base/CaseFold.h"
#include "core/CoreReference.h"
#include "core/gfx/Font.h"
#include "core/res/CResourceManager.h"
#include "core/gfx/Vector.h"
#include "platform/Platform.h"
#include "scene/EffectorAnimation.h"
#include "scene/SceneAnimation.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;

// Case-sensitive tail match; an empty end matches any text.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compares only the last end.size() characters, through EqualIgnoringCase.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && EqualIgnoringCase(text.substr(text.size() - end.size()), end);
}

// The regular files directly in a content folder, in the platform's order, by full path.
template <class Visit>
void ForEachFileIn(const std::string& folder, Visit visit) {
    // This overload takes no error_code, so a missing or unreadable folder throws
    // fs::filesystem_error; ParseToolsDirectory checks is_directory first, PreCacheDirectory does
    // not.
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::Os().ResolvePath(folder)))
        if (entry.is_regular_file()) visit(entry.path());
}

// Both surfaces locked whole; released on every path out.
class LockedTexture {
public:
    // A null texture leaves pixels_ null, so IsLocked is false and the destructor unlocks nothing.
    LockedTexture(OST* core, ostTexture texture, bool readOnly) : core_(core), texture_(texture) {
        if (texture_) {
            pixels_ = core_->Texture_Lock(texture_, readOnly);
            pitch_ = core_->Texture_GetWidth(texture_);
            height_ = core_->Texture_GetHeight(texture_);
        }
    }
    ~LockedTexture() {
        if (pixels_) core_->Texture_Unlock(texture_);
    }
    LockedTexture(const LockedTexture&) = delete;
    LockedTexture& operator=(const LockedTexture&) = delete;

    // The offset is computed in size_t so that y times the row width cannot overflow int on large
    // surfaces.
    uint32_t* Row(int y) const { return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(pitch_); }
    bool IsLocked() const { return pixels_ != nullptr; }
    int Width() const { return pitch_; }  // rows are one surface width apart
    int Height() const { return height_; }

private:
    OST* core_;
    ostTexture texture_;
    uint32_t* pixels_ = nullptr;
    int pitch_ = 0, height_ = 0;
};

// 2π rounded to float; FixAngle keeps angles in [0, kTwoPi).
constexpr float kTwoPi = 6.2831855f;

}  // namespace

CAnimation* CreateScriptAnimation(const std::string& fileName, float x, float y, float w, float h, int frames,
                                  float fps) {
    CResourceManager& cache = CResourceManager::Instance();
    CAnimation::TextureHandle texture = cache.GetTexture(fileName, false);
    // Only a ".png" name gets a second try: "ui/cursor.png" is retried as "ui/cursor.dds".
    if (!texture.Get() && EndsWith(fileName, ".png"))
        texture = cache.GetTexture(fileName.substr(0, fileName.size() - 4) + ".dds", false);
    // The animation is still built, holding an empty texture handle, after the author is told.
    if (!texture.Get()) TellAuthorOfMissingPicture("CreateAnimation", fileName);
    auto* animation = new CAnimation(frames, fps, TexelMeasure(x), TexelMeasure(y), TexelMeasure(w), TexelMeasure(h),
                                     texture);
    // The warning in DeleteScriptAnimation shows that release depends on the animation having been
    // made here.
    animation->MarkScriptOwned();
    return animation;
}

// True only when ReleaseScriptPictures succeeds; null, an already released animation or one not
// made by CreateScriptAnimation give false. The CAnimation object itself is not deleted here.
bool DeleteScriptAnimation(CAnimation* animation) {
    if (!animation) return false;
    if (animation->IsScriptReleased()) {
        CLog::Instance().Warning("DeleteAnimation: the animation was deleted already");
        return false;
    }
    if (!animation->ReleaseScriptPictures()) {
        CLog::Instance().Warning("DeleteAnimation: the animation was not made by CreateAnimation; left alone");
        return false;
    }
    return true;
}

void ApplyAlphaMap(CAnimation* target, CAnimation* mask) {
    if (!target || !mask) return;
    const ostTexture targetTexture = target->GetTexture(), maskTexture = mask->GetTexture();
    if (!targetTexture || !maskTexture) return;
    const CoreReference core;
    {
        LockedTexture out(core.Get(), targetTexture, false);
        // One texture as its own mask is read where it is written; it cannot be locked twice.
        const bool same = maskTexture == targetTexture;
        LockedTexture in(core.Get(), same ? ostTexture() : maskTexture, true);
        // When target and mask are one texture, source refers to out, and in holds no texture and
        // never locks.
        const LockedTexture& source = same ? out : in;
        if (out.IsLocked() && source.IsLocked()) {
            // Only the overlap is written: a 256x128 target with a 128x256 mask has its 128x128
            // corner changed.
            const int width = std::min(out.Width(), source.Width());
            const int height = std::min(out.Height(), source.Height());
            for (int y = 0; y < height; ++y) {
                uint32_t* row = out.Row(y);
                const uint32_t* maskRow = source.Row(y);
                // Mask bits 16 to 23 become the target's top byte, and its low three bytes stay:
                // mask 0x00804020 over target 0xFF112233 gives 0x80112233.
                for (int x = 0; x < width; ++x) row[x] = ((maskRow[x] & 0x00FF0000u) << 8) | (row[x] & 0x00FFFFFFu);
            }
        }
    }
}

void FixAngle(float& angle) {
    // NaN and infinities are left unchanged.
    if (!std::isfinite(angle)) return;
    // One remainder instead of adding 2 pi step by step, which never ends for huge angles.
    if (angle < 0.0f || angle >= kTwoPi) angle = std::fmod(angle, kTwoPi);
    // fmod keeps the sign of its input, so -1 stays -1 and becomes about 5.2832 here.
    if (angle < 0.0f) angle += kTwoPi;
    // fmod never returns kTwoPi, but a tiny negative such as -1e-8 plus kTwoPi rounds to exactly
    // kTwoPi in float; that case becomes 0.
    if (angle >= kTwoPi) angle = 0.0f;
}

bool PreCacheTexture(const std::string& fileName) {
    return CResourceManager::Instance().GetTexture(fileName, true).IsValid();
}

void PreCacheDirectory(const std::string& folder) {
    // Every regular file is tried, whatever its extension; each result is ignored.
    ForEachFileIn(folder, [](const fs::path& file) { PreCacheTexture(file.string()); });
}

// The returned handle is dropped; whether the font stays loaded is up to the resource manager.
void PreCacheFont(const std::string& fileName) { CResourceManager::Instance().GetFont(fileName); }

// An unknown font does nothing; the other settings are only applied when the font is found.
void SetFontSettings(const std::string& fileName, float tracking, float spacing, const std::string& color) {
    const CResourceManager::FontHandle handle = CResourceManager::Instance().GetFont(fileName);
    ostFont* font = handle.Get();
    if (!font) return;
    font->SetTracking(tracking);
    font->SetSpacing(spacing);
    font->SetColor(ParseColorString(color));
}

void SetLogTextureLoading(bool on) { CResourceManager::Instance().SetLogTextureLoading(on); }

const ToolInfoList& ParseToolsDirectory(const std::string& folder, const std::string& inventorySuffix,
                                        const std::string& windowSuffix) {
    // Kept for the life of the process: scripts hold references into it. Only texts, so there
    // is nothing to release at the end.
    static auto* cache = new std::map<std::string, ToolInfoList>;
    // The key is the folder text alone: a later call with the same folder but other suffixes gets
    // the first list, and a missing folder's empty list is kept as well.
    const auto found = cache->find(folder);
    if (found != cache->end()) return found->second;

    ToolInfoList tools;
    std::error_code error;
    if (fs::is_directory(platform::Os().ResolvePath(folder), error)) {
        ForEachFileIn(folder, [&](const fs::path& file) {
            const std::string stem = file.stem().string();
            // Points at the field the file fills. The inventory suffix is tested first, so a stem
            // matching both suffixes counts as inventory.
            std::string SToolInfo::*place;
            size_t suffixLength;
            if (EndsWithIgnoringCase(stem, inventorySuffix)) {
                place = &SToolInfo::toolInvPath;
                suffixLength = inventorySuffix.size();
            } else if (EndsWithIgnoringCase(stem, windowSuffix)) {
                place = &SToolInfo::toolWindowPath;
                suffixLength = windowSuffix.size();
            } else {
                return;
            }
            // With suffix "_inv", "Hammer_INV.png" gives stem "Hammer_INV" and name "Hammer"; a
            // later "Hammer_win.png" fills the same entry's window path.
            const std::string name = stem.substr(0, stem.size() - suffixLength);
            for (SToolInfo& tool : tools) {
                // Names compare case-sensitively, so "hammer" and "Hammer" become two tools; a
                // second file of the same name and kind overwrites the path.
                if (tool.toolName == name) {
                    tool.*place = file.string();
                    return;
                }
            }
            SToolInfo tool;
            tool.toolName = name;
            tool.*place = file.string();
            tools.push_back(tool);
        });
    }
    // std::map never moves its nodes, so the returned reference stays valid as other folders are
    // added.
    return cache->emplace(folder, std::move(tools)).first->second;
}

void MakePositionKeysBySpline(CAnimationEffector* effector, const ostVector& p0, const ostVector& p1,
                              const ostVector& p2, const ostVector& p3, unsigned int steps, float timeScale,
                              float timeOffset) {
    if (!effector) return;
    // A negative count from a script arrives as some four billion steps: more keys than any
    // animation has frames are never useful.
    constexpr unsigned int kMaxSteps = 10000;
    if (steps > kMaxSteps) {
        CLog::Instance().Warning("MakePositionKeysBySpline: " + std::to_string(steps) + " steps cut to " +
                                  std::to_string(kMaxSteps) + ".");
        steps = kMaxSteps;
    }
    // Steps 0 divides by zero into an infinite step; only the key at t = 0 is made then.
    const float step = 1.0f / static_cast<float>(steps);
    float t = 0.0f;
    // The counter is 64-bit so that i <= steps ends even when steps is the largest unsigned value;
    // steps 4 gives five keys per track, at t 0, 0.25, 0.5, 0.75 and 1.
    for (unsigned long long i = 0; i <= steps; ++i) {
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
        // p3 weighs in as the second control point and p2 as the end, so the curve runs from p0 to
        // p2.
        const float x = p0.x * a + p1.x * b + p3.x * c + p2.x * d;
        const float y = p0.y * a + p1.y * b + p3.y * c + p2.y * d;
        const float time = t * timeScale + timeOffset;
        effector->SetKey(CAnimationEffector::kTrackX, time, x);
        effector->SetKey(CAnimationEffector::kTrackY, time, y);
        t += step;
    }
}

}  // namespace OstrinEngine
