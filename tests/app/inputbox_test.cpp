/*
 * Tests the input boxes, the step of a modal dialog's pass, the layout hash and layer signature
 * over reflected records, and cursor snapping. Dialog hooks replace the real user interface:
 * FakeInput plays the typed text and the answer, and small functions count calls or mark
 * coordinates. Fakes and tests talk through the globals here, since the hooks are plain functions,
 * so a test must set the globals it depends on. The scoped hook objects confine the replaced hooks
 * to a single test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "app/dialogutil.h"
#include "app/inputbox.h"
#include "dialog_hooks_scope.h"

namespace {

class LayoutLeaf : public BaseClass {
    QUIL_REFLECTED(LayoutLeaf)
    int value = 0;
};

// Holds a number, a string and an array of objects, so a test can change values and structure
// separately.
class LayoutRecord : public BaseClass {
    QUIL_REFLECTED(LayoutRecord)
    int n = 4;
    _str text;
    ClassArray<LayoutLeaf> items;
};

// Answering true here takes the record out of layout hashing, which then returns a fixed value.
class ExcludedRecord : public LayoutRecord {
public:
    bool SpareQuery1() override { return true; }
};

}  // namespace

QUIL_MEMBERS(LayoutLeaf)
QUIL_MEMBER(_int, value);
QUIL_MEMBERS_END

QUIL_MEMBERS(LayoutRecord)
QUIL_MEMBER(_int, n);
QUIL_STR_MEMBER(text);
QUIL_OBJECT_MEMBER(items);
QUIL_MEMBERS_END

namespace {

// The typed text and the answer of the fake input dialog.
std::string g_typed;
bool g_confirm = true;
int g_lastY = 0;
// Stands in for the dialog. It notes the y it was given and writes the text on confirmation alone,
// so a cancel leaves the caller's string as it was.
bool FakeInput(int, int y, comms::cStr& text, int) {
    g_lastY = y;
    if (g_confirm) text = g_typed.c_str();
    return g_confirm;
}
// The half pixel tells truncation from rounding up: 301 would shift the expected y by one.
float ViewHeight300() { return 300.5f; }

struct InputBoxTest : ::testing::Test {
    app_testing::ScopedDialogHooks hooks;
    void SetUp() override {
        app::dialog_hooks::Get().inputTextDialog = &FakeInput;
        app::dialog_hooks::Get().viewHeight = &ViewHeight300;
        // Both box tests end with a cancel, so the answer has to be set back before each test.
        g_confirm = true;
    }
};

// A comma becomes a decimal point in plain numeric text, also with blanks and a minus sign inside,
// as in " 1,2 - 3". The two texts with letters, "a,b" and "-2,25e1", keep their commas.
TEST_F(InputBoxTest, TextBoxCommasCutAndCancel) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"1,5", "1.5"}, {"-2,25e1", "-2,25e1"}, {"a,b", "a,b"}, {" 1,2 - 3", " 1.2 - 3"}, {"", ""}};
    for (const Case& c : cases) {
        // The old content makes sure that the box really writes its result.
        char buf[app::kInputTextBoxSize] = "old";
        g_typed = c.typed;
        EXPECT_TRUE(app::InputTextBox(10, 100, buf));
        EXPECT_STREQ(buf, c.stored) << c.typed;
    }
    // The view height 300.5 becomes 300, and 300 - 100 = 200.
    EXPECT_EQ(g_lastY, 200);  // view height truncated, y flipped
    char buf[app::kInputTextBoxSize];
    g_typed = std::string(600, 'x');
    ASSERT_TRUE(app::InputTextBox(0, 0, buf));
    // 511 characters and the terminating null are kept of the 600 typed, so overlong input is cut
    // and still confirmed.
    EXPECT_EQ(std::strlen(buf), 511u);
    g_confirm = false;
    std::strcpy(buf, "kept");
    EXPECT_FALSE(app::InputTextBox(0, 0, buf));
    EXPECT_STREQ(buf, "kept");
}

// Unlike the text box, the number box reads the comma in "-2,25e1" as a point, giving -2.25 * 10 =
// -22.5. Text that is no number gives 0 and still counts as confirmed, so the return value tells
// confirm from cancel, not good input from bad.
TEST_F(InputBoxTest, FloatBox) {
    struct Case {
        const char* typed;
        float value;
    } cases[] = {{"1,5", 1.5f}, {"-2,25e1", -22.5f}, {"abc", 0.0f}};
    for (const Case& c : cases) {
        float v = 7;
        g_typed = c.typed;
        EXPECT_TRUE(app::InputFloatBox(0, 0, &v));
        EXPECT_FLOAT_EQ(v, c.value) << c.typed;
    }
    float v = 7;
    // Too large for a float, so the value becomes infinity instead of the call failing.
    g_typed = "1e99999";
    EXPECT_TRUE(app::InputFloatBox(0, 0, &v));
    EXPECT_TRUE(std::isinf(v));
    g_confirm = false;
    v = 3;
    EXPECT_FALSE(app::InputFloatBox(0, 0, &v));
    EXPECT_EQ(v, 3.0f);
}

int g_passCalls = 0;
int g_scriptCalls = 0;
void CountPass(int) { ++g_passCalls; }
void CountScript() { ++g_scriptCalls; }

TEST(ModalDialogPass, PendingResultToolRebuildAndHooks) {
    app_testing::ScopedDialogHooks hooks;
    app::dialog_hooks::Get().runScriptPassHooks = &CountScript;
    app::ModalDialogState& s = app::GetModalDialogState();
    // The state is shared by the process, so a copy is kept and put back at the end. That also
    // removes the pointer to the local tool before the tool is destroyed.
    const app::ModalDialogState saved = s;
    s = app::ModalDialogState();
    s.passCallback = &CountPass;
    g_passCalls = g_scriptCalls = 0;
    EXPECT_FALSE(app::ModalDialogPassStep());
    // A pending answer is moved into result by the next step, which returns true to end the pass
    // and sets pending back to -1.
    s.pending = 1;
    EXPECT_TRUE(app::ModalDialogPassStep());
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.pending, -1);
    // Both steps ran the callback and the script hooks, including the one that ended the pass.
    EXPECT_EQ(g_passCalls, 2);
    EXPECT_EQ(g_scriptCalls, 2);

    // An attached tool whose layout changes ends the pass for a rebuild.
    LayoutRecord tool;
    // With result at 0, a true return below can be told apart from a button press: the layout
    // change ends the pass but leaves the result alone.
    s.result = 0;
    s.tool = &tool;
    EXPECT_TRUE(app::ModalDialogPassStep());  // first hash differs from 0
    EXPECT_FALSE(app::ModalDialogPassStep());
    // One more array element changes the tool's layout hash, which the step compares with the one
    // it remembered from the pass before.
    tool.items.Add(new LayoutLeaf());
    EXPECT_TRUE(app::ModalDialogPassStep());
    EXPECT_EQ(s.result, 0);

    s.result = -2;
    app::OnModelessDialogButton();
    EXPECT_EQ(s.result, 0);
    s = saved;
}

// The hash describes the structure of a record, not its values: new contents in n and text leave
// it alone, while each added array element changes it.
TEST(LayoutHash, ExcludedStableAndArrayGrowth) {
    ExcludedRecord excluded;
    EXPECT_EQ(app::GetClassLayoutHash(&excluded, &excluded), 12345);
    LayoutRecord r;
    const int32_t h0 = app::GetClassLayoutHash(&r, &r);
    EXPECT_EQ(app::GetClassLayoutHash(&r, &r), h0);
    r.n = 99;  // values do not count
    r.text.Set("changed");
    EXPECT_EQ(app::GetClassLayoutHash(&r, &r), h0);
    r.items.Add(new LayoutLeaf());
    const int32_t h1 = app::GetClassLayoutHash(&r, &r);
    EXPECT_NE(h1, h0);
    r.items.Add(new LayoutLeaf());
    EXPECT_NE(app::GetClassLayoutHash(&r, &r), h1);
}

// In contrast to the layout hash, the signature covers values: 12 against 13 differs. Two separate
// objects with equal settings must agree, so it cannot depend on addresses.
TEST(LayerSignature, SameSettingsSameValue) {
    LayoutRecord a, b;
    a.n = 12;
    b.n = 12;
    EXPECT_EQ(app::LayerOpSignature(&a), app::LayerOpSignature(&b));
    b.n = 13;
    EXPECT_NE(app::LayerOpSignature(&a), app::LayerOpSignature(&b));
}

bool g_grid = false, g_show = false, g_orig = false;
bool Option(const char* name) {
    if (!std::strcmp(name, "SNAP_TO_GRID")) return g_grid;
    if (!std::strcmp(name, "SHOW_GRID")) return g_show;
    if (!std::strcmp(name, "SNAP_TO_ORIG_VERTS")) return g_orig;
    return false;
}
// This writes x and SnapOrig writes y, so the changed coordinate shows which snap ran.
void SnapGrid(float p[2]) { p[0] = 100; }
void SnapOrig(float p[2]) { p[1] = 200; }

// SNAP_TO_GRID has no effect until SHOW_GRID is on as well. Snapping to original vertices runs
// with the grid snap still enabled.
TEST(SnappedCursor, GridNeedsShowGrid) {
    app_testing::ScopedDialogHooks hooks;
    app::dialog_hooks::Get().viewOption = &Option;
    app::dialog_hooks::Get().snapToGrid = &SnapGrid;
    app::dialog_hooks::Get().snapToOriginalVertex = &SnapOrig;
    float p[2];
    g_grid = true;
    g_show = false;
    g_orig = false;
    app::GetSnappedCursorPos2D(p);
    EXPECT_NE(p[0], 100);
    g_show = true;
    app::GetSnappedCursorPos2D(p);
    EXPECT_EQ(p[0], 100);
    g_orig = true;
    app::GetSnappedCursorPos2D(p);
    EXPECT_EQ(p[1], 200);
}

}  // namespace
