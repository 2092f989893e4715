// The smoothing dab of a volume on the CPU: the cells of the dab's range
// rewritten by the smoothing passes into pending blocks, so that every pass
// reads the field as the pass before left it.
#include <cmath>

#include "paint/general_pen.h"
#include "paint/modificators.h"
#include "paint/stroke_state.h"
#include "voxel/brush_dab.h"
#include "voxel/volume.h"
#include "voxel/voxel_dabs.h"

namespace voxel {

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

    // 3. The cells of the range, backed up, each with a fresh pending block.
    const float edge = float(cellEdge > 0 ? cellEdge : 8);
    const int32_t lo[3] = {int32_t(std::floor((x - radius) / edge)), int32_t(std::floor((y - radius) / edge)),
                           int32_t(std::floor((z - radius) / edge))};
    const int32_t hi[3] = {int32_t(std::floor((x + radius) / edge)), int32_t(std::floor((y + radius) / edge)),
                           int32_t(std::floor((z + radius) / edge))};
    DynArray<CellKey> list;
    auto freshPending = [&](VoxelCell* cell) {
        FreeSampleBlock(cell->editBlock);
        cell->editBlock = AllocSampleBlock();
    };
    for (int32_t cx = lo[0]; cx <= hi[0]; ++cx)
        for (int32_t cy = lo[1]; cy <= hi[1]; ++cy)
            for (int32_t cz = lo[2]; cz <= hi[2]; ++cz) {
                list.Add(CellKey{cx, cy, cz});
                if (VoxelCell* cell = GetCell(cx, cy, cz, true, true, false)) freshPending(cell);
            }

    // 4.-5. The passes: a strong one before each normal one unless the
    // smoothing is accurate; the result of each taken over before the next.
    float degree = paint::SmoothDegree;
    if (paint::SmoothFollowsPressure) degree *= paint::PenPressure;
    CellPass.smoothFactor1 = degree;
    int passes = int(2 * degree - 1.1f);
    if (passes < 1) passes = 1;
    const CellPassFunction body = mode == 2 ? RaiseCellPass : SmoothCellPass;
    auto takeOver = [&] {
        SwapPendingBlocks(*this, list, false);
        for (const CellKey& k : list)
            if (VoxelCell* cell = GetCell(k.x, k.y, k.z, false, false, false)) freshPending(cell);
    };
    for (int i = 0; i < passes; ++i) {
        if ((passes > 1 || degree >= 1) && !AccurateSmoothing) {
            CellPass.smoothStep = 2;
            RunCellPass(list, body);
            takeOver();
        }
        CellPass.smoothStep = 1;
        RunCellPass(list, body);
        if (i + 1 < passes) takeOver();
    }
    // 6. The last result becomes current.
    SwapPendingBlocks(*this, list, false);
    CellPass.smoothStep = 1;
}

}  // namespace voxel
