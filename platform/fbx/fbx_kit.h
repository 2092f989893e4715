#pragma once
// The FBX scene kit as the program's codecs call it: a tree of nodes, each
// with its children in the kit's order, an optional mesh attribute and a
// global transform, and the kit's 4 x 4 matrix of doubles. Implemented over
// assimp's imported scenes.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

struct aiNode;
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

// The product a * b (row-major, as the kit multiplies its matrices).
AMatrix Multiply(const AMatrix& a, const AMatrix& b);

// A mesh attribute: the meshes of the imported scene that a node shows.
struct MeshAttribute {
    std::vector<unsigned> meshes;  // indices into the imported scene's meshes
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
    friend std::unique_ptr<ImportedScene> ImportScene(const void*, size_t, const char*, std::string*);
    ImportedScene() = default;
    struct Reader;
    std::unique_ptr<Reader> reader;
    const aiScene* scene = nullptr;
};

// Null when the bytes do not import; error then says why. hint is the file
// extension ("fbx").
std::unique_ptr<ImportedScene> ImportScene(const void* data, size_t size, const char* hint, std::string* error);

// The node tree of an imported scene (the scene stays the caller's and must
// outlive the tree); null for a scene without a root node.
std::unique_ptr<Node> WrapSceneTree(const aiScene* scene);
// The same for a bare node tree.
std::unique_ptr<Node> WrapNodeTree(const aiNode* root);

}  // namespace fbxkit
