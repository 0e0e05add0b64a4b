#pragma once
// The store in which game scripts keep progress: named states, each a list of text values,
// grouped under tags. The engine never interprets a state.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "profile/XMLDocument.h"
#include "util/WeakHandle.h"

namespace OstrinEngine {

extern const char* const kDefaultGameStateTag;  // "Main"
extern const char* const kXmlPlayerProfile;     // "PlayerProfile"
extern const char* const kXmlData;              // "Data"
extern const char* const kXmlGameStates;        // "GameStates"
extern const char* const kXmlGameState;         // "GameState"
extern const char* const kXmlKey;               // "Key"
extern const char* const kXmlValue;             // "Value"

// A player's store reaches scripts through a weak handle (its record deletes it); a script's own
// ("CGameState(path)") is the script's.
class CGameState : public CWeakTarget {
public:
    // The values of one state, in the order they were added; duplicates allowed. A script may
    // keep one after its state is gone: it is shared, so it then simply stands on its own.
    class CGameStateRecord {
    public:
        void AddValue(const std::string& value) { values_.push_back(value); }
        bool HasValue(const std::string& value) const;
        unsigned GetSize() const { return static_cast<unsigned>(values_.size()); }
        // The value at a 0-based index; empty past the end.
        std::string Get(unsigned index) const { return index < values_.size() ? values_[index] : std::string(); }
        const std::vector<std::string>& Values() const { return values_; }
        std::vector<std::string>& Values() { return values_; }

    private:
        std::vector<std::string> values_;
    };
    using RecordPtr = std::shared_ptr<CGameStateRecord>;

    // Loads the file at once; a missing or unreadable file leaves the store empty.
    explicit CGameState(const std::string& path);
    // Copies hold records of their own: no record is shared between two stores.
    CGameState(const CGameState& other);
    CGameState& operator=(const CGameState& other);

    void AddState(const std::string& name, const std::string& value, const std::string& tag = kDefaultGameStateTag);
    void SetState(const std::string& name, const std::string& value, const std::string& tag = kDefaultGameStateTag);
    bool HasState(const std::string& name, const std::string& tag = kDefaultGameStateTag) const;
    // The stored record itself; a missing one gives an empty record that belongs to no store.
    RecordPtr GetState(const std::string& name, const std::string& tag = kDefaultGameStateTag) const;
    void RemoveState(const std::string& name, const std::string& tag = kDefaultGameStateTag);
    void RemoveStateValue(const std::string& name, const std::string& value, const std::string& tag = kDefaultGameStateTag);
    // An empty tag removes every tag; any other is emptied and stays.
    void Clear(const std::string& tag = "");

    const std::string& GetPath() const { return path_; }
    // Writes a "PlayerProfile" document holding only "Data"; false, with a log line, when it
    // cannot be written. A player's own profile gets that player's whole profile instead.
    bool Save(const std::string& path);
    // Who writes a save to a player's own profile (the players' manager): it answers whether the
    // path is one (*handled) and whether the save was written.
    using ProfileWriter = bool (*)(const CGameState& states, const std::string& path, bool* handled);
    static void SetProfileWriter(ProfileWriter writer);
    // Replaces the content from the file; false, keeping the content, when it cannot be read or
    // parsed (said on standard error unless there is no such file). The file is never touched.
    bool Load(const std::string& path);
    // Appends the "Data" element with the states to the parent.
    void SaveToElement(XMLDocument::XMLElement& parent) const;
    // The states of another store, keeping this store's path.
    void CopyStatesFrom(const CGameState& other);

private:
    using Tag = std::map<std::string, RecordPtr>;
    std::map<std::string, Tag> states_;
    std::string path_;
};

}  // namespace OstrinEngine
