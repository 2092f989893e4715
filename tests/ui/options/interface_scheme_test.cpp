// The interface colour scheme record and records kept as XML text.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "ui/options/interface_scheme.h"
#include "ui/options/option_values.h"
#include "ui/options/record_text.h"

namespace {

using namespace ui::opt;

// Saves the record into a scratch tree and flattens the tree's direct children to tag and value
// pairs in the order written, so one comparison checks names, value text and order together.
std::vector<std::pair<std::string, std::string>> Elements(BaseClass& record) {
    XmlNode tree;
    record.SaveToXml(&tree, &record, nullptr);
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < tree.ChildCount(); ++i) out.emplace_back(tree.Child(i)->GetTag(), tree.Child(i)->GetValue());
    return out;
}

TEST(InterfaceScheme, ACapturedSchemeWritesElevenElementsAndAppliesBackUnchanged) {
    // Pointers to the live globals, in the same order as the colour rows of the expected list
    // below; index i means the same colour in both.
    Argb* colours[] = {&TopBackgroundColor1, &BottomBackgroundColor1, &GridColor1, &InterfaceColor1,
                       &HeadersColor1, &FontColor1, &HeadersFontColor1, &ButtonsColor1, &HighlightColor1};
    std::vector<Argb> saved;
    for (Argb* c : colours) saved.push_back(*c);
    const bool saved3D = ControlsIn3D, savedGradient = ControlsWithGradient;
    // Nine distinct values, so two members swapped in capture or apply would show. The 32-bit sum
    // wraps: for i = 1, FF000010 + 01010101 gives 00010111, which also tests that leading zeros
    // are written.
    for (int i = 0; i < 9; ++i) *colours[i] = 0xFF000010u + uint32_t(i) * 0x01010101u;
    ControlsIn3D = true;
    ControlsWithGradient = false;

    ui::IntfWrapper scheme;
    scheme.CaptureFromInterface();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"TOP_BACKGR_COLOR", "FF000010"},
        {"BTM_BACKGR_COLOR", "00010111"},
        {"GRID_COLOR", "01020212"},
        {"INTERFACE_COLOR", "02030313"},
        {"HEADERS_COLOR", "03040414"},
        {"AppOptions::FontColor", "04050515"},
        {"AppOptions::HeadersFontColor", "05060616"},
        {"AppOptions::ButtonsColor", "06070717"},
        {"AppOptions::HighlightColor", "07080818"},
        {"AppOptions::ControlsIn3D", "true"},
        {"AppOptions::ControlsWithGradient", "false"},
    };
    EXPECT_EQ(Elements(scheme), expected);

    // Apply puts every value back and asks for a rebuild; another capture
    // of the live values gives the same record.
    for (Argb* c : colours) *c = 0;
    // Both flags get the opposite of their captured values, so a flag that apply skipped would
    // fail the checks below.
    ControlsIn3D = false;
    ControlsWithGradient = true;
    // Cleared first, so that finding it true afterwards can only come from the apply call.
    app::Frame().rebuildRequest = false;
    scheme.ApplyToInterface();
    EXPECT_TRUE(app::Frame().rebuildRequest);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(*colours[i], 0xFF000010u + uint32_t(i) * 0x01010101u) << i;
    EXPECT_TRUE(ControlsIn3D);
    EXPECT_FALSE(ControlsWithGradient);
    ui::IntfWrapper again;
    again.CaptureFromInterface();
    EXPECT_EQ(Elements(again), expected);

    // The globals outlive this test, so they are put back by hand. The checks above are EXPECTs,
    // which do not end the test, so a failed one still reaches this.
    for (int i = 0; i < 9; ++i) *colours[i] = saved[size_t(i)];
    ControlsIn3D = saved3D;
    ControlsWithGradient = savedGradient;
    app::Frame().rebuildRequest = false;
}

TEST(RecordText, ARecordGoesToTextAndBackAndAnEmptyTextOnlyResets) {
    ui::IntfWrapper scheme;
    scheme.GridColor = 0x80FF0000u;
    scheme.ControlsWithGradient = true;
    _str text;
    ui::SaveRecordToXmlText(scheme, text);
    EXPECT_NE(std::string(text.c_str()).find("<GRID_COLOR>80FF0000</GRID_COLOR>"), std::string::npos) << text.c_str();

    ui::IntfWrapper back;
    // A stale value that the source scheme was not given; the equal element lists below show that
    // loading replaced it.
    back.FontColor = 0x12345678u;
    ui::LoadRecordFromXmlText(text, back, true);
    EXPECT_EQ(Elements(back), Elements(scheme));

    // Without reset, members the text does not name keep their values; tags
    // of no member are passed over.
    _str partial;
    // Names only the grid colour, so the gradient flag must still be true from the load before.
    partial.Set("<IntfWrapper><GRID_COLOR>00000001</GRID_COLOR><Unknown>1</Unknown></IntfWrapper>");
    ui::LoadRecordFromXmlText(partial, back, false);
    EXPECT_EQ(back.GridColor, 1u);
    EXPECT_TRUE(back.ControlsWithGradient);

    // The same record is used on: without reset the empty text leaves the grid colour at 1, with
    // reset it falls to 0.
    _str empty;
    ui::LoadRecordFromXmlText(empty, back, false);
    EXPECT_EQ(back.GridColor, 1u);
    ui::LoadRecordFromXmlText(empty, back, true);
    EXPECT_EQ(back.GridColor, 0u);
    EXPECT_FALSE(back.ControlsWithGradient);
}

}  // namespace
