// The copy tool's clip: the copy of a face painted per texel, its store
// file, the per-point paste with its mirror and outer ring, the clip pen
// names and the clipboard size rule.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/image_codecs.h"
#include "paint/layers/layers.h"
#include "paint/tools/copy_paste_tool.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace {

using paint::ClipTexel;
using paint::CopyPaste;

class Clip : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("clip");
        saved = tool.clip;
        savedSide = CopyPaste::ClipSide;
        savedScale = scene::AppScene.DisplayScale;
        std::copy(ui::opt::EnableChannels, ui::opt::EnableChannels + 4, savedChannels);
        savedPen = paint::CurrentPen;
        for (bool& c : ui::opt::EnableChannels) c = true;
        paint::CurrentPen = nullptr;
    }
    void TearDown() override {
        tool.clip = saved;
        CopyPaste::ClipSide = savedSide;
        CopyPaste::Mirror = false;
        paint::Stroke.MirrorSigns = comms::cVec3(1, 1, 1);
        scene::AppScene.DisplayScale = savedScale;
        std::copy(savedChannels, savedChannels + 4, ui::opt::EnableChannels);
        paint::CurrentPen = savedPen;
        testing_support::RemoveTree(dir);
    }
    bool savedChannels[4] = {};
    paint::BasicPenShape* savedPen = nullptr;
    // A clip of side n whose texel (i, j) has opacity 1, depth i and the
    // colour i in its blue byte.
    void MakeClip(int n) {
        CopyPaste::ClipSide = n;
        tool.clip.assign(size_t(n) * n, ClipTexel{0, 1.0f, 0});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) tool.clip[size_t(j) * n + i] = {0x80000000u | uint32_t(i), 1.0f, float(i)};
    }
    std::string File(const char* name) const { return dir + "/" + name; }

    CopyPaste& tool = paint::GetCopyPaste();
    std::vector<ClipTexel> saved;
    int savedSide = 0;
    float savedScale = 1;
    std::string dir;
};

// A face that keeps its paint in a render target's texel store: the copy
// reads the current layer's texels through the face's texture coordinates.
TEST_F(Clip, ACopyReadsTheTexelsOfAFacePaintedPerTexel) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    scene_testing::BuildQuadGrid(s, 1);  // the unit square, texture 0..1 over it
    s.DisplayScale = 1;
    paint::AddLayer(s, true, -1, 1);
    scene::MicroVertexGrid* grid = scene_testing::AddTexelStoreFace(s, 0, 16, 16, 1.0f / 16);
    ASSERT_NE(grid, nullptr);
    scene::MicroVertexTile* tile = grid->TileAt(0, 0);
    ASSERT_TRUE(tile && tile->Current);
    for (scene::TileLayerTexel& t : tile->Current->Texels) {
        t.Colour = 0xFF2040C0u;
        t.Depth = 0.25f;
        t.Specular = 90;
    }
    paint::DabFaceSet.ClearLists();
    paint::DabFaceSet.Faces.Add(0);
    s.PenHit.Point = comms::cVec3(0.5f, 0.5f, 0);
    s.PenHit.Hit = 1;
    paint::Stroke.Pick = nullptr;
    paint::Stroke.PenNormal = comms::cVec3(0, 0, 1);
    paint::Stroke.ViewUp = comms::cVec3(0, 1, 0);
    const float radius = ui::opt::GeneralPen.PenRadius;
    ui::opt::GeneralPen.PenRadius = 0.5f;

    int side = 128;
    std::vector<ClipTexel> clip;
    ASSERT_TRUE(tool.CaptureClip(side, clip));
    ASSERT_EQ(side, 128);
    ASSERT_EQ(clip.size(), size_t(side) * side);
    const ClipTexel& centre = clip[size_t(side / 2) * side + side / 2];
    EXPECT_EQ(centre.Colour & 0x00FFFFFFu, 0x2040C0u);
    EXPECT_EQ(centre.Colour >> 24, 90u);  // the specular
    EXPECT_FLOAT_EQ(centre.Opacity, 1.0f);
    EXPECT_FLOAT_EQ(centre.Depth, 0.25f);
    // The square fills at least the disc of the pen's radius.
    int covered = 0;
    for (const ClipTexel& t : clip) covered += t.Opacity > 0;
    EXPECT_GT(covered, side * side * 3 / 4);

    ui::opt::GeneralPen.PenRadius = radius;
    paint::DabFaceSet.ClearLists();
    s.PenHit.Hit = 0;
    s.Clear(false);
}

TEST_F(Clip, StoreFileRoundTripsAndRefusesBadFiles) {
    MakeClip(8);
    tool.copyRadius = 2.5f;
    scene::AppScene.DisplayScale = 2.0f;
    const std::string path = File("a.clip");
    tool.SaveStoreFile(path.c_str());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char head[16];
    ASSERT_EQ(std::fread(head, 1, 16, f), 16u);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 16 + 64 * 12);
    std::fclose(f);
    EXPECT_EQ(head[3], 'C');  // the tag's first character in the top byte
    EXPECT_EQ(head[12], 8);
    const std::vector<ClipTexel> before = tool.clip;
    tool.clip.clear();
    ASSERT_TRUE(tool.LoadClip(path.c_str()));
    ASSERT_EQ(tool.clip.size(), before.size());
    EXPECT_EQ(tool.clip[5].Depth, before[5].Depth);  // written x 2, read / 2
    EXPECT_EQ(tool.clip[5].Colour, before[5].Colour);
    EXPECT_EQ(tool.copyRadius, 2.5f);

    // A side that does not fit the size, and another tag: the clip stays.
    std::vector<unsigned char> bytes(16 + 64 * 12);
    f = std::fopen(path.c_str(), "rb");
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    bytes[12] = 9;
    const std::string bad = File("bad.clip");
    f = std::fopen(bad.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_FALSE(tool.LoadClip(bad.c_str()));
    bytes[12] = 8;
    bytes[0] = 'X';
    f = std::fopen(bad.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_FALSE(tool.LoadClip(bad.c_str()));
    // Values that are not numbers (the radius, a depth): refused likewise,
    // so that no paste writes them into a layer.
    bytes[0] = head[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const size_t at : {size_t(4), size_t(16 + 5 * 12 + 8)}) {
        std::vector<unsigned char> poisoned = bytes;
        std::memcpy(&poisoned[at], &nan, 4);
        f = std::fopen(bad.c_str(), "wb");
        std::fwrite(poisoned.data(), 1, poisoned.size(), f);
        std::fclose(f);
        EXPECT_FALSE(tool.LoadClip(bad.c_str())) << at;
        EXPECT_EQ(tool.clip[5].Depth, before[5].Depth) << at;
        EXPECT_EQ(tool.copyRadius, 2.5f) << at;
    }
    EXPECT_EQ(CopyPaste::ClipSide, 8);
    EXPECT_EQ(tool.clip.size(), 64u);

    // No clip: no file at all.
    tool.clip.clear();
    const std::string none = File("none.clip");
    tool.SaveStoreFile(none.c_str());
    EXPECT_EQ(std::fopen(none.c_str(), "rb"), nullptr);
}

TEST_F(Clip, PointPasteMirrorsAndKeepsTheOuterRing) {
    MakeClip(16);
    float depth = 0;
    uint32_t colour = 0;
    uint8_t specular = 0;
    paint::ClipPastePoint p;
    p.depth = &depth;
    p.colour = &colour;
    p.specular = &specular;
    // Outside the disc: 0 and nothing changes.
    p.x = 0.8f, p.y = 0.8f;
    EXPECT_EQ(paint::PasteClipAtPoint(p), 0.0f);
    // The outer ring of the clip (u maps to column 0): untouched.
    p.x = -0.99f, p.y = 0;
    EXPECT_EQ(paint::PasteClipAtPoint(p), 1.0f);
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(colour, 0u);
    // Column 4 of 16 at u = 0.28; mirrored, u = 0.72 reads column 11.
    auto pastedDepth = [&](bool mirror, float mirrorX) {
        CopyPaste::Mirror = mirror;
        paint::Stroke.MirrorSigns = comms::cVec3(mirrorX, 1, 1);
        depth = 0;
        p.x = -0.44f, p.y = 0.1f;
        paint::PasteClipAtPoint(p);
        return depth;
    };
    EXPECT_NEAR(pastedDepth(false, 1), 4.48f, 1e-4f);
    EXPECT_NEAR(pastedDepth(true, 1), 11.52f, 1e-4f);
    EXPECT_NEAR(pastedDepth(true, -1), 4.48f, 1e-4f);  // Shift and an X pass cancel
    EXPECT_EQ(colour & 0xFF, 4u);
    EXPECT_EQ(colour >> 24, 255u);
}

// The clip is laid over the target by the target's own coverage: over a
// transparent texel it keeps its colour, over an opaque one it mixes.
TEST_F(Clip, PointPasteLaysTheClipOverTheTargetsCoverage) {
    MakeClip(16);
    for (ClipTexel& t : tool.clip) t = {0x802864C8u, 0.5f, 0};  // blue 200, green 100, red 40
    CopyPaste::Mirror = false;
    paint::Stroke.MirrorSigns = comms::cVec3(1, 1, 1);
    struct Case {
        uint32_t target;
        float blue, green, red, alpha;  // worked out by hand, w = 0.5
    } cases[] = {
        {0x00000000u, 200, 100, 40, 127.5f},           // transparent: the clip's colour, coverage w
        {0xFF000000u, 100, 50, 20, 255},               // opaque black: half and half
        {0x80FFFFFFu, 218.4f, 151.9f, 112.0f, 191.5f}, // half-covered white: (C w + W (1 - w) t) / out
    };
    for (const Case& c : cases) {
        float depth = 0;
        uint32_t colour = c.target;
        uint8_t specular = 0;
        paint::ClipPastePoint p;
        p.depth = &depth;
        p.colour = &colour;
        p.specular = &specular;
        p.x = 0.1f, p.y = 0.1f;
        EXPECT_EQ(paint::PasteClipAtPoint(p), 1.0f);
        EXPECT_NEAR(float(colour & 0xFF), c.blue, 1.0f) << std::hex << c.target;
        EXPECT_NEAR(float((colour >> 8) & 0xFF), c.green, 1.0f) << std::hex << c.target;
        EXPECT_NEAR(float((colour >> 16) & 0xFF), c.red, 1.0f) << std::hex << c.target;
        EXPECT_NEAR(float(colour >> 24), c.alpha, 1.0f) << std::hex << c.target;
    }
}

TEST_F(Clip, ClipPenNamesCountUp) {
    const std::string folder = dir + "/";
    const std::string first = paint::NextClipPenFileName(folder.c_str());
    EXPECT_EQ(first, folder + "zData000000.mclp");
    FILE* f = std::fopen(first.c_str(), "wb");
    std::fclose(f);
    EXPECT_EQ(paint::NextClipPenFileName(folder.c_str()), folder + "zData000001.mclp");
}

TEST_F(Clip, TheSideStartsAt512AndASameSizePictureBeforeACopyPastesNothing) {
    paint::CopyPaste fresh;
    EXPECT_EQ(CopyPaste::ClipSide, 512);
    EXPECT_EQ(fresh.GetOrderKey(), 6.0f);
    int key = 0;
    bool shift = true, ctrl = false, alt = false;
    ASSERT_TRUE(fresh.GetMenuCommandHotKey(3, &key, &shift, &ctrl, &alt));
    EXPECT_TRUE(key == 'P' && ctrl && alt && !shift);
    EXPECT_FALSE(fresh.GetMenuCommandHotKey(0, &key, &shift, &ctrl, &alt));
    tool.clip.clear();
    // The clipboard carries bitmaps through the BMP codec, as in the program.
    hooks::Table& h = hooks::Get();
    const auto encode = h.bmpEncode;
    const auto decode = h.bmpDecode;
    h.bmpEncode = [](const void* image, void* buffer) {
        return comms::cCodecBmp().Encode(*static_cast<const comms::cImage*>(image), *static_cast<comms::NamedBuffer*>(buffer));
    };
    h.bmpDecode = [](void* buffer, void* image) {
        return comms::cCodecBmp().Decode(*static_cast<comms::NamedBuffer*>(buffer), *static_cast<comms::cImage*>(image));
    };
    std::vector<uint8_t> picture(512 * 512 * 4, 200);
    ASSERT_TRUE(paint::SetClipboardImageRGBA(picture.data(), 512, 512));
    EXPECT_FALSE(tool.ClipboardNeedsTransform());
    tool.PasteClip();
    EXPECT_TRUE(tool.clip.empty());
    std::vector<uint8_t> other(64 * 32 * 4, 200);
    ASSERT_TRUE(paint::SetClipboardImageRGBA(other.data(), 64, 32));
    EXPECT_TRUE(tool.ClipboardNeedsTransform());
    h.bmpEncode = encode;
    h.bmpDecode = decode;
}

}  // namespace
