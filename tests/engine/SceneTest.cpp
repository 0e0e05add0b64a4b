// The built program on a script pack whose scripts build entities through the scene's Lua names:
// an entity made by the first script (before the entity manager exists) joins it, a destroyed
// entity is deleted under the script that holds it, and a picture hangs on the mouse holder.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "EngineRunFixture.h"

namespace OstrinEngine {
namespace {

class SceneTest : public testing::EngineRunFixture {};

TEST_F(SceneTest, ScriptsBuildEntitiesThatLiveAndDieWithTheManager) {
    const std::string command = OSTRIN_PACK_TOOL " " OSTRIN_TEST_SOURCE_DIR "/fixtures/engine/scene " +
                                game / "Scripts.pak" + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    test::ProgramRun run(OSTRIN_PROGRAM, game.Path(), Environment());
    const auto trace = [&] { return testing::ReadFile(game / "trace.txt"); };
    ASSERT_TRUE(run.WaitFor([&] { return trace().find("done\n") != std::string::npos; })) << Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_EQ(trace(),
              "built child at 120,60\n"
              "early early\n"
              "doomed false RenderedEntity:GetParent: the object was destroyed\n"
              "root children true\n"
              "picture offset 7,9\n"
              "done\n");
    const std::string log = Log();
    EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
    EXPECT_NE(log.find("Info: An entity made before the entity manager waits for it."), std::string::npos) << log;
    const size_t destroyed = log.find("Info: EntityManager is destroyed.");
    ASSERT_NE(destroyed, std::string::npos) << log;
    EXPECT_LT(destroyed, log.find("Info: Graphic engine is shutdown."));
}

}  // namespace
}  // namespace OstrinEngine
