// Polygon mesh services of the voxel room.
#include "voxel/brush/polymesh_services.h"

#include <cmath>
#include <vector>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/unihash.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/packed_colour.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/primitives/primitives.h"

namespace voxel {

namespace {

// The letters are packed with the first one highest, so the tag is 0x52474241;
// FillVertexColoursFromRgbaMap compares it with a channel's type.
constexpr uint32_t kRgbaTag = uint32_t('R') << 24 | uint32_t('G') << 16 | uint32_t('B') << 8 | uint32_t('A');

// Calls fn(headerIndex, corners, n) for every polygon of the stream; with
// valid, only those whose corners name existing positions (others counted
// and logged once under `who`).
template <class Fn>
void ForEachPolygon(const comms::PolyMesh& mesh, const char* who, Fn fn) {
    // The stream is flat: a header whose a holds the corner count n, then n records whose a holds
    // a position index. A triangle followed by a quad has its headers at entries 0 and 4. Both
    // counts are read once here, so fn must not add to or shorten either list.
    const int stream = mesh.polygons.count, positions = mesh.positions.count;
    int skipped = 0;
    for (int at = 0; at < stream;) {
        const int n = mesh.polygons[at].a;
        // With a negative count, or one that runs past the end, the next header cannot be located,
        // so the walk ends here. Polygons before the cut have already been passed to fn.
        if (n < 0 || at + 1 + n > stream) {
            hooks::Log("%s: polygon stream cut at entry %d of %d", who, at, stream);
            break;
        }
        const comms::RawPolyRecord* c = &mesh.polygons[at + 1];
        bool valid = true;
        // A polygon with no corners passes this test and reaches fn with n = 0, so each callback
        // has to cope with small counts itself.
        for (int k = 0; k < n; ++k) valid &= c[k].a >= 0 && c[k].a < positions;
        if (valid)
            fn(at, c, n);
        else
            ++skipped;
        at += 1 + n;
    }
    if (skipped) hooks::Log("%s: %d polygons name a vertex outside the mesh and are skipped", who, skipped);
}

// Every header of the stream (stops where the stream is cut).
template <class Fn>
void ForEachHeader(comms::PolyMesh& mesh, Fn fn) {
    // Unlike ForEachPolygon, this also visits polygons with bad corner indices, so they still
    // count as users of their object and material. It is silent when the stream is cut.
    const int stream = mesh.polygons.count;
    for (int at = 0; at < stream;) {
        const int n = mesh.polygons[at].a;
        if (n < 0 || at + 1 + n > stream) break;
        fn(mesh.polygons[at]);
        at += 1 + n;
    }
}

// Keeps the used entries (and those keep() spares) of a list; fills remap
// with each old index's new one. True when one went.
template <class T, class Keep>
bool DropUnused(comms::cList<T>& list, const BitArray& used, std::vector<int>& remap, Keep keep) {
    // Entries that go keep -1 in remap. With entries 0 and 2 of three used, remap becomes 0, -1,
    // 1, and the survivors stay in their old order.
    remap.assign(size_t(list.count), -1);
    int j = 0;
    for (int i = 0; i < list.count; ++i) {
        if (!used.Test(i) && !keep(list[i])) continue;
        // j never passes i, so the move to the front only overwrites entries that have already
        // been examined.
        if (j != i) list[j] = list[i];
        remap[size_t(i)] = j++;
    }
    const bool removed = j < list.count;
    list.count = j;
    return removed;
}

}  // namespace

void DropUnusedObjects(comms::PolyMesh& mesh) {
    BitArray used;
    ForEachHeader(mesh, [&](comms::RawPolyRecord& h) { used.Set(h.c, true); });
    std::vector<int> remap;
    const bool removed = DropUnused(mesh.objects, used, remap, [](const comms::MeshObjectInfo& o) {
        return o.Name.Find("NewInstance|") >= 0;
    });
    // When nothing went, remap maps each index to itself and the second walk would change nothing.
    if (!removed) return;
    ForEachHeader(mesh, [&](comms::RawPolyRecord& h) {
        // An index outside the old list has no remap entry and stays as it is. One inside it was
        // marked as used above, so its entry is not -1.
        if (h.c >= 0 && h.c < int(remap.size())) h.c = remap[size_t(h.c)];
    });
}

void DropUnusedMaterials(comms::PolyMesh& mesh) {
    BitArray used;
    ForEachHeader(mesh, [&](comms::RawPolyRecord& h) { used.Set(comms::MaterialOfWord(h.b), true); });
    std::vector<int> remap;
    const bool removed = DropUnused(mesh.materials, used, remap, [](const comms::cMeshMaterial&) { return false; });
    if (!removed) return;
    ForEachHeader(mesh, [&](comms::RawPolyRecord& h) {
        const int m = comms::MaterialOfWord(h.b);
        if (m < int(remap.size()) && remap[size_t(m)] >= 0)
            h.b = int32_t((uint32_t(h.b) & 0xFFFF0000u) | uint32_t(remap[size_t(m)]));
    });
}

// The order of the two calls does not matter, because the first rewrites only c of the headers and
// the second only b.
void DropUnusedObjectsAndMaterials(comms::PolyMesh& mesh) {
    DropUnusedObjects(mesh);
    DropUnusedMaterials(mesh);
}

void SplitIntoConnectedObjects(comms::PolyMesh& mesh) {
    const int stream = mesh.polygons.count;
    // A triangle takes four records, so stream / 4 is the polygon count of an all-triangle mesh.
    const int division = stream / 4 + 2;
    UniHash<UniKey2, int32_t> edges(uint32_t(division == -2 ? 32 : division));
    std::vector<int> headers;
    ForEachPolygon(mesh, "SplitIntoConnectedObjects", [&](int at, const comms::RawPolyRecord* c, int n) {
        headers.push_back(at);
        // Stores each directed edge, including the closing one from the last corner to the first,
        // under the polygon's header position. One edge may hold several polygons. The table has
        // to be complete before the search below, since a neighbour can come later in the stream.
        for (int k = 0; k < n; ++k) edges.Add(UniKey2(uint32_t(c[k].a), uint32_t(c[(k + 1) % n].a)), at);
    });
    // Polygons that ForEachPolygon skipped are absent from headers, so they keep this -1 and
    // belong to no object.
    ForEachHeader(mesh, [](comms::RawPolyRecord& h) { h.c = -1; });
    mesh.objects.count = 0;
    BitArray visited;  // by header position
    std::vector<int> work;
    int counter = 0;
    for (int start : headers) {
        if (visited.Test(start)) continue;
        comms::MeshObjectInfo object;
        object.Name = comms::cStr::Format("object%d", counter++);
        mesh.objects.Add(object);
        const int index = mesh.objects.count - 1;
        // A polygon is marked when it is queued, not when it is handled, so it enters work once
        // even if several neighbours reach it.
        visited.Set(start, true);
        work.assign(1, start);
        // The queue grows while it is walked. Indexing with w stays valid when push_back moves the
        // storage, which an iterator would not.
        for (size_t w = 0; w < work.size(); ++w) {
            const int at = work[w];
            comms::RawPolyRecord& h = mesh.polygons[at];
            h.c = index;
            const int n = h.a;
            const comms::RawPolyRecord* c = &mesh.polygons[at + 1];
            for (int k = 0; k < n; ++k) {
                // Neighbours wound the same way run along their shared edge in opposite
                // directions: triangle 0,1,2 has the edge 1 to 2, and triangle 2,1,3 has 2 to 1,
                // so they join. Two polygons that both run from 1 to 2 are not joined by that
                // edge.
                const UniKey2 reversed(uint32_t(c[(k + 1) % n].a), uint32_t(c[k].a));
                UniHash<UniKey2, int32_t>::Iterator it;
                edges.BeginKey(reversed, it);
                while (const int32_t* other = edges.NextValue(it))
                    if (!visited.Test(*other)) {
                        visited.Set(*other, true);
                        work.push_back(*other);
                    }
            }
        }
    }
}

void AppendToPolyMesh(const ExtractedMesh& extracted, comms::PolyMesh& mesh) {
    comms::cMeshMaterial material;
    material.Name = "mtl";
    mesh.materials.Add(material);
    comms::MeshObjectInfo object;
    object.Name = "mesh";
    mesh.objects.Add(object);
    const int objectIndex = mesh.objects.count - 1;
    // base must be read before the positions are appended at the end: with 100 positions present,
    // surface corner 5 becomes 105. Since positions of hidden triangles are appended too, this
    // offset is the whole translation.
    const int base = mesh.positions.count, vertices = extracted.positions.count;
    int skipped = 0;
    // The bound leaves out an incomplete last triple: seven indices give triangles 0 and 1.
    for (int t = 0; 3 * t + 2 < extracted.indices.count; ++t) {
        if (extracted.hiddenTriangles.Test(t)) continue;
        const int32_t* c = &extracted.indices[3 * t];
        if (c[0] < 0 || c[0] >= vertices || c[1] < 0 || c[1] >= vertices || c[2] < 0 || c[2] >= vertices) {
            ++skipped;
            continue;
        }
        mesh.AddHeader(3, 0, objectIndex);
        for (int k = 0; k < 3; ++k) mesh.AddCorner(c[k] + base);
    }
    if (skipped) hooks::Log("AppendToPolyMesh: %d triangles name a vertex outside the surface", skipped);
    for (const comms::cVec3& p : extracted.positions) mesh.positions.Add(p);
}

void WeldVerticesOnGrid(const comms::PolyMesh& mesh, float s, std::vector<int>& r) {
    const int n = mesh.positions.count;
    r.resize(static_cast<size_t>(n));
    // Acts as floor under the default rounding mode: 2.3 gives 2 and -0.3 gives -1. The offset is
    // just below a half so that a whole number such as 2.0 does not become a tie and stays 2. The
    // work is done in double because a float would round the offset to 0.5.
    auto cell = [](float v) { return int32_t(std::nearbyint(double(v) - 0.49999999999)); };
    UniHash<UniKey3, int32_t> grid(uint32_t(n / 2 + 1));
    for (int i = 0; i < n; ++i) {
        const comms::cVec3& p = mesh.positions[i];
        // Cells are compared, not distances: scaled coordinates 0.1 and 0.9 share cell 0, while
        // 0.99 and 1.01 fall in cells 0 and 1 and stay apart.
        const UniKey3 key{uint32_t(cell(p.x * s)), uint32_t(cell(p.y * s)), uint32_t(cell(p.z * s))};
        if (const int32_t* first = grid.Get(key))
            r[size_t(i)] = *first;
        else
            r[size_t(i)] = *grid.Add(key, i);
    }
}

void LoadPolyMeshIntoBooleanMesh(const comms::PolyMesh& mesh, CsgMesh& target, bool keepAll, float x) {
    const float s = 2048.0f * x;
    const int n = mesh.positions.count;
    std::vector<int> r;
    if (keepAll) {
        r.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) r[size_t(i)] = i;
    } else {
        WeldVerticesOnGrid(mesh, s, r);
    }
    // Welded vertices are added as well, although no corner will name them. This keeps the
    // numbering equal to the mesh's, so entries of r can serve as target indices; for that the
    // target must have no vertices on entry.
    for (int i = 0; i < n; ++i) {
        const comms::cVec3& p = mesh.positions[i];
        target.AddVertex(p.x * s, p.y * s, p.z * s, -1, 0, 0, 0);
    }
    ForEachPolygon(mesh, "LoadPolyMeshIntoBooleanMesh", [&](int, const comms::RawPolyRecord* c, int k) {
        auto at = [&](int q) { return r[size_t(c[q].a)]; };
        if (k > 7) {
            comms::cVec3 centre(0, 0, 0);
            for (int q = 0; q < k; ++q) centre += mesh.positions[at(q)];
            // The sum is of unscaled mesh positions, so this one factor both averages them and
            // brings them to the target's scale.
            centre *= s / float(k);
            const int middle = target.AddVertex(centre.x, centre.y, centre.z, -1, 0, 0, 0);
            for (int q = 0; q < k; ++q) target.AddTriangle(at(q), at((q + 1) % k), middle, 0);
        } else if (k >= 3) {
            // A fan from the first corner: five corners give 0,1,2 then 0,2,3 then 0,3,4. Polygons
            // of fewer than three corners add nothing.
            for (int q = 2; q < k; ++q) target.AddTriangle(at(0), at(q - 1), at(q), 0);
        }
    });
}

void BooleanMeshToPolyMesh(const CsgMesh& result, comms::PolyMesh& mesh, bool flipWinding, float scale) {
    mesh.objects.Add(comms::MeshObjectInfo());
    mesh.materials.Add(comms::cMeshMaterial());
    const int object = mesh.objects.count - 1, material = mesh.materials.count - 1;
    const int base = mesh.positions.count, vertices = result.vertices.Count();
    // Loading multiplies by 2048 times its fit factor, so passing the reciprocal of that factor as
    // scale restores the original size.
    const float f = scale / 2048.0f;
    // Room for the whole result first: a large result grew its lists step by
    // step, each step copying what was there.
    int live = 0;
    for (const CsgTriangle& t : result.triangles) live += t.tag != -1;
    mesh.positions.GrowIfNeeded(base + vertices);
    // Each triangle takes four records, a header and three corners.
    mesh.polygons.GrowIfNeeded(mesh.polygons.count + 4 * live);
    for (const CsgVertex& v : result.vertices)
        mesh.positions.Add(v.sourceId == -1 ? comms::cVec3(0, 0, 0) : v.position * f);
    int skipped = 0;
    for (const CsgTriangle& t : result.triangles) {
        if (t.tag == -1) continue;
        bool valid = true;
        // Corners are tested against the result's own vertex count, before base is added. Each
        // result vertex got a slot above, so base plus the corner then needs no remapping.
        for (int c : t.corners) valid &= c >= 0 && c < vertices;
        if (!valid) {
            ++skipped;
            continue;
        }
        mesh.AddHeader(3, comms::MakeMaterialWord(material, 0), object);
        mesh.AddCorner(base + t.corners[0]);
        // With flipWinding, corners 0,1,2 are written as 0,2,1, which turns the face over and
        // keeps its first corner.
        mesh.AddCorner(base + t.corners[flipWinding ? 2 : 1]);
        mesh.AddCorner(base + t.corners[flipWinding ? 1 : 2]);
    }
    if (skipped) hooks::Log("BooleanMeshToPolyMesh: %d triangles name a vertex outside the result", skipped);
    EnsureDefaultObjectEntries(mesh);
}

void FillVertexColoursFromRgbaMap(comms::PolyMesh& mesh) {
    if (mesh.vertexColours.count != 0) return;
    const int n = mesh.positions.count;
    int ignored = 0;
    // Several maps can carry the tag. The grey fill happens for the first one only, as the list
    // then already has n entries; later maps overwrite earlier ones where they hold a value.
    for (int map = 0; map < mesh.channels.count; ++map) {
        if (mesh.channels[map].type != kRgbaTag) continue;
        while (mesh.vertexColours.count < n) mesh.vertexColours.Add(0xFF808080u);
        for (const comms::ChannelValue& v : mesh.channelValues) {
            if (v.channel != map) continue;
            // The packing does not clamp: a channel above 1 would carry into
            // the next byte and a negative one wrap, so such values (and
            // vertices outside the mesh) are left out rather than stored.
            bool valid = v.vertex >= 0 && v.vertex < n;
            // A NaN fails both comparisons and is left out too.
            for (float c : v.values) valid &= c >= 0.0f && c <= 1.0f;
            if (!valid) {
                ++ignored;
                continue;
            }
            // The first and third values change places in the call and the fourth stays last; each
            // is scaled from 0..1 to 0..255.
            mesh.vertexColours[v.vertex] =
                paint::PackColor(v.values[2] * 255.0f, v.values[1] * 255.0f, v.values[0] * 255.0f, v.values[3] * 255.0f);
        }
    }
    if (ignored) hooks::Log("FillVertexColoursFromRgbaMap: %d values outside the mesh or 0..1 ignored", ignored);
}

}  // namespace voxel
