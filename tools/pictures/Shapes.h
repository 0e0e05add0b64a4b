#pragma once
// Outlines the picture generators fill with Canvas::Fill: polygons and their distance, in
// picture coordinates.
#include <algorithm>
#include <cmath>
#include <vector>

namespace OstrinEngine::pictures {

struct Point {
    float x, y;
};
using Polygon = std::vector<Point>;

// Even-odd rule.
inline bool InPolygon(const Polygon& polygon, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

inline float SegmentDistance(Point a, Point b, float x, float y) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    const float t = length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

// To the nearest edge, inside or out.
inline float EdgeDistance(const Polygon& polygon, float x, float y) {
    float nearest = INFINITY;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        nearest = std::min(nearest, SegmentDistance(polygon[j], polygon[i], x, y));
    return nearest;
}

// Turned by `angle` radians about `centre`, then moved by (dx, dy).
inline Polygon Turned(const Polygon& polygon, Point centre, float angle, float dx = 0, float dy = 0) {
    Polygon out;
    const float c = std::cos(angle), s = std::sin(angle);
    for (const Point& p : polygon) {
        const float x = p.x - centre.x, y = p.y - centre.y;
        out.push_back({centre.x + x * c - y * s + dx, centre.y + x * s + y * c + dy});
    }
    return out;
}

}  // namespace OstrinEngine::pictures
