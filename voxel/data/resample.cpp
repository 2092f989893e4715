// Volume resampling: the layer menu's "Resample" with its polygon count and
// quality, doubling steps for large factors, and the resampling of a
// volume through a matrix.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ClassEngine/hooks.h"
#include "ui/kit/modal_dialog.h"
#include "ClassEngine/binstream.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/param_records.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tables.h"
#include "voxel/tool/param_commands.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// Twice the sum of the cell triangles' areas projected onto the three
// lattice planes.
static double ProjectedSurfaceArea(VolumeObject& v) {
    double total = 0;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* m = cell->mesh;
        if (!m) return;
        const int n = m->vertices.Count();
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            const int a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
            if (a >= n || b >= n || c >= n) continue;
            const float* p0 = m->vertices[a].position;
            const float* p1 = m->vertices[b].position;
            const float* p2 = m->vertices[c].position;
            const cVec3 x = cVec3::Cross(cVec3(p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]),
                                         cVec3(p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]));
            total += 0.5 * (std::fabs(double(x.x)) + std::fabs(double(x.y)) + std::fabs(double(x.z)));
        }
    });
    return 2.0 * total;
}

int32_t ResampleInitialPolycount(VolumeObject& v) {
    if (v.surfaceMode) return int32_t(std::min(ProjectedSurfaceArea(v) + 1.0, 2147483647.0));
    int64_t count = 0;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) count += cell->mesh->indices.Count() / 3;
    });
    return int32_t(std::min<int64_t>(count, 2147483647));
}

ResamplePlan PlanResample(float factor, int quality, bool surface) {
    ResamplePlan plan;
    if (!(factor > 0) || !std::isfinite(factor)) return plan;
    plan.valid = true;
    if (quality != 0 && !surface) {
        const float threshold = quality == 1 ? 1.75f : quality == 3 ? 1.25f : 1.5f;
        while (factor > threshold) {
            factor *= 0.5f;
            ++plan.doublings;
        }
    }
    plan.factor = factor;
    plan.resample = factor < 0.99f || factor > 1.01f || surface;
    return plan;
}

namespace {

constexpr int kCellEdge = 8;

int32_t CellOf(float v) { return int32_t(std::floor(v / kCellEdge)); }

void ResampleSurface(VolumeObject& v, const cMat4& m) {
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh) return;
        v.GetCell(x, y, z, false, true, false);
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            CellVertex& c = cell->mesh->vertices[i];
            const cVec3 p = PointThroughMatrix(m, cVec3(c.position[0], c.position[1], c.position[2]));
            const cVec3 n0(c.normal[0], c.normal[1], c.normal[2]);
            cVec3 n = VectorThroughMatrix(m, n0);
            const float len = n.Length(), keep = n0.Length();
            if (len > 0) n *= keep / len;
            c.position[0] = p.x, c.position[1] = p.y, c.position[2] = p.z;
            c.normal[0] = n.x, c.normal[1] = n.y, c.normal[2] = n.z;
        }
    });
    v.allBackedUp = 1;
    RebuildCellsWithinEdit(v);
}

// The cells of the target lattice that the source's matter reaches through
// toTarget (a point of the source's lattice into the target's), each once,
// with a margin of one cell for the density ramp.
template <typename ToTarget>
std::vector<CellKey> CellsReached(VolumeObject& source, const ToTarget& toTarget) {
    CellMask wanted;
    std::vector<CellKey> cells;
    ForEachVolumeCell(source, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->samples && cell->uniform == 0) return;
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int k = 0; k < 8; ++k) {
            const cVec3 p = toTarget(cVec3(float((x + (k & 1)) * kCellEdge), float((y + ((k >> 1) & 1)) * kCellEdge),
                                           float((z + (k >> 2)) * kCellEdge)));
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        }
        // A cell blown up beyond any sculpt (or not finite) reaches nothing.
        if (!(hi[0] - lo[0] < 1e6f && hi[1] - lo[1] < 1e6f && hi[2] - lo[2] < 1e6f)) return;
        for (int cz = CellOf(lo[2]) - 1; cz <= CellOf(hi[2]) + 1; ++cz)
            for (int cy = CellOf(lo[1]) - 1; cy <= CellOf(hi[1]) + 1; ++cy)
                for (int cx = CellOf(lo[0]) - 1; cx <= CellOf(hi[0]) + 1; ++cx)
                    if (!wanted.Test(cx, cy, cz)) {
                        wanted.Set(cx, cy, cz, true);
                        cells.push_back({cx, cy, cz});
                    }
    });
    return cells;
}

// Every lattice point of the cells sampled from the source through toSource
// (a point of the target's lattice into the source's): the sample replaces
// the target's, or with keepMore only raises it. The cells are backed up and
// marked changed.
template <typename ToSource>
void SampleCellsFrom(VolumeObject& source, VolumeObject& target, const std::vector<CellKey>& cells,
                     const ToSource& toSource, bool keepMore) {
    SampleCache cache;
    for (const CellKey& k : cells) {
        VoxelCell* cell = target.GetCell(k.x, k.y, k.z, true, true, false);
        if (!cell) continue;
        cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
        if (!cell->samples) continue;
        int n = 0;
        for (int kz = 0; kz < kSamplesPerEdge; ++kz)
            for (int jy = 0; jy < kSamplesPerEdge; ++jy)
                for (int ix = 0; ix < kSamplesPerEdge; ++ix, ++n) {
                    const cVec3 p = toSource(
                        cVec3(float(k.x * kCellEdge + ix), float(k.y * kCellEdge + jy), float(k.z * kCellEdge + kz)));
                    const float s = source.SampleTrilinearCached(p.x, p.y, p.z, false, cache);
                    const uint16_t value = uint16_t(std::clamp(s + 0.5f, 0.0f, 65535.0f));
                    cell->samples[n] = keepMore ? std::max(cell->samples[n], value) : value;
                }
        cell->CompactIfUniform(true, false);
        target.MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    target.changedMark = 1;
}

void ResampleSamples(VolumeObject& v, const cMat4& m) {
    cMat4 inverse;
    if (!cMat4::Invert(m, inverse)) {
        hooks::Log("Resample: the matrix cannot be inverted; the volume is left as it was");
        return;
    }
    // The old samples, read from a copy while the cells are rewritten.
    auto old = std::make_unique<VolumeObject>();
    v.CopyCellsTo(old.get(), false);
    const std::vector<CellKey> cells = CellsReached(*old, [&](const cVec3& p) { return PointThroughMatrix(m, p); });
    v.ClearAllCells();
    SampleCellsFrom(*old, v, cells, [&](const cVec3& p) { return PointThroughMatrix(inverse, p); }, false);
}

}  // namespace

void ResampleVolumeInto(VolumeObject* source, VolumeObject* target) {
    if (!source || !target || source == target) return;
    WaitForSurfaceJob();
    if (source->surfaceMode && source->surfaceEditPending)
        hooks::Log("Resample: %s is in surface mode; its samples may lag behind its surface", source->name.c_str());
    const std::vector<CellKey> cells = CellsReached(*source, [&](cVec3 p) {
        source->VolumeToWorld(p);
        target->WorldToVolume(p);
        return p;
    });
    SampleCellsFrom(*source, *target, cells, [&](cVec3 p) {
        target->VolumeToWorld(p);
        source->WorldToVolume(p);
        return p;
    }, true);
    target->RefreshSurface(false);
}

void VolumeObject::ResampleByMatrix(const cMat4& m) {
    WaitForSurfaceJob();
    if (surfaceMode)
        ResampleSurface(*this, m);
    else
        ResampleSamples(*this, m);
}

ResamplePlan VoxTreeBranch::ResampleVolume(float factor, int quality) {
    VolumeObject* v = volume;
    ResamplePlan plan = PlanResample(factor, quality, v && v->surfaceMode);
    if (!v || !plan.valid) return plan;
    WaitForSurfaceJob();
    // Doubling steps.
    for (int i = 0; i < plan.doublings; ++i) DoubleResolution(v);
    if (plan.doublings > 0) v->RefreshSurface();
    if (!plan.resample) return plan;
    // In surface mode the colours sit on the vertices that the resample
    // moves: they go along as they are, where a capture and paint-back would
    // only blur them.
    SurfaceCache* colours = !v->surfaceMode && v->HasPaint() ? CaptureSurfaceColours(*v, transform) : nullptr;
    v->ResampleByMatrix(cMat4::UniformScaling(plan.factor));
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    ApplyMatrixToVolumeBranches(cMat4::UniformScaling(1.0f / plan.factor), v, false);
    v->RefreshSurface();
    if (colours) {
        PaintBackSurfaceColours(*v, colours);
        DeleteSurfaceCache(colours);
    }
    return plan;
}

void VoxTreeBranch::ResampleCommand() {
    VolumeObject* v = volume;
    if (!v) return;
    WaitForSurfaceJob();
    const int32_t count = ResampleInitialPolycount(*v);
    if (count <= 0) return;
    ResampleParams params;
    params.InitialPolycount = count;
    params.RequiredPolycount = count;
    params.ResamplingScale = 1.0f;
    if (ui::ShowModalDialog(" ", "ResamplingDescription", ui::DialogButtonsOkCancel, 0, &params) == 1 &&
        params.ResamplingScale > 0)
        ResampleVolume(params.ResamplingScale, ResampleParams::ResamplingQuality);
}

void OpenResample(VoxTreeBranch* branch) {
    if (branch) branch->ResampleCommand();
}

// ---------------------------------------------------------------------------
// Resampling to a triangle count

float VolumeObject::ResampleToTriangleCount(VolumeObject* source, int count, VolumeObject* target, bool withUndo,
                                            float shellThickness) {
    if (!source || !target) return 1.0f;
    // 1. The layer tree as it stands, for the undo step.
    MemoryBinStream tree;
    WriteLayerTreeText(VoxLayerTree, tree);
    // 2.-4.
    const double area = ProjectedSurfaceArea(*source);
    if (!(area > 0) || !std::isfinite(area) || count <= 0) return 1.0f;
    const float d = float(std::sqrt(double(count) / area));
    if (!(d > 0) || !std::isfinite(d)) return 1.0f;
    // 5.
    // An open surface closed into a shell first (a surface-mode source only),
    // so that the voxeliser gets a solid.
    if (shellThickness != 0) source->MakeShell(shellThickness * d);
    // 6. Gathered before the target is emptied: it may be the source.
    const cMat4 up = cMat4::UniformScaling(d);
    TriangleSoup soup;
    AddCellTriangles(soup, *source, &up);
    // 7.
    if (withUndo) {
        ForEachVolumeCell(*target, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { target->GetCell(x, y, z, false, true); });
        target->changedMark = 1;
        WriteVoxelUndoStep(nullptr, &tree, 1, nullptr);
    }
    // 8.
    target->Clear();
    ApplyMatrixToVolumeBranches(cMat4::UniformScaling(1.0f / d), target, false);
    VoxelizeTriangleSoup(target, soup, 0, false, false);
    // The samples are the target's shape now; its cell meshes come from them.
    target->surfaceMode = 0;
    target->CommitBackups(false);
    source->surfaceEditPending = 0;
    return d;
}

}  // namespace voxel
