// The engine's own resource files: "cModel", "cAnim" and "cCamera".
// Little-endian, packed; a 16-bit magic and a zero version byte; strings are a
// 16-bit length and that many bytes; rotations keep x, y, z of a quaternion
// whose w is not negative.

#include <cmath>
#include <cstring>
#include <string>

#include "comms/io/model_codecs.h"

namespace comms {

namespace {

// The magics are written low byte first, so 0x6D63 lies in the file as 63 6D, the letters in the
// order of the note.
constexpr uint16_t kModelMagic = 0x6D63;   // "cm"
constexpr uint16_t kAnimMagic = 0x6163;    // "ca"
constexpr uint16_t kCameraMagic = 0x6363;  // "cc"

// ---- reading ---------------------------------------------------------------

// A cursor over the buffer's bytes from its read position; every read is
// checked against the bytes left.
class Reader {
public:
    // Reading starts at the buffer's position, held to 0 .. size, so a position past the end gives
    // a reader with nothing left. The position itself is not moved by decoding.
    explicit Reader(NamedBuffer& b) {
        const int pos = b.position < 0 ? 0 : b.position;
        p = reinterpret_cast<const uint8_t*>(b.Data()) + (pos < b.Size() ? pos : b.Size());
        end = reinterpret_cast<const uint8_t*>(b.Data()) + b.Size();
        if (!b.Data()) p = end = nullptr;
    }
    int64_t Left() const { return end - p; }
    bool U8(uint8_t& v) {
        if (Left() < 1) return false;
        v = *p++;
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return false;
        v = uint16_t(p[0] | (p[1] << 8));
        p += 2;
        return true;
    }
    bool S16(int16_t& v) {
        uint16_t u;
        if (!U16(u)) return false;
        v = int16_t(u);
        return true;
    }
    bool S32(int32_t& v) {
        if (Left() < 4) return false;
        // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does
        // not shift into the sign of an int.
        v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        p += 4;
        return true;
    }
    bool F32(float& v) {
        if (Left() < 4) return false;
        // Copied rather than read through a float pointer, because p can stand at any address in
        // packed data. The bytes are taken in the host's order, which has to be little-endian.
        std::memcpy(&v, p, 4);
        p += 4;
        return true;
    }
    bool Vec3(cVec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    bool Vec2(cVec2& v) { return F32(v.x) && F32(v.y); }
    // Maps 32767 to 1 and -32767 to -1. The writer holds its values to that range, so -32768 does
    // not come from it.
    bool Unit(float& v) {
        int16_t s;
        if (!S16(s)) return false;
        v = float(s) / 32767.0f;
        return true;
    }
    // Covers about -256 to 256 in steps of 256 / 32767, roughly 0.0078; a stored 128 reads as
    // about 1.00003.
    bool Fixed(float& v) {
        int16_t s;
        if (!S16(s)) return false;
        v = float(s) * 256.0f / 32767.0f;
        return true;
    }
    bool UnitVec3(cVec3& v) { return Unit(v.x) && Unit(v.y) && Unit(v.z); }
    bool FixedVec3(cVec3& v) { return Fixed(v.x) && Fixed(v.y) && Fixed(v.z); }
    // A count of s16 width (wide false) or s32, not negative, of which every
    // element needs at least `each` bytes of what is left.
    bool Count(int& n, bool wide, int64_t each) {
        if (wide) {
            int32_t v;
            if (!S32(v) || v < 0) return false;
            n = v;
        } else {
            int16_t v;
            if (!S16(v) || v < 0) return false;
            n = v;
        }
        // The product is taken in 64 bits, so a large count cannot wrap and pass. Callers give 0
        // for numbers that are not list sizes, such as a frame rate, and then only the sign is
        // checked.
        return each <= 0 || int64_t(n) * each <= Left();
    }
    // Length, bytes, and no zero byte inside.
    bool String(cStr& out) {
        int16_t n;
        // The length is signed, so a stored 0x8000 or more reads as negative and is refused.
        if (!S16(n) || n < 0 || Left() < n) return false;
        if (n > 0 && std::memchr(p, 0, size_t(n))) return false;
        out.AssignRange(reinterpret_cast<const char*>(p), 0, n);
        p += n;
        return true;
    }
    bool Header(uint16_t magic) {
        uint16_t m;
        uint8_t version;
        return U16(m) && m == magic && U8(version) && version == 0;
    }
    // A rotation's x, y, z; w = sqrt(1 - x^2 - y^2 - z^2), the radicand held in 0 .. 1.
    bool Rotation(cQuat& q, bool unit) {
        // The unit form takes 6 bytes and serves models and animations; the float form takes 12
        // and serves cameras. The caller must pass the same choice as the writer did, since the
        // file does not record it.
        cVec3 v;
        if (!(unit ? UnitVec3(v) : Vec3(v))) return false;
        q = WithW(v);
        return true;
    }
    static cQuat WithW(const cVec3& v) {
        float r = 1.0f - v.x * v.x - v.y * v.y - v.z * v.z;
        // Rounding of the stored parts can push the sum of squares just over 1, and the square
        // root of a negative number would put a NaN in the rotation. An ordinary case: x = 0.6
        // with y = z = 0 leaves 0.64, so w = 0.8.
        r = r < 0 ? 0 : (r > 1 ? 1 : r);
        return {v.x, v.y, v.z, std::sqrt(r)};
    }

private:
    const uint8_t* p = nullptr;
    const uint8_t* end = nullptr;
};

// ---- writing ---------------------------------------------------------------

// Collects the file's bytes and appends them to the buffer in one write; a
// value that does not fit its field marks the writer as failed.
class Writer {
public:
    std::string bytes;
    // Once false it stays false. The encoders go on writing after a bad value and need no test
    // between calls, because Flush looks here before anything reaches the buffer.
    bool ok = true;

    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void S32(int32_t v) {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i) U8(uint8_t(u >> (8 * i)));
    }
    void F32(float v) {
        char b[4];
        std::memcpy(b, &v, 4);
        bytes.append(b, 4);
    }
    void Vec3(const cVec3& v) {
        F32(v.x), F32(v.y), F32(v.z);
    }
    // A signed 16-bit count or index; beyond the field's range fails.
    void S16(int v) {
        if (v < -32768 || v > 32767) ok = false;
        U16(uint16_t(int16_t(v)));
    }
    // Unit values: the float x 32767 truncated; rounding just past 1 is held.
    void Unit(float v) {
        // Written as a negated range test so that a NaN, for which both comparisons are false,
        // also fails. A value of 1.0005 passes and is held to 32767; 0.5 scales to 16383.5 and is
        // stored as 16383.
        if (!(v >= -1.001f && v <= 1.001f)) ok = false;
        float s = v * 32767.0f;
        s = s > 32767.0f ? 32767.0f : (s < -32767.0f ? -32767.0f : s);
        U16(uint16_t(int16_t(s)));
    }
    void Fixed(float v) {
        const float s = v * 32767.0f / 256.0f;
        // Tested before the cast, since converting a float outside the integer's range is
        // undefined in C++; the zero merely fills the field of a file that Flush will refuse.
        // Inside the range the cast truncates: 1.0 scales to 127.996, is stored as 127 and reads
        // back as about 0.992.
        if (!(s > -32768.0f && s < 32768.0f)) {
            ok = false;
            U16(0);
            return;
        }
        U16(uint16_t(int16_t(s)));
    }
    void UnitVec3(const cVec3& v) { Unit(v.x), Unit(v.y), Unit(v.z); }
    void FixedVec3(const cVec3& v) { Fixed(v.x), Fixed(v.y), Fixed(v.z); }
    void String(const cStr& s) {
        S16(s.length);
        bytes.append(s.c_str(), size_t(s.length > 0 ? s.length : 0));
    }
    void Header(uint16_t magic) {
        U16(magic);
        U8(0);
    }
    // x, y, z of the quaternion, negated first when w < 0.
    void Rotation(const cQuat& q, bool unit) {
        // A quaternion and its negation are the same rotation, so flipping the sign makes w
        // non-negative. The reader depends on this, as it rebuilds w as a positive root.
        const float s = q.w < 0 ? -1.0f : 1.0f;
        const cVec3 v(q.x * s, q.y * s, q.z * s);
        if (unit)
            UnitVec3(v);
        else
            Vec3(v);
    }
    bool Flush(NamedBuffer& out) {
        // The buffer's size is an int, so old and new bytes together must stay within 0x7FFFFFFF.
        // A refusal leaves the buffer as it was.
        if (!ok || bytes.size() > size_t(0x7FFFFFFF - out.Size())) return false;
        out.Write(bytes.data(), int(bytes.size()));
        return true;
    }
};

// Bytes the smallest element of each list needs.
constexpr int64_t kMinBone = 2 + 2 + 12 + 6;
// Two empty strings of 2 bytes, then the index count and the vertex count of 4 each: 12 bytes for
// a mesh with nothing in it.
constexpr int64_t kMinMesh = 2 + 2 + 4 + 4;
// An exact size: position 12, texture coordinate 8, normal 6, tangent and bitangent 12 together,
// 38 in all. A skinned vertex adds four bone bytes and four 16-bit weights, making 50. A change to
// the vertex layout must change these sums too.
constexpr int64_t kStaticVertex = 12 + 8 + 6 + 12;
constexpr int64_t kSkinnedVertex = kStaticVertex + 4 + 8;

template <class V>
bool ReadVertexCommon(Reader& r, V& v) {
    return r.Vec3(v.position) && r.Vec2(v.texCoord) && r.UnitVec3(v.normal) && r.UnitVec3(v.tangent) &&
           r.UnitVec3(v.bitangent);
}

template <class V>
void WriteVertexCommon(Writer& w, const V& v) {
    w.Vec3(v.position);
    w.F32(v.texCoord.x), w.F32(v.texCoord.y);
    w.UnitVec3(v.normal);
    w.UnitVec3(v.tangent);
    w.UnitVec3(v.bitangent);
}

// Fills the model as it reads, so a false return leaves it half built for Decode to clear.
bool DecodeModel(Reader& r, cModel& m) {
    if (!r.Header(kModelMagic)) return false;
    int bones;
    if (!r.Count(bones, false, kMinBone)) return false;
    m.joints.SetCount(bones);
    for (ModelJoint& j : m.joints) {
        int16_t parent;
        // A parent may be a joint that has not been read yet, so it is checked against the joint
        // count and not against how far the loop has come.
        if (!r.String(j.name) || !r.S16(parent) || parent < -1 || parent >= bones) return false;
        j.parent = parent;
        if (!r.Vec3(j.position) || !r.Rotation(j.rotation, true)) return false;
    }
    int meshes;
    uint8_t flag;
    // One flag decides the vertex layout for the whole model; a file cannot mix static and skinned
    // meshes.
    if (!r.Count(meshes, false, kMinMesh) || !r.U8(flag) || flag > 1) return false;
    m.isStatic = flag;
    m.meshes.SetCount(meshes);
    for (cModelMesh& mesh : m.meshes) {
        int indices;
        if (!r.String(mesh.name) || !r.String(mesh.materialName) || !r.Count(indices, true, 2)) return false;
        mesh.indices.SetCount(indices);
        for (int& i : mesh.indices) {
            uint16_t v;
            if (!r.U16(v)) return false;
            i = v;
        }
        int vertices;
        if (!r.Count(vertices, true, flag ? kStaticVertex : kSkinnedVertex)) return false;
        // The indices come before the vertex count in the file, so they can be checked only here.
        // A mesh with indices and no vertices is refused.
        for (int i : mesh.indices)
            if (i >= vertices) return false;
        if (flag) {
            mesh.staticVertices.SetCount(vertices);
            for (ModelStaticVertex& v : mesh.staticVertices)
                if (!ReadVertexCommon(r, v)) return false;
            continue;
        }
        mesh.skinnedVertices.SetCount(vertices);
        for (ModelSkinnedVertex& v : mesh.skinnedVertices) {
            if (!ReadVertexCommon(r, v)) return false;
            // The four bone bytes come before the weights, so they wait here until the weights can
            // be judged with them.
            uint8_t b[4];
            for (uint8_t& x : b)
                if (!r.U8(x)) return false;
            for (float& w : v.weights)
                if (!r.Unit(w)) return false;
            // A bone outside the skeleton is refused unless it carries no weight.
            for (int k = 0; k < 4; ++k) {
                // With 10 bones, byte 200 at weight 0.25 is refused, while at weight 0 it is kept
                // as 200. Code that uses the indices must therefore look at the weight before
                // looking up the bone.
                if (b[k] >= bones && v.weights[k] != 0) return false;
                v.indices[k] = b[k];
            }
        }
    }
    return r.Vec3(m.bounds.min) && r.Vec3(m.bounds.max);
}

bool DecodeAnim(Reader& r, cAnimData& a) {
    if (!r.Header(kAnimMagic)) return false;
    int rate, joints, frames;
    if (!r.Count(rate, false, 0) || !r.Count(joints, false, 4)) return false;
    a.frameRate = rate;
    a.joints.SetCount(joints);
    for (AnimJoint& j : a.joints) {
        int16_t parent;
        if (!r.String(j.name) || !r.S16(parent) || parent < -1 || parent >= joints) return false;
        j.parent = parent;
    }
    // A pose is 18 bytes, 6 each for position, rotation and scale, and a frame's box is 12 more;
    // with 20 joints a frame needs 372. The poses of all frames come first and the boxes follow,
    // so this one check covers both lists.
    if (!r.Count(frames, true, int64_t(joints) * 18 + 12)) return false;
    a.frames.SetCount(frames);
    a.frameBounds.SetCount(frames);
    for (cList<JointPose>& poses : a.frames) {
        poses.SetCount(joints);
        for (JointPose& pose : poses)
            if (!r.FixedVec3(pose.position) || !r.Rotation(pose.rotation, true) || !r.FixedVec3(pose.scale))
                return false;
    }
    for (cBounds& b : a.frameBounds)
        if (!r.FixedVec3(b.min) || !r.FixedVec3(b.max)) return false;
    return true;
}

bool DecodeCamera(Reader& r, cCamera& c) {
    if (!r.Header(kCameraMagic)) return false;
    int rate, clips;
    // The smallest clip is an empty name of 2 bytes, two floats, the start frame and the key
    // count, 18 together. A key is 26: position 12, rotation 12, fov 2.
    if (!r.Count(rate, true, 0) || !r.Count(clips, true, 2 + 16)) return false;
    c.frameRate = rate;
    c.clips.SetCount(clips);
    for (cCameraClip& clip : c.clips) {
        int first, keys;
        if (!r.String(clip.name) || !r.F32(clip.clipValue1) || !r.F32(clip.clipValue2) ||
            !r.Count(first, true, 0) || !r.Count(keys, true, 12 + 12 + 2))
            return false;
        clip.startFrame = first;
        clip.keys.SetCount(keys);
        for (cCameraKey& k : clip.keys)
            if (!r.Vec3(k.position) || !r.Rotation(k.rotation, false) || !r.Fixed(k.fov)) return false;
    }
    return true;
}

}  // namespace

bool cCodecModel::Decode(NamedBuffer& source, cModel& target) {
    // Cleared at the start so nothing old mixes in, and again on failure so the caller never sees
    // a partial model.
    target.Clear();
    Reader r(source);
    if (DecodeModel(r, target)) return true;
    target.Clear();
    return false;
}

bool cCodecModel::Encode(const cModel& m, NamedBuffer& out) {
    Writer w;
    w.Header(kModelMagic);
    // The joint count and mesh count are 16-bit fields, so more than 32767 of either fails the
    // whole encode.
    w.S16(m.joints.count);
    for (const ModelJoint& j : m.joints) {
        w.String(j.name);
        w.S16(j.parent);
        w.Vec3(j.position);
        w.Rotation(j.rotation, true);
    }
    w.S16(m.meshes.count);
    w.U8(m.isStatic ? 1 : 0);
    for (const cModelMesh& mesh : m.meshes) {
        w.String(mesh.name);
        w.String(mesh.materialName);
        w.S32(mesh.indices.count);
        for (int i : mesh.indices) {
            // Indices are stored as unsigned 16-bit values, so a mesh can reach vertices 0 to
            // 65535 and no further.
            if (i < 0 || i > 0xFFFF) w.ok = false;
            w.U16(uint16_t(i));
        }
        // Only the list that matches isStatic is written; whatever the other one holds is dropped.
        if (m.isStatic) {
            w.S32(mesh.staticVertices.count);
            for (const ModelStaticVertex& v : mesh.staticVertices) WriteVertexCommon(w, v);
            continue;
        }
        w.S32(mesh.skinnedVertices.count);
        for (const ModelSkinnedVertex& v : mesh.skinnedVertices) {
            WriteVertexCommon(w, v);
            for (int b : v.indices) {
                if (b < 0 || b > 255) w.ok = false;
                w.U8(uint8_t(b));
            }
            // The weights follow after all four bone bytes, not paired with them, as DecodeModel
            // reads them.
            for (float x : v.weights) w.Unit(x);
        }
    }
    w.Vec3(m.bounds.min);
    w.Vec3(m.bounds.max);
    return w.Flush(out);
}

bool cCodecAnim::Decode(NamedBuffer& source, cAnimData& target) {
    target.Clear();
    Reader r(source);
    if (DecodeAnim(r, target)) return true;
    target.Clear();
    return false;
}

bool cCodecAnim::Encode(const cAnimData& a, NamedBuffer& out) {
    Writer w;
    w.Header(kAnimMagic);
    w.U16(uint16_t(a.frameRate));  // the low 16 bits of the rate
    w.S16(a.joints.count);
    for (const AnimJoint& j : a.joints) {
        w.String(j.name);
        w.S16(j.parent);
    }
    w.S32(a.frames.count);
    // Frames carry no pose count of their own. The decoder assumes the joint count, so a frame of
    // another length would shift everything after it.
    for (const cList<JointPose>& poses : a.frames) {
        if (poses.count != a.joints.count) w.ok = false;  // one pose per joint in every frame
        for (const JointPose& pose : poses) {
            w.FixedVec3(pose.position);
            w.Rotation(pose.rotation, true);
            w.FixedVec3(pose.scale);
        }
    }
    if (a.frameBounds.count != a.frames.count) w.ok = false;  // one box per frame
    for (const cBounds& b : a.frameBounds) {
        w.FixedVec3(b.min);
        w.FixedVec3(b.max);
    }
    return w.Flush(out);
}

bool cCodecCamera::Decode(NamedBuffer& source, cCamera& target) {
    target.frameRate = 0;
    target.clips.Free();
    Reader r(source);
    if (DecodeCamera(r, target)) return true;
    target.frameRate = 0;
    target.clips.Free();
    return false;
}

bool cCodecCamera::Encode(const cCamera& c, NamedBuffer& out) {
    Writer w;
    w.Header(kCameraMagic);
    // Rate and counts take 32 bits here, where the animation file keeps its rate and joint count
    // in 16.
    w.S32(c.frameRate);
    w.S32(c.clips.count);
    for (const cCameraClip& clip : c.clips) {
        w.String(clip.name);
        w.F32(clip.clipValue1);
        w.F32(clip.clipValue2);
        w.S32(clip.startFrame);
        w.S32(clip.keys.count);
        for (const cCameraKey& k : clip.keys) {
            w.Vec3(k.position);
            w.Rotation(k.rotation, false);
            w.Fixed(k.fov);
        }
    }
    return w.Flush(out);
}

}  // namespace comms
