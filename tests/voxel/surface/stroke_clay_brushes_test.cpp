// The clay brushes that shape along the stroke and the smoothing dab: their
// members and defaults, their answers to the voxel tool, the order each runs
// its passes in, the noise codes and the clamps at a dab.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "tests/voxel/surface/member_names.h"
#include "voxel/settings/smooth_extension.h"
#include "voxel/surface/stroke_clay_brushes.h"

namespace voxel::testing {
namespace {

const std::string kCore = "Detail Smoothing";
const std::string kNoise = "D Procedural Noise D noisefac noisesize hard noisebasis deph";
const std::string kBlend = "D Tool Blend Factors D CollisionAction ActionList";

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
    Ripple(), ExtrudeClay(), SwirlClay(), SmudgeClay();
    EXPECT_FLOAT_EQ(Ripple::frecuency, 0.5f);
    EXPECT_EQ(ExtrudeClay::dir, kExtrudeVertexNormal);
    EXPECT_FALSE(SwirlClay::Strong);
    EXPECT_FLOAT_EQ(SmudgeClay::core.Smoothing, 0.05f);
    EXPECT_FLOAT_EQ(WrinkleClay::core.Detail, 1.2f);
}

TEST(StrokeClayBrushes, AnswersToTheVoxelTool) {
    struct Answers {
        const char* name;
        int strokeKind;
        bool strokePlane, midPoints, invert, holdsPick;
    };
    Ripple ripple;
    ExtrudeClay extrude;
    WrinkleClay wrinkle;
    SmudgeClay smudge;
    SwirlClay swirl;
    const std::vector<std::pair<ClayBrush*, Answers>> table = {
        {&ripple, {"Ripple", 2, true, false, true, false}},
        {&extrude, {"ExtrudeClay", 1, true, true, true, false}},
        {&wrinkle, {"WrinkleClay", 1, true, false, true, false}},
        {&smudge, {"SmudgeClay", 1, true, false, false, false}},
        {&swirl, {"SwirlClay", 2, false, false, true, true}},
    };
    for (const auto& [brush, a] : table) {
        SCOPED_TRACE(a.name);
        EXPECT_STREQ(brush->GetName(), a.name);
        EXPECT_STREQ(brush->GetClassName(), a.name);
        EXPECT_EQ(std::string(brush->GetHintKey()), std::string(a.name) + "_HINT");
        EXPECT_EQ(brush->SurfaceListAnchor(), -3);
        EXPECT_FALSE(brush->InVoxelList());
        EXPECT_FALSE(brush->HasVoxelTarget());
        EXPECT_EQ(brush->StrokeKind(), a.strokeKind);
        EXPECT_EQ(brush->UsesStrokePlane(), a.strokePlane);
        EXPECT_EQ(brush->SnapsMidPoints(), a.midPoints);
        EXPECT_EQ(brush->CanInvertAction(), a.invert);
        EXPECT_EQ(brush->HoldsPickDuringStroke(), a.holdsPick);
        EXPECT_EQ(brush->PickFallsBackToStroke(), a.holdsPick);
        EXPECT_FALSE(brush->FrameStepFlag());
        EXPECT_FLOAT_EQ(brush->DabSpacing(), 0.333f);
    }
}

// Records the passes a dab runs.
class RecordingPasses : public ClayPassSink {
public:
    std::vector<std::string> log;
    int splitsThatQueue = 2;
    void Flip(bool collapse) override { log.push_back(collapse ? "flip" : "flip-nocollapse"); }
    void Equalize() override { log.push_back("equalize"); }
    void Smooth(float s, bool tangent, bool falloff) override {
        log.push_back("smooth " + std::to_string(int(s * 100 + 0.5f)) + (tangent ? " t" : "") + (falloff ? " f" : ""));
    }
    void SmoothByCentroids(bool tangent, bool falloff) override {
        log.push_back(std::string("centroids") + (tangent ? " t" : "") + (falloff ? " f" : ""));
    }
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
    RunClayPasses(extrude.DabSteps(), 0.0f, 0.0f, 0.1f, r);
    EXPECT_EQ(r.Joined(), "smooth 100 t, flip-nocollapse, relax");
    // The action kinds of the vertex rules.
    EXPECT_EQ(ripple.DabSteps().actionKind, 13);
    EXPECT_EQ(extrude.DabSteps().actionKind, 15);
    EXPECT_EQ(wrinkle.DabSteps().actionKind, 3);
    EXPECT_EQ(smudge.DabSteps().actionKind, 7);
    EXPECT_EQ(swirl.DabSteps().actionKind, 9);
}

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
        Ripple::noise.deph = given;
        ripple.ApplyDab();  // no current volume: only the clamps
        EXPECT_EQ(Ripple::noise.deph, kept);
    }
    Ripple();
}

TEST(StrokeClayBrushes, RegisteredOnceInTheListOrder) {
    RegisterClayBrushes();
    RegisterSmoothExtension();
    const int count = VoxelExtensionCount();
    RegisterClayBrushes();
    EXPECT_EQ(VoxelExtensionCount(), count);
    const std::vector<std::string> order = {"WrinkleClay", "FlattenClay", "Ripple",    "SwirlClay",
                                            "InflateClay", "SmudgeClay",  "TubeClay",  "ExtrudeClay",
                                            "CreaseClay",  "BuildClay",   "ZidoDozi",  "TSmooth"};
    std::vector<std::string> seen;
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        for (const std::string& name : order)
            if (name == VoxelExtensionAt(i)->GetClassName()) seen.push_back(name);
    EXPECT_EQ(seen, order);
}

}  // namespace
}  // namespace voxel::testing
