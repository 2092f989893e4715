// The field dab on the brush device: the touched cells found on the CPU by
// sampling the brush on cell boundaries, the dab's constants uploaded, then
// per batch one field kernel, the status pass and the cells written back.
#include <cmath>
#include <unordered_map>

#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/texel_paint.h"
#include "voxel/cuda/gpu_device.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"

namespace voxel {

namespace {

// Applies one brush dab to a voxel volume on the device, and returns false for a dab it does not
// take. ApplyDabGpu has FindGpuDabCells list the cells the brush reaches, with a hash table by
// cell that keeps a cell from being listed twice. It then gives those cells sample blocks, fills
// the constants and loops over batches: pack, upload, field kernel, status kernel, download,
// unpack. Extrude, pinch and shift upload a second, source batch before their kernel. The touched
// list, the frontiers and the device's staging are shared by all calls, so dabs must run one at a
// time.
struct KeyHash {
    size_t operator()(const CellKey& k) const {
        // The casts to unsigned make negative coordinates wrap, so the products have no signed
        // overflow.
        return (size_t(uint32_t(k.x)) * 73856093u) ^ (size_t(uint32_t(k.y)) * 19349663u) ^
               (size_t(uint32_t(k.z)) * 83492791u);
    }
};
struct KeyEqual {
    bool operator()(const CellKey& a, const CellKey& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};
using CellValueTable = std::unordered_map<CellKey, float, KeyHash, KeyEqual>;

// Marks a cell that is queued but not sampled yet. The growth tells it from a real value by a
// threshold of 1e10, so scaled brush values must stay below that.
constexpr float kQueued = 1e20f;
// Round 0 only expands the seeds, so 50 rounds reach cells at most 49 steps from one; with an edge
// of 8 that is 392 units.
constexpr int kGrowthRounds = 50;

DevFloat3 F3(const comms::cVec3& v) { return DevFloat3{v.x, v.y, v.z}; }

void CopyMatrix(float out[16], const comms::cMat4& m) {
    for (int i = 0; i < 16; ++i) out[i] = m.m[i];
}

}  // namespace

// The process-wide touched list and the two frontiers of the growth rounds.
DynArray<CellKey>& GpuTouchedCells() {
    static DynArray<CellKey> list;
    return list;
}

int FindGpuDabCells(VolumeObject& volume, DabFunction function, const DabBox& dabBox, DynArray<CellKey>& touched) {
    static DynArray<CellKey> frontier[2];
    touched.NValues = 0;
    frontier[0].NValues = frontier[1].NValues = 0;
    // Being in the table at all means a cell is settled or queued, and keeps it from being added
    // again. A stored 0 records a cell the brush missed.
    CellValueTable table;
    const float edge = float(volume.cellEdge > 0 ? volume.cellEdge : 8);
    DabBox box = dabBox;
    int n = 4;
    // Surface mode samples only the cell that holds the box centre and leaves the rest to the
    // growth. If the brush is not positive on that cell's boundary points, nothing is touched.
    if (volume.surfaceMode) {
        n = 2;
        const comms::cVec3 c = (box.min + box.max) * 0.5f;
        box.min = box.max = c;
    }
    const float step = edge / float(n);
    // Floor rather than truncation keeps the cells on both sides of the origin apart: with an edge
    // of 8, -1 falls in cell -1 and 1 in cell 0.
    auto cellOf = [&](float v) { return int32_t(std::floor(v / edge)); };
    const int32_t lo[3] = {cellOf(box.min.x), cellOf(box.min.y), cellOf(box.min.z)};
    const int32_t hi[3] = {cellOf(box.max.x), cellOf(box.max.y), cellOf(box.max.z)};
    // A box of absurd size names no dab the device takes.
    for (int a = 0; a < 3; ++a)
        if (int64_t(hi[a]) - int64_t(lo[a]) > 4096) return -1;

    // Box phase: boundary points only; neighbours sharing a positive
    // boundary point are taken without being sampled.
    for (int32_t z = lo[2]; z <= hi[2]; ++z)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t x = lo[0]; x <= hi[0]; ++x) {
                const CellKey key{x, y, z};
                if (table.count(key)) continue;
                float D = 0;
                uint32_t mask = 0;
                for (int k = 0; k <= n; ++k)
                    for (int j = 0; j <= n; ++j)
                        for (int i = 0; i <= n; ++i) {
                            // Skips points strictly inside the cell: n = 4 leaves 98 of 125
                            // points, n = 2 leaves 26 of 27. Bit 13 of the mask, the cell itself,
                            // is therefore never set.
                            if (i != 0 && i != n && j != 0 && j != n && k != 0 && k != n) continue;
                            const float v = function(float(x) * edge + float(i) * step, float(y) * edge + float(j) * step,
                                                     float(z) * edge + float(k) * step) *
                                            65535.0f;
                            if (v > D) D = v;
                            if (v > 0) {
                                const int ax = i == 0 ? 0 : (i == n ? 2 : 1);
                                const int ay = j == 0 ? 0 : (j == n ? 2 : 1);
                                const int az = k == 0 ? 0 : (k == n ? 2 : 1);
                                // The bit number is the neighbour's offset plus one on each axis,
                                // in base 3. With n = 4 the point (4, 2, 2) gives 2 + 3 + 9 = 14,
                                // which the loop below reads as dx = 1, dy = 0, dz = 0.
                                mask |= 1u << (ax + 3 * ay + 9 * az);
                            }
                        }
                table[key] = D;
                if (D > 0) touched.Add(key);
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (!(mask & (1u << ((dx + 1) + 3 * (dy + 1) + 9 * (dz + 1))))) continue;
                            const CellKey nk{x + dx, y + dy, z + dz};
                            if (table.count(nk)) continue;
                            // The neighbour borrows this cell's maximum, which is positive because
                            // a mask bit is set. The growth looks only at the sign, so that is
                            // enough to make it spread from there.
                            table[nk] = D;
                            touched.Add(nk);
                        }
            }

    // Growth: 27 points per cell, spreading while the brush stays positive.
    for (int i = 0; i < touched.Count(); ++i) frontier[0].Add(touched[i]);
    int cur = 0;
    const float half = edge / 2;
    for (int round = 0; round < kGrowthRounds && frontier[cur].Count() > 0; ++round) {
        DynArray<CellKey>& next = frontier[cur ^ 1];
        next.NValues = 0;
        for (int f = 0; f < frontier[cur].Count(); ++f) {
            const CellKey key = frontier[cur][f];
            auto it = table.find(key);
            float F;
            // Seeds from the box phase already have a value and are not sampled again. A queued
            // cell is sampled here and joins the touched list only if the brush is positive in it.
            if (it == table.end() || it->second > 1e10f) {
                F = 0;
                for (int k = 0; k <= 2; ++k)
                    for (int j = 0; j <= 2; ++j)
                        for (int i = 0; i <= 2; ++i) {
                            const float v = function(float(key.x) * edge + float(i) * half,
                                                     float(key.y) * edge + float(j) * half,
                                                     float(key.z) * edge + float(k) * half) *
                                            65535.0f;
                            if (v > F) F = v;
                        }
                table[key] = F;
                if (F > 0) touched.Add(key);
            } else {
                F = it->second;
            }
            if (!(F > 0)) continue;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const CellKey nk{key.x + dx, key.y + dy, key.z + dz};
                        if (table.count(nk)) continue;
                        // Marked as soon as it is queued, so a neighbour shared by two frontier
                        // cells enters the next round once.
                        table[nk] = kQueued;
                        next.Add(nk);
                    }
        }
        // The list just read is emptied and becomes the one the following round writes.
        frontier[cur].NValues = 0;
        cur ^= 1;
    }
    return touched.Count();
}

// The second batch of the extrude, pinch and shift kernels is their source:
// it holds the stroke-start state, as the CPU dabs of those kinds read the
// backup copies. Reading the live samples here would let each dab of a
// stroke feed on the last one's result, and the two paths would disagree.
void FillGpuBatchSamples(VolumeObject& volume, int first, int count) {
    BrushDevice& d = Device();
    if (!d.staging || first < 0 || count <= 0 || first + count > kStagingRecords) return;
    for (int i = first; i < first + count; ++i) {
        CuRawCell& r = d.staging[i];
        // The record's x, y, z come from PackCellBatch, which must have filled staging first. A
        // cell without a backup keeps the live samples packed there.
        const VoxelCell* cell = volume.GetOriginalCell(r.x, r.y, r.z);
        if (!cell) continue;
        const int n = cell->samplesPerEdge ? cell->samplesPerEdge : kSamplesPerEdge;
        const int total = n * n * n <= kSamplesPerCell ? n * n * n : kSamplesPerCell;
        // A backup without a sample block is uniform, so its single value fills the record.
        for (int s = 0; s < total; ++s) r.samples[s] = cell->samples ? cell->samples[s] : cell->uniform;
    }
}

// The dab's screen and texture matrices and the material and mask bits.
void PublishGpuScreenConstants(VolumeObject& volume, DeviceConstants& k) {
    // Without a camera the matrix stops at world space and the viewport counts as 1 by 1.
    comms::cMat4 screen = volume.volumeToWorld;
    float w = 1, h = 1;
    if (comms::cViewer* camera = comms::RenderSystem::GetCamera()) {
        screen = volume.volumeToWorld * camera->viewProjection;
        w = camera->ViewportWidth();
        h = camera->ViewportHeight();
    }
    CopyMatrix(k.spScreenMatrix, screen);
    k.spProjCX = w / 2;
    k.spProjCY = h / 2;
    // Screen pixels to the unit square of the material and of the mask.
    comms::cMat4 toUV;
    toUV.SetIdentity();
    // In a 1920 by 1080 viewport, pixel (960, 540) maps to (0.5, 0.5).
    toUV.m[0] = 1 / w;
    toUV.m[5] = 1 / h;
    CopyMatrix(k.ScrToUV1, toUV);
    CopyMatrix(k.ScrToUV2, toUV);
    // The constants outlive a dab, so bits left by an earlier one are cleared before the current
    // pens set theirs.
    k.spSub &= ~(kSubMaterial | kSubMask | kSubClampMaterial);
    if (paint::PenMaterial.StyleIndex != 0 && paint::PenMaterial.Pictures[0]) k.spSub |= kSubMaterial;
    if (paint::PenMask.Picture) k.spSub |= kSubMask;
}

bool VolumeObject::ApplyDabGpu(DabFunction function, const comms::cVec3& centre, const DabBox& box, int32_t type,
                               bool relative, bool, bool, int32_t kind) {
    // The shape is noted before the next lines replace the function: a kind other than 0 is
    // sampled as a segment whatever function was passed.
    const bool sphere = function == SphereField;
    const bool segment = function == SegmentField;
    const bool carve = function == CarveFieldOffset || function == CarveFieldBounded;
    if (kind != 0) function = SegmentField;
    if (!sphere && !segment && !carve && kind == 0) return false;
    if (!InitCudaDevice()) return false;
    // A centre that is not finite counts as handled: true is returned and no cell changes.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) return true;

    CurrentDab.function = function;
    CurrentDab.type = type;
    CurrentDab.relative = relative ? 1 : 0;
    CurrentDab.centre = centre;
    CurrentDab.box = box;

    // 1. The cells, found on the CPU, each backed up with a sample block.
    DynArray<CellKey>& touched = GpuTouchedCells();
    if (FindGpuDabCells(*this, function, box, touched) < 0) return false;
    // The blocks must exist before packing, because UnpackCellBatch copies samples back only into
    // cells that have one.
    for (int i = 0; i < touched.Count(); ++i) {
        const CellKey& k = touched[i];
        if (VoxelCell* cell = GetCell(k.x, k.y, k.z, true, true, false)) cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
    }

    // 2. The constants.
    BrushDevice& d = Device();
    DeviceConstants& c = d.constants;
    const BrushDabParams& b = BrushDab;
    if (sphere && kind == 0) {
        // The radius is stored squared and its sign is dropped here: -25 gives 5.
        c.spCenter = F3(b.sphereCentre);
        c.spRadius = std::sqrt(std::fabs(b.sphereRadiusSq));
    } else {
        c.spCenter = F3(b.shapeStart);
        c.spRadius = b.startRadius;
        c.spDir = F3(b.shapeAxis);
        c.spLength = b.shapeLength;
        c.spDr = b.radiusChange;
        c.spN1 = F3(b.startDirection);
        c.spDN = F3(b.directionChange);
        c.spT = F3(b.penFrame[0]);
        c.spB = F3(b.penFrame[2]);
        // A shift takes a constant aspect of 1 along the whole shape instead of the pen's depth.
        c.spAspect1 = kind == 3 ? 1.0f : b.startDepth;
        c.spAspectD = kind == 3 ? 0.0f : b.depthChange;
        int sub = 0;
        if (b.shapeKind != 0) sub |= kSubCarveSide;
        if (function != CarveFieldOffset) sub |= kSubBounded;
        // Assigned before PublishGpuScreenConstants, which adds the material and mask bits to it;
        // the other order would wipe them.
        c.spSub = sub;
        PublishGpuScreenConstants(*this, c);
        c.spPinchShift = F3(b.moveOffset * 0.5f);
        const float pinch = -b.moveStrength;
        // The strength is negated and then held to -1 to 1: 0.3 becomes -0.3 and 2.5 becomes -1.
        c.spPinchDegree = pinch < -1 ? -1.0f : (pinch > 1 ? 1.0f : pinch);
    }

    // 3. The batches.
    const bool subtract = type != 0;
    // The kind wins over the shape: a sphere function with kind 2 runs ApplyPinch, on the segment
    // constants set above.
    const char* kernel = sphere && kind == 0 ? "ApplySphere"
                         : kind == 3         ? "ApplyShift"
                         : kind == 2         ? "ApplyPinch"
                         : kind == 1         ? "ApplyExtrude"
                         : segment           ? "ApplySegment"
                                             : "ApplyCarve";
    int cursor = touched.Count() > 0 ? 0 : -1;
    while (cursor != -1) {
        const int n = PackCellBatch(*this, touched, cursor, kPackSurfaceCells | kPackBlockCells | kPackUniformCells);
        if (n <= 0) continue;
        bool ok = UploadCellBatch(n, false);
        if (kind >= 1 && kind <= 3) {
            // Overwrites staging, which is possible only because the live batch is already in
            // cellsA. With sampling on, staging is left alone and the source batch is a copy of
            // the live one.
            if (!b.sampling) FillGpuBatchSamples(*this, 0, n);
            // The upload stands before ok so that it runs even if the first one failed; it also
            // binds the cell textures to cellsB for the kernel to read.
            ok = UploadCellBatch(n, true) && ok;
            BuildCellHash(d.cellsB);
            d.nCells = n;
        }
        LaunchFieldKernel(kernel, subtract);
        // Turns the cell textures from the source batch back to cellsA, where the field kernel
        // wrote its result.
        if (kind >= 1 && kind <= 3) BindCellTexturesToA();
        LaunchCalcStatus();
        // A batch that did not reach the device or come back stays as it was.
        if (!ok || !DownloadCellBatch(false)) continue;
        // Staging now holds the device's records, so the loop after this takes the cell
        // coordinates from there as well.
        UnpackCellBatch(*this, n);
        for (int i = 0; i < n; ++i) {
            const CuRawCell& r = d.staging[i];
            if (VoxelCell* cell = FindCell(r.x, r.y, r.z)) cell->flags = uint8_t(cell->flags & ~kCellInEdit);
            MarkCellChanged(r.x, r.y, r.z, false, false);
        }
    }
    return true;
}

}  // namespace voxel
