// Screen-area operations on surfaces: the surface cut and its failure path,
// the cut, blob and hole extensions, and the paint room's dab, area and hide
// operations on voxel surfaces.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "tests/support/modal_answers.h"
#include "paint/layers/layers.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/voxel/field_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/tool/area_dab.h"
#include "voxel/settings/area_extensions.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/settings/extension.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/cells/surface_cut.h"
#include "voxel/cells/surface_paint.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// A window of 100 x 100 pixels over world -1 .. 1; the area a rectangle.
class AreaScene : public SurfaceScene {
protected:
    paint::ScreenProjection projection;
    float border = 0;
    void SetUp() override {
        SurfaceScene::SetUp();
        projection.viewProjection.SetIdentity();
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
        paint::ShapeMode = paint::kShapeRectangle;
        border = paint::BorderWidth;
        paint::BorderWidth = 0;
        scene::UndoStore() = scene::UndoStoreState{};
        VoxelUndoSuspended = false;
        BrushShiftFlag = false;
    }
    void TearDown() override {
        paint::SetScreenProjectionOverride(nullptr);
        paint::ShapeMode = 0;
        paint::BorderWidth = border;
        paint::ResetStrokeShapes();
        scene::UndoStore() = scene::UndoStoreState{};
        SurfaceScene::TearDown();
    }
    static void Rect(float x, float y, float w, float h) {
        float* r = paint::ShapeState().rect;
        r[0] = x, r[1] = y, r[2] = w, r[3] = h;
    }
    // The area a lasso through these window points.
    static void Lasso(std::initializer_list<std::pair<float, float>> points) {
        paint::ShapeMode = paint::kShapeLasso;
        paint::StrokePointList.NValues = 0;
        for (auto [x, y] : points) {
            paint::StrokePoint p{};
            p.pt2D[0] = x, p.pt2D[1] = y;
            paint::StrokePointList.Add(p);
        }
        paint::SelectionShapeBuffer.Build(paint::StrokePointList, false);
    }
    // A surface volume of one cell: a small quad near world (0.25, 0.25).
    VolumeObject* QuadVolume() {
        VolumeObject* v = NewSurfaceVolume();
        v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
        CellMesh& m = MeshAt(*v, 0, 0, 0);
        const int a = Vertex(m, 3, 3, 4), b = Vertex(m, 5, 3, 4), c = Vertex(m, 5, 5, 4), d = Vertex(m, 3, 5, 4);
        Triangle(m, a, b, c);
        Triangle(m, a, c, d);
        v->FindCell(0, 0, 0)->UpdateMeshBounds(m.vertices);
        AddBranch(&VoxLayerTree, v);
        CurrentVolume = v;
        return v;
    }
    static std::vector<uint8_t> Bytes(const CellMesh& m) {
        std::vector<uint8_t> out(size_t(m.vertices.Count()) * sizeof(CellVertex) + size_t(m.indices.Count()) * 2);
        if (m.vertices.Count()) std::memcpy(out.data(), m.vertices.Data(), size_t(m.vertices.Count()) * sizeof(CellVertex));
        if (m.indices.Count())
            std::memcpy(out.data() + size_t(m.vertices.Count()) * sizeof(CellVertex), m.indices.Data(),
                        size_t(m.indices.Count()) * 2);
        return out;
    }
};

TEST_F(AreaScene, CutThatTouchesNoVertexLeavesTheCells) {
    VolumeObject* v = QuadVolume();
    const std::vector<uint8_t> before = Bytes(*v->FindCell(0, 0, 0)->mesh);
    Rect(0, 0, 10, 10);  // far from the quad (window about 62 .. 66)
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    EXPECT_TRUE(CutSurfaceCells(*v));
    EXPECT_EQ(Bytes(*v->FindCell(0, 0, 0)->mesh), before);
    EXPECT_EQ(v->FindCell(0, 0, 0)->backup, nullptr);  // nothing took part
}

TEST_F(AreaScene, CutRemovesThePartInsideTheArea) {
    comms::RandomSeed(7);
    VolumeObject* v = QuadVolume();
    Rect(60, 29, 8, 8);  // over the quad: most of it inside the area
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    v->surfaceCache = new SurfaceCache();  // given up before the cut
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(CutSurfaceCells(*v));
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(v->surfaceCache, nullptr);
    const VoxelCell* cell = v->FindCell(0, 0, 0);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->mesh, nullptr);
    const CellMesh& m = *cell->mesh;
    ASSERT_GT(m.indices.Count(), 0);  // the strip left of the area stays
    for (int i = 0; i < m.indices.Count(); ++i) {
        const CellVertex& p = m.vertices[m.indices[i]];
        EXPECT_LT(ScreenAreaField(cVec3(p.position[0], p.position[1], p.position[2])), 1.0f);
        EXPECT_NEAR(Length(p.normal), 1.0f, 1e-4f);  // the cells' convention: along -z here
        EXPECT_LT(p.normal[2], -0.99f);
    }
}

TEST_F(AreaScene, FailedCutPutsTheCellsBackAndSaysSo) {
    // The quad lies so far out in its volume that the cut's integer
    // coordinates would overflow: the failure path instead of a wrap.
    VolumeObject* v = NewSurfaceVolume();
    const float far = 2.0e6f;
    v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)) *
                    comms::cMat4::TranslationXYZ(-far / 16.0f, 0, 0));
    CellMesh& mesh = MeshAt(*v, 0, 0, 0);
    const int a = Vertex(mesh, far + 3, 3, 4), b = Vertex(mesh, far + 5, 3, 4), c = Vertex(mesh, far + 5, 5, 4),
              d = Vertex(mesh, far + 3, 5, 4);
    Triangle(mesh, a, b, c);
    Triangle(mesh, a, c, d);
    v->FindCell(0, 0, 0)->UpdateMeshBounds(mesh.vertices);
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    const std::vector<uint8_t> before = Bytes(*v->FindCell(0, 0, 0)->mesh);
    Rect(60, 29, 8, 8);
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    ASSERT_GT(ScreenAreaField(cVec3(far + 5, 3, 4)), -5.0f);  // the area reaches it
    testing_support::ModalAnswers answers({1});
    EXPECT_FALSE(CutSurfaceCells(*v));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |BooleanFailure");
    ASSERT_NE(v->FindCell(0, 0, 0), nullptr);
    ASSERT_NE(v->FindCell(0, 0, 0)->mesh, nullptr);
    EXPECT_EQ(Bytes(*v->FindCell(0, 0, 0)->mesh), before);
}

TEST_F(AreaScene, LassoFieldIsNegativeOutsideAndFarCellsStayOut) {
    comms::RandomSeed(7);
    VolumeObject* v = QuadVolume();
    // A second quad far to the left of the lasso.
    CellMesh& far = MeshAt(*v, -2, 0, 0);
    const int a = Vertex(far, -13, 3, 4), b = Vertex(far, -11, 3, 4), c = Vertex(far, -11, 5, 4);
    Triangle(far, a, b, c);
    v->FindCell(-2, 0, 0)->UpdateMeshBounds(far.vertices);
    const std::vector<uint8_t> farBefore = Bytes(far);
    Lasso({{60.0f, 29.0f}, {68.0f, 29.0f}, {68.0f, 37.0f}, {60.0f, 37.0f}});
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    PrepareScreenAreaField();
    EXPECT_LT(ScreenAreaField(cVec3(-12, 4, 4)), -5.0f);  // far outside
    EXPECT_GT(ScreenAreaField(cVec3(5, 5, 4)), 0.0f);     // inside
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(CutSurfaceCells(*v));
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(v->FindCell(-2, 0, 0)->backup, nullptr);  // took no part
    EXPECT_EQ(Bytes(*v->FindCell(-2, 0, 0)->mesh), farBefore);
    const CellMesh& m = *v->FindCell(0, 0, 0)->mesh;
    ASSERT_GT(m.indices.Count(), 0);
    PrepareScreenAreaField();
    for (int i = 0; i < m.indices.Count(); ++i) {
        const CellVertex& p = m.vertices[m.indices[i]];
        EXPECT_LT(ScreenAreaField(cVec3(p.position[0], p.position[1], p.position[2])), 1.0f);
    }
    ReleaseScreenAreaField();
    paint::SelectionShapeBuffer.Free();
    paint::StrokePointList.Free();
}

TEST_F(AreaScene, DrawingOnThePlaneKeepsTheFieldToItsSide) {
    VolumeObject* v = QuadVolume();
    Rect(50, 0, 40, 100);
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    // The plane x = 0.5 (world), its normal along -x: the side x < 0.5 is in.
    const bool keep = DrawOnPlane;
    Outline.points.Free();
    Outline.points.Add(cVec3(0.5f, 0, 0));
    Outline.points.Add(cVec3(0.5f, 0, 1));
    Outline.points.Add(cVec3(0.5f, 1, 0));
    DrawOnPlane = true;
    Outline.Refresh();
    ASSERT_EQ(Outline.shape, 1);
    ASSERT_LT(Outline.normal.x, -0.99f);
    // Volume x 4 is world 0.25: 12.5 pixels inside the area, 0.25 before the
    // plane (a quarter of it counts).
    EXPECT_NEAR(ScreenAreaField(cVec3(4, 0, 4)), 0.0625f, 1e-4f);
    EXPECT_LT(ScreenAreaField(cVec3(12, 0, 4)), 0.0f);  // beyond the plane
    DrawOnPlane = false;
    Outline.Refresh();
    EXPECT_NEAR(ScreenAreaField(cVec3(4, 0, 4)), 12.5f, 0.6f);
    DrawOnPlane = keep;
    Outline.points.Free();
}

TEST_F(AreaScene, FieldIsTheSignedWindowDistanceAndShiftTurnsIt) {
    VolumeObject* v = QuadVolume();
    Rect(50, 0, 40, 100);
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    // Volume x 8 is world 0.5, window x 75: 15 pixels inside.
    EXPECT_NEAR(ScreenAreaField(cVec3(8, 0, 4)), 15.0f, 0.6f);
    EXPECT_LT(ScreenAreaField(cVec3(-8, 0, 4)), -5.0f);
    BrushShiftFlag = true;
    EXPECT_NEAR(ScreenAreaField(cVec3(8, 0, 4)), -15.0f, 0.6f);
    BrushShiftFlag = false;
}

// A 6 x 6 grid of vertices (volume 1 .. 6, z 4, 12.5 pixels apart in the
// window) in cell 0 with its centre square (volume 3 .. 4) left open.
VolumeObject* HoledGrid(AreaScene&) {
    VolumeObject* v = SurfaceScene::NewSurfaceVolume();
    v->SetTransform(comms::cMat4::Scaling(cVec3(0.25f, 0.25f, 0.25f)) *
                    comms::cMat4::TranslationXYZ(-0.875f, -0.875f, 0));
    CellMesh& m = SurfaceScene::MeshAt(*v, 0, 0, 0);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) SurfaceScene::Vertex(m, 1.0f + i, 1.0f + j, 4);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            if (i == 2 && j == 2) continue;
            const int a = j * 6 + i;
            SurfaceScene::Triangle(m, a, a + 1, a + 7);
            SurfaceScene::Triangle(m, a, a + 7, a + 6);
        }
    v->FindCell(0, 0, 0)->UpdateMeshBounds(m.vertices);
    return v;
}

// Edges of the volume's meshes used by one triangle only (by position).
int OpenEdges(VolumeObject& v) {
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> uses;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        const CellMesh& m = *cell->mesh;
        for (int t = 0; t + 2 < m.indices.Count(); t += 3)
            for (int k = 0; k < 3; ++k) {
                const float* a = m.vertices[m.indices[t + k]].position;
                const float* b = m.vertices[m.indices[t + (k + 1) % 3]].position;
                std::array<float, 3> p{a[0], a[1], a[2]}, q{b[0], b[1], b[2]};
                if (q < p) std::swap(p, q);
                ++uses[{p, q}];
            }
    });
    int open = 0;
    for (const auto& [edge, n] : uses) open += n == 1;
    return open;
}

TEST_F(AreaScene, HoleClosingFillsTheHoleUnderTheAreaOnly) {
    VolumeObject* v = HoledGrid(*this);
    AddBranch(&VoxLayerTree, v);
    ASSERT_EQ(OpenEdges(*v), 24);  // the border's 20 and the hole's 4
    // Volume 2.5 .. 4.5 in the window: the hole and its ring, not the border.
    Rect(37.5f, 37.5f, 25, 25);
    VolumeObject* other = NewSurfaceVolume();
    CurrentVolume = other;
    CurrentVolumeAlt = v;
    CloseSurfaceByScreenArea(*v, v->volumeToWorld);
    EXPECT_EQ(CurrentVolume, other);  // back after the run
    EXPECT_EQ(OpenEdges(*v), 20);
    EXPECT_EQ(v->changedMark, 1);
    // A hole outside the area stays open.
    VolumeObject* w = HoledGrid(*this);
    CurrentVolumeAlt = w;
    Rect(0, 0, 10, 10);
    CloseSurfaceByScreenArea(*w, w->volumeToWorld);
    EXPECT_EQ(OpenEdges(*w), 24);
    // The same area drawn as a lasso closes the same hole only.
    VolumeObject* u = HoledGrid(*this);
    CurrentVolumeAlt = u;
    Lasso({{37.5f, 37.5f}, {62.5f, 37.5f}, {62.5f, 62.5f}, {37.5f, 62.5f}});
    CloseSurfaceByScreenArea(*u, u->volumeToWorld);
    EXPECT_EQ(OpenEdges(*u), 20);
    paint::SelectionShapeBuffer.Free();
    paint::StrokePointList.Free();
    CurrentVolumeAlt = nullptr;
}

// The surface subtraction's shape field is the screen-area field with the
// point taken to world space by the scene's shape transform, not by the
// field's own matrix; Shift turns it.
TEST_F(AreaScene, ShapeFieldReadsTheSceneShapeTransform) {
    VolumeObject* v = QuadVolume();
    Rect(50, 0, 40, 100);
    SetScreenAreaFieldMatrix(comms::cMat4::Identity);
    comms::cMat4* params = comms::RenderSystem::GetSceneParams();
    ASSERT_NE(params, nullptr);
    const comms::cMat4 saved = *params;
    comms::RenderSystem::SetSceneParams(v->volumeToWorld);
    // Volume x 8 is world 0.5, window x 75: 15 pixels inside.
    EXPECT_NEAR(PrimitiveFieldAt(8, 0, 4), 15.0f, 0.6f);
    EXPECT_LT(PrimitiveFieldAt(-8, 0, 4), -5.0f);
    BrushShiftFlag = true;
    EXPECT_NEAR(PrimitiveFieldAt(8, 0, 4), -15.0f, 0.6f);
    BrushShiftFlag = false;
    // Under the identity the same point lies far right of the window.
    comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
    EXPECT_LT(PrimitiveFieldAt(8, 0, 4), -5.0f);
    comms::RenderSystem::SetSceneParams(saved);
}

// The subtraction under the symmetry driver closes the hole under the area
// and leaves the border open, as the hole-closing command does.
TEST_F(AreaScene, SubtractionThroughTheDriverClosesTheHoleUnderTheArea) {
    VolumeObject* v = HoledGrid(*this);
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = v;
    ASSERT_EQ(OpenEdges(*v), 24);
    Rect(37.5f, 37.5f, 25, 25);
    comms::cMat4* params = comms::RenderSystem::GetSceneParams();
    ASSERT_NE(params, nullptr);
    const comms::cMat4 saved = *params;
    comms::RenderSystem::SetSceneParams(comms::cMat4::Identity);
    ApplyDabToCurrentVolume(SubtractShapeFromCurrentSurface);
    EXPECT_EQ(OpenEdges(*v), 20);
    EXPECT_TRUE(comms::RenderSystem::GetSceneParams()->ApproxEqual(comms::cMat4::Identity, 0));
    comms::RenderSystem::SetSceneParams(saved);
}

// The window area (pixels) of the cell's triangles, and whether every corner
// lies on the kept side of the rectangle (outside it, or inside with Shift).
struct CutResult {
    double area = 0;
    bool keptSideOnly = true;
};
CutResult Remaining(VolumeObject& v, const float rect[4], bool insideKept) {
    CutResult r;
    const VoxelCell* cell = v.FindCell(0, 0, 0);
    if (!cell || !cell->mesh) return r;
    const CellMesh& m = *cell->mesh;
    for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
        cVec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const float* q = m.vertices[m.indices[t + k]].position;
            p[k] = cVec3(q[0], q[1], q[2]);
            TransformPoint(v.volumeToWorld, p[k]);
            paint::WorldToScreen(p[k]);
            const float tol = 0.05f;
            const bool inside = p[k].x > rect[0] + tol && p[k].x < rect[0] + rect[2] - tol && p[k].y > rect[1] + tol &&
                                p[k].y < rect[1] + rect[3] - tol;
            const bool outside = p[k].x < rect[0] - tol || p[k].x > rect[0] + rect[2] + tol ||
                                 p[k].y < rect[1] - tol || p[k].y > rect[1] + rect[3] + tol;
            if (insideKept ? outside : inside) r.keptSideOnly = false;
        }
        r.area += 0.5 * std::fabs(double((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)));
    }
    return r;
}

TEST_F(AreaScene, RectangleCutKeepsTheRightSideMirroredOrNotAndWithShift) {
    // The quad covers window 59.4 .. 65.6 (x) by 34.4 .. 40.6 (y), 39.1 px²;
    // the rectangle takes 5.6 x 2.6 px² of it. Mirrored in x the quad lies at
    // window 34.4 .. 40.6 and the rectangle is mirrored with it.
    struct Case {
        bool mirrored, shift;
        double area;
    } cases[] = {{false, false, 24.3}, {true, false, 24.3}, {false, true, 14.8}, {true, true, 14.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirrored " << c.mirrored << " shift " << c.shift);
        comms::RandomSeed(7);
        VolumeObject* v = QuadVolume();
        if (c.mirrored) v->SetTransform(comms::cMat4::Scaling(cVec3(-1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
        const float rect[4] = {c.mirrored ? 32.0f : 60.0f, 29, 8, 8};
        Rect(rect[0], rect[1], rect[2], rect[3]);
        BrushShiftFlag = c.shift;
        SetScreenAreaFieldMatrix(v->volumeToWorld);
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(CutSurfaceCells(*v));
        EXPECT_TRUE(answers.asked.empty());
        BrushShiftFlag = false;
        const CutResult r = Remaining(*v, rect, c.shift);
        EXPECT_NEAR(r.area, c.area, 1.5);
        EXPECT_TRUE(r.keptSideOnly);
    }
}

// A closed cube (volume 2 .. 6, facing out) in cell 0 of a volume at 1/16
// scale: window 56.25 .. 68.75 across, 31.25 .. 43.75 down.
VolumeObject* CubeVolume() {
    VolumeObject* v = SurfaceScene::NewSurfaceVolume();
    v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
    CellMesh& m = SurfaceScene::MeshAt(*v, 0, 0, 0);
    for (int i = 0; i < 8; ++i) SurfaceScene::Vertex(m, i & 1 ? 6.0f : 2.0f, i & 2 ? 6.0f : 2.0f, i & 4 ? 6.0f : 2.0f);
    const int quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& q : quads) {
        SurfaceScene::Triangle(m, q[0], q[1], q[2]);
        SurfaceScene::Triangle(m, q[0], q[2], q[3]);
    }
    v->FindCell(0, 0, 0)->UpdateMeshBounds(m.vertices);
    return v;
}

// The enclosed volume of the cells' triangles (positive when they face
// out), and whether every edge joins exactly two triangles running it in
// opposite directions (positions to 1/1000).
struct Closure {
    double volume = 0;
    bool closed = true;
    float minX = 1e30f, maxX = -1e30f;
};
Closure ClosureOf(VolumeObject& v) {
    Closure c;
    std::map<std::array<long, 6>, int> directed;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        const CellMesh& m = *cell->mesh;
        for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
            cVec3 p[3];
            for (int k = 0; k < 3; ++k) {
                const float* q = m.vertices[m.indices[t + k]].position;
                p[k] = cVec3(q[0], q[1], q[2]);
                c.minX = std::fmin(c.minX, q[0]);
                c.maxX = std::fmax(c.maxX, q[0]);
            }
            c.volume += double(p[0].Dot(cVec3::Cross(p[1], p[2]))) / 6.0;
            for (int k = 0; k < 3; ++k) {
                const cVec3 &a = p[k], &b = p[(k + 1) % 3];
                ++directed[{std::lround(a.x * 1000), std::lround(a.y * 1000), std::lround(a.z * 1000),
                            std::lround(b.x * 1000), std::lround(b.y * 1000), std::lround(b.z * 1000)}];
            }
        }
    });
    for (const auto& [e, n] : directed) {
        const std::array<long, 6> back{e[3], e[4], e[5], e[0], e[1], e[2]};
        const auto other = directed.find(back);
        if (n != 1 || other == directed.end() || other->second != 1) c.closed = false;
    }
    return c;
}

TEST_F(AreaScene, RectangleCutOfAClosedSurfaceLeavesItClosed) {
    // The rectangle takes the cube's half above volume x 4, or with Shift
    // keeps only that half; mirrored in x, the cube and the rectangle lie on
    // the window's left.
    struct Case {
        bool mirrored, shift;
        float minX, maxX;
    } cases[] = {{false, false, 2, 4}, {false, true, 4, 6}, {true, false, 2, 4}, {true, true, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mirrored " << c.mirrored << " shift " << c.shift);
        comms::RandomSeed(3);
        VolumeObject* v = CubeVolume();
        if (c.mirrored) v->SetTransform(comms::cMat4::Scaling(cVec3(-1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
        ASSERT_NEAR(ClosureOf(*v).volume, 64, 1e-3);
        Rect(c.mirrored ? 17.5f : 62.5f, 20, 20, 40);
        BrushShiftFlag = c.shift;
        SetScreenAreaFieldMatrix(v->volumeToWorld);
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(CutSurfaceCells(*v));
        BrushShiftFlag = false;
        EXPECT_TRUE(answers.asked.empty());
        const Closure after = ClosureOf(*v);
        EXPECT_TRUE(after.closed);
        EXPECT_NEAR(after.volume, 32, 0.5);
        EXPECT_NEAR(after.minX, c.minX, 0.05f);
        EXPECT_NEAR(after.maxX, c.maxX, 0.05f);
    }
}

TEST_F(AreaScene, UndoOfARectangleCutBringsTheSurfaceBack) {
    scene::RegisterUndoMakers();
    comms::RandomSeed(3);
    VolumeObject* v = CubeVolume();
    v->volumeId = 7;
    AddBranch(&VoxLayerTree, v)->VobID = 7;
    CurrentVolume = CurrentVolumeAlt = v;
    ASSERT_NEAR(ClosureOf(*v).volume, 64, 1e-3);
    Rect(62.5f, 20, 20, 40);
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(CutSurfaceCells(*v));
    ASSERT_NEAR(ClosureOf(*v).volume, 32, 0.5);
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    scene::UndoStep();
    const Closure back = ClosureOf(*v);
    EXPECT_TRUE(back.closed);
    EXPECT_NEAR(back.volume, 64, 1e-3);
    scene::FreeUndoMakers();
}

// The same on a ball made from samples and polygonised, then switched to
// surface mode: the cut takes every triangle of the cells right of the
// ball's middle (none keeps a triangle of its own until the result is put
// back), and the undo puts every cell's mesh back, also through the refresh
// the next frame runs. Positions and corners come back byte for byte; the
// undo step hands normals back at unit length.
TEST_F(AreaScene, UndoOfARectangleCutOnABallFromSamplesBringsEveryCellBack) {
    scene::RegisterUndoMakers();
    comms::RandomSeed(3);
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
    v->volumeId = 7;
    AddBranch(&VoxLayerTree, v)->VobID = 7;
    CurrentVolume = CurrentVolumeAlt = v;
    PolygoniseField(*v, -2, 1, Ball(0.3f, -0.2f, 0.1f, 5.5f));
    BuildOctree(*v);
    struct Cell {
        std::vector<float> positions, normals;
        std::vector<uint16_t> indices;
    };
    auto meshes = [&] {
        std::map<std::array<int32_t, 3>, Cell> out;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            if (!c->mesh || c->mesh->indices.Count() == 0) return;
            Cell& cell = out[{x, y, z}];
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const CellVertex& p = c->mesh->vertices[i];
                cell.positions.insert(cell.positions.end(), p.position, p.position + 3);
                cell.normals.insert(cell.normals.end(), p.normal, p.normal + 3);
            }
            cell.indices.assign(c->mesh->indices.Data(), c->mesh->indices.Data() + c->mesh->indices.Count());
        });
        return out;
    };
    auto expectBack = [](const std::map<std::array<int32_t, 3>, Cell>& now,
                         const std::map<std::array<int32_t, 3>, Cell>& was) {
        ASSERT_EQ(now.size(), was.size());
        for (const auto& [key, cell] : was) {
            const auto found = now.find(key);
            ASSERT_NE(found, now.end()) << key[0] << " " << key[1] << " " << key[2];
            const Cell& back = found->second;
            EXPECT_EQ(std::memcmp(back.positions.data(), cell.positions.data(),
                                  std::min(back.positions.size(), cell.positions.size()) * 4),
                      0);
            EXPECT_EQ(back.positions.size(), cell.positions.size());
            EXPECT_EQ(back.indices, cell.indices) << key[0] << " " << key[1] << " " << key[2];
            for (size_t i = 0; i < std::min(back.normals.size(), cell.normals.size()); ++i)
                ASSERT_NEAR(back.normals[i], cell.normals[i], 1e-5f);
        }
    };
    const auto before = meshes();
    ASSERT_EQ(before.size(), 8u);
    const double whole = ClosureOf(*v).volume;
    ASSERT_GT(whole, 500);
    v->surfaceMode = 1;  // the layer's surface switch
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));  // the ball's own step

    Rect(55, 20, 30, 60);  // the right part of the ball
    SetScreenAreaFieldMatrix(v->volumeToWorld);
    testing_support::ModalAnswers answers({1});
    ASSERT_TRUE(CutSurfaceCells(*v));
    const Closure cut = ClosureOf(*v);
    EXPECT_TRUE(cut.closed);
    ASSERT_LT(cut.volume, whole * 0.9);
    // The frame after the cut: its refresh, then the undo step.
    v->RefreshSurface(false);
    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));

    scene::UndoStep();
    expectBack(meshes(), before);
    v->RefreshSurface(false);
    expectBack(meshes(), before);
    const Closure back = ClosureOf(*v);
    EXPECT_TRUE(back.closed);
    EXPECT_NEAR(back.volume, whole, 1e-3);
    // The redo cuts it again.
    scene::RedoStep();
    v->RefreshSurface(false);
    const Closure again = ClosureOf(*v);
    EXPECT_TRUE(again.closed);
    EXPECT_NEAR(again.volume, cut.volume, 1e-3);
    scene::FreeUndoMakers();
}

// ---- the voxel area dab

uint16_t LatticeSample(VolumeObject& v, int x, int y, int z) {
    SampleCache cache;
    return v.GetLatticeSample(x, y, z, cache, false);
}

class AreaDabScene : public AreaScene {
protected:
    float radius = 0;
    void SetUp() override {
        AreaScene::SetUp();
        radius = paint::PenRadius;
        paint::PenRadius = 0.25f;  // 4 lattice units on each side of the point
        paint::SymmetryFlags = 0;
        paint::SymmetryMode = 0;
        paint::SymmetryCentre.Set(0, 0, 0);
        CarveFlag = false;
    }
    void TearDown() override {
        paint::PenRadius = radius;
        paint::SymmetryFlags = 0;
        CarveFlag = false;
        AreaRect.Free();
        AreaOutline.Free();
        CurrentVolumeAlt = nullptr;
        AreaScene::TearDown();
    }
    // The area: 6 pixels (1.9 lattice units) around the window point of
    // lattice (8, 8) of a volume at 1/16 scale.
    static void AreaAroundLattice8() {
        Rect(69, 19, 12, 12);
        AreaRect.Free();
        AreaRect.Allocate(69, 19, 12, 12, 1.0f);
    }
};

TEST_F(AreaDabScene, AreaDabFillsTheAreaToThePenDepthAndCarvesItBack) {
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
    AddBranch(&VoxLayerTree, v);
    AreaAroundLattice8();
    ApplyAreaDab(*v, cVec3(8, 8, 8), cVec3(0, 0, 1));
    struct Case {
        int x, y, z;
        bool filled;
    } cases[] = {{8, 8, 8, true},  {8, 8, 11, true},  {8, 8, 5, true},  {9, 7, 8, true},
                 {8, 8, 14, false}, {8, 8, 2, false}, {12, 8, 8, false}, {8, 3, 8, false}};
    for (const Case& c : cases)
        EXPECT_EQ(LatticeSample(*v, c.x, c.y, c.z) >= 0x8000, c.filled) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(v->changedMark, 1);
    // The carve takes the same prism away again.
    CarveFlag = true;
    ApplyAreaDab(*v, cVec3(8, 8, 8), cVec3(0, 0, 1));
    for (const Case& c : cases) EXPECT_LT(LatticeSample(*v, c.x, c.y, c.z), 0x8000) << c.x << " " << c.y << " " << c.z;
}

TEST_F(AreaDabScene, ToolDabOfAnAreaStrokeFillsTheAreaAtThePickPoint) {
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
    AddBranch(&VoxLayerTree, v);
    CurrentVolume = CurrentVolumeAlt = v;
    CurrentVoxMode = 0;
    // The camera (at the origin without one) looks at lattice (8, 8, 8)
    // along the diagonal: the prism's depth runs along it.
    ToolPickPoint.Set(0.5f, 0.5f, 0.5f);
    Rect(69, 19, 12, 12);  // the stroke's shape; the dab rebuilds the area buffers
    EXPECT_EQ(GetVoxelTool().AreaDab(69, 19, 12, 12), 1);
    EXPECT_GE(LatticeSample(*v, 8, 8, 8), 0x8000);
    EXPECT_GE(LatticeSample(*v, 8, 8, 14), 0x8000);  // 3.5 along the view
    EXPECT_LT(LatticeSample(*v, 8, 8, 16), 0x8000);  // 4.6 along the view
    EXPECT_EQ(LatticeSample(*v, 14, 8, 8), 0);       // outside the area
    ToolPickPoint.Set(0, 0, 0);
}

TEST_F(AreaDabScene, AreaDabWithoutAnAreaOrWithSymmetry) {
    VolumeObject* v = NewVolume();
    v->SetTransform(comms::cMat4::Scaling(cVec3(1 / 16.0f, 1 / 16.0f, 1 / 16.0f)));
    AddBranch(&VoxLayerTree, v);
    ApplyAreaDab(*v, cVec3(8, 8, 8), cVec3(0, 0, 1));  // no area: nothing
    EXPECT_EQ(LatticeSample(*v, 8, 8, 8), 0);
    // Mirrored in x about the origin the copy fills the mirrored place.
    AreaAroundLattice8();
    paint::SymmetryFlags = 1;
    ApplyAreaDab(*v, cVec3(8, 8, 8), cVec3(0, 0, 1));
    EXPECT_GE(LatticeSample(*v, 8, 8, 8), 0x8000);
    EXPECT_GE(LatticeSample(*v, -8, 8, 8), 0x8000);
    EXPECT_GE(LatticeSample(*v, -8, 8, 11), 0x8000);
    EXPECT_EQ(LatticeSample(*v, -8, 8, 14), 0);
    EXPECT_EQ(LatticeSample(*v, 0, 8, 8), 0);
}

// ---- the extensions

class AreaExtensions : public AreaScene {
protected:
    void SetUp() override {
        AreaScene::SetUp();
        RegisterCutterExtensions();
    }
    static VoxelExtension* Named(const char* name) {
        for (int i = 0; i < VoxelExtensionCount(); ++i)
            if (std::strcmp(VoxelExtensionAt(i)->GetName(), name) == 0) return VoxelExtensionAt(i);
        return nullptr;
    }
};

TEST_F(AreaExtensions, NamesAnchorsAndLists) {
    const int count = VoxelExtensionCount();
    RegisterCutterExtensions();  // once only
    EXPECT_EQ(VoxelExtensionCount(), count);
    VoxelExtension* cut = Named("CutOff");
    VoxelExtension* blob = Named("Blob");
    VoxelExtension* hole = Named("CloseHole");
    ASSERT_TRUE(cut && blob && hole);
    EXPECT_EQ(blob->ModeId, cut->ModeId + 1);
    EXPECT_EQ(hole->ModeId, cut->ModeId + 2);
    EXPECT_STREQ(hole->GetHintKey(), "CloseHoleExt_HINT");
    for (VoxelExtension* e : {cut, blob, hole}) {
        EXPECT_EQ(e->VoxelListAnchor(), 4);
        EXPECT_TRUE(e->RequiresAreaStroke());
        EXPECT_FALSE(e->NeedsVertexIds());
        EXPECT_FALSE(e->AvailableInSurfaceMode());
    }
    EXPECT_TRUE(cut->IsBetaTool());
    EXPECT_FALSE(hole->IsBetaTool());
    EXPECT_FALSE(hole->InVoxelList());
    const bool beta = ui::opt::ShowBetaTools;
    ui::opt::ShowBetaTools = false;
    EXPECT_EQ(cut->SurfaceListAnchor(), -4);
    ui::opt::ShowBetaTools = true;
    EXPECT_EQ(hole->SurfaceListAnchor(), -3);
    ui::opt::ShowBetaTools = beta;
    CurrentVolume = nullptr;
    EXPECT_FALSE(hole->InSurfaceList());
    VolumeObject* v = NewSurfaceVolume();
    CurrentVolume = v;
    EXPECT_TRUE(hole->InSurfaceList());
    EXPECT_FALSE(blob->InSurfaceList());
    // "PlaneBased" never takes the pointer.
    Outline.capture = 1;
    PickPlaneKind = 0;
    EXPECT_FALSE(cut->AcceptsPointerInput());
    Outline.capture = 0;
}

TEST_F(AreaExtensions, CutKeepsTheCurrentVolumesAndClearsShift) {
    VolumeObject* v = QuadVolume();
    VolumeObject* other = NewSurfaceVolume();
    CurrentVolumeAlt = other;
    Rect(0, 0, 10, 10);
    ASSERT_TRUE(Named("CutOff")->ApplyCut(0, 0, 10, 10));
    EXPECT_EQ(CurrentVolume, v);
    EXPECT_EQ(CurrentVolumeAlt, other);
    EXPECT_FALSE(BrushShiftFlag);
    ASSERT_TRUE(Named("CloseHole")->ApplyCut(0, 0, 10, 10));
    EXPECT_EQ(CurrentVolume, v);
    EXPECT_EQ(CurrentVolumeAlt, other);
}

TEST_F(AreaExtensions, AnAreaOfFewerThanThreePointsChangesNothing) {
    VolumeObject* v = QuadVolume();
    const std::vector<uint8_t> before = Bytes(*v->FindCell(0, 0, 0)->mesh);
    paint::ShapeMode = paint::kShapeLasso;
    for (int points : {0, 1, 2}) {
        paint::StrokePointList.NValues = 0;
        for (int i = 0; i < points; ++i) {
            paint::StrokePoint p{};
            p.pt2D[0] = 60.0f + 8.0f * float(i), p.pt2D[1] = 30.0f;  // over the quad
            paint::StrokePointList.Add(p);
        }
        testing_support::ModalAnswers answers({1});
        for (const char* name : {"CutOff", "CloseHole"}) ASSERT_TRUE(Named(name)->ApplyCut(55, 25, 15, 15)) << name;
        EXPECT_TRUE(answers.asked.empty()) << points;  // no "BooleanFailure" for an empty area
        ASSERT_NE(v->FindCell(0, 0, 0)->mesh, nullptr);
        EXPECT_EQ(Bytes(*v->FindCell(0, 0, 0)->mesh), before) << points;
    }
    paint::StrokePointList.Free();
}

// ---- paint on voxel surfaces

float gPaintedColour = 0;
// A texel operation that paints the sample red and freezes it a little.
// In the direct mode it paints what lies within the radius of the pen.
float PaintRed(float, void* context, float radius, float) {
    auto* t = static_cast<paint::TexelTarget*>(context);
    if (paint::Stroke.DirectPoints && !(t->Position.Distance(paint::Stroke.CurPoint) < radius)) return 0;
    t->Current->Colour = 0xFFFF0000u;
    t->Tile->Freeze = 1000;
    gPaintedColour += 1;
    return 1;
}

class VoxelPaint : public AreaScene {
protected:
    int layer = 0;
    decltype(paint::Stroke) stroke;  // the stroke state the dab tests move
    void SetUp() override {
        AreaScene::SetUp();
        scene::AppScene.Clear(false);
        paint::AddLayer(scene::AppScene, true, -1, -1);
        layer = paint::AddLayer(scene::AppScene, true, -1, -1);  // a paint layer, not the base
        gPaintedColour = 0;
        stroke = paint::Stroke;
    }
    void TearDown() override {
        paint::Stroke = stroke;
        scene::AppScene.Clear(false);
        VisibleInstances.Free();
        AreaScene::TearDown();
    }
    static void ShowAll() {
        VisibleInstances.Free();
        VoxLayerTree.CollectInstances(VisibleInstances, true, false);
    }
};

TEST_F(VoxelPaint, DabPaintsTheVerticesUnderThePen) {
    VolumeObject* v = QuadVolume();
    v->surfaceMode = 0;
    ShowAll();
    paint::Stroke.CurPoint = paint::Stroke.PrevPoint = cVec3(3 / 16.0f, 3 / 16.0f, 4 / 16.0f);  // on vertex 0
    paint::Stroke.Radius = paint::Stroke.PrevRadius = 0.05f;  // reaches vertex 0 only
    paint::Stroke.DirectPoints = true;
    ApplyDabToVoxelSurfaces(PaintRed);
    paint::Stroke.DirectPoints = false;
    EXPECT_EQ(v->surfaceMode, 1);  // switched to surface mode first
    CellMesh& m = *v->FindCell(0, 0, 0)->mesh;
    CellMeshLayer* l = m.FindLayer(layer);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Colors[0], 0xFFFF0000u);
    EXPECT_EQ(l->Colors[1], 0u);
    EXPECT_EQ(m.layers[0].Colors[0], 0xFFFF0000u);  // the displayed colours follow
    EXPECT_EQ(m.vertices[0].freeze, 1000);
    EXPECT_NEAR(Length(m.vertices[0].normal), 1.0f + 1000 / 65535.0f, 1e-4f);
    EXPECT_EQ(gPaintedColour, 1.0f);
}

// A whole-object fill of the paint room paints every vertex of the chosen
// volume (its index in the volume list), or of every volume with -1.
TEST_F(VoxelPaint, WholeObjectFillPaintsEveryVertexOfTheChosenVolumes) {
    VolumeObject* first = QuadVolume();
    VolumeObject* second = QuadVolume();
    first->surfaceMode = 0;
    const auto red = [&](VolumeObject* v) {
        CellMeshLayer* l = v->FindCell(0, 0, 0)->mesh->FindLayer(layer);
        int n = 0;
        if (l)
            for (int i = 0; i < l->Colors.Count(); ++i) n += l->Colors[i] == 0xFFFF0000u;
        return n;
    };
    ApplyOperationToVoxelObjects(PaintRed, 1);
    EXPECT_EQ(red(first), 0);
    EXPECT_EQ(red(second), 4);
    EXPECT_EQ(first->surfaceMode, 0);
    ApplyOperationToVoxelObjects(PaintRed, -1);
    EXPECT_EQ(red(first), 4);
    EXPECT_EQ(first->surfaceMode, 1);  // switched to surface mode first
    // Below -1 no volume takes part.
    gPaintedColour = 0;
    ApplyOperationToVoxelObjects(PaintRed, -2);
    EXPECT_EQ(gPaintedColour, 0.0f);
}

TEST_F(VoxelPaint, HideAndUnhideUnderThePen) {
    VolumeObject* v = QuadVolume();
    ShowAll();
    paint::ShapeMode = 0;
    VoxelPickPoint = cVec3(3 / 16.0f, 3 / 16.0f, 4 / 16.0f);
    const float radius = ui::opt::GeneralPen.PenRadius;
    ui::opt::GeneralPen.PenRadius = 0.05f;
    EXPECT_EQ(HideOnVoxelSurfaces(false), 1);
    CellMesh& m = *v->FindCell(0, 0, 0)->mesh;
    EXPECT_EQ(m.vertices[0].freeze, 1);
    EXPECT_EQ(HideOnVoxelSurfaces(false), 0);  // hidden already
    EXPECT_EQ(HideOnVoxelSurfaces(true), 1);
    EXPECT_EQ(m.vertices[0].freeze, 0);
    ui::opt::GeneralPen.PenRadius = radius;
}

TEST_F(VoxelPaint, AreaPaintsTheVerticesInsideTheShape) {
    VolumeObject* v = QuadVolume();
    ShowAll();
    // Window x of volume x 3 is 59.4, of x 5 60.0 + 5 x 0.0 ... 65.6: take x 3 only.
    Rect(55, 0, 6, 100);
    ApplyAreaToVoxelSurfaces(PaintRed, 0, 0, 100, 100, 0);
    CellMesh& m = *v->FindCell(0, 0, 0)->mesh;
    CellMeshLayer* l = m.FindLayer(layer);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Colors[0], 0xFFFF0000u);  // (3, 3)
    EXPECT_EQ(l->Colors[3], 0xFFFF0000u);  // (3, 5)
    EXPECT_EQ(l->Colors[1], 0u);           // (5, 3)
    // A rectangle that misses the cell's screen box changes nothing.
    l->Colors[0] = 0;
    ApplyAreaToVoxelSurfaces(PaintRed, 0, 0, 10, 10, 0);
    EXPECT_EQ(l->Colors[0], 0u);
}

}  // namespace
}  // namespace voxel::testing
