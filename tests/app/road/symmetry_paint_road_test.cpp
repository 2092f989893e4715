// Symmetry as a painter meets it in the real program: a plate centred on the
// symmetry plane opened, Symmetry › "Symmetry X" chosen from the menu bar, one
// stroke drawn on the right half: the left half takes the same paint, texel
// for texel across the plane (the plate's UVs run across it, so the mirror of
// texel column x is column width - 1 - x). The pen's colour has three
// different channels, so that a swap of two shows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "paint/strokes/stroke_state.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "ui/commands/color_picker.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"

namespace {

using road::Post;
using road::Script;
using road::Shot;

// A plate of n x n unit quads facing +z, centred on the origin, mapped onto
// the whole UV square.
std::string CentredPlateObj(int n) {
    std::string obj;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj += "v " + std::to_string(i - n / 2) + " " + std::to_string(j - n / 2) + " 0\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            obj += "vt " + std::to_string(double(i) / n) + " " + std::to_string(double(j) / n) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
            obj += "f";
            for (int k : {a, b, c, d}) obj += " " + std::to_string(k) + "/" + std::to_string(k);
            obj += "\n";
        }
    return obj;
}

ui::BaseWidget* ShownWidget(const char* name) {
    ui::BaseWidget* w = script::FindWidgetByName(name);
    return w && !w->Dead && w->IsVisible() && w->Width > 0 ? w : nullptr;
}

ui::BaseWidget* SymmetryTitle() {
    ui::BaseWidget* menu = script::FindWidgetByName("$MENU_SYMMETRYMENU");
    return menu && !menu->Dead ? menu->GetParentWidget() : nullptr;
}

// Every covered texel's composited colour (red, green, blue in the low three
// bytes) by its column and row in the first render target.
using Texels = std::map<std::pair<int, int>, uint32_t>;
Texels CoveredTexels(int* width) {
    Texels out;
    scene::PaintScene& s = scene::AppScene;
    if (s.RenderTargets.Count() == 0 || !s.RenderTargets[0]->Grid) return out;
    scene::MicroVertexGrid& grid = *s.RenderTargets[0]->Grid;
    *width = grid.Width;
    for (int ty = 0; ty < (grid.Height + 15) / 16; ++ty)
        for (int tx = 0; tx < (grid.Width + 15) / 16; ++tx)
            if (scene::MicroVertexTile* tile = grid.TileAt(tx, ty))
                for (int i = 0; i < scene::kTileTexels; ++i)
                    if (tile->Texels[i].IsCovered())
                        out[{tx * 16 + i % 16, ty * 16 + i / 16}] = tile->Texels[i].Colour & 0xFFFFFFu;
    return out;
}

int Distance(uint32_t a, uint32_t b) {
    return std::abs(int(a >> 16 & 255) - int(b >> 16 & 255)) + std::abs(int(a >> 8 & 255) - int(b >> 8 & 255)) +
           std::abs(int(a & 255) - int(b & 255));
}

class SymmetryPaintRoad : public road::ProgramRun {};

TEST_F(SymmetryPaintRoad, AStrokeWithSymmetryXPaintsItsMirrorImageTexelForTexel) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << CentredPlateObj(16);
    testing_support::ModalAnswers answers({1});  // "Ok" of the import question
    constexpr uint32_t kPen = 40u << 16 | 160u << 8 | 220u;  // red 40, green 160, blue 220
    int centre[2] = {0, 0}, left = 0, right = 0, width = 0;
    Texels before, after;
    int mode = -9, flags = -9;
    Shot shot;

    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    road::Chord(*script, {'2'});  // the unlit colour view
    script->Wait(4);
    // Symmetry X from the menu bar: its title, then the item.
    road::ClickUntil(
        *script, [] { return SymmetryTitle(); }, [] { return true; },
        [] { return ShownWidget("$SYMMETRY_X") != nullptr; });
    road::ClickUntil(
        *script, [] { return ShownWidget("$SYMMETRY_X"); }, [] { return true; },
        [] { return paint::SymmetryMode == 1; });
    script->Do([&] {
        mode = paint::SymmetryMode, flags = paint::SymmetryFlags;
        // The colour as a drag over the dock picker sets it (blue, green, red).
        const float bgr[3] = {(kPen & 255) / 255.0f, (kPen >> 8 & 255) / 255.0f, (kPen >> 16) / 255.0f};
        ui::ColorPicker().SetColor(0, bgr);
        Post(win32::WM_MOUSEMOVE, 0, 4, 4);
    });
    script->Wait(6);
    script->Do([&] {
        before = CoveredTexels(&width);
        // The plate's span along the view's middle row.
        shot.Take();
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        left = right = centre[0];
        while (left > int(w[0]) + 2 && !road::IsBackground(shot.At(left - 1, centre[1]))) --left;
        while (right < int(w[0] + w[2]) - 2 && !road::IsBackground(shot.At(right + 1, centre[1]))) ++right;
    });
    // A stroke on the right half, above the middle, from a fifth of the way
    // out to two thirds.
    auto at = [&](int step) { return centre[0] + (right - centre[0]) * (20 + 45 * step / 12) / 100; };
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, at(0), centre[1] - (right - centre[0]) / 3); });
    script->Wait(2);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, at(0), centre[1] - (right - centre[0]) / 3); });
    for (int step = 1; step <= 12; ++step)
        script->Do([&, step] { Post(win32::WM_MOUSEMOVE, 1, at(step), centre[1] - (right - centre[0]) / 3); });
    script->Do([&] { Post(win32::WM_LBUTTONUP, 0, at(12), centre[1] - (right - centre[0]) / 3); });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, 4, 4); });
    script->Wait(8);
    script->Do([&] { after = CoveredTexels(&width); });
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    EXPECT_EQ(mode, 1);
    EXPECT_EQ(flags, 1);
    ASSERT_GT(right - centre[0], 100) << "the plate across the view";
    ASSERT_GT(width, 0);
    // The texels the stroke painted in the pen's colour, on each side of the
    // plane, and how many of them the other side repeats (the mirror column
    // or a neighbour of it: the dabs fall between texels alike on both sides).
    int painted[2] = {0, 0}, repeated[2] = {0, 0}, swapped = 0;
    for (const auto& [key, colour] : after) {
        const auto was = before.find(key);
        if (was == before.end() || Distance(was->second, colour) < 24) continue;
        if (Distance(colour, kPen) > 24) continue;
        const int side = key.first >= width / 2 ? 0 : 1;
        ++painted[side];
        bool alike = false;
        for (int dx = -1; dx <= 1 && !alike; ++dx) {
            const auto image = after.find({width - 1 - key.first + dx, key.second});
            alike = image != after.end() && Distance(image->second, colour) <= 24;
        }
        repeated[side] += alike;
        // Red and blue the wrong way round.
        const uint32_t rb = (kPen & 255) << 16 | (kPen & 0xFF00) | kPen >> 16;
        swapped += Distance(colour, rb) < Distance(colour, kPen);
    }
    RecordProperty("painted_right", painted[0]);
    RecordProperty("painted_left", painted[1]);
    RecordProperty("repeated_right", repeated[0]);
    RecordProperty("repeated_left", repeated[1]);
    EXPECT_GT(painted[0], 50) << "the stroke on the right half";
    EXPECT_GE(painted[1], painted[0] * 9 / 10) << "its mirror image on the left half";
    EXPECT_GE(repeated[0], painted[0] * 9 / 10) << "of " << painted[0];
    EXPECT_GE(repeated[1], painted[1] * 9 / 10) << "of " << painted[1];
    EXPECT_EQ(swapped, 0);
}

}  // namespace
