/*
 * Turns a script's text into one token at a time. GetToken skips blanks, line feeds and ';'
 * comments, saves where the token begins, then tries a quoted text, a number run, the keyword
 * table and finally a bare word, in that order. Each branch sets type_ and text_ (through SetText,
 * which cuts long texts) and moves pos_ past the token, and PutBack rewinds to the saved start.
 * The TokenAs readers interpret only the current text_, and the ScriptError overloads build log
 * lines from scriptName_, a line and a token.
 */
#include "core/res/ResScriptTokenizer.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/CoreReference.h"
#include "core/OST.h"

namespace OstrinEngine {
namespace {

struct Keyword {
    const char* text;
    int type;
};

// Matching order matters: the first keyword the text starts with wins ("ALPHABLEND" before
// "ALPHA").
const Keyword kKeywords[] = {
    {"=", TTEQUALS},
    {":", TTSEPARATOR},
    {",", TTCOMMA},
    {"{", TTOPENBLOCK},
    {"}", TTCLOSEBLOCK},
    {"true", TTBOOL},
    {"false", TTBOOL},
    {"Include", TTRES_INCLUDE},
    {"Resource", TTRES_RESOURCE},
    {"Texture", TTRES_TEXTURE},
    {"Sound", TTRES_SOUND},
    {"Music", TTRES_MUSIC},
    {"Stream", TTRES_STREAM},
    {"Target", TTRES_TARGET},
    {"Sprite", TTRES_SPRITE},
    {"Animation", TTRES_ANIMATION},
    {"Font", TTRES_FONT},
    {"Particle", TTRES_PARTICLE},
    {"Distortion", TTRES_DISTORTION},
    {"StringTable", TTRES_STRTABLE},
    {"filename", TTPAR_FILENAME},
    {"resgroup", TTPAR_RESGROUP},
    {"mipmap", TTPAR_MIPMAP},
    {"amplify", TTPAR_AMPLIFY},
    {"size", TTPAR_SIZE},
    {"zbuffer", TTPAR_ZBUFFER},
    {"texture", TTPAR_TEXTURE},
    {"rect", TTPAR_RECT},
    {"hotspot", TTPAR_HOTSPOT},
    {"blendmode", TTPAR_BLENDMODE},
    {"color", TTPAR_COLOR},
    {"zorder", TTPAR_ZORDER},
    {"flip", TTPAR_FLIP},
    {"scale", TTPAR_SCALE},
    {"proportion", TTPAR_PROPORTION},
    {"rotation", TTPAR_ROTATION},
    {"frames", TTPAR_FRAMES},
    {"fps", TTPAR_FPS},
    {"mode", TTPAR_MODE},
    {"tracking", TTPAR_TRACKING},
    {"spacing", TTPAR_SPACING},
    {"sprite", TTPAR_SPRITE},
    {"mesh", TTPAR_MESH},
    {"COLORMUL", TTCON_COLORMUL},
    {"COLORADD", TTCON_COLORADD},
    {"ALPHABLEND", TTCON_ALPHABLEND},
    {"ALPHAADD", TTCON_ALPHAADD},
    {"ZWRITE", TTCON_ZWRITE},
    {"NOZWRITE", TTCON_NOZWRITE},
    {"FORWARD", TTCON_FORWARD},
    {"REVERSE", TTCON_REVERSE},
    {"PINGPONG", TTCON_PINGPONG},
    {"NOPINGPONG", TTCON_NOPINGPONG},
    {"LOOP", TTCON_LOOP},
    {"NOLOOP", TTCON_NOLOOP},
    {"CIRCLE", TTCON_CIRCLE},
    {"RECT", TTCON_RECT},
    {"ALPHA", TTCON_ALPHA},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsHexDigit(char c) { return IsDigit(c) || IsHexLetter(c); }
// Characters that end a bare word: blanks, the one-character keywords and the end; a bare word can
// therefore hold quotes, dots or semicolons.
bool EndsBareText(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ':' || c == '=' || c == '{' ||
           c == '}' || c == '\0';
}

}  // namespace

ResScriptTokenizer::ResScriptTokenizer(const std::string& text, const std::string& scriptName)
    : script_(text), scriptName_(scriptName) {}

int ResScriptTokenizer::GetToken() {
    // Blanks and ";" comments.
    while (!AtEnd(pos_)) {
        const char c = script_[pos_];
        if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++pos_;
        } else if (c == ';') {
            while (!AtEnd(pos_) && script_[pos_] != '\n') ++pos_;
        } else {
            break;
        }
    }
    // Saved after blanks and comments, so PutBack returns to the token itself and the line feeds
    // skipped before it are not counted twice.
    tokenStart_ = pos_;
    tokenLine_ = line_;

    if (AtEnd(pos_)) {
        type_ = TTEND;
        text_.clear();
        return type_;
    }

    const char c = script_[pos_];
    // A quoted text runs to the next quote or the end of its line and keeps no quotes, so a quoted
    // "}" becomes the text } of type TTSTRING, not a brace.
    if (c == '"') {
        size_t end = pos_ + 1;
        while (!AtEnd(end) && script_[end] != '"' && script_[end] != '\r' && script_[end] != '\n') ++end;
        type_ = TTSTRING;
        SetText(pos_ + 1, end);
        pos_ = end;
        // The character that ended the text is skipped; a line feed still counts as a line, so
        // an unclosed quote does not shift the line numbers of every later message.
        if (!AtEnd(pos_)) {
            if (script_[pos_] == '\n') ++line_;
            ++pos_;
        }
        return type_;
    }

    // A number is any run of digits, dots and minus signs, with no check of its form: "1-2.3." is
    // one TTNUMBER; its value is settled later by the TokenAs readers.
    if (IsDigit(c) || c == '.' || c == '-') {
        size_t end = pos_;
        while (!AtEnd(end) && (IsDigit(script_[end]) || script_[end] == '.' || script_[end] == '-')) ++end;
        type_ = TTNUMBER;
        // A hexadecimal colour that starts with a digit: the whole run of hexadecimal digits
        // belongs to it ("80FF00AA"), not only the letters right after the first digits.
        if (!AtEnd(end) && IsHexLetter(script_[end])) {
            // For "80FF00AA" the number run stops at 'F' after "80", then this loop takes "FF00AA"
            // too; the token becomes a text, which TokenAsColor reads whole.
            type_ = TTSTRING;
            while (!AtEnd(end) && IsHexDigit(script_[end])) ++end;
        }
        SetText(pos_, end);
        pos_ = end;
        return type_;
    }

    for (const Keyword& keyword : kKeywords) {
        const size_t length = std::strlen(keyword.text);
        if (script_.compare(pos_, length, keyword.text) == 0) {
            type_ = keyword.type;
            text_ = keyword.text;
            pos_ += length;
            return type_;
        }
    }

    size_t end = pos_;
    while (!AtEnd(end) && !EndsBareText(script_[end])) ++end;
    type_ = TTSTRING;
    SetText(pos_, end);
    pos_ = end;
    return type_;
}

// Restores position and line only; type_ and text_ stay as they are until the next GetToken reads
// the same token again.
void ResScriptTokenizer::PutBack() {
    pos_ = tokenStart_;
    line_ = tokenLine_;
}

// length is the full token size even when text_ is cut, and the caller moves pos_ to end, so the
// rest of an overlong token is consumed. lastCutReported_ keeps the start of the last cut token,
// so rereading it after PutBack logs no second line.
void ResScriptTokenizer::SetText(size_t start, size_t end) {
    const size_t length = end - start;
    text_ = script_.substr(start, length < kMaxTokenText ? length : kMaxTokenText);
    if (length > kMaxTokenText && lastCutReported_ != tokenStart_) {
        lastCutReported_ = tokenStart_;
        ScriptError("Token ", " is too long; cut to 127 characters.");
    }
}

int ResScriptTokenizer::TokenAsInt() const {
    const long value = std::strtol(text_.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float ResScriptTokenizer::TokenAsFloat() const {
    // Independent of the process locale: a resource script always writes "0.5".
    float value = 0.0f;
    const char* first = text_.c_str();
    // from_chars takes the longest valid prefix ("1.5x" gives 1.5); a text with no number at all
    // reaches the final 0.0f.
    const auto result = std::from_chars(first, first + text_.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the float range, or so small that it is 0 in all but its sign.
        double wide = 0.0;
        // Reparsing as double tells a huge value from a tiny one: a value below 1 in magnitude
        // becomes 0, anything else an infinity. When even double cannot hold it, an "e-" in the
        // text marks it as tiny.
        const bool widened = std::from_chars(first, first + text_.size(), wide).ec == std::errc();
        const bool tiny = widened ? std::fabs(wide) < 1.0
                                  : text_.find("e-") != std::string::npos || text_.find("E-") != std::string::npos;
        if (tiny) return 0.0f;
        return text_[0] == '-' ? -HUGE_VALF : HUGE_VALF;
    }
    return result.ec == std::errc() ? value : 0.0f;
}

// strtoll keeps values beyond int intact for the comparison, so "3000000000" against INT_MAX is
// reported and clamped rather than wrapped.
int ResScriptTokenizer::TokenAsInt(int low, int high) const {
    const long long value = std::strtoll(text_.c_str(), nullptr, 10);
    if (value >= low && value <= high) return static_cast<int>(value);
    const int bound = value < low ? low : high;
    ScriptError("Number ", (" is out of range; " + std::to_string(bound) + " used.").c_str());
    return bound;
}

float ResScriptTokenizer::TokenAsFloat(float low, float high) const {
    const float value = TokenAsFloat();
    if (value >= low && value <= high) return value;
    // A NaN fails both comparisons above, so it arrives here and is given 0; the log shows the
    // bound cut to a whole number.
    const float bound = std::isnan(value) ? 0.0f : value < low ? low : high;
    ScriptError("Number ",
                (" is out of range; " + std::to_string(static_cast<long long>(bound)) + " used.").c_str());
    return bound;
}

// Only the first letter counts: "true" and "T" are true; "false", "1" and an empty text are false.
bool ResScriptTokenizer::TokenAsBool() const { return !text_.empty() && (text_[0] == 't' || text_[0] == 'T'); }

// Each character adds four bits, most significant first, so "80FF00AA" gives 0x80FF00AA; letters
// past F count as 15, other characters as 0, and only the last eight characters survive the
// shifts.
uint32_t ResScriptTokenizer::TokenAsColor() const {
    uint32_t value = 0;
    for (char c : text_) {
        uint32_t digit = 0;
        if (IsDigit(c)) {
            digit = static_cast<uint32_t>(c - '0');
        } else if (c >= 'A' && c <= 'Z') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'z') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        }
        value = (value << 4) | (digit > 15 ? 15 : digit);
    }
    return value;
}

void ResScriptTokenizer::ScriptError(const char* prefix, const char* suffix) const {
    ScriptError(prefix, type_ == TTEND ? std::string("<EOF>") : text_, suffix);
}

void ResScriptTokenizer::ScriptError(const char* prefix, const std::string& token, const char* suffix) const {
    ScriptError(tokenLine_, prefix, token, suffix);
}

void ResScriptTokenizer::ScriptError(int line, const char* prefix, const std::string& token, const char* suffix) const {
    // Script names and tokens are content: they are arguments, never the format.
    CoreReference()->System_Log("%s, line %d: %s'%s'%s", scriptName_.c_str(), line, prefix, token.c_str(), suffix);
}

}  // namespace OstrinEngine
