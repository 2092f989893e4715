// The click fill and the magic wand: the region weights, the region grown
// over face patches and over a texel store, the writes, the undo step, the
// pen values around a press, the gradient factor and the freeze writers.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/services/ring_offsets.h"
#include "io/exchange/expand_surface.h"
#include "paint/layers/layers.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_patterns.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"

namespace {

using comms::cVec3;
using paint::FillTool;
using scene::PaintScene;

// The class-wide fill settings a test changes, put back afterwards.
struct SavedFill {
    // The values are read when the object is constructed, so it has to exist before the test
    // changes a setting. Globals not listed here, such as SmoothDegree, UseCurrentColor or
    // DependenceMode, have to be put back by the test that changes them.
    bool useColorDiff = FillTool::UseColorDiff, linesMode = FillTool::LinesMode, smooth = FillTool::FillWithSmooth;
    bool distortColor = FillTool::DistortColor, other = FillTool::UseInOtherTools;
    float colorDiff = FillTool::ColorDiff, freezeDegree = FillTool::FreezeDegree, shift = FillTool::ColorShift;
    int gradientType = FillTool::GradientType, gradientShape = FillTool::GradientShape;
    int distortion = FillTool::DistortionType;
    paint::GradientHandlePair handles = paint::GradientHandles;
    ~SavedFill() {
        FillTool::UseColorDiff = useColorDiff;
        FillTool::LinesMode = linesMode;
        FillTool::FillWithSmooth = smooth;
        FillTool::DistortColor = distortColor;
        FillTool::UseInOtherTools = other;
        FillTool::ColorDiff = colorDiff;
        FillTool::FreezeDegree = freezeDegree;
        FillTool::ColorShift = shift;
        FillTool::GradientType = gradientType;
        FillTool::GradientShape = gradientShape;
        FillTool::DistortionType = distortion;
        paint::GradientHandles = handles;
    }
};

// Dark and light differ by 112, 160 and 192 in their three colour bytes, far beyond the tolerance
// of 32 used below, so a region limited by colour can't cross from one to the other.
constexpr uint32_t kDark = 0xFF204060u;
constexpr uint32_t kLight = 0xFFE0E0D0u;

// The rows follow weight = 4 x (base - freeze) x (1 - distance / tolerance), clamped to 0..1, with
// a base of 0.7, or 0.9 in freeze mode. Freeze 0.44 gives 4 x 0.26 = 1.04, cut to 1, and a
// distance of 24 at tolerance 32 gives 4 x 0.7 x 0.25 = 0.7.
TEST(FillWeights, ColourDistanceFreezeAndWand) {
    // The reference colour is kDark as floats, lowest byte first.
    const float ref[4] = {0x60, 0x40, 0x20, 0xFF};
    struct Case {
        uint32_t colour;
        float freeze, tolerance;
        bool wand, freezeMode;
        float weight;
    } cases[] = {
        {kDark, 0.0f, 32, false, false, 1.0f},     // 4 x 0.7 clamps to 1
        {kDark, 0.44f, 10000, false, false, 1.0f},  // still full weight
        {kDark, 0.6f, 10000, false, false, 4 * 0.1f * (1 - 0.0f)},
        {kDark, 0.7f, 10000, false, false, 0.0f},   // frozen areas bound the region
        {kDark, 0.8f, 10000, false, true, 4 * 0.1f},  // freeze mode: base 0.9
        {kDark, 0.9f, 10000, false, true, 0.0f},
        {kDark, 0.95f, 32, true, false, 1.0f},      // the wand ignores freeze
        {0xFF204080u, 0.0f, 32, false, false, 0.0f},  // distance 32 = tolerance
        {0xFF204070u, 0.0f, 32, false, false, 1.0f},  // distance 16: 4 x 0.7 x 0.5
        {0xFF204078u, 0.0f, 32, false, false, 4 * 0.7f * 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(io::FillColorWeight(ref, c.colour, c.freeze, c.tolerance, c.wand, c.freezeMode), c.weight, 1e-4)
            << std::hex << c.colour << " freeze " << c.freeze;
}

TEST(FillGradient, FactorTable) {
    SavedFill saved;
    paint::GradientHandlePair& h = paint::GradientHandles;
    h.First = cVec3(0, 0, 0);
    h.Second = cVec3(10, 0, 0);
    // Length is a field of its own, not worked out from the handles, so it has to be set to match
    // their distance of 10.
    h.Length = 10;
    struct Case {
        // Shape 1 falls off with the distance from the first handle: 5 of 10 gives 1 - 0.25 x 2.25
        // = 0.4375, and 10 or more gives 0. Shape 0 falls linearly along the line between the
        // handles and ignores the offset to the side, so (7.5, 1, 0) gives 1 - 0.75 = 0.25.
        int shape;
        cVec3 p;
        float q;
    } cases[] = {
        {1, cVec3(0, 0, 0), 1.0f},
        {1, cVec3(5, 0, 0), 1 - 0.25f * 1.5f * 1.5f},
        {1, cVec3(0, 10, 0), 0.0f},
        {1, cVec3(20, 0, 0), 0.0f},
        {0, cVec3(0, 3, 0), 1.0f},    // at the first handle
        {0, cVec3(10, 0, 0), 0.0f},   // at the second
        {0, cVec3(7.5f, 1, 0), 0.25f},
        {0, cVec3(-5, 0, 0), 1.0f},   // beyond the first: clamped
        {0, cVec3(15, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        FillTool::GradientShape = c.shape;
        EXPECT_NEAR(paint::GradientFactor(c.p), c.q, 1e-5) << c.shape << " " << c.p.x << "," << c.p.y;
    }
    // Coincident handles: never NaN.
    h.Second = h.First;
    h.Length = 0;
    FillTool::GradientShape = 1;
    // With no length to divide by, shape 1 answers full strength and shape 0 the middle value,
    // even for a point 3 units away.
    EXPECT_FLOAT_EQ(paint::GradientFactor(cVec3(3, 0, 0)), 1.0f);
    FillTool::GradientShape = 0;
    EXPECT_FLOAT_EQ(paint::GradientFactor(cVec3(3, 0, 0)), 0.5f);
    FillTool::LinesMode = true;
    FillTool::DistortionType = 0;
    // The handles still coincide here, so the taper of the pattern space has to come out as 0
    // without a division by their zero distance.
    paint::SetupPatternSpace(true);
    EXPECT_EQ(paint::PatternSpace.Taper, 0.0f);
}

TEST(FillModifier, ColourRampEnds) {
    SavedFill saved;
    paint::FillModificator m;
    FillTool::DistortionType = 0;
    FillTool::DistortColor = true;
    // Together with DistortColor this makes the modifier take its colours from the ramp between
    // COLOR1 and COLOR2 instead of the current colour.
    paint::UseCurrentColor = false;
    m.Prepare();
    struct Case {
        // The shift at its two ends outweighs the pattern value v, which is passed in the fourth
        // component: -1 gives pure COLOR1 at 0.2, and +1 pure COLOR2 at 0.7.
        float shift, v;
        uint32_t ramp;
    } cases[] = {{-1, 0.2f, FillTool::COLOR1}, {1, 0.7f, FillTool::COLOR2}};
    for (const Case& c : cases) {
        FillTool::ColorShift = c.shift;
        comms::cVec3 colour(255, 255, 255);
        float opacity = 1;
        m.ModifyColor(colour, opacity, comms::cVec4(1, 1, 1, c.v));
        float expect[4];
        paint::UnpackColor(c.ramp, expect);
        EXPECT_NEAR(colour.x, expect[0], 0.01f);
        EXPECT_NEAR(colour.y, expect[1], 0.01f);
        EXPECT_NEAR(colour.z, expect[2], 0.01f);
    }
    // SavedFill doesn't hold this flag, so it is set back here.
    paint::UseCurrentColor = true;
}

// ---- freeze writers of dabs

TEST(FillFreezeWriters, FootprintAndDegree) {
    SavedFill saved;
    FillTool::LinesMode = false;
    FillTool::FreezeDegree = 0.5f;
    // Without a modifier and with LinesMode off, the freeze written depends just on the pen
    // position, the degree 0.5 and the freeze already there.
    paint::ActiveFillModificator = nullptr;
    scene::PatchMicroVertex mv{};
    paint::PaintTarget p;
    p.MicroVertex = &mv;
    struct PointCase {
        // The returned weight is 1 - r, with r the distance of (u, v) from the centre: 0.6 gives
        // 0.4. The freeze written there could be no more than the degree 0.5, so the 0.7 already
        // present stays. A negative freeze counts as smaller and is overwritten.
        float u, v, before, after, result;
    } points[] = {
        {1, 0, 0.2f, 0.2f, 0.0f},     // r = 1: untouched
        {0, 0, 0.2f, 0.5f, 1.0f},
        {0.6f, 0, 0.7f, 0.7f, 0.4f},  // keeps the larger freeze
        {0, 0, -1.0f, 0.5f, 1.0f},
    };
    for (const PointCase& c : points) {
        mv.Freeze = c.before;
        p.PenX = c.u;
        p.PenY = c.v;
        EXPECT_NEAR(paint::FillPointFreeze(1, &p, 2, 2), c.result, 1e-5) << c.u;
        EXPECT_FLOAT_EQ(mv.Freeze, c.after) << c.u;
    }
    scene::GridTexel g{};
    paint::TexelTarget t;
    t.Tile = &g;
    struct TexelCase {
        // The weight is 1 - |u| - |v|, so (0.25, 0) gives 0.75. The stored freeze takes it once,
        // 0.75 x 0.5 x 65535 cut to 24575, while the returned value is its square, 0.5625. At the
        // centre 0.5 x 65535 is cut to 32767.
        float u, v;
        uint16_t before, after;
        float result;
    } texels[] = {
        {0.5f, 0.5f, 100, 100, 0.0f},  // diamond weight 0
        {0, 0, 100, 32767, 1.0f},
        {0.25f, 0, 100, uint16_t(0.75f * 0.5f * 65535), 0.75f * 0.75f},
    };
    for (const TexelCase& c : texels) {
        g.Freeze = c.before;
        t.PenX = c.u;
        t.PenY = c.v;
        EXPECT_NEAR(paint::FillTexelFreeze(1, &t, 1, 1), c.result, 1e-5) << c.u;
        EXPECT_EQ(g.Freeze, c.after) << c.u;
    }
}

// ---- the press on a 2 x 2 grid of faces with 4 x 4 points each: faces 0
// and 3 (diagonal, so not joined by an edge) dark, faces 1 and 2 light.

class FillPress : public paint_testing::ToolTest {
protected:
    std::string folder;
    // Made in SetUp and released when the fixture is destroyed, which is after TearDown, so the
    // fill settings are the last thing to be put back.
    std::unique_ptr<SavedFill> saved;
    bool savedChannels[4];
    float savedColour[4];

    // The temporary folder becomes the user data folder before anything can be saved. The undo
    // makers are freed and the store replaced by an empty one before registering, so that nothing
    // from an earlier test is still in them when the scene is built.
    void SetUp() override {
        ToolTest::SetUp();
        saved = std::make_unique<SavedFill>();
        folder = testing_support::MakeTempDir("fillpress");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::RegisterPaintSceneClasses();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        Build(2, 4);
        std::memcpy(savedChannels, ui::opt::EnableChannels, sizeof savedChannels);
        // Channel 1 alone is on, which makes the fill write colour. Channel 0 is the depth, which
        // the last test turns on for itself.
        const bool channels[4] = {false, true, false, false};
        std::memcpy(ui::opt::EnableChannels, channels, sizeof channels);
        std::memcpy(savedColour, paint::CurrentColor, sizeof savedColour);
        // Times 255 this is 51, 102 and 153. The first component goes into the lowest byte, which
        // gives the 0x996633 the tests expect.
        const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        std::memcpy(paint::CurrentColor, colour, sizeof colour);
        FillTool::UseColorDiff = true;
        FillTool::ColorDiff = 32;
        FillTool::LinesMode = false;
        FillTool::DistortionType = 0;
        FillTool::FreezeDegree = 1;
        // The tools are shared by the whole program. A handle pick left pending would make the
        // next press return without filling.
        paint::GetFillTool().pickState = 0;
        paint::GetMagicWand().pickState = 0;
        ClickAt(0, cVec3(0.4f, 0.4f, 0));
    }
    // The scene is emptied before the undo makers and the store go. The folder is removed once it
    // is no longer the user data folder, and the base fixture comes last because it was set up
    // first.
    void TearDown() override {
        std::memcpy(ui::opt::EnableChannels, savedChannels, sizeof savedChannels);
        std::memcpy(paint::CurrentColor, savedColour, sizeof savedColour);
            scene::AppScene.Clear(false);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    // n x n faces of side x side points; the layer gives the displayed
    // colours: faces 0 and n * n - 1 dark, the others light.
    static void Build(int n, int side) {
        // Clears the scene first, so a derived fixture may call this again to replace the grid.
        // With n = 1 the single face is both first and last, hence dark.
        PaintScene& s = scene::AppScene;
        s.Clear(false);
        scene_testing::BuildPatchedGrid(s, n, side, side);
        s.DisplayScale = 1;
        paint::AddLayer(s, true, -1, 0);
        for (int f = 0; f < n * n; ++f) {
            scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
            for (int i = 0; i < side * side; ++i) {
                b->Data[i].Color = (f == 0 || f == n * n - 1) ? kDark : kLight;
                b->Data[i].Opacity = 1;
            }
            // Carries the layer data over into the displayed colours. A test that edits the layer
            // data itself has to do the same before it presses.
            paint::CompositeFaceLayers(s, f);
        }
    }
    // This just places the pick that the next press takes its seed from. A face of -1 stands for a
    // click that hit no face.
    static void ClickAt(int face, cVec3 p) {
        scene::AppScene.PenHit.Face = face;
        scene::AppScene.PenHit.Point = p;
    }
    // The three colour bytes face f's point i holds in the current layer, or
    // 0 without a block.
    static uint32_t LayerColour(int f, int i) {
        // The top byte is masked off, so the comparisons in the tests look at the colour alone.
        scene::FaceLayerBlock* b = scene::AppScene.Faces[f].FindLayerBlock(scene::AppScene.CurrentLayerId);
        return b && b->Data ? b->Data[i].Color & 0xFFFFFFu : 0;
    }
    static float Freeze(int f, int i) { return scene::AppScene.Faces[f].MicroVertices[i].Freeze; }
    // Writes 16 points for each face, which fits the grid of 4 x 4 points from SetUp and no
    // smaller one.
    static void SetFreeze(float v) {
        for (scene::FacePatch& f : scene::AppScene.Faces)
            for (int i = 0; i < 16; ++i) f.MicroVertices[i].Freeze = v;
    }
};

// A snapshot of the pen and stroke globals that a press or a dab may change while it works. Taken
// before and after, the two must be equal, whichever way the tool returned.
struct PenValues {
    float radius, dab, colour[4], depth;
    int strokeMode, penIndex;
    bool facing, fade, other;
    static PenValues Now() {
        PenValues v{};
        v.radius = ui::opt::GeneralPen.PenRadius;
        v.dab = paint::Stroke.Radius;
        std::memcpy(v.colour, paint::CurrentColor, sizeof v.colour);
        v.depth = ui::opt::GeneralPen.DeepDegree;
        v.strokeMode = paint::StrokeMode;
        v.penIndex = paint::CurrentPenIndex;
        v.facing = paint::Stroke.CullBackfaces;
        v.fade = paint::FadeOnEdge;
        v.other = FillTool::UseInOtherTools;
        return v;
    }
    // The floats are compared exactly: a value that was saved and put back has gone through no
    // arithmetic, so a tolerance would just hide a mistake.
    bool operator==(const PenValues& o) const {
        return radius == o.radius && dab == o.dab && std::memcmp(colour, o.colour, sizeof colour) == 0 &&
               depth == o.depth && strokeMode == o.strokeMode && penIndex == o.penIndex && facing == o.facing &&
               fade == o.fade && other == o.other;
    }
};

TEST_F(FillPress, FillsTheSeedPatchOnlyAndUndoesInOneStep) {
    const int before = scene::UndoStore().cursor;
    // The two arguments are the Shift and Ctrl keys.
    EXPECT_TRUE(paint::GetFillTool().Press(false, false));
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(LayerColour(0, i), expect) << i;
    // Face 3 is as dark as the seed but touches face 0 at a corner, so the region, which grows
    // across edges, doesn't reach it.
    for (int f = 1; f < 4; ++f)
        for (int i = 0; i < 16; ++i) EXPECT_NE(LayerColour(f, i), expect) << f << " " << i;
    // The sixteen written points make a single undo step, so one UndoStep takes the whole fill
    // back.
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    scene::UndoStep();
    for (int i = 0; i < 16; ++i) EXPECT_NE(LayerColour(0, i), expect) << i;
}

TEST_F(FillPress, PenValuesComeBackOnEveryPath) {
    // Recognisable values, so that a press which left its own radius or mode behind would show in
    // the comparison.
    paint::StrokeMode = 0;
    paint::Stroke.Radius = 3;
    ui::opt::GeneralPen.PenRadius = 11;
    const PenValues before = PenValues::Now();
    struct Path {
        const char* name;
        void (*prepare)();
        // The expected return value. A click that finds nothing to fill still counts as handled; a
        // press that belongs to the gradient handles returns false.
        bool handled;
    } paths[] = {
        {"fill", [] {}, true},
        {"no face", [] { ClickAt(-1, cVec3(50, 50, 0)); }, true},
        {"hidden layer",
         [] { scene::AppScene.GetLayerById(scene::AppScene.CurrentLayerId)->Visible = false; }, true},
        {"handle pick", [] { paint::GetFillTool().pickState = 1; }, false},
        {"the press that placed a handle", [] { paint::GetFillTool().pickPress = true; }, false},
        {"gradient", [] {
             FillTool::LinesMode = true;
             FillTool::GradientType = 0;
             paint::GradientHandles.First = cVec3(0, 0, 0);
             paint::GradientHandles.Second = cVec3(2, 0, 0);
         }, true},
    };
    for (const Path& p : paths) {
        p.prepare();
        EXPECT_EQ(paint::GetFillTool().Press(false, false), p.handled) << p.name;
        EXPECT_TRUE(PenValues::Now() == before) << p.name;
        // Undoes what any row may have prepared, so the rows don't depend on one another or on
        // their order.
        scene::AppScene.GetLayerById(scene::AppScene.CurrentLayerId)->Visible = true;
        paint::GetFillTool().pickState = 0;
        paint::GetFillTool().pickPress = false;
        FillTool::LinesMode = false;
        ClickAt(0, cVec3(0.4f, 0.4f, 0));
    }
}

TEST_F(FillPress, ShiftSmoothsTowardTheNeighbourhood) {
    // Without the colour limit the light point set next belongs to the region as well. With it,
    // the point would be left out and not smoothed.
    FillTool::UseColorDiff = false;
    PaintScene& s = scene::AppScene;
    // Index 10 is column 2 of row 2 in a face four points wide.
    s.Faces[0].FindLayerBlock(0)->Data[10].Color = kLight;
    paint::CompositeFaceLayers(s, 0);
    const float degree = paint::SmoothDegree;
    paint::SmoothDegree = 1;
    EXPECT_TRUE(paint::GetFillTool().Press(true, false));
    paint::SmoothDegree = degree;
    // Point (2, 2): the mean of the 21 points within dx^2 + dy^2 < 6, itself
    // and the six across the borders into the light faces 1 and 2 included.
    const float blue = (14.0f * 0x60 + 7.0f * 0xD0) / 21.0f;
    EXPECT_NEAR(float(s.Faces[0].FindLayerBlock(0)->Data[10].Color & 0xFF), blue, 1.0f);
    // Point (0, 0) has a squared distance of 4 + 4 = 8 to the light one, beyond the limit of 6.
    EXPECT_EQ(s.Faces[0].FindLayerBlock(0)->Data[0].Color & 0xFF, 0x60u);  // far from it: unchanged
}

TEST_F(FillPress, ADabPutsThePenBack) {
    ui::opt::GeneralPen.PenRadius = 11;
    paint::StrokeMode = 0;
    const PenValues before = PenValues::Now();
    // Both ways of dabbing are covered, the plain one and the one that writes freeze, since each
    // has to restore the pen.
    for (const bool freeze : {false, true}) {
        paint::GetFillTool().FillWithFreeze = freeze;
        paint::GetFillTool().DoDab(10, 10, 20, 20);
        EXPECT_TRUE(PenValues::Now() == before) << freeze;
    }
    paint::GetFillTool().FillWithFreeze = false;
}

TEST_F(FillPress, HiddenLayerOrSeedFaceWritesNothing) {
    for (const bool layer : {true, false}) {
        // The first round hides the layer and the second the face under the click. The press still
        // counts as handled, but the colour stays as it was.
        if (layer) scene::AppScene.GetLayerById(scene::AppScene.CurrentLayerId)->Visible = false;
        else scene::AppScene.Faces[0].Visible = 0;
        EXPECT_TRUE(paint::GetFillTool().Press(false, false)) << layer;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(LayerColour(0, i), kDark & 0xFFFFFFu) << layer << " " << i;
        // Both are shown again whichever was hidden, so the second round tests the face alone.
        scene::AppScene.GetLayerById(scene::AppScene.CurrentLayerId)->Visible = true;
        scene::AppScene.Faces[0].Visible = 1;
    }
}

TEST_F(FillPress, WandReplacesAddsAndSubtracts) {
    paint::MagicWand& wand = paint::GetMagicWand();
    struct Case {
        const char* name;
        float start;
        // With a freeze degree of 1, a plain press sets the region to 1 and clears the rest. Shift
        // sets the region and keeps the rest at 0.3. Ctrl takes 1 from 0.3, which stops at 0, and
        // keeps the rest.
        bool shift, ctrl;
        float seedFace, otherFace;
    } cases[] = {
        {"replace", 0.3f, false, false, 1.0f, 0.0f},
        {"add", 0.3f, true, false, 1.0f, 0.3f},
        {"subtract", 0.3f, false, true, 0.0f, 0.3f},
    };
    for (const Case& c : cases) {
        // Each row starts from the same freeze on every point; otherwise the result of one row
        // would be the start of the next.
        SetFreeze(c.start);
        EXPECT_TRUE(wand.Press(c.shift, c.ctrl)) << c.name;
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(Freeze(0, i), c.seedFace, 1e-5) << c.name << " " << i;
            EXPECT_NEAR(Freeze(3, i), c.otherFace, 1e-5) << c.name << " " << i;
        }
    }
    // An excluded point keeps its mark.
    SetFreeze(0.0f);
    // A freeze of -1 marks a point as excluded. The wand must not turn it into an ordinary value,
    // while its neighbour, point 4, is frozen as usual.
    scene::AppScene.Faces[0].MicroVertices[5].Freeze = -1;
    wand.Press(true, false);
    EXPECT_EQ(Freeze(0, 5), -1.0f);
    EXPECT_EQ(Freeze(0, 4), 1.0f);
}

// Clicked in the 2D texture view the region keeps to the clicked UV island;
// in the 3D view it goes on across the seam where the colour does.
TEST_F(FillPress, InTheTextureViewTheRegionKeepsToTheClickedIsland) {
    PaintScene& s = scene::AppScene;
    for (int f = 0; f < 4; ++f) {
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
        // With the four faces in one colour, the colour limit can't stop the region and the seam
        // alone decides.
        for (int i = 0; i < 16; ++i) b->Data[i].Color = kDark;
        paint::CompositeFaceLayers(s, f);
    }
    // Faces 0 | 1 and 2 | 3 share the corner records of their common edge;
    // between the rows lies a texture seam.
    const int loops[4][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {8, 9, 10, 11}, {9, 13, 14, 10}};
    // Faces 0 and 1 share the records 1 and 2, faces 2 and 3 the records 9 and 10, and no record
    // occurs in both rows. That absence is what makes the seam.
    s.FaceCorners.Reset();
    for (int f = 0; f < 4; ++f) {
        for (int k = 0; k < 4; ++k) s.FaceCorners.Add(f, loops[f][k]);
        // The first corner is repeated to close the loop, so each face has five records.
        s.FaceCorners.Add(f, loops[f][0]);
    }
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    struct Case {
        uint8_t textureView;
        bool filled[4];
    } cases[] = {{0, {true, true, true, true}}, {1, {true, true, false, false}}};
    for (const Case& c : cases) {
        s.PenHit.TextureHit = c.textureView;
        ASSERT_TRUE(paint::GetFillTool().Press(false, false));
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(LayerColour(f, i) == expect, c.filled[f]) << int(c.textureView) << " face " << f << " " << i;
        // Takes the fill back so that the second case starts from dark faces again. Face 3 is the
        // one to check, as it would be wrongly filled there.
        scene::UndoStep();
        for (int i = 0; i < 16; ++i) ASSERT_NE(LayerColour(3, i), expect);
    }
    // The pick belongs to the scene and keeps the flag, so the 3D view is set again here.
    s.PenHit.TextureHit = 0;
}

TEST_F(FillPress, WithoutTheColourLimitFrozenPointsBoundTheRegion) {
    FillTool::UseColorDiff = false;
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    // Faces 1 and 2 and column 2 of face 0 frozen beyond the fill's limit.
    for (int f = 1; f < 3; ++f)
        for (int i = 0; i < 16; ++i) scene::AppScene.Faces[f].MicroVertices[i].Freeze = 0.8f;
    // A frozen column cuts face 0 in two. Freeze 0.8 is above the limit of 0.7, so its weight is
    // 0, and column 3, though unfrozen, can't be reached from the click in the other part.
    for (int j = 0; j < 4; ++j) scene::AppScene.Faces[0].MicroVertices[j * 4 + 2].Freeze = 0.8f;
    paint::GetFillTool().Press(false, false);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(LayerColour(0, j * 4 + 0), expect) << j;
        EXPECT_NE(LayerColour(0, j * 4 + 3), expect) << j;
    }
    for (int i = 0; i < 16; ++i) EXPECT_NE(LayerColour(3, i), expect) << i;
    // Unfrozen, the light faces join the region: the colour no longer bounds it.
    SetFreeze(0.0f);
    paint::GetFillTool().Press(false, false);
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(LayerColour(f, i), expect) << f << " " << i;
}

// One face of 500 x 500 points, all dark: a region beyond the long-fill
// limit.
class FillLong : public FillPress {
protected:
    void SetUp() override {
        // The base set-up builds the small grid first. The second Build replaces it with one face
        // of 250000 points, so the click has to be placed again.
        FillPress::SetUp();
        Build(1, 500);
        ClickAt(0, cVec3(0.5f, 0.5f, 0));
    }
};

TEST_F(FillLong, AsksOnceAndNoLeavesEverythingAsItWas) {
    // The answers are the Win32 codes for No (7) and Yes (6). No comes first: it must leave the
    // freeze at 0, so that Yes starts from an untouched face.
    for (const int answer : {7, 6}) {
        int asked = 0;
        testing_support::ScriptedDialogs dialogs;
        // Counts the questions and gives this round's answer. It refers to the round's own
        // variables, which is why the dialogs object is made anew inside the loop.
        dialogs.message = [&](const win32::MessageBoxRequest&) {
            ++asked;
            return answer;
        };
        const PenValues before = PenValues::Now();
        EXPECT_TRUE(paint::GetMagicWand().Press(true, false));
        EXPECT_EQ(asked, 1) << answer;
        EXPECT_TRUE(PenValues::Now() == before) << answer;
        const float expect = answer == 6 ? 1.0f : 0.0f;
        // Samples 51 points instead of testing all of them. The step is one short of ten rows, so
        // the column changes from sample to sample as well.
        for (int i = 0; i < 250000; i += 4999) EXPECT_EQ(Freeze(0, i), expect) << answer << " " << i;
    }
}

// ---- texel mode: face 0 of a 1 x 1 grid serves a 16 x 16 texel store of
// one render target; its left half dark, its right half light.

class FillTexels : public FillPress {
protected:
    scene::MicroVertexGrid* grid = nullptr;
    void SetUp() override {
        // The base fixture has to come first, since the texel store is attached to face 0 of the
        // grid it builds and uses the layer it adds.
        FillPress::SetUp();
        grid = scene_testing::AddTexelStoreFace(scene::AppScene, 0, 16, 32, 1.0f / 32.0f);
        ASSERT_NE(grid, nullptr);
        for (int i = 0; i < 256; ++i) {
            scene::GridTexel* g = grid->TexelAt(i % 16, i / 16);
            ASSERT_NE(g, nullptr);
            // Every texel is marked as covered, so that within the store just colour and freeze
            // can bound the region.
            g->State = scene::kTexelCovered << 28;
            g->Colour = (i % 16) < 8 ? kDark : kLight;
            g->Freeze = 0;
        }
        // The store keeps a current layer of its own. It is set to the scene's, whose entry
        // LayerTexels reads back.
        grid->SetCurrentLayer(scene::AppScene.CurrentLayerId);
        ClickAt(0, cVec3(0.05f, 0.2f, 0));
    }
    // Gives 256 values even when the layer has no entry yet, with 0 for each, so the tests can
    // index the result without a check.
    std::vector<uint32_t> LayerTexels() {
        std::vector<uint32_t> out;
        scene::MicroVertexTile* tile = grid->TileAt(0, 0);
        scene::TileLayerEntry* e = tile ? tile->EntryOf(scene::AppScene.CurrentLayerId) : nullptr;
        for (int i = 0; i < 256; ++i) out.push_back(e ? e->Texels[i].Colour & 0xFFFFFFu : 0);
        return out;
    }
    // Clears the results of a fill so that a second one in the same test starts afresh. The stroke
    // snapshot, if there is one, is cleared with the layer, since it would otherwise still hold
    // data from the first fill.
    void Reset() {
        scene::MicroVertexTile* tile = grid->TileAt(0, 0);
        if (scene::TileLayerEntry* e = tile->EntryOf(scene::AppScene.CurrentLayerId))
            for (scene::TileLayerTexel& t : e->Texels) t = scene::TileLayerTexel{};
        if (tile->StrokeSnapshot)
            for (scene::TileLayerTexel& t : tile->StrokeSnapshot->Texels) t = scene::TileLayerTexel{};
    }
};

TEST_F(FillTexels, ParallelFillEqualsSerialAndKeepsToTheRegion) {
    EXPECT_TRUE(paint::GetFillTool().Press(false, false));
    // Kept for the comparison below. The serial fill must give exactly the same texels, so the
    // result may not depend on the order in which threads do their work.
    const std::vector<uint32_t> parallel = LayerTexels();
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    for (int i = 0; i < 256; ++i) {
        if (i % 16 < 8) EXPECT_EQ(parallel[size_t(i)], expect) << i;
        else EXPECT_NE(parallel[size_t(i)], expect) << i;
    }
    for (scene::GridTexel& g : grid->TileAt(0, 0)->Texels) EXPECT_EQ(g.State >> 31, 0u);  // marks cleared
    Reset();
    const bool multi = ui::opt::UseMultiCore;
    // Just this press runs on one core. The user's setting is put back before the comparison, so a
    // failing comparison can't leave it changed.
    ui::opt::UseMultiCore = false;
    paint::GetFillTool().Press(false, false);
    ui::opt::UseMultiCore = multi;
    EXPECT_EQ(LayerTexels(), parallel);
}

// With the pen following the cavity, the region's faces have their cavity
// measured in the texel store before the writes read it. Face 0 bulges (its
// corner normals lean outwards): the inverse dependence fills, the direct
// one writes nothing.
TEST_F(FillTexels, CavityDependenceMeasuresTheRegionFirst) {
    PaintScene& s = scene::AppScene;
    for (const int v : {0, 1, 3, 4}) {  // face 0's corners
        const cVec3 p = s.Vertices[v].Position;
        // The normal leans away from the centre (0.5, 0.5) of the face. The corner at (0, 0), for
        // instance, gets (-1, -1, 1) brought to unit length.
        s.Normals[v] = cVec3(2 * (p.x - 0.5f), 2 * (p.y - 0.5f), 1).Normalized();
    }
    // The stored normals are the same in every texel, so the store adds no relief and the corner
    // normals alone make the bulge.
    for (scene::GridTexel& g : grid->TileAt(0, 0)->Texels)
        g.MapNormalX = g.MapNormalY = g.DepthNormalX = g.DepthNormalY = 128;
    // The table is shared by the program and an earlier test may have built it, so it is built
    // here just when empty.
    if (app::RingOffsetTable.count == 0) app::BuildRingOffsets(app::RingOffsetTable);
    const int savedMode = paint::DependenceMode;
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    struct Case {
        // Mode 14 is the direct dependence and 15 the inverse one. The press counts as handled in
        // both cases, even where it writes nothing.
        int mode;
        bool fills;
    } cases[] = {{14, false}, {15, true}};
    for (const Case& c : cases) {
        Reset();
        paint::DependenceMode = c.mode;
        EXPECT_TRUE(paint::GetFillTool().Press(false, false));
        const std::vector<uint32_t> got = LayerTexels();
        for (int i = 0; i < 256; ++i)
            if (i % 16 < 8) EXPECT_EQ(got[size_t(i)] == expect, c.fills) << c.mode << " " << i;
    }
    paint::DependenceMode = savedMode;
}

// With the displaced view on, a texel fill has every cell mesh rebuilt and
// the cells' boxes recomputed, so that the written depth shows.
TEST_F(FillTexels, TheDisplacedViewRebuildsTheCellMeshes) {
    auto* mesh = new scene::CellDrawEntry;  // the scene owns it
    scene::AppScene.CellDrawEntries.Add(UniKey3(9, 9, 9), mesh);
    const bool saved = ui::opt::PenInterface.DisplaceObject;
    for (const bool displace : {false, true}) {
        // Set up as a finished mesh before each round, because the press with displacement on
        // changes these fields.
        mesh->Built = 1;
        mesh->Changed = 0;
        app::Flags().cellBoundsRefresh = false;
        ui::opt::PenInterface.DisplaceObject = displace;
        EXPECT_TRUE(paint::GetFillTool().Press(false, false));
        // The press just asks for the rebuild: it clears Built, sets Changed and raises the flag
        // for the boxes. With displacement off, the three stay as they were.
        EXPECT_EQ(mesh->Built, displace ? 0 : 1) << displace;
        EXPECT_EQ(mesh->Changed, displace ? 1 : 0) << displace;
        EXPECT_EQ(app::Flags().cellBoundsRefresh, displace);
    }
    ui::opt::PenInterface.DisplaceObject = saved;
    app::Flags().cellBoundsRefresh = false;
}

// A click in the texture editor with the fill current: the view's press
// hands it to the fill, which seeds at the clicked texel (the pick's u, v in
// the render target's texels; its point is the model point) and fills that
// region only; the view does not start panning.
TEST_F(FillTexels, AClickInTheTextureEditorFillsTheClickedRegion) {
    FillTool& fill = paint::GetFillTool();
    // The editor hands its press to the active tool, so the fill has to be registered and active
    // before the click.
    paint::RegisterTool(&fill, "FILL_TOOL");
    fill.active = true;
    ASSERT_EQ(paint::GetActiveTool(), &fill);
    scene::SurfacePick& hit = scene::AppScene.PenHit;
    hit.Hit = 1;
    hit.TextureHit = 1;
    hit.Face = 0;
    // The added half puts the click in the middle of the texel, so rounding can't move it to a
    // neighbour.
    hit.U = 12.5f / 32, hit.V = 3.5f / 32;                 // texel (12, 3): the light half
    // A seed taken from this point would fill the dark half instead, so the check at the end tells
    // which of the two the tool used.
    hit.Point = cVec3(12.5f / 32, 3.5f / 32, 0);            // the model point, near texel (0, 0)
    ui::TextureEditorView& view = ui::TextureEditor();
    view.Navigating = view.NavigationStarted = false;
    ui::TexturePreviewPress();
    // Noted before the view and the tool are put back. The check comes after that, so a failure
    // leaves no state behind for other tests.
    const bool panned = view.Navigating;
    view.Navigating = view.NavigationStarted = false;
    fill.active = false;
    hit.TextureHit = 0;
    EXPECT_FALSE(panned);
    const std::vector<uint32_t> got = LayerTexels();
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(got[size_t(i)] == expect, i % 16 >= 8) << i;
}

TEST_F(FillTexels, WandSubtractClampsAtZero) {
    // The degree equals 5000 steps of the 16-bit freeze. Taking them from 1000 without a clamp
    // would wrap round to 61536, nearly full freeze.
    FillTool::FreezeDegree = 5000.0f / 65535.0f;
    for (scene::GridTexel& g : grid->TileAt(0, 0)->Texels) g.Freeze = 1000;
    paint::GetMagicWand().Press(false, true);
    EXPECT_EQ(grid->TexelAt(0, 0)->Freeze, 0);
    // Column 15 lies in the light half, outside the region, and keeps its freeze.
    EXPECT_EQ(grid->TexelAt(15, 0)->Freeze, 1000);
}

}  // namespace

// ---- the voxel surface: one cell mesh of two dark triangles joined only
// through two light vertices.

class FillVoxels : public FillPress {
protected:
    // The fixture creates this object and deletes it in TearDown. The mesh below belongs to one of
    // its cells and is no longer valid after that.
    voxel::VolumeObject* volume = nullptr;
    voxel::CellMesh* mesh = nullptr;
    bool savedShow = false;
    void SetUp() override {
        FillPress::SetUp();
        savedShow = ui::ShowVoxelsInPaintRoom;
        ui::ShowVoxelsInPaintRoom = true;
        volume = new voxel::VolumeObject();
        volume->surfaceMode = 1;
        voxel::VolumeList.Add(volume);
        voxel::CurrentVolume = volume;
        // The last argument asks for the cell to be created if it doesn't exist, as is the case in
        // a new volume.
        voxel::VoxelCell* cell = volume->GetCell(0, 0, 0, true);
        ASSERT_NE(cell, nullptr);
        cell->EnsureMesh();
        mesh = cell->mesh;
        const float at[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}, {3, 2, 0}, {2, 3, 0}, {1, 1, 0}, {1.5f, 1.5f, 0}};
        for (const auto& q : at) {
            voxel::CellVertex v{{q[0], q[1], q[2]}, {0, 0, 1}, voxel::kNoLatticeEdge, 0};
            mesh->vertices.Add(v);
        }
        // The triangles 2-6-7 and 7-6-3 link the two dark ones. Vertices 2 and 3 share no edge, so
        // a way from one patch to the other has to pass the light vertex 6 or 7.
        const uint16_t tris[] = {0, 1, 2, 2, 6, 7, 7, 6, 3, 3, 4, 5};
        for (uint16_t i : tris) mesh->indices.Add(i);
        // The vertices were added directly to the array, so the box around them is given by hand.
        mesh->bounds = voxel::VolumeBox{{0, 0, 0}, {3, 3, 0}};
        // Layer -1 holds the displayed colours of the mesh: dark for the vertices of the two outer
        // triangles, light for 6 and 7.
        voxel::CellMeshLayer* result = mesh->GetLayer(-1);
        ASSERT_NE(result, nullptr);
        for (int j = 0; j < 8; ++j) result->Colors[j] = j < 6 ? kDark : kLight;
        // No face is hit, just a point near vertex 0, so the press has to find its seed on the
        // voxel surface.
        ClickAt(-1, cVec3(0.1f, 0.1f, 0));
    }
    void TearDown() override {
        // The global pointer and the list let go of the volume before it is deleted, so that
        // neither is left pointing at freed memory while the base fixture clears up.
        voxel::CurrentVolume = nullptr;
        voxel::VolumeList.NValues = 0;
        delete volume;
        ui::ShowVoxelsInPaintRoom = savedShow;
        FillPress::TearDown();
    }
    // Hides the fixture's version with face and point: here the argument is a vertex. It gives 0
    // if the layer is missing or has no colour for that vertex.
    uint32_t LayerColour(int j) {
        voxel::CellMeshLayer* e = mesh->FindLayer(scene::AppScene.CurrentLayerId);
        return e && j < e->Colors.Count() ? e->Colors[j] & 0xFFFFFFu : 0;
    }
};

TEST_F(FillVoxels, OnlyTheSeedPatchChanges) {
    const PenValues before = PenValues::Now();
    EXPECT_TRUE(paint::GetFillTool().Press(false, false));
    EXPECT_TRUE(PenValues::Now() == before);
    const uint32_t expect = (uint32_t(153) << 16) | (uint32_t(102) << 8) | 51u;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(LayerColour(j), expect) << j;
    // This covers the light vertices 6 and 7 and also the second dark triangle, which has the
    // right colour but is cut off by them.
    for (int j = 3; j < 8; ++j) EXPECT_NE(LayerColour(j), expect) << j;
}

TEST_F(FillVoxels, FreezeFillScalesTheNormalsAndTheFillToolSkipsFrozenVertices) {
    paint::GetMagicWand().Press(true, false);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(mesh->vertices[j].freeze, 65535) << j;
        // The stored normal carries the freeze in its length: a fully frozen vertex has one 2 long
        // instead of 1. Code that needs the direction alone has to normalise it first.
        const float* n = mesh->vertices[j].normal;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 2.0f, 1e-4) << j;
    }
    for (int j = 3; j < 8; ++j) EXPECT_EQ(mesh->vertices[j].freeze, 0) << j;
    // Fully frozen vertices are no candidates of the fill tool: nothing written.
    const uint32_t before = LayerColour(0);
    paint::GetFillTool().Press(false, false);
    EXPECT_EQ(LayerColour(0), before);
}

TEST_F(FillPress, StoreFileRoundTripAndUnknownTags) {
    FillTool& tool = paint::GetFillTool();
    const std::string path = folder + "/a.fill";
    // An unusual value, changed to 5 before loading, so that the 77 found at the end must come
    // from the file.
    FillTool::ColorDiff = 77;
    tool.SaveStoreFile(path.c_str());
    std::string text = testing_support::ReadFile(path);
    ASSERT_NE(text.find("ColorDiff"), std::string::npos);
    const size_t end = text.rfind("</");
    ASSERT_NE(end, std::string::npos);
    // A tag the tool doesn't know is counted and skipped; the load still succeeds and the settings
    // around it are read.
    text.insert(end, "<NoSuchSetting>3</NoSuchSetting>\n");
    testing_support::PutFile(folder, "a.fill", text);
    FillTool::ColorDiff = 5;
    EXPECT_TRUE(tool.LoadStoreFile(path.c_str()));
    EXPECT_EQ(tool.lastUnknownTags, 1);
    EXPECT_FLOAT_EQ(FillTool::ColorDiff, 77.0f);
    EXPECT_FALSE(tool.LoadStoreFile((folder + "/missing.fill").c_str()));
}

TEST_F(FillPress, ThePatternChoiceKeepsOneEditedCopy) {
    FillTool& tool = paint::GetFillTool();
    tool.RegisterMembers();
    ClassArray<paint::BasicDistortion>& list = paint::FillPatternList();
    const int builtIn = list.Count();
    ASSERT_GT(builtIn, 0);
    // The choice is the list index plus one, with 0 for no pattern, so 1 picks list[0]. The tool
    // works on a copy of that entry.
    FillTool::DistortionType = 1;
    tool.UpdatePatternChoice();
    ASSERT_NE(paint::FillPatternPtr().Get(), nullptr);
    EXPECT_STREQ(paint::FillPatternPtr().Get()->GetClassName(), list[0]->GetClassName());
    paint::BasicDistortion* copy = paint::FillPatternPtr().Get();
    tool.UpdatePatternChoice();  // unchanged: the same copy
    EXPECT_EQ(paint::FillPatternPtr().Get(), copy);
    // A class-wide parameter survives the new copy of its class.
    int saw = -1;
    for (int i = 0; i < builtIn; ++i)
        if (std::string(list[i]->GetClassName()) == "SawShape") saw = i;
    ASSERT_GE(saw, 0);
    // Constructing a SawShape resets this static to 0.75, and the new copy is constructed during
    // the update. The update therefore has to save the value and set it again afterwards.
    paint::SawShape::MaximumsPos = 0.3f;
    FillTool::DistortionType = saw + 1;
    tool.UpdatePatternChoice();
    EXPECT_STREQ(paint::FillPatternPtr().Get()->GetClassName(), "SawShape");
    EXPECT_FLOAT_EQ(paint::SawShape::MaximumsPos, 0.3f);
    paint::SawShape::MaximumsPos = 0.75f;
    // One past the patterns in the list asks for a new custom pattern. The update adds it at index
    // builtIn, whose value is again builtIn + 1, so the choice keeps its number and now means the
    // new pattern.
    FillTool::DistortionType = builtIn + 1;  // "CUSTOM_DISTORTION"
    tool.UpdatePatternChoice();
    EXPECT_EQ(list.Count(), builtIn + 1);
    EXPECT_EQ(FillTool::DistortionType, builtIn + 1);
    ASSERT_NE(paint::FillPatternPtr().Get(), nullptr);
    EXPECT_STREQ(paint::FillPatternPtr().Get()->GetClassName(), "CustomPattern");
    FillTool::DistortionType = 0;
    tool.UpdatePatternChoice();
    EXPECT_EQ(paint::FillPatternPtr().Get(), nullptr);
    // The new pattern is removed from the shared list, then the labels and the library folder are
    // brought into line with it, so that later tests find the list they expect.
    list.RemoveMember(builtIn);
    paint::BuildDistortionList();
    paint::SavePatternLibrary();
}

TEST_F(FillPress, ADepthFillRaisesTheRegionAndLeavesTheVerticesWhole) {
    // Turns on the depth in addition to the colour. TearDown restores the channels saved in SetUp.
    ui::opt::EnableChannels[0] = true;
    EXPECT_TRUE(paint::GetFillTool().Press(false, false));
    scene::FaceLayerBlock* b = scene::AppScene.Faces[0].FindLayerBlock(0);
    for (int i = 0; i < 16; ++i) EXPECT_GT(b->Data[i].Displacement.Length(), 0.0f) << i;
    EXPECT_EQ(scene::AppScene.Faces[3].FindLayerBlock(0)->Data[0].Displacement.Length(), 0.0f);
    // The depth fill must hand back the scene vertices with no mark and full weight, in the faces
    // outside the region too, since later operations read the same fields.
    for (const scene::SceneVertex& v : scene::AppScene.Vertices) {
        EXPECT_EQ(v.Mark, 0);
        EXPECT_FLOAT_EQ(v.Weight, 1.0f);
    }
}
