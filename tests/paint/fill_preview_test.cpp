// The fill-preview raster operation and the preview grid it writes.

#include "paint/fill_preview.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "paint/packed_colour.h"

namespace {

using comms::cVec3;
using paint::FillPreviewGrid;
using paint::FillPreviewSample;
using paint::RastFPreview;

// A raster operation over a grid of w x h pixels, with distinct corners.
RastFPreview MakeOp(FillPreviewGrid& grid, int w, int h) {
    // Corner attributes are chosen so that an interpolated value shows its weights: x, u and the
    // first colour channel grow only towards corner 1, while y, v and the second channel grow only
    // towards corner 2.
    RastFPreview op;
    op.target = &grid;
    op.width = w;
    op.height = h;
    // The offset sets the screen position stored in a sample, not the cell it goes to. Other tests
    // start the grid at a different origin and still find pixel (0, 0) at that origin.
    op.offsetX = 100;
    op.offsetY = 200;
    op.positions[0] = cVec3(0, 0, 0);
    op.positions[1] = cVec3(10, 0, 0);
    op.positions[2] = cVec3(0, 10, 0);
    for (int i = 0; i < 3; ++i) op.normals[i] = cVec3(0, 0, 1);
    // One differing normal makes the blend shorter than unit length, so a missing normalisation
    // would show.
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

TEST(FillPreview, TheNearestDepthWinsAndAnEqualDepthReplaces) {
    FillPreviewGrid grid;
    grid.BeginCapture(100, 200, 8, 8);
    RastFPreview first = MakeOp(grid, 8, 8);
    // The last two arguments are the weights of corners 1 and 2, and corner 0 takes the rest.
    // Weights (0, 0) therefore give corner 0 exactly.
    first.OnPixel(2, 3, 5.0f, 0.0f, 0.0f);  // corner 0's colour
    ASSERT_EQ(grid.samples.Count(), 1);
    FillPreviewSample* s = grid.SampleAt(102, 203);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->baseColour, paint::PackColor(10, 20, 30, 255));

    // The copy still points at the same grid, so its pixels are tested against the depth that the
    // first operation stored.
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
    // Four writes to one pixel leave one sample, because a winning write replaces the old sample
    // instead of adding another.
    EXPECT_EQ(grid.samples.Count(), 1);
}

TEST(FillPreview, PixelsOutsideTheRasterAreIgnored) {
    FillPreviewGrid grid;
    grid.BeginCapture(0, 0, 8, 6);
    RastFPreview op = MakeOp(grid, 8, 6);
    // Each pair lies just past one edge: x = width, y = height, then x and y of -1.
    for (const auto& p : {std::pair{8, 0}, std::pair{0, 6}, std::pair{-1, 2}, std::pair{3, -1}})
        op.OnPixel(p.first, p.second, 1.0f, 0.2f, 0.2f);
    EXPECT_EQ(grid.samples.Count(), 0);
    op.OnPixel(7, 5, 1.0f, 0.2f, 0.2f);
    EXPECT_EQ(grid.samples.Count(), 1);
    // A raster larger than its grid writes nothing beyond the grid.
    RastFPreview wide = MakeOp(grid, 100, 100);
    // Pixel (50, 50) passes the operation's own 100 x 100 limit, so only the grid's 8 x 6 limit
    // can reject it.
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
    // Weights 0.25, 0.25 and 0.5 blend the normals to (0.25, 0, 0.75), about 0.79 long. A length
    // of 0.5 shows that the blend is normalised before it is halved.
    EXPECT_NEAR(s->normal.Length(), 0.5f, 1e-5f);
    EXPECT_EQ(s->baseColour, paint::PackColor(10 + 100 * 0.25f, 20 + 200 * 0.5f, 30, 255));
    EXPECT_EQ(s->coverage, 255);
    // The extras blend like the colours: 10 + 100 * 0.25 + 200 * 0.5 = 135.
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
    // The box is inclusive and covers both pixels, (4, 1) and (1, 6), after the offset is added.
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
    // With a face set the normal keeps unit length, unlike the halved one of a sample without a
    // face.
    EXPECT_NEAR(a.normal.Length(), 1.0f, 1e-5f);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.v, b.v);
}

TEST(FillPreview, ClearKeepsTheFiltersAndSampleAtStaysInside) {
    FillPreviewGrid grid;
    // Both filters are set before the capture begins, so they must survive BeginCapture as well as
    // Clear. Only Init puts them back to -1 and 0.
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
    // The operation still has a raster of its own with room for pixel (0, 0), so the empty grid
    // itself has to turn the write away.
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
    // Here the count is 15 and the capacity 16, so the next append is the one that grows the
    // block.
    const int capacity = samples.MaxValues;
    samples.Add(samples[0]);  // grows while the source lies in the old block
    // Growth adds half the old capacity plus 15: 16 + 8 + 15 = 39.
    EXPECT_EQ(samples.MaxValues, capacity + capacity / 2 + 15);
    EXPECT_EQ(samples.Count(), capacity);
    // Each element descends from the first by copying, so a source read after its block was
    // released could show up as a wrong value here.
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
                // Each worker owns its operation, because the colours are rewritten for each
                // triangle. Only the grid is shared.
                RastFPreview op = MakeOp(grid, kSize, kSize);
                // Triangles are dealt out in turn: of 8 workers, worker 3 draws 3, 11, 19 and so
                // on up to 59. A single worker draws all 64.
                for (int t = w; t < 64; t += workers) {
                    // 37 and 64 share no factor, so the 64 depths are a permutation of 1 to 64; t
                    // = 2 gives 74 % 64 + 1 = 11. Equal depths would let the last writer win, and
                    // the result would depend on thread timing.
                    const float z = float((t * 37) % 64) + 1.0f;  // distinct depths
                    // All corners get the same value, from 0 to 252 in steps of 4, so a pixel's
                    // colour tells which triangle won it.
                    for (int i = 0; i < 3; ++i)
                        for (int k = 0; k < 4; ++k) op.colours[i][k] = float(t * 4 % 256);
                    const float o = float(t % 8);
                    op.RasterizeTriangle(cVec3(o, o, z), cVec3(kSize - 1 - o, o, z), cVec3(o, kSize - 1, z));
                }
            });
        // Joining before the return means that no worker is still writing when the grids are
        // compared.
        for (std::thread& t : threads) t.join();
    };
    FillPreviewGrid serial, parallel;
    run(serial, 1);
    run(parallel, 8);
    ASSERT_GT(serial.samples.Count(), 0);
    EXPECT_EQ(parallel.samples.Count(), serial.samples.Count());
    // Grids are compared by position, since the order of samples in the array may differ with
    // thread timing.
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

}  // namespace
