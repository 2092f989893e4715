// Surface-mode edits of whole volumes: the hide and freeze masks, the split
// of dense cells, the shell and the hole statistics.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "paint/tools/tool_registry.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/support/modal_answers.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/surface_holes.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using SurfaceEdit = SurfaceScene;

// In these cases 1 means hidden and larger values are degrees of freeze. With the mode off, a
// write of 1 to a free vertex is stored as 0 and a hidden vertex keeps its 1 even when 65535 is
// written. With the mode on, writing 300 to a free vertex hides it, writing the value it already
// has changes nothing, and 0 frees it.
TEST(SurfaceMask, StoreRuleWithAndWithoutHideMode) {
    struct Case {
        int hideMode;
        uint16_t before;
        int value;
        uint16_t after;
    } cases[] = {
        {0, 0, 1, 0},         {0, 0, 40000, 40000}, {0, 1, 65535, 1}, {0, 500, 0, 0},
        {1, 0, 300, 1},       {1, 300, 300, 300},   {1, 1, 0, 0},     {1, 200, 0, 0},
    };
    for (const Case& c : cases) {
        paint::HideMaskMode = c.hideMode;
        CellVertex v{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, c.before};
        v.SetMaskValue(c.value);
        EXPECT_EQ(v.freeze, c.after) << c.hideMode << " " << c.before << " " << c.value;
    }
    // The mode is a global, so it goes back to 0 for the tests that follow.
    paint::HideMaskMode = 0;
}

// A vertex carries its freeze twice, in the freeze field and in the length of its normal, which is
// 1 + freeze / 65535. The three vertices start at lengths 1, 1.5 and 2 to match masks of 0, 32767
// and 65535. Hiding overwrites the mask with 1, so the earlier amounts are lost and unhiding gives
// 0 for each vertex, with the normals back at length 1.
TEST_F(SurfaceEdit, HideThenUnhideFreesEveryVertexWithUnitNormals) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Vertex(m, 0, 0, 0, 0, 0, 1.0f);
    Vertex(m, 1, 0, 0, 0, 0, 1.5f, 32767);
    Vertex(m, 0, 1, 0, 0, 0, 2.0f, 65535);
    GetVoxelTool().HideSurfaceVertices(-1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.vertices[i].freeze, 1);
    EXPECT_NE(v->FindCell(0, 0, 0)->backup, nullptr);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 2u);
    GetVoxelTool().UnhideSurfaceVertices(-1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.vertices[i].freeze, 0);
        EXPECT_NEAR(Length(m.vertices[i].normal), 1.0f, 1e-3f);
    }
}

// Inversion stores 65535 - freeze, with two exceptions around the hidden value 1. A hidden vertex
// stays hidden, and 65534, which would turn into 1 and so read as hidden, is stored as 0.
TEST_F(SurfaceEdit, InvertFreezeAndFreezeFromLayer) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (uint16_t mask : {0, 65535, 1, 65534}) Vertex(m, 0, 0, 0, 0, 0, 1, mask);
    GetVoxelTool().InvertSurfaceFreeze(true);
    const uint16_t inverted[] = {65535, 0, 1, 0};  // a freeze of 1 cannot be stored
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.vertices[i].freeze, inverted[i]) << i;
    // The normals follow the new masks: 65535 gives length 1 + 65535 / 65535 = 2, and 0 gives
    // length 1.
    EXPECT_NEAR(Length(m.vertices[0].normal), 2.0f, 2e-3f);
    EXPECT_NEAR(Length(m.vertices[1].normal), 1.0f, 2e-3f);

    // Layer 5 with alphas 255, 128, (hidden), 0; a second cell without the layer.
    CellMeshLayer* layer = m.GetLayer(5);
    // Alpha is the top byte of each colour. 0x80 is 128 and freezes to 128 * 256 = 32768, while
    // 255 gives the full 65535 and not 65280. The third vertex is opaque in the layer but hidden
    // in the mesh, so its 1 stays.
    const uint32_t colours[] = {0xFF123456u, 0x80FFFFFFu, 0xFF000000u, 0x00FFFFFFu};
    for (int i = 0; i < 4; ++i) layer->Colors[i] = colours[i];
    CellMesh& plain = MeshAt(*v, 1, 0, 0);
    Vertex(plain, 9, 0, 0, 0, 0, 1, 40000);
    GetVoxelTool().FreezeSurfaceFromLayer(5, false);
    const uint16_t fromLayer[] = {65535, 32768, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.vertices[i].freeze, fromLayer[i]) << i;
    EXPECT_NEAR(Length(m.vertices[1].normal), 1 + 32768 / 65535.0f, 2e-3f);
    // A cell without the layer counts as alpha 0: its old freeze of 40000 is cleared here, and the
    // inverted call below freezes it fully.
    EXPECT_EQ(plain.vertices[0].freeze, 0);
    GetVoxelTool().FreezeSurfaceFromLayer(5, true);
    EXPECT_EQ(m.vertices[0].freeze, 0);
    EXPECT_EQ(m.vertices[3].freeze, 65535);
    EXPECT_EQ(plain.vertices[0].freeze, 65535);
}

// The selector -3 reaches the second volume only; the first one gets neither a new mask nor a
// backup.
TEST_F(SurfaceEdit, SelectorNamesOneShownVolume) {
    VolumeObject* first = NewSurfaceVolume();
    VolumeObject* second = NewSurfaceVolume();
    CellMesh& a = MeshAt(*first, 0, 0, 0);
    CellMesh& b = MeshAt(*second, 0, 0, 0);
    Vertex(a, 0, 0, 0);
    Vertex(b, 0, 0, 0);
    GetVoxelTool().FreezeSurfaceVertices(-3);
    EXPECT_EQ(a.vertices[0].freeze, 0);
    EXPECT_EQ(b.vertices[0].freeze, 65535);
    EXPECT_NEAR(Length(b.vertices[0].normal), 2.0f, 2e-3f);
    EXPECT_EQ(first->FindCell(0, 0, 0)->backup, nullptr);

    second->visible = 0;
    GetVoxelTool().HideSurfaceVertices(-3);
    // Hiding would have stored 1, so the unchanged 65535 shows that the selector skips a volume
    // that is not visible.
    EXPECT_EQ(b.vertices[0].freeze, 65535);
    // Unfreezing takes every shown volume, in surface mode or not.
    second->visible = 1;
    second->surfaceMode = 0;
    GetVoxelTool().UnfreezeSurfaceVertices();
    EXPECT_EQ(b.vertices[0].freeze, 0);
}

// Both calls bring normals back to the length their freeze asks for. ClearSurfaceFreeze looks
// through the volume and leaves alone a cell with nothing to correct, without a mark or a backup,
// while FinishDabPatch works on the cells listed in the patch.
TEST_F(SurfaceEdit, ClearFreezeAndFinishDabPatch) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& frozen = MeshAt(*v, 0, 0, 0);
    Vertex(frozen, 0, 0, 0, 0, 0, 1.5f, 0);  // freed mask, long normal
    Vertex(frozen, 1, 0, 0, 0, 0, 1, 1);     // hidden stays hidden
    CellMesh& free = MeshAt(*v, 1, 0, 0);
    Vertex(free, 9, 0, 0);
    v->ClearSurfaceFreeze();
    EXPECT_NEAR(Length(frozen.vertices[0].normal), 1.0f, 1e-3f);
    EXPECT_EQ(frozen.vertices[1].freeze, 1);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 2u);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 0u);
    EXPECT_EQ(v->FindCell(1, 0, 0)->backup, nullptr);

    // The patch's cell list is filled by hand in place of a real dab. The call shortens the normal
    // from 3 to 1, marks the cell with 1 where ClearSurfaceFreeze marked with 2, and empties the
    // list.
    free.vertices[0].normal[2] = 3;
    v->surfacePatch.cells.Add(KeyOf(1, 0, 0), 1u);
    v->FinishDabPatch(v->surfacePatch, true);
    EXPECT_NEAR(Length(free.vertices[0].normal), 1.0f, 1e-3f);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 1u);
    EXPECT_EQ(v->surfacePatch.cells.NodesInUse(), 0);
}

// ---------------------------------------------------------------------------

// A mesh of n vertices on a line of triangles (i, i+1, i+2), spread over
// the cell's box.
void FillDense(CellMesh& m, int n) {
    // n must be at least 2, since the step divides by n - 1, and at most 65536, since the indices
    // are 16 bit. Ids start at 1, and only the first vertex carries the lattice edge bit.
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1) * 8;
        CellVertex v{{t, float(i % 2) * 8, float(i % 3) * 4}, {0, 0, 1}, kNoLatticeEdge, 0};
        m.vertices.Add(v);
        m.vertexIds.Add(uint32_t(i + 1) | (i == 0 ? kLatticeEdgeIdBit : 0u));
    }
    // A strip of n vertices gives n - 2 triangles: 598 for 600 vertices and 599 for 601.
    for (int i = 0; i + 2 < n; ++i)
        for (int k = 0; k < 3; ++k) m.indices.Add(uint16_t(i + k));
}

// Bits 0, 1 and 2 of c pick the upper half along x, y and z. All eight children have to exist, but
// a child that received no triangles may lack a mesh.
int ChildTriangles(VolumeObject& v, int32_t x, int32_t y, int32_t z) {
    int total = 0;
    for (int c = 0; c < 8; ++c) {
        VoxelCell* cell = v.FindCell(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1));
        EXPECT_NE(cell, nullptr);
        if (cell && cell->mesh) total += cell->mesh->indices.Count() / 3;
    }
    return total;
}

// The limit is tested from both sides: a cell with 600 vertices stays whole and one with 601 is
// split.
TEST_F(SurfaceEdit, DenseCellsSplitIntoTheirOctants) {
    VolumeObject* v = NewSurfaceVolume();
    FillDense(MeshAt(*v, 1, 5, 2), 600);
    FillDense(MeshAt(*v, 3, 5, 2), 601);
    FillDense(MeshAt(*v, 1, -5, 2), 601);
    for (auto [x, y] : {std::pair{1, 5}, {3, 5}, {1, -5}}) v->GetCell(x, y, 2, false, true);
    v->SplitDenseSurfaceCells();

    EXPECT_EQ(v->FindCell(1, 5, 2)->mesh->indices.Count(), 598 * 3);  // 600: stays
    // A child's coordinates are twice the parent's plus the octant bits, with y also moved
    // 0x200000 away from zero. This keeps children apart from ordinary cells: parent (3, 5, 2)
    // starts its children at (6, 10 + 0x200000, 4), and parent y = -5 leads to -10 - 0x200000,
    // which is -y.
    const int32_t y = 10 + 0x200000;
    EXPECT_EQ(v->FindCell(2, y, 4), nullptr);
    CellMesh& parent = *v->FindCell(3, 5, 2)->mesh;
    // The parent keeps its vertices and loses only its triangles, so the surface is not held
    // twice.
    EXPECT_EQ(parent.indices.Count(), 0);
    EXPECT_EQ(parent.vertices.Count(), 601);
    // All 599 triangles are found again in the children, so none is lost or doubled where the
    // strip is cut.
    EXPECT_EQ(ChildTriangles(*v, 6, y, 4), 599);
    EXPECT_EQ(ChildTriangles(*v, 2, -y, 4), 599);
    // Every child vertex keeps its id; the ends of the open edges are marked.
    for (int c = 0; c < 8; ++c) {
        VoxelCell* cell = v->FindCell(6 + (c & 1), y + ((c >> 1) & 1), 4 + ((c >> 2) & 1));
        if (!cell->mesh) continue;
        const CellMesh& m = *cell->mesh;
        ASSERT_EQ(m.vertexIds.Count(), m.vertices.Count());
        EXPECT_EQ(m.baseVertices.Count(), m.vertices.Count());
        EXPECT_EQ(m.referenceVertices.Count(), 0);
        int open = 0;
        for (int i = 0; i < m.vertexIds.Count(); ++i) open += (m.vertexIds[i] & kLatticeEdgeIdBit) != 0;
        // Only the very first vertex had the bit before the split, so a child without that vertex
        // can have it only from the cut.
        if (m.indices.Count() > 0) EXPECT_GT(open, 0);
    }
}

TEST_F(SurfaceEdit, CentroidAtTheCentreGoesToOctantSeven) {
    VolumeObject* v = NewSurfaceVolume();
    // The centroid is (0 + 3 + 1.5) / 3 = 1.5 on each axis. The filler brings the count to 3 + 598
    // = 601, the smallest that is split.
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Vertex(m, 0, 0, 0);
    Vertex(m, 3, 3, 3);
    Vertex(m, 1.5f, 1.5f, 1.5f);
    for (int i = 3; i <= 600; ++i) Vertex(m, 1, 2, 1);  // unused filler
    for (int i = 0; i < m.vertices.Count(); ++i) m.vertexIds.Add(uint32_t(i + 1));
    Triangle(m, 0, 1, 2);
    Triangle(m, 0, 1, 900);  // a damaged triangle is left out
    // The set is filled by hand with this one cell, so the split runs without a gathering pass.
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    set.SplitDenseCells();
    const CellMesh* child = v->FindCell(0, 0x200000, 0)->mesh;
    ASSERT_NE(child, nullptr);
    // A child takes only the vertices its triangles use, here 3 of the 601, and numbers them anew
    // from 0.
    EXPECT_EQ(child->vertices.Count(), 3);
    EXPECT_EQ(child->indices.Count(), 3);
    // A lone triangle has three open edges, so each of its vertices gets the bit on top of its old
    // id.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(child->vertexIds[i], uint32_t(i + 1) | kLatticeEdgeIdBit);
    EXPECT_NE(v->FindCell(1, 0x200001, 1), nullptr);  // created and backed up even without triangles
    EXPECT_NE(v->FindCell(1, 0x200001, 1)->backup, nullptr);
    // Marked as a mesh edit, which the refresh at the end consumes by
    // storing the cell's bounds.
    EXPECT_EQ(Dirty(*v, 1, 0x200001, 1), 0u);
    EXPECT_NE(v->octree.levels[0]->nodes.Get(KeyOf(1, 0x200001, 1)), nullptr);
}

// ---------------------------------------------------------------------------

TEST_F(SurfaceEdit, ShellOfAnOpenSquareAcrossTwoCells) {
    VolumeObject* v = NewSurfaceVolume();
    // Triangle (a, b, c) in cell 0 and (a, c, d) in cell 1; a and c lie on
    // lattice edges, so the two cells share them.
    const uint16_t edgeA = 8 + 729, edgeC = 8 + 9 * 4 + 729;
    CellMesh& m0 = MeshAt(*v, 0, 0, 0);
    Vertex(m0, 8, 0.5f, 0, 0, 0, 1.5f, 32768, edgeA);
    Vertex(m0, 4, 0, 0);
    Vertex(m0, 8, 4.5f, 0, 0, 0, 1, 0, edgeC);
    Triangle(m0, 0, 1, 2);
    CellMesh& m1 = MeshAt(*v, 1, 0, 0);
    Vertex(m1, 8, 0.5f, 0, 0, 0, 1.5f, 32768, edgeA - 8);
    Vertex(m1, 8, 4.5f, 0, 0, 0, 1, 0, edgeC - 8);
    Vertex(m1, 12, 4, 0);
    Triangle(m1, 0, 1, 2);

    v->MakeShell(2.0f);
    // The 2 triangles get 2 copies, and the 4 outer edges get 2 strip triangles each: 2 + 2 + 8 =
    // 12. The diagonal from a to c lies between the two cells and gets no strip; if a and c were
    // not matched across the cells, it would count as open on both sides and the total would be
    // 16.
    EXPECT_EQ(m0.indices.Count() / 3 + m1.indices.Count() / 3, 12);
    ASSERT_EQ(m0.vertices.Count(), 6);
    ASSERT_EQ(m1.vertices.Count(), 6);
    // The shared vertex has one new id in both cells.
    EXPECT_EQ(m0.vertexIds[3], m1.vertexIds[3]);
    EXPECT_EQ(m0.vertexIds[5], m1.vertexIds[4]);
    EXPECT_NE(m0.vertexIds[3] & kVertexIdMask, m0.vertexIds[0] & kVertexIdMask);
    // The copy of the frozen vertex: moved by the thickness, its normal's
    // length kept and turned round.
    const CellVertex& copy = m0.vertices[3];
    // The normal is 1.5 long but the copy moves by 2 and not by 3, so the offset uses the
    // direction alone.
    EXPECT_FLOAT_EQ(copy.position[2], 2.0f);
    EXPECT_FLOAT_EQ(copy.normal[2], -1.5f);
    EXPECT_EQ(copy.freeze, 32768);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 2u);
}

// The proxy check comes before any change: one message is shown and the mesh keeps its three
// vertices.
TEST_F(SurfaceEdit, ShellOfAProxyVolumeOnlyWarns) {
    VolumeObject* v = NewSurfaceVolume();
    v->proxy = 1;
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Vertex(m, 0, 0, 0);
    Vertex(m, 1, 0, 0);
    Vertex(m, 0, 1, 0);
    Triangle(m, 0, 1, 2);
    testing_support::ModalAnswers answers({1});
    v->MakeShell(1.0f);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |ProxyWarning");
    EXPECT_EQ(m.vertices.Count(), 3);
}

TEST_F(SurfaceEdit, ShellSkipsWhatIndicesCannotHold) {
    VolumeObject* v = NewSurfaceVolume();
    // Doubling would need indices past 65535: the cell stays single.
    CellMesh& big = MeshAt(*v, 0, 0, 0);
    // Doubling 32769 vertices gives 65538, with a highest index of 65537. 32768 would be the
    // largest count that still fits.
    for (int i = 0; i < 32769; ++i) Vertex(big, float(i % 8), float(i / 8 % 8), 1);
    Triangle(big, 0, 1, 2);
    // A damaged triangle is left out; the good one gets its copy and strips.
    CellMesh& small = MeshAt(*v, 2, 0, 0);
    Vertex(small, 16, 0, 0);
    Vertex(small, 17, 0, 0);
    Vertex(small, 16, 1, 0);
    Triangle(small, 0, 1, 2);
    Triangle(small, 0, 1, 5);
    v->MakeShell(1.0f);
    EXPECT_EQ(big.vertices.Count(), 32769);
    EXPECT_EQ(big.indices.Count(), 3);
    EXPECT_EQ(small.vertices.Count(), 6);
    // The counts are the 2 triangles already there, the damaged one included, 1 copy of the good
    // one and 2 strip triangles for each of its 3 open edges: 9 triangles or 27 indices.
    EXPECT_EQ(small.indices.Count(), 3 * (2 + 1 + 6));
}

// ---------------------------------------------------------------------------

// A fan of n triangles around a centre: one boundary loop of n edges.
void Fan(CellMesh& m, int n, float z) {
    // Indices start from what Add returns, so several fans can stand in one mesh without sharing
    // vertices.
    const int centre = m.vertices.Add(CellVertex{{4, 4, z}, {0, 0, 1}, kNoLatticeEdge, 0});
    const int first = m.vertices.Count();
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        m.vertices.Add(CellVertex{{4 + 3 * std::cos(a), 4 + 3 * std::sin(a), z}, {0, 0, 1}, kNoLatticeEdge, 0});
    }
    // The modulo closes the ring. Each spoke is then used by two triangles and each rim edge by
    // one, which leaves exactly the n rim edges open.
    for (int i = 0; i < n; ++i)
        for (int c : {centre, first + i, first + (i + 1) % n}) m.indices.Add(uint16_t(c));
}

TEST_F(SurfaceEdit, HoleStatistics) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // A tetrahedron: closed.
    for (auto p : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) Vertex(m, p[0], p[1], p[2]);
    Triangle(m, 0, 2, 1);
    Triangle(m, 0, 1, 3);
    Triangle(m, 1, 2, 3);
    Triangle(m, 0, 3, 2);
    // The values start at -1 so that the zeros can only come from the call.
    int largest = -1, smallest = -1, count = -1;
    v->CountSurfaceHoles(largest, smallest, count);
    EXPECT_EQ(largest + smallest + count, 0);

    // Nine indices keep the first three triangles. Without the fourth, its three edges are each
    // used once and form one loop of 3.
    m.indices.Truncate(9);  // one triangle gone
    // Index 700 is past the 4 vertices. Were the triangle counted, its edge 0-3 would close one
    // side of the hole and the loop would no longer have 3 edges.
    Triangle(m, 0, 3, 700);  // and a damaged one
    v->CountSurfaceHoles(largest, smallest, count);
    EXPECT_EQ(largest, 3);
    EXPECT_EQ(smallest, 3);
    EXPECT_EQ(count, 1);

    VolumeObject* fans = NewSurfaceVolume();
    CellMesh& f = MeshAt(*fans, 0, 0, 0);
    Fan(f, 12, 0);
    Fan(f, 40, 5);
    fans->CountSurfaceHoles(largest, smallest, count);
    // Sizes are counted in boundary edges, so the fans give 40 and 12 whatever their extent in
    // space.
    EXPECT_EQ(largest, 40);
    EXPECT_EQ(smallest, 12);
    EXPECT_EQ(count, 2);

    // Out of surface mode: zeros, and no ids handed out.
    VolumeObject* samples = NewVolume();
    Fan(MeshAt(*samples, 0, 0, 0), 5, 0);
    samples->CountSurfaceHoles(largest, smallest, count);
    EXPECT_EQ(largest + smallest + count, 0);
    // Counting needs vertex ids to match edges, but a volume outside surface mode must return
    // before the pool issues its first one.
    EXPECT_EQ(samples->vertexIdPool.lastIssued, 0);
}

TEST_F(SurfaceEdit, HoleCommandReportsAndAsks) {
    VolumeObject* v = NewSurfaceVolume();
    Fan(MeshAt(*v, 0, 0, 0), 12, 0);
    {
        // The block ends the first set of answers before the second one is set up further down.
        testing_support::ModalAnswers answers({2});  // "Cancel"
        CloseSurfaceHolesCommand(v);
        ASSERT_EQ(answers.asked.size(), 1u);
        const std::string& asked = answers.asked[0];
        EXPECT_NE(asked.find("CloseSurfHoles_HINT"), std::string::npos) << asked;
        EXPECT_NE(asked.find("MaxHole : 12\n"), std::string::npos) << asked;
        EXPECT_NE(asked.find("AmountOfHoles : 1\n"), std::string::npos) << asked;
    }
    VolumeObject* closed = NewSurfaceVolume();
    // A cell with an empty mesh has no boundary edges, so the command reports that there are no
    // holes and offers no closing.
    MeshAt(*closed, 0, 0, 0);
    testing_support::ModalAnswers answers({1});
    CloseSurfaceHolesCommand(closed);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("NoHolesDetected"), std::string::npos);
    // Both values are read after the two runs, so they also show that neither a cancelled dialog
    // nor a volume without holes changes the parameters.
    EXPECT_EQ(HoleClosingParams().MaxContourLength, 300);
    EXPECT_FLOAT_EQ(HoleClosingParams().Accuracy, 0.2f);
}

}  // namespace
}  // namespace voxel::testing
