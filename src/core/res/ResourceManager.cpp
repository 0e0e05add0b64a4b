#include "core/res/ResourceManager.h"

#include "base/ContentPath.h"
#include "core/res/REffect.h"
#include "core/res/RMusic.h"
#include "core/res/RResource.h"
#include "core/res/RScript.h"
#include "core/res/RStream.h"
#include "core/res/RStringTable.h"
#include "core/res/RTexture.h"
#include "core/res/ResourceScriptParser.h"

namespace OstrinEngine {
namespace {

ResAudioLoader* g_audioLoader = nullptr;
ResParticleFactory* g_particleFactory = nullptr;

// Script names are file names, and files are found without regard to letter case or separator
// style: two spellings of one file are one script.
std::string ScriptKey(const std::string& name) {
    return ToLowerPath(name);
}

}  // namespace

ostResourceManager::ostResourceManager(const char* scriptName) : core_(ostCreate()) {
    if (scriptName) LoadScript(scriptName);
}

ostResourceManager::~ostResourceManager() {
    Purge();
    core_->Release();
}

// --- Scripts -------------------------------------------------------------------------------

bool ostResourceManager::ReadScript(const std::string& name, std::string& text) {
    uint32_t size = 0;
    void* data = core_->Resource_Load(name.c_str(), &size);
    if (!data) return false;
    text.assign(static_cast<const char*>(data), size);
    core_->Resource_Free(data);
    return true;
}

void ostResourceManager::ParseScript(const std::string& name, const std::string& text) {
    AddRes(new RScript(name));
    ResourceScriptParser(*this, text, name).Parse();
}

bool ostResourceManager::LoadScript(const char* script, uint32_t size) {
    if (!script) return false;
    std::string name;
    std::string text;
    if (size) {
        name = "InternalScript";
        text.assign(script, size);
    } else {
        name = script;
        if (!ReadScript(name, text)) {
            core_->System_Log("Script '%s' not found.", name.c_str());
            return false;
        }
    }
    ParseScript(name, text);
    ForgetScripts();
    return true;
}

bool ostResourceManager::ChangeScript(const char* script, uint32_t size) {
    Purge();
    return LoadScript(script, size);
}

bool ostResourceManager::IsScriptParsed(const std::string& name) const {
    const std::string key = ScriptKey(name);
    for (const ResDesc* desc = lists_[RES_SCRIPT]; desc; desc = desc->next)
        if (ScriptKey(desc->name) == key) return true;
    return false;
}

bool ostResourceManager::IncludeScript(const std::string& name) {
    std::string text;
    if (!ReadScript(name, text)) return false;
    ParseScript(name, text);
    return true;
}

void ostResourceManager::ForgetScripts() {
    while (ResDesc* desc = lists_[RES_SCRIPT]) {
        lists_[RES_SCRIPT] = desc->next;
        delete desc;
    }
}

// --- The lists -----------------------------------------------------------------------------

ResDesc* ostResourceManager::FindRes(int kind, const std::string& name) const {
    for (ResDesc* desc = GetList(kind); desc; desc = desc->next)
        if (desc->name == name) return desc;
    return nullptr;
}

void ostResourceManager::AddRes(ResDesc* desc) {
    if (!desc) return;
    desc->next = lists_[desc->Kind()];
    lists_[desc->Kind()] = desc;
}

void ostResourceManager::Purge() {
    // Users first: particle systems hold their sprite, sprites and meshes their texture.
    for (int kind = RES_KINDS - 1; kind >= 0; --kind) {
        while (ResDesc* desc = lists_[kind]) {
            lists_[kind] = desc->next;
            desc->Free();
            delete desc;
        }
    }
}

void ostResourceManager::FreeAll() {
    for (int kind = RES_KINDS - 1; kind >= 0; --kind)
        for (ResDesc* desc = lists_[kind]; desc; desc = desc->next) desc->Free();
}

bool ostResourceManager::Precache() {
    bool ok = true;
    for (int kind = 0; kind < RES_KINDS; ++kind) {
        for (ResDesc* desc = lists_[kind]; desc; desc = desc->next) {
            if (ok && desc->resgroup == 1) ok = desc->Get(this) != 0;
        }
    }
    return ok;
}

// --- Lookups -------------------------------------------------------------------------------

uintptr_t ostResourceManager::GetDeclared(int kind, const std::string& name) {
    ResDesc* desc = FindRes(kind, name);
    return desc ? desc->Get(this) : 0;
}

namespace {

// A declared resource, else the file of that name; a descriptor is kept only when the file
// loaded, so a later request tries again.
template <class Desc>
uintptr_t GetOrLoad(ostResourceManager* manager, int kind, const std::string& name, int resgroup) {
    if (ResDesc* desc = manager->FindRes(kind, name)) return desc->Get(manager);
    auto* desc = new Desc;
    desc->name = desc->fileName = name;
    desc->resgroup = resgroup;
    if (!desc->Get(manager)) {
        delete desc;
        return 0;
    }
    manager->AddRes(desc);
    return desc->handle;
}

}  // namespace

void* ostResourceManager::GetResource(const std::string& name, int resgroup) {
    return reinterpret_cast<void*>(GetOrLoad<RResource>(this, RES_RESOURCE, name, resgroup));
}

ostTexture ostResourceManager::GetTexture(const std::string& name, int resgroup) {
    return reinterpret_cast<ostTexture>(GetOrLoad<RTexture>(this, RES_TEXTURE, name, resgroup));
}

ostAudioHandle ostResourceManager::GetEffect(const std::string& name, int resgroup) {
    return GetOrLoad<REffect>(this, RES_EFFECT, name, resgroup);
}

ostAudioHandle ostResourceManager::GetMusic(const std::string& name, int resgroup) {
    return GetOrLoad<RMusic>(this, RES_MUSIC, name, resgroup);
}

ostAudioHandle ostResourceManager::GetStream(const std::string& name, int resgroup) {
    return GetOrLoad<RStream>(this, RES_STREAM, name, resgroup);
}

ostStringTable* ostResourceManager::GetStringTable(const std::string& name, int resgroup) {
    return reinterpret_cast<ostStringTable*>(GetOrLoad<RStringTable>(this, RES_STRTABLE, name, resgroup));
}

ostTarget ostResourceManager::GetTarget(const std::string& name) {
    return reinterpret_cast<ostTarget>(GetDeclared(RES_TARGET, name));
}

ostSprite* ostResourceManager::GetSprite(const std::string& name) {
    return reinterpret_cast<ostSprite*>(GetDeclared(RES_SPRITE, name));
}

ostAnimation* ostResourceManager::GetAnimation(const std::string& name) {
    return reinterpret_cast<ostAnimation*>(GetDeclared(RES_ANIMATION, name));
}

ostFont* ostResourceManager::GetFont(const std::string& name) {
    return reinterpret_cast<ostFont*>(GetDeclared(RES_FONT, name));
}

ostBasicParticleSystem* ostResourceManager::GetParticleSystem(const std::string& name) {
    return reinterpret_cast<ostBasicParticleSystem*>(GetDeclared(RES_PARTICLE, name));
}

ostDistortionMesh* ostResourceManager::GetDistortionMesh(const std::string& name) {
    return reinterpret_cast<ostDistortionMesh*>(GetDeclared(RES_DISTORT, name));
}

// --- Hooks ---------------------------------------------------------------------------------

void ostResourceManager::SetAudioLoader(ResAudioLoader* loader) { g_audioLoader = loader; }
ResAudioLoader* ostResourceManager::GetAudioLoader() { return g_audioLoader; }
void ostResourceManager::SetParticleFactory(ResParticleFactory* factory) { g_particleFactory = factory; }
ResParticleFactory* ostResourceManager::GetParticleFactory() { return g_particleFactory; }

}  // namespace OstrinEngine
