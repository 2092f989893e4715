// The offset shell of the working mesh (see offset_shell.h).
#include "voxel/surface/offset_shell.h"

#include <unordered_map>

#include <cmath>

#include "comms/core/log.h"
#include "voxel/tool/param_commands.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

using EdgeTable = UniHash<UniKey2, FaceRef>;

// The face's corner ids, when it is a real triangle whose smallest id is
// from: the one directed edge through which the face is visited.
bool VisitThrough(const FaceRef& face, VertexId from, VertexId corners[3]) {
    if (!face.mesh || !FaceCornerIds(face, corners)) return false;
    if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) return false;
    VertexId smallest = corners[0];
    for (int i = 1; i < 3; ++i)
        if (corners[i] < smallest) smallest = corners[i];
    return smallest == from;
}

bool OpenEdge(const EdgeTable& edges, VertexId a, VertexId b) { return edges.Get(EdgeKey(b, a)) == nullptr; }

// A copy of id in m made from its record (edge code 0xFFFF, pin weight 0),
// unless m holds one; its local index.
int EnsureCellCopy(SurfaceEditMesh& mesh, VertexId id, CellMesh& m, bool changedMark) {
    int local = CellCopyIn(mesh, id, &m);
    if (local >= 0) return local;
    const SurfaceVertex& r = SurfaceVertexTable::At(id);
    const CellVertex v{{r.position.x, r.position.y, r.position.z}, {r.normal.x, r.normal.y, r.normal.z},
                       kNoLatticeEdge, 0};
    local = AppendCellCopy(mesh, id, m, v);
    if (!changedMark) m.vertexIds[local] = uint32_t(id);
    return local;
}

// Whether every cell mesh keeps within its local index range: each may gain
// a copy of every distinct corner of its triangles (no more than it has
// vertices, nor three a triangle) and the two ends of each open edge.
bool FitsLocalIndexRange(const SurfaceEditMesh& mesh) {
    struct Need {
        int64_t corners = 0, walls = 0;
    };
    std::unordered_map<const CellMesh*, Need> need;
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        VertexId c[3];
        if (VisitThrough(node->value, a, c)) need[node->value.mesh].corners += 3;
        if (node->value.mesh && OpenEdge(mesh.edgeFaces, a, b)) need[node->value.mesh].walls += 2;
    }
    for (const auto& [m, n] : need) {
        const int64_t have = m->vertices.Count();
        const int64_t corners = n.corners < have ? n.corners : have;
        if (have + corners + n.walls > kMaxCellVertices) {
            comms::LogMessage("Offset shell: a cell mesh of %d vertices could pass %d vertices; nothing added\n",
                              int(have), kMaxCellVertices);
            return false;
        }
    }
    return true;
}

}  // namespace

bool AddOffsetShell(SurfaceEditMesh& mesh, float distance) {
    if (!mesh.volume || !std::isfinite(distance) || !FitsLocalIndexRange(mesh)) return false;
    EdgeTable& edges = mesh.edgeFaces;
    EdgeTable::Iterator it;

    // The ends of every open edge are boundary (state flags kept).
    edges.Begin(it);
    while (const EdgeTable::Node* node = edges.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        if (!OpenEdge(edges, a, b)) continue;
        SurfaceVertexTable::At(a).SetBoundary(true);
        SurfaceVertexTable::At(b).SetBoundary(true);
    }

    // Source vertex -> its offset copy.
    UniHash<VertexId, VertexId> copies(uint32_t(mesh.vertexCells.NodesInUse()) + 1);
    DynArray<VertexColourEntry> colours;
    const bool forward = distance > 0.0f;

    edges.Begin(it);
    while (const EdgeTable::Node* node = edges.NextNode(it)) {
        const FaceRef face = node->value;
        VertexId t[3];
        if (!VisitThrough(face, VertexId(node->key.k1), t)) continue;
        CellMesh& m = *face.mesh;
        bool marked = false;
        for (int i = 0; i < 3; ++i) marked |= (m.vertexIds[m.indices[face.firstIndex + i]] & kVertexChangedMark) != 0;

        int local[3];
        for (int i = 0; i < 3; ++i) {
            const VertexId* known = copies.Get(t[i]);
            if (known) {
                local[i] = EnsureCellCopy(mesh, *known, m, true);
                continue;
            }
            const SurfaceVertex source = SurfaceVertexTable::At(t[i]);
            const comms::cVec3 p = source.position + source.normal * distance;
            const comms::cVec3 n(-source.normal.x, -source.normal.y, -source.normal.z);
            const VertexId id = mesh.volume->vertexIdPool.Take();
            // The copy carries the colours of its source.
            colours.NValues = 0;
            UniHash<VertexId, VertexColourEntry>::Iterator ci;
            mesh.vertexColours.BeginKey(t[i], ci);
            while (const VertexColourEntry* e = mesh.vertexColours.NextValue(ci)) colours.Add(*e);
            for (int k = colours.Count() - 1; k >= 0; --k) mesh.vertexColours.PushFront(id, colours[k]);
            local[i] = AppendCellCopy(mesh, id, m, CellVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, kNoLatticeEdge, 0});
            if (!marked) m.vertexIds[local[i]] = uint32_t(id);
            SetVertexPosition(mesh, id, p.x, p.y, p.z);
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            r.valence = source.valence;
            r.SetBoundary(source.Boundary());
            r.SetKept(false);
            r.normal = n;
            copies.Add(t[i], id);
        }
        if (forward) {
            m.indices.Add(uint16_t(local[0]));
            m.indices.Add(uint16_t(local[2]));
            m.indices.Add(uint16_t(local[1]));
        } else {
            for (int i = 0; i < 3; ++i) m.indices.Add(uint16_t(local[i]));
            uint16_t* s = m.indices.Data() + face.firstIndex;
            const uint16_t swap = s[1];
            s[1] = s[2];
            s[2] = swap;
        }
    }

    // Side walls: two triangles across each open edge a->b. They hold b->a
    // and a'->b beside the source and offset sheets; where the source sheet
    // was reversed (distance 0 or less) the walls are reversed with it.
    edges.Begin(it);
    while (const EdgeTable::Node* node = edges.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        if (!node->value.mesh || !OpenEdge(edges, a, b)) continue;
        if (!SurfaceVertexTable::At(a).Boundary() || !SurfaceVertexTable::At(b).Boundary()) continue;
        const VertexId* ca = copies.Get(a);
        const VertexId* cb = copies.Get(b);
        if (!ca || !cb) continue;  // its face was no real triangle
        CellMesh& m = *node->value.mesh;
        const int la = EnsureCellCopy(mesh, a, m, false), lb = EnsureCellCopy(mesh, b, m, false);
        const int lca = EnsureCellCopy(mesh, *ca, m, false), lcb = EnsureCellCopy(mesh, *cb, m, false);
        const int walls[2][3] = {{la, lca, lb}, {lca, lcb, lb}};
        for (const auto& w : walls) {
            m.indices.Add(uint16_t(w[0]));
            m.indices.Add(uint16_t(forward ? w[1] : w[2]));
            m.indices.Add(uint16_t(forward ? w[2] : w[1]));
        }
    }
    return true;
}

bool AddOffsetShellToVolume(VolumeObject& volume, float distance) {
    if (!std::isfinite(distance)) return false;
    volume.AssignVertexIds();
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(volume);
    if (!AddOffsetShell(mesh, distance)) return false;
    RecomputeVolumeNormals(volume);
    CompactVolumeTriangles(volume);
    volume.octreeRebuild = 1;
    return true;
}

// The hull of a surface-mode volume: an inner sheet t inside the surface
// (the cell normals point into the solid).
void MakeSurfaceHull(VolumeObject& volume, float thickness) {
    if (volume.proxy || !volume.surfaceMode) return;
    AddOffsetShellToVolume(volume, thickness);
}

}  // namespace voxel
