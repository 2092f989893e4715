// Smoothing of the painted vertex colours of the current paint layer round a
// point, on one volume and under the current dab on every visible volume.
#include <algorithm>
#include <cmath>
#include <vector>

#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/octree_descent.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {

namespace {

// Shortest edge length the weights divide by.
constexpr float kMinEdge = 0.1f;

struct ColourEdge {
    uint32_t neighbour;  // its slot among the gathered vertices
    float length;
};

// One gathered vertex before the smoothing.
struct VertexColours {
    float distance;   // to the centre
    float colour[4];  // rgb premultiplied by alpha, alpha
    float second[4];  // the second value, when it has one
    bool hasSecond;
};

inline comms::cVec3 Pos(const CellVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// The mesh cells of the volume whose octree boxes lie within radius of the
// centre, each with a mesh that has vertices.
void CollectCellsInSphere(CellTriSet& set, const comms::cVec3& c, float radius, VolumeObject& volume) {
    set.volume = &volume;
    DynArray<CellKey> found;
    DescendOctree(
        volume,
        [&](const VolumeBox& b) {
            float d2 = 0;
            for (int k = 0; k < 3; ++k) {
                const float e = c[k] < b.min[k] ? b.min[k] - c[k] : c[k] > b.max[k] ? c[k] - b.max[k] : 0;
                d2 += e * e;
            }
            return d2 <= radius * radius;
        },
        true, -1, found);
    for (int n = 0; n < found.Count(); ++n) {
        VoxelCell* cell = volume.FindCell(found[n].x, found[n].y, found[n].z);
        if (cell && cell->mesh && cell->mesh->vertices.Count() > 0)
            set.cells.Add(CellSetEntry{cell, found[n].x, found[n].y, found[n].z});
    }
}

// The paint layer whose colours the smoothing works on: the scene's current
// layer while the layer index knows it, else none (-1).
int CurrentColourLayer() {
    scene::PaintScene& s = scene::AppScene;
    s.RebuildLayerIndex();
    const int id = s.CurrentLayerId;
    if (id < 0 || id >= s.LayerIndex.Count() || s.LayerIndex[id] < 1) return -1;
    return id;
}

}  // namespace

void VolumeObject::SmoothColors(float cx, float cy, float cz, float R, float e) {
    if (!(R > 0) || !std::isfinite(R) || !std::isfinite(e)) return;
    const int key = CurrentColourLayer();
    if (key < 0) return;
    const comms::cVec3 centre(cx, cy, cz);
    CellTriSet set;
    CollectCellsInSphere(set, centre, R, *this);
    if (set.Count() == 0) return;
    AssignVertexIds();

    // Per vertex of the gathered cells (cell i from offset[i]): its distance
    // to the centre, its premultiplied colour and its second value unpacked,
    // and the new values; kept from call to call (main thread only).
    static std::vector<size_t> offsetScratch;
    static std::vector<VertexColours> vertexScratch;
    static std::vector<uint32_t> newColourScratch, newSpecularScratch;
    offsetScratch.assign(size_t(set.Count()) + 1, 0);
    for (int i = 0; i < set.Count(); ++i)
        offsetScratch[size_t(i) + 1] = offsetScratch[size_t(i)] + size_t(set.cells[i].cell->mesh->vertices.Count());
    vertexScratch.resize(offsetScratch.back());
    newColourScratch.resize(offsetScratch.back());
    newSpecularScratch.resize(offsetScratch.back());

    // The copies of a vertex in several cells share its id: each id gets one
    // slot, and the edges of all its copies are listed under that slot
    // (counted first, then filled in place).
    static UniHash<uint32_t, uint32_t> slotOfId;
    static std::vector<uint32_t> slotScratch, edgeStart;
    static std::vector<ColourEdge> edgeList;
    const int64_t vertexCount = int64_t(offsetScratch.back());
    const uint32_t buckets = uint32_t(std::min<int64_t>(std::max<int64_t>(300 * int64_t(set.Count()) + 1, vertexCount + 1), 0x3FFFFFFF));
    slotOfId.Clear();
    if (slotOfId.BucketCount() < buckets || slotOfId.BucketCount() > 4 * buckets) slotOfId.Rehash(int(buckets));
    slotScratch.resize(offsetScratch.back());
    uint32_t slots = 0;
    std::vector<CellMeshLayer*> layers(size_t(set.Count()), nullptr);
    for (int i = 0; i < set.Count(); ++i) {
        const CellSetEntry& c = set.cells[i];
        GetCell(c.x, c.y, c.z, false, true);
        CellMesh* mesh = c.cell->mesh;
        CellMeshLayer* layer = mesh->FindLayer(key);
        if (!layer) continue;
        const int n = mesh->vertices.Count();
        if (mesh->vertexIds.Count() < n || layer->Colors.Count() < n) continue;
        layers[size_t(i)] = layer;
        const size_t base = offsetScratch[size_t(i)];
        for (int j = 0; j < n; ++j) {
            VertexColours& v = vertexScratch[base + size_t(j)];
            v.distance = centre.Distance(Pos(mesh->vertices[j]));
            paint::UnpackColor(layer->Colors[j], v.colour);
            const float a = v.colour[3];
            v.colour[0] *= a, v.colour[1] *= a, v.colour[2] *= a;
            v.hasSecond = j < layer->Specular.Count();
            if (v.hasSecond) paint::UnpackColor(layer->Specular[j], v.second);
            const uint32_t id = mesh->vertexIds[j] & kVertexIdMask;
            const uint32_t* slot = slotOfId.Get(id);
            slotScratch[base + size_t(j)] = slot ? *slot : slots;
            if (!slot) slotOfId.Add(id, slots++);
        }
    }
    // Every corner inside the radius lists the next corner of its triangle.
    auto forEachEdge = [&](auto&& visit) {
        for (int i = 0; i < set.Count(); ++i) {
            if (!layers[size_t(i)]) continue;
            const CellMesh* mesh = set.cells[i].cell->mesh;
            const int n = mesh->vertices.Count();
            const size_t base = offsetScratch[size_t(i)];
            const int cornerCount = mesh->indices.Count() / 3 * 3;
            const uint16_t* tri = mesh->indices.Data();
            for (int t = 0; t < cornerCount; t += 3)
                for (int k = 0; k < 3; ++k) {
                    const int a = tri[t + k], b = tri[t + (k + 1) % 3];
                    if (a >= n || b >= n || !(vertexScratch[base + size_t(a)].distance < R)) continue;
                    visit(*mesh, base, a, b);
                }
        }
    };
    edgeStart.assign(size_t(slots) + 1, 0);
    forEachEdge([&](const CellMesh&, size_t base, int a, int) { ++edgeStart[slotScratch[base + size_t(a)] + 1]; });
    for (uint32_t k = 0; k < slots; ++k) edgeStart[k + 1] += edgeStart[k];
    edgeList.resize(edgeStart[slots]);
    forEachEdge([&](const CellMesh& mesh, size_t base, int a, int b) {
        float len = Pos(mesh.vertices[a]).Distance(Pos(mesh.vertices[b]));
        if (!(len >= kMinEdge)) len = kMinEdge;  // also for NaN positions
        // edgeStart[slot] walks forward while filling and is put back below.
        edgeList[edgeStart[slotScratch[base + size_t(a)]]++] = ColourEdge{uint32_t(base + size_t(b)), len};
    });
    for (uint32_t k = slots; k > 0; --k) edgeStart[k] = edgeStart[k - 1];
    edgeStart[0] = 0;

    // The new values, every vertex smoothed from the old ones.
    for (int i = 0; i < set.Count(); ++i) {
        CellMesh* mesh = set.cells[i].cell->mesh;
        CellMeshLayer* layer = layers[size_t(i)];
        if (!layer) continue;
        const int n = mesh->vertices.Count();
        const size_t base = offsetScratch[size_t(i)];
        uint32_t* outC = newColourScratch.data() + base;
        uint32_t* outB = newSpecularScratch.data() + base;
        for (int j = 0; j < n; ++j) {
            const VertexColours& own = vertexScratch[base + size_t(j)];
            outC[size_t(j)] = layer->Colors[j];
            outB[size_t(j)] = own.hasSecond ? layer->Specular[j] : 0u;
            const float r = own.distance;
            if (!(r < R)) continue;
            const float q = 1 - (r / R) * (r / R);
            const float w = e * q * q;
            float sum[4] = {0, 0, 0, 0}, sumB[4] = {0, 0, 0, 0};
            float W = 0, S = 0;
            const uint32_t slot = slotScratch[base + size_t(j)];
            for (uint32_t at = edgeStart[slot]; at < edgeStart[slot + 1]; ++at) {
                const ColourEdge* edge = &edgeList[at];
                const float t = w / edge->length;
                const VertexColours& u = vertexScratch[edge->neighbour];
                for (int k = 0; k < 4; ++k) sum[k] += u.colour[k] * t;
                if (u.hasSecond)
                    for (int k = 0; k < 4; ++k) sumB[k] += u.second[k] * t;
                W += t;
                S += 1 / edge->length;
            }
            const float D = (1 - w) * S;
            for (int k = 0; k < 4; ++k) sum[k] += own.colour[k] * D;
            if (own.hasSecond)
                for (int k = 0; k < 4; ++k) sumB[k] += own.second[k] * D;
            W += D;
            if (!(W > 0)) continue;
            const float alpha = sum[3] / W;
            float rgb[3] = {sum[0] / W, sum[1] / W, sum[2] / W};
            if (alpha > 0)
                for (float& c : rgb) c /= alpha;
            outC[size_t(j)] = paint::PackColor(rgb[0], rgb[1], rgb[2], alpha);
            outB[size_t(j)] = paint::PackColor(sumB[0] / W, sumB[1] / W, sumB[2] / W, sumB[3] / W);
        }
    }

    const bool writeColour = ui::opt::EnableChannels[1];
    const bool writeB = ui::opt::EnableChannels[3];
    for (int i = 0; i < set.Count(); ++i) {
        CellMeshLayer* layer = layers[size_t(i)];
        if (!layer) continue;
        const CellSetEntry& c = set.cells[i];
        CellMesh* mesh = c.cell->mesh;
        MarkCellChanged(c.x, c.y, c.z, false, false);
        const int n = mesh->vertices.Count();
        for (int j = 0; j < n; ++j) {
            if (writeColour) layer->Colors[j] = newColourScratch[offsetScratch[size_t(i)] + size_t(j)];
            const uint32_t b = newSpecularScratch[offsetScratch[size_t(i)] + size_t(j)];
            if (writeB && (j < layer->Specular.Count() || b != 0)) {
                if (layer->Specular.Count() < n) layer->Specular.AddValues(0u, n - layer->Specular.Count());
                layer->Specular[j] = b;
            }
        }
        mesh->SyncColorLayers();
    }
    // A very large neighbourhood gives its memory back instead of keeping it.
    if (vertexCount > (1 << 20)) {
        slotOfId.Free();
        std::vector<uint32_t>().swap(slotScratch);
        std::vector<uint32_t>().swap(edgeStart);
        std::vector<ColourEdge>().swap(edgeList);
        std::vector<uint32_t>().swap(newColourScratch);
        std::vector<uint32_t>().swap(newSpecularScratch);
        std::vector<VertexColours>().swap(vertexScratch);
    }
}

void SmoothColorsOnVisibleVolumes() {
    float strength = paint::SmoothDegree;
    if (paint::SmoothFollowsPressure) strength *= paint::PenPressure;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& entry = VisibleInstances[i];
        if (!entry.volume) continue;
        comms::cVec3 p = paint::Stroke.CurPoint;
        entry.WorldToInstance(p);
        comms::cVec3 up(0, paint::Stroke.Radius, 0);
        entry.WorldVectorToInstance(up);
        entry.volume->SmoothColors(p.x, p.y, p.z, up.Length(), strength);
    }
}

void SmoothVoxelSurfaceUnderPen() { SmoothColorsOnVisibleVolumes(); }

}  // namespace voxel
