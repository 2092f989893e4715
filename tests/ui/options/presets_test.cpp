/*
 * Checks the preset records and their manager: default values, an XML save and load, quick-access
 * slots, tool preset paths and files, and taking the first preset. MakePreset fills a record with
 * recognisable values, which the round trip and the last test read back. The tests that write
 * files use the PresetFiles fixture for their directory. Most tests build a manager of their own,
 * but the last one works on the manager that Presets() returns, so it compares counts relative to
 * what that list already holds.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_files.h"
#include "ui/options/presets.h"

namespace {

using namespace ui;

// GoogleTest builds a new fixture object for each TEST_F, so the directory is made before the body
// and removed after it, even when a failed ASSERT leaves the body early.
struct PresetFiles : ::testing::Test {
    std::string dir = testing_support::MakeTempDir("quil_presets");
    ~PresetFiles() override { testing_support::RemoveTree(dir); }
    std::string Path(const char* name) const { return dir + "/" + name; }
};

// Returns a raw heap pointer that the tests hand to a Presets list and never delete themselves.
OnePreset* MakePreset(const char* name) {
    auto* p = new OnePreset();
    p->Name.Set(name);
    p->ShapeName.Set("#3");
    p->StripName.Set("Zigzag");
    p->Radius = 42.5f;
    // The top bit is set, so the value does not fit a positive int and is stored as a negative
    // one; the round trip casts it back to unsigned before comparing.
    p->Color = int(0x80FF4020u);
    p->Color2 = 0x01020304;
    // Row 1, column 2 of a 4 x 4 matrix stored row by row, so index 6. Element 0 stays at its
    // default of 1, which the round trip checks as well.
    p->PatternTransform[4 * 1 + 2] = 0.25f;  // "M12"
    p->MtlIndex = 2;
    p->Sets.StoreColors = true;
    p->Sets.StoreMaterial = false;
    auto* r = new OneRandomPen();
    r->Name.Set("Dots");
    p->RPens.Add(r);
    auto* pt = new paint::SplinePoint2();
    pt->SpacePos[0] = 20;
    p->SelPoints.Add(pt);
    // Taken last, after the fields are filled, because the round trip recomputes the hash from the
    // loaded record and expects this stored value.
    p->EModeHash = EditModeHash(*p);
    return p;
}

TEST(PresetRecords, FreshValues) {
    OnePreset p;
    EXPECT_FLOAT_EQ(p.InterpValue, 8.0f);
    EXPECT_EQ(p.PrimIndex, -1);
    EXPECT_EQ(p.EModeHash, 0);
    EXPECT_FALSE(p.HasExtraEOptions);
    EXPECT_TRUE(p.Sets.StoreCurrentTool);
    EXPECT_FALSE(p.Sets.StoreColors);
    EXPECT_TRUE(p.Sets.StoreFillPattern);
    // A block that was never captured does not pass the edit-mode check.
    EXPECT_NE(EditModeHash(p), p.EModeHash);
    // Member order as stored: the pattern transform row by row before the
    // fill pattern, the name first.
    EXPECT_STREQ(p.GetMemberName(0), "Name");
    // -1 marks a name that was not found, so a missing M00 fails the check that it lies after the
    // name at index 0.
    int m00 = -1, m33 = -1, filler = -1;
    for (int i = 0; i < p.GetMemberCount(); ++i) {
        const std::string n = p.GetMemberName(i);
        if (n == "M00") m00 = i;
        if (n == "M33") m33 = i;
        if (n == "Filler") filler = i;
    }
    EXPECT_GT(m00, 0);
    // The sixteen matrix elements are consecutive members, and one other member sits between M33
    // and Filler, which closes the list.
    EXPECT_EQ(m33, m00 + 15);
    EXPECT_EQ(filler, m33 + 2);
    EXPECT_EQ(filler, p.GetMemberCount() - 1);
}

TEST_F(PresetFiles, ManagerRoundTrip) {
    PresetsManager saved;
    saved.Presets.Add(MakePreset("Clay"));
    saved.Presets.Add(MakePreset("Flat"));
    saved.SetQAItem(1, 4, 77, "SOME_COMMAND");
    saved.SetQAItem(2, 0, kPresetQAAction, "Clay");
    ASSERT_TRUE(saved.Save(Path("Presets.xml").c_str()));
    const std::string text = testing_support::ReadFile(Path("Presets.xml"));
    EXPECT_LT(text.find("<Presets"), text.find("<QA"));
    EXPECT_NE(text.find("<M12>"), std::string::npos);

    PresetsManager loaded;
    ASSERT_TRUE(loaded.LoadXmlFile(Path("Presets.xml").c_str()));
    ASSERT_EQ(loaded.Presets.Count(), 2);
    const OnePreset& p = *loaded.Presets[0];
    EXPECT_STREQ(p.Name.c_str(), "Clay");
    EXPECT_STREQ(loaded.Presets[1]->Name.c_str(), "Flat");
    EXPECT_STREQ(p.ShapeName.c_str(), "#3");
    EXPECT_STREQ(p.StripName.c_str(), "Zigzag");
    EXPECT_FLOAT_EQ(p.Radius, 42.5f);
    EXPECT_EQ(unsigned(p.Color), 0x80FF4020u);
    EXPECT_EQ(p.Color2, 0x01020304);
    EXPECT_FLOAT_EQ(p.PatternTransform[6], 0.25f);
    EXPECT_FLOAT_EQ(p.PatternTransform[0], 1.0f);
    EXPECT_EQ(p.MtlIndex, 2);
    EXPECT_TRUE(p.Sets.StoreColors);
    EXPECT_FALSE(p.Sets.StoreMaterial);
    ASSERT_EQ(p.RPens.Count(), 1);
    EXPECT_STREQ(p.RPens[0]->Name.c_str(), "Dots");
    ASSERT_EQ(p.SelPoints.Count(), 1);
    EXPECT_FLOAT_EQ(p.SelPoints[0]->SpacePos[0], 20.0f);
    EXPECT_EQ(p.EModeHash, EditModeHash(p));
    ASSERT_EQ(loaded.QA.Count(), 2);
    // The item was stored in slot 0; -1 matches any slot, so page and name alone find it.
    OneQAItem* q = loaded.FindQAItem(2, -1, "Clay");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ACode, kPresetQAAction);
}

TEST(QuickAccess, OneItemPerSlot) {
    PresetsManager m;
    m.SetQAItem(1, 3, 10, "A");
    m.SetQAItem(1, 4, 11, "B");
    m.SetQAItem(2, 3, 12, "C");
    OneQAItem* again = m.SetQAItem(1, 3, 20, "D");  // occupied slot: replaced
    EXPECT_EQ(m.QA.Count(), 3);
    EXPECT_EQ(again->ACode, 20);
    EXPECT_STREQ(again->ItemName.c_str(), "D");
    EXPECT_EQ(m.FindQAItem(1, 3), again);
    EXPECT_EQ(m.FindQAItem(1, -1, "B"), m.QA[1]);
    // Slot 3 now holds "D", so asking for its former name finds nothing: slot and name must both
    // match.
    EXPECT_EQ(m.FindQAItem(1, 3, "A"), nullptr);
    EXPECT_EQ(m.FindQAItem(3, -1), nullptr);
    m.RemoveQAItems(1, 3, "X");  // another name: stays
    EXPECT_EQ(m.QA.Count(), 3);
    // With slot -1 and no name, both remaining items of page 1 go and the one on page 2 stays.
    m.RemoveQAItems(1, -1);
    ASSERT_EQ(m.QA.Count(), 1);
    EXPECT_EQ(m.QA[0]->PageID, 2);
}

// Each special character of the key becomes one underscore, so the length is kept: the 20 symbols
// in the fourth case give 20 underscores. An empty key still yields a path.
TEST(ToolPresets, PathOfKey) {
    const struct {
        const char* key;
        const char* path;
    } cases[] = {
        {"VOXTOOL_#12", "ToolsPresets/Tools/VOXTOOL__12.xml"},
        {"a/b:c", "ToolsPresets/Tools/a_b_c.xml"},
        {"..\\x", "ToolsPresets/Tools/___x.xml"},
        {"#!.,%$@*:\\/<>|\"'?&()", "ToolsPresets/Tools/____________________.xml"},
        {"PAINT_TOOL", "ToolsPresets/Tools/PAINT_TOOL.xml"},
        {"", "ToolsPresets/Tools/.xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolPresetPath(c.key), c.path) << c.key;
    // Both keys map to a_b.xml, so distinct keys can name the same file.
    EXPECT_EQ(ToolPresetPath("a.b"), ToolPresetPath("a,b"));  // shared file
}

TEST_F(PresetFiles, ToolPresetWritesItsExtraNameFirst) {
    OneToolPreset t;
    t.Name.Set("VOXTOOL_#12");
    t.ToolName.Set("VOX_SCULPT_TOOL");
    t.Depth = 3.5f;
    ASSERT_TRUE(t.SaveXmlFile(Path("t.xml").c_str()));
    const std::string text = testing_support::ReadFile(Path("t.xml"));
    const size_t first = text.find("<ToolName");
    ASSERT_NE(first, std::string::npos) << text;
    // "<Name>" cannot match inside the ToolName element, because there the bracket is followed by
    // "Tool".
    EXPECT_LT(first, text.find("<Name>"));
    OneToolPreset back;
    ASSERT_TRUE(back.LoadXmlFile(Path("t.xml").c_str()));
    EXPECT_STREQ(back.Name.c_str(), "VOXTOOL_#12");
    EXPECT_FLOAT_EQ(back.Depth, 3.5f);
}

TEST(PresetList, TakeFirstPresetMovesIt) {
    PresetsManager& m = Presets();
    // Inserted at index 0 so that it is the one taken, whatever the list held before; taking it
    // also restores the former count.
    m.Presets.Insert(0, MakePreset("Front"));
    const int before = m.Presets.Count();
    OnePreset into;
    ASSERT_TRUE(TakeFirstPreset(into));
    EXPECT_STREQ(into.Name.c_str(), "Front");
    EXPECT_FLOAT_EQ(into.Radius, 42.5f);
    EXPECT_EQ(m.Presets.Count(), before - 1);
}

}  // namespace
