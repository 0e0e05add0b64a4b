/*
 * Keeps key-to-text lookups in one of two stores: the defaults_ map while no table is loaded, and
 * the loaded ostStringTable afterwards. Every method picks its store by whether table_ is set. The
 * exported keys pair with their English texts through kDefaults. AddDefaults feeds those pairs
 * through HasString and AddString, so the same call fills the map before a load and fills gaps in
 * the table after one. GetString never fails: an unknown key yields the prefix joined to the key.
 */
#include "core/res/StringManager.h"

#include <utility>

#include "core/res/StringTable.h"

namespace OstrinEngine {

const std::string kNoStringPrefix = "# NO STR #";

const std::string kStrNoSoundCard = "NO_SOUND_CARD";
const std::string kStrWarning = "WARNING";
const std::string kStrErrors = "ERRORS";
const std::string kStrResolutionNotSupported = "RESOLUTION_NOT_SUPPORTED";
const std::string kStrForcingFullscreen = "FORCING_FULLSCREEN";
const std::string kStrForcingWindow = "FORCING_WINDOW";
const std::string kStrCannotSwitchWindowed = "CANNOT_SWITCH_WINDOWED";
const std::string kStrFullscreenNotSupported = "FULLSCREEN_NOT_SUPPORTED";

namespace {

const std::string kTextNoSoundCard = "Sound card is not detected.\nThe game will continue without audio.";
const std::string kTextWarning = "Warning";
const std::string kTextErrors = "Error";
const std::string kTextResolutionNotSupported =
    "Your current screen resolution is not supported. The game will be closed.";
const std::string kTextForcingFullscreen =
    "Your current screen resolution is not supported for windowed game mode.\nGame will be switched to full screen "
    "mode.";
const std::string kTextForcingWindow =
    "Your current screen resolution is not supported for full screen game mode.\nGame will be switched to windowed "
    "mode.";
const std::string kTextCannotSwitchWindowed =
    "The game can't be switched to windowed mode.\nYour screen resolution is not supported.";
const std::string kTextFullscreenNotSupported = "Your screen resolution is not supported for full screen mode.";

// In the order AddDefaults adds them.
const std::pair<const std::string*, const std::string*> kDefaults[] = {
    {&kStrNoSoundCard, &kTextNoSoundCard},
    {&kStrWarning, &kTextWarning},
    {&kStrErrors, &kTextErrors},
    {&kStrResolutionNotSupported, &kTextResolutionNotSupported},
    {&kStrForcingFullscreen, &kTextForcingFullscreen},
    {&kStrForcingWindow, &kTextForcingWindow},
    {&kStrCannotSwitchWindowed, &kTextCannotSwitchWindowed},
    {&kStrFullscreenNotSupported, &kTextFullscreenNotSupported},
};

}  // namespace

CStringManager::CStringManager() = default;
CStringManager::~CStringManager() = default;

CStringManager& CStringManager::Instance() {
    static CStringManager manager;
    return manager;
}

void CStringManager::Load(const std::string& fileName) {
    // Once table_ is set no lookup reads the map again, so its contents are dropped; the defaults
    // come back through AddDefaults into the new table.
    defaults_.clear();
    // Releases this manager's hold on the old table before the new file is read.
    table_.reset();
    table_ = std::make_shared<ostStringTable>(fileName);
    // Runs after table_ is set, so each missing default lands in the table, and a key the file
    // defines keeps the file's text. A missing file gives an empty table, so all eight defaults
    // are added.
    AddDefaults();
}

void CStringManager::AddDefaults() {
    for (const auto& [key, text] : kDefaults) {
        // A key already present keeps its text, so calling AddDefaults again after a custom
        // AddString leaves that key alone.
        if (!HasString(*key)) AddString(*key, *text);
    }
}

void CStringManager::AddString(const std::string& key, const std::string& text) {
    if (table_) {
        // The table keeps only the first kMaxKeyLength characters of the key, while defaults_
        // stores the key whole.
        table_->Add(key, text);
    } else {
        defaults_[key] = text;
    }
}

bool CStringManager::HasString(const std::string& key) const {
    if (table_) return table_->GetString(key) != nullptr;
    return defaults_.count(key) != 0;
}

std::string CStringManager::GetString(const std::string& key) const {
    if (table_) {
        if (const std::string* text = table_->GetString(key)) return *text;
    } else {
        auto found = defaults_.find(key);
        if (found != defaults_.end()) return found->second;
    }
    // Example: GetString("TITLE") with no such key returns "# NO STR #TITLE", with no space
    // between the prefix and the key.
    return kNoStringPrefix + key;
}

void CStringManager::Clear() {
    defaults_.clear();
    table_.reset();
}

}  // namespace OstrinEngine
