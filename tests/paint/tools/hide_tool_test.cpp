// The hide tool: the brush filter, the flood, grow and shrink, the commands
// with their undo step, the command table and the HIDE store file.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "ClassEngine/pool.h"
#include "app/startup/app_main.h"
#include "paint/strokes/dab_faces.h"
#include "paint/tools/copy_paste_tool.h"
#include "paint/tools/freeze_tool.h"
#include "paint/tools/hide_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace {

using paint::CutFace;
using scene::PaintScene;

// n x n quads in the application's scene, all shown.
class Hide : public paint_testing::ToolTest {
protected:
    std::string folder;
    CutFace& tool = paint::GetCutFaceTool();
    PaintScene& s = scene::AppScene;

    void SetUp() override {
        ToolTest::SetUp();
        folder = testing_support::MakeTempDir("hide");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        Grid(3);
        paint::StrokeMode = 0;
        paint::ShapeMode = 0;
    }
    void TearDown() override {
        paint::DabFaceSet.ClearLists();
        paint::StrokeMode = 0;
        s.Clear(false);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    void Grid(int n) {
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, n);
    }
    // The faces hidden, in order.
    std::vector<int> Hidden() const {
        std::vector<int> out;
        for (int i = 0; i < s.Faces.NValues; ++i)
            if (!s.Faces[i].Visible) out.push_back(i);
        return out;
    }
    void HideFaces(std::initializer_list<int> faces) {
        for (int f : faces) s.Faces[f].Visible = 0;
    }
    static void Collect(std::initializer_list<int> faces) {
        paint::DabFaceSet.ClearLists();
        for (int f : faces) paint::DabFaceSet.Faces.Add(f);
    }
    std::string File(const char* name) const { return folder + "/" + name; }
    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

TEST_F(Hide, GrowAndShrinkTouchOnlyTheBorderFaces) {
    // Nothing hidden: growing changes nothing; nothing shown: shrinking neither.
    EXPECT_EQ(paint::GrowHiddenFaces(s, true), 0);
    HideFaces({4});
    EXPECT_EQ(paint::GrowHiddenFaces(s, true), 4);  // the edge neighbours of the centre
    EXPECT_EQ(Hidden(), (std::vector<int>{1, 3, 4, 5, 7}));
    // Shrinking shows the hidden faces that touch shown ones; the centre,
    // surrounded by hidden faces, stays hidden.
    EXPECT_EQ(paint::GrowHiddenFaces(s, false), 4);
    EXPECT_EQ(Hidden(), (std::vector<int>{4}));
    // A face that is not paintable is left alone.
    s.Faces[1].Paintable = 0;
    paint::GrowHiddenFaces(s, true);
    EXPECT_EQ(Hidden(), (std::vector<int>{3, 4, 5, 7}));
    for (int i = 0; i < s.Faces.NValues; ++i) s.Faces[i].Visible = 0;
    s.Faces[1].Paintable = 1;
    EXPECT_EQ(paint::GrowHiddenFaces(s, true), 0);
}

TEST_F(Hide, FloodCountsTheFacesItChangedButNotTheSeeds) {
    Collect({4});
    EXPECT_EQ(tool.FloodHide(0), 8);
    EXPECT_EQ(Hidden().size(), 9u);
    // A non-paintable column stops the flood back to shown.
    for (int f : {1, 4, 7}) s.Faces[f].Paintable = 0;
    Collect({0});
    EXPECT_EQ(tool.FloodHide(1), 2);  // faces 3 and 6
    EXPECT_EQ(Hidden(), (std::vector<int>{1, 2, 4, 5, 7, 8}));
}

TEST_F(Hide, FacesShareAnEdgeOnlyAcrossOppositeCornerPairs) {
    EXPECT_TRUE(paint::FacesShareEdge(s, 0, 1));
    EXPECT_TRUE(paint::FacesShareEdge(s, 0, 3));
    EXPECT_FALSE(paint::FacesShareEdge(s, 0, 4));  // a corner only
    EXPECT_FALSE(paint::FacesShareEdge(s, 0, 2));
}

TEST_F(Hide, BrushStepHidesTheFacesWithinTheRadius) {
    paint::Stroke.SpotMode = true;
    paint::Stroke.CurPoint = comms::cVec3(0.5f, 0.5f, 0.0f);
    paint::Stroke.Radius = 1.2f;
    Collect({0, 1, 4, 8});
    tool.ApplyHideDab();
    EXPECT_EQ(Hidden(), (std::vector<int>{0, 1}));  // centres 0 and 1 from the pen, then sqrt 2 and 2 sqrt 2
    // A face of a hidden sub-object is never changed by the brush.
    Grid(3);
    auto* object = new scene::OneSubObject();
    object->Visible = false;
    s.SubObjects.Add(object);
    Collect({0, 1});
    tool.ApplyHideDab();
    EXPECT_TRUE(Hidden().empty());
    // In the source-polygon mode one face per dab, wherever it lies.
    Grid(3);
    paint::StrokeMode = 9;
    Collect({8, 0, 1});
    tool.ApplyHideDab();
    EXPECT_EQ(Hidden(), (std::vector<int>{8}));
    paint::ResetStrokeState();
}

TEST_F(Hide, CommandsRecordUndoFirstAndKeepTheirTable) {
    EXPECT_EQ(tool.GetMenuCommandCount(), 15);
    int separators = 0;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(tool.GetMenuCommandMenu(i), 5);
        if (!*tool.GetMenuCommandHint(i)) ++separators;
    }
    EXPECT_EQ(separators, 4);
    struct Key {
        int command, key;
        bool ctrl;
    };
    for (const Key k : {Key{5, 88, true}, Key{10, 107, false}, Key{11, 109, false}}) {
        int key = 0;
        bool shift = true, ctrl = !k.ctrl, alt = true;
        ASSERT_TRUE(tool.GetMenuCommandHotKey(k.command, &key, &shift, &ctrl, &alt)) << k.command;
        EXPECT_EQ(key, k.key);
        EXPECT_FALSE(shift);
        EXPECT_EQ(ctrl, k.ctrl);
        EXPECT_FALSE(alt);
    }
    EXPECT_FALSE(tool.GetMenuCommandHotKey(0, nullptr, nullptr, nullptr, nullptr));

    // Invert, then undo brings the hidden set back.
    HideFaces({0, 8});
    tool.RunMenuCommand(7);
    EXPECT_EQ(Hidden(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(scene::UndoStore().cursor, 1);
    scene::UndoStep();
    EXPECT_EQ(Hidden(), (std::vector<int>{0, 8}));
    // Show everything: faces of a hidden material stay hidden.
    auto* shown = new scene::OneMaterial();
    auto* hidden = new scene::OneMaterial();
    hidden->Visible = false;
    s.Materials.Add(shown);
    s.Materials.Add(hidden);
    s.Faces[2].Material = 1;
    tool.RunMenuCommand(5);
    EXPECT_EQ(Hidden(), (std::vector<int>{2}));
    // Deleting the hidden faces asks first; a refusal deletes nothing.
    {
        testing_support::ModalAnswers answers({2});
        tool.RunMenuCommand(8);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "DELETE_MATERIAL|NOT_UNDOABLE");
    }
    EXPECT_EQ(s.Faces.NValues, 9);
    {
        testing_support::ModalAnswers answers({1});
        tool.RunMenuCommand(8);
    }
    EXPECT_EQ(s.Faces.NValues, 8);
    EXPECT_TRUE(Hidden().empty());
}

TEST_F(Hide, StoreFileRoundTripAndRefusals) {
    HideFaces({1, 5});
    const std::string path = File("a.hide");
    paint::SaveHideFile(s, path.c_str());
    const std::string bytes = testing_support::ReadFile(path);
    ASSERT_EQ(bytes.size(), 8u + 9u);
    EXPECT_EQ(bytes.substr(0, 4), "EDIH");
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[8 + 1], 0);
    EXPECT_EQ(bytes[8 + 2], 1);

    for (int i = 0; i < s.Faces.NValues; ++i) s.Faces[i].Visible = 1;
    HideFaces({0});
    EXPECT_TRUE(tool.LoadStoreFile(path.c_str()));
    EXPECT_EQ(Hidden(), (std::vector<int>{1, 5}));

    // Another face count, another tag, a cut file: false, nothing changes.
    auto header = [](uint32_t tag, uint32_t count) {
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), &tag, 4);
        std::memcpy(b.data() + 4, &count, 4);
        return b;
    };
    std::vector<uint8_t> other = header(MakeFourCC("HIDE"), 10);
    other.resize(18, 0);
    WriteBytes(File("other.hide"), other);
    std::vector<uint8_t> tag = header(MakeFourCC("HIDX"), 9);
    tag.resize(17, 0);
    WriteBytes(File("tag.hide"), tag);
    std::vector<uint8_t> cut = header(MakeFourCC("HIDE"), 9);
    cut.resize(8 + 5, 0);
    WriteBytes(File("cut.hide"), cut);
    for (const char* name : {"other.hide", "tag.hide", "cut.hide", "missing.hide"}) {
        EXPECT_FALSE(paint::LoadHideFile(s, File(name).c_str())) << name;
        EXPECT_EQ(Hidden(), (std::vector<int>{1, 5})) << name;
    }
}

}  // namespace

namespace {

// The recent-store pick of the hide, freeze and copy tools carries the type text
// "CURR_STORE_IDX" and the enumerator of its store kind.
TEST(StoreIndexMembers, HideAndFreezeRegisterTheStoreIndexText) {
    struct Row {
        BaseClass* tool;
        const char* kind;
    };
    const Row rows[] = {{&paint::GetCutFaceTool(), "HideMask"},
                        {&paint::GetFreezeTool(), "FreezeMask"},
                        {&paint::GetCopyPaste(), "Clip"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tool->GetClassName());
        ASSERT_GT(r.tool->GetMemberCount(), 0);  // the members are registered on first use
        ClassRecord* record = r.tool->GetClassRecord();
        ASSERT_NE(record, nullptr);
        int storeIndices = 0;
        for (int i = 0; i < record->members.Count(); ++i) {
            const MemberEntry* e = record->members[i];
            if (std::strcmp(e->name, "") == 0 && e->handler == GetTypeHandler<_index>()) {
                ++storeIndices;
                EXPECT_STREQ(e->ownerClass, "CURR_STORE_IDX");
                EXPECT_EQ(e->extra, static_cast<void*>(EnumeratorRegistry::GetOrCreate(r.kind)));
            }
        }
        EXPECT_EQ(storeIndices, 1);
    }
}

}  // namespace
