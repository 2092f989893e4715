#pragma once
// The current mode words of the retopology and UV tools, and the
// retopology mesh drawn over the render view.

namespace retopo {

int RetopoToolMode();
int UvToolMode();
// Draws the retopology mesh over the render view. Absent: nothing drawn.
void DrawRetopoMeshOverlay();

}  // namespace retopo
