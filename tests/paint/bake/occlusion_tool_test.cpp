// The occlusion bake: light counts and directions, the depth map (its pixel
// rule, displaced texel-store faces, threads against a serial pass), the
// grey levels of patch and texel-store faces with locked faces, the stop
// question's three answers, and the command's dialog and menu entry.

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "paint/layers/layers.h"
#include "paint/strokes/surface_ops.h"
#include "paint/bake/bake_tool.h"
#include "paint/bake/occlusion_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/support/modal_answers.h"

namespace {

using comms::cVec3;
using paint::OcclusionOutcome;
using scene::PaintScene;

// ---- Lights

TEST(OcclusionLights, CountsRoundDownToFours) {
    const int cases[][2] = {{4, 4}, {5, 4}, {6, 4}, {7, 4}, {16, 16}, {18, 16}, {512, 512}, {3, 0}};
    for (const auto& c : cases) EXPECT_EQ(paint::OcclusionLightCount(c[0]), c[1]) << c[0];
}

TEST(OcclusionLights, DirectionsKeepToTheirRegionAndSpread) {
    // Type, and the least and most of the 64 directions that point below
    // the horizon: none for the hemisphere, a few for the raised band.
    const int cases[][3] = {{0, 0, 0}, {1, 16, 48}, {2, 1, 24}};
    for (const auto& c : cases) {
        DynArray<cVec3> dirs;
        paint::ChooseLightDirections(64, c[0], dirs);
        ASSERT_EQ(dirs.NValues, 64);
        int below = 0;
        for (const cVec3& d : dirs) {
            EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
            if (d.y < 0) ++below;
        }
        EXPECT_GE(below, c[1]) << c[0];
        EXPECT_LE(below, c[2]) << c[0];
        // Best of 25: no two of the first four almost coincide.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) EXPECT_LT(dirs[i].Dot(dirs[j]), 0.95f) << c[0];
    }
}

// ---- The depth map

TEST(OcclusionDepth, PixelsKeepTheLargerDepthInsideTheMap) {
    std::vector<float> map(4 * 3, 1.0f);
    paint::RastZB op;
    op.width = 4, op.height = 3, op.depth = map.data();
    const struct {
        int x, y;
        float z, expect;
    } cases[] = {{1, 1, 2.0f, 2.0f}, {1, 1, 1.5f, 2.0f}, {2, 2, 1.0f, 1.0f}, {3, 0, 7.0f, 7.0f}};
    for (const auto& c : cases) {
        op.OnPixel(c.x, c.y, c.z, 0, 0);
        EXPECT_EQ(map[size_t(c.y * 4 + c.x)], c.expect);
    }
    std::vector<float> before = map;
    for (const auto& p : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 3}})
        op.OnPixel(p.first, p.second, 100.0f, 0, 0);
    EXPECT_EQ(map, before);
}

TEST(OcclusionDepth, SubdivisionFollowsTheTexelCount) {
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {256, 16}};
    for (const auto& c : cases) EXPECT_EQ(paint::DepthSubdivision(c[0]), c[1]) << c[0];
}

// A floor of n x n faces in the plane y = 0 facing +y, w x w micro-vertices
// each, lifted along +y by height(x, z).
template <class H>
void BuildFloor(PaintScene& s, int n, int w, H&& height) {
    scene_testing::BuildPatchedGrid(s, n, w, w, [&](float x, float y) { return height(x, y); });
    for (scene::SceneVertex& v : s.Vertices) std::swap(v.Position.y, v.Position.z);
    for (cVec3& nrm : s.Normals) nrm = cVec3(0, 1, 0);
    for (scene::FacePatch& f : s.Faces)
        for (int k = 0; k < f.Width * f.Height; ++k) {
            scene::PatchMicroVertex& m = f.MicroVertices[k];
            std::swap(m.Position.y, m.Position.z);
            m.Normal = m.BaseNormal = cVec3(0, 1, 0);
        }
    auto* layer = new scene::OneLayerInfo();
    layer->LayerID = 0;
    s.Layers.Add(layer);
    s.RebuildLayerIndex();
    s.CurrentLayerId = 0;
}

paint::OcclusionFrame FrameFrom(const cVec3& d, float* map) {
    paint::OcclusionFrame f;
    const cVec3 u = cVec3::Cross(d, cVec3(1, 0, 0)).Normalized();
    const cVec3 m = cVec3::Cross(u, d).Normalized();
    f.depth = map;
    f.m = m * 200.0f, f.u = u * 200.0f, f.d = d * 200.0f;
    f.centre = cVec3(2, 0, 2);
    return f;
}

TEST(OcclusionDepth, ThreadsGiveTheSerialMapAndHiddenFacesDrawNothing) {
    PaintScene s;
    BuildFloor(s, 4, 8, [](float x, float z) { return 0.4f * std::sin(3 * x) * std::cos(2 * z); });
    const size_t pixels = size_t(paint::kOcclusionMapSide) * paint::kOcclusionMapSide;
    std::vector<float> serial(pixels, -FLT_MAX), parallel(pixels, -FLT_MAX);
    const paint::OcclusionFrame fs = FrameFrom(cVec3(0.3f, 0.9f, 0.3f).Normalized(), serial.data());
    paint::OcclusionFrame fp = fs;
    fp.depth = parallel.data();
    for (int f = 0; f < s.Faces.NValues; ++f) paint::RasterizeFaceDepth(s, f, fs);
    ASSERT_GT(std::count_if(serial.begin(), serial.end(), [](float z) { return z > -FLT_MAX; }), 10000);
    // Eight threads draw every face, each in its own order, into one map.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<int> order(size_t(s.Faces.NValues));
            for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
            std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(t)));
            for (int f : order) paint::RasterizeFaceDepth(s, f, fp);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::memcmp(serial.data(), parallel.data(), pixels * sizeof(float)), 0);

    // With every face hidden the map stays as it was.
    for (scene::FacePatch& f : s.Faces) f.Visible = 0;
    std::vector<float> untouched(pixels, -FLT_MAX);
    paint::OcclusionFrame fh = fs;
    fh.depth = untouched.data();
    for (int f = 0; f < s.Faces.NValues; ++f) paint::RasterizeFaceDepth(s, f, fh);
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](float z) { return z == -FLT_MAX; }));
}

// A texel store of 16 x 16 texels under two quads in the plane y = 0 (x and
// z from 0 to 4, split at x = 2), every texel covered with composite depth
// `depth`, each texel listed with its position and normal +y.
struct TexelScene {
    PaintScene s;
    scene::MicroVertexGrid* grid = new scene::MicroVertexGrid();

    explicit TexelScene(float depth) {
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        s.Layers.Add(layer);
        s.RebuildLayerIndex();
        s.CurrentLayerId = 0;
        auto* rt = new scene::MRenderTarget();
        grid->Init(16, 16);
        grid->Scene = &s;
        rt->Grid = grid;
        rt->UseExternalTexture = true;
        s.RenderTargets.Add(rt);
        s.Normals.Add(cVec3(0, 1, 0));
        for (int z = 0; z <= 1; ++z)
            for (int x = 0; x <= 2; ++x) {
                scene::SceneVertex v{};
                v.Position = cVec3(2.0f * float(x), 0, 4.0f * float(z));
                v.Weight = 1;
                s.Vertices.Add(v);
            }
        scene::TileCursor c;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                grid->GetTile(c, x, y, true, false, false);
                scene::GridTexel& t = *grid->TexelAt(x, y);
                t.State = scene::kTexelCovered << 28;
                t.Depth = depth;
            }
        for (int half = 0; half < 2; ++half) {
            const int f = s.Faces.NValues;
            const int vs[4] = {half, half + 1, half + 4, half + 3};
            int first = -1;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner corner{};
                corner.VertexIndex = uint32_t(vs[k]);
                corner.NormalIndex = 0;
                corner.U = s.Vertices[vs[k]].Position.x / 4.0f;
                corner.V = s.Vertices[vs[k]].Position.z / 4.0f;
                const int ci = s.Corners.Add(corner);
                if (k == 0) first = ci;
                s.FaceCorners.Add(f, ci);
            }
            s.FaceCorners.Add(f, first);
            scene::FacePatch p;
            p.Material = 0;
            p.TexelList = scene::FaceTexelList::Alloc(128);
            scene::FaceTexel* out = p.TexelList->Texels();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 8; ++x) {
                    scene::FaceTexel& t = *out++;
                    const int gx = half * 8 + x;
                    t.X = int16_t(gx), t.Y = int16_t(y);
                    t.Position[0] = (float(gx) + 0.5f) / 4.0f, t.Position[1] = 0, t.Position[2] = (float(y) + 0.5f) / 4.0f;
                    t.Normal[0] = 0, t.Normal[1] = 1, t.Normal[2] = 0;
                }
            s.Faces.Add(p);
        }
    }
    scene::TileLayerTexel* Sample(int x, int y) {
        scene::TileCursor c;
        if (!grid->GetTile(c, x, y, false, false, false)) return nullptr;
        scene::TileLayerEntry* e = c.Tile->EntryOf(0);
        return e ? &e->Texels[c.Index] : nullptr;
    }
};

TEST(OcclusionDepth, TexelStoreFacesAreDrawnDisplacedByTheStore) {
    for (float depth : {0.0f, 0.5f}) {
        TexelScene t(depth);
        std::vector<float> map(size_t(paint::kOcclusionMapSide) * paint::kOcclusionMapSide, -FLT_MAX);
        const paint::OcclusionFrame f = FrameFrom(cVec3(0, 1, 0), map.data());
        for (int face = 0; face < 2; ++face) paint::RasterizeFaceDepth(t.s, face, f);
        // The centre of the floor projects to the map's centre, at the
        // floor's height plus the store's depth along the normal.
        const cVec3 centre = f.Project(cVec3(2.1f, 0, 2.1f));
        EXPECT_NEAR(map[size_t(int(centre.y)) * paint::kOcclusionMapSide + size_t(int(centre.x))], 200.0f * depth,
                    1e-3f);
    }
}

// ---- The bake

class OcclusionBake : public ::testing::Test {
protected:
    bool (*savedEscape)() = nullptr;
    static inline int escapeAt = -1, polls = 0;

    void SetUp() override {
        savedEscape = paint::BakeEscapePressed;
        escapeAt = -1, polls = 0;
        paint::BakeEscapePressed = [] { return polls++ == escapeAt; };
    }
    void TearDown() override { paint::BakeEscapePressed = savedEscape; }

    // The grey level of every patch texel of a face in layer 0.
    static std::vector<int> Greys(PaintScene& s, int face) {
        std::vector<int> out;
        scene::FaceLayerBlock* b = s.Faces[face].FindLayerBlock(0);
        if (!b) return out;
        for (int k = 0; k < s.Faces[face].Width * s.Faces[face].Height; ++k) {
            EXPECT_EQ(b->Data[k].Color & 0xFF, (b->Data[k].Color >> 8) & 0xFF);
            out.push_back(int(b->Data[k].Color & 0xFF));
        }
        return out;
    }
    static int Max(const std::vector<int>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }
};

TEST_F(OcclusionBake, BrightestTexelIsWhiteAndAFaceTurnedAwayIsBlack) {
    PaintScene s;
    BuildFloor(s, 2, 8, [](float, float) { return 0.0f; });
    for (int k = 0; k < 64; ++k) s.Faces[0].MicroVertices[k].Normal = cVec3(0, -1, 0);
    EXPECT_EQ(paint::BakeOcclusion(s, 16, 0, 0), OcclusionOutcome::Baked);
    EXPECT_EQ(Max(Greys(s, 0)), 0);
    int top = 0;
    for (int f = 1; f < 4; ++f) top = std::max(top, Max(Greys(s, f)));
    EXPECT_EQ(top, 255);
    const scene::LayerMicroVertex& t = s.Faces[1].FindLayerBlock(0)->Data[0];
    EXPECT_EQ(t.Opacity, 1.0f);
    EXPECT_EQ(t.Color >> 24, 0u);
    EXPECT_EQ(polls, 16);
}

TEST_F(OcclusionBake, APillarShadesTheFloorBesideIt) {
    PaintScene s;
    BuildFloor(s, 4, 8, [](float x, float z) { return std::fabs(x - 2) < 0.5f && std::fabs(z - 2) < 0.5f ? 1.5f : 0; });
    ASSERT_EQ(paint::BakeOcclusion(s, 32, 0, 0), OcclusionOutcome::Baked);
    // Texel (2, 2) of face 5 lies just outside the pillar's corner at
    // (1.5, 1.5); face 0 lies in the open.
    const std::vector<int> open = Greys(s, 0), beside = Greys(s, 5);
    EXPECT_LT(beside[18], open[0]);
    EXPECT_LT(beside[18] + 10, Max(open));
}

TEST_F(OcclusionBake, LockedFacesAskFirstThenCastButReceiveNothing) {
    TexelScene t(0.0f);
    t.s.Faces[1].Paintable = 0;
    // A texel with paint before the bake.
    scene::TileCursor c;
    t.grid->GetTile(c, 12, 3, true, false, false);
    c.Tile->AddLayerEntry(t.s, t.s.GetLayerById(0))->Texels[c.Index].Colour = 0x80123456;
    {
        testing_support::ModalAnswers answers({2});
        EXPECT_EQ(paint::BakeOcclusion(t.s, 8, 0, 0), OcclusionOutcome::Refused);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "WARN_CAST_ACCEPTOR|");
        EXPECT_EQ(t.Sample(12, 3)->Colour, 0x80123456u);
        EXPECT_EQ(polls, 0);
    }
    testing_support::ModalAnswers answers({1});
    EXPECT_EQ(paint::BakeOcclusion(t.s, 8, 0, 0), OcclusionOutcome::Baked);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const scene::TileLayerTexel* smp = t.Sample(x, y);
            ASSERT_NE(smp, nullptr);
            EXPECT_EQ(smp->Depth, 0.0f);
            EXPECT_EQ(smp->Colour, x < 8 ? 0xFFFFFFFFu : 0x00000000u) << x << "," << y;
        }
}

// A smoothing pass fills each texel of an editable texel-store face from its
// covered neighbours one after another, in the face's list order (rows, then
// columns), each reading the colours its earlier neighbours were just given:
// the open left half comes out white, the locked right half stays black, and
// the left half's columns next to it darken (also its first column, whose
// left neighbours are the store's last column: the store wraps around).
// Values worked out by walking the texels by hand (grey levels, half to
// even); filling from the colours before the pass would give 159 at (7, 5).
TEST_F(OcclusionBake, SmoothingFillsTexelsInListOrderFromTheirNeighbours) {
    TexelScene t(0.0f);
    t.s.Faces[1].Paintable = 0;
    testing_support::ModalAnswers answers({1});
    ASSERT_EQ(paint::BakeOcclusion(t.s, 8, 0, 1), OcclusionOutcome::Baked);
    const struct {
        int x, y, grey;
    } cases[] = {{4, 0, 255}, {7, 0, 159}, {0, 0, 159}, {6, 1, 243}, {7, 1, 146}, {5, 5, 252}, {6, 5, 238},
                 {7, 5, 141}, {5, 15, 252}, {6, 15, 226}, {7, 15, 127}, {0, 9, 141}, {8, 5, 0}, {12, 9, 0}};
    for (const auto& c : cases) {
        const scene::TileLayerTexel* smp = t.Sample(c.x, c.y);
        ASSERT_NE(smp, nullptr) << c.x << "," << c.y;
        const uint32_t g = uint32_t(c.grey);
        EXPECT_EQ(smp->Colour, g * 0x01010101u) << c.x << "," << c.y;
    }
}

TEST_F(OcclusionBake, StopQuestionAbandonsAppliesOrGoesOn) {
    struct Case {
        int answer;
        OcclusionOutcome outcome;
        int polls;
    } cases[] = {{1, OcclusionOutcome::Abandoned, 3}, {2, OcclusionOutcome::Applied, 3}, {3, OcclusionOutcome::Baked, 8}};
    for (const Case& c : cases) {
        PaintScene s;
        BuildFloor(s, 2, 8, [](float, float) { return 0.0f; });
        for (int k = 0; k < 64; ++k) s.Faces[0].MicroVertices[k].Normal = cVec3(0, -1, 0);
        for (int f = 0; f < 4; ++f) {
            scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, true);
            for (int k = 0; k < 64; ++k) b->Data[k].Color = 0x00405060;
        }
        TexelScene t(0.0f);
        polls = 0, escapeAt = 2;
        testing_support::ModalAnswers answers({c.answer});
        // Smoothing would lighten the turned-away face along its border.
        EXPECT_EQ(paint::BakeOcclusion(s, 8, 0, 1), c.outcome) << c.answer;
        EXPECT_EQ(polls, c.polls) << c.answer;
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], "STOP_OCCLUSSION|STOP_OCCLUSSION_HDR");
        if (c.outcome == OcclusionOutcome::Abandoned) {
            // The layer's paint as it was, no half-summed light left over.
            for (int f = 0; f < 4; ++f)
                for (int k = 0; k < 64; ++k) {
                    EXPECT_EQ(s.Faces[f].FindLayerBlock(0)->Data[k].Color, 0x00405060u);
                    EXPECT_EQ(s.Faces[f].FindLayerBlock(0)->Data[k].Emboss, 0.0f);
                }
        } else if (c.outcome == OcclusionOutcome::Applied) {
            EXPECT_EQ(Max(Greys(s, 0)), 0);
            EXPECT_EQ(Max(Greys(s, 3)), 255);
        } else {
            EXPECT_GT(Max(Greys(s, 0)), 0);
        }

        // The texel store: abandoned, its samples are cleared, not partial.
        polls = 0, escapeAt = 1;
        answers.answers = {c.answer};
        paint::BakeOcclusion(t.s, 8, 0, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const scene::TileLayerTexel* smp = t.Sample(x, y);
                ASSERT_NE(smp, nullptr);
                EXPECT_EQ(smp->Depth, 0.0f);
                EXPECT_EQ(smp->Colour, c.outcome == OcclusionOutcome::Abandoned ? 0u : 0xFFFFFFFFu);
            }
    }
}

TEST_F(OcclusionBake, ApplyBeforeTheFirstLightLeavesNoOldValues) {
    PaintScene s;
    BuildFloor(s, 2, 8, [](float, float) { return 0.0f; });
    for (int f = 0; f < 4; ++f) {
        scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, true);
        for (int k = 0; k < 64; ++k) b->Data[k].Emboss = float(k);  // left over from before
    }
    escapeAt = 0;
    testing_support::ModalAnswers answers({2});
    EXPECT_EQ(paint::BakeOcclusion(s, 8, 0, 0), OcclusionOutcome::Applied);
    EXPECT_EQ(polls, 1);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(Max(Greys(s, f)), 0) << f;
}

// ---- The command

TEST(OcclusionTool, DialogMakesTheMultiplyLayerAndTheMenuEntryNamesIt) {
    paint::OcclusionTool& tool = paint::GetOcclusionTool();
    EXPECT_FALSE(tool.IsListed());
    EXPECT_EQ(tool.GetMenuCommandMenu(0), 2);
    EXPECT_EQ(tool.GetMenuCommandCount(), 1);
    EXPECT_STREQ(tool.GetMenuCommandCaption(0), "OCCLUSION_TOOL");
    EXPECT_STREQ(tool.GetMenuCommandHint(0), "OCCLUSION_TOOL_HINT");
    EXPECT_EQ(tool.GetIcon().index, 56);
    EXPECT_FALSE(tool.IsActive());

    paint::AskAboutLights_class& settings = paint::OcclusionSettings();
    settings.RegisterMembers();
    const char* order[] = {"OCCLUSION_TYPE", "RENDER_TARGET", "LIGHTS_COUNT", "POST_SMOOTHING"};
    ASSERT_EQ(settings.GetMemberCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(settings.GetMemberName(i), order[i]);
    settings.LIGHTS_COUNT = 100;
    settings.ResetMembers(&settings);
    EXPECT_EQ(settings.OCCLUSION_TYPE, 2);
    EXPECT_EQ(settings.LIGHTS_COUNT, 16);
    EXPECT_EQ(settings.RENDER_TARGET, 0);
    EXPECT_EQ(settings.POST_SMOOTHING, 0);

    PaintScene& s = scene::AppScene;
    s.Clear(false);
    const int layersBefore = s.Layers.NValues;
    {
        testing_support::ModalAnswers answers({2});
        int type, lights, smoothing;
        EXPECT_FALSE(tool.AskParameters(&type, &lights, &smoothing));
        EXPECT_EQ(answers.asked[0], "OCCLUSION_TOOL_WORKHINT|OCCLUSION_PARAMS");
        EXPECT_EQ(s.Layers.NValues, layersBefore);
    }
    testing_support::ModalAnswers answers({1});
    tool.RunMenuCommand(0);
    ASSERT_EQ(s.Layers.NValues, layersBefore + 1);
    EXPECT_EQ(s.CurrentLayerId, s.Layers[s.Layers.NValues - 1]->LayerID);
    EXPECT_EQ(s.Layers[s.Layers.NValues - 1]->ColorOp, 3);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("OCCLUSION_TYPE_ENUM")->GetCount(), 3);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("RENDER_TARGET_ENUM")->GetCount(), 2);
    EXPECT_FALSE(tool.IsActive());
    s.Clear(false);
}

}  // namespace
