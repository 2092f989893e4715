// The View menu's standard views on the "Voxel sculpting" sphere, in the
// real program and through its own event path: the view orbited a little by
// a right-button drag beside the sphere, then each standard view chosen in
// the "View" drop-down. Each shows the whole sphere in the middle of the
// view, about as large as the start framed it (the camera once stood inside
// the sphere after the front view, and top and bottom gave close-ups beside
// it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/app/voxel_road/shown_widgets.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using road::Post;
using road::Script;
using road::Shot;

using voxel_road::Shown;

// What the view shows of the model: the pixels of the work viewport that
// are not background and whose eight neighbours are not either (so that
// the one-pixel lines of the grid count for nothing), their count, middle
// and box.
struct Seen {
    int pixels = 0;
    float cx = 0, cy = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    float Radius() const { return std::sqrt(float(pixels) / 3.14159265f); }
};
Seen Look(const Shot& shot, const float* w) {
    const int left = int(w[0]) + 1, top = int(w[1]) + 1, right = int(w[0] + w[2]) - 2, bottom = int(w[1] + w[3]) - 2;
    Seen s;
    double sx = 0, sy = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            bool model = true;
            for (int dy = -1; dy <= 1 && model; ++dy)
                for (int dx = -1; dx <= 1 && model; ++dx) model = !road::IsBackground(shot.At(x + dx, y + dy));
            if (!model) continue;
            ++s.pixels, sx += x, sy += y;
            s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
        }
    if (s.pixels > 0) s.cx = float(sx / s.pixels), s.cy = float(sy / s.pixels);
    return s;
}

class StandardViews : public road::ProgramRun {
protected:
    bool WindowAsLargeAsTheDisplay() {
        std::FILE* window = std::fopen((user + "/window.txt").c_str(), "wb");
        if (!window) return false;
        std::fputs("0 0 1280 1024 0", window);
        return std::fclose(window) == 0;
    }
};

// A small orbit: the right button dragged forty pixels across the view
// beside the sphere.
void Orbit(Script& script, const int* at) {
    script.Do([at] { Post(win32::WM_MOUSEMOVE, 0, at[0], at[1]); });
    script.Wait(2);
    script.Do([at] {
        road::TheHands().state[win32::VK_RBUTTON] = 0x80;
        Post(win32::WM_RBUTTONDOWN, 2, at[0], at[1]);
    });
    for (int s = 1; s <= 8; ++s) script.Do([at, s] { Post(win32::WM_MOUSEMOVE, 2, at[0] + 5 * s, at[1] + s); });
    script.Do([at] {
        road::TheHands().state[win32::VK_RBUTTON] = 0;
        Post(win32::WM_RBUTTONUP, 0, at[0] + 40, at[1] + 8);
    });
    script.Wait(4);
}

TEST_F(StandardViews, EachFramesTheSphereAsTheStartDid) {
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    static const char* const kItems[6] = {"$VIEW_FRONT", "$VIEW_BACK", "$VIEW_LEFT",
                                          "$VIEW_RIGHT", "$VIEW_TOP",  "$VIEW_BOTTOM"};
    // The direction each view looks along.
    static const float kLooks[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    Shot start, shots[6];
    comms::cVec3 looks[6];
    int away[2] = {0, 0}, beside[2] = {0, 0};
    float w[4] = {0, 0, 0, 0};  // the work viewport
    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL"); },
        [script] { return script->frames > 10 && !ui::Dialog().DialogOpen; },
        [] { return voxel::CurrentVolume && voxel::CurrentVolume->blockMeshes.NodesInUse() > 0; });
    script->Do([&] {
        for (int k = 0; k < 4; ++k) w[k] = app::Frame().workViewport[k];
        away[0] = int(w[0] + w[2] - 40), away[1] = int(w[1] + w[3] - 40);
        beside[0] = int(w[0] + w[2] - 160), beside[1] = int(w[1] + 200);
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(8);
    script->Do([&] { start.Take(); });
    for (int v = 0; v < 6; ++v) {
        Orbit(*script, beside);
        road::ClickUntil(
            *script, [] { return Shown("$SELECT_VIEW"); }, [] { return true; },
            [v] { return Shown(kItems[v]) != nullptr; });
        road::ClickUntil(
            *script, [v] { return Shown(kItems[v]); }, [] { return true; },
            [v] { return Shown(kItems[v]) == nullptr; });
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Wait(8);
        script->Do([&, v] {
            shots[v].Take();
            if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) looks[v] = camera->forward;
        });
    }
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    const float mx = w[0] + w[2] / 2, my = w[1] + w[3] / 2;
    const Seen first = Look(start, w);
    ASSERT_GT(first.pixels, 10000) << "no start sphere";
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(kItems[v]);
        const Seen s = Look(shots[v], w);
        std::fprintf(stderr, "%s: %d px, radius %.1f (start %.1f), middle %.1f %.1f (view %.1f %.1f), box %d..%d x %d..%d\n",
                     kItems[v], s.pixels, s.Radius(), first.Radius(), s.cx, s.cy, mx, my, s.x0, s.x1, s.y0, s.y1);
        EXPECT_NEAR(looks[v].x, kLooks[v][0], 1e-3f);
        EXPECT_NEAR(looks[v].y, kLooks[v][1], 1e-3f);
        EXPECT_NEAR(looks[v].z, kLooks[v][2], 1e-3f);
        ASSERT_GT(s.pixels, 1000) << "nothing drawn";
        // The whole sphere, clear of the view's edges, in its middle.
        EXPECT_GT(s.x0, int(w[0]) + 4);
        EXPECT_LT(s.x1, int(w[0] + w[2]) - 6);
        EXPECT_GT(s.y0, int(w[1]) + 4);
        EXPECT_LT(s.y1, int(w[1] + w[3]) - 6);
        EXPECT_NEAR(s.cx, mx, 0.04f * w[2]);
        EXPECT_NEAR(s.cy, my, 0.04f * w[3]);
        // About the start's size: the box of the sphere fitted seen along
        // an axis rather than from its corner.
        EXPECT_GT(s.Radius(), 0.8f * first.Radius());
        EXPECT_LT(s.Radius(), 1.6f * first.Radius());
    }
}

}  // namespace
