#pragma once
// The pen operation selector at the top of the tools panel: an icon showing
// the current pen operation (the pressure type and selection mode pair)
// and, after a short hover, a drop-down with all nineteen operations and the
// settings of the area operations. Main thread only.

namespace ui {

class BaseWidget;
class FrameWidget;

// Adds the icon (size x size, right-aligned at y 2) and its hidden drop-down
// to the panel. The drop-down, or null.
FrameWidget* BuildPenOperationSelector(BaseWidget* panel, float size);
// The live drop-down of the last build (null once it died).
FrameWidget*& PenOperationPopup();

// Per-frame callbacks of the selector (the icon shows the operation of the
// live pair through DrawModeIcon, the choices their availability through
// PenModeButtonDraw).
// The icon opens the drop-down after the hover delay.
bool OpenPenOperationPopup();
// Button up over the drop-down closes it unless Ctrl or Shift is held.
bool ClosePenOperationPopupOnClick();

}  // namespace ui
