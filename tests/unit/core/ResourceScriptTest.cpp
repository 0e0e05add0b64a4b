// Resource scripts: the tokenizer, every kind with its parameters and defaults, flag words,
// colours, inclusion, redefinition, bases and damaged input, parsed into a real manager on the
// fake platform. Nothing is created here: parsing only declares.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "CoreTestFixture.h"
#include "ScriptWords.h"
#include "core/res/RAnimation.h"
#include "core/res/RDistort.h"
#include "core/res/REffect.h"
#include "core/res/RFont.h"
#include "core/res/RMusic.h"
#include "core/res/RParticle.h"
#include "core/res/RResource.h"
#include "core/res/RSprite.h"
#include "core/res/RStream.h"
#include "core/res/RStringTable.h"
#include "core/res/RTarget.h"
#include "core/res/RTexture.h"
#include "core/res/ResScriptTokenizer.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {
namespace {

// A declaration's fields in the words of a script, flag words as their number.
using Fields = testing::ScriptFields;
using testing::Color;
using testing::List;
using testing::Text;

// Builds the map that the cases compare against. resgroup is read from the ResDesc base for every
// kind, and the switch adds only the fields of the declaration's own kind. Any kind without a case
// keeps resgroup alone. Numbers go through Text, pairs and quads through List and colours through
// Color, so they match the spelling the cases use, such as "0,0,60,60" or "80FF00AA".
Fields DeclaredFields(const ResDesc& desc) {
    Fields fields{{"resgroup", Text(desc.resgroup)}};
    switch (desc.Kind()) {
    // The cast assumes the kind tag matches the dynamic type; the same holds for every cast in
    // this switch.
    case RES_RESOURCE: fields["filename"] = static_cast<const RResource&>(desc).fileName; break;
    case RES_TEXTURE: {
        const auto& d = static_cast<const RTexture&>(desc);
        fields["filename"] = d.fileName;
        fields["mipmap"] = Text(d.mipmap);
        break;
    }
    case RES_EFFECT: fields["filename"] = static_cast<const REffect&>(desc).fileName; break;
    case RES_MUSIC: {
        const auto& d = static_cast<const RMusic&>(desc);
        fields["filename"] = d.fileName;
        fields["amplify"] = Text(d.amplify);
        break;
    }
    case RES_STREAM: fields["filename"] = static_cast<const RStream&>(desc).fileName; break;
    case RES_TARGET: {
        const auto& d = static_cast<const RTarget&>(desc);
        fields["size"] = List(d.width, d.height);
        fields["zbuffer"] = Text(d.zbuffer);
        break;
    }
    // Falling through adds the sprite fields too, read through the RSprite view of the same
    // declaration. This cast only works because an animation declaration is also an RSprite.
    case RES_ANIMATION: {
        const auto& d = static_cast<const RAnimation&>(desc);
        fields["frames"] = Text(d.frames);
        fields["fps"] = Text(d.fps);
        fields["mode"] = Text(d.mode);
        // No break here: without the fallthrough, animations would lose texture, rect, hotspot and
        // the other sprite fields.
        [[fallthrough]];
    }
    case RES_SPRITE: {
        const auto& d = static_cast<const RSprite&>(desc);
        fields["texture"] = d.textureName;
        fields["rect"] = List(d.x, d.y, d.w, d.h);
        fields["hotspot"] = List(d.hotX, d.hotY);
        fields["blendmode"] = Text(d.blend);
        fields["color"] = Color(d.color);
        fields["zorder"] = Text(d.z);
        fields["flip"] = List(d.flipX, d.flipY);
        fields["rotation"] = Text(d.rotation);
        break;
    }
    case RES_FONT: {
        const auto& d = static_cast<const RFont&>(desc);
        fields["filename"] = d.fileName;
        fields["mipmap"] = Text(d.mipmap);
        fields["blendmode"] = Text(d.blend);
        fields["color"] = Color(d.color);
        fields["zorder"] = Text(d.z);
        fields["scale"] = Text(d.scale);
        fields["proportion"] = Text(d.proportion);
        fields["tracking"] = Text(d.tracking);
        fields["spacing"] = Text(d.spacing);
        fields["rotation"] = Text(d.rotation);
        break;
    }
    case RES_PARTICLE: {
        const auto& d = static_cast<const RParticle&>(desc);
        fields["filename"] = d.fileName;
        fields["sprite"] = d.spriteName;
        break;
    }
    case RES_DISTORT: {
        const auto& d = static_cast<const RDistort&>(desc);
        fields["texture"] = d.textureName;
        fields["rect"] = List(d.x, d.y, d.w, d.h);
        fields["mesh"] = List(d.columns, d.rows);
        fields["blendmode"] = Text(d.blend);
        fields["color"] = Color(d.color);
        fields["zorder"] = Text(d.z);
        break;
    }
    case RES_STRTABLE: fields["filename"] = static_cast<const RStringTable&>(desc).fileName; break;
    // Kinds with no case here, such as anything outside the twelve script kinds, are compared on
    // resgroup alone.
    default: break;
    }
    return fields;
}

// A log line about the inline script's line.
std::string At(int line, const std::string& message) {
    return "InternalScript, line " + std::to_string(line) + ": " + message;
}

// One script and all it leaves: every declaration (with the fields the case is about) and
// every log line about one of its lines, each once.
struct Declared {
    // Together with name, this is the lookup key: a name may be declared once per kind, so the
    // same name can appear under two kinds.
    ResKind kind;
    std::string name;
    // Only the parameters listed here are checked. An empty map checks that the declaration exists
    // and nothing else.
    Fields fields;
};
struct Case {
    std::string title;
    std::string script;
    // Its size must equal the number of declarations across all kinds, so an extra declaration
    // fails the case even if every listed one is found.
    std::vector<Declared> declared;
    // Each entry must appear in the log exactly once. The total count of ", line " must also equal
    // this size, so an empty list means no line-tagged log message at all.
    std::vector<std::string> lines = {};
};

class ResourceScriptTest : public testing::CoreFixture {
protected:
    // Each test gets its own manager on the fixture's fake platform; the cases only parse into it
    // and never create resources.
    void SetUp() override {
        CoreFixture::SetUp();
        // The fixture owns this manager; TearDown deletes it before the base fixture tears down.
        manager = new ostResourceManager;
    }
    void TearDown() override {
        delete manager;
        CoreFixture::TearDown();
    }

    // This ASSERT_TRUE can only leave this helper, not the test. A failed load is recorded and the
    // caller goes on checking what was declared.
    void Load(const std::string& text) { ASSERT_TRUE(manager->LoadScript(text.c_str(), static_cast<uint32_t>(text.size()))); }

    // The caller picks Desc to match kind. The static_cast does no check, so a mismatched pair
    // gives a wrong view rather than a null.
    template <class Desc>
    Desc* Find(int kind, const std::string& name) {
        return static_cast<Desc*>(manager->FindRes(kind, name));
    }
    // Walks the kind's singly linked declaration list through next. An empty kind gives a null
    // head and a count of 0.
    size_t Count(int kind) const {
        size_t count = 0;
        for (ResDesc* desc = manager->GetList(kind); desc; desc = desc->next) ++count;
        return count;
    }

    // Each script on its own into an empty manager and a fresh log.
    void Expect(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            // Purging first keeps declarations of an earlier case from being counted or found
            // here. It also keeps them from turning this case's names into redefinitions.
            manager->Purge();
            // Emptying the log file makes LogCount see only lines from this case's script.
            testing::WriteFile(temp / "Log.txt", "");
            Load(c.script);
            size_t declarations = 0;
            // Counts every kind from 0 to RES_KINDS, so a declaration of an unexpected kind is
            // caught as well.
            for (int kind = 0; kind < RES_KINDS; ++kind) declarations += Count(kind);
            EXPECT_EQ(declarations, c.declared.size()) << "nothing more is declared";
            for (const Declared& expected : c.declared) {
                const ResDesc* desc = manager->FindRes(expected.kind, expected.name);
                // A missing declaration fails and skips its field checks rather than dereferencing
                // null.
                if (!desc) {
                    ADD_FAILURE() << expected.name << " (kind " << expected.kind << ") is not declared";
                    continue;
                }
                EXPECT_EQ(desc->name, expected.name);
                const Fields fields = DeclaredFields(*desc);
                for (const auto& [parameter, value] : expected.fields) {
                    const auto field = fields.find(parameter);
                    // A parameter name the kind does not expose in DeclaredFields is a failure,
                    // not a silent pass.
                    if (field == fields.end()) {
                        ADD_FAILURE() << expected.name << " has no parameter " << parameter;
                        continue;
                    }
                    EXPECT_EQ(field->second, value) << expected.name << " " << parameter;
                }
            }
            // Exactly once, so a message logged twice for the same line also fails.
            for (const std::string& line : c.lines) EXPECT_EQ(LogCount(line), 1u) << line << "\n" << LogText();
            // Every At() message contains ", line ", so this total catches any log line the case
            // did not list.
            EXPECT_EQ(LogCount(", line "), c.lines.size()) << LogText();
        }
    }

    ostResourceManager* manager = nullptr;
};

// --- The tokenizer ---------------------------------------------------------------------------

TEST_F(ResourceScriptTest, TokenizerSplitsNumbersTextsKeywordsAndComments) {
    const std::string text =
        "; a comment { Texture }\n"
        "Texture SoundFx:Base{filename=\"Data\\a b.png\",-1.5 80FF00AA FF00 true Foo}";
    ResScriptTokenizer tokens(text, "T");
    struct Expected {
        int type;
        const char* text;
        int line;
    };
    // Hex colours such as 80FF00AA and FF00 come out as strings, not numbers, while "-1.5" is a
    // number. "SoundFx" splits into the Sound keyword and the string Fx, and "true" is a bool
    // token.
    const Expected expected[] = {
        {TTRES_TEXTURE, "Texture", 2}, {TTRES_SOUND, "Sound", 2},   // a word that begins with a keyword
        {TTSTRING, "Fx", 2},           {TTSEPARATOR, ":", 2},       {TTSTRING, "Base", 2},
        {TTOPENBLOCK, "{", 2},         {TTPAR_FILENAME, "filename", 2}, {TTEQUALS, "=", 2},
        {TTSTRING, "Data\\a b.png", 2}, {TTCOMMA, ",", 2},          {TTNUMBER, "-1.5", 2},
        {TTSTRING, "80FF00AA", 2},      {TTSTRING, "FF00", 2},      {TTBOOL, "true", 2},
        {TTSTRING, "Foo", 2},           {TTCLOSEBLOCK, "}", 2},     {TTEND, "", 2},
    };
    // Type, text and line are checked together for each token, in order.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(tokens.GetToken(), e.type);
        EXPECT_EQ(tokens.Text(), e.text);
        EXPECT_EQ(tokens.Line(), e.line);
    }
    // Reading past the end must keep giving TTEND rather than running off the text.
    EXPECT_EQ(tokens.GetToken(), TTEND) << "the end stays the end";
}

TEST_F(ResourceScriptTest, PutBackReturnsExactlyToTheTokenQuotedOrNot) {
    const std::string text = "\"quoted text\"\n  bare \"unclosed\nnext";
    ResScriptTokenizer tokens(text, "T");
    // Each token is read, put back and read again. The second read must match the first in type,
    // text and line, quoted or not.
    for (const char* expected : {"quoted text", "bare", "unclosed", "next"}) {
        SCOPED_TRACE(expected);
        tokens.GetToken();
        const int type = tokens.Type();
        const int line = tokens.Line();
        // After PutBack the quoted token must come back whole, without its quotes and without
        // splitting at the space.
        tokens.PutBack();
        EXPECT_EQ(tokens.GetToken(), type);
        EXPECT_EQ(tokens.Text(), expected);
        EXPECT_EQ(tokens.Line(), line);
    }
    // Line is 3 because the line feed that cut off "unclosed" was counted before "next".
    EXPECT_EQ(tokens.Line(), 3) << "the line feed that ends an unclosed quote is still a line";
    EXPECT_EQ(tokens.GetToken(), TTEND);
}

TEST_F(ResourceScriptTest, ValuesReadFromTokenTexts) {
    struct Case {
        const char* text;
        int asInt;
        float asFloat;
        bool asBool;
        uint32_t asColor;
    };
    // Each text is read four ways. The colour reading takes hex digits, with "-" and "." as 0 and
    // letters past F as F, and keeps the last eight. For "True", T, r and u count as F and e is E,
    // giving 0xFFFE. The bool reading looks only at a leading T or t, so "yes" is false.
    const Case cases[] = {
        {"42", 42, 42.0f, false, 0x42},
        {"-7.75", -7, -7.75f, false, 0x7075},  // "-" and "." count as 0
        {".5", 0, 0.5f, false, 0x5},
        {"FFFFFFFF", 0, 0.0f, false, 0xFFFFFFFF},
        {"80FF00AA", 80, 80.0f, false, 0x80FF00AA},
        {"ff102030", 0, 0.0f, false, 0xFF102030},
        {"123456789", 123456789, 123456789.0f, false, 0x23456789},  // the last eight digits
        {"GZ", 0, 0.0f, false, 0xFF},                            // letters past F count as F
        {"True", 0, 0.0f, true, 0xFFFE},                         // T/t make true
        {"yes", 0, 0.0f, false, 0xFEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Quoting makes every text a single string token, so "-7.75" and "123456789" reach the
        // conversions the same way as "GZ".
        const std::string text = std::string("\"") + c.text + "\"";
        ResScriptTokenizer tokens(text, "T");
        tokens.GetToken();
        EXPECT_EQ(tokens.TokenAsInt(), c.asInt);
        EXPECT_FLOAT_EQ(tokens.TokenAsFloat(), c.asFloat);
        EXPECT_EQ(tokens.TokenAsBool(), c.asBool);
        EXPECT_EQ(tokens.TokenAsColor(), c.asColor);
    }
}

// --- Kinds, parameters and defaults -----------------------------------------------------------

TEST_F(ResourceScriptTest, EveryKindTakesItsParameters) {
    // One script per kind, each with every parameter it accepts set to a non-default value. Sound
    // declares RES_EFFECT, and blend words compare as their numbers, so COLORADD is 3.
    // PINGPONG,LOOP is 6. The target and distortion cases put a space after the comma to show
    // spacing inside a list is free.
    Expect({
        {"resource", R"(Resource Raw { filename = "Data\raw.bin" resgroup = 3 })",
         {{RES_RESOURCE, "Raw", {{"filename", "Data\\raw.bin"}, {"resgroup", "3"}}}}},
        {"texture, its file name unquoted", R"(Texture Tex { filename = Data\tex.png resgroup = 2 mipmap = true })",
         {{RES_TEXTURE, "Tex", {{"filename", "Data\\tex.png"}, {"resgroup", "2"}, {"mipmap", "true"}}}}},
        {"sound", R"(Sound Click { filename = "Data\Sounds\click.wav" resgroup = 4 })",
         {{RES_EFFECT, "Click", {{"filename", "Data\\Sounds\\click.wav"}, {"resgroup", "4"}}}}},
        {"music", R"(Music Theme { filename = "Data\Music\theme.it" amplify = 80 })",
         {{RES_MUSIC, "Theme", {{"filename", "Data\\Music\\theme.it"}, {"amplify", "80"}}}}},
        {"stream", R"(Stream Voice { filename = "Data\Voices\v1.ogg" resgroup = 5 })",
         {{RES_STREAM, "Voice", {{"filename", "Data\\Voices\\v1.ogg"}, {"resgroup", "5"}}}}},
        {"target", "Target Rt { size = 512, 128 zbuffer = true resgroup = 6 }",
         {{RES_TARGET, "Rt", {{"size", "512,128"}, {"zbuffer", "true"}, {"resgroup", "6"}}}}},
        {"sprite",
         "Sprite Spr\n{\n    texture = Tex\n    rect = 1,2.5,30,40\n    hotspot = 15,20\n    blendmode = COLORADD\n"
         "    color = 80FF00AA\n    zorder = 0.25\n    flip = true, false\n    rotation = 1.5\n    resgroup = 7\n}",
         {{RES_SPRITE, "Spr",
           {{"texture", "Tex"}, {"rect", "1,2.5,30,40"}, {"hotspot", "15,20"}, {"blendmode", "3"}, {"color", "80FF00AA"},
            {"zorder", "0.25"}, {"flip", "true,false"}, {"rotation", "1.5"}, {"resgroup", "7"}}}}},
        {"animation",
         R"(Animation Anim { texture = "Data\anim.png" rect = 0,0,60,60 hotspot = 5,4 frames = 11 fps = 10 mode = PINGPONG,LOOP })",
         {{RES_ANIMATION, "Anim",
           {{"texture", "Data\\anim.png"}, {"rect", "0,0,60,60"}, {"hotspot", "5,4"}, {"frames", "11"}, {"fps", "10"},
            {"mode", "6"}}}}},
        {"font",
         R"(Font Big { filename = "Data\Fonts\big.fnt" mipmap = true blendmode = COLORADD,ZWRITE color = FF102030 )"
         "zorder = 0.1 scale = 2 proportion = 0.5 tracking = 3 spacing = 1.25 rotation = 0.75 resgroup = 8 }",
         {{RES_FONT, "Big",
           {{"filename", "Data\\Fonts\\big.fnt"}, {"mipmap", "true"}, {"blendmode", "7"}, {"color", "FF102030"},
            {"zorder", "0.1"}, {"scale", "2"}, {"proportion", "0.5"}, {"tracking", "3"}, {"spacing", "1.25"},
            {"rotation", "0.75"}, {"resgroup", "8"}}}}},
        {"particle system", R"(Particle Sparks { filename = "Data\Particles\sparks.psi" sprite = Spr resgroup = 9 })",
         {{RES_PARTICLE, "Sparks", {{"filename", "Data\\Particles\\sparks.psi"}, {"sprite", "Spr"}, {"resgroup", "9"}}}}},
        {"distortion mesh",
         "Distortion Water { texture = Tex rect = 10,20,100,50 mesh = 16, 8 blendmode = COLORADD color = 7F00FF00 "
         "zorder = 0.75 resgroup = 10 }",
         {{RES_DISTORT, "Water",
           {{"texture", "Tex"}, {"rect", "10,20,100,50"}, {"mesh", "16,8"}, {"blendmode", "3"}, {"color", "7F00FF00"},
            {"zorder", "0.75"}, {"resgroup", "10"}}}}},
        {"string table", R"(StringTable Strings { filename = "Data\Strings2.txt" resgroup = 11 })",
         {{RES_STRTABLE, "Strings", {{"filename", "Data\\Strings2.txt"}, {"resgroup", "11"}}}}},
    });
}

// Expected defaults for a sprite with an empty body: blend 2, white opaque colour, zorder 0.5, no
// flip and an all-zero rect.
TEST_F(ResourceScriptTest, EmptyDeclarationsTakeTheDefaults) {
    const Fields sprite = {{"texture", ""},  {"rect", "0,0,0,0"}, {"hotspot", "0,0"},      {"blendmode", "2"},
                           {"color", "FFFFFFFF"}, {"zorder", "0.5"}, {"flip", "false,false"}, {"rotation", "0"},
                           {"resgroup", "0"}};
    // An animation has every sprite default plus its own. Its mode defaults to 4, the value LOOP
    // gives in the flag test below.
    Fields animation = sprite;
    animation.insert({{"frames", "1"}, {"fps", "12"}, {"mode", "4"}});
    // Each kind on its own, then all twelve in one script. The combined case lists no fields, so
    // it only checks that every name is declared once and nothing else is.
    Expect({
        {"resource", "Resource R {}", {{RES_RESOURCE, "R", {{"filename", ""}, {"resgroup", "0"}}}}},
        {"texture", "Texture T {}", {{RES_TEXTURE, "T", {{"filename", ""}, {"mipmap", "false"}, {"resgroup", "0"}}}}},
        {"sound", "Sound S {}", {{RES_EFFECT, "S", {{"filename", ""}, {"resgroup", "0"}}}}},
        {"music", "Music M {}", {{RES_MUSIC, "M", {{"filename", ""}, {"amplify", "50"}, {"resgroup", "0"}}}}},
        {"stream", "Stream St {}", {{RES_STREAM, "St", {{"filename", ""}, {"resgroup", "0"}}}}},
        {"target", "Target Tg {}", {{RES_TARGET, "Tg", {{"size", "256,256"}, {"zbuffer", "false"}, {"resgroup", "0"}}}}},
        {"sprite", "Sprite Sp {}", {{RES_SPRITE, "Sp", sprite}}},
        {"animation", "Animation A {}", {{RES_ANIMATION, "A", animation}}},
        {"font", "Font F {}",
         {{RES_FONT, "F",
           {{"filename", ""}, {"mipmap", "false"}, {"blendmode", "2"}, {"color", "FFFFFFFF"}, {"zorder", "0.5"},
            {"scale", "1"}, {"proportion", "1"}, {"tracking", "0"}, {"spacing", "1"}, {"rotation", "0"},
            {"resgroup", "0"}}}}},
        {"particle system", "Particle P {}", {{RES_PARTICLE, "P", {{"filename", ""}, {"sprite", ""}, {"resgroup", "0"}}}}},
        {"distortion mesh", "Distortion D {}",
         {{RES_DISTORT, "D",
           {{"texture", ""}, {"rect", "0,0,0,0"}, {"mesh", "2,2"}, {"blendmode", "2"}, {"color", "FFFFFFFF"},
            {"zorder", "0.5"}, {"resgroup", "0"}}}}},
        {"string table", "StringTable ST {}", {{RES_STRTABLE, "ST", {{"filename", ""}, {"resgroup", "0"}}}}},
        {"every kind in one script, side by side",
         "Resource R {} Texture T {} Sound S {} Music M {} Stream St {} Target Tg {} Sprite Sp {} "
         "Animation A {} Font F {} Particle P {} Distortion D {} StringTable ST {}",
         {{RES_RESOURCE, "R", {}}, {RES_TEXTURE, "T", {}}, {RES_EFFECT, "S", {}}, {RES_MUSIC, "M", {}},
          {RES_STREAM, "St", {}}, {RES_TARGET, "Tg", {}}, {RES_SPRITE, "Sp", {}}, {RES_ANIMATION, "A", {}},
          {RES_FONT, "F", {}}, {RES_PARTICLE, "P", {}}, {RES_DISTORT, "D", {}}, {RES_STRTABLE, "ST", {}}}},
    });
}

// Each flag word sets or clears bits of the value already there, starting from the default. For
// blendmode, starting from 2: COLORADD adds 1 (3), ZWRITE adds 4 (7), ALPHAADD clears 2, leaving
// 5. For mode, starting from 4: PINGPONG adds 2 (6), NOLOOP clears 4, and REVERSE adds 1.
TEST_F(ResourceScriptTest, FlagWordsChangeTheCurrentValue) {
    struct Case {
        const char* parameter;
        const char* words;
        int expected;
    };
    // The later word wins when two words touch the same bit. "ALPHAADD,ALPHABLEND" ends at the
    // default 2, and "PINGPONG,NOPINGPONG,FORWARD" ends at 4.
    const Case cases[] = {
        {"blendmode", "COLORMUL,ALPHAADD,NOZWRITE", 0},
        {"blendmode", "COLORADD", 3},
        {"blendmode", "ZWRITE", 6},
        {"blendmode", "ALPHAADD,ALPHABLEND", 2},
        {"blendmode", "COLORADD, ZWRITE, ALPHAADD", 5},
        {"mode", "LOOP", 4},
        {"mode", "PINGPONG,LOOP", 6},
        {"mode", "REVERSE,NOLOOP", 1},
        {"mode", "PINGPONG,NOPINGPONG,FORWARD", 4},
        {"mode", "NOLOOP = REVERSE", 1},  // "=" and "," both lead a word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " " + c.words);
        // Without this purge, the second script's "A" would be a redefinition and keep the first
        // case's values.
        manager->Purge();
        // frames = 3 follows the list, so a list that ran on into the next parameter would leave
        // frames wrong.
        Load(std::string("Animation A { ") + c.parameter + " = " + c.words + " frames = 3 }");
        auto* animation = Find<RAnimation>(RES_ANIMATION, "A");
        ASSERT_NE(animation, nullptr);
        // One animation carries both parameters, so the case's parameter name chooses which field
        // to compare.
        EXPECT_EQ(std::string(c.parameter) == "mode" ? animation->mode : animation->blend, c.expected);
        EXPECT_EQ(animation->frames, 3) << "the list ends at the next parameter";
    }
    // No word in any case is unknown, so no line-tagged message may appear.
    EXPECT_FALSE(Logged(", line "));
}

// --- Scripts, names and bases -------------------------------------------------------------------

TEST_F(ResourceScriptTest, IncludedScriptsAreReadOncePerLoad) {
    // Cursors.res includes itself under another letter case and with forward slashes; it must be
    // recognised as the same script. It also includes Common.res before Main.res gets to it.
    testing::WriteFile(temp / "Data/Res/Cursors.res",
                       "Texture Arrow { filename = Data\\Arrow.png }\n"
                       "Include \"data/res/cursors.RES\"\n"  // itself, spelled otherwise
                       "Include Data\\Res\\Common.res\n");
    testing::WriteFile(temp / "Data/Res/Common.res", "Sprite Dot { rect = 0,0,1,1 }\n");
    // Main.res reaches Common.res only after Cursors.res has read it. Missing.res does not exist
    // and must only log.
    testing::WriteFile(temp / "Data/Res/Main.res",
                       "Include \"Data\\Res\\Cursors.res\"\n"
                       "Include Data\\Res\\Common.res\n"
                       "Include Data\\Res\\Missing.res\n"
                       "Animation Walk { frames = 8 }\n");

    // The load succeeds even though one include is missing.
    ASSERT_TRUE(manager->LoadScript("Data\\Res\\Main.res"));
    EXPECT_NE(manager->FindRes(RES_TEXTURE, "Arrow"), nullptr);
    EXPECT_NE(manager->FindRes(RES_SPRITE, "Dot"), nullptr);
    EXPECT_NE(manager->FindRes(RES_ANIMATION, "Walk"), nullptr);
    // Each message names the file and line of the Include that was refused, and quotes the path as
    // written there.
    EXPECT_EQ(LogCount("Data\\Res\\Cursors.res, line 2: Script 'data/res/cursors.RES' already has been parsed."), 1u)
        << LogText();
    EXPECT_EQ(LogCount("Data\\Res\\Main.res, line 2: Script 'Data\\Res\\Common.res' already has been parsed."), 1u);
    EXPECT_EQ(LogCount("Data\\Res\\Main.res, line 3: Script 'Data\\Res\\Missing.res' not found."), 1u);
    // No redefinition message shows that no script was read twice in this load.
    EXPECT_FALSE(Logged("of the same type")) << "nothing was read twice";
    // Included scripts leave no declarations of the script kind behind.
    EXPECT_EQ(Count(RES_SCRIPT), 0u);

    // The record is per load: the same script loads again (and redefines everything).
    ASSERT_TRUE(manager->LoadScript("Data\\Res\\Main.res"));
    // Three redefinitions: Arrow, Dot and Walk, each declared once per file on the first load.
    EXPECT_EQ(LogCount(" of the same type already has been defined."), 3u);

    // A top-level script that cannot be found fails the load itself, unlike a missing include.
    EXPECT_FALSE(manager->LoadScript("Data\\Res\\Nothing.res"));
    EXPECT_TRUE(Logged("Script 'Data\\Res\\Nothing.res' not found."));
}

TEST_F(ResourceScriptTest, NamesAreUniquePerKindAndBasesLendTheirParameters) {
    // The first case checks that the second Texture CursorEmpty is refused and leaves the first
    // values, resgroup 0 included. An Animation of the same name and a differently cased
    // cursorempty are separate declarations. In the second, CursorRight copies every base field
    // and changes texture. CursorUp's REVERSE sets bit 1 on the inherited mode 4, giving 5. Orphan
    // and Other are still declared without a base, with their own settings over the defaults.
    // Other is a Sprite, so the Animation CursorDirection is not found as its base.
    Expect({
        {"the first definition wins; names keep their letter case",
         "Texture CursorEmpty { filename = a.png }\n"
         "Animation CursorEmpty { texture = CursorEmpty }\n"
         "Texture CursorEmpty { filename = b.png resgroup = 1 }\n"
         "Texture cursorempty { filename = c.png }\n",
         {{RES_TEXTURE, "CursorEmpty", {{"filename", "a.png"}, {"resgroup", "0"}}},
          {RES_ANIMATION, "CursorEmpty", {}},
          {RES_TEXTURE, "cursorempty", {{"filename", "c.png"}}}},
         {At(3, "Resource 'CursorEmpty' of the same type already has been defined.")}},
        {"a derived entry copies its base and changes only what it sets; bases are of the same kind",
         "Animation CursorDirection { texture = CursorLeft rect = 0,0,66,66 hotspot = 33,33 frames = 1 fps = 1 "
         "resgroup = 1 }\n"
         "Animation CursorRight : CursorDirection { texture = CursorRight }\n"
         "Animation CursorUp:CursorDirection { texture = CursorUp mode = REVERSE }\n"
         "Animation Orphan : Nowhere { frames = 5 }\n"
         "Sprite Other : CursorDirection { }\n",
         {{RES_ANIMATION, "CursorDirection", {{"texture", "CursorLeft"}}},
          {RES_ANIMATION, "CursorRight",
           {{"texture", "CursorRight"}, {"rect", "0,0,66,66"}, {"hotspot", "33,33"}, {"frames", "1"}, {"fps", "1"},
            {"resgroup", "1"}, {"mode", "4"}}},
          {RES_ANIMATION, "CursorUp", {{"texture", "CursorUp"}, {"mode", "5"}}},
          {RES_ANIMATION, "Orphan", {{"frames", "5"}, {"fps", "12"}}},
          {RES_SPRITE, "Other", {{"rect", "0,0,0,0"}}}},
         {At(4, "Base resource 'Nowhere' is not defined."), At(5, "Base resource 'CursorDirection' is not defined.")}},
    });
}

// --- Damaged input ----------------------------------------------------------------------------

TEST_F(ResourceScriptTest, DamagedScriptsLogTheirLineAndKeepWhatCanBeRead) {
    // Each case keeps what it can: the declarations before or around the damage and a log line
    // naming the line where it was seen. An unopened brace drops its entry and logs each following
    // token as an unrecognised specificator. An unclosed quote ends at the line feed or carriage
    // return and parsing continues. A missing value leaves the default without a log line. Between
    // list values, any one token is skipped: "1 2 3 4 5 6 7" gives 1,3,5,7. A refused redefinition
    // is logged at its name's line and its body is skipped. Names are cut to 127 characters with a
    // log line.
    Expect({
        {"brace never closed", "Texture A\n{\n filename = a.png\n",
         {{RES_TEXTURE, "A", {{"filename", "a.png"}}}},
         {At(4, "'}' missed, '<EOF>' encountered.")}},
        {"next entry before the brace", "Texture A { filename = a.png\nSprite B { texture = A }",
         {{RES_TEXTURE, "A", {}}, {RES_SPRITE, "B", {{"texture", "A"}}}},
         {At(2, "'}' missed, 'Sprite' encountered.")}},
        {"no opening brace", "Texture A filename = a.png }\nTexture B { filename = b.png }",
         {{RES_TEXTURE, "B", {}}},
         {At(1, "Illegal resource syntax, 'filename' found; '{' expected."),
          At(1, "Unrecognized resource specificator 'filename'."), At(1, "Unrecognized resource specificator '='."),
          At(1, "Unrecognized resource specificator 'a.png'."), At(1, "Unrecognized resource specificator '}'.")}},
        {"parameter of another kind", "\n\nSprite S\n{\n frames = 3, 4\n color = FF00FF00\n}",
         {{RES_SPRITE, "S", {{"color", "FF00FF00"}}}},
         {At(5, "Unsupported resource parameter 'frames'.")}},
        {"unknown word in a parameter list", "Animation A { mode = LOOP, BOGUS, PINGPONG fps = 3 }",
         {{RES_ANIMATION, "A", {{"mode", "6"}, {"fps", "3"}}}},
         {At(1, "Unsupported value 'BOGUS'.")}},
        {"stray words between entries, each named", "junk more\n;comment\n stuff\nTexture A {}",
         {{RES_TEXTURE, "A", {}}},
         {At(1, "Unrecognized resource specificator 'junk'."), At(1, "Unrecognized resource specificator 'more'."),
          At(3, "Unrecognized resource specificator 'stuff'.")}},
        {"unclosed quote", "Texture A { filename = \"a.png\n resgroup = 2 }\nTexture B {\n frames = 1 }",
         {{RES_TEXTURE, "A", {{"filename", "a.png"}, {"resgroup", "2"}}}, {RES_TEXTURE, "B", {}}},
         {At(4, "Unsupported resource parameter 'frames'.")}},
        {"unclosed quote on a CR LF line stops at the carriage return",
         "Texture A { filename = \"a.png\r\n resgroup = 2 }\r\nTexture B {\r\n frames = 1 }",
         {{RES_TEXTURE, "A", {{"filename", "a.png"}, {"resgroup", "2"}}}, {RES_TEXTURE, "B", {}}},
         {At(4, "Unsupported resource parameter 'frames'.")}},
        {"a quoted token put back is read again whole", "Texture Arrow \"ab Texture Bogus {}\"\nTexture Real {}",
         {{RES_TEXTURE, "Real", {}}},
         {At(1, "Illegal resource syntax, 'ab Texture Bogus {}' found; '{' expected."),
          At(1, "Unrecognized resource specificator 'ab Texture Bogus {}'.")}},
        {"value missing before the brace", "Sprite S { rect = 1, 2 }\nSprite T { texture = }",
         {{RES_SPRITE, "S", {{"rect", "1,2,0,0"}}}, {RES_SPRITE, "T", {{"texture", ""}}}},
         {}},
        // Whatever the token between them: a word, a comma, an "=".
        {"a missing separator: any one token between list values is skipped",
         "Sprite S { rect = 1 2 3 4 5 6 7 }\nSprite T { rect = 8 x 9 , 10 = 11 }",
         {{RES_SPRITE, "S", {{"rect", "1,3,5,7"}}}, {RES_SPRITE, "T", {{"rect", "8,9,10,11"}}}},
         {}},
        {"redefinition whose brace is lines below its name",
         "Texture A {}\nTexture A\n\n{ filename = b.png }\nAnimation B\n:\nNowhere\n\n{}",
         {{RES_TEXTURE, "A", {{"filename", ""}}}, {RES_ANIMATION, "B", {}}},
         {At(2, "Resource 'A' of the same type already has been defined."),
          At(7, "Base resource 'Nowhere' is not defined.")}},
        {"line feed ending an unclosed quote counts as a line", "Texture A { filename = \"a.png\n}\n\"unclosed\nTexture B\n",
         {{RES_TEXTURE, "A", {{"filename", "a.png"}}}},
         {At(3, "Unrecognized resource specificator 'unclosed'."),
          At(5, "Illegal resource syntax, '<EOF>' found; '{' expected.")}},
        {"name at the end", "Texture", {}, {At(1, "Illegal resource syntax, '<EOF>' found; '{' expected.")}},
        {"name too long", "Texture " + std::string(300, 'N') + " { filename = x.png }",
         {{RES_TEXTURE, std::string(127, 'N'), {{"filename", "x.png"}}}},
         {At(1, "Token '" + std::string(127, 'N') + "' is too long; cut to 127 characters.")}},
    });
}

// Floats are bounded to plus or minus 16777216 and nan becomes 0, each with a log line. A value of
// exactly 16777216 is kept silently. Integer parameters such as frames and size are bounded to the
// int range instead: 99999999999 becomes INT_MAX and -3000000000 becomes INT_MIN.
TEST_F(ResourceScriptTest, NumbersThatDoNotFitAreBoundedWithALogLine) {
    Expect({
        {"floats, and a bound itself kept without a line",
         "Sprite S { rect = 1e20, -1e20, 3e38, 1e39 hotspot = nan, 16777216 }",
         {{RES_SPRITE, "S", {{"rect", "16777216,-16777216,16777216,16777216"}, {"hotspot", "0,16777216"}}}},
         {At(1, "Number '1e20' is out of range; 16777216 used."), At(1, "Number '-1e20' is out of range; -16777216 used."),
          At(1, "Number '3e38' is out of range; 16777216 used."), At(1, "Number '1e39' is out of range; 16777216 used."),
          At(1, "Number 'nan' is out of range; 0 used.")}},
        {"integers and floats of other parameters",
         "Animation A { frames = 99999999999 fps = inf zorder = -1e39 }\nTarget T { size = 4294967296, -3000000000 }",
         {{RES_ANIMATION, "A", {{"frames", Text(INT_MAX)}, {"fps", "16777216"}, {"zorder", "-16777216"}}},
          {RES_TARGET, "T", {{"size", List(INT_MAX, INT_MIN)}}}},
         {At(1, "Number '99999999999' is out of range; 2147483647 used."),
          At(1, "Number 'inf' is out of range; 16777216 used."),
          At(1, "Number '-1e39' is out of range; -16777216 used."),
          At(2, "Number '4294967296' is out of range; 2147483647 used."),
          At(2, "Number '-3000000000' is out of range; -2147483648 used.")}},
    });
}

// The script mixes CR LF lines, a base that does not exist, flag lists, a target, a missing
// include and a distortion mesh. This gives every prefix a different place to stop.
TEST_F(ResourceScriptTest, AnyCutOfAScriptParsesWithoutHarm) {
    // Every prefix of a script, and the script with bytes that are not text, must parse to an
    // end: cut files and binary junk give log lines, never a crash or a hang.
    const std::string script =
        ";Cursors\r\nTexture CursorDefault\r\n{\r\n filename = \"Data\\Textures\\Cursors\\Arrow.png\"\r\n resgroup = 1\r\n"
        "}\r\nAnimation CursorDefault : Base\r\n{\r\n texture = CursorDefault\r\n rect = 0,0,60,60\r\n hotspot = 5,4\r\n"
        " frames = 11\r\n fps = 10\r\n mode = PINGPONG,LOOP\r\n blendmode = COLORMUL,ALPHAADD\r\n flip = true,false\r\n"
        "}\r\nTarget T { size = 64,32 zbuffer = true }\r\nInclude \"Data\\none.res\"\r\nDistortion D { mesh = 4,4 }\r\n";
    // Every length from 1 up to the full script. Purging before each load keeps names from one
    // prefix turning into redefinitions in the next.
    for (size_t length = 1; length <= script.size(); ++length) {
        manager->Purge();
        const std::string cut = script.substr(0, length);
        // The length is passed explicitly, so a cut is never read beyond its end.
        ASSERT_TRUE(manager->LoadScript(cut.c_str(), static_cast<uint32_t>(cut.size()))) << length;
    }
    // The last pass loads the whole script, so the final declaration must exist.
    EXPECT_NE(manager->FindRes(RES_DISTORT, "D"), nullptr);

    std::string junk;
    // A fixed, repeatable run of 2048 bytes that need not be text, so any failure reproduces the
    // same way.
    for (int i = 0; i < 2048; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
    // The NUL is counted in the length passed below, so the reader sees the text after it but must
    // stop at it.
    junk += '\0';
    junk += "Texture AfterNul {}";
    manager->Purge();
    ASSERT_TRUE(manager->LoadScript(junk.c_str(), static_cast<uint32_t>(junk.size())));
    // Stopping at the NUL means the declaration after it is never parsed.
    EXPECT_EQ(manager->FindRes(RES_TEXTURE, "AfterNul"), nullptr) << "a NUL ends the script";
}

}  // namespace
}  // namespace OstrinEngine
