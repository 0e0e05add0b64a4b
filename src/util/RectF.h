#pragma once
// A float rectangle (x, y, width, height). The all-zero rectangle means "none": it is what
// controls start with, and Union and Intersect treat it as absent rather than as a point.
namespace OstrinEngine {

class CRectF {
public:
    CRectF() = default;
    CRectF(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

    // All four exactly zero.
    bool IsEmpty() const;

    // The smallest rectangle holding both; an empty one gives the other.
    static CRectF Union(const CRectF& a, const CRectF& b);
    // The overlap; an empty input gives the other input, no overlap gives the empty rectangle.
    // Rectangles that only touch overlap in a rectangle of zero width or height, which is not
    // empty (unless it lies at the origin).
    static CRectF Intersect(const CRectF& a, const CRectF& b);
    static bool Intersects(const CRectF& a, const CRectF& b);

    bool operator==(const CRectF& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const CRectF& other) const { return !(*this == other); }

    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

}  // namespace OstrinEngine
