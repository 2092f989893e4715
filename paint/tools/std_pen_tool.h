#pragma once
// StdPenTool: the standard pen of the paint room. It also owns the list of
// camera shortcuts (saved views) that the navigation commands add and step
// through and that the scene file keeps in the chunk "CMSC".

#include <cstdint>

#include "ClassEngine/containers.h"
#include "paint/tools/basic_tool.h"
#include "scene/picks/camera_shortcut.h"

class BinStream;

namespace paint {

class StdPenTool : public BasicTool {
    QUIL_REFLECTED(StdPenTool)
public:
    StdPenTool() = default;

    bool active = false;
    // Strokes paint through the additive modificator (the airbrush).
    bool surfaceMode = false;
    // A frame whose pointer stands where it stood the frame before paints
    // nothing.
    bool onlyWhileMoving = false;
    // Set for the airbrush; the pen itself never reads it.
    bool extraFlag = false;

    float GetOrderKey() override { return 0.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    // A cleared scene drops the camera shortcuts.
    void ResetState() override;
    const char* GetHintKey() override { return "PENOP_DRAW"; }
    const char* GetWorkHintKey() override { return ""; }
    const char* GetNameKey() override { return "PENOP_DRAW"; }
    ToolIcon GetIcon() override;
    // The pen step of the frame: the chosen modificator once and once per
    // mirror combination of the symmetry switches.
    void ProcessInput() override;
    // One dab of a finished stroke shape over the screen rectangle.
    void DoDab(float x, float y, float width, float height) override;
    // With "UseFillParams" on, the fill tool's parameters ("ADD_PARAMS").
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    bool AllowsInvert() override { return true; }
    bool ShowsPatternInCursor() override { return true; }
    bool ShowsPenPreview() override { return true; }
    bool ShowsMaskOpacityInCursor() override { return true; }
    bool UsesColourDependence() override { return true; }
    // Every row, or only the colour row while a colour operation runs.
    bool UsesPenChannel(int row) override;
    bool UsesGenericStroke() override { return false; }
    // A spot pen, or spot painting chosen as the stroke mode.
    bool SpotPenFlag() override;
    // 0.05 of the radius for spot pens, else 0.33.
    float GetDabSpacing() override;
    // "CMSC": a 32-bit length n, then n bytes: the shortcut list's XML text
    // and its terminating zero.
    uint32_t GetSceneChunkTag() override;
    void WriteSceneChunk(BinStream* stream) override;
    // Empties the list and loads it from the chunk's text; text that is cut
    // off or is not the list's XML leaves the list empty, with a log line.
    void ReadSceneChunk(BinStream* stream) override;
};

// The airbrush: the standard pen painting through the additive modificator,
// only while the pointer moves. It keeps the pen's class name and members.
class AirbrushTool : public StdPenTool {
public:
    AirbrushTool();
    bool airbrushActive = false;

    float GetOrderKey() override { return 1.0f; }
    bool IsActive() override { return airbrushActive; }
    void OnActivate() override { airbrushActive = true; }
    void OnDeactivate() override { airbrushActive = false; }
    const char* GetHintKey() override { return "PENOP_ADD"; }
    const char* GetNameKey() override { return "PENOP_ADD"; }
    ToolIcon GetIcon() override;
    // The shortcuts belong to the standard pen alone.
    void ResetState() override {}
    uint32_t GetSceneChunkTag() override { return 0; }
    void WriteSceneChunk(BinStream*) override {}
    void ReadSceneChunk(BinStream*) override {}
};

// The four-character tag of the camera shortcuts' scene chunk.
constexpr uint32_t kCameraShortcutTag = uint32_t('C') << 24 | uint32_t('M') << 16 | uint32_t('S') << 8 | 'C';

// The camera shortcuts and the index of the current one (0 when empty).
extern ClassArray<scene::CameraShortcut> CameraShortcuts;
extern int CurrentCameraShortcut;

// Stores the current view as a new shortcut after the current one (the
// first when the list is empty), which becomes current; it takes the first
// pen preset of the presets list. Shows "ADD_CAM_SHORTCUT_MSG" for a second.
// Returns the new count - 1.
int AddCameraShortcut();
// Deletes shortcut i (-1: the current one) with the hint
// "DEL_CAM_SHORTCUT_MSG"; an index outside the list does nothing.
void DeleteCameraShortcut(int i);
// Makes shortcut (count + i) mod count current (i added to the current index
// when relative), takes its view and applies its preset; 0 for an empty list.
int GoToCameraShortcut(int i, bool relative);

// The pen preview of the two preview stroke modes (6 and 11): the preview
// pass is redone once it has started; 0 in other modes.
int RefreshStrokePreview();
// Set once the preview of the current press has started; cleared by a frame
// without the left button.
extern bool StrokePreviewStarted;
// The colour operation tool's shader index (0: plain painting).
extern int CurrentColorShader;

// The symmetry passes of the pen tools: op for every mirror combination of
// the symmetry switches but the plain one, each inside its mirror pass
// (X outermost, Z innermost). Returns how many passes ran.
int ForEachSymmetryPass(void (*op)(void*), void* context);
// Whether the pen tools paint in this frame: the pen is down over the paint
// model and the interface does not hold the input.
bool PenToolPaintsNow();
// Whether the pen's mirror passes follow its dab: not while a reference
// picture takes the strokes, nor while the pen is over the texture view.
bool PenMirrorsItsDab();
// The stroke-mode test of the pen tools' dab-list passes: none of the line,
// curve, preview, source-polygon and move-preview modes.
bool PenToolDabListMode();


// The one instance, registered as "StdPen" at start-up.
StdPenTool& GetStdPenTool();
AirbrushTool& GetAirbrushTool();

}  // namespace paint
