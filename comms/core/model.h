#pragma once
// The engine's model and animation resources (filled by the model and
// animation codecs, kept by the resource tables), the sorted name table of the
// enumerations and the pooled binary tree node.

#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

// ---- Animation -----------------------------------------------------------------

struct AnimJoint {
    cStr name;
    int parent = -1;
};

struct JointPose {
    cVec3 position;
    cQuat rotation;
    cVec3 scale;
};
static_assert(sizeof(JointPose) == 40, "a pose is ten floats");

class cAnimData {
public:
    cList<AnimJoint> joints;
    cList<cList<JointPose>> frames;  // one pose per joint in each frame
    cList<cBounds> frameBounds;      // one box per frame
    int frameRate = 0;

    cAnimData() = default;
    cAnimData(const cAnimData& other) { Copy(other); }
    cAnimData& operator=(const cAnimData& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    ~cAnimData() { Clear(); }

    void Clear();
    void Copy(const cAnimData& other);
    // frameBounds becomes one box per frame around its poses' positions.
    void ComputeFrameBounds();
    // Moves the whole animation by m (row vectors, m's translation in its
    // fourth row): every pose's position and rotation, then every frame's
    // box. A record whose box list does not match its frames is left alone.
    void Transform(const cMat4& m);
};

// ---- Model ---------------------------------------------------------------------

// The two model vertex layouts of the renderer.
struct ModelStaticVertex {
    cVec3 position;
    cVec3 normal;
    cVec2 texCoord;
    cVec3 tangent;
    cVec3 bitangent;
};
static_assert(sizeof(ModelStaticVertex) == 56, "static model vertex is 56 bytes");

struct ModelSkinnedVertex {
    cVec3 position;
    cVec3 normal;
    cVec2 texCoord;
    cVec3 tangent;
    cVec3 bitangent;
    int32_t indices[4];
    float weights[4];
};
static_assert(sizeof(ModelSkinnedVertex) == 88, "skinned model vertex is 88 bytes");

struct ModelJoint {
    cStr name;
    int parent = -1;
    cVec3 position{0, 0, 0};
    cQuat rotation{0, 0, 0, 1};
};

class cModelMesh {
public:
    cStr name;
    cStr materialName;
    int materialRef = -1;
    cList<int> indices;  // three per triangle
    cList<ModelStaticVertex> staticVertices;
    cList<ModelSkinnedVertex> skinnedVertices;
    int vertexBuffer = -1;
    int indexBuffer = -1;

    cModelMesh() = default;
    // Copies carry the geometry but never the renderer buffers, which belong to
    // one mesh only.
    cModelMesh(const cModelMesh& other);
    cModelMesh& operator=(const cModelMesh& other);
    ~cModelMesh() { Clear(); }

    void ReleaseBuffers();
    void Clear();
};

class cModel {
public:
    uint8_t isStatic = 1;
    cList<ModelJoint> joints;
    cList<int> extra;  // carried along, untouched by the operations below
    cList<cModelMesh> meshes;
    cBounds bounds = cBounds::Empty();

    cModel() = default;
    cModel(const cModel& other) { Copy(other); }
    cModel& operator=(const cModel& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    ~cModel() { Clear(); }

    void Clear();
    // Releases this model's buffers, then copies the other's data (no buffers).
    void Copy(const cModel& other);

    void ReleaseBuffers();
    void CreateBuffers();
    int GetVertexCount() const;
    int GetTriangleCount() const;
    void UpdateBounds();
    void ComputeNormals();
    void ComputeTangents();
    void Transform(const cMat4& m);
    void ResolveMaterials();
};

// ---- Enumeration name table ---------------------------------------------------

// Entries sorted by name in StrCmp order; the value of an entry is what the
// enumeration stored with it (its insertion number).
class cEnumNameTable {
public:
    struct Entry {
        cStr name;
        int value = 0;
    };
    cList<Entry> items;

    int Find(const char* name) const;
    void Add(const char* name, int value);
    const char* FindName(int value) const;
};

// ---- Pooled tree node ---------------------------------------------------------

struct PoolTreeNode {
    static constexpr int kBlockSize = 112;
    PoolTreeNode* left = nullptr;
    PoolTreeNode* right = nullptr;

    // A node in a 112-byte block of the string pool, with no children.
    static PoolTreeNode* Create();
    // Returns every node below this one to the pool; this node stays.
    void FreeChildren();
};
static_assert(sizeof(PoolTreeNode) <= PoolTreeNode::kBlockSize, "node fits its pool block");

}  // namespace comms
