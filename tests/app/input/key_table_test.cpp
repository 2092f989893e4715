/*
 * Tests the key table, the names of keys, the text of hot keys and the immediate key query. Key
 * codes map to list indices and back, names map to codes, and the hot key texts combine a key's
 * name with its modifiers. The last tests press keys on simulated devices and ask for their state
 * without waiting for a frame. Tests that need the index map call BuildKeyTable first; repeating
 * that call is harmless.
 */
#include "app/input/key_table.h"

#include <gtest/gtest.h>

#include <string>

#include "ClassEngine/baseclass.h"
#include "app/input/input_queries.h"
#include "app/input/key_names.h"
#include "ui/kit/widget_tree.h"
#include "tests/comms/core/window_fixture.h"

namespace {

// The list has 96 entries: 93 keyboard keys at 0 to 92, then mouse codes 1, 2 and 4 at 93 to 95. A
// code that is not in the list, negative or too large gives -1, as does an index outside 0 to 95.
TEST(KeyTable, CodesRoundTripThroughTheIndexMap) {
    app::BuildKeyTable();
    ASSERT_EQ(app::GetKeyList().count, 96);
    const struct {
        int code, index;
    } cases[] = {{1, 93}, {2, 94}, {4, 95}, {27, 0}, {110, 92}, {112, 1}, {192, 51}, {65, 52}, {90, 77},
                 {3, -1}, {255, -1}, {-1, -1}, {1000, -1}};
    for (const auto& c : cases) EXPECT_EQ(app::GetKeyIndex(c.code), c.index) << c.code;
    for (int i = 0; i < 96; ++i) EXPECT_EQ(app::GetKeyIndex(app::GetKeyCodeAt(i)), i) << i;
    EXPECT_EQ(app::GetKeyCodeAt(-1), -1);
    EXPECT_EQ(app::GetKeyCodeAt(96), -1);
    // The first 93 are the engine's keyboard keys in the engine's order.
    app::BuildKeyTable();  // a second call keeps the table
    EXPECT_EQ(app::GetKeyList().count, 96);
    EXPECT_EQ(app::GetKeyCodeAt(25), 8);
    EXPECT_EQ(app::GetKeyCodeAt(47), 16);
}

// A code may have several names: 188 is written as "<" but also read from ",", and 8 is written
// "BACK" but also read from "Back". Reading is case-sensitive, so "back" gives 0, the same answer
// as for empty or null text.
TEST(KeyNames, FirstMatchWinsAndCaseCounts) {
    EXPECT_STREQ(app::KeyNameFromCode(188), "<");
    EXPECT_STREQ(app::KeyNameFromCode(8), "BACK");
    EXPECT_STREQ(app::KeyNameFromCode(190), ">");
    EXPECT_STREQ(app::KeyNameFromCode(3), "");
    EXPECT_STREQ(app::KeyNameFromCode(0), "");
    EXPECT_STREQ(app::KeyNameFromCode(0x10000 + 46), "DELETE");  // low 16 bits
    EXPECT_EQ(app::KeyCodeFromName("back"), 0);
    EXPECT_EQ(app::KeyCodeFromName("Back"), 8);
    EXPECT_EQ(app::KeyCodeFromName("LMemu"), 164);
    EXPECT_EQ(app::KeyCodeFromName("NUM_PLUS"), 107);
    EXPECT_EQ(app::KeyCodeFromName(","), 188);
    EXPECT_EQ(app::KeyCodeFromName(""), 0);
    EXPECT_EQ(app::KeyCodeFromName(nullptr), 0);
}

TEST(HotKeyText, BothFormsAndTheEmptyHotKey) {
    EXPECT_STREQ(app::FormatHotKeyQuoted(83, true, false, true), "'CTRL+SHIFT+S'");
    EXPECT_STREQ(app::FormatHotKeyBracketed(83, true, false, true), "[CTRL+SHIFT+S]");
    EXPECT_STREQ(app::FormatHotKeyQuoted(46, false, false, false), "'DELETE'");
    EXPECT_STREQ(app::FormatHotKeyBracketed(65, true, true, true), "[CTRL+ALT+SHIFT+A]");
    // Code 0 means no hot key, so the modifiers are dropped too. Code 3 is a key without a name
    // and still gets its quotes.
    EXPECT_STREQ(app::FormatHotKeyQuoted(0, true, true, true), "");
    EXPECT_STREQ(app::FormatHotKeyBracketed(0, true, false, false), "");
    EXPECT_STREQ(app::FormatHotKeyQuoted(3, false, false, false), "''");
    // Each form keeps its own buffer.
    const char* q = app::FormatHotKeyQuoted(83, false, false, false);
    // With a shared buffer this call would overwrite the text q points to.
    app::FormatHotKeyBracketed(65, false, false, false);
    EXPECT_STREQ(q, "'S'");
}

TEST(HotKeyText, ReadsTheWidgetsHotKey) {
    EXPECT_STREQ(app::FormatHotKeyQuoted(static_cast<const ui::BaseWidget*>(nullptr)), "");
    ui::BaseWidget widget;
    EXPECT_STREQ(app::FormatHotKeyQuoted(&widget), "");  // no hot key
    widget.HotKey = 83;
    // The modifiers are spread over two fields: Ctrl is in Flags2, Shift and Alt are in Flags.
    widget.Flags2 |= ui::kFlag2HotKeyCtrl;
    widget.Flags |= ui::kFlagHotKeyShift;
    EXPECT_STREQ(app::FormatHotKeyQuoted(&widget), "'CTRL+SHIFT+S'");
    EXPECT_STREQ(app::FormatHotKeyBracketed(&widget), "[CTRL+SHIFT+S]");
    // Plain assignment drops Shift here and Ctrl on the next line, leaving Alt alone.
    widget.Flags = ui::kFlagHotKeyAlt;
    widget.Flags2 = 0;
    EXPECT_STREQ(app::FormatHotKeyBracketed(&widget), "[ALT+S]");
}

TEST(KeyCodeNames, FilledOnceWithTableAndSystemNames) {
    app::RegisterKeyCodeNames();
    Enumerator* e = EnumeratorRegistry::GetOrCreate("KEYCODES");
    ASSERT_NE(e, nullptr);
    const int count = e->GetCount();
    EXPECT_GT(count, 100);
    EXPECT_EQ(e->GetValueByName("DELETE"), 46);
    EXPECT_EQ(e->GetValueByName("A"), 65);
    EXPECT_EQ(e->GetValueByName("LMemu"), 164);
    // Codes without a table name get a "key_" name; those the system names
    // after the code taken as a scan code (1 = Esc), the rest just "key_".
    EXPECT_STREQ(e->GetNameOfValue(3), "key_2");
    // Scan code 0x1C is the Enter key, just as scan code 3 above is the 2 key.
    EXPECT_STREQ(e->GetNameOfValue(0x1C), "key_Enter");
    // Codes that share a name end as one entry carrying the last of them.
    EXPECT_EQ(e->GetValueByName("key_"), 254);
    app::RegisterKeyCodeNames();
    // The second registration must add nothing.
    EXPECT_EQ(e->GetCount(), count);
}

class KeyDownNow : public testing_support::WindowFixture {
protected:
    void TearDown() override {
        // The held-button flags are program-wide and would leak into the next test.
        app::ResetInputQueryState();
        WindowFixture::TearDown();
    }
};

TEST_F(KeyDownNow, AsksTheSystemWithoutAFrame) {
    app::BuildKeyTable();
    EXPECT_FALSE(app::IsKeyDownNow(27));
    devices.Press(27, true);
    EXPECT_TRUE(app::IsKeyDownNow(27));  // no frame ran since the press
    // The key is still down on the device, but it only counts while the program's own window is in
    // front.
    devices.foreground = nullptr;         // another program in front
    EXPECT_FALSE(app::IsKeyDownNow(27));
    devices.foreground = window;
    EXPECT_FALSE(app::IsKeyDownNow(255));
    EXPECT_FALSE(app::IsKeyDownNow(-5));
}

// A real press of the left button is not reported, even after a frame; just the flag set by
// SetHeldLeftButton or SetHeldRightButton counts, each for its own button.
TEST_F(KeyDownNow, MouseButtonsOnlyThroughTheHeldFlags) {
    app::BuildKeyTable();
    devices.Press(1, true);
    Frame(0.01);
    EXPECT_FALSE(app::IsKeyDownNow(1));
    devices.Press(1, false);
    app::SetHeldLeftButton(true);
    EXPECT_TRUE(app::IsKeyDownNow(1));
    EXPECT_FALSE(app::IsKeyDownNow(2));
    app::SetHeldRightButton(true);
    EXPECT_TRUE(app::IsKeyDownNow(2));
}

}  // namespace
