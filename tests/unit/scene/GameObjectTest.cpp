// Game objects over real textures (OpenGL offscreen): the per-pixel point test, the pixel
// overlap of two objects, their particle-system entities and their lives under scripts that
// destroy things at awkward moments.
#include <gtest/gtest.h>

#include <luabind/luabind.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "GlTestFixture.h"
#include "ParticleFiles.h"
#include "app/ScriptBindings.h"
#include "core/gfx/Vector.h"
#include "scene/EntityManager.h"
#include "scene/GameObject.h"
#include "scene/ParticleSystemEntity.h"
#include "scene/SceneAnimation.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine {
namespace {

constexpr uint32_t kClear = 0x00000000, kHalf = 0x80FFFFFF;

// Each test runs in its own temporary folder with a live GL context. Test pictures and a particle
// file are written under Data/, and an entity manager owns the entities that the tests and scripts
// create.
class GameObjectTest : public testing::GlFixture {
protected:
    void SetUp() override {
        // The current folder moves to the temporary folder before the base set-up, and it is
        // restored only after everything else in TearDown. LogCount therefore finds Log.txt
        // directly under temp.
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        testing::GlFixture::SetUp();
        // If the base fixture could not set up, writing files and building the manager are
        // skipped. The test body does not run after a fatal failure in SetUp.
        if (HasFatalFailure()) return;
        // An 8 x 4 strip of two 4 x 4 frames: the first opaque, the second opaque in its left
        // column only.
        std::vector<uint32_t> strip(32, kWhite);
        // Columns 5 to 7 of each row of the 8-wide strip are cleared (index y * 8 + x). Frame 1,
        // which covers columns 4 to 7, keeps only column 4 opaque.
        for (int y = 0; y < 4; ++y)
            for (int x = 5; x < 8; ++x) strip[static_cast<size_t>(y * 8 + x)] = kClear;
        // A failed ASSERT here returns from SetUp only, so the checks after it are skipped with
        // it.
        ASSERT_TRUE(testing::WritePicture(F("strip.png"), 8, 4, strip));
        // 10 x 10 pictures: opaque; opaque left half only; half transparent all over.
        ASSERT_TRUE(testing::WriteSolidPicture(F("opaque.png"), 10, 10, kWhite));
        std::vector<uint32_t> leftHalf(100, kWhite);
        // Columns 5 to 9 of each 10-wide row become transparent, which leaves texels 0 to 4 of
        // every row opaque.
        for (int y = 0; y < 10; ++y)
            for (int x = 5; x < 10; ++x) leftHalf[static_cast<size_t>(y * 10 + x)] = kClear;
        ASSERT_TRUE(testing::WritePicture(F("left.png"), 10, 10, leftHalf));
        ASSERT_TRUE(testing::WriteSolidPicture(F("half.png"), 10, 10, kHalf));
        // The manager is built after the pictures are on disk. Every CGameObject and particle
        // entity the tests create is then updated, rendered and finally deleted through it.
        manager = std::make_unique<CEntityManager>(core);

        // A one-frame animation with no texture. It is the only thing the animation source below
        // will hand out, under the name "spark".
        spark = std::make_unique<ostAnimation>(nullptr, 1, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f);
        // The source is static state shared by all particle entities, and the lambda captures
        // this. TearDown must therefore clear it before spark and the fixture go away.
        CParticleSystemEntity::SetAnimationSource(
            [this](const std::string& name) -> const ostAnimation* { return name == "spark" ? spark.get() : nullptr; });
        // A particle file whose particles live 10 seconds at an emission of 50. Under the tests'
        // 0.1-second updates the live count only grows, so "more particles than before" is a
        // usable check.
        qimParticleSystemInfo info;
        qimParticleSystem::SetDefaults(info);
        info.eLifetime = -1.0f;
        info.ePartLimit = 100;
        info.eEmission.points[0].value = 50.0f;
        info.pLifeMin.points[0].value = 10.0f;
        info.pLifeMax.points[0].value = 10.0f;
        testing::WriteFile(F("fx.psf"), qimParticleSystem::WriteSPSF(info));
    }
    void TearDown() override {
        // Lua closes first, while the manager and the entities its userdata refer to still exist.
        // The animation source is then cleared before spark is freed, and cached textures are
        // purged before the GL fixture tears down.
        if (L) lua_close(L);
        manager.reset();
        CParticleSystemEntity::SetAnimationSource(nullptr);
        spark.reset();
        CResourceManager::Instance().Purge();
        cwd.reset();
        testing::GlFixture::TearDown();
    }
    // Builds a path inside the temporary data folder, such as temp/Data/opaque.png. Objects,
    // particle files and scripts all use these full paths.
    std::string F(const std::string& name) const { return temp / ("Data/" + name); }

    // A picture of `frames` frames of w x h from the top-left of the file's texture.
    CAnimation* Picture(const std::string& file, int frames, float w, float h, float hotX = 0.0f, float hotY = 0.0f) {
        auto* animation =
            new CAnimation(frames, 0.0f, 0.0f, 0.0f, w, h, CResourceManager::Instance().GetTexture(F(file), false));
        animation->SetHotSpot(hotX, hotY);
        return animation;
    }
    // A one-frame 10 x 10 object named after its file. It is freed through Destroy and a manager
    // update, never by delete.
    CGameObject* Object(const std::string& file, float x, float y, float angle = 0.0f, float scaleX = 1.0f,
                        float scaleY = 1.0f) {
        return new CGameObject(file, Picture(file, 1, 10.0f, 10.0f), x, y, 0.0f, angle, scaleX, scaleY);
    }
    // Reads the whole log on each call, so the count covers everything logged since the test
    // began. The search resumes one character past each hit, so overlapping matches count too.
    size_t LogCount(const std::string& line) const {
        const std::string log = testing::ReadFile(temp / "Log.txt");
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }

    // The registrations give scripts the scene, entity, game object and particle classes. D holds
    // the data folder with its trailing slash, so scripts can write D .. "opaque.png".
    void OpenLua() {
        L = luaL_newstate();
        luaL_openlibs(L);
        luabind::open(L);
        RegisterSceneAnimationLua(L);
        RegisterEntityLua(L);
        RegisterRenderedEntityLua(L);
        RegisterGameObjectLua(L);
        RegisterParticleSystemLua(L);
        RegisterParticleSystemEntityLua(L);
        luabind::globals(L)["D"] = temp / "Data/";
    }
    // Runs the chunk; its error text, empty on success.
    std::string Run(const std::string& chunk) {
        // On failure luaL_dostring leaves the error message on the stack. It is copied and popped
        // so the stack stays balanced across calls.
        if (luaL_dostring(L, chunk.c_str()) == 0) return "";
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }

    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    std::unique_ptr<CEntityManager> manager;
    std::unique_ptr<ostAnimation> spark;
    // Stays null until OpenLua runs, and TearDown closes only a state that was opened.
    lua_State* L = nullptr;
};

TEST_F(GameObjectTest, TestPointReadsTheTexelUnderThePointOfTheShownFrame) {
    struct Case {
        int frame;
        float angle, scale, x, y;
        bool hit;
    };
    // The object stands at (100, 100) with the hot spot at the frame's centre (2, 2).
    const Case cases[] = {
        {0, 0.0f, 1.0f, 100.0f, 100.0f, true},  {0, 0.0f, 1.0f, 98.0f, 98.0f, true},     // first texel
        {0, 0.0f, 1.0f, 97.9f, 100.0f, false},  {0, 0.0f, 1.0f, 102.0f, 100.0f, false},  // left, right of it
        {0, 0.0f, 1.0f, 100.0f, 102.0f, false},                                           // below
        {1, 0.0f, 1.0f, 98.5f, 100.0f, true},   {1, 0.0f, 1.0f, 99.5f, 100.0f, false},   // second frame
        {1, 0.0f, 2.0f, 97.0f, 100.0f, true},   {1, 0.0f, 2.0f, 99.0f, 100.0f, false},   // scaled twice
        {1, 0.0f, 2.0f, 95.9f, 100.0f, false},                                            // outside, scaled
        {1, kPi / 2, 1.0f, 100.0f, 98.5f, true}, {1, kPi / 2, 1.0f, 98.5f, 100.0f, false},  // quarter turn
        {0, 0.0f, 0.0f, 100.0f, 100.0f, false},                                           // squashed
    };
    // The hot spot (2, 2) sits at (100, 100), so frame 0 covers x and y from 98 up to but not
    // including 102. At frame 1 only local column 0 is opaque, which is x 98 to 99, so 98.5 hits
    // and 99.5 misses. Scaled twice, that column spans 96 to 98, so 97 hits while 95.9 and 99
    // miss. A quarter turn moves that column onto the row y 98 to 99.
    for (const Case& c : cases) {
        // Each case gets a new picture because the object takes over the animation it is given,
        // and the object dies at the end of the iteration.
        CAnimation* picture = Picture("strip.png", 2, 4.0f, 4.0f, 2.0f, 2.0f);
        picture->SetFrame(c.frame);
        CGameObject object("o", picture, 100.0f, 100.0f, 0.0f, c.angle, c.scale, c.scale);
        // The object lives on the stack and is freed at the end of the iteration rather than
        // through Destroy. It is therefore taken off the manager's pending list first.
        manager->RemoveFromPending(&object);
        EXPECT_EQ(object.TestPoint(c.x, c.y), c.hit)
            << "frame " << c.frame << " angle " << c.angle << " scale " << c.scale << " at " << c.x << ", " << c.y;
    }
}

TEST_F(GameObjectTest, IsIntersectMeetsOnPixelsAboveTheThresholdOnly) {
    struct Case {
        const char* a;
        const char* b;
        float bx, by, bAngle, aScale;
        int threshold;
        bool meet;
        const char* what;
    };
    // A stands at (0, 0), B at (bx, by); hot spots at the top-left corner.
    const Case cases[] = {
        {"opaque.png", "opaque.png", 9.0f, 0.0f, 0.0f, 1.0f, 0, true, "one column shared"},
        {"opaque.png", "opaque.png", 9.0f, 9.0f, 0.0f, 1.0f, 0, true, "one corner pixel shared"},
        {"opaque.png", "opaque.png", 10.0f, 0.0f, 0.0f, 1.0f, 0, false, "touching edges"},
        {"opaque.png", "opaque.png", 0.0f, 10.0f, 0.0f, 1.0f, 0, false, "touching edges below"},
        {"opaque.png", "opaque.png", 12.0f, 5.0f, 0.0f, 1.0f, 0, false, "apart"},
        {"opaque.png", "opaque.png", 12.0f, 5.0f, kPi / 4, 1.0f, 0, true, "turned into the other"},
        {"opaque.png", "opaque.png", 18.0f, 0.0f, 0.0f, 2.0f, 0, true, "scaled into the other"},
        {"opaque.png", "opaque.png", 20.0f, 0.0f, 0.0f, 2.0f, 0, false, "scaled up to the edge"},
        {"opaque.png", "opaque.png", 5.0f, 5.0f, 0.0f, 0.0f, 0, false, "squashed"},
        {"left.png", "opaque.png", 6.0f, 0.0f, 0.0f, 1.0f, 0, false, "transparent overlap"},
        {"left.png", "opaque.png", 4.0f, 0.0f, 0.0f, 1.0f, 0, true, "opaque column in the overlap"},
        {"half.png", "half.png", 5.0f, 5.0f, 0.0f, 1.0f, 127, true, "alpha above the threshold"},
        {"half.png", "half.png", 5.0f, 5.0f, 0.0f, 1.0f, 128, false, "alpha at the threshold"},
        {"half.png", "opaque.png", 5.0f, 5.0f, 0.0f, 1.0f, 200, false, "one side at the threshold"},
        {"opaque.png", "opaque.png", 5.0f, 5.0f, 0.0f, 1.0f, 254, true, "opaque above 254"},
        {"opaque.png", "opaque.png", 5.0f, 5.0f, 0.0f, 1.0f, 255, false, "nothing is above 255"},
    };
    // Hot spots are at the top-left, so A covers 0 to 10. B at bx 9 shares column 9, while at bx
    // 10 the edges only touch. Turned by a quarter of pi about (12, 5), B's local corner (0, 10)
    // lands near (4.9, 12.1), which is back over A's columns. A scaled twice covers 0 to 20, so B
    // at 18 overlaps and B at 20 only touches. On left.png only columns 0 to 4 are opaque: B at 6
    // overlaps transparent texels only, and B at 4 shares column 4.
    for (const Case& c : cases) {
        CGameObject* a = Object(c.a, 0.0f, 0.0f, 0.0f, c.aScale, c.aScale);
        CGameObject* b = Object(c.b, c.bx, c.by, c.bAngle);
        // A pixel counts only if its alpha is above the threshold on both sides. The result must
        // not depend on which object is passed first.
        EXPECT_EQ(IsIntersect(a, b, c.threshold), c.meet) << c.what;
        EXPECT_EQ(IsIntersect(b, a, c.threshold), c.meet) << c.what << ", the other way round";
        a->Destroy();
        b->Destroy();
        // Destroy only marks the objects. The update deletes them, so each case starts with no
        // objects left over.
        manager->Update(0.0f);
    }
    // A null pair gives false rather than failing.
    EXPECT_FALSE(IsIntersect(nullptr, nullptr, 0));
    // Both textures are free again: every lock was released.
    CGameObject* a = Object("left.png", 0.0f, 0.0f);
    // GetTexture goes through the resource manager, so this is the same left.png texture the cases
    // above locked to read their pixels.
    const ostTexture texture = a->GetAnimation()->GetTexture();
    ASSERT_NE(core->Texture_Lock(texture, true), nullptr);
    core->Texture_Unlock(texture);
}

TEST_F(GameObjectTest, ParticleListErrorsLogTheirWarningsAndChangeNothing) {
    // A new object has no particle list, so index 0 has nothing to refer to yet.
    CGameObject* object = Object("opaque.png", 50.0f, 60.0f);
    EXPECT_FALSE(object->HasParticleSystem());
    // The animation source resolves only "spark", so "missing" gives no entity, one warning and no
    // live system.
    EXPECT_EQ(object->AddParticleSystem(F("fx.psf"), "missing", false), nullptr);
    EXPECT_EQ(LogCount("Warning: Particle system \"" + F("fx.psf") +
                       "\": there is no animation resource \"missing\"; the particle system is not created."),
              1u);
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 0);

    // The entity becomes a child of the object and sits at z 0.001 in front of it.
    CParticleSystemEntity* fixed = object->AddParticleSystem(F("fx.psf"), "spark", false);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetParent(), object);
    EXPECT_FLOAT_EQ(fixed->GetZ(), 0.001f);
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 1);
    // With one system, both -1 and 1 are out of range. Each out-of-range get or delete logs its
    // own warning and changes nothing, as the checks on index 0 show.
    EXPECT_EQ(object->GetParticleSystem(-1), nullptr);
    EXPECT_EQ(object->GetParticleSystem(1), nullptr);
    EXPECT_EQ(LogCount("Warning: Attempt to access non-existent ParticleSystem"), 2u);
    object->DeleteParticleSystem(1);
    object->DeleteParticleSystem(-1);
    EXPECT_EQ(LogCount("Warning: Attempt to delete non-existent ParticleSystem"), 2u);
    EXPECT_EQ(object->GetParticleSystem(0), fixed);
    EXPECT_FALSE(fixed->IsDestroyed());

    // A spread system jumps about the frame; the fixed one stays at the object's origin.
    CParticleSystemEntity* spread = object->AddParticleSystem(F("fx.psf"), "spark", true);
    ASSERT_NE(spread, nullptr);
    // The first update only lets the new spread entity join. The three places sampled after it lie
    // within the object's 10-pixel width, in the parent's frame.
    manager->Update(0.1f);
    std::vector<std::pair<float, float>> places;
    for (int i = 0; i < 3; ++i) {
        manager->Update(0.1f);
        places.emplace_back(spread->GetX(), spread->GetY());
        EXPECT_GE(spread->GetX(), 0.0f);
        EXPECT_LE(spread->GetX(), 10.0f);
        // The fixed entity stays at the object's own screen place, which is (50, 60).
        EXPECT_EQ(fixed->GetScrX(), 50.0f);
        EXPECT_EQ(fixed->GetScrY(), 60.0f);
    }
    EXPECT_NE(places[0], places[1]);
    EXPECT_NE(places[1], places[2]);

    // A system that stopped and has no particle left goes in the object's next update.
    fixed->GetParticleSystem()->Stop(true);
    manager->Update(0.1f);
    EXPECT_TRUE(fixed->IsDestroyed());
    EXPECT_EQ(object->GetParticleSystem(0), spread);
    object->DeleteParticleSystem(0);
    EXPECT_FALSE(object->HasParticleSystem());
    // DeleteParticleSystem empties the list at once, but the live system count falls only after
    // this update deletes the entity.
    manager->Update(0.1f);
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 0);
}

TEST_F(GameObjectTest, ParticleEntitiesCountSystemsAndFireOnTheirFirstUpdate) {
    CParticleSystemEntity* entity = CParticleSystemEntity::Create(F("fx.psf"), "spark");
    ASSERT_NE(entity, nullptr);
    // Loading a file into an entity that already has a system replaces it, and the live count
    // stays 1.
    entity->Load(F("fx.psf"), spark.get());
    ASSERT_NE(entity->GetParticleSystem(), nullptr);
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 1) << "loaded twice, counted once";
    // Joining and firing take two updates: graph time stays kNotEmitting until the second update.
    manager->Update(0.1f);  // joins
    EXPECT_EQ(entity->GetParticleSystem()->GetGraphTime(), qimParticleSystem::kNotEmitting);
    manager->Update(0.1f);  // fires
    EXPECT_NE(entity->GetParticleSystem()->GetGraphTime(), qimParticleSystem::kNotEmitting);

    // Stopped before its first update: never fires by itself.
    CParticleSystemEntity* quiet = CParticleSystemEntity::Create(F("fx.psf"), "spark");
    ASSERT_NE(quiet, nullptr);
    // Turning generation off before the first update also stops the automatic fire. Turning it
    // back on starts emission on the next update.
    quiet->SetGeneration(false);
    for (int i = 0; i < 3; ++i) manager->Update(0.1f);
    EXPECT_EQ(quiet->GetParticleSystem()->GetParticlesAlive(), 0);
    quiet->SetGeneration(true);
    manager->Update(0.1f);
    EXPECT_GT(quiet->GetParticleSystem()->GetParticlesAlive(), 0);

    // A damaged file makes an entity whose system has the defaults and emits nothing: its first
    // graph declares 51 points, more than a graph holds. (A file that only ends early is read up
    // to its end.)
    testing::ByteWriter bad;
    // The file this writes carries the field values of one specific damaged file, which the tests
    // keep together in their test helpers.
    bad.Text("SPSF").U16(11).U8(0).I16(0).U8(0).F32(1).U8(0).I16(10).U8(0).U8(0).U8(0).U8(0).U8(51);
    testing::WriteFile(F("bad.psf"), bad.bytes);
    CParticleSystemEntity* damaged = CParticleSystemEntity::Create(F("bad.psf"), "spark");
    ASSERT_NE(damaged, nullptr);
    for (int i = 0; i < 3; ++i) manager->Update(0.1f);
    ASSERT_NE(damaged->GetParticleSystem(), nullptr);
    EXPECT_EQ(damaged->GetParticleSystem()->GetParticlesAlive(), 0);
    // The entity, quiet and damaged are all live, so the damaged file still yields a system. After
    // the next update deletes entity and damaged, only quiet remains.
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 3);
    entity->Destroy();
    damaged->Destroy();
    manager->Update(0.1f);
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 1);
}

TEST_F(GameObjectTest, ParticleEntitiesFreezeInsideAHiddenParentAndFollowItsPosition) {
    CGameObject* parent = Object("opaque.png", 30.0f, 40.0f);
    CParticleSystemEntity* fx = CParticleSystemEntity::Create(F("fx.psf"), "spark");
    ASSERT_NE(fx, nullptr);
    // The entity is attached to the object at an offset of (5, 0) from it.
    fx->AttachTo(parent);
    fx->SetXY(5.0f, 0.0f);
    for (int i = 0; i < 3; ++i) manager->Update(0.1f);  // joined, fired, emitting
    const qimParticleSystem* system = fx->GetParticleSystem();
    const int alive = system->GetParticlesAlive();
    const float age = system->GetAge();
    EXPECT_GT(alive, 0);
    // Hiding the parent freezes the child system completely: the particle count and the age both
    // stay the same. Showing it resumes emission on the next update.
    parent->Hide();
    for (int i = 0; i < 3; ++i) manager->Update(0.1f);
    EXPECT_EQ(system->GetParticlesAlive(), alive);
    EXPECT_EQ(system->GetAge(), age);
    parent->Show();
    manager->Update(0.1f);
    EXPECT_GT(system->GetParticlesAlive(), alive);

    // Drawing moves the emitter to the entity's screen place.
    BeginCleared();
    manager->Render();
    EndAndReadBack();
    float x = 0.0f, y = 0.0f;
    // The emitter takes its screen place only when drawn: the parent's (30, 40) plus the offset
    // (5, 0) gives (35, 40).
    system->GetPosition(&x, &y);
    EXPECT_EQ(x, 35.0f);
    EXPECT_EQ(y, 40.0f);
}

TEST_F(GameObjectTest, ScriptsDestroyingParticleSystemsAndObjectsLeaveNothingDangling) {
    OpenLua();
    // Destroying the same entity twice from a script is harmless. The second call finds it already
    // marked.
    ASSERT_EQ(Run(R"(
        picture = CreateAnimationByTextureName(D .. "opaque.png")
        object = CGameObject("rock", picture, 100, 100, 0, 0, 1, 1)
        fx = object:AddParticleSystem(D .. "fx.psf", "spark", false)
        assert(fx ~= nil and object:HasParticleSystem())
        fx:Destroy()
        fx:Destroy()
    )"), "");
    // Entities made by the script join the manager only on the first update, and an entity marked
    // destroyed is deleted only on the next.
    manager->Update(0.1f);  // both join
    manager->Update(0.1f);  // the system the script destroyed is deleted
    // The deleted entity's userdata still exists in Lua, so using it must raise an error.
    // DeleteParticleSystem(0) on an empty list only warns. "other" at (105, 105) overlaps rock's
    // 100 to 110 span.
    ASSERT_EQ(Run(R"(
        assert(not pcall(fx.GetParticleSystem, fx), "the deleted entity is refused")
        assert(not object:HasParticleSystem())
        assert(object:GetParticleSystem(0) == nil)
        object:DeleteParticleSystem(0)
        plain = ParticleSystemEntity()
        plain:AttachTo(object)
        plain:SetGeneration(true)
        assert(plain:GetParticleSystem() == nil)
        other = CGameObject("pebble", picture, 105, 105, 1, 0, 1, 1)
        assert(IsIntersect(object, other, 0))
    )"), "");
    // The plain entity was never given a file, so no system was ever counted.
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 0);

    // Hovered and focused, then destroyed twice by the script.
    CEntity* rock = manager->FindEntityByName("rock");
    ASSERT_NE(rock, nullptr);
    auto* object = static_cast<CGameObject*>(rock);
    // (103, 104) lies inside rock's 10 x 10 opaque picture.
    EXPECT_TRUE(object->TestPoint(103.0f, 104.0f));
    // Focusing the same object twice must still leave nothing behind once it is destroyed, as the
    // empty focus stack check shows.
    manager->SetFocusTo(object);
    manager->SetFocusTo(object);
    manager->Update(0.1f);
    BeginCleared();
    manager->Render();
    EndAndReadBack();
    EXPECT_EQ(Pixel(95, 95), kWhite) << "both objects and the plain particle entity draw";
    ASSERT_EQ(Run(R"(
        object:AddParticleSystem(D .. "fx.psf", "spark", true)
        object:Destroy()
        object:Destroy()
    )"), "");
    // Destroying the object in a script also takes its new particle system and its focus entries.
    // After this update the focus stack is empty.
    manager->Update(0.1f);
    EXPECT_TRUE(manager->GetFocusStack().empty());
    manager->Update(0.1f);
    // The full garbage collection runs finalizers on the destroyed object's userdata, and later
    // uses must still fail with the named errors. The script's picture keeps its width because the
    // object showed a copy of it.
    ASSERT_EQ(Run(R"(
        collectgarbage("collect")
        -- Every use of the deleted object is refused, by name, as a method or as an argument.
        for _, use in ipairs({ function() return object:HasParticleSystem() end,
                               function() object:Destroy() end,
                               function() return IsIntersect(object, other, 0) end }) do
            local ok, refused = pcall(use)
            assert(not ok and (refused:find("CGameObject:%a+: the object was destroyed") or
                               refused:find("IsIntersect: argument 1 %(CGameObject%): the object was destroyed")),
                   refused)
        end
        assert(picture:GetWidth() == 10)
    )"), "");
    EXPECT_EQ(CParticleSystemEntity::GetLiveSystemCount(), 0);
    BeginCleared();
    manager->Render();
    EndAndReadBack();
    EXPECT_EQ(Pixel(103, 103), kWhite) << "the other object still draws";
    EXPECT_EQ(Pixel(96, 96), kBlack) << "the destroyed one does not";
}

TEST_F(GameObjectTest, ObjectsDrawFromTheirAnimationTakingOverOpacityAndChildrenNames) {
    CAnimation* faint = Picture("opaque.png", 1, 10.0f, 10.0f);
    faint->SetColor(0x01FFFFFF);
    // An animation colour with alpha 1 gives the object opacity 1, and alpha 0 gives opacity 0.
    // The ghost draws nothing yet stays pickable.
    CGameObject* ghost = new CGameObject("ghost", faint, 20.0f, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    CAnimation* clear = Picture("opaque.png", 1, 10.0f, 10.0f);
    clear->SetColor(0x00FFFFFF);
    CGameObject* hidden = new CGameObject("hidden", clear, 40.0f, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    CGameObject* plain = Object("opaque.png", 60.0f, 20.0f);
    CGameObject* child = Object("opaque.png", 0.0f, 20.0f);
    child->SetName("child");
    // Once attached, the child is reported by name among the parent's children. The particle
    // entity added next does not appear in that list.
    child->AttachTo(plain);
    CParticleSystemEntity* fx = plain->AddParticleSystem(F("fx.psf"), "spark", false);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(plain->GetChildren(), std::vector<std::string>{"child"});
    EXPECT_EQ(ghost->GetOpacity(), 1.0f);
    EXPECT_EQ(hidden->GetOpacity(), 0.0f);

    // The object shows a copy of the script's animation.
    std::unique_ptr<CAnimation> red(Picture("strip.png", 2, 4.0f, 4.0f));
    plain->SetAnimation(red.get());
    EXPECT_NE(plain->GetAnimation(), red.get());
    CAnimation* shown = plain->GetAnimation();
    plain->SetAnimation(shown);
    EXPECT_EQ(plain->GetAnimation(), shown);

    // This update lets the new objects join before they are drawn.
    manager->Update(0.0f);
    BeginCleared();
    manager->Render();
    EndAndReadBack();
    EXPECT_EQ(Pixel(25, 25), kBlack) << "sprite alpha 1 draws nothing";
    EXPECT_TRUE(ghost->TestPoint(25.0f, 25.0f)) << "but stays pickable";
    EXPECT_EQ(Pixel(45, 25), kBlack);
    EXPECT_EQ(Pixel(61, 21), kWhite);
    // The copied strip shows a 4-pixel-wide frame at x 60 to 63, so x 65 stays black.
    EXPECT_EQ(Pixel(65, 21), kBlack) << "the copy of the 4-pixel strip frame is shown";
    EXPECT_EQ(Pixel(65, 45), kWhite) << "the child";
}

}  // namespace
}  // namespace OstrinEngine
