// Mesh scenes written as binary FBX files and read back through the kit's
// reader.

#include <assimp/material.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>

#include "platform/fbx/fbx_kit.h"
#include "tests/support/temp_files.h"

namespace {

fbxkit::Vec4 P(double x, double y, double z) {
    fbxkit::Vec4 v;
    v.v[0] = x, v.v[1] = y, v.v[2] = z;
    return v;
}

// A grid of n x n quads in one node, with normals, one UV set, and a
// material whose colour map is "maps/skin.png".
fbxkit::MeshScene Grid(int n) {
    fbxkit::MeshScene s;
    s.materials.push_back(fbxkit::SurfacePhong{"Skin", {0}});
    fbxkit::FileTexture t;
    t.name = "skin";
    t.fileName = "/somewhere/maps/skin.png";
    t.relativeFileName = "maps/skin.png";
    s.textures.push_back(t);
    auto node = std::make_unique<fbxkit::MeshNode>();
    node->name = "Grid";
    node->mesh = std::make_unique<fbxkit::Mesh>();
    fbxkit::Mesh& m = *node->mesh;
    m.name = "Grid";
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) m.controlPoints.push_back(P(x, y, 0));
    m.layers.resize(1);
    fbxkit::Layer& l = m.layers[0];
    l.normals = std::make_unique<fbxkit::LayerElement<fbxkit::Vec4>>();
    l.normals->mapping = fbxkit::kByPolygonVertex;
    fbxkit::LayerElement<fbxkit::Vec2> uv;
    uv.mapping = fbxkit::kByPolygonVertex;
    uv.reference = fbxkit::kIndexToDirect;
    uv.name = "main";
    for (const fbxkit::Vec4& p : m.controlPoints) {
        fbxkit::Vec2 t2;
        t2.v[0] = p.v[0] / n, t2.v[1] = p.v[1] / n;
        uv.direct.push_back(t2);
    }
    l.materials = std::make_unique<fbxkit::LayerElement<int>>();
    l.materials->mapping = fbxkit::kByPolygon;
    l.materials->reference = fbxkit::kIndexToDirect;
    l.materials->direct = {0};
    l.textures[fbxkit::kDiffuse] = std::make_unique<fbxkit::LayerElement<int>>();
    l.textures[fbxkit::kDiffuse]->direct = {0};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x;
            m.polygonSizes.push_back(4);
            for (int c : {a, a + 1, a + n + 2, a + n + 1}) {
                m.polygonVertices.push_back(c);
                uv.index.push_back(c);
                l.normals->direct.push_back(P(0, 0, 1));
            }
            l.materials->index.push_back(0);
            l.textures[fbxkit::kDiffuse]->index.push_back(0);
        }
    l.uvSets.push_back(std::move(uv));
    s.root.children.push_back(std::move(node));
    return s;
}

TEST(FbxBinaryWriteTest, SmallAndDeflatedScenesReadBackWhole) {
    // 2 x 2 quads keep their arrays plain; 40 x 40 deflates them.
    for (int n : {2, 40}) {
        SCOPED_TRACE(n);
        const std::string dir = testing_support::MakeTempDir("fbxbin");
        const std::string path = dir + "/grid.fbx";
        ASSERT_TRUE(fbxkit::WriteMeshScene(Grid(n), path.c_str()));
        const std::string bytes = testing_support::ReadFile(path);
        testing_support::RemoveTree(dir);
        ASSERT_GT(bytes.size(), 27u);
        EXPECT_EQ(bytes.compare(0, 23, std::string("Kaydara FBX Binary  \0\x1a\0", 23)), 0);
        uint32_t version = 0;
        std::memcpy(&version, bytes.data() + 23, 4);
        EXPECT_EQ(version, 7400u);
        // The footer closes the file on a 16-byte boundary.
        EXPECT_EQ(bytes.size() % 16, 0u);

        std::string error;
        auto imported = fbxkit::ImportScene(bytes.data(), bytes.size(), "fbx", &error, false);
        ASSERT_TRUE(imported) << error;
        const aiScene* s = imported->Get();
        ASSERT_EQ(s->mNumMeshes, 1u);
        const aiMesh* mesh = s->mMeshes[0];
        EXPECT_EQ(mesh->mNumFaces, unsigned(n * n));
        ASSERT_TRUE(mesh->HasTextureCoords(0));
        ASSERT_TRUE(mesh->HasNormals());
        EXPECT_FLOAT_EQ(mesh->mNormals[0].z, 1.0f);
        float maxU = 0;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) maxU = std::max(maxU, mesh->mTextureCoords[0][v].x);
        EXPECT_FLOAT_EQ(maxU, 1.0f);
        ASSERT_LT(mesh->mMaterialIndex, s->mNumMaterials);
        const aiMaterial* mat = s->mMaterials[mesh->mMaterialIndex];
        aiString name, map;
        mat->Get(AI_MATKEY_NAME, name);
        EXPECT_STREQ(name.C_Str(), "Skin");
        ASSERT_EQ(mat->GetTexture(aiTextureType_DIFFUSE, 0, &map), AI_SUCCESS);
        EXPECT_STREQ(map.C_Str(), "maps/skin.png");
    }
}

TEST(FbxBinaryWriteTest, UnwritablePathFails) {
    EXPECT_FALSE(fbxkit::WriteMeshScene(Grid(1), "/nonexistent-folder/x.fbx"));
    EXPECT_FALSE(fbxkit::WriteMeshScene(Grid(1), nullptr));
}

}  // namespace
