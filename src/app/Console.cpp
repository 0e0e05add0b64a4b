#include "app/Console.h"

#include <fstream>

#include "app/Engine.h"
#include "core/OST.h"
#include "platform/Platform.h"
#include "scene/EntityManager.h"
#include "script/ScriptCalls.h"
#include "script/ScriptManager.h"
#include "util/TextSplit.h"

namespace OstrinEngine {
namespace {

CConsole* g_console = nullptr;
// True from the start of the creation to its end: the scripts run by the creation may report
// errors, and those must not ask for the console that is being made.
bool g_creating = false;

// The frame function the console's own loop replaced, while that loop runs.
ostCallback g_savedFrameFunc = nullptr;

OST* Core() {
    const CEntityManager* manager = CEntityManager::Current();
    return manager ? manager->GetCore() : nullptr;
}

// The frame function of the loop that waits for the console's confirmation: the console alone
// runs, and the loop ends once the confirmation was given (or the console is gone).
bool ConsoleOnlyFrame() {
    OST* core = Core();
    if (!core) return true;
    if (g_console) g_console->Update(core->Timer_GetDelta());
    return !g_console || !g_console->IsConfirmationPending();
}

std::string TrimBlanks(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

CConsole::CConsole(const std::string& name) {
    SetName(name);
    if (CEngine* engine = CEngine::Current()) commandsFile_ = engine->GetSaveFolder() + "Commands.txt";
}

CConsole::~CConsole() {
    if (g_console != this) return;
    g_console = nullptr;
    if (!CScriptManager::Exists()) return;
    // Scripts that outlive the console find neither it nor a printer that reaches it.
    CScriptManager& scripts = CScriptManager::Instance();
    scripts.SetConsolePrinter(nullptr);
    scripts.SetGlobal("Console", CEntityHandle<CConsole>());
}

CConsole& CConsole::Instance() {
    if (g_console) return *g_console;
    g_creating = true;
    auto* console = new CConsole("app_console");
    g_console = console;
    CEntityManager::Enqueue(console);
    console->SetZ(kZ);
    console->SetLayer(kLayer);
    console->Stop();
    console->SetVisible(false);
    CScriptManager& scripts = CScriptManager::Instance();
    scripts.SetGlobal("Console", CEntityHandle<CConsole>(console));
    scripts.CallFunction("RegisterConsoleCommands");
    g_creating = false;
    scripts.SetConsolePrinter([](const std::string& text) {
        if (g_console) g_console->AddLine(text);
    });
    return *g_console;
}

CConsole* CConsole::Existing() { return g_creating ? nullptr : g_console; }

void CConsole::Update(float) {
    if (!IsVisible()) return;
    OST* core = Core();
    if (!core) return;
    ostInputEvent event;
    while (core->Input_GetEvent(&event)) {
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
    const std::string answer = CScriptManager::Instance().CallStringFunction("ProcessConsoleCommand", CEntityHandle<CConsole>(this), line);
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
        const std::string firstWord = ExplodeString(" ", commandLine_).front();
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
        commandLine_ = scripts.CallStringFunction("GetAutocompletion", CEntityHandle<CConsole>(this), commandLine_, typedPrefix_);
}

void CConsole::PromptScriptBlocked() {
    std::string source = "?";
    int line = 0;
    lua_Debug where;
    lua_State* L = CScriptManager::Instance().GetState();
    if (lua_getstack(L, 1, &where) && lua_getinfo(L, "Sl", &where)) {
        source = where.short_src;
        line = where.currentline;
    }
    AddLine("Script execution blocked at " + source + " line: " + std::to_string(line) + ". Continue?");
    confirmationPending_ = true;
    OST* core = Core();
    if (!core || g_savedFrameFunc) return;  // no loop to run, or one waits already
    // Hidden, the console would take no key and the loop would never end. Afterwards it is as
    // it was, so that a console the game keeps hidden does not go on taking the game's input.
    const bool wasHidden = IsHidden(), wasPaused = IsPaused();
    Show();
    const bool wasShown = IsVisible();
    SetVisible(true);
    Go();
    g_savedFrameFunc = core->System_GetStateFunc(OST_FRAMEFUNC);
    core->System_SetStateFunc(OST_FRAMEFUNC, &ConsoleOnlyFrame);
    core->System_Start();
    // Also when the loop ended for a closed window rather than the confirmation.
    core->System_SetStateFunc(OST_FRAMEFUNC, g_savedFrameFunc);
    g_savedFrameFunc = nullptr;
    if (g_console != this) return;  // deleted while the loop ran
    if (wasPaused) Stop();
    SetVisible(wasShown);
    if (wasHidden) Hide();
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
