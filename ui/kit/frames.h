#pragma once
// The one frame resize and the one window drag in progress, shared by the
// whole widget kit (ui/kit/frames.cpp). Main thread only.

namespace ui {

class BaseWidget;

// Width of the band along a frame's left, right and bottom edges that starts
// a resize.
constexpr int kResizeBorder = 6;
// Squared distance the pointer travels from the press before a drag starts.
constexpr int kDragStartDistance2 = 64;

// The edge bits (1 left, 2 right, 4 bottom) of the point over the frame.
int FrameEdgesAt(const BaseWidget* frame, float x, float y);
// A drag of the dragged widget moved it past the start distance.
bool DragMoved();
// Ends the drag in progress once: the widget is cleared as the dragged one,
// receives drag ended, is offered to the widgets under the pointer and its
// OnDropped runs. Nothing without a dragged widget.
void EndWidgetDrag();

}  // namespace ui
