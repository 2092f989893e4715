// Feeding a chart of the retopology mesh to the unwrapper, and the preview
// of one flattened chart.

#include <algorithm>
#include <array>
#include <cfloat>
#include <vector>

#include "scene/mesh/triangulate.h"
#include "retopo/uv/abf/unwrap_chart.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_geometry.h"

namespace retopo {
namespace {

// Turns one mesh chart into triangles split along seams, flattens them, and brings the resulting
// stretch back to the mesh. FillUnwrapCluster reads the mesh and loads an UnwrapCluster;
// FlattenChartPreview then works from that cluster alone and returns a preview with one stretch
// value per triangle. ApplyPreviewStretch writes those values to the mesh faces and scales them. A
// cluster has to be filled before it is flattened, and flattened before there are stretches to
// apply.
constexpr int kMaxPreviewFaces = 10000;

struct ChartCorner {
    int32_t face;
    int32_t previous;  // the ring's vertex before this corner
    int32_t next;      // and after it
    comms::cVec2 uv;
};

struct ChartSourceVertex {
    int32_t vertex;
    comms::cVec2 uv;
};

// The ring entries of one face's key.
void ReadRing(const UniHash<int, int>& table, int face, std::vector<int>& out) {
    out.clear();
    ForEachRingEntry(table, face, [&](int v) { out.push_back(v); });
}

}  // namespace

// Gathers the chart's corners per mesh vertex, groups them into chart vertices, then triangulates
// each polygon through a table from (face, mesh vertex) to chart vertex. The last ring entry is
// not counted as a corner, so a triangle has four entries and n is 3.
bool FillUnwrapCluster(const ClusteredMesh& mesh, int chartId, UnwrapCluster& chart) {
    UniHash<int, ChartCorner> corners(uint32_t(std::max(64, mesh.Positions.NValues / 2)));
    std::vector<int> chartFaces, met, ring, uvRing;
    std::vector<char> isMet(size_t(mesh.Positions.NValues), 0);
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        if (mesh.Faces[f].Cluster != chartId) continue;
        ReadRing(mesh.FaceVerts, f, ring);
        if (ring.empty()) continue;
        // Set before the corner test, so a face with too few corners still passes on its UV set;
        // the last face read wins.
        chart.uvSet = mesh.Faces[f].UVSet;
        if (ring.size() <= 3) continue;
        chartFaces.push_back(f);
        const int n = int(ring.size()) - 1;
        ReadRing(mesh.FaceUVs, f, uvRing);
        for (int i = 0; i < n; ++i) {
            const int v = ring[size_t(i)];
            if (v >= 0 && v < mesh.Positions.NValues && !isMet[size_t(v)]) {
                isMet[size_t(v)] = 1;
                met.push_back(v);
            }
            const comms::cVec2 uv =
                i < int(uvRing.size()) ? UVOf(mesh.UVVerts, uvRing[size_t(i)]) : comms::cVec2(0, 0);
            corners.Add(v, ChartCorner{f, ring[size_t((i + n - 1) % n)], ring[size_t((i + 1) % n)], uv});
        }
    }
    // Chart vertices are numbered in mesh vertex order, whatever order the faces came in.
    std::sort(met.begin(), met.end());

    // Split every vertex along the seams: corners joined across edges that
    // are not seams form one chart vertex.
    std::vector<ChartSourceVertex> chartVerts;
    UniHash<UniKey2, int> chartVertexOf(uint32_t(std::max(64, int(corners.NodesInUse()))));
    std::vector<ChartCorner> around;
    std::vector<int> group, emitted;
    for (int v : met) {
        around.clear();
        ForEachRingEntry(corners, v, [&](const ChartCorner& c) { around.push_back(c); });
        const int k = int(around.size());
        group.resize(size_t(k));
        for (int i = 0; i < k; ++i) group[size_t(i)] = i;
        // Spreads the lowest label until a full pass changes nothing; each change lowers a label,
        // so the loop ends. Four faces round a vertex without seams go from 0, 1, 2, 3 to all 0.
        // Two seam edges there leave two groups, but a single one leaves one, as the other three
        // edges still link all four corners.
        for (bool changed = true; changed;) {
            changed = false;
            for (int a = 0; a < k; ++a)
                for (int b = 0; b < k; ++b) {
                    // Both faces lie on the edge that leaves corner a and enters corner b, so
                    // neighbours match when they are wound the same way.
                    if (around[size_t(a)].next != around[size_t(b)].previous) continue;
                    if (group[size_t(a)] == group[size_t(b)]) continue;
                    if (mesh.SeamEdges.Get(EdgeKey(v, around[size_t(a)].next))) continue;
                    const int g = std::min(group[size_t(a)], group[size_t(b)]);
                    group[size_t(a)] = group[size_t(b)] = g;
                    around[size_t(a)].uv = around[size_t(b)].uv;
                    changed = true;
                }
        }
        emitted.assign(size_t(k), -1);
        // emitted maps a group label to its chart vertex: the first member adds the vertex, later
        // members reuse it.
        for (int i = 0; i < k; ++i) {
            const int g = group[size_t(i)];
            if (emitted[size_t(g)] >= 0) continue;
            emitted[size_t(g)] = int(chartVerts.size());
            comms::cVec2 uv(0, 0);
            for (int j = 0; j < k; ++j)
                if (group[size_t(j)] == g) uv = around[size_t(j)].uv;
            chartVerts.push_back({v, uv});
        }
        // The face is part of the key because faces on either side of a seam need different chart
        // vertices for the same mesh vertex.
        for (int i = 0; i < k; ++i)
            chartVertexOf.Add(UniKey2(uint32_t(around[size_t(i)].face), uint32_t(v)),
                              emitted[size_t(group[size_t(i)])]);
    }

    // Allocate needs the totals first. A quad has 5 ring entries and gives 5 - 3 = 2 triangles.
    int expected = 0;
    for (int f : chartFaces) {
        ReadRing(mesh.FaceVerts, f, ring);
        expected += int(ring.size()) - 3;
    }
    chart.Allocate(int(chartVerts.size()), expected);
    for (int i = 0; i < int(chartVerts.size()); ++i) {
        const ChartSourceVertex& cv = chartVerts[size_t(i)];
        const comms::cVec3 p = mesh.PositionOf(cv.vertex);
        chart.SetVertex(i, p.x, p.y, p.z, cv.vertex, cv.uv.x, cv.uv.y);
    }

    int set = 0;
    app::TriangulatedPolygon polygon;
    std::vector<int> mapped;
    std::vector<std::array<int, 3>> triangles;
    for (int f : chartFaces) {
        ReadRing(mesh.FaceVerts, f, ring);
        const int n = int(ring.size()) - 1;
        mapped.clear();
        polygon.Clear();
        // mapped and polygon grow together, so a point index from the triangulation is also an
        // index into mapped.
        for (int i = 0; i < n; ++i) {
            const int* cv = chartVertexOf.Get(UniKey2(uint32_t(f), uint32_t(ring[size_t(i)])));
            if (!cv) continue;
            mapped.push_back(*cv);
            const comms::cVec3 p = mesh.PositionOf(ring[size_t(i)]);
            polygon.AddPoint(p.x, p.y, p.z);
        }
        if (mapped.size() < 3) continue;
        polygon.Triangulate(false);
        const int m = int(mapped.size());
        triangles.clear();
        for (int t = 0; t + 2 < polygon.triangles.count; t += 3) {
            const int i0 = polygon.triangles[t], i1 = polygon.triangles[t + 1], i2 = polygon.triangles[t + 2];
            if (i0 < 0 || i0 >= m || i1 < 0 || i1 >= m || i2 < 0 || i2 >= m) continue;
            triangles.push_back({i0, i1, i2});
        }
        // A polygon with coincident corners (the repeated pole row of a UV
        // sphere, say) loses triangles in the triangulation, and with them
        // corners that the solve then cannot place: such a polygon is fanned
        // from its first corner, every corner in a triangle.
        if (int(triangles.size()) < m - 2) {
            triangles.clear();
            for (int i = 1; i + 1 < m; ++i) triangles.push_back({0, i, i + 1});
        }
        for (const auto& t : triangles) {
            if (set >= expected) break;
            chart.SetFace(set++, mapped[size_t(t[0])], mapped[size_t(t[1])], mapped[size_t(t[2])], f);
        }
    }
    return set == expected;
}

ChartPreview* FlattenChartPreview(UnwrapCluster& chart, int chartFaces, std::vector<FaceStretch>& stretch) {
    stretch.clear();
    if (chartFaces == 0 || chartFaces > kMaxPreviewFaces) return new ChartPreview();

    // These steps change the uv of the chart that was passed in; alignment and move act on the
    // solved uv, so they follow the solve.
    chart.Prepare();
    chart.UnwrapConformal(true);
    chart.AlignToMinAreaRect();
    chart.MoveUVToOrigin();

    ChartPreview* preview = new ChartPreview();
    float lo[2] = {10000000.0f, 10000000.0f}, hi[2] = {-10000000.0f, -10000000.0f};
    for (int i = 0; i < chart.vertices.count; ++i) {
        const ChartVertex& v = chart.vertices[i];
        lo[0] = std::min(lo[0], v.uv.x), hi[0] = std::max(hi[0], v.uv.x);
        lo[1] = std::min(lo[1], v.uv.y), hi[1] = std::max(hi[1], v.uv.y);
        preview->PreviewVerts.Add(ChartPreviewVertex{v.position, v.uv.x, v.uv.y});
    }
    preview->Width = hi[0] - lo[0];
    preview->Height = hi[1] - lo[1];
    // One scale for both axes keeps the proportions: a box 4 wide and 2 high maps to U 0..1 and V
    // 0..0.5. When all uv coincide, s is 0 and the division is left out.
    const float s = std::max(preview->Width, preview->Height);
    if (s > 0)
        for (ChartPreviewVertex& v : preview->PreviewVerts) {
            v.U = (v.U - lo[0]) / s;
            v.V = (v.V - lo[1]) / s;
        }

    for (int f = 0; f < chart.faces.count; ++f) {
        const ChartFace& face = chart.faces[f];
        const ChartEdge* e = face.edge;
        if (!e) continue;
        // PreviewVerts was filled in chart vertex order, so a vertex's offset in chart.vertices
        // indexes both arrays.
        const int c[3] = {int(e->vertex - chart.vertices.items), int(e->next->vertex - chart.vertices.items),
                          int(e->next->next->vertex - chart.vertices.items)};
        for (int value : {3, face.sourceFace, c[0], c[1], c[2]}) preview->PreviewFaces.Add(value);
        const ChartPreviewVertex* p[3] = {&preview->PreviewVerts[c[0]], &preview->PreviewVerts[c[1]],
                                          &preview->PreviewVerts[c[2]]};
        const float area3d = TriangleArea(p[0]->Position, p[1]->Position, p[2]->Position);
        const float areaUV = TriangleArea(comms::cVec3(p[0]->U, p[0]->V, 0), comms::cVec3(p[1]->U, p[1]->V, 0),
                                          comms::cVec3(p[2]->U, p[2]->V, 0));
        // The UV area is taken after normalisation, so values are comparable within one chart
        // only. A triangle without 3D area gets 0 instead of a division by zero.
        stretch.push_back(FaceStretch{face.sourceFace, area3d > 0 ? areaUV / area3d : 0.0f});
    }
    return preview;
}

// A polygon of several triangles has several entries: the last one stays on the face, while
// largest considers them all. Stretches of 0.5 and 2 on two faces end as 0.25 and 1.
void ApplyPreviewStretch(ClusteredMesh& mesh, int chartId, const std::vector<FaceStretch>& stretch) {
    float largest = 0;
    for (const FaceStretch& s : stretch) {
        // The mesh can lose faces between flattening and this call, so the index is checked
        // against the present count.
        if (s.Face < 0 || s.Face >= mesh.Faces.NValues) continue;
        mesh.Faces[s.Face].PreviewStretch = s.Stretch;
        largest = std::max(largest, s.Stretch);
    }
    // A chart without any area keeps every stretch at 0.
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        if (mesh.Faces[f].Cluster != chartId) continue;
        if (largest > 0)
            mesh.Faces[f].PreviewStretch /= largest;
        else
            mesh.Faces[f].PreviewStretch = 0;
    }
}

int CountChartFaces(const ClusteredMesh& mesh, int chartId) {
    int chartFaces = 0;
    for (int f = 0; f < mesh.Faces.NValues; ++f)
        if (mesh.Faces[f].Cluster == chartId && mesh.FaceVerts.Get(f)) ++chartFaces;
    return chartFaces;
}

}  // namespace retopo
