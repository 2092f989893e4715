#pragma once
// Rectangle anchors: nine points of a rectangle (corners, edge midpoints and
// centre) named by a code = row + column, row 0 top, 4 middle, 8 bottom, column
// 0 left, 1 centre, 2 right. Valid codes: 0, 1, 2, 4, 5, 6, 8, 9, 10.
// Rectangles are {x0, y0, x1, y1} with y up (y1 is the top edge).

#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace comms {

bool IsAnchorCode(int code);

// The anchor point of rect; (0, 0) for any other code.
cVec2 AnchorPoint(const cBounds2& rect, int code);

// Moves rect (size kept) so that its anchor point for code lies on the same
// anchor point of reference; other codes leave rect unchanged.
void AlignToAnchor(cBounds2& rect, int code, const cBounds2& reference);

// The region of area in which box counts as snapped to the anchor code.
cBounds2 AnchorZone(const cBounds2& area, const cBounds2& box, int code);

// The anchor of area nearest to box (later rows and columns win ties); the
// zone and the offset of box's anchor point from area's when asked.
int NearestAnchor(const cBounds2& area, const cBounds2& box, cBounds2* zone, cVec2* offset);

}  // namespace comms
