#include "comms/core/model.h"

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"
#include "comms/core/strpool.h"

using comms::cModel;
using comms::cModelMesh;
using comms::cVec3;
using comms::ModelStaticVertex;

namespace {

// Stand-in renderer: counts live buffers through the hook slots.
struct StubRenderer {
    // Static because the lambdas in the slots capture nothing and so can't reach an instance.
    // Handles start at 1 and keep rising across instances, so none equals -1, the mark for no
    // buffer.
    static inline int vertexBuffers = 0, indexBuffers = 0, nextHandle = 1, lastVertexBytes = 0, lastIndexCount = 0;
    // Initialised before the constructor body runs, so it holds the table as it was before the
    // slots are replaced. The destructor puts that table back.
    hooks::Table saved = hooks::Get();
    StubRenderer() {
        vertexBuffers = indexBuffers = 0;
        auto& t = hooks::Get();
        t.createVertexBuffer = [](const void*, int bytes) {
            ++vertexBuffers;
            lastVertexBytes = bytes;
            return nextHandle++;
        };
        t.createIndexBuffer = [](const void*, int count, int) {
            ++indexBuffers;
            lastIndexCount = count;
            return nextHandle++;
        };
        t.deleteVertexBuffer = [](int) { --vertexBuffers; };
        t.deleteIndexBuffer = [](int) { --indexBuffers; };
    }
    ~StubRenderer() { hooks::Get() = saved; }
};

ModelStaticVertex Vertex(float x, float y, float z, float u = 0, float v = 0) {
    ModelStaticVertex s{};
    s.position = cVec3(x, y, z);
    s.texCoord = comms::cVec2(u, v);
    return s;
}

// Adds a unit square at height z, made of triangles 0-1-2 and 0-2-3. They wind counterclockwise
// seen from +Z, so the normal is (1, 0, 0) x (1, 1, 0) = +Z. Texture coordinates equal x and y.
// The reference returned is to the element in the model's list, so edits through it reach the
// model.
cModelMesh& AddQuad(cModel& model, float z) {
    cModelMesh mesh;
    int base = 0;
    for (auto v : {Vertex(0, 0, z, 0, 0), Vertex(1, 0, z, 1, 0), Vertex(1, 1, z, 1, 1), Vertex(0, 1, z, 0, 1)})
        mesh.staticVertices.Add(v);
    for (int i : {0, 1, 2, 0, 2, 3}) mesh.indices.Add(base + i);
    model.meshes.Add(mesh);
    return model.meshes[model.meshes.count - 1];
}

}  // namespace

TEST(Model, CountsAndBounds) {
    cModel model;
    cModelMesh a, b;
    for (int i = 0; i < 7; ++i) a.indices.Add(0);
    for (int i = 0; i < 5; ++i) b.indices.Add(0);
    model.meshes.Add(a);
    model.meshes.Add(b);
    // Each mesh is divided by three separately, and leftovers don't combine: 7 / 3 + 5 / 3 = 2 + 1
    // = 3, whereas 12 / 3 would give 4.
    EXPECT_EQ(model.GetTriangleCount(), 3);
    model.UpdateBounds();
    EXPECT_GT(model.bounds.min.x, model.bounds.max.x);  // no vertices: stays empty

    cModel flat;
    AddQuad(flat, 2.0f);
    EXPECT_EQ(flat.GetVertexCount(), 4);
    flat.UpdateBounds();
    EXPECT_FLOAT_EQ(flat.bounds.min.z, 2.0f);
    // The quad has no depth, so the box is thickened by 0.1 along z. Its x extent is already 1 and
    // stays as it is.
    EXPECT_FLOAT_EQ(flat.bounds.max.z, 2.1f);
    EXPECT_FLOAT_EQ(flat.bounds.max.x, 1.0f);
}

TEST(Model, NormalsAndTangentsOfAQuad) {
    cModel model;
    cModelMesh& m = AddQuad(model, 0);
    m.indices.Add(0);  // a triangle with an index outside the vertex list is skipped
    m.indices.Add(1);
    m.indices.Add(99);
    model.ComputeNormals();
    model.ComputeTangents();
    for (const auto& v : m.staticVertices) {
        EXPECT_NEAR(v.normal.z, 1.0f, 1e-6f);
        // u grows along +X and v along +Y, so tangent and bitangent must follow those axes.
        EXPECT_NEAR(v.tangent.x, 1.0f, 1e-6f);
        EXPECT_NEAR(v.bitangent.y, 1.0f, 1e-6f);
    }
    // Degenerate texture coordinates leave zero tangents.
    cModel flatUv;
    cModelMesh& f = AddQuad(flatUv, 0);
    for (auto& v : f.staticVertices) v.texCoord = comms::cVec2(0.5f, 0.5f);
    flatUv.ComputeTangents();
    // With equal coordinates at all corners the texture area is 0, and dividing by it would yield
    // infinities or NaN instead of a zero vector.
    EXPECT_EQ(f.staticVertices[0].tangent.LengthSq(), 0.0f);
}

TEST(Model, TranslationKeepsDirections) {
    cModel model;
    cModelMesh& m = AddQuad(model, 0);
    model.ComputeNormals();
    model.ComputeTangents();
    comms::ModelJoint j;
    j.position = cVec3(1, 2, 3);
    // Unit length, as 0.36 + 0.64 = 1, so normalizing would not change the expected values.
    j.rotation = comms::cQuat(0, 0, 0.6f, 0.8f);
    model.joints.Add(j);
    model.Transform(comms::cMat4::Translation(cVec3(10, 0, 0)));
    EXPECT_FLOAT_EQ(m.staticVertices[2].position.x, 11.0f);
    // Normals and tangents are directions: the offset of 10 must reach positions only.
    EXPECT_NEAR(m.staticVertices[2].normal.z, 1.0f, 1e-6f);
    EXPECT_NEAR(m.staticVertices[2].tangent.x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(model.joints[0].position.x, 11.0f);
    EXPECT_NEAR(model.joints[0].rotation.z, 0.6f, 1e-6f);
    EXPECT_NEAR(model.joints[0].rotation.w, 0.8f, 1e-6f);
    // The test doesn't call UpdateBounds, so Transform itself has to refresh the bounds.
    EXPECT_FLOAT_EQ(model.bounds.min.x, 10.0f);
}

TEST(Model, BuffersThroughTheRenderer) {
    // Declared outside the inner block so that it outlives the models, whose destructors release
    // buffers through its slots.
    StubRenderer renderer;
    {
        cModel model;
        AddQuad(model, 0);
        cModelMesh indicesOnly;
        indicesOnly.indices.Add(0);
        model.meshes.Add(indicesOnly);
        model.meshes.Add(cModelMesh());  // nothing at all: no buffers
        model.CreateBuffers();
        EXPECT_EQ(StubRenderer::vertexBuffers, 1);
        // The quad and the mesh with a lone index have one each.
        EXPECT_EQ(StubRenderer::indexBuffers, 2);
        EXPECT_EQ(model.meshes[1].vertexBuffer, -1);
        EXPECT_NE(model.meshes[1].indexBuffer, -1);
        model.CreateBuffers();  // released before they are made again
        EXPECT_EQ(StubRenderer::vertexBuffers, 1);
        EXPECT_EQ(StubRenderer::indexBuffers, 2);

        // If the copy kept the handles, its destructor would release them a second time and the
        // final counts would drop below 0.
        cModel copy(model);  // a copy never shares the buffers
        EXPECT_EQ(copy.meshes[0].vertexBuffer, -1);
        model.isStatic = 0;
        model.meshes[0].skinnedVertices.SetCount(2, comms::ModelSkinnedVertex{});
        model.CreateBuffers();
        // With isStatic at 0 the skinned list is uploaded, 2 * 88 = 176 bytes, and the quad's four
        // static vertices are passed over.
        EXPECT_EQ(StubRenderer::lastVertexBytes, 2 * 88);
    }
    EXPECT_EQ(StubRenderer::vertexBuffers, 0);  // released by the destructor
    EXPECT_EQ(StubRenderer::indexBuffers, 0);
}

TEST(Model, ClearResetsTheRecord) {
    cModel model;
    AddQuad(model, 0);
    model.isStatic = 0;
    model.UpdateBounds();
    model.Clear();
    EXPECT_EQ(model.isStatic, 1);
    EXPECT_EQ(model.meshes.count, 0);
    // The bounds return to the inverted, empty state, with min above max, rather than to a box at
    // the origin.
    EXPECT_GT(model.bounds.min.x, model.bounds.max.x);
}

TEST(AnimData, CopyIsDeep) {
    comms::cAnimData a;
    comms::AnimJoint j;
    j.name = "root";
    a.joints.Add(j);
    comms::cList<comms::JointPose> frame;
    frame.Add(comms::JointPose{cVec3(1, 2, 3), comms::cQuat(0, 0, 0, 1), cVec3(1, 1, 1)});
    // Appends the same frame twice, which gives the two frames counted below.
    a.frames.AddValues(frame, 2);
    a.frameRate = 30;
    comms::cAnimData b;
    b.Copy(a);
    // Changes the source after the copy; with shared storage b would read 9 instead of 1.
    a.frames[0][0].position.x = 9;
    EXPECT_EQ(b.frames.count, 2);
    EXPECT_EQ(b.frames[0][0].position.x, 1.0f);
    EXPECT_STREQ(b.joints[0].name.c_str(), "root");
    EXPECT_EQ(b.frameRate, 30);
    b.Clear();
    EXPECT_EQ(b.frames.count + b.joints.count + b.frameRate, 0);
}

TEST(NameTable, SortedLookup) {
    comms::cEnumNameTable t;
    EXPECT_EQ(t.Find("a"), -1);
    t.Add("b", 2);
    t.Add("a", 1);
    // A null name must not disturb the table: "a" still comes first below, and looking up null
    // still misses.
    t.Add(nullptr, 5);
    t.Add("c", 3);
    EXPECT_EQ(t.Find("a"), 1);
    EXPECT_EQ(t.Find("c"), 3);
    EXPECT_EQ(t.Find("d"), -1);
    EXPECT_EQ(t.Find(nullptr), -1);
    // "b" was added before "a", so the order comes from sorting by name and not from insertion.
    EXPECT_STREQ(t.items[0].name.c_str(), "a");
    EXPECT_STREQ(t.FindName(2), "b");
    EXPECT_STREQ(t.FindName(9), "");
}

TEST(PoolTreeNode, FreeChildren) {
    auto* root = comms::PoolTreeNode::Create();
    root->FreeChildren();  // a leaf: nothing happens
    root->left = comms::PoolTreeNode::Create();
    root->right = comms::PoolTreeNode::Create();
    // A grandchild, so that FreeChildren meets more than one level.
    root->left->left = comms::PoolTreeNode::Create();
    root->FreeChildren();
    EXPECT_EQ(root->left, nullptr);
    EXPECT_EQ(root->right, nullptr);
    // FreeChildren clears the links but leaves the node itself alive, so the root goes back to the
    // pool separately, with its block size.
    comms::StrPoolFree(root, comms::PoolTreeNode::kBlockSize);
}
