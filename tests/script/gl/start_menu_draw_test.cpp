// The shipped start menu page drawn into a render target: every tile shows
// its picture at its left and its caption right beside it.
#include <gtest/gtest.h>

#include <vector>

#include "app/services/font_pages.h"
#include "script/script_engine.h"
#include "script/start_menu.h"
#include "tests/ui/gl/ui_target_fixture.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace {

using gl_testing::LogText;

class StartMenuDraw : public ui_gl_testing::UiTarget {
protected:
    void SetUp() override {
        UiTarget::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app::UnloadUnicodeFontPages();
        UseTarget(740, 380);
        const float rect[4] = {0, 0, 740, 380};
        ui::CreateWidgetRoots(rect);
        script::StartMenuHistory().clear();
    }
    void TearDown() override {
        if (started) {
            ui::ClearTopLevelWidgets();
            ui::InterfaceRoot() = nullptr;
            ui::HintRoot() = nullptr;
            app::UnloadUnicodeFontPages();
        }
        UiTarget::TearDown();
    }
};

TEST_F(StartMenuDraw, EveryTileShowsItsPictureAndItsCaptionBesideIt) {
    script::ShowStartMenu();
    ui::BaseWidget* window = ui::InterfaceRoot()->FindChild("STARTMENU", false);
    ASSERT_TRUE(window) << "the shipped page has no items\n" << LogText();
    // Moved into the target as a drag would.
    window->X = 4, window->Y = 4;
    ui::BaseWidget* root = ui::InterfaceRoot();
    root->ScreenX = root->X, root->ScreenY = root->Y;
    root->ArrangeChildren();
    root->DrawTree();
    comms::RenderSystem::FlushAll();

    std::vector<ui::TextWidget*> tiles;
    for (ui::BaseWidget* client : window->Children)
        for (ui::BaseWidget* c : client->Children)
            if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && !t->Text.empty()) tiles.push_back(t);
    ASSERT_EQ(tiles.size(), 9u);
    const auto lit = Lit(3 * 120);
    for (ui::TextWidget* t : tiles) {
        ASSERT_GE(t->IconTexture, 0) << t->Text << ": no picture\n" << LogText();
        // The picture: at the left, most of the tile's height, many colours.
        const float picture[4] = {t->ScreenX + t->IconOffsetX + 3, t->ScreenY + t->IconOffsetY, float(t->IconWidth),
                                  float(t->IconHeight)};
        EXPECT_GT(t->IconHeight, t->Height / 2) << t->Text;
        EXPECT_GT(ColoursIn(picture), 30) << t->Text;
        // The caption starts right after the picture, not across the tile.
        float firstText = 1e9f;
        for (const auto& [x, y] : lit)
            if (y >= t->ScreenY && y < t->ScreenY + t->Height && x > picture[0] + picture[2] + 1 &&
                x < t->ScreenX + t->Width - 2)
                firstText = std::min(firstText, float(x));
        ASSERT_LT(firstText, 1e9f) << t->Text << ": no caption";
        EXPECT_LT(firstText - (picture[0] + picture[2]), 16) << t->Text;
    }
}

}  // namespace
