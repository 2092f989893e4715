// Booleans of polygon meshes with volumes in surface mode: facing, shells,
// large polygons, meshes apart from the surface and a refused boolean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "comms/io/polymesh.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/extensions/csg_mesh.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// A box of six quads facing outwards (or inwards), in sub-object `object`.
void AddBox(comms::PolyMesh& m, cVec3 lo, cVec3 hi, int object = 0, bool inward = false) {
    const int base = m.positions.count;
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.AddHeader(4, 0, object);
        for (int k = 0; k < 4; ++k) m.AddCorner(base + f[inward ? 3 - k : k]);
    }
}

// A prism along x from x0 to x1 whose two caps are n-gons of radius r round
// the x axis, the caps one polygon each, facing outwards.
void AddPrism(comms::PolyMesh& m, int n, float x0, float x1, float r) {
    const int base = m.positions.count;
    for (int cap = 0; cap < 2; ++cap)
        for (int k = 0; k < n; ++k) {
            const float a = 6.2831853f * float(k) / float(n);
            m.positions.Add(cVec3(cap ? x1 : x0, r * std::cos(a), r * std::sin(a)));
        }
    // The x1 cap faces +x: counter-clockwise seen from +x is y to z.
    m.AddHeader(n, 0, 0);
    for (int k = 0; k < n; ++k) m.AddCorner(base + n + k);
    m.AddHeader(n, 0, 0);
    for (int k = n - 1; k >= 0; --k) m.AddCorner(base + k);
    for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        m.AddHeader(4, 0, 0);
        for (int v : {base + k, base + j, base + n + j, base + n + k}) m.AddCorner(v);
    }
}

class SurfaceBooleans : public testing::VoxelScene {
protected:
    void SetUp() override {
        testing::VoxelScene::SetUp();
        scene::RegisterUndoMakers();
        scene::ClearUndoStore();
        scene::UndoRequested = 0;
    }
    void TearDown() override {
        scene::ClearUndoStore();
        scene::FreeUndoMakers();
        scene::UndoRequested = 0;
        testing::VoxelScene::TearDown();
    }
    // A layer holding a ball in surface mode.
    static VolumeObject* SurfaceBall(float r, const char* name = "Ball") {
        VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, name)->volume;
        const int n = int(std::floor((r + 4) / 8)) + 1;
        const testing::LatticeField ball = testing::Ball(0, 0, 0, r);
        testing::FillCells(*v, -n, n, -n, n, -n, n, [&](int32_t x, int32_t y, int32_t z) { return ball(x, y, z); });
        CommitVolumeBackups();
        std::vector<CellKey> keys;
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
        for (const CellKey& k : keys) v->PolygoniseCell(k.x, k.y, k.z);
        v->surfaceMode = 1;
        return v;
    }
    static double Enclosed(VolumeObject* v) {
        double s = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            const CellMesh* m = c->mesh;
            if (!m) return;
            for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
                const float* a = m->vertices[m->indices[t]].position;
                const float* b = m->vertices[m->indices[t + 1]].position;
                const float* d = m->vertices[m->indices[t + 2]].position;
                s += (double(a[0]) * (b[1] * d[2] - b[2] * d[1]) - double(a[1]) * (b[0] * d[2] - b[2] * d[0]) +
                      double(a[2]) * (b[0] * d[1] - b[1] * d[0])) /
                     6.0;
            }
        });
        return s;
    }
    // Directed edges between vertex ids that no triangle runs the other way.
    static int OpenEdges(VolumeObject* v) {
        std::set<std::pair<uint32_t, uint32_t>> edges;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            const CellMesh* m = c->mesh;
            if (!m || m->vertexIds.Count() < m->vertices.Count()) return;
            for (int t = 0; t + 2 < m->indices.Count(); t += 3)
                for (int k = 0; k < 3; ++k)
                    edges.insert({m->vertexIds[m->indices[t + k]] & kVertexIdMask,
                                  m->vertexIds[m->indices[t + (k + 1) % 3]] & kVertexIdMask});
        });
        int open = 0;
        for (const auto& [a, b] : edges) open += edges.count({b, a}) == 0;
        return open;
    }
    // Every cell's mesh as positions and corners.
    static std::map<std::tuple<int, int, int>, std::vector<float>> Meshes(VolumeObject* v) {
        std::map<std::tuple<int, int, int>, std::vector<float>> out;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            if (!c->mesh) return;
            std::vector<float>& e = out[{x, y, z}];
            for (int i = 0; i < c->mesh->indices.Count(); ++i) {
                const float* p = c->mesh->vertices[c->mesh->indices[i]].position;
                e.insert(e.end(), p, p + 3);
            }
        });
        return out;
    }
    static bool HasVertexNear(VolumeObject* v, cVec3 p) {
        bool found = false;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const float* q = c->mesh->vertices[i].position;
                found |= (cVec3(q[0], q[1], q[2]) - p).Length() < 0.01f;
            }
        });
        return found;
    }
};

TEST_F(SurfaceBooleans, InwardMeshGivesTheOutwardResult) {
    for (const bool subtract : {true, false}) {
        VolumeObject* out = SurfaceBall(12, "Out");
        VolumeObject* in = SurfaceBall(12, "In");
        const double whole = Enclosed(out);
        comms::PolyMesh facingOut, facingIn;
        AddBox(facingOut, {6, -4, -4}, {20, 4, 4});
        AddBox(facingIn, {6, -4, -4}, {20, 4, 4}, 0, true);
        out->MergeIntoSurface(facingOut, subtract, cMat4::Identity, -1, false);
        in->MergeIntoSurface(facingIn, subtract, cMat4::Identity, -1, false);
        EXPECT_EQ(scene::UndoRequested, 0);
        EXPECT_NEAR(Enclosed(in), Enclosed(out), whole * 1e-4) << subtract;
        // The box reaches 8 units beyond the ball and 6 into it.
        const double changed = Enclosed(out) - whole;
        if (subtract) {
            EXPECT_LT(changed, -300);
            EXPECT_GT(changed, -600);
        } else {
            EXPECT_GT(changed, 400);
            EXPECT_LT(changed, 700);
        }
        EXPECT_EQ(OpenEdges(out), 0) << subtract;
        EXPECT_TRUE(out->surfaceMode);
        Reset();
    }
}

TEST_F(SurfaceBooleans, EveryShellIsItsOwnBoolean) {
    VolumeObject* v = SurfaceBall(12);
    const double whole = Enclosed(v);
    // Three boxes cutting into the ball on three sides, in one group.
    comms::PolyMesh three;
    AddBox(three, {8, -3, -3}, {20, 3, 3});
    AddBox(three, {-20, -3, -3}, {-8, 3, 3});
    AddBox(three, {-3, 8, -3}, {3, 20, 3});
    v->MergeIntoSurface(three, true, cMat4::Identity, -1, false);
    // Each removes the same (the ball's cap inside a 6 x 6 column).
    VolumeObject* one = SurfaceBall(12, "One");
    comms::PolyMesh single;
    AddBox(single, {8, -3, -3}, {20, 3, 3});
    one->MergeIntoSurface(single, true, cMat4::Identity, -1, false);
    const double each = whole - Enclosed(one);
    EXPECT_GT(each, 50);
    EXPECT_NEAR(whole - Enclosed(v), 3 * each, each * 0.1);
    EXPECT_EQ(OpenEdges(v), 0);
    EXPECT_EQ(scene::UndoRequested, 0);
}

TEST_F(SurfaceBooleans, LargePolygonsAreFannedRoundACentre) {
    // The prisms stick out of the ball by 8 units; the 8-gon's cap gains a
    // vertex at its centre, the 7-gon's does not.
    for (const int corners : {8, 7}) {
        VolumeObject* v = SurfaceBall(10);
        comms::PolyMesh prism;
        AddPrism(prism, corners, 0, 18, 3);
        v->MergeIntoSurface(prism, false, cMat4::Identity, -1, false);
        EXPECT_EQ(HasVertexNear(v, cVec3(18, 0, 0)), corners == 8) << corners;
        EXPECT_TRUE(HasVertexNear(v, cVec3(18, 3, 0))) << corners;
        EXPECT_EQ(OpenEdges(v), 0) << corners;
        Reset();
    }
}

TEST_F(SurfaceBooleans, MeshesApartFromTheSurface) {
    VolumeObject* v = SurfaceBall(10);
    const auto before = Meshes(v);
    const double whole = Enclosed(v);
    // Subtracting a mesh beyond the surface's box changes no cell.
    comms::PolyMesh far;
    AddBox(far, {60, -4, -4}, {70, 4, 4});
    v->MergeIntoSurface(far, true, cMat4::Identity, -1, false);
    EXPECT_EQ(Meshes(v), before);
    // Added, it becomes a shell of its own; the ball stays as it was.
    v->MergeIntoSurface(far, false, cMat4::Identity, -1, false);
    EXPECT_NEAR(Enclosed(v), whole + 640, 1.0);
    EXPECT_EQ(OpenEdges(v), 0);
    // A mesh without polygons changes nothing either.
    comms::PolyMesh empty;
    empty.positions.Add(cVec3(0, 0, 0));
    v->MergeIntoSurface(empty, true, cMat4::Identity, -1, false);
    EXPECT_NEAR(Enclosed(v), whole + 640, 1.0);
}

TEST_F(SurfaceBooleans, ARefusedBooleanPutsTheCutOutBack) {
    VolumeObject* v = SurfaceBall(10);
    const double whole = Enclosed(v);
    // A box reaching beyond the boolean's coordinate range.
    comms::PolyMesh huge;
    AddBox(huge, {6, -4, -4}, {1.0e6f, 4, 4});
    BooleanFailedMark = false;
    v->MergeIntoSurface(huge, true, cMat4::Identity, -1, false);
    EXPECT_EQ(scene::UndoRequested, 1);
    // The next frame tells the user why the subtraction did nothing.
    EXPECT_TRUE(BooleanFailedMark);
    BooleanFailedMark = false;
    EXPECT_NEAR(Enclosed(v), whole, whole * 1e-5);
    EXPECT_EQ(OpenEdges(v), 0);
}

TEST_F(SurfaceBooleans, MeshMergesOfTheToolTakeTheSurfacePath) {
    // The merge of the voxel tool into a surface-mode volume: subtraction
    // removes, union adds, through the mesh-to-world placement.
    VolumeObject* v = SurfaceBall(10);
    const double whole = Enclosed(v);
    comms::PolyMesh box;
    AddBox(box, {-4, -4, -4}, {4, 4, 4});
    v->MergeMesh(box, cMat4::TranslationXYZ(12, 0, 0), 1, false, false, 0, -1);
    EXPECT_LT(Enclosed(v), whole - 50);
    EXPECT_TRUE(v->surfaceMode);
    const double dented = Enclosed(v);
    v->MergeMesh(box, cMat4::TranslationXYZ(-12, 0, 0), 0, false, false, 0, -1);
    EXPECT_GT(Enclosed(v), dented + 100);
}

TEST_F(SurfaceBooleans, OneUndoPutsTheSurfaceBack) {
    for (const bool subtract : {false, true}) {
        VolumeObject* v = SurfaceBall(10);
        v->AssignVertexIds();
        const auto before = Meshes(v);
        comms::PolyMesh box;
        AddBox(box, {4, -4, -4}, {18, 4, 4});
        AddBox(box, {40, -4, -4}, {50, 4, 4});
        v->MergeIntoSurface(box, subtract, cMat4::Identity, -1, false);
        ASSERT_NE(Meshes(v), before);
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        scene::UndoStep();
        VolumeObject* back = VoxLayerTree.ChildObjects[0]->volume;
        EXPECT_EQ(Meshes(back), before) << subtract;
        Reset();
        scene::ClearUndoStore();
    }
}

TEST_F(SurfaceBooleans, TheResultReachesTheSamplesWhenSurfaceModeIsLeft) {
    // Leaving surface mode bakes the surface into the samples: what a boolean
    // added or cut away must be there, not the samples the ball had before.
    struct Case {
        bool subtract;
        cVec3 lo, hi;
        cVec3 inside, outside;  // a point the result holds and one it does not
    };
    const Case cases[] = {
        {false, {30, -4, -4}, {40, 4, 4}, {35, 0, 0}, {25, 0, 0}},
        {true, {-4, -4, -20}, {4, 4, 20}, {0, 7, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtract ? "subtracted" : "added");
        VolumeObject* v = SurfaceBall(10);
        ASSERT_GT(v->SampleTrilinear(0, 0, 0, false), 32768.0f);
        ASSERT_LT(v->SampleTrilinear(35, 0, 0, false), 32768.0f);
        comms::PolyMesh box;
        AddBox(box, c.lo, c.hi);
        v->MergeIntoSurface(box, c.subtract, cMat4::Identity, -1, false);
        v->SurfaceToVoxels(false);
        v->surfaceMode = 0;
        EXPECT_GT(v->SampleTrilinear(c.inside.x, c.inside.y, c.inside.z, false), 32768.0f);
        EXPECT_LT(v->SampleTrilinear(c.outside.x, c.outside.y, c.outside.z, false), 32768.0f);
        Reset();
    }
}

}  // namespace
}  // namespace voxel
