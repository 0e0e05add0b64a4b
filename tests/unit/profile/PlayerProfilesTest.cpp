// The players list and the profiles on disk, the players' manager and its Lua interface, and the
// game manager's option methods over the current player.
#include "profile/PlayerProfilesManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>

#include "ScriptTestSupport.h"
#include "profile/PlayerEnvironment.h"
#include "profile/PlayerFiles.h"
#include "profile/PlayerGameOptions.h"

namespace OstrinEngine {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records what applying options asked of the engine; the presentation follows the requests
// unless a mode is refused.
class RecordingEnvironment : public IPlayerEnvironment {
public:
    // Each volume call logs its kind and the value as FloatToText prints it, so a check can
    // compare whole lines such as "music 0.25" against the expected order of calls.
    void SetMusicVolume(float v) override { calls.push_back("music " + FloatToText(v)); }
    void SetSoundVolume(float v) override { calls.push_back("sound " + FloatToText(v)); }
    void SetVoiceVolume(float v) override { calls.push_back("voice " + FloatToText(v)); }
    // The request is always logged, with " quiet" when asked. The window state changes only when
    // leaving full screen or when full screen is allowed, so with fullScreenAllowed false a
    // request for full screen leaves the engine windowed.
    void SetFullScreen(bool on, bool quiet) override {
        calls.push_back(std::string("fullscreen ") + (on ? "1" : "0") + (quiet ? " quiet" : ""));
        if (!on || fullScreenAllowed) windowed = !on;
    }
    // Reports what SetFullScreen actually left, so the manager can copy a refused full-screen mode
    // back into the player's options.
    bool IsWindowed() const override { return windowed; }
    // Always takes the requested state; the subclass in WideScreenOnWithoutEffectInFullScreenWarns
    // overrides this to model an engine that refuses it.
    void SetWideScreen(bool on) override {
        calls.push_back(std::string("widescreen ") + (on ? "1" : "0"));
        wide = on;
    }
    bool IsWideScreen() const override { return wide; }
    void WideScreenChange() override { calls.push_back("WideScreenChange"); }
    // Stores the mode it is given, so a test can read back which number the manager chose, for
    // example 3 after the custom cursor is turned off.
    void SetCursorMode(int mode) override {
        calls.push_back("cursor " + std::to_string(mode));
        cursor = mode;
    }
    int GetCursorMode() const override { return cursor; }
    // The desktop size feeds the manager's choice of whether widescreen fits; tests change it
    // before applying a player to force either outcome.
    float DesktopWidth() const override { return width; }
    float DesktopHeight() const override { return height; }
    // Messages go into the same call log as everything else, so a test can check that a warning
    // came after the settings it concerns.
    void ShowMessage(const std::string& caption, const std::string& text) override {
        calls.push_back("message " + caption + "/" + text);
    }
    // Returns the key unchanged, so shown messages hold keys such as "WARNING" and
    // "WIDEFULLSCREEN_NOT_SUPPORTED" rather than translated text.
    std::string Text(const std::string& key) const override { return key; }

    // Every request in arrival order; tests clear it before the step whose calls they check.
    std::vector<std::string> calls;
    // Starts in full screen, not widescreen, with full screen allowed.
    bool windowed = false, wide = false, fullScreenAllowed = true;
    // Cursor mode 1 to begin with, the value a player with default options also asks for.
    int cursor = 1;
    // A 16:9 desktop by default; tests shrink it to 1280x1024 to make widescreen not fit.
    float width = 1920, height = 1080;
};

// The current player's name, or "(no current player)": a check on it fails, never crashes the run.
std::string CurrentName(PlayerProfilesManager& players) {
    // GetCurrPlayer may return null, and the fallback text lets an equality check report that
    // instead of dereferencing it.
    const auto* current = players.GetCurrPlayer();
    return current ? current->name : "(no current player)";
}

// Each test runs with a script host and its own save folder from ScriptTest, plus a manager
// pointed at that folder and at the recording environment.
class PlayerProfilesTest : public testing::ScriptTest {
protected:
    void SetUp() override {
        // The base set-up comes first because StartManager uses Folder(), which the base provides.
        ScriptTest::SetUp();
        Host();
        StartManager();
    }

    // A manager as the application makes it at start-up, on this test's save folder.
    PlayerProfilesManager& StartManager() {
        // Destroying the singleton first means every call returns a manager with no players in
        // memory, so whatever it knows afterwards came from disk. This is what lets Restart stand
        // for a new run of the program.
        PlayerProfilesManager::Destroy();
        PlayerProfilesManager& players = PlayerProfilesManager::Instance();
        // The environment is a fixture member, so it outlives every manager made during the test.
        players.SetEnvironment(&env);
        // Written into each saved profile as <Version>, as
        // SavesExactFilesWithTheirChecksAndReadsThemBack checks.
        players.SetVersionText("1.0");
        // The manager is given the test folder, yet every file the tests look for lies under its
        // Saves subfolder, which is where Saves() points.
        players.SetPlayersFile(Folder().Path() + "/", PlayerProfilesManager::kPlayersFile);
        return players;
    }
    // Whatever manager is current, including one Restart has just made; tests call it again after
    // a restart rather than keep an old reference.
    PlayerProfilesManager& Players() { return PlayerProfilesManager::Instance(); }
    // A restart: a new manager reads what the old one saved.
    PlayerProfilesManager& Restart() {
        // StartManager alone does not load; only a restart reads the list, so SetUp's manager
        // starts empty even when files from an earlier step are on disk.
        PlayerProfilesManager& players = StartManager();
        players.LoadPlayers();
        return players;
    }

    // With no name this is the Saves folder itself, ending in "/", which Files and
    // directory_iterator take as a folder.
    std::string Saves(const std::string& name = "") const { return Folder() / ("Saves/" + name); }
    // The lines `block` says on standard error: what the save rules add, which the log does not
    // hold.
    static std::vector<std::string> Said(const std::function<void()>& block) {
        ::testing::internal::CaptureStderr();
        // Repeated log lines can be held back as a count, so they are flushed before the capture
        // ends or they would fall outside it.
        block();
        CLog::Instance().FlushRepeats();
        const std::string text = ::testing::internal::GetCapturedStderr();
        std::vector<std::string> lines;
        // Splits on newlines: "a\nb" gives "a" and "b", "a\n" gives only "a" because the next
        // start equals the size, and empty text gives no lines. end is always set before it is
        // read.
        for (size_t start = 0, end; start < text.size(); start = end + 1) {
            end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
    // Lists only regular files, so subfolders such as Damaged are left out, and sorts them so
    // expectations can use a fixed order. A folder that does not exist gives an empty list.
    std::vector<std::string> Files(const std::string& folder) const {
        std::vector<std::string> names;
        if (!fs::exists(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Crc(const std::string& text) {
        // Plain zlib CRC-32 of the bytes, started from the value crc32 returns for no data.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                                static_cast<uInt>(text.size()));
        // The unsigned CRC is printed as a signed 32-bit number, the way the engine writes it:
        // 0xFFFFFFFF becomes "-1", matching CrcToText.
        return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(crc)));
    }
    // A players list as the engine writes it, naming these players, with a matching check.
    void WriteList(const std::vector<std::string>& names) {
        // The check covers the list in this compact form, with "\n" endings and only its own
        // indent, so the CRC must be taken before the text is indented for the file.
        std::string list = "<ProfilesList>\n";
        // Names go in unescaped, so a test can write any name an older or hand-written list might
        // hold.
        for (const std::string& name : names) list += "    <Profile Key=\"" + name + "\"/>\n";
        list += "</ProfilesList>";
        // The regex pushes each line of the list four spaces in under <ProfilesMain>. The file
        // keeps "\n" endings, while the engine itself writes "\r\n"; the list still passes its
        // check because the check ignores indent and line endings.
        testing::WriteFile(Saves("Players.xml"), "<ProfilesMain>\n    " + std::regex_replace(list, std::regex("\n"), "\n    ") +
                                                     "\n    <CRC>" + Crc(list) + "</CRC>\n</ProfilesMain>");
    }
    // Replaces only the first match, and returns the text unchanged when there is none; tests use
    // it to spoil one value in a saved file.
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    // The manager keeps a pointer to this object, which lives as long as the fixture.
    RecordingEnvironment env;
};

TEST_F(PlayerProfilesTest, SavesExactFilesWithTheirChecksAndReadsThemBack) {
    PlayerProfilesManager& players = Players();
    // Adding only puts the players in memory; nothing is on disk until SavePlayers.
    ASSERT_TRUE(players.AddPlayer("Anna"));
    ASSERT_TRUE(players.AddPlayer("bob"));
    players.SelectPlayer("Anna", false);
    // Looked up as "anna" while added as "Anna": GetPlayer ignores letter case.
    PlayerProfile* anna = players.GetPlayer("anna");
    ASSERT_NE(anna, nullptr);
    anna->gameState.AddState("level", "2");
    // A second AddState with the same key appends a value, so "items" holds "key" then "lamp".
    anna->gameState.AddState("items", "key");
    anna->gameState.AddState("items", "lamp");
    // The third argument is a tag; states without one go under "Main", as the saved <GameStates
    // Key="Main"> shows.
    anna->gameState.AddState("Zeta", "z", "Other");
    anna->options.VolumeMusic = 0.8f;
    anna->options.CustomCursorMode = false;
    ASSERT_TRUE(players.SavePlayers());

    // The text the list's CRC is taken over: "\n" endings, the current player first, then the
    // players in the order they were added.
    const std::string list =
        "<ProfilesList>\n"
        "    <CurrentProfile Key=\"Anna\"/>\n"
        "    <Profile Key=\"Anna\"/>\n"
        "    <Profile Key=\"bob\"/>\n"
        "</ProfilesList>";
    // On disk every line ends in "\r\n" and the list sits four more spaces in, yet the CRC is the
    // one taken over the compact form above.
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")),
              "<ProfilesMain>\r\n"
              "    <ProfilesList>\r\n"
              "        <CurrentProfile Key=\"Anna\"/>\r\n"
              "        <Profile Key=\"Anna\"/>\r\n"
              "        <Profile Key=\"bob\"/>\r\n"
              "    </ProfilesList>\r\n"
              "    <CRC>" + Crc(list) + "</CRC>\r\n"
              "</ProfilesMain>");

    // The profile's check covers only this <Data> part. Within a tag the states are in key order
    // ("items" before "level", although "level" was added first), a key's values stay in the order
    // they were added, and "Main" comes before "Other".
    const std::string data =
        "<Data>\n"
        "    <GameStates Key=\"Main\">\n"
        "        <GameState Key=\"items\" Value=\"key\"/>\n"
        "        <GameState Key=\"items\" Value=\"lamp\"/>\n"
        "        <GameState Key=\"level\" Value=\"2\"/>\n"
        "    </GameStates>\n"
        "    <GameStates Key=\"Other\">\n"
        "        <GameState Key=\"Zeta\" Value=\"z\"/>\n"
        "    </GameStates>\n"
        "</Data>";
    // Data sits one level inside <PlayerProfile>, so every line after the first gains "\r\n" and
    // four spaces.
    std::string indented = std::regex_replace(data, std::regex("\n"), "\r\n    ");
    // The date varies from run to run, so the file is matched as a pattern. 0.8f is written with
    // nine significant digits as 0.800000012, and the options follow <Data>, outside its check.
    const std::regex profile(
        "<PlayerProfile>\r\n    <Name>Anna</Name>\r\n    <Version>1\\.0</Version>\r\n"
        "    <ModifyDate>[0-3][0-9]\\.[01][0-9]\\.[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]</ModifyDate>\r\n    " +
        std::regex_replace(indented, std::regex("[.]"), "\\.") +
        "\r\n    <Options>\r\n        <VolumeMusic>0\\.800000012</VolumeMusic>\r\n        <VolumeSfx>0\\.5</VolumeSfx>\r\n"
        "        <VolumeVoice>0\\.5</VolumeVoice>\r\n        <FullScreenMode>1</FullScreenMode>\r\n"
        "        <WideScreenMode>0</WideScreenMode>\r\n        <CustomCursorMode>0</CustomCursorMode>\r\n"
        "    </Options>\r\n    <CRC>" + Crc(data) + "</CRC>\r\n</PlayerProfile>");
    const std::string annaFile = testing::ReadFile(Saves("Anna_profile.xml"));
    // regex_match must cover the whole file, so any extra or missing element fails; the file is
    // printed when it does.
    EXPECT_TRUE(std::regex_match(annaFile, profile)) << annaFile;

    PlayerProfilesManager& again = Restart();
    // An empty result means the load found nothing damaged; scripts read this same field.
    EXPECT_EQ(again.last_players_load_result_, "");
    ASSERT_EQ(again.GetProfilesCount(), 2);
    // The <CurrentProfile> entry is held as a pending name until InitCurrPlayer applies it.
    EXPECT_EQ(again.GetPendingName(), "Anna");
    // Players come back in list order.
    const PlayerProfile* loaded = again.GetPlayers()[0];
    EXPECT_EQ(loaded->name, "Anna");
    // Both values of the repeated key come back, in order.
    EXPECT_EQ(loaded->gameState.GetState("items")->Values(), (std::vector<std::string>{"key", "lamp"}));
    EXPECT_TRUE(loaded->gameState.HasState("Zeta", "Other"));
    EXPECT_EQ(loaded->options.VolumeMusic, 0.8f);
    EXPECT_FALSE(loaded->options.CustomCursorMode);
    // The store keeps the path it was loaded from, which is the path the manager saves that player
    // to.
    EXPECT_EQ(loaded->gameState.GetPath(), again.ProfilePath("Anna")) << "saved and loaded under one path";

    // Options lie outside the check: editing one is accepted.
    testing::WriteFile(Saves("bob_profile.xml"),
                       Replace(testing::ReadFile(Saves("bob_profile.xml")), "<VolumeSfx>0.5", "<VolumeSfx>0.25"));
    // Only <VolumeSfx> was changed, outside <Data>, so the check still matches and the edited
    // value is read; "BOB" also shows the lookup ignores case.
    const PlayerProfile* bob = Restart().GetPlayer("BOB");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->options.VolumeSfx, 0.25f);

    // No players: the list closes in place, no current player.
    StartManager().SavePlayers();
    // A manager that never loaded saves an empty list as a self-closing element, and its CRC is
    // taken over just "<ProfilesList/>".
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), "<ProfilesMain>\r\n    <ProfilesList/>\r\n    <CRC>" +
                                                           Crc("<ProfilesList/>") + "</CRC>\r\n</ProfilesMain>");
}

TEST_F(PlayerProfilesTest, ChecksAcceptOlderSavesAndRejectEdits) {
    // Written before values were escaped: a lone "&" and a "<" inside a value, as they stood.
    const std::string data = "<Data>\n    <GameStates Key=\"Main\">\n        <GameState Key=\"note\" Value=\"Tom & Jerry <3\"/>\n    </GameStates>\n</Data>";
    const std::string list = "<ProfilesList>\n    <Profile Key=\"Old\"/>\n</ProfilesList>";
    // A profile with no Version, ModifyDate or Options still loads.
    testing::WriteFile(Saves("Old_profile.xml"),
                       "<PlayerProfile>\r\n    <Name>Old</Name>\r\n    " +
                           std::regex_replace(data, std::regex("\n"), "\r\n    ") + "\r\n    <CRC>" + Crc(data) +
                           "</CRC>\r\n</PlayerProfile>");
    testing::WriteFile(Saves("Players.xml"), "<ProfilesMain>\r\n    " +
                                                 std::regex_replace(list, std::regex("\n"), "\r\n    ") +
                                                 "\r\n    <CRC>" + Crc(list) + "</CRC>\r\n</ProfilesMain>");
    PlayerProfilesManager& players = Restart();
    EXPECT_EQ(players.last_players_load_result_, "");
    ASSERT_EQ(players.GetProfilesCount(), 1);
    // The value comes back exactly as it was stored, with "&" and "<" unchanged.
    EXPECT_EQ(players.GetPlayers()[0]->gameState.GetState("note")->Get(0), "Tom & Jerry <3");

    // The check does not depend on the indent in the file; 0xFFFFFFFF is "-1"; no key and no
    // CRC pass.
    XMLDocument document("R");
    EXPECT_EQ(CrcToText(0xFFFFFFFFu), "-1");
    // A document with neither the checked element nor a CRC counts as undamaged.
    EXPECT_FALSE(IsXmlDocumentCorrupted(document, "ProfilesList"));
    auto crc = std::make_shared<XMLDocument::XMLElement>("CRC");
    crc->SetText("12345");
    // A CRC that matches nothing marks the document damaged even though the checked element is
    // absent.
    document.GetRootElement()->AppendElement(crc);
    EXPECT_TRUE(IsXmlDocumentCorrupted(document, "ProfilesList"));
}

TEST_F(PlayerProfilesTest, DamagedListIsMovedAsideWithItsProfilesAndScriptsAreTold) {
    Players().AddPlayer("Anna");
    Players().AddPlayer("Bob");
    ASSERT_TRUE(Players().SavePlayers());
    // A file the engine did not write, used to show that moving saves aside touches only the
    // engine's own files.
    testing::WriteFile(Saves("notes.txt"), "not ours");
    const std::string original = testing::ReadFile(Saves("Players.xml"));
    // A one-letter change inside the list makes its CRC stop matching.
    testing::WriteFile(Saves("Players.xml"), Replace(original, "Key=\"Bob\"", "Key=\"Bab\""));

    // The log's size before the restart, to show the restart adds no entries to it.
    const size_t lines = LogEntries().size();
    const std::vector<std::string> said = Said([&] { Restart(); });
    // Scripts see the load result as a field and the count as a method of the same global.
    Host().DoString("result = PlayerProfilesManager.last_players_load_result_ count = PlayerProfilesManager:GetProfilesCount()");
    EXPECT_EQ(GlobalText("result"), "profiles list corrupted");
    EXPECT_EQ(GlobalNumber("count"), 0);
    // The list and both profiles it named are moved, leaving only the unrelated file.
    EXPECT_THAT(Files(Saves()), ElementsAre("notes.txt"));
    const std::vector<std::string> moved = Files(Saves("Damaged"));
    // Every moved name is the original name, a ".", then a suffix; sorting puts Anna, then Bob,
    // then Players.
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_THAT(moved[0], HasSubstr("Anna_profile.xml."));
    EXPECT_THAT(moved[1], HasSubstr("Bob_profile.xml."));
    EXPECT_THAT(moved[2], HasSubstr("Players.xml."));
    // The moved list keeps the edited bytes, so the damage can still be looked at.
    EXPECT_THAT(testing::ReadFile(Saves("Damaged/" + moved[2])), HasSubstr("Bab"));
    EXPECT_THAT(said, ::testing::Contains(HasSubstr("is damaged (its check does not match)")));
    // One message box for the whole damaged save, and it names each file that was moved.
    ASSERT_EQ(fakes_.os->messageBoxes.size(), 1u) << "the player is told once";
    EXPECT_THAT(fakes_.os->messageBoxes[0].text, AllOf(HasSubstr("A damaged save was moved aside"),
                                                      HasSubstr(Saves("Players.xml")), HasSubstr(Saves("Bob_profile.xml"))));
    EXPECT_EQ(LogEntries().size(), lines) << "the log says what the game's rules say, and they say nothing here";

    // A list that does not parse counts as damaged too; a second copy keeps the first.
    testing::WriteFile(Saves("Players.xml"), "<ProfilesMain><ProfilesList>");
    // Text that does not parse gives the same result as a failed check.
    EXPECT_EQ(Restart().last_players_load_result_, "profiles list corrupted");
    // The new copy is added next to the earlier three rather than replacing one, making four.
    EXPECT_EQ(Files(Saves("Damaged")).size(), 4u);
}

// A list that holds only a declaration parses: it has no players list in it, which the scripts
// hear as "profiles list corrupted". It names nobody, so the intact profiles beside it are listed
// in the same run, and the list is kept aside.
TEST_F(PlayerProfilesTest, AListHoldingOnlyADeclarationLeavesThePlayersBesideItListed) {
    Players().AddPlayer("Anna");
    ASSERT_TRUE(Players().SavePlayers());
    const std::string profile = testing::ReadFile(Saves("Anna_profile.xml"));
    // Only an XML declaration: it parses but holds no <ProfilesList>.
    const std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    testing::WriteFile(Saves("Players.xml"), list);

    // Scripts get the same result as for a damaged list, yet Anna's intact profile beside it is
    // listed in the same run.
    EXPECT_EQ(Restart().last_players_load_result_, "profiles list corrupted");
    ASSERT_EQ(Players().GetProfilesCount(), 1);
    EXPECT_EQ(Players().GetPlayers()[0]->name, "Anna");
    // The list has been moved out of Saves, while Anna's profile stays in place.
    EXPECT_THAT(Files(Saves()), ElementsAre("Anna_profile.xml"));
    ASSERT_EQ(Files(Saves("Damaged")).size(), 1u);
    // The moved list keeps its exact bytes.
    EXPECT_EQ(testing::ReadFile(Saves("Damaged/" + Files(Saves("Damaged"))[0])), list);
    // Listing Anna again leaves her profile's bytes as they were.
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), profile);
}

TEST_F(PlayerProfilesTest, DamagedOrMissingProfileDropsThatPlayerOnly) {
    // Anna comes first, so she is the one player the later damage leaves.
    for (const char* name : {"Anna", "Bob", "Cleo"}) Players().AddPlayer(name);
    Players().SelectPlayer("Bob", false);
    Players().GetPlayer("Bob")->gameState.AddState("level", "3");
    ASSERT_TRUE(Players().SavePlayers());
    // Changing "3" to "9" inside <Data> breaks Bob's check.
    testing::WriteFile(Saves("Bob_profile.xml"),
                       Replace(testing::ReadFile(Saves("Bob_profile.xml")), "Value=\"3\"", "Value=\"9\""));
    // Cleo's profile is gone while the list still names her.
    fs::remove(Saves("Cleo_profile.xml"));

    PlayerProfilesManager& players = Restart();
    Host().DoString("result = PlayerProfilesManager.last_players_load_result_");
    // Both Bob and Cleo fail to load, and the result names only the later one in list order.
    EXPECT_EQ(GlobalText("result"), "profile corrupted:Cleo") << "the later damaged profile is named";
    ASSERT_EQ(players.GetProfilesCount(), 1);
    EXPECT_EQ(players.GetPlayers()[0]->name, "Anna");
    // Bob was the current player, and a dropped player is not kept as the pending name.
    EXPECT_EQ(players.GetPendingName(), "") << "the damaged current player is not current";
    // The list stays in place because it is intact; Bob's profile is moved to Damaged, and Cleo
    // had no file to move.
    EXPECT_THAT(Files(Saves()), ElementsAre("Anna_profile.xml", "Players.xml"));
    ASSERT_EQ(Files(Saves("Damaged")).size(), 1u);
    EXPECT_THAT(Files(Saves("Damaged"))[0], HasSubstr("Bob_profile.xml."));

    // With no pending name, InitCurrPlayer leaves no current player.
    players.InitCurrPlayer();
    EXPECT_EQ(players.GetCurrPlayer(), nullptr);
}

// A name is refused only when it cannot name a file of its own in the saves folder, with every
// suffix the engine adds, on the file system that folder lies on.
TEST_F(PlayerProfilesTest, NamesThatCannotBeFileNamesAreRefusedWithALogLine) {
    // The largest file name the saves folder's file system allows, less the longest suffix the
    // engine adds to a name, is the longest name that can be accepted.
    const size_t longest = static_cast<size_t>(::pathconf(Folder().Path().c_str(), _PC_NAME_MAX)) - kLongestNameSuffix;
    std::string chinese;
    // Twenty-two copies of a three-byte sequence make a 66-byte multibyte name; the limit counts
    // bytes of the file name.
    for (int i = 0; i < 22; ++i) chinese += "\xE6\xB1\x89";
    // Quotes, an ampersand, angle brackets, leading dots and "..." are all accepted; only "." and
    // ".." are refused among names made of dots.
    const std::vector<std::string> accepted = {
        "Wait...", "A..B", chinese, std::string(longest, 'n'), "Anna Lee", "J\xC3\xBCrgen", "O'Neil & \"Co\" <1>",
        ".hidden", "...",
    };
    // Each accepted name is checked on its own so a failure names it.
    for (const std::string& name : accepted) EXPECT_TRUE(Players().AddPlayer(name)) << name;
    // Each refused name with the reason its stderr line must contain.
    const struct {
        std::string name, why;
    } refused[] = {
        {"", "it is empty"},
        {".", "it names a folder in a path"},
        {"..", "it names a folder in a path"},
        {"a/b", "it holds a path separator"},
        {"../escape", "it holds a path separator"},
        {"a\\b", "it holds a path separator"},
        {"bell\a", "it holds a control character"},
        {"tab\tname", "it holds a control character"},
        {"line\nbreak", "it holds a control character"},
        {std::string("nul\0byte", 8), "it holds a control character"},
        {std::string(longest + 1, 'n'), "it is " + std::to_string(longest + 1) +
                                            " bytes long, and the saves folder's file names leave room for " +
                                            std::to_string(longest)},
        {"WAIT...", "the player \"Wait...\" has that name in other letter case"},
    };
    // A fresh capture per name, so each refusal must say exactly one line.
    for (const auto& [name, why] : refused) {
        const std::vector<std::string> said = Said([&] { EXPECT_FALSE(Players().AddPlayer(name)) << name; });
        ASSERT_EQ(said.size(), 1u) << name << ": one line";
        EXPECT_THAT(said.back(), AllOf(HasSubstr("refused: "), HasSubstr(why))) << name;
    }
    // Refusals go to standard error only; the engine's log stays empty.
    EXPECT_TRUE(LogEntries().empty());
    ASSERT_TRUE(Players().SavePlayers());
    // After a save and restart every accepted name reads back, in the order added.
    EXPECT_EQ(Restart().GetProfilesCount(), static_cast<int>(accepted.size())) << "every accepted name reads back";
    for (size_t i = 0; i < accepted.size(); ++i) {
        EXPECT_EQ(Players().GetPlayers()[i]->name, accepted[i]);
        // Each player's file is the name plus "_profile.xml", whatever bytes the name holds.
        EXPECT_TRUE(fs::is_regular_file(Saves(accepted[i] + "_profile.xml"))) << accepted[i];
    }
    // The longest name's profile is copied aside when it goes on past its root, through a
    // temporary file of a longer name still, under a copy number where the second is taken (each
    // second of the next two minutes is); damaged, it is moved there.
    const std::string longestFile = Saves(std::string(longest, 'n') + "_profile.xml");
    // The folder must exist before the stamped copies can be written into it.
    fs::create_directories(Saves("Damaged"));
    // One file for each second from now through 120 seconds ahead, 121 in all, so whatever second
    // the engine's copy falls in, the plain stamped name is already taken.
    for (time_t at = time(nullptr), last = at + 120; at <= last; ++at) {
        char stamp[32];
        // The stamp is eight digits of date, a dash and six digits of time, in local time.
        std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", std::localtime(&at));
        testing::WriteFile(Saves("Damaged/" + std::string(longest, 'n') + "_profile.xml." + stamp), "");
    }
    // The count of files already there, so each later step can check exactly one file was added.
    const size_t taken = Files(Saves("Damaged")).size();
    // The profile still parses and its check still holds, but text follows the root element.
    testing::WriteFile(longestFile, testing::ReadFile(longestFile) + "<Extra/>");
    // The player still loads, so the count is unchanged.
    Said([&] { EXPECT_EQ(Restart().GetProfilesCount(), static_cast<int>(accepted.size())); });
    // A copy is made although the plain stamped name was taken, so a numbered name was used.
    ASSERT_EQ(Files(Saves("Damaged")).size(), taken + 1) << "the copy aside was made";
    // Now the profile does not parse at all.
    testing::WriteFile(longestFile, "damaged");
    // The damaged player is dropped, one fewer than the accepted names.
    Said([&] { EXPECT_EQ(Restart().GetProfilesCount(), static_cast<int>(accepted.size()) - 1); });
    // The damaged file is moved, one more entry beside the earlier copy.
    ASSERT_EQ(Files(Saves("Damaged")).size(), taken + 2);
    for (const std::string& kept : Files(Saves("Damaged")))
        EXPECT_EQ(kept.rfind(std::string(longest, 'n') + "_profile.xml.", 0), 0u) << kept;

    // A hand-edited list cannot lead the engine outside the saves folder either.
    testing::WriteFile(Folder() / "outside_profile.xml", "precious");
    // One entry points out of the saves folder and one has no Key at all.
    const std::string list = "<ProfilesList>\n    <Profile Key=\"../outside\"/>\n    <Profile/>\n</ProfilesList>";
    // Written with a matching CRC, so the list passes its check and only the name rules can stop
    // the bad entries.
    testing::WriteFile(Saves("Players.xml"), "<ProfilesMain>\n    " +
                                                 std::regex_replace(list, std::regex("\n"), "\n    ") +
                                                 "\n    <CRC>" + Crc(list) + "</CRC>\n</ProfilesMain>");
    ::testing::internal::CaptureStderr();
    // Both bad entries are skipped, and the profiles still lying in Saves are listed from the
    // files themselves.
    EXPECT_EQ(Restart().GetProfilesCount(), static_cast<int>(accepted.size()) - 1)
        << "the players the list lost are listed again";
    const std::string error = ::testing::internal::GetCapturedStderr();
    // The skipped name is not a player.
    EXPECT_EQ(Players().GetPlayer("../outside"), nullptr);
    // The file outside the saves folder is neither read into a player nor changed.
    EXPECT_EQ(testing::ReadFile(Folder() / "outside_profile.xml"), "precious");
    // The stderr line quotes the skipped name and gives its reason.
    EXPECT_THAT(error, AllOf(HasSubstr("\"../outside\" in "), HasSubstr("skipped: it holds a path separator")));
    // The entry with no Key is reported too.
    EXPECT_THAT(error, HasSubstr("without a name"));
}

// Names an older version or a hand-written list holds stay listed although new names may not be
// so; only a name that leads out of the saves folder is skipped.
TEST_F(PlayerProfilesTest, ListedPlayersStayWhateverTheRulesForNewNames) {
    // Each name here would be refused as a new name: too long for a rule the list does not apply,
    // a tab, a dot pair inside, or "..". Each still names a file inside Saves.
    const std::vector<std::string> kept = {std::string(65, 'n'), "tab\tname", "Ann..a", ".."};
    for (const std::string& name : kept) {
        // The smallest profile that loads: a name, an empty <Data/> and its CRC.
        testing::WriteFile(Saves(name + "_profile.xml"), "<PlayerProfile><Name>" + name + "</Name><Data/><CRC>" +
                                                             Crc("<Data/>") + "</CRC></PlayerProfile>");
    }
    // The list is written by hand, not by the engine.
    WriteList(kept);
    PlayerProfilesManager& players = Restart();
    EXPECT_EQ(players.last_players_load_result_, "");
    ASSERT_EQ(players.GetProfilesCount(), static_cast<int>(kept.size()));
    // Saving writes every kept name back into the list, not only those a new player could take.
    ASSERT_TRUE(players.SavePlayers());
    EXPECT_EQ(Restart().GetProfilesCount(), static_cast<int>(kept.size())) << "the save names them all again";
    // Order is kept through a load, a save and a second load.
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Players().GetPlayers()[i]->name, kept[i]);
}

// A deleted player's profile goes with the save that forgets her. A save cut between the two
// leaves her profile under another name: the next start neither reports her damaged nor lists
// her again, and the deletion completes.
TEST_F(PlayerProfilesTest, ADeletedPlayerGoesOnlyWithTheListThatForgetsHer) {
    for (const char* name : {"Anna", "Bob"}) ASSERT_TRUE(Players().AddPlayer(name));
    ASSERT_TRUE(Players().SavePlayers());
    // Deleting changes only the players in memory until the next save.
    ASSERT_TRUE(Players().DeletePlayer("Bob"));
    // The file is still on disk because nothing has been saved yet.
    EXPECT_TRUE(fs::exists(Saves("Bob_profile.xml"))) << "nothing changes on disk before the save";

    // The profile renamed, the list not yet written.
    fs::rename(Saves("Bob_profile.xml"), Saves("Bob_profile.xml.deleted"));
    // The list still names Bob, but his profile is under the ".deleted" name, so he is neither
    // loaded nor reported damaged.
    PlayerProfilesManager& players = Restart();
    EXPECT_EQ(players.last_players_load_result_, "");
    ASSERT_EQ(players.GetProfilesCount(), 1);
    // The renamed file stays while the list on disk still names Bob.
    EXPECT_TRUE(fs::exists(Saves("Bob_profile.xml.deleted"))) << "the list on disk still names Bob";
    // The save writes a list without Bob and then removes the renamed file.
    ASSERT_TRUE(players.SavePlayers());
    EXPECT_THAT(Files(Saves()), ElementsAre("Anna_profile.xml", "Players.xml"));

    // The list written, the renamed profile left: the next start removes it.
    testing::WriteFile(Saves("Bob_profile.xml.deleted"), "old Bob");
    // A leftover ".deleted" file is removed at start-up once the list no longer names that player.
    EXPECT_EQ(Restart().GetProfilesCount(), 1);
    EXPECT_THAT(Files(Saves()), ElementsAre("Anna_profile.xml", "Players.xml"));

    // Added again before the save: the old file, still named by the list on disk, stays until
    // the new player's save replaces it, and the new player starts empty.
    Players().GetPlayer("Anna")->gameState.AddState("level", "4");
    // Anna is saved with a level so the test can tell her old file from a new one.
    ASSERT_TRUE(Players().SavePlayers());
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    // Deleting and adding the same name again makes a new, empty player, not the one just deleted.
    ASSERT_TRUE(Players().DeletePlayer("Anna"));
    ASSERT_TRUE(Players().AddPlayer("Anna"));
    EXPECT_FALSE(Players().GetPlayer("Anna")->gameState.HasState("level"));
    // The old file stays until the new player is saved, because the list on disk still names Anna.
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);
    // This save replaces the old file with the new, empty player.
    ASSERT_TRUE(Players().SavePlayers());
    ASSERT_EQ(Restart().GetProfilesCount(), 1);
    EXPECT_FALSE(Players().GetPlayer("Anna")->gameState.HasState("level"));
    // The replaced profile is not treated as damaged and is not moved aside.
    EXPECT_FALSE(fs::exists(Saves("Damaged")));
    EXPECT_THAT(Files(Saves()), ElementsAre("Anna_profile.xml", "Players.xml"));
}

TEST_F(PlayerProfilesTest, ApplyingAPlayerSetsTheEngineAndKeepsWhatReallyHolds) {
    PlayerProfilesManager& players = Players();
    players.AddPlayer("Anna");
    PlayerProfile* anna = players.GetPlayer("Anna");
    anna->options.VolumeMusic = 0.25f;
    anna->options.FullScreenMode = false;
    anna->options.WideScreenMode = true;
    // At 1280x1024 (width over height 1.25) widescreen does not fit, so applying Anna asks the
    // engine for widescreen off although her options say on.
    env.width = 1280;  // windowed widescreen does not fit
    env.height = 1024;
    // SetCurrPlayer returns false here; the checks that follow show the player still becomes
    // current and is applied.
    EXPECT_FALSE(players.SetCurrPlayer("Anna"));
    EXPECT_EQ(players.GetCurrPlayer(), anna);
    // The order applying a player keeps: three volumes, full screen, widescreen, the widescreen
    // change notice, then the cursor mode.
    EXPECT_THAT(env.calls, ElementsAre("music 0.25", "sound 0.5", "voice 0.5", "fullscreen 0", "widescreen 0",
                                       "WideScreenChange", "cursor 1"));
    // The option is rewritten to what the engine was actually asked for.
    EXPECT_FALSE(anna->options.WideScreenMode);

    // Full screen refused: the option follows the engine.
    anna->options.FullScreenMode = true;
    env.fullScreenAllowed = false;
    // The true argument makes the full-screen request quiet.
    players.SelectPlayer("Anna", true);
    // The full-screen call is fourth from the end, after which come widescreen, the change notice
    // and the cursor, so it sits at size minus 4.
    EXPECT_EQ(env.calls[env.calls.size() - 4], "fullscreen 1 quiet");
    // Full screen was refused and the engine stayed windowed, so the stored option becomes false.
    EXPECT_FALSE(anna->options.FullScreenMode);

    // Unknown and empty names.
    env.calls.clear();
    // The name matches the current player without letter case, so nothing is applied again.
    players.SetCurrPlayer("anna");
    EXPECT_EQ(players.GetCurrPlayer(), anna);
    EXPECT_TRUE(env.calls.empty());
    // An empty name leaves no current player and makes no calls to the engine.
    players.SetCurrPlayer("");
    EXPECT_EQ(players.GetCurrPlayer(), nullptr);
    EXPECT_TRUE(env.calls.empty());

    // Deleting: the current one hands over to the last; the only one leaves none.
    players.AddPlayer("Bob");
    players.AddPlayer("Cleo");
    players.SetCurrPlayer("Anna");
    // An unknown name deletes nothing and returns false.
    EXPECT_FALSE(players.DeletePlayer("nobody"));
    // Deleting the current player makes the last player in the list current.
    EXPECT_TRUE(players.DeletePlayer("Anna"));
    EXPECT_EQ(CurrentName(players), "Cleo");
    // Deleting a player who is not current leaves the current one.
    EXPECT_TRUE(players.DeletePlayer("Bob"));
    EXPECT_EQ(CurrentName(players), "Cleo");
    // Deleting the only player leaves none current.
    EXPECT_TRUE(players.DeletePlayer("Cleo"));
    EXPECT_EQ(players.GetCurrPlayer(), nullptr);
    // The pointer taken before the deletions still reads Anna's name after she was dropped.
    EXPECT_EQ(anna->name, "Anna") << "a dropped record stays valid";
}

TEST_F(PlayerProfilesTest, StartUpAppliesTheListedPlayerOnceOrTheDefaults) {
    // Both start opposite to what a player-less start should give, so the checks show what
    // GetStartupScreenModes reports.
    bool windowed = false, widescreen = true;
    // Nothing is on disk, so no players are loaded.
    Players().LoadPlayers();
    Players().GetStartupScreenModes(windowed, widescreen);
    EXPECT_FALSE(windowed);
    EXPECT_TRUE(widescreen);
    env.width = 1280;
    env.height = 1024;
    // With no listed player, InitCurrPlayer applies default options. Widescreen goes off because
    // 1280x1024 does not fit, and unlike applying a player there is no cursor call.
    Players().InitCurrPlayer();
    EXPECT_THAT(env.calls, ElementsAre("music 0.5", "sound 0.5", "voice 0.5", "fullscreen 1", "widescreen 0",
                                       "WideScreenChange"));

    // Anna is saved as the current player, with a window rather than full screen.
    Players().AddPlayer("Anna");
    Players().GetPlayer("Anna")->options.FullScreenMode = false;
    Players().SetCurrPlayer("Anna");
    Players().SavePlayers();
    PlayerProfilesManager& players = Restart();
    // Reset so the next call is seen to set it.
    windowed = false;
    players.GetStartupScreenModes(windowed, widescreen);
    // The listed current player's screen mode is known before InitCurrPlayer, so the window can be
    // set up that way at start-up.
    EXPECT_TRUE(windowed);
    players.InitCurrPlayer();
    EXPECT_EQ(CurrentName(players), "Anna");
    // After InitCurrPlayer has applied the listed player, the pending name becomes the
    // kInitComplete marker.
    EXPECT_EQ(players.GetPendingName(), PlayerProfilesManager::kInitComplete);
    env.calls.clear();
    // With the current player cleared, the InitCurrPlayer below must not apply anything again.
    players.SetCurrPlayer("");
    players.InitCurrPlayer();
    // A second InitCurrPlayer makes no calls once the marker is set.
    EXPECT_TRUE(env.calls.empty()) << "applied once";
}

TEST_F(PlayerProfilesTest, GameManagerOptionMethodsActOnTheCurrentPlayer) {
    // The pack holds an empty InitGame.lua script.
    BuildPack({{"Data/Scripts/InitGame.lua", ""}});
    // The options object reads and writes through the manager's current player; it lives on the
    // stack, so it is unhooked at the end of the test.
    PlayerGameOptions options(Players());
    CGameManager::Instance().SetOptions(&options);
    // With no current player the getter still answers, with the default volume.
    Host().DoString("no_player = GM:GetSoundVolume()");
    EXPECT_EQ(GlobalNumber("no_player"), 0.5);

    Players().AddPlayer("Anna");
    Players().SetCurrPlayer("Anna");
    env.calls.clear();
    // 1.5 is kept as given, not limited to 1, and only the sound volume is passed to the engine.
    Host().DoString("GM:SetSoundVolume(1.5) sound = GM:GetSoundVolume()");
    EXPECT_EQ(GlobalNumber("sound"), 1.5);
    EXPECT_THAT(env.calls, ElementsAre("sound 1.5"));

    env.calls.clear();
    // Set so the widescreen request starts from off, in full screen, on a desktop where it would
    // not fit.
    env.wide = false;
    ASSERT_NE(Players().GetCurrPlayer(), nullptr);
    Players().GetCurrPlayer()->options.FullScreenMode = true;
    env.fullScreenAllowed = true;
    env.width = 1280;
    env.height = 1024;
    // The widescreen state does not take here (the recording engine keeps what it is told), so
    // the warning is shown only when it is refused.
    Host().DoString("GM:SetWideScreen(true) wide = GM:GetWideScreen()");
    // The recording engine takes the request, so widescreen holds and no warning is shown.
    EXPECT_TRUE(Host().IsGlobalTrue("wide"));
    EXPECT_THAT(env.calls, ElementsAre("widescreen 1", "WideScreenChange"));
    Host().DoString("GM:SetShowCustomCursor(false) cursor = GM:GetShowCustomCursor()");
    // Turning the custom cursor off sets engine mode 3.
    EXPECT_FALSE(Host().IsGlobalTrue("cursor"));
    EXPECT_EQ(env.cursor, 3);

    struct Case { float width, height; bool windowed, supported; };
    // The windowed pair places the limit between a width-over-height of 1.395 and 1.396. In full
    // screen 1280x960 (1.333) is refused and 1366x768 (about 1.779) is accepted.
    for (const Case& c : {Case{1396, 1000, true, true}, Case{1395, 1000, true, false}, Case{1280, 960, false, false},
                          Case{1366, 768, false, true}}) {
        env.width = c.width;
        env.height = c.height;
        Host().DoString(std::string("supported = GM:IsWidescreenModeSupported(") + (c.windowed ? "true" : "false") + ")");
        EXPECT_EQ(Host().IsGlobalTrue("supported"), c.supported) << c.width << "x" << c.height;
    }
    // Unhooks the local options before it goes out of scope.
    CGameManager::Instance().SetOptions(nullptr);
}

TEST_F(PlayerProfilesTest, WideScreenOnWithoutEffectInFullScreenWarns) {
    BuildPack({{"Data/Scripts/InitGame.lua", ""}});
    struct RefusingWide : RecordingEnvironment {
        // Logs the request but never changes the stored state, so widescreen stays off.
        void SetWideScreen(bool on) override { calls.push_back("widescreen refused"); }
    } refusing;
    // Replaces the fixture's environment for the rest of this test.
    Players().SetEnvironment(&refusing);
    PlayerGameOptions options(Players());
    CGameManager::Instance().SetOptions(&options);
    Players().AddPlayer("Anna");
    Players().SetCurrPlayer("Anna");
    refusing.calls.clear();
    Host().DoString("GM:SetWideScreen(true)");
    // Widescreen did not take in full screen, so after the change notice the player gets a
    // warning.
    EXPECT_THAT(refusing.calls, ElementsAre("widescreen refused", "WideScreenChange",
                                            "message WARNING/WIDEFULLSCREEN_NOT_SUPPORTED"));
    // Unhooks the local options before it goes out of scope.
    CGameManager::Instance().SetOptions(nullptr);
}

TEST_F(PlayerProfilesTest, ScriptsUseProfilesAndStatesWithoutDanglingRecords) {
    // A state record taken by a script stays usable after RemoveState and Clear. A missing key or
    // tag gives an empty record rather than nil, and assigning another store keeps the player's
    // own file path.
    Host().DoString(
        "ok_add = PlayerProfilesManager:AddPlayer('Anna')\n"
        "dup = PlayerProfilesManager:AddPlayer('Anna')\n"
        "PlayerProfilesManager:SetCurrPlayer('Anna')\n"
        "local p = PlayerProfilesManager:GetCurrPlayer()\n"
        "name = p.name\n"
        "p.gameState:AddState('door', 'open')\n"
        "kept = p.gameState:GetState('door')\n"
        "p.gameState:RemoveState('door')\n"
        "p.gameState:Clear()\n"
        "kept:AddValue('still fine')\n"
        "kept_size = kept:GetSize()\n"
        "kept_first = kept:Get(0)\n"
        "past_end = kept:Get(9)\n"
        "missing = p.gameState:GetState('nothing', 'NoTag'):GetSize()\n"
        "local other = CGameState('elsewhere.xml')\n"
        "other:AddState('gold', '5')\n"
        "other:SetState('gold', '6')\n"
        "p.gameState = other\n"
        "gold = p.gameState:GetState('gold'):Get(0)\n"
        "path_kept = p.gameState:GetPath()\n"
        "tag = DEFAULT_TAG_NAME\n"
        "list = PlayerProfilesManager:GetPlayers()\n"
        "size = list:size()\n"
        "first = list:get(0).name\n"
        "beyond = list:get(5)\n"
        "saved = PlayerProfilesManager:SavePlayers()\n");
    EXPECT_TRUE(Host().IsGlobalTrue("ok_add"));
    EXPECT_FALSE(Host().IsGlobalTrue("dup"));
    EXPECT_EQ(GlobalText("name"), "Anna");
    // The record kept its old value and took the new one after the store was cleared, so it has
    // two.
    EXPECT_EQ(GlobalNumber("kept_size"), 2);
    EXPECT_EQ(GlobalText("kept_first"), "open");
    // Reading past the last value gives an empty string.
    EXPECT_EQ(GlobalText("past_end"), "");
    EXPECT_EQ(GlobalNumber("missing"), 0);
    // SetState replaced "5" with "6".
    EXPECT_EQ(GlobalText("gold"), "6");
    // The assignment copied the states in but kept Anna's profile path, not "elsewhere.xml".
    EXPECT_EQ(GlobalText("path_kept"), Players().ProfilePath("Anna"));
    EXPECT_EQ(GlobalText("tag"), "Main");
    EXPECT_EQ(GlobalNumber("size"), 1);
    EXPECT_EQ(GlobalText("first"), "Anna");
    // An index past the end of the list gives nothing a script treats as true.
    EXPECT_FALSE(Host().IsGlobalTrue("beyond"));
    EXPECT_TRUE(Host().IsGlobalTrue("saved"));
    const PlayerProfile* anna = Restart().GetPlayer("Anna");
    ASSERT_NE(anna, nullptr);
    // The assigned state was saved under Anna and reads back after a restart.
    const auto gold = anna->gameState.GetState("gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->Get(0), "6");
    // None of the script's steps logged an error.
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(PlayerProfilesTest, SaveFailureIsReportedAndTheOldFilesStay) {
    Players().AddPlayer("Anna");
    ASSERT_TRUE(Players().SavePlayers());
    Players().AddPlayer("Bob");
    Players().GetPlayer("Anna")->gameState.AddState("level", "2");
    // A folder with a child where Bob's profile should go, so his file cannot be written in its
    // place.
    fs::create_directories(Saves("Bob_profile.xml/blocked"));
    const std::vector<std::string> said = Said([&] { Host().DoString("saved = PlayerProfilesManager:SavePlayers()"); });
    // One profile failing makes the whole save report failure.
    EXPECT_FALSE(Host().IsGlobalTrue("saved"));
    EXPECT_THAT(said, ::testing::Contains(HasSubstr("Bob_profile.xml")));
    // Anna's profile is still saved although Bob's is not.
    EXPECT_THAT(testing::ReadFile(Saves("Anna_profile.xml")), HasSubstr("Value=\"2\"")) << "what could be written was";
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    EXPECT_THAT(list, HasSubstr("Key=\"Anna\""));
    // Bob is left out of the list because he has no profile on disk.
    EXPECT_EQ(list.find("Bob"), std::string::npos) << "the list names no player without a profile on disk";
}

// A child saves over and over and is killed at random moments; each time the files on disk are
// whole: the list and every profile it names read back with their checks.
TEST_F(PlayerProfilesTest, KilledWhileSavingLeavesReadableFiles) {
    for (const char* name : {"Anna", "Bob"}) Players().AddPlayer(name);
    ASSERT_TRUE(Players().SavePlayers());
    // A fixed seed gives the same kill times on every run.
    std::mt19937 random(17);
    for (int round = 0; round < 40; ++round) {
        // The child inherits the manager with both players and overwrites the same files.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop; it ends only when killed.
            for (int i = 0;; ++i) {
                for (PlayerProfile* player : Players().GetPlayers())
                    player->gameState.SetState("counter", std::string(static_cast<size_t>(i % 700), 'x'));
                Players().SavePlayers();
            }
        }
        // Up to 30 ms before the kill, so it can land at any point in a save.
        usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // The child must have died of the signal, not ended some other way.
        ASSERT_TRUE(WIFSIGNALED(status));

        XMLDocument list("");
        // Each round, the list on disk loads and passes its check.
        ASSERT_TRUE(list.Load(Saves("Players.xml"))) << "round " << round;
        ASSERT_FALSE(IsXmlDocumentCorrupted(list, "ProfilesList")) << "round " << round;
        for (const char* name : {"Anna", "Bob"}) {
            XMLDocument profile("");
            // Each named profile loads and passes its check over <Data>.
            ASSERT_TRUE(profile.Load(Players().ProfilePath(name))) << name << " round " << round;
            ASSERT_FALSE(IsXmlDocumentCorrupted(profile, "Data")) << name << " round " << round;
        }
    }
    // The next start reads them all and clears what the cut saves left behind, and only that.
    testing::WriteFile(Saves("Players.xml.backup"), "the player's own");
    // A name in the form a cut save leaves behind; the ".backup" file above is the player's and
    // must stay.
    testing::WriteFile(Saves("Anna_profile.xml.tmp-ab12CD"), "left by a cut save");
    PlayerProfilesManager& players = Restart();
    EXPECT_EQ(players.last_players_load_result_, "");
    EXPECT_EQ(players.GetProfilesCount(), 2);
    // Only the leftover temporary file is removed.
    EXPECT_THAT(Files(Saves()), ElementsAre("Anna_profile.xml", "Bob_profile.xml", "Players.xml", "Players.xml.backup"));
}

TEST_F(PlayerProfilesTest, ANameThatDiffersOnlyInLetterCaseIsRefusedAndTouchesNoFile) {
    ASSERT_TRUE(Players().AddPlayer("Alice"));
    Players().GetPlayer("Alice")->gameState.AddState("level", "7");
    ASSERT_TRUE(Players().SavePlayers());
    const std::string aliceFile = testing::ReadFile(Saves("Alice_profile.xml"));

    for (const char* name : {"alice", "ALICE"}) {
        // Each case variant is refused with one line that quotes the refused name and the existing
        // one.
        const std::vector<std::string> after = Said([&] { EXPECT_FALSE(Players().AddPlayer(name)) << name; });
        ASSERT_EQ(after.size(), 1u) << name;
        EXPECT_THAT(after.back(), AllOf(HasSubstr(std::string("\"") + name + "\""), HasSubstr("\"Alice\""))) << name;
        // Refusing the name writes nothing over the existing player's file.
        EXPECT_EQ(testing::ReadFile(Saves("Alice_profile.xml")), aliceFile) << "the other player's file stays";
    }
    EXPECT_EQ(Players().GetProfilesCount(), 1);
    ASSERT_TRUE(Players().SavePlayers());
    PlayerProfilesManager& again = Restart();
    ASSERT_EQ(again.GetProfilesCount(), 1);
    EXPECT_EQ(again.GetPlayers()[0]->name, "Alice");
    EXPECT_EQ(again.GetPlayers()[0]->gameState.GetState("level")->Get(0), "7");
    EXPECT_THAT(Files(Saves()), ElementsAre("Alice_profile.xml", "Players.xml"));

    // A list that names both (written before such names were refused): the second is skipped
    // before its file, which would be found as the first one's, is read, moved or written.
    WriteList({"Alice", "alice"});
    // The list names both; the second is skipped before its file is read, moved or written, since
    // that file would be the first one's.
    const std::vector<std::string> said = Said([&] { Restart(); });
    PlayerProfilesManager& listed = Players();
    ASSERT_EQ(listed.GetProfilesCount(), 1);
    // Alice keeps her progress.
    EXPECT_EQ(listed.GetPlayers()[0]->gameState.GetState("level")->Get(0), "7");
    // Skipping a duplicate is not reported to scripts as damage.
    EXPECT_EQ(listed.last_players_load_result_, "");
    EXPECT_THAT(said, ::testing::Contains(AllOf(HasSubstr("\"Alice\" and \"alice\""), HasSubstr("skipped"))));
    ASSERT_TRUE(listed.SavePlayers());
    // Nothing was taken for damaged, so no Damaged folder was made.
    EXPECT_FALSE(fs::exists(Saves("Damaged")));
    const PlayerProfile* alice = Restart().GetPlayer("Alice");
    ASSERT_NE(alice, nullptr);
    const auto level = alice->gameState.GetState("level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Get(0), "7");
}

TEST_F(PlayerProfilesTest, EveryByteValueOfAStateReadsBackAfterARestart) {
    ASSERT_TRUE(Players().AddPlayer("Anna"));
    CGameState& state = Players().GetPlayer("Anna")->gameState;
    std::string all;
    // Every byte from 0 to 255 in a value alone, inside text, doubled at both ends, in a key and
    // in a tag.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        all += b;
        // The byte alone, inside text, doubled at both ends, in a name and in a tag.
        state.AddState("alone" + std::to_string(byte), b);
        state.AddState("inside" + std::to_string(byte), "a" + b + "z");
        state.AddState("ends" + std::to_string(byte), b + b + "m" + b + b);
        state.AddState("name" + b + std::to_string(byte), "v");
        state.AddState("tagged", "t", "tag" + b);
    }
    // All 256 bytes in one value, in byte order.
    state.AddState("all", all);
    ASSERT_TRUE(Players().SavePlayers());

    PlayerProfilesManager& again = Restart();
    ASSERT_EQ(again.last_players_load_result_, "");
    ASSERT_EQ(again.GetProfilesCount(), 1);
    const CGameState& loaded = again.GetPlayers()[0]->gameState;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        // Values() must hold exactly the one value, so no byte is split or dropped.
        EXPECT_EQ(loaded.GetState("alone" + std::to_string(byte))->Values(), std::vector<std::string>{b}) << byte;
        EXPECT_EQ(loaded.GetState("inside" + std::to_string(byte))->Get(0), "a" + b + "z") << byte;
        EXPECT_EQ(loaded.GetState("ends" + std::to_string(byte))->Get(0), b + b + "m" + b + b) << byte;
        EXPECT_TRUE(loaded.HasState("name" + b + std::to_string(byte))) << byte;
        EXPECT_TRUE(loaded.HasState("tagged", "tag" + b)) << byte;
    }
    // The 256-byte value reads back whole.
    EXPECT_EQ(loaded.GetState("all")->Get(0), all);
    // Through a script and a store of its own as well.
    Host().DoString("local s = CGameState('alone.xml') s:AddState('k\\0ey', 'v\\0\\r\\n\\1') saved = s:Save('alone.xml')"
                    " local r = CGameState('alone.xml') value = r:GetState('k\\0ey'):Get(0)");
    // The store's own Save reports success.
    EXPECT_TRUE(Host().IsGlobalTrue("saved"));
    // In the Lua source "\0", "\r", "\n" and "\1" are escapes, so the value is five bytes, a NUL
    // among them, and must come back as those five bytes.
    EXPECT_EQ(GlobalText("value"), std::string("v\0\r\n\1", 5));
    // None of these bytes made the engine log an error.
    EXPECT_TRUE(LogEntries("Error").empty());
}

TEST_F(PlayerProfilesTest, AListThatCannotBeReadIsNeverSavedOver) {
    ASSERT_TRUE(Players().AddPlayer("Anna"));
    ASSERT_TRUE(Players().SavePlayers());
    // The saved list and profile, to compare against after each case.
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
    // Each case spoils the list one way and may restore it so it can be read again; why is text
    // the stderr message must contain.
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        const char* why;
        // What the list must still hold at the end of the case.
        std::string bytes;  // what the list holds once spoilt
    };
    // 17 << 20 adds 17 MiB of spaces, over the 16 MB limit; the second case makes opening the list
    // fail with EIO.
    std::vector<Case> cases = {
        {"larger than a save may be", [&] { testing::WriteFile(Saves("Players.xml"), list + std::string(17 << 20, ' ')); },
         [] {}, "larger than the 16 MB", list + std::string(17 << 20, ' ')},
        {"a read that fails", [&] { fakes_.os->openErrors[Saves("Players.xml")] = EIO; },
         [&] { fakes_.os->openErrors.clear(); }, std::strerror(EIO), list},
    };
    // Root reads whatever the mode says.
    if (geteuid() != 0)
        cases.push_back({"no permission", [&] { fs::permissions(Saves("Players.xml"), fs::perms::none); },
                         [&] { fs::permissions(Saves("Players.xml"), fs::perms::owner_read | fs::perms::owner_write); },
                         std::strerror(EACCES), list});
    // Each case starts from the saved list.
    for (const Case& c : cases) {
        testing::WriteFile(Saves("Players.xml"), list);
        c.spoil();
        const std::string& spoiled = c.bytes;
        ::testing::internal::CaptureStderr();
        // A list that cannot be read leaves the run with no players, saving elsewhere.
        PlayerProfilesManager& players = Restart();
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(players.GetProfilesCount(), 0) << c.what;
        EXPECT_TRUE(players.IsSavingApart()) << c.what;
        // The message names the file, the reason and that saves go apart.
        EXPECT_THAT(error, AllOf(HasSubstr(Saves("Players.xml") + " cannot be read"), HasSubstr(c.why),
                                 HasSubstr("saved apart"))) << c.what;
        // That message goes to standard error only, not to the engine's log.
        EXPECT_EQ(LogText().find("cannot be read"), std::string::npos) << c.what << ": standard error's alone";

        // Nothing made yet: nothing written, not even the folder apart.
        ASSERT_TRUE(players.SavePlayers()) << c.what;
        // The check runs before anything is added, so no folder may exist yet.
        for (const auto& entry : fs::directory_iterator(Saves())) EXPECT_FALSE(entry.is_directory()) << entry.path();

        ASSERT_TRUE(players.AddPlayer("Anna")) << c.what;
        players.GetPlayer("Anna")->gameState.AddState("made", "apart");
        // This save goes apart, not over the list or Anna's profile.
        ASSERT_TRUE(players.SavePlayers()) << c.what;
        // Restored before reading, so the permission case can read the file.
        c.mend();
        EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), spoiled) << c.what << ": the list is never saved over";
        // Anna's old profile keeps its bytes, although a new Anna was saved.
        EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna) << c.what << ": nor a profile it names";
        std::vector<fs::path> apart;
        for (const auto& entry : fs::directory_iterator(Saves()))
            if (entry.is_directory()) apart.push_back(entry.path());
        ASSERT_EQ(apart.size(), 1u) << c.what;
        // The folder's name starts with "Apart-".
        EXPECT_EQ(apart[0].filename().string().rfind("Apart-", 0), 0u) << apart[0];
        EXPECT_THAT(Files(apart[0].string()), ElementsAre("Anna_profile.xml", "Players.xml")) << c.what;
        // The message written at start-up already named this folder.
        EXPECT_THAT(error, HasSubstr(apart[0].string())) << "the message says where";
        EXPECT_THAT(testing::ReadFile((apart[0] / "Anna_profile.xml").string()), HasSubstr("Value=\"apart\""));
        // A player deleted later leaves the list apart, which is still written.
        ASSERT_TRUE(players.DeletePlayer("Anna"));
        ASSERT_TRUE(players.SavePlayers());
        // Deleting the player removes her profile from the apart folder, and the list there is
        // still written.
        EXPECT_THAT(Files(apart[0].string()), ElementsAre("Players.xml")) << c.what;
        EXPECT_EQ(testing::ReadFile((apart[0] / "Players.xml").string()).find("Anna"), std::string::npos) << c.what;
        // The unreadable list stays as it was through every save.
        EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), spoiled) << c.what;
        // Cleared so the next case finds no apart folder left over.
        fs::remove_all(apart[0]);
    }
    // Readable again: the players of the list are back.
    testing::WriteFile(Saves("Players.xml"), list);
    // Readable again, the list gives its player back and saving returns to the normal files.
    EXPECT_EQ(Restart().GetProfilesCount(), 1);
    EXPECT_FALSE(Players().IsSavingApart());
}

TEST_F(PlayerProfilesTest, AFullDiskFailsTheSaveCallsAndKeepsTheOldFiles) {
    ASSERT_TRUE(Players().AddPlayer("Anna"));
    Players().SetCurrPlayer("Anna");
    Players().GetPlayer("Anna")->gameState.AddState("level", "1");
    ASSERT_TRUE(Players().SavePlayers());
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));

    // The replace step of every save now fails as if the disk were full.
    fakes_.os->replaceFileError = ENOSPC;
    Players().GetPlayer("Anna")->gameState.SetState("level", "2");
    const std::vector<std::string> said = Said([&] {
        // Both the manager's save and a separate store's save fail through the same step.
        Host().DoString("saved = PlayerProfilesManager:SavePlayers()\n"
                        "local alone = CGameState('alone.xml') alone:AddState('a', 'b') alone_saved = alone:Save('alone.xml')");
    });
    EXPECT_FALSE(Host().IsGlobalTrue("saved"));
    EXPECT_FALSE(Host().IsGlobalTrue("alone_saved"));
    // The error kept for the caller names Anna's profile and the reason.
    EXPECT_THAT(Players().GetLastSaveError(),
                AllOf(HasSubstr(Saves("Anna_profile.xml")), HasSubstr(std::strerror(ENOSPC))));
    // The stderr line names the list with the same reason.
    EXPECT_THAT(said, ::testing::Contains(AllOf(HasSubstr("Unable to save"), HasSubstr("Players.xml"),
                                                HasSubstr(std::strerror(ENOSPC)))));
    EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), list);
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna);
    // The separate store left no file behind.
    EXPECT_FALSE(fs::exists(Folder() / "alone.xml"));

    fakes_.os->replaceFileError = 0;
    // Once the replace step works again, the save succeeds and clears the kept error.
    EXPECT_TRUE(Players().SavePlayers());
    EXPECT_EQ(Players().GetLastSaveError(), "");
    // The change made while the disk was full is saved now.
    EXPECT_EQ(Restart().GetPlayer("Anna")->gameState.GetState("level")->Get(0), "2");
}

// A store's file is the game's or the player's: whatever it holds, a load that fails keeps the
// store and the file as they are, and says why on standard error only.
TEST_F(PlayerProfilesTest, ADamagedGameStateIsToldAndLeftWhereItIs) {
    // Seventy levels of open elements, never closed.
    std::string deep = "<PlayerProfile><Data>";
    for (int i = 0; i < 70; ++i) deep += "<GameStates Key=\"x\">";
    // Each case is text a store's file might hold that does not load as a store.
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"cut short", "<PlayerProfile><Data><GameStates Key=\"Main\"><GameState Key=\"a\" Value=\"1\"/>"},
        {"not XML", "level=3"},
        {"nested too deep", deep},
        {"nested too deep behind stray end tags", std::string(200, ' ') + "</a></a></a></a></a></a>" + deep},
    };
    // Each case uses the same file and is checked on its own.
    for (const auto& c : damaged) {
        testing::WriteFile(Folder() / "state.xml", c.text);
        const size_t lines = LogEntries().size();
        ::testing::internal::CaptureStderr();
        // Constructing the store loads the file. The failed load leaves an empty store whose
        // missing key has size 0, and an explicit Load then returns false.
        Host().DoString("local s = CGameState('state.xml') size = s:GetState('a'):GetSize() loaded = s:Load('state.xml')");
        CLog::Instance().FlushRepeats();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(GlobalNumber("size"), 0) << c.what;
        EXPECT_FALSE(Host().IsGlobalTrue("loaded")) << c.what;
        // The reason goes to standard error.
        EXPECT_THAT(said, HasSubstr("state.xml cannot be loaded")) << c.what;
        // The engine's log gets no entry for it.
        EXPECT_EQ(LogEntries().size(), lines) << c.what;
        // The file is left as it was.
        EXPECT_EQ(testing::ReadFile(Folder() / "state.xml"), c.text) << c.what;
        // A store's file is never moved to a Damaged folder.
        EXPECT_FALSE(fs::exists(Folder() / "Damaged")) << c.what;
    }
    // A file that is there but cannot be read is said and left alone; a missing one is a new store.
    testing::WriteFile(Folder() / "big.xml", std::string(17 << 20, ' '));
    ::testing::internal::CaptureStderr();
    // A file over the size limit is reported and left alone.
    CGameState big("big.xml");
    CLog::Instance().FlushRepeats();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("big.xml cannot be loaded"));
    EXPECT_TRUE(fs::exists(Folder() / "big.xml"));
    const size_t lines = LogEntries().size();
    // A file that does not exist makes a new empty store and is not reported.
    CGameState fresh("fresh.xml");
    EXPECT_EQ(LogEntries().size(), lines);
}

// A players list gone (deleted, a dangling link, a folder in its place) while the profiles are
// still there: a log line says so and the intact profiles are listed again; adding a player of
// an old name keeps an old file that is no one's aside.
TEST_F(PlayerProfilesTest, AMissingListIsToldAndAnOldProfileOfANewPlayerIsKeptAside) {
    // Three ways the list can be gone while Anna's profile stays.
    const struct {
        const char* what;
        std::function<void()> lose;
    } cases[] = {
        {"deleted", [&] { fs::remove(Saves("Players.xml")); }},
        {"a dangling link", [&] { fs::remove(Saves("Players.xml")); fs::create_symlink("gone.xml", Saves("Players.xml")); }},
        {"a folder in its place", [&] { fs::remove(Saves("Players.xml")); fs::create_directory(Saves("Players.xml")); }},
    };
    // Each case starts from a fresh save of Anna with a level.
    for (const auto& c : cases) {
        // A second apart: the same note in a row would be counted on standard error, not written.
        fakes_.clock->Advance(1000);
        // Each case starts from an empty Saves folder, saved through a new manager.
        fs::remove_all(Saves());
        StartManager();
        ASSERT_TRUE(Players().AddPlayer("Anna"));
        Players().GetPlayer("Anna")->gameState.AddState("level", "7");
        ASSERT_TRUE(Players().SavePlayers());
        const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));
        // Makes the list unreadable in this case's way.
        c.lose();

        const size_t lines = LogEntries().size();
        ::testing::internal::CaptureStderr();
        // A pointer, so it can be set again by the later restart.
        PlayerProfilesManager* players = &Restart();
        const std::string error = ::testing::internal::GetCapturedStderr();
        // Anna is listed again from her profile, with her progress.
        ASSERT_EQ(players->GetProfilesCount(), 1) << c.what << ": her intact profile is listed again";
        EXPECT_EQ(players->GetPlayers()[0]->gameState.GetState("level")->Get(0), "7") << c.what;
        // Not reported to scripts as damage.
        EXPECT_EQ(players->last_players_load_result_, "") << c.what;
        EXPECT_THAT(error, AllOf(HasSubstr(Saves("Players.xml") + " is missing while a profile file lies beside it"),
                                 HasSubstr(Saves("Anna_profile.xml"))))
            << c.what;
        // No log line of the engine's tells of it: standard error does.
        EXPECT_THAT(error, HasSubstr("The player Anna, whose intact profile " + Saves("Anna_profile.xml"))) << c.what;
        // Nothing is added to the engine's log.
        EXPECT_EQ(LogEntries().size(), lines) << c.what;
        // The recovered profile is not rewritten by the load.
        EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna) << c.what;

        // A profile that does not name its player is no one's to list again.
        const std::string other = Replace(anna, "<Name>Anna</Name>", "<Name>Other</Name>");
        // The profile names another player than its file name says.
        testing::WriteFile(Saves("Anna_profile.xml"), other);
        // A second apart, as above, so the same note is written again.
        fakes_.clock->Advance(1000);
        const std::vector<std::string> told = Said([&] { players = &Restart(); });
        // A profile whose name does not match its file is not listed again.
        EXPECT_EQ(players->GetProfilesCount(), 0) << c.what;
        EXPECT_THAT(told, ::testing::Contains(HasSubstr("is missing while a profile file lies beside it"))) << c.what;

        // Adding Anna now moves the old file aside before the new player can save over it.
        const std::vector<std::string> moved = Said([&] { Host().DoString("added = PlayerProfilesManager:AddPlayer('Anna')"); });
        EXPECT_TRUE(Host().IsGlobalTrue("added")) << c.what;
        // The new Anna does not take the old file's states.
        EXPECT_FALSE(players->GetPlayer("Anna")->gameState.HasState("level")) << c.what << ": the new player starts empty";
        EXPECT_FALSE(fs::exists(Saves("Anna_profile.xml"))) << c.what;
        const std::vector<std::string> aside = Files(Saves("Damaged"));
        ASSERT_EQ(aside.size(), 1u) << c.what;
        // The file moved aside keeps its exact bytes.
        EXPECT_EQ(testing::ReadFile(Saves("Damaged/" + aside[0])), other) << c.what << ": kept byte for byte";
        EXPECT_THAT(moved, ::testing::Contains(HasSubstr("earlier profile of the new player Anna moved aside"))) << c.what;
    }
    // No profile lying there: a first start, and nothing to tell.
    fs::remove_all(Saves());
    const size_t lines = LogEntries().size();
    // No list and no profile is a first start, with nothing to report.
    EXPECT_EQ(Restart().GetProfilesCount(), 0);
    EXPECT_EQ(LogEntries().size(), lines);
}

// A profile that is there but cannot be read is not damaged: nothing is moved or saved over,
// the run starts without players and saves them apart; once readable, every player is back.
TEST_F(PlayerProfilesTest, AProfileThatCannotBeReadIsNeverMovedOrSavedOver) {
    // Bob is current and has a level, to compare the two saves of him later.
    for (const char* name : {"Anna", "Bob"}) ASSERT_TRUE(Players().AddPlayer(name));
    Players().SetCurrPlayer("Bob");
    Players().GetPlayer("Bob")->gameState.AddState("level", "5");
    ASSERT_TRUE(Players().SavePlayers());
    const std::string list = testing::ReadFile(Saves("Players.xml"));
    const std::string bob = testing::ReadFile(Saves("Bob_profile.xml"));
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        const char* why;
    };
    // Each case makes Bob's profile unreadable one way and may restore it.
    std::vector<Case> cases = {
        {"a read that fails", [&] { fakes_.os->openErrors[Saves("Bob_profile.xml")] = EIO; },
         [&] { fakes_.os->openErrors.clear(); }, std::strerror(EIO)},
    };
    // Root reads whatever the mode says; the program's own test runs this as another user.
    if (geteuid() != 0)
        cases.push_back({"no permission", [&] { fs::permissions(Saves("Bob_profile.xml"), fs::perms::none); },
                         [&] { fs::permissions(Saves("Bob_profile.xml"), fs::perms::owner_read | fs::perms::owner_write); },
                         std::strerror(EACCES)});
    // Each case starts from the saves made above.
    for (const Case& c : cases) {
        // Each case from the saves as they were made above.
        testing::WriteFile(Saves("Players.xml"), list);
        testing::WriteFile(Saves("Bob_profile.xml"), bob);
        c.spoil();
        ::testing::internal::CaptureStderr();
        // One unreadable profile leaves the run with no players at all, Anna included, saving
        // elsewhere.
        PlayerProfilesManager& players = Restart();
        const std::string error = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(players.GetProfilesCount(), 0) << c.what;
        // Not reported to scripts as damage.
        EXPECT_EQ(players.last_players_load_result_, "") << c.what;
        // Bob was current, but no pending name is kept.
        EXPECT_EQ(players.GetPendingName(), "") << c.what;
        EXPECT_TRUE(players.IsSavingApart()) << c.what;
        // The message names the profile, the reason and that saves go apart.
        EXPECT_THAT(error, AllOf(HasSubstr("the profile " + Saves("Bob_profile.xml") + " cannot be read"), HasSubstr(c.why),
                                 HasSubstr("saved apart")))
            << c.what;
        EXPECT_EQ(LogText().find("cannot be read"), std::string::npos) << c.what << ": standard error's alone";
        // A new Bob is added and saved apart.
        ASSERT_TRUE(players.AddPlayer("Bob")) << c.what;
        ASSERT_TRUE(players.SavePlayers()) << c.what;
        c.mend();
        EXPECT_EQ(testing::ReadFile(Saves("Players.xml")), list) << c.what;
        // Bob's old profile keeps its bytes.
        EXPECT_EQ(testing::ReadFile(Saves("Bob_profile.xml")), bob) << c.what;
        // The unreadable profile is not moved to Damaged.
        EXPECT_FALSE(fs::exists(Saves("Damaged"))) << c.what;

        // Two saves of Bob now: the one saved apart is the later (its date, else its file's time,
        // which is set apart here: both may fall in one second and one tick of the clock). It is
        // played, and the earlier one, with its progress, is kept.
        fs::last_write_time(Saves("Bob_profile.xml"), fs::last_write_time(Saves("Bob_profile.xml")) - std::chrono::hours(1));
        // Both saves are readable now, and Anna and the newer Bob are listed.
        PlayerProfilesManager& again = Restart();
        EXPECT_EQ(again.GetProfilesCount(), 2) << c.what;
        // The newer Bob is the pending current player.
        EXPECT_EQ(again.GetPendingName(), "Bob") << c.what;
        // The newer Bob has no level, so the missing key reads as an empty value.
        EXPECT_EQ(again.GetPlayer("Bob")->gameState.GetState("level")->Get(0), "") << c.what;
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(Saves("Damaged"))) kept.push_back(testing::ReadFile(entry.path()));
        // The older Bob, with level 5, is kept aside byte for byte.
        EXPECT_THAT(kept, ElementsAre(bob)) << c.what;
        // Removes Damaged and the apart folder before the next case.
        for (const auto& entry : fs::directory_iterator(Saves()))
            if (entry.is_directory()) fs::remove_all(entry.path());
    }
}

// A profile that could not be written leaves the list only when no earlier profile of the player
// is on disk: the list never names a player the next start would drop as damaged.
TEST_F(PlayerProfilesTest, TheListNeverNamesAPlayerWhoseProfileIsNotOnDisk) {
    // Anna's earlier profile, with level 1, is what must survive.
    ASSERT_TRUE(Players().AddPlayer("Anna"));
    Players().GetPlayer("Anna")->gameState.AddState("level", "1");
    ASSERT_TRUE(Players().SavePlayers());
    const std::string anna = testing::ReadFile(Saves("Anna_profile.xml"));

    // Over the size limit once escaped: "<" is written as four bytes.
    const std::string tooLarge((XMLDocument::kMaxFileSize / 4) + 16, '<');
    // Bob is new and current, with no file of his on disk yet.
    ASSERT_TRUE(Players().AddPlayer("Bob"));
    Players().SetCurrPlayer("Bob");
    // tooLarge is kMaxFileSize / 4 + 16 bytes of "<", each written as four bytes, so the value
    // alone comes to 64 bytes over the limit.
    Players().GetPlayer("Bob")->gameState.AddState("bulk", tooLarge);
    Players().GetPlayer("Anna")->gameState.SetState("level", "2");
    // Anna's profile grows past the limit too, along with the level change.
    Players().GetPlayer("Anna")->gameState.AddState("bulk", tooLarge);
    const std::vector<std::string> said = Said([&] { Host().DoString("saved = PlayerProfilesManager:SavePlayers()"); });
    EXPECT_FALSE(Host().IsGlobalTrue("saved"));
    // The kept error names Anna's profile and the size limit.
    EXPECT_THAT(Players().GetLastSaveError(), AllOf(HasSubstr(Saves("Anna_profile.xml")), HasSubstr("16 MB")));
    // Bob is left out of the list since no file of his exists.
    EXPECT_THAT(said, ::testing::Contains(HasSubstr("Bob has no profile on disk")));
    // The players in memory are not changed by the failed save.
    EXPECT_EQ(Players().GetProfilesCount(), 2) << "the game goes on with both";
    EXPECT_EQ(testing::ReadFile(Saves("Anna_profile.xml")), anna) << "Anna's earlier profile stays";
    EXPECT_FALSE(fs::exists(Saves("Bob_profile.xml")));

    // The next start lists only Anna, from her earlier profile, with level 1.
    PlayerProfilesManager& players = Restart();
    EXPECT_EQ(players.last_players_load_result_, "") << "nothing is reported damaged";
    ASSERT_EQ(players.GetProfilesCount(), 1);
    EXPECT_EQ(players.GetPlayers()[0]->gameState.GetState("level")->Get(0), "1");
    // Bob was current but never saved, so no pending name is kept.
    EXPECT_EQ(players.GetPendingName(), "") << "Bob, current but unsaved, is not named current";

    // Once it fits, the new player is saved and listed as usual.
    ASSERT_TRUE(players.AddPlayer("Bob"));
    players.SetCurrPlayer("Bob");
    // Without the large value, Bob's profile fits and is saved.
    ASSERT_TRUE(players.SavePlayers());
    EXPECT_EQ(Restart().GetProfilesCount(), 2);
    // Now he is saved and listed as the current player.
    EXPECT_EQ(Players().GetPendingName(), "Bob");
}

}  // namespace
}  // namespace OstrinEngine
