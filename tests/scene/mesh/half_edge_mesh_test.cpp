/*
 * Builds half-edge meshes from small triangle lists and checks their links, their boundary and
 * valence data, the export to a polygon mesh, and the split of work over threads. There are two
 * build paths: BuildFromTriangles does it in one call, while AppendTriangles collects corners and
 * named groups that BuildFromCorners then links. The paths differ on triangles with a repeated
 * vertex, which only the corner path leaves without a face. Half-edge k of triangle f has index 3
 * * f + k, and many checks rely on that numbering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/services/threader.h"
#include "scene/mesh/half_edge_mesh.h"
#include "tests/scene/half_edge_fixture.h"

namespace scene {
namespace {

using comms::cVec3;
using test::MakeMesh;

// Opposites come in pairs and run the other way along the same edge.
void ExpectPairsConsistent(HalfEdgeMesh& mesh) {
    for (int i = 0; i < mesh.halfEdges.Count(); ++i) {
        HalfEdge* h = mesh.Edge(i);
        // A half-edge without an opposite lies on the boundary and has nothing to compare.
        if (!h->opposite) continue;
        EXPECT_EQ(h->opposite->opposite, h) << "half-edge " << i;
        EXPECT_EQ(h->opposite->origin, h->Target()) << "half-edge " << i;
        EXPECT_EQ(h->opposite->Target(), h->origin) << "half-edge " << i;
    }
}

// Counts unpaired half-edges that are linked into a face; one without a next, as a faceless
// triangle may have, is left out.
int BoundaryHalfEdges(HalfEdgeMesh& mesh) {
    int n = 0;
    for (int i = 0; i < mesh.halfEdges.Count(); ++i)
        if (mesh.Edge(i)->next && !mesh.Edge(i)->opposite) ++n;
    return n;
}

TEST(HalfEdgeBuild, SingleTriangleIsAllBoundary) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    ASSERT_EQ(mesh.faces.Count(), 1);
    ASSERT_EQ(mesh.halfEdges.Count(), 3);
    EXPECT_EQ(BoundaryHalfEdges(mesh), 3);
    for (int i = 0; i < 3; ++i) {
        HalfEdgeVertex* v = mesh.Vertex(i);
        EXPECT_EQ(v->index, i);
        EXPECT_EQ(v->boundary, 1);
        EXPECT_EQ(v->valence, 1);
        EXPECT_EQ(v->halfEdge, mesh.Edge(i));
        EXPECT_EQ(mesh.Edge(i)->next, mesh.Edge((i + 1) % 3));
        EXPECT_EQ(mesh.Edge(i)->face, mesh.Face(0));
    }
    EXPECT_EQ(mesh.Face(0)->halfEdge, mesh.Edge(0));
    EXPECT_EQ(mesh.initialVertexCount, 3);
    EXPECT_EQ(mesh.collapseCount, 0);
    // This path leaves the corner and group lists empty; they are filled by AppendTriangles.
    EXPECT_EQ(mesh.corners.Count(), 0);
    EXPECT_EQ(mesh.groups.count, 0);
}

TEST(HalfEdgeBuild, ClosedTetrahedronIsFullyPaired) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(test::Tetrahedron());
    // Four triangles give 12 half-edges, which must form 6 pairs with none left over.
    EXPECT_EQ(BoundaryHalfEdges(mesh), 0);
    ExpectPairsConsistent(mesh);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.Vertex(i)->boundary, 0);
        EXPECT_EQ(mesh.Vertex(i)->valence, 3);
        EXPECT_EQ(mesh.Vertex(i)->halfEdge->origin, mesh.Vertex(i));
    }
}

TEST(HalfEdgeBuild, SharedEdgePairsOnlyWhenOppositelyOriented) {
    const std::vector<cVec3> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    {
        HalfEdgeMesh mesh;
        mesh.BuildFromTriangles(MakeMesh(quad, {0, 1, 2, 0, 2, 3}));
        // The diagonal: 2 -> 0 of the first triangle, 0 -> 2 of the second.
        EXPECT_EQ(mesh.Edge(2)->opposite, mesh.Edge(3));
        EXPECT_EQ(mesh.Edge(3)->opposite, mesh.Edge(2));
        // Six half-edges less the paired diagonal leave the four sides of the quad.
        EXPECT_EQ(BoundaryHalfEdges(mesh), 4);
    }
    {
        HalfEdgeMesh mesh;
        mesh.BuildFromTriangles(MakeMesh(quad, {0, 1, 2, 2, 0, 3}));  // both run 2 -> 0
        mesh.BuildFromCorners();  // repeating the finishing steps changes nothing
        // Two half-edges in the same direction cannot be opposites, so the shared edge stays open
        // on both sides and all six count as boundary.
        EXPECT_EQ(BoundaryHalfEdges(mesh), 6);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mesh.Vertex(i)->boundary, 1);
    }
}

TEST(HalfEdgeBuild, DegenerateCornerTriangleGetsNoFaceAndIsNotExported) {
    HalfEdgeMesh mesh;
    // Vertex 4 is used only by the degenerate triangle (1, 4, 4).
    mesh.AppendTriangles(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2, 1, 4, 4, 0, 2, 3}),
                         "obj");
    mesh.BuildFromCorners();
    ASSERT_EQ(mesh.faces.Count(), 3);
    // The face slot stays in place without a half-edge, so the third triangle is still face 2 with
    // half-edges 6 to 8.
    EXPECT_EQ(mesh.Face(1)->halfEdge, nullptr);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(mesh.Edge(k)->opposite, nullptr);
    EXPECT_FALSE(mesh.Vertex(4)->IsLive());
    EXPECT_EQ(mesh.Edge(2)->opposite, mesh.Edge(6));  // 2->0 with 0->2

    comms::cList<comms::ChannelValue> records;
    comms::ChannelValue r;
    // One record sits on the dead vertex 4 and one on the live vertex 3; the export must drop the
    // first and keep the second.
    r.vertex = 4;
    records.Add(r);
    r.vertex = 3;
    records.Add(r);
    comms::PolyMesh out;
    mesh.ExportToPolyMesh(out, nullptr, nullptr, &records);
    EXPECT_EQ(out.positions.count, 4);
    // A triangle takes four records, a header and three corners.
    EXPECT_EQ(out.polygons.count, 8);  // two triangles
    ASSERT_EQ(out.channelValues.count, 1);
    // The only dropped vertex comes after vertex 3, so its number does not change.
    EXPECT_EQ(out.channelValues[0].vertex, 3);
}

TEST(HalfEdgeBuild, ValenceIsCappedAt128) {
    // A closed disc: a centre with 200 triangles around it.
    std::vector<cVec3> p = {{0, 0, 0}};
    std::vector<int> t;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * float(i) / n;
        p.push_back({std::cos(a), std::sin(a), 0});
        // The modulo closes the disc: for i = 199 the last corner is 1 + 200 % 200 = 1, the first
        // rim vertex.
        t.insert(t.end(), {0, 1 + i, 1 + (i + 1) % n});
    }
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(MakeMesh(p, t));
    EXPECT_EQ(mesh.Vertex(0)->boundary, 0);
    // The centre has 200 triangles, but both the walk and the stored count stop at 128.
    EXPECT_EQ(mesh.Vertex(0)->Valence(), HalfEdgeMesh::kMaxValence);
    EXPECT_EQ(mesh.Vertex(0)->valence, 128);
    EXPECT_EQ(mesh.Vertex(1)->valence, 2);  // a boundary vertex counts its triangles
}

TEST(HalfEdgeBuild, NonManifoldEdgesPairWithOneNeighbourAtMost) {
    // Three triangles on the edge 0-1 (two run it 1 -> 0), and a fourth that
    // repeats the first's direction.
    const std::vector<cVec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Both build paths must cope with the same input.
    for (bool corners : {false, true}) {
        HalfEdgeMesh mesh;
        // The first half-edges of the four triangles all lie on the edge 0-1, running 0 -> 1, 1 ->
        // 0, 1 -> 0 and 0 -> 1.
        auto source = MakeMesh(p, {0, 1, 2, 1, 0, 3, 1, 0, 4, 0, 1, 5});
        if (corners) {
            mesh.AppendTriangles(source, nullptr);
            mesh.BuildFromCorners();
        } else {
            mesh.BuildFromTriangles(source);
        }
        ExpectPairsConsistent(mesh);
        int pairedOnEdge = 0;
        for (int i = 0; i < mesh.halfEdges.Count(); ++i) {
            HalfEdge* h = mesh.Edge(i);
            int a = h->origin->index, b = h->Target()->index;
            if (std::min(a, b) == 0 && std::max(a, b) == 1 && h->opposite) ++pairedOnEdge;
        }
        // Two half-edges with an opposite make one pair; the other two of the four on this edge
        // stay unpaired.
        EXPECT_EQ(pairedOnEdge, 2) << (corners ? "corners" : "triangles");
        for (int i = 0; i < mesh.vertices.Count(); ++i) EXPECT_LE(mesh.Vertex(i)->Valence(), 128);
    }
}

TEST(HalfEdgeExport, GroupsTagTrianglesAndAddObjectsAndVoxMtl) {
    // A zigzag strip of n triangles over n + 2 points. The winding alternates so that neighbours
    // run their shared edge in opposite directions and can be paired.
    auto strip = [](int triangles, float y) {
        std::vector<cVec3> p;
        std::vector<int> t;
        for (int i = 0; i < triangles + 2; ++i) p.push_back({float(i / 2), y + float(i % 2), 0});
        for (int i = 0; i < triangles; ++i) {
            if (i % 2 == 0)
                t.insert(t.end(), {i, i + 2, i + 1});
            else
                t.insert(t.end(), {i, i + 1, i + 2});
        }
        return MakeMesh(p, t);
    };
    // Groups of 2 and 3 triangles; then with an empty group between them,
    // which no triangle may be tagged with.
    for (bool withEmpty : {false, true}) {
        SCOPED_TRACE(withEmpty ? "with an empty group" : "two groups");
        HalfEdgeMesh mesh;
        mesh.AppendTriangles(strip(2, 0), "first");
        // The empty group still takes an object slot, which moves the second strip from group 1 to
        // group 2.
        if (withEmpty) mesh.AppendTriangles(MakeMesh({}, {}), "empty");
        mesh.AppendTriangles(strip(3, 5), "second");
        mesh.BuildFromCorners();

        comms::cList<uint32_t> colours;
        // The low byte carries the vertex number, so the exported colours show whether their order
        // was kept.
        for (int i = 0; i < mesh.vertices.Count(); ++i) colours.Add(0xff000000u + uint32_t(i));
        comms::cList<comms::MeshChannel> channels;
        channels.Add(comms::MeshChannel{"weights", 0x57474854u});
        comms::PolyMesh out;
        mesh.ExportToPolyMesh(out, &colours, &channels);

        ASSERT_EQ(out.polygons.count, 5 * 4);
        const int second = withEmpty ? 2 : 1;
        const int expectedGroup[5] = {0, 0, second, second, second};
        for (int f = 0; f < 5; ++f) {
            // Each triangle starts with a header holding the corner count in a and the group in c.
            // The three corner records after it hold a vertex in a and -1 in b and c.
            const comms::RawPolyRecord& header = out.polygons[4 * f];
            EXPECT_EQ(header.a, 3);
            EXPECT_EQ(header.b, 0);
            EXPECT_EQ(header.c, expectedGroup[f]) << "face " << f;
            for (int k = 1; k <= 3; ++k) {
                EXPECT_EQ(out.polygons[4 * f + k].b, -1);
                EXPECT_EQ(out.polygons[4 * f + k].c, -1);
            }
        }
        // Corners in corner order, in the new numbering.
        EXPECT_EQ(out.polygons[1].a, 0);
        // The strip's first triangle is (0, 2, 1); its corners must not be reordered.
        EXPECT_EQ(out.polygons[2].a, 2);
        EXPECT_EQ(out.polygons[3].a, 1);
        ASSERT_EQ(out.materials.count, 1);
        EXPECT_STREQ(out.materials[0].Name.c_str(), "VoxMtl");
        ASSERT_EQ(out.objects.count, withEmpty ? 3 : 2);
        EXPECT_STREQ(out.objects[0].Name.c_str(), "first");
        EXPECT_STREQ(out.objects[second].Name.c_str(), "second");
        // The strips have 2 + 2 and 3 + 2 points, nine in all, and every one of them is in use.
        EXPECT_EQ(out.positions.count, 9);
        ASSERT_EQ(out.vertexColours.count, 9);
        EXPECT_EQ(out.vertexColours[8], 0xff000008u);
        ASSERT_EQ(out.channels.count, 1);
        EXPECT_EQ(out.channels[0].type, 0x57474854u);
    }
}

TEST(HalfEdgeExport, LiveFaceWithRepeatedVertexIsSkippedAndUngroupedFacesTagZero) {
    HalfEdgeMesh mesh;
    mesh.BuildFromTriangles(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 0, 1, 2, 1, 0}));
    ASSERT_NE(mesh.Face(1)->halfEdge, nullptr);  // triangles are not tested for degeneracy
    comms::PolyMesh out;
    mesh.ExportToPolyMesh(out);
    // Three faces are live, but (0, 0, 1) is left out, so two triangles of four records remain and
    // the header at 4 belongs to (2, 1, 0).
    ASSERT_EQ(out.polygons.count, 8);
    EXPECT_EQ(out.polygons[0].c, 0);
    EXPECT_EQ(out.polygons[4].c, 0);
    EXPECT_EQ(out.objects.count, 0);
}

TEST(HalfEdgeRunParallel, SlicesPartitionAndCountIsClamped) {
    // The worker count is a global that the loop below overwrites.
    const int saved = app::WorkerCount;
    struct Record {
        // Slices may run at the same time, so the lock guards the containers and sliceCount, while
        // covered is atomic and is added to outside the lock.
        std::mutex lock;
        std::vector<int> slices;
        std::set<std::thread::id> threads;
        int sliceCount = 0;
        std::atomic<long long> covered{0};
    };
    // Static, because the callback captures nothing and can still name a static local.
    static Record* record = nullptr;
    for (int workers : {1, 3, 200}) {
        Record r;
        record = &r;
        app::WorkerCount = workers;
        HalfEdgeMesh mesh;
        mesh.RunParallel(
            [](HalfEdgeMesh&, int slice, int sliceCount, int userValue) {
                int begin, end;
                // The 1001 items passed as userValue do not divide evenly by 3 or by 128, so the
                // slices must also share out the remainder.
                HalfEdgeMesh::SliceRange(userValue, slice, sliceCount, begin, end);
                record->covered += end - begin;
                std::lock_guard<std::mutex> g(record->lock);
                record->slices.push_back(slice);
                record->threads.insert(std::this_thread::get_id());
                record->sliceCount = sliceCount;
            },
            1001);
        // A request for 200 workers is cut to 128 slices.
        const int expected = std::min(workers, 128);
        EXPECT_EQ(r.sliceCount, expected);
        // The record is read without its lock from here on, which relies on RunParallel returning
        // only after the last slice has finished.
        std::sort(r.slices.begin(), r.slices.end());
        ASSERT_EQ(int(r.slices.size()), expected);
        // After sorting, slice i at position i means that each slice ran exactly once.
        for (int i = 0; i < expected; ++i) EXPECT_EQ(r.slices[size_t(i)], i);
        EXPECT_EQ(r.covered.load(), 1001);
        if (workers == 1) {
            // With a single worker the callback runs on the calling thread, and no other thread
            // takes part.
            EXPECT_EQ(r.threads.size(), 1u);
            EXPECT_EQ(*r.threads.begin(), std::this_thread::get_id());
        }
    }
    // The pointer would otherwise still name the last iteration's Record, which no longer exists.
    record = nullptr;
    app::WorkerCount = saved;
}

}  // namespace
}  // namespace scene
