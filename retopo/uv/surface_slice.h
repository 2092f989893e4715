#pragma once
// A straight line dragged across the view turned into drawn strokes lying on
// the surface: the paint model's polygons and the voxel surfaces are cut
// where their projected edges cross the line, and every chain of cut points
// becomes one stroke.

namespace scene {
class DrawnStrokeSet;
}

namespace retopo {

// Appends a stroke per connected chain of crossings of the window-pixel
// line (x0, y0) -> (x1, y1); back sides are cut as well. A line that crosses
// nothing adds no stroke.
void SliceSurfaceAlongLine(scene::DrawnStrokeSet& set, float x0, float y0, float x1, float y1);
// The Shift lock of the line's end: the nearer of the horizontal and the
// vertical through the UV tool's DragStart.
void ConstrainLineToAxis(float point[2]);

}  // namespace retopo
