/*
 * Pins down how pen shapes behave: their defaults, depth and colour, the member table behind the
 * settings XML, the focal shift and the radial profiles. A shape combines members of its own with
 * globals shared by all pens, so the fixture sets those globals before each test and resets them
 * after it. A derived pen replaces the depth, and the base class builds colour, factors and
 * clipping on top of it. Class name, member record and factory stay those of the base, so a saved
 * pen of any kind tested here reads back as a plain BasicPenShape.
 */
#include "paint/pens/pen_shape.h"

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/slider_range.h"
#include "ClassEngine/xmlnode.h"
#include "ui/options/option_values.h"
#include "paint/strokes/frame_stroke.h"
#include "tests/support/recording_hooks.h"

namespace paint {
namespace {

// The pen values the shapes read: the general pen's, in the options.
float& g_focalShift = ui::opt::GeneralPen.FocalShift;
// These are references, so writing to them changes the option itself, and restoring the whole
// GeneralPen struct in TearDown restores them too.
float& g_penRadius = ui::opt::GeneralPen.PenRadius;

// Keeps the shared pen state as it was.
class PenShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole struct is copied before the two values are overwritten, so options that a test
        // does not touch are kept as well.
        savedPen_ = ui::opt::GeneralPen;
        g_focalShift = 0;
        g_penRadius = 5;
        PenRotation = 0.0f;
        SharpShapeForAll = false;
        FadeOnEdge = false;
        CurrentPen = CurrentStrip = nullptr;
    }
    void TearDown() override {
        ui::opt::GeneralPen = savedPen_;
        PenRotation = 0.0f;
        SharpShapeForAll = false;
        FadeOnEdge = false;
        // A test may point CurrentPen at a local shape, which is gone by now; the pointer must not
        // reach the next test.
        CurrentPen = CurrentStrip = nullptr;
    }

private:
    ui::opt::GeneralPenOptions savedPen_;
};

// A shape that replaces only Depth (as the radial pens do); its depth also
// depends on the level of detail, to show which callers pass 0.
class ConeShape : public BasicPenShape {
public:
    float Depth(float x, float y, float lod) override {
        // The lod is added after the clamp, so it shows in the result even beyond the rim, where
        // the cone itself is 0.
        return std::fmax(0.0f, 1.0f - std::sqrt(x * x + y * y)) + lod;
    }
};

std::string Xml(BasicPenShape& shape) {
    _str text;
    shape.SaveXmlToString(&text);
    // The characters are copied into the returned std::string before text is destroyed.
    return text.c_str();
}

void LoadXml(BasicPenShape& shape, const std::string& xml) {
    _str text(xml.c_str());
    shape.LoadXmlFromString(&text);
}

// Entry 0 is the tag of the record itself, and the members follow in the order they were written,
// so one comparison checks the class name, the set of members and their order.
std::vector<std::string> SavedNames(BasicPenShape& shape) {
    XmlNode node;
    shape.SaveToXml(&node, &shape, nullptr);
    std::vector<std::string> names{node.GetTag()};
    for (int i = 0; i < node.ChildCount(); ++i) names.push_back(node.Child(i)->GetTag());
    return names;
}

// The marker keeps an absent element apart from one that is there with an empty value.
std::string SavedValue(BasicPenShape& shape, const char* member) {
    XmlNode node;
    shape.SaveToXml(&node, &shape, nullptr);
    XmlNode* child = node.FindChild(member);
    return child ? child->GetValue() : "<missing>";
}

// Constructs a shape without touching it and checks each default, then the base versions of the
// virtual methods. The depth is 1 at any point and level of detail; only the Clipped variants know
// the square from -1 to 1.
TEST_F(PenShapeTest, FreshShapeIsAWhiteStampOfDepthOne) {
    BasicPenShape s;
    EXPECT_EQ(s.DepthPreviewTexture, -1);
    EXPECT_EQ(s.ColorPreviewTexture, -1);
    EXPECT_FLOAT_EQ(s.ZeroPressureRadius, 0.15f);
    EXPECT_FLOAT_EQ(s.DepthModulator, 1.0f);
    EXPECT_FLOAT_EQ(s.Spacing, 1.0f);
    for (float v : {s.RotationAmplitude, s.RadiusVariation, s.DepthVariation, s.OpacityVariation, s.HueJitter,
                    s.BrightJitter, s.SaturationJitter, s.Jitter})
        EXPECT_EQ(v, 0.0f);
    for (bool b : {s.JitterDependsOnPressure, s.OpacityVariationDependsOnPressure, s.DepthVariationDependsOnPressure,
                   s.RadiusVariationDependsOnPressure, s.RotationAmplitudeDependsOnPressure, s.RandomFlipX,
                   s.RandomFlipY, s.DrawBySpots, s.RotateAlongMotion, s.SkipEraser, s.SharpShape,
                   s.KeepColorAlongStroke, s.UseSpacing})
        EXPECT_FALSE(b);

    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {0.7f, -0.7f}, {5.0f, 3.0f}}) EXPECT_EQ(s.Depth(x, y, 2.5f), 1.0f);
    // The bounds are inclusive: 1 is still inside on both axes, and 1.0001 on either one gives 0.
    EXPECT_EQ(s.ClippedDepth(1.0f, 1.0f), 1.0f);
    EXPECT_EQ(s.ClippedDepth(-1.0f, -1.0f), 1.0f);
    EXPECT_EQ(s.ClippedDepth(1.0001f, 0.0f), 0.0f);
    EXPECT_EQ(s.ClippedDepth(0.0f, -1.0001f), 0.0f);
    // NaN fails every comparison, so it gives 0 only as long as the code asks whether the point is
    // inside. A test for being outside, such as x > 1, would let it through.
    EXPECT_EQ(s.ClippedDepth(NAN, 0.0f), 0.0f);

    // The buffer starts at 9, a value no result has, so an element left unwritten would show.
    float c[4] = {9, 9, 9, 9};
    EXPECT_EQ(s.ClippedColor(c, 0.0f, 2.0f), c);
    // Outside the square only the coverage drops to 0; the colour stays white. Color itself does
    // not clip, as the call at (3, 3) shows.
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 0}));
    s.ClippedColor(c, 0.5f, 0.5f);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 1}));
    s.Color(c, 3.0f, 3.0f);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 1}));

    float f[4] = {9, 9, 9, 9};
    s.ColorAndSpecular(0.2f, 0.1f, c, f, 3.0f);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1, 1, 1, 1}));
    // The first factor is the depth, here 1 all over; the other three are constant for this shape.
    EXPECT_EQ(std::vector<float>(f, f + 4), (std::vector<float>{1, 1, 0, 0}));

    // Starting from 5 shows that the zeros are really written. The aspect is 1 nevertheless, not
    // the undefined 0 / 0 of the two sizes.
    float w = 5, h = 5;
    s.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s.GetAspect(), 1.0f);
    EXPECT_EQ(s.EdgeDistance(0.0f, 0.0f), 1000.0f);
    EXPECT_EQ(s.GetDepthPreview(), -1);
    EXPECT_EQ(s.GetColorPreview(), -1);
    // Nothing is asserted for these three calls; they only have to return on a shape without any
    // data.
    s.LoadItemData();
    s.FreeItemData();
    s.DeleteItemFiles();
}

TEST_F(PenShapeTest, DerivedDepthDrivesColourFactorsAndClippingAtLevelZero) {
    ConeShape s;
    float c[4], f[4];
    // The depth at 0.6 is 1 - 0.6 = 0.4. Had the 7 been passed on, it would be 7.4. The same depth
    // becomes the first factor and the alpha of the colour, while red stays 1.
    s.ColorAndSpecular(0.6f, 0.0f, c, f, 7.0f);  // the lod is not passed on
    EXPECT_FLOAT_EQ(f[0], s.Depth(0.6f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(f[0], 0.4f);
    EXPECT_FLOAT_EQ(c[3], 0.4f);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(f[1], 1.0f);
    EXPECT_EQ(f[2], 0.0f);
    s.Color(c, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    EXPECT_FLOAT_EQ(s.ClippedDepth(0.0f, 0.25f), 0.75f);
    EXPECT_EQ(s.ClippedDepth(-1.5f, 0.0f), 0.0f);
    s.ClippedColor(c, 0.0f, 0.75f);
    EXPECT_FLOAT_EQ(c[3], 0.25f);
}

TEST_F(PenShapeTest, ResetClearsFadeOnEdgeAndKeepsTheOtherSharedSettings) {
    // The shared settings are changed before the shape exists, because it is the constructor that
    // is being checked here.
    PenRotation = 1.25f;
    SharpShapeForAll = true;
    FadeOnEdge = true;
    BasicPenShape a;
    EXPECT_FALSE(FadeOnEdge);
    EXPECT_EQ(PenRotation, 1.25f);
    EXPECT_TRUE(SharpShapeForAll);

    a.Jitter = 1.5f;
    a.Spacing = 8.0f;
    a.SkipEraser = true;
    // The preview handle is not part of the saved settings, but a reset covers it too and sets it
    // back to -1.
    a.DepthPreviewTexture = 12;
    FadeOnEdge = true;
    ConeShape other;  // constructing any pen resets the shared flag
    EXPECT_FALSE(FadeOnEdge);
    FadeOnEdge = true;
    a.ResetMembers(&a);
    EXPECT_FALSE(FadeOnEdge);
    EXPECT_EQ(a.Jitter, 0.0f);
    EXPECT_EQ(a.Spacing, 1.0f);
    EXPECT_FALSE(a.SkipEraser);
    EXPECT_EQ(a.DepthPreviewTexture, -1);
    EXPECT_EQ(PenRotation, 1.25f);
    EXPECT_TRUE(SharpShapeForAll);
}

TEST_F(PenShapeTest, MemberTableOrderKindsRangesAndFlags) {
    // The hooks must be in place before RegisterMembers runs, so that any message box it raises is
    // recorded for the search at the end.
    testing_support::RecordingHooks hooks;
    BasicPenShape s;
    s.RegisterMembers();
    ClassRecord* record = s.GetClassRecord();
    ASSERT_NE(record, nullptr);

    struct Row {
        const char* name;
        const char* handler;
        // The range fields have a meaning for sliders only. Other rows leave them at their
        // defaults, and the loop does not read them.
        float minimum = 0, maximum = 0, factor = 1;
        bool reciprocal = false;
    };
    // The order is part of the check: the loop compares by index, the tests after it use entries
    // 0, 1, 29 and 31, and the XML lists its elements in the same order. A member added in the
    // middle shifts all of these.
    const std::vector<Row> rows = {
        {"GeneralPen::PenRotation", "CtrlFSlider", -3.1415927f, 3.1415927f, 57.29578f},
        {"ZeroPressureRadius", "CtrlFSlider", 0, 2},
        {"DepthModulator", "CtrlFSlider", 0, 2},
        {"2", "Delimiter"},
        {"RotationAmplitudeDependsOnPressure", "_bool"},
        {"RotationAmplitude", "CtrlFSlider", 0, 360},
        {"2", "Delimiter"},
        {"RadiusVariationDependsOnPressure", "_bool"},
        {"RadiusVariation", "CtrlFSlider", 0, 100},
        {"2", "Delimiter"},
        {"DepthVariationDependsOnPressure", "_bool"},
        {"DepthVariation", "CtrlFSlider", 0, 100},
        {"2", "Delimiter"},
        {"OpacityVariationDependsOnPressure", "_bool"},
        {"OpacityVariation", "CtrlFSlider", 0, 100},
        {"2", "Delimiter"},
        {"JitterDependsOnPressure", "_bool"},
        {"Jitter", "CtrlFSlider", 0, 2},
        {"HueJitter", "CtrlFSlider", 0, 360},
        {"BrightJitter", "CtrlFSlider", 0, 100},
        {"SaturationJitter", "CtrlFSlider", 0, 100},
        {"KeepColorAlongStroke", "_bool"},
        {"RandomFlipX", "_bool"},
        {"RandomFlipY", "_bool"},
        {"DrawBySpots", "_bool"},
        {"RotateAlongMotion", "_bool"},
        {"SkipEraser", "_bool"},
        {"SharpShape", "_bool"},
        {"SharpShapeForAll", "_bool"},
        {"FadeOnEdge", "_bool"},
        {"UseSpacing", "_bool"},
        {"Spacing", "CtrlFSlider", 0.25f, 100, 100, true},
    };
    // The loop asks the record for one entry per row, so a different count has to end the test
    // here.
    ASSERT_EQ(record->MemberCount(), int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        SCOPED_TRACE(rows[i].name);
        MemberEntry* e = record->Member(i);
        EXPECT_STREQ(e->name, rows[i].name);
        EXPECT_STREQ(e->handler->GetClassName(), rows[i].handler);
        EXPECT_EQ(e->mask, -1);
        const std::string name = rows[i].name;
        // Both kinds are static, but only delimiters are left out of the file. The three shared
        // settings are therefore saved with each shape although they live outside it.
        const bool shared = name == "GeneralPen::PenRotation" || name == "SharpShapeForAll" || name == "FadeOnEdge";
        const bool delimiter = name == "2";
        EXPECT_EQ(e->isStatic != 0, shared || delimiter);
        EXPECT_EQ(e->noSave != 0, delimiter);
        // The handler name decides what extra points to, so the cast below is valid only under
        // this check.
        if (std::string(rows[i].handler) == "CtrlFSlider") {
            auto* range = static_cast<FloatSliderRange*>(e->extra);
            ASSERT_NE(range, nullptr);
            EXPECT_FLOAT_EQ(range->minimum, rows[i].minimum);
            EXPECT_FLOAT_EQ(range->maximum, rows[i].maximum);
            EXPECT_FLOAT_EQ(range->scale, rows[i].factor);
            // Spacing is the one slider with this flag: its display divides the factor by the
            // value instead of multiplying.
            EXPECT_EQ(range->flag != 0, rows[i].reciprocal);
        }
    }
    // Static entries point at the shared storage, the others into the shape.
    EXPECT_EQ(record->Member(0)->AddressIn(&s), &PenRotation);
    EXPECT_EQ(record->Member(29)->AddressIn(&s), &FadeOnEdge);
    EXPECT_EQ(record->Member(31)->AddressIn(&s), &s.Spacing);
    EXPECT_EQ(record->Member(1)->AddressIn(&s), &s.ZeroPressureRadius);

    // Display of the two special sliders: degrees, and the inverted spacing.
    auto* rotation = static_cast<FloatSliderRange*>(record->Member(0)->extra);
    // The factor is degrees per radian, so 90 on the slider is stored as 90 / 57.29578, about half
    // of pi.
    EXPECT_FLOAT_EQ(90.0f / rotation->scale, 1.5707964f);
    auto* spacing = static_cast<FloatSliderRange*>(record->Member(31)->extra);
    // The display runs against the stored value: the smallest spacing, 0.25, shows as 100 / 0.25 =
    // 400 and the largest, 100, shows as 1.
    EXPECT_FLOAT_EQ(spacing->scale / 0.25f, 400.0f);
    EXPECT_FLOAT_EQ(spacing->scale / 100.0f, 1.0f);

    for (const auto& box : hooks.boxes) EXPECT_EQ(box.text.find("Incompartible"), std::string::npos) << box.text;
}

TEST_F(PenShapeTest, SettingsXmlHasOneElementPerMemberUnderTheBaseName) {
    BasicPenShape s;
    const std::vector<std::string> names = SavedNames(s);
    const std::vector<std::string> expected = {"BasicPenShape",
                                               "GeneralPen::PenRotation",
                                               "ZeroPressureRadius",
                                               "DepthModulator",
                                               "RotationAmplitudeDependsOnPressure",
                                               "RotationAmplitude",
                                               "RadiusVariationDependsOnPressure",
                                               "RadiusVariation",
                                               "DepthVariationDependsOnPressure",
                                               "DepthVariation",
                                               "OpacityVariationDependsOnPressure",
                                               "OpacityVariation",
                                               "JitterDependsOnPressure",
                                               "Jitter",
                                               "HueJitter",
                                               "BrightJitter",
                                               "SaturationJitter",
                                               "KeepColorAlongStroke",
                                               "RandomFlipX",
                                               "RandomFlipY",
                                               "DrawBySpots",
                                               "RotateAlongMotion",
                                               "SkipEraser",
                                               "SharpShape",
                                               "SharpShapeForAll",
                                               "FadeOnEdge",
                                               "UseSpacing",
                                               "Spacing"};
    // The table has 32 entries. The 5 delimiters are not saved, which leaves 27 elements after the
    // class name.
    EXPECT_EQ(names, expected);
    // Floats are written with six decimals and flags as words. The number of decimals limits how
    // exactly a value survives a round trip.
    EXPECT_EQ(SavedValue(s, "ZeroPressureRadius"), "0.150000");
    EXPECT_EQ(SavedValue(s, "DepthModulator"), "1.000000");
    EXPECT_EQ(SavedValue(s, "Spacing"), "1.000000");
    EXPECT_EQ(SavedValue(s, "GeneralPen::PenRotation"), "0.000000");
    EXPECT_EQ(SavedValue(s, "SkipEraser"), "false");

    // A derived shape writes the same record.
    ConeShape cone;
    EXPECT_EQ(SavedNames(cone), expected);
}

TEST_F(PenShapeTest, SettingsRoundTripIncludingTheSharedMembers) {
    BasicPenShape a;
    a.ZeroPressureRadius = 0.5f;
    a.DepthModulator = 1.75f;
    a.RotationAmplitude = 90.0f;
    a.RadiusVariation = 33.0f;
    a.Jitter = 1.25f;
    a.HueJitter = 180.0f;
    a.JitterDependsOnPressure = true;
    a.RandomFlipY = true;
    a.UseSpacing = true;
    a.Spacing = 0.25f;
    // With six decimals this is saved as 1.570796, so the value read back is compared with a
    // tolerance of 1e-6.
    PenRotation = 1.5707964f;
    SharpShapeForAll = true;
    FadeOnEdge = true;
    const std::string xml = Xml(a);

    // The globals must move away from the saved values first; otherwise the checks after loading
    // would pass without the record being read.
    PenRotation = 0.0f;
    SharpShapeForAll = false;
    BasicPenShape b;  // clears FadeOnEdge
    EXPECT_FALSE(FadeOnEdge);
    LoadXml(b, xml);
    EXPECT_FLOAT_EQ(b.ZeroPressureRadius, 0.5f);
    EXPECT_FLOAT_EQ(b.DepthModulator, 1.75f);
    EXPECT_FLOAT_EQ(b.RotationAmplitude, 90.0f);
    EXPECT_FLOAT_EQ(b.RadiusVariation, 33.0f);
    EXPECT_FLOAT_EQ(b.Jitter, 1.25f);
    EXPECT_FLOAT_EQ(b.HueJitter, 180.0f);
    EXPECT_TRUE(b.JitterDependsOnPressure);
    EXPECT_TRUE(b.RandomFlipY);
    EXPECT_FALSE(b.RandomFlipX);
    EXPECT_TRUE(b.UseSpacing);
    EXPECT_FLOAT_EQ(b.Spacing, 0.25f);
    // The shared members take the value of the record read last.
    EXPECT_NEAR(PenRotation, 1.5707964f, 1e-6f);
    EXPECT_TRUE(SharpShapeForAll);
    EXPECT_TRUE(FadeOnEdge);
    // The rounding happens only once: 1.570796 prints as itself again, so a second save gives the
    // same text.
    EXPECT_EQ(Xml(b), xml);

    // Members missing from a record keep their values; the preview handles
    // are not part of it.
    b.DepthPreviewTexture = 4;
    LoadXml(b, "<BasicPenShape>\n <Jitter>0.5</Jitter>\n</BasicPenShape>\n");
    EXPECT_FLOAT_EQ(b.Jitter, 0.5f);
    // This is the value from the load before, not the default of 1, so a load does not reset the
    // shape first.
    EXPECT_FLOAT_EQ(b.Spacing, 0.25f);
    EXPECT_EQ(b.DepthPreviewTexture, 4);
    EXPECT_EQ(xml.find("PreviewTexture"), std::string::npos);
}

TEST_F(PenShapeTest, FactoryCopiesOfAnyPenArePlainBaseShapes) {
    ConeShape cone;
    // ConeShape brings no class name, record or factory of its own, so all three come from the
    // base.
    EXPECT_STREQ(cone.GetClassName(), "BasicPenShape");
    EXPECT_EQ(cone.GetClassRecord(), BasicPenShape().GetClassRecord());
    BaseClass* copy = cone.CreateInstance();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(typeid(*copy), typeid(BasicPenShape));
    // At 0.9 the cone would give 0.1. The copy gives 1, so the override of Depth is not carried
    // over.
    EXPECT_EQ(static_cast<BasicPenShape*>(copy)->Depth(0.9f, 0.0f, 0.0f), 1.0f);
    // CreateInstance hands over ownership, so the caller deletes what it gets.
    delete copy;

    // The result is not used; the call comes before the lookup so that the class is registered by
    // then.
    GetTypeHandler<BasicPenShape>();
    BaseClass* prototype = ClassRegistry::FindPrototype("BasicPenShape");
    ASSERT_NE(prototype, nullptr);
    cone.Jitter = 0.75f;
    BaseClass* made = prototype->CreateInstance();
    auto* plain = dynamic_cast<BasicPenShape*>(made);
    ASSERT_NE(plain, nullptr);
    // The settings travel through the XML, so the Jitter survives although the kind of pen does
    // not.
    LoadXml(*plain, Xml(cone));
    EXPECT_FLOAT_EQ(plain->Jitter, 0.75f);
    EXPECT_EQ(typeid(*made), typeid(BasicPenShape));
    delete made;
}

TEST_F(PenShapeTest, FocalShiftWarp) {
    // The expected radii follow r^(1 + shift), with the shift held to -1 to 1 and a negative r
    // returned as it is. For example, shift -0.5 and r 0.25 give 0.25^0.5 = 0.5, and shift 3
    // counts as 1 and gives 0.5^2 = 0.25.
    struct Case {
        float shift;  // NaN: the option is not there
        float r;
        float expectedR;
    };
    const Case cases[] = {
        {NAN, 0.5f, 0.5f},        // no option answer: no warp
        {0.0f, 0.5f, 0.5f},       // no shift
        {1.0f, 0.5f, 0.25f},      // r^2
        {-0.5f, 0.25f, 0.5f},     // r^0.5
        {0.5f, 1.0f, 1.0f},       // the edge stays
        {0.5f, 0.0f, 0.0f},       // the centre stays
        {-1.0f, 0.3f, 1.0f},      // r^0: everything at the edge
        {3.0f, 0.5f, 0.25f},      // beyond the option's range: taken as 1
        {-4.0f, 0.3f, 1.0f},      // beyond the range the other way: taken as -1
        {0.5f, -0.25f, -0.25f},   // a negative radius is left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << " r " << c.r);
        g_focalShift = c.shift;
        float r = c.r;
        ApplyFocalShift(r);
        EXPECT_FLOAT_EQ(r, c.expectedR);
    }

    g_focalShift = 1.0f;
    float x = 0.3f, y = 0.4f;  // r = 0.5 -> 0.25, direction kept
    ApplyFocalShiftXY(x, y);
    EXPECT_FLOAT_EQ(x, 0.15f);
    EXPECT_FLOAT_EQ(y, 0.2f);
    x = 0.0f, y = 0.0f;  // the centre has no direction: unchanged, no NaN
    ApplyFocalShiftXY(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    g_focalShift = -1.0f;
    // The distance is 0.1 and 0.1^0 = 1, so both coordinates grow by a factor of 10 and keep their
    // signs.
    x = -0.06f, y = 0.08f;  // onto the unit circle
    ApplyFocalShiftXY(x, y);
    EXPECT_FLOAT_EQ(x, -0.6f);
    EXPECT_FLOAT_EQ(y, 0.8f);
    g_focalShift = 0.0f;
    x = 0.3f, y = -0.9f;
    ApplyFocalShiftXY(x, y);
    // The comparison is exact: without a shift the coordinates must come back untouched, not
    // recomputed through a square root and a power.
    EXPECT_EQ(x, 0.3f);
    EXPECT_EQ(y, -0.9f);
    g_focalShift = NAN;
    ApplyFocalShiftXY(x, y);
    EXPECT_EQ(x, 0.3f);
    float r = 0.5f;
    ApplyFocalShift(r);
    EXPECT_EQ(r, 0.5f);
}

TEST_F(PenShapeTest, TheFrameReadsAnswerFromTheCurrentPen) {
    PenShapeRadius radius;
    // The start values differ from what the pen holds below, so the checks can tell a written
    // result from one left alone. follows starts as true, for example, and has to become false.
    float amount = 7, s = 7, t = 7, r = 7;
    bool follows = true;
    // Without a current pen each read reports false instead of reading through the null pointer.
    EXPECT_FALSE(GetPenShapeRadius(&radius));
    EXPECT_FALSE(PenJitter(&amount, &follows));
    EXPECT_FALSE(PenPattern(&r, &s, &t));

    BasicPenShape pen;
    pen.ZeroPressureRadius = 0.4f;
    pen.RadiusVariation = 20.0f;
    pen.RadiusVariationDependsOnPressure = true;
    pen.Jitter = 0.8f;
    pen.JitterDependsOnPressure = false;
    CurrentPen = &pen;
    g_penRadius = 3.0f;
    ASSERT_TRUE(GetPenShapeRadius(&radius));
    EXPECT_FLOAT_EQ(radius.minRadiusFraction, 0.4f);
    EXPECT_FLOAT_EQ(radius.radiusJitter, 20.0f);
    EXPECT_TRUE(radius.jitterFollowsPressure);
    ASSERT_TRUE(PenJitter(&amount, &follows));
    EXPECT_FLOAT_EQ(amount, 0.8f);
    EXPECT_FALSE(follows);
    ASSERT_TRUE(PenPattern(&r, &s, &t));
    // The pattern radius comes from the general pen's option, which was set to 3 above, not from a
    // member of the shape.
    EXPECT_FLOAT_EQ(r, 3.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(t, 0.0f);
}

// The six profiles at the table radii, with the focal shift 0, 1 and -1. The
// expected values are the profiles worked by hand at r (shift 0) and at r^2
// (shift 1); shift -1 maps every point to r = 1, where every profile is 0.
TEST_F(PenShapeTest, RadialProfiles) {
    SimplePen simple;
    ConePen cone;
    SharpPen sharp;
    SpherePen sphere;
    VolcanoPen volcano;
    PlanePen plane;
    struct Row {
        const char* name;
        // Only points to one of the locals above, which outlive the table.
        RadialPenShape* pen;
        float at[6];  // r = 0, 0.5, 0.75, 0.875, 0.999, 1
    };
    const float radii[6] = {0.0f, 0.5f, 0.75f, 0.875f, 0.999f, 1.0f};
    // The values fit short formulas. Simple is (1 - r^2)^2, so 0.5 gives 0.75^2 = 0.5625; cone is
    // 1 - r, sharp is (1 - r)^2 and sphere is sqrt(1 - r^2). Volcano puts 2r - 1 into the simple
    // formula, which moves the peak to 0.5. Plane stays at 1 up to 0.75 and then puts 4r - 3 into
    // it, so 0.875 gives 0.5625 again.
    const Row rows[] = {
        {"simple", &simple, {1, 0.5625f, 0.19140625f, 0.054931640625f, 3.996001e-6f, 0}},
        {"cone", &cone, {1, 0.5f, 0.25f, 0.125f, 0.001f, 0}},
        {"sharp", &sharp, {1, 0.25f, 0.0625f, 0.015625f, 1e-6f, 0}},
        {"sphere", &sphere, {1, 0.8660254f, 0.6614378f, 0.4841229f, 0.04471018f, 0}},
        {"volcano", &volcano, {0, 1, 0.5625f, 0.19140625f, 1.5968e-5f, 0}},
        {"plane", &plane, {1, 1, 1, 0.5625f, 6.3872e-5f, 0}},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << row.name << " r " << radii[i]);
            const float r = radii[i];
            g_focalShift = 0;
            // The fixed part of the tolerance is for expected values at or near 0, where a
            // relative one would shrink to nothing. The relative part covers the rounding of the
            // larger values.
            EXPECT_NEAR(row.pen->Depth(r, 0, 0), row.at[i], 2e-6f + row.at[i] * 2e-3f);
            // The point lies on another axis at the same distance, so this also shows that only
            // the distance counts.
            EXPECT_NEAR(row.pen->Depth(0, -r, 3.0f), row.at[i], 2e-6f + row.at[i] * 2e-3f);  // lod ignored
            g_focalShift = 1;
            EXPECT_FLOAT_EQ(row.pen->Depth(r, 0, 0), row.pen->Profile(r * r));
            g_focalShift = -1;
            // This holds even at the centre, because 0^0 is taken as 1 and r = 0 lands on the rim
            // as well.
            EXPECT_EQ(row.pen->Depth(r, 0, 0), 0.0f);
        }
    }
    g_focalShift = 1;
    // The distance is 0.5, the shift squares it to 0.25, and the cone gives 1 - 0.25.
    EXPECT_FLOAT_EQ(cone.Depth(0.3f, 0.4f, 0), 0.75f);
    g_focalShift = 0;
    EXPECT_EQ(cone.Depth(0.6f, 0.8f, 0), 0.0f);  // exactly on the rim
    // A NaN radius ends as depth 0, so it does not spread into the result.
    EXPECT_EQ(cone.Profile(NAN), 0.0f);

    // The plain radial shape is 1 everywhere; clipping is the base's.
    RadialPenShape radial;
    EXPECT_EQ(radial.Depth(5, 0, 0), 1.0f);
    EXPECT_EQ(radial.ClippedDepth(1, 1), 1.0f);
    EXPECT_EQ(radial.ClippedDepth(1.0001f, 0), 0.0f);
    float c[4];
    sharp.Color(c, 0.5f, 0);
    EXPECT_FLOAT_EQ(c[3], 0.25f);  // white with the profile as coverage
    EXPECT_EQ(c[0], 1.0f);
}

// A radial pen saves as a plain base record and reads back as one.
TEST_F(PenShapeTest, RadialPenSettingsReadBackAsBaseShape) {
    VolcanoPen volcano;
    volcano.Spacing = 3.5f;
    volcano.RandomFlipY = true;
    EXPECT_STREQ(volcano.GetClassName(), "BasicPenShape");
    const std::string xml = Xml(volcano);
    // Position 0 means that the text opens with the record's own tag, with no XML declaration
    // ahead of it.
    EXPECT_EQ(xml.find("<BasicPenShape>"), 0u);
    GetTypeHandler<BasicPenShape>();
    BaseClass* made = ClassRegistry::FindPrototype("BasicPenShape")->CreateInstance();
    auto* plain = dynamic_cast<BasicPenShape*>(made);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*made), typeid(BasicPenShape));
    LoadXml(*plain, xml);
    EXPECT_FLOAT_EQ(plain->Spacing, 3.5f);
    EXPECT_TRUE(plain->RandomFlipY);
    // The plain shape saves to the same text, so the file holds nothing that would tell it came
    // from a VolcanoPen. Its profile is lost on reading.
    EXPECT_EQ(Xml(*plain), xml);
    delete made;

    // Unknown members are skipped, missing ones keep their values.
    LoadXml(volcano, "<BasicPenShape>\n <NoSuchMember>4</NoSuchMember>\n <Jitter>0.25</Jitter>\n</BasicPenShape>\n");
    EXPECT_FLOAT_EQ(volcano.Jitter, 0.25f);
    EXPECT_FLOAT_EQ(volcano.Spacing, 3.5f);
}

}  // namespace
}  // namespace paint
