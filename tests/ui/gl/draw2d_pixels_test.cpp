// The immediate 2D drawing functions on the OpenGL back end, read back from a
// render target: which whole pixels (y down from the top) a filled rectangle,
// a point square and a rectangle outline cover.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "comms/render/batches.h"
#include "tests/ui/gl/ui_target_fixture.h"
#include "ui/kit/button_manager.h"
#include "ui/kit/object_browser.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/draw2d.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"

namespace {

class Draw2DPixels : public ui_gl_testing::UiTarget {
protected:
    void SetUp() override {
        UiTarget::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        float work[4];
        ASSERT_TRUE(ui::SetupVPTM(work));
    }
    // Clears, runs the drawing, flushes and answers the lit pixels.
    template <class Draw>
    std::set<std::pair<int, int>> Lit(Draw draw) {
        Clear();
        draw();
        comms::RenderSystem::FlushAll();
        return UiTarget::Lit(3 * 128);
    }
    static std::set<std::pair<int, int>> Block(int x0, int y0, int x1, int y1) {
        std::set<std::pair<int, int>> s;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) s.insert({x, y});
        return s;
    }
};

TEST_F(Draw2DPixels, FilledRectangleAndPointSquare) {
    // (10, 20, 30, 40): columns 10 to 39, rows 20 to 59 from the top.
    EXPECT_EQ(Lit([] { ui::FillRect(10, 20, 30, 40, 0xFFFFFFFFu); }), Block(10, 20, 40, 60));
    // Centre (10.2, 10.2), side 3: the corner at ceil(8.7) = 9, three pixels.
    EXPECT_EQ(Lit([] { ui::DrawPointSquare(10.2f, 10.2f, 3, 0xFFFFFFFFu); }), Block(9, 9, 12, 12));
}

TEST_F(Draw2DPixels, RectangleOutlineRows) {
    // The outline of (20, 10, 30, 20) on OpenGL: the rectangle one pixel
    // lower and one shorter, lines one pixel up, so its edges run along the
    // pixel boundaries of rows 10 and 29. Which of the two rows at a boundary
    // a line lights is the rasteriser's choice (Mesa: the upper one); the
    // outline is 20 rows tall either way.
    const std::set<std::pair<int, int>> lit = Lit([] {
        const float r[4] = {20, 10, 30, 20};
        ui::DrawRectFrame(r, 0, 0xFFFFFFFFu);
    });
    ASSERT_FALSE(lit.empty());
    int top = kH, bottom = -1, left = kW, right = -1;
    for (const auto& [x, y] : lit) {
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
    }
    EXPECT_TRUE(top == 9 || top == 10) << top;
    EXPECT_EQ(bottom, top + 19);
    EXPECT_GE(left, 20);
    EXPECT_LE(right, 50);
    // Hollow: nothing inside.
    for (const auto& [x, y] : lit) EXPECT_TRUE(y == top || y == bottom || x <= 22 || x >= 48) << x << "," << y;
    // Both long edges are drawn across the width.
    int topRow = 0, bottomRow = 0;
    for (const auto& [x, y] : lit) topRow += y == top, bottomRow += y == bottom;
    EXPECT_GE(topRow, 28);
    EXPECT_GE(bottomRow, 28);
}

TEST_F(Draw2DPixels, ExpandBoxSignsAreTwoOnePixelStrokes) {
    // A 10-pixel box at (40, 30): h = 3, the horizontal stroke x 42..46 on
    // row 35 (36 for a member box), the vertical one of a closed box column
    // 44, rows 33..37 (34..38): a plus centred on (44, 35).
    const uint32_t savedFont = ui::opt::FontColor1;
    ui::opt::FontColor1 = 0xFFF0C080u;
    app::FolderRoot node;
    node.isFolder = 1;
    ui::TextWidget sign;
    ui::TextWidget* box = &sign;
    box->ScreenX = 40, box->ScreenY = 30, box->Width = box->Height = 10;
    box->Align = 1;
    box->FontSize = 10;
    // As the panel binds it: the sign is all the box draws.
    box->RemoveCallbacks(ui::kEventPaint);
    box->SetCallback(ui::kEventPaint, ui::NewCallback(&ui::GetButtonManager(), &ui::ButtonManager::DrawFolderSign,
                                                      static_cast<BaseClass*>(&node)));
    const struct {
        bool folder, open;
        int drop;
    } cases[] = {{true, true, 0}, {true, false, 0}, {false, true, 1}, {false, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "folder " << c.folder << " open " << c.open);
        node.isOpen = c.open;
        const std::set<std::pair<int, int>> lit = Lit([&] {
            if (c.folder)
                box->SendEvent(ui::kEventPaint);
            else
                box->Text = c.open ? "-" : "+", ui::DrawExpandSign(*box, float(c.drop));
        });
        std::set<std::pair<int, int>> expected = Block(42, 35 + c.drop, 47, 36 + c.drop);
        if (!c.open)
            for (const auto& p : Block(44, 33 + c.drop, 45, 38 + c.drop)) expected.insert(p);
        EXPECT_EQ(lit, expected);
    }
    // A box without a sign, one whose text is see-through, or a hidden one
    // shows nothing.
    for (const char* text : {"", "x"}) {
        box->Text = text;
        EXPECT_TRUE(Lit([&] { ui::DrawExpandSign(*box, 1); }).empty()) << text;
    }
    box->TextColour = 0x00FFFFFFu;
    EXPECT_TRUE(Lit([&] { box->SendEvent(ui::kEventPaint); }).empty());
    box->TextColour = ui::opt::FontColor1;
    box->State &= uint8_t(~ui::kStateVisible);
    EXPECT_TRUE(Lit([&] { box->SendEvent(ui::kEventPaint); }).empty());
    box->State |= ui::kStateVisible;
    ui::opt::FontColor1 = savedFont;
}

}  // namespace
