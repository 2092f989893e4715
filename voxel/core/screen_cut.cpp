// The screen-shape cut: a shape drawn on the screen applied through the
// whole depth of a volume, cutting material away, moving it into a second
// volume, or only marking the cells it covers.
#include <cmath>

#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/core/region_passes.h"
#include "voxel/core/volume.h"
#include "paint/pens/selection_shapes.h"

namespace voxel {

// Applies the screen shape to one cell per call, with ScreenCut holding the settings and cell list
// that the calls share. ScreenShapeCellPass first rejects cells it need not touch, then either
// marks the cell by a single test at its centre or works through its samples. For each sample the
// signed screen distance becomes a limit for the source and an amount for the optional receiver
// volume. Changed cells are compacted before they are reported as changed.
ScreenCutParams ScreenCut;

namespace {

// NaN fails the first comparison and becomes 0.
inline float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
inline int32_t ClampSample(int32_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

}  // namespace

void ScreenShapeCellPass(int i) {
    const ScreenCutParams& k = ScreenCut;
    if (!k.cells || !k.volume || i < 0 || i >= k.count) return;
    const ScreenCutCell& entry = k.cells[i];
    VoxelCell* c = entry.cell;
    if (!c) return;
    VolumeObject& v = *k.volume;
    const int32_t cx = entry.x, cy = entry.y, cz = entry.z;
    // Nothing to cut.
    if (!c->samples && !(c->flags & kCellInside)) return;
    const bool marked = (c->flags & kCellMark) != 0;
    if (k.markCells ? marked == k.markValue : marked) return;  // marked cells are protected
    const float e = float(v.cellEdge);
    const comms::cVec3 lo(e * float(cx), e * float(cy), e * float(cz));
    const comms::cVec3 hi = lo + k.cellExtent;
    const bool touches = paint::BoxTouchesScreenRect(k.screenRect, lo, hi, 1);
    // An inverted cut goes on with cells off the rectangle, since they lie wholly in the affected
    // part.
    if (!touches && !k.invert) return;

    if (k.markCells) {
        if (marked) return;
        comms::cVec3 centre = (lo + hi) * 0.5f;
        paint::WorldToScreen(centre);
        float f = paint::MaskShapeDistanceDepth(centre.x, centre.y, centre.z, 0.01f);
        if (k.invert) f = -f;
        if (f > 0) {
            // The backup is taken before the flags change, so it holds the old state.
            v.BackupCell(cx, cy, cz);
            c->flags = uint8_t(k.markValue ? c->flags | kCellMark : c->flags & ~kCellMark);
            v.MarkCellChanged(cx, cy, cz, true, true);
        }
        return;
    }

    if (k.applyToVolume) v.GetCell(cx, cy, cz, false, true, true);
    // The loop below writes single samples, so a cell held without an array needs one first.
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    if (!c->samples) return;
    const comms::cVec3 penDirection = paint::Stroke.PenNormal;
    // Fetched at the first sample that has something to give, so the receiver gets no cell where
    // nothing arrives.
    VoxelCell* w = nullptr;
    uint16_t* s = c->samples;
    int n = 0;
    for (int z = 0; z < kSamplesPerEdge; ++z)
        for (int y = 0; y < kSamplesPerEdge; ++y)
            for (int x = 0; x < kSamplesPerEdge; ++x, ++n) {
                int32_t cur = s[n];
                const comms::cVec3 l(lo.x + float(x), lo.y + float(y), lo.z + float(z));
                float b = 0;
                // These defaults serve inverted cells off the rectangle: a limit of 0 and b = 0
                // take the whole sample.
                int32_t next = 0;
                if (touches || !k.invert) {
                    // Far outside the shape. Points not in front of the view keep this value,
                    // inverted or not, and so are spared when fieldScale and slope are positive.
                    float u = -1000;
                    comms::cVec3 p = l;
                    paint::WorldToScreen(p);
                    if (p.z > 0) {
                        u = paint::MaskShapeDistanceDepth(p.x, p.y, p.z, k.fieldScale);
                        if (k.invert) u = -u;
                    }
                    if (PenPatternFactorWorld(l, &penDirection, true) < 0.5f) u -= 1000;
                    // Positive u lies in the part to cut. With fieldScale 1, slope 0.5 and bias 0,
                    // u = -1 gives 1 (keep all), u = 0 gives 0.5 and u = 1 gives 0. The bias
                    // enters a and b with opposite signs, moving their borders apart.
                    float a = 0.5f - (u * k.fieldScale - k.bias) * k.slope;
                    b = 0.5f - (u * k.fieldScale + k.bias) * k.slope;
                    // Raising a weakens the cut: at a reference distance of -2 or less the sample
                    // is kept whole, and from 2 on the reference no longer limits it.
                    if (k.referenceLimit) a = std::fmax(a, 0.5f - ReferenceSurfaceDistance(l.x, l.y, l.z) / 4);
                    next = int32_t(Clamp01(a) * 65535.0f);
                }
                if (k.receiver) {
                    int32_t amount = int32_t(65535.0f - Clamp01(b) * 65535.0f);
                    // The source cannot give more than it holds.
                    if (amount > cur) amount = cur;
                    if (amount != 0 && !w) {
                        w = k.receiver->GetCell(cx, cy, cz, true, true, true);
                        if (w) w->EnsureSamples(kAllocateSamples | kFillSamples, true);
                        if (w && !w->samples) w = nullptr;
                    }
                    if (w) {
                        int32_t ws = w->samples[n];
                        if (!k.transfer) {
                            // Without transfer the receiver gets a copy, and the larger value wins
                            // so its own material is not lowered.
                            ws = ws > amount ? ws : amount;
                        } else if (k.transferDirection == 0) {
                            // What does not fit stays in the source. With cur 50000, ws 30000 and
                            // amount 40000, the receiver fills to 65535 and the source keeps
                            // 14465, so the sum stays 80000.
                            const int32_t gained = amount + ws < 65535 ? amount + ws : 65535;
                            cur = ClampSample(ws + cur - gained);
                            ws = gained;
                        } else {
                            // Here the source limit decides and the receiver takes the rest: cur
                            // 50000, ws 30000 and next 20000 leave 20000 and 60000. The sum holds
                            // only while the receiver stays within 65535.
                            const int32_t kept = next < cur ? next : cur;
                            ws = ClampSample(cur + ws - kept);
                            cur = kept;
                        }
                        w->samples[n] = uint16_t(ws);
                    }
                }
                // The cut only lowers samples. With transfer on, cur was already settled above.
                if (k.applyToVolume && !k.transfer && next < cur) cur = next;
                s[n] = uint16_t(cur);
            }
    c->CompactIfUniform(true, true);
    if (w) {
        w->CompactIfUniform(true, true);
        if (k.applyToVolume) k.receiver->MarkCellChanged(cx, cy, cz, false, true);
    }
    if (k.applyToVolume) v.MarkCellChanged(cx, cy, cz, false, true);
}

}  // namespace voxel
