// FBX models, takes and cameras on scenes written by the scene library's own
// FBX writer here.
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <string>
#include <vector>

#include "comms/io/model_codecs.h"
#include "platform/win32/dialogs.h"

namespace {

using namespace comms;

// Records the message boxes instead of showing them.
struct Boxes : win32::Dialogs {
    std::vector<win32::MessageBoxRequest> seen;
    win32::Dialogs* previous = win32::SetDialogs(this);
    ~Boxes() override { win32::SetDialogs(previous); }
    int Message(const win32::MessageBoxRequest& r) override {
        seen.push_back(r);
        return 1;
    }
    bool Input(const win32::InputBoxRequest&, std::string*) override { return false; }
    win32::FileDialogAnswer File(const win32::FileDialogRequest&) override { return {}; }
    bool Font(const win32::FontDialogRequest&, win32::FontDialogRequest*) override { return false; }
};

aiMesh* Triangle(unsigned material, float x) {
    aiMesh* m = new aiMesh;
    m->mMaterialIndex = material;
    m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    m->mNumVertices = 3;
    m->mVertices = new aiVector3D[3]{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
    m->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m->mNumFaces = 1;
    m->mFaces = new aiFace[1];
    m->mFaces[0].mNumIndices = 3;
    m->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    return m;
}

// Bones hip and knee under a null node, a skinned mesh (body) and a mesh
// without skin (prop); with `influences` bones on the skinned mesh's vertex 0.
struct SceneSpec {
    bool skeleton = true;
    int influences = 2;
    float bindScale = 1;
    bool take = true;
    float turnDegrees = 0;  // the hip's rotation about z over the take
};

std::string Export(const SceneSpec& spec) {
    aiScene* s = new aiScene;
    s->mRootNode = new aiNode("Root");
    s->mNumMaterials = 2;
    s->mMaterials = new aiMaterial*[2];
    const char* materialNames[2] = {"skin", "metal"};
    for (int i = 0; i < 2; ++i) {
        s->mMaterials[i] = new aiMaterial;
        aiString name(materialNames[i]);
        s->mMaterials[i]->AddProperty(&name, AI_MATKEY_NAME);
    }
    s->mNumMeshes = 2;
    s->mMeshes = new aiMesh*[2]{Triangle(0, 0), Triangle(1, 5)};
    aiNode* body = new aiNode("body");
    body->mNumMeshes = 1;
    body->mMeshes = new unsigned[1]{0};
    aiNode* prop = new aiNode("prop");
    prop->mNumMeshes = 1;
    prop->mMeshes = new unsigned[1]{1};
    std::vector<aiNode*> top{body, prop};
    if (spec.skeleton) {
        std::vector<std::string> names;
        for (int i = 0; i < spec.influences; ++i) names.push_back(i == 0 ? "hip" : "bone" + std::to_string(i));
        aiNode* armature = new aiNode("Armature");
        aiNode* parent = armature;
        for (const std::string& n : names) {
            aiNode* bone = new aiNode(n);
            bone->mTransformation = aiMatrix4x4(aiVector3D(spec.bindScale), aiQuaternion(), aiVector3D(0, 1, 0));
            parent->addChildren(1, &bone);
            parent = bone;
        }
        top.insert(top.begin(), armature);
        aiMesh* m = s->mMeshes[0];
        m->mNumBones = unsigned(names.size());
        m->mBones = new aiBone*[names.size()];
        for (size_t b = 0; b < names.size(); ++b) {
            aiBone* bone = new aiBone;
            bone->mName = names[b];
            const aiNode* node = s->mRootNode->FindNode(names[b].c_str());
            (void)node;
            // Weights 6, 5, 4, ... on vertex 0; the other vertices follow the first bone.
            bone->mNumWeights = b == 0 ? 3 : 1;
            bone->mWeights = new aiVertexWeight[bone->mNumWeights];
            bone->mWeights[0] = aiVertexWeight(0, float(spec.influences - b));
            if (b == 0) {
                bone->mWeights[1] = aiVertexWeight(1, 1);
                bone->mWeights[2] = aiVertexWeight(2, 1);
            }
            m->mBones[b] = bone;
        }
    }
    s->mRootNode->addChildren(unsigned(top.size()), top.data());
    if (spec.skeleton) {
        // Inverse bind matrices from the nodes' global transforms.
        aiMesh* m = s->mMeshes[0];
        for (unsigned b = 0; b < m->mNumBones; ++b) {
            aiMatrix4x4 g;
            for (const aiNode* n = s->mRootNode->FindNode(m->mBones[b]->mName); n; n = n->mParent) g = n->mTransformation * g;
            m->mBones[b]->mOffsetMatrix = g.Inverse();
        }
    }
    if (spec.take) {
        s->mNumAnimations = 1;
        s->mAnimations = new aiAnimation*[1];
        aiAnimation* a = new aiAnimation;
        s->mAnimations[0] = a;
        a->mName = "Walk";
        a->mTicksPerSecond = 30;
        a->mDuration = 10;
        a->mNumChannels = 1;
        a->mChannels = new aiNodeAnim*[1];
        aiNodeAnim* ch = new aiNodeAnim;
        a->mChannels[0] = ch;
        ch->mNodeName = "hip";
        ch->mNumPositionKeys = 2;
        ch->mPositionKeys = new aiVectorKey[2]{{0, {0, 1, 0}}, {10, {0, 6, 0}}};
        ch->mNumRotationKeys = 1;
        ch->mRotationKeys = new aiQuatKey[1]{
            {0, aiQuaternion(aiVector3D(0, 0, 1), spec.turnDegrees * 3.14159265f / 180)}};
        ch->mNumScalingKeys = 1;
        ch->mScalingKeys = new aiVectorKey[1]{{0, {1, 1, 1}}};
    }
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(s, "fbxa");
    std::string out = blob ? std::string(static_cast<const char*>(blob->data), blob->size) : std::string();
    delete s;
    return out;
}

void Fill(NamedBuffer& b, const std::string& bytes) { b.Set(bytes.data(), int(bytes.size()), "Models\\walker.fbx"); }

TEST(FbxModel, StaticAndSkinnedModels) {
    Boxes boxes;
    NamedBuffer file;
    SceneSpec plain;
    plain.skeleton = false;
    plain.take = false;
    Fill(file, Export(plain));
    ASSERT_GT(file.Size(), 0);
    cModel m;
    ASSERT_TRUE(cCodecFbxModel().Decode(file, m));
    EXPECT_EQ(m.isStatic, 1);
    EXPECT_EQ(m.joints.count, 0);
    ASSERT_EQ(m.meshes.count, 2);  // one per material
    EXPECT_EQ(m.GetTriangleCount(), 2);
    EXPECT_NEAR(m.bounds.max.x, 6, 1e-4f);

    Fill(file, Export(SceneSpec()));
    ASSERT_TRUE(cCodecFbxModel().Decode(file, m));
    EXPECT_EQ(m.isStatic, 0);
    ASSERT_EQ(m.joints.count, 2);
    EXPECT_STREQ(m.joints[0].name.c_str(), "hip");
    EXPECT_EQ(m.joints[0].parent, -1);  // under a node without attribute: a root
    EXPECT_EQ(m.joints[1].parent, 0);
    EXPECT_NEAR(m.joints[1].position.y, 2, 1e-4f);
    // The mesh without skin is left out of a model with bones.
    ASSERT_EQ(m.meshes.count, 1);
    EXPECT_STREQ(m.meshes[0].materialName.c_str(), "skin");
    const ModelSkinnedVertex& v = m.meshes[0].skinnedVertices[0];
    EXPECT_NEAR(v.weights[0], 2.0f / 3, 1e-5f);
    EXPECT_NEAR(v.weights[1], 1.0f / 3, 1e-5f);
    EXPECT_EQ(v.indices[1], 1);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST(FbxModel, SixInfluencesKeepFourAndBindScaleWarns) {
    Boxes boxes;
    SceneSpec six;
    six.influences = 6;
    six.bindScale = 1.002f;
    NamedBuffer file;
    Fill(file, Export(six));
    cModel m;
    ASSERT_TRUE(cCodecFbxModel().Decode(file, m));
    ASSERT_EQ(m.meshes.count, 1);
    const ModelSkinnedVertex& v = m.meshes[0].skinnedVertices[0];
    // Weights 6..1 of 21: the four largest, the first made one minus the rest.
    EXPECT_EQ(v.indices[0], 0);
    EXPECT_EQ(v.indices[3], 3);
    EXPECT_NEAR(v.weights[1], 5.0f / 21, 1e-5f);
    EXPECT_NEAR(v.weights[3], 3.0f / 21, 1e-5f);
    EXPECT_NEAR(v.weights[0], 1 - 12.0f / 21, 1e-5f);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "FBX Codec Warning");
    EXPECT_EQ(boxes.seen[0].text.rfind("Bind position of the model \"walker.fbx\" contains non identity scales.", 0), 0u);
}

TEST(FbxModel, TakesCamerasAndBadFiles) {
    NamedBuffer file;
    Fill(file, Export(SceneSpec()));
    cAnimData a;
    ASSERT_TRUE(cCodecFbxAnim().Decode(file, a));
    ASSERT_EQ(a.joints.count, 2);
    ASSERT_GE(a.frames.count, 2);
    EXPECT_GT(a.frameRate, 0);
    ASSERT_EQ(a.frameBounds.count, a.frames.count);
    // The hip rises over the take; the knee follows it.
    const JointPose& last = a.frames[a.frames.count - 1][0];
    EXPECT_GT(last.position.y, a.frames[0][0].position.y + 4);
    EXPECT_NEAR(a.frames[0][1].position.y - a.frames[0][0].position.y, 1, 1e-3f);

    // A file with no camera gives an empty camera; no take, no animation.
    cCamera c;
    EXPECT_TRUE(cCodecFbxCamera().Decode(file, c));
    EXPECT_EQ(c.clips.count, 0);
    SceneSpec still;
    still.take = false;
    Fill(file, Export(still));
    EXPECT_FALSE(cCodecFbxAnim().Decode(file, a));
    EXPECT_EQ(a.joints.count, 0);

    const std::string garbage[] = {"", "Kaydara FBX Binary  \0\x1a\0\xff\xff\xff\xff", std::string(300, '\xee')};
    for (const std::string& g : garbage) {
        Fill(file, g);
        cModel m;
        m.joints.Add(ModelJoint());
        EXPECT_FALSE(cCodecFbxModel().Decode(file, m));
        EXPECT_EQ(m.joints.count, 0);
        EXPECT_FALSE(cCodecFbxCamera().Decode(file, c));
    }
}

// A joint turned past half a turn: the pose keeps the turn, with the
// rotation's w not negative (the form the engine's files store).
TEST(FbxModel, TakePosesKeepTheirTurnWithWNotNegative) {
    SceneSpec turned;
    turned.turnDegrees = 200;
    NamedBuffer file;
    Fill(file, Export(turned));
    cAnimData a;
    ASSERT_TRUE(cCodecFbxAnim().Decode(file, a));
    ASSERT_GE(a.frames.count, 1);
    const JointPose& hip = a.frames[0][0];
    EXPECT_GE(hip.rotation.w, 0);
    EXPECT_NEAR(hip.rotation.Dot(hip.rotation), 1, 1e-4f);
    // (1, 0, 0) turned by 200 degrees about z.
    const cVec3 x = cVec3(1, 0, 0) * hip.rotation.ToMat3();
    EXPECT_NEAR(x.x, std::cos(200 * 3.14159265f / 180), 1e-4f);
    EXPECT_NEAR(x.y, std::sin(200 * 3.14159265f / 180), 1e-4f);
    EXPECT_NEAR(x.z, 0, 1e-4f);
    EXPECT_NEAR(hip.scale.x, 1, 1e-4f);
}

TEST(FbxCamera, FrameRangesFromNames) {
    struct Case {
        const char* name;
        int first, last;
    } cases[] = {
        {"Cam_10_20", 10, 20}, {"Cam", 0, 1},        {"Shot_A_B", 0, 0},     {"Cam__3__7", 3, 7},
        {"Cam_x_9", 0, 9},     {"Cam_0_2000000000", 0, kMaxCameraKeys - 1}, {"A_b_-4_2", 0, 2},
    };
    for (const Case& c : cases) {
        int first = -9, last = -9;
        FbxCameraFrameRange(c.name, first, last);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

}  // namespace
