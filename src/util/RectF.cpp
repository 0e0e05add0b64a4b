/*
 * Rectangle set operations where the all-zero rectangle means absence: an empty operand makes
 * Union and Intersect return the other.
 */
#include "util/RectF.h"

#include <algorithm>

namespace OstrinEngine {

bool CRectF::IsEmpty() const { return *this == CRectF(); }

CRectF CRectF::Union(const CRectF& a, const CRectF& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y + a.height, b.y + b.height);
    return CRectF(left, top, right - left, bottom - top);
}

CRectF CRectF::Intersect(const CRectF& a, const CRectF& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    // (0,0,1,1) with (2,0,1,1) gives left 2 and right 1, so width -1 and the empty rectangle.
    if (right - left < 0.0f || bottom - top < 0.0f) return CRectF();
    return CRectF(left, top, right - left, bottom - top);
}

// An empty input intersects any non-empty rectangle, since Intersect returns the other.
bool CRectF::Intersects(const CRectF& a, const CRectF& b) { return !Intersect(a, b).IsEmpty(); }

}  // namespace OstrinEngine
