// Surface curvature of volumes, per vertex id, for the pen's cavity
// dependence on voxel surfaces.
#include <tbb/parallel_for.h>

#include <cmath>
#include <vector>

#include "voxel/core/volume.h"
#include "voxel/extensions/volume_stats.h"

namespace voxel {

using comms::cVec3;

namespace {

// Marks an id as having no curvature. It fills value before the parallel loop; an id that still
// holds it afterwards is given 0 and stays out of the smoothing and the stored result.
constexpr float kNoValue = 3.4028235e38f;

cVec3 Flatten(const cVec3& x, const cVec3& n) { return x - n * n.Dot(x); }

// A zero normal comes back as zero instead of being divided by its length.
cVec3 Unit(const float* v) {
    cVec3 r(v[0], v[1], v[2]);
    const float len = r.Length();
    return len > 0 ? r * (1.0f / len) : r;
}

// The other two corners of one triangle round a vertex, kept in the triangle's winding order
// because the sign of S1 follows from that order.
struct RingEntry {
    uint32_t j, k;
};

}  // namespace

// Collects the triangles round each vertex id, weighs the turn of the normals against the triangle
// areas, smooths the result and stores it by id. Old values are cleared first, so a volume with no
// issued ids ends up with none.
void VolumeObject::ComputeCurvature() {
    ClearCurvature();
    AssignVertexIds();
    const int64_t n = int64_t(vertexIdPool.lastIssued) + 1;
    if (vertexIdPool.lastIssued <= 0) return;
    std::vector<const CellMesh*> meshes;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh && cell->mesh->vertices.Count() > 0 && cell->mesh->vertices.Count() == cell->mesh->vertexIds.Count())
            meshes.push_back(cell->mesh);
    });
    std::vector<const CellVertex*> vertexOf(size_t(n), nullptr);
    const auto idOf = [](const CellMesh& m, int v) { return m.vertexIds[v] & kVertexIdMask; };
    // The one-ring entries of every id, packed: ring[first[i] .. first[i + 1]).
    std::vector<uint32_t> first(size_t(n) + 1, 0);
    const auto forEachCorner = [&](auto&& f) {
        for (const CellMesh* m : meshes) {
            const int count = m->vertices.Count();
            for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
                const int a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
                if (a >= count || b >= count || c >= count) continue;
                const uint32_t ia = idOf(*m, a), ib = idOf(*m, b), ic = idOf(*m, c);
                if (ia >= uint32_t(n) || ib >= uint32_t(n) || ic >= uint32_t(n)) continue;
                f(ia, ib, ic);
                f(ib, ic, ia);
                f(ic, ia, ib);
            }
        }
    };
    for (const CellMesh* m : meshes)
        for (int v = 0; v < m->vertices.Count(); ++v)
            if (idOf(*m, v) < uint32_t(n)) vertexOf[idOf(*m, v)] = &m->vertices[v];
    // Counts go one slot high so that the running sum turns them into start offsets: counts 2, 0,
    // 3 become 0, 2, 2, 5. Rings are keyed by id, so triangles of different cells that share an id
    // meet in one ring.
    forEachCorner([&](uint32_t i, uint32_t, uint32_t) { ++first[i + 1]; });
    for (size_t i = 0; i < size_t(n); ++i) first[i + 1] += first[i];
    std::vector<RingEntry> entries(first[size_t(n)]);
    {
        // The write positions advance in a copy, because ringOf still needs the starts in first.
        std::vector<uint32_t> at(first.begin(), first.end() - 1);
        forEachCorner([&](uint32_t i, uint32_t j, uint32_t k) { entries[at[i]++] = {j, k}; });
    }
    struct Ring {
        const RingEntry *b, *e;
        const RingEntry* begin() const { return b; }
        const RingEntry* end() const { return e; }
    };
    const auto ringOf = [&](size_t i) { return Ring{entries.data() + first[i], entries.data() + first[i + 1]}; };
    std::vector<float> value(size_t(n), kNoValue);
    const float s = scale;
    tbb::parallel_for(size_t(0), meshes.size(), [&](size_t mi) {
        const CellMesh& m = *meshes[mi];
        for (int v = 0; v < m.vertices.Count(); ++v) {
            const uint32_t i = idOf(m, v);
            if (i >= uint32_t(n)) continue;
            const CellVertex& cv = m.vertices[v];
            const cVec3 P(cv.position[0], cv.position[1], cv.position[2]);
            const cVec3 N = Unit(cv.normal);
            float S1 = 0, S2 = 0;
            for (const RingEntry& e : ringOf(i)) {
                const CellVertex* vj = vertexOf[e.j];
                const CellVertex* vk = vertexOf[e.k];
                if (!vj || !vk) continue;
                const cVec3 Pj = Flatten(cVec3(vj->position[0], vj->position[1], vj->position[2]) - P, N);
                const cVec3 Pk = Flatten(cVec3(vk->position[0], vk->position[1], vk->position[2]) - P, N);
                const cVec3 Nj = Flatten(Unit(vj->normal), N), Nk = Flatten(Unit(vk->normal), N);
                // With N = (0,0,1), Pj = (1,0,0), Pk = (0,1,0) and flattened normals of 0.1 Pj and
                // 0.1 Pk, as on a sphere of radius 10, S1 gains 0.2 and S2 about 1. The value is
                // then about -0.4 times scale.
                S1 += (Nj + Nk).Dot(cVec3::Cross(Pk - Pj, N));
                // The approximate root, as everywhere the pen's cavity is weighed.
                S2 += cVec3::Cross(Pk, Pj).FastLength();
            }
            // Without triangle area there is nothing to divide by, and the id keeps kNoValue.
            if (S2 > 0) value[i] = -2.0f * (S1 / S2) * s;
        }
    });
    std::vector<uint8_t> has(size_t(n), 0);
    for (size_t i = 0; i < size_t(n); ++i) {
        if (value[i] == kNoValue) value[i] = 0;
        else has[i] = 1;
    }
    std::vector<float> stored = value;
    for (int pass = 0; pass < 4; ++pass) {
        // A pass reads stored and writes value, and copies back only when all ids are done, so
        // thread order cannot change the result. A vertex takes the mean of its neighbours'
        // values, its own left out.
        tbb::parallel_for(size_t(0), size_t(n), [&](size_t i) {
            float sum = 0;
            int count = 0;
            for (const RingEntry& e : ringOf(i))
                if (has[e.j]) sum += stored[e.j], ++count;
            if (count > 0) value[i] = sum / float(count);
        });
        tbb::parallel_for(size_t(0), size_t(n), [&](size_t i) {
            if (has[i]) stored[i] = value[i];
        });
    }
    for (size_t i = 0; i < size_t(n); ++i)
        if (has[i]) vertexValues.Add(uint32_t(i), stored[i]);
    vertexValues.GrowIfLoaded();
}

// An empty value store counts as not computed yet, so volumes that already hold values are left
// alone.
void ComputeMissingCurvature() {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeObject* v = VolumeList[i]; v && v->surfaceMode && v->vertexValues.NodesInUse() == 0)
            v->ComputeCurvature();
}

void ClearAllCurvature() {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i]) VolumeList[i]->ClearCurvature();
}

}  // namespace voxel
