#include "paint/strokes/dab_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

// A 6 x 6 grid of unit quads in z = 0 seen from above, the pen on it.
class DabFaces : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        paint::DabFaceSet.ClearLists();
        scene_testing::BuildQuadGrid(s, 6);
        s.DisplayScale = 1;
        paint::Stroke.Scene = &s;
        paint::Stroke.ViewDir = cVec3(0, 0, -1);
        savedPickMode = ui::opt::PickVertMode2;
    }
    void TearDown() override {
        ui::opt::PickVertMode2 = savedPickMode;
        paint::DabFaceSet.ClearLists();
        paint::ResetStrokeState();
    }
    // A dab at p on face f with the given radius.
    void PenAt(cVec3 p, int face, float radius) {
        s.PenHit.Point = p;
        s.PenHit.Face = face;
        s.PenHit.Hit = 1;
        paint::Stroke.Pick = &s.PenHit;
        paint::Stroke.PrevPoint = paint::Stroke.CurPoint = p;
        paint::Stroke.Radius = paint::Stroke.PrevRadius = radius;
    }
    std::set<int> Inner() const {
        const auto& l = paint::DabFaceSet.InnerVertices;
        return std::set<int>(l.Values, l.Values + l.NValues);
    }
    void ExpectMarksRestored() const {
        for (const scene::SceneVertex& v : s.Vertices) {
            EXPECT_EQ(v.Weight, 1.0f);
            EXPECT_EQ(v.Mark, 0);
        }
        for (const scene::FacePatch& f : s.Faces) EXPECT_EQ(f.Flags, 0);
    }
    int Vertex(int x, int y) const { return y * 7 + x; }

    scene::PaintScene s;
    int savedPickMode = 1;
};

TEST_F(DabFaces, FloodFillGathersTheConnectedFacesNearThePen) {
    ui::opt::PickVertMode2 = 1;
    PenAt(cVec3(3.5f, 3.5f, 0), 3 * 6 + 3, 1.0f);  // gather radius raised to 2
    const cVec3 n = paint::ApplyStrokeOperation();
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    const auto& set = paint::DabFaceSet;
    ASSERT_GT(set.Faces.NValues, 1);
    EXPECT_EQ(set.Faces[0], 21);
    EXPECT_EQ(set.Vertices.NValues, set.InnerVertices.NValues);  // flood fill: every vertex is inner
    std::set<int> vertices;
    for (const paint::DabVertex& d : set.Vertices) {
        EXPECT_LT(d.Distance, 2.0f);
        EXPECT_NEAR(d.Position.Distance(cVec3(3.5f, 3.5f, 0)), d.Distance, 1e-5f);
        EXPECT_TRUE(vertices.insert(d.Vertex).second) << "vertex listed twice";
    }
    EXPECT_TRUE(vertices.count(Vertex(3, 3)) && vertices.count(Vertex(5, 4)));
    EXPECT_FALSE(vertices.count(Vertex(0, 0)) || vertices.count(Vertex(6, 3)));
    // The faces under the dab as the parallel face loops see them.
    ASSERT_EQ(paint::DabFaceCount(), set.Faces.NValues);
    for (int i = 0; i < set.Faces.NValues; ++i) EXPECT_EQ(paint::DabFace(i), set.Faces[i]);
    EXPECT_EQ(paint::DabFace(-1), -1);
    EXPECT_EQ(paint::DabFace(set.Faces.NValues), -1);
    ExpectMarksRestored();
}

// The smallest dab after a flood fill: the world size of one texel of the
// gathered faces, sqrt(area / texels), with the areas of bent quads, of a
// triangle and of a pentagon worked out here as the length of the polygon's
// vector area, half the sum of p_i x p_i+1 round its loop.
TEST_F(DabFaces, FloodFillGivesTheSmallestDabOfTheGatheredFaces) {
    ui::opt::PickVertMode2 = 1;
    for (int v = 0; v < s.Vertices.NValues; ++v) {
        cVec3& p = s.Vertices[v].Position;
        p.z = 0.05f * p.x * p.x + 0.03f * p.x * p.y;
    }
    auto loop = [&](int f) {
        std::vector<int> corners;
        UniHash<int, int>::Iterator it;
        s.FaceCorners.BeginKey(f, it);
        while (const int* c = s.FaceCorners.NextValue(it)) corners.push_back(*c);
        return corners;  // the first corner again at the end
    };
    // Face 15 becomes a triangle: its fourth corner leaves the loop.
    const int triangle = 2 * 6 + 3, pentagon = 4 * 6 + 3;
    ASSERT_TRUE(s.FaceCorners.RemoveNth(triangle, 3));
    ASSERT_EQ(loop(triangle).size(), 4u);
    // Face 27 becomes a pentagon: a corner out past the edge back to the
    // first one, at (2.5, 4.5).
    {
        const std::vector<int> l = loop(pentagon);
        ASSERT_TRUE(s.FaceCorners.RemoveNth(pentagon, 4));
        scene::SceneVertex v{};
        v.Position = cVec3(2.5f, 4.5f, 0.2f);
        v.Weight = 1;
        scene::FaceCorner c = s.Corners[l[0]];
        c.VertexIndex = uint32_t(s.Vertices.Add(v));
        s.FaceCorners.Add(pentagon, s.Corners.Add(c));
        s.FaceCorners.Add(pentagon, l[0]);
        ASSERT_EQ(loop(pentagon).size(), 6u);
    }
    // 1, 4 or 9 texels a face.
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& p = s.Faces[f];
        p.Width = p.Height = 1 + f % 3;
        const size_t n = size_t(p.Width) * size_t(p.Height);
        p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(n * sizeof(scene::PatchMicroVertex)));
        std::memset(static_cast<void*>(p.MicroVertices), 0, n * sizeof(scene::PatchMicroVertex));
    }

    PenAt(cVec3(3.5f, 3.5f, 0), 3 * 6 + 3, 1.0f);
    paint::ApplyStrokeOperation();
    const auto& faces = paint::DabFaceSet.Faces;
    const std::set<int> gathered(faces.Values, faces.Values + faces.NValues);
    ASSERT_TRUE(gathered.count(triangle) && gathered.count(pentagon) && gathered.size() > 8);
    double area = 0, texels = 0;
    for (int f : gathered) {
        std::vector<int> l = loop(f);
        l.pop_back();
        double sum[3] = {0, 0, 0};
        for (size_t k = 0; k < l.size(); ++k) {
            const cVec3 a = s.Vertices[int(s.Corners[l[k]].VertexIndex)].Position;
            const cVec3 b = s.Vertices[int(s.Corners[l[(k + 1) % l.size()]].VertexIndex)].Position;
            sum[0] += double(a.y) * b.z - double(a.z) * b.y;
            sum[1] += double(a.z) * b.x - double(a.x) * b.z;
            sum[2] += double(a.x) * b.y - double(a.y) * b.x;
        }
        area += 0.5 * std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        texels += double(s.Faces[f].Width) * s.Faces[f].Height;
    }
    const double expected = std::sqrt(area / texels);
    EXPECT_NEAR(paint::Stroke.MinRadius, expected, 1e-6 * expected);
    // The areas the fill handed on are cleared with the next gather's lists.
    ui::opt::PickVertMode2 = 0;
    paint::ApplyStrokeOperation();
    EXPECT_EQ(paint::DabFaceSet.FaceAreas.NValues, 0);
    for (scene::FacePatch& p : s.Faces) p.FreeBuffers();
}

// The flood fill's lists in their order, against a walk written here from
// the gathering rules (rings of neighbours in order, the first four loop
// entries of each, the reach test in the pen plane, the vertex marks), on a
// bent grid whose faces are not all alike: a triangle, a pentagon, a face
// whose loop names a corner outside the corner table, a locked face, a link
// broken one way and one pointing past the faces. The stroke's geometry
// functions give the distances.
TEST_F(DabFaces, FloodFillListsFacesAndVerticesInTheOrderOfItsRings) {
    ui::opt::PickVertMode2 = 1;
    for (scene::SceneVertex& v : s.Vertices) v.Position.z = 0.04f * v.Position.x * v.Position.y - 0.03f * v.Position.y;
    for (int f = 0; f < 36; ++f) s.Normals.Add(cVec3(0.05f * float(f % 5), -0.04f * float(f % 3), 1).Normalized());
    for (int c = 0; c < s.Corners.NValues; ++c) s.Corners[c].NormalIndex = uint32_t(1 + (c / 4) % 36);
    // Face 15 a triangle, face 27 a pentagon (a corner out past its edge).
    ASSERT_TRUE(s.FaceCorners.RemoveNth(15, 3));
    {
        std::vector<int> l;
        UniHash<int, int>::Iterator it;
        s.FaceCorners.BeginKey(27, it);
        while (const int* c = s.FaceCorners.NextValue(it)) l.push_back(*c);
        ASSERT_TRUE(s.FaceCorners.RemoveNth(27, 4));
        scene::SceneVertex v{};
        v.Position = cVec3(2.5f, 4.5f, 0.2f);
        v.Weight = 1;
        scene::FaceCorner c = s.Corners[l[0]];
        c.VertexIndex = uint32_t(s.Vertices.Add(v));
        s.FaceCorners.Add(27, s.Corners.Add(c));
        s.FaceCorners.Add(27, l[0]);
    }
    // Face 20's loop names a corner that does not exist: it is never taken.
    *s.FaceCorners.Get(20, 2) = s.Corners.NValues + 7;
    s.Faces[16].Paintable = 0;
    s.Faces[21].NeighbourRight = -1;  // 22 still names 21
    s.Faces[9].NeighbourAbove = 1000;

    const int start = 3 * 6 + 3;
    const cVec3 pen(3.3f, 3.6f, 0.4f);
    PenAt(pen, start, 2.2f);
    paint::Stroke.PenNormal = cVec3(0, 0, 1);
    // Gathers, then walks by the rules and compares; the test walk's vertices.
    std::vector<int> walked;
    auto check = [&] {
        const cVec3 normal = paint::ApplyStrokeOperation();
        const paint::GatheredFaces& got = paint::DabFaceSet;

        // The walk by the rules, with the marks in arrays of its own.
        const float R = 2.2f;
        std::vector<int> faces{start}, vertices, corners;
        std::vector<float> distances, areas{-1.0f};
        std::vector<bool> seen(36, false), taken(size_t(s.Vertices.NValues), false);
        seen[size_t(start)] = true;
        auto loop = [&](int f) {
            std::vector<int> l;
            UniHash<int, int>::Iterator it;
            s.FaceCorners.BeginKey(f, it);
            while (const int* c = s.FaceCorners.NextValue(it)) l.push_back(*c);
            return l;
        };
        // Positions and normals as the stroke sees them: a displaced vertex's own.
        auto position = [&](int corner) {
            const int v = int(s.Corners[corner].VertexIndex);
            const paint::DisplacedVertex* d = paint::DabFaceSet.DisplacedVertices.Get(v);
            return d ? d->Position : s.Vertices[v].Position;
        };
        auto normalOf = [&](int corner) {
            const paint::DisplacedVertex* d = paint::DabFaceSet.DisplacedVertices.Get(int(s.Corners[corner].VertexIndex));
            return d ? d->Normal : s.Normals[int(s.Corners[corner].NormalIndex)];
        };
        // The start normal: the face's corner normals after the loop's first entry.
        cVec3 sum(0, 0, 0);
        {
            const std::vector<int> l = loop(start);
            for (size_t k = 1; k < l.size(); ++k) sum += normalOf(l[k]);
            sum.Normalize();
        }
        std::vector<int> frontier{start};
        while (!frontier.empty()) {
            std::vector<int> next;
            for (int g : frontier) {
                const scene::FacePatch& gf = s.Faces[g];
                for (int h : {gf.NeighbourBelow, gf.NeighbourAbove, gf.NeighbourLeft, gf.NeighbourRight}) {
                    if (h < 0 || h >= 36 || seen[size_t(h)] || !s.Faces[h].Paintable) continue;
                    const std::vector<int> l = loop(h);
                    if (l.size() < 4) continue;
                    bool whole = true;
                    for (int k = 0; k < 4; ++k) whole = whole && l[size_t(k)] >= 0 && l[size_t(k)] < s.Corners.NValues;
                    if (!whole) continue;
                    cVec3 c(0, 0, 0);
                    for (int k = 0; k < 4; ++k) c += position(l[size_t(k)]);
                    c = c * 0.25f;
                    float r = 0;
                    for (int k = 0; k < 4; ++k) r = std::max(r, position(l[size_t(k)]).Distance(c));
                    float t = 0;
                    const cVec3 o = paint::GetStrokeOffset(c, t);
                    const cVec3 inPlane = o - paint::Stroke.PenNormal * o.Dot(paint::Stroke.PenNormal);
                    if (!(inPlane.Length() < r + R)) continue;
                    seen[size_t(h)] = true;
                    next.push_back(h);
                    faces.push_back(h);
                    // The vector area of the loop, unless it runs on past the
                    // first corner's repeat.
                    bool longer = false;
                    for (size_t k = 4; k < l.size(); ++k) longer = longer || l[k] != l[0];
                    if (longer) {
                        areas.push_back(-1.0f);
                    } else {
                        std::vector<cVec3> ring;
                        for (int k = 0; k < 4; ++k)
                            if (k == 0 || l[size_t(k)] != l[0]) ring.push_back(position(l[size_t(k)]));
                        double a[3] = {0, 0, 0};
                        for (size_t k = 0; k < ring.size(); ++k) {
                            const cVec3 p = ring[k], q = ring[(k + 1) % ring.size()];
                            a[0] += double(p.y) * q.z - double(p.z) * q.y;
                            a[1] += double(p.z) * q.x - double(p.x) * q.z;
                            a[2] += double(p.x) * q.y - double(p.y) * q.x;
                        }
                        areas.push_back(float(0.5 * std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])));
                    }
                    for (int k = 0; k < 4; ++k) {
                        const int corner = l[size_t(k)];
                        const int v = int(s.Corners[corner].VertexIndex);
                        if (taken[size_t(v)]) continue;
                        const float d = paint::GetStrokeDistance(position(corner));
                        const cVec3 n = normalOf(corner);
                        const float w = paint::Stroke.ViewDir.Dot(n) > 0 ? 1e-7f : 1.0f;
                        if (o.Length() < r + R) sum += n * (w / (d + 2.0f));
                        if (d < R) {
                            taken[size_t(v)] = true;
                            vertices.push_back(v);
                            corners.push_back(corner);
                            distances.push_back(d);
                        }
                    }
                }
            }
            frontier = next;
        }
        sum.Normalize();

        ASSERT_EQ(std::vector<int>(got.Faces.Values, got.Faces.Values + got.Faces.NValues), faces);
        // The test's own figures reach what they should: the rim cuts the grid,
        // and the odd faces are met.
        EXPECT_GT(faces.size(), 12u);
        EXPECT_LT(faces.size(), 30u);
        for (int f : {15, 27}) EXPECT_NE(std::find(faces.begin(), faces.end(), f), faces.end()) << f;
        for (int f : {16, 20}) EXPECT_EQ(std::find(faces.begin(), faces.end(), f), faces.end()) << f;
        ASSERT_EQ(got.Vertices.NValues, int(vertices.size()));
        for (size_t i = 0; i < vertices.size(); ++i) {
            const paint::DabVertex& d = got.Vertices[int(i)];
            EXPECT_EQ(d.Vertex, vertices[i]) << i;
            EXPECT_EQ(d.Corner, corners[i]) << i;
            EXPECT_NEAR(d.Distance, distances[i], 1e-5f) << i;
        }
        EXPECT_EQ(std::vector<int>(got.InnerVertices.Values, got.InnerVertices.Values + got.InnerVertices.NValues),
                  vertices);
        ASSERT_EQ(got.FaceAreas.NValues, int(areas.size()));
        for (size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(got.FaceAreas[int(i)], areas[i], 1e-5f) << faces[i];
        EXPECT_NEAR(normal.x, sum.x, 1e-5f);
        EXPECT_NEAR(normal.y, sum.y, 1e-5f);
        EXPECT_NEAR(normal.z, sum.z, 1e-5f);
        ExpectMarksRestored();
        walked = vertices;
    };
    check();
    const std::vector<int> still = walked;
    // Vertices a sculpting stroke has moved: their places and normals are
    // the stroke's own. Vertex (5, 2) is drawn into the dab, (4, 4) away.
    paint::DabFaceSet.DisplacedVertices.Add(Vertex(5, 2), {cVec3(3.6f, 3.0f, 0.3f), cVec3(0.6f, 0, 0.8f)});
    paint::DabFaceSet.DisplacedVertices.Add(Vertex(4, 4), {cVec3(8.0f, 8.0f, 0.1f), cVec3(0, 0.6f, 0.8f)});
    check();
    EXPECT_NE(walked, still);
    paint::DabFaceSet.DisplacedVertices.Clear();
}

TEST_F(DabFaces, BoxGathererSplitsInnerAndBorderVertices) {
    ui::opt::PickVertMode2 = 0;
    PenAt(cVec3(3, 3, 0), 2 * 6 + 2, 1.0f);
    const cVec3 n = paint::ApplyStrokeOperation();
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    // Every face with a corner within radius + half its diagonal: the 4 x 4
    // block of faces around the vertex (3, 3).
    std::set<int> faces(paint::DabFaceSet.Faces.Values, paint::DabFaceSet.Faces.Values + paint::DabFaceSet.Faces.NValues);
    std::set<int> expected;
    for (int r = 1; r <= 4; ++r)
        for (int q = 1; q <= 4; ++q) expected.insert(r * 6 + q);
    EXPECT_EQ(faces, expected);
    EXPECT_EQ(paint::DabFaceSet.Vertices.NValues, 25);
    std::set<int> inner;
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) inner.insert(Vertex(x, y));
    EXPECT_EQ(Inner(), inner);
    ExpectMarksRestored();

    // The same dab again finds the same set (the marks of the last pass are gone).
    paint::ApplyStrokeOperation();
    EXPECT_EQ(paint::DabFaceSet.Vertices.NValues, 25);
    EXPECT_EQ(Inner(), inner);
}

TEST_F(DabFaces, SourcePolygonModeGathersTheWholePolygon) {
    // Each row of faces is one source polygon.
    for (int f = 0; f < 36; ++f) s.FaceIndexMap.Add(f / 6);
    paint::StrokeMode = 9;
    PenAt(cVec3(0.5f, 3.5f, 0), 3 * 6, 0.1f);
    paint::ApplyStrokeOperation();
    std::set<int> faces(paint::DabFaceSet.Faces.Values, paint::DabFaceSet.Faces.Values + paint::DabFaceSet.Faces.NValues);
    EXPECT_EQ(faces, (std::set<int>{18, 19, 20, 21, 22, 23}));
    // The vertices come with the faces reached from the picked one: the
    // picked face's own outer corners (0, 3) and (0, 4) are not among them.
    EXPECT_EQ(paint::DabFaceSet.Vertices.NValues, 12);
    for (const paint::DabVertex& d : paint::DabFaceSet.Vertices) EXPECT_EQ(d.Distance, 0.0f);
    ExpectMarksRestored();

    // A face of no polygon gathers nothing.
    s.FaceIndexMap[18] = -1;
    EXPECT_EQ(paint::ApplyStrokeOperation().LengthSq(), 0.0f);
    EXPECT_EQ(paint::DabFaceCount(), 0);
}

TEST_F(DabFaces, PicksThatMissGatherNothing) {
    PenAt(cVec3(3, 3, 0), 21, 1);
    paint::Stroke.PenNormal = cVec3(0, 1, 0);
    struct Case {
        int face;
        uint8_t hit;
        bool pick;
        cVec3 normal;
    };
    const Case cases[] = {
        {21, 1, false, cVec3(0, 0, 0)},  // no dab placed
        {21, 0, true, cVec3(0, 0, 0)},   // the pick missed
        {-1, 1, true, cVec3(0, 1, 0)},   // no face: the pen normal stays
        {99, 1, true, cVec3(0, 0, 0)},   // a face outside the model
        {-7, 1, true, cVec3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        s.PenHit.Face = c.face;
        s.PenHit.Hit = c.hit;
        paint::Stroke.Pick = c.pick ? &s.PenHit : nullptr;
        const cVec3 n = paint::ApplyStrokeOperation();
        EXPECT_EQ(n.x, c.normal.x);
        EXPECT_EQ(n.y, c.normal.y);
        EXPECT_EQ(n.z, c.normal.z);
        EXPECT_EQ(paint::DabFaceCount(), 0) << "face " << c.face;
    }
    // A locked face under the pen.
    s.PenHit.Face = 21;
    s.PenHit.Hit = 1;
    paint::Stroke.Pick = &s.PenHit;
    s.Faces[21].Paintable = 0;
    EXPECT_EQ(paint::ApplyStrokeOperation().LengthSq(), 0.0f);
    EXPECT_EQ(paint::DabFaceCount(), 0);
}

TEST_F(DabFaces, WorldBoxAndObjectGatherers) {
    paint::GatherFacesInWorldBox(2.2f, 2.2f, -1, 3.8f, 3.8f, 1);
    // The fine cell (1, 1) of cell size 2 holds the four faces of [2, 4]^2.
    std::set<int> faces(paint::DabFaceSet.Faces.Values, paint::DabFaceSet.Faces.Values + paint::DabFaceSet.Faces.NValues);
    EXPECT_EQ(faces, (std::set<int>{14, 15, 20, 21}));
    EXPECT_EQ(paint::DabFaceSet.Vertices.NValues, 9);
    EXPECT_EQ(Inner(), (std::set<int>{Vertex(3, 3)}));

    s.Faces[0].Material = 3;
    s.Faces[1].Material = 3;
    s.Faces[1].Visible = 0;
    paint::GatherObjectFaces(3, -1);
    EXPECT_EQ(paint::DabFaceCount(), 1);
    EXPECT_EQ(paint::DabFace(0), 0);
    EXPECT_EQ(paint::DabFaceSet.InnerVertices.NValues, 4);
    paint::GatherObjectFaces(-1, -1);
    EXPECT_EQ(paint::DabFaceCount(), 35);
    EXPECT_EQ(paint::DabFaceSet.Vertices.NValues, 49);
    ExpectMarksRestored();
}

// Over the 2D texture view the dab is in texels of the current set: a dab
// inside one face, far from its corners, gathers that face; one on a shared
// corner the four faces around it. The set's texels are its render target's
// (600 a side, 100 a face), also where the set's record still holds another
// size.
TEST_F(DabFaces, TextureViewDabsGatherTheFacesUnderThem) {
    auto* set = new scene::RTUVSet;
    set->TexSizeX = set->TexSizeY = 2048;
    s.UVSets.Add(set);
    auto* target = new scene::MRenderTarget;
    target->rtSizeX = target->rtSizeY = 600;
    s.RenderTargets.Add(target);
    s.ActiveTextureSet = 0;
    // The texture-space cells (64 a side) each face's UV rectangle covers.
    for (int f = 0; f < 36; ++f) {
        const int q = f % 6, r = f / 6;
        for (int j = r * 64 / 6; j <= (r + 1) * 64 / 6 && j < 64; ++j)
            for (int i = q * 64 / 6; i <= (q + 1) * 64 / 6 && i < 64; ++i)
                s.UVGridFaces.Add(UniKey2(uint32_t(i), uint32_t(j)), f);
    }
    struct Case {
        float x, y;
        int face;
        std::set<int> faces;
    };
    const Case cases[] = {
        {350, 350, 21, {21}},
        {300, 300, 21, {14, 15, 20, 21}},
        {50, 550, 30, {30}},
    };
    for (const Case& c : cases) {
        PenAt(cVec3(c.x, c.y, 0), c.face, 5);
        s.PenHit.TextureHit = 1;
        paint::SetUVWrapOrigin(s, c.x / 600, c.y / 600, 0);
        paint::ApplyStrokeOperation();
        const auto& got = paint::DabFaceSet.Faces;
        EXPECT_EQ(std::set<int>(got.Values, got.Values + got.NValues), c.faces) << c.x << ", " << c.y;
        for (const scene::FacePatch& f : s.Faces) EXPECT_EQ(f.Flags, 0);  // visited bytes cleared
    }
}

}  // namespace
