// ostrin-particles DESCRIPTION OUTPUT: writes a particle file from a text description, one
// "field = value" line per field of the particle file (docs/CONTENT.md, "Particle files").
// ostrin-particles GAME_FOLDER: writes the sample game's sparkles, Data/Effects/Sparkle.psf, from
// the description below.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "../common/CommandLine.h"
#include "scene/particles/ParticleSystem.h"

using namespace OstrinEngine;

namespace {

// The sample game's sparkles: golden sparks thrown in every direction that fall and fade.
const char* const kSparkle =
    "eLifetime = -1\n"
    "eContinuous = true\n"
    "ePartLimit = 300\n"
    "eEmission = 120\n"
    "eSpread = 6.2832\n"
    "eSpeedMin = 60\n"
    "eSpeedMax = 180\n"
    "pLifeMin = 0.6\n"
    "pLifeMax = 1.4\n"
    "pGravityMin = 60\n"
    "pGravityMax = 140\n"
    "pSize = 0.5\n"
    "pSizeProportion = 1\n"
    "pAlpha = 255\n"
    "pColor = FFE080\n";

using Graph = sysPar qimParticleParameters::*;
// Maps each graph field's name in a description to its member, so ReadField handles every graph
// field with one lookup; names absent here fall through to pColor and the scalar fields.
const std::map<std::string, Graph> kGraphs = {
    {"pLifeMin", &qimParticleParameters::pLifeMin},
    {"pLifeMax", &qimParticleParameters::pLifeMax},
    {"pAddSpeed", &qimParticleParameters::pAddSpeed},
    {"pGravityMin", &qimParticleParameters::pGravityMin},
    {"pGravityMax", &qimParticleParameters::pGravityMax},
    {"pAddGravity", &qimParticleParameters::pAddGravity},
    {"pRadialAccelMin", &qimParticleParameters::pRadialAccelMin},
    {"pRadialAccelMax", &qimParticleParameters::pRadialAccelMax},
    {"pAddRadialAccel", &qimParticleParameters::pAddRadialAccel},
    {"pTangentialAccelMin", &qimParticleParameters::pTangentialAccelMin},
    {"pTangentialAccelMax", &qimParticleParameters::pTangentialAccelMax},
    {"pAddTangentialAccel", &qimParticleParameters::pAddTangentialAccel},
    {"pSize", &qimParticleParameters::pSize},
    {"pSizeVar", &qimParticleParameters::pSizeVar},
    {"pSizeProportion", &qimParticleParameters::pSizeProportion},
    {"pSpin", &qimParticleParameters::pSpin},
    {"pSpinVar", &qimParticleParameters::pSpinVar},
    {"pAlpha", &qimParticleParameters::pAlpha},
    {"pFPS", &qimParticleParameters::pFPS},
    {"eEmission", &qimParticleParameters::eEmission},
    {"eDirection", &qimParticleParameters::eDirection},
    {"eSpread", &qimParticleParameters::eSpread},
    {"eSpeedMin", &qimParticleParameters::eSpeedMin},
    {"eSpeedMax", &qimParticleParameters::eSpeedMax},
    {"eEmitterW", &qimParticleParameters::eEmitterW},
    {"eEmitterH", &qimParticleParameters::eEmitterH},
    {"eEmitterAng", &qimParticleParameters::eEmitterAng},
    {"eMoveSize1", &qimParticleParameters::eMoveSize1},
    {"eMoveSize2", &qimParticleParameters::eMoveSize2},
    {"eMoveAngle", &qimParticleParameters::eMoveAngle},
    {"eMoveSpeed", &qimParticleParameters::eMoveSpeed},
};

// Accepts text only if strtod uses all of it and the result is finite: "1.5x" fails because end
// stops at 'x', and "inf" parses but isfinite rejects it.
bool Number(const std::string& text, double* value) {
    // Without this check, strtod on "" would consume nothing, leave end on the terminator and pass
    // 0 as a number.
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(*value);
}

bool WholeNumber(const std::string& text, long low, long high, long* value) {
    double number = 0;
    // Parsing through Number lets "3.0" and "1e2" through as 3 and 100, while "2.5" fails the
    // floor test. Both bounds are inclusive and are checked before the cast, so the cast to long
    // stays in range.
    if (!Number(text, &number) || number != std::floor(number) || number < low || number > high) return false;
    *value = static_cast<long>(number);
    return true;
}

// "life" first: the graph follows each particle's life, else the emission time. Then points,
// "VALUE" or "VALUE@TIME", times from 0 to 1 and rising; a point without a time is at 0, the only
// one so written. Colour points' values are RRGGBB.
template <class Points>
std::string ReadPoints(const std::string& text, Points& points, uint8_t& count, uint8_t& mode) {
    std::istringstream words(text);
    std::string word;
    int n = 0;
    // Starting below 0 lets the first point's time, which is at least 0, pass the rising check.
    float lastTime = -1.0f;
    // Cleared first, so a description without "life" means emission time.
    mode = 0;
    for (bool first = true; words >> word; first = false) {
        // "life" counts only as the first word; anywhere later it is read as a value and fails as
        // "not a number".
        if (first && word == "life") {
            mode = 1;
            continue;
        }
        // The limit is checked before anything is stored, so extra points are refused rather than
        // written.
        if (n == kGraphPoints) return "more than " + std::to_string(kGraphPoints) + " points";
        const size_t at = word.find('@');
        double time = 0;
        // The time is parsed only after an '@'; otherwise it stays 0.
        if (at != std::string::npos && (!Number(word.substr(at + 1), &time) || time < 0 || time > 1))
            return "the time of \"" + word + "\" is not a number from 0 to 1";
        // Only the first point may leave out its time: "5 7@1" is read, but "5 7" fails on "7".
        if (at == std::string::npos && n > 0) return "\"" + word + "\" needs its time (VALUE@TIME) after the first point";
        if (static_cast<float>(time) < lastTime || (n > 0 && static_cast<float>(time) == lastTime))
            return "the times must rise from point to point";
        lastTime = static_cast<float>(time);
        // When there is no '@', at is npos and this takes the whole word.
        const std::string value = word.substr(0, at);
        // Chosen at compile time by point type: colour points are read as hex, all others as
        // numbers.
        if constexpr (std::is_same_v<std::decay_t<decltype(points[0])>, sysColPoint>) {
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(value.c_str(), &end, 16);
            // Six hex digits are required: "FFE080" gives 0xFFE080, "FFE08" fails on its size and
            // "FFE08G" fails on end.
            if (value.size() != 6 || *end != '\0') return "\"" + value + "\" is no colour RRGGBB";
            points[n].color = static_cast<uint32_t>(rgb);
        } else {
            double number = 0;
            if (!Number(value, &number)) return "\"" + value + "\" is not a number";
            points[n].value = static_cast<float>(number);
        }
        points[n].time = static_cast<float>(time);
        ++n;
    }
    // Covers an empty value and a lone "life". count is set only on success, so on a fault it
    // keeps the value the caller left.
    if (n == 0) return "no value";
    count = static_cast<uint8_t>(n);
    return {};
}

bool Truth(const std::string& text, bool* value) {
    // The comma expression stores the value, then returns true. Only these four exact spellings
    // are accepted.
    if (text == "true" || text == "1") return *value = true, true;
    if (text == "false" || text == "0") return *value = false, true;
    return false;
}

// One field; the fault, or empty when the value was taken.
std::string ReadField(const std::string& name, const std::string& value, qimParticleSystemInfo& info) {
    const auto graph = kGraphs.find(name);
    if (graph != kGraphs.end()) {
        sysPar& par = info.*(graph->second);
        // The graph is zeroed before reading, so its default is discarded even if the read fails;
        // a failed read then leaves count at 0.
        par = sysPar{};
        return ReadPoints(value, par.points, par.count, par.mode);
    }
    // pColor is handled apart because its points are colours, which sends ReadPoints down the hex
    // branch.
    if (name == "pColor") {
        info.pColor = sysCol{};
        return ReadPoints(value, info.pColor.points, info.pColor.count, info.pColor.mode);
    }
    long whole = 0;
    double number = 0;
    bool truth = false;
    // Sets whole and returns empty when the value is in range; otherwise it returns a fault naming
    // the inclusive range.
    const auto ranged = [&](long low, long high) {
        return WholeNumber(value, low, high, &whole)
                   ? std::string()
                   : "wants a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    };
    std::string fault;
    // Each range fits its field's type: 32767 for int16_t and 255 for uint8_t, with narrower
    // ranges for eEmitterType and eMoveType.
    if (name == "gFrame") {
        if ((fault = ranged(0, 32767)).empty()) info.gFrame = static_cast<int16_t>(whole);
    } else if (name == "gBlendmode") {
        if ((fault = ranged(0, 255)).empty()) info.gBlendmode = static_cast<uint8_t>(whole);
    } else if (name == "ePartLimit") {
        if ((fault = ranged(0, 32767)).empty()) info.ePartLimit = static_cast<int16_t>(whole);
    } else if (name == "eDirDiscretization") {
        if ((fault = ranged(0, 255)).empty()) info.eDirDiscretization = static_cast<uint8_t>(whole);
    } else if (name == "eEmitterType") {
        if ((fault = ranged(0, 2)).empty()) info.eEmitterType = static_cast<uint8_t>(whole);
    } else if (name == "eMoveType") {
        if ((fault = ranged(0, 4)).empty()) info.eMoveType = static_cast<uint8_t>(whole);
    } else if (name == "eLifetime") {
        // Any finite number is taken; no range is checked.
        if (Number(value, &number)) info.eLifetime = static_cast<float>(number);
        else fault = "wants a number (seconds, -1 for endless)";
    } else if (name == "pUnlimited" || name == "eContinuous") {
        if (!Truth(value, &truth)) fault = "wants true or false";
        else (name == "pUnlimited" ? info.pUnlimited : info.eContinuous) = truth;
    } else if (name == "emitterImage" || name == "movePath") {
        char (&field)[kParticleNameSize] = name == "emitterImage" ? info.emitterImage : info.movePath;
        // One byte must stay free for the terminator, so at most kParticleNameSize - 1 characters
        // fit; on a fault the field is left untouched.
        if (value.size() >= kParticleNameSize) return "is longer than " + std::to_string(kParticleNameSize - 1) + " characters";
        // Clearing the whole array first leaves it terminated and zero-padded after the copied
        // text.
        std::memset(field, 0, sizeof field);
        std::memcpy(field, value.data(), value.size());
    } else {
        fault = "is no field of a particle file";
    }
    return fault;
}

std::string Trimmed(const std::string& text) {
    // Also strips '\r', so files with CRLF line ends read the same; e.g. " a b\r" becomes "a b",
    // and an all-blank line becomes empty.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The description read into `info`; false with the faults printed, each with its line.
bool ReadDescription(const std::string& text, const std::string& source, qimParticleSystemInfo& info) {
    // Defaults are set first, so any field the description does not name keeps its default.
    qimParticleSystem::SetDefaults(info);
    std::istringstream lines(text);
    bool sound = true;
    int number = 0;
    std::map<std::string, int> seen;
    for (std::string line; std::getline(lines, line);) {
        // Every physical line is counted, blanks and comments included, so reported line numbers
        // match the file.
        ++number;
        // A comment starts at the first ';' or '#' anywhere on the line, so a value cannot contain
        // either character.
        const size_t comment = line.find_first_of(";#");
        line = Trimmed(line.substr(0, comment));
        if (line.empty()) continue;
        // The split is at the first '=', so a value may hold more '=' signs.
        const size_t equals = line.find('=');
        std::string fault;
        const std::string name = Trimmed(line.substr(0, equals));
        if (equals == std::string::npos) {
            fault = "\"" + line + "\" is no \"field = value\" line";
        } else if (seen.count(name)) {
            fault = name + " is given again (first on line " + std::to_string(seen[name]) + ")";
        } else {
            seen[name] = number;
            fault = ReadField(name, Trimmed(line.substr(equals + 1)), info);
            if (!fault.empty()) fault = name + ": " + fault;
        }
        // Reading goes on after a fault, so one run prints every fault; any fault makes the result
        // false.
        if (!fault.empty()) {
            std::fprintf(stderr, "ostrin-particles: %s:%d: %s\n", source.c_str(), number, fault.c_str());
            sound = false;
        }
    }
    return sound;
}

bool WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code error;
    // Missing folders are created; a failure here is left to show up as a failed write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // True only if the file opened and both the write and the flush succeeded.
    if (out.flush()) return true;
    std::fprintf(stderr, "ostrin-particles: cannot write %s\n", file.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: ostrin-particles DESCRIPTION OUTPUT\n"
        "       ostrin-particles GAME_FOLDER\n"
        "Writes the particle file OUTPUT (.psf) from a text DESCRIPTION: one \"field = value\" line\n"
        "per field of the particle file, \";\" starts a comment, fields not given are 0 (see\n"
        "docs/CONTENT.md, Particle files). With a game folder alone: the sample game's sparkles,\n"
        "GAME_FOLDER/Data/Effects/Sparkle.psf.\n";
    // When CheckOptions returns a status, main exits with it.
    if (const auto status = tools::CheckOptions(argc, argv, usage)) return *status;
    qimParticleSystemInfo info;
    // With a game folder alone, the built-in sparkle description is used, and its faults name "the
    // sample's sparkles" as their source.
    if (argc == 2) {
        if (!ReadDescription(kSparkle, "the sample's sparkles", info)) return 1;
        return WriteFile(std::filesystem::path(argv[1]) / "Data/Effects/Sparkle.psf", qimParticleSystem::WriteSPSF(info))
                   ? 0
                   : 1;
    }
    // A wrong argument count exits with 2, apart from the 1 used for read, parse and write faults.
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The stream is checked after reading, which catches a file that could not be opened.
    if (!in) {
        std::fprintf(stderr, "ostrin-particles: cannot read %s\n", argv[1]);
        return 1;
    }
    // Faults name the description's path as their source, so each message reads path:line.
    if (!ReadDescription(text.str(), argv[1], info)) return 1;
    return WriteFile(argv[2], qimParticleSystem::WriteSPSF(info)) ? 0 : 1;
}
