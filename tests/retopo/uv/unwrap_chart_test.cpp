#include "retopo/uv/abf/unwrap_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comms/core/math.h"

using namespace retopo;
using comms::cVec2;
using comms::cVec3;

namespace {

struct Tri {
    int a, b, c;
};

void Fill(UnwrapCluster& chart, const std::vector<cVec3>& points, const std::vector<Tri>& tris) {
    chart.Allocate(int(points.size()), int(tris.size()));
    for (int i = 0; i < int(points.size()); ++i)
        chart.SetVertex(i, points[size_t(i)].x, points[size_t(i)].y, points[size_t(i)].z, 100 + i, 0, 0);
    for (int f = 0; f < int(tris.size()); ++f) chart.SetFace(f, tris[size_t(f)].a, tris[size_t(f)].b, tris[size_t(f)].c, f);
}

// A fan of n triangles around vertex 0 at height h over a unit circle: one
// interior vertex, flat for h = 0.
void Fan(UnwrapCluster& chart, int n, float h) {
    std::vector<cVec3> p{cVec3(0, 0, h)};
    std::vector<Tri> t;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * float(M_PI) * float(i) / float(n);
        p.emplace_back(std::cos(a) + 0.05f * float(i % 2), std::sin(a), 0);
        t.push_back({0, 1 + i, 1 + (i + 1) % n});
    }
    Fill(chart, p, t);
}

float Cross(cVec2 a, cVec2 b) { return a.x * b.y - a.y * b.x; }

// Two uv layouts of the same points agree up to a direct similarity.
void ExpectSimilar(const std::vector<cVec2>& got, const std::vector<cVec2>& want, float tolerance) {
    // Map want[0] -> got[0], want[1] -> got[1] as a complex multiply.
    const cVec2 dw = want[1] - want[0], dg = got[1] - got[0];
    const float den = dw.Dot(dw);
    const float re = (dg.x * dw.x + dg.y * dw.y) / den, im = (dg.y * dw.x - dg.x * dw.y) / den;
    for (size_t i = 0; i < got.size(); ++i) {
        const cVec2 d = want[i] - want[0];
        const cVec2 mapped = got[0] + cVec2(re * d.x - im * d.y, im * d.x + re * d.y);
        EXPECT_NEAR(got[i].x, mapped.x, tolerance) << i;
        EXPECT_NEAR(got[i].y, mapped.y, tolerance) << i;
    }
}

std::vector<cVec2> UVs(const UnwrapCluster& chart) {
    std::vector<cVec2> out;
    for (int i = 0; i < chart.vertices.count; ++i) out.push_back(chart.vertices[i].uv);
    return out;
}

}  // namespace

TEST(UnwrapChart, PrepareMarksBoundaryPairsAndPins) {
    UnwrapCluster one;
    Fill(one, {cVec3(0, 0, 0), cVec3(3, 0, 0), cVec3(1, 1, 0)}, {{0, 1, 2}});
    EXPECT_TRUE(one.Prepare());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(one.vertices[i].interior);
        EXPECT_EQ(one.vertices[i].edge, &one.edges[i]);
    }
    ASSERT_TRUE(one.pinA && one.pinB);
    EXPECT_EQ(one.pinA, &one.vertices[0]);
    EXPECT_EQ(one.pinB, &one.vertices[1]);
    EXPECT_EQ(one.pinB->uv.x, 1.0f);

    // Opposite directions pair; the same direction in both triangles does not.
    UnwrapCluster paired, same;
    const std::vector<cVec3> quad{cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0)};
    Fill(paired, quad, {{0, 1, 2}, {0, 2, 3}});
    Fill(same, quad, {{0, 1, 2}, {2, 0, 3}});
    EXPECT_EQ(paired.edges[2].pair, &paired.edges[3]);
    EXPECT_EQ(paired.edges[3].pair, &paired.edges[2]);
    EXPECT_EQ(same.edges[2].pair, nullptr);
    EXPECT_EQ(same.edges[3].pair, nullptr);

    // All points at one place: no pins.
    UnwrapCluster point;
    Fill(point, {cVec3(2, 2, 2), cVec3(2, 2, 2), cVec3(2, 2, 2)}, {{0, 1, 2}});
    point.Prepare();
    EXPECT_EQ(point.pinA, nullptr);
    EXPECT_FALSE(point.UnwrapConformal(false));

    // A vertex no triangle uses, and a triangle never set: false, both
    // harmless (the triangle is dropped).
    UnwrapCluster loose;
    loose.Allocate(4, 2);
    for (int i = 0; i < 3; ++i) loose.SetVertex(i, float(i), float(i * i), 0, i, 0, 0);
    loose.SetVertex(3, 9, 9, 0, 3, 0, 0);
    loose.SetFace(0, 0, 1, 2, 0);
    EXPECT_FALSE(loose.Prepare());
    EXPECT_FALSE(loose.vertices[3].interior);
    EXPECT_EQ(loose.faces.count, 1);
}

TEST(UnwrapChart, PinsPreferAnAxisFarLongerThanItsOffset) {
    // x spans 2 around 0 (preferred); y spans 3 but far from the origin, so
    // it counts a hundredth: the pins lie along x.
    UnwrapCluster chart;
    Fill(chart, {cVec3(-1, 1000, 0), cVec3(1, 1001, 0), cVec3(0, 1003, 0)}, {{0, 1, 2}});
    chart.Prepare();
    EXPECT_EQ(chart.pinA, &chart.vertices[0]);
    EXPECT_EQ(chart.pinB, &chart.vertices[1]);
}

TEST(UnwrapChart, UVOperationsAndAreas) {
    UnwrapCluster empty;
    cVec2 centre(5, 5);
    empty.GetUVCentre(centre);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_EQ(empty.GetUVArea(), 0.0f);
    empty.MoveUVToOrigin();

    UnwrapCluster chart;
    Fill(chart, {cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(0, 2, 0)}, {{0, 1, 2}});
    chart.vertices[0].uv = cVec2(1, 1);
    chart.vertices[1].uv = cVec2(3, 1);
    chart.vertices[2].uv = cVec2(1, 2);
    EXPECT_FLOAT_EQ(chart.GetUVArea(), 1.0f);
    EXPECT_FLOAT_EQ(chart.GetSurfaceArea(), 2.0f);
    chart.ScaleUV(2);
    chart.MoveUVToOrigin();
    EXPECT_EQ(chart.vertices[0].uv.x, 0.0f);
    EXPECT_EQ(chart.vertices[0].uv.y, 0.0f);
    chart.OffsetUV(1, 0);
    chart.GetUVCentre(centre);
    EXPECT_FLOAT_EQ(centre.x, 1 + 4.0f / 3);
    // Collinear uvs: no area, so the substitute L / 40.
    chart.vertices[2].uv = cVec2(5, 0);
    const float l = 4.0f * 4.0f;
    EXPECT_FLOAT_EQ(chart.GetUVArea(), l / 40);
}

TEST(UnwrapChart, ConformalKeepsPinsAndShapeInEveryCornerOrder) {
    const std::vector<cVec3> p{cVec3(0, 0, 0), cVec3(4, 0, 0), cVec3(3, 1, 0), cVec3(1, 2.5f, 0)};
    std::vector<cVec2> want;
    for (const cVec3& q : p) want.emplace_back(q.x, q.y);
    // Each triangle's widest corner starts first, second or third.
    for (const std::vector<Tri>& tris : {std::vector<Tri>{{0, 1, 2}, {0, 2, 3}}, std::vector<Tri>{{1, 2, 0}, {2, 3, 0}},
                                         std::vector<Tri>{{2, 0, 1}, {3, 0, 2}}}) {
        UnwrapCluster chart;
        Fill(chart, p, tris);
        ASSERT_TRUE(chart.Prepare());
        ASSERT_TRUE(chart.UnwrapConformal(false));
        EXPECT_EQ(chart.pinA->uv.x, 0.0f);
        EXPECT_EQ(chart.pinA->uv.y, 0.0f);
        EXPECT_EQ(chart.pinB->uv.x, 1.0f);
        EXPECT_EQ(chart.pinB->uv.y, 0.0f);
        ExpectSimilar(UVs(chart), want, 1e-4f);
    }
}

TEST(UnwrapChart, AngleFlatteningStepsAndBounds) {
    // Flat: already consistent, still three Newton steps.
    UnwrapCluster flat;
    Fan(flat, 6, 0);
    flat.Prepare();
    ASSERT_TRUE(flat.FlattenAngles());
    ASSERT_EQ(flat.faceAngles.count, 18);

    // A cone: the angles must open up to 2 pi around the tip.
    UnwrapCluster cone;
    Fan(cone, 7, 0.8f);
    cone.Prepare();
    ASSERT_TRUE(cone.FlattenAngles());
    float tip = 0;
    for (int t = 0; t < 7; ++t) {
        float sum = 0;
        for (int k = 0; k < 3; ++k) {
            const float a = cone.faceAngles[3 * t + k];
            EXPECT_GE(a, 0.0f);
            EXPECT_LE(a, float(M_PI));
            sum += a;
        }
        EXPECT_NEAR(sum, float(M_PI), 1e-3f);
        tip += cone.faceAngles[3 * t];
    }
    EXPECT_NEAR(tip, 2 * float(M_PI), 1e-3f);
    ASSERT_TRUE(cone.UnwrapConformal(true));
    for (int t = 0; t < cone.faces.count; ++t) {
        const ChartEdge* e = cone.faces[t].edge;
        EXPECT_GT(Cross(e->next->vertex->uv - e->vertex->uv, e->next->next->vertex->uv - e->vertex->uv), 0) << t;
    }

    // A strip has no interior vertex.
    UnwrapCluster strip;
    Fill(strip, {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(0, 1, 0)}, {{0, 1, 2}, {0, 2, 3}});
    strip.Prepare();
    EXPECT_FALSE(strip.FlattenAngles());
    EXPECT_EQ(strip.faceAngles.count, 0);
}

TEST(UnwrapChart, DegenerateChartsStayFinite) {
    const float nan = std::nanf("");
    // Coincident and collinear triangles, a NaN position, a repeated edge.
    UnwrapCluster chart;
    Fill(chart,
         {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(1, 1, 0), cVec3(1, 1, 0), cVec3(2, 2, 0), cVec3(nan, 0, 0)},
         {{0, 1, 2}, {0, 2, 3}, {2, 3, 4}, {1, 2, 5}, {0, 1, 4}});
    chart.Prepare();
    chart.UnwrapConformal(true);
    chart.AlignToMinAreaRect();
    for (int i = 0; i < chart.vertices.count; ++i) {
        EXPECT_TRUE(std::isfinite(chart.vertices[i].uv.x)) << i;
        EXPECT_TRUE(std::isfinite(chart.vertices[i].uv.y)) << i;
    }
    EXPECT_FALSE(UnwrapSolverBusy.load());
}

TEST(UnwrapChart, PlanarProjectionAndRectangleAlignment) {
    // A rectangle 4 x 1 turned by 30 degrees in the plane x = 0 (normal along
    // x, so the first in-plane axis comes from y).
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    auto at = [&](float u, float v) { return cVec3(0, u * c - v * s, u * s + v * c); };
    UnwrapCluster chart;
    Fill(chart, {at(0, 0), at(4, 0), at(4, 1), at(0, 1)}, {{0, 1, 2}, {0, 2, 3}});
    chart.Prepare();
    AllChartsPlanar = true;
    chart.ProjectPlanar();
    EXPECT_TRUE(AllChartsPlanar);
    EXPECT_NEAR(chart.GetUVArea(), 4.0f, 1e-4f);
    chart.AlignToMinAreaRect();
    chart.MoveUVToOrigin();
    float w = 0, h = 0;
    for (int i = 0; i < 4; ++i) w = std::max(w, chart.vertices[i].uv.x), h = std::max(h, chart.vertices[i].uv.y);
    EXPECT_NEAR(std::max(w, h), 4.0f, 1e-4f);
    EXPECT_NEAR(std::min(w, h), 1.0f, 1e-4f);

    // One corner lifted off the plane by more than radius / 16384.
    UnwrapCluster bent;
    Fill(bent, {cVec3(0, 0, 0), cVec3(4, 0, 0), cVec3(4, 1, 0.01f), cVec3(0, 1, 0)}, {{0, 1, 2}, {0, 2, 3}});
    bent.Prepare();
    bent.ProjectPlanar();
    EXPECT_FALSE(AllChartsPlanar);
    EXPECT_NEAR(bent.vertices[1].uv.Length(), 4.0f, 1e-3f);
    AllChartsPlanar = true;
}

namespace {
uint32_t fakeNow = 0;
int sleeps = 0;
uint32_t FakeTicks() { return fakeNow; }
void FakeSleep(int ms) {
    fakeNow += uint32_t(ms);
    ++sleeps;
    // The other solve ends after one second.
    if (fakeNow >= 1000 && fakeNow < 1020) UnwrapSolverBusy.store(false);
}
}  // namespace

TEST(UnwrapChart, BusySolverIsWaitedForAtMostTwentySeconds) {
    uint32_t (*ticks)() = UnwrapSolverTicks;
    void (*sleep)(int) = UnwrapSolverSleep;
    UnwrapSolverTicks = FakeTicks;
    UnwrapSolverSleep = FakeSleep;
    UnwrapCluster chart;
    Fill(chart, {cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(1, 1, 0)}, {{0, 1, 2}});
    chart.Prepare();

    fakeNow = 0, sleeps = 0;
    UnwrapSolverBusy.store(true);
    EXPECT_TRUE(chart.UnwrapConformal(false));
    EXPECT_EQ(sleeps, 50);
    EXPECT_FALSE(UnwrapSolverBusy.load());

    fakeNow = 5000, sleeps = 0;
    UnwrapSolverBusy.store(true);
    chart.vertices[2].uv = cVec2(7, 7);
    EXPECT_FALSE(chart.UnwrapConformal(false));
    EXPECT_EQ(sleeps, 1000);
    EXPECT_EQ(chart.vertices[2].uv.x, 7.0f);
    EXPECT_TRUE(UnwrapSolverBusy.load());  // still the other solve's

    UnwrapSolverBusy.store(false);
    UnwrapSolverTicks = ticks;
    UnwrapSolverSleep = sleep;
}
