// FBX scenes as engine models, animations and cameras, read through the scene
// kit. Matrices of the kit multiply column vectors; the engine's multiply row
// vectors, so every kit matrix is transposed on the way in.

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClassEngine/child_run.h"
#include "comms/core/dialogs.h"
#include "comms/core/log.h"
#include "comms/io/model_builder.h"
#include "comms/io/model_codecs.h"
#include "comms/io/model_record.h"
#include "comms/widgets/values.h"
#include "platform/fbx/fbx_kit.h"

namespace comms {

namespace {

// Poses an animation may hold (frames x joints).
constexpr int64_t kMaxPoses = int64_t(1) << 24;

cMat4 ToEngine(const aiMatrix4x4& a) {
    cMat4 m;
    const ai_real* rows[4] = {a[0], a[1], a[2], a[3]};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.At(c, r) = float(rows[r][c]);
    return m;
}

cVec3 Translation(const cMat4& m) { return {m.At(3, 0), m.At(3, 1), m.At(3, 2)}; }

cQuat Rotation(const cMat4& m) {
    cMat3 r;
    for (int i = 0; i < 3; ++i) {
        cVec3 row(m.At(i, 0), m.At(i, 1), m.At(i, 2));
        row.Normalize();
        r.SetRow(i, row);
    }
    return r.ToQuat();
}

// Normals go through the inverse transpose of the upper 3 x 3.
cMat3 NormalMatrix(const cMat4& m) {
    cMat3 a, inv;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a.At(r, c) = m.At(r, c);
    if (!cMat3::Invert(a, inv)) return a;
    inv.Transpose();
    return inv;
}

cVec3 Point(const cVec3& p, const cMat4& m) {
    const cVec4 v = m.TransformPoint(p);
    return {v.x, v.y, v.z};
}

std::string FileNamePart(const NamedBuffer& file) {
    const cStr name = file.name.GetFileName();
    return name.c_str();
}

void Warn(const char* lead, const std::string& name, const char* tail) {
    const std::string text = std::string(lead) + " \"" + name + "\"" + tail;
    ShowMessage(kFbxWarningCaption, text.c_str());
}

// The scene's nodes, depth first from each child of the root, with the kit's
// node global transforms (column-vector form) in the default pose.
struct NodeWalk {
    std::vector<const aiNode*> order;
    std::unordered_map<const aiNode*, aiMatrix4x4> global;

    explicit NodeWalk(const aiScene& scene) {
        const aiNode* root = scene.mRootNode;
        global[root] = root->mTransformation;
        Visit(root, root->mTransformation, 0);
    }
    void Visit(const aiNode* n, const aiMatrix4x4& g, int depth) {
        if (depth > 1024 || !n->mChildren) return;
        for (unsigned i = 0; i < n->mNumChildren; ++i) {
            const aiNode* c = n->mChildren[i];
            if (!c) continue;
            const aiMatrix4x4 cg = g * c->mTransformation;
            global[c] = cg;
            order.push_back(c);
            Visit(c, cg, depth + 1);
        }
    }
};

bool IsCamera(const aiScene& scene, const aiNode* n) {
    for (unsigned i = 0; i < scene.mNumCameras; ++i)
        if (scene.mCameras[i] && scene.mCameras[i]->mName == n->mName) return true;
    return false;
}

// The bone nodes: those that a skin names. A node has an attribute when it
// shows a mesh, is a camera or is a bone itself.
struct Skeleton {
    std::unordered_map<std::string, aiMatrix4x4> bind;  // first bind pose per bone name
    const aiScene& scene;

    Skeleton(const aiScene& s, const NodeWalk& walk) : scene(s) {
        for (const aiNode* n : walk.order)
            for (unsigned k = 0; k < n->mNumMeshes; ++k) {
                if (!n->mMeshes || n->mMeshes[k] >= s.mNumMeshes) continue;
                const aiMesh* mesh = s.mMeshes[n->mMeshes[k]];
                for (unsigned b = 0; mesh && mesh->mBones && b < mesh->mNumBones; ++b) {
                    const aiBone* bone = mesh->mBones[b];
                    if (!bone) continue;
                    aiMatrix4x4 inv = bone->mOffsetMatrix;
                    inv.Inverse();
                    bind.emplace(bone->mName.C_Str(), walk.global.at(n) * inv);
                }
            }
    }
    bool IsBone(const aiNode* n) const { return n && bind.count(n->mName.C_Str()) > 0; }
    bool HasAttribute(const aiNode* n) const { return n->mNumMeshes > 0 || IsCamera(scene, n) || IsBone(n); }
    // -1: root bone; 1: a bone under a bone; 0: not a bone.
    int Kind(const aiNode* n) const {
        if (!IsBone(n) || !n->mParent) return 0;
        if (IsBone(n->mParent)) return 1;
        return HasAttribute(n->mParent) ? 0 : -1;
    }
};

bool HasDuplicateNames(const cList<cStr>& names) {
    for (int i = 0; i < names.count; ++i)
        for (int j = i + 1; j < names.count; ++j)
            if (names[i] == names[j]) return true;
    return false;
}

// Parents named but not yet known become the index of the first joint of
// that name (0 when none has it).
template <class Joint>
void ResolveParents(cList<Joint>& joints, const std::vector<std::string>& parentNames) {
    for (int i = 0; i < joints.count; ++i) {
        if (parentNames[size_t(i)].empty()) continue;
        joints[i].parent = 0;
        for (int j = 0; j < joints.count; ++j)
            if (parentNames[size_t(i)] == joints[j].name.c_str()) {
                joints[i].parent = j;
                break;
            }
    }
}

struct NormalKey {
    uint32_t x, y, z;
    bool operator==(const NormalKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct NormalHash {
    size_t operator()(const NormalKey& k) const { return k.x * 73856093u ^ k.y * 19349663u ^ k.z * 83492791u; }
};
NormalKey KeyOf(const cVec3& n) {
    NormalKey k;
    std::memcpy(&k.x, &n.x, 4);
    std::memcpy(&k.y, &n.y, 4);
    std::memcpy(&k.z, &n.z, 4);
    return k;
}

// ---- model ---------------------------------------------------------------------

struct ModelResult {
    bool bindScale = false;
    bool duplicateJoints = false;
};

void ConvertMesh(const aiScene& scene, const aiMesh& mesh, const cMat4& M, bool skinned, const cModel& model,
                 ModelMeshBuilder& b, std::unordered_map<NormalKey, int, NormalHash>& normals) {
    const cMat3 N = NormalMatrix(M);
    int material = 0;
    if (mesh.mMaterialIndex < scene.mNumMaterials && scene.mMaterials[mesh.mMaterialIndex]) {
        aiString name;
        if (scene.mMaterials[mesh.mMaterialIndex]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0)
            material = b.FindOrAddMaterial(name.C_Str());
    }
    const int base = b.positions.count, uvBase = b.texCoords.count;
    const unsigned n = mesh.mVertices ? mesh.mNumVertices : 0;
    for (unsigned i = 0; i < n; ++i) {
        const aiVector3D& p = mesh.mVertices[i];
        b.positions.Add(Point(cVec3(p.x, p.y, p.z), M));
    }
    const bool hasUV = mesh.mTextureCoords[0] != nullptr;
    for (unsigned i = 0; hasUV && i < n; ++i) b.texCoords.Add(cVec2(mesh.mTextureCoords[0][i].x, mesh.mTextureCoords[0][i].y));
    if (skinned) {
        // Influences per vertex, largest first, normalised; at most four.
        std::vector<std::vector<std::pair<float, int>>> influences(n);
        for (unsigned k = 0; mesh.mBones && k < mesh.mNumBones; ++k) {
            const aiBone* bone = mesh.mBones[k];
            if (!bone || !bone->mWeights) continue;
            int index = -1;
            for (int j = 0; j < model.joints.count && index < 0; ++j)
                if (model.joints[j].name == bone->mName.C_Str()) index = j;
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& vw = bone->mWeights[w];
                if (vw.mVertexId < n && vw.mWeight != 0) influences[vw.mVertexId].emplace_back(vw.mWeight, index);
            }
        }
        for (unsigned i = 0; i < n; ++i) {
            auto& list = influences[i];
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& c) { return a.first > c.first; });
            float sum = 0;
            for (const auto& e : list) sum += e.first;
            int32_t idx[4] = {0, 0, 0, 0};
            float wt[4] = {0, 0, 0, 0};
            int taken = 0;
            for (size_t k = 0; k < list.size() && k < 4; ++k) {
                // An influence of a bone not in the skeleton, or beyond the
                // one-byte bone numbers, is passed over.
                if (list[k].second < 0 || list[k].second > 255) continue;
                idx[k] = list[k].second;
                wt[k] = sum > 0 ? list[k].first / sum : 0;
                ++taken;
            }
            if (taken < int(list.size())) wt[0] = 1 - wt[1] - wt[2] - wt[3];
            for (int k = 0; k < 4; ++k) {
                b.boneIndices.Add(idx[k]);
                b.boneWeights.Add(wt[k]);
            }
        }
    }
    for (unsigned f = 0; mesh.mFaces && f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3 || !face.mIndices) continue;
        bool inside = true;
        for (unsigned c = 0; c < 3; ++c) inside &= face.mIndices[c] < n;
        if (!inside) continue;
        b.AddPolygon(3, material);
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned v = face.mIndices[c];
            int normal = -1;
            if (mesh.mNormals) {
                const aiVector3D& an = mesh.mNormals[v];
                cVec3 nv = cVec3(an.x, an.y, an.z) * N;
                nv.Normalize();
                // Equal normals share one entry.
                auto it = normals.find(KeyOf(nv));
                if (it == normals.end()) it = normals.emplace(KeyOf(nv), b.normals.Add(nv)).first;
                normal = it->second;
            }
            b.AddCorner(base + int(v), hasUV ? uvBase + int(v) : -1, normal);
        }
    }
}

bool ConvertModel(const aiScene& scene, cModel& model, ModelResult& result) {
    const NodeWalk walk(scene);
    const Skeleton skeleton(scene, walk);
    std::vector<std::string> parents;
    for (const aiNode* n : walk.order) {
        const int kind = skeleton.Kind(n);
        if (kind == 0) continue;
        const cMat4 T = ToEngine(skeleton.bind.at(n->mName.C_Str()));
        const cVec3 scale = T.GetAxisLengths();
        for (float s : {scale.x, scale.y, scale.z})
            if (std::fabs(s - 1) > 0.001f) result.bindScale = true;
        ModelJoint j;
        j.name = n->mName.C_Str();
        j.parent = -1;
        j.position = Translation(T);
        j.rotation = Rotation(T);
        model.joints.Add(j);
        parents.push_back(kind == 1 ? n->mParent->mName.C_Str() : "");
    }
    ResolveParents(model.joints, parents);
    model.isStatic = model.joints.count == 0;
    cList<cStr> names;
    for (const ModelJoint& j : model.joints) names.Add(j.name);
    result.duplicateJoints = HasDuplicateNames(names);

    ModelMeshBuilder b;
    std::unordered_map<NormalKey, int, NormalHash> normals;
    for (const aiNode* n : walk.order) {
        if (!n->mMeshes) continue;
        const cMat4 M = ToEngine(walk.global.at(n));
        for (unsigned k = 0; k < n->mNumMeshes; ++k) {
            if (n->mMeshes[k] >= scene.mNumMeshes || !scene.mMeshes[n->mMeshes[k]]) continue;
            const aiMesh& mesh = *scene.mMeshes[n->mMeshes[k]];
            const bool skinned = mesh.mNumBones > 0 && mesh.mBones;
            // A mesh that does not fit the model's kind is left out.
            if (skinned == bool(model.isStatic)) continue;
            ConvertMesh(scene, mesh, M, skinned, model, b, normals);
        }
    }
    cStr error;
    if (!b.Finish(error)) {
        LogError("cCodecFbxModel: %s.", error.c_str());
        return false;
    }
    cList<cModelMesh> parts;
    if (model.isStatic)
        b.SplitStatic(parts);
    else
        b.SplitSkinned(parts);
    for (const cModelMesh& part : parts) {
        const int vertices = model.isStatic ? part.staticVertices.count : part.skinnedVertices.count;
        if (part.indices.count > 0 && vertices > 0) model.meshes.Add(part);
    }
    // The tangent frames came from the builder's Finish; only the box is left.
    model.UpdateBounds();
    return true;
}

// ---- animation -------------------------------------------------------------------

const aiAnimation* LastTake(const aiScene& scene) {
    for (unsigned i = scene.mNumAnimations; i > 0; --i)
        if (scene.mAnimations && scene.mAnimations[i - 1]) return scene.mAnimations[i - 1];
    return nullptr;
}

int FrameRate(const aiAnimation* take) {
    const double tps = take && take->mTicksPerSecond > 0 ? take->mTicksPerSecond : 30.0;
    return int(std::floor(tps + 0.5));
}

template <class Key>
unsigned KeyBefore(const Key* keys, unsigned n, double t) {
    unsigned i = 0;
    while (i + 1 < n && keys[i + 1].mTime <= t) ++i;
    return i;
}

// The node's own transform at time t (ticks) of the take.
aiMatrix4x4 LocalAt(const aiNode* n, const aiAnimation* take, double t) {
    const aiNodeAnim* ch = nullptr;
    for (unsigned i = 0; take && take->mChannels && i < take->mNumChannels; ++i)
        if (take->mChannels[i] && take->mChannels[i]->mNodeName == n->mName) ch = take->mChannels[i];
    if (!ch) return n->mTransformation;
    aiVector3D scale(1, 1, 1), position(0, 0, 0);
    aiQuaternion rotation;
    aiVector3D s0, p0;
    aiQuaternion r0;
    n->mTransformation.Decompose(s0, r0, p0);
    auto lerp = [&](const aiVectorKey* keys, unsigned count, aiVector3D fallback) {
        if (!keys || count == 0) return fallback;
        const unsigned i = KeyBefore(keys, count, t);
        if (i + 1 >= count || t <= keys[i].mTime) return keys[i].mValue;
        const double span = keys[i + 1].mTime - keys[i].mTime;
        const float f = span > 0 ? float((t - keys[i].mTime) / span) : 0.0f;
        return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * f;
    };
    position = lerp(ch->mPositionKeys, ch->mNumPositionKeys, p0);
    scale = lerp(ch->mScalingKeys, ch->mNumScalingKeys, s0);
    rotation = r0;
    if (ch->mRotationKeys && ch->mNumRotationKeys > 0) {
        const aiQuatKey* keys = ch->mRotationKeys;
        const unsigned i = KeyBefore(keys, ch->mNumRotationKeys, t);
        rotation = keys[i].mValue;
        if (i + 1 < ch->mNumRotationKeys && t > keys[i].mTime) {
            const double span = keys[i + 1].mTime - keys[i].mTime;
            const float f = span > 0 ? float((t - keys[i].mTime) / span) : 0.0f;
            aiQuaternion::Interpolate(rotation, keys[i].mValue, keys[i + 1].mValue, f);
            rotation.Normalize();
        }
    }
    return aiMatrix4x4(scale, rotation, position);
}

aiMatrix4x4 GlobalAt(const aiNode* n, const aiAnimation* take, double t) {
    aiMatrix4x4 g = LocalAt(n, take, t);
    int guard = 0;
    for (const aiNode* p = n->mParent; p && guard < 1024; p = p->mParent, ++guard) g = LocalAt(p, take, t) * g;
    return g;
}

// Bone nodes of an animation: nodes that a skin names or that a take moves
// under another such node.
bool ConvertAnim(const aiScene& scene, const aiAnimation* take, cAnimData& anim, bool& duplicates) {
    const NodeWalk walk(scene);
    const Skeleton skeleton(scene, walk);
    std::vector<const aiNode*> joints;
    std::vector<std::string> parents;
    for (const aiNode* n : walk.order) {
        const int kind = skeleton.Kind(n);
        if (kind == 0) continue;
        joints.push_back(n);
        AnimJoint j;
        j.name = n->mName.C_Str();
        j.parent = -1;
        anim.joints.Add(j);
        parents.push_back(kind == 1 ? n->mParent->mName.C_Str() : "");
    }
    ResolveParents(anim.joints, parents);
    cList<cStr> names;
    for (const AnimJoint& j : anim.joints) names.Add(j.name);
    duplicates = HasDuplicateNames(names);

    anim.frameRate = FrameRate(take);
    const double tps = take->mTicksPerSecond > 0 ? take->mTicksPerSecond : 30.0;
    const double step = tps / double(anim.frameRate > 0 ? anim.frameRate : 30);
    const double stop = take->mDuration > 0 ? take->mDuration : 0;
    const double frames = std::floor(stop / step + 1e-9) + 1;
    if (frames * double(joints.size() > 0 ? joints.size() : 1) > double(kMaxPoses)) {
        LogError("cCodecFbxAnim: The take holds too many frames (%.0f).", frames);
        return false;
    }
    for (int f = 0; f < int(frames); ++f) {
        const double t = f * step;
        cList<JointPose>& poses = anim.frames[anim.frames.Add(cList<JointPose>())];
        for (const aiNode* n : joints) {
            // The pose's rotation with w >= 0, as the animation files store
            // it (x, y and z only).
            const Transform parts = TransformFromMatrix(ToEngine(GlobalAt(n, take, t)));
            JointPose p;
            p.position = parts.translation;
            p.rotation = parts.rotation;
            p.scale = parts.scale;
            poses.Add(p);
        }
    }
    anim.ComputeFrameBounds();
    return true;
}

// ---- camera ---------------------------------------------------------------------

int ParseFrameNumber(const char* s, bool& ok) {
    ok = false;
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        ok = true;
        v = std::min<int64_t>(v * 10 + (*s++ - '0'), int64_t(INT32_MAX));
    }
    return ok ? int(negative ? -v : v) : 0;
}

void ConvertCamera(const aiScene& scene, const aiAnimation* take, cCamera& camera) {
    camera.frameRate = FrameRate(take);
    const double tps = take && take->mTicksPerSecond > 0 ? take->mTicksPerSecond : 30.0;
    // One frame rounded down to whole milliseconds.
    const double period = std::floor(1000.0 / (camera.frameRate > 0 ? camera.frameRate : 30)) / 1000.0;
    struct Entry {
        std::string name;
        const aiNode* node;
        const aiCamera* cam;
        int first, last;
    };
    std::vector<Entry> entries;
    const NodeWalk walk(scene);
    for (const aiNode* n : walk.order)
        for (unsigned i = 0; scene.mCameras && i < scene.mNumCameras; ++i)
            if (scene.mCameras[i] && scene.mCameras[i]->mName == n->mName) {
                Entry e{n->mName.C_Str(), n, scene.mCameras[i], 0, 1};
                FbxCameraFrameRange(e.name.c_str(), e.first, e.last);
                entries.push_back(e);
                break;
            }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return StrICmp(a.name.c_str(), b.name.c_str()) < 0; });
    for (const Entry& e : entries) {
        if (e.first > e.last) continue;
        cCameraClip clip;
        clip.name = e.name.c_str();
        clip.startFrame = e.first;
        const aiCamera& c = *e.cam;
        for (int j = e.first; j <= e.last; ++j) {
            const double t = j * period * tps;
            const cMat4 g = ToEngine(GlobalAt(e.node, take, t));
            const cVec3 position = Point(cVec3(c.mPosition.x, c.mPosition.y, c.mPosition.z), g);
            const cMat3 rot = NormalMatrix(g);
            cVec3 f = cVec3(c.mLookAt.x, c.mLookAt.y, c.mLookAt.z) * rot;
            cVec3 up = cVec3(c.mUp.x, c.mUp.y, c.mUp.z) * rot;
            f.Normalize();
            cVec3 r = cVec3::Cross(f, up);
            r.Normalize();
            cVec3 u = cVec3::Cross(r, f);
            u.Normalize();
            cMat3 basis;
            basis.SetRow(0, cVec3::Cross(f, u));
            basis.SetRow(1, u);
            basis.SetRow(2, -f);
            cCameraKey key;
            key.position = position;
            key.rotation = basis.ToQuat();
            // The vertical field of view, from the horizontal half angle and the aspect.
            const float aspect = c.mAspect > 0 ? c.mAspect : 1.0f;
            key.fov = float(2.0 * std::atan(std::tan(double(c.mHorizontalFOV)) / aspect) * 180.0 / 3.14159265358979);
            clip.keys.Add(key);
        }
        clip.clipValue1 = c.mClipPlaneNear;
        clip.clipValue2 = c.mClipPlaneFar;
        camera.clips.Add(clip);
    }
}

// Warnings a model conversion raises, shown by the caller.
constexpr uint8_t kWarnBindScale = 1, kWarnDuplicateJoints = 2;

// Imports the file and converts it in a child process with the limits for
// reading a file of its size: the reading library may crash or run away on
// a hostile file, which then is a file that cannot be read. The child
// answers with a byte of warnings and the result in the engine's own record
// (bit for bit, comms/io/model_record.h); an error text otherwise.
void WriteRecord(const cModel& m, std::string& out) { WriteModelRecord(m, out); }
void WriteRecord(const cAnimData& a, std::string& out) { WriteAnimRecord(a, out); }
void WriteRecord(const cCamera& c, std::string& out) { WriteCameraRecord(c, out); }
bool ReadRecord(const std::string& in, size_t at, cModel& m) { return ReadModelRecord(in.data() + at, in.size() - at, m); }
bool ReadRecord(const std::string& in, size_t at, cAnimData& a) { return ReadAnimRecord(in.data() + at, in.size() - at, a); }
bool ReadRecord(const std::string& in, size_t at, cCamera& c) { return ReadCameraRecord(in.data() + at, in.size() - at, c); }

// The conversion of a scene into a target: false when it cannot be had,
// with the warnings it raises.
template <class Target>
using Convert = bool (*)(const aiScene& scene, Target& made, uint8_t& raised);

// The child's work: the request is the file's bytes.
template <class Target, Convert<Target> convert>
bool ConvertWork(const char* data, size_t size, std::string& answer) {
    std::string error;
    auto scene = fbxkit::ImportScene(data, size, "fbx", &error);
    if (!scene) {
        answer = "E" + error;
        return true;
    }
    Target made;
    uint8_t raised = 0;
    if (!convert(*scene->Get(), made, raised)) {
        answer = "F";
        return true;
    }
    std::string record;
    WriteRecord(made, record);
    answer = "M";
    answer.push_back(char(raised));
    answer += record;
    return true;
}

template <class Target, Convert<Target> convert>
bool ReadInChild(NamedBuffer& source, const char* who, Target& out, uint8_t& warnings) {
    warnings = 0;
    const int size = source.Size() > 0 ? source.Size() : 0;
    const childrun::Result r = childrun::RunWork(childrun::LimitsForReading(size), &ConvertWork<Target, convert>,
                                                 source.Data(), size_t(size));
    if (r.outcome != childrun::Outcome::Done || r.output.empty()) {
        LogError("%s: Can't import \"%s\": the reader %s", who, source.name.c_str(), childrun::Describe(r));
        return false;
    }
    if (r.output[0] == 'E') {
        LogError("%s: Can't import \"%s\": %s", who, source.name.c_str(), r.output.c_str() + 1);
        return false;
    }
    if (r.output[0] != 'M' || r.output.size() < 2) return false;
    warnings = uint8_t(r.output[1]);
    return ReadRecord(r.output, 2, out);
}

bool ConvertModelScene(const aiScene& scene, cModel& made, uint8_t& raised) {
    ModelResult result;
    if (!ConvertModel(scene, made, result)) return false;
    raised = uint8_t((result.bindScale ? kWarnBindScale : 0) | (result.duplicateJoints ? kWarnDuplicateJoints : 0));
    return true;
}

bool ConvertAnimScene(const aiScene& scene, cAnimData& made, uint8_t& raised) {
    const aiAnimation* take = LastTake(scene);
    bool duplicates = false;
    if (!take || !ConvertAnim(scene, take, made, duplicates)) return false;
    raised = duplicates ? kWarnDuplicateJoints : 0;
    return true;
}

// Without a take there is no time line: an empty camera.
bool ConvertCameraScene(const aiScene& scene, cCamera& target, uint8_t&) {
    target.frameRate = 0;
    target.clips.Free();
    if (const aiAnimation* take = LastTake(scene)) ConvertCamera(scene, take, target);
    return true;
}

}  // namespace

void FbxCameraFrameRange(const char* name, int& first, int& last) {
    cList<cStr> parts;
    cStr::Split(name ? name : "", parts, "_");
    first = 0;
    last = 1;
    if (parts.count > 2) {
        bool ok = false;
        last = ParseFrameNumber(parts[parts.count - 1].c_str(), ok);
        if (ok) first = ParseFrameNumber(parts[parts.count - 2].c_str(), ok);
    }
    // Frames before 0 are not kept, and a range is held to its key limit.
    if (first < 0) first = 0;
    if (int64_t(last) - first + 1 > kMaxCameraKeys) last = first + kMaxCameraKeys - 1;
}

bool cCodecFbxModel::Decode(NamedBuffer& source, cModel& model) {
    model.Clear();
    uint8_t warnings = 0;
    const bool read = ReadInChild<cModel, ConvertModelScene>(source, "cCodecFbxModel", model, warnings);
    if (!read) {
        model.Clear();
        return false;
    }
    const std::string name = FileNamePart(source);
    if (warnings & kWarnBindScale)
        Warn("Bind position of the model", name,
             " contains non identity scales. Scaling is supported in animations, but it is not supported in bind "
             "positions of the models.");
    if (warnings & kWarnDuplicateJoints)
        Warn("Model", name, " contains joints with the same name. Each joint should have a unique name.");
    return true;
}

bool cCodecFbxAnim::Decode(NamedBuffer& source, cAnimData& anim) {
    anim.Clear();
    uint8_t warnings = 0;
    const bool read = ReadInChild<cAnimData, ConvertAnimScene>(source, "cCodecFbxAnim", anim, warnings);
    if (!read) {
        anim.Clear();
        return false;
    }
    if (warnings & kWarnDuplicateJoints)
        Warn("Anim", FileNamePart(source), " contains joints with the same name. Each joint should have a unique name.");
    return true;
}

bool cCodecFbxCamera::Decode(NamedBuffer& source, cCamera& camera) {
    camera.frameRate = 0;
    camera.clips.Free();
    uint8_t warnings = 0;
    cCamera made;
    const bool read = ReadInChild<cCamera, ConvertCameraScene>(source, "cCodecFbxCamera", made, warnings);
    if (!read) return false;
    camera.frameRate = made.frameRate;
    for (const cCameraClip& clip : made.clips) camera.clips.Add(clip);
    return true;
}

}  // namespace comms
