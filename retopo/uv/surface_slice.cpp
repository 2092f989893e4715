// Slicing the surface along a screen line into drawn strokes.
#include "retopo/uv/surface_slice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/projection_scope.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/screen_picks.h"
#include "retopo/uv/segments2d.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/model/uv_tool_records.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

namespace {

// The walk in BuildStrokes breaks off when a stroke passes this many points. The point that
// exceeds the limit stays unmarked, so a later stroke takes up the rest of the chain.
constexpr int kMaxStrokePoints = 10000;

// The crossing points and the links between them, both ways.
struct SliceGraph {
    DynArray<cVec3> Positions;
    DynArray<cVec3> Normals;
    // One key holds several values: every link is stored under both of its ends, so Links.Count(i)
    // tells how many links leave point i. One link marks the end of an open chain, two a point
    // inside a chain or loop.
    UniHash<int, int> Links{4099};

    // Positions and Normals grow together, so the returned index is valid in both.
    int Add(const cVec3& p, const cVec3& n) {
        Normals.Add(n);
        return Positions.Add(p);
    }
    void Link(int a, int b) {
        // Callers pass -1 for a crossing they did not find, and both ends may be the same point;
        // neither case makes a link.
        if (a < 0 || b < 0 || a == b) return;
        Links.Add(a, b);
        Links.Add(b, a);
    }
};

struct Line {
    float x0, y0, x1, y1;
    // The parameter along a -> b (screen points) where it crosses the line.
    bool Cross(const cVec3& a, const cVec3& b, float& t) const {
        // IntersectSegments2D gives the parameter of its first segment first, so its s lands in t
        // here, and the line's own parameter is discarded. A crossing exactly at a counts and one
        // exactly at b does not, so walking round a face does not report a corner on the line for
        // both of its edges.
        cVec2 at;
        float s = 0;
        return IntersectSegments2D(a.x, a.y, b.x, b.y, x0, y0, x1, y1, at, t, s);
    }
};

// Cuts the paint model's faces. Each cut edge becomes one graph point, and a face with two cut
// edges links their points.
void SlicePaintScene(const Line& line, SliceGraph& graph) {
    // The faces are gathered from the stroke engine's scene.
    if (!paint::Stroke.Scene) paint::Stroke.Scene = scene::CurrentPaintScene;
    scene::PaintScene* s = paint::Stroke.Scene;
    if (!s || s->Faces.NValues == 0) return;
    const float scale = s->DisplayScale;
    // Maps a cut edge to its graph point. Neighbouring faces that find the same entry share the
    // point, which is what joins their links into one chain.
    UniHash<UniKey2, int> edges(4099);
    BitArray seen;
    DynArray<int> corners, faces;
    // The faces come from the rectangle around the line, grown by 30 pixels,
    // gathered piece by piece along the line so that a long slanted line
    // does not gather the whole view; a face met twice is cut once.
    const float dx = line.x1 - line.x0, dy = line.y1 - line.y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A line of 1000 pixels gives int(3.125) + 1 = 4 pieces of 250 pixels; a line of no length
    // still gives one.
    const int pieces = std::clamp(int(length / 320.0f) + 1, 1, 64);
    for (int k = 0; k < pieces; ++k) {
        const float a = float(k) / float(pieces), b = float(k + 1) / float(pieces);
        const float ax = line.x0 + dx * a, ay = line.y0 + dy * a, bx = line.x0 + dx * b, by = line.y0 + dy * b;
        paint::Rect rect;
        rect.x = std::fmin(ax, bx) - 30;
        rect.y = std::fmin(ay, by) - 30;
        rect.width = std::fabs(bx - ax) + 60;
        rect.height = std::fabs(by - ay) + 60;
        paint::CollectFacesInRect(rect);
        for (int face : paint::DabFaceSet.Faces)
            if (face >= 0 && !seen.Test(face)) {
                seen.Set(face, true);
                faces.Add(face);
            }
    }
    DynArray<cVec3> screen;
    for (int face : faces) {
        corners.NValues = 0;
        if (s->GetFaceCorners(face, corners) == 0) continue;
        // The first corner is repeated at the end, so the pairs (k - 1, k) below cover every edge,
        // the closing one too.
        corners.Add(corners[0]);
        // A face whose corners all lie on one side of the line is not cut.
        screen.NValues = 0;
        bool valid = true;
        float sides[2] = {INFINITY, -INFINITY};
        for (int k = 0; k < corners.NValues && valid; ++k) {
            const int ci = corners[k];
            // One index out of range drops the whole face. The array screen stays parallel to
            // corners, which the edge loop relies on.
            valid = ci >= 0 && ci < s->Corners.NValues && s->Corners[ci].VertexIndex < uint32_t(s->Vertices.NValues);
            if (!valid) break;
            const cVec3 p = paint::WorldToScreenCopy(s->Vertices[int(s->Corners[ci].VertexIndex)].Position * scale);
            screen.Add(p);
            // The sign tells the side of the endless line, and 0 lies on it. For a line from (0,
            // 0) to (100, 0), corners at y = -5 and y = 5 give 500 and -500, so the face goes on
            // to the edge tests. The ends of the line are respected only later, in Cross.
            const float side = (p.x - line.x0) * dy - (p.y - line.y0) * dx;
            if (side < sides[0]) sides[0] = side;
            if (side > sides[1]) sides[1] = side;
        }
        if (!valid || sides[0] > 0 || sides[1] < 0) continue;
        int found[2] = {-1, -1};
        int count = 0;
        for (int k = 1; k < corners.NValues; ++k) {
            const scene::FaceCorner& cur = s->Corners[corners[k]];
            const scene::FaceCorner& prev = s->Corners[corners[k - 1]];
            const UniKey2 key = EdgeKey(int(cur.VertexIndex), int(prev.VertexIndex));
            int point = -1;
            // Only cut edges are stored, so an edge that missed the line is tested again for the
            // next face.
            if (const int* known = edges.Get(key)) {
                point = *known;
            } else {
                float t = 0;
                if (!line.Cross(screen[k], screen[k - 1], t)) continue;
                const cVec3 a = s->Vertices[int(cur.VertexIndex)].Position * scale;
                const cVec3 b = s->Vertices[int(prev.VertexIndex)].Position * scale;
                // A corner without a valid normal index contributes a zero vector, and the blended
                // normal is not brought back to unit length.
                auto normal = [&](const scene::FaceCorner& c) {
                    return c.NormalIndex < uint32_t(s->Normals.NValues) ? s->Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
                };
                // Here t runs from cur to prev, so t = 0.25 takes three quarters of cur and one
                // quarter of prev.
                point = graph.Add(a + (b - a) * t, normal(cur) * (1 - t) + normal(prev) * t);
                edges.Add(key, point);
            }
            if (count < 2) found[count++] = point;
        }
        // A face in which the line ends has a single crossing: its point stays in the graph
        // without a link from this face, and so becomes the end of a chain.
        if (count == 2) graph.Link(found[0], found[1]);
    }
}

// A volume-space point placed in the world (row vectors).
cVec3 Placed(const comms::cMat4& placement, const cVec3& p) {
    // The division by w is left out when w is zero or not finite.
    const comms::cVec4 q = placement.TransformPoint(p);
    return q.w != 0 && std::isfinite(q.w) ? cVec3(q.x, q.y, q.z) / q.w : cVec3(q.x, q.y, q.z);
}

// The key of a cut edge of a voxel cell.
using LatticeKey = std::array<int32_t, 8>;

// Cuts the triangles of one voxel cell. It must run inside SliceVolume's ProjectionScope, because
// the cell's positions are projected without applying the placement. Crossings keyed in
// instanceEdges are shared by all cells of the instance, so a chain continues across cell borders.
void SliceCell(voxel::VoxelCell& cell, int32_t X, int32_t Y, int32_t Z, const comms::cMat4& placement, const Line& line,
               SliceGraph& graph, std::map<LatticeKey, int>& instanceEdges) {
    const voxel::CellMesh& m = *cell.mesh;
    const int n = m.vertices.Count();
    DynArray<cVec3> screen;
    for (int i = 0; i < n; ++i) {
        cVec3 p(m.vertices[i].position[0], m.vertices[i].position[1], m.vertices[i].position[2]);
        paint::WorldToScreenClipped(p);
        screen.Add(p);
    }
    // Vertex ids are used only when there is exactly one per vertex; otherwise the lattice codes
    // serve.
    const bool ids = m.vertexIds.Count() == n && n > 0;
    std::map<std::pair<int, int>, int> cellEdges;
    auto latticePoint = [&](uint16_t c, int32_t* out) {
        // Unpacks the code in base 9 and moves it by the cell's origin. Code 750 gives (3, 2, 0)
        // and a last value of 1. Cells are 8 units apart, so x = 8 in cell 0 and x = 0 in cell 1
        // both become 8 and neighbours agree on the key.
        out[0] = c % 9 + 8 * X, out[1] = (c / 9) % 9 + 8 * Y, out[2] = (c / 81) % 9 + 8 * Z, out[3] = c / 729;
    };
    // Returns the graph point where the edge a-b meets the line, or -1. A vertex without a
    // positive projected z rules out its edges.
    auto crossing = [&](int a, int b) {
        float t = 0;
        if (!(screen[a].z > 0 && screen[b].z > 0) || !line.Cross(screen[a], screen[b], t)) return -1;
        int* slot = nullptr;
        LatticeKey key{};
        const voxel::CellVertex& va = m.vertices[a];
        const voxel::CellVertex& vb = m.vertices[b];
        if (ids) {
            const uint32_t ia = m.vertexIds[a] & voxel::kVertexIdMask, ib = m.vertexIds[b] & voxel::kVertexIdMask;
            key = {-1, int32_t(std::min(ia, ib)), int32_t(std::max(ia, ib)), 0, 0, 0, 0, 0};
            slot = &instanceEdges.try_emplace(key, -1).first->second;
        } else if (va.edgeCode != voxel::kNoLatticeEdge && vb.edgeCode != voxel::kNoLatticeEdge) {
            latticePoint(va.edgeCode, key.data());
            latticePoint(vb.edgeCode, key.data() + 4);
            // The smaller half goes first, so the edge has the same key whichever way a triangle
            // runs along it.
            if (std::lexicographical_compare(key.begin() + 4, key.end(), key.begin(), key.begin() + 4))
                std::rotate(key.begin(), key.begin() + 4, key.end());
            slot = &instanceEdges.try_emplace(key, -1).first->second;
        } else {
            // Vertices without a lattice code are known only by their index in this cell, so such
            // a point is not shared with other cells.
            slot = &cellEdges.try_emplace({std::min(a, b), std::max(a, b)}, -1).first->second;
        }
        // A new slot holds -1 until its point is made; afterwards every triangle at this edge gets
        // the same point.
        if (*slot >= 0) return *slot;
        const cVec3 pa(va.position[0], va.position[1], va.position[2]);
        const cVec3 pb(vb.position[0], vb.position[1], vb.position[2]);
        const cVec3 na(va.normal[0], va.normal[1], va.normal[2]);
        const cVec3 nb(vb.normal[0], vb.normal[1], vb.normal[2]);
        const cVec3 p = Placed(placement, pa + (pb - pa) * t);
        // The direction through the placement's upper 3x3, as it is: the
        // stroke keeps the length a scaled placement gives it.
        comms::cVec4 turned;
        // The w of 0 keeps the placement's translation out of the direction. The normal is negated
        // here and again in BuildStrokes, so the stroke gets it with the cell's own sign, whereas
        // a paint model's normal is negated once.
        placement.Transform4(turned, comms::cVec4(cVec3(0, 0, 0) - (na * (1 - t) + nb * t), 0.0f));
        *slot = graph.Add(p, cVec3(turned.x, turned.y, turned.z));
        return *slot;
    };
    const int triangles = m.indices.Count() / 3;
    for (int k = 0; k < triangles; ++k) {
        const int a = m.indices[3 * k], b = m.indices[3 * k + 1], c = m.indices[3 * k + 2];
        if (a >= n || b >= n || c >= n) continue;
        if (m.vertices[a].freeze == 1 || m.vertices[b].freeze == 1 || m.vertices[c].freeze == 1) continue;
        // With only one crossing, last stays -1 and Link does nothing.
        int first = -1, last = -1;
        for (const auto& e : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            const int point = crossing(e.first, e.second);
            if (point < 0) continue;
            if (first < 0) first = point;
            else last = point;
        }
        graph.Link(first, last);
    }
}

// Cuts one placed volume, descending its octree from the coarsest level to level 0 and keeping the
// nodes whose boxes straddle the line. The edge map is new for each call, so chains of different
// instances are not joined.
void SliceVolume(voxel::VolumeObject& volume, const comms::cMat4& placement, const Line& line, SliceGraph& graph) {
    // The projections work in the volume's space for this pass.
    const paint::ProjectionScope view(placement);
    std::map<LatticeKey, int> instanceEdges;
    const int levels = volume.octree.levels.Count();
    if (levels == 0) return;
    DynArray<std::array<int32_t, 3>> survivors, next;
    auto straddles = [&](const voxel::VolumeBox& b) {
        const float box[6] = {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]};
        return b.max[0] >= b.min[0] && BoxStraddlesScreenLine(box, line.x0, line.y0, line.x1, line.y1);
    };
    for (int level = levels - 1; level >= 0; --level) {
        const voxel::ABOcTreeLevel* nodes = volume.octree.levels[level];
        if (!nodes) return;
        next.NValues = 0;
        auto consider = [&](int32_t x, int32_t y, int32_t z) {
            const voxel::VolumeBox* box = nodes->nodes.Get(UniKey3(uint32_t(x), uint32_t(y), uint32_t(z)));
            if (box && straddles(*box)) next.Add({x, y, z});
        };
        // The top level tries every node it has. Below it only the eight children of each survivor
        // are tried: x = 3 leads to 6 and 7, and x = -1 to -2 and -1. A child that does not exist
        // has no box and drops out.
        if (level == levels - 1) {
            UniHash<UniKey3, voxel::VolumeBox>::Iterator it;
            nodes->nodes.Begin(it);
            while (auto* node = nodes->nodes.NextNode(it))
                consider(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
        } else {
            for (const auto& p : survivors)
                for (int i = 0; i < 2; ++i)
                    for (int j = 0; j < 2; ++j)
                        for (int k = 0; k < 2; ++k) consider(2 * p[0] + i, 2 * p[1] + j, 2 * p[2] + k);
        }
        std::swap(survivors, next);
    }
    // After the last pass the survivors are level 0 coordinates, which serve as the cell
    // coordinates.
    for (const auto& p : survivors) {
        voxel::VoxelCell* cell = volume.GetCell(p[0], p[1], p[2]);
        if (cell && cell->mesh && cell->mesh->indices.Count() >= 3)
            SliceCell(*cell, p[0], p[1], p[2], placement, line, graph, instanceEdges);
    }
}

// The instances of the current volume: the shown entries that show it (its
// instance layers among them); before any frame listed the shown instances,
// the volume at its own placement. Other volumes are not cut.
void SliceVoxels(const Line& line, SliceGraph& graph) {
    voxel::VolumeObject* current = voxel::CurrentVolume;
    if (!current) return;
    if (voxel::VisibleInstances.Count() == 0) {
        SliceVolume(*current, current->volumeToWorld, line, graph);
        return;
    }
    for (int i = 0; i < voxel::VisibleInstances.Count(); ++i) {
        const voxel::VolumeInstance& e = voxel::VisibleInstances[i];
        if (e.volume == current) SliceVolume(*e.volume, e.transform, line, graph);
    }
}

// Walks the graph into strokes until every point is used. Each round marks at least its start, so
// the loop ends.
void BuildStrokes(scene::DrawnStrokeSet& set, SliceGraph& graph) {
    const int N = graph.Positions.NValues;
    BitArray used;
    // Links already followed, kept across all strokes, so that a branch point can be passed again
    // without repeating a link.
    UniHash<UniKey2, int> walked(uint32_t(N) + 64);
    auto point = [&](int i) { return scene::DrawnStrokePoint{graph.Positions[i], cVec3(0, 0, 0) - graph.Normals[i]}; };
    for (;;) {
        // Chain ends are taken first, since a start in the middle would split an open chain into
        // two strokes. What remains is mostly closed loops, plus lone points, which become strokes
        // of one point.
        int start = -1;
        for (int i = 0; i < N && start < 0; ++i)
            if (!used.Test(i) && graph.Links.Count(i) == 1) start = i;
        for (int i = 0; i < N && start < 0; ++i)
            if (!used.Test(i)) start = i;
        if (start < 0) return;
        auto* stroke = new scene::OneDrawnStroke();
        stroke->Points.Add(point(start));
        used.Set(start, true);
        int previous = -1, current = start;
        for (;;) {
            int to = -1;
            ForEachRingEntry(graph.Links, current, [&](int t) {
                if (to < 0 && t != previous && walked.Count(EdgeKey(current, t)) == 0) to = t;
            });
            if (to < 0) break;
            stroke->Points.Add(point(to));
            if (stroke->Points.NValues > kMaxStrokePoints) break;
            used.Set(to, true);
            // A closed stroke repeats its start as its last point: a loop of a, b and c is stored
            // as a, b, c, a.
            if (to == start) {
                stroke->Closed = true;
                break;
            }
            walked.Add(EdgeKey(current, to), 1);
            previous = current;
            current = to;
        }
        const int n = stroke->Points.NValues;
        const cVec3 first = stroke->Points[0].Position, last = stroke->Points[n - 1].Position;
        // An open chain whose ends lie within 8 pixels on the screen is closed by moving its first
        // point onto its last. The length test keeps a stroke of one point open.
        if (!stroke->Closed && ScreenDistance(first, last) <= 8 && (first - last).Length() > 0) {
            stroke->Points[0] = stroke->Points[n - 1];
            stroke->Closed = true;
        }
        set.StrokeList.Add(stroke);
        stroke->Finished = true;
    }
}

}  // namespace

// Both sources fill one graph but look up their edges in separate maps, so a paint model's chain
// does not join a voxel chain. A coordinate that is not finite leaves the set as it was.
void SliceSurfaceAlongLine(scene::DrawnStrokeSet& set, float x0, float y0, float x1, float y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    const Line line{x0, y0, x1, y1};
    SliceGraph graph;
    SlicePaintScene(line, graph);
    SliceVoxels(line, graph);
    BuildStrokes(set, graph);
}

// With DragStart at (100, 100), the point (140, 90) becomes (140, 100). Equal distances choose the
// vertical.
void ConstrainLineToAxis(float point[2]) {
    const UV_map_Tool* tool = GetUVMapTool();
    float dx = point[0] - tool->DragStart[0], dy = point[1] - tool->DragStart[1];
    if (std::fabs(dx) > std::fabs(dy)) dy = 0;
    else dx = 0;
    point[0] = tool->DragStart[0] + dx;
    point[1] = tool->DragStart[1] + dy;
}

}  // namespace retopo
