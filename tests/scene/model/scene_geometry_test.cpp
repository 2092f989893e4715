/*
 * Builds small models by hand to check a scene's vertex normals, vertex welding, cell size and
 * render texture clearing, then tries a handful of free helpers. The fixture fills its vertex,
 * normal and corner tables in step, so one number serves for all three when faces are built. Tests
 * that build geometry add the vertices before the faces that name them, run the scene method under
 * test and read the tables back. The drawing and clearing tests watch a recording renderer, and
 * the box drawings also go through line and triangle batches shared by the whole process.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/render/batches.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"
#include "scene/model/scene_utilities.h"
#include "tests/comms/render/recording_renderer.h"

namespace scene {
namespace {

using comms::cVec3;

// Faces built from positions: one corner and one normal per vertex unless a
// corner list says otherwise.
struct GeometryScene : ::testing::Test {
    PaintScene s;

    // Relies on being the sole source of vertices, normals and corners: the three tables grow
    // together, so entry v of one belongs to entry v of the others. The zero normal is a
    // placeholder for ComputeVertexNormals to fill.
    int Vertex(float x, float y, float z) {
        const int v = s.AddVertex(x, y, z);
        s.Normals.Add(cVec3(0, 0, 0));
        FaceCorner c{};
        c.VertexIndex = c.NormalIndex = uint32_t(v);
        s.Corners.Add(c);
        return v;
    }
    // Takes corner numbers, which equal vertex numbers here. The first corner is handed in again
    // to close the loop before the edges are filed, so the list must not be empty.
    void Face(std::initializer_list<int> corners) {
        const int f = s.Faces.Count();
        for (int c : corners) s.AddFaceCorner(f, c);
        s.AddFaceCorner(f, *corners.begin());
        s.AddFaceEdges(f);
    }
    // A unit cube around the origin, its six quads counter-clockwise seen
    // from outside.
    void Cube() {
        // The bits of i pick the signs: 4 for x, 2 for y, 1 for z. Vertex 5 (binary 101) is
        // therefore (1, -1, 1).
        for (int i = 0; i < 8; ++i) Vertex(i & 4 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 1 ? 1.f : -1.f);
        Face({0, 1, 3, 2});  // x-
        Face({4, 6, 7, 5});  // x+
        Face({0, 4, 5, 1});  // y-
        Face({2, 3, 7, 6});  // y+
        Face({0, 2, 6, 4});  // z-
        Face({1, 5, 7, 3});  // z+
    }
};

TEST_F(GeometryScene, CubeNormalsPointOutwardAndLockedNormalsStay) {
    Cube();
    s.LockedNormals.Set(7, true);
    // Length 5 is on purpose: had the normal been recomputed or merely normalised, z could not
    // still be 5.
    s.Normals[7] = cVec3(0, 0, 5);
    EXPECT_TRUE(s.ComputeVertexNormals(true));
    for (int v = 0; v < 7; ++v) {
        const cVec3 outward = s.Vertices[v].Position.Normalized();
        // At a cube corner three perpendicular faces meet, so their equally weighted mean runs
        // along the diagonal from the origin through the vertex.
        EXPECT_NEAR(s.Normals[v].Dot(outward), 1.0f, 1e-5f) << "vertex " << v;
    }
    EXPECT_EQ(s.Normals[7].z, 5.0f);
}

TEST_F(GeometryScene, ABigAndATinyFaceWeighTheSame) {
    // Two triangles sharing vertex 0: a large one in the xy plane, a tiny one
    // in the xz plane (normals +z and +y).
    Vertex(0, 0, 0), Vertex(100, 0, 0), Vertex(0, 100, 0), Vertex(0, 0, 0.01f);
    Face({0, 1, 2});
    // The areas are 5000 and 0.5. Weighting by area would leave y near 0.0001, while equal weights
    // give (0, 1, 1) normalised, about 0.707 in both y and z. Both angles at vertex 0 are 90
    // degrees, so weighting by angle would pass too.
    Face({0, 3, 1});
    s.ComputeVertexNormals(true);
    EXPECT_NEAR(s.Normals[0].z, s.Normals[0].y, 1e-5f);
    EXPECT_GT(s.Normals[0].z, 0.7f);
}

TEST_F(GeometryScene, NotFullHandsTheWorkToTheFaceMapRebuild) {
    Cube();
    // The rebuild from the face map gives every normal unit length.
    EXPECT_TRUE(s.ComputeVertexNormals(false));
    EXPECT_NEAR(s.Normals[0].LengthSq(), 1.0f, 1e-5f);
}

TEST_F(GeometryScene, WeldingJoinsDuplicatedVerticesAndLeavesCleanModelsAlone) {
    // Two triangles, each with its own copies of the shared edge's vertices.
    Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0);
    // Vertex 3 repeats vertex 1 and vertex 5 repeats vertex 2; vertex 4 has no twin. After
    // welding, the second face's edge 5-3 becomes 2-1, which is why edge (1, 2) goes from one face
    // to two.
    Vertex(1, 0, 0), Vertex(1, 1, 0), Vertex(0, 1, 0);
    Face({0, 1, 2});
    Face({3, 4, 5});
    EXPECT_EQ(s.EdgeFaces.Count(UniKey2(1, 2)), 1);
    s.WeldVertices();
    EXPECT_EQ(s.Corners[3].VertexIndex, 1u);
    EXPECT_EQ(s.Corners[5].VertexIndex, 2u);
    EXPECT_EQ(s.Vertices.Count(), 6);  // the merged ones stay, unused
    EXPECT_EQ(s.EdgeFaces.Count(UniKey2(1, 2)), 2);

    // Nothing to weld: the tables stay as they are.
    const int edges = s.EdgeFaces.NodesInUse();
    s.WeldVertices();
    EXPECT_EQ(s.EdgeFaces.NodesInUse(), edges);
}

TEST_F(GeometryScene, CellSizeDividesTheDiagonalBy50UpTo300000Faces) {
    const comms::cBounds box(cVec3(0, 0, 0), cVec3(300, 0, 400));  // diagonal 500
    // Blank patches are enough, as the expected size depends on the face count and the box alone:
    // 500 / 50 = 10 at the limit, and 500 / 100 = 5 with one face more.
    s.Faces.AddCopies(FacePatch{}, 300000);
    EXPECT_FLOAT_EQ(s.ComputeCellSize(box), 10.0f);
    s.Faces.Add(FacePatch{});
    EXPECT_FLOAT_EQ(s.ComputeCellSize(box), 5.0f);
}

// Records which texture is cleared, in order.
class ClearRecorder : public render_testing::RecordingRenderer {
public:
    std::vector<std::string> events;
    int target = -1;
    // Remembers the target for the Clear that follows; binding several targets or none is logged
    // as -1 and would show up in the event list.
    void SetRenderTargets(const int* t, int n, int, const int*) override { target = n == 1 ? t[0] : -1; }
    void Clear(bool colour, bool depth, const comms::cColor* c, float) override {
        EXPECT_TRUE(colour);
        EXPECT_FALSE(depth);
        EXPECT_EQ(c->a, 0.0f);
        events.push_back(std::to_string(target));
    }
};

TEST_F(GeometryScene, RenderTexturesClearSecondFirstThirdAndSkipExternalTargets) {
    ClearRecorder renderer;
    for (int i = 0; i < 3; ++i) s.RenderTargets.Add(new MRenderTarget);
    // The -1 stands for a texture that does not exist and must be passed over, so the third target
    // yields just 30 and 32.
    const int handles[3][3] = {{10, 11, 12}, {20, 21, 22}, {30, -1, 32}};
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < 3; ++t) s.RenderTargets[i]->Textures[t] = handles[i][t];
    s.RenderTargets[1]->UseExternalTexture = true;
    s.ClearRenderTextures();
    EXPECT_EQ(renderer.events, (std::vector<std::string>{"11", "10", "12", "30", "32"}));
    // The fixture's scene outlives the local renderer, so the invented handles are taken out
    // before the scene is destroyed.
    for (int i = 0; i < 3; ++i) s.RenderTargets[i]->Textures[0] = s.RenderTargets[i]->Textures[1] =
                                    s.RenderTargets[i]->Textures[2] = -1;
}

TEST(SceneUtilities, FormatThousands) {
    const struct {
        int n;
        const char* text;
    } cases[] = {{999, "999"}, {1000, "1 000"}, {1234567, "1 234 567"}, {1000000, "1 000 000"}, {-5000, "-5000"}};
    for (const auto& c : cases) {
        char buffer[16];
        FormatThousands(c.n, buffer);
        EXPECT_STREQ(buffer, c.text) << c.n;
    }
}

TEST(SceneUtilities, SmallHelpers) {
    float a = 100, b = 120;
    EqualizeIfClose(a, b);
    EXPECT_EQ(a, 110.0f);
    EXPECT_EQ(b, 110.0f);
    a = 100, b = 140;
    EqualizeIfClose(a, b);
    EXPECT_EQ(b, 140.0f);
    // A gap of 1 stays open although a gap of 20 was closed above, so closeness is not judged by
    // the difference alone.
    a = 0, b = 1;
    EqualizeIfClose(a, b);
    EXPECT_EQ(a, 0.0f);

    int records[3][2] = {{5, 3}, {1, 7}, {2, 3}};
    std::qsort(records, 3, sizeof records[0], CompareSecondInt);
    // Two records tie on 3 and qsort leaves the order of equals open, so the checks avoid saying
    // which of them comes first.
    EXPECT_EQ(records[2][0], 1);
    EXPECT_EQ(records[0][1], 3);

    float v[3] = {1, 2, 3};
    SwapYZ3(v);
    EXPECT_EQ(v[1], 3.0f);
    EXPECT_EQ(v[2], 2.0f);

    MRenderTarget external;
    external.UseExternalTexture = true;
    EXPECT_TRUE(IsExternalOnly(external));
    // A size of its own is enough to make the target count as more than external, even with the
    // flag still set.
    external.rtSizeX = 4;
    EXPECT_FALSE(IsExternalOnly(external));
}

TEST(SceneUtilities, BoxDrawings) {
    render_testing::RecordingRenderer renderer;
    comms::RenderSystem::WorldLines().Reset();
    DrawBoxEdges(comms::cBounds(cVec3(0, 0, 0), cVec3(1, 2, 3)), 0xFFFF0000u);
    // Twelve edges with two end points each.
    EXPECT_EQ(comms::RenderSystem::WorldLines().count, 24);
    comms::RenderSystem::WorldLines().Reset();

    // An empty box draws no faces.
    comms::RenderSystem::WorldTriangles().Reset();
    const size_t before = renderer.draws.size();
    DrawBoundingBox(comms::cBounds::Empty());
    EXPECT_EQ(renderer.draws.size(), before);
    DrawBoundingBox(comms::cBounds(cVec3(0, 0, 0), cVec3(1, 1, 1)));
    EXPECT_GT(renderer.draws.size(), before);
    EXPECT_EQ(comms::RenderSystem::WorldTriangles().count, 0);  // flushed
}

}  // namespace
}  // namespace scene
