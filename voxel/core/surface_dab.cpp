// The surface-mode dab's working set: vertex lookup and insertion, the
// neighbour smoothing of the gathered vertices and their write-back into the
// cell meshes.
#include "voxel/core/surface_dab.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "comms/core/math.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/cuda/device_average.h"
#include "voxel/core/volume.h"

namespace voxel {

// Relaxes the vertices a dab has gathered into its patch and puts them back into the cell meshes
// they came from. SetCurrentCell has to come before lookups and additions, because a vertex is
// identified by the current cell's mesh slot and its index there. Smooth moves the patch positions
// and leaves working positions in scratch on the host path, whereas WriteBack reads scratch as the
// new normal, so normals must be stored there between the two. Smooth calls share one static work
// storage and must not overlap.
bool UseCUDA = false;
bool CudaSmoothBoost = false;
bool SmoothBackFaces = true;

namespace {

// Edge code of a vertex that a dab placed on a lattice edge it has since
// left; a move turns it into "no lattice edge".
constexpr uint16_t kMovedOffEdge = 0xFFFD;
// Compared with a squared distance, so it stands for a move of about 3.2e-6 units.
constexpr float kMoveThresholdSq = 1e-11f;

// The key uses the address of the cell's mesh pointer, not of the mesh, so it still matches after
// another mesh is put into that slot. The 64-bit address is split into its low and high halves.
UniKey3 SourceKey(CellMesh** slot, int vertex) {
    const uint64_t p = uint64_t(reinterpret_cast<uintptr_t>(slot));
    return UniKey3(uint32_t(p), uint32_t(p >> 32), uint32_t(vertex));
}

inline comms::cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }
inline void Store(float* dst, const comms::cVec3& v) { dst[0] = v.x, dst[1] = v.y, dst[2] = v.z; }

// The smoothing's work storage, kept for the whole run and only grown:
// work positions, weights, the neighbour book {count, start}, the fill
// counters, the neighbour list and the points handed to the device.
struct SmoothWork {
    std::vector<float> positions;
    std::vector<float> weights;
    std::vector<int32_t> book;
    std::vector<int32_t> fill;
    std::vector<int32_t> list;
    std::vector<float> points;
};
// The vectors never shrink, so after a large patch they are longer than the current one needs.
// Loops must run to the vertex count, not to size().
SmoothWork& Work() {
    static SmoothWork work;
    return work;
}

// The displacement from `from` to `to` is blocked by the mode.
bool BlockedByMode(int mode, const comms::cVec3& from, const comms::cVec3& to, const float* normal) {
    if (mode == 0) return false;
    // With normal (0,0,1) a move of (0,0,0.1) gives 0.1, which mode 1 blocks and mode -1 lets
    // through. A sideways move gives 0 and passes in both.
    const float d = (to - from).Dot(Vec(normal));
    return mode > 0 ? d > 0 : d < 0;
}

}  // namespace

uint32_t FreezeFromNormalLength(const float* normal) {
    const float len = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // Written as a negated test so that a NaN length also yields 0. A length of 1.5 gives 32768; a
    // length of 2 would give 65536 and is capped before the cast.
    if (!(len > 1)) return 0;
    const float amount = (len - 1) * 65536.0f;
    return amount >= 65535.0f ? 65535u : uint32_t(amount);
}

// ---------------------------------------------------------------------------

void SurfaceDabPatch::SetCurrentCell(VolumeObject* volume, VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
    currentVolume = volume;
    currentCell = cell;
    currentX = x, currentY = y, currentZ = z;
}

SurfaceDabVertex* SurfaceDabPatch::FindGatheredVertex(int meshVertexIndex) {
    if (!currentCell) return nullptr;
    const int32_t* index = vertexMap.Get(SourceKey(&currentCell->mesh, meshVertexIndex));
    if (!index || *index < 0 || *index >= vertices.Count()) return nullptr;
    return &vertices[*index];
}

int SurfaceDabPatch::AddVertex(int meshVertexIndex, const SurfaceDabVertex& record) {
    if (!currentCell || !currentCell->mesh) return -1;
    const UniKey3 key = SourceKey(&currentCell->mesh, meshVertexIndex);
    // A vertex added twice keeps its first record; the second one's position, normal and mask are
    // ignored.
    if (const int32_t* index = vertexMap.Get(key)) return *index;
    SurfaceDabVertex v = record;
    std::memcpy(v.gathered, record.position, sizeof v.gathered);
    v.scratch[0] = v.scratch[1] = v.scratch[2] = 0;
    const int index = vertices.Add(v);
    sources.Add(SurfaceDabSource{&currentCell->mesh, meshVertexIndex, index});
    vertexMap.Add(key, index);
    return index;
}

// ---------------------------------------------------------------------------

int SurfaceDabPatch::SmoothIterations(float strength, int mode) {
    // Strength 0.5 gives 3.5 and thus 3 passes, strength 1 gives 6. The negated comparison sends
    // NaN to the upper limit, which keeps the integer cast defined.
    float passes = strength * 5 + 1;
    if (!(passes < 300)) passes = 300;
    int n = passes >= 1 ? int(passes) : 1;
    if (mode != 0 && n > 10) n = 10;
    return n;
}

void SurfaceDabPatch::Smooth(float cx, float cy, float cz, float radius, float strength) {
    const int n = vertices.Count();
    // Cleared ahead of the input checks, so scratch is zero even when the dab is refused.
    for (int i = 0; i < n; ++i) vertices[i].scratch[0] = vertices[i].scratch[1] = vertices[i].scratch[2] = 0;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz) || !std::isfinite(radius) ||
        !std::isfinite(strength) || !(strength > 0) || n == 0)
        return;
    float s = strength;
    // The boost also raises the pass count: strength 1 becomes 3 and asks for 16 passes instead of
    // 6. It stays in force if the device declines and the host does the work.
    if (mode == 0 && UseCUDA && CudaSmoothBoost) s *= 3;

    SmoothWork& w = Work();
    if (w.book.size() < size_t(n) * 2) w.book.resize(size_t(n) * 2);
    if (w.fill.size() < size_t(n)) w.fill.resize(size_t(n));
    if (w.weights.size() < size_t(n)) w.weights.resize(size_t(n));
    int32_t* book = w.book.data();
    int32_t* fill = w.fill.data();
    float* weight = w.weights.data();
    std::memset(book, 0, size_t(n) * 8);
    std::memset(fill, 0, size_t(n) * 4);
    std::memset(weight, 0, size_t(n) * 4);

    // Count pass: every incident triangle brings its two other corners.
    const int corners = triangles.Count() / 3 * 3;
    const int32_t* tri = triangles.Values;
    auto valid = [n](const int32_t* t) {
        // The unsigned comparison rejects negative indices together with those past the end.
        return uint32_t(t[0]) < uint32_t(n) && uint32_t(t[1]) < uint32_t(n) && uint32_t(t[2]) < uint32_t(n);
    };
    for (int t = 0; t < corners; t += 3) {
        if (!valid(tri + t)) continue;
        // A neighbour shared by two triangles is counted twice. An inner vertex with six triangles
        // gets 12 entries for 6 neighbours, which leaves the plain mean unchanged.
        for (int k = 0; k < 3; ++k) book[2 * tri[t + k]] += 2;
    }
    // Weight pass with the prefix sum of the kept counts.
    const comms::cVec3 centre(cx, cy, cz);
    const float r2 = radius * radius;
    const float sCap = s < 1 ? s : 1;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const float d2 = Vec(vertices[i].position).DistanceSq(centre);
        // Vertices outside the sphere lose their neighbour count and so stay put, but they still
        // pull on neighbours inside it. The negated test also covers a zero radius, keeping the
        // division below away from it.
        if (!(d2 < r2)) {
            book[2 * i] = 0;
        } else {
            const float f = 1 - d2 / r2;
            // At half the radius f is 0.75 and the weight 0.5625 for full strength; it falls
            // smoothly to 0 at the rim.
            const float wt = f * f * sCap;
            weight[i] = wt > 1 ? 1 : wt;
        }
        // Counts 12, 0, 8 give starts 0, 12, 12. The sum is kept in 64 bits so the check after the
        // loop can stop before a wrapped start is used.
        book[2 * i + 1] = int32_t(total);
        total += book[2 * i];
    }
    if (total > INT32_MAX) return;
    if (w.list.size() < size_t(total)) w.list.resize(size_t(total));
    int32_t* list = w.list.data();
    // Fill pass.
    for (int t = 0; t < corners; t += 3) {
        if (!valid(tri + t)) continue;
        for (int k = 0; k < 3; ++k) {
            const int a = tri[t + k];
            if (book[2 * a] == 0) continue;
            // The triangle test and the two entries per corner must match the count pass exactly,
            // or one vertex's entries would run into the next one's range.
            int32_t* at = list + book[2 * a + 1] + fill[a];
            at[0] = tri[t + (k + 1) % 3];
            at[1] = tri[t + (k + 2) % 3];
            fill[a] += 2;
        }
    }

    const int passes = SmoothIterations(s, mode);
    comms::cVec3 view = paint::Stroke.ViewDir;
    if (CurrentVolume) {
        CurrentVolume->WorldDirToVolume(view);
    } else {
        view.FastNormalize();
    }
    auto facing = [&](const SurfaceDabVertex& v) { return SmoothBackFaces || Vec(v.normal).Dot(view) <= 0; };

    if (UseCUDA && passes > 1) {
        if (w.points.size() < size_t(n) * 4) w.points.resize(size_t(n) * 4);
        float* pts = w.points.data();
        for (int i = 0; i < n; ++i) {
            std::memcpy(pts + 4 * i, vertices[i].position, 12);
            pts[4 * i + 3] = weight[i];
        }
        if (AveragePositionsOnDevice(book, list, int(total), pts, n, passes)) {
            for (int i = 0; i < n; ++i) {
                SurfaceDabVertex& v = vertices[i];
                if (!facing(v)) continue;
                // The mask scales the whole device move: 0 takes it fully, 13107 takes 80 percent,
                // 65535 leaves the vertex where it was.
                const float g = float(65535 - (v.mask > 65535 ? 65535 : v.mask)) / 65535.0f;
                const comms::cVec3 moved = Vec(pts + 4 * i) * g + Vec(v.position) * (1 - g);
                // Here the mode judges the total move since gathering, and a blocked vertex
                // returns to its gathered position.
                Store(v.position, BlockedByMode(mode, Vec(v.gathered), moved, v.normal) ? Vec(v.gathered) : moved);
            }
            return;
        }
        // The device had no room for this patch: smooth on the host instead.
    }

    // Host passes: each reads the previous pass's result as a whole.
    if (w.positions.size() < size_t(n) * 3) w.positions.resize(size_t(n) * 3);
    float* snap = w.positions.data();
    for (int i = 0; i < n; ++i) std::memcpy(snap + 3 * i, vertices[i].position, 12);
    for (int pass = 0; pass < passes; ++pass) {
        // Reading from a snapshot makes the result independent of vertex order.
        if (pass > 0)
            for (int i = 0; i < n; ++i) std::memcpy(snap + 3 * i, vertices[i].scratch, 12);
        for (int i = 0; i < n; ++i) {
            SurfaceDabVertex& v = vertices[i];
            const int count = book[2 * i];
            const comms::cVec3 old = Vec(snap + 3 * i);
            if (count == 0) {
                // Fixed vertices are copied too, because the next pass takes its snapshot from
                // scratch.
                Store(v.scratch, old);
                continue;
            }
            comms::cVec3 sum(0, 0, 0);
            const int32_t* nb = list + book[2 * i + 1];
            for (int k = 0; k < count; ++k) sum += Vec(snap + 3 * nb[k]);
            const comms::cVec3 moved = old * (1 - weight[i]) + sum * (weight[i] / float(count));
            Store(v.scratch, BlockedByMode(mode, old, moved, v.normal) ? old : moved);
        }
    }
    for (int i = 0; i < n; ++i) {
        SurfaceDabVertex& v = vertices[i];
        // The sphere test still sees the positions from before the smoothing. Back-facing vertices
        // took part in the passes; only their own result is dropped here.
        if (Vec(v.position).DistanceSq(centre) / r2 < 1 && facing(v)) std::memcpy(v.position, v.scratch, 12);
    }
}

void WriteBackCellVertex(CellVertex& v, const float* position, const float* normal, uint32_t mask) {
    // A mask of 32768 gives length 1.5, which FreezeFromNormalLength reads back as 32768. This
    // relies on the passed normal having unit length.
    const float scale = 1 + float(mask) / 65536.0f;
    if (Vec(position).DistanceSq(Vec(v.position)) > kMoveThresholdSq) {
        std::memcpy(v.position, position, 12);
        Store(v.normal, Vec(normal) * scale);
        if (v.edgeCode == kMovedOffEdge) v.edgeCode = kNoLatticeEdge;
    } else {
        comms::cVec3 n = Vec(v.normal);
        n.Normalize();
        Store(v.normal, n * scale);
    }
}

void SurfaceDabPatch::WriteBack(VolumeObject& volume) {
    for (int e = 0; e < sources.Count(); ++e) {
        const SurfaceDabSource& src = sources[e];
        CellMesh* mesh = src.mesh ? *src.mesh : nullptr;
        // The slot is read again here, so a mesh that was removed or became shorter since
        // gathering is skipped.
        if (!mesh || src.vertex < 0 || src.vertex >= mesh->vertices.Count()) continue;
        if (src.patchIndex < 0 || src.patchIndex >= vertices.Count()) continue;
        const SurfaceDabVertex& r = vertices[src.patchIndex];
        WriteBackCellVertex(mesh->vertices[src.vertex], r.position, r.scratch, r.mask);
    }
    UniHash<UniKey3, uint32_t>::Iterator it;
    cells.Begin(it);
    while (auto* node = cells.NextNode(it))
        volume.MarkCellChanged(int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), true, false);
}

}  // namespace voxel
