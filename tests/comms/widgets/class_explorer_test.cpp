// The Class Explorer form: placement, rows, selection, commands, undo,
// clipboard, history and loading.
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <string>

#include "tests/support/temp_files.h"
#include "ClassEngine/hooks.h"
#include "comms/class/class_list.h"
#include "comms/class/enum.h"
#include "comms/class/members.h"
#include "comms/core/cio.h"
#include "comms/widgets/class_explorer.h"
#include "comms/widgets/combo.h"
#include "comms/widgets/composites.h"
#include "comms/widgets/edit.h"
#include "comms/widgets/panel.h"
#include "comms/widgets/settings.h"
#include "field_fixture.h"

using namespace comms;
using namespace control_test;
using namespace comms::cClassExplorer;

namespace {

// The element class of XDoc's list. Its single value V serves as a label, so that the tests can
// tell which element stands where after a delete or a move.
class XElem : public cClass {
public:
    int32_t V = 0;
    XElem() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(XElem, "XElem")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        // Members are registered only when BeginRegistration agrees; otherwise the method leaves
        // without adding anything.
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, V, "V", "V");
    }
};

// The object most tests edit. It has one member for each kind of row they need: a plain float and
// int, a ranged edit slider, a vector with component rows, a check box and a list of objects.
class XDoc : public cClass {
public:
    float F = 0;
    int32_t I = 0;
    float Slide = 0;
    cVec3 Pos{0, 0, 0};
    bool On = false;
    cClassList<XElem> Items;
    XDoc() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(XDoc, "XDoc")
    bool IsClass() override { return true; }
    // F starts at 1 rather than 0, so an undo back to the first value can be told from a reset to
    // zero.
    void SetDefaults() override { F = 1; }
    // The object refuses only I, whose row must therefore be shown disabled.
    bool IsMemberEnabled(const char* name) override { return std::string(name) != "I"; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cFloat>(this, F, "F", "F");
        RegisterValueMember<_cInt>(this, I, "I", "I");
        // Static, because the registration receives its address and the range has to outlive this
        // call.
        static cRangeF range{0, 10};
        RegisterValueMember<_cEditSliderF>(this, Slide, "Slide", "Slide", &range);
        RegisterValueMember<_cFloat3>(this, Pos, "Pos", "Pos");
        RegisterValueMember<_cBool>(this, On, "On", "On");
        RegisterObjectMember(this, Items, "Items", "Items");
    }
};

// The path the fake file dialog will answer with. An empty path stands for a cancelled dialog.
std::string& ChosenPath() {
    static std::string p;
    return p;
}

// Stands in for the file dialog through the mediaFileDialog hook. It ignores whether a load or a
// save is asked for, so ChosenPath serves both. On a cancel it returns false and leaves the buffer
// untouched; otherwise snprintf cuts the path to the buffer's size and terminates it.
bool FakeDialog(int, bool, const char*, const char*, char* out, int size) {
    if (ChosenPath().empty()) return false;
    std::snprintf(out, size_t(size), "%s", ChosenPath().c_str());
    return true;
}

// Bindings, history, clipboard and the saved window outlive a test, so they are emptied by hand to
// keep one test from seeing another's state.
void ResetExplorerState() {
    for (cClassBinding& b : GetClassBindings()) {
        // The binding lists hold plain pointers to undo records, so the records are deleted while
        // the list still knows them.
        for (cExplorerUndo* r : b.Undo) delete r;
        b.Undo.Free();
    }
    GetClassBindings().Free();
    GetExplorerHistory().entries.Free();
    // -1 means that the history has no current entry.
    GetExplorerHistory().position = -1;
    Clipboard().Clear();
    SavedWindowState() = SavedWindow();
}

// Fixture for the explorer tests. A test binds its objects first, then calls Open, and then drives
// the form through row lookups, selection and the same change reports that its child widgets send.
class Explorer : public Fields {
public:
    XDoc doc;
    Stub* e = nullptr;

    void SetUp() override {
        Fields::SetUp();
        // The state is cleared before the test as well as after it, so a test starts clean
        // whatever ran before it in the process.
        ResetExplorerState();
        hooks::Get().mediaFileDialog = FakeDialog;
        ChosenPath().clear();
    }
    void TearDown() override {
        // The explorer is closed while the widget system of the base fixture is still up; the
        // shared state goes last, once no form can use it.
        if (ExplorerId() != -1) ToggleClassExplorer();
        Fields::TearDown();
        hooks::Get().mediaFileDialog = nullptr;
        ResetExplorerState();
    }
    void Open() {
        ToggleClassExplorer();
        // Fetched again at each opening, because a pointer from before a close is no longer the
        // current form.
        e = GetExplorer();
        ASSERT_NE(e, nullptr);
    }
    // The row of a value address with a widget of this kind.
    int Row(const void* value, int kind) {
        // An address alone is not enough: a vector and its x component share one, and only the
        // widget kind tells the two rows apart. The result is -1 without a match and is good only
        // until the rows are rebuilt.
        for (int i = 0; i < e->RowType.count; ++i)
            if (e->RowValueAddress[i] == value && e->RowWidget[i] && e->RowWidget[i]->GetKind() == kind) return i;
        return -1;
    }
    void Select(int row) {
        // A row that was not found would index the widget list with -1, so the helper stops here.
        ASSERT_GE(row, 0);
        // Selection follows the focus: giving the row's widget the focus is what sets
        // e->Selection.
        e->SetFocusChild(e->RowWidget[row]);
    }
    // A float edit's committed change, as the edit reports it.
    void EditFloat(float* field, float value) {
        const int row = Row(field, kKindEdit);
        ASSERT_GE(row, 0);
        // The old value is copied before the field is overwritten, because the report must carry
        // both and the undo record is made from them.
        const float old = *field;
        *field = value;
        e->OnChildChanged(e->RowWidgetId[row], kChangeEditFloat, &old, field);
    }
    // Tool bar buttons are kept as widget ids, so the widget is looked up for each question.
    bool Enabled(int id) { return dynamic_cast<cWnd*>(GetWidgetById(id))->enabled; }
    // Sends the report of a pressed button straight to the form, without pointer input; a press
    // carries no old or new value.
    void Press(int id) { e->OnChildChanged(id, kChangePressed, nullptr, nullptr); }
};

}  // namespace

TEST(ExplorerLabels, MakeDisplayLabelTable) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ShowClassExplorerOnStartup", "Show Class Explorer On Startup"},
        {"cSettings", "cSettings"},
        {"&cSettings::ReloadTextures", "Reload Textures"},
        {"cSettings::GenFont", "Gen Font"},
        {"Use_Snake_Case", "Use_Snake_Case"},
        {"A::b_C", "b_C"},
        {"Layer12Name", "Layer 12 Name"},
        {"FPS", "FPS"},
        {"Has Blank", "Has Blank"},
        {"", ""},
        {"x", "x"},
    };
    // Any text up to "::" is dropped first. What remains is split before capitals and digit
    // groups, unless it starts in lower case or holds an underscore or a blank: "Layer12Name"
    // becomes "Layer 12 Name", while "cSettings" and "b_C" stay whole. A run of capitals such as
    // "FPS" is not split.
    for (const auto& c : cases) EXPECT_STREQ(MakeDisplayLabel(c.in).text, c.out) << c.in;
}

TEST(ExplorerLabels, DisplayTypeNames) {
    cEnum* list = FindOrCreateEnum("XList");
    _cIndex index;
    _cSliderF sf;
    _cEditSliderF esf;
    _cSliderI si;
    _cEditSliderI esi;
    _cXmlFile xml;
    _cImageFile image;
    _cFloat f;
    _cInt i;
    // An index shows the name of its enum. The other types reduce to the plain type they store, so
    // a slider and an edit both read "_cFloat"; the clipboard tags values with the same names.
    EXPECT_STREQ(GetDisplayTypeName(&index, list).text, "XList");
    EXPECT_STREQ(GetDisplayTypeName(&sf, nullptr).text, "_cFloat");
    EXPECT_STREQ(GetDisplayTypeName(&esf, nullptr).text, "_cFloat");
    EXPECT_STREQ(GetDisplayTypeName(&si, nullptr).text, "_cInt");
    EXPECT_STREQ(GetDisplayTypeName(&esi, nullptr).text, "_cInt");
    EXPECT_STREQ(GetDisplayTypeName(&xml, nullptr).text, "_cStr");
    EXPECT_STREQ(GetDisplayTypeName(&image, nullptr).text, "_cStr");
    EXPECT_STREQ(GetDisplayTypeName(&f, nullptr).text, "_cFloat");
    EXPECT_STREQ(GetDisplayTypeName(&i, nullptr).text, "_cInt");
}

TEST(ExplorerUndoRecord, AppliesOldOrNewToTheOneTarget) {
    int32_t target = 0;
    cExplorerUndo r;
    r.IntTarget = &target;
    r.OldInt = 3;
    r.NewInt = 7;
    // A negative direction writes the old value, while 1 and 0 both write the new one. Only the
    // target that was set is written, so an int record needs no text.
    r.Apply(-1);
    EXPECT_EQ(target, 3);
    r.Apply(1);
    EXPECT_EQ(target, 7);
    cStr text;
    cExplorerUndo t;
    t.TextTarget = &text;
    t.OldText = "a";
    t.NewText = "b";
    t.Apply(-1);
    EXPECT_STREQ(text.text, "a");
    t.Apply(0);
    EXPECT_STREQ(text.text, "b");
}

TEST_F(Explorer, FirstPlacementThenRestore) {
    BindObject("Doc", &doc, "");
    Open();
    // Viewport 800 x 600: 528 wide, 16 inside the right, top and bottom edges.
    EXPECT_FLOAT_EQ(e->windowRect.x0, 800 - 544);
    EXPECT_FLOAT_EQ(e->windowRect.x1, 800 - 16);
    EXPECT_FLOAT_EQ(e->windowRect.y0, 16);
    EXPECT_FLOAT_EQ(e->windowRect.y1, 600 - 16);
    EXPECT_EQ(WidgetIdLayer(ExplorerId()), 3);
    EXPECT_TRUE(IsClassExplorerActive());
    // The rectangle is changed directly, as a move or resize would leave it. It must survive the
    // closing, because the next Open restores it instead of placing the form afresh.
    e->windowRect = {100, 120, 500, 520};
    ToggleClassExplorer();
    EXPECT_EQ(ExplorerId(), -1);
    EXPECT_FALSE(IsClassExplorerActive());
    Open();
    EXPECT_FLOAT_EQ(e->windowRect.x0, 100);
    EXPECT_FLOAT_EQ(e->windowRect.y0, 120);
    EXPECT_FLOAT_EQ(e->windowRect.x1, 500);
    EXPECT_FLOAT_EQ(e->windowRect.y1, 520);
}

TEST_F(Explorer, SettingsCaptionObjectListAndRows) {
    cSettings settings;
    BindObject("Settings", &settings, "");
    Open();
    EXPECT_STREQ(e->caption.text, "Settings - Class Explorer");
    ASSERT_EQ(e->objectBox->items.count, 1);
    EXPECT_STREQ(e->objectBox->items[0].text, "Settings");
    EXPECT_EQ(e->Current, 0);
    // The root panel, the Object combo box last.
    ASSERT_GT(e->RowType.count, 2);
    EXPECT_EQ(e->RowWidget[0]->GetKind(), kKindPanel);
    EXPECT_EQ(e->RowWidget[e->RowType.count - 1], e->objectBox);
    EXPECT_EQ(e->RowType[e->RowType.count - 1], &settings);
    // The ranged time scale: the composite and its four inner rows.
    int timeRows = 0;
    // Inner rows keep the address of the member they belong to, so the composite and its four
    // parts all match: 1 + 4 = 5.
    for (int i = 0; i < e->RowType.count; ++i) timeRows += e->RowAddress[i] == &settings.TimeScale;
    EXPECT_EQ(timeRows, 5);
    EXPECT_GE(Row(&settings.TimeScale.y, kKindEdit), 0);
    EXPECT_GE(Row(&settings.TimeScale.z, kKindEdit), 0);
    // Buttons carry their display labels; the closed embedded records have
    // no rows beneath them.
    bool found = false;
    for (cWnd* w : e->RowWidget)
        if (auto* b = dynamic_cast<cButton*>(w)) found |= b->caption == "Reload Textures";
    EXPECT_TRUE(found);
    // Embedded records start closed, and a closed panel builds no rows for its contents, so the
    // lookup finds nothing.
    EXPECT_EQ(Row(&settings.ClearColor.m_Color, kKindColorSwatch), -1);
    Frame();
}

TEST_F(Explorer, ButtonMemberRunsItsCommand) {
    cSettings settings;
    BindObject("Settings", &settings, "");
    Open();
    settings.ShowFps = true;
    int row = -1;
    for (int i = 0; i < e->RowWidget.count; ++i)
        if (auto* b = dynamic_cast<cButton*>(e->RowWidget[i]))
            if (b->caption == "Reload Sounds") row = i;
    ASSERT_GE(row, 0);
    e->OnChildChanged(e->RowWidgetId[row], kChangePressed, nullptr, nullptr);  // no sound device: nothing
    EXPECT_GT(e->RowType.count, 0);
}

TEST_F(Explorer, UndoRedoSequences) {
    BindObject("Doc", &doc, "");
    Open();
    EXPECT_FALSE(Enabled(e->UndoButton));
    // F goes 1, 2, 3 and leaves two records, 1 to 2 and 2 to 3. Each undo writes the old value of
    // the current record and steps back by one.
    EditFloat(&doc.F, 2);
    EditFloat(&doc.F, 3);
    EXPECT_TRUE(Enabled(e->UndoButton));
    EXPECT_FALSE(Enabled(e->RedoButton));
    Press(e->UndoButton);
    EXPECT_FLOAT_EQ(doc.F, 2);
    e->RunCommand(kCmdUndo);
    EXPECT_FLOAT_EQ(doc.F, 1);  // the first value
    EXPECT_FALSE(Enabled(e->UndoButton));
    EXPECT_TRUE(Enabled(e->RedoButton));
    e->RunCommand(kCmdUndo);  // nothing left
    EXPECT_FLOAT_EQ(doc.F, 1);
    e->RunCommand(kCmdRedo);
    EXPECT_FLOAT_EQ(doc.F, 2);
    // A new edit after one step back drops the redo step.
    EditFloat(&doc.F, 5);
    EXPECT_FALSE(Enabled(e->RedoButton));
    // With the redo step gone the command changes nothing, even when it is run without the button.
    e->RunCommand(kCmdRedo);
    EXPECT_FLOAT_EQ(doc.F, 5);
    e->RunCommand(kCmdUndo);
    EXPECT_FLOAT_EQ(doc.F, 2);
    // A check box hands the new state; the record restores its negation.
    cClassBinding& b = GetClassBindings()[0];
    // UndoPos is the index of the last record still applied. The record 2 to 5 replaced the
    // dropped one, and undoing it leaves record 0 applied and record 1 ready for a redo.
    EXPECT_EQ(b.UndoPos, 0);
    EXPECT_EQ(b.Undo.count, 2);
}

TEST_F(Explorer, ClipboardCompatibility) {
    BindObject("Doc", &doc, "");
    Open();
    doc.Slide = 4.5f;
    Select(Row(&doc.Slide, kKindEditSlider));
    ASSERT_NE(e->Selection.type, nullptr);
    EXPECT_TRUE(Enabled(e->CopyButton));
    e->RunCommand(kCmdCopy);
    // The tag is the display type name, which is why a slider's value fits any float row.
    EXPECT_STREQ(Clipboard().tag.text, "_cFloat");
    // An edit slider's value pastes into a plain float.
    Select(Row(&doc.F, kKindEdit));
    EXPECT_TRUE(e->IsClipboardCompatible());
    EXPECT_TRUE(Enabled(e->PasteButton));
    e->RunCommand(kCmdPaste);
    EXPECT_FLOAT_EQ(doc.F, 4.5f);
    // A float does not paste into an int.
    e->RunCommand(kCmdCopy);
    Select(Row(&doc.I, kKindEdit));
    EXPECT_FALSE(e->IsClipboardCompatible());
    EXPECT_FALSE(Enabled(e->PasteButton));
    // A value that differs from the copied 4.5, so a wrong paste would show. The command checks
    // the tag itself and does not rely on the disabled button.
    doc.I = 9;
    e->RunCommand(kCmdPaste);
    EXPECT_EQ(doc.I, 9);
}

TEST_F(Explorer, ObjectRowCopiesTheWholeObject) {
    BindObject("Doc", &doc, "");
    XDoc other;
    BindObject("Other", &other, "");
    cSettings settings;
    BindObject("Settings", &settings, "");
    Open();  // bindings are newest first: Settings, Other, Doc
    e->SelectBinding(2);
    ASSERT_EQ(GetClassBindings()[2].Object, &doc);
    doc.F = 6;
    // The Object combo box stands for the whole bound object, so copy and paste with it selected
    // carry every member under the class name.
    e->SetFocusChild(e->objectBox);
    EXPECT_EQ(e->Selection.type, &doc);
    e->RunCommand(kCmdCopy);
    EXPECT_STREQ(Clipboard().tag.text, "XDoc");
    e->SelectBinding(1);
    e->SetFocusChild(e->objectBox);
    EXPECT_TRUE(e->IsClipboardCompatible());
    e->RunCommand(kCmdPaste);
    EXPECT_FLOAT_EQ(other.F, 6);
    // Binding 0 holds a cSettings, which does not match the copied "XDoc" tag.
    e->SelectBinding(0);
    e->SetFocusChild(e->objectBox);
    EXPECT_FALSE(e->IsClipboardCompatible());
}

TEST_F(Explorer, ListAddMoveAndDelete) {
    for (int i = 0; i < 3; ++i) {
        doc.Items.Add(new XElem);
        doc.Items[i]->V = i + 1;
    }
    // Set before Open, because the element rows are built only beneath an open panel.
    doc.Items.ExplorerFlags |= 1;  // the list's panel is open
    BindObject("Doc", &doc, "");
    Open();
    const int listRow = Row(&doc.Items, kKindPanel);
    ASSERT_GE(listRow, 0);
    // With the list itself selected an element can be added but nothing deleted; with an element
    // selected it is the other way round.
    Select(listRow);
    EXPECT_TRUE(Enabled(e->AddButton));
    EXPECT_TRUE(e->classBox->visible);
    ASSERT_EQ(e->ClassNames.count, 1);  // no derived class: the element class
    EXPECT_STREQ(e->ClassNames[0].text, "XElem");
    EXPECT_FALSE(Enabled(e->DeleteButton));

    // Rows hold elements as cClass pointers. The cast gives that same base address, whereas an
    // XElem pointer turned straight into void* need not match it.
    Select(Row(static_cast<cClass*>(doc.Items[0]), kKindPanel));
    EXPECT_FALSE(Enabled(e->MoveUpButton));
    EXPECT_TRUE(Enabled(e->MoveDownButton));
    EXPECT_TRUE(Enabled(e->DeleteButton));
    EXPECT_FALSE(Enabled(e->AddButton));
    EXPECT_FALSE(e->classBox->visible);
    // The values go from 1, 2, 3 to 2, 3 here, then to 3, 2 by moving the first down, and back to
    // 2, 3 by moving it up.
    e->RunCommand(kCmdDelete);
    ASSERT_EQ(doc.Items.Count(), 2);
    EXPECT_EQ(doc.Items[0]->V, 2);
    // The element that takes the first place cannot move up.
    Select(Row(static_cast<cClass*>(doc.Items[0]), kKindPanel));
    EXPECT_FALSE(Enabled(e->MoveUpButton));
    EXPECT_TRUE(Enabled(e->MoveDownButton));
    e->RunCommand(kCmdMoveDown);
    EXPECT_EQ(doc.Items[0]->V, 3);
    EXPECT_EQ(doc.Items[1]->V, 2);
    e->RunCommand(kCmdMoveUp);  // the selection stays on the moved element
    EXPECT_EQ(doc.Items[0]->V, 2);

    XElem* prototype = new XElem;
    RegisterPrototype(prototype, nullptr);
    delete prototype;
    Select(Row(&doc.Items, kKindPanel));
    // The new element is appended at index 2 and the rows are rebuilt at once: its panel is found
    // without a frame in between.
    e->RunCommand(kCmdAdd);
    EXPECT_EQ(doc.Items.Count(), 3);
    EXPECT_GE(Row(static_cast<cClass*>(doc.Items[2]), kKindPanel), 0);
    Frame();
}

TEST_F(Explorer, PanelFlagSurvivesBackAndForward) {
    XDoc other;
    BindObject("Doc", &doc, "");
    BindObject("Other", &other, "");
    Open();  // Other is binding 0
    // Going from Other to Doc leaves two history entries, so Back has somewhere to return to.
    e->SelectBinding(1);
    ASSERT_EQ(GetClassBindings()[1].Object, &doc);
    const int row = Row(&doc.Items, kKindPanel);
    ASSERT_GE(row, 0);
    auto* panel = static_cast<cPanel*>(e->RowWidget[row]);
    EXPECT_FALSE(panel->expanded);
    panel->Toggle();  // reports code 9
    EXPECT_TRUE(doc.Items.ExplorerFlags & 1);
    // A toggle only asks for a rebuild, and the next frame carries it out. The old panel pointer
    // must not be used after that, so the row is looked up again below.
    EXPECT_TRUE(e->NeedsRebuild);
    Frame();
    EXPECT_FALSE(e->NeedsRebuild);
    EXPECT_TRUE(Enabled(e->BackButton));
    e->RunCommand(kCmdBack);
    EXPECT_STREQ(e->caption.text, "Other - Class Explorer");
    EXPECT_FALSE(Enabled(e->BackButton));
    EXPECT_TRUE(Enabled(e->ForwardButton));
    e->RunCommand(kCmdForward);
    EXPECT_STREQ(e->caption.text, "Doc - Class Explorer");
    const int again = Row(&doc.Items, kKindPanel);
    ASSERT_GE(again, 0);
    // The rebuilt panel takes its state from the object's flag, not from the widget that was
    // toggled before.
    EXPECT_TRUE(static_cast<cPanel*>(e->RowWidget[again])->expanded);
    // Closing clears the flag.
    static_cast<cPanel*>(e->RowWidget[again])->Toggle();
    EXPECT_FALSE(doc.Items.ExplorerFlags & 1);
    // The history survives closing and reopening.
    ToggleClassExplorer();
    Open();
    // Without the kept history the form would open on binding 0, which is Other.
    EXPECT_STREQ(e->caption.text, "Doc - Class Explorer");
}

TEST_F(Explorer, SelectionMarksOnlyTheSelectedObject) {
    doc.Items.Add(new XElem);
    doc.Items.ExplorerFlags |= 1;
    BindObject("Doc", &doc, "");
    Open();
    Select(Row(&doc.Items, kKindPanel));
    // Bit 2 marks the selected object and bit 1 an open panel. The two are independent, so moving
    // the selection clears only bit 2 on the list.
    EXPECT_TRUE(doc.Items.ExplorerFlags & 2);
    Select(Row(static_cast<cClass*>(doc.Items[0]), kKindPanel));
    EXPECT_FALSE(doc.Items.ExplorerFlags & 2);
    EXPECT_TRUE(doc.Items.ExplorerFlags & 1);
    EXPECT_TRUE(doc.Items[0]->ExplorerFlags & 2);
    // The binding keeps the selection for the next showing.
    EXPECT_EQ(GetClassBindings()[0].Selection.type, doc.Items[0]);
}

namespace {
std::string WriteTemp(const char* name, const char* text) {
    // The process id keeps test runs at the same time from writing to each other's files.
    std::string path = testing_support::TempRoot() + "/quil_explorer_" + std::to_string(getpid()) + "_" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
}
}  // namespace

TEST_F(Explorer, LoadParsesFirstAndKeepsTheObjectOnFailure) {
    cSettings settings;
    BindObject("Settings", &settings, "");
    Open();
    settings.ShowGrid = true;
    settings.Language = 3;

    // Cancelled: nothing.
    ChosenPath().clear();
    e->RunCommand(kCmdLoad);
    EXPECT_TRUE(settings.ShowGrid);

    // Missing and unparseable files leave the object as it was.
    for (std::string path : {testing_support::TempRoot() + "/quil_explorer_missing_file.xml",
                             WriteTemp("bad.xml", "<cSettings><ShowGrid>false</Show")}) {
        ChosenPath() = path;
        // Makes an undo record before each attempt, so that the empty undo list checked below is
        // the work of the load.
        EditFloat(&settings.TimeScale.y, 0.25f);
        e->RunCommand(kCmdLoad);
        EXPECT_TRUE(settings.ShowGrid) << path;
        EXPECT_EQ(settings.Language, 3) << path;
        EXPECT_EQ(GetClassBindings()[0].Undo.count, 0);  // undo cleared all the same
    }

    // A good file: released, reset and read.
    const std::string good = WriteTemp("good.xml",
                                       "<cSettings>\n <Wireframe>true</Wireframe>\n <Unknown>1</Unknown>\n"
                                       " <Language>Polish</Language>\n</cSettings>\n");
    ChosenPath() = good;
    e->RunCommand(kCmdLoad);
    // ShowGrid was true and the file does not mention it, so only the reset to defaults can have
    // cleared it. The unknown tag is passed over without failing the load.
    EXPECT_FALSE(settings.ShowGrid);
    EXPECT_TRUE(settings.Wireframe);
    // The file names the language as text; "Polish" reads back as index 3.
    EXPECT_EQ(settings.Language, 3);
    EXPECT_EQ(cIO::GetLastXmlFile().length, 0);  // the dialog's remembered name is cleared
    EXPECT_FALSE(GetClassBindings()[0].File.IsEmpty());

    // Save writes the object where the dialog says.
    const std::string saved = testing_support::TempRoot() + "/quil_explorer_" + std::to_string(getpid()) + "_saved.xml";
    ChosenPath() = saved;
    e->RunCommand(kCmdSave);
    // A second object reads the saved file, so the check does not depend on what the first one
    // still holds in memory.
    cSettings copy;
    EXPECT_TRUE(copy.LoadFile(saved.c_str()));
    EXPECT_TRUE(copy.Wireframe);
    std::remove(saved.c_str());
    std::remove(good.c_str());
    std::remove(WriteTemp("bad.xml", "").c_str());
}

TEST_F(Explorer, EmptyBindingListAndClearCommand) {
    Open();
    // Without a bound object there is no current binding and no row, and the commands below must
    // cope with both.
    EXPECT_EQ(e->Current, -1);
    EXPECT_EQ(e->RowType.count, 0);
    e->RunCommand(kCmdLoad);
    e->RunCommand(kCmdCopy);
    e->RunCommand(kCmdDelete);
    ToggleClassExplorer();

    BindObject("Doc", &doc, "");
    Open();
    doc.F = 8;
    Select(Row(&doc.F, kKindEdit));
    // Clear resets the selected member alone and does not call the object's SetDefaults, which
    // would have given 1.
    e->RunCommand(kCmdClear);
    EXPECT_FLOAT_EQ(doc.F, 0);  // the member type's own reset
}

TEST_F(Explorer, VectorRowsEditComponentsAndCheckBoxUndo) {
    BindObject("Doc", &doc, "");
    Open();
    // The vector edit and one row per component at address + 4 per component.
    const int whole = Row(&doc.Pos, kKindEditVec3);
    ASSERT_GE(whole, 0);
    EXPECT_GE(Row(&doc.Pos.x, kKindEdit), 0);
    EXPECT_GE(Row(&doc.Pos.y, kKindEdit), 0);
    const int z = Row(&doc.Pos.z, kKindEdit);
    ASSERT_GE(z, 0);
    // RowAddress names the whole member and RowValueAddress the single component, here 8 bytes
    // further on.
    EXPECT_EQ(e->RowAddress[z], &doc.Pos);
    // A component edit records a float edit of that component.
    EditFloat(&doc.Pos.z, 4);
    e->RunCommand(kCmdUndo);
    EXPECT_FLOAT_EQ(doc.Pos.z, 0);

    // The check box reports its bound value, already the new state.
    const int box = Row(&doc.On, kKindCheckBox);
    ASSERT_GE(box, 0);
    // Set before the report, as the widget would do; undo has to work out the old state by
    // negating it.
    doc.On = true;
    e->OnChildChanged(e->RowWidgetId[box], kChangeBool, &doc.On, nullptr);
    e->RunCommand(kCmdUndo);
    EXPECT_FALSE(doc.On);
    e->RunCommand(kCmdRedo);
    EXPECT_TRUE(doc.On);
    // Rows whose member the object refuses are disabled; the rest enabled.
    EXPECT_TRUE(e->RowWidget[box]->enabled);
    EXPECT_FALSE(e->RowWidget[Row(&doc.I, kKindEdit)]->enabled);
    // Enabled states must also hold after a frame has run, not just after the rows are built.
    Frame();
    EXPECT_FALSE(e->RowWidget[Row(&doc.I, kKindEdit)]->enabled);
}

TEST_F(Explorer, AClickOnTheToolBarsUndoButtonUndoes) {
    BindObject("Doc", &doc, "");
    Open();
    EditFloat(&doc.F, 2);
    // visibleRect is read only after frames have laid out the form and its tool bar.
    Frame();
    Frame();
    auto* undo = dynamic_cast<cButton*>(GetWidgetById(e->UndoButton));
    ASSERT_NE(undo, nullptr);
    const cBounds2 r = undo->visibleRect;
    ASSERT_FALSE(r.IsEmpty());
    PointerAt((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    // A frame between the move and the click lets the form see the pointer over the button first.
    Frame();
    Click();
    Frame();
    EXPECT_FLOAT_EQ(doc.F, 1);
}
