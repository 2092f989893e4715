// The fill on a voxel surface shown in the paint room: a click where no face
// of the paint model lies fills the connected, similar-coloured part of the
// current volume's surface (colour and specular through the fill's texel
// writer, or the freeze of the vertices).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ClassEngine/bitarray.h"
#include "io/exchange/expand_surface.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/surface_ops.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "voxel/brush/voxel_texel.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cVec3;

namespace {

// One gathered cell with its grid coordinates; the write pass needs the coordinates to ask the
// volume for the cell again and to mark it changed.
struct MeshCell {
    voxel::VoxelCell* cell;
    int32_t x, y, z;
};

// Only a mesh with exactly one id per vertex passes, so the loops below may index vertexIds with
// any vertex index unchecked.
bool HasIds(const voxel::CellMesh& m) { return m.VertexCount() > 0 && m.vertexIds.Count() == m.VertexCount(); }

// The colour the user sees is held in the layer with key -1. Without that layer, or where its
// colour array is too short for vertex j, the answer is the default grey.
uint32_t Displayed(const voxel::CellMesh& m, int j) {
    for (int i = 0; i < m.layers.Count(); ++i)
        if (m.layers[i].Key == -1) return j < m.layers[i].Colors.Count() ? m.layers[i].Colors[j] : voxel::kLayerGrey;
    return voxel::kLayerGrey;
}

}  // namespace

// Works in passes over the gathered cells: find the seed vertex, mark the vertices that pass the
// colour test, collect the triangle edges between them, grow the region from the seed, then write
// cell by cell. Vertices are named by masked id, so copies of one vertex in several cells count as
// one point and the region crosses cell borders.
void FillVoxelSurface(FillTool& tool, const cVec3& pickPoint) {
    scene::PaintScene& s = scene::AppScene;
    s.RebuildLayerIndex();
    voxel::VolumeObject* volume = voxel::CurrentVolume;
    if (!volume) return;
    voxel::EnsureSurfaceMode(volume);
    // The ids must exist before the cells are gathered: a mesh without them is left out of the
    // fill altogether.
    volume->AssignVertexIds();
    // The branch placement of the volume: its first visible instance.
    comms::cMat4 toModel = comms::cMat4::Identity;
    cVec3 p = pickPoint;
    // The search below runs in the volume's own space, so the pick point is brought there by the
    // first visible instance. If there is none, the point stays as given and the placement stays
    // the identity.
    for (int i = 0; i < voxel::VisibleInstances.Count(); ++i) {
        const voxel::VolumeInstance& e = voxel::VisibleInstances[i];
        if (e.volume != volume) continue;
        toModel = e.transform;
        e.WorldToInstance(p);
        break;
    }
    // With the colour difference off, the tolerance is above even the squared distance between
    // black and white bytes, 3 * 255 * 255 = 195075.
    const float tolerance = FillTool::UseColorDiff ? FillTool::ColorDiff : 1048576.0f;
    const bool wand = tool.selects, freezeMode = tool.FillWithFreeze;

    std::vector<MeshCell> cells;
    // The largest id in use; it sizes the neighbour table below.
    uint32_t maxId = 0;
    voxel::ForEachVolumeCell(*volume, [&](voxel::VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh || !HasIds(*c->mesh)) return;
        cells.push_back({c, x, y, z});
        for (int j = 0; j < c->mesh->VertexCount(); ++j)
            maxId = std::max(maxId, c->mesh->vertexIds[j] & voxel::kVertexIdMask);
    });

    // The seed: the vertex nearest to the pick point, closer than sqrt(10).
    int64_t seed = -1;
    uint32_t seedColour = voxel::kLayerGrey;
    // A squared distance. The box test uses a margin of 10 units, wider than the reach of about
    // 3.16, so it drops only cells whose bounds lie too far off. The comparison is strict: of two
    // equally near vertices the first one met stays the seed.
    float best = 10.0f;
    for (const MeshCell& mc : cells) {
        const voxel::CellMesh& m = *mc.cell->mesh;
        const voxel::VolumeBox& b = m.bounds;
        bool overlaps = b.NonEmpty();
        for (int a = 0; a < 3 && overlaps; ++a)
            overlaps = b.min[a] <= p[a] + 10 && b.max[a] >= p[a] - 10;
        if (!overlaps) continue;
        for (int j = 0; j < m.VertexCount(); ++j) {
            const float* q = m.vertices[j].position;
            const float d = (q[0] - p.x) * (q[0] - p.x) + (q[1] - p.y) * (q[1] - p.y) + (q[2] - p.z) * (q[2] - p.z);
            if (d < best) {
                best = d;
                seed = m.vertexIds[j] & voxel::kVertexIdMask;
                seedColour = Displayed(m, j);
            }
        }
    }
    // A click too far from any vertex ends here, before anything in the volume is touched.
    if (seed < 0) return;
    float reference[4];
    UnpackColor(seedColour, reference);
    // Compares a vertex with the seed's displayed colour. It reads the mesh it is given, so it
    // serves both the search and, later, the mesh that is written.
    const auto weightOf = [&](const voxel::CellMesh& m, int j) {
        return io::FillColorWeight(reference, Displayed(m, j), float(m.vertices[j].freeze) / 65535.0f, tolerance,
                                   wand, freezeMode);
    };

    // Candidates, the edges between them, and the region grown from the seed.
    BitArray candidate;
    // One passing copy is enough to make an id a candidate; the write pass tests each copy again
    // with its own weight.
    for (const MeshCell& mc : cells) {
        const voxel::CellMesh& m = *mc.cell->mesh;
        for (int j = 0; j < m.VertexCount(); ++j)
            if (weightOf(m, j) > 0) candidate.Set(int(m.vertexIds[j] & voxel::kVertexIdMask), true);
    }
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (const MeshCell& mc : cells) {
        const voxel::CellMesh& m = *mc.cell->mesh;
        const int n = m.VertexCount();
        for (int t = 0; t + 2 < m.indices.Count(); t += 3)
            for (int k = 0; k < 3; ++k) {
                const int ia = m.indices[t + k], ib = m.indices[t + (k + 1) % 3];
                if (ia >= n || ib >= n) continue;
                const uint32_t a = m.vertexIds[ia] & voxel::kVertexIdMask, b = m.vertexIds[ib] & voxel::kVertexIdMask;
                // Both directions are stored, so that either end finds the other. An edge shared
                // by two triangles is stored twice; the region test skips the repeat.
                if (candidate.Test(int(a)) && candidate.Test(int(b))) {
                    edges.push_back({a, b});
                    edges.push_back({b, a});
                }
            }
    }
    // Sorting puts the neighbours of each vertex side by side, and the running sums turn counts
    // into offsets: those of v are edges first[v] up to first[v + 1]. For the edges 0-1 and 1-2
    // the table is 0, 1, 3, 4, so vertex 1 owns entries 1 and 2.
    std::sort(edges.begin(), edges.end());
    std::vector<uint32_t> first(size_t(maxId) + 2, 0);
    for (const auto& e : edges) ++first[size_t(e.first) + 1];
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    BitArray region;
    // The seed enters without a test. If its id is no candidate it has no edges, and the weight
    // test of the write pass then rejects it.
    std::vector<uint32_t> queue{uint32_t(seed)};
    region.Set(int(seed), true);
    size_t head = 0;
    while (head < queue.size()) {
        const uint32_t v = queue[head++];
        for (uint32_t k = first[v]; k < first[size_t(v) + 1]; ++k) {
            const uint32_t w = edges[k].second;
            if (region.Test(int(w))) continue;
            region.Set(int(w), true);
            queue.push_back(w);
        }
        // Drops the part already visited from time to time, so the queue does not grow to the size
        // of the whole region.
        if (head > 8192) {
            queue.erase(queue.begin(), queue.begin() + long(head));
            head = 0;
        }
    }

    // The writes, cell by cell.
    const int layerId = s.CurrentLayerId;
    scene::OneLayerInfo* layer = s.GetLayerById(layerId);
    const float scale = s.DisplayScale > 0 ? s.DisplayScale : 1.0f;
    const bool specularOn = ui::opt::EnableChannels[3];
    FillContext.FreezeMode = freezeMode;
    bool anyCell = false;
    for (const MeshCell& mc : cells) {
        const voxel::CellMesh& look = *mc.cell->mesh;
        bool holds = false;
        // Cells without a region vertex are skipped before GetCell, so they are neither fetched
        // for writing nor given the layer.
        for (int j = 0; j < look.VertexCount() && !holds; ++j)
            holds = region.Test(int(look.vertexIds[j] & voxel::kVertexIdMask));
        if (!holds) continue;
        // From here on the returned cell's mesh is used, not the gathered one: counts, ids and
        // layers are all read from it again.
        voxel::VoxelCell* cell = volume->GetCell(mc.x, mc.y, mc.z, true, true, false);
        if (!cell || !cell->mesh) continue;
        voxel::CellMesh& m = *cell->mesh;
        const int n = m.VertexCount();
        if (!m.GetLayer(layerId)) continue;
        if (m.auxiliary.Count() < n) m.auxiliary.AddValues(0u, n - m.auxiliary.Count());
        voxel::CellMeshLayer* E = m.FindLayer(layerId);
        // Without a value per vertex the specular result would have no slot to go to and would be
        // dropped below.
        if (specularOn && E && E->Specular.Count() == 0) E->Specular.AddValues(0u, n);
        E = m.FindLayer(layerId);
        if (!E) continue;
        bool written = false;
        voxel::VoxelTexel texel(layer);
        scene::GridTexel& freeze = texel.freeze;
        scene::TileLayerTexel &current = texel.current, &start = texel.start;
        voxel::VoxelPaintVertex& extras = texel.extras;
        TexelTarget& t = texel.t;
        t.Face = -1;
        for (int j = 0; j < n; ++j) {
            if (!region.Test(int(m.vertexIds[j] & voxel::kVertexIdMask))) continue;
            voxel::CellVertex& v = m.vertices[j];
            const float w = weightOf(m, j);
            if (!(w > 0)) continue;
            cVec3 world(v.position[0], v.position[1], v.position[2]);
            voxel::TransformPoint(toModel, world);
            // The writers get the opposite of the stored normal, turned by the matrix without its
            // translation. It is normalised afterwards because a stored normal is not of unit
            // length: its length carries the freeze, as set at the end of this loop.
            cVec3 normal(-v.normal[0], -v.normal[1], -v.normal[2]);
            const float* M = toModel.m;
            normal = cVec3(normal.x * M[0] + normal.y * M[4] + normal.z * M[8],
                           normal.x * M[1] + normal.y * M[5] + normal.z * M[9],
                           normal.x * M[2] + normal.y * M[6] + normal.z * M[10]);
            normal.NormalizeOr(cVec3(0, 0, 0));
            const uint32_t colour = j < E->Colors.Count() ? E->Colors[j] : (layerId == 0 ? voxel::kLayerGrey : 0u);
            // Before the write, current and start hold the same state, taken from the edited layer
            // and not from the displayed colour.
            current.Depth = start.Depth = 0;
            current.Colour = start.Colour = colour;
            current.Specular = start.Specular = uint8_t(j < E->Specular.Count() ? E->Specular[j] & 0xFFu : 0u);
            extras.previousColour = colour;
            extras.displayedColour = Displayed(m, j);
            texel.LoadVertex(m, j, volume);
            // The colour writer multiplies positions by the display scale, so it is divided out
            // here.
            t.Position = world / scale;
            t.Normal = normal;
            t.PenX = t.PenY = 0;
            t.Weight = w;
            if (freezeMode) {
                // Amounts are in 16-bit steps. A degree of 0.5 gives 32767; with a weight of 0.5 a
                // vertex at 60000 is clamped to 65535 when adding and drops to 43616 when
                // subtracting.
                float value = std::trunc(FillTool::FreezeDegree * 65535.0f);
                if (GlobalModificator* mod = ActiveFillModificator) {
                    const float zero[2] = {0, 0};
                    float f = float(v.freeze) / 65535.0f;
                    mod->ModifyFreeze(f, mod->Evaluate(world, normal, zero));
                    value = std::trunc(f * 65535.0f);
                }
                const float old = float(v.freeze);
                const float nf = std::trunc(tool.subtracts ? old - value * w : old + value * w);
                freeze.Freeze = uint16_t(std::clamp(nf, 0.0f, 65535.0f));
            } else {
                // Both strengths are 1, so the region weight acts through the target's Weight
                // alone.
                FillTexelColor(1, &t, 1, 1);
            }
            if (j < E->Colors.Count()) E->Colors[j] = current.Colour;
            // Only the low byte is the specular value; the other three bytes are kept.
            if (j < E->Specular.Count()) E->Specular[j] = (E->Specular[j] & ~0xFFu) | current.Specular;
            v.freeze = freeze.Freeze;
            cVec3 nv(v.normal[0], v.normal[1], v.normal[2]);
            nv.NormalizeOr(nv);
            // The normal's length stores the freeze: 1 for an unfrozen vertex, 2 for a fully
            // frozen one. It has to be rewritten whenever the freeze is.
            nv = nv * (1.0f + float(v.freeze) / 65535.0f);
            v.normal[0] = nv.x, v.normal[1] = nv.y, v.normal[2] = nv.z;
            written = true;
        }
        m.SyncColorLayers();
        if (written) {
            volume->MarkCellChanged(mc.x, mc.y, mc.z, true, false);
            anyCell = true;
        }
    }
    // One undo step covers the whole click, and none is written when no vertex changed.
    if (anyCell) voxel::WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
}

}  // namespace paint
