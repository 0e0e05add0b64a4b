#pragma once
// The process-wide cache of textures and bitmap fonts loaded by file name (CResourceManager; not
// to be confused with the resource-script manager, ostResourceManager). The first request of a
// name loads it; later requests share it through counted handles. A texture is freed when its
// last handle goes, unless it was pre-cached; a font stays until the cache is purged.
//
// Textures are keyed by file name without regard to letter case or separator style, so every
// spelling of one file shares one texture; fonts are keyed by the name exactly as requested.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/OST.h"
#include "core/res/ValueHolderPointer.h"

namespace OstrinEngine {

class ostFont;

class CResourceManager {
public:
    using TextureHolder = CValueHolder<ostTexture>;
    using FontHolder = CValueHolder<ostFont*>;
    using TextureHandle = CValueHolderPointer<ostTexture, CResourceManager>;
    using FontHandle = CValueHolderPointer<ostFont*, CResourceManager>;

    // Created on the first call; lives as long as the process.
    static CResourceManager& Instance();

    // A handle on the texture of that file. A file that cannot be loaded still gives a valid
    // handle whose Get is null, and is not tried again while handles on it live. With keep the
    // texture stays cached after its last handle is gone ("PreCacheTexture"), when this request
    // is the one that loads it.
    TextureHandle GetTexture(const std::string& fileName, bool keep = false);
    // A handle on the font of that file; an invalid handle when there is no such file (nothing
    // is cached, so a later request tries again).
    FontHandle GetFont(const std::string& fileName);

    // The load step of GetTexture and ReloadTextures: the core's texture of the file, or null.
    ostTexture LoadTexture(const std::string& fileName);
    // What the cache does when a handle gives back a holder's last reference.
    void FreeTexture(TextureHolder* holder);
    void ReleaseFont(FontHolder* holder);
    static void LastReleased(TextureHolder* holder) { Instance().FreeTexture(holder); }
    static void LastReleased(FontHolder* holder) { Instance().ReleaseFont(holder); }
    // Drops the pre-cache reference of a kept texture, freeing it when no handle holds it.
    // Answers the references left (0 when freed or not cached).
    int ReleaseTexture(const std::string& fileName);
    // Reads every cached texture's file again into the same texture: handles stay valid.
    void ReloadTextures();
    int64_t GetTexturePixelCount();
    // Frees every texture and font. Handles that are still alive stay safe: their Get answers
    // null from then on.
    void Purge();

    void SetLogTextureLoading(bool on) { logLoading_ = on; }
    bool GetLogTextureLoading() const { return logLoading_; }

    size_t GetTextureCount();
    size_t GetFontCount();

    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;

private:
    struct TextureEntry {
        TextureHolder* holder = nullptr;
        bool kept = false;  // holds the pre-cache reference
    };

    CResourceManager() = default;
    ~CResourceManager();

    // Frees the entry's texture and its holder (under the cache lock).
    void DropTexture(std::unordered_map<std::string, TextureEntry>::iterator entry);

    std::unordered_map<std::string, TextureEntry> textures_;
    std::unordered_map<std::string, FontHolder*> fonts_;
    std::mutex mutex_;
    bool logLoading_ = false;
};

}  // namespace OstrinEngine
