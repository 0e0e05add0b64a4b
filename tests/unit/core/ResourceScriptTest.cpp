// Resource scripts: the tokenizer, every kind with its parameters and defaults, flag words,
// colours, inclusion, redefinition, bases and damaged input, parsed into a real manager on the
// fake platform. Nothing is created here: parsing only declares.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "CoreTestFixture.h"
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

class ResourceScriptTest : public testing::CoreFixture {
public:  // the damaged-input table checks through it
    void SetUp() override {
        CoreFixture::SetUp();
        manager = new ostResourceManager;
    }
    void TearDown() override {
        delete manager;
        CoreFixture::TearDown();
    }

    void Load(const std::string& text) { ASSERT_TRUE(manager->LoadScript(text.c_str(), static_cast<uint32_t>(text.size()))); }

    template <class Desc>
    Desc* Find(int kind, const std::string& name) {
        return static_cast<Desc*>(manager->FindRes(kind, name));
    }
    size_t Count(int kind) const {
        size_t count = 0;
        for (ResDesc* desc = manager->GetList(kind); desc; desc = desc->next) ++count;
        return count;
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
    const Expected expected[] = {
        {TTRES_TEXTURE, "Texture", 2}, {TTRES_SOUND, "Sound", 2},   // a word that begins with a keyword
        {TTSTRING, "Fx", 2},           {TTSEPARATOR, ":", 2},       {TTSTRING, "Base", 2},
        {TTOPENBLOCK, "{", 2},         {TTPAR_FILENAME, "filename", 2}, {TTEQUALS, "=", 2},
        {TTSTRING, "Data\\a b.png", 2}, {TTCOMMA, ",", 2},          {TTNUMBER, "-1.5", 2},
        {TTSTRING, "80FF00AA", 2},      {TTSTRING, "FF00", 2},      {TTBOOL, "true", 2},
        {TTSTRING, "Foo", 2},           {TTCLOSEBLOCK, "}", 2},     {TTEND, "", 2},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(tokens.GetToken(), e.type);
        EXPECT_EQ(tokens.Text(), e.text);
        EXPECT_EQ(tokens.Line(), e.line);
    }
    EXPECT_EQ(tokens.GetToken(), TTEND) << "the end stays the end";
}

TEST_F(ResourceScriptTest, PutBackReturnsExactlyToTheTokenQuotedOrNot) {
    const std::string text = "\"quoted text\"\n  bare \"unclosed\nnext";
    ResScriptTokenizer tokens(text, "T");
    for (const char* expected : {"quoted text", "bare", "unclosed", "next"}) {
        SCOPED_TRACE(expected);
        tokens.GetToken();
        const int type = tokens.Type();
        const int line = tokens.Line();
        tokens.PutBack();
        EXPECT_EQ(tokens.GetToken(), type);
        EXPECT_EQ(tokens.Text(), expected);
        EXPECT_EQ(tokens.Line(), line);
    }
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
    Load(R"(
Resource Raw { filename = "Data\raw.bin" resgroup = 3 }
Texture Tex { filename = Data\tex.png resgroup = 2 mipmap = true }
Sound Click { filename = "Data\Sounds\click.wav" resgroup = 4 }
Music Theme { filename = "Data\Music\theme.it" amplify = 80 }
Stream Voice { filename = "Data\Voices\v1.ogg" resgroup = 5 }
Target Rt { size = 512, 128 zbuffer = true resgroup = 6 }
Sprite Spr
{
    texture = Tex
    rect = 1,2.5,30,40
    hotspot = 15,20
    blendmode = COLORADD
    color = 80FF00AA
    zorder = 0.25
    flip = true, false
    rotation = 1.5
    resgroup = 7
}
Animation Anim
{
    texture = "Data\anim.png"
    rect = 0,0,60,60
    hotspot = 5,4
    frames = 11
    fps = 10
    mode = PINGPONG,LOOP
}
Font Big
{
    filename = "Data\Fonts\big.fnt"
    mipmap = true
    blendmode = COLORADD,ZWRITE
    color = FF102030
    zorder = 0.1
    scale = 2
    proportion = 0.5
    tracking = 3
    spacing = 1.25
    rotation = 0.75
    resgroup = 8
}
Particle Sparks { filename = "Data\Particles\sparks.psi" sprite = Spr resgroup = 9 }
Distortion Water
{
    texture = Tex
    rect = 10,20,100,50
    mesh = 16, 8
    blendmode = COLORADD
    color = 7F00FF00
    zorder = 0.75
    resgroup = 10
}
StringTable Strings { filename = "Data\Strings2.txt" resgroup = 11 }
)");

    auto* raw = Find<RResource>(RES_RESOURCE, "Raw");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->fileName, "Data\\raw.bin");
    EXPECT_EQ(raw->resgroup, 3);

    auto* tex = Find<RTexture>(RES_TEXTURE, "Tex");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->fileName, "Data\\tex.png");
    EXPECT_EQ(tex->resgroup, 2);
    EXPECT_TRUE(tex->mipmap);

    auto* click = Find<REffect>(RES_EFFECT, "Click");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->fileName, "Data\\Sounds\\click.wav");
    EXPECT_EQ(click->resgroup, 4);
    auto* theme = Find<RMusic>(RES_MUSIC, "Theme");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->fileName, "Data\\Music\\theme.it");
    EXPECT_EQ(theme->amplify, 80);
    auto* voice = Find<RStream>(RES_STREAM, "Voice");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->fileName, "Data\\Voices\\v1.ogg");
    EXPECT_EQ(voice->resgroup, 5);

    auto* rt = Find<RTarget>(RES_TARGET, "Rt");
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width, 512);
    EXPECT_EQ(rt->height, 128);
    EXPECT_TRUE(rt->zbuffer);
    EXPECT_EQ(rt->resgroup, 6);

    auto* spr = Find<RSprite>(RES_SPRITE, "Spr");
    ASSERT_NE(spr, nullptr);
    EXPECT_EQ(spr->textureName, "Tex");
    EXPECT_FLOAT_EQ(spr->x, 1.0f);
    EXPECT_FLOAT_EQ(spr->y, 2.5f);
    EXPECT_FLOAT_EQ(spr->w, 30.0f);
    EXPECT_FLOAT_EQ(spr->h, 40.0f);
    EXPECT_FLOAT_EQ(spr->hotX, 15.0f);
    EXPECT_FLOAT_EQ(spr->hotY, 20.0f);
    EXPECT_EQ(spr->blend, 3);
    EXPECT_EQ(spr->color, 0x80FF00AAu);
    EXPECT_FLOAT_EQ(spr->z, 0.25f);
    EXPECT_TRUE(spr->flipX);
    EXPECT_FALSE(spr->flipY);
    EXPECT_FLOAT_EQ(spr->rotation, 1.5f);
    EXPECT_EQ(spr->resgroup, 7);

    auto* anim = Find<RAnimation>(RES_ANIMATION, "Anim");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->textureName, "Data\\anim.png");
    EXPECT_FLOAT_EQ(anim->w, 60.0f);
    EXPECT_FLOAT_EQ(anim->hotX, 5.0f);
    EXPECT_FLOAT_EQ(anim->hotY, 4.0f);
    EXPECT_EQ(anim->frames, 11);
    EXPECT_FLOAT_EQ(anim->fps, 10.0f);
    EXPECT_EQ(anim->mode, 6);

    auto* font = Find<RFont>(RES_FONT, "Big");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fileName, "Data\\Fonts\\big.fnt");
    EXPECT_TRUE(font->mipmap);
    EXPECT_EQ(font->blend, 7);
    EXPECT_EQ(font->color, 0xFF102030u);
    EXPECT_FLOAT_EQ(font->z, 0.1f);
    EXPECT_FLOAT_EQ(font->scale, 2.0f);
    EXPECT_FLOAT_EQ(font->proportion, 0.5f);
    EXPECT_FLOAT_EQ(font->tracking, 3.0f);
    EXPECT_FLOAT_EQ(font->spacing, 1.25f);
    EXPECT_FLOAT_EQ(font->rotation, 0.75f);
    EXPECT_EQ(font->resgroup, 8);

    auto* sparks = Find<RParticle>(RES_PARTICLE, "Sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->fileName, "Data\\Particles\\sparks.psi");
    EXPECT_EQ(sparks->spriteName, "Spr");
    EXPECT_EQ(sparks->resgroup, 9);

    auto* water = Find<RDistort>(RES_DISTORT, "Water");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->textureName, "Tex");
    EXPECT_FLOAT_EQ(water->x, 10.0f);
    EXPECT_FLOAT_EQ(water->h, 50.0f);
    EXPECT_EQ(water->columns, 16);
    EXPECT_EQ(water->rows, 8);
    EXPECT_EQ(water->blend, 3);
    EXPECT_EQ(water->color, 0x7F00FF00u);
    EXPECT_FLOAT_EQ(water->z, 0.75f);
    EXPECT_EQ(water->resgroup, 10);

    auto* strings = Find<RStringTable>(RES_STRTABLE, "Strings");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(strings->fileName, "Data\\Strings2.txt");
    EXPECT_EQ(strings->resgroup, 11);

    for (int kind = RES_RESOURCE; kind < RES_KINDS; ++kind) EXPECT_EQ(Count(kind), 1u) << "kind " << kind;
    EXPECT_EQ(Count(RES_SCRIPT), 0u) << "the record of scripts read is dropped after the load";
    EXPECT_FALSE(Logged(", line ")) << LogText();
}

TEST_F(ResourceScriptTest, EmptyDeclarationsTakeTheDefaults) {
    Load("Resource R {} Texture T {} Sound S {} Music M {} Stream St {} Target Tg {} Sprite Sp {} "
         "Animation A {} Font F {} Particle P {} Distortion D {} StringTable ST {}");
    EXPECT_EQ(Find<RResource>(RES_RESOURCE, "R")->fileName, "");
    EXPECT_EQ(Find<RResource>(RES_RESOURCE, "R")->resgroup, 0);
    EXPECT_FALSE(Find<RTexture>(RES_TEXTURE, "T")->mipmap);
    EXPECT_EQ(Find<RMusic>(RES_MUSIC, "M")->amplify, 50);
    auto* target = Find<RTarget>(RES_TARGET, "Tg");
    EXPECT_EQ(target->width, 256);
    EXPECT_EQ(target->height, 256);
    EXPECT_FALSE(target->zbuffer);

    auto* sprite = Find<RSprite>(RES_SPRITE, "Sp");
    EXPECT_EQ(sprite->textureName, "");
    EXPECT_FLOAT_EQ(sprite->w, 0.0f);
    EXPECT_FLOAT_EQ(sprite->hotX, 0.0f);
    EXPECT_EQ(sprite->blend, 2);
    EXPECT_EQ(sprite->color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(sprite->z, 0.5f);
    EXPECT_FALSE(sprite->flipX || sprite->flipY);
    EXPECT_FLOAT_EQ(sprite->rotation, 0.0f);

    auto* animation = Find<RAnimation>(RES_ANIMATION, "A");
    EXPECT_EQ(animation->frames, 1);
    EXPECT_FLOAT_EQ(animation->fps, 12.0f);
    EXPECT_EQ(animation->mode, 4);
    EXPECT_EQ(animation->blend, 2);

    auto* font = Find<RFont>(RES_FONT, "F");
    EXPECT_EQ(font->blend, 2);
    EXPECT_EQ(font->color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(font->z, 0.5f);
    EXPECT_FLOAT_EQ(font->scale, 1.0f);
    EXPECT_FLOAT_EQ(font->proportion, 1.0f);
    EXPECT_FLOAT_EQ(font->tracking, 0.0f);
    EXPECT_FLOAT_EQ(font->spacing, 1.0f);

    auto* mesh = Find<RDistort>(RES_DISTORT, "D");
    EXPECT_EQ(mesh->columns, 2);
    EXPECT_EQ(mesh->rows, 2);
    EXPECT_EQ(mesh->blend, 2);
    EXPECT_EQ(mesh->color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(mesh->z, 0.5f);
    EXPECT_FALSE(Logged(", line "));
}

TEST_F(ResourceScriptTest, FlagWordsChangeTheCurrentValue) {
    struct Case {
        const char* parameter;
        const char* words;
        int expected;
    };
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
        manager->Purge();
        Load(std::string("Animation A { ") + c.parameter + " = " + c.words + " frames = 3 }");
        auto* animation = Find<RAnimation>(RES_ANIMATION, "A");
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(std::string(c.parameter) == "mode" ? animation->mode : animation->blend, c.expected);
        EXPECT_EQ(animation->frames, 3) << "the list ends at the next parameter";
    }
    EXPECT_FALSE(Logged(", line "));
}

// --- Scripts, names and bases -------------------------------------------------------------------

TEST_F(ResourceScriptTest, IncludedScriptsAreReadOncePerLoad) {
    testing::WriteFile(temp / "Data/Res/Cursors.res",
                       "Texture Arrow { filename = Data\\Arrow.png }\n"
                       "Include \"data/res/cursors.RES\"\n"  // itself, spelled otherwise
                       "Include Data\\Res\\Common.res\n");
    testing::WriteFile(temp / "Data/Res/Common.res", "Sprite Dot { rect = 0,0,1,1 }\n");
    testing::WriteFile(temp / "Data/Res/Main.res",
                       "Include \"Data\\Res\\Cursors.res\"\n"
                       "Include Data\\Res\\Common.res\n"
                       "Include Data\\Res\\Missing.res\n"
                       "Animation Walk { frames = 8 }\n");

    ASSERT_TRUE(manager->LoadScript("Data\\Res\\Main.res"));
    EXPECT_NE(manager->FindRes(RES_TEXTURE, "Arrow"), nullptr);
    EXPECT_NE(manager->FindRes(RES_SPRITE, "Dot"), nullptr);
    EXPECT_NE(manager->FindRes(RES_ANIMATION, "Walk"), nullptr);
    EXPECT_EQ(LogCount("Data\\Res\\Cursors.res, line 2: Script 'data/res/cursors.RES' already has been parsed."), 1u)
        << LogText();
    EXPECT_EQ(LogCount("Data\\Res\\Main.res, line 2: Script 'Data\\Res\\Common.res' already has been parsed."), 1u);
    EXPECT_EQ(LogCount("Data\\Res\\Main.res, line 3: Script 'Data\\Res\\Missing.res' not found."), 1u);
    EXPECT_FALSE(Logged("of the same type")) << "nothing was read twice";
    EXPECT_EQ(Count(RES_SCRIPT), 0u);

    // The record is per load: the same script loads again (and redefines everything).
    ASSERT_TRUE(manager->LoadScript("Data\\Res\\Main.res"));
    EXPECT_EQ(LogCount(" of the same type already has been defined."), 3u);

    EXPECT_FALSE(manager->LoadScript("Data\\Res\\Nothing.res"));
    EXPECT_TRUE(Logged("Script 'Data\\Res\\Nothing.res' not found."));
}

TEST_F(ResourceScriptTest, NamesAreUniquePerKindAndTheFirstDefinitionWins) {
    Load("Texture CursorEmpty { filename = a.png }\n"
         "Animation CursorEmpty { texture = CursorEmpty }\n"
         "Texture CursorEmpty { filename = b.png resgroup = 1 }\n"
         "Texture cursorempty { filename = c.png }\n");
    EXPECT_EQ(Count(RES_TEXTURE), 2u) << "names are compared with their letter case";
    EXPECT_EQ(Count(RES_ANIMATION), 1u);
    EXPECT_EQ(Find<RTexture>(RES_TEXTURE, "CursorEmpty")->fileName, "a.png");
    EXPECT_EQ(Find<RTexture>(RES_TEXTURE, "CursorEmpty")->resgroup, 0);
    EXPECT_EQ(LogCount("InternalScript, line 3: Resource 'CursorEmpty' of the same type already has been defined."), 1u)
        << LogText();
}

TEST_F(ResourceScriptTest, DerivedEntryCopiesItsBaseAndChangesOnlyWhatItSets) {
    Load("Animation CursorDirection { texture = CursorLeft rect = 0,0,66,66 hotspot = 33,33 frames = 1 fps = 1 "
         "resgroup = 1 }\n"
         "Animation CursorRight : CursorDirection { texture = CursorRight }\n"
         "Animation CursorUp:CursorDirection { texture = CursorUp mode = REVERSE }\n"
         "Animation Orphan : Nowhere { frames = 5 }\n"
         "Sprite Other : CursorDirection { }\n");
    auto* right = Find<RAnimation>(RES_ANIMATION, "CursorRight");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->name, "CursorRight");
    EXPECT_EQ(right->textureName, "CursorRight");
    EXPECT_FLOAT_EQ(right->w, 66.0f);
    EXPECT_FLOAT_EQ(right->hotX, 33.0f);
    EXPECT_EQ(right->frames, 1);
    EXPECT_FLOAT_EQ(right->fps, 1.0f);
    EXPECT_EQ(right->resgroup, 1);
    EXPECT_EQ(right->mode, 4);
    EXPECT_EQ(Find<RAnimation>(RES_ANIMATION, "CursorUp")->mode, 5);
    EXPECT_EQ(Find<RAnimation>(RES_ANIMATION, "CursorDirection")->textureName, "CursorLeft") << "the base is untouched";

    auto* orphan = Find<RAnimation>(RES_ANIMATION, "Orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->frames, 5);
    EXPECT_FLOAT_EQ(orphan->fps, 12.0f);
    EXPECT_EQ(LogCount("InternalScript, line 4: Base resource 'Nowhere' is not defined."), 1u) << LogText();
    // Bases are looked up among resources of the same kind only.
    EXPECT_EQ(LogCount("InternalScript, line 5: Base resource 'CursorDirection' is not defined."), 1u);
    EXPECT_FLOAT_EQ(Find<RSprite>(RES_SPRITE, "Other")->w, 0.0f);
}

// --- Damaged input ----------------------------------------------------------------------------

TEST_F(ResourceScriptTest, DamagedScriptsLogTheirLineAndKeepWhatCanBeRead) {
    struct Case {
        const char* title;
        const char* script;
        std::vector<std::string> lines;  // each expected once
        std::function<void(ResourceScriptTest&)> check;
    };
    const Case cases[] = {
        {"brace never closed",
         "Texture A\n{\n filename = a.png\n",
         {"InternalScript, line 4: '}' missed, '<EOF>' encountered."},
         [](ResourceScriptTest& t) { EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->fileName, "a.png"); }},
        {"next entry before the brace",
         "Texture A { filename = a.png\nSprite B { texture = A }",
         {"InternalScript, line 2: '}' missed, 'Sprite' encountered."},
         [](ResourceScriptTest& t) {
             EXPECT_NE(t.manager->FindRes(RES_TEXTURE, "A"), nullptr);
             EXPECT_EQ(t.Find<RSprite>(RES_SPRITE, "B")->textureName, "A");
         }},
        {"no opening brace",
         "Texture A filename = a.png }\nTexture B { filename = b.png }",
         {"InternalScript, line 1: Illegal resource syntax, 'filename' found; '{' expected.",
          "InternalScript, line 1: Unrecognized resource specificator 'filename'.",
          "InternalScript, line 1: Unrecognized resource specificator '='.",
          "InternalScript, line 1: Unrecognized resource specificator 'a.png'.",
          "InternalScript, line 1: Unrecognized resource specificator '}'."},
         [](ResourceScriptTest& t) {
             EXPECT_EQ(t.manager->FindRes(RES_TEXTURE, "A"), nullptr);
             EXPECT_NE(t.manager->FindRes(RES_TEXTURE, "B"), nullptr);
         }},
        {"parameter of another kind",
         "\n\nSprite S\n{\n frames = 3, 4\n color = FF00FF00\n}",
         {"InternalScript, line 5: Unsupported resource parameter 'frames'."},
         [](ResourceScriptTest& t) { EXPECT_EQ(t.Find<RSprite>(RES_SPRITE, "S")->color, 0xFF00FF00u); }},
        {"unknown word in a parameter list",
         "Animation A { mode = LOOP, BOGUS, PINGPONG fps = 3 }",
         {"InternalScript, line 1: Unsupported value 'BOGUS'."},
         [](ResourceScriptTest& t) {
             EXPECT_EQ(t.Find<RAnimation>(RES_ANIMATION, "A")->mode, 6);
             EXPECT_FLOAT_EQ(t.Find<RAnimation>(RES_ANIMATION, "A")->fps, 3.0f);
         }},
        {"stray words between entries, each named",
         "junk more\n;comment\n stuff\nTexture A {}",
         {"InternalScript, line 1: Unrecognized resource specificator 'junk'.",
          "InternalScript, line 1: Unrecognized resource specificator 'more'.",
          "InternalScript, line 3: Unrecognized resource specificator 'stuff'."},
         [](ResourceScriptTest& t) { EXPECT_NE(t.manager->FindRes(RES_TEXTURE, "A"), nullptr); }},
        {"unclosed quote",
         "Texture A { filename = \"a.png\n resgroup = 2 }\nTexture B {\n frames = 1 }",
         {"InternalScript, line 4: Unsupported resource parameter 'frames'."},
         [](ResourceScriptTest& t) {
             EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->fileName, "a.png");
             EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->resgroup, 2);
         }},
        {"unclosed quote on a CR LF line stops at the carriage return",
         "Texture A { filename = \"a.png\r\n resgroup = 2 }\r\nTexture B {\r\n frames = 1 }",
         {"InternalScript, line 4: Unsupported resource parameter 'frames'."},
         [](ResourceScriptTest& t) {
             EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->fileName, "a.png");
             EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->resgroup, 2);
         }},
        {"a quoted token put back is read again whole",
         "Texture Arrow \"ab Texture Bogus {}\"\nTexture Real {}",
         {"InternalScript, line 1: Illegal resource syntax, 'ab Texture Bogus {}' found; '{' expected.",
          "InternalScript, line 1: Unrecognized resource specificator 'ab Texture Bogus {}'."},
         [](ResourceScriptTest& t) {
             EXPECT_EQ(t.manager->FindRes(RES_TEXTURE, "Bogus"), nullptr);
             EXPECT_EQ(t.manager->FindRes(RES_TEXTURE, "Arrow"), nullptr);
             EXPECT_NE(t.manager->FindRes(RES_TEXTURE, "Real"), nullptr);
         }},
        {"value missing before the brace",
         "Sprite S { rect = 1, 2 }\nSprite T { texture = }",
         {},
         [](ResourceScriptTest& t) {
             EXPECT_FLOAT_EQ(t.Find<RSprite>(RES_SPRITE, "S")->y, 2.0f);
             EXPECT_FLOAT_EQ(t.Find<RSprite>(RES_SPRITE, "S")->w, 0.0f);
             EXPECT_EQ(t.Find<RSprite>(RES_SPRITE, "T")->textureName, "");
         }},
        {"a missing separator: any one token between list values is skipped",
         "Sprite S { rect = 1 2 3 4 5 6 7 }\nSprite T { rect = 8 x 9 , 10 = 11 }",
         {},
         [](ResourceScriptTest& t) {
             const RSprite* s = t.Find<RSprite>(RES_SPRITE, "S");
             EXPECT_FLOAT_EQ(s->x, 1.0f);
             EXPECT_FLOAT_EQ(s->y, 3.0f);
             EXPECT_FLOAT_EQ(s->w, 5.0f);
             EXPECT_FLOAT_EQ(s->h, 7.0f);
             // Whatever the token between them: a word, a comma, an "=".
             const RSprite* u = t.Find<RSprite>(RES_SPRITE, "T");
             EXPECT_FLOAT_EQ(u->x, 8.0f);
             EXPECT_FLOAT_EQ(u->y, 9.0f);
             EXPECT_FLOAT_EQ(u->w, 10.0f);
             EXPECT_FLOAT_EQ(u->h, 11.0f);
         }},
        {"redefinition whose brace is lines below its name",
         "Texture A {}\nTexture A\n\n{ filename = b.png }\nAnimation B\n:\nNowhere\n\n{}",
         {"InternalScript, line 2: Resource 'A' of the same type already has been defined.",
          "InternalScript, line 7: Base resource 'Nowhere' is not defined."},
         [](ResourceScriptTest& t) { EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->fileName, ""); }},
        {"line feed ending an unclosed quote counts as a line",
         "Texture A { filename = \"a.png\n}\n\"unclosed\nTexture B\n",
         {"InternalScript, line 3: Unrecognized resource specificator 'unclosed'.",
          "InternalScript, line 5: Illegal resource syntax, '<EOF>' found; '{' expected."},
         [](ResourceScriptTest& t) { EXPECT_EQ(t.Find<RTexture>(RES_TEXTURE, "A")->fileName, "a.png"); }},
        {"name at the end",
         "Texture",
         {"InternalScript, line 1: Illegal resource syntax, '<EOF>' found; '{' expected."},
         [](ResourceScriptTest& t) { EXPECT_EQ(t.Count(RES_TEXTURE), 0u); }},
        {"name too long",
         nullptr,
         {"InternalScript, line 1: Token '" + std::string(127, 'N') + "' is too long; cut to 127 characters."},
         [](ResourceScriptTest& t) { EXPECT_NE(t.manager->FindRes(RES_TEXTURE, std::string(127, 'N')), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        manager->Purge();
        testing::WriteFile(temp / "Log.txt", "");
        Load(c.script ? c.script : "Texture " + std::string(300, 'N') + " { filename = x.png }");
        for (const std::string& line : c.lines) EXPECT_EQ(LogCount(line), 1u) << line << "\n" << LogText();
        EXPECT_EQ(LogCount(", line "), c.lines.size()) << LogText();
        c.check(*this);
    }
}

TEST_F(ResourceScriptTest, NumbersThatDoNotFitAreBoundedWithALogLine) {
    struct Case {
        const char* script;
        std::vector<std::string> lines;
        std::function<void(ResourceScriptTest&)> check;
    };
    const Case cases[] = {
        {"Sprite S { rect = 1e20, -1e20, 3e38, 1e39 hotspot = nan, 16777216 }",
         {"line 1: Number '1e20' is out of range; 16777216 used.", "line 1: Number '-1e20' is out of range; -16777216 used.",
          "line 1: Number '3e38' is out of range; 16777216 used.", "line 1: Number '1e39' is out of range; 16777216 used.",
          "line 1: Number 'nan' is out of range; 0 used."},
         [](ResourceScriptTest& t) {
             auto* s = t.Find<RSprite>(RES_SPRITE, "S");
             EXPECT_EQ(s->x, 16777216.0f);
             EXPECT_EQ(s->y, -16777216.0f);
             EXPECT_EQ(s->w, 16777216.0f);
             EXPECT_EQ(s->h, 16777216.0f);
             EXPECT_EQ(s->hotX, 0.0f);
             EXPECT_EQ(s->hotY, 16777216.0f) << "the bound itself is kept without a line";
         }},
        {"Animation A { frames = 99999999999 fps = inf zorder = -1e39 }\nTarget T { size = 4294967296, -3000000000 }",
         {"line 1: Number '99999999999' is out of range; 2147483647 used.",
          "line 1: Number 'inf' is out of range; 16777216 used.",
          "line 1: Number '-1e39' is out of range; -16777216 used.",
          "line 2: Number '4294967296' is out of range; 2147483647 used.",
          "line 2: Number '-3000000000' is out of range; -2147483648 used."},
         [](ResourceScriptTest& t) {
             EXPECT_EQ(t.Find<RAnimation>(RES_ANIMATION, "A")->frames, INT_MAX);
             EXPECT_EQ(t.Find<RAnimation>(RES_ANIMATION, "A")->fps, 16777216.0f);
             EXPECT_EQ(t.Find<RAnimation>(RES_ANIMATION, "A")->z, -16777216.0f);
             EXPECT_EQ(t.Find<RTarget>(RES_TARGET, "T")->width, INT_MAX);
             EXPECT_EQ(t.Find<RTarget>(RES_TARGET, "T")->height, INT_MIN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        manager->Purge();
        testing::WriteFile(temp / "Log.txt", "");
        Load(c.script);
        for (const std::string& line : c.lines) EXPECT_EQ(LogCount("InternalScript, " + line), 1u) << line << "\n" << LogText();
        EXPECT_EQ(LogCount(", line "), c.lines.size()) << LogText();
        c.check(*this);
    }
}

TEST_F(ResourceScriptTest, AnyCutOfAScriptParsesWithoutHarm) {
    // Every prefix of a script, and the script with bytes that are not text, must parse to an
    // end: cut files and binary junk give log lines, never a crash or a hang.
    const std::string script =
        ";Cursors\r\nTexture CursorDefault\r\n{\r\n filename = \"Data\\Textures\\Cursors\\Arrow.png\"\r\n resgroup = 1\r\n"
        "}\r\nAnimation CursorDefault : Base\r\n{\r\n texture = CursorDefault\r\n rect = 0,0,60,60\r\n hotspot = 5,4\r\n"
        " frames = 11\r\n fps = 10\r\n mode = PINGPONG,LOOP\r\n blendmode = COLORMUL,ALPHAADD\r\n flip = true,false\r\n"
        "}\r\nTarget T { size = 64,32 zbuffer = true }\r\nInclude \"Data\\none.res\"\r\nDistortion D { mesh = 4,4 }\r\n";
    for (size_t length = 1; length <= script.size(); ++length) {
        manager->Purge();
        const std::string cut = script.substr(0, length);
        ASSERT_TRUE(manager->LoadScript(cut.c_str(), static_cast<uint32_t>(cut.size()))) << length;
    }
    EXPECT_NE(manager->FindRes(RES_DISTORT, "D"), nullptr);

    std::string junk;
    for (int i = 0; i < 2048; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
    junk += '\0';
    junk += "Texture AfterNul {}";
    manager->Purge();
    ASSERT_TRUE(manager->LoadScript(junk.c_str(), static_cast<uint32_t>(junk.size())));
    EXPECT_EQ(manager->FindRes(RES_TEXTURE, "AfterNul"), nullptr) << "a NUL ends the script";
}

}  // namespace
}  // namespace OstrinEngine
