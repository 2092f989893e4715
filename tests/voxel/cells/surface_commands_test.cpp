// Surface commands and screen-area operations: the field polygoniser, the
// connected pieces and "Decompose", and the screen-area dab between volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/support/modal_answers.h"
#include "voxel/tool/area_dab.h"
#include "voxel/extensions/csg_mesh.h"
#include "voxel/cells/field_surface.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/tool/screen_area_dab.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/cells/surface_parts.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

float Sphere(const cVec3& p) { return 5.0f - p.Length(); }
float Nowhere(const cVec3&) { return -1.0f; }

// Undirected edge -> number of triangles using it.
std::map<std::pair<int, int>, int> EdgeUse(const CsgMesh& m) {
    std::map<std::pair<int, int>, int> use;
    for (int t = 0; t < m.triangles.Count(); ++t)
        for (int k = 0; k < 3; ++k) {
            int a = m.triangles[t].corners[k], b = m.triangles[t].corners[(k + 1) % 3];
            if (a > b) std::swap(a, b);
            ++use[{a, b}];
        }
    return use;
}

TEST(FieldSurface, SphereGivesAClosedMeshOnTheLevel) {
    comms::RandomSeed(3);
    CsgMesh mesh;
    comms::cMat4 grid;
    grid.SetIdentity();
    ASSERT_TRUE(BuildFieldSurface(mesh, grid, Sphere, cVec3(-7, -7, -7), cVec3(7, 7, 7), 2.0f));
    ASSERT_GT(mesh.triangles.Count(), 100);
    for (const auto& [edge, count] : EdgeUse(mesh)) ASSERT_EQ(count, 2) << edge.first << "-" << edge.second;
    for (int i = 0; i < mesh.vertices.Count(); ++i) {
        const float r = mesh.vertices[i].position.Length() / 2.0f;  // scaled by 2
        EXPECT_NEAR(r, 5.0f, 0.05f);
    }
}

TEST(FieldSurface, NoSignChangeBuildsNothingAndTheBoxStopsTheWalk) {
    CsgMesh none;
    comms::cMat4 grid;
    grid.SetIdentity();
    EXPECT_TRUE(BuildFieldSurface(none, grid, Nowhere, cVec3(-3, -3, -3), cVec3(3, 3, 3), 1.0f));
    EXPECT_EQ(none.vertices.Count(), 0);
    // Only the part of the sphere near a small box is followed.
    comms::RandomSeed(5);
    CsgMesh part;
    BuildFieldSurface(part, grid, Sphere, cVec3(4, -1.5f, -1.5f), cVec3(6, 1.5f, 1.5f), 1.0f);
    ASSERT_GT(part.vertices.Count(), 0);
    for (int i = 0; i < part.vertices.Count(); ++i) EXPECT_GT(part.vertices[i].position.x, 2.5f);
}

// Over the unit cell: 0 at the corners of the floor but -1 at the origin,
// 1 at the corners of the ceiling.
float FloorOfZeros(const cVec3& p) {
    const float step = std::floor(p.z + 0.5f);
    const bool origin = p.x < 0.5f && p.y < 0.5f && std::fabs(p.z) < 0.5f;
    return step - (origin ? 1.0f : 0.0f);
}

TEST(FieldSurface, ACornerOfZeroCountsAsBelow) {
    comms::RandomSeed(11);
    CsgMesh mesh;
    comms::cMat4 grid;
    grid.SetIdentity();
    // The box holds no new vertex, so only the seed cell is polygonised:
    // with the floor below the level it is cut by a quad (two triangles);
    // were the zeros above, only the origin corner would be cut off (one).
    BuildFieldSurface(mesh, grid, FloorOfZeros, cVec3(0.1f, 0.1f, 0.1f), cVec3(0.9f, 0.9f, 0.9f), 1.0f);
    EXPECT_EQ(mesh.triangles.Count(), 2);
    EXPECT_EQ(mesh.vertices.Count(), 4);
}

TEST(CsgMeshFill, TrianglesKeepCornersAndRefuseRepeats) {
    CsgMesh m;
    EXPECT_EQ(m.AddVertex(0, 0, 0, -1, 7, 0, 0), 0);
    m.AddVertex(1, 0, 0, -1, 7, 0, 0);
    EXPECT_EQ(m.AddVertex(0, 1, 0, 3, 7, 0, 0), 3);  // gap filled with blank vertices
    EXPECT_EQ(m.vertices[2].sourceId, -1);
    EXPECT_EQ(m.AddTriangle(0, 1, 3, 9), 0);
    EXPECT_EQ(m.AddTriangle(0, 0, 1, 9), 0);
    EXPECT_EQ(m.triangles.Count(), 1);
    EXPECT_FLOAT_EQ(m.triangles[0].normal.z, 1.0f);
    EXPECT_EQ(m.vertices[0].useCount, 1);
    m.Invert();
    EXPECT_EQ(m.triangles[0].corners[0], 1);
    EXPECT_FLOAT_EQ(m.triangles[0].normal.z, -1.0f);
}

// ---- pieces and "Decompose"

class SurfacePieces : public SurfaceScene {
protected:
    // Two triangles in cell (0, 0, 0); with shared they share an edge.
    VolumeObject* TwoTriangles(bool shared) {
        VolumeObject* v = NewSurfaceVolume();
        CellMesh& m = MeshAt(*v, 0, 0, 0);
        const int a = Vertex(m, 1, 1, 1), b = Vertex(m, 2, 1, 1), c = Vertex(m, 1, 2, 1);
        Triangle(m, a, b, c);
        if (shared) {
            Triangle(m, b, Vertex(m, 2, 2, 1), c);
        } else {
            Triangle(m, Vertex(m, 5, 5, 5), Vertex(m, 6, 5, 5), Vertex(m, 5, 6, 5));
        }
        CellMesh& other = MeshAt(*v, 1, 0, 0);
        Triangle(other, Vertex(other, 10, 1, 1), Vertex(other, 11, 1, 1), Vertex(other, 10, 2, 1));
        return v;
    }
    static int Triangles(VolumeObject& v) {
        int n = 0;
        ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (!cell->mesh) return;
            const auto& idx = cell->mesh->indices;
            for (int t = 0; t + 2 < idx.Count(); t += 3) n += !(idx[t] == idx[t + 1] && idx[t] == idx[t + 2]);
        });
        return n;
    }
};

TEST_F(SurfacePieces, LabelsCountConnectedPieces) {
    VolumeObject* joined = TwoTriangles(true);
    joined->AssignVertexIds();
    ComponentTable labels(64);
    EXPECT_EQ(LabelSurfacePieces(*joined, labels), 2);  // the two-triangle strip and the far triangle
    VolumeObject* apart = TwoTriangles(false);
    apart->AssignVertexIds();
    EXPECT_EQ(LabelSurfacePieces(*apart, labels), 3);
}

TEST_F(SurfacePieces, DecomposeMakesOneLayerPerPieceAndKeepsTheSource) {
    VolumeObject* v = TwoTriangles(false);
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    const int before = Triangles(*v);
    v->surfaceCache = new SurfaceCache();  // given up before the surface is read
    v->surfaceCacheScale = 3;
    EXPECT_EQ(DecomposeVolumeSurface(*v, b), 3);
    EXPECT_EQ(v->surfaceCache, nullptr);
    EXPECT_EQ(v->surfaceCacheScale, 1.0f);
    EXPECT_EQ(Triangles(*v), before);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 4);
    int total = 0;
    for (int i = 1; i < 4; ++i) {
        VolumeObject* piece = VoxLayerTree.ChildObjects[i]->volume;
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(Triangles(*piece), 1) << i;
        EXPECT_EQ(piece->surfaceMode, 1);
        total += Triangles(*piece);
    }
    EXPECT_EQ(total, before);
    EXPECT_EQ(CurrentVolume, v);
}

TEST_F(SurfacePieces, CachedVolumeShowsTheProxyWarningAndIsLeftAlone) {
    VolumeObject* v = TwoTriangles(false);
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    v->proxy = 1;
    const int before = Triangles(*v);
    testing_support::ModalAnswers answers({1});
    DecomposeSurface();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |ProxyWarning");
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(Triangles(*v), before);
    EXPECT_EQ(v->FindCell(0, 0, 0)->backup, nullptr);
    v->proxy = 0;
    v->surfaceMode = 0;  // a voxel-mode volume is left alone as well
    DecomposeSurface();
    EXPECT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(SurfacePieces, OnePieceGivesOneLayerWithTheWholeSurface) {
    VolumeObject* v = NewSurfaceVolume();
    CellMesh& m = MeshAt(*v, 0, 0, 0);
    const int a = Vertex(m, 1, 1, 1), b = Vertex(m, 2, 1, 1), c = Vertex(m, 1, 2, 1);
    Triangle(m, a, b, c);
    Triangle(m, b, Vertex(m, 2, 2, 1), c);
    VoxTreeBranch* branch = AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    EXPECT_EQ(DecomposeVolumeSurface(*v, branch), 1);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 2);
    EXPECT_EQ(Triangles(*VoxLayerTree.ChildObjects[1]->volume), 2);
}

// ---- the screen-area dab

class ScreenArea : public SurfaceScene {
protected:
    paint::ScreenProjection projection;
    void SetUp() override {
        SurfaceScene::SetUp();
        projection.viewProjection.SetIdentity();
        projection.width = projection.height = 100;
        projection.up = cVec3(0, 1, 0);
        paint::SetScreenProjectionOverride(&projection);
        paint::ShapeMode = paint::kShapeRectangle;
        border = paint::BorderWidth;
        paint::BorderWidth = 0;
        VoxelPickPoint = cVec3(0, 0, 0.5f);
    }
    float border = 0;
    // The area: window x from x0, width w, every row.
    static void Area(float x0, float w) {
        AreaRect.Allocate(int64_t(x0), 0, int64_t(w), 100, 1.0f);
        float* rect = paint::ShapeState().rect;
        rect[0] = x0, rect[1] = 0, rect[2] = w, rect[3] = 100;
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::ShapeMode = 0;
        paint::BorderWidth = border;
        paint::ResetStrokeShapes();
        AreaRect.Free();
        AreaOutline.Free();
        SurfaceScene::TearDown();
    }
    // A full cell (0, 0, 0) spanning world 0 .. 0.5.
    VolumeObject* FullVolume() {
        VolumeObject* v = NewVolume();
        v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
        VoxelCell* cell = v->GetCell(0, 0, 0, true);
        cell->uniform = 65535;
        cell->flags = kCellInside;
        return v;
    }
    static uint16_t SampleOf(VolumeObject& v, int i, int j, int k) {
        VoxelCell* cell = v.FindCell(0, 0, 0);
        return cell ? cell->SampleAt(i + kSamplesPerEdge * (j + kSamplesPerEdge * k)) : 0;
    }
};

TEST_F(ScreenArea, MovesTheMatterUnderTheAreaIntoTheTarget) {
    VolumeObject* source = FullVolume();
    VolumeObject* target = NewVolume();
    target->SetTransform(source->volumeToWorld);
    // Window x 50 .. 60 is world x 0 .. 0.2: lattice x 0 .. 3.2.
    Area(50, 10);
    ScreenAreaDab(*source, target, 0, true, false);
    // Lattice x 1 and 2 lie well inside (3 pixels or more), x 6 outside.
    for (int i : {1, 2}) {
        EXPECT_EQ(SampleOf(*target, i, 4, 4), 65535) << i;
        EXPECT_EQ(SampleOf(*source, i, 4, 4), 0) << i;
    }
    EXPECT_EQ(SampleOf(*target, 6, 4, 4), 0);
    EXPECT_EQ(SampleOf(*source, 6, 4, 4), 65535);
    EXPECT_NE(source->FindCell(0, 0, 0)->backup, nullptr);  // kept for undo
}

TEST_F(ScreenArea, AnAreaBesideTheCellOrAFlatScaleChangesNothing) {
    VolumeObject* source = FullVolume();
    VolumeObject* target = NewVolume();
    Area(0, 20);  // world x below 0
    ScreenAreaDab(*source, target, 0, true, false);
    EXPECT_EQ(target->FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(source->FindCell(0, 0, 0)->samples, nullptr);
    // The camera's unit step lands on the same pixel: no dab at all.
    Area(50, 10);
    projection.up = cVec3(0, 0, 1);
    ScreenAreaDab(*source, target, 0, true, false);
    EXPECT_EQ(target->FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(SampleOf(*source, 0, 4, 4), 65535);
    // The picked point behind the camera: no dab either.
    projection.up = cVec3(0, 1, 0);
    projection.viewProjection.m[15] = -1;
    ScreenAreaDab(*source, target, 0, true, false);
    EXPECT_EQ(target->FindCell(0, 0, 0), nullptr);
    EXPECT_EQ(SampleOf(*source, 0, 4, 4), 65535);
}

TEST_F(ScreenArea, CellsBesideHiddenCellsKeepTheSharedSamples) {
    VolumeObject* source = FullVolume();
    VolumeObject* target = NewVolume();
    target->SetTransform(source->volumeToWorld);
    VoxelCell* hidden = source->GetCell(1, 0, 0, true);  // lattice x 8 .. 16
    hidden->uniform = 65535;
    hidden->flags = kCellInside | kCellMark;
    Area(50, 50);  // both cells
    ScreenAreaDab(*source, target, 0, true, false);
    EXPECT_EQ(SampleOf(*source, 4, 4, 4), 0);       // taken
    EXPECT_EQ(SampleOf(*source, 8, 4, 4), 65535);   // shared with the hidden cell
    EXPECT_EQ(SampleOf(*source, 8, 0, 8), 65535);
    EXPECT_EQ(source->FindCell(1, 0, 0)->samples, nullptr);  // the hidden cell is untouched
    // Without a hidden neighbour the border goes with the rest.
    VolumeObject* plain = FullVolume();
    ScreenAreaDab(*plain, target, 0, true, false);
    EXPECT_EQ(SampleOf(*plain, 8, 4, 4), 0);
}

TEST_F(ScreenArea, AreaDabKeepsItsRayAndPreparesTheOutlinePerVolume) {
    const bool keepDraw = DrawOnPlane;
    const int keepKind = PickPlaneKind;
    DrawOnPlane = true;
    PickPlaneKind = 0;
    Outline.points.Free();
    for (const cVec3& p : {cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0)}) Outline.points.Add(p);
    VolumeObject* volume = NewVolume();
    volume->SetTransform(comms::cMat4::TranslationXYZ(0, 0, 5));
    VolumeObject* current = CurrentVolume;
    ApplyAreaDab(*volume, cVec3(1, 2, 3), cVec3(0, 0, 1));
    EXPECT_EQ(CurrentVolume, current);
    EXPECT_FLOAT_EQ(AreaDabPoint.y, 2);
    EXPECT_FLOAT_EQ(AreaDabDirection.z, 1);
    ASSERT_EQ(Outline.shape, 1);
    EXPECT_NEAR(Outline.LocalField(cVec3(3, 4, -5)), 0, 1e-4f);  // the world plane z = 0 in the volume
    // Without an area shape the outline is left as it was.
    paint::ShapeMode = 0;
    Outline.shape = 0;
    ApplyAreaDab(*volume, cVec3(1, 2, 3), cVec3(0, 0, 1));
    EXPECT_EQ(Outline.shape, 0);
    Outline.points.Free();
    DrawOnPlane = keepDraw;
    PickPlaneKind = keepKind;
}

}  // namespace
}  // namespace voxel::testing
