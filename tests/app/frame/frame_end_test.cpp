#include "app/frame/frame_end.h"

#include <gtest/gtest.h>

#include "app/frame/stroke_state.h"
#include "app/startup/app_main.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "scene/model/app_frame.h"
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

// The first frame, both perspective, is the one in which the frame end
// takes this camera as its own, whatever camera an earlier test left.
TEST(ProjectionSwitch, CameraAndSwitchStayInLineWhicheverChanges) {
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
    app::ResetFrameState();
    comms::cFreeViewer viewer;
    comms::cRender::SetCurrentCamera(&viewer);
    const bool saved = ui::OrthographicView;
    // A frame with the switch in line with the new camera, as after a start:
    // the frame end takes the camera as its own.
    ui::OrthographicView = false;
    app::EndOfFrameStep(1);
    ASSERT_FALSE(viewer.orthographic);
    ui::OrthographicView = true;
    app::EndOfFrameStep(1);
    EXPECT_TRUE(viewer.orthographic);
    ui::OrthographicView = false;
    app::EndOfFrameStep(1);
    EXPECT_FALSE(viewer.orthographic);
    app::EndOfFrameStep(2);
    ui::OrthographicView = saved;
    comms::cRender::SetCurrentCamera(nullptr);
}

// Sample 325 (factor 0.5) with the button down: d = 325 / 1023, the line at
// x = 500 + 2 from y 200 up to 200 - 64 d = 179.667, red 255, green
// (1 - d) 255 = 173.99, blue d 255 = 81.01; 650 without the button: green
// 92.97, blue 162.03; 1023 and more reach the full 64 pixels and pure blue;
// 0 is a point of pure green.
TEST(PressureHistory, SampleLines) {
    struct Case {
        uint32_t sample;
        int index;
        float x, yTop;
        uint32_t colour;
    };
    const Case cases[] = {
        {65536u + 325u, 2, 502.0f, 200.0f - 64.0f * (325.0f / 1023.0f), 0xFFFFAD51u},
        {650u, 0, 500.0f, 200.0f - 64.0f * (650.0f / 1023.0f), 0xFF005CA2u},
        {2000u, 1, 501.0f, 136.0f, 0xFF0000FFu},
        {0u, 499, 999.0f, 200.0f, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        const scene::PressureHistoryLine l = scene::PressureHistoryLineOf(c.sample, c.index);
        EXPECT_FLOAT_EQ(l.x, c.x) << c.sample;
        EXPECT_FLOAT_EQ(l.yBottom, 200.0f) << c.sample;
        EXPECT_NEAR(l.yTop, c.yTop, 1e-3f) << c.sample;
        EXPECT_EQ(l.colour, c.colour) << std::hex << c.sample;
    }
}

// The frame end keeps one sample a frame while the display is on, from the
// stroke step's pressure factor and the left button, the newest 500 only;
// off, it keeps nothing.
TEST(PressureHistory, TheFrameEndKeepsTheNewest500WhileShown) {
    app::ResetFrameState();
    scene::ClearPressureHistory();
    const float savedFactor = app::StrokeStep().pressureFactor;
    app::StrokeStep().pressureFactor = 0.5f;
    app::Frame().buttons[0] = true;
    app::EndOfFrameStep(2);
    EXPECT_TRUE(scene::PressureHistorySamples().empty()) << "off: nothing kept";
    scene::PressureHistoryShown = true;
    app::EndOfFrameStep(2);
    ASSERT_EQ(scene::PressureHistorySamples().size(), 1u);
    EXPECT_EQ(scene::PressureHistorySamples().back(), 65536u + 325u);
    app::Frame().buttons[0] = false;
    for (int i = 0; i < 520; ++i) {
        app::StrokeStep().pressureFactor = float(i % 100) / 100.0f;
        app::EndOfFrameStep(2);
    }
    ASSERT_EQ(scene::PressureHistorySamples().size(), 500u);
    EXPECT_EQ(scene::PressureHistorySamples().front(), uint32_t(float(20) / 100.0f * 650.0f));
    EXPECT_EQ(scene::PressureHistorySamples().back(), uint32_t(float(19) / 100.0f * 650.0f));
    scene::PressureHistoryShown = false;
    scene::ClearPressureHistory();
    app::StrokeStep().pressureFactor = savedFactor;
    app::ResetFrameState();
}

}  // namespace
