// The voxel tool's pen bar by mode, built into a bare bar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/tool/voxel_dabs.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel {
namespace {

// Builds the voxel tool's pen bar into a bare widget and checks which controls a mode puts there
// and which values they edit. The fixture redirects the global pen panel to its own bar and
// restores the old pointers afterwards, because the bar is destroyed with the fixture. Build
// retires the previous controls, switches the mode, has the tool fill the bar and returns the live
// names that start with '$'. Tests that need more than names search the bar's children after that
// call.
class PenBar : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        savedPanel = ui::PenPanel;
        savedBar = ui::OptionBarB();
        ui::OptionBarB() = nullptr;
        ui::PenPanel = &bar;
        // An area shape adds plane controls to the bar, so the tests start from shape 0 and the
        // one that wants those controls sets its own.
        paint::ShapeMode = 0;
    }
    void TearDown() override {
        ui::PenPanel = savedPanel;
        ui::OptionBarB() = savedBar;
        VoxelScene::TearDown();
    }
    // The named controls, in order.
    std::vector<std::string> Build(int mode) {
        // Marking a control dead does not take it out of the list. Repeated builds on the same bar
        // therefore leave old controls behind, and readers of the children have to skip the dead
        // ones.
        for (ui::BaseWidget* c : bar.Children) c->MarkDead();
        CurrentVoxMode = mode;
        GetVoxelTool().BuildPenPanel();
        std::vector<std::string> names;
        // The test for an empty name comes before its first character is read. Controls without a
        // '$' name are left out of the result.
        for (ui::BaseWidget* c : bar.Children)
            if (!c->Dead && !c->Name.empty() && c->Name[0] == '$') names.push_back(c->Name);
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const char* name) {
        for (const std::string& n : names)
            if (n == name) return true;
        return false;
    }
    ui::BaseWidget bar;
    ui::BaseWidget* savedPanel = nullptr;
    ui::BaseWidget* savedBar = nullptr;
};

TEST_F(PenBar, CopyModeHoldsOnlyTheCopyControlsAndTheRadius) {
    const std::vector<std::string> names = Build(20);
    const std::vector<std::string> expected = {"$CopyExtrusion", "$CopyOnlySurface", "$ALLOW_RADIUS_VAR_HINT",
                                               "$PEN_RADIUS"};
    // Comparing the whole list checks the order and also rules out any further named control.
    EXPECT_EQ(names, expected);
}

TEST_F(PenBar, ModesAddTheirControls) {
    struct Case {
        int mode;
        // An empty absent list makes no claim about the mode; it does not mean that everything is
        // allowed.
        std::vector<const char*> present, absent;
    } cases[] = {
        {0, {"$PEN_RADIUS", "$PEN_DEPTH"}, {"$SMOOTH_DEG", "$CopyExtrusion"}},
        {42, {"$PinchPower", "$SMOOTH_DEG"}, {"$PEN_DEPTH"}},
        {44, {"$DontLiftEdges", "$PlaneSoftness", "$Sampling", "$PEN_DEPTH"}, {"$SMOOTH_DEG"}},
        {14, {"$PEN_RADIUS"}, {"$SMOOTH_DEG", "$PEN_DEPTH"}},
        {16, {"$ThroughAllVolumes", "$UpdateRetopo", "$MASK_OPACITY"}, {}},
        {36, {"$SmoothSpeed", "$StickToGround", "$DrawOnPlane", "$Params"}, {"$PEN_DEPTH"}},
        {50, {"$ExtrudeDir"}, {}},
        {46, {"$EditFlatternFlow"}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> names = Build(c.mode);
        for (const char* p : c.present) EXPECT_TRUE(Has(names, p)) << c.mode << " " << p;
        for (const char* a : c.absent) EXPECT_FALSE(Has(names, a)) << c.mode << " " << a;
    }
}

// The radius, depth and smoothing fields edit the values the dabs read: the
// pen's radius, its depth (the global strength) and its smoothing degree.
TEST_F(PenBar, ThePenFieldsEditTheValuesTheDabsRead) {
    // The table holds addresses, not values: a slider bound to a copy could show the right number
    // and still leave the dabs unchanged.
    const struct {
        int mode;
        const char* name;
        float* value;
    } cases[] = {
        {0, "$PEN_RADIUS", &paint::PenRadius},
        {0, "$PEN_DEPTH", &ui::opt::GeneralPen.DeepDegree},
        {42, "$SMOOTH_DEG", &paint::SmoothDegree},
    };
    for (const auto& c : cases) {
        Build(c.mode);
        // The pointer starts at null for each case, so a slider found for the previous mode cannot
        // pass for this one. A control of the right name but another type also ends as null.
        ui::SimpleSlider* slider = nullptr;
        for (ui::BaseWidget* w : bar.Children)
            if (!w->Dead && w->Name == c.name) slider = dynamic_cast<ui::SimpleSlider*>(w);
        ASSERT_NE(slider, nullptr) << c.name;
        EXPECT_EQ(slider->FloatTarget, c.value) << c.name;
    }
}

// Answers one question differently and inherits everything else, so any change in the bar comes
// from that answer.
struct OwnBarExtension : VoxelExtension {
    bool HidesPenOptions() override { return true; }
};

TEST_F(PenBar, AnExtensionWithItsOwnBarStopsItAfterThePlaneControls) {
    OwnBarExtension ext;
    // The global points at a local object, so it has to be cleared before the test returns. The
    // checks made in between are EXPECTs or come later, so a failure does not skip the clearing.
    CurrentVoxExtension = &ext;
    const std::vector<std::string> plain = Build(0);
    EXPECT_TRUE(plain.empty());
    paint::ShapeMode = 11;  // an area shape: the plane controls come first
    const std::vector<std::string> area = Build(0);
    paint::ShapeMode = 0;
    CurrentVoxExtension = nullptr;
    EXPECT_TRUE(Has(area, "$DrawOnPlane"));
    // The plane controls are added before the extension is asked, and the radius after it, so the
    // first are present and the second is missing.
    EXPECT_FALSE(Has(area, "$PEN_RADIUS"));
}

TEST_F(PenBar, TheDropDownsAreBoundToTheirSettings) {
    CurrentVoxMode = 52;
    Build(52);
    ui::ComboBox* direction = nullptr;
    // The drop-down is found by type, not by name: the first live combo box on the bar is taken.
    for (ui::BaseWidget* c : bar.Children)
        if (auto* combo = dynamic_cast<ui::ComboBox*>(c); combo && !c->Dead && !direction) direction = combo;
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->Bound, &ExtrudeDirMode52);
    Enumerator* ghost = GhostActiveList();
    EXPECT_EQ(ghost->IndexOfValue(0), 0);
    // Value 3 must be in the list but may stand anywhere after the first entry; the position is
    // not fixed.
    EXPECT_GE(ghost->IndexOfValue(3), 1);
    Enumerator* smooth = SmoothTypesList();
    EXPECT_EQ(smooth->GetCount(), 9);
    // Nine entries with value 8 at index 8: here the last value equals its position.
    EXPECT_EQ(smooth->GetValue(8), 8);
}

}  // namespace
}  // namespace voxel
