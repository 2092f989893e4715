// The pop-up callbacks, the pattern option bar, the texture editor command
// and the reset of the scene's panels.
#include "ui/commands/scene_panels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "paint/pens/material_overlay.h"
#include "paint/strokes/pattern_transform.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/ui/kit_fixture.h"
#include "ui/commands/item_previews.h"
#include "ui/menus/menu_commands.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_state.h"

namespace {

using kit_testing::g_now;
using kit_testing::KitFixture;
using ui::BaseWidget;

// Counts the textures it is asked to delete.
class TextureRecorder : public render_testing::RecordingRenderer {
public:
    // Texture numbers in the order they were deleted, repeats included, so a double deletion would
    // show.
    std::vector<int> deleted;
    void DeleteTexture(int t) override { deleted.push_back(t); }
};

// Keeps the panels' global switches from leaking between tests. TileControl is saved and put back,
// as its starting value is not assumed; the others go back to fixed values.
class ScenePanels : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        savedTiling = paint::TileControl;
    }
    void TearDown() override {
        ui::MaterialExtraOptionsOpen = false;
        ui::TilingPreviewState = 0;
        paint::NavyTarget = 0;
        paint::TileControl = savedTiling;
        ui::Input().CurrentKey = 0;
        KitFixture::TearDown();
    }
    bool savedTiling = false;
};

TEST_F(ScenePanels, ThePatternBarFlipsAndStepsItsStates) {
    // A target other than 0 makes the change visible when the options open.
    paint::NavyTarget = 2;
    ui::PatternBarToggle(2);
    EXPECT_TRUE(ui::MaterialExtraOptionsOpen);
    EXPECT_EQ(paint::NavyTarget, 0);  // "More" moves the material pattern
    // Closing the options must leave the target alone, so it is set to 1 and expected to stay 1.
    paint::NavyTarget = 1;
    ui::PatternBarToggle(2);
    EXPECT_FALSE(ui::MaterialExtraOptionsOpen);
    EXPECT_EQ(paint::NavyTarget, 1);

    const bool tiling = paint::TileControl;
    ui::PatternBarToggle(7);
    EXPECT_EQ(paint::TileControl, !tiling);

    // Three states in a ring: 0 goes to 1, 2 and back to 0. The fourth step shows that the ring
    // goes on after the wrap.
    for (int expected : {1, 2, 0, 1}) {
        ui::PatternBarToggle(0);
        EXPECT_EQ(ui::TilingPreviewState, expected);
    }

    // The bar's key event steps it on Ctrl+H alone, once per press.
    ui::TilingPreviewState = 0;
    struct Case {
        int key;
        bool ctrl;
        int state;
    };
    // 72 is H, 71 is G and 0x11 is the Ctrl key. The state carries over from case to case, so the
    // expected values are running totals: H alone leaves 0, Ctrl+H gives 1, Ctrl+G keeps 1, Ctrl+H
    // gives 2.
    for (const Case& c : {Case{72, false, 0}, Case{72, true, 1}, Case{71, true, 1}, Case{72, true, 2}}) {
        SCOPED_TRACE(c.key);
        // Set again for each case, so every call sees a new press.
        ui::Input().CurrentKey = c.key;
        Hold(0x11, c.ctrl);
        ui::PatternBarToggle(1);
        EXPECT_EQ(ui::TilingPreviewState, c.state);
    }
    Hold(0x11, false);
}

TEST_F(ScenePanels, HoverOpensThePopUpAfterTheDelayWhereItIsAsked) {
    BaseWidget* bar = Panel(0, 0, 200, 40);
    BaseWidget* opener = Child(bar, 10, 10, 30, 20);
    // Placed well away from the bar, so the pop-up cannot take the hover from the opener.
    BaseWidget* popup = Panel(300, 300, 100, 100);
    // The complement is an int after promotion, so it is cast back to the width of the state bits.
    popup->State &= uint8_t(~ui::kStateVisible);
    DrawFrame();
    MoveTo(150, 30);  // over the bar, beside the opener
    MoveTo(20, 20);
    ASSERT_TRUE(opener->IsHovered());
    // HoverPopUp is given only the pop-up; the opener reaches it as the current widget.
    ui::SetCurrentWidget(opener);
    auto shown = [&] { return (popup->State & ui::kStateVisible) != 0; };

    ui::HoverPopUp(popup, 50, 60);
    EXPECT_FALSE(shown()) << "not before the hover delay";
    // One millisecond past the delay, so from here on time no longer holds the pop-up back and the
    // button is the only obstacle.
    g_now += ui::kHoverOpenDelayMs + 1;
    Hold(win32::VK_LBUTTON, true);
    ui::HoverPopUp(popup, 50, 60);
    EXPECT_FALSE(shown()) << "not while the left button is held";
    // The sentinel opens it all the same, where it stands.
    ui::HoverPopUp(popup, ui::kHoverAnywhere, 0);
    EXPECT_TRUE(shown());
    // Still at its own 300: the sentinel is not taken as a coordinate.
    EXPECT_EQ(popup->X, 300.0f);
    Hold(win32::VK_LBUTTON, false);
    // The pop-up is already open here, and the call still moves it to the position asked for.
    ui::HoverPopUp(popup, 50, 60);
    EXPECT_EQ(popup->X, 50.0f);
    EXPECT_EQ(popup->Y, 60.0f);
    // A pinned pop-up keeps its place.
    popup->Flags |= ui::kFlagExpanded;
    ui::HoverPopUp(popup, 80, 90);
    EXPECT_EQ(popup->X, 50.0f);
    ui::RestoreCurrentWidget();
}

TEST_F(ScenePanels, APopUpClosesUnlessCtrlOrShiftIsHeld) {
    BaseWidget* popup = Panel(0, 0, 100, 100);
    // The closing call has no argument and works on the current widget.
    ui::SetCurrentWidget(popup);
    // Ctrl (0x11) and Shift (0x10) are tried one at a time, so each must be enough alone.
    for (int vk : {0x11, 0x10}) {
        Hold(vk, true);
        ui::ClosePopUpUnlessModified();
        EXPECT_TRUE(popup->IsVisible());
        Hold(vk, false);
    }
    ui::ClosePopUpUnlessModified();
    EXPECT_FALSE(popup->IsVisible());
    ui::RestoreCurrentWidget();
}

TEST_F(ScenePanels, TheTextureEditorCommandOpensItsPanelOnTheColourChannel) {
    BaseWidget* panel = Panel(0, 0, 300, 300);
    panel->State &= uint8_t(~ui::kStateVisible);
    // Any mode but 0 will do here; it shows that the command works on the mode even without a
    // panel.
    ui::TextureEditor().PreviewMode = 2;
    ui::SetViewMode(0);  // no panel built yet: only the mode
    EXPECT_EQ(ui::TextureEditor().PreviewMode, 0);
    ui::TextureEditorPanel() = panel;
    ui::TextureEditor().PreviewMode = 3;
    // The result is false although the panel opens, so it must not be read as a failure.
    EXPECT_FALSE(ui::SetViewMode(0));
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(ui::TextureEditor().PreviewMode, 0);
    // A dead panel reads back as null, which keeps callers from using a widget that is about to be
    // destroyed.
    panel->MarkDead();
    EXPECT_EQ(ui::TextureEditorPanel(), nullptr);
}

TEST_F(ScenePanels, TheResetDropsWhatShowsTheOldScene) {
    TextureRecorder renderer;
    BaseWidget* preview = Panel(0, 0, 64, 64);
    ui::TextureEditorPreview() = preview;
    // Points into the editor's own array, so the checks after the reset read the live values.
    float* rect = ui::TextureEditor().Rect;
    rect[0] = 5, rect[2] = 64;
    BaseWidget* cached[2] = {Panel(0, 0, 10, 10), Panel(20, 0, 10, 10)};
    ui::CachedScenePanel(0) = cached[0];
    // Slots 0 and 4, and texture lists 0 and 2 below, leave gaps, so a reset that stops at the
    // first empty entry would fail.
    ui::CachedScenePanel(4) = cached[1];
    ui::ScenePreviewTextures(0) = {7, 8};
    ui::ScenePreviewTextures(2) = {9};
    // Both switches start opposite to the values expected after the reset.
    ui::StartHeaderAutoHide = false;
    ui::PatternPreviewVisible = true;

    ui::ResetScenePanels();
    EXPECT_FALSE(preview->IsVisible());
    EXPECT_EQ(rect[0], 0.0f);
    EXPECT_EQ(rect[2], 0.0f);
    for (int i = 0; i < ui::kCachedScenePanels; ++i) EXPECT_EQ(ui::CachedScenePanel(i), nullptr);
    const auto& top = ui::TopLevelWidgets();
    // The cached widgets are destroyed by now, so their pointers may be compared but not followed.
    for (BaseWidget* w : cached) EXPECT_EQ(std::count(top.begin(), top.end(), w), 0) << "destroyed";
    for (int l = 0; l < ui::kScenePreviewLists; ++l) EXPECT_TRUE(ui::ScenePreviewTextures(l).empty());
    std::vector<int> deleted = renderer.deleted;
    // Sorted because the order of deletion is not part of what is checked; the exact list still
    // shows that each texture went once.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<int>{7, 8, 9}));
    EXPECT_TRUE(ui::StartHeaderAutoHide);
    EXPECT_FALSE(ui::PatternPreviewVisible);
    // This global still holds the test's own panel, so it is cleared before the fixture ends.
    ui::TextureEditorPreview() = nullptr;
}

}  // namespace
