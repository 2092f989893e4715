// The offset shell of the working mesh: a closed two-sheet shell from an
// open patch, no walls on a closed surface, the copies' places and normals,
// the refusal past the 16-bit local indices, and the surface hull command's
// body on a polygonised ball.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "hand_mesh.h"
#include "tests/voxel/field_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/tool/param_commands.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/surface/offset_shell.h"
#include "voxel/tool/tool_services.h"

namespace voxel::testing {
namespace {

using comms::cVec3;
using Edges = std::map<std::pair<VertexId, VertexId>, int>;

// The directed edges (by id) of the live triangles of the meshes, counted.
Edges DirectedEdges(const std::vector<const CellMesh*>& meshes, int* triangles = nullptr) {
    Edges edges;
    int n = 0;
    for (const CellMesh* m : meshes)
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            VertexId c[3];
            for (int i = 0; i < 3; ++i) c[i] = StoredVertexId(m->vertexIds[m->indices[t + i]]);
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
            ++n;
            for (int i = 0; i < 3; ++i) ++edges[{c[i], c[(i + 1) % 3]}];
        }
    if (triangles) *triangles = n;
    return edges;
}

// Closed and manifold: every directed edge once, its reverse once.
void ExpectClosedShell(const Edges& edges) {
    for (const auto& [e, n] : edges) {
        EXPECT_EQ(n, 1) << e.first << "->" << e.second << " twice";
        EXPECT_TRUE(edges.count({e.second, e.first})) << e.first << "->" << e.second << " is open";
    }
}

std::vector<const CellMesh*> Cells(const HandMesh& h) {
    std::vector<const CellMesh*> out;
    for (const CellMesh& m : h.cells) out.push_back(&m);
    return out;
}

// Every cell copy of a vertex in step with the cell's id list.
void ExpectIdsInStep(const HandMesh& h) {
    for (const CellMesh& m : h.cells) EXPECT_EQ(m.vertexIds.Count(), m.vertices.Count());
}

TEST(SurfaceOffsetShell, SingleTriangleBecomesAClosedPrism) {
    for (const float x : {1.5f, -0.75f, 0.0f}) {
        HandMesh h;
        CellMesh& m = h.NewCell();
        const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(2, 0, 0), {&m}),
                       c = h.Vertex(cVec3(0, 2, 0), {&m});
        // Stored normals need not be unit: the copy moves by x times the normal.
        SurfaceVertexTable::At(b).normal.Set(0, 0, 1.5f);
        SurfaceVertexTable::At(c).normal.Set(0.6f, 0, 0.8f);
        h.Triangle(m, a, b, c);
        h.Finish();
        const VertexId next = h.volume.vertexIdPool.lastIssued + 1;
        ASSERT_TRUE(AddOffsetShell(h.mesh, x)) << x;

        int triangles = 0;
        const Edges edges = DirectedEdges(Cells(h), &triangles);
        EXPECT_EQ(triangles, 8) << x;
        ExpectClosedShell(edges);
        EXPECT_EQ(m.vertices.Count(), 6);
        ExpectIdsInStep(h);
        // The source keeps its winding for x > 0 and is the reversed sheet
        // otherwise; the offset triangle follows it, facing the other way.
        const std::vector<int> source{m.indices[0], m.indices[1], m.indices[2]};
        const std::vector<int> offset{m.indices[3], m.indices[4], m.indices[5]};
        EXPECT_EQ(source, x > 0 ? (std::vector<int>{0, 1, 2}) : (std::vector<int>{0, 2, 1})) << x;
        EXPECT_EQ(offset, x > 0 ? (std::vector<int>{3, 5, 4}) : (std::vector<int>{3, 4, 5})) << x;
        for (const VertexId s : {a, b, c}) {
            EXPECT_TRUE(SurfaceVertexTable::At(s).Boundary());
            // Copies are numbered in corner order from the next free id.
            const VertexId copy = next + (s - a);
            const int local = h.Local(copy, m);
            ASSERT_GE(local, 0) << copy;
            const SurfaceVertex& src = SurfaceVertexTable::At(s);
            const SurfaceVertex& dst = SurfaceVertexTable::At(copy);
            const CellVertex& v = m.vertices[local];
            const cVec3 want = src.position + src.normal * x;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(v.position[k], want[k]);
                EXPECT_EQ(v.normal[k], -src.normal[k]);
            }
            EXPECT_EQ(v.edgeCode, kNoLatticeEdge);
            EXPECT_EQ(v.freeze, 0);
            EXPECT_EQ(dst.position, want);
            EXPECT_EQ(dst.normal, cVec3(-src.normal.x, -src.normal.y, -src.normal.z));
            EXPECT_EQ(dst.valence, src.valence);
            EXPECT_TRUE(dst.Boundary());
            // The source triangle's ids carry no changed mark, so neither does the copy.
            EXPECT_EQ(m.vertexIds[local], uint32_t(copy));
        }
    }
}

TEST(SurfaceOffsetShell, OpenPatchAcrossTwoCellsClosesAndAClosedSurfaceGetsNoWalls) {
    struct Case {
        bool wrap;
        float x;
    } cases[] = {{false, 0.5f}, {false, -0.5f}, {true, 0.25f}};
    for (const Case& k : cases) {
        HandMesh h;
        CellMesh& left = h.NewCell();
        CellMesh& right = h.NewCell();
        const int nx = k.wrap ? 8 : 4, ny = k.wrap ? 6 : 3;
        h.Grid(nx, ny, left, right, nx / 2, k.wrap);
        // The changed mark on one cell's ids reaches the copies made there.
        for (int i = 0; i < left.vertexIds.Count(); ++i) left.vertexIds[i] |= kVertexChangedMark;
        int before = 0;
        DirectedEdges(Cells(h), &before);
        const VertexId firstCopy = h.volume.vertexIdPool.lastIssued + 1;
        ASSERT_TRUE(AddOffsetShell(h.mesh, k.x));

        int after = 0;
        const Edges edges = DirectedEdges(Cells(h), &after);
        const int border = k.wrap ? 0 : 2 * (nx + ny);
        EXPECT_EQ(after, 2 * before + 2 * border) << k.wrap << " " << k.x;
        ExpectClosedShell(edges);
        ExpectIdsInStep(h);
        // Every vertex has one copy: the sheets meet only along walls.
        const int vertices = k.wrap ? nx * ny : (nx + 1) * (ny + 1);
        EXPECT_EQ(h.volume.vertexIdPool.lastIssued, firstCopy - 1 + vertices);
        // Each copy sits x along its source's normal (0, 0, 1 for the flat grid).
        if (!k.wrap)
            for (const CellMesh* m : {&left, &right})
                for (int i = 0; i < m->vertices.Count(); ++i) {
                    const VertexId id = StoredVertexId(m->vertexIds[i]);
                    EXPECT_EQ(m->vertices[i].position[2], id >= firstCopy ? k.x : 0.0f);
                    if (id >= firstCopy) {
                        EXPECT_EQ(m->vertices[i].normal[2], -1.0f);
                    }
                }
        for (int i = 0; i < left.vertexIds.Count(); ++i) {
            const VertexId id = StoredVertexId(left.vertexIds[i]);
            if (id >= firstCopy && h.Local(id, right) < 0) {
                EXPECT_TRUE(left.vertexIds[i] & kVertexChangedMark) << id;
            }
        }
    }
}

TEST(SurfaceOffsetShell, CopiesTakeTheColoursOfTheirSources) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(1, 0, 0), {&m}),
                   c = h.Vertex(cVec3(0, 1, 0), {&m});
    h.Triangle(m, a, b, c);
    h.Finish();
    CellMeshLayer* layer = m.GetLayer(5);
    ASSERT_NE(layer, nullptr);
    const uint32_t colour[3] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u};
    for (const VertexId id : {a, b, c}) {
        layer->Colors[h.Local(id, m)] = colour[id - a];
        h.mesh.vertexColours.PushFront(id, VertexColourEntry{5, colour[id - a]});
    }
    const VertexId next = h.volume.vertexIdPool.lastIssued + 1;
    ASSERT_TRUE(AddOffsetShell(h.mesh, 1.0f));
    for (int i = 0; i < m.layers.Count(); ++i) EXPECT_EQ(m.layers[i].Colors.Count(), m.vertices.Count());
    layer = m.FindLayer(5);
    ASSERT_NE(layer, nullptr);
    for (const VertexId id : {a, b, c}) {
        const int local = h.Local(next + (id - a), m);
        ASSERT_GE(local, 0);
        EXPECT_EQ(layer->Colors[local], colour[id - a]);
    }
}

TEST(SurfaceOffsetShell, CellPastItsLocalIndexRangeIsRefusedUnchanged) {
    HandMesh h;
    CellMesh& m = h.NewCell();
    const VertexId a = h.Vertex(cVec3(0, 0, 0), {&m}), b = h.Vertex(cVec3(1, 0, 0), {&m}),
                   c = h.Vertex(cVec3(0, 1, 0), {&m});
    h.Triangle(m, a, b, c);
    h.Finish();
    // Unused vertices fill the cell to 3 short of the limit: the copies and
    // the walls would not fit.
    while (m.vertices.Count() < kMaxCellVertices - 3) {
        m.vertices.Add(CellVertex{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0});
        m.vertexIds.Add(0);
    }
    SurfaceVertexTable::At(a).SetBoundary(false);
    const int vertices = m.vertices.Count(), indices = m.indices.Count();
    const int32_t lastId = h.volume.vertexIdPool.lastIssued;
    EXPECT_FALSE(AddOffsetShell(h.mesh, 1.0f));
    EXPECT_FALSE(AddOffsetShell(h.mesh, INFINITY));
    EXPECT_EQ(m.vertices.Count(), vertices);
    EXPECT_EQ(m.vertexIds.Count(), vertices);
    EXPECT_EQ(m.indices.Count(), indices);
    EXPECT_EQ(h.volume.vertexIdPool.lastIssued, lastId);
    EXPECT_FALSE(SurfaceVertexTable::At(a).Boundary());
}

class SurfaceHull : public SurfaceScene {};

TEST_F(SurfaceHull, BallGetsAClosedInnerSheetThicknessInside) {
    VolumeObject* v = NewSurfaceVolume();
    const cVec3 centre(0.3f, -0.2f, 0.1f);
    PolygoniseField(*v, -1, 0, Ball(centre.x, centre.y, centre.z, 5.5f));
    std::vector<const CellMesh*> meshes;
    VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    while (auto* node = v->cells.NextNode(it))
        if (node->value && node->value->mesh) meshes.push_back(node->value->mesh);
    int before = 0;
    ExpectClosedShell(DirectedEdges(meshes, &before));
    ASSERT_GT(before, 0);
    const int32_t firstCopy = v->vertexIdPool.lastIssued + 1;

    MakeSurfaceHull(*v, 1.5f);

    int after = 0;
    ExpectClosedShell(DirectedEdges(meshes, &after));
    EXPECT_EQ(after, 2 * before);
    // The inner sheet lies about 1.5 inside; the normals of both sheets
    // point into the solid between them.
    int inner = 0;
    for (const CellMesh* m : meshes) {
        ASSERT_EQ(m->vertexIds.Count(), m->vertices.Count());
        for (int i = 0; i < m->vertices.Count(); ++i) {
            const CellVertex& cv = m->vertices[i];
            const cVec3 p(cv.position[0], cv.position[1], cv.position[2]);
            const cVec3 n(cv.normal[0], cv.normal[1], cv.normal[2]);
            const float r = (p - centre).Length();
            const float facing = n.Dot(p - centre) / r;
            if (StoredVertexId(m->vertexIds[i]) >= firstCopy) {
                ++inner;
                EXPECT_NEAR(r, 4.0f, 0.35f);
                EXPECT_GT(facing, 0.8f);
            } else {
                EXPECT_NEAR(r, 5.5f, 0.35f);
                EXPECT_LT(facing, -0.8f);
            }
        }
    }
    EXPECT_GT(inner, 0);
    // A proxy volume and a finite-free thickness are left alone.
    v->proxy = 1;
    MakeSurfaceHull(*v, 1.0f);
    DirectedEdges(meshes, &before);
    EXPECT_EQ(before, after);
    v->proxy = 0;
    MakeSurfaceHull(*v, NAN);
    DirectedEdges(meshes, &before);
    EXPECT_EQ(before, after);
}

TEST_F(SurfaceHull, ShellCommandClosesAnOpenSheet) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // A 3 x 2 sheet of squares in z = 2, normals up.
    int corner[4][3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) corner[i][j] = Vertex(m, 1.0f + float(i), 1.0f + float(j), 2.0f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            Triangle(m, corner[i][j], corner[i + 1][j], corner[i + 1][j + 1]);
            Triangle(m, corner[i][j], corner[i + 1][j + 1], corner[i][j + 1]);
        }
    CurrentVolume = v;
    testing_support::ModalAnswers answers({1});
    RunLayerParamCommand(nullptr, "Shell");
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |ShellDescription");

    int triangles = 0;
    ExpectClosedShell(DirectedEdges({&m}, &triangles));
    EXPECT_EQ(triangles, 2 * 12 + 2 * 10);  // both sheets and two walls a border edge
    ASSERT_EQ(m.vertexIds.Count(), m.vertices.Count());
    ASSERT_EQ(m.vertices.Count(), 24);
    // The copies lie the record's thickness (1.0) above the sheet.
    for (int i = 12; i < 24; ++i) EXPECT_FLOAT_EQ(m.vertices[i].position[2], 3.0f) << i;
}

}  // namespace
}  // namespace voxel::testing
