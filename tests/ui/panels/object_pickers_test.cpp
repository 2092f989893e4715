// The material and sub-object pickers of the freeze and hide commands.
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/object_panels.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"

namespace {

class ObjectPickers : public kit_testing::KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        // The pickers read the global scene, so it is emptied first and the tests add just the
        // elements they need.
        scene::AppScene.Clear(false);
        savedVoxels = ui::ShowVoxelsInPaintRoom;
        savedBeta = ui::opt::ShowBetaTools;
    }
    void TearDown() override {
        voxel::VolumeList.ResetMembers(&voxel::VolumeList);
        ui::ShowVoxelsInPaintRoom = savedVoxels;
        ui::opt::ShowBetaTools = savedBeta;
        scene::AppScene.Clear(false);
        KitFixture::TearDown();
        // Both calls return references to shared pointers. They are set to null after the base
        // fixture has finished, so that a later test does not find the roots made here.
        ui::InterfaceRoot() = nullptr;
        ui::HintRoot() = nullptr;
    }
    template <class List>
    static void AddNamed(List& list, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            // The element type is taken from the list itself: indexing gives a reference to a
            // pointer, and both are stripped to get the type to create. The same helper thus
            // serves materials and sub-objects.
            auto* e = new std::remove_pointer_t<std::remove_reference_t<decltype(list.Values[0])>>;
            e->Name.Set(name);
            list.Add(e);
        }
    }
    // A volume is offered by the object picker when it is visible and in surface mode, so the
    // tests vary these two flags.
    static void AddVolume(const char* name, bool visible, bool surface) {
        auto* v = new voxel::VolumeObject;
        v->name.Set(name);
        v->visible = visible;
        v->surfaceMode = surface;
        voxel::VolumeList.Add(v);
    }
    // Reads the named list that fills the dialog's choice box and joins each entry as name=value,
    // so order, names and values are checked together.
    static std::vector<std::string> Entries(const char* list) {
        std::vector<std::string> out;
        Enumerator* e = EnumeratorRegistry::GetOrCreate(list);
        for (int i = 0; i < e->GetCount(); ++i) out.push_back(std::string(e->GetName(i)) + "=" + std::to_string(e->GetValue(i)));
        return out;
    }
    bool savedVoxels = false, savedBeta = false;
};

TEST_F(ObjectPickers, TheMaterialPickerAsksUnderTheCommandsCaptionAndOpensOnTheLast) {
    // Answer 1 accepts the dialog and 2, used at the end, cancels it. Each question is noted as
    // the dialog's name, a bar and the caption.
    testing_support::ModalAnswers answers({1});
    ui::MaterialChoice().MATERIAL = -1;
    // No material: nothing is chosen and nothing is asked.
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), -1);
    EXPECT_TRUE(answers.asked.empty());

    AddNamed(scene::AppScene.Materials, {"skin", "cloth", "metal"});
    EXPECT_EQ(ui::PickMaterialDialog("MENU_HIDE_MTL"), 2);  // -1 remembered: the third
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "SEL_MTL|MENU_HIDE_MTL");
    EXPECT_EQ(Entries("MTLLIST"), (std::vector<std::string>{"#skin=0", "#cloth=1", "#metal=2"}));
    // The choice is kept; out of range it becomes the last again; Cancel
    // chooses nothing.
    ui::MaterialChoice().MATERIAL = 1;
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), 1);
    // With three materials the last valid index is 2, so 7 falls back to it.
    ui::MaterialChoice().MATERIAL = 7;
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), 2);
    answers.answers = {2};
    EXPECT_EQ(ui::PickMaterialDialog("MENU_FREEZE_MTL"), -1);
}

TEST_F(ObjectPickers, TheObjectPickerListsSurfaceVolumesWhenTheyArePaintedBesideTheModel) {
    testing_support::ModalAnswers answers({1});
    // The order fixes the values: rock at index 2 is listed as -4 and tree at index 3 as -5, that
    // is -2 minus the index. Sub-objects keep their index from 0 up, and -1 is left to mean that
    // nothing was chosen.
    AddVolume("hidden", false, true);
    AddVolume("cells", true, false);
    AddVolume("rock", true, true);
    AddVolume("tree", true, true);
    struct Case {
        const char* name;
        std::vector<const char*> objects;
        bool voxelsShown, beta;
        int remembered;
        int expected;
        // The number of dialogs expected. With no candidate or a single one nothing is asked: the
        // result is -1 or that candidate.
        size_t questions;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"no candidate", {}, false, false, 0, -1, 0, {}},
        {"one sub-object", {"body"}, false, false, 0, 0, 0, {"#body=0"}},
        {"two sub-objects", {"body", "head"}, false, false, 1, 1, 1, {"#body=0", "#head=1"}},
        {"volumes need both options", {"body", "head"}, true, false, 1, 1, 1, {"#body=0", "#head=1"}},
        {"the second surface volume", {"body"}, true, true, -5, -5, 1, {"#body=0", "#rock=-4", "#tree=-5"}},
        {"a stale choice opens on the first", {"body"}, true, true, 3, 0, 1, {"#body=0", "#rock=-4", "#tree=-5"}},
        {"a volume alone", {}, true, true, 0, -4, 0, {"#rock=-4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sub-objects are replaced for each case, while the four volumes stay for the whole
        // test.
        scene::AppScene.SubObjects.ResetMembers(&scene::AppScene.SubObjects);
        for (const char* o : c.objects) AddNamed(scene::AppScene.SubObjects, {o});
        ui::ShowVoxelsInPaintRoom = c.voxelsShown;
        ui::opt::ShowBetaTools = c.beta;
        // Hides tree, so that rock is the sole candidate and is chosen without a question. This is
        // the last case, so no other one misses tree.
        if (std::string(c.name) == "a volume alone") voxel::VolumeList[3]->visible = false;
        ui::ObjectChoice().OBJECT = c.remembered;
        // Emptied for each case, or the count would include the questions of earlier ones.
        answers.asked.clear();
        EXPECT_EQ(ui::PickObjectDialog("MENU_FREEZE_OBJECT"), c.expected);
        EXPECT_EQ(answers.asked.size(), c.questions);
        if (c.questions) EXPECT_EQ(answers.asked[0], "SEL_OBJ|MENU_FREEZE_OBJECT");
        // The list is filled by the pick even when no dialog is shown.
        EXPECT_EQ(Entries("OBJSLIST"), c.entries);
    }
}

}  // namespace
