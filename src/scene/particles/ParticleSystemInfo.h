#pragma once
// The parameters of a particle system: scalars and graphs, each graph a short list of
// (value, time) points followed over the system's emission time or over each particle's life.
#include <cstdint>
#include <memory>

#include "util/WeakHandle.h"

namespace OstrinEngine {

class ostAnimation;

constexpr int kGraphPoints = 50;
constexpr int kParticleNameSize = 64;  // 63 characters and the terminating zero

struct sysParPoint {
    float value = 0.0f;
    float time = 0.0f;
};

// A parameter graph. mode 0: follows the system's time (point times are fractions of
// eLifetime); otherwise each particle follows it over its own life.
struct sysPar {
    sysParPoint points[kGraphPoints];
    uint8_t index = 0;
    uint8_t count = 1;
    uint8_t mode = 0;
    float value = 0.0f;
    float slope = 0.0f;
};

struct sysColPoint {
    uint32_t color = 0;  // 0x00RRGGBB; the top byte is ignored
    float time = 0.0f;
};

struct sysCol {
    sysColPoint points[kGraphPoints];
    uint8_t index = 0;
    uint8_t count = 1;
    uint8_t mode = 0;
    float red = 0.0f, green = 0.0f, blue = 0.0f;  // 0..255
};

enum EEmitterType : uint8_t { EMITTER_ARC = 0, EMITTER_RECT = 1, EMITTER_IMAGE = 2 };
enum EMoveType : uint8_t { MOVE_NONE = 0, MOVE_ELLIPSE = 1, MOVE_BOUNCE = 2, MOVE_TRACE = 3, MOVE_SPLINE = 4 };

// Everything a particle file holds. Defaults: zeros, every graph one point (0, 0).
struct qimParticleParameters {
    int16_t gFrame = 0;
    uint8_t gBlendmode = 0;

    sysPar pLifeMin, pLifeMax;
    bool pUnlimited = false;
    sysPar pAddSpeed;
    sysPar pGravityMin, pGravityMax, pAddGravity;
    sysPar pRadialAccelMin, pRadialAccelMax, pAddRadialAccel;
    sysPar pTangentialAccelMin, pTangentialAccelMax, pAddTangentialAccel;
    sysPar pSize, pSizeVar, pSizeProportion;
    sysPar pSpin, pSpinVar;
    sysCol pColor;
    sysPar pAlpha;
    sysPar pFPS;

    sysPar eEmission;
    float eLifetime = 0.0f;
    bool eContinuous = false;
    int16_t ePartLimit = 0;
    uint8_t eDirDiscretization = 0;
    sysPar eDirection, eSpread;
    sysPar eSpeedMin, eSpeedMax;
    uint8_t eEmitterType = EMITTER_ARC;
    sysPar eEmitterW, eEmitterH, eEmitterAng;
    uint8_t eMoveType = MOVE_NONE;
    sysPar eMoveSize1, eMoveSize2, eMoveAngle, eMoveSpeed;

    char emitterImage[kParticleNameSize] = {};
    char movePath[kParticleNameSize] = {};
};

// The parameters and the system's own copy of the particle picture.
class qimParticleSystemInfo : public qimParticleParameters, public CWeakTarget {
public:
    qimParticleSystemInfo();
    // The picture belongs to one block: a copy, or a block assigned from another, takes a
    // picture of its own, so two systems never own one animation.
    qimParticleSystemInfo(const qimParticleSystemInfo& other);
    qimParticleSystemInfo& operator=(const qimParticleSystemInfo& other);
    ~qimParticleSystemInfo();

    // A copy of the animation (none for null) replaces the block's own.
    void SetParticle(const ostAnimation* animation);

    std::unique_ptr<ostAnimation> gParticle;
};

}  // namespace OstrinEngine
