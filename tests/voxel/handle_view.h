#pragma once
// The view of the handle tests: a headless 400 x 200 main window with fake
// keys, a camera at (0, 0, 50) looking down -z at the origin, the pointer
// and the primary button held by the program, a recording renderer, and the
// voxel scene's fresh state with a user data folder of the test's own.

#include <gtest/gtest.h>

#include "app/inputquery.h"
#include "app/keytable.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "platform/win32/window.h"
#include "scene/file/undo_store.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {

class HandleView : public VoxelScene {
protected:
    static constexpr int kWidth = 400, kHeight = 200;

    void SetUp() override {
        VoxelScene::SetUp();
        testing_support::g_fakeNow = 100.0;
        comms::SetTimeSource(testing_support::FakeNow);
        comms::cTimer::Reset();
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        win32::SetDevices(&devices);
        window = win32::CreateHeadlessWindow("Quillom", 0, 0, kWidth, kHeight, comms::cWinMain_WndProc);
        devices.foreground = window;
        app::BuildKeyTable();
        comms::cTimer::Acquire();
        comms::RenderSystem::ResetForNewRenderer();
        const float v[4] = {0, 0, float(kWidth), float(kHeight)};
        camera.SetLookAt(comms::cVec3(0, 0, 50), comms::cVec3(0, 0, 0), 60, v, 0.1f, 1000);
        comms::cRender::SetCurrentCamera(&camera);
        projection.viewProjection = camera.viewProjection;
        projection.width = float(kWidth);
        projection.height = float(kHeight);
        projection.up = camera.up;
        paint::SetScreenProjectionOverride(&projection);
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
    }
    void TearDown() override {
        app::SetCursorOverride(false, 0, 0);
        app::SetHeldLeftButton(false);
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        comms::RenderSystem::ResetForNewRenderer();
        scene::ClearUndoStore();
        scene::FreeUndoMakers();
        if (win32::IsWindow(window)) win32::DestroyWindow(window);
        win32::Msg m;
        while (win32::PeekMessage(&m, true)) {
        }
        comms::cInput::Reset();
        comms::cWinMain_Reset();
        win32::SetDevices(nullptr);
        comms::cTimer::Reset();
        comms::SetTimeSource(nullptr);
        VoxelScene::TearDown();
    }

    // The pointer at a pointer position (x from the left, y up).
    static void PointerTo(float x, float y) { app::SetCursorOverride(true, x, y); }
    // The pointer over a world point.
    void PointerOver(const comms::cVec3& p) {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        PointerTo(s.x / s.w, s.y / s.w);
    }
    static void Button(bool down) { app::SetHeldLeftButton(down); }
    // A key held or let go (virtual-key code), seen from the next query on.
    void Key(int vk, bool down) {
        devices.Press(vk, down);
        testing_support::g_fakeNow += 0.01;
        comms::cTimer::Acquire();
        comms::cInput::Acquire();
    }
    static int Steps() { return scene::UndoStore().cursor; }

    testing_support::FakeDevices devices;
    win32::HWND window = nullptr;
    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
    paint::ScreenProjection projection;
};

}  // namespace voxel::testing
