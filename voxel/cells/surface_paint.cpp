// The paint room's operations on voxel surfaces: a pen dab, a screen-area
// operation and the hide tool, each on the cell-mesh vertices of every
// visible volume, which goes to surface mode on its first touched vertex.
#include "voxel/cells/surface_paint.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "comms/core/log.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/frame_input.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/brush/stroke_dabs.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Changes colour, specular and freeze values on the vertices of voxel cell meshes, and can take a
// preview dab back. A dab collects the cells near its segment and hands them to PaintCells as a
// job, while the area and whole-volume operations run PaintVertex on the vertices themselves.
// Those two composite the layers of a touched cell and then mark it changed. The hide tool skips
// the paint layers and writes the freeze value directly. Cells are fetched through GetCell before
// their first write, so that their old state can be restored.
void RevertVoxelPreview() {
    // The preview dab's cells still hold their backups (no undo step is
    // written between two preview dabs): put them back and mesh them again.
    VolumeObject* v = CurrentVolume;
    // With no backed-up cells there is nothing to take back, and the surface is left as it is.
    if (!v || (v->backedUpCount == 0 && v->backedUpCells.Count() == 0)) return;
    // The revert has to come first, so that the surface is refreshed from the restored cells and
    // not from the previewed ones.
    v->RevertEdit();
    v->RefreshSurface();
}

namespace {

using comms::cVec3;

// Freeze value of a hidden vertex.
constexpr uint16_t kHidden = 1;

// A cell found by a search, kept with its grid coordinates because GetCell, MarkCellChanged and
// the paint job address cells by coordinates and not by pointer.
struct TouchedCell {
    int32_t x, y, z;
    VoxelCell* cell;
};

inline cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The normal's length carries the freeze value.
void SetFreeze(CellVertex& v, uint16_t value) {
    // The freeze value is stored before the normal is tested, so a vertex with a zero or
    // non-finite normal still gets it.
    v.freeze = value;
    cVec3 n(v.normal[0], v.normal[1], v.normal[2]);
    const float len = n.Length();
    if (!(len > 0) || !std::isfinite(len)) return;
    // Rescales the normal to a length between 1 and 2: freeze 0 gives 1, 65535 gives 2. Dividing
    // by the old length keeps repeated calls from adding up.
    n = n * ((1.0f + float(value) / 65535.0f) / len);
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}

// The volume is tested first, so an entry without one is refused before its branch is looked at.
bool EntryTakesActions(const VolumeInstance& e) { return e.volume && GhostTakesActions(e.branch); }

// The meshed cells of the volume whose boxes lie within radius of the
// centre (volume space).
std::vector<TouchedCell> CellsInSphere(VolumeObject& volume, const cVec3& c, float radius) {
    std::vector<TouchedCell> out;
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh || cell->mesh->vertices.Count() == 0) return;
        const VolumeBox& b = cell->mesh->bounds;
        float d2 = 0;
        if (b.NonEmpty()) {
            for (int k = 0; k < 3; ++k) {
                // Distance from the centre to the box along one axis, 0 when the centre lies
                // between the two sides. For a box from 0 to 8 and a centre (11, 4, -4) the axes
                // give 3, 0 and 4, so d2 is 25 and a radius of 5 just reaches the cell.
                const float e = c[k] < b.min[k] ? b.min[k] - c[k] : c[k] > b.max[k] ? c[k] - b.max[k] : 0;
                d2 += e * e;
            }
        } else {
            // Without usable mesh bounds the cell's own cube in the grid stands in: with an edge
            // of 8, coordinate 2 spans 16 to 24.
            const float e = float(volume.cellEdge);
            for (int k = 0; k < 3; ++k) {
                const float lo = float(k == 0 ? x : k == 1 ? y : z) * e, hi = lo + e;
                const float d = c[k] < lo ? lo - c[k] : c[k] > hi ? c[k] - hi : 0;
                d2 += d * d;
            }
        }
        if (d2 <= radius * radius) out.push_back({x, y, z, cell});
    });
    return out;
}

// The paint layer the operations write, and its record.
struct LayerChoice {
    // An id below 0 means that no layer is current; the dab and the whole-volume operation stop on
    // it.
    int id = -1;
    scene::OneLayerInfo* info = nullptr;
};
LayerChoice CurrentLayer() {
    scene::PaintScene& s = scene::AppScene;
    // The index is rebuilt before the layer is looked up by its id, so the look-up works on the
    // present layers.
    s.RebuildLayerIndex();
    LayerChoice c;
    c.id = s.CurrentLayerId;
    c.info = s.GetLayerById(c.id);
    return c;
}

// Runs the texel operation for the vertex; writes the results back. True
// when something changed.
bool PaintVertex(CellMesh& mesh, int j, const LayerChoice& layer, scene::SurfaceOperation op, const cVec3& world,
                 const cVec3& normal, float penX, float penY, float scale, float radius, float weightedRadius) {
    CellVertex& v = mesh.vertices[j];
    // The entry may be null here. The vertex then starts from colour 0 and specular 0, and
    // GetLayer is asked for an entry only once the operation has changed one of them.
    CellMeshLayer* entry = layer.id >= 0 ? mesh.FindLayer(layer.id) : nullptr;
    scene::GridTexel texel{};
    texel.Freeze = v.freeze;
    scene::TileLayerTexel sample{};
    sample.Depth = 0;
    sample.Colour = entry && j < entry->Colors.Count() ? entry->Colors[j] : 0u;
    sample.Specular = entry && j < entry->Specular.Count() ? uint8_t(entry->Specular[j]) : 0;
    // The copy is what the result is compared with, since the operation writes into sample itself.
    const scene::TileLayerTexel before = sample;
    paint::TexelTarget t;
    t.Tile = &texel;
    // Both pointers lead to the same sample, so an operation that writes Current also changes what
    // it reads through Start.
    t.Current = t.Start = &sample;
    t.Position = world;
    t.Normal = normal;
    t.PenX = penX;
    t.PenY = penY;
    t.Weight = 1;
    t.Layer = layer.info;
    t.Grid = nullptr;
    op(scale, &t, radius, weightedRadius);
    bool changed = false;
    // Just colour and specular are compared and carried back to the layer; a depth left in the
    // sample is dropped.
    if (sample.Colour != before.Colour || sample.Specular != before.Specular) {
        if (!entry) entry = mesh.GetLayer(layer.id);
        if (entry) {
            if (j < entry->Colors.Count()) entry->Colors[j] = sample.Colour;
            if (sample.Specular != before.Specular) {
                // The specular array may be shorter than the vertex array. It is filled with zeros
                // up to the vertex count, so that index j exists and the other added vertices read
                // as 0.
                if (entry->Specular.Count() < mesh.vertices.Count())
                    entry->Specular.AddValues(0u, mesh.vertices.Count() - entry->Specular.Count());
                entry->Specular[j] = sample.Specular;
            }
            changed = true;
        }
    }
    if (texel.Freeze != v.freeze) {
        // The freeze goes through SetFreeze so that the normal's length stays in step with it.
        SetFreeze(v, texel.Freeze);
        changed = true;
    }
    return changed;
}

}  // namespace

// Paints one dab: samples the stroke, finds the cells round the segment from the previous to the
// current point in each visible instance, and runs one paint job per instance. The pick point and
// the current pen are saved and put back at the end.
void ApplyDabToVoxelSurfaces(scene::SurfaceOperation op) {
    if (!CurrentVolume || !op) return;
    const LayerChoice layer = CurrentLayer();
    if (layer.id < 0) return;
    EnsureSurfaceMode(CurrentVolume);
    const cVec3 keepPick = VoxelPickPoint;
    // The frame's dabs along the pointer path, in world space.
    paint::BrushDabList& frame = CursorSamples();
    SampleStrokeDabs(frame, true, true, 0.25f, !frame.HasDabs);
    const paint::StrokeState& st = paint::Stroke;
    // The larger of the two radii covers both ends of a segment whose pen size changes on the way.
    float worldRadius = st.Radius > st.PrevRadius ? st.Radius : st.PrevRadius;
    // Written as a negated comparison so that NaN also falls back to the pen's set radius. The
    // return below comes before the pen is swapped, so it has no pen to restore.
    if (!(worldRadius > 0)) worldRadius = ui::opt::GeneralPen.PenRadius;
    if (!(worldRadius > 0) || !std::isfinite(worldRadius)) return;
    // A random pen of the set for this dab, the current one back after it.
    paint::BasicPenShape* const keepPen = paint::CurrentPen;
    const int keepPenIndex = paint::CurrentPenIndex;
    const std::vector<int> randomPens = paint::RandomPenSet();
    if (randomPens.size() > 1) {
        // The remainder keeps the index inside the set: with 3 pens a random value of 7 picks
        // index 1. A null shape leaves the current pen in place.
        const int pick = randomPens[size_t(RandomShort()) % randomPens.size()];
        if (paint::BasicPenShape* pen = paint::PenShapeAt(pick)) paint::CurrentPen = pen, paint::CurrentPenIndex = pick;
    }
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& entry = VisibleInstances[i];
        if (!EntryTakesActions(entry)) continue;
        VolumeObject& volume = *entry.volume;
        // The cells along the dab's segment, in the entry's space.
        cVec3 a = st.PrevPoint, b = st.CurPoint;
        entry.WorldToInstance(a);
        entry.WorldToInstance(b);
        // A world vector as long as the radius is taken into the instance's space, where its
        // length gives the radius in volume units. Half as much again is added as a margin.
        cVec3 up(0, worldRadius, 0);
        entry.WorldVectorToInstance(up);
        const float r = up.Length() * 1.5f;
        // One sphere about the segment's middle encloses the reach of the whole segment: with ends
        // 10 apart and r = 6 its radius is 11.
        std::vector<TouchedCell> cells = CellsInSphere(volume, (a + b) * 0.5f, r + a.Distance(b) * 0.5f);
        if (cells.empty()) continue;
        // Comes after the test for empty cells, so this loop does not switch a volume that the dab
        // misses.
        EnsureSurfaceMode(&volume);
        DynArray<CellKey> keys;
        for (const TouchedCell& t : cells) keys.Add(CellKey{t.x, t.y, t.z});
        VoxelPaintJob job;
        job.volume = &volume;
        job.instance = entry.transform;
        // The job holds a pointer to the local key list, which therefore has to live until
        // PaintCells returns.
        job.cells = &keys;
        job.layer = layer.id;
        job.layerInfo = layer.info;
        job.paint = op;
        job.segmentLength = st.CurPoint.Distance(st.PrevPoint);
        // With signs of 1 and -1 the product is -1 for an odd number of mirrored axes: (-1, 1, 1)
        // gives -1, (-1, -1, 1) gives 1.
        job.mirrorProduct = st.MirrorSigns.x * st.MirrorSigns.y * st.MirrorSigns.z;
        // An aspect of 0 is replaced by 1, so the pattern scale is not zero.
        job.patternScale = st.StripAspect != 0 ? st.StripAspect : 1.0f;
        job.U = st.FrameX;
        job.N = st.FrameAxis;
        job.V = st.FrameY;
        PaintCells(job);
    }
    paint::CurrentPen = keepPen, paint::CurrentPenIndex = keepPenIndex;
    VoxelPickPoint = keepPick;
}

void ApplyAreaToVoxelSurfaces(scene::SurfaceOperation op, float rx, float ry, float rw, float rh, float areaParam) {
    if (!op) return;
    (void)areaParam;
    const LayerChoice layer = CurrentLayer();
    const int shape = paint::ShapeMode;
    if (shape == 2 || shape == 3 || shape == 5) paint::SelectionShapeBuffer.Build(paint::StrokePointList, false);
    const float scale = scene::AppScene.DisplayScale > 0 ? scene::AppScene.DisplayScale : 1.0f;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& entry = VisibleInstances[i];
        if (!EntryTakesActions(entry)) continue;
        VolumeObject& volume = *entry.volume;
        // Surface mode is requested at the first vertex with a positive mask weight, so a volume
        // outside the shape keeps its mode.
        bool first = true;
        std::vector<TouchedCell> cells;
        ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            if (cell->mesh && cell->mesh->vertices.Count() > 0 && cell->mesh->bounds.NonEmpty())
                cells.push_back({x, y, z, cell});
        });
        for (const TouchedCell& t : cells) {
            const VolumeBox& b = t.cell->mesh->bounds;
            // The box starts inside out, so the first projected corner sets all four limits.
            float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose the corner: k = 5 takes the maximum in x and z and
                // the minimum in y.
                cVec3 p((k & 1) ? b.max[0] : b.min[0], (k & 2) ? b.max[1] : b.min[1], (k & 4) ? b.max[2] : b.min[2]);
                entry.InstanceToWorld(p);
                paint::WorldToScreenClipped(p);
                lo[0] = std::fmin(lo[0], p.x), lo[1] = std::fmin(lo[1], p.y);
                hi[0] = std::fmax(hi[0], p.x), hi[1] = std::fmax(hi[1], p.y);
            }
            // Cells whose projected box misses the rectangle are skipped before GetCell and the
            // vertex loop; a box that only touches the edge stays in.
            if (hi[0] < rx || lo[0] > rx + rw || hi[1] < ry || lo[1] > ry + rh) continue;
            VoxelCell* cell = volume.GetCell(t.x, t.y, t.z, true, true);
            CellMesh& mesh = *cell->mesh;
            bool touched = false;
            for (int j = 0; j < mesh.vertices.Count(); ++j) {
                CellVertex& v = mesh.vertices[j];
                // The lattice point the vertex rounds to is what is projected.
                cVec3 q(std::floor(v.position[0] * 128 + 0.5f) / 128, std::floor(v.position[1] * 128 + 0.5f) / 128,
                        std::floor(v.position[2] * 128 + 0.5f) / 128);
                // The rounding is to steps of 1/128: a coordinate of 0.3 becomes 38/128 = 0.296875
                // before it is projected.
                entry.InstanceToWorld(q);
                // The world position is kept because the projection overwrites q with window
                // coordinates.
                const cVec3 world = q;
                paint::WorldToScreenClipped(q);
                // A z of -1000 is taken as the mark of a point with no usable window position.
                if (q.z == -1000.0f) continue;
                const float weight = paint::MaskShapeValue(q.x, q.y);
                if (!(weight > 0)) continue;
                if (first) {
                    EnsureSurfaceMode(&volume);
                    first = false;
                }
                cVec3 normal(v.normal[0], v.normal[1], v.normal[2]);
                entry.InstanceDirToWorld(normal);
                // The mask weight is passed as a pen of radius 1: a weight of 0.75 gives a pen
                // offset of 0.25 and a weighted radius of 0.75. The call stands before the || so
                // that it runs for each vertex, even after one was touched.
                touched = PaintVertex(mesh, j, layer, op, world * (1.0f / scale), normal, 1 - weight, 0, scale,
                                      1.0f, weight) ||
                          touched;
            }
            if (touched) {
                // Done once per cell after its vertices, so that the composite contains all their
                // new layer values.
                mesh.CompositeLayers();
                volume.MarkCellChanged(t.x, t.y, t.z, true, false);
            }
        }
    }
}

// Runs the operation on whole volumes. A filter of -1 takes the visible volumes of the list, 0 or
// more takes the one at that index if it is visible, and anything lower does nothing.
void ApplyOperationToVoxelObjects(scene::SurfaceOperation op, int volumeFilter) {
    if (!op || volumeFilter < -1) return;
    const LayerChoice layer = CurrentLayer();
    if (layer.id < 0) {
        comms::LogMessage("No current paint layer: the voxel volumes were not painted.");
        return;
    }
    const float scale = scene::AppScene.DisplayScale > 0 ? scene::AppScene.DisplayScale : 1.0f;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        if (volumeFilter >= 0 && i != volumeFilter) continue;
        VolumeObject* v = VolumeList[i];
        // A hidden space is never shown.
        if (!v || !v->visible) continue;
        // Looks for a mesh before the switch to surface mode, so a volume with nothing to paint is
        // not switched.
        bool meshed = false;
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            meshed = meshed || (cell->mesh && cell->mesh->vertices.Count() > 0);
        });
        if (!meshed) continue;
        EnsureSurfaceMode(v);
        // The list is made after the switch, so it holds the cells that have meshes in surface
        // mode.
        std::vector<TouchedCell> cells;
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            if (cell->mesh && cell->mesh->vertices.Count() > 0) cells.push_back({x, y, z, cell});
        });
        // The whole surface under the operation, every vertex at full weight.
        tbb::parallel_for(tbb::blocked_range<size_t>(0, cells.size()), [&](const tbb::blocked_range<size_t>& r) {
            // Each listed cell falls into just one range, so no two tasks write the vertices of
            // the same mesh.
            for (size_t c = r.begin(); c < r.end(); ++c) {
                const TouchedCell& t = cells[c];
                VoxelCell* cell = v->GetCell(t.x, t.y, t.z, false, true, true);
                if (!cell || !cell->mesh) continue;
                CellMesh& mesh = *cell->mesh;
                bool touched = false;
                for (int j = 0; j < mesh.vertices.Count(); ++j) {
                    const CellVertex& vertex = mesh.vertices[j];
                    cVec3 world = Pos(vertex);
                    // The loop goes over volumes and not instances, so the volume's own transform
                    // is used here.
                    v->VolumeToWorld(world);
                    cVec3 normal(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
                    v->VolumeDirToWorld(normal);
                    // Position goes in divided by the display scale, with pen offset 0 and both
                    // radii 1. As in the area operation, the call must stay ahead of the || or
                    // later vertices would be skipped.
                    touched = PaintVertex(mesh, j, layer, op, world * (1.0f / scale), normal, 0, 0, scale, 1.0f, 1.0f) ||
                              touched;
                }
                if (!touched) continue;
                mesh.CompositeLayers();
                v->MarkCellChanged(t.x, t.y, t.z, true, true);
            }
        });
    }
}

namespace {
// Keeps its value between calls; this code changes it only through SetVoxelStrokeAccumulator.
float StrokeAccumulator = 0;
}  // namespace

float VoxelStrokeAccumulator() { return StrokeAccumulator; }
void SetVoxelStrokeAccumulator(float value) { StrokeAccumulator = value; }

void PaintVisibleVoxelSurfaces(scene::SurfaceOperation op, float x, float y, float width, float height,
                               float areaParam) {
    ApplyAreaToVoxelSurfaces(op, x, y, width, height, areaParam);
}

int HideOnVoxelSurfaces(bool unhide) {
    int changedVertices = 0;
    const bool area = paint::ShapeMode != 0;
    if (area) paint::SelectionShapeBuffer.Build(paint::StrokePointList, false);
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& entry = VisibleInstances[i];
        if (!EntryTakesActions(entry)) continue;
        VolumeObject& volume = *entry.volume;
        cVec3 c = VoxelPickPoint;
        entry.WorldToInstance(c);
        // The pen radius is divided by the volume's scale to match the pick point in volume space:
        // 6 at scale 2 becomes 3. A scale of 0 or less counts as 1.
        const float r = ui::opt::GeneralPen.PenRadius / (volume.scale > 0 ? volume.scale : 1.0f);
        std::vector<TouchedCell> cells;
        if (area) {
            ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
                if (cell->mesh && cell->mesh->vertices.Count() > 0) cells.push_back({x, y, z, cell});
            });
        } else {
            // This only narrows the search to nearby cells; the vertices are tested one by one
            // below.
            cells = CellsInSphere(volume, c, r);
        }
        bool volumeChanged = false;
        for (const TouchedCell& t : cells) {
            bool cellChanged = false;
            CellMesh& mesh = *t.cell->mesh;
            for (int j = 0; j < mesh.vertices.Count(); ++j) {
                CellVertex& v = mesh.vertices[j];
                bool passes = false;
                if (area) {
                    cVec3 p = Pos(v);
                    entry.InstanceToWorld(p);
                    paint::WorldToScreenClipped(p);
                    passes = p.z != -1000.0f && paint::MaskShapeValue(p.x, p.y) > 0;
                } else {
                    passes = Pos(v).DistanceSq(c) < r * r;
                }
                if (!passes) continue;
                const bool hidden = v.freeze == kHidden;
                // True when hiding a vertex that is not hidden or showing one that is, so vertices
                // already in the wanted state are neither written nor counted. Hiding replaces any
                // other freeze value: 500 becomes 1, and showing it again gives 0, not 500.
                if (unhide == hidden) {
                    if (!volumeChanged) {
                        EnsureSurfaceMode(&volume);
                        volumeChanged = true;
                    }
                    // The cell is fetched for editing once, ahead of its first written vertex, and
                    // cells without a change are left out.
                    if (!cellChanged) {
                        volume.GetCell(t.x, t.y, t.z, false, true);
                        cellChanged = true;
                    }
                    SetFreeze(v, unhide ? 0 : kHidden);
                    ++changedVertices;
                }
            }
            if (cellChanged) volume.MarkCellChanged(t.x, t.y, t.z, true, false);
        }
    }
    return changedVertices;
}

void VoxelSculptTool::HideUnderPen(bool unhide) { HideOnVoxelSurfaces(unhide); }

}  // namespace voxel
