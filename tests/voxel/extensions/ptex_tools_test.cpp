// The Ptex chunk of the scene file, the face selection of the local
// resolution tool and the resampling of patches to new sizes.
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "paint/layers/layers.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_occupancy.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"
#include "voxel/extensions/ptex_resolution.h"
#include "voxel/extensions/ptex_saver.h"

namespace voxel {
namespace {

using scene::AppScene;
using scene::FacePatch;
using scene::PaintScene;
using Bytes = std::vector<uint8_t>;

void GivePatch(PaintScene& s, int f, int w, int h) {
    FacePatch& p = s.Faces[f];
    ::operator delete(p.MicroVertices);
    p.Width = int16_t(w), p.Height = int16_t(h);
    p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * w * h));
    std::memset(static_cast<void*>(p.MicroVertices), 0, sizeof(scene::PatchMicroVertex) * w * h);
}

// An n x 1 strip (or n x n grid) of quads on one 64 x 64 Ptex plane, every
// face with a 4 x 4 patch, its own one-cell grid and its own polygon.
class PtexTest : public paint_testing::ToolTest {
protected:
    std::string folder;
    PaintScene& s = AppScene;

    void SetUp() override {
        ToolTest::SetUp();
        scene::RegisterPaintSceneClasses();
        folder = std::filesystem::current_path().string() + "/ptex_tools_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        PtexFaceSelection.NValues = 0;
    }
    void TearDown() override {
        PtexFaceSelection.NValues = 0;
        s.Clear(false);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }

    void Build(int n, int side = 4, bool plane = true) {
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, n);
        auto* rt = new scene::MRenderTarget();
        rt->Name.Set("PtexPlane0");
        rt->rtSizeX = rt->rtSizeY = 64;
        if (plane) rt->PtexOccupancy = new scene::PtexPlaneOccupancy(64, 64);
        s.RenderTargets.Add(rt);
        s.FaceIndexMap.NValues = s.FaceIndexUnmap.NValues = 0;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            s.Faces[f].RenderTarget = 0;
            GivePatch(s, f, side, side);
            DynArray<int> c;
            s.GetFaceCorners(f, c);
            for (int k = 0; k < c.NValues; ++k) s.PolygonCorners.Add(f, c[k]);
            auto* list = new scene::SubFaceList();
            list->GridWidth = list->GridHeight = 1;
            list->Faces.Add(f);
            for (int k : {0, 1, 3, 2}) list->CornerIndices.Add(c[k]);
            s.SubFaceLists.Add(list);
            s.FaceIndexMap.Add(f);
            s.FaceIndexUnmap.Add(f);
        }
    }

    Bytes Write() {
        MemoryBinStream out;
        WritePtexChunk(s, out);
        return Bytes(out.Data(), out.Data() + out.Size());
    }
    void Read(const Bytes& b, bool alt = false) {
        MemoryBinStream in;
        if (!b.empty()) in.Write(b.data(), int(b.size()));
        in.SetReadPos(0);
        ReadPtexChunk(s, in, in.Size(), alt);
    }
    static uint32_t Word(const Bytes& b, size_t at) {
        uint32_t v = 0;
        if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
        return v;
    }
    bool HasPlane() const { return s.RenderTargets[0]->PtexOccupancy != nullptr; }
    std::vector<int> Selection() const { return {PtexFaceSelection.begin(), PtexFaceSelection.end()}; }
    LocalResTool& tool = GetLocalResTool();
};

// ---- the chunk

TEST_F(PtexTest, APtexSceneRoundTripsByteForByteWithAnEmptySlot) {
    Build(4);  // 16 faces
    scene::PtexPlaneOccupancy& o = *s.RenderTargets[0]->PtexOccupancy;
    o.Cells.Set(130, true);
    o.Cells.Set(64 * 64 - 1, true);  // 128 words
    o.FreeCount = 1234, o.StartRowHint = 7;
    delete s.SubFaceLists[3];
    s.SubFaceLists.Values[3] = nullptr;
    const Bytes first = Write();
    ASSERT_EQ(Word(first, 0), 1u);
    EXPECT_EQ(Word(first, 4), 1u);
    EXPECT_EQ(Word(first, 8), 1234u);
    EXPECT_EQ(Word(first, 12), 7u);
    EXPECT_EQ(Word(first, 16), 128u);
    const size_t marker = 20 + 128 * 4;
    EXPECT_EQ(Word(first, marker), kSubPatchMarker);
    EXPECT_EQ(Word(first, marker + 4), 16u);
    // Slots 0..2 are a 1 x 1 grid with 1 face, no vertices or normals and 4
    // corners: 4 + 4 * 4 + 4 + 16 bytes each.
    EXPECT_EQ(Word(first, marker + 8 + 3 * 40), 0xFFFFFFFFu);

    // Read into a scene whose state differs, then write again.
    delete s.RenderTargets[0]->PtexOccupancy;
    s.RenderTargets[0]->PtexOccupancy = nullptr;
    s.FaceIndexMap.NValues = 0;
    Read(first);
    ASSERT_TRUE(HasPlane());
    EXPECT_EQ(s.SubFaceLists[3], nullptr);
    EXPECT_EQ(Write(), first);
}

TEST_F(PtexTest, ASceneWithoutPlanesRoundTripsAndGetsAPlaneOnlyWhenEveryFaceQualifies) {
    Build(4, 4, false);
    const Bytes first = Write();
    EXPECT_EQ(Word(first, 0), 1u);
    EXPECT_EQ(Word(first, 4), 0u);
    EXPECT_EQ(Word(first, 8), kSubPatchMarker);
    Read(first);
    // 16 qualifying faces, none other: a made-up record with no free texels.
    ASSERT_TRUE(HasPlane());
    EXPECT_EQ(s.RenderTargets[0]->PtexOccupancy->FreeCount, 0);
    EXPECT_EQ(s.RenderTargets[0]->PtexOccupancy->StartRowHint, 64);

    Build(4, 4, false);
    GivePatch(s, 5, 4, 6);  // 6 is not a power of two
    Read(first);
    EXPECT_FALSE(HasPlane());
}

TEST_F(PtexTest, PlanesWithATenthOfNonQualifyingFacesAreDropped) {
    struct Case {
        int good, bad;
        bool kept;
    } cases[] = {{9, 0, false}, {10, 0, true}, {20, 2, false}, {20, 1, true}};
    for (const Case& c : cases) {
        Build(5);  // 25 faces
        for (int f = 0; f < 25; ++f) {
            FacePatch& p = s.Faces[f];
            if (f < c.good) continue;
            if (f < c.good + c.bad) GivePatch(s, f, 4, 6);
            else p.RenderTarget = -1;
        }
        Read(Write());
        EXPECT_EQ(HasPlane(), c.kept) << c.good << "/" << c.bad;
    }
}

TEST_F(PtexTest, AnOldChunkWithoutTheMarkerKeepsOnlyThePlanes) {
    Build(4);
    Bytes b = Write();
    b.resize(20 + 128 * 4);  // the plane entries only
    delete s.SubFaceLists[2];
    s.SubFaceLists.Values[2] = nullptr;
    Read(b);
    EXPECT_TRUE(HasPlane());
    EXPECT_EQ(s.SubFaceLists.NValues, 16);
    EXPECT_EQ(s.SubFaceLists[2], nullptr);
}

TEST_F(PtexTest, AltHeldGivesEveryFaceOfAMadeUpPlaneItsOneFaceGrid) {
    Build(4, 4, false);
    for (int i = 0; i < s.SubFaceLists.NValues; ++i) delete s.SubFaceLists[i];
    s.SubFaceLists.NValues = 2;  // fewer slots than faces
    s.SubFaceLists.Values[0] = s.SubFaceLists.Values[1] = nullptr;
    Read(Write(), true);
    ASSERT_EQ(s.SubFaceLists.NValues, 16);
    for (int f = 0; f < 16; ++f) {
        ASSERT_NE(s.SubFaceLists[f], nullptr);
        EXPECT_EQ(s.SubFaceLists[f]->Faces[0], f);
        EXPECT_EQ(s.SubFaceLists[f]->CornerIndices.count, 4);
    }
}

TEST_F(PtexTest, DamagedChunksKeepWhatWasReadAndNeverCrash) {
    Build(4);
    const Bytes good = Write();
    // A word count that does not fit the plane drops that record only.
    Bytes wrong = good;
    std::memcpy(wrong.data() + 16, "\x10\0\0\0", 4);
    wrong.resize(20 + 16 * 4);
    const uint32_t marker = kSubPatchMarker;
    wrong.insert(wrong.end(), reinterpret_cast<const uint8_t*>(&marker), reinterpret_cast<const uint8_t*>(&marker) + 4);
    wrong.insert(wrong.end(), good.begin() + 20 + 128 * 4 + 4, good.end());
    delete s.RenderTargets[0]->PtexOccupancy;
    s.RenderTargets[0]->PtexOccupancy = nullptr;
    delete s.SubFaceLists[0];
    s.SubFaceLists.Values[0] = nullptr;
    Read(wrong);
    // The record is dropped; the grids after it are still read.
    EXPECT_FALSE(HasPlane());
    ASSERT_EQ(s.SubFaceLists.NValues, 16);
    EXPECT_NE(s.SubFaceLists[0], nullptr);

    // Every truncation and random damage: no crash, the scene stays usable.
    std::mt19937 random(141);
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        Build(2);
        Read(Bytes(good.begin(), good.begin() + long(cut)));
        EXPECT_EQ(s.Faces.NValues, 4);
    }
    for (int round = 0; round < 300; ++round) {
        Build(2);
        Bytes b = good;
        for (int k = 0; k < 6; ++k) b[random() % b.size()] = uint8_t(random());
        if (round % 3 == 0) std::memset(b.data() + (random() % (b.size() - 4)), 0xFF, 4);
        Read(b);
        Read(Write());
    }
    // A count beyond the payload is refused before anything is allocated.
    Build(4);
    Read(Bytes{0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_TRUE(HasPlane());
}

// ---- the selection

TEST_F(PtexTest, PaintingSelectsWholeGroupsAndCtrlOverUnselectedFacesChangesNothing) {
    Build(4);
    s.FaceIndexMap[1] = 0;  // faces 0 and 1 are split from one polygon
    const int dab[] = {1, 7};
    tool.UpdateSelectionFromDab(dab, 1, false);
    EXPECT_EQ(Selection(), (std::vector<int>{1, 0}));
    const int other[] = {5, 6};
    tool.UpdateSelectionFromDab(other, 2, true);
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1}));
    tool.UpdateSelectionFromDab(dab, 1, true);  // removing face 1 drops its whole group
    EXPECT_TRUE(Selection().empty());
    tool.UpdateSelectionFromDab(dab + 1, 1, false);
    EXPECT_EQ(tool.SelectedTextels, 16);
    EXPECT_EQ(tool.TextelsCount, 16 * 16);
}

// The free-hand stroke paints the selection frame by frame from the faces
// gathered under its dab; an area shape leaves it to DoDab.
TEST_F(PtexTest, AFreeHandStrokeSelectsTheFacesUnderItsDabEachFrame) {
    struct Case {
        int shapeMode;
        std::vector<int> expected;
    };
    for (const Case& c : {Case{0, {2, 1, 0}}, Case{1, {}}}) {
        Build(4);
        s.FaceIndexMap[1] = 0;  // faces 0 and 1 are split from one polygon
        PtexFaceSelection.NValues = 0;
        tool.wasPressed = false;
        const int shape = paint::ShapeMode, flags = paint::SymmetryFlags;
        paint::ShapeMode = c.shapeMode;
        paint::SymmetryFlags = 0;
        paint::Stroke.Pick = &s.PenHit;
        paint::PenDown = true;
        app::SetHeldLeftButton(true);
        paint::DabFaceSet.ClearLists();
        paint::DabFaceSet.Faces.Add(2);
        tool.ProcessInput();  // the first frame of the press
        paint::DabFaceSet.ClearLists();
        paint::DabFaceSet.Faces.Add(1);
        tool.ProcessInput();  // the dab moved on to a face of the split polygon
        EXPECT_EQ(Selection(), c.expected) << "shape mode " << c.shapeMode;
        app::SetHeldLeftButton(false);
        tool.ProcessInput();
        paint::PenDown = false;
        paint::Stroke.Pick = nullptr;
        paint::ShapeMode = shape;
        paint::SymmetryFlags = flags;
        paint::DabFaceSet.ClearLists();
        // One step for the press: undoing it gives the selection before it.
        scene::UndoStep();
        EXPECT_TRUE(Selection().empty()) << "shape mode " << c.shapeMode;
    }
}

TEST_F(PtexTest, SelectionCommandsKeepTheOpenBorderAndReadLevels) {
    Build(4);
    PtexFaceSelection.Add(4), PtexFaceSelection.Add(5), PtexFaceSelection.Add(6), PtexFaceSelection.Add(7);
    tool.ContractSel();  // row 1 touches rows 0 and 2: all dropped
    EXPECT_TRUE(Selection().empty());
    for (int f = 0; f < 8; ++f) PtexFaceSelection.Add(f);
    tool.ContractSel();  // the bottom row lies on the open border: kept
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2, 3}));
    tool.ExpandSel();
    EXPECT_EQ(Selection(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    tool.InvSel();
    EXPECT_EQ(Selection().size(), 8u);
    EXPECT_EQ(Selection().front(), 8);
    tool.ClearSel();
    s.Faces[9].Level = uint8_t(int8_t(-1));
    tool.SelectLevelText("-1", false);
    EXPECT_EQ(Selection(), (std::vector<int>{9}));
    tool.SelectLevelText("abc", false);  // reads as level 0: every other face
    EXPECT_EQ(Selection().size(), 16u);
    tool.SelectLevelText("0", true);
    EXPECT_EQ(Selection(), (std::vector<int>{9}));
}

TEST_F(PtexTest, UndoThenRedoRestoresBothSelections) {
    Build(3);
    PtexFaceSelection.Add(2);
    tool.ExpandSel();
    const std::vector<int> after = Selection();
    scene::UndoStep();
    EXPECT_EQ(Selection(), (std::vector<int>{2}));
    scene::RedoStep();
    EXPECT_EQ(Selection(), after);
}

// ---- resampling

TEST_F(PtexTest, ResolutionCommandsDoubleHalveAndBringFacesToOneLevel) {
    Build(3);
    GivePatch(s, 0, 128, 256);
    GivePatch(s, 1, 2, 8);
    PtexFaceSelection.Add(0);
    tool.IncResl();
    EXPECT_EQ(s.Faces[0].Width, 256);
    EXPECT_EQ(s.Faces[0].Height, 256);
    EXPECT_EQ(PtexFaceLevel(s, 0), 1);
    PtexFaceSelection.NValues = 0;
    PtexFaceSelection.Add(1);
    tool.DecRes();
    EXPECT_EQ(s.Faces[1].Width, 2);
    EXPECT_EQ(s.Faces[1].Height, 4);
    EXPECT_EQ(PtexFaceLevel(s, 1), -1);

    Build(3);
    const int levels[] = {-1, 0, 2};
    PtexFaceSelection.NValues = 0;
    for (int f = 0; f < 3; ++f) {
        GivePatch(s, f, 4, 4);
        s.Faces[f].Level = uint8_t(int8_t(levels[f]));
        PtexFaceSelection.Add(f);
    }
    tool.ToMaxLevel();
    const int sides[] = {32, 16, 4};
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(s.Faces[f].Width, sides[f]) << f;
        EXPECT_EQ(PtexFaceLevel(s, f), 2) << f;
    }
    // Every face still has an atlas place on a Ptex plane.
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int rt = s.Faces[f].RenderTarget;
        ASSERT_GE(rt, 0);
        EXPECT_NE(s.RenderTargets[rt]->PtexOccupancy, nullptr);
    }
}

TEST_F(PtexTest, ResampleClampsSizesReadsOldDataAndSkipsEqualSizes) {
    Build(2);
    paint::AddLayer(s, true, -1, 0);
    for (int f = 0; f < 2; ++f) {
        scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
        ASSERT_NE(b, nullptr);
        for (int k = 0; k < 16; ++k) b->Data[k].Color = 0xFF000000u | uint32_t(f * 100 + k);
    }
    const int before = scene::UndoStore().cursor;
    DynArray<int> faces;
    faces.Add(0), faces.Add(1);
    DynArray<PatchSizeRequest> same;
    same.Add({4, 4, 0}), same.Add({4, 4, 0});
    ResamplePtexFaces(faces, same, false);
    EXPECT_EQ(scene::UndoStore().cursor, before);

    DynArray<PatchSizeRequest> requests;
    requests.Add({300, 1, 3}), requests.Add({2, 2, -1});
    ResamplePtexFaces(faces, requests, false);
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    EXPECT_EQ(s.Faces[0].Width, 256);
    EXPECT_EQ(s.Faces[0].Height, 2);
    EXPECT_EQ(PtexFaceLevel(s, 0), 3);
    EXPECT_EQ(s.Faces[1].Width, 2);
    // Each face's new paint comes from its own old texels only.
    const scene::FaceLayerBlock* b1 = s.Faces[1].FindLayerBlock(0);
    ASSERT_NE(b1, nullptr);
    for (int k = 0; k < 4; ++k) EXPECT_GE(b1->Data[k].Color & 0xFFFFu, 100u) << k;
}

TEST_F(PtexTest, DoubledPaintIsTheOldLayerSampledAtTexelCentresAndUndoGivesItBack) {
    Build(2);
    paint::AddLayer(s, true, -1, 0);
    scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, 0, 0, true);
    ASSERT_NE(b, nullptr);
    const int w = s.Faces[0].Width, h = s.Faces[0].Height;
    for (int k = 0; k < w * h; ++k) {
        // Odd neighbours put many channel sums on a half.
        b->Data[k].Color = uint32_t(k * 37 + 1) * 0x01010101u ^ uint32_t(k & 1) * 0x00FF00FFu;
        b->Data[k].Opacity = float(k % 5) / 4;
        b->Data[k].Emboss = float(k) * 0.125f;
        b->Data[k].Displacement = comms::cVec3(float(k), -float(k % 3), 0.5f);
    }
    const std::vector<scene::LayerMicroVertex> before(b->Data, b->Data + w * h);
    std::vector<scene::LayerMicroVertex> expected(size_t(4 * w * h));
    for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x)
            ASSERT_TRUE(s.MicroVertexLayerAt(0, (x + 0.5f) / (2 * w), (y + 0.5f) / (2 * h), 0,
                                             expected[size_t(y * 2 * w + x)]));
    PtexFaceSelection.Add(0);
    tool.IncResl();
    ASSERT_EQ(s.Faces[0].Width, 2 * w);
    b = s.Faces[0].FindLayerBlock(0);
    ASSERT_NE(b, nullptr);
    // The compositing rewrites the relief, so the painted channels are compared.
    const auto same = [](const scene::LayerMicroVertex& a, const scene::LayerMicroVertex& e) {
        return a.Color == e.Color && a.Opacity == e.Opacity && a.Displacement.x == e.Displacement.x &&
               a.Displacement.y == e.Displacement.y && a.Displacement.z == e.Displacement.z;
    };
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_TRUE(same(b->Data[k], expected[k])) << k;

    scene::UndoStep();
    ASSERT_EQ(s.Faces[0].Width, w);
    ASSERT_EQ(s.Faces[0].Height, h);
    b = s.Faces[0].FindLayerBlock(0);
    ASSERT_NE(b, nullptr);
    for (size_t k = 0; k < before.size(); ++k) EXPECT_TRUE(same(b->Data[k], before[k])) << k;
}

TEST_F(PtexTest, AFullFaceRecordOverTheStepLimitIsSplitAndOneUndoTakesItAllBack) {
    Build(3);
    const int sides[] = {4, 8, 16};
    for (int f = 0; f < 3; ++f) GivePatch(s, f, sides[f], sides[f]);
    const int faces[] = {0, 1, 2};
    const int before = scene::UndoStore().cursor;
    // The first two faces fit under the limit, the third does not: two steps
    // and the marker that joins them.
    scene::PushFullFaceUndo(faces, 3, 16 * 16 * sizeof(scene::PatchMicroVertex));
    EXPECT_EQ(scene::UndoStore().cursor, before + 3);
    for (int f = 0; f < 3; ++f) GivePatch(s, f, 2, 2);
    scene::UndoStep();
    EXPECT_EQ(scene::UndoStore().cursor, before);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(s.Faces[f].Width, sides[f]) << f;
        EXPECT_EQ(s.Faces[f].Height, sides[f]) << f;
    }
    // Under the limit the record stays one step.
    scene::PushFullFaceUndo(faces, 3);
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
}

TEST_F(PtexTest, BestFitUnderBudgetDoublesTheLargestAreaPerTexelFirst) {
    Build(2, 4);
    // Planes of 256 x 256, the side new planes get too.
    const int keepSize = ui::opt::PtexTextureSize;
    ui::opt::PtexTextureSize = 0;
    delete s.RenderTargets[0]->PtexOccupancy;
    s.RenderTargets[0]->rtSizeX = s.RenderTargets[0]->rtSizeY = 256;
    s.RenderTargets[0]->PtexOccupancy = new scene::PtexPlaneOccupancy(256, 256);
    // Faces 1 and 3 are twice as wide as the others.
    for (int v : {2, 5, 8}) s.Vertices[v].Position.x = 3.0f;
    tool.RunBestFit(301.5f / 65536.0f);
    ui::opt::PtexTextureSize = keepSize;
    EXPECT_EQ(s.Faces[1].Width, 8);
    EXPECT_EQ(s.Faces[3].Width, 8);
    EXPECT_EQ(s.Faces[0].Width, 4);
    EXPECT_EQ(s.Faces[2].Width, 4);
    EXPECT_TRUE(Selection().empty());
}

}  // namespace
}  // namespace voxel
