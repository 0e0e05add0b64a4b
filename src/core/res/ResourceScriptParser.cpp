/*
 * Reads one script's tokens into descriptors for the manager. Parse loops over top-level tokens,
 * handing Include to ParseInclude and each kind keyword to ParseEntry, which reads the name and an
 * optional base, makes a fresh or cloned descriptor and lets ParseBody fill it. ParseBody builds a
 * Fields map of the descriptor's writable members and, for each parameter the map accepts,
 * ReadParameter reads the values through SkipSeparator, NextValue and the tokenizer's readers.
 * Errors are logged and reading resumes at the next parameter, brace or resource keyword, so one
 * bad line does not stop the rest of the script.
 */
#include "core/res/ResourceScriptParser.h"

#include <climits>

#include "core/res/RAnimation.h"
#include "core/res/RDistort.h"
#include "core/res/REffect.h"
#include "core/res/RFont.h"
#include "core/res/RMusic.h"
#include "core/res/RParticle.h"
#include "core/res/RResource.h"
#include "core/res/RScript.h"
#include "core/res/RSprite.h"
#include "core/res/RStream.h"
#include "core/res/RStringTable.h"
#include "core/res/RTarget.h"
#include "core/res/RTexture.h"
#include "core/res/ResourceManager.h"

namespace OstrinEngine {
namespace {

// Numbers become pixel positions, sizes, counts and factors: beyond these a float no longer
// holds whole pixels, and conversions to int would be undefined.
constexpr float kMaxFloatValue = 16777216.0f;

}  // namespace

// Where each parameter of a descriptor lives; a kind accepts exactly the parameters it has a
// field for.
struct ResourceScriptParser::Fields {
    int* resgroup = nullptr;
    std::string* fileName = nullptr;
    bool* mipmap = nullptr;
    int* amplify = nullptr;
    int* width = nullptr;
    int* height = nullptr;
    bool* zbuffer = nullptr;
    std::string* texture = nullptr;
    // One pointer per value, in the order the script writes them (x, y, w, h); Accepts checks only
    // the first.
    float* rect[4] = {};
    float* hotspot[2] = {};
    int* blend = nullptr;
    uint32_t* color = nullptr;
    float* z = nullptr;
    bool* flip[2] = {};
    float* scale = nullptr;
    float* proportion = nullptr;
    float* rotation = nullptr;
    int* frames = nullptr;
    float* fps = nullptr;
    int* mode = nullptr;
    float* tracking = nullptr;
    float* spacing = nullptr;
    std::string* sprite = nullptr;
    int* mesh[2] = {};

    explicit Fields(ResDesc* desc);
    bool Accepts(int parameter) const;
};

ResourceScriptParser::Fields::Fields(ResDesc* desc) {
    // Every kind, scripts included, takes resgroup; the switch then adds the members of its own
    // kind, leaving all others null.
    resgroup = &desc->resgroup;
    switch (desc->Kind()) {
    case RES_RESOURCE:
        fileName = &static_cast<RResource*>(desc)->fileName;
        break;
    case RES_TEXTURE: {
        auto* d = static_cast<RTexture*>(desc);
        fileName = &d->fileName;
        mipmap = &d->mipmap;
        break;
    }
    case RES_EFFECT:
        fileName = &static_cast<REffect*>(desc)->fileName;
        break;
    case RES_MUSIC: {
        auto* d = static_cast<RMusic*>(desc);
        fileName = &d->fileName;
        amplify = &d->amplify;
        break;
    }
    case RES_STREAM:
        fileName = &static_cast<RStream*>(desc)->fileName;
        break;
    case RES_TARGET: {
        auto* d = static_cast<RTarget*>(desc);
        width = &d->width;
        height = &d->height;
        zbuffer = &d->zbuffer;
        break;
    }
    case RES_ANIMATION: {
        auto* d = static_cast<RAnimation*>(desc);
        frames = &d->frames;
        fps = &d->fps;
        mode = &d->mode;
        // An Animation takes frames, fps and mode here, then falls through to take every sprite
        // parameter as well.
        [[fallthrough]];
    }
    case RES_SPRITE: {
        auto* d = static_cast<RSprite*>(desc);
        texture = &d->textureName;
        rect[0] = &d->x;
        rect[1] = &d->y;
        rect[2] = &d->w;
        rect[3] = &d->h;
        hotspot[0] = &d->hotX;
        hotspot[1] = &d->hotY;
        blend = &d->blend;
        color = &d->color;
        z = &d->z;
        flip[0] = &d->flipX;
        flip[1] = &d->flipY;
        rotation = &d->rotation;
        break;
    }
    case RES_FONT: {
        auto* d = static_cast<RFont*>(desc);
        fileName = &d->fileName;
        mipmap = &d->mipmap;
        blend = &d->blend;
        color = &d->color;
        z = &d->z;
        scale = &d->scale;
        proportion = &d->proportion;
        tracking = &d->tracking;
        spacing = &d->spacing;
        rotation = &d->rotation;
        break;
    }
    case RES_PARTICLE: {
        auto* d = static_cast<RParticle*>(desc);
        fileName = &d->fileName;
        sprite = &d->spriteName;
        break;
    }
    case RES_DISTORT: {
        auto* d = static_cast<RDistort*>(desc);
        texture = &d->textureName;
        rect[0] = &d->x;
        rect[1] = &d->y;
        rect[2] = &d->w;
        rect[3] = &d->h;
        mesh[0] = &d->columns;
        mesh[1] = &d->rows;
        blend = &d->blend;
        color = &d->color;
        z = &d->z;
        break;
    }
    case RES_STRTABLE:
        fileName = &static_cast<RStringTable*>(desc)->fileName;
        break;
    default:
        break;
    }
}

// Each case converts a pointer to bool, so a parameter is accepted exactly when its kind set the
// pointer; size and mesh check their first member because both members of a pair are set together.
bool ResourceScriptParser::Fields::Accepts(int parameter) const {
    switch (parameter) {
    case TTPAR_FILENAME: return fileName;
    case TTPAR_RESGROUP: return resgroup;
    case TTPAR_MIPMAP: return mipmap;
    case TTPAR_AMPLIFY: return amplify;
    case TTPAR_SIZE: return width;
    case TTPAR_ZBUFFER: return zbuffer;
    case TTPAR_TEXTURE: return texture;
    case TTPAR_RECT: return rect[0];
    case TTPAR_HOTSPOT: return hotspot[0];
    case TTPAR_BLENDMODE: return blend;
    case TTPAR_COLOR: return color;
    case TTPAR_ZORDER: return z;
    case TTPAR_FLIP: return flip[0];
    case TTPAR_SCALE: return scale;
    case TTPAR_PROPORTION: return proportion;
    case TTPAR_ROTATION: return rotation;
    case TTPAR_FRAMES: return frames;
    case TTPAR_FPS: return fps;
    case TTPAR_MODE: return mode;
    case TTPAR_TRACKING: return tracking;
    case TTPAR_SPACING: return spacing;
    case TTPAR_SPRITE: return sprite;
    case TTPAR_MESH: return mesh[0];
    default: return false;
    }
}

ResourceScriptParser::ResourceScriptParser(ostResourceManager& manager, const std::string& text,
                                           const std::string& scriptName)
    : manager_(manager), tokens_(text, scriptName) {}

// Descriptors made without a base; each of the twelve kind keywords has a case, so only a kind
// outside 1 to 12 gives null.
ResDesc* ResourceScriptParser::NewDescriptor(int kind) {
    switch (kind) {
    case RES_RESOURCE: return new RResource;
    case RES_TEXTURE: return new RTexture;
    case RES_EFFECT: return new REffect;
    case RES_MUSIC: return new RMusic;
    case RES_STREAM: return new RStream;
    case RES_TARGET: return new RTarget;
    case RES_SPRITE: return new RSprite;
    case RES_ANIMATION: return new RAnimation;
    case RES_FONT: return new RFont;
    case RES_PARTICLE: return new RParticle;
    case RES_DISTORT: return new RDistort;
    case RES_STRTABLE: return new RStringTable;
    default: return nullptr;
    }
}

void ResourceScriptParser::Parse() {
    while (true) {
        const int token = tokens_.GetToken();
        if (token == TTEND) return;
        // Include is in the resource-keyword range too, so it must be tested before
        // IsResourceKeyword.
        if (token == TTRES_INCLUDE) {
            ParseInclude();
        } else if (IsResourceKeyword(token)) {
            ParseEntry(token);
        } else {
            // Every stray token is named on a line of its own.
            tokens_.ScriptError("Unrecognized resource specificator ", ".");
        }
    }
}

void ResourceScriptParser::ParseInclude() {
    // Any token serves as the script's name, keywords included; only the end is rejected, and the
    // message then names <EOF>.
    if (tokens_.GetToken() == TTEND) {
        tokens_.ScriptError("Script ", " not found.");
        return;
    }
    const std::string name = tokens_.Text();
    // Names are compared as file names, so two spellings of one file count as one script; a repeat
    // is skipped with a log line.
    if (manager_.IsScriptParsed(name)) {
        tokens_.ScriptError("Script ", " already has been parsed.");
    } else if (!manager_.IncludeScript(name)) {
        tokens_.ScriptError("Script ", name, " not found.");
    }
}

void ResourceScriptParser::ParseEntry(int kindToken) {
    // Kind keywords and ResKind share one order: Sprite is 18 - 11 = 7, RES_SPRITE; Resource is 12
    // - 11 = 1, RES_RESOURCE.
    const int kind = kindToken - TTRES_INCLUDE;
    if (tokens_.GetToken() == TTEND) {
        tokens_.ScriptError("Illegal resource syntax, ", " found; '{' expected.");
        return;
    }
    const std::string name = tokens_.Text();
    // The name's line is kept because later messages about this entry are logged after more tokens
    // have been read.
    const int nameLine = tokens_.Line();

    int token = tokens_.GetToken();
    bool hasBase = false;
    std::string baseName;
    int baseLine = 0;
    if (token == TTSEPARATOR) {
        hasBase = true;
        // The token after ':' is taken as the base name whatever its type.
        tokens_.GetToken();
        baseName = tokens_.Text();
        baseLine = tokens_.Line();
        token = tokens_.GetToken();
    }

    // A redefinition is still read to its end (so parsing goes on after it), then dropped. The
    // messages carry the line of the name they are about.
    const bool duplicate = manager_.FindRes(kind, name) != nullptr;
    if (duplicate) tokens_.ScriptError(nameLine, "Resource ", name, " of the same type already has been defined.");

    ResDesc* desc = nullptr;
    if (hasBase) {
        // The base is looked up among descriptors of the same kind only; Clone copies its
        // parameters, so the body overrides only what it names. Example: Sprite b : a { rect = 0,
        // 0, 8, 8 } keeps a's texture and hotspot.
        if (const ResDesc* base = manager_.FindRes(kind, baseName)) {
            desc = base->Clone();
        } else {
            tokens_.ScriptError(baseLine, "Base resource ", baseName, " is not defined.");
        }
    }
    // An undefined base falls back to a fresh descriptor after the error, so the entry is still
    // declared with defaults.
    if (!desc) desc = NewDescriptor(kind);
    desc->name = name;
    desc->declaredAt = tokens_.ScriptName() + ", line " + std::to_string(nameLine);

    if (token != TTOPENBLOCK) {
        tokens_.ScriptError("Illegal resource syntax, ", " found; '{' expected.");
        // The token that should have been '{' is put back so Parse reads it next; when it is the
        // next declaration's keyword, that declaration is not lost.
        tokens_.PutBack();
        delete desc;
        return;
    }
    ParseBody(desc);
    // A duplicate was parsed into this throwaway descriptor only to consume its body; the first
    // declaration keeps its values.
    if (duplicate) {
        delete desc;
    } else {
        manager_.AddRes(desc);
    }
}

void ResourceScriptParser::ParseBody(ResDesc* desc) {
    const Fields fields(desc);
    while (true) {
        const int token = tokens_.GetToken();
        if (token == TTCLOSEBLOCK) return;
        // A resource keyword here means the '}' was left out; putting it back lets Parse start
        // that declaration, and what this body set so far is kept.
        if (token == TTEND || IsResourceKeyword(token)) {
            tokens_.ScriptError("'}' missed, ", " encountered.");
            tokens_.PutBack();
            return;
        }
        // A parameter of another kind ("amplify" in a Sprite) and any non-keyword are both
        // reported here, then skipped with their values.
        if (IsParameterKeyword(token) && fields.Accepts(token)) {
            ReadParameter(token, fields);
        } else {
            tokens_.ScriptError("Unsupported resource parameter ", ".");
            SkipToNextParameter();
        }
    }
}

// Consumes one token without checking that it is '=' or ','; only the end or '}' is refused and
// put back so ParseBody can end the block.
bool ResourceScriptParser::SkipSeparator() {
    const int token = tokens_.GetToken();
    if (token == TTEND || token == TTCLOSEBLOCK) {
        tokens_.PutBack();
        return false;
    }
    return true;
}

bool ResourceScriptParser::NextValue() {
    // A quoted "}" is a text token, so only a real brace or the end stop a value.
    const int token = tokens_.GetToken();
    // On success the value is the tokenizer's current token, which the readers below then
    // interpret.
    if (token == TTEND || token == TTCLOSEBLOCK) {
        tokens_.PutBack();
        return false;
    }
    return true;
}

void ResourceScriptParser::ReadParameter(int parameter, const Fields& fields) {
    // Flag lists repeat separator and word themselves, so they skip the generic first-value step
    // below.
    if (parameter == TTPAR_BLENDMODE) {
        ReadFlags(fields.blend, true);
        return;
    }
    if (parameter == TTPAR_MODE) {
        ReadFlags(fields.mode, false);
        return;
    }
    if (!SkipSeparator() || !NextValue()) return;

    // Lists: the first value is read; the others each follow one separator token.
    auto floats = [this](float* const* targets, int count) {
        for (int i = 0; i < count; ++i) {
            // A short list stops at '}' and leaves the remaining members as they were: "rect = 1,
            // 2 }" sets x and y only, keeping w and h default or inherited.
            if (i > 0 && (!SkipSeparator() || !NextValue())) return;
            *targets[i] = FloatValue();
        }
    };
    auto ints = [this](int* const* targets, int count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0 && (!SkipSeparator() || !NextValue())) return;
            *targets[i] = IntValue();
        }
    };

    switch (parameter) {
    case TTPAR_FILENAME: *fields.fileName = tokens_.Text(); break;
    case TTPAR_RESGROUP: *fields.resgroup = IntValue(); break;
    case TTPAR_MIPMAP: *fields.mipmap = tokens_.TokenAsBool(); break;
    case TTPAR_AMPLIFY: *fields.amplify = IntValue(); break;
    case TTPAR_SIZE: {
        // The pair is passed to the same lambda as a two-item list, since width and height are
        // both set or both null.
        int* const size[2] = {fields.width, fields.height};
        ints(size, 2);
        break;
    }
    case TTPAR_ZBUFFER: *fields.zbuffer = tokens_.TokenAsBool(); break;
    case TTPAR_TEXTURE: *fields.texture = tokens_.Text(); break;
    case TTPAR_RECT: floats(fields.rect, 4); break;
    case TTPAR_HOTSPOT: floats(fields.hotspot, 2); break;
    // A colour written with letters arrives as a text token; an all-digit one such as 12345678 is
    // a number token, yet its digits are still read as hexadecimal.
    case TTPAR_COLOR: *fields.color = tokens_.TokenAsColor(); break;
    case TTPAR_ZORDER: *fields.z = FloatValue(); break;
    case TTPAR_FLIP:
        *fields.flip[0] = tokens_.TokenAsBool();
        // The second flip is optional; without it flipY keeps its value.
        if (SkipSeparator() && NextValue()) *fields.flip[1] = tokens_.TokenAsBool();
        break;
    case TTPAR_SCALE: *fields.scale = FloatValue(); break;
    case TTPAR_PROPORTION: *fields.proportion = FloatValue(); break;
    case TTPAR_ROTATION: *fields.rotation = FloatValue(); break;
    case TTPAR_FRAMES: *fields.frames = IntValue(); break;
    case TTPAR_FPS: *fields.fps = FloatValue(); break;
    case TTPAR_TRACKING: *fields.tracking = FloatValue(); break;
    case TTPAR_SPACING: *fields.spacing = FloatValue(); break;
    case TTPAR_SPRITE: *fields.sprite = tokens_.Text(); break;
    case TTPAR_MESH: ints(fields.mesh, 2); break;
    default: break;
    }
}

// Out-of-range numbers are clamped with a log line: "1e30" reads as a float and becomes 16777216.
float ResourceScriptParser::FloatValue() const { return tokens_.TokenAsFloat(-kMaxFloatValue, kMaxFloatValue); }

// The full int range, so only numbers beyond int are clamped and logged.
int ResourceScriptParser::IntValue() const { return tokens_.TokenAsInt(INT_MIN, INT_MAX); }

// Starts from the descriptor's current bits and sets or clears one bit per word. From 0, blendmode
// = COLORADD, ALPHABLEND, NOZWRITE sets 1, then 2, clears 4, leaving 3. The first token that is
// neither '=' nor ',' is put back and ends the list.
void ResourceScriptParser::ReadFlags(int* value, bool blendWords) {
    while (true) {
        const int token = tokens_.GetToken();
        if (token != TTEQUALS && token != TTCOMMA) {
            tokens_.PutBack();
            return;
        }
        if (!NextValue()) return;
        const int word = tokens_.Type();
        if (blendWords) {
            switch (word) {
            // Each continue goes on to the next separator and skips the error below.
            case TTCON_COLORMUL: *value &= ~1; continue;
            case TTCON_COLORADD: *value |= 1; continue;
            case TTCON_ALPHABLEND: *value |= 2; continue;
            case TTCON_ALPHAADD: *value &= ~2; continue;
            case TTCON_ZWRITE: *value |= 4; continue;
            case TTCON_NOZWRITE: *value &= ~4; continue;
            default: break;
            }
        } else {
            switch (word) {
            case TTCON_FORWARD: *value &= ~1; continue;
            case TTCON_REVERSE: *value |= 1; continue;
            case TTCON_PINGPONG: *value |= 2; continue;
            case TTCON_NOPINGPONG: *value &= ~2; continue;
            case TTCON_LOOP: *value |= 4; continue;
            case TTCON_NOLOOP: *value &= ~4; continue;
            default: break;
            }
        }
        // Words not in this list, ALPHA among them, are logged and the loop goes on to the next
        // separator.
        tokens_.ScriptError("Unsupported value ", ".");
    }
}

// Discards the rejected parameter's values up to a token ParseBody can act on and puts that token
// back; a quoted "}" is text, so it does not stop the skip.
void ResourceScriptParser::SkipToNextParameter() {
    while (true) {
        const int token = tokens_.GetToken();
        if (token == TTEND || token == TTCLOSEBLOCK || IsResourceKeyword(token) || IsParameterKeyword(token)) {
            tokens_.PutBack();
            return;
        }
    }
}


}  // namespace OstrinEngine
