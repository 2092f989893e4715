// The pen tools' per-sample operations on single records, the colour
// dependence factor, the standard pen's symmetry passes, dab spacing and
// camera-shortcut stepping.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/io/paint_caches.h"
#include "paint/tools/change_color_tool.h"
#include "paint/tools/change_height_tool.h"
#include "paint/tools/colour_dependence.h"
#include "paint/tools/eraser_tool.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/text_widgets.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"

namespace {

using comms::cVec3;

// Samples inside the pen disc, in footprint mode, with every channel on, no
// pen shape (strength 1) and no back-face skipping.
class PenSamples : public ::testing::Test {
protected:
    void SetUp() override {
        savedDirect = paint::Stroke.DirectPoints;
        savedCull = paint::Stroke.CullBackfaces;
        savedPen = paint::CurrentPen;
        savedScale = scene::AppScene.DisplayScale;
        std::copy(ui::opt::EnableChannels, ui::opt::EnableChannels + 4, savedChannels);
        std::copy(ui::opt::GeneralPen.Color, ui::opt::GeneralPen.Color + 4, savedColour);
        paint::Stroke.DirectPoints = false;
        paint::Stroke.CullBackfaces = false;
        paint::CurrentPen = nullptr;
        for (bool& c : ui::opt::EnableChannels) c = true;
        paint::DependenceMode = 0;
        layer.LayerID = 1;
        micro.Normal = cVec3(0, 0, 1);
        micro.Freeze = 0;
        point.MicroVertex = &micro;
        point.Current = &current;
        point.Start = &start;
        point.Layer = &layer;
        point.PenX = 0.2f;
        texel.Tile = &tile;
        texel.Current = &texelNow;
        texel.Start = &texelStart;
        texel.Normal = cVec3(0, 0, 1);
        texel.PenX = 0.2f;
    }
    void TearDown() override {
        paint::EraserTool::Degree = 1.0f;
        paint::HeightOperation = 0;
        paint::HeightModDegree = 0.5f;
        paint::DependenceMode = 0;
        paint::HeightScale = 3;
        paint::Stroke.DirectPoints = savedDirect;
        paint::Stroke.CullBackfaces = savedCull;
        paint::CurrentPen = savedPen;
        scene::AppScene.DisplayScale = savedScale;
        std::copy(savedChannels, savedChannels + 4, ui::opt::EnableChannels);
        std::copy(savedColour, savedColour + 4, ui::opt::GeneralPen.Color);
    }

    bool savedDirect = false, savedCull = true;
    paint::BasicPenShape* savedPen = nullptr;
    float savedScale = 1;
    bool savedChannels[4] = {};
    float savedColour[4] = {};

    scene::OneLayerInfo layer;
    scene::PatchMicroVertex micro{};
    scene::LayerMicroVertex current{}, start{};
    paint::PaintTarget point;
    scene::GridTexel tile{};
    scene::TileLayerTexel texelNow{}, texelStart{};
    paint::TexelTarget texel;
};

TEST_F(PenSamples, HeightMagnifiesAndMinifiesFromTheStrokeStart) {
    struct Case {
        int operation;
        float degree, startDepth, nowDepth, expected;
        // A pen shape scales the weight by the point's free share; the texel
        // twin has no freeze and takes the full factor (texelExpected).
        float freeze = 0;
        bool withPen = false;
        float texelExpected = NAN;
    } cases[] = {
        {0, 0.5f, 2.0f, 2.0f, 3.0f},   // q = 0.5: 2 x 1.5
        {0, 0.5f, 2.0f, 3.5f, 3.5f},   // already further out: kept
        {1, 0.5f, 3.0f, 3.0f, 2.0f},   // 3 / 1.5
        {1, 0.5f, 3.0f, 1.0f, 1.0f},   // already further in: kept
        {0, 0.0f, 2.0f, 1.0f, 2.0f},   // degree 0 restores a point that sank
        {0, 0.5f, 0.0f, 0.0f, 0.0f},   // a zero start displacement stays
        {1, 0.5f, 0.0f, 0.0f, 0.0f},
        {0, 0.5f, 2.0f, 2.0f, 2.0f, 1.0f, true, 3.0f},   // frozen: the relief stays
        {0, 0.5f, 2.0f, 2.0f, 2.5f, 0.5f, true, 3.0f},   // half frozen: q = 0.25
        {1, 0.5f, 3.0f, 3.0f, 2.4f, 0.5f, true, 2.0f},   // 3 / 1.25
        {0, 0.5f, 2.0f, 2.0f, 3.0f, 1.0f, false, 3.0f},  // no pen shape: no freeze share
    };
    paint::BasicPenShape plainPen;
    for (const Case& c : cases) {
        paint::HeightOperation = c.operation;
        paint::HeightModDegree = c.degree;
        paint::CurrentPen = c.withPen ? &plainPen : nullptr;
        micro.Freeze = c.freeze;
        start.Displacement = cVec3(0, 0, c.startDepth);
        current.Displacement = cVec3(0, 0, c.nowDepth);
        paint::ChangeHeightVertexOp(1, &point, 1, 1);
        EXPECT_FLOAT_EQ(current.Displacement.z, c.expected) << c.operation << " " << c.startDepth;
        texelStart.Depth = c.startDepth;
        texelNow.Depth = c.nowDepth;
        paint::ChangeHeightMicroVertexOp(1, &texel, 1, 1);
        EXPECT_FLOAT_EQ(texelNow.Depth, std::isnan(c.texelExpected) ? c.expected : c.texelExpected)
            << c.operation << " " << c.startDepth;
    }
    paint::CurrentPen = nullptr;
    micro.Freeze = 0;
    point.PenX = 1.0f;  // on the rim: untouched
    current.Displacement = cVec3(0, 0, 1);
    EXPECT_EQ(paint::ChangeHeightVertexOp(1, &point, 1, 1), 0.0f);
    EXPECT_EQ(current.Displacement.z, 1.0f);
}

// A material whose depth channel is on without a picture lets the height
// change through only where the pattern keeps to its one tile and the point
// lies on it.
TEST_F(PenSamples, HeightMaterialWithoutPictureTakesTheTileMask) {
    const paint::PenMaterialChannels savedMaterial = paint::PenMaterial;
    const comms::cMat4 savedPlacement = paint::MaterialPattern.ScreenToPattern;
    const bool savedTile = paint::TileControl, savedCube = paint::CubeMapping;
    paint::PenMaterial.StyleIndex = 1;
    paint::PenMaterial.InUse[0] = true;
    paint::PenMaterial.Pictures[0] = nullptr;
    paint::CubeMapping = false;
    struct Case {
        bool tile;
        float u, v;  // where every point lands on the pattern
        float expected;
    } cases[] = {
        {true, 0.5f, 0.25f, 3.0f},   // on the tile: q = 0.5, 2 x 1.5
        {true, 1.5f, 0.25f, 2.0f},   // beside it: q = 0
        {true, 0.5f, -0.25f, 2.0f},
        {false, 0.5f, 0.25f, 2.0f},  // no tile kept: q = 0
    };
    for (const Case& c : cases) {
        paint::TileControl = c.tile;
        comms::cMat4 m = comms::cMat4::Zero;
        m.m[12] = c.u, m.m[13] = c.v, m.m[15] = 1;
        paint::MaterialPattern.ScreenToPattern = m;
        start.Displacement = cVec3(0, 0, 2);
        current.Displacement = cVec3(0, 0, 2);
        paint::ChangeHeightVertexOp(1, &point, 1, 1);
        EXPECT_FLOAT_EQ(current.Displacement.z, c.expected) << c.tile << " " << c.u << " " << c.v;
        texelStart.Depth = texelNow.Depth = 2;
        paint::ChangeHeightMicroVertexOp(1, &texel, 1, 1);
        EXPECT_FLOAT_EQ(texelNow.Depth, c.expected) << c.tile << " " << c.u << " " << c.v;
    }
    paint::PenMaterial = savedMaterial;
    paint::MaterialPattern.ScreenToPattern = savedPlacement;
    paint::TileControl = savedTile;
    paint::CubeMapping = savedCube;
}

TEST_F(PenSamples, EraserKeepsFrozenPointsLayerZeroDepthAndEmptyStarts) {
    start = {cVec3(0, 0, 2), 0xC0808080u, 0.8f, 0};
    // Degree 0 changes nothing.
    paint::EraserTool::Degree = 0;
    current = start;
    paint::EraseVertexOp(1, &point, 1, 1);
    EXPECT_EQ(current.Opacity, 0.8f);
    EXPECT_EQ(current.Color, 0xC0808080u);
    EXPECT_EQ(current.Displacement.z, 2.0f);
    // Full degree takes everything off a free point.
    paint::EraserTool::Degree = 1;
    paint::EraseVertexOp(1, &point, 1, 1);
    EXPECT_EQ(current.Opacity, 0.0f);
    EXPECT_EQ(current.Color >> 24, 0u);
    EXPECT_EQ(current.Displacement.z, 0.0f);
    // A frozen point is never erased.
    current = start;
    micro.Freeze = 1;
    paint::EraseVertexOp(1, &point, 1, 1);
    EXPECT_EQ(current.Opacity, 0.8f);
    micro.Freeze = 0;
    // Layer 0 keeps its depth for micro-vertex samples.
    layer.LayerID = 0;
    paint::EraseVertexOp(1, &point, 1, 1);
    EXPECT_EQ(current.Displacement.z, 2.0f);
    EXPECT_EQ(current.Opacity, 0.0f);

    // Texels: erased on every layer; frozen ones kept.
    texelStart = {1.5f, 0xFF102030u, 0, 200, {0, 0}};
    texelNow = texelStart;
    tile.Freeze = 65535;
    paint::EraseMicroVertexOp(1, &texel, 1, 1);
    EXPECT_EQ(texelNow.Colour, 0xFF102030u);
    tile.Freeze = 0;
    paint::EraseMicroVertexOp(1, &texel, 1, 1);
    EXPECT_EQ(texelNow.Colour >> 24, 0u);
    EXPECT_EQ(texelNow.Specular, 0);
    EXPECT_EQ(texelNow.Depth, 0.0f);

    // Restoring raises coverage, but never from a start coverage of 0.
    paint::EraserTool::Degree = 0.5f;
    paint::RestoreMicroVertexOp(1, &texel, 1, 1);
    EXPECT_EQ(texelNow.Colour >> 24, 255u);
    texelStart.Colour = 0x00102030u;
    texelNow.Colour = 0x00102030u;
    paint::RestoreMicroVertexOp(1, &texel, 1, 1);
    EXPECT_EQ(texelNow.Colour >> 24, 0u);
    start.Opacity = 0.25f;
    current.Opacity = 0;
    paint::RestoreVertexOp(1, &point, 1, 1);
    EXPECT_FLOAT_EQ(current.Opacity, 0.75f);
}

TEST_F(PenSamples, ColourDependenceModes) {
    struct Case {
        int mode;
        uint32_t shown;  // the texel's shown colour
        float heightScale;
        bool startRecord;
        float weightIn, expected;
    } cases[] = {
        {1, 0xFF000000u, 3, true, 1.0f, 0.0f},             // red 0: negative, clamped
        {1, 0xFFFF0000u, 3, true, 1.0f, 127.0f / 128.0f},  // red 255
        {7, 0xFF808080u, 3, true, 1.0f, 0.0f},             // mid grey at the reference level
        {9, 0xFF40CC40u, 3, true, 0.5f, 0.5f},             // the pen colour itself: factor 1
        {10, 0xFF40CC40u, 3, true, 0.5f, 0.0f},
        {12, 0, 3, true, 1.0f, 0.0f},    // height 0, scale 3
        {12, 0, -3, true, 0.5f, 0.5f},   // height 0, scale -3: factor 1
        {12, 0, 3, false, 0.7f, 0.0f},   // no start record: replaced
        {12, 0, -3, false, 0.7f, 1.0f},
        {13, 0, 3, false, 0.7f, 1.0f},
        {13, 0, -3, false, 0.7f, 0.0f},
        {0, 0, 3, true, 1.5f, 1.0f},     // mode 0 only clamps
    };
    ui::opt::GeneralPen.Color[0] = 0x40 / 255.0f;  // blue
    ui::opt::GeneralPen.Color[1] = 0xCC / 255.0f;  // green
    ui::opt::GeneralPen.Color[2] = 0x40 / 255.0f;  // red
    scene::AppScene.DisplayScale = 1;
    for (const Case& c : cases) {
        paint::DependenceMode = c.mode;
        paint::HeightScale = c.heightScale;
        tile.Colour = c.shown;
        // Each case is a stroke of its own: the colour first seen per texel
        // is kept until the cache is emptied.
        comms::ClearRecordColorCache();
        texelStart.Depth = 0;
        texel.Start = c.startRecord ? &texelStart : nullptr;
        float w = c.weightIn;
        paint::ApplyColorDependence(w, texel);
        EXPECT_NEAR(w, c.expected, 1e-5f) << "mode " << c.mode;
    }
    paint::HeightScale = 3;
}

// The cavity modes on a surface vertex: the scale enters squared in both
// modes (a texel store's inverse cavity takes its cube).
TEST_F(PenSamples, CavityOfASurfaceVertexTakesTheSquaredScale) {
    voxel::VolumeObject volume;
    voxel::CellMesh mesh;
    mesh.vertexIds.Add(5u);
    mesh.vertexIds.Add(6u);
    volume.vertexValues.Add(5u, -0.3f);
    volume.vertexValues.Add(6u, 0.3f);
    voxel::VoxelPaintVertex vertex;
    vertex.mesh = &mesh;
    vertex.volume = &volume;
    texel.Grid = nullptr;
    texel.Voxel = &vertex;
    const float savedScale = paint::CavityScale;
    paint::CavityScale = 2;
    struct Case {
        int mode, vertex;
        float expected;  // w = 1 times clamp(+-c S^2 / 3)
    } cases[] = {
        {15, 0, 0.4f},  // -(-0.3) 4 / 3
        {14, 1, 0.4f},  //  0.3 4 / 3
        {14, 0, 0.0f},  // a ridge under the cavity mode
        {15, 2, 1.0f},  // no such vertex: unchanged
    };
    for (const Case& c : cases) {
        paint::DependenceMode = c.mode;
        vertex.vertex = c.vertex;
        float w = 1.0f;
        paint::ApplyColorDependence(w, texel);
        EXPECT_NEAR(w, c.expected, 1e-5f) << c.mode << " " << c.vertex;
    }
    paint::DependenceMode = 0;
    paint::CavityScale = savedScale;
    texel.Voxel = nullptr;
}

TEST(StdPenToolSteps, SymmetryPassesSpacingAndShortcutSteps) {
    // X and Z mirrors: the plain run and three mirrored ones (1, 4, 5).
    const int flags = paint::SymmetryFlags, mode = paint::SymmetryMode;
    paint::SymmetryFlags = 1 | 4;
    paint::SymmetryMode = 0;
    std::vector<int> passes;
    const int n = paint::ForEachSymmetryPass([](void* p) { static_cast<std::vector<int>*>(p)->push_back(0); }, &passes);
    EXPECT_EQ(n + 1, 4);
    EXPECT_EQ(passes.size(), 3u);
    paint::SymmetryFlags = flags;
    paint::SymmetryMode = mode;

    paint::StdPenTool& pen = paint::GetStdPenTool();
    const int strokeMode = paint::StrokeMode;
    paint::StrokeMode = 0;
    EXPECT_FLOAT_EQ(pen.GetDabSpacing(), 0.33f);
    paint::StrokeMode = paint::kStrokeSpots;
    EXPECT_FLOAT_EQ(pen.GetDabSpacing(), 0.05f);
    paint::StrokeMode = strokeMode;

    paint::AirbrushTool& air = paint::GetAirbrushTool();
    EXPECT_EQ(air.GetOrderKey(), 1.0f);
    EXPECT_STREQ(air.GetNameKey(), "PENOP_ADD");
    EXPECT_STREQ(air.GetClassName(), "StdPenTool");
    EXPECT_TRUE(air.surfaceMode && air.onlyWhileMoving && air.extraFlag);
    EXPECT_EQ(air.GetSceneChunkTag(), 0u);

    // Stepping back from 0 of three reaches 2; deleting the current last
    // shortcut makes the new last one current.
    pen.ResetState();
    EXPECT_EQ(paint::GoToCameraShortcut(1, true), 0);  // empty list
    // Each shortcut carries the live pen state, so that stepping keeps it.
    for (int i = 0; i < 3; ++i) {
        auto* s = new scene::CameraShortcut();
        ui::CapturePreset(s->MtlPreset);
        paint::CameraShortcuts.Add(s);
    }
    paint::CurrentCameraShortcut = 0;
    EXPECT_EQ(paint::GoToCameraShortcut(-1, true), 2);
    EXPECT_EQ(paint::GoToCameraShortcut(1, true), 0);
    paint::CurrentCameraShortcut = 2;
    paint::DeleteCameraShortcut(-1);
    EXPECT_EQ(paint::CameraShortcuts.NValues, 2);
    EXPECT_EQ(paint::CurrentCameraShortcut, 1);
    paint::DeleteCameraShortcut(7);  // outside: nothing
    EXPECT_EQ(paint::CameraShortcuts.NValues, 2);
    pen.ResetState();
}

}  // namespace

namespace {

TEST(ChangeColorBlend, NeverPassesTheTargetWithinAStroke) {
    const float start[4] = {200, 100, 50, 255};
    const float target[4] = {0, 0, 0, 255};
    float first[4], second[4];
    // A strong first pass over a fully covered point.
    paint::BlendTowardTarget(start, start, target, 0.8f, 1.0f, first);
    EXPECT_NEAR(first[0], 40.0f, 1e-4f);
    EXPECT_EQ(first[3], 255.0f);
    // A weaker second pass starts from the stroke start again and keeps the
    // nearer current colour.
    paint::BlendTowardTarget(start, first, target, 0.5f, 1.0f, second);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(second[k], first[k]);
    // No weight over an empty point: the stroke-start colour.
    paint::BlendTowardTarget(start, target, target, 0.0f, 0.0f, second);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(second[k], start[k]);
}

TEST(ChangeColorTool, OperationsAndRecord) {
    paint::ChangeColorTool& tool = paint::GetChangeColorTool();
    EXPECT_EQ(tool.GetOrderKey(), 2.0f);
    EXPECT_STREQ(tool.GetClassName(), "ChangeColorTool");
    EXPECT_EQ(tool.GetIcon().index, 30);
    EXPECT_TRUE(tool.UsesPenChannel(1));
    EXPECT_FALSE(tool.UsesPenChannel(0));
    tool.Select<6>();
    EXPECT_EQ(tool.operation, 6);
    tool.operation = 0;
    EXPECT_STREQ(paint::kColorOperationKeys[9], "COLOROP_SUBST_HUESAT");
}

// The options panels of the colour and height operations mark the button of
// the current operation pressed whenever they are painted.
TEST(OperationButtons, ThePanelsMarkTheCurrentOperation) {
    struct Case {
        const char* names[4];
        int choice;
        bool pressed[4];
    };
    paint::ChangeColorTool& colour = paint::GetChangeColorTool();
    paint::ChangeHeightTool& height = paint::GetChangeHeightTool();
    const int savedColour = colour.operation, savedHeight = paint::HeightOperation;
    const Case colourCases[] = {
        {{"$COLOROP_DESATURATE", "$2", "$COLOROP_COLORIZE", "$COLOROP_DARKEN"}, 2, {false, false, false, true}},
        {{"$COLOROP_DESATURATE", "$2", "$COLOROP_COLORIZE", "$COLOROP_DARKEN"}, 0, {true, false, false, false}},
        {{"$COLOROP_DESATURATE", "$2", "$COLOROP_COLORIZE", "$COLOROP_DARKEN"}, 9, {false, false, false, false}},
    };
    const Case heightCases[] = {
        {{"$2", "$MAGNIFY", "$MINIFY", "$MOD_DEGREE"}, 0, {false, true, false, false}},
        {{"$2", "$MAGNIFY", "$MINIFY", "$MOD_DEGREE"}, 1, {false, false, true, false}},
    };
    for (int tool = 0; tool < 2; ++tool) {
        const Case* cases = tool == 0 ? colourCases : heightCases;
        const int count = tool == 0 ? 3 : 2;
        for (int c = 0; c < count; ++c) {
            ui::BaseWidget panel;
            std::vector<ui::TextWidget*> buttons;
            for (const char* name : cases[c].names) {
                auto* b = new ui::TextWidget();
                b->Name = name;
                b->Pressed = true;
                panel.Children.push_back(b);
                buttons.push_back(b);
            }
            if (tool == 0) {
                colour.operation = cases[c].choice;
                colour.MarkOperationButtons(&panel);
            } else {
                paint::HeightOperation = cases[c].choice;
                height.MarkOperationButtons(&panel);
            }
            for (int k = 0; k < 4; ++k) {
                // Widgets without the fragment keep what they had.
                const bool named = std::string(cases[c].names[k]).find(tool == 0 ? "COLOROP_" : "NIFY") !=
                                   std::string::npos;
                EXPECT_EQ(buttons[size_t(k)]->Pressed, named ? cases[c].pressed[k] : true)
                    << tool << " " << c << " " << k;
            }
        }
    }
    colour.operation = savedColour;
    paint::HeightOperation = savedHeight;
}

// The current material weighs a colour operation: its colour picture scales
// the target by green / 256 and the weight by alpha / 256, its specular
// picture the weight by green / 256.
TEST(ChangeColorMaterial, PicturesScaleTargetAndWeight) {
    const paint::PenMaterialChannels saved = paint::PenMaterial;
    const bool savedTile = paint::TileControl, savedCube = paint::CubeMapping;
    paint::TileControl = false;
    paint::CubeMapping = false;
    auto pack = [](int b, int g, int r, int a) {
        return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
    };
    std::vector<uint32_t> colourPixels(4, pack(10, 128, 20, 64)), specPixels(4, pack(0, 192, 0, 255));
    paint::PatternImage colourPicture, specPicture;
    colourPicture.Width = colourPicture.Height = 2;
    colourPicture.Pixels = colourPixels.data();
    specPicture.Width = specPicture.Height = 2;
    specPicture.Pixels = specPixels.data();
    struct Case {
        int style;
        bool colourOn, specOn;
        float target0, weight;
    } cases[] = {
        {0, true, true, 100, 1},          // no material: nothing changes
        {1, true, false, 50, 0.25f},      // colour picture: 128 / 256, 64 / 256
        {1, false, true, 100, 0.75f},     // specular picture: 192 / 256
        {1, true, true, 50, 0.1875f},     // both
    };
    for (const Case& c : cases) {
        paint::PenMaterial = paint::PenMaterialChannels{};
        paint::PenMaterial.StyleIndex = c.style;
        paint::PenMaterial.InUse[1] = c.colourOn;
        paint::PenMaterial.Pictures[1] = &colourPicture;
        paint::PenMaterial.InUse[3] = c.specOn;
        paint::PenMaterial.Pictures[3] = &specPicture;
        float target[4] = {100, 200, 40, 255}, weight = 1;
        paint::ApplyMaterialToColourOperation(cVec3(0.3f, 0.2f, 0), cVec3(0, 0, 1), target, weight);
        EXPECT_NEAR(target[0], c.target0, 1e-3f) << c.style << c.colourOn << c.specOn;
        EXPECT_NEAR(target[1], c.target0 * 2, 1e-3f) << c.style << c.colourOn << c.specOn;
        EXPECT_NEAR(target[2], c.target0 * 0.4f, 1e-3f) << c.style << c.colourOn << c.specOn;
        EXPECT_EQ(target[3], 255.0f);
        EXPECT_NEAR(weight, c.weight, 1e-4f) << c.style << c.colourOn << c.specOn;
    }
    colourPicture.Pixels = nullptr;
    colourPicture.Width = colourPicture.Height = 0;
    specPicture.Pixels = nullptr;
    specPicture.Width = specPicture.Height = 0;
    paint::PenMaterial = saved;
    paint::TileControl = savedTile;
    paint::CubeMapping = savedCube;
}

}  // namespace
