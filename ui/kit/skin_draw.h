#pragma once
// Skinned interface elements: a small skin texture cut into nine pieces on a
// grid of eighths, copied texel for texel onto the screen (edges and centre
// tiled, never stretched), tinted by a colour, shaded by an overlay texture
// stretched over the element and brightened by a per-kind factor of the theme
// options. Also the etched separator lines and the plain framed box.
// Main thread only, inside a frame.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "app/services/small_services.h"

namespace ui {

// Skin kinds (negative element codes); 0 or more is a texture handle.
constexpr int kSkinStandardButton = -1;
constexpr int kSkinViewportBorder = -26;
constexpr int kSkinVerticalSeparator = -256;
constexpr int kSkinMenuSeparator = -257;
constexpr int kSkinFramedBox = -258;

// One piece of the nine-slice, in texels: origin, size and the anchor that
// lands on the point the piece is drawn at. A reflected record without
// members of its own.
class TexFrame : public BaseClass {
public:
    int originX = 0, originY = 0, width = 0, height = 0, anchorX = 0, anchorY = 0;
};

// The piece made from the region's size in texels and six numbers in eighths.
TexFrame MakeTexFrame(float regionWidth, float regionHeight, int a, int b, int c, int d, int e, int f);

// rect and region are x, y, width, height (region in texture units); the
// overlay code picks the shading texture (negative codes, or a handle).
void DrawSkinElement(const float rect[4], int code, const float region[4], uint32_t colour, int overlay, float sx,
                     float sy);
// White, the standard overlay, no scaling (the frame of the work area).
void DrawSkinElement(const float rect[4], int code, const float region[4]);
// Queues the piece with its anchor at (x, y), clipped to clip (x, y, width,
// height); false when nothing is left.
bool DrawSkinPiece(int texWidth, int texHeight, const TexFrame& piece, int x, int y, const float clip[4],
                   uint32_t colour);
// A dark line with a light one beside it.
void DrawEtchedLine(float x0, float y0, float x1, float y1, uint32_t colour);

// Each byte times factor / 256, clamped to 255.
inline uint32_t ModulateColor(uint32_t colour, int factor) { return app::ScaleColour(colour, factor); }

}  // namespace ui
