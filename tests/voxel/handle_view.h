#pragma once
// The view of the handle tests: a headless 400 x 200 main window with held
// keys, a camera at (0, 0, 50) looking down -z at the origin, the pointer
// and the primary button held by the program, a recording renderer, and the
// voxel scene's fresh state with a user data folder of the test's own.

#include <gtest/gtest.h>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/file/undo_store.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/voxel/held_keys.h"
#include "tests/voxel/voxel_fixture.h"

namespace voxel::testing {

class HandleView : public VoxelScene {
protected:
    static constexpr int kWidth = 400, kHeight = 200;

    void SetUp() override {
        VoxelScene::SetUp();
        keys.Open();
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
        keys.Close();
        VoxelScene::TearDown();
    }

    // The pointer at a pointer position (x from the left, y up).
    static void PointerTo(float x, float y) { app::SetCursorOverride(true, x, y); }
    // The pointer position over a world point, and the pointer put there.
    comms::cVec2 PointerAt(const comms::cVec3& p) const {
        const comms::cVec4 s = camera.worldToPixel.TransformPoint(p);
        return {s.x / s.w, s.y / s.w};
    }
    void PointerOver(const comms::cVec3& p) {
        const comms::cVec2 at = PointerAt(p);
        PointerTo(at.x, at.y);
    }
    static void Button(bool down) { app::SetHeldLeftButton(down); }
    // A key held or let go (virtual-key code), seen from the next query on.
    void Key(int vk, bool down) { keys.Hold(vk, down); }
    static int Steps() { return scene::UndoStore().cursor; }

    HeldKeys keys;
    render_testing::RecordingRenderer renderer;
    comms::cViewer camera;
    paint::ScreenProjection projection;
};

}  // namespace voxel::testing
