// A mesh made a volume's surface without voxelising: cells by centroid,
// inward normals, shared ids, and the groups' layers.
#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// A box of six outward quads in group `object`.
void AddBox(comms::PolyMesh& m, cVec3 lo, cVec3 hi, int object) {
    // Corner numbers are offset by the positions already there, so several boxes can share one
    // mesh. The bits of i pick the sides: i = 5 is high x, low y, high z, which for the box (1, 1,
    // 1)-(15, 7, 7) is (15, 1, 7).
    const int base = m.positions.count;
    for (int i = 0; i < 8; ++i) m.positions.Add(cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        m.AddHeader(4, 0, object);
        for (int k : f) m.AddCorner(base + k);
    }
}

// Groups are numbered in the order they are added, and AddBox's `object` refers to that number.
void AddGroup(comms::PolyMesh& m, const char* name) {
    comms::MeshObjectInfo info;
    info.Name = name;
    m.objects.Add(info);
}

class SurfaceImport : public testing::VoxelScene {};

TEST_F(SurfaceImport, OneGroupBecomesTheEmptyVolumesCellMeshes) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target");
    VolumeObject* v = b->volume;
    comms::PolyMesh mesh;
    AddGroup(mesh, "Body");
    // Cells are 8 units wide and a quad goes whole to the cell of its centroid. The x = 1 face
    // falls in cell 0; the x = 15 face and the four long faces, centred on x = 8, fall in cell 1.
    AddBox(mesh, {1, 1, 1}, {15, 7, 7}, 0);  // centroids in cells (0|1, 0, 0)
    v->MergeWithoutVoxel(mesh, cMat4::Identity, 0);
    EXPECT_EQ(v->surfaceMode, 1);
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);  // no child layer
    int triangles = 0, cells = 0;
    // The box is convex, so the vector from its centre to a corner points outwards, and a negative
    // dot product with the normal means the normal points inwards.
    const cVec3 centre(8, 4, 4);
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* m = cell->mesh;
        if (!m || m->indices.Count() == 0) return;
        ++cells;
        triangles += m->indices.Count() / 3;
        // The ids run parallel to the vertices and are indexed with the same i below. A failed
        // ASSERT leaves just this lambda, so the remaining cells are still visited.
        ASSERT_EQ(m->vertexIds.Count(), m->vertices.Count());
        for (int i = 0; i < m->vertices.Count(); ++i) {
            const CellVertex& cv = m->vertices[i];
            const cVec3 p(cv.position[0], cv.position[1], cv.position[2]), n(cv.normal[0], cv.normal[1], cv.normal[2]);
            EXPECT_LT(n.Dot(p - centre), 0.0f);  // into the solid
            EXPECT_NEAR(n.Length(), 1.0f, 1e-4f);
            EXPECT_EQ(cv.freeze, 0);
            EXPECT_NE(m->vertexIds[i] & kVertexIdMask, 0u);
        }
    });
    EXPECT_EQ(triangles, 12);
    EXPECT_EQ(cells, 2);
    // The two cell meshes hold 4 + 8 = 12 vertices, but the x = 1 corners present in both share
    // their ids, so one id per box corner is issued.
    EXPECT_EQ(v->vertexIdPool.lastIssued, 8);
}

// A polygon with a repeated corner adds no triangle, and its vertices that
// nothing else uses do not stay in the cell mesh.
TEST_F(SurfaceImport, DegeneratePolygonsLeaveNoVertices) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target");
    VolumeObject* v = b->volume;
    comms::PolyMesh mesh;
    AddGroup(mesh, "Body");
    AddBox(mesh, {1, 1, 1}, {15, 7, 7}, 0);
    // The box takes positions 0 to 7, so these two become 8 and 9, used by the degenerate triangle
    // alone.
    mesh.positions.Add(cVec3(2, 2, 2));
    mesh.positions.Add(cVec3(3, 3, 3));
    mesh.AddHeader(3, 0, 0);
    for (int k : {8, 8, 9}) mesh.AddCorner(k);
    v->MergeWithoutVoxel(mesh, cMat4::Identity, 0);
    int vertices = 0, triangles = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* m = cell->mesh;
        if (!m) return;
        vertices += m->vertices.Count();
        triangles += m->indices.Count() / 3;
        // Both stray points lie about 0.87 from (2.5, 2.5, 2.5), while the nearest box corner, (1,
        // 1, 1), is about 2.6 away. A radius of 1 therefore catches the strays and no box vertex.
        for (int i = 0; i < m->vertices.Count(); ++i)
            EXPECT_GT((cVec3(m->vertices[i].position[0], m->vertices[i].position[1], m->vertices[i].position[2]) -
                       cVec3(2.5f, 2.5f, 2.5f)).Length(), 1.0f);
    });
    EXPECT_EQ(triangles, 12);
    EXPECT_EQ(vertices, 12);  // 4 in the cell of x < 8, all 8 in the other
}

// An "RGBA" vertex map of a mesh without colours reaches the cell meshes'
// colour layer: each vertex shows its own map value.
TEST_F(SurfaceImport, RgbaVertexMapColoursTheSurface) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target");
    VolumeObject* v = b->volume;
    comms::PolyMesh mesh;
    AddGroup(mesh, "Body");
    AddBox(mesh, {1, 1, 1}, {15, 7, 7}, 0);
    comms::MeshChannel map;
    // The type is the four letters packed into one number with R in the highest byte.
    map.type = uint32_t('R') << 24 | uint32_t('G') << 16 | uint32_t('B') << 8 | uint32_t('A');
    mesh.channels.Add(map);
    // Vertex 5 red-ish, vertex 2 green-ish; the others grey.
    struct Value { int vertex; float r, g, b; uint32_t packed; };
    // Packed colours are alpha, red, green, blue from the top byte down: 0.2 x 255 = 51 = 0x33,
    // 0.6 gives 0x99 and 0.4 gives 0x66.
    const Value values[] = {{5, 1, 0.2f, 0, 0xFFFF3300u}, {2, 0, 0.6f, 0.4f, 0xFF009966u}};
    // The entries are sparse and not in vertex order, so a colour has to follow the entry's vertex
    // number, not its place in the list.
    for (const Value& c : values) {
        comms::ChannelValue value;
        value.vertex = c.vertex, value.channel = 0, value.dimension = 4;
        value.values[0] = c.r, value.values[1] = c.g, value.values[2] = c.b, value.values[3] = 1;
        mesh.channelValues.Add(value);
    }
    v->MergeWithoutVoxel(mesh, cMat4::Identity, 0);
    int seen[2] = {0, 0}, grey = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        CellMesh* m = cell->mesh;
        if (!m || m->vertices.Count() == 0) return;
        CellMeshLayer* layer = m->GetLayer(0);
        ASSERT_NE(layer, nullptr);
        for (int i = 0; i < m->vertices.Count() && i < layer->Colors.Count(); ++i) {
            // Vertices are recognised by position, since a cell mesh numbers its vertices on its
            // own.
            const cVec3 p(m->vertices[i].position[0], m->vertices[i].position[1], m->vertices[i].position[2]);
            // Vertex 5 stands at (15, 1, 7), vertex 2 at (1, 7, 1).
            const int which = (p - cVec3(15, 1, 7)).Length() < 1e-3f ? 0 : (p - cVec3(1, 7, 1)).Length() < 1e-3f ? 1 : -1;
            // A vertex the map gives no value must come out opaque mid-grey.
            const uint32_t want = which >= 0 ? values[which].packed : 0xFF808080u;
            EXPECT_EQ(layer->Colors[i], want) << which;
            ++(which >= 0 ? seen[which] : grey);
        }
    });
    // Without these counts the test would pass if no coloured vertex were ever visited. They are
    // lower bounds because a corner such as vertex 2 can stand in both cells.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(grey, 0);
}

TEST_F(SurfaceImport, GroupsGetLayersAndNegativeGroupsAreSkipped) {
    VoxTreeBranch* b = VoxLayerTree.AddChildVolume(cMat4::Identity, "Target");
    comms::PolyMesh mesh;
    AddGroup(mesh, "Arm");
    AddGroup(mesh, "hole_negative");
    AddGroup(mesh, "Leg");
    AddBox(mesh, {0, 0, 0}, {4, 4, 4}, 0);
    AddBox(mesh, {1, 1, 1}, {3, 3, 3}, 1);
    AddBox(mesh, {10, 0, 0}, {14, 4, 4}, 2);
    b->volume->MergeWithoutVoxel(mesh, cMat4::Identity, 0);
    // With several groups each kept one gets a child layer. The skipped group leaves no gap: "Leg"
    // is group 2 but child 1.
    ASSERT_EQ(b->ChildObjects.Count(), 2);
    EXPECT_STREQ(b->ChildObjects[0]->Name.c_str(), "Arm");
    EXPECT_STREQ(b->ChildObjects[1]->Name.c_str(), "Leg");
    EXPECT_EQ(b->ChildObjects[0]->volume->surfaceMode, 1);
    // The geometry went to the children, so the target volume stays empty, unlike in the
    // single-group case.
    EXPECT_EQ(b->volume->cells.NodesInUse(), 0);
    EXPECT_EQ(CurrentVolume, b->volume);

    // An instance line names a child of the layer.
    comms::PolyMesh line;
    // This mesh has no polygons; the last field of the group's name picks the existing child to
    // instance.
    AddGroup(line, "NewInstance|x||Leg");
    line.objects[0].Transform = cMat4::TranslationXYZ(0, 20, 0);
    b->volume->MergeWithoutVoxel(line, cMat4::Identity, 0);
    ASSERT_EQ(b->ChildObjects.Count(), 3);
    EXPECT_TRUE(b->ChildObjects[2]->Instance);
    // The instance shares the very volume of "Leg" instead of holding a copy, so a change to that
    // volume shows in both layers.
    EXPECT_EQ(b->ChildObjects[2]->volume, b->ChildObjects[1]->volume);
}

}  // namespace
}  // namespace voxel
