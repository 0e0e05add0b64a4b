/*
 * Rebuilds a cubic spline through integer control points after every edit: each axis is solved on
 * its own for a derivative at every point, open with zero second derivative at both ends or closed
 * back to the first point, giving one Hermite cubic per segment. Each segment is sampled steps_
 * times, and the distances between samples give segment lengths and the total. GetPoint and
 * GetDirection map a distance along the curve to a segment through Locate; picking,
 * DistanceToCurve and Render use the control points and samples. Every edit keeps points_, xs_ and
 * ys_ the same length.
 */
#include "scene/particles/Spline.h"

#include <cmath>

#include "core/OST.h"
#include "core/gfx/Sprite.h"

namespace OstrinEngine {

namespace {

// Segment i of one axis from its end values and end derivatives.
template <class Cubic>
Cubic Segment(double x0, double x1, double d0, double d1) {
    // Coefficients of a + b·u + c·u² + d·u³ running from x0 at u 0 to x1 at u 1 with slopes d0 and
    // d1; e.g. 0, 1, 0, 0 give c 3 and d -2.
    Cubic cubic;
    cubic.a = static_cast<float>(x0);
    cubic.b = static_cast<float>(d0);
    cubic.c = static_cast<float>(3 * (x1 - x0) - 2 * d0 - d1);
    cubic.d = static_cast<float>(2 * (x0 - x1) + d0 + d1);
    return cubic;
}

double Distance(const qimSplineSample& a, const qimSplineSample& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance from p to the piece a-b.
double DistanceToPiece(const qimSplineSample& p, const qimSplineSample& a, const qimSplineSample& b) {
    // Projects p onto the line, clamps the parameter to the piece and measures to that point; a
    // zero-length piece measures to a. E.g. a (0,0), b (10,0), p (15,5): u 1.5 clamps to 1,
    // distance about 7.07.
    const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    double u = squared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
    return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

// Picks count only when strictly closer than this.
constexpr float kPickDistance = 20.0f;

}  // namespace

qimSpline::qimSpline() : pointSprite_(std::make_unique<ostSprite>(nullptr, 0, 0, 32, 32)) {}

qimSpline::qimSpline(const qimSpline& other)
    : yCoeffs_(other.yCoeffs_),
      xCoeffs_(other.xCoeffs_),
      xs_(other.xs_),
      ys_(other.ys_),
      points_(other.points_),
      samples_(other.samples_),
      segmentLengths_(other.segmentLengths_),
      length_(other.length_),
      steps_(other.steps_),
      closed_(other.closed_),
      pointSprite_(std::make_unique<ostSprite>(*other.pointSprite_)) {}

qimSpline& qimSpline::operator=(const qimSpline& other) {
    if (this == &other) return *this;
    yCoeffs_ = other.yCoeffs_;
    xCoeffs_ = other.xCoeffs_;
    xs_ = other.xs_;
    ys_ = other.ys_;
    points_ = other.points_;
    samples_ = other.samples_;
    segmentLengths_ = other.segmentLengths_;
    length_ = other.length_;
    steps_ = other.steps_;
    closed_ = other.closed_;
    *pointSprite_ = *other.pointSprite_;
    return *this;
}

qimSpline::~qimSpline() = default;

void qimSpline::AddPoint(int x, int y) {
    points_.push_back({x, y});
    xs_.push_back(static_cast<float>(x));
    ys_.push_back(static_cast<float>(y));
    Rebuild();
}

void qimSpline::Assign(uint32_t steps, bool closed, const std::vector<qimSplinePoint>& points) {
    steps_ = steps > kMaxSteps ? kMaxSteps : steps;
    closed_ = closed;
    points_ = points;
    xs_.clear();
    ys_.clear();
    for (const qimSplinePoint& p : points) {
        xs_.push_back(static_cast<float>(p.x));
        ys_.push_back(static_cast<float>(p.y));
    }
    Rebuild();
}

void qimSpline::Clear() {
    points_.clear();
    xs_.clear();
    ys_.clear();
    // Set here because Rebuild returns before touching length_ when there are no segments.
    length_ = 0.0f;
    Rebuild();
}

void qimSpline::SetSteps(uint32_t steps) {
    steps_ = steps > kMaxSteps ? kMaxSteps : steps;
    Rebuild();
}

void qimSpline::SetClosed(bool closed) {
    closed_ = closed;
    Rebuild();
}

// Finds the derivative at each point from the tridiagonal system with 2 at both ends of the
// diagonal, 4 inside and 1 beside it, whose end rows make the second derivative 0 at both ends;
// solved by forward elimination (gamma, delta) and back substitution. E.g. x 0, 1, 0 gives
// derivatives 1.5, 0, -1.5.
std::vector<qimSpline::Cubic> qimSpline::SolveOpen(const std::vector<float>& x) {
    std::vector<Cubic> cubics;
    // Fewer than 3 points give no segments, so two points make no curve.
    if (x.size() < 3) return cubics;
    const size_t n = x.size() - 1;
    std::vector<double> gamma(n + 1), delta(n + 1), d(n + 1);
    gamma[0] = 0.5;
    for (size_t i = 1; i < n; ++i) gamma[i] = 1.0 / (4.0 - gamma[i - 1]);
    gamma[n] = 1.0 / (2.0 - gamma[n - 1]);
    delta[0] = 3.0 * (x[1] - x[0]) * gamma[0];
    for (size_t i = 1; i < n; ++i) delta[i] = (3.0 * (x[i + 1] - x[i - 1]) - delta[i - 1]) * gamma[i];
    delta[n] = (3.0 * (x[n] - x[n - 1]) - delta[n - 1]) * gamma[n];
    d[n] = delta[n];
    for (size_t i = n; i-- > 0;) d[i] = delta[i] - gamma[i] * d[i + 1];
    for (size_t i = 0; i < n; ++i) cubics.push_back(Segment<Cubic>(x[i], x[i + 1], d[i], d[i + 1]));
    return cubics;
}

std::vector<qimSpline::Cubic> qimSpline::SolveClosed(const std::vector<float>& x) {
    std::vector<Cubic> cubics;
    if (x.size() < 3) return cubics;
    const size_t n = x.size() - 1;
    // The cyclic tridiagonal system (4 on the diagonal, 1 beside it) swept from the top.
    std::vector<double> w(n + 1), v(n + 1), y(n + 1), d(n + 1);
    // Forward sweep: v holds the elimination factors, w the fill-in in the last column from the
    // wrap-around 1, y the reduced right-hand side; h, f and g reduce the last row against each
    // eliminated row.
    double z = 0.25;
    w[1] = v[1] = z;
    y[0] = z * 3.0 * (x[1] - x[n]);
    double h = 4.0, f = 3.0 * (x[0] - x[n - 1]), g = 1.0;
    for (size_t k = 1; k < n; ++k) {
        v[k + 1] = z = 1.0 / (4.0 - v[k]);
        w[k + 1] = -z * w[k];
        y[k] = z * (3.0 * (x[k + 1] - x[k - 1]) - y[k - 1]);
        h -= g * w[k];
        f -= g * y[k - 1];
        g = -v[k] * g;
    }
    h -= (g + 1.0) * (v[n] + w[n]);
    y[n] = f - (g + 1.0) * y[n - 1];
    d[n] = y[n] / h;
    d[n - 1] = y[n - 1] - (v[n] + w[n]) * d[n];
    for (size_t k = n - 1; k-- > 0;) d[k] = y[k] - v[k + 1] * d[k + 1] - w[k + 1] * d[n];
    for (size_t i = 0; i < n; ++i) cubics.push_back(Segment<Cubic>(x[i], x[i + 1], d[i], d[i + 1]));
    // The closing segment runs from the last point back to the first, so n+1 points give n+1
    // segments.
    cubics.push_back(Segment<Cubic>(x[n], x[0], d[n], d[0]));
    return cubics;
}

qimSplineSample qimSpline::CurvePoint(size_t segment, double u) const {
    return {xCoeffs_[segment].At(u), yCoeffs_[segment].At(u)};
}

// Samples hold segment 0's start plus steps_ points per segment, so 4 points, open, with steps 10
// give 3 segments and 31 samples.
void qimSpline::Rebuild() {
    xCoeffs_ = closed_ ? SolveClosed(xs_) : SolveOpen(xs_);
    yCoeffs_ = closed_ ? SolveClosed(ys_) : SolveOpen(ys_);
    samples_.clear();
    segmentLengths_.clear();
    if (xCoeffs_.empty()) return;
    samples_.reserve(xCoeffs_.size() * steps_ + 1);
    samples_.push_back(CurvePoint(0, 0.0));
    double total = 0.0;
    for (size_t i = 0; i < xCoeffs_.size(); ++i) {
        double segment = 0.0;
        for (uint32_t k = 1; k <= steps_; ++k) {
            samples_.push_back(CurvePoint(i, static_cast<double>(k) / steps_));
            // Lengths are polyline lengths between samples, approaching arc length as steps grow.
            segment += Distance(samples_[samples_.size() - 2], samples_.back());
        }
        segmentLengths_.push_back(static_cast<float>(segment));
        total += segment;
    }
    length_ = static_cast<float>(total);
}

// Subtracts segment lengths until t goes negative, then adds the last back for the offset inside
// it: lengths 10 and 20 with t 25 give segment 1, u 0.75. A t equal to length_ never goes negative
// and answers false.
bool qimSpline::Locate(float t, size_t& segment, double& u) const {
    if (t < 0.0f || t > length_) return false;
    for (size_t i = 0; i < segmentLengths_.size(); ++i) {
        t -= segmentLengths_[i];
        if (t < 0.0f) {
            t += segmentLengths_[i];
            segment = i;
            u = static_cast<double>(t) / segmentLengths_[i];
            return true;
        }
    }
    return false;
}

qimSplineSample qimSpline::GetPoint(float t) const {
    if (points_.empty()) return {};
    // t below 0 gives the first control point; any t that Locate cannot place, including one at or
    // past the end, gives the last.
    const qimSplinePoint& end = t < 0.0f ? points_.front() : points_.back();
    size_t segment = 0;
    double u = 0.0;
    if (t >= 0.0f && Locate(t, segment, u)) return CurvePoint(segment, u);
    return {static_cast<double>(end.x), static_cast<double>(end.y)};
}

qimSplineSample qimSpline::GetDirection(float t) const {
    size_t segment = 0;
    double u = 0.0;
    if (samples_.empty() || !Locate(t, segment, u)) return {};
    // The two axes' Slope values at u, scaled to length 1: (3, 4) gives (0.6, 0.8).
    const double dx = xCoeffs_[segment].Slope(u), dy = yCoeffs_[segment].Slope(u);
    const double length = std::hypot(dx, dy);
    if (length == 0.0) return {};
    return {dx / length, dy / length};
}

qimSplinePoint qimSpline::GetControlPoint(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= points_.size()) return {};
    return points_[static_cast<size_t>(i)];
}

void qimSpline::MovePoint(int i, int x, int y) {
    if (i < 0 || static_cast<size_t>(i) >= points_.size()) return;
    points_[static_cast<size_t>(i)] = {x, y};
    xs_[static_cast<size_t>(i)] = static_cast<float>(x);
    ys_[static_cast<size_t>(i)] = static_cast<float>(y);
    Rebuild();
}

void qimSpline::InsertPoint(int i) {
    // i is a segment index, not a point index: the new point is segment i's curve point at u 0.5,
    // truncated toward zero, inserted after point i.
    if (i < 0 || static_cast<size_t>(i) >= xCoeffs_.size()) return;
    const qimSplineSample middle = CurvePoint(static_cast<size_t>(i), 0.5);
    const qimSplinePoint point{static_cast<int32_t>(middle.x), static_cast<int32_t>(middle.y)};
    const size_t at = static_cast<size_t>(i) + 1;
    points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(at), point);
    xs_.insert(xs_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<float>(point.x));
    ys_.insert(ys_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<float>(point.y));
    Rebuild();
}

void qimSpline::RemovePoint(int i) {
    if (i < 0 || static_cast<size_t>(i) >= points_.size()) return;
    points_.erase(points_.begin() + i);
    xs_.erase(xs_.begin() + i);
    ys_.erase(ys_.begin() + i);
    Rebuild();
}

int qimSpline::PickPoint(float x, float y) const {
    int best = -1;
    double bestDistance = kPickDistance;
    for (size_t i = 0; i < points_.size(); ++i) {
        const double distance = std::hypot(points_[i].x - x, points_[i].y - y);
        // Strict comparison keeps the earlier index on a tie; -1 when none is within
        // kPickDistance.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int qimSpline::PickSegment(float x, float y) const {
    if (steps_ == 0) return -1;
    int best = -1;
    double bestDistance = kPickDistance;
    for (size_t i = 0; i < samples_.size(); ++i) {
        const double distance = std::hypot(samples_[i].x - x, samples_[i].y - y);
        if (distance < bestDistance) {
            bestDistance = distance;
            // Sample index over steps gives the segment; with steps 10, sample 25 is in segment 2
            // and the boundary sample 10 counts for segment 1.
            best = static_cast<int>(i / steps_);
        }
    }
    return best;
}

float qimSpline::DistanceToCurve(float x, float y) const {
    if (samples_.size() < 2) return 0.0f;
    const qimSplineSample p{x, y};
    double best = DistanceToPiece(p, samples_[0], samples_[1]);
    for (size_t i = 2; i < samples_.size(); ++i) {
        const double distance = DistanceToPiece(p, samples_[i - 1], samples_[i]);
        if (distance < best) best = distance;
    }
    return static_cast<float>(best);
}

void qimSpline::Render() {
    pointSprite_->SetTextureRect(0, 0, 4, 4);
    pointSprite_->SetColor(0xFFAAFFAA);
    for (const qimSplinePoint& p : points_) pointSprite_->Render(static_cast<float>(p.x) - 2, static_cast<float>(p.y) - 2);
    constexpr uint32_t kLineColor = 0xFFAAAAFF;
    // With 3 or more samples the sampled curve is drawn; otherwise straight lines join the control
    // points, as with two points, which give no segments.
    if (samples_.size() >= 3) {
        for (size_t i = 1; i < samples_.size(); ++i)
            core_->Gfx_RenderLine(static_cast<float>(samples_[i - 1].x), static_cast<float>(samples_[i - 1].y),
                                  static_cast<float>(samples_[i].x), static_cast<float>(samples_[i].y), kLineColor,
                                  0.5f);
    } else {
        for (size_t i = 1; i < points_.size(); ++i)
            core_->Gfx_RenderLine(static_cast<float>(points_[i - 1].x), static_cast<float>(points_[i - 1].y),
                                  static_cast<float>(points_[i].x), static_cast<float>(points_[i].y), kLineColor,
                                  0.5f);
    }
}

}  // namespace OstrinEngine
