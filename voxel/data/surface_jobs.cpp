// The first stages of the background surface job: the target volume and the
// region swept by the moved surface.
#include "voxel/data/surface_jobs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "voxel/core/volume.h"

namespace voxel {

// Runs the opening part of a job that works on a copy of a volume. Start resets the flags and
// launches a worker, which enters Run; Run picks a first stage by mode, goes on to the later
// stages and finally raises done. ExtractRegion finds the cells between each vertex's current and
// reference position, then copies them and two rings of neighbours into a new target. The mode and
// source must be set before Start, since Run reads both.
SurfaceVoxelJob SurfaceJob;
std::atomic<float> SurfaceJobProgress{0};

namespace {

// The integer part of a quick square root; it only sizes steps.
int32_t QuickRoot(float v) {
    // Halving the float's bit pattern halves its exponent, which approximates the root: 4 gives 2,
    // 2 gives 1.5 and 144 gives 12.5, returned as 12. Zero gives a tiny value that truncates to 0.
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    bits = ((bits - (1 << 23)) >> 1) + (1 << 29);
    float r;
    std::memcpy(&r, &bits, 4);
    return std::isfinite(r) ? int32_t(r) : 0;
}

// Steps along one vertex path are kept to this many.
constexpr int32_t kMaxSteps = 1 << 20;

// r takes s's samples, mesh, uniform value and sign flags; a missing s is an
// empty cell.
void CopyCell(VolumeObject& target, VoxelCell* r, const VoxelCell* s) {
    constexpr uint8_t sides = kCellOutside | kCellInside;
    if (!s) {
        r->uniform = 0;
        r->flags = uint8_t((r->flags & ~sides) | kCellOutside);
        return;
    }
    if (s->samples) {
        // The block comes from the target's own allocator, so the two volumes never share sample
        // memory.
        r->samples = target.AllocSampleBlock();
        const int n = s->samplesPerEdge < kSamplesPerEdge ? s->samplesPerEdge : kSamplesPerEdge;
        std::memcpy(r->samples, s->samples, size_t(n) * n * n * sizeof(uint16_t));
    }
    if (s->mesh) {
        r->EnsureMesh();
        s->mesh->vertices.CopyTo(r->mesh->vertices);
        s->mesh->indices.CopyTo(r->mesh->indices);
        r->mesh->bounds = s->mesh->bounds;
    }
    r->uniform = s->uniform;
    // Only the side flags are taken from the source; other bits already on r survive.
    r->flags = uint8_t((r->flags & ~sides) | (s->flags & sides));
}

VoxelCell* FindSourceCell(VolumeObject& source, int32_t x, int32_t y, int32_t z) { return source.FindCell(x, y, z); }

}  // namespace

void SurfaceVoxelJob::CreateTargetVolume(VolumeObject* from) {
    if (cancel) return;
    source = from;
    target = new VolumeObject();
}

void SurfaceVoxelJob::ExtractRegion(VolumeObject* from) {
    if (cancel || !from) return;
    source = from;
    cells.Free();
    target = new VolumeObject();
    VolumeObject& s = *from;
    VolumeObject& t = *target;
    const float edge = float(s.cellEdge);

    // Cells the moved vertices passed through.
    UniHash<UniKey3, uint32_t> moved(3517);
    VolumeObject::CellTable::Iterator it;
    s.cells.Begin(it);
    while (VoxelCell** slot = s.cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh) continue;
        const int n = std::min(mesh->vertices.Count(), mesh->referenceVertices.Count());
        if (n == 0) continue;
        bool any = false;
        for (int i = 0; i < n && !any; ++i) {
            float d2 = 0;
            for (int a = 0; a < 3; ++a) {
                const float d = mesh->referenceVertices[i].position[a] - mesh->vertices[i].position[a];
                d2 += d * d;
            }
            // Squared distance, so a vertex counts as moved beyond about 0.32 units. One such
            // vertex is enough to have all the cell's paired vertices traced below.
            any = d2 > 0.1f;
        }
        if (!any) continue;
        for (int j = 0; j < n; ++j) {
            const float* p = mesh->vertices[j].position;
            const float* q = mesh->referenceVertices[j].position;
            const float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
            const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (!std::isfinite(d2) || !std::isfinite(p[0] + p[1] + p[2])) continue;
            // Keeps samples roughly 12 units apart or closer: a move of 100 has a quick root of
            // 103, hence 9 steps of about 11 units. The + 1 keeps the division by steps valid for
            // an unmoved vertex.
            int32_t steps = QuickRoot(d2) / 12 + 1;
            if (steps > kMaxSteps) steps = kMaxSteps;
            for (int32_t k = 0; k <= steps; ++k) {
                const float f = float(k) / float(steps);
                int32_t c[3];
                bool inside = true;
                for (int a = 0; a < 3; ++a) {
                    // Floor, not truncation, so that -0.5 falls in cell -1 rather than sharing
                    // cell 0.
                    const float cell = std::floor((p[a] + d[a] * f) / edge);
                    // Checked before the cast, because converting an out-of-range float to int32_t
                    // is undefined. Once one axis fails, the whole point is dropped.
                    inside &= cell > -2.0e9f && cell < 2.0e9f;
                    c[a] = inside ? int32_t(cell) : 0;
                }
                if (inside) moved.AddIfMissing(KeyOf(c[0], c[1], c[2]), 1u);
            }
        }
    }

    if (cancel) return;
    // First ring: the swept cells and their neighbours, the result cells.
    UniHash<UniKey3, uint32_t>::Iterator m;
    moved.Begin(m);
    while (const auto* node = moved.NextNode(m)) {
        const int32_t cx = int32_t(node->key.k1), cy = int32_t(node->key.k2), cz = int32_t(node->key.k3);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const int32_t x = WrapAdd(cx, dx), y = WrapAdd(cy, dy), z = WrapAdd(cz, dz);
                    VoxelCell* r = t.FindCell(x, y, z);
                    // Neighbourhoods of adjacent swept cells overlap; the lookup makes each cell
                    // get copied once.
                    if (!r) {
                        r = t.GetCell(x, y, z, true);
                        CopyCell(t, r, FindSourceCell(s, x, y, z));
                    }
                    r->flags |= kCellMark;
                }
    }
    SurfaceJobProgress = 10;

    if (cancel) return;
    // Second ring: the untouched border the merge keeps.
    std::vector<CellKey> ring;
    // The keys are gathered first because the loop below inserts into this same table; walking it
    // live could also let the border grow past one ring.
    t.cells.Begin(it);
    for (int i = t.cells.NextIndex(it); i >= 0; i = t.cells.NextIndex(it)) {
        const auto* node = t.cells.NodeAt(i);
        ring.push_back({int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
    }
    for (const CellKey& k : ring)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const int32_t x = WrapAdd(k.x, dx), y = WrapAdd(k.y, dy), z = WrapAdd(k.z, dz);
                    // Skips first-ring cells and border cells already added, so no cell gets both
                    // marks. A single swept cell yields 27 result cells and 125 - 27 = 98 border
                    // cells.
                    if (t.FindCell(x, y, z)) continue;
                    VoxelCell* r = t.GetCell(x, y, z, true);
                    CopyCell(t, r, FindSourceCell(s, x, y, z));
                    r->flags |= kCellMark2;
                }
    SurfaceJobProgress = 20;
}

namespace {
uint32_t RunSurfaceJob(void* job) {
    static_cast<SurfaceVoxelJob*>(job)->Run();
    return 0;
}
}  // namespace

void SurfaceVoxelJob::Start() {
    // The flags are set before the thread exists; resetting done afterwards could erase the signal
    // of a worker that finished quickly.
    running.store(1);
    done.store(0);
    cancel.store(0);
    SurfaceJobProgress.store(1.0f);
    worker = comms::ThreadStart(RunSurfaceJob, this, false);
    if (!worker) {
        // No thread: the job runs here.
        Run();
    }
}

void SurfaceVoxelJob::Run() {
    if (mode == 1) CreateTargetVolume(source);
    else ExtractRegion(source);
    if (!cancel) RunLaterStages();
    // Reached after a cancel too, so done means the body has ended, not that the target is
    // complete.
    done.store(1, std::memory_order_release);
}

}  // namespace voxel
