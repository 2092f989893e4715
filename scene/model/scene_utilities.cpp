/*
 * Supplies small services around the paint model: count text, the symmetry clip plane, sort and
 * dab helpers, shader animation values and box drawing. The two plane updates take their normal
 * from the same mirror-axis choice and write the same shared paint::SymmetryClip, so the later
 * call decides what it holds. One measures the side from the pen's reference point, the other from
 * the current point, and the volume one also stores a half radius. The box drawing numbers the
 * corners by bits, and its edge and quad tables rest on that numbering.
 */
#include "scene/model/scene_utilities.h"

#include <cstdio>
#include <cstring>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "io/exchange/model_import.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/symmetry_clip.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"

namespace scene {

namespace RS = comms::RenderSystem;
using comms::cVec3;

void FormatThousands(int n, char* buffer) {
    // Room for the longest result: 2147483647 gives "2147 483 647", 12 characters and the
    // terminator. Groups after the first are padded with zeros, so 1005 becomes "1 005".
    constexpr size_t kSize = 16;
    if (n < 1000)
        std::snprintf(buffer, kSize, "%d", n);
    else if (n <= 999999)
        std::snprintf(buffer, kSize, "%d %03d", n / 1000, n % 1000);
    else
        std::snprintf(buffer, kSize, "%d %03d %03d", n / 1000000, (n / 1000) % 1000, n % 1000);
}

namespace {

// The normal of the highest mirror axis that is switched on (z over y over
// x); false when none is.
bool HighestMirrorNormal(cVec3& normal) {
    // Bits 1, 2 and 4 switch on x, y and z; with 5 (x and z) the z normal is taken. With none of
    // them set, normal keeps what the caller had in it.
    const int flags = paint::SymmetryFlags & 7;
    if (flags == 0) return false;
    const int axis = (flags & 4) ? 2 : (flags & 2) ? 1 : 0;
    normal = paint::SymmetryClip.AxisNormals[axis];
    return true;
}

}  // namespace

void UpdateSymmetryClipPlane() {
    paint::SymmetryClipPlane& clip = paint::SymmetryClip;
    cVec3 normal;
    if (!HighestMirrorNormal(normal)) {
        clip.Active = false;
        return;
    }
    clip.Active = true;
    // The pen's reference point (the third pen vector of the pen state).
    const cVec3& pen = paint::Stroke.RefPoint;
    // A pen exactly on the plane gives 0 and leaves the normal unturned.
    if ((pen - paint::SymmetryCentre).Dot(normal) > 0) normal = -normal;
    clip.Normal = normal;
}

void UpdateVolumeSymmetryPlane() {
    paint::SymmetryClipPlane& clip = paint::SymmetryClip;
    cVec3 normal;
    voxel::VolumeObject* volume = voxel::CurrentVolume;
    if (!volume || !HighestMirrorNormal(normal)) {
        clip.Active = false;
        return;
    }
    clip.Active = true;
    // The volume's dab callbacks run with the pen points already taken into
    // the volume's space.
    if ((paint::Stroke.CurPoint - paint::SymmetryCentre).Dot(normal) > 0) normal = -normal;
    clip.Normal = normal;
    float half = paint::PenRadius / 2.0f;
    // The length is converted in place, so HalfRadius must be stored after this call.
    volume->WorldLengthToVolume(half);
    clip.HalfRadius = half;
}

int CountScenePolygons() { return AppScene.Faces.Count() + io::CountVolumeTriangles(); }

int CompareSecondInt(const void* a, const void* b) {
    int ka, kb;
    // Copying the bytes puts no alignment demand on the records. The keys are compared rather than
    // subtracted because a difference can overflow, as with -2147483648 and 1.
    std::memcpy(&ka, static_cast<const char*>(a) + 4, 4);
    std::memcpy(&kb, static_cast<const char*>(b) + 4, 4);
    return ka > kb ? 1 : ka < kb ? -1 : 0;
}

int RunFaceCallbackOnDabFace(int i) {
    if (!paint::DabFaceCallback || i < 0 || i >= paint::DabFaceCount()) return 0;
    return paint::DabFaceCallback(paint::DabFace(i));
}

bool IsExternalOnly(const MRenderTarget& target) {
    return target.rtSizeX == 0 && target.rtSizeY == 0 && target.UseExternalTexture && !target.Grid;
}

void EqualizeIfClose(float& a, float& b) {
    if (!(a > 0 && b > 0)) return;
    const float larger = a > b ? a : b, smaller = a > b ? b : a;
    // 4 and 5 (ratio 1.25) both become 4.5, while 3 and 4 (ratio about 1.333) stay as they are.
    if (larger / smaller < 1.33f) a = b = (a + b) / 2.0f;
}

void SwapYZ3(float* v) {
    const float t = v[1];
    v[1] = v[2];
    v[2] = t;
}

void SetAnimationShaderConstants(int shader) {
    // The start time is shared by every shader passed in, so their scrolling stays in step.
    static bool started = false;
    static uint32_t t0 = 0;
    auto set = [&](const char* name, float value) {
        const int c = RS::GetShaderConstant(shader, name);
        if (c != -1) RS::SetShaderFloat(shader, c, value);
        return c != -1;
    };
    const comms::cViewer* camera = RS::GetActiveCamera();
    const float width = camera ? camera->ViewportWidth() : 1.0f;
    const float height = camera ? camera->ViewportHeight() : 1.0f;
    set("ScaleX", width / 20.0f / 2.0f);
    set("ScaleY", height / 20.0f / 2.0f);
    // The clock starts with the first shader that has ShiftT, whose shift is then 0. The unsigned
    // difference stays right when the tick count wraps once.
    if (RS::GetShaderConstant(shader, "ShiftT") != -1) {
        const uint32_t now = app::Ticks();
        if (!started) started = true, t0 = now;
        set("ShiftT", float(now - t0) * ui::opt::FreezePScrollSpeed / 2500.0f);
    }
}

void PaintScene::CreatePointsCorrespondence() {}
void PaintScene::AfterLoadHook() {}
void FrameHook() {}
void VolumeTreeHook() {}

namespace {

// Bit 4 of k picks the maximum in x, bit 2 in y and bit 1 in z: corner 5 is (max, min, max).
cVec3 BoxCorner(const comms::cBounds& box, int k) {
    return cVec3((k & 4) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 1) ? box.max.z : box.min.z);
}

}  // namespace

void DrawBoxEdges(const comms::cBounds& box, uint32_t colour) {
    // The two corner numbers of an edge differ in one bit, the axis it runs along.
    static const int kEdges[12][2] = {{0, 1}, {1, 3}, {0, 2}, {2, 3}, {4, 5}, {5, 7},
                                      {4, 6}, {6, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : kEdges) RS::QueueWorldLineColor(BoxCorner(box, e[0]), BoxCorner(box, e[1]), colour);
}

void DrawBoundingBox(const comms::cBounds& box) {
    if (box.min.x > box.max.x || box.min.y > box.max.y) return;
    struct Quad {
        int k[4];
        uint32_t colour;
    };
    // Corners go in zigzag order, not around the rim: in 0, 1, 4, 5 the step from 1 to 4 is the
    // diagonal.
    static const Quad kQuads[6] = {{{0, 1, 4, 5}, 0x40FF00FFu}, {{3, 7, 2, 6}, 0x4000FF00u},
                                   {{0, 4, 2, 6}, 0x40FFFF00u}, {{1, 5, 3, 7}, 0x400000FFu},
                                   {{0, 1, 2, 3}, 0x40FF0000u}, {{5, 4, 7, 6}, 0x4000FFFFu}};
    RS::ResetShaderOverride();
    RS::SetDepthTest(true);
    for (const Quad& q : kQuads) {
        const cVec3 p[4] = {BoxCorner(box, q.k[0]), BoxCorner(box, q.k[1]), BoxCorner(box, q.k[2]),
                            BoxCorner(box, q.k[3])};
        RS::QueueWorldQuadColor(p, q.colour);
    }
    RS::FlushAll();
}

}  // namespace scene
