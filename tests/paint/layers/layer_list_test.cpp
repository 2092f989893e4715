/*
 * Checks the layer records of a paint scene, the list that holds them and the per-face blocks of
 * paint records that refer to them. Layers are found by id through an index over the list, and
 * looking one up can create it, so the tests compare whole id lists to catch layers made or not
 * made as a side effect. Face blocks name their layer by id and also hold a pointer to it, and
 * several tests check that the two agree. Most tests build a scene of their own; the last one
 * borrows the global application scene and has to put it back.
 */
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace paint {
namespace {

using scene::FaceLayerBlock;
using scene::LayerMicroVertex;
using scene::OneLayerInfo;
using scene::PaintScene;

std::vector<int> Ids(const PaintScene& s) {
    std::vector<int> ids;
    for (int i = 0; i < s.Layers.NValues; ++i) ids.push_back(s.Layers[i]->LayerID);
    return ids;
}

std::vector<int> BlockIds(const PaintScene& s, int face) {
    std::vector<int> ids;
    for (const FaceLayerBlock& b : s.Faces[face].LayerBlocks) ids.push_back(b.LayerID);
    return ids;
}

// The lookup creates a layer for an unused id in range and falls back to layer 0 for an id out of
// range, so a name coming back doesn't prove that the layer existed before.
std::string NameOf(PaintScene& s, int id) { return s.GetLayerById(id)->Name.string.TextOr(""); }

TEST(LayerRecord, DefaultsResetAndBlendEffect) {
    OneLayerInfo l;
    l.RegisterMembers();
    EXPECT_TRUE(l.Visible);
    EXPECT_EQ(l.LinkedLayer, -1);
    EXPECT_EQ(l.HiddenMaskOwner, -1);
    EXPECT_EQ(l.SpecularMod, 1.0f);
    EXPECT_FALSE(l.HasBlendEffect());
    l.SpecBrightness = 20;  // not a blend effect
    l.SpecContrast = 0.5f;
    EXPECT_FALSE(l.HasBlendEffect());

    // Each setting alone makes a blend effect.
    const std::vector<void (*)(OneLayerInfo&)> effects = {
        [](OneLayerInfo& x) { x.ColorOp = 3; },          [](OneLayerInfo& x) { x.DepthOp = 1; },
        [](OneLayerInfo& x) { x.DepthTransparency = 0.5f; }, [](OneLayerInfo& x) { x.Brightness = 1; },
        [](OneLayerInfo& x) { x.EmbossPower = 1; },       [](OneLayerInfo& x) { x.Contrast = 0.1f; },
        [](OneLayerInfo& x) { x.SpecularMod = 2; },       [](OneLayerInfo& x) { x.LinkedLayer = 4; },
        [](OneLayerInfo& x) { x.InverseLinkage = true; }, [](OneLayerInfo& x) { x.ColorTransparency = 0; },
    };
    // A fresh record for each setting keeps one effect from hiding that another goes unnoticed.
    for (size_t i = 0; i < effects.size(); ++i) {
        OneLayerInfo x;
        effects[i](x);
        EXPECT_TRUE(x.HasBlendEffect()) << i;
    }

    l.Visible = false;
    l.ColorOp = 5;
    l.DepthOp = 2;
    l.UseAsWeightmap = 1;
    l.HiddenMaskOwner = 3;
    l.LinkedLayer = 2;
    l.InverseLinkage = true;
    l.LockTransparency = true;
    l.EmbossPower = 2;
    l.LayerID = 9;
    // SpecBrightness 20 and SpecContrast 0.5 are still set from above, so the zeros expected below
    // come from this call and not from the defaults.
    l.ResetBlendSettings();
    EXPECT_TRUE(l.Visible);
    EXPECT_EQ(l.ColorOp, 0);
    EXPECT_EQ(l.LinkedLayer, -1);
    EXPECT_FALSE(l.InverseLinkage);
    EXPECT_FALSE(l.LockTransparency);
    EXPECT_EQ(l.EmbossPower, 0.0f);
    EXPECT_EQ(l.SpecBrightness, 0.0f);
    EXPECT_EQ(l.SpecContrast, 0.0f);
    // Kept: depth mode, weight-map kind, mask owner, id.
    EXPECT_EQ(l.DepthOp, 2);
    EXPECT_EQ(l.UseAsWeightmap, 1);
    EXPECT_EQ(l.HiddenMaskOwner, 3);
    EXPECT_EQ(l.LayerID, 9);
    Enumerator* kinds = EnumeratorRegistry::GetOrCreate("WMapType");
    // This stops the test on a wrong count, so that entry 2 is read only when it exists.
    ASSERT_EQ(kinds->GetCount(), 3);
    EXPECT_STREQ(kinds->GetName(2), "wmSignedWeightmap");
    EXPECT_EQ(kinds->GetValue(2), 2);
}

TEST(LayerRecord, XmlLoadFoldsSpecularContrast) {
    struct Case {
        float specContrast, specularMod, expectMod;
    };
    // Loading gives SpecularMod x (1 + SpecContrast) and clears the contrast: 1 x 1.5 = 1.5, 0.7 x
    // 1 = 0.7, 2 x 0 = 0. The last case tells the product from a sum, which would give 1.
    for (const Case& c : {Case{0.5f, 1.0f, 1.5f}, Case{0.0f, 0.7f, 0.7f}, Case{-1.0f, 2.0f, 0.0f}}) {
        OneLayerInfo a;
        a.SpecContrast = c.specContrast;
        a.SpecularMod = c.specularMod;
        // Brightness is the control: a setting outside the folding must come through saving and
        // loading unchanged.
        a.Brightness = 12;
        _str text;
        a.SaveXmlToString(&text);
        OneLayerInfo b;
        b.LoadXmlFromString(&text);
        EXPECT_FLOAT_EQ(b.SpecularMod, c.expectMod) << c.specContrast;
        EXPECT_EQ(b.SpecContrast, 0.0f);
        EXPECT_EQ(b.Brightness, 12.0f);
    }
}

TEST(LayerList, AddFindAndCreate) {
    PaintScene s;
    EXPECT_EQ(AddLayer(s, false, -1, -1), 0);
    EXPECT_EQ(NameOf(s, 0), "Layer 0");
    EXPECT_EQ(AddLayer(s, false, -1, -1), 1);
    EXPECT_EQ(AddLayer(s, true, -1, 7), 7);
    EXPECT_EQ(s.CurrentLayerId, 7);
    // A new id is one above the highest in use, so the gap from 2 to 6 left by the explicit 7
    // isn't filled.
    EXPECT_EQ(AddLayer(s, false, -1, -1), 8);
    EXPECT_EQ(Ids(s), (std::vector<int>{0, 1, 7, 8}));
    // Directly above position 0; beyond the end nothing is inserted.
    EXPECT_EQ(AddLayer(s, false, 0, -1), 9);
    EXPECT_EQ(Ids(s), (std::vector<int>{0, 9, 1, 7, 8}));
    // The five layers stand at positions 0 to 4. The call still returns the new id 10, so a
    // returned id alone doesn't mean that a layer was inserted.
    EXPECT_EQ(AddLayer(s, false, 5, -1), 10);
    EXPECT_EQ(Ids(s), (std::vector<int>{0, 9, 1, 7, 8}));
    // The index stores position + 1: id 9 stands at position 1 and gives 2, id 8 at position 4
    // gives 5. Values below 1 mean that the id has no layer, as for id 3.
    EXPECT_EQ(s.LayerIndex[9], 2);
    EXPECT_EQ(s.LayerIndex[8], 5);
    EXPECT_LT(s.LayerIndex[3], 1);
    EXPECT_EQ(s.Layers[1]->GetParent(), &s.Layers);

    // Hostile ids are refused: layer 0 stands in and the index stays small.
    EXPECT_EQ(AddLayer(s, false, -1, 1 << 30), 0);
    EXPECT_EQ(s.GetLayerById(100000)->LayerID, 0);
    EXPECT_EQ(s.GetLayerById(-7)->LayerID, 0);
    EXPECT_EQ(s.Layers.NValues, 5);
    EXPECT_LE(s.LayerIndex.NValues, scene::kMaxLayerId + 1);
}

TEST(LayerList, LookupsCreateMissingLayers) {
    PaintScene s;
    // In an empty scene even an invalid id yields a layer: layer 0 is created and returned.
    OneLayerInfo* zero = s.GetLayerById(-1);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->LayerID, 0);
    EXPECT_EQ(s.GetLayerById(0), zero);
    AddLayer(s, false, -1, 2);
    // A block that outlived its layer is relinked when the layer comes back.
    scene_testing::BuildPatchedGrid(s, 1, 2, 2);
    auto* data = static_cast<LayerMicroVertex*>(::operator new(4 * sizeof(LayerMicroVertex)));
    s.Faces[0].LayerBlocks.Add(FaceLayerBlock{data, 5, nullptr});
    OneLayerInfo* five = s.GetLayerById(5);
    // Only the id asked for is made; 3 and 4 stay absent.
    EXPECT_EQ(Ids(s), (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(NameOf(s, 5), "Layer 5");
    EXPECT_EQ(s.Faces[0].LayerBlocks[0].Layer, five);

    EXPECT_TRUE(IsLayerVisible(s, 6));  // creates it
    EXPECT_EQ(Ids(s).back(), 6);
    five->Visible = false;
    EXPECT_FALSE(IsLayerVisible(s, 5));

    // Names match exactly; a null name adds a layer every time.
    five->Name.string.Assign("Paint");
    EXPECT_EQ(FindOrAddLayerByName(s, false, "Paint"), 5);
    const int lower = FindOrAddLayerByName(s, true, "paint");
    EXPECT_EQ(lower, 7);
    EXPECT_EQ(s.CurrentLayerId, 7);
    EXPECT_EQ(NameOf(s, 7), "paint");
    EXPECT_EQ(FindOrAddLayerByName(s, false, nullptr), 8);
    EXPECT_EQ(NameOf(s, 8), "Layer 8");
}

TEST(LayerList, CurrentLayerAndItsTextForm) {
    PaintScene s;
    AddLayer(s, false, -1, -1);
    AddLayer(s, false, -1, -1);
    s.Layers[1]->Name.string.Assign("Top");
    s.Layers[1]->LinkedLayer = 0;
    SetCurrentLayer(s, 1);
    EXPECT_EQ(s.CurrentLayerId, 1);
    _str text("old");
    SaveLayerListXml(s, text);
    const std::string t = text.string.TextOr("");
    // With start position 0, rfind can match only at the very beginning. The text therefore opens
    // with the current id and a newline, and the earlier "old" is gone.
    ASSERT_EQ(t.rfind("1\n", 0), 0u);
    // The XML after the id is the list's own tree; the link is stored by name.
    XmlNode tree;
    // The offset 2 skips the one-digit id and its newline; a longer id would need a larger one.
    ASSERT_GT(tree.Parse(t.c_str() + 2), 0);
    EXPECT_EQ(tree.ChildCount(), 2);
    EXPECT_NE(t.find("Top"), std::string::npos);
    EXPECT_NE(t.find("Layer 0"), std::string::npos);

    // Two layers of one name: the link list holds it once, with the later id.
    s.Layers[0]->Name.string.Assign("Top");
    RefillLayerLinkList(s);
    Enumerator* links = EnumeratorRegistry::GetOrCreate("$LRLINKAGELIST");
    EXPECT_EQ(links->GetCount(), 2);
    // The entry for no link has the value -1, the same as LinkedLayer in a record without a link.
    EXPECT_EQ(links->GetValueByName("NO_LINK"), -1);
    EXPECT_EQ(links->GetValueByName("Top"), 1);
}

TEST(FaceBlocks, CreationOrderDefaultsAndDropping) {
    PaintScene s;
    scene_testing::BuildPatchedGrid(s, 2, 3, 2);
    for (int i = 0; i < 3; ++i) AddLayer(s, false, -1, -1);
    EXPECT_EQ(GetFaceLayerData(s, 0, 1, false), nullptr);
    EXPECT_EQ(GetFaceLayerData(s, 0, 40, false), nullptr);  // no layer either: nothing made
    EXPECT_EQ(s.Layers.NValues, 3);
    EXPECT_EQ(GetFaceLayerData(s, -1, 1, true), nullptr);
    EXPECT_EQ(GetFaceLayerData(s, 0, scene::kMaxLayerId + 1, true), nullptr);

    // [L0, L2] + L1 gives [L0, L1, L2]; [L2] + L1 gives [L2, L1].
    GetFaceLayerData(s, 0, 0, true);
    GetFaceLayerData(s, 0, 2, true);
    FaceLayerBlock* b = GetFaceLayerData(s, 0, 1, true);
    EXPECT_EQ(BlockIds(s, 0), (std::vector<int>{0, 1, 2}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Layer, s.GetLayerById(1));
    GetFaceLayerData(s, 1, 2, true);
    GetFaceLayerData(s, 1, 1, true);
    // Face 1 has no block of a lower layer to insert after, so the new one goes to the end. Block
    // order on a face can thus differ from layer order.
    EXPECT_EQ(BlockIds(s, 1), (std::vector<int>{2, 1}));
    // A block of a missing layer creates the layer first.
    GetFaceLayerData(s, 1, 6, true);
    EXPECT_EQ(Ids(s).back(), 6);
    EXPECT_EQ(GetFaceLayerData(s, 1, 6, false)->Layer, s.GetLayerById(6));

    s.CurrentLayerId = 2;
    FaceLayerBlock* cur = GetCurrentLayerData(s, 2, true);
    ASSERT_NE(cur, nullptr);
    // Each face here has 3 x 2 = 6 records, and a new block must have them all filled with
    // defaults: mid grey at opacity 0.
    for (int k = 0; k < 6; ++k) {
        const LayerMicroVertex& t = cur->Data[k];
        EXPECT_EQ(t.Displacement.LengthSq(), 0.0f);
        EXPECT_EQ(t.Color, 0x00808080u);
        EXPECT_EQ(t.Opacity, 0.0f);
        EXPECT_EQ(t.Emboss, 0.0f);
    }

    // Kept while some record holds paint; colour bytes 0..2 do not count.
    struct Case {
        void (*paint)(LayerMicroVertex&);
        bool kept;
    };
    // The opacity limit lies between the first and last case: 0.002 keeps the block, 0.001
    // doesn't. Displacement counts by size, so a negative one keeps it too.
    const Case cases[] = {
        {[](LayerMicroVertex& t) { t.Opacity = 0.002f; }, true},
        {[](LayerMicroVertex& t) { t.Color = 0x01000000u; }, true},
        {[](LayerMicroVertex& t) { t.Displacement.z = -1e-3f; }, true},
        {[](LayerMicroVertex& t) { t.Opacity = 0.001f, t.Color = 0x00FFFFFFu; }, false},
    };
    for (const Case& c : cases) {
        FaceLayerBlock* block = GetFaceLayerData(s, 3, 1, true);
        // Record 5 is the last of six, so paint there is found only if the check runs through the
        // whole block.
        c.paint(block->Data[5]);
        DropEmptyFaceLayerBlock(s, 3, 1);
        EXPECT_EQ(GetFaceLayerData(s, 3, 1, false) != nullptr, c.kept);
        // Removing a kept block lets the next case start from a new one with default records.
        if (c.kept) s.RemoveFaceLayerBlock(3, 1);
    }
}

TEST(FaceBlocks, ParallelCreationOnOneFaceMakesOneBlock) {
    PaintScene s;
    scene_testing::BuildPatchedGrid(s, 1, 4, 4);
    AddLayer(s, false, -1, -1);
    AddLayer(s, false, -1, -1);
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates under them. Layer 1 exists already, which leaves only the block's creation to
    // race.
    std::vector<FaceLayerBlock*> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&s, &got, t] { got[t] = GetFaceLayerData(s, 0, 1, true); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(s.Faces[0].LayerBlocks.NValues, 1);
    for (FaceLayerBlock* b : got) EXPECT_EQ(b, &s.Faces[0].LayerBlocks[0]);
}

TEST(LayerList, CurrentLayerHiddenReadsTheApplicationScene) {
    PaintScene& s = scene::AppScene;
    const int saved = s.CurrentLayerId;
    // The id must be one the shared scene doesn't use yet, because the test expects a new layer at
    // the end of the list and later removes that last entry.
    s.CurrentLayerId = 4321;
    EXPECT_FALSE(CurrentLayerHidden());  // the layer is made, visible
    EXPECT_EQ(s.Layers[s.Layers.NValues - 1]->LayerID, 4321);
    s.GetLayerById(4321)->Visible = false;
    EXPECT_TRUE(CurrentLayerHidden());
    s.Layers.RemoveMember(s.Layers.NValues - 1);
    // The index still has an entry for 4321 after the removal and must be rebuilt. The checks
    // above are all EXPECT, which carry on after a failure, so this restoring is still reached.
    s.RebuildLayerIndex();
    s.CurrentLayerId = saved;
}

}  // namespace
}  // namespace paint
