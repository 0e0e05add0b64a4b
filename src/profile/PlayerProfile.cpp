/*
 * Reads and writes the six player options as children of an "Options" element. Load matches a
 * profile file's child elements by name, and Save appends one leaf per option, with floats written
 * by FloatToText and bools as "1" or "0".
 */
#include "profile/PlayerProfile.h"

#include <cstdio>

namespace OstrinEngine {
namespace {

const char* const kOptions = "Options";

void AddLeaf(XMLDocument::XMLElement& parent, const char* name, const std::string& text) {
    auto leaf = std::make_shared<XMLDocument::XMLElement>(name);
    leaf->SetText(text);
    parent.AppendElement(leaf);
}

}  // namespace

std::string FloatToText(float value) {
    char buffer[64];
    // A precision of 9 significant digits is enough for any float to read back to the same value;
    // 0.5 prints as "0.5".
    std::snprintf(buffer, sizeof(buffer), "%.*g", 9, static_cast<double>(value));
    return buffer;
}

void PlayerOptions::Load(PlayerOptions& options, const std::string& profilePath) {
    XMLDocument document("");
    if (!document.Load(profilePath)) return;
    const XMLDocument::XMLElement* element = document.GetRootElement()->FindElement(kOptions);
    if (!element) return;
    // Unknown element names are ignored, and when a name repeats, the later element's value
    // overwrites the earlier one.
    for (const XMLDocument::XMLElement* option : element->GetElements()) {
        const std::string& name = option->GetName();
        const std::string& text = option->GetText();
        if (name == "VolumeMusic") options.VolumeMusic = StringToFloat(text);
        else if (name == "VolumeSfx") options.VolumeSfx = StringToFloat(text);
        else if (name == "VolumeVoice") options.VolumeVoice = StringToFloat(text);
        else if (name == "FullScreenMode") options.FullScreenMode = StringToBool(text);
        else if (name == "WideScreenMode") options.WideScreenMode = StringToBool(text);
        else if (name == "CustomCursorMode") options.CustomCursorMode = StringToBool(text);
    }
}

void PlayerOptions::Save(const PlayerOptions& options, XMLDocument::XMLElement& parent) {
    // Each call appends a new element and never replaces one the parent already has.
    auto element = std::make_shared<XMLDocument::XMLElement>(kOptions);
    AddLeaf(*element, "VolumeMusic", FloatToText(options.VolumeMusic));
    AddLeaf(*element, "VolumeSfx", FloatToText(options.VolumeSfx));
    AddLeaf(*element, "VolumeVoice", FloatToText(options.VolumeVoice));
    AddLeaf(*element, "FullScreenMode", options.FullScreenMode ? "1" : "0");
    AddLeaf(*element, "WideScreenMode", options.WideScreenMode ? "1" : "0");
    AddLeaf(*element, "CustomCursorMode", options.CustomCursorMode ? "1" : "0");
    parent.AppendElement(element);
}

}  // namespace OstrinEngine
