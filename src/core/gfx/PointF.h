#pragma once
// A float point, turning a point about another, and the mouse position as a point.
namespace OstrinEngine {

struct CPointF {
    float x = 0.0f, y = 0.0f;

    bool operator==(const CPointF& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPointF& other) const { return !(*this == other); }
};

// Turns the point about the centre by the angle (radians), in place.
void RotatePointAround(CPointF& point, const CPointF& centre, float angle);

// The mouse position in logical pixels, through the core (zero when it has none).
CPointF GetMousePoint();
void SetMousePoint(const CPointF& point);

}  // namespace OstrinEngine
