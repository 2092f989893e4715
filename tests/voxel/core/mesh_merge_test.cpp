// Crossings into cell samples, the three-axis raster job, the moved-region
// extraction, the surface vertex passes and the screen-space helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "comms/core/image.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "voxel/core/mesh_merge.h"
#include "voxel/core/mesh_raster.h"
#include "voxel/core/pass_launchers.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/core/volume.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel {
namespace {

using testing::VoxelScene;

// Column tables whose crossing lists the test owns.
struct Crossings {
    // Each list has its own heap block because a DepthColumn keeps a raw pointer to the entries:
    // when this outer vector grows, the blocks stay where they are and the pointers stay valid.
    std::vector<std::unique_ptr<std::vector<DepthEntry>>> lists;
    DepthColumnTable z{64}, x{64}, y{64};

    // The table only gets the address and length of the stored list, so a list must not be changed
    // after it has been added.
    void Add(DepthColumnTable& table, int a, int b, std::vector<DepthEntry> entries) {
        lists.push_back(std::make_unique<std::vector<DepthEntry>>(std::move(entries)));
        table.Add(UniKey2(uint32_t(a), uint32_t(b)), DepthColumn{lists.back()->data(), int32_t(lists.back()->size())});
    }
    // Every column of cell (0, 0, 0) inside [-100, 100] on all three axes.
    void Solid() {
        // Both loops include 8 because a cell has nine lattice points per axis. That makes 81
        // columns in each table, each entering at -100 (flag 1) and leaving at 100 (flag 0).
        for (int a = 0; a <= 8; ++a)
            for (int b = 0; b <= 8; ++b)
                for (DepthColumnTable* t : {&z, &x, &y}) Add(*t, a, b, {{-100, 1, 0}, {100, 0, 0}});
    }
    // The result points at this object's tables and does not own them, so it must not outlive the
    // Crossings it came from.
    MeshMergeTarget Target(VolumeObject* v, int mode) const {
        MeshMergeTarget t;
        t.alongZ = &z, t.alongX = &x, t.alongY = &y;
        t.volume = v;
        t.mode = mode;
        t.scale = 1;
        return t;
    }
};

// Samples are stored with x running fastest, 9 * 9 * 9 = 729 in a cell. Index(4, 4, 4) is 4 + 36 +
// 324 = 364.
int Index(int x, int y, int z) { return x + 9 * y + 81 * z; }

class MeshMerge : public VoxelScene {};

TEST_F(MeshMerge, ModesOnASolidAndAnUnreachedCell) {
    VolumeObject* v = NewVolume();
    Crossings solid;
    solid.Solid();
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    // The nearest crossing is at least 92 units from any sample, far past the ramp, so all samples
    // reach 65535 and one uniform value can replace the block.
    EXPECT_TRUE(solid.Target(v, 0).MergeCell(c, 0, 0, 0));
    EXPECT_EQ(c->samples, nullptr);  // compacted back to uniform
    EXPECT_EQ(c->uniform, 65535);
    EXPECT_FALSE(solid.Target(v, 0).MergeCell(c, 0, 0, 0));  // nothing changes a second time
    EXPECT_TRUE(solid.Target(v, 1).MergeCell(c, 0, 0, 0));   // subtract empties it
    EXPECT_EQ(c->uniform, 0);

    // The mesh does not reach the cell: intersect clears it, the others leave it.
    Crossings none;
    struct Case {
        int mode;
        bool changed;
        uint16_t after;
    };
    // 40000 is neither empty nor full, so an unwanted change would show in either direction.
    for (const Case& k : {Case{0, false, 40000}, Case{1, false, 40000}, Case{2, true, 0}, Case{3, false, 40000}}) {
        VoxelCell* u = v->GetCell(3, 0, 0, true);
        // Every round gets the same cell back, so the value is set again; otherwise the 0 left by
        // mode 2 would be carried into the mode 3 case.
        u->uniform = 40000;
        EXPECT_EQ(none.Target(v, k.mode).MergeCell(u, 3, 0, 0), k.changed) << k.mode;
        EXPECT_EQ(u->uniform, k.after) << k.mode;
        EXPECT_EQ(u->samples, nullptr);
    }

    // A protected cell is never changed.
    c->flags |= kCellMark2;
    // The cell is empty at this point, and the same call filled it at the start of the test, so a
    // result of false can only come from the flag.
    EXPECT_FALSE(solid.Target(v, 0).MergeCell(c, 0, 0, 0));
    EXPECT_EQ(c->uniform, 0);
}

TEST_F(MeshMerge, RampValuesAndTheZeroOverZeroSample) {
    VolumeObject* v = NewVolume();
    Crossings c;
    // Crossings 4 apart around the sample (4, 4, 4) on the z-ray: halfway.
    c.Add(c.z, 4, 4, {{2, 1, 0}, {6, 0, 0}});
    // A sample on two crossings at once (z and y rays through (6, 6, 6)).
    c.Add(c.z, 6, 6, {{6, 1, 0}, {14, 0, 0}});
    // Both key parts are 6, so this column passes through the sample in whichever order the y
    // table takes its two coordinates.
    c.Add(c.y, 6, 6, {{6, 1, 0}, {14, 0, 0}});
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    EXPECT_TRUE(c.Target(v, 0).MergeCell(cell, 0, 0, 0));
    // The block must exist before the lines below index into it, and it does because the samples
    // differ and cannot be stored as one uniform value.
    ASSERT_NE(cell->samples, nullptr);
    EXPECT_EQ(cell->samples[Index(4, 4, 4)], 65535);  // (2/4 + 0.5) 65535
    EXPECT_EQ(cell->samples[Index(4, 4, 3)], 49151);  // (1/4 + 0.5) 65535
    // The sample lies 2 before the entry at depth 2, and -2/4 + 0.5 is exactly 0, the lower end of
    // the ramp.
    EXPECT_EQ(cell->samples[Index(4, 4, 0)], 0);      // outside
    // The distance is 0 on both rays, so the ramp gives 0.5 * 65535 = 32767.5, cut down to 32767.
    // Weighting the two rays by their distances alone would divide 0 by 0 here.
    EXPECT_EQ(cell->samples[Index(6, 6, 6)], 32767);  // on the surface, not a NaN
}

TEST_F(MeshMerge, ProtectedNeighbourKeepsTheSharedSide) {
    VolumeObject* v = NewVolume();
    // The flag has to be set before the merge, which looks at the neighbours while it works on
    // cell (0, 0, 0).
    v->GetCell(-1, 0, 0, true)->flags |= kCellMark2;
    Crossings solid;
    solid.Solid();
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    EXPECT_TRUE(solid.Target(v, 0).MergeCell(c, 0, 0, 0));
    // The fade along x leaves different values in the cell, so unlike the plain solid merge it
    // cannot be compacted.
    ASSERT_NE(c->samples, nullptr);
    // Only the x = 0 side touches a protected cell, so the expected values depend on x alone, even
    // at y or z of 0 and 8. The merge has no effect up to x = 1 and its full effect from x = 7.
    for (int y : {0, 4, 8})
        for (int z : {0, 5, 8}) {
            EXPECT_EQ(c->samples[Index(0, y, z)], 0);
            EXPECT_EQ(c->samples[Index(1, y, z)], 0);
            EXPECT_EQ(c->samples[Index(4, y, z)], 32767);  // weight 8192: half way
            EXPECT_EQ(c->samples[Index(7, y, z)], 65535);
            EXPECT_EQ(c->samples[Index(8, y, z)], 65535);
        }
}

// ---------------------------------------------------------------------------
// Three-axis rasterisation

TEST(RasterJob, AClosedMeshEntersBeforeItLeavesOnEveryAxis) {
    // One table per axis, in the order the job numbers its targets. Index 0 is the projection
    // along z, keyed by x and y.
    DepthEntryTable tables[3] = {DepthEntryTable(64), DepthEntryTable(64), DepthEntryTable(64)};
    TriangleRasterJob job;
    for (int a = 0; a < 3; ++a) job.targets[a] = &tables[a];
    // A tetrahedron wound consistently (outward faces counter-clockwise).
    const comms::cVec3 v[4] = {{0.3f, 0.4f, 0.2f}, {9.6f, 0.7f, 1.1f}, {0.9f, 9.2f, 0.6f}, {1.3f, 1.1f, 9.7f}};
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& f : faces) job.AddPlain(v[f[0]], v[f[1]], v[f[2]]);
    job.RunThreeAxes();
    EXPECT_EQ(job.PlainCount(), 0);
    EXPECT_GT(job.plain.MaxValues, 0);  // storage kept for the next batch
    // The job is a local variable, so a global still pointing to it after the run would dangle
    // once the test returns.
    EXPECT_EQ(CurrentRasterJob, nullptr);
    // Every column is crossed twice, once each way, and the front crossing
    // lies on the same side on all three axes.
    int sign = 0, columns[3] = {0, 0, 0};
    // The first column fixes the sign and all later ones are compared with it. The test therefore
    // demands that the axes agree, not that the front lies at the smaller or the larger depth.
    for (int a = 0; a < 3; ++a) {
        DepthEntryTable::Iterator it;
        tables[a].Begin(it);
        while (const auto* node = tables[a].NextNode(it)) {
            // The count is asserted first because entry 1 is read and dereferenced right below.
            ASSERT_EQ(tables[a].Count(node->key), 2) << a;
            const DepthEntry* e0 = tables[a].Get(node->key, 0);
            const DepthEntry* e1 = tables[a].Get(node->key, 1);
            ASSERT_NE(e0->flags, e1->flags);
            const DepthEntry* front = e0->flags == 1 ? e0 : e1;
            const DepthEntry* back = e0->flags == 1 ? e1 : e0;
            const int s = front->depth < back->depth ? 1 : -1;
            if (sign == 0) sign = s;
            EXPECT_EQ(s, sign) << a;
            ++columns[a];
        }
    }
    // Without a minimum number of columns, an axis that produced nothing would skip the loop above
    // and pass unnoticed.
    for (int a = 0; a < 3; ++a) EXPECT_GT(columns[a], 10) << a;
}

TEST(RasterJob, GivenFacingsAndFixedPointCorners) {
    DepthEntryTable tables[3] = {DepthEntryTable(64), DepthEntryTable(64), DepthEntryTable(64)};
    TriangleRasterJob job;
    for (int a = 0; a < 3; ++a) job.targets[a] = &tables[a];
    // With this set, the stored flag comes from the facing lists and not from the winding. The
    // values 5 and 7 cannot be mistaken for the 0 and 1 that winding gives.
    job.facingGiven = 1;
    const comms::cVec3 p0(0.5f, 0.5f, 0.5f), p1(6.5f, 0.5f, 3.5f), p2(0.5f, 6.5f, 5.5f);
    job.AddPlain(p0, p1, p2);
    // The facing list runs parallel to the triangles, so one value goes in for each triangle
    // added.
    job.plainFacing.Add(5);
    // The valued list takes nine integers per triangle, corner by corner. The coordinates are
    // multiples of 0.5, so scaling is exact: 6.5 * 16384 = 106496. Using the same triangle again
    // puts both entries in the same columns.
    for (const comms::cVec3& p : {p0, p1, p2})
        for (float c : {p.x, p.y, p.z}) job.valued.Add(int32_t(c * 16384));
    job.valuedFacing.Add(7);
    job.RunThreeAxes();
    EXPECT_EQ(job.ValuedCount(), 0);
    ASSERT_EQ(tables[0].Count(UniKey2(1, 1)), 2);
    // Height of the triangle's plane at column (1, 1), which is 0.5 from p0 in x and y: 0.5 + 0.25
    // + 0.4167 = 1.1667.
    const float depth = 0.5f + (3.0f / 6.0f) * 0.5f + (5.0f / 6.0f) * 0.5f;
    EXPECT_NEAR(tables[0].Get(UniKey2(1, 1), 0)->depth, depth, 1e-4f);
    EXPECT_EQ(tables[0].Get(UniKey2(1, 1), 0)->flags, 5);
    EXPECT_NEAR(tables[0].Get(UniKey2(1, 1), 1)->depth, depth, 1e-3f);  // depth = third coordinate / 16384
    EXPECT_EQ(tables[0].Get(UniKey2(1, 1), 1)->flags, 7);
}

TEST(RasterJob, FacingValuesBecomeFlags) {
    DepthEntryTable table(16);
    struct Case {
        int32_t facing;
        uint16_t flags;
    };
    // 0, 1 and 254 are stored as they are, while 255 and -1 both become 2 and 256 becomes 3.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{254, 254}, Case{255, 2}, Case{256, 3}, Case{-1, 2}}) {
        VolRastr r(&table, true, c.facing, false);
        // All cases write to the same pixel, so the table is emptied to make sure the entry read
        // back belongs to this case.
        table.Clear();
        r.OnPixel(3, 4, 1.5f, 0, 0);
        ASSERT_NE(table.Get(UniKey2(3, 4)), nullptr);
        EXPECT_EQ(table.Get(UniKey2(3, 4))->flags, c.flags) << c.facing;
    }
}

// ---------------------------------------------------------------------------
// Moved-surface region

class MovedRegion : public VoxelScene {
protected:
    // SurfaceJob is shared by all tests and leaves its target to the caller. Deleting it and
    // resetting cancel and progress keeps one test from affecting the next; deleting a null target
    // does nothing.
    void TearDown() override {
        delete SurfaceJob.target;
        SurfaceJob.target = nullptr;
        SurfaceJob.cancel = 0;
        SurfaceJobProgress = 0;
        VoxelScene::TearDown();
    }
    // One mesh vertex at p whose edit started at q.
    static void Moved(VolumeObject& v, const comms::cVec3& p, const comms::cVec3& q) {
        // A plain cast would round toward zero: x = -3 gives -0.375 and would land in cell 0,
        // while floor puts it in cell -1.
        VoxelCell* c = v.GetCell(int32_t(std::floor(p.x / 8)), int32_t(std::floor(p.y / 8)), int32_t(std::floor(p.z / 8)), true);
        c->EnsureMesh();
        // The two lists are matched by index, so a vertex and its starting point are added
        // together.
        c->mesh->vertices.Add(CellVertex{{p.x, p.y, p.z}, {0, 0, 1}, kNoLatticeEdge, 0});
        c->mesh->referenceVertices.Add(CellVertex{{q.x, q.y, q.z}, {0, 0, 1}, kNoLatticeEdge, 0});
    }
};

TEST_F(MovedRegion, SweptCellsTheirRingAndTheProtectedBorder) {
    VolumeObject* v = NewVolume();
    Moved(*v, {4, 4, 4}, {34, 4, 4});  // 30 units along x
    VoxelCell* solid = v->GetCell(2, 0, 0, true);
    // A separate block with one unusual value shows later whether the samples were really copied.
    solid->EnsureSamples(kAllocateSamples | kFillSamples, false);
    solid->samples[7] = 50000;
    // Counted after all source cells exist, so any increase would come from the extraction itself.
    const int sourceCells = v->cells.NodesInUse();
    SurfaceJob.ExtractRegion(v);
    ASSERT_NE(SurfaceJob.target, nullptr);
    VolumeObject& t = *SurfaceJob.target;
    EXPECT_EQ(SurfaceJob.source, v);
    EXPECT_EQ(v->cells.NodesInUse(), sourceCells);  // the source gains no cell
    int result = 0, border = 0;
    // The loops go one cell past the expected border on each side, so that surplus cells are
    // noticed as well as missing ones.
    for (int x = -3; x <= 7; ++x)
        for (int y = -3; y <= 3; ++y)
            for (int z = -3; z <= 3; ++z) {
                const VoxelCell* c = t.FindCell(x, y, z);
                // The move from x = 4 to x = 34 sweeps cells 0 to 4. One ring around them gives -1
                // to 5, the result cells, and a second gives -2 to 6, the protected border.
                const bool inner = x >= -1 && x <= 5 && std::abs(y) <= 1 && std::abs(z) <= 1;
                const bool outer = x >= -2 && x <= 6 && std::abs(y) <= 2 && std::abs(z) <= 2;
                ASSERT_EQ(c != nullptr, outer) << x << " " << y << " " << z;
                if (!c) continue;
                // Masking with both flags checks that exactly one of them is set.
                EXPECT_EQ((c->flags & (kCellMark | kCellMark2)), inner ? kCellMark : kCellMark2);
                result += inner, border += !inner;
            }
    // The inner box holds 7 * 3 * 3 = 63 cells and the outer one 9 * 5 * 5 = 225, which leaves 162
    // for the border.
    EXPECT_EQ(result, 63);
    EXPECT_EQ(border, 162);
    EXPECT_EQ(t.cells.NodesInUse(), 225);
    const VoxelCell* copy = t.FindCell(2, 0, 0);
    ASSERT_TRUE(copy && copy->samples);
    EXPECT_EQ(copy->samples[7], 50000);
    // The copy needs its own block, or edits to the target would write into the source.
    EXPECT_NE(copy->samples, solid->samples);
    EXPECT_EQ(t.FindCell(0, 0, 0)->mesh->vertices.Count(), 1);
    EXPECT_EQ(SurfaceJobProgress.load(), 20.0f);
}

TEST_F(MovedRegion, SmallMovesAndCancelledJobs) {
    VolumeObject* v = NewVolume();
    Moved(*v, {4, 4, 4}, {4.3f, 4, 4});  // 0.09 squared: not moved
    SurfaceJob.ExtractRegion(v);
    ASSERT_NE(SurfaceJob.target, nullptr);
    EXPECT_EQ(SurfaceJob.target->cells.NodesInUse(), 0);
    delete SurfaceJob.target;
    // The null checks below mean something only if the pointer starts out null.
    SurfaceJob.target = nullptr;

    SurfaceJob.cancel = 1;
    SurfaceJob.ExtractRegion(v);
    EXPECT_EQ(SurfaceJob.target, nullptr);
    SurfaceJob.CreateTargetVolume(v);
    EXPECT_EQ(SurfaceJob.target, nullptr);
    SurfaceJob.cancel = 0;
    SurfaceJob.CreateTargetVolume(v);
    ASSERT_NE(SurfaceJob.target, nullptr);
    EXPECT_EQ(SurfaceJob.target->cells.NodesInUse(), 0);
}

// ---------------------------------------------------------------------------
// Surface vertex passes

int Visits = 0;
// Shifting x by 1 shows which vertex was visited, not just how many. The callbacks carry no state
// of their own, so the count is kept in a global.
void CountB(CellVertex* current, CellVertex*, CellVertex*) {
    ++Visits;
    current->position[0] += 1;
}
void CountC(CellVertex*, CellVertex*, uint16_t) { ++Visits; }

TEST_F(VoxelScene, SurfaceMeshPassSkipsEmptySlotsAndBackFaces) {
    VolumeObject* v = NewVolume();
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->EnsureMesh();
    // Two vertices: one facing the pen (normal against the pen direction), one away.
    c->mesh->vertices.Add(CellVertex{{1, 1, 1}, {0, 0, -1}, kNoLatticeEdge, 0});
    c->mesh->vertices.Add(CellVertex{{2, 1, 1}, {0, 0, 1}, kNoLatticeEdge, 0});
    c->mesh->vertices.CopyTo(c->mesh->referenceVertices);
    // The slots cover three cases: a real mesh, a slot whose mesh pointer is null, and a null
    // slot. The pass has to check both levels before it reads a mesh.
    CellMesh* missing = nullptr;
    CellMesh** slots[3] = {&c->mesh, &missing, nullptr};
    SurfaceMeshPass pass;
    pass.volume = v;
    pass.meshes = slots;
    pass.direction[2] = 1;
    const bool saved = paint::IgnoreBackfaces;

    Visits = 0;
    // The slot array is valid here, so this shows that count alone decides how many slots are
    // read.
    pass.count = 0;
    pass.Run(CountB);
    EXPECT_EQ(Visits, 0);

    pass.count = 3;
    paint::IgnoreBackfaces = true;
    pass.Run(CountB);
    EXPECT_EQ(Visits, 1);
    // Both vertices now read 2, for different reasons: this one moved from 1 to 2, the other
    // started at 2.
    EXPECT_EQ(c->mesh->vertices[0].position[0], 2.0f);
    EXPECT_EQ(c->mesh->vertices[1].position[0], 2.0f);  // faces away: untouched

    paint::IgnoreBackfaces = false;
    Visits = 0;
    pass.RunWithReference(CountC);
    EXPECT_EQ(Visits, 2);
    paint::IgnoreBackfaces = saved;
}

// ---------------------------------------------------------------------------
// Screen-space helpers

class ScreenHelpers : public VoxelScene {
protected:
    // Screen = world x, y times `scale` (a 256 x 256 view, exact in floats).
    void View(float scale) {
        projection.viewProjection = comms::cMat4::Identity;
        // Clip x is x * scale / 128 - 1, and the view maps -1..1 to 0..256, so screen x is x *
        // scale. The minus sign on y cancels the flip between clip space and screen rows.
        projection.viewProjection[0] = scale / 128;
        projection.viewProjection[5] = -scale / 128;
        projection.viewProjection[12] = -1;
        projection.viewProjection[13] = 1;
        projection.width = projection.height = 256;
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        // The override holds the address of a fixture member, so it has to be cleared before the
        // fixture is destroyed.
        paint::SetScreenProjectionOverride(nullptr);
        VoxelSelectionRect.Set(0, 0, 0, 0);
        FreeVoxelTempBuffers();
        VoxelScene::TearDown();
    }
    paint::ScreenProjection projection;
};

TEST_F(ScreenHelpers, BoxRectanglesAndRulerTicks) {
    View(1);
    // A box without extent still gets a 2 x 2 rectangle: the size grows by 2 while the corner
    // stays at the projected minimum.
    const comms::cRect point = BoxScreenRect(VolumeBox{{5, 7, 0}, {5, 7, 0}});
    EXPECT_EQ(point.x, 5.0f);
    EXPECT_EQ(point.y, 7.0f);
    EXPECT_EQ(point.width, 2.0f);
    EXPECT_EQ(point.height, 2.0f);
    const comms::cRect moved =
        TransformedBoxScreenRect(VolumeBox{{0, 0, 0}, {3, 1, 1}}, comms::cMat4::TranslationXYZ(10, 20, 0));
    EXPECT_EQ(moved.x, 10.0f);
    // The moved box spans 10 to 13, so its width is 3 + 2.
    EXPECT_EQ(moved.width, 5.0f);

    struct Case {
        float length, pixelsPerUnit;
        int ticks;
        float step;
    };
    // The ticks are the whole steps that fit the length: 37 with step 10 gives 3, and 0.37 with
    // step 0.1 also gives 3. At one pixel per unit a step of 0.1 would be a tenth of a pixel, and
    // the result is step 1 without ticks.
    for (const Case& c : {Case{3.7f, 100, 3, 1}, Case{0.37f, 100, 3, 0.1f}, Case{0.37f, 1, 0, 1}, Case{37, 1, 3, 10},
                          Case{0, 1, 0, 1}}) {
        View(c.pixelsPerUnit);
        RulerRecord r{{0, 0, 0}, {c.length, 0, 0}, 0, 0, 0};
        float step = 0;
        EXPECT_EQ(RulerTicks(r, step), c.ticks) << c.length << " " << c.pixelsPerUnit;
        EXPECT_FLOAT_EQ(step, c.step);
    }
}

TEST_F(ScreenHelpers, RulerStopsWithoutASceneScale) {
    View(100);
    const float saved = scene::CurrentPaintScene->DisplayScale;
    float step = 0;
    // 1e-40 is positive, but its reciprocal does not fit in a float, so testing for zero or a
    // negative scale would not be enough.
    for (float scale : {0.0f, -1.0f, 1e-40f}) {
        scene::CurrentPaintScene->DisplayScale = scale;
        EXPECT_EQ(RulerTicks(RulerRecord{{0, 0, 0}, {0.5f, 0, 0}, 0, 0, 0}, step), 0) << scale;
    }
    scene::CurrentPaintScene->DisplayScale = saved;
}

TEST_F(ScreenHelpers, CellsMeetingTheSelection) {
    View(1);
    VolumeObject* v = NewVolume();
    // Vertex count and bounds are set independently so that they can contradict each other. All
    // vertices lie at the origin, so only the bounds tell the cells apart on screen.
    auto meshed = [&](int x, const VolumeBox& b, int vertices) {
        VoxelCell* c = v->GetCell(x, 0, 0, true);
        c->EnsureMesh();
        for (int i = 0; i < vertices; ++i) c->mesh->vertices.Add(CellVertex{{0, 0, 0}, {0, 0, 1}, 0, 0});
        c->mesh->bounds = b;
        return c;
    };
    VoxelCell* in = meshed(0, VolumeBox{{10, 10, 0}, {20, 20, 1}}, 3);
    meshed(1, VolumeBox{{100, 100, 0}, {120, 120, 1}}, 3);  // outside the rectangle
    meshed(2, VolumeBox::Empty(), 3);                       // vertices but an empty box
    meshed(3, VolumeBox{{10, 10, 0}, {20, 20, 1}}, 0);      // no vertices
    VoxelSelectionRect.Set(0, 0, 50, 50);
    DynArray<CellSetEntry> found;
    CollectCellsInSelection(found, v, comms::cMat4::Identity);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0].cell, in);
    EXPECT_EQ(found[0].x, 0);
}

TEST_F(ScreenHelpers, CropAndScratchLists) {
    comms::cImage image;
    image.Create(comms::cImage::Rgba8, 4, 4, 1, 1);
    // Each pixel stores its own index, row * 4 + column, which shows where it came from after the
    // crop.
    for (int i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(image.data)[i] = uint32_t(i);
    CropImageCentred(image, 2, 6);  // taller than the image: its height stays
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 4);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(image.data);
    // Going from 4 to 2 columns drops one on each side. The first pixel is then row 0, column 1,
    // and the last is row 3, column 2: 3 * 4 + 2 = 14.
    EXPECT_EQ(px[0], 1u);
    EXPECT_EQ(px[7], 14u);

    AppendPointToScratchList({1, 2, 3}, 5);
    AppendToScratchList({0, 0, 0}, {1, 1, 1}, 6, 7);
    AppendBoxToScratchList(ScratchBox{{0, 0, 0}, {1, 1, 1}}, 8);
    EXPECT_EQ(ScratchPoints.Count(), 1);
    // One call adds two entries, one for each end, with the colours in a parallel list; the second
    // end has colour 7.
    EXPECT_EQ(ScratchSegments.Count(), 2);
    EXPECT_EQ(ScratchSegmentColours[1], 7u);
    EXPECT_EQ(ScratchBoxColours[0], 8u);
    // TearDown frees the lists again, so the call must also work when they are already empty.
    FreeVoxelTempBuffers();
    EXPECT_EQ(ScratchPoints.Count(), 0);
}

}  // namespace
}  // namespace voxel
