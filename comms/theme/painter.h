#pragma once
// The user-interface drawing services the themes draw with: fonts, fills,
// lines, soft shapes, text, icons, images, scissor, transform and the few
// renderer and input facts a theme reads. The program's painter forwards to
// the renderer; tests install a recording one.

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

// One point of a classic glyph: whole-pixel position and packed colour
// (bytes R, G, B, A from the low byte up).
struct GlyphPoint {
    float x, y, z;
    uint32_t colour;
};
static_assert(sizeof(GlyphPoint) == 16);

class ThemePainter {
public:
    virtual ~ThemePainter() = default;

    // Fonts and textures of the renderer's tables; -1 when missing.
    virtual int LoadUiFont(const char* name) = 0;
    // The font's height (third header integer); false when there is no font.
    virtual bool GetUiFontHeight(int font, int* height) = 0;
    virtual int LoadTextureWithSampler(const char* fileName, int samplerState) = 0;
    virtual int GetTextureWidth(int texture) = 0;
    virtual int GetTextureHeight(int texture) = 0;
    // Channel count of the texture's format (0 when unknown).
    virtual int GetTextureChannels(int texture) = 0;

    // Renderer facts: kind (1 OpenGL, 2 Direct3D, 0 none) and adapter name.
    virtual int GetRendererKind() = 0;
    virtual cStr GetRendererAdapterName() = 0;
    // The current camera's viewport rectangle; empty without a camera.
    virtual cBounds2 GetViewportRect() = 0;
    // Frame clock (seconds) and the input pointer position.
    virtual float Now() = 0;
    virtual cVec2 GetPointer() = 0;

    // The cached renderer scissor (a rectangle equal to the last one within
    // 0.001 is not passed on).
    virtual void SetScissor(const cBounds2& rect) = 0;
    virtual void SetWorldMatrix(const cMat4& m) = 0;

    virtual void UiFillRect(const cBounds2& rect, const cColor& colour) = 0;
    virtual void UiFillGradientRect(const cBounds2& rect, const cColor& first, const cColor& second,
                                    int direction) = 0;
    virtual void UiFillDitherRect(const cBounds2& rect, const cVec2& origin, const cColor& first,
                                  const cColor& second) = 0;
    virtual void UiDrawLineSegment(const cVec2& from, const cVec2& to, const cColor& colour) = 0;
    virtual void UiDrawRectOutline(const cBounds2& rect, const cColor& colour) = 0;
    virtual void UiDrawDottedRect(const cBounds2& rect, const cColor& colour) = 0;
    virtual void UiDrawCross(const cBounds2& rect, const cColor& colour) = 0;
    virtual void UiDrawIcon(const cBounds2& rect, int texture, int index, int state, float alpha, int cellWidth,
                            int cellHeight) = 0;
    virtual void UiDrawImage(const cBounds2& rect, int texture, float alpha, int channelFlag) = 0;
    // Draws (or with code 32 only measures) a text; returns its box.
    virtual cBounds2 UiDrawText(int font, const char* text, float x, float y, int code, const cColor& colour) = 0;

    virtual void UiDrawSegment(const cVec2& from, const cVec2& to, float radius, float gradRadius, float power,
                               int capFlags, const cColor& centre, const cColor& edge) = 0;
    virtual void UiDrawCapsule(const cBounds2& rect, float gradRadius, float power, int capFlags,
                               const cColor& centre, const cColor& edge) = 0;
    virtual void UiDrawDisc(const cVec2& centre, float radius, float gradRadius, float power,
                            const cColor& centreColour, const cColor& edge) = 0;
    virtual void UiDrawRoundFrame(const cBounds2& rect, float radius, float gradRadius, float power,
                                  const cColor& inner, const cColor& edge) = 0;
    virtual void UiDrawCornerGradient(const cBounds2& rect, float gradRadius, float power, const cColor& centre,
                                      const cColor& edge) = 0;

    // Depth test off, the line-and-point shader, and the points as a point
    // list under the current transform.
    virtual void DrawPoints(const GlyphPoint* points, int count) = 0;
};

// The painter in use (the renderer's unless one is installed); never null.
ThemePainter& GetThemePainter();
// Installs a painter (null: the renderer's again). Returns the previous one.
ThemePainter* SetThemePainter(ThemePainter* painter);
// The painter over the renderer.
ThemePainter& GetRenderPainter();

// The empty-bounds rectangle that ends clipping.
inline cBounds2 EmptyBounds() { return {1e30f, 1e30f, -1e30f, -1e30f}; }

}  // namespace comms
