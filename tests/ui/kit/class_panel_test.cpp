#include "ui/kit/class_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/services.h"
#include "paint/curves/curve_tools.h"
#include "paint/tools/length_units.h"
#include "tests/support/dialogs.h"
#include "tests/support/fake_programs.h"
#include "tests/support/interface_font.h"
#include "tests/support/temp_files.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/drag_metadata.h"
#include "ui/kit/input_bridge.h"
#include "ui/kit/button_manager.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

using ui::BaseWidget;

// A record with one member of each kind the rows below need.
class PanelRecord : public BaseClass {
    QUIL_REFLECTED(PanelRecord)
    int count = 1234567;
    float size = 1;
    float length = 2;
    float title = 0;
    int mode = 0;
    int texture = -1;
    bool flag = false;
    float a = 0, b = 0, c = 0;
    bool keyed = false, chosen = false;
    int presses = 0;
    int changes = 0;
    void Press() { ++presses; }
    bool OnMemberChanged(void*, void*, void*, void*) override {
        ++changes;
        return true;
    }
    void Method(const char* name) {
        RegisterMember(this, _method<PanelRecord>::Make(&PanelRecord::Press), this, name, nullptr, GetClassName(), 0,
                       -1);
    }
};

QUIL_MEMBERS(PanelRecord)
AddMember<_int>(&count, "Count", "int", sizeof(int));
AddMember<_float>(&size, "Size", "float", sizeof(float));
AddMember<_float>(&length, "[scale=100]%Length", "float", sizeof(float));
AddMember<_float>(&title, "#Title", "float", sizeof(float));
AddIndexMember(&mode, "Mode", "PANEL_TEST_MODES");
AddMember<_TextureID>(&texture, "Tex", "int", sizeof(int));
AddMember<_bool>(&flag, "Flag", "bool", sizeof(bool));
QUIL_DELIMITER("213");
AddMember<_float>(&a, "A", "float", sizeof(float));
AddMember<_float>(&b, "B", "float", sizeof(float));
AddMember<_float>(&c, "C", "float", sizeof(float));
QUIL_DELIMITER("2");
Method("A_CAPTION_FAR_TOO_WIDE_FOR_HALF");
Method("ANOTHER_CAPTION_TOO_WIDE_AS_WELL");
QUIL_DELIMITER("@MENU Tools");
Method("One");
Method("Two");
Method("Three");
QUIL_DELIMITER("@ENDMENU");
Method("Press");
QUIL_DELIMITER("D");
AddMember<_bool>(&keyed, "Owner::Keyed", "bool", sizeof(bool));
AddMember<_bool>(&chosen, "Chosen::1", "bool", sizeof(bool));
QUIL_DELIMITER("2");
Method("`1048576`MARKED_CAPTION_OF_20");
Method("`2097152`OTHER_MARKED_CAPT");
QUIL_MEMBERS_END

// Check boxes whose labels are three characters long.
class MarkRecord : public BaseClass {
    QUIL_REFLECTED(MarkRecord)
    bool turn = false, mark = false;
};
QUIL_MEMBERS(MarkRecord)
AddMember<_bool>(&turn, "CCW", "bool", sizeof(bool));
AddMember<_bool>(&mark, "QZX", "bool", sizeof(bool));
QUIL_MEMBERS_END

class Leaf : public BaseClass {
    QUIL_REFLECTED(Leaf)
    float value = 0;
};
QUIL_MEMBERS(Leaf)
QUIL_MEMBER(_float, value);
QUIL_MEMBERS_END

class ListRecord : public BaseClass {
    QUIL_REFLECTED(ListRecord)
    ClassArray<Leaf> leaves;
};
QUIL_MEMBERS(ListRecord)
QUIL_OBJECT_MEMBER(leaves);
QUIL_MEMBERS_END

class ClassPanel : public ::testing::Test {
protected:
    void SetUp() override {
        Enumerator* e = EnumeratorRegistry::GetOrCreate("PANEL_TEST_MODES");
        e->Clear();
        e->Add("1", 0);
        e->Add("2", 1);
        e->Add("Mode", 2);
        container = new BaseWidget;
    }
    void TearDown() override {
        delete container;
        ui::ClearTopLevelWidgets();
    }
    float Build(float width) {
        container->Width = width;
        return ui::BuildClassPanel(container, width, &record);
    }
    BaseWidget* Find(const std::string& name) const { return container->FindChild(name, true); }
    static std::string Shown(BaseWidget* w) {
        w->SendEvent(ui::kEventPaint);
        return static_cast<ui::TextWidget*>(w)->Text;
    }
    testing_support::InterfaceFont font{8};
    PanelRecord record;
    BaseWidget* container = nullptr;
};

TEST_F(ClassPanel, NarrowPanelsStackLabelsAboveFields) {
    // 249 wide: the combo box goes below its label; 250: beside it, after
    // 60 % of the width.
    Build(249);
    BaseWidget* mode = Find("$PanelRecord::Mode");
    ASSERT_TRUE(mode);
    const float rowY = mode->Y;
    EXPECT_FLOAT_EQ(mode->X, 4);
    EXPECT_FLOAT_EQ(mode->Width, 249);
    delete container;
    container = new BaseWidget;
    Build(250);
    mode = Find("$PanelRecord::Mode");
    ASSERT_TRUE(mode);
    EXPECT_FLOAT_EQ(mode->X, 4 + 150 - 1);
    EXPECT_FLOAT_EQ(mode->Width, 101);
    EXPECT_FLOAT_EQ(mode->Y, rowY - 19);
    // A short label stays beside its text field even in a narrow panel.
    delete container;
    container = new BaseWidget;
    Build(249);
    EXPECT_FLOAT_EQ(Find("$PanelRecord::Size")->X, 4 + 149);
}

TEST_F(ClassPanel, StackedFieldWithAWideLabelGoesBelowIt) {
    // A label wider than half the panel: the label row, then the field.
    PanelRecord r;
    ui::PanelRect rect{0, 0, 100, 0};
    _float* handler = static_cast<_float*>(GetTypeHandler<_float>());
    ui::BuildClassPanel(container, rect, "A_RATHER_LONG_LABEL", nullptr, handler, &r.size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(rect.h, 38);
    BaseWidget* field = Find("$_float::A_RATHER_LONG_LABEL");
    ASSERT_TRUE(field);
    EXPECT_FLOAT_EQ(field->Y, 19);
}

TEST_F(ClassPanel, DigitRowsShareTheWidthAndUndoButtonsThatDoNotFit) {
    Build(400);
    // "213": weights 1, 2, 1 (read from the right; the missing digit counts 1).
    // The slices start at 4, 104 and 304; each short label keeps 60 % of its
    // slice beside its field.
    const float x[3] = {64, 224, 364}, w[3] = {40, 80, 40};
    const char* names[3] = {"$PanelRecord::A", "$PanelRecord::B", "$PanelRecord::C"};
    float rowY = -1;
    for (int i = 0; i < 3; ++i) {
        BaseWidget* f = Find(names[i]);
        ASSERT_TRUE(f) << names[i];
        EXPECT_FLOAT_EQ(f->X, x[i]) << i;
        EXPECT_FLOAT_EQ(f->Width, w[i]) << i;
        if (rowY < 0) rowY = f->Y;
        EXPECT_FLOAT_EQ(f->Y, rowY);  // one row
    }
    // The two wide buttons of the "2" row come back one per row, full width;
    // what the undone row built is unnamed and dead.
    BaseWidget* one = Find("$PanelRecord::A_CAPTION_FAR_TOO_WIDE_FOR_HALF");
    BaseWidget* two = Find("$PanelRecord::ANOTHER_CAPTION_TOO_WIDE_AS_WELL");
    ASSERT_TRUE(one && two);
    EXPECT_FALSE(one->Dead || two->Dead);
    EXPECT_FLOAT_EQ(one->Width, 400);
    EXPECT_FLOAT_EQ(two->Y, one->Y + 19);
    int dead = 0;
    for (BaseWidget* c : container->Children) dead += c->Dead && c->Name.empty();
    EXPECT_EQ(dead, 2);
}

TEST_F(ClassPanel, MenuRowHintsAndMarkers) {
    const float h = Build(400);
    EXPECT_GT(h, 0);
    auto* menu = static_cast<ui::TextMenu*>(Find("$MENU_@MENU Tools"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->CountVisibleItems(), 3);

    // "#": the key's text and no hint; other labels hint with "_HINT".
    BaseWidget* title = Find("$PanelRecord::Title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Hint, "");
    EXPECT_EQ(Find("$PanelRecord::Size")->Hint, "Size_HINT");

    // An _index lists its entries; entries beginning with a digit get no hint.
    auto* combo = static_cast<ui::ComboBox*>(Find("$PanelRecord::Mode"));
    ASSERT_TRUE(combo && combo->DropDown);
    std::vector<std::string> hints;
    for (BaseWidget* item : combo->DropDown->Children)
        if (item->GetWidgetTypeId() == ui::kTypeTextWidget) hints.push_back(item->Hint);
    EXPECT_EQ(hints, (std::vector<std::string>{"", "", "Mode_HINT"}));

    // Texture -1, grouped ints.
    EXPECT_EQ(Shown(Find("$PanelRecord::Tex")), "SEL_TEXTURE");
    EXPECT_EQ(Shown(Find("$PanelRecord::Count")), "1 234 567");

    // A method button runs the method on the record.
    Find("$PanelRecord::Press")->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(record.presses, 1);
}

// A check box label that names a class member keeps its whole text key; only
// "::" and a number make a radio group. A plain line has no hint, and the
// markers of a button do not count toward its caption's width.
TEST_F(ClassPanel, LabelsAreTextKeysWithoutTheirMarkers) {
    Build(400);
    auto* keyed = static_cast<ui::TextWidget*>(Find("$PanelRecord::Owner::Keyed"));
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->Text, "Owner::Keyed");
    EXPECT_EQ(keyed->RadioGroup, 0);
    auto* chosen = static_cast<ui::TextWidget*>(Find("$PanelRecord::Chosen::1"));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Text, "Chosen");
    EXPECT_EQ(chosen->RadioGroup, 1);

    int lines = 0;
    for (BaseWidget* c : container->Children)
        if (c->GetWidgetTypeId() == ui::kTypeFrameWidget && static_cast<ui::FrameWidget*>(c)->FrameTexture == -257) {
            ++lines;
            EXPECT_EQ(c->Hint, "");
        }
    EXPECT_EQ(lines, 1);

    // 20 characters fit half of the row; with the mask marker they would not.
    BaseWidget* one = Find("$PanelRecord::MARKED_CAPTION_OF_20");
    BaseWidget* two = Find("$PanelRecord::OTHER_MARKED_CAPT");
    ASSERT_TRUE(one && two);
    EXPECT_EQ(static_cast<ui::FrameWidget*>(one)->Text, "MARKED_CAPTION_OF_20");
    EXPECT_FLOAT_EQ(one->Y, two->Y);
    EXPECT_FLOAT_EQ(one->Width, 200);
}

// A three-character label is a mark and shows no text, unless the language
// gives it a text: then the box carries that text like any other.
TEST_F(ClassPanel, AThreeCharacterLabelShowsTheTextTheLanguageGivesIt) {
    auto* item = new ui::TextItem;
    item->ID.Set("CCW");
    item->Text.Set("Counter-clockwise");
    ui::CurrentTextTable().Add(item);
    ui::RebuildTextIndexes();
    MarkRecord marks;
    container->Width = 400;
    ui::BuildClassPanel(container, 400, &marks);
    auto* named = static_cast<ui::TextWidget*>(Find("$MarkRecord::CCW"));
    auto* mark = static_cast<ui::TextWidget*>(Find("$MarkRecord::QZX"));
    ASSERT_TRUE(named && mark);
    EXPECT_EQ(named->Text, "Counter-clockwise");
    EXPECT_EQ(named->Align, 0);
    EXPECT_EQ(mark->Text, "");
    EXPECT_EQ(mark->Align, 1);  // a box without text is centred in its cell
    ui::CurrentTextTable().RemoveMember(ui::CurrentTextTable().Count() - 1);
    ui::RebuildTextIndexes();
}

TEST_F(ClassPanel, ScaledFieldsRoundTripAndEditsWriteBack) {
    const float measure = paint::GeneralPen::MeasureScale;
    paint::GeneralPen::MeasureScale = 2;
    Build(400);
    BaseWidget* length = Find("$PanelRecord::Length");
    ASSERT_TRUE(length);
    EXPECT_EQ(Shown(length), "400.000000");  // 2 x 2 x 100
    length->SendEvent(ui::kEventValueRequested);
    EXPECT_EQ(ui::WidgetValueBuffer(), "400.000000");
    ui::WidgetValueBuffer() = "50";
    length->SendEvent(ui::kEventValueSupplied);
    EXPECT_FLOAT_EQ(record.length, 0.25f);  // 50 / (2 x 100)
    // A text the handler refuses leaves the old value.
    ui::WidgetValueBuffer() = "12";
    Find("$PanelRecord::Count")->SendEvent(ui::kEventValueSupplied);
    EXPECT_EQ(record.count, 12);
    ui::WidgetValueBuffer() = "not a number";
    Find("$PanelRecord::Tex")->SendEvent(ui::kEventValueSupplied);
    EXPECT_EQ(record.texture, -1);
    paint::GeneralPen::MeasureScale = measure;

    // Shown = stored x MeasureScale x UnitsScale / SceneScale: 2 shows as 5
    // with the scales 1, 10 and 4, and 5 typed stores 2; a scene scale of 0
    // counts as 1.
    const float units = paint::GeneralPen::UnitsScale, sceneScale = paint::GeneralPen::SceneScale;
    paint::GeneralPen::UnitsScale = 10, paint::GeneralPen::SceneScale = 4;
    EXPECT_FLOAT_EQ(ui::ScaledShown(2.0f, 0), 5.0f);
    EXPECT_FLOAT_EQ(ui::ScaledStored(5.0f, 0), 2.0f);
    paint::GeneralPen::SceneScale = 0;
    EXPECT_FLOAT_EQ(ui::ScaledShown(2.0f, 0), 20.0f);
    paint::GeneralPen::UnitsScale = units, paint::GeneralPen::SceneScale = sceneScale;

    // A check box flips the byte and tells the record.
    auto* flag = static_cast<ui::TextWidget*>(Find("$PanelRecord::Flag"));
    ASSERT_TRUE(flag && flag->CheckTarget == &record.flag);
    flag->Pressed = true;
    flag->ClickCheck();
    EXPECT_TRUE(record.flag);
    EXPECT_EQ(record.changes, 1);

    // Once the panel is gone its callbacks leave the record alone.
    BaseWidget* count = Find("$PanelRecord::Count");
    EXPECT_TRUE(ui::IsLiveRecord(&record));
    BaseWidget* keeper = container->FindChild("#PANEL_RECORDS", false);
    ASSERT_TRUE(keeper);
    keeper->RemoveFromParent();
    delete keeper;
    EXPECT_FALSE(ui::IsLiveRecord(&record));
    ui::WidgetValueBuffer() = "99";
    count->SendEvent(ui::kEventValueSupplied);
    EXPECT_EQ(record.count, 12);
}

// A record that went while its panel stayed, and a new record made at its
// address that a new panel shows (as an undo's layer tree does): the old
// panel going takes nothing of the new record's reach.
TEST_F(ClassPanel, AnOldPanelGoingLeavesTheNewRecordAtItsAddressLive) {
    Build(300);
    ui::ForgetLiveRecord(&record);  // the record went; a new one takes its place
    auto* second = new BaseWidget;
    second->Width = 300;
    ui::BuildClassPanel(second, 300, &record);
    EXPECT_TRUE(ui::IsLiveRecord(&record));
    BaseWidget* keeper = container->FindChild("#PANEL_RECORDS", false);
    ASSERT_TRUE(keeper);
    keeper->RemoveFromParent();
    delete keeper;
    EXPECT_TRUE(ui::IsLiveRecord(&record));
    // The new panel's check box still reaches the record.
    auto* flag = static_cast<ui::TextWidget*>(second->FindChild("$PanelRecord::Flag", true));
    ASSERT_TRUE(flag);
    const bool before = record.flag;
    flag->Pressed = true;
    flag->ClickCheck();
    EXPECT_NE(record.flag, before);
    delete second;
    EXPECT_FALSE(ui::IsLiveRecord(&record));
}

TEST_F(ClassPanel, ColourMarkerWithoutItsBraceBuildsNothing) {
    ui::PanelRect rect{0, 0, 300, 19};
    ui::BuildClassPanel(container, rect, "{0x80FF", nullptr, GetTypeHandler<_float>(), &record.size, nullptr,
                        nullptr);
    EXPECT_FLOAT_EQ(rect.h, 19);
    EXPECT_EQ(container->Children.size(), 1u);  // the panel's record keeper only
    rect = {0, 0, 300, 19};
    ui::BuildClassPanel(container, rect, "0xFF112233", nullptr, GetTypeHandler<_float>(), &record.size, nullptr,
                        nullptr);
    EXPECT_EQ(ui::PanelButtonColor, 0xFF112233u);
    EXPECT_FLOAT_EQ(rect.w, 0);
    ui::PanelButtonColor = 0;
}

// The dialog shows a record through the builder; when the record grows while
// it is open, it is built again in the same place with the new rows.
TEST(ClassPanelDialog, ARecordThatChangesShapeIsRebuiltInPlace) {
    testing_support::InterfaceFont font{8};
    const ui::DialogPlatform saved = ui::GetDialogPlatform();
    ui::InitDialogButtonSets();
    static ListRecord list;
    list.leaves.ResetMembers(&list.leaves);
    list.leaves.Add(new Leaf());
    static std::vector<int> rows;
    static std::vector<float> xs;
    rows.clear();
    xs.clear();
    ui::GetDialogPlatform().runModalLoop = [](bool (*check)()) {
        ui::DialogState& d = ui::Dialog();
        if (d.CloseFramesLeft > 0) {
            while (!check()) {
            }
            return;
        }
        int n = 0;
        for (BaseWidget* w : d.CurrentDialogFrame->FindChild("DialogBody", false)->Children)
            for (BaseWidget* c : w->Children) n += c->Name == "$Leaf::value";
        rows.push_back(n);
        xs.push_back(d.CurrentDialogFrame->X);
        if (rows.size() == 1) {
            d.CurrentDialogFrame->X += 30;  // the user moved it
            list.leaves.Add(new Leaf());
        } else {
            d.PendingDialogResult = 1;
        }
        for (int i = 0; i < 5 && !check(); ++i) {
        }
    };
    EXPECT_EQ(ui::ShowModalDialog("Text", "", ui::DialogButtonsOkCancel, 0, &list), 1);
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_FLOAT_EQ(xs[1], xs[0] + 30);
    ui::GetDialogPlatform() = saved;
    ui::Dialog() = ui::DialogState{};
    ui::ClearTopLevelWidgets();
    list.leaves.ResetMembers(&list.leaves);
}

}  // namespace

namespace {

TEST(ClassPanelFile, AFileMemberHasItsClearButtonHintLineAndPopup) {
    testing_support::InterfaceFont font{8};
    auto* container = new BaseWidget;
    _str path("C:/models/a.obj");
    ui::PanelRect rect{0, 0, 400, 0};
    static char mask[] = "load:*.obj;*.stl";
    ui::BuildClassPanel(container, rect, "File", nullptr, GetTypeHandler<_str>(), &path, mask, nullptr);
    EXPECT_FLOAT_EQ(rect.h, 21);
    BaseWidget* field = container->FindChild("$_str::File", false);
    ASSERT_TRUE(field);
    EXPECT_FLOAT_EQ(field->Width, 160 - 19);  // room for the clear button
    EXPECT_NE(field->Hint.find(std::string("\n") + ui::GetLocalizedText("EXTRA_OPTIONS")), std::string::npos);
    BaseWidget* popup = field->FindChild("PROPPANEL", false);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->FindChild("OPEN_FILE", false));
    EXPECT_TRUE(popup->FindChild("OPEN_CONTAINING_FOLDER", false));
    // The clear button empties the path.
    BaseWidget* clear = nullptr;
    for (BaseWidget* c : container->Children)
        if (c != field && c->X == field->X + field->Width) clear = c;
    ASSERT_TRUE(clear);
    clear->SendEvent(ui::kEventLeftDown);
    EXPECT_STREQ(path.c_str(), "");
    delete container;
}

// The text font's field names the engine's font; a click opens the font
// chooser, and the chosen font replaces it and is marked changed.
TEST(ClassPanelFont, TheFontFieldShowsTheTextFontAndAClickChoosesAnother) {
    testing_support::InterfaceFont font{8};
    testing_support::ScriptedDialogs dialogs;
    auto* container = new BaseWidget;
    ui::PanelRect rect{0, 0, 400, 0};
    ui::BuildClassPanel(container, rect, "TextFont", nullptr, GetTypeHandler<paint::_WinFont>(), &paint::TextFont,
                        nullptr, nullptr);
    BaseWidget* field = container->FindChild("$_WinFont::TextFont", false);
    ASSERT_TRUE(field);
    const std::string before = comms::GetTextFontName().text;
    const int height = comms::GetTextFontHeight();
    auto shown = [&] {
        field->SendEvent(ui::kEventPaint);
        return static_cast<ui::TextWidget*>(field)->Text;
    };
    EXPECT_EQ(shown(), before);
    comms::TakeFontChanged();
    win32::FontDialogRequest asked;
    dialogs.font = [&](const win32::FontDialogRequest& request, win32::FontDialogRequest* out) {
        asked = request;
        out->face = "DejaVu Sans";
        out->size = 20;
        return true;
    };
    field->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(asked.face, before);
    EXPECT_EQ(asked.size, height);
    EXPECT_EQ(shown(), "DejaVu Sans");
    EXPECT_TRUE(comms::TakeFontChanged());
    // Cancelled: the font stays.
    dialogs.font = [](const win32::FontDialogRequest&, win32::FontDialogRequest*) { return false; };
    field->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(shown(), "DejaVu Sans");
    EXPECT_FALSE(comms::TakeFontChanged());
    dialogs.font = [&](const win32::FontDialogRequest&, win32::FontDialogRequest* out) {
        out->face = before;
        out->size = height;
        return true;
    };
    field->SendEvent(ui::kEventLeftDown);
    EXPECT_EQ(comms::GetTextFontName().text, before);
    delete container;
}

// A file named by a record's text is shown by the desktop's opener, even
// when it is a program: it is never started itself.
TEST(ClassPanelFiles, AMembersFileGoesToTheDesktopOpenerAsOneArgument) {
    const std::string folder = testing_support::MakeTempDir("quil_open_member_");
    const std::string program = folder + "/tool";
    testing_support::WriteFakeProgram(program, folder + "/ran.txt");
    testing_support::FakeDesktopOpener opener(folder);
    _str path(program.c_str());
    EXPECT_TRUE(ui::GetButtonManager().OpenFileOfMember(nullptr, GetTypeHandler<_str>(), &path));
    const std::string opened = testing_support::WaitForRecord(opener.Record());
    EXPECT_EQ(opened.substr(opened.rfind("xdg-open")), "xdg-open " + program) << opened;
    EXPECT_EQ(testing_support::WaitForRecord(folder + "/ran.txt", 300), "");
    testing_support::RemoveTree(folder);
}

// A text member too long for its field loses its front, and the field's hint
// then begins with the whole text in brackets; a fitting text keeps both.
TEST(ClassPanelFiles, ALongTextIsShortenedWithTheWholeOneInTheHint) {
    testing_support::InterfaceFont font{8};
    ui::TextWidget field;
    field.Width = 8 + 8 * 12;  // twelve characters
    field.Hint = "Folder of the maps";
    _str text("/short/a.png");
    field.SetCallback(ui::kEventPaint, NewCallback(&ui::GetButtonManager(), &ui::ButtonManager::ShowValueText,
                                                   static_cast<BaseClass*>(nullptr), GetTypeHandler<_str>(),
                                                   static_cast<void*>(&text), static_cast<void*>(nullptr)));
    field.SendEvent(ui::kEventPaint);
    EXPECT_EQ(field.Text, "/short/a.png");
    EXPECT_EQ(field.Hint, "Folder of the maps");
    text.Set("/a/very/long/folder/name/b.png");
    field.SendEvent(ui::kEventPaint);
    EXPECT_EQ(field.Text.substr(0, 3), "...");
    EXPECT_EQ(field.Text.substr(field.Text.size() - 5), "b.png");
    EXPECT_EQ(field.Hint, "[/a/very/long/folder/name/b.png]\nFolder of the maps");
    text.Set("/short/a.png");
    field.SendEvent(ui::kEventPaint);
    EXPECT_EQ(field.Hint, "Folder of the maps");
}

// A number too wide for its field drops the zeros that end its fraction
// (the clone tool's "-5000.000000" in its 96-pixel field); one that fits is
// shown as it is.
TEST(ClassPanelFiles, AWideNumberDropsItsTrailingZeros) {
    testing_support::InterfaceFont font{8};
    ui::TextWidget field;
    field.Width = 8 + 8 * 8;  // eight characters
    float value = -5000.0f;
    field.SetCallback(ui::kEventPaint, NewCallback(&ui::GetButtonManager(), &ui::ButtonManager::ShowValueText,
                                                   static_cast<BaseClass*>(nullptr), GetTypeHandler<_float>(),
                                                   static_cast<void*>(&value), static_cast<void*>(nullptr)));
    const struct {
        float v;
        const char* shown;
    } cases[] = {{-5000.0f, "-5000"}, {0.0f, "0.000000"}, {12.5f, "12.5"}, {-1234.25f, "-1234.25"}};
    for (const auto& c : cases) {
        value = c.v;
        field.SendEvent(ui::kEventPaint);
        EXPECT_EQ(field.Text, c.shown) << c.v;
    }
}

// ---- rows dragged by their handle

// A record whose "Row" button is a drag source with a handle and a drop
// target; drops are written down with the labels they carry.
class DragRow : public BaseClass {
    QUIL_REFLECTED(DragRow)
    int presses = 0;
    struct Drop {
        BaseClass* from;
        std::string fromLabel, onLabel;
    };
    std::vector<Drop> drops;
    void Press() { ++presses; }
    bool IsMemberAction(const char* name, int* dx, int* dy) override {
        if (dx) *dx = 0;
        if (dy) *dy = 0;
        return name && std::string(name) == "Row";
    }
    bool IsMemberSpecial(const char* name) override { return name && std::string(name) == "Row"; }
    bool DrawMemberWidget(void* from, void* fromLabel, void* onLabel, void*, void*, void*, void*) override {
        drops.push_back({static_cast<BaseClass*>(from), static_cast<const char*>(fromLabel),
                         static_cast<const char*>(onLabel)});
        return false;
    }
};
QUIL_MEMBERS(DragRow)
RegisterMember(this, _method<DragRow>::Make(&DragRow::Press), this, "Row", nullptr, GetClassName(), 0, -1);
QUIL_MEMBERS_END

class DraggedRows : public kit_testing::KitFixture {
protected:
    // Row i of the panel: the record's panel 30 pixels below the one before.
    BaseWidget* Row(DragRow& record, int i) {
        BaseWidget* holder = Child(panel, 0, 30.0f * float(i), 300, 30);
        ui::BuildClassPanel(holder, 300, &record);
        return holder->FindChild("$DragRow::Row", true);
    }
    void SetUp() override {
        KitFixture::SetUp();
        panel = Panel(100, 100, 300, 200);
    }
    BaseWidget* panel = nullptr;
};

// The handle takes the press and drags its row; dropped on the row below,
// that row's record hears of it with the labels as the rows were built
// (the texts must outlive the building), and the dragged row, still under
// the pointer, does not take its own drop.
TEST_F(DraggedRows, TheHandleDragsItsRowOntoAnotherRow) {
    DragRow first, second;
    BaseWidget* a = Row(first, 0);
    BaseWidget* b = Row(second, 1);
    ASSERT_TRUE(a && b);
    BaseWidget* handle = nullptr;
    for (BaseWidget* c : a->Children)
        if (c->State2 & ui::kState2NoDragScroll) handle = c;
    ASSERT_TRUE(handle);
    DrawFrame();
    const float hx = handle->ScreenX + 8, hy = handle->ScreenY + 8;
    PressAt(hx, hy);
    EXPECT_EQ(ui::DraggedWidget(), a);
    EXPECT_EQ(first.presses, 0);  // the handle took the press, not the button
    for (int step = 1; step <= 6; ++step) MoveTo(hx - 4.0f * float(step), hy + 5.0f * float(step));
    EXPECT_GT(a->ScreenY, b->ScreenY - 10);  // the row follows the pointer
    // Let go over the second row (and over the dragged row itself).
    Hold(win32::VK_LBUTTON, false);
    ui::IntfWidget1 bridge;
    bridge.OnMouseMove();
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
    EXPECT_TRUE(first.drops.empty());
    ASSERT_EQ(second.drops.size(), 1u);
    EXPECT_EQ(second.drops[0].from, &first);
    EXPECT_EQ(second.drops[0].fromLabel, "Row");
    EXPECT_EQ(second.drops[0].onLabel, "Row");
    // Outside a drop nothing is being dragged or dropped.
    EXPECT_EQ(ui::DragSourceObject(), nullptr);
}

}  // namespace
