// The game in-process on the real platform (OpenGL offscreen): a packed script builds game
// objects in two layers and at two depths, and a particle-system entity; the frame read back
// shows them in order, and the particles where their emitter is and nowhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../unit/PictureFiles.h"
#include "GameAppFixture.h"
#include "UtilTestSupport.h"
#include "core/res/BuiltInResources.h"
#include "platform/Platform.h"
#include "platform/opengl/GlDevice.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine {
namespace {

constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// The game as the program makes it (with the engine's own resource script, whose "particles"
// animation the effects draw with), running a test's hook at the start of each frame.
class SceneApp final : public GameApp {
public:
    explicit SceneApp(const std::string& saveFolder) {
        saveFolder_ = saveFolder;
        builtInResourceScript_ = GetBuiltInResourceScript();
        builtInResourceScriptLength_ = static_cast<int>(GetBuiltInResourceScriptLength());
    }
    bool Update(float dt) override {
        if (onUpdate) onUpdate(++updates);
        return GameApp::Update(dt);
    }
    int updates = 0;
    std::function<void(int)> onUpdate;
};

class GameObjectSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
            env.push_back(std::make_unique<testing::ScopedEnv>(name, home / name));
        env.push_back(std::make_unique<testing::ScopedEnv>("SDL_VIDEODRIVER", std::string("offscreen")));
        env.push_back(std::make_unique<testing::ScopedEnv>("SDL_AUDIODRIVER", std::string("dummy")));
        env.push_back(std::make_unique<testing::ScopedEnv>("ALSOFT_DRIVERS", std::string("null")));
        cwd = std::make_unique<testing::ScopedCurrentFolder>(game.Path());
        platform::Reset();  // the real services, made on first use
        CLog::Instance().SetPath("");
    }
    void TearDown() override {
        CGameManager::Destroy();
        CScriptManager::Shutdown();
        CLog::Instance().SetPath("");
        platform::Reset();
        cwd.reset();
        env.clear();
    }
    std::string Log() const { return testing::ReadFile(game / "Log.txt"); }

    testing::TempFolder game, home;
    std::vector<std::unique_ptr<testing::ScopedEnv>> env;
    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
};

TEST_F(GameObjectSceneTest, ObjectsDrawInLayerAndDepthOrderAndParticlesWhereTheirEmitterIs) {
    const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/gameobj " +
                                game / "Scripts.pak" + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(testing::WriteSolidPicture(game / "Data/Pictures/Red.png", 40, 40, kRed));
    ASSERT_TRUE(testing::WriteSolidPicture(game / "Data/Pictures/Blue.png", 40, 40, kBlue));
    // The engine's own "particles" animation: sixteen 32 x 32 frames.
    ASSERT_TRUE(testing::WriteSolidPicture(game / "Data/Textures/General/particles.png", 512, 32, 0xFFFFFFFF));
    // Endless emission from a 6 x 6 square, particles that stay where they are born, red.
    qimParticleSystemInfo info;
    qimParticleSystem::SetDefaults(info);
    info.eLifetime = -1.0f;
    info.ePartLimit = 100;
    info.eEmitterType = EMITTER_RECT;
    info.eEmission.points[0].value = 50.0f;
    info.pLifeMin.points[0].value = 100.0f;
    info.pLifeMax.points[0].value = 100.0f;
    info.eEmitterW.points[0].value = 6.0f;
    info.eEmitterH.points[0].value = 6.0f;
    info.pSize.points[0].value = 0.25f;
    info.pSizeProportion.points[0].value = 1.0f;
    info.pAlpha.points[0].value = 255.0f;
    info.pColor.points[0].color = 0x00FF0000;
    std::filesystem::create_directories(game / "Data/Effects");
    testing::WriteFile(game / "Data/Effects/Sparks.psf", qimParticleSystem::WriteSPSF(info));

    SceneApp app(game.Path() + "/");
    ASSERT_TRUE(app.Init()) << Log();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    app.onUpdate = [&](int n) {
        if (n < 40) return;
        EXPECT_TRUE(platform::ReadGlBackBuffer(pixels, width, height));
        app.PerformExit();
    };
    app.Run();
    ASSERT_EQ(testing::ReadFile(game / "trace.txt"), "overlap true false\nmissing nil\ndone\n") << Log();
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    const auto pixel = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };

    // Red of layer 2 over blue of layer 1 (Z 5); hot spots at the pictures' centres.
    EXPECT_EQ(pixel(185, 185), kRed);
    EXPECT_EQ(pixel(215, 215), kRed) << "the upper layer covers the lower";
    EXPECT_EQ(pixel(235, 235), kBlue);
    // One layer: blue at Z 2 over red at Z 1, although red was made later.
    EXPECT_EQ(pixel(385, 185), kRed);
    EXPECT_EQ(pixel(415, 215), kBlue) << "the greater Z covers the smaller";
    EXPECT_EQ(pixel(435, 235), kBlue);

    // The particles: coloured pixels around the emitter at (700, 500), none elsewhere.
    int lit = 0;
    for (int y = 300; y < height; ++y)
        for (int x = 500; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            if (p == kBlack) continue;
            const bool nearEmitter = x >= 690 && x < 710 && y >= 490 && y < 510;
            EXPECT_TRUE(nearEmitter) << "lit at " << x << ", " << y;
            EXPECT_EQ(p & 0x0000FFFF, 0u) << "red only, at " << x << ", " << y;
            ++lit;
        }
    EXPECT_GE(lit, 20);
    const std::string log = Log();
    EXPECT_NE(log.find("there is no animation resource \"NoSuchAnimation\""), std::string::npos) << log;
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

}  // namespace
}  // namespace OstrinEngine
