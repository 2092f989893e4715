#pragma once
// Calls of the start-up and the frame step into subsystems that sit above the
// application services or are wired in later: the engine settings record, the
// tool framework, the themes, the viewport widget kit, the options and their
// files, the scene and its undo store, the paint model, the pens and the stroke
// engine, the menus and the command callbacks. The program fills the slots as
// those services exist; an empty slot takes the path its forwarder names (the
// same path as when the service has nothing to do).

#include <cstdint>
#include <string>

namespace app::frame_hooks {

struct Table {
    // --- start-up ---
    // Registers the engine's member types, registers and creates the engine
    // settings record bound to "Xmls/Settings.xml" and adds it to widget layer 4.
    void (*createEngineSettings)() = nullptr;
    // Engine settings read by the frame.
    bool (*showGrid)() = nullptr;
    bool (*wireframe)() = nullptr;
    // Splash window of the start-up: create (false when it could not) and
    // destroy.
    bool (*createSplash)() = nullptr;
    void (*destroySplash)() = nullptr;
    // Registers every tool and tool module.
    void (*registerTools)() = nullptr;
    // Creates the two widget themes when they do not exist yet.
    void (*createThemes)() = nullptr;
    // Creates the input bridge widget (layer 1) and the drawing bridge widget
    // (layer 4) of the viewport widget kit.
    void (*createViewportBridges)() = nullptr;
    // Brings the custom surface shaders up to date.
    void (*upgradeCustomShaders)() = nullptr;
    // The exit query: true when the close is cancelled or deferred.
    bool (*queryExit)() = nullptr;
    // Saves the option files; the three optional sections.
    void (*saveAllOptions)(bool dockLayout, bool presets, bool hotKeys) = nullptr;

    // --- frame ---
    void (*globalProcessWidgets)() = nullptr;
    // The background over the work viewport (x, y, width, height).
    void (*renderBackground)(const float workViewport[4], float second) = nullptr;
    // Computes the work viewport (x, y, width, height); false when unknown.
    bool (*setupViewport)(float workViewport[4]) = nullptr;
    void (*processNavigation)() = nullptr;

    // --- frame step, housekeeping ---
    // Runs the pending per-frame requests of the subsystems above (morph
    // render, curve parameter keys, voxel state query, smoothing clamp, model
    // upload countdown, camera transition, area-mode pointer test, popup list,
    // pen-shape switch, bridge import file, dock layout keys).
    void (*housekeeping)() = nullptr;
    // Centre of the work viewport for the projection offset; false when none.
    bool (*workViewport)(float out[4]) = nullptr;
    // First-frame set-up of the subsystems above, in this order after the 3D
    // mouse is connected. Each absent step is skipped (its subsystem has
    // nothing to set up).
    void (*registerSliderMemberTypes)() = nullptr;
    // Loads the colour swatches of the named swatch file.
    void (*loadColorSwatches)(const char* file) = nullptr;
    void (*registerUndoMakers)() = nullptr;
    // Empties the paint model and sets its render size.
    void (*clearPaintModel)(int width, int height) = nullptr;
    // Loads the default pen pattern image and resets both pattern transforms
    // to its size.
    void (*loadPenPattern)(const char* file) = nullptr;
    // Creates the interface root and the hint root of the viewport widget kit
    // at the client rectangle (x, y, width, height of 1e8).
    void (*createWidgetRoots)(const float rect[4]) = nullptr;
    // Creates the scene input widget in widget layer 0.
    void (*createSceneWidget)() = nullptr;
    // Builds the whole interface and adds the interface root to the roots.
    void (*buildInterface)() = nullptr;
    // Offers to load or delete the backup left by a crash.
    void (*offerCrashBackup)() = nullptr;
    // True when the main dock space of the interface exists. Absent: no
    // interface, the step ends after the first frame set-up.
    bool (*hasMainDockSpace)() = nullptr;
    // The open scene file's path, the paint model's file name, the modified
    // flag.
    std::string (*sceneFilePath)() = nullptr;
    std::string (*paintModelName)() = nullptr;
    bool (*sceneModified)() = nullptr;
    // Window title text (the platform passes it on only when it changed).
    void (*setWindowTitle)(const char* text) = nullptr;
    // The interface option that the options dialog may change.
    int (*interfaceOption)() = nullptr;
    // Interface rebuild (with the active tool activated again), and the GPU
    // side of the paint model.
    void (*rebuildInterface)() = nullptr;
    void (*rebuildGpuSide)() = nullptr;
    // Room change watch, external edit watch.
    void (*afterDockCheck)() = nullptr;
    // Primary paint colour.
    void (*setPrimaryColor)(const float rgba[4]) = nullptr;

    // --- frame step, paint scene work ---
    // Pivot candidate under the cursor and the tool-box centre; false when none.
    bool (*cursorHitPoint)(float out[3]) = nullptr;
    bool (*toolBoxCentre)(float out[3]) = nullptr;
    void (*setOrbitCentre)(const float p[3]) = nullptr;

    // --- end of the step ---
    // Vertices in the paint model.
    bool (*paintModelHasVertices)() = nullptr;
    // Writes the scene; false when the write failed.
    bool (*saveSceneFile)(const char* path) = nullptr;
    // Moves a file onto another (the command layer's move).
    bool (*moveFile)(const char* source, const char* target) = nullptr;
    // Text drawing of the render facade: position, colour, text; and a flush.
    void (*drawText)(float x, float y, uint32_t argb, const char* text) = nullptr;
    void (*fillRect)(float x, float y, float w, float h, uint32_t argb) = nullptr;
    int (*textWidth)(const char* text) = nullptr;
    void (*flush)() = nullptr;
    // End of the step after the autosave: 3D mouse, panels, projection mode,
    // area operation, overlays, command line, scissor, pressure graph, room
    // page, radius scale.
    void (*endOfStep)() = nullptr;
    // Offers the drop event to the widgets under (x, y), top-most first; true
    // when one took it.
    bool (*deliverDrop)(const char* file, float x, float y, int eventKind) = nullptr;
    // One undo step (with the boolean-failure message first).
    void (*undoStep)() = nullptr;

    // --- status line ---
    // Options read by the status line.
    bool (*showCurrentPointPos)() = nullptr;
    uint32_t (*interfaceColor1)() = nullptr;
    uint32_t (*fontColor1)() = nullptr;
    // The paint model's pick: valid, face, mapped face number, point / scale.
    bool (*pickInfo)(int* face, int* mappedFace, float point[3]) = nullptr;
    // Segment start when a segment stroke mode is on.
    bool (*segmentStart)(float out[3]) = nullptr;
    // The active tool's status text, appended to the main line.
    std::string (*toolStatusText)() = nullptr;
    // The length formatter of the measuring tools.
    std::string (*formatLength)(float value, int slot) = nullptr;
    // Viewing direction of the current camera; the work area rectangle.
    bool (*viewDirection)(float out[3]) = nullptr;
    bool (*workArea)(float out[4]) = nullptr;
    // Localized text of a key; interface text encoding mode.
    const char* (*localizedText)(const char* key) = nullptr;
    int (*textEncodingMode)() = nullptr;

    // --- idle throttle ---
    // A drag of the widget kit in progress; a camera transition running or
    // ended within the last 500 ms. Absent: none.
    bool (*isDragging)() = nullptr;
    bool (*cameraTransitionRecent)() = nullptr;
    // The 20 ms pause of an idle frame. Absent: the thread sleeps.
    void (*idleSleep)() = nullptr;

    // --- paint model cursor pick ---
    // Runs the paint model's pick of the point under the pointer for this
    // frame; its result is then read through cursorHitPoint and pickInfo.
    // Absent: no paint model, no hit.
    void (*pickAtCursor)() = nullptr;
};

Table& Get();

}  // namespace app::frame_hooks
