// The FBX reader's helpers: the matrix conversion, the depth-first walk of
// the mesh nodes and the material split by group.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "io/foreign/fbx_nodes.h"

namespace {

class TestNode : public fbxkit::Node {
public:
    // The tag goes into row 0, column 3 of the transform, so an entry collected later can be
    // matched to its node through Transform.Get(0, 3).
    explicit TestNode(bool mesh, double tag = 0) : hasMesh(mesh) { transform.m[0][3] = tag; }
    std::vector<TestNode*> children;
    bool hasMesh;
    fbxkit::MeshAttribute mesh;
    fbxkit::AMatrix transform;
    // Mutable because the const EvaluateGlobalTransform records here the time it was last asked
    // for.
    mutable int64_t askedTime = 0;
    int GetChildCount() const override { return int(children.size()); }
    Node* GetChild(int i) const override { return children[size_t(i)]; }
    const fbxkit::MeshAttribute* GetMesh() const override { return hasMesh ? &mesh : nullptr; }
    fbxkit::AMatrix EvaluateGlobalTransform(int64_t time) const override {
        askedTime = time;
        return transform;
    }
};

TEST(FbxNodesTest, MatrixIsCopiedRowByRow) {
    fbxkit::AMatrix m;
    // The cells all differ, so a transposed copy would show: cell (2, 3) holds 23.5 and cell (3,
    // 2) holds 32.5. Halves of this size are exact in float, which allows EXPECT_EQ.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = 10.0 * i + j + 0.5;
    float out[16];
    paint::FbxMatrixToFloats(m, out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(out[4 * i + j], float(10 * i + j) + 0.5f);
}

TEST(FbxNodesTest, MeshNodesComeDepthFirstWithoutTheRoot) {
    // The root has a mesh too, with tag 99, to prove that it is left out. The node without a mesh
    // yields no entry, yet its children g1 and g2 must still be reached, before sibling.
    TestNode root(true, 99), plain(false), g1(true, 1), g2(true, 2), sibling(true, 3), under(true, 4);
    root.children = {&plain, &sibling};
    plain.children = {&g1, &g2};
    sibling.children = {&under};
    std::vector<paint::MeshNodeEntry> entries;
    paint::CollectFbxMeshNodes(&root, entries);
    ASSERT_EQ(entries.size(), 4u);
    const double order[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entries[size_t(i)].Transform.Get(0, 3), order[i]);
    EXPECT_EQ(entries[0].Node, &g1);
    EXPECT_EQ(entries[0].Mesh, g1.GetMesh());
    EXPECT_EQ(g1.askedTime, fbxkit::kInfiniteTime);
}

// One mesh before and after the split. materials, groups and wantMaterials run in parallel by
// polygon, and wantNames also gives the expected number of materials.
struct SplitCase {
    std::vector<int> materials;  // per polygon
    std::vector<int> groups;
    int materialCount;
    std::vector<int> wantMaterials;
    std::vector<std::string> wantNames;
};

TEST(FbxNodesTest, MaterialsSplitByGroup) {
    // The group that meets a material first keeps it; a later group gets a copy at the end of the
    // list, named by the old name plus the group number. In the third case group 1 comes first, so
    // group 0 receives "m00" and "m10" at indices 2 and 3.
    const SplitCase cases[] = {
        // Each material used by one group: nothing changes.
        {{0, 1, 1}, {0, 1, 1}, 2, {0, 1, 1}, {"m0", "m1"}},
        // Material 0 used by groups 0, 2 and 2 again: one copy for group 2.
        {{0, 0, 0}, {0, 2, 2}, 1, {0, 1, 1}, {"m0", "m02"}},
        // Two materials shared by two groups: a copy each.
        {{0, 1, 0, 1}, {1, 1, 0, 0}, 2, {0, 1, 2, 3}, {"m0", "m1", "m00", "m10"}},
        // A polygon without a material (0xFFFF) or of a group beyond the count stays.
        {{0xFFFF, 0, 0}, {0, 0, 9}, 1, {0xFFFF, 0, 0}, {"m0"}},
    };
    for (const SplitCase& c : cases) {
        comms::PolyMesh mesh;
        for (int m = 0; m < c.materialCount; ++m) {
            comms::cMeshMaterial mat;
            mat.Name = ("m" + std::to_string(m)).c_str();
            mat.Shininess = 7;
            mesh.materials.Add(mat);
        }
        // Three objects make groups 0 to 2 valid, which puts group 9 of the last case beyond the
        // count.
        for (int g = 0; g < 3; ++g) mesh.objects.Add(comms::MeshObjectInfo());
        for (size_t p = 0; p < c.materials.size(); ++p) {
            mesh.AddHeader(3, comms::MakeMaterialWord(c.materials[p], c.groups[p]), 0);
            for (int k = 0; k < 3; ++k) mesh.AddCorner(k);
        }
        paint::SplitMaterialsByGroup(mesh);
        ASSERT_EQ(mesh.materials.count, int(c.wantNames.size()));
        for (size_t m = 0; m < c.wantNames.size(); ++m) EXPECT_STREQ(mesh.materials[int(m)].Name.c_str(), c.wantNames[m].c_str());
        // The first appended material must have shininess 0 although its source was given 7, so a
        // copy does not carry that value over.
        if (mesh.materials.count > c.materialCount) EXPECT_EQ(mesh.materials[c.materialCount].Shininess, 0.0f);
        for (size_t p = 0; p < c.materials.size(); ++p) {
            // A triangle takes four entries, its header and three corners, so the header of
            // polygon 2 is at index 8. Its b field holds the packed material and group.
            const int32_t word = mesh.polygons[int(p) * 4].b;
            EXPECT_EQ(comms::MaterialOfWord(word), c.wantMaterials[p]) << p;
            EXPECT_EQ(comms::TextureOfWord(word), c.groups[p]);
        }
    }
}

}  // namespace
