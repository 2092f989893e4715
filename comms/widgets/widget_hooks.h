#pragma once
// Upward calls of the widget library into the renderer lifetime code above
// it. An empty slot takes the path given at each forwarder.

namespace comms::widget_hooks {

struct Table {
    // The renderer's kind (1 OpenGL, 2 Direct3D 9).
    int (*getRendererKind)() = nullptr;
};

Table& Get();

// Absent: 0 (no renderer).
int GetRendererKind();

}  // namespace comms::widget_hooks
