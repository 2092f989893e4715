#include "scene/model/uv_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/modal_answers.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/ptex_occupancy.h"
#include "ui/options/option_values.h"
#include "paint/pens/pen_shape.h"

namespace {

using comms::cVec2;

// A small paint model built by hand: vertices, corners and faces.
class UVScene : public ::testing::Test {
protected:
    int Vertex(float x, float y, float z = 0.0f) {
        scene::SceneVertex v{};
        v.Position = comms::cVec3(x, y, z);
        v.Weight = 1.0f;
        return s.Vertices.Add(v);
    }
    int Corner(int vertex, float u, float v) {
        scene::FaceCorner c{};
        c.VertexIndex = uint32_t(vertex);
        c.U = c.SourceU = u;
        c.V = c.SourceV = v;
        return s.Corners.Add(c);
    }
    int Face(const std::vector<int>& corners, int material = 0, int renderTarget = 0, int textureSet = 0) {
        const int f = s.Faces.Count();
        scene::FacePatch p;
        p.Material = uint16_t(material);
        p.RenderTarget = int16_t(renderTarget);
        p.TextureSet = int16_t(textureSet);
        s.Faces.Add(p);
        for (int c : corners) s.FaceCorners.Add(f, c);
        s.FaceCorners.Add(f, corners[0]);
        return f;
    }
    // A quad of four fresh vertices and corners at uv (u0, v0) .. (u1, v1).
    int UVQuad(float u0, float v0, float u1, float v1, int textureSet) {
        const int a = Corner(Vertex(0, 0), u0, v0), b = Corner(Vertex(1, 0), u1, v0);
        const int c = Corner(Vertex(1, 1), u1, v1), d = Corner(Vertex(0, 1), u0, v1);
        return Face({a, b, c, d}, 0, 0, textureSet);
    }
    void AddMaterials(int n) {
        for (int i = 0; i < n; ++i) s.Materials.Add(new scene::OneMaterial());
    }
    scene::RTUVSet* AddSet(const std::vector<int>& materials) {
        auto* set = new scene::RTUVSet();
        for (int m : materials) {
            auto* e = new scene::OneMtlInUVSet();
            e->MtlIndex = m;
            set->MtlsList.Add(e);
        }
        s.UVSets.Add(set);
        return set;
    }
    cVec2 UV(int corner) const { return cVec2(s.Corners[corner].U, s.Corners[corner].V); }

    scene::PaintScene s;
};

TEST_F(UVScene, SetupUVIdsMapsFacesThroughTheirMaterial) {
    AddMaterials(4);
    AddSet({0});
    AddSet({1, 1});            // twice in one set: no conflict
    AddSet({0, 7, -1});        // material 0 again; out-of-range entries skipped
    const int q = UVQuad(0, 0, 1, 1, 0);
    std::vector<int> faces;
    struct Case {
        int material, renderTarget, expected;
    };
    const Case cases[] = {{0, 5, 5}, {1, 6, 1}, {2, 3, 3}, {3, 4, 4}, {9, 2, -1}, {4, 2, -1}};
    for (const Case& c : cases) {
        const int f = Face({0, 1, 2}, c.material, c.renderTarget, 77);
        faces.push_back(f);
    }
    s.Faces[q].Material = 1;
    EXPECT_TRUE(s.SetupUVIds());
    for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(s.Faces[faces[i]].TextureSet, cases[i].expected) << i;
    EXPECT_EQ(s.Faces[q].TextureSet, 1);

    scene::PaintScene other;
    other.Materials.Add(new scene::OneMaterial());
    auto* set = new scene::RTUVSet();
    set->AddMaterial();
    set->AddMaterial();
    other.UVSets.Add(new scene::RTUVSet());
    other.UVSets.Add(set);
    scene::FacePatch p;
    p.TextureSet = 9;
    other.Faces.Add(p);
    EXPECT_FALSE(other.SetupUVIds());
    EXPECT_EQ(other.Faces[0].TextureSet, 1);
}

TEST_F(UVScene, HasUVProblems) {
    EXPECT_FALSE(s.HasUVProblems(-1));  // no sets
    AddSet({});
    AddSet({});
    AddSet({});
    // Set 0: two quads side by side; set 1: two identical quads of about
    // 50 x 50 texels; set 2: one corner just outside the unit square.
    UVQuad(0.0f, 0.0f, 0.5f, 1.0f, 0);
    UVQuad(0.5f, 0.0f, 1.0f, 1.0f, 0);
    UVQuad(0.1f, 0.1f, 0.2f, 0.2f, 1);
    UVQuad(0.1f, 0.1f, 0.2f, 0.2f, 1);
    const int bad = UVQuad(0.1f, 0.1f, 0.2f, 0.2f, 2);
    s.Corners[s.Corners.Count() - 2].U = 1.0001f;
    (void)bad;
    EXPECT_FALSE(s.HasUVProblems(0));
    EXPECT_TRUE(s.HasUVProblems(1));
    EXPECT_TRUE(s.HasUVProblems(2));
    EXPECT_TRUE(s.HasUVProblems(-1));
    EXPECT_FALSE(s.HasUVProblems(3));  // a set without faces

    // Overlaps up to 10 texels are tolerated: two quads sharing a 2 x 2 texel
    // corner region.
    scene::PaintScene small;
    std::swap(small.Faces, s.Faces);
    s.FaceCorners.Clear();
    const float t = 1.0f / 511.0f;
    UVQuad(0.0f, 0.0f, 10 * t, 10 * t, 0);
    UVQuad(8 * t, 8 * t, 20 * t, 20 * t, 0);
    EXPECT_FALSE(s.HasUVProblems(0));
    UVQuad(0.0f, 0.0f, 10 * t, 10 * t, 0);
    EXPECT_TRUE(s.HasUVProblems(0));
}

TEST(CheckMeshUVScale, TwiceTheAreaPerTextureAboveTen) {
    testing_support::ModalAnswers answers({1});
    const int quad[5][3] = {{4, 0, 0}, {0, 0, -1}, {1, 1, -1}, {2, 2, -1}, {3, 3, -1}};
    const cVec2 unit[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const cVec2 big[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    EXPECT_TRUE(scene::CheckMeshUVScale(unit, 4, quad, 5, 1, 0));
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_FALSE(scene::CheckMeshUVScale(big, 4, quad, 5, 1, 0));
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"Probably_Wrong_UV_Set| "}));
    // Two materials and no texture names: 18 / 2 passes.
    EXPECT_TRUE(scene::CheckMeshUVScale(big, 4, quad, 5, 0, 2));
    // Corners without coordinates, indices outside the list and a polygon
    // running past the end of the stream add nothing and read nothing.
    const int odd[7][3] = {{4, 0, 0}, {0, -1, -1}, {1, 99, -1}, {2, 2, -1}, {3, 3, -1}, {50, 0, 0}, {0, 0, 0}};
    EXPECT_TRUE(scene::CheckMeshUVScale(big, 4, odd, 7, 1, 0));
    EXPECT_TRUE(scene::CheckMeshUVScale(nullptr, 0, nullptr, 0, 0, 0));
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(UVScene, SelectFirstTexturedMaterial) {
    s.SelectFirstTexturedMaterial();
    EXPECT_EQ(s.ActiveMaterial, 0);
    EXPECT_EQ(s.ActiveTextureSet, -2);
    AddMaterials(3);
    s.Materials[2]->TexName.Set("wood.png");
    s.ActiveMaterial = 7;
    s.SelectFirstTexturedMaterial();
    EXPECT_EQ(s.ActiveMaterial, 2);
}

// A 3 x 3 grid of vertices and one corner per vertex (no seams), four quads.
class UVGrid : public UVScene {
protected:
    void SetUp() override {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) grid[y][x] = Corner(Vertex(float(x), float(y)), x * 0.5f, y * 0.5f);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) Face({grid[y][x], grid[y][x + 1], grid[y + 1][x + 1], grid[y + 1][x]});
        markers.assign(9, scene::kFaceVertex);
    }
    uint8_t& Marker(int x, int y) { return markers[size_t(y * 3 + x)]; }
    // Back to the plain grid: coordinates (x / 2, y / 2), every marker 2.
    void SetUpAgain() {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                scene::FaceCorner& c = s.Corners[grid[y][x]];
                c.U = c.SourceU = x * 0.5f;
                c.V = c.SourceV = y * 0.5f;
            }
        markers.assign(9, scene::kFaceVertex);
    }
    void SetU(int x, int y, float u) { s.Corners[grid[y][x]].U = s.Corners[grid[y][x]].SourceU = u; }
    void Smooth(int mode, bool source = true) {
        s.SmoothSubdividedUVs(markers.data(), int(markers.size()), mode, source);
    }
    int grid[3][3];
    std::vector<uint8_t> markers;
};

TEST_F(UVGrid, InteriorOldVertexFollowsTheVertexRule) {
    Marker(1, 1) = scene::kOldVertex;
    s.Corners[grid[1][1]].U = 0.6f;
    s.Corners[grid[1][1]].V = 0.55f;
    Smooth(scene::kFullUVSmoothing, false);
    // (4 x sum of neighbours - sum of diagonals) / 16 + own / 4.
    EXPECT_NEAR(UV(grid[1][1]).x, (4 * 2.0f - 2.0f) / 16 + 0.6f / 4, 1e-6f);
    EXPECT_NEAR(UV(grid[1][1]).y, (4 * 2.0f - 2.0f) / 16 + 0.55f / 4, 1e-6f);
    // Source coordinates were not asked for.
    EXPECT_EQ(s.Corners[grid[1][1]].SourceU, 0.5f);
}

TEST_F(UVGrid, BorderRulesAndModes) {
    // The border middle (1, 0) as an old vertex: two seam neighbours along
    // the border and one inside: the 4-4-6 rule.
    Marker(1, 0) = scene::kOldVertex;
    // A chart corner (0, 0) as an old vertex: two neighbours, both seams.
    Marker(0, 0) = scene::kOldVertex;
    SetU(1, 0, 0.4f);
    SetU(0, 0, 0.1f);
    const float expectedMiddle = (4 * (0.1f + 1.0f) + 6 * 0.4f) / 14;
    const float expectedCorner = (4 * (0.4f + 0.0f) + 6 * 0.1f) / 14;  // U of (1,0) and (0,1)

    Smooth(scene::kKeepUVCorners);
    EXPECT_EQ(UV(grid[0][0]).x, 0.1f);  // kept: n = 2 and b = 2 count as 3
    EXPECT_NEAR(UV(grid[0][1]).x, expectedMiddle, 1e-6f);
    EXPECT_NEAR(s.Corners[grid[0][1]].SourceU, expectedMiddle, 1e-6f);
    EXPECT_EQ(UV(grid[0][1]).y, 0.0f);

    SetUpAgain();
    Marker(1, 0) = scene::kOldVertex;
    Marker(0, 0) = scene::kOldVertex;
    SetU(1, 0, 0.4f);
    SetU(0, 0, 0.1f);
    Smooth(scene::kFullUVSmoothing);
    EXPECT_NEAR(UV(grid[0][0]).x, expectedCorner, 1e-6f);  // read before (1, 0) moved

    SetUpAgain();
    Marker(1, 0) = scene::kOldVertex;
    Marker(1, 1) = scene::kEdgeVertex;  // interior: an edge point
    Marker(0, 1) = scene::kEdgeVertex;  // on the border
    s.Corners[grid[0][1]].U = 0.4f;
    s.Corners[grid[1][1]].U = 0.7f;
    s.Corners[grid[1][0]].V = 0.3f;
    Smooth(scene::kKeepUVClustersEdges);
    EXPECT_EQ(UV(grid[0][1]).x, 0.4f);  // border corners keep their values
    EXPECT_EQ(UV(grid[1][0]).y, 0.3f);
    // The interior edge point: mean of its four (non-seam) neighbours.
    EXPECT_NEAR(UV(grid[1][1]).x, (0.4f + 0.0f + 1.0f + 0.5f) / 4, 1e-6f);
    EXPECT_NEAR(UV(grid[1][1]).y, (0.0f + 0.3f + 0.5f + 1.0f) / 4, 1e-6f);

    // Without mode 1 the border edge point takes the mean of its two seam
    // neighbours only.
    SetUpAgain();
    Marker(0, 1) = scene::kEdgeVertex;
    s.Corners[grid[1][0]].V = 0.3f;
    s.Corners[grid[1][0]].U = 0.2f;
    Smooth(scene::kFullUVSmoothing);
    EXPECT_NEAR(UV(grid[1][0]).x, 0.0f, 1e-6f);
    EXPECT_NEAR(UV(grid[1][0]).y, 0.5f, 1e-6f);
}

TEST_F(UVScene, SeamsAreFoundInCornerSpace) {
    // Two quads sharing the vertices of one edge but with their own corners
    // there: the shared edge is a seam for both.
    const int v[6] = {Vertex(0, 0), Vertex(1, 0), Vertex(2, 0), Vertex(0, 1), Vertex(1, 1), Vertex(2, 1)};
    const int a0 = Corner(v[0], 0.0f, 0.0f), a1 = Corner(v[1], 0.4f, 0.0f);
    const int a4 = Corner(v[4], 0.4f, 1.0f), a3 = Corner(v[3], 0.0f, 1.0f);
    const int b1 = Corner(v[1], 0.6f, 0.0f), b2 = Corner(v[2], 1.0f, 0.0f);
    const int b5 = Corner(v[5], 1.0f, 1.0f), b4 = Corner(v[4], 0.6f, 1.0f);
    Face({a0, a1, a4, a3});
    Face({b1, b2, b5, b4});
    std::vector<uint8_t> markers(6, scene::kFaceVertex);
    markers[size_t(v[1])] = scene::kEdgeVertex;
    s.Corners[a1].V = 0.2f;
    s.Corners[b1].V = 0.2f;
    s.SmoothSubdividedUVs(markers.data(), 6, scene::kFullUVSmoothing, true);
    // Every neighbour of a1 is across a seam: mean of a0 and a4.
    EXPECT_NEAR(UV(a1).x, 0.2f, 1e-6f);
    EXPECT_NEAR(UV(a1).y, 0.5f, 1e-6f);
    EXPECT_NEAR(UV(b1).x, 0.8f, 1e-6f);
    // Markers shorter than the vertex list leave the rest alone.
    s.Corners[a1].U = 0.3f;
    s.SmoothSubdividedUVs(markers.data(), 1, scene::kFullUVSmoothing, true);
    EXPECT_EQ(UV(a1).x, 0.3f);
}

// A pen whose pattern picture is 64 x 64.
struct PatternPen : paint::BasicPenShape {
    void GetPictureSize(float* w, float* h) override { *w = *h = 64.0f; }
};

TEST_F(UVScene, PenTexelDensity) {
    scene::PaintScene* savedCurrent = scene::CurrentPaintScene;
    scene::CurrentPaintScene = &s;
    const float savedRadius = ui::opt::GeneralPen.PenRadius;
    ui::opt::GeneralPen.PenRadius = 1.0f;
    auto* rt = new scene::MRenderTarget();
    rt->rtSizeX = rt->rtSizeY = 256;
    s.RenderTargets.Add(rt);
    // A quad of side 2 mapped onto 0.5 x 0.5 of a 256 x 256 texture: a
    // texel is 2 / 128 long.
    const int a = Corner(Vertex(0, 0), 0, 0), b = Corner(Vertex(2, 0), 0.5f, 0);
    const int c = Corner(Vertex(2, 2), 0.5f, 0.5f), d = Corner(Vertex(0, 2), 0, 0.5f);
    const int quad = Face({a, b, c, d});
    const int elsewhere = Face({a, b, c}, 0, 5);  // render target outside the list
    const int dab[] = {quad, elsewhere, 99};
    scene::UpdatePenTexelDensity(dab, 3);
    EXPECT_FLOAT_EQ(scene::PenTexelSize, 1.0f / 64);
    EXPECT_EQ(scene::PenPatternLod, 0.0f);  // no pen shape
    PatternPen pen;
    paint::CurrentPen = &pen;
    scene::UpdatePenTexelDensity(dab, 3);
    EXPECT_FLOAT_EQ(scene::PenPatternLod, -2.25f);  // -log2(4 R / s / size) - 0.25
    s.DisplayScale = 2.0f;
    scene::UpdatePenTexelDensity(dab, 3);
    EXPECT_FLOAT_EQ(scene::PenTexelSize, 2.0f / 64);
    // No texture area: 0 and no level of detail.
    scene::UpdatePenTexelDensity(&elsewhere, 1);
    EXPECT_EQ(scene::PenTexelSize, 0.0f);
    EXPECT_EQ(scene::PenPatternLod, 0.0f);
    // No faces under the dab (the stroke engine's dab list is empty).
    scene::UpdatePenTexelDensity();
    EXPECT_EQ(scene::PenTexelSize, 0.0f);
    // A hit in the texture view.
    s.PenHit.TextureHit = 1;
    scene::UpdatePenTexelDensity();
    EXPECT_EQ(scene::PenTexelSize, 1.0f);
    paint::CurrentPen = nullptr;
    ui::opt::GeneralPen.PenRadius = savedRadius;
    scene::CurrentPaintScene = savedCurrent;
}

}  // namespace
