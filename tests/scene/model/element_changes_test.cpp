#include <vector>

#include <gtest/gtest.h>

#include "scene/model/cell_bounds.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/elements.h"
#include "scene/faces/face_patch.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"

namespace scene {
namespace {

// Materials A, B (visible) and C (hidden); sub-objects P (visible) and Q
// (hidden); six faces (material, sub-object): (A,P) (A,Q) (B,P) (B,Q) (C,P)
// and one naming no material.
class ElementChanges : public ::testing::Test {
protected:
    PaintScene s;
    OneMaterial *a = nullptr, *b = nullptr, *c = nullptr;
    OneSubObject *p = nullptr, *q = nullptr;
    PaintScene* saved = nullptr;

    void SetUp() override {
        saved = CurrentPaintScene;
        CurrentPaintScene = &s;
        for (OneMaterial** m : {&a, &b, &c}) s.Materials.Add(*m = new OneMaterial);
        c->Visible = false;
        for (OneSubObject** o : {&p, &q}) s.SubObjects.Add(*o = new OneSubObject);
        q->Visible = false;
        const int faces[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {9, 0}};
        for (const auto& f : faces) {
            FacePatch face;
            face.Material = uint16_t(f[0]);
            face.SubObject = uint16_t(f[1]);
            face.Visible = 7;  // neither 0 nor 1: shows what was set
            s.Faces.Add(face);
        }
    }
    void TearDown() override { CurrentPaintScene = saved; }
    std::vector<int> Visible() const {
        std::vector<int> v;
        for (const FacePatch& f : s.Faces) v.push_back(f.Visible);
        return v;
    }
    std::vector<bool> Shown() const { return {a->Visible, b->Visible, c->Visible}; }
};

TEST_F(ElementChanges, VisibleSetsEveryFaceFromItsMaterialAlone) {
    a->Visible = false;
    auto* entry = new CellDrawEntry;
    entry->Built = 1;
    s.CellDrawEntries.Add(UniKey3(0, 0, 0), entry);
    CellBoundsStale = false;
    EXPECT_TRUE(ApplyMaterialChange(*a, "Visible", false));
    // Faces of hidden sub-object Q follow their material; the face naming no
    // material keeps its flag.
    EXPECT_EQ(Visible(), (std::vector<int>{0, 0, 1, 1, 0, 7}));
    EXPECT_TRUE(CellBoundsStale);
    EXPECT_EQ(s.CellDrawEntries.Count(UniKey3(0, 0, 0)), 0);  // the stale mesh was dropped

    // The sub-object's change wins where the two disagree.
    EXPECT_TRUE(ApplySubObjectChange(*q, "Visible", false));
    EXPECT_EQ(Visible(), (std::vector<int>{1, 0, 1, 0, 1, 1}));
}

TEST_F(ElementChanges, AltShowsOneMaterialAloneAndTheNextAltBringsTheOthersBack) {
    EXPECT_TRUE(ApplyMaterialChange(*b, "Visible", true));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Visible(), (std::vector<int>{0, 0, 1, 1, 0, 7}));
    // Any material's next Alt change restores A and B and keeps C hidden.
    EXPECT_TRUE(ApplyMaterialChange(*c, "Visible", true));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));
    // The list is empty again: the next Alt change solos once more.
    EXPECT_TRUE(ApplyMaterialChange(*a, "Visible", true));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(ApplyMaterialChange(*a, "Visible", true));
    EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false}));

    // With nothing else visible, the element shown alone is what comes back.
    a->Visible = b->Visible = false;
    EXPECT_TRUE(ApplyMaterialChange(*c, "Visible", true));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(ApplyMaterialChange(*c, "Visible", true));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true}));
}

TEST_F(ElementChanges, LockedClearsAndRestoresPaintable) {
    a->Locked = true;
    EXPECT_TRUE(ApplyMaterialChange(*a, "Locked", false));
    const auto paintable = [&] {
        std::vector<int> v;
        for (const FacePatch& f : s.Faces) v.push_back(f.Paintable);
        return v;
    };
    EXPECT_EQ(paintable(), (std::vector<int>{0, 0, 1, 1, 1, 1}));
    q->Locked = true;
    EXPECT_TRUE(ApplySubObjectChange(*q, "Locked", false));
    EXPECT_EQ(paintable(), (std::vector<int>{0, 0, 1, 0, 1, 1}));
    a->Locked = false;
    EXPECT_TRUE(ApplyMaterialChange(*a, "Name", false));  // any member but Visible
    EXPECT_EQ(paintable(), (std::vector<int>{1, 0, 1, 0, 1, 1}));
    EXPECT_EQ(Visible(), (std::vector<int>{7, 7, 7, 7, 7, 7}));  // visibility untouched
}

TEST_F(ElementChanges, ElementsOutsideTheSceneAreIgnored) {
    OneMaterial stranger;
    stranger.Visible = false;
    EXPECT_TRUE(stranger.OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("Visible")));
    EXPECT_EQ(Visible(), (std::vector<int>{7, 7, 7, 7, 7, 7}));
    OneLayerInfo layer;
    EXPECT_FALSE(layer.OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("Name")));
    EXPECT_FALSE(layer.OnMemberChanged(nullptr, nullptr, nullptr, const_cast<char*>("ColorTransparency")));
    CompositeFaceCallback(0);  // a face the scene does not have: nothing happens
}

TEST(LayerIndex, AnIdOutsideTheRangeLeavesTheIndexSmall) {
    PaintScene s;
    for (int id : {2, 0x7FFFFFFF, -4, kMaxLayerId + 1, 0}) {
        auto* l = new OneLayerInfo;
        l->LayerID = id;
        s.Layers.Add(l);
    }
    s.RebuildLayerIndex();
    ASSERT_EQ(s.LayerIndex.Count(), 3);
    EXPECT_EQ(s.LayerIndex[0], 5);
    EXPECT_EQ(s.LayerIndex[1], -1);
    EXPECT_EQ(s.LayerIndex[2], 1);
}

}  // namespace
}  // namespace scene
