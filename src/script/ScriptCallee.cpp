#include "script/ScriptCallee.h"

namespace OstrinEngine {

std::string ScriptCallee::ChunkName(const std::string& text) {
    constexpr size_t kShown = 48;
    std::string name = text.substr(0, text.find_first_of("\r\n"));
    if (name.size() > kShown || name.size() < text.size()) name = name.substr(0, kShown) + "...";
    return name;
}

std::string ScriptCallee::Describe() const {
    std::string text = std::string(kind_) + " '" + name_ + "'";
    if (ownerWhat_) {
        text += std::string(" of ") + ownerWhat_;
        if (!owner_.empty()) text += " '" + owner_ + "'";
    }
    if (!position_.empty()) text += " (registered at " + position_ + ")";
    return text;
}

}  // namespace OstrinEngine
