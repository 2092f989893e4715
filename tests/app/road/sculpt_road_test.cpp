// The Sculpt room's road, in the real program under a display server: a UV
// sphere named on the command line is imported with the import box's
// defaults; a click on the "Sculpt" tab, then for each brush of the room's
// list a click on its entry, a left drag across the sphere with the
// program's own defaults, and Ctrl+Z. Each drag moves the surface near its
// path and nowhere else, the Draw drag visibly so, and is one undo step that
// puts every vertex back exactly. The road chooses everything as a user
// does: it clicks, drags and types through the window's message queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "paint/sculpt/sculpt_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "tests/support/sphere_obj.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace {

using road::Key;
using road::kVkControl;
using road::Post;
using road::Script;
using road::Shot;


// The first shown widget under root whose caption is the text and whose
// parent satisfies `where`.
template <class F>
ui::BaseWidget* FindCaption(ui::BaseWidget* root, const std::string& text, F where) {
    if (!root || root->Dead) return nullptr;
    for (ui::BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (auto* t = dynamic_cast<ui::TextWidget*>(c); t && t->Text == text && c->IsVisible() && where(c)) return c;
        if (ui::BaseWidget* found = FindCaption(c, text, where)) return found;
    }
    return nullptr;
}

std::vector<comms::cVec3> Positions() {
    const scene::PaintScene& s = scene::AppScene;
    std::vector<comms::cVec3> out;
    for (int v = 0; v < s.Vertices.NValues; ++v) out.push_back(s.Vertices[v].Position);
    return out;
}

bool SculptToolActive() { return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&paint::GetSculptTool()); }

class SculptRoad : public road::ProgramRun {};

// What one brush did.
struct Outcome {
    std::string entry;
    int mode = -1;
    int moved = 0, movedFar = 0, restoredWrong = -1;
    float largest = 0;      // the largest move, world units
    int stepsAdded = -1, stepsAfterUndo = -1;
    int ridge = 0, farPixels = 0;  // pixels changed in the band around the path, and far from it
};

TEST_F(SculptRoad, EachBrushChangesTheSurfaceNearItsPathAndOneUndoPutsItBack) {
    const std::string obj = user + "/sphere.obj";
    std::ofstream(obj) << testing_support::UvSphereObj(48, 24);
    testing_support::ModalAnswers answers({1});  // the import box's "Ok"

    // The room's brushes as its list names them, with the mode each selects.
    std::vector<Outcome> outcomes = {{"Draw", 3},   {"Collapse", 4}, {"Expand", 5}, {"Follow", 6},
                                     {"Follow on surface", 7}, {"Flatten", 8}, {"Smooth", 9}, {"Drag", 0}};
    int centre[2] = {0, 0}, away[2] = {0, 0};
    float radius = 0;
    bool inSculptRoom = false, drawFirst = false;

    auto* script = new Script;
    script->Until([] { return scene::AppScene.Faces.Count() > 0; });
    script->Wait(5);
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        away[0] = int(w[0] + 40), away[1] = int(w[1] + w[3] - 40);
    });
    // The room tab: a caption "Sculpt" in the row of tabs above the tools.
    auto tab = [] {
        return FindCaption(ui::InterfaceRoot(), "Sculpt", [](ui::BaseWidget* c) {
            ui::BaseWidget* p = c->GetParentWidget();
            return p && p->FindChild("ToolsColumn", false);
        });
    };
    road::ClickUntil(*script, tab, [] { return true; },
                     [] { return ui::CurrentRoom() == ui::FindRoomIndex("Sculpt") && SculptToolActive(); });
    script->Wait(4);
    script->Do([&] {
        inSculptRoom = ui::CurrentRoom() == ui::FindRoomIndex("Sculpt");
        drawFirst = paint::SculptMode == 3;
        radius = ui::opt::GeneralPen.PenRadius;
    });

    for (Outcome& o : outcomes) {
        auto entry = [&o] {
            return FindCaption(ui::InterfaceRoot(), o.entry, [](ui::BaseWidget* c) {
                return c->Name.rfind("$[Page", 0) == 0;
            });
        };
        road::ClickUntil(*script, entry, [] { return true; }, [&o] { return paint::SculptMode == o.mode; });
        auto before = std::make_shared<std::vector<comms::cVec3>>();
        auto path = std::make_shared<std::vector<comms::cVec3>>();
        auto shot = std::make_shared<Shot>();
        auto steps = std::make_shared<int>(0);
        script->Do([&, away] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Wait(3);
        script->Do([&, before, shot, steps] {
            *before = Positions();
            shot->Take();
            *steps = scene::UndoStore().cursor;
            Post(win32::WM_MOUSEMOVE, 0, centre[0] - 120, centre[1]);
        });
        script->Wait(2);
        script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, centre[0] - 120, centre[1]); });
        for (int step = 1; step <= 24; ++step)
            script->Do([&, step, path] {
                const scene::SurfacePick& hit = scene::AppScene.PenHit;
                if (hit.Hit) path->push_back(hit.Point);
                Post(win32::WM_MOUSEMOVE, 1, centre[0] - 120 + 10 * step, centre[1]);
            });
        script->Do([&] { Post(win32::WM_LBUTTONUP, 0, centre[0] + 120, centre[1]); });
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Wait(6);
        script->Do([&, before, path, shot, steps] {
            const scene::PaintScene& s = scene::AppScene;
            const std::vector<comms::cVec3> after = Positions();
            const float reach = ui::opt::GeneralPen.PenRadius * 1.5f + 1;
            for (size_t v = 0; v < after.size() && v < before->size(); ++v) {
                const comms::cVec3 d = (after[v] - (*before)[v]) * s.DisplayScale;
                if (!(d.Length() > 1e-5f)) continue;
                ++o.moved;
                o.largest = std::max(o.largest, d.Length());
                float nearest = 1e30f;
                for (const comms::cVec3& p : *path) nearest = std::min(nearest, ((*before)[v] * s.DisplayScale - p).Length());
                if (nearest > reach) ++o.movedFar;
            }
            o.stepsAdded = scene::UndoStore().cursor - *steps;
            Shot now;
            now.Take();
            for (int y = centre[1] - 40; y <= centre[1] + 40; ++y)
                for (int x = centre[0] - 100; x <= centre[0] + 100; ++x)
                    if (Shot::Distance(shot->At(x, y), now.At(x, y)) > 12) ++o.ridge;
            for (int x = centre[0] - 60; x <= centre[0] + 60; x += 2)
                if (Shot::Distance(shot->At(x, centre[1] - 100), now.At(x, centre[1] - 100)) > 6) ++o.farPixels;
            Key(win32::WM_KEYDOWN, kVkControl);
        });
        script->Do([] { Key(win32::WM_KEYDOWN, 'Z'); });
        script->Do([] {
            Key(win32::WM_KEYUP, 'Z');
            Key(win32::WM_KEYUP, kVkControl);
        });
        script->Wait(6);
        script->Do([&, before, steps] {
            const std::vector<comms::cVec3> undone = Positions();
            o.restoredWrong = 0;
            for (size_t v = 0; v < undone.size(); ++v)
                if (v >= before->size() || !(undone[v] == (*before)[v])) ++o.restoredWrong;
            o.stepsAfterUndo = scene::UndoStore().cursor - *steps;
        });
    }
    // Back in the Paint room the painting pen is as it was.
    float paintRadius = 0;
    auto paintTab = [] {
        return FindCaption(ui::InterfaceRoot(), "Paint", [](ui::BaseWidget* c) {
            ui::BaseWidget* p = c->GetParentWidget();
            return p && p->FindChild("ToolsColumn", false);
        });
    };
    road::ClickUntil(*script, paintTab, [] { return true; },
                     [] { return ui::CurrentRoom() == ui::FindRoomIndex("Paint") && !SculptToolActive(); });
    script->Wait(2);
    script->Do([&] { paintRadius = ui::opt::GeneralPen.PenRadius; });
    EXPECT_EQ(Run(obj, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    EXPECT_TRUE(inSculptRoom);
    EXPECT_TRUE(drawFirst);
    // The room's pen reaches the sphere's vertices: more than its edges'
    // length (about 39 world units), where the program's first pen (5) is
    // far smaller.
    EXPECT_GT(radius, 39.0f);
    EXPECT_EQ(paintRadius, 5.0f);
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.entry + ": moved " + std::to_string(o.moved) + ", largest " + std::to_string(o.largest) +
                     ", band pixels " + std::to_string(o.ridge));
        EXPECT_GE(o.moved, 10);
        EXPECT_EQ(o.movedFar, 0);
        EXPECT_EQ(o.farPixels, 0);
        EXPECT_EQ(o.stepsAdded, 1);
        EXPECT_EQ(o.stepsAfterUndo, 0);
        EXPECT_EQ(o.restoredWrong, 0);
    }
    // Draw raises a ridge that shows: its vertices rise by some hundredths
    // of the sphere's radius (about 296 world units), and the shading of a
    // good share of the band around the path changes.
    EXPECT_GT(outcomes[0].largest, 15.0f);
    EXPECT_GT(outcomes[0].ridge, 4000);
}

}  // namespace
