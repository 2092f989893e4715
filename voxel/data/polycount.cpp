// The required polygon count: a volume rebuilt so that its surface has
// about the number of triangles the user asks for, with the painted colours
// carried over through the volume's surface cache.
#include <algorithm>
#include <cstdint>

#include "ui/kit/modal_dialog.h"
#include "voxel/core/volume.h"
#include "voxel/data/volume_ops.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/settings/param_records.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

int32_t ProposedPolycount(int32_t current) {
    if (current <= 0) return 20000;
    const double grown = double(current) * 1.3;
    const double extra = std::min(double(int64_t(grown)), 4000000.0);
    const double n = std::max(double(int64_t(grown + extra)), 20000.0);
    return int32_t(std::min(n, 2147483647.0));
}

namespace {

void ResampleToCount(VolumeObject& v, bool skipDialog, bool withShell, const char* caption) {
    if (v.proxy || IsCachedVolume(&v)) return;
    const int32_t current = ResampleInitialPolycount(v);
    if (current <= 0) return;
    ReqPoly params;
    params.RequiredPolycount = ProposedPolycount(current);
    if (!skipDialog && ui::ShowModalDialog(" ", caption, ui::DialogButtonsOkCancel, 0, &params) != 1) return;
    if (params.RequiredPolycount <= 0) return;

    if (v.HasPaint()) {
        if (v.surfaceCache) DeleteSurfaceCache(v.surfaceCache);
        v.surfaceCache = CaptureSurfaceColours(v, comms::cMat4::Identity);
        v.surfaceCacheScale = 1.0f;
    }
    // The ids name vertices that the rebuild replaces.
    v.vertexIdPool.Reset();
    const float d =
        VolumeObject::ResampleToTriangleCount(&v, params.RequiredPolycount, &v, true, withShell ? 4.0f : 0.0f);
    ForEachVolumeCell(v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v.GetCell(x, y, z, false, true); });
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh && cell->mesh->vertexIds.Count() > 0) cell->mesh->vertexIds.Free();
    });
    v.pendingRegion.Free();
    // The captured colours are found again at the new resolution.
    if (v.surfaceCache) v.surfaceCacheScale = d;
    v.RefreshSurface(false);
    if (&v == CurrentVolume) GetVoxelTool().SelectMode(CurrentVoxMode, true);
    v.CommitBackups(false);
    ++VoxelChangeCounter;
}

}  // namespace

void VolumeObject::RequestPolycount(bool skipDialog, bool withShell) {
    ResampleToCount(*this, skipDialog, withShell, "Enter_required_voxel_polycount");
}

void VolumeObject::AskRequiredPolycount(const char* questionKey) {
    ResampleToCount(*this, false, false, questionKey ? questionKey : "Enter_required_voxel_polycount");
}

}  // namespace voxel
