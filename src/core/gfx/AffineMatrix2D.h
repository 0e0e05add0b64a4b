#pragma once
// A 2D affine transform in row-vector form: a point (x, y) maps to
// (x·a + y·c + tx, x·b + y·d + ty). Compositions and game objects build their element-to-screen
// transforms from these.
namespace OstrinEngine {

struct ostMaskedQuad;

class CAffineMatrix2D {
public:
    CAffineMatrix2D() = default;  // identity
    CAffineMatrix2D(float a, float b, float c, float d, float tx, float ty);

    void Set(float a, float b, float c, float d, float tx, float ty);
    void SetIdentity() { Set(1, 0, 0, 1, 0, 0); }

    // this = this × other: the result applies this transform first, then other.
    void Multiply(const CAffineMatrix2D& other);
    void Rotate(float angle);  // radians, by (cos, sin, −sin, cos, 0, 0)
    void Scale(float sx, float sy);
    void Translate(float tx, float ty);

    void TransformPoint(float& x, float& y) const;
    // Maps the positions of the quad's four corners; texture coordinates stay.
    void TransformQuad(ostMaskedQuad& quad) const;

    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
};

}  // namespace OstrinEngine
