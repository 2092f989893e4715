/*
 * Passes mouse buttons, keys and pointer motion to the active paint tool along a chain: the
 * background is offered the input first, the tool second, and a left press has a fallback and the
 * pen stroke after both. A handler stops and returns true at the first link that takes the input.
 * The key-down handler also keeps two globals, the last key and the Shift-drag state, and updates
 * part of them before it looks at the disabled flag. The widget itself is made once and handed out
 * again while it stays registered.
 */
#include "scene/picks/scene_widget.h"

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "app/frame/paint_room_state.h"
#include "comms/core/input.h"
#include "scene/picks/press_position.h"
#include "app/services/profiler.h"
#include "paint/tools/frame_tools.h"

namespace scene {

int LastKey = 0;
int ShiftDragState = 0;

namespace {

constexpr int kCodeLeftButton = 1;
constexpr int kCodeShift = 16;
constexpr int kCodeF11 = 122;

bool ToolAnswers(ToolQuery query) { return paint::ActiveToolQuery(query); }

}  // namespace

bool SceneWidget::OnKeyDown(int key) {
    using namespace paint;
    switch (key) {
    case kKeyLeftButton:
        // Only state 0 is raised here, so a direction the pick has already locked, or the -1 of an
        // earlier Shift press, survives a new left press.
        if (!ToolAnswers(ToolQuery::OwnsShiftKey) && ToolAnswers(ToolQuery::ShiftStartsDrag) &&
            app::IsKeyPressed(kCodeShift) && ShiftDragState == 0)
            ShiftDragState = 1;
        if (disabled) return false;
        if (comms::cInput::IsDoubleClick()) {
            PrepareToolInput(ToolInput::LeftDoubleClick);
            return ActiveToolInput(ToolInput::LeftDoubleClick);
        }
        // A double click has returned by now, so it leaves the recorded press position as it was.
        RecordPressPosition();
        if (OfferInputToBackground(ToolInput::LeftDown)) return true;
        if (ActiveToolInput(ToolInput::LeftDown)) return true;
        if (LeftDownFallback()) return true;
        // A press that nothing took starts the pen stroke; the frame step
        // ends it when the button is up.
        app::PaintRoom().strokeActive = true;
        return false;
    case kKeyRightButton:
        if (disabled) return false;
        if (comms::cInput::IsDoubleClick()) return ActiveToolInput(ToolInput::RightDoubleClick);
        // A press that changed a spline point's kind has done its work and
        // let go of the button; it reaches no tool as well.
        if (PrepareToolInput(ToolInput::RightDown)) return true;
        if (OfferInputToBackground(ToolInput::RightDown)) return true;
        return ActiveToolInput(ToolInput::RightDown);
    case kKeyMiddleButton:
        if (disabled) return false;
        if (comms::cInput::IsDoubleClick()) return ActiveToolInput(ToolInput::MiddleDoubleClick);
        if (OfferInputToBackground(ToolInput::MiddleDown)) return true;
        return ActiveToolInput(ToolInput::MiddleDown);
    default:
        break;
    }
    // The key argument is a table index, as in the case labels above; the kCode constants below
    // are compared with the code looked up here.
    LastKey = app::GetKeyCodeAt(key);
    if (disabled) return false;
    // Shift pressed during a left drag joins it, but only from state 0, so a repeated key-down
    // cannot turn a locked direction back into 1.
    if (LastKey == kCodeShift && !ToolAnswers(ToolQuery::OwnsShiftKey)) {
        if (app::IsKeyPressed(kCodeLeftButton)) {
            if (ShiftDragState == 0) ShiftDragState = 1;
        } else if (!ToolAnswers(ToolQuery::ShiftStartsDrag)) {
            ShiftDragState = -1;
        }
    }
    if (LastKey == kCodeF11) app::ProbeScreenshotName();
    return false;
}

bool SceneWidget::OnKeyUp(int key) {
    using namespace paint;
    if (disabled) return false;
    switch (key) {
    case kKeyLeftButton:
        RecordReleasePosition();
        if (OfferInputToBackground(ToolInput::LeftUp)) return true;
        // A release that the background takes never gets this far, so it skips the preparation
        // too.
        PrepareToolInput(ToolInput::LeftUp);
        return ActiveToolInput(ToolInput::LeftUp);
    case kKeyRightButton:
        if (OfferInputToBackground(ToolInput::RightUp)) return true;
        return ActiveToolInput(ToolInput::RightUp);
    case kKeyMiddleButton:
        if (OfferInputToBackground(ToolInput::MiddleUp)) return true;
        return ActiveToolInput(ToolInput::MiddleUp);
    default:
        return false;
    }
}

bool SceneWidget::OnPointerMove() {
    using namespace paint;
    if (disabled) return false;
    // Unlike a left release, motion is prepared before the background is asked, so this step runs
    // even for motion the tool does not receive.
    PrepareToolInput(ToolInput::PointerMove);
    if (OfferInputToBackground(ToolInput::PointerMove)) return true;
    return ActiveToolInput(ToolInput::PointerMove);
}

SceneWidget* CreateSceneWidget() {
    static SceneWidget* widget = nullptr;
    if (widget && comms::FindWidgetId(widget) != -1) return widget;
    widget = new SceneWidget();
    comms::AddWidget(widget, 0);
    return widget;
}

}  // namespace scene
