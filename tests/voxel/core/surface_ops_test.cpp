// Surface-mode working containers and cell operations: the small containers,
// the gathering under the stroke, the relaxation, the colour smoothing and
// the parallel gather of surface samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "comms/widgets/record_pool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/cell_set.h"
#include "voxel/tool/frame_input.h"
#include "voxel/settings/sample_gather.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/keys.h"

namespace voxel::testing {
namespace {

// ---- containers

TEST(SurfaceContainers, RecordPoolIdPoolAndKeys) {
    // At grows the pool to reach the asked index. Asking for 2000 makes count 2001, and capacity
    // rounds up to whole pages of 1024 records, hence 2048. The later jump to 5000 adds pages, and
    // a pointer taken before it must stay valid.
    comms::RecordPool32 pool;
    ASSERT_NE(pool.At(2000), nullptr);
    EXPECT_EQ(pool.count, 2001);
    EXPECT_EQ(pool.capacity, 2048);  // two pages
    EXPECT_EQ(pool.pageTableSize, 512);
    const uint8_t* first = pool.At(0);
    pool.At(5000);
    EXPECT_EQ(pool.At(0), first);  // records never move

    // Returned ids come back last in, first out, before any new one is made. The pool accepts 9
    // and 7 although it never handed them out, and its own counter still continues at 3
    // afterwards.
    IdPool ids;
    EXPECT_EQ(ids.Take(), 1);
    EXPECT_EQ(ids.Take(), 2);
    ids.Give(9);
    ids.Give(7);
    EXPECT_EQ(ids.Take(), 7);
    EXPECT_EQ(ids.Take(), 9);
    EXPECT_EQ(ids.Take(), 3);

    // FromPoints accepts the two ends in either order. The lower end becomes the origin and the
    // axis is the coordinate in which they differ, so (3,4,6) and (3,4,5) give origin (3,4,5) and
    // axis 2.
    LatticeEdge e;
    const int16_t a[3] = {3, 4, 6}, b[3] = {3, 4, 5};
    e.FromPoints(a, b);
    EXPECT_EQ(std::make_tuple(e.x, e.y, e.z, e.axis), std::make_tuple(int16_t(3), int16_t(4), int16_t(5), int16_t(2)));
    const int16_t c[3] = {2, 4, 5}, d[3] = {3, 4, 5};
    e.FromPoints(c, d);
    EXPECT_EQ(e.axis, 0);
    EXPECT_EQ(e.x, 2);

    // The key sorts its corners, so 9,2,5 and 5,9,2 both become 2,5,9 and compare equal. Compared
    // as signed numbers, 0xFFFFFFFF would be -1 and land first instead of last.
    const TriKey t(9, 2, 5), u(5, 9, 2), w(0xFFFFFFFFu, 1, 0);
    EXPECT_TRUE(t == u);
    EXPECT_EQ(t.v[0], 2u);
    EXPECT_EQ(t.v[2], 9u);
    EXPECT_EQ(w.v[2], 0xFFFFFFFFu);  // unsigned order

    // The output starts at 5 so that a zero input has to overwrite it with zeros, not merely
    // return early. The wide tolerances below allow for the approximate arithmetic of the fast
    // versions.
    comms::cVec3 out(5, 5, 5);
    FastNormalized(out, comms::cVec3(0, 0, 0));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    FastNormalized(out, comms::cVec3(0, 3, 4));
    EXPECT_NEAR(out.Length(), 1.0f, 0.003f);
    EXPECT_NEAR(comms::cVec3(1, 2, 3).FastDistance(comms::cVec3(4, 6, 3)), 5.0f, 0.2f);
}

TEST(SurfaceContainers, ScanAllOrderSkipsFreedNodes) {
    UniHash<uint32_t, uint32_t> h(3517);
    h.Add(10, 1);
    h.Add(20, 2);
    h.Add(30, 3);
    // The three entries take nodes 0, 1 and 2, and this removal frees node 0. The scan then
    // reports 1 and 2 in node order, and asking again after the end still gives -1.
    h.Remove(10, 1);
    UniHash<uint32_t, uint32_t>::Iterator it;
    h.Begin(it);
    std::vector<int> order;
    for (int i = h.NextIndex(it); i >= 0; i = h.NextIndex(it)) order.push_back(i);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(h.NextIndex(it), -1);
}

TEST(SurfaceContainers, EditMeshBuildsItsTablesEmpty) {
    SurfaceEditMesh m;
    EXPECT_EQ(m.treeNodes.elementSize, int(sizeof(FaceTreeNode)));
    EXPECT_EQ(m.treeNodes.elementsPerBlock, 256);
    EXPECT_EQ(m.edgeFaces.BucketCount(), 3517u);
    // The bucket count is already fixed while the bucket array does not exist yet, so an empty
    // mesh has to be told apart by HasBuckets and not by BucketCount.
    EXPECT_FALSE(m.edgeFaces.HasBuckets());
    EXPECT_EQ(m.edgeFaces.defaultValue.quality, 0.0f);
    for (uint32_t buckets : {m.vertexCells.BucketCount(), m.auxTable.BucketCount(), m.vertexCellCoords.BucketCount(),
                             m.edgeSplitVertices.BucketCount(), m.vertexColours.BucketCount()})
        EXPECT_EQ(buckets, 3517u);
    EXPECT_FALSE(m.vertexColours.HasBuckets());
    EXPECT_EQ(m.volume, nullptr);
    EXPECT_EQ(m.faceTreeRoot, nullptr);
    EXPECT_EQ(m.vertexTree, nullptr);
    EXPECT_EQ(m.faces.Count(), 0);
    CellTriSet set;
    EXPECT_EQ(set.weldTable.BucketCount(), 31773u);
    EXPECT_EQ(set.total, 0);
}

TEST(SurfaceContainers, MaskValueRules) {
    struct Case {
        int binary, stored, value, expect;
    };
    // With the switch off, 1 is a reserved mark: writing 1 over 0 leaves 0, and writing 500 over 1
    // leaves 1, while 500 replaces 7. With it on, a differing nonzero value is stored as 1 (500
    // over 0, 2 over 3), zero clears the mark, and writing the value already stored leaves it, so
    // 500 stays 500.
    const Case cases[] = {
        {0, 0, 1, 0},     {0, 1, 1, 1},     {0, 1, 500, 1},  {0, 7, 500, 500},
        {1, 0, 500, 1},   {1, 500, 500, 500}, {1, 1, 0, 0},  {1, 3, 2, 1},
    };
    const int keep = paint::HideMaskMode;
    // The switch is the paint hide tool's marking or the voxel tool's mode 54.
    for (bool fromMode : {false, true}) {
        for (const Case& c : cases) {
            // Only one of the two switches is raised in a pass, which shows that either one alone
            // selects the binary rules.
            paint::HideMaskMode = fromMode ? 0 : c.binary;
            RetopoGuideDabs = fromMode && c.binary;
            CellVertex v{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, uint16_t(c.stored)};
            v.SetMaskValue(c.value);
            EXPECT_EQ(v.freeze, c.expect) << fromMode << " " << c.binary << " " << c.stored << " " << c.value;
        }
    }
    // Both switches are globals that outlive the test. The loop uses EXPECT, which does not return
    // on failure, so these lines are still reached after a mismatch.
    paint::HideMaskMode = keep;
    RetopoGuideDabs = false;
}

// ---- cell operations

class SurfaceOps : public SurfaceScene {
protected:
    void SetUp() override {
        SurfaceScene::SetUp();
        // The dab list is global, so it is emptied on both sides of a test; a leftover dab would
        // widen the area that GatherCells collects.
        paint::DabList.Clear();
    }
    void TearDown() override {
        paint::DabList.Clear();
        SurfaceScene::TearDown();
    }
    // A fan of three triangles round a centre vertex lifted to height h; the
    // ring is fully frozen (held), the centre gets the given mask.
    static CellMesh& Fan(VolumeObject& v, float h, uint16_t centreMask) {
        CellMesh& m = MeshAt(v, 0, 0, 0);
        // The centre is added first because the tests read it as vertices[0]. The ring averages to
        // (2, 2, 0), straight below the centre, so a full relaxation step changes only z, from h
        // to 0.
        const int c = Vertex(m, 2, 2, h, 0, 0, 1, centreMask);
        const int a = Vertex(m, 1, 1, 0, 0, 0, 1, 65535);
        const int b = Vertex(m, 4, 2, 0, 0, 0, 1, 65535);
        const int d = Vertex(m, 1, 3, 0, 0, 0, 1, 65535);
        Triangle(m, c, a, b);
        Triangle(m, c, b, d);
        Triangle(m, c, d, a);
        return m;
    }
};

TEST_F(SurfaceOps, RelaxPassCount) {
    // The count is not plain rounding: 2 already gives 3 passes and 3 gives no more, while an
    // amount of 0 still runs one.
    const std::pair<float, int> cases[] = {{1.0f, 1}, {1.5f, 2}, {2.0f, 3}, {3.0f, 3}, {0.0f, 1}, {3.6f, 4}};
    for (auto [amount, passes] : cases) EXPECT_EQ(CellTriSet::RelaxPasses(amount), passes) << amount;
}

TEST_F(SurfaceOps, RelaxMovesByMask) {
    struct Case {
        uint16_t mask;
        float expectZ;
    };
    // A free vertex (mask 0) moves fully (three neighbours: degree weight 1);
    // full freezing and hiding hold it; half freezing lands in between:
    // x = 32768 / 65535, w = (1.1 * (1 - x^2))^2.
    const float x = 32768.0f / 65535.0f, w = 1.1f * (1 - x * x);
    // In numbers, w is about 0.825 and w * w about 0.681, so the centre ends near z = 0.958. For
    // mask 0 the same formula would give 1.21 and overshoot the ring, so the expected 0 requires
    // the weight to stop at 1.
    const float half = 3.0f * (1.0f - w * w);
    // Mask 1 is the hidden mark and not a very light freeze. By the formula it would move almost
    // freely, yet it has to stay at 3.
    const Case cases[] = {{0, 0.0f}, {65535, 3.0f}, {1, 3.0f}, {32768, half}};
    for (const Case& c : cases) {
        Reset();
        VolumeObject* v = NewSurfaceVolume();
        CellMesh& m = Fan(*v, 3.0f, c.mask);
        CellTriSet set;
        set.volume = v;
        set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
        set.Relax(1.0f, 0.0f, nullptr);
        EXPECT_NEAR(m.vertices[0].position[2], c.expectZ, 1e-5f) << c.mask;
        EXPECT_NEAR(m.vertices[0].position[0], 2.0f, 1e-5f);
        for (int i = 0; i < m.vertices.Count(); ++i)
            for (float n : m.vertices[i].normal) EXPECT_TRUE(std::isfinite(n));
        // The rebuilt normal keeps the freeze in its length.
        EXPECT_NEAR(Length(m.vertices[0].normal), 1.0f + c.mask / 65535.0f, 0.01f);
    }
}

TEST_F(SurfaceOps, RelaxSurvivesDegenerateAndNaN) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = Fan(*v, 3.0f, 0);
    // The bad normal sits on a ring vertex, and the triangle below repeats that vertex three
    // times, so it has no area and no direction of its own. Neither may spread into a position.
    m.vertices[1].normal[0] = NAN;
    Triangle(m, 1, 1, 1);  // degenerate
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    set.Relax(2.0f, 1.0f, nullptr);
    for (int i = 0; i < m.vertices.Count(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(m.vertices[i].position[k]));
}

TEST_F(SurfaceOps, RelaxFilterHoldsOtherVertices) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = Fan(*v, 3.0f, 0);
    // The filter is keyed by masked vertex ids and not by indices into the mesh, so the ids must
    // be assigned before it is filled.
    v->AssignVertexIds();
    UniHash<uint32_t, UniNoValue> filter(31);
    filter.Add(m.vertexIds[1] & kVertexIdMask, UniNoValue{});  // a ring vertex only
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    // The centre has mask 0 and would drop to 0 without the filter. The one listed vertex is fully
    // frozen, so nothing in the fan should move.
    set.Relax(1.0f, 0.0f, &filter);
    EXPECT_FLOAT_EQ(m.vertices[0].position[2], 3.0f);
}

TEST_F(SurfaceOps, GatherCellsUnderStrokeWithMargin) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& near = MeshAt(*v, 0, 0, 0);
    Triangle(near, Vertex(near, 1, 1, 1), Vertex(near, 2, 1, 1), Vertex(near, 1, 2, 1));
    CellMesh& far = MeshAt(*v, 3, 0, 0);
    Triangle(far, Vertex(far, 25, 1, 1), Vertex(far, 26, 1, 1), Vertex(far, 25, 2, 1));
    BuildOctree(*v);
    paint::BrushDab dab;
    dab.Center.Set(1.5f, 1.5f, 1.0f);
    dab.Radius = 1.0f;
    paint::DabList.AddDab(dab);
    CellTriSet set;
    // Radius plus margin is 1.5 here, while the far triangle begins 23.5 away in x, so only the
    // near cell is taken.
    set.GatherCells(*v, 0.5f);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.cells[0].x, 0);
    // Gathering also prepares each cell it takes, with one reference vertex and one accumulator
    // per mesh vertex, and marks it dirty. A cell outside the reach keeps its flags at 0.
    EXPECT_EQ(near.referenceVertices.Count(), 3);
    EXPECT_EQ(near.accumulators.Count(), 3);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 2u);
    EXPECT_EQ(Dirty(*v, 3, 0, 0), 0u);
    set.GatherCells(*v, 40.0f);  // the margin reaches the far cell too
    // The near cell was gathered by the first call as well, so a count of 2 instead of 3 shows
    // that a repeated gather does not list it twice.
    EXPECT_EQ(set.Count(), 2);
}

// ---- colour smoothing

class ColourSmooth : public SurfaceOps {
protected:
    int layer = 0;
    bool channels[4];
    void SetUp() override {
        SurfaceOps::SetUp();
        // The channel switches are global options that the tests change, so all four are saved
        // here and put back in TearDown.
        std::copy(ui::opt::EnableChannels, ui::opt::EnableChannels + 4, channels);
        ui::opt::EnableChannels[1] = ui::opt::EnableChannels[3] = true;
        scene::AppScene.Clear(false);
        layer = paint::AddLayer(scene::AppScene, true, -1, -1);
    }
    void TearDown() override {
        scene::AppScene.Clear(false);
        std::copy(channels, channels + 4, ui::opt::EnableChannels);
        SurfaceOps::TearDown();
    }
    // A strip of two triangles: vertex 0 at the origin, the others around it.
    CellMeshLayer& Strip(VolumeObject& v, const std::vector<uint32_t>& colours) {
        CellMesh& m = MeshAt(v, 0, 0, 0);
        // The colours are assigned by vertex index, so this order matters. The distances from the
        // origin are 0, 1, 1 and about 1.41, which the radius tests rely on.
        const int a = Vertex(m, 0, 0, 0), b = Vertex(m, 1, 0, 0), c = Vertex(m, 0, 1, 0), d = Vertex(m, 1, 1, 0);
        Triangle(m, a, b, c);
        Triangle(m, b, d, c);
        BuildOctree(v);
        CellMeshLayer* l = m.GetLayer(layer);
        // The loop writes entries 0 to 3 in place without growing the list, so the layer is
        // fetched only after all four vertices exist. Callers must pass at least four colours.
        for (int i = 0; i < 4; ++i) l->Colors[i] = colours[size_t(i)];
        return *l;
    }
};

TEST_F(ColourSmooth, StrengthZeroAndRadiusKeepColours) {
    const std::vector<uint32_t> colours = {0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u};
    VolumeObject* v = NewSurfaceVolume();
    CellMeshLayer& l = Strip(*v, colours);
    // Radius 5 covers the whole strip, so only the zero strength can be what keeps the colours.
    v->SmoothColors(0, 0, 0, 5, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.Colors[i], colours[size_t(i)]);
    // Vertex 1 lies exactly at the radius: kept; vertex 0 changes.
    v->SmoothColors(0, 0, 0, 1, 1);
    EXPECT_EQ(l.Colors[1], colours[1]);
    EXPECT_EQ(l.Colors[2], colours[2]);
    EXPECT_NE(l.Colors[0], colours[0]);
    float c[4];
    paint::UnpackColor(l.Colors[0], c);
    // Every vertex that feeds the average has alpha 255, so the smoothed alpha must come out at
    // exactly 255.
    EXPECT_EQ(c[3], 255.0f);
    EXPECT_GT(c[2], 0.0f);    // took red from its neighbour along the edge
    EXPECT_LT(c[0], 255.0f);  // and gave up some of its blue
}

TEST_F(ColourSmooth, TransparentNeighbourhoodKeepsAlphaZero) {
    // The alpha bytes are all zero while the colour bytes differ, so an average weighted by alpha
    // would have a total weight of zero.
    const std::vector<uint32_t> colours = {0x000000FFu, 0x00FF0000u, 0x0000FF00u, 0x00000000u};
    VolumeObject* v = NewSurfaceVolume();
    CellMeshLayer& l = Strip(*v, colours);
    v->SmoothColors(0, 0, 0, 3, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(l.Colors[i] >> 24, 0u) << i;
}

TEST_F(ColourSmooth, ChannelSwitchesAndNoLayer) {
    const std::vector<uint32_t> colours = {0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u};
    VolumeObject* v = NewSurfaceVolume();
    CellMeshLayer& l = Strip(*v, colours);
    ui::opt::EnableChannels[1] = false;
    ui::opt::EnableChannels[3] = false;
    v->SmoothColors(0, 0, 0, 3, 1);
    EXPECT_EQ(l.Colors[0], colours[0]);
    EXPECT_EQ(l.Specular.Count(), 0);  // no second list made from zeros
    // The channel is switched on again so that the missing layer is the only reason left for the
    // colours to stay unchanged.
    ui::opt::EnableChannels[1] = true;
    scene::AppScene.CurrentLayerId = layer + 100;  // a layer that does not exist
    v->SmoothColors(0, 0, 0, 3, 1);
    EXPECT_EQ(l.Colors[0], colours[0]);
}

// ---- parallel gather of surface samples

class SampleGatherTest : public SurfaceOps {};

TEST_F(SampleGatherTest, ParallelEqualsSerialAndRepairsNaN) {
    VolumeObject* v = NewSurfaceVolume();
    std::vector<CellKey> keys;
    for (int cx = 0; cx < 6; ++cx)
        for (int cy = 0; cy < 6; ++cy) {
            CellMesh& m = MeshAt(*v, cx, cy, 0);
            // Each cell gets a 5 by 4 grid of vertices, but its triangle uses only the first
            // three. The gather is expected to visit all 20, whether or not a triangle refers to
            // them.
            for (int i = 0; i < 20; ++i)
                Vertex(m, float(cx * 8 + i % 5), float(cy * 8 + i / 5), 0.5f, 0, 0.6f, 0.8f);
            Triangle(m, 0, 1, 2);
            keys.push_back({cx, cy, 0});
        }
    // A NaN normal in cell (0, 0): vertex 3 gets vertex 2's normal.
    CellMesh& first = *v->FindCell(0, 0, 0)->mesh;
    first.vertices[3].normal[0] = NAN;
    // The value 0.25 differs from the 0.6 of the other normals, so a repaired vertex 3 shows which
    // vertex it was copied from.
    first.vertices[2].normal[1] = 0.25f;
    DynArray<CellKey> cells;
    for (const CellKey& k : keys) cells.Add(k);
    // Key 7 is cell (1, 1), which lies under the centre with all 20 vertices inside the inner
    // radius, so dropping the repeat would change both the list and the sum.
    cells.Add(keys[7]);  // listed twice: counted twice

    const comms::cVec3 c(10, 10, 0);
    // Both limits are squared distances, standing for radii of 18 and 6. Vertex 3 of cell (0, 0)
    // has a squared distance of 149.25, so it falls between them: its NaN normal is listed but
    // stays out of the sum.
    const float outer = 18 * 18, inner = 6 * 6;
    // The serial reference, before the repair changes the mesh.
    std::vector<std::tuple<float, float, float>> serial;
    comms::cVec3 serialSum(0, 0, 0);
    for (int n = 0; n < cells.Count(); ++n) {
        CellMesh& m = *v->FindCell(cells[n].x, cells[n].y, cells[n].z)->mesh;
        for (int i = 0; i < m.vertices.Count(); ++i) {
            const comms::cVec3 p(m.vertices[i].position[0], m.vertices[i].position[1], m.vertices[i].position[2]);
            const float d2 = p.DistanceSq(c);
            if (!(d2 < outer)) continue;
            serial.emplace_back(p.x, p.y, p.z);
            if (d2 < inner && std::isfinite(m.vertices[i].normal[0]))
                serialSum = serialSum + comms::cVec3(m.vertices[i].normal[0], m.vertices[i].normal[1],
                                                     m.vertices[i].normal[2]);
        }
    }
    DynArray<comms::cVec3> positions, normals;
    comms::cVec3 sum(0, 0, 0);
    RunSurfaceSampleGather(*v, cells, c, outer, inner, false, positions, normals, sum);
    std::vector<std::tuple<float, float, float>> parallel;
    for (int i = 0; i < positions.Count(); ++i) parallel.emplace_back(positions[i].x, positions[i].y, positions[i].z);
    // The parallel run promises no order, so both lists are sorted before comparison. The sums get
    // a tolerance because adding floats in another order rounds differently.
    std::sort(serial.begin(), serial.end());
    std::sort(parallel.begin(), parallel.end());
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(normals.Count(), positions.Count());
    EXPECT_NEAR(sum.x, serialSum.x, 1e-3f);
    EXPECT_NEAR(sum.y, serialSum.y, 1e-3f);
    EXPECT_NEAR(sum.z, serialSum.z, 1e-3f);
    // The accumulators are shared global state and must be empty again once the run has merged
    // them.
    EXPECT_EQ(GatherAccumulators.Count(), 0);
    EXPECT_FLOAT_EQ(first.vertices[3].normal[1], 0.25f);  // vertex 2's normal
    EXPECT_TRUE(std::isfinite(first.vertices[3].normal[0]));
    int nanNormals = 0;
    for (int i = 0; i < normals.Count(); ++i) nanNormals += std::isnan(normals[i].x);
    EXPECT_EQ(nanNormals, 1);  // listed as read, not summed
}

TEST_F(SampleGatherTest, StrictRadiusAndEmptyList) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Vertex(m, 3, 0, 0);
    Vertex(m, 2.9f, 0, 0);
    Triangle(m, 0, 1, 0);
    DynArray<CellKey> cells;
    DynArray<comms::cVec3> positions, normals;
    comms::cVec3 sum(0, 0, 0);
    // An empty cell list must leave the outputs as they were: no positions and a zero sum.
    RunSurfaceSampleGather(*v, cells, comms::cVec3(0, 0, 0), 9, 9, false, positions, normals, sum);
    EXPECT_EQ(positions.Count(), 0);
    EXPECT_EQ(sum.z, 0.0f);
    cells.Add(CellKey{0, 0, 0});
    cells.Add(CellKey{5, 5, 5});  // missing cell
    // Both limits are 9, so whatever is listed is also summed. The vertex at 2.9 has a squared
    // distance of 8.41 and passes, the one at 3 has exactly 9 and does not, and the missing cell
    // is skipped.
    RunSurfaceSampleGather(*v, cells, comms::cVec3(0, 0, 0), 9, 9, false, positions, normals, sum);
    ASSERT_EQ(positions.Count(), 1);  // the vertex at exactly 3 is not gathered
    EXPECT_FLOAT_EQ(positions[0].x, 2.9f);
    EXPECT_FLOAT_EQ(sum.z, 1.0f);
}

}  // namespace
}  // namespace voxel::testing
