/*
 * Checks path lookup, mesh resolution and display labels of materials against a small hand-built
 * library. The fixture installs its library globally before a test and uninstalls it afterwards,
 * because the lookups are static and take no library argument. A reference packs the category, set
 * and material indexes into one int, and -1 stands for a miss.
 */
#include "comms/core/material.h"

#include <gtest/gtest.h>

#include "comms/core/model.h"

using comms::cMaterial;
using comms::cMaterialLibrary;
using comms::cMaterialSet;

namespace {

// Counts PrepareForUse calls, so a test can tell how often a lookup readied the material.
struct KindMaterial : cMaterial {
    int kind;
    int prepared = 0;
    KindMaterial(const char* n, int k) : kind(k) { name = n; }
    int GetKind() const override { return kind; }
    void PrepareForUse() override { ++prepared; }
};

// Library: category 0 holds "Wood"; category 1 holds "Rock" and "Metal" with
// Iron, Steel.
class MaterialLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        auto* wood = new cMaterialSet;
        wood->name = "Wood";
        wood->Add(new KindMaterial("Oak", 0));
        auto* rock = new cMaterialSet;
        rock->name = "Rock";
        auto* metal = new cMaterialSet;
        metal->name = "Metal";
        metal->Add(new KindMaterial("Iron", 2));
        metal->Add(steel = new KindMaterial("Steel", 1));
        library.categories.SetCount(2);
        library.categories[0].Add(wood);
        library.categories[1].Add(rock);
        library.categories[1].Add(metal);
        cMaterialLibrary::Install(&library);
    }
    // Uninstalls before the library member is destroyed; otherwise the installed pointer would
    // dangle into the next test.
    void TearDown() override { cMaterialLibrary::Install(nullptr); }
    cMaterialLibrary library;
    KindMaterial* steel = nullptr;
};

}  // namespace

TEST(MaterialRef, PlainSums) {
    // Each index takes one byte, category lowest: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(comms::MakeMaterialRef(1, 2, 3), 197121);
    EXPECT_EQ(cMaterialLibrary::Find("Metal/Steel"), -1);  // no library installed
}

TEST_F(MaterialLibrary, FindSplitsAndIgnoresCase) {
    const int ref = comms::MakeMaterialRef(1, 1, 1);
    EXPECT_EQ(cMaterialLibrary::Find("Metal/Steel"), ref);
    EXPECT_EQ(cMaterialLibrary::Find("metal_steel"), ref);
    EXPECT_EQ(cMaterialLibrary::Find("METAL..\\steel"), ref);
    // One call for each of the three successful lookups above.
    EXPECT_EQ(steel->prepared, 3);
    EXPECT_EQ(cMaterialLibrary::Find("Steel"), -1);
    // Rock exists but is empty, and the search must not carry on into Metal.
    EXPECT_EQ(cMaterialLibrary::Find("Rock.Steel"), -1);
    // The first material of the first set gives reference 0, which is valid, so a miss has to be
    // tested as -1.
    EXPECT_EQ(cMaterialLibrary::Find("Wood.Oak"), comms::MakeMaterialRef(0, 0, 0));
}

TEST_F(MaterialLibrary, ModelMeshesResolveTheirMaterials) {
    comms::cModel model;
    model.meshes.SetCount(2);
    model.meshes[0].materialName = "Metal.Iron";
    model.meshes[1].materialName = "Nothing";
    model.ResolveMaterials();
    EXPECT_EQ(model.meshes[0].materialRef, comms::MakeMaterialRef(1, 1, 0));
    EXPECT_EQ(model.meshes[1].materialRef, -1);
}

TEST(MaterialLabel, PositionNameAndKind) {
    cMaterialSet set;
    auto* unnamed = new KindMaterial("", 5);
    set.Add(unnamed);
    set.Add(new KindMaterial("Sand", 9));
    auto* stone = new KindMaterial("Stone", 1);
    set.Add(stone);
    // Positions count from 1 in the order of Add. Kinds 5 and 1 add a suffix, kind 9 adds none.
    EXPECT_STREQ(cMaterial::GetLabel(*unnamed).c_str(), "1. (Interface)");
    EXPECT_STREQ(cMaterial::GetLabel(*set.materials[1]).c_str(), "2. Sand");
    EXPECT_STREQ(cMaterial::GetLabel(*stone).c_str(), "3. Stone (Bump)");
}
