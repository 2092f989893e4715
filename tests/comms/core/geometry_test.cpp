#include <gtest/gtest.h>

#include <cmath>

#include "ClassEngine/hooks.h"
#include "comms/core/geometry.h"
#include "comms/core/image.h"

namespace {

using comms::cBounds;
using comms::cBounds2;
using comms::cMat4;
using comms::cVec2;
using comms::cVec3;

TEST(Helpers, WrapAndRound) {
    struct Case {
        float in, out;
    } wraps[] = {{540, 180}, {-190, 170}, {359.5f, -0.5f}, {-180, 180}, {180, 180}, {360, 0}, {90, 90}, {-720, 0}};
    for (const Case& c : wraps) EXPECT_FLOAT_EQ(comms::WrapAngle180(c.in), c.out) << c.in;
    struct RCase {
        float in, out;
    } rounds[] = {{-2.5f, -2}, {-0.5f, 0}, {0.49999997f, 0}, {2.5f, 3}, {-2.6f, -3}};
    for (const RCase& c : rounds) EXPECT_EQ(comms::RoundFloat(c.in), c.out) << c.in;
    cVec2 p(1.5f, -1.5f);
    comms::RoundPoint2InPlace(p);
    EXPECT_EQ(p, cVec2(2, -1));
}

TEST(Helpers, ImageKinds) {
    struct Case {
        int height, depth, kind;
    } cases[] = {{1, 1, 1}, {4, 1, 2}, {4, 2, 3}, {4, 0, 4}, {0, 1, 0}, {4, -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(comms::cImage::GetKind(c.height, c.depth), c.kind);
    hooks::Table saved = hooks::Get();
    EXPECT_EQ(comms::GetTextureKind(3), 0);  // no renderer
    hooks::Get().textureSize = [](int tex, int* w, int* h, int* d) {
        if (tex != 3) return false;
        *w = 64, *h = 64, *d = 0;
        return true;
    };
    EXPECT_EQ(comms::GetTextureKind(3), 4);
    EXPECT_EQ(comms::GetTextureKind(4), 0);
    hooks::Get() = saved;
}

TEST(Plane, FromPointsAndRay) {
    comms::cPlane pl;
    EXPECT_EQ(pl.FromPoints(cVec3(0, 0, 0), cVec3(1, 1, 1), cVec3(2, 2, 2)), 0);
    EXPECT_EQ(pl.a, 0);
    EXPECT_EQ(pl.d, 0);
    EXPECT_FLOAT_EQ(pl.FromPoints(cVec3(0, 0, 1), cVec3(2, 0, 1), cVec3(0, 2, 1)), 4);
    EXPECT_FLOAT_EQ(pl.c, 1);
    EXPECT_FLOAT_EQ(pl.d, -1);
    float t = 99;
    cVec3 hit(9, 9, 9);
    EXPECT_FALSE(pl.RayIntersect(cVec3(0, 0, 0), cVec3(1, 0, 0), &t, &hit));
    EXPECT_EQ(t, 99);
    EXPECT_TRUE(pl.RayIntersect(cVec3(0, 0, 1), cVec3(0, 0, 1), &t, nullptr));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(pl.RayIntersect(cVec3(1, 1, 3), cVec3(0, 0, 1), &t, &hit));
    EXPECT_FLOAT_EQ(t, -2);
    EXPECT_EQ(hit, cVec3(1, 1, 1));
}

TEST(Bounds2, Operations) {
    cBounds2 e;
    e.SetEmpty();
    EXPECT_TRUE(e.IsEmpty());
    cBounds2 u = cBounds2::Union(e, cBounds2(1, 2, 3, 4));
    EXPECT_TRUE(cBounds2::NearlyEqual(u, cBounds2(1, 2, 3, 4), 0));
    u.MoveMinXMaxYTo(10, 20);
    EXPECT_TRUE(cBounds2::NearlyEqual(u, cBounds2(10, 18, 12, 20), 0));
    u.MoveMaxXMaxYTo(0, 0);
    EXPECT_TRUE(cBounds2::NearlyEqual(u, cBounds2(-2, -2, 0, 0), 0));
    cMat4 half = cMat4::Identity;
    half[15] = 2;
    cVec2 p = half.TransformPoint2(cVec2(4, 6));
    EXPECT_EQ(p, cVec2(2, 3));
    cBounds2 m = cBounds2(1, 1, 2, 2).Transformed(cMat4::ScalingXYZ(-1, 1, 1));
    EXPECT_GT(m.x0, m.x1);  // not re-sorted
}

TEST(Rect, ClipTo) {
    comms::cRect clip(0, 0, 100, 50);
    comms::cRect r(-10.5f, 10, 50, 100);
    EXPECT_TRUE(clip.ClipTo(r));
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 39);  // right edge int(39.5) = 39
    EXPECT_EQ(r.height, 40);
    comms::cRect out(200, 0, 10, 10);
    EXPECT_FALSE(clip.ClipTo(out));
    EXPECT_EQ(out.width, 0);
    comms::cRect huge(0, 0, 1e20f, 1e20f);  // out-of-range edges convert to the most negative integer
    EXPECT_FALSE(clip.ClipTo(huge));
}

TEST(Bounds, ExtendAndDistance) {
    cBounds b = cBounds::Empty();
    EXPECT_TRUE(b.Extend(cVec3(1, 2, 3)));
    EXPECT_EQ(b.min, cVec3(1, 2, 3));
    EXPECT_EQ(b.max, cVec3(1, 2, 3));
    EXPECT_FALSE(b.Extend(cVec3(1, 2, 3)));
    b.Inflate(1, 1, 1);
    EXPECT_TRUE(b.Contains(cVec3(0, 1, 2)));
    EXPECT_FLOAT_EQ(b.DistanceSq(cVec3(4, 2, 3)), 4);
    EXPECT_EQ(b.DistanceSq(cVec3(1, 2, 3)), 0);
    cVec2 pts[] = {{3, -1}, {-2, 5}};
    cBounds b2 = cBounds::FromPoints2D(pts, 2);
    EXPECT_EQ(b2.min, cVec3(-2, -1, 0));
    EXPECT_EQ(b2.max, cVec3(3, 5, 0));
}

TEST(Bounds, CornersInFixedOrder) {
    cBounds b(cVec3(0, 0, 0), cVec3(1, 2, 3));
    cVec3 c[8];
    b.GetCorners(c);
    cVec3 expect[8] = {{1, 0, 0}, {0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 3}, {0, 0, 3}, {0, 2, 3}, {1, 2, 3}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], expect[i]) << i;
}

TEST(Bounds, IntersectRay) {
    cBounds unit(cVec3(0, 0, 0), cVec3(1, 1, 1));
    struct Case {
        cVec3 o, d;
        bool hit;
        float t;
    } cases[] = {
        {{-5, 0.5f, 0.5f}, {1, 0, 0}, true, 5},
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, true, 0},
        {{-5, 2, 0.5f}, {1, 0, 0}, false, 0},
        {{5, 0.5f, 0.5f}, {1, 0, 0}, true, -4},  // behind the origin: negative t
        {{-5, 0.5f, 0.5f}, {0, 1, 0}, false, 0},  // parallel to the only outside axis
        {{-1, -1, 0.5f}, {1, 1, 0}, true, 1},
    };
    for (const Case& c : cases) {
        float t = 0;
        EXPECT_EQ(unit.IntersectRay(c.o, c.d, t), c.hit) << c.o.x << "," << c.o.y;
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
        }
    }
}

TEST(Bounds, Transformed) {
    cBounds e = cBounds::Empty();
    cBounds te = e.Transformed(cMat4::RotationZ(30));
    EXPECT_EQ(te.min, e.min);
    EXPECT_EQ(te.max, e.max);
    cBounds unit(cVec3(0, 0, 0), cVec3(1, 1, 1));
    cBounds r = unit.Transformed(cMat4::RotationZ(45));
    cVec3 s = r.GetSize();
    EXPECT_NEAR(s.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(s.y, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(s.z, 1, 1e-6f);
    cMat4 w = cMat4::Identity;
    w[15] = 2;  // projective: divided by the fourth component
    unit.Transform(w);
    EXPECT_EQ(unit.max, cVec3(0.5f, 0.5f, 0.5f));
}

TEST(PivotRotation, AppliesAroundPivot) {
    comms::PivotRotation pr{cVec3(1, 1, 0), cVec3(0, 0, 1), 90, comms::cMat3::Zero, false};
    cVec3 p(2, 1, 0);
    pr.Apply(p);
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, 2, 1e-6f);
    EXPECT_TRUE(pr.matrixValid);
}

// Angle 0 is the identity; the pivot stays put for any axis and angle; the
// cached matrix holds until its owner clears matrixValid.
TEST(PivotRotation, IdentityFixedPivotAndCachedMatrix) {
    const struct {
        cVec3 axis;
        float angle;
    } cases[] = {{cVec3(0, 0, 1), 0}, {cVec3(1, 2, 3), 0}, {cVec3(0, 1, 0), 37}, {cVec3(1, -1, 0.5f), 250}};
    for (const auto& c : cases) {
        comms::PivotRotation pr{cVec3(3, -2, 5), c.axis, c.angle, comms::cMat3::Zero, false};
        cVec3 centre = pr.pivot;
        pr.Apply(centre);
        EXPECT_NEAR(centre.x, 3, 1e-5f);
        EXPECT_NEAR(centre.y, -2, 1e-5f);
        EXPECT_NEAR(centre.z, 5, 1e-5f);
        if (c.angle == 0)
            for (int i = 0; i < 9; ++i) EXPECT_NEAR(pr.GetMatrix().m[i], comms::cMat3::Identity.m[i], 1e-6f);
    }
    comms::PivotRotation pr{cVec3(0, 0, 0), cVec3(0, 0, 1), 90, comms::cMat3::Zero, false};
    const comms::cMat3 old = pr.GetMatrix();
    pr.angle = 10;  // changed without clearing matrixValid
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pr.GetMatrix().m[i], old.m[i]);
    pr.matrixValid = false;
    EXPECT_NE(pr.GetMatrix().m[0], old.m[0]);
}

TEST(DirtyRect, MarkIgnoresOutside) {
    comms::DirtyRect d{100, 100, -1, -1, 10, 10};
    d.Mark(3, 4);
    d.Mark(10, 2);
    d.Mark(-1, 2);
    d.Mark(7, 1);
    EXPECT_EQ(d.x0, 3);
    EXPECT_EQ(d.x1, 7);
    EXPECT_EQ(d.y0, 1);
    EXPECT_EQ(d.y1, 4);
}

TEST(Bounds, IsEmptyXYLooksAtXAndYOnly) {
    EXPECT_TRUE(cBounds::Empty().IsEmptyXY());
    EXPECT_FALSE(cBounds(cVec3(0, 0, 5), cVec3(1, 1, 4)).IsEmptyXY());  // z inverted
    EXPECT_TRUE(cBounds(cVec3(2, 0, 0), cVec3(1, 1, 1)).IsEmptyXY());
    EXPECT_TRUE(cBounds(cVec3(0, 2, 0), cVec3(1, 1, 1)).IsEmptyXY());
    EXPECT_FALSE(cBounds(cVec3(1, 1, 1), cVec3(1, 1, 1)).IsEmptyXY());
}

}  // namespace
