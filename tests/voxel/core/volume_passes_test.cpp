// Mesh read-out and conversion, whole-volume passes and cell operations,
// coarse-block meshes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "voxel/core/block_meshes.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/mesh_convert.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel {
namespace {

using testing::VoxelScene;

// Packs a lattice edge into one number: the corner (i, j, k), each 0 to 8, in base 9, then the
// axis, 0 to 2. EdgeCode(8, 2, 3, 1) is 8 + 18 + 243 + 729 = 998. A coordinate above 8 would
// collide with the code of another corner.
uint16_t EdgeCode(int i, int j, int k, int axis) { return uint16_t(i + 9 * j + 81 * k + 729 * axis); }

// A cell of the volume with a mesh of the given vertices and triangles.
CellMesh* MeshedCell(VolumeObject& v, int x, int y, int z, const std::vector<CellVertex>& vertices,
                     const std::vector<uint16_t>& indices) {
    VoxelCell* c = v.GetCell(x, y, z, true);
    c->EnsureMesh();
    // Positions are in volume space, not relative to the cell: with 8 units per cell, a vertex
    // just inside cell 1 has x = 9. The indices are local to this mesh and start at 0.
    for (const CellVertex& p : vertices) c->mesh->vertices.Add(p);
    for (uint16_t i : indices) c->mesh->indices.Add(i);
    // Has to follow the vertex loop, because the bounds are taken from the array handed in. The
    // world bounds test reads them back.
    c->UpdateMeshBounds(c->mesh->vertices);
    return c->mesh;
}

// The normal is always +z. With the default code a vertex lies on no lattice edge, so
// AppendCellMesh does not weld it even where positions coincide.
CellVertex At(float x, float y, float z, uint16_t code = kNoLatticeEdge) {
    return CellVertex{{x, y, z}, {0, 0, 1}, code, 0};
}

std::vector<int> Indices(const ExtractedMesh& m) { return std::vector<int>(m.indices.begin(), m.indices.end()); }

// For tests that need volumes from a scene. The plain TEST cases below work on standalone objects.
class VolumePasses : public VoxelScene {};

// ---------------------------------------------------------------------------
// Cell meshes into an ExtractedMesh

TEST_F(VolumePasses, AppendWeldsSharedEdgesDuplicatesFreeVerticesAndMirrors) {
    VolumeObject* v = NewVolume();
    // The lattice edge from (8, 2, 3) along y is the +x border of cell 0
    // and the -x border of cell 1.
    CellMesh* a = MeshedCell(*v, 0, 0, 0, {At(8, 2.5f, 3, EdgeCode(8, 2, 3, 1)), At(7, 2, 3), At(7, 3, 3)}, {0, 1, 2});
    // The codes differ (998 in cell 0, 990 here) although the world edge is the same: 8 * 0 + 8 =
    // 8 * 1 + 0 = 8. Welding therefore has to go by the edge's place in the volume, not by the raw
    // code. The winding 0, 2, 1 is deliberately unlike the first cell's, so a lost corner order
    // would show.
    CellMesh* b = MeshedCell(*v, 1, 0, 0, {At(8, 2.5f, 3, EdgeCode(0, 2, 3, 1)), At(9, 2, 3), At(9, 3, 3)}, {0, 2, 1});
    ExtractedMesh out;
    comms::cMat4 identity = comms::cMat4::Identity;
    DynArray<int32_t> list;
    // Both calls share `out` and `list`. The weld state must survive from one call to the next, or
    // the border vertex of the second cell could not find the one already written.
    AppendCellMesh(v, 0, 0, 0, &v->FindCell(0, 0, 0)->mesh, out, identity, &list);
    AppendCellMesh(v, 1, 0, 0, &v->FindCell(1, 0, 0)->mesh, out, identity, &list);
    EXPECT_EQ(out.positions.count, 5);  // the shared vertex once, the 0xFFFF ones each time
    // Cell 1's local vertices 0, 1, 2 become outputs 0, 3, 4: the first is welded, the others are
    // new. Its triangle 0, 2, 1 thus comes out as 0, 4, 3.
    EXPECT_EQ(Indices(out), (std::vector<int>{0, 1, 2, 0, 4, 3}));
    ASSERT_EQ(list.Count(), 6);
    // Entry 3 is the first one added by the second call, and it points at the shared vertex that
    // the first call wrote.
    EXPECT_EQ(list[3], 0);
    (void)a, (void)b;

    // Under a mirroring matrix the triangle comes out reversed.
    ExtractedMesh mirrored;
    // Negating one axis turns the winding of a triangle around, so its corners have to be written
    // in reverse order to keep the same side facing out.
    const comms::cMat4 flip = comms::cMat4::ScalingXYZ(-1, 1, 1);
    AppendCellMesh(v, 0, 0, 0, &v->FindCell(0, 0, 0)->mesh, mirrored, flip, nullptr);
    EXPECT_EQ(Indices(mirrored), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(mirrored.positions[0].x, -8.0f);

    // Nothing for an empty slot.
    CellMesh* none = nullptr;
    // Two kinds of nothing are accepted: a slot that holds a null mesh, and no slot at all.
    // `mirrored` still has the three vertices of the earlier call, so a count of 3 means that
    // neither call added one.
    AppendCellMesh(v, 0, 0, 0, &none, mirrored, flip, nullptr);
    AppendCellMesh(v, 0, 0, 0, nullptr, mirrored, flip, nullptr);
    EXPECT_EQ(mirrored.positions.count, 3);
}

TEST_F(VolumePasses, AppendWritesColoursAndLayerWeights) {
    VolumeObject* v = NewVolume();
    CellMesh* m = MeshedCell(*v, 0, 0, 0, {At(1, 1, 1), At(2, 1, 1), At(1, 2, 1)}, {0, 1, 2});
    m->GetLayer(-1)->Colors[1] = 0xFF102030u;
    m->GetLayer(7)->Colors[1] = 0x80000000u;                 // exported as 3 by alpha
    m->GetLayer(9)->Colors[1] = 0xFF0000FFu | 0x00FF0000u;  // exported as 5 from the colour: (c2 - c0) c3 = 0
    m->GetLayer(11);                                         // not exported
    ExtractedMesh out;
    out.withColours = 1;
    // Added to the vertex number in the weight records: local vertex 1 is reported as 101.
    out.indexBase = 100;
    out.layerMap = std::make_unique<UniHash<uint32_t, int32_t>>(31);
    out.layerMap->Add(7u, 3);
    // The map's value also selects the weight's source. A value of 0 or more is the exported
    // layer, weighted by alpha. A value of -(n + 2) is exported layer n, weighted from the colour,
    // so -7 means 5. The offset of 2 keeps -1 free for layers that are not exported; otherwise
    // layer 1 would be mistaken for one.
    out.layerMap->Add(9u, -(5 + 2));
    out.layerMap->Add(11u, -1);
    AppendCellMesh(v, 0, 0, 0, &v->FindCell(0, 0, 0)->mesh, out, comms::cMat4::Identity, nullptr);
    ASSERT_EQ(out.colours.count, 3);
    EXPECT_EQ(out.colours[0], kLayerGrey);
    EXPECT_EQ(out.colours[1], 0xFF102030u);
    // Two exported layers (7, 9) for each of the three vertices.
    ASSERT_EQ(out.layerWeights.count, 6);
    // Records run vertex by vertex, two to a vertex, so those of vertex 1 are at 2 * 1 and 2 * 1 +
    // 1. The alpha 0x80 gives the weight 128 / 255.
    const ExtractedLayerWeight& w7 = out.layerWeights[2];
    EXPECT_EQ(w7.vertex, 101);
    EXPECT_EQ(w7.layer, 3);
    EXPECT_EQ(w7.one, 1);
    EXPECT_NEAR(w7.weight, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(out.layerWeights[3].layer, 5);
    EXPECT_FLOAT_EQ(out.layerWeights[3].weight, 0.0f);
}

TEST_F(VolumePasses, ExtractSurfaceSizesItsWeldTableAndWorksInWorldSpace) {
    VolumeObject* v = NewVolume();
    for (int i = 0; i < 10; ++i) v->GetCell(i, 0, 0, true)->flags |= kCellInside;
    ExtractedMesh empty;
    v->ExtractSurfaceMesh(empty);
    ASSERT_TRUE(empty.weldTable);
    // None of the ten cells has a mesh, so the 1300 buckets follow from the cells and not from a
    // vertex count.
    EXPECT_EQ(empty.weldTable->BucketCount(), 1300u);
    EXPECT_EQ(empty.withColours, 1);

    comms::cMat4 place = comms::cMat4::TranslationXYZ(10, 0, 0);
    ASSERT_TRUE(v->SetTransform(place));
    MeshedCell(*v, 0, 0, 0, {At(1, 1, 1), At(2, 1, 1), At(1, 2, 1)}, {0, 1, 2});
    ExtractedMesh out;
    // A leftover position: if the extraction appended instead of starting afresh, the count would
    // be 4 and the first x would be 5.
    out.positions.Add(comms::cVec3(5, 5, 5));  // emptied first
    v->ExtractSurfaceMesh(out);
    ASSERT_EQ(out.positions.count, 3);
    EXPECT_EQ(out.positions[0].x, 11.0f);
    // The caller did not ask for colours here; ExtractSurfaceMesh turns them on itself, one for
    // each vertex.
    EXPECT_EQ(out.colours.count, 3);
}

TEST_F(VolumePasses, CsgExportRaisesTheIdCounterToTheIdsPresent) {
    VolumeObject* v = NewVolume();
    CellMesh* m = MeshedCell(*v, 0, 0, 0, {At(1, 1, 1), At(2, 1, 1), At(1, 2, 1)}, {0, 1, 2});
    // The largest id is 9 once the top bit is masked off, above the counter's 5. If the counter
    // stayed at 5, later calls to Take would hand out 6 and up and reach 9 a second time.
    for (uint32_t id : {3u, 9u | kLatticeEdgeIdBit, 4u}) m->vertexIds.Add(id);
    v->vertexIdPool.lastIssued = 5;  // ids were handed out: kept
    CsgMesh csg;
    EXPECT_TRUE(v->ExportToCsgMesh(comms::cMat4::Identity, csg, true, 0));
    EXPECT_EQ(v->vertexIdPool.lastIssued, 9);  // the top bit is ignored
    EXPECT_EQ(m->vertexIds[1], 9u | kLatticeEdgeIdBit);
}

// ---------------------------------------------------------------------------
// Polygon meshes

TEST(PolyMeshShells, OpenQuadBecomesAClosedShellAndAClosedMeshStays) {
    comms::PolyMesh quad;
    for (comms::cVec3 p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(1, 1, 0), comms::cVec3(0, 1, 0)})
        quad.positions.Add(p);
    quad.AddHeader(4, 0, 0);
    for (int i = 0; i < 4; ++i) quad.AddCorner(i);
    SolidifyOpenPolyMesh(quad, 1.0f);
    ASSERT_EQ(quad.positions.count, 8);
    EXPECT_EQ(quad.positions[4].z, -1.0f);  // one unit along minus the normal (0, 0, 1)
    int polygons = 0;
    std::vector<int> second;
    // The polygon array is flat: a header whose `a` is the corner count, then one entry per corner
    // whose `a` is a position index. The callback gets the header's index and the polygon's
    // running number.
    comms::ForEachRawPolygon(quad.polygons, [&](int h, int number) {
        ++polygons;
        EXPECT_EQ(quad.polygons[h].a, 4);
        if (number == 1)
            for (int k = 1; k <= 4; ++k) second.push_back(quad.polygons[h + k].a);
    });
    EXPECT_EQ(polygons, 6);  // the quad, its copy, four sides
    EXPECT_EQ(second, (std::vector<int>{7, 6, 5, 4}));  // the copy is wound the other way

    // A closed box of six quads is left alone.
    comms::PolyMesh box;
    // The bits of k are the coordinates: k = 5 is (1, 0, 1).
    for (int k = 0; k < 8; ++k) box.positions.Add(comms::cVec3(float(k & 1), float(k >> 1 & 1), float(k >> 2)));
    // The faces are wound consistently: each edge occurs twice, once in each direction, as 0 to 2
    // in the first face and 2 to 0 in the fifth. No edge is open, so there is nothing to solidify.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        box.AddHeader(4, 0, 0);
        for (int c : f) box.AddCorner(c);
    }
    const int records = box.polygons.count;
    SolidifyOpenPolyMesh(box, 1.0f);
    EXPECT_EQ(box.positions.count, 8);
    EXPECT_EQ(box.polygons.count, records);
}

TEST(PolyMeshShells, SmoothQuadAveragesWithTheQuadSums) {
    QuadMesh q;
    const comms::cVec3 p[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 2}};
    for (const comms::cVec3& v : p) q.positions.Add(v);
    for (int i = 0; i < 4; ++i) q.corners.Add(i);
    // The mesh has four positions, so 40 is out of range and the whole second quad must be
    // skipped. If its valid corners still counted, vertices 0 to 2 would get other sums and
    // divisors than vertex 3.
    q.corners.Add(0), q.corners.Add(1), q.corners.Add(2), q.corners.Add(40);  // names no position: left out
    SmoothQuadMesh(q, 1);
    const comms::cVec3 sum(8, 8, 2);
    for (int i = 0; i < 4; ++i) {
        // Each vertex belongs to one valid quad, so it is averaged with that quad's four corners:
        // (own + sum) / 5. For vertex 0, x becomes (0 + 8) / 5 = 1.6.
        EXPECT_FLOAT_EQ(q.positions[i].x, (p[i].x + sum.x) / 5);
        EXPECT_FLOAT_EQ(q.positions[i].z, (p[i].z + sum.z) / 5);
    }
}

TEST_F(VolumePasses, MergeWorldPolyMeshGivesTheCallerItsPositionsBack) {
    VolumeObject* v = NewVolume();
    // Uneven scales and offsets that floats cannot hold exactly. Going into volume space and back
    // through an inverse would normally leave rounding errors.
    comms::cMat4 place = comms::cMat4::ScalingXYZ(0.3f, 0.7f, 1.9f) * comms::cMat4::TranslationXYZ(0.1f, 5, 7);
    ASSERT_TRUE(v->SetTransform(place));
    comms::PolyMesh mesh;
    const comms::cVec3 p[3] = {{0.1f, 0.2f, 0.3f}, {1.7f, -2.9f, 3.3f}, {1e-3f, 77.7f, -0.05f}};
    for (const comms::cVec3& q : p) mesh.positions.Add(q);
    mesh.AddHeader(3, 0, 0);
    for (int i = 0; i < 3; ++i) mesh.AddCorner(i);
    v->MergeWorldPolyMesh(mesh, comms::cMat4::TranslationXYZ(0.37f, 0, 0), 0, -1, false);
    ASSERT_EQ(mesh.positions.count, 3);
    // Compares bits, not nearly equal values: the caller must get exactly the positions it passed
    // in.
    EXPECT_EQ(std::memcmp(&mesh.positions[0], p, sizeof p), 0);
}

// ---------------------------------------------------------------------------
// Whole-volume mesh passes

TEST_F(VolumePasses, WeldMergesOneQuantisationStepButNotTwo) {
    VolumeObject* v = NewVolume();
    v->vertexIdPool.lastIssued = 40;  // ids start again from 1
    CellMesh* m = MeshedCell(*v, 0, 0, 0,
                             {At(1, 1, 1), At(1.00025f, 1.00025f, 1.00025f), At(1.0005f, 1, 1), At(2, 2, 2), At(3, 2, 2)},
                             {0, 1, 3, 0, 2, 3, 2, 3, 4});
    // Vertices 0 and 1 get id 1, and vertices 2, 3 and 4 get ids 2, 3 and 4, which is why the
    // counter ends at 4 and not above 40. Vertex 2 is also one step from vertex 1, yet it does not
    // join vertex 0 through it.
    v->WeldVerticesByPosition();
    ASSERT_EQ(m->vertexIds.Count(), 5);
    const uint32_t id0 = m->vertexIds[0];
    EXPECT_EQ(id0, 1u | kLatticeEdgeIdBit);
    EXPECT_EQ(m->vertexIds[1], id0);  // one step apart on every axis
    EXPECT_NE(m->vertexIds[2], id0);  // two steps apart
    // The first triangle collapsed (two corners share an id); the others stay.
    EXPECT_EQ(m->indices.Count(), 6);
    EXPECT_EQ(m->indices[0], 0);
    EXPECT_EQ(m->indices[1], 2);
    EXPECT_EQ(v->vertexIdPool.lastIssued, 4);
    EXPECT_EQ(m->vertices[0].edgeCode, kNoLatticeEdge);
    EXPECT_TRUE(v->cellDirty.Get(KeyOf(0, 0, 0)) && *v->cellDirty.Get(KeyOf(0, 0, 0)) == 2u);
}

TEST_F(VolumePasses, RevertWorkingVerticesCopiesOnlyMatchingCopies) {
    VolumeObject* v = NewVolume();
    CellMesh* same = MeshedCell(*v, 0, 0, 0, {At(1, 1, 1), At(2, 1, 1)}, {});
    CellMesh* other = MeshedCell(*v, 1, 0, 0, {At(9, 1, 1), At(10, 1, 1)}, {});
    same->baseVertices.Add(At(5, 5, 5));
    same->baseVertices.Add(At(6, 5, 5));
    other->baseVertices.Add(At(0, 0, 0));
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VolumeObject* child = NewVolume();
    CellMesh* childMesh = MeshedCell(*child, 0, 0, 0, {At(1, 1, 1)}, {});
    childMesh->baseVertices.Add(At(3, 3, 3));
    AddBranch(owner, child);
    // The walk from `v` meets `v` again below its own owner. It must not follow that instance
    // round in a circle, and it must still reach the child volume, whose vertex is checked last.
    AddBranch(owner, v, true);  // an instance of the volume itself below its owner
    VolumeObject::RevertWorkingVertices(v);
    EXPECT_EQ(same->vertices[1].position[0], 6.0f);
    EXPECT_EQ(other->vertices[0].position[0], 9.0f);  // length differs: dropped, not copied
    EXPECT_EQ(same->baseVertices.Count(), 0);
    EXPECT_EQ(other->baseVertices.Count(), 0);
    EXPECT_TRUE(v->cellDirty.Get(KeyOf(1, 0, 0)));
    EXPECT_EQ(childMesh->vertices[0].position[0], 3.0f);
}

TEST_F(VolumePasses, MeshWorldBoundsAndScreenRectStamps) {
    VolumeObject* v = NewVolume();
    MeshedCell(*v, 0, 0, 0, {At(0, 0, 0), At(2, 2, 2)}, {});
    const VolumeBox b = v->GetMeshWorldBounds();
    // The mesh box runs from 0 to 2, so its centre is 1; the returned box reaches 4 to either side
    // of that, from -3 to 5.
    EXPECT_EQ(b.min[0], 1.0f - 4.0f);
    EXPECT_EQ(b.max[2], 1.0f + 4.0f);

    VoxelCell* flat = v->GetCell(3, 0, 0, true);
    flat->EnsureMesh();
    // A value no update would leave here: it survives while the stamp matches, and becomes 0 as
    // soon as the rectangle is worked out again.
    flat->mesh->screenRect[2] = 7;
    flat->stamp = 5;
    flat->UpdateScreenRect(5);  // the cell's own stamp: nothing
    EXPECT_EQ(flat->mesh->screenRect[2], 7);
    flat->UpdateScreenRect(6);  // flat box: a zero rectangle
    EXPECT_EQ(flat->stamp, 6);
    EXPECT_EQ(flat->mesh->screenRect[2], 0);
}

// ---------------------------------------------------------------------------
// Whole-volume cell operations

TEST_F(VolumePasses, RevertEditPutsTheUniformCellBack) {
    VolumeObject* v = NewVolume();
    VoxelCell* c = v->GetCell(2, 2, 2, true, true);
    ASSERT_NE(c->backup, nullptr);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    // One differing sample keeps CompactIfUniform from folding the cell back to a uniform value,
    // so RevertEdit has real samples to discard.
    c->samples[100] = 60000;
    c->CompactIfUniform(true, false);
    ASSERT_NE(c->samples, nullptr);
    v->RevertEdit();
    EXPECT_EQ(c->samples, nullptr);
    EXPECT_EQ(c->uniform, 0);
    EXPECT_EQ(c->backup, nullptr);
    EXPECT_EQ(v->backedUpCells.Count(), 0);
    // The cell at (1, 3, 1) touches (2, 2, 2) only at a corner, so the marking covers diagonal
    // neighbours as well.
    EXPECT_TRUE(v->cellDirty.Get(KeyOf(1, 3, 1)));  // a neighbour is marked too
    v->RevertEdit();  // nothing left to revert
    EXPECT_EQ(c->samples, nullptr);
}

TEST_F(VolumePasses, SwapUniformWithSamplesAndClearing) {
    VolumeObject* v = NewVolume();
    VolumeObject* w = NewVolume();
    VoxelCell* full = w->GetCell(0, 0, 0, true);
    full->EnsureSamples(kAllocateSamples | kFillSamples, false);
    // Full and empty samples together make the cell both inside and outside, and both flags must
    // move with the samples in the swap.
    for (int i = 0; i < kSamplesPerCell; ++i) full->samples[i] = i < 300 ? 65535 : 0;
    full->CompactIfUniform(true, false);
    VoxelCell* empty = v->GetCell(4, 0, 0, true);
    SwapCellContents(v, CellKey{4, 0, 0}, w, CellKey{0, 0, 0});
    ASSERT_NE(empty->samples, nullptr);
    EXPECT_EQ(empty->samples[0], 65535);
    EXPECT_EQ(empty->flags & (kCellInside | kCellOutside), kCellInside | kCellOutside);
    EXPECT_EQ(full->samples, nullptr);
    EXPECT_EQ(full->uniform, 0);
    EXPECT_EQ(full->flags & (kCellInside | kCellOutside), kCellOutside);
    EXPECT_NE(empty->backup, nullptr);  // both were backed up

    // The swap's backup of this cell holds its uniform state from before. Committing first lets
    // ClearAllCells back up the sampled contents, which the last check looks for.
    v->CommitBackups(false);
    v->ClearAllCells();
    EXPECT_EQ(empty->samples, nullptr);
    EXPECT_EQ(empty->uniform, 0);
    EXPECT_NE(empty->backup->samples, nullptr);  // undo keeps the contents
}

TEST_F(VolumePasses, MarkCellsInSphereReachesSixUnitsBeyondTheRadius) {
    VolumeObject* v = NewVolume();
    for (int x = -2; x <= 2; ++x) v->GetCell(x, 0, 0, true);
    const float centre[3] = {4, 4, 4};  // the centre of cell 0
    v->MarkCellsInSphere(centre, 0, true);
    EXPECT_TRUE(v->FindCell(0, 0, 0)->flags & kCellMark);
    EXPECT_FALSE(v->FindCell(1, 0, 0)->flags & kCellMark);  // centre 8 away
    // The reach is now 3 + 6 = 9: enough for cell 1, whose centre is 8 away, but not for cell 2 at
    // 16. With radius 0 the reach was 6.
    v->MarkCellsInSphere(centre, 3, true);
    EXPECT_TRUE(v->FindCell(1, 0, 0)->flags & kCellMark);
    EXPECT_FALSE(v->FindCell(2, 0, 0)->flags & kCellMark);
    // A cell range computed from this radius would not fit an int, so the walk has to be limited
    // by the cells present. The last argument now clears the mark.
    v->MarkCellsInSphere(centre, 1e30f, false);  // a huge radius keeps to the volume's cells
    EXPECT_FALSE(v->FindCell(0, 0, 0)->flags & kCellMark);
}

TEST_F(VolumePasses, CellLinksPairCellsSharingAnId) {
    VolumeObject* v = NewVolume();
    v->BuildCellLinks();  // no ids handed out: nothing
    EXPECT_EQ(v->cellLinks.NodesInUse(), 0);
    CellMesh* a = MeshedCell(*v, 0, 0, 0, {At(1, 1, 1), At(2, 1, 1)}, {});
    CellMesh* b = MeshedCell(*v, 1, 0, 0, {At(9, 1, 1)}, {});
    a->vertexIds.Add(1), a->vertexIds.Add(2);
    b->vertexIds.Add(3);
    // Set by hand because the ids were written directly into the meshes; with the counter at 0,
    // BuildCellLinks would do nothing.
    v->vertexIdPool.lastIssued = 3;
    v->BuildCellLinks();
    EXPECT_EQ(v->cellLinks.NodesInUse(), 0);
    // Matches id 2 of the first mesh only when bit 31 is ignored. One shared id gives two entries,
    // one for each direction.
    b->vertexIds[0] = 2u | kLatticeEdgeIdBit;
    v->BuildCellLinks();
    ASSERT_EQ(v->cellLinks.NodesInUse(), 2);
    const CellKey* ab = v->cellLinks.Get(KeyOf(0, 0, 0));
    const CellKey* ba = v->cellLinks.Get(KeyOf(1, 0, 0));
    ASSERT_TRUE(ab && ba);
    EXPECT_EQ(ab->x, 1);
    EXPECT_EQ(ba->x, 0);
    // An id that one mesh holds twice pairs its cell with itself, once.
    a->vertexIds[1] = 1u;
    // Takes away the id shared with cell 0, leaving only the duplicate inside the first mesh. The
    // count falling from 2 to 1 also shows that old links are removed before new ones are added.
    b->vertexIds[0] = 3u;
    v->BuildCellLinks();
    ASSERT_EQ(v->cellLinks.NodesInUse(), 1);
    const CellKey* aa = v->cellLinks.Get(KeyOf(0, 0, 0));
    ASSERT_TRUE(aa);
    EXPECT_EQ(aa->x, 0);
    EXPECT_EQ(aa->y, 0);
    EXPECT_EQ(aa->z, 0);
}

// ---------------------------------------------------------------------------
// Coarse blocks

TEST_F(VolumePasses, BlockMeshesFollowCellOrderSkipMarkedCellsAndReplaceOldEntries) {
    // A block spans six cells along x, and negative coordinates round down: block -1 holds cells
    // -6 to -1.
    VolumeObject* v = NewVolume();
    // Cells -1 and -6 lie in block -1.
    MeshedCell(*v, -1, 0, 0, {At(-7, 1, 1), At(-6, 1, 1), At(-7, 2, 1)}, {0, 1, 2});
    MeshedCell(*v, -6, 0, 0, {At(-47, 1, 1), At(-46, 1, 1), At(-47, 2, 1)}, {0, 1, 2});
    MeshedCell(*v, -6, 1, 0, {At(-47, 9, 1), At(-46, 9, 1), At(-47, 10, 1), At(-46, 10, 1)}, {0, 1, 2, 1, 3, 2});
    v->FindCell(-6, 1, 0)->mesh->screenRect[2] = 0;
    comms::cRect rect;
    VolumeBox box = VolumeBox::Empty();
    comms::StaticMesh* mesh = v->BuildBlockMesh(-1, 0, 0, rect, box);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetNumVertices(), 10);
    EXPECT_EQ(mesh->GetNumIndices(), 12);
    // x innermost within a row, so cell -6 (offset 0) comes before -1 (offset 5); row y = 1 after both.
    const auto* vertices = static_cast<const CellRenderVertex*>(mesh->GetVertices());
    EXPECT_EQ(vertices[0].position[0], -47.0f);
    EXPECT_EQ(vertices[3].position[0], -7.0f);
    EXPECT_EQ(vertices[6].position[1], 9.0f);
    // Cell-local indices are shifted by the vertices already copied: the third cell's index 0
    // becomes 3 + 3 = 6.
    EXPECT_EQ(mesh->GetIndices16()[6], 6);
    EXPECT_EQ(rect.width, -20000.0f);  // never drawn: no rectangle
    EXPECT_EQ(box.min[0], -47.0f);
    // The caller owns the mesh that BuildBlockMesh returns.
    delete mesh;

    // Marked cells are left out; a block of marked cells has no mesh.
    v->FindCell(-1, 0, 0)->flags |= kCellMark;
    v->FindCell(-6, 0, 0)->flags |= kCellMark;
    v->FindCell(-6, 1, 0)->flags |= kCellMark;
    EXPECT_EQ(v->BuildBlockMesh(-1, 0, 0, rect, box), nullptr);
    v->FindCell(-1, 0, 0)->flags &= uint8_t(~kCellMark);

    v->BuildAllBlockMeshes();
    v->BuildAllBlockMeshes();  // replaces the entries, never stacks them
    // The table can hold several entries under one key, so adding without first removing the old
    // entry would give 2 here.
    EXPECT_EQ(v->blockMeshes.Count(KeyOf(-1, 0, 0)), 1);
    EXPECT_EQ(v->blockMeshes.NodesInUse(), 1);
    EXPECT_EQ(v->blockMeshes.Get(KeyOf(-1, 0, 0))->mesh->GetNumVertices(), 3);
}

TEST_F(VolumePasses, LargeBlocksGetWideIndices) {
    VolumeObject* v = NewVolume();
    // Three cells of 25,000 vertices: 75,000 in the block, past 16-bit indices.
    for (int x = 0; x < 3; ++x) {
        VoxelCell* c = v->GetCell(x, 0, 0, true);
        c->EnsureMesh();
        for (int i = 0; i < 25000; ++i) c->mesh->vertices.Add(At(float(x * 8), 1, 1));
        // Within a cell the indices still fit 16 bits. Only the shift by the earlier cells takes
        // them past 65535: the last one is 2 * 25000 + 24999 = 74999.
        for (uint16_t i : {0, 1, 24999}) c->mesh->indices.Add(i);
    }
    comms::cRect rect;
    VolumeBox box = VolumeBox::Empty();
    std::unique_ptr<comms::StaticMesh> mesh(v->BuildBlockMesh(0, 0, 0, rect, box));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetNumVertices(), 75000);
    ASSERT_EQ(mesh->GetNumIndices(), 9);
    ASSERT_NE(mesh->indexData32, nullptr);
    EXPECT_EQ(mesh->indexData32[8], 74999u);
}

TEST_F(VolumePasses, BlockRectanglesOfUndrawnBlocksAndTheRefreshBody) {
    VolumeObject* v = NewVolume();
    v->GetCell(0, 0, 0, true);
    VoxelChangeCounter = 17;
    BlockMeshEntry entry;
    v->UpdateBlockScreenRect(0, 0, 0, entry);
    EXPECT_EQ(entry.stamp, 17);
    EXPECT_EQ(entry.rect[0], -10000.0f);
    EXPECT_EQ(entry.rect[2], 0.0f);

    entry.rect[0] = 5;
    BlockRectList.Free();
    BlockRectList.Add(BlockRectItem{&entry, 0, 0, 0});
    // The body gets only an index and takes the volume and the entry from these globals, so both
    // must be set before it runs.
    BlockRectVolume = v;
    RefreshBlockRectBody(0);  // measured for this counter already
    EXPECT_EQ(entry.rect[0], 5.0f);
    VoxelChangeCounter = 18;
    RefreshBlockRectBody(0);
    EXPECT_EQ(entry.rect[0], -10000.0f);
    EXPECT_EQ(entry.stamp, 18);
    RefreshBlockRectBody(3);  // outside the list
    // The list points at the local `entry`, so it must be emptied before the test returns.
    BlockRectList.Free();
    BlockRectVolume = nullptr;
}

TEST_F(VolumePasses, DropEmptyCellsKeepsMeshesAndUndoState) {
    VolumeObject* v = NewVolume();
    v->GetCell(0, 0, 0, true);
    v->GetCell(1, 0, 0, true)->EnsureMesh();
    v->GetCell(2, 0, 0, true, true);  // backed up in an open edit
    // A node to watch: dropping a cell must empty the octree and request a rebuild, while a pass
    // that drops nothing must leave both alone, as the second volume shows.
    v->octree.SetNode(0, 0, 0, 0, VolumeBox{{0, 0, 0}, {1, 1, 1}});
    v->DropEmptyCells();
    EXPECT_EQ(v->FindCell(0, 0, 0), nullptr);
    EXPECT_NE(v->FindCell(1, 0, 0), nullptr);
    EXPECT_NE(v->FindCell(2, 0, 0), nullptr);
    EXPECT_EQ(v->octreeRebuild, 1);
    EXPECT_EQ(v->octree.levels[0]->nodes.NodesInUse(), 0);

    VolumeObject* full = NewVolume();
    // No samples and no mesh, but uniformly full: such a cell is solid content, not an empty one.
    full->GetCell(0, 0, 0, true)->uniform = 65535;
    full->octree.SetNode(0, 0, 0, 0, VolumeBox{{0, 0, 0}, {1, 1, 1}});
    full->DropEmptyCells();
    EXPECT_NE(full->FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(full->octreeRebuild, 0);
    EXPECT_EQ(full->octree.levels[0]->nodes.NodesInUse(), 1);
}

TEST(RenderResults, ClearWithoutRendererResetsTheRecord) {
    RenderResultTargets r;
    // Values unlike the cleared ones, so the checks prove that Clear wrote them. A cleared texture
    // slot is -1, not 0.
    r.textures[0] = 4;
    r.frameCounter = 9;
    r.name.Set("shot");
    r.Clear(true);
    EXPECT_EQ(r.textures[0], -1);
    EXPECT_EQ(r.frameCounter, 0);
    EXPECT_STREQ(r.name.c_str(), "");
}

}  // namespace
}  // namespace voxel
