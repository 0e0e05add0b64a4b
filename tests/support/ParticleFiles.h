#pragma once
// Particle files for tests, written byte by byte the way the files are laid out (little-endian,
// packed), independently of the engine's own writer.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scene/particles/ParticleSystemInfo.h"

namespace OstrinEngine::testing {

class ByteWriter {
public:
    ByteWriter& U8(uint8_t v) {
        bytes.push_back(static_cast<char>(v));
        return *this;
    }
    ByteWriter& U16(uint16_t v) { return Little(v, 2); }
    ByteWriter& I16(int16_t v) { return Little(static_cast<uint16_t>(v), 2); }
    ByteWriter& U32(uint32_t v) { return Little(v, 4); }
    ByteWriter& I32(int32_t v) { return Little(static_cast<uint32_t>(v), 4); }
    ByteWriter& F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return Little(bits, 4);
    }
    ByteWriter& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return Little(bits, 8);
    }
    ByteWriter& Text(const std::string& text) {
        bytes += text;
        return *this;
    }
    // A name: its length, then UTF-16 code units.
    ByteWriter& Name(const std::vector<uint16_t>& units) {
        U8(static_cast<uint8_t>(units.size()));
        for (uint16_t unit : units) U16(unit);
        return *this;
    }

    std::string bytes;

private:
    ByteWriter& Little(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
};

inline std::vector<uint16_t> Units(const std::string& text) { return {text.begin(), text.end()}; }

using GraphPoints = std::vector<std::pair<double, double>>;

// The graphs in file order, as (name, present in the older version).
inline const std::vector<std::pair<const char*, bool>>& FileGraphs() {
    static const std::vector<std::pair<const char*, bool>> graphs = {
        {"pLifeMin", true},       {"pLifeMax", true},       {"pAddSpeed", true},
        {"pGravityMin", true},    {"pGravityMax", true},    {"pAddGravity", true},
        {"pRadialAccelMin", true}, {"pRadialAccelMax", true}, {"pAddRadialAccel", true},
        {"pTangentialAccelMin", true}, {"pTangentialAccelMax", true}, {"pAddTangentialAccel", true},
        {"pSize", true},          {"pSizeProportion", false}, {"pSizeVar", true},
        {"pSpin", true},          {"pSpinVar", true},       {"pColor", true},
        {"pAlpha", true},         {"pFPS", true},           {"eEmission", true},
        {"eDirection", true},     {"eSpread", true},        {"eSpeedMin", true},
        {"eSpeedMax", true},      {"eEmitterW", true},      {"eEmitterH", true},
        {"eEmitterAng", false},   {"eMoveSize1", true},     {"eMoveSize2", true},
        {"eMoveAngle", true},     {"eMoveSpeed", true}};
    return graphs;
}

// The points every graph of the sample file gets: graph i has (i % 3) + 1 points, each
// value and time made of i and the point's number; the colour graph holds colours.
inline GraphPoints SamplePoints(size_t graph) {
    GraphPoints points;
    for (size_t k = 0; k <= graph % 3; ++k) {
        const bool color = std::string(FileGraphs()[graph].first) == "pColor";
        points.push_back({color ? static_cast<double>(0x00102030u + 0x00010101u * k) : 1.5 * graph + k,
                          0.25 * static_cast<double>(k)});
    }
    return points;
}

struct SampleHeader {
    uint8_t blend = 3;
    int16_t frame = -2;
    uint8_t unlimited = 1;
    float lifetime = 2.5f;
    uint8_t continuous = 1;
    int16_t partLimit = 300;
    uint8_t emitterType = 1, moveType = 4, dirDiscretization = 6;
};

// The sample file in the current version; asVersion10 gives what the older file reads as:
// no direction steps, size proportion 1 and an emitter angle of a full turn.
inline std::string SampleVersion11(const std::string& emitter = "Spark.png", const std::string& path = "Loop.spl",
                                   bool asVersion10 = false) {
    SampleHeader h;
    if (asVersion10) h.dirDiscretization = 0;
    ByteWriter w;
    w.Text("SPSF").U16(11).U8(h.blend).I16(h.frame).U8(h.unlimited).F32(h.lifetime).U8(h.continuous);
    w.I16(h.partLimit).U8(h.emitterType).U8(h.moveType).U8(h.dirDiscretization);
    for (size_t g = 0; g < FileGraphs().size(); ++g) {
        const std::string name = FileGraphs()[g].first;
        if (asVersion10 && !FileGraphs()[g].second) {
            w.U8(0).U8(1).F32(name == "pSizeProportion" ? 1.0f : 6.2831855f).F32(0.0f);
            continue;
        }
        const GraphPoints points = SamplePoints(g);
        const bool color = name == "pColor";
        w.U8(static_cast<uint8_t>(g % 2)).U8(static_cast<uint8_t>(points.size()));
        for (const auto& [value, time] : points) {
            if (color)
                w.U32(static_cast<uint32_t>(value));
            else
                w.F32(static_cast<float>(value));
            w.F32(static_cast<float>(time));
        }
    }
    w.Name(Units(emitter)).Name(Units(path));
    return w.bytes;
}

// The same parameters in the older version: no direction steps, no size proportion and no
// emitter angle, doubles for the points.
inline std::string SampleVersion10(const char* magic = "SPSF") {
    const SampleHeader h;
    ByteWriter w;
    w.Text(magic).U16(10).U8(h.blend).I16(h.frame).U8(h.unlimited).F32(h.lifetime).U8(h.continuous);
    w.I16(h.partLimit).U8(h.emitterType).U8(h.moveType);
    for (size_t g = 0; g < FileGraphs().size(); ++g) {
        if (!FileGraphs()[g].second) continue;
        const GraphPoints points = SamplePoints(g);
        w.U8(static_cast<uint8_t>(g % 2)).U8(static_cast<uint8_t>(points.size()));
        for (const auto& [value, time] : points) w.F64(value).F64(time);
    }
    w.Name(Units("Spark.png")).Name(Units("Loop.spl"));
    return w.bytes;
}

}  // namespace OstrinEngine::testing
