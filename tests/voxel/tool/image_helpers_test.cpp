// The voxel room's image and grid helpers and the tool's device services.
#include <gtest/gtest.h>

#include <vector>

#include "voxel/cuda/gpu_device.h"
#include "voxel/tool/image_helpers.h"
#include "voxel/settings/render_params.h"
#include "voxel/tool/tool_gpu_services.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/cursor_point.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

// Checks small picture and distance-grid helpers on hand-computed pixels, then the services that
// carry the pen's picture, mask, depth and point selection to the device and the scene. Grey
// builds the 32-bit test pixels, with the grey value in the three low bytes and alpha in the top
// one. Tests that read textures or brush arrays call InitCudaDevice first, since they look at the
// shared Device() afterwards. Pen, mask, symmetry, light and cursor settings are globals, so the
// tests that change them put them back before they end.
uint32_t Grey(int g, int a = 255) { return uint32_t(g) | uint32_t(g) << 8 | uint32_t(g) << 16 | uint32_t(a) << 24; }

TEST(ImageHelpers, CrossingDistanceOfARowAndOfAFlatPicture) {
    std::vector<uint32_t> px = {Grey(100), Grey(150), Grey(150), Grey(150)};
    BrushImage image;
    image.width = 4, image.height = 1, image.pixels32 = px.data();
    std::vector<float> out(4);
    // The expected values place the crossing at grey 127.5: from 100 to 150 that is 27.5 / 50 =
    // 0.55 of a pixel past the first one. Pixel 0 is therefore at -0.55 and pixel 1 at 1 - 0.55 =
    // 0.45, with the darker side negative.
    ImageCrossingDistance(image, out.data(), 1, 1);
    EXPECT_NEAR(out[0], -0.55f, 1e-5f);
    EXPECT_NEAR(out[1], 0.45f, 1e-5f);
    EXPECT_NEAR(out[2], 1.45f, 1e-5f);  // grown along the row
    EXPECT_NEAR(out[3], 2.45f, 1e-5f);
    // StepAway moves a distance one pixel further from zero and keeps its sign, which is how 0.45
    // grows to 1.45 and 2.45 along the row. Zero counts as positive.
    EXPECT_EQ(StepAway(0), 1);
    EXPECT_EQ(StepAway(-0.5f), -1.5f);
    std::vector<uint32_t> flat(9, Grey(40));
    BrushImage f;
    f.width = f.height = 3, f.pixels32 = flat.data();
    std::vector<float> none(9);
    // A uniform grey has no crossing to start from, so no distance can grow and each cell ends as
    // kGridNoValue.
    ImageCrossingDistance(f, none.data(), 1, 1);
    for (float v : none) EXPECT_EQ(v, kGridNoValue);
}

TEST(ImageHelpers, SmoothingSkipsUndefinedValues) {
    // 5 x 3: the middle row is smoothed; the undefined value stays.
    std::vector<float> g = {0, 0, 0, 0, 0, 0, 3, kGridNoValue, 9, 0, 0, 0, 0, 0, 0};
    // Index 6 is column 1 of the middle row. Its right neighbour is undefined and drops out of
    // both the sum and the divisor, giving 3 / 4 rather than a fifth of the sum.
    SmoothDistanceGrid(g.data(), 5, 3, 1);
    EXPECT_FLOAT_EQ(g[6], (3 + 0 + 0 + 0) / 4.0f);  // left border 0, itself, above, below
    EXPECT_EQ(g[7], kGridNoValue);
    EXPECT_FLOAT_EQ(g[8], (9 + 0 + 0 + 0) / 4.0f);
}

TEST(ImageHelpers, BlockAverageKeepsOpaqueBlocksOpaque) {
    std::vector<uint32_t> px = {Grey(0), Grey(100), Grey(200), Grey(100, 0)};
    BrushImage image;
    image.width = 2, image.height = 2, image.pixels32 = px.data();
    // The average is written back over all four pixels of the block, in the caller's own buffer.
    // Alpha is 3 * 255 / 4 = 191.25, stored as 191.
    BlockAverage2x2(image);
    // Colour: the alpha-weighted mean of 0, 100, 200 (the clear pixel
    // counts nothing); alpha: the mean of the four.
    for (uint32_t p : px) {
        EXPECT_EQ(p & 0xFF, 100u);
        EXPECT_EQ(p >> 24, 191u);
    }
}

TEST(ImageHelpers, SmallCurves) {
    EXPECT_FLOAT_EQ(ExpFalloff(0), 0.75f);
    // The falloff is cut to exactly zero by 0.3, hence the exact comparison.
    EXPECT_EQ(ExpFalloff(0.3f), 0);
    const float x = 2;
    // The mode k picks the factor: -1, 1, -100, 100, and 0 for mode 4.
    const float expected[5] = {-2, 2, -200, 200, 0};
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(SignedScale(x, k), expected[k]) << k;
}

TEST(ImageHelpers, PictureToDeviceAndMissingPicture) {
    ASSERT_TRUE(InitCudaDevice());
    std::vector<uint8_t> grey = {0, 255, 255, 0};
    BrushImage image;
    image.width = image.height = 2, image.pixels8 = grey.data();
    ASSERT_TRUE(BrushImageToGpu(2, &image, true));  // the mask, inverted
    // In a picture two pixels wide the texel centres lie at 0.25 and 0.75, so each fetch reads one
    // pixel: 0 inverts to 1, 255 to 0.
    EXPECT_NEAR(Device().textures.cuMaskTexture.Fetch(0.25f, 0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(Device().textures.cuMaskTexture.Fetch(0.75f, 0.25f), 0.0f, 1e-6f);
    BrushImage empty;
    // A picture without pixels still succeeds and leaves a 16-wide array in its slot, so the slot
    // is not left without an array.
    ASSERT_TRUE(BrushImageToGpu(1, &empty, false));
    EXPECT_EQ(Device().brushArrays[1]->width, 16);
}

TEST(ToolGpuServices, MaskGoesUpInvertedWithThePensInversion) {
    ASSERT_TRUE(InitCudaDevice());
    std::vector<uint8_t> grey = {51, 204, 204, 51};  // 0.2 and 0.8
    paint::PatternImage mask;
    mask.Width = mask.Height = 2;
    mask.GreyPixels = grey.data();
    paint::PenMask.Picture = &mask;
    const bool was = paint::InvMask;
    struct Case {
        bool inverted;
        float corner;
    } cases[] = {{false, 0.2f}, {true, 0.8f}, {false, 0.2f}};
    for (const Case& c : cases) {
        paint::InvMask = c.inverted;
        SyncBrushTexturesToGpu();  // the same picture: only the switch changed
        EXPECT_NEAR(Device().textures.cuMaskTexture.Fetch(0.25f, 0.25f), c.corner, 1e-6f) << c.inverted;
    }
    // The same picture edited in place goes up again once its change
    // counter moves.
    grey[0] = 102;  // 0.4
    // The change counter has not moved, so the edited byte goes unnoticed and the device keeps
    // 0.2. Code that edits a mask's pixels in place has to raise ChangeStamp.
    SyncBrushTexturesToGpu();
    EXPECT_NEAR(Device().textures.cuMaskTexture.Fetch(0.25f, 0.25f), 0.2f, 1e-6f);
    ++mask.ChangeStamp;
    SyncBrushTexturesToGpu();
    EXPECT_NEAR(Device().textures.cuMaskTexture.Fetch(0.25f, 0.25f), 0.4f, 1e-6f);
    paint::InvMask = was;
    // The global pen mask must not keep pointing at a local picture, and the picture must let go
    // of bytes that the vector owns.
    paint::PenMask.Picture = nullptr;
    mask.GreyPixels = nullptr;
    mask.Width = mask.Height = 0;
}

TEST(ToolGpuServices, PenTextureFollowsThePenAndPointsAreWeighted) {
    ASSERT_TRUE(InitCudaDevice());
    // A pen depth of its own: the pen texture goes up again.
    float depth = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &depth);
    // Adding to the current depth guarantees a changed value, whatever depth earlier tests left.
    paint::SetPenParam("GeneralPen::DeepDegree", depth + 0.37f);
    SyncBrushTexturesToGpu();
    cuda::Array* first = Device().brushArrays[0];
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 256);  // no picture pen: 256 x 256
    SyncBrushTexturesToGpu();      // nothing changed: nothing uploaded
    EXPECT_EQ(Device().brushArrays[0], first);
    paint::SetPenParam("GeneralPen::DeepDegree", depth);

    DynArray<comms::cVec3> points;
    points.Add(comms::cVec3(0, 0, 0));
    points.Add(comms::cVec3(2, 0, 0));  // exactly at r: left out
    points.Add(comms::cVec3(1, 0, 0));
    DynArray<WeightedPoint> out;
    // The distances are 0, 2 and 1 against a radius of 2. Each result keeps the point's index in
    // the input, so the survivors are 0 and 2, not 0 and 1.
    SelectPointsByPen(comms::cVec3(0, 0, 0), 2, points, out);
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out[0].index, 0);
    EXPECT_EQ(out[1].index, 2);
    // Only a weight that rises with distance is ruled out; equal weights are allowed.
    EXPECT_GE(out[0].weight, out[1].weight);
}

TEST(ToolGpuServices, CellMarkerMarksOnlyWhileActive) {
    CellMarker m;
    m.Reset();
    // After Reset the marker is inactive, so this mark is dropped.
    m.Mark(comms::cVec3(1.5f, 2.5f, 3.5f));
    EXPECT_FALSE(m.Test(comms::cVec3(1.5f, 2.5f, 3.5f)));
    m.active = 1;
    m.toCells.m[0] = m.toCells.m[5] = m.toCells.m[10] = 0.5f;  // cells of two units
    m.Mark(comms::cVec3(1.5f, 2.5f, -3.5f));
    // Along x, 1.5 and 0.1 scale to 0.75 and 0.05, both in cell 0, while 2.1 scales to 1.05 and
    // falls in cell 1.
    EXPECT_TRUE(m.Test(comms::cVec3(0.1f, 3.9f, -2.1f)));
    EXPECT_FALSE(m.Test(comms::cVec3(2.1f, 3.9f, -2.1f)));
    CellMask dilated;
    DilateCellMask(m.mask, dilated);
    // One marked cell grows to its 3 x 3 x 3 neighbourhood. The scan is seven cells wide on each
    // axis, so a spread of two cells would show up in the count.
    int count = 0;
    for (int z = -4; z <= 2; ++z)
        for (int y = -2; y <= 4; ++y)
            for (int x = -3; x <= 3; ++x) count += dilated.Test(x, y, z);
    EXPECT_EQ(count, 27);
}

TEST(ToolGpuServices, AddedLightJoinsTheList) {
    // The light list is shared, so it is reset first to make the count independent of earlier
    // tests, and again at the end to drop the added light.
    ResetExtraLights();
    AddExtraLight();
    RenderParams& r = RenderParamsInstance();
    ASSERT_EQ(r.Lights.Count(), 2);
    EXPECT_EQ(r.Lights[1]->GetParent(), &r.Lights);
    ResetExtraLights();
}

// A mesh that notes the world matrix of each of its draws.
class NotingMesh : public comms::BaseMesh {
public:
    // Nothing is rendered; the matrix in force at the call is recorded, so the vector holds the
    // copies in drawing order.
    void Draw() override { worlds.push_back(comms::cRender::GetWorldMatrix()); }
    std::vector<comms::cMat4> worlds;
};

TEST(ToolGpuServices, MeshDrawnOncePerSymmetryCopy) {
    const int flags = paint::SymmetryFlags;
    const comms::cVec3 centre = paint::SymmetryCentre;
    // A centre off the origin tells the two kinds of mirroring apart: about x = 1 the point 1
    // stays, about the origin it would land on -1.
    paint::SymmetryCentre = comms::cVec3(1, 2, 3);
    struct Case {
        int bits;
        std::vector<comms::cVec3> scales;  // the diagonal of each draw, in order
    };
    // Bits 1, 2 and 4 mirror x, y and z. Each set bit doubles the draws, so 1 | 4 gives four:
    // plain, z, x, then both.
    const Case cases[] = {
        {0, {{1, 1, 1}}},
        {1 | 4, {{1, 1, 1}, {1, 1, -1}, {-1, 1, 1}, {-1, 1, -1}}},
        {2, {{1, 1, 1}, {1, -1, 1}}},
    };
    for (const Case& c : cases) {
        paint::SymmetryFlags = c.bits;
        NotingMesh mesh;
        DrawWithSymmetry(mesh);
        ASSERT_EQ(mesh.worlds.size(), c.scales.size()) << c.bits;
        for (size_t d = 0; d < c.scales.size(); ++d) {
            const comms::cMat4& m = mesh.worlds[d];
            const comms::cVec3& s = c.scales[d];
            EXPECT_EQ(m[0], s.x) << c.bits << " draw " << d;
            EXPECT_EQ(m[5], s.y) << c.bits << " draw " << d;
            EXPECT_EQ(m[10], s.z) << c.bits << " draw " << d;
            // Mirrored about the centre: the centre stays.
            comms::cVec3 p = paint::SymmetryCentre;
            TransformPoint(m, p);
            EXPECT_NEAR((p - paint::SymmetryCentre).Length(), 0, 1e-5f) << c.bits << " draw " << d;
        }
    }
    paint::SymmetryFlags = flags;
    paint::SymmetryCentre = centre;
    EXPECT_EQ(comms::cRender::GetWorldMatrix()[0], 1);
}

class VolumeRows : public testing::VoxelScene {};

TEST_F(VolumeRows, OnlyTheCurrentVolumesRowIsFramed) {
    const float rect[4] = {0, 0, 100, 20};
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    a->name.Set("Clay");
    b->name.Set("Head");
    // The result is 2 when there is no current volume or no such row, 0 for another volume's row
    // and 1 for the current one.
    EXPECT_EQ(CurrentVolumeRowDecoration(0, rect), 2);  // no current volume
    CurrentVolume = b;
    EXPECT_EQ(CurrentVolumeRowDecoration(5, rect), 2);
    EXPECT_EQ(CurrentVolumeRowDecoration(-1, rect), 2);
    EXPECT_EQ(CurrentVolumeRowDecoration(0, rect), 0);
    EXPECT_EQ(CurrentVolumeRowDecoration(1, rect), 1);
    // Names count case aside.
    a->name.Set("HEAD");
    // Rows are matched by name, not by object: row 0 now counts as current although CurrentVolume
    // is still b.
    EXPECT_EQ(CurrentVolumeRowDecoration(0, rect), 1);
}

TEST_F(VolumeRows, PenSelectionIsTakenAtTheCursorWhileSwitchedOn) {
    DynArray<comms::cVec3> points;
    points.Add(comms::cVec3(0, 0, 0));
    points.Add(comms::cVec3(0.5f, 0, 0));
    points.Add(comms::cVec3(5, 0, 0));
    const float radius = paint::PenRadius;
    const comms::cVec3 cursor = VoxelCursor.point;
    paint::PenRadius = 1;
    VoxelCursor.point = comms::cVec3(0, 0, 0);
    PenPointSelection& s = PenSelection;
    s.points = &points;
    // A stand-out entry shows whether the result was touched: it survives the call while switched
    // off and is replaced, not appended to, once switched on.
    s.result.Add(WeightedPoint{9, 9});
    SelectPointsByPenNow();  // switched off: nothing
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.result.Count(), 1);
    s.enabled = true;
    SelectPointsByPenNow();
    EXPECT_TRUE(s.valid);
    ASSERT_EQ(s.result.Count(), 2);
    EXPECT_EQ(s.result[0].index, 0);
    EXPECT_EQ(s.result[1].index, 1);
    // An empty point set keeps the last selection.
    DynArray<comms::cVec3> none;
    s.points = &none;
    SelectPointsByPenNow();
    EXPECT_EQ(s.result.Count(), 2);
    // The global selection points at vectors local to this test, so it is cleared before they go.
    PenSelection = PenPointSelection();
    paint::PenRadius = radius;
    VoxelCursor.point = cursor;
}

}  // namespace
}  // namespace voxel
