/*
 * Keeps script progress as a map from tag to a map from name to a shared record of values, and
 * every write goes through AddState, which creates the record before it pushes a value. Copies
 * rebuild each record, so two stores never share one. Save first offers the store to an installed
 * profile writer and otherwise writes a bare document with one element per value. Load feeds each
 * element back through AddState, so a state with several values returns with all of them in file
 * order.
 */
#include "profile/GameState.h"

#include <algorithm>

#include "profile/PlayerFiles.h"
#include "util/Log.h"

namespace OstrinEngine {

const char* const kDefaultGameStateTag = "Main";
const char* const kXmlPlayerProfile = "PlayerProfile";
const char* const kXmlData = "Data";
const char* const kXmlGameStates = "GameStates";
const char* const kXmlGameState = "GameState";
const char* const kXmlKey = "Key";
const char* const kXmlValue = "Value";

bool CGameState::CGameStateRecord::HasValue(const std::string& value) const {
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

CGameState::CGameState(const std::string& path) : path_(path) { Load(path); }

CGameState::CGameState(const CGameState& other) : CWeakTarget(), path_(other.path_) { CopyStatesFrom(other); }

CGameState& CGameState::operator=(const CGameState& other) {
    if (this != &other) {
        CopyStatesFrom(other);
        path_ = other.path_;
    }
    return *this;
}

// The copy is built aside and swapped in at the end, so a throw halfway leaves this store
// unchanged. If other holds Main/Door = {open, locked}, this store gets its own record with both
// values, and later edits to either store do not reach the other.
void CGameState::CopyStatesFrom(const CGameState& other) {
    if (this == &other) return;
    std::map<std::string, Tag> copy;
    for (const auto& [tag, names] : other.states_) {
        Tag& target = copy[tag];
        for (const auto& [name, record] : names) target[name] = std::make_shared<CGameStateRecord>(*record);
    }
    states_.swap(copy);
}

void CGameState::AddState(const std::string& name, const std::string& value, const std::string& tag) {
    // operator[] makes the tag and the name on first use, and an existing record just grows:
    // adding x twice gives {x, x}.
    RecordPtr& record = states_[tag][name];
    if (!record) record = std::make_shared<CGameStateRecord>();
    record->AddValue(value);
}

void CGameState::SetState(const std::string& name, const std::string& value, const std::string& tag) {
    const auto tagIt = states_.find(tag);
    if (tagIt == states_.end() || !tagIt->second.count(name)) {
        AddState(name, value, tag);
        return;
    }
    std::vector<std::string>& values = tagIt->second[name]->Values();
    // A state that gathered several values through AddState, or has none, is logged and still
    // overwritten: {a, b} set to c becomes {c}.
    if (values.size() != 1) {
        CLog::Instance().Error("Assertion failed: (rec.GetSize() == 1)");
        // A setter leaves the state with the one value it was asked to hold.
    }
    values.assign(1, value);
}

bool CGameState::HasState(const std::string& name, const std::string& tag) const {
    const auto tagIt = states_.find(tag);
    return tagIt != states_.end() && tagIt->second.count(name) != 0;
}

// This is the stored pointer itself, so edits through it change the store; a missing state gives a
// new record on each call.
CGameState::RecordPtr CGameState::GetState(const std::string& name, const std::string& tag) const {
    const auto tagIt = states_.find(tag);
    if (tagIt != states_.end()) {
        const auto it = tagIt->second.find(name);
        if (it != tagIt->second.end()) return it->second;
    }
    return std::make_shared<CGameStateRecord>();
}

// operator[] creates an unknown tag empty, and SaveToElement then writes an empty group for it.
void CGameState::RemoveState(const std::string& name, const std::string& tag) { states_[tag].erase(name); }

void CGameState::RemoveStateValue(const std::string& name, const std::string& value, const std::string& tag) {
    const auto tagIt = states_.find(tag);
    if (tagIt == states_.end()) return;
    const auto it = tagIt->second.find(name);
    if (it == tagIt->second.end()) return;
    std::vector<std::string>& values = it->second->Values();
    // Every copy of the value goes, not just the first: {a, b, a} minus a leaves {b}, and a state
    // left empty is removed whole.
    values.erase(std::remove(values.begin(), values.end(), value), values.end());
    if (values.empty()) RemoveState(name, tag);
}

void CGameState::Clear(const std::string& tag) {
    if (tag.empty())
        states_.clear();
    else
        states_[tag].clear();
}

namespace {
CGameState::ProfileWriter g_profileWriter = nullptr;
}  // namespace

void CGameState::SetProfileWriter(ProfileWriter writer) { g_profileWriter = writer; }

bool CGameState::Save(const std::string& path) {
    // Without its name, options and check, the next start would drop the player as damaged.
    if (g_profileWriter) {
        // Only a writer that sets handled decides the result; otherwise the plain document is
        // written even if the writer returned false.
        bool handled = false;
        const bool saved = g_profileWriter(*this, path, &handled);
        if (handled) return saved;
    }
    // path_ names the target only for the write, so saving elsewhere leaves GetPath unchanged.
    const std::string kept = path_;
    path_ = path;
    XMLDocument document(kXmlPlayerProfile);
    SaveToElement(*document.GetRootElement());
    const bool saved = document.Save(path_);
    path_ = kept;
    return saved;
}

bool CGameState::Load(const std::string& path) {
    XMLDocument document("");
    if (!document.Load(path)) {
        // No file yet is how every new store begins. Any other file is the game's or the
        // player's: never moved or written here; the players' own files are looked after where
        // they load.
        if (document.GetErrorId() != XMLDocument::kErrorOpeningFile)
            CLog::Instance().ErrorToStandardErrorOnly("The game state " + path + " cannot be loaded (" +
                                                      document.GetErrorText() + "); it is left as it is.");
        return false;
    }
    // The states are cleared only after the parse succeeded, which is what keeps the old states on
    // a failed load.
    states_.clear();
    const XMLDocument::XMLElement* data = document.GetRootElement()->FindElement(kXmlData);
    // A file without Data loads as an empty store and returns true, and groups without Key or
    // states without Key or Value are skipped.
    if (!data) return true;
    for (const XMLDocument::XMLElement* group : data->GetElements()) {
        if (!group->HasAttribute(kXmlKey)) continue;
        const std::string tag = group->GetAttributeValue(kXmlKey);
        for (const XMLDocument::XMLElement* state : group->GetElements()) {
            if (!state->HasAttribute(kXmlKey) || !state->HasAttribute(kXmlValue)) continue;
            AddState(state->GetAttributeValue(kXmlKey), state->GetAttributeValue(kXmlValue), tag);
        }
    }
    return true;
}

void CGameState::SaveToElement(XMLDocument::XMLElement& parent) const {
    auto data = std::make_shared<XMLDocument::XMLElement>(kXmlData);
    // Both maps are ordered, so groups come out by tag and states by name.
    for (const auto& [tag, names] : states_) {
        auto group = std::make_shared<XMLDocument::XMLElement>(kXmlGameStates);
        group->AddAttribute(kXmlKey, tag);
        for (const auto& [name, record] : names) {
            for (const std::string& value : record->Values()) {
                auto state = std::make_shared<XMLDocument::XMLElement>(kXmlGameState);
                state->AddAttribute(kXmlKey, name);
                state->AddAttribute(kXmlValue, value);
                group->AppendElement(state);
            }
        }
        data->AppendElement(group);
    }
    parent.AppendElement(data);
}

}  // namespace OstrinEngine
