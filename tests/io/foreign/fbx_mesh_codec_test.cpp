// The FBX mesh codec: scenes of the kit built by hand for the import rules,
// and meshes written to FBX files and read back through the registry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <assimp/scene.h>

#include "comms/io/meshio.h"
#include "io/foreign/fbx_mesh_codec.h"
#include "io/foreign/foreign_codecs.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"

namespace comms {
namespace {

using fbxkit::LayerElement;
using fbxkit::Vec4;

Vec4 P(double x, double y, double z) {
    Vec4 v;
    v.v[0] = x, v.v[1] = y, v.v[2] = z;
    return v;
}

// A node with one quad over control points 0-3, the given extra points and
// a layer 0 with a material element naming scene material `material`.
fbxkit::MeshNode& AddQuadNode(fbxkit::MeshScene& s, const char* name, int material) {
    auto node = std::make_unique<fbxkit::MeshNode>();
    node->name = name;
    node->mesh = std::make_unique<fbxkit::Mesh>();
    fbxkit::Mesh& m = *node->mesh;
    m.controlPoints = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    m.polygonSizes = {4};
    m.polygonVertices = {0, 1, 2, 3};
    m.layers.resize(1);
    auto mat = std::make_unique<LayerElement<int>>();
    mat->mapping = fbxkit::kByPolygon;
    mat->reference = fbxkit::kIndexToDirect;
    mat->direct = {material};
    mat->index = {0};
    m.layers[0].materials = std::move(mat);
    s.root.children.push_back(std::move(node));
    return *s.root.children.back();
}

fbxkit::MeshScene SceneWithMaterials(std::initializer_list<const char*> names) {
    fbxkit::MeshScene s;
    for (const char* n : names) s.materials.push_back(fbxkit::SurfacePhong{n, {}});
    return s;
}

TEST(FbxMeshImportTest, WeldsPerNodeAndSharesMaterialsByName) {
    fbxkit::MeshScene s = SceneWithMaterials({"Skin", "Skin"});
    fbxkit::MeshNode& a = AddQuadNode(s, "A", 0);
    a.mesh->controlPoints.push_back(P(1, 1, 0));  // the same point twice
    a.mesh->polygonSizes.push_back(3);
    a.mesh->polygonVertices.insert(a.mesh->polygonVertices.end(), {1, 4, 3});
    a.mesh->layers[0].materials->index = {0, 0};
    AddQuadNode(s, "B", 1);
    PolyMesh mesh;
    ConvertFbxMeshScene(s, mesh);
    ASSERT_EQ(mesh.objects.count, 2);
    EXPECT_STREQ(mesh.objects[1].Name.text, "B");
    EXPECT_EQ(mesh.positions.count, 8);  // 4 welded in A, 4 of their own in B
    EXPECT_EQ(mesh.polygons[7].a, mesh.polygons[3].a);  // A's duplicate point is vertex 2
    ASSERT_EQ(mesh.materials.count, 1);
    EXPECT_STREQ(mesh.materials[0].Name.text, "Skin");
    EXPECT_EQ(mesh.polygons[9].c, 1);  // B's polygon names object 1
}

TEST(FbxMeshImportTest, TransformScalesPositionsButKeepsUnitNormals) {
    fbxkit::MeshScene s = SceneWithMaterials({"M"});
    fbxkit::MeshNode& n = AddQuadNode(s, "A", 0);
    for (int i = 0; i < 3; ++i) n.global.m[i][i] = 2;
    n.global.m[3][0] = 5;  // translation in the last row
    auto normals = std::make_unique<LayerElement<Vec4>>();
    normals->mapping = fbxkit::kByPolygonVertex;
    normals->reference = fbxkit::kDirect;
    normals->direct.assign(4, P(0, 0, 1));
    n.mesh->layers[0].normals = std::move(normals);
    PolyMesh mesh;
    ConvertFbxMeshScene(s, mesh);
    ASSERT_EQ(mesh.positions.count, 4);
    EXPECT_FLOAT_EQ(mesh.positions[2].x, 7);
    EXPECT_FLOAT_EQ(mesh.positions[2].y, 2);
    ASSERT_EQ(mesh.normals.count, 4);
    EXPECT_FLOAT_EQ(mesh.normals[0].z, 1);
    EXPECT_EQ(mesh.polygons[4].c, 3);
}

TEST(FbxMeshImportTest, ControlPointNormalsAndHostileIndicesAreIgnored) {
    fbxkit::MeshScene s = SceneWithMaterials({"M"});
    fbxkit::MeshNode& n = AddQuadNode(s, "A", 0);
    auto normals = std::make_unique<LayerElement<Vec4>>();
    normals->mapping = fbxkit::kByControlPoint;
    normals->direct.assign(4, P(0, 0, 1));
    n.mesh->layers[0].normals = std::move(normals);
    // A UV set whose indices run outside its values, colours whose index
    // names no value, a material index past the element.
    LayerElement<fbxkit::Vec2> uv;
    uv.name = "map1";
    uv.reference = fbxkit::kIndexToDirect;
    uv.direct.resize(2);
    uv.index = {0, 1, 7, -5};
    n.mesh->layers[0].uvSets.push_back(uv);
    auto colours = std::make_unique<LayerElement<Vec4>>();
    colours->reference = fbxkit::kIndexToDirect;
    colours->direct = {P(1, 0, 0)};
    colours->index = {0, 1000000, -3, 0};
    n.mesh->layers[0].colors = std::move(colours);
    n.mesh->polygonSizes.push_back(3);
    n.mesh->polygonVertices.insert(n.mesh->polygonVertices.end(), {0, 1, 99});  // a point outside: left out
    n.mesh->layers[0].materials->index = {4, 0};
    PolyMesh mesh;
    ConvertFbxMeshScene(s, mesh);
    ASSERT_EQ(mesh.polygons.count, 5);  // the quad only
    const int uvs[4] = {0, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mesh.polygons[1 + k].c, -1);
        EXPECT_EQ(mesh.polygons[1 + k].b, uvs[k]);
    }
    ASSERT_EQ(mesh.vertexColours.count, 4);  // never longer than the vertices
    EXPECT_EQ(mesh.vertexColours[0], 0xFFFF0000u);
    EXPECT_EQ(mesh.vertexColours[1], 0xFF808080u);
    cStr fault;
    EXPECT_TRUE(CheckMeshIndices(mesh, true, &fault)) << fault.text;
}

TEST(FbxMeshImportTest, ConnectedTexturesComeFirstAndUvSetsSplitMaterials) {
    fbxkit::MeshScene s = SceneWithMaterials({"M"});
    s.textures = {fbxkit::FileTexture{"n", "normal.png"}, fbxkit::FileTexture{"c", "colour.png"}};
    s.materials[0].connectedTextures = {0};
    fbxkit::MeshNode& n = AddQuadNode(s, "A", 0);
    n.mesh->controlPoints.push_back(P(2, 0, 0));
    n.mesh->polygonSizes.push_back(3);
    n.mesh->polygonVertices.insert(n.mesh->polygonVertices.end(), {1, 4, 2});
    fbxkit::Layer& l0 = n.mesh->layers[0];
    l0.materials->index = {0, 0};
    auto diffuse = std::make_unique<LayerElement<int>>();
    diffuse->mapping = fbxkit::kByPolygon;
    diffuse->reference = fbxkit::kIndexToDirect;
    diffuse->direct = {1};
    diffuse->index = {0, 0};
    l0.textures[fbxkit::kDiffuse] = std::move(diffuse);
    // Layer 0's set covers the quad, layer 1's set the triangle.
    LayerElement<fbxkit::Vec2> set0, set1;
    set0.name = "A", set1.name = "B";
    set0.reference = set1.reference = fbxkit::kIndexToDirect;
    set0.direct.resize(4), set1.direct.resize(3);
    set0.index = {0, 1, 2, 3, -1, -1, -1};
    set1.index = {-1, -1, -1, -1, 0, 1, 2};
    l0.uvSets.push_back(set0);
    n.mesh->layers.resize(2);
    n.mesh->layers[1].uvSets.push_back(set1);
    PolyMesh mesh;
    ConvertFbxMeshScene(s, mesh);
    ASSERT_EQ(mesh.textureNames.count, 2);
    ASSERT_EQ(mesh.materials.count, 2);
    EXPECT_STREQ(mesh.materials[0].TextureSlots[0].Path.text, "normal.png");  // connected first
    EXPECT_STREQ(mesh.materials[1].Name.text, "M1");
    EXPECT_STREQ(mesh.materials[1].TextureSlots[0].Path.text, "");
    EXPECT_EQ(mesh.polygons[0].b, MakeMaterialWord(0, 0));
    EXPECT_EQ(mesh.polygons[5].b, MakeMaterialWord(1, 1));
    EXPECT_EQ(mesh.polygons[6].b, 4);  // the second set's UVs follow the first's
}

// ---- Through the registry and FBX files.

class FbxFileTest : public ::testing::Test {
protected:
    testing_support::TempUserDataFolder user;
    std::string dir = testing_support::MakeTempDir("quil_fbx_");
    void SetUp() override {
        // The registry as the program starts it: the codec comes through the io hooks.
        if (!cMeshIO::FindCodec("x.fbx")) cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    }
    void TearDown() override { testing_support::RemoveTree(dir); }

    // Two objects: a quad with material Wood (colour and normal map) in UV
    // set "main", and a triangle of its own with material Bare in UV set 2.
    static void Fill(PolyMesh& mesh) {
        for (const char* o : {"Left", "Right"}) {
            MeshObjectInfo info;
            info.Name.Set(o);
            mesh.objects.Add(info);
        }
        for (const char* t : {"main", "unused", "detail"}) {
            cStr name;
            name.Set(t);
            mesh.textureNames.Add(name);
        }
        cMeshMaterial wood, bare;
        wood.Name.Set("Wood");
        wood.TextureSlots[0].Path.Set("wood.png");
        wood.TextureSlots[3].Path.Set("wood_n.png");
        bare.Name.Set("Bare");
        mesh.materials.Add(wood);
        mesh.materials.Add(bare);
        const float pts[7][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}};
        for (const auto& p : pts) mesh.positions.Add(cVec3(p[0], p[1], p[2]));
        for (int i = 0; i < 7; ++i) mesh.uvs.Add(cVec2{pts[i][0] / 4, pts[i][1]});
        mesh.AddHeader(4, MakeMaterialWord(0, 0), 0);
        for (int k = 0; k < 4; ++k) mesh.AddCorner(k, k, -1);
        mesh.AddHeader(3, MakeMaterialWord(1, 2), 1);
        for (int k = 4; k < 7; ++k) mesh.AddCorner(k, k, -1);
    }
};

TEST_F(FbxFileTest, RoundTripKeepsObjectsMaterialsAndUvSets) {
    PolyMesh mesh;
    Fill(mesh);
    mesh.vertexColours.AddValues(0xFF102030u, 6);  // one short: written without colours
    const std::string path = dir + "/two.FBX";
    ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
    EXPECT_EQ(mesh.normals.count, 7);  // computed for the export
    EXPECT_FALSE(testing_support::PathExists(user.path + "/Temp/_temp.fbx"));

    PolyMesh* back = cMeshIO::LoadMesh(path.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->objects.count, 2);
    EXPECT_STREQ(back->objects[0].Name.text, "Left");
    EXPECT_STREQ(back->objects[1].Name.text, "Right");
    EXPECT_EQ(back->positions.count, 7);
    EXPECT_EQ(back->vertexColours.count, 0);
    ASSERT_EQ(back->materials.count, 2);
    EXPECT_STREQ(back->materials[0].Name.text, "Wood");
    EXPECT_STREQ(back->materials[0].TextureSlots[0].Path.text, "wood.png");
    EXPECT_STREQ(back->materials[0].TextureSlots[3].Path.text, "wood_n.png");
    EXPECT_STREQ(back->materials[1].Name.text, "Bare");
    EXPECT_STREQ(back->materials[1].TextureSlots[0].Path.text, "");
    ASSERT_EQ(back->textureNames.count, 2);
    EXPECT_STREQ(back->textureNames[0].text, "main");
    EXPECT_STREQ(back->textureNames[1].text, "detail");
    // The quad, then the triangle in the second set; normals of unit length.
    ASSERT_EQ(back->polygons.count, 9);
    EXPECT_EQ(back->polygons[0].a, 4);
    EXPECT_EQ(TextureOfWord(back->polygons[5].b), 1);
    EXPECT_EQ(back->materials[MaterialOfWord(back->polygons[5].b)].Name, cStr("Bare"));
    for (int k = 1; k <= 4; ++k) {
        const RawPolyRecord& c = back->polygons[k];
        ASSERT_GE(c.c, 0);
        const cVec3& n = back->normals[c.c];
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f);
        ASSERT_GE(c.b, 0);
        EXPECT_FLOAT_EQ(back->uvs[c.b].x, mesh.uvs[k - 1].x);
    }
    delete back;
}

TEST_F(FbxFileTest, SceneOfTheExportFollowsTheMesh) {
    PolyMesh mesh;
    Fill(mesh);
    mesh.vertexColours.AddValues(0xFF102030u, 7);
    mesh.ComputeNormals();
    mesh.polygons[2].c = -1;  // one corner without a normal
    fbxkit::MeshScene scene;
    BuildFbxMeshScene(mesh, scene);
    ASSERT_EQ(scene.root.children.size(), 2u);
    const fbxkit::Mesh& left = *scene.root.children[0]->mesh;
    const fbxkit::Mesh& right = *scene.root.children[1]->mesh;
    EXPECT_EQ(left.controlPoints.size(), 4u);
    EXPECT_EQ(right.controlPoints.size(), 3u);
    EXPECT_FALSE(left.layers[0].normals);  // a normal-less corner drops them
    ASSERT_TRUE(right.layers[0].normals);
    ASSERT_TRUE(right.layers[0].colors);
    EXPECT_EQ(right.layers[0].colors->index, (std::vector<int>{0, 1, 2}));
    // The triangle's only set is set 2: one layer, its entries all set.
    ASSERT_EQ(right.layers.size(), 1u);
    EXPECT_EQ(right.layers[0].materials->index, std::vector<int>{0});
    EXPECT_EQ(right.layers[0].textures[fbxkit::kDiffuse]->index, std::vector<int>{-1});  // no textures
    EXPECT_EQ(right.layers[0].uvSets[0].name, "detail");
    EXPECT_EQ(left.layers[0].textures[fbxkit::kNormalMap]->index, std::vector<int>{0});
    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[1].textureUse, 5);
}

// A text FBX file as another program writes it: a triangle over (0, 0, 0),
// (100, 0, 0) and (0, -50, 200) with a material whose colour map is kept by
// a full and a relative name, in the given unit and with Z or Y up.
std::string TextFbx(double unit, bool zUp, const std::string& fullName, const std::string& relativeName) {
    // Z up with -Y to the front (as 3ds Max keeps them), or the program's axes.
    const std::string up = zUp ? "2" : "1", upSign = "1", front = zUp ? "1" : "2", frontSign = zUp ? "-1" : "1";
    return std::string("; FBX 7.4.0 project file\n") +
           "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
           "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\"," + up + "\n"
           "\t\tP: \"UpAxisSign\", \"int\", \"Integer\", \"\"," + upSign + "\n"
           "\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\"," + front + "\n"
           "\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\"," + frontSign + "\n"
           "\t\tP: \"CoordAxis\", \"int\", \"Integer\", \"\",0\n"
           "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",1\n"
           "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\"," + std::to_string(unit) + "\n\t}\n}\n"
           "Objects:  {\n"
           "\tGeometry: 100, \"Geometry::Tri\", \"Mesh\" {\n"
           "\t\tVertices: *9 {\n\t\t\ta: 0,0,0,100,0,0,0,-50,200\n\t\t}\n"
           "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n"
           "\t\tGeometryVersion: 124\n"
           "\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n"
           "\t\t\tMappingInformationType: \"AllSame\"\n\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
           "\t\t\tMaterials: *1 {\n\t\t\t\ta: 0\n\t\t\t}\n\t\t}\n"
           "\t\tLayer: 0 {\n\t\t\tVersion: 100\n\t\t\tLayerElement:  {\n"
           "\t\t\t\tType: \"LayerElementMaterial\"\n\t\t\t\tTypedIndex: 0\n\t\t\t}\n\t\t}\n\t}\n"
           "\tModel: 200, \"Model::Tri\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
           "\tMaterial: 300, \"Material::Skin\", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n\t}\n"
           "\tTexture: 400, \"Texture::skin\", \"\" {\n\t\tType: \"TextureVideoClip\"\n\t\tVersion: 202\n"
           "\t\tTextureName: \"Texture::skin\"\n"
           "\t\tFileName: \"" + fullName + "\"\n"
           "\t\tRelativeFilename: \"" + relativeName + "\"\n\t}\n}\n"
           "Connections:  {\n\tC: \"OO\",200,0\n\tC: \"OO\",100,200\n\tC: \"OO\",300,200\n"
           "\tC: \"OP\",400,300, \"DiffuseColor\"\n}\n";
}

TEST_F(FbxFileTest, MapsAreFoundFromTheModelsFolderThenByFullNameThenBesideTheModel) {
    struct Case {
        const char* relative;
        std::string full;
        const char* present;  // the one map on disk, from the test folder
    } cases[] = {
        {"maps/skin.png", "/nowhere/at/all/skin.png", "model/maps/skin.png"},
        {"maps/skin.png", dir + "/elsewhere/skin.png", "elsewhere/skin.png"},
        {"..\\\\old\\\\skin.png", "C:\\\\Users\\\\someone\\\\skin.png", "model/skin.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present);
        const std::string number = std::to_string(&c - cases), root = dir + "/" + number;
        testing_support::PutFile(dir, number + "/" + c.present, "not looked into");
        std::string full = c.full;
        if (full.compare(0, dir.size(), dir) == 0) full = root + full.substr(dir.size());
        testing_support::PutFile(dir, number + "/model/head.fbx", TextFbx(1, false, full, c.relative));
        std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh((root + "/model/head.fbx").c_str()));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->materials.count, 1);
        // The engine's paths part folders by "\\" or "/": both name the same file.
        std::string found = back->materials[0].TextureSlots[0].Path.text;
        std::replace(found.begin(), found.end(), '\\', '/');
        EXPECT_EQ(found, root + "/" + c.present);
    }
}

TEST_F(FbxFileTest, TheFilesUnitAndAxesBecomeTheProgramsOwn) {
    // One unit of the program is a metre; the file's unit is given in
    // centimetres, and its up axis is turned onto Y with its front on Z.
    struct Case {
        double unit;
        bool zUp;
        float far[2][3];  // the second and third points as read
    } cases[] = {
        {1, true, {{1, 0, 0}, {0, 2, 0.5f}}},
        {100, false, {{100, 0, 0}, {0, -50, 200}}},
        {2.54, false, {{2.54f, 0, 0}, {0, -1.27f, 5.08f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        testing_support::PutFile(dir, "tri.fbx", TextFbx(c.unit, c.zUp, "", "skin.png"));
        std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh((dir + "/tri.fbx").c_str()));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->positions.count, 3);
        for (int i = 0; i < 2; ++i) {
            const cVec3& p = back->positions[i + 1];
            EXPECT_NEAR(p.x, c.far[i][0], 1e-4f);
            EXPECT_NEAR(p.y, c.far[i][1], 1e-4f);
            EXPECT_NEAR(p.z, c.far[i][2], 1e-4f);
        }
    }
    // The program's own file says a unit is a metre (100 cm), as a peer reads it.
    PolyMesh mesh;
    Fill(mesh);
    const std::string path = dir + "/ours.fbx";
    ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
    const std::string bytes = testing_support::ReadFile(path);
    auto imported = fbxkit::ImportScene(bytes.data(), bytes.size(), "fbx", nullptr);
    ASSERT_TRUE(imported && imported->Get() && imported->Get()->mMetaData);
    float unit = 0;
    ASSERT_TRUE(imported->Get()->mMetaData->Get("UnitScaleFactor", unit));
    EXPECT_EQ(unit, 100.0f);
}

// One object, a quad in UV set "skin" with material Skin and a quad in set
// "cloth" with material Cloth, each with coordinates of its own.
void FillTwoSetObject(PolyMesh& mesh) {
    MeshObjectInfo info;
    info.Name.Set("Body");
    mesh.objects.Add(info);
    for (const char* t : {"skin", "cloth"}) mesh.textureNames.Add(cStr(t));
    for (const char* m : {"Skin", "Cloth"}) {
        cMeshMaterial made;
        made.Name.Set(m);
        made.TextureSlots[0].Path.Set((std::string(m) + ".png").c_str());
        mesh.materials.Add(made);
    }
    const float pts[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    for (const auto& p : pts) mesh.positions.Add(cVec3(p[0], p[1], p[2]));
    const float uv[8][2] = {{0.1f, 0.2f}, {0.4f, 0.2f}, {0.4f, 0.7f}, {0.1f, 0.7f},
                            {0.6f, 0.3f}, {0.9f, 0.3f}, {0.9f, 0.8f}, {0.6f, 0.8f}};
    for (const auto& t : uv) mesh.uvs.Add(cVec2{t[0], t[1]});
    mesh.AddHeader(4, MakeMaterialWord(0, 0), 0);
    for (int k = 0; k < 4; ++k) mesh.AddCorner(k, k, -1);
    const int second[4] = {1, 4, 5, 2};
    mesh.AddHeader(4, MakeMaterialWord(1, 1), 0);
    for (int k = 0; k < 4; ++k) mesh.AddCorner(second[k], 4 + k, -1);
}

TEST_F(FbxFileTest, TwoUvSetsOfOneObjectComeBackPolygonByPolygon) {
    PolyMesh mesh;
    FillTwoSetObject(mesh);
    const std::string path = dir + "/two_sets.fbx";
    ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));

    // A peer that maps every material through the first coordinate layer
    // finds each polygon's own coordinates there.
    const std::string bytes = testing_support::ReadFile(path);
    auto imported = fbxkit::ImportScene(bytes.data(), bytes.size(), "fbx", nullptr, false);
    ASSERT_TRUE(imported && imported->Get());
    const aiScene& scene = *imported->Get();
    int parts = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& part = *scene.mMeshes[m];
        ASSERT_TRUE(part.mTextureCoords[0]);
        for (unsigned f = 0; f < part.mNumFaces; ++f, ++parts)
            for (unsigned k = 0; k < part.mFaces[f].mNumIndices; ++k) {
                const aiVector3D& t = part.mTextureCoords[0][part.mFaces[f].mIndices[k]];
                // Skin's coordinates lie left of 0.5, Cloth's right of it.
                const bool cloth = std::string(scene.mMaterials[part.mMaterialIndex]->GetName().C_Str()) == "Cloth";
                EXPECT_EQ(t.x > 0.5f, cloth) << t.x;
                EXPECT_GT(t.y, 0.1f);
            }
    }
    EXPECT_EQ(parts, 2);

    // The program's own reader: each polygon in its set, with its own
    // coordinates and its material's map.
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(path.c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->textureNames.count, 2);
    std::vector<int> polygonSets;
    int polygon = 0;
    ForEachRawPolygon(back->polygons, [&](int h, int) {
        const RawPolyRecord& head = back->polygons[h];
        const cMeshMaterial& m = back->materials[MaterialOfWord(head.b)];
        const bool cloth = std::string(m.Name.text) == "Cloth";
        polygonSets.push_back(TextureOfWord(head.b));
        EXPECT_STREQ(back->textureNames[TextureOfWord(head.b)].text, cloth ? "cloth" : "skin") << polygon;
        EXPECT_STREQ(m.TextureSlots[0].Path.text, cloth ? "Cloth.png" : "Skin.png");
        for (int k = 1; k <= head.a; ++k) {
            const RawPolyRecord& c = back->polygons[h + k];
            ASSERT_GE(c.b, 0);
            const cVec2& want = mesh.uvs[mesh.polygons[h + k].b];
            EXPECT_FLOAT_EQ(back->uvs[c.b].x, want.x);
            EXPECT_FLOAT_EQ(back->uvs[c.b].y, want.y);
        }
        ++polygon;
    });
    ASSERT_EQ(polygon, 2);
    EXPECT_NE(polygonSets[0], polygonSets[1]);
}

TEST_F(FbxFileTest, MaterialsSharingOneUvMapWithTheirOwnImagesKeepATextureSetEach) {
    // As Blender writes them: one coordinate layer, two materials each with
    // its own image, the texture's UV set left at "default".
    fbxkit::MeshScene scene;
    for (const char* n : {"Mat_a", "Mat_b"}) scene.materials.push_back(fbxkit::SurfacePhong{n, {}});
    for (const char* f : {"tex_a.png", "tex_b.png"}) {
        fbxkit::FileTexture t;
        t.name = t.fileName = f;
        scene.textures.push_back(t);
    }
    scene.materials[0].connectedTextures = {0};
    scene.materials[1].connectedTextures = {1};
    fbxkit::MeshNode& node = AddQuadNode(scene, "Head", 0);
    fbxkit::Mesh& g = *node.mesh;
    g.controlPoints.push_back(P(2, 0, 0));
    g.controlPoints.push_back(P(2, 1, 0));
    g.polygonSizes = {4, 4};
    g.polygonVertices = {0, 1, 2, 3, 1, 4, 5, 2};
    g.layers[0].materials->direct = {0, 1};
    g.layers[0].materials->index = {0, 1};
    LayerElement<fbxkit::Vec2> uv;
    uv.name = "UVMap";
    uv.mapping = fbxkit::kByPolygonVertex;
    uv.reference = fbxkit::kIndexToDirect;
    for (int i = 0; i < 8; ++i) {
        fbxkit::Vec2 t;
        t.v[0] = i * 0.1, t.v[1] = 0.5;
        uv.direct.push_back(t);
        uv.index.push_back(i);
    }
    g.layers[0].uvSets.push_back(uv);
    const std::string path = dir + "/shared.fbx";
    ASSERT_TRUE(fbxkit::WriteMeshScene(scene, path.c_str()));
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(path.c_str()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->materials.count, 2);
    EXPECT_EQ(back->textureNames.count, 2);
    std::vector<int> sets;
    ForEachRawPolygon(back->polygons, [&](int h, int) { sets.push_back(TextureOfWord(back->polygons[h].b)); });
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_NE(sets[0], sets[1]);
}

TEST_F(FbxFileTest, UnreadableFilesGiveAnEmptyMeshWithOneMaterial) {
    const char* bodies[] = {"not an fbx file at all", "; FBX 7.4.0 project file\nObjects: {\n Geometry: 1, \"x\" {\n",
                            "Kaydara FBX Binary  \x00\x1a\x00\xff\xff\xff\x7f"};
    for (const char* body : bodies) {
        testing_support::PutFile(dir, "bad.fbx", body);
        PolyMesh* mesh = cMeshIO::LoadMesh((dir + "/bad.fbx").c_str());
        ASSERT_NE(mesh, nullptr) << body;
        EXPECT_EQ(mesh->polygons.count, 0);
        EXPECT_EQ(mesh->materials.count, 1);
        delete mesh;
    }
}

}  // namespace
}  // namespace comms
