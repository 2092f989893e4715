/*
 * Builds paint scenes from small hand-made polygon meshes and checks the faces, corners, materials
 * and lookup tables that result. The fixture supplies four points; Polygon appends a header and
 * its corners to the mesh's polygon stream, and Build hands the mesh to the scene. The build may
 * also change the mesh, as it appends coordinates and normals that polygons lack. A test that
 * builds twice therefore clears the scene and resets the polygon stream in between.
 */
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "scene/model/paint_scene.h"

namespace scene {
namespace {

using comms::cVec2;
using comms::cVec3;
using comms::MakeMaterialWord;
using comms::PolyMesh;

// A mesh of the unit square's four points (uv i at position i), two
// triangles over it, one normal (0, 0, 1).
struct MeshBuild : ::testing::Test {
    PolyMesh mesh;
    PaintScene s;
    // Passed to the build, which sets it when a corner has no usable texture coordinate.
    bool uvMissing = false;

    void SetUp() override {
        for (cVec2 p : {cVec2(0, 0), cVec2(1, 0), cVec2(0, 1), cVec2(1, 1)}) {
            mesh.positions.Add(cVec3(p.x, p.y, 0));
            mesh.uvs.Add(p);
        }
        mesh.normals.Add(cVec3(0, 0, 1));
    }
    // Without uvs each corner uses its vertex number as coordinate index, which fits because SetUp
    // adds one coordinate per point. When given, uvs needs an entry for every vertex listed.
    void Polygon(std::initializer_list<int> vertices, int32_t materialWord = -1, int object = -1, int normal = 0,
                 const int* uvs = nullptr) {
        mesh.AddHeader(int(vertices.size()), materialWord, object);
        int i = 0;
        for (int v : vertices) mesh.AddCorner(v, uvs ? uvs[i++] : v, normal);
    }
    void Build(const char* name = "model") { s.BuildFromPolyMesh(mesh, name, uvMissing); }
    // The stored loop repeats its first corner at the end, so a triangle counts 4.
    int LoopLength(int f) const { return s.FaceCorners.Count(f); }
};

TEST_F(MeshBuild, CornersAreSharedUnlessTheUVWindingDiffers) {
    Polygon({0, 1, 2});
    Polygon({2, 1, 3});
    Build();
    ASSERT_EQ(s.Faces.Count(), 2);
    EXPECT_EQ(s.Corners.Count(), 4);
    EXPECT_EQ(LoopLength(0), 4);  // closed loop
    EXPECT_EQ(s.EdgeFaces.Count(UniKey2(1, 2)), 2);
    EXPECT_EQ(s.Normals.Count(), 1);
    EXPECT_FALSE(uvMissing);
    EXPECT_EQ(s.SourceUVs.Count(), 4);  // one corner per source coordinate: kept

    // The second triangle's coordinates mirrored: a winding of its own.
    PolyMesh& m = mesh;
    m.polygons.Reset();
    // Coordinate 4 at (-1, 0) turns the second triangle over in UV space: (0, 1), (1, 0), (-1, 0)
    // has a cross product of -2, while the first triangle has +1. Nothing is shared between them,
    // which gives 3 + 3 corners.
    m.uvs.Add(cVec2(-1, 0));
    s.Clear(true);
    Polygon({0, 1, 2});
    const int mirrored[3] = {2, 1, 4};
    Polygon({2, 1, 3}, -1, -1, 0, mirrored);
    Build();
    EXPECT_EQ(s.Corners.Count(), 6);
    EXPECT_EQ(s.SourceUVs.Count(), 0);  // 6 corners, 5 coordinates
}

// Leaves a pattern in the stack below the caller, where the build's own
// frames will lie.
[[gnu::noinline]] void MarkTheStack() {
    // Volatile keeps the compiler from dropping stores that nobody reads. The function must not be
    // inlined, or the array would sit in the caller's frame instead of in the space the build uses
    // next.
    volatile unsigned char bytes[64 * 1024];
    for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = 0xAB;
}

TEST_F(MeshBuild, NewCornersHaveZeroTangentFramesWhateverTheStackHeld) {
    Polygon({0, 1, 2});
    Polygon({2, 1, 3});
    MarkTheStack();
    Build();
    ASSERT_EQ(s.Corners.Count(), 4);
    for (int i = 0; i < s.Corners.Count(); ++i) {
        const auto& c = s.Corners[i];
        // Exact comparison matters: four bytes of 0xAB make a float of about -1.2e-12, which a
        // tolerance would take for zero.
        for (float x : {c.Tangent.x, c.Tangent.y, c.Tangent.z, c.Bitangent.x, c.Bitangent.y, c.Bitangent.z})
            EXPECT_EQ(x, 0.0f) << "corner " << i;
    }
}

TEST_F(MeshBuild, CleanUpTable) {
    struct Case {
        const char* what;
        bool keepRepeated;
        // Lambdas without captures convert to this plain pointer, so the fixture comes in as an
        // argument. They can call Polygon on it because the fixture is a struct with public
        // members.
        void (*fill)(MeshBuild&);
        int faces;
    } cases[] = {
        {"a quad with a repeated vertex", false, [](MeshBuild& t) { t.Polygon({0, 1, 1, 2}); }, 0},
        {"the same, kept by the switch", true, [](MeshBuild& t) { t.Polygon({0, 1, 1, 2}); }, 1},
        {"a polygon of two corners", true, [](MeshBuild& t) { t.Polygon({0, 1}); }, 0},
        {"a vertex outside the mesh", false, [](MeshBuild& t) { t.Polygon({0, 1, 99}); }, 0},
        {"a negative vertex", false, [](MeshBuild& t) { t.Polygon({0, -5, 2}); }, 0},
        {"a header overrunning the stream", false,
         [](MeshBuild& t) {
             t.Polygon({0, 1, 2});
             // Announces 1000 corners but supplies one. The triangle before it is kept and the
             // overrunning polygon is not built.
             t.mesh.AddHeader(1000, -1, -1);
             t.mesh.AddCorner(0, 0, 0);
         },
         1},
        {"a negative corner count", false,
         [](MeshBuild& t) {
             // A negative count gives no way to find the next header, so the valid triangle behind
             // it is not built either.
             t.mesh.AddHeader(-3, -1, -1);
             t.Polygon({0, 1, 2});
         },
         0},
    };
    for (const Case& c : cases) {
        s.Clear(true);
        mesh.polygons.Reset();
        // A global switch, put back right after the build so that it does not carry over into
        // other tests.
        KeepRepeatedVertices = c.keepRepeated;
        c.fill(*this);
        Build();
        KeepRepeatedVertices = false;
        EXPECT_EQ(s.Faces.Count(), c.faces) << c.what;
    }
}

TEST_F(MeshBuild, MissingNormalsAndCoordinatesAreFilledIn) {
    mesh.normals.Reset();
    mesh.AddHeader(3, -1, -1);
    mesh.AddCorner(0, 0, -1);
    // The lists may grow by at most the number of corners: 4 coordinates + 6 corners = 10, so
    // index 9 is the last one accepted and the list ends up with 10 entries.
    mesh.AddCorner(1, 9, -1);  // five entries beyond the four coordinates
    mesh.AddCorner(3, -1, -1);
    Polygon({0, 1, 3}, -1, -1, -1);  // six corners: index 9 lies within reach
    Build();
    EXPECT_TRUE(uvMissing);
    EXPECT_EQ(mesh.uvs.count, 10);
    // The largest vertex used is 3, so the list needs 4 normals, one per vertex, and each corner's
    // normal index equals its vertex index.
    EXPECT_EQ(mesh.normals.count, 4);  // grown to the largest vertex index
    ASSERT_EQ(s.Faces.Count(), 2);
    DynArray<int> loop;
    s.GetFaceCorners(0, loop);
    for (int c : loop) EXPECT_EQ(s.Corners[c].NormalIndex, s.Corners[c].VertexIndex);
    // This corner asked for coordinate 9, an added entry that holds zero; the real coordinate of
    // vertex 1 would give 1.
    EXPECT_EQ(s.Corners[loop[1]].U, 0.0f);
}

TEST_F(MeshBuild, HostileIndicesCountAsMissingWithoutGrowingTheLists) {
    mesh.AddHeader(3, MakeMaterialWord(500, 300), 77);  // material, UV set and object out of range
    // INT_MAX is the index whose "plus one" overflows an int, so a size must not be computed from
    // it before it is checked.
    mesh.AddCorner(0, INT_MAX, INT_MAX);
    mesh.AddCorner(1, -7, -9);
    mesh.AddCorner(2, 2000000000, 1);
    Build("");
    EXPECT_TRUE(uvMissing);
    // Four coordinates and three corners set the limit at 7; the normals can reach 3, one for each
    // vertex up to number 2.
    EXPECT_LE(mesh.uvs.count, 4 + 3);
    EXPECT_LE(mesh.normals.count, 3);
    ASSERT_EQ(s.Faces.Count(), 1);
    EXPECT_EQ(s.Faces[0].RenderTarget, -1);
    EXPECT_EQ(s.Faces[0].Material, 0);
    EXPECT_EQ(s.Faces[0].SubObject, 0);
    EXPECT_EQ(s.Materials.Count(), 1);
    EXPECT_EQ(s.SubObjects.Count(), 1);
}

TEST_F(MeshBuild, MadeUpElementsTakeTheDefaultNameAndTexturesDefaultTo2048) {
    Polygon({0, 1, 2});
    Polygon({2, 1, 3});
    Build("robot");
    ASSERT_EQ(s.SubObjects.Count(), 1);
    ASSERT_EQ(s.Materials.Count(), 1);
    EXPECT_STREQ(s.SubObjects[0]->Name.c_str(), "robot");
    EXPECT_STREQ(s.Materials[0]->Name.c_str(), "robot");
    EXPECT_EQ(s.Materials[0]->TexWidth, 2048);
    EXPECT_EQ(s.FaceSourceMaterials.Count(), 2);
    // Polygon 1 is the second triangle, again counted with its closing corner.
    EXPECT_EQ(s.PolygonCorners.Count(1), 4);
}

TEST_F(MeshBuild, ElementsComeFromTheMeshAndMaterialsAreListedPerUVSet) {
    comms::cMeshMaterial skin, cloth;
    skin.Name = "skin";
    skin.TextureSlots[0].Path = "skin.png";
    skin.TextureSlots[3].Path = "skin_nm.png";
    skin.Smoothing = true;
    cloth.Name = "cloth";
    mesh.materials.Add(skin);
    mesh.materials.Add(cloth);
    mesh.textureNames.Add(comms::cStr("A"));
    mesh.textureNames.Add(comms::cStr("B"));
    mesh.objects.Add(comms::MeshObjectInfo());
    mesh.objects[0].Name = "Body";
    mesh.channels.Add(comms::MeshChannel{comms::cStr("weight"), 0x57474854u});
    comms::ChannelValue value;
    value.vertex = 2, value.values[0] = 0.5f;
    mesh.channelValues.Add(value);
    // The word packs the material first and the UV set second. Material 0 is used with both sets
    // and material 1 with set 1 only, so set 0 lists one material and set 1 lists two.
    Polygon({0, 1, 2}, MakeMaterialWord(0, 0), 0);
    Polygon({2, 1, 3}, MakeMaterialWord(0, 1), 0);
    Polygon({0, 1, 3}, MakeMaterialWord(1, 1), 0);
    Build();

    EXPECT_STREQ(s.Materials[0]->TexName.c_str(), "skin.png");
    EXPECT_STREQ(s.Materials[0]->TexName3.c_str(), "skin_nm.png");
    EXPECT_TRUE(s.Materials[0]->UseLimitAngle);
    ASSERT_NE(s.Materials[0]->SourceMaterial, nullptr);
    EXPECT_STREQ(s.SubObjects[0]->Name.c_str(), "Body");
    ASSERT_EQ(s.UVSets.Count(), 2);
    ASSERT_EQ(s.UVSets[0]->MtlsList.Count(), 1);
    EXPECT_EQ(s.UVSets[0]->MtlsList[0]->MtlIndex, 0);
    ASSERT_EQ(s.UVSets[1]->MtlsList.Count(), 2);
    EXPECT_EQ(s.UVSets[1]->MtlsList[1]->MtlIndex, 1);
    EXPECT_EQ(s.Faces[2].RenderTarget, 1);
    EXPECT_EQ(s.ActiveMaterial, 0);
    ASSERT_EQ(s.VMapTypes.Count(), 1);
    EXPECT_STREQ(s.VMapTypes[0]->Name.c_str(), "weight");
    const VertexMapValue* v = s.VertexMapValues.Get(2u);
    ASSERT_NE(v, nullptr);
    float f;
    // The value is stored as raw float bits in a word, so it is copied out instead of converted.
    std::memcpy(&f, &v->Words[2], 4);
    EXPECT_EQ(f, 0.5f);
}

// A model whose vertex maps name many vertices: the table of their values
// is given buckets for them (its starting count would leave thousands of
// entries a chain), and every value is found under its vertex.
TEST_F(MeshBuild, TheVertexMapTableGrowsWithTheModel) {
    Polygon({0, 1, 2});
    mesh.channels.Add(comms::MeshChannel{comms::cStr("weight"), 0x57474854u});
    constexpr int kValues = 40000;
    for (int i = 0; i < kValues; ++i) {
        comms::ChannelValue value;
        // Quarters up to 9999.75 are exact in a float, so the values can be compared for equality
        // below. Vertex numbers go far beyond the mesh's four points and are stored all the same.
        value.vertex = i, value.values[0] = float(i) * 0.25f;
        mesh.channelValues.Add(value);
    }
    Build();
    ASSERT_EQ(s.VertexMapValues.NodesInUse(), kValues);
    // At most three entries per bucket on average: 40000 values need at least 13334 buckets. The
    // product is taken in 64 bits so that it cannot overflow.
    EXPECT_LE(int64_t(s.VertexMapValues.NodesInUse()), 3 * int64_t(s.VertexMapValues.BucketCount()));
    for (int i : {0, 1, 9999, kValues - 1}) {
        const VertexMapValue* v = s.VertexMapValues.Get(uint32_t(i));
        ASSERT_NE(v, nullptr) << i;
        float f;
        std::memcpy(&f, &v->Words[2], 4);
        EXPECT_EQ(f, float(i) * 0.25f);
    }
}

TEST_F(MeshBuild, NormalsWithinToleranceAreShared) {
    // Normal 1 is 0.0001 away from normal 0. If the corners on the common edge were not shared,
    // there would be 6 corners instead of 4.
    mesh.normals.Add(cVec3(0.0001f, 0, 1));  // within 1e-3 of normal 0
    mesh.AddHeader(3, -1, -1);
    mesh.AddCorner(0, 0, 0), mesh.AddCorner(1, 1, 0), mesh.AddCorner(2, 2, 0);
    mesh.AddHeader(3, -1, -1);
    mesh.AddCorner(2, 2, 1), mesh.AddCorner(1, 1, 1), mesh.AddCorner(3, 3, 1);
    Build();
    // Vertices 1 and 2 keep the normal they had; vertex 3 had none yet.
    EXPECT_EQ(s.Corners.Count(), 4);
    for (const FaceCorner& c : s.Corners) EXPECT_EQ(c.NormalIndex, c.VertexIndex == 3 ? 1u : 0u);
}

}  // namespace
}  // namespace scene
