// ".distortion" files: a picture's warp with the placements, adjustments and
// camera it was made under.

#include <cmath>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "ui/panels/panels.h"

namespace paint {

namespace {

// Saves and restores a picture's distortion grid together with the two pattern placements, the
// colour adjustments and the camera. Writing builds the file in memory and then checks the size of
// what reached the disk. Reading works the other way round: everything is read into locals and
// tested first, and the live state is changed only once nothing more can be refused. Both
// directions share the camera's fixed byte layout. The limit here bounds the node count a file may
// claim, before memory is set aside for it.
constexpr uint32_t kMaxFileNodes = 1u << 24;

// Copies bytes, since the offsets into a byte buffer give no promise of float alignment.
void PutF(uint8_t* at, float v) { std::memcpy(at, &v, 4); }
float GetF(const uint8_t* at) {
    float v;
    std::memcpy(&v, at, 4);
    return v;
}
uint32_t GetU(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void WriteMatrix(BinStream& out, const comms::cMat4& m) {
    for (float v : m.m) out.Write(&v, 4);
}
// Stops at the first value that is not finite, leaving m half filled, so callers read into a local
// matrix.
bool ReadMatrix(const uint8_t* at, comms::cMat4& m) {
    for (int i = 0; i < 16; ++i) {
        m.m[i] = GetF(at + 4 * i);
        if (!std::isfinite(m.m[i])) return false;
    }
    return true;
}

}  // namespace

// Writes each field at a fixed offset, which CameraFromState must mirror. Clearing the buffer
// first gives the three bytes after each one-byte flag a defined value.
void CameraToState(const comms::cViewParams& c, uint8_t out[kCameraStateBytes]) {
    std::memset(out, 0, kCameraStateBytes);
    for (int i = 0; i < 3; ++i) PutF(out + 4 * i, c.eye[i]);
    const float q[4] = {c.orientation.x, c.orientation.y, c.orientation.z, c.orientation.w};
    for (int i = 0; i < 4; ++i) PutF(out + 12 + 4 * i, q[i]);
    for (int i = 0; i < 4; ++i) PutF(out + 28 + 4 * i, c.viewport[i]);
    out[44] = c.infiniteFar ? 1 : 0;
    PutF(out + 48, c.fov);
    PutF(out + 52, c.nearZ);
    PutF(out + 56, c.farZ);
    PutF(out + 60, c.aspect);
    out[64] = c.clipPlaneEnabled ? 1 : 0;
    for (int i = 0; i < 4; ++i) PutF(out + 68 + 4 * i, c.clipPlane[i]);
    out[84] = c.orthographic ? 1 : 0;
    PutF(out + 88, c.orthoScale);
    PutF(out + 92, c.orthoDepth);
}

bool CameraFromState(const uint8_t in[kCameraStateBytes], comms::cViewParams& c) {
    // The offsets of the float fields. Those missing from the run, 44, 64 and 84, are the flags,
    // where any nonzero byte means true.
    const int floats[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 48, 52, 56, 60, 68, 72, 76, 80, 88, 92};
    for (int at : floats)
        if (!std::isfinite(GetF(in + at))) return false;
    // Starts from the caller's camera, so fields the state does not hold keep their values. On
    // failure c is left untouched.
    comms::cViewParams n = c;
    for (int i = 0; i < 3; ++i) n.eye[i] = GetF(in + 4 * i);
    n.orientation = comms::cQuat(GetF(in + 12), GetF(in + 16), GetF(in + 20), GetF(in + 24));
    for (int i = 0; i < 4; ++i) n.viewport[i] = GetF(in + 28 + 4 * i);
    n.infiniteFar = in[44] != 0;
    n.fov = GetF(in + 48);
    n.nearZ = GetF(in + 52);
    n.farZ = GetF(in + 56);
    n.aspect = GetF(in + 60);
    n.clipPlaneEnabled = in[64] != 0;
    for (int i = 0; i < 4; ++i) n.clipPlane[i] = GetF(in + 68 + 4 * i);
    n.orthographic = in[84] != 0;
    n.orthoScale = GetF(in + 88);
    n.orthoDepth = GetF(in + 92);
    c = n;
    return true;
}

// The order of the writes is the file format: tag, two matrices, six adjustments, camera, then the
// grid. ReadDistortionFile depends on it.
bool WriteDistortionFile(PatternImage& picture, const char* path) {
    if (!path || !*path) return false;
    MemoryBinStream out;
    out.WriteDWORD(int(kDistortionFileTag));
    WriteMatrix(out, MaskPattern.ScreenToPattern);
    WriteMatrix(out, MaterialPattern.ScreenToPattern);
    for (float v : {picture.HueShift, picture.Saturation, picture.Value, picture.Brightness, picture.Contrast,
                    picture.Gamma})
        out.Write(&v, 4);
    uint8_t camera[kCameraStateBytes];
    comms::cViewParams params;
    // Without a viewer, the default camera parameters are written, so the layout stays the same.
    if (const comms::cViewer* viewer = comms::RenderSystem::GetCamera()) params = viewer->params;
    CameraToState(params, camera);
    out.Write(camera, kCameraStateBytes);
    WriteDistortion(out, picture.Distortion);
    if (picture.Distortion) picture.Distortion->Backup.clear();
    out.SaveAs(path);  // beside the target, then renamed over it
    FILE_ReadBinStream check(path);
    // Success is judged by reopening the file and comparing its length with what was built in
    // memory.
    return check.Size() == out.Size();
}

// Accepts the current format and the older one without adjustments. On false, the picture, the
// placements and the camera are as they were.
bool ReadDistortionFile(PatternImage& picture, const char* path) {
    if (!path || !*path) return false;
    FILE_ReadBinStream in(path);
    const int size = in.Size();
    if (size < 4) {
        hooks::Log("Distortion file %s: nothing to read", path);
        return false;
    }
    uint32_t tag = in.ReadDWORD();
    const bool current = tag == kDistortionFileTag;
    if (!current && tag != kOldDistortionFileTag) {
        hooks::Log("Distortion file %s: not a distortion file", path);
        return false;
    }
    // Tag 4, matrices 128, adjustments 24, camera 96 and node count 4 make 256 bytes. The older
    // format lacks the 24 bytes of adjustments.
    const int head = current ? 256 : 232;  // up to and with the node count
    if (size < head) {
        hooks::Log("Distortion file %s: cut off after %d bytes", path, size);
        return false;
    }
    std::vector<uint8_t> h(size_t(head - 4));
    in.Read(h.data(), head - 4);
    // The count is the last field of the head. The buffer starts after the 4-byte tag, hence head
    // - 8.
    const uint32_t count = GetU(h.data() + head - 8);
    // A node takes 8 bytes, so 1000 nodes need 8000 bytes after the head. The product is taken in
    // 64 bits, so a huge count cannot wrap round and pass.
    if (count > kMaxFileNodes || int64_t(count) * 8 > int64_t(size - head)) {
        hooks::Log("Distortion file %s: %u nodes do not fit its %d bytes", path, count, size);
        return false;
    }
    comms::cMat4 mask, material;
    float adjust[6];
    const uint8_t* at = h.data();
    const bool finite = ReadMatrix(at, mask) && ReadMatrix(at + 64, material);
    at += 128;
    // Older files leave adjust unset, so each later use of it is guarded by current as well.
    if (current)
        for (float& v : adjust) v = GetF(at), at += 4;
    comms::cViewer* viewer = comms::RenderSystem::GetCamera();
    comms::cViewParams camera;
    // Seeds the camera with the live one, so that whatever the file does not store carries over.
    if (viewer) camera = viewer->params;
    if (!finite || !CameraFromState(at, camera) ||
        (current && !(std::isfinite(adjust[0]) && std::isfinite(adjust[1]) && std::isfinite(adjust[2]) &&
                      std::isfinite(adjust[3]) && std::isfinite(adjust[4]) && std::isfinite(adjust[5])))) {
        hooks::Log("Distortion file %s: values that are not numbers", path);
        return false;
    }
    // Rebuilds the count and nodes as a stream of their own for ReadDistortion. The nodes are
    // fetched now, so a short read is noticed before anything is replaced.
    MemoryBinStream tail;
    tail.WriteDWORD(int(count));
    if (count) {
        std::vector<uint8_t> nodes(size_t(count) * 8);
        if (in.Read(nodes.data(), int(nodes.size())) != int(nodes.size())) return false;
        tail.Write(nodes.data(), int(nodes.size()));
    }
    // The whole file is good: it replaces the placements, the adjustments,
    // the camera and the grid.
    MaskPattern.ScreenToPattern = mask;
    MaterialPattern.ScreenToPattern = material;
    MaskPattern.UpdateWorldToPattern();
    MaterialPattern.UpdateWorldToPattern();
    if (current) {
        picture.HueShift = adjust[0], picture.Saturation = adjust[1], picture.Value = adjust[2];
        picture.Brightness = adjust[3], picture.Contrast = adjust[4], picture.Gamma = adjust[5];
    }
    // With no viewer the camera from the file is dropped, though it still had to pass the checks
    // above.
    if (viewer) {
        viewer->params = camera;
        viewer->UpdateCamera();
    }
    // Back to the start, so that ReadDistortion meets the node count first.
    tail.SetReadPos(0);
    ReadDistortion(tail, picture);  // advances PenChangeStamp
    if (current) ui::ReloadPictureAdjustments();
    return true;
}

}  // namespace paint
