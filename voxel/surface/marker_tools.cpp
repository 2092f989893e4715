// The marker tools: the outline of the painted marker, its clearing, the
// tools' hooks and members, and the "Apply" of the hole, reconstruct and
// bridge tools (see marker_tools.h).
#include "voxel/surface/marker_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "ClassEngine/slider_range.h"
#include "app/appmain.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/undo_groups.h"
#include "voxel/core/parallel.h"
#include "voxel/data/volume_ops.h"
#include "voxel/tool/layer_commands.h"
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

// The working mesh of the marked surface at the tool's edge length, its rim
// refined when the tool asks for detail; answers the edge length.
float BuildMarkerMesh(CellTriSet& set, VolumeObject& volume, float detail, SurfaceEditMesh& mesh) {
    const float e = MarkerEdgeLength(volume, detail);
    mesh.Clear();
    mesh.BuildFromMarkers(set, kMarkerLevel, e);
    if (detail > 0) RefineMarkedRim(mesh);
    return e;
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
    SurfaceEditMesh mesh;
    BuildMarkerMesh(set, *volume, Detail, mesh);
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
    SurfaceEditMesh mesh;
    const float e = BuildMarkerMesh(set, *volume, Detail, mesh);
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

// ---------------------------------------------------------------------------
// Layer and indent

namespace {

cVec3 Unit(const cVec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? cVec3(v.x / l, v.y / l, v.z / l) : cVec3(0, 0, 0);
}

}  // namespace

bool BuildMarkerShell(VolumeObject& volume, float s, float o, float h, bool invert, bool surfaceWalls,
                      comms::PolyMesh& out, std::vector<int>* layerOf) {
    std::vector<cVec3> positions, normals;
    std::vector<uint8_t> boundary;
    std::vector<int> layer;
    std::map<std::tuple<uint32_t, uint32_t, int>, int> index;
    const auto add = [&](uint32_t a, uint32_t b, int l, const cVec3& p, const cVec3& n, bool rim) {
        const auto key = std::make_tuple(a, b, l);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        const int i = int(positions.size());
        positions.push_back(p);
        normals.push_back(n);
        boundary.push_back(rim);
        layer.push_back(l);
        index.emplace(key, i);
        return i;
    };
    const auto inside = [invert](uint16_t w) { return invert ? w < kMarkerLevel : w > kMarkerLevel; };
    std::vector<std::vector<int>> polygons;
    struct Point {
        int vertex;
        uint32_t a, b;
        bool crossing;
    };
    ForEachMeshedCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh& m = *cell->mesh;
        const int nv = m.vertices.Count();
        if (m.vertexIds.Count() < nv) return;
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            Point poly[6];
            int n = 0;
            bool valid = true;
            for (int e = 0; e < 3; ++e) {
                const int ia = m.indices[t + e], ib = m.indices[t + (e + 1) % 3];
                if (ia >= nv || ib >= nv) {
                    valid = false;
                    break;
                }
                const CellVertex& va = m.vertices[ia];
                const CellVertex& vb = m.vertices[ib];
                const uint32_t ida = m.vertexIds[ia] & kVertexIdMask, idb = m.vertexIds[ib] & kVertexIdMask;
                const cVec3 pa(va.position[0], va.position[1], va.position[2]);
                const cVec3 pb(vb.position[0], vb.position[1], vb.position[2]);
                const cVec3 na = Unit(cVec3(va.normal[0], va.normal[1], va.normal[2]));
                const cVec3 nb = Unit(cVec3(vb.normal[0], vb.normal[1], vb.normal[2]));
                if (inside(va.freeze)) poly[n++] = {add(ida, ida, 0, pa * s, na, false), ida, ida, false};
                if (inside(va.freeze) != inside(vb.freeze)) {
                    const float u = float(va.freeze) / 32767.5f - 1.0f, v = float(vb.freeze) / 32767.5f - 1.0f;
                    float k = u / (u - v);
                    k = !(k > 0.01f) ? 0.01f : k > 0.99f ? 0.99f : k;
                    const uint32_t lo = std::min(ida, idb), hi = std::max(ida, idb);
                    poly[n++] = {add(lo, hi, 0, (pb * k + pa * (1 - k)) * s, Unit(nb * k + na * (1 - k)), true), lo,
                                 hi, true};
                }
            }
            if (!valid || n == 0) continue;
            int copies[4][6];
            for (int i = 0; i < n; ++i) {
                copies[0][i] = poly[i].vertex;
                for (int l = 1; l <= 3; ++l) {
                    if (!poly[i].crossing && l < 3) {
                        copies[l][i] = -1;
                        continue;
                    }
                    const int v0 = poly[i].vertex;
                    const cVec3 p = positions[v0], nn = normals[v0];
                    copies[l][i] = add(poly[i].a, poly[i].b, l, p, nn, boundary[v0] != 0);
                }
            }
            polygons.emplace_back(copies[0], copies[0] + n);
            std::vector<int> top(n);
            for (int i = 0; i < n; ++i) top[i] = copies[3][n - 1 - i];
            polygons.push_back(top);
            for (int i = 0; i < n; ++i) {
                const int j = (i + 1) % n;
                if (!poly[i].crossing || !poly[j].crossing) continue;
                if (!surfaceWalls) {
                    polygons.push_back({copies[0][j], copies[0][i], copies[3][i], copies[3][j]});
                } else {
                    for (int l = 0; l < 3; ++l)
                        polygons.push_back({copies[l][j], copies[l][i], copies[l + 1][i], copies[l + 1][j]});
                }
            }
        }
    });
    if (positions.empty()) return false;
    // Neighbours: interior vertices see all theirs, rim vertices only the rim.
    const int count = int(positions.size());
    std::vector<std::vector<int>> around(static_cast<size_t>(count));
    for (const std::vector<int>& poly : polygons)
        for (size_t i = 0; i < poly.size(); ++i) {
            const int a = poly[i], b = poly[(i + 1) % poly.size()];
            if (boundary[a] && !boundary[b]) continue;
            std::vector<int>& list = around[a];
            if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
        }
    std::vector<cVec3> scratch(static_cast<size_t>(count), cVec3(0, 0, 0));
    for (int pass = 0; pass < 50; ++pass) {
        ParallelForRange(0, count, [&](int a) {
            cVec3 sum(0, 0, 0);
            for (int b : around[a]) sum += normals[b];
            scratch[a] = Unit(sum);
        });
        normals.swap(scratch);
        std::fill(scratch.begin(), scratch.end(), cVec3(0, 0, 0));
    }
    const float distance[4] = {o, o + 0.05f * h, o + 0.95f * h, o + h};
    for (int i = 0; i < count; ++i) positions[i] -= normals[i] * distance[layer[i]];

    for (int i = 0; i < count; ++i) {
        out.positions.Add(positions[i]);
        out.normals.Add(normals[i]);
    }
    comms::cMeshMaterial material;
    material.Name.Set("Object");
    out.materials.Add(material);
    comms::MeshObjectInfo object;
    object.Name.Set("Object");
    out.objects.Add(object);
    for (const std::vector<int>& poly : polygons) {
        out.AddHeader(int(poly.size()), 0, 0);
        for (int v : poly) out.AddCorner(v);
    }
    out.ReverseWinding();
    if (layerOf) *layerOf = layer;
    return true;
}

void VoxLayerTool::Apply() {
    VoxTreeBranch* branch = CurrentVoxTreeBranch();
    VolumeObject* volume = branch ? branch->volume : nullptr;
    if (!volume || !(Thickness > 0) || !std::isfinite(Thickness) || !std::isfinite(LayerOffset)) return;
    if (voxelize < 0 || voxelize > 1) return;
    int marked = 0;
    ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) marked += cell->mesh->vertices[i].freeze > kMarkerLevel;
    });
    if (marked == 0) return;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    VoxTreeBranch* layer = CloneSpace(branch, false);
    if (!layer || !layer->volume) return;
    lastLayer = layer;
    VolumeObject* target = layer->volume;
    // Thin shells get a finer volume: the thickness spans six voxels.
    float s = 1.0f;
    const float y = VectorThroughMatrix(target->worldToVolume, cVec3(0, Thickness, 0)).y;
    if (y > 0 && y < 6) {
        s = 6.0f / y;
        ApplyMatrixToVolumeBranches(comms::cMat4::UniformScaling(1.0f / s), target, false);
    }
    const cVec3 unit = VectorThroughMatrix(target->worldToVolume, cVec3(0, 1, 0));
    const float L = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
    if (!(L > 0)) return;
    const float o = LayerOffset * L, h = Thickness * L;
    volume->AssignVertexIds();
    comms::PolyMesh mesh;
    std::vector<int> layerOf;
    if (BuildMarkerShell(*volume, s, o, h, InvertMarked, voxelize == 1, mesh, &layerOf)) {
        if (voxelize == 0) {
            target->MergeMeshOnce(mesh, 0, false, false, false, 0, -1);
            // Layer 3 goes back through layer 0: the second merge trims what
            // the first left beyond it.
            for (int i = 0; i < mesh.positions.count && i < int(layerOf.size()); ++i)
                if (layerOf[i] == 3) mesh.positions[i] += mesh.normals[i] * (2 * h);
            mesh.ReverseWinding();
            target->MergeMeshOnce(mesh, 1, false, false, false, 0, -1);
            target->TidyCells(2);
        } else {
            target->DropSurfaceCache();
            target->surfaceMode = 1;
            target->MergeWithoutVoxel(mesh, comms::cMat4::Identity, 0);
        }
    }
    if (!volume->surfaceMode) {
        ForEachMeshedCell(*volume, [](VoxelCell* cell, int32_t, int32_t, int32_t) { cell->mesh->vertexIds.Free(); });
        volume->vertexIdPool.Reset();
    }
}

void VoxIndentTool::Apply() {
    struct KeepInvert {
        bool saved = VoxLayerTool::InvertMarked;
        KeepInvert() { VoxLayerTool::InvertMarked = false; }
        ~KeepInvert() { VoxLayerTool::InvertMarked = saved; }
    } keep;
    if (!std::isfinite(IndentDepth) || IndentDepth < 0) return;
    LayerOffset = -IndentDepth;
    Thickness = IndentDepth + 3.0f;
    voxelize = 0;
    lastLayer = nullptr;
    VoxTreeBranch* target = CurrentVoxTreeBranch();
    VoxLayerTool::Apply();
    if (!lastLayer || !target) return;
    if (lastLayer->volume) lastLayer->volume->RefreshSurface();
    ClearMarkersOfVisibleVolumes();
    lastLayer->SubtractFrom(target);
    lastLayer = nullptr;
    retopo::PushUndoMarker(2);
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
    r.Command<voxel::VoxLayerTool>("Clear_Marker", &voxel::VoxLayerTool::ClearMarker);
    MARKER_SLIDER(LayerOffset, "%LayerOffset", -2.0f, 2.0f, 0.5f, false);
    MARKER_SLIDER(Thickness, "%Thickness", 0.01f, 10.0f, 3.0f, false);
    MARKER_BOOL(InvertMarked, "InvertMarked", true);
    r.Command<voxel::VoxLayerTool>("Apply", &voxel::VoxLayerTool::Apply);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::VoxIndentTool)
{
    const voxel::MemberRegistrar r{this};
    r.Command<voxel::VoxIndentTool>("Clear_Marker", &voxel::VoxIndentTool::ClearMarker);
    MARKER_SLIDER(IndentDepth, "%IndentDepth", 0.0f, 20.0f, 0.5f, false);
    r.Command<voxel::VoxIndentTool>("Apply", &voxel::VoxIndentTool::Apply);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::VoxExtrudeTool)
{
    const voxel::MemberRegistrar r{this};
    r.Command<voxel::VoxExtrudeTool>("Clear_Marker", &voxel::VoxExtrudeTool::ClearMarker);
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
    r.Command<voxel::PaintHoleTool>("Clear_Marker", &voxel::PaintHoleTool::ClearMarker);
    r.Command<voxel::PaintHoleTool>("Apply", &voxel::PaintHoleTool::Apply);
    MARKER_BOOL(RemeshCutArea, "Remesh_cut_area", true);
    MARKER_BOOL(CutAccurately, "CutAccurately", true);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ReconstructTool)
{
    const voxel::MemberRegistrar r{this};
    MARKER_SLIDER(Detail, "Detail", 0.0f, 2.0f, 0.7f, true);
    r.Command<voxel::ReconstructTool>("Clear_Marker", &voxel::ReconstructTool::ClearMarker);
    r.Command<voxel::ReconstructTool>("Apply", &voxel::ReconstructTool::Apply);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::BridgeTool)
{
    const voxel::MemberRegistrar r{this};
    MARKER_SLIDER(Detail, "Detail", 0.0f, 2.0f, 0.7f, true);
    MARKER_SLIDER(Smoothness, "Smoothness", 0.0f, 2.0f, 0.7f, true);
    r.Command<voxel::BridgeTool>("Clear_Marker", &voxel::BridgeTool::ClearMarker);
    r.Command<voxel::BridgeTool>("Apply", &voxel::BridgeTool::Apply);
    MARKER_BOOL(Cut, "Cut", true);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
