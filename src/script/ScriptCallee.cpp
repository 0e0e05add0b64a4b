// Decision: a failed call into Lua is named in its report. Every call the engine makes carries a
// callee (what is called, for what, and the script line that handed the engine its name, taken when
// a script registers a callback or makes a screen); "Lua call failed: ..." goes to standard error
// only, while the log keeps the console line and the report.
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
