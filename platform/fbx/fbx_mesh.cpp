// Mesh scenes of the FBX kit: read from assimp's imported scenes, written as
// binary FBX 7.4 files.
#include <assimp/material.h>
#include <assimp/scene.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fbx/fbx_kit.h"

namespace fbxkit {

namespace {

// Turns an imported assimp scene into the kit's MeshScene, writes a MeshScene out as a binary FBX
// file, and scans raw FBX bytes for names that an importer may not hand on. Reading goes through
// ReadMeshScene, which lets SceneReader walk the node tree, join the parts of each node into one
// mesh and fill the shared texture list. Writing goes through WriteMeshScene, which builds a tree
// of Record objects in memory, numbers the objects, links them by those numbers and then stores
// the whole buffer. Geometry has to run for the meshes before textures and links are written,
// since it finds out which channel, UV set and materials they use. The two scanners at the end
// parse no records: they search for byte patterns and pair the hits by their offsets, and their
// results have the form that ReadMeshScene takes as its optional arguments.
constexpr int kMaxNodeDepth = 1024;

// The row-vector form of an assimp transform (translation in row 3).
AMatrix RowVectorForm(const aiMatrix4x4& t) {
    // This is a transpose: assimp keeps the x translation in t[0][3], which lands in r.m[3][0].
    AMatrix r;
    const ai_real* rows[4] = {t[0], t[1], t[2], t[3]};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j][i] = double(rows[i][j]);
    return r;
}

// The stored length is used rather than the first zero byte, so a name with a zero inside comes
// over whole; ObjectName deals with such bytes on writing.
std::string PlainName(const aiString& s) { return std::string(s.C_Str(), s.length); }

// The assimp texture stack that stands for each layer channel.
constexpr aiTextureType kChannelStacks[kTextureChannels] = {aiTextureType_DIFFUSE, aiTextureType_NONE,
                                                            aiTextureType_SPECULAR, aiTextureType_HEIGHT,
                                                            aiTextureType_NORMALS};

// State for one pass over one scene. It borrows what it points to, so the scene, the output and
// both name tables must outlive it. JoinMeshes appends to out.textures by way of TextureOf, so the
// meshes of a scene share one texture list.
struct SceneReader {
    const aiScene& in;
    MeshScene& out;
    // Maps a texture path as the scene gives it to its full file name; may be null.
    const std::map<std::string, std::string>* fullNames;
    const std::vector<std::string>* uvNames;  // by channel, empty where they differ
    // The file name as the scene spells it, to its index in out.textures. One file used by several
    // materials or channels therefore gives one texture.
    std::map<std::string, int> textureByFile;

    // Returns an index into out.textures, adding the texture on first use, or -1 when the material
    // is out of range or null, the channel has no assimp stack, or the stack's first slot names no
    // file.
    int TextureOf(unsigned material, int channel) {
        if (material >= in.mNumMaterials || !in.mMaterials[material]) return -1;
        const aiTextureType stack = kChannelStacks[channel];
        if (stack == aiTextureType_NONE) return -1;
        aiString path;
        if (in.mMaterials[material]->GetTexture(stack, 0, &path) != AI_SUCCESS || path.length == 0) return -1;
        const std::string file = PlainName(path);
        auto it = textureByFile.find(file);
        // A known file returns before textureUse is set below, so the channel that asks first
        // decides that value. JoinMeshes asks in channel order, diffuse before specular before
        // normal map.
        if (it != textureByFile.end()) return it->second;
        FileTexture t;
        t.name = file;
        t.fileName = file;
        t.relativeFileName = file;
        if (fullNames) {
            auto full = fullNames->find(file);
            // An empty full name counts as none, and fileName then stays the name the scene gave.
            if (full != fullNames->end() && !full->second.empty()) t.fileName = full->second;
        }
        // WriteMeshScene turns 2 and 5 back into the specular and normal map channels when no
        // texture element lists the texture, so the two places must agree on these numbers.
        t.textureUse = channel == kSpecular ? 2 : channel == kNormalMap ? 5 : 0;
        // A packed picture ("*0", or a name the scene's textures carry): its
        // bytes as the file holds them. Pictures the reader decoded into
        // texels (no file bytes) are not taken.
        if (const aiTexture* packed = in.GetEmbeddedTexture(path.C_Str());
            packed && packed->mHeight == 0 && packed->pcData && packed->mWidth > 0) {
            // With mHeight at 0 assimp stores a compressed picture, and mWidth is then its length
            // in bytes, not in texels.
            t.embedded.assign(reinterpret_cast<const char*>(packed->pcData), size_t(packed->mWidth));
            t.embeddedName = PlainName(packed->mFilename);
            // The hint is a fixed array, so the length is bounded in case no terminating zero is
            // found within it.
            t.embeddedKind = std::string(packed->achFormatHint, strnlen(packed->achFormatHint, HINTMAXTEXTURELEN));
        }
        out.textures.push_back(t);
        const int id = int(out.textures.size()) - 1;
        textureByFile[file] = id;
        return id;
    }

    // The coordinate channel that a material's colour map is sampled through.
    unsigned UVChannelOf(unsigned material) const {
        // Channel 0 is the answer for a missing material, a missing key and a number outside
        // assimp's range. JoinMeshes still checks that the part has the channel returned.
        if (material >= in.mNumMaterials || !in.mMaterials[material]) return 0;
        int source = 0;
        if (in.mMaterials[material]->Get(AI_MATKEY_UVWSRC(aiTextureType_DIFFUSE, 0), source) != AI_SUCCESS) return 0;
        return source >= 0 && source < int(AI_MAX_NUMBER_OF_TEXTURECOORDS) ? unsigned(source) : 0u;
    }

    // The channel that holds every polygon's own coordinates, -1 for none:
    // the one named so, else the first whose coordinates are, in every part,
    // those of another channel (the reader keeps the channels' names only
    // for nodes of one material).
    static int EveryUVSetChannel(const std::vector<const aiMesh*>& parts, unsigned channels) {
        // A name match in one part settles it, ahead of the comparison of coordinates below.
        for (const aiMesh* p : parts)
            if (p->mTextureCoordsNames)
                for (unsigned k = 0; k < channels; ++k)
                    if (p->mTextureCoords[k] && p->mTextureCoordsNames[k] &&
                        std::strcmp(p->mTextureCoordsNames[k]->C_Str(), kEveryUVSetName) == 0)
                        return int(k);
        // An example: part 1 is mapped through channel 0, part 2 through channel 1, and channel 2
        // repeats whichever of them applies. Channel 2 then has a twin in both parts, while
        // channel 0 has one in part 1 but normally none in part 2.
        if (channels < 3) return -1;  // two sets and the layer of both, at the least
        for (unsigned c = 0; c < channels; ++c) {
            bool every = true;
            // Passing c as both arguments makes OwnChannel skip its first test and look for a
            // different channel with the same coordinates. Getting c back means that this part has
            // no such twin.
            for (const aiMesh* p : parts)
                every = every && OwnChannel(*p, c, c) != c;
            if (every) return int(c);
        }
        return -1;
    }

    // A channel does not count as its own twin, and an absent channel matches nothing. The
    // comparison is exact and covers x and y, so copies of one set match while sets that merely
    // lie close do not.
    static bool SameAs(const aiMesh& p, unsigned a, unsigned b) {
        if (a == b || !p.mTextureCoords[a] || !p.mTextureCoords[b]) return false;
        for (unsigned v = 0; v < p.mNumVertices; ++v)
            if (p.mTextureCoords[a][v].x != p.mTextureCoords[b][v].x ||
                p.mTextureCoords[a][v].y != p.mTextureCoords[b][v].y)
                return false;
        return true;
    }

    // The set a part belongs to: the channel other than `every` whose
    // coordinates are the part's own; `named` when it is one of them
    // (`every` itself when none is).
    static unsigned OwnChannel(const aiMesh& p, unsigned every, unsigned named) {
        // The named channel is tried first because two sets can hold equal coordinates; without
        // this the lowest numbered twin would win over the one the material asks for.
        if (SameAs(p, named, every)) return named;
        for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k)
            if (SameAs(p, k, every)) return k;
        return every;
    }

    // Joins the node's assimp meshes, one per material as a rule, into one Mesh. Vertices are
    // copied part after part without merging, so a control point is one assimp vertex and the
    // direct lists of colours and UVs run parallel to controlPoints. Layer 0 carries normals,
    // colours, materials and textures, and layer k the UV set of channel k.
    std::unique_ptr<Mesh> JoinMeshes(const aiNode& node) {
        auto mesh = std::make_unique<Mesh>();
        mesh->name = PlainName(node.mName);
        std::vector<const aiMesh*> parts;
        for (unsigned i = 0; i < node.mNumMeshes; ++i) {
            const unsigned m = node.mMeshes[i];
            // Indices out of range and null meshes drop out here, so the loops below can use the
            // pointers in parts without a test.
            if (m < in.mNumMeshes && in.mMeshes[m]) parts.push_back(in.mMeshes[m]);
        }
        // Normals and colours are kept if the parts have them without exception. With one part
        // lacking them, the lists would no longer line up with the corners or control points of
        // the joined mesh.
        bool normals = !parts.empty(), colors = !parts.empty();
        unsigned uvChannels = 0;
        for (const aiMesh* p : parts) {
            normals = normals && p->mNormals;
            colors = colors && p->mColors[0];
            // This is the highest channel present plus one, not a count: parts with channels 0 and
            // 2 give 3, and channel 1 then stays unused.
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
        // Materials and textures get their elements even when they stay empty, so the loops
        // further down can append without testing for null.
        layer0.materials = std::make_unique<LayerElement<int>>();
        layer0.materials->mapping = kByPolygon;
        layer0.materials->reference = kIndexToDirect;
        for (int c = 0; c < kTextureChannels; ++c) {
            layer0.textures[c] = std::make_unique<LayerElement<int>>();
            layer0.textures[c]->mapping = kByPolygon;
            layer0.textures[c]->reference = kIndexToDirect;
        }
        // At least one layer is needed to hold the normals, colours and materials of a mesh
        // without coordinates.
        mesh->layers.resize(std::max(1u, uvChannels));
        mesh->layers[0] = std::move(layer0);
        // Each part is mapped through one coordinate channel: the one its
        // colour map names, else the first. A corner of another part has
        // no coordinates in that channel (-1), and a channel that no part
        // is mapped through is left out.
        std::vector<unsigned> partChannel;
        // Marks the channels that at least one part is mapped through. Where it is true,
        // layers[k].uvSets[0] exists; the later loops test it before touching that set.
        std::vector<bool> channelUsed(uvChannels, false);
        const int every = EveryUVSetChannel(parts, uvChannels);
        for (const aiMesh* p : parts) {
            unsigned ch = UVChannelOf(p->mMaterialIndex);
            // A material can name a channel its part does not have, so channel 0 stands in for it.
            // With no channels in the mesh, ch is 0 too and the test against uvChannels below
            // keeps it from being used as an index.
            if (ch >= uvChannels || !p->mTextureCoords[ch]) ch = 0;
            // The layer of all sets repeats another channel, so the part is moved to the channel
            // those coordinates came from. The material's own choice breaks ties, and a part
            // without a twin stays on the layer itself.
            if (every >= 0) ch = OwnChannel(*p, unsigned(every), ch);
            // Kept parallel to parts: partChannel[i] belongs to parts[i].
            partChannel.push_back(ch);
            if (ch < uvChannels && p->mTextureCoords[ch]) channelUsed[ch] = true;
        }
        for (unsigned k = 0; k < uvChannels; ++k) {
            LayerElement<Vec2> uv;
            uv.mapping = kByPolygonVertex;
            uv.reference = kIndexToDirect;
            // The name is chosen in rising order of preference: a numbered default, then the name
            // agreed on across the file's geometries, then the first non-empty name that a part
            // itself carries.
            uv.name = "UVChannel_" + std::to_string(k);
            if (uvNames && k < uvNames->size() && !(*uvNames)[k].empty()) uv.name = (*uvNames)[k];
            for (const aiMesh* p : parts)
                if (p->mTextureCoords[k] && p->mTextureCoordsNames && p->mTextureCoordsNames[k] &&
                    p->mTextureCoordsNames[k]->length) {
                    uv.name = PlainName(*p->mTextureCoordsNames[k]);
                    break;
                }
            if (!channelUsed[k]) {
                // Named to the reader, which tells what the file held; the
                // program's own layer of every set's coordinates is no map.
                if (int(k) != every && uv.name != kEveryUVSetName) mesh->uvSetsLeftOut.push_back(uv.name);
                // The layer stays in the list with no UV set, so a channel number remains the
                // layer's index.
                continue;
            }
            mesh->layers[k].uvSets.push_back(std::move(uv));
        }
        // These maps turn scene indices into positions in the element's direct list. Parts with
        // materials 5, 2 and 5 give a direct list of 5, 2 and the indices 0, 1, 0.
        std::map<unsigned, int> localMaterial;
        std::map<int, int> localTexture[kTextureChannels];
        // The reference holds because the layer list is not resized after this point.
        Layer& l0 = mesh->layers[0];
        for (size_t part = 0; part < parts.size(); ++part) {
            const aiMesh* p = parts[part];
            // Indices in a part start at 0, so the part's place among the joined points is added:
            // after a first part of 8 vertices, vertex 3 of the second is control point 11.
            const int base = int(mesh->controlPoints.size());
            for (unsigned v = 0; v < p->mNumVertices; ++v) {
                Vec4 c;
                c.v[0] = p->mVertices[v].x, c.v[1] = p->mVertices[v].y, c.v[2] = p->mVertices[v].z;
                mesh->controlPoints.push_back(c);
                for (unsigned k = 0; k < uvChannels; ++k) {
                    if (!channelUsed[k]) continue;
                    Vec2 t;
                    // A part without this channel still appends an entry. Leaving it out would
                    // shift the entries of later parts, since corners index this list by control
                    // point.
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
            // A material already listed by an earlier part is reused, so that both parts point to
            // the same entry.
            auto found = localMaterial.find(p->mMaterialIndex);
            if (found != localMaterial.end()) {
                materialIndex = found->second;
            } else if (p->mMaterialIndex < in.mNumMaterials) {
                l0.materials->direct.push_back(int(p->mMaterialIndex));
                materialIndex = localMaterial[p->mMaterialIndex] = int(l0.materials->direct.size()) - 1;
            } else {
                // The polygons of a part whose material does not exist carry -1, which Geometry
                // treats as no material from this layer.
                materialIndex = -1;
            }
            int textures[kTextureChannels];
            for (int c = 0; c < kTextureChannels; ++c) {
                const int t = TextureOf(p->mMaterialIndex, c);
                // The channel keeps -1 when TextureOf finds nothing; it is still written for the
                // polygons, so the index list has an entry per polygon.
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
                // Points and lines are no polygons. This test and the next come before anything is
                // appended, so a skipped face leaves no half entry in the parallel lists.
                if (face.mNumIndices < 3 || !face.mIndices) continue;
                bool inside = true;
                // One index past the part's vertices rejects the whole face, since with the base
                // added it would point into the next part or past the end.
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
                        // Normals are stored per corner, in the same order as polygonVertices, so
                        // they need no index list, unlike the colours and UVs.
                        l0.normals->direct.push_back(n);
                    }
                    if (colors) l0.colors->index.push_back(cp);
                    for (unsigned ch = 0; ch < uvChannels; ++ch)
                        if (channelUsed[ch])
                            mesh->layers[ch].uvSets[0].index.push_back(
                                ch == partChannel[part] && p->mTextureCoords[ch] ? cp : -1);
                }
                l0.materials->index.push_back(materialIndex);
                for (int c = 0; c < kTextureChannels; ++c) l0.textures[c]->index.push_back(textures[c]);
            }
        }
        return mesh;
    }

    // Adds the node's children to into, with their subtrees; the node itself is the caller's to
    // fill. The parent matrix is the global transform of node, so the product below is the child's
    // global transform, in column-vector order with the parent on the left.
    void Walk(const aiNode& node, const aiMatrix4x4& parent, MeshNode& into, int depth) {
        // The limit bounds the recursion, so a very deep tree cannot exhaust the stack. Nodes
        // below it are left out without an error.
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

// ---- Writing: the binary form of the format (version 7.4), a tree of
// records each with its end offset, its typed properties and its children.

constexpr uint32_t kFileVersion = 7400;
// Arrays of more bytes than this are stored deflated.
constexpr size_t kDeflateFrom = 128;

// Copies the raw bytes of v, so the type of the argument decides the width in the file. Callers
// cast to the exact type, such as uint32_t for a length held as size_t.
template <class T>
void Put(std::string& out, T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));  // the host is little-endian, as the format
    out.append(bytes, sizeof(T));
}

// One node of the file's tree. The typed calls append properties to a byte string straight away,
// in call order, while children are kept as objects until Write. The calls return the record
// itself so that they chain, except Add, which returns the new child.
class Record {
public:
    explicit Record(std::string name) : name_(std::move(name)) {}
    Record& I(int32_t v) { return Scalar('I', v); }
    Record& L(int64_t v) { return Scalar('L', v); }
    Record& D(double v) { return Scalar('D', v); }
    Record& C(bool v) { return Scalar('C', uint8_t(v ? 1 : 0)); }
    Record& S(const std::string& s) {
        props_ += 'S';
        Put(props_, uint32_t(s.size()));
        props_ += s;
        ++count_;
        return *this;
    }
    Record& Ints(const std::vector<int32_t>& v) { return Array('i', v.data(), v.size(), sizeof(int32_t)); }
    Record& Doubles(const std::vector<double>& v) { return Array('d', v.data(), v.size(), sizeof(double)); }
    // Children are held by pointer, so the returned reference stays valid when siblings are added
    // later. Header and Geometry rely on this by keeping such references while the tree grows.
    Record& Add(const std::string& name) {
        children_.push_back(std::make_unique<Record>(name));
        return *children_.back();
    }
    // Appends the children one after the other, then the empty record that
    // closes a list.
    bool WriteChildren(std::string& out) const {
        for (const auto& c : children_)
            if (!c->Write(out)) return false;
        // The closing record is 13 zero bytes, the size of a record header: three 32-bit fields
        // and the byte for the name's length.
        out.append(13, '\0');
        return out.size() <= 0xFFFFFFFFu;
    }
    // Appends the record at the end of out, whose first byte is the file's
    // first; false when the file would pass the 32-bit offsets.
    bool Write(std::string& out) const {
        const size_t start = out.size();
        // Holds the place of the end offset, which is not known until the children have been
        // written; it is filled in at the end of this method. Offsets count from the start of out,
        // so the file's leading bytes must already be in it.
        Put(out, uint32_t(0));
        Put(out, count_);
        Put(out, uint32_t(props_.size()));
        // The length has one byte in the format, so a longer name is cut to 255 bytes, in the
        // length and the text alike.
        out += char(uint8_t(std::min<size_t>(name_.size(), 255)));
        out.append(name_, 0, std::min<size_t>(name_.size(), 255));
        out += props_;
        // A record with children, or with nothing at all, ends its list
        // with an empty record.
        if ((!children_.empty() || count_ == 0) && !WriteChildren(out)) return false;
        // Checked before the cast below, which would otherwise wrap and store a wrong offset.
        if (out.size() > 0xFFFFFFFFu) return false;
        const uint32_t end = uint32_t(out.size());
        std::memcpy(&out[start], &end, 4);
        return true;
    }

private:
    template <class T>
    Record& Scalar(char type, T v) {
        props_ += type;
        Put(props_, v);
        ++count_;
        return *this;
    }
    // Appends the type, the number of elements, the encoding (1 for deflated, 0 for raw), the
    // stored size in bytes and then the data.
    Record& Array(char type, const void* data, size_t count, size_t width) {
        const size_t bytes = count * width;
        std::string packed;
        uint32_t encoding = 0;
        // 16 doubles make 128 bytes and stay raw; 17 make 136 and are tried.
        if (bytes > kDeflateFrom) {
            uLongf size = compressBound(uLong(bytes));
            packed.resize(size);
            // On entry size is the room available, on return the bytes used. If zlib fails or
            // gains nothing, encoding stays 0 and the raw bytes replace whatever is in packed.
            if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, static_cast<const Bytef*>(data), uLong(bytes),
                          Z_DEFAULT_COMPRESSION) == Z_OK &&
                size < bytes) {
                packed.resize(size);
                encoding = 1;
            }
        }
        if (!encoding) packed.assign(static_cast<const char*>(data), bytes);
        props_ += type;
        Put(props_, uint32_t(count));
        Put(props_, encoding);
        Put(props_, uint32_t(packed.size()));
        props_ += packed;
        ++count_;
        return *this;
    }
    std::string name_;
    std::string props_;
    // Counts properties, not bytes. It must go up by one with each append to props_, as a reader
    // takes that many from the record.
    uint32_t count_ = 0;
    std::vector<std::unique_ptr<Record>> children_;
};

// An object's name as the binary form keeps it: the name, a zero and a one,
// then the class.
std::string ObjectName(const std::string& name, const char* cls) {
    std::string out;
    // A zero inside the name would be taken for the start of the separator, so it becomes an
    // underscore.
    for (char c : name) out += c ? c : '_';
    out += '\0';
    out += '\1';
    return out + cls;
}

// A typed property of a Properties70 list.
Record& Property(Record& list, const char* name, const char* type, const char* label) {
    // Writes the name, type, label and an empty flags string and returns the entry, so the caller
    // chains the value on as the last property.
    return list.Add("P").S(name).S(type).S(label).S("");
}

// Gives the format's word for a mapping value; a value without a case here falls to
// NoMappingInformation.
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

// Indexed by texture channel in the same order as kChannelStacks; the two tables must change
// together.
constexpr const char* kChannelProperty[kTextureChannels] = {"DiffuseColor", "DiffuseFactor", "SpecularColor", "Bump",
                                                            "NormalMap"};

// One mesh to be written, with the ids of its two objects. The node is borrowed from the scene.
// The material list is empty after Collect, is filled by Geometry and is read when the connections
// are written.
struct MeshWrite {
    const MeshNode* node;
    int64_t model, geometry;
    std::vector<int> materials;  // scene materials connected, in order
};

// Lists the nodes with a mesh, parents before children, and takes two ids for each. A node without
// a mesh gets no id, but its children are still visited. From 1000 on, the first mesh gets model
// 1000 and geometry 1001, the second 1002 and 1003.
void Collect(const MeshNode& n, std::vector<MeshWrite>& out, int64_t& nextId, int depth) {
    if (depth >= kMaxNodeDepth) return;
    for (const auto& c : n.children) {
        if (c->mesh) {
            const int64_t model = nextId++;
            out.push_back(MeshWrite{c.get(), model, nextId++, {}});
        }
        Collect(*c, out, nextId, depth + 1);
    }
}

// Lays out width numbers per value, one value after the other: two points at width 3 become x, y,
// z, x, y, z.
template <class T, class Get>
std::vector<double> Flatten(const std::vector<T>& values, int width, Get get) {
    std::vector<double> out;
    out.reserve(values.size() * size_t(width));
    for (const T& v : values)
        for (int k = 0; k < width; ++k) out.push_back(get(v, k));
    return out;
}

// The axis and unit settings match what ToProgramSpace takes as the program's own: given these
// values it returns the identity, with a scale of 100 / 100 = 1. Changing one side alone would
// turn or resize models on their way back in.
void Header(Record& top) {
    Record& h = top.Add("FBXHeaderExtension");
    h.Add("FBXHeaderVersion").I(1003);
    h.Add("FBXVersion").I(int32_t(kFileVersion));
    h.Add("EncryptionType").I(0);
    h.Add("Creator").S("Quillom");
    Record& g = top.Add("GlobalSettings");
    g.Add("Version").I(1000);
    Record& p = g.Add("Properties70");
    // Y up, Z to the front, X across: the axes the program's meshes use.
    Property(p, "UpAxis", "int", "Integer").I(1);
    Property(p, "UpAxisSign", "int", "Integer").I(1);
    Property(p, "FrontAxis", "int", "Integer").I(2);
    Property(p, "FrontAxisSign", "int", "Integer").I(1);
    Property(p, "CoordAxis", "int", "Integer").I(0);
    Property(p, "CoordAxisSign", "int", "Integer").I(1);
    // The file's unit in centimetres: one unit of the program is a metre,
    // as OBJ and Collada files of the same model are read by other programs.
    Property(p, "UnitScaleFactor", "double", "Number").D(100);
    Property(p, "OriginalUnitScaleFactor", "double", "Number").D(100);
}

// textureChannel and textureUVSet are per scene texture: the channel of the
// first texture element that lists it, and the UV set of the first layer
// whose polygons use it (empty while none does).
void Geometry(Record& objects, MeshWrite& m, const MeshScene& scene, std::vector<int>& textureChannel,
              std::vector<std::string>& textureUVSet) {
    const Mesh& mesh = *m.node->mesh;
    // The model's materials: every material of a layer's material element,
    // in first use; each polygon takes the first layer that gives it one.
    std::map<int, int> connected;
    // Holds positions in m.materials, not scene material indices; -1 marks a polygon that no layer
    // has given a material yet.
    std::vector<int32_t> polygonMaterial(mesh.polygonSizes.size(), -1);
    for (const Layer& l : mesh.layers) {
        if (!l.materials) continue;
        for (size_t p = 0; p < polygonMaterial.size() && p < l.materials->index.size(); ++p) {
            const int e = l.materials->index[p];
            // A polygon already settled by an earlier layer is left alone, and an index outside
            // the direct list gives nothing, so a later layer may still supply the material.
            if (polygonMaterial[p] != -1 || e < 0 || size_t(e) >= l.materials->direct.size()) continue;
            const int sm = l.materials->direct[size_t(e)];
            if (sm < 0 || size_t(sm) >= scene.materials.size()) continue;
            auto it = connected.find(sm);
            if (it == connected.end()) {
                // The map's value is the position the material is about to take, so it is read
                // before the push_back that follows.
                it = connected.emplace(sm, int(m.materials.size())).first;
                m.materials.push_back(sm);
            }
            polygonMaterial[p] = it->second;
        }
        for (int c = 0; c < kTextureChannels; ++c) {
            if (!l.textures[c]) continue;
            const std::vector<int>& direct = l.textures[c]->direct;
            for (int t : direct)
                if (t >= 0 && size_t(t) < scene.textures.size() && textureChannel[size_t(t)] < 0)
                    textureChannel[size_t(t)] = c;
            // A map is sampled through the UV set of the layer that gives it
            // to polygons; readers find that set by its name.
            if (l.uvSets.empty() || l.uvSets.back().name.empty()) continue;
            // The indices are walked here, not the direct list, because a texture that is listed
            // but used by no polygon should not claim a UV set.
            for (int e : l.textures[c]->index) {
                if (e < 0 || size_t(e) >= direct.size()) continue;
                const int t = direct[size_t(e)];
                if (t >= 0 && size_t(t) < scene.textures.size() && textureUVSet[size_t(t)].empty())
                    textureUVSet[size_t(t)] = l.uvSets.back().name;
            }
        }
    }
    Record& g = objects.Add("Geometry").L(m.geometry).S(ObjectName(mesh.name, "Geometry")).S("Mesh");
    g.Add("Properties70");
    g.Add("GeometryVersion").I(124);
    g.Add("Vertices").Doubles(Flatten(mesh.controlPoints, 3, [](const Vec4& v, int k) { return v.v[k]; }));
    // The format has no list of polygon sizes: the last corner of a polygon is stored as -v - 1. A
    // triangle of points 4, 5, 6 becomes 4, 5, -7, and the extra one keeps point 0
    // distinguishable.
    std::vector<int32_t> corners;
    corners.reserve(mesh.polygonVertices.size());
    size_t at = 0;
    for (int size : mesh.polygonSizes)
        for (int k = 0; k < size && at < mesh.polygonVertices.size(); ++k, ++at)
            corners.push_back(k + 1 == size ? -mesh.polygonVertices[at] - 1 : mesh.polygonVertices[at]);
    g.Add("PolygonVertexIndex").Ints(corners);

    // The elements stored for each layer, as type and number, gathered while they are written. The
    // Layer records at the end refer to them by these pairs.
    std::vector<std::vector<std::pair<std::string, int>>> layerParts(mesh.layers.size());
    // UV sets are numbered across the whole mesh because a layer may hold several. Normals and
    // colours occur at most once per layer, so the layer's index serves as their number.
    int uvNumber = 0;
    for (size_t li = 0; li < mesh.layers.size(); ++li) {
        const Layer& l = mesh.layers[li];
        if (l.normals) {
            Record& e = g.Add("LayerElementNormal").I(int32_t(li));
            e.Add("Version").I(101);
            e.Add("Name").S(l.normals->name);
            e.Add("MappingInformationType").S(MappingName(l.normals->mapping));
            e.Add("ReferenceInformationType").S("Direct");
            e.Add("Normals").Doubles(Flatten(l.normals->direct, 3, [](const Vec4& v, int k) { return v.v[k]; }));
            layerParts[li].emplace_back("LayerElementNormal", int(li));
        }
        if (l.colors) {
            Record& e = g.Add("LayerElementColor").I(int32_t(li));
            e.Add("Version").I(101);
            e.Add("Name").S(l.colors->name);
            e.Add("MappingInformationType").S(MappingName(l.colors->mapping));
            e.Add("ReferenceInformationType").S(ReferenceName(l.colors->reference));
            e.Add("Colors").Doubles(Flatten(l.colors->direct, 4, [](const Vec4& v, int k) { return v.v[k]; }));
            // The index list belongs to the reference modes that go through one; a direct element
            // is read straight from its values.
            if (l.colors->reference != kDirect)
                e.Add("ColorIndex").Ints(std::vector<int32_t>(l.colors->index.begin(), l.colors->index.end()));
            layerParts[li].emplace_back("LayerElementColor", int(li));
        }
        for (const LayerElement<Vec2>& uv : l.uvSets) {
            Record& e = g.Add("LayerElementUV").I(uvNumber);
            e.Add("Version").I(101);
            e.Add("Name").S(uv.name);
            e.Add("MappingInformationType").S(MappingName(uv.mapping));
            e.Add("ReferenceInformationType").S(ReferenceName(uv.reference));
            e.Add("UV").Doubles(Flatten(uv.direct, 2, [](const Vec2& v, int k) { return v.v[k]; }));
            if (uv.reference != kDirect) e.Add("UVIndex").Ints(std::vector<int32_t>(uv.index.begin(), uv.index.end()));
            layerParts[li].emplace_back("LayerElementUV", uvNumber);
            ++uvNumber;
        }
    }
    // The material element is written once for the whole mesh, in layer 0, from the per-polygon
    // choice made above, whichever layer that choice came from.
    if (!m.materials.empty()) {
        Record& e = g.Add("LayerElementMaterial").I(0);
        e.Add("Version").I(101);
        e.Add("Name").S("");
        e.Add("MappingInformationType").S("ByPolygon");
        e.Add("ReferenceInformationType").S("IndexToDirect");
        // Polygons without a material take entry 0, the first material connected, so that no
        // negative index reaches the file.
        for (int32_t& p : polygonMaterial) p = std::max(p, 0);
        e.Add("Materials").Ints(polygonMaterial);
        // A mesh without layers still needs one to list the material element.
        if (layerParts.empty()) layerParts.resize(1);
        layerParts[0].emplace_back("LayerElementMaterial", 0);
    }
    for (size_t li = 0; li < layerParts.size(); ++li) {
        // A layer without elements gets no record, but the others keep their numbers, so gaps can
        // occur.
        if (layerParts[li].empty()) continue;
        Record& layer = g.Add("Layer").I(int32_t(li));
        layer.Add("Version").I(100);
        for (const auto& [type, index] : layerParts[li]) {
            Record& part = layer.Add("LayerElement");
            part.Add("Type").S(type);
            // Must equal the number given to the element record of this type, as that is how the
            // layer finds it.
            part.Add("TypedIndex").I(index);
        }
    }

    Record& model = objects.Add("Model").L(m.model).S(ObjectName(m.node->name, "Model")).S("Mesh");
    model.Add("Version").I(232);
    model.Add("Properties70");
    model.Add("Shading").C(true);
    model.Add("Culling").S("CullingOff");
}

}  // namespace


namespace {

// Returns false and leaves value untouched when the key is missing or holds another type.
template <class T>
bool MetaNumber(const aiScene& scene, const char* key, T& value) {
    if (!scene.mMetaData) return false;
    int i = 0;
    float f = 0;
    double d = 0;
    // Assimp's Get fails when the stored type is not the one asked for, and a number may be held
    // as an int, a float or a double, so the three are tried in turn.
    if (scene.mMetaData->Get(key, i)) return value = T(i), true;
    if (scene.mMetaData->Get(key, f)) return value = T(f), true;
    if (scene.mMetaData->Get(key, d)) return value = T(d), true;
    return false;
}

// The turn and scale from the scene's axes and unit into the program's
// (column-vector form, as assimp's transforms).
aiMatrix4x4 ToProgramSpace(const aiScene& scene) {
    double unit = 1;
    // Written as a negated range so that a NaN is refused as well, along with zero and negative
    // units.
    if (!MetaNumber(scene, "UnitScaleFactor", unit) || !(unit > 1e-6 && unit < 1e6)) unit = 1;
    // A file in centimetres has unit 1 and gets 0.01, one in metres has 100 and gets 1, and one in
    // inches has 2.54 and gets 0.0254.
    const double scale = unit / 100.0;  // centimetres to the unit, a metre to ours
    int axis[3] = {0, 1, 2}, sign[3] = {1, 1, 1};  // across, up, front
    const char* keys[3][2] = {{"CoordAxis", "CoordAxisSign"}, {"UpAxis", "UpAxisSign"}, {"FrontAxis", "FrontAxisSign"}};
    int a[3], g[3];
    bool given = true;
    for (int k = 0; k < 3; ++k) {
        // The test of given comes first on purpose: once a key is missing, the later reads are
        // skipped, and a and g may hold no value from then on.
        given = given && MetaNumber(scene, keys[k][0], a[k]) && MetaNumber(scene, keys[k][1], g[k]);
        given = given && a[k] >= 0 && a[k] <= 2 && (g[k] == 1 || g[k] == -1);
    }
    // Three distinct axes, else the program's own.
    if (given && a[0] != a[1] && a[1] != a[2] && a[0] != a[2])
        for (int k = 0; k < 3; ++k) axis[k] = a[k], sign[k] = g[k];
    aiMatrix4x4 m;
    // Row r picks the scene axis that becomes the program's axis r. With up on axis 2 and front on
    // axis 1 with sign -1, the point (1, 2, 3) becomes (1, 3, -2) times the scale. The fourth row
    // and column keep their identity values.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = ai_real(c == axis[r] ? sign[r] * scale : 0.0);
    return m;
}

}  // namespace

// Both name tables may be null. The result is not null: a scene without a root node gives a
// MeshScene with its materials and an empty root.
std::unique_ptr<MeshScene> ReadMeshScene(const aiScene& scene, const std::map<std::string, std::string>* fullNames,
                                         const std::vector<std::vector<std::string>>* uvNames) {
    // A channel's name where every geometry that has it agrees.
    std::vector<std::string> agreed;
    // Grows in step with agreed, so the loop after the counting can index both by channel.
    std::vector<bool> differ;
    if (uvNames)
        for (const std::vector<std::string>& geometry : *uvNames)
            for (size_t k = 0; k < geometry.size() && k < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++k) {
                // A geometry without a name for the channel has no say in it. The names map1, map1
                // and light for one channel disagree; map1, nothing and map1 agree.
                if (geometry[k].empty()) continue;
                if (agreed.size() <= k) agreed.resize(k + 1), differ.resize(k + 1, false);
                if (agreed[k].empty()) agreed[k] = geometry[k];
                else if (agreed[k] != geometry[k]) differ[k] = true;
            }
    // Names in dispute are cleared after the loop; cleared inside it, the slot would look unset
    // and the next geometry's name would fill it.
    for (size_t k = 0; k < agreed.size(); ++k)
        if (differ[k]) agreed[k].clear();
    auto out = std::make_unique<MeshScene>();
    // A material is added even for a null entry or one without a name, so that assimp's material
    // indices remain valid as indices into out->materials.
    for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
        SurfacePhong m;
        aiString name;
        if (scene.mMaterials[i] && scene.mMaterials[i]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m.name = PlainName(name);
        out->materials.push_back(m);
    }
    SceneReader reader{scene, *out, fullNames, &agreed, {}};
    if (scene.mRootNode) {
        out->root.name = PlainName(scene.mRootNode->mName);
        // The change of axes and unit goes in at the top, on the left, so it reaches the global
        // matrix of each node below. The vertices stay in their node's own space.
        reader.Walk(*scene.mRootNode, ToProgramSpace(scene) * scene.mRootNode->mTransformation, out->root, 0);
    }
    return out;
}

// Returns false for a null path, for content past the 32-bit offsets and for a failed open, write
// or close. The file is not opened until its whole content stands in memory.
bool WriteMeshScene(const MeshScene& scene, const char* path) {
    if (!path) return false;
    // This record is a mere holder: its children are written as the top level, its own header is
    // not.
    Record top("");
    Header(top);

    int64_t nextId = 1000;
    std::vector<MeshWrite> meshes;
    Collect(scene.root, meshes, nextId, 0);
    // The id ranges follow each other without overlap. Two meshes take 1000 to 1003, three
    // materials 1004 to 1006, and the textures start at 1008.
    const int64_t materialBase = nextId;
    const int64_t textureBase = materialBase + int64_t(scene.materials.size()) + 1;
    // Both lists have one entry per scene texture and are filled by Geometry across the meshes;
    // the first use found stays.
    std::vector<int> textureChannel(scene.textures.size(), -1);
    std::vector<std::string> textureUVSet(scene.textures.size());

    Record& objects = top.Add("Objects");
    // This loop has to finish before the textures and connections are written, as they read
    // textureUVSet, textureChannel and the material lists that it fills.
    for (MeshWrite& m : meshes) Geometry(objects, m, scene, textureChannel, textureUVSet);
    std::vector<std::pair<int, int>> textureLinks;  // (texture, material)
    for (size_t i = 0; i < scene.materials.size(); ++i) {
        Record& r = objects.Add("Material")
                        .L(materialBase + int64_t(i))
                        .S(ObjectName(scene.materials[i].name, "Material"))
                        .S("");
        r.Add("Version").I(102);
        r.Add("ShadingModel").S("phong");
        r.Add("MultiLayer").I(0);
        r.Add("Properties70");
        // The links are collected here and written further down, since they belong to a different
        // record. Indices outside the texture list are dropped, so the later lookups need no test.
        for (int t : scene.materials[i].connectedTextures)
            if (t >= 0 && size_t(t) < scene.textures.size()) textureLinks.emplace_back(t, int(i));
    }
    for (size_t i = 0; i < scene.textures.size(); ++i) {
        const FileTexture& t = scene.textures[i];
        Record& r = objects.Add("Texture").L(textureBase + int64_t(i)).S(ObjectName(t.name, "Texture")).S("");
        r.Add("Type").S("TextureVideoClip");
        r.Add("Version").I(202);
        r.Add("TextureName").S(ObjectName(t.name, "Texture"));
        Record& p = r.Add("Properties70");
        // A texture that got no UV set from a layer is written with the name default.
        Property(p, "UVSet", "KString", "").S(textureUVSet[i].empty() ? "default" : textureUVSet[i]);
        Property(p, "UseMaterial", "bool", "").I(1);
        // A property of the user's kind ("U"): readers that know no such
        // property keep it as it is.
        if (!t.convention.empty()) p.Add("P").S("NormalMapConvention").S("KString").S("").S("U").S(t.convention);
        r.Add("Media").S("");
        // The full name comes before the relative one, which is the order ReadTextureFileNames
        // relies on when it pairs the two.
        r.Add("FileName").S(t.fileName);
        r.Add("RelativeFilename").S(t.relativeFileName.empty() ? t.fileName : t.relativeFileName);
        r.Add("ModelUVTranslation").D(0).D(0);
        r.Add("ModelUVScaling").D(1).D(1);
        r.Add("Texture_Alpha_Source").S("None");
        r.Add("Cropping").I(0).I(0).I(0).I(0);
    }

    Record& links = top.Add("Connections");
    for (const MeshWrite& m : meshes) {
        // In an OO link the first object is attached to the second, and id 0 stands for the
        // scene's root.
        links.Add("C").S("OO").L(m.model).L(0);
        links.Add("C").S("OO").L(m.geometry).L(m.model);
        // The order matters: the polygons' material indices count through the materials in the
        // order they are connected to the model, which is the order of m.materials.
        for (int sm : m.materials) links.Add("C").S("OO").L(materialBase + sm).L(m.model);
    }
    for (const auto& [t, mat] : textureLinks) {
        const int use = scene.textures[size_t(t)].textureUse;
        // The channel found in a texture element comes first, and textureUse is asked when there
        // is none: 5 gives the normal map, 2 the specular colour, other values the diffuse colour.
        const int channel = textureChannel[size_t(t)] >= 0 ? textureChannel[size_t(t)]
                            : use == 5                     ? kNormalMap
                            : use == 2                     ? kSpecular
                                                           : kDiffuse;
        // An OP link attaches the texture to a named property of the material, here the one that
        // stands for the channel.
        links.Add("C").S("OP").L(textureBase + t).L(materialBase + mat).S(kChannelProperty[channel]);
    }

    // These 20 bytes, the three after them and the version make a 27-byte lead. It must be in the
    // buffer before the records are, because their end offsets count from the file's first byte.
    std::string out("Kaydara FBX Binary  ", 20);
    out += '\0';
    out += '\x1a';
    out += '\0';
    Put(out, kFileVersion);
    // The top level: the records one after the other, closed by an empty
    // record, then the footer.
    if (!top.WriteChildren(out)) return false;
    static const unsigned char kFooterId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                                0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
    static const unsigned char kFooterEnd[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    out.append(reinterpret_cast<const char*>(kFooterId), 16);
    // A size of 1003 leaves 11 over and gets 5 zeros; a size that is already a multiple of 16 gets
    // 16.
    out.append(16 - out.size() % 16, '\0');  // to a 16-byte boundary, at least one byte
    Put(out, uint32_t(0));
    Put(out, kFileVersion);
    out.append(120, '\0');
    out.append(reinterpret_cast<const char*>(kFooterEnd), 16);

    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    const bool ok = written && std::ferror(f) == 0;
    // fclose comes first so that the file is closed even after a failed write. Its result counts
    // too, as buffered data may not reach the disk until then.
    return std::fclose(f) == 0 && ok;
}

namespace {

// The scanners search raw bytes, where a pattern can turn up by chance with a senseless length
// behind it. A longer string is taken for such a hit and skipped.
constexpr size_t kLongestName = 4096;

// The string property after each record named `name` in the binary form
// (the name's length byte, the name, the type code 'S', the byte count).
void BinaryNames(const std::string_view file, const std::string& name, std::vector<std::pair<size_t, std::string>>& out) {
    // For Name the key is a byte 4, the four letters and an S. The length byte keeps it from
    // matching the tail of a longer record name such as FileName, where a letter stands in that
    // place.
    const std::string key = std::string(1, char(name.size())) + name + "S";
    // Hits come out in rising file offset, which the pairing in both callers depends on.
    for (size_t at = file.find(key); at != std::string_view::npos; at = file.find(key, at + 1)) {
        const size_t from = at + key.size();
        // Breaking off loses nothing, since later hits would lie even closer to the end of the
        // data.
        if (file.size() - from < 4) break;
        uint32_t n = 0;
        std::memcpy(&n, file.data() + from, 4);
        // The length is compared with the bytes left by subtraction, which the check above keeps
        // from going below zero; adding it to the offset is avoided.
        if (n > kLongestName || file.size() - from - 4 < n) continue;
        out.emplace_back(at, std::string(file.substr(from + 4, n)));
    }
}

// The same in the text form: `name: "text"`.
void TextNames(const std::string_view file, const std::string& name, std::vector<std::pair<size_t, std::string>>& out) {
    const std::string key = name + ":";
    for (size_t at = file.find(key); at != std::string_view::npos; at = file.find(key, at + 1)) {
        // A letter, digit or underscore before the key means the tail of a longer word, so
        // TextureName: is no match for Name.
        if (at > 0 && (std::isalnum((unsigned char)file[at - 1]) || file[at - 1] == '_')) continue;
        size_t open = at + key.size();
        while (open < file.size() && (file[open] == ' ' || file[open] == '\t')) ++open;
        if (open >= file.size() || file[open] != '"') continue;
        const size_t close = file.find('"', open + 1);
        // A string without a closing quote is skipped, as is one longer than the limit.
        if (close == std::string_view::npos || close - open - 1 > kLongestName) continue;
        out.emplace_back(at, std::string(file.substr(open + 1, close - open - 1)));
    }
}

}  // namespace

// Gives the UV layer names as result[geometry][layer index], geometries in file order. A layer
// without a name leaves an empty string, and the list ends at the last geometry that has a named
// layer, so it can be shorter than the file's count.
std::vector<std::vector<std::string>> ReadUVLayerNames(const void* data, size_t size) {
    std::vector<std::vector<std::string>> out;
    if (!data || size == 0) return out;
    const std::string_view file(static_cast<const char*>(data), size);
    const bool binary = file.substr(0, 18) == "Kaydara FBX Binary";
    // Where each geometry, each coordinate layer (with its index) and each
    // name begins.
    std::vector<size_t> geometries;
    std::vector<std::pair<size_t, int>> layers;
    std::vector<std::pair<size_t, std::string>> names;
    if (binary) {
        const std::string geometry = "\x08GeometryL", layer = "\x0eLayerElementUVI";
        for (size_t at = file.find(geometry); at != std::string_view::npos; at = file.find(geometry, at + 1))
            geometries.push_back(at);
        for (size_t at = file.find(layer); at != std::string_view::npos; at = file.find(layer, at + 1)) {
            if (file.size() - at - layer.size() < 4) break;
            int32_t index = 0;
            // The number can lie at an odd address, so it is copied out rather than read through a
            // pointer.
            std::memcpy(&index, file.data() + at + layer.size(), 4);
            layers.emplace_back(at, index);
        }
        BinaryNames(file, "Name", names);
    } else {
        // A blank or line start must come before the word. This passes over object names in quotes
        // such as "Geometry::Cube", where a quote mark stands there.
        for (size_t at = file.find("Geometry:"); at != std::string_view::npos; at = file.find("Geometry:", at + 1))
            if (at == 0 || file[at - 1] == '\n' || file[at - 1] == '\t' || file[at - 1] == ' ') geometries.push_back(at);
        const std::string layer = "LayerElementUV:";
        for (size_t at = file.find(layer); at != std::string_view::npos; at = file.find(layer, at + 1)) {
            size_t from = at + layer.size();
            while (from < file.size() && file[from] == ' ') ++from;
            int index = 0, digits = 0;
            // At most six digits are read, so the value stays below a million and cannot overflow
            // an int.
            while (from < file.size() && std::isdigit((unsigned char)file[from]) && digits < 6)
                index = index * 10 + (file[from++] - '0'), ++digits;
            if (digits) layers.emplace_back(at, index);
        }
        TextNames(file, "Name", names);
    }
    // A layer takes the first name after it, before the next layer; it
    // belongs to the last geometry before it.
    size_t g = 0, n = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto [at, index] = layers[i];
        while (g < geometries.size() && geometries[g] < at) ++g;
        // Here g counts the geometries before the layer, so 0 means there is none to own it. The
        // cap on the index keeps a chance match from asking for a huge list below.
        if (g == 0 || index < 0 || index >= 64) continue;
        const size_t end = i + 1 < layers.size() ? layers[i + 1].first : file.size();
        while (n < names.size() && names[n].first < at) ++n;
        // When the next name lies beyond the following layer, this layer has none; n stays put so
        // that the later layer can still take the name.
        if (n >= names.size() || names[n].first >= end) continue;
        if (out.size() < g) out.resize(g);
        std::vector<std::string>& own = out[g - 1];
        if (own.size() <= size_t(index)) own.resize(size_t(index) + 1);
        own[size_t(index)] = names[n].second;
    }
    return out;
}

// Maps the relative name of each texture to its full name, the form in which TextureOf looks names
// up. Empty or null data gives an empty map.
std::map<std::string, std::string> ReadTextureFileNames(const void* data, size_t size) {
    std::map<std::string, std::string> out;
    if (!data || size == 0) return out;
    const std::string_view file(static_cast<const char*>(data), size);
    const bool binary = file.substr(0, 18) == "Kaydara FBX Binary";
    std::vector<std::pair<size_t, std::string>> full, relative;
    if (binary) {
        BinaryNames(file, "FileName", full);
        BinaryNames(file, "RelativeFilename", relative);
    } else {
        TextNames(file, "FileName", full);
        TextNames(file, "RelativeFilename", relative);
    }
    // Each relative name goes with the full name written last before it.
    size_t f = 0;
    for (const auto& [at, name] : relative) {
        const std::string* last = nullptr;
        while (f < full.size() && full[f].first < at) last = &full[f++].second;
        // A full name is used up by the first relative name after it: with full names at 100 and
        // 500 and relative ones at 200 and 300, the one at 300 gets nothing. If a relative name
        // occurs twice, emplace keeps the first pair.
        if (last && !name.empty() && !last->empty()) out.emplace(name, *last);
    }
    return out;
}

}  // namespace fbxkit
