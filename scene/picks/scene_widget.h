#pragma once
// The invisible widget of layer 0 through which the 3D view receives mouse
// buttons, keys and pointer motion and hands them to the active tool. It also
// keeps the last key that went down and the Shift-drag state.

#include "comms/widgets/widget.h"

namespace scene {

// Virtual-key code of the last key that went down (not the mouse buttons);
// -1 when the key index has no code.
extern int LastKey;
// The Shift-drag state of the tool framework (the straight-line lock of the
// cursor pick): 0 none, 1 Shift belongs to a left-button drag, -1 Shift was
// pressed without the left button; the pick raises 1 to a locked direction.
extern int ShiftDragState;

constexpr int kKeyLeftButton = 93;
constexpr int kKeyRightButton = 94;
constexpr int kKeyMiddleButton = 95;

class SceneWidget : public comms::cWidget {
public:
    // While set every handler returns false without calling a tool; LastKey
    // and the Shift-drag state of a left press are still kept.
    bool disabled = false;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnPointerMove();
    bool OnMouseMove() override { return OnPointerMove(); }
};

// The first frame's scene widget: created and put into widget layer 0 by the
// first call; later calls return the same widget while the table holds it.
SceneWidget* CreateSceneWidget();

}  // namespace scene
