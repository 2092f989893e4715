// Vertex normals and tangent frames of the paint model, and the patch and
// layer samplers: texel centres, seams between faces, defaults.
#include "scene/model/geometry_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

// Adds a face over the given vertices, each corner with a normal of its own
// unless sharedNormal[k] names one; texture coordinates are the x and y of
// the vertex.
int AddFace(scene::PaintScene& s, std::initializer_list<int> vertices, const std::vector<int>& sharedNormal = {}) {
    const int face = s.Faces.NValues;
    int first = -1, k = 0;
    for (int v : vertices) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(v);
        c.NormalIndex = k < int(sharedNormal.size()) && sharedNormal[size_t(k)] >= 0
                            ? uint32_t(sharedNormal[size_t(k)])
                            : uint32_t(s.AddNormal(0, 0, 1));
        c.U = s.Vertices[v].Position.x;
        c.V = s.Vertices[v].Position.y;
        const int ci = s.AddCorner(c);
        if (first < 0) first = ci;
        s.AddFaceCorner(face, ci);
        ++k;
    }
    s.AddFaceCorner(face, first);
    return face;
}

void ExpectUnitOrthogonalFrames(const scene::PaintScene& s) {
    for (const scene::FaceCorner& c : s.Corners) {
        const cVec3 n = s.Normals[int(c.NormalIndex)];
        EXPECT_NEAR(c.Tangent.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(c.Bitangent.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(c.Tangent.Dot(n), 0.0f, 1e-4f);
        EXPECT_NEAR(c.Bitangent.Dot(n), 0.0f, 1e-4f);
        EXPECT_NEAR(c.Tangent.Dot(c.Bitangent), 0.0f, 1e-4f);
    }
}

TEST(GeometryPasses, NormalsOfBothMethodsAndLockedNormals) {
    // A counter-clockwise quad seen from above, next to a pentagon and a
    // fan around vertex 0 of one large and one small, tilted triangle.
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        ui::opt::NormalsCalculationMethod = method;
        scene::PaintScene s;
        for (cVec3 p : {cVec3(0, 0, 0), cVec3(10, 0, 0), cVec3(0, 10, 0), cVec3(-1, 0, 1), cVec3(0, -1, 0)})
            s.AddVertex(p.x, p.y, p.z);
        const int shared = s.AddNormal(0, 0, 1);
        AddFace(s, {0, 1, 2}, {shared});
        AddFace(s, {0, 3, 4}, {shared});
        const int q = s.Vertices.NValues;
        for (cVec3 p : {cVec3(20, 0, 0), cVec3(21, 0, 0), cVec3(21, 1, 0), cVec3(20, 1, 0), cVec3(22, 0, 0),
                        cVec3(23, 1, 0), cVec3(22.5f, 2, 0), cVec3(21.5f, 2, 0), cVec3(21.2f, 1, 0)})
            s.AddVertex(p.x, p.y, p.z);
        AddFace(s, {q, q + 1, q + 2, q + 3});
        AddFace(s, {q + 4, q + 5, q + 6, q + 7, q + 8});
        // A locked normal keeps its exact value.
        const int locked = int(s.Corners[s.Corners.NValues - 1].NormalIndex);
        s.Normals[locked] = cVec3(0.3f, 0.4f, 0.5f);
        s.LockedNormals.Set(locked, true);

        s.RebuildFromFaceMap(s.FaceCorners, false);

        for (int c = 6; c < 10; ++c) EXPECT_NEAR(s.Normals[int(s.Corners[c].NormalIndex)].z, 1.0f, 1e-5f);
        EXPECT_EQ(s.Normals[locked].x, 0.3f);
        EXPECT_EQ(s.Normals[locked].y, 0.4f);
        EXPECT_EQ(s.Normals[locked].z, 0.5f);
        static cVec3 fan[2];
        fan[method] = s.Normals[shared];
        EXPECT_NEAR(fan[method].Length(), 1.0f, 1e-5f);
        if (method == 1) EXPECT_GT((fan[0] - fan[1]).Length(), 0.05f);
        // The pentagon went through the triangles and has frames too.
        ExpectUnitOrthogonalFrames(s);
        EXPECT_NEAR(s.Corners[12].Tangent.x, 1.0f, 1e-4f);
    }
    ui::opt::NormalsCalculationMethod = 0;
}

TEST(GeometryPasses, RawTangentsAreOnlyMadeOrthogonalToTheNormal) {
    ui::opt::TBN_Normalisation = 2;
    scene::PaintScene s;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(2, 1, 0), cVec3(0, 1, 0)}) s.AddVertex(p.x, p.y, p.z);
    AddFace(s, {0, 1, 2, 3});
    for (int k = 0; k < 4; ++k) s.Corners[k].U *= 0.5f;  // the texture stretched along x
    s.RebuildFromFaceMap(s.FaceCorners, true);
    for (const scene::FaceCorner& c : s.Corners) {
        EXPECT_NEAR(c.Tangent.z, 0.0f, 1e-5f);
        EXPECT_NEAR(c.Bitangent.z, 0.0f, 1e-5f);
        EXPECT_GT(c.Tangent.x, 0.5f);
        EXPECT_GT(c.Bitangent.y, 0.5f);
    }
    ui::opt::TBN_Normalisation = 0;
    // An empty table changes nothing.
    scene::PaintScene empty;
    empty.RebuildFromFaceMap(empty.FaceCorners, false);
    EXPECT_EQ(empty.Corners.NValues, 0);
}

TEST(GeometryPasses, PatchSamplersHitTexelCentresAndCrossSeams) {
    scene::PaintScene s;
    // Two faces side by side (face 1 right of face 0), 4 x 4 points lifted by x.
    scene_testing::BuildPatchedGrid(s, 2, 4, 4, [](float x, float) { return x; });
    s.Faces[0].MicroVertices[5].Color = 0xFF102030u;
    cVec3 p(9, 9, 9), n;
    for (int i = 0; i < 4; ++i) {
        s.SamplePatchPosition(&p, 0, (float(i) + 0.5f) / 4.0f, 0.375f, &n);
        EXPECT_FLOAT_EQ(p.x, (float(i) + 0.5f) / 4.0f);
        EXPECT_FLOAT_EQ(p.y, 0.375f);
    }
    // At u = 0 of face 1 the sample blends with face 0's last column.
    s.SamplePatchPosition(&p, 1, 0.0f, 0.375f, nullptr);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 1.0f);
    // At the open left border of face 0 the edge point is clamped.
    s.SamplePatchPosition(&p, 0, 0.0f, 0.375f, nullptr);
    EXPECT_FLOAT_EQ(p.x, 0.125f);

    uint32_t colour = 0;
    uint8_t alpha = 0;
    s.SampleFacePatch(0, 0.375f, 0.375f, nullptr, &n, &colour, &alpha);
    EXPECT_EQ(colour, 0xFF102030u);
    EXPECT_EQ(alpha, 255);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    // Outside the patched faces: the defaults.
    EXPECT_FALSE(s.SamplePatchShading(7, 0.5f, 0.5f, &p, &n, &colour, &alpha));
    EXPECT_EQ(colour, 0xFF808080u);
    EXPECT_EQ(n.z, 1.0f);
    // A non-finite parameter still samples inside the face.
    s.SamplePatchPosition(&p, 0, std::numeric_limits<float>::quiet_NaN(), 0.5f, nullptr);
    EXPECT_TRUE(std::isfinite(p.x));

    // Layer samplers: a face without the layer reads the default point.
    cVec3 r(5, 5, 5);
    s.SampleReferenceSurface(&r, 0, 0.5f, 0.5f, 3);
    EXPECT_EQ(r.Length(), 0.0f);
}

TEST(GeometryPasses, ClampPaintAmountAndTwoLightShading) {
    struct Case {
        float in, out;
    };
    for (const Case c : {Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Case{-5.0f, 0.0f},
                         Case{1e31f, 1e30f}, Case{2.5f, 2.5f}}) {
        float v = c.in;
        EXPECT_EQ(scene::ClampPaintAmount(v), c.out);
        EXPECT_EQ(v, c.out);
    }
    scene::ShadeLightDirection1 = cVec3(0, 0, 1);
    scene::ShadeLightDirection2 = cVec3(0, 0.6f, 0.8f);
    scene::ShadeViewDirection = cVec3(0, 0, -1);
    cVec3 n(0, 0, 2);
    uint32_t diffuse = 0, specular = 1;
    scene::ShadeTwoLights(n, 0.0f, diffuse, specular);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(specular, 0xFF000000u);
}

// The current layer's samplers: blocks made or not, and the colour bytes
// kept where not asked for.
TEST(GeometryPasses, CurrentLayerSamplers) {
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 2, 4, 4);
    paint::AddLayer(s, false, -1, 0);
    const int layer = paint::AddLayer(s, true, -1, -1);
    s.CurrentLayerId = layer;
    scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, 0, layer, true);
    ASSERT_NE(b, nullptr);
    b->Data[5].Displacement = cVec3(0.5f, 0, 0.25f);  // point (1, 1)
    b->Data[5].Color = 0x40102030u;
    b->Data[5].Opacity = 0.75f;

    // Without data of the layer: the default point, and no block made.
    scene::LayerMicroVertex q{};
    s.SampleCurrentLayerPointIfAny(3, 0.375f, 0.375f, q);
    EXPECT_EQ(q.Color, 0x00808080u);
    EXPECT_EQ(q.Opacity, 0.0f);
    EXPECT_EQ(s.Faces[3].FindLayerBlock(layer), nullptr);

    // At the point's texel centre: its own values.
    s.SampleCurrentLayerPointIfAny(0, 0.375f, 0.375f, q);
    EXPECT_EQ(q.Color, 0x40102030u);
    EXPECT_FLOAT_EQ(q.Opacity, 0.75f);
    EXPECT_FLOAT_EQ(q.Displacement.z, 0.25f);

    struct Case {
        bool vector, rgb, alpha;
        uint32_t colour;
        float x;
    };
    for (const Case c : {Case{true, false, false, 0xAABBCCDDu, 0.5f}, Case{false, true, false, 0xAA102030u, 9.0f},
                         Case{false, false, true, 0x40BBCCDDu, 9.0f}, Case{true, true, true, 0x40102030u, 0.5f}}) {
        scene::LayerMicroVertex point{};
        point.Displacement = cVec3(9, 9, 9);
        point.Color = 0xAABBCCDDu;
        float freeze = -1;
        s.SampleCurrentLayerPoint(0, 0.375f, 0.375f, point, c.vector, c.rgb, c.alpha, &freeze);
        EXPECT_EQ(point.Color, c.colour);
        EXPECT_FLOAT_EQ(point.Displacement.x, c.x);
        EXPECT_EQ(freeze, 0.0f);
    }
    // This one makes the missing block.
    s.SampleCurrentLayerPoint(3, 0.5f, 0.5f, q, true, true, true, nullptr);
    EXPECT_NE(s.Faces[3].FindLayerBlock(layer), nullptr);
}

TEST(GeometryPasses, FaceFrameBlendsTheCornersAcrossAndPastTheFace) {
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 1, 4, 2);
    // Corner tangents (entries 0..3 at (0, 0), (1, 0), (1, 1), (0, 1)).
    const cVec3 t[4] = {cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), cVec3(1, 1, 0)};
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(0, it);
    for (int k = 0; k < 4; ++k) s.Corners[*s.FaceCorners.NextValue(it)].Tangent = t[k];
    scene::FaceFrame frame;
    ASSERT_TRUE(frame.Setup(s, 0));
    cVec3 T, N, B;
    struct Case {
        float x, y;
        cVec3 expected;
    };
    // Point (x, y) of the 4 x 2 patch sits at ((x + 0.5) / 4, (y + 0.5) / 2);
    // x = -0.5 is the face's edge, x = 3.5 + 4 a whole face beyond it.
    for (const Case c : {Case{-0.5f, -0.5f, t[0]}, Case{3.5f, -0.5f, t[1]}, Case{3.5f, 1.5f, t[2]},
                         Case{-0.5f, 1.5f, t[3]}, Case{1.5f, 0.5f, (t[0] + t[1] + t[2] + t[3]) * 0.25f},
                         Case{7.5f, -0.5f, t[1] * 2.0f - t[0]}}) {
        frame.Evaluate(c.x, c.y, &T, &N, &B);
        EXPECT_NEAR((T - c.expected).Length(), 0.0f, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(N.z, 1.0f, 1e-6f);
        EXPECT_NEAR(B.y, 1.0f, 1e-6f);
    }
    EXPECT_FALSE(frame.Setup(s, 5));
}

}  // namespace
