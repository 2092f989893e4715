#pragma once
// Immediate 2D drawing of the user interface: filled and gradient rectangles
// and the cross mark ("SolidUI"), textured rectangles ("TexturedUI"), icon
// sheet cells ("IconUI"), the dither pattern ("DitherUI") and one-pixel
// lines, outlines and dotted outlines ("LinesPointsUI"). Coordinates are
// main-window client pixels, y up, z = 0. Each call is one draw from memory.

#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace comms {

// The packed vertex colour: bytes R, G, B, A in memory.
uint32_t PackVertexColor(const cColor& c);

// Shared states of the interface drawing, made on first use.
int GetUIBlendState();    // source alpha, inverse source alpha, add, all channels
int GetUISamplerState();  // CreateSamplerState(1, 1, 1, 1)

// Gradient directions of FillGradientRects.
enum GradientType : int { GradientLeftRight = 0, GradientTopBottom = 1, GradientTopLeftBottomRight = 2,
                          GradientBottomLeftTopRight = 3 };

void FillRects(const cBounds2* rects, int count, const cColor& colour);
void FillRect(const cBounds2& rect, const cColor& colour);
void FillGradientRects(const cBounds2* rects, int count, const cColor& first, const cColor& second, int type);
void FillGradientRect(const cBounds2& rect, const cColor& first, const cColor& second, int type);
void DrawCrossMark(const cBounds2& rect, const cColor& colour);
// The whole texture over the rectangle. alpha -1 keeps the texture's alpha;
// samplerState -1 takes the shared sampler state.
void DrawTexture(const cBounds2& rect, int texture, float alpha, bool alphaAsColour, int samplerState, bool rotate);
// The quad of DrawTexture with the current shader. With rotate, the engine
// settings' home-button side (hooks::GetEngineSettings; absent: neither)
// turns the texture coordinates a quarter.
void DrawTexturedQuad(const cBounds2& rect, bool flip, bool rotate);
// One cell of an icon sheet; state 1 disabled, 2 hot, else normal.
void DrawIcon(const cBounds2& rect, int texture, int index, int state, float alpha, int cellWidth, int cellHeight);
void DrawDitherRect(const cBounds2& rect, const cVec2& origin, const cColor& colour0, const cColor& colour1);
void DrawUILine2D(const cVec2& a, const cVec2& b, const cColor& colour);
void DrawUILine2DXY(float x0, float y0, float x1, float y1, const cColor& colour);
void DrawBoundsFrame(const cBounds2& rect, const cColor& colour);
void DrawDottedFrames(const cBounds2* rects, int count, const cColor& colour);
void DrawDottedFrame(const cBounds2& rect, const cColor& colour);

}  // namespace comms
