/*
 * Turns a point about a centre by rotating its offset from the centre, and reads or moves the
 * mouse through a core reference.
 */
#include "core/gfx/PointF.h"

#include <cmath>

#include "core/CoreReference.h"
#include "core/OST.h"

namespace OstrinEngine {

void RotatePointAround(CPointF& point, const CPointF& centre, float angle) {
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    const float c = std::cos(angle), s = std::sin(angle);
    // Centre (1, 1), point (2, 1), angle pi/2: offset (1, 0) becomes (0, 1), so the point lands at
    // (1, 2).
    point.x = centre.x + c * dx - s * dy;
    point.y = centre.y + s * dx + c * dy;
}

CPointF GetMousePoint() {
    CPointF point;
    CoreReference()->Input_GetMousePos(&point.x, &point.y);
    return point;
}

void SetMousePoint(const CPointF& point) {
    CoreReference()->Input_SetMousePos(point.x, point.y);
}

}  // namespace OstrinEngine
