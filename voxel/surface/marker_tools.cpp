// The marker tools: the outline of the painted marker, its clearing, the
// tools' hooks and members, and the "Apply" of the hole, reconstruct and
// bridge tools (see marker_tools.h).
#include "voxel/surface/marker_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "ClassEngine/slider_range.h"
#include "app/startup/app_main.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/undo_groups.h"
#include "voxel/core/parallel.h"
#include "voxel/data/volume_ops.h"
#include "voxel/layers/layer_commands.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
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
#include "voxel/surface/edit_primitives.h"
#include "voxel/brush/brush_dab.h"
#include "comms/core/log.h"
#include "app/input/input_queries.h"
#include "voxel/surface/holes.h"
#include "voxel/surface/rim_normals.h"
#include "voxel/surface/smoothing.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

using comms::cVec3;

namespace voxel {

// Static, so one value serves every instance of the tool. VoxIndentTool::Apply sets it to false
// while it runs and restores it on the way out.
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

// Visits the cells that hold a mesh with at least one vertex, so a callback may use cell->mesh
// without a test. The const_casts are there because the table is walked through its non-const
// iterator; callbacks given a const volume should leave the cells unchanged.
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

// Takes v down to whole thousandths: rint after subtracting almost a half acts as a floor. For
// 1.2345 it rounds 1234.00000000001 and answers 1234. The negated range test also catches NaN, so
// whatever does not fit an int32 gives 0 instead of an undefined conversion.
int32_t RoundedThousandths(double v) {
    const double r = std::rint(1000.0 * v - 0.49999999999);
    if (!(r > -2147483648.0 && r < 2147483647.0)) return 0;
    return int32_t(r);
}

// Scales the normal to unit length. A zero normal, or one with a NaN length, stays as it is, and
// the extrusion depends on that for the normals it clears when flattening.
void NormaliseNormal(CellVertex& v) {
    const float l2 = v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2];
    if (!(l2 > 0)) return;
    const float r = 1.0f / std::sqrt(l2);
    for (float& c : v.normal) c *= r;
}

// The pen radius and pen depth the marker tools work with.
void MarkerPenStep(bool raiseRadius) {
    // Drawing comes first and also refreshes the cached outline, so a tool that calls this every
    // frame keeps the outline up to date without further work.
    if (CurrentVolume) DrawMarkerBoundary(*CurrentVolume);
    ui::opt::GeneralPen.DeepDegree = 0.5f;
    // Raises a smaller radius to 32 and leaves a larger one alone. The negated comparison also
    // replaces a NaN radius.
    if (raiseRadius && !(ui::opt::GeneralPen.PenRadius >= 32.0f)) ui::opt::GeneralPen.PenRadius = 32.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// The outline

MarkerBoundaryCache& MarkerBoundary() {
    // Built on the first call and shared by all callers afterwards, so there is one cached outline
    // for the whole program, not one per volume. The volume's address in the change key tells the
    // volumes apart.
    static MarkerBoundaryCache cache;
    return cache;
}

// Sums what can make the cached outline stale: which volume it is, the undo position, and the
// trace and determinant of its matrix in thousandths. The parts are added as unsigned numbers so
// that the sum may wrap around without undefined behaviour.
int32_t MarkerChangeKey(const VolumeObject& volume) {
    const comms::cMat4& m = volume.volumeToWorld;
    uint32_t key = uint32_t(reinterpret_cast<uintptr_t>(&volume));
    key += uint32_t(scene::UndoStore().cursor);
    key += uint32_t(RoundedThousandths(double(m.m[0]) + m.m[5] + m.m[10] + m.m[15]));
    key += uint32_t(RoundedThousandths(double(m.Determinant())));
    const app::FrameState& f = app::Frame();
    // During a synthetic stroke the pointer position joins the key, so the outline is collected
    // again as the pointer moves, even while the undo cursor stands still.
    if (f.syntheticStroke) {
        key += uint32_t(int32_t(f.pointer[0]));
        key += uint32_t(int32_t(f.pointer[1]));
    }
    return int32_t(key);
}

// Appends one world-space segment for each triangle that the marker line crosses, as two
// consecutive points. The points are not joined into loops, and the vector is not emptied here;
// the caller does that.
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
                // A bad index ends the triangle with at most one crossing found, and the test
                // after the loop then drops it.
                if (ia >= nv || ib >= nv) break;
                const CellVertex& a = mesh.vertices[ia];
                const CellVertex& b = mesh.vertices[ib];
                // A corner exactly at kMarkerLevel counts as marked. With two classes of corners a
                // triangle has either no crossed edge or exactly two, so two slots are enough.
                if ((a.freeze < kMarkerLevel) == (b.freeze < kMarkerLevel)) continue;
                // The fraction of the way from a to b. The two weights lie on different sides of
                // the level, so the divisor is not zero. If a is 100 below the level and b 300
                // above it, u = 100 / 400 = 0.25.
                const float u = (float(kMarkerLevel) - float(a.freeze)) / (float(b.freeze) - float(a.freeze));
                cVec3 p(a.position[0] + (b.position[0] - a.position[0]) * u,
                        a.position[1] + (b.position[1] - a.position[1]) * u,
                        a.position[2] + (b.position[2] - a.position[2]) * u);
                volume.VolumeToWorld(p);
                crossing[found++] = p;
            }
            // Adding both points or none keeps the list in pairs, which the drawing loop with its
            // step of 2 relies on.
            if (found < 2) continue;
            points.push_back(crossing[0]);
            points.push_back(crossing[1]);
        }
    });
}

// Refreshes the outline when the change key differs from the stored one, then draws it. With draw
// false only the cache is brought up to date.
void DrawMarkerBoundary(VolumeObject& volume, bool draw) {
    // While an undo is being applied the outline is neither collected nor drawn, and the stored
    // key stays, so the next call afterwards compares against the old state.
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
        // The first pass ignores depth and the second respects it. Parts behind the surface
        // therefore show the first colour alone, while visible parts get the second colour on top.
        // The second pass also leaves the depth test switched on.
        rs::SetDepthTest(pass == 1);
        for (size_t i = 0; i + 1 < cache.points.size(); i += 2)
            rs::QueueWorldLineColor(cache.points[i], cache.points[i + 1], colours[pass]);
        // Each pass flushes its own lines, so they are drawn before the next turn of the loop
        // changes the depth test.
        rs::Flush(false, false, false, true);
    }
}

void ClearMarkersOfVisibleVolumes() {
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        // Hidden volumes keep their markers.
        if (!volume || !volume->visible) continue;
        ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            bool touched = false;
            for (int k = 0; k < cell->mesh->vertices.Count(); ++k) {
                CellVertex& v = cell->mesh->vertices[k];
                if (v.freeze == 0) continue;
                // The cell is announced once, before its first vertex changes. Cells without any
                // weight are not reported as changed, so they cause no needless update.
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

// Finds how far from the centre a pen profile still reaches half depth and answers the inverse of
// that radius. Pens numbered 6 and up, a null function and a profile without a crossing all give
// 1.
float PenProfileScaleOf(float (*depthAt)(float x), int penIndex) {
    if (penIndex >= 6 || !depthAt) return 1.0f;
    float previousX = 1.0f, previousDepth = 0.0f;
    // Goes inward from 0.95 to 0.05 in steps of 0.05, starting from an assumed depth of 0 at x =
    // 1, so the outermost crossing is the one found.
    for (int step = 19; step > 0; --step) {
        const float x = 0.05f * float(step);
        const float d = depthAt(x);
        if (d >= 0.5f && previousDepth < 0.5f) {
            // Linear interpolation between the two samples; one is below 0.5 and the other is not,
            // so the divisor is not zero. With depth 0.8 at x = 0.70 and 0.4 at 0.75, e = 0.75, r
            // = 0.7375 and the answer is about 1.36.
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
    // Static because the lambda below must convert to a plain function pointer and so cannot
    // capture; a static local can be used without a capture. It is set again on every call, so a
    // change of pen takes effect at once.
    static paint::BasicPenShape* pen = nullptr;
    pen = paint::PenShapeAt(paint::CurrentPenIndex);
    if (!pen) return 1.0f;
    return PenProfileScaleOf([](float x) { return pen->Depth(x, 0.0f, 0.0f); }, paint::CurrentPenIndex);
}

void VoxLayerTool::OnFrame() { MarkerPenStep(true); }
void VoxExtrudeTool::OnFrame() { MarkerPenStep(true); }
// Unlike the layer and extrude tools, the hole tool leaves the pen radius as the user set it.
void PaintHoleTool::OnFrame() { MarkerPenStep(false); }

// ---------------------------------------------------------------------------
// Hole, reconstruct and bridge

float MarkerEdgeLength(const VolumeObject& volume, float detail) {
    // Zero stands for "no edge length": it results from a detail or scale that is zero, negative
    // or NaN, and BridgeHoles takes it as rungs that are not divided.
    if (!(detail > 0) || !(volume.scale > 0)) return 0.0f;
    // The pen radius in volume units, divided more finely as detail grows. Radius 32 at scale 1
    // and detail 0.7 gives 32 / 15, about 2.13.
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
    // The order matters: the temporary buffers and the old set go first, and the ids must be
    // assigned before the walk, because cells without ids are left out of the set.
    FreeVoxelTempBuffers();
    set.Reset();
    set.volume = volume;
    volume->AssignVertexIds();
    ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh& mesh = *cell->mesh;
        if (mesh.vertexIds.Count() == 0) return;
        // The bridge asks for base vertices. A cell that has none gets a copy of its present
        // vertices, made here while they are still unchanged.
        if (keepBase && mesh.baseVertices.Count() == 0) {
            for (int i = 0; i < mesh.vertices.Count(); ++i) mesh.baseVertices.Add(mesh.vertices[i]);
        }
        const int nv = mesh.vertices.Count();
        // Weights are looked up through the triangle indices, so a weighted vertex that no
        // triangle uses does not select its cell. Any weight above 0 counts, not just those over
        // kMarkerLevel, which brings in the soft border of the marker too.
        bool marked = false;
        for (int i = 0; i < mesh.indices.Count() && !marked; ++i)
            marked = mesh.indices[i] < nv && mesh.vertices[mesh.indices[i]].freeze != 0;
        if (!marked) return;
        set.AddCell(volume, x, y, z, cell);
        // The backup has to precede every edit of the cell, since FinishMarkerApply builds the
        // undo step from these backups.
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
    // Detail 0 leads to edge length 0 and skips the refinement, so the surface is cut with the
    // edges it has.
    const float e = MarkerEdgeLength(volume, detail);
    mesh.Clear();
    mesh.BuildFromMarkers(set, kMarkerLevel, e);
    if (detail > 0) RefineMarkedRim(mesh);
    return e;
}

// Ends an "Apply": the degenerate triangles go, the volume is redrawn and
// the cells backed up before the change become one undo step.
void FinishMarkerApply(CellTriSet& set, SurfaceEditMesh* mesh, VolumeObject* volume) {
    // Comes last in each "Apply", once the cells hold their final triangles. The mesh may be null,
    // as it is for the extrusion, which edits the cells directly without a working mesh.
    RunParallelTrianglePass(set);
    if (mesh) mesh->Destroy();
    volume->octreeRebuild = 1;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
}

}  // namespace

// Cuts the marked part out of the surface. The working mesh is built with edge length 0, and
// RemeshCutArea decides whether the opening is then closed with new faces or the cut mesh is
// simply written back. Without a layer volume or a weighted cell it returns early and writes no
// undo step.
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
        // The weights have served the build and the cut by now, so the marker can go. The branch
        // without remeshing does not clear it.
        ClearMarkersOfVisibleVolumes();
        mesh.RecomputeNormals(set);
    } else {
        mesh.WriteBack(set);
    }
    FinishMarkerApply(set, &mesh, volume);
}

// Removes the marked surface and fills the gap with new faces. It differs from the hole tool in
// that the mesh gets an edge length from Detail, the cut is made without the accurate option, and
// the holes are closed in every case.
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
    FinishMarkerApply(set, &mesh, volume);
}

// Cuts away the marked areas and joins the two openings by a tube. The edge length used to build
// the mesh also sets the spacing along the tube.
void BridgeTool::Apply() {
    CellTriSet set;
    VolumeObject* volume = GatherMarkedCells(set, true);
    if (!volume || set.Count() == 0) return;
    SurfaceEditMesh mesh;
    const float e = BuildMarkerMesh(set, *volume, Detail, mesh);
    mesh.CutAtMaskLevel(kMarkerLevel, Cut);
    // BridgeHoles adds nothing unless there are exactly two loops of open edges. With one loop, or
    // three, the holes are closed one by one instead.
    if (!BridgeHoles(mesh, e)) mesh.CloseHoles(true, 0.45f, 10000000);
    ClearMarkersOfVisibleVolumes();
    // Smoothness acts as a switch here: any value above 0 evens out the edges first and then runs
    // the same five smoothing passes.
    if (Smoothness > 0) {
        mesh.EqualizeEdges(true);
        for (int pass = 0; pass < 5; ++pass) SmoothToNeighbourMean(mesh);
    }
    mesh.RecomputeNormals(set);
    FinishMarkerApply(set, &mesh, volume);
}

// ---------------------------------------------------------------------------
// Layer and indent

namespace {

// A zero or NaN length gives the zero vector, so sums that cancel out do not divide by zero; a
// move along such a direction leaves the point in place.
cVec3 Unit(const cVec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? cVec3(v.x / l, v.y / l, v.z / l) : cVec3(0, 0, 0);
}

}  // namespace

// Makes a closed shell from the marked surface: the part of each triangle inside the marker is
// copied into an outer and an inner sheet, joined by walls along the marker line. Sheets are
// pushed along smoothed normals. Points are multiplied by s first, so o and h must already be in
// the scaled units. False when nothing lies inside the marker.
bool BuildMarkerShell(VolumeObject& volume, float s, float o, float h, bool invert, bool surfaceWalls,
                      comms::PolyMesh& out, std::vector<int>* layerOf) {
    std::vector<cVec3> positions, normals;
    std::vector<uint8_t> boundary;
    std::vector<int> layer;
    // Finds a shell vertex by two ids and its layer. A mesh vertex uses its own id twice, a
    // crossing the ids of its edge's ends. Ids are shared between cells, so the shell is joined
    // across cell borders; the first position and normal entered for a key are kept.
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
    // Strict in both modes, so a vertex exactly at kMarkerLevel counts as outside whether the
    // marker is inverted or not.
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
        // The ids are what joins the cells, so a cell lacking some of them is left out; the caller
        // must run AssignVertexIds first.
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
                // Each inside corner is entered before the crossing on the edge that leaves it, so
                // the points keep the triangle's winding. One inside corner gives 3 points, two
                // give 4 and three give 3, which fits the array.
                if (inside(va.freeze)) poly[n++] = {add(ida, ida, 0, pa * s, na, false), ida, ida, false};
                if (inside(va.freeze) != inside(vb.freeze)) {
                    // Maps the weights 0..65535 to -1..1, so the marker line is where the value
                    // passes 0. Weights 65535 and 0 become 1 and -1, and k = 1 / 2 puts the
                    // crossing in the middle.
                    const float u = float(va.freeze) / 32767.5f - 1.0f, v = float(vb.freeze) / 32767.5f - 1.0f;
                    float k = u / (u - v);
                    // Keeps the crossing at least a hundredth of the edge away from both ends;
                    // otherwise a corner weight close to the level would give edges of almost no
                    // length. The negated test also turns NaN into 0.01.
                    k = !(k > 0.01f) ? 0.01f : k > 0.99f ? 0.99f : k;
                    // Ordering the ids gives the edge the same key from both of its triangles,
                    // which walk it in opposite directions, so they share one rim vertex.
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
                    // Layers 1 and 2 exist along the rim alone, for the walls. Inner points have
                    // copies in layers 0 and 3 and get -1 as a placeholder in between, which the
                    // wall loop does not read.
                    if (!poly[i].crossing && l < 3) {
                        copies[l][i] = -1;
                        continue;
                    }
                    const int v0 = poly[i].vertex;
                    // Taken by value, because add may grow the vectors and move their storage. The
                    // copies start at the same place as layer 0; the layer distances separate them
                    // at the end.
                    const cVec3 p = positions[v0], nn = normals[v0];
                    copies[l][i] = add(poly[i].a, poly[i].b, l, p, nn, boundary[v0] != 0);
                }
            }
            polygons.emplace_back(copies[0], copies[0] + n);
            std::vector<int> top(n);
            // Listed backward so that the second sheet faces away from the first.
            for (int i = 0; i < n; ++i) top[i] = copies[3][n - 1 - i];
            polygons.push_back(top);
            for (int i = 0; i < n; ++i) {
                const int j = (i + 1) % n;
                // Two successive crossings bound the marker line inside this triangle, the one
                // place that needs a wall. Other sides continue in the next triangle.
                if (!poly[i].crossing || !poly[j].crossing) continue;
                if (!surfaceWalls) {
                    polygons.push_back({copies[0][j], copies[0][i], copies[3][i], copies[3][j]});
                } else {
                    // Three strips, between layers 0-1, 1-2 and 2-3. The narrow outer strips hold
                    // the rim edges in place when the shell is used directly as a surface; without
                    // them one quad spans layers 0 to 3.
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
            // Records b as a neighbour of a and not the reverse: the polygon on the other side of
            // the edge, where there is one, walks it backward and adds the other direction.
            const int a = poly[i], b = poly[(i + 1) % poly.size()];
            if (boundary[a] && !boundary[b]) continue;
            std::vector<int>& list = around[a];
            if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
        }
    std::vector<cVec3> scratch(static_cast<size_t>(count), cVec3(0, 0, 0));
    for (int pass = 0; pass < 50; ++pass) {
        // Every new normal is the unit mean of the neighbours' old ones, with the vertex's own
        // normal left out. Reading normals and writing scratch makes the result independent of the
        // order in which the threads run.
        ParallelForRange(0, count, [&](int a) {
            cVec3 sum(0, 0, 0);
            for (int b : around[a]) sum += normals[b];
            scratch[a] = Unit(sum);
        });
        normals.swap(scratch);
        std::fill(scratch.begin(), scratch.end(), cVec3(0, 0, 0));
    }
    // The offset of each layer from the surface. With o = 0 and h = 10 they are 0, 0.5, 9.5 and
    // 10. The subtraction moves a positive distance against the normal.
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
    // Same order as out.positions, so entry i tells the layer of vertex i; BuildLayer uses this to
    // pick out layer 3.
    if (layerOf) *layerOf = layer;
    return true;
}

void VoxLayerTool::Apply() {
    // False means that nothing was changed and no undo step written, so there is nothing to group.
    if (!BuildLayer()) return;
    // The step written before holds the layer tree without the new layer;
    // the shell's cells go into a step of their own, and the two are taken
    // back and given back together.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    retopo::PushUndoMarker(2);
}

// Builds the shell of the marked area in a new layer, as voxels or as a surface. True tells the
// caller that the first undo step has been written, even if no shell came of it.
bool VoxLayerTool::BuildLayer() {
    VoxTreeBranch* branch = CurrentVoxTreeBranch();
    VolumeObject* volume = branch ? branch->volume : nullptr;
    if (!volume || !(Thickness > 0) || !std::isfinite(Thickness) || !std::isfinite(LayerOffset)) return false;
    if (voxelize < 0 || voxelize > 1) return false;
    int marked = 0;
    ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        // Counts the vertices over the level in the plain sense, so at least one marked vertex is
        // required with InvertMarked as well.
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) marked += cell->mesh->vertices[i].freeze > kMarkerLevel;
    });
    if (marked == 0) return false;
    // Written after all the checks, so a refused call leaves no step, and before CloneSpace, so
    // the step does not contain the new layer.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    VoxTreeBranch* layer = CloneSpace(branch, false);
    if (!layer || !layer->volume) return true;
    // Lets VoxIndentTool::Apply find the new layer after the call.
    lastLayer = layer;
    VolumeObject* target = layer->volume;
    // Thin shells get a finer volume: the thickness spans six voxels.
    float s = 1.0f;
    // The thickness measured in voxels of the new volume. At 1.5 voxels, s = 4 and the volume's
    // matrix shrinks by 4, so the same thickness covers 6 voxels; the shell's points are
    // multiplied by 4 to match.
    const float y = VectorThroughMatrix(target->worldToVolume, cVec3(0, Thickness, 0)).y;
    if (y > 0 && y < 6) {
        s = 6.0f / y;
        ApplyMatrixToVolumeBranches(comms::cMat4::UniformScaling(1.0f / s), target, false);
    }
    // Read again after the possible rescaling, as offset and thickness must be in the units of the
    // refined volume. The value from before would make the shell too thin by the factor s.
    const cVec3 unit = VectorThroughMatrix(target->worldToVolume, cVec3(0, 1, 0));
    const float L = std::sqrt(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z);
    // Still true, since the undo step has already been written.
    if (!(L > 0)) return true;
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
            // Layer 3 has just crossed to the other side of layer 0, which turns the shell inside
            // out, so the winding is reversed to match. With o = 0 and h = 10 its distance goes
            // from 10 to -10.
            mesh.ReverseWinding();
            target->MergeMeshOnce(mesh, 1, false, false, false, 0, -1);
            target->TidyCells(2);
        } else {
            target->DropSurfaceCache();
            // The volume is switched to surface mode before the merge, because this path keeps the
            // shell's triangles instead of turning them into voxels.
            target->surfaceMode = 1;
            target->MergeWithoutVoxel(mesh, comms::cMat4::Identity, 0);
        }
    }
    // Outside surface mode the ids were needed just for the shell. They are freed in all cells
    // together with the pool, since resetting the pool alone would leave old ids that new ones
    // could repeat.
    if (!volume->surfaceMode) {
        ForEachMeshedCell(*volume, [](VoxelCell* cell, int32_t, int32_t, int32_t) { cell->mesh->vertexIds.Free(); });
        volume->vertexIdPool.Reset();
    }
    return true;
}

// Sinks the marked area by building a shell as a temporary layer and subtracting it from the layer
// that was current. Just the depth is the user's; offset, thickness and mode are derived from it
// and overwrite the inherited fields.
void VoxIndentTool::Apply() {
    // Restores the layer tool's static setting on every way out, including the early returns.
    struct KeepInvert {
        bool saved = VoxLayerTool::InvertMarked;
        KeepInvert() { VoxLayerTool::InvertMarked = false; }
        ~KeepInvert() { VoxLayerTool::InvertMarked = saved; }
    } keep;
    if (!std::isfinite(IndentDepth) || IndentDepth < 0) return;
    // The shell runs from -IndentDepth to 3: depth 2 gives offset -2 and thickness 5. The 3 extra
    // units carry it past the surface, so the subtraction does not end exactly on it.
    LayerOffset = -IndentDepth;
    Thickness = IndentDepth + 3.0f;
    voxelize = 0;
    // Cleared first so that the test below sees this call's layer. The result of BuildLayer would
    // not do, as it is also true when no layer was made.
    lastLayer = nullptr;
    // Remembered before BuildLayer, so that the subtraction goes to the marked layer whichever
    // branch is current afterwards.
    VoxTreeBranch* target = CurrentVoxTreeBranch();
    BuildLayer();
    if (!lastLayer || !target) return;
    if (lastLayer->volume) lastLayer->volume->RefreshSurface();
    // After BuildLayer, which reads the weights to find the area.
    ClearMarkersOfVisibleVolumes();
    lastLayer->SubtractFrom(target);
    lastLayer = nullptr;
    retopo::PushUndoMarker(2);
}

// ---------------------------------------------------------------------------
// Extrude

int ExtrudeBandRows(float move) {
    // The whole part of the distance plus 4, so that rows stay about one unit apart: a move of 7.9
    // gives 11 rows, a move of 0 gives 4. NaN and values from a million up also give 4.
    const double r = std::rint(double(std::fabs(move)) - 0.49999999999);
    return (r > 0 && r < 1e6 ? int(r) : 0) + 4;
}

// The share of the full move that row r makes, rising from 0 to 1. The second and the last but one
// row lie very close to the ends, which holds the edges of the band sharp. For 6 rows: 0, 0.0025,
// 0.25, 0.5, 0.75, 0.9975, 1. Needs more than 2 rows; ExtrudeBandRows gives at least 4.
float ExtrudeRowParameter(int r, int rows) {
    if (r <= 0) return 0.0f;
    if (r >= rows) return 1.0f;
    const float inner = float(rows - 2);
    if (r == 1) return 0.01f / inner;
    if (r == rows - 1) return 1.0f - 0.01f / inner;
    return float(r - 1) / inner;
}

// Turns the slider into passes and strength: 0.5 gives 11 passes at 0.875, and 1 gives 17 at 8 /
// 17. Zero, negative and NaN values answer false with both outputs at 0.
bool ExtrudeRimSmoothing(float smoothEdge, int& passes, float& strength) {
    passes = 0;
    strength = 0;
    if (!(smoothEdge > 0)) return false;
    passes = int(12.0f * smoothEdge + 5.0f);
    strength = smoothEdge < 1 ? 1.0f - smoothEdge * smoothEdge / 2.0f : 8.0f / float(passes);
    return true;
}

namespace {

constexpr int kExtrudeDirections = 6;
// Values 4 and 5 have no name here and are reached as kAlongX + 1 and kAlongX + 2, for y and z.
// The numbers must match the order of the names registered for ExtrudeDir.
enum { kAlongVertexNormal = 0, kAlongAverageNormal = 1, kAlongView = 2, kAlongX = 3 };

cVec3 Pos(const CellVertex& v) { return cVec3(v.position[0], v.position[1], v.position[2]); }
cVec3 Nrm(const CellVertex& v) { return cVec3(v.normal[0], v.normal[1], v.normal[2]); }
cVec3 Times(const cVec3& a, const cVec3& b) { return cVec3(a.x * b.x, a.y * b.y, a.z * b.z); }
float Dot(const cVec3& a, const cVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Names one band vertex: the two ids of the crossed edge, smaller first, and the row. Triangles
// and cells on either side of the edge thus arrive at the same key.
struct BandKey {
    uint32_t lo, hi;
    int32_t row;
    bool operator==(const BandKey& o) const { return lo == o.lo && hi == o.hi && row == o.row; }
};
struct BandKeyHash {
    size_t operator()(const BandKey& k) const {
        return size_t(k.lo) * 2654435761u ^ size_t(k.hi) * 40503u ^ size_t(uint32_t(k.row)) * 2246822519u;
    }
};

// What one "Apply" works with: the direction rules, the plane and the
// symmetry of the kept and mirrored sides.
struct ExtrudeWork {
    int dir = 0;
    bool flatten = false;
    bool invert = false;
    // Minus the offset in volume units. Move adds it along a normal but subtracts it along the
    // view or an axis, so a positive offset goes against the normal and forward along the view or
    // axis.
    float e0 = 0;
    cVec3 d{0, 0, 0};
    // Plane constant: a point lies on the flattening plane when Dot(d, p) + k is 0.
    float k = 0;
    cVec3 view{0, 0, 1};
    // Normal of the symmetry plane, taken through the volume's origin. It stays zero without
    // symmetry, so Mirrored is then false for every point.
    cVec3 q{0, 0, 0};
    // Sign per axis, by which directions are flipped for points on the mirrored side.
    cVec3 m{1, 1, 1};

    uint16_t Weight(uint16_t w) const { return invert ? uint16_t(0xFFFF - w) : w; }
    bool Mirrored(const cVec3& p) const { return Dot(q, p) < 0; }
    // The moved position of p (normal n) at strength g: the rows and the
    // marked vertices share the rule. normalOut is cleared when flattening.
    cVec3 Move(const cVec3& p, const cVec3& n, float g, bool* flattened) const {
        const bool mirrored = Mirrored(p);
        const cVec3 f = mirrored ? m : cVec3(1, 1, 1);
        const cVec3 dm = mirrored ? Times(d, m) : d;
        float e = e0;
        cVec3 u = n;
        if (flatten) {
            // The signed distance to the plane, so at strength 1 the move ends on the plane. With
            // direction (0, 1, 0), k = -3 and p.y = 5, e is 2 and the point goes to y = 3; at
            // strength 0.5 it stops at 4.
            e = Dot(dm, p) + k;
            u = cVec3(-dm.x, -dm.y, -dm.z);
            // Tells the caller to clear the old normal, which no longer fits the flattened
            // surface. The band rows pass null and keep theirs.
            if (flattened) *flattened = true;
        }
        if (dir == kAlongAverageNormal) u = cVec3(-dm.x, -dm.y, -dm.z);
        const float s = e * g;
        if (dir == kAlongVertexNormal || dir == kAlongAverageNormal) return p + Unit(u) * s;
        if (dir == kAlongView) return p - Times(view, f) * s;
        // The comparisons give 1 for the chosen axis and 0 for the other two.
        const cVec3 axis(dir == kAlongX, dir == kAlongX + 1, dir == kAlongX + 2);
        return p - Times(axis, f) * s;
    }
};

// The corner j of the triangle whose weight lies across 0x7FFF from both
// other corners; -1 when there is none.
int SplitCorner(const uint16_t w[3]) {
    // Here 0x7FFF itself belongs to the upper side. With two sides and three corners, a crossed
    // triangle has exactly one corner on its own: weights 0, 65535, 65535 answer 0, and three
    // corners on one side answer -1.
    for (int j = 0; j < 3; ++j) {
        const uint16_t a = w[j], b = w[(j + 1) % 3], c = w[(j + 2) % 3];
        if ((a < 0x7FFF && b > 0x7FFE && c > 0x7FFE) || (a > 0x7FFE && b < 0x7FFF && c < 0x7FFF)) return j;
    }
    return -1;
}

void AppendBandVertex(CellMesh& mesh, const CellVertex& v) {
    // The side arrays run parallel to the vertices. Each grows only if it was as long as the
    // vertex list before, so an array the cell does not keep stays absent while a complete one
    // stays complete.
    const int before = mesh.vertices.Count();
    mesh.vertices.Add(v);
    if (mesh.baseVertices.Count() == before) mesh.baseVertices.Add(v);
    if (mesh.auxiliary.Count() == before) mesh.auxiliary.Add(0u);
    if (mesh.accumulators.Count() == before) mesh.accumulators.Add(CellVertexAccumulator{});
}

// The corners of the triangle whose indices start at first, with their
// weights, and the corner across the marker line (SplitCorner); -1 when
// there is none or a corner lies past the cell's nv vertices.
int SplitCornerAt(const CellMesh& mesh, int first, int nv, const ExtrudeWork& w, int c[3], uint16_t wt[3]) {
    bool valid = true;
    for (int e = 0; e < 3; ++e) {
        c[e] = mesh.indices[first + e];
        valid = valid && c[e] < nv;
        // Once a corner is out of range, valid stays false and no further vertex is read, so the
        // index never goes past the vertex array.
        wt[e] = valid ? w.Weight(mesh.vertices[c[e]].freeze) : 0;
    }
    return valid ? SplitCorner(wt) : -1;
}

// The rules of one extrusion: its direction, flattening and inversion, its
// offset along the volume's scale and the symmetry's mirrored side.
ExtrudeWork ExtrudeRules(int dir, bool flatten, bool invert, float offset, float L) {
    ExtrudeWork w;
    w.dir = dir;
    w.flatten = flatten;
    w.invert = invert;
    w.e0 = -offset * L;
    const SymmetryPlane symmetry = CurrentSymmetryPlane();
    if (symmetry.enabled) {
        w.q = symmetry.normal;
        w.m = cVec3(symmetry.signs[0], symmetry.signs[1], symmetry.signs[2]);
    }
    return w;
}

// The plane and the mean direction over the marked corners of the kept
// side; the mean distance of the corners from the plane when flattening.
float FitPlaneOverMarkedCorners(const VolumeObject& volume, ExtrudeWork& w, const cVec3& viewInVolume, float offset,
                                float L) {
    float D = 0;
    cVec3 sum(0, 0, 0);
    std::vector<cVec3> corners;
    ForEachMeshedCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh& mesh = *cell->mesh;
        const int nv = mesh.vertices.Count();
        // Goes over triangle corners, not vertices, so a vertex counts once for each triangle that
        // uses it.
        for (int i = 0; i < mesh.indices.Count() / 3 * 3; ++i) {
            if (mesh.indices[i] >= nv) continue;
            const CellVertex& v = mesh.vertices[mesh.indices[i]];
            // The mirrored side is left out, as its normals would cancel part of the mean
            // direction; Move derives that side by flipping signs.
            if (w.Weight(v.freeze) <= kMarkerLevel || w.Mirrored(Pos(v))) continue;
            sum += Nrm(v);
            corners.push_back(Pos(v));
        }
    });
    if (w.dir == kAlongView) w.d = viewInVolume;
    else if (w.dir >= kAlongX) w.d = cVec3(w.dir == kAlongX, w.dir == kAlongX + 1, w.dir == kAlongX + 2);
    else w.d = cVec3(-sum.x, -sum.y, -sum.z);
    w.d = Unit(w.d);
    if (!corners.empty()) {
        double mean = 0;
        for (const cVec3& p : corners) mean += -Dot(w.d, p);
        // The plane goes through the mean of the corners and is then shifted by the offset along
        // d. For d = (0, 1, 0) and corners at y = 2 and 4, k is -3; an offset of 1 makes it -4,
        // the plane y = 4.
        w.k = float(mean / double(corners.size())) - offset * L;
        if (w.flatten) {
            double distance = 0;
            // The mean distance that flattening has to bridge. The caller adds it to the offset to
            // choose the number of rows.
            for (const cVec3& p : corners) distance += std::fabs(w.k + Dot(w.d, p));
            D = float(distance / double(corners.size()));
        }
    }
    return D;
}

// The marked vertices of the kept side.
int CountMarkedVertices(const VolumeObject& volume, const ExtrudeWork& w) {
    int marked = 0;
    ForEachMeshedCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            const CellVertex& v = cell->mesh->vertices[i];
            marked += v.freeze > kMarkerLevel && !w.Mirrored(Pos(v));
        }
    });
    return marked;
}

// Every cell's growth is checked before any is rewritten: a cell gets
// N + 1 band vertices for each boundary edge it holds. True (and logged)
// when a cell would pass its vertex limit.
bool BandsOverflowACell(const VolumeObject& volume, const ExtrudeWork& w, int N) {
    bool overflow = false;
    ForEachMeshedCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        const CellMesh& mesh = *cell->mesh;
        const int nv = mesh.vertices.Count();
        if (overflow || mesh.vertexIds.Count() != nv) return;
        // Each crossed edge counts once per cell, however many triangles share it, just as
        // EdgeRows adds its rows once per cell.
        std::unordered_set<uint64_t> edges;
        for (int t = 0; t + 2 < mesh.indices.Count(); t += 3) {
            int c[3];
            uint16_t wt[3];
            const int j = SplitCornerAt(mesh, t, nv, w, c, wt);
            if (j < 0) continue;
            const uint32_t ia = StoredVertexId(mesh.vertexIds[c[j]]);
            // The lone corner lies across the line from both others, so the two edges that leave
            // it are the crossed ones.
            for (int e : {1, 2}) {
                const uint32_t ib = StoredVertexId(mesh.vertexIds[c[(j + e) % 3]]);
                edges.insert(uint64_t(std::min(ia, ib)) << 32 | std::max(ia, ib));
            }
        }
        // With 1000 vertices, 40 crossed edges and N = 11, the cell would reach 1000 + 40 * 12 =
        // 1480. Summed in 64 bits so that the test itself cannot overflow.
        if (int64_t(nv) + int64_t(edges.size()) * (N + 1) > kMaxCellVertices) {
            comms::LogMessage("VoxExtrude: cell (%d, %d, %d) would pass %d vertices; nothing changed", x, y, z,
                              kMaxCellVertices);
            overflow = true;
        }
    });
    return overflow;
}

// The band of N + 1 rows of vertices laid along the marker line, and the
// marked vertices moved: cell by cell, the band vertices shared between
// the cells through their ids.
struct ExtrudeBands {
    ExtrudeBands(VolumeObject* v, const ExtrudeWork& work, int rows)
        : volume(v), w(work), N(rows), rowParameter(size_t(rows + 1)), rb(size_t(rows + 1)), rc(size_t(rows + 1)) {
        // Must be done before the first cell is rewritten, so that all cells work from the same
        // original normals.
        GatherSharedNormals();
        for (int r = 0; r <= N; ++r) rowParameter[size_t(r)] = ExtrudeRowParameter(r, N);
        set.volume = volume;
    }

    VolumeObject* volume;
    // A reference, so the rules must outlive this object.
    const ExtrudeWork& w;
    const int N;
    std::unordered_map<uint32_t, cVec3> sharedNormal;
    std::vector<float> rowParameter;
    // Lives through all cells: the first to meet an edge takes its ids from the pool and its
    // neighbours reuse them, which keeps the band joined at cell borders.
    std::unordered_map<BandKey, int32_t, BandKeyHash> bandIds;
    // Ids the rim smoothing is given: all band vertices and the original ones with a weight above
    // 0x4000.
    std::unordered_set<uint32_t> selected;
    CellTriSet set;
    // Row indices along the two crossed edges of the triangle in hand, reused from one triangle to
    // the next.
    std::vector<int> rb, rc;

    // Cell meshes keep a normal per copy, and copies of one vertex in
    // neighbouring cells may point slightly apart: every move reads the
    // vertex's normal over all its copies, so that the copies (and the band
    // rows the cells share) stay together.
    void GatherSharedNormals() {
        ForEachMeshedCell(*volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh& mesh = *cell->mesh;
            if (mesh.vertexIds.Count() != mesh.vertices.Count()) return;
            for (int i = 0; i < mesh.vertices.Count(); ++i)
                Shared(StoredVertexId(mesh.vertexIds[i])) += Unit(Nrm(mesh.vertices[i]));
        });
    }
    // A vertex's sum starts at zero (a vector's default constructor leaves
    // its coordinates as they were).
    cVec3& Shared(uint32_t id) { return sharedNormal.try_emplace(id, 0.0f, 0.0f, 0.0f).first->second; }
    cVec3 NormalOf(const CellMesh& mesh, int i) { return Unit(Shared(StoredVertexId(mesh.vertexIds[i]))); }

    // The band rows where the marker line crosses the edge from corner a
    // (weight wa) to other (weight wo), found or added to the cell.
    void EdgeRows(CellMesh& mesh, std::unordered_map<uint32_t, int>& local, int a, float wa, int other, float wo,
                  std::vector<int>& rows) {
        const uint32_t ia = StoredVertexId(mesh.vertexIds[a]);
        const float tt = (float(kMarkerLevel) - wa) / (wo - wa);
        const CellVertex& va = mesh.vertices[a];
        const CellVertex& vo = mesh.vertices[other];
        // Position and normal are worked out before the loop, because adding a vertex may move the
        // storage that va and vo refer to.
        const cVec3 P = Pos(vo) * tt + Pos(va) * (1 - tt);
        const cVec3 Nn = Unit(NormalOf(mesh, other) * tt + NormalOf(mesh, a) * (1 - tt));
        const uint32_t io = StoredVertexId(mesh.vertexIds[other]);
        // Evaluated once at the crossing, so all rows of the edge follow the same strength. Row 0
        // stays on the marker line and row N makes the full move.
        const float pattern = EvalBrushPatterns(P, &Nn);
        for (int r = 0; r <= N; ++r) {
            const BandKey key{std::min(ia, io), std::max(ia, io), r};
            auto found = bandIds.find(key);
            if (found == bandIds.end()) found = bandIds.emplace(key, volume->vertexIdPool.Take()).first;
            const uint32_t id = uint32_t(found->second);
            // The id is shared by all cells but the index belongs to this one: a neighbour
            // triangle in the same cell finds the copy, another cell adds its own.
            auto copy = local.find(id);
            if (copy == local.end()) {
                CellVertex v{};
                const cVec3 p = w.Move(P, Nn, pattern * rowParameter[size_t(r)], nullptr);
                v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
                v.edgeCode = kNoLatticeEdge;
                v.freeze = kMarkerLevel;
                const int index = mesh.vertices.Count();
                AppendBandVertex(mesh, v);
                // This and the id below must follow each added vertex, so that all per-vertex
                // arrays stay in step.
                mesh.AppendInterpolatedVertexValues(a, other, tt);
                mesh.vertexIds.Add(MarkedVertexId(VertexId(id)));
                selected.insert(id);
                copy = local.emplace(id, index).first;
            }
            // Entry 0 is the row next to corner a. If a is unmarked that is row 0, which does not
            // move; if a is marked it is row N, which moves along with it.
            rows[size_t(wa < float(kMarkerLevel) ? r : N - r)] = copy->second;
        }
    }

    // Triangle t, crossed by the marker line at corner j, split into its
    // corner, the band's strips and the far side.
    void SplitTriangle(CellMesh& mesh, std::unordered_map<uint32_t, int>& local, int t, int j, const int c[3],
                       const uint16_t wt[3]) {
        const int a = c[j], b = c[(j + 1) % 3], cc = c[(j + 2) % 3];
        const float wa = wt[j];
        EdgeRows(mesh, local, a, wa, b, wt[(j + 1) % 3], rb);
        EdgeRows(mesh, local, a, wa, cc, wt[(j + 2) % 3], rc);
        const auto tri = [&](int p0, int p1, int p2) {
            mesh.indices.Add(uint16_t(p0));
            mesh.indices.Add(uint16_t(p1));
            mesh.indices.Add(uint16_t(p2));
        };
        // The corner piece takes the place of triangle t and the others are appended, so the
        // triangles still to be visited keep their numbers. With N = 4 one triangle becomes 11:
        // the corner, two on the far side and eight in the band.
        mesh.indices[3 * t] = uint16_t(a);
        mesh.indices[3 * t + 1] = uint16_t(rb[0]);
        mesh.indices[3 * t + 2] = uint16_t(rc[0]);
        tri(rb[size_t(N)], b, cc);
        tri(cc, rc[size_t(N)], rb[size_t(N)]);
        for (int i = 0; i < N; ++i) {
            tri(rb[size_t(i)], rb[size_t(i + 1)], rc[size_t(i + 1)]);
            tri(rc[size_t(i + 1)], rc[size_t(i)], rb[size_t(i)]);
        }
    }

    // The cell's marked vertices moved (the well selected ones remembered
    // for the rim smoothing).
    void MoveMarkedVertices(CellMesh& mesh, int nv) {
        for (int i = 0; i < nv; ++i) {
            CellVertex& v = mesh.vertices[i];
            const uint16_t wv = w.Weight(v.freeze);
            // A lower bar than the one for moving, so the smoothing also takes in part of the soft
            // border outside the marker.
            if (wv > 0x4000) selected.insert(StoredVertexId(mesh.vertexIds[i]));
            if (wv <= kMarkerLevel) continue;
            const cVec3 p = Pos(v);
            bool flattened = false;
            const cVec3 moved = w.Move(p, NormalOf(mesh, i), EvalBrushPatterns(p, nullptr), &flattened);
            v.position[0] = moved.x, v.position[1] = moved.y, v.position[2] = moved.z;
            // A cleared normal stays zero through the normalising and the later scaling, so it is
            // not pinned to its old direction.
            if (flattened) v.normal[0] = v.normal[1] = v.normal[2] = 0;
        }
    }

    void RewriteCell(VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        CellMesh& mesh = *cell->mesh;
        const int nv = mesh.vertices.Count();
        if (mesh.vertexIds.Count() != nv) return;
        // Inverted weights make even an unpainted cell count as marked, so every cell is then
        // backed up. Without inversion, a cell with all weights at 0 has no crossing and nothing
        // to move.
        bool weighted = w.invert;
        for (int i = 0; i < nv && !weighted; ++i) weighted = mesh.vertices[i].freeze != 0;
        if (weighted) volume->BackupCell(x, y, z);
        std::unordered_map<uint32_t, int> local;
        // Seeded with the cell's own vertices; EdgeRows adds the band vertices as it creates them.
        for (int i = 0; i < nv; ++i) local.emplace(StoredVertexId(mesh.vertexIds[i]), i);
        // Fixed before the loop, since splitting appends triangles that must not be split again.
        const int triangles = mesh.indices.Count() / 3;
        for (int t = 0; t < triangles; ++t) {
            int c[3];
            uint16_t wt[3];
            const int j = SplitCornerAt(mesh, 3 * t, nv, w, c, wt);
            if (j >= 0) SplitTriangle(mesh, local, t, j, c, wt);
        }
        // After the splitting, because the crossings are interpolated from the corners' original
        // positions. Limited to the first nv vertices, as the band rows were already placed where
        // they belong.
        MoveMarkedVertices(mesh, nv);
        for (int i = 0; i < mesh.vertices.Count(); ++i) NormaliseNormal(mesh.vertices[i]);
        if (weighted) {
            set.AddCell(volume, x, y, z, cell);
            volume->MarkCellChanged(x, y, z, true, false);
        }
    }
};

// Pinned normals hold their direction through the rim smoothing; then the
// marker is cleared and the cells finished.
void SmoothRimAndFinish(CellTriSet& set, const std::unordered_set<uint32_t>& selected, VolumeObject* volume,
                        float smoothEdge) {
    // Makes the existing normals so long that what is accumulated next hardly turns them. The last
    // loop brings them back to unit length.
    for (int i = 0; i < set.Count(); ++i)
        for (int k = 0; k < set.cells[i].cell->mesh->vertices.Count(); ++k)
            for (float& c : set.cells[i].cell->mesh->vertices[k].normal) c *= 1000000.0f;
    AccumulateSetNormals(set, false);
    SyncSharedVertexNormals(set);
    int passes = 0;
    float strength = 0;
    if (ExtrudeRimSmoothing(smoothEdge, passes, strength))
        SmoothExtrusionRim(set, float(passes), strength, selected);
    for (int i = 0; i < set.Count(); ++i) {
        CellMesh& mesh = *set.cells[i].cell->mesh;
        for (int k = 0; k < mesh.vertices.Count(); ++k) {
            mesh.vertices[k].freeze = 0;
            NormaliseNormal(mesh.vertices[k]);
        }
    }
    FinishMarkerApply(set, nullptr, volume);
}

}  // namespace

// Pushes the marked area out or in and connects it to the rest by a band of new rows. The rules,
// plane and row count are settled first, every cell is checked for room, and only then are the
// cells rewritten, the rim smoothed and the undo steps grouped.
void VoxExtrudeTool::Apply() {
    VoxTreeBranch* layer = CurrentVoxTreeBranch();
    VolumeObject* volume = layer ? layer->volume : CurrentVolume;
    if (!volume) return;
    if (!std::isfinite(Offset) || !std::isfinite(SmoothEdge) || ExtrudeDir < 0 || ExtrudeDir >= kExtrudeDirections)
        return;
    float offset = Offset;
    // Holding Ctrl reverses the direction without changing the stored setting.
    if (app::IsCtrlPressed()) offset = -offset;
    // The step before the change holds the volume as it was (in voxel mode,
    // when it was); the cells the pass backs up go into a second step, and
    // one undo takes both back.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    // Only after the step above, which records the volume in its former mode. The ids come next,
    // as all the later passes rely on them.
    if (!volume->surfaceMode) volume->EnterSurfaceMode();
    volume->AssignVertexIds();

    const cVec3 up = VectorThroughMatrix(volume->worldToVolume, cVec3(0, 1, 0));
    // Length of one world unit in volume units, used to scale the offset.
    const float L = std::sqrt(Dot(up, up));
    ExtrudeWork w = ExtrudeRules(ExtrudeDir, FlatternExtrudedPart != 0, InvertMarked, offset, L);
    comms::cViewer* camera = comms::RenderSystem::GetCamera();
    const cVec3 forward = camera ? camera->forward : cVec3(0, 0, -1);
    const cVec3 viewInVolume = VectorThroughMatrix(volume->worldToVolume, forward);

    float D = 0;
    // The other directions take nothing from the fit, so D stays 0 for them and the offset alone
    // decides the number of rows.
    if (w.flatten || w.dir == kAlongAverageNormal) D = FitPlaneOverMarkedCorners(*volume, w, viewInVolume, offset, L);
    if (!((layer && offset != 0) || w.flatten)) return;
    if (CountMarkedVertices(*volume, w) == 0 || !(L > 0)) return;
    w.view = Unit(viewInVolume);
    const float move = std::fabs(w.e0) + D;
    if (!std::isfinite(move) || move > 100000.0f) return;
    const int N = ExtrudeBandRows(move);
    // The last point at which the extrusion can still stop with all cells unchanged.
    if (BandsOverflowACell(*volume, w, N)) return;

    ExtrudeBands bands(volume, w, N);
    ForEachMeshedCell(*volume,
                      [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) { bands.RewriteCell(cell, x, y, z); });
    SmoothRimAndFinish(bands.set, bands.selected, volume, SmoothEdge);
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

// The flags apply to the member added next, so they are cleared and set before AddMember. Expands
// to several statements, so it must not be the body of an if without braces.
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
    // The position in the list is the stored value: 0 makes voxels, 1 keeps a surface. BuildLayer
    // refuses anything else.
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
    // The one setting offered, because Apply derives the offset, thickness and mode from it.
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
    // Filled once; a list that already has names is left alone, so registering again adds no
    // duplicates. The order gives the values 0 to 5 that Move tests.
    if (dirs && dirs->GetCount() == 0)
        for (const char* n : {"VertexNormal", "AverageNormal", "ViewDir", "seAlongX", "seAlongY", "seAlongZ"})
            dirs->AddName(n);
    r.Index(&ExtrudeDir, "ExtrudeDir", dirs, true);
    MARKER_SLIDER(Offset, "%Offset", -20.0f, 20.0f, 0.5f, false);
    MARKER_SLIDER(SmoothEdge, "SmoothEdge", 0.0f, 1.0f, 0.0f, false);
    MARKER_BOOL(InvertMarked, "InvertMarked", true);
    PendingFlags().Clear();
    // Registered as a bool but stored in one byte, hence the explicit size; Apply compares it with
    // 0.
    AddMember<_bool>(&FlatternExtrudedPart, "FlatternExtrudedPart", "bool", sizeof(uint8_t));
    r.Command<voxel::VoxExtrudeTool>("Apply", &voxel::VoxExtrudeTool::Apply);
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
    // At 0 there is no edge length and no refinement; at 2 the edge length is the pen radius in
    // volume units divided by 41.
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
