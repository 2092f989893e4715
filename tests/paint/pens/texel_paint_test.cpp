/*
 * Drives the brush operations on single hand-made targets: a fixture points the target at its own
 * current and stroke-start texels, calls the operation and reads the current texel back. The
 * settings are globals, so each fixture puts them back to a plain pen before and after a test.
 * Micro-vertices and grid texels have separate forms of each operation, paired by a registration
 * that is checked here. The remaining tests cover the modulation of opacity with its shared cache,
 * also from several threads, and the sampling of a whole stroke from the global dab list.
 */
#include "paint/pens/texel_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/paint_modulation.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
using paint::PaintTarget;
using paint::TexelTarget;

// Puts the paint settings the operations read back to a plain pen: no pen
// shape, white at full opacity, every channel on, seen from above.
void ResetPaintSettings() {
    // Runs first, so that the Stroke fields set further down are not undone by it.
    paint::ResetStrokeState();
    paint::CurrentPen = nullptr;
    paint::CurrentStrip = nullptr;
    paint::CurrentStripIndex = 0;
    paint::UseCurrentColor = true;
    for (float& c : paint::CurrentColor) c = 1.0f;
    paint::ColorChoice = 0;
    paint::SpecularOpacity = 1;
    paint::AdditivePenUsage = false;
    paint::InvMask = false;
    paint::FadeOnEdge = false;
    paint::PenMaterial = paint::PenMaterialChannels();
    paint::PenMask = paint::PenMaskPicture();
    paint::TileControl = paint::CubeMapping = false;
    paint::DependenceMode = 0;
    paint::AllowDepthVariation = paint::AllowOpacityVariation = paint::AllowSpecularVariation = false;
    ui::opt::ExtrudeMaskBothSides = false;
    for (bool& on : ui::opt::EnableChannels) on = true;
    auto& pen = ui::opt::GeneralPen;
    // Together with the radius of 5 this gives a full dab a displacement of 0.5 * 5 = 2.5, the
    // number that the depth tests build on.
    pen.DeepDegree = 0.5f;
    pen.ColorOpacity = 1;
    pen.SpecularDegree = 1;
    pen.PenRadius = 5;
    pen.Falloff = 0;
    // The view looks down -z, so a normal of +z faces it and one of -z is culled.
    paint::Stroke.ViewDir = cVec3(0, 0, -1);
    paint::Stroke.CullBackfaces = true;
    scene::AppScene.DisplayScale = 1;
}

// One micro-vertex of a fake patch at the origin facing +z, on layer 1, with
// a stroke-start copy of its own.
class TexelPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPaintSettings();
        mv = scene::PatchMicroVertex{};
        mv.Normal = cVec3(0, 0, 1);
        layer.LayerID = 1;
        // Both copies begin with the same content but are separate objects: a dab can blend from
        // the start copy while it writes to the current one.
        current = start = scene::LayerMicroVertex{{0, 0, 0}, 0x00000000u, 0, 0};
        t.MicroVertex = &mv;
        t.Current = &current;
        t.Start = &start;
        t.Layer = &layer;
        t.Face = 0;
    }
    void TearDown() override { ResetPaintSettings(); }
    // The result is 0 for a texel that the dab skips and 1 for one that it visits, even if that
    // texel is frozen and keeps its values.
    float Dab(float weight = 1) {
        t.Weight = weight;
        return paint::StdPenTexel(1, &t, 1, 1);
    }
    // Compares the bytes of the whole record, so a change in a field that no test names would show
    // as well.
    bool Untouched(const scene::LayerMicroVertex& before) const {
        return std::memcmp(&before, &current, sizeof before) == 0;
    }
    scene::PatchMicroVertex mv;
    scene::LayerMicroVertex current, start;
    scene::OneLayerInfo layer;
    PaintTarget t;
};

TEST_F(TexelPaint, OutsideTheDiscAndOnBackFacesNothingChanges) {
    const scene::LayerMicroVertex before = current;
    t.PenX = 1;  // r = 1 is outside: the test is strict
    EXPECT_EQ(Dab(), 0.0f);
    EXPECT_TRUE(Untouched(before));
    t.PenX = 0;
    mv.Normal = cVec3(0, 0, -1);  // facing away from the view
    EXPECT_EQ(Dab(), 0.0f);
    EXPECT_TRUE(Untouched(before));
    // The additive members get zero strength at r = 1.
    t.PenX = 1;
    // Facing the view again, so that only the distance of 1 is left to stop the operation.
    mv.Normal = cVec3(0, 0, 1);
    EXPECT_EQ(paint::AdditiveTexel(1, &t, 1, 1), 0.0f);
    EXPECT_TRUE(Untouched(before));
}

TEST_F(TexelPaint, EdgeFadeOfGrazingTexels) {
    EXPECT_NEAR(paint::EdgeFade(0.1f), 0.7056f, 1e-5f);
    EXPECT_EQ(paint::EdgeFade(0.5f), 1.0f);
    paint::FadeOnEdge = true;
    // This is 0.2775 squared, about 0.077, so with FadeOnEdge a grazing texel keeps far less than
    // the 0.7056 it gets otherwise.
    EXPECT_NEAR(paint::EdgeFade(0.1f), 0.0225f * 1.85f * 1.85f, 1e-5f);
    paint::FadeOnEdge = false;
    // A texel at |n . v| = 0.1 gets the faded depth: 0.7056 x 0.5 x 5.
    mv.Normal = cVec3(std::sqrt(0.99f), 0, 0.1f);
    EXPECT_EQ(Dab(), 1.0f);
    // The displacement runs along the texel's own normal and not along z, so it is measured by the
    // dot product: 0.7056 * 2.5 = 1.764.
    EXPECT_NEAR(current.Displacement.Dot(mv.Normal), 0.7056f * 2.5f, 1e-4f);
}

TEST_F(TexelPaint, DabsOfOneStrokeConvergeOnTheColour) {
    paint::BasicPenShape pen;  // paints continuously: blends over the stroke start
    paint::CurrentPen = &pen;
    current.Opacity = start.Opacity = 1;
    ui::opt::GeneralPen.ColorOpacity = 0.5f;
    EXPECT_EQ(Dab(), 1.0f);
    const uint32_t once = current.Color;
    // White at half opacity over the black start gives 127.5, stored as 0x80 in each colour byte.
    EXPECT_EQ(once, 0xFF808080u);
    Dab();
    // The second dab blends from the stroke start again. Blending from the current colour would
    // have gone on towards white, to about 0xC0.
    EXPECT_EQ(current.Color, once);
    EXPECT_EQ(current.Opacity, 1.0f);  // the candidate 0.75 does not lower it
}

TEST_F(TexelPaint, DepthKeepsTheLargerMagnitudeOrGrowsFromTheStart) {
    Dab(1);
    EXPECT_NEAR(current.Displacement.z, 2.5f, 1e-5f);
    // Half the weight gives a candidate of 1.25, less than the 2.5 already there.
    Dab(0.5f);  // weaker: the deeper displacement stays
    EXPECT_NEAR(current.Displacement.z, 2.5f, 1e-5f);

    paint::AdditivePenUsage = true;
    start.Displacement = current.Displacement = cVec3(0, 0, 1);
    Dab(1);
    // The start displacement of 1 plus the full 2.5. The weaker dab after it would reach only 1 +
    // 1.25 = 2.25, so 3.5 stays.
    EXPECT_NEAR(current.Displacement.z, 3.5f, 1e-5f);
    Dab(0.5f);
    EXPECT_NEAR(current.Displacement.z, 3.5f, 1e-5f);
}

TEST_F(TexelPaint, FrozenTexelsAndLockedTransparency) {
    mv.Freeze = 1;
    current.Color = start.Color = 0x40102030u;
    current.Opacity = start.Opacity = 0.5f;
    const scene::LayerMicroVertex before = current;
    // A frozen texel still counts as visited, so the result is 1 although no byte changes.
    EXPECT_EQ(Dab(), 1.0f);
    EXPECT_TRUE(Untouched(before));

    mv.Freeze = 0;
    // The lock holds back the opacity only; colour and displacement are still painted.
    layer.LockTransparency = true;
    Dab();
    EXPECT_NE(current.Color, before.Color);
    EXPECT_GT(current.Displacement.z, 0.0f);
    EXPECT_EQ(current.Opacity, 0.5f);
}

TEST_F(TexelPaint, TwoSidedMaskBelowItsLevelPushesTheOtherWay) {
    paint::PatternImage mask;
    uint32_t black = 0xFF000000u;  // one opaque black pixel: reads 0, below the level 128
    mask.Width = mask.Height = 1;
    mask.Pixels = &black;
    paint::PenMask.Picture = &mask;
    paint::PenMask.Reference = 128;
    ui::opt::ExtrudeMaskBothSides = true;
    t.Weight = 1;
    EXPECT_EQ(paint::DrawingTexel(1, &t, 1, 1), 1.0f);
    // The mask reads 0 against the level 128, so the factor is (0 - 128) / 255 and the full depth
    // of 2.5 turns into about -1.25, pushing inwards.
    EXPECT_NEAR(current.Displacement.z, -128.0f / 255.0f * 2.5f, 1e-4f);
    mask.Pixels = nullptr;  // not the picture's to free
    mask.Width = mask.Height = 0;
}

TEST_F(TexelPaint, MaterialWithoutColourPicturePaintsOnlyInsideOneTile) {
    current.Opacity = start.Opacity = 1;
    paint::PenMaterial.StyleIndex = 1;  // its colour picture is switched off
    paint::TileControl = true;
    Dab();
    // The start colour is 0, so white in the low three bytes shows that the pen colour was
    // applied. The top byte is masked out of the comparison.
    EXPECT_EQ(current.Color & 0xFFFFFFu, 0xFFFFFFu);
    current = start;
    paint::TileControl = false;
    Dab();
    EXPECT_EQ(current.Color & 0xFFFFFFu, 0u);
    // The far border of the tile belongs to it: u = 1 counts as inside and 1.01 does not. With
    // CubeMapping on even the inside point gives 0.
    const float uv[2] = {1.0f, 0.0f}, outside[2] = {1.01f, 0.5f};
    paint::TileControl = true;
    EXPECT_EQ(paint::TileMask(uv), 1.0f);
    EXPECT_EQ(paint::TileMask(outside), 0.0f);
    paint::CubeMapping = true;
    EXPECT_EQ(paint::TileMask(uv), 0.0f);
}

TEST_F(TexelPaint, AdditiveTexelAddsOnEveryVisit) {
    paint::AdditiveTexel(1, &t, 1, 1);
    const float once = current.Displacement.z;
    EXPECT_GT(once, 0.0f);
    paint::AdditiveTexel(1, &t, 1, 1);
    // The second visit adds to the current displacement and not to the stroke start, so two equal
    // visits give exactly twice the depth.
    EXPECT_NEAR(current.Displacement.z, 2 * once, 1e-5f);
    EXPECT_GT(current.Opacity, 0.0f);
}

// One texel of a texel grid, on layer 1.
class PixelPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPaintSettings();
        // Zeroing all bytes also clears Freeze, so the texel starts out paintable.
        std::memset(static_cast<void*>(&tile), 0, sizeof tile);
        std::memset(static_cast<void*>(&current), 0, sizeof current);
        start = current;
        layer.LayerID = 1;
        t.Tile = &tile;
        t.Current = &current;
        t.Start = &start;
        // A grid texel target carries its normal directly, where the micro-vertex target reads it
        // from the vertex.
        t.Normal = cVec3(0, 0, 1);
        t.Layer = &layer;
    }
    void TearDown() override { ResetPaintSettings(); }
    scene::GridTexel tile;
    scene::TileLayerTexel current, start;
    scene::OneLayerInfo layer;
    TexelTarget t;
};

TEST_F(PixelPaint, AlphaAndSpecularBytes) {
    ui::opt::GeneralPen.ColorOpacity = 0.5f;
    ui::opt::GeneralPen.SpecularDegree = 0.5f;
    EXPECT_EQ(paint::StdPenPixel(1, &t, 1, 1), 1.0f);
    // Alpha and specular are both half of 255 but round differently. The alpha is taken as a
    // difference, 255 - 127 = 128, while the specular value is cut to 127.
    EXPECT_EQ(current.Colour >> 24, 128u);  // 255 - (255 - 127.5)
    EXPECT_EQ(current.Specular, 127);       // 127.5 truncated
    EXPECT_NEAR(current.Depth, 2.5f, 1e-5f);
    // Here a full freeze is the largest 16-bit value, where the micro-vertex uses 1.
    tile.Freeze = 65535;  // frozen pixels take no depth
    current.Depth = 0;
    paint::StdPenPixel(1, &t, 1, 1);
    EXPECT_EQ(current.Depth, 0.0f);
}

TEST_F(PixelPaint, DrawingPixelStoresNegativeSpecularAsZero) {
    current.Specular = 50;
    ui::opt::GeneralPen.SpecularDegree = -1;
    EXPECT_EQ(paint::DrawingPixel(1, &t, 1, 1), 1.0f);
    // A negative degree has no byte value, so it is stored as 0, replacing the earlier 50.
    EXPECT_EQ(current.Specular, 0);
}

TEST(PenDabCallbacks, RegisteredWithTheirTexelForms) {
    paint::RegisterPenDabCallbacks();
    paint::RegisterPenDabCallbacks();  // again: no change
    // The lookup goes from the micro-vertex operation to its grid form, so code that holds only
    // the first can still paint a texel grid.
    EXPECT_EQ(scene::FindTexelOperation(paint::DrawingTexel), paint::DrawingPixel);
    EXPECT_EQ(scene::FindTexelOperation(paint::StdPenTexel), paint::StdPenPixel);
    EXPECT_EQ(scene::FindTexelOperation(paint::AdditiveTexel), paint::AdditivePixel);
}

TEST(StrokeAccumulatorCells, LoadAndStoreRoundTrip) {
    scene::StrokeAccumulator a{};
    // Colours and the second factor go through bytes: 0.5 comes back as 128 / 255, while 0.6 is
    // exactly 153 / 255. Depth and weight are stored as they are.
    const float colour[4] = {1, 0, 0.5f, 0.75f}, factors[4] = {0.25f, 0.6f, 0, 0};
    paint::StoreStrokeAccumulator(a, colour, factors);
    EXPECT_EQ(a.Weight, 0.75f);
    EXPECT_EQ(a.Depth, 0.25f);
    float c[4], f[4];
    paint::LoadStrokeAccumulator(a, c, f);
    EXPECT_NEAR(c[0], 1, 1e-6f);
    EXPECT_NEAR(c[2], 128.0f / 255, 1e-6f);
    EXPECT_NEAR(f[1], 153.0f / 255, 1e-6f);
    EXPECT_EQ(f[0], 0.25f);
    // The coverage comes back, not the specular factor: a texel a dab only
    // grazed stays grazed when a later part of the stroke visits it.
    EXPECT_EQ(c[3], 0.75f);
    const float grazed[4] = {1, 1, 1, 0.05f}, fullSpecular[4] = {0, 1, 0, 0};
    paint::StoreStrokeAccumulator(a, grazed, fullSpecular);
    paint::LoadStrokeAccumulator(a, c, f);
    EXPECT_NEAR(c[3], 0.05f, 1e-6f);
    EXPECT_NEAR(f[1], 1.0f, 1e-6f);
    cVec3 out;
    // The product is both written to the output argument and returned.
    EXPECT_EQ(paint::Vec3MulComponents(cVec3(1, 2, 3), out, cVec3(4, 5, 6)), cVec3(4, 10, 18));
}

// ---- modulation

class Modulation : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPaintSettings();
        paint::ModulationCache.Clear();
        // With the cache off each call is computed anew, which the mode tests need because they
        // ask for the same texel again and again.
        paint::ModulationCache.InUse = false;
        mv = scene::PatchMicroVertex{};
        mv.Normal = cVec3(0, 0, 1);
        t.MicroVertex = &mv;
        t.Current = t.Start = &start;
        start = scene::LayerMicroVertex{{0, 0, 0}, 0, 0, 0};
        // The pen colour is black, so the distance to a shown colour is simply that colour's own
        // length.
        for (float& c : ui::opt::GeneralPen.Color) c = 0;
    }
    void TearDown() override {
        paint::DependenceMode = 0;
        paint::CavityScale = 1;
        paint::ModulationCache.Clear();
        paint::ModulationCache.InUse = false;
        ResetPaintSettings();
        // ResetPaintSettings does not touch the pen colour, which SetUp set to black, so it is put
        // back here.
        ui::opt::GeneralPen.Color[0] = 0.25f, ui::opt::GeneralPen.Color[1] = 0.8f, ui::opt::GeneralPen.Color[2] = 0.25f;
        ui::opt::GeneralPen.Color[3] = 1;
        // The cavity test points this at a scene on its own stack, so it has to be moved back to
        // the lasting one.
        scene::CurrentPaintScene = &scene::AppScene;
    }
    // PaintModulation changes the opacity in place; the value it had before the call is the
    // default argument 1 unless a test passes another.
    float Modulate(int mode, uint32_t shown, float opacity = 1) {
        paint::DependenceMode = mode;
        mv.Color = shown;
        paint::PaintModulation(&opacity, t);
        return opacity;
    }
    scene::PatchMicroVertex mv;
    scene::LayerMicroVertex start;
    PaintTarget t;
};

TEST_F(Modulation, ColourModes) {
    EXPECT_EQ(Modulate(1, 0x00800000u), 0.0f);         // red 128 at the level 128
    // Mode 1 follows (red - 128) / 128, so red 0 gives -1. Mode 2 below has the opposite sign: the
    // factor is 1 and the opacity of 0.5 stays.
    EXPECT_EQ(Modulate(1, 0x00000000u), -1.0f);        // red 0: not clamped
    EXPECT_NEAR(Modulate(2, 0x00000000u, 0.5f), 0.5f, 1e-6f);
    // Blue 0x81 is 129, which against black is exactly the distance where the curve falls to 1 /
    // e. Mode 10 is the complement, about 0.632.
    EXPECT_NEAR(Modulate(9, 0x00000081u), std::exp(-1.0f), 1e-6f);  // distance 129
    EXPECT_NEAR(Modulate(10, 0x00000081u), 1 - std::exp(-1.0f), 1e-6f);
    start.Opacity = 0.25f;
    // Mode 11 scales by what the stroke start leaves uncovered: 1 - 0.25 = 0.75.
    EXPECT_NEAR(Modulate(11, 0), 0.75f, 1e-6f);
    t.Start = nullptr;  // no stroke-start copy
    EXPECT_EQ(Modulate(11, 0, 0.5f), 0.5f);
    EXPECT_EQ(Modulate(12, 0, 0.5f), 0.0f);
    EXPECT_EQ(Modulate(13, 0, 0.5f), 1.0f);
}

TEST_F(Modulation, HeightAndCavityModes) {
    start.Displacement = cVec3(0, 0, 1.5f);
    EXPECT_NEAR(Modulate(12, 0), 0.5f, 1e-4f);  // 1.5 of a height scale of 3
    EXPECT_NEAR(Modulate(13, 0), 0.5f, 1e-4f);

    // A low bump at the centre of a flat patch: a ridge, negative cavity.
    scene::PaintScene s;
    scene_testing::BuildPatchedGrid(s, 1, 9, 9);
    // Row 4, column 4 of the 9 x 9 vertices, index 40, is the centre, so it has neighbours on all
    // sides.
    s.Faces[0].MicroVertices[4 * 9 + 4].Position.z = 0.02f;
    s.DisplayScale = 1;
    scene::CurrentPaintScene = &s;
    const float q = s.CavityAt(0, 4, 4);
    ASSERT_LT(q, 0.0f);
    t.Face = 0, t.Column = 4, t.Row = 4;
    t.MicroVertex = &s.Faces[0].MicroVertices[4 * 9 + 4];
    paint::CavityScale = 2;
    float o = 1;
    paint::DependenceMode = 15;
    paint::PaintModulation(&o, t);
    // The factor is 4 / 3 times the CavityScale of 2. The minus sign makes the negative cavity of
    // a ridge raise the opacity, so this mode paints ridges and mode 14 leaves them out.
    EXPECT_NEAR(o, -8.0f / 3.0f * q, 1e-5f);
    o = 1;
    paint::DependenceMode = 14;
    paint::PaintModulation(&o, t);
    EXPECT_EQ(o, 0.0f);  // 4/3 q, clamped at 0
}

TEST_F(Modulation, TheCacheKeepsTheFirstResultOfARun) {
    // The cache is in use while this object lives, and that spans the whole test.
    paint::ModulationRun run;
    EXPECT_NEAR(Modulate(9, 0x00000081u, 1), std::exp(-1.0f), 1e-6f);
    // The texel is already in the cache, so the first result of about 0.368 comes back although
    // the new opacity would give 0.092.
    EXPECT_NEAR(Modulate(9, 0x00000081u, 0.25f), std::exp(-1.0f), 1e-6f);
    t.Column = 1;
    // Another column is another key, so this one is computed, and the cache then holds two
    // entries.
    EXPECT_NEAR(Modulate(9, 0x00000081u, 0.25f), 0.25f * std::exp(-1.0f), 1e-6f);
    EXPECT_EQ(paint::ModulationCache.Count(), 2);
}

TEST_F(Modulation, TheCacheTakesParallelTexels) {
    paint::ModulationRun run;
    paint::DependenceMode = 9;
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k, this] {
            // Each thread moves its own copy of the target, so the cache is the only thing they
            // write to together.
            PaintTarget mine = t;
            for (int i = 0; i < 2000; ++i) {
                mine.Face = k;
                // Columns 0 to 99 and rows 0 to 19 give 2000 different keys for each face, and
                // each thread has a face of its own. A lost insertion would therefore show in the
                // count.
                mine.Column = i % 100;
                mine.Row = i / 100;
                float o = 1;
                paint::PaintModulation(&o, mine);
            }
        });
    // All threads have to be finished before the entries are counted.
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(paint::ModulationCache.Count(), 4 * 2000);
    paint::ModulationCache.Clear();
    EXPECT_EQ(paint::ModulationCache.Count(), 0);
}

// ---- whole-stroke sampling

class StrokeSampling : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPaintSettings();
        // The dab list is global, so dabs and flags from another test would add to the samples
        // here.
        paint::DabList.Clear();
        paint::DabList.ToolFlag = 0;
        paint::DabList.MaskShapeSet = 0;
    }
    void TearDown() override {
        paint::DabList.Clear();
        paint::DabList.ToolFlag = 0;
        paint::DabList.MaskShapeSet = 0;
    }
    static paint::BrushDab DabAt(cVec3 centre, float radius) {
        paint::BrushDab d;
        d.Center = centre;
        d.Radius = radius;
        // With green and blue at 0 the dab is pure red, so a test can tell its colour from the
        // white of the mask shape.
        d.Color[1] = d.Color[2] = 0;
        return d;
    }
};

TEST_F(StrokeSampling, OneDabAtItsCentre) {
    float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
    paint::DabList.StrokeListSample(cVec3(0, 0, 0), colour, factors);  // empty: unchanged
    EXPECT_EQ(colour[3], 0.0f);
    paint::DabList.AddDab(DabAt(cVec3(0, 0, 0), 1));
    paint::DabList.StrokeListSample(cVec3(0, 0, 0), colour, factors);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[1], 0);
    EXPECT_FLOAT_EQ(colour[3], 1);
    float c2[4] = {0, 0, 0, 0}, f2[4] = {0, 0, 0, 0};
    paint::DabList.StrokeListColorDepth(cVec3(0, 0, 0), c2, f2);
    paint::DabList.StrokeListColorDepth(cVec3(0, 0, 0), c2, f2);
    // The sampler adds to what the caller passes in, so two calls on the same arrays double the
    // coverage. Fresh arrays are needed for each independent sample.
    EXPECT_FLOAT_EQ(c2[3], 2);
    float c3[4] = {0, 0, 0, 0};
    paint::DabList.StrokeListColor(cVec3(2, 0, 0), c3);  // out of reach
    EXPECT_EQ(c3[3], 0.0f);
    paint::DabList.MaskShapeSet = 1;
    // With a mask shape set the point gets white and full depth although it is far outside the
    // only dab.
    paint::DabList.StrokeListSample(cVec3(5, 5, 5), colour, factors);
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(factors[0], 1.0f);
    EXPECT_EQ(factors[2], 0.0f);
}

TEST_F(StrokeSampling, SegmentsOfNestedSpheresReachTheLargerOne) {
    cVec3 o;
    float t = -1;
    // The centres are 1 apart and the radii differ by 2, so the smaller sphere lies wholly inside
    // the larger one. The parameter goes to the end of the larger, 1, and the offset is taken from
    // its centre.
    paint::ClosestOnDabSegment(cVec3(0, 2.9f, 0), cVec3(1, 0, 0), cVec3(0, 0, 0), 1, 3, &o, &t);
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(o, cVec3(0, 2.9f, 0));
    paint::ClosestOnDabSegment(cVec3(5, 1, 0), cVec3(0, 0, 0), cVec3(10, 0, 0), 1, 1, &o, &t);
    // With equal radii this is the plain closest point: (5, 0, 0), halfway along, leaves the
    // offset (0, 1, 0).
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_EQ(o, cVec3(0, 1, 0));

    paint::DabList.AddDab(DabAt(cVec3(0, 0, 0), 3));  // the previous dab
    paint::DabList.AddDab(DabAt(cVec3(1, 0, 0), 1));
    paint::DabList.ToolFlag = 1;
    float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
    // The point is about 3.07 from the newer dab, whose radius is 1, so only the sweep back to the
    // earlier dab can reach it.
    paint::DabList.StrokeListSample(cVec3(0, 2.9f, 0), colour, factors);  // reach 3
    EXPECT_GT(colour[3], 0.0f);
    EXPECT_FLOAT_EQ(colour[0], 1);
}


// By segments the falloff of the whole-stroke sample runs over the reach of
// the sweep (3 here, the larger sphere holds the point), the 2D colour
// sampler's over the dab's own radius (1). Falloff 0.5: curve (1 - x)^4.
TEST_F(StrokeSampling, SegmentFalloffArgumentPerSampler) {
    ui::opt::GeneralPen.Falloff = 0.5f;
    paint::DabList.AddDab(DabAt(cVec3(0, 0, 0), 3));
    paint::DabList.AddDab(DabAt(cVec3(1, 0, 0), 1));
    paint::DabList.ToolFlag = 1;
    const cVec3 p(0, 0.6f, 0);
    float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
    paint::DabList.StrokeListSample(p, colour, factors);
    // The curve takes the squared ratio: 0.96 to the fourth power is about 0.85. The colour
    // sampler below gets 0.64 to the fourth, about 0.17, at the same point.
    EXPECT_NEAR(colour[3], std::pow(1 - 0.04f, 4.0f), 1e-5f);  // (0.6 / 3)^2
    float c2[4] = {0, 0, 0, 0};
    paint::DabList.StrokeListColor(p, c2);
    EXPECT_NEAR(c2[3], std::pow(1 - 0.36f, 4.0f), 1e-5f);  // (0.6 / 1)^2
}

}  // namespace
