// The screen-area dab: the matter of a volume that lies under the stroke's
// screen area moves (or is copied) into a target volume, one cell per task,
// through the screen-shape cut pass.
#include "voxel/tool/screen_area_dab.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/strokes/projection_scope.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "voxel/tool/area_dab.h"
#include "voxel/core/region_passes.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

bool ScreenAreaScale(const cVec3& point, float& scale) {
    const paint::ScreenProjection pr = paint::CurrentScreenProjection();
    cVec3 a = point, b = point + pr.up;
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    if (a.z == -1000.0f || b.z == -1000.0f) return false;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0) || !std::isfinite(d)) return false;
    scale = 1.0f / d;
    return true;
}

void ScreenAreaDab(VolumeObject& source, VolumeObject* target, float amount, bool removeFromSource, bool reverse) {
    float pixel = 0;
    if (!ScreenAreaScale(VoxelPickPoint, pixel)) return;
    const paint::CurveBuffer& area = AreaRect.Data ? AreaRect : AreaOutline;
    if (!area.Data) return;
    const float volumeScale = source.scale > 0 ? source.scale : 1.0f;
    // The rectangle grows by 10 pixels and twice the amount (volume units)
    // in pixels at the pick. The margin decides which cells the pass visits
    // at all, so it stays in pixels: a margin of (2 amount + 10) divided by
    // the voxel size would shrink to a pixel or two on a coarse volume,
    // narrower than the cut's soft edge, and the cells along the area's edge
    // would be skipped, leaving a step in the cut.
    float grow = 10 + 2 * std::fabs(amount) * volumeScale / pixel;
    if (!std::isfinite(grow) || grow > 100000.0f) grow = 100000.0f;

    ScreenCutParams& k = ScreenCut;
    k = ScreenCutParams{};
    k.volume = &source;
    k.receiver = target != &source ? target : nullptr;
    const bool notInverted = app::IsCtrlPressed() == InvertActionOfMode(CurrentVoxMode);
    k.invert = !notInverted;
    k.markCells = source.markMode != 0;
    k.markValue = notInverted;
    k.applyToVolume = removeFromSource;
    k.bias = amount != 0 ? 1.0f : 0.0f;
    k.fieldScale = pixel / volumeScale;  // volume units per pixel at the pick
    k.slope = 0.5f;
    k.transfer = reverse;
    k.transferDirection = 0;
    const float e = float(source.cellEdge + 1);
    k.cellExtent = cVec3(e, e, e);
    k.screenRect.Set(float(area.X0) - grow, float(area.Y0) - grow, float(area.Width) + 2 * grow,
                     float(area.Height) + 2 * grow);
    // Main thread only: the list keeps its storage from dab to dab.
    static std::vector<ScreenCutCell> cells;
    cells.clear();
    ForEachVolumeCell(source, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        cells.push_back(ScreenCutCell{cell, x, y, z});
    });
    k.cells = cells.data();
    k.count = int32_t(cells.size());

    // The cells are walked in volume units: the projection takes the
    // volume's placement for the run.
    if (k.count > 0) {
        const paint::ProjectionScope view(source.volumeToWorld);
        tbb::parallel_for(tbb::blocked_range<int>(0, k.count), [](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) ScreenShapeCellPass(i);
        });
    }
    k.cells = nullptr;
    k.count = 0;

    // Cells that changed beside hidden ones take the hidden cells' shared
    // samples back, so the hidden surface still meets them where it did.
    if (source.markMode) return;
    for (const ScreenCutCell& e : cells) {
        VoxelCell* c = source.FindCell(e.x, e.y, e.z);
        if (!c || c != e.cell || !c->backup || (c->flags & kCellMark)) continue;
        if (!HasHiddenNeighbour(source, e.x, e.y, e.z)) continue;
        source.UpdateHiddenBorder(e.x, e.y, e.z);
        c->CompactIfUniform(false, false);
    }
}

bool HasHiddenNeighbour(VolumeObject& volume, int32_t x, int32_t y, int32_t z) {
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy && !dz) continue;
                const VoxelCell* n = volume.FindCell(x + dx, y + dy, z + dz);
                if (n && (n->flags & kCellMark)) return true;
            }
    return false;
}

void VolumeObject::UpdateHiddenBorder(int32_t x, int32_t y, int32_t z) {
    VoxelCell* c = FindCell(x, y, z);
    if (!c || (c->flags & kCellMark)) return;
    constexpr int last = kSamplesPerEdge - 1;
    // The samples this cell shares with the neighbour at offset d, along one
    // axis: d = -1 shares index 0 with the neighbour's last, d = 1 the last
    // with the neighbour's 0, d = 0 the whole row.
    auto range = [](int d, int& from, int& to) {
        from = d > 0 ? last : 0;
        to = d < 0 ? 0 : last;
    };
    bool changed = false;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy && !dz) continue;
                const VoxelCell* n = FindCell(x + dx, y + dy, z + dz);
                if (!n || !(n->flags & kCellMark)) continue;
                if (!changed) {
                    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                    if (!c->samples) return;
                    changed = true;
                }
                int x0, x1, y0, y1, z0, z1;
                range(dx, x0, x1), range(dy, y0, y1), range(dz, z0, z1);
                for (int k = z0; k <= z1; ++k)
                    for (int j = y0; j <= y1; ++j)
                        for (int i = x0; i <= x1; ++i) {
                            const int ni = i - last * dx, nj = j - last * dy, nk = k - last * dz;
                            c->samples[i + kSamplesPerEdge * (j + kSamplesPerEdge * k)] =
                                n->SampleAt(ni + kSamplesPerEdge * (nj + kSamplesPerEdge * nk));
                        }
            }
    if (changed) MarkCellChanged(x, y, z, false, false);
}

}  // namespace voxel
