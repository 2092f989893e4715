#pragma once
// The FBX scene kit as the program's codecs call it: a tree of nodes, each
// with its children in the kit's order, an optional mesh attribute and a
// global transform, and the kit's 4 x 4 matrix of doubles. Implemented over
// assimp's imported scenes.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct aiScene;

namespace fbxkit {

// The kit's time of the default pose: the largest signed 64-bit time.
constexpr int64_t kInfiniteTime = std::numeric_limits<int64_t>::max();

// An affine 4 x 4 matrix of doubles, element (row, column).
struct AMatrix {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double Get(int row, int column) const { return m[row][column]; }
    void SetIdentity() { *this = AMatrix(); }
};

struct Mesh;

// A mesh attribute: the meshes of the imported scene that a node shows, or
// the geometry of a mesh scene (ReadMeshScene, or one built for writing).
struct MeshAttribute {
    std::vector<unsigned> meshes;  // indices into the imported scene's meshes
    const Mesh* geometry = nullptr;
};

class Node {
public:
    virtual ~Node() = default;
    virtual int GetChildCount() const = 0;
    // Null outside 0..GetChildCount() - 1.
    virtual Node* GetChild(int index) const = 0;
    // Null when the node shows no mesh.
    virtual const MeshAttribute* GetMesh() const = 0;
    // The node's transform in scene space at the given time; the imported
    // scenes keep one pose, so every time gives the default pose.
    virtual AMatrix EvaluateGlobalTransform(int64_t time = kInfiniteTime) const = 0;
};

// ---- Meshes with their layer elements, as the mesh codec reads and writes
// them.

// How a layer element maps onto the mesh, and how its values are found.
enum MappingMode { kMapNone = 0, kByControlPoint = 1, kByPolygonVertex = 2, kByPolygon = 3, kByEdge = 4, kAllSame = 5 };
enum ReferenceMode { kDirect = 0, kIndex = 1, kIndexToDirect = 2 };
// Texture channels of a layer.
enum TextureChannel { kDiffuse = 0, kDiffuseFactor = 1, kSpecular = 2, kBump = 3, kNormalMap = 4 };
constexpr int kTextureChannels = 5;

struct Vec4 {
    double v[4] = {0, 0, 0, 1};
};
struct Vec2 {
    double v[2] = {0, 0};
};

template <class T>
struct LayerElement {
    int mapping = kByPolygonVertex;
    int reference = kDirect;
    std::string name;
    std::vector<T> direct;
    std::vector<int> index;
};

// A file texture of the scene.
struct FileTexture {
    std::string name;
    std::string fileName;          // where the map is, as a full path
    std::string relativeFileName;  // the same from the written file's folder; empty: fileName
    int textureUse = 0;   // 0 standard, 2 shadow map (specular), 5 bump normal map
    int mappingType = 6;  // UV
    int materialUse = 0;
    bool swapUV = false;
    // A texture the file carries inside it (packed): the picture file's
    // bytes as the file holds them, the file name it was packed from (its
    // last part) and the picture kind it names ("png", "jpg" ...). Empty
    // for a texture of a file beside the model.
    std::string embedded;
    std::string embeddedName;
    std::string embeddedKind;
    // A normal map's convention in words, written as the texture's own
    // property "NormalMapConvention"; empty: none written.
    std::string convention;
};

// A Phong material of the scene with the file textures connected to it, in
// connection order (indices into MeshScene::textures).
struct SurfacePhong {
    std::string name;
    std::vector<int> connectedTextures;
};

// The name of the coordinate layer that the program writes first when an
// object has several UV sets: every polygon's own coordinates, whichever set
// it belongs to. A reader maps each part through the set whose coordinates
// are these.
constexpr const char* kEveryUVSetName = "AllUVSets";

struct Layer {
    std::unique_ptr<LayerElement<Vec4>> normals;
    std::unique_ptr<LayerElement<Vec4>> colors;  // r, g, b, a in 0..1
    std::vector<LayerElement<Vec2>> uvSets;
    // Materials: the direct array holds indices into MeshScene::materials.
    std::unique_ptr<LayerElement<int>> materials;
    // Textures per channel: the direct array holds indices into
    // MeshScene::textures (-1 for a texture that is not a file texture).
    std::unique_ptr<LayerElement<int>> textures[kTextureChannels];
};

struct Mesh {
    std::string name;
    std::vector<Vec4> controlPoints;
    std::vector<int> polygonSizes;
    std::vector<int> polygonVertices;  // control point of every corner, polygons in order
    std::vector<Layer> layers;
    // The material and colour texture each polygon was begun with (-1 none).
    std::vector<int> polygonMaterials;
    // The names of the coordinate channels of the imported scene that no
    // part is mapped through (a second UV map over the same polygons), in
    // channel order; ReadMeshScene leaves them out of the layers.
    std::vector<std::string> uvSetsLeftOut;
};

// A plain node: the tree of a mesh scene.
class MeshNode : public Node {
public:
    std::string name;
    AMatrix global;
    std::unique_ptr<Mesh> mesh;
    std::vector<std::unique_ptr<MeshNode>> children;
    int GetChildCount() const override { return int(children.size()); }
    Node* GetChild(int index) const override {
        return index >= 0 && index < int(children.size()) ? children[size_t(index)].get() : nullptr;
    }
    const MeshAttribute* GetMesh() const override {
        attribute.geometry = mesh.get();
        return mesh ? &attribute : nullptr;
    }
    AMatrix EvaluateGlobalTransform(int64_t) const override { return global; }
    const char* GetName() const { return name.c_str(); }

private:
    mutable MeshAttribute attribute;
};

// A scene of meshes: the node tree (its root itself shows nothing), the
// Phong materials and the file textures.
struct MeshScene {
    MeshNode root;
    std::vector<SurfacePhong> materials;
    std::vector<FileTexture> textures;
};

// The mesh scene of an imported scene: one node per node that shows meshes,
// named after it, with the node's meshes joined into one mesh (each vertex of
// the scene one control point), normals, colours and every texture
// coordinate channel as layer elements by polygon vertex (coordinate channel
// k in layer k, named after it), and one material element by polygon whose
// texture elements carry the materials' textures by channel. Polygons of
// fewer than three corners are left out.
// fullNames gives a texture's full file name by the name the scene holds
// (ReadTextureFileNames); a texture without one keeps that name as both.
// The scene's unit (UnitScaleFactor, centimetres to the unit) and its axes
// (GlobalSettings) are turned into the program's: one unit a metre, Y up, Z
// to the front, X across, in the root of every node's global transform.
// uvNames (ReadUVLayerNames) names the coordinate channels the scene leaves
// unnamed, where every geometry that has the channel names it alike.
std::unique_ptr<MeshScene> ReadMeshScene(const aiScene& scene,
                                         const std::map<std::string, std::string>* fullNames = nullptr,
                                         const std::vector<std::vector<std::string>>* uvNames = nullptr);

// An FBX file keeps two names per texture: the full FileName and the
// RelativeFilename from the file's folder, which the imported scene names
// the texture by. The full names by relative name, from the binary or the
// text form of the file; a damaged file gives what was sound.
std::map<std::string, std::string> ReadTextureFileNames(const void* data, size_t size);
// The names of the coordinate layers of each geometry of an FBX file, in
// file order, by layer index (the imported scene keeps them only for nodes
// of one material); empty for a layer the file does not name.
std::vector<std::vector<std::string>> ReadUVLayerNames(const void* data, size_t size);

// Writes the scene as a binary FBX file (version 7.4, large arrays
// deflated); false when the file could not be written.
bool WriteMeshScene(const MeshScene& scene, const char* path);

// A scene imported from the bytes of an FBX file (or any format the reader
// knows), its meshes triangulated. Gaps against a full FBX kit: bind poses
// come from the skin clusters' inverse bind matrices (one per bone and mesh),
// node animation is the key tracks of each take (no property curves), and a
// camera keeps one set of values (its position, up and look-at direction in
// its node's space, horizontal field of view, aspect, near and far planes)
// with no animated properties of its own.
class ImportedScene {
public:
    ~ImportedScene();
    const aiScene* Get() const { return scene; }

private:
    friend std::unique_ptr<ImportedScene> ImportScene(const void*, size_t, const char*, std::string*, bool);
    ImportedScene() = default;
    struct Reader;
    std::unique_ptr<Reader> reader;
    const aiScene* scene = nullptr;
};

// Null when the bytes do not import; error then says why. hint is the file
// extension ("fbx").
// triangulate false keeps the polygons as the file has them.
std::unique_ptr<ImportedScene> ImportScene(const void* data, size_t size, const char* hint, std::string* error,
                                           bool triangulate = true);

}  // namespace fbxkit
