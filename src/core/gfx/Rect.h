#pragma once
// A float rectangle that grows to contain points; a clean rectangle has no point yet.
namespace OstrinEngine {

class ostRect {
public:
    ostRect() = default;
    ostRect(float x1, float y1, float x2, float y2) : x1(x1), y1(y1), x2(x2), y2(y2), clean(false) {}

    void Clear() { clean = true; }
    void IncludePoint(float x, float y);
    bool TestPoint(float x, float y) const { return !clean && x >= x1 && x < x2 && y >= y1 && y < y2; }

    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    bool clean = true;
};

}  // namespace OstrinEngine
