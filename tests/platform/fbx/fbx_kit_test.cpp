// The scene kit over assimp's node tree: children in order, mesh attributes
// and global transforms of the default pose.

#include <assimp/scene.h>

#include <gtest/gtest.h>

#include "platform/fbx/fbx_kit.h"

namespace {

aiNode* Child(aiNode* parent, const char* name, unsigned meshes) {
    aiNode* c = new aiNode(name);
    c->mParent = parent;
    if (meshes) {
        c->mNumMeshes = meshes;
        c->mMeshes = new unsigned[meshes];
        for (unsigned i = 0; i < meshes; ++i) c->mMeshes[i] = i + 7;
    }
    return c;
}

TEST(FbxKitTest, TreeMeshesAndGlobalTransforms) {
    aiNode root("root");
    aiNode* a = Child(&root, "a", 0);
    aiNode* b = Child(&root, "b", 2);
    aiNode* kids[2] = {a, b};
    root.addChildren(2, kids);
    aiNode* grand = Child(a, "grand", 1);
    a->addChildren(1, &grand);
    root.mTransformation = aiMatrix4x4(aiVector3D(2, 2, 2), aiQuaternion(), aiVector3D(0, 0, 0));
    a->mTransformation = aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(), aiVector3D(1, 2, 3));

    auto tree = fbxkit::WrapNodeTree(&root);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->GetChildCount(), 2);
    EXPECT_EQ(tree->GetChild(2), nullptr);
    EXPECT_EQ(tree->GetChild(-1), nullptr);
    const fbxkit::Node* na = tree->GetChild(0);
    EXPECT_EQ(na->GetMesh(), nullptr);
    ASSERT_NE(tree->GetChild(1)->GetMesh(), nullptr);
    EXPECT_EQ(tree->GetChild(1)->GetMesh()->meshes.size(), 2u);
    ASSERT_EQ(na->GetChildCount(), 1);
    const fbxkit::AMatrix g = na->GetChild(0)->EvaluateGlobalTransform();
    // root scales by 2, a moves by (1, 2, 3) inside it.
    EXPECT_DOUBLE_EQ(g.Get(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(g.Get(0, 3), 2.0);
    EXPECT_DOUBLE_EQ(g.Get(1, 3), 4.0);
    EXPECT_DOUBLE_EQ(g.Get(2, 3), 6.0);
    EXPECT_EQ(na->GetChild(0)->GetMesh()->meshes[0], 7u);
    EXPECT_EQ(fbxkit::WrapNodeTree(nullptr), nullptr);
}

}  // namespace
