#pragma once
// Splits a resource script into tokens: numbers, texts (bare or quoted), boolean words and the
// keywords of the language. Keywords are matched case-sensitively as prefixes in table order, so
// a bare word that begins with a keyword splits after it; content depends on that.
#include <cstddef>
#include <cstdint>
#include <string>

namespace OstrinEngine {

enum ResScriptToken {
    TTEND = 1,
    TTNUMBER = 2,
    TTSTRING = 3,
    TTBOOL = 4,
    TTEQUALS = 5,
    TTSEPARATOR = 6,  // ":"
    TTCOMMA = 7,
    TTOPENBLOCK = 8,
    TTCLOSEBLOCK = 9,

    // Resource keywords: Include and the twelve kinds.
    TTRES_INCLUDE = 11,
    TTRES_RESOURCE = 12,
    TTRES_TEXTURE = 13,
    TTRES_SOUND = 14,
    TTRES_MUSIC = 15,
    TTRES_STREAM = 16,
    TTRES_TARGET = 17,
    TTRES_SPRITE = 18,
    TTRES_ANIMATION = 19,
    TTRES_FONT = 20,
    TTRES_PARTICLE = 21,
    TTRES_DISTORTION = 22,
    TTRES_STRTABLE = 23,

    // Parameter names.
    TTPAR_FILENAME = 26,
    TTPAR_RESGROUP = 27,
    TTPAR_MIPMAP = 28,
    TTPAR_AMPLIFY = 29,
    TTPAR_SIZE = 30,
    TTPAR_ZBUFFER = 31,
    TTPAR_TEXTURE = 32,
    TTPAR_RECT = 33,
    TTPAR_HOTSPOT = 34,
    TTPAR_BLENDMODE = 35,
    TTPAR_COLOR = 36,
    TTPAR_ZORDER = 37,
    TTPAR_FLIP = 38,
    TTPAR_SCALE = 39,
    TTPAR_PROPORTION = 40,
    TTPAR_ROTATION = 41,
    TTPAR_FRAMES = 42,
    TTPAR_FPS = 43,
    TTPAR_MODE = 44,
    TTPAR_TRACKING = 45,
    TTPAR_SPACING = 46,
    TTPAR_SPRITE = 47,
    TTPAR_MESH = 48,

    // Values.
    TTCON_COLORMUL = 51,
    TTCON_COLORADD = 52,
    TTCON_ALPHABLEND = 53,
    TTCON_ALPHAADD = 54,
    TTCON_ZWRITE = 55,
    TTCON_NOZWRITE = 56,
    TTCON_FORWARD = 57,
    TTCON_REVERSE = 58,
    TTCON_PINGPONG = 59,
    TTCON_NOPINGPONG = 60,
    TTCON_LOOP = 61,
    TTCON_NOLOOP = 62,
    TTCON_CIRCLE = 63,
    TTCON_RECT = 64,
    TTCON_ALPHA = 65,
};

inline bool IsResourceKeyword(int token) { return token >= TTRES_INCLUDE && token <= TTRES_STRTABLE; }
inline bool IsParameterKeyword(int token) { return token >= TTPAR_FILENAME && token <= TTPAR_MESH; }

class ResScriptTokenizer {
public:
    // Longer token texts are cut to this many characters (the rest of the token is still
    // consumed), with one log line.
    static constexpr size_t kMaxTokenText = 127;

    // The text must outlive the tokenizer; the name only labels log lines.
    ResScriptTokenizer(const std::string& text, const std::string& scriptName);

    int GetToken();
    // Puts the last token back: the next GetToken reads it again. Only one token can be put
    // back; the position and the line go back exactly to where the token started.
    void PutBack();

    int Type() const { return type_; }
    const std::string& Text() const { return text_; }
    int Line() const { return line_; }
    const std::string& ScriptName() const { return scriptName_; }

    // Values read from the current token's text. A float beyond the float range reads as an
    // infinity.
    int TokenAsInt() const;
    float TokenAsFloat() const;
    // The same, held within [low, high]: a number outside (an undefined float counts as outside)
    // gives the nearest bound (0 for an undefined float) and a log line.
    int TokenAsInt(int low, int high) const;
    float TokenAsFloat(float low, float high) const;
    bool TokenAsBool() const;
    uint32_t TokenAsColor() const;

    // "<name>, line <n>: <prefix>'<token>'<suffix>" into the core's log, for the current token
    // ("<EOF>" at the end) or a token read earlier; the line is the current token's.
    void ScriptError(const char* prefix, const char* suffix) const;
    void ScriptError(const char* prefix, const std::string& token, const char* suffix) const;
    // The same with the line of a token read earlier.
    void ScriptError(int line, const char* prefix, const std::string& token, const char* suffix) const;

private:
    void SetText(size_t start, size_t end);
    bool AtEnd(size_t at) const { return at >= script_.size() || script_[at] == '\0'; }

    const std::string& script_;
    std::string scriptName_;
    size_t pos_ = 0;
    int line_ = 1;
    int type_ = TTEND;
    std::string text_;
    // Where the current token began (after blanks and comments), for PutBack.
    size_t tokenStart_ = 0;
    int tokenLine_ = 1;
    size_t lastCutReported_ = static_cast<size_t>(-1);
};

}  // namespace OstrinEngine
