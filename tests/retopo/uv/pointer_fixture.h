/*
 * Puts the global UV tool and the input, scene and undo state around it into a known condition
 * before a test and takes that back afterwards. SetUp saves the globals it replaces and TearDown
 * returns them roughly in reverse order, with the base view set up first and torn down last. Reset
 * can also be called between the cases of one test.
 */
#pragma once
// The retopology view with modifier keys held through a headless window's
// fake keyboard, an undo store of its own, the sculpture's cursor pick set
// by hand and the global UV tool's mesh emptied around each test.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/snapping.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/uv/retopo_view.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/held_keys.h"
#include "tests/retopo/undo_fixture.h"

namespace retopo::testing {

class PointerView : public RetopoView {
protected:
    void SetUp() override {
        RetopoView::SetUp();
        keys.Open();
        app::ResetInputQueryState();
        folder = fixture::OpenRetopoUndoStore("quil_pointer_undo_");
        savedScene = scene::CurrentPaintScene;
        scene::CurrentPaintScene = &scene::AppScene;
        savedPick = scene::AppScene.PenHit;
        snap = AutoSnap;
        AutoSnap = false;
        Reset();
    }
    void TearDown() override {
        Reset();
        // Reset leaves the work mode as it is, so the mode a test chose is put back separately.
        tool.UV_WorkMode = 1;
        AutoSnap = snap;
        scene::AppScene.PenHit = savedPick;
        scene::CurrentPaintScene = savedScene;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        // The folder goes last, after the undo store has been emptied and the user data path no
        // longer points to it.
        testing_support::RemoveTree(folder);
        app::ResetInputQueryState();
        keys.Close();
        RetopoView::TearDown();
    }
    void Reset() {
        tool.Mesh.Clear();
        tool.ClearStrokes();
        tool.Strokes.NextPointStartsStroke = true;
        tool.Strokes.HoverStroke = tool.Strokes.HoverKnot = -1;
        tool.Strokes.DragStroke = tool.Strokes.DragKnot = tool.Strokes.PickedStroke = -1;
        tool.Strokes.StrokeDragActive = false;
        tool.PendingChain.NValues = 0;
        tool.TweakAuto = tool.TweakVerts = tool.TweakEdges = tool.TweakFaces = false;
        tool.DragState = 0;
        tool.SelectionDragActive = false;
        tool.SplitPreviewActive = false;
        tool.QuadCornerState = 0;
        tool.EdgeExtrudeMethod = 3;
    }
    void Modifiers(bool shift, bool ctrl) {
        keys.Hold(16, shift);
        keys.Hold(17, ctrl);
    }
    void Cursor(const comms::cVec3& p, bool hit = true) {
        scene::AppScene.PenHit.Point = p;
        scene::AppScene.PenHit.Hit = hit ? 1 : 0;
    }
    // Reset does not rewind the undo store, so a test with several cases compares this number
    // before and after each one.
    int Steps() const { return scene::UndoStore().cursor; }
    int LiveFaces() const {
        int n = 0;
        // A deleted face keeps its slot with no vertices, so the length of the face array would
        // count too many.
        for (int f = 0; f < tool.Mesh.Faces.NValues; ++f) n += tool.Mesh.FaceVerts.Count(f) > 0;
        return n;
    }
    // The world offset along x that spans the pixels at the origin.
    float PixelsToUnits(float pixels) const {
        // The distance is the number of pixels one unit covers: at 3.5 pixels per unit, 10 pixels
        // come to about 2.86 units.
        return pixels / ScreenDistance(comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0));
    }

    UV_map_Tool& tool = *GetUVMapTool();
    voxel::testing::HeldKeys keys;
    std::string folder;
    scene::PaintScene* savedScene = nullptr;
    scene::SurfacePick savedPick;
    bool snap = true;
};

}  // namespace retopo::testing
