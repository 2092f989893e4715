/*
 * Works between the control mesh of a subdivision surface and its limit surface, in both
 * directions. One path turns the scene's normals into limit normals by crossing limit tangents
 * taken around each vertex; a second moves the scene's vertices onto their limit positions; a
 * third solves for control positions whose limit is the mesh as given. The last two share a weight
 * table and a neighbourhood builder, which must first see the polygons and then have its borders
 * finished before its sets are read. From then on the number of edge neighbours left to a vertex
 * picks its weight row, or holds the vertex still.
 */
#include "scene/mesh/limit_surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/log.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/sparse_system.h"

namespace scene {

using comms::cVec3;

// Self plus valence times edge plus valence times diagonal comes to 1 within rounding: for valence
// 4, 0.50134 + 4 * 0.093474 + 4 * 0.031191 = 1. The first row has no diagonal weight and doubles
// as the border row, 4/6 for the vertex and 1/6 for each of its two neighbours.
const LimitWeights kLimitWeights[30] = {
    {0.666666f, 0.166666f, 0},         {0.428687f, 0.14282f, 0.047618f},  {0.50134f, 0.093474f, 0.031191f},
    {0.558927f, 0.066127f, 0.022087f}, {0.605444f, 0.049284f, 0.016476f}, {0.643585f, 0.038152f, 0.012764f},
    {0.675297f, 0.030408f, 0.01018f},  {0.702006f, 0.024803f, 0.008308f}, {0.724769f, 0.020615f, 0.006908f},
    {0.744374f, 0.017404f, 0.005834f}, {0.761422f, 0.014889f, 0.004993f}, {0.776372f, 0.012881f, 0.004321f},
    {0.789582f, 0.011254f, 0.003776f}, {0.801338f, 0.009916f, 0.003328f}, {0.811861f, 0.008804f, 0.002955f},
    {0.821336f, 0.007868f, 0.002641f}, {0.829909f, 0.007074f, 0.002375f}, {0.837704f, 0.006395f, 0.002147f},
    {0.844818f, 0.005808f, 0.001951f}, {0.851343f, 0.005299f, 0.00178f},  {0.857339f, 0.004854f, 0.001631f},
    {0.862875f, 0.004463f, 0.001499f}, {0.867998f, 0.004117f, 0.001383f}, {0.872754f, 0.00381f, 0.00128f},
    {0.877179f, 0.003536f, 0.001188f}, {0.88131f, 0.00329f, 0.001106f},   {0.885173f, 0.003069f, 0.001032f},
    {0.888792f, 0.00287f, 0.000965f},  {0.892191f, 0.00269f, 0.000904f},  {0.89539f, 0.002526f, 0.000849f}};

// Sums one turn around the origin, weighting edge neighbours and opposite corners by cosines of
// their angle from h. For valence 4, c is about 0.354, so the edge weights run 1, 0, -1, 0 and the
// diagonal ones 0.25, -0.25, -0.25, 0.25. The result is not of unit length. At a border the turn
// ends at the null half-edge and the sum covers just the part reached.
cVec3 LimitTangent(const PolyHalfEdge* h) {
    const float k = float(h->origin->valence);
    const float pi = 3.14159265358979f;
    const float b = std::cos(pi / k), c = (std::sqrt(b * b + 4) - b) / 4;
    cVec3 t(0, 0, 0);
    const PolyHalfEdge* hi = h;
    for (int i = 0; i < 32 && hi; ++i) {
        const cVec3& V = hi->origin->position;
        const cVec3& E = hi->next->origin->position;
        const cVec3& D = hi->next->next->origin->position;
        t += (E - V) * std::cos(2 * pi * float(i) / k) + (D - V) * (c * std::cos(float(2 * i + 1) * pi / k));
        hi = hi->RotateAroundOrigin();
        if (hi == h) break;
    }
    return t;
}

namespace {

// Per-vertex neighbour sets without repeats and the edges counted per key.
struct Neighbourhood {
    // All three are indexed by vertex. The size of an edge set serves as the valence, so a repeat
    // would choose the wrong weight row. The second sets hold corners two steps away in polygons
    // that are not quads; AddQuad leaves them empty.
    std::vector<std::vector<int>> edge, diagonal, second;
    // The uses of an edge, keyed by its two vertices, with the normal index
    // each side gives its lower and its higher vertex. The normal indices
    // alone do not name an edge: a flat region whose corners share one
    // normal would make all its edges one key and leave it without border.
    struct EdgeUse {
        // 1 means that a single polygon uses the edge, which FinishBorders takes as a border.
        int count;
        int a, b;              // the vertices of the edge
        int normalA, normalB;  // the first use's normal indices at a and b
        bool hard;             // a later use differs in a normal: a crease
    };
    UniHash<UniKey2, EdgeUse> edges;

    explicit Neighbourhood(int vertices)
        : edge(size_t(vertices)), diagonal(size_t(vertices)), second(size_t(vertices)),
          edges(uint32_t(vertices + 10)) {}

    static void Put(std::vector<int>& set, int v) {
        if (std::find(set.begin(), set.end(), v) == set.end()) set.push_back(v);
    }
    void LinkEdge(int a, int b) { Put(edge[size_t(a)], b), Put(edge[size_t(b)], a); }
    // One use of the edge from vertex a (normal index na) to vertex b (nb).
    void CountEdge(int a, int b, int na, int nb) {
        // Two adjoining faces usually walk their shared edge in opposite directions, so the
        // vertices are put in order and the normals swapped with them. A use (7, 3) with normals
        // (20, 21) is stored as (3, 7) with (21, 20) and matches the neighbour's (3, 7) with (21,
        // 20). Without the second swap smooth edges would look hard.
        if (a > b) std::swap(a, b), std::swap(na, nb);
        const UniKey2 key{uint32_t(a), uint32_t(b)};
        if (EdgeUse* e = edges.Get(key)) {
            ++e->count;
            e->hard = e->hard || e->normalA != na || e->normalB != nb;
        } else {
            edges.Add(key, EdgeUse{1, a, b, na, nb, false});
        }
    }
    // Quads: edge neighbours along the loop, diagonals across it.
    void AddQuad(const int v[4], const int keys[4]) {
        for (int i = 0; i < 4; ++i) {
            LinkEdge(v[i], v[(i + 1) % 4]);
            CountEdge(v[i], v[(i + 1) % 4], keys[i], keys[(i + 1) % 4]);
        }
        Put(diagonal[size_t(v[0])], v[2]), Put(diagonal[size_t(v[2])], v[0]);
        Put(diagonal[size_t(v[1])], v[3]), Put(diagonal[size_t(v[3])], v[1]);
    }
    // Border and hard edges: their vertices keep only those edges, and
    // vertices where more than two meet keep none.
    void FinishBorders() {
        // Runs once, after the last polygon is added. A vertex on two open edges ends with two
        // neighbours and no diagonals, which selects the border row. One at the end of a single
        // crease keeps one neighbour, below the smallest valence, and so stays in place.
        std::vector<std::pair<int, int>> open;
        decltype(edges)::Iterator it;
        edges.Begin(it);
        while (auto* node = edges.NextNode(it))
            if (node->value.count <= 1 || node->value.hard) open.push_back({node->value.a, node->value.b});
        // Clearing must be finished for all open edges before any is linked again: in a shared
        // loop, the second open edge of a vertex would wipe the link just made by the first.
        for (auto [a, b] : open)
            for (int v : {a, b}) edge[size_t(v)].clear(), diagonal[size_t(v)].clear(), second[size_t(v)].clear();
        for (auto [a, b] : open) LinkEdge(a, b);
        for (auto [a, b] : open)
            for (int v : {a, b})
                if (edge[size_t(v)].size() > 2) edge[size_t(v)].clear();
    }
};

}  // namespace

// The normals from ComputeVertexNormals come first because they remain wherever no limit normal is
// gathered below. The faces are then copied to a PolyMesh with their normal indices, so that the
// half-edges can tell the smoothing groups around a vertex apart.
void PaintScene::ComputeLimitNormals() {
    ComputeVertexNormals(false);
    comms::PolyMesh mesh;
    mesh.positions.SetCount(Vertices.NValues);
    for (int v = 0; v < Vertices.NValues; ++v) mesh.positions[v] = Vertices[v].Position;
    mesh.normals.SetCount(Normals.NValues);
    for (int n = 0; n < Normals.NValues; ++n) mesh.normals[n] = Normals[n];
    DynArray<int> loop;
    for (int f = 0; f < Faces.NValues; ++f) {
        loop.NValues = 0;
        const int n = GetFaceCorners(f, loop);
        if (n < 3) continue;
        // One bad corner drops the whole face; its neighbours then see a border on that side.
        bool sound = true;
        for (int k = 0; k < n; ++k) {
            const int c = loop[k];
            sound = sound && c >= 0 && c < Corners.NValues && int(Corners[c].VertexIndex) < Vertices.NValues &&
                    int(Corners[c].NormalIndex) < Normals.NValues;
        }
        if (!sound) continue;
        mesh.AddHeader(n, 0, 0);
        for (int k = 0; k < n; ++k) mesh.AddCorner(int(Corners[loop[k]].VertexIndex), -1, int(Corners[loop[k]].NormalIndex));
    }
    PolyHalfEdgeMesh he;
    he.BuildFromPolyMesh(mesh, false);
    std::vector<cVec3> sum(size_t(Normals.NValues), cVec3::Zero);
    for (const PolyHalfEdgeFace& face : he.faces) {
        const PolyHalfEdge* s = face.halfEdge;
        for (int i = 0; s && i < 32; ++i) {
            // The opposite of the previous half-edge also starts at the origin of s, so s and p
            // are the two edges of this face that leave the vertex, and their tangents span the
            // limit plane there.
            if (const PolyHalfEdge* p = s->Prev()->opposite) {
                cVec3 n = cVec3::Cross(LimitTangent(s), LimitTangent(p));
                n.Normalize();
                // The corner counts only if the faces across both of its edges use the same normal
                // index at this vertex. Borders and creases beside the corner therefore usually
                // add nothing. As n has unit length, each accepted corner weighs the same whatever
                // the size of its face.
                if (s->opposite && s->opposite->next->NormalIndex() == p->NormalIndex() &&
                    s->NormalIndex() < Normals.NValues)
                    sum[size_t(s->NormalIndex())] += n;
            }
            s = s->next;
            if (s == face.halfEdge) break;
        }
    }
    for (int n = 0; n < Normals.NValues; ++n)
        if (sum[size_t(n)].Length() > 0) Normals[n] = sum[size_t(n)].Normalized();
}

// Applies the weight table directly, one step from control to limit positions, and changes nothing
// but vertex positions.
void PaintScene::MoveToLimitPositions() {
    const int V = Vertices.NValues;
    Neighbourhood hood(V);
    DynArray<int> loop;
    for (int f = 0; f < Faces.NValues; ++f) {
        loop.NValues = 0;
        // Faces other than quads are left out altogether. An edge between a quad and a triangle is
        // thus counted once and acts as a border.
        if (GetFaceCorners(f, loop) != 4) continue;
        int v[4], keys[4];
        bool sound = true;
        for (int k = 0; k < 4; ++k) {
            const int c = loop[k];
            sound = sound && c >= 0 && c < Corners.NValues && int(Corners[c].VertexIndex) < V;
            if (!sound) break;
            v[k] = int(Corners[c].VertexIndex);
            keys[k] = int(Corners[c].NormalIndex);
        }
        if (sound) hood.AddQuad(v, keys);
    }
    hood.FinishBorders();
    // The results are collected apart so that each vertex is computed from its neighbours' old
    // positions; writing in place would make the outcome depend on vertex order.
    std::vector<cVec3> moved(static_cast<size_t>(V));
    for (int i = 0; i < V; ++i) {
        const cVec3 p = Vertices[i].Position;
        moved[size_t(i)] = p;
        const int k = int(hood.edge[size_t(i)].size()), m = int(hood.diagonal[size_t(i)].size());
        // An inner vertex needs as many diagonals as edges, and a border vertex two edges and no
        // diagonal. Any other count has no fitting row, and the vertex keeps its position.
        if (k < kMinLimitValence || k > kMaxLimitValence || !(m == k || (k == 2 && m == 0))) continue;
        const LimitWeights& w = kLimitWeights[k - 2];
        cVec3 sum = p * w.self;
        for (int e : hood.edge[size_t(i)]) sum += Vertices[e].Position * w.edge;
        for (int d : hood.diagonal[size_t(i)]) sum += Vertices[d].Position * w.diagonal;
        // Dividing by the sum takes out the rounding of the table; the border row, for one, adds
        // up to 0.999998.
        moved[size_t(i)] = sum / (w.self + float(k) * w.edge + float(m) * w.diagonal);
    }
    for (int i = 0; i < V; ++i) Vertices[i].Position = moved[size_t(i)];
}

// Builds one equation per vertex, stating that the weighted mean of the unknown control positions
// equals the current position, and solves them together, since each unknown appears in its
// neighbours' equations too.
void FitCoarseMesh(comms::PolyMesh& mesh) {
    const int V = mesh.positions.count;
    if (V == 0) return;
    Neighbourhood hood(V);
    int skipped = 0;
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        const int n = mesh.polygons[h].a;
        const comms::RawPolyRecord* c = mesh.polygons.items + h + 1;
        // Tested before anything is linked, so a skipped polygon leaves no partial neighbours
        // behind. The return ends the work on this polygon alone.
        for (int k = 0; k < n; ++k)
            if (c[k].a < 0 || c[k].a >= V) {
                ++skipped;
                return;
            }
        // The normal indices of a corner pair; a corner without a normal
        // makes the edge smooth (both -1).
        auto keysOf = [&](int i, int j, int& ka, int& kb) {
            const bool normals = c[i].c != -1 && c[j].c != -1;
            ka = normals ? c[i].c : -1;
            kb = normals ? c[j].c : -1;
        };
        if (n == 4) {
            const int v[4] = {c[0].a, c[1].a, c[2].a, c[3].a};
            for (int i = 0; i < 4; ++i) {
                const int j = (i + 1) % 4;
                hood.LinkEdge(v[i], v[j]);
                int ka, kb;
                keysOf(i, j, ka, kb);
                hood.CountEdge(v[i], v[j], ka, kb);
            }
            Neighbourhood::Put(hood.diagonal[size_t(v[0])], v[2]), Neighbourhood::Put(hood.diagonal[size_t(v[2])], v[0]);
            Neighbourhood::Put(hood.diagonal[size_t(v[1])], v[3]), Neighbourhood::Put(hood.diagonal[size_t(v[3])], v[1]);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const int prev = (i + n - 1) % n;
            hood.LinkEdge(c[i].a, c[prev].a);
            int ka, kb;
            keysOf(prev, i, ka, kb);
            hood.CountEdge(c[prev].a, c[i].a, ka, kb);
            // For a pentagon's corner 0 these are corners 3 and 2. For a triangle they are corners
            // 1 and 2, which are edge neighbours as well, so a vertex can be in both sets.
            for (int d : {(i + n - 2) % n, (i + 2) % n})
                if (c[d].a != c[i].a) Neighbourhood::Put(hood.second[size_t(c[i].a)], c[d].a);
        }
    });
    if (skipped)
        comms::LogMessage("FitCoarseMesh: %d polygon(s) of mesh \"%s\" name positions outside its list; skipped",
                          skipped, mesh.name.c_str());
    hood.FinishBorders();

    BigMatrixD system;
    system.Init(V, 3);
    for (int m = 0; m < V; ++m) {
        for (int j = 0; j < 3; ++j) system.Rhs(m, j) = mesh.positions[m][j];
        const auto& edges = hood.edge[size_t(m)];
        const int k = int(edges.size());
        // The row reads "solution = current position", which pins corners, crease ends and unused
        // vertices and keeps the matrix from having an empty row for them.
        if (k < kMinLimitValence || k > kMaxLimitValence) {
            system.Entry(m, m) += 1.0;
            continue;
        }
        const LimitWeights& w = kLimitWeights[k - 2];
        const auto& diagonals = hood.diagonal[size_t(m)];
        const auto& seconds = hood.second[size_t(m)];
        // Seconds weigh half a diagonal. Unlike in MoveToLimitPositions, the counts need not
        // match, as the total evens them out. A closed vertex of three triangles has k = 3, no
        // diagonals and 3 seconds: 0.428687 + 0.42846 + 0.071427 = 0.928574.
        const double total = double(w.self) + double(k) * w.edge + double(diagonals.size()) * w.diagonal +
                             double(seconds.size()) * w.diagonal / 2;
        system.Entry(m, m) += w.self / total;
        for (int e : edges) system.Entry(m, e) += w.edge / total;
        for (int d : diagonals) system.Entry(m, d) += w.diagonal / total;
        // Adding rather than assigning matters here: in the three-triangle case each neighbour
        // gets its edge share and its second share, (0.14282 + 0.023809) / 0.928574, about 0.179.
        for (int s : seconds) system.Entry(m, s) += w.diagonal / 2 / total;
    }
    system.Solve();
    if (system.SolveStatus() != 0) {
        comms::LogMessage("FitCoarseMesh: the solve failed; mesh \"%s\" keeps its positions", mesh.name.c_str());
        return;
    }
    // Positions are first written here, after the status check, which is why a failed solve leaves
    // the mesh as it was.
    for (int m = 0; m < V; ++m)
        for (int j = 0; j < 3; ++j) mesh.positions[m][j] = float(system.Solution(m, j));
}

}  // namespace scene
