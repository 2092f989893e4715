// The material and mask options panel over the view.
#include <gtest/gtest.h>

#include <string>

#include "paint/libraries/pen_libraries.h"
#include "paint/pens/material_overlay.h"
#include "paint/pens/pen_styles.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/item_previews.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/material_options.h"
#include "ui/panels/panels.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;

// Searches below the root and does not test the root itself. Each child is compared first, then
// everything under it, before the next sibling. Dead widgets are skipped with their children. A
// null root gives null, so the result of Panel() can be passed in unchecked.
BaseWidget* Find(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (BaseWidget* f = Find(c, name)) return f;
    }
    return nullptr;
}

// A tool that paints without the cube map type.
class FlatTool : public paint::BasicTool {
public:
    // Off by default, so the tool stays out of the way of the tests that do not ask for it.
    bool active = false;
    bool IsActive() override { return active; }
    bool AllowsMapTypeChoice() override { return false; }
};

class MaterialOptions : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        ui::MaterialExtraOptionsOpen = false;
        // The value found at the start is kept before the fixed one is set. TearDown puts it back,
        // and one test reads it as the program's own start value.
        savedOpacity = paint::OverlayOpacity;
        paint::OverlayOpacity = 0.3f;
    }
    // Puts the shared state back before the base fixture is torn down. The flat tool stays
    // registered for the rest of the run, so it has to be switched off here or it would still
    // report itself active in later tests.
    void TearDown() override {
        ui::MaterialExtraOptionsOpen = false;
        paint::OverlayOpacity = savedOpacity;
        paint::CurrentMask = nullptr;
        flat().active = false;
        KitFixture::TearDown();
    }
    // The static is initialised on the first call, so the tool is made and registered once however
    // many tests use it. It is not deleted, since the registry goes on referring to it.
    static FlatTool& flat() {
        static FlatTool* tool = [] {
            auto* t = new FlatTool;
            paint::RegisterTool(t, "MaterialOptionsFlatTool");
            return t;
        }();
        return *tool;
    }
    // The live panel the builder made last (built without an interface root,
    // it is a top-level widget).
    static BaseWidget* Panel() {
        // The loop runs to the end on purpose: a later match replaces an earlier one. Null when
        // there is none.
        BaseWidget* found = nullptr;
        for (BaseWidget* w : ui::TopLevelWidgets())
            if (w && !w->Dead && w->Name == "MaterialOptions") found = w;
        return found;
    }
    float savedOpacity = 0;
};

// 0.125 is the tie: it is exact in binary, so 12.5% really lies halfway and the earlier choice,
// 10, wins. Values outside the choices go to the nearest end: 0 shows 5 and 2.0 shows 100.
TEST(MaterialOpacityChoices, TheNearestChoiceIsShownTheFirstOnATie) {
    const struct {
        float opacity;
        int percent;
    } cases[] = {{0.3f, 30}, {0.33f, 30}, {0.97f, 100}, {0.125f, 10}, {0.0f, 5}, {2.0f, 100}, {0.36f, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::kMaterialOpacityPercent[ui::NearestMaterialOpacityChoice(c.opacity)], c.percent) << c.opacity;
}

TEST_F(MaterialOptions, LessAndMoreStatesHaveTheirHeightsAndSliders) {
    ui::BuildMaterialOptionsPanel();
    BaseWidget* P = Panel();
    ASSERT_NE(P, nullptr);
    // The size is fixed by the state: 61 high with the extra options closed and 115 with them
    // open, at the same width.
    EXPECT_EQ(P->Width, 742);
    EXPECT_EQ(P->Height, 20 + 41);
    EXPECT_FALSE(P->IsVisible()) << "built hidden";
    EXPECT_EQ(Find(P, "MtlHue"), nullptr);
    auto* opacity = dynamic_cast<ui::ComboBox*>(Find(P, "MtlOpacity"));
    ASSERT_NE(opacity, nullptr);
    // Selected is an index into the percent table, not a percentage.
    EXPECT_EQ(opacity->Selected, 4) << "30% at the start value";
    EXPECT_EQ(opacity->X, 2 + 2 * 60) << "after the map type";
    ASSERT_NE(Find(P, "MtlMapType"), nullptr);

    ui::MaterialExtraOptionsOpen = true;
    ui::BuildMaterialOptionsPanel();
    // The second build marks the first panel dead, but the object can still be read at this point.
    // P has to be fetched again before the new panel is examined.
    EXPECT_TRUE(P->Dead) << "the old panel goes";
    P = Panel();
    EXPECT_EQ(P->Height, 20 + 95);
    const struct {
        const char* name;
        // The sliders stand in two columns and three rows. A slider at 2 with a width of 211 ends
        // at 213, one unit before the second column at 214, and the rows are 18 apart.
        float x, y, minimum, maximum;
    } sliders[] = {{"MtlHue", 2, 38, -180, 180},        {"MtlBrightness", 214, 38, -1, 1},
                   {"MtlSaturation", 2, 56, 0, 2},      {"MtlContrast", 214, 56, -1, 1},
                   {"MtlLightness", 2, 74, 0, 2},       {"MtlGammaCorrection", 214, 74, 0, 3}};
    for (const auto& s : sliders) {
        auto* w = dynamic_cast<ui::SimpleSlider*>(Find(P, s.name));
        ASSERT_NE(w, nullptr) << s.name;
        EXPECT_EQ(w->X, s.x) << s.name;
        EXPECT_EQ(w->Y, s.y) << s.name;
        EXPECT_EQ(w->Width, 211) << s.name;
        EXPECT_EQ(w->Minimum, s.minimum) << s.name;
        EXPECT_EQ(w->Maximum, s.maximum) << s.name;
    }
}

TEST_F(MaterialOptions, WithoutCubeMappingTheOpacityMovesLeftAndNavigationWidens) {
    // The panel's layout depends on the active tool when it is built, so the tool is switched on
    // first.
    flat().active = true;
    ASSERT_EQ(paint::GetActiveTool(), &flat());
    paint::OverlayOpacity = 0.97f;
    ui::BuildMaterialOptionsPanel();
    BaseWidget* P = Panel();
    EXPECT_EQ(Find(P, "MtlMapType"), nullptr);
    auto* opacity = dynamic_cast<ui::ComboBox*>(Find(P, "MtlOpacity"));
    ASSERT_NE(opacity, nullptr);
    // The map type box took the first two steps of 60, so without it the list moves from 122 to 2.
    EXPECT_EQ(opacity->X, 2);
    EXPECT_EQ(opacity->Selected, 11) << "0.97 shows 100%";
    BaseWidget* distort = Find(P, "MtlPaintOrDistort");
    BaseWidget* navigation = Find(P, "MtlNavigation");
    ASSERT_TRUE(distort && navigation);
    EXPECT_EQ(distort->Width, 180);
    // Navigation starts at 2 + 240 = 242 and, being 300 wide, ends at 542.
    EXPECT_EQ(navigation->X, 2 + 4 * 60);
    EXPECT_EQ(navigation->Width, 300);
}

TEST_F(MaterialOptions, ThePanelShowsWhileAMaskIsChosenAndFollowsTheMoreState) {
    ui::BuildMaterialOptionsPanel();
    // Showing and hiding happen in the frame, not in the builder, so each change of state below
    // needs a drawn frame before it can be checked.
    DrawFrame();
    BaseWidget* P = Panel();
    ASSERT_NE(P, nullptr);
    EXPECT_FALSE(P->IsVisible()) << "no picture material, no mask";
    // Static, because the global pointer is still set if an assertion ends the test early, and it
    // is cleared only in TearDown.
    static paint::MaskItem mask;
    paint::CurrentMask = &mask;
    DrawFrame();
    // Fetched again after each frame, since a frame may replace the panel.
    P = Panel();
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->IsVisible());
    ui::MaterialExtraOptionsOpen = true;
    DrawFrame();
    ASSERT_NE(Panel(), P) << "a changed More state builds the panel again";
    EXPECT_EQ(Panel()->Height, 20 + 95);
    paint::CurrentMask = nullptr;
    DrawFrame();
    EXPECT_FALSE(Panel()->IsVisible());
}

// The opacity list shows the opacity the material overlay is drawn with, at
// start 30%, and a choice sets that opacity.
TEST_F(MaterialOptions, TheOpacityListShowsAndSetsTheOverlaysOpacity) {
    // SetUp has already written 0.3 over the opacity, so the value from before is put back.
    // Otherwise the next check would only confirm what SetUp wrote.
    paint::OverlayOpacity = savedOpacity;
    EXPECT_FLOAT_EQ(paint::OverlayOpacity, 0.3f) << "the start value";
    ui::BuildMaterialOptionsPanel();
    auto* opacity = dynamic_cast<ui::ComboBox*>(Find(Panel(), "MtlOpacity"));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(ui::kMaterialOpacityPercent[opacity->Selected], 30);
    // Choose takes the index in the list, and the opacity becomes that entry's percentage divided
    // by 100: index 8 is 70, which gives 0.7.
    opacity->Choose(8);  // 70%
    EXPECT_FLOAT_EQ(paint::OverlayOpacity, 0.7f);
    opacity->Choose(0);  // 5%
    EXPECT_FLOAT_EQ(paint::OverlayOpacity, 0.05f);
    // 62 is 2 away from 60 and 8 away from 70, so a panel built now shows 60. The global itself is
    // not rounded by the build check.
    paint::OverlayOpacity = 0.62f;
    ui::BuildMaterialOptionsPanel();
    opacity = dynamic_cast<ui::ComboBox*>(Find(Panel(), "MtlOpacity"));
    ASSERT_NE(opacity, nullptr);
    EXPECT_EQ(ui::kMaterialOpacityPercent[opacity->Selected], 60);
}

// The clear button drops the mask and the material: the first entries of
// both lists are current again.
TEST_F(MaterialOptions, TheClearButtonDropsTheMaskAndTheMaterial) {
    DynArray<paint::MaskItem*> masks = std::move(paint::MaskList);
    DynArray<paint::OnePenStyle*> materials = std::move(paint::MaterialList);
    const int maskIndex = paint::CurrentMaskIndex, materialIndex = paint::CurrentPenStyleIndex;
    paint::MaskItem* mask = paint::CurrentMask;
    paint::OnePenStyle* material = paint::CurrentPenStyle;
    paint::MaskItem chosenMask;
    // The first material is a real object while the first mask is a null entry. After the clear
    // the current material is therefore the address of none, and the current mask is null.
    paint::OnePenStyle none, chosen;
    paint::MaskList.Add(nullptr);
    paint::MaskList.Add(&chosenMask);
    paint::MaterialList.Add(&none);
    paint::MaterialList.Add(&chosen);
    // Index and pointer describe the same choice and are set as a pair, here and when they are
    // restored.
    paint::CurrentMaskIndex = 1, paint::CurrentMask = &chosenMask;
    paint::CurrentPenStyleIndex = 1, paint::CurrentPenStyle = &chosen;
    ui::BuildMaterialOptionsPanel();
    BaseWidget* clear = Find(Panel(), "MtlClear");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->SendEvent(ui::kEventLeftDown));
    EXPECT_EQ(paint::CurrentMaskIndex, 0);
    EXPECT_EQ(paint::CurrentMask, nullptr);
    EXPECT_EQ(paint::CurrentPenStyleIndex, 0);
    EXPECT_EQ(paint::CurrentPenStyle, &none);

    // The lists hold addresses of locals, so they are given back before the test returns.
    paint::MaskList = std::move(masks);
    paint::MaterialList = std::move(materials);
    paint::CurrentMaskIndex = maskIndex, paint::CurrentMask = mask;
    paint::CurrentPenStyleIndex = materialIndex, paint::CurrentPenStyle = material;
}

}  // namespace

// The tiling-preview button is live only for the cube mapping type, and both
// switch captions follow their states in the next frame.
TEST_F(MaterialOptions, SwitchButtonsFollowTheirStatesAndTheMappingType) {
    // Read through a call and put back at the end, because the mapping type is shared with other
    // tests.
    const int mapping = paint::PatternMappingType();
    ui::BuildMaterialOptionsPanel();
    BaseWidget* P = Panel();
    auto* preview = dynamic_cast<ui::TextWidget*>(Find(P, "MtlPreview"));
    auto* lock = dynamic_cast<ui::TextWidget*>(Find(P, "MtlLock"));
    ASSERT_TRUE(preview && lock);
    // Tiling states 0, 1 and 2 read Shown, Hidden and Auto, so that caption names the present
    // state. The lock caption names what a click would do: Lock in state 0 and Unlock in state 1.
    // The preview button is enabled for mapping type 0 and not for 1.
    struct Case { int mapping, tiling, lock; const char* previewText; const char* lockText; bool enabled; };
    const Case cases[] = {
        {0, 0, 0, "Shown", "Lock", true},
        {1, 1, 1, "Hidden", "Unlock", false},
        {0, 2, 0, "Auto", "Lock", true},
    };
    for (const Case& c : cases) {
        paint::SetPatternMappingType(c.mapping);
        ui::TilingPreviewState = c.tiling;
        ui::LockScaleState = c.lock;
        // The paint event brings caption and enabled state up to date. Without it the buttons
        // would still show the values of the case before.
        preview->SendEvent(ui::kEventPaint);
        lock->SendEvent(ui::kEventPaint);
        EXPECT_EQ(preview->Text, c.previewText) << c.mapping;
        EXPECT_EQ(lock->Text, c.lockText) << c.mapping;
        // The state is a set of bits, so the enabled bit is masked out and turned into a bool
        // before the comparison.
        EXPECT_EQ(bool(preview->State & ui::kStateEnabled), c.enabled) << "mapping type " << c.mapping;
    }
    paint::SetPatternMappingType(mapping);
    ui::TilingPreviewState = 0;
    ui::LockScaleState = 0;
}
