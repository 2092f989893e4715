// What the fill patterns give at points of pattern space, the custom
// pattern's picture mappings and the texture positions of fill points.

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/paint/program_folder.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/fill/fill_patterns.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "paint/pens/texel_paint.h"
#include "scene/faces/patch_micro_vertex.h"
#include "paint/fill/noise_tables.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using namespace paint;

TEST(FillPatternValues, ShapesAlongZ) {
    SawShape saw;
    StepsShape steps;
    SinualShape sine;
    struct Case {
        const BasicDistortion* pattern;
        float z;
        float expected;
    } cases[] = {
        {&saw, 0.25f, 1.0f},            // frac(3z) = MaximumsPos: the peak
        {&saw, 0.0f, 0.0f},             // start of a period
        {&saw, 0.125f, 0.5f},           // half way up the rising three quarters
        {&saw, 0.25f + 0.125f / 3.0f, 0.5f},  // half way down the falling quarter
        {&steps, 1.0f / 12.0f, 0.5f},   // frac(3z) = 0.25 with RelativeWidth 0.5
        {&steps, 0.0f, 0.0f},           // saturated
        {&steps, 1.0f / 6.0f, 1.0f},    // frac(3z) = 0.5
        {&sine, 0.0f, 1.0f},
        {&sine, 3.1415927f / 8.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.pattern->Value({0.3f, -0.7f, c.z}), c.expected, 2e-5f)
            << c.pattern->GetClassName() << " at z = " << c.z;
    // Steps saturate fast: slope 16 in t.
    EXPECT_NEAR(steps.Value({0, 0, (0.25f + 1.0f / 32.0f) / 3.0f}), 1.0f, 1e-4f);
    // One class-wide peak for every saw.
    SawShape::MaximumsPos = 0.5f;
    EXPECT_NEAR(saw.Value({0, 0, 0.5f / 3.0f}), 1.0f, 1e-5f);  // every instance reads it
    const SawShape another;  // and a new instance resets it for all
    EXPECT_NEAR(saw.Value({0, 0, 0.5f / 3.0f}), 0.5f / 0.75f, 1e-5f);
    saw.ResetMembers(&saw);
    EXPECT_EQ(SawShape::MaximumsPos, 0.75f);
}

TEST(FillPatternValues, FractalFamilyFollowsTheNoiseVolume) {
    FractalNoise plain;
    FractalNoise2 folded;
    FractalNoise3 squashed;
    FractalNoise4 bands;
    const NoiseLattice& noise = NoiseVolume();
    ASSERT_FALSE(noise.IsEmpty());
    EXPECT_EQ(noise.edge, 64);
    int saturated = 0, inside = 0;
    for (int i = 0; i < 400; ++i) {
        const comms::cVec3 p(0.37f * float(i), 0.11f * float(i) - 3.0f, 0.053f * float(i));
        const float f = noise.Fractal(p.x, p.y, p.z);
        EXPECT_FLOAT_EQ(plain.Value(p), f);
        EXPECT_FLOAT_EQ(folded.Value(p), std::fabs(f - 0.5f) * 2.0f);
        EXPECT_NEAR(squashed.Value(p), std::atan((f - 0.5f) * 10.0f) / 3.1415f + 0.5f, 1e-6f);
        // Bands of the noise at a third of the frequency: 1 once the noise is
        // 0.1 away from its middle with EdgeThickness 0.3.
        const float g = noise.Fractal(p.x / 3.0f, p.y / 3.0f, p.z / 3.0f);
        const float b = bands.Value(p);
        if (std::fabs(g - 0.5f) >= 0.1001f) {
            EXPECT_EQ(b, 1.0f);
            ++saturated;
        } else if (std::fabs(g - 0.5f) < 0.0999f) {
            EXPECT_LT(b, 1.0f);
            EXPECT_NEAR(b, std::fabs(g - 0.5f) * 10.0f, 1e-4f);
            ++inside;
        }
    }
    EXPECT_GT(saturated, 0);
    EXPECT_GT(inside, 0);
}

TEST(FillPatternValues, LatticePatterns) {
    HexShape hex;
    RandSpheresShape spheres;
    // On lattice points (3p on the lattice) the hex pattern gives 1.
    const float R = kLatticeR, L = kLatticeL;
    for (const comms::cVec3 q : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(0.5f, R / 2, 0),
                                 comms::cVec3(0.5f, 1.0f / (2 * R), L), comms::cVec3(-2.0f, 0, 0)})
        EXPECT_NEAR(hex.Value(q * (1.0f / 3.0f)), 1.0f, 1e-5f) << q.x << " " << q.y << " " << q.z;
    const float* jitter = JitterTable();
    float lowest = 1.0f, highest = -1.0f;
    for (int i = 0; i < 1024; ++i) lowest = std::min(lowest, jitter[i]), highest = std::max(highest, jitter[i]);
    EXPECT_GE(lowest, -1.0f / 3.0f - 1e-6f);
    EXPECT_LE(highest, 1.0f / 3.0f + 1e-6f);
    EXPECT_LT(lowest, highest);

    float hexLowest = 2.0f;
    RandSpheresShape::SpheresRandomShift = 0.0f;  // without jitter the spheres are the hex cells
    for (int i = 0; i < 2000; ++i) {
        const comms::cVec3 p(0.0123f * float(i), 0.0071f * float(i % 97), -0.0057f * float(i % 31));
        const float h = hex.Value(p);
        hexLowest = std::min(hexLowest, h);
        EXPECT_NEAR(spheres.Value(p), h, 1e-5f);
    }
    EXPECT_GE(hexLowest, 0.019f);  // the farthest points lie 0.7071 from their lattice point
    EXPECT_LT(hexLowest, 0.5f);
    spheres.ResetMembers(&spheres);
    EXPECT_EQ(RandSpheresShape::SpheresRandomShift, 0.5f);

    // Pores and pimples are complements over the same jittered distance.
    FractalPores pores;
    FractalPimples pimples;
    for (int i = 0; i < 50; ++i) {
        const comms::cVec3 p(0.031f * float(i), 0.2f, 0.017f * float(i));
        EXPECT_NEAR(pores.Value(p) + pimples.Value(p), 1.0f, 1e-5f);
        EXPECT_NEAR(pimples.Value(p), std::exp(-8.0f * JitteredLatticeDistance(p * 2.0f, 1.2f)), 1e-5f);
    }
}

// The wood builds the fractal table, which writes its picture beside the
// program: a folder of the test's own stands in for it.
using FillPatternWood = paint_testing::ProgramFolderTest;

TEST_F(FillPatternWood, LiesInTheUpperHalfAndTurnsWithTheView) {
    EXPECT_FLOAT_EQ(RingProfile(0.0f), 0.0f);
    EXPECT_NEAR(RingProfile(6.0f * 0.85f), 1.0f, 1e-5f);
    EXPECT_NEAR(RingProfile(6.0f * 0.925f), 0.5f, 1e-4f);
    EXPECT_NEAR(RingProfile(6.0f * 0.425f + 12.0f), 0.5f, 1e-4f);

    const comms::cVec3 saved = Stroke.ViewDir;
    FractalWood1 one;
    FractalWood2 two;
    FractalWood3 three;
    Stroke.ViewDir = comms::cVec3(0, 0, 1);
    std::vector<float> before;
    for (int i = 0; i < 300; ++i) {
        const comms::cVec3 p(0.013f * float(i), -0.007f * float(i), 0.0031f * float(i));
        for (const BasicDistortion* w : {static_cast<const BasicDistortion*>(&one), static_cast<const BasicDistortion*>(&two),
                                         static_cast<const BasicDistortion*>(&three)}) {
            const float v = w->Value(p);
            EXPECT_GE(v, 0.5f) << w->GetClassName();
            EXPECT_LE(v, 1.0f) << w->GetClassName();
        }
        before.push_back(one.Value(p));
    }
    Stroke.ViewDir = comms::cVec3(1, 0, 0);
    int changed = 0;
    for (int i = 0; i < 300; ++i) {
        const comms::cVec3 p(0.013f * float(i), -0.007f * float(i), 0.0031f * float(i));
        changed += one.Value(p) != before[size_t(i)];
    }
    EXPECT_GT(changed, 200);
    Stroke.ViewDir = saved;
}

TEST(FillPatternValues, NoiseDrawsAndTheSharedGenerator) {
    SimpleNoise simple;
    GaussianNoise gauss;
    const comms::cVec3 p(1, 2, 3);
    int differ = 0;
    float last = simple.Value(p);
    for (int i = 0; i < 100; ++i) {
        const float v = simple.Value(p), g = gauss.Value(p);
        differ += v != last;
        last = v;
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(g, 0.0f);
        EXPECT_LE(g, 1.0f);
    }
    EXPECT_GT(differ, 90);

    // A thread alone sees the generator's own sequence; draws from many
    // threads at once each take one step of it.
    comms::RandomSeed(77);
    std::vector<float> alone;
    for (int i = 0; i < 4000; ++i) alone.push_back(comms::RandomFloat());
    comms::RandomSeed(77);
    std::vector<std::vector<float>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& d : drawn)
        threads.emplace_back([&d] {
            for (int i = 0; i < 1000; ++i) d.push_back(comms::RandomFloat());
        });
    for (auto& t : threads) t.join();
    std::vector<float> all;
    for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    std::sort(alone.begin(), alone.end());
    EXPECT_EQ(all, alone);
}

TEST(FillPatternValues, CubeMappingWeights) {
    const comms::cVec3 p(0.1f, 0.2f, 0.3f);
    struct Case {
        comms::cVec3 normal;
        float uv[2];
        float uv2[2];
        float weight;
    } cases[] = {
        {{1, 1, 0}, {0.1f, 0.2f}, {0, 0}, 0.0f},         // no strictly largest: (x, y), no blend
        {{1, 0.9f, 0}, {0.2f, 0.3f}, {-0.1f, 0.3f}, 0.3f},  // X, blended with Y
        {{0, -1, 0.2f}, {-0.1f, 0.3f}, {0, 0}, 0.0f},     // Y; 0.2 stays below the contrast
        {{0.8f, 0.8f, 1}, {0.1f, 0.2f}, {-0.1f, 0.3f}, 0.1f},  // Z; equal smaller ones: the later axis (Y)
    };
    for (const Case& c : cases) {
        const PatternCoords at = CubeMappingCoords(p, c.normal, 0.75f);
        EXPECT_NEAR(at.uv[0], c.uv[0], 1e-6f);
        EXPECT_NEAR(at.uv[1], c.uv[1], 1e-6f);
        EXPECT_NEAR(at.weight, c.weight, 1e-5f);
        if (c.weight > 0) {
            EXPECT_NEAR(at.uv2[0], c.uv2[0], 1e-6f);
            EXPECT_NEAR(at.uv2[1], c.uv2[1], 1e-6f);
        }
    }
    EXPECT_NEAR(CubeMappingCoords(p, {1, 0.99999f, 0}, 1.0f).weight, 0.0f, 1e-6f);  // contrast 1: never blends
}

TEST(FillPatternValues, UVMappingTurnsShiftsAndScales) {
    CustomPattern pattern;
    pattern.MappingType = kUVMapping;
    pattern.RotationAngle = 90.0f;
    EXPECT_TRUE(pattern.PrepareMapping());
    const float at[2] = {1.0f, 0.0f};
    float uv[2];
    UVMappingCoords(at, PatternRotation, 0.0f, 0.0f, 1.0f, uv);  // no pictures: a repeat of one pixel
    EXPECT_NEAR(uv[0], 0.0f, 1e-6f);
    EXPECT_NEAR(uv[1], -1.0f, 1e-6f);

    // Without a bump picture the colour picture sets the repeat.
    PatternImage& colour = PatternColorPicture();
    colour.Width = 8;
    colour.Height = 4;
    pattern.RotationAngle = 0.0f;
    pattern.PrepareMapping();
    const float texel[2] = {4.0f, 2.0f};
    UVMappingCoords(texel, PatternRotation, 0.25f, 0.0f, 2.0f, uv);
    EXPECT_NEAR(uv[0], 4.0f / 8.0f / 2.0f - 0.25f, 1e-6f);
    EXPECT_NEAR(uv[1], 2.0f / 4.0f / 2.0f, 1e-6f);
    colour.Width = colour.Height = 0;

    pattern.MappingType = kCubeMapping;
    EXPECT_FALSE(pattern.PrepareMapping());
    // No pictures: a mid-grey multiplier and the value 128/255.
    const comms::cVec4 c = pattern.Color({0.3f, 0.1f, 0.2f}, {0, 0, 1}, at);
    EXPECT_EQ(c, comms::cVec4(1, 1, 1, 128.0f / 255.0f));
}

TEST(FillPatternValues, MissingPictureFilesLeaveEmptyPictures) {
    CustomPattern pattern;
    pattern.ColorTexture = 123456;  // no texture of that id
    pattern.BumpTexture = 123457;
    pattern.ReloadPictures();
    EXPECT_EQ(PatternColorPicture().Width, 0);
    EXPECT_EQ(PatternBumpPicture().Width, 0);
    pattern.RefreshPictures();  // the names did not change: nothing reloads
    // An empty picture samples (1, 1, 1, 1).
    const comms::cVec4 c = pattern.Color({0, 0, 0}, {0, 0, 1}, nullptr);
    EXPECT_NEAR(c.x, 1.0f / 128.0f, 1e-6f);
    EXPECT_NEAR(c.w, 1.0f / 255.0f, 1e-6f);
}

TEST(FillPatternValues, TexturePositionsOfFillPoints) {
    scene::PaintScene s;
    scene_testing::BuildQuadGrid(s, 1);
    s.Faces[0].Width = s.Faces[0].Height = 4;
    auto* target = new scene::MRenderTarget();
    target->rtSizeX = 256;
    target->rtSizeY = 128;
    s.RenderTargets.Add(target);
    s.Faces[0].RenderTarget = 0;
    float at[2];
    FacePointTexturePosition(s, 0, 0, 0, at);  // g = h = 0.125
    EXPECT_FLOAT_EQ(at[0], 0.125f * 256.0f);
    EXPECT_FLOAT_EQ(at[1], 0.125f * 128.0f);
    FacePointTexturePosition(s, 0, 3, 1, at);
    EXPECT_FLOAT_EQ(at[0], 0.875f * 256.0f);
    EXPECT_FLOAT_EQ(at[1], 0.375f * 128.0f);
    FacePointTexturePosition(s, 5, 0, 0, at);  // no such face
    EXPECT_EQ(at[0], 0.0f);

    // A face of two corners repeats its last one.
    scene::FaceCorner c{};
    c.U = 0.5f, c.V = 0.5f;
    const int a = s.Corners.Add(c);
    c.U = 1.0f;
    const int b = s.Corners.Add(c);
    s.FaceCorners.Add(1, a);
    s.FaceCorners.Add(1, b);
    scene::FacePatch second;
    second.Width = second.Height = 4;
    second.RenderTarget = 0;
    s.Faces.Add(second);
    FacePointTexturePosition(s, 1, 0, 0, at);
    EXPECT_FLOAT_EQ(at[0], (0.5f + 0.0625f + 0.0625f - 0.5f * 0.015625f) * 256.0f);
    EXPECT_FLOAT_EQ(at[1], 0.5f * 128.0f);

    // The freeze writer hands a texture-mapped pattern the point's position
    // in the render target.
    struct Recorder : GlobalModificator {
        float at[2] = {-1, -1};
        comms::cVec4 Evaluate(comms::cVec3, const comms::cVec3&, const float* t) override {
            at[0] = t[0], at[1] = t[1];
            return comms::cVec4(0, 0, 0, 1);
        }
    } recorder;
    GlobalModificator* savedModificator = ActiveFillModificator;
    const bool savedSpace = FillInTextureSpace;
    scene::PaintScene* savedScene = scene::CurrentPaintScene;
    ActiveFillModificator = &recorder;
    FillInTextureSpace = true;
    scene::CurrentPaintScene = &s;
    scene::PatchMicroVertex mv{};
    PaintTarget point;
    point.MicroVertex = &mv;
    point.Face = 0, point.Column = 3, point.Row = 1;
    FillPointFreeze(1, &point, 1, 1);
    EXPECT_FLOAT_EQ(recorder.at[0], 0.875f * 256.0f);
    EXPECT_FLOAT_EQ(recorder.at[1], 0.375f * 128.0f);
    ActiveFillModificator = savedModificator;
    FillInTextureSpace = savedSpace;
    scene::CurrentPaintScene = savedScene;

    TexelTarget texel;
    texel.PixelX = 17;
    texel.PixelY = 9;
    TexelPointTexturePosition(texel, at);
    EXPECT_EQ(at[0], 17.0f);
    EXPECT_EQ(at[1], 9.0f);
}

}  // namespace
