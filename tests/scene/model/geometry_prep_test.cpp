// Geometry preparation of an imported model: linear and adaptive
// subdivision, Catmull-Clark smoothing and relaxing, smoothing groups and
// vertex edits, seams and corner directions, UV tiles and Ptex patches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_patches.h"
#include "scene/model/scene_utilities.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/vec_expect.h"

namespace {

using comms::cVec3;
using scene::PaintScene;

// Adds a face from corner indices (loop closed) and files its edges.
int AddFace(PaintScene& s, std::initializer_list<int> corners) {
    const int f = s.Faces.NValues;
    for (int c : corners) s.AddFaceCorner(f, c);
    s.AddFaceCorner(f, *corners.begin());
    s.AddFaceEdges(f);
    return f;
}

int AddCorner(PaintScene& s, int vertex, int normal, float u, float v) {
    scene::FaceCorner c{};
    c.VertexIndex = uint32_t(vertex), c.NormalIndex = uint32_t(normal);
    c.U = c.SourceU = u, c.V = c.SourceV = v;
    return s.AddCorner(c);
}

// The cube [-1, 1]^3 with outward corner loops: one normal per vertex
// (smooth) or one per face (hard edges); every corner of its own.
void BuildCube(PaintScene& s, bool perFaceNormals) {
    for (int i = 0; i < 8; ++i) s.AddVertex(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f);
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const cVec3 faceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    if (!perFaceNormals)
        for (int i = 0; i < 8; ++i) s.AddNormal(s.Vertices[i].Position.x, s.Vertices[i].Position.y, s.Vertices[i].Position.z);
    else
        for (const cVec3& n : faceNormals) s.AddNormal(n.x, n.y, n.z);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < 6; ++f) {
        int c[4];
        for (int k = 0; k < 4; ++k) c[k] = AddCorner(s, faces[f][k], perFaceNormals ? f : faces[f][k], uv[k][0], uv[k][1]);
        AddFace(s, {c[0], c[1], c[2], c[3]});
    }
}

void SubdivideAll(PaintScene& s, DynArray<uint8_t>& markers) {
    markers.NValues = 0;
    markers.AddCopies(0, s.Vertices.NValues);
    const int n = s.Faces.NValues;
    for (int f = 0; f < n; ++f) s.SubdivideFace(f, false, markers, false);
}

int LoopSize(const PaintScene& s, int f) { return scene::ForEachLoopEntry(s, f, [](int) {}); }

TEST(Subdivision, QuadsAndTrianglesSplitIntoQuadsWithSharedMiddles) {
    PaintScene s;
    for (int i = 0; i < 5; ++i) s.AddVertex(float(i % 3), float(i / 3), 0);  // 0 1 2 / 3 4
    s.AddNormal(0, 0, 1);
    const int q = AddFace(s, {AddCorner(s, 0, 0, 0, 0), AddCorner(s, 1, 0, .5f, 0), AddCorner(s, 4, 0, .5f, 1),
                              AddCorner(s, 3, 0, 0, 1)});
    // A triangle on the quad's edge 1-4 with corners of its own (a seam).
    AddFace(s, {AddCorner(s, 1, 0, .7f, 0), AddCorner(s, 2, 0, 1, 0), AddCorner(s, 4, 0, .7f, 1)});
    DynArray<uint8_t> markers;
    SubdivideAll(s, markers);

    EXPECT_EQ(s.Faces.NValues, 2 + 3 + 2);  // 4 quads and 3 quads
    for (int f = 0; f < s.Faces.NValues; ++f) {
        EXPECT_EQ(LoopSize(s, f), 5) << f;
        EXPECT_EQ(s.Faces[f].Level, 1) << f;
    }
    // 5 old, 6 edge middles (edge 1-4 split once) and 2 centres.
    EXPECT_EQ(s.Vertices.NValues, 5 + 6 + 2);
    int middles = 0, centres = 0;
    for (uint8_t m : markers) middles += m == 1, centres += m == 2;
    EXPECT_EQ(middles, 6);
    EXPECT_EQ(centres, 2);
    // The seam edge's middle vertex has one corner per side.
    int middle = -1;
    for (int v = 5; v < s.Vertices.NValues; ++v)
        if (markers[v] == 1 && std::fabs(s.Vertices[v].Position.x - 1) < 1e-6f && std::fabs(s.Vertices[v].Position.y - .5f) < 1e-6f)
            middle = v;
    ASSERT_GE(middle, 0);
    std::set<int> corners;
    for (int c = 0; c < s.Corners.NValues; ++c)
        if (int(s.Corners[c].VertexIndex) == middle) corners.insert(c);
    EXPECT_EQ(corners.size(), 2u);
    // The first sub-face keeps the quad's index and one of its corners.
    std::set<int> firstVertices;
    scene::ForEachLoopEntry(s, q, [&](int c) { firstVertices.insert(int(s.Corners[c].VertexIndex)); });
    EXPECT_EQ(firstVertices.size(), 4u);
    // The triangle's centre (odd corner count) is the mean of its corners.
    bool found = false;
    for (int v = 5; v < s.Vertices.NValues; ++v)
        if (markers[v] == 2 && std::fabs(s.Vertices[v].Position.x - 4.0f / 3) < 1e-5f) found = true;
    EXPECT_TRUE(found);
}

TEST(SubdivisionSmoothing, CubeReachesCatmullClarkAndHardCubeKeepsItsShape) {
    PaintScene s;
    BuildCube(s, false);
    DynArray<uint8_t> markers;
    SubdivideAll(s, markers);
    ASSERT_EQ(s.Faces.NValues, 24);
    s.SmoothSubdivision(markers, false);
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        const cVec3 p = s.Vertices[v].Position;
        const float ax = std::fabs(p.x), ay = std::fabs(p.y), az = std::fabs(p.z);
        if (markers[v] == 0) {
            EXPECT_NEAR(ax, 5.0f / 9, 1e-5f) << v;
            EXPECT_NEAR(ay, 5.0f / 9, 1e-5f) << v;
        } else if (markers[v] == 1) {
            // Edge points: 0.75 on the two axes of the edge's ends, 0 on the third.
            const float big = std::max({ax, ay, az});
            EXPECT_NEAR(big, 0.75f, 1e-5f) << v;
            EXPECT_NEAR(ax + ay + az, 1.5f, 1e-5f) << v;
        } else {
            EXPECT_NEAR(ax + ay + az, 1.0f, 1e-6f) << v;  // face centres stay
        }
    }

    PaintScene hard;
    BuildCube(hard, true);
    SubdivideAll(hard, markers);
    std::vector<cVec3> before;
    for (const auto& v : hard.Vertices) before.push_back(v.Position);
    hard.SmoothSubdivision(markers, false);
    for (int v = 0; v < hard.Vertices.NValues; ++v) testing_support::ExpectNear(hard.Vertices[v].Position, before[size_t(v)], 1e-5f);
}

TEST(SubdivisionSmoothing, OpenGridBorderPinnedOrCreased) {
    for (const bool pin : {true, false}) {
        PaintScene s;
        scene_testing::BuildQuadGrid(s, 3);
        for (int f = 0; f < 9; ++f) s.AddFaceEdges(f);
        s.Vertices[1].Position.y = -0.3f;  // a border vertex off the border line
        DynArray<uint8_t> markers;
        SubdivideAll(s, markers);
        const cVec3 before = s.Vertices[1].Position;
        s.SmoothSubdivision(markers, pin);
        if (pin) {
            testing_support::ExpectNear(s.Vertices[1].Position, before, 1e-6f);
        } else {
            // (4a + 4b + 6v) / 14 along the border, a and b the moved middles.
            EXPECT_GT(s.Vertices[1].Position.y, before.y);
            EXPECT_LT(s.Vertices[1].Position.y, 0.0f);
        }
        for (int v = 0; v < s.Vertices.NValues; ++v)
            if (markers[v] == 2) EXPECT_NEAR(s.Vertices[v].Position.z, 0.0f, 1e-6f);
    }
}

TEST(SubdivisionSmoothing, RelaxKeepsAPlaneAndLowersABumpAlongItsNormal) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 4);
    for (int f = 0; f < 16; ++f) s.AddFaceEdges(f);
    s.RelaxAlongNormals();
    for (const auto& v : s.Vertices) EXPECT_NEAR(v.Position.z, 0.0f, 1e-6f);
    const int centre = 2 * 5 + 2;
    s.Vertices[centre].Position.z = 1.0f;
    s.ComputeVertexNormals(true);
    const cVec3 before = s.Vertices[centre].Position;
    s.RelaxAlongNormals();
    const cVec3 after = s.Vertices[centre].Position;
    EXPECT_LT(after.z, before.z);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    EXPECT_NEAR(s.Vertices[0].Position.z, 0.0f, 1e-6f);  // the open border stays
}

TEST(SmoothingGroups, CubeSplitsByAngleAndWindingKeepsCorners) {
    struct Case {
        float angle;
        int normals, corners;
    } cases[] = {{30, 24, 24}, {100, 8, 20}};  // at 100 the faces' equal UVs at 4 vertices share corners
    for (const Case& c : cases) {
        PaintScene s;
        BuildCube(s, true);
        s.SplitBySmoothingAngle(c.angle);
        EXPECT_EQ(s.Normals.NValues, c.normals) << c.angle;
        EXPECT_EQ(s.Corners.NValues, c.corners) << c.angle;
        EXPECT_EQ(LoopSize(s, 0), 5);
    }
    // Angle 0 with materials without their own limit: nothing joins.
    PaintScene s;
    BuildCube(s, false);
    s.SplitBySmoothingAngle(0);
    EXPECT_EQ(s.Normals.NValues, 24);

    // Two coplanar triangles sharing vertices 1 and 2 with equal texture
    // coordinates there but opposite winding keep two corners per vertex.
    PaintScene w;
    w.AddVertex(0, 0, 0), w.AddVertex(1, 0, 0), w.AddVertex(0, 1, 0), w.AddVertex(1, 1, 0);
    w.AddNormal(0, 0, 1);
    AddFace(w, {AddCorner(w, 0, 0, 0, 0), AddCorner(w, 1, 0, 1, 0), AddCorner(w, 2, 0, 0, 1)});
    AddFace(w, {AddCorner(w, 1, 0, 1, 0), AddCorner(w, 3, 0, 0, -1), AddCorner(w, 2, 0, 0, 1)});
    w.SplitBySmoothingAngle(60);
    int atVertex1 = 0;
    for (const auto& c : w.Corners) atVertex1 += c.VertexIndex == 1;
    EXPECT_EQ(atVertex1, 2);
}

// Leaves freed blocks of the small sizes a map's nodes take, filled with a
// pattern, where the next allocations will find them.
[[gnu::noinline]] void LitterTheHeap() {
    std::vector<void*> blocks;
    for (int round = 0; round < 64; ++round)
        for (size_t size = 24; size <= 96; size += 8) {
            void* p = ::operator new(size);
            std::memset(p, 0x5A, size);
            asm volatile("" : : "r"(p) : "memory");
            blocks.push_back(p);
        }
    for (void* p : blocks) ::operator delete(p);
}

// The normal of a group is the weighted sum of its corners' normals and of
// nothing else, whatever the memory of its sum held before: at 30 degrees
// every normal of the cube lies along its face's normal, at 100 along its
// corner's diagonal.
TEST(SmoothingGroups, GroupNormalsAreTheirCornersAloneWhateverTheHeapHeld) {
    for (float angle : {30.0f, 100.0f}) {
        PaintScene s;
        BuildCube(s, true);
        LitterTheHeap();
        s.SplitBySmoothingAngle(angle);
        ASSERT_EQ(s.Normals.NValues, angle < 90 ? 24 : 8) << angle;
        for (int f = 0; f < s.Faces.NValues; ++f)
            scene::ForEachLoopEntry(s, f, [&](int c) {
                const scene::FaceCorner& corner = s.Corners[c];
                const cVec3 n = s.Normals[int(corner.NormalIndex)];
                cVec3 along = angle < 90 ? cVec3(0, 0, 0) : s.Vertices[int(corner.VertexIndex)].Position;
                if (angle < 90) {
                    // Faces 0..5 of the cube face -z, +z, -y, +y, -x, +x.
                    const float sign = f % 2 ? 1.0f : -1.0f;
                    (f < 2 ? along.z : f < 4 ? along.y : along.x) = sign;
                }
                along.Normalize();
                EXPECT_NEAR(n.Length(), 1.0f, 1e-6f) << "angle " << angle << ", face " << f;
                EXPECT_NEAR(std::fabs(n.Dot(along)), 1.0f, 1e-6f) << "angle " << angle << ", face " << f;
            });
        // The split's normals face the way the recomputation makes them
        // (outwards): a locked normal, which it leaves alone, is no different.
        std::vector<cVec3> split(s.Normals.Values, s.Normals.Values + s.Normals.NValues);
        s.ComputeVertexNormals(true);
        for (int i = 0; i < s.Normals.NValues; ++i)
            EXPECT_GT(s.Normals[i].Dot(split[size_t(i)]), 0.9999f) << "angle " << angle << ", normal " << i;
    }
}

TEST(VertexEdits, MovedBaseVerticesCarryTheirSubdividedVertices) {
    PaintScene s;
    s.AddVertex(0, 0, 0), s.AddVertex(2, 0, 0), s.AddVertex(1, 0, 0);
    const int a = AddCorner(s, 0, 0, 0, 0), b = AddCorner(s, 1, 0, 0, 0), m = AddCorner(s, 2, 0, 0, 0);
    s.SubdivisionWeights.Add({m, a, 0.5f});
    s.SubdivisionWeights.Add({m, b, 0.5f});
    DynArray<cVec3> moved;
    moved.Add(cVec3(0, 2, 0));
    moved.Add(cVec3(2, 0, 4));
    s.MoveBaseVertices(moved);
    testing_support::ExpectNear(s.Vertices[2].Position, cVec3(1, 1, 2), 1e-6f);

    cVec3 v(1, 2, 3);
    scene::CycleVectorAxes(v, true);
    testing_support::ExpectNear(v, cVec3(2, 3, 1), 0);
    v = cVec3(1, 2, 3);
    scene::CycleVectorAxes(v, false);
    testing_support::ExpectNear(v, cVec3(3, 1, 2), 0);
}

// A 2 x 2 grid of quads with patch data and shared corners.
class Seams : public ::testing::Test {
protected:
    void SetUp() override {
        scene_testing::BuildQuadGrid(s, 2);
        for (int f = 0; f < 4; ++f) {
            s.AddFaceEdges(f);
            s.Faces[f].MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex)));
            s.Faces[f].Width = s.Faces[f].Height = 1;
        }
    }
    PaintScene s;
};

TEST_F(Seams, OneIslandHasSeamsOnlyOnItsBorder) {
    s.FindSeamEdges();
    // Face 0 (bottom left): edge 0 (below) and edge 3 (left) are open borders.
    EXPECT_EQ(s.Faces[0].SeamMask, 0b1001);
    EXPECT_EQ(s.Faces[3].SeamMask, 0b0110);
    // Each face's corners point out of that face: face 0's corner at the
    // inner vertex towards the upper right, at vertex 0 to the lower left.
    const int inner = 1 * 3 + 1;
    std::vector<int> loop;
    scene::ForEachLoopEntry(s, 0, [&](int c) { loop.push_back(c); });
    for (int c : loop) {
        const float* d = s.Corners[c].Direction;
        const float sign = int(s.Corners[c].VertexIndex) == inner ? 1.0f : (s.Corners[c].VertexIndex == 0 ? -1.0f : 0.0f);
        if (sign == 0) continue;
        EXPECT_NEAR(d[0], sign * 0.70710678f, 1e-5f);
        EXPECT_NEAR(d[1], sign * 0.70710678f, 1e-5f);
    }

    // With one corner per vertex the inner corner's directions cancel.
    std::vector<int> shared(9, -1);
    for (int c = 0; c < s.Corners.NValues; ++c)
        if (shared[s.Corners[c].VertexIndex] < 0) shared[s.Corners[c].VertexIndex] = c;
    for (int f = 0; f < 4; ++f) {
        std::vector<int> old;
        scene::ForEachLoopEntry(s, f, [&](int c) { old.push_back(c); });
        s.RemoveFaceTopology(f);
        for (int c : old) s.AddFaceCorner(f, shared[s.Corners[c].VertexIndex]);
        s.AddFaceEdges(f);
    }
    s.FindSeamEdges();
    EXPECT_EQ(s.Faces[0].SeamMask, 0b1001);
    EXPECT_NEAR(s.Corners[shared[inner]].Direction[0], 0, 1e-6f);
    EXPECT_NEAR(s.Corners[shared[inner]].Direction[1], 0, 1e-6f);
}

TEST_F(Seams, DifferentCornersMarkASeamOnlyWhenTheirCoordinatesDiffer) {
    // Face 1 takes corners of its own along the edge it shares with face 0.
    std::vector<int> loop;
    scene::ForEachLoopEntry(s, 1, [&](int c) { loop.push_back(c); });
    std::vector<int> copy;
    for (size_t k = 0; k + 1 < loop.size(); ++k) {
        scene::FaceCorner c = s.Corners[loop[k]];
        copy.push_back(s.AddCorner(c));
    }
    s.RemoveFaceTopology(1);
    for (int c : {copy[0], copy[1], copy[2], copy[3], copy[0]}) s.AddFaceCorner(1, c);
    s.AddFaceEdges(1);
    s.FindSeamEdges();
    EXPECT_EQ(s.Faces[0].SeamMask & 0b0010, 0);  // equal coordinates: no seam
    for (int c : {copy[0], copy[3]}) s.Corners[c].U += 0.25f;
    s.FindSeamEdges();
    EXPECT_NE(s.Faces[0].SeamMask & 0b0010, 0);
    EXPECT_NE(s.Faces[1].SeamMask & 0b1000, 0);

    // Clockwise texture coordinates give the same outward directions.
    const float before0 = s.Corners[0].Direction[0], before1 = s.Corners[0].Direction[1];
    for (auto& c : s.Corners) c.U = -c.U;
    s.ComputeCornerDirections();
    EXPECT_NEAR(s.Corners[0].Direction[0], -before0, 1e-5f);
    EXPECT_NEAR(s.Corners[0].Direction[1], before1, 1e-5f);
}

TEST(UVTiles, FacesMoveBackAndMultiTileSetsSplit) {
    PaintScene s;
    s.Materials.Add(new scene::OneMaterial());
    s.Materials[0]->Name.Set("Body");
    s.UVSets.Add(new scene::RTUVSet());
    // Three unit quads with texture means (0.5, 0.5), (1.5, 0.5) and (-0.5, 0.5).
    for (const float u0 : {0.0f, 1.0f, -1.0f}) {
        const int v0 = s.Vertices.NValues;
        for (int k = 0; k < 4; ++k) s.AddVertex(u0 + float(k == 1 || k == 2), float(k >= 2), 0);
        AddFace(s, {AddCorner(s, v0, 0, u0, 0), AddCorner(s, v0 + 1, 0, u0 + 1, 0), AddCorner(s, v0 + 2, 0, u0 + 1, 1),
                    AddCorner(s, v0 + 3, 0, u0, 1)});
    }
    for (int f = 0; f < 3; ++f) s.Faces[f].Material = 0, s.Faces[f].TextureSet = s.Faces[f].RenderTarget = 0;
    s.SplitUVTiles();
    EXPECT_EQ(s.Faces[0].TextureSet, 0);
    EXPECT_EQ(s.UVSets.Count(), 3);
    ASSERT_EQ(s.Materials.Count(), 3);
    EXPECT_STREQ(s.Materials[1]->Name.c_str(), "Tile_1_0");
    EXPECT_STREQ(s.Materials[2]->Name.c_str(), "Tile_-1_0");
    EXPECT_STREQ(s.UVSets[1]->Name.c_str(), "Tile_1_0");
    EXPECT_EQ(s.Faces[1].TextureSet, 1);
    EXPECT_EQ(s.Faces[2].Material, 2);
    for (const auto& c : s.Corners) {
        EXPECT_GE(c.U, 0.0f);
        EXPECT_LE(c.U, 1.0f);
    }

    // Exact means: 1.0 lies in tile 0, 2.0 in tile 2 (a single-tile set keeps
    // its material and only moves).
    PaintScene t;
    t.Materials.Add(new scene::OneMaterial());
    t.UVSets.Add(new scene::RTUVSet());
    t.AddVertex(0, 0, 0), t.AddVertex(1, 0, 0), t.AddVertex(0, 1, 0);
    AddFace(t, {AddCorner(t, 0, 0, 1.5f, .5f), AddCorner(t, 1, 0, .5f, .5f), AddCorner(t, 2, 0, 1.0f, .5f)});
    AddFace(t, {AddCorner(t, 0, 0, 2.5f, .5f), AddCorner(t, 1, 0, 1.5f, .5f), AddCorner(t, 2, 0, 2.0f, .5f)});
    t.SplitUVTiles();
    EXPECT_NEAR(t.Corners[0].U, 1.5f, 1e-6f);  // tile 0: unmoved
    EXPECT_NEAR(t.Corners[3].U, 0.5f, 1e-6f);  // tile 2: moved back by 2
}

TEST(PtexPatches, PatchSizeShrinksInItsRatioAndTrianglesGetNone) {
    PaintScene s;
    s.Materials.Add(new scene::OneMaterial());
    s.Layers.Add(new scene::OneLayerInfo());
    s.RebuildLayerIndex();
    s.AddVertex(0, 0, 0), s.AddVertex(1, 0, 0), s.AddVertex(1, 1, 0), s.AddVertex(0, 1, 0);
    s.AddNormal(0, 0, 1);
    const int quad = AddFace(s, {AddCorner(s, 0, 0, 0, 0), AddCorner(s, 1, 0, .5f, 0), AddCorner(s, 2, 0, .5f, .25f),
                                 AddCorner(s, 3, 0, 0, .25f)});
    const int tri = AddFace(s, {AddCorner(s, 0, 0, 0, 0), AddCorner(s, 2, 0, 1, 1), AddCorner(s, 3, 0, 0, 1)});
    scene::PtexRun = scene::PtexBuildRun{};
    scene::PtexRun.materialFilter = 0;
    scene::PtexRun.texelSize = 1.0f / 512;
    s.PolygonCount = 0;
    s.BuildPtexQuadPatch(quad);
    s.BuildPtexQuadPatch(tri);
    EXPECT_EQ(s.Faces[quad].Width, 179);
    EXPECT_EQ(s.Faces[quad].Height, 89);
    EXPECT_EQ(s.PolygonCount, 179 * 89);
    ASSERT_NE(s.Faces[quad].MicroVertices, nullptr);
    // Half a texel in from corner 0, on the flat quad.
    testing_support::ExpectNear(s.Faces[quad].MicroVertices[0].Position, cVec3(0.5f / 179, 0.5f / 89, 0), 1e-5f);
    EXPECT_EQ(s.Faces[tri].Width, 0);
    EXPECT_EQ(s.Faces[tri].NeighbourLeft, tri);
    // Edge 2-3 is shared with the triangle; edge 0-1 has nobody across.
    EXPECT_EQ(s.Faces[quad].NeighbourAbove, tri);
    EXPECT_EQ(s.Faces[quad].NeighbourBelow, -1);
    scene::PtexRun = scene::PtexBuildRun{};
}

TEST(AdaptiveSubdivision, StripSharesItsEdgePointsAndShortQuadsStay) {
    PaintScene s;
    scene_testing::BuildQuadGrid(s, 2);
    for (int f = 0; f < 4; ++f) s.AddFaceEdges(f);
    s.DisplayScale = 1;
    s.AdaptiveSubdivide(10.0f, false);  // every edge shorter: unchanged
    EXPECT_EQ(s.Faces.NValues, 4);

    PaintScene t;
    scene_testing::BuildQuadGrid(t, 2);
    for (int f = 0; f < 4; ++f) t.AddFaceEdges(f);
    t.DisplayScale = 8;  // edges of 8 display units, target 4: 2 segments
    t.AdaptiveSubdivide(4.0f, false);
    // Each quad becomes a 4 x 4 grid of points: 3 x 3 cells.
    EXPECT_EQ(t.Faces.NValues, 4 * 9);
    // Neighbouring grids share their edge points: (2 * 3 + 1)^2 distinct points.
    EXPECT_EQ(t.Vertices.NValues, 49);
    for (const auto& v : t.Vertices) EXPECT_NEAR(v.Position.z, 0.0f, 1e-6f);
    EXPECT_EQ(t.Faces[0].Level, 0);  // the first cell keeps the face's record
    EXPECT_EQ(t.Faces[4].Level, 255);
}

}  // namespace
