// md5mesh and md5anim (version 10): skinned models and skeletal animations in
// text, turned from the files' Z-up space into the engine's Y-up space at
// half scale. Every count, index and weight range is checked before use.

#include <algorithm>
#include <cmath>
#include <vector>

#include "comms/io/model_codecs.h"

namespace comms {

namespace {

// Each format is read in two stages: a document struct pulls the text through Lines into plain
// vectors, then a Decode converts them into engine types through Md5Space. A block reader starts
// after the line that opened its block and consumes lines up to the closing brace, where the
// top-level loop carries on. Counts must come before the blocks they size, because entries are
// stored by index into vectors already allocated. Mesh weights are folded into bind-pose positions
// once the whole file is read; animation frames are posed one at a time in a shared joint vector.
const char* const kTopSeparators = " \t";
// Quotes and parentheses count as blanks inside blocks, so a joint line such as "hip" 0 ( 1 2 3 )
// ( 0 0 0.5 ) gives eight tokens: name, parent and six numbers.
const char* const kBlockSeparators = " ()\t\"";
const char* const kBaseFrameSeparators = " ()\t";

// Poses an animation may hold (frames x joints); a file asking for more is refused.
constexpr int64_t kMaxPoses = int64_t(1) << 24;

// The parent is an index into the same joint list, -1 for a root. In an animation, position and
// orientation start out relative to the parent and ComputeModelSpace overwrites them in place.
struct Md5Joint {
    cStr name;
    int parent = -1;
    cVec3 position{0, 0, 0};
    cQuat orientation{0, 0, 0, 1};
};

// The position is in the named joint's own space; the bias is this weight's share of the sum in
// ComputeBindPose.
struct Md5Weight {
    int joint = 0;
    float bias = 0;
    cVec3 position{0, 0, 0};
};

struct Md5Vertex {
    cVec3 position{0, 0, 0};
    float u = 0, v = 0;
};

// firstWeight and weightCount run parallel to vertices: vertex i owns weightCount[i] consecutive
// weights from firstWeight[i] on. triangles holds three vertex indices per triangle.
struct Md5Mesh {
    cStr shader;
    std::vector<int> firstWeight, weightCount;
    std::vector<int> triangles;
    std::vector<Md5Weight> weights;
    std::vector<Md5Vertex> vertices;
};

// md5 files keep x, y, z of unit quaternions; w is negative by convention.
cQuat WithNegativeW(float x, float y, float z) {
    // For (0.6, 0, 0), r is 0.64 and w becomes -0.8. Rounding can push r slightly below zero,
    // which would make the square root NaN, so anything under 0.001 gives w = 0.
    const float r = 1.0f - x * x - y * y - z * z;
    return {x, y, z, r >= 0.001f ? -std::sqrt(r) : 0.0f};
}

// Line reader over the buffer: the next non-empty line split by a separator set.
class Lines {
public:
    explicit Lines(NamedBuffer& b) : buffer(b) {}
    // Lines that give no tokens are skipped, so after a true result tokens[0] exists.
    bool Next(const char* separators) {
        for (;;) {
            if (!buffer.ReadToken(line, "\r\n")) return false;
            tokens.Reset();
            cStr::Split(line.c_str(), tokens, separators);
            if (tokens.count > 0) return true;
        }
    }
    // Bytes not read yet: a bound for every count the file gives.
    int64_t Left() const { return int64_t(buffer.Size()) - buffer.position; }
    bool Is(int i, const char* word) const { return i < tokens.count && StrCmp(tokens[i].c_str(), word) == 0; }
    bool Int(int i, int& out) const { return i < tokens.count && cStr::ParseInt(tokens[i].c_str(), &out); }
    // The digit test refuses words such as "nan" and "inf" before parsing, and isfinite refuses a
    // number that parsed to infinity. Coordinates and biases therefore enter the documents finite.
    bool Float(int i, float& out) const {
        if (i >= tokens.count) return false;
        const char* s = tokens[i].c_str();
        bool digit = false;
        for (const char* q = s; *q; ++q) digit |= *q >= '0' && *q <= '9';
        if (!digit || !cStr::ParseFloat(s, &out)) return false;
        return std::isfinite(out);
    }
    // A count line's number: at least 0 and no more than the bytes left.
    bool Count(int& out) const { return Value(out) && out <= Left(); }
    // A count line's number that sizes nothing: at least 0.
    bool Value(int& out) const { return tokens.count >= 2 && Int(1, out) && out >= 0; }

    NamedBuffer& buffer;
    cStr line;
    cList<cStr> tokens;
};

// ---- md5mesh -------------------------------------------------------------------

struct Md5MeshDocument {
    std::vector<Md5Joint> joints;
    std::vector<Md5Mesh> meshes;
    int numJoints = 0, numMeshes = 0, meshesRead = 0;

    // Succeeds only if exactly numJoints entries stand before the brace; one too many, one too few
    // or the end of the file fails the read.
    bool ReadJoints(Lines& in) {
        int read = 0;
        while (in.Next(kBlockSeparators)) {
            if (in.Is(0, "}")) return read == numJoints;
            if (read >= numJoints || in.tokens.count < 8) return false;
            Md5Joint& j = joints[size_t(read++)];
            float v[6];
            if (!in.Int(1, j.parent)) return false;
            for (int k = 0; k < 6; ++k)
                if (!in.Float(2 + k, v[k])) return false;
            if (j.parent < -1 || j.parent >= numJoints) return false;
            j.name = in.tokens[0];
            j.position = cVec3(v[0], v[1], v[2]);
            j.orientation = WithNegativeW(v[3], v[4], v[5]);
        }
        return false;
    }

    // Cross references are tested late: triangle corners at the closing brace, joint numbers and
    // weight ranges in ComputeBindPose. The counts start at 0, so a vert, tri or weight line ahead
    // of its count line is refused by the index test. Lines with other keywords are skipped.
    static bool ReadMesh(Lines& in, Md5Mesh& m) {
        int verts = 0, tris = 0, weights = 0;
        while (in.Next(kBlockSeparators)) {
            if (in.Is(0, "}")) {
                // Every corner names a vertex of the mesh.
                for (int c : m.triangles)
                    if (c < 0 || c >= verts) return false;
                return true;
            }
            int i = 0;
            if (in.Is(0, "shader")) {
                if (in.tokens.count >= 2) m.shader = in.tokens[1];
            } else if (in.Is(0, "numverts")) {
                if (!in.Count(verts)) return false;
                m.firstWeight.assign(size_t(verts), 0);
                m.weightCount.assign(size_t(verts), 0);
                m.vertices.assign(size_t(verts), Md5Vertex());
            } else if (in.Is(0, "vert")) {
                float u, v;
                int first, count;
                if (in.tokens.count < 6 || !in.Int(1, i) || i < 0 || i >= verts || !in.Float(2, u) || !in.Float(3, v) ||
                    !in.Int(4, first) || !in.Int(5, count))
                    return false;
                m.vertices[size_t(i)].u = u;
                // Flips the vertical texture axis: 0.25 in the file becomes 0.75.
                m.vertices[size_t(i)].v = 1 - v;
                // The range is stored as read, since the weights it points into may still be ahead
                // in the file.
                m.firstWeight[size_t(i)] = first;
                m.weightCount[size_t(i)] = count;
            } else if (in.Is(0, "numtris")) {
                if (!in.Count(tris)) return false;
                m.triangles.assign(size_t(tris) * 3, 0);
            } else if (in.Is(0, "tri")) {
                int a, b, c;
                if (in.tokens.count < 5 || !in.Int(1, i) || i < 0 || i >= tris || !in.Int(2, a) || !in.Int(3, b) ||
                    !in.Int(4, c))
                    return false;
                // The second and third corners swap: the winding reverses.
                m.triangles[size_t(i) * 3] = a;
                m.triangles[size_t(i) * 3 + 1] = c;
                m.triangles[size_t(i) * 3 + 2] = b;
            } else if (in.Is(0, "numweights")) {
                if (!in.Count(weights)) return false;
                m.weights.assign(size_t(weights), Md5Weight());
            } else if (in.Is(0, "weight")) {
                Md5Weight w;
                if (in.tokens.count < 7 || !in.Int(1, i) || i < 0 || i >= weights || !in.Int(2, w.joint) ||
                    !in.Float(3, w.bias) || !in.Float(4, w.position.x) || !in.Float(5, w.position.y) ||
                    !in.Float(6, w.position.z))
                    return false;
                m.weights[size_t(i)] = w;
            }
        }
        return false;  // the file ended inside the block
    }

    // Joints of a mesh file are used as they stand, without combining them with their parents, so
    // they have to be in model space already. A vertex with no weights ends up at the origin.
    bool ComputeBindPose(Md5Mesh& m) const {
        for (const Md5Weight& w : m.weights)
            if (w.joint < 0 || w.joint >= int(joints.size())) return false;
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const int first = m.firstWeight[i], count = m.weightCount[i];
            // The sum is taken in 64 bits because first and count are any ints from the file;
            // 2147483647 + 1 would overflow an int and could slip past the test.
            if (first < 0 || count < 0 || int64_t(first) + count > int64_t(m.weights.size())) return false;
            cVec3 p(0, 0, 0);
            for (int k = first; k < first + count; ++k) {
                const Md5Weight& w = m.weights[size_t(k)];
                const Md5Joint& j = joints[size_t(w.joint)];
                // Each weight's point is carried into model space by its joint, then blended by
                // bias. With both weight positions zero, joints at (0, 0, 0) and (4, 0, 0) and
                // biases of 0.5 give (2, 0, 0).
                p += (w.position * j.orientation.ToMat3() + j.position) * w.bias;
            }
            m.vertices[i].position = p;
        }
        return true;
    }

    bool Read(NamedBuffer& file) {
        Lines in(file);
        while (in.Next(kTopSeparators)) {
            if (in.Is(0, "numJoints") && in.tokens.count >= 2) {
                if (!in.Count(numJoints)) return false;
                joints.assign(size_t(numJoints), Md5Joint());
            } else if (in.Is(0, "joints")) {
                if (!ReadJoints(in)) return false;
            } else if (in.Is(0, "numMeshes") && in.tokens.count >= 2) {
                if (!in.Count(numMeshes)) return false;
                meshes.assign(size_t(numMeshes), Md5Mesh());
                meshesRead = 0;
            } else if (in.Is(0, "mesh")) {
                if (meshesRead >= numMeshes || !ReadMesh(in, meshes[size_t(meshesRead)])) return false;
                ++meshesRead;
            }
        }
        // Waits for the end of the file so that the joints and all weights are known, whatever
        // order the blocks came in.
        for (Md5Mesh& m : meshes)
            if (!ComputeBindPose(m)) return false;
        return true;
    }
};

// ---- md5anim -------------------------------------------------------------------

struct Md5HierarchyEntry {
    cStr name;
    int parent = -1, flags = 0, startIndex = 0;
};

// Pose relative to the parent, supplying the components that a joint's flags leave out of the
// frames.
struct Md5BaseFrame {
    cVec3 position{0, 0, 0};
    cQuat orientation{0, 0, 0, 1};
};

struct Md5AnimDocument {
    std::vector<Md5HierarchyEntry> hierarchy;
    std::vector<Md5BaseFrame> baseFrame;
    // Indexed by frame number. A frame without a block keeps an empty vector, and BuildPose then
    // shows the base frame alone.
    std::vector<std::vector<float>> frames;
    // Working pose, overwritten by every BuildPose that has a frame to show; copy it out before
    // asking for the next one.
    std::vector<Md5Joint> joints;
    int numFrames = 0, numJoints = 0, frameRate = 0, components = 0;

    bool ReadHierarchy(Lines& in) {
        int read = 0;
        while (in.Next(kBlockSeparators)) {
            if (in.Is(0, "}")) return read == numJoints;
            // Four tokens are a minimum, so trailing text after the numbers is ignored. The flags
            // tell which components are animated, startIndex where they begin in a frame's values.
            if (read >= numJoints || in.tokens.count < 4) return false;
            Md5HierarchyEntry& e = hierarchy[size_t(read++)];
            e.name = in.tokens[0];
            if (!in.Int(1, e.parent) || !in.Int(2, e.flags) || !in.Int(3, e.startIndex)) return false;
            if (e.parent < -1 || e.parent >= numJoints) return false;
        }
        return false;
    }

    // Entries carry no names: the n-th line belongs to the n-th joint of the hierarchy.
    bool ReadBaseFrame(Lines& in) {
        int read = 0;
        while (in.Next(kBaseFrameSeparators)) {
            if (in.Is(0, "}")) return read == numJoints;
            if (read >= numJoints || in.tokens.count < 6) return false;
            float v[6];
            for (int k = 0; k < 6; ++k)
                if (!in.Float(k, v[k])) return false;
            Md5BaseFrame& b = baseFrame[size_t(read++)];
            b.position = cVec3(v[0], v[1], v[2]);
            b.orientation = WithNegativeW(v[3], v[4], v[5]);
        }
        return false;
    }

    bool ReadFrame(Lines& in, int k) {
        // The component count was accepted without an upper bound, so it is held against the bytes
        // left here, before it sizes an allocation.
        if (k < 0 || k >= numFrames || components > in.Left()) return false;
        std::vector<float>& values = frames[size_t(k)];
        values.assign(size_t(components), 0.0f);
        int read = 0;
        while (in.Next(kTopSeparators)) {
            if (in.Is(0, "}")) return read == components;
            // Values may be broken over lines anywhere; only their total counts, and it must equal
            // components at the brace.
            for (int t = 0; t < in.tokens.count; ++t) {
                if (read >= components || !in.Float(t, values[size_t(read)])) return false;
                ++read;
            }
        }
        return false;
    }

    // Every joint's animated components lie inside each frame's values.
    bool CheckComponents() const {
        for (const Md5HierarchyEntry& e : hierarchy) {
            int n = 0;
            for (int bit = 0; bit < 6; ++bit) n += (e.flags >> bit) & 1;
            // A joint with flags 7 has three components: with startIndex 6 it needs 9 values, so 9
            // components pass and 8 fail. A joint with no animated component may have any
            // startIndex.
            if (n > 0 && (e.startIndex < 0 || int64_t(e.startIndex) + n > components)) return false;
        }
        return true;
    }

    // Must run before each ComputeModelSpace, which works in place; otherwise a frame would be
    // stacked on the model-space result of the previous one.
    void ResetJoints() {
        joints.assign(hierarchy.size(), Md5Joint());
        for (size_t i = 0; i < hierarchy.size(); ++i) {
            joints[i].name = hierarchy[i].name;
            joints[i].parent = hierarchy[i].parent;
            joints[i].position = baseFrame[i].position;
            joints[i].orientation = baseFrame[i].orientation;
        }
    }

    // Walks the list in order, so a parent listed before its child is already in model space when
    // the child is combined with it. Roots are left as they are.
    void ComputeModelSpace() {
        for (Md5Joint& j : joints) {
            if (j.parent < 0 || j.parent >= int(joints.size())) continue;
            const Md5Joint& p = joints[size_t(j.parent)];
            j.position = p.position + j.position * p.orientation.ToMat3();
            j.orientation = cQuat::Multiply(j.orientation, p.orientation);
        }
    }

    void BuildPose(int f) {
        if (numFrames < 1) return;
        // Frame numbers outside the range are clamped: with 10 frames, 12 shows frame 9 and -1
        // shows frame 0.
        f = f < 0 ? 0 : (f >= numFrames ? numFrames - 1 : f);
        ResetJoints();
        const std::vector<float>& values = frames[size_t(f)];
        if (!values.empty()) {
            for (size_t i = 0; i < joints.size(); ++i) {
                const Md5HierarchyEntry& e = hierarchy[i];
                size_t at = size_t(e.startIndex);
                Md5Joint& j = joints[i];
                float* slots[6] = {&j.position.x, &j.position.y, &j.position.z,
                                   &j.orientation.x, &j.orientation.y, &j.orientation.z};
                // Values are packed, so only a set bit moves the read position. With flags 5 and
                // startIndex 12, x takes value 12, z takes value 13, and y keeps its base frame
                // number.
                for (int bit = 0; bit < 6; ++bit)
                    if (e.flags & (1 << bit) && at < values.size()) *slots[bit] = values[at++];
                // The frame may have replaced x, y or z, so w from the base frame no longer fits
                // and is derived again.
                j.orientation = WithNegativeW(j.orientation.x, j.orientation.y, j.orientation.z);
            }
        }
        ComputeModelSpace();
    }

    bool Read(NamedBuffer& file) {
        Lines in(file);
        while (in.Next(kTopSeparators)) {
            if (in.Is(0, "numFrames")) {
                if (!in.Count(numFrames)) return false;
                frames.assign(size_t(numFrames), std::vector<float>());
            } else if (in.Is(0, "numJoints")) {
                if (!in.Count(numJoints)) return false;
                hierarchy.assign(size_t(numJoints), Md5HierarchyEntry());
                baseFrame.assign(size_t(numJoints), Md5BaseFrame());
            } else if (in.Is(0, "frameRate")) {
                if (!in.Value(frameRate)) return false;
            } else if (in.Is(0, "numAnimatedComponents")) {
                if (!in.Value(components)) return false;
            } else if (in.Is(0, "hierarchy")) {
                if (!ReadHierarchy(in)) return false;
            } else if (in.Is(0, "baseframe")) {
                if (!ReadBaseFrame(in)) return false;
            } else if (in.Is(0, "frame") && in.tokens.count >= 2) {
                int k;
                if (!in.Int(1, k) || !ReadFrame(in, k)) return false;
            }
        }
        // Each count is bounded by the file size, but their product is not: 5000 frames of 4000
        // joints make 20 million poses, above the limit of 16777216. The test comes before Decode
        // allocates any pose.
        if (int64_t(numFrames) * numJoints > kMaxPoses || !CheckComponents()) return false;
        ResetJoints();
        ComputeModelSpace();
        return true;
    }
};

// Z-up to Y-up at half scale: p becomes (x, z, -y) / 2, rotations are
// followed by the quarter turn about X.
struct Md5Space {
    cMat4 m;
    cQuat q;
    // As an example, (2, 4, 6) becomes (1, 3, -2). The quaternion holds the turn alone, since the
    // scale belongs only to positions.
    Md5Space() {
        const cMat3 r = cMat3::RotationX(-90.0f);
        q = r.ToQuat();
        cMat4 scale;
        scale.SetIdentity();
        scale.At(0, 0) = scale.At(1, 1) = scale.At(2, 2) = 0.5f;
        m = cMat4::FromMat3(r, cVec3(0, 0, 0)) * scale;
    }
    cVec3 Point(const cVec3& p) const {
        const cVec4 v = m.TransformPoint(p);
        return {v.x, v.y, v.z};
    }
    // Same operand order as child and parent in ComputeModelSpace: the joint's own rotation first,
    // the turn second.
    cQuat Rotation(const cQuat& o) const { return cQuat::Multiply(o, q); }
};

}  // namespace

bool cCodecMd5Model::Decode(NamedBuffer& source, cModel& model) {
    model.Clear();
    Md5MeshDocument doc;
    if (!doc.Read(source)) {
        model.Clear();
        return false;
    }
    const Md5Space space;
    // Joints are added in file order, which keeps the parent numbers and the weights' joint
    // numbers valid as indices.
    for (const Md5Joint& j : doc.joints) {
        ModelJoint& bone = model.joints[model.joints.Add(ModelJoint())];
        bone.name = j.name;
        bone.parent = j.parent;
        bone.position = space.Point(j.position);
        bone.rotation = space.Rotation(j.orientation);
    }
    for (const Md5Mesh& m : doc.meshes) {
        cModelMesh& mesh = model.meshes[model.meshes.Add(cModelMesh())];
        mesh.materialName = m.shader;
        mesh.indices.AddArray(m.triangles.data(), int(m.triangles.size()));
        mesh.skinnedVertices.SetCount(int(m.vertices.size()));
        std::vector<std::pair<int, float>> influences;
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            ModelSkinnedVertex v{};
            v.position = space.Point(m.vertices[i].position);
            v.texCoord = cVec2(m.vertices[i].u, m.vertices[i].v);
            influences.clear();
            for (int k = 0; k < m.weightCount[i]; ++k) {
                const Md5Weight& w = m.weights[size_t(m.firstWeight[i] + k)];
                influences.emplace_back(w.joint, w.bias);
            }
            // Puts the strongest influences first, as only four fit in a vertex; the stable sort
            // keeps file order among equal biases.
            std::stable_sort(influences.begin(), influences.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            for (size_t k = 0; k < 4 && k < influences.size(); ++k) {
                v.indices[k] = influences[k].first;
                v.weights[k] = influences[k].second;
            }
            // Gives the share of the dropped influences to the strongest one. Biases 0.4, 0.3,
            // 0.1, 0.1, 0.1 lose the fifth, and the first becomes 1 - 0.5 = 0.5. With four or
            // fewer, the biases stay as read.
            if (influences.size() > 4) v.weights[0] = 1 - v.weights[1] - v.weights[2] - v.weights[3];
            mesh.skinnedVertices[int(i)] = v;
        }
    }
    model.isStatic = 0;
    // The mesh blocks supply neither normals nor tangents, so both are computed once vertices and
    // indices are in place.
    model.ComputeNormals();
    model.ComputeTangents();
    model.UpdateBounds();
    return true;
}

bool cCodecMd5Anim::Decode(NamedBuffer& source, cAnimData& anim) {
    anim.Clear();
    Md5AnimDocument doc;
    if (!doc.Read(source)) {
        anim.Clear();
        return false;
    }
    anim.frameRate = doc.frameRate;
    for (const Md5HierarchyEntry& e : doc.hierarchy) {
        AnimJoint& j = anim.joints[anim.joints.Add(AnimJoint())];
        j.name = e.name;
        j.parent = e.parent;
    }
    const Md5Space space;
    anim.frames.SetCount(doc.numFrames);
    for (int f = 0; f < doc.numFrames; ++f) {
        // Leaves doc.joints in model space, so the stored poses are not relative to the parent,
        // just like the joints of a decoded mesh.
        doc.BuildPose(f);
        cList<JointPose>& poses = anim.frames[f];
        poses.SetCount(int(doc.joints.size()));
        for (size_t i = 0; i < doc.joints.size(); ++i) {
            poses[int(i)].position = space.Point(doc.joints[i].position);
            poses[int(i)].rotation = space.Rotation(doc.joints[i].orientation);
            // The frames animate only position and orientation, so scale is fixed at one.
            poses[int(i)].scale = cVec3(1, 1, 1);
        }
    }
    anim.ComputeFrameBounds();
    return true;
}

}  // namespace comms
