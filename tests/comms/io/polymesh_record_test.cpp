// The mesh record that carries a PolyMesh between processes: every list
// comes back as it went, and bytes that are not a whole record are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comms/io/model_record.h"
#include "comms/io/polymesh_record.h"

namespace comms {
namespace {

void MakeFullMesh(PolyMesh& m) {
    m.name = "model.fbx";
    for (int i = 0; i < 4; ++i) {
        m.positions.Add(cVec3(float(i), 2.0f * float(i), -1.0f));
        m.uvs.Add(cVec2{0.25f * float(i), 1.0f});
        m.vertexColours.Add(0xFF102030u + uint32_t(i));
    }
    m.normals.Add(cVec3(0, 0, 1));
    m.textureNames.Add(cStr("wood.png"));
    m.bytes.Add(9);
    m.AddHeader(4, MakeMaterialWord(0, 0), 0);
    for (int k = 0; k < 4; ++k) m.AddCorner(k, k, 0);
    cMeshMaterial mat;
    mat.Name = "Skin";
    mat.Shininess = 12.5f;
    mat.Smoothing = true;
    mat.TextureSlots[3].Path = "normal.png";
    mat.TextureSlots[3].Scale[1] = 4.0f;
    cMeshDataBlock block;
    block.tag = 0x53555246u;
    block.bytes.Add(1);
    block.bytes.Add(2);
    mat.ExtraBlocks.Add(block);
    m.materials.Add(mat);
    MeshObjectInfo o;
    o.Name = "Body";
    o.Transform.m[12] = 5.0f;
    o.HasPivot = true;
    o.Pivot = cVec3(1, 2, 3);
    m.objects.Add(o);
    m.channelValues.Add(ChannelValue{2, 0, 2, {0.5f, 0.25f, 0, 0}});
    m.channels.Add(MeshChannel{cStr("weight"), 0x57474854u});
    FaceGrid g;
    g.width = g.height = 1;
    g.values.Add(77);
    m.faceGrids.Add(g);
    m.extraList.Add(3);
    auto* t = new MorphTarget();
    t->name = "Smile";
    t->offsets.Add(cVec3(0, 0.5f, 0));
    m.morphTargets.Add(t);
}

TEST(PolyMeshRecordTest, EveryListComesBackAndCutRecordsAreRefused) {
    PolyMesh m;
    MakeFullMesh(m);
    std::string bytes;
    WritePolyMeshRecord(m, bytes);
    PolyMesh back;
    ASSERT_TRUE(ReadPolyMeshRecord(bytes.data(), bytes.size(), back));
    EXPECT_STREQ(back.name.text, "model.fbx");
    ASSERT_EQ(back.positions.count, 4);
    EXPECT_EQ(back.positions[3].y, 6.0f);
    EXPECT_EQ(back.uvs[2].x, 0.5f);
    EXPECT_EQ(back.vertexColours[1], 0xFF102031u);
    ASSERT_EQ(back.polygons.count, 5);
    EXPECT_EQ(back.polygons[0].a, 4);
    EXPECT_STREQ(back.textureNames[0].text, "wood.png");
    ASSERT_EQ(back.materials.count, 1);
    const cMeshMaterial& mat = back.materials[0];
    EXPECT_STREQ(mat.Name.text, "Skin");
    EXPECT_EQ(mat.Shininess, 12.5f);
    EXPECT_TRUE(mat.Smoothing);
    EXPECT_STREQ(mat.TextureSlots[3].Path.text, "normal.png");
    EXPECT_EQ(mat.TextureSlots[3].Scale[1], 4.0f);
    ASSERT_EQ(mat.ExtraBlocks.count, 1);
    EXPECT_EQ(mat.ExtraBlocks[0].bytes[1], 2);
    ASSERT_EQ(back.objects.count, 1);
    EXPECT_STREQ(back.objects[0].Name.text, "Body");
    EXPECT_EQ(back.objects[0].Transform.m[12], 5.0f);
    EXPECT_TRUE(back.objects[0].HasPivot);
    EXPECT_EQ(back.channelValues[0].values[1], 0.25f);
    EXPECT_EQ(back.channels[0].type, 0x57474854u);
    EXPECT_EQ(back.faceGrids[0].values[0], 77u);
    ASSERT_EQ(back.morphTargets.count, 1);
    EXPECT_STREQ(back.morphTargets[0]->name.text, "Smile");
    EXPECT_EQ(back.morphTargets[0]->offsets[0].y, 0.5f);

    // Every cut, a byte too many, and a count that runs past the bytes.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), bytes.size() / 2, bytes.size() - 1}) {
        PolyMesh bad;
        EXPECT_FALSE(ReadPolyMeshRecord(bytes.data(), cut, bad)) << cut;
        EXPECT_EQ(bad.positions.count, 0);
        EXPECT_EQ(bad.morphTargets.count, 0);
    }
    std::string longer = bytes + "x";
    EXPECT_FALSE(ReadPolyMeshRecord(longer.data(), longer.size(), back));
    std::string huge = bytes;
    const uint32_t n = 0x7FFFFFF0u;  // the positions' count
    std::memcpy(&huge[8 + m.name.length], &n, 4);
    EXPECT_FALSE(ReadPolyMeshRecord(huge.data(), huge.size(), back));
}

// The engine's model, animation and camera records come back bit for bit,
// and a cut record leaves its target empty.
TEST(ModelRecordTest, ModelsAnimationsAndCamerasComeBackWhole) {
    cModel m;
    m.isStatic = 0;
    ModelJoint j;
    j.name = "hip";
    j.position = cVec3(0, 2, 0);
    m.joints.Add(j);
    m.meshes.Add(cModelMesh());
    m.meshes[0].materialName = "skin";
    ModelSkinnedVertex v{};
    v.weights[0] = 2.0f / 3;
    v.indices[1] = 1;
    m.meshes[0].skinnedVertices.Add(v);
    for (int k : {0, 0, 0}) m.meshes[0].indices.Add(k);
    std::string bytes;
    WriteModelRecord(m, bytes);
    cModel back;
    ASSERT_TRUE(ReadModelRecord(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.isStatic, 0);
    EXPECT_STREQ(back.joints[0].name.c_str(), "hip");
    ASSERT_EQ(back.meshes.count, 1);
    EXPECT_EQ(back.meshes[0].skinnedVertices[0].weights[0], 2.0f / 3);
    EXPECT_EQ(back.meshes[0].indices.count, 3);
    EXPECT_FALSE(ReadModelRecord(bytes.data(), bytes.size() - 1, back));
    EXPECT_EQ(back.meshes.count, 0);

    cAnimData a;
    a.frameRate = 24;
    a.joints.Add(AnimJoint{cStr("hip"), -1});
    cList<JointPose> pose;
    pose.Add(JointPose{cVec3(1, 2, 3), cQuat{0, 0, 0, 1}, cVec3(1, 1, 1)});
    a.frames.Add(pose);
    a.frameBounds.Add(cBounds(cVec3(0, 0, 0), cVec3(1, 1, 1)));
    WriteAnimRecord(a, bytes);
    cAnimData aback;
    ASSERT_TRUE(ReadAnimRecord(bytes.data(), bytes.size(), aback));
    EXPECT_EQ(aback.frameRate, 24);
    EXPECT_EQ(aback.frames[0][0].position.z, 3.0f);
    EXPECT_FALSE(ReadAnimRecord(bytes.data(), 9, aback));
    EXPECT_EQ(aback.frames.count, 0);

    cCamera c;
    c.frameRate = 30;
    c.clips.Add(cCameraClip());
    c.clips[0].name = "Shot_0_9";
    c.clips[0].clipValue2 = 1000.0f;
    c.clips[0].keys.Add(cCameraKey{cVec3(0, 0, 5), cQuat{0, 0, 0, 1}, 45.0f});
    WriteCameraRecord(c, bytes);
    cCamera cback;
    ASSERT_TRUE(ReadCameraRecord(bytes.data(), bytes.size(), cback));
    ASSERT_EQ(cback.clips.count, 1);
    EXPECT_STREQ(cback.clips[0].name.c_str(), "Shot_0_9");
    EXPECT_EQ(cback.clips[0].keys[0].fov, 45.0f);
    EXPECT_FALSE(ReadCameraRecord(bytes.data(), bytes.size() + 0 - 4, cback));
    EXPECT_EQ(cback.clips.count, 0);
}

}  // namespace
}  // namespace comms
