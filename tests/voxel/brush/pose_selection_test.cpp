// The pose selection stroke over real cell meshes: balls and a flat sheet
// polygonised from their samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "ClassEngine/binstream.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/field_fixture.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/brush/pose_file.h"
#include "voxel/primitives/primitives.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/volume.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/cursor_point.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/voxel_tool.h"
#include "tests/voxel/voxel_fixture.h"
#include "tests/voxel/tool_state_reset.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;
using testing::Ball;
using testing::FillCells;

void PolygoniseAll(VolumeObject& v, int lo, int hi) {
    for (int z = lo; z <= hi; ++z)
        for (int y = lo; y <= hi; ++y)
            for (int x = lo; x <= hi; ++x)
                if (VoxelCell* c = v.PolygoniseCell(x, y, z); c && c->mesh) c->UpdateMeshBounds(c->mesh->vertices);
}

float NormalLength(const CellVertex& v) {
    return std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
}

template <typename F>
void ForEachVertex(VolumeObject& v, F&& f) {
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) f(c->mesh->vertices[i]);
    });
}

class PoseSelection : public testing::VoxelScene {
protected:
    void TearDown() override {
        paint::SymmetryFlags = 0, paint::SymmetryMode = 0;
        paint::SymmetryCentre.Set(0, 0, 0);
        VoxelScene::TearDown();
    }
    // Two balls of radius 9 at x = -16 and x = +16, apart.
    VolumeObject* TwoBalls() {
        VolumeObject* v = NewVolume();
        const auto a = Ball(-16, 0, 0, 9), b = Ball(16, 0, 0, 9);
        FillCells(*v, -4, 3, -4, 3, -4, 3, [&](int32_t x, int32_t y, int32_t z) { return std::max(a(x, y, z), b(x, y, z)); });
        PolygoniseAll(*v, -4, 3);
        return v;
    }
    // The two balls as the current volume of the layer tree, in the pose
    // mode, with an undo store of their own.
    VolumeObject* PosedTwoBalls() {
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelUndoSuspended = false;
        scene::RegisterUndoMakers();
        VolumeObject* v = TwoBalls();
        AddBranch(&VoxLayerTree, v);
        CurrentVolume = CurrentVolumeAlt = v;
        CurrentVoxMode = 16;
        TRN_MODE = 0;
        return v;
    }
    // What PosedTwoBalls set, given back.
    void LeaveThePose() {
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        CurrentVoxMode = 0;
        CurrentVolumeAlt = nullptr;
        VoxelCursor = VoxelCursorState();
        Transpose = TransposePick();
    }
    // The pose line pressed on the ball at x and released straight down it.
    void SelectAlongTheLine(float x) {
        VoxelSculptTool& tool = GetVoxelTool();
        VoxelCursor.onSurface = true;
        VoxelCursor.point = cVec3(x, 9, 0);
        tool.OnLeftButtonDown();
        VoxelCursor.ray.SetRay(cVec3(x, -3, 50), cVec3(0, 0, -1));
        FollowTransposePick();
        tool.OnLeftButtonUp();
    }
};

TEST(PoseWeights, ValueModes) {
    const float k = 0.05f;
    struct Case {
        int mode;
        int32_t w, h;
        float g;
        int32_t expected;
    } cases[] = {
        {0, 1000, 65536, 0, 65536},   {0, 40000, 20000, 0, 40000},
        {1, 50000, 65536, 0, 0},      {1, 50000, 16384, 0, 32768},  // t = 0.25 caps at 32768
        {1, 20000, 16384, 0, 20000},  {2, 0, 65536, 32768, 36044},   // from the shown weight
        {2, 0, 65536, 65000, 65536},  {3, 60000, 65536, 1000, 0},
        {3, 0, 20000, 32768, 31768},  {7, 1234, 65536, 0, 1234},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PoseWeightByMode(c.mode, c.w, c.h, c.g, k), c.expected) << c.mode << " " << c.w << " " << c.h;
}

// "TRN_OBJECT" weighs the whole surface connected to the start cell fully,
// shows it in the normals and leaves the other ball as it was.
TEST_F(PoseSelection, ObjectShapeReachesOnlyConnectedSurface) {
    VolumeObject* v = TwoBalls();
    cMat4 frame;
    const cVec3 centre =
        v->PaintPoseSelection(cVec3(-16, 12, 0), cVec3(-16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
    int left = 0, right = 0;
    ForEachVertex(*v, [&](const CellVertex& cv) {
        if (cv.position[0] < 0) {
            ++left;
            EXPECT_NEAR(NormalLength(cv), 2.0f, 1e-3f);
        } else {
            ++right;
            EXPECT_NEAR(NormalLength(cv), 1.0f, 1e-3f);
        }
    });
    EXPECT_GT(left, 100);
    EXPECT_EQ(left, right);
    for (const MergedVertex& m : v->mergedMesh.vertices) EXPECT_EQ(m.freeze, 65536);
    EXPECT_NEAR(centre.x, -16, 0.5f);
    EXPECT_NEAR(centre.y, 0, 0.5f);
    EXPECT_FLOAT_EQ(frame.m[12], centre.x);
    // The frame's first row is the direction.
    EXPECT_FLOAT_EQ(frame.m[2], 1.0f);
    // No visited mark is left behind.
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) { EXPECT_EQ(c->flags & kCellMark2, 0); });
    // Value mode 1 over the same surface takes the selection away again.
    v->PaintPoseSelection(cVec3(-16, 12, 0), cVec3(-16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 1);
    for (const MergedVertex& m : v->mergedMesh.vertices) EXPECT_EQ(m.freeze, 0);
    ForEachVertex(*v, [&](const CellVertex& cv) { EXPECT_NEAR(NormalLength(cv), 1.0f, 1e-3f); });
}

// Value mode 2 starts from the weight the normals show, not from the stored
// one.
TEST_F(PoseSelection, AddModeStartsFromTheShownWeight) {
    VolumeObject* v = TwoBalls();
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i)
            for (float& n : c->mesh->vertices[i].normal) n *= 1.5f;
    });
    paint::PenPressure = 1;
    cMat4 frame;
    v->PaintPoseSelection(cVec3(16, 12, 0), cVec3(16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 2);
    ASSERT_GT(v->mergedMesh.vertices.Count(), 0);
    for (const MergedVertex& m : v->mergedMesh.vertices) EXPECT_NEAR(m.freeze, 32768 + 3277, 2);
}

// "TRN_BILINE" along x over a flat sheet: 0 at both ends, largest halfway.
TEST_F(PoseSelection, BilineProfileAlongTheStroke) {
    VolumeObject* v = NewVolume();
    FillCells(*v, -4, 3, -1, 0, -2, 1, [](int32_t, int32_t y, int32_t) {
        return uint16_t(std::clamp((0.5f - float(y) / 4) * 65535.0f, 0.0f, 65535.0f));
    });
    PolygoniseAll(*v, -4, 3);
    cMat4 frame;
    // Q at x = -20, P at x = 20, looking down the y axis.
    v->PaintPoseSelection(cVec3(20, 0, 0), cVec3(-20, 0, 0), cVec3(0, -1, 0), v->mergedMesh, frame, 1, 0);
    float best = 0, bestX = 1e9f;
    ForEachVertex(*v, [&](const CellVertex& cv) {
        const float x = cv.position[0];
        if (std::fabs(x) > 30) return;  // the sheet's open rim
        const float w = NormalLength(cv) - 1;
        const float t = std::clamp(1 - (x + 20) / 40, 0.0f, 1.0f);
        EXPECT_NEAR(w, 16 * t * t * (1 - t) * (1 - t), 2e-3f) << x;
        if (w > best) best = w, bestX = x;
    });
    EXPECT_NEAR(best, 1.0f, 0.01f);
    EXPECT_NEAR(bestX, 0.0f, 2.0f);
}

// "TRN_CUSTOM" weighs by the pen shape times the "MASK_OPACITY" slider of
// the pose mode: half the opacity, half of every weight.
TEST_F(PoseSelection, CustomShapeFollowsTheMaskOpacity) {
    const float keepOpacity = PoseMaskOpacity, keepRadius = paint::PenRadius, keepPressure = paint::PenPressure;
    paint::PenRadius = 12;
    paint::PenPressure = 1;
    auto weights = [](float opacity) {
        PoseMaskOpacity = opacity;
        VolumeObject* v = NewVolume();
        FillCells(*v, -4, 3, -1, 0, -2, 1, [](int32_t, int32_t y, int32_t) {
            return uint16_t(std::clamp((0.5f - float(y) / 4) * 65535.0f, 0.0f, 65535.0f));
        });
        PolygoniseAll(*v, -4, 3);
        cMat4 frame;
        v->PaintPoseSelection(cVec3(20, 0, 0), cVec3(-20, 0, 0), cVec3(0, -1, 0), v->mergedMesh, frame, 3, 0);
        std::vector<float> w;
        ForEachVertex(*v, [&](const CellVertex& cv) { w.push_back(NormalLength(cv) - 1); });
        return w;
    };
    const std::vector<float> full = weights(1);
    float largest = 0;
    for (float w : full) largest = std::max(largest, w);
    EXPECT_GT(largest, 0.5f);
    for (const float opacity : {0.5f, 0.25f}) {
        const std::vector<float> part = weights(opacity);
        ASSERT_EQ(part.size(), full.size());
        for (size_t i = 0; i < full.size(); ++i)
            if (full[i] >= 0)  // a vertex without a normal shows no weight
                EXPECT_NEAR(part[i], full[i] * opacity, 2e-3f) << opacity << " " << i;
    }
    PoseMaskOpacity = keepOpacity, paint::PenRadius = keepRadius, paint::PenPressure = keepPressure;
}

TEST_F(PoseSelection, VolumeWithoutMeshesChangesNothing) {
    VolumeObject* v = NewVolume();
    FillCells(*v, 0, 1, 0, 1, 0, 1, [](int32_t, int32_t, int32_t) { return uint16_t(0); });
    cMat4 frame;
    const cVec3 c = v->PaintPoseSelection(cVec3(4, 4, 4), cVec3(1, 1, 1), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.z, 0);
    EXPECT_EQ(v->mergedMesh.vertices.Count(), 0);
    EXPECT_EQ(v->backedUpCells.Count(), 0);
}

// A neighbour whose triangles went to its finer cells (a dense split) is
// searched through them: the finer cells of (x, y, z) are (2x + i, y' + j,
// 2z + k), with y' carrying the level bits and y's sign, also below y = 0.
TEST_F(PoseSelection, FinerCellsOfANegativeYCellAreReached) {
    for (int j : {0, 1}) {
        SCOPED_TRACE(j);
        VolumeObject* v = TwoBalls();
        // Ids join the vertices of the finer cell to its neighbours', as
        // the dense split keeps them.
        v->AssignVertexIds();
        // A meshed cell of the left ball below y = 0 that is not the start.
        CellKey moved{0, 0, 0};
        bool found = false;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            if (!found && x == -3 && y == -1 && c->mesh && c->mesh->indices.Count() > 0) {
                moved = CellKey{x, y, z};
                found = true;
            }
        });
        ASSERT_TRUE(found);
        VoxelCell* coarse = v->FindCell(moved.x, moved.y, moved.z);
        // Base level 0x100000 doubled, local |y| = 1 doubled: y' = -(2 + 0x200000).
        const int32_t childY = -(2 + 0x200000) + j;
        VoxelCell* child = v->GetCell(2 * moved.x, childY, 2 * moved.z, true, false);
        child->EnsureMesh();
        coarse->mesh->vertices.CopyTo(child->mesh->vertices);
        coarse->mesh->indices.CopyTo(child->mesh->indices);
        coarse->mesh->vertexIds.CopyTo(child->mesh->vertexIds);
        child->UpdateMeshBounds(child->mesh->vertices);
        coarse->mesh->indices.Free();
        const int childVertices = child->mesh->vertices.Count();
        ASSERT_GT(childVertices, 0);

        cMat4 frame;
        v->PaintPoseSelection(cVec3(-16, 12, 0), cVec3(-16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
        int weighted = 0;
        for (int i = 0; i < childVertices; ++i) weighted += NormalLength(child->mesh->vertices[i]) > 1.5f;
        EXPECT_EQ(weighted, childVertices);
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) { EXPECT_EQ(c->flags & kCellMark2, 0); });
    }
}

// A spent cell budget stops the stroke; what it wrote stays.
TEST_F(PoseSelection, SpentCellBudgetKeepsWhatWasWritten) {
    VolumeObject* v = TwoBalls();
    const int64_t saved = PoseCellBudget;
    PoseCellBudget = 3;
    cMat4 frame;
    v->PaintPoseSelection(cVec3(-16, 12, 0), cVec3(-16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
    PoseCellBudget = saved;
    const int written = v->mergedMesh.cells.NodesInUse();
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 3);
    int weighted = 0;
    ForEachVertex(*v, [&](const CellVertex& cv) { weighted += NormalLength(cv) > 1.5f; });
    EXPECT_GT(weighted, 0);
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) { EXPECT_EQ(c->flags & kCellMark2, 0); });
}

// With X symmetry the mirror copy selects the mirrored ball too, and the
// stroke's centre is the first copy's.
TEST_F(PoseSelection, SymmetryCopySelectsTheMirroredSurface) {
    VolumeObject* v = TwoBalls();
    CurrentVolume = v;
    paint::SymmetryFlags = 1, paint::SymmetryMode = 0;
    paint::SymmetryCentre.Set(0, 0, 0);
    cVec3 result(9, 9, 9);
    cMat4 frame;
    RunSurfaceRegionOp(v, result, cVec3(16, 12, 0), cVec3(16, 9, 0), cVec3(0, 0, 1), &v->mergedMesh, &frame, 4, 0);
    EXPECT_EQ(PoseStroke.passes, 2);
    EXPECT_NEAR(result.x, 16, 0.5f);
    int unselected = 0;
    ForEachVertex(*v, [&](const CellVertex& cv) { unselected += NormalLength(cv) < 1.99f; });
    EXPECT_EQ(unselected, 0);
}

// The pose tool's own action through its hooks: a press on the left ball
// places the line's first point, the pointer moved down the ball carries the
// second point along the view plane, the release selects there; a press
// beside the volumes starts nothing.
TEST_F(PoseSelection, APressDragAndReleaseSelectsAlongTheLine) {
    VolumeObject* v = TwoBalls();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CurrentVoxMode = 16;
    TRN_MODE = 0;
    VoxelSculptTool& tool = GetVoxelTool();

    VoxelCursor.onSurface = false;
    tool.OnLeftButtonDown();
    EXPECT_EQ(Transpose.phase, 0);
    tool.OnLeftButtonUp();
    EXPECT_EQ(v->mergedMesh.vertices.Count(), 0);

    VoxelCursor.onSurface = true;
    VoxelCursor.point = cVec3(-16, 9, 0);
    tool.OnLeftButtonDown();
    EXPECT_EQ(Transpose.phase, 1);
    VoxelCursor.ray.SetRay(cVec3(-16, -3, 50), cVec3(0, 0, -1));
    FollowTransposePick();
    EXPECT_NEAR(Transpose.end.y, -3, 1e-3f);
    EXPECT_NEAR(Transpose.end.z, 0, 1e-3f);
    tool.OnLeftButtonUp();
    EXPECT_EQ(Transpose.phase, 0);
    EXPECT_GT(v->mergedMesh.vertices.Count(), 0);
    int left = 0, right = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i)
            if (NormalLength(c->mesh->vertices[i]) > 1.01f) (c->mesh->vertices[i].position[0] < 0 ? left : right)++;
    });
    EXPECT_GT(left, 0);
    EXPECT_EQ(right, 0);
    CurrentVoxMode = 0;
    VoxelCursor = VoxelCursorState();
    Transpose = TransposePick();
}

// Ctrl+Z after a selection stroke gives the surface back without weights and
// drops the selection with it, so that the pose gizmo (shown while the merged
// mesh holds vertices) goes too.
TEST_F(PoseSelection, UndoOfTheSelectionDropsIt) {
    VolumeObject* v = PosedTwoBalls();
    auto weighted = [&] {
        int n = 0;
        ForEachVertex(*v, [&](const CellVertex& cv) { n += NormalLength(cv) > 1.01f; });
        return n;
    };
    const int before = scene::UndoStore().cursor;
    SelectAlongTheLine(-16);
    ASSERT_GT(v->mergedMesh.vertices.Count(), 0);
    ASSERT_GT(weighted(), 0);
    // The stroke's backed-up cells go into a step, as the program's frame
    // writes them.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    ASSERT_GT(scene::UndoStore().cursor, before);
    scene::UndoStep();
    EXPECT_EQ(scene::UndoStore().cursor, before);
    EXPECT_EQ(weighted(), 0);
    EXPECT_EQ(v->mergedMesh.vertices.Count(), 0);
    EXPECT_EQ(v->mergedMesh.cells.NodesInUse(), 0);
    LeaveThePose();
}

// A drag of the pose gizmo's handle after a selection: every frame moves the
// selected part by what the gizmo's total matrix gained, each vertex as far
// as its weight says, the other ball stays; the undo step waits for the
// release, the gizmo then follows the part and starts from the identity, and
// the one step gives the surface back.
TEST_F(PoseSelection, AGizmoDragMovesTheSelectedPartAsOneUndoStep) {
    VolumeObject* v = PosedTwoBalls();
    VoxelSculptTool& tool = GetVoxelTool();
    SelectAlongTheLine(-16);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    StrightHandlers& g = tool.SHandler;
    // The gizmo stands on the selection's centre.
    EXPECT_NEAR(g.PivotPt1.x, Transpose.pivot.x, 1e-4f);
    EXPECT_NEAR(g.PivotPt1.y, Transpose.pivot.y, 1e-4f);

    struct Seen {
        cVec3 p;
        float w;
    };
    auto seen = [&] {
        std::vector<Seen> out;
        ForEachVertex(*v, [&](const CellVertex& cv) {
            out.push_back({cVec3(cv.position[0], cv.position[1], cv.position[2]), std::max(0.0f, NormalLength(cv) - 1)});
        });
        return out;
    };
    const std::vector<Seen> before = seen();
    const int cursor = scene::UndoStore().cursor;
    const cVec3 pivot = g.PivotPt1;
    g.Active = 1;
    g.DragPart = 0;
    ResetFrameMemory();
    for (float x : {2.5f, 5.0f}) {
        g.TotalMatrix = cMat4::Translation(cVec3(x, 0, 0));
        ApplyPoseGizmo();
        EXPECT_TRUE(PoseGizmoDragging());
    }
    const std::vector<Seen> after = seen();
    ASSERT_EQ(after.size(), before.size());
    int movedFully = 0, right = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].p.x - before[i].p.x, 5 * std::min(before[i].w, 1.0f), 1e-3f) << i;
        EXPECT_NEAR(after[i].p.y, before[i].p.y, 1e-4f);
        movedFully += before[i].w > 0.99f;
        if (before[i].p.x > 0) {
            EXPECT_EQ(after[i].p.x, before[i].p.x);
            ++right;
        }
    }
    EXPECT_GT(movedFully, 0);
    EXPECT_GT(right, 0);

    g.DragPart = -1;
    ApplyPoseGizmo();
    EXPECT_FALSE(PoseGizmoDragging());
    EXPECT_EQ(g.TotalMatrix[12], 0.0f);
    EXPECT_NEAR(g.PivotPt1.x, pivot.x + 5, 1e-4f);
    // Nothing gained since: another frame moves nothing.
    ApplyPoseGizmo();
    EXPECT_NEAR(seen()[0].p.x, after[0].p.x, 1e-6f);

    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(scene::UndoStore().cursor, cursor + 1);
    scene::UndoStep();
    const std::vector<Seen> undone = seen();
    ASSERT_EQ(undone.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(undone[i].p.x, before[i].p.x, 1e-5f) << i;

    g.Active = 0;
    g.ResetMatrices();
    ResetFrameMemory();
    LeaveThePose();
}

// The gizmo's change reaches the surface only while a handle is dragged or
// when the box handle's apply request stands: a gizmo that changed with no
// drag (a click that picked, a reset) leaves the surface where it is, and
// the gizmo starts again from the identity without moving its pivot.
TEST_F(PoseSelection, AGizmoChangeMovesTheSurfaceOnlyWhileDraggedOrApplied) {
    struct Case {
        const char* what;
        int dragPart;
        bool apply;
        float moved;  // the x shift of a fully selected vertex
    };
    const Case cases[] = {
        {"no drag", -1, false, 0.0f},
        {"dragged", 0, false, 4.0f},
        {"apply request", -1, true, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeObject* v = PosedTwoBalls();
        SelectAlongTheLine(-16);
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
        StrightHandlers& g = GetVoxelTool().SHandler;
        std::vector<cVec3> before;
        std::vector<float> weight;
        ForEachVertex(*v, [&](const CellVertex& cv) {
            before.push_back(cVec3(cv.position[0], cv.position[1], cv.position[2]));
            weight.push_back(std::max(0.0f, NormalLength(cv) - 1));
        });
        const cVec3 pivot = g.PivotPt1;
        g.Active = 1;
        g.DragPart = c.dragPart;
        ResetFrameMemory();
        BoxCommands.apply = c.apply;
        g.TotalMatrix = cMat4::Translation(cVec3(4, 0, 0));
        ApplyPoseGizmo();
        BoxCommands.apply = false;
        size_t i = 0;
        int full = 0;
        ForEachVertex(*v, [&](const CellVertex& cv) {
            if (weight[i] > 0.99f) {
                EXPECT_NEAR(cv.position[0] - before[i].x, c.moved * std::min(weight[i], 1.0f), 1e-3f) << i;
                ++full;
            }
            ++i;
        });
        EXPECT_GT(full, 0);
        if (c.dragPart == -1) {
            // Released: the gizmo went back to the identity and its pivot
            // moved by what the surface took.
            EXPECT_EQ(g.TotalMatrix[12], 0.0f);
            EXPECT_NEAR(g.PivotPt1.x, pivot.x + c.moved, 1e-4f);
        }
        g.DragPart = -1;
        g.Active = 0;
        g.ResetMatrices();
        ResetFrameMemory();
        LeaveThePose();
    }
}

// With X symmetry the selection covers both balls, and a gizmo drag moves
// the ball on the gizmo's side by the gizmo's transform and the mirrored
// ball by its mirror image: along x the other way, along y the same way.
TEST_F(PoseSelection, WithSymmetryTheMirroredSideMovesMirrored) {
    VolumeObject* v = PosedTwoBalls();
    paint::SymmetryFlags = 1, paint::SymmetryMode = 0;
    paint::SymmetryCentre.Set(0, 0, 0);
    SelectAlongTheLine(-16);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    StrightHandlers& g = GetVoxelTool().SHandler;
    ASSERT_LT(g.PivotPt1.x, 0);
    struct Seen {
        cVec3 p;
        float w;
    };
    auto seen = [&] {
        std::vector<Seen> out;
        ForEachVertex(*v, [&](const CellVertex& cv) {
            out.push_back({cVec3(cv.position[0], cv.position[1], cv.position[2]), std::max(0.0f, NormalLength(cv) - 1)});
        });
        return out;
    };
    const std::vector<Seen> before = seen();
    g.Active = 1;
    g.DragPart = 0;
    ResetFrameMemory();
    g.TotalMatrix = cMat4::Translation(cVec3(5, 2, 0));
    ApplyPoseGizmo();
    const std::vector<Seen> after = seen();
    ASSERT_EQ(after.size(), before.size());
    int left = 0, right = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const float w = std::min(before[i].w, 1.0f);
        const float side = before[i].p.x < 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(after[i].p.x - before[i].p.x, 5 * side * w, 1e-3f) << i;
        EXPECT_NEAR(after[i].p.y - before[i].p.y, 2 * w, 1e-3f) << i;
        if (w > 0.99f) (before[i].p.x < 0 ? left : right)++;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    paint::SymmetryFlags = 0;
    g.DragPart = -1;
    g.Active = 0;
    g.ResetMatrices();
    ResetFrameMemory();
    LeaveThePose();
}

// The transpose mode's own road: the pick from start to end selects the
// picked ball and gives its centre (world) for the gizmo, Shift smoothing
// blends a selection edge near the pen only, and Ctrl+D's clear leaves no
// weight in the normals and an empty merged mesh.
TEST_F(PoseSelection, TransposePickSmoothAndClear) {
    VolumeObject* v = TwoBalls();
    v->SetTransform(cMat4::Translation(cVec3(100, 0, 0)));
    CurrentVolume = v;
    const cVec3 pivot = TransposeAlong(*v, cVec3(84, 9, 0), cVec3(84, 12, 0), cVec3(84, 0, 200), 4, 0);
    EXPECT_NEAR(pivot.x, 84, 0.5f);
    EXPECT_NEAR(pivot.y, 0, 0.5f);
    ASSERT_GT(v->mergedMesh.vertices.Count(), 100);

    // Only the half with x > -16 stays selected: an edge across the ball.
    for (MergedVertex& m : v->mergedMesh.vertices) m.freeze = m.v.pos.x > -16 ? 65536 : 0;
    const cVec3 pen(-16, 9, 0);
    SmoothSurfaceCache(v, pen, 4, 1);
    int blended = 0;
    for (const MergedVertex& m : v->mergedMesh.vertices) {
        const bool near = (m.v.pos - pen).Length() < 4;
        if (m.freeze > 0 && m.freeze < 65536) {
            ++blended;
            EXPECT_TRUE(near);
        }
    }
    EXPECT_GT(blended, 0);
    bool shown = false;
    ForEachVertex(*v, [&](const CellVertex& cv) {
        const float l = NormalLength(cv);
        shown = shown || (l > 1.01f && l < 1.99f);
    });
    EXPECT_TRUE(shown);

    GetVoxelTool().ClearPoseSelection();
    EXPECT_EQ(v->mergedMesh.vertices.Count(), 0);
    ForEachVertex(*v, [&](const CellVertex& cv) { EXPECT_NEAR(NormalLength(cv), 1.0f, 1e-3f); });
}

}  // namespace
}  // namespace voxel

// ---- the pose file

namespace voxel {
namespace {

std::vector<uint8_t> StorePose() {
    MemoryBinStream s;
    WritePoseSelection(s);
    return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
}

float CellWeightSum(VolumeObject& v) {
    float sum = 0;
    ForEachVertex(v, [&](const CellVertex& cv) { sum += NormalLength(cv) - 1; });
    return sum;
}

class PoseFile : public PoseSelection {
protected:
    // A selection over the left ball of a two-ball volume.
    VolumeObject* Selected() {
        VolumeObject* v = TwoBalls();
        v->volumeId = 77;
        cMat4 frame;
        v->PaintPoseSelection(cVec3(-16, 12, 0), cVec3(-16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
        return v;
    }
};

TEST_F(PoseFile, EmptySceneGivesTagCountMarkerAndToolState) {
    NewVolume();
    const std::vector<uint8_t> bytes = StorePose();
    ASSERT_EQ(bytes.size(), 12u + 36 + 128 + 24 + 4 + 4);
    const uint8_t head[12] = {'E', 'S', 'O', 'P', 0, 0, 0, 0, 0xD2, 0x04, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 12), 0);
}

TEST_F(PoseFile, RoundTripPutsTheSelectionAndStateBack) {
    VolumeObject* v = Selected();
    const float before = CellWeightSum(*v);
    const int merged = v->mergedMesh.vertices.Count();
    VoxelGizmo.position.Set(1, 2, 3);
    VoxelTransforms.second.m[12] = 5;
    VoxelTransforms.pick[1].Set(7, 8, 9);
    VoxelTransforms.toolSwitch = 1;
    const std::vector<uint8_t> bytes = StorePose();

    // Another selection replaces it, and the state changes.
    cMat4 frame;
    v->PaintPoseSelection(cVec3(16, 12, 0), cVec3(16, 9, 0), cVec3(0, 0, 1), v->mergedMesh, frame, 4, 0);
    VoxelGizmo.position.Set(0, 0, 0);
    VoxelTransforms = VoxelTransformState{};
    ASSERT_GT(CellWeightSum(*v), before * 1.5f);

    ASSERT_TRUE(RecallPoseSelection(bytes.data(), bytes.size()));
    EXPECT_NEAR(CellWeightSum(*v), before, before * 0.07f);  // the file keeps the estimated length
    EXPECT_EQ(v->mergedMesh.vertices.Count(), merged);
    ForEachVertex(*v, [&](const CellVertex& cv) {
        if (cv.position[0] > 0) {
            EXPECT_NEAR(NormalLength(cv), 1.0f, 1e-3f);
        }
    });
    EXPECT_EQ(VoxelGizmo.position.y, 2);
    EXPECT_EQ(VoxelTransforms.third.m[12], 5);   // the stored transform becomes the reference
    EXPECT_EQ(VoxelTransforms.second.m[12], 0);  // the current one the identity
    EXPECT_EQ(VoxelTransforms.pick[1].z, 9);
    EXPECT_EQ(VoxelTransforms.toolSwitch, 1);
    VoxelGizmo = VoxelGizmoState{};
    VoxelTransforms = VoxelTransformState{};
}

// With a free-form shape being placed, the file ends with its cage: the
// frame, the three sides and each point with its box-local twin; recall puts
// the cage back.
TEST_F(PoseFile, FreeFormCageIsStoredAndPutBack) {
    NewVolume();
    auto* shape = new FreeFormPrim();
    auto* point = new Pt3D2();
    point->x = 1.5f, point->y = -4, point->z = 2.25f;
    shape->CP.PStore.Add(point);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = shape;
    shape->SetParentRecursive(&CurrentPrimitive);
    shape->CP.SetBox(cVec3(7, 8, 9), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 3, 4, 5);
    shape->CP.localPoints.Add(cVec3(0.25f, -0.5f, 0.75f));
    const std::vector<uint8_t> bytes = StorePose();
    const size_t tail = 12 + 36 + 128 + 24 + 4;
    ASSERT_EQ(bytes.size(), tail + 4 + 60 + 24);
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    EXPECT_EQ(bytes[tail], 1);
    const float want[] = {7, 8, 9, 1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 4, 5, 1.5f, -4, 2.25f, 0.25f, -0.5f, 0.75f};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(f32(tail + 4 + 4 * i), want[i]) << i;

    shape->CP.SetBox(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 1, 1, 1);
    point->x = 9;
    shape->CP.localPoints.items[0] = cVec3(0, 0, 0);
    ASSERT_TRUE(RecallPoseSelection(bytes.data(), bytes.size()));
    // The box-local place comes back too: the handles are put from it.
    ASSERT_EQ(shape->CP.localPoints.count, 1);
    EXPECT_FLOAT_EQ(shape->CP.localPoints.items[0].x, 0.25f);
    EXPECT_FLOAT_EQ(shape->CP.localPoints.items[0].y, -0.5f);
    EXPECT_FLOAT_EQ(shape->CP.localPoints.items[0].z, 0.75f);
    EXPECT_NEAR((shape->CP.Pos - cVec3(7, 8, 9)).Length(), 0, 1e-5f);
    EXPECT_FLOAT_EQ(shape->CP.Side(2), 5);
    EXPECT_FLOAT_EQ(point->x, 1.5f);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    VoxelGizmo = VoxelGizmoState{};
    VoxelTransforms = VoxelTransformState{};
}

// A file that no longer fits the meshes, or whose weights section lies,
// changes nothing.
TEST_F(PoseFile, RecallRefusesChangedMeshesAndHostileFiles) {
    VolumeObject* v = Selected();
    const std::vector<uint8_t> good = StorePose();
    const float before = CellWeightSum(*v);
    // The offset of the first weight count: tag, count, id, cells, entries, marker, id, cells, key.
    const uint32_t cells = uint32_t(v->mergedMesh.cells.NodesInUse());
    const size_t weightCount = 16 + 20 * size_t(cells) + 4 + 8 + 12;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"tag", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"volume id", [](std::vector<uint8_t>& b) { b[8] = 78; }},
        {"vertex count", [](std::vector<uint8_t>& b) { b[16 + 12] ^= 1; }},
        {"weights id", [&](std::vector<uint8_t>& b) { b[weightCount - 20] = 78; }},
        {"weight count", [&](std::vector<uint8_t>& b) { b[weightCount] ^= 1; }},
        {"huge weight count", [&](std::vector<uint8_t>& b) { b[weightCount + 3] = 0x7F; }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 30); }},
        {"cell count", [](std::vector<uint8_t>& b) { b[15] = 0x40; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_FALSE(RecallPoseSelection(bad.data(), bad.size())) << c.what;
        EXPECT_FLOAT_EQ(CellWeightSum(*v), before) << c.what;
    }
    // A cell that gained a triangle since the store.
    UniHash<UniKey3, VoxelCell*>::Iterator it;
    v->mergedMesh.cells.Begin(it);
    VoxelCell* cell = v->mergedMesh.cells.NextNode(it)->value;
    for (int i = 0; i < 3; ++i) cell->mesh->indices.Add(0);
    EXPECT_FALSE(RecallPoseSelection(good.data(), good.size()));
    EXPECT_FLOAT_EQ(CellWeightSum(*v), before);
}

}  // namespace
}  // namespace voxel
