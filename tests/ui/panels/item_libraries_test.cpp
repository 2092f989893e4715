// The item library grids (geometry and layout keys), the hint cards' index
// reading and channel sampling, the presets list's sections and keys, and the
// quick slots' release rule.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/core/cio.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/curvy_shape.h"
#include "paint/libraries/model_stamps.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_styles.h"
#include "comms/render/batches.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "ui/commands/preset_commands.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/options/draw2d.h"
#include "ui/panels/hint_cards.h"
#include "ui/panels/library_panels.h"
#include "ui/panels/panels.h"
#include "ui/panels/presets_panel.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"

namespace {

using namespace ui;

TEST(LibraryGrid, ColumnsCellsRowsAndTheAddNewCell) {
    struct Case {
        float width;
        int size, count;
        bool hide, models;
        int columns, cell, rows;
    } cases[] = {
        {200, 1, 5, false, false, 5, 36, 2},    // 184 usable, unit 32
        {200, 1, 5, true, false, 6, 33, 1},     // W + 3 usable
        {20, 3, 4, false, false, 1, 4, 5},      // narrower than a unit: one column of the usable width
        {112, 3, 6, false, false, 1, 96, 7},    // unit 64
        {112, 0, 6, false, false, 6, 16, 2},    // N a multiple of C: the add-new cell starts a row
        {200, 2, 5, false, true, 1, 184, 7},    // model unit 96, rows (N + C + 1) / C
        {200, 0, 5, false, true, 5, 36, 2},
    };
    for (const Case& c : cases) {
        const LibraryGrid g = ComputeLibraryGrid(c.width, c.size, c.count, c.hide, c.models);
        EXPECT_EQ(g.columns, c.columns) << c.width << " " << c.size;
        EXPECT_EQ(g.cell, c.cell) << c.width << " " << c.size;
        EXPECT_EQ(g.rows, c.rows) << c.width << " " << c.size;
    }
    // 5 items in 3 columns: the add-new cell is the third cell of row 1, at
    // the left edge; cells fill each row from the right.
    LibraryGrid g{3, 40, 2};
    float r[4];
    LibraryCellRect(g, 0, r);
    EXPECT_EQ(r[0], 80);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 39);
    LibraryCellRect(g, 5, r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 40);
    // 6 items: the add-new cell opens row 2 at the right edge.
    LibraryCellRect(g, 6, r);
    EXPECT_EQ(r[0], 80);
    EXPECT_EQ(r[1], 80);
}

// A panel flagged to fit takes its content's height (at most 500) once, and
// its frame that height plus the frame's own strip around it (here 28, at
// least 20); without the flag, or without content, nothing changes and the
// flag waits.
TEST(LibraryGrid, PanelsFitTheirContentOnceWhenFlagged) {
    struct Case {
        bool flagged;
        float content;  // 0: no content
        float height, frame;
        bool flagAfter;
    } cases[] = {
        {true, 120, 120, 148, false},
        {true, 900, 500, 528, false},
        {false, 120, 340, 368, false},
        {true, 0, 340, 368, true},
    };
    for (const Case& c : cases) {
        BaseWidget frame;
        frame.Height = 368;
        auto* panel = frame.AddChild(new BaseWidget);
        panel->Height = 340;
        panel->State |= kStateVisible;
        if (c.flagged) panel->Flags2 |= kFlag2FitToContent;
        if (c.content > 0) {
            auto* cell = panel->AddChild(new BaseWidget);
            cell->Width = 50;
            cell->Height = c.content;
            cell->State |= kStateVisible;
        }
        FitDockPanelToContent(panel);
        EXPECT_EQ(panel->Height, c.height) << c.content;
        EXPECT_EQ(frame.Height, c.frame) << c.content;
        EXPECT_EQ((panel->Flags2 & kFlag2FitToContent) != 0, c.flagAfter) << c.content;
    }
}

// The models panel's builder fits a flagged panel to its grid: an empty
// library shows one add-new cell, and the panel is as high as that cell.
TEST(LibraryGrid, AFlaggedModelsPanelTakesTheHeightOfItsGrid) {
    testing_support::TempUserDataFolder data;
    BaseWidget frame;
    frame.Height = 328;
    auto* panel = static_cast<FrameWidget*>(frame.AddChild(new FrameWidget));
    panel->Width = 200;
    panel->Height = 300;
    panel->State |= kStateVisible;
    panel->Flags2 |= kFlag2FitToContent;
    const int items = paint::ModelItemCount(paint::kModelStampLibrary + 1);
    SetCurrentWidget(panel);
    BuildModelsPanel(1);
    RestoreCurrentWidget();
    const LibraryGrid g = ComputeLibraryGrid(200, PreviewSizeOfGroup(4), items, opt::HideScrollers, true);
    const float rows = float((items + g.columns) / g.columns);
    EXPECT_EQ(panel->Height, std::min(500.0f, rows * float(g.cell) - 1));
    EXPECT_EQ(frame.Height, panel->Height + 28);
    EXPECT_FALSE(panel->Flags2 & kFlag2FitToContent);
    // A frame hugging its panel still gets 20 pixels around it.
    frame.Height = panel->Height;
    panel->Flags2 |= kFlag2FitToContent;
    FitDockPanelToContent(panel);
    EXPECT_EQ(frame.Height, panel->Height + 20);
}

TEST(LibraryKeys, FollowCountSizePreviewSizeAndCurrentItem) {
    paint::CurrentStripIndex = 0;
    opt::StripIconSize = 1;
    const int key = LibraryPanelKey(1, 4, 200, 340);
    EXPECT_EQ(LibraryPanelKey(1, 4, 200, 340), key);   // unchanged over frames
    EXPECT_EQ(LibraryPanelKey(1, 4, 200.4f, 340), key);  // less than a pixel
    EXPECT_NE(LibraryPanelKey(1, 5, 200, 340), key);
    EXPECT_NE(LibraryPanelKey(1, 4, 201, 340), key);
    opt::StripIconSize = 2;
    EXPECT_NE(LibraryPanelKey(1, 4, 200, 340), key);
    opt::StripIconSize = 7;  // out of range reads as "Normal"
    EXPECT_EQ(LibraryPanelKey(1, 4, 200, 340), key);
    opt::StripIconSize = 1;
    paint::CurrentStripIndex = 2;
    EXPECT_EQ(LibraryPanelKey(1, 4, 200, 340), key + 2 * 183456);
    paint::CurrentStripIndex = 0;

    const int pen = PenOptionsPanelKey(6, 200, 340, 1, 0);
    EXPECT_EQ(PenOptionsPanelKey(6, 201, 340, 1, 0), pen + 1);
    EXPECT_EQ(PenOptionsPanelKey(6, 200, 340, 1, 3), pen + 3 * 183456);

    // Renaming a model folder to a name of the same length changes the key.
    const int a = ModelsPanelKey(3, 200, 300, 2, {"default", "rocks"});
    EXPECT_NE(ModelsPanelKey(3, 200, 300, 2, {"default", "trees"}), a);
    EXPECT_NE(ModelsPanelKey(3, 200, 300, 2, {"default", "skcor"}), a);
    EXPECT_EQ(ModelsPanelKey(3, 200, 300, 2, {"default", "rocks"}), a);
}

TEST(HintCards, ReadTheItemIndexOfTheirText) {
    struct Case {
        const char* text;
        const char* prefix;
        int index;
    } cases[] = {
        {"@@@PEN12", "@@@PEN", 12}, {"@@@PEN", "@@@PEN", 0},  {"@@@PENx3", "@@@PEN", 0},
        {"@@@STR7", "@@@STR", 7},   {"@@@STR7", "@@@PEN", -1}, {"pen", "@@@PEN", -1},
        {nullptr, "@@@PEN", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(HintItemIndex(c.text, c.prefix), c.index) << (c.text ? c.text : "null");
}

// A pen of known channels and a chosen proportion.
class FlatPen : public paint::BasicPenShape {
public:
    float aspect = 1;
    float GetAspect() override { return aspect; }
    void ColorAndSpecular(float, float y, float* colour, float* f, float) override {
        colour[0] = 1;
        colour[1] = 0.5f;
        colour[2] = 0;
        colour[3] = y < 0 ? 1.0f : 0.5f;
        f[0] = 1;     // depth
        f[1] = 2;     // specular, past the limit
        f[2] = -1;    // erase, negative
        f[3] = 0;
    }
};

// A pen that counts the releases of its data.
class CountingPen : public FlatPen {
public:
    int frees = 0;
    void FreeItemData() override { ++frees; }
};

TEST(ChoosingAPen, TheCurrentPenLetsItsDataGo) {
    CountingPen current, chosen;
    paint::BasicPenShape* savedPen = paint::CurrentPen;
    const int savedIndex = paint::CurrentPenIndex;
    const int index = paint::PenList.Add(&chosen);
    paint::CurrentPen = &current;  // a pen of the panel's own list
    EXPECT_TRUE(ChoosePen(index));
    EXPECT_EQ(current.frees, 1);
    EXPECT_EQ(paint::CurrentPen, &chosen);
    EXPECT_EQ(paint::CurrentPenIndex, index);
    paint::PenList.RemoveRange(index, 1);
    paint::CurrentPen = savedPen;
    paint::CurrentPenIndex = savedIndex;
}

TEST(HintCards, ChannelStripBlocksAndABadProportion) {
    std::vector<uint32_t> pixels(size_t(kChannelStripWidth) * kChannelStripHeight, 0xDEADBEEFu);
    for (const float aspect : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f}) {
        FlatPen pen;
        pen.aspect = aspect;
        SamplePenChannels(pen, pixels.data());
        const uint32_t* row = pixels.data();  // row 0: v = -1
        EXPECT_EQ(row[0], 0xFFFF7F00u) << aspect;
        EXPECT_EQ(row[64], 0xFFFFFFFFu);
        EXPECT_EQ(row[128], 0xFFFFFFFFu);  // depth 1 -> 255
        EXPECT_EQ(row[192], 0xFFFFFFFFu);  // 2 x 255 limited to 255
        EXPECT_EQ(row[256], 0xFFFFFFFFu);  // a negative alpha counts as 255
        EXPECT_EQ(row[320], 0u);           // blocks 5-7 stay empty
        // With the proportion read as 1, the last row samples v > 0.
        const uint32_t* last = pixels.data() + size_t(63) * kChannelStripWidth;
        EXPECT_EQ(last[0] >> 24, 0x7Fu) << aspect;
    }
}

TEST(HintCards, NothingForIndicesPastTheListOrCurvePens) {
    render_testing::RecordingRenderer renderer;
    DrawHintItemPreview(0, 0, 0, 0, "@@@PEN999999");
    DrawHintItemPreview(0, 0, 0, 0, "@@@STR999999");
    paint::CurvyShape curve;
    DrawPenHintCard(&curve, 0, 0, 0, 0);
    DrawPenHintCard(nullptr, 0, 0, 0, 0);
    comms::RenderSystem::FlushAll();
    EXPECT_TRUE(renderer.draws.empty());
    // Textures made from pictures (not loaded from files): the channel strip.
    EXPECT_EQ(renderer.textures.size(), renderer.textureLoads.size()) << "no channel strip was made";
}

TEST(PresetsList, SectionOrdersAndKeys) {
    const int expected[7][7] = {
        {0, 1, 2, 3, 4, 5, 6}, {1, 0, 2, 3, 4, 5, 6}, {2, 4, 5, 0, 1, 3, 6}, {3, 0, 1, 2, 4, 5, 6},
        {4, 5, 2, 0, 3, 1, 6}, {5, 4, 2, 0, 3, 1, 6}, {6, 0, 1, 2, 3, 4, 5},
    };
    for (int s = 0; s < 7; ++s)
        for (int k = 0; k < 7; ++k) EXPECT_EQ(PresetSectionOrder(s)[k], expected[s][k]) << s << " " << k;
    EXPECT_EQ(PresetSectionOrder(42)[0], 6);
    EXPECT_EQ(PresetListKey(3, 2, true), 7);
    EXPECT_EQ(PresetListKey(3, 2, false), 6);
}

TEST(QuickSlots, ReleaseOnlyWhereBuiltAndCodes) {
    BaseWidget slot;
    slot.Name = "NoSuchPreset";
    slot.X = 10.6f;
    slot.Y = 20;
    SetCurrentWidget(&slot);
    // Moved by less than a pixel: the slot runs, and its preset is gone.
    EXPECT_FALSE(RunQuickSlot(0x10000, 10, 20));
    // Moved by a whole pixel: nothing runs.
    slot.X = 11;
    EXPECT_TRUE(RunQuickSlot(0x10000, 10, 20));
    RestoreCurrentWidget();
    int index = 0;
    EXPECT_TRUE(SplitQuickSlotCode(1027, &index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(SplitQuickSlotCode(1023, &index));
    EXPECT_EQ(index, 1023);
}

TEST(QuickSlots, ARunChoiceClosesItsPopupUnlessPinned) {
    PresetsManager& m = Presets();
    auto* preset = new OnePreset;
    preset->Name.Set("QuickRough");
    m.Presets.Add(preset);
    const struct {
        const char* name;
        int code;
        bool pinned, closes;
    } cases[] = {
        {"", 2, false, true},               // a tool mode
        {"", 1027, false, true},            // a tool command
        {"", 2, true, false},               // pinned open
        {"QuickRough", 0x10000, false, true},
        {"QuickRough", 0x10000, true, false},
        {"NoSuchPreset", 0x10000, false, false},  // nothing ran
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.code << " pinned " << c.pinned);
        BaseWidget popup;
        auto* slot = new BaseWidget;
        slot->Name = c.name;
        slot->X = 10, slot->Y = 20;
        popup.AddChild(slot);
        if (c.pinned) popup.Flags |= kFlagExpanded;
        SetCurrentWidget(slot);
        RunQuickSlot(c.code, 10, 20);
        RestoreCurrentWidget();
        EXPECT_EQ(popup.Dead, c.closes);
        EXPECT_FALSE(slot->Dead && !popup.Dead);
    }
    m.Presets.DeleteAt(m.Presets.Count() - 1);
}

// A drop runs after the kit has ended the drag: the handlers take the widget
// being dropped. A command dropped on a quick slot goes into it (its own item
// dropped back empties it), and a preset row dropped on another moves there.
TEST(QuickSlots, DropsReadTheWidgetBeingDropped) {
    testing_support::TempUserDataFolder folder;
    PresetsManager& m = Presets();
    const int page = QuickSlotPageOfRoom();
    TextWidget slot, command;
    command.Name = "$SHOW_PALETTE";
    ASSERT_EQ(DraggedWidget(), nullptr);
    DroppedWidget() = &command;
    SetCurrentWidget(&slot);
    EXPECT_TRUE(DropOnQuickSlot(page, 4));
    EXPECT_EQ(slot.Name, "SHOW_PALETTE");
    EXPECT_NE(m.FindQAItem(page, 4, "SHOW_PALETTE"), nullptr);
    DroppedWidget() = &slot;
    EXPECT_TRUE(DropOnQuickSlot(page, 4));
    EXPECT_EQ(m.FindQAItem(page, 4, "SHOW_PALETTE"), nullptr);
    RestoreCurrentWidget();

    const int first = m.Presets.Count();
    for (const char* name : {"DropA", "DropB", "DropC"}) {
        auto* p = new OnePreset;
        p->Name.Set(name);
        m.Presets.Add(p);
    }
    BaseWidget dragged, target;
    dragged.Name = "$preset_item_DropA";
    target.Name = "$preset_item_DropC";
    target.ScreenY = 100;
    target.Height = 20;
    Input().MouseY = 115;  // the lower half: after DropC
    DroppedWidget() = &dragged;
    SetCurrentWidget(&target);
    DropPreset();
    RestoreCurrentWidget();
    DroppedWidget() = nullptr;
    ASSERT_EQ(m.Presets.Count(), first + 3);
    EXPECT_STREQ(m.Presets[first]->Name.c_str(), "DropB");
    EXPECT_STREQ(m.Presets[first + 2]->Name.c_str(), "DropA");
    for (int i = 0; i < 3; ++i) m.Presets.DeleteAt(first);
}

// A mask picture's "DELETE_MASK" row asks first ("No" keeps the mask), then
// deletes the mask and keeps a current one.
TEST(MaskLibraryPanel, TheDeleteRowAsksThenKeepsACurrentMask) {
    DynArray<paint::MaskItem*> saved = std::move(paint::MaskList);
    const int savedIndex = paint::CurrentMaskIndex;
    paint::MaskItem* savedCurrent = paint::CurrentMask;
    paint::MaskList.Add(nullptr);  // "no mask"
    for (const char* f : {"no_such_mask_a.png", "no_such_mask_b.png"}) {
        auto* m = new paint::MaskItem;
        m->FileName.Set(f);
        paint::MaskList.Add(m);
    }
    paint::MaskItem* first = paint::MaskList[1];
    paint::CurrentMaskIndex = 2;
    paint::CurrentMask = paint::MaskList[2];
    BaseWidget panel;
    panel.Width = 300;
    panel.Height = 300;
    SetCurrentWidget(&panel);
    BuildMasksPanel();  // the panel's draw step: builds, then lets the drawing go on
    SetCurrentWidget(nullptr);
    std::vector<BaseWidget*> rows;
    std::function<void(BaseWidget*)> walk = [&](BaseWidget* w) {
        if (!w || w->Dead) return;
        if (auto* t = dynamic_cast<TextWidget*>(w); t && t->Text == GetLocalizedText("DELETE_MASK")) rows.push_back(w);
        for (BaseWidget* c : w->Children) walk(c);
    };
    walk(&panel);
    ASSERT_EQ(rows.size(), 2u);  // masks 1 and 2; "no mask" has no menu
    {
        testing_support::ModalAnswers answers({2});
        rows[1]->SendEvent(kEventLeftDown);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "ARE_YOU_SURE_DELETE_MASK|DELETING_MASK");
        EXPECT_EQ(paint::MaskCount(), 3);
        answers.answers = {1};
        rows[1]->SendEvent(kEventLeftDown);
    }
    ASSERT_EQ(paint::MaskCount(), 2);
    EXPECT_EQ(paint::MaskList[1], first);
    EXPECT_EQ(paint::CurrentMaskIndex, 1);
    EXPECT_EQ(paint::CurrentMask, first);

    panel.MarkChildrenDead();
    DestroyDeadWidgets();
    paint::CurrentMask = nullptr;
    delete first;
    paint::MaskList = std::move(saved);
    paint::CurrentMaskIndex = savedIndex;
    paint::CurrentMask = savedCurrent;
}

// A material cell's hint names the material's first picture: the colour
// file, else the depth file, else the specular file; with none only the
// hint text.
TEST(MaterialLibraryPanel, TheHintNamesTheFirstPictureOfColourDepthSpecular) {
    struct Case {
        const char* files[4];
        std::string name;
    };
    const Case cases[] = {
        {{"d\\depth.png", "c/colour.tga", "", "s\\spec.jpg"}, "colour.tga\n"},
        {{"d\\depth.png", "", "", "s\\spec.jpg"}, "depth.png\n"},
        {{"", "", "g/gloss.png", "s/spec.jpg"}, "spec.jpg\n"},
        {{"", "", "g/gloss.png", ""}, ""},
    };
    DynArray<paint::OnePenStyle*> saved = std::move(paint::MaterialList);
    paint::MaterialList.Add(nullptr);  // "no material"
    for (const Case& c : cases) {
        auto* m = new paint::OnePenStyle;
        m->FileName.Set("materials\\whole_material.mtl");
        for (int k = 0; k < 4; ++k) m->ChannelFiles[k].Set(c.files[k]);
        paint::MaterialList.Add(m);
    }
    BaseWidget panel;
    panel.Width = 300;
    panel.Height = 300;
    ResetItemPanelKey(paint::kMaterialLibrary);
    SetCurrentWidget(&panel);
    BuildMaterialsPanel();
    SetCurrentWidget(nullptr);
    std::vector<std::string> hints;
    std::function<void(BaseWidget*)> walk = [&](BaseWidget* w) {
        if (!w || w->Dead) return;
        if (w->Hint.find(GetLocalizedText("SELECT_MTL_HINT")) != std::string::npos &&
            !std::string(GetLocalizedText("SELECT_MTL_HINT")).empty())
            hints.push_back(w->Hint);
        for (BaseWidget* c : w->Children) walk(c);
    };
    walk(&panel);
    ASSERT_EQ(hints.size(), std::size(cases));
    // The cells fill each row from the right; the order of the walk is the
    // order the cells were made in.
    for (size_t i = 0; i < hints.size(); ++i)
        EXPECT_EQ(hints[i], cases[i].name + GetLocalizedText("SELECT_MTL_HINT")) << i;

    panel.MarkChildrenDead();
    DestroyDeadWidgets();
    for (int i = 0; i < paint::MaterialList.Count(); ++i) delete paint::MaterialList[i];
    paint::MaterialList = std::move(saved);
    ResetItemPanelKey(paint::kMaterialLibrary);
}

// The presets panel's property menu leads with "What_to_store"; the list's
// own menu leads with "CLEAR_PRESETS" and sets "Show_all_presets" apart.
TEST(PresetsList, ThePropertyMenuLeadsWithWhatToStore) {
    const float rect[4] = {0, 0, 1000, 800};
    CreateWidgetRoots(rect);
    BuildMainInterface();
    BaseWidget* panel = BuildPresetsPanel();
    auto teardown = [] {
        ClearTopLevelWidgets();
        MainPanelRoot() = nullptr;
        MainDockSpace() = nullptr;
        CentralDockSpace() = nullptr;
        TopBarHash() = -1;
    };
    if (!panel) teardown();
    ASSERT_NE(panel, nullptr);
    std::vector<std::string> rows;
    for (BaseWidget* c : panel->Children)
        if (auto* menu = dynamic_cast<FrameWidget*>(c); menu && !menu->Dead && rows.empty())
            for (BaseWidget* r : menu->Children)
                if (auto* t = dynamic_cast<TextWidget*>(r); t && !t->Dead) rows.push_back(t->Text);
    std::vector<std::string> expected;
    for (const char* key : {"What_to_store", "CLEAR_PRESETS", "ADD_PRESET", "STORE_PRESETS", "RESTORE_PRESETS",
                            "Show_all_presets"})
        expected.push_back(GetLocalizedText(key));
    EXPECT_EQ(rows, expected);
    teardown();
}

// A material picture's "DELETE_MTL" row asks first; deleting the current
// last material makes the one before it current, deleting another keeps the
// current material.
TEST(MaterialLibraryPanel, TheDeleteRowAsksThenKeepsACurrentMaterial) {
    testing_support::TempUserDataFolder folder;
    // The library writes its items' records anew after a deletion, beside
    // the program: the test's own folder stands in for the program's.
    struct ProgramFolder {
        std::string kept = comms::cIO::GetProgramFolder().text;
        explicit ProgramFolder(const std::string& stand) { comms::cIO::DefaultSource()->SetFolder(stand.c_str()); }
        ~ProgramFolder() { comms::cIO::DefaultSource()->SetFolder(kept.c_str()); }
    } programFolder{folder.path};
    struct Case {
        int current, deleted;
        int currentAfter;  // index into the list before the deletion
    };
    const Case cases[] = {{3, 3, 2}, {2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        DynArray<paint::OnePenStyle*> saved = std::move(paint::MaterialList);
        const int savedIndex = paint::CurrentPenStyleIndex;
        paint::OnePenStyle* savedCurrent = paint::CurrentPenStyle;
        paint::MaterialList.Add(new paint::OnePenStyle);  // "no material"
        for (const char* f : {"m1.png", "m2.png", "m3.png"}) {
            auto* m = new paint::OnePenStyle;
            m->ChannelFiles[1].Set(f);
            paint::MaterialList.Add(m);
        }
        std::vector<paint::OnePenStyle*> before;
        for (int i = 0; i < paint::MaterialList.Count(); ++i) before.push_back(paint::MaterialList[i]);
        paint::CurrentPenStyleIndex = c.current;
        paint::CurrentPenStyle = paint::MaterialList[c.current];
        BaseWidget panel;
        panel.Width = 300;
        panel.Height = 300;
        ResetItemPanelKey(paint::kMaterialLibrary);
        SetCurrentWidget(&panel);
        BuildMaterialsPanel();
        SetCurrentWidget(nullptr);
        std::vector<BaseWidget*> rows;
        std::function<void(BaseWidget*)> walk = [&](BaseWidget* w) {
            if (!w || w->Dead) return;
            if (auto* t = dynamic_cast<TextWidget*>(w); t && t->Text == GetLocalizedText("DELETE_MTL")) rows.push_back(w);
            for (BaseWidget* ch : w->Children) walk(ch);
        };
        walk(&panel);
        ASSERT_EQ(rows.size(), 3u);  // materials 1 to 3; "no material" has no menu
        {
            testing_support::ModalAnswers answers({2});
            rows[size_t(c.deleted - 1)]->SendEvent(kEventLeftDown);
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_EQ(answers.asked[0], "ARE_YOU_SURE_DELETE_MTL|DELETING_MTL");
            EXPECT_EQ(paint::MaterialList.Count(), 4);
            answers.answers = {1};
            rows[size_t(c.deleted - 1)]->SendEvent(kEventLeftDown);
        }
        ASSERT_EQ(paint::MaterialList.Count(), 3);
        EXPECT_EQ(paint::CurrentPenStyle, before[size_t(c.currentAfter)]);
        EXPECT_EQ(paint::MaterialList[paint::CurrentPenStyleIndex], before[size_t(c.currentAfter)]);

        panel.MarkChildrenDead();
        DestroyDeadWidgets();
        for (int i = 0; i < paint::MaterialList.Count(); ++i) delete paint::MaterialList[i];
        paint::MaterialList = std::move(saved);
        paint::CurrentPenStyleIndex = savedIndex;
        paint::CurrentPenStyle = savedCurrent;
        ResetItemPanelKey(paint::kMaterialLibrary);
    }
}

}  // namespace
