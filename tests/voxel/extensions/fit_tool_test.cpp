// The fit tool: marker placement, the pair fit (preview and applied) and the
// scene chunk "FITT".
#include <cmath>
#include <cstring>

#include "ClassEngine/binstream.h"
#include "scene/file/undo_store.h"
#include "voxel/extensions/fit_extension.h"
#include "tests/voxel/held_keys.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/extensions/fit_tool.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;
// Non-owning pointers to both sides of one layer: a fit has to move branch->transform and
// volume->volumeToWorld together, and the tests check either or both.
struct Moved {
    VoxTreeBranch* branch;
    VolumeObject* volume;
};

class FitTool : public testing::VoxelScene {
protected:
    // A layer with its volume, current.
    static Moved MovedLayer() {
        VolumeObject* v = NewVolume();
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        CurrentVolume = v;
        return {b, v};
    }
};

// Takes the point by value because TransformPoint writes its result into its argument; the
// caller's point stays as it was.
cVec3 Apply(const cMat4& m, cVec3 p) {
    TransformPoint(m, p);
    return p;
}

void ExpectNear(const cVec3& a, const cVec3& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Fills a pair directly, without pointer presses. Both points get the same layer; a test that
// needs two layers overwrites endLayer afterwards.
void Place(app::FitExt& fit, int pair, cVec3 start, cVec3 end, VoxTreeBranch* layer) {
    app::FitMarkerPair& p = fit.pairs[pair];
    p.start = start;
    p.end = end;
    p.startSet = p.endSet = 1;
    p.startLayer = p.endLayer = layer;
}


// A single pair gives only a shift, here end - start = (6-1, 2-2, 1-3) = (5, 0, -2). The volume's
// origin must land on exactly that point, which shows that the volume followed its layer.
TEST_F(FitTool, OnePairTranslatesTheLayerAndItsVolume) {
    Moved m = MovedLayer();
    app::FitExt fit;
    Place(fit, 0, {1, 2, 3}, {6, 2, 1}, m.branch);
    RunPairFit(&fit, false);
    ExpectNear(Apply(m.branch->transform, {1, 2, 3}), {6, 2, 1}, 0.02f);
    ExpectNear(Apply(m.volume->volumeToWorld, {0, 0, 0}), {5, 0, -2}, 0.02f);
}

// Both the starts and the ends are centred on (2, 0, 0), so the centre stays put and what remains
// is a quarter turn about z: (x, y) goes to (2 - y, x - 2). That takes (3, 0) to (2, 1) and (1, 0)
// to (2, -1).
TEST_F(FitTool, MirroredPairsRotateAboutTheirCentre) {
    Moved m = MovedLayer();
    app::FitExt fit;
    Place(fit, 0, {3, 0, 0}, {2, 1, 0}, m.branch);
    Place(fit, 1, {1, 0, 0}, {2, -1, 0}, m.branch);
    RunPairFit(&fit, false);
    ExpectNear(Apply(m.branch->transform, {3, 0, 0}), {2, 1, 0}, 0.05f);
    ExpectNear(Apply(m.branch->transform, {1, 0, 0}), {2, -1, 0}, 0.05f);
}

// The starts lie 2 apart and the ends 4, so a full match needs a scale of 2. Without scaling the
// pairs cannot be met, and then only the unchanged size is checked, not where the points land.
TEST_F(FitTool, ScalingOnlyWhenAllowed) {
    for (bool allow : {false, true}) {
        Reset();
        Moved m = MovedLayer();
        app::FitExt fit;
        fit.fitAllowScaling = allow;
        Place(fit, 0, {1, 0, 0}, {2, 0, 0}, m.branch);
        Place(fit, 1, {-1, 0, 0}, {-2, 0, 0}, m.branch);
        RunPairFit(&fit, false);
        // Elements 0 to 2 are the image of the x axis, so their length is the scale whatever
        // rotation the fit adds.
        const float scale = cVec3(m.branch->transform[0], m.branch->transform[1], m.branch->transform[2]).Length();
        if (allow) {
            EXPECT_NEAR(scale, 2.0f, 0.05f);
            ExpectNear(Apply(m.branch->transform, {1, 0, 0}), {2, 0, 0}, 0.1f);
        } else {
            EXPECT_NEAR(scale, 1.0f, 1e-4f);
        }
    }
}

TEST_F(FitTool, FitPointsIsUndoneInOneStepWithItsPairs) {
    // The undo store is global. Emptying it first means that the step undone below was recorded by
    // this test and not left over from an earlier one.
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::RegisterUndoMakers();
    app::CreateFitExtension();
    // UndoStep is given no FitExt, so this test works on the app's own instance instead of a local
    // one as the other tests do.
    app::FitExt& fit = *app::GetFitExtension();
    Moved m = MovedLayer();
    CurrentVolumeAlt = m.volume;
    m.branch->Name.string.Assign("Moved");
    Place(fit, 0, {0, 0, 0}, {3, 0, 0}, m.branch);
    FitPoints(&fit);
    EXPECT_NEAR(m.branch->transform[12], 3.0f, 0.02f);
    EXPECT_FALSE(fit.pairs[0].startSet);  // the pairs are used up

    scene::UndoStep();  // the layer tree comes back as new branches
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    // The restored branch is read from the tree, since m.branch still holds the address from
    // before the undo. The pair's startLayer must have been redirected to the new branch as well.
    VoxTreeBranch* back = VoxLayerTree.ChildObjects[0];
    EXPECT_NEAR(back->transform[12], 0.0f, 1e-5f);
    EXPECT_TRUE(fit.pairs[0].startSet);
    EXPECT_EQ(fit.pairs[0].startLayer, back);
    EXPECT_EQ(fit.pairs[0].end, cVec3(3, 0, 0));
    scene::RedoStep();
    EXPECT_FALSE(fit.pairs[0].startSet);
    // The extension, CurrentVolumeAlt and the undo store outlast the test body, so they are reset
    // here before another test builds its own scene.
    fit.Reset();
    CurrentVolumeAlt = nullptr;
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
}

TEST_F(FitTool, PreviewMovesNothingAndDrawsAGhost) {
    Moved m = MovedLayer();
    // The layer starts 10 up, so the marker at (1, 0, 10) is the layer's own point (1, 0, 0). The
    // preview transform must therefore be the whole new placement, with this offset in it, and not
    // just the shift of (3, 0, 0).
    m.branch->SetBranchTransform(cMat4::TranslationXYZ(0, 0, 10));
    app::FitExt fit;
    Place(fit, 0, {1, 0, 10}, {4, 0, 10}, m.branch);
    RunPairFit(&fit, true);
    EXPECT_EQ(fit.pairs[0].start, cVec3(1, 0, 10));
    // An applied fit would have put 3 here.
    EXPECT_EQ(m.branch->transform[12], 0.0f);
    ASSERT_EQ(fit.previewLayer, m.branch);
    ExpectNear(Apply(fit.previewTransform, {1, 0, 0}), {4, 0, 10}, 0.02f);

    InstanceList list;
    VoxLayerTree.CollectInstances(list, true, false);
    ASSERT_EQ(list.Count(), 1);
    // The ghost is appended behind the layer's own instance, so it is found at index 1.
    FitAddInstances(&fit, list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list[1].extra);
    ExpectNear(Apply(list[1].transform, {1, 0, 0}), {4, 0, 10}, 0.02f);
    // The inverse is stored apart from the transform and must belong to the ghost: the unmoved
    // layer's inverse would give (4, 0, 0) here.
    ExpectNear(Apply(list[1].inverse, {4, 0, 10}), {1, 0, 0}, 0.02f);

    // Without a complete pair there is no ghost.
    fit.pairs[0].startLayer = nullptr;
    // The second preview has to clear what the first one left, or the old ghost would go on being
    // drawn.
    RunPairFit(&fit, true);
    EXPECT_EQ(fit.previewLayer, nullptr);
}

TEST_F(FitTool, PressesPlaceEndThenStartAndGrabNearbyPoints) {
    Moved m = MovedLayer();
    app::FitExt fit;
    // Markers are numbered two to a pair, the end first: 0 is the end of pair 0, 1 its start, and
    // 3 the start of pair 1.
    fit.BeginMarker<0>();  // End of pair 0
    FitCursor c{true, {1, 1, 1}, m.branch};
    // The return value tells whether another marker follows: true after the end, when the state
    // moves on to 1, and false after the start, which finishes the pair.
    EXPECT_TRUE(FitPointerPressAt(&fit, c));
    EXPECT_EQ(fit.markerState, 1);
    EXPECT_TRUE(fit.pairs[0].endSet);
    c.point.Set(2, 2, 2);
    FitFrameStepAt(&fit, c);
    EXPECT_FALSE(FitPointerPressAt(&fit, c));
    EXPECT_EQ(fit.markerState, app::kFitMarkerIdle);
    EXPECT_EQ(fit.pairs[0].start, cVec3(2, 2, 2));
    EXPECT_EQ(fit.pairs[0].end, cVec3(1, 1, 1));
    EXPECT_EQ(fit.pairs[0].startLayer, m.branch);

    // Idle: a press near a placed point starts dragging it, a far one nothing.
    c.point.Set(2, 2, 5);
    // The press is 3 units from the start at (2, 2, 2) and about 4.2 from the end at (1, 1, 1), so
    // it grabs the start, marker 1.
    EXPECT_FALSE(FitPointerPressAt(&fit, c));
    EXPECT_EQ(fit.markerState, app::kFitDragBase + 1);
    c.point.Set(3, 3, 3);
    // While dragging, the frame step alone moves the point; no second press is needed.
    FitFrameStepAt(&fit, c);
    EXPECT_EQ(fit.pairs[0].start, cVec3(3, 3, 3));
    // Ends the drag, so that the press at (50, 0, 0), some 47 units from the nearest point, is
    // judged as a new one.
    fit.PointerRelease();
    c.point.Set(50, 0, 0);
    FitPointerPressAt(&fit, c);
    EXPECT_EQ(fit.markerState, app::kFitMarkerIdle);
}

TEST_F(FitTool, EscapeCancelsThePlacing) {
    Moved m = MovedLayer();
    testing::HeldKeys keys;
    keys.Open();
    app::FitExt fit;
    fit.BeginMarker<3>();  // Start of pair 1
    keys.Hold(win32::VK_ESCAPE, true);
    // The cursor is on a valid point and a marker is being placed, so only the held key can
    // account for the return to idle.
    FitFrameStepAt(&fit, FitCursor{true, {1, 1, 1}, m.branch});
    keys.Hold(win32::VK_ESCAPE, false);
    keys.Close();
    EXPECT_EQ(fit.markerState, app::kFitMarkerIdle);
    EXPECT_FALSE(fit.pairs[1].startSet);
}

// Both twins have the same name, so a saved reference can only be told apart by the layer's
// transform.
TEST_F(FitTool, ChunkRoundTripFindsTheCloserTwinAndDropsDeletedLayers) {
    VoxTreeBranch* twinA = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* twinB = AddBranch(&VoxLayerTree, NewVolume());
    VoxTreeBranch* gone = AddBranch(&VoxLayerTree, NewVolume());
    twinA->Name.string.Assign("Twin");
    twinB->Name.string.Assign("Twin");
    twinA->SetBranchTransform(cMat4::TranslationXYZ(0, 0, 0));
    twinB->SetBranchTransform(cMat4::TranslationXYZ(5, 0, 0));
    app::FitExt fit;
    Place(fit, 0, {1, 2, 3}, {4, 5, 6}, twinB);
    fit.pairs[0].endLayer = twinA;
    Place(fit, 2, {7, 7, 7}, {8, 8, 8}, gone);
    // Pair 2 keeps the address of the deleted layer. Saving may only compare that address with the
    // branches in the tree, never read through it.
    VoxLayerTree.ChildObjects.RemoveRange(2, 1);  // the layer is deleted
    delete gone;

    MemoryBinStream s;
    ASSERT_TRUE(SaveChunk(&fit, &s));
    EXPECT_EQ(fit.pairs[2].startLayer, nullptr);  // cleared on writing

    // Twin B moves a little: it still matches better than twin A.
    twinB->SetBranchTransform(cMat4::TranslationXYZ(4.5f, 0, 0));
    // Twin B was saved at x = 5 and is now at 4.5, a difference of 0.5, while twin A at 0 differs
    // by 5.
    app::FitExt back;
    s.SetReadPos(0);
    ASSERT_TRUE(LoadChunk(&back, &s, s.Size()));
    EXPECT_EQ(s.ReadPos(), s.Size());
    EXPECT_EQ(back.pairs[0].start, cVec3(1, 2, 3));
    EXPECT_EQ(back.pairs[0].end, cVec3(4, 5, 6));
    EXPECT_EQ(back.pairs[0].startLayer, twinB);
    EXPECT_EQ(back.pairs[0].endLayer, twinA);
    EXPECT_TRUE(back.pairs[2].startSet);
    EXPECT_EQ(back.pairs[2].startLayer, nullptr);  // placed, but not complete
    // The start's layer is the one that moves: pair 0 starts on twin B and ends on twin A, and the
    // ghost is twin B's. Pair 2 has no layers and adds nothing.
    RunPairFit(&back, true);
    EXPECT_EQ(back.previewLayer, twinB);
}

TEST_F(FitTool, DamagedChunksAreReadAsFarAsTheyGo) {
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, NewVolume());
    b->Name.string.Assign("Body");
    app::FitExt fit;
    Place(fit, 0, {1, 2, 3}, {4, 5, 6}, b);
    Place(fit, 1, {1, 1, 1}, {2, 2, 2}, b);
    MemoryBinStream s;
    SaveChunk(&fit, &s);
    // Makes sure that a cut at 200 bytes really falls inside the data and leaves pair 1
    // unfinished.
    ASSERT_GT(s.Size(), 200 + 180);

    // Cut inside pair 1 or earlier: pair 0 survives while it is whole, and
    // the reader stops at the size.
    for (int size : {200, 30, 3, 0}) {
        s.SetReadPos(0);
        app::FitExt back;
        LoadChunk(&back, &s, size);
        EXPECT_EQ(s.ReadPos(), size) << size;
        EXPECT_EQ(back.pairs[0].startLayer, size == 200 ? b : nullptr) << size;
        EXPECT_FALSE(back.pairs[1].startSet && back.pairs[1].startLayer) << size;
    }

    // A count beyond 4, a huge name length and a NaN point.
    MemoryBinStream bad;
    bad.WriteDWORD(9);
    const float nan = std::nanf("");
    for (int pair = 0; pair < 2; ++pair) {
        bad.WriteBYTE(1);
        bad.WriteBYTE(1);
        float pts[6] = {pair ? 1.0f : nan, 0, 0, 1, 1, 1};
        bad.Write(pts, sizeof pts);
        bad.WriteBYTE(0);
        bad.WriteBYTE(pair);  // pair 1 has a reference with a huge name
        if (pair) {
            bad.WriteDWORD(7);
            // Just below the largest int: adding 16 or more to it in int arithmetic would
            // overflow, so a bounds check has to compare it with the bytes left.
            bad.WriteDWORD(0x7FFFFFF0);
        }
    }
    app::FitExt back;
    bad.SetReadPos(0);
    EXPECT_FALSE(LoadChunk(&back, &bad, bad.Size()));
    // Even a failed load ends at the chunk's end, where whatever follows it in a stream would
    // begin.
    EXPECT_EQ(bad.ReadPos(), bad.Size());
    EXPECT_FALSE(back.pairs[0].endSet);  // the NaN point is dropped
    EXPECT_FALSE(back.pairs[1].endSet);
}

// A square sheet of 2 n n triangles at height z (volume space) in cell (0, 0, 0).
void AddSheet(VolumeObject* v, int n, float size, float z) {
    // Makes (n + 1)^2 vertices, 441 for n = 20. The indices are 16 bits wide, so n may be 255 at
    // most.
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CellVertex c{};
            c.position[0] = size * (float(i) / float(n) - 0.5f);
            c.position[1] = size * (float(j) / float(n) - 0.5f);
            c.position[2] = z;
            c.normal[2] = 1;
            cell->mesh->vertices.Add(c);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a and b are neighbours in one row, c and d lie above them: 0, 1, 21, 22 for the
            // first square at n = 20. The triangles a b d and a d c both wind towards +z, like the
            // vertex normals.
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            for (int k : {a, b, d, a, d, c}) cell->mesh->indices.Add(uint16_t(k));
        }
}

TEST_F(FitTool, ExactFitPullsTheVolumeOntoTheTargetAndColoursTheGap) {
    VolumeObject* target = NewVolume();
    AddBranch(&VoxLayerTree, target);
    AddSheet(target, 20, 10.0f, 0.0f);
    Moved m = MovedLayer();
    // Smaller than the target, -3..3 against -5..5, so the moved sheet has target surface under
    // all of it and the target's edges play no part.
    AddSheet(m.volume, 20, 6.0f, 0.0f);
    m.branch->SetBranchTransform(cMat4::TranslationXYZ(0, 0, 0.5f));
    m.volume->SetTransform(m.branch->transform);

    app::FitExt fit;
    ASSERT_TRUE(PrepareExactFit(&fit));
    // 6 x 6, the area of the current volume; the target's would be 100.
    EXPECT_NEAR(fit.surfaceArea, 36.0f, 1e-3f);
    EXPECT_GT(fit.cloud.Count(), 0);
    // Each step works on the placement the previous one left, so the 0.5 gap is closed over many
    // calls.
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(ExactFitStep(&fit, m.volume, m.branch));
    EXPECT_LT(std::fabs(m.branch->transform[14]), 0.05f);  // pulled down onto the sheet
    EXPECT_NEAR(m.volume->volumeToWorld[14], m.branch->transform[14], 1e-6f);

    // The distance colours land in the layer's entries: grey on the sheet.
    m.volume->FindCell(0, 0, 0)->mesh->GetLayer(7);
    ColourByDistance(&fit, m.volume, 7);
    const CellMeshLayer* layer = m.volume->FindCell(0, 0, 0)->mesh->FindLayer(7);
    ASSERT_NE(layer, nullptr);
    const uint32_t grey = app::FitDistanceColour(0.0f);
    int near = 0;
    // Counts exact matches with the colour of distance 0. A majority is enough, as the fit may
    // leave a small gap.
    for (int i = 0; i < layer->Colors.Count(); ++i) near += layer->Colors[i] == grey ? 1 : 0;
    EXPECT_GT(near, layer->Colors.Count() / 2);
}

TEST_F(FitTool, ExactFitStopsOnAVolumeWithoutSurface) {
    Moved m = MovedLayer();
    app::FitExt fit;
    EXPECT_FALSE(PrepareExactFit(&fit));
    EXPECT_FALSE(ExactFitStep(&fit, m.volume, m.branch));
    CurrentVolume = nullptr;
    // With no current volume ExactFit must return early; the area still at 0 shows that it
    // measured nothing.
    ExactFit(&fit);  // nothing to fit, nothing made
    EXPECT_EQ(fit.surfaceArea, 0.0f);
}

}  // namespace
}  // namespace voxel
