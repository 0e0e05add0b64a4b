// Particle files: "SPSF", a 16-bit version (11; 10 also read; the older magic "SPS1" is read as
// 10), a packed header, the parameter graphs and two names as UTF-16. Every field is read on its
// own, little-endian, whatever this program's structure layout. A file that ends early keeps the
// values it had for every field past its end. The files come from outside: a graph with more
// points than a graph holds, a name longer than its field or an unknown version is refused whole.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "scene/particles/ParticleSystem.h"
#include "scene/particles/ResourceMemoryReader.h"
#include "util/Log.h"

namespace OstrinEngine {

namespace {

// Version 10 stores graph points and colours as doubles and lacks the direction-discretization
// byte and two graphs; WriteSPSF writes only version 11.
constexpr uint16_t kVersion10 = 10, kVersion11 = 11;

// The unsigned integer as wide as T: numbers are put together byte by byte, little-endian.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 1, uint8_t,
                                std::conditional_t<sizeof(T) == 2, uint16_t,
                                                   std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;

// The graphs in file order; those the older version lacks are marked.
struct GraphField {
    // Pointer to the graph member, so one table drives reading, writing and PrepareGraphs alike.
    sysPar qimParticleParameters::*par;
    const char* name;
    // False for graphs that version-10 files do not hold; ReadBlock skips them there and fills
    // them with OnePoint.
    bool inVersion10;
};

// Entry order is file order for ReadBlock and WriteSPSF alike, so moving an entry changes the
// format; in the file pSizeProportion sits between pSize and pSizeVar.
const GraphField kGraphsBeforeColor[] = {
    {&qimParticleParameters::pLifeMin, "pLifeMin", true},
    {&qimParticleParameters::pLifeMax, "pLifeMax", true},
    {&qimParticleParameters::pAddSpeed, "pAddSpeed", true},
    {&qimParticleParameters::pGravityMin, "pGravityMin", true},
    {&qimParticleParameters::pGravityMax, "pGravityMax", true},
    {&qimParticleParameters::pAddGravity, "pAddGravity", true},
    {&qimParticleParameters::pRadialAccelMin, "pRadialAccelMin", true},
    {&qimParticleParameters::pRadialAccelMax, "pRadialAccelMax", true},
    {&qimParticleParameters::pAddRadialAccel, "pAddRadialAccel", true},
    {&qimParticleParameters::pTangentialAccelMin, "pTangentialAccelMin", true},
    {&qimParticleParameters::pTangentialAccelMax, "pTangentialAccelMax", true},
    {&qimParticleParameters::pAddTangentialAccel, "pAddTangentialAccel", true},
    {&qimParticleParameters::pSize, "pSize", true},
    {&qimParticleParameters::pSizeProportion, "pSizeProportion", false},
    {&qimParticleParameters::pSizeVar, "pSizeVar", true},
    {&qimParticleParameters::pSpin, "pSpin", true},
    {&qimParticleParameters::pSpinVar, "pSpinVar", true},
};

// Read and written after the colour graph; version 10 lacks eEmitterAng.
const GraphField kGraphsAfterColor[] = {
    {&qimParticleParameters::pAlpha, "pAlpha", true},
    {&qimParticleParameters::pFPS, "pFPS", true},
    {&qimParticleParameters::eEmission, "eEmission", true},
    {&qimParticleParameters::eDirection, "eDirection", true},
    {&qimParticleParameters::eSpread, "eSpread", true},
    {&qimParticleParameters::eSpeedMin, "eSpeedMin", true},
    {&qimParticleParameters::eSpeedMax, "eSpeedMax", true},
    {&qimParticleParameters::eEmitterW, "eEmitterW", true},
    {&qimParticleParameters::eEmitterH, "eEmitterH", true},
    {&qimParticleParameters::eEmitterAng, "eEmitterAng", false},
    {&qimParticleParameters::eMoveSize1, "eMoveSize1", true},
    {&qimParticleParameters::eMoveSize2, "eMoveSize2", true},
    {&qimParticleParameters::eMoveAngle, "eMoveAngle", true},
    {&qimParticleParameters::eMoveSpeed, "eMoveSpeed", true},
};

// Resets the graph to one default point and mode 0, then sets that point's value; its time stays
// 0.
void OnePoint(sysPar& graph, float value) {
    graph = sysPar{};
    graph.points[0].value = value;
}

// Wraps the resource reader with two sticky states, the first fault and whether the file ran out;
// callers keep reading after either, and once the file has ended every read yields its fallback.
class SpsfReader {
public:
    explicit SpsfReader(ResourceMemoryReader& file) : file_(file) {}

    // The first fault, for the log line; empty while the file is sound.
    const std::string& Fault() const { return fault_; }
    // Only the first fault is kept, so the log names the earliest problem.
    void Fail(const std::string& fault) {
        if (fault_.empty()) fault_ = fault;
    }
    // The file ended before a field it should hold.
    bool Ended() const { return ended_; }

    // The next number; `keep` when the file has no whole number left, and from then on.
    template <class T>
    T Number(T keep = T{}) {
        uint8_t bytes[sizeof(T)] = {};
        // Once ended_ is set no bytes are taken; e.g. a float with 3 bytes left consumes them,
        // returns keep and ends the file for every later field.
        if (ended_ || !file_.Read(bytes, sizeof bytes)) {
            ended_ = true;
            return keep;
        }
        Bits<T> bits = 0;
        // Highest byte first, shifting up each step: bytes 34 12 for a uint16_t give 0x1234 on any
        // host.
        for (size_t i = sizeof(T); i-- > 0;) bits = static_cast<Bits<T>>((bits << 8) | bytes[i]);
        T value;
        // The assembled bit pattern is copied into T, which gives floats and signed types their
        // value.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The older version's doubles, narrowed without leaving a float's range.
    float Narrowed(float keep) {
        const double value = Number<double>(keep);
        // A NaN stays NaN; infinities and finite values beyond float range clamp, e.g. 1e39 gives
        // FLT_MAX and -1e39 gives -FLT_MAX.
        if (std::isnan(value)) return static_cast<float>(value);
        if (value > FLT_MAX) return FLT_MAX;
        if (value < -FLT_MAX) return -FLT_MAX;
        return static_cast<float>(value);
    }

    // A colour stored as a double: truncated towards zero, clamped to 32 bits.
    uint32_t NarrowedColor(uint32_t keep) {
        const double value = Number<double>(keep);
        // Negative values, zero and NaN all give 0, since any comparison with NaN is false.
        if (!(value > 0.0)) return 0;
        // At or above the 32-bit maximum, e.g. 5e9, the result saturates; a keep of 0xFFFFFFFF
        // converts exactly and lands here too.
        if (value >= 4294967295.0) return 0xFFFFFFFFu;
        // The conversion truncates toward zero: 16711680.9 gives 0x00FF0000.
        return static_cast<uint32_t>(value);
    }

    // Mode and count; false when the count does not fit a graph.
    bool RecordHead(uint8_t& mode, uint8_t& count, const char* name) {
        mode = Number<uint8_t>();
        count = Number<uint8_t>();
        // kGraphPoints is 50: 50 points are accepted, 51 refused.
        if (count > kGraphPoints) {
            Fail(std::string("graph ") + name + " has " + std::to_string(count) + " points, more than " +
                 std::to_string(kGraphPoints));
            return false;
        }
        // An earlier fault also answers false, so once reading has gone astray no later graph
        // takes points from the stream.
        return fault_.empty();
    }

    void Graph(uint16_t version, sysPar& graph, const char* name) {
        // Reset first so a refused graph, or one with count 0, holds the default (0, 0) point.
        graph = sysPar{};
        uint8_t mode = 0, count = 0;
        if (!RecordHead(mode, count, name)) return;
        graph.mode = mode;
        // Each point's own zero is its keep, so points past the file's end stay 0.
        for (int i = 0; i < count; ++i) {
            sysParPoint& p = graph.points[i];
            if (version == kVersion10) {
                p.value = Narrowed(p.value);
                p.time = Narrowed(p.time);
            } else {
                p.value = Number<float>(p.value);
                p.time = Number<float>(p.time);
            }
        }
        // A stored count of 0 becomes 1, so the graph always has its reset point.
        graph.count = count ? count : 1;
    }

    // Same layout as Graph with a colour in place of each value: a double in version 10, 32 bits
    // in version 11.
    void Colors(uint16_t version, sysCol& graph) {
        graph = sysCol{};
        uint8_t mode = 0, count = 0;
        if (!RecordHead(mode, count, "pColor")) return;
        graph.mode = mode;
        for (int i = 0; i < count; ++i) {
            sysColPoint& p = graph.points[i];
            if (version == kVersion10) {
                p.color = NarrowedColor(p.color);
                p.time = Narrowed(p.time);
            } else {
                p.color = Number<uint32_t>(p.color);
                p.time = Number<float>(p.time);
            }
        }
        graph.count = count ? count : 1;
    }

    // A length and that many UTF-16 units, each narrowed to its low byte.
    void Name(char (&field)[kParticleNameSize], const char* what) {
        const uint8_t length = Number<uint8_t>();
        // kParticleNameSize is 64, so up to 63 units fit beside the terminating zero; a length of
        // 64 is refused.
        if (length >= kParticleNameSize) {
            Fail(std::string(what) + " of " + std::to_string(length) + " characters is longer than " +
                 std::to_string(kParticleNameSize - 1));
            return;
        }
        // Cleared only once the length passes, so a zero always follows the last unit.
        std::memset(field, 0, sizeof field);
        // The high byte of each unit is dropped, so 0x0041 and 0x0141 both give 'A'; units past
        // the end read 0.
        for (int i = 0; i < length; ++i) field[i] = static_cast<char>(Number<uint16_t>(0) & 0xFF);
    }

private:
    ResourceMemoryReader& file_;
    std::string fault_;
    bool ended_ = false;
};

// Reads the whole block; the reader's fault says what was wrong.
void ReadBlock(SpsfReader& in, uint16_t version, qimParticleParameters& info) {
    // Header fields in file order, each with the block's current value as fallback, so an early
    // end leaves defaults; any nonzero flag byte reads as true.
    info.gBlendmode = in.Number<uint8_t>(info.gBlendmode);
    info.gFrame = in.Number<int16_t>(info.gFrame);
    info.pUnlimited = in.Number<uint8_t>(info.pUnlimited ? 1 : 0) != 0;
    info.eLifetime = in.Number<float>(info.eLifetime);
    info.eContinuous = in.Number<uint8_t>(info.eContinuous ? 1 : 0) != 0;
    info.ePartLimit = in.Number<int16_t>(info.ePartLimit);
    info.eEmitterType = in.Number<uint8_t>(info.eEmitterType);
    info.eMoveType = in.Number<uint8_t>(info.eMoveType);
    // Version 10 has no byte here: the field becomes 0 and nothing is consumed.
    info.eDirDiscretization = version == kVersion10 ? 0 : in.Number<uint8_t>(info.eDirDiscretization);
    // Checked after the header, which has been read in the version-11 layout by then; the fault
    // stops the block before any graph.
    if (version != kVersion10 && version != kVersion11 && !in.Ended()) {
        in.Fail("unknown version " + std::to_string(version));
        return;
    }
    // Version-10 files lack these two graphs: they get single-point graphs with these values and
    // the loops below skip them.
    if (version == kVersion10) {
        OnePoint(info.pSizeProportion, 1.0f);
        OnePoint(info.eEmitterAng, 6.2831855f);
    }
    for (const GraphField& graph : kGraphsBeforeColor)
        if (version != kVersion10 || graph.inVersion10) in.Graph(version, info.*graph.par, graph.name);
    // The colour graph sits between the two tables in the file.
    in.Colors(version, info.pColor);
    for (const GraphField& graph : kGraphsAfterColor)
        if (version != kVersion10 || graph.inVersion10) in.Graph(version, info.*graph.par, graph.name);
    in.Name(info.emitterImage, "emitter image name");
    in.Name(info.movePath, "move path name");
}

// Writes the bit pattern low byte first, the inverse of Number: 0x1234 as uint16_t gives bytes 34
// 12.
template <class T>
void Put(std::string& out, T value) {
    Bits<T> bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void PutGraph(std::string& out, const sysPar& graph) {
    Put<uint8_t>(out, graph.mode);
    // Clamped to kGraphPoints so the output never trips RecordHead's limit; a count of 0 is
    // written as 0 and reads back as 1.
    const uint8_t count = graph.count > kGraphPoints ? kGraphPoints : graph.count;
    Put<uint8_t>(out, count);
    for (int i = 0; i < count; ++i) {
        Put<float>(out, graph.points[i].value);
        Put<float>(out, graph.points[i].time);
    }
}

void PutName(std::string& out, const char (&name)[kParticleNameSize]) {
    // At most 63 characters even with no terminator, as Name accepts.
    const size_t length = strnlen(name, kParticleNameSize - 1);
    Put<uint8_t>(out, static_cast<uint8_t>(length));
    // Through uint8_t, bytes above 0x7F become units 0x0080 to 0x00FF rather than sign-extended
    // ones, and Name's narrowing gives the same char back.
    for (size_t i = 0; i < length; ++i) Put<uint16_t>(out, static_cast<uint8_t>(name[i]));
}

}  // namespace

void qimParticleSystem::SetDefaults(qimParticleParameters& info) { info = qimParticleParameters{}; }

void qimParticleSystem::PrepareGraphs(qimParticleParameters& info) {
    auto prepare = [](sysPar& graph) {
        graph.index = 0;
        graph.value = graph.points[0].value;
        const float span = graph.points[1].time - graph.points[0].time;
        // Value change per unit time, e.g. value 2 at time 0 and 6 at time 0.5 give 8.
        graph.slope = (graph.points[1].value - graph.points[0].value) / span;
    };
    for (const GraphField& graph : kGraphsBeforeColor) prepare(info.*graph.par);
    for (const GraphField& graph : kGraphsAfterColor) prepare(info.*graph.par);
    info.pColor.index = 0;
    const uint32_t color = info.pColor.points[0].color;
    // From 0x00RRGGBB with the top byte ignored: 0x00FF8000 gives red 255, green 128, blue 0.
    info.pColor.red = static_cast<float>((color >> 16) & 0xFF);
    info.pColor.green = static_cast<float>((color >> 8) & 0xFF);
    info.pColor.blue = static_cast<float>(color & 0xFF);
}

// Parses into a local block and copies it into info only when no fault was found, so a missing,
// foreign or damaged file leaves info untouched.
EParticleFileRead qimParticleSystem::ReadParticleFile(const std::string& fileName, qimParticleParameters& info) {
    // The log has no line for a file that gives no parameters; the author is told which and why.
    const auto unused = [&](EParticleFileRead result, const std::string& why) {
        CLog::Instance().WarningToStandardErrorOnly(why + "; its particle system has default parameters and emits nothing.");
        return result;
    };
    ResourceMemoryReader file;
    if (!file.Open(fileName)) return unused(EParticleFileRead::Missing, "Particle file " + fileName + " is not there");
    char magic[4] = {};
    uint16_t version = 0;
    SpsfReader in(file);
    // Read straight from the file, not through SpsfReader; fewer than 4 bytes count as not a
    // particle file.
    const bool read = file.Read(magic, sizeof magic);
    if (read && std::memcmp(magic, "SPSF", 4) == 0) {
        version = in.Number<uint16_t>();
    } else if (read && std::memcmp(magic, "SPS1", 4) == 0) {
        // The 16-bit field after this magic is consumed and not used.
        in.Number<uint16_t>();
        version = kVersion10;
    } else {
        return unused(EParticleFileRead::Missing,
                      "Particle file " + fileName + " is not a particle file (it begins with neither SPSF nor SPS1)");
    }
    qimParticleParameters block;
    ReadBlock(in, version, block);
    if (!in.Fault().empty())
        return unused(EParticleFileRead::Damaged, "Damaged particle file " + fileName + ": " + in.Fault());
    // An early end without a fault is accepted and logged as a warning.
    if (in.Ended())
        CLog::Instance().Warning("Particle file " + fileName +
                                  " ends early: the fields past its end keep their defaults");
    info = block;
    return EParticleFileRead::Read;
}

bool qimParticleSystem::ReadSPSF(const std::string& fileName, qimParticleParameters& info) {
    return ReadParticleFile(fileName, info) == EParticleFileRead::Read;
}

// Writes version 11 in exactly the order ReadBlock reads it, graphs as floats and colours as 32
// bits.
std::string qimParticleSystem::WriteSPSF(const qimParticleParameters& info) {
    std::string out("SPSF");
    Put<uint16_t>(out, kVersion11);
    Put<uint8_t>(out, info.gBlendmode);
    Put<int16_t>(out, info.gFrame);
    Put<uint8_t>(out, info.pUnlimited ? 1 : 0);
    Put<float>(out, info.eLifetime);
    Put<uint8_t>(out, info.eContinuous ? 1 : 0);
    Put<int16_t>(out, info.ePartLimit);
    Put<uint8_t>(out, info.eEmitterType);
    Put<uint8_t>(out, info.eMoveType);
    Put<uint8_t>(out, info.eDirDiscretization);
    for (const GraphField& graph : kGraphsBeforeColor) PutGraph(out, info.*graph.par);
    Put<uint8_t>(out, info.pColor.mode);
    const uint8_t colors = info.pColor.count > kGraphPoints ? kGraphPoints : info.pColor.count;
    Put<uint8_t>(out, colors);
    for (int i = 0; i < colors; ++i) {
        Put<uint32_t>(out, info.pColor.points[i].color);
        Put<float>(out, info.pColor.points[i].time);
    }
    for (const GraphField& graph : kGraphsAfterColor) PutGraph(out, info.*graph.par);
    PutName(out, info.emitterImage);
    PutName(out, info.movePath);
    return out;
}

}  // namespace OstrinEngine
