/*
 * Scales a colour's alpha by an opacity, and logs a missing font once until the name changes.
 */
#include "gui/ControlFont.h"

#include <cmath>

#include "util/Log.h"

namespace OstrinEngine {

uint32_t ColorWithOpacity(uint32_t color, float opacity) {
    // With 0x80FFFFFF and opacity 0.5, the alpha of 128 becomes 64 and the RGB bits stay as they
    // were.
    const auto alpha = static_cast<uint32_t>(std::trunc(opacity * static_cast<float>(color >> 24)));
    return (color & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}

void ReportMissingFont(const std::string& kind, const std::string& name, const std::string& font,
                       std::optional<std::string>& reported) {
    // A repeat of the same font is silent.
    if (reported && *reported == font) return;
    reported = font;
    CLog::Instance().Warning("The " + kind + " \"" + name + "\" cannot load its font \"" + font +
                              "\" and draws nothing.");
}

}  // namespace OstrinEngine
