#pragma once
// The pen cursor in the 3D view: the ring of the pen radius in the pen's
// plane, the disc textured with the pen's colour preview, the opacity arc,
// the depth-profile graph, spots at the mirrored symmetry positions and the
// two parameter labels above and below the ring. Also the radius display
// scale and the parameter label of the pen panels.

#include <cstddef>
#include <cstdint>

#include "comms/core/math.h"

namespace paint {

// Passed by value; nine 32-bit fields. Each flag's low byte is a bool.
struct PenCursor {
    float x = 0, y = 0, z = 0;  // world position
    float radius = 0;           // world units
    uint32_t ShowMaterial = 0;  // bind the material or mask picture to the disc
    uint32_t ShowShape = 0;     // draw the textured pen-shape disc
    uint32_t ShowOpacity = 0;   // mark the opacity on the ring
    uint32_t ShowDepthProfile = 0;
    uint32_t ShowSmoothProfile = 0;
};
static_assert(sizeof(PenCursor) == 36);

// The ring colour of the part of the ring beyond the pen opacity.
constexpr uint32_t kPenOpacityRingColour = 0xFF0000FF;

// MeasureScale x UnitsScale / SceneScale: the factor the pen panels show the
// pen radius with.
float PenRadiusDisplayScale();
// Multiplies (x, y, z, w) by the view-projection of the scene parameters and
// divides all four by the resulting w (nothing when that w is 0).
void ProjectToScreen(float p[4]);
// The text of label kind 1..7 ("Depth", "Radius", "Opacity", "Specularity",
// "FocalShift", "Falloff", "PenPressure"); an empty text for kind 0 or an
// unknown kind. Always zero-terminated within size.
void FormatPenParameterLabel(int kind, char* out, size_t size);
// Draws that label centred at x and 8 pixels above y; nothing for kind 0.
void DrawPenParameterLabel(float x, float y, int kind);
// The 3D pen cursor of one frame.
void DrawPenCursor(PenCursor c);
// Called last by DrawPenCursor; nothing to do.
void AfterPenCursor();

// A flat space the pen cursor is drawn in: the pointer, two zoom factors
// (the ring is an ellipse of radius / Zoom[1] along AxisX and radius /
// Zoom[0] along AxisY), and the mapping of its points to the screen.
struct FlatCursorSpace {
    float Pointer[2] = {0, 0};
    float Zoom[2] = {1, 1};
    comms::cVec3 AxisX{1, 0, 0};
    comms::cVec3 AxisY{0, 1, 0};
    void (*ToScreen)(const float in[3], float out[2]) = nullptr;  // null: the point's x and y
};
// The texture editor's pen cursor, with the flags of the latest
// DrawPenCursor; only while the pointer is in the editor.
void DrawPenCursor2D();
// Its drawing in a given space: ring, disc and profile graph, no symmetry
// copies; the labels while the left button is up.
void DrawFlatPenCursor(const FlatCursorSpace& space);

}  // namespace paint
