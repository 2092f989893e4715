// The engine's model, animation and camera files, OBJ as a model, md5mesh and
// md5anim, on files written here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/temp_files.h"
#include "comms/io/image_codecs.h"
#include "comms/io/model_codecs.h"

namespace {

using namespace comms;

void Fill(NamedBuffer& b, const std::string& text) { b.Set(text.data(), int(text.size()), "test"); }

ModelSkinnedVertex SkinnedVertex(float x, int bone) {
    ModelSkinnedVertex v{};
    v.position = cVec3(x, 2 * x, -x);
    v.normal = cVec3(0, 1, 0);
    v.texCoord = cVec2(0.25f, 0.5f);
    v.tangent = cVec3(1, 0, 0);
    v.bitangent = cVec3(0, 0, 1);
    v.indices[0] = bone;
    v.weights[0] = 0.75f;
    v.indices[1] = 0;
    v.weights[1] = 0.25f;
    return v;
}

cModel SkinnedModel() {
    cModel m;
    m.isStatic = 0;
    ModelJoint root, child;
    root.name = "root";
    child.name = "arm";
    child.parent = 0;
    child.position = cVec3(1, 2, 3);
    child.rotation = cQuat(0.5f, 0.5f, 0.5f, -0.5f);  // negative w
    m.joints.Add(root);
    m.joints.Add(child);
    cModelMesh mesh;
    mesh.name = "body";
    mesh.materialName = "skin";
    for (int i = 0; i < 3; ++i) mesh.skinnedVertices.Add(SkinnedVertex(float(i), 1));
    for (int i : {0, 1, 2}) mesh.indices.Add(i);
    m.meshes.Add(mesh);
    m.UpdateBounds();
    return m;
}

TEST(ResourceCodecs, EmptyModelIs32BytesAndKeepsItsBounds) {
    cModel m;
    m.bounds = cBounds(cVec3(-1, -2, -3), cVec3(4, 5, 6));
    NamedBuffer file;
    ASSERT_TRUE(cCodecModel().Encode(m, file));
    ASSERT_EQ(file.Size(), 32);
    EXPECT_EQ(std::memcmp(file.Data(), "cm\0", 3), 0);
    cModel back;
    file.position = 0;
    ASSERT_TRUE(cCodecModel().Decode(file, back));
    EXPECT_EQ(back.meshes.count, 0);
    EXPECT_EQ(back.bounds.min.y, -2);
    EXPECT_EQ(back.bounds.max.z, 6);
}

TEST(ResourceCodecs, SkinnedModelRoundTripsAndNegativeWFlips) {
    const cModel m = SkinnedModel();
    NamedBuffer file;
    ASSERT_TRUE(cCodecModel().Encode(m, file));
    cModel back;
    file.position = 0;
    ASSERT_TRUE(cCodecModel().Decode(file, back));
    ASSERT_EQ(back.joints.count, 2);
    EXPECT_EQ(back.isStatic, 0);
    EXPECT_STREQ(back.joints[1].name.c_str(), "arm");
    EXPECT_EQ(back.joints[1].parent, 0);
    // The same rotation with every component negated.
    const cQuat q = back.joints[1].rotation;
    for (float c : {q.x, q.y, q.z}) EXPECT_NEAR(c, -0.5f, 1e-4f);
    EXPECT_NEAR(q.w, 0.5f, 1e-3f);
    ASSERT_EQ(back.meshes.count, 1);
    const cModelMesh& mesh = back.meshes[0];
    EXPECT_STREQ(mesh.materialName.c_str(), "skin");
    ASSERT_EQ(mesh.skinnedVertices.count, 3);
    EXPECT_EQ(mesh.skinnedVertices[2].position.y, 4);
    EXPECT_EQ(mesh.skinnedVertices[2].indices[0], 1);
    EXPECT_NEAR(mesh.skinnedVertices[2].weights[0], 0.75f, 1e-4f);
    EXPECT_NEAR(mesh.skinnedVertices[2].normal.y, 1, 1e-4f);
}

TEST(ResourceCodecs, DamagedModelsFailAndLeaveTheRecordCleared) {
    NamedBuffer good;
    ASSERT_TRUE(cCodecModel().Encode(SkinnedModel(), good));
    const std::string bytes(good.Data(), size_t(good.Size()));
    // Offsets: magic 0, version 2, bone count 3, first name length 5.
    auto patched = [&](size_t at, std::string with) {
        std::string b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    const size_t meshCountAt = 5 + 2 + 4 + 2 + 12 + 6 + 2 + 3 + 2 + 12 + 6;
    const size_t flagAt = meshCountAt + 2;
    const size_t firstIndexAt = flagAt + 1 + 2 + 4 + 2 + 4 + 4;
    const std::string cases[] = {
        bytes.substr(0, bytes.size() - 1),     // truncated bounds
        bytes.substr(0, 40),                   // truncated inside the bones
        patched(0, "cx"),                      // magic
        patched(2, std::string(1, '\1')),      // version
        patched(3, "\xff\xff"),                // negative bone count
        patched(3, "\xff\x7f"),                // more bones than bytes
        patched(flagAt, std::string(1, '\2')), // static flag 2
        patched(firstIndexAt, "\x09\x00"),     // index beyond the vertices
        patched(5 + 2 + 4, "\x05\x00"),        // root's parent beyond the bones
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        NamedBuffer file;
        Fill(file, cases[i]);
        cModel m = SkinnedModel();
        EXPECT_FALSE(cCodecModel().Decode(file, m)) << "case " << i;
        EXPECT_EQ(m.joints.count, 0) << "case " << i;
        EXPECT_EQ(m.meshes.count, 0) << "case " << i;
        EXPECT_EQ(m.isStatic, 1) << "case " << i;
    }
    // A name with a zero byte inside.
    std::string zero = bytes;
    zero[7 + 1] = 0;
    NamedBuffer file;
    Fill(file, zero);
    cModel m;
    EXPECT_FALSE(cCodecModel().Decode(file, m));
    // A record the 16-bit fields cannot hold is refused.
    cModel big = SkinnedModel();
    big.meshes[0].skinnedVertices[0].indices[0] = 300;
    NamedBuffer out;
    EXPECT_FALSE(cCodecModel().Encode(big, out));
    EXPECT_EQ(out.Size(), 0);
}

TEST(ResourceCodecs, AnimationAndCameraRoundTripWithinTheirSteps) {
    cAnimData a;
    a.frameRate = 30;
    a.joints.Add({"hip", -1});
    a.joints.Add({"knee", 0});
    for (int f = 0; f < 2; ++f) {
        cList<JointPose> poses;
        poses.Add({cVec3(255.9f, -10, f), cQuat(0, 0, 0.6f, -0.8f), cVec3(1, 1, 1)});
        poses.Add({cVec3(0, 1, 2), cQuat(0, 0, 0, 1), cVec3(2, 2, 2)});
        a.frames.Add(poses);
    }
    a.ComputeFrameBounds();
    NamedBuffer file;
    ASSERT_TRUE(cCodecAnim().Encode(a, file));
    cAnimData back;
    file.position = 0;
    ASSERT_TRUE(cCodecAnim().Decode(file, back));
    EXPECT_EQ(back.frameRate, 30);
    ASSERT_EQ(back.frames.count, 2);
    ASSERT_EQ(back.frameBounds.count, 2);
    EXPECT_EQ(back.joints[1].parent, 0);
    const float step = 256.0f / 32767.0f;
    EXPECT_NEAR(back.frames[1][0].position.x, 255.9f, step);
    EXPECT_NEAR(back.frames[1][0].rotation.z, -0.6f, 1e-4f);
    EXPECT_NEAR(back.frames[1][1].scale.y, 2, step);
    // Beyond the fixed-256 range the encoder refuses.
    a.frames[0][0].position.x = 300;
    NamedBuffer refused;
    EXPECT_FALSE(cCodecAnim().Encode(a, refused));
    // A truncated animation fails and clears.
    NamedBuffer cut;
    cut.Set(file.Data(), file.Size() - 3, "cut");
    EXPECT_FALSE(cCodecAnim().Decode(cut, back));
    EXPECT_EQ(back.joints.count, 0);

    cCamera c;
    c.frameRate = 24;
    cCameraClip clip;
    clip.name = "Cam_0_1";
    clip.clipValue1 = 0.5f;
    clip.clipValue2 = 900;
    clip.startFrame = 7;
    clip.keys.Add({cVec3(1, 2, 3), cQuat(0.6f, 0, 0, -0.8f), 45.3f});
    c.clips.Add(clip);
    NamedBuffer camFile;
    ASSERT_TRUE(cCodecCamera().Encode(c, camFile));
    cCamera cb;
    camFile.position = 0;
    ASSERT_TRUE(cCodecCamera().Decode(camFile, cb));
    ASSERT_EQ(cb.clips.count, 1);
    EXPECT_EQ(cb.frameRate, 24);
    EXPECT_EQ(cb.clips[0].startFrame, 7);
    EXPECT_EQ(cb.clips[0].clipValue2, 900);
    EXPECT_NEAR(cb.clips[0].keys[0].fov, 45.3f, step);
    EXPECT_NEAR(cb.clips[0].keys[0].rotation.x, -0.6f, 1e-6f);
    EXPECT_NEAR(cb.clips[0].keys[0].rotation.w, 0.8f, 1e-6f);
    NamedBuffer camCut;
    camCut.Set(camFile.Data(), camFile.Size() - 1, "cut");
    EXPECT_FALSE(cCodecCamera().Decode(camCut, cb));
    EXPECT_EQ(cb.clips.count, 0);
}

// ---- OBJ --------------------------------------------------------------------

TEST(ObjModel, MaterialsNormalsAndSplitMeshes) {
    const std::string text =
        "# comment\r\nmtllib x.mtl\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nv 1,5 1 0\r\n"
        "usemtl lib:skin\r\nf 1 2 3\r\nusemtl cloth\r\nf -3 -1 -2\r\nusemtl skin\r\nf 1 3 4\r\n";
    NamedBuffer file;
    Fill(file, text);
    cModel m;
    ASSERT_TRUE(cCodecObj().Decode(file, m));
    ASSERT_EQ(m.meshes.count, 2);
    EXPECT_STREQ(m.meshes[0].name.c_str(), "skin");
    EXPECT_STREQ(m.meshes[1].name.c_str(), "cloth");
    EXPECT_EQ(m.meshes[0].indices.count, 6);
    EXPECT_EQ(m.isStatic, 1);
    // Smooth normals for a file without normals; "1,5" read with a comma.
    EXPECT_NEAR(std::fabs(m.meshes[0].staticVertices[0].normal.z), 1, 1e-5f);
    EXPECT_NEAR(m.bounds.max.x, 1.5f, 1e-6f);

    // Faces before any "usemtl" give one mesh named "default"; file normals kept.
    Fill(file, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 -1\nf 1//1 2//1 3//1\n");
    ASSERT_TRUE(cCodecObj().Decode(file, m));
    ASSERT_EQ(m.meshes.count, 1);
    EXPECT_STREQ(m.meshes[0].name.c_str(), "default");
    EXPECT_EQ(m.meshes[0].staticVertices[0].normal.z, -1);
}

TEST(ObjModel, CornersOfOnePositionWithEqualValuesShareAVertex) {
    // The second face names other texture-coordinate lines for positions 2
    // and 3, but they hold the same values: those corners are the vertices of
    // the first face again. Position 4 is new.
    NamedBuffer file;
    Fill(file,
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.5 0.5\nvt 0.5 0.5\nvn 0 0 1\n"
         "f 1/1/1 2/1/1 3/1/1\nf 2/2/1 4/2/1 3/2/1\n");
    cModel m;
    ASSERT_TRUE(cCodecObj().Decode(file, m));
    ASSERT_EQ(m.meshes.count, 1);
    EXPECT_EQ(m.meshes[0].staticVertices.count, 4);
    const int expected[] = {0, 1, 2, 1, 3, 2};
    ASSERT_EQ(m.meshes[0].indices.count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.meshes[0].indices[i], expected[i]) << i;
    EXPECT_EQ(m.meshes[0].staticVertices[3].position.x, 1);
    EXPECT_EQ(m.meshes[0].staticVertices[3].position.y, 1);
}

TEST(ObjModel, BadFilesFailWithTheModelCleared) {
    const char* cases[] = {
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n",   // zero index
        "v 0 0\n",                               // too few coordinates
        "vt 0\n",                                // too few texture coordinates
        "vn 0 0\n",                              // too few normal coordinates
        "v 0 0 0\nf 1 1\n",                      // too few face indices
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",   // beyond the positions
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/4 2 3\n", // beyond the texture coordinates
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -5 2 3\n",  // relative index before the first
    };
    for (const char* text : cases) {
        NamedBuffer file;
        Fill(file, text);
        cModel m = SkinnedModel();
        EXPECT_FALSE(cCodecObj().Decode(file, m)) << text;
        EXPECT_EQ(m.meshes.count, 0) << text;
    }
}

TEST(ObjModel, WritingNumbersEachMeshFromItsBase) {
    cModel m;
    for (int n : {3, 4}) {
        cModelMesh mesh;
        mesh.materialName = n == 3 ? "my skin" : "a/b";
        for (int i = 0; i < n; ++i) {
            ModelStaticVertex v{};
            v.position = cVec3(float(i), 0.5f, 0);
            mesh.staticVertices.Add(v);
        }
        for (int i : {0, 1, 2}) mesh.indices.Add(i);
        m.meshes.Add(mesh);
    }
    NamedBuffer out;
    ASSERT_TRUE(cCodecObj().Encode(m, out));
    const std::string text(out.Data(), size_t(out.Size()));
    EXPECT_EQ(text.rfind("# Wavefront Obj file\r\n# 7 vertices\r\n", 0), 0u);
    EXPECT_NE(text.find("v 1.000000 0.500000 0.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n# 2 tris\r\ng my_skin\r\nf 1/1/1 2/2/2 3/3/3\r\n"), std::string::npos);
    EXPECT_NE(text.find("g a_b\r\nf 4/4/4 5/5/5 6/6/6\r\n"), std::string::npos);
    // And it reads back as two meshes' worth of triangles.
    out.position = 0;
    cModel back;
    ASSERT_TRUE(cCodecObj().Decode(out, back));
    EXPECT_EQ(back.GetTriangleCount(), 2);
}

// ---- MD5 --------------------------------------------------------------------

const char* const kMesh =
    "MD5Version 10\n"
    "commandline \"\"\n"
    "numJoints 2\n"
    "numMeshes 1\n"
    "joints {\n"
    "  \"root\" -1 ( 2 4 6 ) ( 0 0 0 )\n"
    "  \"tip\" 0 ( 0 0 2 ) ( 0.9995 0.0 0.0 )\n"
    "}\n"
    "mesh {\n"
    "  shader \"body\"\n"
    "  numverts 3\n"
    "  vert 0 ( 0.25 0.75 ) 0 6\n"
    "  vert 1 ( 0 0 ) 6 1\n"
    "  vert 2 ( 1 1 ) 7 1\n"
    "  numtris 1\n"
    "  tri 0 0 1 2\n"
    "  numweights 8\n"
    "  weight 0 0 0.05 ( 0 0 0 )\n"
    "  weight 1 0 0.3 ( 0 0 0 )\n"
    "  weight 2 1 0.1 ( 0 0 0 )\n"
    "  weight 3 0 0.25 ( 0 0 0 )\n"
    "  weight 4 1 0.2 ( 0 0 0 )\n"
    "  weight 5 0 0.1 ( 0 0 0 )\n"
    "  weight 6 0 1 ( 1 0 0 )\n"
    "  weight 7 0 1 ( 0 1 0 )\n"
    "}\n";

TEST(Md5, MeshAxesWeightsWindingAndW) {
    NamedBuffer file;
    Fill(file, kMesh);
    cModel m;
    ASSERT_TRUE(cCodecMd5Model().Decode(file, m));
    EXPECT_EQ(m.isStatic, 0);
    ASSERT_EQ(m.joints.count, 2);
    // (2, 4, 6) lands at (1, 3, -2).
    EXPECT_NEAR(m.joints[0].position.x, 1, 1e-5f);
    EXPECT_NEAR(m.joints[0].position.y, 3, 1e-5f);
    EXPECT_NEAR(m.joints[0].position.z, -2, 1e-5f);
    ASSERT_EQ(m.meshes.count, 1);
    const cModelMesh& mesh = m.meshes[0];
    EXPECT_STREQ(mesh.materialName.c_str(), "body");
    ASSERT_EQ(mesh.indices.count, 3);
    EXPECT_EQ(mesh.indices[1], 2);
    EXPECT_EQ(mesh.indices[2], 1);
    const ModelSkinnedVertex& v = mesh.skinnedVertices[0];
    EXPECT_FLOAT_EQ(v.texCoord.x, 0.25f);
    EXPECT_FLOAT_EQ(v.texCoord.y, 0.25f);
    // Six weights: the four largest (0.3, 0.25, 0.2, then the first 0.1).
    EXPECT_EQ(v.indices[0], 0);
    EXPECT_EQ(v.indices[2], 1);
    EXPECT_NEAR(v.weights[1], 0.25f, 1e-6f);
    EXPECT_NEAR(v.weights[3], 0.1f, 1e-6f);
    EXPECT_NEAR(v.weights[0], 1 - 0.25f - 0.2f - 0.1f, 1e-6f);
    // Root at w = -1: its weight offset (1, 0, 0) keeps its direction.
    const cVec3 p = mesh.skinnedVertices[1].position;
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(p.y, 3, 1e-5f);
}

TEST(Md5, DamagedMeshesFail) {
    const std::string base = kMesh;
    auto with = [&](const char* from, const char* to) {
        std::string s = base;
        s.replace(s.find(from), std::strlen(from), to);
        return s;
    };
    const std::string cases[] = {
        base.substr(0, base.size() - 3),                // ends inside the mesh block
        with("tri 0 0 1 2", "tri 0 0 1 3"),             // corner beyond the vertices
        with("\"tip\" 0", "\"tip\" 5"),                 // parent beyond the joints
        with("numJoints 2", "numJoints -2"),            // negative count
        with("numJoints 2", "numJoints 2000000000"),    // more than the file holds
        with("weight 7 0 1", "weight 7 9 1"),           // joint beyond the joints
        with("vert 2 ( 1 1 ) 7 1", "vert 2 ( 1 1 ) 7 5"), // weights beyond the list
        with("vert 1 ( 0 0 )", "vert 1 ( x 0 )"),       // not a number
    };
    for (const std::string& text : cases) {
        NamedBuffer file;
        Fill(file, text);
        cModel m;
        EXPECT_FALSE(cCodecMd5Model().Decode(file, m)) << text;
        EXPECT_EQ(m.joints.count, 0);
    }
}

const char* const kAnim =
    "MD5Version 10\n"
    "numFrames 2\n"
    "numJoints 2\n"
    "frameRate 24\n"
    "numAnimatedComponents 6\n"
    "hierarchy {\n"
    "  \"root\" -1 63 0\n"
    "  \"tip\" 0 0 0\n"
    "}\n"
    "bounds {\n"
    "  ( -1 -1 -1 ) ( 1 1 1 )\n"
    "  ( -1 -1 -1 ) ( 1 1 1 )\n"
    "}\n"
    "baseframe {\n"
    "  ( 0 0 0 ) ( 0 0 0 )\n"
    "  ( 0 0 2 ) ( 0 0 0 )\n"
    "}\n"
    "frame 0 {\n"
    "  2 4 6 0 0 0\n"
    "}\n"
    "frame 1 {\n"
    "  0 0 0 0 0 0\n"
    "}\n";

TEST(Md5, AnimationPosesAndDamagedFrames) {
    NamedBuffer file;
    Fill(file, kAnim);
    cAnimData a;
    ASSERT_TRUE(cCodecMd5Anim().Decode(file, a));
    EXPECT_EQ(a.frameRate, 24);
    ASSERT_EQ(a.joints.count, 2);
    ASSERT_EQ(a.frames.count, 2);
    ASSERT_EQ(a.frameBounds.count, 2);
    // Frame 0 takes the root's six values: (2, 4, 6) lands at (1, 3, -2).
    EXPECT_NEAR(a.frames[0][0].position.y, 3, 1e-5f);
    EXPECT_NEAR(a.frames[0][0].position.z, -2, 1e-5f);
    // The child follows its parent in model space.
    EXPECT_NEAR(a.frames[0][1].position.y, 4, 1e-5f);
    EXPECT_EQ(a.frames[1][1].scale.x, 1);

    const std::string base = kAnim;
    auto with = [&](const char* from, const char* to) {
        std::string s = base;
        s.replace(s.find(from), std::strlen(from), to);
        return s;
    };
    const std::string cases[] = {
        with("2 4 6 0 0 0", "2 4 6 0 0 0 7"),      // one value too many
        with("2 4 6 0 0 0", "2 4 6 0 0"),          // one value missing
        with("frame 1 {", "frame 2 {"),            // frame beyond numFrames
        with("\"tip\" 0 0 0", "\"tip\" 0 7 4"),    // components beyond the frame
        with("\"tip\" 0", "\"tip\" 4"),            // parent beyond the hierarchy
        base.substr(0, base.size() - 3),           // ends inside a frame
    };
    for (const std::string& text : cases) {
        Fill(file, text);
        EXPECT_FALSE(cCodecMd5Anim().Decode(file, a)) << text;
        EXPECT_EQ(a.joints.count, 0);
    }
    // No frames: joints and nothing else (counts that size nothing may
    // exceed what is left of the file).
    Fill(file, with("numFrames 2", "numFrames 0").substr(0, base.find("frame 0")) + "frameRate 60\n");
    ASSERT_TRUE(cCodecMd5Anim().Decode(file, a));
    EXPECT_EQ(a.joints.count, 2);
    EXPECT_EQ(a.frames.count, 0);
    EXPECT_EQ(a.frameRate, 60);
}

TEST(MediaCodecs, ModelFilesLoadThroughTheFileSystem) {
    cIO::BuiltinCodecMakers& m = cIO::GetBuiltinCodecMakers();
    InstallMediaCodecs();
    EXPECT_TRUE(m.model && m.md5Model && m.obj && m.fbxModel && m.anim && m.md5Anim && m.fbxAnim && m.camera &&
                m.fbxCamera);
    cIO::RegisterBuiltinCodecs();
    const std::string folderMade = testing_support::MakeTempDir("model_codecs_");
    ASSERT_FALSE(folderMade.empty());
    const char* folder = folderMade.c_str();
    const std::string mesh = std::string(folder) + "/Walker.MD5MESH", anim = std::string(folder) + "/walk.md5anim";
    for (auto [path, text] : {std::pair{mesh, kMesh}, {anim, kAnim}}) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(text, f);
        std::fclose(f);
    }
    cModel model;
    EXPECT_TRUE(cIO::LoadModel(mesh.c_str(), model));
    EXPECT_EQ(model.joints.count, 2);
    cAnimData a;
    EXPECT_TRUE(cIO::LoadAnim(anim.c_str(), a));
    EXPECT_EQ(a.frames.count, 2);
    std::remove(mesh.c_str());
    std::remove(anim.c_str());
    rmdir(folder);
}

// An OBJ model loaded through the file system gets the raw mesh's normals
// (each polygon weighted by the cube of its cross product's length, a zero sum
// falling back to +Z) and a tangent frame per normal from the texture
// coordinates.
TEST(MediaCodecs, ObjModelsGetRawMeshNormalsAndTangentFrames) {
    InstallMediaCodecs();
    cIO::RegisterBuiltinCodecs();
    struct Case {
        const char* name;
        const char* text;
        cVec3 normal, tangent, bitangent;  // of the model's first vertex
    };
    const Case cases[] = {
        // U along x and V along y.
        {"uv_along_axes", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n", {0, 0, 1}, {1, 0, 0},
         {0, 1, 0}},
        // The same triangle with U and V exchanged.
        {"uv_exchanged", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 0 1\nvt 1 0\nf 1/1 2/2 3/3\n", {0, 0, 1}, {0, 1, 0},
         {1, 0, 0}},
        // A collinear triangle has no direction: the normal falls back to +Z,
        // and without texture coordinates there is no tangent frame.
        {"degenerate", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", {0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
    };
    const std::string folderMade = testing_support::MakeTempDir("obj_frames_");
    ASSERT_FALSE(folderMade.empty());
    for (const Case& c : cases) {
        const std::string path = folderMade + "/" + c.name + ".obj";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(c.text, f);
        std::fclose(f);
        cModel model;
        ASSERT_TRUE(cIO::LoadModel(path.c_str(), model)) << c.name;
        ASSERT_EQ(model.meshes.count, 1) << c.name;
        const ModelStaticVertex& v = model.meshes[0].staticVertices[0];
        EXPECT_TRUE(cVec3::NearlyEqual(v.normal, c.normal, 1e-5f)) << c.name;
        EXPECT_TRUE(cVec3::NearlyEqual(v.tangent, c.tangent, 1e-5f)) << c.name;
        EXPECT_TRUE(cVec3::NearlyEqual(v.bitangent, c.bitangent, 1e-5f)) << c.name;
        std::remove(path.c_str());
    }

    // A large triangle in the XY plane (cross product length 100) and a small
    // one in the XZ plane (length 1) share the origin: the weights 100^3 and 1
    // leave the normal there (0, 1e-6, 1), where an area-weighted sum would give
    // (0, 0.01, 1).
    const std::string path = folderMade + "/weights.obj";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 1\nv 1 0 0\nf 1 2 3\nf 1 4 5\n", f);
    std::fclose(f);
    cModel model;
    ASSERT_TRUE(cIO::LoadModel(path.c_str(), model));
    const cVec3 n = model.meshes[0].staticVertices[0].normal;
    EXPECT_NEAR(n.y, 1e-6f, 2e-7f);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);
    std::remove(path.c_str());
    rmdir(folderMade.c_str());
}

}  // namespace
