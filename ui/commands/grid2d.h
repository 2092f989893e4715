#pragma once
// The flat grid drawn over the view: its transform (rotation, origin, step),
// its drawing, the pointer snaps to its lines and to the nearest model vertex,
// the four "GridNavy" fields and the dialog of the 3D grid options.

#include <cstdint>
#include <string>
#include <vector>

#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace ui {

struct Grid2DState {
    float originX = 0, originY = 0;  // screen pixels
    float rotation = 0;              // radians
    float lastRotation = 0;          // the last value typed into "R"
    float scale = 1;                 // k: the step in pixels is Grid2DSize x k
    bool snap = true;                // "SNAP_TO_GRID"
    bool vertexSnap = false;         // "SNAP_TO_ORIG_VERTS"
    bool shown = false;              // "SHOW_GRID"
    comms::cMat3 matrix = comms::cMat3::Identity;   // grid units -> pixels (row vectors)
    comms::cMat3 inverse = comms::cMat3::Identity;  // pixels -> grid units
    bool invertible = true;          // false when the last rebuild met a singular matrix
};

// The one grid of the program.
Grid2DState& Grid2D();

// Rebuilds the matrix and its inverse from the state and the options.
void BuildGridMatrices();
comms::cVec2 ScreenToGrid(const comms::cVec2& p);
comms::cVec2 GridToScreen(const comms::cVec2& p);
// The snap distance in pixels: step / 2.5, at most 20.
float GridSnapRadius();

// Pointer snaps; p is changed in place (screen pixels).
void SnapPointerToGrid(float p[2]);
// The view switches "SHOW_GRID", "SNAP_TO_GRID" and "SNAP_TO_ORIG_VERTS" by
// name; false for any other name.
bool ViewOption(const char* name);
void SnapPointerToVertex(float p[2]);
// The same with the given face list in place of the active tool's.
void SnapPointerToVertexOf(float p[2], const int* faces, int count);

// One line of the drawn grid, in screen pixels.
struct GridLine {
    comms::cVec2 from, to;
    uint32_t colour;
};
// The lines of the grid over the view rectangle: main lines with alpha 128,
// Grid2DSub lines between two main lines with alpha 64. None while the grid
// is off, and none when the view would hold more than 4096 steps.
void GridLines(const comms::cBounds2& view, std::vector<GridLine>& out);
// Draws the grid lines over the view and flushes the line batches.
void DrawGrid();

// The text of "GridNavy" field 0..3 ("R", "TX", "TY", "S"); empty outside.
std::string GridFieldText(int index);
// Asks for a new value of field 0..3 at the field's screen position and
// stores it on confirm; true when the event was handled.
bool EditGridField(int index, float fieldX, float fieldY);
// The click of the fields "R", "TX", "TY" and "S" (the current widget).
bool EditGridRotation();
bool EditGridOriginX();
bool EditGridOriginY();
bool EditGridStep();
// Stores a typed value of field 0..3 (degrees for the rotation, pixels for
// the rest); false when refused.
bool SetGridFieldValue(int index, float value);

// "CUSTOMIZE_GRID": the dialog of the 3D grid options. Gives true.
bool CustomizeGrid();

}  // namespace ui
