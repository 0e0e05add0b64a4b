/*
 * Runs one particle effect. The constructors load the parameters, and Build resets all runtime
 * state. Fire starts the graph clock. Each Update advances the system graphs, moves the emitter,
 * ages and moves the live particles, and then emits new ones between the emitter's previous and
 * current positions. graphTime_ also holds the state: kNotEmitting means no emission, kEndless
 * marks an endless effect, and zero or more counts seconds into the lifetime. Graphs in mode 0
 * follow that system clock; graphs in any other mode are followed by each particle over its own
 * life.
 */
#include "scene/particles/ParticleSystem.h"

#include <cmath>
#include <cstring>

#include "core/gfx/Animation.h"
#include "core/gfx/Vector.h"
#include "util/Log.h"

namespace OstrinEngine {

namespace {

// Blind draws for an opaque pixel of the emitter image before one is picked from the list of
// opaque pixels instead: a sparse image must not cost a frame.
constexpr int kImageDraws = 64;

// One step of a graph that follows the system's time (the current segment moves on when its
// end time is reached, else the value follows the slope).
// Points in use; a block filled in by hand may claim more than a graph holds.
int Count(uint8_t count) { return count > kGraphPoints ? kGraphPoints : count; }

// Point times are fractions of the lifetime, so the slope is per unit of fraction and is divided
// by lifetime to get a rate per second. Example: points (0, 0) and (0.5, 10) with lifetime 2 give
// a slope of 20, so the value rises 10 per second and reaches 10 at graphTime 1.
void FollowSystemTime(sysPar& g, float graphTime, float lifetime, float dt) {
    const int last = Count(g.count) - 1;
    // Non-zero modes are followed per particle in UpdateParticleGraphs, and a graph with a single
    // point has nothing to follow.
    if (g.mode != 0 || last < 1) return;
    // At most one point is passed per call, so a large dt that skips several points catches up one
    // point per frame.
    if (g.index < last && g.points[g.index + 1].time * lifetime <= graphTime) {
        ++g.index;
        g.value = g.points[g.index].value;
        g.slope = g.index < last ? (g.points[g.index + 1].value - g.points[g.index].value) /
                                       (g.points[g.index + 1].time - g.points[g.index].time)
                                 : 0.0f;
    }
    // Past the last point the value stays where it is.
    if (g.index < last) g.value += g.slope / lifetime * dt;
}

// Shift 16, 8 and 0 pick the red, green and blue bytes of a 0xRRGGBB value.
float Channel(uint32_t color, int shift) { return static_cast<float>((color >> shift) & 0xFF); }

// One step of a graph that a particle follows over its life T at age a; `from` is the value
// the current segment starts from.
void FollowLife(const sysPar& g, uint8_t& index, float& value, float from, float age, float life, float dt) {
    // From the last point on, the value holds.
    if (index + 1 >= Count(g.count)) return;
    const sysParPoint& next = g.points[index + 1];
    if (next.time * life <= age) {
        ++index;
        value = g.points[index].value;
    } else {
        // The rate is (next value − from) spread over the segment's share of the life. Example:
        // from 2 toward 6, with point times 0 and 0.5 and life 4, gives 4 / 2 = 2 per second.
        value += dt * (next.value - from) / (life * (next.time - g.points[index].time));
    }
}

// Same stepping as FollowLife, applied to the three channels; span is the particle's life, or the
// system lifetime when called from UpdateSystemGraphs.
void FollowColor(const sysCol& g, uint8_t& index, float& r, float& gr, float& b, float age, float span, float dt) {
    if (index + 1 >= Count(g.count)) return;
    const sysColPoint& now = g.points[index];
    const sysColPoint& next = g.points[index + 1];
    if (next.time * span <= age) {
        ++index;
        r = Channel(g.points[index].color, 16);
        gr = Channel(g.points[index].color, 8);
        b = Channel(g.points[index].color, 0);
    } else {
        // This is the share of the current segment covered by dt; each channel moves by that share
        // of its difference.
        const float scale = dt / ((next.time - now.time) * span);
        r += scale * (Channel(next.color, 16) - Channel(now.color, 16));
        gr += scale * (Channel(next.color, 8) - Channel(now.color, 8));
        b += scale * (Channel(next.color, 0) - Channel(now.color, 0));
    }
}

// Clamps to a byte and truncates: −1 gives 0, 12.7 gives 12, 300 gives 255. A NaN also fails the
// first test and gives 0.
uint32_t ChannelByte(float value) {
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
}

}  // namespace

// --- Construction -----------------------------------------------------------------------

qimParticleSystem::qimParticleSystem(const std::string& fileName, const ostAnimation* animation)
    : particles_(new qimParticle[kMaxParticles]()) {
    // Defaults come first, so a file that ReadSPSF rejects still leaves a complete block.
    SetDefaults(info);
    ReadSPSF(fileName, info);
    // The picture is attached before Build, which sets its frame and blend mode.
    info.SetParticle(animation);
    Build();
}

qimParticleSystem::qimParticleSystem(const qimParticleSystemInfo& block, const ostAnimation* animation)
    : info(block), particles_(new qimParticle[kMaxParticles]()) {
    info.SetParticle(animation);
    Build();
}

// A copy takes the parameters (with a picture of its own) and starts like a new system.
qimParticleSystem::qimParticleSystem(const qimParticleSystem& other)
    : CWeakTarget(other), info(other.info), particles_(new qimParticle[kMaxParticles]()) {
    // Live particles are not copied: the copy gets a fresh buffer, and Build sets it to not
    // emitting with no particles.
    Build();
}

// The existing particle buffer is kept, and Build resets it, so live particles are discarded.
qimParticleSystem& qimParticleSystem::operator=(const qimParticleSystem& other) {
    if (this == &other) return *this;
    info = other.info;
    Build();
    return *this;
}

// The emitter and tracer images release their textures through the core they were loaded with.
qimParticleSystem::~qimParticleSystem() {
    emitter_.Free(core_.Get());
    tracer_.Free(core_.Get());
    movePath_.Clear();
}

// This is the common reset for every constructor and for assignment. It applies gFrame and
// gBlendmode to the picture, zeroes positions, the box, the emission remainder and the clocks,
// then calls ResetGraphs and LoadImages.
void qimParticleSystem::Build() {
    if (info.gParticle) {
        info.gParticle->SetFrame(info.gFrame);
        info.gParticle->SetBlendMode(info.gBlendmode);
    }
    alive_ = 0;
    prevX_ = prevY_ = curX_ = curY_ = 0.0f;
    transposeX_ = transposeY_ = 0.0f;
    box_.Clear();
    trackBox_ = false;
    residue_ = 0.0f;
    graphTime_ = kNotEmitting;
    scale_ = 1.0f;
    age_ = 0.0f;
    ResetGraphs();
    LoadImages();
}

// Zeroes every record in the buffer, not only the live ones; alive_ is left alone.
void qimParticleSystem::ClearRecords() { std::memset(static_cast<void*>(particles_.get()), 0, sizeof(qimParticle) * kMaxParticles); }

// Records are wiped first, then PrepareGraphs and ResetMovement run on the current parameters.
void qimParticleSystem::ResetGraphs() {
    ClearRecords();
    PrepareGraphs(info);
    ResetMovement();
}

// --- Control ----------------------------------------------------------------------------

void qimParticleSystem::Fire() {
    // An eLifetime of −1 sets kEndless, which is below zero, so Update neither advances the clock
    // nor ends emission on lifetime, yet Emit still runs.
    graphTime_ = info.eLifetime == -1.0f ? kEndless : 0.0f;
    age_ = 0.0f;
    ResetGraphs();
}

void qimParticleSystem::FireAt(float x, float y) {
    // Marking the system idle first makes MoveTo set the previous position to the new point, so
    // the first burst does not spread from the old place.
    graphTime_ = kNotEmitting;
    MoveTo(x, y, false);
    Fire();
}

// Without killParticles, live particles finish their lives; with it, they all vanish at once, and
// the box and graphs are reset.
void qimParticleSystem::Stop(bool killParticles) {
    graphTime_ = kNotEmitting;
    if (!killParticles) return;
    alive_ = 0;
    box_.Clear();
    ResetGraphs();
}

// With moveParticles, every live particle and the previous position shift by the same delta, so
// the existing trail moves rigidly. Otherwise the previous position becomes the current one, so
// this frame's emission covers the path between the old and new places.
void qimParticleSystem::MoveTo(float x, float y, bool moveParticles) {
    if (moveParticles) {
        const float dx = x - curX_, dy = y - curY_;
        for (int i = 0; i < alive_; ++i) {
            particles_[i].x += dx;
            particles_[i].y += dy;
        }
        prevX_ += dx;
        prevY_ += dy;
    } else if (graphTime_ == kNotEmitting) {
        // The next emission starts here instead of streaking from the old place.
        prevX_ = x;
        prevY_ = y;
    } else {
        prevX_ = curX_;
        prevY_ = curY_;
    }
    // The emitter movement's offset is added on top of the requested point.
    float offsetX = 0.0f, offsetY = 0.0f;
    MovementOffset(offsetX, offsetY);
    curX_ = x + offsetX;
    curY_ = y + offsetY;
}

void qimParticleSystem::GetTransposition(float* x, float* y) const {
    if (x) *x = transposeX_;
    if (y) *y = transposeY_;
}

void qimParticleSystem::GetPosition(float* x, float* y) const {
    if (x) *x = curX_;
    if (y) *y = curY_;
}

// Returns the pointer it was given, so a null rect gives null.
ostRect* qimParticleSystem::GetBoundingBox(ostRect* rect) const {
    if (rect) *rect = box_;
    return rect;
}

void qimParticleSystem::SetScale(float scale) {
    if (scale_ >= 0.0f) scale_ = scale;
}

// --- Update -----------------------------------------------------------------------------

void qimParticleSystem::Update(float dt) {
    // Example: lifetime 2, not continuous, clock 1.9 and dt 0.2. The clock reaches 2.1 and becomes
    // kNotEmitting; Update then returns at once if nothing is alive, otherwise it only moves the
    // existing particles. With eContinuous, the clock wraps to 0.1 instead, and the graphs
    // restart.
    const float lifetime = info.eLifetime;
    if (graphTime_ >= 0.0f) {
        graphTime_ += dt;
        age_ += dt;
        if (graphTime_ >= lifetime && !info.eContinuous) graphTime_ = kNotEmitting;
    }
    if (graphTime_ == kNotEmitting) {
        if (alive_ == 0) return;
    } else {
        UpdateSystemGraphs(dt);
    }
    if (lifetime <= graphTime_ && info.eContinuous) {
        graphTime_ -= lifetime;
        PrepareGraphs(info);
    }
    // The box is rebuilt each frame from the particles moved and emitted below.
    if (trackBox_) box_.Clear();
    MoveEmitter(dt);
    // In mode 0 the frame rate drives the shared animation; in other modes each particle advances
    // its own frame in UpdateParticleGraphs.
    if (info.pFPS.mode == 0 && info.gParticle) {
        info.gParticle->SetSpeed(info.pFPS.value);
        info.gParticle->Update(dt);
    }
    UpdateParticles(dt);
    // Emission comes after UpdateParticles, so newborn particles are not moved in the frame they
    // appear.
    if (graphTime_ != kNotEmitting) Emit(dt);
    // This frame's position becomes the start of the next frame's emission path.
    prevX_ = curX_;
    prevY_ = curY_;
}

void qimParticleSystem::UpdateSystemGraphs(float dt) {
    // Each listed graph advances only if it is in mode 0.
    const float g = graphTime_, l = info.eLifetime;
    for (sysPar* graph : {&info.pSize, &info.pSpin, &info.pAlpha, &info.pFPS, &info.eDirection, &info.pLifeMin,
                          &info.pLifeMax, &info.pGravityMin, &info.pGravityMax, &info.pRadialAccelMin,
                          &info.pRadialAccelMax, &info.pTangentialAccelMin, &info.pTangentialAccelMax,
                          &info.pSizeProportion, &info.eEmission, &info.eSpread, &info.eSpeedMin, &info.eSpeedMax,
                          &info.eEmitterW, &info.eEmitterH, &info.eEmitterAng, &info.eMoveSize1, &info.eMoveSize2,
                          &info.eMoveAngle, &info.eMoveSpeed})
        FollowSystemTime(*graph, g, l, dt);
    sysCol& color = info.pColor;
    // Colour is stepped separately because it holds three channels instead of one value.
    if (color.mode == 0) FollowColor(color, color.index, color.red, color.green, color.blue, g, l, dt);
}

// Graphs in a non-zero mode follow each particle's own age over its life. The four pAdd graphs are
// always followed per particle.
void qimParticleSystem::UpdateParticleGraphs(qimParticle& p, float dt) {
    const float a = p.age, t = p.life;
    if (info.pFPS.mode != 0) {
        FollowLife(info.pFPS, p.frameRateIndex, p.frameRate, info.pFPS.points[p.frameRateIndex].value, a, t, dt);
        // The particle's own clock through the frames: its frame rate may change over its life.
        if (p.frameRate > 0.0f && info.gParticle) {
            p.framePhase += p.frameRate * dt;
            const int frames = info.gParticle->GetFrames();
            // fmod wraps the phase into the frame count. Example: 8 frames and phase 19.5 give
            // 3.5, which is frame 3. With 0 frames fmod returns NaN, both comparisons fail, and
            // the frame is 0.
            const float phase = std::fmod(p.framePhase, static_cast<float>(frames));
            p.frame = phase >= 0.0f && phase < static_cast<float>(frames) ? static_cast<int32_t>(phase) : 0;
        }
    }
    if (info.pColor.mode != 0) {
        FollowColor(info.pColor, p.colorIndex, p.red, p.green, p.blue, a, t, dt);
        // Stored channels run from 0 to 255; the draw colour uses 0 to 1.
        p.color.r = p.red / 255.0f;
        p.color.g = p.green / 255.0f;
        p.color.b = p.blue / 255.0f;
    }
    if (info.pAlpha.mode != 0) {
        FollowLife(info.pAlpha, p.alphaIndex, p.alpha, info.pAlpha.points[p.alphaIndex].value, a, t, dt);
        p.color.a = p.alpha / 255.0f;
    }
    if (info.pSpin.mode != 0)
        FollowLife(info.pSpin, p.spinIndex, p.spin, p.spinIndex == 0 ? p.spinAtBirth : info.pSpin.points[p.spinIndex].value,
                   a, t, dt);
    if (info.pSize.mode != 0)
        FollowLife(info.pSize, p.sizeIndex, p.size, p.sizeIndex == 0 ? p.sizeAtBirth : info.pSize.points[p.sizeIndex].value,
                   a, t, dt);
    if (info.eDirection.mode != 0)
        FollowLife(info.eDirection, p.directionIndex, p.directionAngle, info.eDirection.points[p.directionIndex].value,
                   a, t, dt);
    FollowLife(info.pAddSpeed, p.addSpeedIndex, p.addSpeed, info.pAddSpeed.points[p.addSpeedIndex].value, a, t, dt);
    FollowLife(info.pAddGravity, p.addGravityIndex, p.addGravity, info.pAddGravity.points[p.addGravityIndex].value, a,
               t, dt);
    FollowLife(info.pAddRadialAccel, p.addRadialIndex, p.addRadialAccel,
               info.pAddRadialAccel.points[p.addRadialIndex].value, a, t, dt);
    FollowLife(info.pAddTangentialAccel, p.addTangentialIndex, p.addTangentialAccel,
               info.pAddTangentialAccel.points[p.addTangentialIndex].value, a, t, dt);
}

// Dead particles are replaced by the last live record. k is not advanced then, so the moved record
// is processed in this same pass.
void qimParticleSystem::UpdateParticles(float dt) {
    const bool particleDirection = info.eDirection.mode != 0;
    for (int k = 0; k < alive_;) {
        qimParticle& p = particles_[k];
        p.age += dt;
        // With pUnlimited, particles outlive their life.
        if (p.age >= p.life && !info.pUnlimited) {
            --alive_;
            p = particles_[alive_];
            continue;
        }
        ostVector r;
        // With a per-particle direction graph, addSpeed pushes along the particle's changing angle
        // while speed keeps the birth direction. Otherwise both push along the birth direction.
        // The radial unit vector is taken after this move here, and before it in the other branch.
        if (particleDirection) {
            const float angle = p.directionAngle + p.directionOffset;
            p.x += (p.directionX * p.speed + p.addSpeed * std::cos(angle)) * dt;
            p.y += (p.directionY * p.speed + p.addSpeed * std::sin(angle)) * dt;
            r = ostVector(p.x - curX_, p.y - curY_);
            r.Normalize();
        } else {
            r = ostVector(p.x - curX_, p.y - curY_);
            r.Normalize();
            p.x += p.directionX * (p.speed + p.addSpeed) * dt;
            p.y += p.directionY * (p.speed + p.addSpeed) * dt;
        }
        // Radial acceleration acts along the unit vector from the emitter to the particle.
        // Tangential acceleration acts along its perpendicular (−r.y, r.x). Gravity adds only to
        // y. All of these accumulate into the drift velocity.
        const float radial = p.radialAccel + p.addRadialAccel;
        const float tangential = p.tangentialAccel + p.addTangentialAccel;
        p.driftX += (r.x * radial - r.y * tangential) * dt;
        p.driftY += (r.y * radial + r.x * tangential + p.gravity + p.addGravity) * dt;
        p.x += p.driftX * dt;
        p.y += p.driftY * dt;
        UpdateParticleGraphs(p, dt);
        if (trackBox_) box_.IncludePoint(p.x, p.y);
        ++k;
    }
}

// --- Emission ---------------------------------------------------------------------------

void qimParticleSystem::Emit(float dt) {
    // The fraction owed carries to the next frame. Example: 30 per second with dt 0.05 gives 1.5,
    // so one particle now and 0.5 kept; the next frame owes 2.0 and emits two. A negative, NaN or
    // infinite amount is reset to 0, remainder included.
    float owed = dt * info.eEmission.value + residue_;
    if (!(owed >= 0.0f) || std::isinf(owed)) owed = 0.0f;
    const float whole = std::trunc(owed);
    residue_ = owed - whole;
    // Capping before the cast keeps the float-to-int conversion in range.
    const int count = whole >= static_cast<float>(kMaxParticles) ? kMaxParticles : static_cast<int>(whole);
    const int limit = info.ePartLimit;
    // Particles refused by ePartLimit or the buffer size are not carried over; only the fraction
    // is.
    for (int i = 0; i < count && alive_ < limit && alive_ < kMaxParticles; ++i) {
        qimParticle& p = particles_[alive_];
        p = qimParticle{};
        p.life = core_->Random_Float(info.pLifeMin.value, info.pLifeMax.value);
        // x and y are drawn independently, so the spawn point lies in the box spanned by the
        // previous and current positions, not only on the line between them.
        p.x = prevX_ + (curX_ - prevX_) * core_->Random_Float(0.0f, 1.0f);
        p.y = prevY_ + (curY_ - prevY_) * core_->Random_Float(0.0f, 1.0f);
        if (info.pFPS.mode != 0) p.frameRate = info.pFPS.points[0].value;
        EmitterOffset(p.x, p.y);

        const uint8_t steps = info.eDirDiscretization;
        const float spread = info.eSpread.value;
        // Discretized directions take steps evenly spaced offsets: 4 steps over a spread of 2π
        // give 0, π/2, π and 3π/2. For arc emitters the stepping applies to the arc angle in
        // EmitterOffset instead.
        if (steps != 0 && info.eEmitterType != EMITTER_ARC)
            p.directionOffset = static_cast<float>(core_->Random_Int(0, steps - 1)) * spread / steps;
        else
            p.directionOffset = core_->Random_Float(0.0f, spread) - spread / 2 - kHalfPi;
        // A per-particle direction graph starts at its first point; otherwise the system's current
        // direction is used.
        p.directionAngle = info.eDirection.mode != 0 ? info.eDirection.points[0].value : info.eDirection.value;
        p.directionX = std::cos(p.directionAngle + p.directionOffset);
        p.directionY = std::sin(p.directionAngle + p.directionOffset);

        p.speed = core_->Random_Float(info.eSpeedMin.value, info.eSpeedMax.value);
        p.addSpeed = info.pAddSpeed.points[0].value;
        p.gravity = core_->Random_Float(info.pGravityMin.value, info.pGravityMax.value);
        p.radialAccel = core_->Random_Float(info.pRadialAccelMin.value, info.pRadialAccelMax.value);
        p.tangentialAccel = core_->Random_Float(info.pTangentialAccelMin.value, info.pTangentialAccelMax.value);
        p.addGravity = info.pAddGravity.points[0].value;
        p.addRadialAccel = info.pAddRadialAccel.points[0].value;
        p.addTangentialAccel = info.pAddTangentialAccel.points[0].value;

        // Size and spin at birth: between the graph's value and a share of the way to its next point.
        auto birth = [this](const sysPar& g, const sysPar& variation) {
            if (g.mode != 0) {
                const float p0 = g.points[0].value;
                if (Count(g.count) < 2) return p0;
                return core_->Random_Float(p0, p0 + (g.points[1].value - p0) * variation.value);
            }
            const float c = g.value;
            if (g.index + 1 >= Count(g.count)) return c;
            return core_->Random_Float(c, c + (g.points[g.index + 1].value - c) * variation.value);
        };
        p.size = p.sizeAtBirth = birth(info.pSize, info.pSizeVar);
        p.spin = p.spinAtBirth = birth(info.pSpin, info.pSpinVar);

        // A colour or alpha graph in mode 0 is not followed per particle, so the particle keeps
        // the colour and alpha it is born with.
        if (info.pColor.mode != 0) {
            const uint32_t color = info.pColor.points[0].color;
            p.red = Channel(color, 16);
            p.green = Channel(color, 8);
            p.blue = Channel(color, 0);
        } else {
            p.red = static_cast<float>(ChannelByte(info.pColor.red));
            p.green = static_cast<float>(ChannelByte(info.pColor.green));
            p.blue = static_cast<float>(ChannelByte(info.pColor.blue));
        }
        p.color.r = p.red / 255.0f;
        p.color.g = p.green / 255.0f;
        p.color.b = p.blue / 255.0f;
        if (info.pAlpha.mode != 0) {
            p.alpha = info.pAlpha.points[0].value;
            p.color.a = p.alpha / 255.0f;
        } else {
            p.color.a = info.pAlpha.value / 255.0f;
        }
        if (trackBox_) box_.IncludePoint(p.x, p.y);
        ++alive_;
    }
}

// For arcs, the radius is drawn between h and w separately for x and y. Rectangles are centred on
// the point. Images place particles on opaque pixels.
void qimParticleSystem::EmitterOffset(float& x, float& y) {
    const float w = info.eEmitterW.value, h = info.eEmitterH.value, a = info.eEmitterAng.value;
    const uint8_t steps = info.eDirDiscretization;
    switch (info.eEmitterType) {
        case EMITTER_ARC: {
            const float angle = steps != 0 ? static_cast<float>(core_->Random_Int(0, steps - 1)) * a / steps
                                           : core_->Random_Float(0.0f, a);
            x += std::cos(angle) * core_->Random_Float(h, w);
            y += std::sin(angle) * core_->Random_Float(h, w);
            break;
        }
        case EMITTER_RECT:
            x += core_->Random_Float(-w / 2, w / 2);
            y += core_->Random_Float(-h / 2, h / 2);
            break;
        case EMITTER_IMAGE: {
            // An image without an opaque pixel emits like a point.
            if (!emitter_.texture || emitter_.opaque == 0) break;
            int column = 0, row = 0;
            bool found = false;
            // Blind draws cover the whole texture, pitch by rows; At reports 0 outside the image,
            // so those draws miss.
            for (int draw = 0; draw < kImageDraws && !found; ++draw) {
                column = core_->Random_Int(0, emitter_.pitch - 1);
                row = core_->Random_Int(0, emitter_.rows - 1);
                found = (emitter_.At(column, row) >> 24) != 0;
            }
            if (!found) {
                // Picks the n-th opaque pixel in row order: with 3 opaque pixels and wanted 2, the
                // third one found is used.
                size_t wanted = static_cast<size_t>(core_->Random_Int(0, static_cast<int>(emitter_.opaque) - 1));
                for (int yy = 0; yy < emitter_.height && !found; ++yy)
                    for (int xx = 0; xx < emitter_.width && !found; ++xx)
                        if ((emitter_.At(xx, yy) >> 24) != 0 && wanted-- == 0) {
                            column = xx;
                            row = yy;
                            found = true;
                        }
            }
            // The pixel is centred on the image, rotated by eEmitterH and scaled by eEmitterW.
            const float fx = static_cast<float>(column - emitter_.width / 2);
            const float fy = static_cast<float>(row - emitter_.height / 2);
            const float c = std::cos(h), s = std::sin(h);
            x += (fx * c - fy * s) * w;
            y += (fx * s + fy * c) * w;
            break;
        }
        default:
            break;
    }
}

// --- Drawing ----------------------------------------------------------------------------

void qimParticleSystem::Render() { RenderParticles(1.0f, false); }

// The factor scales each particle's alpha before it is packed.
void qimParticleSystem::RenderWithAlpha(float factor) { RenderParticles(factor, true); }

void qimParticleSystem::RenderParticles(float factor, bool withAlpha) {
    ostAnimation* picture = info.gParticle.get();
    if (!picture) return;
    const bool particleFrames = info.pFPS.mode != 0;
    const float proportion = info.pSizeProportion.value;
    for (int i = 0; i < alive_; ++i) {
        const qimParticle& p = particles_[i];
        // Without per-particle frames, every particle shows the shared animation's current frame.
        if (particleFrames) picture->SetFrame(p.frame);
        const float alpha = withAlpha ? factor * p.color.a : p.color.a;
        // Packed as 0xAARRGGBB from channels that run from 0 to 1.
        const uint32_t color = ChannelByte(alpha * 255.0f) << 24 | ChannelByte(p.color.r * 255.0f) << 16 |
                               ChannelByte(p.color.g * 255.0f) << 8 | ChannelByte(p.color.b * 255.0f);
        picture->SetColor(color);
        const float size = scale_ * p.size * proportion;
        // Rotation grows with age at the particle's spin; position and size are multiplied by
        // scale_, and the transposition is added after scaling.
        picture->RenderEx(scale_ * p.x + transposeX_, scale_ * p.y + transposeY_, p.age * p.spin, size, size);
    }
}

// Draws the emitter image's area of its texture as a temporary sprite centred on the emitter.
void qimParticleSystem::RenderEmitterImage() {
    if (!emitter_.texture) return;
    ostSprite image(emitter_.texture, 0, 0, static_cast<float>(emitter_.width), static_cast<float>(emitter_.height));
    image.SetHotSpot(static_cast<float>(emitter_.width) / 2, static_cast<float>(emitter_.height) / 2);
    image.RenderEx(curX_, curY_, info.eEmitterAng.value, info.eEmitterH.value, info.eEmitterW.value);
}

}  // namespace OstrinEngine
