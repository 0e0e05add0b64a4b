/*
 * Game objects that draw an owned copy of an animation and carry particle systems, plus the pixel
 * tests that pick and collide them. Each object queues itself with the entity manager as it is
 * made and starts visible only when its animation's colour alpha is not 0. Every update advances
 * the animation, scatters "spread" particle systems over the frame and deletes the systems that
 * have finished. Drawing scales the colour alpha by the screen opacity for one call and then puts
 * it back. The hit and intersection tests map points back into sprite frames and read texel alpha
 * from locked textures.
 */
#include "scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/CoreReference.h"
#include "core/OST.h"
#include "core/gfx/AffineMatrix2D.h"
#include "core/gfx/Vector.h"
#include "scene/EntityManager.h"
#include "scene/ParticleSystemEntity.h"
#include "scene/SceneAnimation.h"
#include "scene/particles/ParticleSystem.h"
#include "util/Log.h"

namespace OstrinEngine {
// Takes ownership of `animation`, which may be null: such an object starts at opacity 0 and never
// draws nor hits.
CGameObject::CGameObject(const std::string& name, CAnimation* animation, float x, float y, float z, float angle,
                         float scaleX, float scaleY)
    : animation_(animation) {
    Init(x, y, z, angle, scaleX, scaleY);
    SetName(name);
}

CGameObject::CGameObject(const std::string& name, const CAnimation& animation, float x, float y, float z, float angle,
                         float scaleX, float scaleY)
    : CGameObject(name, new CAnimation(animation), x, y, z, angle, scaleX, scaleY) {}

void CGameObject::Init(float x, float y, float z, float angle, float scaleX, float scaleY) {
    // The object joins the manager at the end of the next update, or is held until a manager
    // exists.
    CEntityManager::Enqueue(this);
    if (animation_) {
        // Only the first colour's alpha decides: 0x80FFFFFF gives opacity 1, 0x00FFFFFF gives 0.
        SetOpacity((animation_->GetColor(0) >> 24) != 0 ? 1.0f : 0.0f);
        if (animation_->GetSpeed() > 0.0f) animation_->Play();
        // Update skips the animation while animationMoving_ is false; the animation is given its
        // address here, and again for each copy SetAnimation makes.
        animation_->Watch(&animationMoving_);
    } else {
        SetOpacity(0.0f);
    }
    SetXY(x, y);
    SetZ(z);
    SetAngle(angle);
    SetScaleX(scaleX);
    SetScaleY(scaleY);
}

// Kills the attached particle systems first, then leaves the owner's registry; OnDestroy does the
// same unregistering once the object is flagged destroyed.
CGameObject::~CGameObject() {
    ResetParticleSystem();
    if (owner_) owner_->UnregisterGameObject(this);
}

void CGameObject::OnDestroy() {
    CRenderedEntity::OnDestroy();
    if (owner_) owner_->UnregisterGameObject(this);
}

// Null or the current animation leaves everything as it is; anything else is copied, so the caller
// keeps its own.
void CGameObject::SetAnimation(CAnimation* animation) {
    if (!animation || animation == animation_.get()) return;
    animation_ = std::make_unique<CAnimation>(*animation);
    animation_->Watch(&animationMoving_);
}

// --- Frame -------------------------------------------------------------------------------------

void CGameObject::Update(float dt) {
    // A still animation is not read at all: at many objects, reading it costs a cache miss each.
    if (animationMoving_ && IsVisible()) animation_->Update(dt);

    // The list is pruned first, so every entry the loop below reads has a live entity.
    DropLostParticleSystems();
    if (animation_ && !particleSystems_.empty()) {
        const CoreReference core;
        // Each spread system lands on a random point of the frame, taken relative to the hot spot:
        // with hotX 16 and width 64, x falls between -16 and 48.
        const float hotX = animation_->GetHotX(), hotY = animation_->GetHotY();
        const float width = animation_->GetWidth(), height = animation_->GetHeight();
        for (ParticleEntry& entry : particleSystems_) {
            if (!entry.spread) continue;
            CParticleSystemEntity* entity = entry.entity.Get();
            entity->SetXY(core->Random_Float(-hotX, width - hotX), core->Random_Float(-hotY, height - hotY));
        }
    }

    // Systems that stopped emitting and have no particle left go, each search from the start.
    for (;;) {
        // The index of the first finished system, or -1 when none has finished.
        int finished = -1;
        for (size_t i = 0; i < particleSystems_.size() && finished < 0; ++i) {
            // A system counts as finished when its entity has none, or when it is not emitting and
            // no particle is alive.
            const qimParticleSystem* system = particleSystems_[i].entity->GetParticleSystem();
            if (!system || (system->GetGraphTime() == qimParticleSystem::kNotEmitting && system->GetParticlesAlive() == 0))
                finished = static_cast<int>(i);
        }
        if (finished < 0) break;
        // Erasing shifts the later entries down, which is why each search starts again from the
        // front.
        DeleteParticleSystem(finished);
    }
}

void CGameObject::Render() {
    if (!animation_) return;
    // Written as a negated test so that a NaN opacity draws nothing as well.
    const float opacity = GetScrOpacity();
    if (!(opacity > 0.0f)) return;
    const uint32_t color = animation_->GetColor(0);
    const uint32_t alpha = color >> 24;
    // Colour alpha 1 hides an object that stays pickable: the hit test reads the texture.
    if (alpha <= 1) return;
    // Without a clip there is no draw, and EndRenderBoxClip runs only after a Begin that
    // succeeded.
    if (!BeginRenderBoxClip()) return;
    // Opacity 0.5 with alpha 200 draws at alpha 100.
    const auto shown = static_cast<uint32_t>(opacity * static_cast<float>(alpha));
    animation_->SetColor((shown << 24) | (color & 0x00FFFFFFu));
    animation_->RenderEx(GetScrX(), GetScrY(), GetScrAngle(), GetScrScaleX(), GetScrScaleY());
    // Restored after the draw, or the scaling would compound from frame to frame: 200, then 100,
    // then 50.
    animation_->SetColor(color);
    EndRenderBoxClip();
}

// False without an animation; otherwise the texel under the point decides.
bool CGameObject::TestPoint(float x, float y) { return animation_ && IsEntityPixelHit(*this, *animation_, x, y); }

// Keeps only the children that are game objects, in the order the base class lists them.
std::vector<std::string> CGameObject::GetChildren() const {
    std::vector<std::string> names;
    for (const CEntity* child : CEntity::GetChildren())
        if (dynamic_cast<const CGameObject*>(child)) names.push_back(child->GetName());
    return names;
}

// --- Particle systems --------------------------------------------------------------------------

void CGameObject::DropLostParticleSystems() {
    // An entry goes when its entity has been deleted or flagged destroyed; i advances only past
    // entries that stay.
    for (size_t i = 0; i < particleSystems_.size();) {
        const CParticleSystemEntity* entity = particleSystems_[i].entity.Get();
        if (entity && !entity->IsDestroyed())
            ++i;
        else
            particleSystems_.erase(particleSystems_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

CParticleSystemEntity* CGameObject::AddParticleSystem(const std::string& fileName, const std::string& animationName,
                                                      bool spread) {
    // Make may fail and answer null; nothing is attached or queued then.
    CParticleSystemEntity* entity = CParticleSystemEntity::Make(fileName, animationName);
    if (!entity) return nullptr;
    entity->GetParticleSystem()->Fire();
    entity->AttachTo(this);
    entity->SetZ(0.001f);
    // Attached once more so that it is the last child even when the first attach ran handlers
    // that attached others.
    entity->AttachTo(this);
    // The system is updated from the next update on, like any queued entity.
    CEntityManager::Enqueue(entity);
    particleSystems_.push_back({entity, spread});
    return entity;
}

// Counts only live systems, since the lost ones are dropped first.
bool CGameObject::HasParticleSystem() {
    DropLostParticleSystems();
    return !particleSystems_.empty();
}

// Indices count live systems only, because the lost ones are dropped before the bounds check.
CParticleSystemEntity* CGameObject::GetParticleSystem(int index) {
    DropLostParticleSystems();
    if (index < 0 || index >= static_cast<int>(particleSystems_.size())) {
        CLog::Instance().Warning("Attempt to access non-existent ParticleSystem");
        return nullptr;
    }
    return particleSystems_[static_cast<size_t>(index)].entity.Get();
}

// Stops the system before destroying its entity; an entry whose entity is already gone is skipped.
void CGameObject::Kill(ParticleEntry& entry) {
    CParticleSystemEntity* entity = entry.entity.Get();
    if (!entity) return;
    if (qimParticleSystem* system = entity->GetParticleSystem()) system->Stop(true);
    entity->Destroy();
}

void CGameObject::DeleteParticleSystem(int index) {
    DropLostParticleSystems();
    if (index < 0 || index >= static_cast<int>(particleSystems_.size())) {
        CLog::Instance().Warning("Attempt to delete non-existent ParticleSystem");
        return;
    }
    // The entry leaves the list only after Kill has destroyed its entity.
    const auto at = particleSystems_.begin() + index;
    Kill(*at);
    particleSystems_.erase(at);
}

void CGameObject::ResetParticleSystem() {
    // Moved out first: destroying an entity runs its handlers, which must find the list settled.
    std::vector<ParticleEntry> entries;
    entries.swap(particleSystems_);
    // Every entry is killed, whether or not it was spread.
    for (ParticleEntry& entry : entries) Kill(entry);
}

// --- Pixel tests -------------------------------------------------------------------------------

namespace {

// A frame of a sprite's texture as the pixel tests see it.
struct Frame {
    ostTexture texture = nullptr;
    int originX = 0, originY = 0;  // in texels of the texture
    float width = 0.0f, height = 0.0f;
    float hotX = 0.0f, hotY = 0.0f;
};

// The origin is the first quad vertex's texture coordinate times the texture size: tx 0.25 in a
// 256-wide texture gives texel 64.
Frame FrameOf(const ostSprite& sprite) {
    Frame frame;
    frame.texture = sprite.GetTexture();
    const ostMaskedQuad& quad = sprite.GetQuad();
    // Frames start on whole texels; rounding keeps 0.99999 from meaning the texel before.
    frame.originX = static_cast<int>(std::lround(sprite.GetTextureWidth() * quad.v[0].tx));
    frame.originY = static_cast<int>(std::lround(sprite.GetTextureHeight() * quad.v[0].ty));
    frame.width = sprite.GetWidth();
    frame.height = sprite.GetHeight();
    frame.hotX = sprite.GetHotX();
    frame.hotY = sprite.GetHotY();
    return frame;
}

// A zero screen scale squashes the object to nothing, and dividing by it would be undefined.
bool HasScreenScale(const CEntity& entity) { return entity.GetScrScaleX() != 0.0f && entity.GetScrScaleY() != 0.0f; }

// From a driver's frame-local coordinates to the other's: back through the driver's hot spot,
// scale, angle and position, then forward through the other's.
CAffineMatrix2D FrameToFrame(const CGameObject& from, const Frame& fromFrame, const CGameObject& to,
                             const Frame& toFrame) {
    // The steps apply in call order. With no rotation and scale 1, hot spots (8,8), `from` at
    // (100,50) and `to` at (110,50), the point (0,0) goes to (-8,-8), then (92,42), then (-18,-8),
    // then (-10,0).
    CAffineMatrix2D m;
    m.Translate(-fromFrame.hotX, -fromFrame.hotY);
    m.Scale(from.GetScrScaleX(), from.GetScrScaleY());
    m.Rotate(from.GetScrAngle());
    m.Translate(from.GetScrX(), from.GetScrY());
    m.Translate(-to.GetScrX(), -to.GetScrY());
    m.Rotate(-to.GetScrAngle());
    m.Scale(1.0f / to.GetScrScaleX(), 1.0f / to.GetScrScaleY());
    m.Translate(toFrame.hotX, toFrame.hotY);
    return m;
}

// Whether the corners of the mapped frame leave a chance of overlap with the other frame.
bool BoxesMayMeet(const CAffineMatrix2D& m, const Frame& from, const Frame& to) {
    // The corners are the first and last texels, hence width - 1 and height - 1.
    const float right = from.width - 1.0f, bottom = from.height - 1.0f;
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, bottom}, {right, 0.0f}, {right, bottom}};
    int left = 0, rightOf = 0, above = 0, below = 0;
    for (const auto& corner : corners) {
        float x = corner[0], y = corner[1];
        m.TransformPoint(x, y);
        left += x < 0.0f;
        rightOf += x >= to.width;
        above += y < 0.0f;
        below += y >= to.height;
    }
    // False only when all four corners lie past the same edge. This only prunes: a turned frame
    // can still miss with its corners on different sides.
    return left < 4 && rightOf < 4 && above < 4 && below < 4;
}

// A read-only lock on a texture, or on a rectangle of it, released with the object.
class TextureLock {
public:
    TextureLock(OST* core, ostTexture texture, int left = 0, int top = 0, int width = 0, int height = 0)
        : core_(core), texture_(texture) {
        // Locks when width and height are both 0 (the whole texture) or both set; with just one of
        // them 0 nothing is locked and Texels() is null.
        if (texture && (width == 0) == (height == 0))
            texels_ = core->Texture_Lock(texture, true, left, top, width, height);
    }
    ~TextureLock() {
        // Unlocks only what was locked.
        if (texels_) core_->Texture_Unlock(texture_);
    }
    TextureLock(const TextureLock&) = delete;
    TextureLock& operator=(const TextureLock&) = delete;
    const uint32_t* Texels() const { return texels_; }

private:
    OST* core_;
    ostTexture texture_;
    const uint32_t* texels_ = nullptr;
};

// The alpha bytes of a frame within locked texels; nothing outside what was locked.
struct FrameAlpha {
    const uint32_t* texels = nullptr;
    int pitch = 0;
    int x0 = 0, y0 = 0;  // the frame's first texel within the locked texels
    int width = 0, height = 0;
    // Outside the frame, or with no texels, the answer is alpha 0, so callers see a transparent
    // texel.
    uint32_t At(int u, int v) const {
        if (!texels || u < 0 || v < 0 || u >= width || v >= height) return 0;
        return texels[static_cast<size_t>(y0 + v) * static_cast<size_t>(pitch) + static_cast<size_t>(x0 + u)] >> 24;
    }
};

// A frame within a lock of its whole texture.
FrameAlpha InWholeTexture(const uint32_t* texels, const Frame& frame, int textureWidth, int textureHeight) {
    FrameAlpha alpha;
    // A negative origin leaves the texels null, which the callers read as a failed lock.
    if (!texels || frame.originX < 0 || frame.originY < 0) return alpha;
    alpha.texels = texels;
    alpha.pitch = textureWidth;
    alpha.x0 = frame.originX;
    alpha.y0 = frame.originY;
    // Clamped to the texture: a 64-wide frame at origin 224 in a 256-wide texture keeps 32
    // columns.
    alpha.width = std::min(static_cast<int>(frame.width), textureWidth - frame.originX);
    alpha.height = std::min(static_cast<int>(frame.height), textureHeight - frame.originY);
    return alpha;
}

}  // namespace

bool IsEntityPixelHit(const CEntity& entity, const ostSprite& sprite, float x, float y) {
    if (!HasScreenScale(entity)) return false;
    const ostTexture texture = sprite.GetTexture();
    if (!texture) return false;
    // Screen point to frame texel: subtract the position, rotate back, divide by the scale, then
    // add the hot spot.
    ostVector local(x - entity.GetScrX(), y - entity.GetScrY());
    local.Rotate(-entity.GetScrAngle());
    local.x = local.x / entity.GetScrScaleX() + sprite.GetHotX();
    local.y = local.y / entity.GetScrScaleY() + sprite.GetHotY();

    const CoreReference reference;
    OST* core = reference.Get();
    const Frame frame = FrameOf(sprite);
    const int imageWidth = core->Texture_GetWidth(texture, true), imageHeight = core->Texture_GetHeight(texture, true);
    if (imageWidth <= 0 || imageHeight <= 0) return false;
    // A frame whose origin lies outside the image can show no texel.
    if (frame.originX < 0 || frame.originX >= imageWidth || frame.originY < 0 || frame.originY >= imageHeight) return false;
    if (!(local.x >= 0.0f && local.x < frame.width && local.y >= 0.0f && local.y < frame.height)) return false;
    // The modulo wraps coordinates that run past the image: origin 240 plus 20 in a 256-wide image
    // reads column 4.
    const int texelX = static_cast<int>(static_cast<float>(frame.originX) + local.x) % imageWidth;
    const int texelY = static_cast<int>(static_cast<float>(frame.originY) + local.y) % imageHeight;
    // Only the single texel is locked and read; any alpha above 0 counts as a hit.
    const uint32_t* texel = core->Texture_Lock(texture, true, texelX, texelY, 1, 1);
    if (!texel) return false;
    const bool hit = (*texel >> 24) != 0;
    core->Texture_Unlock(texture);
    return hit;
}

bool IsIntersect(const CGameObject* a, const CGameObject* b, int threshold) {
    if (!a || !b || !a->GetAnimation() || !b->GetAnimation()) return false;
    // A squashed object covers no pixel, and the mapping into its frame would divide by 0.
    if (!HasScreenScale(*a) || !HasScreenScale(*b)) return false;
    const Frame frameA = FrameOf(*a->GetAnimation()), frameB = FrameOf(*b->GetAnimation());
    // Both directions are tried, because each test can rule out only one frame's corners lying
    // wholly outside the other.
    if (!BoxesMayMeet(FrameToFrame(*a, frameA, *b, frameB), frameA, frameB)) return false;
    if (!BoxesMayMeet(FrameToFrame(*b, frameB, *a, frameA), frameB, frameA)) return false;

    // The smaller frame drives the pixel loop.
    const bool aDrives = frameA.width * frameA.height <= frameB.width * frameB.height;
    const CGameObject& driver = aDrives ? *a : *b;
    const CGameObject& other = aDrives ? *b : *a;
    const Frame& q = aDrives ? frameA : frameB;
    const Frame& p = aDrives ? frameB : frameA;
    if (!q.texture || !p.texture) return false;
    const CAffineMatrix2D m = FrameToFrame(driver, q, other, p);

    const CoreReference reference;
    OST* core = reference.Get();
    // Rows of the locked texels are stepped by the full texture width in both lock modes.
    const int pitchQ = core->Texture_GetWidth(q.texture), pitchP = core->Texture_GetWidth(p.texture);
    FrameAlpha alphaQ, alphaP;
    // One lock per texture: two objects may show frames of the same one.
    std::unique_ptr<TextureLock> lockQ, lockP;
    // One whole lock serves both frames, each found by its own origin.
    if (q.texture == p.texture) {
        lockQ = std::make_unique<TextureLock>(core, q.texture);
        const int height = core->Texture_GetHeight(q.texture);
        alphaQ = InWholeTexture(lockQ->Texels(), q, pitchQ, height);
        alphaP = InWholeTexture(lockQ->Texels(), p, pitchP, height);
    } else {
        const int wq = static_cast<int>(q.width), hq = static_cast<int>(q.height);
        const int wp = static_cast<int>(p.width), hp = static_cast<int>(p.height);
        // Each lock covers just its frame's rectangle, so both frames start at 0,0 within what was
        // locked.
        lockQ = std::make_unique<TextureLock>(core, q.texture, q.originX, q.originY, wq, hq);
        lockP = std::make_unique<TextureLock>(core, p.texture, p.originX, p.originY, wp, hp);
        alphaQ = {lockQ->Texels(), pitchQ, 0, 0, wq, hq};
        alphaP = {lockP->Texels(), pitchP, 0, 0, wp, hp};
    }
    // A failed lock (or a frame with just one size under 1) means no intersection.
    if (!alphaQ.texels || !alphaP.texels) return false;

    // A driver texel above threshold maps into the other frame; a texel above threshold there too
    // is a hit. Threshold 0 accepts any alpha but 0.
    for (int v = 0; v < alphaQ.height; ++v)
        for (int u = 0; u < alphaQ.width; ++u) {
            if (static_cast<int>(alphaQ.At(u, v)) <= threshold) continue;
            float x = static_cast<float>(u), y = static_cast<float>(v);
            m.TransformPoint(x, y);
            if (!(x >= 0.0f && x < p.width && y >= 0.0f && y < p.height)) continue;
            if (static_cast<int>(alphaP.At(static_cast<int>(x), static_cast<int>(y))) > threshold) return true;
        }
    return false;
}

}  // namespace OstrinEngine
