#pragma once
// The application's immediate drawing over the render facade's batches, the
// rectangles of the per-frame viewport step (SetupVPTM, ui/menus/interface.h), the
// pick ray, render-target pushes, gizmos and the log of late shader requests.
// Positions are window pixels, y down from the top; rectangles are x, y,
// width, height; colours ARGB. The batches flip y against the screen height.
// Main thread only.

#include <cstdint>

#include "comms/core/math.h"
#include "comms/widgets/picking.h"

namespace comms {
class CMoveTool;
class CRotateTool;
class CScaleTool;
}  // namespace comms

namespace ui {

class BaseWidget;

// Triangles: "2D" names the screen batch only for DrawTriangle2D; the others
// go into the world batch that draws with the current camera. Texture
// coordinates are 0 unless given.
void DrawTriangle2D(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, uint32_t c0, uint32_t c1,
                    uint32_t c2);
void FillTriangle2D(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, uint32_t colour);
void DrawTriangle2DColors(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, uint32_t c0,
                          uint32_t c1, uint32_t c2);
// uv holds u0, v0, u1, v1, u2, v2; each v is queued as 1 - v.
void DrawTriangle2DUV(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, const float uv[6],
                      uint32_t c0, uint32_t c1, uint32_t c2);

// A screen quad with a colour per corner (top-left, top-right, bottom-left,
// bottom-right) and two texture rectangles (x, y, width, height).
void DrawQuad2UV(const comms::cVec3& topLeft, const comms::cVec3& topRight, const comms::cVec3& bottomLeft,
                 const comms::cVec3& bottomRight, const uint32_t colours[4], const float region0[4],
                 const float region1[4]);
// The same with one texture rectangle for both coordinate sets.
void DrawQuadUV(const comms::cVec3& topLeft, const comms::cVec3& topRight, const comms::cVec3& bottomLeft,
                const comms::cVec3& bottomRight, const uint32_t colours[4], const float region[4]);
// World quads, corners in the same order.
void FillQuad(const comms::cVec3 corners[4], uint32_t colour);
void FillQuadUV(const comms::cVec3 corners[4], const float region[4], uint32_t colour);
void DrawQuadColors(const comms::cVec3 corners[4], const uint32_t colours[4]);
void FillRect(const float rect[4], float depth, uint32_t colour);
// The same at depth 0.
void FillRect(float x, float y, float width, float height, uint32_t colour);
// Corner colours top-left, top-right, bottom-left, bottom-right.
void FillRectColors(const float rect[4], float depth, const uint32_t colours[4]);
void FillRectWithUV(const float rect[4], const float uv[4], float depth, uint32_t colour);
void FillRectWithUVColors(const float rect[4], const float uv[4], float depth, const uint32_t colours[4]);
// A side x side square at depth 0 whose corner is (ceil(x - side / 2),
// ceil(y - side / 2)).
void DrawPointSquare(float x, float y, float side, uint32_t colour);
// OpenGL builds: the outline as four lines of the rectangle one pixel lower
// and one pixel shorter, at depth 0.
void DrawRectFrame(const float rect[4], float depth, uint32_t colour);
// OpenGL builds lift both ends by one pixel.
void DrawLineZ(float x0, float y0, float x1, float y1, float depth, uint32_t colour0, uint32_t colour1);
void DrawLineZ1(float x0, float y0, float x1, float y1, float depth, uint32_t colour);
// Lines of the world batch (current camera).
void DrawLine2D(const comms::cVec3& p0, const comms::cVec3& p1, uint32_t colour);
void DrawLine2DColors(const comms::cVec3& p0, const comms::cVec3& p1, uint32_t c0, uint32_t c1);
// A circle outline of max(8, whole part of the radius) screen segments; the
// fourth value is not used.
void DrawCircle(float x, float y, float radius, float unused, uint32_t colour);

// The screen rectangle (0, 0, width, height) and the work rectangle that the
// last SetupVPTM set; the side margin the work rectangle gives up on the left
// when the central dock space exists.
const float* ScreenRect();
const float* WorkRect();
int& SideMargin();
// The dock space widget that holds the view (null until the dock layout
// makes it).
BaseWidget*& CentralDockSpace();

// The clip rectangle intersected with the camera's viewport (the camera's
// alone when nothing clips), as x, y, width, height.
void GetViewportRect(float out[4]);
// Clips drawing to the rectangle (nothing but one pixel when it lies left of
// or below the screen).
void SetScissorRect(float x, float y, float width, float height);

// The ray under a window point (y down): from the point on the near plane,
// along the view direction (orthographic) or away from the eye, one unit long.
// A zero segment without a camera.
comms::cSeg GetPickRay(float x, float y);
// The same ray under a pointer position as the pointer queries give it (x
// from the left, y up from the viewport's bottom: app::GetCursorPos2D), the
// ray through the pixel that the view draws under the pointer.
comms::cSeg GetPointerPickRay(float x, float y);
// A pointer position (as for GetPointerPickRay) in the engine's pixel
// coordinates that the camera's pixel matrices count in.
comms::cVec2 PointerPixel(float x, float y);
// A pointer position in the window coordinates of the screen projections
// (paint::WorldToScreen: x from the viewport's left, y down from its top),
// for comparing the pointer with projected points. Unchanged without a camera.
comms::cVec2 PointerToScreen(float x, float y);
// Draws into one render target (no depth buffer) until the matching pop.
void PushRenderState(int renderTarget);
void PopRenderState();
// Recomputes the current camera from its position and orientation.
void RefreshCamera();
// A 4-byte render target texture, linear or point sampled, clamped; -1 when
// it cannot be made.
int CreateRenderTexture(int width, int height, bool smooth);
// New manipulators, already in widget layer 1.
comms::CRotateTool* CreateRotateGizmo();
comms::CScaleTool* CreateScaleGizmo();
comms::CMoveTool* CreateMoveGizmo();

// Appends the call that would have precompiled a shader asked for after the
// start-up warm-up to "UnknownShaders.txt", each distinct request once a run.
void RecordShaderRequest(const char* name, int vertexFormat, const char* defines);

}  // namespace ui
