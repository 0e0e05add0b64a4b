/*
 * Paints the doorway's night view one pixel at a time, each colour a pure function of frame and
 * position, so frames can be made in any order. DoorwayView takes Sky above the far hills' outline
 * and Ground below, then lays the Fireflies over both. DoorwayOpening measures the opening by
 * supersampling, and DoorwayVideo joins the two in a pixel callback. All motion runs through
 * Cycle, so the video loops.
 */
#include "DoorwayView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace OstrinEngine::videogen {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFrameWidth = 10.0f;
constexpr int kShootingFrom = 14, kShootingTo = 24;  // the frames of the shooting star

struct Rgb {
    float r, g, b;
};

Rgb FromHex(uint32_t hex) {
    return {static_cast<float>(hex >> 16 & 0xFF), static_cast<float>(hex >> 8 & 0xFF), static_cast<float>(hex & 0xFF)};
}

Rgb Mix(Rgb a, Rgb b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint32_t Hash(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// A wave that comes back to its start after the video's last frame, so the video loops.
float Cycle(int frame, float turns, float phase) {
    // Loops only for whole numbers of turns: with turns 2, frame 12 is half a turn in, and frame
    // 48 lands back on frame 0's value.
    return std::sin(2.0f * kPi * (turns * static_cast<float>(frame) / kDoorwayFrames + phase));
}

float FarHills(float x) { return 222.0f + 8.0f * std::sin(x * 0.05f + 1.0f) + 5.0f * std::sin(x * 0.13f); }
float NearGround(float x) { return 252.0f + 6.0f * std::sin(x * 0.07f + 2.0f); }

Rgb Sky(int frame, float x, float y) {
    Rgb sky = Mix(FromHex(0x0B1030), FromHex(0x3C2A5A), std::pow(y / 236.0f, 1.6f));
    // The moon, a crescent with a faint halo.
    const float moon = std::hypot(x - 112.0f, y - 62.0f), bite = std::hypot(x - 118.0f, y - 57.0f);
    if (moon > 13.0f) sky = Mix(sky, FromHex(0x4A4470), 0.35f * (1.0f - (moon - 13.0f) / 12.0f));
    // The crescent is the disc of radius 13 minus a disc of radius 11.5 set up and to the right of
    // its centre.
    if (moon <= 13.0f && bite > 11.5f) return FromHex(0xF8F0C8);
    // Stars: one at most in each cell of 10 x 10 pixels, twinkling at a pace of its own.
    const int cx = static_cast<int>(x) / 10, cy = static_cast<int>(y) / 10;
    const uint32_t h = Hash(cx, cy);
    // About 40 cells in 100 get a star, none within 26 pixels of the moon; the hash, the same
    // every frame, places it in the cell and sets its pace of 1 to 3 turns.
    if (h % 100 < 40 && moon > 26.0f) {
        const int sx = cx * 10 + static_cast<int>(h >> 8) % 10, sy = cy * 10 + static_cast<int>(h >> 12) % 10;
        const float twinkle = 0.6f + 0.4f * Cycle(frame, static_cast<float>(1 + h % 3), (h >> 20) % 100 / 100.0f);
        const int dx = std::abs(static_cast<int>(x) - sx), dy = std::abs(static_cast<int>(y) - sy);
        // The star's own pixel takes the full twinkle, between 0.2 and 1; one star in five also
        // lights its four neighbours at 0.45 of that.
        const float light = dx + dy == 0 ? twinkle : (dx + dy == 1 && h % 5 == 0) ? 0.45f * twinkle : 0.0f;
        sky = Mix(sky, FromHex(0xF8F0D8), light);
    }
    // The shooting star: a head and a fading tail.
    if (frame >= kShootingFrom && frame <= kShootingTo) {
        const float t = static_cast<float>(frame - kShootingFrom) / (kShootingTo - kShootingFrom);
        const float hx = 88.0f - 66.0f * t, hy = 22.0f + 74.0f * t;
        const float ux = 66.0f / 99.0f, uy = -74.0f / 99.0f;  // back along the path
        const float along = std::clamp((x - hx) * ux + (y - hy) * uy, 0.0f, 40.0f);
        const float off = std::hypot(x - (hx + ux * along), y - (hy + uy * along));
        // The tail is 40 pixels long, 2 wide at the head and 1 at its end, fading along its length
        // and by up to 30% over the flight; ahead of the head, along clamps to 0, which rounds the
        // head.
        sky = Mix(sky, FromHex(0xFFF8E8), (1.0f - off / (2.0f - along / 40.0f)) * (1.0f - along / 40.0f) * (1.0f - 0.3f * t));
    }
    return sky;
}

Rgb Ground(float x, float y) {
    if (y < NearGround(x)) return Mix(FromHex(0x2A1E3C), FromHex(0x221830), (y - FarHills(x)) / 30.0f);
    // The path, wide at the door and narrow where it meets the hills.
    const float depth = std::clamp((y - 250.0f) / 70.0f, 0.0f, 1.0f);
    const float centre = 80.0f + 18.0f * std::sin((320.0f - y) * 0.045f);
    // At y = 320, depth is 1, half is 40 and centre is 80, so the path spans x = 40 to 120; at y =
    // 250 it is 3 pixels either side.
    const float half = 3.0f + 37.0f * std::pow(depth, 1.5f);
    const Rgb ground = Mix(FromHex(0x1A1224), FromHex(0x140E1C), depth);
    const Rgb path = Mix(FromHex(0x30263A), FromHex(0x54443E), depth);
    return Mix(ground, path, half - std::fabs(x - centre) + 0.5f);
}

// Fireflies over the ground, each on a loop of its own, blinking.
Rgb Fireflies(int frame, float x, float y, Rgb under) {
    static const struct {
        float x, y, rx, ry, turns, phase;
    } kFlies[] = {{40, 268, 14, 6, 1, 0.1f},   {118, 262, 10, 8, 2, 0.4f}, {72, 292, 18, 5, 1, 0.7f},
                  {130, 300, 8, 10, 1, 0.25f}, {24, 304, 9, 7, 2, 0.85f}, {96, 276, 12, 6, 1, 0.55f},
                  {58, 248, 10, 4, 2, 0.3f}};
    for (const auto& fly : kFlies) {
        // x and y run a quarter turn apart, tracing an ellipse of radii rx and ry; blink swings
        // from 0.1 to 1 three times a loop.
        const float fx = fly.x + fly.rx * Cycle(frame, fly.turns, fly.phase);
        const float fy = fly.y + fly.ry * Cycle(frame, fly.turns, fly.phase + 0.25f);
        const float blink = 0.55f + 0.45f * Cycle(frame, 3.0f, fly.phase * 2.0f);
        const float d2 = (x - fx) * (x - fx) + (y - fy) * (y - fy);
        under = Mix(under, FromHex(0xFFE890), blink * std::exp(-d2 / 4.5f));
    }
    return under;
}

}  // namespace

float DoorwayOpening(float x, float y) {
    const float r = kDoorwayWidth / 2.0f;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const float px = x + (sx + 0.5f) / 4.0f, py = y + (sy + 0.5f) / 4.0f;
            const bool sides = px >= kFrameWidth && px <= kDoorwayWidth - kFrameWidth && py <= kDoorwayHeight;
            // Below y = r the opening is the straight part between the frame's sides; above it, a
            // point must lie within r - 10 = 70 of the arch centre (80, 80).
            inside += sides && (py >= r || std::hypot(px - r, r - py) <= r - kFrameWidth);
        }
    }
    return inside / 16.0f;
}

Colour DoorwayView(int frame, int x, int y) {
    const float px = x + 0.5f, py = y + 0.5f;
    const Rgb view = Fireflies(frame, px, py, py < FarHills(px) ? Sky(frame, px, py) : Ground(px, py));
    return {static_cast<uint8_t>(std::lround(view.r)), static_cast<uint8_t>(std::lround(view.g)),
            static_cast<uint8_t>(std::lround(view.b))};
}

PictureVideo DoorwayVideo(bool alpha) {
    PictureVideo video;
    video.width = kDoorwayWidth;
    video.height = kDoorwayHeight;
    video.alpha = alpha;
    video.frames = kDoorwayFrames;
    video.pixel = [alpha](int frame, int x, int y) {
        const float opening = alpha ? DoorwayOpening(static_cast<float>(x), static_cast<float>(y)) : 1.0f;
        // Round the opening the colour is the door frame's, should the alpha bleed a little.
        const Colour colour = opening > 0.0f ? DoorwayView(frame, x, y) : Colour{0x3A, 0x26, 0x18};
        // Alpha luma runs from 16 at the faintest edge to 250 fully inside, and is 0 outside;
        // without alpha, opening is 1, so every pixel is view with 250.
        return PicturePixel{colour, static_cast<uint8_t>(opening > 0.0f ? std::lround(16.0f + 234.0f * opening) : 0)};
    };
    return video;
}

}  // namespace OstrinEngine::videogen
