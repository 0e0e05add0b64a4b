// The move-path spline: golden points by distance (computed apart from the engine, from the
// natural and the periodic cubic spline through the same points), and the edges of the path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CoreTestFixture.h"
#include "scene/particles/Spline.h"

namespace OstrinEngine::testing {
namespace {

class SplineTest : public CoreFixture {};

struct Golden {
    float t;
    double x, y;
};

qimSpline Through(std::initializer_list<qimSplinePoint> points, bool closed) {
    qimSpline spline;
    spline.SetClosed(closed);
    for (const qimSplinePoint& p : points) spline.AddPoint(p.x, p.y);
    return spline;
}

void ExpectPoints(const qimSpline& spline, const std::vector<Golden>& table) {
    for (const Golden& g : table) {
        const qimSplineSample p = spline.GetPoint(g.t);
        EXPECT_NEAR(p.x, g.x, 2e-3) << "t = " << g.t;
        EXPECT_NEAR(p.y, g.y, 2e-3) << "t = " << g.t;
    }
}

TEST_F(SplineTest, OpenSplinePointsByDistance) {
    const qimSpline spline = Through({{0, 0}, {100, 100}, {200, 0}}, false);
    EXPECT_EQ(spline.GetSegmentCount(), 2u);
    EXPECT_EQ(spline.GetSamples().size(), 49u);
    EXPECT_NEAR(spline.GetLength(), 291.4198, 1e-3);
    ExpectPoints(spline, {{-5, 0, 0},
                          {0, 0, 0},
                          {25, 17.157, 25.484},
                          {60, 41.178, 58.276},
                          {120, 82.355, 95.605},
                          {150, 102.944, 99.871},
                          {200, 137.259, 81.763},
                          {260, 178.437, 31.844},
                          {1000, 200, 0}});
}

TEST_F(SplineTest, ClosedSplinePointsByDistance) {
    const qimSpline spline = Through({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    EXPECT_EQ(spline.GetSegmentCount(), 4u);
    EXPECT_NEAR(spline.GetLength(), 438.0069, 1e-3);
    ExpectPoints(spline, {{-1, 0, 0},
                          {0, 0, 0},
                          {30, 25.149, -14.918},
                          {70, 65.532, -17.296},
                          {110, 100.340, 0.343},
                          {200, 110.757, 84.987},
                          {300, 23.724, 114.441},
                          {400, -16.996, 32.976},
                          {430, -5.083, 5.866},
                          {1000, 0, 100}});
}

TEST_F(SplineTest, CollinearPointsMakeStraightLines) {
    const qimSpline spline = Through({{0, 0}, {100, 0}, {200, 0}}, false);
    EXPECT_NEAR(spline.GetLength(), 200.0, 1e-3);
    ExpectPoints(spline, {{50, 50, 0}, {150, 150, 0}});
    const qimSplineSample direction = spline.GetDirection(50);
    EXPECT_NEAR(direction.x, 1.0, 1e-6);
    EXPECT_NEAR(direction.y, 0.0, 1e-6);
}

TEST_F(SplineTest, PathEnds) {
    qimSpline spline;
    EXPECT_EQ(spline.GetPoint(10).x, 0.0);
    // One or two points: no segments; the last point from 0 on, the first before.
    for (const auto& points : {std::vector<qimSplinePoint>{{5, 6}}, std::vector<qimSplinePoint>{{5, 6}, {50, 60}}}) {
        qimSpline few;
        for (const qimSplinePoint& p : points) few.AddPoint(p.x, p.y);
        EXPECT_EQ(few.GetSegmentCount(), 0u);
        EXPECT_EQ(few.GetPoint(0).x, points.back().x);
        EXPECT_EQ(few.GetPoint(1e6f).y, points.back().y);
        EXPECT_EQ(few.GetPoint(-1).x, 5.0);
    }
    // Exactly the total length and beyond: the last control point.
    const qimSpline open = Through({{0, 0}, {100, 100}, {200, 0}}, false);
    EXPECT_EQ(open.GetPoint(open.GetLength()).x, 200.0);
    // No steps: no length, and every distance from 0 on gives the last point.
    qimSpline flat = Through({{0, 0}, {100, 100}, {200, 0}}, false);
    flat.SetSteps(0);
    EXPECT_EQ(flat.GetLength(), 0.0f);
    EXPECT_EQ(flat.GetPoint(0).x, 200.0);
}

TEST_F(SplineTest, StepsAreCappedAndEditingRebuilds) {
    qimSpline spline = Through({{0, 0}, {100, 100}, {200, 0}}, false);
    spline.SetSteps(0xFFFFFFFFu);
    EXPECT_EQ(spline.GetSteps(), qimSpline::kMaxSteps);
    EXPECT_EQ(spline.GetSamples().size(), 2 * qimSpline::kMaxSteps + 1);
    spline.SetSteps(24);
    spline.MovePoint(1, 100, 0);
    EXPECT_NEAR(spline.GetLength(), 200.0, 1e-3);
    spline.MovePoint(7, 1, 1);  // past the end: nothing
    EXPECT_EQ(spline.GetPointCount(), 3u);
    spline.InsertPoint(0);
    EXPECT_EQ(spline.GetControlPoint(1).x, 50);
    spline.RemovePoint(1);
    EXPECT_EQ(spline.GetPointCount(), 3u);
    EXPECT_EQ(spline.PickPoint(103, 4), 1);
    EXPECT_EQ(spline.PickPoint(150, 50), -1);
    EXPECT_EQ(spline.PickSegment(150, 2), 1);
    EXPECT_NEAR(spline.DistanceToCurve(60, 10), 10.0f, 1e-3);
    spline.Clear();
    EXPECT_EQ(spline.GetLength(), 0.0f);
    EXPECT_EQ(spline.GetSegmentCount(), 0u);
}

}  // namespace
}  // namespace OstrinEngine::testing
