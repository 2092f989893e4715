// The surface-mode dab: smoothing of the gathered vertices on the host and
// on the device stand-in, write-back, cell gathering through the octree and
// the freeze smoothing of the patch.
#include <gtest/gtest.h>

#include <vector>

#include "paint/strokes/modificators.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"
#include "voxel/cuda/device_average.h"
#include "voxel/core/surface_dab.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/settings/tables.h"

namespace voxel::testing {
namespace {

class SurfaceDab : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        UseCUDA = CudaSmoothBoost = SmoothBackFaces = false;
        paint::Stroke.ViewDir.Set(0, 0, -1);
        paint::IgnoreBackfaces = true;
        paint::DabList.Clear();
    }
    void TearDown() override {
        UseCUDA = CudaSmoothBoost = false;
        SmoothBackFaces = true;  // its start value
        paint::IgnoreBackfaces = true;
        paint::DabList.Clear();
        SurfaceScene::TearDown();
    }

    // A patch of an n x n grid in the plane z = 0 (unit spacing, normals +z)
    // whose vertex (i, j) is lifted by lift(i, j).
    template <class Lift>
    static void Grid(SurfaceDabPatch& p, int n, Lift&& lift) {
        p.Clear();
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                SurfaceDabVertex v{};
                v.position[0] = float(i), v.position[1] = float(j), v.position[2] = lift(i, j);
                for (int k = 0; k < 3; ++k) v.gathered[k] = v.position[k];
                v.normal[2] = 1;
                p.vertices.Add(v);
            }
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const int a = j * n + i;
                for (int c : {a, a + 1, a + n + 1, a, a + n + 1, a + n}) p.triangles.Add(c);
            }
    }
    static std::vector<float> Heights(const SurfaceDabPatch& p) {
        std::vector<float> z;
        for (int i = 0; i < p.vertices.Count(); ++i) z.push_back(p.vertices[i].position[2]);
        return z;
    }
};

float Bump(int i, int j) { return (i * 7 + j * 13) % 5 * 0.25f; }

TEST(SurfaceSmooth, IterationsByStrengthAndMode) {
    EXPECT_EQ(SurfaceDabPatch::SmoothIterations(0.1f, 0), 1);
    EXPECT_EQ(SurfaceDabPatch::SmoothIterations(1, 0), 6);
    EXPECT_EQ(SurfaceDabPatch::SmoothIterations(3, 0), 16);  // strength 1 boosted
    EXPECT_EQ(SurfaceDabPatch::SmoothIterations(3, 1), 10);
    EXPECT_EQ(SurfaceDabPatch::SmoothIterations(100, 0), 300);
}

TEST_F(SurfaceDab, HostAndDeviceSmoothAlike) {
    SurfaceDabPatch host, device;
    for (float strength : {0.5f, 1.0f}) {
        Grid(host, 9, Bump);
        Grid(device, 9, Bump);
        host.Smooth(4, 4, 0, 3.5f, strength);
        UseCUDA = true;
        device.Smooth(4, 4, 0, 3.5f, strength);
        UseCUDA = false;
        const std::vector<float> a = Heights(host), b = Heights(device);
        bool moved = false;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
            moved |= a[i] != Bump(int(i % 9), int(i / 9));
        }
        EXPECT_TRUE(moved);
    }
    // Next to a raised vertex: one exactly on the sphere (d^2 = r^2) keeps
    // its place, one just inside moves.
    for (bool device : {false, true}) {
        UseCUDA = device;
        Grid(host, 9, [](int i, int j) { return (i == 5 || i == 2) && j == 4 ? 1.0f : 0.0f; });
        host.Smooth(4, 4, 0, 2.0f, 1);
        EXPECT_EQ(host.vertices[4 * 9 + 6].position[2], 0.0f) << device;
        EXPECT_GT(host.vertices[4 * 9 + 3].position[2], 0.0f) << device;
    }
    UseCUDA = false;
}

TEST_F(SurfaceDab, DeviceMaskProtectsAndModeBlocksOutwardMoves) {
    auto pit = [](int i, int j) { return i == 2 && j == 2 ? -1.0f : 0.0f; };
    auto peak = [](int i, int j) { return i == 2 && j == 2 ? 1.0f : 0.0f; };
    for (bool device : {false, true}) {
        UseCUDA = device;
        SurfaceDabPatch p;
        p.mode = 1;
        Grid(p, 5, pit);
        p.Smooth(2, 2, 0, 3, 1);
        EXPECT_FLOAT_EQ(p.vertices[12].position[2], -1.0f) << device;  // would move along its normal
        Grid(p, 5, peak);
        p.Smooth(2, 2, 0, 3, 1);
        EXPECT_LT(p.vertices[12].position[2], 1.0f) << device;
    }
    SurfaceDabPatch p;
    Grid(p, 5, peak);
    p.vertices[12].mask = 65535;
    p.Smooth(2, 2, 0, 3, 1);  // the device path honours the mask
    EXPECT_FLOAT_EQ(p.vertices[12].position[2], 1.0f);
    UseCUDA = false;
    Grid(p, 5, peak);
    p.vertices[12].mask = 65535;
    p.Smooth(2, 2, 0, 3, 1);  // the host path does not
    EXPECT_LT(p.vertices[12].position[2], 1.0f);
    // Back faces stay unless SmoothBackFaces is on.
    Grid(p, 5, peak);
    p.vertices[12].normal[2] = -1;
    p.Smooth(2, 2, 0, 3, 1);
    EXPECT_FLOAT_EQ(p.vertices[12].position[2], 1.0f);
    SmoothBackFaces = true;
    p.Smooth(2, 2, 0, 3, 1);
    EXPECT_LT(p.vertices[12].position[2], 1.0f);
}

TEST_F(SurfaceDab, DeviceRefusesWhatDoesNotFitAndTheHostSmoothsInstead) {
    int32_t book[2] = {0, 0};
    float points[4] = {0, 0, 0, 0};
    EXPECT_LE(DeviceAverageBytes(0, 16384 * 2 - 1024), kDeviceWorkBufferBytes);
    EXPECT_FALSE(AveragePositionsOnDevice(book, book, 1 << 23, points, 1, 1));
    EXPECT_TRUE(AveragePositionsOnDevice(book, book, 0, points, 1, 0));

    // Too many points for the device: a smoothing that still happens.
    SurfaceDabPatch p;
    Grid(p, 5, [](int i, int j) { return i == 2 && j == 2 ? 1.0f : 0.0f; });
    SurfaceDabVertex far{};
    far.position[0] = far.gathered[0] = 1000;
    p.vertices.AddCopies(far, 460000);
    UseCUDA = true;
    p.Smooth(2, 2, 0, 3, 1);
    EXPECT_LT(p.vertices[12].position[2], 1.0f);
}

TEST_F(SurfaceDab, WriteBackStoresMovesAndRescalesNormals) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 2, 0, 0);
    Vertex(m, 16, 0, 0, 0, 0, 3, 0, 0xFFFD);
    Vertex(m, 17, 0, 0, 0, 0, 3, 0, 0xFFFD);
    SurfaceDabPatch& p = v->surfacePatch;
    p.SetCurrentCell(v, v->FindCell(2, 0, 0), 2, 0, 0);
    for (int i = 0; i < 2; ++i) {
        SurfaceDabVertex r{};
        std::memcpy(r.position, m.vertices[i].position, 12);
        r.mask = 32768;
        EXPECT_EQ(p.AddVertex(i, r), i);
    }
    EXPECT_EQ(p.AddVertex(1, SurfaceDabVertex{}), 1);  // already gathered
    p.sources.Add(SurfaceDabSource{&v->FindCell(2, 0, 0)->mesh, 7, 0});  // no such vertex
    p.cells.Add(KeyOf(2, 0, 0), 1u);
    p.vertices[0].position[2] = 0.5f;
    p.vertices[0].scratch[1] = 1;
    p.WriteBack(*v);
    EXPECT_FLOAT_EQ(m.vertices[0].position[2], 0.5f);
    EXPECT_FLOAT_EQ(m.vertices[0].normal[1], 1.5f);
    EXPECT_EQ(m.vertices[0].edgeCode, kNoLatticeEdge);
    EXPECT_FLOAT_EQ(m.vertices[1].position[2], 0);
    EXPECT_NEAR(m.vertices[1].normal[2], 1.5f, 2e-3f);
    EXPECT_EQ(m.vertices[1].edgeCode, 0xFFFD);
    EXPECT_EQ(Dirty(*v, 2, 0, 0), 2u);
}

// ---------------------------------------------------------------------------

// The vertex on the lattice edge x = 8, y = 4, z = 0 .. 1 in cells 0 and 1,
// each with one triangle of its own.
void SharedEdgeCells(SurfaceScene& s, VolumeObject& v) {
    CellMesh& a = s.MeshAt(v, 0, 0, 0);
    s.Vertex(a, 8, 4, 0.5f, 0, 0, 1, 0, 8 + 36 + 729 * 2);
    s.Vertex(a, 4, 2, 0);
    s.Vertex(a, 4, 6, 1);
    s.Triangle(a, 0, 1, 2);
    CellMesh& b = s.MeshAt(v, 1, 0, 0);
    s.Vertex(b, 8, 4, 0.5f, 0, 0, 1, 0, 36 + 729 * 2);
    s.Vertex(b, 12, 6, 0);
    s.Vertex(b, 12, 2, 2);
    s.Triangle(b, 0, 1, 2);
    a.vertices.CopyTo(a.referenceVertices);
    b.vertices.CopyTo(b.referenceVertices);
}

void LiftInside(SurfaceVertexVisit* r, uint16_t) {
    if (r->inside) r->position[2] += 0.25f;
}

TEST_F(SurfaceDab, SphereGatherWeldsSharedVertices) {
    VolumeObject* v = NewSurfaceVolume();
    SharedEdgeCells(*this, *v);
    BuildOctree(*v);
    CellTriSet set;
    set.GatherSphere(8, 4, 0.5f, 3, *v, LiftInside, nullptr, true, 0, 1);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.total, 6);
    const CellVertex& a = v->FindCell(0, 0, 0)->mesh->vertices[0];
    const CellVertex& b = v->FindCell(1, 0, 0)->mesh->vertices[0];
    EXPECT_FLOAT_EQ(a.position[2], 0.75f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.position[k], b.position[k]);
        EXPECT_NEAR(a.normal[k], b.normal[k], 1e-6f);
    }
    EXPECT_NEAR(Length(a.normal), 1.0f, 2e-3f);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 2u);
    EXPECT_NE(v->FindCell(1, 0, 0)->backup, nullptr);

    // A vertex facing along the pen is not visited while back faces are ignored.
    VolumeObject* w = NewSurfaceVolume();
    SharedEdgeCells(*this, *w);
    w->FindCell(0, 0, 0)->mesh->referenceVertices[0].normal[2] = -1;
    BuildOctree(*w);
    CellTriSet other;
    other.GatherSphere(8, 4, 0.5f, 3, *w, LiftInside, nullptr, false, 0, 1);
    EXPECT_FLOAT_EQ(w->FindCell(0, 0, 0)->mesh->vertices[0].position[2], 0.5f);
    EXPECT_FLOAT_EQ(w->FindCell(1, 0, 0)->mesh->vertices[0].position[2], 0.75f);
}

TEST_F(SurfaceDab, SphereGatherPeriodAndPhase) {
    VolumeObject* v = NewSurfaceVolume();
    for (int x = 0; x < 7; ++x) {
        CellMesh& m = MeshAt(*v, x, 0, 0);
        Vertex(m, float(x * 8 + 4), 4, 4);
        m.vertices.CopyTo(m.referenceVertices);
    }
    v->GetCell(7, 0, 0, true);  // a reached cell without a mesh
    v->octree.SetNode(0, 7, 0, 0, VolumeBox{{56, 0, 0}, {64, 8, 8}});
    BuildOctree(*v);
    CellTriSet all, third;
    all.GatherSphere(30, 4, 4, 40, *v, nullptr, nullptr, false, 0, 1);
    ASSERT_EQ(all.Count(), 7);
    third.GatherSphere(30, 4, 4, 40, *v, nullptr, nullptr, false, 1, 3);
    ASSERT_GE(third.Count(), 2);
    // The handled cells are the 1st, 4th, 7th ... of the reached ones.
    EXPECT_EQ(third.cells[0].x, all.cells[0].x);
    EXPECT_EQ(third.cells[1].x, all.cells[3].x);
}

TEST_F(SurfaceDab, StrokeGatherTakesTouchedCellsAndMarksMissingOnes) {
    VolumeObject* v = NewSurfaceVolume();
    for (int x : {0, 3}) Vertex(MeshAt(*v, x, 0, 0), float(x * 8 + 4), 4, 4);
    BuildOctree(*v);
    paint::BrushDab dab;
    dab.Center.Set(4, 4, 4);
    dab.Radius = 3;
    paint::DabList.AddDab(dab);
    CellTriSet set;
    set.GatherStrokeCells(*v);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.cells[0].x, 0);
    EXPECT_EQ(set.total, 1);
    const CellMesh& m = *v->FindCell(0, 0, 0)->mesh;
    EXPECT_EQ(m.referenceVertices.Count(), 1);
    EXPECT_EQ(m.accumulators.Count(), 1);
    EXPECT_EQ(Dirty(*v, 3, 0, 0), 0u);

    // Through a transform that moves the far cell under the pen; a node whose
    // cell is gone is still marked.
    comms::cMat4 shift = comms::cMat4::TranslationXYZ(-24, 0, 0);
    v->RemoveCell(0, 0, 0);
    CellTriSet moved;
    moved.GatherStrokeCellsTransformed(*v, shift);
    ASSERT_EQ(moved.Count(), 1);
    EXPECT_EQ(moved.cells[0].x, 3);
    EXPECT_EQ(moved.total, 0);
}

// The smoothing brush and the clean-up brush (averaging) gather the cells
// their stroke touches, and mark those without a mesh as well: a cell whose
// mesh is gone loses its stale box at the next refresh, so that picks and
// draws no longer find it.
TEST_F(SurfaceDab, SurfaceBrushStrokesDropTheStaleBoxOfACellWithoutMesh) {
    TSmooth smoothing;
    CleanClay cleanUp;
    const int method = CleanClay::CollisionAction;
    CleanClay::CollisionAction = kCleanAverage;
    for (VoxelExtension* brush : {static_cast<VoxelExtension*>(&smoothing), static_cast<VoxelExtension*>(&cleanUp)}) {
        SCOPED_TRACE(brush->GetName());
        VolumeObject* v = NewSurfaceVolume();
        CellMesh& m = MeshAt(*v, 0, 0, 0);
        Triangle(m, Vertex(m, 4, 4, 4), Vertex(m, 6, 4, 4), Vertex(m, 4, 6, 4));
        v->GetCell(1, 0, 0, true);  // its mesh went, its box stayed
        BuildOctree(*v);
        v->octree.SetNode(0, 1, 0, 0, VolumeBox{{8, 0, 0}, {16, 8, 8}});
        v->octree.Update(*v);
        CurrentVolume = v;
        paint::DabList.Clear();
        paint::BrushDab dab;
        dab.Center.Set(8, 4, 4);
        dab.Radius = 3;
        paint::DabList.AddDab(dab);
        brush->ApplyDab();
        v->RefreshSurface(false);
        const VolumeBox* box = v->octree.levels[0]->nodes.Get(KeyOf(1, 0, 0));
        ASSERT_NE(box, nullptr);
        EXPECT_LT(box->max[0], box->min[0]);
    }
    CleanClay::CollisionAction = method;
    CurrentVolume = nullptr;
}

// ---------------------------------------------------------------------------

TEST_F(SurfaceDab, FreezeSmoothingSpreadsOnlyFrozenAmounts) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Vertex(m, 4, 4, 4, 0, 0, 1 + 40000 / 65536.0f);
    Vertex(m, 5, 4, 4, 0, 0, 1);
    Vertex(m, 4, 5, 4, 0, 0, 1);
    Triangle(m, 0, 1, 2);
    CellMesh& plain = MeshAt(*v, 1, 0, 0);
    Vertex(plain, 12, 4, 4);
    CellMask cells;
    cells.Set(0, 0, 0, true);
    cells.Set(1, 0, 0, true);
    SurfaceDabPatch& p = v->surfacePatch;
    p.GatherMarkedCells(cells, true, true);
    ASSERT_EQ(p.vertices.Count(), 3);  // the unfrozen cell is skipped
    EXPECT_EQ(p.vertices[0].mask, 40000u);
    EXPECT_EQ(p.triangles.Count(), 3);

    // Strength 0: masks kept, normals set to 1 + mask / 65536.
    m.vertices[0].normal[2] = 3;
    p.SmoothFreezeInSphere(4.5f, 4.5f, 4, 3, 0, *v);
    EXPECT_EQ(p.vertices[0].mask, 40000u);
    EXPECT_NEAR(Length(m.vertices[0].normal), 1 + 40000 / 65536.0f, 2e-3f);
    // Full strength: the free neighbours take on the frozen amount.
    p.SmoothFreezeInSphere(4.5f, 4.5f, 4, 3, 1, *v);
    EXPECT_GT(p.vertices[1].mask, 20000u);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 2u);

    // A sphere without frozen vertices changes and marks nothing.
    v->cellDirty.Clear();
    p.vertices[0].mask = p.vertices[1].mask = p.vertices[2].mask = 0;
    p.SmoothFreezeInSphere(4.5f, 4.5f, 4, 3, 1, *v);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 0u);

    // A normal of length 1.5 is gathered as 32768.
    m.vertices[1].normal[2] = 1.5f;
    p.GatherMarkedCells(cells, false, false);
    EXPECT_EQ(p.vertices.Count(), 4);
    EXPECT_EQ(p.vertices[1].mask, 32768u);
}

}  // namespace
}  // namespace voxel::testing
