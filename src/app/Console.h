#pragma once
// The developer console: an entity that, while shown, takes the keyboard, edits one command line
// and hands each entered line to the scripts' "ProcessConsoleCommand", recording the answer as an
// output line. The command set lives in Lua. After its creation, the script host prints script
// errors here as well as to the log. It draws nothing: its lines are kept, at most kMaxLines.
//
// Ownership: the entity manager owns the console like every entity and deletes it at teardown;
// the console then takes its Lua global and the script host's printer away with it.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/Entity.h"

namespace OstrinEngine {

struct ostInputEvent;

class CConsole : public CEntity {
public:
    static constexpr size_t kMaxLines = 25;
    static constexpr float kLayer = 100.0f;
    static constexpr float kZ = 10000.0f;

    // Created on first call: queued in the entity manager, above the game (kLayer, kZ), paused,
    // not visible, published to Lua as "Console", then the scripts' "RegisterConsoleCommands"
    // runs. Later calls answer the same object.
    static CConsole& Instance();
    // The console, or null before its creation has finished and once it is deleted.
    static CConsole* Existing();

    ~CConsole() override;

    // Only while visible: every pending core input event is taken, key presses edit the line.
    void Update(float dt) override;
    void Render() override {}
    void OnKeyEvent(const ostInputEvent& event);

    bool ProcessConsoleCommand(const std::string& line);
    void AddLine(const std::string& text);
    void RegisterCommand(const std::string& name);
    void ClearHistory();
    void Autocomplete();
    // Asks whether the running script may go on: shows the console and runs the core's loop on
    // the console alone until the line "y" is entered.
    void PromptScriptBlocked();
    // Every line that is not empty and does not begin with ";" is entered; a file that cannot
    // be read adds the line "Error" and answers false.
    bool ExecuteCommandsFile(const std::string& path);

    void SetHeight(uint32_t height) { height_ = height; }
    uint32_t GetHeight() const { return height_; }
    bool IsConfirmationPending() const { return confirmationPending_; }
    const std::string& GetCommandLine() const { return commandLine_; }
    const std::vector<std::string>& GetOutput() const { return output_; }
    const std::vector<std::string>& GetHistory() const { return history_; }
    const std::vector<std::string>& GetCommandNames() const { return commandNames_; }
    const std::string& GetCommandsFile() const { return commandsFile_; }

private:
    explicit CConsole(const std::string& name);

    bool confirmationPending_ = false;
    std::string commandLine_;
    std::string typedPrefix_;
    std::vector<std::string> history_;
    std::vector<std::string> output_;
    std::vector<std::string> commandNames_;
    int32_t historyCursor_ = 0;
    uint32_t height_ = 100;
    std::string commandsFile_;
};

}  // namespace OstrinEngine
