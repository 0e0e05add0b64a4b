#pragma once
// The rules of the players' files: the integrity check and the names that may become file names.
#include <cstdint>
#include <memory>
#include <string>

#include "profile/PlayerSaveFiles.h"
#include "profile/XMLDocument.h"

namespace OstrinEngine {

// CRC-32 of the element re-serialised from the tree at no indent, with "\n" line ends and its
// values as they stand; no element gives 0xFFFFFFFF.
uint32_t ComputeElementCrc(const std::shared_ptr<XMLDocument::XMLElement>& element);
// The CRC as the file stores it: the signed 32-bit integer with the same bits.
std::string CrcToText(uint32_t crc);
// True when a loaded document did not parse or its "CRC" does not match the last child of the
// root named key. A missing file (error 2) passes: callers handle it first.
bool IsXmlDocumentCorrupted(const XMLDocument& document, const std::string& key);

// The most the engine adds to a player's name in a file name: the profile's suffix, then for a
// copy set aside "." + time stamp + "-" + copy number, which is written as a save is, through a
// temporary ".tmp-XXXXXX" beside it.
constexpr size_t kLongestNameSuffix = std::char_traits<char>::length(PlayerSaveFiles::kProfileSuffix) +
                                      std::char_traits<char>::length(".20240131-235959-2147483647.tmp-XXXXXX");
// Names become file names: a new one must name a file of its own in the saves folder, whose file
// system takes names of at most fileNameLimit bytes, with every suffix the engine adds. Why a
// name is refused goes into *why.
bool IsPlayerNameUsable(const std::string& name, size_t fileNameLimit, std::string* why);
// What a players list may name although the rules for new names refuse it (an older version's
// or a hand-written list): anything that names a file in the saves folder and nowhere else.
bool IsListedNameUsable(const std::string& name, std::string* why);
// The name as a log line may show it: control bytes replaced, a long name shortened.
std::string PrintableName(const std::string& name);

// The local time as the names of kept files carry it: "20240131-235959".
std::string FileTimeStamp();

}  // namespace OstrinEngine
