#pragma once
// What the controls share when they draw: a colour under the control's screen opacity (fonts and
// pictures alike), and the log line of a font that cannot be loaded.
#include <cstdint>
#include <optional>
#include <string>

namespace OstrinEngine {

// The colour with its alpha scaled by the opacity (truncated).
uint32_t ColorWithOpacity(uint32_t color, float opacity);

// Written once per font name, since a control asks for its font every frame and draws nothing
// without it. `reported` remembers the font name last reported; the owner resets it when its
// font changes.
void ReportMissingFont(const std::string& kind, const std::string& name, const std::string& font,
                       std::optional<std::string>& reported);

}  // namespace OstrinEngine
