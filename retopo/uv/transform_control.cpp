/*
 * Finds which handle of the on-screen transform control lies under the pointer, draws the control,
 * and turns pointer movement into 3x3 matrices. A drag takes its handle from the hit test and
 * passes it to the step function with the previous and current pointer positions; the resulting
 * matrix is applied to points by TransformScreenPoint. Points are row vectors, so matrix products
 * act from left to right. The only state kept between calls is the index of the loaded picture.
 */
#include "retopo/uv/transform_control.h"

#include <cmath>

#include "retopo/uv/uv_geometry.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "ui/options/draw2d.h"
#include "ui/options/texture_files.h"

namespace retopo {

namespace {

// Half the picture's side. The hit boxes below are written in pixels of the 128-pixel picture, so
// they have to change along with it.
constexpr float kHalf = 64.0f;

comms::cMat3 Translation(float x, float y) {
    comms::cMat3 m = comms::cMat3::Identity;
    m.At(2, 0) = x;
    m.At(2, 1) = y;
    return m;
}

comms::cMat3 Scaling(float sx, float sy) {
    comms::cMat3 m = comms::cMat3::Identity;
    m.At(0, 0) = sx;
    m.At(1, 1) = sy;
    return m;
}

// Turns (1, 0) into (0, 1) at 90 degrees.
comms::cMat3 Rotation(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    comms::cMat3 m = comms::cMat3::Identity;
    m.At(0, 0) = c;
    m.At(0, 1) = s;
    m.At(1, 0) = -s;
    m.At(1, 1) = c;
    return m;
}

bool In(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

int TransformControlHandle(float x, float y, float px, float py) {
    // The pointer in the picture's pixels, with the centre at (64, 64). For a control at (200,
    // 200), a pointer at (240, 200) gives (104, 64), which is the x scale handle.
    const float g = px - x + kHalf, h = py - y + kHalf;
    const int d = int(std::sqrt((px - x) * (px - x) + (py - y) * (py - y)));
    // This box lies inside the move disc, so it has to be tested first.
    if (In(g, 58, 70) && In(h, 59, 71)) return kHandleScale;
    if (d < 28) return kHandleMove;
    if ((In(g, 19, 30) || In(g, 98, 109)) && In(h, 60, 71)) return kHandleScaleX;
    if (In(g, 59, 70) && (In(h, 20, 31) || In(h, 99, 110))) return kHandleScaleY;
    if (In(g, 46, 82) && (In(h, 5, 17) || In(h, 113, 125))) return kHandleRotate;
    if (In(g, 4, 17) && In(h, 48, 82)) return kHandleRotate;
    if (In(g, 112, 125) && In(h, 48, 83)) return kHandleRotate;
    return kHandleNone;
}

int TransformControlHandleAt(float x, float y, const float pointer[2]) {
    const int handle = TransformControlHandle(x, y, pointer[0], pointer[1]);
    const uint32_t colour = handle != kHandleNone ? 0xFFFFFFFFu : 0xA0FFFFFFu;
    // The handles' picture, loaded once (-1 stays when it is missing).
    static int texture = -2;
    if (texture == -2) texture = ui::LoadTextureFile("textures/uv_controls_bw.tga", true, false);
    // Outside a frame nothing is drawn, but the handle is still returned.
    if (texture < 0 || !comms::cRender::IsInFrame()) return handle;
    namespace RS = comms::RenderSystem;
    RS::FlushAll();
    RS::SetShaderOverride(RS::GetScreenShader("hud"));
    RS::SetTexture(0, texture);
    const float rect[4] = {x - kHalf, y - kHalf, x + kHalf, y + kHalf};
    const float uv[4] = {0, 0, 1, 1};
    RS::QueueScreenRectUVColor(rect, uv, 0, colour);
    // The picture is flushed while its shader override is still set, before the reset below.
    RS::Flush(true, false, false, false);
    RS::ResetShaderOverride();
    return handle;
}

comms::cMat3 TransformControlStep(int handle, float previousX, float previousY, const float pointer[2], float cx,
                                  float cy) {
    const float dx = pointer[0] - previousX, dy = pointer[1] - previousY;
    if (dx == 0 && dy == 0) return comms::cMat3::Identity;
    if (handle == kHandleMove) return Translation(dx, dy);
    // The handles number their drags as the drag amounts do.
    const float amount = DragAmountTo(handle, previousX, previousY, cx, cy, pointer[0], pointer[1]);
    switch (handle) {
    case kHandleScale: return MakeScreenTransform(cx, cy, 0, 0, amount / 100, amount / 100, 0);
    case kHandleScaleX: return MakeScreenTransform(cx, cy, 0, 0, amount / 100, 1, 0);
    case kHandleScaleY: return MakeScreenTransform(cx, cy, 0, 0, 1, amount / 100, 0);
    case kHandleRotate: return MakeScreenTransform(cx, cy, 0, 0, 1, 1, amount);
    default: return comms::cMat3::Identity;
    }
}

comms::cMat3 MakeScreenTransform(float cx, float cy, float tx, float ty, float sx, float sy, float angle) {
    // With cx = 10 and sx = 2, x = 15 goes to 5, then 10, then 20. The shift (tx, ty) follows the
    // scale and is not scaled by it.
    return Translation(-cx, -cy) * Rotation(angle) * Scaling(sx, sy) * Translation(tx, ty) * Translation(cx, cy);
}

comms::cMat3 Transform2DFromValue(int type, float amount, float px, float py) {
    if (type < 1 || type > 4 || !std::isfinite(amount)) return comms::cMat3::Identity;
    // For type 2, an amount of 50 halves x and leaves y alone; -100 mirrors x about the pivot.
    const float d = amount / 100;
    const float sx = type == 1 || type == 2 ? d : 1.0f, sy = type == 1 || type == 3 ? d : 1.0f;
    return MakeScreenTransform(px, py, 0, 0, sx, sy, type == 4 ? amount : 0.0f);
}

void TransformScreenPoint(const comms::cMat3& m, float& x, float& y) {
    // Both results are computed before either is stored, as each needs the old x and y.
    const float nx = x * m.At(0, 0) + y * m.At(1, 0) + m.At(2, 0);
    const float ny = x * m.At(0, 1) + y * m.At(1, 1) + m.At(2, 1);
    x = nx;
    y = ny;
}

}  // namespace retopo
