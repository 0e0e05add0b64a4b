// How an emitter moves (on an ellipse, bouncing along a direction, along a path drawn in an
// image, along a spline path) and the images and path it moves by.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/gfx/Animation.h"
#include "scene/particles/ParticleSystem.h"
#include "scene/particles/ResourceMemoryReader.h"
#include "util/Log.h"

namespace OstrinEngine {

namespace {

constexpr float kTwoPi = 6.2831855f;
// Exact pixel values the trace walk compares against; any other opaque pixel is never stepped on
// but still blocks diagonal steps.
constexpr uint32_t kPathBlack = 0xFF000000u, kPathCrossing = 0xFFFF0000u, kPathStart = 0xFFFF00FFu;
// Path pixels one update may walk; a longer stride is a speed no path image is drawn for.
constexpr float kMaxTraceSteps = 4096.0f;
// LoadMoveSpline keeps at most this many points and logs when a file holds more.
constexpr size_t kMaxPathPoints = 1024;
// Tried after the bare name for images, and always put in front of a spline file's name.
const char* const kParticleFolder = "Data\\Particles\\";

bool Opaque(uint32_t pixel) { return (pixel >> 24) != 0; }

// NaN and values outside the int range give 0, so the conversion never receives a value int32_t
// cannot hold.
int32_t Truncated(float value) {
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX))) return 0;
    return static_cast<int32_t>(value);
}

// Saturates instead of wrapping: INT_MAX minus an origin of -1 gives INT_MAX.
int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
}

}  // namespace

// Anything outside the visible width and height reads as 0, fully transparent, so neighbour probes
// at the edge need no checks of their own; rows lie pitch pixels apart in the copy.
uint32_t qimParticleSystem::ImagePixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
}

void qimParticleSystem::ImagePixels::Free(OST* core) {
    if (texture) core->Texture_Free(texture);
    *this = ImagePixels{};
}

// --- Images and path --------------------------------------------------------------------

bool qimParticleSystem::LoadImage(const char* name, ImagePixels& image) {
    // The previous image goes first, so a failed load leaves an empty image, not a stale one.
    image.Free(core_.Get());
    if (!name[0]) return false;
    ostTexture texture = core_->Texture_Load(name);
    if (!texture) texture = core_->Texture_Load((std::string(kParticleFolder) + name).c_str());
    if (!texture) return false;
    image.texture = texture;
    image.pitch = core_->Texture_GetWidth(texture);
    image.rows = core_->Texture_GetHeight(texture);
    image.width = core_->Texture_GetWidth(texture, true);
    image.height = core_->Texture_GetHeight(texture, true);
    if (const uint32_t* locked = core_->Texture_Lock(texture, true)) {
        image.pixels.assign(locked, locked + static_cast<size_t>(image.pitch) * static_cast<size_t>(image.rows));
        core_->Texture_Unlock(texture);
    }
    // A failed lock still answers true with the texture kept, but a zero size makes every At read
    // 0 and no pixel count as opaque.
    if (image.pixels.empty()) image.width = image.height = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.opaque += Opaque(image.At(x, y)) ? 1 : 0;
    return true;
}

void qimParticleSystem::LoadImages() {
    LoadEmitterImage();
    // Each clears what a block of another move type left.
    LoadMoveImage();
    LoadMoveSpline();
}

void qimParticleSystem::LoadEmitterImage() { LoadImage(info.emitterImage, emitter_); }

void qimParticleSystem::LoadMoveImage() {
    traceX_ = traceY_ = traceStepX_ = traceStepY_ = traceStartX_ = traceStartY_ = 0;
    traceRepeat_ = false;
    // Without the trace type or a loadable path image the tracer is freed, and TraceStep then does
    // nothing.
    if (info.eMoveType != MOVE_TRACE || !LoadImage(info.movePath, tracer_)) {
        tracer_.Free(core_.Get());
        return;
    }
    FindTraceStart();
}

// Steps per segment (32 bits), closed (1 byte), origin x and y (floats), then (x, y) pairs of
// 32-bit integers to the end of the file; each point is kept relative to the origin.
void qimParticleSystem::LoadMoveSpline() {
    movePath_.Clear();
    // The path was cleared first, so another move type, no path name or a failed open leaves an
    // empty path.
    if (info.eMoveType != MOVE_SPLINE || !info.movePath[0]) return;
    const std::string name = std::string(kParticleFolder) + info.movePath;
    ResourceMemoryReader file;
    if (!file.Open(name)) return;
    // 13 bytes: four of steps, one closed flag, then four each for origin x and y.
    uint8_t head[13] = {};
    if (!file.Read(head, sizeof head)) {
        CLog::Instance().Warning("Damaged particle path file " + name + ": the file ends early");
        return;
    }
    auto word = [](const uint8_t* b) {
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
    };
    auto real = [&word](const uint8_t* b) {
        const uint32_t bits = word(b);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    // The origin is truncated to whole pixels and held in 64 bits so the subtraction cannot
    // overflow before Clamped: a point at x 100 with origin 40.7 is stored as 60.
    const int64_t originX = Truncated(real(head + 5)), originY = Truncated(real(head + 9));
    std::vector<qimSplinePoint> points;
    uint8_t pair[8];
    // A trailing piece shorter than a pair is ignored.
    while (file.Left() >= sizeof pair && file.Read(pair, sizeof pair)) {
        // Checked only after another full pair was read, so the warning appears only when the file
        // really holds more than the limit.
        if (points.size() == kMaxPathPoints) {
            CLog::Instance().Warning("Particle path file " + name + " has more than " +
                                      std::to_string(kMaxPathPoints) + " points; the rest are ignored");
            break;
        }
        points.push_back({Clamped(static_cast<int32_t>(word(pair)) - originX),
                          Clamped(static_cast<int32_t>(word(pair + 4)) - originY)});
    }
    movePath_.Assign(word(head), head[4] != 0, points);
}

// --- Movement ---------------------------------------------------------------------------

void qimParticleSystem::ResetMovement() {
    // Puts every move type back to its start: phase and bounce offsets to zero, both bounce
    // directions positive, and the trace onto its start pixel when the image has one; otherwise
    // the trace position stays.
    movePhase_ = 0.0f;
    bounceX_ = bounceY_ = 0.0f;
    bounceDirX_ = bounceDirY_ = 1;
    traceStepX_ = traceStepY_ = 0;
    traceRepeat_ = false;
    FindTraceStart();
}

void qimParticleSystem::MoveEmitter(float dt) {
    const float s1 = info.eMoveSize1.value, s2 = info.eMoveSize2.value;
    const float speed = info.eMoveSpeed.value, angle = info.eMoveAngle.value;
    switch (info.eMoveType) {
        case MOVE_ELLIPSE:
            // The old phase's offset is taken off and the new one added, so curX_ changes only by
            // the difference and other changes to it are kept: with s1 10, going from phase 0 to a
            // quarter turn takes 10 off curX_.
            curX_ -= std::cos(movePhase_) * s1;
            curY_ -= std::sin(movePhase_) * s2;
            movePhase_ += speed * dt;
            if (movePhase_ > kTwoPi) movePhase_ -= kTwoPi;
            curX_ += std::cos(movePhase_) * s1;
            curY_ += std::sin(movePhase_) * s2;
            break;
        case MOVE_BOUNCE: {
            const float oldX = bounceX_, oldY = bounceY_;
            // Each axis moves speed * dt in its own direction and turns back at plus or minus s1.
            bounceX_ += static_cast<float>(bounceDirX_) * speed * dt;
            bounceY_ += static_cast<float>(bounceDirY_) * speed * dt;
            if (bounceX_ > s1) {
                bounceDirX_ = -1;
                bounceX_ = s1;
            } else if (bounceX_ < -s1) {
                bounceDirX_ = 1;
                bounceX_ = -s1;
            }
            if (bounceY_ > s1) {
                bounceDirY_ = -1;
                bounceY_ = s1;
            } else if (bounceY_ < -s1) {
                bounceDirY_ = 1;
                bounceY_ = -s1;
            }
            // The emitter moves as far as its offset did, so it turns where the offset turns
            // and stays where MoveTo would put it.
            curX_ += (bounceX_ - oldX) * std::cos(angle);
            curY_ += (bounceY_ - oldY) * std::sin(angle);
            break;
        }
        case MOVE_TRACE:
            // Fractional progress is kept between updates: speed 30 and dt 0.05 add 1.5, giving
            // one pixel step now with 0.5 left. Progress is capped at kMaxTraceSteps, and NaN
            // starts over from 0.
            movePhase_ += speed * dt;
            if (!(movePhase_ < kMaxTraceSteps)) movePhase_ = std::isnan(movePhase_) ? 0.0f : kMaxTraceSteps;
            while (movePhase_ >= 1.0f) {
                TraceStep();
                // The emitter follows each pixel step; a step of (0, 0), when TraceStep finds no
                // way on, leaves it standing.
                curX_ += static_cast<float>(traceStepX_);
                curY_ += static_cast<float>(traceStepY_);
                movePhase_ -= 1.0f;
            }
            break;
        case MOVE_SPLINE: {
            // As with the ellipse, the old offset is taken off and the new one added; passing the
            // path's length restarts at phase 0, dropping the overshoot.
            qimSplineSample point = movePath_.GetPoint(movePhase_);
            curX_ -= static_cast<float>(point.x);
            curY_ -= static_cast<float>(point.y);
            movePhase_ += speed * dt;
            if (movePhase_ > movePath_.GetLength()) movePhase_ = 0.0f;
            point = movePath_.GetPoint(movePhase_);
            splineX_ = point.x;
            splineY_ = point.y;
            curX_ += static_cast<float>(point.x);
            curY_ += static_cast<float>(point.y);
            break;
        }
        default:
            break;
    }
}

// Gives the move type's current offset without advancing anything; the spline case also refreshes
// splineX_ and splineY_, and the trace offset is measured from the start pixel.
void qimParticleSystem::MovementOffset(float& x, float& y) {
    switch (info.eMoveType) {
        case MOVE_ELLIPSE:
            x = std::cos(movePhase_) * info.eMoveSize1.value;
            y = std::sin(movePhase_) * info.eMoveSize2.value;
            break;
        case MOVE_BOUNCE:
            x = bounceX_;
            y = bounceY_;
            break;
        case MOVE_TRACE:
            x = static_cast<float>(traceX_ - traceStartX_);
            y = static_cast<float>(traceY_ - traceStartY_);
            break;
        case MOVE_SPLINE: {
            const qimSplineSample point = movePath_.GetPoint(movePhase_);
            splineX_ = point.x;
            splineY_ = point.y;
            x = static_cast<float>(point.x);
            y = static_cast<float>(point.y);
            break;
        }
        default:
            x = y = 0.0f;
            break;
    }
}

void qimParticleSystem::FindTraceStart() {
    if (tracer_.pixels.empty()) return;
    // The scan runs column by column, so the leftmost start pixel wins, the topmost within its
    // column; with none found the trace position is left as it was.
    for (int x = 0; x < tracer_.pitch; ++x)
        for (int y = 0; y < tracer_.rows; ++y)
            if (tracer_.At(x, y) == kPathStart) {
                traceStartX_ = traceX_ = x;
                traceStartY_ = traceY_ = y;
                return;
            }
}

void qimParticleSystem::TraceStep() {
    if (!tracer_.texture || tracer_.pixels.empty()) return;
    // After stepping onto a crossing, the next step goes the same way once more, so the walk
    // crosses the other line instead of turning onto it.
    if (traceRepeat_) {
        // Straight on over the crossing.
        traceX_ += traceStepX_;
        traceY_ += traceStepY_;
        traceRepeat_ = false;
        return;
    }
    // Diagonal neighbours come first (n < 4), then the straight ones; this order decides which of
    // several candidates is taken.
    static const int kNeighbours[8][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const uint32_t here = tracer_.At(traceX_, traceY_);
    int blackX = 0, blackY = 0;
    bool black = false;
    for (int n = 0; n < 8; ++n) {
        const int dx = kNeighbours[n][0], dy = kNeighbours[n][1];
        const uint32_t pixel = tracer_.At(traceX_ + dx, traceY_ + dy);
        if (!Opaque(pixel)) continue;
        if (dx == -traceStepX_ && dy == -traceStepY_) continue;
        // A diagonal is refused when either straight pixel it cuts past is opaque, so at a corner
        // the walk takes the straight pixel: moving to (x+1, y+1) is refused if (x+1, y) is
        // opaque.
        if (n < 4 && (Opaque(tracer_.At(traceX_ + dx, traceY_)) || Opaque(tracer_.At(traceX_, traceY_ + dy)))) continue;
        // A crossing means standing on black with a crossing pixel next and black again beyond it
        // in the same straight line.
        const bool crossing = here == kPathBlack && pixel == kPathCrossing &&
                              tracer_.At(traceX_ + 2 * dx, traceY_ + 2 * dy) == kPathBlack;
        // Crossing and start pixels are taken at once, ahead of any black one.
        if (crossing || pixel == kPathCrossing || pixel == kPathStart) {
            traceStepX_ = dx;
            traceStepY_ = dy;
            traceX_ += dx;
            traceY_ += dy;
            traceRepeat_ = crossing;
            return;
        }
        // Only the first black neighbour in kNeighbours order is remembered, and it is taken only
        // when no crossing or start pixel turned up.
        if (pixel == kPathBlack && !black) {
            black = true;
            blackX = dx;
            blackY = dy;
        }
    }
    // With no way on the step becomes (0, 0) and the walk stays where it is.
    traceStepX_ = black ? blackX : 0;
    traceStepY_ = black ? blackY : 0;
    traceX_ += traceStepX_;
    traceY_ += traceStepY_;
}

}  // namespace OstrinEngine
