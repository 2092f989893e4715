// The texture commands' shared parts: the texture-set questions, the file
// names per texture set, the repeated-answers switch of an all-sets export,
// the subpatch position map, the pattern slots, the displacement import's
// coefficient and the start of a bridge application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/image.h"
#include "io/exchange/export_state.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/dialogs.h"
#include "tests/support/fake_programs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/options/app_options.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/file_commands/map_commands.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/uv_set_choice.h"

namespace {

using scene::AppScene;

// The application's scene with `sets` UV sets named UV0, UV1 ...; set i
// lists material i, and one face of each material except those in `unused`.
void MakeSets(int sets, std::vector<int> unused = {}) {
    // Both loops below count from zero, so set i, material i and MtlIndex i agree only because the
    // scene is emptied first.
    AppScene.Clear(true);
    for (int i = 0; i < sets; ++i) {
        auto* material = new scene::OneMaterial;
        material->Name.Set(("M" + std::to_string(i)).c_str());
        AppScene.Materials.Add(material);
        auto* set = new scene::RTUVSet;
        set->Name.Set(("UV" + std::to_string(i)).c_str());
        // The widths differ per set (256, 512, 1024), so a test can tell from the scene's texture
        // width which set became active.
        set->TexSizeX = 256 << i;
        set->AddMaterial();
        set->MtlsList[0]->MtlIndex = i;
        AppScene.UVSets.Add(set);
        // An unused material still gets its set; only the face is left out, which leaves a set
        // that nothing is painted on.
        if (std::find(unused.begin(), unused.end(), i) != unused.end()) continue;
        scene::FacePatch face;
        face.Material = uint16_t(i);
        AppScene.Faces.Add(face);
    }
    // Comes last because faces name only a material and sets only list materials: the two can be
    // matched once both are in place.
    AppScene.AssignFacesToUVSets();
}

// The scene, the dialog state and the export switch are globals that outlive a test, so TearDown
// puts them back; a test that changes other globals has to restore them itself.
class TextureCommands : public ::testing::Test {
protected:
    // As a member it exists before SetUp and goes after TearDown, so the folder is there for the
    // whole test.
    testing_support::TempUserDataFolder userData;
    void SetUp() override { ui::SetOptionsLoadedForTesting(false); }
    void TearDown() override {
        AppScene.Clear(true);
        ui::Dialog() = ui::DialogState{};
        io::ExportLaterItemFlag = false;
    }
};

TEST_F(TextureCommands, TheSetQuestionsPreselectListAndLeaveTheirState) {
    // No set: no question, and nothing chosen.
    MakeSets(0);
    {
        // The scripted answer 1 would confirm a question if one came up; the empty `asked` list is
        // what proves that none did.
        testing_support::ModalAnswers none({1});
        EXPECT_FALSE(ui::AskUVSetToImport());
        EXPECT_FALSE(ui::AskUVSetToExport(true));
        EXPECT_TRUE(none.asked.empty());
    }
    // One set: no question, that set.
    MakeSets(1);
    {
        testing_support::ModalAnswers none({1});
        EXPECT_TRUE(ui::AskUVSetToImport());
        EXPECT_TRUE(ui::AskUVSetToExport(true));
        EXPECT_TRUE(none.asked.empty());
        // The set is chosen without a dialog, yet the active index is written just as after an
        // answered question.
        EXPECT_EQ(AppScene.ActiveTextureSet, 0);
    }
    MakeSets(3);
    // The remembered choices live outside the scene. Setting both to -1 makes the next questions
    // behave as the first of a run; the first argument picks the export's record (true) or the
    // import's (false).
    ui::UVSetChoice(false, false).UVSET = -1;
    ui::UVSetChoice(true, false).UVSET = -1;
    {
        // The first questions of a run: the first set to import, the last to
        // export; "SAVEALL" only for an export that allows it.
        testing_support::ModalAnswers ok({1});
        EXPECT_TRUE(ui::AskUVSetToImport());
        EXPECT_EQ(AppScene.ActiveTextureSet, 0);
        // Import and export fill the same "UVLIST", so its count has to be read right after the
        // question it belongs to: 3 here, 4 after the export question.
        EXPECT_EQ(EnumeratorRegistry::GetOrCreate("UVLIST")->GetCount(), 3);
        EXPECT_TRUE(ui::AskUVSetToExport(true));
        EXPECT_EQ(AppScene.ActiveTextureSet, 2);
        // Choosing a set also brings its size into the scene: UV2 has 256 << 2 = 1024.
        EXPECT_EQ(AppScene.TextureWidth, 1024);
        Enumerator* list = EnumeratorRegistry::GetOrCreate("UVLIST");
        ASSERT_EQ(list->GetCount(), 4);
        EXPECT_STREQ(list->GetName(0), "#UV0");
        EXPECT_STREQ(list->GetName(3), "SAVEALL");
        // The all-sets entry carries the value -2 rather than its position 3, so it can't be
        // mistaken for a set index.
        EXPECT_EQ(list->GetValue(3), -2);
        // `asked` keeps growing over the life of the object, one "text|header" entry per question,
        // so both questions appear here in order.
        EXPECT_EQ(ok.asked, (std::vector<std::string>{"SEL_UVSET_TO_IMPORT|SEL_UVSET_IMPORT_HEADER",
                                                      "SEL_UVSET_TO_EXPORT|SEL_UVSET_HEADER"}));
        // Choosing all sets.
        ok.onAsk = [](const std::string&) { ui::UVSetChoice(true, false).UVSET = -2; };
        // The hook runs while the question is up, so its change to the record stands for the
        // user's pick, and the answer 1 then confirms it.
        EXPECT_TRUE(ui::AskUVSetToExport(true));
        EXPECT_EQ(AppScene.ActiveTextureSet, -2);
        // Without "SAVEALL" a remembered all-sets choice falls back to a set.
        ok.onAsk = nullptr;
        // The remembered -2 has no entry in a list of three sets; the choice becomes the last set,
        // index 2, as in a first export question.
        EXPECT_TRUE(ui::AskUVSetToExport(false));
        EXPECT_EQ(EnumeratorRegistry::GetOrCreate("UVLIST")->GetCount(), 3);
        EXPECT_EQ(AppScene.ActiveTextureSet, 2);
    }
    {
        testing_support::ModalAnswers cancel({2});
        // A valid set is active beforehand, so the -2 expected below must come from the cancelled
        // question and not from an earlier state.
        AppScene.ActiveTextureSet = 1;
        // After a cancel the active set is -2, the same value as a confirmed all-sets choice. Only
        // the returned false tells the two apart, so a caller has to check it.
        EXPECT_FALSE(ui::AskUVSetToExport(true));
        EXPECT_EQ(AppScene.ActiveTextureSet, -2);
        EXPECT_EQ(AppScene.ActiveMaterial, -2);
        EXPECT_FALSE(ui::AskUVSetToImport());
        EXPECT_EQ(AppScene.ActiveTextureSet, -2);
        EXPECT_EQ(AppScene.ActiveMaterial, -2);
    }
}

TEST_F(TextureCommands, AnAllSetsExportWritesOneFilePerUsedSetAnsweringAsForTheFirst) {
    // A snapshot of the globals at the moment one file is written. They change between files and
    // are reset afterwards, so they can't be checked once the export has returned.
    struct Written {
        std::string path;
        int set;
        int material;
        bool repeated;
    };
    std::vector<Written> written;
    // Takes the place of the real writer: it stores the path and the state that a writer would
    // see, and touches no disk.
    auto record = [&](const std::string& p) {
        written.push_back({p, AppScene.ActiveTextureSet, AppScene.ActiveMaterial, io::ExportLaterItemFlag});
    };
    MakeSets(3, {1});
    AppScene.ActiveTextureSet = -2;
    // The second argument is the material that the writer finds active, as the -1 checked for the
    // second file shows.
    ui::WritePerTextureSet("/out/skin.png", -1, record);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].path, "/out/skin_UV0.png");
    EXPECT_EQ(written[1].path, "/out/skin_UV2.png");
    EXPECT_EQ(written[0].set, 0);
    EXPECT_EQ(written[1].set, 2);
    EXPECT_EQ(written[1].material, -1);
    // The switch is off for the first file, on for the later one and off again at the end; left
    // on, it would carry over into the next export.
    EXPECT_FALSE(written[0].repeated);
    EXPECT_TRUE(written[1].repeated);
    EXPECT_FALSE(io::ExportLaterItemFlag);

    // One set chosen: the file as chosen.
    written.clear();
    // Set 1 has no faces but is written all the same: skipping unused sets belongs to the all-sets
    // export, and a single chosen set keeps the plain name.
    AppScene.ActiveTextureSet = 1;
    ui::WritePerTextureSet("/out/skin.png", -2, record);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].path, "/out/skin.png");

    struct Case {
        int sets;
        std::string chosen;
        std::vector<std::string> files;
    };
    // The suffix goes before the last dot of the file name, and only with more than one set. A dot
    // in a folder doesn't count, so "/a.b/skin" gets it at the end, while "skin.tar.png" is split
    // before ".png".
    for (const Case& c : std::vector<Case>{
             {1, "C:\\maps\\skin.png", {"C:\\maps\\skin.png"}},
             {2, "/a.b/skin", {"/a.b/skin_UV0", "/a.b/skin_UV1"}},
             {2, "rel/skin.tar.png", {"rel/skin.tar_UV0.png", "rel/skin.tar_UV1.png"}},
         }) {
        MakeSets(c.sets);
        std::vector<std::string> names;
        for (const ui::UVSetFile& f : ui::BuildPerUVSetFileNames(c.chosen)) names.push_back(f.path);
        EXPECT_EQ(names, c.files) << c.chosen;
    }
}

TEST_F(TextureCommands, ThePositionMapFindsItsGridAndEncodesAroundTheCentre) {
    // 33 x 33 points on a square set: f = 32, a 64 x 64 picture.
    std::vector<comms::cVec3> positions;
    std::vector<comms::cVec2> uvs;
    // Rows of v on the outside, u on the inside: point (i, j) sits at index j * 33 + i, and both
    // uv coordinates run from 0 to 1 inclusive.
    for (int j = 0; j <= 32; ++j)
        for (int i = 0; i <= 32; ++i) {
            positions.push_back(comms::cVec3(float(i), float(j), 0.0f));
            uvs.push_back(comms::cVec2(float(i) / 32.0f, float(j) / 32.0f));
        }
    // 33 * 33 = 1089: a grid of 32 steps has one more point than steps in each direction.
    ASSERT_EQ(positions.size(), 1089u);
    comms::cImage image;
    int columns = 0;
    // Only the point count and the set's size are passed, not the grid. With equal sides, 1089
    // points leave 33 x 33, so 32 columns are reported.
    ASSERT_TRUE(ui::EncodeSubpatchPositionMap(2048, 2048, positions.data(), uvs.data(), 1089, image, &columns));
    EXPECT_EQ(columns, 32);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    // The point (32, 0) at uv (1, 0): d = (16, -16, 0) of m = 16 gives
    // (d.y, -d.x, d.z) -> (1, 1, 128), blue and red swapped; written at
    // columns 63..64 and rows 63..64 before the flip, so row 0 after it.
    const uint8_t* p = image.data + 63 * 4;
    // The pixel lies 63 * 4 = 252 bytes into the data, the last one of the first row at four bytes
    // each. Offsets are taken from the centre (16, 16, 0): zero encodes as 128 and the full
    // negative offset -16 as 1.
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[3], 255);

    struct Case {
        int width, height, count;
        bool written;
    };
    // A zero side is refused, and so is 1000 for a square set, since it is no square number. The
    // last two counts follow their sets' shapes: 32 x 16 for 2:1, and 5 x 9, which is 4 by 8
    // steps, for 1:2.
    for (const Case& c : std::vector<Case>{{0, 2048, 1089, false},
                                           {2048, 0, 1089, false},
                                           {2048, 2048, 1000, false},
                                           {2048, 1024, 32 * 16, true},
                                           {1024, 2048, 5 * 9, true}}) {
        comms::cImage out;
        // The points of the square grid are reused for every case, which stays within the arrays
        // because no count exceeds 1089. The column count is left out, as it is optional.
        EXPECT_EQ(ui::EncodeSubpatchPositionMap(c.width, c.height, positions.data(), uvs.data(), c.count, out),
                  c.written)
            << c.width << "x" << c.height << " " << c.count;
    }
}

TEST_F(TextureCommands, PatternSlotsRoundTrip) {
    ui::PatternSlot slots[4];
    // Only slot 2 names a texture. The other three have none and leave no node, hence the single
    // child below.
    slots[2] = {"textures/dots.png", false};
    XmlNode material;
    ui::WritePatternSlots(slots, material);
    ASSERT_EQ(material.ChildCount(), 1);
    // The slot's index is part of the tag, so the reader can put the texture back into slot 2
    // although its node is the first child.
    EXPECT_STREQ(material.Child(0)->GetTag(), "Pattern2");
    ASSERT_NE(material.Child(0)->FindChild("Enabled"), nullptr);
    EXPECT_STREQ(material.Child(0)->FindChild("Enabled")->GetValue(), "false");

    ui::PatternSlot read[4];
    read[2].enabled = true;  // a switch stays as it was unless "true" is read
    read[0].enabled = true;
    ui::ReadPatternSlots(read, material);
    EXPECT_EQ(read[2].texture, "textures/dots.png");
    // The node holds "false", yet the switch set above survives: reading can turn a slot on but
    // not off.
    EXPECT_TRUE(read[2].enabled);
    EXPECT_TRUE(read[1].texture.empty());
    slots[2].enabled = true;
    XmlNode again;
    // Written into a fresh node, so the reader can't pick up the "Pattern2" left by the first
    // round.
    ui::WritePatternSlots(slots, again);
    ui::PatternSlot back[4];
    ui::ReadPatternSlots(back, again);
    EXPECT_TRUE(back[2].enabled);
}

TEST_F(TextureCommands, TheDisplacementImportNeedsANumber) {
    MakeSets(1);
    testing_support::PutFile(userData.path, "depth.tif", "not read by this test");
    testing_support::ScriptedDialogs dialogs;
    std::string typed;
    // Answers the file dialog with the file made above, so the command goes on to ask for the
    // coefficient.
    dialogs.file = [&](const win32::FileDialogRequest&) {
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = userData.path + "/depth.tif";
        return a;
    };
    dialogs.input = [&](const win32::InputBoxRequest& r, std::string* out) {
        // The box opens with the current coefficient at three decimals, 0.5 as "0.500".
        EXPECT_EQ(r.text, "0.500");
        *out = typed;
        return true;
    };
    struct Case {
        std::string typed;
        float coefficient;
    };
    // Text without a number keeps the old value, while "0" is a number and is taken. A leading
    // space is skipped and a comma serves as the decimal point, so " 2,5" gives 2.5.
    for (const Case& c : std::vector<Case>{{"abc", 0.5f}, {"", 0.5f}, {"0", 0.0f}, {" 2,5", 2.5f}}) {
        // Set anew for every case: after "0" the box would otherwise open with a zero and the
        // check on its text would fail.
        ui::DisplacementCoefficient = 0.5f;
        typed = c.typed;
        testing_support::ModalAnswers ok({1});
        EXPECT_TRUE(ui::ImportDisplacementCommand());
        // Exact comparison works here because 0.5, 0 and 2.5 have exact binary forms.
        EXPECT_EQ(ui::DisplacementCoefficient, c.coefficient) << c.typed;
    }
    // The coefficient is a global that TearDown doesn't touch, so the test leaves a fixed value
    // behind.
    ui::DisplacementCoefficient = 1.0f;
}

TEST_F(TextureCommands, ABridgeApplicationStartsOnlyWhenItNamesAProgram) {
    const std::string folder = userData.path;
    const std::string program = folder + "/painter";
    const std::string record = folder + "/record.txt";
    testing_support::WriteFakeProgram(program, record);
    // Catches anything handed to the desktop's opener, so that the second application can be shown
    // not to start that way either.
    testing_support::FakeDesktopOpener opener(folder);
    testing_support::ScriptedDialogs dialogs;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        EXPECT_EQ(r.filters.size(), 1u);
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = folder + "/model.fbx";
        return a;
    };
    // The list is global; it is emptied here so that indices 0 and 1 are the two entries below,
    // and again at the end.
    ui::BridgeApplications().clear();
    ui::BridgeApplication app;
    app.Name = "Painter";
    app.RunCommand = program;
    app.RunParameters = "-open \"two words\"";
    app.ProcessName = "no_such_process_running";
    app.Extension = "fbx";
    ui::BridgeApplications().push_back(app);
    app.Name = "Shell";
    // A shell line instead of a program's path. Run by a shell, it would create "owned" and then
    // start the program, so either trace would give it away.
    app.RunCommand = "touch " + folder + "/owned; " + program;
    ui::BridgeApplications().push_back(app);

    std::string path;
    ASSERT_TRUE(ui::ChooseBridgeExportFile(0, &path));
    EXPECT_EQ(path.substr(path.size() - 9), "model.fbx");
    // The program runs as a process of its own and writes its record some time after the call
    // returns, so the test has to wait for it.
    const std::string line = testing_support::WaitForRecord(record);
    EXPECT_NE(line.find("-open"), std::string::npos) << line;

    // Without this the record of the first application would still be there and would be taken for
    // a start of the second.
    std::filesystem::remove(record);
    // The file choice succeeds even though nothing is started: the result speaks of the path and
    // not of the application.
    ASSERT_TRUE(ui::ChooseBridgeExportFile(1, &path));
    EXPECT_EQ(testing_support::WaitForRecord(record, 300), "");
    EXPECT_EQ(testing_support::WaitForRecord(opener.Record(), 300), "");
    EXPECT_FALSE(testing_support::PathExists(folder + "/owned"));
    // Index 2 is one past the two entries and is refused.
    EXPECT_FALSE(ui::ChooseBridgeExportFile(2, &path));
    ui::BridgeApplications().clear();
}

}  // namespace

namespace {

TEST_F(TextureCommands, SubpatchSettingsChangeOnlyWhenConfirmed) {
    AppScene.Clear(true);
    for (int i = 0; i < 2; ++i) {
        auto* target = new scene::MRenderTarget;
        target->Name.Set(i ? "Body" : "Head");
        target->SubPatchLevel = 1;
        AppScene.RenderTargets.Add(target);
    }
    // The cancelled round (2) comes first on purpose: the confirmed one (1) stores level 3 in
    // "Body", and a cancel after it would no longer find the 1 it expects.
    for (int press : {2, 1}) {
        testing_support::ModalAnswers answer({press});
        // Edits the open dialog's record in place of the user, before the press is answered. A
        // failed ASSERT in here leaves only the lambda, not the test.
        answer.onAsk = [](const std::string&) {
            BaseClass* record = ui::Dialog().DialogRecord;
            ASSERT_NE(record, nullptr);
            // The second row: a level of 3.
            BaseClass* handler = nullptr;
            void* address = nullptr;
            void* extra = nullptr;
            // The dialog's record is an array with one row per render target, in the scene's
            // order, so row 1 is "Body".
            auto* list = dynamic_cast<ClassArrayBase*>(record);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->ElementCount(), 2);
            BaseClass* row = list->ElementAt(1);
            // The lookup leaves the member's own storage in `address`, so the write that follows
            // changes the row itself.
            ASSERT_TRUE(row->FindMemberByName("SubpatchLevel", handler, address, extra, row));
            *static_cast<int*>(address) = 3;
        };
        // False for both presses, so whether the change was taken shows only in the targets'
        // levels.
        EXPECT_FALSE(ui::AdjustSubpatching());
        EXPECT_EQ(answer.asked, std::vector<std::string>{"SUBPATCH_INFO|AdjustSubpatching"});
        EXPECT_EQ(AppScene.RenderTargets[0]->SubPatchLevel, 1);
        EXPECT_EQ(AppScene.RenderTargets[1]->SubPatchLevel, press == 1 ? 3 : 1);
    }
}

}  // namespace

namespace {

// Each texture set's block opens with a line and its name; a set whose
// polygons are shown as they are offers the normal-map switch, a subdivided
// one its level (0 to 16) instead.
TEST_F(TextureCommands, SubpatchBlocksShowTheRowsOfTheirDrawing) {
    AppScene.Clear(true);
    for (int i = 0; i < 2; ++i) {
        auto* target = new scene::MRenderTarget;
        target->Name.Set(i ? "Body" : "Head");
        // Only "Head" is drawn as it is, so the two rows cover both layouts.
        target->DrawMicrovertices = i == 0;
        AppScene.RenderTargets.Add(target);
    }
    std::vector<std::vector<std::string>> rows;
    // Starts at a value other than the expected 16, so a level row that never turns up fails the
    // last check.
    int levelMaximum = 0;
    testing_support::ModalAnswers answer({2});
    answer.onAsk = [&](const std::string&) {
        auto* list = dynamic_cast<ClassArrayBase*>(ui::Dialog().DialogRecord);
        ASSERT_NE(list, nullptr);
        for (int r = 0; r < list->ElementCount(); ++r) {
            BaseClass* row = list->ElementAt(r);
            std::vector<std::string> names;
            // The listed members are counted per row and not per class, since they depend on the
            // row's state. The same 7 goes to all three calls so that k means the same member in
            // each.
            for (int k = 0; k < row->CountListedMembers(row, 7); ++k) {
                names.push_back(row->GetListedName(k, row, 7));
                // Only this member's extra data is read as an integer slider range; the cast would
                // be wrong for rows of another kind.
                if (names.back() == "SubpatchLevel")
                    levelMaximum = static_cast<IntSliderRange*>(row->GetListedExtra(k, row, 7))->maximum;
            }
            rows.push_back(names);
        }
    };
    ui::AdjustSubpatching();
    // If the dialog never opened, `rows` would still be empty and this comparison would fail.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"D", "UVSetName", "ShowPolygonesAsIs", "DontUseNormalmapForRender"},
                        {"D", "UVSetName", "ShowPolygonesAsIs", "SubpatchLevel"}}));
    EXPECT_EQ(levelMaximum, 16);
}

}  // namespace
