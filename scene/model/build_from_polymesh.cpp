// Building the paint model from a polygon mesh: every model that comes into
// the paint room (imports, reference meshes, voxel surfaces, the bake tool)
// passes through BuildFromPolyMesh on a freshly cleared scene.

#include <climits>
#include <algorithm>

#include <cstring>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "ClassEngine/bitarray.h"
#include "comms/io/meshmaterial.h"
#include "comms/io/polymesh.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

bool KeepRepeatedVertices = false;

namespace {

using comms::PolyMesh;
using comms::RawPolyRecord;

// Two corners of the polygon name the same vertex (negative ones aside).
bool HasRepeatedVertex(const RawPolyRecord* corners, int n) {
    if (n <= 16) {
        for (int i = 0; i < n; ++i) {
            if (corners[i].a < 0) continue;
            for (int j = i + 1; j < n; ++j)
                if (corners[j].a == corners[i].a) return true;
        }
        return false;
    }
    DynArray<int> vertices;
    vertices.ReserveExact(n);
    for (int i = 0; i < n; ++i)
        if (corners[i].a >= 0) vertices.Add(corners[i].a);
    std::sort(vertices.begin(), vertices.end());
    return std::adjacent_find(vertices.begin(), vertices.end()) != vertices.end();
}

// The cleaned polygon stream: polygons that cannot become faces are gone,
// every corner names a vertex of the mesh, a texture coordinate and a normal
// of its (possibly grown) lists. An index that lies further beyond its list
// than the stream has corners (or is negative other than -1) is taken as
// missing, so that a hostile index cannot make the lists grow without bound.
void CleanPolygonStream(PolyMesh& mesh, bool& uvWasMissing) {
    const int records = mesh.polygons.count;
    const RawPolyRecord* in = mesh.polygons.items;
    int64_t cornerCount = 0;
    for (int p = 0; p < records;) {
        const int n = in[p].a;
        if (n < 0 || int64_t(n) >= int64_t(records) - p) break;
        cornerCount += n;
        p += n + 1;
    }
    const int64_t uvLimit = int64_t(mesh.uvs.count) + cornerCount;
    const int64_t normalLimit = int64_t(mesh.normals.count) + cornerCount;
    const int positions = mesh.positions.count;

    comms::cList<RawPolyRecord> out;
    out.SetCapacity(records);
    for (int p = 0; p < records;) {
        const int n = in[p].a;
        if (n < 0 || int64_t(n) >= int64_t(records) - p) break;  // the header overruns the stream
        const RawPolyRecord* corners = in + p + 1;
        p += n + 1;
        if (n <= 2) continue;
        bool keep = KeepRepeatedVertices || !HasRepeatedVertex(corners, n);
        for (int i = 0; i < n && keep; ++i) keep = corners[i].a >= 0 && corners[i].a < positions;
        if (!keep) continue;
        out.Add(in[p - n - 1]);
        for (int i = 0; i < n; ++i) {
            RawPolyRecord c = corners[i];
            if (c.c < -1 || c.c >= normalLimit) c.c = -1;
            if (c.c == -1) c.c = c.a;
            if (c.b < -1 || c.b >= uvLimit) {
                c.b = -1;
                uvWasMissing = true;
            }
            if (c.b == -1) c.b = 0;
            if (c.b >= mesh.uvs.count) {
                mesh.uvs.AddValues(comms::cVec2(0, 0), c.b + 1 - mesh.uvs.count);
                uvWasMissing = true;
            }
            if (c.c >= mesh.normals.count) mesh.normals.AddValues(comms::cVec3(0, 0, 0), c.c + 1 - mesh.normals.count);
            out.Add(c);
        }
    }
    mesh.polygons = std::move(out);
}

// Source copies, as the mesh came in.
void CopySourceLists(PaintScene& scene, const PolyMesh& mesh) {
    scene.SourceUVs.Free();
    scene.SourceCornerRefs.Free();
    scene.SourceUVs.ReserveExact(mesh.uvs.count);
    scene.SourceUVs.NValues = std::max(mesh.uvs.count, 0);
    scene.SourceCornerRefs.ReserveExact(mesh.polygons.count);
    scene.SourceCornerRefs.NValues = std::max(mesh.polygons.count, 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, scene.SourceCornerRefs.NValues, 65536),
                      [&](const tbb::blocked_range<int>& r) {
                          for (int i = r.begin(); i < r.end(); ++i) {
                              const RawPolyRecord& p = mesh.polygons[i];
                              scene.SourceCornerRefs[i] = SourceCornerRef{{p.a, p.b, p.c}};
                          }
                      });
    tbb::parallel_for(tbb::blocked_range<int>(0, scene.SourceUVs.NValues, 65536), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) scene.SourceUVs[i] = mesh.uvs[i];
    });
}

// A table about to hold `nodes` more entries gets buckets for them (half as
// many, as a rehash gives) when its count would leave more than two a
// bucket: the model's size, not the table's starting count, sets its chains.
template <class Table>
void SizeForNodes(Table& table, int64_t nodes) {
    nodes += table.NodesInUse();
    if (nodes <= 2 * int64_t(table.BucketCount()) || nodes / 2 + 7 >= INT_MAX) return;
    table.Rehash(int(nodes / 2 + 7));
}

void AddVertexMaps(PaintScene& scene, const PolyMesh& mesh) {
    for (const comms::MeshChannel& channel : mesh.channels) {
        auto* type = new VMapType;
        type->Name.Set(channel.name.c_str());
        type->Type = int(channel.type);
        scene.VMapTypes.Add(type);
    }
    SizeForNodes(scene.VertexMapValues, mesh.channelValues.count);
    for (const comms::ChannelValue& value : mesh.channelValues) {
        VertexMapValue v;
        static_assert(sizeof(comms::ChannelValue) == 4 + sizeof(VertexMapValue));
        std::memcpy(v.Words, reinterpret_cast<const uint8_t*>(&value) + 4, sizeof v.Words);
        scene.VertexMapValues.Add(uint32_t(value.vertex), v);
    }
}

int AddSubObject(PaintScene& scene, const char* name) {
    auto* object = new OneSubObject;
    object->Name.Set(name);
    object->Visible = true;
    object->Locked = false;
    return scene.SubObjects.Add(object);
}

// Sub-objects, materials and texture sets; per texture set an empty list of
// the materials its faces use.
void AddElementRecords(PaintScene& scene, const PolyMesh& mesh, DynArray<BitArray>& uvSetMaterials) {
    for (const comms::MeshObjectInfo& object : mesh.objects) AddSubObject(scene, object.Name.c_str());
    for (const comms::cMeshMaterial& source : mesh.materials) {
        auto* material = new OneMaterial;
        material->Name.Set(source.Name.c_str());
        material->TexName.Set(source.TextureSlots[0].Path.c_str());
        material->TexName2.Set(source.TextureSlots[1].Path.c_str());
        material->ExtraText.Set(source.TextureSlots[2].Path.c_str());
        material->TexName3.Set(source.TextureSlots[3].Path.c_str());
        material->SourceMaterial = new comms::cMeshMaterial(source);
        material->UseLimitAngle = source.Smoothing;
        material->LimitAngle = source.SmoothingAngle;
        material->TexWidth = material->TexHeight = 0;
        scene.Materials.Add(material);
    }
    uvSetMaterials.ReserveExact(mesh.textureNames.count);
    for (const comms::cStr& name : mesh.textureNames) {
        auto* set = new RTUVSet;
        set->Name.Set(name.c_str());
        scene.UVSets.Add(set);
        uvSetMaterials.Add(BitArray());
    }
}

void AddPositionsAndNormals(PaintScene& scene, const PolyMesh& mesh) {
    scene.Vertices.ReserveExact(scene.Vertices.Count() + mesh.positions.count);
    for (const comms::cVec3& p : mesh.positions) scene.AddVertex(p.x, p.y, p.z);
    scene.Normals.ReserveExact(scene.Normals.Count() + mesh.normals.count);
    for (const comms::cVec3& n : mesh.normals) scene.AddNormal(n.x, n.y, n.z);
}

// Room for the faces and corners the cleaned stream can give.
void ReserveFaceRoom(PaintScene& scene, const PolyMesh& mesh) {
    int polygons = 0;
    for (int p = 0; p < mesh.polygons.count; p += mesh.polygons[p].a + 1) ++polygons;
    scene.Faces.ReserveExact(scene.Faces.Count() + polygons);
    scene.FaceSourceMaterials.ReserveExact(scene.FaceSourceMaterials.Count() + polygons);
    scene.Corners.ReserveExact(scene.Corners.Count() + mesh.polygons.count - polygons);
}

// The corners made so far, listed per vertex (a vertex's first corners
// in a list of its own, the rest of a vertex that has very many in a
// table): a lookup reads the lists of the vertices at hand.
class CornerLookup {
public:
    CornerLookup(int positions, int firstCorner)
        : firstNewCorner(firstCorner),
          vertexHead(size_t(std::max(positions, 0)), -1),
          vertexListed(vertexHead.size(), 0) {
        cornerKeys.reserve(size_t(positions) + 16);
    }

    int Find(int v, uint32_t t, uint32_t m, uint32_t w) {
        for (int c = vertexHead[size_t(v)]; c >= 0;) {
            const CornerKey& k = cornerKeys[size_t(c - firstNewCorner)];
            if (k.uv == t && k.normal == m && k.winding == w) return c;
            c = k.next;
        }
        if (vertexListed[size_t(v)] < kListedPerVertex) return -1;
        const int* c = manyCorners.Get(UniKey4(uint32_t(v), t, m, w));
        return c ? *c : -1;
    }

    // Lists the corner just made.
    void Add(int corner, int v, uint32_t t, uint32_t m, uint32_t w) {
        cornerKeys.push_back(CornerKey{t, m, w, -1});
        if (vertexListed[size_t(v)] < kListedPerVertex) {
            cornerKeys.back().next = vertexHead[size_t(v)];
            vertexHead[size_t(v)] = corner;
            ++vertexListed[size_t(v)];
        } else {
            manyCorners.Add(UniKey4(uint32_t(v), t, m, w), corner);
        }
    }

    void FreeTable() { manyCorners.Free(); }

private:
    static constexpr int kListedPerVertex = 48;
    struct CornerKey {
        uint32_t uv, normal, winding;
        int next;
    };
    const int firstNewCorner;
    std::vector<int> vertexHead;
    std::vector<uint16_t> vertexListed;
    std::vector<CornerKey> cornerKeys;
    UniHash<UniKey4, int> manyCorners{64};
};

// What the faces are built with: the normals merged by position and
// direction, the corners made so far, the texture sets' material lists and
// the name of a sub-object or material that has to be made up.
struct FaceBuild {
    FaceBuild(const PolyMesh& mesh, int firstCorner, DynArray<BitArray>& sets, const char* name)
        : normalTable(uint32_t(mesh.positions.count / 2 + 10)),
          corners(mesh.positions.count, firstCorner),
          uvSetMaterials(sets),
          defaultName(name) {}

    UniHash<UniTolerantPointKey, int> normalTable;
    CornerLookup corners;
    DynArray<BitArray>& uvSetMaterials;
    const char* defaultName;
    DynArray<int> loop;
};

// UV winding of the polygon (fan sum of the texture-space area), with the
// material word the key its corners are shared under.
uint32_t WindingKey(const PolyMesh& mesh, const RawPolyRecord& header, const RawPolyRecord* corners, int n) {
    float area = 0;
    const comms::cVec2 t0 = mesh.uvs[corners[0].b];
    for (int k = 2; k < n; ++k) {
        const comms::cVec2 a = mesh.uvs[corners[k - 1].b] - t0, b = mesh.uvs[corners[k].b] - t0;
        area += a.x * b.y - a.y * b.x;
    }
    return uint32_t(header.b) + (area > 0 ? 1u : 0u);
}

// The polygon's closed corner loop into build.loop, making the corners that
// are not there yet.
void MakeCornerLoop(PaintScene& scene, const PolyMesh& mesh, const RawPolyRecord* corners, int n, uint32_t windingKey,
                    FaceBuild& build) {
    DynArray<int>& loop = build.loop;
    loop.NValues = 0;
    for (int i = 0; i < n; ++i) {
        const int v = corners[i].a, t = corners[i].b;
        int m = corners[i].c;
        const comms::cVec3& normal = mesh.normals[m];
        bool found = false;
        m = *build.normalTable.FindOrAdd(UniTolerantPointKey{v, normal.x, normal.y, normal.z}, m, found);
        int corner = build.corners.Find(v, uint32_t(t), uint32_t(m), windingKey);
        if (corner < 0) {
            FaceCorner c{};
            c.VertexIndex = uint32_t(v);
            c.NormalIndex = uint32_t(m);
            c.U = c.SourceU = mesh.uvs[t].x;
            c.V = c.SourceV = mesh.uvs[t].y;
            corner = scene.AddCorner(c);
            build.corners.Add(corner, v, uint32_t(t), uint32_t(m), windingKey);
        }
        loop.Add(corner);
    }
    loop.Add(loop[0]);
}

// Object and material; indices outside the lists take the made-up one.
void SetFaceElements(PaintScene& scene, const PolyMesh& mesh, const RawPolyRecord& header, int f, FaceBuild& build) {
    int object = header.c;
    if (object < 0 || object >= mesh.objects.count)
        object = scene.SubObjects.Count() == 0 ? AddSubObject(scene, build.defaultName) : 0;
    int material = comms::MaterialOfWord(header.b);
    if (material == 0xFFFF || material >= mesh.materials.count) {
        if (scene.Materials.Count() == 0) {
            auto* made = new OneMaterial;
            made->Name.Set(build.defaultName);
            scene.Materials.Add(made);
        }
        material = 0;
    }
    int uvSet = int(int16_t(uint32_t(header.b) >> 16));
    if (uvSet < -1 || uvSet >= build.uvSetMaterials.NValues) uvSet = -1;

    FacePatch& face = scene.Faces[f];
    face.SubObject = uint16_t(object);
    face.Material = uint16_t(material);
    face.RenderTarget = int16_t(uvSet);
    scene.FaceSourceMaterials.Add(material);
    if (uvSet >= 0) build.uvSetMaterials[uvSet].Set(material, true);
    OneMaterial& m = *scene.Materials[material];
    if (m.TexWidth == 0 && m.TexHeight == 0) m.TexWidth = m.TexHeight = 2048;
}

// A face for every polygon of the cleaned stream.
void AddPolygonFaces(PaintScene& scene, const PolyMesh& mesh, FaceBuild& build) {
    const RawPolyRecord* stream = mesh.polygons.items;
    const int records = mesh.polygons.count;
    for (int p = 0; p < records;) {
        const RawPolyRecord header = stream[p];
        const int n = header.a;
        const RawPolyRecord* corners = stream + p + 1;
        p += n + 1;
        const int f = scene.Faces.Count();
        MakeCornerLoop(scene, mesh, corners, n, WindingKey(mesh, header, corners, n), build);
        // The loop in both tables at once; the first entry makes the face.
        scene.FaceCorners.AddRun(f, build.loop.Values, build.loop.NValues);
        scene.Faces.Add(FacePatch());
        scene.PolygonCorners.AddRun(f, build.loop.Values, build.loop.NValues);
        SetFaceElements(scene, mesh, header, f, build);
    }
}

// Each texture set lists the materials of its faces.
void ListUVSetMaterials(PaintScene& scene, DynArray<BitArray>& uvSetMaterials) {
    for (int u = 0; u < uvSetMaterials.NValues; ++u) {
        const BitArray& used = uvSetMaterials[u];
        for (int i = 0; i < scene.Materials.Count(); ++i) {
            if (!used.Test(i)) continue;
            auto* entry = new OneMtlInUVSet;
            entry->MtlIndex = i;
            scene.UVSets[u]->MtlsList.Add(entry);
        }
    }
    for (BitArray& bits : uvSetMaterials) bits.Free();
}

// A mesh without normals: one per vertex, computed from the faces.
void NormalsFromVertices(PaintScene& scene) {
    scene.Normals.AddCopies(comms::cVec3(0, 0, 0), scene.Vertices.Count());
    for (int f = 0; f < scene.Faces.Count(); ++f) {
        UniHash<int, int>::Iterator it;
        scene.FaceCorners.BeginKey(f, it);
        while (const int* c = scene.FaceCorners.NextValue(it))
            scene.Corners[*c].NormalIndex = scene.Corners[*c].VertexIndex;
    }
    scene.ComputeVertexNormals(true);
}

// The edge table in face order, each bucket asked for a few edges ahead.
void FillEdgeTable(PaintScene& scene) {
    std::vector<UniKey2> keys;
    std::vector<int> faces;
    keys.reserve(size_t(scene.Corners.Count()) * 2);
    faces.reserve(keys.capacity());
    for (int f = 0; f < scene.Faces.Count(); ++f)
        ForEachLoopEdge(scene, f, [&](const UniKey2& key) {
            keys.push_back(key);
            faces.push_back(f);
        });
    SizeForNodes(scene.EdgeFaces, int64_t(keys.size()));
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i + kAhead < keys.size()) scene.EdgeFaces.Prefetch(keys[i + kAhead]);
        scene.EdgeFaces.AddUnique(keys[i], faces[i]);
    }
}

}  // namespace

void PaintScene::BuildFromPolyMesh(PolyMesh& mesh, const char* defaultName, bool& uvWasMissing) {
    if (!defaultName) defaultName = "";
    CopySourceLists(*this, mesh);
    AddVertexMaps(*this, mesh);
    DynArray<BitArray> uvSetMaterials;
    AddElementRecords(*this, mesh, uvSetMaterials);
    SelectFirstTexturedMaterial();

    CleanPolygonStream(mesh, uvWasMissing);
    AddPositionsAndNormals(*this, mesh);
    ReserveFaceRoom(*this, mesh);
    // Each loop closed: its corners and one more entry.
    SizeForNodes(FaceCorners, mesh.polygons.count);
    SizeForNodes(PolygonCorners, mesh.polygons.count);
    FaceBuild build(mesh, Corners.Count(), uvSetMaterials, defaultName);
    AddPolygonFaces(*this, mesh, build);

    if (Corners.Count() != SourceUVs.Count()) {
        SourceUVs.Free();
        SourceCornerRefs.Free();
    }
    ListUVSetMaterials(*this, uvSetMaterials);
    SetupUVIds();
    build.corners.FreeTable();
    if (Normals.Count() == 0) NormalsFromVertices(*this);
    FillEdgeTable(*this);
}

}  // namespace scene
