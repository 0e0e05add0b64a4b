// The pictures the engine's built-in resource script names: the particles' picture and the
// cursors. Each cursor frame is drawn about the hot spot the script gives its animation, so the
// point a player clicks with is an arrow's or a finger's tip, or the middle of a symbol. Frames
// lie left to right, then row by row, as animations read them.
#include <cmath>

#include "Canvas.h"
#include "Demo.h"
#include "Shapes.h"

namespace OstrinEngine::pictures {
namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kInk = 0xFF1E1610, kIvory = 0xFFFBF3E2, kGold = 0xFFE8B850, kSkin = 0xFFF6DCC0;
constexpr float kOutline = 1.3f;

// One frame: its place in the sheet and its hot spot in sheet coordinates.
struct Cell {
    float left, top, width, height;
    Point hot;
    int frame, frames;
    float Loop() const { return static_cast<float>(frame) / frames; }                 // 0 .. <1, seamless
    float Sweep() const { return frames > 1 ? frame / (frames - 1.0f) : 0.0f; }      // 0 .. 1, ping-pong
};

Polygon Placed(const Polygon& shape, Point at) {
    Polygon out;
    for (const Point& p : shape) out.push_back({at.x + p.x, at.y + p.y});
    return out;
}

// A shape given by a signed distance (negative inside), filled with `shade` and with a dark rim
// outside it.
template <class Distance, class Shade>
void OutlinedField(Canvas& c, const Cell& cell, Distance distance, Shade shade) {
    c.Fill(cell.left, cell.top, cell.width, cell.height, [&](float x, float y) { return distance(x, y) < kOutline; },
           kInk);
    c.Fill(cell.left, cell.top, cell.width, cell.height, [&](float x, float y) { return distance(x, y) < 0.0f; },
           shade);
}

float Capsule(Point a, Point b, float radius, float x, float y) { return SegmentDistance(a, b, x, y) - radius; }

float PolygonField(const Polygon& polygon, float x, float y) {
    const float edge = EdgeDistance(polygon, x, y);
    return InPolygon(polygon, x, y) ? -edge : edge;
}

// A band of light that runs across a shape as `at` goes from 0 to 1.
uint32_t Shine(uint32_t base, float along, float at) {
    return Mix(base, 0xFFFFFFFF, 0.7f * std::fmax(0.0f, 1.0f - std::fabs(along - at) * 6.0f));
}

// The arrow, its tip at the hot spot; a glint runs down it and back.
void Arrow(Canvas& c, const Cell& cell) {
    const Polygon arrow = Placed({{0, 0}, {0, 26}, {6, 20.5f}, {10.5f, 30}, {14.5f, 28}, {10, 18.5f}, {18.5f, 18.5f}},
                                 cell.hot);
    OutlinedField(c, cell, [&](float x, float y) { return PolygonField(arrow, x, y); }, [&](int x, int y) {
        const float along = (x - cell.hot.x + y - cell.hot.y) / 40.0f;
        return Shine(Mix(kIvory, kGold, along * 0.5f), along, cell.Sweep() * 1.2f - 0.1f);
    });
}

// A hand pointing up, the tip of its finger at the hot spot; a glint runs over it.
void Hand(Canvas& c, const Cell& cell) {
    const Point h = cell.hot;
    const auto distance = [h](float x, float y) {
        const float px = x - h.x, py = y - h.y;
        float d = Capsule({0, 4}, {0, 20}, 4.0f, px, py);                                         // finger
        d = std::fmin(d, std::hypot(std::fmax(std::fabs(px - 8) - 7, 0.0f), std::fmax(std::fabs(py - 28) - 7, 0.0f)) - 5);
        for (const Point& knuckle : {Point{8, 18}, Point{13, 19}, Point{17.5f, 21}})
            d = std::fmin(d, std::hypot(px - knuckle.x, py - knuckle.y) - 4.0f);                 // folded fingers
        return std::fmin(d, Capsule({-2, 30}, {-8, 22}, 3.5f, px, py));                           // thumb
    };
    OutlinedField(c, cell, distance, [&](int x, int y) {
        return Shine(kSkin, (x - h.x + y - h.y + 10) / 60.0f, cell.Loop() * 1.6f - 0.3f);
    });
}

// A magnifying glass looking at the hot spot, a glint moving on its lens.
void Glass(Canvas& c, const Cell& cell) {
    const Point h = cell.hot;
    OutlinedField(c, cell, [h](float x, float y) { return Capsule({h.x + 14, h.y + 14}, {h.x + 34, h.y + 34}, 4.5f, x, y); },
                  0xFF6A4428u);
    OutlinedField(c, cell, [h](float x, float y) {
        const float r = std::hypot(x - h.x, y - h.y);
        return std::fmax(r - 17.0f, 13.0f - r);
    }, kGold);
    const float glint = cell.Sweep();
    c.Fill(cell.left, cell.top, cell.width, cell.height, [h](float x, float y) { return std::hypot(x - h.x, y - h.y) < 13.0f; },
           [&](int x, int y) {
               const float along = (x - h.x - (y - h.y)) / 26.0f + 0.5f;
               return Mix(0x608CC8F0, 0xC0FFFFFF, std::fmax(0.0f, 1.0f - std::fabs(along - glint) * 5.0f));
           });
}

// An arrow about the hot spot, pointing the way.
void Direction(Canvas& c, const Cell& cell, float angle) {
    const Polygon right = {{-16, -5}, {4, -5}, {4, -13}, {20, 0}, {4, 13}, {4, 5}, {-16, 5}};
    const Polygon arrow = Placed(Turned(right, {0, 0}, angle), cell.hot);
    OutlinedField(c, cell, [&](float x, float y) { return PolygonField(arrow, x, y); }, 0xFF90E890u);
}

// A speech bubble whose three dots light one after the other.
void Talk(Canvas& c, const Cell& cell) {
    const Point h = cell.hot;
    const Polygon tail = Placed({{-14, 8}, {-24, 22}, {-2, 12}}, h);
    OutlinedField(c, cell, [&](float x, float y) {
        const float dx = (x - h.x) / 26.0f, dy = (y - h.y + 3) / 17.0f;
        return std::fmin((std::sqrt(dx * dx + dy * dy) - 1.0f) * 17.0f, PolygonField(tail, x, y));
    }, kIvory);
    const int lit = cell.frame * 3 / cell.frames;
    for (int dot = 0; dot < 3; ++dot) {
        const Point at{h.x + 10.0f * (dot - 1), h.y - 3};
        c.Fill(at.x - 4, at.y - 4, 8, 8, [at](float x, float y) { return std::hypot(x - at.x, y - at.y) < 3.2f; },
               dot == lit ? kInk : 0xFF9A8E80);
    }
}

// A cog turning about the hot spot, one tooth a cycle.
void Cog(Canvas& c, const Cell& cell) {
    const Point h = cell.hot;
    const float turn = cell.Loop() * 2.0f * kPi / 8.0f;
    OutlinedField(c, cell, [&](float x, float y) {
        const float r = std::hypot(x - h.x, y - h.y), a = std::atan2(y - h.y, x - h.x) + turn;
        const float tooth = std::clamp(std::sin(8.0f * a) * 3.0f, -1.0f, 1.0f);
        return std::fmax(r - (20.0f + 4.0f * tooth), 7.0f - r);
    }, kGold);
}

// A paw print that bobs.
void Paw(Canvas& c, const Cell& cell) {
    const Point h = cell.hot;
    const float s = 1.0f + 0.08f * std::sin(2.0f * kPi * cell.Loop());
    OutlinedField(c, cell, [&](float x, float y) {
        const float px = (x - h.x) / s, py = (y - h.y) / s;
        float d = (std::hypot(px / 9.0f, (py - 5.0f) / 7.5f) - 1.0f) * 7.5f;
        for (const Point& toe : {Point{-9, -5}, Point{-3.5f, -10}, Point{3.5f, -10}, Point{9, -5}})
            d = std::fmin(d, std::hypot(px - toe.x, py - toe.y) - 3.6f);
        return d * s;
    }, 0xFFA07050u);
}

// Two arrows turning round the hot spot.
void Turn(Canvas& c, const Cell& cell) {
    const Point h = cell.hot;
    const auto polar = [](float r, float degrees) {
        return Point{r * std::cos(degrees * kPi / 180.0f), r * std::sin(degrees * kPi / 180.0f)};
    };
    const Polygon head = {polar(32, -24), polar(56, -24), polar(44, 0)};
    const Polygon heads[2] = {Placed(head, h), Placed(Turned(head, {0, 0}, kPi), h)};
    OutlinedField(c, cell, [&](float x, float y) {
        const float r = std::hypot(x - h.x, y - h.y), a = std::atan2(y - h.y, x - h.x);
        float d = std::fmax(r - 48.0f, 40.0f - r);
        if (std::fabs(std::sin(a)) < 0.42f) d = std::fmax(d, 99.0f);  // the gaps the heads point into
        for (const Polygon& p : heads) d = std::fmin(d, PolygonField(p, x, y));
        return d;
    }, 0xFFC8C8F8u);
}

// Soft glows for particles, growing and warming from the first frame to the last.
void Particle(Canvas& c, const Cell& cell) {
    const float t = cell.Sweep(), cx = cell.left + cell.width / 2, cy = cell.top + cell.height / 2;
    const float radius = cell.width / 2 * (0.55f + 0.4f * t);
    const uint32_t color = Mix(0xFFFFE080, 0xFFFF9040, t);
    c.Fill(cell.left, cell.top, cell.width, cell.height, [&](float x, float y) { return std::hypot(x - cx, y - cy) < radius; },
           [&](int x, int y) {
               const float r = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
               return (static_cast<uint32_t>(255.0f * std::fmax(0.0f, 1.0f - r * r)) << 24) | (color & 0xFFFFFF);
           });
}

struct Sheet {
    const char* file;  // below Data/Textures
    int frameWidth, frameHeight, frames, columns;
    Point hot;  // as the built-in resource script gives it
    void (*draw)(Canvas&, const Cell&);
};

const Sheet kSheets[] = {
    {"General/particles.png", 32, 32, 16, 4, {16, 16}, Particle},
    {"Cursors/Empty.png", 1, 1, 1, 1, {1, 1}, nullptr},
    {"Cursors/Arrow.png", 60, 60, 11, 8, {5, 4}, Arrow},
    {"Cursors/Hand.png", 70, 70, 49, 7, {22, 22}, Hand},
    {"Cursors/MagnifyingGlass.png", 80, 80, 11, 8, {22, 22}, Glass},
    {"Cursors/Left.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, kPi); }},
    {"Cursors/Right.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, 0); }},
    {"Cursors/Up.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, -kPi / 2); }},
    {"Cursors/Down.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, kPi / 2); }},
    {"Cursors/LeftUp.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, -3 * kPi / 4); }},
    {"Cursors/LeftDown.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, 3 * kPi / 4); }},
    {"Cursors/RightDown.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, kPi / 4); }},
    {"Cursors/RightUp.png", 66, 66, 1, 1, {33, 33}, [](Canvas& c, const Cell& cell) { Direction(c, cell, -kPi / 4); }},
    {"Cursors/Talk.png", 78, 60, 16, 8, {39, 30}, Talk},
    {"Cursors/Apply.png", 78, 78, 17, 8, {39, 39}, Cog},
    {"Cursors/CustomDog.png", 54, 54, 24, 8, {27, 27}, Paw},
    {"Cursors/ZoomTurn.png", 220, 150, 1, 1, {110, 75}, Turn},
};

}  // namespace

bool MakeEnginePictures(const std::filesystem::path& data, std::string* failed) {
    for (const Sheet& sheet : kSheets) {
        const int rows = (sheet.frames + sheet.columns - 1) / sheet.columns;
        Canvas canvas(sheet.frameWidth * sheet.columns, sheet.frameHeight * rows);
        for (int frame = 0; sheet.draw && frame < sheet.frames; ++frame) {
            const float left = static_cast<float>((frame % sheet.columns) * sheet.frameWidth);
            const float top = static_cast<float>((frame / sheet.columns) * sheet.frameHeight);
            sheet.draw(canvas, {left, top, static_cast<float>(sheet.frameWidth), static_cast<float>(sheet.frameHeight),
                                {left + sheet.hot.x, top + sheet.hot.y}, frame, sheet.frames});
        }
        const std::filesystem::path path = data / "Textures" / sheet.file;
        if (!canvas.Write(path)) {
            *failed = path.string();
            return false;
        }
    }
    return true;
}

}  // namespace OstrinEngine::pictures
