/*
 * Reads a particle system's parameter block from a resource file and runs its particles. Update
 * ages, moves and retires the live particles, filling each dead slot with the last live one so the
 * live ones stay packed at the front, and then emits new ones while the system fires. Draw renders
 * every live particle with the one sprite, recolouring it per particle. age_ holds the mode: -2
 * stopped, -1 firing without end, 0 and up firing for info.lifetime seconds. Nothing is emitted
 * until Fire or FireAt, and MoveTo between updates spreads new particles along the path moved.
 */
#include "scene/particles/BasicParticleSystem.h"

#include <cmath>
#include <cstring>

#include "core/OST.h"
#include "core/gfx/Sprite.h"
#include "core/gfx/Vector.h"
#include "util/Log.h"

namespace OstrinEngine {

namespace {


uint32_t Word(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Copies the word's bits into a float through memcpy, so the file's IEEE bit pattern is taken as
// is, not converted as a number.
float Real(const uint8_t* b) {
    const uint32_t bits = Word(b);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Negatives and NaN give 0 and 255 or more gives 255; anything else truncates, e.g. 0.5 * 255 =
// 127.5 gives 127.
uint32_t Byte(float value) {
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
}

}  // namespace

bool ostParticleSystemInfo::FromBytes(const uint8_t* d, size_t size) {
    if (!d || size < kFileSize) return false;
    // Offset 0 held the writer's sprite pointer: nothing to read there.
    emission = static_cast<int32_t>(Word(d + 4));
    lifetime = Real(d + 8);
    particleLifeMin = Real(d + 12);
    particleLifeMax = Real(d + 16);
    direction = Real(d + 20);
    spread = Real(d + 24);
    // Only byte 28 holds the flag; bytes 29 to 31 are not read.
    relative = d[28] != 0;
    // The list's order is the file's order: 24 floats of four bytes from offset 32 end at 32 + 96
    // = 128, exactly kFileSize.
    float* const floats[] = {&speedMin, &speedMax, &gravityMin, &gravityMax, &radialAccelMin, &radialAccelMax,
                             &tangentialAccelMin, &tangentialAccelMax, &sizeStart, &sizeEnd, &sizeVar,
                             &spinStart, &spinEnd, &spinVar, &colorStart.r, &colorStart.g, &colorStart.b,
                             &colorStart.a, &colorEnd.r, &colorEnd.g, &colorEnd.b, &colorEnd.a, &colorVar, &alphaVar};
    size_t at = 32;
    for (float* field : floats) {
        *field = Real(d + at);
        at += 4;
    }
    return true;
}

// The particle array is sized to kMaxParticles up front, so emission only fills slots and never
// reallocates.
ostBasicParticleSystem::ostBasicParticleSystem(const std::string& fileName, ostSprite* sprite)
    : particles_(kMaxParticles) {
    uint32_t size = 0;
    void* data = core_->Resource_Load(fileName.c_str(), &size);
    // A file that cannot be loaded leaves loaded_ false, the info at its defaults and no sprite,
    // so the system never emits or draws.
    if (!data) return;
    loaded_ = info.FromBytes(static_cast<const uint8_t*>(data), size);
    core_->Resource_Free(data);
    if (!loaded_) {
        CLog::Instance().Warning("Damaged particle file " + fileName + ": the file ends early");
        return;
    }
    info.sprite = sprite;
    Reset();
}

ostBasicParticleSystem::ostBasicParticleSystem(const ostParticleSystemInfo& block)
    : info(block), loaded_(true), particles_(kMaxParticles) {
    Reset();
}

void ostBasicParticleSystem::Reset() {
    prevX_ = prevY_ = x_ = y_ = 0.0f;
    transposeX_ = transposeY_ = 0.0f;
    scale_ = 1.0f;
    alive_ = 0;
    residue_ = 0.0f;
    age_ = -2.0f;
    box_.Clear();
    updateBox_ = false;
}

// Only a lifetime of exactly -1 fires endlessly, because Update advances only an age of 0 or more.
void ostBasicParticleSystem::Fire() { age_ = info.lifetime == -1.0f ? -1.0f : 0.0f; }

void ostBasicParticleSystem::FireAt(float x, float y) {
    // Stopping first makes MoveTo jump both positions to (x, y), so the first particles are not
    // spread along a line from the old place.
    age_ = -2.0f;
    MoveTo(x, y);
    Fire();
}

void ostBasicParticleSystem::Stop(bool killParticles) {
    age_ = -2.0f;
    if (!killParticles) return;
    alive_ = 0;
    box_.Clear();
}

void ostBasicParticleSystem::MoveTo(float x, float y) {
    // While stopped both positions jump; while firing the old position becomes the previous one,
    // and emission spreads particles between the two.
    if (age_ == -2.0f) {
        prevX_ = x;
        prevY_ = y;
    } else {
        prevX_ = x_;
        prevY_ = y_;
    }
    x_ = x;
    y_ = y;
}

ostRect* ostBasicParticleSystem::GetBoundingBox(ostRect* rect) const {
    if (!rect) return rect;
    *rect = box_;
    // Only the scale is applied, not the transpose offset that Draw adds.
    rect->x1 *= scale_;
    rect->y1 *= scale_;
    rect->x2 *= scale_;
    rect->y2 *= scale_;
    return rect;
}

void ostBasicParticleSystem::GetPosition(float* x, float* y) const {
    if (x) *x = x_;
    if (y) *y = y_;
}

void ostBasicParticleSystem::Update(float dt) {
    if (age_ >= 0.0f) {
        age_ += dt;
        if (age_ >= info.lifetime) age_ = -2.0f;
    }
    if (updateBox_) box_.Clear();

    for (int k = 0; k < alive_;) {
        ostParticle& p = particles_[static_cast<size_t>(k)];
        p.age += dt;
        if (p.age >= p.life) {
            --alive_;
            // The last live particle moves into the dead one's slot and k stays, so that particle
            // is aged and moved in this same pass; particle order is not kept.
            p = particles_[static_cast<size_t>(alive_)];
            continue;
        }
        ostVector r(p.x - x_, p.y - y_);
        r.Normalize();
        p.motionX += (r.x * p.radialAccel - r.y * p.tangentialAccel) * dt;
        p.motionY += (r.y * p.radialAccel + r.x * p.tangentialAccel) * dt;
        p.motionY += p.gravity * dt;
        p.x += p.motionX * dt;
        p.y += p.motionY * dt;
        p.spin += p.spinDelta * dt;
        p.size += p.sizeDelta * dt;
        p.color += p.colorDelta * dt;
        if (updateBox_) box_.IncludePoint(p.x, p.y);
        ++k;
    }

    if (age_ != -2.0f) {
        // The leftover fraction carries over: emission 30 and dt 0.05 give 1.5, so one particle
        // now with 0.5 kept, and the next update owes 2.0.
        float owed = static_cast<float>(info.emission) * dt + residue_;
        // Negative emission, NaN and infinity emit nothing and clear the carry.
        if (!(owed >= 0.0f) || std::isinf(owed)) owed = 0.0f;
        const float whole = std::trunc(owed);
        residue_ = owed - whole;
        // The count is capped before conversion to int, and the loop stops once every slot is
        // live; particles beyond that are dropped, not carried.
        const int count = whole >= static_cast<float>(kMaxParticles) ? kMaxParticles : static_cast<int>(whole);
        for (int i = 0; i < count && alive_ < kMaxParticles; ++i) {
            ostParticle& p = particles_[static_cast<size_t>(alive_)];
            p = ostParticle{};
            p.life = core_->Random_Float(info.particleLifeMin, info.particleLifeMax);
            const float along = core_->Random_Float(0.0f, 1.0f);
            p.x = prevX_ + (x_ - prevX_) * along + core_->Random_Float(-2.0f, 2.0f);
            p.y = prevY_ + (y_ - prevY_) * along + core_->Random_Float(-2.0f, 2.0f);
            float angle = core_->Random_Float(0.0f, info.spread) + info.direction - kHalfPi - info.spread / 2;
            if (info.relative) angle += ostVector(prevX_ - x_, prevY_ - y_).Angle(nullptr) + kHalfPi;
            const float speed = core_->Random_Float(info.speedMin, info.speedMax);
            p.motionX = std::cos(angle) * speed;
            p.motionY = std::sin(angle) * speed;
            p.gravity = core_->Random_Float(info.gravityMin, info.gravityMax);
            p.radialAccel = core_->Random_Float(info.radialAccelMin, info.radialAccelMax);
            p.tangentialAccel = core_->Random_Float(info.tangentialAccelMin, info.tangentialAccelMax);
            // sizeVar sets how far toward sizeEnd the start may lie, and sizeDelta makes the size
            // reach sizeEnd at the end of life: start 1, end 3 and sizeVar 0.5 draw from 1 to 2; a
            // start of 1.5 with life 2 gives 0.75 per second.
            p.size = core_->Random_Float(info.sizeStart, info.sizeStart + (info.sizeEnd - info.sizeStart) * info.sizeVar);
            p.sizeDelta = (info.sizeEnd - p.size) / p.life;
            p.spin = core_->Random_Float(info.spinStart, info.spinStart + (info.spinEnd - info.spinStart) * info.spinVar);
            p.spinDelta = (info.spinEnd - p.spin) / p.life;
            const ostColorRGB& s = info.colorStart;
            const ostColorRGB& e = info.colorEnd;
            p.color.r = core_->Random_Float(s.r, s.r + (e.r - s.r) * info.colorVar);
            p.color.g = core_->Random_Float(s.g, s.g + (e.g - s.g) * info.colorVar);
            p.color.b = core_->Random_Float(s.b, s.b + (e.b - s.b) * info.colorVar);
            p.color.a = core_->Random_Float(s.a, s.a + (e.a - s.a) * info.alphaVar);
            p.colorDelta = ostColorRGB(e.r - p.color.r, e.g - p.color.g, e.b - p.color.b, e.a - p.color.a) *
                           (1.0f / p.life);
            if (updateBox_) box_.IncludePoint(p.x, p.y);
            ++alive_;
        }
    }
    prevX_ = x_;
    prevY_ = y_;
}

void ostBasicParticleSystem::Render() { Draw(1.0f); }

void ostBasicParticleSystem::RenderWithAlpha(float factor) { Draw(factor); }

void ostBasicParticleSystem::Draw(float factor) {
    ostSprite* sprite = info.sprite;
    if (!sprite) return;
    // Every particle overwrites the sprite's colour, so its own colour is saved here and restored
    // after the loop.
    const uint32_t saved = sprite->GetColor();
    for (int i = 0; i < alive_; ++i) {
        const ostParticle& p = particles_[static_cast<size_t>(i)];
        const uint32_t alpha = Byte(p.color.a * factor * 255.0f) << 24;
        // A negative start red keeps the sprite's own red, green and blue and takes only alpha
        // from the particle.
        if (info.colorStart.r < 0.0f)
            sprite->SetColor((saved & 0x00FFFFFFu) | alpha);
        else
            sprite->SetColor(alpha | Byte(p.color.r * 255.0f) << 16 | Byte(p.color.g * 255.0f) << 8 |
                             Byte(p.color.b * 255.0f));
        // The rotation is spin times age; position and size are scaled, and the transpose offset
        // is added to the position.
        sprite->RenderEx(transposeX_ + scale_ * p.x, transposeY_ + scale_ * p.y, p.spin * p.age, p.size * scale_,
                         p.size * scale_);
    }
    sprite->SetColor(saved);
}

}  // namespace OstrinEngine
