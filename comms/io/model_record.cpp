/*
 * Flattens a model, an animation or a camera into one string of bytes and rebuilds it from such a
 * block. Each writer empties the string, then puts a magic word and the fields in a fixed order;
 * the matching reader must take them in that same order, since no field carries a tag. The public
 * readers empty the target, let a private parser fill it in place and empty it again when the
 * parser fails.
 */
#include "comms/io/model_record.h"

#include "comms/io/record_bytes.h"

namespace comms {

namespace {

using record_bytes::In;
using record_bytes::Out;

// The first word tells the three kinds of block apart, so a camera block given to the animation
// reader fails before any list is filled.
constexpr uint32_t kModelMagic = 0x514D4431u;   // "QMD1"
constexpr uint32_t kAnimMagic = 0x51414E31u;    // "QAN1"
constexpr uint32_t kCameraMagic = 0x51434D31u;  // "QCM1"

// Fills m as it goes, so a false return can leave joints and meshes behind; ReadModelRecord clears
// them. The lists are appended to, so m must come in empty.
bool ReadModel(In& in, cModel& m) {
    uint32_t magic = 0, isStatic = 0, n = 0;
    if (!in.U32(magic) || magic != kModelMagic || !in.U32(isStatic) || !in.Count(n, 4)) return false;
    m.isStatic = uint8_t(isStatic);
    for (uint32_t i = 0; i < n; ++i) {
        ModelJoint j;
        int32_t parent = 0;
        if (!in.Text(j.name) || !in.I32(parent) || !in.Raw(&j.position, sizeof j.position) ||
            !in.Raw(&j.rotation, sizeof j.rotation))
            return false;
        j.parent = parent;
        m.joints.Add(j);
    }
    if (!in.Plain(m.extra) || !in.Count(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        // The mesh is added first and read in place, which spares a copy of its lists. The
        // reference is taken anew each round because a later Add may move the items.
        m.meshes.Add(cModelMesh());
        cModelMesh& mesh = m.meshes[m.meshes.count - 1];
        int32_t ref = 0;
        if (!in.Text(mesh.name) || !in.Text(mesh.materialName) || !in.I32(ref) || !in.Plain(mesh.indices) ||
            !in.Plain(mesh.staticVertices) || !in.Plain(mesh.skinnedVertices))
            return false;
        mesh.materialRef = ref;
    }
    // Bytes left over after the bounds make the block invalid, even if every field before them was
    // read.
    return in.Raw(&m.bounds, sizeof m.bounds) && in.Left() == 0;
}

bool ReadAnim(In& in, cAnimData& a) {
    uint32_t magic = 0, n = 0;
    int32_t rate = 0;
    if (!in.U32(magic) || magic != kAnimMagic || !in.I32(rate) || !in.Count(n, 8)) return false;
    a.frameRate = rate;
    for (uint32_t i = 0; i < n; ++i) {
        AnimJoint j;
        int32_t parent = 0;
        if (!in.Text(j.name) || !in.I32(parent)) return false;
        j.parent = parent;
        a.joints.Add(j);
    }
    if (!in.Count(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        a.frames.Add(cList<JointPose>());
        // Each frame is a list with its own count, read straight into the element just added.
        if (!in.Plain(a.frames[a.frames.count - 1])) return false;
    }
    return in.Plain(a.frameBounds) && in.Left() == 0;
}

bool ReadCamera(In& in, cCamera& c) {
    uint32_t magic = 0, n = 0;
    int32_t rate = 0;
    if (!in.U32(magic) || magic != kCameraMagic || !in.I32(rate) || !in.Count(n, 16)) return false;
    c.frameRate = rate;
    for (uint32_t i = 0; i < n; ++i) {
        c.clips.Add(cCameraClip());
        cCameraClip& clip = c.clips[c.clips.count - 1];
        int32_t start = 0;
        if (!in.Text(clip.name) || !in.F32(clip.clipValue1) || !in.F32(clip.clipValue2) || !in.I32(start) ||
            !in.Plain(clip.keys))
            return false;
        clip.startFrame = start;
    }
    return in.Left() == 0;
}

}  // namespace

void WriteModelRecord(const cModel& m, std::string& out) {
    out.clear();
    Out o(out);
    o.U32(kModelMagic);
    o.U32(m.isStatic);
    o.U32(uint32_t(m.joints.count));
    for (const ModelJoint& j : m.joints) {
        o.Text(j.name);
        // Signed values go out as their 32-bit pattern: a parent of -1 is written as 0xFFFFFFFF
        // and I32 gives -1 back.
        o.U32(uint32_t(j.parent));
        // Position and rotation are memory images without a length, so writer and reader must
        // agree on the size and layout of these types.
        o.Raw(&j.position, sizeof j.position);
        o.Raw(&j.rotation, sizeof j.rotation);
    }
    o.Plain(m.extra);
    o.U32(uint32_t(m.meshes.count));
    for (const cModelMesh& mesh : m.meshes) {
        o.Text(mesh.name);
        o.Text(mesh.materialName);
        o.U32(uint32_t(mesh.materialRef));
        o.Plain(mesh.indices);
        o.Plain(mesh.staticVertices);
        o.Plain(mesh.skinnedVertices);
    }
    o.Raw(&m.bounds, sizeof m.bounds);
}

bool ReadModelRecord(const void* data, size_t size, cModel& model) {
    model.Clear();
    In in(data, size);
    if (ReadModel(in, model)) return true;
    model.Clear();
    return false;
}

void WriteAnimRecord(const cAnimData& a, std::string& out) {
    out.clear();
    Out o(out);
    o.U32(kAnimMagic);
    o.U32(uint32_t(a.frameRate));
    o.U32(uint32_t(a.joints.count));
    for (const AnimJoint& j : a.joints) {
        o.Text(j.name);
        o.U32(uint32_t(j.parent));
    }
    o.U32(uint32_t(a.frames.count));
    for (const cList<JointPose>& f : a.frames) o.Plain(f);
    o.Plain(a.frameBounds);
}

bool ReadAnimRecord(const void* data, size_t size, cAnimData& anim) {
    anim.Clear();
    In in(data, size);
    if (ReadAnim(in, anim)) return true;
    anim.Clear();
    return false;
}

void WriteCameraRecord(const cCamera& c, std::string& out) {
    out.clear();
    Out o(out);
    o.U32(kCameraMagic);
    o.U32(uint32_t(c.frameRate));
    o.U32(uint32_t(c.clips.count));
    for (const cCameraClip& clip : c.clips) {
        o.Text(clip.name);
        o.F32(clip.clipValue1);
        o.F32(clip.clipValue2);
        o.U32(uint32_t(clip.startFrame));
        o.Plain(clip.keys);
    }
}

bool ReadCameraRecord(const void* data, size_t size, cCamera& camera) {
    // These two fields are all that ReadCamera fills, so resetting them before and after a failed
    // read leaves no old or partial clips.
    camera.frameRate = 0;
    camera.clips.Free();
    In in(data, size);
    if (ReadCamera(in, camera)) return true;
    camera.frameRate = 0;
    camera.clips.Free();
    return false;
}

}  // namespace comms
