#pragma once
// A 2D float vector (the Lua class "Vector").
namespace OstrinEngine {

// Half a turn and a quarter turn in radians, as floats.
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2;

// 1 / sqrt(x) by the bit trick and one Newton step (results differ from the exact value in
// the third or fourth digit; callers rely on these exact numbers).
float InvSqrt(float x);

class ostVector {
public:
    ostVector() = default;
    ostVector(float x, float y) : x(x), y(y) {}

    ostVector operator-() const { return {-x, -y}; }
    ostVector operator+(const ostVector& v) const { return {x + v.x, y + v.y}; }
    ostVector operator-(const ostVector& v) const { return {x - v.x, y - v.y}; }
    ostVector operator*(float s) const { return {x * s, y * s}; }
    ostVector operator/(float s) const { return {x / s, y / s}; }
    ostVector& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    bool operator==(const ostVector& v) const { return x == v.x && y == v.y; }
    bool operator!=(const ostVector& v) const { return !(*this == v); }

    float Length() const;
    // Without a vector: the direction of this one; with one: the signed angle to it.
    float Angle(const ostVector* other = nullptr) const;
    // Rotates in place (radians) and answers the vector.
    ostVector* Rotate(float angle);
    // (0, 0) stays (0, 0).
    ostVector* Normalize();

    float x = 0.0f, y = 0.0f;
};

}  // namespace OstrinEngine
