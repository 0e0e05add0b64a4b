#pragma once
// The resource-script manager ("ResourceManager" in the log): owns every resource declared in
// resource scripts, finds them by kind and name (exact, newest declaration first) and creates
// each on its first request. Textures, raw files, sounds, music, streams and string tables that
// were never declared are loaded by file name on request and kept like declared ones; sprites,
// animations, fonts, targets, particle systems and meshes must be declared.
#include <cstdint>
#include <string>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "core/res/ResAudioLoader.h"
#include "core/res/ResDesc.h"

namespace OstrinEngine {

class ostSprite;
class ostAnimation;
class ostFont;
class ostDistortionMesh;
class ostStringTable;
class ostBasicParticleSystem;
class ResParticleFactory;

class ostResourceManager {
public:
    // Loads the named script when one is given.
    explicit ostResourceManager(const char* scriptName = nullptr);
    ~ostResourceManager();
    ostResourceManager(const ostResourceManager&) = delete;
    ostResourceManager& operator=(const ostResourceManager&) = delete;

    // Parses the named script (disk, then packs), or with a size the text itself as
    // "InternalScript". The resources declared stay; the record of scripts read is dropped
    // afterwards, so the same scripts can be loaded again. False when the script cannot be read.
    bool LoadScript(const char* script, uint32_t size = 0);
    // Purge, then LoadScript.
    bool ChangeScript(const char* script, uint32_t size = 0);
    // Frees and forgets every descriptor.
    void Purge();
    // Frees every resource; the declarations stay and create them again on request.
    void FreeAll();
    // Creates every resource of resource group 1. After the first failure nothing more is
    // created; true when all succeeded.
    bool Precache();

    void* GetResource(const std::string& name, int resgroup = 0);
    ostTexture GetTexture(const std::string& name, int resgroup = 0);
    ostAudioHandle GetEffect(const std::string& name, int resgroup = 0);
    ostAudioHandle GetMusic(const std::string& name, int resgroup = 0);
    ostAudioHandle GetStream(const std::string& name, int resgroup = 0);
    ostStringTable* GetStringTable(const std::string& name, int resgroup = 0);
    ostTarget GetTarget(const std::string& name);
    ostSprite* GetSprite(const std::string& name);
    ostAnimation* GetAnimation(const std::string& name);
    ostFont* GetFont(const std::string& name);
    ostBasicParticleSystem* GetParticleSystem(const std::string& name);
    ostDistortionMesh* GetDistortionMesh(const std::string& name);

    // The newest descriptor of that kind and name (exact, case-sensitive), or null.
    ResDesc* FindRes(int kind, const std::string& name) const;
    // Takes ownership; the newest declaration is found first.
    void AddRes(ResDesc* desc);
    // The list of a kind, newest first.
    ResDesc* GetList(int kind) const { return kind >= 0 && kind < RES_KINDS ? lists_[kind] : nullptr; }

    // Used by the parser for Include: whether the script was read in this load (file names
    // compared without regard to letter case or separator), and reading one more.
    bool IsScriptParsed(const std::string& name) const;
    bool IncludeScript(const std::string& name);

    // The later subsystems' makers of sounds, music, streams and particle systems, shared by
    // every manager; null unregisters.
    static void SetAudioLoader(ResAudioLoader* loader);
    static ResAudioLoader* GetAudioLoader();
    static void SetParticleFactory(ResParticleFactory* factory);
    static ResParticleFactory* GetParticleFactory();

private:
    // Records the script under its name, then parses its text.
    void ParseScript(const std::string& name, const std::string& text);
    bool ReadScript(const std::string& name, std::string& text);
    void ForgetScripts();

    ResDesc* lists_[RES_KINDS] = {};
    CoreReference core_;
};

}  // namespace OstrinEngine
