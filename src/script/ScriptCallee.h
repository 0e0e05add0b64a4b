#pragma once
// What the engine calls in a script, as the log names it after the call failed:
// "event 'OnMouseMove' of the screen object made by 'CMenuScreen' (registered at
// Data/Scripts/Game.asc:40)". The name is the function or method called.
#include <string>

namespace OstrinEngine {

class ScriptCallee {
public:
    // kind: "event", "timer callback", "global function", ...
    ScriptCallee(const char* kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    // " of <what> '<owner>'", or " of <what>" with no owner.
    ScriptCallee& Of(const char* what, std::string owner = std::string()) {
        ownerWhat_ = what;
        owner_ = std::move(owner);
        return *this;
    }
    // The script line that handed the engine the name ("Data/Scripts/Game.asc:40"); empty when
    // not known.
    ScriptCallee& RegisteredAt(std::string position) {
        position_ = std::move(position);
        return *this;
    }

    // A chunk's text as a name: its first line, shortened.
    static std::string ChunkName(const std::string& text);

    const std::string& Name() const { return name_; }
    std::string Describe() const;

private:
    const char* kind_;
    std::string name_;
    const char* ownerWhat_ = nullptr;
    std::string owner_;
    std::string position_;
};

}  // namespace OstrinEngine
