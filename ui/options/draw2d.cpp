/*
 * Queues window-pixel and world shapes on comms::RenderSystem and converts between window,
 * viewport and pointer coordinates. SetupVPTM is the per-frame step the rest leans on: it measures
 * the current camera and stores the screen and work rectangles in one shared Rects. The clip,
 * viewport and GetPickRay functions flip y against the screen height stored there, so they depend
 * on SetupVPTM having run with a camera. The dock layout code supplies the central dock space from
 * which the work rectangle is cut. The pointer functions go by the camera's own viewport and the
 * engine's mouse position instead.
 */
#include "ui/options/draw2d.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/geometry.h"
#include "comms/core/input.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/transform_tools.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"
#include "comms/widgets/widget_hooks.h"
#include "ui/menus/interface.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr int kOpenGL = 1;

// SetupVPTM writes the two rectangles, while the margin and the dock space are set from outside
// through the references that SideMargin and CentralDockSpace return. Until the first SetupVPTM
// the rectangles are all zero.
struct Rects {
    float screen[4] = {0, 0, 0, 0};
    float work[4] = {0, 0, 0, 0};
    int sideMargin = 40;
    BaseWidget* dockSpace = nullptr;
};
// A function-local static is built on first use, so the state is ready even for a caller that runs
// during static initialisation.
Rects& R() {
    static Rects r;
    return r;
}

bool OpenGL() { return comms::cRender::GetRendererKind() == kOpenGL; }

// The camera's viewport as x, y, width, height; false without a camera.
bool CameraRect(float out[4]) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return false;
    // The viewport is held as two corners: 100, 50, 900, 650 becomes x 100, y 50, width 800,
    // height 600. The output is left alone when there is no camera.
    const float* v = camera->params.viewport;
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2] - v[0];
    out[3] = v[3] - v[1];
    return true;
}

// The height from the last SetupVPTM, not a fresh measurement. It is 0 before the first one.
float ScreenHeight() { return R().screen[3]; }

// A texture rectangle (x, y, width, height) in corner form.
void Corners(const float r[4], float out[4]) {
    // For example 10, 20, 30, 40 becomes 10, 20, 40, 60. The batch calls for rectangles take this
    // form.
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[0] + r[2];
    out[3] = r[1] + r[3];
}

}  // namespace

void DrawTriangle2D(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, uint32_t c0, uint32_t c1,
                    uint32_t c2) {
    comms::RenderSystem::QueueScreenTriangleColors(p0, p1, p2, c0, c1, c2);
}

void FillTriangle2D(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, uint32_t colour) {
    comms::RenderSystem::QueueWorldTriangleColor(p0, p1, p2, colour);
}

void DrawTriangle2DColors(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, uint32_t c0,
                          uint32_t c1, uint32_t c2) {
    comms::RenderSystem::QueueWorldTriangleColors(p0, p1, p2, c0, c1, c2);
}

void DrawTriangle2DUV(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, const float uv[6],
                      uint32_t c0, uint32_t c1, uint32_t c2) {
    // Only v is turned over, so 0.25 becomes 0.75 while u passes unchanged.
    const float flipped[6] = {uv[0], 1 - uv[1], uv[2], 1 - uv[3], uv[4], 1 - uv[5]};
    comms::RenderSystem::QueueWorldTriangleUV(p0, p1, p2, flipped, c0, c1, c2);
}

void DrawQuad2UV(const comms::cVec3& topLeft, const comms::cVec3& topRight, const comms::cVec3& bottomLeft,
                 const comms::cVec3& bottomRight, const uint32_t colours[4], const float region0[4],
                 const float region1[4]) {
    // The corners go row by row, not around the outline, and the colours must follow the same
    // order.
    const comms::cVec3 p[4] = {topLeft, topRight, bottomLeft, bottomRight};
    float a[4], b[4];
    Corners(region0, a);
    Corners(region1, b);
    comms::RenderSystem::QueueScreenQuad(p, colours, a, b);
}

void DrawQuadUV(const comms::cVec3& topLeft, const comms::cVec3& topRight, const comms::cVec3& bottomLeft,
                const comms::cVec3& bottomRight, const uint32_t colours[4], const float region[4]) {
    DrawQuad2UV(topLeft, topRight, bottomLeft, bottomRight, colours, region, region);
}

void FillQuad(const comms::cVec3 corners[4], uint32_t colour) {
    comms::RenderSystem::QueueWorldQuadColor(corners, colour);
}

void FillQuadUV(const comms::cVec3 corners[4], const float region[4], uint32_t colour) {
    float r[4];
    Corners(region, r);
    comms::RenderSystem::QueueWorldQuadUV(corners, r, colour);
}

void DrawQuadColors(const comms::cVec3 corners[4], const uint32_t colours[4]) {
    comms::RenderSystem::QueueWorldQuadColors(corners, colours);
}

void FillRect(const float rect[4], float depth, uint32_t colour) {
    const uint32_t c[4] = {colour, colour, colour, colour};
    FillRectColors(rect, depth, c);
}

void FillRect(float x, float y, float width, float height, uint32_t colour) {
    const float rect[4] = {x, y, width, height};
    FillRect(rect, 0, colour);
}

void FillRectColors(const float rect[4], float depth, const uint32_t colours[4]) {
    float corners[4];
    Corners(rect, corners);
    comms::RenderSystem::QueueScreenRect(corners, depth, colours);
}

void FillRectWithUV(const float rect[4], const float uv[4], float depth, uint32_t colour) {
    const uint32_t c[4] = {colour, colour, colour, colour};
    FillRectWithUVColors(rect, uv, depth, c);
}

void FillRectWithUVColors(const float rect[4], const float uv[4], float depth, const uint32_t colours[4]) {
    float corners[4], texture[4];
    Corners(rect, corners);
    Corners(uv, texture);
    comms::RenderSystem::QueueScreenRectUV(corners, texture, depth, colours);
}

void DrawPointSquare(float x, float y, float side, uint32_t colour) {
    comms::RenderSystem::QueueScreenPointSquare(x, y, side, colour);
}

void DrawLineZ(float x0, float y0, float x1, float y1, float depth, uint32_t colour0, uint32_t colour1) {
    // Both ends move by the same pixel, so the slope and length stay the same: a line at y 100 is
    // queued at y 99. DrawRectFrame allows for this shift.
    if (OpenGL()) {
        y0 -= 1;
        y1 -= 1;
    }
    comms::RenderSystem::QueueScreenLine(x0, y0, x1, y1, depth, colour0, colour1);
}

void DrawLineZ1(float x0, float y0, float x1, float y1, float depth, uint32_t colour) {
    DrawLineZ(x0, y0, x1, y1, depth, colour, colour);
}

void DrawLine2D(const comms::cVec3& p0, const comms::cVec3& p1, uint32_t colour) {
    comms::RenderSystem::QueueWorldLineColor(p0, p1, colour);
}

void DrawLine2DColors(const comms::cVec3& p0, const comms::cVec3& p1, uint32_t c0, uint32_t c1) {
    comms::RenderSystem::QueueWorldLine(p0, p1, c0, c1);
}

void DrawCircle(float x, float y, float radius, float, uint32_t colour) { app::DrawCircle2D(x, y, radius, colour); }

void DrawRectFrame(const float rect[4], float depth, uint32_t colour) {
    if (!OpenGL()) {
        float corners[4];
        Corners(rect, corners);
        comms::RenderSystem::QueueScreenRectFrame(corners, depth, colour);
        return;
    }
    // The rectangle 10, 20, 100, 50 gives y 21 and h 49, so the horizontal edges are asked for at
    // 21 and 70. DrawLineZ then lifts them to 20 and 69, within the rows of the rectangle. The
    // left edge is drawn one pixel further in, at x 11.
    const float x = rect[0], y = rect[1] + 1, w = rect[2], h = rect[3] - 1;
    DrawLineZ1(x, y, x + w, y, 0, colour);
    DrawLineZ1(x + w, y, x + w, y + h, 0, colour);
    DrawLineZ1(x + w, y + h, x, y + h, 0, colour);
    DrawLineZ1(x + 1, y + h, x + 1, y, 0, colour);
}

// This pointer and the one from WorkRect refer to the shared state, so the values behind them
// change with the next SetupVPTM.
const float* ScreenRect() { return R().screen; }
const float* WorkRect() { return R().work; }

bool WorkArea(float out[4]) {
    const float* w = R().work;
    // Refuses an empty area and leaves the output untouched. This covers the time before the first
    // SetupVPTM and a dock space too small for its borders: with a margin of 40, a width of 81
    // leaves 81 - 80 - 1 = 0.
    if (w[2] <= 0 || w[3] <= 0) return false;
    for (int i = 0; i < 4; ++i) out[i] = w[i];
    return true;
}
int& SideMargin() { return R().sideMargin; }
// Returns a reference so that the dock layout code can replace the pointer. Apply clears it before
// building a new tree, and SetupVPTM reads it for the work rectangle.
BaseWidget*& CentralDockSpace() { return R().dockSpace; }

// Works with y up and flips only at the end. With a screen height of 600, a camera covering 800 by
// 600 and a clip of x 100 to 300, y 50 to 250, the result is 100, 350, 200, 200.
void GetViewportRect(float out[4]) {
    float camera[4] = {0, 0, 0, 0};
    // The result can be ignored because the array starts at zero, which then stands for the
    // missing camera.
    CameraRect(camera);
    const comms::cBounds2& clip = comms::cRender::GetScissorRect();
    float left = camera[0], bottom = camera[1], right = camera[0] + camera[2], top = camera[1] + camera[3];
    // A clip whose left edge lies beyond its right means that nothing clips, so the camera's
    // rectangle is used alone.
    if (clip.x0 <= clip.x1) {
        left = std::max(left, clip.x0);
        right = std::min(right, clip.x1);
        bottom = std::max(bottom, clip.y0);
        top = std::min(top, clip.y1);
    }
    out[0] = left;
    out[1] = ScreenHeight() - top;
    out[2] = right - left;
    out[3] = top - bottom;
}

void SetScissorRect(float x, float y, float width, float height) {
    const float h = ScreenHeight();
    // The reverse of the flip in GetViewportRect: at a screen height of 600, the rectangle 100,
    // 350, 200, 200 becomes x 100 to 300 and y 50 to 250.
    comms::cBounds2 r{x, h - y - height, x + width, h - y};
    // A negative right or top edge means the rectangle lies wholly left of or below the screen,
    // and a single corner pixel is set in its place.
    if (r.x1 < 0 || r.y1 < 0) r = comms::cBounds2{0, 0, 1, 1};
    comms::cRender::SetScissorRect(r);
}

comms::cSeg GetPickRay(float x, float y) {
    comms::cSeg ray;
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return ray;
    // The matrix counts y from the bottom, so the window's y is turned over first. Depth 0 picks
    // the point on the near plane.
    const comms::cVec4 p = camera->pixelToWorld.TransformPoint(comms::cVec3(x, ScreenHeight() - y, 0));
    comms::cVec3 point(p.x, p.y, p.z);
    // The perspective divide. A w of 1 needs none, and a w of 0 would divide by zero.
    if (p.w != 0 && p.w != 1) point = point / p.w;
    // Orthographic rays all run along the view direction; in perspective they spread out from the
    // eye.
    comms::cVec3 direction = camera->params.orthographic ? camera->forward : point - camera->params.eye;
    const float length = direction.Length();
    // A zero direction is left as it is, since dividing by its length would give invalid numbers.
    if (length > 0) direction = direction / length;
    ray.SetRay(point, direction);
    return ray;
}

namespace {
// Prefers the camera that the widget hooks report and falls back to the renderer's. The pointer
// functions share this choice so that their results agree.
const comms::cViewer* PointerCamera() {
    const comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera();
    return camera ? camera : comms::cRender::GetCurrentCamera();
}
}  // namespace

comms::cVec2 PointerPixel(float x, float y) {
    // The camera's pixel matrices count in the engine's pointer coordinates
    // (y up from the client area's bottom); the pointer queries measure y
    // from the viewport's bottom. The two differ by a fixed offset.
    float view[2];
    comms::cVec2 pixel(x, y);
    if (app::GetRawCursorPos2D(view)) {
        const comms::cVec2& engine = comms::cInput::GetMousePos();
        // Adds the distance between the two coordinate systems, measured at the present mouse
        // position. With the engine's mouse at 500, 340 and the raw cursor at 480, 300, the point
        // 10, 10 becomes 30, 50. Without a raw position the input is returned unchanged.
        pixel.x += engine.x - view[0];
        pixel.y += engine.y - view[1];
    }
    return pixel;
}

comms::cVec2 PointerToScreen(float x, float y) {
    const comms::cViewer* camera = PointerCamera();
    if (!camera) return comms::cVec2(x, y);
    const comms::cVec2 pixel = PointerPixel(x, y);
    const float* v = camera->params.viewport;
    // Takes x from the viewport's left and y down from its top. With a viewport starting at 100,
    // 50 and 600 high, pixel 150, 600 becomes 50, 50.
    return comms::cVec2(pixel.x - v[0], v[1] + camera->ViewportHeight() - pixel.y);
}

comms::cSeg GetPointerPickRay(float x, float y) {
    comms::cSeg ray;
    const comms::cViewer* camera = PointerCamera();
    if (!camera) return ray;
    camera->GetRay(ray, PointerPixel(x, y));
    comms::cVec3 direction = ray.end - ray.start;
    const float length = direction.Length();
    // Written as a negated comparison so that a length that is not a number is rejected along with
    // zero. The caller then gets a default segment instead of a broken direction.
    if (!(length > 0)) return comms::cSeg();
    ray.SetRay(ray.start, direction / length);
    return ray;
}

void PushRenderState(int renderTarget) { comms::cRender::PushRenderTargets(&renderTarget, 1, -1, nullptr, false); }

void PopRenderState() { comms::cRender::PopRenderTargets(); }

void RefreshCamera() {
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) camera->UpdateCamera();
}

int CreateRenderTexture(int width, int height, bool smooth) {
    // Checked first, because the sampler and the texture are both requested from the renderer.
    // Point sampling asks for a sampler state on each call, while the smooth case uses the one
    // RenderSystem provides.
    if (!comms::cRender::GetRenderer()) return -1;
    const int sampler = smooth ? comms::RenderSystem::GetSamplerLinearClamp()
                               : comms::cRender::CreateSamplerState(comms::FilterNearest, comms::WrapClamp,
                                                                    comms::WrapClamp, comms::WrapClamp);
    return comms::cRender::CreateRenderTexture(width, height, comms::cImage::Rgba8, sampler, false, 1);
}

namespace {
// Shared by the three factories below, so each manipulator is registered in the same layer before
// the caller gets its pointer.
template <class Gizmo>
Gizmo* AddGizmo() {
    auto* gizmo = new Gizmo();
    comms::AddWidget(gizmo, 1);
    return gizmo;
}
}  // namespace

comms::CRotateTool* CreateRotateGizmo() { return AddGizmo<comms::CRotateTool>(); }
comms::CScaleTool* CreateScaleGizmo() { return AddGizmo<comms::CScaleTool>(); }
comms::CMoveTool* CreateMoveGizmo() { return AddGizmo<comms::CMoveTool>(); }

// Requests made before the shaders are ready are ignored. The finished line serves as the key, so
// the same name with another vertex format or other defines is recorded separately. A null name or
// null defines is written as an empty string.
void RecordShaderRequest(const char* name, int vertexFormat, const char* defines) {
    if (!app::ShadersReady()) return;
    static std::set<std::string> written;
    std::string line = "    IRS->GetShaderID(\"";
    line += name ? name : "";
    line += "\",";
    line += std::to_string(vertexFormat);
    line += ",\"";
    line += defines ? defines : "";
    line += "\");\n";
    // The line is remembered before the file is opened, so a request is tried once a run even if
    // the file cannot be opened.
    if (!written.insert(line).second) return;
    FILE* f = OpenFile("UnknownShaders.txt", "a");
    if (!f) return;
    std::fwrite(line.data(), 1, line.size(), f);
    CloseFile(f);
}

bool SetupVPTM(float workViewport[4]) {
    float camera[4];
    // Without a camera the stored rectangles and the output keep their former values.
    if (!CameraRect(camera)) return false;
    comms::RenderSystem::SetupVPTM();
    Rects& r = R();
    r.screen[0] = 0;
    r.screen[1] = 0;
    r.screen[2] = camera[2];
    r.screen[3] = camera[3];
    // The work rectangle starts as the whole screen and stays so while there is no central dock
    // space.
    for (int i = 0; i < 4; ++i) r.work[i] = r.screen[i];
    if (const BaseWidget* dock = r.dockSpace) {
        // With a margin of 40, a dock space at 200, 0 sized 800 by 600 gives the work rectangle
        // 240, 19, 719, 562.
        const float m = float(r.sideMargin);
        r.work[0] = dock->ScreenX + m;
        r.work[1] = dock->ScreenY + 19;
        r.work[2] = dock->Width - 2 * m - 1;
        r.work[3] = dock->Height - 2 * 19;
    }
    // Opens the clip to the whole screen. It must come after the screen rectangle is stored,
    // because SetScissorRect flips y against that height.
    SetScissorRect(r.screen[0], r.screen[1], r.screen[2], r.screen[3]);
    for (int i = 0; i < 4; ++i) workViewport[i] = r.work[i];
    return true;
}

}  // namespace ui
