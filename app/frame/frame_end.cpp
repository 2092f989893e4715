// The end of the frame step around the command line: before it the 3D mouse
// and the projection switch, after it the clip reset, the pressure history
// display and the room page check.
#include "app/startup/app_main.h"
#include "app/frame/frame_end.h"
#include "app/frame/stroke_state.h"
#include "app/input/mouse3d_navigation.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "scene/model/app_frame.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/options/draw2d.h"

namespace app {

namespace {

// The projection this step last gave the camera, so that a change made to
// the camera itself (a camera preset, a loaded scene, the keypad) is told
// apart from a change of the switch.
struct ProjectionMemory {
    const comms::cFreeViewer* camera = nullptr;
    bool orthographic = false;
};
ProjectionMemory g_projection;

}  // namespace

void SyncProjectionSwitch(comms::cFreeViewer* viewer, bool& orthographicSwitch, bool strokeAlongCurve) {
    if (!viewer || strokeAlongCurve) return;
    if (g_projection.camera == viewer && viewer->orthographic != g_projection.orthographic) {
        // The camera was switched without the switch: the switch follows.
        orthographicSwitch = viewer->orthographic;
    } else if (orthographicSwitch != viewer->orthographic) {
        if (orthographicSwitch)
            viewer->SetOrtho(0);  // keeps the current orthographic size
        else
            viewer->SetPerspective();
    }
    g_projection.camera = viewer;
    g_projection.orthographic = viewer->orthographic;
}

void EndOfFrameStep(int step) {
    FrameState& f = Frame();
    if (step == 1) {
        Process3DMouse();
        auto* viewer = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera());
        SyncProjectionSwitch(viewer, ui::OrthographicView, f.syntheticStroke);
        return;
    }
    if (step != 2) return;
    const float* r = f.clientRect;
    if (r[2] > r[0] && r[3] > r[1]) ui::SetScissorRect(r[0], r[1], r[2] - r[0], r[3] - r[1]);
    scene::StepPressureHistory(StrokeStep().pressureFactor, f.buttons[0]);
    ui::ValidateRoomPage();
}

}  // namespace app
