// Distortion grids of pattern pictures: sampling, push and smooth around the
// pen, the rebuilt pixels, the record tail with its hostile counts, and the
// "DSTR" undo steps of a push and of a reset.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"

namespace {

using paint::DistortionGrid;
using paint::DistortionNode;
using paint::PatternImage;

// Window pixels to pattern coordinates: one tile per 100 pixels.
comms::cMat4 Placement() {
    comms::cMat4 m = comms::cMat4::Identity;
    m.At(0, 0) = m.At(1, 1) = 0.01f;
    return m;
}

// A 4 x 4 grid whose node (i, j) is (i + 10 j, -i).
DistortionGrid* Numbered() {
    DistortionGrid* g = DistortionGrid::MakeZero(4);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) g->Nodes[size_t(j * 4 + i)] = {float(i + 10 * j), float(-i)};
    return g;
}

class Distortion : public ::testing::Test {
protected:
    std::string folder;
    float savedDegree = 1;
    void SetUp() override {
        folder = testing_support::MakeTempDir("distort");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        savedDegree = paint::SmoothDegree;
        paint::PaintOrDistortMode = 0;
    }
    void TearDown() override {
        paint::SmoothDegree = savedDegree;
        paint::PaintOrDistortMode = 0;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
};

TEST_F(Distortion, SampleIsExactAtTheNodesAndPeriodic) {
    std::unique_ptr<DistortionGrid> g(Numbered());
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const DistortionNode d = g->Sample(i / 4.0f, j / 4.0f);
            EXPECT_FLOAT_EQ(d.du, float(i + 10 * j));
            EXPECT_FLOAT_EQ(d.dv, float(-i));
        }
    for (float u : {0.1f, 0.37f, 0.9f}) {
        const DistortionNode a = g->Sample(u, 0.6f), b = g->Sample(u + 1, 0.6f), c = g->Sample(u, -0.4f);
        EXPECT_NEAR(a.du, b.du, 1e-4f);
        EXPECT_NEAR(a.du, c.du, 1e-4f);
        EXPECT_NEAR(a.dv, b.dv, 1e-4f);
    }
    // Halfway between nodes (3, 0) and (0, 0) across the edge.
    EXPECT_FLOAT_EQ(g->Sample(0.875f, 0).du, 1.5f);
}

TEST_F(Distortion, PushIsFullAtThePenAndReachesAcrossTheEdge) {
    std::unique_ptr<DistortionGrid> g(DistortionGrid::MakeZero(4));
    // The pen on node (2, 2), radius 30 pixels: (1, 2) is 25 pixels away, (0, 2) 50.
    g->Push(50, 50, 30, 0.5f, -1, Placement());
    EXPECT_FLOAT_EQ(g->Node(2, 2, false).du, 0.5f);
    EXPECT_FLOAT_EQ(g->Node(2, 2, false).dv, -1.0f);
    const float f = 25.0f / 30.0f, a = 1 - f * f * (2 - f) * (2 - f);
    EXPECT_FLOAT_EQ(g->Node(1, 2, false).du, a * 0.5f);
    EXPECT_EQ(g->Node(0, 2, false).du, 0.0f);
    EXPECT_EQ(g->Node(2, 0, false).du, 0.0f);
    // The stroke start is kept once.
    ASSERT_EQ(g->Backup.size(), 16u);
    EXPECT_EQ(g->Backup[10].du, 0.0f);
    g->Push(0, 0, 30, 1, 0, Placement());
    EXPECT_EQ(g->Node(2, 2, true).du, 0.0f);
    // At the tile corner the nodes on the far sides are reached.
    EXPECT_FLOAT_EQ(g->Node(0, 0, false).du, 1.0f);
    EXPECT_FLOAT_EQ(g->Node(3, 0, false).du, a);
    EXPECT_FLOAT_EQ(g->Node(0, 3, false).du, a);
    // A placement that cannot be inverted changes nothing.
    const std::vector<DistortionNode> before = g->Nodes;
    g->Push(50, 50, 30, 1, 1, comms::cMat4::Zero);
    EXPECT_EQ(std::memcmp(before.data(), g->Nodes.data(), before.size() * 8), 0);
}

TEST_F(Distortion, SmoothDegreeZeroTakesTheNeighbourAverage) {
    std::unique_ptr<DistortionGrid> g(DistortionGrid::MakeZero(4));
    g->Nodes[size_t(2 * 4 + 1)] = {4, 8};  // node (1, 2)
    paint::SmoothDegree = 0;
    g->Smooth(50, 50, 10, Placement());  // only node (2, 2) in reach
    EXPECT_FLOAT_EQ(g->Node(2, 2, false).du, 1.0f);
    EXPECT_FLOAT_EQ(g->Node(2, 2, false).dv, 2.0f);
    EXPECT_FLOAT_EQ(g->Node(1, 2, false).du, 4.0f);
}

TEST_F(Distortion, ApplyToRebuildsTheDistortedPixels) {
    PatternImage p;
    p.Width = p.Height = 4;
    p.Pixels = new uint32_t[16];
    for (int i = 0; i < 16; ++i) p.Pixels[i] = 0xFF000000u | uint32_t(i * 10);
    std::unique_ptr<DistortionGrid> zero(DistortionGrid::MakeZero(8));
    const int stamp = p.ChangeStamp;
    EXPECT_EQ(zero->ApplyTo(p), stamp + 1);
    ASSERT_NE(p.DistortedPixels, nullptr);
    EXPECT_EQ(std::memcmp(p.DistortedPixels, p.Pixels, 64), 0);
    // Pixel corners are sampled against texel centres: an offset of (1.5,
    // 0.5) pixels reads the next pixel to the right.
    for (DistortionNode& n : zero->Nodes) n = {0.375f, 0.125f};
    zero->ApplyTo(p);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(p.DistortedPixels[y * 4 + x], p.Pixels[y * 4 + (x + 1) % 4]) << x << y;

    // The refresh rules of the modes.
    p.Distortion = nullptr;
    paint::PaintOrDistortMode = 1;
    paint::RefreshDistortion(p);
    EXPECT_NE(p.DistortedPixels, nullptr);
    paint::PaintOrDistortMode = 0;
    paint::RefreshDistortion(p);
    EXPECT_EQ(p.DistortedPixels, nullptr);
    PatternImage other;
    other.Width = other.Height = 4;
    other.Pixels = new uint32_t[16]();
    PatternImage* slots[4] = {nullptr, &other, nullptr, nullptr};
    p.Distortion = zero.get();
    paint::PaintOrDistortMode = 1;
    paint::RefreshDistortionGroup(p, slots);
    EXPECT_EQ(other.DistortedPixels, nullptr);
    paint::PaintOrDistortMode = 0;
    paint::RefreshDistortionGroup(p, slots);
    EXPECT_NE(other.DistortedPixels, nullptr);
    p.Distortion = nullptr;
}

TEST_F(Distortion, RecordTailsAndHostileCounts) {
    struct Case {
        uint32_t n;
        int pairs;  // pairs of bytes actually present
        int size;   // the grid's Size, 0 for none
    };
    const Case cases[] = {{16, 16, 4}, {10, 10, 3}, {0, 0, 0}, {10, 9, 0}, {(1u << 24) + 1, 4, 0}, {0xFFFFFFFFu, 2, 0}};
    for (const Case& c : cases) {
        MemoryBinStream in;
        in.WriteDWORD(int(c.n));
        for (int i = 0; i < c.pairs; ++i) {
            const float pair[2] = {float(i), 0.5f};
            in.Write(pair, 8);
        }
        PatternImage p;
        p.Distortion = DistortionGrid::MakeZero(2);
        const int stamp = paint::PenChangeStamp;
        paint::ReadDistortion(in, p);
        EXPECT_EQ(paint::PenChangeStamp, stamp + 1);
        if (c.size == 0) {
            EXPECT_EQ(p.Distortion, nullptr) << c.n;
            continue;
        }
        ASSERT_NE(p.Distortion, nullptr) << c.n;
        EXPECT_EQ(p.Distortion->Size, c.size);
        EXPECT_EQ(p.Distortion->Node(2, 2, false).du, float(c.size * 2 + 2));
        delete p.Distortion;
    }
    // The writer: 4 bytes without a grid, 4 + 8 n with one.
    BinStreamCounter none, full;
    paint::WriteDistortion(none, nullptr);
    std::unique_ptr<DistortionGrid> g(DistortionGrid::MakeZero(64));
    paint::WriteDistortion(full, g.get());
    EXPECT_EQ(none.Size(), 4);
    EXPECT_EQ(full.Size(), 4 + 32768);
}

TEST_F(Distortion, UndoAndRedoOfAPushAndOfAReset) {
    PatternImage p;
    p.Distortion = DistortionGrid::MakeZero(64);
    auto& store = scene::UndoStore();
    // A push stroke: the record is written before the first change.
    paint::WriteDistortUndo(p);
    EXPECT_EQ(store.stepBytes.rbegin()->second, 32780);
    p.Distortion->Push(50, 50, 30, 0.5f, 0.25f, Placement());
    const std::vector<DistortionNode> pushed = p.Distortion->Nodes;
    EXPECT_EQ(p.Distortion->Backup.size(), 4096u);
    scene::UndoStep();
    ASSERT_NE(p.Distortion, nullptr);
    EXPECT_EQ(p.Distortion->Node(32, 32, false).du, 0.0f);
    scene::RedoStep();
    ASSERT_NE(p.Distortion, nullptr);
    EXPECT_EQ(std::memcmp(p.Distortion->Nodes.data(), pushed.data(), pushed.size() * 8), 0);

    // The reset: the record of the grid, then the grid goes.
    paint::WriteDistortUndo(p);
    delete p.Distortion;
    p.Distortion = nullptr;
    scene::UndoStep();
    ASSERT_NE(p.Distortion, nullptr);
    EXPECT_EQ(std::memcmp(p.Distortion->Nodes.data(), pushed.data(), pushed.size() * 8), 0);
    // The redo applies the grid-less record (12 bytes): the grid goes again.
    scene::RedoStep();
    EXPECT_EQ(p.Distortion, nullptr);
    paint::WriteDistortUndo(p);
    EXPECT_EQ(store.stepBytes.rbegin()->second, 12);
}

}  // namespace
