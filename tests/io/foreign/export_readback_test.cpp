// Every model format the program writes, read back by assimp as another
// program would: the faces, the texture coordinates, and the colour map
// found where the file says it is.

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/foreign/foreign_codecs.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"

namespace comms {
namespace {

// Two quads with their own UVs in the set "main", and one material whose
// colour map lies in the model's folder or below, named with the engine's
// separators.
void TwoQuads(PolyMesh& mesh, const std::string& dir, const std::string& mapFolder) {
    const float pts[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    for (const auto& p : pts) mesh.positions.Add(cVec3(p[0], p[1], p[2]));
    for (const auto& p : pts) mesh.uvs.Add(cVec2{p[0] / 2, p[1]});
    cMeshMaterial skin;
    skin.Name.Set("Skin");
    cStr set;
    set.Set("main");
    mesh.textureNames.Add(set);
    std::string map = dir + "/" + mapFolder + "Head_color.png";
    for (char& c : map)
        if (c == '/') c = '\\';
    skin.TextureSlots[0].Path.Set(map.c_str());
    mesh.materials.Add(skin);
    MeshObjectInfo o;
    o.Name.Set("Head");
    mesh.objects.Add(o);
    for (const auto& quad : {std::array<int, 4>{0, 1, 2, 3}, std::array<int, 4>{1, 4, 5, 2}}) {
        mesh.AddHeader(4, MakeMaterialWord(0, 0), 0);
        for (int k : quad) mesh.AddCorner(k, k, -1);
    }
}

TEST(ExportReadBack, EveryWrittenFormatReadsInAssimp) {
    testing_support::TempUserDataFolder user;
    const std::string dir = testing_support::MakeTempDir("readback");
    testing_support::PutFile(dir, "maps/Head_color.png", "a map");
    testing_support::PutFile(dir, "Head_color.png", "a map");
    // The registry as the program fills it: the foreign codecs come through the io hooks.
    if (!cMeshIO::FindCodec("x.fbx")) cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!cMeshIO::FindCodec("x.dae")) cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    struct Case {
        const char* extension;
        bool uvs, map;
        const char* mapFolder;  // LWO names its maps by their file names
    } cases[] = {
        {"obj", true, true, "maps/"}, {"fbx", true, true, "maps/"}, {"dae", true, true, "maps/"},
        {"lwo", true, true, ""},      {"ply", false, false, ""},    {"stl", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        PolyMesh mesh;
        TwoQuads(mesh, dir, c.mapFolder);
        const std::string path = dir + "/head." + c.extension;
        ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
        if (std::string(c.extension) == "fbx") {
            const std::string bytes = testing_support::ReadFile(path);
            EXPECT_EQ(bytes.compare(0, 23, std::string("Kaydara FBX Binary  \0\x1a\0", 23)), 0);
        }
        Assimp::Importer im;
        const aiScene* s = im.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
        ASSERT_NE(s, nullptr) << im.GetErrorString();
        unsigned faces = 0;
        bool uvs = true;
        for (unsigned m = 0; m < s->mNumMeshes; ++m) {
            faces += s->mMeshes[m]->mNumFaces;
            uvs = uvs && s->mMeshes[m]->HasTextureCoords(0);
        }
        EXPECT_EQ(faces, 4u);
        if (c.uvs) EXPECT_TRUE(uvs);
        if (!c.map) continue;
        bool found = false;
        for (unsigned m = 0; m < s->mNumMaterials; ++m) {
            aiString p;
            if (s->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &p) != AI_SUCCESS) continue;
            const std::string text = p.C_Str();
            EXPECT_EQ(text.find('\\'), std::string::npos) << text;
            EXPECT_EQ(text, std::string(c.mapFolder) + "Head_color.png");
            found = found || testing_support::PathExists(dir + "/" + text);
        }
        EXPECT_TRUE(found);
    }
    testing_support::RemoveTree(dir);
}

bool HasNode(const aiNode* n, const std::string& name) {
    if (!n) return false;
    if (name == n->mName.C_Str()) return true;
    for (unsigned i = 0; i < n->mNumChildren; ++i)
        if (HasNode(n->mChildren[i], name)) return true;
    return false;
}

// The object of a model read from a file that named none ("default") is
// written under the model's name, as another program names such an OBJ
// file's object; a named object keeps its own name.
TEST(ExportReadBack, AnUnnamedObjectIsWrittenUnderTheModelsName) {
    testing_support::TempUserDataFolder user;
    const std::string dir = testing_support::MakeTempDir("readback_names");
    if (!cMeshIO::FindCodec("x.fbx")) cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!cMeshIO::FindCodec("x.dae")) cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    const struct {
        const char* extension;
        const char* object;
        const char* written;
    } cases[] = {{"fbx", "default", "Bust.model"}, {"dae", "default", "Bust.model"}, {"fbx", "", "Bust.model"},
                 {"fbx", "Head", "Head"},    {"dae", "Head", "Head"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " " + c.object);
        PolyMesh mesh;
        TwoQuads(mesh, dir, "");
        mesh.objects[0].Name.Set(c.object);
        const std::string path = dir + "/Bust.model." + c.extension;
        ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
        Assimp::Importer im;
        // The names the file gives its nodes, as Blender reads them (not
        // their ids).
        im.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
        const aiScene* s = im.ReadFile(path, 0);
        ASSERT_NE(s, nullptr) << im.GetErrorString();
        EXPECT_TRUE(HasNode(s->mRootNode, c.written));
        EXPECT_FALSE(HasNode(s->mRootNode, "default"));
    }
    testing_support::RemoveTree(dir);
}

// Two materials, each on a quad of its own UV set and with its own colour
// map: a reader that follows the file samples each map through the
// coordinates written for that material's quad (u = x / 4, v = y here), not
// through another set's.
TEST(ExportReadBack, EachMapIsSampledThroughItsOwnUvSet) {
    testing_support::TempUserDataFolder user;
    const std::string dir = testing_support::MakeTempDir("readback_sets");
    if (!cMeshIO::FindCodec("x.fbx")) cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!cMeshIO::FindCodec("x.dae")) cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    for (const char* extension : {"obj", "fbx", "dae", "lwo"}) {
        SCOPED_TRACE(extension);
        PolyMesh mesh;
        MeshObjectInfo o;
        o.Name.Set("Body");
        mesh.objects.Add(o);
        const float pts[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
        for (const auto& p : pts) mesh.positions.Add(cVec3(p[0], p[1], p[2]));
        for (const auto& p : pts) mesh.uvs.Add(cVec2{p[0] / 4, p[1]});
        for (const char* name : {"Skin", "Cloth"}) {
            cStr set;
            set.Set(name);
            mesh.textureNames.Add(set);
            cMeshMaterial m;
            m.Name.Set(name);
            testing_support::PutFile(dir, std::string(name) + "_color.png", "a map");
            m.TextureSlots[0].Path.Set((dir + "/" + name + "_color.png").c_str());
            mesh.materials.Add(m);
        }
        for (int q = 0; q < 2; ++q) {
            mesh.AddHeader(4, MakeMaterialWord(q, q), 0);
            for (int k = 0; k < 4; ++k) mesh.AddCorner(4 * q + k, 4 * q + k, -1);
        }
        const std::string path = dir + "/sets." + extension;
        ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
        Assimp::Importer im;
        const aiScene* s = im.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices);
        ASSERT_NE(s, nullptr) << im.GetErrorString();
        int mapped = 0;
        for (unsigned i = 0; i < s->mNumMeshes; ++i) {
            const aiMesh& m = *s->mMeshes[i];
            const aiMaterial* mat = s->mMaterials[m.mMaterialIndex];
            aiString file;
            if (mat->GetTexture(aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS) continue;
            int source = 0;
            mat->Get(AI_MATKEY_UVWSRC(aiTextureType_DIFFUSE, 0), source);
            ASSERT_TRUE(source >= 0 && source < AI_MAX_NUMBER_OF_TEXTURECOORDS && m.HasTextureCoords(unsigned(source)))
                << file.C_Str();
            for (unsigned v = 0; v < m.mNumVertices; ++v) {
                EXPECT_NEAR(m.mTextureCoords[source][v].x, m.mVertices[v].x / 4, 1e-5) << file.C_Str();
                EXPECT_NEAR(m.mTextureCoords[source][v].y, m.mVertices[v].y, 1e-5) << file.C_Str();
            }
            ++mapped;
        }
        EXPECT_EQ(mapped, 2);
    }
    testing_support::RemoveTree(dir);
}

}  // namespace
}  // namespace comms
