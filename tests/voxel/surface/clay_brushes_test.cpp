// The six clay brushes as extensions: their members and defaults, the
// class-wide values, the clamp at every dab and their answers to the tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "voxel/surface/clay_brushes.h"
#include "tests/voxel/surface/member_names.h"

namespace voxel::testing {
namespace {

TEST(ClayBrushes, MembersInRegistrationOrder) {
    const std::string core = "Detail Smoothing";
    const std::string noise = "D Procedural Noise D noisefac noisesize hard noisebasis deph";
    const std::string blend = "D Tool Blend Factors D CollisionAction ActionList";
    ZidoDozi zido;
    TubeClay tube;
    CreaseClay crease;
    InflateClay inflate;
    FlattenClay flatten;
    BuildClay build;
    // The names are compared as one string, so a reordered registration fails just as a missing
    // member does.
    EXPECT_EQ(MemberNames(zido), core + " " + noise + " " + blend);
    EXPECT_EQ(MemberNames(tube), core + " " + noise + " " + blend);
    // CreaseClay exposes no members at all, although it has core values like the others.
    EXPECT_EQ(MemberNames(crease), "");
    // Airbrush is the one per-instance member (starred).
    EXPECT_EQ(MemberNames(inflate), core + " Airbrush* useFalloff " + noise + " " + blend);
    EXPECT_EQ(MemberNames(flatten), core + " pullfaces");
    EXPECT_EQ(MemberNames(build), core + " " + noise + " " + blend);

    // Slider records and the shared value lists.
    auto* detail = static_cast<FloatSliderRange*>(zido.GetMemberEntryByName("Detail")->extra);
    // The cast from the member's extra record is unchecked, so Detail must stay a float slider and
    // deph an integer one. The slider stops at 3 while the clamp at a dab allows up to 10, and its
    // default of 0.8 is kept apart from the 1.2 that construction assigns.
    EXPECT_FLOAT_EQ(detail->maximum, 3.0f);
    EXPECT_FLOAT_EQ(detail->defaultValue, 0.8f);
    auto* deph = static_cast<IntSliderRange*>(zido.GetMemberEntryByName("deph")->extra);
    EXPECT_EQ(deph->maximum, 8);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("noisebasis")->GetCount(), 8);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("LCEnumerator")->GetCount(), 2);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("ActionEnumerator")->GetCount(), 2);
}

TEST(ClayBrushes, ValuesAreClassWideAndConstructionResetsThem) {
    // These writes need no instance, because the values belong to the class. They are moved off
    // their defaults so that the reset below can be seen.
    ZidoDozi::core.Detail = 2.5f;
    ZidoDozi::noise.noisebasis = 6;
    InflateClay::useFalloff = false;
    // Another class keeps its own values.
    EXPECT_FLOAT_EQ(TubeClay::core.Detail, 1.2f);
    ZidoDozi* one = nullptr;
    {
        // The reflection framework's new instance puts the defaults back.
        ZidoDozi prototype;
        // CreateInstance hands over ownership, hence the unique_ptr. Building any further brush of
        // a class resets the values that its existing brushes share, so code that makes an
        // instance must not expect earlier settings to survive.
        std::unique_ptr<BaseClass> made(prototype.CreateInstance());
        one = dynamic_cast<ZidoDozi*>(made.get());
        ASSERT_NE(one, nullptr);
    }
    EXPECT_FLOAT_EQ(ZidoDozi::core.Detail, 1.2f);
    EXPECT_FLOAT_EQ(ZidoDozi::core.Smoothing, 0.1f);
    EXPECT_EQ(ZidoDozi::noise.noisebasis, 0);
    EXPECT_FLOAT_EQ(ZidoDozi::noise.noisesize, 4.0f);
    EXPECT_EQ(ZidoDozi::noise.deph, 1);
    InflateClay inflate;
    EXPECT_TRUE(InflateClay::useFalloff);
    EXPECT_FLOAT_EQ(InflateClay::core.Smoothing, 0.05f);
    // The temporary brush lives until the end of this statement, long enough to read through the
    // pointer from Core(). Constructing it also resets pullfaces, which the next line reads.
    EXPECT_FLOAT_EQ(FlattenClay().Core()->Smoothing, 0.05f);
    EXPECT_FALSE(FlattenClay::pullfaces);

    // "Voronoi 5" hands code 7 on; no index hands code 1.
    ClayNoiseParams n;
    // Index 0 maps to 0 and every later index moves up by one, so 1 becomes 2, 6 becomes 7 and 7
    // becomes 8. Code 1 is skipped.
    for (int i = 0; i < 8; ++i) {
        n.noisebasis = i;
        EXPECT_NE(n.BasisCode(), 1);
        EXPECT_EQ(n.BasisCode(), i == 0 ? 0 : i + 1);
    }
}

TEST(ClayBrushes, EveryDabClampsTheCoreValues) {
    struct Case {
        float detail, smoothing, detailAfter, smoothingAfter;
    };
    BuildClay brush;
    // Detail is held to 0..10 and Smoothing to 0..1: 12 becomes 10, -0.5 becomes 0 and 3 becomes
    // 1, while values inside the range pass unchanged. NaN has to end as 0, which needs care in
    // the clamp because every ordered comparison with NaN is false.
    for (const Case& c : {Case{12, -0.5f, 10, 0}, Case{-1, 3, 0, 1}, Case{2, 0.5f, 2, 0.5f},
                          Case{std::nanf(""), std::nanf(""), 0, 0}}) {
        // One brush serves all cases, since it reads the class-wide values again at each dab.
        BuildClay::core.Detail = c.detail;
        BuildClay::core.Smoothing = c.smoothing;
        brush.ApplyDab();  // no current volume: only the clamp
        EXPECT_FLOAT_EQ(BuildClay::core.Detail, c.detailAfter);
        EXPECT_FLOAT_EQ(BuildClay::core.Smoothing, c.smoothingAfter);
    }
    // CreaseClay has a Detail of 0 after its dab, the low end of the range.
    CreaseClay crease;
    crease.ApplyDab();
    EXPECT_EQ(CreaseClay::core.Detail, 0.0f);
}

TEST(ClayBrushes, AnswersToTheVoxelTool) {
    // One row of expected answers per brush, holding only what differs between them. Answers
    // common to all six are checked directly in the loop.
    struct Answers {
        const char* name;
        int strokeKind;
        bool endDab, strokePlane, airbrush, invert;
    };
    ZidoDozi zido;
    TubeClay tube;
    CreaseClay crease;
    InflateClay inflate;
    FlattenClay flatten;
    BuildClay build;
    // The table stores pointers to the local brushes, so they must be declared before it and
    // outlive it. The calls go through ClayBrush and so reach each class's own overrides.
    const std::vector<std::pair<ClayBrush*, Answers>> table = {
        {&zido, {"ZidoDozi", 2, false, false, false, true}},
        {&tube, {"TubeClay", 2, false, false, true, true}},
        {&crease, {"CreaseClay", 2, false, true, false, true}},
        {&inflate, {"InflateClay", 2, false, true, false, true}},
        {&flatten, {"FlattenClay", 1, true, false, false, false}},
        {&build, {"BuildClay", 2, false, false, true, true}},
    };
    for (const auto& [brush, a] : table) {
        SCOPED_TRACE(a.name);
        EXPECT_STREQ(brush->GetName(), a.name);
        EXPECT_STREQ(brush->GetClassName(), a.name);
        EXPECT_EQ(std::string(brush->GetHintKey()), std::string(a.name) + "_HINT");
        EXPECT_EQ(brush->SurfaceListAnchor(), -3);
        EXPECT_FALSE(brush->InVoxelList());
        EXPECT_FALSE(brush->HasVoxelTarget());
        EXPECT_TRUE(brush->SnapsMidPoints());
        EXPECT_EQ(brush->StrokeKind(), a.strokeKind);
        EXPECT_EQ(brush->FrameStepFlag(), a.endDab);
        EXPECT_EQ(brush->UsesStrokePlane(), a.strokePlane);
        EXPECT_EQ(brush->IsAirbrushStroke(), a.airbrush);
        EXPECT_EQ(brush->CanInvertAction(), a.invert);
        // The -1 values lie outside the expected curve, so an untouched output would show in the
        // ZidoDozi check after the loop. Only ZidoDozi reports a default flow curve, running from
        // 0 to 0.5.
        float y0 = -1, y1 = -1;
        EXPECT_EQ(brush->GetFlowCurveDefault(y0, y1), brush == &zido);
    }
    float y0 = -1, y1 = -1;
    zido.GetFlowCurveDefault(y0, y1);
    EXPECT_EQ(y0, 0.0f);
    EXPECT_EQ(y1, 0.5f);
    // Airbrush swaps InflateClay's two plane answers.
    inflate.Airbrush = true;
    // The table saw the opposite pair, true and false, with Airbrush off. The answers follow the
    // member at the time of the call, without a new brush being built.
    EXPECT_FALSE(inflate.UsesStrokePlane());
    EXPECT_TRUE(inflate.IsAirbrushStroke());
}

TEST(ClayBrushes, RegisteredOnceEach) {
    RegisterClayBrushes();
    // The count is taken after the first call because other code in the same process may already
    // have registered the brushes. Only the second call has to leave it unchanged.
    const int count = VoxelExtensionCount();
    RegisterClayBrushes();
    EXPECT_EQ(VoxelExtensionCount(), count);
    for (const char* name : {"ZidoDozi", "TubeClay", "CreaseClay", "InflateClay", "FlattenClay", "BuildClay"}) {
        // A steady count alone would not reveal a brush that is missing or was entered twice by
        // the first call, so each class name must be found exactly once.
        int found = 0;
        for (int i = 0; i < VoxelExtensionCount(); ++i)
            if (std::strcmp(VoxelExtensionAt(i)->GetClassName(), name) == 0) ++found;
        EXPECT_EQ(found, 1) << name;
    }
}

}  // namespace
}  // namespace voxel::testing
