#include "voxel/tool/voxel_dabs.h"

#include <gtest/gtest.h>

#include "paint/strokes/pattern_distortion.h"
#include "app/frame/paint_room_state.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/input/input_queries.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/selection_shapes.h"
#include "scene/model/paint_scene.h"
#include "paint/tools/pressure_curves.h"
#include "scene/picks/cursor_pick.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/brush/surface_brushes.h"
#include "voxel/tool/area_dab.h"
#include "voxel/primitives/primitives.h"
#include "scene/file/undo_store.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/tool_state_reset.h"
#include "voxel/data/cursor_point.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/gizmo_commands.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/param_commands.h"
#include "voxel/brush/tool_ops.h"
#include "paint/strokes/stroke_state.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

std::string P(const cVec3& v) {
    char b[64];
    std::snprintf(b, sizeof b, "(%g %g %g)", v.x, v.y, v.z);
    return b;
}
std::string F(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", f);
    return b;
}

// Records every operation the dab table calls, with its main arguments.
class RecordingOps : public DabOperations {
public:
    std::vector<std::string> calls;
    void ApplyPointDab(VolumeObject&, const cVec3& p, float r, float s, int value) override {
        calls.push_back("point " + P(p) + " r" + F(r) + " s" + F(s) + " v" + std::to_string(value));
    }
    void ApplySegment(VolumeObject&, const cVec3& p0, const cVec3& n0, float s0, const cVec3& p1, const cVec3&,
                      float s1, float r0, float r1, bool inv, int a, int b) override {
        calls.push_back("segment " + P(p0) + ">" + P(p1) + " n" + P(n0) + " s" + F(s0) + "," + F(s1) + " r" + F(r0) +
                        "," + F(r1) + (inv ? " inv" : "") + " " + std::to_string(a) + std::to_string(b));
    }
    void ApplySegmentShape(VolumeObject&, const cVec3& p0, const cVec3& n0, float, const cVec3& p1, const cVec3&,
                           float, float, float, float, bool inv, bool, int a, int b) override {
        calls.push_back("shape " + P(p0) + ">" + P(p1) + " n" + P(n0) + (inv ? " inv" : "") + " " +
                        std::to_string(a) + std::to_string(b));
    }
    void ApplyShapeStamp(VolumeObject&, const cVec3& p0, const cVec3& p1, float r0, float r1, bool, int) override {
        calls.push_back("stamp " + P(p0) + ">" + P(p1) + " r" + F(r0) + "," + F(r1));
    }
    void ApplyMirroredSegment(VolumeObject&, const cVec3& p, const cVec3&, float r, int) override {
        calls.push_back("mirrored " + P(p) + " r" + F(r));
    }
    void ApplyOrientedStamp(VolumeObject&, const cVec3& p0, float, const cVec3&, const cVec3&, float, const cVec3&,
                            float s, const cVec3& motion) override {
        calls.push_back("oriented " + P(p0) + " s" + F(s) + " m" + P(motion));
    }
    void ApplyBoxStroke(VolumeObject&, const cVec3& start, float r, const cVec3& vec, bool additive) override {
        calls.push_back("box " + P(start) + " r" + F(r) + " " + P(vec) + (additive ? " add" : ""));
    }
    void ApplyHiddenSpaceTransfer(VolumeObject&, bool forward, const cVec3& p0, const cVec3& p1, float, float) override {
        calls.push_back(std::string("hidden ") + (forward ? "fwd " : "back ") + P(p0) + ">" + P(p1));
    }
    void ApplyAtPointSymmetric(VolumeObject&, const cVec3& p, float r, int value) override {
        calls.push_back("atpoint " + P(p) + " r" + F(r) + " v" + std::to_string(value));
    }
    void ApplyPressureStroke(VolumeObject& v, const cVec3&, const cVec3&, float, float, bool) override {
        calls.push_back("pressure visible" + std::to_string(v.visible));
    }
    void ApplySurfaceStroke(VolumeObject&, const cVec3& p, float r, float, const cVec3&, float s) override {
        calls.push_back("sstroke " + P(p) + " r" + F(r) + " s" + F(s) + " smooth" + F(SurfaceSmoothAmount) + " soft" +
                        F(FlattenStepValue) + " sign" +
                        std::to_string(SurfaceSign));
    }
    void ApplySurfaceDab(VolumeObject&, int kind, const cVec3& p, float r, float s) override {
        calls.push_back("sdab k" + std::to_string(kind) + " " + P(p) + " r" + F(r) + " s" + F(s) + " dir" +
                        std::to_string(ExtrudeDir));
    }
    void ApplySurfaceGrab(VolumeObject&, const cVec3& from, const cVec3& to, float r, float) override {
        calls.push_back("grab " + P(from) + ">" + P(to) + " r" + F(r));
    }
    void ApplyPoseSegment(VolumeObject&, const cVec3& p0, const cVec3& p1, float, float, float s, bool, bool) override {
        calls.push_back("pose " + P(p0) + ">" + P(p1) + " s" + F(s));
    }
    void MergeAtPoint(VolumeObject&, const cVec3& p, const cVec3&) override { calls.push_back("merge " + P(p)); }
    void WaitForJob(VolumeObject&) override { calls.push_back("wait"); }
};

class DabTable : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        dabs[0] = {{0, 0, 0}, {0, 0, 1}, 2, 0.5f};
        dabs[1] = {{1, 0, 0}, {0, 0, 1}, 3, 1.0f};
        dabs[2] = {{2, 0, 0}, {0, 0, 1}, 4, 1.0f};
        frame.dabs = dabs;
        frame.dabCount = 3;
        frame.hitPoint = {5, 0, 0};
        frame.hitNormal = {0, 0, 1};
        frame.prevPoint = {4, 0, 0};
        frame.prevNormal = {0, 0, 1};
        frame.prevHitPoint = {3, 0, 0};
        frame.radius = 2;
        frame.prevRadius = 1;
        frame.penRadius = 6;
        frame.strength = 0.5f;
        frame.pointerMoved = true;
        frame.strokeContinued = true;
    }
    std::vector<std::string> Run(int op) {
        frame.operation = op;
        ops.calls.clear();
        ran = RunDabOperation(frame, volume, ops);
        return ops.calls;
    }
    VolumeObject volume;
    StrokeDab dabs[3];
    DabFrame frame;
    RecordingOps ops;
    bool ran = false;
};

TEST_F(DabTable, ModesWithoutOperationChangeNothing) {
    for (int op : {14, 15, 16, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 61, 64, 188,
                   189, -1}) {
        EXPECT_TRUE(Run(op).empty()) << op;
        EXPECT_FALSE(ran) << op;
    }
}

TEST_F(DabTable, SegmentsRunOlderToNewerInThreeAndBackInSeven) {
    EXPECT_EQ(Run(3), (std::vector<std::string>{
                          "segment (0 0 0)>(1 0 0) n(-0 -0 -1) s0.25,0.5 r2,3 00",
                          "segment (1 0 0)>(2 0 0) n(-0 -0 -1) s0.5,0.5 r3,4 00",
                          "point (0 0 0) r2 s0 v0",
                          "point (1 0 0) r3 s0 v0",
                          "point (2 0 0) r4 s0 v0",
                      }));
    frame.inverted = true;
    EXPECT_EQ(Run(7), (std::vector<std::string>{
                          "segment (1 0 0)>(0 0 0) n(-0 -0 -1) s0.5,0.25 r3,2 inv 10",
                          "segment (2 0 0)>(1 0 0) n(-0 -0 -1) s0.5,0.5 r4,3 inv 10",
                      }));
    // A single-segment stroke joins the anchor and the hit at full strength.
    frame.singleSegment = true;
    frame.anchor = {9, 9, 9};
    EXPECT_EQ(Run(7), (std::vector<std::string>{"segment (9 9 9)>(5 0 0) n(-0 -0 -1) s1,1 r6,6 inv 10"}));
}

TEST_F(DabTable, ConditionsOfTheRows) {
    struct Case {
        const char* what;
        int op;
        std::function<void(DabFrame&)> set;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Grow: twice the pen depth, inflating (negative) unless inverted.
        {"grow from the second dab, sign by inversion", 0, [](DabFrame&) {},
         {"point (1 0 0) r3 s-1 v0", "point (2 0 0) r4 s-1 v0"}},
        {"grow inverted", 0, [](DabFrame& f) { f.inverted = true; },
         {"point (1 0 0) r3 s1 v0", "point (2 0 0) r4 s1 v0"}},
        {"pointer at rest", 0, [](DabFrame& f) { f.pointerMoved = false; }, {}},
        // The tools at the point under the pen dab at the hit, and first at
        // the frame's dabs that lie farther apart than 0.3 of the radius.
        {"voxel smoothing waits for the job", 1, [](DabFrame&) {},
         {"wait", "point (1 0 0) r2 s0 v0", "point (2 0 0) r2 s0 v0", "point (5 0 0) r2 s0 v0"}},
        {"voxel smoothing on a short path", 1, [](DabFrame& f) { f.dabCount = 1; },
         {"wait", "point (5 0 0) r2 s0 v0"}},
        {"busy move volume", 1, [](DabFrame& f) { f.busy17 = true; }, {}},
        {"surface smoothing per dab", 1, [](DabFrame& f) { f.surfaceMode = true; },
         {"sstroke (0 0 0) r2 s0 smooth1 soft0 sign0", "sstroke (1 0 0) r3 s0 smooth1 soft0 sign0",
          "sstroke (2 0 0) r4 s0 smooth1 soft0 sign0"}},
        {"inflate value", 2, [](DabFrame&) {},
         {"point (1 0 0) r2 s0 v2", "point (2 0 0) r2 s0 v2", "point (5 0 0) r2 s0 v2"}},
        {"deflate value", 2, [](DabFrame& f) { f.inverted = true, f.dabCount = 1; }, {"point (5 0 0) r2 s0 v-1"}},
        {"carve", 4, [](DabFrame&) {},
         {"shape (0 0 0)>(1 0 0) n(-0 -0 -1) 00", "shape (1 0 0)>(2 0 0) n(-0 -0 -1) 00"}},
        {"carve with an area shape", 9, [](DabFrame& f) { f.areaShape = 1; }, {}},
        {"carve per dab", 4, [](DabFrame& f) { f.perDabFlag = true; }, {}},
        // The rasp: along the tool's direction, cutting away unless inverted.
        {"rasp along the tool's direction", 10, [](DabFrame& f) { f.toolDirection = {1, 0, 0}; },
         {"shape (0 0 0)>(1 0 0) n(-1 -0 -0) inv 01", "shape (1 0 0)>(2 0 0) n(-1 -0 -0) inv 01"}},
        {"rasp inverted", 10, [](DabFrame& f) { f.toolDirection = {1, 0, 0}, f.inverted = true; },
         {"shape (0 0 0)>(1 0 0) n(-1 -0 -0) 01", "shape (1 0 0)>(2 0 0) n(-1 -0 -0) 01"}},
        {"clay per dab", 5, [](DabFrame&) {},
         {"segment (1 0 0)>(1 0 0) n(-0 -0 -1) s0.05,0.05 r3,3 11",
          "segment (2 0 0)>(2 0 0) n(-0 -0 -1) s0.05,0.05 r4,4 11"}},
        {"stamp from the previous dab lifted", 8, [](DabFrame& f) { f.sphereExtrusion = 1; },
         {"stamp (4 0 1)>(5 0 2) r1,2"}},
        {"stamp pen at every dab", 8, [](DabFrame& f) { f.stampShape = true; },
         {"stamp (0 0 0)>(0 0 0) r2,2", "stamp (1 0 0)>(1 0 0) r3,3", "stamp (2 0 0)>(2 0 0) r4,4"}},
        // The plane: a dab at the hit, the stroke's first frame one where it
        // begins too, and a long path of one frame dabs half a pen radius
        // apart at least (the first dab of a held stroke's list is the one
        // the last frame ended with).
        {"scrape", 11, [](DabFrame&) {}, {"mirrored (5 0 0) r6"}},
        {"scrape from where the stroke begins", 11, [](DabFrame& f) { f.strokeContinued = false; },
         {"mirrored (0 0 0) r6", "mirrored (5 0 0) r6"}},
        {"scrape at rest", 11, [](DabFrame& f) { f.pointerMoved = false; }, {}},
        {"scrape along a long path", 11,
         [](DabFrame& f) {
             static const StrokeDab path[] = {{{3, 0, 0}, {0, 0, 1}, 2, 1}, {{4, 0, 0}, {0, 0, 1}, 2, 1},
                                              {{6, 0, 0}, {0, 0, 1}, 2, 1}, {{7, 0, 0}, {0, 0, 1}, 2, 1},
                                              {{9, 0, 0}, {0, 0, 1}, 2, 1}, {{12, 0, 0}, {0, 0, 1}, 2, 1}};
             f.dabs = path, f.dabCount = 6, f.hitPoint = {13, 0, 0};
         },
         {"mirrored (6 0 0) r6", "mirrored (9 0 0) r6", "mirrored (13 0 0) r6"}},
        {"pull", 12, [](DabFrame&) {},
         {"oriented (1 0 0) s-0.5 m(0 0 0)", "oriented (2 0 0) s-0.5 m(0 0 0)", "oriented (5 0 0) s-0.5 m(0 0 0)"}},
        {"pull on a short path", 12, [](DabFrame& f) { f.dabCount = 1; }, {"oriented (5 0 0) s-0.5 m(0 0 0)"}},
        // The frame's motion (previous point 4 to the hit 5) shared among the
        // dabs: each drags by the step from the dab before it.
        {"drag", 13, [](DabFrame&) {},
         {"oriented (1 0 0) s0 m(1.5 0 0)", "oriented (2 0 0) s0 m(-0.5 0 0)", "oriented (5 0 0) s0 m(-1.5 0 0)"}},
        {"drag on a short path", 13, [](DabFrame& f) { f.dabCount = 1; }, {"oriented (5 0 0) s0 m(-0.5 0 0)"}},
        {"move", 17, [](DabFrame& f) { f.boxStart = {1, 1, 1}; }, {"box (1 1 1) r6 (4 -1 -1)"}},
        {"hide into space", 18, [](DabFrame&) {}, {"hidden fwd (4 0 0)>(5 0 0)"}},
        {"hide back", 18, [](DabFrame& f) { f.inverted = true; }, {"hidden back (4 0 0)>(5 0 0)"}},
        {"hide cells", 19, [](DabFrame&) {}, {"atpoint (5 0 0) r6 v1"}},
        {"pressure stroke on a hidden volume", 20, [](DabFrame&) {}, {"pressure visible0"}},
        {"merge by pen", 31, [](DabFrame& f) { f.mergeByPen = true; }, {"merge (5 0 0)"}},
        {"merge without object", 31, [](DabFrame&) {}, {}},
        {"surface dab", 41, [](DabFrame&) {}, {"sdab k0 (5 0 0) r6 s1 dir0"}},
        {"grab", 42, [](DabFrame&) {}, {"grab (3 0 0)>(5 0 0) r6"}},
        {"surface move", 43, [](DabFrame&) {}, {"box (3 0 0) r6 (2 0 0) add"}},
        {"flatten on the fallback plane", 44, [](DabFrame& f) { f.onFallbackPlane = true; }, {}},
        {"flatten of kind 20", 44, [](DabFrame& f) { f.strokeKind = 20; }, {"sstroke (5 0 0) r6 s0 smooth0 soft0.25 sign0"}},
        {"fill pressed in", 45, [](DabFrame& f) { f.strokeKind = 20; }, {"sstroke (5 0 -0.05) r6 s0 smooth0 soft0.75 sign0"}},
        {"surface sign", 48, [](DabFrame& f) { f.inverted = true; }, {"sstroke (5 0 0) r2 s0.5 smooth0 soft0.75 sign-1"}},
        {"kind dabs", 49, [](DabFrame&) {}, {"sdab k10 (5 0 0) r6 s1 dir0"}},
        {"kind 7", 59, [](DabFrame&) {}, {"sdab k7 (5 0 0) r6 s1 dir0"}},
        {"extrude with its own direction", 52, [](DabFrame&) {}, {"sdab k3 (5 0 0) r6 s1 dir2"}},
        {"pose", 53, [](DabFrame&) {}, {"pose (0 0 0)>(1 0 0) s1", "pose (1 0 0)>(2 0 0) s1"}},
        {"variant dab", 58, [](DabFrame&) {}, {"sdab k82 (5 0 0) r6 s1 dir0"}},
    };
    const float flatten = FlattenStepValue;
    PlaneSoftnessByMode[0] = 0.25f;
    PlaneSoftnessByMode[1] = 0.75f;
    ExtrudeDir = 0;
    ExtrudeDirMode52 = 2;
    paint::SmoothDegree = 1;
    const DabFrame base = frame;
    for (const Case& c : cases) {
        frame = base;
        c.set(frame);
        EXPECT_EQ(Run(c.op), c.expected) << c.what;
    }
    // What the rows change for their call is put back.
    EXPECT_EQ(ExtrudeDir, 0);
    EXPECT_EQ(volume.visible, 1);
    EXPECT_EQ(SurfaceSign, 0);
    EXPECT_FLOAT_EQ(SurfaceBrush.pushStrength, 0);
    EXPECT_FLOAT_EQ(paint::SmoothDegree, 1);
    EXPECT_TRUE(BrushFalloffOption);
    FlattenStepValue = flatten;
}

// The move through all volumes: each shown volume takes the stroke in its
// own space, ghosts only when they take actions, and the layer that was
// current is current again afterwards.
TEST_F(DabTable, MoveThroughAllVolumesReachesEveryShownVolume) {
    VolumeObject* near = NewVolume();
    VolumeObject* far = NewVolume();
    VolumeObject* ghost = NewVolume();
    VoxTreeBranch* nearBranch = AddBranch(&VoxLayerTree, near);
    VoxTreeBranch* farBranch = AddBranch(&VoxLayerTree, far);
    VoxTreeBranch* ghostBranch = AddBranch(&VoxLayerTree, ghost);
    ghostBranch->Ghost = true;
    const comms::cMat4 shifted = comms::cMat4::TranslationXYZ(10, 0, 0);
    farBranch->SetBranchTransform(shifted);
    far->SetTransform(shifted);
    for (VoxTreeBranch* b : {nearBranch, farBranch, ghostBranch}) {
        VolumeInstance e;
        e.branch = b;
        e.volume = b->volume;
        e.transform.SetIdentity();
        e.inverse.SetIdentity();
        if (b == farBranch) {
            e.transform = shifted;
            e.inverse = comms::cMat4::TranslationXYZ(-10, 0, 0);
        }
        VisibleInstances.Add(e);
    }
    MakeBranchCurrent(nearBranch);
    const bool through = ThroughAllVolumes;
    const int ghosts = GhostVolumes;
    ThroughAllVolumes = true;
    GhostVolumes = 0;
    frame.operation = 17;
    frame.boxStart = {1, 1, 1};
    RunDabOperation(frame, *near, ops);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"box (1 1 1) r6 (4 -1 -1)", "box (-9 1 1) r6 (4 -1 -1)"}));
    EXPECT_EQ(CurrentVolume, near);
    ops.calls.clear();
    GhostVolumes = 1;  // ghosts take actions
    RunDabOperation(frame, *near, ops);
    EXPECT_EQ(ops.calls.size(), 3u);
    ThroughAllVolumes = through;
    GhostVolumes = ghosts;
    VisibleInstances.Free();
    CurrentVolume = nullptr;
}

TEST_F(DabTable, HideCellsAsksForTheFlagOnlyUndoStep) {
    VoxelUndoFlagsOnly = false;
    Run(19);
    EXPECT_TRUE(VoxelUndoFlagsOnly);
    VoxelUndoFlagsOnly = false;
}

TEST(StrokeDabSpacing, DenseOnlyForTheSnappingStrokes) {
    EXPECT_FLOAT_EQ(StrokeDabSpacing(44, 4), 0.05f);
    EXPECT_FLOAT_EQ(StrokeDabSpacing(45, 5), 0.05f);
    EXPECT_FLOAT_EQ(StrokeDabSpacing(44, 0), 0.33f);
    EXPECT_FLOAT_EQ(StrokeDabSpacing(3, 4), 0.33f);
}

class DabSnapping : public SurfaceScene {};

TEST_F(DabSnapping, MovesHalfwayAlongTheAveragedNormal) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (float x : {3.0f, 4.0f, 5.0f})
        for (float y : {3.0f, 4.0f, 5.0f}) Vertex(m, x, y, 0, 0, 0, 1);
    // Near the rim, facing sideways: with a weight that grows again past
    // d2 = 1 this vertex would take the normal over.
    Vertex(m, 6.5f, 4, 0, 1, 0, 0);
    Triangle(m, 0, 1, 3);  // a meshed cell has triangles
    StrokeDabList list;
    list.Add({{4, 4, 2}, {0, 1, 0}, 4, 1});
    list.Add({{40, 40, 40}, {0, 1, 0}, 4, 1});
    SnapStrokeDabs(*v, list);
    EXPECT_NEAR(list[0].position.x, 4, 0.02);
    EXPECT_NEAR(list[0].position.y, 4, 1e-5);
    EXPECT_NEAR(list[0].position.z, 1, 1e-3);
    EXPECT_LT(list[0].normal.z, -0.999f);
    // No vertex in reach: unchanged.
    EXPECT_FLOAT_EQ(list[1].position.x, 40);
    EXPECT_FLOAT_EQ(list[1].normal.y, 1);
}

// The gather under a dab leaves out the vertices of cells with the mark.
TEST_F(DabSnapping, MarkedCellsAreLeftOut) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (float x : {3.0f, 4.0f, 5.0f}) Vertex(m, x, 4, 0, 0, 0, 1);
    Triangle(m, 0, 1, 2);
    // Another cell's vertices, lower down, facing the other way.
    CellMesh& other = MeshAt(*v, 0, 0, -1);
    for (float x : {3.0f, 4.0f, 5.0f}) Vertex(other, x, 4, -1, 0, 0, -1);
    Triangle(other, 0, 1, 2);
    v->FindCell(0, 0, -1)->flags |= kCellMark;
    StrokeDabList list;
    list.Add({{4, 4, 2}, {0, 1, 0}, 4, 1});
    SnapStrokeDabs(*v, list);
    // Only the unmarked cell counts: the normal is its -z.
    EXPECT_LT(list[0].normal.z, -0.999f);
    EXPECT_NEAR(list[0].position.z, 1, 1e-3);
}

// ---------------------------------------------------------------------------
// The frame: a held button over a hit becomes the dab of the mode.

class VoxelFrame : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        ResetFrameMemory();
        FrameDabOperations = &ops;
        pick = scene::CurrentPaintScene->PenHit;
        scene::CurrentPaintScene->PenHit.Hit = 1;
        scene::CurrentPaintScene->PenHit.Point = {1, 2, 3};
        GhostVolumes = 0;
    }
    void TearDown() override {
        app::SetHeldLeftButton(false);
        FrameDabOperations = nullptr;
        scene::CurrentPaintScene->PenHit = pick;
        ResetFrameMemory();
        GhostVolumes = 0;
        VisibleInstances.Free();
        VoxelScene::TearDown();
    }
    std::vector<std::string> Frame(bool held) {
        app::SetHeldLeftButton(held);
        ops.calls.clear();
        GetVoxelTool().ProcessInput();
        return ops.calls;
    }
    static bool StartsWith(const std::vector<std::string>& calls, std::initializer_list<const char*> prefixes) {
        if (calls.size() != prefixes.size()) return false;
        size_t i = 0;
        for (const char* p : prefixes)
            if (calls[i++].rfind(p, 0) != 0) return false;
        return true;
    }
    RecordingOps ops;
    scene::SurfacePick pick;
};

TEST_F(VoxelFrame, HeldButtonOverAHitRunsTheModesDab) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CurrentVoxMode = 2;
    EXPECT_TRUE(StartsWith(Frame(true), {"wait", "point (1 2 3)"})) << ::testing::PrintToString(ops.calls);
    EXPECT_EQ(VisibleInstances.Count(), 1);
    // Released: no dab.
    EXPECT_TRUE(Frame(false).empty());
    // A mode without a dab operation does nothing but wait.
    CurrentVoxMode = 14;
    EXPECT_TRUE(StartsWith(Frame(true), {"wait"}));
    // No hit under the pointer: nothing.
    CurrentVoxMode = 2;
    scene::CurrentPaintScene->PenHit.Hit = 0;
    EXPECT_TRUE(Frame(true).empty());
}

TEST_F(VoxelFrame, NoDabWhileTheMaterialSelectorDoesNotPaintOrThePanelsHeldTheFrame) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CurrentVoxMode = 2;
    // The material selector's entries: only the first ("PAINT_MTL") sculpts.
    struct Case {
        int selector;
        bool uiAtFrameStart;
        bool dab;
    } cases[] = {{0, false, true}, {1, false, false}, {2, false, false}, {5, false, false}, {0, true, false}};
    const int selector = paint::PaintOrDistortMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.selector << " " << c.uiAtFrameStart);
        paint::PaintOrDistortMode = c.selector;
        app::PaintRoom().uiCaptures = c.uiAtFrameStart;
        ResetFrameMemory();
        const std::vector<std::string> calls = Frame(true);
        const bool pointDab = StartsWith(calls, {"wait", "point (1 2 3)"});
        EXPECT_EQ(pointDab, c.dab) << ::testing::PrintToString(calls);
        if (!c.dab) EXPECT_TRUE(calls.empty()) << ::testing::PrintToString(calls);
    }
    paint::PaintOrDistortMode = selector;
    app::PaintRoom().uiCaptures = false;
}

TEST_F(VoxelFrame, TheLogoModeGoesOnToMerging) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CurrentVoxMode = 27;
    // The relief box is cancelled: the tool still goes on to merging,
    // having asked that box alone and opened no file chooser over the window.
    testing_support::ModalAnswers answers({2});
    testing_support::ScriptedDialogs dialogs;
    int asked = 0;
    dialogs.file = [&](const win32::FileDialogRequest&) {
        ++asked;
        return win32::FileDialogAnswer{};
    };
    Frame(false);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(answers.asked, std::vector<std::string>{"ImageAsMesh_HINT| "});
    EXPECT_EQ(CurrentVoxMode, 31);
}

TEST_F(VoxelFrame, VolumesTheToolMayNotActOnTakeNoStroke) {
    struct Case {
        const char* what;
        bool instance, ghost;
        int ghostSetting;
        bool strokes;
    };
    const Case cases[] = {
        {"plain layer", false, false, 0, true},
        {"instance only", true, false, 0, false},
        {"ghost without actions", false, true, 2, false},
        {"ghost with actions", false, true, 1, true},
    };
    for (const Case& c : cases) {
        Reset();
        ResetFrameMemory();
        VolumeObject* v = NewVolume();
        if (c.instance) {
            // The owner branch is hidden; only an instance shows the volume.
            AddBranch(&VoxLayerTree, v, false, false);
            AddBranch(&VoxLayerTree, v, true);
        } else {
            AddBranch(&VoxLayerTree, v)->Ghost = c.ghost;
        }
        GhostVolumes = c.ghostSetting;
        CurrentVolume = v;
        CurrentVoxMode = 2;
        EXPECT_EQ(!Frame(true).empty(), c.strokes) << c.what;
    }
    // The pick's blocked byte blocks as well.
    VoxelCursor.currentNotShown = true;
    GhostVolumes = 1;
    EXPECT_TRUE(Frame(true).empty());
    VoxelCursor.currentNotShown = false;
}

TEST_F(VoxelFrame, HiddenCurrentVolumeMovesOnWhileTheButtonIsUp) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    VolumeObject* c = NewVolume();
    AddBranch(&VoxLayerTree, a);
    AddBranch(&VoxLayerTree, b, false, false);
    AddBranch(&VoxLayerTree, c);
    CurrentVolume = b;
    CurrentVoxMode = 14;
    Frame(true);
    EXPECT_EQ(CurrentVolume, b);
    Frame(false);
    EXPECT_EQ(CurrentVolume, c);
    // With nothing after it, the nearest one before it.
    VoxLayerTree.ChildObjects[2]->Visible = false;
    Frame(false);
    EXPECT_EQ(CurrentVolume, a);
}

TEST_F(VoxelFrame, TheAxialModeKeepsTheCurrentLayerInStepWithItsVolume) {
    VolumeObject* v = NewVolume();
    VolumeObject* child = NewVolume();
    VolumeObject* other = NewVolume();
    v->SetTransform(comms::cMat4::TranslationXYZ(1, 2, 3));
    child->SetTransform(comms::cMat4::TranslationXYZ(4, 0, 0));
    other->SetTransform(comms::cMat4::TranslationXYZ(7, 0, 0));
    VoxTreeBranch* layer = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* below = AddBranch(layer, child);
    VoxTreeBranch* instance = AddBranch(layer, v, true);
    VoxTreeBranch* beside = AddBranch(&VoxLayerTree, other);
    for (VoxTreeBranch* b : {layer, below, beside}) b->SetBranchTransform(comms::cMat4::Identity);
    instance->SetBranchTransform(comms::cMat4::TranslationXYZ(9, 0, 0));
    CurrentVolume = v;

    // Another mode leaves the layers as they are.
    CurrentVoxMode = 14;
    Frame(false);
    EXPECT_EQ(layer->transform.m[12], 0);

    CurrentVoxMode = 24;
    Frame(false);
    EXPECT_EQ(layer->transform.m[12], 1);
    EXPECT_EQ(layer->transform.m[14], 3);
    EXPECT_EQ(below->transform.m[12], 4);
    // An instance keeps its own placement; layers outside the current one
    // are not touched.
    EXPECT_EQ(instance->transform.m[12], 9);
    EXPECT_EQ(beside->transform.m[12], 0);
}

TEST_F(VoxelFrame, CarriedDabLeadsTheNextFrameWhileHeld) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CurrentVoxMode = 14;
    FrameMemory.carried = {{7, 7, 7}, {0, 0, 1}, 2, 1};
    FrameMemory.carriedValid = true;
    Frame(true);
    ASSERT_EQ(FrameDabs.Count(), 1);
    EXPECT_FLOAT_EQ(FrameDabs[0].position.x, 7);
    Frame(false);
    EXPECT_FALSE(FrameMemory.carriedValid);
    EXPECT_EQ(FrameDabs.Count(), 0);
}

// A shape that counts the frames that drew its preview.
class CountingPrim : public BasePrim {
public:
    const char* GetClassName() const override { return "CountingPrim"; }
    BaseClass* CreateInstance() override { return new CountingPrim(); }
    void DrawPreview() override { ++previews; }
    int previews = 0;
};

TEST_F(VoxelFrame, PrimitiveModeHoldsTheCurrentEntryAndRunsItsPlacer) {
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    // The list holds this entry only, whatever lists an earlier build left.
    PrimitiveList.ResetMembers(&PrimitiveList);
    auto* entry = new CountingPrim();
    PrimitiveList.Add(entry);
    CurrentPrimitiveIndex = 0;
    CurrentVoxMode = 38;
    Frame(false);
    Frame(false);
    // The entry is held for editing and previewed each frame; the list has a copy.
    EXPECT_EQ(CurrentPrimitive.object, entry);
    EXPECT_EQ(entry->previews, 2);
    ASSERT_EQ(PrimitiveList.Count(), 1);
    EXPECT_NE(PrimitiveList[0], entry);
    // Leaving the mode puts it back.
    CurrentVoxMode = 2;
    Frame(false);
    EXPECT_EQ(CurrentPrimitive.object, nullptr);
    EXPECT_EQ(PrimitiveList[0], entry);
    EXPECT_EQ(entry->previews, 2);
    PrimitiveList.ResetMembers(&PrimitiveList);
}

TEST_F(VoxelFrame, BrowserAndCommandModelsAreTakenOnce) {
    testing_support::TempUserDataFolder data;
    scene::UndoStore() = scene::UndoStoreState{};
    VolumeObject* v = NewVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CurrentVoxMode = 21;
    Frame(false);
    const int before = scene::UndoStore().cursor;
    // A model set by a command: pivot command 11 only writes the undo step.
    MergeModelPathFromCommand = "Samples/none.obj";
    Frame(false);
    EXPECT_TRUE(MergeModelPathFromCommand.empty());
    EXPECT_EQ(BoxCommands.pivot, 0);
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    // A curve mesh picked in the browser: one undo step, taken once.
    VoxelSculptTool& tool = GetVoxelTool();
    tool.CurveMeshBrowser.selectedPath.Set("Samples/tube.obj");
    tool.CurveMeshBrowser.selectionChanged = 1;
    Frame(false);
    EXPECT_EQ(tool.CurveMeshBrowser.selectionChanged, 0);
    EXPECT_EQ(scene::UndoStore().cursor, before + 2);
    Frame(false);
    EXPECT_EQ(scene::UndoStore().cursor, before + 2);
    scene::UndoStore() = scene::UndoStoreState{};
}

// ---------------------------------------------------------------------------
// The dab of a spline or screen-area stroke

class AreaDabs : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        border = paint::BorderWidth;
        VolumeObject* v = NewVolume();
        AddBranch(&VoxLayerTree, v);
        CurrentVolume = v;
    }
    void TearDown() override {
        paint::BorderWidth = border;
        VoxelUndoFlagsOnly = false;
        VoxelCursor.currentNotShown = false;
        VisibleInstances.Free();
        VoxelScene::TearDown();
    }
    float border = 0;
};

TEST_F(AreaDabs, BorderWidthKeepsItsWholePart) {
    for (float w : {2.5f, 7.9f}) {
        paint::BorderWidth = w;
        CurrentVoxMode = 9;
        GetVoxelTool().AreaDab(0, 0, 10, 10);
        EXPECT_FLOAT_EQ(paint::BorderWidth, std::trunc(w)) << w;
    }
}

TEST_F(AreaDabs, ModesWithoutAreaOperationReturnZero) {
    for (int m : {21, 22, 31, 33, 39}) {
        CurrentVoxMode = m;
        EXPECT_EQ(GetVoxelTool().AreaDab(0, 0, 10, 10), 0) << m;
    }
    VoxelCursor.currentNotShown = true;
    CurrentVoxMode = 9;
    EXPECT_EQ(GetVoxelTool().AreaDab(0, 0, 10, 10), 1);
}

// A screen-area stroke that does not work on the surface takes the picked
// plane while "DrawOnPlane" is on, the tool's pick point otherwise.
TEST_F(AreaDabs, AreaStrokeDrawsOnThePlaneWhileTheOptionIsOn) {
    const int shape = paint::ShapeMode;
    const bool onPlane = DrawOnPlane;
    const cVec3 pick = VoxelPickPoint, toolPick = ToolPickPoint;
    paint::ShapeMode = 1;
    VoxelPickPoint = {7, 8, 9};
    ToolPickPoint = {1, 2, 3};
    paint::Stroke.ViewDir = {0, 0, 2};
    CurrentVoxMode = 3;
    DrawOnPlane = true;
    GetVoxelTool().AreaDab(0, 0, 10, 10);
    EXPECT_EQ(P(AreaDabPoint), "(7 8 9)");
    EXPECT_NEAR(AreaDabDirection.z, 1.0f, 0.01f);  // the view direction
    DrawOnPlane = false;
    GetVoxelTool().AreaDab(0, 0, 10, 10);
    EXPECT_EQ(P(AreaDabPoint), "(1 2 3)");
    paint::ShapeMode = shape;
    DrawOnPlane = onPlane;
    VoxelPickPoint = pick;
    ToolPickPoint = toolPick;
}

TEST_F(AreaDabs, HideCellsAsksForTheFlagOnlyStep) {
    CurrentVoxMode = 19;
    GetVoxelTool().AreaDab(0, 0, 10, 10);
    EXPECT_TRUE(VoxelUndoFlagsOnly);
    CurrentVoxMode = 9;
    GetVoxelTool().AreaDab(0, 0, 10, 10);
    EXPECT_FALSE(VoxelUndoFlagsOnly);
}

TEST_F(AreaDabs, FreeFormSelectionStrokesDoNothingElse) {
    testing_support::TempUserDataFolder data;
    scene::UndoStore() = scene::UndoStoreState{};
    CurrentVolume->GetCell(0, 0, 0, true)->uniform = 0x9000;
    paint::BorderWidth = 2.5f;
    // The gizmo's free-form mode writes the voxel step and ends the dab.
    VoxelSculptTool& tool = GetVoxelTool();
    CurrentVoxMode = 16;
    tool.SHandler.UseFreeForm = true;
    tool.SHandler.Active = true;
    EXPECT_EQ(tool.AreaDab(0, 0, 10, 10), 1);
    EXPECT_EQ(scene::UndoStore().cursor, 1);
    EXPECT_FLOAT_EQ(paint::BorderWidth, 2.5f);  // no area operation ran
    tool.SHandler.UseFreeForm = false;
    tool.SHandler.Active = false;
    // A free-form primitive takes the dab in mode 38, after a primitive undo
    // step; another shape leaves it to the mode's rule, which does nothing
    // there.
    CurrentVoxMode = 38;
    CurrentPrimitive.object = new FreeFormPrim();
    EXPECT_EQ(tool.AreaDab(0, 0, 10, 10), 1);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    CurrentPrimitive.object = new BasePrim();
    EXPECT_EQ(tool.AreaDab(0, 0, 10, 10), 0);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
    EXPECT_EQ(scene::UndoStore().cursor, 2);
    scene::UndoStore() = scene::UndoStoreState{};
}

TEST_F(AreaDabs, TransposePlacesTheGizmoTowardsTheWorkingPoint) {
    const VoxelGizmoFrame kept = GizmoFrame;
    CurrentVoxMode = 16;
    ToolPickPoint = {0, 0, 10};
    ToolWorkingMatrix.SetIdentity();
    ToolWorkingMatrix[12] = 3;  // the working point moves with the matrix
    GetVoxelTool().AreaDab(0, 0, 10, 10);
    // Nothing lies under the area: the operation answers the pick point,
    // and the gizmo there faces the working point 3 along x.
    EXPECT_EQ(P(GizmoFrame.pivot), "(0 0 10)");
    const cVec3 axis = GizmoFrame.axisZ;
    EXPECT_NEAR(axis.Length(), 40.0f, 1e-4f);
    EXPECT_NEAR(axis.x, 40.0f, 1e-4f);
    EXPECT_EQ(ToolWorkingMatrix[12], 0);  // back to the identity
    ToolPickPoint = {0, 0, 0};
    GizmoFrame = kept;
}

// ---------------------------------------------------------------------------
// A Grow stroke from its press: the stroke engine's points, the tool's frame
// and its dab list, the volume's own dab operations, measured on the cells.

// The smoothing rule of one grow dab worked out on a copy of the field: per
// dab, at the degree 1, a strong pass (neighbours two apart, radius 0.8 R,
// contrast 1.1), then a normal one (neighbours one apart, radius R, contrast
// 1.035), each reading the field as the pass before left it: w = (1 - t^2)^2 K, avg = the
// six neighbours / (6 + strength), v = ((avg - 32768) c + 32768 + bias) w +
// S (1 - w), bias = floor(-strength 65535 / 40).
class GrowReference {
public:
    GrowReference(VolumeObject& v, int lo[3], int hi[3]) {
        for (int a = 0; a < 3; ++a) lo_[a] = lo[a], n_[a] = hi[a] - lo[a] + 1;
        field_.resize(size_t(n_[0]) * n_[1] * n_[2]);
        SampleCache cache;
        for (int z = 0; z < n_[2]; ++z)
            for (int y = 0; y < n_[1]; ++y)
                for (int x = 0; x < n_[0]; ++x)
                    At(x, y, z) = v.GetLatticeSample(lo_[0] + x, lo_[1] + y, lo_[2] + z, cache, false);
    }
    void Dab(const cVec3& c, float radius, float strength, float degree) {
        const bool strong = degree >= 1;  // one round: 2 degree - 1.1 < 1
        if (strong) Pass(c, radius * 0.8f, 2, 1.1f, strength, degree);
        Pass(c, radius, 1, 1.035f, strength, degree);
    }
    float& At(int x, int y, int z) { return field_[size_t(x) + size_t(n_[0]) * (size_t(y) + size_t(n_[1]) * size_t(z))]; }
    const int* Low() const { return lo_; }
    const int* Size() const { return n_; }

private:
    void Pass(const cVec3& c, float r, int step, float contrast, float strength, float degree) {
        const float bias = strength < 0 ? std::floor(-strength * 65535.0f / 40.0f) : 0.0f;
        std::vector<float> out = field_;
        for (int z = step; z < n_[2] - step; ++z)
            for (int y = step; y < n_[1] - step; ++y)
                for (int x = step; x < n_[0] - step; ++x) {
                    const cVec3 p(float(lo_[0] + x), float(lo_[1] + y), float(lo_[2] + z));
                    const float t = (p - c).Length() / r;
                    if (t >= 1) continue;
                    const float w = (1 - t * t) * (1 - t * t) * std::fmin(degree, 1.0f);
                    const float sum = At(x - step, y, z) + At(x + step, y, z) + At(x, y - step, z) +
                                      At(x, y + step, z) + At(x, y, z - step) + At(x, y, z + step);
                    const float avg = (sum / (6 + strength) - 32768) * contrast + 32768;
                    const float v = avg * w + bias * w + At(x, y, z) * (1 - w);
                    out[size_t(x) + size_t(n_[0]) * (size_t(y) + size_t(n_[1]) * size_t(z))] =
                        std::floor(std::clamp(v, 0.0f, 65535.0f));
                }
        field_.swap(out);
    }
    int lo_[3], n_[3];
    std::vector<float> field_;
};

class GrowStroke : public VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        ResetFrameMemory();
        FrameDabOperations = nullptr;  // the volume's own operations
        pick = scene::CurrentPaintScene->PenHit;
        paint::ResetStrokeState();
        paint::Stroke.ViewDir = {0, 0, -1};  // looking down onto the surface
        // The pressure curves as the tool's activation makes them.
        for (int id = 0; id < 5; ++id) curves[id] = paint::GetPressureCurve(id);
        paint::ResetPressureCurves(GetVoxelTool());
        depth = ui::opt::GeneralPen.DeepDegree;
        moveBased = MoveBasedGrowth;
        smooth = paint::SmoothDegree;
        GhostVolumes = 0;
        volume = NewVolume();
        AddBranch(&VoxLayerTree, volume);
        CurrentVolume = volume;
        CurrentVoxMode = 0;  // Grow
        MoveBasedGrowth = true;
        // A flat surface at z = 0, the field falling 2048 a lattice unit
        // across it (inside below), and the same plane as the model the
        // stroke's dabs are laid onto.
        FillCells(*volume, 0, 7, 0, 4, -3, 2, Plane);
        scene::AppScene.Clear(true);
        scene_testing::BuildQuadGrid(scene::AppScene, 48);
        scene::RefreshInvalidCellBoxes(scene::AppScene);
    }
    static uint16_t Plane(int32_t, int32_t, int32_t z) {
        return uint16_t(std::clamp(32768.0f - float(z) * 2048.0f, 0.0f, 65535.0f));
    }
    void TearDown() override {
        app::SetHeldLeftButton(false);
        app::SetCursorOverride(false, 0, 0);
        app::PaintRoom().strokeActive = false;
        scene::CurrentPaintScene->PenHit = pick;
        scene::AppScene.Clear(true);
        paint::ResetStrokeState();
        for (int id = 0; id < 5; ++id) paint::GetPressureCurve(id) = curves[id];
        ui::opt::GeneralPen.DeepDegree = depth;
        MoveBasedGrowth = moveBased;
        paint::SmoothDegree = smooth;
        ResetFrameMemory();
        VisibleInstances.Free();
        VoxelScene::TearDown();
    }
    // One frame with the button held and the pen on the surface at x (the
    // pointer a pixel a unit along): the stroke engine's segment from the
    // last point, then the tool's frame.
    void Frame(float x) {
        scene::SurfacePick& hit = scene::CurrentPaintScene->PenHit;
        hit.Hit = 1;
        hit.Point = {x, 20, 0};
        paint::StrokeState& s = paint::Stroke;
        const bool first = !s.Pick;
        s.PrevPoint = first ? hit.Point : s.CurPoint;
        s.CurPoint = hit.Point;
        s.PrevRadius = s.Radius = kRadius;
        s.PenNormal = s.PrevPenNormal = {0, 0, 1};
        s.SpotMode = s.CurveMode = false;
        s.Pick = &hit;
        app::PaintRoom().strokeActive = true;
        app::SetHeldLeftButton(true);
        app::SetCursorOverride(true, 100 + x, 300);
        GetVoxelTool().ProcessInput();
    }
    static constexpr float kRadius = 5;
    VolumeObject* volume = nullptr;
    scene::SurfacePick pick;
    paint::PressureCurve curves[5];
    float depth = 0, smooth = 0;
    bool moveBased = true;
};

TEST_F(GrowStroke, TheFirstDabsRaiseTheSurfaceByOneDabsAmountEach) {
    // The pen depth and the grow rule's strength and smoothing degree at it
    // (twice the depth, the degree at most 1).
    const struct {
        float depth, strength, degree;
    } cases[] = {{0.5f, -1.0f, 1.0f}, {0.25f, -0.5f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "depth " << c.depth);
        TearDown();
        SetUp();
        ui::opt::GeneralPen.DeepDegree = c.depth;
        int lo[3] = {0, 8, -12}, hi[3] = {48, 32, 12};
        GrowReference ref(*volume, lo, hi);
        SampleCache cache;
        const auto raisedAtTheSurface = [&](float x) {
            // How far the surface (the 32768 level) rose at (x, 20).
            const int ix = int(std::lround(x));
            for (int z = 11; z > -11; --z) {
                const float a = volume->GetLatticeSample(ix, 20, z, cache, false);
                const float b = volume->GetLatticeSample(ix, 20, z - 1, cache, false);
                if (a < 32768 && b >= 32768) return float(z - 1) + (b - 32768) / (b - a);
            }
            return -1.0f;
        };
        // The largest difference of the volume's samples from the worked
        // field, and how many of the worked samples the dabs changed.
        const auto compare = [&](int& worst, int& changed) {
            worst = changed = 0;
            for (int z = 0; z < ref.Size()[2]; ++z)
                for (int y = 0; y < ref.Size()[1]; ++y)
                    for (int x = 0; x < ref.Size()[0]; ++x) {
                        const int got = volume->GetLatticeSample(ref.Low()[0] + x, ref.Low()[1] + y,
                                                                 ref.Low()[2] + z, cache, false);
                        const int want = int(ref.At(x, y, z));
                        worst = std::max(worst, std::abs(got - want));
                        changed += want != Plane(0, 0, ref.Low()[2] + z);
                    }
        };
        // The press lays the stroke's first dab, which leads the next frame's
        // list: the dabs from the second on grow, so the press changes nothing.
        Frame(10);
        int worst = 0, changed = 0;
        compare(worst, changed);
        EXPECT_EQ(worst, 0) << "the press";
        for (int f = 1; f <= 4; ++f) {
            Frame(10 + 2.0f * float(f));
            ASSERT_GE(FrameDabs.Count(), 2) << "frame " << f;
            for (int i = 1; i < FrameDabs.Count(); ++i)
                ref.Dab(FrameDabs[i].position, FrameDabs[i].radius, c.strength, c.degree);
            compare(worst, changed);
            EXPECT_LE(worst, 2 * f) << "frame " << f << ": the samples differ from the dabs' own amount";
            EXPECT_GT(changed, 0);
            // Under the first frame's dab the surface stands more than a
            // lattice unit higher at once at depth 0.5 (the field falls 2048
            // a unit).
            if (f == 1) EXPECT_GT(raisedAtTheSurface(FrameDabs[FrameDabs.Count() - 1].position.x), 2 * c.depth);
        }
    }
}

}  // namespace
}  // namespace voxel::testing
