#include "core/res/CResourceManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/ContentPath.h"
#include "core/CoreReference.h"
#include "core/gfx/Font.h"
#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {
namespace {

// Every "/" a "\\" and every letter lower-cased: one key for every spelling of a file.
std::string TextureKey(const std::string& name) {
    return ToLowerPath(name);
}

// Whether the file is on disk where the core looks first: relative to the game folder, resolved
// without regard to letter case.
bool IsFileOnDisk(OST* core, const std::string& name) {
    const std::string path = platform::Os().ResolvePath(core->Resource_MakePath(name.c_str()));
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Whether the name has a folder part and a file-name part (without its extension):
// "Data\\a.png" has both, "a.png" and "Data\\.png" do not.
bool HasFolderAndFileName(const std::string& name) {
    const size_t separator = name.find_last_of("/\\");
    if (separator == std::string::npos || separator == 0) return false;
    const std::string file = name.substr(separator + 1);
    const size_t dot = file.rfind('.');
    return !(dot == std::string::npos ? file : file.substr(0, dot)).empty();
}

}  // namespace

CResourceManager& CResourceManager::Instance() {
    // Never destroyed: handles anywhere may outlive every other object.
    static CResourceManager* instance = new CResourceManager;
    return *instance;
}

CResourceManager::~CResourceManager() { Purge(); }

// --- Textures ------------------------------------------------------------------------------

ostTexture CResourceManager::LoadTexture(const std::string& fileName) {
    if (logLoading_) CLog::Instance().Info("Loading " + fileName);
    const CoreReference core;
    ostTexture texture = nullptr;
    // A name with a folder may live in an attached pack; a bare name not on disk is not tried.
    if (IsFileOnDisk(core.Get(), fileName) || HasFolderAndFileName(fileName))
        texture = core->Texture_Load(fileName.c_str(), 0, false);
    return texture;
}

CResourceManager::TextureHandle CResourceManager::GetTexture(const std::string& fileName, bool keep) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = TextureKey(fileName);
    auto entry = textures_.find(key);
    if (entry == textures_.end()) {
        TextureEntry created;
        created.holder = new TextureHolder(LoadTexture(key));
        // Only the request that loads the texture can keep it: a pre-cache of a texture
        // already in use leaves it to go with its last handle.
        if (keep) {
            created.kept = true;
            created.holder->AddRef();
        }
        entry = textures_.emplace(key, created).first;
    }
    return TextureHandle(entry->second.holder);
}

void CResourceManager::DropTexture(std::unordered_map<std::string, TextureEntry>::iterator entry) {
    if (logLoading_) CLog::Instance().Info("Free " + entry->first);
    TextureHolder* holder = entry->second.holder;
    textures_.erase(entry);
    if (holder->value) CoreReference()->Texture_Free(holder->value);
    delete holder;
}

void CResourceManager::FreeTexture(TextureHolder* holder) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = std::find_if(textures_.begin(), textures_.end(),
                              [holder](const auto& item) { return item.second.holder == holder; });
    if (entry == textures_.end()) {
        // Left behind by a purge: its texture is already freed.
        delete holder;
        return;
    }
    // Asked for again between the last release and this call: it stays.
    if (holder->GetCount() > 0) return;
    DropTexture(entry);
}

int CResourceManager::ReleaseTexture(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = textures_.find(TextureKey(fileName));
    if (entry == textures_.end()) return 0;
    // Only the cache's own reference is dropped here; those of live handles are theirs.
    if (!entry->second.kept) return entry->second.holder->GetCount();
    entry->second.kept = false;
    const int left = entry->second.holder->Release();
    if (left > 0) return left;
    DropTexture(entry);
    return 0;
}

void CResourceManager::ReloadTextures() {
    std::lock_guard<std::mutex> lock(mutex_);
    const CoreReference core;
    for (auto& [key, entry] : textures_) {
        ostTexture fresh = LoadTexture(key);
        if (!fresh) continue;
        TextureHolder* holder = entry.holder;
        if (!holder->value) {
            // The file was missing before: the handles get the texture now.
            holder->value = fresh;
            continue;
        }
        // The pixels go into the cached texture, row by row over the size both have, so a file
        // that changed its size cannot make the copy run past either texture.
        const int cachedWidth = core->Texture_GetWidth(holder->value);
        const int freshWidth = core->Texture_GetWidth(fresh);
        const int width = std::min(cachedWidth, freshWidth);
        const int height = std::min(core->Texture_GetHeight(holder->value), core->Texture_GetHeight(fresh));
        uint32_t* target = core->Texture_Lock(holder->value, false);
        const uint32_t* source = core->Texture_Lock(fresh, true);
        if (target && source && width > 0) {
            for (int row = 0; row < height; ++row)
                std::memcpy(target + static_cast<size_t>(row) * cachedWidth,
                            source + static_cast<size_t>(row) * freshWidth, static_cast<size_t>(width) * 4);
        }
        if (source) core->Texture_Unlock(fresh);
        if (target) core->Texture_Unlock(holder->value);
        core->Texture_Free(fresh);
    }
}

int64_t CResourceManager::GetTexturePixelCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    const CoreReference core;
    int64_t total = 0;
    for (const auto& item : textures_) total += core->Texture_GetPixelCount(item.second.holder->value);
    return total;
}

size_t CResourceManager::GetTextureCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return textures_.size();
}

// --- Fonts ---------------------------------------------------------------------------------

CResourceManager::FontHandle CResourceManager::GetFont(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = fonts_.find(fileName);
    if (entry == fonts_.end()) {
        if (!IsFileOnDisk(CoreReference().Get(), fileName)) return FontHandle();
        auto* holder = new FontHolder(new ostFont(fileName, false));
        holder->AddRef();  // the cache's own: fonts stay until a purge
        entry = fonts_.emplace(fileName, holder).first;
    }
    return FontHandle(entry->second);
}

void CResourceManager::ReleaseFont(FontHolder* holder) {
    // A cached font never gets here (the cache holds a reference); a purged one has no entry
    // left and goes with its last handle.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& item : fonts_)
        if (item.second == holder) return;
    delete holder;
}

size_t CResourceManager::GetFontCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fonts_.size();
}

// --- Everything ----------------------------------------------------------------------------

void CResourceManager::Purge() {
    std::lock_guard<std::mutex> lock(mutex_);
    const CoreReference core;
    for (auto& item : textures_) {
        TextureHolder* holder = item.second.holder;
        if (holder->value) core->Texture_Free(holder->value);
        holder->value = nullptr;
        // Holders that live handles still point at go with the last of those handles.
        const int left = item.second.kept ? holder->Release() : holder->GetCount();
        if (left <= 0) delete holder;
    }
    textures_.clear();
    for (auto& item : fonts_) {
        FontHolder* holder = item.second;
        delete holder->value;
        holder->value = nullptr;
        if (holder->Release() <= 0) delete holder;
    }
    fonts_.clear();
}

}  // namespace OstrinEngine
