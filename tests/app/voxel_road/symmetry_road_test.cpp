// Symmetry as a sculptor meets it in the real program: Symmetry › "Symmetry
// X/Y/Z" chosen from the menu bar, then one Grow drag on one side of the start
// sphere leaves its mirror image across the plane (the volume's samples
// compared across it), the menu marks the axis in use, and "Show the symmetry
// plane" draws the plane over the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using road::kVkControl;
using road::Post;
using road::Script;
using road::Shot;

bool Sculpting() {
    return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&voxel::GetVoxelTool()) && voxel::CurrentVolume &&
           voxel::CurrentVolume->blockMeshes.NodesInUse() > 0;
}

// A shown, live widget of that name.
ui::BaseWidget* ShownWidget(const char* name) {
    ui::BaseWidget* w = script::FindWidgetByName(name);
    return w && !w->Dead && w->IsVisible() && w->Width > 0 ? w : nullptr;
}

// The Symmetry title of the menu bar: the parent of its drop-down menu.
ui::BaseWidget* SymmetryTitle() {
    ui::BaseWidget* menu = script::FindWidgetByName("$MENU_SYMMETRYMENU");
    return menu && !menu->Dead ? menu->GetParentWidget() : nullptr;
}

// The menu's axis items with a mark, as the items draw it: a radio item shows
// its mark while its value is the one held.
std::string MarkedAxisItems() {
    std::string out;
    for (const char* name : {"$SYMMETRY_NONE", "$SYMMETRY_X", "$SYMMETRY_Y", "$SYMMETRY_Z"}) {
        ui::BaseWidget* w = script::FindWidgetByName(name);
        if (!w || w->Dead) continue;
        auto* t = static_cast<ui::TextWidget*>(w);
        const bool marked = t->RadioTarget ? *t->RadioTarget == t->RadioValue : t->CheckTarget && *t->CheckTarget;
        if (marked) out += (out.empty() ? "" : " ") + std::string(name + 1);
    }
    return out;
}

using Lattice = std::map<std::tuple<int, int, int>, int>;

// Every lattice sample of the current volume within its cells' reach.
Lattice Samples() {
    Lattice out;
    voxel::VolumeObject* v = voxel::CurrentVolume;
    if (!v) return out;
    int lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
    voxel::ForEachVolumeCell(*v, [&](voxel::VoxelCell*, int32_t x, int32_t y, int32_t z) {
        const int k[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], k[a]), hi[a] = std::max(hi[a], k[a]);
    });
    voxel::SampleCache cache;
    for (int x = lo[0] * 8 - 8; x <= hi[0] * 8 + 16; ++x)
        for (int y = lo[1] * 8 - 8; y <= hi[1] * 8 + 16; ++y)
            for (int z = lo[2] * 8 - 8; z <= hi[2] * 8 + 16; ++z)
                out[{x, y, z}] = v->GetLatticeSample(x, y, z, cache, false);
    return out;
}

// What one Grow drag with one axis on did, measured on the samples.
struct Mirrored {
    int axis = 0;
    int changed = 0;       // samples the drag moved by more than a tenth of the range
    int mirrorAlike = 0;   // of those, the ones whose mirror image holds the same value
    int offLattice = 0;    // of those, the ones whose mirror falls between samples
    std::string marks;     // the axis items marked after the choice
    int mode = -9, flags = -9;
};

// The samples the drag changed, and how many of them the mirror across the
// chosen axis's plane (through the symmetry centre, in the world) repeats.
void Compare(const Lattice& before, const Lattice& after, int axis, Mirrored& m) {
    voxel::VolumeObject* v = voxel::CurrentVolume;
    const comms::cVec3 c = paint::SymmetryCentre;
    for (const auto& [key, value] : after) {
        const auto was = before.find(key);
        if (was == before.end() || std::abs(value - was->second) < 6554) continue;
        ++m.changed;
        const comms::cVec4 w =
            v->volumeToWorld.TransformPoint(comms::cVec3(float(std::get<0>(key)), float(std::get<1>(key)), float(std::get<2>(key))));
        comms::cVec3 world(w.x, w.y, w.z);
        world[axis] = 2 * c[axis] - world[axis];
        const comms::cVec4 back = v->worldToVolume.TransformPoint(world);
        const float p[3] = {back.x, back.y, back.z};
        int q[3];
        bool on = true;
        for (int a = 0; a < 3; ++a) {
            q[a] = int(std::lround(p[a]));
            if (std::fabs(p[a] - float(q[a])) > 0.05f) on = false;
        }
        if (!on) {
            ++m.offLattice;
            continue;
        }
        const auto image = after.find({q[0], q[1], q[2]});
        if (image != after.end() && std::abs(image->second - value) < 6554) ++m.mirrorAlike;
    }
}

// Pixels of the view that the plane's yellow outline or its tinted fill
// changed: clearly more yellow (red and green up, blue down) than before.
int YellowerPixels(const Shot& before, const Shot& after) {
    int n = 0;
    const float* w = app::Frame().workViewport;
    for (int y = int(w[1]); y < int(w[1] + w[3]); ++y)
        for (int x = int(w[0]); x < int(w[0] + w[2]); ++x) {
            const uint8_t *a = before.At(x, y), *b = after.At(x, y);
            // Read back as red, green, blue.
            if (int(b[0]) - a[0] > 40 && int(b[1]) - a[1] > 40 && b[2] < 120) ++n;
        }
    return n;
}

class SymmetryRoad : public road::ProgramRun {};

TEST_F(SymmetryRoad, GrowWithEachAxisLeavesItsMirrorImageAndTheMenuAndPlaneShowIt) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    {
        std::FILE* window = std::fopen((user + "/window.txt").c_str(), "wb");
        ASSERT_NE(window, nullptr);
        std::fputs("0 0 1280 1024 0", window);
        ASSERT_EQ(std::fclose(window), 0);
    }
    float cx = 0, cy = 0;
    int radius = 0, away[2] = {0, 0};
    Shot shot, planeOff, planeOn;
    std::vector<Mirrored> results;
    int planeYellow = -1;
    bool planeChecked = false;

    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL"); },
        [&] { return script->frames > 10 && !ui::Dialog().DialogOpen; }, [] { return Sculpting(); });
    auto park = [&] {
        script->Do([&] {
            const float* w = app::Frame().workViewport;
            away[0] = int(w[0] + w[2] - 40), away[1] = int(w[1] + w[3] - 40);
            Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
        });
        script->Wait(6);
    };
    park();
    script->Do([&] {
        shot.Take();
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        road::FindDisc(shot, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
        radius = int(r);
    });
    // Chooses an item of the Symmetry menu as a person does: the title
    // clicked, then the item, until `done`.
    auto choose = [&](const char* item, std::function<bool()> done) {
        road::ClickUntil(
            *script, [] { return SymmetryTitle(); }, [] { return true; },
            [item] { return ShownWidget(item) != nullptr; });
        road::ClickUntil(
            *script, [item] { return ShownWidget(item); }, [] { return true; }, done);
        park();
    };

    const char* items[3] = {"$SYMMETRY_X", "$SYMMETRY_Y", "$SYMMETRY_Z"};
    results.resize(3);
    auto before = std::make_shared<Lattice>();
    for (int axis = 0; axis < 3; ++axis) {
        choose(items[axis], [axis] { return paint::SymmetryMode == axis + 1; });
        script->Do([&, axis, before] {
            Mirrored& m = results[axis];
            m.axis = axis;
            m.marks = MarkedAxisItems();
            m.mode = paint::SymmetryMode, m.flags = paint::SymmetryFlags;
            *before = Samples();
            // Up and to the right of the middle: away from every mirror plane
            // through the sphere's middle.
            Post(win32::WM_MOUSEMOVE, 0, int(cx) + radius * 15 / 100, int(cy) - radius * 35 / 100);
        });
        script->Wait(2);
        script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) + radius * 15 / 100, int(cy) - radius * 35 / 100); });
        for (int step = 1; step <= 12; ++step)
            script->Do([&, step] {
                Post(win32::WM_MOUSEMOVE, 1, int(cx) + radius * 15 / 100 + radius * 40 * step / 1200,
                     int(cy) - radius * 35 / 100);
            });
        script->Do([&] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius * 55 / 100, int(cy) - radius * 35 / 100); });
        park();
        script->Wait(4);
        script->Do([&, axis, before] { Compare(*before, Samples(), axis, results[axis]); });
        // Back to the plain sphere, which is symmetric about every plane.
        road::Chord(*script, {kVkControl, 'Z'});
        script->Wait(8);
    }
    // Symmetry X again, the plane shown: its outline runs over the sphere.
    choose("$SYMMETRY_X", [] { return paint::SymmetryMode == 1; });
    script->Do([&] { planeOff.Take(); });
    choose("$SHOW_SYMM_PLANE", [] { return app::PaintRoom().showSymmetryPlane; });
    script->Do([&] {
        planeOn.Take();
        planeChecked = app::PaintRoom().showSymmetryPlane;
        planeYellow = YellowerPixels(planeOff, planeOn);
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    ASSERT_GT(radius, 50);
    const char* marks[3] = {"SYMMETRY_X", "SYMMETRY_Y", "SYMMETRY_Z"};
    for (const Mirrored& m : results) {
        SCOPED_TRACE(marks[m.axis]);
        RecordProperty(std::string(marks[m.axis]) + "_changed", m.changed);
        RecordProperty(std::string(marks[m.axis]) + "_mirrored", m.mirrorAlike);
        EXPECT_EQ(m.mode, m.axis + 1);
        EXPECT_EQ(m.flags, 1 << m.axis);
        EXPECT_EQ(m.marks, marks[m.axis]);
        EXPECT_GT(m.changed, 200) << "the drag grew the sphere";
        EXPECT_EQ(m.offLattice, 0);
        // The drag's own side and its mirror image alike, sample for sample
        // (a rounding at the rim aside).
        EXPECT_GE(m.mirrorAlike, m.changed * 95 / 100) << "of " << m.changed;
    }
    RecordProperty("plane_pixels", planeYellow);
    EXPECT_TRUE(planeChecked);
    EXPECT_GT(planeYellow, 100) << "the plane's outline over the view";
}

}  // namespace
