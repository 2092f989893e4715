// The layer menu's automatic retopology as a user takes it, on the start
// sphere with a ridge sculpted over its top, by each of the two methods the
// menu's tick chooses: the result is closed quads lying on the sculpture,
// about as many as the method's dialog asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "retopo/tool/retopo_room_tool.h"
#include "retopo/tool/retopo_tool.h"
#include "script/commands.h"
#include "tests/retopo/auto/surface_coverage_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/layers/branch_menu_items.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/settings/param_records.h"

namespace voxel {
namespace {

// What a user checks of the new group: its faces, how many are quads, its
// edges with one face or with more than two, and its distances to the
// sculpture.
struct Result {
    int faces = 0, quads = 0, openEdges = 0, crowdedEdges = 0;
    retopo::coverage::Figures cover;
};

class AutoRetopologyOfTheStartSphere : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        retopo::GlobalRetopoTool().ResetState();
        // The interface texts as the program ships them.
        ui::ResetTextTables();
        ui::LoadTextTables();
        ASSERT_TRUE(ui::EnglishTextTable().LoadXmlFile(QUIL_SHIPPED_DATA_DIR "Languages/English.xml"));
        ui::RebuildTextIndexes();
        // The start window's sphere of 40, then a ridge over its top: a row
        // of dabs of 7 along an arc in the x-z plane, standing 5 above it.
        script::StartNewVoxelVolume();
        script::SphereAt(0, 0, 0, 40, false);
        for (int i = -8; i <= 8; ++i) {
            const float a = float(i) * 0.06f;
            script::SphereAt(38 * std::sin(a), 0, 38 * std::cos(a), 7, false);
        }
        volume = CurrentVolume;
        ASSERT_TRUE(volume);
        volume->RefreshSurface(true);
        branch = CurrentVoxTreeBranch();
        ASSERT_TRUE(branch);
    }
    void TearDown() override {
        ui::opt::EdgeLoopFriendlyQuadrangulation = true;
        for (ui::BaseWidget* w : ui::TopLevelWidgets()) w->MarkDead();
        ui::GlobalProcessWidgets();
        retopo::GlobalRetopoTool().ResetState();
        ui::ResetTextTables();
        VoxelScene::TearDown();
    }

    // The layer menu of the sphere's branch: its tick set as the user
    // wants it, then its Auto-retopology command; the method's dialog is
    // confirmed (its caption kept), and the wizard's two steps with it.
    void RunFromTheMenu(bool edgeLoops, std::string& caption) {
        testing::WithQuadrangulateItems(branch, [&](ui::TextWidget& tick, ui::BaseWidget& run) {
            if (*tick.CheckTarget != edgeLoops) {
                tick.Pressed = true;
                tick.SendEvent(ui::kEventLeftDown);
            }
            ASSERT_EQ(*tick.CheckTarget, edgeLoops);
            testing_support::ModalAnswers answers({1});
            answers.onAsk = [&](const std::string&) {
                const ui::DialogState& d = ui::Dialog();
                ui::BaseWidget* bar = d.CurrentDialogFrame ? d.CurrentDialogFrame->FindChild("DialogCaption", true) : nullptr;
                if (bar && caption.empty()) caption = bar->AuxText;
            };
            run.SendEvent(ui::kEventLeftDown);
            if (!edgeLoops) return;
            for (int step = 0; step < 2; ++step) {  // the dense areas, then the guide strokes: the run
                ui::GlobalProcessWidgets();
                ui::BaseWidget* next = nullptr;
                for (ui::BaseWidget* w : ui::TopLevelWidgets())
                    if (ui::BaseWidget* b = w->FindChild("$DialogButton#1", false)) next = b;
                ASSERT_TRUE(next) << step;
                next->SendEvent(ui::kEventLeftDown);
            }
        });
    }

    // The sculpture's own surface, in world space.
    retopo::coverage::Triangles Sculpture() const {
        ExtractedMesh surface;
        volume->ExtractSurfaceMesh(surface);
        retopo::coverage::Triangles t;
        for (int i = 0; i < surface.positions.count; ++i) {
            comms::cVec3 p = surface.positions[i];
            volume->VolumeToWorld(p);
            t.positions.push_back(p);
        }
        for (int i = 0; i + 2 < surface.indices.count; i += 3)
            t.triangles.push_back({int(surface.indices[i] & kCornerIndexMask),
                                   int(surface.indices[i + 1] & kCornerIndexMask),
                                   int(surface.indices[i + 2] & kCornerIndexMask)});
        return t;
    }

    // The retopology mesh's current group against the sculpture.
    Result Measure() const {
        const retopo::ClusteredMesh& m = retopo::GlobalRetopoTool().Mesh;
        Result r;
        const std::vector<comms::cVec3> positions(m.Positions.Values, m.Positions.Values + m.Positions.NValues);
        std::vector<std::vector<int>> polygons;
        std::map<std::pair<int, int>, int> edges;
        DynArray<int> ring;
        for (int f = 0; f < m.Faces.Count(); ++f) {
            if (m.Faces[f].Group != m.CurGroup) continue;
            const int n = m.GetFaceVertRing(f, ring);
            if (n < 3) continue;
            ++r.faces;
            r.quads += n == 4;
            polygons.emplace_back(ring.Values, ring.Values + n);
            for (int k = 0; k < n; ++k) {
                const int a = ring[k], b = ring[(k + 1) % n];
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        }
        for (const auto& [edge, count] : edges) {
            r.openEdges += count == 1;
            r.crowdedEdges += count > 2;
        }
        r.cover = retopo::coverage::Measure(Sculpture(), positions, polygons);
        return r;
    }

    VolumeObject* volume = nullptr;
    VoxTreeBranch* branch = nullptr;
};

// Each method with its dialog's own count: closed quads within a tenth of
// it, no face turned over, and no point of the result or of the sculpture
// farther from the other than 1 % of the sculpture's diagonal (the ridge
// stands 5 above the sphere, 3.5 % of it).
TEST_F(AutoRetopologyOfTheStartSphere, EitherMethodGivesClosedQuadsOnTheSurfaceAtTheCountAsked) {
    struct Case {
        bool edgeLoops;
        int asked;
        const char* captionKey;
    };
    const Case cases[] = {{true, EdgeLoopQuadParams().ApproxPolycount, "EgeLoopQuadParams"},
                          {false, QuadrangulationParams().ApproxPolycount, "QuadranParams"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edgeLoops ? "edge loops" : "clusters");
        const int groupsBefore = retopo::GlobalRetopoTool().Mesh.Groups.Count();
        std::string caption;
        RunFromTheMenu(c.edgeLoops, caption);
        // The dialog's caption is its text in the shipped English file, not
        // its key.
        EXPECT_FALSE(caption.empty());
        EXPECT_NE(caption, c.captionKey);
        EXPECT_EQ(caption, ui::GetEnglishText(c.captionKey));
        ASSERT_EQ(retopo::GlobalRetopoTool().Mesh.Groups.Count(), groupsBefore + 1);
        const Result r = Measure();
        EXPECT_GE(c.asked, 1000);
        EXPECT_NEAR(r.faces, c.asked, c.asked / 10);
        // The cross field's mesh may keep a few other polygons at its
        // singular points; the clusters' mesh is subdivided into quads.
        EXPECT_GE(r.quads, c.edgeLoops ? r.faces * 99 / 100 : r.faces);
        EXPECT_EQ(r.openEdges, 0);
        EXPECT_EQ(r.crowdedEdges, 0);
        EXPECT_EQ(r.cover.folded, 0);
        EXPECT_LT(r.cover.resultToInput, 0.01f);
        EXPECT_LT(r.cover.inputToResult, 0.01f);
    }
}

}  // namespace
}  // namespace voxel
