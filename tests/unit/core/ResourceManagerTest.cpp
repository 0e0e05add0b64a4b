// The resource-script manager on the recording device: resources are created on their first
// request, shared by every caller, pre-loaded by group and freed with the manager, counted
// through the device's live textures and render targets. Pictures are real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreTestFixture.h"
#include "PictureFiles.h"
#include "ScriptWords.h"
#include "core/gfx/Animation.h"
#include "core/gfx/DistortionMesh.h"
#include "core/gfx/Font.h"
#include "core/gfx/Sprite.h"
#include "core/res/BuiltInResources.h"
#include "core/res/RAnimation.h"
#include "core/res/RMusic.h"
#include "core/res/RResource.h"
#include "core/res/RSprite.h"
#include "core/res/RTexture.h"
#include "core/res/ResParticleFactory.h"
#include "core/res/ResScriptTokenizer.h"
#include "core/res/ResourceManager.h"
#include "core/res/StringTable.h"

namespace OstrinEngine {
namespace {

// A w x h picture of one colour.
void WritePicture(const std::string& path, int width, int height) {
    // The assertion records a failure when the picture cannot be written. Every picture gets the
    // same colour, so the tests depend only on its path and size.
    ASSERT_TRUE(testing::WriteSolidPicture(path, width, height, 0xFF336699));
}

// What a made resource shows, in the words of its declaration ("made" names the object itself).
using Shown = testing::ScriptFields;
using testing::Color;
using testing::List;
using testing::Text;

// The one value when all agree, else every value.
std::string Uniform(const std::vector<std::string>& values) {
    // Collapses per-vertex or per-node values so they can be compared with one declared value. For
    // example, {"0.25","0.25","0.25","0.25"} gives "0.25", while {"1","2"} gives "1,2", which
    // cannot equal a single declared value.
    if (std::all_of(values.begin(), values.end(), [&](const std::string& v) { return v == values[0]; })) return values[0];
    std::string all;
    // The comma goes before every value except the first, so the joined text has no leading or
    // trailing separator.
    for (const std::string& value : values) all += (all.empty() ? "" : ",") + value;
    return all;
}

// Each test gets a fresh manager and counts textures and default-pool resources relative to the
// moment that manager was created. The counters therefore measure only what the manager itself
// makes and frees.
class ResourceManagerTest : public testing::CoreFixture {
protected:
    // The baseline counts are taken after the fixture has started and before the manager exists,
    // so anything the core created during start-up is excluded from Textures() and
    // PoolResources().
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        // The Arrow picture is 4 by 2 pixels. The sprite, animation and distortion cases below use
        // rects that fit inside it.
        WritePicture(temp / "Data/Textures/Arrow.png", 4, 2);
        baseTextures = fakes.gfx->LiveTextures();
        basePool = fakes.gfx->LiveDefaultPoolResources();
        manager = new ostResourceManager;
    }
    // Tests may already have deleted the manager and set it to null, which makes this delete do
    // nothing. The audio loader and particle factory are set through static calls, so they are
    // cleared here; otherwise they would outlive the stack objects a test registered.
    void TearDown() override {
        delete manager;
        ostResourceManager::SetAudioLoader(nullptr);
        ostResourceManager::SetParticleFactory(nullptr);
        CoreFixture::TearDown();
    }

    // LoadScript takes a pointer and a byte count, not a terminated string. Repeated calls add
    // declarations to the same manager rather than replacing them.
    void Load(const std::string& text) {
        ASSERT_TRUE(manager->LoadScript(text.c_str(), static_cast<uint32_t>(text.size())));
    }
    int Textures() const { return fakes.gfx->LiveTextures() - baseTextures; }
    int PoolResources() const { return fakes.gfx->LiveDefaultPoolResources() - basePool; }
    // Walks the manager's linked list of descriptors for one kind through each descriptor's next
    // pointer. An empty kind gives 0.
    size_t Count(int kind) const {
        size_t count = 0;
        for (ResDesc* desc = manager->GetList(kind); desc; desc = desc->next) ++count;
        return count;
    }

    // A texture by the Texture resource that made it: shared, not loaded again.
    std::string TextureName(ostTexture texture) const {
        // A null handle is reported as "none" rather than searched for.
        if (!texture) return "none";
        for (ResDesc* desc = manager->GetList(RES_TEXTURE); desc; desc = desc->next)
            if (static_cast<RTexture*>(desc)->Texture() == texture) return desc->name;
        // The texture is live but does not belong to any declared Texture resource.
        return "its own";
    }
    // Reads the sprite back through its getters, using the same field names as the script. Colour
    // and depth are read from all four corners and merged by Uniform, so a declared value appears
    // as one value only if every corner took it.
    static void ShowSprite(const ostSprite& sprite, Shown& shown) {
        float x = 0, y = 0, w = 0, h = 0;
        sprite.GetTextureRect(&x, &y, &w, &h);
        bool flipX = false, flipY = false;
        sprite.GetFlip(&flipX, &flipY);
        std::vector<std::string> colors, depths;
        for (int vertex = 0; vertex < 4; ++vertex) {
            colors.push_back(Color(sprite.GetColor(vertex)));
            depths.push_back(Text(sprite.GetZ(vertex)));
        }
        shown["rect"] = List(x, y, w, h);
        shown["hotspot"] = List(sprite.GetHotX(), sprite.GetHotY());
        shown["color"] = Uniform(colors);
        shown["zorder"] = Uniform(depths);
        shown["blendmode"] = Text(sprite.GetBlendMode());
        shown["flip"] = List(flipX, flipY);
    }
    // Makes the resource, or finds it made. A string table shows the strings asked for.
    Shown Make(ResKind kind, const std::string& name, const Shown& asked) {
        Shown shown;
        // The address is turned into a number so that object identity can be compared with the
        // other text fields.
        const auto made = [&](const void* object) { shown["made"] = std::to_string(reinterpret_cast<uintptr_t>(object)); };
        switch (kind) {
        case RES_SPRITE:
        case RES_ANIMATION: {
            // GetAnimation's result is stored as an ostSprite pointer. The static_cast to
            // ostAnimation further down relies on that object really being an animation.
            ostSprite* sprite = kind == RES_SPRITE ? manager->GetSprite(name) : manager->GetAnimation(name);
            if (!sprite) return shown;
            made(sprite);
            shown["texture"] = TextureName(sprite->GetTexture());
            ShowSprite(*sprite, shown);
            // A plain sprite has no animation fields, so it stops here.
            if (kind == RES_SPRITE) break;
            const auto& animation = static_cast<const ostAnimation&>(*sprite);
            shown["frames"] = Text(animation.GetFrames());
            shown["fps"] = Text(animation.GetSpeed());
            shown["mode"] = Text(animation.GetMode());
            shown["frame"] = Text(animation.GetFrame());
            shown["playing"] = Text(animation.IsPlaying());
            break;
        }
        case RES_TARGET: {
            const ostTarget target = manager->GetTarget(name);
            if (!target) return shown;
            // A target is a handle made of a slot and a generation, not a pointer. Those two
            // numbers identify it in the "made" field.
            shown["made"] = "target " + List(static_cast<int>(target.Slot()), static_cast<int>(target.Generation()));
            // The size comes from the texture behind the target, so the check shows the declared
            // size reached the device.
            const ostTexture texture = core->Target_GetTexture(target);
            shown["size"] = List(core->Texture_GetWidth(texture), core->Texture_GetHeight(texture));
            break;
        }
        case RES_RESOURCE: {
            const void* data = manager->GetResource(name);
            if (!data) return shown;
            made(data);
            // GetResource returns only a data pointer, so the byte count is read from the
            // descriptor. The descriptor must exist, because the request just succeeded.
            const auto* desc = static_cast<RResource*>(manager->FindRes(RES_RESOURCE, name));
            // Building the string with an explicit length keeps embedded zero bytes. The raw.bin
            // case has one between its two letters.
            shown["data"] = std::string(static_cast<const char*>(data), desc->size);
            break;
        }
        case RES_STRTABLE: {
            const ostStringTable* table = manager->GetStringTable(name);
            if (!table) return shown;
            made(table);
            // A table cannot list its keys, so only the keys the case asks for are looked up. A
            // key that is not found is left out of the map, which makes the test report "shows
            // no".
            for (const auto& entry : asked) {
                if (const std::string* text = table->GetString(entry.first)) shown[entry.first] = *text;
            }
            break;
        }
        case RES_DISTORT: {
            const ostDistortionMesh* mesh = manager->GetDistortionMesh(name);
            if (!mesh) return shown;
            made(mesh);
            std::vector<std::string> colors, depths;
            // Visits every mesh node row by row, so Uniform reports one colour and one depth only
            // if the declaration reached each node.
            for (int row = 0; row < mesh->GetRows(); ++row) {
                for (int column = 0; column < mesh->GetColumns(); ++column) {
                    colors.push_back(Color(mesh->GetColor(column, row)));
                    depths.push_back(Text(mesh->GetZ(column, row)));
                }
            }
            shown["texture"] = TextureName(mesh->GetTexture());
            shown["mesh"] = List(mesh->GetColumns(), mesh->GetRows());
            shown["color"] = Uniform(colors);
            shown["zorder"] = Uniform(depths);
            shown["blendmode"] = Text(mesh->GetBlendMode());
            break;
        }
        case RES_FONT: {
            const ostFont* font = manager->GetFont(name);
            if (!font) return shown;
            made(font);
            shown["scale"] = Text(font->GetScale());
            shown["tracking"] = Text(font->GetTracking());
            // A font has a current colour and a base colour. The declared colour is confirmed only
            // if both agree with it.
            shown["color"] = Uniform({Color(font->GetColor()), Color(font->GetBaseColor())});
            shown["zorder"] = Text(font->GetZ());
            break;
        }
        // A kind without a branch fails the test and returns a map with no "made" key.
        default: ADD_FAILURE() << "no way to make kind " << kind;
        }
        return shown;
    }

    // The fixture owns this pointer. Tests that delete it early set it to null so TearDown does
    // not delete it a second time.
    ostResourceManager* manager = nullptr;
    int baseTextures = 0, basePool = 0;
};

// Each case rebuilds the manager so that texture and pool counts start from zero and freeing can
// be checked kind by kind.
TEST_F(ResourceManagerTest, EachKindIsMadeOnFirstRequestSharedAndFreedWithTheManager) {
    // Three bytes with a zero byte in the middle. The Resource case expects them back unchanged,
    // including the zero.
    testing::WriteFile(temp / "Data/raw.bin", std::string("R\0W", 3));
    testing::WriteFile(temp / "Data/Strings2.txt", "[OSTSTRINGTABLE]\nHELLO = \"Hi there\"\n");
    struct Case {
        std::string declaration;  // beside the picture resource Arrow, whose file name has another letter case
        ResKind kind;
        std::string name;
        Shown shown;       // what the case is about
        int textures = 0;  // live once it is made
        int pooled = 0;    // live default-pool resources once it is made
    };
    const Case cases[] = {
        {"Sprite Cursor { texture = Arrow rect = 0,0,2,2 hotspot = 1,1 color = 80FFFFFF zorder = 0.25 flip = true,false "
         "blendmode = COLORADD }",
         RES_SPRITE, "Cursor",
         {{"texture", "Arrow"}, {"rect", "0,0,2,2"}, {"hotspot", "1,1"}, {"color", "80FFFFFF"}, {"zorder", "0.25"},
          {"flip", "true,false"}, {"blendmode", "3"}},
         1},
        {"Animation Spin { texture = Arrow rect = 0,0,1,1 frames = 4 fps = 8 mode = REVERSE,LOOP }", RES_ANIMATION, "Spin",
         // A reversed animation shows its last frame.
         {{"texture", "Arrow"}, {"frames", "4"}, {"fps", "8"}, {"mode", "5"}, {"frame", "3"}, {"playing", "false"}},
         1},
        {"Target Rt { size = 64, 32 }", RES_TARGET, "Rt", {{"size", "64,32"}}, 1, 1},
        {"Resource Raw { filename = \"Data\\raw.bin\" }", RES_RESOURCE, "Raw", {{"data", std::string("R\0W", 3)}}},
        {"StringTable Text { filename = \"Data\\Strings2.txt\" }", RES_STRTABLE, "Text", {{"HELLO", "Hi there"}}},
        {"Distortion Wave { texture = Arrow rect = 0,0,4,2 mesh = 3,2 color = FF00FF00 zorder = 0.3 blendmode = COLORADD }",
         RES_DISTORT, "Wave",
         {{"texture", "Arrow"}, {"mesh", "3,2"}, {"color", "FF00FF00"}, {"zorder", "0.3"}, {"blendmode", "3"}},
         1},
        // A font without its file still exists.
        {"Font Small { filename = \"Data\\missing.fnt\" scale = 2 tracking = 3 color = FF112233 zorder = 0.2 }", RES_FONT,
         "Small", {{"scale", "2"}, {"tracking", "3"}, {"color", "FF112233"}, {"zorder", "0.2"}}},
    };
    // Every case deletes the previous manager first, including the one SetUp created, before
    // declaring Arrow again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        delete manager;
        manager = new ostResourceManager;
        // The declaration spells the path in a different letter case from the file written in
        // SetUp. The cases that draw with Arrow still expect it found and shown as "Arrow".
        Load("Texture Arrow { filename = \"data\\textures\\ARROW.png\" }\n" + c.declaration);
        EXPECT_EQ(Textures(), 0) << "declaring creates nothing";

        // The expected fields double as the request, which matters only for the string table,
        // whose keys come from them.
        const Shown shown = Make(c.kind, c.name, c.shown);
        // Without an object there is nothing to compare. The ASSERT ends the whole test, so later
        // cases are not run.
        ASSERT_EQ(shown.count("made"), 1u) << "not made";
        // Only the fields a case lists are compared. Extra fields such as the address, or any
        // field of a sprite the case leaves out, are ignored.
        for (const auto& [what, value] : c.shown) {
            const auto field = shown.find(what);
            if (field == shown.end()) {
                ADD_FAILURE() << "shows no " << what;
                continue;
            }
            EXPECT_EQ(field->second, value) << what;
        }
        // The whole map is compared, including the address. A second request that made a new
        // object, or changed the first, would fail here.
        EXPECT_EQ(Make(c.kind, c.name, c.shown), shown) << "one for every caller";
        // Cases that draw with Arrow expect exactly one texture, the shared Arrow one. The target
        // expects one texture and one pool resource of its own. Resource, string table and font
        // cases expect none, because they never touch Arrow.
        EXPECT_EQ(Textures(), c.textures);
        EXPECT_EQ(PoolResources(), c.pooled);

        // Deleting the manager must bring both counts back to zero. Nulling the pointer keeps
        // TearDown and the next case from deleting it again.
        delete manager;
        manager = nullptr;
        EXPECT_EQ(Textures(), 0);
        EXPECT_EQ(PoolResources(), 0);
    }
}

TEST_F(ResourceManagerTest, UndeclaredFilesLoadOnceAndOtherUndeclaredNamesGiveNothing) {
    // The name is a file path that no declaration uses. The manager loads it and records a
    // descriptor named by that path, in the group passed as the second argument.
    const ostTexture texture = manager->GetTexture("Data\\Textures\\Arrow.png", 4);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Textures(), 1);
    auto* added = static_cast<RTexture*>(manager->FindRes(RES_TEXTURE, "Data\\Textures\\Arrow.png"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->fileName, "Data\\Textures\\Arrow.png");
    EXPECT_EQ(added->resgroup, 4);
    // The second request passes no group and gets the same handle without loading the file again.
    EXPECT_EQ(manager->GetTexture("Data\\Textures\\Arrow.png"), texture);
    EXPECT_EQ(Textures(), 1);

    // A missing file gives null for textures and raw resources alike, and no descriptor is left
    // behind for a later retry to find.
    EXPECT_EQ(manager->GetTexture("Data\\Textures\\Missing.png"), nullptr);
    EXPECT_EQ(manager->GetResource("Data\\Missing.bin"), nullptr);
    EXPECT_EQ(Count(RES_TEXTURE), 1u) << "a failed load adds nothing";
    EXPECT_EQ(Count(RES_RESOURCE), 0u);

    // Sprites, animations, fonts, targets, meshes and particle systems are made only from
    // declarations. A file path or an unknown name gives null, even when the path names a loadable
    // picture.
    EXPECT_EQ(manager->GetSprite("Data\\Textures\\Arrow.png"), nullptr);
    EXPECT_EQ(manager->GetAnimation("Nothing"), nullptr);
    EXPECT_EQ(manager->GetFont("Nothing"), nullptr);
    EXPECT_EQ(manager->GetTarget("Nothing"), nullptr);
    EXPECT_EQ(manager->GetDistortionMesh("Nothing"), nullptr);
    EXPECT_EQ(manager->GetParticleSystem("Nothing"), nullptr);
    EXPECT_EQ(Count(RES_SPRITE) + Count(RES_ANIMATION) + Count(RES_FONT) + Count(RES_TARGET), 0u);

    // A sprite whose picture is missing still exists and draws untextured.
    Load("Sprite Blank { texture = \"Data\\Textures\\Gone.png\" rect = 0,0,8,8 }");
    // The sprite's texture names a path that is neither declared nor on disk. The sprite is still
    // made, with a null texture.
    ostSprite* blank = manager->GetSprite("Blank");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetTexture(), nullptr);
}

TEST_F(ResourceManagerTest, AStringTableWhoseFileIsMissingIsAnEmptyTable) {
    Load("StringTable Gone { filename = \"Data\\NoSuchStrings.txt\" resgroup = 1 }");
    // The table is in group 1, so Precache makes it. A file that cannot be read only writes a log
    // line and leaves the table empty.
    EXPECT_TRUE(manager->Precache()) << "a missing string-table file fails nothing";
    ostStringTable* declared = manager->GetStringTable("Gone");
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->GetString("HELLO"), nullptr);
    // The empty table is kept and returned again rather than rebuilt on each request.
    EXPECT_EQ(manager->GetStringTable("Gone"), declared);
    EXPECT_TRUE(Logged("Can't load resource: Data\\NoSuchStrings.txt"));

    // An undeclared name is read the same way and kept like any table.
    ostStringTable* undeclared = manager->GetStringTable("Data\\Missing.txt");
    ASSERT_NE(undeclared, nullptr);
    // A returned table can be written to. The next request returns the same pointer, so the added
    // key is visible through it.
    undeclared->Add("KEY", "text");
    EXPECT_EQ(manager->GetStringTable("Data\\Missing.txt"), undeclared);
    ASSERT_NE(undeclared->GetString("KEY"), nullptr);
    // The declared table and the one added by its path both count.
    EXPECT_EQ(Count(RES_STRTABLE), 2u);
}

TEST_F(ResourceManagerTest, PrecacheCreatesGroupOneAndStopsAfterTheFirstFailure) {
    const std::string good =
        "Texture Good { filename = \"Data\\Textures\\Arrow.png\" resgroup = 1 }\n"
        "Texture Other { filename = \"Data\\Textures\\Arrow.png\" }\n"
        "Sprite S { texture = Good rect = 0,0,1,1 resgroup = 1 }\n";
    Load(good);
    // Good and S are in group 1 and get made. Other is in group 0 and, though it points to the
    // same file, stays unmade. That leaves one live texture, shared by Good and S.
    EXPECT_TRUE(manager->Precache());
    EXPECT_TRUE(manager->FindRes(RES_TEXTURE, "Good")->IsCreated());
    EXPECT_TRUE(manager->FindRes(RES_SPRITE, "S")->IsCreated());
    EXPECT_FALSE(manager->FindRes(RES_TEXTURE, "Other")->IsCreated()) << "group 0 waits for its request";
    EXPECT_EQ(Textures(), 1);

    // The newest declaration is met first: its failure leaves the rest of group 1 uncreated.
    manager->Purge();
    EXPECT_EQ(Textures(), 0);
    Load(good + "Texture Missing { filename = \"Data\\Textures\\Missing.png\" resgroup = 1 }\n");
    // Missing is declared last, so Precache meets it first, fails, and stops before reaching Good
    // or S.
    EXPECT_FALSE(manager->Precache());
    EXPECT_FALSE(manager->FindRes(RES_TEXTURE, "Good")->IsCreated());
    EXPECT_FALSE(manager->FindRes(RES_SPRITE, "S")->IsCreated());
    EXPECT_EQ(Textures(), 0);
    // Nothing is lost: each still comes on request.
    EXPECT_NE(manager->GetSprite("S"), nullptr);
    EXPECT_EQ(Textures(), 1);
}

TEST_F(ResourceManagerTest, PurgeForgetsAndFreeAllKeepsTheDeclarations) {
    WritePicture(temp / "Data/Textures/Cursors/Arrow.png", 64, 32);
    // The texture and the animation share the name CursorDefault. Each kind keeps its own list, so
    // the two declarations do not clash.
    const auto loadBuiltIn = [this] {
        const std::string script =
            "Texture CursorDefault { filename = \"Data\\Textures\\Cursors\\Arrow.png\" resgroup = 1 }\n"
            "Animation CursorDefault { texture = CursorDefault rect = 0,0,32,32 frames = 2 resgroup = 1 }\n";
        return manager->LoadScript(script.c_str(), static_cast<uint32_t>(script.size()));
    };
    ASSERT_TRUE(loadBuiltIn());
    EXPECT_TRUE(manager->Precache());
    EXPECT_NE(manager->GetAnimation("CursorDefault"), nullptr);
    EXPECT_EQ(Textures(), 1);

    // FreeAll releases the made objects but keeps every descriptor, so the same names can be made
    // again without reloading the script.
    manager->FreeAll();
    EXPECT_EQ(Textures(), 0);
    EXPECT_NE(manager->FindRes(RES_ANIMATION, "CursorDefault"), nullptr);
    EXPECT_FALSE(manager->FindRes(RES_ANIMATION, "CursorDefault")->IsCreated());
    EXPECT_NE(manager->GetAnimation("CursorDefault"), nullptr) << "made again on request";
    EXPECT_EQ(Textures(), 1);

    // Purge removes the descriptors too. After it, every kind's list is empty and names resolve to
    // nothing until a script is loaded again.
    manager->Purge();
    EXPECT_EQ(Textures(), 0);
    EXPECT_EQ(manager->GetAnimation("CursorDefault"), nullptr);
    for (int kind = 0; kind < RES_KINDS; ++kind) EXPECT_EQ(Count(kind), 0u);
    ASSERT_TRUE(loadBuiltIn());
    EXPECT_NE(manager->GetAnimation("CursorDefault"), nullptr);

    // ChangeScript starts over from one script.
    ASSERT_TRUE(manager->ChangeScript("Sprite Only { }", 15));
    EXPECT_EQ(manager->GetAnimation("CursorDefault"), nullptr);
    EXPECT_NE(manager->GetSprite("Only"), nullptr);
    EXPECT_EQ(Textures(), 0);
}

// One entry of the built-in script as the engine declares it.
struct BuiltInEntry {
    ResKind kind;
    std::string name, base, file;  // file: a Texture's file name, or an Animation's texture
    float x, y, w, h, hotX, hotY;
    int frames;
    float fps;
    int mode, blend;
};

// Builds the declarations the built-in script must contain, in its written order. Texture entries
// get the cursor folder prefixed and zeros everywhere else; animation entries default to mode 4
// and blend 2 unless given.
std::vector<BuiltInEntry> ExpectedBuiltInEntries() {
    const auto texture = [](const std::string& name, const std::string& file) {
        return BuiltInEntry{RES_TEXTURE, name, "", "Data\\Textures\\Cursors\\" + file, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    };
    const auto animation = [](const std::string& name, const std::string& tex, float x, float y, float w, float h,
                              float hotX, float hotY, int frames, float fps, int mode = 4, int blend = 2) {
        return BuiltInEntry{RES_ANIMATION, name, "", tex, x, y, w, h, hotX, hotY, frames, fps, mode, blend};
    };
    std::vector<BuiltInEntry> entries = {
        // FORWARD,LOOP keeps 4; COLORMUL,ALPHAADD,NOZWRITE clears every bit of the default 2.
        animation("particles", "Data\\Textures\\General\\particles.png", 0, 0, 32, 32, 16, 16, 16, 0, 4, 0),
        texture("CursorEmpty", "Empty.png"),
        animation("CursorEmpty", "CursorEmpty", 0, 0, 1, 1, 1, 1, 1, 12),
        texture("CursorDefault", "Arrow.png"),
        animation("CursorDefault", "CursorDefault", 0, 0, 60, 60, 5, 4, 11, 10, 6),
        texture("CursorActive", "Hand.png"),
        animation("CursorActive", "CursorActive", 0, 0, 70, 70, 22, 22, 49, 28),
        animation("CursorTool", "CursorActive", 210, 70, 70, 70, 22, 22, 1, 1),
        texture("CursorGlass", "MagnifyingGlass.png"),
        animation("CursorGlass", "CursorGlass", 0, 0, 80, 80, 22, 22, 11, 10, 6),
        texture("CursorLeft", "Left.png"),
        animation("CursorDirection", "CursorLeft", 0, 0, 66, 66, 33, 33, 1, 1),
    };
    // All eight direction animations derive from CursorDirection and draw with a texture of their
    // own name. CursorLeft's texture is already in the list above as the base's texture, so it is
    // not added twice.
    for (const char* direction : {"Left", "Right", "Up", "Down", "LeftUp", "LeftDown", "RightDown", "RightUp"}) {
        const std::string name = std::string("Cursor") + direction;
        if (name != "CursorLeft") entries.push_back(texture(name, std::string(direction) + ".png"));
        BuiltInEntry derived = animation(name, name, 0, 0, 66, 66, 33, 33, 1, 1);
        derived.base = "CursorDirection";
        entries.push_back(derived);
    }
    // The last four cursors are each a texture followed by its animation, appended in the script's
    // order.
    for (const BuiltInEntry& entry : {
             texture("CursorTalk", "Talk.png"),
             animation("CursorTalk", "CursorTalk", 0, 0, 78, 60, 39, 30, 16, 12, 4),
             texture("CursorApply", "Apply.png"),
             animation("CursorApply", "CursorApply", 0, 0, 78, 78, 39, 39, 17, 12),
             texture("CursorDog", "CustomDog.png"),
             animation("CursorDog", "CursorDog", 0, 0, 54, 54, 27, 27, 24, 24),
             texture("CursorZoomTurn", "ZoomTurn.png"),
             animation("CursorZoomTurn", "CursorZoomTurn", 0, 0, 220, 150, 110, 75, 1, 1),
         })
        entries.push_back(entry);
    return entries;
}

TEST_F(ResourceManagerTest, BuiltInScriptIsTheParticlesAndEveryCursorInOrder) {
    // The script is taken with its length. The heads written below use CRLF line endings.
    const std::string text(GetBuiltInResourceScript(), GetBuiltInResourceScriptLength());
    // Calling rfind with position 0 only matches at the start, so this checks that the script
    // begins with the particles section.
    ASSERT_EQ(text.rfind(";Particles\r\n", 0), 0u);
    ASSERT_NE(text.find(";Cursors\r\nTexture CursorEmpty\r\n"), std::string::npos);
    EXPECT_LT(text.find("Animation particles"), text.find(";Cursors"));

    // The entries' heads in the order the script writes them.
    std::vector<std::string> heads;
    ResScriptTokenizer tokens(text, "InternalScript");
    // Scans the whole script token by token, skipping everything except the Texture and Animation
    // keywords.
    while (tokens.GetToken() != TTEND) {
        if (tokens.Type() != TTRES_TEXTURE && tokens.Type() != TTRES_ANIMATION) continue;
        // A head is the keyword as written, then the name, then " : " and the base when a
        // separator follows the name. This matches the format built from the expected entries
        // below.
        std::string head = tokens.Text();
        tokens.GetToken();
        head += " " + tokens.Text();
        if (tokens.GetToken() == TTSEPARATOR) {
            tokens.GetToken();
            head += " : " + tokens.Text();
        }
        heads.push_back(head);
    }
    const std::vector<BuiltInEntry> expected = ExpectedBuiltInEntries();
    std::vector<std::string> expectedHeads;
    for (const BuiltInEntry& entry : expected)
        expectedHeads.push_back((entry.kind == RES_TEXTURE ? "Texture " : "Animation ") + entry.name +
                                (entry.base.empty() ? "" : " : " + entry.base));
    EXPECT_EQ(heads, expectedHeads);

    // The script that was tokenized is now loaded into a real manager. The whole log is printed on
    // failure to show any message that contains ", line ".
    ASSERT_TRUE(manager->LoadScript(GetBuiltInResourceScript(), GetBuiltInResourceScriptLength()));
    EXPECT_FALSE(Logged(", line ")) << LogText();
    // The count must match exactly: no missing entries, no extra ones, and no declarations of any
    // other kind.
    EXPECT_EQ(Count(RES_TEXTURE) + Count(RES_ANIMATION), expected.size());
    size_t others = 0;
    for (int kind = 0; kind < RES_KINDS; ++kind) others += kind == RES_TEXTURE || kind == RES_ANIMATION ? 0 : Count(kind);
    EXPECT_EQ(others, 0u);
    for (const BuiltInEntry& entry : expected) {
        SCOPED_TRACE(entry.name);
        ResDesc* desc = manager->FindRes(entry.kind, entry.name);
        ASSERT_NE(desc, nullptr);
        // Every built-in entry is in group 1, so a single Precache makes them all.
        EXPECT_EQ(desc->resgroup, 1);
        if (entry.kind == RES_TEXTURE) {
            EXPECT_EQ(static_cast<RTexture*>(desc)->fileName, entry.file);
            EXPECT_FALSE(static_cast<RTexture*>(desc)->mipmap);
            continue;
        }
        const auto& animation = *static_cast<RAnimation*>(desc);
        EXPECT_EQ(animation.textureName, entry.file);
        EXPECT_EQ(std::vector<float>({animation.x, animation.y, animation.w, animation.h, animation.hotX, animation.hotY}),
                  std::vector<float>({entry.x, entry.y, entry.w, entry.h, entry.hotX, entry.hotY}));
        EXPECT_EQ(animation.frames, entry.frames);
        EXPECT_FLOAT_EQ(animation.fps, entry.fps);
        EXPECT_EQ(animation.mode, entry.mode);
        EXPECT_EQ(animation.blend, entry.blend);
        // Colour, depth and flip are never written in the script, so these are the values each
        // animation gets by default.
        EXPECT_EQ(animation.color, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(animation.z, 0.5f);
        EXPECT_FALSE(animation.flipX || animation.flipY);
    }
}

TEST_F(ResourceManagerTest, TheSampleGamesPicturesHoldEveryBuiltInAnimation) {
    // An external tool writes the sample pictures into the temporary folder. std::system returns 0
    // only if the tool ran and succeeded.
    const std::string tool = std::string(OSTRIN_TOOLS_DIR) + "/ostrin-pictures";
    ASSERT_TRUE(std::filesystem::exists(tool)) << "build the ostrin-pictures target first: " << tool;
    ASSERT_EQ(std::system(("\"" + tool + "\" \"" + temp.Path() + "\"").c_str()), 0);

    ASSERT_TRUE(manager->LoadScript(GetBuiltInResourceScript(), GetBuiltInResourceScriptLength()));
    EXPECT_TRUE(manager->Precache()) << LogText();
    // Any missing or unreadable cursor picture would show up as this log message.
    EXPECT_FALSE(Logged("Can't load resource")) << LogText();
    for (ResDesc* desc = manager->GetList(RES_ANIMATION); desc; desc = desc->next) {
        SCOPED_TRACE(desc->name);
        const auto& declared = *static_cast<RAnimation*>(desc);
        ostAnimation* animation = manager->GetAnimation(desc->name);
        ASSERT_NE(animation, nullptr);
        ASSERT_NE(animation->GetTexture(), nullptr);
        // Frames run left to right from the first, then on in rows below it.
        const int width = core->Texture_GetWidth(animation->GetTexture(), true);
        const int height = core->Texture_GetHeight(animation->GetTexture(), true);
        // Frames are laid out in as many columns as the picture's width allows, and the remaining
        // frames wrap into further rows. For example, a 70-wide frame with 49 frames on a 490-wide
        // picture gives 7 columns and 7 rows, so the picture must be at least 490 high.
        const int columns = static_cast<int>(width / declared.w);
        ASSERT_GE(columns, 1);
        // Integer ceiling division counts a partly filled last row as a full row.
        const int rows = (declared.frames + columns - 1) / columns;
        // The first frame's column offset counts toward the width. CursorTool, at x 210 with a
        // width of 70, needs a picture at least 280 wide.
        EXPECT_GE(static_cast<float>(width), declared.x + declared.w);
        EXPECT_GE(static_cast<float>(height), declared.y + rows * declared.h);
    }
}

TEST_F(ResourceManagerTest, DerivedDeclarationMakesItsOwnResource) {
    Load("Texture T { filename = \"Data\\Textures\\Arrow.png\" }\n"
         "Sprite A { texture = T rect = 0,0,2,2 }\n");
    ostSprite* a = manager->GetSprite("A");
    ASSERT_NE(a, nullptr);
    // The base exists already: the copy takes its parameters, not its sprite.
    Load("Sprite B : A { hotspot = 1,1 }\n");
    EXPECT_FALSE(manager->FindRes(RES_SPRITE, "B")->IsCreated());
    ostSprite* b = manager->GetSprite("B");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    // The width comes from A's rect, the hotspot from B's own block, and A keeps its zero hotspot.
    // This shows the two sprites hold separate state.
    EXPECT_FLOAT_EQ(b->GetWidth(), 2.0f);
    EXPECT_FLOAT_EQ(b->GetHotX(), 1.0f);
    EXPECT_FLOAT_EQ(a->GetHotX(), 0.0f);
    // Both sprites resolve the texture name T to the same shared texture, so only one texture is
    // live.
    EXPECT_EQ(b->GetTexture(), a->GetTexture());
    delete manager;  // each sprite deleted once
    manager = nullptr;
    EXPECT_EQ(Textures(), 0);
}

// --- Sounds, music, streams and particle systems wait for their makers ---------------------

struct RecordingAudioLoader : ResAudioLoader {
    ostAudioHandle Effect_Load(const std::string& file) override { return Load("effect", file); }
    void Effect_Free(ostAudioHandle handle) override { freed.push_back(handle); }
    ostAudioHandle Music_Load(const std::string& file) override { return Load("music", file); }
    void Music_SetAmplification(ostAudioHandle handle, int amplify) override {
        amplified.emplace_back(handle, amplify);
    }
    void Music_Free(ostAudioHandle handle) override { freed.push_back(handle); }
    ostAudioHandle Stream_Load(const std::string& file) override { return Load("stream", file); }
    void Stream_Free(ostAudioHandle handle) override { freed.push_back(handle); }

    ostAudioHandle Load(const std::string& kind, const std::string& file) {
        loaded.push_back(kind + " " + file);
        // The handle is the 1-based position of the load in the list, or 0 for any file whose name
        // contains "Missing". The failed attempt is still recorded.
        return file.find("Missing") != std::string::npos ? 0 : loaded.size();
    }
    std::vector<std::string> loaded;
    std::vector<std::pair<ostAudioHandle, int>> amplified;
    std::vector<ostAudioHandle> freed;
};

struct RecordingParticleFactory : ResParticleFactory {
    // The returned pointer is the address of the recorded entry, standing in for a particle
    // system. The test reserves space first so later entries do not move it.
    ostBasicParticleSystem* Create(const std::string& file, ostSprite* sprite) override {
        made.emplace_back(file, sprite);
        return reinterpret_cast<ostBasicParticleSystem*>(&made.back());
    }
    void Destroy(ostBasicParticleSystem*) override { ++destroyed; }
    std::vector<std::pair<std::string, ostSprite*>> made;
    int destroyed = 0;
};

TEST_F(ResourceManagerTest, AudioAndParticleResourcesKeepTheirParametersUntilAMakerIsRegistered) {
    Load("Sound Click { filename = \"Data\\Sounds\\click.wav\" resgroup = 1 }\n"
         "Music Theme { filename = \"Data\\Music\\theme.it\" amplify = 80 }\n"
         "Stream Voice { filename = \"Data\\Voices\\v.ogg\" }\n"
         "Sprite Spark { rect = 0,0,4,4 }\n"
         "Particle Sparks { filename = \"Data\\Particles\\sparks.psi\" sprite = Spark }\n");
    // With no loader or factory registered, every audio getter gives 0 and the particle getter
    // gives null. The declarations keep their parameters.
    EXPECT_EQ(manager->GetEffect("Click"), 0u);
    EXPECT_EQ(manager->GetMusic("Theme"), 0u);
    EXPECT_EQ(manager->GetStream("Data\\Voices\\other.ogg"), 0u);
    EXPECT_EQ(manager->GetParticleSystem("Sparks"), nullptr);
    // The undeclared stream path did not load, so only the declared Voice stream is on the list.
    EXPECT_EQ(Count(RES_STREAM), 1u) << "an undeclared file that did not load adds nothing";
    EXPECT_EQ(static_cast<RMusic*>(manager->FindRes(RES_MUSIC, "Theme"))->amplify, 80);
    // Click is in group 1 and cannot be made without a loader, so Precache reports failure.
    EXPECT_FALSE(manager->Precache()) << "a sound in group 1 cannot be made yet";

    RecordingAudioLoader audio;
    RecordingParticleFactory particles;
    // Reserving space keeps the address returned by Create valid.
    particles.made.reserve(4);
    ostResourceManager::SetAudioLoader(&audio);
    ostResourceManager::SetParticleFactory(&particles);

    const ostAudioHandle click = manager->GetEffect("Click");
    EXPECT_NE(click, 0u);
    EXPECT_EQ(manager->GetEffect("Click"), click);
    const ostAudioHandle theme = manager->GetMusic("Theme");
    EXPECT_NE(theme, 0u);
    // The declared amplify is applied once, to the handle just loaded.
    EXPECT_EQ(audio.amplified, (std::vector<std::pair<ostAudioHandle, int>>{{theme, 80}}));
    // An undeclared stream is loaded by its path and recorded in the group passed, here 2.
    const ostAudioHandle other = manager->GetStream("Data\\Voices\\other.ogg", 2);
    EXPECT_NE(other, 0u);
    EXPECT_EQ(manager->FindRes(RES_STREAM, "Data\\Voices\\other.ogg")->resgroup, 2);
    EXPECT_EQ(manager->GetEffect("Data\\Missing.wav"), 0u);
    // Loads happen in request order. Voice was never requested, so it was never loaded, and the
    // missing effect was attempted once.
    EXPECT_EQ(audio.loaded, (std::vector<std::string>{"effect Data\\Sounds\\click.wav", "music Data\\Music\\theme.it",
                                                      "stream Data\\Voices\\other.ogg", "effect Data\\Missing.wav"}));

    EXPECT_NE(manager->GetParticleSystem("Sparks"), nullptr);
    ASSERT_EQ(particles.made.size(), 1u);
    EXPECT_EQ(particles.made[0].first, "Data\\Particles\\sparks.psi");
    // The factory receives the manager's own Spark sprite, the same object any other caller gets.
    EXPECT_EQ(particles.made[0].second, manager->GetSprite("Spark"));

    manager->Purge();
    // The free order is not fixed, so both lists are sorted first. The failed load gave no handle
    // and is never freed.
    std::vector<ostAudioHandle> freed = audio.freed;
    std::sort(freed.begin(), freed.end());
    std::vector<ostAudioHandle> made{click, theme, other};
    std::sort(made.begin(), made.end());
    EXPECT_EQ(freed, made) << "each handle freed once";
    // The single particle system made is destroyed once.
    EXPECT_EQ(particles.destroyed, 1);

    // A maker that went away takes its handles with it: nothing is freed through it.
    Load("Sound Pop { filename = pop.wav }");
    // Pop loads through the recording loader, which is then unregistered before the purge.
    EXPECT_NE(manager->GetEffect("Pop"), 0u);
    ostResourceManager::SetAudioLoader(nullptr);
    manager->Purge();
    // Still only the three earlier frees: Pop's handle is not passed to the removed loader.
    EXPECT_EQ(audio.freed.size(), 3u);
}

}  // namespace
}  // namespace OstrinEngine
