// Mesh scenes of the FBX kit: read from assimp's imported scenes, written as
// ASCII FBX 7.4 files that the same reader takes back.
#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstdio>
#include <map>
#include <string>

#include "platform/fbx/fbx_kit.h"

namespace fbxkit {

namespace {

constexpr int kMaxNodeDepth = 1024;

// The row-vector form of an assimp transform (translation in row 3).
AMatrix RowVectorForm(const aiMatrix4x4& t) {
    AMatrix r;
    const ai_real* rows[4] = {t[0], t[1], t[2], t[3]};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j][i] = double(rows[i][j]);
    return r;
}

std::string PlainName(const aiString& s) { return std::string(s.C_Str(), s.length); }

// The assimp texture stack that stands for each layer channel.
constexpr aiTextureType kChannelStacks[kTextureChannels] = {aiTextureType_DIFFUSE, aiTextureType_NONE,
                                                            aiTextureType_SPECULAR, aiTextureType_HEIGHT,
                                                            aiTextureType_NORMALS};

struct SceneReader {
    const aiScene& in;
    MeshScene& out;
    std::map<std::string, int> textureByFile;

    int TextureOf(unsigned material, int channel) {
        if (material >= in.mNumMaterials || !in.mMaterials[material]) return -1;
        const aiTextureType stack = kChannelStacks[channel];
        if (stack == aiTextureType_NONE) return -1;
        aiString path;
        if (in.mMaterials[material]->GetTexture(stack, 0, &path) != AI_SUCCESS || path.length == 0) return -1;
        const std::string file = PlainName(path);
        auto it = textureByFile.find(file);
        if (it != textureByFile.end()) return it->second;
        FileTexture t;
        t.name = file;
        t.fileName = file;
        t.textureUse = channel == kSpecular ? 2 : channel == kNormalMap ? 5 : 0;
        out.textures.push_back(t);
        const int id = int(out.textures.size()) - 1;
        textureByFile[file] = id;
        return id;
    }

    std::unique_ptr<Mesh> JoinMeshes(const aiNode& node) {
        auto mesh = std::make_unique<Mesh>();
        mesh->name = PlainName(node.mName);
        std::vector<const aiMesh*> parts;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const unsigned m = node.mMeshes[i];
            if (m < in.mNumMeshes && in.mMeshes[m]) parts.push_back(in.mMeshes[m]);
        }
        bool normals = !parts.empty(), colors = !parts.empty();
        unsigned uvChannels = 0;
        for (const aiMesh* p : parts) {
            normals = normals && p->mNormals;
            colors = colors && p->mColors[0];
            for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k)
                if (p->mTextureCoords[k] && k + 1 > uvChannels) uvChannels = k + 1;
        }
        Layer layer0;
        if (normals) {
            layer0.normals = std::make_unique<LayerElement<Vec4>>();
            layer0.normals->mapping = kByPolygonVertex;
            layer0.normals->reference = kDirect;
        }
        if (colors) {
            layer0.colors = std::make_unique<LayerElement<Vec4>>();
            layer0.colors->mapping = kByPolygonVertex;
            layer0.colors->reference = kIndexToDirect;
        }
        layer0.materials = std::make_unique<LayerElement<int>>();
        layer0.materials->mapping = kByPolygon;
        layer0.materials->reference = kIndexToDirect;
        for (int c = 0; c < kTextureChannels; ++c) {
            layer0.textures[c] = std::make_unique<LayerElement<int>>();
            layer0.textures[c]->mapping = kByPolygon;
            layer0.textures[c]->reference = kIndexToDirect;
        }
        mesh->layers.resize(std::max(1u, uvChannels));
        mesh->layers[0] = std::move(layer0);
        for (unsigned k = 0; k < uvChannels; ++k) {
            LayerElement<Vec2> uv;
            uv.mapping = kByPolygonVertex;
            uv.reference = kIndexToDirect;
            uv.name = "UVChannel_" + std::to_string(k);
            for (const aiMesh* p : parts)
                if (p->mTextureCoords[k] && p->mTextureCoordsNames && p->mTextureCoordsNames[k] &&
                    p->mTextureCoordsNames[k]->length) {
                    uv.name = PlainName(*p->mTextureCoordsNames[k]);
                    break;
                }
            mesh->layers[k].uvSets.push_back(std::move(uv));
        }
        std::map<unsigned, int> localMaterial;
        std::map<int, int> localTexture[kTextureChannels];
        Layer& l0 = mesh->layers[0];
        for (const aiMesh* p : parts) {
            const int base = int(mesh->controlPoints.size());
            for (unsigned v = 0; v < p->mNumVertices; ++v) {
                Vec4 c;
                c.v[0] = p->mVertices[v].x, c.v[1] = p->mVertices[v].y, c.v[2] = p->mVertices[v].z;
                mesh->controlPoints.push_back(c);
                for (unsigned k = 0; k < uvChannels; ++k) {
                    Vec2 t;
                    if (p->mTextureCoords[k]) t.v[0] = p->mTextureCoords[k][v].x, t.v[1] = p->mTextureCoords[k][v].y;
                    mesh->layers[k].uvSets[0].direct.push_back(t);
                }
                if (colors) {
                    Vec4 c4;
                    const aiColor4D& col = p->mColors[0][v];
                    c4.v[0] = col.r, c4.v[1] = col.g, c4.v[2] = col.b, c4.v[3] = col.a;
                    l0.colors->direct.push_back(c4);
                }
            }
            int materialIndex = 0;
            auto found = localMaterial.find(p->mMaterialIndex);
            if (found != localMaterial.end()) {
                materialIndex = found->second;
            } else if (p->mMaterialIndex < in.mNumMaterials) {
                l0.materials->direct.push_back(int(p->mMaterialIndex));
                materialIndex = localMaterial[p->mMaterialIndex] = int(l0.materials->direct.size()) - 1;
            } else {
                materialIndex = -1;
            }
            int textures[kTextureChannels];
            for (int c = 0; c < kTextureChannels; ++c) {
                const int t = TextureOf(p->mMaterialIndex, c);
                textures[c] = -1;
                if (t < 0) continue;
                auto ft = localTexture[c].find(t);
                if (ft != localTexture[c].end()) {
                    textures[c] = ft->second;
                } else {
                    l0.textures[c]->direct.push_back(t);
                    textures[c] = localTexture[c][t] = int(l0.textures[c]->direct.size()) - 1;
                }
            }
            for (unsigned f = 0; f < p->mNumFaces; ++f) {
                const aiFace& face = p->mFaces[f];
                if (face.mNumIndices < 3 || !face.mIndices) continue;
                bool inside = true;
                for (unsigned k = 0; k < face.mNumIndices; ++k) inside = inside && face.mIndices[k] < p->mNumVertices;
                if (!inside) continue;
                mesh->polygonSizes.push_back(int(face.mNumIndices));
                for (unsigned k = 0; k < face.mNumIndices; ++k) {
                    const unsigned v = face.mIndices[k];
                    const int cp = base + int(v);
                    mesh->polygonVertices.push_back(cp);
                    if (normals) {
                        Vec4 n;
                        n.v[0] = p->mNormals[v].x, n.v[1] = p->mNormals[v].y, n.v[2] = p->mNormals[v].z;
                        l0.normals->direct.push_back(n);
                    }
                    if (colors) l0.colors->index.push_back(cp);
                    for (unsigned ch = 0; ch < uvChannels; ++ch)
                        mesh->layers[ch].uvSets[0].index.push_back(p->mTextureCoords[ch] ? cp : -1);
                }
                l0.materials->index.push_back(materialIndex);
                for (int c = 0; c < kTextureChannels; ++c) l0.textures[c]->index.push_back(textures[c]);
            }
        }
        return mesh;
    }

    void Walk(const aiNode& node, const aiMatrix4x4& parent, MeshNode& into, int depth) {
        if (depth >= kMaxNodeDepth || !node.mChildren) return;
        for (unsigned i = 0; i < node.mNumChildren; ++i) {
            const aiNode* c = node.mChildren[i];
            if (!c) continue;
            const aiMatrix4x4 global = parent * c->mTransformation;
            auto made = std::make_unique<MeshNode>();
            made->name = PlainName(c->mName);
            made->global = RowVectorForm(global);
            if (c->mNumMeshes > 0 && c->mMeshes) made->mesh = JoinMeshes(*c);
            Walk(*c, global, *made, depth + 1);
            into.children.push_back(std::move(made));
        }
    }
};

// ---- Writing.

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += (c == '"' || c == '\n' || c == '\r') ? '\'' : c;
    return out + "\"";
}

class Writer {
public:
    explicit Writer(FILE* f) : f_(f) {}
    void Line(const std::string& s) {
        for (int i = 0; i < depth_; ++i) std::fputc('\t', f_);
        std::fputs(s.c_str(), f_);
        std::fputc('\n', f_);
    }
    void Open(const std::string& s) {
        Line(s + " {");
        ++depth_;
    }
    void Close() {
        --depth_;
        Line("}");
    }
    template <class Put>
    void Array(const char* name, size_t count, Put put) {
        Open(std::string(name) + ": *" + std::to_string(count));
        std::string text = "a: ";
        char buf[64];
        for (size_t i = 0; i < count; ++i) {
            put(i, buf, sizeof buf);
            if (i) text += ',';
            text += buf;
            if (text.size() > 4000) {
                Line(text);
                text.clear();
            }
        }
        Line(text);
        Close();
    }
    FILE* f_;
    int depth_ = 0;
};

const char* MappingName(int m) {
    switch (m) {
        case kByControlPoint: return "ByControlPoint";
        case kByPolygonVertex: return "ByPolygonVertex";
        case kByPolygon: return "ByPolygon";
        case kByEdge: return "ByEdge";
        case kAllSame: return "AllSame";
        default: return "NoMappingInformation";
    }
}
const char* ReferenceName(int r) { return r == kDirect ? "Direct" : r == kIndex ? "Index" : "IndexToDirect"; }

constexpr const char* kChannelProperty[kTextureChannels] = {"DiffuseColor", "DiffuseFactor", "SpecularColor", "Bump",
                                                            "NormalMap"};

struct MeshWrite {
    const MeshNode* node;
    int64_t model, geometry;
    std::vector<int> materials;                    // scene materials connected, in order
    std::vector<std::pair<int, int>> textures;     // (scene texture, channel)
};

void Collect(const MeshNode& n, std::vector<MeshWrite>& out, int64_t& nextId, int depth) {
    if (depth >= kMaxNodeDepth) return;
    for (const auto& c : n.children) {
        if (c->mesh) out.push_back(MeshWrite{c.get(), nextId++, nextId++, {}, {}});
        Collect(*c, out, nextId, depth + 1);
    }
}

}  // namespace

std::unique_ptr<MeshScene> ReadMeshScene(const aiScene& scene) {
    auto out = std::make_unique<MeshScene>();
    for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
        SurfacePhong m;
        aiString name;
        if (scene.mMaterials[i] && scene.mMaterials[i]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m.name = PlainName(name);
        out->materials.push_back(m);
    }
    SceneReader reader{scene, *out, {}};
    if (scene.mRootNode) {
        out->root.name = PlainName(scene.mRootNode->mName);
        reader.Walk(*scene.mRootNode, scene.mRootNode->mTransformation, out->root, 0);
    }
    return out;
}

bool WriteMeshScene(const MeshScene& scene, const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    Writer w(f);
    w.Line("; FBX 7.4.0 project file");
    w.Open("FBXHeaderExtension: ");
    w.Line("FBXHeaderVersion: 1003");
    w.Line("FBXVersion: 7400");
    w.Close();
    w.Open("GlobalSettings: ");
    w.Line("Version: 1000");
    w.Open("Properties70: ");
    w.Line("P: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1");
    w.Close();
    w.Close();

    int64_t nextId = 1000;
    std::vector<MeshWrite> meshes;
    Collect(scene.root, meshes, nextId, 0);
    const int64_t materialBase = nextId;
    const int64_t textureBase = materialBase + int64_t(scene.materials.size()) + 1;
    std::vector<std::pair<int, int>> textureLinks;  // (texture, material) with channel below
    std::vector<int> textureChannel;

    w.Open("Objects: ");
    for (MeshWrite& m : meshes) {
        const Mesh& mesh = *m.node->mesh;
        // The model's materials: every material of a layer's material
        // element, in first use; each polygon takes the first layer that
        // gives it one.
        std::map<int, int> connected;
        std::vector<int> polygonMaterial(mesh.polygonSizes.size(), -1);
        for (const Layer& l : mesh.layers) {
            if (!l.materials) continue;
            for (size_t p = 0; p < polygonMaterial.size() && p < l.materials->index.size(); ++p) {
                const int e = l.materials->index[p];
                if (polygonMaterial[p] != -1 || e < 0 || size_t(e) >= l.materials->direct.size()) continue;
                const int sm = l.materials->direct[size_t(e)];
                if (sm < 0 || size_t(sm) >= scene.materials.size()) continue;
                auto it = connected.find(sm);
                if (it == connected.end()) {
                    it = connected.emplace(sm, int(m.materials.size())).first;
                    m.materials.push_back(sm);
                }
                polygonMaterial[p] = it->second;
            }
            for (int c = 0; c < kTextureChannels; ++c)
                if (l.textures[c])
                    for (int t : l.textures[c]->direct)
                        if (t >= 0 && size_t(t) < scene.textures.size()) {
                            if (textureChannel.size() < scene.textures.size())
                                textureChannel.resize(scene.textures.size(), -1);
                            if (textureChannel[size_t(t)] < 0) textureChannel[size_t(t)] = c;
                        }
        }
        w.Open("Geometry: " + std::to_string(m.geometry) + ", " + Quoted("Geometry::" + mesh.name) + ", \"Mesh\"");
        w.Array("Vertices", mesh.controlPoints.size() * 3, [&](size_t i, char* b, size_t n) {
            std::snprintf(b, n, "%.9g", mesh.controlPoints[i / 3].v[i % 3]);
        });
        std::vector<int> corners;
        size_t at = 0;
        for (int size : mesh.polygonSizes)
            for (int k = 0; k < size && at < mesh.polygonVertices.size(); ++k, ++at)
                corners.push_back(k + 1 == size ? -mesh.polygonVertices[at] - 1 : mesh.polygonVertices[at]);
        w.Array("PolygonVertexIndex", corners.size(),
                [&](size_t i, char* b, size_t n) { std::snprintf(b, n, "%d", corners[i]); });
        w.Line("GeometryVersion: 124");
        std::vector<std::string> layerParts[64];
        const size_t layers = std::min<size_t>(mesh.layers.size(), 64);
        int uvNumber = 0;
        for (size_t li = 0; li < layers; ++li) {
            const Layer& l = mesh.layers[li];
            if (l.normals) {
                w.Open("LayerElementNormal: " + std::to_string(li));
                w.Line("Version: 101");
                w.Line("Name: " + Quoted(l.normals->name));
                w.Line(std::string("MappingInformationType: \"") + MappingName(l.normals->mapping) + "\"");
                w.Line("ReferenceInformationType: \"Direct\"");
                const auto& d = l.normals->direct;
                w.Array("Normals", d.size() * 3,
                        [&](size_t i, char* b, size_t n) { std::snprintf(b, n, "%.9g", d[i / 3].v[i % 3]); });
                w.Close();
                layerParts[li].push_back("LayerElementNormal\", TypedIndex: " + std::to_string(li));
            }
            if (l.colors) {
                w.Open("LayerElementColor: " + std::to_string(li));
                w.Line("Version: 101");
                w.Line("Name: " + Quoted(l.colors->name));
                w.Line(std::string("MappingInformationType: \"") + MappingName(l.colors->mapping) + "\"");
                w.Line(std::string("ReferenceInformationType: \"") + ReferenceName(l.colors->reference) + "\"");
                const auto& d = l.colors->direct;
                w.Array("Colors", d.size() * 4,
                        [&](size_t i, char* b, size_t n) { std::snprintf(b, n, "%.9g", d[i / 4].v[i % 4]); });
                if (l.colors->reference != kDirect)
                    w.Array("ColorIndex", l.colors->index.size(),
                            [&](size_t i, char* b, size_t n) { std::snprintf(b, n, "%d", l.colors->index[i]); });
                w.Close();
                layerParts[li].push_back("LayerElementColor\", TypedIndex: " + std::to_string(li));
            }
            for (const LayerElement<Vec2>& uv : l.uvSets) {
                w.Open("LayerElementUV: " + std::to_string(uvNumber));
                w.Line("Version: 101");
                w.Line("Name: " + Quoted(uv.name));
                w.Line(std::string("MappingInformationType: \"") + MappingName(uv.mapping) + "\"");
                w.Line(std::string("ReferenceInformationType: \"") + ReferenceName(uv.reference) + "\"");
                w.Array("UV", uv.direct.size() * 2,
                        [&](size_t i, char* b, size_t n) { std::snprintf(b, n, "%.9g", uv.direct[i / 2].v[i % 2]); });
                if (uv.reference != kDirect)
                    w.Array("UVIndex", uv.index.size(),
                            [&](size_t i, char* b, size_t n) { std::snprintf(b, n, "%d", uv.index[i]); });
                w.Close();
                layerParts[li].push_back("LayerElementUV\", TypedIndex: " + std::to_string(uvNumber));
                ++uvNumber;
            }
        }
        if (!m.materials.empty()) {
            w.Open("LayerElementMaterial: 0");
            w.Line("Version: 101");
            w.Line("Name: \"\"");
            w.Line("MappingInformationType: \"ByPolygon\"");
            w.Line("ReferenceInformationType: \"IndexToDirect\"");
            w.Array("Materials", polygonMaterial.size(), [&](size_t i, char* b, size_t n) {
                std::snprintf(b, n, "%d", polygonMaterial[i] < 0 ? 0 : polygonMaterial[i]);
            });
            w.Close();
            if (layers > 0) layerParts[0].push_back("LayerElementMaterial\", TypedIndex: 0");
        }
        for (size_t li = 0; li < layers; ++li) {
            if (layerParts[li].empty()) continue;
            w.Open("Layer: " + std::to_string(li));
            w.Line("Version: 100");
            for (const std::string& part : layerParts[li]) {
                w.Open("LayerElement: ");
                w.Line("Type: \"" + part.substr(0, part.find('"')) + "\"");
                w.Line("TypedIndex: " + part.substr(part.rfind(' ') + 1));
                w.Close();
            }
            w.Close();
        }
        w.Close();
        w.Open("Model: " + std::to_string(m.model) + ", " + Quoted("Model::" + m.node->name) + ", \"Mesh\"");
        w.Line("Version: 232");
        w.Line("Shading: T");
        w.Line("Culling: \"CullingOff\"");
        w.Close();
    }
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        w.Open("Material: " + std::to_string(materialBase + int64_t(i)) + ", " +
               Quoted("Material::" + scene.materials[i].name) + ", \"\"");
        w.Line("Version: 102");
        w.Line("ShadingModel: \"phong\"");
        w.Line("MultiLayer: 0");
        w.Close();
        for (int t : scene.materials[i].connectedTextures)
            if (t >= 0 && size_t(t) < scene.textures.size()) textureLinks.emplace_back(t, int(i));
    }
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        const FileTexture& t = scene.textures[i];
        w.Open("Texture: " + std::to_string(textureBase + int64_t(i)) + ", " + Quoted("Texture::" + t.name) + ", \"\"");
        w.Line("Type: \"TextureVideoClip\"");
        w.Line("Version: 202");
        w.Line("TextureName: " + Quoted("Texture::" + t.name));
        w.Line("FileName: " + Quoted(t.fileName));
        w.Line("RelativeFilename: " + Quoted(t.fileName));
        w.Line("ModelUVTranslation: 0,0");
        w.Line("ModelUVScaling: 1,1");
        w.Line(std::string("Texture_Alpha_Source: \"None\""));
        w.Close();
    }
    w.Close();

    w.Open("Connections: ");
    for (const MeshWrite& m : meshes) {
        w.Line("C: \"OO\"," + std::to_string(m.model) + ",0");
        w.Line("C: \"OO\"," + std::to_string(m.geometry) + "," + std::to_string(m.model));
        for (int sm : m.materials)
            w.Line("C: \"OO\"," + std::to_string(materialBase + sm) + "," + std::to_string(m.model));
    }
    for (const auto& [t, mat] : textureLinks) {
        int channel = size_t(t) < textureChannel.size() && textureChannel[size_t(t)] >= 0
                          ? textureChannel[size_t(t)]
                          : (scene.textures[size_t(t)].textureUse == 5 ? kNormalMap
                                                                       : scene.textures[size_t(t)].textureUse == 2
                                                                             ? kSpecular
                                                                             : kDiffuse);
        w.Line("C: \"OP\"," + std::to_string(textureBase + t) + "," + std::to_string(materialBase + mat) + ", \"" +
               kChannelProperty[channel] + "\"");
    }
    w.Close();
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace fbxkit
