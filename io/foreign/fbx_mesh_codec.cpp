/*
 * Converts both ways between FBX files and the flat polygon records of PolyMesh, with fbxkit's
 * MeshScene as the form in between. Reading starts in Decode, which packs the file's name, a
 * picture folder and the file's bytes into one request; ReadFbxMesh handles it in a child process
 * and ends in ConvertFbxMeshScene, which runs a NodeConverter per mesh node. That class welds
 * points, then adds polygons, then lets the layers edit the records just made, so its steps cannot
 * be reordered. Writing groups the polygons by object, builds a scene node for each group with a
 * layer per texture set, and goes through a temporary file.
 */
#include "io/foreign/fbx_mesh_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "comms/core/dialogs.h"
#include "comms/core/log.h"
#include "io/foreign/exact_weld.h"
#include "io/foreign/foreign_codecs.h"
#include "io/foreign/foreign_import.h"
#include "io/foreign/fbx_nodes.h"
#include "ui/options/user_folders.h"
#include "platform/win32/diskfile.h"

namespace comms {

namespace {

// Opaque mid grey in the layout of PackColour; it stands in for vertices that got no colour of
// their own.
constexpr uint32_t kGreyColour = 0xFF808080u;
constexpr int kMaxMaterials = 0xFFFF;  // the low half of a material word

// Rounds a channel from 0..1 to 0..255 and clamps what lies outside: 0.5 gives 127.5 and so 128,
// 1.2 gives 306 and so 255.
uint8_t ColourByte(double c) {
    const double v = std::round(c * 255.0);
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Packs v[0], v[1], v[2] into bits 16-23, 8-15 and 0-7, with v[3] on top: (1, 0.5, 0, 1) becomes
// 0xFFFF8000. BuildObject unpacks with the same shifts, so the two must change together.
uint32_t PackColour(const fbxkit::Vec4& c) {
    return uint32_t(ColourByte(c.v[2])) | uint32_t(ColourByte(c.v[1])) << 8 | uint32_t(ColourByte(c.v[0])) << 16 |
           uint32_t(ColourByte(c.v[3])) << 24;
}

// Indices from a file pass through here before use; the sign is tested first because a negative
// int cast to size_t would become a huge number.
template <class T>
bool InRange(int i, const std::vector<T>& v) {
    return i >= 0 && size_t(i) < v.size();
}

// Exact, case-sensitive match; the first of several equal names wins, and -1 means none.
int FindName(const cList<cStr>& names, const char* name) {
    for (int i = 0; i < names.count; ++i)
        if (std::strcmp(names[i].text, name) == 0) return i;
    return -1;
}

// Materials are identified by name alone, so two nodes, or two scene materials, with the same name
// end up sharing one mesh material.
int FindMaterial(const PolyMesh& mesh, const char* name) {
    for (int i = 0; i < mesh.materials.count; ++i)
        if (std::strcmp(mesh.materials[i].Name.text, name) == 0) return i;
    return -1;
}

// One mesh node converted into the mesh as object r.
class NodeConverter {
public:
    // Scene, maps, geometry and mesh are held by reference and must outlive the converter. One
    // converter serves one node, since its tables start empty and are filled by Run.
    NodeConverter(const fbxkit::MeshScene& scene, const std::vector<std::string>& maps, const fbxkit::Mesh& g,
                  PolyMesh& mesh, const float M[16])
        : scene_(scene), maps_(maps), g_(g), mesh_(mesh) {
        // The size is taken from the member: the parameter M is really a pointer, and its sizeof
        // would copy only a pointer's worth of bytes.
        std::memcpy(M_, M, sizeof M_);
    }

    // Appends the node to whatever the mesh already holds. r must be the index that the object
    // added here receives, because each polygon header stores it.
    void Run(int r, const char* name) {
        MeshObjectInfo info;
        info.Name.Set(name);
        mesh_.objects.Add(info);
        // Taken before Weld adds anything, so that a mesh position minus this base is the vertex's
        // number within the node, which is how colours_ is indexed.
        vertexBase_ = mesh_.positions.count;
        // UVs of the first set of layer 0 (the diffuse channel).
        const fbxkit::LayerElement<fbxkit::Vec2>* diffuseUV =
            !g_.layers.empty() && !g_.layers[0].uvSets.empty() ? &g_.layers[0].uvSets[0] : nullptr;
        // The whole UV array is copied in its own order, so entry e of the file sits at
        // firstUvBase_ + e. Polygons and UvSet both rely on that offset.
        firstUvBase_ = mesh_.uvs.count;
        if (diffuseUV)
            for (const fbxkit::Vec2& t : diffuseUV->direct) mesh_.uvs.Add(cVec2{float(t.v[0]), float(t.v[1])});
        // Polygons checks and translates control points through vertexMap_, which this call fills;
        // the layers in turn need the header and corner tables that Polygons leaves behind.
        Weld();
        Polygons(r, diffuseUV);
        for (size_t l = 0; l < g_.layers.size(); ++l) ApplyLayer(g_.layers[l], l == 0);
        // Vertex colours: one per vertex of the node; a node without colours
        // after one with them is filled grey, so the colours stay one per
        // position.
        if (!colours_.empty() || mesh_.vertexColours.count > 0) {
            while (mesh_.vertexColours.count < vertexBase_) mesh_.vertexColours.Add(kGreyColour);
            // SetColour grows colours_ only as far as the highest vertex it was given, so the tail
            // is padded here to match the node's vertex count.
            colours_.resize(size_t(mesh_.positions.count - vertexBase_), kGreyColour);
            for (uint32_t c : colours_) mesh_.vertexColours.Add(c);
        }
    }

private:
    // Merges control points whose float coordinates are bit-identical and records in vertexMap_
    // the mesh position each one became. The table lives for one node, so vertices of different
    // nodes are never merged, even where they coincide.
    void Weld() {
        // A starting size that assumes about half the points are duplicates; the table grows if
        // more are distinct. With 1000 points it opens with 1024 slots and doubles at the 513th
        // distinct one.
        io::ExactWeld table(g_.controlPoints.size() / 2 + 1);
        vertexMap_.resize(g_.controlPoints.size());
        for (size_t i = 0; i < g_.controlPoints.size(); ++i) {
            const fbxkit::Vec4& p = g_.controlPoints[i];
            // The narrowing to float comes before the lookup, so points that differ only in double
            // precision become one vertex.
            const float x = float(p.v[0]), y = float(p.v[1]), z = float(p.v[2]);
            // The key is the point before the transform, so rounding in the matrix product has no
            // say in what is merged. Comparing bits also keeps 0.0 and -0.0 apart.
            const cVec3 key(x, y, z);
            const int found = table.Find(key);
            if (found >= 0) {
                vertexMap_[i] = found;
                continue;
            }
            float o[4];
            // Row-vector product: the point multiplies from the left and the translation sits in
            // M_[12] to M_[14].
            for (int j = 0; j < 4; ++j) o[j] = x * M_[j] + y * M_[4 + j] + z * M_[8 + j] + M_[12 + j];
            // The perspective divide is needed only when the matrix yields a w other than 1; a w
            // of 0 is left undivided to avoid dividing by zero.
            if (o[3] != 1.0f && o[3] != 0.0f) o[0] /= o[3], o[1] /= o[3], o[2] /= o[3];
            const int v = mesh_.positions.Add(cVec3(o[0], o[1], o[2]));
            vertexMap_[i] = v;
            // The table stores the mesh-wide position index, not a node-local one, so a later hit
            // can go into vertexMap_ unchanged.
            table.Insert(key, v);
        }
    }

    // Adds a header and its corner entries for each usable polygon, and records where they landed
    // so that the layers, which count polygons and corners as the file does, can find them again.
    void Polygons(int r, const fbxkit::LayerElement<fbxkit::Vec2>* uv) {
        size_t at = 0;
        for (int n : g_.polygonSizes) {
            const size_t start = at;
            // A polygon that names a control point outside the list, or runs
            // past the corner list, is left out; its corners still count.
            bool sound = n > 0 && size_t(n) <= g_.polygonVertices.size() - std::min(at, g_.polygonVertices.size());
            // Stops at the first bad corner. The size test above comes first, so this never reads
            // past the corner list, and one bad control point drops the whole polygon.
            for (int k = 0; sound && k < n; ++k) sound = InRange(g_.polygonVertices[at + size_t(k)], vertexMap_);
            // Advances over left-out polygons too, clamped to the list's end. With sizes 3 and 4
            // and only 5 corners, the position goes 0, 3, then 5 instead of 7, and the second
            // polygon is left out.
            at = std::min(at + size_t(n > 0 ? n : 0), g_.polygonVertices.size());
            starts_.push_back(start);
            if (!sound) {
                // A placeholder keeps headers_ and starts_ at one entry per file polygon; without
                // it, material and texture indices given by polygon would shift after the first
                // one left out.
                headers_.push_back(-1);
                continue;
            }
            // The header carries the corner count in a, the material word in b and the object in
            // c. The word starts at 0, meaning material 0 and texture name 0, until a layer
            // changes it.
            headers_.push_back(mesh_.AddHeader(n, 0, r));
            for (int k = 0; k < n; ++k) {
                const size_t corner = start + size_t(k);
                const int cp = g_.polygonVertices[corner];
                int u = -1;
                if (uv) {
                    const int e = UvIndex(*uv, corner, cp);
                    if (e >= 0) u = firstUvBase_ + e;
                }
                // Corners of polygons left out before this one have no entry yet, and the resize
                // fills them with -1.
                cornerEntries_.resize(corner + 1, -1);
                // The entry count before AddCorner is the index the new corner will take, so this
                // line must stay ahead of the call.
                cornerEntries_[corner] = mesh_.polygons.count;
                // A corner entry holds position, UV and normal in a, b and c. The normal starts as
                // -1 and is set later by Normals.
                mesh_.AddCorner(vertexMap_[size_t(cp)], u, -1);
            }
        }
        // Material 0 is the assumed material of every polygon until Materials says otherwise,
        // matching the zero word in the headers.
        polygonMaterial_.assign(headers_.size(), 0);
        // Covers left-out polygons at the end of the list, so that there is an entry for each
        // corner up to the last one counted.
        cornerEntries_.resize(at, -1);
    }

    // The direct array entry of a corner's UV, -1 for none.
    static int UvIndex(const fbxkit::LayerElement<fbxkit::Vec2>& uv, size_t corner, int cp) {
        // Two steps: the mapping picks the element's slot, then the reference says whether that
        // slot is the direct entry itself or goes through the index array. By control point with
        // cp 2 and index[2] = 5, the result is 5, provided direct has more than 5 entries.
        size_t i = corner;
        if (uv.mapping == fbxkit::kByControlPoint) i = size_t(cp);
        else if (uv.mapping != fbxkit::kByPolygonVertex) return -1;
        int e = int(i);
        // The index array may be shorter than the corner list; a corner past its end has no UV.
        if (uv.reference != fbxkit::kDirect) e = i < uv.index.size() ? uv.index[i] : -1;
        return InRange(e, uv.direct) ? e : -1;
    }

    // Turns a normal with the upper three rows of the matrix, leaving the translation out because
    // a direction has no place, and appends it at unit length.
    int AddNormal(const fbxkit::Vec4& n) {
        const float x = float(n.v[0]), y = float(n.v[1]), z = float(n.v[2]);
        cVec3 t(x * M_[0] + y * M_[4] + z * M_[8], x * M_[1] + y * M_[5] + z * M_[9], x * M_[2] + y * M_[6] + z * M_[10]);
        const float len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        // A zero vector is stored as it is, since scaling it would divide by zero.
        if (len > 0) t *= 1.0f / len;
        return mesh_.normals.Add(t);
    }

    // Handles normals given per corner; other mappings leave the corners' normal at -1. A corner
    // left out with its polygon is passed over but still uses up its place in the element.
    void Normals(const fbxkit::LayerElement<fbxkit::Vec4>& e) {
        if (e.mapping != fbxkit::kByPolygonVertex) return;
        if (e.reference == fbxkit::kDirect) {
            for (size_t i = 0; i < cornerEntries_.size() && i < e.direct.size(); ++i)
                if (cornerEntries_[i] >= 0) mesh_.polygons[cornerEntries_[i]].c = AddNormal(e.direct[i]);
        } else if (e.reference == fbxkit::kIndexToDirect) {
            // Indexed normals are copied once as a block and shared by the corners. With a base of
            // 100, index 4 becomes normal 104, so AddNormal must append exactly one normal per
            // call.
            const int base = mesh_.normals.count;
            for (const fbxkit::Vec4& n : e.direct) AddNormal(n);
            for (size_t i = 0; i < cornerEntries_.size() && i < e.index.size(); ++i)
                if (cornerEntries_[i] >= 0 && InRange(e.index[i], e.direct))
                    mesh_.polygons[cornerEntries_[i]].c = base + e.index[i];
        }
    }

    // Colour of control point cp: given to the vertex that it became.
    void SetColour(size_t cp, const fbxkit::Vec4& c) {
        // Guards the lookup below, as an element can list more colours than there are control
        // points.
        if (cp >= vertexMap_.size()) return;
        // vertexMap_ holds mesh-wide positions; taking off the base gives the node's own vertex
        // number, which is never negative because Weld adds positions after the base was read.
        const size_t local = size_t(vertexMap_[cp] - vertexBase_);
        if (colours_.size() <= local) colours_.resize(local + 1, kGreyColour);
        // Several control points or corners may lead to one welded vertex; the last colour given
        // stays.
        colours_[local] = PackColour(c);
    }

    // The mesh keeps a single colour per vertex, so colours that differ between corners at the
    // same vertex cannot all survive.
    void Colours(const fbxkit::LayerElement<fbxkit::Vec4>& e) {
        if (e.reference == fbxkit::kDirect) {
            for (size_t i = 0; i < e.direct.size(); ++i) SetColour(i, e.direct[i]);
        } else if (e.reference == fbxkit::kIndexToDirect) {
            // Each corner's entry names the control point's colour; entries
            // outside the colours or the corners are skipped.
            for (size_t i = 0; i < e.index.size(); ++i) {
                const int v = e.index[i];
                if (!InRange(v, e.direct)) continue;
                if (e.mapping == fbxkit::kByPolygonVertex) {
                    if (i < g_.polygonVertices.size() && InRange(g_.polygonVertices[i], vertexMap_))
                        SetColour(size_t(g_.polygonVertices[i]), e.direct[size_t(v)]);
                } else {
                    SetColour(size_t(v), e.direct[size_t(v)]);
                }
            }
        }
    }

    // Finds or adds the set's name among the mesh's texture names, then points the corners it
    // covers at its UVs and marks their polygons with the name's index.
    void UvSet(const fbxkit::LayerElement<fbxkit::Vec2>& e, bool firstLayer) {
        int s = FindName(mesh_.textureNames, e.name.c_str());
        if (s < 0) {
            // The name's index shares a word with the material index, so the list is capped to
            // keep it within 16 bits.
            if (mesh_.textureNames.count >= 0xFFFF) return;
            cStr name;
            name.Set(e.name.c_str());
            s = mesh_.textureNames.Add(name);
        }
        // The name is registered even when the set is not by corner and indexed; in that case the
        // polygons keep the texture half they already had.
        if (e.mapping != fbxkit::kByPolygonVertex || e.reference != fbxkit::kIndexToDirect) return;
        int base = firstUvBase_;
        if (!firstLayer) {  // layer 0's set is the one read with the polygons
            // A later layer's coordinates are appended behind everything read so far, and its
            // indices count from there.
            base = mesh_.uvs.count;
            for (const fbxkit::Vec2& t : e.direct) mesh_.uvs.Add(cVec2{float(t.v[0]), float(t.v[1])});
        }
        for (size_t p = 0; p < headers_.size(); ++p) {
            if (headers_[p] < 0) continue;
            const int n = g_.polygonSizes[p];
            for (size_t corner = starts_[p]; corner < starts_[p] + size_t(n); ++corner) {
                if (corner >= e.index.size()) break;
                const int idx = e.index[corner];
                // An entry of -1 marks a corner this set does not cover, so a set can claim just
                // some of the polygons. BuildObject writes its sets in this way.
                if (idx == -1 || !InRange(idx, e.direct)) continue;
                mesh_.polygons[cornerEntries_[corner]].b = base + idx;
                RawPolyRecord& h = mesh_.polygons[headers_[p]];
                // Only the texture half changes; the material half, perhaps set by an earlier
                // layer, is read back and kept.
                h.b = MakeMaterialWord(MaterialOfWord(h.b), s);
            }
        }
    }

    // The counterpart of the update in UvSet: replaces the material half and keeps the texture
    // half. polygonMaterial_ is kept in step because Textures looks the material up there.
    void SetPolygonMaterial(size_t p, int material) {
        if (headers_[p] < 0 || material < 0) return;
        RawPolyRecord& h = mesh_.polygons[headers_[p]];
        h.b = MakeMaterialWord(material, TextureOfWord(h.b));
        polygonMaterial_[p] = material;
    }

    // Builds a table from the element's own numbering to mesh materials, then assigns through it.
    // With direct {4, 9} and index {1, 0}, polygon 0 gets scene material 9 and polygon 1 gets
    // scene material 4.
    void Materials(const fbxkit::LayerElement<int>& e) {
        std::vector<int> map;
        for (int id : e.direct) {
            if (!InRange(id, scene_.materials)) {
                // Holds the place of an id outside the scene, so later entries keep their numbers;
                // polygons that name it keep their former material.
                map.push_back(-1);
                continue;
            }
            const fbxkit::SurfacePhong& phong = scene_.materials[size_t(id)];
            int m = FindMaterial(mesh_, phong.name.c_str());
            // At the limit no material is made and m stays -1, which SetPolygonMaterial ignores.
            if (m < 0 && mesh_.materials.count < kMaxMaterials) {
                cMeshMaterial made;
                made.Name.Set(phong.name.c_str());
                // Connected textures fill the slots from 0 in connection
                // order; the ninth and later have no slot.
                int slot = 0;
                // Texture numbers outside the scene are skipped without using up a slot, so the
                // slots stay filled without gaps.
                for (int t : phong.connectedTextures) {
                    if (slot >= kMeshTextureSlots) break;
                    if (!InRange(t, scene_.textures)) continue;
                    made.TextureSlots[slot++].Path.Set(maps_[size_t(t)].c_str());
                }
                m = mesh_.materials.Add(made);
            }
            map.push_back(m);
        }
        if (e.mapping == fbxkit::kByPolygon) {
            for (size_t p = 0; p < headers_.size() && p < e.index.size(); ++p)
                if (InRange(e.index[p], map)) SetPolygonMaterial(p, map[size_t(e.index[p])]);
        } else if (e.mapping == fbxkit::kAllSame) {
            // One material for the whole node; an empty index array means the first entry.
            const int first = e.index.empty() ? 0 : e.index[0];
            if (InRange(first, map))
                for (size_t p = 0; p < headers_.size(); ++p) SetPolygonMaterial(p, map[size_t(first)]);
        }
    }

    // Fills texture slots that are still empty from the layer's texture channels, reaching each
    // material through the polygons that use it. It must follow Materials, which sets
    // polygonMaterial_.
    void Textures(const fbxkit::Layer& layer) {
        const fbxkit::LayerElement<int>* channels[4] = {
            layer.textures[fbxkit::kDiffuse] ? layer.textures[fbxkit::kDiffuse].get()
                                             : layer.textures[fbxkit::kDiffuseFactor].get(),
            layer.textures[fbxkit::kSpecular].get(), layer.textures[fbxkit::kBump].get(),
            layer.textures[fbxkit::kNormalMap].get()};
        for (int slot = 0; slot < 4; ++slot) {
            const fbxkit::LayerElement<int>* e = channels[slot];
            if (!e || e->direct.empty()) continue;
            std::vector<const std::string*> files;
            // A null keeps the numbering of the element intact where a texture is not in the
            // scene; the lambda below skips it.
            for (int t : e->direct) files.push_back(InRange(t, maps_) ? &maps_[size_t(t)] : nullptr);
            auto give = [&](size_t p, int texture) {
                if (headers_[p] < 0 || !InRange(texture, files) || !files[size_t(texture)]) return;
                const int m = polygonMaterial_[p];
                // polygonMaterial_ starts at 0 even when the mesh has no materials at all, so the
                // index is checked against the list.
                if (m < 0 || m >= mesh_.materials.count) return;
                cStr& path = mesh_.materials[m].TextureSlots[slot].Path;
                // The first path to arrive stays: connected textures placed by Materials, or an
                // earlier polygon's texture, are not overwritten.
                if (path.text[0] == 0) path.Set(files[size_t(texture)]->c_str());
            };
            if (e->mapping == fbxkit::kByPolygon) {
                for (size_t p = 0; p < headers_.size() && p < e->index.size(); ++p)
                    if (e->index[p] != -1) give(p, e->index[p]);
            } else if (e->mapping == fbxkit::kAllSame && slot == 3) {
                for (size_t p = 0; p < headers_.size(); ++p) give(p, 0);
            }
        }
    }

    // Only the first UV set of a layer is applied. Textures runs only where the layer also brings
    // materials.
    void ApplyLayer(const fbxkit::Layer& layer, bool first) {
        if (layer.normals) Normals(*layer.normals);
        if (layer.colors) Colours(*layer.colors);
        if (!layer.uvSets.empty()) UvSet(layer.uvSets[0], first);
        if (layer.materials && !layer.materials->direct.empty()) {
            Materials(*layer.materials);
            Textures(layer);
        }
    }

    const fbxkit::MeshScene& scene_;
    const std::vector<std::string>& maps_;  // the file of each texture of the scene
    const fbxkit::Mesh& g_;
    PolyMesh& mesh_;
    float M_[16];
    int vertexBase_ = 0;
    int firstUvBase_ = 0;
    std::vector<int> vertexMap_;
    std::vector<size_t> starts_;        // first corner of each polygon
    std::vector<int> headers_;          // header entry of each polygon, -1 when left out
    std::vector<int> cornerEntries_;    // corner entry of each corner, -1 when left out
    std::vector<int> polygonMaterial_;  // mesh material of each polygon
    std::vector<uint32_t> colours_;     // per vertex of the node
};

}  // namespace

// The entry point for a scene already in memory. It appends to the mesh, and the mesh leaves with
// at least one material.
void ConvertFbxMeshScene(const fbxkit::MeshScene& scene, PolyMesh& mesh, const char* modelPath) {
    std::vector<std::string> maps;
    for (const fbxkit::FileTexture& t : scene.textures) {
        // The relative name is preferred and the full one is passed along as well. Without a model
        // path there is nothing to search from, so the full name is used as it stands.
        const std::string& named = t.relativeFileName.empty() ? t.fileName : t.relativeFileName;
        maps.push_back(modelPath ? FindMapFile(named, modelPath, t.fileName) : t.fileName);
    }
    std::vector<paint::MeshNodeEntry> nodes;
    paint::CollectFbxMeshNodes(&scene.root, nodes);
    for (const paint::MeshNodeEntry& entry : nodes) {
        if (!entry.Mesh || !entry.Mesh->geometry) continue;
        float M[16];
        paint::FbxMatrixToFloats(entry.Transform, M);
        const auto* node = static_cast<const fbxkit::MeshNode*>(entry.Node);
        // The object count is read before Run adds the node's object, so it is that object's
        // index.
        NodeConverter(scene, maps, *entry.Mesh->geometry, mesh, M).Run(mesh.objects.count, node->GetName());
    }
    // Runs after the last node, when the polygons' texture and material halves are both final;
    // with either list empty there is nothing to split.
    if (mesh.textureNames.count > 0 && mesh.materials.count > 0) paint::SplitMaterialsByGroup(mesh);
    // The headers' zero words refer to material 0, so one must exist even when the file brought
    // none.
    if (mesh.materials.count == 0) mesh.materials.Add(cMeshMaterial());
}

namespace {

// The UV maps the kit left out, one note line each: "UVMap2 (Cube)".
void NoteUVMapsLeftOut(const fbxkit::MeshNode& node) {
    // Walks the node tree depth first and appends to the shared notes; nodes without a mesh still
    // pass the walk on to their children.
    if (node.mesh)
        for (const std::string& name : node.mesh->uvSetsLeftOut)
            io::ReaderNotes() += name + " (" + node.name + ")\n";
    for (const auto& child : node.children)
        if (child) NoteUVMapsLeftOut(*child);
}

// A picture packed in the file written into `folder` under a name of safe
// characters (the name it was packed from, else "embedded", with the kind
// it names as its extension), led by its texture's number so that two
// pictures never share a file; the written path, empty when it could not be
// written.
std::string WritePackedPicture(const fbxkit::FileTexture& t, size_t index, const std::string& folder) {
    // For index 3 and the embedded name "C:\art\wood grain.png" the file becomes
    // "3_wood_grain.png" in the folder.
    std::string leaf = t.embeddedName;
    const size_t slash = leaf.find_last_of("/\\");
    if (slash != std::string::npos) leaf = leaf.substr(slash + 1);
    for (char& c : leaf)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) c = '_';
    // Keeps the last 100 characters rather than the first, so the extension survives.
    if (leaf.size() > 100) leaf = leaf.substr(leaf.size() - 100);
    while (!leaf.empty() && leaf[0] == '.') leaf.erase(0, 1);
    if (leaf.empty()) leaf = "embedded";
    if (leaf.find('.') == std::string::npos) {
        std::string kind;
        for (char c : t.embeddedKind)
            if (std::isalnum(static_cast<unsigned char>(c)) && kind.size() < 8) kind.push_back(c);
        // The kind is reduced to at most eight letters and digits, so ".jpg" gives "jpg"; with
        // nothing left, "png" is used.
        leaf += "." + (kind.empty() ? std::string("png") : kind);
    }
    const std::string path = folder + std::to_string(index) + "_" + leaf;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    // The result is held until after the close, because buffered bytes may fail only then; a file
    // not written in full is removed rather than left for a material to name.
    const bool written = std::fwrite(t.embedded.data(), 1, t.embedded.size(), f) == t.embedded.size();
    if (std::fclose(f) != 0 || !written) {
        std::remove(path.c_str());
        return "";
    }
    return path;
}

// Reads the mesh in the child. The request: the file's name, a zero byte,
// the folder for the pictures packed in the file (ending in '/'), a zero
// byte, then the file's bytes (the name finds the texture files beside it).
bool ReadFbxMesh(const char* request, size_t size, PolyMesh& made, std::string& why) {
    // Both searches for a zero byte are bounded by the request's size, and a request lacking
    // either one is refused. The file's bytes may hold zeros themselves, as their length comes
    // from what remains.
    const char* end = static_cast<const char*>(std::memchr(request, 0, size));
    if (!end) return false;
    const char* name = request;
    const char* folderAt = end + 1;
    const char* folderEnd = static_cast<const char*>(std::memchr(folderAt, 0, size - size_t(folderAt - request)));
    if (!folderEnd) return false;
    const std::string folder(folderAt, size_t(folderEnd - folderAt));
    const char* data = folderEnd + 1;
    const size_t bytes = size - size_t(data - request);
    std::unique_ptr<fbxkit::ImportedScene> imported = fbxkit::ImportScene(data, bytes, "fbx", &why, false);
    if (!imported || !imported->Get()) return false;
    // The texture names and UV layer names are read from the raw bytes, apart from the imported
    // scene, and handed to ReadMeshScene as extra input.
    const std::map<std::string, std::string> fullNames = fbxkit::ReadTextureFileNames(data, bytes);
    const std::vector<std::vector<std::string>> uvNames = fbxkit::ReadUVLayerNames(data, bytes);
    std::unique_ptr<fbxkit::MeshScene> scene = fbxkit::ReadMeshScene(*imported->Get(), &fullNames, &uvNames);
    // From here on only the MeshScene is used, so the imported scene is freed before the mesh is
    // built.
    imported.reset();
    // Packed pictures become files of their own, which the materials name.
    for (size_t i = 0; i < scene->textures.size(); ++i) {
        fbxkit::FileTexture& t = scene->textures[i];
        // An empty folder means the parent could not create one; the texture then keeps the names
        // from the file.
        if (t.embedded.empty() || folder.empty()) continue;
        const std::string written = WritePackedPicture(t, i, folder);
        if (written.empty()) continue;
        t.fileName = written;
        // ConvertFbxMeshScene prefers a relative name, which would hide the picture just written.
        t.relativeFileName.clear();
    }
    ConvertFbxMeshScene(*scene, made, name);
    // Must come after the scene is read and while it still exists; the notes say which UV maps are
    // absent from the result.
    NoteUVMapsLeftOut(scene->root);
    return true;
}

}  // namespace

// Returns a newly allocated mesh in every case. After a failed read it is logged and given a
// default material, so a null result does not signal failure.
PolyMesh* cMeshFbx::Decode(cFile& file) {
    PolyMesh* mesh = new PolyMesh();
    int size = 0;
    const char* data = file.ReadRest(size);
    // This text is logged when there is nothing to read; otherwise it is passed on for the read to
    // replace.
    std::string error = "empty file";
    bool read = false;
    // The reading library runs in a child process: a file that crashes it
    // or drives it past the limits is a file that cannot be read.
    if (data && size > 0) {
        std::string request(file.Name.text);
        request.push_back('\0');
        // The pictures the file carries inside it go to a folder of the
        // user's temporary files named after the model.
        std::string base = file.Name.text;
        const size_t slash = base.find_last_of("/\\");
        if (slash != std::string::npos) base = base.substr(slash + 1);
        for (char& c : base)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) c = '_';
        const std::string folder = ui::GetUserDataPath(("Temp/Embedded/" + base + "/").c_str());
        std::error_code failed;
        std::filesystem::create_directories(folder, failed);
        // When the folder cannot be made, its field stays empty but the zero byte after it is
        // still added, so the request keeps its three-part form.
        if (!failed) request += folder;
        request.push_back('\0');
        request.append(data, size_t(size));
        read = io::ReadMeshInChild<ReadFbxMesh>(size, request.data(), request.size(), *mesh, error);
    }
    mesh->name = file.Name;
    if (!read) {
        LogMessage("Can't load file \"%s\" (%s)", file.Name.text, error.c_str());
        mesh->materials.Add(cMeshMaterial());
    }
    return mesh;
}

namespace {

// The kit channel of texture slots 0-3 and the texture use each is written with.
constexpr int kSlotChannel[4] = {fbxkit::kDiffuse, fbxkit::kSpecular, fbxkit::kBump, fbxkit::kNormalMap};
// Indexed by slot in step with kSlotChannel; a change to the slot order must touch both arrays.
constexpr int kSlotUse[4] = {0, 2, 0, 5};

template <class T>
std::unique_ptr<fbxkit::LayerElement<T>> Element(int mapping, int reference) {
    auto e = std::make_unique<fbxkit::LayerElement<T>>();
    e->mapping = mapping;
    e->reference = reference;
    return e;
}

// One object of the mesh as a node of the scene.
void BuildObject(const PolyMesh& mesh, int o, const std::vector<int>& polys, fbxkit::MeshScene& scene,
                 const char* modelPath) {
    auto node = std::make_unique<fbxkit::MeshNode>();
    node->name = io::WrittenObjectName(mesh, o, modelPath);
    auto g = std::make_unique<fbxkit::Mesh>();
    g->name = node->name;
    // These maps go from mesh index to the object's own index, numbered by first use: corners at
    // positions 40, 7, 40 give control points 0, 1, 0. The lists beside them hold the reverse
    // direction.
    std::unordered_map<int, int> vertexOf, uvOf, materialOf;
    std::vector<int> uvList, materialList, uvSets, polygonMaterial, polygonSet;
    std::vector<int> cornerUv, cornerNormal;
    bool normals = mesh.normals.count > 0;
    for (int h : polys) {
        const RawPolyRecord& head = mesh.polygons[h];
        const int set = TextureOfWord(head.b);
        // The sets keep the order in which the polygons first name them, and that becomes the
        // order of the layers.
        if (std::find(uvSets.begin(), uvSets.end(), set) == uvSets.end()) uvSets.push_back(set);
        const int m = MaterialOfWord(head.b);
        // A material number beyond the mesh's list stays -1 and is written as no material.
        int local = -1;
        if (m < mesh.materials.count) {
            auto it = materialOf.find(m);
            if (it == materialOf.end()) {
                it = materialOf.emplace(m, int(materialList.size())).first;
                materialList.push_back(m);
            }
            local = it->second;
        }
        polygonMaterial.push_back(local);
        polygonSet.push_back(set);
        g->polygonSizes.push_back(head.a);
        // The corner entries follow their header directly, so entry h + k is corner k counted from
        // 1. The caller has already checked that they exist and that their positions are in range.
        for (int k = 1; k <= head.a; ++k) {
            const RawPolyRecord& c = mesh.polygons[h + k];
            auto it = vertexOf.find(c.a);
            if (it == vertexOf.end()) {
                it = vertexOf.emplace(c.a, int(g->controlPoints.size())).first;
                fbxkit::Vec4 p;
                const cVec3& v = mesh.positions[c.a];
                p.v[0] = v.x, p.v[1] = v.y, p.v[2] = v.z, p.v[3] = 1;
                g->controlPoints.push_back(p);
            }
            g->polygonVertices.push_back(it->second);
            int u = -1;
            if (c.b >= 0 && c.b < mesh.uvs.count) {
                auto ut = uvOf.find(c.b);
                if (ut == uvOf.end()) {
                    ut = uvOf.emplace(c.b, int(uvList.size())).first;
                    uvList.push_back(c.b);
                }
                u = ut->second;
            }
            cornerUv.push_back(u);
            // A corner without a normal leaves the whole object without them:
            // normals by polygon vertex must line up with the corners.
            if (c.c < 0 || c.c >= mesh.normals.count) normals = false;
            // Stored even when out of range, to stay level with the corners; the values are used
            // as indices only if the normals flag is still true at the end.
            cornerNormal.push_back(c.c);
        }
    }
    // The materials with their file textures, once per object.
    std::vector<int> phongOf(materialList.size());
    std::vector<std::array<int, 4>> textureOf(materialList.size());
    for (size_t k = 0; k < materialList.size(); ++k) {
        const cMeshMaterial& mat = mesh.materials[materialList[k]];
        fbxkit::SurfacePhong phong;
        phong.name = mat.Name.text;
        for (int slot = 0; slot < 4; ++slot) {
            // -1 marks an empty slot, which the layers below test before adding the slot's texture
            // to an element.
            textureOf[k][size_t(slot)] = -1;
            const char* path = mat.TextureSlots[slot].Path.text;
            if (!path[0]) continue;
            fbxkit::FileTexture t;
            const MapReference ref = ReferToMap(path, modelPath);
            t.name = ref.fullPath;
            t.fileName = ref.fullPath;
            t.relativeFileName = ref.fromModel;
            t.textureUse = kSlotUse[slot];
            if (slot == 3) t.convention = ExportedNormalMapConvention;
            scene.textures.push_back(t);
            textureOf[k][size_t(slot)] = int(scene.textures.size()) - 1;
            phong.connectedTextures.push_back(textureOf[k][size_t(slot)]);
        }
        scene.materials.push_back(phong);
        // Scene lists are shared by all objects, so the object's material k is translated to its
        // place in the scene.
        phongOf[k] = int(scene.materials.size()) - 1;
    }
    const size_t P = polys.size();
    for (size_t li = 0; li < uvSets.size(); ++li) {
        const int set = uvSets[li];
        fbxkit::Layer layer;
        layer.materials = Element<int>(fbxkit::kByPolygon, fbxkit::kIndexToDirect);
        layer.materials->name = set < mesh.textureNames.count ? mesh.textureNames[set].text : "";
        // Each layer lists every polygon of the object, and those belonging to another set stay at
        // -1.
        layer.materials->index.assign(P, -1);
        for (int ch = 0; ch < 4; ++ch) {
            layer.textures[kSlotChannel[ch]] = Element<int>(fbxkit::kByPolygon, fbxkit::kIndexToDirect);
            layer.textures[kSlotChannel[ch]]->index.assign(P, -1);
        }
        for (size_t k = 0; k < materialList.size(); ++k) {
            // All materials go into each layer's direct list in the same order, so the object's
            // own number k serves as the index in every layer.
            layer.materials->direct.push_back(phongOf[k]);
            int inElement[4];
            for (int slot = 0; slot < 4; ++slot) {
                inElement[slot] = -1;
                if (textureOf[k][size_t(slot)] < 0) continue;
                auto& e = *layer.textures[kSlotChannel[slot]];
                e.direct.push_back(textureOf[k][size_t(slot)]);
                // Empty slots add nothing to the channel, so a material's place there can differ
                // from k: if only material 1 has a bump map, its index in that channel is 0.
                inElement[slot] = int(e.direct.size()) - 1;
            }
            for (size_t p = 0; p < P; ++p) {
                if (polygonSet[p] != set || polygonMaterial[p] != int(k)) continue;
                layer.materials->index[p] = int(k);
                for (int slot = 0; slot < 4; ++slot)
                    if (inElement[slot] >= 0) layer.textures[kSlotChannel[slot]]->index[p] = inElement[slot];
            }
        }
        // Normals and colours belong to the object and not to a set, so they are written once, on
        // the first layer.
        if (li == 0) {
            if (normals) {
                layer.normals = Element<fbxkit::Vec4>(fbxkit::kByPolygonVertex, fbxkit::kDirect);
                for (int n : cornerNormal) {
                    fbxkit::Vec4 v;
                    const cVec3& nv = mesh.normals[n];
                    v.v[0] = nv.x, v.v[1] = nv.y, v.v[2] = nv.z, v.v[3] = 1;
                    layer.normals->direct.push_back(v);
                }
            }
            // Colours are written only when there is one for each position, as the loop below
            // indexes them by position.
            if (mesh.vertexColours.count == mesh.positions.count && mesh.positions.count > 0) {
                layer.colors = Element<fbxkit::Vec4>(fbxkit::kByPolygonVertex, fbxkit::kIndexToDirect);
                layer.colors->direct.resize(g->controlPoints.size());
                // The map's order does not matter, because each colour is stored at its control
                // point's number.
                for (const auto& [vertex, cp] : vertexOf) {
                    const uint32_t c = mesh.vertexColours[vertex];
                    fbxkit::Vec4& out = layer.colors->direct[size_t(cp)];
                    out.v[0] = ((c >> 16) & 0xFF) / 255.0, out.v[1] = ((c >> 8) & 0xFF) / 255.0;
                    out.v[2] = (c & 0xFF) / 255.0, out.v[3] = (c >> 24) / 255.0;
                }
                // The colours lie in control point order, so the corner list itself serves as
                // their index.
                layer.colors->index = g->polygonVertices;
            }
        }
        if (!uvList.empty()) {
            fbxkit::LayerElement<fbxkit::Vec2> uv;
            uv.mapping = fbxkit::kByPolygonVertex;
            uv.reference = fbxkit::kIndexToDirect;
            uv.name = layer.materials->name;
            // Renumbers the UVs so the set holds just those it uses. Used entries are first marked
            // 0, then numbered in order: with entries 0 and 2 of three in use, the result is 0,
            // -1, 1.
            std::vector<int> number(uvList.size(), -1);
            size_t corner = 0;
            for (size_t p = 0; p < P; ++p)
                for (int k = 0; k < g->polygonSizes[p]; ++k, ++corner)
                    if (polygonSet[p] == set && cornerUv[corner] >= 0) number[size_t(cornerUv[corner])] = 0;
            for (size_t i = 0; i < uvList.size(); ++i) {
                if (number[i] < 0) continue;
                number[i] = int(uv.direct.size());
                fbxkit::Vec2 t;
                t.v[0] = mesh.uvs[uvList[i]].x, t.v[1] = mesh.uvs[uvList[i]].y;
                uv.direct.push_back(t);
            }
            // The corner count runs across all polygons, including those of other sets, so it has
            // to start again for the second pass.
            corner = 0;
            for (size_t p = 0; p < P; ++p)
                for (int k = 0; k < g->polygonSizes[p]; ++k, ++corner)
                    uv.index.push_back(polygonSet[p] == set && cornerUv[corner] >= 0 ? number[size_t(cornerUv[corner])]
                                                                                       : -1);
            layer.uvSets.push_back(std::move(uv));
            // Before the sets' own layers, one that holds every polygon's own
            // coordinates: a reader that maps every material through the
            // first layer still maps each polygon right.
            if (li == 0 && uvSets.size() > 1) {
                fbxkit::LayerElement<fbxkit::Vec2> every;
                every.mapping = fbxkit::kByPolygonVertex;
                every.reference = fbxkit::kIndexToDirect;
                every.name = fbxkit::kEveryUVSetName;
                for (int u : uvList) {
                    fbxkit::Vec2 t;
                    t.v[0] = mesh.uvs[u].x, t.v[1] = mesh.uvs[u].y;
                    every.direct.push_back(t);
                }
                // cornerUv already numbers into uvList, whose coordinates were copied above in the
                // same order, so no renumbering is needed here.
                every.index = cornerUv;
                // Insertion at the front makes it the first set of layer 0, with the layer's own
                // set behind it.
                layer.uvSets.insert(layer.uvSets.begin(), std::move(every));
            }
        }
        g->layers.push_back(std::move(layer));
    }
    g->polygonMaterials = polygonMaterial;
    node->mesh = std::move(g);
    // Ownership passes to the scene root; node must not be used after this.
    scene.root.children.push_back(std::move(node));
}

}  // namespace

void BuildFbxMeshScene(PolyMesh& mesh, fbxkit::MeshScene& scene, const char* modelPath) {
    // Fills in normals on the caller's mesh, which is why the mesh is not const.
    if (mesh.normals.count == 0) mesh.ComputeNormals();
    // Polygons by object; a mesh without objects is written as one.
    const int objects = std::max(mesh.objects.count, 1);
    std::vector<std::vector<int>> polys(static_cast<size_t>(objects));
    const int total = mesh.polygons.count;
    for (int h = 0; h < total;) {
        const RawPolyRecord& head = mesh.polygons[h];
        // Stops the walk when a header claims more corners than remain, since no later header
        // could be located. With 8 entries and a header at 4, a count of 3 just fits and 4 ends
        // the walk.
        if (head.a < 0 || head.a > total - h - 1) break;
        bool sound = head.a > 0;
        // A polygon with a position outside the mesh is skipped alone; its count is still
        // believed, so the walk goes on at the next header.
        for (int k = 1; sound && k <= head.a; ++k)
            sound = mesh.polygons[h + k].a >= 0 && mesh.polygons[h + k].a < mesh.positions.count;
        // The header's object number is ignored in a mesh without objects; otherwise a number
        // outside the list drops the polygon.
        const int o = mesh.objects.count == 0 ? 0 : head.c;
        if (sound && o >= 0 && o < objects) polys[size_t(o)].push_back(h);
        h += head.a + 1;
    }
    // An object that ends up with no polygons gets no node.
    for (int o = 0; o < objects; ++o)
        if (!polys[size_t(o)].empty()) BuildObject(mesh, o, polys[size_t(o)], scene, modelPath);
}

// The kit writes to a path while the destination is an open cFile, hence the detour through a
// temporary file.
void cMeshFbx::Encode(PolyMesh& mesh, cFile& file) {
    if (!file.IsWriting()) return;
    fbxkit::MeshScene scene;
    BuildFbxMeshScene(mesh, scene, file.Name.text);
    const std::string temp = ui::GetUserDataPath("Temp/_temp.fbx");
    // A file left by an earlier export is never taken for this one.
    std::remove(temp.c_str());
    // The copy is tried only after a successful write. MoveFileInto removes the temporary file
    // itself on success, and a failure of either step is cleaned up here with one message for
    // both.
    if (!fbxkit::WriteMeshScene(scene, temp.c_str()) || !io::MoveFileInto(temp.c_str(), file)) {
        std::remove(temp.c_str());
        ShowMessage("FBX Exporter error", "Cannot open temp file");
    }
}

}  // namespace comms

namespace io {

// Allocates a new codec at each call and hands the pointer to the caller.
comms::cMeshCodec* MakeFbxMeshCodec() { return new comms::cMeshFbx(); }

// Appends the file's bytes to out in pieces of up to 1024 and then deletes the source. False means
// the source could not be opened, and nothing has been written or deleted then.
bool MoveFileInto(const char* path, comms::cFile& out) {
    FILE* f = std::fopen(win32::DiskPath(path).c_str(), "rb");
    if (!f) return false;
    char piece[1024];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) out.Write(piece, int(n));
    std::fclose(f);
    std::remove(win32::DiskPath(path).c_str());
    return true;
}

// Uses the object's own name unless it is empty or "default", then the model file's name, then
// whatever own name there is, and "Mesh" last. An index outside the list counts as having no name.
std::string WrittenObjectName(const comms::PolyMesh& mesh, int o, const char* modelPath) {
    const char* own = o >= 0 && o < mesh.objects.count ? mesh.objects[o].Name.text : "";
    if (own[0] && std::strcmp(own, "default") != 0) return own;
    // Another program names a model without names after its file, as it
    // does for our OBJ files ("g default" is no object name there).
    std::string name = modelPath ? modelPath : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    // Cuts only the last extension, so "models/crate.v2.obj" gives "crate.v2"; a name that is all
    // extension, such as ".obj", is kept whole rather than emptied.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (!name.empty()) return name;
    return own[0] ? own : "Mesh";
}

}  // namespace io
