// Upkeep of cell meshes between polygonisations and edits: compaction,
// normals, edge codes of flipped cells, the reference restore and the
// transfer into render meshes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "comms/core/math.h"
#include "comms/render/mesh.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// Moves element v of the array to w (when the array has element v).
template <class T>
void MoveDown(PtrDynArray<T>& a, int v, int w) {
    // The optional arrays may be empty or shorter than the vertex array, so both indices are
    // checked and such an array is left as it is. Callers go upwards with w below v, so no element
    // is overwritten before it has been read.
    if (v < a.Count() && w < a.Count()) a[w] = a[v];
}

inline comms::cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

// Adds each face's cross product (c - a) x (b - a) onto the normals already stored, without
// clearing or normalising. The product's length is twice the triangle's area, so large faces weigh
// more. With a = (0,0,0), b = (1,0,0) and c = (0,1,0) every corner gains (0,0,-1). What the
// normals hold beforehand therefore decides the result: zero gives the pure face sum, a very long
// normal keeps its direction.
void AddFaceNormals(CellMesh& mesh) {
    const int n = mesh.vertices.Count();
    // Rounds down to whole triangles, so 8 indices are read as 6 and the loop never reads past the
    // end.
    const int corners = mesh.indices.Count() / 3 * 3;
    CellVertex* v = mesh.vertices.Data();
    const uint16_t* tri = mesh.indices.Data();
    for (int i = 0; i < corners; i += 3) {
        const int a = tri[i], b = tri[i + 1], c = tri[i + 2];
        // One corner beyond the vertex count drops the whole triangle from the sum, since its
        // position cannot be read.
        if (a >= n || b >= n || c >= n) continue;
        const float* pa = v[a].position;
        const float ux = v[c].position[0] - pa[0], uy = v[c].position[1] - pa[1], uz = v[c].position[2] - pa[2];
        const float wx = v[b].position[0] - pa[0], wy = v[b].position[1] - pa[1], wz = v[b].position[2] - pa[2];
        const float fx = uy * wz - uz * wy, fy = uz * wx - ux * wz, fz = ux * wy - uy * wx;
        for (int k : {a, b, c}) {
            v[k].normal[0] += fx;
            v[k].normal[1] += fy;
            v[k].normal[2] += fz;
        }
    }
}

// Gives each normal that belongs to this cell alone its final length, 1 + freeze / 65535, so the
// length carries the freeze value: 1 for freeze 0, 2 for freeze 65535. Border normals stay as raw
// sums, because the weld still has to add the neighbouring cells' share and normalising first
// would lose the area weights.
void FinishUnsharedNormals(CellMesh& mesh) {
    const int n = mesh.vertices.Count();
    const bool ids = mesh.vertexIds.Count() > 0;
    for (int i = 0; i < n; ++i) {
        CellVertex& v = mesh.vertices[i];
        // Where the mesh has vertex ids, their lattice-edge bit decides whether a vertex is
        // shared. The edge code is asked only when there is no id for this vertex.
        const bool shared = ids && i < mesh.vertexIds.Count() ? (mesh.vertexIds[i] & kLatticeEdgeIdBit) != 0
                                                               : OnLatticeEdge(v.edgeCode);
        if (shared) continue;
        comms::cVec3 normal = Vec(v.normal);
        normal.FastNormalize();
        normal *= 1.0f + float(v.freeze) / 65535.0f;
        for (int j = 0; j < 3; ++j) v.normal[j] = normal[j];
    }
}

// ---------------------------------------------------------------------------

void CompactCellMesh(VoxelCell* cell) {
    // Drops unusable triangles in place, then the vertices that no remaining triangle names. A
    // null cell or a cell without a mesh is left alone.
    CellMesh* mesh = cell ? cell->mesh : nullptr;
    if (!mesh) return;
    const int n = mesh->vertices.Count();
    // Per-thread scratch: the kept marks.
    thread_local std::vector<uint8_t> used;
    // The scratch vector outlives the call on its thread, so assign must reset every mark, not
    // just resize.
    used.assign(size_t(n), 0);

    uint16_t* tri = mesh->indices.Data();
    const int corners = mesh->indices.Count() / 3 * 3;
    int kept = 0;
    for (int i = 0; i < corners; i += 3) {
        const uint16_t a = tri[i], b = tri[i + 1], c = tri[i + 2];
        // A triangle with two equal corners has no area, and one with a corner beyond the vertex
        // count would index outside the used array below.
        if (a == b || b == c || a == c || a >= n || b >= n || c >= n) continue;
        // Untouched until a triangle was dropped: nothing to write back.
        if (kept != i) tri[kept] = a, tri[kept + 1] = b, tri[kept + 2] = c;
        kept += 3;
        used[a] = used[b] = used[c] = 1;
    }
    // Also cuts off an incomplete triangle at the end, as the loop never counted it into kept.
    mesh->indices.Truncate(kept);
    // Without vertex ids only the triangle list shrinks; the vertices keep their places, used or
    // not.
    if (mesh->vertexIds.Count() == 0) return;
    RemoveUnusedVertices(*mesh, used);
}

// Closes the gaps in the vertex arrays and renumbers the triangles, returning whether any vertex
// went. The used array needs an entry for each vertex, and every index in the triangle list must
// name a marked vertex, because an unmarked one maps to -1, which becomes 65535 as a 16-bit index.
// CompactCellMesh meets this by marking the corners of the triangles it keeps.
bool RemoveUnusedVertices(CellMesh& mesh, const std::vector<uint8_t>& used) {
    const int n = mesh.vertices.Count();
    // Arrays that run in step with the vertices. The stroke-start copy counts
    // only when it matches the vertex count. The reference vertices are not
    // among them: with the reference triangles they are the mesh as it was
    // before the edit (what its undo step writes), whatever the edit has
    // done to the vertices since.
    const bool strokeStart = mesh.baseVertices.Count() == n;
    // Old index to new index. Marks 1,0,1,1 give 0,-1,1,2 and w = 3, so triangle (0,2,3) becomes
    // (0,1,2).
    thread_local std::vector<int32_t> remap;
    remap.assign(size_t(n), -1);
    int w = 0;
    for (int v = 0; v < n; ++v) {
        if (!used[size_t(v)]) continue;
        // Up to the first gap v and w are equal and nothing has to be copied.
        if (w < v) {
            mesh.vertices[w] = mesh.vertices[v];
            if (strokeStart) mesh.baseVertices[w] = mesh.baseVertices[v];
            MoveDown(mesh.vertexIds, v, w);
            MoveDown(mesh.auxiliary, v, w);
            MoveDown(mesh.accumulators, v, w);
            for (int l = 0; l < mesh.layers.Count(); ++l) {
                CellMeshLayer& e = mesh.layers[l];
                MoveDown(e.Colors, v, w);
                MoveDown(e.Specular, v, w);
                MoveDown(e.Emissive, v, w);
            }
        }
        remap[size_t(v)] = w++;
    }
    // Nothing was dropped, so every index maps to itself and all arrays are already right.
    if (w == n) return false;
    uint16_t* tri = mesh.indices.Data();
    for (int i = 0; i < mesh.indices.Count(); ++i) tri[i] = uint16_t(remap[tri[i]]);
    if (strokeStart) mesh.baseVertices.Truncate(w);
    mesh.vertices.Truncate(w);
    mesh.auxiliary.Truncate(w);
    mesh.accumulators.Truncate(w);
    mesh.vertexIds.Truncate(w);
    for (int l = 0; l < mesh.layers.Count(); ++l) {
        CellMeshLayer& e = mesh.layers[l];
        e.Colors.Truncate(w);
        e.Specular.Truncate(w);
        e.Emissive.Truncate(w);
    }
    return true;
}

// Rebuilds the normals of the listed cells one by one. Without clearFirst the faces are added to
// the normals as they stand, which suits normals already zeroed or scaled by a walk. Border
// normals come out as unnormalised sums of this cell's faces only and still need WeldCellBorders.
void RecomputeCellNormals(const CellTriSet& cellSet, bool clearFirst) {
    for (int i = 0; i < cellSet.Count(); ++i) {
        // The meshes lie apart in memory: start fetching a later one's.
        if (i + 4 < cellSet.Count())
            if (const VoxelCell* later = cellSet.cells[i + 4].cell) __builtin_prefetch(later->mesh);
        // Fetched in two stages: the array pointers can only be read once the mesh itself has
        // arrived, so the mesh is requested four cells ahead and its arrays two.
        if (i + 2 < cellSet.Count())
            if (const CellMesh* soon = cellSet.cells[i + 2].cell ? cellSet.cells[i + 2].cell->mesh : nullptr) {
                __builtin_prefetch(soon->vertices.Data());
                __builtin_prefetch(soon->indices.Data());
            }
        VoxelCell* cell = cellSet.cells[i].cell;
        CellMesh* mesh = cell ? cell->mesh : nullptr;
        if (!mesh) continue;
        if (clearFirst) {
            CellVertex* v = mesh->vertices.Data();
            for (int k = 0; k < mesh->vertices.Count(); ++k) v[k].normal[0] = v[k].normal[1] = v[k].normal[2] = 0;
        }
        AddFaceNormals(*mesh);
        FinishUnsharedNormals(*mesh);
    }
}

// Renames a lattice edge for a cell mirrored on the chosen axes. The code packs the edge's lower
// end and its axis as x + 9y + 81z + 729 axis, with coordinates 0 to 8. Codes that are not on a
// lattice edge stay unchanged.
void MirrorEdgeCode(uint16_t& edgeCode, bool flipX, bool flipY, bool flipZ) {
    if (!OnLatticeEdge(edgeCode)) return;
    const int code = edgeCode;
    int p[3] = {code % 9, code / 9 % 9, code / 81 % 9};
    const int axis = code / 729;
    int q[3] = {p[0], p[1], p[2]};
    // q is the edge's other end, one step along its axis.
    ++q[axis];
    const bool flip[3] = {flipX, flipY, flipZ};
    int low[3];
    for (int i = 0; i < 3; ++i) {
        // Mirroring swaps the ends along the edge's own axis, so the lower one must be chosen
        // again. Code 2, an x edge from 2 to 3, flipped in x runs from 6 to 5 and becomes code 5;
        // mirroring only the start would give 6. A y edge at x = 2, code 731, becomes 735.
        if (flip[i]) p[i] = 8 - p[i], q[i] = 8 - q[i];
        low[i] = p[i] < q[i] ? p[i] : q[i];
    }
    edgeCode = uint16_t(low[0] + 9 * low[1] + 81 * low[2] + 729 * axis);
}

// Puts the reference vertices back as the current ones in every cell of every volume. Cells
// without reference vertices are skipped. Whole vertex records come back, with their normals and
// freeze values, and the triangle list is not touched.
void RestoreReferenceVertices() {
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume) continue;
        VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        while (VoxelCell** slot = volume->cells.NextValue(it)) {
            CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
            if (!mesh || mesh->referenceVertices.Count() == 0) continue;
            mesh->referenceVertices.CopyTo(mesh->vertices);
            mesh->referenceVertices.Free();
            mesh->auxiliary.Free();
        }
    }
}

void Swap3(uint32_t* a, uint32_t* b) {
    for (int i = 0; i < 3; ++i) {
        const uint32_t t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// ---------------------------------------------------------------------------

bool AppendCellMeshToRenderMesh(comms::BaseMesh& renderMesh, CellRenderVertex* vertices, void* triangles,
                                const CellMesh& mesh) {
    // Appends one cell mesh behind what the render mesh already holds. True means the cell is
    // done, also when it had nothing to show; false means it did not fit or a buffer was absent,
    // and then nothing has been written or counted.
    const int n = mesh.vertices.Count();
    const int base = renderMesh.GetNumVertices();
    const int first = renderMesh.GetNumIndices();
    const CellMeshLayer* result = mesh.layers.Count() > 0 ? &mesh.layers[0] : nullptr;

    int hidden = 0;
    // A freeze value of exactly 1 marks a hidden vertex; other values are ordinary freeze amounts.
    for (int i = 0; i < n; ++i) hidden += mesh.vertices[i].freeze == 1;
    if (n == 0 || hidden == n) return true;

    // Triangles kept: none with a hidden corner or a corner beyond the
    // vertex count.
    auto keep = [&](int t) {
        for (int k = 0; k < 3; ++k) {
            const int c = mesh.indices[3 * t + k];
            if (c >= n || mesh.vertices[c].freeze == 1) return false;
        }
        return true;
    };
    const int triangleCount = mesh.indices.Count() / 3;
    // Without hidden vertices a triangle is kept when its corners name
    // vertices of the mesh, which is usually all of them.
    bool keepsAll = hidden == 0;
    if (keepsAll) {
        const uint16_t* corner = mesh.indices.Data();
        unsigned largest = 0;
        for (int c = 0; c < 3 * triangleCount; ++c) largest = std::max(largest, unsigned(corner[c]));
        keepsAll = triangleCount == 0 || int(largest) < n;
    }
    // Counted before anything is written, so that the capacity test can refuse the cell as a
    // whole.
    int keptCorners = 0;
    if (keepsAll)
        keptCorners = 3 * triangleCount;
    else
        for (int t = 0; t < triangleCount; ++t) keptCorners += keep(t) ? 3 : 0;
    // The sums are made in 64 bits so that they cannot wrap before the comparison. The triangle
    // buffer may be null when no corner is kept.
    if (!vertices || base < 0 || first < 0 || base + int64_t(n) > renderMesh.GetVertexCapacity() ||
        (keptCorners > 0 && (!triangles || first + int64_t(keptCorners) > renderMesh.GetIndexCapacity())))
        return false;

    // Hidden vertices are copied too: corner c then always lands at base + c and no index
    // remapping is needed.
    for (int i = 0; i < n; ++i) {
        const CellVertex& v = mesh.vertices[i];
        CellRenderVertex& out = vertices[base + i];
        std::memcpy(out.position, v.position, sizeof out.position);
        std::memcpy(out.normal, v.normal, sizeof out.normal);
        out.colour = kLayerGrey;
        out.specular = 0;
        if (!result) continue;
        if (i < result->Colors.Count()) {
            const uint32_t c = result->Colors[i];
            // Red first for the renderer; alpha 128 and above carries the
            // colour's alpha, below 128 the emissive amount.
            uint32_t alpha = 128 + (c >> 24) / 2;
            // Emissive amounts above 2 replace the alpha. Halving keeps the ranges apart: emissive
            // 255 gives 127, while alpha 0 gives 128 and alpha 255 gives 255.
            if (i < result->Emissive.Count() && result->Emissive[i] > 2) alpha = result->Emissive[i] / 2u;
            // Exchanges the lowest and third bytes and keeps green: 0x112233 becomes 0x332211
            // under the new alpha.
            out.colour = (c & 0x0000FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu) | alpha << 24;
        }
        if (i < result->Specular.Count()) out.specular = result->Specular[i];
    }
    renderMesh.SetNumVertices(base + n);

    // The index width follows the vertex capacity, not the current count, so all cells appended to
    // one render mesh write the same width. Below 65000 every index fits 16 bits.
    const bool wide = renderMesh.GetVertexCapacity() >= 65000;
    int at = first;
    if (keepsAll) {
        const uint16_t* corner = mesh.indices.Data();
        if (wide) {
            uint32_t* out = static_cast<uint32_t*>(triangles) + first;
            for (int c = 0; c < keptCorners; ++c) out[c] = uint32_t(base + corner[c]);
        } else {
            uint16_t* out = static_cast<uint16_t*>(triangles) + first;
            for (int c = 0; c < keptCorners; ++c) out[c] = uint16_t(uint32_t(base + corner[c]));
        }
        renderMesh.SetNumIndices(first + keptCorners);
        return true;
    }
    for (int t = 0; t < triangleCount; ++t) {
        if (!keep(t)) continue;
        for (int k = 0; k < 3; ++k) {
            const uint32_t index = uint32_t(base + mesh.indices[3 * t + k]);
            if (wide)
                static_cast<uint32_t*>(triangles)[at++] = index;
            else
                static_cast<uint16_t*>(triangles)[at++] = uint16_t(index);
        }
    }
    // Here at equals first + keptCorners, because the same keep test was used for counting and
    // writing.
    renderMesh.SetNumIndices(at);
    return true;
}

}  // namespace voxel
