/*
 * Rebuilds vertex normals cell by cell, merges them between the copies of a vertex in different
 * cells, and smooths selected vertices on top of both steps. Face normals are first summed within
 * each cell mesh, so a vertex on a cell border holds only part of its normal until the copies are
 * merged by key. The smoothing gathers its sums over all cells before it moves anything, then runs
 * the two normal steps in that order, since the next pass reads their result. The length of a
 * normal is shared state between the steps: it carries the pin weight or marks a vertex as pinned.
 */
#include "voxel/surface/rim_normals.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "voxel/core/cell_set.h"
#include "voxel/core/volume.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

namespace {

// Far above the limit below, while a normalised normal is at most 2 long, so the two kinds cannot
// be confused.
constexpr float kPinnedLength = 1000000.0f;
constexpr float kSharedLengthLimit = 100.0f;

float Length(const float* n) { return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]); }

// Unit length times the pin weight's scale; a zero normal stays zero.
void NormaliseWithPin(CellVertex& v) {
    const float l = Length(v.normal);
    if (!(l > 0) || !std::isfinite(l)) {
        // An infinite or NaN normal is cleared here, or it would spoil every sum it entered.
        if (!std::isfinite(l)) v.normal[0] = v.normal[1] = v.normal[2] = 0;
        return;
    }
    // A freeze of 0 gives length 1, and 65535 gives length 2.
    const float s = (1.0f + float(v.freeze) / 65535.0f) / l;
    for (float& c : v.normal) c *= s;
}

void Pin(CellVertex& v) {
    const float l = Length(v.normal);
    if (!(l > 0) || !std::isfinite(l)) return;
    const float s = kPinnedLength / l;
    for (float& c : v.normal) c *= s;
}

template <class F>
void ForEachSetMesh(CellTriSet& set, F&& f) {
    for (int i = 0; i < set.Count(); ++i) {
        VoxelCell* cell = set.cells[i].cell;
        if (cell && cell->mesh) f(*cell->mesh);
    }
}

}  // namespace

void AccumulateSetNormals(CellTriSet& set, bool zero) {
    ForEachSetMesh(set, [&](CellMesh& m) {
        const int nv = m.vertices.Count();
        if (zero)
            for (int i = 0; i < nv; ++i) m.vertices[i].normal[0] = m.vertices[i].normal[1] = m.vertices[i].normal[2] = 0;
        // The cross product is twice the triangle's area long, which does the weighting. Triangles
        // with an index past the vertices are skipped.
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            const int a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
            if (a >= nv || b >= nv || c >= nv) continue;
            const float* p0 = m.vertices[a].position;
            const float* p1 = m.vertices[b].position;
            const float* p2 = m.vertices[c].position;
            const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const float w[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            for (int k : {a, b, c})
                for (int e = 0; e < 3; ++e) m.vertices[k].normal[e] += n[e];
        }
        // Marked vertices keep their raw sums, so SyncSharedVertexNormals can still add their
        // copies by area. Without a full id list no mark can be read, and every vertex is
        // normalised.
        const bool ids = m.vertexIds.Count() == nv;
        for (int i = 0; i < nv; ++i)
            if (!ids || !(m.vertexIds[i] & kVertexChangedMark)) NormaliseWithPin(m.vertices[i]);
    });
}

void SyncSharedVertexNormals(CellTriSet& set) {
    struct Group {
        float sum[3] = {0, 0, 0};
        bool any = false;
    };
    // Ids are keyed as they are; lattice edges of vertices without id by
    // their code with bit 32 set, so the two never meet.
    std::unordered_map<uint64_t, Group> groups;
    const auto keyOf = [](const CellMesh& m, int i, uint64_t& key) {
        if (m.vertexIds.Count() == m.vertices.Count()) {
            key = StoredVertexId(m.vertexIds[i]);
            return true;
        }
        // A vertex with neither id nor lattice edge has no known copies and keeps its own normal.
        if (!OnLatticeEdge(m.vertices[i].edgeCode)) return false;
        key = (uint64_t(1) << 32) | m.vertices[i].edgeCode;
        return true;
    };
    ForEachSetMesh(set, [&](CellMesh& m) {
        for (int i = 0; i < m.vertices.Count(); ++i) {
            uint64_t key;
            if (!keyOf(m, i, key)) continue;
            const CellVertex& v = m.vertices[i];
            Group& g = groups[key];
            // Written as a negation so that a NaN length is left out too.
            if (!(Length(v.normal) < kSharedLengthLimit)) continue;
            for (int e = 0; e < 3; ++e) g.sum[e] += v.normal[e];
            g.any = true;
        }
    });
    // A second walk is needed because a group's sum is complete only after all cells have been
    // read.
    ForEachSetMesh(set, [&](CellMesh& m) {
        for (int i = 0; i < m.vertices.Count(); ++i) {
            uint64_t key;
            CellVertex& v = m.vertices[i];
            if (keyOf(m, i, key)) {
                const Group& g = groups[key];
                if (g.any && Length(g.sum) > 0)
                    for (int e = 0; e < 3; ++e) v.normal[e] = g.sum[e];
            }
            if (Length(v.normal) < kSharedLengthLimit) NormaliseWithPin(v);
        }
    });
}

void SmoothExtrusionRim(CellTriSet& set, float passes, float strength, const std::unordered_set<uint32_t>& selected) {
    if (!std::isfinite(passes) || !std::isfinite(strength)) return;
    // The fraction is cut off, so 2.5 gives 3 passes, and 0 or less gives one.
    const int count = passes > 0 ? int(passes) + 1 : 1;
    struct Sum {
        float p[3] = {0, 0, 0};
        float normal[3] = {0, 0, 0};
        int n = 0;
    };
    for (int pass = 0; pass < count; ++pass) {
        if (pass == 0 && set.volume)
            for (int i = 0; i < set.Count(); ++i) set.volume->BackupCell(set.cells[i].x, set.cells[i].y, set.cells[i].z);
        // Sums over every corner of the selected vertices, per id across the
        // set's cells, so that all copies move alike.
        std::unordered_map<uint32_t, Sum> sums;
        ForEachSetMesh(set, [&](CellMesh& m) {
            const int nv = m.vertices.Count();
            if (m.vertexIds.Count() != nv) return;
            for (int t = 0; t + 2 < m.indices.Count(); t += 3)
                for (int c = 0; c < 3; ++c) {
                    // Taking only the next corner counts each neighbour once in a closed fan,
                    // although each spoke belongs to two triangles.
                    const int a = m.indices[t + c], b = m.indices[t + (c + 1) % 3];
                    if (a >= nv || b >= nv) continue;
                    const uint32_t id = uint32_t(StoredVertexId(m.vertexIds[a]));
                    if (!selected.count(id)) continue;
                    Sum& s = sums[id];
                    for (int e = 0; e < 3; ++e) s.p[e] += m.vertices[b].position[e];
                    ++s.n;
                }
        });
        // The normal of a selected vertex over all its copies, so that the
        // copies in neighbouring cells move alike.
        ForEachSetMesh(set, [&](CellMesh& m) {
            if (m.vertexIds.Count() != m.vertices.Count()) return;
            for (int i = 0; i < m.vertices.Count(); ++i) {
                const auto it = sums.find(uint32_t(StoredVertexId(m.vertexIds[i])));
                if (it == sums.end()) continue;
                const CellVertex& v = m.vertices[i];
                const float l = Length(v.normal);
                // Each copy adds a unit direction, so pin weights and pinned lengths do not tilt
                // the mean.
                if (l > 0 && std::isfinite(l))
                    for (int e = 0; e < 3; ++e) it->second.normal[e] += v.normal[e] / l;
            }
        });
        ForEachSetMesh(set, [&](CellMesh& m) {
            const int nv = m.vertices.Count();
            const bool ids = m.vertexIds.Count() == nv;
            for (int i = 0; i < nv; ++i) {
                CellVertex& v = m.vertices[i];
                const auto it = ids ? sums.find(uint32_t(StoredVertexId(m.vertexIds[i]))) : sums.end();
                if (it == sums.end() || it->second.n == 0) {
                    Pin(v);
                    continue;
                }
                const Sum& s = it->second;
                float d[3];
                for (int e = 0; e < 3; ++e) d[e] = s.p[e] / float(s.n) - v.position[e];
                float n[3] = {s.normal[0], s.normal[1], s.normal[2]};
                const float l = Length(n);
                if (l > 0 && std::isfinite(l))
                    for (float& c : n) c /= l;
                else
                    n[0] = n[1] = n[2] = 0;
                // The part of the motion along the normal. A strength of 1 removes it and leaves a
                // slide along the surface, while 0 keeps the full motion.
                const float along = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
                // The weight is full within about 9880 of 35000 and falls to 0 at a difference of
                // 32768. A freeze of 65535 gives closeness 0.93 and, after squaring, a weight near
                // 0.02; a freeze of 0 gives none.
                const float closeness = std::fabs(float(v.freeze) - 35000.0f) / 32768.0f;
                const float c01 = closeness > 1 ? 1 : closeness;
                float w = (1.0f - c01 * c01) * 1.1f;
                w = w > 1 ? 1 : (w > 0 ? w : 0);
                w *= w;
                // Above four neighbours the step shrinks, so eight halve it.
                if (s.n >= 4) w *= 4.0f / float(s.n);
                if (!(w > 0)) {
                    Pin(v);
                    continue;
                }
                // Positions can be changed in place because the sums were finished in the earlier
                // walks.
                for (int e = 0; e < 3; ++e) v.position[e] += (d[e] - strength * along * n[e]) * w;
                // Cleared so that the next step builds this normal from the moved triangles alone,
                // as it is called without zeroing. Pinned normals are so long that the added faces
                // hardly turn them.
                v.normal[0] = v.normal[1] = v.normal[2] = 0;
            }
        });
        AccumulateSetNormals(set, false);
        SyncSharedVertexNormals(set);
    }
}

}  // namespace voxel
