// The measure tool (measuring on the surface, its record, its members) and
// the length units with the formatter.

#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/user_data_folder.h"
#include "ClassEngine/baseclass.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "app/frame/paint_room_state.h"
#include "paint/tools/length_units.h"
#include "paint/tools/length_units.h"
#include "paint/tools/measure_tool.h"
#include "paint/tools/register_tools.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "tests/support/temp_files.h"

namespace {

// The tool, the pen scales and the scene hit are global, so Restore runs both before and after
// each test. Tests feed a hit and the pen state, call ProcessInput, and read the points and the
// length from the tool.
class MeasureTest : public ::testing::Test {
protected:
    void SetUp() override { Restore(); }
    void TearDown() override {
        Restore();
        scene::AppScene.PenHit = {};
        scene::AppScene.DisplayScale = savedScale;
        app::Frame().penDown = false;
    }
    // The last units are set equal to the current ones, so that UpdateMeasureScale sees no change
    // and leaves the scale of 1 alone.
    static void Restore() {
        paint::MeasureTool& t = paint::GetMeasureTool();
        t.sceneUnits = t.displayUnits = t.lastSceneUnits = t.lastDisplayUnits = paint::kDefaultUnit;
        t.Length = 0;
        paint::GeneralPen::MeasureScale = 1.0f;
        paint::GeneralPen::UnitsScale = 1.0f;
    }
    // The point is given in display coordinates; the tool divides it by DisplayScale.
    void Hit(float x, float y, float z) {
        scene::AppScene.PenHit.Hit = 1;
        scene::AppScene.PenHit.Point = comms::cVec3(x, y, z);
    }
    // Read when the fixture is constructed, before a test can change the scale.
    float savedScale = scene::AppScene.DisplayScale;
    testing_support::TempUserDataFolder userData;  // the ring offset cache goes to its "Temp/"
};

TEST_F(MeasureTest, UnitListAndMeasureScale) {
    paint::MeasureTool& t = paint::GetMeasureTool();
    Enumerator* list = EnumeratorRegistry::GetOrCreate("METRICS");
    ASSERT_EQ(list->GetCount(), 8);
    EXPECT_STREQ(list->GetName(4), "FOOTS");
    EXPECT_EQ(list->GetValue(7), 7);

    t.sceneUnits = 1;    // millimetres
    t.displayUnits = 5;  // inches
    t.UpdateMeasureScale();
    // The factor goes through metres: 39.36996 inches per metre over 1000 millimetres per metre,
    // about 0.0394 inches per millimetre.
    EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 39.36996f / 1000.0f);
    EXPECT_STREQ(paint::UnitName(), "in");

    // Unchanged units leave a scale set elsewhere alone.
    paint::GeneralPen::MeasureScale = 3.0f;
    t.UpdateMeasureScale();
    // The previous call recorded the units as the last ones, so the scale is derived only when one
    // of them changes.
    EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 3.0f);

    t.displayUnits = 99;  // outside the list: the default unit
    EXPECT_STREQ(paint::UnitName(), "mm");
}

TEST_F(MeasureTest, FormatLengthPicksThePrecisionBySize) {
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.000001f, "0.000001mm"}, {0.00005f, "0.0000500mm"}, {0.0005f, "0.000500mm"},
        {-0.004f, "-0.00400mm"},   {0.5f, "0.5000mm"},        {5.0f, "5.000mm"},
        {50.0f, "50.00mm"},        {500.0f, "500.0mm"},       {1234.56f, "1234mm"},
        {-1234.56f, "-1234mm"},    {0.0f, "0.000000mm"},
    };
    // From 0.5 to 500 four significant digits are kept. From 1000 on the decimals are cut off, not
    // rounded: 1234.56 gives 1234.
    for (const Case& c : cases) EXPECT_STREQ(paint::FormatLength(c.value, 0), c.text) << c.value;

    // Both scales apply; four slots keep four results.
    paint::GeneralPen::MeasureScale = 2.0f;
    // Together a factor of 20: 0.025 becomes 0.5 and 100 becomes 2000, each with the precision of
    // the scaled value.
    paint::GeneralPen::UnitsScale = 10.0f;
    const char* a = paint::FormatLength(0.025f, 0);
    const char* b = paint::FormatLength(1.0f, 1);
    const char* c = paint::FormatLength(3.0f, 2);
    const char* d = paint::FormatLength(100.0f, 3);
    EXPECT_STREQ(a, "0.5000mm");
    EXPECT_STREQ(b, "20.00mm");
    EXPECT_STREQ(c, "60.00mm");
    EXPECT_STREQ(d, "2000mm");
    // Slot 4 is slot 0 again and overwrites the text behind a, so this has to follow the
    // comparisons above.
    EXPECT_EQ(paint::FormatLength(1.0f, 4), a);  // slots wrap

    // Values beyond the integer range are not printed as a wrapped integer.
    const std::string huge = paint::FormatLength(1e30f, 0);
    // 1e30 does not fit an int; a minus sign would betray a failed conversion.
    EXPECT_EQ(huge.find('-'), std::string::npos);
    EXPECT_NE(huge.find("mm"), std::string::npos);
}

TEST_F(MeasureTest, MeasuresFromTheFirstPointWhilePressed) {
    paint::MeasureTool& t = paint::GetMeasureTool();
    scene::AppScene.DisplayScale = 2.0f;
    t.displayUnits = 2;  // centimetres per millimetre: scale 0.1
    app::Frame().penDown = false;
    // The tool also takes a mouse stroke as pressed, so both flags must be off for the first point
    // to follow the cursor.
    app::PaintRoom().strokeActive = false;  // no mouse stroke either
    Hit(2, 4, 6);
    t.ProcessInput();
    // A display scale of 2 turns the hit (2, 4, 6) into (1, 2, 3).
    EXPECT_FLOAT_EQ(t.firstPoint[0], 1.0f);
    EXPECT_FLOAT_EQ(t.firstPoint[2], 3.0f);
    EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 0.1f);

    app::Frame().penDown = true;
    Hit(8, 12, 6);  // (4, 6, 3) in scene units: 5 away
    t.ProcessInput();
    // From (1, 2, 3) to (4, 6, 3) is sqrt(9 + 16) = 5 millimetres, times 0.1 gives 0.5
    // centimetres.
    EXPECT_FLOAT_EQ(t.Length, 0.5f);
    EXPECT_FLOAT_EQ(t.firstPoint[0], 1.0f);

    // A frame without a hit changes nothing.
    scene::AppScene.PenHit.Hit = 0;
    scene::AppScene.PenHit.Point = comms::cVec3(100, 100, 100);
    t.ProcessInput();
    // Still 8 / 2 from the last valid hit, not 50 from the point set without one.
    EXPECT_FLOAT_EQ(t.secondPoint[0], 4.0f);

    // Released: the length stays, the first point follows the cursor again.
    app::Frame().penDown = false;
    Hit(20, 20, 20);
    t.ProcessInput();
    EXPECT_FLOAT_EQ(t.Length, 0.5f);
    EXPECT_FLOAT_EQ(t.firstPoint[0], 10.0f);
}

TEST_F(MeasureTest, ToolRecordRoundTripsAndRefusesBadUnits) {
    paint::MeasureTool& t = paint::GetMeasureTool();
    t.sceneUnits = 3;
    t.displayUnits = 6;
    paint::GeneralPen::MeasureScale = 0.25f;
    MemoryBinStream s;
    t.WriteSceneChunk(&s);
    // Four 32-bit words: version, scale as float bits, scene units, display units.
    ASSERT_EQ(s.Size(), 16);
    uint32_t words[4];
    std::memcpy(words, s.Data(), 16);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[2], 3u);
    EXPECT_EQ(words[3], 6u);

    // Back to defaults, so that the values checked next can only come from the stream.
    Restore();
    s.SetReadPos(0);
    t.ReadSceneChunk(&s);
    EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 0.25f);
    EXPECT_EQ(t.sceneUnits, 3);
    EXPECT_EQ(t.displayUnits, 6);
    // The last units are loaded as well; otherwise the next UpdateMeasureScale would see a change
    // and replace the stored scale.
    EXPECT_EQ(t.lastSceneUnits, 3);
    EXPECT_EQ(t.lastDisplayUnits, 6);

    // Each record is read into restored defaults, so a field that is not taken shows its default
    // value.
    auto read = [&](std::initializer_list<uint32_t> record) {
        Restore();
        MemoryBinStream m;
        for (uint32_t w : record) m.WriteDWORD(int(w));
        m.SetReadPos(0);
        t.ReadSceneChunk(&m);
    };
    const uint32_t half = 0x3F000000;  // 0.5f
    read({1, half, 4, 4});             // version 1: the scale only
    EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 0.5f);
    EXPECT_EQ(t.sceneUnits, paint::kDefaultUnit);
    read({3, half, 4, 4});  // unknown version: nothing
    EXPECT_FLOAT_EQ(paint::GeneralPen::MeasureScale, 1.0f);
    // One value on each side of the range: 0xFFFFFFFF is -1 as an int, and 8 is one past the last
    // index, 7.
    read({2, half, 0xFFFFFFFF, 8});  // units outside the list are not taken
    EXPECT_EQ(t.sceneUnits, paint::kDefaultUnit);
    EXPECT_EQ(t.displayUnits, paint::kDefaultUnit);
    read({2});  // cut short: zeros read, metres
    EXPECT_EQ(t.sceneUnits, 0);
}

TEST_F(MeasureTest, RegisteredWithItsMembersAndTheStatusLineFormatter) {
    paint::MeasureTool& t = paint::GetMeasureTool();
    EXPECT_STREQ(t.GetClassName(), "MeasureTool");
    EXPECT_EQ(t.GetSceneChunkTag(), 0u);
    EXPECT_EQ(t.GetIcon().index, 20);
    EXPECT_FALSE(t.AllowsAreaStrokes());
    const char* names[] = {"SrcValues", "DstValues", "GeneralPen::MeasureScale", "UnitsScale", "Length"};
    // Fatal, because the loop below indexes the five names by member number.
    ASSERT_EQ(t.GetMemberCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(t.GetMemberName(i), names[i]);

    const std::string dir = testing_support::MakeTempDir("quil_measure");
    char oldDir[4096] = {};
    ASSERT_TRUE(getcwd(oldDir, sizeof oldDir));
    ASSERT_EQ(chdir(dir.c_str()), 0);  // start-up caches go to "Temp/"
    paint::ResetToolRegistryForTests();
    paint::RegisterAllTools();
    // The old directory is restored before the temporary one is removed, so the process never
    // stays in a deleted directory.
    EXPECT_EQ(chdir(oldDir), 0);
    testing_support::RemoveTree(dir);
    // The registry must hold the same object that GetMeasureTool returns, not a second instance.
    EXPECT_EQ(paint::FindToolByName("MeasureTool"), &t);
    t.OnActivate();
    EXPECT_EQ(paint::GetActiveTool(), &t);
    t.OnDeactivate();
    paint::ResetToolRegistryForTests();

    // Formatting still works with the registry emptied, so it does not need the tool to be
    // registered.
    EXPECT_STREQ(paint::FormatLength(0.5f, 1), "0.5000mm");
}

}  // namespace
