// Polygon models in the voxel room: previews, measures, mesh services and
// conversions, the edge-collapse test, the placement mesh, the quad export,
// the stage timer and the small services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "tests/support/user_data_folder.h"
#include "comms/core/timer.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/brush/cloth.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/surface/edge_collapse.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/layers/model_preview.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/brush/quad_export.h"
#include "voxel/brush/small_services.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/cells/surface_measures.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"
#include "paint/tools/length_units.h"
#include "scene/mesh/mesh_tools.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel {
namespace {

// Each polygon takes one header entry followed by one entry per corner, so n corners use n + 1
// entries: headers of successive quads lie 5 apart, those of triangles 4 apart. The entry indices
// in the tests below rest on this. A header's fields a, b and c hold corner count, material word
// and object index. Passing c twice gives a corner the same position and UV index.
void AddPolygon(comms::PolyMesh& m, std::initializer_list<int> corners, int object = 0, int material = 0) {
    m.AddHeader(int(corners.size()), comms::MakeMaterialWord(material, 0), object);
    for (int c : corners) m.AddCorner(c, c);
}

// The object's index is its place in the list, so the order of these calls decides which object a
// header's number refers to.
void AddObject(comms::PolyMesh& m, const char* name) {
    comms::MeshObjectInfo o;
    o.Name = name;
    m.objects.Add(o);
}

// A grid of w x h quads in the XY plane, one position per lattice point.
void Grid(comms::PolyMesh& m, int w, int h) {
    // Points are stored row by row, so lattice point (x, y) has index y * (w + 1) + x. With w = 4,
    // point (2, 2) is index 12.
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) m.positions.Add(comms::cVec3(float(x), float(y), 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The corners run counter-clockwise seen from +Z, so each quad's normal is +Z. For a 1
            // x 1 grid the order is 0, 1, 3, 2, because index 2 is the point (0, 1).
            const int a = y * (w + 1) + x;
            AddPolygon(m, {a, a + 1, a + w + 2, a + w + 1});
        }
}

// ---- previews

TEST(ModelPreview, IndexWidthSwitchesAt60000Slots) {
    // The index buffer stays 16 bits wide up to 59,999 vertices and turns 32 bits wide at 60,000.
    // Exactly one of the two pointers is set in each case.
    for (int vertices : {59999, 60000}) {
        comms::PolyMesh m;
        for (int i = 0; i < vertices; ++i) m.positions.Add(comms::cVec3(float(i), float(i % 7), 0));
        AddPolygon(m, {0, 1, 2});
        AddObject(m, "Object");
        comms::StaticMesh* p = BuildPreviewMesh(m);
        ASSERT_NE(p, nullptr);
        // The polygon uses three of the positions, yet the preview holds one vertex for each of
        // them. The index width therefore follows the size of the list, not the number of vertices
        // drawn.
        EXPECT_EQ(p->GetNumVertices(), vertices);
        EXPECT_EQ(p->GetNumIndices(), 3);
        EXPECT_EQ(p->indexData32 != nullptr, vertices == 60000);
        EXPECT_EQ(p->indexData16 != nullptr, vertices == 59999);
        // The builder hands over a heap mesh, so the caller has to delete it.
        delete p;
    }
}

TEST(ModelPreview, NegativeObjectsAndLinesOnly) {
    comms::PolyMesh m;
    for (int i = 0; i < 6; ++i) m.positions.Add(comms::cVec3(float(i & 1), float(i >> 1), 0));
    // Vertices of the first object get w6 = 1, those of the second get 0. The capitals in the
    // second name keep it from counting as negative.
    AddObject(m, "hole_negative_1");
    AddObject(m, "hole_NEGATIVE");
    AddPolygon(m, {0, 1, 2}, 0);
    AddPolygon(m, {3, 4, 5}, 1);
    comms::StaticMesh* p = BuildPreviewMesh(m);
    ASSERT_NE(p, nullptr);
    auto* v = static_cast<const PreviewVertex*>(p->GetVertices());
    EXPECT_EQ(v[0].w6, 1.0f);
    EXPECT_EQ(v[3].w6, 0.0f);
    delete p;
    // This preview gives each triangle three vertices of its own, so v[3] is the first slot of the
    // second triangle. In the indexed preview above, v[3] is position 3. The input is laid out so
    // that the same two indices test both forms.
    comms::StaticMesh* flat = BuildPreviewMeshLarge(m);
    ASSERT_NE(flat, nullptr);
    v = static_cast<const PreviewVertex*>(flat->GetVertices());
    EXPECT_EQ(v[0].w6, 1.0f);
    EXPECT_EQ(v[3].w6, 0.0f);
    delete flat;

    comms::PolyMesh lines;
    lines.positions.Add(comms::cVec3(0, 0, 0));
    lines.positions.Add(comms::cVec3(1, 0, 0));
    AddPolygon(lines, {0, 1});
    AddPolygon(lines, {0, 7, 1});  // names a vertex past the list
    // Neither polygon yields a triangle: one has two corners, the other names index 7 in a list of
    // two. The builders answer null then instead of an empty mesh, so callers must check before
    // use and there is nothing to delete.
    EXPECT_EQ(BuildPreviewMesh(lines), nullptr);
    EXPECT_EQ(BuildPreviewMeshLarge(lines), nullptr);
    EXPECT_EQ(BuildInvertedNormalMesh(lines), nullptr);
    EXPECT_EQ(BuildInvertedNormalPreview(lines), nullptr);
    EXPECT_EQ(BuildSkyPreviewMesh(lines), nullptr);
}

TEST(ModelPreview, FlatPreviewSplitsQuadsAndDecimates) {
    comms::PolyMesh quad;
    Grid(quad, 1, 1);
    comms::StaticMesh* p = BuildPreviewMeshLarge(quad);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumVertices(), 6);  // two triangles, three slots each
    EXPECT_EQ(p->GetNumIndices(), 6);
    auto* v = static_cast<const PreviewVertex*>(p->GetVertices());
    // The absolute value leaves the sign of the normal open; only its direction along the Z axis
    // is checked here.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(std::fabs(v[i].normal[2]), 1.0f);
    delete p;
    struct {
        int entries, k;
    } cases[] = {{0, 1}, {2799999, 1}, {2800000, 2}, {2799996, 1}, {40000000, 15}};
    // The expected steps agree with entries / 2,800,000 + 1 in whole numbers: 40,000,000 gives 14
    // + 1 = 15. The case 2,799,996 is 699,999 triangles of 4 entries, the largest pure triangle
    // list still drawn in full.
    for (const auto& c : cases) EXPECT_EQ(PreviewDecimation(c.entries), c.k) << c.entries;
    // 700,000 triangles fill 2,800,000 entries: every second one is kept.
    comms::PolyMesh many;
    // Three positions serve the whole list of triangles. The thinning must therefore come from the
    // number of polygon entries, since the vertex count is tiny.
    many.positions.Add(comms::cVec3(0, 0, 0));
    many.positions.Add(comms::cVec3(1, 0, 0));
    many.positions.Add(comms::cVec3(0, 1, 0));
    for (int t = 0; t < 700000; ++t) AddPolygon(many, {0, 1, 2});
    p = BuildPreviewMeshLarge(many);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumIndices(), 3 * 350000);
    delete p;
}

TEST(ModelPreview, InvertedAndSkyVariants) {
    comms::PolyMesh m;
    Grid(m, 1, 1);
    m.uvs.Add(comms::cVec2(0, 0));
    m.uvs.Add(comms::cVec2(1, 0));
    m.uvs.Add(comms::cVec2(1, 1));
    m.uvs.Add(comms::cVec2(0, 1));
    m.uvs.Add(comms::cVec2(0.5f, 0.5f));  // used by no corner
    // This drops the quad made by Grid but keeps its four positions, so that a quad with separate
    // UV indices can take its place.
    m.polygons.count = 0;
    m.AddHeader(4, 0, 0);
    // The positions go round the square as 0, 1, 3, 2 while the UVs run 0, 1, 2, 3. The two
    // indices differ at the last two corners, which shows whether a builder mixes them up.
    m.AddCorner(0, 0), m.AddCorner(1, 1), m.AddCorner(3, 2), m.AddCorner(2, 3);
    comms::StaticMesh* inverted = BuildInvertedNormalMesh(m);
    ASSERT_NE(inverted, nullptr);
    auto* v = static_cast<const PreviewVertex*>(inverted->GetVertices());
    // The winding gives +Z, so a stored -1 proves that the normal was turned round.
    EXPECT_FLOAT_EQ(v[0].normal[2], -1.0f);
    uint32_t words[2];
    // In this variant the eight bytes from w6 on hold bit patterns, not numbers. They are copied
    // out and compared as integers because 0xFFFFFFFF read as a float is a NaN, which equals
    // nothing, itself included.
    std::memcpy(words, &v[0].w6, 8);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0u);
    delete inverted;
    comms::StaticMesh* sky = BuildSkyPreviewMesh(m);
    ASSERT_NE(sky, nullptr);
    // The sky mesh has one vertex per UV, hence five, although there are four positions. w6 and w7
    // carry the UV itself.
    EXPECT_EQ(sky->GetNumVertices(), 5);
    v = static_cast<const PreviewVertex*>(sky->GetVertices());
    EXPECT_FLOAT_EQ(v[2].position[0], 1.0f);  // UV 2 is used at vertex 3 (1, 1)
    EXPECT_FLOAT_EQ(v[2].position[1], 1.0f);
    EXPECT_FLOAT_EQ(v[2].w6, 1.0f);
    // UV 4 belongs to no corner and so has no position to take. It still keeps its slot, with x at
    // 0, so the indices of the other UVs stay valid.
    EXPECT_FLOAT_EQ(v[4].position[0], 0.0f);
    EXPECT_FLOAT_EQ(v[4].w7, 0.5f);
    delete sky;
}

TEST(ModelPreview, PlacementResetAndAreas) {
    // The placement is shared state, so it is first moved away from its defaults; otherwise a
    // reset that did nothing could pass.
    ModelPlacement.position = comms::cVec3(1, 2, 3);
    ModelPlacement.scale = comms::cVec3(4, 4, 4);
    ModelPlacement.matrix = comms::cMat4::ScalingXYZ(2, 2, 2);
    ResetTransformState();
    EXPECT_EQ(ModelPlacement.position, comms::cVec3(0, 0, 0));
    EXPECT_EQ(ModelPlacement.scale, comms::cVec3(1, 1, 1));
    EXPECT_FLOAT_EQ(ModelPlacement.matrix.At(0, 0), 1.0f);

    comms::PolyMesh quad;
    Grid(quad, 1, 1);
    float a[3];
    // The result is one area per axis, seen along that axis. A unit quad in the XY plane is
    // edge-on along X and Y and shows its full area of 1 along Z.
    MeshProjectedAreas(quad, a);
    EXPECT_FLOAT_EQ(a[0], 0);
    EXPECT_FLOAT_EQ(a[1], 0);
    EXPECT_FLOAT_EQ(a[2], 1);
    const comms::cMat4 twice = comms::cMat4::ScalingXYZ(2, 2, 2);
    // The optional matrix is applied to the positions first: doubling both sides makes the area 2
    // x 2 = 4. The mesh itself stays as it was, as the surface area of 1 below confirms.
    MeshProjectedAreas(quad, a, &twice);
    EXPECT_FLOAT_EQ(a[2], 4);
    EXPECT_FLOAT_EQ(MeshSurfaceArea(quad), 1);
}

// ---- measures

class Measures : public testing::VoxelScene {};

TEST_F(Measures, PolycountEstimateTriangleCountAndMaskBits) {
    VolumeObject* v = NewVolume();
    EXPECT_EQ(v->SurfacePolycountEstimate(), 0);
    EXPECT_EQ(v->TriangleCount(), 0);
    // A surface-mode volume: 1,000 triangles and no voxel data.
    for (int c = 0; c < 10; ++c) {
        // The last argument creates the cell if it is absent. Each of the ten cells gets 300
        // indices, which is 100 triangles, and the volume's count is their sum.
        VoxelCell* cell = v->GetCell(c, 0, 0, true);
        cell->EnsureMesh();
        CellVertex corner{};
        for (int k = 0; k < 3; ++k) cell->mesh->vertices.Add(corner);
        for (int t = 0; t < 300; ++t) cell->mesh->indices.Add(uint16_t(t % 3));
    }
    EXPECT_EQ(v->TriangleCount(), 1000);
    // Without voxel data the estimate is half the triangle count, 1,000 / 2.
    EXPECT_EQ(v->SurfacePolycountEstimate(), 500);
    // With voxel data and no topology change: 0.
    v->GetCell(0, 0, 0)->uniform = 65535;
    // One cell with voxel data is enough to bring the estimate from 500 down to 0, even though the
    // cell meshes are still there.
    EXPECT_EQ(v->SurfacePolycountEstimate(), 0);

    UniHash<uint32_t, uint32_t> masks(16);
    masks.Add(1, 1u);
    masks.Add(2, 3u);
    masks.Add(3, 0xFFFFFFFFu);
    // The bits of the stored values are added up, 1 + 2 + 32 = 35. The keys do not count; they
    // would add 4 more.
    EXPECT_EQ(CountMaskBits(masks), 35);
}

// ---- mesh services

TEST(PolyMeshServices, DropUnusedObjectsAndMaterials) {
    comms::PolyMesh m;
    Grid(m, 2, 1);
    AddObject(m, "unused");
    AddObject(m, "kept");
    AddObject(m, "x NewInstance|y");
    AddObject(m, "gone");
    for (const char* n : {"m0", "m1", "m2"}) {
        comms::cMeshMaterial mat;
        mat.Name = n;
        m.materials.Add(mat);
    }
    // The grid's two quads have their headers at entries 0 and 5. Both are moved to object 1 and
    // material 2, which leaves objects 0, 2 and 3 and materials 0 and 1 without polygons.
    m.polygons[0].c = 1, m.polygons[0].b = comms::MakeMaterialWord(2, 5);
    m.polygons[5].c = 1, m.polygons[5].b = comms::MakeMaterialWord(2, 5);
    DropUnusedObjectsAndMaterials(m);
    ASSERT_EQ(m.objects.count, 2);
    EXPECT_STREQ(m.objects[0].Name.c_str(), "kept");
    // No polygon uses this object; it is its name that lets it survive, while "unused" and "gone"
    // are removed.
    EXPECT_STREQ(m.objects[1].Name.c_str(), "x NewInstance|y");
    EXPECT_EQ(m.polygons[0].c, 0);
    ASSERT_EQ(m.materials.count, 1);
    EXPECT_STREQ(m.materials[0].Name.c_str(), "m2");
    // Headers are renumbered to match the shortened lists: object 1 becomes 0 and material 2
    // becomes 0. The other part of the material word, 5, must come through unchanged.
    EXPECT_EQ(m.polygons[0].b, comms::MakeMaterialWord(0, 5));
    // Everything used: nothing changes.
    DropUnusedMaterials(m);
    EXPECT_EQ(m.materials.count, 1);
}

TEST(PolyMeshServices, SplitByEdgeDirection) {
    struct Case {
        const char* what;
        std::initializer_list<int> second;
        int objects;
    } cases[] = {
        {"shared edge, opposite directions", {1, 3, 2}, 1},
        {"shared edge, same direction", {1, 2, 3}, 2},
        {"a shared vertex only", {2, 3, 4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comms::PolyMesh m;
        // The points lie on a parabola, so no three of them are in line and none of the triangles
        // is degenerate.
        for (int i = 0; i < 5; ++i) m.positions.Add(comms::cVec3(float(i), float(i * i), 0));
        // This triangle runs along the edges 0-1, 1-2 and 2-0. The second one joins it only if it
        // runs along 2-1, as {1, 3, 2} does. {1, 2, 3} repeats 1-2 in the same direction, which
        // means the two faces disagree about their front side, and they are kept apart.
        AddPolygon(m, {0, 1, 2});
        AddPolygon(m, c.second);
        SplitIntoConnectedObjects(m);
        ASSERT_EQ(m.objects.count, c.objects);
        EXPECT_STREQ(m.objects[0].Name.c_str(), "object0");
        EXPECT_EQ(m.polygons[0].c, 0);
        // The second triangle's header is at entry 4. It names object 0 when the two are joined
        // and object 1 when they are split.
        EXPECT_EQ(m.polygons[4].c, c.objects - 1);
    }
}

TEST(PolyMeshServices, AppendExtractedSurface) {
    comms::PolyMesh m;
    Grid(m, 1, 1);
    ExtractedMesh e;
    for (int i = 0; i < 4; ++i) e.positions.Add(comms::cVec3(float(i), 5, 5));
    for (int i : {0, 1, 2, 0, 2, 3}) e.indices.Add(i);
    // The first of the two triangles is hidden, so only 0, 2, 3 is written out.
    e.hiddenTriangles.Set(0, true);
    AppendToPolyMesh(e, m);
    EXPECT_EQ(m.positions.count, 8);  // the hidden triangle's vertices too
    EXPECT_STREQ(m.objects[m.objects.count - 1].Name.c_str(), "mesh");
    EXPECT_STREQ(m.materials[m.materials.count - 1].Name.c_str(), "mtl");
    ASSERT_EQ(m.polygons.count, 5 + 4);
    EXPECT_EQ(m.polygons[5].b, 0);
    // Corner indices are moved up by the four positions already in the mesh: 0, 2, 3 become 4, 6,
    // 7. Keeping the vertices of hidden triangles is what makes this one offset enough.
    EXPECT_EQ(m.polygons[6].a, 4);
    EXPECT_EQ(m.polygons[8].a, 7);
}

TEST(PolyMeshServices, WeldGridAndBooleanResult) {
    comms::PolyMesh m;
    const float s = 2048.0f;
    // Dividing by s writes the coordinates in grid cells. 0.1 and 0.35 share a cell, while 1.5
    // lies in another along x.
    m.positions.Add(comms::cVec3(0.1f / s, 0.1f / s, 0.1f / s));
    m.positions.Add(comms::cVec3(0.35f / s, 0.35f / s, 0.35f / s));  // same cell
    m.positions.Add(comms::cVec3(1.5f / s, 0.1f / s, 0.1f / s));
    std::vector<int> r;
    WeldVerticesOnGrid(m, s, r);
    // The list names, for each vertex, the first vertex found in its cell. These are indices into
    // the unchanged position list, so the third entry is 2 and not 1.
    EXPECT_EQ(r, (std::vector<int>{0, 0, 2}));

    CsgMesh result;
    CsgVertex v{};
    v.position = comms::cVec3(2048, 4096, 0);
    result.vertices.Add(v);
    // A negative sourceId marks a vertex as deleted. It still gets a position, at the origin, so
    // that the triangles' corner indices need no renumbering.
    v.sourceId = -1;  // deleted
    result.vertices.Add(v);
    v.sourceId = 0;
    v.position = comms::cVec3(0, 2048, 0);
    result.vertices.Add(v);
    CsgTriangle t{};
    t.corners[0] = 0, t.corners[1] = 1, t.corners[2] = 2;
    result.triangles.Add(t);
    // A triangle tagged -1 is left out, which is why only one header and three corners are
    // expected below.
    t.tag = -1;
    result.triangles.Add(t);
    comms::PolyMesh out;
    BooleanMeshToPolyMesh(result, out, true, 2.0f);
    ASSERT_EQ(out.positions.count, 3);
    // With the scale argument 2, the coordinate 2048 comes out as 2 and 4096 as 4.
    EXPECT_EQ(out.positions[0], comms::cVec3(2, 4, 0));
    EXPECT_EQ(out.positions[1], comms::cVec3(0, 0, 0));
    ASSERT_EQ(out.polygons.count, 4);
    // Corners 0, 1, 2 went in; entries 2 and 3 now hold 2 and 1, which reverses the winding.
    EXPECT_EQ(out.polygons[2].a, 2);  // flipped
    EXPECT_EQ(out.polygons[3].a, 1);
}

// The mesh boolean's answers all come out as one object with one material,
// every polygon naming both: cut results, operands kept whole (apart, or
// one inside the other) and the empty answer alike.
TEST(PolyMeshServices, BooleanResultsAreOneObjectWithOneMaterial) {
    auto box = [](comms::PolyMesh& m, const comms::cVec3& lo, const comms::cVec3& hi) {
        // The three bits of i choose between lo and hi for x, y and z. Corner 5, binary 101, is
        // (hi.x, lo.y, hi.z).
        for (int i = 0; i < 8; ++i)
            m.positions.Add(comms::cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
        // Each face is wound to look outward. For {0, 2, 3, 1}, the steps go along +Y and then +X,
        // which gives a normal of -Z at the low z side. A boolean needs this to tell inside from
        // outside.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            m.AddHeader(4, 0, 0);
            for (int k = 0; k < 4; ++k) m.AddCorner(f[k]);
        }
    };
    struct Case {
        const char* what;
        comms::cVec3 lo, hi;  // of the second box; the first spans 0..4
        // As the cases use it, 0 is the union, 1 the difference and 2 the intersection.
        int mode;
        bool polygons;
    };
    const Case cases[] = {
        {"crossing union", {2, 1, 1}, {6, 3, 3}, 0, true},
        {"crossing difference", {2, 1, 1}, {6, 3, 3}, 1, true},
        {"apart union", {6, 6, 6}, {8, 8, 8}, 0, true},
        {"apart intersection", {6, 6, 6}, {8, 8, 8}, 2, false},
        {"inside union", {1, 1, 1}, {3, 3, 3}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        comms::PolyMesh a, b, out;
        box(a, {0, 0, 0}, {4, 4, 4});
        box(b, c.lo, c.hi);
        // An empty answer counts as success too: the two separate boxes have no intersection, and
        // the call must still return true.
        ASSERT_TRUE(scene::BuildBoolean(out, a, b, c.mode));
        ASSERT_EQ(out.objects.count, 1);
        ASSERT_EQ(out.materials.count, 1);
        int headers = 0;
        // The step is the corner count plus one for the header, so the walk lands on headers only.
        for (int h = 0; h < out.polygons.count; h += out.polygons[h].a + 1) {
            ++headers;
            EXPECT_EQ(out.polygons[h].a, 3);
            EXPECT_EQ(out.polygons[h].b, comms::MakeMaterialWord(0, 0));
            EXPECT_EQ(out.polygons[h].c, 0);
        }
        EXPECT_EQ(headers > 0, c.polygons);
    }
}

TEST(PolyMeshServices, VertexColoursFromRgbaMap) {
    comms::PolyMesh m;
    Grid(m, 1, 1);
    FillVertexColoursFromRgbaMap(m);
    EXPECT_EQ(m.vertexColours.count, 0);  // no map
    comms::MeshChannel map;
    // The type is four letters packed into one word, the first in the highest byte.
    map.type = uint32_t('R') << 24 | uint32_t('G') << 16 | uint32_t('B') << 8 | uint32_t('A');
    m.channels.Add(map);
    comms::ChannelValue value;
    value.vertex = 1, value.channel = 0, value.dimension = 4;
    value.values[0] = 1, value.values[1] = 0.5f, value.values[2] = 0, value.values[3] = 1;
    m.channelValues.Add(value);
    // Only the first value, 1.5, is beyond 1; the other three are still valid. The whole entry is
    // dropped nevertheless, and vertex 2 keeps the default grey.
    value.vertex = 2, value.values[0] = 1.5f;  // out of range: ignored
    m.channelValues.Add(value);
    FillVertexColoursFromRgbaMap(m);
    ASSERT_EQ(m.vertexColours.count, 4);
    EXPECT_EQ(m.vertexColours[0], 0xFF808080u);
    // The values 1, 0.5, 0, 1 become the bytes FF, 80, 00, FF for red, green, blue and alpha.
    // Vertices without a value get opaque mid-grey, 0xFF808080.
    EXPECT_EQ(m.vertexColours[1], 0xFFFF8000u);  // red in byte 2, blue in byte 0
    EXPECT_EQ(m.vertexColours[2], 0xFF808080u);
    // The marker 7 is a colour that the map would not give, so finding it afterwards shows that
    // the second call wrote nothing.
    m.vertexColours[1] = 7;
    FillVertexColoursFromRgbaMap(m);  // colours present: kept
    EXPECT_EQ(m.vertexColours[1], 7u);
}

// ---- edge collapse

void GridMesh(ReductionMesh& r, int w, int h) {
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) r.positions.Add(comms::cVec3(float(x), float(y), 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Vertices are numbered as in Grid. Each quad is cut along the diagonal from a to c,
            // so an inner vertex touches six triangles: two in each of two quads and one in each
            // of the other two.
            const int a = y * (w + 1) + x, b = a + 1, c = a + w + 2, d = a + w + 1;
            for (int i : {a, b, c, a, c, d}) r.triangles.Add(i);
        }
    // The edges are derived from the triangles, so this has to come after the last triangle is
    // added.
    r.BuildEdges();
}

TEST(EdgeCollapse, FlatGridFoldAndLink) {
    ReductionMesh flat;
    GridMesh(flat, 4, 4);
    // Both values are input and output. They go in as squared distances and come back as
    // distances: the flat grid adds no error, so 1e-6 returns as its square root, 0.001.
    float dA = 1e-6f, dB = 1e-6f;
    // The interior edge between (2, 2) and (3, 2).
    EXPECT_EQ(TestEdgeCollapse(flat, 12, 13, dA, dB), 0);
    EXPECT_NEAR(dA, 0.001f, 1e-5f);
    EXPECT_NEAR(dB, 0.001f, 1e-5f);
    FanList fan;
    CollectVertexFan(flat, 12, 13, 12, fan);
    EXPECT_EQ(fan.count, 6);

    // A dent in a's ring: moving a onto b turns face (a, p, q) over.
    ReductionMesh fold;
    for (comms::cVec3 p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(0.5f, 0.3f, 0),
                           comms::cVec3(0.5f, 1, 0), comms::cVec3(-1, 0, 0), comms::cVec3(0, -1, 0)})
        fold.positions.Add(p);
    // The face that turns is 0, 2, 3. With vertex 0 at the origin its doubled area is 0.5 x 1 -
    // 0.3 x 0.5 = 0.35; with vertex 0 moved to (1, 0, 0) it is -0.35. Result 1 reports such a
    // fold, where 0 means the collapse is allowed.
    for (int i : {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1}) fold.triangles.Add(i);
    fold.BuildEdges();
    dA = dB = 0;
    EXPECT_EQ(TestEdgeCollapse(fold, 0, 1, dA, dB), 1);

    // A strip of three triangles round a shared neighbour: 0-1 share 2 and 3.
    ReductionMesh link;
    for (comms::cVec3 p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(0.5f, 1, 0),
                           comms::cVec3(0.5f, -1, 0), comms::cVec3(0.5f, 3, 0)})
        link.positions.Add(p);
    // Joining 0 and 1 would turn the faces 0, 2, 4 and 2, 1, 4 into two faces on the same three
    // vertices, back to back. Result 3 reports this, even though no face folds over.
    for (int i : {0, 1, 2, 1, 0, 3, 0, 2, 4, 2, 1, 4}) link.triangles.Add(i);
    // Vertex 4 neighbours both 0 and 1 without lying on the edge's faces.
    link.BuildEdges();
    dA = dB = 0;
    EXPECT_EQ(TestEdgeCollapse(link, 0, 1, dA, dB), 3);
}

// ---- placement

class Placing : public testing::VoxelScene {
protected:
    void TearDown() override {
        // The placement mesh lives in the shared MergeObject and would otherwise still be there
        // when the next test starts.
        FreePlacementMesh();
        VoxelScene::TearDown();
    }
};

TEST_F(Placing, ScaleFromTheLargestVertexDistance) {
    auto* m = new comms::PolyMesh();
    Grid(*m, 3, 4);  // farthest corner (3, 4): r = 5
    AddObject(*m, "a");
    AddObject(*m, "unused");
    // The pointer itself is stored, not a copy. From here on the mesh belongs to the placement, so
    // it must come from the heap and the test does not delete it.
    SetPlacementMesh(m, true);
    EXPECT_EQ(MergeObject.mesh, m);
    EXPECT_FLOAT_EQ(Placement.scale.x, 30.0f);
    EXPECT_FLOAT_EQ(Placement.planarExtent, 5.0f);
    // The object without polygons is removed from the stored mesh, which is the one passed in.
    EXPECT_EQ(m->objects.count, 1);
    EXPECT_NE(MergeObject.preview, nullptr);
    EXPECT_FLOAT_EQ(MergeObject.projectedAreas[2], 12.0f);
    // All at the origin: the scale stays, the extent becomes 1.
    auto* origin = new comms::PolyMesh();
    for (int i = 0; i < 3; ++i) origin->positions.Add(comms::cVec3(0, 0, 0));
    AddPolygon(*origin, {0, 1, 2});
    SetPlacementMesh(origin, false);
    // A largest distance of 0 gives nothing to derive a scale from, so the 30 set by the previous
    // mesh remains.
    EXPECT_FLOAT_EQ(Placement.scale.x, 30.0f);
    EXPECT_FLOAT_EQ(Placement.planarExtent, 1.0f);
    SetPlacementMesh(nullptr, false);
    // A null mesh is ignored: the previous one stays in place and is not released.
    EXPECT_EQ(MergeObject.mesh, origin);
}

TEST_F(Placing, SubdivisionCopiesAndSplits) {
    comms::PolyMesh m;
    Grid(m, 1, 1);
    AddObject(m, "Object");
    // Zero levels give a plain copy on the heap. The flag is false because m lives on the stack
    // and must not be released by the call.
    comms::PolyMesh* copy = SubdividePolyMesh(&m, 0, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->positions.count, 4);
    EXPECT_EQ(copy->polygons.count, 5);
    // With true the source is given up to the call, so copy is neither used nor deleted
    // afterwards; only the result is.
    comms::PolyMesh* once = SubdividePolyMesh(copy, 1, true);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->polygons.count, 4 * 5);  // four quads
    EXPECT_EQ(once->objects.count, 1);
    delete once;
    EXPECT_EQ(SubdividePolyMesh(nullptr, 1, true), nullptr);
}

TEST_F(Placing, ReductionClosesTheOpenBorderWithAFan) {
    auto* m = new comms::PolyMesh();
    Grid(*m, 2, 2);  // one open border of eight vertices
    AddObject(*m, "Object");
    SetPlacementMesh(m, true);
    ReducePlacementMesh();
    // The mesh is read again from MergeObject because the reduction may have put another in its
    // place, and m must not be used after that.
    comms::PolyMesh* r = MergeObject.mesh;
    ASSERT_NE(r, nullptr);
    // Eight triangles around one new vertex at the border's mean.
    ASSERT_EQ(r->positions.count, 10);
    // The mean of the eight border points is (1, 1), the same place as the grid's middle vertex 4.
    // The new vertex is still added as index 9 and not merged with it.
    EXPECT_FLOAT_EQ(r->positions[9].x, 1.0f);
    EXPECT_FLOAT_EQ(r->positions[9].y, 1.0f);
    // The four quads stay as they are, 4 x 5 entries, and the fan adds one triangle per border
    // edge, 8 x 4 entries.
    EXPECT_EQ(r->polygons.count, 4 * 5 + 8 * 4);
}

// ---- quad export

TEST(QuadExport, MirroredQuadsReverseAndMaterialsShare) {
    CubeFaceMesh b;
    // Both arrays are flat: three floats per vertex here, and four indices per quad below.
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f}) b.vertices.Add(v);
    for (int i : {0, 1, 2, 3}) b.quads.Add(i);
    comms::PolyMesh out;
    comms::cMat4 id;
    id.SetIdentity();
    AppendQuadsToPolyMesh(b, out, "vol", "shader", id);
    // Mirroring in x turns the winding round, so the corners have to be written in reverse for the
    // quad to keep its front side. The object name is the same as before but still makes a second
    // object, whereas the equal shader name reuses the material.
    AppendQuadsToPolyMesh(b, out, "vol", "shader", comms::cMat4::ScalingXYZ(-1, 1, 1));
    EXPECT_EQ(out.objects.count, 2);
    EXPECT_EQ(out.materials.count, 1);
    ASSERT_EQ(out.polygons.count, 10);
    EXPECT_EQ(out.polygons[1].a, 0);
    // The second quad's header is entry 5 and its first corner entry 6. Reversed order starts with
    // corner 3, and the four earlier positions make that 7.
    EXPECT_EQ(out.polygons[6].a, 4 + 3);  // reversed, offset by the first four
    EXPECT_FLOAT_EQ(out.positions[5].x, -1.0f);
    // Relaxation: one quad's corners all move to its centre.
    RelaxQuads(b);
    EXPECT_FLOAT_EQ(b.vertices[0], 0.5f);
}

class QuadExportScene : public testing::VoxelScene {
protected:
    void TearDown() override {
        // These scales and the model shift are shared by the whole program. Left as the test sets
        // them, they would scale and move the results of later tests.
        paint::GeneralPen::MeasureScale = 1, paint::GeneralPen::SceneScale = 1;
        scene::AppScene.ModelShift = comms::cVec3(0, 0, 0);
        testing::VoxelScene::TearDown();
    }
};

TEST_F(QuadExportScene, ABoxVolumeBecomesAClosedOutwardQuadBox) {
    // Samples 2..5 on each axis inside, all others outside: a box of 4 x 4
    // lattice steps whose surface lies half a step out, at 1.5 and 5.5.
    VolumeObject* box = VoxLayerTree.AddChildVolume(comms::cMat4::TranslationXYZ(10, 0, 0), "Crate")->volume;
    box->shaderParams.ShaderName.Set("Clay");
    // The samples are either 0 or 65535, so the surface crosses halfway between two lattice
    // points, which is where 1.5 and 5.5 come from.
    testing::PolygoniseCells(*box, 0, 0, 0, 0, 0, 0, [](int32_t x, int32_t y, int32_t z) {
        const bool in = x >= 2 && x <= 5 && y >= 2 && y <= 5 && z >= 2 && z <= 5;
        return uint16_t(in ? 65535 : 0);
    });
    // A second volume without any surface adds neither object nor material.
    VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Empty")->volume->shaderParams.ShaderName.Set("Stone");
    // The two scales differ from each other and from 1, so leaving one out or swapping them would
    // change the size of the result.
    paint::GeneralPen::MeasureScale = 4, paint::GeneralPen::SceneScale = 2;
    scene::AppScene.ModelShift = comms::cVec3(0, 0, -1);

    comms::PolyMesh out;
    ExportVolumesAsQuadMesh(out);
    ASSERT_EQ(out.objects.count, 1);
    EXPECT_STREQ(out.objects[0].Name.c_str(), "Crate");
    ASSERT_EQ(out.materials.count, 1);
    EXPECT_STREQ(out.materials[0].Name.c_str(), "Clay");
    // One quad per crossing edge: 6 sides of 4 x 4; a closed quad box of
    // them has 6 x 16 + 2 vertices.
    ASSERT_EQ(out.positions.count, 98);
    ASSERT_EQ(out.polygons.count, 96 * 5);
    // Placed at x + 10, scaled by 4 / 2, shifted by -1 in z: the box's centre
    // (3.5, 3.5, 3.5) lands at (27, 7, 6) and its sides 4 units from it.
    const comms::cVec3 centre(27, 7, 6);
    comms::cVec3 mean(0, 0, 0);
    // The box is symmetric about its centre, so the mean of its vertices is the centre even though
    // relaxation moves single vertices.
    for (const comms::cVec3& p : out.positions) mean = mean + p * (1.0f / 98);
    EXPECT_NEAR(mean.x, 27, 1e-3);
    EXPECT_NEAR(mean.y, 7, 1e-3);
    EXPECT_NEAR(mean.z, 6, 1e-3);
    // The vertex at the middle of each flat side stays there through the
    // relaxation and is projected onto the side's plane.
    for (const comms::cVec3& side : {comms::cVec3(31, 7, 6), comms::cVec3(23, 7, 6), comms::cVec3(27, 11, 6),
                                     comms::cVec3(27, 3, 6), comms::cVec3(27, 7, 10), comms::cVec3(27, 7, 2)}) {
        // A side of 4 x 4 quads has 5 x 5 vertices, so there is one exactly in its middle. The
        // order of the vertices is not fixed, so the nearest one is searched for.
        float nearest = 1e9f;
        for (const comms::cVec3& p : out.positions) nearest = std::min(nearest, (p - side).Length());
        EXPECT_LT(nearest, 1e-3f) << side.x << " " << side.y << " " << side.z;
    }
    // Every quad: four corners of the one object and material, facing away
    // from the centre.
    int outward = 0;
    for (int h = 0; h < out.polygons.count; h += 5) {
        ASSERT_EQ(out.polygons[h].a, 4);
        EXPECT_EQ(out.polygons[h].c, 0);
        comms::cVec3 q[4];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(out.polygons[h + 1 + k].b, -1);
            EXPECT_EQ(out.polygons[h + 1 + k].c, -1);
            q[k] = out.positions[out.polygons[h + 1 + k].a];
        }
        // The cross product of the diagonals gives a usable normal even when relaxation has left
        // the four corners slightly out of one plane.
        const comms::cVec3 n = comms::cVec3::Cross(q[2] - q[0], q[3] - q[1]);
        const comms::cVec3 mid = (q[0] + q[1] + q[2] + q[3]) * 0.25f - centre;
        // A positive dot product with the direction from the centre means that the quad faces
        // outward; the comparison adds 1 or 0.
        outward += n.x * mid.x + n.y * mid.y + n.z * mid.z > 0;
    }
    EXPECT_EQ(outward, 96);
}

// ---- stage timer and paths

double FakeNow = 0;
// The tests set the time by hand, so the printed durations are exact and do not depend on the
// machine.
double FakeClock() { return FakeNow; }

TEST(StageTimer, LineFormatAndCap) {
    comms::SetTimeSource(FakeClock);
    StageLog().Free();
    FakeNow = 100.0;
    // The number is the timer's slot; start and stop must name the same one.
    StartStageTimer(4);
    FakeNow = 100.0125;
    StopStageTimer("Phase1", 4);
    // 0.0125 seconds are written as milliseconds with two decimals. The log was emptied first
    // because the whole text is compared.
    EXPECT_STREQ(StageLog().text, "Phase1 : 12.50\n");
    // Filled to 9,990 characters one more line goes in; then none.
    StageLog().Free();
    std::string filler(9990, 'x');
    StageLog().Append(filler.c_str());
    // The limit is checked before a line is added, not after. At 9,990 characters the line still
    // goes in whole and takes the log past 10,000; the next one finds it full and is dropped.
    StopStageTimer("Next", 4);
    const int after = StageLog().length;
    EXPECT_GT(after, 10000);
    StopStageTimer("Dropped", 4);
    EXPECT_EQ(StageLog().length, after);
    FlushStageTimes();
    EXPECT_EQ(StageLog().length, 0);
    // Null puts the normal clock back. The checks above are EXPECTs, which do not leave the test,
    // so this line is reached even after a failure.
    comms::SetTimeSource(nullptr);
}

TEST(StageTimer, PathTests) {
    EXPECT_FALSE(comms::IsUserModelPath("C:/Data/voxstamps/a.obj"));
    // The folder names are found whatever their case, and anywhere in the path.
    EXPECT_FALSE(comms::IsUserModelPath("x/TOOLSPRESETS/b.obj"));
    EXPECT_TRUE(comms::IsUserModelPath("C:/Models/a.obj"));
    EXPECT_TRUE(comms::IsStlPath("mesh.STL"));
    // The extension is looked for within the name, not just at its end, so a further suffix does
    // not hide it.
    EXPECT_TRUE(comms::IsStlPath("a.stl.bak"));
    EXPECT_FALSE(comms::IsStlPath("a.obj"));
    EXPECT_FALSE(comms::IsStlPath(nullptr));
}

// ---- small services

TEST(SmallServices, BenchmarkLogHookAppendsTheStartLine) {
    testing_support::TempUserDataFolder folder;
    InstallVoxelHooks();
    ASSERT_EQ(hooks::Get().benchmarkLogStart, &StartBenchmarkLog);
    const std::string path = folder.path + "/Benchmark.log";
    hooks::Get().benchmarkLogStart();
    // The second call shows that the log is appended to: if the file were started afresh, one line
    // would be left instead of two.
    hooks::Get().benchmarkLogStart();
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        EXPECT_EQ(line, "===========Benchmarking session started============");
        ++lines;
    }
    EXPECT_EQ(lines, 2);
    std::remove(path.c_str());
    // The hook table is shared, so the entry is cleared to keep later tests from writing to the
    // log.
    hooks::Get().benchmarkLogStart = nullptr;
}

TEST_F(Placing, PickRetopoWithoutRetopologyMeshKeepsTheModel) {
    auto* m = new comms::PolyMesh();
    Grid(*m, 1, 1);
    SetPlacementMesh(m, true);
    // With no retopology mesh in the scene there is nothing to pick, and the current model must
    // stay, the same pointer and not a copy.
    PickRetopoAsModel();
    EXPECT_EQ(MergeObject.mesh, m);
}

}  // namespace
}  // namespace voxel
