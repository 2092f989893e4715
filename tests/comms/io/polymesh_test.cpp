/*
 * Checks the mesh record from three sides: what a default-constructed one holds, how polygons are
 * laid out in it, and what a copy shares with its source. Polygons sit in one flat stream in which
 * each header record is followed by its corner records, so AddHeader has to come before the
 * AddCorner calls that belong to it. Morph targets are held by pointer while the other lists
 * filled here hold values, which makes them the part where a shallow copy would show.
 */
#include <gtest/gtest.h>

#include "comms/io/polymesh.h"

namespace comms {
namespace {

TEST(PolyMesh, FreshRecordIsEmpty) {
    PolyMesh mesh;
    EXPECT_TRUE(mesh.name.IsEmpty());
    const int counts[] = {mesh.morphTargets.count,  mesh.positions.count,     mesh.uvs.count,
                          mesh.normals.count,       mesh.textureNames.count,  mesh.bytes.count,
                          mesh.polygons.count,      mesh.materials.count,     mesh.objects.count,
                          mesh.channelValues.count, mesh.channels.count,      mesh.faceGrids.count,
                          mesh.vertexColours.count, mesh.extraList.count};
    for (int c : counts) EXPECT_EQ(c, 0);
    EXPECT_EQ(mesh.positions.items, nullptr);
    EXPECT_EQ(mesh.polygons.capacity, 0);
}

TEST(PolyMesh, PolygonStreamAndMaterialWord) {
    PolyMesh mesh;
    mesh.AddHeader(3, MakeMaterialWord(2, 3), 0);
    for (int i = 0; i < 3; ++i) mesh.AddCorner(i);
    // The returned value is the header's index in the stream: the triangle took records 0 to 3
    // (one header, three corners), so this header lands at 4 and its four corners bring the count
    // to 9.
    const int quad = mesh.AddHeader(4, 0, 1);
    for (int i = 0; i < 4; ++i) mesh.AddCorner(i, i, -1);
    EXPECT_EQ(mesh.polygons.count, 9);
    EXPECT_EQ(quad, 4);
    // The material sits in the low 16 bits and the texture in the high 16, so (2, 3) packs to
    // 0x00030002.
    EXPECT_EQ(mesh.polygons[0].b, 0x00030002);
    EXPECT_EQ(MaterialOfWord(0x00030002), 2);
    EXPECT_EQ(TextureOfWord(0x00030002), 3);
    // Record 1 is the triangle's first corner, added with an index alone; the omitted argument
    // reads back as -1.
    EXPECT_EQ(mesh.polygons[1].b, -1);
    // The mesh owns its morph targets (freed with it).
    MorphTarget* target = new MorphTarget;
    target->name = "smile";
    target->offsets.Add(cVec3(0, 1, 0));
    mesh.morphTargets.Add(target);
}

TEST(PolyMesh, DefaultRecords) {
    MeshObjectInfo object;
    EXPECT_TRUE(object.Name.IsEmpty());
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so this expects the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(object.Transform.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_FALSE(object.HasPivot);
    cMeshMaterial material;
    EXPECT_TRUE(material.Name.IsEmpty());
    EXPECT_EQ(material.Diffuse[0], 1);
    EXPECT_EQ(material.Spare2, 1);
    EXPECT_FLOAT_EQ(material.SmoothingAngle, 0.52358335f);
    EXPECT_EQ(material.TextureSlots[7].Flags, 1u);
    EXPECT_EQ(material.TextureSlots[7].Scale[1], 1);
}

}  // namespace
}  // namespace comms

namespace comms {
namespace {

TEST(PolyMesh, CopyIsDeepAndReplacesWhatWasThere) {
    PolyMesh source;
    source.name = "cube.obj";
    source.positions.Add(cVec3(1, 2, 3));
    source.AddHeader(3, MakeMaterialWord(0, 1), 0);
    for (int i = 0; i < 3; ++i) source.AddCorner(0);
    MeshChannel channel;
    channel.name = "weight";
    source.channels.Add(channel);
    FaceGrid grid;
    grid.width = 2;
    grid.values.Add(7u);
    source.faceGrids.Add(grid);
    auto* target = new MorphTarget;
    target->name = "smile";
    target->offsets.Add(cVec3(0, 1, 0));
    source.morphTargets.Add(target);

    PolyMesh copy;
    // The destination starts with contents of its own, so the counts of 1 below fail if Copy
    // appends instead of replacing.
    copy.positions.Add(cVec3(9, 9, 9));
    copy.morphTargets.Add(new MorphTarget);
    copy.Copy(source);
    copy.Copy(copy);  // onto itself: nothing changes
    EXPECT_STREQ(copy.name.c_str(), "cube.obj");
    ASSERT_EQ(copy.positions.count, 1);
    EXPECT_EQ(copy.positions[0].z, 3);
    EXPECT_EQ(copy.polygons.count, 4);
    ASSERT_EQ(copy.morphTargets.count, 1);
    // Each mesh frees its own targets, so a shared pointer would be deleted twice.
    EXPECT_NE(copy.morphTargets[0], target);
    EXPECT_STREQ(copy.morphTargets[0]->name.c_str(), "smile");
    // Nothing is shared: changing the source leaves the copy as it was.
    target->offsets[0].y = 5;
    source.faceGrids[0].values[0] = 1;
    source.channels[0].name = "other";
    EXPECT_EQ(copy.morphTargets[0]->offsets[0].y, 1);
    EXPECT_EQ(copy.faceGrids[0].values[0], 7u);
    EXPECT_STREQ(copy.channels[0].name.c_str(), "weight");
}

}  // namespace
}  // namespace comms
