// Decision: saves never lose a player's progress silently. A file is written whole or not at all (a
// temporary file renamed over the old one), and its text is first read back in memory and compared
// with the tree, so nothing is written that the next start would read otherwise (every byte of a
// value travels, control and zero bytes as character references). Save calls answer false when a
// file could not be written; a failed save at exit ends with the reason on standard error and
// status 1. A players list that is there but unreadable, or damaged and impossible to move aside,
// is never saved over: that run's players go to a folder of their own beside it
// ("Saves/Apart-<time>"); an unreadable profile is handled the same way. A deleted player's
// profile goes with the save whose list forgets the player. Profile files are found without regard to letter case, so names that differ only in
// case are refused. A damaged save and the old profile of a name added again are moved into
// "Damaged", never deleted. Saving all players writes and flushes every temporary file, renames the
// profiles, flushes the folder, then does the same for the list, so the list never names a profile
// not on disk.
#include "profile/PlayerFiles.h"

#include <boost/crc.hpp>

#include <ctime>
#include <filesystem>

#include "platform/Platform.h"
#include "util/Log.h"

namespace OstrinEngine {

uint32_t ComputeElementCrc(const std::shared_ptr<XMLDocument::XMLElement>& element) {
    if (!element) return 0xFFFFFFFFu;
    const std::string text = element->GetPlainString("");
    boost::crc_32_type crc;
    crc.process_bytes(text.data(), text.size());
    return crc.checksum();
}

std::string CrcToText(uint32_t crc) { return std::to_string(static_cast<int32_t>(crc)); }

bool IsXmlDocumentCorrupted(const XMLDocument& document, const std::string& key) {
    const int error = document.GetErrorId();
    if (error != 0 && error != XMLDocument::kErrorOpeningFile) return true;
    const XMLDocument::XMLElement* root = document.GetRootElement();
    const XMLDocument::XMLElement* crc = root->FindElement("CRC");
    const int32_t stored = crc ? StringToInt(crc->GetText()) : -1;
    const uint32_t computed = ComputeElementCrc(root->FindLastElement(key));
    return static_cast<uint32_t>(stored) != computed;
}

bool IsPlayerNameUsable(const std::string& name, size_t fileNameLimit, std::string* why) {
    const size_t longest = fileNameLimit > kLongestNameSuffix ? fileNameLimit - kLongestNameSuffix : 0;
    std::string reason;
    if (name.empty())
        reason = "it is empty";
    else if (name == "." || name == "..")
        reason = "it names a folder in a path";
    else if (name.find_first_of("/\\") != std::string::npos)
        reason = "it holds a path separator";
    else if (name.size() > longest)
        reason = "it is " + std::to_string(name.size()) + " bytes long, and the saves folder's file names leave room for " +
                 std::to_string(longest);
    else
        for (unsigned char c : name)
            if (c < 0x20 || c == 0x7F) {
                reason = "it holds a control character";
                break;
            }
    if (!reason.empty() && why) *why = reason;
    return reason.empty();
}

bool IsListedNameUsable(const std::string& name, std::string* why) {
    const char* reason = name.empty()                                    ? "it is empty"
                         : name.find_first_of("/\\") != std::string::npos ? "it holds a path separator"
                         : name.find('\0') != std::string::npos          ? "it holds a zero byte"
                                                                          : nullptr;
    if (reason && why) *why = reason;
    return reason == nullptr;
}

std::string PrintableName(const std::string& name) {
    constexpr size_t kShown = 64;
    std::string out = name.substr(0, kShown);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (name.size() > kShown) out += "...";
    return out;
}

std::string FileTimeStamp() {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", local);
    return stamp;
}

}  // namespace OstrinEngine
