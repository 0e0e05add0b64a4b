// Texture, target and shader handles on the recording device: a handle that outlived its object
// is refused by every call that takes it, with one log line naming the call, and never reaches
// the device (the sanitizer build would stop on a freed device object); a handle stays valid
// across a device reset; a slot freed and used again is not reachable through its old handle.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "CoreTestFixture.h"
#include "PictureFiles.h"
#include "core/gfx/Sprite.h"
#include "core/res/ResourceManager.h"
#include "core/res/CResourceManager.h"

namespace OstrinEngine {
namespace {

using namespace platform;
using testing::MakeQuad;

// Compile-time checks on the handle types: a handle only tests as a bool through an explicit
// conversion, and texture, target and shader handles cannot be passed in place of one another.
static_assert(!std::is_convertible_v<ostTexture, bool>, "a handle tests as a bool only explicitly");
static_assert(!std::is_convertible_v<ostTexture, ostTarget> && !std::is_convertible_v<ostShader, ostTexture>,
              "handles of different kinds do not mix");
// Evaluated at compile time, so default construction, comparison with nullptr and the explicit
// bool test of ostTexture must all be usable in constant expressions.
static_assert(ostTexture() == nullptr && !ostTexture(), "the default handle is the null handle");

// Picks which field of Handles a case uses and which list of calls Uses returns.
enum class Kind { Texture, Target, Shader };

// Gives the word inside the expected log text "<call>: stale <kind> handle"; the default branch
// covers Shader.
const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Texture: return "texture";
    case Kind::Target: return "target";
    default: return "shader";
    }
}

// One handle of the kind a case is about.
struct Handles {
    ostTexture texture;
    ostTarget target;
    ostShader shader;
};

class CoreHandlesTest : public testing::CoreFixture {
protected:
    // The empty scene is recorded before any test takes a log count, so that present's log line is
    // already written and never counted against a test.
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        RecordScene([] {});  // the first present's own log line, before any test counts lines
        // The game folder is the working folder, as when the program runs.
        cwd = std::make_unique<testing::ScopedCurrentFolder>(temp.Path());
        // A 4 by 2 picture, which the sprite test's 0, 0, 4, 2 rectangle covers exactly; paths
        // such as "Data\\pic.png" resolve against the temp folder set as the working folder just
        // above.
        ASSERT_TRUE(testing::WriteSolidPicture(temp / "Data/pic.png", 4, 2, 0xFF336699));
        // Shader source that MakeShader compiles from the same temp folder.
        testing::WriteFile(temp / "tint.glsl", "vec4 ps_main() { return vec4(1.0); }\n");
    }
    // The order matters: the shared cache is purged while this test's device still exists, then
    // the manager goes, the working folder is restored, and only then does the fixture tear down
    // the device.
    void TearDown() override {
        // The cache outlives every test: it must not keep textures of this test's device.
        CResourceManager::Instance().Purge();
        manager.reset();
        cwd.reset();
        CoreFixture::TearDown();
    }

    // The manager is created on first use and reused after that, so a later script can derive from
    // a descriptor an earlier script loaded, as "Derived : Base" does.
    void LoadScript(const std::string& text) {
        if (!manager) manager = std::make_unique<ostResourceManager>();
        ASSERT_TRUE(manager->LoadScript(text.c_str(), static_cast<uint32_t>(text.size())));
    }
    ostShader MakeShader() { return core->Shader_Create((temp / "tint.glsl").c_str()); }
    // The device goes and a new one comes: what the old one held is gone with it.
    void ReplaceDevice() {
        core->System_Shutdown();
        ASSERT_TRUE(core->System_Initiate());
    }

    // One call that takes the handle, with the entry point its log line must name; true when
    // the call answered its failure value and left the device alone.
    struct Use {
        const char* call;
        std::function<bool()> refused;
    };

    // The lambdas capture by copy, so they keep their own handle values after Uses returns. Each
    // one returns true only when the call answered its failure value or left the fake device's
    // counts and state unchanged.
    std::vector<Use> Uses(Kind kind, const Handles& h) {
        // A copy of the texture handle, so the texture lambdas need nothing else from h.
        const ostTexture t = h.texture;
        switch (kind) {
        case Kind::Texture:
            return {
                {"Texture_GetWidth", [=] { return core->Texture_GetWidth(t) == 0; }},
                {"Texture_GetWidth", [=] { return core->Texture_GetWidth(t, true) == 0; }},
                {"Texture_GetHeight", [=] { return core->Texture_GetHeight(t) == 0; }},
                {"Texture_GetPixelCount", [=] { return core->Texture_GetPixelCount(t, true) == 0; }},
                {"Texture_Lock", [=] { return core->Texture_Lock(t, false) == nullptr; }},
                {"Texture_Unlock",
                 [=] {
                     // Texture_Unlock returns nothing; its refusal shows only in the log line that
                     // ExpectRefusedEverywhere counts.
                     core->Texture_Unlock(t);
                     return true;
                 }},
                {"Texture_Free",
                 [=] {
                     // The live texture count before and after shows whether the free reached the
                     // device.
                     const int live = fakes.gfx->LiveTextures();
                     core->Texture_Free(t);
                     return fakes.gfx->LiveTextures() == live;
                 }},
                {"Gfx_RenderQuad",
                 [=] {
                     // The stale handle is the quad's main texture; the call counts as refused
                     // when the recorded scene holds no draw.
                     const ostMaskedQuad quad = MakeQuad(0, 0, 8, 8, t);
                     return RecordScene([&] { core->Gfx_RenderQuad(&quad); }).empty();
                 }},
                {"Gfx_RenderQuad",
                 [=] {
                     // The same check with the handle only in the mask slot, so the mask is
                     // refused on its own.
                     ostMaskedQuad quad = MakeQuad(0, 0, 8, 8);
                     quad.maskTex = t;
                     return RecordScene([&] { core->Gfx_RenderQuad(&quad); }).empty();
                 }},
                {"Gfx_RenderTriple",
                 [=] {
                     ostTriple triple;
                     triple.tex = t;
                     return RecordScene([&] { core->Gfx_RenderTriple(&triple); }).empty();
                 }},
                {"Gfx_RenderTriangleList",
                 [=] {
                     // Three vertices and one triangle's indices form a valid list, so only the
                     // stale mask can cause the refusal.
                     ostTriangleList list;
                     list.vertices.resize(3);
                     list.indices = {0, 1, 2};
                     list.maskTex = t;
                     return RecordScene([&] { core->Gfx_RenderTriangleList(&list); }).empty();
                 }},
                {"Gfx_StartBatch",
                 [=] {
                     // The batch is started inside a recorded scene; its refusal is read from
                     // Gfx_StartBatch returning false.
                     bool refused = false;
                     RecordScene([&] {
                         refused = !core->Gfx_StartBatch(OSTPRIM_QUADS, nullptr, t, BLEND_DEFAULT, nullptr);
                     });
                     return refused;
                 }},
            };
        case Kind::Target:
            return {
                {"Target_GetTexture", [=] { return core->Target_GetTexture(h.target) == nullptr; }},
                {"Gfx_BeginScene",
                 [=] { return !core->Gfx_BeginScene(h.target) && !fakes.gfx->CurrentState().renderTarget; }},
                {"Target_Free",
                 [=] {
                     // The device's default-pool resource count shows whether the free reached the
                     // device.
                     const int pool = fakes.gfx->LiveDefaultPoolResources();
                     core->Target_Free(h.target);
                     return fakes.gfx->LiveDefaultPoolResources() == pool;
                 }},
            };
        default:
            return {
                {"Gfx_SetShader",
                 [=] {
                     // Refused when the device state still holds no shader after the call.
                     core->Gfx_SetShader(h.shader);
                     return fakes.gfx->CurrentState().shader == nullptr;
                 }},
                {"Shader_Free",
                 [=] {
                     // Shader_Free returns nothing, so only the log line shows the refusal.
                     core->Shader_Free(h.shader);
                     return true;
                 }},
            };
        }
    }

    // Every call that takes the handle is refused with exactly one line naming it.
    void ExpectRefusedEverywhere(Kind kind, const Handles& handles) {
        for (const Use& use : Uses(kind, handles)) {
            SCOPED_TRACE(use.call);
            const std::string line = std::string(use.call) + ": stale " + KindName(kind) + " handle";
            // A second apart, so that the log writes a line that came before as news, not a repeat.
            fakes.clock->Advance(CLog::kRepeatInterval);
            // Counts are taken per call, so each call is charged only with the lines it writes
            // itself.
            const size_t before = LogCount(line), lines = LogCount("\n");
            EXPECT_TRUE(use.refused());
            // Exactly one new line with the expected text, and the check below confirms it is the
            // only new line of any kind.
            EXPECT_EQ(LogCount(line), before + 1);
            EXPECT_EQ(LogCount("\n"), lines + 1) << "one line per call";
        }
    }

    // Held by pointer so TearDown can restore the working folder before the fixture tears down.
    std::unique_ptr<testing::ScopedCurrentFolder> cwd;
    std::unique_ptr<ostResourceManager> manager;
};

struct StaleCase {
    const char* name;
    Kind kind;
    // Makes an object, lets it go the case's way and answers the handle that outlived it.
    std::function<Handles()> outlive;
};

// Each case makes its object, lets it go one way, and then every call of that handle's kind is
// tried against the handle it leaves behind.
TEST_F(CoreHandlesTest, AHandleThatOutlivedItsObjectIsRefusedByEveryCall) {
    const std::vector<StaleCase> cases = {
        {"texture freed", Kind::Texture,
         [this] {
             const ostTexture texture = core->Texture_Create(8, 8);
             core->Texture_Free(texture);
             // Only the texture field is set; the target and shader fields stay null handles.
             return Handles{texture, {}, {}};
         }},
        {"texture of a purged resource script", Kind::Texture,
         [this] {
             // The raw string keeps the backslash in the path that the script passes on.
             LoadScript(R"(Texture Pic { filename = "Data\pic.png" })");
             const ostTexture texture = manager->GetTexture("Pic");
             EXPECT_TRUE(texture);
             manager->Purge();
             return Handles{texture, {}, {}};
         }},
        {"texture of the purged texture cache", Kind::Texture,
         [] {
             // The purge runs while `cached` still holds the texture, and the handle taken from it
             // is still expected to go stale.
             CResourceManager::TextureHandle cached = CResourceManager::Instance().GetTexture("Data\\pic.png");
             const ostTexture texture = cached.Get();
             EXPECT_TRUE(texture);
             CResourceManager::Instance().Purge();
             return Handles{texture, {}, {}};
         }},
        {"texture of a released device", Kind::Texture,
         [this] {
             // Loaded straight from the core, with no manager or cache, so only the device
             // replacement can make it stale.
             const ostTexture texture = core->Texture_Load("Data\\pic.png");
             EXPECT_TRUE(texture);
             ReplaceDevice();
             return Handles{texture, {}, {}};
         }},
        {"texture of a freed target", Kind::Texture,
         [this] {
             // The texture is taken from the target before the target is freed; freeing the target
             // must leave this texture handle stale too.
             const ostTarget target = core->Target_Create(16, 16, false);
             const ostTexture texture = core->Target_GetTexture(target);
             EXPECT_TRUE(texture);
             core->Target_Free(target);
             return Handles{texture, {}, {}};
         }},
        {"target freed", Kind::Target,
         [this] {
             const ostTarget target = core->Target_Create(16, 16, true);
             core->Target_Free(target);
             return Handles{{}, target, {}};
         }},
        {"target of a purged resource script", Kind::Target,
         [this] {
             // A script target of 32 by 16 with a depth buffer, so the purge releases more than
             // the colour surface.
             LoadScript("Target Rt { size = 32, 16 zbuffer = true }");
             const ostTarget target = manager->GetTarget("Rt");
             EXPECT_TRUE(target);
             manager->Purge();
             return Handles{{}, target, {}};
         }},
        {"target of a released device", Kind::Target,
         [this] {
             const ostTarget target = core->Target_Create(16, 16, false);
             ReplaceDevice();
             return Handles{{}, target, {}};
         }},
        {"shader freed", Kind::Shader,
         [this] {
             const ostShader shader = MakeShader();
             EXPECT_TRUE(shader);
             core->Shader_Free(shader);
             return Handles{{}, {}, shader};
         }},
        {"shader of a released device", Kind::Shader,
         [this] {
             const ostShader shader = MakeShader();
             EXPECT_TRUE(shader);
             // The shader is still bound when the device is replaced.
             core->Gfx_SetShader(shader);
             ReplaceDevice();
             return Handles{{}, {}, shader};
         }},
        {"handle never given", Kind::Texture,
         [] { return Handles{ostTexture(4000, 7), {}, {}}; }},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case runs before the baseline counts are taken, so the counts already reflect the
        // release and only the refused calls are compared.
        const Handles handles = c.outlive();
        const int textures = fakes.gfx->LiveTextures(), pool = fakes.gfx->LiveDefaultPoolResources();
        ExpectRefusedEverywhere(c.kind, handles);
        EXPECT_EQ(fakes.gfx->LiveTextures(), textures);
        EXPECT_EQ(fakes.gfx->LiveDefaultPoolResources(), pool);
    }
}

// A null handle counts as no object rather than a stale one: each call answers its failure value
// or does nothing, and no log line is written.
TEST_F(CoreHandlesTest, NullHandlesNameNothingAndAreNotLogged) {
    const size_t lines = LogCount("\n");
    EXPECT_EQ(core->Texture_GetWidth(nullptr), 0);
    EXPECT_EQ(core->Texture_Lock(nullptr), nullptr);
    core->Texture_Unlock(nullptr);
    core->Texture_Free(nullptr);
    EXPECT_EQ(core->Target_GetTexture(nullptr), nullptr);
    core->Target_Free(nullptr);
    core->Shader_Free(nullptr);
    core->Gfx_SetShader(nullptr);
    const ostMaskedQuad quad = MakeQuad(0, 0, 8, 8);
    // The quad built without a texture argument still draws exactly once.
    EXPECT_EQ(RecordScene([&] { core->Gfx_RenderQuad(&quad); }).size(), 1u);
    EXPECT_EQ(LogCount("\n"), lines);
}

// Each kind: an object made, freed, and a new one in the same slot.
struct ReuseCase {
    const char* name;
    Kind kind;
    std::function<Handles()> make;
    std::function<void(const Handles&)> free;
    // Reads the slot number out of a handle, so the test can check that the new object landed
    // where the old one was.
    std::function<uint32_t(const Handles&)> slot;
    // True when the object answers as itself through the handle.
    std::function<bool(const Handles&)> answers;
};

TEST_F(CoreHandlesTest, ANewObjectInAFreedSlotIsNotReachableThroughTheOldHandle) {
    const std::vector<ReuseCase> cases = {
        {"texture", Kind::Texture,
         [this] { return Handles{core->Texture_Create(8, 8), {}, {}}; },
         [this](const Handles& h) { core->Texture_Free(h.texture); },
         [](const Handles& h) { return h.texture.Slot(); },
         [this](const Handles& h) { return core->Texture_GetWidth(h.texture, true) == 8; }},
        {"target", Kind::Target,
         [this] { return Handles{{}, core->Target_Create(16, 16, false), {}}; },
         [this](const Handles& h) { core->Target_Free(h.target); },
         [](const Handles& h) { return h.target.Slot(); },
         [this](const Handles& h) { return static_cast<bool>(core->Target_GetTexture(h.target)); }},
        {"shader", Kind::Shader, [this] { return Handles{{}, {}, MakeShader()}; },
         [this](const Handles& h) { core->Shader_Free(h.shader); },
         [](const Handles& h) { return h.shader.Slot(); },
         [this](const Handles& h) {
             core->Gfx_SetShader(h.shader);
             // When the old handle is tried, both sides can be null and compare equal; the
             // non-null DeviceShader test below keeps that from passing.
             const bool set = fakes.gfx->CurrentState().shader == core->DeviceShader(h.shader);
             // Clears the shader, so the next check or case starts with none set.
             core->Gfx_SetShader(nullptr);
             return set && core->DeviceShader(h.shader);
         }},
    };
    for (const ReuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Handles old = c.make();
        c.free(old);
        const Handles fresh = c.make();
        // ASSERT_EQ returns from the whole test, so a slot that is not reused ends the remaining
        // cases too, since without reuse the case would prove nothing.
        ASSERT_EQ(c.slot(fresh), c.slot(old)) << "the freed slot is used again";
        EXPECT_TRUE(c.answers(fresh));
        EXPECT_FALSE(c.answers(old));
        // The old handle is tried while a live object sits in its slot, which is the case where a
        // handle that named only the slot would reach the wrong object.
        ExpectRefusedEverywhere(c.kind, old);
        EXPECT_TRUE(c.answers(fresh)) << "the refused calls left the new object alone";
        c.free(fresh);
    }
}

TEST_F(CoreHandlesTest, HandlesSurviveADeviceResetAndATargetsTextureNamesItsNewSurface) {
    const ostTexture texture = core->Texture_Create(4, 4);
    const ostTarget target = core->Target_Create(32, 32, true);
    const ostTexture ofTarget = core->Target_GetTexture(target);
    const ostShader shader = MakeShader();
    ASSERT_TRUE(texture && target && ofTarget && shader);
    const size_t stale = LogCount(": stale ");

    // While the reset fails the target has no surface: its texture answers nothing, yet is
    // no stale handle.
    fakes.gfx->cooperativeLevel = DeviceState::NeedsReset;
    fakes.gfx->failResets = 1;
    EXPECT_FALSE(core->Gfx_BeginScene());
    // In that gap the target's texture answers 0 and null, yet the stale count taken above must
    // not grow.
    EXPECT_EQ(core->Texture_GetWidth(ofTarget), 0);
    EXPECT_EQ(core->Texture_Lock(ofTarget), nullptr);
    EXPECT_TRUE(core->Gfx_BeginScene());
    core->Gfx_EndScene();
    EXPECT_EQ(fakes.gfx->LiveDefaultPoolResources(), 4);  // buffers, the target's texture and depth

    // Target_GetTexture still returns the handle taken before the reset.
    EXPECT_EQ(core->Target_GetTexture(target), ofTarget) << "the same handle across the reset";
    EXPECT_EQ(core->Texture_GetWidth(ofTarget), 32);
    EXPECT_EQ(core->Texture_GetWidth(texture, true), 4);
    ASSERT_TRUE(core->Gfx_BeginScene(target));
    // Clears the recorded calls, so draws holds only the draw that follows.
    fakes.gfx->ForgetCalls();
    core->Gfx_SetShader(shader);
    const ostMaskedQuad quad = MakeQuad(0, 0, 1, 1, texture);
    core->Gfx_RenderQuad(&quad);
    core->Gfx_EndScene();
    ASSERT_EQ(fakes.gfx->draws.size(), 1u);
    // The draw's render target, texture and shader must each be the device object the core now
    // maps the handle to, not an object from before the reset.
    EXPECT_EQ(fakes.gfx->draws[0].state.renderTarget, core->DeviceTexture(ofTarget));
    EXPECT_EQ(fakes.gfx->draws[0].state.textures[0], core->DeviceTexture(texture));
    EXPECT_EQ(fakes.gfx->draws[0].state.shader, core->DeviceShader(shader));

    // A texture taken from the target before the reset draws its new surface.
    const auto& draws = RecordScene([&] {
        const ostMaskedQuad shown = MakeQuad(0, 0, 8, 8, ofTarget);
        core->Gfx_RenderQuad(&shown);
    });
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].state.textures[0], nullptr);
    EXPECT_EQ(draws[0].state.textures[0], core->DeviceTexture(ofTarget));
    // No line in this test reported a stale handle.
    EXPECT_EQ(LogCount(": stale "), stale);
}

TEST_F(CoreHandlesTest, ASpriteOverAPurgedTextureIsRefusedNotDrawn) {
    LoadScript(R"(Texture Pic { filename = "Data\pic.png" })");
    // The sprite covers the whole 4 by 2 picture; the first render checks it draws once before the
    // purge.
    ostSprite sprite(manager->GetTexture("Pic"), 0, 0, 4, 2);
    ASSERT_EQ(RecordScene([&] { sprite.Render(10, 10); }).size(), 1u);
    manager->Purge();
    EXPECT_TRUE(RecordScene([&] { sprite.Render(10, 10); }).empty());
    // The sprite's refused draw goes through Gfx_RenderQuad, and it is logged exactly once.
    EXPECT_EQ(LogCount("Gfx_RenderQuad: stale texture handle"), 1u);
}

TEST_F(CoreHandlesTest, ADerivedDescriptorOwnsItsOwnResourceAndEachIsFreedOnce) {
    const int textures = fakes.gfx->LiveTextures();
    LoadScript(R"(Texture Base { filename = "Data\pic.png" })");
    const ostTexture base = manager->GetTexture("Base");
    // Derived from a base that already holds its texture: the copy takes the parameters only.
    LoadScript(R"(Texture Derived : Base { })");
    const ostTexture derived = manager->GetTexture("Derived");
    ASSERT_TRUE(base && derived);
    EXPECT_NE(base, derived);
    // Base and Derived each hold their own device texture, two more than before the scripts
    // loaded.
    EXPECT_EQ(fakes.gfx->LiveTextures(), textures + 2);
    // FreeAll releases both textures, bringing the count back to the starting value.
    manager->FreeAll();
    EXPECT_EQ(fakes.gfx->LiveTextures(), textures);
    // Destroying the manager after FreeAll must not free either texture again; a second free would
    // log a stale line.
    manager.reset();
    EXPECT_EQ(LogCount(": stale "), 0u) << "nothing freed twice";
}

}  // namespace
}  // namespace OstrinEngine
