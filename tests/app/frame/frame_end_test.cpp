#include "app/frame/frame_end.h"

#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "ui/panels/panels.h"

namespace {

// One frame's input to the projection switch and what the camera and the
// switch show after it.
struct ProjectionFrame {
    const char* what;
    int setSwitch;      // -1 leaves the switch as it is
    int setCamera;      // -1 leaves the camera as it is (changed behind the switch)
    bool curveStroke;
    bool expectOrtho;   // camera and switch agree afterwards
};

TEST(ProjectionSwitch, CameraAndSwitchStayInLineWhicheverChanges) {
    app::ResetFrameEndForTesting();
    comms::cFreeViewer viewer;
    viewer.orthoScale = 7;
    bool sw = false;
    const ProjectionFrame frames[] = {
        {"both perspective", -1, -1, false, false},
        {"switch on: the camera turns orthographic", 1, -1, false, true},
        {"camera set to perspective by a preset: the switch follows", -1, 0, false, false},
        {"switch on during a curve stroke: nothing yet", 1, -1, true, false},
        {"the stroke ends: the camera follows", -1, -1, false, true},
        {"switch off", 0, -1, false, false},
    };
    for (const ProjectionFrame& fr : frames) {
        if (fr.setSwitch >= 0) sw = fr.setSwitch != 0;
        if (fr.setCamera >= 0) {
            viewer.orthographic = fr.setCamera != 0;
            viewer.UpdateFromOrbit();
        }
        app::SyncProjectionSwitch(&viewer, sw, fr.curveStroke);
        if (fr.curveStroke) {
            EXPECT_NE(sw, viewer.orthographic) << fr.what;
            continue;
        }
        EXPECT_EQ(viewer.orthographic, fr.expectOrtho) << fr.what;
        EXPECT_EQ(sw, fr.expectOrtho) << fr.what;
        EXPECT_EQ(viewer.params.orthographic, fr.expectOrtho) << fr.what;
    }
    EXPECT_FLOAT_EQ(viewer.orthoScale, 7) << "the orthographic size is kept";
    app::SyncProjectionSwitch(nullptr, sw, false);  // no camera: nothing
}

TEST(ProjectionSwitch, TheFrameEndAppliesTheNavigationBarSwitch) {
    app::ResetFrameEndForTesting();
    app::ResetFrameStateForTesting();
    comms::cFreeViewer viewer;
    comms::cRender::SetCurrentCamera(&viewer);
    const bool saved = ui::OrthographicView;
    ui::OrthographicView = true;
    app::EndOfFrameStep(1);
    EXPECT_TRUE(viewer.orthographic);
    ui::OrthographicView = false;
    app::EndOfFrameStep(1);
    EXPECT_FALSE(viewer.orthographic);
    app::EndOfFrameStep(2);
    ui::OrthographicView = saved;
    comms::cRender::SetCurrentCamera(nullptr);
    app::ResetFrameEndForTesting();
}

}  // namespace
