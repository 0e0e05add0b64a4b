// The sample game's pictures: two 1024 x 768 backgrounds, the menu controls' frames, the
// inventory strip, level objects, the open doorway and a particle sparkle. Objects and sparkles keep a
// transparent surround, so picking by opaque pixels finds the object and not its box.
#include <cmath>
#include <functional>
#include <utility>

#include "Canvas.h"
#include "Demo.h"
#include "DoorwayView.h"

namespace OstrinEngine::pictures {
namespace {

constexpr uint32_t kFrameGold = 0xFFC8A050, kDarkEdge = 0xFF2A1E14;

void MenuBackground(Canvas& c) {
    c.VerticalGradient(0, 0, 1024, 768, 0xFF1A1440, 0xFFE07848);  // dusk sky
    c.Ellipse(950, 100, 44, 44, 0xFFF8F0C8);                       // moon
    // Two rows of hills, the nearer one darker.
    c.Paint(0, 380, 1024, 388, [](int x, int y) {
        const float far = 80 + 40 * std::sin(x * 0.008f) + 20 * std::sin(x * 0.021f);
        const float near = 220 + 50 * std::sin(x * 0.005f + 1.3f);
        if (y >= near) return 0xFF140C18u;
        if (y >= far) return 0xFF3A2440u;
        return Canvas::kSkip;
    });
}

void LevelBackground(Canvas& c) {
    c.VerticalGradient(0, 0, 1024, 520, 0xFF6A5848, 0xFF9A8266);  // back wall, lit from below
    c.Rect(0, 500, 1024, 20, 0xFF4A3424);                          // skirting board
    // Floor boards running towards the viewer.
    c.Paint(0, 520, 1024, 248, [](int x, int y) {
        const float t = y / 248.0f;
        const float spread = (x - 512) / (0.55f + 0.45f * t);
        const bool seam = std::fmod(std::fabs(spread) + 4.0f, 96.0f) < 3.0f;
        return Mix(seam ? 0xFF3A2818u : 0xFF7A5434u, 0xFF50361E, 1.0f - t);
    });
    c.Panel(620, 120, 240, 240, 6, 14, 0xFF5A4030, 0xFF101640, 0xFF34285C);  // window, night outside
    for (const auto& [x, y] : {std::pair{660, 160}, {700, 205}, {790, 150}, {815, 215}, {655, 290}, {770, 300}, {830, 270}})
        c.Rect(x, y, 2, 2, 0xFFF0E8D0);                                        // stars
    c.Rect(734, 130, 12, 220, 0xFF5A4030);
    c.Rect(630, 234, 220, 12, 0xFF5A4030);
}

// A control frame: a rounded panel with a border.
void Frame(Canvas& c, uint32_t top, uint32_t bottom, uint32_t border) {
    c.Panel(0, 0, c.Width(), c.Height(), std::min(c.Height() / 3, 16), 4, border, top, bottom);
}

void CheckOn(Canvas& c) {
    Frame(c, 0xFF3C3048, 0xFF28203A, kFrameGold);
    // A tick: two thick strokes.
    c.Paint(0, 0, c.Width(), c.Height(), [](int x, int y) {
        const float a = std::fabs((y - 28.0f) - (x - 12.0f)) / 1.414f;  // down-right stroke
        const float b = std::fabs((y - 34.0f) + (x - 18.0f)) / 1.414f;  // up-right stroke
        const bool first = x >= 11 && x <= 19 && a < 3.5f, second = x >= 17 && x <= 38 && b < 3.5f;
        return first || second ? 0xFFF0E0A0u : Canvas::kSkip;
    });
}

void SliderKnob(Canvas& c) {
    c.Panel(0, 0, c.Width(), c.Height(), 10, 3, kDarkEdge, 0xFFF0D890, 0xFFB08838);
}

void Key(Canvas& c) {
    const uint32_t brass = 0xFFD8B040, shade = 0xFF8A6A20;
    c.Ellipse(22, 24, 20, 20, shade);
    c.Ellipse(22, 24, 17, 17, brass);
    c.Ellipse(22, 24, 8, 8, 0x00000000);  // the bow's hole, see-through
    c.Rect(40, 20, 52, 9, brass);
    c.Rect(74, 29, 6, 12, brass);
    c.Rect(84, 29, 6, 9, brass);
}

void Lamp(Canvas& c) {
    c.Ellipse(32, 40, 26, 34, 0x60FFE890);  // glow, half transparent
    c.Ellipse(32, 40, 12, 18, 0xFFFFF0B0);  // flame and glass
    c.Rect(29, 74, 6, 40, 0xFF3A3030);      // stem
    c.Ellipse(32, 118, 22, 8, 0xFF2A2222);  // foot
}

void Book(Canvas& c) {
    c.Panel(6, 8, 68, 50, 4, 3, 0xFF3A1010, 0xFF902828, 0xFF601818);
    c.Rect(12, 52, 60, 5, 0xFFF0E8D0);  // page edges
    c.Rect(28, 22, 28, 4, kFrameGold);  // title
}

constexpr uint32_t kDoorFrame = 0xFF3A2618;

// An arched top: a half circle over the frame.
bool OutsideArch(const Canvas& c, int x, int y) {
    const float r = c.Width() / 2.0f, dy = r - y;
    return dy > 0 && std::hypot(x + 0.5f - r, dy) > r;
}

void Door(Canvas& c) {
    c.Paint(0, 0, c.Width(), c.Height(), [&c](int x, int y) {
        if (OutsideArch(c, x, y)) return Canvas::kSkip;
        const float r = c.Width() / 2.0f, dy = r - y;
        const bool frame = x < 10 || x >= c.Width() - 10 || (dy > 0 && std::hypot(x + 0.5f - r, dy) > r - 10);
        const bool plank = (x - 10) % 35 < 2;
        return frame ? kDoorFrame : (plank ? 0xFF4A3020u : 0xFF7A5030u);
    });
    c.Ellipse(130, 180, 7, 7, kFrameGold);  // handle
}

// What the door leaves once it has opened: its frame round the night outside, as the doorway's
// video shows it when it starts and ends.
void Doorway(Canvas& c) {
    c.Paint(0, 0, c.Width(), c.Height(), [&c](int x, int y) {
        if (OutsideArch(c, x, y)) return Canvas::kSkip;
        const videogen::Colour view = videogen::DoorwayView(0, x, y);
        const uint32_t outside = 0xFF000000u | view.red << 16 | view.green << 8 | view.blue;
        return Mix(kDoorFrame, outside, videogen::DoorwayOpening(static_cast<float>(x), static_cast<float>(y)));
    });
}

// A four-pointed star that twinkles over four frames, soft towards its tips.
void Sparkle(Canvas& c) {
    for (int frame = 0; frame < 4; ++frame) {
        const float size = 6.0f + 3.0f * frame;
        c.Paint(frame * 32, 0, 32, 32, [size](int x, int y) {
            const float dx = std::fabs(x + 0.5f - 16.0f), dy = std::fabs(y + 0.5f - 16.0f);
            const float star = std::min(dx, dy) * 4.0f + std::max(dx, dy);
            if (star > size * 2.0f) return Canvas::kSkip;
            const float alpha = 1.0f - star / (size * 2.0f);
            return (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0xFFF8E0u;
        });
    }
}

struct Entry {
    const char* file;  // below Data/Textures
    int width, height;
    std::function<void(Canvas&)> draw;
};

}  // namespace

bool MakeDemoPictures(const std::filesystem::path& data, std::string* failed) {
    const Entry entries[] = {
        {"Backgrounds/Menu.png", 1024, 768, MenuBackground},
        {"Backgrounds/Level.png", 1024, 768, LevelBackground},
        {"Gui/ButtonUp.png", 256, 64, [](Canvas& c) { Frame(c, 0xFF4A3C5C, 0xFF2C2240, kFrameGold); }},
        {"Gui/ButtonOver.png", 256, 64, [](Canvas& c) { Frame(c, 0xFF6A5480, 0xFF443460, 0xFFF0D070); }},
        {"Gui/ButtonDown.png", 256, 64, [](Canvas& c) { Frame(c, 0xFF2C2240, 0xFF40345A, 0xFF8A6A30); }},
        {"Gui/CheckOff.png", 48, 48, [](Canvas& c) { Frame(c, 0xFF3C3048, 0xFF28203A, kFrameGold); }},
        {"Gui/CheckOn.png", 48, 48, CheckOn},
        {"Gui/SliderTrack.png", 320, 24, [](Canvas& c) { Frame(c, 0xFF201828, 0xFF302838, kFrameGold); }},
        {"Gui/SliderFill.png", 320, 24, [](Canvas& c) { Frame(c, 0xFFE0B050, 0xFF9A7020, kFrameGold); }},
        {"Gui/SliderKnob.png", 32, 40, SliderKnob},
        {"Gui/ListBox.png", 400, 300, [](Canvas& c) { Frame(c, 0xE0282030, 0xE0181420, kFrameGold); }},
        {"Gui/ListSelection.png", 380, 32, [](Canvas& c) { Frame(c, 0xA0806040, 0xA0604020, 0xC0F0D070); }},
        {"Gui/Inventory.png", 1024, 120, [](Canvas& c) { Frame(c, 0xE0302418, 0xF0181008, kFrameGold); }},
        {"Objects/Key.png", 96, 48, Key},
        {"Objects/Lamp.png", 64, 128, Lamp},
        {"Objects/Book.png", 80, 64, Book},
        {"Objects/Door.png", 160, 320, Door},
        {"Objects/Doorway.png", videogen::kDoorwayWidth, videogen::kDoorwayHeight, Doorway},
        {"Effects/Sparkle.png", 128, 32, Sparkle},
    };
    for (const Entry& entry : entries) {
        Canvas canvas(entry.width, entry.height);
        entry.draw(canvas);
        const std::filesystem::path path = data / "Textures" / entry.file;
        if (!canvas.Write(path)) {
            *failed = path.string();
            return false;
        }
    }
    return true;
}

}  // namespace OstrinEngine::pictures
