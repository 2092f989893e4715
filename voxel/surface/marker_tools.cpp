// The marker tools: the outline of the painted marker, its clearing, the
// tools' hooks and members, and the "Apply" of the hole, reconstruct and
// bridge tools (see marker_tools.h).
#include "voxel/surface/marker_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClassEngine/slider_range.h"
#include "app/appmain.h"
#include "comms/render/batches.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "scene/file/undo_store.h"
#include "ui/options/option_values.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/member_registrar.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/holes.h"
#include "voxel/surface/smoothing.h"
#include "voxel/tool/cell_mesh.h"
#include "voxel/tool/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

using comms::cVec3;

namespace voxel {

bool VoxLayerTool::InvertMarked = false;
int VoxExtrudeTool::ExtrudeDir = 0;
bool VoxExtrudeTool::InvertMarked = false;
bool PaintHoleTool::RemeshCutArea = false;
bool PaintHoleTool::CutAccurately = true;
float ReconstructTool::Detail = 0.7f;
float BridgeTool::Detail = 0.7f;
float BridgeTool::Smoothness = 0.7f;
bool BridgeTool::Cut = false;

namespace {

template <class F>
void ForEachMeshedCell(const VolumeObject& volume, F&& f) {
    VolumeObject::CellTable::Iterator it;
    const_cast<VolumeObject&>(volume).cells.Begin(it);
    while (auto* node = const_cast<VolumeObject&>(volume).cells.NextNode(it)) {
        VoxelCell* cell = node->value;
        if (!cell || !cell->mesh || cell->mesh->vertices.Count() == 0) continue;
        f(cell, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3));
    }
}

int32_t RoundedThousandths(double v) {
    const double r = std::rint(1000.0 * v - 0.49999999999);
    if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;
    return int32_t(r);
}

void NormaliseNormal(CellVertex& v) {
    const float l2 = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
    if (!(l2 > 0)) return;
    const float r = 1.0f / std::sqrt(l2);
    for (float& c : v.normal) c *= r;
}

// The pen radius and pen depth the marker tools work with.
void MarkerPenStep(bool raiseRadius) {
    if (CurrentVolume) DrawMarkerBoundary(*CurrentVolume);
    ui::opt::GeneralPen.DeepDegree = 0.5f;
    if (raiseRadius && !(ui::opt::GeneralPen.PenRadius >= 32.0f)) ui::opt::GeneralPen.PenRadius = 32.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// The outline

MarkerBoundaryCache& MarkerBoundary() {
    static MarkerBoundaryCache cache;
    return cache;
}

int32_t MarkerChangeKey(const VolumeObject& volume) {
    const comms::cMat4& m = volume.volumeToWorld;
    uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(&volume));
    key += uint32_t(scene::UndoStore().cursor);
    key += uint32_t(RoundedThousandths(double(m.m[0]) + m.m[5] + m.m[10] + m.m[15]));
    key += uint32_t(RoundedThousandths(double(m.Determinant())));
    const app::FrameState& f = app::Frame();
    if (f.syntheticStroke) {
        key += uint32_t(int32_t(f.pointer[0]));
        key += uint32_t(int32_t(f.pointer[1]));
    }
    return int32_t(key);
}

void CollectMarkerBoundary(const VolumeObject& volume, std::vector<cVec3>& points) {
    ForEachMeshedCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh& mesh = *cell->mesh;
        const int nv = mesh.vertices.Count();
        const int ni = mesh.indices.Count() / 3 * 3;
        for (int t = 0; t < ni; t += 3) {
            cVec3 crossing[2];
            int found = 0;
            for (int e = 0; e < 3 && found < 2; ++e) {
                const int ia = mesh.indices[t + e], ib = mesh.indices[t + (e + 1) % 3];
                if (ia >= nv || ib >= nv) break;
                const CellVertex& a = mesh.vertices[ia];
                const CellVertex& b = mesh.vertices[ib];
                if ((a.freeze < kMarkerLevel) == (b.freeze < kMarkerLevel)) continue;
                const float u = (float(kMarkerLevel) - float(a.freeze)) / (float(b.freeze) - float(a.freeze));
                cVec3 p(a.position[0] + (b.position[0] - a.position[0]) * u,
                        a.position[1] + (b.position[1] - a.position[1]) * u,
                        a.position[2] + (b.position[2] - a.position[2]) * u);
                volume.VolumeToWorld(p);
                crossing[found++] = p;
            }
            if (found < 2) continue;
            points.push_back(crossing[0]);
            points.push_back(crossing[1]);
        }
    });
}

void DrawMarkerBoundary(VolumeObject& volume, bool draw) {
    if (VoxelUndoApplying) return;
    MarkerBoundaryCache& cache = MarkerBoundary();
    const int32_t key = MarkerChangeKey(volume);
    if (!cache.built || cache.key != key) {
        cache.built = true;
        cache.key = key;
        cache.points.clear();
        CollectMarkerBoundary(volume, cache.points);
        ++cache.rebuilds;
    }
    if (!draw || cache.points.empty()) return;
    namespace rs = comms::RenderSystem;
    const uint32_t colours[2] = {0x6000FF00u, 0xFF00FF00u};
    for (int pass = 0; pass < 2; ++pass) {
        rs::SetDepthTest(pass == 1);
        for (size_t i = 0; i + 1 < cache.points.size(); i += 2)
            rs::QueueWorldLineColor(cache.points[i], cache.points[i + 1], colours[pass]);
        rs::Flush(false, false, false, true);
    }
}

void ClearMarkersOfVisibleVolumes() {
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume || !volume->visible) continue;
        ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            bool touched = false;
            for (int k = 0; k < cell->mesh->vertices.Count(); ++k) {
                CellVertex& v = cell->mesh->vertices[k];
                if (v.freeze == 0) continue;
                if (!touched) {
                    volume->GetCell(x, y, z, false, true);
                    volume->MarkCellChanged(x, y, z, true, false);
                    touched = true;
                }
                v.SetMaskValue(0);
                NormaliseNormal(v);
            }
        });
    }
}

// ---------------------------------------------------------------------------
// Shared hooks

void MarkerToolBase::OnDeactivate() {
    // In surface mode the marker stays for the next tool.
    if (CurrentVolume && !CurrentVolume->surfaceMode) CurrentVolume->ClearSurfaceFreeze();
}

float PenProfileScaleOf(float (*depthAt)(float x), int penIndex) {
    if (penIndex >= 6 || !depthAt) return 1.0f;
    float previousX = 1.0f, previousDepth = 0.0f;
    for (int step = 19; step > 0; --step) {
        const float x = 0.05f * float(step);
        const float d = depthAt(x);
        if (d >= 0.5f && previousDepth < 0.5f) {
            const float e = (0.5f - d) / (previousDepth - d);
            const float r = x * (1.0f - e) + e * previousX;
            return r > 0 && std::isfinite(r) ? 1.0f / r : 1.0f;
        }
        previousX = x;
        previousDepth = d;
    }
    return 1.0f;
}

float MarkerPenProfileScale() {
    static paint::BasicPenShape* pen = nullptr;
    pen = paint::PenShapeAt(paint::CurrentPenIndex);
    if (!pen) return 1.0f;
    return PenProfileScaleOf([](float x) { return pen->Depth(x, 0.0f, 0.0f); }, paint::CurrentPenIndex);
}

void VoxLayerTool::OnFrame() { MarkerPenStep(true); }
void VoxExtrudeTool::OnFrame() { MarkerPenStep(true); }
void PaintHoleTool::OnFrame() { MarkerPenStep(false); }

// ---------------------------------------------------------------------------
// Hole, reconstruct and bridge

float MarkerEdgeLength(const VolumeObject& volume, float detail) {
    if (!(detail > 0) || !(volume.scale > 0)) return 0.0f;
    const float e = ui::opt::GeneralPen.PenRadius / volume.scale / (20.0f * detail + 1.0f);
    return std::isfinite(e) ? e : 0.0f;
}

namespace {

// The cells of the current layer's volume with a weighted triangle corner,
// each backed up and marked changed; null without a layer volume.
VolumeObject* GatherMarkedCells(CellTriSet& set, bool keepBase) {
    VoxTreeBranch* layer = CurrentVoxTreeBranch();
    VolumeObject* volume = layer ? layer->volume : nullptr;
    if (!volume) return nullptr;
    FreeVoxelTempBuffers();
    set.Reset();
    set.volume = volume;
    volume->AssignVertexIds();
    ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh& mesh = *cell->mesh;
        if (mesh.vertexIds.Count() == 0) return;
        if (keepBase && mesh.baseVertices.Count() == 0) {
            for (int i = 0; i < mesh.vertices.Count(); ++i) mesh.baseVertices.Add(mesh.vertices[i]);
        }
        const int nv = mesh.vertices.Count();
        bool marked = false;
        for (int i = 0; i < mesh.indices.Count() && !marked; ++i)
            marked = mesh.indices[i] < nv && mesh.vertices[mesh.indices[i]].freeze != 0;
        if (!marked) return;
        set.AddCell(volume, x, y, z, cell);
        volume->BackupCell(x, y, z);
        volume->MarkCellChanged(x, y, z, true, false);
    });
    return volume;
}

// Refinement rounds 0..6 while one still splits.
void RefineMarkedRim(SurfaceEditMesh& mesh) {
    for (int step = 0; step <= 6; ++step)
        if (!mesh.RefineRound(step)) break;
}

// Ends an "Apply": the degenerate triangles go, the volume is redrawn and
// the cells backed up before the change become one undo step.
void FinishMarkerApply(CellTriSet& set, SurfaceEditMesh& mesh, VolumeObject* volume) {
    RunParallelTrianglePass(set);
    mesh.Destroy();
    volume->octreeRebuild = 1;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
}

}  // namespace

void PaintHoleTool::Apply() {
    CellTriSet set;
    VolumeObject* volume = GatherMarkedCells(set, false);
    if (!volume || set.Count() == 0) return;
    SurfaceEditMesh mesh;
    mesh.Clear();
    mesh.BuildFromMarkers(set, kMarkerLevel, 0.0f);
    mesh.CutAtMaskLevel(kMarkerLevel, CutAccurately);
    if (RemeshCutArea) {
        mesh.CloseHoles(true, 0.45f, 10000000);
        ClearMarkersOfVisibleVolumes();
        mesh.RecomputeNormals(set);
    } else {
        mesh.WriteBack(set);
    }
    FinishMarkerApply(set, mesh, volume);
}

void ReconstructTool::Apply() {
    CellTriSet set;
    VolumeObject* volume = GatherMarkedCells(set, false);
    if (!volume || set.Count() == 0) return;
    const float e = MarkerEdgeLength(*volume, Detail);
    SurfaceEditMesh mesh;
    mesh.Clear();
    mesh.BuildFromMarkers(set, kMarkerLevel, e);
    if (Detail > 0) RefineMarkedRim(mesh);
    mesh.CutAtMaskLevel(kMarkerLevel, false);
    mesh.CloseHoles(true, 0.45f, 10000000);
    ClearMarkersOfVisibleVolumes();
    mesh.RecomputeNormals(set);
    FinishMarkerApply(set, mesh, volume);
}

void BridgeTool::Apply() {
    CellTriSet set;
    VolumeObject* volume = GatherMarkedCells(set, true);
    if (!volume || set.Count() == 0) return;
    const float e = MarkerEdgeLength(*volume, Detail);
    SurfaceEditMesh mesh;
    mesh.Clear();
    mesh.BuildFromMarkers(set, kMarkerLevel, e);
    if (Detail > 0) RefineMarkedRim(mesh);
    mesh.CutAtMaskLevel(kMarkerLevel, Cut);
    if (!BridgeHoles(mesh, e)) mesh.CloseHoles(true, 0.45f, 10000000);
    ClearMarkersOfVisibleVolumes();
    if (Smoothness > 0) {
        mesh.EqualizeEdges(true);
        for (int pass = 0; pass < 5; ++pass) SmoothToNeighbourMean(mesh);
    }
    mesh.RecomputeNormals(set);
    FinishMarkerApply(set, mesh, volume);
}

void RegisterMarkerTools() {
    RegisterOnce<VoxIndentTool>();
    RegisterOnce<VoxLayerTool>();
    RegisterOnce<VoxExtrudeTool>();
    RegisterOnce<BridgeTool>();
    RegisterOnce<ReconstructTool>();
    RegisterOnce<PaintHoleTool>();
}

}  // namespace voxel

// ---------------------------------------------------------------------------
// Members

namespace {

FloatSliderRange* Range(float lo, float hi, float third) { return new FloatSliderRange{lo, hi, third, 1.0f, 0}; }

}  // namespace

#define MARKER_SLIDER(field, name, lo, hi, third, isStatic) \
    PendingFlags().Clear();                                 \
    if (isStatic) SetPendingStatic();                       \
    AddMember<CtrlFSlider>(&(field), name, MemberTypeName<float>(), sizeof(float), Range(lo, hi, third))
#define MARKER_BOOL(field, name, isStatic) \
    PendingFlags().Clear();                \
    if (isStatic) SetPendingStatic();      \
    AddMember<_bool>(&(field), name, "bool", sizeof(bool))

QUIL_MEMBERS(voxel::VoxLayerTool)
{
    const voxel::MemberRegistrar r{this};
    r.Index(&voxelize, "", voxel::FillWhenEmpty("VoxelizeLayer", {"Auto-Voxelize", "CreateAsSurface"}));
    r.Command("Clear_Marker", &voxel::VoxLayerTool::ClearMarker);
    MARKER_SLIDER(LayerOffset, "%LayerOffset", -2.0f, 2.0f, 0.5f, false);
    MARKER_SLIDER(Thickness, "%Thickness", 0.01f, 10.0f, 3.0f, false);
    MARKER_BOOL(InvertMarked, "InvertMarked", true);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::VoxIndentTool)
{
    const voxel::MemberRegistrar r{this};
    r.Command("Clear_Marker", &voxel::VoxIndentTool::ClearMarker);
    MARKER_SLIDER(IndentDepth, "%IndentDepth", 0.0f, 20.0f, 0.5f, false);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::VoxExtrudeTool)
{
    const voxel::MemberRegistrar r{this};
    r.Command("Clear_Marker", &voxel::VoxExtrudeTool::ClearMarker);
    Enumerator* dirs = EnumeratorRegistry::GetOrCreate("EXTRUDIR");
    if (dirs && dirs->GetCount() == 0)
        for (const char* n : {"VertexNormal", "AverageNormal", "ViewDir", "seAlongX", "seAlongY", "seAlongZ"})
            dirs->AddName(n);
    r.Index(&ExtrudeDir, "ExtrudeDir", dirs, true);
    MARKER_SLIDER(Offset, "%Offset", -20.0f, 20.0f, 0.5f, false);
    MARKER_SLIDER(SmoothEdge, "SmoothEdge", 0.0f, 1.0f, 0.0f, false);
    MARKER_BOOL(InvertMarked, "InvertMarked", true);
    PendingFlags().Clear();
    AddMember<_bool>(&FlatternExtrudedPart, "FlatternExtrudedPart", "bool", sizeof(uint8_t));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::PaintHoleTool)
{
    const voxel::MemberRegistrar r{this};
    voxel::FillWhenEmpty("Paint a hole", {"Auto-Voxelize", "CreateAsSurface"});
    r.Command("Clear_Marker", &voxel::PaintHoleTool::ClearMarker);
    r.Command("Apply", &voxel::PaintHoleTool::Apply);
    MARKER_BOOL(RemeshCutArea, "Remesh_cut_area", true);
    MARKER_BOOL(CutAccurately, "CutAccurately", true);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ReconstructTool)
{
    const voxel::MemberRegistrar r{this};
    MARKER_SLIDER(Detail, "Detail", 0.0f, 2.0f, 0.7f, true);
    r.Command("Clear_Marker", &voxel::ReconstructTool::ClearMarker);
    r.Command("Apply", &voxel::ReconstructTool::Apply);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::BridgeTool)
{
    const voxel::MemberRegistrar r{this};
    MARKER_SLIDER(Detail, "Detail", 0.0f, 2.0f, 0.7f, true);
    MARKER_SLIDER(Smoothness, "Smoothness", 0.0f, 2.0f, 0.7f, true);
    r.Command("Clear_Marker", &voxel::BridgeTool::ClearMarker);
    r.Command("Apply", &voxel::BridgeTool::Apply);
    MARKER_BOOL(Cut, "Cut", true);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
