// The item library panels as their builders make them: the refresh rows let
// the pattern pens' cached previews go, the size rows set their group's
// size, a mask cell selects its mask, and a material cell shows its preview
// or no colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/render/render.h"
#include "paint/libraries/item_folders.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pattern_pens.h"
#include "paint/pens/pen_styles.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "ui/panels/library_panels.h"

namespace {

using ui::BaseWidget;

// Remembers the file of every texture it loads and each deletion.
class NamedRenderer : public render_testing::RecordingRenderer {
public:
    // Holds a record for each texture number loaded here, and owns it. GetTextureRecord hands out
    // the bare pointer, so a record must outlive its use: it goes when the renderer does, or when
    // the same number is loaded again.
    std::map<int, std::unique_ptr<comms::cTextureRecord>> records;
    std::vector<int> deleted;
    // The base class gives the number, and the record ties that number back to the path on disk. A
    // test can therefore load a cached preview and have its file found again from the texture
    // number alone.
    int GetTexture(const char* fileName) override {
        const int t = RecordingRenderer::GetTexture(fileName);
        records[t] = std::make_unique<comms::cTextureRecord>();
        records[t]->name = fileName;
        return t;
    }
    // A number that was not loaded through GetTexture, such as -1, has no record and gives null.
    const comms::cTextureRecord* GetTextureRecord(int t) override {
        auto it = records.find(t);
        return it == records.end() ? nullptr : it->second.get();
    }
    // The number is noted in call order and the record is kept, so the file name can still be
    // looked up after the deletion.
    void DeleteTexture(int t) override { deleted.push_back(t); }
};

// A panel built by a library builder into a plain widget, as the dock's
// per-frame callback does, with a renderer for the icons it loads once.
class LibraryPanel : public testing::Test {
protected:
    // Declared before panel, so it is destroyed after it.
    NamedRenderer renderer;
    // Marking and destroying are two steps: the children are flagged first and the destroy call
    // then removes the flagged widgets. The key of each kind from 0 to 3 is reset too, so a key
    // left by one test does not carry over to the next.
    void TearDown() override {
        panel.MarkChildrenDead();
        ui::DestroyDeadWidgets();
        for (int kind = 0; kind < 4; ++kind) ui::ResetItemPanelKey(kind);
    }
    // Builds into the same panel every time, so the children of the earlier build go first and
    // pointers to them must not be used afterwards. The key is reset before the builder runs, so
    // the panel is built as if for the first time. While the panel is the current widget, the
    // builder's new widgets become its children. The builder's result is not looked at.
    void Build(bool (*builder)(), int kind) {
        panel.MarkChildrenDead();
        ui::DestroyDeadWidgets();
        panel.Width = 300;
        panel.Height = 300;
        ui::ResetItemPanelKey(kind);
        ui::SetCurrentWidget(&panel);
        builder();
        ui::RestoreCurrentWidget();
    }
    // Searches depth first, a widget before its children, starting with the panel itself, and
    // gives the first match or null. A dead widget is skipped with everything below it. The walk
    // is a named std::function because the lambda has to call itself.
    BaseWidget* Find(const std::function<bool(BaseWidget*)>& test) {
        std::function<BaseWidget*(BaseWidget*)> walk = [&](BaseWidget* w) -> BaseWidget* {
            if (!w || w->Dead) return nullptr;
            if (test(w)) return w;
            for (BaseWidget* c : w->Children)
                if (BaseWidget* found = walk(c)) return found;
            return nullptr;
        };
        return walk(&panel);
    }
    // Compares with the localized text of the key and not with the key, so the search follows
    // whatever language is loaded. Gives null when no live text widget has exactly that text.
    BaseWidget* Row(const char* key) {
        const std::string text = ui::GetLocalizedText(key);
        return Find([&](BaseWidget* w) {
            auto* t = dynamic_cast<ui::TextWidget*>(w);
            return t && t->Text == text;
        });
    }
    BaseWidget panel;
};

// "RefreshPensPreview" and "RefreshStripsPreview": each pattern pen of its
// list drops its preview texture and the cached file it was read from, so
// the preview is made again; the other list keeps its own.
TEST_F(LibraryPanel, TheRefreshRowsLetThePatternPensCachedPreviewsGo) {
    testing_support::TempUserDataFolder folder;
    // Both global lists are moved aside so that the pens below are the only ones a refresh can
    // reach. They are moved back at the end.
    DynArray<paint::BasicPenShape*> savedPens = std::move(paint::PenList);
    DynArray<paint::BasicPenShape*> savedStrips = std::move(paint::StripList);
    // These pens live on the stack and the lists hold bare pointers to them, so the lists must be
    // given back before this function returns.
    paint::PatternPen pen, strip;
    const std::string penThumb = folder.path + "/pen_thumb.dds", stripThumb = folder.path + "/strip_thumb.dds";
    testing_support::PutFile(folder.path, "pen_thumb.dds", "cached");
    testing_support::PutFile(folder.path, "strip_thumb.dds", "cached");
    // Loading through the renderer makes the record that holds the full path of the cached file.
    // Setting a bare number here would leave no way from the texture to its file.
    pen.ColorPreviewTexture = renderer.GetTexture(penThumb.c_str());
    strip.ColorPreviewTexture = renderer.GetTexture(stripThumb.c_str());
    paint::PenList.Add(&pen);
    paint::StripList.Add(nullptr);  // the no-strip entry
    paint::StripList.Add(&strip);

    // The numbers are copied now because a refresh overwrites the fields with -1, and the
    // deletions are checked against them later.
    const int stripTexture = strip.ColorPreviewTexture, penTexture = pen.ColorPreviewTexture;
    Build(&ui::BuildPensPanel, paint::kPenLibrary);
    BaseWidget* pens = Row("RefreshPensPreview");
    ASSERT_NE(pens, nullptr);
    // The mouse press alone triggers the row; no release is sent.
    pens->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(pen.ColorPreviewTexture, -1);
    EXPECT_FALSE(std::filesystem::exists(penThumb));
    // Comparing the whole list shows that one texture was deleted and that it was the pen's. The
    // strip's texture and file are checked next and must be untouched.
    EXPECT_EQ(renderer.deleted, std::vector<int>{penTexture});
    EXPECT_EQ(strip.ColorPreviewTexture, stripTexture);
    EXPECT_TRUE(std::filesystem::exists(stripThumb));

    Build(&ui::BuildStripsPanel, paint::kStripLibrary);
    BaseWidget* strips = Row("RefreshStripsPreview");
    ASSERT_NE(strips, nullptr);
    strips->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(strip.ColorPreviewTexture, -1);
    EXPECT_FALSE(std::filesystem::exists(stripThumb));
    // The renderer's list runs on over both builds, so the pen's number comes first and the
    // strip's second. A second deletion of the pen's texture would show up here as a third entry.
    EXPECT_EQ(renderer.deleted, (std::vector<int>{penTexture, stripTexture}));

    // The widgets are destroyed while the pens they were built from still exist, and before the
    // lists change again.
    panel.MarkChildrenDead();
    ui::DestroyDeadWidgets();
    paint::PenList = std::move(savedPens);
    paint::StripList = std::move(savedStrips);
}

// "Tiny" .. "Huge" set the preview size of the panel's own group; the masks
// and the materials keep theirs apart.
TEST_F(LibraryPanel, TheSizeRowsSetTheirGroupsSize) {
    // Pointers to the four global sizes, in the same order as the saved values. The strip size has
    // no case of its own but still takes part in the count of changes.
    int* sizes[] = {&ui::opt::PenIconSize, &ui::opt::StripIconSize, &ui::opt::MaskIconSize, &ui::opt::MtlIconSize};
    int saved[4];
    // Saves each size, then sets it to 1. No case expects 1, so a row that does nothing cannot
    // pass.
    for (int i = 0; i < 4; ++i) saved[i] = *sizes[i], *sizes[i] = 1;
    const struct {
        bool (*builder)();
        int kind;
        const char* row;
        int* size;
        int value;
    } cases[] = {{&ui::BuildPensPanel, paint::kPenLibrary, "Huge", &ui::opt::PenIconSize, 3},
                 {&ui::BuildMasksPanel, paint::kMaskLibrary, "Tiny", &ui::opt::MaskIconSize, 0},
                 {&ui::BuildMaterialsPanel, paint::kMaterialLibrary, "Large", &ui::opt::MtlIconSize, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Build(c.builder, c.kind);
        BaseWidget* row = Row(c.row);
        ASSERT_NE(row, nullptr);
        row->SendEvent(ui::kEventLeftDown);
        EXPECT_EQ(*c.size, c.value);
        int changed = 0;
        // Counts the sizes that differ from 1. After "Huge" on the pens panel the sizes are 3, 1,
        // 1, 1, which gives 1; a row that also changed another group would give 2. The size is set
        // back to 1 afterwards, so each case starts level.
        for (int* s : sizes) changed += *s != 1;
        EXPECT_EQ(changed, 1);
        *c.size = 1;
    }
    for (int i = 0; i < 4; ++i) *sizes[i] = saved[i];
}

// A mask cell's click makes its mask current and is taken by the cell.
TEST_F(LibraryPanel, AMaskCellSelectsItsMask) {
    DynArray<paint::MaskItem*> saved = std::move(paint::MaskList);
    const int savedIndex = paint::CurrentMaskIndex;
    paint::MaskItem* savedCurrent = paint::CurrentMask;
    // The null entry takes index 0, so a is at index 1 and b at index 2, which is the index the
    // click must give.
    paint::MaskList.Add(nullptr);
    paint::MaskItem a, b;
    // The names matter for the hints: a cell is found below by its mask's file name.
    a.FileName.Set("no_such_a.png");
    b.FileName.Set("no_such_b.png");
    paint::MaskList.Add(&a);
    paint::MaskList.Add(&b);
    paint::CurrentMaskIndex = 0;
    paint::CurrentMask = nullptr;
    Build(&ui::BuildMasksPanel, paint::kMaskLibrary);
    // A mask cell's hint is the file name without its extension, a line break and the localized
    // instruction. Matching all of it picks the cell of b and not that of a.
    const std::string hint = "no_such_b\n" + std::string(ui::GetLocalizedText("SELECT_MASK_HINT"));
    BaseWidget* cell = Find([&](BaseWidget* w) { return w->Hint == hint; });
    ASSERT_NE(cell, nullptr);
    // A true result means that the cell took the event.
    EXPECT_TRUE(cell->SendEvent(ui::kEventLeftDown));
    EXPECT_EQ(paint::CurrentMaskIndex, 2);
    EXPECT_EQ(paint::CurrentMask, &b);

    panel.MarkChildrenDead();
    ui::DestroyDeadWidgets();
    // The current mask still points at b, which is local to this test. It is cleared before the
    // lists change hands, and the earlier selection is put back last.
    paint::CurrentMask = nullptr;
    paint::MaskList = std::move(saved);
    paint::CurrentMaskIndex = savedIndex;
    paint::CurrentMask = savedCurrent;
}

// A material cell shows the material's preview over its whole texture, in
// white; a material without a preview shows no colour.
TEST_F(LibraryPanel, AMaterialCellShowsItsPreviewOrNoColour) {
    testing_support::TempUserDataFolder folder;
    DynArray<paint::OnePenStyle*> saved = std::move(paint::MaterialList);
    const int savedIndex = paint::CurrentPenStyleIndex;
    paint::OnePenStyle* savedCurrent = paint::CurrentPenStyle;
    // The materials are made with new, unlike the pens and masks of the other tests, and are
    // deleted one by one at the end.
    paint::MaterialList.Add(new paint::OnePenStyle);  // "no material"
    auto* shown = new paint::OnePenStyle;
    // The file name in channel 1 becomes the first line of the cell's hint, by which the cell is
    // found.
    shown->ChannelFiles[1].Set("shown.png");
    shown->PreviewTexture = 7;
    auto* bare = new paint::OnePenStyle;
    bare->ChannelFiles[1].Set("bare.png");
    // -1 stands for no preview texture.
    bare->PreviewTexture = -1;
    paint::MaterialList.Add(shown);
    paint::MaterialList.Add(bare);
    paint::CurrentPenStyleIndex = 0;
    paint::CurrentPenStyle = paint::MaterialList[0];
    Build(&ui::BuildMaterialsPanel, paint::kMaterialLibrary);
    // The comparison with rfind at position 0 tests whether the hint starts with the name. The
    // line break is part of the match, so the name has to be the whole first line. Unlike a mask's
    // hint, this one keeps the extension. A widget of another type gives null.
    auto picture = [&](const char* file) {
        return dynamic_cast<ui::DrawTexRect*>(
            Find([&](BaseWidget* w) { return w->Hint.rfind(std::string(file) + "\n", 0) == 0; }));
    };
    ui::DrawTexRect* a = picture("shown.png");
    ui::DrawTexRect* b = picture("bare.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The corner is spoilt on purpose: the paint event has to set the rectangle back to run from 0
    // to 1, and values left from the build would not prove that.
    a->Uv[0] = a->Uv[1] = 0.25f;
    a->SendEvent(ui::kEventPaint);
    b->SendEvent(ui::kEventPaint);
    EXPECT_EQ(a->Textures[0], 7);
    EXPECT_EQ(a->Uv[0], 0);
    EXPECT_EQ(a->Uv[2], 1);
    // White at full value in all four channels leaves the preview's own colours as they are, while
    // 0 clears all four, alpha included.
    for (uint32_t c : a->CornerColours) EXPECT_EQ(c, 0xFFFFFFFFu);
    for (uint32_t c : b->CornerColours) EXPECT_EQ(c, 0u);

    panel.MarkChildrenDead();
    ui::DestroyDeadWidgets();
    // The cells are gone by now, so the materials can be deleted. This comes before the
    // assignment, which replaces the list and with it the last pointers to them.
    for (int i = 0; i < paint::MaterialList.Count(); ++i) delete paint::MaterialList[i];
    paint::MaterialList = std::move(saved);
    paint::CurrentPenStyleIndex = savedIndex;
    paint::CurrentPenStyle = savedCurrent;
}

// A pattern pen's cell opens a menu of the pen commands, then one entry for
// every other folder of the pen library; opened again it is made afresh.
TEST_F(LibraryPanel, APatternPensMenuListsThePenCommandsThenTheOtherFolders) {
    const std::string dir = testing_support::MakeTempDir("quil_pen_cells");
    // Copied into a string of its own, because the folder is changed on the next line and has to
    // be set back at the end.
    const std::string program = comms::cIO::GetProgramFolder().c_str();
    comms::cIO::DefaultSource()->SetFolder(dir.c_str());
    std::filesystem::create_directories(dir + "/textures/patterns/Leaves");
    std::filesystem::create_directories(dir + "/textures/patterns/Rocks");
    paint::ItemsFolder& library = paint::LibraryOfKind(0);
    library.ScanFolders();
    // The default folder and the two made above.
    ASSERT_EQ(library.FolderList.Count(), 3);
    // Leaves becomes the current folder, so the menu has to leave it out and offer the default
    // folder and Rocks.
    library.CurrentFolder = 1;
    ASSERT_STREQ(library.GetFolderName(1), "Leaves");
    DynArray<paint::BasicPenShape*> saved = std::move(paint::PenList);
    paint::PatternPen first, second;
    paint::PenList.Add(&first);
    paint::PenList.Add(&second);
    Build(&ui::BuildPensPanel, paint::kPenLibrary);
    // Finds the cell by its pen's index in the hint and gives its first live frame child, which is
    // the menu, or null when there is no such cell.
    auto menuOf = [&](int index) -> BaseWidget* {
        BaseWidget* cell = Find([&](BaseWidget* w) { return w->Hint == "@@@PEN" + std::to_string(index); });
        if (cell)
            for (BaseWidget* c : cell->Children)
                if (!c->Dead && dynamic_cast<ui::FrameWidget*>(c)) return c;
        return nullptr;
    };
    // Skips dead entries: a menu that is made afresh may still hold its old entries until dead
    // widgets are destroyed.
    auto names = [](BaseWidget* menu) {
        std::vector<std::string> out;
        for (BaseWidget* c : menu->Children)
            if (!c->Dead) out.push_back(c->Name);
        return out;
    };
    // Five commands, then the folders in library order without the current one.
    const std::vector<std::string> expected = {"$DELETE_PEN",    "$SAVE_TO_PSDTIF",   "$READ_FROM_PSDTIF",
                                               "$CONNECT_TO_PS", "$CONNECT_TO_PSTIF", "$#--> default",
                                               "$#--> Rocks"};
    for (int index : {1, 0}) {
        SCOPED_TRACE(index);
        BaseWidget* menu = menuOf(index);
        ASSERT_NE(menu, nullptr);
        // This event fills the menu, so it has to be sent before the entries are read.
        menu->SendEvent(ui::kEventBeforePopup);
        EXPECT_EQ(names(menu), expected);
        menu->SendEvent(ui::kEventBeforePopup);
        // Opened a second time the menu must still have 7 live entries; appending to the old ones
        // would give 14.
        EXPECT_EQ(names(menu).size(), expected.size());
    }

    panel.MarkChildrenDead();
    ui::DestroyDeadWidgets();
    paint::PenList = std::move(saved);
    library.CurrentFolder = 0;
    // The folder is set back before the scan, as the scan would otherwise read the temporary tree
    // again. Only then is the tree removed.
    comms::cIO::DefaultSource()->SetFolder(program.c_str());
    library.ScanFolders();
    testing_support::RemoveTree(dir);
}

}  // namespace
