// The topological symmetry tool: picks, the pairing walk, the saved seed
// pairs, the layer copy across the pairing and the mirror map.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "paint/layers/layers.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_chunks.h"
#include "paint/tools/tool_registry.h"
#include "retopo/tool/symmetry_cache.h"
#include "retopo/tool/topo_symm_tool.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/support/temp_files.h"

namespace retopo {
namespace {

using comms::cVec3;
using scene::PaintScene;

void ResetSymm() {
    SymmState& st = Symm();
    st.WorkMode = kSymmMarkPoly;
    st.CopyFreeze = false;
    st.PickStage = 0;
    st.SeedPairs.NValues = 0;
    st.PairTable.Clear();
    st.RedFaces.NValues = st.BlueFaces.NValues = 0;
    st.SideTable.Clear();
    st.VertexFrames.NValues = 0;
    st.FaceOriginMap.NValues = 0;
}

// A 4 x 4 grid of unit quads with 4 x 4 patches, mirror-symmetric about
// x = 2: face r * 4 + q mirrors face r * 4 + 3 - q.
struct SymmGrid : ::testing::Test {
    PaintScene s;
    void SetUp() override {
        ResetSymm();
        scene_testing::BuildPatchedGrid(s, 4, 4, 4);
        for (int f = 0; f < s.Faces.NValues; ++f) s.AddFaceEdges(f);
        s.DisplayScale = 1;
        s.CurrentLayerId = 1;
    }
    void TearDown() override { ResetSymm(); }
    void Seed(int a, int b) {
        Symm().SeedPairs.NValues = 0;
        Symm().SeedPairs.Add(SymmSeed{a, b});
    }
    std::vector<std::pair<int, int>> Pairs() const {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < Symm().RedFaces.NValues; ++i) out.push_back({Symm().RedFaces[i], Symm().BlueFaces[i]});
        return out;
    }
    // Paints the face's current-layer records with their column in red and
    // their row in green.
    void PaintColumns(int face) {
        scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, face, true);
        ASSERT_TRUE(b);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                scene::LayerMicroVertex& r = b->Data[y * 4 + x];
                r.Color = 0xFF000000u | uint32_t(10 + x) << 16 | uint32_t(20 + y) << 8;
                r.Opacity = 1;
                r.Displacement = cVec3(0.25f, 0, 1);
            }
    }
    const scene::LayerMicroVertex& Record(int face, int x, int y) {
        return paint::GetCurrentLayerData(s, face, false)->Data[y * 4 + x];
    }
};

TEST_F(SymmGrid, PicksPairTheGridAndTheWalkRepeats) {
    TopoSymmTool tool;
    Symm().PickStage = 1;
    tool.PickFace(s, 1, false);  // the first face only: nothing paired yet
    EXPECT_EQ(Symm().PickStage, 2);
    EXPECT_EQ(Symm().RedFaces.NValues, 0);
    tool.PickFace(s, 2, false);
    EXPECT_EQ(Symm().PickStage, 1);
    std::vector<std::pair<int, int>> pairs = Pairs();
    ASSERT_EQ(pairs.size(), 8u);  // every face, none on the symmetry line
    for (auto [red, blue] : pairs) {
        EXPECT_EQ(blue, red / 4 * 4 + 3 - red % 4) << red;
        EXPECT_EQ(Symm().PairTable.Get(red)->Offset, 2) << red;  // mirrored columns
    }
    EXPECT_TRUE(TopoSymmetryReady());
    EXPECT_TRUE(RunPairingWalk(s));
    EXPECT_EQ(Pairs(), pairs);

    // Faces far apart are aligned by their nearest corners to the same
    // pairing; a secondary press at stage 1 fills the second slot. Their
    // nearest corners stand at ring entries whose positions add up to an odd
    // number, where a seed offset of (1 - p0 - p1) would turn the partner
    // by half a ring and pair the first faces alone.
    ResetSymm();
    Symm().PickStage = 1;
    tool.PickFace(s, 3, true);
    EXPECT_EQ(Symm().SeedPairs[0].Second, 3);
    EXPECT_EQ(Symm().PickStage, 2);
    tool.PickFace(s, 0, true);
    EXPECT_EQ(Symm().SeedPairs[0].First, 0);
    ASSERT_EQ(Pairs().size(), 8u);
    for (auto [red, blue] : Pairs()) {
        EXPECT_EQ(blue, red / 4 * 4 + 3 - red % 4) << red;
        EXPECT_EQ(Symm().PairTable.Get(red)->Offset, 2) << red;
    }

    // Outside the pick mode a press changes nothing; an unpicked slot pairs
    // nothing.
    Symm().WorkMode = kSymmPenCopy;
    tool.PickFace(s, 5, false);
    EXPECT_EQ(Symm().SeedPairs[0].First, 0);
    Symm().WorkMode = kSymmMarkPoly;
    Seed(1, -1);
    RunPairingWalk(s);
    EXPECT_FALSE(TopoSymmetryReady());
}

TEST_F(SymmGrid, StoreFileAndChunkKeepTheSeedsOfTheirModel) {
    Seed(1, 2);
    const std::string dir = testing_support::MakeTempDir("symm");
    const std::string path = dir + "/pairs.symm";
    ASSERT_TRUE(SaveSymmStateFile(path.c_str(), s.Faces.NValues));
    MemoryBinStream file;
    file.Open(path.c_str());
    ASSERT_EQ(file.Size(), 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), 4), "MMYS");  // the tag, reversed
    const int words[4] = {16, 1, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reinterpret_cast<const int*>(file.Data() + 4)[i], words[i]);

    Seed(5, 6);
    ASSERT_TRUE(LoadSymmStateFile(s, path.c_str()));
    EXPECT_EQ(Symm().SeedPairs[0].First, 1);
    EXPECT_EQ(Pairs().size(), 8u);
    // Another model's file is refused and the seeds stay.
    ASSERT_TRUE(SaveSymmStateFile(path.c_str(), 17));
    Seed(5, 6);
    EXPECT_FALSE(LoadSymmStateFile(s, path.c_str()));
    EXPECT_EQ(Symm().SeedPairs[0].First, 5);
    EXPECT_FALSE(LoadSymmStateFile(s, (path + ".missing").c_str()));

    struct Case {
        std::vector<int> words;  // face count, N, pairs
        bool read;
        std::vector<std::pair<int, int>> seeds;
    } cases[] = {
        {{16, 1, 1, 2}, true, {{1, 2}}},
        {{17, 1, 1, 2}, false, {{5, 6}}},                // another face count: skipped
        {{16, 5, 1, 2, 3}, true, {{1, 2}}},              // more announced than held
        {{16, 2, 99, 2, -7, 3}, true, {{-1, 2}, {-1, 3}}},  // faces outside the model: unpicked
        {{16}, false, {{5, 6}}},
    };
    for (const Case& c : cases) {
        Seed(5, 6);
        MemoryBinStream chunk;
        for (int w : c.words) chunk.WriteDWORD(w);
        chunk.SetReadPos(0);
        EXPECT_EQ(ReadSymmChunk(s, chunk, chunk.Size()), c.read) << c.words.size();
        std::vector<std::pair<int, int>> got;
        for (const SymmSeed& p : Symm().SeedPairs) got.push_back({p.First, p.Second});
        EXPECT_EQ(got, c.seeds) << c.words.size();
    }
    MemoryBinStream out;
    Seed(1, 2);
    WriteSymmChunk(out, 16);
    EXPECT_EQ(out.Size(), 16);
    testing_support::RemoveTree(dir);
}

TEST_F(SymmGrid, SceneChunkRoundTripPairsTheModelAgain) {
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&GetTopoSymmTool(), "TopoSymmTool");
    Seed(1, 2);
    MemoryBinStream file;
    paint::WriteToolChunks(file, &s);
    ASSERT_EQ(file.Size(), 8 + 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), 4), "MMYS");
    ResetSymm();
    file.SetReadPos(8);
    ASSERT_TRUE(paint::ReadToolChunk(kSymmTag, 16, file, &s));
    EXPECT_EQ(Pairs().size(), 8u);
    paint::ResetToolRegistryForTests();
}

TEST_F(SymmGrid, CopyMirrorsColumnsAndFlipTwiceRestores) {
    Seed(1, 2);
    ASSERT_TRUE(RunPairingWalk(s));
    PaintColumns(0);
    CopyAcross(s, false, true);  // red (0) onto blue (3)
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const scene::LayerMicroVertex& r = Record(3, 3 - x, y);
            EXPECT_EQ(r.Color, Record(0, x, y).Color) << x << " " << y;
            // The displacement across the mirror: x flips, height stays.
            EXPECT_NEAR(r.Displacement.x, -0.25f, 1e-4f);
            EXPECT_NEAR(r.Displacement.z, 1.0f, 1e-4f);
        }

    // A flip swaps the sides; twice it puts every record back.
    PaintColumns(5);
    std::vector<scene::LayerMicroVertex> before(paint::GetCurrentLayerData(s, 5, false)->Data,
                                                paint::GetCurrentLayerData(s, 5, false)->Data + 16);
    CopyAcross(s, false, false);
    EXPECT_EQ(Record(6, 3, 0).Color, before[0].Color);
    CopyAcross(s, false, false);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Record(5, i % 4, i / 4).Color, before[size_t(i)].Color);
        EXPECT_NEAR(Record(5, i % 4, i / 4).Displacement.x, before[size_t(i)].Displacement.x, 1e-4f);
    }

    // A hidden partner keeps its paint.
    PaintColumns(8);
    s.Faces[11].Visible = 0;
    const scene::FaceLayerBlock* hidden = paint::GetCurrentLayerData(s, 11, false);
    CopyAcross(s, false, true);
    EXPECT_EQ(paint::GetCurrentLayerData(s, 11, false), hidden);
    if (hidden) EXPECT_NE(Record(11, 3, 0).Color, Record(8, 0, 0).Color);
}

// A partner with a finer grid is resampled from the source's current layer,
// seamlessly into the source's neighbour, and takes the sampled freeze.
TEST_F(SymmGrid, AFinerPartnerIsResampledAcrossTheSourceEdge) {
    Seed(1, 2);
    ASSERT_TRUE(RunPairingWalk(s));
    // Face 3 (the partner of face 0) gets an 8 x 8 patch.
    scene::FacePatch& fine = s.Faces[3];
    ::operator delete(fine.MicroVertices);
    fine.Width = fine.Height = 8;
    fine.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * 64));
    for (int i = 0; i < 64; ++i) {
        fine.MicroVertices[i] = scene::PatchMicroVertex{};
        fine.MicroVertices[i].Normal = fine.MicroVertices[i].BaseNormal = cVec3(0, 0, 1);
    }
    // Face 0: red 10 + 4 x, green 20 + 4 y, free; face 1, right of it: red
    // 102, frozen.
    for (int face : {0, 1}) {
        scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, face, true);
        ASSERT_TRUE(b);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                scene::LayerMicroVertex& r = b->Data[y * 4 + x];
                const uint32_t red = face == 0 ? uint32_t(10 + 4 * x) : 102u;
                r.Color = 0xFF000000u | red << 16 | uint32_t(20 + 4 * y) << 8;
                r.Opacity = 1;
                r.Displacement = cVec3(0.25f, 0, 1);
                s.Faces[face].MicroVertices[y * 4 + x].Freeze = face == 0 ? 0.0f : 1.0f;
            }
    }
    Symm().CopyFreeze = true;
    CopyAcross(s, false, true);
    const scene::FaceLayerBlock* out = paint::GetCurrentLayerData(s, 3, false);
    ASSERT_TRUE(out);
    struct Case {
        int x, y;
        uint32_t red, green;
        float freeze;
    };
    // Column 0 mirrors to u = 0.9375 on face 0: a quarter of face 1's column
    // 0 comes in; column 4 mirrors to u = 0.4375, inside face 0.
    for (const Case c : {Case{0, 4, 42, 27, 0.25f}, Case{4, 4, 15, 27, 0.0f}}) {
        const scene::LayerMicroVertex& r = out->Data[c.y * 8 + c.x];
        EXPECT_EQ((r.Color >> 16) & 0xFF, c.red) << c.x;
        EXPECT_EQ((r.Color >> 8) & 0xFF, c.green) << c.x;
        EXPECT_NEAR(r.Displacement.z, 1.0f, 1e-4f);
        EXPECT_NEAR(fine.MicroVertices[c.y * 8 + c.x].Freeze, c.freeze, 1e-5f) << c.x;
    }
}

TEST_F(SymmGrid, PenCopyPullsThePartnersPaintUnderThePen) {
    Seed(1, 2);
    ASSERT_TRUE(RunPairingWalk(s));
    PaintColumns(3);
    paint::GetCurrentLayerData(s, 0, true);
    const paint::StrokeState savedStroke = paint::Stroke;
    const float savedRadius = paint::PenRadius;
    const int savedMode = paint::StrokeMode;
    paint::Stroke.CullBackfaces = false;
    paint::Stroke.Radius = paint::Stroke.PrevRadius = paint::Stroke.MaxRadius = 10;
    paint::PenRadius = 10;
    paint::DabFaceSet.ClearLists();
    paint::DabFaceSet.Faces.Add(0);
    s.PenHit.Face = -1;

    struct Case {
        cVec3 pen;
        int mode;
        bool copied;
    } cases[] = {
        {{100, 100, 0}, 0, false},  // the pen far away: weight 0 everywhere
        {{0.5f, 0.5f, 0}, 9, false},  // one polygon per dab, no face under the pointer
        {{0.5f, 0.5f, 0}, 0, true},
    };
    for (const Case& c : cases) {
        paint::Stroke.CurPoint = paint::Stroke.PrevPoint = paint::Stroke.RefPoint = c.pen;
        paint::StrokeMode = c.mode;
        PenCopyStep(s);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Record(0, x, 1).Color == Record(3, 3 - x, 1).Color, c.copied) << c.mode << " " << x;
    }
    paint::Stroke = savedStroke;
    paint::PenRadius = savedRadius;
    paint::StrokeMode = savedMode;
    paint::DabFaceSet.ClearLists();
}

TEST(SymmGridShapes, GridsMatchDirectlyOrTransposedByOffset) {
    struct Case {
        int w1, h1, w2, h2, offset;
        bool match;
    } cases[] = {
        {16, 8, 8, 16, 1, true},  {16, 8, 8, 16, 3, true},  {16, 8, 8, 16, 0, false},
        {16, 8, 8, 16, 2, false}, {16, 8, 16, 8, 2, true},  {16, 8, 16, 8, 1, false},
    };
    for (const Case& c : cases) {
        scene::FacePatch a, b;
        a.Width = int16_t(c.w1), a.Height = int16_t(c.h1), b.Width = int16_t(c.w2), b.Height = int16_t(c.h2);
        EXPECT_EQ(GridsMatch(a, b, c.offset), c.match) << c.w2 << "x" << c.h2 << " " << c.offset;
    }
}

// Two quads sharing the edge x = 0, mirror images of each other; lift
// lifts one corner of each out of the plane.
void BuildQuadPair(PaintScene& s, float lift) {
    const cVec3 points[6] = {{0, 0, 0}, {1, 0, lift}, {1, 1, 0}, {0, 1, 0}, {-1, 0, lift}, {-1, 1, 0}};
    for (const cVec3& p : points) {
        scene::SceneVertex v{};
        v.Position = p;
        v.Weight = 1;
        s.Vertices.Add(v);
    }
    s.Normals.Add(cVec3(0, 0, 1));
    const int rings[2][4] = {{0, 1, 2, 3}, {4, 0, 3, 5}};
    for (int f = 0; f < 2; ++f) {
        int first = -1;
        for (int k = 0; k < 4; ++k) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(rings[f][k]);
            const int ci = s.Corners.Add(c);
            if (k == 0) first = ci;
            s.FaceCorners.Add(f, ci);
        }
        s.FaceCorners.Add(f, first);
        s.Faces.Add(scene::FacePatch());
        s.AddFaceEdges(f);
    }
    s.DisplayScale = 1;
    const int o = FaceSeedOffset(s, 0, 1);
    Symm().PairTable.Replace(0, SymmPair{1, o, 4});
    Symm().PairTable.Replace(1, SymmPair{0, o, 4});
}

TEST(SymmMirrorMap, NonPlanarPairMapsPlanarFails) {
    ResetSymm();
    PaintScene s;
    BuildQuadPair(s, 0.3f);
    MirrorMap map;
    ASSERT_TRUE(map.Build(s, 0));
    const cVec3 probes[3] = {{0.5f, 0.5f, 0.1f}, {1, 0, 0.3f}, {0.2f, 0.9f, -0.4f}};
    for (const cVec3& p : probes) {
        const cVec3 q = map.MapPoint(p);
        EXPECT_NEAR(q.x, -p.x, 1e-4f);
        EXPECT_NEAR(q.y, p.y, 1e-4f);
        EXPECT_NEAR(q.z, p.z, 1e-4f);
    }
    const cVec3 d = map.MapDirection(probes[0], cVec3(2, 0, 0));
    EXPECT_NEAR(d.x, -2, 1e-4f);
    EXPECT_NEAR(d.Length(), 2, 1e-4f);
    const cVec3 zero = map.MapDirection(probes[0], cVec3(0, 0, 0));
    EXPECT_EQ(zero.Length(), 0.0f);
    cVec3 point, normal;
    ASSERT_TRUE(MirrorPickPoint(s, probes[0], cVec3(1, 0, 0), 0, &point, &normal));
    EXPECT_NEAR(point.x, -0.5f, 1e-4f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-3f);

    // Exactly planar quads: the corner matrix is singular, no mirrored point.
    ResetSymm();
    PaintScene flat;
    BuildQuadPair(flat, 0.0f);
    EXPECT_FALSE(map.Build(flat, 0));
    EXPECT_FALSE(MirrorPickPoint(flat, probes[0], cVec3(0, 0, 1), 0, &point, &normal));
    ResetSymm();
}

TEST(SymmMirrorMap, TheCustomSymmetryDabIsPlacedThroughTheMirrorMap) {
    ResetSymm();
    PaintScene s;
    BuildQuadPair(s, 0.3f);
    paint::ResetStrokeState();
    paint::SymmetryMode = -1;
    paint::Stroke.PenNormal = cVec3(0, 0, 1);
    s.PenHit = scene::SurfacePick();
    s.PenHit.Hit = 1;
    s.PenHit.Face = 0;
    s.PenHit.Point = cVec3(0.5f, 0.5f, 0.1f);
    paint::ApplyPenDab(s, 0.2f);
    const cVec3 copy = paint::Stroke.CopyCur[1];
    EXPECT_NEAR(copy.x, -0.5f, 1e-3f);
    EXPECT_NEAR(copy.y, 0.5f, 1e-3f);

    // A pen over no paired face places no copy.
    s.PenHit.Face = -1;
    s.PenHit.Point = cVec3(0.2f, 0.7f, 0.1f);
    paint::ApplyPenDab(s, 0.2f);
    EXPECT_EQ(paint::Stroke.CopyCur[1], copy);
    paint::ResetStrokeState();
    ResetSymm();
}

}  // namespace
}  // namespace retopo
