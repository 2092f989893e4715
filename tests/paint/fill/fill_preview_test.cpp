// The fill-preview raster operation and the preview grid it writes.

#include "paint/fill/fill_preview.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
using paint::FillPreviewGrid;
using paint::FillTool;
using paint::FillPreviewSample;
using paint::RastFPreview;

// A raster operation over a grid of w x h pixels, with distinct corners.
RastFPreview MakeOp(FillPreviewGrid& grid, int w, int h) {
    RastFPreview op;
    op.target = &grid;
    op.width = w;
    op.height = h;
    op.offsetX = 100;
    op.offsetY = 200;
    op.positions[0] = cVec3(0, 0, 0);
    op.positions[1] = cVec3(10, 0, 0);
    op.positions[2] = cVec3(0, 10, 0);
    for (int i = 0; i < 3; ++i) op.normals[i] = cVec3(0, 0, 1);
    op.normals[1] = cVec3(1, 0, 0);
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) op.uvs[i][k] = uv[i][k];
    const float col[3][4] = {{10, 20, 30, 255}, {110, 20, 30, 255}, {10, 220, 30, 255}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) op.colours[i][k] = col[i][k];
    op.patchColumnsF = op.patchRowsF = 8;
    op.patchColumns = op.patchRows = 8;
    return op;
}

TEST(FillPreview, TheCameraCountsAsMovedOnlyBeyondAThousandthAtTheProbes) {
    comms::cMat4 a, b;
    a.SetIdentity();
    struct Case {
        int element;
        float value;
        bool same;
    } cases[] = {
        {12, 0.0005f, true},   // a shift of 0.0005 moves every probe by that
        {12, 0.0015f, false},  // 0.0015 is beyond the thousandth
        {0, 1.00001f, true},   // a scale of 1e-5 moves the x probes by 0.0005
        {0, 1.00003f, false},  // 3e-5 moves them by 0.0015
        {5, 1.00003f, false},  // the same on y
    };
    for (const Case& c : cases) {
        b.SetIdentity();
        b[c.element] = c.value;
        EXPECT_EQ(paint::SameTransformOnProbes(a, b), c.same) << c.element << " " << c.value;
    }
}

TEST(FillPreview, TheNearestDepthWinsAndAnEqualDepthReplaces) {
    FillPreviewGrid grid;
    grid.BeginCapture(100, 200, 8, 8);
    RastFPreview first = MakeOp(grid, 8, 8);
    first.OnPixel(2, 3, 5.0f, 0.0f, 0.0f);  // corner 0's colour
    ASSERT_EQ(grid.samples.Count(), 1);
    FillPreviewSample* s = grid.SampleAt(102, 203);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->baseColour, paint::PackColor(10, 20, 30, 255));

    RastFPreview second = first;  // each worker rasterises with its own copy
    second.OnPixel(2, 3, 5.0f, 1.0f, 0.0f);  // equal depth: corner 1 replaces
    EXPECT_EQ(grid.SampleAt(102, 203)->baseColour, paint::PackColor(110, 20, 30, 255));
    second.OnPixel(2, 3, 6.0f, 0.0f, 1.0f);  // farther: kept
    EXPECT_EQ(grid.SampleAt(102, 203)->baseColour, paint::PackColor(110, 20, 30, 255));
    second.OnPixel(2, 3, 4.0f, 0.0f, 1.0f);  // nearer: replaces
    s = grid.SampleAt(102, 203);
    EXPECT_EQ(s->baseColour, paint::PackColor(10, 220, 30, 255));
    EXPECT_EQ(s->outputColour, s->baseColour);
    EXPECT_EQ(s->depth, 4.0f);
    EXPECT_EQ(grid.samples.Count(), 1);
}

TEST(FillPreview, PixelsOutsideTheRasterAreIgnored) {
    FillPreviewGrid grid;
    grid.BeginCapture(0, 0, 8, 6);
    RastFPreview op = MakeOp(grid, 8, 6);
    for (const auto& p : {std::pair{8, 0}, std::pair{0, 6}, std::pair{-1, 2}, std::pair{3, -1}})
        op.OnPixel(p.first, p.second, 1.0f, 0.2f, 0.2f);
    EXPECT_EQ(grid.samples.Count(), 0);
    op.OnPixel(7, 5, 1.0f, 0.2f, 0.2f);
    EXPECT_EQ(grid.samples.Count(), 1);
    // A raster larger than its grid writes nothing beyond the grid.
    RastFPreview wide = MakeOp(grid, 100, 100);
    wide.OnPixel(50, 50, 1.0f, 0.2f, 0.2f);
    EXPECT_EQ(grid.samples.Count(), 1);
}

TEST(FillPreview, ASampleWithoutFaceInterpolatesItsCornersWithAHalvedNormal) {
    FillPreviewGrid grid;
    grid.BeginCapture(100, 200, 8, 8);
    grid.layerFlag = 1;
    RastFPreview op = MakeOp(grid, 8, 8);
    op.extras[0] = 10, op.extras[1] = 110, op.extras[2] = 210;
    op.OnPixel(4, 1, 2.0f, 0.25f, 0.5f);
    const FillPreviewSample* s = grid.SampleAt(104, 201);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->normal.Length(), 0.5f, 1e-5f);
    EXPECT_EQ(s->baseColour, paint::PackColor(10 + 100 * 0.25f, 20 + 200 * 0.5f, 30, 255));
    EXPECT_EQ(s->coverage, 255);
    EXPECT_EQ(s->mask, 10 + 25 + 100);
    EXPECT_EQ(s->face, -1);
    EXPECT_NEAR(s->position.x, 2.5f, 1e-6f);
    EXPECT_NEAR(s->position.y, 5.0f, 1e-6f);
    EXPECT_NEAR(s->position2.y, 5.0f, 1e-6f);
    EXPECT_FLOAT_EQ(s->u, 0.25f);
    EXPECT_FLOAT_EQ(s->v, 0.5f);
    EXPECT_EQ(s->x, 104);
    EXPECT_EQ(s->y, 201);
    // The bounding box holds the screen positions.
    op.OnPixel(1, 6, 2.0f, 0.1f, 0.1f);
    EXPECT_EQ(grid.minX, 101);
    EXPECT_EQ(grid.maxX, 104);
    EXPECT_EQ(grid.minY, 201);
    EXPECT_EQ(grid.maxY, 206);
}

TEST(FillPreview, FlipChangesOnlyThePatchAddresses) {
    FillPreviewGrid plainGrid, flippedGrid;
    plainGrid.BeginCapture(0, 0, 4, 4);
    flippedGrid.BeginCapture(0, 0, 4, 4);
    RastFPreview plain = MakeOp(plainGrid, 4, 4);
    RastFPreview flipped = MakeOp(flippedGrid, 4, 4);
    plain.face = flipped.face = 3;  // the face sampler is asked at (s, t)
    flipped.flip = true;
    plain.OnPixel(1, 1, 1.0f, 0.3f, 0.55f);
    flipped.OnPixel(1, 1, 1.0f, 0.3f, 0.55f);
    const FillPreviewSample& a = plainGrid.samples[0];
    const FillPreviewSample& b = flippedGrid.samples[0];
    EXPECT_EQ(a.column, 2);  // floor(0.3 * 8)
    EXPECT_EQ(a.row, 4);     // floor(0.55 * 8)
    EXPECT_EQ(b.column, 5);  // floor(0.7 * 8)
    EXPECT_EQ(b.row, 3);     // floor(0.45 * 8)
    EXPECT_EQ(a.face, 3);
    EXPECT_EQ(a.position.x, b.position.x);
    EXPECT_EQ(a.position.y, b.position.y);
    EXPECT_EQ(a.normal.x, b.normal.x);
    EXPECT_NEAR(a.normal.Length(), 1.0f, 1e-5f);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
}

TEST(FillPreview, ClearKeepsTheFiltersAndSampleAtStaysInside) {
    FillPreviewGrid grid;
    grid.objectFilter = 2;
    grid.layerFlag = 1;
    grid.BeginCapture(10, 20, 4, 3);
    RastFPreview op = MakeOp(grid, 4, 3);
    op.OnPixel(0, 0, 1.0f, 0, 0);
    EXPECT_NE(grid.SampleAt(10, 20), nullptr);
    EXPECT_EQ(grid.SampleAt(14, 20), nullptr);  // origin + (width, 0)
    EXPECT_EQ(grid.SampleAt(10, 23), nullptr);
    EXPECT_EQ(grid.SampleAt(11, 20), nullptr);  // nothing captured there
    grid.Clear();
    EXPECT_EQ(grid.SampleAt(10, 20), nullptr);
    EXPECT_EQ(grid.samples.Count(), 0);
    EXPECT_EQ(grid.objectFilter, 2);
    EXPECT_EQ(grid.layerFlag, 1);
    grid.Init();
    EXPECT_EQ(grid.objectFilter, -1);
    EXPECT_EQ(grid.layerFlag, 0);
    grid.BeginCapture(0, 0, 0, 5);  // no area: nothing is captured
    op.width = 4;
    op.OnPixel(0, 0, 1.0f, 0, 0);
    EXPECT_EQ(grid.samples.Count(), 0);
}

TEST(FillPreview, AppendingASampleOfTheSameArrayIsSafe) {
    DynArray<FillPreviewSample> samples;
    FillPreviewSample s{};
    s.depth = 7.0f;
    s.face = 42;
    samples.Add(s);
    EXPECT_EQ(samples.MaxValues, 1 + 15);
    // The append that brings the count to the capacity grows the block.
    while (samples.Count() + 1 < samples.MaxValues) samples.Add(samples[samples.Count() - 1]);
    const int capacity = samples.MaxValues;
    samples.Add(samples[0]);  // grows while the source lies in the old block
    EXPECT_EQ(samples.MaxValues, capacity + capacity / 2 + 15);
    EXPECT_EQ(samples.Count(), capacity);
    for (const FillPreviewSample& x : samples) {
        EXPECT_EQ(x.face, 42);
        EXPECT_EQ(x.depth, 7.0f);
    }
}

TEST(FillPreview, WorkersRasterisingAtOnceKeepTheNearestSurface) {
    constexpr int kSize = 64;
    auto run = [](FillPreviewGrid& grid, int workers) {
        grid.BeginCapture(0, 0, kSize, kSize);
        std::vector<std::thread> threads;
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&grid, w, workers] {
                RastFPreview op = MakeOp(grid, kSize, kSize);
                for (int t = w; t < 64; t += workers) {
                    const float z = float((t * 37) % 64) + 1.0f;  // distinct depths
                    for (int i = 0; i < 3; ++i)
                        for (int k = 0; k < 4; ++k) op.colours[i][k] = float(t * 4 % 256);
                    const float o = float(t % 8);
                    op.RasterizeTriangle(cVec3(o, o, z), cVec3(kSize - 1 - o, o, z), cVec3(o, kSize - 1, z));
                }
            });
        for (std::thread& t : threads) t.join();
    };
    FillPreviewGrid serial, parallel;
    run(serial, 1);
    run(parallel, 8);
    ASSERT_GT(serial.samples.Count(), 0);
    EXPECT_EQ(parallel.samples.Count(), serial.samples.Count());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const FillPreviewSample* a = serial.SampleAt(x, y);
            const FillPreviewSample* b = parallel.SampleAt(x, y);
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (a) {
                EXPECT_EQ(a->depth, b->depth);
                EXPECT_EQ(a->baseColour, b->baseColour);
            }
        }
    EXPECT_EQ(parallel.minX, serial.minX);
    EXPECT_EQ(parallel.maxY, serial.maxY);
}

// A 2 x 2 quad model seen from above, 2 units over 80 pixels, faces of
// patches 2 x 2, face 3 of material 2.
class FillPreviewCapture : public ::testing::Test {
protected:
    paint::ScreenProjection projection;
    void SetUp() override {
        scene::PaintScene& s = scene::AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        for (int f = 0; f < 4; ++f) {
            scene::FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            p.Material = f == 3 ? 2 : 0;
            p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(4 * sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(scene::PatchMicroVertex));
        }
        comms::cMat4 m = comms::cMat4::Identity;
        m[10] = 0.0f;
        m[12] = m[13] = -1.0f;
        m[14] = 0.5f;
        projection.viewProjection = m;
        projection.width = projection.height = 80;
        paint::SetScreenProjectionOverride(&projection);
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        scene::AppScene.Clear(false);
    }
};

TEST_F(FillPreviewCapture, SamplesTilesAndFilters) {
    FillPreviewGrid grid;
    grid.Capture(0, 0, 80, 80);
    ASSERT_GT(grid.samples.Count(), 80 * 80 * 9 / 10);
    // 80 pixels across: two tile columns and two rows, every sample in one.
    EXPECT_EQ(grid.tiles.Count(), 4);
    for (const FillPreviewSample& p : grid.samples) {
        ASSERT_GE(p.face, 0);
        ASSERT_EQ(grid.SampleAt(p.x, p.y), &p);
    }
    // Face 0 lies at the bottom left (y counts down), face 3 at the top right.
    ASSERT_NE(grid.SampleAt(20, 60), nullptr);
    EXPECT_EQ(grid.SampleAt(20, 60)->face, 0);
    EXPECT_EQ(grid.SampleAt(60, 20)->face, 3);
    EXPECT_EQ(grid.SampleAt(80, 20), nullptr);

    grid.materialFilter = 2;
    grid.Capture(0, 0, 80, 80);
    ASSERT_GT(grid.samples.Count(), 0);
    for (const FillPreviewSample& p : grid.samples) ASSERT_EQ(p.face, 3);
    EXPECT_EQ(grid.tiles.Count(), 1);

    // A rectangle without area captures nothing; the filters stay.
    grid.Capture(0, 0, 0, 80);
    EXPECT_EQ(grid.samples.Count(), 0);
    EXPECT_EQ(grid.tiles.Count(), 0);
    EXPECT_EQ(grid.materialFilter, 2);
}

// A gradient fill on a model shown at twice its size: the preview shows the
// ramp the press paints. The captured sample positions are already in the
// shown size, as are the gradient's points.
TEST_F(FillPreviewCapture, TheGradientRampIsTheOneThePressPaints) {
    scene::PaintScene& s = scene::AppScene;
    s.DisplayScale = 2;
    projection.viewProjection[0] = projection.viewProjection[5] = 0.5f;  // 4 shown units over 80 pixels
    const bool lines = FillTool::LinesMode, current = paint::UseCurrentColor, colour = ui::opt::EnableChannels[1];
    const int type = FillTool::GradientType, shape = FillTool::GradientShape;
    const paint::GradientHandlePair handles = paint::GradientHandles;
    auto& pen = ui::opt::GeneralPen;
    float c1[4], c2[4];
    std::memcpy(c1, pen.Color, sizeof c1);
    std::memcpy(c2, pen.Color2, sizeof c2);
    FillTool::LinesMode = true;
    FillTool::GradientType = 0;
    FillTool::GradientShape = 0;
    paint::UseCurrentColor = true;
    ui::opt::EnableChannels[1] = true;
    const float yellow[4] = {0.8f, 0.6f, 0.2f, 1}, dark[4] = {0.2f, 0.1f, 0.0f, 1};
    std::memcpy(pen.Color, yellow, sizeof yellow);
    std::memcpy(pen.Color2, dark, sizeof dark);
    paint::GradientHandles.First = cVec3(0, 2, 0);
    paint::GradientHandles.Second = cVec3(4, 2, 0);

    paint::FillPreviewGrid& grid = paint::FillToolPreview();
    grid.Capture(0, 0, 80, 80);
    paint::FillPreview().hash = 0;
    ASSERT_TRUE(paint::UpdateFillPreview(paint::GetFillTool()));
    // Pixel column 20 shows x = 1: a quarter of the way from the first point,
    // so three quarters of the first colour.
    const FillPreviewSample* at = grid.SampleAt(20, 40);
    ASSERT_NE(at, nullptr);
    const float e = 1 - at->position.x / 4;
    EXPECT_NEAR(at->position.x, 1.0f, 0.06f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(float((at->outputColour >> (8 * k)) & 0xFF), (yellow[k] * e + dark[k] * (1 - e)) * 255, 1.5f)
            << k;

    grid.Clear();
    paint::FillPreview().hash = 0;
    FillTool::LinesMode = lines;
    FillTool::GradientType = type;
    FillTool::GradientShape = shape;
    paint::GradientHandles = handles;
    paint::UseCurrentColor = current;
    ui::opt::EnableChannels[1] = colour;
    std::memcpy(pen.Color, c1, sizeof c1);
    std::memcpy(pen.Color2, c2, sizeof c2);
}

TEST(FillPreview, ShadingFromNeighboursScalesVolumeNormals) {
    FillPreviewGrid grid;
    grid.BeginCapture(0, 0, 4, 2);
    RastFPreview op = MakeOp(grid, 4, 2);
    op.offsetX = op.offsetY = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) op.OnPixel(x, y, 1.0f, 0.0f, 0.0f);
    ASSERT_EQ(grid.samples.Count(), 8);
    // A slope: z rises by one per pixel in x; faces on the left half,
    // volume samples on the right.
    for (FillPreviewSample& p : grid.samples) {
        p.position2 = cVec3(float(p.x), float(p.y), float(p.x));
        p.face = p.x < 2 ? 7 : -1;
    }
    grid.ComputeShading();
    EXPECT_EQ(grid.shadedCount, 8);
    // n = (-1, 0, 1) / sqrt 2, encoded 128 - 127 n; a volume's scaled by 0.85.
    const uint32_t face = grid.SampleAt(1, 0)->normalColour, volume = grid.SampleAt(2, 0)->normalColour;
    EXPECT_NEAR(int(face & 0xFF), 218, 1);
    EXPECT_NEAR(int(face >> 8 & 0xFF), 128, 1);
    EXPECT_NEAR(int(face >> 16 & 0xFF), 38, 1);
    EXPECT_NEAR(int(volume & 0xFF), 204, 1);
    EXPECT_NEAR(int(volume >> 16 & 0xFF), 52, 1);
    EXPECT_EQ(face >> 24, uint32_t(grid.SampleAt(1, 0)->coverage));
}

}  // namespace
