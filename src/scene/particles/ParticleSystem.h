#pragma once
// One particle effect: an emitter that may move, spawning particles at a rate its graphs set,
// moving each with its own speeds and accelerations and drawing each as one frame of a shared
// animation, tinted, rotated and scaled. Its particle records are allocated once, with the
// system; a dying particle is replaced by the last live one, so live records stay in front.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "core/gfx/ColorRGB.h"
#include "core/gfx/Rect.h"
#include "scene/particles/ParticleSystemInfo.h"
#include "scene/particles/Spline.h"

namespace OstrinEngine {

class ostAnimation;
class ResourceMemoryReader;

struct qimParticle {
    float x, y;
    float directionX, directionY;
    float driftX, driftY;
    float speed, addSpeed;
    float directionAngle, directionOffset;
    uint8_t addSpeedIndex, directionIndex;
    float frameRate;
    float framePhase;  // frames passed at the particle's own frame rate
    int32_t frame;
    uint8_t frameRateIndex;
    float radialAccel, addRadialAccel, tangentialAccel, addTangentialAccel, gravity, addGravity;
    uint8_t addRadialIndex, addTangentialIndex, addGravityIndex;
    float spin, spinAtBirth, size, sizeAtBirth;
    uint8_t spinIndex, sizeIndex;
    ostColorRGB color;
    float alpha, red, green, blue;
    uint8_t colorIndex, alphaIndex;
    float age, life;
};

// What reading a particle file came to.
enum class EParticleFileRead { Read, Missing, Damaged };

// An entity owns its system; scripts reach it, and its parameters, through weak handles.
class qimParticleSystem : public CWeakTarget {
public:
    static constexpr int kMaxParticles = 10000;
    static constexpr float kNotEmitting = -2.0f, kEndless = -1.0f;

    // Reads the particle file (defaults when it cannot be read) and takes a copy of the
    // animation; the system does not emit until Fire.
    qimParticleSystem(const std::string& fileName, const ostAnimation* animation);
    // From a parameter block in memory.
    qimParticleSystem(const qimParticleSystemInfo& info, const ostAnimation* animation);
    qimParticleSystem(const qimParticleSystem& other);
    qimParticleSystem& operator=(const qimParticleSystem& other);
    ~qimParticleSystem();

    // The parameters; assigning them takes a copy of their picture, not the picture itself.
    qimParticleSystemInfo info;

    void Fire();
    void FireAt(float x, float y);
    void Stop(bool killParticles = false);
    void MoveTo(float x, float y, bool moveParticles = false);
    void Transpose(float x, float y) {
        transposeX_ = x;
        transposeY_ = y;
    }
    void GetTransposition(float* x, float* y) const;
    void TrackBoundingBox(bool track) { trackBox_ = track; }
    ostRect* GetBoundingBox(ostRect* rect) const;
    // Takes effect only while the current scale is 0 or more.
    void SetScale(float scale);
    float GetScale() const { return scale_; }
    int GetParticlesAlive() const { return alive_; }
    float GetAge() const { return age_; }
    float GetGraphTime() const { return graphTime_; }
    void GetPosition(float* x, float* y) const;
    // Live particles, packed at the front.
    const qimParticle* GetParticles() const { return particles_.get(); }

    void Update(float dt);
    void Render();
    void RenderWithAlpha(float factor);
    // Debug drawing of the emitter image at the emitter.
    void RenderEmitterImage();

    // Particle files. ReadSPSF fills the block only when the whole file is sound; a missing,
    // unrecognised or damaged file leaves it as it was (standard error says why).
    static bool ReadSPSF(const std::string& fileName, qimParticleParameters& info);
    static EParticleFileRead ReadParticleFile(const std::string& fileName, qimParticleParameters& info);
    // The block as a version-11 file.
    static std::string WriteSPSF(const qimParticleParameters& info);
    static void SetDefaults(qimParticleParameters& info);
    static void PrepareGraphs(qimParticleParameters& info);

private:
    struct ImagePixels {
        ostTexture texture = nullptr;
        std::vector<uint32_t> pixels;  // row pitch = the texture's width
        int pitch = 0, rows = 0;         // the texture's size
        int width = 0, height = 0;       // the image's own size
        size_t opaque = 0;               // pixels of non-zero alpha inside the image
        // Empty outside the image.
        uint32_t At(int x, int y) const;
        void Free(OST* core);
    };

    void Build();
    void ClearRecords();
    void ResetGraphs();
    void LoadImages();
    bool LoadImage(const char* name, ImagePixels& image);
    void LoadEmitterImage();
    void LoadMoveImage();
    void LoadMoveSpline();

    void UpdateSystemGraphs(float dt);
    void UpdateParticleGraphs(qimParticle& p, float dt);
    void UpdateParticles(float dt);
    void Emit(float dt);
    void EmitterOffset(float& x, float& y);
    void RenderParticles(float alphaFactor, bool withAlpha);

    // Emitter movement.
    void ResetMovement();
    void MoveEmitter(float dt);
    void MovementOffset(float& x, float& y);
    void FindTraceStart();
    void TraceStep();

    CoreReference core_;
    float residue_ = 0.0f;
    float graphTime_ = kNotEmitting;
    float age_ = 0.0f;
    float prevX_ = 0.0f, prevY_ = 0.0f, curX_ = 0.0f, curY_ = 0.0f;
    float transposeX_ = 0.0f, transposeY_ = 0.0f;
    float scale_ = 1.0f;
    int alive_ = 0;
    ostRect box_;
    bool trackBox_ = false;
    std::unique_ptr<qimParticle[]> particles_;

    float bounceX_ = 0.0f, bounceY_ = 0.0f;
    int32_t bounceDirX_ = 1, bounceDirY_ = 1;
    float movePhase_ = 0.0f;
    double splineX_ = 0.0, splineY_ = 0.0;

    ImagePixels emitter_;
    ImagePixels tracer_;
    int32_t traceX_ = 0, traceY_ = 0, traceStepX_ = 0, traceStepY_ = 0, traceStartX_ = 0, traceStartY_ = 0;
    bool traceRepeat_ = false;
    qimSpline movePath_;
};

}  // namespace OstrinEngine
