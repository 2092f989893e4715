#pragma once
// Application-wide flags that the exit confirmation, the frame step and the
// scene code share: a render in progress, the exit prompt and its outcome,
// the quit request that ends nested modal loops, and the requests the scene
// code leaves for the next frame step.

namespace app {

struct AppFlags {
    // Set while a turntable or a render is being produced.
    bool renderingInProgress = false;
    // True while the exit confirmation runs.
    bool exitPromptActive = false;
    // The user agreed to exit (read by the out-of-memory handler and the
    // shutdown code).
    bool exitConfirmed = false;
    // Ends nested modal loops; the modal loop then exits the process.
    bool quitRequest = false;
    // The shown set of faces or the scene's meshes changed; read by the frame
    // step.
    bool sceneChanged = false;
    // Asks the per-frame scene step to recompute the bounding boxes of the
    // scene's cells.
    bool cellBoundsRefresh = false;
    // Set while the work is saved after an allocation failure or a crash:
    // the scene writer reads it and progress displays draw nothing.
    bool savingAfterCrash = false;
    // Set while a script applies a tool operation without dialogs: questions
    // take their default answer and the crash report builds no web page.
    bool unattended = false;
    // On when the program runs from the game store (the File and Help menus
    // then leave out the maker's own pages).
    bool gameStoreMode = false;
    // The simplified voxel import; some imports raise it for one call.
    bool simpleVoxelMode = false;
    // Imports for vertex painting are offered (set by the game store's voxel
    // reference import, then kept).
    bool vertexPaintImportEnabled = false;
};

AppFlags& Flags();

// True while a mouse button is held in the view (the buttons the frame step
// took from the input state this frame).
bool IsViewButtonHeld();

}  // namespace app
