/*
 * Builds small scenes in memory, runs BuildFacePatch on their faces and checks what it leaves
 * behind: the curved flag and marker, the micro-vertex normals, and the position, weight and
 * normal of corner vertices. A vertex takes part only while its Mark is 1, and the build sets the
 * mark back to 0, so the tests set marks first and read them afterwards. Most scenes start with
 * deliberately wrong positions or normals, which makes a value that was not rewritten show up. The
 * last two tests cover threads: one races for the marks alone, the other compares a parallel build
 * with a serial one that reaches its scene through CurrentPaintScene.
 */
#include "scene/faces/face_patch.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/topology_fixture.h"

namespace scene {
namespace {

using comms::cVec3;

// A tolerance of 0 demands equal values, which the tests use for data that must stay untouched.
void ExpectNear(const cVec3& a, const cVec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Gives a face w x h micro-vertices where place(i, j) says, their normals
// pointing the wrong way to begin with.
void PlacePatch(FacePatch& p, int w, int h, const std::function<cVec3(int, int)>& place) {
    p.Width = int16_t(w);
    p.Height = int16_t(h);
    // Raw storage, filled by assignment below and handed to the face as a plain pointer. Starting
    // the product with sizeof keeps the multiplication in size_t.
    p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(sizeof(PatchMicroVertex) * w * h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Rows lie one after another: in a patch 5 wide, (3, 1) is entry 8.
            PatchMicroVertex& m = p.MicroVertices[j * w + i];
            m = PatchMicroVertex{};
            m.Position = place(i, j);
            m.Normal = m.BaseNormal = cVec3(0, 1, 0);
        }
}

// A scene of one face without corners.
void OneFace(PaintScene& s, int w, int h, const std::function<cVec3(int, int)>& place) {
    // The new face is taken to be index 0, so the scene must have no faces yet.
    s.Faces.Add(FacePatch{});
    PlacePatch(s.Faces[0], w, h, place);
}

// Without a farthest point the marker is expected in the middle, at (w / 2, h / 2): a 4 x 4 patch
// gives (2, 2) and a 1 x 4 patch (0, 2). L is the length of the two end columns together; a patch
// is curved only when the lift exceeds L / 100, and only with at least three columns and three
// rows. For 5 x 4, L = 3 + 3, so the limit is 0.06 and a lift of 0.5 passes it.
TEST(BuildFacePatch, FlatnessTestAndMarker) {
    // The plane z = 0 at integer (i, j), with one micro-vertex lifted.
    auto lifted = [](int li, int lj, float dz) {
        return [=](int i, int j) { return cVec3(float(i), float(j), i == li && j == lj ? dz : 0.0f); };
    };
    struct Case {
        const char* name;
        int w, h;
        std::function<cVec3(int, int)> place;
        bool curved;
        int markerU, markerV;
    } cases[] = {
        {"flat", 4, 4, lifted(0, 0, 0.0f), false, 2, 2},
        // L = 2 + 2: a lift of 0.04 is exactly 1 % and not curved.
        {"exactly 1 %", 3, 3, lifted(1, 1, 0.04f), false, 1, 1},
        {"just over 1 %", 3, 3, lifted(1, 1, 0.0401f), true, 1, 1},
        {"farthest point marked", 5, 4, lifted(3, 1, 0.5f), true, 3, 1},
        {"two columns never curved", 2, 5, lifted(1, 2, 10.0f), false, 1, 2},
        {"two rows never curved", 5, 2, lifted(2, 1, 10.0f), false, 2, 1},
        {"one column keeps the middle", 1, 4, lifted(0, 3, 10.0f), false, 0, 2},
        {"one row keeps the middle", 4, 1, lifted(3, 0, 10.0f), false, 2, 0},
        // Both end columns of zero length: any lift counts.
        {"L = 0, lifted", 3, 3, [](int i, int j) { return cVec3(float(i), 0, i == 1 && j == 1 ? 0.001f : 0.0f); }, true, 1, 1},
        {"L = 0, flat", 3, 3, [](int i, int) { return cVec3(float(i), 0, 0); }, false, 1, 1},
    };
    for (const Case& c : cases) {
        PaintScene s;
        OneFace(s, c.w, c.h, c.place);
        s.BuildFacePatch(0, false);
        const FacePatch& f = s.Faces[0];
        EXPECT_EQ(f.DrawFlag, c.curved ? 1 : 0) << c.name;
        EXPECT_EQ(f.MarkerU, c.markerU) << c.name;
        EXPECT_EQ(f.MarkerV, c.markerV) << c.name;
    }
}

TEST(BuildFacePatch, NormalsReachAcrossBordersAndOpenEdgesUseThePointItself) {
    PaintScene s;
    // Two faces side by side on the tilted plane z = x; the neighbours' edge
    // micro-vertices complete each other's differences.
    scene_testing::BuildPatchedGrid(s, 2, 3, 3, [](float x, float) { return x; });
    for (FacePatch& f : s.Faces)
        for (int k = 0; k < 9; ++k) f.MicroVertices[k].Normal = cVec3(1, 0, 0);
    s.BuildFacePatch(0, true);
    // The plane z = x rises by 1 for each step in x and not at all in y, so its upward normal is
    // (-1, 0, 1) before normalizing.
    const cVec3 expected = cVec3(-1, 0, 1).Normalized();
    for (int k = 0; k < 9; ++k) {
        ExpectNear(s.Faces[0].MicroVertices[k].Normal, expected, 1e-5f, "normal");
        ExpectNear(s.Faces[0].MicroVertices[k].BaseNormal, expected, 1e-5f, "base normal");
    }
    // Face 1 lends its edge positions to face 0, but its own normals are written only when it is
    // built itself.
    ExpectNear(s.Faces[1].MicroVertices[0].Normal, cVec3(1, 0, 0), 0, "other faces untouched");
}

TEST(BuildFacePatch, FaceWithoutBufferIsUnchanged) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 1);
    // The marks must survive the call: a face that has no micro-vertices cannot supply a corner
    // position, so it must not use up the request.
    for (SceneVertex& v : s.Vertices) v.Mark = 1;
    // A size without a buffer: MicroVertices is still unset, so width and height alone must not
    // lead to a read.
    s.Faces[0].Width = s.Faces[0].Height = 4;
    s.BuildFacePatch(0, true);
    const FacePatch& f = s.Faces[0];
    EXPECT_EQ(f.DrawFlag, 0);
    EXPECT_EQ(f.MarkerU, 128);
    EXPECT_EQ(f.MarkerV, 128);
    for (const SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 1);
    ExpectNear(s.Vertices[3].Position, cVec3(1, 1, 0), 0, "corner kept");
    s.BuildFacePatch(-1, false);  // no such face
    // The scene has one face, so index 1 is just past the end.
    s.BuildFacePatch(1, false);
}

TEST(BuildFacePatch, MarkedCornerVerticesFollowThePatchesAroundThem) {
    PaintScene s;
    scene_testing::BuildPatchedGrid(s, 3, 4, 4);
    // Old values far from the right ones: if 99 or the weight 7 entered the new result, the checks
    // below would fail.
    for (SceneVertex& v : s.Vertices) {
        v.Position = cVec3(99, 99, 99);
        v.Weight = 7;
        v.Mark = 1;
    }
    for (cVec3& n : s.Normals) n = cVec3(1, 0, 0);
    s.Vertices[6].Mark = 0;  // vertex (2, 1) was not asked for
    // Inner vertices are shared by up to four faces. The result must be the same whichever of them
    // handles the vertex, since later faces find its mark already cleared.
    for (int f = 0; f < s.Faces.Count(); ++f) s.BuildFacePatch(f, false);
    for (int v = 0; v < s.Vertices.Count(); ++v) {
        const SceneVertex& x = s.Vertices[v];
        EXPECT_EQ(x.Mark, 0) << v;
        if (v == 6) {
            ExpectNear(x.Position, cVec3(99, 99, 99), 0, "unclaimed vertex");
            ExpectNear(s.Normals[v], cVec3(1, 0, 0), 0, "unclaimed normal");
            continue;
        }
        // The diagonals continued from the texel centres meet at the vertex.
        ExpectNear(x.Position, cVec3(float(v % 4), float(v / 4), 0), 1e-5f, "vertex");
        EXPECT_EQ(x.Weight, 1.0f) << v;
        ExpectNear(s.Normals[v], cVec3(0, 0, 1), 1e-6f, "vertex normal");
    }
}

TEST(BuildFacePatch, TrianglesFourthCornerIsNotWrittenAgain) {
    PaintScene s;
    for (int v = 0; v < 3; ++v) s.AddVertex(5, 5, 5);
    s.AddNormal(1, 0, 0);
    test::AddFace(s, {0, 1, 2});
    // Positions are texel centres: 1/6, 1/2 and 5/6 along either side. Going on along the diagonal
    // by half a step, 1/6, from the first centre ends exactly at 0.
    PlacePatch(s.Faces[0], 3, 3, [](int i, int j) { return cVec3((float(i) + 0.5f) / 3, (float(j) + 0.5f) / 3, 0); });
    // Only this vertex is asked for. Its mark has to be gone after entry 0, or the closing entry
    // of the loop would write it a second time.
    s.Vertices[0].Mark = 1;
    s.BuildFacePatch(0, true);
    // Entry 0 puts the vertex at patch corner (0, 0); entry 3 (the same
    // corner again) would have moved it to (0, H).
    ExpectNear(s.Vertices[0].Position, cVec3(0, 0, 0), 1e-6f, "first corner");
    ExpectNear(s.Vertices[1].Position, cVec3(5, 5, 5), 0, "unmarked corner");
    EXPECT_EQ(s.Vertices[0].Mark, 0);
}

// On a flat grid the corner frame is the x, y and z axes. Red 0xFF and blue 0xFF give (1, 0, 1),
// normalized to (h, 0, h); green 0xFF bends toward -y. Byte 0x80 has to count as exactly 0: 2 *
// 128 / 255 - 1 would leave 0.0039, far beyond the tolerance of 1e-5.
TEST(BuildFacePatch, NormalMapLayersBendNormalsInTheCornerFrame) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        uint32_t colour;  // red (first channel) in bits 16-23
        float opacity;
        bool visible;
        int colorOp;
        cVec3 expected;
    } cases[] = {
        {"neutral texel", 0x008080FF, 0.7f, true, LOP_NORMALMAP, {0, 0, 1}},
        {"opacity 0", 0x00FF00FF, 0.0f, true, LOP_NORMALMAP, {0, 0, 1}},
        {"along the tangent", 0x00FF80FF, 1.0f, true, LOP_NORMALMAP, {h, 0, h}},
        {"against the bitangent", 0x0080FFFF, 1.0f, true, LOP_NORMALMAP, {0, -h, h}},
        {"hidden layer", 0x00FF80FF, 1.0f, false, LOP_NORMALMAP, {0, 0, 1}},
        {"other operation", 0x00FF80FF, 1.0f, true, 0, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        PaintScene s;
        scene_testing::BuildPatchedGrid(s, 1, 2, 2);
        OneLayerInfo layer;
        layer.LayerID = 4;
        layer.Visible = c.visible;
        layer.ColorOp = c.colorOp;
        // One texel for each of the 2 x 2 micro-vertices, all alike, so one expected normal serves
        // the whole patch.
        auto* texels = static_cast<LayerMicroVertex*>(::operator new(4 * sizeof(LayerMicroVertex)));
        for (int k = 0; k < 4; ++k) texels[k] = LayerMicroVertex{{0, 0, 0}, c.colour, c.opacity, 0};
        s.Faces[0].LayerBlocks.Add(FaceLayerBlock{texels, 4, &layer});
        s.BuildFacePatch(0, true);
        for (int k = 0; k < 4; ++k) {
            ExpectNear(s.Faces[0].MicroVertices[k].Normal, c.expected, 1e-5f, c.name);
            // Layers bend Normal only; BaseNormal keeps the direction of the bare surface in all
            // cases.
            ExpectNear(s.Faces[0].MicroVertices[k].BaseNormal, cVec3(0, 0, 1), 1e-6f, c.name);
        }
    }
}

TEST(BuildFacePatch, AVertexIsClaimedByExactlyOneThread) {
    constexpr int kMarks = 20000, kThreads = 8;
    std::vector<uint8_t> marks(kMarks, 1);
    // Atomics can be neither copied nor moved, so the vector gets its full size at once and never
    // grows.
    std::vector<std::atomic<int>> wins(kMarks);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            // All threads walk the marks in the same order, which makes them meet on the same
            // entries.
            for (int i = 0; i < kMarks; ++i)
                if (ClaimVertexMark(marks[i])) wins[i].fetch_add(1);
        });
    for (std::thread& t : threads) t.join();
    // 0 wins would mean a lost request, 2 or more a vertex written by several threads at once. The
    // joins above make the counts final.
    for (int i = 0; i < kMarks; ++i) ASSERT_EQ(wins[i].load(), 1) << i;
    uint8_t clear = 0;
    EXPECT_FALSE(ClaimVertexMark(clear));
}

TEST(BuildFacePatch, ParallelBuildMatchesTheSerialOne) {
    // A bump, so that normals and corner positions differ from face to face.
    auto bump = [](float x, float y) { return 0.3f * std::sin(x * 0.7f) * std::cos(y * 0.5f); };
    PaintScene serial, parallel;
    for (PaintScene* s : {&serial, &parallel}) {
        scene_testing::BuildPatchedGrid(*s, 12, 5, 4, bump);
        for (SceneVertex& v : s->Vertices) v.Mark = 1;
    }
    // The job receives only a face index and finds its scene through this global, so the serial
    // run points it at its own scene and then puts the old value back.
    PaintScene* saved = CurrentPaintScene;
    CurrentPaintScene = &serial;
    for (int f = 0; f < serial.Faces.Count(); ++f) BuildFacePatchWithBaseJob(f);
    CurrentPaintScene = saved;
    scene_testing::FaceJobRunner::RunAll(parallel, BuildFacePatchWithBaseJob, 8);

    for (int v = 0; v < serial.Vertices.Count(); ++v) {
        EXPECT_EQ(parallel.Vertices[v].Mark, 0) << v;
        // Which face reaches a shared corner first depends on scheduling, hence the small
        // tolerance here. Base normals have to match exactly.
        ExpectNear(parallel.Vertices[v].Position, serial.Vertices[v].Position, 1e-5f, "vertex");
        ExpectNear(parallel.Normals[v], serial.Normals[v], 1e-5f, "vertex normal");
    }
    for (int f = 0; f < serial.Faces.Count(); ++f) {
        EXPECT_EQ(parallel.Faces[f].DrawFlag, serial.Faces[f].DrawFlag) << f;
        // 20 is the 5 x 4 micro-vertices of a patch.
        for (int k = 0; k < 20; ++k)
            ExpectNear(parallel.Faces[f].MicroVertices[k].BaseNormal, serial.Faces[f].MicroVertices[k].BaseNormal,
                       0, "base normal");
    }
}

}  // namespace
}  // namespace scene
