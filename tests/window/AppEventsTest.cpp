// The application's events as a person causes them in a real window on a private X server:
// Alt+Enter switches the mode and tells the scripts in order, and the player's options follow;
// the window losing and regaining the keyboard stops and resumes the videos that play under a
// running parent. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestVideoWriter.h"
#include "WindowRunFixture.h"

namespace OstrinEngine {
namespace {

// A look of the game's watch: its count and the "key=value" words after it.
struct Look {
    long count = 0;
    std::map<std::string, std::string> values;
    double Time(const std::string& video) const {
        const auto at = values.find(video);
        return at == values.end() ? -1.0 : std::strtod(at->second.c_str(), nullptr);
    }
};

Look ParseLook(const std::string& line) {
    Look look;
    std::istringstream words(line);
    words >> look.count;
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) look.values[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return look;
}

class AppEventsTest : public testing::WindowRunFixture {
protected:
    void SetUp() override {
        // Wider than 4:3 but narrower than the widescreen window (1366): the game starts in full
        // screen widescreen, and a widescreen window would not fit the desktop.
        ASSERT_NO_FATAL_FAILURE(StartServer("1360x900x24"));
        if (IsSkipped()) return;
        const std::string pack = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/modes " + game / "Scripts.pak" +
                                 " > /dev/null";
        ASSERT_EQ(std::system(pack.c_str()), 0);
        ASSERT_EQ(std::system((OSTRIN_PICTURES_TOOL " " + game.Path()).c_str()), 0);
        std::filesystem::create_directories(game / "Data/Video");
        std::string error;
        const std::string clip = game / "Data/Video/Clip.ogv";
        ASSERT_TRUE(videogen::WriteTestVideo(videogen::StandardTestVideo(false, 20), clip, &error)) << error;
    }
    void Start() {
        ASSERT_NO_FATAL_FAILURE(StartGame());
        ASSERT_TRUE(WaitForTrace("started\n")) << Log();
        // The desktop gives the window the keyboard, as a window manager would on a click.
        Xdo("windowfocus --sync " + W());
    }

    std::string Trace() const { return testing::ReadFile(game / "trace.txt"); }
    bool WaitForTrace(const std::string& text) {
        return run->WaitFor([&] { return Trace().find(text) != std::string::npos; });
    }
    // The trace from `from` on.
    std::string TraceAfter(const std::string& from) const {
        const std::string trace = Trace();
        const size_t at = trace.find(from);
        return at == std::string::npos ? std::string() : trace.substr(at + from.size());
    }
    Look Watch() const { return ParseLook(testing::ReadFile(game / "watch.txt")); }
    // Waits for a look, taken after `after` looks, that satisfies `holds`; that look.
    Look WaitForLook(long after, const std::function<bool(const Look&)>& holds) {
        Look look;
        run->WaitFor([&] {
            look = Watch();
            return look.count > after && holds(look);
        });
        return look;
    }
    // Alt held while Enter is pressed, and let go once the scripts have heard of the switch.
    bool AltEnter() {
        Xdo("keydown alt key Return");
        const bool told =
            run->WaitFor([&] { return TraceAfter("started\n").find("WideScreenChange") != std::string::npos; });
        Xdo("keyup alt");
        return told;
    }
    // What a person does by clicking another program: the window loses the keyboard (no window
    // has it afterwards).
    void TakeTheKeyboardAway() const {
        ::Display* display = XOpenDisplay(x->Display().c_str());
        ASSERT_NE(display, nullptr);
        XSetInputFocus(display, None, RevertToNone, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
    std::string Saves(const std::string& name) const {
        return home / ("data/Harwick/Duskvane_Thornquell/Saves/" + name);
    }
};

TEST_F(AppEventsTest, AltEnterTellsTheScriptsOnceInOrderAndThePlayersOptionsFollowTheMode) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NE(Log().find("\tInfo: Graphic engine init complete in windowed = 0 and widescreen = 1"), std::string::npos)
        << Log();
    const Look before = WaitForLook(0, [](const Look& look) { return look.values.count("gmfull") > 0; });
    EXPECT_EQ(before.values.at("gmfull"), "true");
    EXPECT_EQ(before.values.at("gmwide"), "true");

    test::WindowWatch watch(x->Display(), window);
    ASSERT_TRUE(watch.Open());
    ASSERT_TRUE(AltEnter()) << Trace() << Log();
    // The widescreen window would not fit the desktop, so the application makes the window the
    // normal one (the core opens what it is asked for first); the scripts hear of the switch
    // once, full screen first.
    EXPECT_EQ(TraceAfter("started\n"), "FullScreenChange full=false wide=false\nWideScreenChange wide=false\n")
        << Log();
    const Look after = WaitForLook(before.count, [](const Look& look) { return look.values.at("gmfull") == "false"; });
    EXPECT_EQ(after.values.at("full"), "false");
    EXPECT_EQ(after.values.at("gmwide"), after.values.at("wide"));
    EXPECT_EQ(after.values.at("wide"), "false");
    const std::vector<test::WindowWatch::Geometry> seen = watch.Seen();
    ASSERT_FALSE(seen.empty());
    const test::WindowWatch::Geometry& g = seen.back();
    EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= 1360 && g.y + g.height <= 900)
        << g.width << "x" << g.height << " at " << g.x << "," << g.y;
    EXPECT_EQ(seen.back().width, 1024);
    EXPECT_EQ(seen.back().height, 768);

    // The player's profile keeps the mode in force, and the next start opens in it.
    Xdo("key alt+F4");
    ASSERT_EQ(run->Wait(), 0) << Log();
    const std::string profile = testing::ReadFile(Saves("Walker_profile.xml"));
    EXPECT_NE(profile.find("<FullScreenMode>0</FullScreenMode>"), std::string::npos) << profile;
    EXPECT_NE(profile.find("<WideScreenMode>0</WideScreenMode>"), std::string::npos) << profile;
    std::filesystem::remove(game / "trace.txt");
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_NE(Log().find("\tInfo: Try to init in windowed mode = 1 and widescreen mode = 0"), std::string::npos)
        << Log();
}

TEST_F(AppEventsTest, LosingTheKeyboardStopsThePlayingVideosUnderARunningParentUntilItComesBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // In a window: a full-screen window would be minimised when it loses the keyboard.
    ASSERT_TRUE(AltEnter()) << Trace() << Log();
    ASSERT_NE(Trace().find("FullScreenChange full=false"), std::string::npos) << Trace() << Log();
    const auto plays = [](const Look& earlier, const Look& later, const char* video) {
        return later.Time(video) != earlier.Time(video);
    };
    // A and B play; C was stopped by the game, D too, under a stopped screen.
    const Look first = WaitForLook(0, [](const Look& look) { return look.Time("A") >= 0; });
    const Look playing =
        WaitForLook(first.count, [&](const Look& look) { return plays(first, look, "A") && plays(first, look, "B"); });
    ASSERT_TRUE(plays(first, playing, "A") && plays(first, playing, "B")) << testing::ReadFile(game / "watch.txt");

    TakeTheKeyboardAway();
    ASSERT_TRUE(WaitForTrace("focus lost")) << Trace() << Log();
    const Look lost = ParseLook("0 " + TraceAfter("focus lost ").substr(0, TraceAfter("focus lost ").find('\n')));
    // The frames go on (B plays) while A stands where the focus left it.
    const Look away = WaitForLook(Watch().count, [&](const Look& look) { return look.Time("B") != lost.Time("B"); });
    EXPECT_NE(away.Time("B"), lost.Time("B")) << "no frames ran while the window was away";
    for (const char* video : {"A", "C", "D"}) EXPECT_EQ(away.Time(video), lost.Time(video)) << video;

    Xdo("windowfocus --sync " + W());
    ASSERT_TRUE(WaitForTrace("focus gained")) << Trace() << Log();
    // A plays again; C and D were not stopped by the focus, so it does not start them either,
    // although D's parent runs again.
    const Look back = WaitForLook(Watch().count, [&](const Look& look) { return look.Time("A") != lost.Time("A"); });
    EXPECT_NE(back.Time("A"), lost.Time("A")) << "A did not play again";
    const Look later = WaitForLook(back.count, [&](const Look& look) { return look.Time("B") != back.Time("B"); });
    for (const char* video : {"C", "D"}) EXPECT_EQ(later.Time(video), lost.Time(video)) << video;
    EXPECT_EQ(Log().find("Lua error"), std::string::npos) << Log();
}

}  // namespace
}  // namespace OstrinEngine
