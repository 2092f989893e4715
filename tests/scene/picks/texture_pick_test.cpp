#include <gtest/gtest.h>

#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/topology_fixture.h"
#include "ui/panels/panels.h"

namespace {

using comms::cVec2;
using scene::test::AddFace;

class TexturePick : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) s.RenderTargets.Add(new scene::MRenderTarget());
        s.DisplayScale = 2.0f;
        // Faces a and b map the same texture square [0, 0.5]^2 of target 0;
        // c lies on target 1; d is hidden.
        const int p[4] = {s.AddVertex(0, 0, 0), s.AddVertex(1, 0, 0), s.AddVertex(1, 1, 0), s.AddVertex(0, 1, 0)};
        const int q[4] = {s.AddVertex(0, 0, 5), s.AddVertex(1, 0, 5), s.AddVertex(1, 1, 5), s.AddVertex(0, 1, 5)};
        const std::initializer_list<cVec2> square = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
        a = AddFace(s, {p[0], p[1], p[2], p[3]}, square);
        b = AddFace(s, {q[0], q[1], q[2], q[3]}, square);
        c = AddFace(s, {p[0], p[1], p[2]}, {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}});
        d = AddFace(s, {p[0], p[1], p[2], p[3]}, square);
        s.Faces[c].RenderTarget = 1;
        s.Faces[d].Visible = 0;
        for (int f : {a, b, c, d}) s.UVGridFaces.Add(UniKey2(16, 16), f);
        s.ActiveTextureSet = 0;
    }
    // View pixels of a texture point in the view below.
    float X(float u) const { return view[0] + u * view[2]; }
    float Y(float v) const { return view[1] + v * view[3]; }

    scene::PaintScene s;
    int a = -1, b = -1, c = -1, d = -1;
    const float view[4] = {100, 50, 200, 200};
};

TEST_F(TexturePick, LastVisibleFaceOfTheCurrentTextureWins) {
    scene::SurfacePick pick;
    ASSERT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
    EXPECT_EQ(pick.Face, b);
    EXPECT_EQ(pick.Hit, 1);
    EXPECT_EQ(pick.TextureHit, 1);
    EXPECT_NEAR(pick.U, 0.26f, 1e-6f);
    EXPECT_NEAR(pick.V, 0.255f, 1e-6f);
    // Display units: (0.52, 0.51, 5) x 2.
    EXPECT_NEAR(pick.Point.x, 1.04f, 1e-4f);
    EXPECT_NEAR(pick.Point.y, 1.02f, 1e-4f);
    EXPECT_NEAR(pick.Point.z, 10.0f, 1e-4f);

    // The texture repeats: u = 1.25 lands in the same chart.
    scene::SurfacePick repeat;
    ASSERT_TRUE(s.PickTexture(X(1.26f), Y(0.255f), view, repeat));
    EXPECT_EQ(repeat.Face, b);
    EXPECT_NEAR(repeat.Point.x, 1.04f, 1e-3f);
}

TEST_F(TexturePick, OtherTexturesAndEmptyPlacesMiss) {
    scene::SurfacePick pick;
    pick.Hit = pick.TextureHit = 1;
    pick.Face = 7;
    s.ActiveTextureSet = 1;  // only the triangle c, which has no texel there
    EXPECT_FALSE(s.PickTexture(X(0.255f), Y(0.26f), view, pick));
    EXPECT_EQ(pick.Hit, 0);
    EXPECT_EQ(pick.TextureHit, 0);
    EXPECT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
    EXPECT_EQ(pick.Face, c);
    for (int target : {-1, 2}) {
        s.ActiveTextureSet = target;
        EXPECT_FALSE(s.PickTexture(X(0.26f), Y(0.26f), view, pick));
    }
    s.ActiveTextureSet = 0;
    // A cell without faces, and a degenerate view.
    EXPECT_FALSE(s.PickTexture(X(0.75f), Y(0.75f), view, pick));
    const float flat[4] = {0, 0, 0, 0};
    EXPECT_FALSE(s.PickTexture(10, 10, flat, pick));
}

TEST_F(TexturePick, TheViewsOptionsKeepTheLastFaceAndReportTexels) {
    scene::SurfacePick pick;
    ASSERT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
    ui::TextureViewKeepsLastFace = true;
    EXPECT_FALSE(s.PickTexture(X(0.75f), Y(0.75f), view, pick));
    EXPECT_EQ(pick.Hit, 1);  // the last face survives the miss
    EXPECT_EQ(pick.Face, b);
    EXPECT_EQ(s.PenHit.Face, b);
    ui::TextureViewKeepsLastFace = false;
    EXPECT_FALSE(s.PickTexture(X(0.75f), Y(0.75f), view, pick));
    EXPECT_EQ(pick.Hit, 0);
    s.RenderTargets[0]->rtSizeX = 512;
    s.RenderTargets[0]->rtSizeY = 256;
    ui::TextureViewReportsTexels = true;
    EXPECT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
    ui::TextureViewReportsTexels = false;
    EXPECT_NEAR(pick.Point.x, 0.26f * 512, 1e-2f);
    EXPECT_NEAR(pick.Point.y, 0.255f * 256, 1e-2f);
    EXPECT_EQ(pick.Point.z, 0.0f);
}

// A miss in the texture view takes the hit flag (and the object) away and
// leaves the rest of the last answer, the texture-hit flag included.
TEST_F(TexturePick, AMissClearsOnlyTheHitFlag) {
    struct Case {
        const char* name;
        int textureSet;
        float u, v;
    };
    const Case cases[] = {
        {"empty cell", 0, 0.75f, 0.75f},
        {"texture set past the targets", 2, 0.26f, 0.255f},
        {"texture set below 0", -1, 0.26f, 0.255f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        s.ActiveTextureSet = 0;
        scene::SurfacePick pick;
        ASSERT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
        int object = 0;
        s.PenHit.Object = &object;
        s.ActiveTextureSet = k.textureSet;
        EXPECT_FALSE(s.PickTexture(X(k.u), Y(k.v), view, pick));
        EXPECT_EQ(pick.Hit, 0);
        EXPECT_EQ(pick.Object, nullptr);
        EXPECT_EQ(pick.TextureHit, 1);
        EXPECT_EQ(pick.Face, b);
        EXPECT_NEAR(pick.U, 0.26f, 1e-6f);
    }
    s.ActiveTextureSet = 0;
}

TEST_F(TexturePick, HiddenFacesOfShownSubObjectsCountForToolsThatWorkOnThem) {
    paint::ResetToolRegistryForTests();
    struct HiddenFaceTool : paint_testing::FakeTool {
        bool WorksOnHiddenFaces() override { return true; }
    } tool;
    tool.active = true;
    paint::RegisterTool(&tool, "HideTool");
    s.SubObjects.Add(new scene::OneSubObject());
    scene::SurfacePick pick;
    ASSERT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
    EXPECT_EQ(pick.Face, d);  // the hidden face is listed last
    s.SubObjects[0]->Visible = false;
    ASSERT_TRUE(s.PickTexture(X(0.26f), Y(0.255f), view, pick));
    EXPECT_EQ(pick.Face, b);
    paint::ResetToolRegistryForTests();
}

// The dab row of a curve in the texture places the pen by its texture point
// (no texture view shown here: the point is the texture coordinate).
TEST_F(TexturePick, PenPlacedAtATexturePointOfTheCurrentTarget) {
    s.RenderTargets[0]->rtSizeX = 512;
    s.RenderTargets[0]->rtSizeY = 256;
    ASSERT_TRUE(s.PlacePenAtUV(0.26f, 0.255f));
    const scene::SurfacePick& pen = s.PenHit;
    EXPECT_EQ(pen.Face, b);
    EXPECT_EQ(pen.Hit, 1);
    EXPECT_EQ(pen.TextureHit, 1);
    EXPECT_NEAR(pen.U, 0.26f, 1e-6f);
    EXPECT_NEAR(pen.Point.x, 0.26f * 512, 1e-2f);
    EXPECT_NEAR(pen.Point.y, 0.255f * 256, 1e-2f);
    EXPECT_EQ(pen.Point.z, 0.0f);
    s.ActiveTextureSet = 1;
    ASSERT_TRUE(s.PlacePenAtUV(0.26f, 0.255f));
    EXPECT_EQ(s.PenHit.Face, c);
    EXPECT_FALSE(s.PlacePenAtUV(0.75f, 0.75f));
    EXPECT_EQ(s.PenHit.Hit, 0);
    EXPECT_EQ(s.PenHit.TextureHit, 0);
    for (int target : {-1, 2}) {
        s.ActiveTextureSet = target;
        s.PenHit.Hit = 1;
        EXPECT_FALSE(s.PlacePenAtUV(0.26f, 0.255f));
        EXPECT_EQ(s.PenHit.Hit, 0);
    }
    s.ActiveTextureSet = 0;
}

}  // namespace
