// Builds of the working mesh and the end of an edit: a build and a
// write-back leave a surface as it was (apart from the marks they set), ids
// and the changed mark, the normal rules and the cell passes.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/smoothing.h"
#include "voxel/surface/vertex_brush.h"

namespace voxel::testing {
namespace {

class SurfaceEngine : public SurfaceScene {
protected:
    // A closed ball over the eight cells around the origin, numbered by the
    // volume core (border copies share one id).
    static VolumeObject* NewBall() {
        VolumeObject* v = NewSurfaceVolume();
        PolygoniseField(*v, -1, 0, Ball(0.3f, -0.2f, 0.1f, 5.5f));
        return v;
    }
    static void AddAllCells(VolumeObject& v, CellTriSet& set) {
        set.volume = &v;
        VolumeObject::CellTable::Iterator it;
        v.cells.Begin(it);
        while (auto* node = v.cells.NextNode(it))
            if (node->value && node->value->mesh)
                set.AddCell(&v, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), node->value);
    }
    static comms::cVec3 Normal(const CellVertex& v) { return comms::cVec3(v.normal[0], v.normal[1], v.normal[2]); }
    static comms::cVec3 Unit(comms::cVec3 n) { return n * (1.0f / n.Length()); }
};

// What a cell mesh holds, to compare before and after.
struct MeshCopy {
    std::vector<CellVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> ids;
    explicit MeshCopy(const CellMesh& m) {
        for (int i = 0; i < m.vertices.Count(); ++i) vertices.push_back(m.vertices[i]);
        for (int i = 0; i < m.indices.Count(); ++i) indices.push_back(m.indices[i]);
        for (int i = 0; i < m.vertexIds.Count(); ++i) ids.push_back(m.vertexIds[i]);
    }
};

TEST_F(SurfaceEngine, BuildAndWriteBackLeaveTheSurfaceAsItWas) {
    VolumeObject* v = NewBall();
    CellTriSet set;
    AddAllCells(*v, set);
    ASSERT_EQ(set.Count(), 8);
    std::vector<MeshCopy> before;
    for (int i = 0; i < set.Count(); ++i) before.emplace_back(*set.cells[i].cell->mesh);

    // A dab over the whole ball, for the gather and the dab's build.
    BuildOctree(*v);
    paint::DabList.Clear();
    paint::BrushDab dab;
    dab.Place(comms::cVec3(0, 0, 0), 10);
    paint::DabList.AddDab(dab);
    for (int build = 0; build < 3; ++build) {
        SurfaceEditMesh mesh;
        CellTriSet gathered;
        CellTriSet& cells = build == 2 ? gathered : set;
        if (build == 0) {
            mesh.BuildAll(set);
        } else if (build == 1) {
            mesh.BuildWholeVolume(*v);
        } else {
            gathered.GatherWholeVolume(*v);
            ASSERT_EQ(gathered.Count(), 8);
            mesh.BuildFromRegion(gathered, true);
            EXPECT_GT(mesh.edgeFaces.NodesInUse(), 300);
        }
        EXPECT_EQ(mesh.volume, v);
        mesh.WriteBack(cells);
        RunParallelTrianglePass(cells);
        for (int i = 0; i < set.Count(); ++i) {
            const CellMesh& m = *set.cells[i].cell->mesh;
            const MeshCopy& b = before[size_t(i)];
            ASSERT_EQ(m.vertices.Count(), int(b.vertices.size()));
            ASSERT_EQ(m.indices.Count(), int(b.indices.size()));
            ASSERT_EQ(m.vertexIds.Count(), int(b.ids.size()));
            EXPECT_EQ(std::memcmp(m.indices.Data(), b.indices.data(), b.indices.size() * 2), 0) << i;
            for (int k = 0; k < m.vertices.Count(); ++k) {
                const CellVertex& now = m.vertices[k];
                const CellVertex& was = b.vertices[size_t(k)];
                ASSERT_EQ(std::memcmp(now.position, was.position, 12), 0) << i << " " << k;
                ASSERT_EQ(now.edgeCode, was.edgeCode);
                ASSERT_EQ(now.freeze, was.freeze);
                // A valid normal keeps its direction; only its length is set again.
                ASSERT_LT((Unit(Normal(now)) - Unit(Normal(was))).Length(), 1e-3f) << i << " " << k;
                ASSERT_NEAR(Normal(now).Length(), 1.0f, 2e-3f);
                // The same ids, now all with the changed mark.
                ASSERT_EQ(m.vertexIds[k], b.ids[size_t(k)] | kVertexChangedMark);
            }
            // The first build took the base copy of the vertices.
            ASSERT_EQ(m.baseVertices.Count(), m.vertices.Count());
            EXPECT_EQ(std::memcmp(m.baseVertices.Data(), b.vertices.data(), b.vertices.size() * sizeof(CellVertex)), 0);
        }
    }
    paint::DabList.Clear();
    CommitVolumeBackups();
}

TEST_F(SurfaceEngine, WholeVolumeBuildWeldsTheCellsIntoOneClosedMesh) {
    VolumeObject* v = NewBall();
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(*v);
    // Every vertex copy is one vertexCells entry; every directed edge has its
    // reverse (the ball is closed); the valence counts triangles.
    int copies = 0, triangles = 0;
    std::vector<int> valence;
    VolumeObject::CellTable::Iterator it;
    v->cells.Begin(it);
    while (auto* node = v->cells.NextNode(it)) {
        const CellMesh* m = node->value ? node->value->mesh : nullptr;
        if (!m) continue;
        copies += m->vertices.Count();
        triangles += m->indices.Count() / 3;
        for (int k = 0; k < m->indices.Count(); ++k) {
            const VertexId id = StoredVertexId(m->vertexIds[m->indices[k]]);
            if (size_t(id) >= valence.size()) valence.resize(size_t(id) + 1, 0);
            ++valence[size_t(id)];
        }
        for (int k = 0; k < m->vertices.Count(); ++k) {
            const VertexId id = StoredVertexId(m->vertexIds[k]);
            const CellCoords* c = mesh.vertexCellCoords.Get(id);
            ASSERT_NE(c, nullptr);
        }
    }
    ASSERT_GT(triangles, 100);
    EXPECT_EQ(mesh.vertexCells.NodesInUse(), copies);
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 3 * triangles);
    UniHash<UniKey2, FaceRef>::Iterator e;
    mesh.edgeFaces.Begin(e);
    int shared = 0;
    while (auto* node = mesh.edgeFaces.NextNode(e)) {
        ASSERT_NE(mesh.edgeFaces.Get(UniKey2(node->key.k2, node->key.k1)), nullptr);
        const FaceRef& f = node->value;
        EXPECT_EQ(f.quality, 0.0f);
        EXPECT_EQ(f.firstIndex % 3, 0);
    }
    for (size_t id = 0; id < valence.size(); ++id) {
        if (!valence[id]) continue;
        const SurfaceVertex& r = SurfaceVertexTable::At(VertexId(id));
        ASSERT_EQ(r.valence, uint8_t(valence[id])) << id;
        ASSERT_EQ(r.Flags(), kStateWholeVolume);
        ASSERT_FALSE(r.Boundary());
        shared += mesh.vertexCells.Count(VertexId(id)) > 1;
    }
    EXPECT_GT(shared, 10);  // border vertices: several copies, one record
}

TEST_F(SurfaceEngine, BuildsNumberNewVerticesAndTakeRecordsFromTheCells) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vertex(m, 0, 0, 0, 0, 0, 1, 0, kKeptEdgeCode);
    Vertex(m, 1, 0, 0, nan, 0, 1);
    Vertex(m, 0, 1, 0);
    Vertex(m, 1, 1, 0);
    Vertex(m, 5, 5, 5);  // in no triangle
    Triangle(m, 0, 1, 2);
    Triangle(m, 2, 1, 3);
    // Three ids; the last two vertices were appended without.
    v->vertexIdPool.lastIssued = 40;
    for (uint32_t id : {7u, 0x80000008u, 9u}) m.vertexIds.Add(id);
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    SurfaceVertexTable::At(41).SetKept(true);  // a stale record
    SurfaceEditMesh mesh;
    mesh.BuildAll(set);
    ASSERT_EQ(m.vertexIds.Count(), 5);
    EXPECT_EQ(m.vertexIds[3], MarkedVertexId(41));
    EXPECT_EQ(m.vertexIds[4], MarkedVertexId(42));
    EXPECT_EQ(m.vertexIds[1], 0x80000008u);  // an existing mark stays
    // The stored id 0x80000008 addresses the record of 8.
    EXPECT_EQ(SurfaceVertexTable::At(8).position, comms::cVec3(1, 0, 0));
    // A non-finite normal becomes zero in the cell and in the record.
    EXPECT_EQ(Normal(m.vertices[1]), comms::cVec3(0, 0, 0));
    EXPECT_EQ(SurfaceVertexTable::At(8).normal, comms::cVec3(0, 0, 0));
    EXPECT_TRUE(SurfaceVertexTable::At(7).Kept());
    EXPECT_FALSE(SurfaceVertexTable::At(41).Kept());
    EXPECT_EQ(SurfaceVertexTable::At(9).valence, 2);
    EXPECT_EQ(SurfaceVertexTable::At(7).valence, 1);
    EXPECT_EQ(mesh.vertexCells.NodesInUse(), 4);  // the vertex in no triangle stays out
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 6);
    EXPECT_EQ(mesh.auxTable.BucketCount(), 6u * 301u + 1u);

    // The whole-volume build takes every vertex and leaves kept alone.
    SurfaceVertexTable::At(7).SetKept(false);
    mesh.BuildWholeVolume(*v);
    EXPECT_FALSE(SurfaceVertexTable::At(7).Kept());
    EXPECT_EQ(mesh.vertexCells.NodesInUse(), 5);
    EXPECT_EQ(SurfaceVertexTable::At(42).Flags(), 0u);
    EXPECT_EQ(SurfaceVertexTable::At(9).Flags(), kStateWholeVolume);
}

TEST_F(SurfaceEngine, MarkerBuildAcceptsMarkedTrianglesAndRatesTheEdges) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    struct Case {
        uint16_t w[3];
        bool accepted;
        bool rated;
    } cases[] = {{{40000, 40000, 40000}, true, false}, {{40000, 0, 0}, true, true}, {{0, 0, 0}, false, false}};
    for (const Case& c : cases) {
        // An equilateral triangle of side 2: inradius 1 / sqrt 3.
        const int a = Vertex(m, 0, 0, 0, 0, 0, 1, c.w[0]);
        const int b = Vertex(m, 2, 0, 0, 0, 0, 1, c.w[1]);
        const int d = Vertex(m, 1, std::sqrt(3.0f), 0, 0, 0, 1, c.w[2]);
        Triangle(m, a, b, d);
    }
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    SurfaceEditMesh mesh;
    mesh.BuildFromMarkers(set, 32767, 0.5f);
    for (int t = 0; t < 3; ++t) {
        const VertexId a = StoredVertexId(m.vertexIds[3 * t]), b = StoredVertexId(m.vertexIds[3 * t + 1]);
        const FaceRef* f = mesh.edgeFaces.Get(EdgeKey(a, b));
        ASSERT_EQ(f != nullptr, cases[t].accepted) << t;
        if (!f) continue;
        EXPECT_EQ(f->firstIndex, 3 * t);
        EXPECT_NEAR(f->quality, cases[t].rated ? 2.0f / std::sqrt(3.0f) : 0.0f, 1e-4f) << t;
        // Open edges: their start vertices are boundary with no state flags.
        EXPECT_TRUE(SurfaceVertexTable::At(a).Boundary());
        EXPECT_EQ(SurfaceVertexTable::At(a).Flags(), 0u);
        EXPECT_EQ(SurfaceVertexTable::At(a).valence, 1);  // counted by the build, not recounted
    }
    EXPECT_EQ(mesh.edgeFaces.NodesInUse(), 6);
}

TEST_F(SurfaceEngine, WriteBackNormalRules) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    // A flat square of two triangles wound so that the cross products point
    // down -z; the vertex normals therefore point up.
    Vertex(m, 0, 0, 0, 0, 0, 0);               // invalid: takes the face normal
    Vertex(m, 1, 0, 0, 1, 0, 0);               // valid: keeps its direction
    Vertex(m, 0, 1, 0, 0, 0, 0, 32768);        // invalid, pinned half way
    Vertex(m, 1, 1, 0, 0, 0, 0);               // boundary: keeps its zero normal
    Triangle(m, 0, 2, 1);
    Triangle(m, 1, 2, 3);
    // One id; the write-back numbers the other three (a mesh without any
    // id is not the engine's).
    m.vertexIds.Add(1);
    v->vertexIdPool.lastIssued = 1;
    for (VertexId id = 1; id <= 4; ++id) SurfaceVertexTable::At(id).SetBoundary(false);
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    SurfaceEditMesh mesh;
    mesh.volume = v;
    mesh.WriteBack(set);
    ASSERT_EQ(m.vertexIds.Count(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.vertexIds[k], MarkedVertexId(k + 1));
    EXPECT_NEAR(m.vertices[0].normal[2], 1.0f, 2e-3f);
    EXPECT_NEAR(Normal(m.vertices[1]).x, 1.0f, 2e-3f);
    EXPECT_NEAR(m.vertices[2].normal[2], 1.5f, 3e-3f);
    EXPECT_NEAR(m.vertices[3].normal[2], 1.0f, 2e-3f);

    // Now with vertex 4 boundary and every normal zeroed again.
    for (int k = 0; k < 4; ++k) m.vertices[k].normal[0] = m.vertices[k].normal[1] = m.vertices[k].normal[2] = 0;
    SurfaceVertexTable::At(4).SetBoundary(true);
    for (int k = 1; k <= 3; ++k) SurfaceVertexTable::At(k).SetBoundary(false);
    mesh.WriteBack(set);
    EXPECT_EQ(Normal(m.vertices[3]), comms::cVec3(0, 0, 0));
    EXPECT_NEAR(m.vertices[0].normal[2], 1.0f, 2e-3f);

    // RecomputeNormals replaces every normal, boundary or not, and marks no id.
    m.vertexIds[0] = 1;
    m.vertices[1].normal[0] = 1, m.vertices[1].normal[2] = 0;
    mesh.RecomputeNormals(set);
    EXPECT_NEAR(m.vertices[3].normal[2], 1.0f, 2e-3f);
    EXPECT_NEAR(m.vertices[1].normal[2], 1.0f, 2e-3f);
    EXPECT_EQ(m.vertexIds[0], 1u);

    // A cell whose mesh has no ids is left alone.
    CellMesh& bare = MeshAt(*v, 1, 0, 0);
    Vertex(bare, 9, 0, 0, 0, 0, 0);
    Vertex(bare, 10, 0, 0, 0, 0, 0);
    Vertex(bare, 9, 1, 0, 0, 0, 0);
    Triangle(bare, 0, 2, 1);
    CellTriSet second;
    second.volume = v;
    second.AddCell(v, 1, 0, 0, v->FindCell(1, 0, 0));
    mesh.RecomputeNormals(second);
    EXPECT_EQ(bare.vertexIds.Count(), 0);
    EXPECT_EQ(Normal(bare.vertices[0]), comms::cVec3(0, 0, 0));
}

TEST_F(SurfaceEngine, SharedVertexGetsOneNormalFromTheTrianglesOfBothCells) {
    VolumeObject* v = NewSurfaceVolume();
    // A roof: one triangle per cell, meeting on the ridge (ids 1 and 2).
    CellMesh& a = MeshAt(*v, 0, 0, 0);
    CellMesh& b = MeshAt(*v, 1, 0, 0);
    Vertex(a, 0, 0, 0, 0, 0, 0);
    Vertex(a, 0, 1, 0, 0, 0, 0);
    Vertex(a, -1, 0.5f, -1, 0, 0, 0);
    Triangle(a, 0, 1, 2);
    Vertex(b, 0, 1, 0, 0, 0, 0);
    Vertex(b, 0, 0, 0, 0, 0, 0);
    Vertex(b, 1, 0.5f, -1, 0, 0, 0);
    Triangle(b, 0, 1, 2);
    for (uint32_t id : {1u, 2u, 3u}) a.vertexIds.Add(id);
    for (uint32_t id : {2u, 1u, 4u}) b.vertexIds.Add(id);
    v->vertexIdPool.lastIssued = 4;
    for (VertexId id = 1; id <= 4; ++id) SurfaceVertexTable::At(id).SetBoundary(false);
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    set.AddCell(v, 1, 0, 0, v->FindCell(1, 0, 0));
    struct Pass {
        const char* name;
        void (*run)(VolumeObject&, CellTriSet&);
    } passes[] = {
        {"write-back", [](VolumeObject& vol, CellTriSet& s) {
             SurfaceEditMesh mesh;
             mesh.volume = &vol;
             mesh.WriteBack(s);
         }},
        {"set", [](VolumeObject&, CellTriSet& s) { RecomputeSetNormals(s); }},
        {"repair", [](VolumeObject&, CellTriSet& s) { RepairSetNormals(s); }},
        {"volume", [](VolumeObject& vol, CellTriSet&) { RecomputeVolumeNormals(vol); }},
    };
    for (const Pass& p : passes) {
        for (CellMesh* m : {&a, &b})
            for (int k = 0; k < 3; ++k) m->vertices[k].normal[0] = m->vertices[k].normal[1] = m->vertices[k].normal[2] = 0;
        p.run(*v, set);
        // The ridge's normal is the sum of both faces: straight down -z.
        EXPECT_EQ(Normal(a.vertices[0]), Normal(b.vertices[1])) << p.name;
        EXPECT_NEAR(a.vertices[0].normal[2], -1.0f, 2e-3f) << p.name;
        EXPECT_NEAR(a.vertices[0].normal[0], 0.0f, 1e-4f) << p.name;
        EXPECT_GT(a.vertices[2].normal[0], 0.5f) << p.name;  // a face of its own
    }
}

TEST_F(SurfaceEngine, SetNormalPassesAndBoundaryVertices) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    Vertex(m, 0, 0, 0, 0, 1, 0);     // valid, sideways
    Vertex(m, 1, 0, 0, 0, 0, 0);     // zero
    Vertex(m, 0, 1, 0, 0, 0, 0.3f);  // boundary, too short to be valid
    Triangle(m, 0, 2, 1);
    for (uint32_t id : {1u, 2u, 3u}) m.vertexIds.Add(id);
    for (VertexId id = 1; id <= 3; ++id) SurfaceVertexTable::At(id).SetBoundary(id == 3);
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    RepairSetNormals(set);
    EXPECT_NEAR(m.vertices[0].normal[1], 1.0f, 2e-3f);  // direction kept
    EXPECT_NEAR(m.vertices[1].normal[2], 1.0f, 2e-3f);  // replaced
    EXPECT_NEAR(m.vertices[2].normal[2], 1.0f, 2e-3f);  // boundary: renormalised
    m.vertices[2].normal[2] = 0.3f;
    RecomputeSetNormals(set);
    EXPECT_NEAR(m.vertices[0].normal[2], 1.0f, 2e-3f);  // recomputed
    EXPECT_EQ(m.vertices[2].normal[2], 0.3f);            // boundary kept as it was
}

TEST_F(SurfaceEngine, CellPassesDropDegenerateTriangles) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (int i = 0; i < 7; ++i) Vertex(m, float(i), float(i % 2), 0);
    for (int i : {0, 1, 2, 3, 3, 4, 4, 5, 6, 4, 4, 4}) m.indices.Add(uint16_t(i));
    CellMesh& other = MeshAt(*v, 1, 0, 0);
    Vertex(other, 8, 0, 0);
    Vertex(other, 9, 0, 0);
    Triangle(other, 0, 1, 1);
    CellTriSet set;
    set.volume = v;
    set.AddCell(v, 0, 0, 0, v->FindCell(0, 0, 0));
    const int16_t stamp = v->FindCell(0, 0, 0)->stamp;
    RunParallelTrianglePass(set);
    EXPECT_EQ((std::vector<uint16_t>(m.indices.Data(), m.indices.Data() + m.indices.Count())),
              (std::vector<uint16_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(m.vertices.Count(), 7);  // vertices stay
    EXPECT_EQ(m.bounds.max[0], 6.0f);
    EXPECT_NE(v->FindCell(0, 0, 0)->stamp, stamp);

    // The whole volume: only meshes with ids, each marked changed.
    m.indices.Add(2), m.indices.Add(2), m.indices.Add(3);
    m.vertexIds.Add(1);
    CompactVolumeTriangles(*v);
    EXPECT_EQ(m.indices.Count(), 6);
    EXPECT_EQ(Dirty(*v, 0, 0, 0), 2u);
    EXPECT_EQ(other.indices.Count(), 3);
    EXPECT_EQ(Dirty(*v, 1, 0, 0), 0u);
}

TEST_F(SurfaceEngine, VolumeNormalsNumberTheMeshesThatHaveIds) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (int i = 0; i < 10; ++i) Vertex(m, float(i % 4), float(i / 4), 0, 0, 0, 0);
    Triangle(m, 0, 4, 1);
    Triangle(m, 8, 9, 5);
    m.vertices[1].freeze = 65535;
    v->vertexIdPool.lastIssued = 20;
    for (uint32_t id = 1; id <= 8; ++id) m.vertexIds.Add(id);
    CellMesh& bare = MeshAt(*v, 2, 0, 0);
    for (int i = 0; i < 3; ++i) Vertex(bare, float(i), float(i == 2), 0, 0, 0, 0);
    Triangle(bare, 0, 2, 1);
    RecomputeVolumeNormals(*v);
    ASSERT_EQ(m.vertexIds.Count(), 10);
    EXPECT_EQ(m.vertexIds[8], MarkedVertexId(21));
    EXPECT_EQ(m.vertexIds[9], MarkedVertexId(22));
    EXPECT_NEAR(m.vertices[0].normal[2], 1.0f, 2e-3f);
    EXPECT_NEAR(m.vertices[9].normal[2], 1.0f, 2e-3f);
    EXPECT_NEAR(m.vertices[1].normal[2], 1.99998f, 4e-3f);  // the pin weight in the length
    EXPECT_EQ(bare.vertexIds.Count(), 0);
    EXPECT_EQ(Normal(bare.vertices[0]), comms::cVec3(0, 0, 0));
}

// The parallel passes of a dab give the same cells on every run, and a vertex
// that several cells share gets one normal in all of them, however the
// workers happen to be scheduled.
TEST_F(SurfaceEngine, ParallelPassesAreRepeatable) {
    float keptDepth = 0, keptRadius = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
    paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
    paint::SetPenParam("GeneralPen::PenRadius", 3.0f);
    paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
    auto dab = [] {
        paint::DabList.Clear();
        paint::BrushDab d;
        d.Normal.Set(0, 0, -1);
        d.Place(comms::cVec3(0.5f, 0.2f, 5.5f), 3.0f);
        paint::DabList.AddDab(d);
    };
    auto run = [&](CellTriSet& set) {
        VolumeObject* v = NewBall();
        BuildOctree(*v);
        dab();
        set.GatherWholeVolume(*v);
        SurfaceEditMesh mesh;
        mesh.BuildFromRegion(set, true);
        VertexBrushAction build;
        build.SetKind(14);
        mesh.ApplyVertexBrush(build);
        Smooth(mesh, 0.5f, false, true);
        mesh.WriteBack(set);
        RunParallelTrianglePass(set);
        std::vector<MeshCopy> out;
        for (int i = 0; i < set.Count(); ++i) out.emplace_back(*set.cells[i].cell->mesh);
        return out;
    };
    CellTriSet first, second;
    const std::vector<MeshCopy> a = run(first), b = run(second);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), 8u);
    bool moved = false;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].vertices.size(), b[i].vertices.size());
        ASSERT_EQ(a[i].indices, b[i].indices);
        ASSERT_EQ(a[i].ids, b[i].ids);
        EXPECT_EQ(std::memcmp(a[i].vertices.data(), b[i].vertices.data(), a[i].vertices.size() * sizeof(CellVertex)),
                  0)
            << i;
        const CellMesh& m = *first.cells[i].cell->mesh;
        moved |= m.baseVertices.Count() == m.vertices.Count() &&
                 std::memcmp(m.baseVertices.Data(), m.vertices.Data(), a[i].vertices.size() * sizeof(CellVertex)) != 0;
    }
    EXPECT_TRUE(moved);  // the dab did change the surface

    // Recomputed many times, the copies of a shared vertex agree bit for bit.
    SurfaceEditMesh mesh;
    mesh.BuildFromRegion(second, true);
    int shared = 0;
    for (int run = 0; run < 40; ++run) {
        mesh.RecomputeNormals(second);
        std::vector<std::pair<VertexId, CellVertex>> seen;
        for (int i = 0; i < second.Count(); ++i) {
            const CellMesh& m = *second.cells[i].cell->mesh;
            for (int k = 0; k < m.vertexIds.Count(); ++k) seen.push_back({StoredVertexId(m.vertexIds[k]), m.vertices[k]});
        }
        std::sort(seen.begin(), seen.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        int pairs = 0;
        for (size_t k = 1; k < seen.size(); ++k)
            if (seen[k].first == seen[k - 1].first) {
                ++pairs;
                ASSERT_EQ(std::memcmp(seen[k].second.normal, seen[k - 1].second.normal, 12), 0) << run;
            }
        if (run == 0) shared = pairs;
        ASSERT_EQ(pairs, shared);
    }
    EXPECT_GT(shared, 20);
    paint::DabList.Clear();
    paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
    paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
    CommitVolumeBackups();
}

}  // namespace
}  // namespace voxel::testing
