/*
 * Holds a 2D affine transform as six floats and changes it in place. Rotate, Scale and Translate
 * each build an elementary matrix and post-multiply it through Multiply, so each new operation
 * applies after the ones already held. TransformPoint and TransformQuad then apply the result.
 */
#include "core/gfx/AffineMatrix2D.h"

#include <cmath>

#include "core/OST.h"

namespace OstrinEngine {

CAffineMatrix2D::CAffineMatrix2D(float a_, float b_, float c_, float d_, float tx_, float ty_) {
    Set(a_, b_, c_, d_, tx_, ty_);
}

void CAffineMatrix2D::Set(float a_, float b_, float c_, float d_, float tx_, float ty_) {
    a = a_;
    b = b_;
    c = c_;
    d = d_;
    tx = tx_;
    ty = ty_;
}

void CAffineMatrix2D::Multiply(const CAffineMatrix2D& o) {
    // A worked case: this scales x by 2 (a = 2) and o translates by 5 (o.tx = 5). The result keeps
    // a = 2 and gets tx = 0·1 + 0·0 + 5 = 5, so x = 1 maps to 1·2 + 5 = 7.
    Set(a * o.a + b * o.c, a * o.b + b * o.d,
        c * o.a + d * o.c, c * o.b + d * o.d,
        tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty);
}

void CAffineMatrix2D::Rotate(float angle) {
    const float cs = std::cos(angle), sn = std::sin(angle);
    Multiply(CAffineMatrix2D(cs, sn, -sn, cs, 0, 0));
}

void CAffineMatrix2D::Scale(float sx, float sy) { Multiply(CAffineMatrix2D(sx, 0, 0, sy, 0, 0)); }

void CAffineMatrix2D::Translate(float dx, float dy) { Multiply(CAffineMatrix2D(1, 0, 0, 1, dx, dy)); }

void CAffineMatrix2D::TransformPoint(float& x, float& y) const {
    const float px = x, py = y;
    x = px * a + py * c + tx;
    y = px * b + py * d + ty;
}

void CAffineMatrix2D::TransformQuad(ostMaskedQuad& quad) const {
    for (ostVertex& vertex : quad.v) TransformPoint(vertex.x, vertex.y);
}

}  // namespace OstrinEngine
