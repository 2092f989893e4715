#pragma once
// The start window: the sample models over the viewport, one row for
// painting with micro-vertices, one for painting per pixel and one of voxel
// starts. A cell passes its code to OpenSampleModel: its index in the
// micro-vertex row, 100 + its index in the per-pixel row, 200 to 206 for the
// voxel samples. The model rows list the previews of
// "Samples/Previews/MicroVertex/" and "Samples/Previews/PerPixel/"; a
// preview's file name without its extension names the sample. Main thread
// only.

#include <string>

namespace ui {

class BaseWidget;

// Builds the window "STARTWINDOW" under the interface root (a window shown
// before is closed first). False without an interface root.
bool ShowStartWindow();
// Closes the window and frees the preview textures of its cells; nothing
// when it is not open.
void CloseStartWindow();
// The open window, or null.
BaseWidget* StartWindow();
// The preview texture of a model cell (codes 0-99 and 100-199); -1 when the
// window is closed or the row has no such cell.
int SamplePreviewTexture(int code);
// The sample a preview texture names: the file-name part of the path the
// texture was loaded from, without its extension.
std::string SampleNameOfTexture(int texture);

}  // namespace ui
