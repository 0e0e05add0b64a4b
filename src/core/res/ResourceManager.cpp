/*
 * Keeps one singly linked list of descriptors per kind in lists_, each new one pushed on the
 * front, and answers every request by searching a list and asking the found descriptor to Get its
 * resource. LoadScript records each script read as an RScript descriptor and hands its text to a
 * ResourceScriptParser, which calls back into AddRes, FindRes and, for Include, IncludeScript,
 * which records and parses the next script the same way. Purge and FreeAll walk the lists from the
 * last kind to the first, and the two hooks live in file-wide pointers that every manager shares.
 */
#include "core/res/ResourceManager.h"

#include "base/ContentPath.h"
#include "core/res/RAnimation.h"
#include "core/res/RDistort.h"
#include "core/res/REffect.h"
#include "core/res/RFont.h"
#include "core/res/RMusic.h"
#include "core/res/RParticle.h"
#include "core/res/RResource.h"
#include "core/res/RScript.h"
#include "core/res/RStream.h"
#include "core/res/RStringTable.h"
#include "core/res/RTarget.h"
#include "core/res/RTexture.h"
#include "core/res/ResourceScriptParser.h"

namespace OstrinEngine {
namespace {

// One pair for the whole program, set and read only through the static hooks at the end of this
// file.
ResAudioLoader* g_audioLoader = nullptr;
ResParticleFactory* g_particleFactory = nullptr;

// Script names are file names, and files are found without regard to letter case or separator
// style: two spellings of one file are one script.
std::string ScriptKey(const std::string& name) {
    return ToLowerPath(name);
}

}  // namespace

ostResourceManager::ostResourceManager(const char* scriptName) {
    // A failed load only logs and returns false, so the manager is still usable, just empty.
    if (scriptName) LoadScript(scriptName);
}

ostResourceManager::~ostResourceManager() { Purge(); }

// --- Scripts -------------------------------------------------------------------------------

bool ostResourceManager::ReadScript(const std::string& name, std::string& text) {
    uint32_t size = 0;
    void* data = core_->Resource_Load(name.c_str(), &size);
    if (!data) return false;
    // Resource_Load hands back core memory with its size; the text is copied out so that memory
    // can be freed at once, and no terminating '\0' is needed.
    text.assign(static_cast<const char*>(data), size);
    core_->Resource_Free(data);
    return true;
}

void ostResourceManager::ParseScript(const std::string& name, const std::string& text) {
    // The script is recorded before its text is parsed, so an Include of itself, directly or
    // through another script, is found by IsScriptParsed and reported instead of read again.
    AddRes(new RScript(name));
    ResourceScriptParser(*this, text, name).Parse();
}

bool ostResourceManager::LoadScript(const char* script, uint32_t size) {
    if (!script) return false;
    std::string name;
    std::string text;
    // A nonzero size means script points at the text itself; zero means it is a file name.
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
    // Dropping the record here, after every include of this load, is what lets a later LoadScript
    // read the same file again; its declarations then meet the parser's duplicate check and are
    // dropped.
    ForgetScripts();
    return true;
}

bool ostResourceManager::ChangeScript(const char* script, uint32_t size) {
    // Everything is purged before the new script is tried, so after a failed load the manager is
    // empty.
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
        // Each descriptor is unlinked before it is freed and deleted, so the list never points at
        // a deleted one.
        while (ResDesc* desc = lists_[kind]) {
            lists_[kind] = desc->next;
            desc->Free();
            delete desc;
        }
    }
}

void ostResourceManager::FreeAll() {
    // Same reverse order as Purge; the descriptors stay linked and each later Get makes its
    // resource again.
    for (int kind = RES_KINDS - 1; kind >= 0; --kind)
        for (ResDesc* desc = lists_[kind]; desc; desc = desc->next) desc->Free();
}

bool ostResourceManager::Precache() {
    bool ok = true;
    for (int kind = 0; kind < RES_KINDS; ++kind) {
        for (ResDesc* desc = lists_[kind]; desc; desc = desc->next) {
            // Kinds go from first to last, so textures are made before the sprites and meshes
            // after them; once ok is false the && stops further Get calls while the loops run out.
            if (ok && desc->resgroup == 1) ok = desc->Get(this);
        }
    }
    return ok;
}

// --- Lookups -------------------------------------------------------------------------------

namespace {

// The descriptor of that kind and name with its resource made, or null when either cannot be had.
// The cast is sound because every list holds descriptors of its own kind only.
template <class Desc>
Desc* Created(ostResourceManager* manager, int kind, const std::string& name) {
    ResDesc* desc = manager->FindRes(kind, name);
    return desc && desc->Get(manager) ? static_cast<Desc*>(desc) : nullptr;
}

// A declared resource, else the file of that name; a descriptor is kept only when the file
// loaded, so a later request tries again.
template <class Desc>
Desc* CreatedOrLoaded(ostResourceManager* manager, int kind, const std::string& name, int resgroup) {
    // For a declared name the resgroup argument is ignored and the declaration's own group stays.
    // Example: GetTexture("a.png", 1) for an undeclared name makes a descriptor whose name and
    // file are both "a.png", in group 1.
    if (manager->FindRes(kind, name)) return Created<Desc>(manager, kind, name);
    auto* desc = new Desc;
    desc->name = desc->fileName = name;
    desc->resgroup = resgroup;
    if (!desc->Get(manager)) {
        delete desc;
        return nullptr;
    }
    manager->AddRes(desc);
    return desc;
}

}  // namespace

void* ostResourceManager::GetResource(const std::string& name, int resgroup) {
    // The pointer stays owned by the descriptor and is freed through it by FreeAll, Purge or the
    // manager's destruction.
    const RResource* desc = CreatedOrLoaded<RResource>(this, RES_RESOURCE, name, resgroup);
    return desc ? desc->Data() : nullptr;
}

ostTexture ostResourceManager::GetTexture(const std::string& name, int resgroup) {
    const RTexture* desc = CreatedOrLoaded<RTexture>(this, RES_TEXTURE, name, resgroup);
    return desc ? desc->Texture() : nullptr;
}

ostAudioHandle ostResourceManager::GetEffect(const std::string& name, int resgroup) {
    const REffect* desc = CreatedOrLoaded<REffect>(this, RES_EFFECT, name, resgroup);
    // Without a registered audio loader Get fails, so an undeclared sound is not kept and 0 comes
    // back; the same holds for music and streams.
    return desc ? desc->Handle() : 0;
}

ostAudioHandle ostResourceManager::GetMusic(const std::string& name, int resgroup) {
    const RMusic* desc = CreatedOrLoaded<RMusic>(this, RES_MUSIC, name, resgroup);
    return desc ? desc->Handle() : 0;
}

ostAudioHandle ostResourceManager::GetStream(const std::string& name, int resgroup) {
    const RStream* desc = CreatedOrLoaded<RStream>(this, RES_STREAM, name, resgroup);
    return desc ? desc->Handle() : 0;
}

ostStringTable* ostResourceManager::GetStringTable(const std::string& name, int resgroup) {
    const RStringTable* desc = CreatedOrLoaded<RStringTable>(this, RES_STRTABLE, name, resgroup);
    return desc ? desc->Table() : nullptr;
}

ostTarget ostResourceManager::GetTarget(const std::string& name) {
    // Created only: an unknown name gives null without touching any file.
    const RTarget* desc = Created<RTarget>(this, RES_TARGET, name);
    return desc ? desc->Target() : nullptr;
}

ostSprite* ostResourceManager::GetSprite(const std::string& name) {
    const RSprite* desc = Created<RSprite>(this, RES_SPRITE, name);
    return desc ? desc->Sprite() : nullptr;
}

ostAnimation* ostResourceManager::GetAnimation(const std::string& name) {
    const RAnimation* desc = Created<RAnimation>(this, RES_ANIMATION, name);
    return desc ? desc->Animation() : nullptr;
}

ostFont* ostResourceManager::GetFont(const std::string& name) {
    const RFont* desc = Created<RFont>(this, RES_FONT, name);
    return desc ? desc->Font() : nullptr;
}

ostBasicParticleSystem* ostResourceManager::GetParticleSystem(const std::string& name) {
    const RParticle* desc = Created<RParticle>(this, RES_PARTICLE, name);
    // Null also while no particle factory is registered, since the descriptor's Get fails then.
    return desc ? desc->System() : nullptr;
}

ostDistortionMesh* ostResourceManager::GetDistortionMesh(const std::string& name) {
    const RDistort* desc = Created<RDistort>(this, RES_DISTORT, name);
    return desc ? desc->Mesh() : nullptr;
}

// --- Hooks ---------------------------------------------------------------------------------

void ostResourceManager::SetAudioLoader(ResAudioLoader* loader) { g_audioLoader = loader; }
ResAudioLoader* ostResourceManager::GetAudioLoader() { return g_audioLoader; }
void ostResourceManager::SetParticleFactory(ResParticleFactory* factory) { g_particleFactory = factory; }
ResParticleFactory* ostResourceManager::GetParticleFactory() { return g_particleFactory; }

}  // namespace OstrinEngine
