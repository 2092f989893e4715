#pragma once
// Calls of the paint-room stretch of the frame step into the parts above the
// application services: the paint model, the tool framework and its registry,
// the pens and pen shapes, the stroke engine, the layers, the pen panel and
// the other panels of the interface, the viewport widget kit, the theme skin
// and the options. The program fills the slots as those parts exist; tests fill
// them with recording fakes. Each empty slot takes the path written beside it,
// the same path as when that part has nothing to do (no tool active, no pen
// shape current, option off, no paint model).

#include <cstdint>

namespace app::paintroom_hooks {

struct Table {
    // --- scene refresh and tool drawing ---
    // Sets the interface root widget's rectangle (x0, y0, x1, y1). Absent:
    // nothing.
    void (*setInterfaceRootRect)(const float rect[4]) = nullptr;
    // Updates the paint model's dirty faces for all render targets and
    // refreshes its render-mesh table. Absent: no paint model, nothing.
    void (*refreshPaintModel)() = nullptr;
    // A pen shape is current. Absent: none.
    bool (*penShapeCurrent)() = nullptr;
    // The current pen shape's per-frame hook. Absent: nothing.
    void (*penShapeFrame)() = nullptr;
    // A modal dialog with a live preview is open. Absent: none.
    bool (*modalPreviewOpen)() = nullptr;
    // Draws the model with the preview of the material or mask being adjusted
    // (during the adjustment and 1500 ms after); true when it drew. Absent:
    // false.
    bool (*drawAdjustPreview)() = nullptr;
    // The active tool's per-frame draw step. Absent: nothing.
    void (*activeToolDrawStep)() = nullptr;
    // The overlay drawing hook of every background tool. Absent: nothing.
    void (*backgroundToolsDrawOverlay)() = nullptr;
    // Draws a skin element of the theme over (x, y, width, height) with the
    // texture rectangle (u0, v0, u1, v1). Absent: nothing drawn.
    void (*drawSkinElement)(const float rect[4], int element, const float uv[4]) = nullptr;
    // A registered tool is active (not the stand-in default tool). Absent:
    // none.
    bool (*anyToolActive)() = nullptr;
    // The current room number. Absent: 0.
    int (*currentRoom)() = nullptr;
    // Removes the pen frame's widgets from the first that is not a text label
    // on. Absent: nothing.
    void (*removePenFrameWidgets)() = nullptr;
    // Clears the pen panel (children marked for the dead-widget sweep) and
    // lets the active tool fill it. Absent: nothing.
    void (*fillPenPanel)() = nullptr;
    // Lays the pen panel out across the work area. Absent: nothing.
    void (*layoutPenPanel)() = nullptr;
    // Makes the paint model the stroke code's current paint model. Absent:
    // nothing.
    void (*setStrokePaintModel)() = nullptr;

    // --- cursor ---
    // The current layer exists and is hidden; the face under the cursor is
    // hidden. Absent: false.
    bool (*currentLayerHidden)() = nullptr;
    bool (*cursorFaceHidden)() = nullptr;
    // Hands the cursor kind to the widget kit's cursor widget. Absent: the
    // kind is only kept in the state.
    void (*setCursorKind)(int kind) = nullptr;

    // --- held keys and texture filtering ---
    // One step of the held-key pen adjustment. Absent: nothing.
    void (*heldKeyPenAdjust)() = nullptr;
    // Render targets of the paint model and the three texture handles of
    // target i (-1 for none). Absent: no render targets.
    int (*renderTargetCount)() = nullptr;
    void (*renderTargetTextures)(int index, int out[3]) = nullptr;

    // --- shift smoothing and the radius/depth link ---
    // The straight-line lock of the cursor pick is armed. Absent: false.
    bool (*straightLineLockArmed)() = nullptr;
    // The lock toggle beside the pen depth slider. Absent: off.
    bool (*depthLinkOn)() = nullptr;

    // --- tool switching ---
    // Name of the tool a command asked to activate; null or empty for none.
    // Absent: none.
    const char* (*requestedTool)() = nullptr;
    // Name of the active tool. Absent: empty.
    const char* (*activeToolName)() = nullptr;
    // Hides and removes a widget of the interface by name. Absent: nothing.
    void (*hideAndRemoveWidget)(const char* name) = nullptr;
    // Stores the pen settings into the tool's preset and saves its file;
    // applies the tool's preset to the pen settings. Absent: nothing.
    void (*storeToolPreset)(const char* tool) = nullptr;
    void (*applyToolPreset)(const char* tool) = nullptr;
    // Clears the pen's five pressure-curve switches. Absent: nothing.
    void (*clearPressureCurveSwitches)() = nullptr;
    // The active tool's leave hook. Absent: nothing.
    void (*leaveActiveTool)() = nullptr;
    // Makes the named tool active, counts the activation and calls its enter
    // hook. Absent: nothing.
    void (*enterTool)(const char* tool) = nullptr;
    // Takes the active tool's bounding box (pivot type 3). Absent: nothing.
    void (*takeToolBoundingBox)() = nullptr;
    // Clears the tool options panel and lets the active tool fill it. Absent:
    // nothing.
    void (*fillToolOptionsPanel)() = nullptr;
    // Area operation mode (0 none) and stroke mode of the stroke engine.
    // Absent: 0, and setting does nothing.
    int (*areaOperationMode)() = nullptr;
    void (*setAreaOperationMode)(int mode) = nullptr;
    int (*strokeMode)() = nullptr;
    void (*setStrokeMode)(int mode) = nullptr;

    // --- input snapshot ---
    // The invert modifier applies to the active tool. Absent: false.
    bool (*invertActive)() = nullptr;
    // Resets the click counter of the segment stroke modes. Absent: nothing.
    void (*resetSegmentClicks)() = nullptr;
    // Switches every render target's texel store to the current paint layer
    // where it is not current. Absent: nothing.
    void (*syncTexelStoreLayers)() = nullptr;

    // --- paint colour ---
    // The current pen shape allows colour changes during a stroke. Absent:
    // false.
    bool (*penAllowsColorChange)() = nullptr;
    // The stroke engine's first and second distance; false when unknown.
    // Absent: false (colour mode 3 keeps the colours).
    bool (*strokeDistances)(float* first, float* second) = nullptr;

    // --- hints and pen panel parts ---
    // Face count of the paint model; a voxel volume exists. Absent: 0, none.
    int (*paintModelFaceCount)() = nullptr;
    bool (*voxelVolumeExists)() = nullptr;
    // One of the pen's three material slots is active. Absent: false.
    bool (*penMaterialSlotActive)() = nullptr;
    // Sets the hint root widget's text to a language key. Absent: nothing.
    void (*setHint)(const char* key) = nullptr;
    // The active tool's hint key (null or empty for none). Absent: none.
    const char* (*toolHintKey)() = nullptr;
    // The active tool takes pen shapes. Absent: true.
    bool (*toolTakesPenShapes)() = nullptr;
    // A pen shape reset is requested. Absent: false.
    bool (*penShapeResetRequested)() = nullptr;
    // The current pen shape leaves, the pending shape list is freed, the
    // request cleared and the first shape of the list enters. Absent:
    // nothing.
    void (*resetPenShape)() = nullptr;
    // Pen panel parts 0, 1, 3, 4 and 5: the active tool decides, or all
    // enabled. Absent: nothing.
    void (*toolSetsPenPanelParts)() = nullptr;
    void (*enableAllPenPanelParts)() = nullptr;

    // --- end of the stretch ---
    // Updates the material and mask adjustment state and its panel. Absent:
    // nothing.
    void (*updateMaterialMaskAdjust)() = nullptr;
    // Clears the segment stroke's pending points and its carried dab value.
    // Absent: nothing.
    void (*clearSegmentPending)() = nullptr;
};

Table& Get();

}  // namespace app::paintroom_hooks
