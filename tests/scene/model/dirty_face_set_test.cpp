/*
 * Exercises the bookkeeping a paint scene keeps for its faces: the dirty set, the layer snapshots,
 * stale cell records, the layer index and the freeze state. Snapshots are keyed by face and
 * CurrentLayerId, so a test sets the layer before it takes or looks one up. EnsureFaceLayerData
 * adds a snapshot, FindFaceLayerData looks it up, and GetCachedFaceLayerData also remembers it in
 * the face. Some tests also touch globals such as AppScene or CurrentPaintScene and must restore
 * or empty them themselves.
 */
#include <atomic>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include "scene/model/app_frame.h"
#include "scene/model/cell_bounds.h"
#include "scene/draw/exit_confirm.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene {
namespace {

// The faces here start without layer blocks: snapshots get their face, layer,
// work area and a copy of the block the capture makes, and the tests give
// them texels of their own where they need them.
struct DirtyFaceSetTest : ::testing::Test {
    PaintScene s;

    // The patches come from plain operator new in AddFaces, so they are released the same way
    // here. The pointer is nulled so that nothing destroyed later finds a freed patch.
    void TearDown() override {
        for (FacePatch& f : s.Faces) ::operator delete(f.MicroVertices), f.MicroVertices = nullptr;
        s.DiscardFaceLayerData();
    }
    // The snapshot that EnsureFaceLayerData took last for (face, layer).
    FaceLayerSnapshot* Newest(int face, int layer) {
        // Keeps the last entry under the key, which relies on the table returning equal keys in
        // the order they were added. The result is null when there is no entry.
        FaceLayerSnapshot* newest = nullptr;
        decltype(s.FaceLayerData)::Iterator it;
        s.FaceLayerData.BeginKey(UniKey2(uint32_t(face), uint32_t(layer)), it);
        while (FaceLayerSnapshot** v = s.FaceLayerData.NextValue(it)) newest = *v;
        return newest;
    }
    // Replaces the texels on every call, freeing the old block first, but allocates scratch only
    // when it is missing, so a scratch pointer taken earlier stays valid.
    static void GiveBuffers(FaceLayerSnapshot& snap, uint8_t fill) {
        if (snap.layerTexels) ::operator delete(snap.layerTexels);
        snap.layerTexels = ::operator new(24);
        std::memset(snap.layerTexels, fill, 24);
        if (!snap.scratch) snap.scratch = ::operator new(12);
    }
    // Faces alternate patched (even) and unpatched (odd).
    void AddFaces(int n, int w = 2, int h = 2) {
        for (int i = 0; i < n; ++i) {
            FacePatch p;
            p.Width = int16_t(w), p.Height = int16_t(h);
            // Parity is counted from the start of this call, so it matches the face index only if
            // the scene held an even number of faces before. The patch is zeroed, which makes all
            // its weights start at 0.
            if (i % 2 == 0) {
                p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(sizeof(PatchMicroVertex) * w * h));
                std::memset(static_cast<void*>(p.MicroVertices), 0, sizeof(PatchMicroVertex) * w * h);
            }
            s.Faces.Add(p);
        }
    }
};

TEST_F(DirtyFaceSetTest, OnlyPatchedFacesEnterTheSetOnce) {
    AddFaces(5);
    s.SetFaceDirty(1);
    EXPECT_EQ(s.DirtyFaces.Count(1), 0);
    s.SetFaceDirty(2);
    s.SetFaceDirty(2);
    // With five faces, -1 and 99 are both out of range and must be ignored.
    s.SetFaceDirty(-1);
    s.SetFaceDirty(99);
    EXPECT_EQ(s.DirtyFaces.Count(2), 1);
    s.SetAllDirty();
    for (int f = 0; f < 5; ++f) EXPECT_EQ(s.DirtyFaces.Count(f), f % 2 == 0 ? 1 : 0) << f;
    // The table stores the face index as its value as well as its key.
    EXPECT_EQ(*s.DirtyFaces.Get(4), 4);
    s.DirtyFaces.Reset();
    EXPECT_EQ(s.DirtyFaces.Count(0), 0);
}

TEST_F(DirtyFaceSetTest, RenderTargetGridOutOfRangeIsNull) {
    s.RenderTargets.Add(new MRenderTarget);
    EXPECT_EQ(s.GetRenderTargetGrid(-1), nullptr);
    EXPECT_EQ(s.GetRenderTargetGrid(1), nullptr);
    EXPECT_EQ(s.GetRenderTargetGrid(0), s.RenderTargets[0]->Grid);
}

TEST_F(DirtyFaceSetTest, SnapshotTakenOncePerEditAndAgainAfterWritten) {
    AddFaces(1);
    s.CurrentLayerId = 3;
    // A marker address that is never dereferenced: a lookup that finds nothing must leave the
    // caller's pointer untouched.
    float* scratch = reinterpret_cast<float*>(0x1);
    EXPECT_EQ(s.FindFaceLayerData(0, &scratch), nullptr);
    EXPECT_EQ(scratch, reinterpret_cast<float*>(0x1));
    s.EnsureFaceLayerData(0);
    // The first snapshot is not yet written, so this call must add nothing.
    s.EnsureFaceLayerData(0);
    EXPECT_EQ(s.FaceLayerData.Count(UniKey2(0, 3)), 1);
    FaceLayerSnapshot* first = *s.FaceLayerData.Get(UniKey2(0, 3));
    EXPECT_EQ(first->face, 0);
    EXPECT_EQ(first->layerId, 3);
    GiveBuffers(*first, 1);
    EXPECT_EQ(s.FindFaceLayerData(0, &scratch), first->layerTexels);
    EXPECT_EQ(scratch, first->scratch);

    // Once a snapshot is marked written it no longer counts as current. The next call adds a
    // second one and the call after that finds it unwritten, so the count is 2 and not 3.
    first->written = 1;
    s.EnsureFaceLayerData(0);
    s.EnsureFaceLayerData(0);
    EXPECT_EQ(s.FaceLayerData.Count(UniKey2(0, 3)), 2);
    GiveBuffers(*Newest(0, 3), 2);
    EXPECT_EQ(s.FindFaceLayerData(0), first->layerTexels);  // the first found wins

    s.CurrentLayerId = 4;  // another layer has no snapshot yet
    EXPECT_EQ(s.FindFaceLayerData(0), nullptr);
}

TEST_F(DirtyFaceSetTest, NullEntryStopsFurtherSnapshots) {
    AddFaces(1);
    s.CurrentLayerId = 0;
    // A null value still occupies the key: it must be neither dereferenced nor taken as a reason
    // to add a snapshot.
    s.FaceLayerData.Add(UniKey2(0, 0), nullptr);
    s.EnsureFaceLayerData(0);
    EXPECT_EQ(s.FaceLayerData.Count(UniKey2(0, 0)), 1);
    EXPECT_EQ(s.FindFaceLayerData(0), nullptr);
    EXPECT_EQ(s.GetCachedFaceLayerData(0), nullptr);
}

TEST_F(DirtyFaceSetTest, CachedSnapshotIsRememberedInTheFace) {
    AddFaces(1);
    s.CurrentLayerId = 1;
    s.EnsureFaceLayerData(0);
    GiveBuffers(*Newest(0, 1), 1);
    void* texels = s.GetCachedFaceLayerData(0);
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(s.Faces[0].CachedSnapshot, *s.FaceLayerData.Get(UniKey2(0, 1)));
    // Layer 2 has no snapshot, yet the texels of layer 1 come back. Whoever switches layers has to
    // clear CachedSnapshot to get a fresh lookup.
    s.CurrentLayerId = 2;  // the cache is not keyed by layer
    EXPECT_EQ(s.GetCachedFaceLayerData(0), texels);
    // The face must not keep pointing at a snapshot that TearDown is about to discard.
    s.Faces[0].CachedSnapshot = nullptr;
}

TEST_F(DirtyFaceSetTest, ParallelLoopsSnapshotEachFaceOnceUnderTheLock) {
    const int faces = 64;
    AddFaces(faces);
    s.CurrentLayerId = 7;
    // Each face is asked for 50 times from different iterations; 5, 69 and 133, for example, all
    // name face 5.
    tbb::parallel_for(0, faces * 50, [&](int i) { s.EnsureFaceLayerData(i % faces); });
    for (int f = 0; f < faces; ++f) {
        // A sloppy caller outside the lock would race here and add one twice.
        ASSERT_EQ(s.FaceLayerData.Count(UniKey2(f, 7)), 1) << f;
        EXPECT_EQ(Newest(f, 7)->face, f);
    }
}

// A dab on a dense model snapshots and dirties thousands of faces; the two
// tables must keep short chains however many faces they hold, yet never be
// rebuilt while a face pass may read them from other threads.
std::atomic<uint32_t> g_bucketsSeenInPass{0};
// Only ever set to true, so a change seen by any thread is still visible after the pass.
std::atomic<bool> g_bucketsChangedInPass{false};
void SnapshotInPass(int face) {
    PaintScene& scene = *CurrentPaintScene;
    if (face % 2 != 0) return;
    scene.EnsureFaceLayerData(face);
    if (scene.FaceLayerData.BucketCount() != g_bucketsSeenInPass.load()) g_bucketsChangedInPass = true;
}

TEST_F(DirtyFaceSetTest, SnapshotAndDirtyTablesKeepShortChains) {
    const int faces = 30000;  // every even one patched
    AddFaces(faces, 1, 1);
    s.CurrentLayerId = 5;
    for (int f = 0; f < faces; f += 2) {
        s.EnsureFaceLayerData(f);
        s.SetFaceDirty(f);
    }
    ASSERT_EQ(s.FaceLayerData.NodesInUse(), faces / 2);
    ASSERT_EQ(s.DirtyFaces.NodesInUse(), faces / 2);
    // An average of at most three nodes per bucket: 15000 snapshots need at least 5000 buckets.
    EXPECT_LE(s.FaceLayerData.NodesInUse(), 3 * int64_t(s.FaceLayerData.BucketCount()));
    EXPECT_LE(s.DirtyFaces.NodesInUse(), 3 * int64_t(s.DirtyFaces.BucketCount()));
    for (int f = 0; f < faces; f += 2) {
        ASSERT_EQ(s.FaceLayerData.Count(UniKey2(f, 5)), 1) << f;
        ASSERT_EQ(Newest(f, 5)->face, f);
        ASSERT_EQ(s.DirtyFaces.Count(f), 1) << f;
    }

    // Another layer's snapshots taken inside a pass leave the table as it is;
    // the next one taken outside a pass makes room.
    s.CurrentLayerId = 6;
    g_bucketsSeenInPass = s.FaceLayerData.BucketCount();
    s.ForEachFaceParallel(0, SnapshotInPass, 0, 0);
    EXPECT_FALSE(g_bucketsChangedInPass.load());
    // The pass added 15000 snapshots for layer 6 to the 15000 of layer 5.
    EXPECT_EQ(s.FaceLayerData.NodesInUse(), faces);
    s.CurrentLayerId = 7;
    s.EnsureFaceLayerData(0);
    // One more entry makes 30001, so the table must now have at least 10001 buckets.
    EXPECT_LE(s.FaceLayerData.NodesInUse(), 3 * int64_t(s.FaceLayerData.BucketCount()));
    // Entries added during the pass must still be found under their own keys after the table has
    // grown.
    for (int f = 0; f < faces; f += 2) ASSERT_EQ(Newest(f, 6)->face, f) << f;
}

TEST_F(DirtyFaceSetTest, InvalidationMarksFineAndRoundedDownCoarseCells) {
    // Coarse coordinates are the fine ones divided by 8 and rounded down: -9 gives -2, where
    // truncation would give -1, and 15 gives 1.
    struct Case { int cell[3]; int coarse[3]; } cases[] = {
        {{-1, 0, 9}, {-1, 0, 1}}, {{7, 8, -8}, {0, 1, -1}}, {{-9, 15, 16}, {-2, 1, 2}}};
    for (const Case& c : cases) {
        PaintScene sc;
        FacePatch p;
        std::memcpy(p.Cell, c.cell, sizeof p.Cell);
        sc.Faces.Add(p);
        auto key = [](const int* k) { return UniKey3(uint32_t(k[0]), uint32_t(k[1]), uint32_t(k[2])); };
        CellBoundsRecord valid{};
        valid.Valid = 1;
        sc.CellBounds.Add(key(c.cell), valid);
        // The same key twice: invalidation has to reach every record under it, not just the first.
        sc.CellBounds.Add(key(c.cell), valid);
        sc.CellBounds.Add(key(c.coarse), valid);  // a fine cell elsewhere stays valid
        sc.CoarseCellBounds.Add(key(c.coarse), valid);
        // A decoy under the fine key: it would lose its Valid mark if the two kinds of key were
        // mixed up.
        sc.CoarseCellBounds.Add(key(c.cell), valid);
        auto* mesh = new CellDrawEntry;
        mesh->Built = 1;
        auto* other = new CellDrawEntry;
        other->Built = 1;
        // Draw entries are looked up by coarse cell, so this one must be marked for rebuilding and
        // the one under the fine key left alone.
        sc.CellDrawEntries.Add(key(c.coarse), mesh);
        sc.CellDrawEntries.Add(key(c.cell), other);
        // This flag is global, so it is cleared for each case to show that the call itself sets
        // it.
        CellBoundsStale = false;
        sc.InvalidateFaceCells(0);
        EXPECT_TRUE(CellBoundsStale);
        EXPECT_EQ(sc.CellBounds.Get(key(c.cell), 0)->Valid, 0);
        EXPECT_EQ(sc.CellBounds.Get(key(c.cell), 1)->Valid, 0);
        EXPECT_EQ(sc.CellBounds.Get(key(c.coarse))->Valid, 1);
        EXPECT_EQ(sc.CoarseCellBounds.Get(key(c.coarse))->Valid, 0);
        EXPECT_EQ(sc.CoarseCellBounds.Get(key(c.cell))->Valid, 1);
        EXPECT_EQ(mesh->Built, 0);
        EXPECT_EQ(mesh->Changed, 1);
        EXPECT_EQ(other->Built, 1);
        EXPECT_EQ(other->Changed, 0);
    }
}

TEST_F(DirtyFaceSetTest, LayerIndexAndBlockRemoval) {
    for (int id : {0, 3, 1}) {
        auto* l = new OneLayerInfo;
        l->LayerID = id;
        s.Layers.Add(l);
    }
    s.RebuildLayerIndex();
    ASSERT_EQ(s.LayerIndex.NValues, 4);
    // Ids 0, 3 and 1 were added in that order and get 1, 2 and 3. Id 2 has no layer and gets -1;
    // the highest id, 3, makes the index four long.
    const int expected[] = {1, 3, -1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.LayerIndex[i], expected[i]) << i;

    s.Faces.Add(FacePatch{});
    for (int id : {5, 6, 5})
        s.Faces[0].LayerBlocks.Add(FaceLayerBlock{static_cast<LayerMicroVertex*>(::operator new(24)), id, nullptr});
    // Only the first block with the id goes and the rest keep their order: 5, 6, 5 becomes 6, 5.
    s.RemoveFaceLayerBlock(0, 5);
    ASSERT_EQ(s.Faces[0].LayerBlocks.NValues, 2);
    EXPECT_EQ(s.Faces[0].LayerBlocks[0].LayerID, 6);
    EXPECT_EQ(s.Faces[0].LayerBlocks[1].LayerID, 5);
    s.RemoveFaceLayerBlock(0, 9);
    EXPECT_EQ(s.Faces[0].LayerBlocks.NValues, 2);
}

TEST_F(DirtyFaceSetTest, FreezeStateFromWeights) {
    AddFaces(1, 3, 1);
    // The global is restored at the end, as it would otherwise point at a fixture scene that no
    // longer exists.
    PaintScene* savedCurrent = CurrentPaintScene;
    CurrentPaintScene = &s;
    PatchMicroVertex* mv = s.Faces[0].MicroVertices;
    // State 0 means all weights are near 0, state 2 all near 1, and state 1 anything between. A
    // single 0 beside two 1s is therefore state 1.
    struct Case { float w[3]; int state; } cases[] = {
        {{0.0005f, 0.0005f, 0.0005f}, 0}, {{0.9995f, 0.9995f, 0.9995f}, 2},
        {{0.0f, 0.5f, 0.0f}, 1}, {{0.0f, 1.0f, 1.0f}, 1}};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) mv[i].Freeze = c.w[i];
        s.UpdateFreezeState(0);
        EXPECT_EQ(s.Faces[0].FreezeState, c.state);
    }
    CurrentPaintScene = savedCurrent;
}

TEST_F(DirtyFaceSetTest, TheGpuRebuildMarksEveryPatchedFaceDirty) {
    // No device here: no render targets, every patched face dirty.
    FacePatch p;
    p.Width = p.Height = 1;
    p.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(sizeof(PatchMicroVertex)));
    AppScene.Faces.Add(p);
    RebuildGpuSide();
    EXPECT_EQ(AppScene.DirtyFaces.Count(0), 1);
    // RebuildGpuSide works on the global AppScene, which the fixture's TearDown does not touch, so
    // the test empties it here.
    AppScene.Clear(true);
    AppScene.DirtyFaces.Reset();
}

}  // namespace
}  // namespace scene
