// The per-cell job of the voxel paint stroke: every vertex of a cell mesh
// under the stroke is handed to the pen's per-point paint function as a
// texel record, and the results are written back into the current layer's
// vertex colours.
#include <algorithm>
#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/strokes/symmetry_clip.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "ui/options/option_values.h"
#include "voxel/core/parallel.h"
#include "voxel/brush/voxel_texel.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"

namespace voxel {

// PaintCells fills this before the parallel run, and the per-cell jobs only read it. The cell list
// is held by pointer, so it must outlive the run.
VoxelPaintJob PaintJob;

// Gives null for a missing mesh or key. The pointer leads into the layer array, so it goes stale
// when the entries move.
const CellMeshLayer* LayerEntryOf(const CellMesh* mesh, int32_t key) {
    if (!mesh) return nullptr;
    for (int i = 0; i < mesh->layers.Count(); ++i)
        if (mesh->layers[i].Key == key) return &mesh->layers[i];
    return nullptr;
}

// The record points into this object's own members, so one texel can be reloaded for vertex after
// vertex without wiring it again, as long as it stays in place.
VoxelTexel::VoxelTexel(scene::OneLayerInfo* layer) {
    t.Tile = &freeze;
    t.Current = &current;
    t.Start = &start;
    t.Layer = layer;
    t.Voxel = &extras;
}

void VoxelTexel::LoadVertex(CellMesh& mesh, int j, VolumeObject* volume) {
    const CellVertex& v = mesh.vertices[j];
    extras.position = comms::cVec3(v.position[0], v.position[1], v.position[2]);
    // Rounds to the nearest 1/128 of a unit, for negative positions too: 1.5 gives 192, and -0.3
    // gives floor(-37.9) = -38.
    for (int a = 0; a < 3; ++a) extras.lattice[a] = int32_t(std::floor(128.0f * v.position[a] + 0.5f));
    extras.freeze = v.freeze;
    extras.vertex = j;
    extras.auxiliary = &mesh.auxiliary[j];
    extras.mesh = &mesh;
    extras.volume = volume;
    freeze.Freeze = v.freeze;
}

void VoxelTexel::LoadColours(uint32_t colour, uint32_t specular, const CellMeshLayer* previous,
                             const CellMeshLayer* shown, int j, int32_t layer) {
    // A vertex without an earlier entry starts from grey on layer 0 and from 0 on other layers.
    // The displayed colour below falls back to grey whatever the layer.
    extras.previousColour =
        previous && j < previous->Colors.Count() ? previous->Colors[j] : (layer == 0 ? kLayerGrey : 0u);
    extras.previousSpecular = previous && j < previous->Specular.Count() ? previous->Specular[j] & 0xFFu : 0u;
    extras.displayedColour = shown && j < shown->Colors.Count() ? shown->Colors[j] : kLayerGrey;
    current.Depth = start.Depth = 0;
    current.Colour = colour;
    current.Specular = uint8_t(specular & 0xFFu);
    start.Colour = extras.previousColour;
    start.Specular = uint8_t(extras.previousSpecular);
}

void PaintCellVertices(int cellIndex) {
    const VoxelPaintJob& job = PaintJob;
    if (!job.volume || !job.cells || cellIndex < 0 || cellIndex >= job.cells->Count() || !job.paint) return;
    const CellKey key = (*job.cells)[cellIndex];
    VoxelCell* cell = job.volume->GetCell(key.x, key.y, key.z, false, true, true);
    if (!cell || !cell->mesh || cell->mesh->VertexCount() == 0) return;
    CellMesh& mesh = *cell->mesh;
    const int n = mesh.VertexCount();
    CellMeshLayer* E = mesh.GetLayer(job.layer);
    if (!E) return;
    // The pre-edit copy's entries give the previous and the displayed colours.
    const CellMesh* before = cell->backup && cell->backup->mesh && cell->backup->mesh->layers.Count() > 0
                                 ? cell->backup->mesh
                                 : nullptr;
    const CellMeshLayer* previous = LayerEntryOf(before, job.layer);
    // With a usable backup, its first entry is the displayed colour; otherwise the live mesh's
    // entry with key -1 serves.
    const CellMeshLayer* shown = before ? &before->layers[0] : LayerEntryOf(&mesh, -1);
    const bool specularOn = ui::opt::EnableChannels[3];
    // LoadVertex takes the address of each vertex's auxiliary value, so the array has to reach
    // full length before the loop.
    if (mesh.auxiliary.Count() < n) mesh.auxiliary.AddValues(0u, n - mesh.auxiliary.Count());
    if (specularOn && E->Specular.Count() == 0) E->Specular.AddValues(0u, n);
    // GetLayer may have moved the entries: look the current one up again.
    E = mesh.FindLayer(job.layer);
    if (!E) return;

    const paint::StrokeState& st = paint::Stroke;
    const paint::SymmetryClipPlane& clip = paint::SymmetryClip;
    const bool variation =
        paint::AllowDepthVariation || paint::AllowOpacityVariation || paint::AllowSpecularVariation;
    VoxelTexel texel(job.layerInfo);
    scene::GridTexel& freeze = texel.freeze;
    scene::TileLayerTexel& current = texel.current;
    VoxelPaintVertex& extras = texel.extras;
    paint::TexelTarget& t = texel.t;
    for (int j = 0; j < n; ++j) {
        CellVertex& v = mesh.vertices[j];
        const uint32_t colour = j < E->Colors.Count() ? E->Colors[j] : E->DefaultColour();
        const uint32_t spec = j < E->Specular.Count() ? E->Specular[j] : 0u;
        texel.LoadVertex(mesh, j, job.volume);
        texel.LoadColours(colour, spec, previous, shown, j, job.layer);
        comms::cVec3 world = extras.position;
        TransformPoint(job.instance, world);
        comms::cVec3 normal(v.normal[0], v.normal[1], v.normal[2]);
        // Only the 3x3 part of the instance matrix is applied, as a direction must not pick up the
        // translation.
        const float* m = job.instance.m;
        normal = comms::cVec3(normal.x * m[0] + normal.y * m[4] + normal.z * m[8],
                              normal.x * m[1] + normal.y * m[5] + normal.z * m[9],
                              normal.x * m[2] + normal.y * m[6] + normal.z * m[10]);
        normal.NormalizeOr(comms::cVec3(0, 0, 0));
        t.Position = world;
        t.Normal = normal;
        t.PenX = t.PenY = t.StripS = t.StripT = 0;
        t.Weight = 1;
        // The clip test uses the volume position times the volume's scale, not the instance's
        // world position. A skipped vertex still reaches the write-back below, where its colour
        // and specular go back as they were loaded.
        bool skipped = clip.Active && (extras.position * job.volume->scale - clip.BrushCentre).Dot(clip.Normal) > 0;
        if (!skipped) {
            if (st.DirectPoints) {
                extras.radius = st.Radius;
                job.paint(1.0f, &t, st.Radius, st.Radius);
            } else {
                float tt = 1;
                const comms::cVec3 off = paint::GetStrokeOffset(world, tt);
                tt = std::clamp(tt, 0.0f, 1.0f);
                const float r = paint::RadiusAt(tt, true);
                // Pressure runs linearly over the segment: from 0.4 to 0.8, tt = 0.5 gives 0.6.
                // With variation on, a radius of 10 is then passed on as 6, while the pen
                // coordinates are still divided by the full 10.
                const float p = st.PrevPressure + (paint::PenPressure - st.PrevPressure) * tt;
                extras.radius = variation ? r * p : r;
                if (r > 0) {
                    float x = job.U.Dot(off) / r, y = job.V.Dot(off) / r;
                    const float z = job.N.Dot(off) / r, q = 1 - z * z;
                    // z is the height off the pen plane in radii, so points a full radius or more
                    // away get no paint. Dividing by q narrows the pen's footprint with height: at
                    // z = 0.5, q is 0.75 and x = 0.6 becomes 0.8.
                    if (q > 0) {
                        x /= q, y /= q;
                        t.PenX = x, t.PenY = y;
                        if (paint::CurrentStrip && st.Radius > 0 && job.patternScale != 0) {
                            const comms::cVec3 d = paint::StrokeDirectionAt(tt);
                            // Distance along the stroke in radii, divided by the pattern scale.
                            // Halfway along a segment of 20 with radius 5, scale 2 and no offset
                            // along d, it is 10 / 5 / 2 = 1, plus the strip offset.
                            t.StripS = (tt * job.segmentLength + d.Dot(off)) / st.Radius / job.patternScale +
                                       st.StripOffset;
                            // The sideways offset in radii; a negative mirrorProduct flips its
                            // sign.
                            t.StripT = comms::cVec3::Cross(d, job.N).Dot(off) * job.mirrorProduct / r;
                        }
                        t.Weight = st.PrevPressureScale + (st.PressureScale - st.PrevPressureScale) * tt;
                        job.paint(1.0f, &t, extras.radius, extras.radius * q);
                    }
                }
            }
        }
        if (j < E->Colors.Count()) E->Colors[j] = current.Colour;
        // Only the low byte is the painted specular, and the upper 24 bits must survive:
        // 0x12345678 painted with 0xFF becomes 0x123456FF.
        if (j < E->Specular.Count()) E->Specular[j] = (E->Specular[j] & ~0xFFu) | current.Specular;
        // The mask goes in first because the normal's new length is worked out from v.freeze
        // below.
        v.SetMaskValue(freeze.Freeze);
        comms::cVec3 nv(v.normal[0], v.normal[1], v.normal[2]);
        nv.NormalizeOr(nv);
        // The normal's length carries the freeze value: 1 for 0 and 2 for 65535. It is brought
        // back to unit length first, so repeated strokes do not stretch it further.
        nv = nv * (1.0f + float(v.freeze) / 65535.0f);
        v.normal[0] = nv.x, v.normal[1] = nv.y, v.normal[2] = nv.z;
    }
    mesh.CompositeLayers();
}

void PaintCells(const VoxelPaintJob& job) {
    PaintJob = job;
    if (!job.cells) return;
    ParallelColourPasses.fetch_add(1);
    // The jobs read the shared PaintJob, so it is set before they start. ParallelColourPasses
    // stays raised for the length of this call.
    ParallelForRange(0, job.cells->Count(), [](int i) { PaintCellVertices(i); });
    ParallelColourPasses.fetch_sub(1);
    // Cells are marked in this plain loop instead of in the jobs. A listed cell that exists is
    // marked even if its job returned early, and keys without a cell are passed over.
    for (int i = 0; i < job.cells->Count(); ++i) {
        const CellKey& k = (*job.cells)[i];
        if (job.volume->FindCell(k.x, k.y, k.z)) job.volume->MarkCellChanged(k.x, k.y, k.z, true, false);
    }
}

}  // namespace voxel
