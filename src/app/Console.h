#pragma once
// The developer console: takes the keyboard while shown, edits one command line and hands each
// entered line to the scripts' "ProcessConsoleCommand", recording the answer as an output line.
// The command set lives in Lua. After its creation, the script host prints script errors here
// as well as to the log. It draws nothing: its lines are kept, at most kMaxLines of them.
#include <cstdint>
#include <string>
#include <vector>

namespace OstrinEngine {

struct ostInputEvent;

class CConsole {
public:
    static constexpr size_t kMaxLines = 25;

    // Created on first call: paused, not visible, published to Lua as "Console", then the
    // scripts' "RegisterConsoleCommands" runs. Later calls answer the same object.
    static CConsole* Instance();
    // The console, or null before its creation has finished and after it ends.
    static CConsole* Existing();
    // Ends the console and takes the Lua global "Console" away with it.
    static void Destroy();

    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // Only while visible: every pending core input event is taken, key presses edit the line.
    void Update(float dt);
    void Render() {}
    void OnKeyEvent(const ostInputEvent& event);

    bool ProcessConsoleCommand(const std::string& line);
    void AddLine(const std::string& text);
    void RegisterCommand(const std::string& name);
    void ClearHistory();
    void Autocomplete();
    // Every line that is not empty and does not begin with ";" is entered; a file that cannot
    // be read adds the line "Error" and answers false.
    bool ExecuteCommandsFile(const std::string& path);

    // The entity state a console has: hidden wins over visible, and a paused console takes no
    // update.
    bool IsVisible() const { return visible_ && !hidden_; }
    void SetVisible(bool visible) { visible_ = visible; }
    void Hide() { hidden_ = true; }
    void Stop() { paused_ = true; }
    void Go() { paused_ = false; }
    bool IsPaused() const { return paused_; }

    void SetHeight(uint32_t height) { height_ = height; }
    uint32_t GetHeight() const { return height_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetCommandLine() const { return commandLine_; }
    const std::vector<std::string>& GetOutput() const { return output_; }
    const std::vector<std::string>& GetHistory() const { return history_; }
    const std::vector<std::string>& GetCommandNames() const { return commandNames_; }
    const std::string& GetCommandsFile() const { return commandsFile_; }

private:
    explicit CConsole(std::string name);
    ~CConsole() = default;

    std::string name_;
    bool visible_ = true;
    bool hidden_ = false;
    bool paused_ = false;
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
