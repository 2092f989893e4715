#pragma once
// The viewport background drawn before the scene: a vertical colour gradient
// between the two background colours of the theme, a picture stretched over
// the viewport, or the textured sky object seen from the camera (option
// "UseBackgrImage"). Main thread only, inside a frame.

namespace ui {

// Paints the background into rect (x, y, width, height, window pixels, y
// down), moved down by yShift; leaves depth testing on.
void RenderBackground(const float rect[4], float yShift);

// Loads the sky object once ("Textures/sky_object.obj"); rebuild drops its
// render mesh. False while there is no render mesh to draw.
bool EnsureSkyObject(bool rebuild);

}  // namespace ui
