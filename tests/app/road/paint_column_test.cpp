// Every tool of the paint room's tool column, as a new user tries it: the
// tool chosen by its button, then the action its hint names (a drag, a click,
// keys, a curve closed with Enter) on a painted plate. A tool that marks the
// model changes the texels where the action was and nothing far from it,
// takes one undo step for the mark, and Ctrl+Z gives back the texels, the
// freeze mask and the hidden faces exactly as they were. A tool that only
// reads the model (the colour pick, the measure) changes its own result and
// records no step. Everything goes through the window's message queue.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "paint/curves/curve_tools.h"
#include "paint/tools/measure_tool.h"
#include "paint/tools/tool_registry.h"
#include "paint/transform/rect_transform_tool.h"
#include "platform/win32/messages.h"
#include "scene/file/undo_store.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/plate_obj.h"
#include "tests/support/modal_answers.h"
#include "tests/support/sphere_obj.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"

namespace {

using road::Key;
using road::kVkControl;
using road::Post;
using road::Script;
using road::Shot;

constexpr int kVkReturn = 0x0D, kVkEscape = 0x1B;


// What a mark can change: the composited texels of every texel store with
// their freeze values, and the hidden flag of every face.
// A click at (dx, dy) from the point c (read when the step runs): the
// pointer moved there first, then the press and the release a frame apart.
void ClickBeside(Script& script, const int* c, int dx, int dy) {
    script.Do([c, dx, dy] { Post(win32::WM_MOUSEMOVE, 0, c[0] + dx, c[1] + dy); });
    script.Wait(2);
    script.Do([c, dx, dy] { Post(win32::WM_LBUTTONDOWN, 1, c[0] + dx, c[1] + dy); });
    script.Wait(1);
    script.Do([c, dx, dy] { Post(win32::WM_LBUTTONUP, 0, c[0] + dx, c[1] + dy); });
    script.Wait(3);
}

struct ModelState {
    std::vector<uint32_t> colour;
    std::vector<float> depth;
    std::vector<uint16_t> freeze;
    std::vector<uint8_t> visible;

    void Take() {
        *this = ModelState();
        scene::PaintScene& s = scene::AppScene;
        for (int r = 0; r < s.RenderTargets.Count(); ++r) {
            scene::MicroVertexGrid* grid = s.RenderTargets[r]->Grid;
            if (!grid) continue;
            for (int ty = 0; ty < (grid->Height + 15) / 16; ++ty)
                for (int tx = 0; tx < (grid->Width + 15) / 16; ++tx) {
                    scene::MicroVertexTile* tile = grid->TileAt(tx, ty);
                    for (int k = 0; k < scene::kTileTexels; ++k) {
                        colour.push_back(tile ? tile->Texels[k].Colour : 0);
                        depth.push_back(tile ? tile->Texels[k].Depth : 0);
                        freeze.push_back(tile ? tile->Texels[k].Freeze : 0);
                    }
                }
        }
        for (int f = 0; f < s.Faces.Count(); ++f) visible.push_back(s.Faces[f].Visible);
    }
    // Texels (and faces) that differ between two states.
    static int Changes(const ModelState& a, const ModelState& b) {
        if (a.colour.size() != b.colour.size() || a.visible.size() != b.visible.size()) return 1 << 30;
        int n = 0;
        for (size_t i = 0; i < a.colour.size(); ++i)
            if (a.colour[i] != b.colour[i] || std::fabs(a.depth[i] - b.depth[i]) > 1e-6f || a.freeze[i] != b.freeze[i])
                ++n;
        for (size_t f = 0; f < a.visible.size(); ++f) n += a.visible[f] != b.visible[f];
        return n;
    }
};

// Pixels that differ by more than a person notices, within a rectangle.
int ChangedPixels(const Shot& a, const Shot& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; y += 2)
        for (int x = x0; x <= x1; x += 2)
            if (Shot::Distance(a.At(x, y), b.At(x, y)) > 24) ++n;
    return n;
}

// How a tool is used, as its hint tells.
enum class Use {
    Drag,        // a drag down across the painted band
    CtrlClickDrag,  // Ctrl-click the band for the source, then a drag beside it
    CopyPaste,   // Ctrl+C over the band, Ctrl+V beside it
    Click,       // one click on the band
    FrameMove,   // a rectangle dragged around a piece of the band, dragged aside, Enter
    Curve,       // three clicks along a line across the band, Enter
};

// What the use leaves.
enum class Leaves {
    Mark,       // texels, the freeze mask or hidden faces: one undo step
    PenColour,  // the pen colour; no step
    Length,     // the measured length; no step
    Curve,      // the curve alone: the text is typed in the options first
};

struct ToolRow {
    const char* hint;  // the button's hint key, the name of its widget
    Use use;
    Leaves leaves;
    bool local;  // the mark stays near the action
    bool inColour = true;  // the mark shows in the unlit colour view (relief alone does not)
};

// The column from top to bottom.
const ToolRow kColumn[] = {
    {"PENOP_DRAW", Use::Drag, Leaves::Mark, true},
    {"PENOP_ADD", Use::Drag, Leaves::Mark, true},
    {"PENOP_CHANGECOLOR", Use::Drag, Leaves::Mark, true},
    {"PENOP_CHANGEHEIGHT", Use::Drag, Leaves::Mark, true, false},
    {"SMUDGE_TOOL_HINT", Use::Drag, Leaves::Mark, true},
    {"CLONE_TOOL_HINT", Use::CtrlClickDrag, Leaves::Mark, true},
    {"TRANSFORM_TOOL_HINT", Use::FrameMove, Leaves::Mark, true},
    {"COPYPASTE_TOOL_HINT", Use::CopyPaste, Leaves::Mark, true},
    {"CURVE_TOOL_HINT", Use::Curve, Leaves::Mark, true},
    {"TEXT_TOOL_HINT", Use::Curve, Leaves::Curve, true},
    {"PICT_TOOL_HINT", Use::Curve, Leaves::Mark, true},
    {"ERASER_TOOL_HINT", Use::Drag, Leaves::Mark, true},
    {"CUTFACE_TOOL_HINT", Use::Drag, Leaves::Mark, true},
    {"FREEZE_TOOL_HINT", Use::Drag, Leaves::Mark, true},
    {"FILL_TOOL_HINT", Use::Click, Leaves::Mark, false},
    {"MWAND_TOOL_HINT", Use::Click, Leaves::Mark, false},
    {"PICK_TOOL_HINT", Use::Drag, Leaves::PenColour, true},
    {"PLANE_TOOL_HINT", Use::Drag, Leaves::Mark, true, false},
    {"MEASURE_TOOL_HINT", Use::Drag, Leaves::Length, true},
};

struct RowResult {
    bool chosen = false;
    int marked = 0, undone = -1, near = 0, far = 0;
    int stepsBefore = 0, stepsTaken = 0;
    float penBefore[3] = {0, 0, 0}, penAfter[3] = {0, 0, 0};
    float length = 0;
};

// One run of the program tries a stretch of the column (first, end), so that
// each run stays well inside a test's time limit.
class PaintColumn : public road::ProgramRun, public ::testing::WithParamInterface<std::pair<size_t, size_t>> {};

TEST_P(PaintColumn, EachToolMarksWhereItActsAndCtrlZTakesTheMarkBack) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << testing_support::PlateObj(48);
    {
        std::ifstream english(std::string(QUIL_APP_DIR) + "/Languages/English.xml", std::ios::binary);
        std::ofstream(user + "/text.xml", std::ios::binary) << english.rdbuf();
    }
    auto answers = std::make_unique<testing_support::ModalAnswers>(std::vector<int>{1});  // the import question

    const size_t first = GetParam().first, end = std::min(GetParam().second, std::size(kColumn));
    std::vector<RowResult> results(std::size(kColumn));
    int c[2] = {0, 0};  // the middle of the view
    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    script->Do([&] { answers.reset(); });
    road::Chord(*script, {'2'});  // the unlit colour view: colour and freeze show as they are
    script->Wait(3);
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        c[0] = int(w[0] + w[2] / 2), c[1] = int(w[1] + w[3] / 2);
    });
    auto drag = [&](std::function<void(int*, int*)> from, std::function<void(int*, int*)> to, int steps) {
        auto a = std::make_shared<std::array<int, 4>>();
        script->Do([=] {
            from(&(*a)[0], &(*a)[1]);
            to(&(*a)[2], &(*a)[3]);
            Post(win32::WM_MOUSEMOVE, 0, (*a)[0], (*a)[1]);
        });
        script->Wait(2);
        script->Do([=] { Post(win32::WM_LBUTTONDOWN, 1, (*a)[0], (*a)[1]); });
        for (int s = 1; s <= steps; ++s)
            script->Do([=] {
                const std::array<int, 4>& p = *a;
                Post(win32::WM_MOUSEMOVE, 1, p[0] + (p[2] - p[0]) * s / steps, p[1] + (p[3] - p[1]) * s / steps);
            });
        script->Do([=] { Post(win32::WM_LBUTTONUP, 0, (*a)[2], (*a)[3]); });
        script->Wait(3);
    };
    auto at = [&](int dx, int dy) { return [&, dx, dy](int* x, int* y) { *x = c[0] + dx, *y = c[1] + dy; }; };
    auto click = [&](int dx, int dy) { ClickBeside(*script, c, dx, dy); };
    auto away = [&] {
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, c[0], c[1] - 200); });
        script->Wait(6);
    };

    // The band the tools work on: five strokes of the first colour, and one
    // of the second colour (the colours swapped by their button and back).
    for (int dy = -16; dy <= 16; dy += 16) drag(at(-150, dy), at(150, dy), 20);
    auto swapColours = [&] {
        road::ClickUntil(
            *script, [] { return ui::InterfaceRoot() ? ui::InterfaceRoot()->FindChild("$SWAP_COLORS", true) : nullptr; },
            [] { return true; }, [] { return true; });
        script->Wait(3);
    };
    swapColours();
    drag(at(-150, 60), at(150, 60), 20);
    swapColours();
    away();

    Shot before, after;
    auto model = std::make_shared<ModelState>();
    auto start = std::make_shared<ModelState>();
    for (size_t i = first; i < end; ++i) {
        const ToolRow row = kColumn[i];
        RowResult& r = results[i];
        const std::string name = std::string("$") + row.hint;
        auto button = [name] { return ui::InterfaceRoot() ? ui::InterfaceRoot()->FindChild(name, true) : nullptr; };
        auto current = [row] {
            const char* h = paint::GetActiveTool()->GetHintKey();
            return h && std::string(h) == row.hint;
        };
        road::ClickUntil(*script, button, [] { return true; }, current);
        away();
        script->Do([&, current] {
            r.chosen = current();
            start->Take();
            before.Take();
            r.stepsBefore = scene::UndoStore().cursor;
            for (int k = 0; k < 3; ++k) r.penBefore[k] = ui::opt::GeneralPen.Color[k];
        });
        switch (row.use) {
            case Use::Drag: drag(at(40, -70), at(40, 70), 28); break;
            case Use::Click: click(40, 0); break;
            case Use::CtrlClickDrag:
                script->Do([] { Key(win32::WM_KEYDOWN, kVkControl); });
                click(-60, 0);
                script->Do([] { Key(win32::WM_KEYUP, kVkControl); });
                script->Wait(2);
                drag(at(-60, 100), at(60, 100), 24);
                break;
            case Use::CopyPaste:
                script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, c[0] - 60, c[1]); });
                script->Wait(3);
                road::Chord(*script, {kVkControl, 'C'});
                script->Wait(3);
                script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, c[0] + 60, c[1] + 110); });
                script->Wait(3);
                road::Chord(*script, {kVkControl, 'V'});
                script->Wait(3);
                break;
            case Use::FrameMove:
                drag(at(-40, -30), at(40, 30), 16);
                drag(at(0, 0), at(0, 110), 16);
                road::Chord(*script, {kVkReturn});
                script->Wait(3);
                break;
            case Use::Curve:
                click(-80, -70);
                click(0, 0);
                click(80, 70);
                road::Chord(*script, {kVkReturn});
                script->Wait(3);
                break;
        }
        away();
        script->Do([&, row] {
            after.Take();
            model->Take();
            r.marked = ModelState::Changes(*start, *model);
            r.stepsTaken = scene::UndoStore().cursor - r.stepsBefore;
            for (int k = 0; k < 3; ++k) r.penAfter[k] = ui::opt::GeneralPen.Color[k];
            r.length = paint::GetMeasureTool().Length;
            // Near: within 70 pixels of the action; far: the top of the view.
            r.near = ChangedPixels(before, after, c[0] - 110, c[1] - 70, c[0] + 110, c[1] + 120);
            r.far = ChangedPixels(before, after, c[0] - 200, c[1] - 190, c[0] + 200, c[1] - 150);
        });
        if (row.leaves != Leaves::Mark) continue;
        road::Chord(*script, {kVkControl, 'Z'});
        script->Wait(8);
        script->Do([&] {
            model->Take();
            r.undone = ModelState::Changes(*start, *model);
        });
    }
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    for (size_t i = first; i < end; ++i) {
        const ToolRow& row = kColumn[i];
        const RowResult& r = results[i];
        SCOPED_TRACE(std::string("button ") + std::to_string(i + 1) + " " + row.hint);
        std::fprintf(stderr, "%-22s chosen %d marked %d near %d far %d steps %d undone %d\n", row.hint, r.chosen,
                     r.marked, r.near, r.far, r.stepsTaken, r.undone);
        EXPECT_TRUE(r.chosen);
        switch (row.leaves) {
            case Leaves::Mark:
                EXPECT_GT(r.marked, 0);
                if (row.inColour) {
                    EXPECT_GT(r.near, 0);
                }
                if (row.local) {
                    EXPECT_EQ(r.far, 0);
                }
                EXPECT_GT(r.stepsTaken, 0);
                // One Ctrl+Z gives back the state before the mark: the mark
                // is one step, and the step before it stays.
                EXPECT_EQ(r.undone, 0);
                break;
            case Leaves::PenColour:
                EXPECT_EQ(r.marked, 0);
                EXPECT_EQ(r.stepsTaken, 0);
                EXPECT_FALSE(r.penAfter[0] == r.penBefore[0] && r.penAfter[1] == r.penBefore[1] &&
                             r.penAfter[2] == r.penBefore[2]);
                break;
            case Leaves::Length:
                EXPECT_EQ(r.marked, 0);
                EXPECT_GT(r.length, 0);
                break;
            case Leaves::Curve:
                EXPECT_EQ(r.marked, 0);
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, PaintColumn,
                         ::testing::Values(std::pair<size_t, size_t>(0, 3), std::pair<size_t, size_t>(3, 6),
                                           std::pair<size_t, size_t>(6, 9), std::pair<size_t, size_t>(9, 12),
                                           std::pair<size_t, size_t>(12, 15), std::pair<size_t, size_t>(15, 17),
                                           std::pair<size_t, size_t>(17, 19)));

// The curve tools on a round model: a UV sphere as modelling tools write it,
// stored per pixel, where a point snapped to the wrong hit lands on the far
// side (a flat plate has only one). What Enter lays along the curve shows
// where the curve was drawn and stays when Escape throws the curve away; the
// first Ctrl+Z brings the curve back and keeps the mark, the second takes the
// mark back exactly.
struct SphereCurveRow {
    const char* name;
    const char* hint;
    bool spacing;  // the curve as a row of pen dabs
};
const SphereCurveRow kSphereCurves[] = {
    {"Pictures", "PICT_TOOL_HINT", false},
    {"Band", "CURVE_TOOL_HINT", false},
    {"Dabs", "CURVE_TOOL_HINT", true},
};

class CurveOnSphere : public road::ProgramRun, public ::testing::WithParamInterface<SphereCurveRow> {};

TEST_P(CurveOnSphere, TheMarkStaysAfterEscapeAndCtrlZTakesItBack) {
    const SphereCurveRow row = GetParam();
    const std::string obj = user + "/ball.obj";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    {
        std::ifstream english(std::string(QUIL_APP_DIR) + "/Languages/English.xml", std::ios::binary);
        std::ofstream(user + "/text.xml", std::ios::binary) << english.rdbuf();
    }
    auto answers = std::make_unique<testing_support::ModalAnswers>(std::vector<int>{1});  // the import question
    int c[2] = {0, 0};
    bool chosen = false;
    int marked = 0, kept = 0, undone = -1, stepsBefore = 0, stepsTaken = 0, shown = 0;
    ModelState start, model;
    Shot before, after;
    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    script->Do([&] { answers.reset(); });
    road::Chord(*script, {'2'});
    script->Wait(3);
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        c[0] = int(w[0] + w[2] / 2), c[1] = int(w[1] + w[3] / 2);
    });
    const std::string name = std::string("$") + row.hint;
    auto current = [row] {
        const char* h = paint::GetActiveTool()->GetHintKey();
        return h && std::string(h) == row.hint;
    };
    road::ClickUntil(
        *script, [name] { return ui::InterfaceRoot() ? ui::InterfaceRoot()->FindChild(name, true) : nullptr; },
        [] { return true; }, current);
    auto away = [&] {
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, c[0], c[1] - 400); });
        script->Wait(6);
    };
    away();
    script->Do([&] {
        chosen = current();
        paint::CurveUseSpacing = row.spacing;
        start.Take();
        before.Take();
    });
    for (int dx : {-80, 0, 80}) {
        ClickBeside(*script, c, dx, dx / 2);
    }
    away();
    script->Do([&] { stepsBefore = scene::UndoStore().cursor; });
    road::Chord(*script, {kVkReturn});
    script->Wait(3);
    script->Do([&] { stepsTaken = scene::UndoStore().cursor - stepsBefore; });
    road::Chord(*script, {kVkEscape});
    away();
    script->Do([&] {
        model.Take();
        marked = ModelState::Changes(start, model);
        after.Take();
        shown = ChangedPixels(before, after, c[0] - 100, c[1] - 60, c[0] + 100, c[1] + 60);
    });
    road::Chord(*script, {kVkControl, 'Z'});  // the curve back
    script->Wait(8);
    script->Do([&] {
        model.Take();
        kept = ModelState::Changes(start, model);
    });
    road::Chord(*script, {kVkControl, 'Z'});  // the mark back
    script->Wait(8);
    script->Do([&] {
        model.Take();
        undone = ModelState::Changes(start, model);
    });
    const bool spacingWas = paint::CurveUseSpacing;
    EXPECT_EQ(Run(obj, script), 0);
    paint::CurveUseSpacing = spacingWas;
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    std::fprintf(stderr, "%-18s chosen %d marked %d shown %d kept %d steps %d undone %d\n", row.name, chosen, marked,
                 shown, kept, stepsTaken, undone);
    EXPECT_TRUE(chosen);
    EXPECT_GT(marked, 0);
    EXPECT_GT(shown, 0);
    EXPECT_GT(stepsTaken, 0);
    EXPECT_EQ(kept, marked);
    EXPECT_EQ(undone, 0);
}

INSTANTIATE_TEST_SUITE_P(Tools, CurveOnSphere, ::testing::ValuesIn(kSphereCurves),
                         [](const ::testing::TestParamInfo<SphereCurveRow>& i) { return std::string(i.param.name); });

// A quick press and drag at a low frame rate: the frame takes the move to
// the press point, the press and the drag's moves at once. The measure and
// the transform's rectangle start where the button went down all the same:
// the quick measure gives the length a slow drag between the same points
// gives, and the quick rectangle is as wide and high as the drag. Both once
// started from where the pointer was in the frame before.
class QuickPress : public road::ProgramRun {};

TEST_F(QuickPress, TheMeasureAndTheRectangleStartWhereTheButtonWentDown) {
    const std::string obj = user + "/plate.obj";
    std::ofstream(obj) << testing_support::PlateObj(48);
    {
        std::ifstream english(std::string(QUIL_APP_DIR) + "/Languages/English.xml", std::ios::binary);
        std::ofstream(user + "/text.xml", std::ios::binary) << english.rdbuf();
    }
    auto answers = std::make_unique<testing_support::ModalAnswers>(std::vector<int>{1});  // the import question
    int c[2] = {0, 0};
    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    script->Do([&] { answers.reset(); });
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        c[0] = int(w[0] + w[2] / 2), c[1] = int(w[1] + w[3] / 2);
    });
    auto choose = [&](const char* hint) {
        const std::string name = std::string("$") + hint;
        road::ClickUntil(
            *script, [name] { return ui::InterfaceRoot() ? ui::InterfaceRoot()->FindChild(name, true) : nullptr; },
            [] { return true; },
            [hint] {
                const char* h = paint::GetActiveTool()->GetHintKey();
                return h && std::string(h) == hint;
            });
    };
    auto away = [&] {
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, c[0] - 30, c[1] - 150); });
        script->Wait(6);
    };
    // A drag from (x0, y0) to (x1, y1) from the middle: frame by frame, or
    // the move there, the press and the moves within one frame and the
    // release in the next.
    auto drag = [&](int x0, int y0, int x1, int y1, bool quick) {
        constexpr int kSteps = 10;
        if (quick) {
            script->Do([&, x0, y0, x1, y1] {
                Post(win32::WM_MOUSEMOVE, 0, c[0] + x0, c[1] + y0);
                Post(win32::WM_LBUTTONDOWN, 1, c[0] + x0, c[1] + y0);
                for (int k = 1; k <= kSteps; ++k)
                    Post(win32::WM_MOUSEMOVE, 1, c[0] + x0 + (x1 - x0) * k / kSteps, c[1] + y0 + (y1 - y0) * k / kSteps);
            });
        } else {
            script->Do([&, x0, y0] { Post(win32::WM_MOUSEMOVE, 0, c[0] + x0, c[1] + y0); });
            script->Wait(2);
            script->Do([&, x0, y0] { Post(win32::WM_LBUTTONDOWN, 1, c[0] + x0, c[1] + y0); });
            for (int k = 1; k <= kSteps; ++k)
                script->Do([&, x0, y0, x1, y1, k] {
                    Post(win32::WM_MOUSEMOVE, 1, c[0] + x0 + (x1 - x0) * k / kSteps, c[1] + y0 + (y1 - y0) * k / kSteps);
                });
        }
        script->Do([&, x1, y1] { Post(win32::WM_LBUTTONUP, 0, c[0] + x1, c[1] + y1); });
        script->Wait(3);
    };

    float slow = 0, quick = 0;
    choose("MEASURE_TOOL_HINT");
    away();
    drag(-100, -40, 100, 40, false);
    script->Do([&] { slow = paint::GetMeasureTool().Length; });
    away();
    drag(-100, -40, 100, 40, true);
    script->Do([&] { quick = paint::GetMeasureTool().Length; });
    away();

    // The transform's rectangle, 200 x 80 pixels.
    float size[2] = {0, 0};
    choose("TRANSFORM_TOOL_HINT");
    away();
    drag(-100, -40, 100, 40, true);
    script->Do([&] {
        const auto& k = paint::RectState().corners;
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (const auto& p : k)
            for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        size[0] = hi[0] - lo[0], size[1] = hi[1] - lo[1];
    });
    script->Do([] { Key(win32::WM_KEYDOWN, kVkEscape); });
    script->Do([] { Key(win32::WM_KEYUP, kVkEscape); });
    script->Wait(3);
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_GT(slow, 0.0f);
    EXPECT_NEAR(quick, slow, slow * 0.02f) << "the quick measure against the slow one";
    // The rectangle may take a margin around the drag.
    EXPECT_NEAR(size[0], 200.0f, 12.0f);
    EXPECT_NEAR(size[1], 80.0f, 12.0f);
}

}  // namespace
