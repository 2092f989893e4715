// The pattern placements and the screen and cube projections.

#include <gtest/gtest.h>

#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/pens/texel_paint.h"

namespace {

using comms::cMat4;
using comms::cVec3;
using comms::cVec4;
using paint::TexturePatternTransform;

// Pattern placements are checked by sending screen points through the ScreenToPattern matrix and
// comparing the pattern coordinates, where one tile spans 0 to 1. The fixture replaces the screen
// projection with a fixed 1024 x 768 view and resets a 256-pixel tile to its centre, which the
// expected numbers rest on. The cube test swaps the matrix for the identity, so the face
// coordinates can be read directly from the point.
class PatternPlacement : public ::testing::Test {
protected:
    paint::ScreenProjection view;
    TexturePatternTransform t;

    void SetUp() override {
        view.width = 1024, view.height = 768;
        paint::SetScreenProjectionOverride(&view);
        t.TileWidth = t.TileHeight = 256;
        t.Reset();
        t.UpdateWorldToPattern();
    }
    void TearDown() override {
        // The override points at a member of this fixture, so it must be cleared before the
        // fixture is destroyed.
        paint::SetScreenProjectionOverride(nullptr);
        paint::CubeMapping = false;
    }
    void ExpectAt(float x, float y, float u, float v) const {
        const cVec4 r = cVec4(x, y, 0, 1) * t.ScreenToPattern;
        EXPECT_NEAR(r.x, u, 1e-4f) << x << ", " << y;
        EXPECT_NEAR(r.y, v, 1e-4f) << x << ", " << y;
    }
    void ExpectSamePlacement(const cMat4& m) const {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(t.ScreenToPattern.m[i], m.m[i], 1e-4f) << i;
    }
};

TEST_F(PatternPlacement, ResetCentresOneTileAndTheEditsUndoThemselves) {
    ExpectAt(512, 384, 0.5f, 0.5f);
    // 128 pixels right of the centre is half a tile of 256, so u goes from 0.5 to 1.
    ExpectAt(640, 384, 1.0f, 0.5f);
    const cMat4 reset = t.ScreenToPattern;
    // Moving there and back, mirroring twice: the placement comes back.
    t.Move(10, 0);
    t.Move(-10, 0);
    EXPECT_FLOAT_EQ(t.Offset.x, 0.0f);
    t.ScaleAboutCentre(1, -1);
    // 64 pixels are a quarter of a tile: this point had v = 0.25 before the mirroring and has 0.75
    // after it.
    ExpectAt(512, 384 - 64, 0.5f, 0.75f);  // mirrored top to bottom about the tile centre
    t.ScaleAboutCentre(1, -1);
    EXPECT_FLOAT_EQ(t.ScaleFactor, 1.0f);
    ExpectSamePlacement(reset);
    // A turn keeps the pivot's own coordinates.
    t.Rotate(640, 384, 0.01f);
    ExpectAt(640, 384, 1.0f, 0.5f);
    // The argument 0.01 is not the angle itself; it adds twelve times as much to the counter.
    EXPECT_NEAR(t.Angle, 0.12f, 1e-6f);
    // Without a tile size the reset clears the counters, not the placement.
    const cMat4 turned = t.ScreenToPattern;
    t.TileWidth = 0;
    t.Reset();
    EXPECT_EQ(t.Angle, 0.0f);
    ExpectSamePlacement(turned);
}

TEST_F(PatternPlacement, CubeFacesAndTheirBlend) {
    paint::CubeMapping = true;
    t.ScreenToPattern = cMat4::Identity;
    struct Case {
        cVec3 normal;
        float u, v, weight, u2, v2;
    };
    const cVec3 p(2, 3, 5);
    // A side component of 0.75 against 1 still gives one face; at 0.875 the second face joins with
    // weight 0.25. A tie and a zero normal pick no face and keep the point's plain (2, 3).
    for (const Case& c : {Case{cVec3(0, 0, 1), -2, -3, 0, 0, 0}, Case{cVec3(0.75f, 0, 1), -2, -3, 0, 0, 0},
                          Case{cVec3(0.875f, 0, 1), -2, -3, 0.25f, 5, -3}, Case{cVec3(1, 1, 0), 2, 3, 0, 0, 0},
                          Case{cVec3(0, 0, 0), 2, 3, 0, 0, 0}}) {
        paint::PatternCoords out;
        paint::ProjectToPatternUV(t, p, c.normal, out);
        EXPECT_NEAR(out.uv[0], c.u, 1e-5f) << c.normal.x;
        EXPECT_NEAR(out.uv[1], c.v, 1e-5f) << c.normal.x;
        EXPECT_NEAR(out.weight, c.weight, 1e-5f) << c.normal.x;
        // The second coordinates matter only when they have a weight.
        if (c.weight > 0) {
            EXPECT_NEAR(out.uv2[0], c.u2, 1e-5f);
            EXPECT_NEAR(out.uv2[1], c.v2, 1e-5f);
        }
    }
    cMat4 m = cMat4::Identity;
    paint::CubeFaceMatrix(0, 0, -2, m);
    const cVec4 r = cVec4(1, 2, 3, 1) * m;
    EXPECT_FLOAT_EQ(r.x, -2.0f);
    EXPECT_FLOAT_EQ(r.y, 3.0f);
    // A tie leaves the matrix alone.
    cMat4 kept = cMat4::Identity;
    // 1 and -1 tie because the sizes are compared without their signs.
    paint::CubeFaceMatrix(1, -1, 0, kept);
    EXPECT_EQ(kept.m[0], 1.0f);
}

}  // namespace
