/*
 * Checks how a tangent frame (T, B, N) is found at a UV position, and what is built on it:
 * colours, exported object normals and curvature. The grid and scene come from FramesFixture; the
 * two fixtures derived from it run its SetUp first and then add covered texels, with a texel list
 * for the export or shading records for the curvature. Several tests also go through process-wide
 * state, namely the normalisation option, the ring offset table, the old UV triangles and the
 * registered texel operations, so a new test should set what it relies on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "app/services/ring_offsets.h"
#include "scene/mesh/surface_frames.h"
#include "scene/mesh/tangent_raster.h"
#include "tests/scene/surface_frames_fixture.h"

namespace {

using comms::cVec2;
using comms::cVec3;
using testing_frames::ExpectVec;
using testing_frames::FramesFixture;

// For this unit triangle s and t are simply the point's x and y. The outside value is the largest
// violation of s >= 0, t >= 0 and s + t <= 1: (0.6, 0.5) gives 1.1 - 1 = 0.1, and (-1, 0.25) gives
// 1. A triangle without area yields infinity, so it loses to any real one.
TEST(UVTriangleWeights, WeightsAndOutsideDistance) {
    const cVec2 a(0, 0), b(1, 0), c(0, 1);
    scene::UVWeights w = scene::UVTriangleWeights(cVec2(0.25f, 0.5f), a, b, c);
    EXPECT_NEAR(w.s, 0.25f, 1e-6f);
    EXPECT_NEAR(w.t, 0.5f, 1e-6f);
    EXPECT_EQ(w.outside, 0.0f);
    w = scene::UVTriangleWeights(cVec2(0.6f, 0.5f), a, b, c);
    EXPECT_NEAR(w.outside, 0.1f, 1e-6f);
    w = scene::UVTriangleWeights(cVec2(-1, 0.25f), a, b, c);
    EXPECT_NEAR(w.outside, 1.0f, 1e-6f);
    EXPECT_TRUE(std::isinf(scene::UVTriangleWeights(cVec2(0, 0), a, b, cVec2(2, 0)).outside));
}

TEST_F(FramesFixture, TheTriangleUnderThePointWinsOverANearerCentroid) {
    const cVec3 nx(1, 0, 0), ny(0, 1, 0);
    // The first triangle's centroid is nearer to (0.6, 0.5), but the point
    // lies inside the second.
    const int list[6] = {Corner(0, 0, nx), Corner(1, 0, nx), Corner(0, 1, nx),
                         Corner(0.55f, 0.45f, ny), Corner(2, 0.45f, ny), Corner(0.55f, 3, ny)};
    // The first triangle misses the point by 0.1, since 0.6 + 0.5 exceeds 1. In the second, s =
    // 0.05 / 1.45 and t = 0.05 / 2.55 are both positive with a small sum, so the point is inside.
    ExpectVec(grid->FrameAtUV(0.6f, 0.5f, list, 6).N, ny);
    // Outside both: the one nearest by the outside value.
    ExpectVec(grid->FrameAtUV(-1.0f, -1.0f, list, 6).N, nx);
    // Without triangles or a scene, the zero frame.
    ExpectVec(grid->FrameAtUV(0.5f, 0.5f, list, 2).N, cVec3(0, 0, 0));
}

TEST_F(FramesFixture, FrameModesChooseThePrimaryAxis) {
    const int c[3] = {Corner(0, 0, cVec3(0, 0, 1)), Corner(1, 0, cVec3(0, 0, 1)), Corner(0, 1, cVec3(0, 0, 1))};
    for (int k : c) {
        // The two axes are neither perpendicular to N nor to each other, so the result shows which
        // one is kept and which is bent to fit.
        scene.Corners[k].Tangent = cVec3(1, 0.5f, 0.3f);
        scene.Corners[k].Bitangent = cVec3(0.2f, 1, 0.1f);
    }
    // Mode 0 only takes the N part out of T and makes B perpendicular to it; mode 1 does the same
    // with B leading; mode 2 leaves T and B zero. The option is read on each call, so the same
    // grid follows the change.
    ui::opt::TBN_Normalisation = 0;
    scene::SurfaceFrame f = grid->FrameAtUV(0.2f, 0.2f, c, 3);
    ExpectVec(f.N, cVec3(0, 0, 1));
    ExpectVec(f.T, cVec3(1, 0.5f, 0).Normalized());
    EXPECT_NEAR(f.B.Dot(f.T), 0.0f, 1e-6f);
    EXPECT_NEAR(f.B.Length(), 1.0f, 1e-6f);
    ui::opt::TBN_Normalisation = 1;
    f = grid->FrameAtUV(0.2f, 0.2f, c, 3);
    ExpectVec(f.B, cVec3(0.2f, 1, 0).Normalized());
    EXPECT_NEAR(f.T.Dot(f.B), 0.0f, 1e-6f);
    ui::opt::TBN_Normalisation = 2;
    f = grid->FrameAtUV(0.2f, 0.2f, c, 3);
    ExpectVec(f.N, cVec3(0, 0, 1));
    ExpectVec(f.T, cVec3(0, 0, 0));
    ExpectVec(f.B, cVec3(0, 0, 0));
}

TEST_F(FramesFixture, FaceFramesPointsAndLongLoops) {
    // Face 0 covers UV 0..0.5; on it the frame is the corners' own.
    const scene::SurfaceFrame f = grid->FaceFrameAtUV(0, 0.2f, 0.3f);
    ExpectVec(f.T, cVec3(1, 0, 0));
    ExpectVec(f.B, cVec3(0, 1, 0));
    ExpectVec(f.N, cVec3(0, 0, 1));
    // Positions from the vertices, the normal from the smooth normals.
    DynArray<int> corners;
    scene.GetFaceCorners(3, corners);
    // The quad as a fan of two triangles, 0-1-2 and 0-2-3, because the UV lookups take three
    // corners per triangle.
    const int fan[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    cVec3 p, n;
    grid->PointAtUV(0.75f, 0.625f, fan, 6, p, n);
    ExpectVec(p, cVec3(1.5f, 1.25f, 0));
    ExpectVec(n, cVec3(0, 0, 1));

    // A loop of 249 entries still has a frame, one of 250 none.
    for (int entries : {249, 250}) {
        const int face = scene.Faces.NValues;
        int first = -1;
        // This adds entries - 1 distinct corners, and the first corner is added once more after
        // the loop to close it. The limit therefore counts the closing entry: 249 entries are 248
        // different corners.
        for (int k = 0; k + 1 < entries; ++k) {
            const float a = 6.2831853f * float(k) / float(entries - 1);
            const int c = Corner(0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a), cVec3(0, 0, 1));
            if (k == 0) first = c;
            scene.AddFaceCorner(face, c);
        }
        scene.AddFaceCorner(face, first);
        const scene::SurfaceFrame g = grid->FaceFrameAtUV(face, 0.5f, 0.5f);
        // A found frame has a unit normal and a missing one a zero normal, so 0.5 separates the
        // two.
        EXPECT_EQ(g.N.Length() > 0.5f, entries == 249) << entries;
    }
}

TEST(FrameColours, TangentSpaceColoursRoundTrip) {
    scene::SurfaceFrame f;
    f.T = cVec3(0, 1, 0);
    f.B = cVec3(0, 0, 1);
    f.N = cVec3(1, 0, 0);
    EXPECT_EQ(scene::ObjectToFrameColour(f, cVec3(2, 0, 0)), 0xFF8080FFu);  // blue carries N
    EXPECT_EQ(scene::ObjectToFrameColour(f, cVec3(0, 0, 1)), 0xFF800180u);  // green 128 - 127 B.v
    const cVec3 v = cVec3(0.3f, -0.5f, 0.8f).Normalized();
    // One colour step is 1/127, about 0.008, so the round trip can only be exact to within the
    // rounding of each channel.
    ExpectVec(scene::FrameColourToObject(f, scene::ObjectToFrameColour(f, v)), v, 0.01f);
    // The vector follows the colour's byte order: z, like red, runs along T, while x goes with N
    // and y with B. The length of 5 does not survive, as the result is a unit vector.
    ExpectVec(scene::FrameToObject(f, cVec3(0, 0, 5)), f.T);
    cVec3 w(1, 2, 3);
    scene::RemoveAxisComponent(w, cVec3(0, 1, 0));
    ExpectVec(w, cVec3(1, 0, 3));
}

// Unlike ObjectToFrameColour, which gives blue 255 for a vector along N, this one subtracts, and
// scales by 126.5 instead of 127. The input length does not matter: the normal of length 3 gives
// the same 2 as a unit one would.
TEST_F(FramesFixture, NormalColourAtUVUsesItsOwnScale) {
    DynArray<int> corners;
    scene.GetFaceCorners(0, corners);
    const int tri[3] = {corners[0], corners[1], corners[2]};
    // N . n = 1: blue 128 - 126.5 = 1.5, rounded to even.
    EXPECT_EQ(grid->NormalColourAtUV(0.2f, 0.1f, tri, 3, cVec3(0, 0, 3)), 0xFF808002u);
    // Along +x: red 128 - 126.5.
    EXPECT_EQ(grid->NormalColourAtUV(0.2f, 0.1f, tri, 3, cVec3(1, 0, 0)), 0xFF028080u);
}

// Face 0's texel list: texels (0..3, 0..1) of the 16 x 16 store, covered.
struct ExportFixture : FramesFixture {
    void SetUp() override {
        FramesFixture::SetUp();
        const int n = 8;
        // Header and texels share one allocation, with the texels reached through Texels(). The
        // memory is raw, so each texel is assigned a fresh value before its fields are set.
        void* block = ::operator new(sizeof(scene::FaceTexelList) + n * sizeof(scene::FaceTexel));
        auto* list = static_cast<scene::FaceTexelList*>(block);
        list->Count = n;
        list->Groups = nullptr;
        for (int i = 0; i < n; ++i) {
            scene::FaceTexel& t = list->Texels()[i];
            t = scene::FaceTexel{};
            t.X = int16_t(i % 4);
            t.Y = int16_t(i / 4);
            scene::TileCursor c;
            grid->GetTile(c, t.X, t.Y, true, false, false);
            c.Texel().State = scene::kTexelCovered << 28;
        }
        scene.Faces[0].TexelList = list;
    }
};

TEST_F(ExportFixture, ObjectNormalsOfAFlatPatch) {
    std::vector<uint32_t> image(256, 0);
    // The image must have the size of the 16 x 16 store; any mismatch like this one is refused.
    EXPECT_FALSE(grid->ExportObjectNormals(image.data(), 8, 8));
    ASSERT_TRUE(grid->ExportObjectNormals(image.data(), 16, 16));
    // Flat bytes: o = -N, each channel 128 - 127 o, x in the low byte.
    EXPECT_EQ(image[15 * 16 + 0], 0xFFFF8080u);
    EXPECT_EQ(image[14 * 16 + 3], 0xFFFF8080u);
    EXPECT_EQ(image[15 * 16 + 4], 0x17171717u);  // not in the list
    EXPECT_EQ(image[0], 0x17171717u);
    // A map normal tilted towards +u.
    grid->TexelAt(1, 0)->MapNormalX = 128 + 64;
    ASSERT_TRUE(grid->ExportObjectNormals(image.data(), 16, 16));
    // Only x and y are stored, offset by 128, and z is rebuilt from a radius of 128: sqrt(16384 -
    // 4096) is 110.85, cut to 110. Normalised, (64, 0, 110) gives about 64 in the low byte and 238
    // in the third.
    const cVec3 n = cVec3(64, 0, std::trunc(std::sqrt(16384.0f - 64 * 64))).Normalized();
    EXPECT_EQ(image[15 * 16 + 1] & 0xFF, uint32_t(std::nearbyint(128 - 127 * n.x)));
    EXPECT_EQ((image[15 * 16 + 1] >> 16) & 0xFF, uint32_t(std::nearbyint(128 + 127 * n.z)));
}

// Shading records on a patch of covered texels around (8, 8), positions from
// height(x, y), normals along the height field's gradient.
struct CurvatureFixture : FramesFixture {
    template <class Height>
    void Patch(Height&& height) {
        // 13 x 13 texels, so heights are sampled at offsets of -6 to 6 from the centre. Calling
        // Patch again overwrites the records of the same texels.
        for (int y = 2; y < 15; ++y)
            for (int x = 2; x < 15; ++x) {
                scene::TileCursor c;
                grid->GetTile(c, x, y, true, false, false);
                c.Texel().State = scene::kTexelCovered << 28;
                scene::FrameRecord& r = scene::TileFrameRecords(*c.Tile, 1)[c.Index];
                const float fx = float(x - 8), fy = float(y - 8);
                // Central differences over 0.02 give the slope without the caller having to supply
                // a derivative; the normal is then (-dx, -dy, 1) normalised.
                const float h = height(fx, fy), dx = (height(fx + 0.01f, fy) - height(fx - 0.01f, fy)) / 0.02f,
                            dy = (height(fx, fy + 0.01f) - height(fx, fy - 0.01f)) / 0.02f;
                const cVec3 normal = cVec3(-dx, -dy, 1).Normalized();
                for (int k = 0; k < 3; ++k) {
                    r.MappedNormal[k] = normal[k];
                    r.Position[k] = cVec3(fx, fy, h)[k];
                }
            }
    }
    void SetUp() override {
        FramesFixture::SetUp();
        // The table is global and outlives the fixture, so it is built only when still empty.
        if (app::RingOffsetTable.count == 0) app::BuildRingOffsets(app::RingOffsetTable);
    }
};

TEST_F(CurvatureFixture, FlatIsZeroAndASphereGivesFourOverItsRadius) {
    EXPECT_EQ(grid->CurvatureAt(8, 8), 0.0f);  // no records
    Patch([](float, float) { return 0.0f; });
    EXPECT_NEAR(grid->CurvatureAt(8, 8), 0.0f, 1e-6f);
    for (const float radius : {40.0f, 80.0f}) {
        Patch([radius](float x, float y) { return std::sqrt(radius * radius - x * x - y * y); });
        // The dome bulges along its normals, which makes the curvature negative: -0.1 for radius
        // 40 and -0.05 for 80, each within ten percent.
        EXPECT_NEAR(grid->CurvatureAt(8, 8), -4.0f / radius, 0.1f * 4.0f / radius) << radius;
    }
    // With the scene's display scale the positions grow, the normals not.
    scene.DisplayScale = 2.0f;
    // The patch still has radius 80 from the last round. Doubled positions make it 160, so the
    // expected value is -4 / 160, written as -2 / 80.
    EXPECT_NEAR(grid->CurvatureAt(8, 8), -2.0f / 80.0f, 0.1f * 2.0f / 80.0f);
}

TEST_F(FramesFixture, OldUVTrianglesAreKeyedByVertices) {
    scene.Faces[3].RenderTarget = -1;  // no grid: not recorded
    scene::RecordOldUVTriangles(scene);
    // Three faces remain, each a quad recorded as two triangles.
    EXPECT_EQ(scene::oldUVTriangles.NodesInUse(), 3 * 2);
    DynArray<int> corners;
    scene.GetFaceCorners(1, corners);
    const scene::FaceCorner& a = scene.Corners[corners[0]];
    const scene::FaceCorner& b = scene.Corners[corners[1]];
    const scene::FaceCorner& c = scene.Corners[corners[2]];
    const scene::OldUVTriangle* t = scene::oldUVTriangles.Get(UniKey3(a.VertexIndex, b.VertexIndex, c.VertexIndex));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Grid, grid);
    EXPECT_EQ(t->UV[1][0], b.U);
    EXPECT_EQ(t->UV[2][1], c.V);
    // Re-recording starts over.
    scene.Faces[3].RenderTarget = 0;
    scene::RecordOldUVTriangles(scene);
    // Eight and not 6 + 8 entries: the earlier record is dropped before the new one is made.
    EXPECT_EQ(scene::oldUVTriangles.NodesInUse(), 4 * 2);
    scene::oldUVTriangles.Free();
}

// Different return values keep the three bodies distinct, so a linker that folds identical
// functions cannot give them one address; the lookup below depends on the addresses.
float OperationA(float, void*, float, float) { return 1; }
float OperationB(float, void*, float, float) { return 2; }
float OperationC(float, void*, float, float) { return 3; }

TEST(TexelOperations, TheFirstRegistrationWins) {
    // Must come before the registrations: it shows that an operation never registered yields null.
    // OperationB later stays unfound too, because it was registered only as the counterpart of
    // OperationA, not as a key.
    EXPECT_EQ(scene::FindTexelOperation(OperationC), nullptr);
    scene::RegisterTexelOperation(OperationA, OperationB);
    scene::RegisterTexelOperation(OperationA, OperationC);
    EXPECT_EQ(scene::FindTexelOperation(OperationA), &OperationB);
    EXPECT_EQ(scene::FindTexelOperation(OperationB), nullptr);
}

}  // namespace
