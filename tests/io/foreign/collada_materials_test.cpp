// The Collada material mapping: which values of a material's standard
// profile reach the mesh codecs' record, the texture slot table, and a small
// document read through the kit.

#include <gtest/gtest.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <fstream>
#include <string>

#include "io/foreign/collada_materials.h"
#include "tests/support/temp_files.h"

namespace comms {
namespace {

// Fills kit materials in memory, runs them through the importer and compares the record that comes
// out with the values put in, or with a default-constructed record where nothing should get
// through. The cases start from one filled common-profile material and alter it, so an unexpected
// result points at the altered part. The last case takes the longer way: a document is written to
// disk, Assimp parses it, the kit turns each parsed material into its own form, and the same
// importer runs on that.
daekit::Material Standard(int lighting) {
    daekit::Material m;
    m.name = "skin";
    m.hasEffect = true;
    m.effect.profileTypes = {daekit::kProfileCommon};
    daekit::StandardEffect& s = m.effect.standard;
    s.lightingType = lighting;
    // Each colour gets its own value in all four components, alpha included, so a colour that
    // lands in the wrong field shows up in the comparison.
    for (int i = 0; i < 4; ++i) s.ambient[i] = 0.1f, s.diffuse[i] = 0.5f, s.specular[i] = 0.9f;
    s.emissionFactor = 2, s.reflectivity = 0.25f, s.indexOfRefraction = 1.5f;
    s.transparencyFactor = 0.75f, s.shininess = 30;
    return m;
}

daekit::Texture Image(const char* file) {
    daekit::Texture t;
    t.hasImage = true;
    t.imageFile = file;
    return t;
}

cMeshMaterial Import(const daekit::Material& m) {
    FCImportContext context;
    FCMaterialImporter importer(context, m);
    // EXPECT rather than ASSERT, because the fatal macros need a function that returns void. The
    // record is returned by value, so it outlives the importer and its context.
    EXPECT_TRUE(importer.Import());
    return importer.Record();
}

void ExpectColor(const float c[4], const float want[4]) {
    // Exact equality is meant: the values should be copied through without arithmetic. Both arrays
    // arrive as pointers, so the caller must supply four floats each.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], want[i]) << i;
}

TEST(ColladaMaterials, StandardProfileFillsTheRecord) {
    const cMeshMaterial defaults;
    for (int lighting : {daekit::kConstant, daekit::kLambert, daekit::kPhong, daekit::kBlinn}) {
        const cMeshMaterial r = Import(Standard(lighting));
        EXPECT_STREQ(r.Name.c_str(), "skin");
        const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f}, amb[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        const float spec[4] = {0.9f, 0.9f, 0.9f, 0.9f};
        // The diffuse colour is expected twice, in Color and in Diffuse.
        ExpectColor(r.Color, half);
        ExpectColor(r.Diffuse, half);
        ExpectColor(r.Ambient, amb);
        // This relies on the numeric order of the lighting constants: a model below kPhong keeps
        // the record's default specular, although the material carries 0.9 for every model.
        ExpectColor(r.Specular, lighting >= daekit::kPhong ? spec : defaults.Specular);
        EXPECT_EQ(r.Luminosity, 2.0f);
        EXPECT_EQ(r.Reflection, 0.25f);
        EXPECT_EQ(r.Spare1, 1.5f);
        EXPECT_EQ(r.Transparency, 1.0f);  // A_ONE
        // The transparency factor arrives here, while Transparency above follows from the mode.
        EXPECT_EQ(r.Translucency, 0.75f);
        EXPECT_EQ(r.Shininess, 30.0f);
    }
    // The factor is still 0.75 and just the mode differs, yet Transparency goes from 1 to 0.
    daekit::Material rgb = Standard(daekit::kPhong);
    rgb.effect.standard.transparencyMode = daekit::kRgbZero;
    EXPECT_EQ(Import(rgb).Transparency, 0.0f);
}

TEST(ColladaMaterials, OtherProfilesOrNoEffectKeepTheDefaults) {
    const cMeshMaterial defaults;
    daekit::Material cg = Standard(daekit::kPhong);
    cg.effect.profileTypes = {daekit::kProfileCg};
    cg.effect.standard.textures[daekit::kChannelDiffuse].push_back(Image("a.png"));
    // The copy takes over the Cg profile and the texture; the cleared flag is its one difference.
    daekit::Material none = cg;
    none.hasEffect = false;
    for (const daekit::Material* m : {&cg, &none}) {
        const cMeshMaterial r = Import(*m);
        // The name comes through even when the effect gives nothing.
        EXPECT_STREQ(r.Name.c_str(), "skin");
        ExpectColor(r.Color, defaults.Color);
        ExpectColor(r.Diffuse, defaults.Diffuse);
        ExpectColor(r.Ambient, defaults.Ambient);
        ExpectColor(r.Specular, defaults.Specular);
        EXPECT_EQ(r.Shininess, defaults.Shininess);
        EXPECT_EQ(r.Transparency, defaults.Transparency);
        EXPECT_TRUE(r.TextureSlots[0].Path.IsEmpty());
    }
}

TEST(ColladaMaterials, SlotsTakeTheLastTextureOfTheirChannel) {
    // The channel expected for each slot, as a literal number. Slots may share a channel, as 2, 6
    // and 7 do.
    const int table[] = {2, 9, 13, 1, 10, 4, 13, 13};
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(ColladaSlotChannel(slot), table[slot]) << slot;
    // One past the end and one before the start give "none" instead of reading outside the table.
    EXPECT_EQ(ColladaSlotChannel(8), daekit::kChannelNone);
    EXPECT_EQ(ColladaSlotChannel(-1), daekit::kChannelNone);

    daekit::Material m = Standard(daekit::kPhong);
    auto& tex = m.effect.standard.textures;
    tex[daekit::kChannelDiffuse] = {Image("first.png"), Image("second.png")};
    daekit::Texture sampled;  // no image of its own: the surface's first
    sampled.surfaceImages = {"surface.tga", "other.tga"};
    daekit::Texture empty;
    // The order matters: the empty texture comes last, so a plain "last one wins" would clear the
    // slot that surface.tga filled.
    tex[daekit::kChannelSpecular] = {sampled, empty};  // a texture naming nothing changes nothing
    tex[daekit::kChannelBump] = {Image("normal.png")};
    tex[daekit::kChannelEmission] = {Image("glow.png")};
    tex[daekit::kChannelDisplacement] = {Image("unused.png")};
    const cMeshMaterial r = Import(m);
    EXPECT_STREQ(r.TextureSlots[0].Path.c_str(), "second.png");
    EXPECT_STREQ(r.TextureSlots[1].Path.c_str(), "surface.tga");
    EXPECT_TRUE(r.TextureSlots[2].Path.IsEmpty());
    EXPECT_STREQ(r.TextureSlots[3].Path.c_str(), "normal.png");
    EXPECT_STREQ(r.TextureSlots[5].Path.c_str(), "glow.png");
    for (int slot : {4, 6, 7}) EXPECT_TRUE(r.TextureSlots[slot].Path.IsEmpty()) << slot;
}

// A document with one Blinn material and a diffuse picture, read by the kit.
TEST(ColladaMaterials, KitReadsADocumentsMaterials) {
    const testing_support::TempDir scratch("quil_dae_");
    const std::string path = scratch.path + "/m.dae";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the importer opens the file.
    std::ofstream(path) << R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
 <asset><up_axis>Y_UP</up_axis></asset>
 <library_images><image id="img"><init_from>wood.png</init_from></image></library_images>
 <library_effects><effect id="fx"><profile_COMMON>
  <newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
  <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
  <technique sid="common"><blinn>
   <ambient><color>0.1 0.2 0.3 1</color></ambient>
   <diffuse><texture texture="samp" texcoord="uv"/></diffuse>
   <specular><color>0.7 0.6 0.5 1</color></specular>
   <shininess><float>12</float></shininess>
   <index_of_refraction><float>1.4</float></index_of_refraction>
  </blinn></technique></profile_COMMON></effect></library_effects>
 <library_materials><material id="wood" name="wood"><instance_effect url="#fx"/></material></library_materials>
 <library_geometries><geometry id="g"><mesh>
  <source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
   <technique_common><accessor source="#pa" count="3" stride="3">
    <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
   </accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
  <triangles material="m" count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
 </mesh></geometry></library_geometries>
 <library_visual_scenes><visual_scene id="s"><node id="n"><instance_geometry url="#g">
  <bind_material><technique_common><instance_material symbol="m" target="#wood"/></technique_common></bind_material>
 </instance_geometry></node></visual_scene></library_visual_scenes>
 <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
    // The importer owns the scene it returns, so it has to live as long as the scene is read. The
    // flags of 0 ask for no post-processing.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const daekit::Material* wood = nullptr;
    std::vector<daekit::Material> all;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) all.push_back(daekit::ReadMaterial(*scene->mMaterials[i]));
    // The pointer is taken after the vector has stopped growing, since a push_back may move the
    // elements and leave it dangling.
    for (const daekit::Material& m : all)
        if (m.name == "wood") wood = &m;
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(wood->effect.FindStandard(), nullptr);
    EXPECT_EQ(wood->effect.standard.lightingType, daekit::kBlinn);
    // The document says nothing about transparency, so this is the kit's default mode, and it
    // gives the Transparency of 1 below.
    EXPECT_EQ(wood->effect.standard.transparencyMode, daekit::kAOne);
    const cMeshMaterial r = Import(*wood);
    EXPECT_STREQ(r.Name.c_str(), "wood");
    EXPECT_NEAR(r.Ambient[2], 0.3f, 1e-6f);
    EXPECT_NEAR(r.Specular[0], 0.7f, 1e-6f);
    EXPECT_EQ(r.Shininess, 12.0f);
    EXPECT_NEAR(r.Spare1, 1.4f, 1e-6f);
    EXPECT_EQ(r.Transparency, 1.0f);
    // Just the file name is looked for, so a folder put before it does not matter.
    EXPECT_NE(std::string(r.TextureSlots[0].Path.c_str()).find("wood.png"), std::string::npos);
}

}  // namespace
}  // namespace comms
