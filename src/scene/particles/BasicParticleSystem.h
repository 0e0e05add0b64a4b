#pragma once
// The core's small particle system: a fixed parameter block of 128 bytes read from a particle
// resource file and up to 500 particles whose size, spin and colour change linearly over their
// lives. "Particle" resources of resource scripts are made of it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/CoreReference.h"
#include "core/gfx/ColorRGB.h"
#include "core/gfx/Rect.h"

namespace OstrinEngine {

class ostSprite;

// The parameter block; in a file, 128 bytes, little-endian (the sprite's 4 bytes are not read).
struct ostParticleSystemInfo {
    static constexpr size_t kFileSize = 128;

    ostSprite* sprite = nullptr;
    int32_t emission = 0;  // particles per second
    float lifetime = 0.0f;  // seconds of emission; -1 endless
    float particleLifeMin = 0.0f, particleLifeMax = 0.0f;
    float direction = 0.0f, spread = 0.0f;
    bool relative = false;
    float speedMin = 0.0f, speedMax = 0.0f;
    float gravityMin = 0.0f, gravityMax = 0.0f;
    float radialAccelMin = 0.0f, radialAccelMax = 0.0f;
    float tangentialAccelMin = 0.0f, tangentialAccelMax = 0.0f;
    float sizeStart = 0.0f, sizeEnd = 0.0f, sizeVar = 0.0f;
    float spinStart = 0.0f, spinEnd = 0.0f, spinVar = 0.0f;
    ostColorRGB colorStart, colorEnd;  // a negative start red keeps the sprite's own colour
    float colorVar = 0.0f, alphaVar = 0.0f;

    // The block from the first 128 bytes of a file; false when there are fewer.
    bool FromBytes(const uint8_t* data, size_t size);
};

struct ostParticle {
    float x, y, motionX, motionY;
    float gravity, radialAccel, tangentialAccel;
    float spin, spinDelta, size, sizeDelta;
    ostColorRGB color, colorDelta;
    float age, life;
};

class ostBasicParticleSystem {
public:
    static constexpr int kMaxParticles = 500;

    // Read from the particle file; all zero (never emitting) when it cannot be read or is
    // shorter than a parameter block, which is logged.
    ostBasicParticleSystem(const std::string& fileName, ostSprite* sprite);
    explicit ostBasicParticleSystem(const ostParticleSystemInfo& info);
    ostBasicParticleSystem(const ostBasicParticleSystem& other) = default;
    ostBasicParticleSystem& operator=(const ostBasicParticleSystem& other) = default;

    bool IsLoaded() const { return loaded_; }

    ostParticleSystemInfo info;

    void Fire();
    void FireAt(float x, float y);
    void Stop(bool killParticles = false);
    void MoveTo(float x, float y);
    void Transpose(float x, float y) {
        transposeX_ = x;
        transposeY_ = y;
    }
    void SetScale(float scale) { scale_ = scale; }
    void TrackBoundingBox(bool track) { updateBox_ = track; }
    // The box times the scale.
    ostRect* GetBoundingBox(ostRect* rect) const;
    int GetParticlesAlive() const { return alive_; }
    float GetAge() const { return age_; }
    float GetResidue() const { return residue_; }
    void GetPosition(float* x, float* y) const;
    const ostParticle* GetParticles() const { return particles_.data(); }

    void Update(float dt);
    void Render();
    void RenderWithAlpha(float factor);

private:
    void Reset();
    void Draw(float alphaFactor);

    CoreReference core_;
    bool loaded_ = false;
    float age_ = -2.0f;
    float residue_ = 0.0f;
    float prevX_ = 0.0f, prevY_ = 0.0f, x_ = 0.0f, y_ = 0.0f;
    float transposeX_ = 0.0f, transposeY_ = 0.0f;
    float scale_ = 1.0f;
    int alive_ = 0;
    ostRect box_;
    bool updateBox_ = false;
    std::vector<ostParticle> particles_;
};

}  // namespace OstrinEngine
