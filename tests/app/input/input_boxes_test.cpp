/*
 * Tests the input boxes, the layout hash, the layer signature and the grid-snapped pointer. The
 * box tests swap the dialog for a callback that hands back g_typed and g_confirm and records where
 * the box was asked for, then check what reaches the caller's buffer or float. The hash and
 * signature tests run on small reflected classes declared here. Camera, hooks, cursor override and
 * grid options are program-wide, so a test that changes them puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "app/services/dialog_utils.h"
#include "app/input/input_boxes.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "tests/support/dialogs.h"
#include "ui/commands/grid2d.h"
#include "app/input/input_queries.h"
#include "ui/options/option_values.h"

namespace {

class LayoutLeaf : public BaseClass {
    QUIL_REFLECTED(LayoutLeaf)
    int value = 0;
};

class LayoutRecord : public BaseClass {
    QUIL_REFLECTED(LayoutRecord)
    int n = 4;
    _str text;
    ClassArray<LayoutLeaf> items;
};

class ExcludedRecord : public LayoutRecord {
public:
    // This answer alone makes the layout hash the fixed 12345, although the members are those of
    // LayoutRecord.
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

// The typed text and the answer of the input box, and the view's camera
// with a viewport 300.5 pixels high.
std::string g_typed;
bool g_confirm = true;
int g_lastY = 0;

struct InputBoxTest : ::testing::Test {
    testing_support::ScriptedDialogs boxes;
    comms::cViewer camera;
    void SetUp() override {
        // Like a real box, the callback writes the text only when confirmed, so a cancelled call
        // gives the caller nothing to copy.
        boxes.input = [](const win32::InputBoxRequest& r, std::string* out) {
            g_lastY = r.y;
            if (g_confirm) *out = g_typed;
            return g_confirm;
        };
        // The fraction tells truncation from rounding: y = 100 must arrive as 300 - 100 = 200.
        camera.params.viewport[3] = 300.5f;
        comms::cRender::SetCurrentCamera(&camera);
        // A global outlives the fixture, and several tests leave it false.
        g_confirm = true;
    }
    void TearDown() override { comms::cRender::SetCurrentCamera(nullptr); }
};

TEST_F(InputBoxTest, TextBoxCommasCutAndCancel) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"1,5", "1.5"}, {"-2,25e1", "-2,25e1"}, {"a,b", "a,b"}, {" 1,2 - 3", " 1.2 - 3"}, {"", ""}};
    // "1,5" and " 1,2 - 3" get a decimal point, while "a,b" and "-2,25e1", which contain letters,
    // are stored as typed. Starting from "old" shows that the empty text really overwrites the
    // buffer.
    for (const Case& c : cases) {
        char buf[app::kInputTextBoxSize] = "old";
        g_typed = c.typed;
        EXPECT_TRUE(app::InputTextBox(10, 100, buf));
        EXPECT_STREQ(buf, c.stored) << c.typed;
    }
    EXPECT_EQ(g_lastY, 200);  // view height truncated, y flipped
    char buf[app::kInputTextBoxSize];
    // 600 characters must be cut to 511 plus the terminating zero.
    g_typed = std::string(600, 'x');
    ASSERT_TRUE(app::InputTextBox(0, 0, buf));
    EXPECT_EQ(std::strlen(buf), 511u);
    g_confirm = false;
    std::strcpy(buf, "kept");
    EXPECT_FALSE(app::InputTextBox(0, 0, buf));
    EXPECT_STREQ(buf, "kept");
}

// In the program the desktop's box counts from the bottom of the view as
// well, so a box asked for at a widget's point (from the top) or at the
// pointer opens right there, not mirrored about the middle of the view.
TEST_F(InputBoxTest, OpensAtTheWidgetPointAndAtThePointer) {
    camera.params.viewport[3] = 600;
    // Static, so that the lambda below can use it without a capture.
    static int viewport[4] = {0, 0, 800, 600};
    // A copy of the whole table, since Get() hands out the shared one that is modified next.
    const hooks::Table saved = hooks::Get();
    hooks::Get().currentViewport = [](int out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = viewport[i];
        return true;
    };
    int lastX = 0;
    // Returning false cancels the box; only the requested position matters here. lastX is captured
    // by reference, so the callback must not be called once this test has returned.
    boxes.input = [&lastX](const win32::InputBoxRequest& r, std::string*) {
        lastX = r.x, g_lastY = r.y;
        return false;
    };
    char buf[app::kInputTextBoxSize] = "";
    app::InputTextBox(100, 150, buf);
    EXPECT_EQ(lastX, 100);
    // Flipping 150 once in a view 600 high would give 450; with the viewport hook set the box must
    // still be asked for at 150.
    EXPECT_EQ(g_lastY, 150);
    float pointer[2];
    app::ClientToCursorPos2D(300, 120, pointer);  // the pointer 120 pixels below the top
    // The override takes the converted point, counted from the bottom, and the box must come back
    // to 120 from the top.
    app::SetCursorOverride(true, pointer[0], pointer[1]);
    app::InputTextBoxAtPointer(buf);
    app::SetCursorOverride(false, 0, 0);
    hooks::Get() = saved;
    EXPECT_EQ(lastX, 300);
    EXPECT_EQ(g_lastY, 120);
}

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
    // Too large for a float: the box still reports success and stores infinity.
    g_typed = "1e99999";
    EXPECT_TRUE(app::InputFloatBox(0, 0, &v));
    EXPECT_TRUE(std::isinf(v));
    g_confirm = false;
    v = 3;
    EXPECT_FALSE(app::InputFloatBox(0, 0, &v));
    EXPECT_EQ(v, 3.0f);
}

TEST(LayoutHash, ExcludedStableAndArrayGrowth) {
    ExcludedRecord excluded;
    EXPECT_EQ(app::GetClassLayoutHash(&excluded, &excluded), 12345);
    LayoutRecord r;
    const int32_t h0 = app::GetClassLayoutHash(&r, &r);
    EXPECT_EQ(app::GetClassLayoutHash(&r, &r), h0);
    r.n = 99;  // values do not count
    r.text.Set("changed");
    EXPECT_EQ(app::GetClassLayoutHash(&r, &r), h0);
    // One element changes the hash and a second of the same class changes it again, so the number
    // of elements counts and not just their class.
    r.items.Add(new LayoutLeaf());
    const int32_t h1 = app::GetClassLayoutHash(&r, &r);
    EXPECT_NE(h1, h0);
    r.items.Add(new LayoutLeaf());
    EXPECT_NE(app::GetClassLayoutHash(&r, &r), h1);
}

// Unlike the layout hash, the signature follows the values: two separate objects with n = 12
// agree, and 13 against 12 differs.
TEST(LayerSignature, SameSettingsSameValue) {
    LayoutRecord a, b;
    a.n = 12;
    b.n = 12;
    EXPECT_EQ(app::LayerOpSignature(&a), app::LayerOpSignature(&b));
    b.n = 13;
    EXPECT_NE(app::LayerOpSignature(&a), app::LayerOpSignature(&b));
}

// The view grid's switches decide the snaps: a grid of 50 pixels, a pointer
// at (52, 48) of the view.
TEST(SnappedCursor, GridNeedsShowGrid) {
    const ui::Grid2DState saved = ui::Grid2D();
    ui::Grid2D() = ui::Grid2DState();
    const int size = ui::opt::Grid2DSize, sub = ui::opt::Grid2DSub;
    ui::opt::Grid2DSize = 50, ui::opt::Grid2DSub = 0;
    comms::cViewer camera;
    comms::cRender::SetCurrentCamera(&camera);
    app::SetCursorOverride(true, 52, 48);
    const float raw[2] = {52, 48};
    float p[2];
    // Snap alone is not enough: with the grid hidden the pointer comes back untouched.
    ui::Grid2D().snap = true;
    ui::Grid2D().shown = false;
    app::GetSnappedCursorPos2D(p);
    EXPECT_EQ(p[0], raw[0]);
    EXPECT_EQ(p[1], raw[1]);
    ui::Grid2D().shown = true;
    app::GetSnappedCursorPos2D(p);
    // Both coordinates go to the nearest multiple of 50, 52 downwards and 48 upwards.
    EXPECT_NEAR(p[0], 50, 1e-3f);
    EXPECT_NEAR(p[1], 50, 1e-3f);
    app::SetCursorOverride(false, 0, 0);
    ui::Grid2D() = saved;
    ui::opt::Grid2DSize = size, ui::opt::Grid2DSub = sub;
    // The camera is a local, so the current-camera pointer has to be cleared before it dies.
    comms::cRender::SetCurrentCamera(nullptr);
}

}  // namespace
