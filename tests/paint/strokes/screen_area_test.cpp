#include "paint/strokes/screen_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
using paint::Rect;

struct Call {
    int face, column, row;
    float localX, radius, weight;
    cVec3 signs;
    float viewX, viewY;
    cVec3 reference{0, 0, 0};
};
std::vector<Call> g_calls;
float g_result = 1.0f;

float RecordPoint(float, void* record, float radius, float weight) {
    const auto* t = static_cast<const paint::PaintTarget*>(record);
    g_calls.push_back({t->Face, t->Column, t->Row, t->PenX, radius, weight, paint::Stroke.MirrorSigns, t->PixelX,
                       t->PixelY, t->ReferencePoint});
    return g_result;
}
float RecordTexel(float, void* record, float radius, float weight) {
    const auto* t = static_cast<const paint::TexelTarget*>(record);
    g_calls.push_back({t->Face, t->PixelX, t->PixelY, t->PenX, radius, weight, paint::Stroke.MirrorSigns, t->ViewX,
                       t->ViewY});
    return g_result;
}
// Registered with no texel counterpart.
float PointOnly(float s, void* r, float radius, float weight) { return RecordPoint(s, r, radius, weight); }

// A 3 x 3 grid of unit quads with 2 x 2 micro-vertices each, one layer,
// seen from above: the world point (x, y) lands on window pixel (10x, 10y),
// so face (column q, row r) covers the window square [10q, 10q + 10] x
// [10r, 10r + 10]; face f = 3r + q, vertex (x, y) = 4y + x.
class ScreenArea : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        paint::DabFaceSet.ClearLists();
        paint::DabFaceSet.DisplacedVertices.Clear();
        g_calls.clear();
        g_result = 1.0f;
        MakeGrid(3);
        paint::Stroke.Scene = &s;
        paint::Stroke.Pick = &s.PenHit;
        paint::Stroke.ViewDir = cVec3(0, 0, -1);
        paint::Stroke.Radius = paint::Stroke.PrevRadius = 2;
        projection.viewProjection = comms::cMat4::Identity;
        projection.viewProjection.At(0, 0) = 0.2f;
        projection.viewProjection.At(3, 0) = -1;
        projection.viewProjection.At(1, 1) = -0.2f;
        projection.viewProjection.At(3, 1) = 1;
        projection.width = projection.height = 100;
        paint::SetScreenProjectionOverride(&projection);
        savedIgnore = paint::IgnoreBackfaces;
        paint::IgnoreBackfaces = false;
    }
    // n x n unit quads of 2 x 2 micro-vertices with one layer.
    void MakeGrid(int n) {
        scene_testing::BuildPatchedGrid(s, n, 2, 2);
        s.DisplayScale = 1;
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = 0;
        s.Layers.Add(layer);
        s.RebuildLayerIndex();
    }
    void TearDown() override {
        paint::IgnoreBackfaces = savedIgnore;
        paint::SymmetryFlags = 0;
        paint::SetScreenProjectionOverride(nullptr);
        paint::DabFaceSet.ClearLists();
        paint::DabFaceSet.DisplacedVertices.Clear();
        paint::ResetStrokeState();
        scene::CurrentPaintScene = &scene::AppScene;
    }
    std::set<int> Faces() const {
        const auto& l = paint::DabFaceSet.Faces;
        return std::set<int>(l.Values, l.Values + l.NValues);
    }
    std::set<int> Inner() const {
        const auto& l = paint::DabFaceSet.InnerVertices;
        return std::set<int>(l.Values, l.Values + l.NValues);
    }
    std::set<int> Vertices() const {
        std::set<int> out;
        for (const paint::DabVertex& d : paint::DabFaceSet.Vertices)
            EXPECT_TRUE(out.insert(d.Vertex).second) << "vertex " << d.Vertex << " listed twice";
        return out;
    }
    // A triangle over the edge between vertices a and b, lifted to z = 1.
    void AddFinOnEdge(int a, int b) {
        scene::SceneVertex v{};
        v.Position = (s.Vertices[a].Position + s.Vertices[b].Position) * 0.5f + cVec3(0, 0.2f, 1);
        v.Weight = 1;
        const int top = s.Vertices.Add(v);
        const int face = s.Faces.NValues;
        int first = -1;
        for (int vertex : {a, b, top}) {
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(vertex);
            const int ci = s.Corners.Add(c);
            if (first < 0) first = ci;
            s.FaceCorners.Add(face, ci);
        }
        s.FaceCorners.Add(face, first);
        s.Faces.Add(scene::FacePatch());
        scene_testing::FileFaceInCells(s, face, s.CellSize);
    }
    // Files every face in the 64 x 64 UV cells that its UV box covers and
    // shows texture set 0.
    void FileUVCells() {
        for (int f = 0; f < s.Faces.NValues; ++f) {
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            UniHash<int, int>::Iterator it;
            s.FaceCorners.BeginKey(f, it);
            while (const int* c = s.FaceCorners.NextValue(it)) {
                lo[0] = std::min(lo[0], s.Corners[*c].U), hi[0] = std::max(hi[0], s.Corners[*c].U);
                lo[1] = std::min(lo[1], s.Corners[*c].V), hi[1] = std::max(hi[1], s.Corners[*c].V);
            }
            for (int y = int(lo[1] * 64); y <= std::min(63, int(hi[1] * 64)); ++y)
                for (int x = int(lo[0] * 64); x <= std::min(63, int(hi[0] * 64)); ++x)
                    s.UVGridFaces.Add(UniKey2{uint32_t(x), uint32_t(y)}, f);
        }
        s.ActiveTextureSet = 0;
    }

    scene::PaintScene s;
    paint::ScreenProjection projection;
    bool savedIgnore = false;
};

TEST_F(ScreenArea, CollectsSharedVerticesOnceAndSplitsInnerFromBorder) {
    struct Case {
        Rect rect;
        std::set<int> faces, inner;
        size_t vertices;
    };
    const Case cases[] = {
        {{0, 0, 30, 30}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 9, 10}, 16},
        // The faces next to the 2 x 2 block are not collected: the block's
        // edge vertices are border vertices.
        {{2, 2, 13, 13}, {0, 1, 3, 4}, {5}, 9},
        // Face 1 begins at x = 10 and is collected by touching alone.
        {{0, 0, 10, 5}, {0, 1}, {}, 6},
    };
    for (const Case& c : cases) {
        paint::CollectFacesInRect(c.rect);
        EXPECT_EQ(Faces(), c.faces) << c.rect.x;
        EXPECT_EQ(Inner(), c.inner) << c.rect.x;
        EXPECT_EQ(Vertices().size(), c.vertices) << c.rect.x;
        EXPECT_EQ(size_t(paint::DabFaceSet.Faces.NValues), c.faces.size());
    }
    // Positions and normals come with the vertices.
    for (const paint::DabVertex& d : paint::DabFaceSet.Vertices) {
        EXPECT_EQ(d.Position, s.Vertices[d.Vertex].Position);
        EXPECT_EQ(d.Distance, 0.0f);
    }
}

TEST_F(ScreenArea, NonManifoldEdgesAndHiddenFacesIn3D) {
    AddFinOnEdge(5, 6);  // a third face on the edge between faces 1 and 4
    s.Faces[8].Visible = 0;
    paint::CollectFacesInRect({0, 0, 30, 30});
    EXPECT_EQ(Faces(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    // 5 and 6 lie on the three-face edge, 10 next to the hidden face.
    EXPECT_EQ(Inner(), (std::set<int>{9}));
    EXPECT_EQ(Vertices().size(), 16u);  // the fin's top in, the hidden face's corner (3, 3) out
}

TEST_F(ScreenArea, BadRectanglesAndEmptyScenesCollectNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Rect bad[] = {{nan, 0, 10, 10}, {0, 0, inf, 10}, {0, 0, -5, 10}, {30, 30, 10, -40}, {200, 200, 5, 5}};
    for (const Rect& r : bad) {
        paint::CollectFacesInRect({0, 0, 30, 30});
        paint::CollectFacesInRect(r);
        EXPECT_EQ(paint::DabFaceSet.Faces.NValues, 0);
        EXPECT_EQ(paint::DabFaceSet.Vertices.NValues, 0);
        EXPECT_EQ(paint::DabFaceSet.InnerVertices.NValues, 0);
    }
    scene::PaintScene empty;
    paint::Stroke.Scene = &empty;
    paint::CollectFacesInRect({0, 0, 30, 30});
    EXPECT_EQ(paint::DabFaceSet.Faces.NValues, 0);
    paint::CollectFacesInUVRect({0, 0, 1, 1});
    EXPECT_EQ(paint::DabFaceSet.Faces.NValues, 0);
}

TEST_F(ScreenArea, TextureViewCollectsByTextureSetAndWrapsOneTile) {
    FileUVCells();
    s.Faces[4].Visible = 0;   // hidden faces count in the texture view
    s.Faces[8].TextureSet = 1;  // another texture is not shown
    s.PenHit.TextureHit = 1;    // CollectFacesInRect hands over
    // The view's points are texture coordinates while the view is absent.
    paint::CollectFacesInRect({0, 0, 1, 1});
    EXPECT_EQ(Faces(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Vertices().size(), 15u);  // not the corner (3, 3) of face 8
    // One whole tile to the right: the faces of the first column, each once
    // although the rectangle is wider than the 64 cells.
    paint::CollectFacesInUVRect({1.0f, 0.0f, 0.1f, 0.5f});
    EXPECT_EQ(Faces(), (std::set<int>{0, 3}));
    paint::CollectFacesInUVRect({-3.0f, 0.0f, 5.0f, 0.1f});
    EXPECT_EQ(Faces(), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(paint::DabFaceSet.Faces.NValues, 3);
    for (const scene::FacePatch& f : s.Faces) EXPECT_EQ(f.Flags, 0);
}

TEST_F(ScreenArea, RectangleTests) {
    struct Case {
        Rect a, b;
        float px, py;
        bool meets;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, {1, 1, 1, 1}, 0, 0, true},        // corners touching
        {{0, 0, 1, 1}, {1.01f, 0, 1, 1}, 0, 0, false},
        {{0.1f, 0.1f, 0.1f, 0.1f}, {1.1f, 0.1f, 0.1f, 0.1f}, 1, 1, true},  // one period away
        {{0.1f, 0.1f, 0.1f, 0.1f}, {-2.9f, 3.1f, 0.1f, 0.1f}, 1, 1, true},
        {{0.1f, 0.1f, 0.1f, 0.1f}, {1.6f, 0.1f, 0.1f, 0.1f}, 1, 1, false},
        {{0.1f, 0.1f, 0.1f, 0.1f}, {1.1f, 0.1f, 0.1f, 0.1f}, 0, 0, false},  // no period: not moved
        {{0, 0, 16, 16}, {1020, 0, 8, 8}, 1024, 512, true},  // texel squares wrap too
    };
    for (const Case& c : cases)
        EXPECT_EQ(paint::RectMeetsWrapped(c.a, c.b, c.px, c.py), c.meets) << c.a.x << " " << c.b.x;
    EXPECT_TRUE(paint::CellBoxMeetsRect({0, 0, 10, 10}, cVec3(1, 1, 0), cVec3(2, 2, 0), 1.0f));
    EXPECT_FALSE(paint::CellBoxMeetsRect({0, 0, 5, 5}, cVec3(1, 1, 0), cVec3(2, 2, 0), 1.0f));
    EXPECT_TRUE(paint::CellBoxMeetsRect({0, 0, 6, 6}, cVec3(1, 1, 0), cVec3(2, 2, 0), 0.5f));
}

TEST_F(ScreenArea, FacingWeight) {
    const struct {
        float dot, weight;
    } cases[] = {{0.0f, 0.0f}, {0.3f, 0.0f}, {-0.1f, 0.4f}, {-0.25f, 1.0f}, {-1.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(paint::FacingWeight(cVec3(0, 0, c.dot), cVec3(0, 0, 1)), c.weight, 1e-6f) << c.dot;
}

TEST_F(ScreenArea, ThousandsOfDisplacedVerticesKeepShortChains) {
    // 60 x 60 quads in the same window: 3721 vertices under one dab.
    s.Clear(true);
    MakeGrid(60);
    projection.viewProjection.At(0, 0) = 2.0f / 60;
    projection.viewProjection.At(1, 1) = -2.0f / 60;
    paint::CollectFacesInRect({0, 0, 100, 100});
    ASSERT_EQ(paint::DabFaceSet.Faces.NValues, 3600);
    paint::ApplyDabPass(RecordPoint, {0, 0, 100, 100}, 0, true);
    const auto& moved = paint::DabFaceSet.DisplacedVertices;
    ASSERT_EQ(moved.NodesInUse(), 61 * 61);
    EXPECT_LE(moved.NodesInUse(), 3 * int64_t(moved.BucketCount()));
    for (int v = 0; v < 61 * 61; ++v) ASSERT_NE(moved.Get(v), nullptr) << v;
}

TEST_F(ScreenArea, MicroVertexPassWeighsFacingAndCountsFreeze) {
    s.Faces[0].MicroVertices[0].Normal = cVec3(0, 0.995f, 0.1f);  // n.v = -0.1
    s.Faces[0].MicroVertices[1].Normal = cVec3(1, 0, 0);          // edge-on
    for (int i = 0; i < 4; ++i) s.Faces[1].MicroVertices[i].Freeze = 1;
    s.Faces[2].MicroVertices[0].Freeze = 1;
    s.Faces[3].Paintable = 0;
    paint::IgnoreBackfaces = true;
    paint::CollectFacesInRect({0, 0, 30, 30});
    paint::ApplyDabPass(RecordPoint, {0, 0, 30, 30}, 0, true);
    // 9 faces x 4 micro-vertices, less the locked face and the edge-on point.
    EXPECT_EQ(g_calls.size(), 31u);
    EXPECT_EQ(g_calls[0].face, 0);
    EXPECT_NEAR(g_calls[0].weight, 0.4f * 2, 1e-5f);  // radius x facing weight
    EXPECT_EQ(g_calls[1].column, 0);
    EXPECT_EQ(g_calls[1].row, 1);
    EXPECT_FLOAT_EQ(g_calls[1].weight, 2.0f);
    EXPECT_FLOAT_EQ(g_calls[1].localX, 0.0f);  // full coverage: the profile's centre
    EXPECT_EQ(s.Faces[0].FreezeState, 0);
    EXPECT_EQ(s.Faces[1].FreezeState, 2);
    EXPECT_EQ(s.Faces[2].FreezeState, 1);
    EXPECT_FLOAT_EQ(s.Faces[0].Value, 3.0f);
    EXPECT_FLOAT_EQ(s.Faces[3].Value, 0.0f);
    EXPECT_TRUE(paint::Stroke.CullBackfaces);
    for (const scene::SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 0);
    EXPECT_EQ(paint::DabFaceSet.DisplacedVertices.NodesInUse(), 16);

    // Amounts that are not finite or negative leave the totals alone.
    for (float bad : {-5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        g_result = bad;
        paint::ApplyDabPass(RecordPoint, {0, 0, 30, 30}, 0, true);
        EXPECT_FLOAT_EQ(s.Faces[0].Value, 3.0f);
    }
}

// The start position takes the layer's relief off along the normal the
// compositor raised it along (the one before the normal-map layers), not
// along the facing normal; both passes.
TEST_F(ScreenArea, StartPositionTakesTheReliefOffAlongTheEmbossNormal) {
    for (bool textureView : {false, true}) {
        SCOPED_TRACE(textureView);
        g_calls.clear();
        paint::DabFaceSet.DisplacedVertices.Clear();
        scene::LayerMicroVertex* layer = paint::GetCurrentLayerData(s, 0, true)->Data;
        for (int i = 0; i < 4; ++i) {
            scene::PatchMicroVertex& m = s.Faces[0].MicroVertices[i];
            m.Normal = cVec3(0, 0, 1);
            m.BaseNormal = cVec3(0.6f, 0, 0.8f);
            layer[i].Emboss = 0.5f;
        }
        const cVec3 p = s.Faces[0].MicroVertices[0].Position;
        if (textureView) {
            FileUVCells();
            s.PenHit.TextureHit = 1;
            paint::CollectFacesInRect({0, 0, 1, 1});
            paint::ApplyDabPass(RecordPoint, {0, 0, 1, 1}, 0, true);
        } else {
            paint::CollectFacesInRect({0, 0, 30, 30});
            paint::ApplyDabPass(RecordPoint, {0, 0, 30, 30}, 0, true);
        }
        ASSERT_FALSE(g_calls.empty());
        ASSERT_EQ(g_calls[0].face, 0);
        ASSERT_EQ(g_calls[0].column, 0);
        ASSERT_EQ(g_calls[0].row, 0);
        EXPECT_NEAR(g_calls[0].reference.x, p.x - 0.3f, 1e-5f);
        EXPECT_NEAR(g_calls[0].reference.y, p.y, 1e-5f);
        EXPECT_NEAR(g_calls[0].reference.z, p.z - 0.4f, 1e-5f);
    }
}

TEST_F(ScreenArea, TextureViewPassWeighsByCoverageAtTheInterpolatedUV) {
    FileUVCells();
    s.PenHit.TextureHit = 1;
    paint::CollectFacesInRect({0, 0, 1, 1});
    paint::ApplyDabPass(RecordPoint, {0, 0, 1, 1}, 0, true);
    ASSERT_EQ(g_calls.size(), 36u);
    // Face 0 spans UV 0..1/3; micro-vertex (1, 0) sits at (0.75, 0.25) of it.
    EXPECT_NEAR(g_calls[1].viewX, 0.75f / 3, 1e-6f);
    EXPECT_NEAR(g_calls[1].viewY, 0.25f / 3, 1e-6f);
    EXPECT_FLOAT_EQ(g_calls[1].weight, 2.0f);  // radius x coverage
}

TEST_F(ScreenArea, SymmetryPassOrders) {
    // One micro-vertex pass reaches the only face with a grid once.
    for (int f = 0; f < 9; ++f)
        if (f != 4) s.Faces[f].Width = 0;
    struct Case {
        int flags;
        std::vector<int> passes;
    };
    const Case cases[] = {
        {0, {0}}, {2, {0, 2}}, {5, {0, 4, 1, 5}}, {7, {0, 4, 2, 6, 1, 5, 3, 7}}, {8, {0}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        paint::SymmetryFlags = c.flags;
        paint::CollectFacesInRect({0, 0, 30, 30});
        paint::ApplyDabWithSymmetry(RecordPoint, {0, 0, 30, 30}, 0, true);
        std::vector<int> passes;
        for (const Call& k : g_calls)
            if (k.column == 0 && k.row == 0)
                passes.push_back((k.signs.x < 0 ? 1 : 0) + (k.signs.y < 0 ? 2 : 0) + (k.signs.z < 0 ? 4 : 0));
        EXPECT_EQ(passes, c.passes) << "flags " << c.flags;
        EXPECT_EQ(paint::Stroke.MirrorSigns, cVec3(1, 1, 1));
    }
    // A hidden layer: no pass at all, whatever the flags.
    s.Layers[0]->Visible = false;
    for (int flags : {0, 7}) {
        g_calls.clear();
        paint::SymmetryFlags = flags;
        paint::ApplyDabWithSymmetry(RecordPoint, {0, 0, 30, 30}, 0, true);
        EXPECT_TRUE(g_calls.empty());
    }
}

TEST_F(ScreenArea, AreaParamChangesNothing) {
    std::vector<float> values[2];
    for (int k = 0; k < 2; ++k) {
        g_calls.clear();
        paint::CollectFacesInRect({0, 0, 30, 30});
        paint::ApplyDabWithSymmetry(RecordPoint, {0, 0, 30, 30}, float(k), true);
        for (const Call& c : g_calls) values[k].insert(values[k].end(), {c.localX, c.radius, c.weight});
    }
    EXPECT_FALSE(values[0].empty());
    EXPECT_EQ(values[0], values[1]);
}

// ---- texel passes

// Face 0 of the grid keeps its paint in a 1024 x 512 texel grid of render
// target 0 (shown in the 2D view): a 16 x 16 block of texels at (512, 256),
// texel (x, y) at world (x - 512, y - 256) / 16.
class ScreenAreaTexels : public ScreenArea {
protected:
    void SetUp() override {
        ScreenArea::SetUp();
        auto* rt = new scene::MRenderTarget();
        rt->rtSizeX = 1024;
        rt->rtSizeY = 512;
        rt->Grid = new scene::MicroVertexGrid();
        ASSERT_TRUE(rt->Grid->Init(1024, 512));
        rt->Grid->Scene = &s;
        s.RenderTargets.Add(rt);
        grid = rt->Grid;
        for (scene::FacePatch& f : s.Faces) f.RenderTarget = -1;
        scene::FacePatch& f = s.Faces[0];
        f.RenderTarget = 0;
        f.TexelList = scene::FaceTexelList::Alloc(256);
        for (int i = 0; i < 256; ++i) {
            scene::FaceTexel& t = f.TexelList->Texels()[i];
            t.X = int16_t(512 + i % 16);
            t.Y = int16_t(256 + i / 16);
            t.Position[0] = float(i % 16) / 16.0f, t.Position[1] = float(i / 16) / 16.0f, t.Position[2] = 0;
            t.Normal[0] = t.Normal[1] = 0, t.Normal[2] = 1;
        }
        scene::RegisterTexelOperation(RecordPoint, RecordTexel);
    }
    scene::MicroVertexTile* Tile() { return grid->TileAt(32, 16); }
    scene::MicroVertexGrid* grid = nullptr;
};

TEST_F(ScreenAreaTexels, OneClusterPerFaceWithoutATableAndTheFreezeClass) {
    paint::CollectFacesInRect({0, 0, 30, 30});
    ASSERT_EQ(paint::DabFaceSet.Faces[0], 0);
    paint::ApplyDabWithSymmetry(RecordPoint, {0, 0, 30, 30}, 0, true);
    // Only the texels: the first face decides for the whole pass.
    ASSERT_EQ(g_calls.size(), 256u);
    EXPECT_EQ(g_calls[17].column, 513);
    EXPECT_EQ(g_calls[17].row, 257);
    EXPECT_EQ(s.Faces[0].FreezeState, 0);
    EXPECT_FLOAT_EQ(s.Faces[0].Value, 256.0f);
    ASSERT_NE(Tile(), nullptr);
    EXPECT_NE(Tile()->StrokeSnapshot, nullptr);
    EXPECT_EQ(Tile()->Changed, 1);
    for (const scene::SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 0);

    for (scene::GridTexel& t : Tile()->Texels) t.Freeze = 65535;
    paint::ApplyDabPass(RecordPoint, {0, 0, 30, 30}, 0, true);
    EXPECT_EQ(s.Faces[0].FreezeState, 2);

    // Clusters whose projected sphere misses the rectangle are skipped.
    scene::TexelClusterList* clusters = scene::AllocTexelClusters(2);
    clusters->Items()[0] = {0, 128, 32, 16, {0.5f, 0.25f, 0}, 0.3f};
    clusters->Items()[1] = {128, 128, 32, 16, {0.5f, 0.75f, 0}, 0.3f};
    s.Faces[0].TexelList->Groups = clusters;
    g_calls.clear();
    paint::ApplyDabPass(RecordPoint, {0, 0, 10, 1}, 0, true);
    EXPECT_EQ(g_calls.size(), 128u);
    EXPECT_EQ(s.Faces[0].FreezeState, 1);  // half visited
}

TEST_F(ScreenAreaTexels, NoTexelCounterpartPaintsNothing) {
    paint::CollectFacesInRect({0, 0, 30, 30});
    paint::ApplyDabWithSymmetry(PointOnly, {0, 0, 30, 30}, 0, true);
    EXPECT_TRUE(g_calls.empty());
    for (const scene::FacePatch& f : s.Faces) EXPECT_EQ(f.Value, 0.0f);
}

TEST_F(ScreenAreaTexels, DirectTexelPassRefusesAHiddenLayer) {
    paint::CollectFacesInRect({0, 0, 30, 30});
    s.Layers[0]->Visible = false;
    paint::ApplyDabTexelPass(RecordTexel, {0, 0, 30, 30}, 0, true);
    paint::ApplyDabTexelPassUV(RecordTexel, {0, 0, 30, 30}, 0, true);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(ScreenAreaTexels, TextureViewPassCallsEveryTexelWithItsUV) {
    FileUVCells();
    s.PenHit.TextureHit = 1;
    paint::CollectFacesInRect({0, 0, 1, 1});
    ASSERT_GT(paint::DabFaceSet.Faces.NValues, 0);
    ASSERT_EQ(paint::DabFaceSet.Faces[0], 0);
    paint::ApplyDabPass(RecordPoint, {0, 0, 1, 1}, 0, true);
    ASSERT_EQ(g_calls.size(), 256u);
    EXPECT_FLOAT_EQ(g_calls[0].viewX, 0.5f);
    EXPECT_FLOAT_EQ(g_calls[0].viewY, 0.5f);
    EXPECT_FLOAT_EQ(g_calls[0].weight, 2.0f);
    EXPECT_TRUE(paint::Stroke.CullBackfaces);
}

}  // namespace
