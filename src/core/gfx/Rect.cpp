/*
 * Widens the rectangle to hold each point; a clean rectangle is first set to that point alone.
 */
#include "core/gfx/Rect.h"

namespace OstrinEngine {

void ostRect::IncludePoint(float x, float y) {
    if (clean) {
        x1 = x2 = x;
        y1 = y2 = y;
        clean = false;
        return;
    }
    if (x < x1) x1 = x;
    if (x > x2) x2 = x;
    if (y < y1) y1 = y;
    if (y > y2) y2 = y;
}

}  // namespace OstrinEngine
