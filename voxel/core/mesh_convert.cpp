// Cell meshes appended to welded triangle meshes, the boolean engine's copy
// of a volume surface, polygon meshes written into volumes, open meshes
// thickened into shells and quad meshes smoothed.
#include "voxel/core/mesh_convert.h"

#include <new>
#include <vector>

#include "ClassEngine/hooks.h"
#include "ClassEngine/unihash.h"
#include "comms/io/polymesh.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

// Local output indices of one mesh's vertices: 512 inline, more on the heap.
class IndexMap {
public:
    // The 513th index copies the inline ones to the heap once. From then on the heap holds the
    // complete list, so a lookup reads one place only.
    void Add(int32_t v) {
        if (count_ < kInline) {
            inline_[count_++] = v;
            return;
        }
        if (heap_.empty()) heap_.assign(inline_, inline_ + kInline);
        heap_.push_back(v);
        ++count_;
    }
    int32_t operator[](int i) const { return heap_.empty() ? inline_[i] : heap_[size_t(i)]; }

private:
    static constexpr int kInline = 512;
    int32_t inline_[kInline];
    std::vector<int32_t> heap_;
    int count_ = 0;
};

// Channel i counts from the lowest byte: for 0x80FF0000, channel 3 is 128 / 255 = 0.502 and
// channel 2 is 1.
float Byte(uint32_t c, int i) { return float((c >> (8 * i)) & 0xFFu) / 255.0f; }

}  // namespace

// First gives every vertex of the cell an output index, found through the weld table or newly
// appended, then writes the triangles through that map. The weld table lives in `out`, so cells
// appended by separate calls join along their common border.
void AppendCellMesh(VolumeObject*, int32_t x, int32_t y, int32_t z, CellMesh** slot, ExtractedMesh& out,
                    const comms::cMat4& m, DynArray<int32_t>* list) {
    if (!slot || !*slot) return;
    const CellMesh& mesh = **slot;
    const bool mirror = IsMirroring(m);
    const int n = mesh.vertices.Count();
    // Ids count only when every vertex has one.
    const bool withIds = mesh.vertexIds.Count() > 0 && mesh.vertexIds.Count() >= n;
    UniHash<UniKey2, int32_t>& weld = out.WeldTable();
    const CellMeshLayer* first = mesh.layers.Count() > 0 ? &mesh.layers[0] : nullptr;
    IndexMap map;
    for (int i = 0; i < n; ++i) {
        const CellVertex& v = mesh.vertices[i];
        bool keyed = true;
        UniKey2 key;
        if (withIds) {
            key = UniKey2(mesh.vertexIds[i] & kVertexIdMask, 0);
        } else if (OnLatticeEdge(v.edgeCode)) {
            const int e = v.edgeCode;
            // The code is ex + 9 ey + 81 ez + 729 axis. Code 998 is the edge (8, 2, 3) on axis 1;
            // in cell x = 0 its world x is 8, and the next cell sees the same edge at local 0,
            // again 0 + 8 = 8. The equal keys weld the two vertices.
            key = LatticeEdgeKey(e % 9 + 8 * x, e / 9 % 9 + 8 * y, e / 81 % 9 + 8 * z, e / 729);
        } else {
            keyed = false;
        }
        int32_t index;
        // A vertex without a key skips the lookup and gets a new output vertex.
        if (const int32_t* found = keyed ? weld.Get(key) : nullptr) {
            index = *found;
        } else {
            comms::cVec3 p(v.position[0], v.position[1], v.position[2]);
            TransformPoint(m, p);
            index = out.positions.Add(p);
            if (keyed) weld.PushFront(key, index);
            // Runs for new vertices only, which keeps the colours parallel to the positions as
            // long as withColours stays the same for all cells of one mesh. A welded vertex keeps
            // the colour and weights of the cell that brought it first.
            if (out.withColours) {
                uint32_t colour = kLayerGrey;
                if (first) colour = i < first->Colors.Count() ? first->Colors[i] : first->DefaultColour();
                out.colours.Add(colour);
                if (out.layerMap) {
                    // Starts at 1 because layer 0 has already supplied the vertex colour.
                    for (int l = 1; l < mesh.layers.Count(); ++l) {
                        const CellMeshLayer& layer = mesh.layers[l];
                        const int32_t* mapped = out.layerMap->Get(uint32_t(layer.Key));
                        if (!mapped || *mapped == -1) continue;
                        // A layer with too few colours counts as 0 here. Its record is still
                        // written, with weight 0.
                        const uint32_t c = i < layer.Colors.Count() ? layer.Colors[i] : 0u;
                        ExtractedLayerWeight w{};
                        w.vertex = index + out.indexBase;
                        w.one = 1;
                        if (*mapped >= 0) {
                            w.layer = *mapped;
                            w.weight = Byte(c, 3);
                        } else {
                            // Undoes the -(i + 2) coding of the map: -5 gives 5 - 2 = 3.
                            w.layer = -*mapped - 2;
                            // The difference of channels 2 and 0, scaled by channel 3, so the
                            // weight may be negative. 0x80FF0000 gives (1 - 0) * 0.502.
                            w.weight = (Byte(c, 2) - Byte(c, 0)) * Byte(c, 3);
                        }
                        out.layerWeights.Add(w);
                    }
                }
            }
        }
        // Welded vertices are entered too, since the map is read by the vertex number within the
        // cell.
        map.Add(index);
        if (list) list->Add(index);
    }
    const int triangles = mesh.indices.Count() / 3;
    for (int k = 0; k < triangles; ++k) {
        // A mirroring matrix turns the surface inside out, so the corners are read backwards. The
        // triangles are as well, which makes the output the exact reverse: (0,1,2) (2,1,3) becomes
        // (3,1,2) (2,1,0).
        const int t = mirror ? triangles - 1 - k : k;
        const int c[3] = {mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]};
        if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
        for (int j = 0; j < 3; ++j) out.indices.Add(map[c[mirror ? 2 - j : j]]);
    }
}

// ---------------------------------------------------------------------------
// The boolean engine's copy of the surface

bool VolumeObject::ExportToCsgMesh(const comms::cMat4& m, CsgMesh& csg, bool flip, int32_t offset) {
    // Has to come first, as the passes below read the ids.
    AssignVertexIds();
    // The array covers the ids the meshes hold; the volume's counter is
    // raised to the largest of them as well.
    int64_t largest = -1;
    CellTable::Iterator it;
    cells.Begin(it);
    while (VoxelCell** slot = cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh) continue;
        for (int i = 0; i < mesh->vertexIds.Count(); ++i) {
            const int64_t id = mesh->vertexIds[i] & kVertexIdMask;
            if (id > largest) largest = id;
        }
    }
    // Keeps ids issued later from repeating one already in use.
    if (largest > vertexIdPool.lastIssued) vertexIdPool.lastIssued = int32_t(largest);
    std::vector<comms::cVec3> points;
    try {
        // A volume without ids leaves largest at -1, which makes an empty array and a result of
        // true. Running out of memory is caught before csg has been given anything.
        points.assign(size_t(largest + 1), comms::cVec3(0, 0, 0));
    } catch (const std::bad_alloc&) {
        hooks::Log("ExportToCsgMesh: no memory for %lld vertices", (long long)(largest + 1));
        return false;
    }
    cells.Begin(it);
    while (VoxelCell** slot = cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh) continue;
        const int n = mesh->vertexIds.Count() < mesh->vertices.Count() ? mesh->vertexIds.Count()
                                                                       : mesh->vertices.Count();
        for (int i = 0; i < n; ++i) {
            const float* p = mesh->vertices[i].position;
            // Cells sharing an id write the same slot, and the last one stands.
            points[mesh->vertexIds[i] & kVertexIdMask].Set(p[0], p[1], p[2]);
        }
    }
    const float shift = float(offset);
    // Ids that no mesh holds are added as well, from a zero position, because leaving them out
    // would shift the number of every later vertex.
    for (comms::cVec3 p : points) {
        TransformPoint(m, p);
        // With an offset of 100, a coordinate of 1.5 becomes 1.5 * 2048 + 100 = 3172.
        csg.AddVertex(p.x * 2048.0f + shift, p.y * 2048.0f + shift, p.z * 2048.0f + shift, -1, 0, 0, 0);
    }
    cells.Begin(it);
    while (VoxelCell** slot = cells.NextValue(it)) {
        const CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
        if (!mesh || mesh->vertexIds.Count() == 0) continue;
        const int n = mesh->vertexIds.Count() < mesh->vertices.Count() ? mesh->vertexIds.Count()
                                                                       : mesh->vertices.Count();
        for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
            const int c0 = mesh->indices[t], c1 = mesh->indices[t + 1], c2 = mesh->indices[t + 2];
            if (c0 >= n || c1 >= n || c2 >= n) continue;
            const int a = int(mesh->vertexIds[c0] & kVertexIdMask);
            int b = int(mesh->vertexIds[c1] & kVertexIdMask), c = int(mesh->vertexIds[c2] & kVertexIdMask);
            // The matrix is not tested for mirroring here, so the winding depends on the caller's
            // flip alone: (4,7,9) becomes (4,9,7).
            if (flip) std::swap(b, c);
            csg.AddTriangle(a, b, c, 0);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Polygon meshes into the volume

void VolumeObject::MergeWorldPolyMesh(comms::PolyMesh& mesh, const comms::cMat4& p, int mode, int group,
                                      bool welded) {
    if (mesh.positions.count == 0) return;
    const comms::cMat4 m = worldToVolume * p;
    // Restoring from a copy gives the caller exactly the old values, which transforming back would
    // not because of rounding.
    std::vector<comms::cVec3> saved(mesh.positions.begin(), mesh.positions.end());
    for (comms::cVec3& q : mesh.positions) TransformPoint(m, q);
    MergePolyMesh(mesh, uint8_t(mode), group, 0, welded);
    // The writer may not change the list's length; whatever it did, the
    // caller gets its own positions back.
    mesh.positions.count = 0;
    for (const comms::cVec3& q : saved) mesh.positions.Add(q);
}

// ---------------------------------------------------------------------------
// Shells and smoothing

void SolidifyOpenPolyMesh(comms::PolyMesh& mesh, float thickness) {
    using comms::RawPolyRecord;
    const int n = mesh.positions.count;
    // A polygon is a header record whose a is the corner count, followed by one record per corner
    // whose a is a position index.
    auto valid = [&](int h) {
        const int count = mesh.polygons[h].a;
        for (int k = 1; k <= count; ++k)
            if (mesh.polygons[h + k].a < 0 || mesh.polygons[h + k].a >= n) return false;
        return true;
    };
    UniHash<UniKey2, uint32_t> edges(mesh.polygons.count > 0 ? uint32_t(mesh.polygons.count + 1) : 32u);
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (!valid(h)) return;
        const int count = mesh.polygons[h].a;
        for (int i = 0; i < count; ++i) {
            // The first corner pairs with the last: with 4 corners and i = 0 the index is (0 + 3)
            // % 4 = 3.
            const int prev = mesh.polygons[h + 1 + (i + count - 1) % count].a, cur = mesh.polygons[h + 1 + i].a;
            edges.Add(UniKey2(uint32_t(prev), uint32_t(cur)), 1u);
        }
    });
    // In triangles (0,1,2) and (2,1,3) the edge 1-2 is used in both directions and is closed,
    // while 0-1 has no reverse and is open. Neighbours wound the same way along their common edge
    // therefore count as open there too.
    auto open = [&](int prev, int cur) { return edges.Get(UniKey2(uint32_t(cur), uint32_t(prev))) == nullptr; };
    bool isOpen = false;
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (isOpen || !valid(h)) return;
        const int count = mesh.polygons[h].a;
        for (int i = 0; i < count && !isOpen; ++i)
            isOpen = open(mesh.polygons[h + 1 + (i + count - 1) % count].a, mesh.polygons[h + 1 + i].a);
    });
    // Nothing has been changed up to this point, not even the normals.
    if (!isOpen) return;

    mesh.ComputeNormals();
    // The copy of position k gets index k + n, which the side quads and the copied polygons rely
    // on.
    for (int k = 0; k < n; ++k) mesh.positions.Add(mesh.positions[k] - mesh.normals[k] * thickness);
    const int normals = mesh.normals.count;
    for (int k = 0; k < normals; ++k) mesh.normals.Add(mesh.normals[k]);
    const int extra = mesh.extraList.count;
    for (int k = 0; k < extra; ++k) mesh.extraList.Add(mesh.extraList[k]);
    const int records = mesh.polygons.count;
    // Likewise, the copy of record h lands at records + h.
    for (int k = 0; k < records; ++k) mesh.polygons.Add(mesh.polygons[k]);

    // The headers of the first half, found before the side quads grow the list.
    std::vector<int> headers;
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (h < records) headers.push_back(h);
    });
    for (int h : headers) {
        const int count = mesh.polygons[h].a;
        if (h + count >= records) break;
        if (!valid(h)) continue;
        for (int i = 0; i < count; ++i) {
            const int prev = mesh.polygons[h + 1 + (i + count - 1) % count].a, cur = mesh.polygons[h + 1 + i].a;
            if (!open(prev, cur)) continue;
            // Taken by value, since adding records may move the list. The quad inherits the other
            // header fields of its polygon.
            RawPolyRecord header = mesh.polygons[h];
            header.a = 4;
            mesh.polygons.Add(header);
            // Runs against the open edge, so the two match as neighbours. For the edge 0 to 1 with
            // n = 4 the quad is 1, 0, 4, 5.
            for (int v : {cur, prev, prev + n, cur + n}) mesh.polygons.Add(RawPolyRecord{v, -1, v});
        }
        // Fetched only after the quads are added, because the list may have moved.
        RawPolyRecord* copy = mesh.polygons.items + records + h;
        for (int k = 1; k <= count; ++k) {
            copy[k].a += n;
            copy[k].c += n;
        }
        // Whole records are swapped, so each corner keeps its own fields while the copy turns to
        // face the other way.
        for (int a = 1, b = count; a < b; ++a, --b) std::swap(copy[a], copy[b]);
    }
}

void SmoothQuadMesh(QuadMesh& mesh, int iterations) {
    const int n = mesh.positions.Count();
    const int quads = mesh.corners.Count() / 4;
    std::vector<comms::cVec3> snapshot(static_cast<size_t>(n));
    std::vector<float> weight(static_cast<size_t>(n));
    for (int it = 0; it < iterations; ++it) {
        for (int i = 0; i < n; ++i) {
            // All sums read the positions from the start of the iteration, so the order of the
            // quads does not influence them.
            snapshot[size_t(i)] = mesh.positions[i];
            // The vertex's own share. It keeps the divisor above 0, and a vertex in no quad stays
            // where it is.
            weight[size_t(i)] = 1;
        }
        for (int q = 0; q < quads; ++q) {
            const int32_t* c = mesh.corners.At(4 * q);
            bool inside = true;
            for (int k = 0; k < 4; ++k) inside &= c[k] >= 0 && c[k] < n;
            if (!inside) continue;
            comms::cVec3 sum = snapshot[size_t(c[0])] + snapshot[size_t(c[1])] + snapshot[size_t(c[2])] +
                               snapshot[size_t(c[3])];
            for (int k = 0; k < 4; ++k) {
                // The sum includes the vertex itself. For corners at x = 0, 4, 4, 0 in a lone
                // quad, the first moves to (0 + 8) / 5 = 1.6.
                mesh.positions[c[k]] += sum;
                weight[size_t(c[k])] += 4;
            }
        }
        for (int i = 0; i < n; ++i) {
            comms::cVec3& p = mesh.positions[i];
            const float w = weight[size_t(i)];
            p.Set(p.x / w, p.y / w, p.z / w);
        }
    }
}

}  // namespace voxel
