#include <gtest/gtest.h>

#include <cmath>

#include "comms/render/mesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_view.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using comms::cVec2;
using comms::cVec3;
using namespace fixture;

class UVView : public ::testing::Test {
protected:
    void SetUp() override {
        std::copy(UVViewRect, UVViewRect + 4, rect);
        std::copy(UVViewScale, UVViewScale + 2, scale);
        zoom = UVViewZoom;
        pan = UVViewPan;
    }
    void TearDown() override {
        std::copy(rect, rect + 4, UVViewRect);
        std::copy(scale, scale + 2, UVViewScale);
        UVViewZoom = zoom;
        UVViewPan = pan;
        LineBatch.SetCount(0);
        TriangleBatch.SetCount(0);
    }
    float rect[4], scale[2], zoom;
    cVec2 pan;
};

TEST_F(UVView, MappingInvertsAndZooms) {
    UVViewRect[0] = 30, UVViewRect[1] = 40;
    UVViewScale[0] = 200, UVViewScale[1] = 100;
    UVViewPan = cVec2(0, 0);
    UVViewZoom = 1;
    const cVec2 mid = UVToScreen(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 130);
    EXPECT_FLOAT_EQ(mid.y, 90);
    UVViewPan = cVec2(0.25f, -0.5f);
    for (float z : {0.3f, 1.0f, 4.0f}) {
        UVViewZoom = z;
        for (cVec2 p : {cVec2(17, 3), cVec2(-250, 400.5f)}) {
            const cVec2 uv = ScreenToUV(p.x, p.y), back = UVToScreen(uv.x, uv.y);
            EXPECT_NEAR(back.x, p.x, 1e-3f);
            EXPECT_NEAR(back.y, p.y, 1e-3f);
        }
    }
    UVViewZoom = 2;
    ZoomUVView(100, -100);
    EXPECT_NEAR(UVViewZoom, 2 * std::exp(1.0f), 1e-4f);
}

TEST_F(UVView, ChartColoursStepTheHue) {
    DynArray<uint32_t> kept;
    for (uint32_t c : ChartColors) kept.Add(c);
    ChartColors.Free();
    GrowChartColors(3);
    ASSERT_EQ(ChartColors.Count(), 3);
    EXPECT_EQ(ChartColors[0], 0xFFFF0000u);                       // hue 0
    EXPECT_EQ(ChartColors[1] >> 24, 0xFFu);
    EXPECT_GT((ChartColors[1] >> 8) & 0xFF, ChartColors[1] >> 16 & 0xFF);  // hue 107: green leads
    EXPECT_GT(ChartColors[2] & 0xFF, 0xC0u);                      // hue 214: blue leads
    GrowChartColors(2);
    EXPECT_EQ(ChartColors.Count(), 3);
    ChartColors.Free();
    for (uint32_t c : kept) ChartColors.Add(c);
}

TEST_F(UVView, StretchColours) {
    struct Case {
        float ratio;
        uint32_t colour;
    };
    for (const Case& c : {Case{1, 0xFF7F7F80u}, Case{2, 0xFF0000FFu}, Case{0.5f, 0xFFFF0000u}, Case{0, 0xFFFF0000u},
                          Case{NAN, 0xFF7F7F80u}})
        EXPECT_EQ(StretchColour(c.ratio), c.colour) << c.ratio;
}

TEST_F(UVView, BatchesColourFacesAndEdges) {
    // Two unit quads; the right one's UVs are twice as large (four times the
    // area), the left one's plain.
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    for (int v : {2, 5}) m.UVVerts[v].TexU = 3;
    m.RetopoMode = true;
    m.Faces[1].Shown = false;
    m.SeamEdges.Add(EdgeKey(1, 4), 1);
    FillUVViewBatches(m);
    ASSERT_EQ(TriangleBatch.count, 12);
    ASSERT_EQ(LineBatch.count, 16);
    // Set ratio R = 3 / 2: the left face 1 / 1.5 (red side), the right 2 / 1.5.
    const uint32_t left = StretchColour(1 / 1.5f), right = StretchColour(2 / 1.5f) & 0x30FFFFFFu;
    EXPECT_EQ(TriangleBatch[0].Colour, left);
    EXPECT_EQ(TriangleBatch[6].Colour, right);
    EXPECT_EQ(TriangleBatch[0].z, 0.0f);
    int seams = 0, hidden = 0;
    for (int i = 0; i < LineBatch.count; ++i) {
        seams += LineBatch[i].Colour == 0x8000FF00u;
        hidden += LineBatch[i].Colour == 0x20FFFFFFu;
    }
    EXPECT_EQ(seams, 2);   // the left face's side of the seam
    EXPECT_EQ(hidden, 8);  // the hidden face's, seam included
    // A face without 3D area is grey; an empty UV set gives empty meshes.
    ClusteredMesh flat;
    Grid(flat, 1, 1, true);
    for (auto& p : flat.Positions) p = cVec3(0, 0, 0);
    FillUVViewBatches(flat);
    EXPECT_EQ(TriangleBatch[0].Colour, 0xFF7F7F80u);
    flat.CurUVSet = 4;
    BuildUVViewMeshes(flat);
    ASSERT_NE(flat.UVLineMesh, nullptr);
    EXPECT_EQ(flat.UVLineMesh->GetNumVertices(), 0);
    EXPECT_EQ(flat.UVFaceMesh->primitiveType, 3);
    EXPECT_EQ(flat.UVLineMesh->primitiveType, 1);
}

TEST_F(UVView, FaceUVsAndTheFaceUnderAPoint) {
    ClusteredMesh m;
    Grid(m, 2, 1, true);
    EXPECT_EQ(m.GetOrAddFaceUV(0, 4), 4);  // a corner: its own UV vertex
    const int before = m.UVVerts.NValues;
    const int centre = Vert(m, 0.5f, 0.5f);
    const int t = m.GetOrAddFaceUV(0, centre);
    ASSERT_EQ(t, before);
    EXPECT_NEAR(m.UVVerts[t].TexU, 0.5f, 1e-5f);
    EXPECT_NEAR(m.UVVerts[t].TexV, 0.5f, 1e-5f);
    // A vertex over each side's fan triangle, the first side's included,
    // takes the UV of its place on the face.
    const float inside[4][2] = {{0.5f, 0.2f}, {0.8f, 0.5f}, {0.5f, 0.8f}, {0.2f, 0.5f}};
    for (const auto& at : inside) {
        SCOPED_TRACE(testing::Message() << at[0] << ", " << at[1]);
        const int v = Vert(m, at[0], at[1]);
        const int uv = m.GetOrAddFaceUV(0, v);
        ASSERT_GE(uv, 0);
        EXPECT_EQ(m.UVVerts[uv].Vert, v);
        EXPECT_NEAR(m.UVVerts[uv].TexU, at[0], 1e-5f);
        EXPECT_NEAR(m.UVVerts[uv].TexV, at[1], 1e-5f);
    }
    m.SetFaceUVs(1, nullptr, 0);
    EXPECT_EQ(m.GetOrAddFaceUV(1, centre), -1);

    // Overlapping UV faces: the later one wins; edges hit nothing.
    m.SetFaceUVs(1, Ring({0, 1, 4, 3}));
    EXPECT_EQ(m.PickUVFace(0.3f, 0.6f), 1);
    EXPECT_EQ(m.PickUVFace(1.5f, 0.5f), -1);
    EXPECT_EQ(m.PickUVFace(0.5f, 0.0f), -1);
    const int shape = paint::ShapeMode;
    paint::ShapeMode = 1;
    EXPECT_EQ(m.PickUVFace(0.3f, 0.6f), -1);
    paint::ShapeMode = shape;
}

}  // namespace
}  // namespace retopo
