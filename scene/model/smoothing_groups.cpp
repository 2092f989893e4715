// Smooth normals, smoothing groups by angle, and the vertex edits that
// follow subdivision records: moved base vertices, spread vertex-map
// values, longest edges and the cyclic exchange of the axes.
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "comms/io/meshio.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"

namespace scene {

using comms::cVec3;

namespace {

// The corners of a face without the closing repeat, or empty when one is
// out of range.
std::vector<int> CornersOf(const PaintScene& s, int face) {
    std::vector<int> out;
    DynArray<int> list;
    s.GetFaceCorners(face, list);
    for (int c : list) {
        // One bad corner discards the whole face, so callers skip it when the list is empty. The
        // vertex index is checked too, which lets them index positions and per-vertex arrays
        // without further tests.
        if (c < 0 || c >= s.Corners.NValues || s.Corners[c].VertexIndex >= uint32_t(s.Vertices.NValues)) return {};
        out.push_back(c);
    }
    return out;
}

// No range check here: the corner must come from CornersOf.
cVec3 PositionOf(const PaintScene& s, int corner) { return s.Vertices[int(s.Corners[corner].VertexIndex)].Position; }

}  // namespace

// Sums the face normals at each vertex, regardless of hard edges, and hands the result to the
// normal entries that the corners of that vertex use. Each face counts the same at its vertices,
// whatever its area.
void PaintScene::RebuildSmoothNormals() {
    // SmoothNormals runs parallel to Normals and is addressed by the same NormalIndex, so it must
    // be rebuilt when Normals is renumbered. Entries no corner refers to stay zero.
    SmoothNormals.NValues = 0;
    SmoothNormals.AddCopies(cVec3(0, 0, 0), Normals.NValues);
    std::vector<cVec3> sums(static_cast<size_t>(Vertices.NValues), cVec3(0, 0, 0));
    for (int f = 0; f < Faces.NValues; ++f) {
        const std::vector<int> c = CornersOf(*this, f);
        const int m = int(c.size());
        if (m == 0) continue;
        cVec3 face(0, 0, 0);
        for (int j = 0; j < m; ++j) {
            const cVec3 p = PositionOf(*this, c[size_t(j)]);
            // The edge to the previous corner crossed with the edge to the next points inward on a
            // counter-clockwise face: at (0,0) of a unit square in the xy plane it is (0, 0, -1).
            cVec3 n = cVec3::Cross(PositionOf(*this, c[size_t((j + m - 1) % m)]) - p, PositionOf(*this, c[size_t((j + 1) % m)]) - p);
            n.Normalize();
            face += n;
        }
        face.Normalize();
        // Subtracting turns the inward face normal outward.
        for (int corner : c) sums[Corners[corner].VertexIndex] -= face;
    }
    for (cVec3& v : sums) v.Normalize();
    // If corners of different vertices share a normal entry, the last corner in the list decides
    // it.
    for (const FaceCorner& c : Corners)
        if (c.NormalIndex < uint32_t(SmoothNormals.NValues) && c.VertexIndex < uint32_t(sums.size()))
            SmoothNormals[int(c.NormalIndex)] = sums[c.VertexIndex];
}

// Rebuilds normals, corners and both loop tables so that faces around a vertex share a normal when
// they bend by less than the angle, given in degrees. It first copies what it needs into entries,
// one per face corner, then groups the entries of each vertex, and last writes the loops from the
// new corner numbers. An angle of 0 hands the limit to the materials.
void PaintScene::SplitBySmoothingAngle(float angle) {
    const float fixedLimit = std::cos(angle * 3.1415927f / 180.0f);
    struct Entry {
        cVec3 normal;
        float weight;
        float u, v, su, sv;
        int face, position, group;
        bool front;
        int newNormal = -1, newCorner = -1;
    };
    const int vertexCount = Vertices.NValues;
    std::vector<std::vector<Entry>> entries(static_cast<size_t>(vertexCount));
    std::vector<std::vector<int>> faceVertices(static_cast<size_t>(Faces.NValues));
    int group = 0;
    for (int f = 0; f < Faces.NValues; ++f) {
        const std::vector<int> c = CornersOf(*this, f);
        const int m = int(c.size());
        // A face skipped here has no entries and gets no loop in the rebuilt tables.
        if (m == 0) continue;
        float S = 0;
        const FaceCorner& c0 = Corners[c[0]];
        for (int k = 1; k < m; ++k) {
            const FaceCorner& a = Corners[c[size_t((k + 1) % m)]];
            const FaceCorner& b = Corners[c[size_t(k)]];
            // Twice the signed area of the face in texture space, as a fan from corner 0. The next
            // corner comes first in the product, so a counter-clockwise layout gives a negative
            // sum and front is false.
            S += (a.U - c0.U) * (b.V - c0.V) - (a.V - c0.V) * (b.U - c0.U);
        }
        const bool front = S > 0;
        for (int j = 0; j < m; ++j) {
            const FaceCorner& corner = Corners[c[size_t(j)]];
            const cVec3 p = PositionOf(*this, c[size_t(j)]);
            const cVec3 n = cVec3::Cross(PositionOf(*this, c[size_t((j + m - 1) % m)]) - p, PositionOf(*this, c[size_t((j + 1) % m)]) - p);
            // The length is twice the area of the triangle at this corner and later serves as the
            // entry's weight.
            const float length = n.Length();
            // The cross product of the edges to the previous and the next
            // corner points against the outward normal of a counter-clockwise
            // face (as in the normal recomputation): the entry keeps the
            // outward one, so that normals the recomputation leaves alone
            // (locked ones) face the same way as the others.
            Entry e{length > 0 ? n / -length : cVec3(0, 0, 0), length, corner.U, corner.V, corner.SourceU, corner.SourceV,
                    f, j, group++, front};
            entries[corner.VertexIndex].push_back(e);
            faceVertices[size_t(f)].push_back(int(corner.VertexIndex));
        }
    }
    // From here on the old corners are gone; entries and faceVertices hold what is left of them.
    Normals.NValues = 0;
    Corners.NValues = 0;
    // Entries become one corner when these fields agree. The front flag keeps mirrored texture
    // pieces apart even where their coordinates meet. SourceU and SourceV are not compared, so a
    // shared corner keeps those of its first entry.
    struct CornerKey {
        float u, v;
        int normal, vertex;
        bool front;
        bool operator==(const CornerKey& o) const {
            return u == o.u && v == o.v && normal == o.normal && vertex == o.vertex && front == o.front;
        }
    };
    struct CornerKeyHash {
        size_t operator()(const CornerKey& k) const {
            uint32_t a, b;
            std::memcpy(&a, &k.u, 4);
            std::memcpy(&b, &k.v, 4);
            return size_t(a) * 73856093u ^ size_t(b) * 19349663u ^ size_t(uint32_t(k.normal)) * 83492791u ^
                   size_t(uint32_t(k.vertex)) * 2654435761u ^ size_t(k.front);
        }
    };
    std::unordered_map<CornerKey, int, CornerKeyHash> cornerOf;
    // Every entry started with a group number of its own, so group is the entry count and the
    // upper bound for new corners.
    cornerOf.reserve(size_t(group));
    for (int v = 0; v < vertexCount; ++v) {
        std::vector<Entry>& list = entries[size_t(v)];
        // Repeats until a sweep changes nothing, because joining two entries moves just those two,
        // not the rest of their groups. Group numbers can only fall, so it ends. Groups grow by
        // chains: with a limit of 40 degrees, three faces each bent 30 from the last share one
        // group, though the outer two are 60 apart.
        for (bool changed = true; changed;) {
            changed = false;
            for (Entry& a : list)
                for (Entry& b : list) {
                    if (&a == &b || a.group == b.group) continue;
                    float limit = fixedLimit;
                    if (angle == 0) {
                        // No cosine reaches -2, so it can mark a pair that must not be joined: it
                        // stands when the material is absent or does not use its limit angle.
                        limit = -2;
                        const int material = Faces[b.face].Material;
                        // LimitAngle is in radians, unlike the angle argument. Only b's material
                        // is read, but each pair is tried both ways round, so one of two materials
                        // allowing the join is enough.
                        if (material < Materials.Count() && Materials[material] && Materials[material]->UseLimitAngle)
                            limit = std::cos(Materials[material]->LimitAngle);
                    }
                    // A corner without area has a zero normal and a dot product of 0, so it joins
                    // others only under a limit below 0.
                    if (limit == -2 || !(a.normal.Dot(b.normal) > limit)) continue;
                    const int g = std::min(a.group, b.group);
                    a.group = b.group = g;
                    changed = true;
                }
        }
        // Each group's sum starts at zero: a map entry made by operator[]
        // would hold whatever the node's memory held before.
        std::map<int, cVec3> groups;
        for (const Entry& e : list) groups.try_emplace(e.group, 0.0f, 0.0f, 0.0f).first->second += e.normal * e.weight;
        std::map<int, int> groupNormal;
        // One new normal for each group at this vertex, so corners of different groups cannot
        // share a NormalIndex.
        for (auto& [g, sum] : groups) {
            cVec3 n = sum;
            n.Normalize();
            groupNormal[g] = Normals.Add(n);
        }
        for (Entry& e : list) {
            e.newNormal = groupNormal[e.group];
            // The vertex is part of the key, so corners are shared between faces but not between
            // vertices at the same texture point.
            const CornerKey key{e.u, e.v, e.newNormal, v, e.front};
            auto it = cornerOf.find(key);
            if (it != cornerOf.end()) {
                e.newCorner = it->second;
                continue;
            }
            FaceCorner c{};
            c.VertexIndex = uint32_t(v), c.NormalIndex = uint32_t(e.newNormal);
            c.U = e.u, c.V = e.v, c.SourceU = e.su, c.SourceV = e.sv;
            e.newCorner = AddCorner(c);
            cornerOf.emplace(key, e.newCorner);
        }
    }
    FaceCorners.Clear();
    PolygonCorners.Clear();
    // The records name corners by their old numbers and would now point at the wrong ones.
    // MoveBaseVertices and GetVertexMapValues therefore have nothing to spread after a split.
    SubdivisionWeights.NValues = 0;
    for (int f = 0; f < Faces.NValues; ++f) {
        const std::vector<int>& vertices = faceVertices[size_t(f)];
        int first = -1;
        for (int j = 0; j < int(vertices.size()); ++j) {
            int corner = -1;
            for (const Entry& e : entries[size_t(vertices[size_t(j)])])
                if (e.face == f && e.position == j) corner = e.newCorner;
            if (corner < 0) continue;
            if (first < 0) first = corner;
            FaceCorners.Add(f, corner);
            PolygonCorners.Add(f, corner);
        }
        // Loops are stored closed, with the first corner repeated: a quad gets 5 entries.
        if (first >= 0) {
            FaceCorners.Add(f, first);
            PolygonCorners.Add(f, first);
        }
    }
}

// Places the first vertices at the given positions and lets the vertices made by subdivision
// follow. D gathers weighted displacements and W their weights, so the final shift is a mean.
// Positions beyond the vertex count are ignored.
void PaintScene::MoveBaseVertices(const DynArray<cVec3>& positions) {
    const int vertexCount = Vertices.NValues;
    const int n = std::min(positions.NValues, vertexCount);
    std::vector<cVec3> D(static_cast<size_t>(vertexCount), cVec3(0, 0, 0));
    std::vector<float> W(static_cast<size_t>(vertexCount), 0.0f);
    for (int i = 0; i < n; ++i) {
        D[size_t(i)] = positions[i] - Vertices[i].Position;
        W[size_t(i)] = 1;
        Vertices[i].Position = positions[i];
    }
    auto vertexOf = [&](int corner) {
        return corner >= 0 && corner < Corners.NValues && Corners[corner].VertexIndex < uint32_t(vertexCount)
                   ? int(Corners[corner].VertexIndex)
                   : -1;
    };
    // The order of the records matters: a source that is itself a made vertex must have received
    // its share before it is read, or its record is skipped.
    for (const SubdivisionWeight& r : SubdivisionWeights) {
        const int t = vertexOf(r.TargetCorner), s = vertexOf(r.SourceCorner);
        // t < n turns away both an invalid target (-1) and the base vertices, which already stand
        // where they were put.
        if (t < n || s < 0 || !(W[size_t(s)] > 0)) continue;
        // Weights count by their squares: sources moved by 4 and 0 with weights 0.75 and 0.25 give
        // 2.25 / 0.625 = 3.6, not 3.
        D[size_t(t)] += D[size_t(s)] / W[size_t(s)] * (r.Weight * r.Weight);
        W[size_t(t)] += r.Weight * r.Weight;
    }
    // Vertices no record reached have W = 0 and stay in place, which also avoids dividing by zero.
    for (int t = n; t < vertexCount; ++t)
        if (W[size_t(t)] > 0) Vertices[t].Position += D[size_t(t)] / W[size_t(t)];
}

// Fills out with one value per vertex: first the stored values whose first word equals mapType,
// then the shares passed on by the subdivision records. A vertex with neither keeps a default
// value.
void PaintScene::GetVertexMapValues(DynArray<VertexMapValue>& out, uint32_t mapType) const {
    const int vertexCount = Vertices.NValues;
    out.NValues = 0;
    out.AddCopies(VertexMapValue{}, vertexCount);
    UniHash<uint32_t, VertexMapValue>::Iterator it;
    VertexMapValues.Begin(it);
    while (const auto* node = VertexMapValues.NextNode(it))
        if (node->value.Words[0] == mapType && node->key < uint32_t(vertexCount)) out[int(node->key)] = node->value;
    std::vector<float> W(static_cast<size_t>(vertexCount), 0.0f);
    auto vertexOf = [&](int corner) {
        return corner >= 0 && corner < Corners.NValues && Corners[corner].VertexIndex < uint32_t(vertexCount)
                   ? int(Corners[corner].VertexIndex)
                   : -1;
    };
    // Words 2 to 5 hold the bits of four floats, which are the part that gets blended.
    auto floatAt = [](VertexMapValue& v, int i) -> float& { return reinterpret_cast<float&>(v.Words[2 + i]); };
    for (const SubdivisionWeight& r : SubdivisionWeights) {
        const int t = vertexOf(r.TargetCorner), s = vertexOf(r.SourceCorner);
        if (t < 0 || s < 0) continue;
        W[size_t(t)] += r.Weight;
        // The first two words are copied rather than blended, so the last record for a target
        // decides them.
        out[t].Words[0] = out[s].Words[0];
        out[t].Words[1] = out[s].Words[1];
        for (int i = 0; i < 4; ++i) floatAt(out[t], i) += floatAt(out[s], i) * r.Weight;
    }
    for (int v = 0; v < vertexCount; ++v)
        if (W[size_t(v)] > 0)
            for (int i = 0; i < 4; ++i) floatAt(out[v], i) /= W[size_t(v)];
}

// The longest edge at each vertex, multiplied by DisplayScale; a vertex without edges gets 0.
void PaintScene::MaxEdgeLengthPerVertex(DynArray<float>& out) const {
    const int vertexCount = Vertices.NValues;
    out.NValues = 0;
    out.AddCopies(0.0f, vertexCount);
    for (int f = 0; f < Faces.NValues; ++f) {
        // Reset for each face so that no edge is measured from one face to the next. An invalid
        // corner sets it back to -1 and breaks the chain in the same way.
        int previous = -1;
        ForEachLoopEntry(*this, f, [&](int c) {
            const int v = c >= 0 && c < Corners.NValues && Corners[c].VertexIndex < uint32_t(vertexCount)
                              ? int(Corners[c].VertexIndex)
                              : -1;
            if (previous >= 0 && v >= 0) {
                const float L = (Vertices[v].Position - Vertices[previous].Position).Length() * DisplayScale;
                out[previous] = std::max(out[previous], L);
                out[v] = std::max(out[v], L);
            }
            previous = v;
        });
    }
}

// (1, 2, 3) becomes (2, 3, 1) forward and (3, 1, 2) backward, so one direction undoes the other.
// The new vector is built in full before v is overwritten.
void CycleVectorAxes(cVec3& v, bool forward) { v = forward ? cVec3(v.y, v.z, v.x) : cVec3(v.z, v.x, v.y); }

// The direction comes from the shared mesh input setting, so undoing a cycle needs that setting
// reversed. The exchange is a rotation, so the faces keep their winding.
void PaintScene::CycleAxes() {
    const bool forward = comms::cMeshIO::m_SwapYZ;
    for (SceneVertex& v : Vertices) CycleVectorAxes(v.Position, forward);
    for (cVec3& n : Normals) CycleVectorAxes(n, forward);
    // The corners of the bounds can be cycled one by one: no sign changes, so each minimum stays
    // below its maximum.
    CycleVectorAxes(Bounds.min, forward);
    CycleVectorAxes(Bounds.max, forward);
}

// A quarter turn about x that takes (0, 0, 1) to (0, 1, 0); as a rotation it leaves the winding of
// the faces alone.
void PaintScene::StandZUpright() {
    auto turn = [](cVec3& v) { v = cVec3(v.x, v.z, -v.y); };
    for (SceneVertex& v : Vertices) turn(v.Position);
    for (cVec3& n : Normals) turn(n);
    // Both corners are copied first because each new one takes a part of the other. Negating y
    // swaps its ends: y from 1 to 5 becomes z from -5 to -1.
    const cVec3 a = Bounds.min, b = Bounds.max;
    Bounds.min = cVec3(a.x, a.z, -b.y);
    Bounds.max = cVec3(b.x, b.z, -a.y);
}

}  // namespace scene
