// Layer booleans: the sample path through the voxeliser, the surface path
// through the mesh boolean, the undo of a split and the additive fill; and
// the reshaping of a volume from its surface (extrusion, closed cavities,
// axial copies) and its resampling to a triangle count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "scene/file/undo_store.h"
#include "tests/support/recording_hooks.h"
#include "tests/voxel/box_surface.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// Builds small scenes of voxel balls, runs booleans, extrusion, cavity filling, axial copies and
// resampling on them, and judges the outcome by reading the volumes back. BallLayer writes the
// samples and then polygonises them, so a test can set surfaceMode on a finished ball and still
// find its meshes in place. Results are read in three ways: exact sample maps, solid-or-not probes
// at chosen points, and the volume enclosed by the cell meshes. The undo store, the undo request
// and the layer tree are shared global state, so a test that builds several scenes resets between
// them. After an undo the layers are looked up in the tree again.
class VolumeBooleans : public testing::VoxelScene {
protected:
    void SetUp() override {
        testing::VoxelScene::SetUp();
        scene::RegisterUndoMakers();
        scene::ClearUndoStore();
        // UndoRequested is a global that a failed boolean raises, so it starts from zero for the
        // tests that compare it with 0 or 1.
        scene::UndoRequested = 0;
    }
    void TearDown() override {
        // Goes in the reverse order of SetUp: the stored steps, then the makers, then the scene.
        scene::ClearUndoStore();
        scene::FreeUndoMakers();
        testing::VoxelScene::TearDown();
    }
    // A layer holding a ball (with a hollow of radius inner when given),
    // polygonised.
    VoxTreeBranch* BallLayer(cVec3 c, float r, const char* name, float inner = 0) {
        VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, name);
        VolumeObject* v = b->volume;
        // One cell range serves all three axes, taken from the smallest and largest centre
        // coordinate with 4 samples of margin, at 8 samples per cell. A ball at (60, 0, 0) with
        // radius 8 gives lo = floor(-12 / 8) - 1 = -3 and hi = floor(72 / 8) + 1 = 10.
        const int lo = int(std::floor((std::min({c.x, c.y, c.z}) - r - 4) / 8)) - 1;
        const int hi = int(std::floor((std::max({c.x, c.y, c.z}) + r + 4) / 8)) + 1;
        const testing::LatticeField outer = testing::Ball(c.x, c.y, c.z, r);
        const testing::LatticeField hollow = testing::Ball(c.x, c.y, c.z, inner);
        testing::FillCells(*v, lo, hi, lo, hi, lo, hi, [&](int32_t x, int32_t y, int32_t z) {
            const uint16_t s = outer(x, y, z);
            // The minimum with the inverted inner ball carves the hollow: where the inner field is
            // 65535 the result is 0, and where it is 0 the outer sample passes unchanged. With no
            // inner radius the second field is not consulted.
            return inner > 0 ? std::min<uint16_t>(s, uint16_t(65535 - hollow(x, y, z))) : s;
        });
        CommitVolumeBackups();
        Polygonise(v);
        return b;
    }
    static void Polygonise(VolumeObject* v) {
        // The keys are gathered first, so the walk over the cells has ended before PolygoniseCell
        // starts to work on the volume.
        std::vector<CellKey> keys;
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
        for (const CellKey& k : keys) v->PolygoniseCell(k.x, k.y, k.z);
    }
    // Half of the 16-bit range counts as the surface. The point is in the volume's own lattice
    // coordinates, so a world position has to go through WorldToVolume first once the volume has a
    // transform.
    static bool Solid(VolumeObject* v, cVec3 p) { return v->SampleTrilinear(p.x, p.y, p.z, false) >= 32768.0f; }
    // Every sample of every cell that holds matter.
    static std::map<std::tuple<int, int, int>, std::vector<uint16_t>> Samples(VolumeObject* v) {
        std::map<std::tuple<int, int, int>, std::vector<uint16_t>> out;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            std::vector<uint16_t> s;
            bool any = false;
            for (int i = 0; i < kSamplesPerCell; ++i) {
                // A cell without a sample array holds one uniform value. Writing it out for every
                // sample makes a uniform cell compare equal to a full array of that same value.
                s.push_back(c->samples ? c->samples[i] : c->uniform);
                any |= s.back() != 0;
            }
            // Cells of zeros only are left out, so an operation that merely allocates empty cells
            // still compares equal to the state before it.
            if (any) out[{x, y, z}] = s;
        });
        return out;
    }
    // The enclosed volume of the cell meshes.
    static double Enclosed(VolumeObject* v) {
        double s = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            const CellMesh* m = c->mesh;
            if (!m) return;
            for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
                const float* a = m->vertices[m->indices[t]].position;
                const float* b = m->vertices[m->indices[t + 1]].position;
                const float* d = m->vertices[m->indices[t + 2]].position;
                // Adds the signed volume of the tetrahedron between the origin and the triangle, a
                // · (b × d) / 6. The corners (1,0,0), (0,1,0), (0,0,1) give 1/6. On a closed
                // surface the parts outside it cancel, wherever the origin lies. The result is in
                // lattice units, so comparing volumes of different scale needs the cube of that
                // scale.
                s += (double(a[0]) * (b[1] * d[2] - b[2] * d[1]) - double(a[1]) * (b[0] * d[2] - b[2] * d[0]) +
                      double(a[2]) * (b[0] * d[1] - b[1] * d[0])) /
                     6.0;
            }
        });
        return s;
    }
};

TEST_F(VolumeBooleans, SampleTable) {
    // Subtracting a disjoint ball changes no sample.
    {
        // T ends at x = 10 and S begins at x = 52, so the two share no matter.
        VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 10, "T");
        VoxTreeBranch* s = BallLayer(cVec3(60, 0, 0), 8, "S");
        const auto before = Samples(t->volume);
        EXPECT_TRUE(s->SubtractFrom(t));
        EXPECT_EQ(Samples(t->volume), before);
        EXPECT_TRUE(s->removed);
    }
    Reset();
    // Intersecting with a disjoint ball empties the target.
    {
        VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 10, "T");
        VoxTreeBranch* s = BallLayer(cVec3(60, 0, 0), 8, "S");
        EXPECT_TRUE(s->IntersectWith(t));
        EXPECT_FALSE(Solid(t->volume, cVec3(0, 0, 0)));
    }
    Reset();
    // An overlapping subtraction leaves a dent; the union adds the ball.
    {
        VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 12, "T");
        VoxTreeBranch* s = BallLayer(cVec3(12, 0, 0), 6, "S");
        VoxTreeBranch* u = BallLayer(cVec3(-20, 0, 0), 5, "U");
        EXPECT_TRUE(s->SubtractFrom(t));
        // S covers x from 6 to 18, so the point at 10 was in T and is cut away, while -8 lies in T
        // alone and must survive.
        EXPECT_FALSE(Solid(t->volume, cVec3(10, 0, 0)));
        EXPECT_TRUE(Solid(t->volume, cVec3(-8, 0, 0)));
        EXPECT_TRUE(u->MergeTo(t));
        EXPECT_TRUE(Solid(t->volume, cVec3(-20, 0, 0)));
        // MergeTo leaves its source layer in place, unlike SubtractFrom, which marks it removed.
        EXPECT_FALSE(u->removed);
    }
    Reset();
    // A mirrored source adds its solid, not its complement.
    {
        VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 8, "T");
        VoxTreeBranch* s = BallLayer(cVec3(20, 0, 0), 6, "S");
        cMat4 mirror = cMat4::Identity;
        // Negating x carries the ball from x = 20 to x = -20 and also turns the triangles' winding
        // round. Reading them inside out would fill the space around the ball, which the probe at
        // (-20, 15, 0), outside both balls, would show.
        mirror.m[0] = -1;
        s->SetBranchTransform(mirror);
        s->volume->SetTransform(mirror);
        EXPECT_TRUE(s->MoveTo(t));
        EXPECT_TRUE(Solid(t->volume, cVec3(-20, 0, 0)));
        EXPECT_FALSE(Solid(t->volume, cVec3(20, 0, 0)));
        EXPECT_FALSE(Solid(t->volume, cVec3(-20, 15, 0)));
    }
}

TEST_F(VolumeBooleans, SplitUndoesInOneStep) {
    VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 12, "T");
    VoxTreeBranch* s = BallLayer(cVec3(10, 0, 0), 8, "S");
    const int layers = VoxLayerTree.ChildObjects.Count();
    ASSERT_TRUE(t->SplitWith(s));
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), layers + 1);
    // The target keeps what lies outside S, its copy what lies inside.
    VoxTreeBranch* copy = VoxLayerTree.ChildObjects[VoxLayerTree.ChildObjects.Count() - 1];
    // The copy is found by the "_copy" in its name, since its place among the children is not
    // taken for granted; the last child is only the starting value.
    for (int i = 0; i < VoxLayerTree.ChildObjects.Count(); ++i)
        if (std::string(VoxLayerTree.ChildObjects[i]->Name.c_str()).find("_copy") != std::string::npos)
            copy = VoxLayerTree.ChildObjects[i];
    ASSERT_NE(copy, t);
    // The point at x = 8 lies in both balls, as T reaches 12 and S runs from 2 to 18, so it must
    // move to the copy. The point at -8 is in T only.
    EXPECT_FALSE(Solid(t->volume, cVec3(8, 0, 0)));
    EXPECT_TRUE(Solid(copy->volume, cVec3(8, 0, 0)));
    EXPECT_FALSE(Solid(copy->volume, cVec3(-8, 0, 0)));
    scene::UndoStep();
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), layers);
    // The layer is fetched from the tree again because the undo may have replaced the objects that
    // t and copy point to.
    VoxTreeBranch* back = VoxLayerTree.ChildObjects[0];
    ASSERT_TRUE(back->volume);
    EXPECT_TRUE(Solid(back->volume, cVec3(8, 0, 0)));
    EXPECT_TRUE(Solid(back->volume, cVec3(-8, 0, 0)));
}

// Mode 25's Enter: the ball's half above the gizmo's plane becomes a solid
// standing on that plane, and one undo brings the ball back. A volume
// without a surface is left alone.
TEST_F(VolumeBooleans, BasReliefOnEnterFillsDownToTheGizmoPlane) {
    VoxTreeBranch* b = BallLayer(cVec3(0, 0, 0), 12, "Relief");
    VolumeObject* v = b->volume;
    CurrentVolume = v;
    CurrentVoxMode = 25;
    // The axis gizmo the mode shows, pointing up from the ball's middle.
    StrightHandlers& gizmo = GetVoxelTool().SHandler;
    // The gizmo belongs to the shared tool and not to this test's scene, so its pivots are kept
    // here and put back at the end.
    const cVec3 keptPivots[2] = {gizmo.PivotPt1, gizmo.PivotPt2};
    gizmo.PivotPt1.Set(0, 0, 0);
    gizmo.PivotPt2.Set(0, 40, 0);
    auto solidAt = [&](cVec3 world) {
        // WorldToVolume converts its argument in place. The lambda takes the point by value, so
        // the caller's world position stays as it was and the probes hold even if the lattice gets
        // another transform.
        v->WorldToVolume(world);
        return Solid(v, world);
    };
    const double before = Enclosed(v);
    const int cellsBefore = v->cells.NodesInUse();
    GetVoxelTool().OnKeyDown(13);
    struct Case {
        cVec3 at;
        bool solid;
    } cases[] = {{{0, 6, 0}, true}, {{0, -6, 0}, false}, {{0, 14, 0}, false}, {{6, 2, 0}, true}};
    // With radius 12 and the plane at y = 0, the point at height 6 is in the kept half, -6 is in
    // the half cut off and 14 is above the ball. The point (6, 2, 0) is about 6.3 from the centre,
    // so it is inside too.
    for (const Case& c : cases) EXPECT_EQ(solidAt(c.at), c.solid) << c.at.y;
    scene::UndoStep();
    EXPECT_TRUE(solidAt(cVec3(0, -6, 0)));
    // Nothing of the filled lattice stays beside the ball that came back.
    EXPECT_EQ(v->cells.NodesInUse(), cellsBefore);
    EXPECT_NEAR(Enclosed(v), before, before * 0.01);

    VoxTreeBranch* empty = VoxLayerTree.AddChildVolume(cMat4::Identity, "Empty");
    CurrentVolume = empty->volume;
    GetVoxelTool().OnKeyDown(13);
    EXPECT_EQ(empty->volume->cells.NodesInUse(), 0);
    CurrentVoxMode = 0;
    gizmo.PivotPt1 = keptPivots[0];
    gizmo.PivotPt2 = keptPivots[1];
}

TEST_F(VolumeBooleans, AdditiveFillSaturates) {
    VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 10, "T");
    VoxTreeBranch* s = BallLayer(cVec3(0, 0, 0), 6, "S");
    TriangleSoup soup;
    AddCellTriangles(soup, *s->volume, nullptr);
    // The inner ball lies wholly within the larger one, so full samples meet full samples: 65535 +
    // 65535 = 131070 exceeds 16 bits, and the sum has to stay at the top of the range.
    VoxelizeTriangleSoup(t->volume, soup, 3, false);
    uint16_t largest = 0;
    // Each entry holds kSamplesPerCell values, so max_element has a value to point at.
    for (const auto& [key, samples] : Samples(t->volume))
        largest = std::max(largest, *std::max_element(samples.begin(), samples.end()));
    EXPECT_EQ(largest, 65535);
    EXPECT_GE(t->volume->SampleTrilinear(0, 0, 0, false), 65534.0f);
}

TEST_F(VolumeBooleans, SurfacePathOnFineSpheres) {
    // Two crossing surface-mode balls of more than 25,000 triangles each.
    VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 32, "T");
    VoxTreeBranch* s = BallLayer(cVec3(16, 0, 0), 32, "S");
    t->volume->surfaceMode = 1;
    const double whole = Enclosed(t->volume);
    // An ideal ball of radius 32 encloses about 137,258 cubic units; the bound makes sure the
    // meshes are there before they are cut.
    ASSERT_GT(whole, 100000);
    EXPECT_TRUE(s->SubtractFrom(t));
    EXPECT_EQ(scene::UndoRequested, 0);
    const double left = Enclosed(t->volume);
    // Two balls of radius 32 with centres 16 apart share about 86,859 units, which leaves roughly
    // 0.37 of the target. The wide bounds allow for the meshing but not for an uncut or emptied
    // result.
    EXPECT_GT(left, whole * 0.2);
    EXPECT_LT(left, whole * 0.7);
    EXPECT_TRUE(t->volume->surfaceMode);
}

TEST_F(VolumeBooleans, AFailedSurfaceBooleanAsksForItsUndoAndItsMessage) {
    // The subtracted layer lies beyond the boolean's coordinate range, so the
    // boolean fails: the step is undone in the next frame, which also shows
    // why.
    VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 10, "T");
    VoxTreeBranch* s = BallLayer(cVec3(0, 0, 0), 10, "S");
    t->volume->surfaceMode = 1;
    // Only the layer's transform is changed; the lattice and its meshes stay near the origin, and
    // the distance comes in when the layers are brought together.
    s->transform = cMat4::Translation(cVec3(1.0e6f, 0, 0));
    BooleanFailedMark = false;
    // The call returns true even though the boolean fails, so a caller learns of the failure from
    // UndoRequested and BooleanFailedMark.
    EXPECT_TRUE(s->SubtractFrom(t));
    EXPECT_EQ(scene::UndoRequested, 1);
    EXPECT_TRUE(BooleanFailedMark);
    BooleanFailedMark = false;
    // Both marks are global, so they are lowered again and no later frame acts on them.
    scene::UndoRequested = 0;
}

TEST_F(VolumeBooleans, ExtrusionMovesTheSurfaceOut) {
    VoxTreeBranch* b = BallLayer(cVec3(0, 0, 0), 10, "B");
    const auto before = Samples(b->volume);
    // A thickness of zero must leave each sample exactly as it was, not merely close.
    b->volume->ExtrudeSurface(0, 0, false);
    EXPECT_EQ(Samples(b->volume), before);
    EXPECT_FALSE(Solid(b->volume, cVec3(12, 0, 0)));
    b->volume->ExtrudeSurface(3, 0, true);
    // The radius grows from 10 to 13, so points at 12 become solid while the one at 14 stays
    // empty.
    EXPECT_TRUE(Solid(b->volume, cVec3(12, 0, 0)));
    EXPECT_TRUE(Solid(b->volume, cVec3(0, -12, 0)));
    EXPECT_FALSE(Solid(b->volume, cVec3(0, 0, 14)));
}

TEST_F(VolumeBooleans, SurfaceModeExtrusionMovesTheVertices) {
    // Mean distance of the vertices from the centre, and every position.
    auto radius = [](VolumeObject* v) {
        double sum = 0;
        int n = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            // A vertex that several cells hold is counted once per cell. The distance is taken
            // from the origin, where this test centres its ball.
            for (int i = 0; i < c->mesh->vertices.Count(); ++i, ++n) {
                const float* p = c->mesh->vertices[i].position;
                sum += std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
            }
        });
        return n ? sum / n : 0.0;
    };
    auto positions = [](VolumeObject* v) {
        // Positions are kept per cell in vertex order, so two maps are equal only if no vertex
        // moved, changed cell or changed place in its array.
        std::map<std::tuple<int, int, int>, std::vector<float>> out;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i)
                out[{x, y, z}].insert(out[{x, y, z}].end(), c->mesh->vertices[i].position,
                                      c->mesh->vertices[i].position + 3);
        });
        return out;
    };
    // Covers no movement, outward and inward extrusion.
    for (const float d : {0.0f, 2.0f, -1.5f}) {
        VoxTreeBranch* b = BallLayer(cVec3(0, 0, 0), 12, "B");
        VolumeObject* v = b->volume;
        v->surfaceMode = 1;
        // One frozen vertex (every copy of it): its normal is twice as long
        // and it stays where it is.
        const CellVertex* first = nullptr;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!first && c->mesh && c->mesh->vertices.Count() > 0) first = &c->mesh->vertices[0];
        });
        ASSERT_TRUE(first);
        // The position is copied out because the extrusion may rebuild the array that first points
        // into.
        const cVec3 pinned(first->position[0], first->position[1], first->position[2]);
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                CellVertex& cv = c->mesh->vertices[i];
                // Neighbouring cells keep their own copies of a border vertex. All copies at this
                // position are frozen together, or one would stay while another moved and the
                // surface would tear.
                if ((cVec3(cv.position[0], cv.position[1], cv.position[2]) - pinned).Length() > 1e-6f) continue;
                cv.freeze = 65535;
                for (float& n : cv.normal) n *= 2;
            }
        });
        const double r0 = radius(v);
        const auto samples = Samples(v);
        const auto before = positions(v);
        v->ExtrudeSurface(d, 0, true);
        EXPECT_TRUE(v->surfaceMode) << d;
        EXPECT_EQ(Samples(v), samples) << d;  // nothing voxelised
        // The mean radius must change by d to within 5 percent of it: for d = 2 that is 0.1. For d
        // = 0 only the 1e-6 remains. One frozen vertex hardly shifts the mean.
        EXPECT_NEAR(radius(v), r0 + d, std::fabs(d) * 0.05 + 1e-6) << d;
        bool stayed = false;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const CellVertex& cv = c->mesh->vertices[i];
                const cVec3 p(cv.position[0], cv.position[1], cv.position[2]);
                stayed |= (p - pinned).Length() < 1e-6f;
                // The normals are rebuilt: unit length, frozen ones twice that.
                const float n = cVec3(cv.normal[0], cv.normal[1], cv.normal[2]).Length();
                EXPECT_NEAR(n, cv.freeze == 65535 ? 2.0f : 1.0f, 0.02f);
            }
        });
        EXPECT_TRUE(stayed) << d;
        if (d == 0) {
            EXPECT_EQ(positions(v), before);
        } else {
            EXPECT_NE(positions(v), before);
            // The step is written after the extrusion, yet undoing it must give the positions from
            // before, so the earlier meshes have to reach that step.
            WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
            scene::UndoStep();
            ASSERT_TRUE(VoxLayerTree.ChildObjects[0]->volume);
            EXPECT_EQ(positions(VoxLayerTree.ChildObjects[0]->volume), before) << d;
        }
        // Each turn needs its ball to be child 0 again and no steps left over from the turn
        // before.
        Reset();
        scene::ClearUndoStore();
    }
}

TEST_F(VolumeBooleans, CavitiesAreFilledAndSolidsLeft) {
    // The recorder has to exist before CloseCavities runs, or the message it is asked for below
    // would not be caught.
    testing_support::RecordingHooks hooks;
    VoxTreeBranch* hollow = BallLayer(cVec3(0, 0, 0), 14, "Hollow", 6);
    ASSERT_FALSE(Solid(hollow->volume, cVec3(0, 0, 0)));
    // The return value is the number of cavities filled: one here, and zero for the solid ball
    // further down.
    EXPECT_EQ(hollow->volume->CloseCavities(), 1);
    EXPECT_TRUE(hooks.Logged("FillingHole #0"));
    EXPECT_TRUE(Solid(hollow->volume, cVec3(0, 0, 0)));
    // The hollow has radius 6, so x = 4 was empty too; filling only the centre would not be
    // enough. The point at 16 is beyond the outer radius of 14, where nothing may be added.
    EXPECT_TRUE(Solid(hollow->volume, cVec3(4, 0, 0)));
    EXPECT_FALSE(Solid(hollow->volume, cVec3(16, 0, 0)));

    VoxTreeBranch* solid = BallLayer(cVec3(40, 0, 0), 8, "Solid");
    const auto before = Samples(solid->volume);
    EXPECT_EQ(solid->volume->CloseCavities(), 0);
    EXPECT_EQ(Samples(solid->volume), before);
}

TEST_F(VolumeBooleans, AxialCopiesBecomeMatter) {
    VoxTreeBranch* b = BallLayer(cVec3(12, 0, 0), 5, "B");
    AxialAxisStart = cVec3(0, 0, 0);
    AxialAxisEnd = cVec3(0, 0, 1);
    // With no clones the call must leave the samples exactly alone.
    NumAxialClones = 0;
    const auto before = Samples(b->volume);
    GetVoxelTool().MergeAxialCopies(b->volume);
    EXPECT_EQ(Samples(b->volume), before);
    // Two positions around the z axis are half a turn apart, so the ball at x = 12 gets its
    // partner at x = -12. A quarter-turn spacing would fill (0, 12, 0) as well.
    NumAxialClones = 2;
    GetVoxelTool().MergeAxialCopies(b->volume);
    EXPECT_TRUE(Solid(b->volume, cVec3(12, 0, 0)));
    EXPECT_TRUE(Solid(b->volume, cVec3(-12, 0, 0)));
    EXPECT_FALSE(Solid(b->volume, cVec3(0, 12, 0)));
}

TEST_F(VolumeBooleans, SurfaceModeThroughAMeshKeepsTheShape) {
    VoxTreeBranch* none = VoxLayerTree.AddChildVolume(cMat4::Identity, "Empty");
    // With no surface to convert, the call reports false and leaves the mode unchanged.
    EXPECT_FALSE(none->volume->ToSurfaceMode());
    EXPECT_FALSE(none->volume->surfaceMode);

    VoxTreeBranch* b = BallLayer(cVec3(0, 0, 0), 16, "B");
    // The conversion may change the lattice scale, so the enclosed volume is multiplied by the
    // cube of the scale before comparing. At a scale of 0.5, 8 lattice units are 1 world unit.
    auto world = [](VolumeObject* v) { return Enclosed(v) * std::pow(double(MatrixScale(v->volumeToWorld)), 3.0); };
    const double before = world(b->volume);
    float ratio = 0;
    ASSERT_TRUE(b->volume->ToSurfaceModeScaled(0, true, &ratio));
    EXPECT_TRUE(b->volume->surfaceMode);
    EXPECT_GT(ratio, 0);
    EXPECT_NEAR(world(b->volume), before, before * 0.02);
}

TEST_F(VolumeBooleans, ResamplingToATriangleCount) {
    auto triangles = [](VolumeObject* v) {
        // The cell meshes are made afresh before counting, so the count belongs to the present
        // samples.
        Polygonise(v);
        int n = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) n += c->mesh->indices.Count() / 3;
        });
        return n;
    };
    // A volume without cell meshes gives 1 and leaves the target alone.
    VoxTreeBranch* none = VoxLayerTree.AddChildVolume(cMat4::Identity, "Empty");
    VoxTreeBranch* kept = BallLayer(cVec3(40, 0, 0), 6, "Kept");
    const auto before = Samples(kept->volume);
    EXPECT_EQ(VolumeObject::ResampleToTriangleCount(none->volume, 5000, kept->volume, true, 0), 1.0f);
    EXPECT_EQ(Samples(kept->volume), before);

    // A unit cube has projected areas 2 on each plane: A = 12, and 1200
    // triangles ask for d = 10.
    {
        VolumeObject cube;
        VoxelCell* cell = cube.GetCell(0, 0, 0, true);
        // EnsureMesh comes before the pointer is read, as a new cell may not have a mesh yet.
        cell->EnsureMesh();
        CellMesh* m = cell->mesh;
        // The first callback stores a corner and returns its index; the second joins those indices
        // into triangles. The indices are local to this one cell's mesh.
        testing::BoxSurface(
            cVec3(2, 2, 2), cVec3(3, 3, 3), 1,
            [&](cVec3 p) {
                m->vertices.Add(CellVertex{{p.x, p.y, p.z}, {0, 0, 0}, kNoLatticeEdge, 0});
                return m->vertices.Count() - 1;
            },
            [&](int a, int b, int c) {
                for (int k : {a, b, c}) m->indices.Add(uint16_t(k));
            });
        VolumeObject target;
        // The triangle count grows with the square of the scale, so the factor is the square root
        // of count over area: sqrt(1200 / 12) = 10.
        EXPECT_NEAR(VolumeObject::ResampleToTriangleCount(&cube, 1200, &target, false, 0), 10.0f, 1e-4f);
        // The cube spans 20..30 in the target's lattice.
        EXPECT_GE(target.SampleTrilinear(25, 25, 25, false), 32768.0f);
        EXPECT_LT(target.SampleTrilinear(15, 25, 25, false), 32768.0f);
    }

    // With a shell thickness an open sheet is closed first: the two
    // triangles of a square get their reversed copies and a strip of two
    // along each of the four borders, 12 in all, the copy one unit along the
    // normal (d = 1: A = 2 x 16, 32 triangles asked).
    {
        VolumeObject sheet;
        sheet.surfaceMode = 1;
        VoxelCell* cell = sheet.GetCell(0, 0, 0, true);
        cell->EnsureMesh();
        CellMesh* m = cell->mesh;
        for (cVec3 p : {cVec3(2, 2, 4), cVec3(6, 2, 4), cVec3(6, 6, 4), cVec3(2, 6, 4)})
            m->vertices.Add(CellVertex{{p.x, p.y, p.z}, {0, 0, 1}, kNoLatticeEdge, 0});
        // The two triangles share the diagonal from corner 0 to corner 2, which leaves four border
        // edges. Their winding agrees with the +z normals.
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) m->indices.Add(k);
        VolumeObject target;
        EXPECT_NEAR(VolumeObject::ResampleToTriangleCount(&sheet, 32, &target, false, 1.0f), 1.0f, 1e-4f);
        // The shell is closed in the source's own mesh, which m still points to: 4 corners and 4
        // copies. The assertion guards the reads of vertex 4 below. The triangles are 2 + 2 + 4 x
        // 2 = 12.
        ASSERT_EQ(m->vertices.Count(), 8);
        EXPECT_EQ(m->indices.Count(), 12 * 3);
        // Vertex 4 is the copy of corner 0, moved from z = 4 by the thickness of 1 and with its
        // normal reversed.
        EXPECT_EQ(m->vertices[4].position[2], 5.0f);
        EXPECT_EQ(m->vertices[4].normal[2], -1.0f);
    }

    // A ball rebuilt in place for a count well above its own: the count is
    // met within a factor, the shape stays where it was in the world, and
    // one undo puts the old lattice back.
    VoxTreeBranch* ball = BallLayer(cVec3(0, 0, 0), 10, "Ball");
    VolumeObject* v = ball->volume;
    const int own = triangles(v);
    const int wanted = 20000;
    // Asking for more than four times the present count means a factor above about 2 by the
    // square-root rule, which makes the bound of 1.5 below a loose one.
    ASSERT_LT(own * 4, wanted);
    const float d = VolumeObject::ResampleToTriangleCount(v, wanted, v, true, 0);
    EXPECT_GT(d, 1.5f);
    // The lattice becomes d times finer, so the transform must shrink by the same factor to keep
    // the ball's size in the world. The layer's transform and the volume's matrix have to agree.
    EXPECT_NEAR(MatrixScale(v->volumeToWorld), 1.0f / d, 1e-3f);
    EXPECT_NEAR(MatrixScale(ball->transform), 1.0f / d, 1e-3f);
    const int got = triangles(v);
    EXPECT_GT(got, wanted / 2);
    EXPECT_LT(got, wanted * 2);
    auto solidInWorld = [&](cVec3 p) {
        v->WorldToVolume(p);
        return Solid(v, p);
    };
    EXPECT_TRUE(solidInWorld(cVec3(0, 0, 0)));
    // The probes lie 1.5 inside and 1.5 outside the radius of 10, so a wrong scale or a shifted
    // centre would show.
    EXPECT_TRUE(solidInWorld(cVec3(8.5f, 0, 0)));
    EXPECT_FALSE(solidInWorld(cVec3(11.5f, 0, 0)));
    EXPECT_FALSE(v->surfaceMode);
    scene::UndoStep();
    // The ball was the last layer added, after "Empty" and "Kept", so it is expected at the end of
    // the list again.
    VolumeObject* back = VoxLayerTree.ChildObjects[VoxLayerTree.ChildObjects.Count() - 1]->volume;
    ASSERT_TRUE(back);
    EXPECT_NEAR(MatrixScale(back->volumeToWorld), 1.0f, 1e-4f);
    // With the scale back at 1, lattice and world coordinates agree for this ball, and the probes
    // need no conversion.
    EXPECT_TRUE(Solid(back, cVec3(8.5f, 0, 0)));
    EXPECT_FALSE(Solid(back, cVec3(11.5f, 0, 0)));
}

TEST_F(VolumeBooleans, SurfacePathUndoesInOneStep) {
    VoxTreeBranch* t = BallLayer(cVec3(0, 0, 0), 12, "T");
    VoxTreeBranch* s = BallLayer(cVec3(10, 0, 0), 8, "S");
    t->volume->surfaceMode = 1;
    const double whole = Enclosed(t->volume);
    ASSERT_TRUE(s->SubtractFrom(t));
    // The cut must take away more than 5 percent first; otherwise an undo that did nothing would
    // pass the comparison below.
    ASSERT_LT(Enclosed(t->volume), whole * 0.95);
    scene::UndoStep();
    VolumeObject* back = nullptr;
    // T is found by its name, because the undo also concerns the removed layer S and the order of
    // the children is not relied on.
    for (int i = 0; i < VoxLayerTree.ChildObjects.Count(); ++i)
        if (std::string(VoxLayerTree.ChildObjects[i]->Name.c_str()) == "T") back = VoxLayerTree.ChildObjects[i]->volume;
    ASSERT_TRUE(back);
    EXPECT_NEAR(Enclosed(back), whole, whole * 1e-4);
}

TEST_F(VolumeBooleans, DecimateOfASurfaceUndoesInOneStep) {
    VoxTreeBranch* b = BallLayer(cVec3(0, 0, 0), 12, "B");
    b->volume->surfaceMode = 1;
    const double whole = Enclosed(b->volume);
    // No step is written by the test itself, so the single undo below relies on the conversion to
    // record the old surface. The ratio is not wanted here, and null is passed for it.
    ASSERT_TRUE(b->volume->ToSurfaceModeScaled(0, true, nullptr));
    scene::UndoStep();
    ASSERT_TRUE(VoxLayerTree.ChildObjects[0]->volume);
    EXPECT_NEAR(Enclosed(VoxLayerTree.ChildObjects[0]->volume), whole, whole * 1e-4);
}

}  // namespace
}  // namespace voxel
