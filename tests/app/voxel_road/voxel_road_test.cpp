// The voxel road of a user, in the real program under a display server: the
// start menu's voxel tile starts a sphere in the Voxels room, framed in the
// view; with the program's own defaults a left drag over it raises a ridge
// along the path that shows at once; Ctrl+Z takes the stroke back and Ctrl+Y
// puts it back, frame for frame; Ctrl+S saves "x.qx" (the save dialog
// answered); a new process of the program opened on "x.qx" shows the volume
// and saves it again as "y.qx" (Ctrl+Alt+S), and both files hold the same
// cells, which differ from a sphere made here only within the stroke's reach.
// Broken files named on the command line are refused with a message while
// the program keeps running. The road sets nothing in code: it clicks,
// drags and types as a user does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "comms/core/log.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "script/commands.h"
#include "script/start_menu.h"
#include "tests/app/road/road_driver.h"
#include "tests/app/road/x_session.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/panels/panels.h"
#include "voxel/data/cursor_point.h"
#include "voxel/render/surface_frame.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "ui/menus/main_interface.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "ui/kit/widget_tree.h"

extern char** environ;

namespace {

using road::Chord;
using road::kVkControl;
using road::kVkMenu;
using road::Post;
using road::Script;
using road::Shot;

constexpr const char* kOpenVariable = "QUIL_VOXEL_ROAD_OPEN";
constexpr const char* kSaveVariable = "QUIL_VOXEL_ROAD_SAVE";

// What a volume keeps of one cell.
struct CellRecord {
    uint8_t flags = 0;
    uint16_t uniform = 0;
    std::vector<uint16_t> samples;
    bool operator==(const CellRecord&) const = default;
};
using Cells = std::map<std::tuple<int32_t, int32_t, int32_t>, CellRecord>;

Cells CellsOf(voxel::VolumeObject& v) {
    Cells out;
    voxel::ForEachVolumeCell(v, [&](voxel::VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        CellRecord r;
        r.flags = uint8_t(c->flags & (voxel::kCellOutside | voxel::kCellInside));
        r.uniform = c->uniform;
        if (c->samples) r.samples.assign(c->samples, c->samples + voxel::kSamplesPerCell);
        out[{x, y, z}] = std::move(r);
    });
    return out;
}

// Every volume's cells of a scene file loaded here.
std::vector<Cells> LoadedCells(const std::string& path) {
    std::vector<Cells> out;
    if (!scene::LoadSceneFile(scene::AppScene, path.c_str())) return out;
    for (int i = 0; i < voxel::VolumeList.Count(); ++i)
        if (voxel::VolumeList[i]) out.push_back(CellsOf(*voxel::VolumeList[i]));
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
uint32_t U32At(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void PutU32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The start menu's "Voxel sculpting" tile, the first of its middle row, in a
// shot of the window at g: the panel is found by its own grey (not the
// blue-grey work area nor the pictures) across the view's middle.
bool FindVoxelTile(const road::XShot& shot, const int g[4], int* tileX, int* tileY) {
    const int mx = g[0] + g[2] / 2, my = g[1] + g[3] / 2;
    auto panel = [&](int x, int y) {
        const uint8_t* p = shot.At(x, y);
        const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        return hi - lo <= 6 && hi >= 40 && hi <= 75;
    };
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = std::max(g[0], mx - 450); x < std::min(g[0] + g[2], mx + 450); ++x)
        if (panel(x, my)) right = x, left = left < 0 ? x : left;
    for (int y = std::max(g[1] + 60, my - 250); y < std::min(g[1] + g[3] - 30, my + 250); ++y)
        if (panel(mx, y)) bottom = y, top = top < 0 ? y : top;
    if (right - left < 300 || bottom - top < 150) return false;
    *tileX = left + (right - left) / 6, *tileY = (top + bottom) / 2;
    return true;
}

// The "Voxel sculpting" tile once the start menu has come to rest, as a
// person looks before clicking: found at the same place for a second and a
// half of looks. The panel moves to the middle while the window settles,
// which on a busy machine takes seconds with frames far apart, and a click
// aimed where one look found it meets another tile.
struct MenuAtRest {
    int at[2] = {-1, -1};
    std::chrono::steady_clock::time_point since{};
    bool operator()(road::XSession& hand, road::XShot& shot, const int g[4], int* tileX, int* tileY) {
        int x = -1, y = -1;
        if (!hand.Shot(shot) || !FindVoxelTile(shot, g, &x, &y)) return at[0] = -1, false;
        const auto now = std::chrono::steady_clock::now();
        if (x != at[0] || y != at[1]) at[0] = x, at[1] = y, since = now;
        if (now - since < std::chrono::milliseconds(1500)) return false;
        *tileX = x, *tileY = y;
        return true;
    }
};

// The start menu's "Voxel sculpting" tile clicked as a person clicks it, and
// the sphere framed in the middle of the view and at rest: its picture, its
// middle and radius. Empty, or what a person saw go wrong.
std::string SculptTheStartSphere(road::XSession& hand, const int g[4], road::XShot& sphere, float& cx, float& cy,
                                 float& r) {
    const int mx = g[0] + g[2] / 2, my = g[1] + g[3] / 2, awayX = g[0] + 100, awayY = g[1] + g[3] - 60;
    // The start menu: the panel in the middle of the view, its tiles three by
    // three; "Voxel sculpting" is the first of the middle row.
    road::XShot shot;
    int tileX = -1, tileY = -1;
    // Where the panel is now: it may still move to the middle while the
    // window settles, so a person looks again before each click.
    MenuAtRest menu;
    auto findMenu = [&] { return menu(hand, shot, g, &tileX, &tileY); };
    const std::string window = " in the window at " + std::to_string(g[0]) + " " + std::to_string(g[1]) + " " +
                               std::to_string(g[2]) + " " + std::to_string(g[3]);
    if (!road::XSession::WaitFor(30000, findMenu)) return "no start menu" + window;
    // The sphere, framed in the middle of the view. A person who sees
    // nothing happen clicks once more.
    const int bounds[4] = {g[0] + 1, g[1] + 1, g[0] + g[2] - 1, g[1] + g[3] - 1};
    bool framed = false;
    for (int attempt = 0; attempt < 3 && !framed; ++attempt) {
        road::Pause(2000);
        if (road::XSession::WaitFor(5000, findMenu)) hand.Click(tileX, tileY);
        hand.MoveTo(awayX, awayY);
        framed = road::XSession::WaitFor(10000, [&] {
            return hand.Shot(sphere) && road::FindDisc(sphere, mx, my, bounds, cx, cy, r) && r > 0.2f * float(g[3]);
        });
    }
    if (!framed)
        return "no sphere in the middle of the view; the tile clicked at " + std::to_string(tileX) + " " +
               std::to_string(tileY) + window;
    // The sphere at rest (the view may still be framing it): the same disc
    // in two looks a second apart.
    road::XSession::WaitFor(20000, [&] {
        const float was[3] = {cx, cy, r};
        road::Pause(1000);
        return hand.Shot(sphere) && road::FindDisc(sphere, mx, my, bounds, cx, cy, r) && cx == was[0] &&
               cy == was[1] && r == was[2];
    });
    return {};
}

// The payload offset and size of the first chunk with the tag (written as a
// little-endian word of c0 << 24 | c1 << 16 | c2 << 8 | c3), walking the
// chunk list after the header words "MESH" and the version.
bool FindChunk(const std::string& b, const char tag[4], size_t& at, uint32_t& size) {
    const uint32_t want = uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 |
                          uint32_t(uint8_t(tag[2])) << 8 | uint32_t(uint8_t(tag[3]));
    for (size_t p = 8; p + 8 <= b.size();) {
        const uint32_t t = U32At(b, p), n = U32At(b, p + 4);
        if (t == want) {
            at = p + 8, size = n;
            return at + n <= b.size();
        }
        p += 8 + size_t(n);
    }
    return false;
}

// The offset of the first volume's cell count in a "VOL3" payload at `at`.
size_t CellCountOffset(const std::string& b, size_t at) {
    size_t p = at + 8;          // the header word and the volume count
    p += 4 + 64;                // the id and the matrix
    p += 4 + U32At(b, p);       // the name
    p += 12;                    // colour, surface flag, companion
    p += 4 + U32At(b, p);       // the shader text
    return p;
}

// The "VCSH" chunk's payload: one entry of the path with four bytes.
std::string CacheChunk(const std::string& path) {
    std::string p;
    auto word = [&](uint32_t v) { p.append(reinterpret_cast<const char*>(&v), 4); };
    word(1);
    word(uint32_t(path.size() + 1));
    p.append(path.c_str(), path.size() + 1);
    word(4);
    p.append("evil", 4);
    return p;
}

// Every file under a folder, with its size.
std::map<std::string, uintmax_t> Listing(const std::string& folder) {
    std::map<std::string, uintmax_t> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) out[it->path().string()] = it->file_size(ec);
    return out;
}

// Whether the path exists and when it was last written.
std::string Stamp(const std::string& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path, ec);
    return ec ? "absent" : std::to_string(t.time_since_epoch().count());
}

bool VoxelToolActive() {
    return paint::GetActiveTool() == static_cast<paint::BasicTool*>(&voxel::GetVoxelTool());
}
bool VolumeDrawn() { return voxel::CurrentVolume && voxel::CurrentVolume->blockMeshes.NodesInUse() > 0; }

class VoxelRoad : public road::ProgramRun {
protected:
    // The work viewport's centre and a place in it away from the volume
    // where the pointer waits before each frame is read.
    void Viewport(int centre[2], int away[2]) {
        const float* w = app::Frame().workViewport;
        centre[0] = int(w[0] + w[2] / 2), centre[1] = int(w[1] + w[3] / 2);
        away[0] = int(w[0] + 40), away[1] = int(w[1] + w[3] - 40);
    }
};

TEST_F(VoxelRoad, StartSculptUndoRedoSaveAndReopen) {
    const std::string x = user + "/x.qx", y = user + "/y.qx";
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    testing_support::ScriptedDialogs dialogs;
    int saveDialogs = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++saveDialogs;
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = x;
        return a;
    };

    // The window as large as the test command's display, so that the layer
    // panel, which floats near the top left, stays clear of the view's middle.
    WriteAll(user + "/window.txt", "0 0 1280 1024 0");

    Shot sphere, stroked, undone, redone;
    int centre[2] = {0, 0}, away[2] = {0, 0};
    float cx = 0, cy = 0, viewWidth = 0, viewHeight = 0;
    bool found = false;
    int radius = 0;
    float brush = 0;  // the brush radius of the stroke
    std::vector<comms::cVec3> reach;  // the surface points under the stroke
    int onPath = 0, ridge = 0, farChanged = 0, undoneDiffer = -1, redoneDiffer = -1;
    bool toolActive = false, inVoxelRoom = false;
    int modeAfterStroke = -1;
    int stepsBefore = -1, stepsAfter = -1, stepsUndone = -1, stepsRedone = -1;

    auto* script = new Script;
    // The start menu is up and the language offered at a fresh start has
    // been answered: its voxel tile starts the sculpture.
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_VOX_SCULPT_TOOL"); },
        [&] { return script->frames > 10 && !ui::Dialog().DialogOpen; },
        [] { return VoxelToolActive() && VolumeDrawn(); });
    script->Do([&] {
        toolActive = VoxelToolActive();
        inVoxelRoom = ui::CurrentRoom() == ui::FindRoomIndex("Voxels");
        Viewport(centre, away);
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(6);
    script->Do([&] {
        sphere.Take();
        stepsBefore = scene::UndoStore().cursor;
        const float* w = app::Frame().workViewport;
        viewWidth = w[2], viewHeight = w[3];
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        found = road::FindDisc(sphere, centre[0], centre[1], bounds, cx, cy, r);
        radius = int(r);
        Post(win32::WM_MOUSEMOVE, 0, int(cx), int(cy));
    });
    // From the centre towards the right rim, 0.9 of the way.
    script->Wait(2);
    script->Do([&] { Post(win32::WM_LBUTTONDOWN, 1, int(cx), int(cy)); });
    for (int step = 1; step <= 12; ++step)
        script->Do([&, step] {
            if (voxel::VoxelCursor.onSurface) reach.push_back(voxel::VoxelCursor.point);
            brush = std::max(brush, paint::BrushRadius);
            Post(win32::WM_MOUSEMOVE, 1, int(cx) + radius * 9 * step / 120, int(cy));
        });
    script->Do([&] {
        // The point under the last move, before the release.
        if (voxel::VoxelCursor.onSurface) reach.push_back(voxel::VoxelCursor.point);
        Post(win32::WM_LBUTTONUP, 0, int(cx) + radius * 9 / 10, int(cy));
    });
    script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
    script->Wait(8);
    script->Do([&] {
        stroked.Take();
        stepsAfter = scene::UndoStore().cursor;
        modeAfterStroke = voxel::CurrentVoxMode;
        // The ridge: along the path, within a brush width of it, the surface
        // shows a clear change.
        ridge = road::RidgeColumns(sphere, stroked, int(cx) + 2, int(cx) + radius * 9 / 10, int(cy), radius / 6);
        onPath = radius * 9 / 10 - 2;
        // The far side of the sphere and the view beside it did not move.
        const float* w = app::Frame().workViewport;
        for (int py = int(cy) - radius; py <= int(cy) + radius; py += 2)
            for (int px : {int(cx) - radius * 8 / 10, int(w[0]) + 20})
                if (Shot::Distance(sphere.At(px, py), stroked.At(px, py)) > 6) ++farChanged;
    });
    Chord(*script, {kVkControl, 'Z'});
    script->Wait(8);
    script->Do([&] {
        undone.Take();
        stepsUndone = scene::UndoStore().cursor;
        undoneDiffer = 0;
        const float* w = app::Frame().workViewport;
        for (int py = int(w[1]); py < int(w[1] + w[3]); ++py)
            for (int px = int(w[0]); px < int(w[0] + w[2]); ++px)
                // (A level of rounding in the shading of the rebuilt cells aside.)
                if (Shot::Distance(sphere.At(px, py), undone.At(px, py)) > 3) ++undoneDiffer;
    });
    Chord(*script, {kVkControl, 'Y'});
    script->Wait(8);
    script->Do([&] {
        redone.Take();
        stepsRedone = scene::UndoStore().cursor;
        redoneDiffer = 0;
        const float* w = app::Frame().workViewport;
        for (int py = int(w[1]); py < int(w[1] + w[3]); ++py)
            for (int px = int(w[0]); px < int(w[0] + w[2]); ++px)
                if (Shot::Distance(stroked.At(px, py), redone.At(px, py)) > 3) ++redoneDiffer;
    });
    Chord(*script, {kVkControl, 'S'});
    script->Until([&] { return testing_support::PathExists(x); });
    script->Wait(2);
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;

    EXPECT_TRUE(toolActive);
    EXPECT_TRUE(inVoxelRoom);
    // The sphere, framed in the middle of the view as an opened model is.
    ASSERT_TRUE(found);
    EXPECT_GT(float(radius), 0.25f * viewHeight);
    EXPECT_LT(float(radius), 0.5f * viewHeight);
    EXPECT_LT(std::abs(cx - float(centre[0])), 0.1f * viewWidth) << cx;
    EXPECT_LT(std::abs(cy - float(centre[1])), 0.1f * viewHeight) << cy;
    // The press went to the view, not to a panel's button.
    EXPECT_EQ(modeAfterStroke, 0);
    EXPECT_GE(ridge, onPath * 3 / 4) << "of " << onPath;
    EXPECT_EQ(farChanged, 0);
    // One step for the stroke, gone back over and forward again.
    EXPECT_EQ(stepsAfter, stepsBefore + 1);
    EXPECT_EQ(stepsUndone, stepsBefore);
    EXPECT_EQ(stepsRedone, stepsAfter);
    EXPECT_EQ(undoneDiffer, 0);
    EXPECT_EQ(redoneDiffer, 0);
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_TRUE(testing_support::PathExists(x));
    ASSERT_FALSE(reach.empty());

    // A new process of the program opens "x.qx" and saves it as "y.qx".
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "QUIL_VOXEL_ROAD_", 16) != 0) env.push_back(*e);
        env.push_back(std::string(kOpenVariable) + "=" + x);
        env.push_back(std::string(kSaveVariable) + "=" + y);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe", filter = "--gtest_filter=VoxelRoad.ReopenedSceneSavesAsAgain";
        char* argv[] = {self.data(), filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_TRUE(testing_support::PathExists(y));

    const std::vector<Cells> saved = LoadedCells(x), again = LoadedCells(y);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(saved[0].size(), again[0].size());
    EXPECT_TRUE(saved[0] == again[0]);

    // Against a sphere of radius 40 made here, the cells differ only within
    // the stroke's reach: near the surface points under it.
    voxel::VolumeObject plain;
    plain.applyBrushDab(0, 0, 0, 40, false, false);
    plain.DropEmptyCells();
    const Cells reference = CellsOf(plain);
    int differing = 0, outOfReach = 0;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> keys;
    for (const auto& [k, c] : saved[0]) keys.push_back(k);
    for (const auto& [k, c] : reference) keys.push_back(k);
    for (const auto& k : keys) {
        const auto a = saved[0].find(k), b = reference.find(k);
        if (a != saved[0].end() && b != reference.end() && a->second == b->second) continue;
        ++differing;
        const comms::cVec3 middle(float(std::get<0>(k)) * 8 + 4, float(std::get<1>(k)) * 8 + 4,
                                  float(std::get<2>(k)) * 8 + 4);
        // The stroke runs along the path through the points under it.
        float nearest = 1e30f;
        for (size_t i = 0; i < reach.size(); ++i) {
            const comms::cVec3 a = reach[i], b = reach[i + 1 < reach.size() ? i + 1 : i];
            const comms::cVec3 ab = b - a;
            const float len2 = ab.Dot(ab);
            const float t = len2 > 0 ? std::clamp((middle - a).Dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
            nearest = std::min(nearest, (a + ab * t - middle).Length());
        }
        // A cell's corner lies within 7 of its middle.
        if (nearest > brush + 8) ++outOfReach;
    }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(outOfReach, 0) << "of " << differing;
}

// The second process of the road above: skipped unless the road starts it.
TEST_F(VoxelRoad, ReopenedSceneSavesAsAgain) {
    const char* open = std::getenv(kOpenVariable);
    const char* save = std::getenv(kSaveVariable);
    if (!open || !save) GTEST_SKIP() << "run by StartSculptUndoRedoSaveAndReopen";
    testing_support::ModalAnswers answers({1});
    testing_support::ScriptedDialogs dialogs;
    int fileDialogs = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++fileDialogs;
        win32::FileDialogAnswer a;
        a.ok = true;
        a.path = save;
        return a;
    };
    bool toolActive = false, modeZero = false, saveAsKey = false;
    auto* script = new Script;
    script->Until([] { return VoxelToolActive() && VolumeDrawn(); });
    script->Do([&] {
        toolActive = VoxelToolActive();
        modeZero = voxel::CurrentVoxMode == 0;
    });
    script->Wait(3);
    // "SAVE_FILE" keeps its default key, pressed on its menu item.
    script->Do([&] {
        int key = 0;
        bool ctrl = false, alt = false, shift = false;
        saveAsKey = ui::CommandHotKey("SAVE_FILE", &key, &ctrl, &alt, &shift) && key == 'S' && ctrl && alt && !shift;
    });
    Chord(*script, {kVkControl, kVkMenu, 'S'});
    script->Until([&] { return testing_support::PathExists(save); });
    script->Wait(2);
    EXPECT_EQ(Run(open, script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_TRUE(toolActive);
    EXPECT_TRUE(modeZero);
    EXPECT_TRUE(saveAsKey);
    EXPECT_EQ(fileDialogs, 1);
}

TEST_F(VoxelRoad, BrokenFilesOnTheCommandLineKeepWhatIsSound) {
    // A good scene of one sphere to break, saved by the program itself.
    const std::string good = user + "/good.qx";
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> boxes;
    dialogs.message = [&](const win32::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return 1;
    };
    testing_support::ModalAnswers answers({1});
    struct Case {
        std::string name, path;
        size_t boxesBefore = 0, modalBefore = 0;
    };
    std::vector<Case> cases;
    std::map<std::string, uintmax_t> before, after;
    bool running = false;
    // Beside the data folder lies a shared folder: what was there stays.
    const std::string outsideBefore = Stamp(user + "/../x");

    auto* script = new Script;
    script->Do([] { ::script::CloseStartMenu();
        ::script::InterpretCommandText("vox:sphere:40;"); });
    script->Until([] { return VoxelToolActive() && VolumeDrawn(); });
    script->Do([&] { ASSERT_TRUE(scene::SaveSceneFile(scene::AppScene, good.c_str())); });
    script->Do([&] {
        const std::string bytes = ReadAll(good);
        size_t at = 0;
        uint32_t size = 0;
        ASSERT_TRUE(FindChunk(bytes, "VOL3", at, size));
        const size_t count = CellCountOffset(bytes, at);
        const size_t edge = count + 8 + 6;  // the count, the word 2, the first cell's coordinates
        ASSERT_LT(edge, at + size);
        cases.push_back({"missing", user + "/absent.qx"});
        cases.push_back({"cut", user + "/cut.qx"});
        WriteAll(cases.back().path, bytes.substr(0, at + size / 2));
        cases.push_back({"edge", user + "/edge.qx"});
        std::string b = bytes;
        b[edge] = 8;
        WriteAll(cases.back().path, b);
        cases.push_back({"count", user + "/count.qx"});
        b = bytes;
        PutU32(b, count, U32At(b, count) + 100000);
        WriteAll(cases.back().path, b);
        // A cache chunk naming a file outside "Cache/" at the scene's end.
        cases.push_back({"cache", user + "/cache.qx"});
        b = bytes;
        const std::string payload = CacheChunk("../x");
        const uint32_t tag = uint32_t('V') << 24 | uint32_t('C') << 16 | uint32_t('S') << 8 | uint32_t('H');
        b.append(reinterpret_cast<const char*>(&tag), 4);
        const uint32_t n = uint32_t(payload.size());
        b.append(reinterpret_cast<const char*>(&n), 4);
        b += payload;
        WriteAll(cases.back().path, b);
        before = Listing(user);
    });
    for (size_t i = 0; i < 5; ++i) {
        script->Do([&, i] {
            if (i >= cases.size()) return;
            cases[i].boxesBefore = boxes.size();
            cases[i].modalBefore = answers.asked.size();
            scene::OpenFromCommandLine(cases[i].path.c_str());
        });
        script->Wait(3);
    }
    script->Do([&] {
        running = true;
        after = Listing(user);
    });
    EXPECT_EQ(Run("", script), 0);
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    EXPECT_TRUE(running);
    ASSERT_EQ(cases.size(), 5u);

    // What each case showed: the message boxes and modal dialogs since it
    // was opened.
    auto shown = [&](size_t i) {
        const size_t boxEnd = i + 1 < cases.size() ? cases[i + 1].boxesBefore : boxes.size();
        const size_t modalEnd = i + 1 < cases.size() ? cases[i + 1].modalBefore : answers.asked.size();
        std::vector<std::string> out(boxes.begin() + long(cases[i].boxesBefore), boxes.begin() + long(boxEnd));
        out.insert(out.end(), answers.asked.begin() + long(cases[i].modalBefore),
                   answers.asked.begin() + long(modalEnd));
        return out;
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(shown(i).empty()) << cases[i].name;
    // A damaged scene keeps what could be read: one "FileIsBroken" box lists
    // what was lost, in place of a refusal.
    auto broken = [&](size_t i) {
        const std::vector<std::string> list = shown(i);
        return std::count_if(list.begin(), list.end(), [](const std::string& s) {
            return s.size() > 13 && s.compare(s.size() - 13, 13, "|FileIsBroken") == 0;
        });
    };
    EXPECT_EQ(broken(1), 1);  // cut
    EXPECT_EQ(broken(2), 1);  // edge
    // No scene of the user changed, and nothing was written where "../x"
    // points from "Cache/" or from the data folder.
    int scenes = 0;
    for (const auto& [path, size] : before)
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".qx") == 0) {
            ++scenes;
            EXPECT_EQ(after.count(path) ? after[path] : uintmax_t(-1), size) << path;
        }
    EXPECT_EQ(scenes, 5);  // the good one and four broken ones
    EXPECT_FALSE(testing_support::PathExists(user + "/x"));
    EXPECT_EQ(Stamp(user + "/../x"), outsideBefore);
}

// The program started by hand in a display server of its own, with a fresh
// user data folder, its main window shown (not the splash, which may show
// alone for a moment): g its place and size. Skipped without the outside
// programs or the built program.
class VoxelRoadByHand : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = road::XSession::Missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
        if (!road::FileExists(program)) GTEST_SKIP() << "no program at " << program;
        user = testing_support::MakeTempDir("quil_hand_");
        hand_ = std::make_unique<road::XSession>(user);
        shipped = road::XSession::TreeOf(QUIL_APP_DIR);
        ASSERT_TRUE(hand_->StartDisplay()) << "no display server";
        ASSERT_TRUE(hand_->StartProgram(program, {}, user)) << road::ReadText(user + "/out.log");
        ASSERT_TRUE(road::XSession::WaitFor(15000, [&] {
            return hand_->WindowCount() == 1 && hand_->Geometry(g) && g[2] >= 640 && g[3] >= 400;
        }));
    }
    void TearDown() override {
        hand_.reset();
        if (!user.empty()) testing_support::RemoveTree(user);
    }
    const std::string program = std::string(QUIL_APP_DIR) + "/QuillomGLS";
    std::string user;
    std::unique_ptr<road::XSession> hand_;
    std::vector<std::string> shipped;  // the program's own folder before the run
    int g[4] = {0, 0, 0, 0};
};

// The voxel road once more as a person walks it: the program itself started
// without arguments in a display server of its own with a window manager,
// the start menu's tile clicked, the sphere stroked, undone, redone and
// saved with real X events at a person's pace, and what it shows read back
// from the screen.
TEST_F(VoxelRoadByHand, StartSculptUndoRedoAndSaveWithRealEvents) {
    road::XSession& hand = *hand_;
    const std::string x = user + "/x.qx";
    const int mx = g[0] + g[2] / 2, my = g[1] + g[3] / 2, awayX = g[0] + 100, awayY = g[1] + g[3] - 60;

    road::XShot sphere, stroked, undone, redone;
    const int bounds[4] = {g[0] + 1, g[1] + 1, g[0] + g[2] - 1, g[1] + g[3] - 1};
    float cx = 0, cy = 0, r = 0;
    const std::string framed = SculptTheStartSphere(hand, g, sphere, cx, cy, r);
    ASSERT_TRUE(framed.empty()) << framed;
    ASSERT_TRUE(hand.Shot(sphere));
    ASSERT_TRUE(road::FindDisc(sphere, mx, my, bounds, cx, cy, r));
    EXPECT_GT(r, 0.2f * float(g[3]));
    EXPECT_LT(r, 0.5f * float(g[3]));
    const int radius = int(r);

    // One Grow drag with the defaults, from the middle towards the right rim.
    hand.Drag(int(cx), int(cy), int(cx) + radius * 9 / 10, int(cy), 24);
    hand.MoveTo(awayX, awayY);
    const int onPath = radius * 9 / 10 - 2;
    // Three quarters of the path at least (where the light falls flat on the
    // ridge it may differ little from the sphere). A busy program may still
    // be building the cells: looked at again for a while, then once more
    // after it has had time for the rest of the stroke.
    int ridge = 0;
    const auto ridgeShown = [&] {
        if (!hand.Shot(stroked)) return false;
        ridge = road::RidgeColumns(sphere, stroked, int(cx) + 2, int(cx) + radius * 9 / 10, int(cy), radius / 6);
        return ridge >= onPath * 3 / 4;
    };
    road::XSession::WaitFor(30000, ridgeShown);
    road::Pause(1500);
    ASSERT_TRUE(hand.Shot(stroked));
    ridgeShown();
    std::fprintf(stderr, "by hand: the Grow ridge along %d of %d columns\n", ridge, onPath);
    EXPECT_GE(ridge, onPath * 3 / 4) << "of " << onPath;
    int far = 0;
    for (int py = int(cy) - radius; py <= int(cy) + radius; py += 2)
        if (Shot::Distance(sphere.At(int(cx) - radius * 8 / 10, py), stroked.At(int(cx) - radius * 8 / 10, py)) > 6)
            ++far;
    EXPECT_EQ(far, 0);

    // Ctrl+Z shows the sphere as it was, Ctrl+Y the ridge again (a few
    // levels of rounding in the shading of the rebuilt cells aside).
    // Over the sphere itself: the grid around it may shift by a pixel as the
    // pivot follows the pointer. Each looked at again for a while, as the
    // stroke above.
    const auto differ = [&](const road::XShot& a, const road::XShot& b) {
        int n = 0;
        for (int py = int(cy) - radius; py <= int(cy) + radius; ++py)
            for (int px = int(cx) - radius; px <= int(cx) + radius; ++px) {
                const float dx = float(px) - cx, dy = float(py) - cy;
                if (dx * dx + dy * dy > 0.9f * r * r) continue;
                if (Shot::Distance(a.At(px, py), b.At(px, py)) > 6) ++n;
            }
        return n;
    };
    int undoneDiffer = -1, redoneDiffer = -1;
    hand.Chord({"Control_L", "z"});
    road::XSession::WaitFor(30000, [&] { return hand.Shot(undone) && (undoneDiffer = differ(sphere, undone)) == 0; });
    hand.Chord({"Control_L", "y"});
    road::XSession::WaitFor(30000, [&] { return hand.Shot(redone) && (redoneDiffer = differ(stroked, redone)) == 0; });
    EXPECT_EQ(undoneDiffer, 0);
    EXPECT_EQ(redoneDiffer, 0);

    // Ctrl+S asks where to save the new scene; the name is typed.
    hand.Chord({"Control_L", "s"});
    // On a busy machine the dialog can take a while: the name is typed once
    // it shows.
    road::XSession::WaitFor(20000, [&] { return hand.WindowShown("Save As"); });
    road::Pause(1000);
    hand.Type(x);
    road::Pause(500);
    hand.Chord({"Return"});
    EXPECT_TRUE(road::XSession::WaitFor(15000, [&] { return road::FileExists(x); }))
        << road::ReadText(user + "/Log.txt");
    EXPECT_TRUE(hand.ProgramAlive());
    hand.StopProgram();

    // The saved scene, opened as a person opens it (named on the command
    // line), shows the sphere with the ridge.
    ASSERT_TRUE(road::FileExists(x));
    ASSERT_TRUE(hand.StartProgram(program, {x}, user)) << road::ReadText(user + "/out.log");
    road::XShot reopened;
    ASSERT_TRUE(road::XSession::WaitFor(20000, [&] {
        float ox = 0, oy = 0, orad = 0;
        return hand.WindowCount() == 1 && hand.Shot(reopened) && road::FindDisc(reopened, mx, my, bounds, ox, oy, orad);
    })) << "the saved scene shows no volume";
    hand.MoveTo(awayX, awayY);
    // The saved scene shows the ridge that was sculpted (a few columns of
    // shading aside), looked at again for a while.
    int kept = 0;
    road::XSession::WaitFor(30000, [&] {
        return hand.Shot(reopened) &&
               (kept = road::RidgeColumns(sphere, reopened, int(cx) + 2, int(cx) + radius * 9 / 10, int(cy),
                                          radius / 6)) >= ridge - onPath / 20;
    });
    EXPECT_GE(kept, ridge - onPath / 20) << "of " << ridge << " sculpted";
    hand.StopProgram();
    // Both runs wrote only into the user data folder and where the save
    // dialog was told: the folder they were started from and the program's
    // own folder are as they were.
    EXPECT_EQ(hand.WorkingFolderEntries(), std::vector<std::string>{});
    EXPECT_EQ(road::XSession::TreeOf(QUIL_APP_DIR), shipped);
}

// The rows of black bands (the titles of the tool column's groups) at x
// between y0 and y1: their tops and ends.
std::vector<std::pair<int, int>> TitleBands(const road::XShot& shot, int x, int y0, int y1) {
    std::vector<std::pair<int, int>> out;
    int start = -1;
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* p = shot.At(x, y);
        const bool black = y < y1 && std::max({p[0], p[1], p[2]}) < 12;
        if (black && start < 0) start = y;
        if (!black && start >= 0) {
            if (y - start >= 10 && y - start <= 30) out.push_back({start, y});
            start = -1;
        }
    }
    return out;
}

// The tool column scrolled to its end and Draw clicked: the first row of the
// Surface group, the last group but one. The titles found where two looks
// agree; how many were found.
size_t ClickDrawOfTheSurfaceGroup(road::XSession& hand, const int g[4]) {
    const int columnX = g[0] + 50, titleX = g[0] + 104;
    hand.MoveTo(columnX, g[1] + g[3] / 2);
    hand.Wheel(-12);
    road::XShot shot;
    std::vector<std::pair<int, int>> titles, last;
    const bool found = road::XSession::WaitFor(15000, [&] {
        road::Pause(500);
        if (!hand.Shot(shot)) return false;
        last = titles;
        titles = TitleBands(shot, titleX, g[1] + 90, g[1] + g[3] - 40);
        return titles.size() >= 2 && titles == last;
    });
    if (found) hand.Click(columnX, titles[titles.size() - 2].second + 8);
    return found ? titles.size() : 0;
}

// What the screen shows once it is at rest, the pointer away (the brush's
// ring gone with it): the same in two looks.
void ShotAtRest(road::XSession& hand, int awayX, int awayY, road::XShot& out) {
    hand.MoveTo(awayX, awayY);
    road::XShot previous;
    road::XSession::WaitFor(30000, [&] {
        previous = out;
        road::Pause(700);
        return hand.Shot(out) && previous.width == out.width && previous.rgb == out.rgb;
    });
}

// A tool of the Surface group chosen on the start sphere: the box that tells
// how the surface tools work waits for its answer. A drag across the sphere
// just below the box, with the box still waiting, sculpts nothing behind it,
// and once the box is answered the sphere shows as it did before the drag.
TEST_F(VoxelRoadByHand, ADragBesideAWaitingBoxLeavesTheSphereAsItWas) {
    road::XSession& hand = *hand_;
    road::XShot sphere, boxed, dragged, answered;
    float cx = 0, cy = 0, r = 0;
    const std::string framed = SculptTheStartSphere(hand, g, sphere, cx, cy, r);
    ASSERT_TRUE(framed.empty()) << framed;
    const int radius = int(r), awayX = g[0] + 100, awayY = g[1] + g[3] - 60;

    const auto waiting = [&] {
        const std::string log = road::ReadText(user + "/Log.txt");
        return log.find("The box \"SURF_TOOLS_HINT\" waits for its answer.") != std::string::npos;
    };
    ASSERT_GE(ClickDrawOfTheSurfaceGroup(hand, g), 2u) << "the tool column's group titles";
    ASSERT_TRUE(road::XSession::WaitFor(20000, waiting)) << "no box after Draw of the Surface group was clicked";
    const auto atRest = [&](road::XShot& out) { ShotAtRest(hand, awayX, awayY, out); };
    atRest(boxed);

    // The band of the sphere below the box: the pixels that differ from the
    // sphere as it was before the tool was chosen.
    const auto differ = [&](const road::XShot& a, const road::XShot& b) {
        int n = 0;
        for (int py = int(cy) + radius * 3 / 10; py <= int(cy) + radius * 7 / 10; ++py)
            for (int px = int(cx) - radius * 7 / 10; px <= int(cx) + radius * 7 / 10; ++px)
                if (Shot::Distance(a.At(px, py), b.At(px, py)) > 6) ++n;
        return n;
    };
    ASSERT_EQ(differ(sphere, boxed), 0) << "the box covers the band the drag crosses";

    hand.Drag(int(cx) - radius * 6 / 10, int(cy) + radius / 2, int(cx) + radius * 6 / 10, int(cy) + radius / 2, 30);
    atRest(dragged);
    EXPECT_EQ(differ(sphere, dragged), 0) << "the drag beside the waiting box sculpted the sphere behind it";
    EXPECT_TRUE(waiting());

    ASSERT_TRUE(hand.AnswerBox({"Return"}, 20000)) << "the box took no answer";
    int answeredDiffer = -1;
    road::XSession::WaitFor(20000, [&] { return hand.Shot(answered) && (answeredDiffer = differ(sphere, answered)) == 0; });
    EXPECT_EQ(answeredDiffer, 0) << "the sphere after the box was answered";
    EXPECT_TRUE(hand.ProgramAlive());
    hand.StopProgram();
}

// The columns between x0 and x1 in which the row y (or a row within half a
// width of it) changed by more than a few levels (a stroke laid in one late
// frame may be thinner than one laid a move a frame): the first, the last,
// and how many.
struct ChangedColumns {
    int first = -1, last = -1, count = 0;
};
ChangedColumns ChangedSpan(const road::XShot& before, const road::XShot& after, int x0, int x1, int y, int halfWidth) {
    ChangedColumns out;
    for (int x = x0; x <= x1; ++x)
        for (int dy = -halfWidth; dy <= halfWidth; ++dy)
            if (Shot::Distance(before.At(x, y + dy), after.At(x, y + dy)) > 4) {
                if (out.first < 0) out.first = x;
                out.last = x;
                ++out.count;
                break;
            }
    return out;
}

// A drag across the sphere that the program cannot keep up with: once the
// stroke shows along the first part of the drag, the program is held (it
// takes no input and draws no frame) while the pointer goes on to the end of
// the drag, the button comes up and the pointer moves away from the sphere;
// then it runs on and finds all of that waiting at once, as a busy machine
// leaves it to a late frame. The stroke reaches where the button came up,
// with the voxel brush the program starts with (Grow) and with Draw of the
// Surface group; and Draw's stroke held from before the press, the whole
// drag in one late frame, runs unbroken from the press to the release.
TEST_F(VoxelRoadByHand, AStrokeWhoseEndWaitsForAHeldProgramReachesTheRelease) {
    road::XSession& hand = *hand_;
    road::XShot sphere, shot, before, after;
    float cx = 0, cy = 0, r = 0;
    const std::string framed = SculptTheStartSphere(hand, g, sphere, cx, cy, r);
    ASSERT_TRUE(framed.empty()) << framed;
    const int radius = int(r), awayX = g[0] + 100, awayY = g[1] + g[3] - 60;
    const auto atRest = [&](road::XShot& out) { ShotAtRest(hand, awayX, awayY, out); };
    struct Take {
        const char* tool;
        int row;     // the drag's row, tenths of the radius below the middle
        int heldAt;  // the moves taken before the program is held (0: held before the press)
        bool unbroken;
        ChangedColumns shownWhenHeld, change;
    };
    Take takes[] = {{"Grow", -3, 12, false}, {"Draw", 4, 12, true}, {"Draw", 0, 0, true}};
    const int x0 = int(cx) - radius * 6 / 10, x1 = int(cx) + radius * 6 / 10, steps = 30;
    std::string toolNow = "Grow";
    for (Take& take : takes) {
        const int heldAt = take.heldAt;
        if (take.tool != toolNow) {
            toolNow = take.tool;
            // Draw of the Surface group, its box answered.
            ASSERT_GE(ClickDrawOfTheSurfaceGroup(hand, g), 2u) << "the tool column's group titles";
            ASSERT_TRUE(hand.AnswerBox({"Return"}, 20000)) << "no box after Draw of the Surface group was clicked";
        }
        atRest(before);
        const int y = int(cy) + radius * take.row / 10;
        const auto at = [&](int step) { return std::to_string(x0 + (x1 - x0) * step / steps); };
        hand.MoveTo(x0, y);
        road::Pause(350);
        if (heldAt == 0) hand.SignalProgram(SIGSTOP);
        hand.Xdo({"mousedown", "1"});
        road::Pause(200);
        for (int step = 1; step <= heldAt; ++step) {
            hand.Xdo({"mousemove", at(step), std::to_string(y)});
            road::Pause(60);
        }
        // The stroke shows past the first quarter of the drag: the program
        // has taken those moves.
        if (heldAt > 0) {
            road::XSession::WaitFor(30000, [&] {
                if (!hand.Shot(shot)) return false;
                take.shownWhenHeld = ChangedSpan(before, shot, x0 - radius / 5, x1 + radius / 5, y, radius / 8);
                return take.shownWhenHeld.last >= x0 + (x1 - x0) / 4;
            });
            hand.SignalProgram(SIGSTOP);
        }
        for (int step = heldAt + 1; step <= steps; ++step) {
            hand.Xdo({"mousemove", at(step), std::to_string(y)});
            road::Pause(20);
        }
        hand.Xdo({"mouseup", "1"});
        hand.Xdo({"mousemove", std::to_string(awayX), std::to_string(awayY)});
        hand.SignalProgram(SIGCONT);
        atRest(after);
        take.change = ChangedSpan(before, after, x0 - radius / 5, x1 + radius / 5, y, radius / 8);
        std::fprintf(stderr,
                     "held program, %s after %d moves: the drag from %d to %d, shown to %d when held, changed from %d "
                     "to %d (%d columns)\n",
                     take.tool, heldAt, x0, x1, take.shownWhenHeld.last, take.change.first, take.change.last,
                     take.change.count);
    }
    EXPECT_TRUE(hand.ProgramAlive());
    hand.StopProgram();
    for (const Take& take : takes) {
        const std::string what = std::string(take.tool) + " after " + std::to_string(take.heldAt) + " moves";
        if (take.heldAt > 0) {
            EXPECT_GE(take.shownWhenHeld.last, x0 + (x1 - x0) / 4) << what << ": the stroke before the hold";
            // The change reaches a dab's radius beyond the last move taken
            // (the brush circle, a fifth of the sphere's radius on screen)
            // and the shading of the cells drawn anew around the dab.
            EXPECT_LE(take.shownWhenHeld.last, x0 + (x1 - x0) * take.heldAt / steps + radius * 3 / 10)
                << what << ": the program was held after the moves it had taken";
        }
        // The change begins at the press and reaches the release (a dab's
        // radius beyond either end aside).
        EXPECT_LE(take.change.first, x0 + radius / 20) << what;
        EXPECT_GE(take.change.last, x1 - radius / 20) << what << ": the stroke ends short of the release";
        if (take.unbroken)
            EXPECT_EQ(take.change.count, take.change.last - take.change.first + 1) << what << ": a gap in the stroke";
    }
}

// The rows of the Voxels room's tool column as the screen shows them: the
// orange band of the current tool, found at one column of pixels.
struct ToolColumn {
    int x = 0, top = 0, pitch = 0;  // the column looked at, the first row's top, the rows' pitch
    // The orange bands between y0 and y1 at x: their tops and heights.
    static std::vector<std::pair<int, int>> Bands(const road::XShot& shot, int x, int y0, int y1) {
        std::vector<std::pair<int, int>> out;
        int start = -1;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* p = shot.At(x, y);
            const bool orange = y < y1 && p[0] > 170 && p[1] > 55 && p[1] < 130 && p[2] < 40;
            if (orange && start < 0) start = y;
            if (!orange && start >= 0) out.push_back({start, y - start}), start = -1;
        }
        return out;
    }
    // The row shown current: its index from the first row, -1 when no band
    // or more than one shows.
    int Current(const road::XShot& shot, int y1) const {
        const auto bands = Bands(shot, x, top - 2, y1);
        if (bands.size() != 1 || pitch <= 0) return -1;
        const int offset = bands[0].first - top;
        return (offset + pitch / 2) / pitch;
    }
    int Middle(int row) const { return top + row * pitch + pitch / 2; }
};

// A tool's row clicked once after the program rested: that row becomes
// current (the screen shows it in orange within a few frames), not at the
// next input. The click comes after the pointer rested on the row for as long
// as the program takes to decide to wait for input (about 2 s), so that its
// press and release may come while that frame is drawn; the hover times step
// across that moment. Then two rows clicked one after the other: each is
// current in turn.
TEST_F(VoxelRoadByHand, AToolRowClickedAfterARestBecomesCurrentAtOnce) {
    road::XSession& hand = *hand_;

    // The start menu's "Voxel sculpting" tile (the first of the middle row),
    // clicked again by a person who sees nothing happen.
    road::XShot shot;
    int tileX = -1, tileY = -1;
    MenuAtRest menu;
    auto findMenu = [&] { return menu(hand, shot, g, &tileX, &tileY); };
    ASSERT_TRUE(road::XSession::WaitFor(30000, findMenu)) << "no start menu";
    // The tool column: the current tool (the first, Grow) in orange near the
    // window's left edge, below the menus and bars.
    ToolColumn column;
    column.x = g[0] + 80;
    const int columnEnd = g[1] + std::min(g[3] - 40, 500);
    auto findColumn = [&] {
        if (!hand.Shot(shot)) return false;
        const auto bands = ToolColumn::Bands(shot, column.x, g[1] + 60, columnEnd);
        if (bands.size() != 1 || bands[0].second < 10 || bands[0].second > 30) return false;
        // The pitch: the most common distance between the dark lines that
        // part the rows below the current one.
        std::vector<int> lines;
        for (int y = bands[0].first + bands[0].second, dark = 0; y < columnEnd; ++y) {
            const uint8_t* p = shot.At(column.x, y);
            const bool d = std::max({p[0], p[1], p[2]}) < 45;
            if (d && !dark) lines.push_back(y);
            dark = d;
        }
        std::map<int, int> counts;
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i] - lines[i - 1] >= 10 && lines[i] - lines[i - 1] <= 40) ++counts[lines[i] - lines[i - 1]];
        int best = 0;
        for (const auto& [pitch, n] : counts)
            if (n > best) best = n, column.pitch = pitch;
        column.top = bands[0].first;
        return best >= 3;
    };
    bool sculpting = false;
    for (int attempt = 0; attempt < 3 && !sculpting; ++attempt) {
        road::Pause(2000);
        if (road::XSession::WaitFor(5000, findMenu)) hand.Click(tileX, tileY);
        sculpting = road::XSession::WaitFor(15000, findColumn);
    }
    ASSERT_TRUE(sculpting) << "no tool column with its current tool; the tile clicked at " << tileX << " " << tileY;
    ASSERT_EQ(column.Current(shot, columnEnd), 0);
    road::Pause(3000);

    // A row shown current within 10 s of its click (a few frames of a busy
    // machine); the program gets no input meanwhile, so a row that waits for
    // the next input never shows.
    auto shownCurrent = [&](int row) {
        int seen = -2;
        road::XSession::WaitFor(10000, [&] { return hand.Shot(shot) && (seen = column.Current(shot, columnEnd)) == row; });
        return seen;
    };
    const int rows[] = {1, 2, 3, 4, 5, 6, 1, 2};
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const int row = rows[i];
        hand.Xdo({"mousemove", std::to_string(column.x - 40), std::to_string(column.Middle(row))});
        road::Pause(1850 + 90 * i);
        hand.Xdo({"mousedown", "1"});
        road::Pause(i % 2 ? 200 : 40);
        hand.Xdo({"mouseup", "1"});
        EXPECT_EQ(shownCurrent(row), row) << "row " << row << " clicked after " << 1850 + 90 * i << " ms on it";
        road::Pause(1500);
    }
    // Two rows one after the other, at a person's pace, after a rest.
    road::Pause(3000);
    hand.Click(column.x - 40, column.Middle(4));
    EXPECT_EQ(shownCurrent(4), 4) << "the first of two clicks";
    hand.Click(column.x - 40, column.Middle(2));
    EXPECT_EQ(shownCurrent(2), 2) << "the second of two clicks";
    EXPECT_TRUE(hand.ProgramAlive());
    hand.StopProgram();
}

}  // namespace
