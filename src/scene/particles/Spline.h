#pragma once
// A smooth path through integer control points: a natural cubic spline per axis, open or
// closed, sampled into short straight pieces so that it can be walked by distance.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CoreReference.h"

namespace OstrinEngine {

class ostSprite;

struct qimSplinePoint {
    int32_t x = 0, y = 0;
};

struct qimSplineSample {
    double x = 0.0, y = 0.0;
};

class qimSpline {
public:
    // Samples a segment is cut into at most; more would only cost memory.
    static constexpr uint32_t kMaxSteps = 256;

    qimSpline();
    qimSpline(const qimSpline& other);
    qimSpline& operator=(const qimSpline& other);
    virtual ~qimSpline();

    void AddPoint(int x, int y);
    // Steps, closed flag and all points at once, built once.
    void Assign(uint32_t steps, bool closed, const std::vector<qimSplinePoint>& points);
    void Clear();
    // Capped at kMaxSteps.
    void SetSteps(uint32_t steps);
    void SetClosed(bool closed);
    uint32_t GetSteps() const { return steps_; }

    float GetLength() const { return length_; }
    // The point at path distance t: the first control point before the path, the last after.
    qimSplineSample GetPoint(float t) const;
    void Rebuild();

    size_t GetPointCount() const { return points_.size(); }
    size_t GetSegmentCount() const { return xCoeffs_.size(); }
    const std::vector<qimSplineSample>& GetSamples() const { return samples_; }

    qimSplinePoint GetControlPoint(int i) const;
    void MovePoint(int i, int x, int y);
    void InsertPoint(int i);
    void RemovePoint(int i);
    int PickPoint(float x, float y) const;
    int PickSegment(float x, float y) const;
    float DistanceToCurve(float x, float y) const;
    // The unit tangent at distance t; (0, 0) off the path.
    qimSplineSample GetDirection(float t) const;

    // Debug drawing: control points and the sampled curve.
    void Render();

private:
    struct Cubic {
        float a = 0, b = 0, c = 0, d = 0;
        double At(double u) const { return a + u * (b + u * (c + u * d)); }
        double Slope(double u) const { return b + u * (2 * c + u * 3 * d); }
    };
    static std::vector<Cubic> SolveOpen(const std::vector<float>& x);
    static std::vector<Cubic> SolveClosed(const std::vector<float>& x);
    qimSplineSample CurvePoint(size_t segment, double u) const;
    // The segment and fraction at distance t inside the path; false off it.
    bool Locate(float t, size_t& segment, double& u) const;

    CoreReference core_;
    std::vector<Cubic> yCoeffs_, xCoeffs_;
    std::vector<float> xs_, ys_;
    std::vector<qimSplinePoint> points_;
    std::vector<qimSplineSample> samples_;
    std::vector<float> segmentLengths_;
    float length_ = 0.0f;
    uint32_t steps_ = 24;
    bool closed_ = false;
    std::unique_ptr<ostSprite> pointSprite_;
};

}  // namespace OstrinEngine
