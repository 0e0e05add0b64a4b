#include "app/Console.h"

#include <fstream>

#include "app/Engine.h"
#include "core/OST.h"
#include "platform/Platform.h"
#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"

namespace OstrinEngine {
namespace {

CConsole* g_console = nullptr;
// True from the start of the creation to its end: the scripts run by the creation may report
// errors, and those must not ask for the console that is being made.
bool g_creating = false;

std::string TrimBlanks(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CConsole::CConsole(std::string name) : name_(std::move(name)) {
    if (CEngine* engine = CEngine::Instance()) commandsFile_ = engine->GetSaveFolder() + "Commands.txt";
}

CConsole* CConsole::Instance() {
    if (g_console || g_creating) return g_console;
    g_creating = true;
    auto* console = new CConsole("app_console");
    console->Stop();
    console->SetVisible(false);
    g_console = console;
    CScriptManager& scripts = CScriptManager::Instance();
    scripts.SetGlobal("Console", console);
    scripts.CallFunction("RegisterConsoleCommands");
    g_creating = false;
    scripts.SetConsolePrinter([](const std::string& text) {
        if (g_console) g_console->AddLine(text);
    });
    return g_console;
}

CConsole* CConsole::Existing() { return g_creating ? nullptr : g_console; }

void CConsole::Destroy() {
    if (!g_console) return;
    if (CScriptManager::Exists()) {
        CScriptManager& scripts = CScriptManager::Instance();
        scripts.SetConsolePrinter(nullptr);
        scripts.SetGlobal("Console", static_cast<CConsole*>(nullptr));
    }
    delete g_console;
    g_console = nullptr;
}

void CConsole::Update(float) {
    if (!IsVisible()) return;
    CEngine* engine = CEngine::Instance();
    if (!engine) return;
    ostInputEvent event;
    while (engine->GetOST()->Input_GetEvent(&event)) {
        if (event.type == OSTINP_KEYDOWN) OnKeyEvent(event);
    }
}

void CConsole::OnKeyEvent(const ostInputEvent& event) {
    const int code = event.chr;
    if (code == 8) {
        if (!commandLine_.empty()) commandLine_.pop_back();
    } else if (code == 13) {
        ProcessConsoleCommand(TrimBlanks(commandLine_));
        commandLine_.clear();
        typedPrefix_.clear();
        return;
    } else if (code >= 32 && code <= 125) {
        commandLine_ += static_cast<char>(code);
    } else {
        return;
    }
    typedPrefix_ = commandLine_;
}

bool CConsole::ProcessConsoleCommand(const std::string& line) {
    if (confirmationPending_) {
        if (line != "y") return false;
        confirmationPending_ = false;
        return true;
    }
    if (line.empty()) return false;
    if (history_.empty() || history_.back() != line) history_.push_back(line);
    historyCursor_ = static_cast<int32_t>(history_.size());
    const std::string answer = CScriptManager::Instance().CallStringFunction("ProcessConsoleCommand", this, line);
    if (!answer.empty()) AddLine(answer);
    return true;
}

void CConsole::AddLine(const std::string& text) {
    output_.push_back(text);
    if (output_.size() > kMaxLines) output_.erase(output_.begin(), output_.end() - kMaxLines);
}

void CConsole::RegisterCommand(const std::string& name) {
    for (const std::string& known : commandNames_) {
        if (known == name) return;
    }
    commandNames_.push_back(name);
}

void CConsole::ClearHistory() {
    historyCursor_ = 0;
    history_.clear();
}

void CConsole::Autocomplete() {
    if (commandLine_.empty()) return;
    std::vector<std::string> matches;
    for (const std::string& name : commandNames_) {
        if (name.compare(0, typedPrefix_.size(), typedPrefix_) == 0) matches.push_back(name);
    }
    if (!matches.empty()) {
        const std::string firstWord = commandLine_.substr(0, commandLine_.find(' '));
        size_t next = 0;
        for (size_t i = 0; i < matches.size(); ++i) {
            if (matches[i] == firstWord) {
                next = (i + 1) % matches.size();
                break;
            }
        }
        commandLine_ = matches[next] + " ";
        return;
    }
    CScriptManager& scripts = CScriptManager::Instance();
    const luabind::object completion = scripts.GetGlobal("GetAutocompletion");
    if (completion.is_valid() && luabind::type(completion) == LUA_TFUNCTION)
        commandLine_ = scripts.CallStringFunction("GetAutocompletion", this, commandLine_, typedPrefix_);
}

bool CConsole::ExecuteCommandsFile(const std::string& path) {
    std::ifstream file(platform::Os().ResolvePath(path), std::ios::binary);
    if (!file) {
        AddLine("Error");
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        // A file written on Windows ends its lines with a carriage return as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        ProcessConsoleCommand(line);
    }
    return true;
}

}  // namespace OstrinEngine
