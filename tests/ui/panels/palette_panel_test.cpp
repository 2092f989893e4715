// The palette dock: its cells and its right-click menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "paint/libraries/swatches.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/docking.h"
#include "ui/kit/input_routing.h"
#include "tests/ui/kit_fixture.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_commands.h"
#include "ui/panels/palette_panel.h"
#include "ui/panels/panels.h"

namespace {

using kit_testing::KitFixture;
using ui::BaseWidget;

// Searches depth first and returns the first live match, or null. A dead widget is skipped
// together with everything below it. The root's own name is never compared, so a caller that may
// already hold the wanted widget has to test it first.
BaseWidget* Find(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (BaseWidget* f = Find(c, name)) return f;
    }
    return nullptr;
}

class PalettePanel : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        const float rect[4] = {0, 0, 1000, 800};
        ui::CreateWidgetRoots(rect);
        ui::SetCurrentRoomIndex(0);
        ui::BuildMainInterface();
    }
    void TearDown() override {
        ForgetMainInterface();
        // The swatch list is global, so it is emptied here to keep one test's colours out of the
        // next.
        paint::SwatchPalette.NValues = 0;
        KitFixture::TearDown();
    }
    testing_support::TempUserDataFolder folder;
};

TEST_F(PalettePanel, ARightClickOnTheDockOpensItsMenu) {
    paint::SwatchPalette.NValues = 0;
    for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) paint::SwatchPalette.Add(c);
    ui::ShowPaletteCommand();
    for (int i = 0; i < 3; ++i) DrawFrame();
    // The dock opens floating, as a panel of its own.
    BaseWidget* dock = nullptr;
    // The dock may be a top-level widget itself or lie deeper, and Find does not look at its root,
    // hence the separate name test. The first match wins.
    for (BaseWidget* t : ui::TopLevelWidgets())
        if (!dock && t && !t->Dead) dock = t->Name == "PALETTE" ? t : Find(t, "PALETTE");
    ASSERT_NE(dock, nullptr);
    BaseWidget* cell = Find(dock, "PaletteCell");
    ASSERT_NE(cell, nullptr);
    // Three pixels in from the corner puts the pointer inside the cell, in screen coordinates.
    MoveTo(cell->ScreenX + 3, cell->ScreenY + 3);
    Send(ui::kEventRightDown);
    Send(ui::kEventRightUp);
    DrawFrame();
    // The release over a swatch reaches the dock, whose menu opens.
    ui::TextMenu* menu = nullptr;
    // Only the dock's direct children are searched, so a menu attached to the cell would not
    // satisfy the test.
    for (BaseWidget* c : dock->Children) {
        if (auto* m = dynamic_cast<ui::TextMenu*>(c); m && !c->Dead) menu = m;
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->DropDown);
    EXPECT_TRUE(menu->DropDown->IsVisible());
}

// A palette panel inside a dock space, built by its per-frame update.
class DockedPalette : public KitFixture {
protected:
    void SetUp() override {
        KitFixture::SetUp();
        dir = testing_support::MakeTempDir("palette_dock");
        savedCwd = std::filesystem::current_path();
        // Relative paths now resolve inside the temporary directory, which is where the append
        // test looks for default.aco. The old directory has to be read before this call.
        std::filesystem::current_path(dir);
        space.AddChild(panel);
        paint::SwatchPalette.NValues = 0;
    }
    void TearDown() override {
        paint::SwatchPalette.NValues = 0;
        // Leave the directory before removing it, since Windows does not delete a process's
        // current directory.
        std::filesystem::current_path(savedCwd);
        testing_support::RemoveTree(dir);
        KitFixture::TearDown();
    }
    // Runs one panel update with the panel as the current widget, then sweeps the children the
    // update marked dead, so later lookups meet the current grid.
    void Update() {
        ui::SetCurrentWidget(panel);
        ui::UpdatePalettePanel();
        ui::RestoreCurrentWidget();
        ui::SweepDeadChildren(panel);
    }
    // Counts direct children only; each comparison adds 0 or 1.
    int Live(const char* name) const {
        int n = 0;
        for (BaseWidget* c : panel->Children) n += c && !c->Dead && c->Name == name;
        return n;
    }
    std::string dir;
    std::filesystem::path savedCwd;
    ui::DockSpace space;
    BaseWidget* panel = new BaseWidget;
};

TEST_F(DockedPalette, TheDockIsAsHighAsItsRowsAndTheCellsShareTheWidth) {
    // The heights fit 12 per row plus 6. Thirty entries and the "+" cell make 31 cells, so four
    // rows of ten columns and 4 * 12 + 6 = 54. Ten entries make 11 cells, two rows and 30. Three
    // entries in one column make four rows, 54 again.
    const struct {
        int entries;
        float width, height;
        int columns;
    } cases[] = {
        {30, 120, 54, 10},  // three rows of ten and the row of the "+" cell
        {10, 120, 30, 10},  // a full row puts the "+" cell on a row of its own
        {3, 8, 54, 1},      // narrower than one cell: still one column
    };
    for (const auto& c : cases) {
        paint::SwatchPalette.NValues = 0;
        for (int i = 0; i < c.entries; ++i) paint::SwatchPalette.Add(0xFF000000u | uint32_t(i));
        panel->Width = c.width;
        // A starting height that no case expects, so the check passes only if the update sets the
        // height itself.
        panel->Height = 300;
        Update();
        EXPECT_EQ(panel->Height, c.height) << c.entries << " at " << c.width;
        EXPECT_EQ(Live("PaletteCell"), c.entries);
        float right = 0;
        int firstRow = 0;
        // Cells of the first row are recognised by Y being 2; the largest right edge among them
        // shows how far the row reaches.
        for (BaseWidget* cell : panel->Children)
            if (cell && !cell->Dead && cell->Name == "PaletteCell" && cell->Y == 2) {
                ++firstRow;
                right = std::max(right, cell->X + cell->Width);
            }
        EXPECT_EQ(firstRow, std::min(c.columns, c.entries));
        // Only a full first row can reach the panel's right edge.
        if (c.entries >= c.columns) {
            EXPECT_FLOAT_EQ(right, c.width) << "the cells fill the row";
        }
    }
}

TEST_F(DockedPalette, ThePlusCellAppendsWithoutWritingTheDefaultFileAndTheGridFollows) {
    for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u}) paint::SwatchPalette.Add(c);
    panel->Width = 120;
    Update();
    BaseWidget* plus = nullptr;
    for (BaseWidget* c : panel->Children)
        if (c && !c->Dead && c->Name == "PaletteAppend") plus = c;
    ASSERT_NE(plus, nullptr);
    ui::SetCurrentWidget(plus);
    plus->SendEvent(ui::kEventLeftDown);
    ui::RestoreCurrentWidget();
    EXPECT_EQ(paint::SwatchPalette.NValues, 3);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "default.aco"));
    // The press changed only the palette; the grid catches up at the next update.
    Update();
    EXPECT_EQ(Live("PaletteCell"), 3) << "a new count rebuilds the grid";
    // A rebuild without a change keeps the widgets.
    BaseWidget* first = nullptr;
    for (BaseWidget* c : panel->Children)
        if (!first && c && !c->Dead && c->Name == "PaletteCell") first = c;
    // Neither the count nor the width has changed since the last update.
    Update();
    EXPECT_FALSE(first->Dead);
}

TEST_F(DockedPalette, CellsBuiltDuringAGripResizePickNothing) {
    for (uint32_t c : {0xFFFF0000u, 0xFF00FF00u}) paint::SwatchPalette.Add(c);
    // Counts left-press callbacks rather than cells, so 2 for two cells means one each.
    auto clickable = [&] {
        int n = 0;
        for (BaseWidget* c : panel->Children)
            if (c && !c->Dead && c->Name == "PaletteCell")
                for (const ui::WBaseCallback* cb : c->Callbacks) n += cb && cb->Event == ui::kEventLeftDown;
        return n;
    };
    BaseWidget frame;
    // A non-null frame here stands for a resize in progress. It points to a local widget, so it
    // must be cleared before the test returns.
    ui::ResizedFrame() = &frame;
    panel->Width = 120;
    Update();
    EXPECT_EQ(clickable(), 0);
    ui::ResizedFrame() = nullptr;
    // The changed width gives the update a reason to rebuild, as the entry count is still two.
    panel->Width = 130;
    Update();
    EXPECT_EQ(clickable(), 2) << "once the resize ends the cells pick again";
}

}  // namespace
