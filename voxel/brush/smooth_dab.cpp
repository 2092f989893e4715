// The smoothing dab of a volume on the CPU: the cells of the dab's range
// rewritten by the smoothing passes into pending blocks, so that every pass
// reads the field as the pass before left it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"

namespace voxel {

namespace {

// Whether a lattice point of the cell may lie within r of c: the cell's box
// against the sphere, widened past the rounding of the per-sample distance.
bool CellWithinReach(const comms::cVec3& c, float r, int32_t x, int32_t y, int32_t z) {
    const float centre[3] = {c.x, c.y, c.z};
    const int32_t cell[3] = {x, y, z};
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
        const float lo = float(cell[a]) * 8, hi = lo + 8;
        const float t = centre[a] < lo ? lo - centre[a] : centre[a] > hi ? centre[a] - hi : 0.0f;
        d2 += t * t;
    }
    const float reach = r * 1.001f + 0.01f;
    return d2 < reach * reach;
}

bool SurfaceCrosses(const VoxelCell& cell) {
    return (cell.flags & kCellOutside) && (cell.flags & kCellInside) && cell.samples;
}

// A cell of the dab's range that no pass reaches, left as a pass that
// changes no sample leaves it: a block whose samples are all equal given
// back, the uniform value the first sample, the sign flags from the samples.
void SettleUnchangedCell(VolumeObject& volume, VoxelCell& cell) {
    if (cell.samples && (cell.flags & kCellFillPending)) {
        volume.FreeSampleBlock(cell.samples);
        cell.samples = nullptr;
    }
    cell.flags &= uint8_t(~(kCellOutside | kCellInside | kCellEqualKept | kCellFillPending));
    if (!cell.samples) {
        cell.flags |= cell.uniform >= kSurfaceLevel ? kCellInside : kCellOutside;
        return;
    }
    const uint16_t first = cell.samples[0];
    uint16_t low = first, high = first;
    for (int i = 1; i < kSamplesPerCell; ++i) {
        low = std::min(low, cell.samples[i]);
        high = std::max(high, cell.samples[i]);
    }
    if (low < kSurfaceLevel) cell.flags |= kCellOutside;
    if (high >= kSurfaceLevel) cell.flags |= kCellInside;
    cell.uniform = first;
    if (low == high) {
        volume.FreeSampleBlock(cell.samples);
        cell.samples = nullptr;
    }
}

// A pass body that first gives its cell a fresh pending block (no pass
// reads another cell's pending block).
template <CellPassFunction Body>
VoxelCell* WithFreshEditBlock(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    if (VoxelCell* cell = volume->FindCell(x, y, z)) {
        volume->FreeSampleBlock(cell->editBlock);
        cell->editBlock = volume->AllocSampleBlock();
    }
    return Body(volume, x, y, z);
}

}  // namespace

void VolumeObject::SmoothDab(float x, float y, float z, float radius, float strength, int mode) {
    constexpr float kLimit = 1.0e9f;
    if (!(radius > 0) || !(radius < kLimit) || !(std::fabs(x) < kLimit) || !(std::fabs(y) < kLimit) ||
        !(std::fabs(z) < kLimit))
        return;
    // The device takes the dab when it is on, the radius suits it and the
    // mode is not the second CPU variant.
    if (UseCUDA && mode != 2 && IsGpuDabSize(radius) && SmoothDabGpu(x, y, z, radius, strength, mode)) return;
    const comms::cVec3 c(x, y, z);

    // 1. The pass parameters.
    CurrentDab.centre = c;
    CellPass.radius = radius;
    CellPass.strength = strength < -4 ? -4.0f : (strength > 16 ? 16.0f : strength);
    CellPass.smoothMode = mode == 1 ? 1 : 0;
    // 2. The in-plane axes of the pen for the second variant.
    comms::cVec3 u, unused, v;
    GetPenFrame(u, unused, v, false);
    float deep = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &deep);
    const float a = std::fmin(2.5f * deep, 2.5f);
    CellPass.planeVector1 = u * a;
    CellPass.planeVector2 = v * a;

    // 3. The cells of the range, created and backed up. Only those within a
    // pass's radius can change: each pass runs over those alone, and the
    // others are settled at once as a pass that changes nothing would leave
    // them.
    const float edge = float(cellEdge > 0 ? cellEdge : 8);
    const int32_t lo[3] = {int32_t(std::floor((x - radius) / edge)), int32_t(std::floor((y - radius) / edge)),
                           int32_t(std::floor((z - radius) / edge))};
    const int32_t hi[3] = {int32_t(std::floor((x + radius) / edge)), int32_t(std::floor((y + radius) / edge)),
                           int32_t(std::floor((z + radius) / edge))};
    float degree = paint::SmoothDegree;
    if (paint::SmoothFollowsPressure) degree *= paint::PenPressure;
    int passes = int(2 * degree - 1.1f);
    if (passes < 1) passes = 1;
    const bool strong = (passes > 1 || degree >= 1) && !AccurateSmoothing;
    // The pass bodies leave every sample farther than their radius as it
    // was: R for the normal pass, 0.8 R for the strong one.
    thread_local DynArray<CellKey> reach, strongReach;
    thread_local std::vector<uint8_t> flagsBefore;
    reach.NValues = 0;
    strongReach.NValues = 0;
    for (int32_t cx = lo[0]; cx <= hi[0]; ++cx)
        for (int32_t cy = lo[1]; cy <= hi[1]; ++cy)
            for (int32_t cz = lo[2]; cz <= hi[2]; ++cz) {
                VoxelCell* cell = GetCell(cx, cy, cz, true, true, false);
                if (!cell) continue;
                const bool near = CellWithinReach(c, radius, cx, cy, cz);
                const bool nearStrong = strong && CellWithinReach(c, radius * 0.8f, cx, cy, cz);
                if (near) reach.Add(CellKey{cx, cy, cz});
                if (nearStrong) strongReach.Add(CellKey{cx, cy, cz});
                if (!(strong ? nearStrong : near)) SettleUnchangedCell(*this, *cell);
            }
    // The changed bit of each reached cell set aside, so that the passes'
    // bits tell what this dab changed.
    flagsBefore.resize(size_t(reach.Count()));
    for (int i = 0; i < reach.Count(); ++i) {
        VoxelCell* cell = FindCell(reach[i].x, reach[i].y, reach[i].z);
        flagsBefore[size_t(i)] = cell->flags;
        cell->flags &= uint8_t(~kCellChanged);
    }

    // 4.-5. The passes: a strong one before each normal one unless the
    // smoothing is accurate; each reads the field as the one before left it.
    CellPass.smoothFactor1 = degree;
    const CellPassFunction body =
        mode == 2 ? WithFreshEditBlock<RaiseCellPass> : WithFreshEditBlock<SmoothCellPass>;
    auto run = [&](const DynArray<CellKey>& list, int step) {
        CellPass.smoothStep = step;
        RunCellPass(list, body);
        SwapPendingBlocks(*this, list, false, false);
    };
    for (int i = 0; i < passes; ++i) {
        if (strong) run(strongReach, 2);
        run(reach, 1);
    }
    CellPass.smoothStep = 1;

    // 6. The cells whose surface may have moved marked for the refresh: a
    // changed cell the surface crosses (or crossed), and every crossed
    // neighbour of a changed cell, whose normals read its samples.
    // The marks are gathered over the range and a margin of one cell, and
    // made in the order of x, y, z.
    const int32_t side[3] = {hi[0] - lo[0] + 3, hi[1] - lo[1] + 3, hi[2] - lo[2] + 3};
    auto slot = [&](int32_t cx, int32_t cy, int32_t cz) {
        return size_t(cz - lo[2] + 1) + size_t(side[2]) * (size_t(cy - lo[1] + 1) + size_t(side[1]) * size_t(cx - lo[0] + 1));
    };
    constexpr uint8_t kSelf = 1, kNextToChange = 2;
    thread_local std::vector<uint8_t> marks;
    marks.assign(size_t(side[0]) * size_t(side[1]) * size_t(side[2]), 0);
    for (int i = 0; i < reach.Count(); ++i) {
        const CellKey k = reach[i];
        VoxelCell* cell = FindCell(k.x, k.y, k.z);
        const uint8_t before = flagsBefore[size_t(i)];
        // The directional raise keeps no changed bit: every reached cell
        // counts as changed.
        const bool changed = mode == 2 || (cell->flags & kCellChanged) != 0;
        cell->flags |= uint8_t(before & kCellChanged);
        if (!changed) continue;
        const bool hadSurface = (before & (kCellOutside | kCellInside)) == (kCellOutside | kCellInside) ||
                                (cell->mesh && cell->mesh->vertices.Count() > 0);
        if (hadSurface || SurfaceCrosses(*cell)) marks[slot(k.x, k.y, k.z)] |= kSelf;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz)
                    if (dx || dy || dz) marks[slot(k.x + dx, k.y + dy, k.z + dz)] |= kNextToChange;
    }
    for (int32_t cx = lo[0] - 1; cx <= hi[0] + 1; ++cx)
        for (int32_t cy = lo[1] - 1; cy <= hi[1] + 1; ++cy)
            for (int32_t cz = lo[2] - 1; cz <= hi[2] + 1; ++cz) {
                const uint8_t m = marks[slot(cx, cy, cz)];
                if (!m) continue;
                bool mark = (m & kSelf) != 0;
                if (!mark) {
                    const VoxelCell* n = FindCell(cx, cy, cz);
                    mark = n && SurfaceCrosses(*n);
                }
                if (mark) MarkCellChanged(cx, cy, cz, false, false);
            }
}

}  // namespace voxel
