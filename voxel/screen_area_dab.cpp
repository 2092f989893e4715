// The screen-area dab: the matter of a volume that lies under the stroke's
// screen area moves (or is copied) into a target volume, one cell per task.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "app/inputquery.h"
#include "paint/selection_shapes.h"
#include "paint/stroke_geometry.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_state.h"
#include "voxel/area_dab.h"
#include "voxel/screen_area_dab.h"
#include "voxel/tool_ops.h"
#include "voxel/volume.h"
#include "voxel/voxel_tool.h"

namespace voxel {

// The one instance that every cell task reads, so two dabs must not overlap in time. Between runs
// its volume pointers are null and its cell count is zero.
ScreenAreaJobParams ScreenAreaJob;

namespace {

using comms::cVec3;

// The weight of the stroke's screen area at a window point: the outline of
// the curve shapes, else the area rectangle, the ellipses by their shape.
float AreaWeight(float x, float y) {
    // The negated comparisons below also turn a sample that is not a number into weight 0. With a
    // border of 8, an outline sample of 2 weighs 0.25 and one of 8 or more weighs 1.
    const int shape = paint::ShapeMode;
    if (shape == paint::kShapeLasso || shape == paint::kShapeContour || shape == paint::kShapeSpline) {
        const float v = AreaOutline.Sample(x, y);
        if (!(v > 0)) return 0;
        const float border = paint::BorderWidth;
        return border > 0 ? std::min(v / border, 1.0f) : 1.0f;
    }
    // Rounding down instead of truncating sends -0.5 to pixel -1, so points just left of or above
    // the window do not read pixel 0.
    const float inRect = AreaRect.Get(int(std::floor(x)), int(std::floor(y)));
    if (!(inRect > 0)) return 0;
    if (shape == paint::kShapeEllipse || shape == paint::kShapeCircle) return paint::MaskShapeValue(x, y);
    return 1.0f;
}

// The cell's screen bounds overlap the job's rectangle.
bool CellOnScreen(const ScreenAreaJobParams& p, const CellKey& c) {
    // Inverted start values, so the first projected corner sets both ends of the bounds.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    const float e = float(p.cellExtent);
    for (int k = 0; k < 8; ++k) {
        // The three low bits of k choose the near or far side on x, y and z, which visits all
        // eight corners of the cell box.
        cVec3 q(float(c.x * p.source->cellEdge) + ((k & 1) ? e : 0), float(c.y * p.source->cellEdge) + ((k & 2) ? e : 0),
                float(c.z * p.source->cellEdge) + ((k & 4) ? e : 0));
        p.source->VolumeToWorld(q);
        paint::WorldToScreenClipped(q);
        if (q.z == -1000.0f) return true;  // behind the camera: let the samples decide
        lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
        hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
    }
    // The comparisons are strict, so a cell that only touches the rectangle's edge still counts.
    return !(hi[0] < p.rect[0] || lo[0] > p.rect[0] + p.rect[2] || hi[1] < p.rect[1] || lo[1] > p.rect[1] + p.rect[3]);
}

}  // namespace

void ScreenAreaCellJob(int index) {
    const ScreenAreaJobParams& p = ScreenAreaJob;
    const CellKey c = p.cells[index];
    VolumeObject& source = *p.source;
    VoxelCell* cell = source.FindCell(c.x, c.y, c.z);
    if (!cell) return;
    // A cell without a sample array holds one value throughout, so a uniform 0 means it is empty.
    if (!cell->samples && cell->uniform == 0) return;  // no matter to move
    if (!CellOnScreen(p, c)) return;
    // A zero edge count stands for the default one. The weight buffer is sized for that default,
    // so n must not exceed it.
    const int n = cell->samplesPerEdge ? cell->samplesPerEdge : kSamplesPerEdge;
    const int edge = source.cellEdge;
    float weights[kSamplesPerEdge * kSamplesPerEdge * kSamplesPerEdge];
    bool any = false;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                cVec3 q(float(c.x * edge + i), float(c.y * edge + j), float(c.z * edge + k));
                source.VolumeToWorld(q);
                paint::WorldToScreenClipped(q);
                float w = q.z == -1000.0f ? 0.0f : AreaWeight(q.x, q.y);
                // Inversion complements the weight: 0.25 becomes 0.75, and a point fully inside
                // the area becomes 0.
                if (!p.notInverted) w = 1 - w;
                weights[i + n * (j + n * k)] = w;
                any = any || w > 0;
            }
    // All weights are known before either volume is touched, so an uncovered cell is neither
    // expanded into samples nor marked as changed.
    if (!any) return;

    VoxelCell* own = source.GetCell(c.x, c.y, c.z, false, true, true);
    // A uniform cell needs a full array before single samples in it can differ.
    own->EnsureSamples(kAllocateSamples | kFillSamples, true);
    VoxelCell* out = nullptr;
    if (p.target && p.target != &source) {
        out = p.target->GetCell(c.x, c.y, c.z, true, true, true);
        // The target takes over the source's edge count before its samples are prepared, because
        // the loop below uses one index for both arrays.
        out->samplesPerEdge = uint8_t(n);
        out->EnsureSamples(kAllocateSamples | kFillSamples, true);
    }
    const int count = n * n * n;
    for (int s = 0; s < count; ++s) {
        const float w = weights[s];
        if (!(w > 0)) continue;
        // With weight 0.25 the limit is 16383.75. A source sample of 50000 then offers 16383 to
        // the target and is itself cut to 49151, while one of 40000 offers the same amount and
        // stays as it is.
        const float limit = 65535.0f * w;
        const uint16_t value = own->samples[s];
        const uint16_t moved = uint16_t(std::min(float(value), limit));
        // Taking the larger value means a repeated dab does not add up, and denser matter already
        // in the target is kept.
        if (out && moved > out->samples[s]) out->samples[s] = moved;
        if (p.removeFromSource) {
            const float keep = 65535.0f - limit;
            if (float(value) > keep) own->samples[s] = uint16_t(std::max(0.0f, keep));
        }
    }
    own->CompactIfUniform(false, true);
    source.MarkCellChanged(c.x, c.y, c.z, false, true);
    if (out) {
        out->CompactIfUniform(false, true);
        p.target->MarkCellChanged(c.x, c.y, c.z, false, true);
    }
}

bool ScreenAreaScale(const cVec3& point, float& scale) {
    const paint::ScreenProjection pr = paint::CurrentScreenProjection();
    cVec3 a = point, b = point + pr.up;
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    // The projection marks a point behind the camera with z of -1000, and then the pixel distance
    // would mean nothing.
    if (a.z == -1000.0f || b.z == -1000.0f) return false;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (!(d > 0) || !std::isfinite(d)) return false;
    // If the step along the up axis covers 50 pixels, the scale is 0.02.
    scale = 1.0f / d;
    return true;
}

void ScreenAreaDab(VolumeObject& source, VolumeObject* target, float amount, bool removeFromSource, bool reverse) {
    ScreenAreaJobParams& p = ScreenAreaJob;
    // The world length of one pixel at the picked point; a point behind the
    // camera, or one whose axis step lands on the same pixel, gives no dab.
    float scale = 0;
    if (!ScreenAreaScale(VoxelPickPoint, scale)) return;
    if (!AreaRect.Data && !AreaOutline.Data) return;
    // An amount of 5 at a volume scale of 2 widens the rectangle by 10 on each side. A scale of
    // zero or less counts as 1, which avoids the division by zero.
    const float grow = (2 * amount + 10) / (source.scale > 0 ? source.scale : 1.0f);
    p.rect[0] = float(AreaRect.X0) - grow;
    p.rect[1] = float(AreaRect.Y0) - grow;
    p.rect[2] = float(AreaRect.Width) + 2 * grow;
    p.rect[3] = float(AreaRect.Height) + 2 * grow;
    // Without the area rectangle's data the outline's box takes its place, widened by the same
    // margin.
    if (!AreaRect.Data) {
        p.rect[0] = float(AreaOutline.X0) - grow;
        p.rect[1] = float(AreaOutline.Y0) - grow;
        p.rect[2] = float(AreaOutline.Width) + 2 * grow;
        p.rect[3] = float(AreaOutline.Height) + 2 * grow;
    }
    p.cellExtent = source.cellEdge + 1;
    // Ctrl and the mode's own flag cancel each other: the action is inverted when exactly one of
    // them is set.
    p.notInverted = app::IsCtrlPressed() == InvertActionOfMode(CurrentVoxMode) ? 1 : 0;
    p.removeFromSource = removeFromSource ? 1 : 0;
    p.hasAmount = amount != 0 ? 1 : 0;
    p.target = target;
    p.source = &source;
    p.reverse = reverse ? 1 : 0;
    p.screenScale = scale;
    p.cells.NValues = 0;
    // The keys are gathered first, so the tasks index a fixed list instead of walking the volume
    // while its cells are being changed.
    ForEachVolumeCell(source, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { p.cells.Add(CellKey{x, y, z}); });
    if (p.cells.Count() > 0)
        tbb::parallel_for(tbb::blocked_range<int>(0, p.cells.Count()), [](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i != r.end(); ++i) ScreenAreaCellJob(i);
        });
    // The parallel loop returns only after its last task has ended, so no task still reads what is
    // cleared here.
    p.cells.NValues = 0;
    p.source = nullptr;
    p.target = nullptr;
}

}  // namespace voxel
