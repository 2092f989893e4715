// The Collada mesh codec: the document built from a mesh (ids, polygon sets,
// images, morph controllers) and documents read back through the registry.

#include <gtest/gtest.h>

#include <assimp/scene.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "comms/io/meshio.h"
#include "io/foreign/collada_mesh_codec.h"
#include "io/foreign/foreign_codecs.h"
#include "io/foreign/foreign_import.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"

namespace comms {
namespace {

// A unit quad (object Box, material Red, with normals and UVs); more
// polygons are added by the cases.
void MakeBox(PolyMesh& mesh) {
    MeshObjectInfo box;
    box.Name.Set("Box");
    mesh.objects.Add(box);
    cMeshMaterial red;
    red.Name.Set("Red");
    mesh.materials.Add(red);
    // The corners also serve as the UVs, so one index k picks both the position and the UV of a
    // corner.
    const float pts[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& p : pts) {
        mesh.positions.Add(cVec3(p[0], p[1], 0));
        mesh.uvs.Add(cVec2{p[0], p[1]});
    }
    mesh.normals.Add(cVec3(0, 0, 1));
    // A header and its corners share one list, and the corner count in the header must match the
    // corners added after it. The quad fills entries 0 to 4, so the header of the next polygon
    // lands at 5.
    mesh.AddHeader(4, MakeMaterialWord(0, 0), 0);
    for (int k = 0; k < 4; ++k) mesh.AddCorner(k, k, 0);
}

// Uses the first three positions and UVs again, so MakeBox must have run before. The material
// index is passed on unchecked, which lets a case name one past the list, and a normal of -1
// stands for a corner without one.
void AddTriangle(PolyMesh& mesh, int material, int object, int normal = 0) {
    mesh.AddHeader(3, MakeMaterialWord(material, 0), object);
    for (int k = 0; k < 3; ++k) mesh.AddCorner(k, k, normal);
}

// Returns a pointer into the geometry's own list, good as long as that list is neither changed nor
// destroyed; null when no source has the id.
const daekit::Source* FindSource(const daekit::Geometry& g, const std::string& id) {
    for (const daekit::Source& s : g.sources)
        if (s.id == id) return &s;
    return nullptr;
}

TEST(ColladaExportTest, NamesOfABoxWithOneMaterial) {
    PolyMesh mesh;
    MakeBox(mesh);
    daekit::Document doc;
    ASSERT_TRUE(BuildColladaDocument(mesh, doc));
    EXPECT_EQ(doc.sceneId, "Quillom-Scene");
    ASSERT_EQ(doc.materials.size(), 1u);
    EXPECT_EQ(doc.materials[0].id, "material-Red");
    EXPECT_EQ(doc.effects[0].id, "material-Red-fx");
    ASSERT_EQ(doc.geometries.size(), 1u);
    const daekit::Geometry& g = doc.geometries[0];
    EXPECT_EQ(g.id, "geometry-Box");
    for (const char* id : {"Box-mesh-position", "Box-mesh-normals", "Box-mesh-uv"})
        EXPECT_NE(FindSource(g, id), nullptr) << id;
    ASSERT_EQ(g.sets.size(), 1u);
    // The set carries a symbol, not the id of the material. The binding on the node, checked
    // below, leads from there to "material-Red".
    EXPECT_EQ(g.sets[0].materialSemantic, "material-Red0");
    EXPECT_EQ(g.sets[0].faceVertexCounts, std::vector<int>{4});
    ASSERT_EQ(doc.nodes.size(), 1u);
    EXPECT_EQ(doc.nodes[0].id, "Box-node");
    EXPECT_EQ(doc.nodes[0].name, "Box");
    ASSERT_EQ(doc.nodes[0].bindings.size(), 1u);
    EXPECT_EQ(doc.nodes[0].bindings[0].materialId, "material-Red");
}

TEST(ColladaExportTest, PolygonSetsNormalsAndHostileMaterialIndices) {
    struct Case {
        const char* what;
        std::vector<int> materials;  // of the triangles after the quad
        // Given to the last triangle alone; the ones before it use normal 0.
        int normalOfLast;
        std::vector<std::string> semantics;
        bool normals;
    };
    // The quad has material 0 and comes first. With {1, 0} after it the materials run 0, 1, 0, and
    // each change opens a new set, so there are three sets and not two grouped ones. With {0} the
    // quad and the triangle share one set, and a single missing normal removes the normals of the
    // whole geometry. Index 7 with two materials gives a set with an empty symbol, whose face is
    // still written.
    const Case cases[] = {
        {"A, B, A", {1, 0}, 0, {"material-Red0", "material-Blue0", "material-Red0"}, true},
        {"one corner without a normal", {0}, -1, {"material-Red0"}, false},
        {"a material past the list binds none", {7}, 0, {"material-Red0", ""}, true},
    };
    for (const Case& c : cases) {
        PolyMesh mesh;
        MakeBox(mesh);
        cMeshMaterial blue;
        blue.Name.Set("Blue");
        mesh.materials.Add(blue);
        for (size_t i = 0; i < c.materials.size(); ++i)
            AddTriangle(mesh, c.materials[i], 0, i + 1 == c.materials.size() ? c.normalOfLast : 0);
        // It has the material of the last triangle, so it could not open a set of its own; if it
        // were kept, the face count below would be one too high.
        mesh.AddHeader(2, MakeMaterialWord(c.materials.back(), 0), 0);  // two corners: dropped
        mesh.AddCorner(0, 0, 0), mesh.AddCorner(1, 1, 0);
        daekit::Document doc;
        ASSERT_TRUE(BuildColladaDocument(mesh, doc)) << c.what;
        const daekit::Geometry& g = doc.geometries[0];
        ASSERT_EQ(g.sets.size(), c.semantics.size()) << c.what;
        int faces = 0;
        for (size_t s = 0; s < g.sets.size(); ++s) {
            EXPECT_EQ(g.sets[s].materialSemantic, c.semantics[s]) << c.what;
            faces += int(g.sets[s].faceVertexCounts.size());
        }
        // The quad plus the triangles: 1 + 2 = 3 for "A, B, A".
        EXPECT_EQ(faces, 1 + int(c.materials.size())) << c.what;
        EXPECT_EQ(FindSource(g, "Box-mesh-normals") != nullptr, c.normals) << c.what;
        // There is one binding per set, not per material, so "A, B, A" has three. A set with an
        // empty symbol gets none: 2 - 1 = 1 in the last case. The empty symbol is looked for at
        // the end of the list, where that case has it.
        EXPECT_EQ(doc.nodes[0].bindings.size(), c.semantics.size() - (c.semantics.back().empty() ? 1 : 0));
    }
}

TEST(ColladaExportTest, ImagesPerSlotAndMorphControllers) {
    PolyMesh mesh;
    MakeBox(mesh);
    // Two slots with the same picture give two images, told apart by the running number at the end
    // of their ids: image-wood0 and image-wood1.
    mesh.materials[0].TextureSlots[0].Path.Set("C:\\maps\\wood.png");
    mesh.materials[0].TextureSlots[1].Path.Set("C:\\maps\\wood.png");
    mesh.materials[0].TextureSlots[2].Path.Set("height.png");  // displacement: not carried
    MeshObjectInfo lid;
    lid.Name.Set("Lid");
    mesh.objects.Add(lid);
    AddTriangle(mesh, 0, 1);
    for (int t = 0; t < 2; ++t) {
        auto* m = new MorphTarget();
        // Nine offsets against four positions: the surplus must be ignored, not read as further
        // vertices.
        m->offsets.SetCount(9, cVec3(0, 0, 1.0f + t));  // longer than the positions
        mesh.morphTargets.Add(m);
    }
    daekit::Document doc;
    ASSERT_TRUE(BuildColladaDocument(mesh, doc));
    ASSERT_EQ(doc.images.size(), 2u);
    EXPECT_EQ(doc.images[0].id, "image-wood0");
    EXPECT_EQ(doc.images[0].name, "wood");
    EXPECT_EQ(doc.images[0].fileName, "C:/maps/wood.png");  // outside the model's folder: in full
    daekit::Document beside;
    // The third argument is the path the model is meant for. A map in that same folder is named
    // relative to it, so C:\maps\wood.png becomes wood.png.
    ASSERT_TRUE(BuildColladaDocument(mesh, beside, "C:\\maps\\model.dae"));
    EXPECT_EQ(beside.images[0].fileName, "wood.png");
    EXPECT_EQ(doc.images[1].id, "image-wood1");
    const auto& tex = doc.effects[0].textures;
    ASSERT_EQ(tex.size(), 2u);
    EXPECT_EQ(tex[0].channel, daekit::kChannelDiffuse);
    EXPECT_EQ(tex[1].channel, daekit::kChannelSpecular);
    EXPECT_TRUE(tex[0].mirror);
    // Two objects, two morphs: two controllers of two targets, four more
    // geometries, four nodes; the mesh is as it was.
    ASSERT_EQ(doc.controllers.size(), 2u);
    EXPECT_EQ(doc.controllers[1].name, "morph-Lid");
    EXPECT_EQ(doc.controllers[1].targets.size(), 2u);
    EXPECT_FLOAT_EQ(doc.controllers[0].targets[0].weight, 1.0f);
    EXPECT_EQ(doc.geometries.size(), 6u);
    // A controller names its target by index into the document's geometries, and the number at the
    // end of the source id counts targets from 1. A target holds finished positions, not offsets:
    // the first vertex has z 0 and the second morph adds 2, so data[2], its z, is 2.
    const daekit::Source* moved = FindSource(doc.geometries[doc.controllers[0].targets[1].geometry], "Box-mesh-position2");
    ASSERT_NE(moved, nullptr);
    EXPECT_FLOAT_EQ(moved->data[2], 2.0f);
    EXPECT_EQ(doc.nodes.size(), 4u);
    // The plain nodes come first and the morph nodes after them, so the morph of the second object
    // is at 3.
    EXPECT_EQ(doc.nodes[3].id, "morph-Lid-node");
    EXPECT_FLOAT_EQ(mesh.positions[0].z, 0.0f);
}

// A scene as the reader gives it: one node showing a morphed triangle.
std::unique_ptr<aiScene> MorphedTriangle() {
    // The Assimp types free what they point to in their destructors, so everything hung below the
    // scene has to come from new or new[], and each count has to match its array.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    aiNode* child = new aiNode("tri-node");
    child->mParent = scene->mRootNode;
    child->mNumMeshes = 1;
    child->mMeshes = new unsigned[1]{0};
    // The pointers are copied into an array of the node's own, so passing the address of a local
    // is fine.
    scene->mRootNode->addChildren(1, &child);
    aiMesh* mesh = new aiMesh();
    mesh->mName = aiString("tri");
    mesh->mNumVertices = 3;
    mesh->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->mNumFaces = 1;
    mesh->mFaces = new aiFace[1];
    mesh->mFaces[0].mNumIndices = 3;
    mesh->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    mesh->mNumAnimMeshes = 1;
    mesh->mAnimMeshes = new aiAnimMesh*[1]{new aiAnimMesh()};
    mesh->mAnimMeshes[0]->mNumVertices = 3;
    // An anim mesh holds whole positions, not offsets. The second vertex alone differs from the
    // base, by 2 in z, so the importer has to subtract to get an offset of (0, 0, 2) there and
    // zero elsewhere.
    mesh->mAnimMeshes[0]->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 2}, {0, 1, 0}};
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{mesh};
    return scene;
}

TEST(ColladaImportTest, EveryDocumentKeepsItsMorph) {
    // The first morph of one document does not keep later documents from theirs.
    for (int run = 0; run < 2; ++run) {
        auto scene = MorphedTriangle();
        PolyMesh mesh;
        ASSERT_TRUE(ConvertColladaScene(*scene, mesh));
        ASSERT_EQ(mesh.morphTargets.count, 1) << run;
        const MorphTarget& m = *mesh.morphTargets[0];
        // The anim mesh was given no name, so the morph takes that of its mesh.
        EXPECT_STREQ(m.name.text, "tri");
        ASSERT_EQ(m.offsets.count, 3);
        EXPECT_FLOAT_EQ(m.offsets[1].z, 2.0f);
        EXPECT_FLOAT_EQ(m.offsets[0].z, 0.0f);
        // The scene has no materials, so one named "default" is made for the faces to refer to.
        EXPECT_STREQ(mesh.materials[0].Name.text, "default");
    }
}

// ---- Documents through the registry.

class ColladaFileTest : public ::testing::Test {
protected:
    testing_support::TempUserDataFolder user;
    std::string dir = testing_support::MakeTempDir("quil_dae_");
    void SetUp() override {
        // The registry outlives a single test, so the codec is added once and found again by the
        // later ones. The lookup goes by the extension; no file x.dae has to exist.
        if (!cMeshIO::FindCodec("x.dae")) cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    }
    void TearDown() override { testing_support::RemoveTree(dir); }

    PolyMesh* Load(const std::string& body) {
        // The codec is registered as "dae" and the file ends in "Dae", so each load also relies on
        // the lookup ignoring case. A second call overwrites the file of the first.
        testing_support::PutFile(dir, "doc.Dae", body);
        // The caller owns the returned mesh and has to delete it; null means the load failed.
        return cMeshIO::LoadMesh((dir + "/doc.Dae").c_str());
    }

    // A triangle geometry with normals and the given u values; scene nodes
    // as given.
    static std::string Document(const char* u, const std::string& nodes, const char* indices = "0 1 2") {
        // The first argument is the whole text of the UV array, three u v pairs, and must hold six
        // numbers to match its count. All three inputs have offset 0, so one index in the list
        // picks position, normal and UV together. The nodes text goes in as it is before the
        // closing tag, which lets the cases put further libraries there as well.
        return std::string(R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_geometries><geometry id="tri" name="tri"><mesh>
<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<source id="n"><float_array id="na" count="9">0 0 1 0 0 1 0 0 1</float_array>
<technique_common><accessor source="#na" count="3" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<source id="t"><float_array id="ta" count="6">)") +
               u + R"(</float_array>
<technique_common><accessor source="#ta" count="3" stride="2"><param name="S" type="float"/><param name="T" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><input semantic="NORMAL" source="#n" offset="0"/><input semantic="TEXCOORD" source="#t" offset="0" set="0"/><p>)" +
               indices + R"(</p></triangles>
</mesh></geometry></library_geometries>
)" + nodes + "</COLLADA>\n";
    }
    static std::string Scene(const std::string& nodes) {
        // The scene element at the end is what makes the visual scene the one shown; defining it
        // in the library alone is not enough.
        return "<library_visual_scenes><visual_scene id=\"s\">" + nodes +
               "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>\n";
    }
};

TEST_F(ColladaFileTest, InstancesTransformsAndTextureCoordinates) {
    const std::string nodes = Scene(
        "<node id=\"a\"><translate>10 0 0</translate><instance_geometry url=\"#tri\"/></node>"
        "<node id=\"b\"><scale>1 1 1</scale><instance_geometry url=\"#tri\"/></node>");
    struct Case {
        const char* u;
        float u1;  // u of the second corner after the import
    };
    // The second corner's u is the third number. A u of 2 comes back as 1, while a set already
    // between 0 and 1 is not stretched to fill that range: 0.5 stays 0.5.
    for (const Case& c : {Case{"0 0 2 0 0 1", 1.0f}, Case{"-1 0 1 0 0 1", 1.0f}, Case{"0 0 0.5 0 0 1", 0.5f}}) {
        PolyMesh* mesh = Load(Document(c.u, nodes));
        ASSERT_NE(mesh, nullptr) << c.u;
        ASSERT_EQ(mesh->objects.count, 2);
        EXPECT_STREQ(mesh->objects[0].Name.text, mesh->objects[1].Name.text);
        EXPECT_EQ(mesh->positions.count, 6);
        // The first triangle takes entries 0 to 3 and the second 4 to 7, so 1 and 5 are their
        // first corners. Both start from x 0, and the translation of the first node gives 10.
        EXPECT_FLOAT_EQ(mesh->positions[mesh->polygons[1].a].x, 10.0f);
        EXPECT_FLOAT_EQ(mesh->positions[mesh->polygons[5].a].x, 0.0f);
        EXPECT_EQ(mesh->normals.count, 1);  // the same normal everywhere, not moved
        EXPECT_FLOAT_EQ(mesh->normals[0].z, 1.0f);
        EXPECT_FLOAT_EQ(mesh->uvs[mesh->polygons[2].b].x, c.u1) << c.u;
        ASSERT_EQ(mesh->materials.count, 1);
        EXPECT_STREQ(mesh->materials[0].Name.text, "default");
        cStr fault;
        EXPECT_TRUE(CheckMeshIndices(*mesh, true, &fault)) << fault.text;
        delete mesh;
    }
}

TEST_F(ColladaFileTest, APolygonSetWithoutBindingUsesTheFirstMaterial) {
    // Two instances of the triangle: the first binds the second material of
    // the library, the second binds none.
    const std::string materials =
        "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"common\"><lambert>"
        "<diffuse><color>0.2 0.4 0.6 1</color></diffuse></lambert></technique></profile_COMMON></effect>"
        "</library_effects><library_materials>"
        "<material id=\"Unused-material\" name=\"Unused\"><instance_effect url=\"#fx\"/></material>"
        "<material id=\"Skin-material\" name=\"Skin\"><instance_effect url=\"#fx\"/></material>"
        "</library_materials>";
    const std::string nodes = Scene(
        "<node id=\"a\"><instance_geometry url=\"#tri\"><bind_material><technique_common>"
        "<instance_material symbol=\"Skin-material\" target=\"#Skin-material\"/>"
        "</technique_common></bind_material></instance_geometry></node>"
        "<node id=\"b\"><translate>5 0 0</translate><instance_geometry url=\"#bare\"/></node>");
    std::string doc = Document("0 0 1 0 0 1", materials + nodes);
    // A copy of the geometry whose set names no material at all.
    const size_t open = doc.find("<geometry id=\"tri\"");
    // Just past the closing tag, so the copy holds the whole element and the same offset serves
    // later to insert it right behind the original.
    const size_t close = doc.find("</geometry>") + std::strlen("</geometry>");
    std::string bare = doc.substr(open, close - open);
    // Ids must be unique in a document, so every id and every reference to one gets a 2 at its
    // end: "pa" becomes "pa2" and "#pa" becomes "#pa2". The quotes belong to the search text,
    // which keeps "p" from matching inside "pa" and is why the references are listed separately.
    for (const char* id : {"\"tri\"", "\"p\"", "\"pa\"", "\"n\"", "\"na\"", "\"t\"", "\"ta\"", "\"v\"",
                           "\"#pa\"", "\"#na\"", "\"#ta\"", "\"#p\"", "\"#n\"", "\"#t\"", "\"#v\""}) {
        const std::string from = id, to = from.substr(0, from.size() - 1) + "2\"";
        // The search goes on behind the replaced text, so nothing is renamed twice.
        for (size_t at = bare.find(from); at != std::string::npos; at = bare.find(from, at + to.size()))
            bare.replace(at, from.size(), to);
    }
    // The renamed text occurs twice, as id and as name. Each of these two lines replaces the first
    // one still left.
    bare.replace(bare.find("\"tri2\""), 6, "\"bare\"");
    bare.replace(bare.find("\"tri2\""), 6, "\"bare\"");
    doc.insert(close, bare);
    // The order matters: the copy was taken before this edit, so it names no material, and it
    // stands behind the original, so the first match here is the original's set.
    const size_t at = doc.find("<triangles count=\"1\"");
    doc.insert(at + std::strlen("<triangles count=\"1\""), " material=\"Skin-material\"");
    std::unique_ptr<PolyMesh> mesh(Load(doc));
    ASSERT_NE(mesh, nullptr);
    // No "default" beside the bound material: the unbound instance takes
    // index 0.
    ASSERT_EQ(mesh->materials.count, 1);
    // The bound material is the one that arrives; "Unused", though first in the library, is left
    // out.
    EXPECT_STREQ(mesh->materials[0].Name.text, "Skin");
    EXPECT_FLOAT_EQ(mesh->materials[0].Diffuse[1], 0.4f);
    int faces = 0;
    // A header holds its corner count in a, so a + 1 leads to the next header: 0, then 4, then the
    // end at 8.
    for (int h = 0; h < mesh->polygons.count; h += mesh->polygons[h].a + 1, ++faces)
        EXPECT_EQ(MaterialOfWord(mesh->polygons[h].b), 0) << faces;
    EXPECT_EQ(faces, 2);

    // Materials in the library but none bound: "default" at index 0.
    const std::string unbound =
        Document("0 0 1 0 0 1", materials + Scene("<node id=\"a\"><instance_geometry url=\"#tri\"/></node>"));
    std::unique_ptr<PolyMesh> plain(Load(unbound));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->materials.count, 1);
    EXPECT_STREQ(plain->materials[0].Name.text, "default");
    EXPECT_EQ(MaterialOfWord(plain->polygons[0].b), 0);
}

TEST_F(ColladaFileTest, MapsAreFoundFromTheDocumentsFolderOrBesideIt) {
    // A material whose colour map names its image as Blender writes it.
    auto withImage = [](const std::string& initFrom) {
        // The picture is reached through a chain: the texture names a sampler, the sampler a
        // surface, the surface an image, and the image the file.
        const std::string materials =
            "<library_images><image id=\"skin_png\" name=\"skin_png\"><init_from>" + initFrom +
            "</init_from></image></library_images>"
            "<library_effects><effect id=\"skin-fx\"><profile_COMMON>"
            "<newparam sid=\"skin-surface\"><surface type=\"2D\"><init_from>skin_png</init_from></surface></newparam>"
            "<newparam sid=\"skin-sampler\"><sampler2D><source>skin-surface</source></sampler2D></newparam>"
            "<technique sid=\"common\"><lambert><diffuse><texture texture=\"skin-sampler\" texcoord=\"UVMap\"/>"
            "</diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
            "<library_materials><material id=\"Skin-material\" name=\"Skin\"><instance_effect url=\"#skin-fx\"/>"
            "</material></library_materials>";
        const std::string nodes = Scene(
            "<node id=\"a\"><instance_geometry url=\"#tri\"><bind_material><technique_common>"
            "<instance_material symbol=\"Skin-material\" target=\"#Skin-material\"/>"
            "</technique_common></bind_material></instance_geometry></node>");
        std::string doc = Document("0 0 1 0 0 1", materials + nodes);
        const size_t at = doc.find("<triangles count=\"1\"");
        doc.insert(at + std::strlen("<triangles count=\"1\""), " material=\"Skin-material\"");
        return doc;
    };
    struct Case {
        const char* initFrom;
        // The first path is relative and leads from the document's folder to the map. The second
        // is absolute and leads nowhere, so its bare file name has to be found next to the
        // document.
        const char* present;  // the one map on disk, from the document's folder
    } cases[] = {{"maps/skin.png", "maps/skin.png"}, {"/nowhere/at/all/skin.png", "skin.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initFrom);
        testing_support::PutFile(dir, c.present, "not looked into");
        std::unique_ptr<PolyMesh> mesh(Load(withImage(c.initFrom)));
        ASSERT_NE(mesh, nullptr);
        ASSERT_GE(mesh->materials.count, 1);
        std::string found = mesh->materials[mesh->materials.count - 1].TextureSlots[0].Path.text;
        std::replace(found.begin(), found.end(), '\\', '/');  // the engine's separators name the same file
        EXPECT_EQ(found, dir + "/" + c.present);
        // Removed so that the next case can find no map but its own.
        std::remove((dir + "/" + c.present).c_str());
    }
}

TEST_F(ColladaFileTest, DocumentsWithoutSceneOrWithBadIndices) {
    PolyMesh* empty = Load(Document("0 0 1 0 0 1", ""));
    ASSERT_NE(empty, nullptr);  // no visual scene: nothing to instance
    EXPECT_EQ(empty->polygons.count, 0);
    delete empty;
    const std::string nodes = Scene("<node id=\"a\"><instance_geometry url=\"#tri\"/></node>");
    // The triangle has vertices 0 to 2, so 7 points past them, and 99999999999 does not fit into
    // 32 bits.
    for (const char* bad : {"0 1 7", "0 1 99999999999"})
        EXPECT_EQ(Load(Document("0 0 1 0 0 1", nodes, bad)), nullptr) << bad;
    // What the kit makes of a negative index is a sound mesh or none.
    if (PolyMesh* odd = Load(Document("0 0 1 0 0 1", nodes, "0 1 -4"))) {
        cStr fault;
        EXPECT_TRUE(CheckMeshIndices(*odd, true, &fault)) << fault.text;
        delete odd;
    }
    // A tag cut off in the middle and an empty file give null, unlike the complete document
    // without a scene above, which gives a mesh with no polygons.
    EXPECT_EQ(Load("<COLLADA><library_geometries><geometry"), nullptr);
    EXPECT_EQ(Load(""), nullptr);
}

// A count that no file of its size can fill is refused by name before the
// reading library sizes anything by it (it ran out of memory on it before).
TEST_F(ColladaFileTest, ACountPastTheFileIsRefusedByName) {
    const std::string nodes = Scene("<node id=\"a\"><instance_geometry url=\"#tri\"/></node>");
    const std::string sound = Document("0 0 1 0 0 1", nodes);
    // The untouched document has to load first, so that the refusal below can be put down to the
    // count alone; the successful load also leaves the note empty.
    PolyMesh* whole = Load(sound);
    ASSERT_NE(whole, nullptr);
    delete whole;
    EXPECT_EQ(cMeshIO::LastLoadNote(), "");
    std::string huge = sound;
    // The first match is the position array; the normals have the same count but come later.
    const size_t at = huge.find("count=\"9\"");
    ASSERT_NE(at, std::string::npos);
    // The number is 2 to the power of 31, one more than a signed 32-bit integer holds.
    huge.replace(at, 9, "count=\"2147483648\"");
    EXPECT_EQ(Load(huge), nullptr);
    // The note gives the size of the altered text, which is 9 bytes longer than the sound one
    // because ten digits replace one.
    EXPECT_EQ(cMeshIO::LastLoadNote(), "it declares a count of 2147483648 in <float_array>, more values than its " +
                                           std::to_string(huge.size()) + " bytes can hold");
}

TEST_F(ColladaFileTest, WrittenDocumentsReadBack) {
    PolyMesh mesh;
    MakeBox(mesh);
    mesh.materials[0].TextureSlots[0].Path.Set("maps/wood.png");
    MeshObjectInfo lid;
    lid.Name.Set("Lid");
    mesh.objects.Add(lid);
    cMeshMaterial blue;
    blue.Name.Set("Blue");
    mesh.materials.Add(blue);
    AddTriangle(mesh, 1, 1);
    const std::string path = dir + "/box.dae";
    ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
    PolyMesh* back = cMeshIO::LoadMesh(path.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->objects.count, 2);
    // Without welding there would be 4 + 3 = 7 positions.
    EXPECT_EQ(back->positions.count, 4);  // welded across the two geometries
    ASSERT_EQ(back->materials.count, 2);
    EXPECT_STREQ(back->materials[0].TextureSlots[0].Path.text, "maps/wood.png");
    // The quad takes 1 + 4 entries and the triangle 1 + 3, so the triangle's header is at 5.
    ASSERT_EQ(back->polygons.count, 9);
    EXPECT_EQ(back->polygons[0].a, 4);
    EXPECT_GE(back->polygons[1].b, 0);
    EXPECT_GE(back->polygons[1].c, 0);
    EXPECT_EQ(MaterialOfWord(back->polygons[5].b), 1);
    delete back;
}

TEST_F(ColladaFileTest, WrittenMorphsReadBack) {
    PolyMesh mesh;
    MakeBox(mesh);
    auto* m = new MorphTarget();
    m->name.Set("Lift");
    m->offsets.SetCount(mesh.positions.count, cVec3(0, 0, 1.5f));
    mesh.morphTargets.Add(m);
    const std::string path = dir + "/morph.dae";
    ASSERT_TRUE(cMeshIO::SaveMesh(&mesh, path.c_str()));
    std::unique_ptr<PolyMesh> back(cMeshIO::LoadMesh(path.c_str()));
    ASSERT_NE(back, nullptr);
    // The plain node and the morph node each show the box (welded into one);
    // the target geometry is no object of its own.
    EXPECT_EQ(back->objects.count, 2);
    EXPECT_EQ(back->positions.count, mesh.positions.count);
    ASSERT_EQ(back->morphTargets.count, 1);
    const MorphTarget& t = *back->morphTargets[0];
    // The offsets have to follow the welding of the positions, one for each that is left. Although
    // two nodes show the box, an offset stays 1.5 and does not add up to 3.
    ASSERT_EQ(t.offsets.count, back->positions.count);
    for (int v = 0; v < t.offsets.count; ++v) EXPECT_FLOAT_EQ(t.offsets[v].z, 1.5f) << v;
}

TEST_F(ColladaFileTest, BrokenMorphsLeaveTheBaseGeometry) {
    // A second geometry of one triangle more than the base cannot be its target.
    const std::string bigger = R"(<library_geometries><geometry id="big"><mesh>
<source id="bp"><float_array id="bpa" count="12">0 0 1 1 0 1 0 1 1 1 1 1</float_array>
<technique_common><accessor source="#bpa" count="4" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="bv"><input semantic="POSITION" source="#bp"/></vertices>
<triangles count="2"><input semantic="VERTEX" source="#bv" offset="0"/><p>0 1 2 1 3 2</p></triangles>
</mesh></geometry></library_geometries>)";
    // The first argument is the id of the target and the second the reference to the base. The
    // declared count stays 1 even when the target list is empty.
    auto controller = [](const std::string& targets, const std::string& source) {
        return "<library_controllers><controller id=\"c\"><morph source=\"" + source +
               "\" method=\"NORMALIZED\"><source id=\"ct\"><IDREF_array id=\"cta\" count=\"1\">" + targets +
               "</IDREF_array></source><source id=\"cw\"><float_array id=\"cwa\" count=\"1\">1</float_array>"
               "</source><targets><input semantic=\"MORPH_TARGET\" source=\"#ct\"/><input "
               "semantic=\"MORPH_WEIGHT\" source=\"#cw\"/></targets></morph></controller></library_controllers>";
    };
    struct Case {
        const char* what;
        std::string extra;
        // False means that no particular result is asked for; the document is still read.
        bool loads;
    };
    const std::string scene = Scene("<node id=\"a\"><instance_controller url=\"#c\"/></node>");
    // "nothing" is an id that no geometry has, "big" has four vertices against the three of the
    // base, and "other.dae#tri" points into another document.
    for (const Case& c : {Case{"missing target", controller("nothing", "#tri"), true},
                          Case{"no targets", controller("", "#tri"), false},
                          Case{"other vertex count", bigger + controller("big", "#tri"), true},
                          Case{"foreign base", controller("tri", "other.dae#tri"), false}}) {
        std::unique_ptr<PolyMesh> mesh(Load(Document("0 0 1 0 0 1", c.extra + scene)));
        if (!c.loads) continue;  // refused or empty, but never a crash
        ASSERT_NE(mesh, nullptr) << c.what;
        // The base keeps its three vertices, and the morph that does not fit is dropped instead of
        // failing the load.
        EXPECT_EQ(mesh->positions.count, 3) << c.what;
        EXPECT_EQ(mesh->morphTargets.count, 0) << c.what;
    }
}

}  // namespace
}  // namespace comms

namespace comms {
namespace {

// The peak virtual size of this process, in bytes.
int64_t PeakVirtualBytes() {
    // This is a Linux file. Where it cannot be opened the result is 0 both before and after a
    // load, so a difference of two calls is 0 as well.
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmPeak: %lld kB", &kb) == 1) break;
    std::fclose(f);
    // The value is in units of 1024 bytes: 2048 kB gives 2097152.
    return int64_t(kb) << 10;
}

// A document whose array claims 400 million floats drives the reading
// library to ask for 1.6 GB at once: the child that reads it runs out of
// its memory, this process never asks for it, the load fails, and the next
// document reads as ever; the same with the child forked by the reader
// spawner, as the program reads.
TEST_F(ColladaFileTest, AReaderThatRunsAwayEndsInItsChild) {
    // The memory limit is 256 << 20 = 268435456 bytes, far below the 400 million * 4 bytes that
    // the claimed array would take.
    childrun::SetReadingLimitsForTesting({uint64_t(256) << 20, 20.0});
    // The round without a spawner comes first, and each round stops it at the end, so the second
    // one starts its own.
    for (bool spawner : {false, true}) {
        if (spawner) {
            ASSERT_TRUE(childrun::StartSpawner());
        }
        std::string bomb = Document("0 0 1 0 0 1", Scene("<node id=\"a\"><instance_geometry url=\"#tri\"/></node>"));
        const std::string from = "<float_array id=\"pa\" count=\"9\">";
        bomb.replace(bomb.find(from), from.size(), "<float_array id=\"pa\" count=\"400000000\">");
        // A peak does not fall again, so the value has to be read right before the load; the
        // difference is then what the load added to this process.
        const int64_t peak = PeakVirtualBytes();
        EXPECT_EQ(Load(bomb), nullptr) << spawner;
        // The bound of 1 GB lies below the 1.6 GB of the claimed array, so an allocation of that
        // size in this process would be noticed.
        EXPECT_LT(PeakVirtualBytes() - peak, int64_t(1) << 30) << spawner;
        std::unique_ptr<PolyMesh> good(
            Load(Document("0 0 1 0 0 1", Scene("<node id=\"a\"><instance_geometry url=\"#tri\"/></node>"))));
        ASSERT_NE(good, nullptr) << spawner;
        EXPECT_EQ(good->positions.count, 3) << spawner;
        // A spawner that was started has to be still there after the failed load, and without one
        // the loads must not have started it.
        EXPECT_EQ(childrun::HaveSpawner(), spawner);
        childrun::StopSpawner();
    }
    // The limits were set for the whole process, so they are set back here and do not carry over
    // to the tests that follow.
    childrun::SetReadingLimitsForTesting({0, 0});
}

}  // namespace
}  // namespace comms
