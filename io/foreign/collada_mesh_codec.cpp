/*
 * Converts between Collada files and PolyMesh in both directions. Decode takes the file's bytes,
 * refuses impossible counts and runs ReadColladaMesh in a child process; there the text is
 * adjusted, imported through Assimp and handed to ConvertColladaScene, whose ImportContext walks
 * the node tree and appends welded geometry. Encode has BuildColladaDocument fill a daekit
 * document through SceneWriter, saves it to a temporary file and moves that into place.
 * SceneWriter relies on an order: materials first, then the polygon lists per object, then the
 * geometries, and last the nodes that bind materials to them.
 */
#include "io/foreign/collada_mesh_codec.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "io/foreign/collada_materials.h"
#include "io/foreign/exact_weld.h"
#include "io/foreign/foreign_codecs.h"
#include "io/foreign/foreign_import.h"
#include "platform/collada/collada_morphs.h"
#include "platform/fbx/fbx_kit.h"
#include "ui/options/user_folders.h"

namespace comms {

namespace {

// Nodes below this depth are left out without an error, which bounds the recursion of Walk on a
// very deep tree.
constexpr int kMaxNodeDepth = 1024;

// What one decode shares: the mesh, the weld tables and the materials.
class ImportContext {
public:
    // Only the position table is sized in advance, so 4000 corners ask for 1001 entries. The added
    // one keeps the request above zero for a scene without vertices.
    ImportContext(const aiScene& scene, PolyMesh& mesh) : scene_(scene), mesh_(mesh) {
        // The reader repeats a position per corner: a quarter of them is the
        // usual count of distinct ones.
        size_t vertices = 0;
        for (unsigned i = 0; i < scene.mNumMeshes; ++i)
            if (scene.mMeshes[i]) vertices += scene.mMeshes[i]->mNumVertices;
        positions_ = io::ExactWeld(vertices / 4 + 1);
    }

    // Visits the children only, each before its own children. The matrix passed in must already be
    // the world matrix of the node, since a child's world matrix is that one times its local
    // transform. A false from any geometry ends the whole walk, and what was appended until then
    // stays in the mesh.
    bool Walk(const aiNode& node, const aiMatrix4x4& parent, int depth) {
        if (depth >= kMaxNodeDepth || !node.mChildren) return true;
        for (unsigned i = 0; i < node.mNumChildren; ++i) {
            const aiNode* c = node.mChildren[i];
            if (!c) continue;
            const aiMatrix4x4 world = parent * c->mTransformation;
            if (!Instances(*c, world)) return false;
            if (!Walk(*c, world, depth + 1)) return false;
        }
        return true;
    }

    // Must run after the walk, when the number of positions is final: the morph's offsets cover
    // only the positions that existed when it was taken. With 8 positions then and 20 now, 12 zero
    // offsets are added, so that there is one offset per position.
    void Finish() {
        if (morph_) {
            // Positions of later geometries do not move.
            const int more = mesh_.positions.count - morph_->offsets.count;
            if (more > 0) morph_->offsets.AddValues(cVec3(0, 0, 0), more);
            mesh_.morphTargets.Add(morph_);
            // The mesh holds the morph from here on; clearing the pointer keeps the destructor
            // from deleting it too.
            morph_ = nullptr;
        }
    }
    // Frees a morph that was taken when a later geometry failed and Finish was not reached.
    ~ImportContext() { delete morph_; }

private:
    // The meshes of a node, one instance per run of meshes of one geometry.
    bool Instances(const aiNode& node, const aiMatrix4x4& world) {
        if (!node.mMeshes) return true;
        std::vector<const aiMesh*> run;
        // The loop goes one step past the last mesh, where m stays null and so flushes the final
        // run. Meshes named A, A, B give Geometry one call with both A parts when B arrives, and
        // one with B in the extra step.
        for (unsigned i = 0; i <= node.mNumMeshes; ++i) {
            const aiMesh* m = nullptr;
            if (i < node.mNumMeshes && node.mMeshes[i] < scene_.mNumMeshes) m = scene_.mMeshes[node.mMeshes[i]];
            // An index outside the scene or a null mesh is passed over and does not break the run
            // around it.
            if (i < node.mNumMeshes && !m) continue;
            if (!run.empty() && (!m || std::strcmp(m->mName.C_Str(), run[0]->mName.C_Str()) != 0)) {
                if (!Geometry(run, world)) return false;
                run.clear();
            }
            if (m) run.push_back(m);
        }
        return true;
    }

    // The material a polygon set is bound to; empty for a set without a
    // binding (the reader gives those its own default material).
    std::string BoundMaterial(unsigned index, daekit::Material* kit = nullptr) const {
        if (index >= scene_.mNumMaterials || !scene_.mMaterials[index]) return {};
        daekit::Material read = daekit::ReadMaterial(*scene_.mMaterials[index]);
        // Both names stand for a set that binds nothing: the reader's own default, and the marker
        // that ReadColladaMesh had put into the text before the import.
        if (read.name == AI_DEFAULT_MATERIAL_NAME || read.name == daekit::kUnboundMaterialId) return {};
        std::string name = read.name;
        if (kit) *kit = std::move(read);
        return name;
    }

    // The materials of one instance, read before its geometry: each bound
    // material once per mesh; then, while the mesh has none at all, the
    // "default" material at index 0.
    void InstanceMaterials(const std::vector<const aiMesh*>& parts) {
        for (const aiMesh* p : parts) {
            daekit::Material kit;
            const std::string name = BoundMaterial(p->mMaterialIndex, &kit);
            // Materials are matched by name across the whole document, so a second instance using
            // the same one shares the first one's index.
            if (name.empty() || materials_.count(name)) continue;
            FCImportContext context{"", &mesh_};
            FCMaterialImporter importer(context, kit);
            importer.Import();
            materials_[name] = mesh_.materials.Add(importer.Record());
        }
        // This makes index 0 exist, which MaterialOf gives to every set without a binding. Once an
        // earlier instance has added a material, an unbound set falls on that one instead and no
        // "default" is made.
        if (mesh_.materials.count == 0) {
            cMeshMaterial made;
            made.Name.Set("default");
            materials_["default"] = mesh_.materials.Add(made);
        }
    }

    // A polygon set's material index: its bound material's, 0 without one.
    int MaterialOf(unsigned index) const {
        auto it = materials_.find(BoundMaterial(index));
        return it == materials_.end() ? 0 : it->second;
    }

    // The table stores indices into the list, so each table must always be used with the same
    // list. Equal values from different geometries end up as one entry, because both live as long
    // as the whole import.
    static int Weld(io::ExactWeld& table, cList<cVec3>& list, const cVec3& v) {
        const int found = table.Find(v);
        if (found >= 0) return found;
        const int i = list.Add(v);
        table.Insert(v, i);
        return i;
    }

    // One instanced geometry (its meshes, one per bound material).
    bool Geometry(const std::vector<const aiMesh*>& parts, const aiMatrix4x4& world) {
        // The polygons below are given this index before the object itself exists; the object is
        // added at the end of the method and lands on it, as nothing else adds objects in between.
        const int object = mesh_.objects.count;
        // Only the upper 3x3 part of the matrix is kept: normals and morph offsets are directions,
        // which the node's translation must not shift.
        aiMatrix3x3 rotation(world);
        // Both flags hold for the whole instance: one part without normals or without a first UV
        // channel makes every corner of the object go without them, stored as -1.
        bool normals = true, uvs = true;
        // The range starts at 0..1 and can only grow, so the divisors further down are at least 1
        // and coordinates already inside are unchanged. With u running from -1 to 3, a u of 1
        // becomes (1 + 1) / (3 + 1) = 0.5. The range is taken over all parts, so they are scaled
        // alike.
        float umin = 0, umax = 1, vmin = 0, vmax = 1;
        for (const aiMesh* p : parts) {
            if (!p->mVertices && p->mNumVertices > 0) return false;
            normals = normals && p->mNormals;
            uvs = uvs && p->mTextureCoords[0];
            for (unsigned v = 0; uvs && v < p->mNumVertices; ++v) {
                const aiVector3D& t = p->mTextureCoords[0][v];
                umin = std::min(umin, float(t.x)), umax = std::max(umax, float(t.x));
                vmin = std::min(vmin, float(t.y)), vmax = std::max(vmax, float(t.y));
            }
        }
        // Has to come before the MaterialOf calls, which only look up what this has registered.
        InstanceMaterials(parts);
        for (const aiMesh* p : parts) {
            const int material = MaterialOf(p->mMaterialIndex);
            // These map the part's vertex numbers to welded indices in the mesh; faces and the
            // morph both go through them.
            std::vector<int> vertexOf(p->mNumVertices), normalOf(normals ? p->mNumVertices : 0);
            for (unsigned v = 0; v < p->mNumVertices; ++v) {
                const aiVector3D w = world * p->mVertices[v];
                vertexOf[v] = Weld(positions_, mesh_.positions, cVec3(float(w.x), float(w.y), float(w.z)));
                if (normals) {
                    const aiVector3D n = rotation * p->mNormals[v];  // not renormalised
                    normalOf[v] = Weld(normals_, mesh_.normals, cVec3(float(n.x), float(n.y), float(n.z)));
                }
            }
            // Texture coordinates are not welded: a part adds one per vertex in order, so vertex v
            // is found at uvBase + v.
            const int uvBase = mesh_.uvs.count;
            if (uvs)
                for (unsigned v = 0; v < p->mNumVertices; ++v) {
                    const aiVector3D& t = p->mTextureCoords[0][v];
                    mesh_.uvs.Add(cVec2{(float(t.x) - umin) / (umax - umin), (float(t.y) - vmin) / (vmax - vmin)});
                }
            for (unsigned f = 0; f < p->mNumFaces; ++f) {
                const aiFace& face = p->mFaces[f];
                if (face.mNumIndices < 3 || !face.mIndices) continue;  // lines and points
                // All corners are checked before the header is added, so a bad index cannot leave
                // a header without its full number of corners.
                for (unsigned k = 0; k < face.mNumIndices; ++k)
                    if (face.mIndices[k] >= p->mNumVertices) return false;
                mesh_.AddHeader(int(face.mNumIndices), MakeMaterialWord(material, 0), object);
                for (unsigned k = 0; k < face.mNumIndices; ++k) {
                    const unsigned v = face.mIndices[k];
                    mesh_.AddCorner(vertexOf[v], uvs ? uvBase + int(v) : -1, normals ? normalOf[v] : -1);
                }
            }
            // The first morphed geometry of the document gives the morph:
            // one offset per position of its first target.
            if (!morphTaken_ && p->mNumAnimMeshes > 0 && p->mAnimMeshes && p->mAnimMeshes[0]) {
                const aiAnimMesh& target = *p->mAnimMeshes[0];
                // A target with another vertex count cannot be paired vertex by vertex. It leaves
                // morphTaken_ unset, so a later part may still supply the morph.
                if (target.mVertices && target.mNumVertices == p->mNumVertices) {
                    morphTaken_ = true;
                    morph_ = new MorphTarget();
                    morph_->name.Set(p->mName.C_Str());
                    // Sized by all positions so far, not just this part's, since offsets are
                    // indexed by welded position. Positions of earlier geometries keep zero unless
                    // this part shares them.
                    morph_->offsets.SetCount(mesh_.positions.count, cVec3(0, 0, 0));
                    for (unsigned v = 0; v < p->mNumVertices; ++v) {
                        // The difference of two points has no translation in it, so the 3x3 part
                        // is enough to bring it into world space. Vertices welded to one position
                        // write the same entry, and the last one stays.
                        const aiVector3D d = rotation * (target.mVertices[v] - p->mVertices[v]);
                        morph_->offsets[vertexOf[v]] = cVec3(float(d.x), float(d.y), float(d.z));
                    }
                }
            }
        }
        // Added even when no face qualified, so that every instance has an object. The name comes
        // from the first part, which all parts of a run share.
        MeshObjectInfo info;
        info.Name.Set(parts.empty() ? "" : parts[0]->mName.C_Str());
        mesh_.objects.Add(info);
        return true;
    }

    const aiScene& scene_;
    PolyMesh& mesh_;
    io::ExactWeld positions_, normals_;
    std::map<std::string, int> materials_;
    bool morphTaken_ = false;  // for this document only
    MorphTarget* morph_ = nullptr;
};

// ---- Export.

// The file stem of a texture path: after the last slash or backslash, up
// to the first full stop after it.
std::string FileStem(const char* path) {
    // A path of "maps/wood.old.png" gives "wood": s moves behind each separator, and the search
    // for the full stop starts there, so one in a folder name does not count.
    const char* s = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') s = p + 1;
    const char* dot = std::strchr(s, '.');
    return dot ? std::string(s, size_t(dot - s)) : std::string(s);
}

// Gathers the parts of a document while BuildColladaDocument drives it. The mesh polygons it reads
// are runs of records: a header with the corner count in a, the material word in b and the object
// in c, then one record per corner with position, texture coordinate and normal in a, b and c.
struct SceneWriter {
    PolyMesh& mesh;
    daekit::Document& doc;
    std::vector<std::string> materialIds;  // per mesh material
    // The header positions of each object's polygons, filled by BuildColladaDocument, which has
    // checked their corner counts and position indices. Geometries relies on that and does not
    // check the positions again.
    std::vector<std::vector<int>> objectPolys;
    std::string modelPath;  // where the document goes, for the maps' paths

    // Must be called for the mesh's materials in their order, as materialIds is looked up by
    // material index. The mapping of values mirrors FCMaterialImporter: Spare1 carries the index
    // of refraction and Translucency the transparency factor.
    void Material(const cMeshMaterial& m) {
        daekit::MaterialDoc mat;
        mat.name = m.Name.text;
        mat.id = doc.MakeUniqueId(std::string("material-") + m.Name.text);
        daekit::EffectDoc fx;
        fx.id = doc.MakeUniqueId(mat.id + "-fx");
        fx.name = mat.name;
        daekit::StandardEffect& v = fx.values;
        v.lightingType = daekit::kPhong;
        std::copy(m.Diffuse, m.Diffuse + 4, v.diffuse);
        std::copy(m.Specular, m.Specular + 4, v.specular);
        std::copy(m.Ambient, m.Ambient + 4, v.ambient);
        v.indexOfRefraction = m.Spare1;
        v.shininess = 128;
        v.emissionFactor = m.Luminosity;
        v.reflectivity = m.Reflection;
        v.transparencyFactor = m.Translucency;
        v.transparencyMode = m.Transparency == 1.0f ? daekit::kAOne : daekit::kRgbZero;
        for (int slot = 0; slot < kMeshTextureSlots; ++slot) {
            const int channel = ColladaSlotChannel(slot);
            const char* path = m.TextureSlots[slot].Path.text;
            if (channel == daekit::kChannelNone || !path[0]) continue;
            daekit::Image img;
            const MapReference ref = ReferToMap(path, modelPath.c_str());
            img.fileName = ref.fromModel;
            img.name = FileStem(ref.fullPath.c_str());
            // The slot digit tells apart maps of the same stem in different slots: "wood" in slot
            // 3 asks for "image-wood3". MakeUniqueId settles what still collides.
            img.id = doc.MakeUniqueId("image-" + img.name + char('0' + slot));
            doc.images.push_back(img);
            // The texture refers to its image by position in doc.images, so the image has to be
            // appended first; the same goes for the effect and the material below.
            fx.textures.push_back(daekit::ChannelTexture{channel, int(doc.images.size()) - 1, true});
        }
        doc.effects.push_back(fx);
        mat.effect = int(doc.effects.size()) - 1;
        doc.materials.push_back(mat);
        materialIds.push_back(mat.id);
    }

    // One geometry per object with polygons, appended in object order; the
    // indices of the geometries made.
    std::vector<int> Geometries() {
        std::vector<int> made;
        // Normals are all or nothing for the document: a single corner with a normal index out of
        // range drops them from every geometry. Texture coordinates are judged for each object on
        // its own, further down.
        bool normals = mesh.normals.count > 0;
        for (const auto& polys : objectPolys)
            for (int h : polys)
                for (int k = 1; k <= mesh.polygons[h].a; ++k) {
                    const int n = mesh.polygons[h + k].c;
                    if (n < 0 || n >= mesh.normals.count) normals = false;
                }
        for (size_t o = 0; o < objectPolys.size(); ++o) {
            const std::vector<int>& polys = objectPolys[o];
            if (polys.empty()) continue;
            daekit::Geometry g;
            g.name = io::WrittenObjectName(mesh, int(o), modelPath.c_str());
            g.id = doc.MakeUniqueId("geometry-" + g.name);
            // Local numbers of what this object's polygons use, in mesh order.
            std::map<int, int> vertexOf, normalOf, uvOf;
            // The first pass only collects the indices in use; the zeros are placeholders until
            // source() numbers them. A map keeps its keys sorted, which gives the mesh order.
            bool uvs = mesh.uvs.count > 0;
            for (int h : polys)
                for (int k = 1; k <= mesh.polygons[h].a; ++k) {
                    const RawPolyRecord& c = mesh.polygons[h + k];
                    vertexOf[c.a] = 0;
                    if (normals) normalOf[c.c] = 0;
                    if (c.b < 0 || c.b >= mesh.uvs.count) uvs = false;
                    else uvOf[c.b] = 0;
                }
            auto source = [&](const char* suffix, int type, int stride, std::map<int, int>& local) {
                daekit::Source s;
                s.id = s.name = doc.MakeUniqueId(g.name + "-mesh" + suffix);
                s.type = type;
                s.stride = stride;
                int next = 0;
                // Used indices 7, 3 and 9 become 3 -> 0, 7 -> 1 and 9 -> 2. The numbers are
                // written back through the reference into the map, where the polygon loop reads
                // them, so the sources must be made before any set is filled.
                for (auto& [index, number] : local) {
                    number = next++;
                    if (type == daekit::kTexcoord) {
                        s.data.push_back(mesh.uvs[index].x), s.data.push_back(mesh.uvs[index].y);
                    } else {
                        const cVec3& v = type == daekit::kPosition ? mesh.positions[index] : mesh.normals[index];
                        s.data.push_back(v.x), s.data.push_back(v.y), s.data.push_back(v.z);
                    }
                }
                g.sources.push_back(s);
                return int(g.sources.size()) - 1;
            };
            const int ps = source("-position", daekit::kPosition, 3, vertexOf);
            const int ns = normals ? source("-normals", daekit::kNormal, 3, normalOf) : -1;
            const int ts = uvs ? source("-uv", daekit::kTexcoord, 2, uvOf) : -1;
            int current = -1;
            for (int h : polys) {
                const RawPolyRecord& head = mesh.polygons[h];
                const int m = MaterialOfWord(head.b);
                // A new set begins whenever the material changes from one polygon to the next, so
                // polygons with materials 1, 1, 2, 1 make three sets. The first polygon always
                // begins one.
                if (g.sets.empty() || m != current) {
                    current = m;
                    daekit::PolygonSet set;
                    // A material outside the list binds none.
                    if (m < int(materialIds.size())) set.materialSemantic = materialIds[size_t(m)] + "0";
                    set.inputs.push_back(daekit::PolygonInput{daekit::kPosition, ps, 0, {}});
                    if (ns >= 0) set.inputs.push_back(daekit::PolygonInput{daekit::kNormal, ns, 1, {}});
                    // The third value numbers the inputs without a gap: texture coordinates take 2
                    // after normals, and 1 when there are none.
                    if (ts >= 0) set.inputs.push_back(daekit::PolygonInput{daekit::kTexcoord, ts, ns >= 0 ? 2 : 1, {}});
                    g.sets.push_back(set);
                }
                // Polygons of fewer than three corners give no face, though their material may
                // already have begun a set.
                if (head.a < 3) continue;
                daekit::PolygonSet& set = g.sets.back();
                set.faceVertexCounts.push_back(head.a);
                for (int k = 1; k <= head.a; ++k) {
                    const RawPolyRecord& c = mesh.polygons[h + k];
                    set.FindInput(daekit::kPosition)->indices.push_back(vertexOf[c.a]);
                    if (ns >= 0) set.FindInput(daekit::kNormal)->indices.push_back(normalOf[c.c]);
                    if (ts >= 0) set.FindInput(daekit::kTexcoord)->indices.push_back(uvOf[c.b]);
                }
            }
            doc.geometries.push_back(g);
            made.push_back(int(doc.geometries.size()) - 1);
        }
        return made;
    }

    // Undoes the "0" that Geometries puts behind a material's id to form the semantic:
    // "material-Red0" is bound to "material-Red". The two must change together.
    std::vector<daekit::MaterialBinding> Bindings(int geometry) const {
        std::vector<daekit::MaterialBinding> out;
        for (const daekit::PolygonSet& s : doc.geometries[size_t(geometry)].sets) {
            if (s.materialSemantic.empty()) continue;
            out.push_back({s.materialSemantic, s.materialSemantic.substr(0, s.materialSemantic.size() - 1)});
        }
        return out;
    }
};

}  // namespace

// A scene without a root node counts as an empty document and succeeds. On false the mesh may
// already hold part of the geometry, so callers should discard it.
bool ConvertColladaScene(const aiScene& scene, PolyMesh& mesh) {
    if (!scene.mRootNode) return true;
    ImportContext context(scene, mesh);
    if (!context.Walk(*scene.mRootNode, scene.mRootNode->mTransformation, 0)) return false;
    context.Finish();
    return true;
}

bool BuildColladaDocument(PolyMesh& mesh, daekit::Document& doc, const char* modelPath) {
    if (mesh.positions.count == 0) return false;
    SceneWriter w{mesh, doc, {}, {}, modelPath ? modelPath : ""};
    doc.sceneId = doc.MakeUniqueId("Quillom-Scene");
    doc.sceneName = "Quillom-Scene";
    for (const cMeshMaterial& m : mesh.materials) w.Material(m);
    // A mesh without objects is treated as having a single one, number 0, which then takes all
    // polygons whatever their headers say.
    const int objects = std::max(mesh.objects.count, 1);
    w.objectPolys.resize(size_t(objects));
    const int total = mesh.polygons.count;
    for (int h = 0; h < total;) {
        const RawPolyRecord& head = mesh.polygons[h];
        // A corner count that is negative or runs past the end makes the position of the next
        // header unknown, so the walk stops there and keeps what it has. With 10 records and a
        // header at 5, at most 4 corners fit.
        if (head.a < 0 || head.a > total - h - 1) break;
        bool sound = true;
        for (int k = 1; sound && k <= head.a; ++k)
            sound = mesh.polygons[h + k].a >= 0 && mesh.polygons[h + k].a < mesh.positions.count;
        const int o = mesh.objects.count == 0 ? 0 : head.c;
        // A polygon with a bad position index or object number is left out alone; its corner count
        // is still good, so the walk goes on behind it.
        if (sound && o >= 0 && o < objects) w.objectPolys[size_t(o)].push_back(h);
        h += head.a + 1;
    }
    const std::vector<int> base = w.Geometries();
    // Without a single usable polygon there is nothing to instance, and the document is refused.
    if (base.empty()) return false;
    if (mesh.morphTargets.count > 0) {
        // One controller per base geometry, in the same order, so that index j below means the
        // same object in base, in made and in doc.controllers.
        for (int g : base) {
            daekit::Controller c;
            c.name = "morph-" + doc.geometries[size_t(g)].name;
            c.id = doc.MakeUniqueId("morph-" + doc.geometries[size_t(g)].id);
            c.baseGeometry = g;
            doc.controllers.push_back(c);
        }
        for (const MorphTarget* t : mesh.morphTargets) {
            if (!t) continue;
            // Offsets past the positions have nothing to move.
            const int n = std::min(t->offsets.count, mesh.positions.count);
            // Geometries reads the positions straight from the mesh, so the offsets are put in for
            // that one call and taken out again. The polygons do not change, so each target gets
            // the same vertex numbering as its base geometry, as a morph needs.
            for (int k = 0; k < n; ++k) mesh.positions[k] += t->offsets[k];
            const std::vector<int> made = w.Geometries();
            for (int k = 0; k < n; ++k) mesh.positions[k] -= t->offsets[k];
            for (size_t j = 0; j < made.size() && j < base.size(); ++j)
                doc.controllers[j].targets.push_back(daekit::MorphTarget{made[j], 1.0f});
        }
    }
    for (int g : base) {
        daekit::SceneNodeDoc n;
        n.name = doc.geometries[size_t(g)].name;
        n.id = doc.MakeUniqueId(n.name + "-node");
        n.geometry = g;
        n.bindings = w.Bindings(g);
        doc.nodes.push_back(n);
    }
    // Controllers get nodes of their own after those of the plain geometries, with the material
    // bindings of their base geometry.
    for (size_t c = 0; c < doc.controllers.size(); ++c) {
        daekit::SceneNodeDoc n;
        n.name = doc.controllers[c].name;
        n.id = doc.MakeUniqueId(n.name + "-node");
        n.controller = int(c);
        n.bindings = w.Bindings(doc.controllers[c].baseGeometry);
        doc.nodes.push_back(n);
    }
    return true;
}

namespace {

// Reads the mesh from the file's bytes, in the child.
bool ReadColladaMesh(const char* data, size_t size, PolyMesh& made, std::string& why) {
    // bytes and count follow the latest form of the text. The strings they may point into, marked
    // and rewritten, must live until the import is done.
    const char* bytes = data;
    size_t count = size;
    // Polygon sets that bind no material are bound to a marker material
    // first: left alone, the reader gives them the document's first one.
    std::string marked;
    if (daekit::MarkUnboundPolygonSets(bytes, count, marked)) {
        bytes = marked.data();
        count = marked.size();
    }
    // Morph controllers are turned into plain instances first (the reader
    // loses their targets) and hung back under their meshes afterwards.
    std::string rewritten;
    daekit::MorphPlan morphs;
    if (daekit::RewriteMorphInstances(bytes, count, rewritten, morphs)) {
        bytes = rewritten.data();
        count = rewritten.size();
    }
    auto imported = fbxkit::ImportScene(bytes, count, "dae", &why, false);
    // The targets are hung into the imported scene in place, before the conversion, because
    // ImportContext takes the morph from the meshes themselves.
    if (imported && imported->Get()) daekit::AttachMorphTargets(*const_cast<aiScene*>(imported->Get()), morphs);
    // A document that merely lacks a scene is read successfully as an empty mesh; any other import
    // error is a failure, with its text in why.
    if (!imported || !imported->Get()) return daekit::IsMissingSceneError(why);  // nothing instanced: empty
    if (!ConvertColladaScene(*imported->Get(), made)) {
        why = "a geometry cannot be read";
        return false;
    }
    // A face keeps the coordinates of the first UV map: the others are
    // named, one note line each ("UVMap2 (Cube)").
    const aiScene& in = *imported->Get();
    std::vector<std::string> told;
    for (unsigned m = 0; m < in.mNumMeshes; ++m) {
        const aiMesh* p = in.mMeshes ? in.mMeshes[m] : nullptr;
        if (!p) continue;
        // Channel 0 is the one Geometry uses, so the search starts at 1. An unnamed second map is
        // told as "UV map 2 (Cube)".
        for (unsigned k = 1; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k) {
            if (!p->mTextureCoords[k]) continue;
            std::string name = "UV map " + std::to_string(k + 1);
            if (p->mTextureCoordsNames && p->mTextureCoordsNames[k] && p->mTextureCoordsNames[k]->length)
                name = p->mTextureCoordsNames[k]->C_Str();
            const std::string line = name + " (" + p->mName.C_Str() + ")\n";
            // A geometry split by material arrives as several meshes with the same name and maps;
            // each line is noted once.
            if (std::find(told.begin(), told.end(), line) != told.end()) continue;
            told.push_back(line);
            io::ReaderNotes() += line;
        }
    }
    return true;
}

}  // namespace

namespace {

// The first count="N" of the text that more values than the whole file has
// bytes could never fill (every value takes a byte at least): the reading
// library would size its lists by it and run out of memory first. Its
// element and count, or false.
bool FindImpossibleCount(const char* data, size_t size, std::string& element, uint64_t& count) {
    static const char kKey[] = "count=\"";
    const std::string_view text(data, size);
    for (size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        // Only a whole attribute name counts: the character before it must be a space, so that a
        // longer name ending in "count" is not taken for it.
        if (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1]))) continue;
        uint64_t n = 0;
        size_t k = at + sizeof kKey - 1;
        bool digits = false;
        // The limit keeps n from overflowing: at 2^60 one more digit gives about 1.15e19, still
        // below 2^64. A longer number stops there and is already larger than any file.
        for (; k < size && std::isdigit(static_cast<unsigned char>(text[k])) && n <= (uint64_t(1) << 60); ++k) {
            n = n * 10 + uint64_t(text[k] - '0');
            digits = true;
        }
        if (!digits || n <= uint64_t(size)) continue;
        // The element is named by the text after the nearest "<" before the attribute, up to 40
        // characters. A 500-byte file with <float_array count="9000"> gives "float_array" and
        // 9000.
        const size_t open = text.rfind('<', at);
        element.clear();
        if (open != std::string_view::npos)
            for (size_t e = open + 1; e < at && !std::isspace(static_cast<unsigned char>(text[e])) && element.size() < 40; ++e)
                element += text[e];
        count = n;
        return true;
    }
    return false;
}

}  // namespace

// Returns a mesh the caller owns, or null. The refusals after the first check are logged with the
// file's name; until release() the mesh is held by a unique_ptr, so a failed read frees it.
PolyMesh* FCMeshCodec::Decode(cFile& file) {
    if (file.AtEnd() || !file.Name.text[0]) return nullptr;
    int size = 0;
    const char* data = file.ReadRest(size);
    if (!data || size <= 0) {
        LogError("Can't load file \"%s\": empty file", file.Name.text);
        return nullptr;
    }
    // A count no file of this size can fill is refused with its name before
    // the reading library sizes anything by it.
    std::string element;
    uint64_t declared = 0;
    if (FindImpossibleCount(data, size_t(size), element, declared)) {
        const std::string why = "it declares a count of " + std::to_string(declared) + " in <" + element +
                                ">, more values than its " + std::to_string(size) + " bytes can hold";
        LogError("Can't load file \"%s\": %s", file.Name.text, why.c_str());
        NoteMeshRefusal(why);
        return nullptr;
    }
    // The reading library runs in a child process: a file that crashes it
    // or drives it past the limits is a file that cannot be read.
    std::unique_ptr<PolyMesh> mesh(new PolyMesh());
    std::string error;
    const bool read = io::ReadMeshInChild<ReadColladaMesh>(size, data, size_t(size), *mesh, error);
    if (!read) {
        LogError("Can't load file \"%s\": %s", file.Name.text, error.c_str());
        NoteMeshRefusal(error);
        return nullptr;
    }
    mesh->name = file.Name;
    // Map paths are resolved here and not in ReadColladaMesh, which gets only the bytes and not
    // the name of the file they are searched from.
    for (cMeshMaterial& m : mesh->materials)
        for (cMeshTextureSlot& slot : m.TextureSlots)
            if (!slot.Path.IsEmpty()) slot.Path.Set(FindMapFile(slot.Path.text, file.Name.text).c_str());
    return mesh.release();
}

// Writes nothing when the file is not open for writing or the mesh gives no document. The document
// is saved under a temporary name first, so a failed save does not touch the target; the leftover
// is removed.
void FCMeshCodec::Encode(PolyMesh& mesh, cFile& file) {
    if (!file.IsWriting()) return;
    daekit::Document doc;
    if (!BuildColladaDocument(mesh, doc, file.Name.text)) return;
    const std::string temp = ui::GetUserDataPath("Temp/_temp.dae");
    std::remove(temp.c_str());
    if (!doc.Save(temp.c_str()) || !io::MoveFileInto(temp.c_str(), file)) {
        std::remove(temp.c_str());
        LogError("Can't write the Collada file \"%s\"", file.Name.text);
    }
}

}  // namespace comms

namespace io {

// Makes a new codec on each call and keeps no pointer to it.
comms::cMeshCodec* MakeColladaMeshCodec() { return new comms::FCMeshCodec(); }

}  // namespace io
