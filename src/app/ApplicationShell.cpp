// Documents and addresses the game hands to the desktop's opener.
#include <cctype>
#include <cstdio>
#include <string>

#include "app/GameApp.h"
#include "base/ContentPath.h"
#include "platform/Platform.h"
#include "util/Log.h"
#include "util/StringUtils.h"

namespace OstrinEngine {
namespace {

// A game path (any case, either separator, relative to the game folder) as a real path.
std::string GamePath(const std::string& file) {
    std::string path = ToLowerPath(file);
    MakeAbsolutePath(path);
    return platform::Os().ResolvePath(path);
}

}  // namespace

void CApplication::OpenUrlFromFile(const std::string& file) {
    auto& os = platform::Os();
    std::FILE* in = os.OpenRegularFile(os.ResolvePath(file));
    if (!in) return;
    std::string word;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && std::isspace(c)) {
    }
    for (; c != EOF && !std::isspace(c); c = std::fgetc(in)) word += static_cast<char>(c);
    std::fclose(in);
    if (word.empty()) return;
    // The opener would take a word that begins with a dash as one of its own options.
    if (word[0] == '-') {
        CLog::Instance().Warning("Not opened: \"" + word + "\" is not an address.");
        return;
    }
    os.Open(word);
}

void CApplication::RunFile(const std::string& file) { platform::Os().Open(GamePath(file)); }

// The opener starts the document's own program in a folder of its choosing: the folder asked
// for has nothing to be handed to.
void GameApp::RunFile(const std::string& file, const std::string& /*folder*/) { platform::Os().Open(GamePath(file)); }

}  // namespace OstrinEngine
