/*
 * Makes particle systems for tests from parameter blocks filled in memory. SetGraph and SetValue
 * fill one graph, and PointEmitter builds a starting block that a test changes before handing it
 * to Make. Every system made there draws with the fixture's one 8 x 8 picture.
 */
#pragma once
// Particle systems built from parameter blocks in memory, on the core over the fakes.
#include <initializer_list>
#include <memory>
#include <utility>

#include "CoreTestFixture.h"
#include "core/gfx/Animation.h"
#include "scene/particles/ParticleSystem.h"

namespace OstrinEngine::testing {

// The graph is reset first, so points and the mode from an earlier setting do not survive a
// shorter list.
inline void SetGraph(sysPar& graph, std::initializer_list<std::pair<float, float>> points, uint8_t mode = 0) {
    graph = sysPar{};
    graph.mode = mode;
    graph.count = static_cast<uint8_t>(points.size());
    int i = 0;
    for (const auto& [value, time] : points) graph.points[i++] = {value, time};
}

inline void SetValue(sysPar& graph, float value) { SetGraph(graph, {{value, 0.0f}}); }

class ParticleFixture : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(Start(true, false));
        // A fixed seed makes each run draw the same random numbers, so emission repeats from test
        // to test.
        core->Random_Seed(1234);
        picture = std::make_unique<ostAnimation>(nullptr, 4, 0.0f, 0.0f, 0.0f, 8.0f, 8.0f);
    }
    void TearDown() override {
        // Systems from Make hold a raw pointer to this picture, so a test must drop them before
        // TearDown.
        picture.reset();
        CoreFixture::TearDown();
    }

    // Endless emission from a point, particles living 100 s, flying up at 100 px/s, opaque
    // white, size 1.
    static qimParticleSystemInfo PointEmitter(float perSecond) {
        qimParticleSystemInfo info;
        qimParticleSystem::SetDefaults(info);
        info.eLifetime = -1.0f;
        info.ePartLimit = 10000;
        info.eEmitterType = EMITTER_RECT;
        SetValue(info.eEmission, perSecond);
        SetValue(info.pLifeMin, 100.0f);
        SetValue(info.pLifeMax, 100.0f);
        SetValue(info.eSpeedMin, 100.0f);
        SetValue(info.eSpeedMax, 100.0f);
        SetValue(info.pSize, 1.0f);
        SetValue(info.pSizeProportion, 1.0f);
        SetValue(info.pAlpha, 255.0f);
        // Only the first point's colour is replaced; the colour graph's other settings stay as
        // SetDefaults left them.
        info.pColor.points[0].color = 0x00FFFFFF;
        return info;
    }

    std::unique_ptr<qimParticleSystem> Make(const qimParticleSystemInfo& info) {
        return std::make_unique<qimParticleSystem>(info, picture.get());
    }

    static std::pair<float, float> Position(const qimParticleSystem& system) {
        std::pair<float, float> p;
        system.GetPosition(&p.first, &p.second);
        return p;
    }

    std::unique_ptr<ostAnimation> picture;
};

}  // namespace OstrinEngine::testing
