/*
 * Checks the life of a PaintScene: the state it starts in, what Clear leaves with and without
 * keeping the application state, what destruction releases, and how face records give up their
 * buffers. Fill and AddUndoData load a scene by hand; they are separate so that a test can build
 * undo data without a model. Buffers are raw heap blocks handed over to the scene, so a run under
 * the address sanitizer also checks who frees what. Some tests work on AppScene and other
 * process-wide state, such as the pending dialog file name, the undo store and the HOME variable,
 * so what one test leaves there is visible to the next.
 */
#include "scene/model/paint_scene.h"

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/kit/widget_tree.h"

#include "tests/support/user_data_folder.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/user_folders.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "paint/tools/length_units.h"
#include "scene/file/undo_store.h"
#include "tests/support/temp_files.h"
#include "scene/model/backup_item.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "tests/comms/render/recording_renderer.h"

namespace scene {
namespace {

// Records the textures the scene releases.
class TextureRecorder : public render_testing::RecordingRenderer {
public:
    // Texture ids in the order of release. No test passes the renderer to a scene, so constructing
    // a recorder has to be enough for the scene's releases to reach it, and it must be alive when
    // they happen.
    std::vector<int> deleted;
    void DeleteTexture(int t) override { deleted.push_back(t); }
};

// Returns zeroed raw memory from the global operator new, so whoever takes it over must release it
// with the global operator delete. Zeroing gives pointers and counts inside the block a defined
// start. A failed allocation throws, so the result is never null.
void* Block(size_t bytes) {
    void* p = ::operator new(bytes);
    std::memset(p, 0, bytes);
    return p;
}

// Builds a snapshot that owns two separate blocks sized for the four micro vertices of a 2 x 2
// patch: 4 * 24 = 96 bytes of layer texels and 4 * 4 = 16 bytes of coverage.
FaceLayerSnapshot* NewSnapshot(int face, int layer) {
    auto* s = new FaceLayerSnapshot();
    s->face = face;
    s->layerId = layer;
    s->layerTexels = Block(4 * 24);
    s->coverage = Block(4 * 4);
    return s;
}

// A quad face with a 2 x 2 patch, a texel list and two layer blocks.
void AddPatchedFace(PaintScene& s) {
    FacePatch f;
    f.Width = f.Height = 2;
    f.MicroVertices = static_cast<PatchMicroVertex*>(Block(4 * 64));
    // One allocation holds the list header and its texels: two entries of 28 bytes add 56 bytes
    // behind the header, and Count below has to agree with that 2. Groups is a block of its own
    // and is released separately.
    auto* texels = static_cast<FaceTexelList*>(Block(sizeof(FaceTexelList) + 2 * 28));
    texels->Count = 2;
    texels->Groups = Block(4 + 28);
    f.TexelList = texels;
    s.Faces.Add(f);
    // Fetched after the Add, so that the layer blocks go into the face stored in the array. The
    // local f keeps an empty block list and only has its two buffer pointers to drop below.
    FacePatch& added = s.Faces[s.Faces.Count() - 1];
    for (int layer = 0; layer < 2; ++layer)
        added.LayerBlocks.Add({static_cast<LayerMicroVertex*>(Block(4 * 24)), layer, nullptr});
    f.TexelList = nullptr;  // the array holds the face now
    f.MicroVertices = nullptr;
}

// Fills every kind of member that emptying the scene touches.
void Fill(PaintScene& s) {
    s.Vertices.Add({comms::cVec3(1, 2, 3), 1.0f, 0, 0, 0, 0});
    s.SourcePositions.Add(comms::cVec3(1, 2, 3));
    s.Normals.Add(comms::cVec3(0, 0, 1));
    s.SmoothNormals.Add(comms::cVec3(0, 0, 1));
    s.Corners.Add(FaceCorner{});
    s.LockedNormals.Set(40, true);
    s.SubdivisionWeights.Add({0, 1, 0.5f});
    s.FaceSourceMaterials.Add(0);
    s.FaceIndexMap.Add(0);
    s.SourceUVs.Add(comms::cVec2{0.5f, 0.5f});
    AddPatchedFace(s);
    // Five adds under the same key, so that emptying the table is tried on a key used repeatedly
    // and not just on single entries.
    for (int i = 0; i < 5; ++i) s.FaceCorners.Add(0, 0);
    s.PolygonCorners.Add(0, 0);
    s.EdgeFaces.Add(UniKey2(0, 1), 0);
    s.CornerEdges.Add(UniKey2(0, 1), uint8_t(0));
    s.CellFaces.Add(UniKey3(0, 0, 0), 0);
    s.CoarseCellFlags.Add(UniKey3(0, 0, 0), 1);
    s.DirtyFaces.Add(0, 0);
    s.VertexMapValues.Add(0u, VertexMapValue{});
    // The entry is a heap object with a raw buffer and a list of its own, so removing the table
    // node alone would leak both; the entry has to be deleted with it.
    auto* entry = new CellDrawEntry();
    entry->Buffer = Block(64);
    entry->VertexCodes.Add(3);
    s.CellDrawEntries.Add(UniKey3(0, 0, 0), entry);
    s.RenderTargetMeshes.Add(new comms::StaticMesh());
    // A null slot beside a real mesh: emptying the array has to cope with both.
    s.RenderTargetMeshes.Add(nullptr);

    auto* m = new OneMaterial();
    m->Name.Set("Skin");
    s.Materials.Add(m);
    auto* o = new OneSubObject();
    o->Name.Set("Body");
    s.SubObjects.Add(o);
    auto* uv = new RTUVSet();
    uv->AddMaterial();
    s.UVSets.Add(uv);
    s.SubFaceLists.Add(new SubFaceList());
    s.VMapTypes.Add(new VMapType());
    auto* layer = new OneLayerInfo();
    // The layer's id differs from its position: it is 3, while the layer sits at index 0. The four
    // zeros in LayerIndex cover ids 0 to 3, so id 3 leads to position 0.
    layer->LayerID = 3;
    s.Layers.Add(layer);
    s.LayerIndex.AddCopies(0, 4);
    s.CurrentLayerId = 3;
    s.LayerListXml.Set("<Layers/>");
    s.ObjectName.Set("head.obj");
    s.PolygonCount = 1;
    // These values differ from those a fresh scene has, so a reset that is skipped shows up in the
    // checks after Clear.
    s.DisplayScale = 4.0f;
    s.ModelShift.Set(1, 1, 1);
    s.Bounds.Extend(comms::cVec3(1, 2, 3));
    s.PenHit.Face = 0;
    s.PenHit.Hit = 1;
    s.TextureWidth = 256;

    // One painted target with its texel store, one showing an external texture.
    auto* painted = new MRenderTarget();
    // Every texture id in this function is different, so the recorder's list tells exactly which
    // holder released what.
    painted->Textures[0] = 7;
    painted->Textures[1] = 8;
    painted->Textures[2] = 13;
    painted->Grid = new MicroVertexGrid();
    painted->Grid->ColourTexture = 11;
    painted->Grid->NormalTexture = 12;
    painted->Grid->SpecularTexture = 14;
    s.RenderTargets.Add(painted);
    auto* external = new MRenderTarget();
    external->UseExternalTexture = true;
    external->Textures[0] = 9;
    external->Textures[1] = 10;
    // This grid is given no texture ids, so the external target should add nothing at all to the
    // recorder's list, while the grid object itself still has to be freed.
    external->Grid = new MicroVertexGrid();
    s.RenderTargets.Add(external);
}

// The face layer data and a backup item whose snapshots share its buffers.
void AddUndoData(PaintScene& s) {
    FaceLayerSnapshot* a = NewSnapshot(0, 0);
    FaceLayerSnapshot* b = NewSnapshot(0, 1);
    s.FaceLayerData.Add(UniKey2(0, 0), a);
    s.FaceLayerData.Add(UniKey2(0, 0), NewSnapshot(0, 0));  // a second value under one key
    s.FaceLayerData.Add(UniKey2(0, 1), b);
    s.FaceLayerData.Add(UniKey2(5, 0), nullptr);             // a face that had no patch
    auto* item = new OneBackupItem();
    item->Scene = &s;
    // The snapshot records are added by value, so the item's copies carry the same layerTexels and
    // coverage pointers as a and b in FaceLayerData. Each buffer may be freed only once, whichever
    // of the two holders goes first.
    item->Snapshots.Add(*a);
    item->Snapshots.Add(*b);
    s.BackupItems.Add(item);
    // An item without snapshots, so that releasing the list also meets an empty one.
    s.BackupItems.Add(new OneBackupItem());
}

TEST(PaintSceneLifetime, FreshSceneStartsEmpty) {
    PaintScene s;
    EXPECT_EQ(s.Faces.Count(), 0);
    EXPECT_EQ(s.Vertices.Count(), 0);
    EXPECT_EQ(s.Materials.Count(), 0);
    EXPECT_EQ(s.Layers.Count(), 0);
    // Inverted, so that the first point makes it the box of that point.
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(s.Bounds.min[a], 1e11f);
        EXPECT_EQ(s.Bounds.max[a], -1e11f);
    }
    // On the y axis both limits start beyond the point, at 1e11 and -1e11, so one point at -3 sets
    // both to -3. A maximum starting at 0 would have stayed at 0, which is why the point has a
    // negative coordinate.
    s.Bounds.Extend(comms::cVec3(2, -3, 4));
    EXPECT_EQ(s.Bounds.min[1], -3.0f);
    EXPECT_EQ(s.Bounds.max[1], -3.0f);

    EXPECT_FALSE(s.NormalsDirty);
    EXPECT_FALSE(s.MeshesDirty);
    EXPECT_FALSE(s.ExchangeSkipImport || s.ExchangeSkipExport || s.ExchangeImportActive);
    EXPECT_EQ(s.WhiteTexture, -1);
    EXPECT_EQ(s.PreviewImageIndex, -1);
    EXPECT_EQ(s.PreviewTexture, -1);
    EXPECT_EQ(s.DrawVariant, 0);
    EXPECT_EQ(s.ActiveMaterial, 0);
    EXPECT_EQ(s.ActiveTextureSet, 0);
    EXPECT_EQ(s.PolygonCount, 0);
    EXPECT_EQ(s.CurrentLayerId, 0);
    EXPECT_EQ(s.CellSize, 1.0f);
    EXPECT_EQ(s.DisplayScale, 1.0f);
    EXPECT_EQ(s.ModelShift.x, 0.0f);
    EXPECT_EQ(s.PenHit.Face, -1);
    EXPECT_EQ(s.PenHit.Hit, 0);
    EXPECT_TRUE(s.ObjectName.string.TextOr("")[0] == 0);
}

// A table knows its bucket count from construction on but holds no bucket array until it is used,
// so an empty scene stays small despite counts above a million.
TEST(PaintSceneLifetime, TablesKeepTheirBucketCountsWithoutBuckets) {
    PaintScene s;
    struct Row {
        const char* name;
        uint32_t buckets;
        bool allocated;
    };
    const Row rows[] = {
        {"VertexMapValues", s.VertexMapValues.BucketCount(), s.VertexMapValues.HasBuckets()},
        {"LinkedCorners", s.LinkedCorners.BucketCount(), s.LinkedCorners.HasBuckets()},
        {"CornerEdges", s.CornerEdges.BucketCount(), s.CornerEdges.HasBuckets()},
        {"FaceCorners", s.FaceCorners.BucketCount(), s.FaceCorners.HasBuckets()},
        {"PolygonCorners", s.PolygonCorners.BucketCount(), s.PolygonCorners.HasBuckets()},
        {"DirtyFaces", s.DirtyFaces.BucketCount(), s.DirtyFaces.HasBuckets()},
        {"EdgeFaces", s.EdgeFaces.BucketCount(), s.EdgeFaces.HasBuckets()},
        {"CellFaces", s.CellFaces.BucketCount(), s.CellFaces.HasBuckets()},
        {"CellBounds", s.CellBounds.BucketCount(), s.CellBounds.HasBuckets()},
        {"CoarseCellBounds", s.CoarseCellBounds.BucketCount(), s.CoarseCellBounds.HasBuckets()},
        {"CoarseCellFaces", s.CoarseCellFaces.BucketCount(), s.CoarseCellFaces.HasBuckets()},
        {"CoarseCellFlags", s.CoarseCellFlags.BucketCount(), s.CoarseCellFlags.HasBuckets()},
        {"CoarseCellRecords", s.CoarseCellRecords.BucketCount(), s.CoarseCellRecords.HasBuckets()},
        {"CellDrawEntries", s.CellDrawEntries.BucketCount(), s.CellDrawEntries.HasBuckets()},
        {"UVGridFaces", s.UVGridFaces.BucketCount(), s.UVGridFaces.HasBuckets()},
        {"FaceLayerData", s.FaceLayerData.BucketCount(), s.FaceLayerData.HasBuckets()},
    };
    // Paired with rows by position: the third value, 1212347, belongs to CornerEdges and the last,
    // 3000, to FaceLayerData. The loop takes its limit from rows alone, so a table added there
    // needs its count at the same place here.
    const uint32_t expected[] = {3517,    3517,    1212347, 1470993, 1470993, 3000,    1470993, 1470993,
                                 4093,    4093,    1470993, 1470993, 1470993, 3517,    3517,    3000};
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].buckets, expected[i]) << rows[i].name;
        EXPECT_FALSE(rows[i].allocated) << rows[i].name;
    }
}

// AppScene is shared by the whole process, so the face count holds only while tests that ran
// earlier leave no faces in it.
TEST(PaintSceneLifetime, GlobalsNameTheApplicationScene) {
    EXPECT_EQ(CurrentPaintScene, &AppScene);
    EXPECT_EQ(AppScene.Faces.Count(), 0);
}

TEST(PaintSceneClear, EmptiesEveryMemberAndSetsTheClearedValues) {
    // Declared before the scene, as is the renderer, so that both outlive it: the scene is
    // destroyed first when the test ends.
    testing_support::TempUserDataFolder userData;
    TextureRecorder renderer;
    PaintScene s;
    Fill(s);
    AddUndoData(s);
    s.Clear(true);

    EXPECT_EQ(s.Faces.Count(), 0);
    EXPECT_EQ(s.Vertices.Count(), 0);
    EXPECT_EQ(s.SourcePositions.Count(), 0);
    EXPECT_EQ(s.Normals.Count(), 0);
    EXPECT_EQ(s.SmoothNormals.Count(), 0);
    EXPECT_EQ(s.Corners.Count(), 0);
    EXPECT_TRUE(s.LockedNormals.IsEmpty());
    EXPECT_EQ(s.SubdivisionWeights.Count(), 0);
    EXPECT_EQ(s.SourceUVs.Count(), 0);
    EXPECT_EQ(s.FaceSourceMaterials.Count(), 0);
    EXPECT_EQ(s.FaceIndexMap.Count(), 0);
    // Counts are not negative, so a sum of zero means that each of the arrays is empty.
    EXPECT_EQ(s.Materials.Count() + s.SubObjects.Count() + s.UVSets.Count() + s.RenderTargets.Count(), 0);
    EXPECT_EQ(s.SubFaceLists.Count() + s.VMapTypes.Count() + s.Layers.Count(), 0);
    EXPECT_EQ(s.LayerIndex.Count(), 0);
    EXPECT_EQ(s.RenderTargetMeshes.Count(), 0);
    EXPECT_EQ(s.FaceCorners.NodesInUse(), 0);
    EXPECT_EQ(s.PolygonCorners.NodesInUse(), 0);
    EXPECT_EQ(s.EdgeFaces.NodesInUse(), 0);
    EXPECT_EQ(s.CornerEdges.NodesInUse(), 0);
    EXPECT_EQ(s.CellFaces.NodesInUse(), 0);
    EXPECT_EQ(s.CoarseCellFlags.NodesInUse(), 0);
    EXPECT_EQ(s.CellDrawEntries.NodesInUse(), 0);
    EXPECT_EQ(s.DirtyFaces.NodesInUse(), 0);
    EXPECT_EQ(s.VertexMapValues.NodesInUse(), 0);
    EXPECT_STREQ(s.ObjectName.c_str(), "");
    EXPECT_STREQ(s.LayerListXml.c_str(), "");

    for (int a = 0; a < 3; ++a) {
        // A cleared scene has wider inverted limits than a fresh one, which starts at 1e11 and
        // -1e11. Both work as an empty box, but code comparing against one exact value would miss
        // the other.
        EXPECT_EQ(s.Bounds.min[a], FLT_MAX);
        EXPECT_EQ(s.Bounds.max[a], -FLT_MAX);
    }
    EXPECT_EQ(s.PenHit.Face, -1);
    EXPECT_EQ(s.CurrentLayerId, 0);
    // Set by Clear, whereas a fresh scene starts with this flag false.
    EXPECT_TRUE(s.MeshesDirty);
    EXPECT_EQ(s.DisplayScale, 1.0f);
    EXPECT_EQ(s.ModelShift.y, 0.0f);
    EXPECT_EQ(s.PolygonCount, 0);
    EXPECT_EQ(s.TextureWidth, 256);  // the texture size stays

    // The painted target's three textures and its grid's three textures go;
    // the external target keeps its textures.
    std::vector<int> deleted = renderer.deleted;
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (std::vector<int>{7, 8, 11, 12, 13, 14}));

    // Keeping the application state keeps the undo data too.
    EXPECT_EQ(s.BackupItems.Count(), 2);
    // Two nodes under key (0, 0), one under (0, 1) and one under (5, 0); the null value counts as
    // a node too.
    EXPECT_EQ(s.FaceLayerData.NodesInUse(), 4);
}

// What the scene itself resets without keeping the application state is its
// undo data.
TEST(PaintSceneClear, WithoutKeepingTheApplicationStateTheUndoDataGoes) {
    testing_support::TempUserDataFolder userData;
    {
        PaintScene temporary;
        AddUndoData(temporary);
        temporary.Clear(false);
        EXPECT_EQ(temporary.BackupItems.Count(), 0);
        EXPECT_EQ(temporary.FaceLayerData.NodesInUse(), 0);
    }
    // Set after the temporary scene has been cleared, so the resets checked below must come from
    // clearing AppScene.
    ui::PendingDialogFileName().Set("/scenes/answered.qx");  // a script's answer for the dialogs
    // A panel being dragged and a frame being resized when the scene goes.
    ui::BaseWidget dragged, resized;
    // These process-wide slots now point at local widgets. Clear has to null them, or they would
    // dangle once the test returns.
    ui::DraggedWidget() = &dragged;
    ui::ResizedFrame() = &resized;
    AppScene.Clear(false);
    EXPECT_TRUE(AppScene.MeshesDirty);
    EXPECT_EQ(ui::PendingDialogFileName().length, 0);
    EXPECT_EQ(ui::DraggedWidget(), nullptr);
    EXPECT_EQ(ui::ResizedFrame(), nullptr);
}

// Clearing the application's scene without keeping the application state
// deletes the bridge's answer file from both exchange folders, empties the
// undo folder and resets the measuring scales.
TEST(PaintSceneClear, TheApplicationSceneTakesTheStateOutsideItWithIt) {
    testing_support::TempUserDataFolder userData;
    const std::string home = testing_support::MakeTempDir("quil_clear_home_");
    const char* oldHome = std::getenv("HOME");
    // The old value is copied into a string because changing the environment may invalidate the
    // pointer getenv returned. After that, oldHome only tells whether HOME was set.
    const std::string savedHome = oldHome ? oldHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    const std::optional<std::string> first = ui::GetExchangePath("last_saved_qx_file.txt", 0);
    // A search backwards from position 0 can match only at the start, so this asks whether the
    // path lies under the temporary home. If it does not, the test neither writes nor checks
    // answer files, since they would be in folders it did not create.
    const bool ours = first && first->rfind(home, 0) == 0;
    if (ours) {
        for (int i = 0; i < 2; ++i) {
            const std::string answer = *ui::GetExchangePath("last_saved_qx_file.txt", i);
            // Opening an output stream does not create missing folders, so the parent has to exist
            // first.
            std::filesystem::create_directories(std::filesystem::path(answer).parent_path());
            std::ofstream(answer) << "/scenes/a.qx";
        }
    }
    // One minimal undo step, just a four-character tag, so that the checks on the cursor and on
    // the file of step 0 have something that Clear must remove.
    MemoryBinStream step;
    step.WriteDWORD(int(MakeFourCC("NONE")));
    PushUndoChunk(step);
    paint::GeneralPen::MeasureScale = 3.0f;
    AppScene.Clear(false);
    EXPECT_EQ(UndoStore().cursor, 0);
    EXPECT_FALSE(std::filesystem::exists(UndoStepFileName(0)));
    EXPECT_EQ(paint::GeneralPen::MeasureScale, 1.0f);
    if (ours) {
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(std::filesystem::exists(*ui::GetExchangePath("last_saved_qx_file.txt", i)));
    }
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    testing_support::RemoveTree(home);
    // Comes last because the skip returns from the test: the undo and scale checks and the
    // clean-up have run by then, and only the answer file checks are reported as left out.
    if (!ours) GTEST_SKIP() << "the exchange folders were fixed earlier in this process";
}

TEST(PaintSceneLifetime, DestroyingAFilledSceneFreesEverything) {
    // Run under the address sanitizer: a leak or double free fails the run.
    TextureRecorder renderer;
    // On the heap so that the destructor runs at a chosen point, while the recorder is still alive
    // and before its list is read.
    auto* s = new PaintScene();
    Fill(*s);
    AddUndoData(*s);
    delete s;
    // Three textures of the painted target and three of its grid, the same six that Clear
    // releases.
    EXPECT_EQ(renderer.deleted.size(), 6u);
}

TEST(PaintSceneLifetime, DestroyingAMergedFromSceneLeavesTheTargetIntact) {
    PaintScene target;
    {
        PaintScene source;
        Fill(source);
        // What a merge leaves behind: the elements and the face buffers moved
        // over, the source's element arrays empty and its face buffers null.
        for (int i = 0; i < source.Materials.Count(); ++i) target.Materials.Add(source.Materials[i]);
        // Setting the count to zero forgets the elements without deleting them. They now belong to
        // the target, and the source's destructor would otherwise delete them a second time.
        source.Materials.NValues = 0;
        for (int i = 0; i < source.RenderTargets.Count(); ++i) target.RenderTargets.Add(source.RenderTargets[i]);
        source.RenderTargets.NValues = 0;
        for (int i = 0; i < source.Layers.Count(); ++i) target.Layers.Add(source.Layers[i]);
        source.Layers.NValues = 0;
        // The target's record now holds the same buffer pointers as the source's, so the source
        // has to drop all of its own before the inner block ends and destroys it.
        target.Faces.Add(source.Faces[0]);
        FacePatch& moved = source.Faces[0];
        moved.MicroVertices = nullptr;
        moved.TexelList = nullptr;
        // Pointer, count and capacity are reset together, so the source's list owns nothing while
        // the target's copy keeps its two blocks.
        moved.LayerBlocks.Values = nullptr;
        moved.LayerBlocks.NValues = moved.LayerBlocks.MaxValues = 0;
    }
    ASSERT_EQ(target.Materials.Count(), 1);
    EXPECT_STREQ(target.Materials[0]->Name.c_str(), "Skin");
    // Adding an element must repoint its parent to the new array; a link to source.Materials would
    // dangle here, as the source is already destroyed.
    EXPECT_EQ(target.Materials[0]->parent, &target.Materials);
    ASSERT_EQ(target.RenderTargets.Count(), 2);
    EXPECT_NE(target.RenderTargets[0]->Grid, nullptr);
    EXPECT_EQ(target.Layers[0]->LayerID, 3);
    ASSERT_EQ(target.Faces.Count(), 1);
    EXPECT_NE(target.Faces[0].MicroVertices, nullptr);
    EXPECT_EQ(target.Faces[0].LayerBlocks.Count(), 2);
}

TEST(PaintSceneRecords, StoredRecordsKeepTheirLayout) {
    // Twelve bytes are the three floats of the position in front of Weight.
    EXPECT_EQ(offsetof(SceneVertex, Weight), 12u);
    EXPECT_EQ(offsetof(SceneVertex, Mark), 18u);
    EXPECT_EQ(offsetof(FaceCorner, Tangent), 16u);
    EXPECT_EQ(offsetof(FaceCorner, SourceU), 40u);
    // Everything in front of Direction is the stored part of a corner, so a field inserted before
    // it changes the stored size and fails here.
    EXPECT_EQ(offsetof(FaceCorner, Direction), size_t(kStoredCornerBytes));
    FacePatch f;
    EXPECT_EQ(f.Visible, 1);
    EXPECT_EQ(f.Paintable, 1);
    EXPECT_EQ(f.MarkerU, 128);
    EXPECT_EQ(f.MarkerV, 128);
    EXPECT_EQ(f.MicroVertices, nullptr);
    EXPECT_EQ(f.CachedSnapshot, nullptr);
    EXPECT_EQ(f.RenderTarget, 0);
    EXPECT_EQ(f.TexelList, nullptr);
    EXPECT_EQ(f.LayerBlocks.Count(), 0);
}

TEST(PaintSceneRecords, AFreshFaceStartsUnfrozenUnmarkedAndWithoutBuffers) {
    FacePatch f;
    EXPECT_EQ(f.FreezeState, 0);  // nothing frozen
    EXPECT_EQ(f.Flags, 0);        // no pen marks
    EXPECT_EQ(f.Value, 0.0f);
    EXPECT_EQ(f.DrawFlag, 0);
    EXPECT_EQ(f.Paintable, 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.Cell[k], 0);
    // The capacity is zero as well as the count, so a fresh face's list has no allocation.
    EXPECT_EQ(f.LayerBlocks.MaxValues, 0);
    f.FreeBuffers();  // a fresh face has nothing to give back
    EXPECT_EQ(f.MicroVertices, nullptr);
    EXPECT_EQ(f.TexelList, nullptr);
}

TEST(PaintSceneRecords, FreeingTheLayerBlockListTwiceLeavesNothing) {
    FacePatch f;
    // The test stays the owner of these blocks; the face's list only refers to them.
    std::vector<LayerMicroVertex*> taken;
    for (int id : {0, 3, 7}) {
        auto* data = static_cast<LayerMicroVertex*>(::operator new(sizeof(LayerMicroVertex) * 4));
        taken.push_back(data);
        f.LayerBlocks.Add(FaceLayerBlock{data, id, nullptr});
    }
    // The ids have gaps, so id 7 sits at index 2 and can be found only by comparing ids, not by
    // using the id as a position.
    ASSERT_EQ(f.FindLayerBlock(7)->Data, taken[2]);
    f.FreeLayerBlocks();
    EXPECT_EQ(f.LayerBlocks.Count(), 0);
    EXPECT_EQ(f.LayerBlocks.MaxValues, 0);
    // A pointer left here would be freed again by the second call below.
    EXPECT_EQ(f.LayerBlocks.Values, nullptr);
    EXPECT_EQ(f.FindLayerBlock(0), nullptr);
    f.FreeLayerBlocks();  // a second call finds nothing to free
    EXPECT_EQ(f.LayerBlocks.Count(), 0);
    // The blocks' data was not the list's to free: it is still whole.
    for (LayerMicroVertex* data : taken) {
        // Writes to the last of the four elements; if the list had freed the block, the address
        // sanitizer would stop the run here.
        data[3].Emboss = 1.0f;
        ::operator delete(data);
    }
    // The blocks are gone by now, so an entry still in the list would make this call release freed
    // memory.
    f.FreeBuffers();  // and the face's own release copes with the empty list
}

}  // namespace
}  // namespace scene
