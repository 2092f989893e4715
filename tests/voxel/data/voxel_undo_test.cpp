// The voxel undo step's bytes and the voxel frame step.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "app/frame/paint_room_state.h"
#include "scene/file/undo_store.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/layers/layer_panel.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/render/frame_step.h"
#include "voxel/data/cursor_point.h"
#include "voxel/tool/voxel_tool.h"
#include "paint/tools/tool_registry.h"
#include "comms/render/render.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/cells/sample_runs.h"
#include "voxel/data/surface_jobs.h"

namespace voxel {
namespace {

// Walks a step's bytes.
struct StepReader {
    MemoryBinStream& s;
    uint32_t U32() { return s.ReadDWORD(); }
    uint8_t U8() { return s.ReadBYTE(); }
    std::string Text() {
        const int n = int(U32());
        std::string t(size_t(n), '\0');
        s.Read(t.data(), n);
        return t.c_str();
    }
    void Skip(int n) { s.SetReadPos(s.ReadPos() + n); }
};

class VoxelUndo : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelUndoSuspended = false;
        VoxelUndoFlagsOnly = false;
        app::PaintRoom().strokeActive = false;
    }
    void TearDown() override {
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelScene::TearDown();
    }
    // A volume whose cell (1, 2, 3) was backed up before its samples changed.
    static VolumeObject* EditedVolume() {
        VolumeObject* v = NewVolume();
        v->name.Set("Clay");
        v->volumeId = 42;
        VoxelCell* c = v->GetCell(1, 2, 3, true);
        c->uniform = 0x9000;
        c->flags |= kCellMark;
        v->GetCell(1, 2, 3, false, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        c->samples[0] = 1;
        return v;
    }
};

TEST_F(VoxelUndo, FullStepLayoutReleasesTheBackups) {
    VolumeObject* v = EditedVolume();
    CurrentVolume = v;
    AddBranch(&VoxLayerTree, v);
    MemoryBinStream s;
    WriteVoxelUndoRecord(s, nullptr, nullptr, 0, nullptr);
    s.SetReadPos(0);
    StepReader r{s};
    EXPECT_EQ(r.U32(), MakeFourCC("VOL3"));
    EXPECT_EQ(s.Data()[0], '3');
    EXPECT_EQ(r.U32(), 0u);  // full form
    EXPECT_EQ(r.U32(), 0u);  // no points outside modes 16, 17, 21
    EXPECT_EQ(r.U32(), 0u);  // mode
    r.Skip(4);               // scale value
    r.Text();                // the layer list
    r.Skip(8);               // profile type, merge scale counter
    EXPECT_EQ(r.U32(), 0u);  // never an embedded record
    const int tree = int(r.U32());
    r.Skip(tree);
    EXPECT_EQ(r.U32(), 42u);
    EXPECT_EQ(r.Text(), "Clay");
    EXPECT_EQ(r.U32(), 0u);  // capture switch
    EXPECT_EQ(r.U32(), 1u);  // volumes
    EXPECT_EQ(r.U32(), 42u);
    EXPECT_EQ(r.Text(), "Clay");
    r.Skip(64);
    EXPECT_EQ(r.U8(), 0);    // surface
    EXPECT_EQ(r.U8(), 0);    // all backed up
    EXPECT_EQ(r.U32(), 4u);  // empty pending-region table
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 1u);  // one cell
    EXPECT_EQ(int(r.U32()), 1);
    EXPECT_EQ(int(r.U32()), 2);
    EXPECT_EQ(int(r.U32()), 3);
    EXPECT_EQ(r.U8(), 1);  // has backup
    EXPECT_EQ(r.U32(), 0u);  // mesh
    EXPECT_EQ(r.U32(), 1u);  // owner
    r.Skip(8);
    EXPECT_EQ(r.U32(), 0u);  // the backup had no samples
    EXPECT_EQ(s.ReadWORD(), 0x9000);
    r.Skip(2);
    EXPECT_TRUE(r.U8() & kCellMark);
    EXPECT_EQ(r.U8(), kSamplesPerEdge);
    r.Skip(2);
    EXPECT_EQ(r.U8(), 1);  // mark
    EXPECT_EQ(r.U8(), 0);  // ids
    EXPECT_EQ(s.ReadWORD(), 0);
    EXPECT_EQ(r.U32(), 0u);  // indices
    EXPECT_EQ(r.U32(), 0u);  // rest vertices
    EXPECT_EQ(r.U32(), 0u);  // vertices
    EXPECT_EQ(r.U32(), 0u);  // tail
    // Gizmo, transform state, switch and free-form block close the step.
    r.Skip(36 + 2 * 64 + 4 * 12 + 2 * 12 + 64);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0u);
    // The curve sets of the mode and of the text mode.
    CurveSet curves;
    EXPECT_TRUE(curves.Read(s, false));
    EXPECT_TRUE(curves.Read(s, false));
    EXPECT_EQ(s.ReadPos(), s.Size());
    EXPECT_EQ(v->FindCell(1, 2, 3)->backup, nullptr);
    EXPECT_EQ(v->backedUpCells.Count(), 0);
}

TEST_F(VoxelUndo, FlagOnlyFormAndNoCurrentVolume) {
    VolumeObject* v = EditedVolume();
    VoxelUndoFlagsOnly = true;
    MemoryBinStream s;
    WriteVoxelUndoRecord(s, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(VoxelUndoFlagsOnly);
    s.SetReadPos(0);
    StepReader r{s};
    r.Skip(4);
    EXPECT_EQ(r.U32(), MakeFourCC("VOLH"));
    r.Skip(12);
    r.Text();
    r.Skip(12);
    r.Skip(int(r.U32()));
    EXPECT_EQ(r.U32(), 0u);   // no current volume
    EXPECT_EQ(r.Text(), "");  // an empty name
    r.Skip(8);
    r.Skip(4 + 4 + 5 + 64 + 2 + 8);
    EXPECT_EQ(r.U32(), 1u);
    r.Skip(12);
    EXPECT_EQ(r.U8(), 1);    // the mark and nothing more
    EXPECT_EQ(r.U32(), 0u);  // tail
    EXPECT_EQ(v->FindCell(1, 2, 3)->backup, nullptr);
}

TEST_F(VoxelUndo, ChangedCellListThreshold) {
    for (int listed : {kUndoCellListLimit, kUndoCellListLimit + 1}) {
        Reset();
        VolumeObject* v = NewVolume();
        for (int i = 0; i < listed; ++i) v->GetCell(i, 0, 0, true, true);
        // A backed-up cell the list does not name: only a whole-table walk finds it.
        v->GetCell(-1, -1, -1, true, true);
        v->backedUpCells.NValues = listed;
        MemoryBinStream s;
        WriteVoxelUndoRecord(s, nullptr, nullptr, 0, nullptr);
        s.SetReadPos(0);
        StepReader r{s};
        r.Skip(20);
        r.Text();
        r.Skip(12);
        r.Skip(int(r.U32()));
        r.Skip(4);
        r.Text();
        r.Skip(8 + 4);
        r.Text();
        r.Skip(64 + 2 + 8);
        EXPECT_EQ(int(r.U32()), listed == kUndoCellListLimit ? listed : listed + 1) << listed;
    }
}

TEST_F(VoxelUndo, StepsGoToTheUndoStoreOnlyWithAVolume) {
    testing_support::TempUserDataFolder data;
    EXPECT_FALSE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(scene::UndoStore().cursor, 0);
    EditedVolume();
    EXPECT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    VoxelUndoSuspended = true;
    EXPECT_FALSE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    VoxelUndoSuspended = false;
    EXPECT_EQ(scene::UndoStore().cursor, 1);
}

TEST_F(VoxelUndo, FrameStepAddsTheFirstVolumeAndCommitsOnlyWhenIdle) {
    testing_support::TempUserDataFolder data;
    render_testing::RecordingRenderer renderer;
    AutoFirstVolume = false;
    VoxelFrameStep();
    EXPECT_EQ(VolumeList.Count(), 0);
    AutoFirstVolume = true;
    VoxelFrameStep();
    ASSERT_EQ(VolumeList.Count(), 1);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(CurrentVolume, VolumeList[0]);
    // The surface pass ran and, as every frame, left culling off.
    EXPECT_EQ(renderer.cull, comms::CullNone);
    const int steps = scene::UndoStore().cursor;

    VolumeObject* v = CurrentVolume;
    v->GetCell(0, 0, 0, true, true);
    app::PaintRoom().strokeActive = true;
    VoxelFrameStep();
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    app::PaintRoom().strokeActive = false;
    SurfaceJob.running = 1;
    VoxelFrameStep();
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    SurfaceJob.running = 0;
    VoxelFrameStep();
    EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
    EXPECT_EQ(v->FindCell(0, 0, 0)->backup, nullptr);
    VoxelFrameStep();
    EXPECT_EQ(scene::UndoStore().cursor, steps + 1);
}

// The applied step: undo, redo and undo again give the cells back as they
// were, meshes, ids and colours included.
class VoxelUndoApply : public VoxelUndo {
protected:
    void SetUp() override {
        VoxelUndo::SetUp();
        scene::RegisterUndoMakers();
    }
    void TearDown() override {
        scene::FreeUndoMakers();
        VoxelUndo::TearDown();
    }
    struct State {
        uint16_t sample0, sample9, uniform4;
        float x0;
        uint32_t id0, colour0;
        int32_t indices;
        bool operator==(const State&) const = default;
    };
    // A volume whose cell (0, 0, 0) a step taken in the mode `began` changed
    // from 0x9000 to 5, the step noted as leaving the tool in the mode
    // `left`; null when the step was not written.
    static VolumeObject* VolumeChangedByAStepLeavingTheMode(int began, int left, bool directly) {
        VolumeObject* v = NewVolume();
        AddBranch(&VoxLayerTree, v);
        CurrentVolume = CurrentVolumeAlt = v;
        v->GetCell(0, 0, 0, true)->uniform = 0x9000;
        CurrentVoxMode = began;
        v->GetCell(0, 0, 0, false, true)->uniform = 5;
        if (!WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr)) return nullptr;
        CurrentVoxMode = left;
        NoteModeLeftByStep(scene::UndoStore().cursor - 1, began, directly);
        return v;
    }
    static State Read(VolumeObject* v) {
        const VoxelCell* c = v->FindCell(1, 2, 3);
        const CellMesh* m = c->mesh;
        return {c->SampleAt(0),
                c->SampleAt(9),
                v->FindCell(4, 0, 0)->SampleAt(0),
                m ? m->vertices[0].position[0] : -1,
                m && m->vertexIds.Count() ? m->vertexIds[0] : 0,
                m && m->layers.Count() && m->layers[0].Colors.Count() ? m->layers[0].Colors[0] : 0,
                m ? m->indices.Count() : -1};
    }
    testing_support::TempUserDataFolder data;
};

TEST_F(VoxelUndoApply, UndoRedoUndoRestoresCellsMeshesIdsAndColours) {
    VolumeObject* v = NewVolume();
    v->name.Set("Clay");
    v->volumeId = 42;
    // The hand-made mesh does not follow from the samples: a surface-mode
    // volume keeps it through the refresh after the undo.
    v->surfaceMode = 1;
    AddBranch(&VoxLayerTree, v)->VobID = 42;
    CurrentVolume = CurrentVolumeAlt = v;
    VoxelCell* c = v->GetCell(1, 2, 3, true);
    c->EnsureSamples(kAllocateSamples | kFillSamples, false);
    for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(1000 + i);
    c->CompactIfUniform(true, false);
    c->EnsureMesh();
    for (float x : {1.5f, 2.0f, 1.0f}) {
        CellVertex vx{};
        vx.position[0] = x;
        vx.normal[2] = 1;
        c->mesh->vertices.Add(vx);
        c->mesh->vertexIds.Add(uint32_t(x * 10));
    }
    for (uint16_t i : {0, 1, 2}) c->mesh->indices.Add(i);
    CellMeshLayer* layer = c->mesh->GetLayer(3);
    ASSERT_NE(layer, nullptr);
    layer->Colors[0] = 0x11223344;
    v->GetCell(4, 0, 0, true)->uniform = 0x9000;
    const State before = Read(v);

    // The edit: cells backed up, then changed; a new cell made.
    v->GetCell(1, 2, 3, false, true);
    c->samples[0] = 7;
    c->mesh->vertices[0].position[0] = 100;
    c->mesh->vertexIds[0] = 77;
    c->mesh->GetLayer(3)->Colors[0] = 55;
    v->GetCell(4, 0, 0, false, true)->uniform = 0x100;
    v->GetCell(9, 9, 9, true, true)->uniform = 0xFFFF;
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    const State after = Read(v);
    ASSERT_FALSE(after == before);

    scene::UndoStep();
    EXPECT_TRUE(Read(v) == before);
    EXPECT_EQ(v->FindCell(9, 9, 9)->SampleAt(0), 0);
    EXPECT_EQ(CurrentVolume, v);
    scene::RedoStep();
    EXPECT_TRUE(Read(v) == after);
    EXPECT_EQ(v->FindCell(9, 9, 9)->SampleAt(0), 0xFFFF);
    scene::UndoStep();
    EXPECT_TRUE(Read(v) == before);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(VoxLayerTree.ChildObjects[0]->volume, v);
}

TEST_F(VoxelUndoApply, FlagOnlyStepsAndTheTransposeMode) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = CurrentVolumeAlt = v;
    VoxelCell* c = v->GetCell(0, 0, 0, true);
    c->uniform = 0x9000;
    c->flags |= kCellMark;
    v->GetCell(0, 0, 0, false, true);
    c->flags &= uint8_t(~kCellMark);
    c->uniform = 5;
    VoxelUndoFlagsOnly = true;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    scene::UndoStep();
    EXPECT_NE(v->FindCell(0, 0, 0)->flags & kCellMark, 0);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 5);  // only the mark comes back
    // In the pose mode too the undo writes the step that redoes the edit,
    // and the weight a vertex normal's length carries (the pose selection)
    // comes back with undo and with redo.
    CurrentVoxMode = 16;
    c->EnsureMesh();
    for (float x : {0.5f, 1.0f, 0.0f}) {
        CellVertex vx{};
        vx.position[0] = x, vx.position[1] = x * x;
        vx.normal[2] = 1;
        c->mesh->vertices.Add(vx);
    }
    for (uint16_t i : {0, 1, 2}) c->mesh->indices.Add(i);
    v->GetCell(0, 0, 0, false, true)->uniform = 6;
    c->mesh->vertices[1].normal[2] = 1.5f;
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    auto weight = [v] {
        const VoxelCell* cell = v->FindCell(0, 0, 0);
        return cell && cell->mesh && cell->mesh->vertices.Count() == 3 ? cell->mesh->vertices[1].normal[2] : -1.0f;
    };
    scene::UndoStep();
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 5);
    EXPECT_FLOAT_EQ(weight(), 1.0f);
    const int cursor = scene::UndoStore().cursor;
    scene::RedoStep();
    EXPECT_EQ(scene::UndoStore().cursor, cursor + 1);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 6);
    EXPECT_FLOAT_EQ(weight(), 1.5f);
    CurrentVoxMode = 0;
}

// An action that ends in another mode (the copies applied, after which the
// transform mode is current) is redone into that mode; a stroke after which
// the user chose another tool is redone in its own mode, and undone into it.
TEST_F(VoxelUndoApply, RedoGivesBackTheModeTheActionLeft) {
    VolumeObject* v = VolumeChangedByAStepLeavingTheMode(24, 21, false);
    ASSERT_NE(v, nullptr);
    scene::UndoStep();
    EXPECT_EQ(CurrentVoxMode, 24);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 0x9000);
    scene::RedoStep();
    EXPECT_EQ(CurrentVoxMode, 21);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 5);
    scene::UndoStep();
    EXPECT_EQ(CurrentVoxMode, 24);
    scene::RedoStep();
    EXPECT_EQ(CurrentVoxMode, 21);

    // A stroke in mode 24, then mode 21 chosen by the user.
    v->GetCell(0, 0, 0, false, true)->uniform = 6;
    CurrentVoxMode = 24;
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    CurrentVoxMode = 21;
    scene::UndoStep();
    EXPECT_EQ(CurrentVoxMode, 24);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 5);
    scene::RedoStep();
    EXPECT_EQ(CurrentVoxMode, 24);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 6);
    CurrentVoxMode = 0;
}

// Undo and redo read the layer tree back as new branches: the layer panel is
// built again on the next refresh, also when the tree keeps its shape.
TEST_F(VoxelUndoApply, UndoAndRedoHaveTheLayerPanelRebuilt) {
    VolumeObject* v = VolumeChangedByAStepLeavingTheMode(0, 0, false);
    ASSERT_NE(v, nullptr);
    for (bool undo : {true, false}) {
        LayerPanelRevision = 12345;
        if (undo)
            scene::UndoStep();
        else
            scene::RedoStep();
        EXPECT_EQ(LayerPanelRevision, -1) << (undo ? "undo" : "redo");
        EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, undo ? 0x9000 : 5);
    }
}

// The cut that leaves its piece waiting in the merge mode, then two steps
// taken in that mode (the handle moved, the piece merged), all three undone:
// each redo gives back the mode its step left, the cut's as the cut set it.
// A step taken in the cut's place forgets what the cut noted.
TEST_F(VoxelUndoApply, AnActionsModeHoldsThroughTheStepsTakenAfterIt) {
    VolumeObject* v = VolumeChangedByAStepLeavingTheMode(28, 31, true);
    ASSERT_NE(v, nullptr);
    for (uint16_t value : {6, 7}) {
        v->GetCell(0, 0, 0, false, true)->uniform = value;
        ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    }
    for (int k = 0; k < 3; ++k) scene::UndoStep();
    EXPECT_EQ(CurrentVoxMode, 28);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 0x9000);
    const uint16_t redone[] = {5, 6, 7};
    for (uint16_t value : redone) {
        scene::RedoStep();
        EXPECT_EQ(CurrentVoxMode, 31) << "redone up to " << value;
        EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, value);
    }

    // Back before the cut, a stroke in its mode takes its place.
    for (int k = 0; k < 3; ++k) scene::UndoStep();
    ASSERT_EQ(CurrentVoxMode, 28);
    v->GetCell(0, 0, 0, false, true)->uniform = 8;
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    scene::UndoStep();
    scene::RedoStep();
    EXPECT_EQ(CurrentVoxMode, 28);
    EXPECT_EQ(v->FindCell(0, 0, 0)->uniform, 8);
    // The tool back in its first mode, with that mode's pen settings.
    GetVoxelTool().SelectMode(0, false);
}

// A surface edit that leaves a cell mesh of 601 vertices: the step splits the
// cell into its eight finer cells before it is written, so undo gives the
// parent its triangles back. A mesh of 600 stays whole.
TEST_F(VoxelUndoApply, SurfaceStepSplitsDenseCellsAndUndoJoinsThem) {
    VolumeObject* v = NewVolume();
    v->surfaceMode = 1;
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = CurrentVolumeAlt = v;
    auto fill = [&](int32_t x, int n) {
        VoxelCell* c = v->GetCell(x, 5, 2, true);
        c->EnsureMesh();
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n - 1) * 8;
            CellVertex vx{{t, float(i % 2) * 8, float(i % 3) * 4}, {0, 0, 1}, kNoLatticeEdge, 0};
            c->mesh->vertices.Add(vx);
            c->mesh->vertexIds.Add(uint32_t(1000 * x + i + 1));
        }
        for (int i = 0; i + 2 < n; ++i)
            for (int k = 0; k < 3; ++k) c->mesh->indices.Add(uint16_t(i + k));
        c->UpdateMeshBounds(c->mesh->vertices);
    };
    fill(1, 600);
    fill(3, 601);
    CommitVolumeBackups();
    // The edit: both cells backed up, a vertex moved in each.
    for (int32_t x : {1, 3}) v->GetCell(x, 5, 2, false, true)->mesh->vertices[0].position[2] = 0.5f;
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));

    const int32_t y = 10 + 0x200000;  // the finer level of row 5
    auto childTriangles = [&](int* vertices = nullptr) {
        int total = 0;
        for (int c = 0; c < 8; ++c)
            if (const VoxelCell* cell = v->FindCell(6 + (c & 1), y + ((c >> 1) & 1), 4 + ((c >> 2) & 1))) {
                total += cell->mesh ? cell->mesh->indices.Count() / 3 : 0;
                if (vertices && cell->mesh) *vertices += cell->mesh->vertices.Count();
            }
        return total;
    };
    EXPECT_EQ(v->FindCell(1, 5, 2)->mesh->indices.Count(), 598 * 3);
    EXPECT_EQ(v->FindCell(2, y, 4), nullptr);
    EXPECT_EQ(v->FindCell(3, 5, 2)->mesh->indices.Count(), 0);
    EXPECT_EQ(childTriangles(), 599);

    scene::UndoStep();
    const VoxelCell* parent = v->FindCell(3, 5, 2);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(parent->mesh, nullptr);
    EXPECT_EQ(parent->mesh->indices.Count(), 599 * 3);
    EXPECT_EQ(parent->mesh->vertices[0].position[2], 0.0f);
    int childVertices = 0;
    EXPECT_EQ(childTriangles(&childVertices), 0);
    EXPECT_EQ(childVertices, 0);
}

// The frame step draws the cursor ring on the surface under the pointer in a
// brush mode, and none in the modes where the tool shows no surface cursor.
TEST_F(VoxelUndo, TheFrameDrawsTheCursorRingOnlyWhereTheToolShowsIt) {
    testing_support::TempUserDataFolder data;
    render_testing::RecordingRenderer renderer;
    AutoFirstVolume = true;
    VoxelFrameStep();
    ASSERT_NE(CurrentVolume, nullptr);
    paint::RegisterTool(&GetVoxelTool(), paint::kVoxelToolName);
    paint::ActivateToolByName(paint::kVoxelToolName);
    ASSERT_EQ(paint::GetActiveTool(), &GetVoxelTool());
    const int mode = CurrentVoxMode;
    const float radius = paint::BrushRadius;
    paint::BrushRadius = 4;
    auto lineVertices = [&](int m) {
        CurrentVoxMode = m;
        VoxelCursor.onSurface = true;
        VoxelCursor.hitVolume = nullptr;
        VoxelCursor.point = comms::cVec3(1, 2, 3);
        VoxelCursor.normal = comms::cVec3(0, 0, 1);
        renderer.draws.clear();
        VoxelFrameStep();
        // The vertices of line draws in the ring's colour.
        int n = 0;
        for (const render_testing::RecordedDraw& d : renderer.draws) {
            if (d.primitive != comms::PrimLines || d.stride < 4) continue;
            for (int i = 0; i < d.vertexCount && size_t(i + 1) * size_t(d.stride) <= d.vertices.size(); ++i)
                for (int at = 0; at + 4 <= d.stride; at += 4) {
                    uint32_t word;
                    std::memcpy(&word, d.vertices.data() + size_t(i) * size_t(d.stride) + size_t(at), 4);
                    if (word == 0xC0FFFFFFu) ++n;
                }
        }
        return n;
    };
    EXPECT_EQ(lineVertices(0), 2 * 48);  // the ring's 48 segments
    for (const int m : {21, 22, 33, 38}) EXPECT_EQ(lineVertices(m), 0) << m;
    CurrentVoxMode = mode;
    paint::BrushRadius = radius;
    paint::ActivateToolByName("StdPen");
}

}  // namespace
}  // namespace voxel
