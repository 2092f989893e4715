#pragma once
// Icons of the interface: cells of icon sheets (textures cut into a grid of
// equal cells, numbered row by row from the top left), the two built-in
// sheets, drawing a cell or an arrow during a paint callback, and the choice
// between the "light" and "dark" variants of interface textures, which
// follows the interface text colour. Main thread only, inside a frame.

#include <cstdint>
#include <string>

#include "comms/render/renderer_cached.h"

namespace ui {

// A texture of the interface loaded on first use and kept for the renderer's
// life (-1 when it is missing).
struct OnceTexture {
    comms::cRender::RendererCached<int> handle;
    int Get(const char* name);
};

struct IconSheet {
    int texture = -1;
    int columns = 0;
    int rows = 0;
};

// Texture rectangle of one cell: u, v, width, height.
struct IconRect {
    float u = 0, v = 0, w = 0, h = 0;
};

// Cell c lies in column c mod columns and row c div columns; an empty
// rectangle for a grid without cells or a negative cell.
IconRect IconCellRect(int cell, int columns, int rows);

// "textures\icons\smallicons.dds" with its grid of 32-pixel cells, loaded and
// measured on the first call.
IconSheet GetDefaultIconSheet();
// The application's base icon sheet as it was at the first call, with its
// grid of 32-pixel cells; later calls give the same values even when the
// interface colours change.
IconSheet GetBaseIconSheetGrid();

// The interface text colour is dark (bit 7 of its blue byte clear): the
// "dark" variants of interface textures are used.
bool IsUiStateBit7Clear();
// The interface text colour's red, green and blue with colour's alpha.
uint32_t TextColourWithAlpha(uint32_t colour);

// The light or dark "DownArrow" picture, each loaded once (-1 missing).
int GetDownArrowTexture();
// One square cell of a sheet at (x, y) with side cellSize; nothing when the
// texture holds no whole cell of that size.
void DrawIconCellAt(float x, float y, int texture, int cellSize, int cell, uint32_t colour);
// The arrow 16 x 16 centred in the rectangle, pointing down or up.
void DrawArrowIcon(float x, float y, float width, float height, bool up, uint32_t colour);

// The file name of the icon sheet the top menu loads (empty until it is set);
// picture widgets made from that file show its cells at most 32 pixels big.
std::string& InterfaceIconSheetName();
// "textures\default.dds", looked up once (-1 missing).
int DefaultInterfaceTexture();

// The "hud_smooth" screen shader of the current renderer (-1 without one).
int HudSmoothShader();
// One quad (x, y, width, height) with the texture rectangle (u, v, width,
// height) through shader, textures on samplers 0-2 (-1 unbound), corner
// colours top-left, top-right, bottom-left, bottom-right; the batches are
// flushed before and after and the shader released.
void DrawShaderQuad(int shader, const int textures[3], const float rect[4], const float uv[4],
                    const uint32_t colours[4]);

}  // namespace ui
