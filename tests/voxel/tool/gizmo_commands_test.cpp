#include "voxel/tool/gizmo_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/voxel/tool_state_reset.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/core/volume.h"
#include "app/input/input_queries.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cMat4;
using comms::cVec3;

class GizmoCommands : public SurfaceScene {
protected:
    void TearDown() override {
        BoxCommands = BoxHandleCommands();
        GetVoxelTool().CHandler.CP.placement[3].SetIdentity();
        CubePlacer& box = GetVoxelTool().CHandler.CP;
        for (float& l : box.handleLength) l = 1;
        box.SetBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 50, 50, 50);
        VisibleInstances.Free();
        SurfaceScene::TearDown();
    }
    // The twelve triangles of the box from -h to h.
    static void Box(VolumeObject& v, const cVec3& h) {
        CellMesh& m = MeshAt(v, 0, 0, 0);
        int c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = Vertex(m, (i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            Triangle(m, c[f[0]], c[f[1]], c[f[2]]);
            Triangle(m, c[f[0]], c[f[2]], c[f[3]]);
        }
    }
};

TEST(MergeKind, InversionAndShift) {
    EXPECT_EQ(MergeKindFor(false, false), 0);
    EXPECT_EQ(MergeKindFor(false, true), 0);
    EXPECT_EQ(MergeKindFor(true, false), 1);
    EXPECT_EQ(MergeKindFor(true, true), 2);
}

TEST_F(GizmoCommands, PrincipalAxesOfABoxAreItsAxes) {
    VolumeObject* v = NewSurfaceVolume();
    Box(*v, {5, 2, 1});
    CubPrim& handle = GetVoxelTool().CHandler;
    handle.CP.Pos = {3, 3, 3};
    BoxCommands.pivot = 4;
    RunPivotCommand(*v, handle);
    EXPECT_EQ(BoxCommands.pivot, 0);
    EXPECT_TRUE(BoxCommands.placed);
    // The smallest moment lies along the longest side (the diagonals that
    // split the faces tilt the axes a little).
    EXPECT_NEAR(std::fabs(handle.CP.placement[3][0]), 1, 5e-3);
    EXPECT_NEAR(std::fabs(handle.CP.placement[3][5]), 1, 5e-3);
    EXPECT_NEAR(std::fabs(handle.CP.placement[3][10]), 1, 5e-3);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 3);  // the pivot stays
    // The box itself turns with the transform it carries.
    EXPECT_NEAR(std::fabs(handle.CP.AxisX.x), 1, 5e-3);
    EXPECT_NEAR(std::fabs(handle.CP.AxisZ.z), 1, 5e-3);
    // A cube is symmetric, yet the scaled offsets still give three axes.
    VolumeObject* cube = NewSurfaceVolume();
    Box(*cube, {1, 1, 1});
    BoxCommands.pivot = 4;
    RunPivotCommand(*cube, handle);
    for (int r = 0; r < 3; ++r) {
        const cVec3 a{handle.CP.placement[3][4 * r], handle.CP.placement[3][4 * r + 1], handle.CP.placement[3][4 * r + 2]};
        EXPECT_NEAR(a.Length(), 1, 1e-4) << r;
    }
}

TEST_F(GizmoCommands, PivotAtTheVertexCentres) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (float x : {0.0f, 1.0f, 8.0f}) Vertex(m, x, 2, 4);
    CubPrim& handle = GetVoxelTool().CHandler;
    BoxCommands.pivot = 2;
    RunPivotCommand(*v, handle);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 3);
    BoxCommands.pivot = 3;
    RunPivotCommand(*v, handle);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 4);
    EXPECT_FLOAT_EQ(handle.CP.placement[3][12], 4);
    // Without vertices the pivot stays.
    VolumeObject* empty = NewSurfaceVolume();
    BoxCommands.pivot = 2;
    RunPivotCommand(*empty, handle);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 4);
}

// The box handle's buttons reach the frame: "ToCenterMass" moves the pivot
// to the mean of the surface vertices and "ToMainAxis" turns the axes, each
// once; "ResetSpace" in mode 21 gives the volume a plain scaling again.
TEST_F(GizmoCommands, TheBoxHandlesButtonsRunInTheFrame) {
    VolumeObject* v = NewSurfaceVolume();
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    for (float x : {0.0f, 1.0f, 8.0f}) Vertex(m, x, 2, 4);
    CubPrim& handle = GetVoxelTool().CHandler;
    const int mode = CurrentVoxMode;
    CurrentVoxMode = 21;
    const cVec3 none(0, 0, 0);
    handle.PivotRequest = 2;  // what the "ToCenterMass" button leaves
    RunGizmoFrameStep(false, none, none, none, 1);
    EXPECT_EQ(handle.PivotRequest, 0);
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 3);
    EXPECT_FLOAT_EQ(handle.CP.Pos.y, 2);
    EXPECT_FLOAT_EQ(handle.CP.Pos.z, 4);
    handle.CP.Pos = cVec3(7, 7, 7);
    RunGizmoFrameStep(false, none, none, none, 1);  // once
    EXPECT_FLOAT_EQ(handle.CP.Pos.x, 7);
    v->SetTransform(cMat4::Translation(cVec3(5, 0, 0)));
    handle.ResetSpaceRequest = true;
    RunGizmoFrameStep(false, none, none, none, 1);
    EXPECT_FALSE(handle.ResetSpaceRequest);
    EXPECT_FLOAT_EQ(v->volumeToWorld[12], 0);
    CurrentVoxMode = mode;
    CurrentVolume = nullptr;
}

// "ResetAxis" on the merge transform's box (mode 31, transform merging)
// lines the box up with the world and stretches each axis's handles by the
// transform's scale along it, the longest at the usual distance; the frame
// takes the request once and "ResetSpace" gives the handles equal lengths
// again.
TEST_F(GizmoCommands, ResetAxisGivesTheBoxHandlesTheTransformsLengths) {
    NewSurfaceVolume();
    CubPrim& handle = GetVoxelTool().CHandler;
    CubePlacer& box = handle.CP;
    box.PrepareHandles();
    box.SetBox({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 40, 40, 40);
    const int mode = CurrentVoxMode, merge = MergeMode;
    CurrentVoxMode = 31;
    MergeMode = 1;
    box.placement[3] = cMat4::ScalingXYZ(2, 1, 0.5f) * cMat4::Translation(cVec3(3, 0, 0));
    handle.ResetAxis();
    const cVec3 none(0, 0, 0);
    RunGizmoFrameStep(false, none, none, none, 1);
    EXPECT_FALSE(handle.AxesReset);
    // L = 40: the arrows' tips at 1.55 L times 1, 1/2 and 1/4.
    const float tips[3] = {62, 31, 15.5f};
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(box.arrows[a][0]->TipOffset, tips[a], 1e-3) << a;
        EXPECT_NEAR((box.arrows[a][1]->Pos - box.Pos).Length(), tips[a], 1e-3) << a;
        EXPECT_NEAR(box.faceCubes[a][0]->Distance, 50 * tips[a] / 62, 1e-3) << a;
    }
    handle.ResetSpaceRequest = true;
    RunGizmoFrameStep(false, none, none, none, 1);
    box.SetBox(box.Pos, box.AxisX, box.AxisY, box.AxisZ, 40, 40, 40);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(box.arrows[a][0]->TipOffset, 62, 1e-3) << a;
    CurrentVoxMode = mode;
    MergeMode = merge;
}

// In the transform mode the volume follows the box handle while one of its
// handles is dragged; the button held without a handle (a click that picks
// another object) leaves the volume where it is.
TEST_F(GizmoCommands, TheBranchMovesOnlyWhileAHandleIsDragged) {
    VolumeObject* v = NewVolume();
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    owner->transform.SetIdentity();
    CurrentVolume = v;
    VisibleInstances.RemoveRange(0, VisibleInstances.Count());
    VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    const int mode = CurrentVoxMode;
    CurrentVoxMode = 21;
    CubPrim& box = GetVoxelTool().CHandler;
    box.CP.PrepareHandles();
    ASSERT_GT(box.CP.handles.Count(), 0);
    for (BaseDrawingPrim* h : box.CP.handles) h->DragState = 0;  // as earlier tests may leave them
    ASSERT_FALSE(HandleBeingDragged());
    ResetFrameMemory();
    const cVec3 none(0, 0, 0);
    RunGizmoFrameStep(false, none, none, none, 1);
    app::SetHeldLeftButton(true);
    box.CP.placement[3] = cMat4::Translation(cVec3(4, 0, 0));
    RunGizmoFrameStep(false, none, none, none, 1);
    EXPECT_FLOAT_EQ(v->volumeToWorld[12], 0);  // held, nothing dragged
    box.CP.placement[3] = cMat4::Translation(cVec3(6, 0, 0));
    box.CP.handles[0]->DragState = 1;
    RunGizmoFrameStep(false, none, none, none, 1);
    box.CP.handles[0]->DragState = 0;
    app::SetHeldLeftButton(false);
    EXPECT_FLOAT_EQ(v->volumeToWorld[12], 2);  // by what the box moved in this frame
    EXPECT_FLOAT_EQ(owner->transform[12], 2);
    CurrentVoxMode = mode;
    CurrentVolume = nullptr;
    ResetFrameMemory();
}

TEST_F(GizmoCommands, BranchMovesFollowTheGizmo) {
    VolumeObject* v = NewVolume();
    VoxTreeBranch* owner = AddBranch(&VoxLayerTree, v);
    VoxTreeBranch* copy = AddBranch(&VoxLayerTree, v, true);
    owner->transform.SetIdentity();
    copy->transform.SetIdentity();
    CurrentVolume = v;
    VisibleInstances.RemoveRange(0, VisibleInstances.Count());
    VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    cMat4 previous, working;
    previous.SetIdentity();
    working.SetIdentity();
    // Less than 1e-6 on every probe point: no change.
    working[12] = 1e-9f;
    EXPECT_FALSE(GizmoChanged(working, previous));
    working[12] = 2;
    EXPECT_TRUE(GizmoChanged(working, previous));
    EXPECT_EQ(MoveBranchesByGizmo(previous, working), 1);
    EXPECT_FLOAT_EQ(owner->transform[12], 2);
    EXPECT_FLOAT_EQ(v->volumeToWorld[12], 2);
    EXPECT_FLOAT_EQ(owner->GizmoCenter.x, 2);
    EXPECT_FLOAT_EQ(copy->transform[12], 0);  // not a branch of the current volume's own
    // A previous matrix that cannot be inverted moves nothing.
    cMat4 flat;
    flat.SetIdentity();
    flat[0] = 0;
    EXPECT_EQ(MoveBranchesByGizmo(flat, working), 0);
    EXPECT_FLOAT_EQ(owner->transform[12], 2);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(v->volumeToWorld[i]));
}


// ---- the cage

// A polygon mesh of the given points and faces (corner indices from 0).
void CageMesh(comms::PolyMesh& m, const std::vector<cVec3>& points, const std::vector<std::vector<int>>& faces) {
    for (const cVec3& p : points) m.positions.Add(p);
    for (const auto& f : faces) {
        m.AddHeader(int(f.size()), 0, 0);
        for (int v : f) m.AddCorner(v);
    }
}
std::vector<cVec3> CubePoints(const cVec3& c, float h) {
    std::vector<cVec3> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(c + cVec3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    return out;
}
// Outward quads of CubePoints.
const std::vector<std::vector<int>> kCubeFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// The links: every edge once with its ends' kinds; the mirror links of a
// point across the cage's centre on the axes none of its edges runs along,
// one per neighbour.
TEST(CageLinks, EdgesOnceAndMirrorsOnUncoveredAxes) {
    const std::vector<cVec3> octa = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<std::vector<int>> octaFaces;
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 0; sy < 2; ++sy)
            for (int sz = 0; sz < 2; ++sz) {
                const int x = sx, y = 2 + sy, z = 4 + sz;
                // Outward: (x, y, z) turns counter-clockwise when an even
                // number of the signs is negative.
                if ((sx + sy + sz) % 2 == 0)
                    octaFaces.push_back({x, y, z});
                else
                    octaFaces.push_back({x, z, y});
            }
    const struct Case {
        const char* name;
        std::vector<cVec3> points;
        std::vector<std::vector<int>> faces;
        int edges, mirrors, edgeKind;
    } cases[] = {
        // Every corner has three neighbours along the three axes: kind 1,
        // and every axis is covered.
        {"cube", CubePoints(cVec3(0, 0, 0), 1), kCubeFaces, 12, 0, 1},
        // Four neighbours each, none along an axis: kind 2; +x, +y and +z
        // find their mirrors later in the list, once per neighbour.
        {"octahedron", octa, octaFaces, 12, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        comms::PolyMesh mesh;
        CageMesh(mesh, c.points, c.faces);
        DynArray<CageLink> links;
        BuildCageLinks(c.points.data(), int(c.points.size()), mesh, links);
        int edges = 0, mirrors = 0;
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < links.Count(); ++i) {
            const CageLink& l = links[i];
            const float d = (c.points[size_t(l.first)] - c.points[size_t(l.second)]).Length();
            const cVec3 m = c.points[size_t(l.first)] + c.points[size_t(l.second)];
            if (m.Length() < 1e-6f && l.firstKind == 2 && l.secondKind == 2 && d > 1.9f) {
                ++mirrors;
                EXPECT_LT(l.first, l.second);
                continue;
            }
            ++edges;
            EXPECT_LT(l.first, l.second);
            EXPECT_TRUE(seen.insert({l.first, l.second}).second) << l.first << "-" << l.second;
            EXPECT_EQ(l.firstKind, c.edgeKind);
            EXPECT_EQ(l.secondKind, c.edgeKind);
        }
        EXPECT_EQ(edges, c.edges);
        EXPECT_EQ(mirrors, c.mirrors);
    }
}

class CageDeform : public GizmoCommands {
protected:
    void TearDown() override {
        paint::SymmetryFlags = 0;
        paint::SymmetryCentre.Set(0, 0, 0);
        GizmoCommands::TearDown();
    }
    // Loose vertices of one cell: world = volume space here.
    std::vector<int> Vertices(VolumeObject& v, const std::vector<cVec3>& at) {
        CellMesh& m = MeshAt(v, 0, 0, 0);
        std::vector<int> out;
        for (const cVec3& p : at) out.push_back(Vertex(m, p.x, p.y, p.z));
        return out;
    }
    static cVec3 At(VolumeObject& v, int i) {
        const float* p = MeshAt(v, 0, 0, 0).vertices[i].position;
        return {p[0], p[1], p[2]};
    }
};

// The cage about (10, 0, 0), half size 4. A whole-cage move carries what
// lies inside it along, half as far a quarter box beyond its face, nothing
// far off; with X symmetry the mirrored side moves mirrored. A move of the
// +x face alone pulls the inside more the nearer it is to that face.
TEST_F(CageDeform, TheSurfaceFollowsTheCage) {
    const std::vector<cVec3> before = CubePoints(cVec3(10, 0, 0), 4);
    comms::PolyMesh mesh;
    CageMesh(mesh, before, kCubeFaces);
    CageFrame frame;
    frame.origin = cVec3(10, 0, 0);
    frame.axis[0] = cVec3(4, 0, 0), frame.axis[1] = cVec3(0, 4, 0), frame.axis[2] = cVec3(0, 0, 4);
    std::vector<cVec3> local;
    for (const cVec3& p : before) local.push_back(frame.ToLocal(p));
    DynArray<CageLink> links;
    BuildCageLinks(local.data(), int(local.size()), mesh, links);
    ASSERT_EQ(links.Count(), 12);
    const std::vector<cVec3> probes = {{10, 0, 0}, {13, 1, 0}, {15, 0, 0}, {-10, 0, 0}, {40, 0, 0}, {7, 0, 0}};
    enum { kCentre, kNearFace, kBeyond, kMirror, kFar, kNearBack };
    struct Case {
        const char* name;
        bool faceOnly, symmetry;
        float dx[6];  // expected x motion; NAN: checked below
    } cases[] = {
        {"whole cage", false, false, {2, 2, 1, 0, 0, 2}},
        {"whole cage, X symmetry", false, true, {2, 2, 1, -2, 0, 2}},
        {"+x face", true, false, {NAN, NAN, NAN, 0, 0, NAN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeObject* v = NewVolume();
        const std::vector<int> ids = Vertices(*v, probes);
        std::vector<cVec3> after = before;
        for (cVec3& p : after)
            if (!c.faceOnly || p.x > 13) p.x += 2;
        paint::SymmetryFlags = c.symmetry ? 1 : 0;
        paint::SymmetryMode = 0;
        paint::SymmetryCentre.Set(0, 0, 0);
        const SurfaceSymmetry symmetry = ListSurfaceSymmetry(frame.origin);
        EXPECT_EQ(symmetry.count, c.symmetry ? 2 : 1);
        DeformByCage(*v, before.data(), after.data(), int(before.size()), frame, links, symmetry);
        float moved[6];
        for (int i = 0; i < 6; ++i) {
            moved[i] = At(*v, ids[size_t(i)]).x - probes[size_t(i)].x;
            EXPECT_NEAR(At(*v, ids[size_t(i)]).y, probes[size_t(i)].y, 1e-4f) << i;
            if (!std::isnan(c.dx[i])) {
                EXPECT_NEAR(moved[i], c.dx[i], 1e-3f) << i;
            }
        }
        if (c.faceOnly) {
            EXPECT_GT(moved[kNearFace], moved[kCentre]);
            EXPECT_GT(moved[kCentre], moved[kNearBack]);
            EXPECT_GT(moved[kNearBack], 0);
            EXPECT_LT(moved[kNearFace], 2);
        }
    }
}

// The program's road: the gizmo's free-form cage loaded from a preset, the
// first frame takes it as it stands, a moved cage point then deforms the
// current volume once.
TEST_F(CageDeform, TheFreeFormCageOfTheGizmoDeformsTheCurrentVolume) {
    const std::string root = testing_support::MakeTempDir("quil_cage_");
    testing_support::PutFile(root, "C/Surface.obj",
                             "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                             "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
    FreeFormPrim* shape = new FreeFormPrim();
    shape->CP.CubePlacer::SetBox(cVec3(10, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 4, 4, 4);
    ASSERT_TRUE(shape->CP.LoadShape((root + "/C/Surface.obj").c_str(), -1, -1, -1));
    ASSERT_EQ(shape->CP.pointHandles.count, 8);
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    const int centre = Vertices(*v, {{10, 0, 0}})[0];
    StrightHandlers& g = GetVoxelTool().SHandler;
    const int mode = CurrentVoxMode;
    CurrentVoxMode = 16;
    g.Active = 1;
    g.UseFreeForm = true;
    g.FreeForm.object = shape;
    EXPECT_FALSE(ApplyCageDeformation());  // taken as it stands
    EXPECT_FALSE(ApplyCageDeformation());  // nothing moved
    for (int i = 0; i < 8; ++i) shape->CP.pointHandles.items[i]->Pos.x += 3;
    EXPECT_TRUE(ApplyCageDeformation());
    EXPECT_NEAR(At(*v, centre).x, 13, 1e-3f);
    EXPECT_FALSE(ApplyCageDeformation());  // once
    EXPECT_NEAR(At(*v, centre).x, 13, 1e-3f);
    // A dragged cage handle holds the undo step until the release.
    shape->CP.pointHandles.items[0]->DragState = 1;
    EXPECT_TRUE(PoseGizmoDragging());
    shape->CP.pointHandles.items[0]->DragState = 0;
    g.FreeForm.object = nullptr;
    delete shape;
    g.UseFreeForm = false;
    g.Active = 0;
    EXPECT_FALSE(ApplyCageDeformation());
    CurrentVoxMode = mode;
    CurrentVolume = nullptr;
    testing_support::RemoveTree(root);
}

}  // namespace
}  // namespace voxel::testing
