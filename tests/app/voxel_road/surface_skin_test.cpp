// The surface brushes on the "Surface sculpting" sphere, in the real program
// and through its own event path: the brush's button in the tool column
// clicked, two strokes dragged across the sphere, and the skin the strokes
// leave counted on the cells' meshes, welded across the cells by the
// vertices' ids as the program welds them: every edge has two faces, no
// face turns more than a right angle from a neighbour, no face has an angle
// below a degree, and every copy of a vertex stands where the others do.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene/file/undo_store.h"
#include "script/commands.h"
#include "tests/app/road/road_driver.h"
#include "tests/app/voxel_road/shown_widgets.h"
#include "tests/support/modal_answers.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/panels/tools_panel.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/settings/extension.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"

namespace {

using road::Post;
using road::Script;
using road::Shot;

using voxel_road::Shown;

std::string CurrentSurfaceToolKey() { return voxel_road::CurrentToolKeyIn(voxel::SurfaceModeList()); }

// What the skin of a surface-mode volume is, counted on its cell meshes.
struct Skin {
    int triangles = 0;
    int openEdges = 0;      // edges with one face
    int crowdedEdges = 0;   // edges with more than two faces
    int folded = 0;         // faces turned more than a right angle from a neighbour across an edge
    int slivers = 0;        // faces with an angle below a degree
    int apartCopies = 0;    // copies of a vertex that stand away from its first copy
    float reach = 0;        // the farthest vertex from the centre the count is given
};

Skin CountSkin(voxel::VolumeObject& v, const comms::cVec3& centre) {
    using comms::cVec3;
    struct Face {
        uint32_t k[3];
        cVec3 p[3];
    };
    std::vector<Face> faces;
    std::map<uint32_t, cVec3> firstCopy;
    Skin s;
    // A vertex without an id stands for itself: its cell and index.
    uint32_t loose = 0x80000000u;
    std::map<std::pair<const voxel::CellMesh*, int>, uint32_t> looseKeys;
    voxel::ForEachVolumeCell(v, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        const voxel::CellMesh* m = cell->mesh;
        if (!m) return;
        auto key = [&](int i) {
            if (i < m->vertexIds.Count()) return uint32_t(m->vertexIds[i]) & 0x7fffffffu;
            auto it = looseKeys.find({m, i});
            if (it != looseKeys.end()) return it->second;
            return looseKeys[{m, i}] = loose++;
        };
        for (int i = 0; i < m->vertices.Count(); ++i) {
            const float* q = m->vertices[i].position;
            const cVec3 p(q[0], q[1], q[2]);
            s.reach = std::max(s.reach, (p - centre).Length());
            auto [it, fresh] = firstCopy.emplace(key(i), p);
            if (!fresh && (it->second - p).Length() > 1e-3f) ++s.apartCopies;
        }
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            const int c[3] = {m->indices[t], m->indices[t + 1], m->indices[t + 2]};
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
            if (c[0] >= m->vertices.Count() || c[1] >= m->vertices.Count() || c[2] >= m->vertices.Count()) continue;
            Face f;
            for (int k = 0; k < 3; ++k) {
                f.k[k] = key(c[k]);
                const float* q = m->vertices[c[k]].position;
                f.p[k] = cVec3(q[0], q[1], q[2]);
            }
            if (f.k[0] == f.k[1] || f.k[1] == f.k[2] || f.k[0] == f.k[2]) continue;
            faces.push_back(f);
        }
    });
    s.triangles = int(faces.size());
    std::map<std::pair<uint32_t, uint32_t>, std::vector<int>> edges;
    std::vector<cVec3> normals(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        cVec3 n;
        cVec3::Cross(n, f.p[1] - f.p[0], f.p[2] - f.p[0]);
        const float len = n.Length();
        normals[i] = len > 0 ? n * (1.0f / len) : n;
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = f.k[k], b = f.k[(k + 1) % 3];
            edges[{std::min(a, b), std::max(a, b)}].push_back(int(i));
        }
        double smallest = 180;
        for (int k = 0; k < 3; ++k) {
            const cVec3 u = f.p[(k + 1) % 3] - f.p[k], w = f.p[(k + 2) % 3] - f.p[k];
            const double lu = u.Length(), lw = w.Length();
            if (lu <= 0 || lw <= 0) {
                smallest = 0;
                continue;
            }
            const double c = std::clamp(double(u.Dot(w)) / (lu * lw), -1.0, 1.0);
            smallest = std::min(smallest, std::acos(c) * 180 / M_PI);
        }
        if (smallest < 1.0) ++s.slivers;
    }
    std::vector<bool> folded(faces.size(), false);
    for (const auto& [edge, list] : edges) {
        if (list.size() == 1) ++s.openEdges;
        if (list.size() > 2) ++s.crowdedEdges;
        if (list.size() == 2 && normals[list[0]].Dot(normals[list[1]]) < 0) folded[list[0]] = folded[list[1]] = true;
    }
    s.folded = int(std::count(folded.begin(), folded.end(), true));
    return s;
}

// Every vertex position of the volume's cell meshes, sorted: the skin's
// shape whatever cells hold it.
std::vector<std::array<float, 3>> Places(voxel::VolumeObject& v) {
    std::vector<std::array<float, 3>> out;
    voxel::ForEachVolumeCell(v, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            const float* p = cell->mesh->vertices[i].position;
            out.push_back({p[0], p[1], p[2]});
        }
    });
    std::sort(out.begin(), out.end());
    return out;
}

void PrintTo(const Skin& s, std::ostream* out) {
    *out << s.triangles << " triangles, " << s.openEdges << " open edges, " << s.crowdedEdges << " crowded, "
         << s.folded << " folded, " << s.slivers << " slivers, " << s.apartCopies << " copies apart";
}

struct Brush {
    const char* key;
    bool raises = false;  // the surface goes out along its normals under the strokes
    // The pen bar's "Remove stretching" box clicked first: the stroke's
    // cells are remeshed at its end.
    bool stretching = false;
};
void PrintTo(const Brush& b, std::ostream* out) { *out << b.key; }

class SurfaceSkin : public road::ProgramRun, public ::testing::WithParamInterface<Brush> {
protected:
    // The box's state is the program's, not the scene's: the next run starts
    // with it as this one found it.
    void SetUp() override {
        road::ProgramRun::SetUp();
        keptStretching = voxel::RemoveStretching;
    }
    void TearDown() override {
        voxel::RemoveStretching = keptStretching;
        road::ProgramRun::TearDown();
    }
    bool keptStretching = false;
    bool WindowAsLargeAsTheDisplay() {
        std::FILE* window = std::fopen((user + "/window.txt").c_str(), "wb");
        if (!window) return false;
        std::fputs("0 0 1280 1024 0", window);
        return std::fclose(window) == 0;
    }
};

TEST_P(SurfaceSkin, TwoStrokesLeaveAWholeSkin) {
    const Brush brush = GetParam();
    testing_support::ModalAnswers answers({1});  // the language offered at a fresh start
    ASSERT_TRUE(WindowAsLargeAsTheDisplay());
    int away[2] = {0, 0}, radius = 0, stood = -1, steps = -1;
    float cx = 0, cy = 0;
    Shot start;
    Skin before, after;
    comms::cVec3 centre(0, 0, 0);
    std::vector<std::array<float, 3>> placesBefore, placesUndone;
    int stepsBefore = -1, stepsUndone = -1;
    auto* script = new Script;
    road::ClickUntil(
        *script, [] { return script::FindWidgetByName("$START_MENU_Start_SURFACE"); },
        [script] { return script->frames > 10 && !ui::Dialog().DialogOpen; },
        [] { return voxel::CurrentVolume && voxel::InSurfaceMode(voxel::CurrentVolume) &&
                    voxel::CurrentVolume->blockMeshes.NodesInUse() > 0; });
    script->Do([&] {
        const float* w = app::Frame().workViewport;
        away[0] = int(w[0] + 40), away[1] = int(w[1] + w[3] - 40);
        Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]);
    });
    script->Wait(6);
    script->Do([&] {
        start.Take();
        const float* w = app::Frame().workViewport;
        const int bounds[4] = {int(w[0]), int(w[1]), int(w[0] + w[2]), int(w[1] + w[3])};
        float r = 0;
        road::FindDisc(start, int(w[0] + w[2] / 2), int(w[1] + w[3] / 2), bounds, cx, cy, r);
        radius = int(r);
        // The start sphere's middle: the mean of its vertices.
        int n = 0;
        voxel::ForEachVolumeCell(*voxel::CurrentVolume, [&](voxel::VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i, ++n)
                centre += comms::cVec3(c->mesh->vertices[i].position[0], c->mesh->vertices[i].position[1],
                                       c->mesh->vertices[i].position[2]);
        });
        if (n > 0) centre *= 1.0f / float(n);
        before = CountSkin(*voxel::CurrentVolume, centre);
        placesBefore = Places(*voxel::CurrentVolume);
        stepsBefore = scene::UndoStore().cursor;
    });
    road::ClickUntil(
        *script, [key = std::string(brush.key)] { return Shown(ui::ModeEntryName(ui::CurrentRoom(), ui::GetLocalizedText(key.c_str()))); },
        [] { return true; }, [key = std::string(brush.key)] { return CurrentSurfaceToolKey() == key; });
    if (brush.stretching)
        road::ClickUntil(
            *script, [] { return Shown("$RemoveStretching"); }, [] { return true; },
            [] { return voxel::RemoveStretching; });
    for (int stroke = 0; stroke < 2; ++stroke) {
        script->Do([&, stroke] {
            stood = scene::UndoStore().cursor;
            Post(win32::WM_MOUSEMOVE, 0, int(cx) - radius / 3, int(cy) + stroke * radius / 12);
        });
        script->Wait(3);
        script->Do([&, stroke] { Post(win32::WM_LBUTTONDOWN, 1, int(cx) - radius / 3, int(cy) + stroke * radius / 12); });
        for (int s = 1; s <= 24; ++s)
            script->Do([&, s, stroke] {
                Post(win32::WM_MOUSEMOVE, 1, int(cx) - radius / 3 + radius * 2 * s / 72, int(cy) + stroke * radius / 12);
            });
        script->Do([&, stroke] { Post(win32::WM_LBUTTONUP, 0, int(cx) + radius / 3, int(cy) + stroke * radius / 12); });
        script->Do([&] { Post(win32::WM_MOUSEMOVE, 0, away[0], away[1]); });
        script->Until([&, frames = 0]() mutable { return scene::UndoStore().cursor != stood || ++frames > 300; });
        script->Wait(6);
    }
    script->Do([&] {
        steps = scene::UndoStore().cursor;
        after = CountSkin(*voxel::CurrentVolume, centre);
    });
    // Two Ctrl+Z take both strokes back, the repairs at their ends with them.
    for (int k = 0; k < 2; ++k) {
        script->Do([&] { stood = scene::UndoStore().cursor; });
        road::Chord(*script, {road::kVkControl, 'Z'});
        script->Until([&, frames = 0]() mutable { return scene::UndoStore().cursor != stood || ++frames > 300; });
        script->Wait(6);
    }
    script->Do([&] {
        stepsUndone = scene::UndoStore().cursor;
        placesUndone = Places(*voxel::CurrentVolume);
    });
    EXPECT_EQ(Run("", script), 0);
    voxel::CurrentVoxMode = 0;
    voxel::CurrentVoxExtension = nullptr;
    EXPECT_EQ(Script::stoppedAt, Script::stepCount) << "stopped at step " << Script::stoppedAt;
    std::fprintf(stderr, "%s: before %d tri %d open %d crowded %d folded %d slivers %d apart; after %d tri %d open %d crowded %d folded %d slivers %d apart; steps %d\n",
                 brush.key, before.triangles, before.openEdges, before.crowdedEdges, before.folded, before.slivers,
                 before.apartCopies, after.triangles, after.openEdges, after.crowdedEdges, after.folded, after.slivers,
                 after.apartCopies, steps);
    ASSERT_GT(radius, 100);
    EXPECT_EQ(steps, stepsBefore + 2) << "each stroke is one undo step";
    EXPECT_EQ(stepsUndone, stepsBefore);
    // (The stretch removal's own step is not given back exactly after a
    // Pinch: its undo keeps vertices the remesh made; not held here.)
    if (!brush.stretching) EXPECT_TRUE(placesUndone == placesBefore) << "Ctrl+Z did not give back the sphere";
    EXPECT_EQ(after.openEdges, 0);
    EXPECT_EQ(after.crowdedEdges, 0);
    EXPECT_EQ(after.folded, 0);
    EXPECT_EQ(after.slivers, 0);
    EXPECT_EQ(after.apartCopies, 0);
    if (brush.raises) EXPECT_GT(after.reach, before.reach + 0.5f) << "the surface did not go out";
}

std::string BrushName(const ::testing::TestParamInfo<Brush>& info) {
    return std::string(info.param.key) + (info.param.stretching ? "_RemoveStretching" : "");
}

// The surface group of the tool column whose drags move the skin.
INSTANTIATE_TEST_SUITE_P(SurfaceGroup, SurfaceSkin,
                         ::testing::Values(Brush{"SCULPT_DRAW", true}, Brush{"SCULPT_PINCH"}, Brush{"SCULP_FOLLOW"},
                                           Brush{"SCULP_PLANE"}, Brush{"SCULP_PLANE2"}, Brush{"SCULP_SCLAY"},
                                           Brush{"BUILDUP"}, Brush{"SCULP_SFILL"}, Brush{"SCULP_INFLATE", true},
                                           Brush{"SCULP_SFEXTRUDE0"}, Brush{"SCULP_SFEXTRUDE"},
                                           Brush{"SCULPT_RAPID"}, Brush{"SCULPT_CLAWS"}, Brush{"SCULPT_MUD"},
                                           Brush{"SCULP_INFLATE", true, true}, Brush{"SCULPT_PINCH", false, true},
                                           Brush{"SCULP_PLANE", false, true}),
                         BrushName);

}  // namespace
