#pragma once
// The process-wide string manager: every text the player sees comes from here by key. Until a
// table is loaded it answers from the built-in English defaults; loading a table moves every
// lookup to it and fills the keys it lacks with those defaults. A missing key reads
// "# NO STR #" followed by the key.
#include <map>
#include <memory>
#include <string>

namespace OstrinEngine {

class ostStringTable;

extern const std::string kNoStringPrefix;  // "# NO STR #"

// The keys of the built-in defaults.
extern const std::string kStrNoSoundCard;
extern const std::string kStrWarning;
extern const std::string kStrErrors;
extern const std::string kStrResolutionNotSupported;
extern const std::string kStrForcingFullscreen;
extern const std::string kStrForcingWindow;
extern const std::string kStrCannotSwitchWindowed;
extern const std::string kStrFullscreenNotSupported;

class CStringManager {
public:
    // Created on first use, destroyed at process exit.
    static CStringManager& Instance();

    // Drops the defaults and the current table, reads the file as the new table, then adds the
    // defaults it lacks.
    void Load(const std::string& fileName);
    // Each built-in pair, in order, that HasString does not know yet.
    void AddDefaults();
    // Into the current table when there is one, else into the defaults.
    void AddString(const std::string& key, const std::string& text);
    bool HasString(const std::string& key) const;
    std::string GetString(const std::string& key) const;

    // Back to the state of first use: no table, no defaults (for tests and restarts).
    void Clear();

    CStringManager(const CStringManager&) = delete;
    CStringManager& operator=(const CStringManager&) = delete;

private:
    CStringManager();
    ~CStringManager();

    std::map<std::string, std::string> defaults_;
    std::shared_ptr<ostStringTable> table_;
};

}  // namespace OstrinEngine
