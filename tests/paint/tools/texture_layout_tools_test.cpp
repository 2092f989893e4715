// The wrap and resize commands: the cyclic shift of a square grid of faces
// with its undo step, the refusal of other models, and the size choices of
// the resize dialog.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "io/exchange/import_settings.h"
#include "paint/layers/layers.h"
#include "paint/tools/texture_layout_tools.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/menus.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace {

using scene::PaintScene;

constexpr int kPatch = 3;

class Wrap : public paint_testing::ToolTest {
protected:
    std::string folder;
    PaintScene& s = scene::AppScene;

    void SetUp() override {
        ToolTest::SetUp();
        folder = testing_support::MakeTempDir("wrap");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        paint::uv_shift::u_shift = paint::uv_shift::v_shift = 0.5f;
        paint::uv_shift::inv_shift = false;
    }
    void TearDown() override {
        s.Clear(false);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    // n x n faces, each with a kPatch x kPatch patch and one layer block
    // whose colours name the face and the micro-vertex.
    void Grid(int n) {
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, n);
        const size_t m = size_t(kPatch * kPatch);
        for (int f = 0; f < s.Faces.NValues; ++f) {
            scene::FacePatch& p = s.Faces[f];
            p.Width = p.Height = kPatch;
            p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(m * sizeof(scene::PatchMicroVertex)));
            auto* data = static_cast<scene::LayerMicroVertex*>(::operator new(m * sizeof(scene::LayerMicroVertex)));
            for (size_t i = 0; i < m; ++i) {
                p.MicroVertices[i] = scene::PatchMicroVertex{};
                data[i] = scene::LayerMicroVertex{};
                data[i].Color = Tag(f, int(i));
            }
            p.LayerBlocks.Add(scene::FaceLayerBlock{data, 0, s.GetLayerById(0)});
        }
    }
    static uint32_t Tag(int face, int point) { return uint32_t(face) << 8 | uint32_t(point); }
    uint32_t ColourAt(int face, int point) { return s.Faces[face].LayerBlocks[0].Data[point].Color; }
    std::vector<uint8_t> LastStep() {
        const std::string text =
            testing_support::ReadFile(scene::UndoStepFileName(scene::UndoStore().cursor - 1));
        return std::vector<uint8_t>(text.begin(), text.end());
    }
};

TEST_F(Wrap, HalfShiftMovesEveryFaceAndTwiceRestores) {
    Grid(8);
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(paint::ShiftFaceGrid(0, 0, true));
    // Face (row 0, column 0) now holds face (4, 4)'s painting, and so on.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(ColourAt(r * 8 + c, 4), Tag(((r + 4) % 8) * 8 + (c + 4) % 8, 4));
    ASSERT_TRUE(paint::ShiftFaceGrid(0, 0, true));
    for (int f = 0; f < 64; ++f)
        for (int i = 0; i < kPatch * kPatch; ++i) ASSERT_EQ(ColourAt(f, i), Tag(f, i));
}

TEST_F(Wrap, UndoShiftsBackAndRecordsTheShiftAgain) {
    Grid(4);
    paint::uv_shift::u_shift = 0.25f;
    paint::uv_shift::v_shift = 0.0f;
    paint::uv_shift::inv_shift = true;
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(paint::ShiftFaceGrid(0, 0, true));
    EXPECT_EQ(ColourAt(1, 0), Tag(0, 0));  // shifted by -1 column
    const std::vector<uint8_t> step = LastStep();
    ASSERT_EQ(step.size(), 12u);
    float u, v;
    std::memcpy(&u, &step[4], 4);
    std::memcpy(&v, &step[8], 4);
    EXPECT_EQ(u, -0.25f);
    EXPECT_EQ(v, -0.0f);
    scene::UndoStep();
    for (int f = 0; f < 16; ++f) EXPECT_EQ(ColourAt(f, 0), Tag(f, 0));
    scene::RedoStep();
    EXPECT_EQ(ColourAt(1, 0), Tag(0, 0));
}

TEST_F(Wrap, SmallShiftStillWritesItsStep) {
    Grid(8);
    paint::uv_shift::u_shift = 0.1f;  // below 1/8
    paint::uv_shift::v_shift = 0.05f;
    testing_support::ModalAnswers answers({1});
    const int before = scene::UndoStore().cursor;
    ASSERT_TRUE(paint::ShiftFaceGrid(0, 0, true));
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    const std::vector<uint8_t> step = LastStep();
    ASSERT_EQ(step.size(), 12u);
    uint32_t tag;
    std::memcpy(&tag, step.data(), 4);
    EXPECT_EQ(tag, paint::kOffsetUndoTag);
    for (int f = 0; f < 64; ++f) EXPECT_EQ(ColourAt(f, 0), Tag(f, 0));
}

TEST_F(Wrap, ShiftsBeyondTheGridWrap) {
    Grid(4);
    ASSERT_TRUE(paint::ShiftFaceGridCells(s, -5, 9));
    // (l - 5) mod 4 = l + 3, (k + 9) mod 4 = k + 1.
    EXPECT_EQ(ColourAt(0, 0), Tag(1 * 4 + 3, 0));
}

TEST_F(Wrap, OtherModelsAreRefused) {
    Grid(3);
    s.Faces[2].Width = 2;  // one patch of another size
    testing_support::ModalAnswers answers({1});
    EXPECT_EQ(paint::SquareGridSide(s), 0);
    EXPECT_FALSE(paint::ShiftFaceGrid(0.5f, 0.5f, true));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "NO_SQUARE|NO_SQUARE_CAP");
    EXPECT_EQ(ColourAt(0, 0), Tag(0, 0));
    Grid(2);
    s.Faces.NValues = 3;  // not a square count
    EXPECT_EQ(paint::SquareGridSide(s), 0);
    s.Faces.NValues = 4;
}

TEST_F(Wrap, CancelledDialogChangesNothing) {
    Grid(2);
    testing_support::ModalAnswers answers({2});
    const int before = scene::UndoStore().cursor;
    EXPECT_FALSE(paint::ShiftFaceGrid(0, 0, true));
    EXPECT_EQ(scene::UndoStore().cursor, before);
    EXPECT_EQ(ColourAt(0, 0), Tag(0, 0));
}

// The entries a dialog's lists show chosen.
void CollectChosen(const ui::BaseWidget* w, std::vector<std::string>& out) {
    if (!w || w->Dead) return;
    if (auto* combo = dynamic_cast<const ui::ComboBox*>(w); combo && combo->Values)
        out.push_back(combo->Values->GetName(combo->Selected));
    for (const ui::BaseWidget* c : w->Children) CollectChosen(c, out);
}

// A model painted per pixel keeps its texture in the texel store, here
// 256 x 256, while its UV set still records the size it was made with
// (2048, as the per-pixel import leaves it): the dialog offers the texture's
// own size, so that Ok alone leaves the texture as it is.
TEST_F(Wrap, ResizeOffersTheTextureItsOwnSize) {
    Grid(2);
    if (s.UVSets.NValues == 0) s.UVSets.Add(new scene::RTUVSet);
    s.UVSets.Values[0]->TexSizeX = s.UVSets.Values[0]->TexSizeY = 2048;
    auto* rt = new scene::MRenderTarget();
    rt->Grid = new scene::MicroVertexGrid();
    ASSERT_TRUE(rt->Grid->Init(256, 256));
    rt->Grid->Scene = &s;
    s.RenderTargets.Add(rt);
    for (int f = 0; f < s.Faces.NValues; ++f) s.Faces[f].TextureSet = 0, s.Faces[f].RenderTarget = 0;
    std::vector<std::string> shown;
    testing_support::ModalAnswers answers({2});  // "Cancel": only the offer is looked at
    answers.onAsk = [&](const std::string&) { CollectChosen(ui::Dialog().CurrentDialogFrame, shown); };
    paint::GetResizeTool().OnActivate();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "RESIZE_HINT|RESIZE_CAPTION");
    EXPECT_EQ(shown, (std::vector<std::string>{"256", "256"})) << "width and height";
    EXPECT_EQ(rt->Grid->Width, 256);
}

TEST(ResizeSizes, IndicesAndClamps) {
    EXPECT_EQ(paint::SizeIndexFor(512, 8192), 4);  // one past the list's last entry
    EXPECT_EQ(512 << paint::SizeIndexFor(512, 8192), 8192);
    EXPECT_EQ(paint::SizeIndexFor(512, 100), 0);
    EXPECT_EQ(paint::SizeIndexFor(32, 300), 4);
    EXPECT_EQ(io::TextureSizeOfIndex(0, 300), 300);
    EXPECT_EQ(io::TextureSizeOfIndex(0, 200), 200);
    EXPECT_EQ(io::TextureSizeOfIndex(0, 20000), 16384);
    EXPECT_EQ(io::TextureSizeOfIndex(8, 0), 8192);
}

TEST(TextureLayoutTools, MenuEntries) {
    paint::ResizeTool& r = paint::GetResizeTool();
    paint::WrapTool& w = paint::GetWrapTool();
    EXPECT_FALSE(r.IsListed());
    EXPECT_FALSE(w.IsListed());
    EXPECT_EQ(r.GetMenuCommandMenu(0), 17);
    EXPECT_EQ(w.GetMenuCommandMenu(0), 2);
    EXPECT_STREQ(r.GetMenuCommandCaption(0), "RESIZE_TOOL");
    EXPECT_STREQ(w.GetMenuCommandHint(0), "WRAP_TOOL_HINT");
    EXPECT_EQ(r.GetIcon().index, 60);
}

}  // namespace
