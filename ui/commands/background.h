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

// The background and reference image commands of the view menu: 257-259
// background mode 0-2, 260-261 pick the gradient top or bottom colour,
// 262-263 choose the background or panorama picture, 300-302 the X, Y, Z
// reference picture, 303 their placement editor. Other codes do nothing.
void BackgroundCommand(int code);
// The dropped picture (Input().DroppedFile) becomes the background picture
// and the background shows it. A file that does not load as a picture leaves
// the background as it was and tells so; true either way (the drop was
// handled).
bool SetDroppedImageAsBackground();

}  // namespace ui
