/*
 * Checks how a stream of polygons becomes one vertex list and one index list per material. The
 * tests fill a ModelGeometry by hand, with AddPolygon writing the stream, run the builder, and
 * compare the indices it produced. Attributes are read back from the packed vertex bytes through
 * Vec3At or memcpy, so the tests also pin the byte layout. The last test calls the vertex lookup
 * directly, without the builder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comms/render/model_submesh.h"

namespace {

using namespace comms;

// Indices into the positions, uvs and normals of the geometry. -1 stands for an attribute the
// corner does not have.
struct Corner {
    int p, t, n;
};

// A polygon is one header entry with the corner count and the material, followed by one entry per
// corner, all in the same list. A quad therefore takes five entries.
void AddPolygon(ModelGeometry& g, int material, std::vector<Corner> corners) {
    g.polygons.Add({int(corners.size()), material, 0});
    for (const Corner& c : corners) g.polygons.Add({c.p, c.t, c.n});
}

// Offsets in the packed vertex are 0 for position, 12 for normal, 24 for uv, 32 for tangent and 44
// for bitangent, 56 bytes in all. The copy avoids reading floats through a byte pointer.
cVec3 Vec3At(const ModelTangentVertex& v, int offset) {
    cVec3 r;
    std::memcpy(&r, v.bytes + offset, 12);
    return r;
}

// Converting to int lets the result be compared with a plain list of ints, whatever the index type
// is.
std::vector<int> Indices(const ModelSubmesh& s) { return std::vector<int>(s.indices.begin(), s.indices.end()); }

TEST(ModelSubmeshes, PolygonsBecomeFansAndSharedCornersMerge) {
    ModelGeometry g;
    for (int i = 0; i < 4; ++i) g.positions.Add(cVec3{float(i), 0, 0});
    AddPolygon(g, 0, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}, {3, -1, -1}});
    AddPolygon(g, 0, {{0, -1, -1}, {1, -1, -1}});  // too few corners: dropped
    cList<ModelSubmesh> out;
    BuildModelSubmeshes(g, out);
    ASSERT_EQ(out.count, 1);
    // The geometry names no materials, so material 0 is still accepted and its submesh gets this
    // name.
    EXPECT_STREQ(out[0].name.c_str(), "default");
    // The fan keeps corner 0 in every triangle: (0,1,2), then (0,2,3).
    EXPECT_EQ(Indices(out[0]), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(out[0].vertices.count, 4);
    EXPECT_EQ(g.vertexBuckets.count, 0) << "working storage freed";
    // Five entries for the quad and three for the dropped two-corner polygon.
    EXPECT_EQ(g.polygons.count, 8) << "the geometry's polygons are untouched";

    // The same two triangles given as triangles share the edge's two vertices.
    ModelGeometry t;
    for (int i = 0; i < 4; ++i) t.positions.Add(cVec3{float(i), 1, 0});
    AddPolygon(t, 0, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}});
    AddPolygon(t, 0, {{2, -1, -1}, {1, -1, -1}, {3, -1, -1}});
    // The list still holds the first result. A count of 1 afterwards shows that the builder
    // replaces the contents instead of appending.
    BuildModelSubmeshes(t, out);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out[0].vertices.count, 4);
    EXPECT_EQ(Indices(out[0]), (std::vector<int>{0, 1, 2, 2, 1, 3}));
}

TEST(ModelSubmeshes, CubeWithFaceNormalsHasThreeVerticesPerCorner) {
    ModelGeometry g;
    // The bits of i are the coordinates: corner 5 is binary 101, so x = 1, y = 0, z = 1.
    for (int i = 0; i < 8; ++i) g.positions.Add(cVec3{float(i & 1), float((i >> 1) & 1), float(i >> 2)});
    const cVec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const cVec3& n : normals) g.normals.Add(n);
    // Row f lies in the plane that normals[f] faces, so f can serve as the normal index too.
    const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (int f = 0; f < 6; ++f) {
        std::vector<Corner> c;
        for (int k = 0; k < 4; ++k) c.push_back({faces[f][k], -1, f});
        AddPolygon(g, 0, c);
    }
    cList<ModelSubmesh> out;
    BuildModelSubmeshes(g, out);
    ASSERT_EQ(out.count, 1);
    EXPECT_STREQ(out[0].name.c_str(), "default");
    // Every position is used by three faces with different normals and so cannot merge across
    // them: 6 faces times 4 corners. The indices are 6 faces times 2 triangles times 3.
    EXPECT_EQ(out[0].vertices.count, 24);
    EXPECT_EQ(out[0].indices.count, 36);
    // Each face's six indices use four vertices that carry the face normal.
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 6; ++k) {
            // Works because triangles come out in polygon order, so face f owns the indices from f
            // * 6 on.
            const cVec3 n = Vec3At(out[0].vertices[out[0].indices[f * 6 + k]], 12);
            EXPECT_EQ(n.x, normals[f].x);
            EXPECT_EQ(n.y, normals[f].y);
            EXPECT_EQ(n.z, normals[f].z);
        }
}

TEST(ModelSubmeshes, OneSubmeshPerMaterialInOrder) {
    ModelGeometry g;
    for (int i = 0; i < 3; ++i) g.positions.Add(cVec3{float(i), 0, 0});
    g.materials.Add(cStr("stone"));
    g.materials.Add(cStr("moss"));
    AddPolygon(g, 1, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}});
    cList<ModelSubmesh> out;
    BuildModelSubmeshes(g, out);
    // No polygon uses material 0, yet it keeps an empty submesh, so a submesh's index equals its
    // material's index.
    ASSERT_EQ(out.count, 2);
    EXPECT_STREQ(out[0].name.c_str(), "stone");
    EXPECT_EQ(out[0].vertices.count, 0);
    EXPECT_EQ(out[0].indices.count, 0);
    EXPECT_STREQ(out[1].name.c_str(), "moss");
    EXPECT_EQ(Indices(out[1]), (std::vector<int>{0, 1, 2}));
    // Vertices equal in value but made from different positions stay apart.
    ModelGeometry twin;
    // All four positions are equal, so merging by value would leave a single vertex. Merging by
    // position index leaves four, with 1 and 2 shared by both triangles.
    for (int i = 0; i < 4; ++i) twin.positions.Add(cVec3{0, 0, 0});
    AddPolygon(twin, 0, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}});
    AddPolygon(twin, 0, {{3, -1, -1}, {1, -1, -1}, {2, -1, -1}});
    BuildModelSubmeshes(twin, out);
    EXPECT_EQ(out[0].vertices.count, 4);
}

TEST(ModelSubmeshes, MissingAttributesInheritFromThePreviousCorner) {
    ModelGeometry g;
    for (int i = 0; i < 3; ++i) g.positions.Add(cVec3{float(i), 0, 0});
    g.normals.Add(cVec3{0, 0, 1});
    g.tangents.Add({cVec3{1, 0, 0}, cVec3{0, 1, 0}});
    g.uvs.Add(cVec2{0.25f, 0.75f});
    // Corner 1 has normal -1 and an out-of-range uv, corner 2 out-of-range ones.
    AddPolygon(g, 0, {{0, 0, 0}, {1, 7, -1}, {2, -3, 9}});
    cList<ModelSubmesh> out;
    BuildModelSubmeshes(g, out);
    ASSERT_EQ(out[0].vertices.count, 3);
    for (int i = 0; i < 3; ++i) {
        const ModelTangentVertex& v = out[0].vertices[i];
        // The position is not inherited: each corner keeps its own x while the other attributes
        // repeat those of corner 0.
        EXPECT_EQ(Vec3At(v, 0).x, float(i));
        EXPECT_EQ(Vec3At(v, 12).z, 1.0f) << "normal of corner " << i;
        float uv[2];
        std::memcpy(uv, v.bytes + 24, 8);
        EXPECT_EQ(uv[0], 0.25f);
        EXPECT_EQ(uv[1], 0.75f);
        EXPECT_EQ(Vec3At(v, 32).x, 1.0f) << "tangent";
        EXPECT_EQ(Vec3At(v, 44).y, 1.0f) << "bitangent";
    }
}

TEST(ModelSubmeshes, SkinnedVerticesCarryTheBlendDataOfTheirPosition) {
    ModelGeometry g;
    // Blend data is parallel to the positions, one entry each. The first index and the last weight
    // vary with i, so a mix-up between positions would show at either end of the block.
    for (int i = 0; i < 3; ++i) {
        g.positions.Add(cVec3{float(i), 0, 0});
        g.blendIndices.Add({{float(i), 1, 2, 3}});
        g.blendWeights.Add({{0.5f, 0.25f, 0.25f, float(i)}});
    }
    AddPolygon(g, 0, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}});
    // The same corners in reverse order add no vertices, only the indices 2, 1, 0.
    AddPolygon(g, 0, {{2, -1, -1}, {1, -1, -1}, {0, -1, -1}});
    cList<SkinnedModelSubmesh> out;
    BuildSkinnedModelSubmeshes(g, out);
    ASSERT_EQ(out.count, 1);
    ASSERT_EQ(out[0].vertices.count, 3);
    EXPECT_EQ(std::vector<int>(out[0].indices.begin(), out[0].indices.end()), (std::vector<int>{0, 1, 2, 2, 1, 0}));
    for (int i = 0; i < 3; ++i) {
        // Skinned vertices append eight floats after the 56 common bytes: four blend indices, then
        // four weights.
        float blend[8];
        std::memcpy(blend, out[0].vertices[i].bytes + 56, sizeof blend);
        EXPECT_EQ(blend[0], float(i));
        EXPECT_EQ(blend[3], 3.0f);
        EXPECT_EQ(blend[4], 0.5f);
        EXPECT_EQ(blend[7], float(i));
    }
}

TEST(ModelSubmeshes, TrianglesWithBadPositionsOrMaterialsAreSkipped) {
    struct Case {
        const char* what;
        int material;
        Corner bad;
    };
    const Case cases[] = {
        {"position past the end", 0, {3, -1, -1}},
        {"negative position", 0, {-1, -1, -1}},
        {"material past the end", 1, {2, -1, -1}},
        {"negative material", -1, {2, -1, -1}},
    };
    // No materials are added, so 0 is the one valid material and 1 is already past the end. The
    // bad polygon comes first, which shows that the builder skips it and goes on to the good one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelGeometry g;
        for (int i = 0; i < 3; ++i) g.positions.Add(cVec3{float(i), 0, 0});
        AddPolygon(g, c.material, {{0, -1, -1}, {1, -1, -1}, c.bad});
        AddPolygon(g, 0, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}});
        cList<ModelSubmesh> out;
        BuildModelSubmeshes(g, out);
        ASSERT_EQ(out.count, 1);
        EXPECT_EQ(Indices(out[0]), (std::vector<int>{0, 1, 2}));
    }
    // A polygon whose corners run past the stream's end ends the stream.
    ModelGeometry cut;
    for (int i = 0; i < 3; ++i) cut.positions.Add(cVec3{float(i), 0, 0});
    AddPolygon(cut, 0, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}});
    // The header announces five corners but a single entry follows. The triangle before it is
    // kept.
    cut.polygons.Add({5, 0, 0});
    cut.polygons.Add({0, 0, 0});
    cList<ModelSubmesh> out;
    BuildModelSubmeshes(cut, out);
    EXPECT_EQ(Indices(out[0]), (std::vector<int>{0, 1, 2}));
}

TEST(ModelSubmeshes, FindOrAddKeepsOneChainPerPosition) {
    ModelGeometry g;
    // The lookup needs a bucket entry for the material, which the builder would normally set up.
    g.vertexBuckets.SetCount(1);
    cList<ModelTangentVertex> vertices;
    ModelTangentVertex a{}, b{};
    // Byte 55 is the last one of the vertex, so the comparison has to cover all 56 bytes to tell a
    // from b.
    b.bytes[55] = 1;
    EXPECT_EQ(FindOrAddModelVertex(g, 0, vertices, a, 100), 0);
    EXPECT_EQ(FindOrAddModelVertex(g, 0, vertices, b, 100), 1);
    // Vertex a already exists as 0, but under position 100. Position 5 has its own chain, so a
    // second copy is added as 2.
    EXPECT_EQ(FindOrAddModelVertex(g, 0, vertices, a, 5), 2);
    EXPECT_EQ(FindOrAddModelVertex(g, 0, vertices, b, 100), 1);
    EXPECT_EQ(FindOrAddModelVertex(g, 0, vertices, a, 100), 0);
    EXPECT_EQ(FindOrAddModelVertex(g, 1, vertices, a, 0), -1) << "no such material";
    // The call with the unknown material returned -1 without adding a vertex.
    EXPECT_EQ(vertices.count, 3);
    g.FreeVertexBuckets();
    EXPECT_EQ(g.vertexBuckets.count, 0);
}

}  // namespace
