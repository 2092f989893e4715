// The edge-loop friendly retopology: its stages on small surfaces, the
// repairs of the retopology mesh after it, and the run on a volume.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "app/services/threader.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/edge_loop_retopology.h"
#include "retopo/auto/mesh_cleanup.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/auto/cross_field_fixture.h"
#include "tests/retopo/auto/poly_fixture.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/surface_dab.h"
#include "voxel/cells/cell_mesh.h"

namespace retopo {
namespace {

using comms::cVec3;

// An engine over a surface, with a user data folder for the files the
// extraction leaves.
struct Engine {
    testing_support::TempUserDataFolder userData;
    CrossFieldQuadrangulator engine;
    RetopoInputMesh surface;
    void Build() { BuildEngineMesh(engine, surface, 1.0f); }
    // Without the vertex smoothing: the positions as given.
    void BuildUnsmoothed() {
        surface.LabelComponents();
        engine.BuildInitialMesh(surface.mesh, false);
    }
    void Sphere(int n = 8, float r = 20.0f) {
        fixture::CubeSphere(surface.mesh, n, r);
        Build();
    }
    void Grid(int n) {
        fixture::FlatGrid(surface.mesh, n);
        Build();
    }
    // Half-edges with a twin whose bit is clear, each edge once.
    int CutEdges() {
        int n = 0;
        for (int f = 0; f < engine.FaceCount(); ++f)
            for (int k = 0; k < 3; ++k) {
                const scene::HalfEdge* h = engine.FaceEdge(f, k);
                if (h->opposite && !(engine.faceTreeBits[f] >> k & 1) && int(h->opposite->face->index) > f) ++n;
            }
        return n;
    }
    std::unique_ptr<comms::PolyMesh> Quads(int polycount) {
        RunCrossFieldStages(engine, {}, 0, polycount, false);
        return std::unique_ptr<comms::PolyMesh>(engine.ExtractQuadMesh(comms::cMat4::UniformScaling(1), true));
    }
};

float Tensor(const CrossFieldFace& f, int i) { return f.curvature[i]; }

// ---- the run's small decisions

TEST(EdgeLoopRun, TemporaryVolumeIsOnlyCoarsened) {
    struct Case {
        int triangles, target;
        float s;
    } cases[] = {{500, 1000, 1}, {1099, 1000, 1}, {1100, 1000, std::sqrt(1.1f)}, {4000, 1000, 2}, {4000, 0, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(TemporaryVolumeScale(c.triangles, c.target), c.s) << c.triangles;
}

TEST(EdgeLoopRun, GroupNameTakesTheFirstFreeNumber) {
    EXPECT_EQ(NextRetopoGroupName("Head", {}), "Head");
    EXPECT_EQ(NextRetopoGroupName("Head", {"Head"}), "Head1");
    EXPECT_EQ(NextRetopoGroupName("Head", {"Head", "Head1", "head2"}), "Head2");
    std::vector<std::string> all{"Head"};
    for (int k = 1; k < 10000; ++k) all.push_back("Head" + std::to_string(k));
    EXPECT_EQ(NextRetopoGroupName("Head", all), std::nullopt);
    // An unnamed volume's result is named too: empty first, then by number.
    EXPECT_EQ(NextRetopoGroupName("", {}), "");
    EXPECT_EQ(NextRetopoGroupName("", {"", "Head"}), "1");
}

// ---- curvature

TEST(CrossFieldCurvature, BorderAndFlatFacesHaveNoCurvature) {
    Engine lone;
    for (cVec3 p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 1)}) lone.surface.mesh.positions.Add(p);
    for (int i : {0, 1, 2}) lone.surface.mesh.indices.Add(i);
    lone.Build();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Tensor(lone.engine.faces[0], i), 0.0f);

    Engine flat;
    flat.Grid(6);
    flat.engine.SmoothCurvature(3.0f);
    for (const CrossFieldFace& f : flat.engine.faces) {
        for (int i = 0; i < 9; ++i) EXPECT_EQ(f.curvature[i], 0.0f);
        EXPECT_NEAR(f.normal.z, 1.0f, 1e-6f);
    }
}

TEST(CrossFieldCurvature, SeedCountsTwiceOnceItsFloodReturns) {
    Engine e;
    fixture::FlatGrid(e.surface.mesh, 1);  // two triangles of area 1/2 sharing the diagonal
    e.BuildUnsmoothed();
    for (int i = 0; i < 9; ++i) e.engine.faces[0].curvature[i] = 1, e.engine.faces[1].curvature[i] = 0;
    const float d2 = e.engine.faces[0].centroid.DistanceSq(e.engine.faces[1].centroid);
    e.engine.SmoothCurvature(10.0f);
    const float w = (1 - d2 / 100) * (1 - d2 / 100) * 0.5f;
    EXPECT_FLOAT_EQ(e.engine.faces[0].curvature[4], 2 * 0.5f);
    EXPECT_FLOAT_EQ(e.engine.faces[1].curvature[4], w);

    // Without a neighbour in reach a face is smoothed from itself alone.
    for (int i = 0; i < 9; ++i) e.engine.faces[0].curvature[i] = 1;
    e.engine.SmoothCurvature(0.1f);
    EXPECT_FLOAT_EQ(e.engine.faces[0].curvature[0], 0.5f);
}

TEST(CrossFieldCurvature, WorkerCountDoesNotChangeTheResult) {
    const int saved = app::WorkerCount;
    std::vector<float> first;
    for (int workers : {1, 4}) {
        app::WorkerCount = workers;
        Engine e;
        e.Sphere(6, 12.0f);
        e.engine.SmoothCurvature(3.0f);
        std::vector<float> values;
        for (const CrossFieldFace& f : e.engine.faces) values.insert(values.end(), f.curvature, f.curvature + 9);
        if (first.empty())
            first = values;
        else
            EXPECT_EQ(values, first);
    }
    app::WorkerCount = saved;
    // A sphere bends every face: its tensors are not zero.
    EXPECT_GT(*std::max_element(first.begin(), first.end()), 0.0f);
}

// ---- cross field

// Without a reliable face nothing propagates: every face's cross starts
// along the meridians about the z axis (an arm along the axis laid into the
// face), whatever its tessellation's own directions, and is left free for
// the smoothing.
TEST(CrossField, WithoutReliableFacesTheCrossStartsAlongTheMeridians) {
    Engine e;
    e.Sphere();
    for (CrossFieldFace& f : e.engine.faces) std::fill(f.curvature, f.curvature + 9, 0.0f);
    e.engine.InitCrossField({}, 0);
    e.engine.PropagateCrossField();
    int checked = 0;
    for (int f = 0; f < e.engine.FaceCount(); ++f) {
        const CrossFieldFace& F = e.engine.faces[f];
        EXPECT_EQ(F.maxEigen, 1.0f);
        EXPECT_EQ(F.minEigen, 1.0f);
        cVec3 p0, p1, p2;
        e.engine.FaceCorners(f, p0, p1, p2);
        const cVec3 x = (p1 - p0).Normalized(), n = cVec3::Cross(p2 - p0, p1 - p0).Normalized();
        const cVec3 y = cVec3::Cross(x, n).Normalized();
        const cVec3 meridian = cVec3(0, 0, 1) - n * n.z;
        if (meridian.Length() < 0.2f) continue;  // at the poles the meridians meet
        const cVec3 arm = x * std::cos(F.angle) + y * std::sin(F.angle);
        const float along = std::fabs(arm.Dot(meridian.Normalized()));
        EXPECT_TRUE(along > 0.999f || along < 0.001f) << f << ": " << along;
        ++checked;
    }
    EXPECT_GT(checked, e.engine.FaceCount() / 2);
}

TEST(CrossField, SymmetryPlaneEdgesAndGuideStrokesSetTheDirection) {
    Engine e;
    fixture::FlatGrid(e.surface.mesh, 8);
    e.BuildUnsmoothed();
    e.engine.symmetryAxis = 0;  // the grid's x = 0 side lies in the plane
    std::vector<cVec3> stroke;
    for (int i = 2; i <= 6; ++i) stroke.push_back(cVec3(float(i), 4.2f, 0));
    e.engine.InitCrossField({stroke}, 0);
    int onPlane = 0, guided = 0;
    for (int f = 0; f < e.engine.FaceCount(); ++f) {
        const CrossFieldFace& F = e.engine.faces[f];
        cVec3 p[3];
        e.engine.FaceCorners(f, p[0], p[1], p[2]);
        const int inPlane = (p[0].x == 0) + (p[1].x == 0) + (p[2].x == 0);
        if (inPlane == 2) {
            ++onPlane;
            EXPECT_NEAR(std::fabs(F.maxDir.y), 1.0f, 1e-6f);
            EXPECT_EQ(F.maxEigen, 1.0f);
            EXPECT_EQ(F.minEigen, 0.0f);
        } else if (F.centroid.DistanceSq(cVec3(3, 4.2f, 0)) < 1.0f) {
            ++guided;
            EXPECT_NEAR(F.maxDir.x, 1.0f, 1e-6f) << f;
            EXPECT_EQ(F.maxEigen, 1.0f);
        }
    }
    EXPECT_EQ(onPlane, 8);
    EXPECT_GT(guided, 0);
    for (int v = 0; v < e.engine.VertexCount(); ++v)
        EXPECT_EQ(e.engine.symmetryPlaneVertices.Test(v), e.engine.mesh.Vertex(v)->position.x == 0) << v;
}

// The index of a vertex in quarter turns, from its fan.
float VertexIndex(CrossFieldQuadrangulator& e, int v) {
    scene::HalfEdge* start = e.mesh.Vertex(v)->halfEdge;
    scene::HalfEdge* h = start;
    const cVec3 c = e.mesh.Vertex(v)->position;
    float angles = 0, transport = 0;
    int jumps = 0;
    do {
        const cVec3 a = (h->next->origin->position - c).Normalized(), d = (h->next->next->origin->position - c).Normalized();
        angles += std::atan2(cVec3::Cross(a, d).Length(), a.Dot(d));
        const int f = int(h->face->index), k = CrossFieldQuadrangulator::EdgeIndex(h);
        transport += e.faces[f].transport[k];
        jumps += e.faces[f].edgeSlot[k].periodJump;
        h = h->next->next->opposite;
    } while (h && h != start);
    return 0.63661975f * (angles - 2 * 3.1415927f + transport) + float(jumps);
}

TEST(CrossField, SphereIndicesAddUpToItsEulerCharacteristic) {
    Engine e;
    e.Sphere();
    e.engine.SmoothCurvature(3.0f);
    e.engine.InitCrossField({}, 0);
    e.engine.PropagateCrossField();
    e.engine.SmoothCrossField();
    // Every index is a whole number of quarter turns; on a sphere they add
    // up to 2 full turns (8), negative where the valence is 3.
    long sum = 0;
    std::set<int> singular(e.engine.singularVertices.begin(), e.engine.singularVertices.end());
    for (int v = 0; v < e.engine.VertexCount(); ++v) {
        const float index = VertexIndex(e.engine, v);
        EXPECT_NEAR(index, std::round(index), 1e-3f) << v;
        sum += std::lround(index);
        const int valence = e.engine.vertexValence[v];
        EXPECT_EQ(valence, index < -0.5f ? 3 : index > 0.5f ? 5 : 4) << v;
        EXPECT_EQ(singular.count(v) == 1, valence != 4);
    }
    EXPECT_EQ(sum, -8);
    EXPECT_FALSE(singular.empty());
    for (const CrossFieldFace& f : e.engine.faces) EXPECT_LE(f.level, 10);
}

TEST(CrossField, LevelsAroundSingularitiesStopAtZero) {
    Engine e;
    e.Grid(4);
    e.engine.ComputePeriodJumps();  // every level 10
    const int centre = 12;          // inner vertex of the 5 x 5 grid
    for (int i = 0; i < 12; ++i) e.engine.LowerLevelsAround(centre, 0);
    int lowered = 0;
    for (const CrossFieldFace& f : e.engine.faces) {
        EXPECT_TRUE(f.level == 10 || f.level == 0) << int(f.level);
        lowered += f.level == 0;
    }
    EXPECT_EQ(lowered, 6);  // the fan of the vertex
}

// ---- cut graph

TEST(CutGraph, ClosedSurfacePrunesToOneEdge) {
    Engine e;
    e.Sphere(4, 10.0f);
    e.engine.singularVertices.SetCount(0);
    e.engine.BuildCutGraph();
    EXPECT_EQ(e.CutEdges(), 1);
    int ends = 0;
    for (int v = 0; v < e.engine.VertexCount(); ++v) {
        int far;
        const int count = e.engine.CountCutEdges(v, far);
        EXPECT_TRUE(count == 0 || count == 1);
        ends += count;
    }
    EXPECT_EQ(ends, 2);
}

TEST(CutGraph, BorderIsTheCutAndOneCornerPerVertex) {
    Engine e;
    e.Grid(5);
    e.engine.singularVertices.SetCount(0);
    e.engine.BuildCutGraph();
    EXPECT_EQ(e.CutEdges(), 0);  // interior edges all cross the tree
    // A vertex on the border is on the cut already: its path is itself.
    comms::cList<int32_t> path;
    e.engine.ShortestPathToCut(3, path, true);
    ASSERT_EQ(path.count, 1);
    EXPECT_EQ(path[0], 3);
    // An inner singular vertex is joined to the border by a cut.
    e.engine.singularVertices.Add(14);
    e.engine.BuildCutGraph();
    EXPECT_GT(e.CutEdges(), 0);
    EXPECT_TRUE(e.engine.IsOnCut(14));
    for (float d : e.engine.pathDistance) EXPECT_EQ(d, 3.4028235e38f);
    e.engine.CombCrossField();
    e.engine.BuildCorners();
    // The cut from the border to vertex 14 gives its inner vertices and the
    // border vertex it reaches two corners each; every other vertex one.
    std::map<int, int> perVertex;
    for (const ParamCorner& c : e.engine.corners) ++perVertex[c.vertex];
    EXPECT_EQ(int(perVertex.size()), e.engine.VertexCount());
    int doubled = 0;
    for (auto [v, n] : perVertex) doubled += n - 1;
    EXPECT_EQ(doubled, e.CutEdges());
}

// ---- parametrisation and extraction

TEST(QuadExtraction, SphereGivesAClosedQuadDominantMesh) {
    Engine e;
    e.Sphere();
    std::unique_ptr<comms::PolyMesh> m = e.Quads(200);
    EXPECT_LE(e.engine.solveCount, 16);
    // Singular corners on integers; each side of a cut the other turned and
    // moved by whole cells.
    std::set<int> singular(e.engine.singularVertices.begin(), e.engine.singularVertices.end());
    for (const ParamCorner& c : e.engine.corners)
        if (singular.count(c.vertex)) {
            EXPECT_EQ(c.u, std::floor(c.u));
            EXPECT_EQ(c.v, std::floor(c.v));
        }
    const float turn[8] = {1, 0, -1, 0, 0, 1, 0, -1};
    int cuts = 0;
    for (int f = 0; f < e.engine.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k) {
            const scene::HalfEdge* h = e.engine.FaceEdge(f, k);
            if (!h->opposite || (e.engine.faceTreeBits[f] >> k & 1)) continue;
            const int g = int(h->opposite->face->index), kk = CrossFieldQuadrangulator::EdgeIndex(h->opposite);
            const int r = e.engine.TransitionRotation(f, k);
            const int pairs[2][2] = {{e.engine.faces[f].corner[k], e.engine.faces[g].corner[(kk + 1) % 3]},
                                     {e.engine.faces[f].corner[(k + 1) % 3], e.engine.faces[g].corner[kk]}};
            for (const auto& p : pairs) {
                const ParamCorner &a = e.engine.corners[p[0]], &b = e.engine.corners[p[1]];
                const float u = a.u * turn[r] + a.v * turn[r + 4], v = -a.u * turn[r + 4] + a.v * turn[r];
                EXPECT_NEAR(u - b.u, std::round(u - b.u), 1e-3f);
                EXPECT_NEAR(v - b.v, std::round(v - b.v), 1e-3f);
            }
            ++cuts;
        }
    EXPECT_GT(cuts, 0);

    std::map<int, int> sides;
    for (const auto& p : fixture::Polygons(*m)) ++sides[int(p.size())];
    int faces = 0;
    for (auto [n, count] : sides) {
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 9);
        faces += count;
    }
    EXPECT_GT(faces, 100);
    EXPECT_LT(faces, 400);
    EXPECT_GE(sides[4], faces * 9 / 10);
    EXPECT_TRUE(fixture::ClosedAndOriented(*m));
    // Grid points joined along straight runs are gone: every vertex has
    // three neighbours or more.
    std::map<int, std::set<int>> links;
    for (const auto& [edge, n] : fixture::DirectedEdges(*m)) links[edge.first].insert(edge.second);
    for (const auto& [v, l] : links) EXPECT_GE(l.size(), 3u) << v;
    // On the sphere of radius 20.
    for (const cVec3& p : m->positions) EXPECT_NEAR(p.Length(), 20.0f, 1.0f);
    EXPECT_TRUE(std::filesystem::exists(e.userData.path + "/Temp/test_raw.obj"));
}

TEST(QuadExtraction, DegenerateTrianglesAndLooseVerticesAreSkipped) {
    Engine e;
    fixture::CubeSphere(e.surface.mesh, 8, 20.0f);
    const int a = e.surface.mesh.indices[0], b = e.surface.mesh.indices[1];
    for (int v : {a, a, b}) e.surface.mesh.indices.Add(v);  // two equal corners
    const int loose = e.surface.mesh.positions.Add(cVec3(50, 50, 50));
    for (int v : {loose, loose, loose}) e.surface.mesh.indices.Add(v);
    e.Build();
    std::unique_ptr<comms::PolyMesh> m = e.Quads(200);
    EXPECT_GT(fixture::Polygons(*m).size(), 100u);
    EXPECT_TRUE(fixture::ClosedAndOriented(*m));
}

TEST(QuadExtraction, TwoRunsGiveTheSameMesh) {
    std::vector<std::vector<int>> polygons[2];
    std::vector<cVec3> positions[2];
    for (int run = 0; run < 2; ++run) {
        Engine e;
        e.Sphere(6, 15.0f);
        std::unique_ptr<comms::PolyMesh> m = e.Quads(150);
        polygons[run] = fixture::Polygons(*m);
        positions[run].assign(m->positions.begin(), m->positions.end());
    }
    EXPECT_FALSE(polygons[0].empty());
    EXPECT_EQ(polygons[0], polygons[1]);
    EXPECT_EQ(positions[0], positions[1]);
}

// ---- repairs of the retopology mesh

std::map<int, int> SideCounts(const ClusteredMesh& m) {
    std::map<int, int> sides;
    DynArray<int> ring;
    for (int f = 0; f < m.Faces.NValues; ++f)
        if (const int n = m.GetFaceVertRing(f, ring); n > 0) ++sides[n];
    return sides;
}

TEST(RetopoMeshRepair, SquareHoleGetsOneQuadOfItsBorderGroup) {
    comms::PolyMesh poly;
    fixture::Prism(poly, 4, true, false);
    ClusteredMesh m;
    BuildFromPolyMesh(m, poly);
    for (ClusteredFace& f : m.Faces) f.Group = 2;
    m.CloseHoles();
    EXPECT_EQ(SideCounts(m), (std::map<int, int>{{4, 6}}));
    EXPECT_EQ(m.Faces[m.Faces.NValues - 1].Group, 2);
    // Closed now: a second pass adds nothing.
    m.CloseHoles();
    EXPECT_EQ(m.Faces.NValues, 6);
}

TEST(RetopoMeshRepair, TrianglePairBecomesAQuad) {
    comms::PolyMesh poly;
    fixture::Prism(poly, 4);
    // The first side quad (0, 1, 5, 4) as two triangles.
    comms::PolyMesh split;
    split.positions = poly.positions;
    std::vector<std::vector<int>> faces = fixture::Polygons(poly);
    fixture::AddPolygon(split, {0, 1, 5});
    fixture::AddPolygon(split, {0, 5, 4});
    for (size_t i = 1; i < faces.size(); ++i) fixture::AddPolygon(split, faces[i]);
    ClusteredMesh m;
    BuildFromPolyMesh(m, split);
    m.MakeQuadDominant();
    EXPECT_EQ(SideCounts(m), (std::map<int, int>{{4, 6}}));
}

// Two hexagons on the edge (0, 1); the vertices opposite it are 3 and 8.
// extra[i] faces are added at the opposite vertex of hexagon i.
void HexagonPair(comms::PolyMesh& m, int extraA, int extraB) {
    const cVec3 p[] = {{0, -1, 0}, {0, 1, 0},  {-1, 2, 0}, {-2, 0, 0}, {-1, -2, 0}, {-0.5f, -1.5f, 0},
                       {1, 2, 0},  {2, 0, 0},  {1, -2, 0}, {0.5f, -1.5f, 0}, {-3, 1, 0}, {-3, -1, 0},
                       {3, 1, 0},  {3, -1, 0}};
    for (const cVec3& q : p) m.positions.Add(q);
    fixture::AddPolygon(m, {0, 1, 2, 3, 4, 5});
    fixture::AddPolygon(m, {1, 0, 9, 8, 7, 6});
    if (extraA > 0) fixture::AddPolygon(m, {2, 10, 3});
    if (extraA > 1) fixture::AddPolygon(m, {3, 11, 4});
    if (extraB > 0) fixture::AddPolygon(m, {8, 12, 7});
    if (extraB > 1) fixture::AddPolygon(m, {9, 13, 8});
}

TEST(RetopoMeshRepair, HexagonPairBetweenValenceThreeVertices) {
    struct Case {
        int extraA, extraB;
        bool split;
    } cases[] = {{2, 2, true}, {2, 1, false}, {1, 2, false}, {0, 0, false}};
    for (const Case& c : cases) {
        comms::PolyMesh poly;
        HexagonPair(poly, c.extraA, c.extraB);
        ClusteredMesh m;
        BuildFromPolyMesh(m, poly);
        const int vertices = m.Positions.NValues;
        m.SplitHexagonPairs();
        const std::map<int, int> sides = SideCounts(m);
        if (c.split) {
            // Each hexagon, one side split at the midpoint, is cut from
            // there to its opposite corner: a quad and a pentagon.
            EXPECT_EQ(sides.count(6), 0u);
            EXPECT_EQ(sides.at(4), 2);
            EXPECT_EQ(sides.at(5), 2);
            EXPECT_EQ(m.Positions.NValues, vertices + 1);
            EXPECT_EQ(m.Positions[vertices], cVec3(0, 0, 0));
        } else {
            EXPECT_EQ(sides.at(6), 2) << c.extraA << c.extraB;
            EXPECT_EQ(m.Positions.NValues, vertices);
        }
    }
}

// ---- the run on a volume

class EdgeLoopRunOnVolume : public voxel::testing::VoxelScene {};

// A ball of radius r voxels around the origin, polygonised.
voxel::VolumeObject* Ball(voxel::VolumeObject* v, float r) {
    using namespace voxel;
    for (int cz = -3; cz < 3; ++cz)
        for (int cy = -3; cy < 3; ++cy)
            for (int cx = -3; cx < 3; ++cx) {
                VoxelCell* c = v->GetCell(cx, cy, cz, true);
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                for (int k = 0; k < 9; ++k)
                    for (int j = 0; j < 9; ++j)
                        for (int i = 0; i < 9; ++i) {
                            const float x = float(cx * 8 + i), y = float(cy * 8 + j), z = float(cz * 8 + k);
                            const float d = r - std::sqrt(x * x + y * y + z * z);
                            c->samples[i + 9 * (j + 9 * k)] = uint16_t(std::clamp(d / 4 + 0.5f, 0.0f, 1.0f) * 65535);
                        }
            }
    v->RefreshSurface(true);
    return v;
}

TEST_F(EdgeLoopRunOnVolume, SettingsComeBackAndTheResultIsHandedOver) {
    using namespace voxel;
    // At its own resolution, coarsened (about 7,400 triangles for a target
    // of 2,000), and mirrored on x.
    struct Case {
        float kFaces;
        int flags;
    } cases[] = {{20.0f, 0}, {2.0f, 0}, {20.0f, 1}};
    const float r = 14;
    int run = 0;
    for (const Case& c : cases) {
        Reset();
        VolumeObject* v = Ball(NewVolume(), r);
        v->name.Set("Head");
        CurrentVolume = v;
        const int volumes = VolumeList.Count();
        const float snap = ui::opt::SymmSnapValue;
        const bool cuda = UseCUDA;
        scene::PaintScene& s = scene::AppScene;
        const cVec3 shift = s.ModelShift;
        const float scale = s.DisplayScale;
        const int flags = paint::SymmetryFlags;
        paint::SymmetryFlags = c.flags;

        // A file an earlier run left is replaced, never read in place of
        // the new result.
        std::filesystem::create_directories(std::filesystem::path(QuadHandOffFile()).parent_path());
        FILE* stale = std::fopen(QuadHandOffFile().c_str(), "w");
        ASSERT_TRUE(stale);
        std::fputs("o Stale\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", stale);
        std::fclose(stale);

        UV_map_Tool* tool = GetRetopoTool();
        ASSERT_TRUE(tool);
        const int facesBefore = tool->Mesh.Faces.Count(), groupsBefore = tool->Mesh.Groups.Count();

        RunAutoRetopology(c.kFaces, 300, 2.0f, 1);

        // The quads are in the retopology mesh as its new, current group,
        // not a placement that waits for a key.
        EXPECT_EQ(tool->PendingImportMesh, nullptr);
        ASSERT_EQ(tool->Mesh.Groups.Count(), groupsBefore + 1);
        EXPECT_EQ(tool->Mesh.CurGroup, groupsBefore);
        const int added = tool->Mesh.Faces.Count() - facesBefore;
        EXPECT_GT(added, 150) << c.kFaces << " " << c.flags;
        int inGroup = 0;
        for (int f = 0; f < tool->Mesh.Faces.Count(); ++f) inGroup += tool->Mesh.Faces[f].Group == groupsBefore;
        EXPECT_EQ(inGroup, added);
        EXPECT_EQ(RetopoMeshFaceCount(), tool->Mesh.Faces.Count());

        paint::SymmetryFlags = flags;
        EXPECT_EQ(VolumeList.Count(), volumes);
        EXPECT_EQ(CurrentVolume, v);
        EXPECT_EQ(ui::opt::SymmSnapValue, snap);
        EXPECT_EQ(UseCUDA, cuda);
        EXPECT_EQ(s.ModelShift, shift);
        EXPECT_EQ(s.DisplayScale, scale);
        // The hand-off file holds the quads under the volume's name (with a
        // number once the groups of the earlier runs hold it), on the ball
        // where the volume has it; the new group bears the same name.
        std::unique_ptr<comms::PolyMesh> m(comms::cMeshIO::LoadMesh(QuadHandOffFile().c_str()));
        ASSERT_TRUE(m);
        ASSERT_EQ(m->objects.count, 1);
        std::set<std::string> taken;
        for (int g = 0; g < groupsBefore; ++g) taken.insert(tool->Mesh.Groups[g]->Name.string.TextOr(""));
        EXPECT_EQ(taken.count("Head"), run > 0 ? 1u : taken.count("Head"));
        std::string expected = "Head";
        for (int k = 1; taken.count(expected); ++k) expected = "Head" + std::to_string(k);
        EXPECT_STREQ(m->objects[0].Name.c_str(), expected.c_str());
        EXPECT_STREQ(tool->Mesh.Groups[groupsBefore]->Name.string.TextOr(""), expected.c_str());
        ++run;  // the next run finds this group's name taken
        std::map<int, int> sides;
        for (const auto& p : fixture::Polygons(*m)) ++sides[int(p.size())];
        int faces = 0;
        for (auto [n, count] : sides) faces += count;
        EXPECT_GT(faces, 150) << c.kFaces << " " << c.flags;
        EXPECT_GE(sides[4], faces * 8 / 10) << c.kFaces << " " << c.flags;
        for (const cVec3& p : m->positions) EXPECT_NEAR(p.Length(), r, 2.0f);
    }
}

TEST_F(EdgeLoopRunOnVolume, EmptyVolumeEndsWithoutAFile) {
    voxel::VolumeObject* v = NewVolume();
    voxel::CurrentVolume = v;
    RunAutoRetopology(20.0f, 300, 2.0f, 0);
    EXPECT_EQ(voxel::VolumeList.Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(QuadHandOffFile()));
    voxel::CurrentVolume = nullptr;
    RunAutoRetopology(20.0f, 300, 2.0f, 0);  // no current volume: nothing
}

}  // namespace
}  // namespace retopo
