/*
 * Exercises a sparse grid of 16 by 16 texel tiles, in which each tile holds one entry of samples
 * per painted layer. GetTile wraps a position, finds or creates the tile and leaves the cursor on
 * it; its three flags ask to create the tile, to put it in the grid's changed set and to take the
 * stroke snapshots. A tile keeps its entries in the scene's layer order and points at one of them
 * as Current, so layer edits need a rebuilt layer index before the entries are synced. The later
 * tests cover the stored entry image, texture ownership, size limits and the return of tiles to
 * pools. The texel limit and the pools live outside any grid, so tests share them.
 */
#include "scene/mesh/micro_vertex_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/scene/texel_store_fixture.h"

namespace scene {
namespace {

using testing_texels::GridFixture;

int TileCount(const MicroVertexGrid& g) { return g.Tiles.NodesInUse(); }
int ChangedCount(const MicroVertexGrid& g) { return g.ChangedTiles.NodesInUse(); }

// Lists the IDs in stored order, so a comparison checks the order of the entries as well as which
// ones exist.
std::vector<int> EntryIds(const MicroVertexTile* t) {
    std::vector<int> ids;
    for (const TileLayerEntry* e : t->Entries) ids.push_back(e->LayerID);
    return ids;
}

// ---------------------------------------------------------------- cursor and tiles

TEST_F(GridFixture, PositionsWrapIntoTheGrid) {
    // 40 x 24: the last tile column and row are partial.
    TileCursor c;
    // -1 wraps to 39 and 23. 39 is tile 2 with 7 left over, and 23 is tile 1 with 7 left over.
    EXPECT_TRUE(grid.GetTile(c, -1, -1, true, false, false));
    EXPECT_EQ(c.TileX, 2);
    EXPECT_EQ(c.TileY, 1);
    EXPECT_EQ(c.LocalX, 39 - 32);
    EXPECT_EQ(c.LocalY, 23 - 16);
    EXPECT_EQ(&c.Texel(), grid.TexelAt(39, 23));
    EXPECT_EQ(grid.TexelAt(-1, -1), grid.TexelAt(39, 23));

    TileCursor d;
    // 40 wraps to 0 and 51 to 3, since 51 - 2 * 24 = 3. Index counts row by row within the tile: 3
    // * 16 + 0 = 48.
    EXPECT_TRUE(grid.GetTile(d, 40, 2 * 24 + 3, true, false, false));
    EXPECT_EQ(d.TileX, 0);
    EXPECT_EQ(d.TileY, 0);
    EXPECT_EQ(d.LocalX, 0);
    EXPECT_EQ(d.LocalY, 3);
    EXPECT_EQ(d.Index, 48);
    EXPECT_EQ(grid.TexelAt(-40, -21), &d.Texel());
}

TEST_F(GridFixture, CreatingNothingAndCreatingATile) {
    TileCursor c;
    // Without the create flag a missing tile stays missing, and the other two flags then leave no
    // trace in the changed set or in SnapshotTaken.
    EXPECT_FALSE(grid.GetTile(c, 5, 5, false, true, true));
    EXPECT_EQ(c.Tile, nullptr);
    EXPECT_EQ(grid.TexelAt(5, 5), nullptr);
    EXPECT_EQ(TileCount(grid), 0);
    EXPECT_EQ(ChangedCount(grid), 0);
    EXPECT_FALSE(grid.SnapshotTaken);

    // The cursor stood on the missing tile: asking to create still creates it.
    ASSERT_TRUE(grid.GetTile(c, 6, 5, true, false, false));
    MicroVertexTile* t = c.Tile;
    // A new tile is not simply zeroed memory: the four normal bytes start at 128 and the other
    // fields at 0.
    for (const GridTexel& x : t->Texels) {
        EXPECT_EQ(x.DepthNormalX, 128);
        EXPECT_EQ(x.DepthNormalY, 128);
        EXPECT_EQ(x.MapNormalX, 128);
        EXPECT_EQ(x.MapNormalY, 128);
        EXPECT_EQ(x.State, 0u);
        EXPECT_EQ(x.Freeze, 0);
        EXPECT_EQ(x.Depth, 0.0f);
    }
    // The scene's current layer gets the tile's current entry.
    ASSERT_NE(t->Current, nullptr);
    EXPECT_EQ(t->Current->LayerID, 0);
    EXPECT_EQ(t->Current->Layer, layers[0]);
    EXPECT_EQ(t->Entries.NValues, 1);
    EXPECT_EQ(t->Changed, 0);

    // Without a current layer a new tile has no entry.
    scene.CurrentLayerId = -1;
    TileCursor e;
    ASSERT_TRUE(grid.GetTile(e, 30, 20, true, false, false));
    EXPECT_EQ(e.Tile->Entries.NValues, 0);
    EXPECT_EQ(e.Tile->Current, nullptr);
}

TEST_F(GridFixture, ACursorDoesNotReinsertItsOwnTile) {
    TileCursor c;
    grid.GetTile(c, 1, 1, true, false, false);
    grid.GetTile(c, 2, 2, false, true, false);  // same tile: the flag has no effect
    EXPECT_EQ(ChangedCount(grid), 0);
    TileCursor d;
    // A second cursor has to look the tile up, so its flag takes effect and tile (0, 0) enters the
    // changed set.
    grid.GetTile(d, 3, 3, false, true, false);
    grid.GetTile(d, 17, 3, true, true, false);  // the next tile
    EXPECT_EQ(ChangedCount(grid), 2);
    TileCursor e;
    grid.GetTile(e, 4, 4, false, true, false);  // an existing node only gets its value set
    EXPECT_EQ(ChangedCount(grid), 2);
    // The set is keyed by tile coordinates, not by texel position.
    EXPECT_EQ(*grid.ChangedTiles.Get(UniKey2(0, 0)), 1);
    // The changed set is not the tile's own flag.
    EXPECT_EQ(c.Tile->Changed, 0);
}

TEST_F(GridFixture, SnapshotsAreTakenOncePerStroke) {
    TileCursor c;
    grid.GetTile(c, 0, 0, true, false, false);
    MicroVertexTile* t = c.Tile;
    t->Texels[9].Freeze = 100;
    t->Current->Texels[9].Depth = 1.0f;

    // A fresh cursor, because one that already stands on the tile ignores the changed flag, as the
    // test above shows.
    TileCursor stroke;
    grid.GetTile(stroke, 9, 0, false, true, true);
    ASSERT_NE(t->StrokeSnapshot, nullptr);
    ASSERT_NE(t->FreezeSnapshot, nullptr);
    EXPECT_TRUE(grid.SnapshotTaken);
    // The snapshot has to be a separate copy, or painting into Current would alter it. Freeze
    // values belong to the tile and not to a layer, so they have a snapshot of their own.
    EXPECT_NE(t->StrokeSnapshot, t->Current);
    EXPECT_EQ(t->StrokeSnapshot->Texels[9].Depth, 1.0f);
    EXPECT_EQ(t->FreezeSnapshot[9], 100);

    // Painting goes on; later calls of the stroke keep the first copies.
    t->Current->Texels[9].Depth = 2.0f;
    t->Texels[9].Freeze = 200;
    TileLayerEntry* first = t->StrokeSnapshot;
    TileCursor again;
    grid.GetTile(again, 3, 3, false, false, true);
    EXPECT_EQ(t->StrokeSnapshot, first);
    EXPECT_EQ(t->StrokeSnapshot->Texels[9].Depth, 1.0f);
    EXPECT_EQ(t->FreezeSnapshot[9], 100);
}

TEST_F(GridFixture, EntriesStayInLayerOrder) {
    MicroVertexTile* t = Tile(0, 0);  // holds layer 0, the current layer
    t->AddLayerEntry(scene, layers[2]);
    t->AddLayerEntry(scene, layers[1]);
    // Added as 2 then 1, yet stored by the scene's order rather than by the order of the calls.
    EXPECT_EQ(EntryIds(t), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(t->AddLayerEntry(scene, layers[1]), t->EntryOf(1));  // the existing entry
    // Adding entries for other layers leaves Current where it was.
    EXPECT_EQ(t->Current, t->EntryOf(0));
    EXPECT_EQ(t->FindLayer(scene, layers[2], false), t->EntryOf(2));

    // Layers without a place in the order (outside the index, or an index
    // value below 1 of either kind) share the lowest order; a later one of
    // equal order goes after the earlier one.
    OneLayerInfo* a = AddLayer(5);
    OneLayerInfo* b = AddLayer(6);
    scene.LayerIndex[5] = 0;
    scene.LayerIndex[6] = -1;
    // With no current layer the new tile starts empty, so the order below comes from the four adds
    // alone. The ID is set back to 0 before them so that adding layer 0 also sets Current.
    scene.CurrentLayerId = -1;
    MicroVertexTile* u = Tile(20, 0);  // no entry yet
    scene.CurrentLayerId = 0;
    u->AddLayerEntry(scene, a);
    u->AddLayerEntry(scene, b);
    u->AddLayerEntry(scene, layers[1]);
    u->AddLayerEntry(scene, layers[0]);
    // Layer 5 has index value 0 and layer 6 has -1. Sorting by the raw values would put 6 first;
    // as equals they keep the order in which they were added.
    EXPECT_EQ(EntryIds(u), (std::vector<int>{5, 6, 0, 1}));
    EXPECT_EQ(u->Current, u->EntryOf(0));
}

TEST_F(GridFixture, EmptySamplesAndTheEntryDrop) {
    struct Case {
        float depth;
        uint32_t colour;
        uint8_t specular;
        bool dropped;
    };
    const Case cases[] = {
        {-0.0f, 0, 0, true},                                     // compares equal to 0
        {0.0f, 0x00FFFFFFu, 0, true},                            // alpha 0
        {0.0f, 0, 1, false},                                     // specular keeps the entry
        {std::numeric_limits<float>::quiet_NaN(), 0, 0, false},  // NaN is not 0
    };
    int n = 0;
    for (const Case& c : cases) {
        // The 40 x 24 grid has 3 x 2 tiles. The four cases take (0,0), (16,0), (32,0) and (0,16),
        // so no case sees another's entries, and (32,16) stays free for the check after the loop.
        MicroVertexTile* t = Tile(16 * (n % 3), 16 * (n / 3));
        ++n;
        TileLayerEntry* e = t->Current;
        ASSERT_NE(e, nullptr);
        t->AddLayerEntry(scene, layers[1])->Texels[3].Depth = 1.0f;  // an entry that stays
        // One sample out of 256 is set, so whether the entry counts as empty hangs on this sample
        // alone.
        e->Texels[37] = TileLayerTexel{c.depth, c.colour, 0, c.specular, {0, 0}};
        t->DropLayerIfEmpty(0);
        EXPECT_EQ(t->EntryOf(0) == nullptr, c.dropped) << c.depth << " " << c.colour;
        // Dropping the entry that Current points at must also clear Current, or it would point at
        // a freed entry.
        EXPECT_EQ(t->Current == nullptr, c.dropped);
        t->DropLayerIfEmpty(1);
        EXPECT_NE(t->EntryOf(1), nullptr);
    }
    // Every empty entry of a tile at once, the order of the rest kept.
    MicroVertexTile* t = Tile(32, 16);
    t->AddLayerEntry(scene, layers[1])->Texels[0].Specular = 1;
    t->AddLayerEntry(scene, layers[2]);
    // Layer 0's entry came with the tile and was never painted, and layer 2's was just added, so
    // both go. Layer 1 stays because of a single specular value.
    t->DropEmptyEntries();
    EXPECT_EQ(EntryIds(t), (std::vector<int>{1}));
    EXPECT_EQ(t->Current, nullptr);
}

TEST_F(GridFixture, CurrentLayerOfEveryTile) {
    MicroVertexTile* a = Tile(0, 0);
    MicroVertexTile* b = Tile(16, 16);
    a->AddLayerEntry(scene, layers[1]);
    grid.SetCurrentLayer(2);  // no tile has paint of it
    EXPECT_EQ(grid.CurrentLayerId, 2);
    // A tile without the chosen layer gets a null Current; no entry is made for it.
    EXPECT_EQ(a->Current, nullptr);
    EXPECT_EQ(b->Current, nullptr);
    grid.SetCurrentLayer(1);
    EXPECT_EQ(a->Current, a->EntryOf(1));
    EXPECT_EQ(b->Current, nullptr);
    // Nothing at all while the scene has no current layer.
    scene.CurrentLayerId = -1;
    grid.SetCurrentLayer(0);
    EXPECT_EQ(grid.CurrentLayerId, 1);
    EXPECT_EQ(a->Current, a->EntryOf(1));
}

TEST_F(GridFixture, SelectingALayerActsOnTheChangedSetOnly) {
    MicroVertexTile* changed = Tile(0, 0);
    MicroVertexTile* other = Tile(16, 0);
    grid.ChangedTiles.Replace(UniKey2(0, 0), 1);
    // Unlike SetCurrentLayer, this creates the entry where it is missing. The second argument asks
    // for the stroke snapshot as well.
    grid.SelectLayerInChangedTiles(1, true);
    ASSERT_NE(changed->EntryOf(1), nullptr);
    EXPECT_EQ(changed->Current, changed->EntryOf(1));
    ASSERT_NE(changed->StrokeSnapshot, nullptr);
    EXPECT_TRUE(grid.SnapshotTaken);
    EXPECT_EQ(other->EntryOf(1), nullptr);
    EXPECT_EQ(other->Current, other->EntryOf(0));
    EXPECT_EQ(other->StrokeSnapshot, nullptr);
}

TEST_F(GridFixture, SyncFreesEntriesOfGoneLayersAndSortsTheRest) {
    MicroVertexTile* gone = Tile(0, 0);  // layers 0 and 1
    gone->AddLayerEntry(scene, layers[1]);
    MicroVertexTile* kept = Tile(16, 0);  // layer 0 only
    MicroVertexTile* reordered = Tile(32, 0);
    reordered->AddLayerEntry(scene, layers[2]);  // [0, 2]
    // Emptied first, so that the count below covers only what SyncLayerEntries marks.
    grid.ChangedTiles.Reset();

    // Layer 1 deleted, layer 2 moved below layer 0.
    scene.Layers.DeleteAt(1);
    // The list is now layer 2, then layer 0. The index must be rebuilt before the sync, which
    // sorts the entries by it.
    std::swap(scene.Layers.Values[0], scene.Layers.Values[1]);
    scene.RebuildLayerIndex();
    grid.SyncLayerEntries();

    EXPECT_EQ(EntryIds(gone), (std::vector<int>{0}));
    EXPECT_EQ(EntryIds(kept), (std::vector<int>{0}));
    EXPECT_EQ(EntryIds(reordered), (std::vector<int>{2, 0}));
    // One tile lost an entry and one was reordered. The tile holding only layer 0 is untouched,
    // although layer 0 itself moved in the list.
    EXPECT_EQ(ChangedCount(grid), 2);
    EXPECT_NE(grid.ChangedTiles.Get(UniKey2(0, 0)), nullptr);
    EXPECT_NE(grid.ChangedTiles.Get(UniKey2(2, 0)), nullptr);
    EXPECT_EQ(gone->Changed, 1);
    EXPECT_EQ(kept->Changed, 0);
    EXPECT_EQ(reordered->EntryOf(2)->Layer, layers[2]);
}

TEST_F(GridFixture, BackupsRecordTheLayerOnce) {
    MicroVertexTile* t = Tile(0, 0);
    t->Current->Texels[0].Depth = 3.0f;
    EXPECT_TRUE(t->BackupLayer(0, false));
    ASSERT_EQ(t->Backups.NValues, 1);
    // The backup is a copy, so the later change of depth from 3 to 4 does not reach it.
    EXPECT_NE(t->Backups[0], t->Current);
    EXPECT_EQ(t->Backups[0]->Texels[0].Depth, 3.0f);
    t->Current->Texels[0].Depth = 4.0f;
    EXPECT_TRUE(t->BackupLayer(0, true));  // already backed up: the first copy stays
    EXPECT_EQ(t->Backups.NValues, 1);
    EXPECT_EQ(t->Backups[0]->Texels[0].Depth, 3.0f);

    // The result tells whether the layer has a backup with nothing more to do. Layer 2 has no
    // entry here, and with false as the second argument no backup is recorded either.
    EXPECT_FALSE(t->BackupLayer(2, false));
    EXPECT_EQ(t->Backups.NValues, 1);
    EXPECT_FALSE(t->BackupLayer(2, true));  // records that the layer had no paint here
    ASSERT_EQ(t->Backups.NValues, 2);
    EXPECT_EQ(t->Backups[1]->LayerID, 2);
    EXPECT_TRUE(t->Backups[1]->IsEmpty());
    // The empty backup now counts as one, so the same call that failed before succeeds.
    EXPECT_TRUE(t->BackupLayer(2, false));

    TileLayerEntry* work = t->GetWorkingCopy();
    // The working copy carries the live depth of 4, not the backed-up 3, and a second call returns
    // the same object.
    EXPECT_EQ(work->Texels[0].Depth, 4.0f);
    EXPECT_EQ(t->GetWorkingCopy(), work);
}

TEST_F(GridFixture, UploadMarksKeepAPendingRecomposite) {
    MicroVertexTile* a = Tile(0, 0);
    MicroVertexTile* b = Tile(16, 0);
    a->MarkChanged();
    grid.MarkAllForUpload();
    // 1 asks for a recomposite and 2 only for an upload. The weaker mark must not replace the
    // stronger one, or the pending recomposite would be lost.
    EXPECT_EQ(a->Changed, 1);
    EXPECT_EQ(b->Changed, 2);
    EXPECT_EQ(ChangedCount(grid), 2);
    grid.MarkLayerChanged(1);
    // Tile b has no entry of layer 1 yet, so the call passes it by. Once it has one, its mark
    // rises from 2 to 1.
    EXPECT_EQ(b->Changed, 2);
    b->AddLayerEntry(scene, layers[1]);
    grid.MarkLayerChanged(1);
    EXPECT_EQ(b->Changed, 1);
}

TEST_F(GridFixture, ParallelJobsCreateEachTileAndEntryOnce) {
    // 64 / 16 gives 4 x 4 tiles, the 16 expected below. Every job visits each texel, so all eight
    // compete for the same tiles and entries.
    grid.Init(64, 64);
    std::vector<std::thread> jobs;
    for (int j = 0; j < 8; ++j)
        jobs.emplace_back([this, j] {
            // This cursor is bound to layer 1, so GetTileLocked also has to supply an entry of
            // that layer, beside the one of the scene's current layer.
            TileCursor c(1);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Each job starts a row 8 texels further on, so some jobs meet in one tile
                    // while others create different tiles at the same time.
                    const int px = (x + 8 * j) % 64;
                    // A failed ASSERT returns from this lambda only, which ends the one job and
                    // lets the join below still complete.
                    ASSERT_TRUE(grid.GetTileLocked(c, px, y, true, true, false));
                    ASSERT_NE(c.Entry, nullptr);
                    EXPECT_EQ(c.Entry->LayerID, 1);
                }
        });
    for (std::thread& t : jobs) t.join();
    EXPECT_EQ(TileCount(grid), 16);
    EXPECT_EQ(ChangedCount(grid), 16);
    grid.ForEachTile([&](int, int, MicroVertexTile* t) { EXPECT_EQ(EntryIds(t), (std::vector<int>{0, 1})); });
}

// ---------------------------------------------------------------- stored images

TEST(TileLayerEntryImage, IsExactlyIdZeroWordAndSamples) {
    TileLayerEntry e{};
    e.LayerID = 0x01020304;
    // An address that must not be followed; the zero bytes checked at 4 to 7 show that the pointer
    // is not written into the image.
    e.Layer = reinterpret_cast<OneLayerInfo*>(uintptr_t(0xDEADBEEF));
    e.Texels[0] = {1.5f, 0x80FF0001u, 7, 200, {9, 10}};
    e.Texels[255].Depth = -2.0f;
    uint8_t image[kEntryImageBytes + 4];
    // The filler makes skipped bytes visible, and the four extra bytes at the end reveal a write
    // past the image.
    std::memset(image, 0xCC, sizeof image);
    WriteEntryImage(e, image);
    // The ID is stored low byte first, so 0x01020304 begins with 0x04.
    EXPECT_EQ(image[0], 0x04);
    EXPECT_EQ(image[3], 0x01);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(image[i], 0) << i;
    float depth;
    std::memcpy(&depth, image + 8, 4);
    EXPECT_EQ(depth, 1.5f);
    // The first sample starts at byte 8 with a 4-byte depth, so its colour takes bytes 12 to 15,
    // again low byte first: 01 00 FF 80.
    EXPECT_EQ(image[12], 0x01);
    EXPECT_EQ(image[15], 0x80);
    EXPECT_EQ(image[16], 7);
    EXPECT_EQ(image[17], 200);
    EXPECT_EQ(image[19], 10);
    // Samples take 12 bytes each. The last starts at 8 + 255 * 12 = 3068 and ends at 3080.
    std::memcpy(&depth, image + 8 + 255 * 12, 4);
    EXPECT_EQ(depth, -2.0f);
    EXPECT_EQ(image[kEntryImageBytes], 0xCC);  // nothing beyond the 3080 bytes

    TileLayerEntry back{};
    ReadEntryImage(back, image);
    EXPECT_EQ(back.LayerID, e.LayerID);
    // Reading restores the ID and the samples but not the layer pointer, so code that needs the
    // layer must find it by ID.
    EXPECT_EQ(back.Layer, nullptr);
    EXPECT_EQ(std::memcmp(back.Texels, e.Texels, sizeof e.Texels), 0);
}

// ---------------------------------------------------------------- size and textures

class TextureRecorder : public render_testing::RecordingRenderer {
public:
    std::vector<int> deleted;
    int clears = 0;
    void DeleteTexture(int t) override { deleted.push_back(t); }
    void Clear(bool colour, bool, const comms::cColor*, float) override { clears += colour ? 1 : 0; }
};

TEST(MicroVertexGridLifetime, TheGridOwnsItsThreeTextures) {
    TextureRecorder renderer;
    {
        // The inner scope destroys the grid while the renderer is still alive, so the deletions
        // can be read afterwards.
        MicroVertexGrid g;
        ASSERT_TRUE(g.Init(256, 128));
        EXPECT_EQ(renderer.textures.size(), 3u);
        EXPECT_EQ(renderer.clears, 3);
        for (int t : {g.ColourTexture, g.NormalTexture, g.SpecularTexture}) {
            ASSERT_TRUE(renderer.Valid(t));
            EXPECT_EQ(renderer.textures[size_t(t)].width, 256);
            EXPECT_TRUE(renderer.textures[size_t(t)].renderTexture);
        }
    }
    std::vector<int> deleted = renderer.deleted;
    // Sorted because the order of release is not part of the rule.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<int>{0, 1, 2}));

    // A render target that takes the handles over leaves the grid -1 in
    // their place (as a resize does): the grid then releases nothing.
    renderer.deleted.clear();
    int taken[3];
    {
        MicroVertexGrid g;
        g.Init(16, 16);
        int* handles[3] = {&g.ColourTexture, &g.NormalTexture, &g.SpecularTexture};
        for (int k = 0; k < 3; ++k) taken[k] = *handles[k], *handles[k] = -1;
    }
    EXPECT_TRUE(renderer.deleted.empty());
    // The first grid used handles 0 to 2, so the second one got 3 to 5.
    EXPECT_EQ(taken[2], 5);
}

TEST(MicroVertexGridLifetime, SizesOutsideTheStateWordAreRefused) {
    MicroVertexGrid g;
    // A side must lie between 1 and 16384. A refused size leaves the grid at width 0.
    const int sizes[][2] = {{0, 16}, {16, 0}, {16385, 16}, {16, -1}};
    for (const auto& size : sizes) {
        EXPECT_FALSE(g.Init(size[0], size[1]));
        EXPECT_EQ(g.Width, 0);
    }
    EXPECT_TRUE(g.Init(16384, 1));
    EXPECT_EQ(g.Width, 16384);
    TileCursor c;
    EXPECT_TRUE(g.GetTile(c, -1, 5, true, false, false));
    // 16384 / 16 gives 1024 tile columns, and -1 wraps into the last of them. With a height of 1,
    // every y wraps to 0.
    EXPECT_EQ(c.TileX, 1023);
    EXPECT_EQ(c.LocalY, 0);
}

TEST(MicroVertexGridLifetime, ALoweredTexelLimitRefusesLargerStoresOnly) {
    const int64_t saved = LargestStoreTexels();
    EXPECT_EQ(saved, int64_t(16384) * 16384);
    // The limit outlasts this grid, so it must be restored before the test ends. The checks in
    // between are EXPECTs because a failed ASSERT would return with the limit still lowered.
    SetLargestStoreTexels(int64_t(2048) * 2048);
    MicroVertexGrid g;
    EXPECT_FALSE(g.Init(4096, 1025));  // 4,198,400 texels
    // The product is what counts, not the side: the same width passes with a height of 256.
    EXPECT_FALSE(g.Init(16384, 257));
    EXPECT_EQ(g.Width, 0);
    EXPECT_TRUE(g.Init(16384, 256));  // 4,194,304 texels, the limit
    EXPECT_EQ(g.Height, 256);
    EXPECT_TRUE(g.Init(2048, 2048));
    SetLargestStoreTexels(saved);
    EXPECT_TRUE(g.Init(4096, 4096));
    EXPECT_EQ(g.Width, 4096);
}

TEST(MicroVertexGridLifetime, DestroyingAGridReturnsItsTilesToThePools) {
    // Run under the address sanitizer: snapshots, copies, backups, links and
    // frame records all go with the grid.
    PaintScene s;
    auto* layer = new OneLayerInfo();
    s.Layers.Add(layer);
    s.RebuildLayerIndex();
    {
        MicroVertexGrid g;
        g.Init(64, 64);
        g.Scene = &s;
        // Steps of 8 visit each tile four times, so the snapshots, working copies and backups are
        // also requested where they already exist.
        for (int y = 0; y < 64; y += 8)
            for (int x = 0; x < 64; x += 8) {
                TileCursor c;
                g.GetTile(c, x, y, true, true, true);
                c.Tile->GetWorkingCopy();
                c.Tile->BackupLayer(0, true);
                c.Tile->NearLinks.Add(GridLink{});
                // Allocated only on a tile's first visit; overwriting the pointer on the other
                // three would leak the earlier block.
                if (!c.Tile->FrameRecords) c.Tile->FrameRecords = static_cast<FrameRecord*>(::operator new(256 * 72));
            }
        EXPECT_GE(TilePool().blocks.NValues, 1);
    }
    // The pools are not members of the grid, so a tile still held by any other grid would make
    // this fail too.
    EXPECT_EQ(TilePool().blocks.NValues, 0);
    EXPECT_EQ(EntryPool().blocks.NValues, 0);
}

}  // namespace
}  // namespace scene
