// The clay brushes that shape along the stroke and the smoothing dab: their
// members and defaults, their answers to the voxel tool, the order each runs
// its passes in, the noise codes and the clamps at a dab.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "paint/pens/brush_modes.h"
#include "paint/tools/frame_tools.h"
#include "paint/tools/tool_registry.h"
#include "ui/panels/panels.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/voxel/surface/member_names.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/surface/general_brush.h"
#include "voxel/surface/stroke_clay_brushes.h"

namespace voxel::testing {
namespace {

// Shared pieces of the expected member lists. The tests join them with single spaces and compare
// whole strings, so a piece must not begin or end with a space, and both the order and the exact
// spelling of the names count.
const std::string kCore = "Detail Smoothing";
const std::string kNoise = "D Procedural Noise D noisefac noisesize hard noisebasis deph";
const std::string kBlend = "D Tool Blend Factors D CollisionAction ActionList";

// Member lists and slider ranges are read through the objects, while the settings themselves are
// static and shared by all objects of a brush class.
TEST(StrokeClayBrushes, MembersDefaultsAndSliders) {
    Ripple ripple;
    ExtrudeClay extrude;
    WrinkleClay wrinkle;
    SmudgeClay smudge;
    SwirlClay swirl;
    EXPECT_EQ(MemberNames(ripple), kCore + " frecuency " + kNoise + " " + kBlend);
    EXPECT_EQ(MemberNames(extrude), kCore + " D Extrude direction D dir " + kNoise + " " + kBlend);
    EXPECT_EQ(MemberNames(wrinkle), kCore + " " + kBlend);
    EXPECT_EQ(MemberNames(smudge), kCore + " " + kBlend);
    EXPECT_EQ(MemberNames(swirl), "Strong " + kCore + " " + kBlend);

    // The range hangs on the member entry as an untyped extra; the cast holds only for members
    // registered with a float slider.
    auto* f = static_cast<FloatSliderRange*>(ripple.GetMemberEntryByName("frecuency")->extra);
    EXPECT_FLOAT_EQ(f->minimum, 0.001f);
    EXPECT_FLOAT_EQ(f->maximum, 2.0f);
    auto* s = static_cast<FloatSliderRange*>(swirl.GetMemberEntryByName("Smoothing")->extra);
    EXPECT_FLOAT_EQ(s->defaultValue, 1.0f);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("dir")->GetCount(), 6);

    // Construction writes the class defaults back.
    Ripple::frecuency = 1.7f;
    ExtrudeClay::dir = kExtrudeZ;
    SwirlClay::Strong = true;
    SmudgeClay::core.Smoothing = 0.8f;
    // The temporaries are built just for what their constructors do to the static settings.
    // Creating a brush object anywhere therefore discards the values in use for its class, and
    // here it also leaves the defaults for the tests that follow.
    Ripple(), ExtrudeClay(), SwirlClay(), SmudgeClay();
    EXPECT_FLOAT_EQ(Ripple::frecuency, 0.5f);
    EXPECT_EQ(ExtrudeClay::dir, kExtrudeVertexNormal);
    EXPECT_FALSE(SwirlClay::Strong);
    EXPECT_FLOAT_EQ(SmudgeClay::core.Smoothing, 0.05f);
    // Each class has a core of its own: SmudgeClay's smoothing was changed above without touching
    // WrinkleClay's detail.
    EXPECT_FLOAT_EQ(WrinkleClay::core.Detail, 1.2f);
}

TEST(StrokeClayBrushes, AnswersToTheVoxelTool) {
    struct Answers {
        const char* name;
        int strokeKind;
        // One flag, holdsPick, stands for two answers, ContinuesFromFirstPoint and
        // PicksEmptySpace, because these five brushes give the same reply to both.
        bool strokePlane, midPoints, invert, holdsPick;
    };
    Ripple ripple;
    ExtrudeClay extrude;
    WrinkleClay wrinkle;
    SmudgeClay smudge;
    SwirlClay swirl;
    const std::vector<std::pair<ClayBrush*, Answers>> table = {
        {&ripple, {"Ripple", 2, false, false, true, false}},
        {&extrude, {"ExtrudeClay", 1, true, true, true, false}},
        {&wrinkle, {"WrinkleClay", 1, false, false, true, false}},
        {&smudge, {"SmudgeClay", 1, true, false, false, false}},
        {&swirl, {"SwirlClay", 2, false, false, true, true}},
    };
    for (const auto& [brush, a] : table) {
        SCOPED_TRACE(a.name);
        EXPECT_STREQ(brush->GetName(), a.name);
        EXPECT_STREQ(brush->GetClassName(), a.name);
        // The hint key is the class name plus a suffix, so renaming a brush also changes the key
        // its hint is looked up by.
        EXPECT_EQ(std::string(brush->GetHintKey()), std::string(a.name) + "_HINT");
        EXPECT_EQ(brush->SurfaceListAnchor(), -3);
        EXPECT_FALSE(brush->InVoxelList());
        EXPECT_FALSE(brush->HasVoxelTarget());
        EXPECT_EQ(brush->StrokeKind(), a.strokeKind);
        EXPECT_EQ(brush->UsesStrokePlane(), a.strokePlane);
        EXPECT_EQ(brush->SnapsMidPoints(), a.midPoints);
        EXPECT_EQ(brush->CanInvertAction(), a.invert);
        EXPECT_EQ(brush->ContinuesFromFirstPoint(), a.holdsPick);
        EXPECT_EQ(brush->PicksEmptySpace(), a.holdsPick);
        EXPECT_FALSE(brush->FrameStepFlag());
        EXPECT_FLOAT_EQ(brush->DabSpacing(), 0.333f);
    }
}

// Every clay brush's three plane answers: whether the dab is moved onto the
// stroke plane, whether that plane takes the tool's second offset, and
// whether the dab set gets its mid-point pass. The airbrush switches of
// InflateClay and GeneralBrush swap the first two.
TEST(StrokeClayBrushes, PlaneAnswersOfEveryClayBrush) {
    ZidoDozi zido;
    TubeClay tube;
    CreaseClay crease;
    // Two objects are needed because the airbrush switch belongs to the object, unlike the static
    // settings: turning it on for one must leave the other's answers as they are.
    InflateClay inflate, inflateAir;
    inflateAir.Airbrush = true;
    FlattenClay flatten;
    BuildClay build;
    Ripple ripple;
    ExtrudeClay extrude;
    WrinkleClay wrinkle;
    SmudgeClay smudge;
    SwirlClay swirl;
    GeneralBrush general, generalAir;
    generalAir.airbrush = true;
    SnakeClay snake;
    // In no row are snap and alternate both true. ZidoDozi, FlattenClay and SwirlClay answer no to
    // both, so the two are separate questions and not one flag with its opposite.
    struct Row {
        const char* name;
        ClayBrush* brush;
        bool snap, alternate, midPoints;
    };
    const Row rows[] = {
        {"ZidoDozi", &zido, false, false, true},
        {"TubeClay", &tube, false, true, true},
        {"CreaseClay", &crease, true, false, true},
        {"InflateClay", &inflate, true, false, true},
        {"InflateClay airbrush", &inflateAir, false, true, true},
        {"FlattenClay", &flatten, false, false, true},
        {"BuildClay", &build, false, true, true},
        {"Ripple", &ripple, false, true, false},
        {"ExtrudeClay", &extrude, true, false, true},
        {"WrinkleClay", &wrinkle, false, true, false},
        {"SmudgeClay", &smudge, true, false, false},
        {"SwirlClay", &swirl, false, false, false},
        {"GeneralBrush", &general, true, false, true},
        {"GeneralBrush airbrush", &generalAir, false, true, true},
        {"SnakeClay", &snake, false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.brush->UsesStrokePlane(), r.snap);
        EXPECT_EQ(r.brush->IsAirbrushStroke(), r.alternate);
        EXPECT_EQ(r.brush->SnapsMidPoints(), r.midPoints);
    }
}

// Records the passes a dab runs.
class RecordingPasses : public ClayPassSink {
public:
    std::vector<std::string> log;
    // Steps below this number report that they split something. With 2, split0 and split1 answer
    // true and split2 answers false, which ends the refinement, so split2 is still the last one
    // logged.
    int splitsThatQueue = 2;
    void Flip(bool collapse) override { log.push_back(collapse ? "flip" : "flip-nocollapse"); }
    void Equalize() override { log.push_back("equalize"); }
    // The strength is logged as a rounded percentage, which keeps float noise out of the compared
    // text: 0.75 becomes "smooth 75". The suffixes t and f stand for tangent and falloff.
    void Smooth(float s, bool tangent, bool falloff) override {
        log.push_back("smooth " + std::to_string(int(s * 100 + 0.5f)) + (tangent ? " t" : "") + (falloff ? " f" : ""));
    }
    void SmoothByCentroids(bool tangent, bool falloff) override {
        log.push_back(std::string("centroids") + (tangent ? " t" : "") + (falloff ? " f" : ""));
    }
    // The edge length is not recorded; the log shows just the order and number of steps.
    bool Split(int step, float) override {
        log.push_back("split" + std::to_string(step));
        return step < splitsThatQueue;
    }
    void Relax() override { log.push_back("relax"); }
    std::string Joined() const {
        std::string out;
        for (const std::string& s : log) out += (out.empty() ? "" : ", ") + s;
        return out;
    }
};

TEST(StrokeClayBrushes, EachBrushRunsItsPassesInItsOrder) {
    struct Case {
        const char* name;
        ClayDabSteps steps;
        float smoothing;
        const char* passes;
    };
    Ripple ripple;
    ExtrudeClay extrude;
    WrinkleClay wrinkle;
    SmudgeClay smudge;
    SwirlClay swirl;
    // Strong is static and DabSteps reads it when called, so the strong variant is captured while
    // the switch is on. It is switched off before the table below asks for the plain steps.
    SwirlClay::Strong = true;
    const ClayDabSteps strongSwirl = swirl.DabSteps();
    SwirlClay::Strong = false;
    const std::vector<Case> cases = {
        {"Ripple", ripple.DabSteps(), 0.25f, "flip, split0, split1, split2, smooth 75 t"},
        {"ExtrudeClay", extrude.DabSteps(), 0.25f,
         "smooth 75 t, flip-nocollapse, split0, relax, split1, relax, split2, relax"},
        {"WrinkleClay", wrinkle.DabSteps(), 1.0f, "equalize, split0, split1, split2, smooth 0 t"},
        {"SmudgeClay", smudge.DabSteps(), 1.0f, "equalize, split0, relax, split1, relax, split2, smooth 79 t"},
        {"SwirlClay", swirl.DabSteps(), 0.5f, "equalize, split0, split1, split2, smooth 50 t"},
        {"SwirlClay Strong", strongSwirl, 0.5f, "split0, split1, split2, smooth 50 t, flip-nocollapse"},
    };
    for (const Case& c : cases) {
        RecordingPasses r;
        RunClayPasses(c.steps, 1.2f, c.smoothing, 0.1f, r);
        EXPECT_EQ(r.Joined(), c.passes) << c.name;
    }
    // Detail 0 refines nothing; ExtrudeClay still relaxes once.
    RecordingPasses r;
    // Smoothing 0 does not skip the pass for this brush: it runs at full strength, 1 - 0 = 100
    // percent.
    RunClayPasses(extrude.DabSteps(), 0.0f, 0.0f, 0.1f, r);
    EXPECT_EQ(r.Joined(), "smooth 100 t, flip-nocollapse, relax");
    // The action kinds of the vertex rules.
    EXPECT_EQ(ripple.DabSteps().actionKind, 13);
    EXPECT_EQ(extrude.DabSteps().actionKind, 15);
    EXPECT_EQ(wrinkle.DabSteps().actionKind, 3);
    EXPECT_EQ(smudge.DabSteps().actionKind, 7);
    EXPECT_EQ(swirl.DabSteps().actionKind, 9);
}

TEST(StrokeClayBrushes, GeneralAndSnakeMembersAndDefaults) {
    GeneralBrush general;
    SnakeClay snake;
    // The stars come from the member listing. Improve, which has one, keeps a separate value in
    // each object, as the second brush below shows; clay, which has none, is shared by the class.
    EXPECT_EQ(MemberNames(general),
              "D " + kCore +
                  " Smoothing2 D Trajectory* Improve* ImproveRlt airbrush* useFalloff D Tool Blend Factors D clay "
                  "flattening pullfaces creasing inflating grow extruding build grabbing thumbing normalRotation "
                  "wrinkling tangentRotation pathRotation wave frecuency D Tool Action Modifiers D snapMidPoints* "
                  "drawOnPlane* initialPos pickEmptySpace* radiusVariation* drag* actThroughVolumes* penControls* D " +
                  kNoise + " D Self Intersections D CollisionAction ActionList");
    EXPECT_EQ(MemberNames(snake), "Detail Smoothing SnakeShrpness");
    // The third number of a range is independent of what the constructor stores. SnakeClay's
    // Detail slider carries 0.8 while its core starts at 1.0, and Smoothing carries 1 against
    // 0.25.
    struct Slider {
        BaseClass* object;
        const char* name;
        float lo, hi, third;
    };
    for (const Slider& c : {Slider{&general, "clay", -1, 1, 1}, Slider{&general, "build", 0, 1, 2},
                            Slider{&general, "frecuency", 0, 1, 2}, Slider{&general, "Smoothing2", 0, 1, 0.5f},
                            Slider{&snake, "Detail", 0, 2, 0.8f}, Slider{&snake, "Smoothing", 0, 1, 1},
                            Slider{&snake, "SnakeShrpness", 0, 1, 0.5f}}) {
        auto* r = static_cast<FloatSliderRange*>(c.object->GetMemberEntryByName(c.name)->extra);
        // Stops the test here, since the next lines read through the pointer.
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_FLOAT_EQ(r->minimum, c.lo) << c.name;
        EXPECT_FLOAT_EQ(r->maximum, c.hi) << c.name;
        EXPECT_FLOAT_EQ(r->defaultValue, c.third) << c.name;
    }
    EXPECT_FLOAT_EQ(GeneralBrush::core.Detail, 1.2f);
    EXPECT_FLOAT_EQ(GeneralBrush::core.Smoothing, 0.1f);
    EXPECT_FLOAT_EQ(SnakeClay::core.Detail, 1.0f);
    EXPECT_FLOAT_EQ(SnakeClay::core.Smoothing, 0.25f);

    // A second GeneralBrush puts the class-wide values back and leaves the
    // first one's switches alone; SnakeShrpness is never reset.
    GeneralBrush::clay = -0.3f;
    GeneralBrush::noise.noisesize = 9;
    general.Improve = true;
    general.Trajectory = false;
    SnakeClay::SnakeShrpness = 0.9f;
    SnakeClay::core.Detail = 2;
    // Built for the effect of their constructors on the class-wide values changed above; the
    // objects made earlier stay alive, so their own switches can be compared.
    GeneralBrush second;
    SnakeClay another;
    EXPECT_FLOAT_EQ(GeneralBrush::clay, 1.0f);
    EXPECT_FLOAT_EQ(GeneralBrush::noise.noisesize, 4.0f);
    EXPECT_TRUE(general.Improve);
    EXPECT_FALSE(general.Trajectory);
    EXPECT_FALSE(second.Improve);
    EXPECT_FLOAT_EQ(SnakeClay::SnakeShrpness, 0.9f);
    EXPECT_FLOAT_EQ(SnakeClay::core.Detail, 1.0f);
    // Put back by hand, because a new SnakeClay would leave 0.9 in place for later tests.
    SnakeClay::SnakeShrpness = 0.5f;

    // The mask follows flattening and hides nothing.
    EXPECT_EQ(general.GetMemberMask(), 1);
    // The mask changes with the value alone, without a new object or a refresh: 1 at zero
    // flattening, 2 at 0.5.
    GeneralBrush::flattening = 0.5f;
    EXPECT_EQ(general.GetMemberMask(), 2);
    GeneralBrush::flattening = 0;
}

// For the general brush most answers mirror a switch and are asked for again after the switch is
// flipped; SnakeClay's answers are fixed.
TEST(StrokeClayBrushes, GeneralAndSnakeAnswersToTheVoxelTool) {
    GeneralBrush general;
    SnakeClay snake;
    for (ClayBrush* brush : {static_cast<ClayBrush*>(&general), static_cast<ClayBrush*>(&snake)}) {
        SCOPED_TRACE(brush->GetClassName());
        EXPECT_STREQ(brush->GetName(), brush->GetClassName());
        EXPECT_EQ(std::string(brush->GetHintKey()), std::string(brush->GetClassName()) + "_HINT");
        EXPECT_EQ(brush->SurfaceListAnchor(), -3);
        EXPECT_FALSE(brush->InVoxelList());
        EXPECT_FALSE(brush->HasVoxelTarget());
    }
    // The general brush's switches are its answers.
    EXPECT_EQ(general.StrokeKind(), 2);
    // Trajectory starts out on, which gives stroke kind 2; off gives 1.
    general.Trajectory = false;
    EXPECT_EQ(general.StrokeKind(), 1);
    EXPECT_TRUE(general.UsesStrokePlane());
    EXPECT_FALSE(general.IsAirbrushStroke());
    general.airbrush = true;
    EXPECT_FALSE(general.UsesStrokePlane());
    EXPECT_TRUE(general.IsAirbrushStroke());
    EXPECT_TRUE(general.SnapsMidPoints());
    EXPECT_TRUE(general.CanInvertAction());
    EXPECT_FALSE(general.HidesPenOptions());
    // The answer is the opposite of the switch: pen options are hidden when penControls is off.
    general.penControls = false;
    EXPECT_TRUE(general.HidesPenOptions());
    general.drag = general.drawOnPlane = general.actThroughVolumes = general.pickEmptySpace = true;
    EXPECT_TRUE(general.UsesDrag());
    EXPECT_TRUE(general.DrawsOnPlane());
    EXPECT_TRUE(general.ShowsThroughAllVolumes());
    EXPECT_TRUE(general.PicksEmptySpace());
    EXPECT_FALSE(general.ContinuesFromFirstPoint());
    // Unlike the switches above, initialPos is static. It outlives this object, so it has to be
    // turned off again below.
    GeneralBrush::initialPos = true;
    EXPECT_TRUE(general.ContinuesFromFirstPoint());
    GeneralBrush::initialPos = false;
    // An out parameter with a yes or no beside it. The general brush declines to force a smoothing
    // value, and SnakeClay, asked further down with the same variable, writes 100 into it.
    float forced = 0;
    EXPECT_FALSE(general.GetForcedSmoothing(forced));

    EXPECT_EQ(snake.StrokeKind(), 1);
    EXPECT_TRUE(snake.FrameStepFlag());
    EXPECT_FALSE(snake.UsesStrokePlane());
    EXPECT_TRUE(snake.IsAirbrushStroke());
    EXPECT_FALSE(snake.SnapsMidPoints());
    EXPECT_FALSE(snake.CanInvertAction());
    EXPECT_TRUE(snake.ContinuesFromFirstPoint());
    EXPECT_TRUE(snake.PicksEmptySpace());
    EXPECT_TRUE(snake.GetForcedSmoothing(forced));
    EXPECT_FLOAT_EQ(forced, 100.0f);
    EXPECT_FLOAT_EQ(snake.DabSpacing(), 10.0f);
    EXPECT_EQ(snake.StrokeFlags(), 10);
}

// Smoothing 0 leaves out the smoothing pass altogether, where ExtrudeClay would run it at full
// strength. Smoothing2 decides on relaxing: 0.01 is enough to relax after each split, 0 drops it.
TEST(StrokeClayBrushes, GeneralBrushRunsItsPassesInItsOrder) {
    struct Case {
        float detail, smoothing, smoothing2;
        bool improveRlt;
        const char* passes;
    } cases[] = {
        {1.2f, 0.1f, 0.5f, true, "flip, smooth 90 t, split0, relax, split1, relax, split2, relax"},
        {1.2f, 0.0f, 0.01f, false, "split0, relax, split1, relax, split2, relax"},
        {1.2f, 1.0f, 0.0f, true, "flip, smooth 0 t, split0, split1, split2"},
        {0.0f, 0.0f, 1.0f, false, "relax"},  // Detail 0: no refinement, one relaxation
    };
    for (const Case& c : cases) {
        RecordingPasses r;
        RunGeneralBrushPasses(c.detail, c.smoothing, c.smoothing2, c.improveRlt, 0.1f, r);
        EXPECT_EQ(r.Joined(), c.passes) << c.detail << " " << c.smoothing << " " << c.smoothing2;
    }
    // At most seven refinement steps.
    RecordingPasses r;
    // Each split now reports more work, so the loop can end only at its own limit, after steps 0
    // to 6. With Smoothing2 at 0, no relaxation stands between them.
    r.splitsThatQueue = 100;
    RunGeneralBrushPasses(1, 0, 0, false, 0.1f, r);
    EXPECT_EQ(r.Joined(), "split0, split1, split2, split3, split4, split5, split6");
}

// Presets can hold values no slider would allow, so the dab pulls the static settings back into
// range and stores the result. Exact comparisons are right here because a clamped value is the
// bound itself.
TEST(StrokeClayBrushes, GeneralBrushClampsPresetValuesAtTheDab) {
    GeneralBrush general;
    // NaN fails every ordered comparison, so a clamp that just tests for too small and too large
    // would let it through. It has to end at the lower bound, -1.
    GeneralBrush::clay = std::nanf("");
    GeneralBrush::grabbing = 7;
    GeneralBrush::wave = -3;
    GeneralBrush::frecuency = INFINITY;
    GeneralBrush::noise.deph = 200;
    GeneralBrush::noise.noisebasis = 1;  // "Perlin"
    general.ApplyDab();  // no current volume: only the clamps
    EXPECT_EQ(GeneralBrush::clay, -1.0f);
    EXPECT_EQ(GeneralBrush::grabbing, 1.0f);
    EXPECT_EQ(GeneralBrush::wave, -1.0f);
    EXPECT_EQ(GeneralBrush::frecuency, 1.0f);
    EXPECT_EQ(GeneralBrush::noise.deph, 8);
    // The index in the list and the code passed on are different numbers: entry 1 has code 2.
    EXPECT_EQ(GeneralBrush::noise.BasisCode(), 2);
    // A temporary whose constructor restores the static defaults overwritten above.
    GeneralBrush();
}

// "radiusVariation" lets the pen pressure change the dab radius while the
// brush is the voxel tool's current extension, whatever the pen bar says.
TEST(StrokeClayBrushes, GeneralBrushRadiusVariationFollowsThePressure) {
    GeneralBrush general;
    paint::RegisterTool(&GetVoxelTool(), paint::kVoxelToolName);
    // The current extension and the pen bar's switch are globals, saved here and restored at the
    // end.
    VoxelExtension* const was = CurrentVoxExtension;
    const bool barWas = ui::AllowRadiusVariation;
    // The pen bar's switch is sufficient by itself, as the third row shows. With it off, the tool
    // must be active, the brush current and its option on; the last two rows each take one of
    // these away.
    struct Case {
        bool toolActive, current, option, bar, varies;
    } cases[] = {
        {true, true, false, false, false}, {true, true, true, false, true},  {true, true, false, true, true},
        {false, true, true, false, false}, {true, false, true, false, false},
    };
    for (const Case& c : cases) {
        GetVoxelTool().Active = c.toolActive ? 1 : 0;
        CurrentVoxExtension = c.current ? &general : nullptr;
        general.radiusVariation = c.option;
        ui::AllowRadiusVariation = c.bar;
        EXPECT_EQ(paint::PressureChangesRadius(), c.varies)
            << c.toolActive << c.current << c.option << c.bar;
    }
    GetVoxelTool().Active = 0;
    // The global must not keep pointing at the brush, which is a local object and dies with this
    // test.
    CurrentVoxExtension = was;
    ui::AllowRadiusVariation = barWas;
}

// The voxel tool's pick tests take the current brush's answers: the general
// brush's "pickEmptySpace" and "initialPos", SnakeClay and SwirlClay always.
TEST(StrokeClayBrushes, TheToolsPickTestsTakeTheCurrentBrushsAnswers) {
    GeneralBrush general;
    SnakeClay snake;
    SwirlClay swirl;
    VoxelExtension* const was = CurrentVoxExtension;
    const int modeWas = CurrentVoxMode;
    CurrentVoxMode = 41;  // a mode whose own rules pick no empty space
    // The options are set on the general brush, while the row's brush is the one asked. SnakeClay
    // and SwirlClay answer true with both options off, and with no brush at all the mode's own
    // rules decide.
    struct Case {
        VoxelExtension* brush;
        bool emptySpace, initialPos;
        bool picksEmpty, continues;
    } cases[] = {{&general, false, false, false, false}, {&general, true, false, true, false},
                 {&general, false, true, false, true},   {&snake, false, false, true, true},
                 {&swirl, false, false, true, true},     {nullptr, false, false, false, false}};
    for (const Case& c : cases) {
        general.pickEmptySpace = c.emptySpace;
        GeneralBrush::initialPos = c.initialPos;
        CurrentVoxExtension = c.brush;
        // The last row has no brush, so the name for the failure message needs a fallback.
        const char* name = c.brush ? c.brush->GetName() : "none";
        EXPECT_EQ(paint::VoxelModePicksEmptySpace(), c.picksEmpty) << name << c.emptySpace;
        EXPECT_EQ(ContinuesFromFirstPoint(), c.continues) << name << c.initialPos;
    }
    GeneralBrush::initialPos = false;
    // Restored before the local brushes go out of scope, since the pointer still refers to the
    // last row's choice.
    CurrentVoxExtension = was;
    CurrentVoxMode = modeWas;
}

// The strength is passed on directly, 0.4 logging 40, not as a complement like the brushes'
// setting. Method 0 smooths by strength, method 1 by centroids without one, and an unknown method
// such as 7 runs the flip and then smooths nothing.
TEST(StrokeClayBrushes, SmoothingDabPicksItsPassByMethod) {
    struct Case {
        int method;
        bool tangent;
        const char* passes;
    };
    for (const Case& c : {Case{0, true, "flip, smooth 40 t f"}, Case{1, true, "flip, centroids t f"},
                          Case{1, false, "flip, centroids f"}, Case{7, true, "flip"}}) {
        RecordingPasses r;
        RunSmoothingPasses(0.4f, c.tangent, c.method, r);
        EXPECT_EQ(r.Joined(), c.passes) << c.method;
    }
    // The dab stores the clamped strength back.
    TSmooth smooth;
    // NaN would fail both comparisons below, so the pair also checks that it was replaced by a
    // number and not merely passed through.
    for (float v : {3.0f, -1.0f, std::nanf("")}) {
        TSmooth::Smoothness = v;
        smooth.ApplyDab();  // no current volume: only the clamp
        EXPECT_GE(TSmooth::Smoothness, 0.0f);
        EXPECT_LE(TSmooth::Smoothness, 1.0f);
    }
    TSmooth();
}

TEST(StrokeClayBrushes, NoiseCodesAndTheOctaveClamp) {
    Ripple ripple;
    ExtrudeClay extrude;
    EXPECT_TRUE(ripple.DabSteps().rawNoiseBasis);
    EXPECT_FALSE(extrude.DabSteps().rawNoiseBasis);
    // The octave count of a preset is held to the slider's range at a dab.
    for (auto [given, kept] : {std::pair{200, 8}, std::pair{-4, 0}, std::pair{3, 3}}) {
        // The clamp writes back into the static setting, so 200 becomes 8 and -4 becomes 0 for
        // later dabs too, while 3, already in range, is kept.
        Ripple::noise.deph = given;
        ripple.ApplyDab();  // no current volume: only the clamps
        EXPECT_EQ(Ripple::noise.deph, kept);
    }
    // Leaves the class defaults behind in place of the last octave count.
    Ripple();
}

TEST(StrokeClayBrushes, RegisteredOnceInTheListOrder) {
    RegisterClayBrushes();
    RegisterSmoothExtension();
    const int count = VoxelExtensionCount();
    // A repeated call must add nothing. The list is shared by the whole process, so the count is
    // compared with the one taken just before, not with a fixed number.
    RegisterClayBrushes();
    EXPECT_EQ(VoxelExtensionCount(), count);
    const std::vector<std::string> order = {"GeneralBrush", "WrinkleClay", "FlattenClay", "Ripple",
                                            "SwirlClay",    "InflateClay", "SmudgeClay",  "TubeClay",
                                            "SnakeClay",    "ExtrudeClay", "CreaseClay",  "BuildClay",
                                            "ZidoDozi",     "TSmooth"};
    // Collects the names in list order and passes over extensions that are not expected here, so
    // others may stand in between. A brush registered twice would be collected twice and fail the
    // comparison.
    std::vector<std::string> seen;
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        for (const std::string& name : order)
            if (name == VoxelExtensionAt(i)->GetClassName()) seen.push_back(name);
    EXPECT_EQ(seen, order);
}

}  // namespace
}  // namespace voxel::testing
