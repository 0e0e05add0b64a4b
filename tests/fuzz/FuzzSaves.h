#pragma once
// What the save-file targets share: the saves a save-file input carries, signed where asked,
// and a store's states as text, for comparing a store with its round trip.
#include <string>

#include "FuzzSupport.h"
#include "profile/GameState.h"
#include "profile/PlayerFiles.h"
#include "profile/XMLDocument.h"

namespace OstrinEngine::fuzz {

// Writes a save; "<CRC>?</CRC>" in it becomes the check over the last child of the root named
// key, so that mutated saves get past the check and reach what lies behind it. The rest of the
// text stays as the input has it.
inline void WriteSigned(ScopedFiles& files, const std::string& name, std::string text, const std::string& key) {
    static const std::string placeholder = "<CRC>?</CRC>";
    const size_t at = text.find(placeholder);
    if (!files.Add(name, text) || at == std::string::npos) return;
    XMLDocument document("");
    if (!document.Load(Environment::Get().PathOf(name))) return;
    const std::string crc = CrcToText(ComputeElementCrc(document.GetRootElement()->FindLastElement(key)));
    text.replace(at, placeholder.size(), "<CRC>" + crc + "</CRC>");
    files.Add(name, text);
}

// The states of a store in the form the integrity checks are taken over.
inline std::string StatesText(const CGameState& state) {
    XMLDocument::XMLElement holder("States");
    state.SaveToElement(holder);
    return holder.GetPlainString("");
}

}  // namespace OstrinEngine::fuzz
