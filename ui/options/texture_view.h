#pragma once
// Navigation input routed to the texture editor's view: zoom and pan of its
// transform (ui/panels/texture_editor.h). Main thread only.

namespace ui {

// Zoom by e^((b - a) / 200) along the zoom axis positions a and b.
void ZoomTextureView(float a, float b);
// Pan by a pointer delta in pixels (the texture follows the pointer).
void PanTextureView(float dx, float dy);

}  // namespace ui
