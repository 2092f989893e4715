/*
 * Turns a small pyramid model into pen stamps and checks each stage from the dialog to the saved
 * file. A pen loads the model, derives its stamp size from two indices, renders a preview and then
 * saves a clip or a grey picture, and the tests read those files back. UpdateStampSize has to run
 * after an index changes and before the preview is rendered. The dialog never waits for a user:
 * the tests replace the platform's modal loop, a global hook, with functions that finish the
 * dialog themselves. The fixture puts that hook back and removes its temporary folder after each
 * test.
 */
#include "paint/pens/obj2pen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comms/core/image.h"
#include "paint/libraries/material_clip.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/texture_files.h"

namespace {

namespace fs = std::filesystem;
using paint::Obj2Pen;

// A square pyramid, its apex towards the viewer (+z).
constexpr const char* kPyramid =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nv 0 0 1\n"
    "f 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\nf 4 3 2 1\n";

class PensFromModels : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("quil_obj2pen_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The stream is a temporary that closes at the end of the statement, so the model is
        // complete on disk before a test loads it.
        std::ofstream(Path("pyramid.obj")) << kPyramid;
        saved = ui::GetDialogPlatform().runModalLoop;
    }
    void TearDown() override {
        ui::GetDialogPlatform().runModalLoop = saved;
        fs::remove_all(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
    void (*saved)(bool (*)()) = nullptr;
};

TEST_F(PensFromModels, StampSizeFollowsSizeAndProportion) {
    struct Case {
        int size, proportion, width, height;
    };
    // SizeIndex 0, 1 and 2 give a longer side of 128, 256 and 512. Proportions 1 and 3 divide the
    // width by 2 and 4, proportions 2 and 4 the height: {2, 3} is 512 / 4 = 128 wide and 512 high.
    const Case cases[] = {{1, 0, 256, 256}, {2, 3, 128, 512}, {2, 4, 512, 128}, {0, 1, 64, 128}, {0, 2, 128, 64}};
    for (const Case& c : cases) {
        Obj2Pen pen;
        pen.SizeIndex = c.size;
        pen.Proportion = c.proportion;
        pen.UpdateStampSize();
        EXPECT_EQ(pen.Width, c.width) << c.size << " " << c.proportion;
        EXPECT_EQ(pen.Height, c.height) << c.size << " " << c.proportion;
    }
}

// The dialog's loop is answered by the test: accept, or close.
TEST_F(PensFromModels, DialogAcceptsClosesOrRefusesAModel) {
    // The hook is a plain function pointer, so the lambda can capture nothing and finds the open
    // dialog through Obj2Pen::Current(). done() must turn true only after Finish; a real loop
    // would run until then.
    ui::GetDialogPlatform().runModalLoop = [](bool (*done)()) {
        Obj2Pen* pen = Obj2Pen::Current();
        ASSERT_TRUE(pen);
        EXPECT_EQ(pen->SizeIndex, 1);
        EXPECT_FALSE(done());
        pen->Finish(1);
        EXPECT_TRUE(done());
    };
    Obj2Pen accepted;
    EXPECT_TRUE(accepted.RunDialog(Path("pyramid.obj").c_str()));
    // The five vertices average to z = 0.2, so a base corner lies sqrt(1 + 1 + 0.04) from the
    // centre, and the scale leaves a margin of a fifth around that.
    EXPECT_NEAR(accepted.ModelScale, 1.2f * std::sqrt(2.04f), 1e-5f);

    // Finishing with 2 closes the dialog without accepting, so RunDialog returns false although
    // the model loaded.
    ui::GetDialogPlatform().runModalLoop = [](bool (*)()) { Obj2Pen::Current()->Finish(2); };
    Obj2Pen closed;
    EXPECT_FALSE(closed.RunDialog(Path("pyramid.obj").c_str()));

    // A model that does not load: no dialog, nothing written.
    ui::GetDialogPlatform().runModalLoop = [](bool (*)()) { ADD_FAILURE() << "no dialog for a missing model"; };
    Obj2Pen missing;
    EXPECT_FALSE(missing.RunDialog(Path("missing.obj").c_str()));
    // The one entry is pyramid.obj itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PensFromModels, DepthCutPreviewAndStamps) {
    Obj2Pen pen;
    ASSERT_TRUE(pen.LoadModel(Path("pyramid.obj").c_str()));

    // Everything cut away: a red preview and a stamp of nothing.
    pen.DepthShift = -1;
    pen.UpdateStampSize();
    pen.RenderPreview();
    ASSERT_EQ(pen.PreviewPixels.size(), 256u * 256u);
    for (uint32_t p : pen.PreviewPixels) ASSERT_EQ(p, paint::kStampCutAway);
    ASSERT_TRUE(pen.SaveStamp(Path("none.mclp").c_str()));
    paint::MaterialClip clip;
    clip.Load(Path("none.mclp").c_str());
    ASSERT_EQ(clip.SizeX, 256);
    ASSERT_TRUE(clip.LiteTexels);  // white, nothing erased
    for (int i = 0; i < 256 * 256; ++i) {
        ASSERT_EQ(clip.LiteTexels[i].Height, 0.0f);
        ASSERT_EQ(clip.LiteTexels[i].Alpha, 0.0f);
    }

    // Everything kept: shaded model over the background, the apex highest.
    pen.DepthShift = 1;
    pen.SizeIndex = 0;
    pen.UpdateStampSize();
    pen.RenderPreview();
    int shaded = 0, background = 0;
    for (uint32_t p : pen.PreviewPixels) {
        if (p == paint::kStampBackground || p == paint::kStampCutAway) {
            // Only cut-away pixels are counted; those in the plain background colour are skipped
            // along with them, so neither reaches the grey check below.
            background += p == paint::kStampCutAway;
            continue;
        }
        ++shaded;
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    }
    // The model has to cover more than a quarter of a 128 x 128 stamp, that is over 4096 pixels.
    EXPECT_GT(shaded, 128 * 128 / 4);
    EXPECT_GT(background, 0);  // the corners beside the model
    ASSERT_TRUE(pen.SaveStamp(Path("pyramid.mclp").c_str()));
    EXPECT_EQ(pen.Width, 256);  // kept at the doubled size
    paint::MaterialClip kept;
    kept.Load(Path("pyramid.mclp").c_str());
    ASSERT_EQ(kept.SizeX, 128);
    ASSERT_TRUE(kept.LiteTexels);
    // Row 64, column 64 is the middle of the 128 x 128 stamp, where the apex points at the viewer.
    // Column 100, checked below, lies down the slope.
    const float apex = kept.LiteTexels[64 * 128 + 64].Height;
    EXPECT_GT(apex, 0.9f);
    EXPECT_LE(apex, 1.0f);
    EXPECT_LT(kept.LiteTexels[64 * 128 + 100].Height, apex);
    EXPECT_EQ(kept.LiteTexels[0].Height, 0.0f);
    EXPECT_EQ(kept.LiteTexels[64 * 128 + 64].Alpha, 1.0f);  // saturated at a quarter of the range

    // A grey picture for the masks folder (".tga" there; any format the
    // extension names): opaque, grey.
    ASSERT_TRUE(pen.SaveStamp(Path("pyramid.png").c_str()));
    comms::cImage picture;
    ASSERT_TRUE(ui::LoadImageRGBA(picture, Path("pyramid.png").c_str()));
    ASSERT_EQ(picture.width, 128);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(picture.data);
    uint32_t brightest = 0;
    for (int i = 0; i < 128 * 128; ++i) {
        ASSERT_EQ(px[i] >> 24, 0xFFu);
        ASSERT_EQ(px[i] & 0xFF, (px[i] >> 16) & 0xFF);
        brightest = std::max(brightest, px[i] & 0xFF);
    }
    // 230 of 255 is about 0.9, the same lower bound as for the apex height in the clip.
    EXPECT_GT(brightest, 230u);
}

TEST_F(PensFromModels, FrontViewUndoesPanZoomAndTurns) {
    Obj2Pen pen;
    ASSERT_TRUE(pen.LoadModel(Path("pyramid.obj").c_str()));
    // A copy by value, so the buttons below cannot change it.
    const comms::cMat4 initial = pen.ModelTransform;
    pen.OnViewButton(6);  // "+"
    pen.OnViewButton(8);  // "CW"
    pen.ModelTransform.m[12] += 0.3f;  // panned
    // Checks first that the view really changed; otherwise a front-view button that did nothing
    // would pass too.
    EXPECT_FALSE(pen.ModelTransform.ApproxEqual(initial, 1e-6f));
    pen.OnViewButton(4);  // "Z"
    EXPECT_TRUE(pen.ModelTransform.ApproxEqual(initial, 1e-6f));
    // "X" turns the model a quarter about Y: the apex (towards +z) goes sideways.
    pen.OnViewButton(0);
    // The apex is 0.8 above the centre (1 - 0.2). After the quarter turn that length lies along x,
    // divided by ModelScale, and z is 0. The absolute value accepts a turn either way.
    const comms::cVec4 apex = comms::cVec4(0, 0, 0.8f, 1) * pen.ModelTransform;
    EXPECT_NEAR(std::fabs(apex.x), 0.8f / pen.ModelScale, 1e-5f);
    EXPECT_NEAR(apex.z, 0.0f, 1e-5f);
}

}  // namespace
