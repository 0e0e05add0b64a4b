/*
 * Gives the vector its length, angles, rotation and normalization. Normalize multiplies by
 * InvSqrt's approximation, so the result's length is only near 1.
 */
#include "core/gfx/Vector.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace OstrinEngine {

float InvSqrt(float x) {
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5f3759df - (i >> 1);
    float r;
    std::memcpy(&r, &i, sizeof r);
    return r * (1.5f - 0.4999f * x * r * r);
}

float ostVector::Length() const { return std::sqrt(x * x + y * y); }

float ostVector::Angle(const ostVector* other) const {
    if (!other) return std::atan2(y, x);
    // The cross product and dot product give the signed angle from this vector to the other: from
    // (1, 0) to (0, 1) the cross is 1 and the dot 0, so pi/2.
    return std::atan2(x * other->y - y * other->x, x * other->x + y * other->y);
}

ostVector* ostVector::Rotate(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float rx = x * c - y * s, ry = x * s + y * c;
    x = rx;
    y = ry;
    return this;
}

ostVector* ostVector::Normalize() {
    const float squared = x * x + y * y;
    // (0, 0) has no direction and stays (0, 0).
    if (squared == 0.0f) return this;
    const float r = InvSqrt(squared);
    x *= r;
    y *= r;
    return this;
}

}  // namespace OstrinEngine
