#pragma once
// RectTransformTool moves, scales and rotates a rectangular region of the
// painted image and exchanges the region with an external image editor
// through a PSD file. Its settings are program-wide values.

#include <cstdint>

#include "ClassEngine/members.h"
#include "paint/tools/basic_tool.h"

namespace paint {

extern float RectDepthMod, RectOpacityMod, RectSpecularMod;  // 0 .. 2, 1 at start
extern bool RectEraseOldPosition;
extern bool RectCopyVisibleLayers;
extern bool RectIncludingLayer0;  // true at start; listed only with visible layers copied
extern bool RectPasteMerged;

// The region's capture, handles and PSD exchange. Not built yet
// (paint/pending.cpp): nothing captured, no handle under the pointer,
// nothing exchanged.
void ClearCapturedRegion();
bool RectHandleUnderPointer();
void RectRegionToPsd();
void RectRegionFromPsd();
void RectRegionEditPsd();

class RectTransformTool : public BasicTool {
    QUIL_REFLECTED(RectTransformTool)
public:
    RectTransformTool();

    int active = 0;
    // The stroke shape and pressure mode the activation replaced; -1 while
    // it replaced none.
    int savedShape = -1, savedPressMode = 0;

    // All members while a render target has a texel grid and visible layers
    // are copied, else 1.
    int GetMemberMask() override;
    float GetOrderKey() override { return 5.5f; }
    bool IsActive() override { return active != 0; }
    // Without a stroke shape the pen bar switches to the rectangle (shape 1,
    // the first pressure mode) while the tool is current.
    void OnActivate() override;
    void OnDeactivate() override;
    void ResetState() override { ClearCapturedRegion(); }
    const char* GetNameKey() override { return "TRANSFORM_TOOL"; }
    const char* GetHintKey() override { return "TRANSFORM_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "TRANSFORM_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    void GetStoreKind(_str* kind, _str* extension) override;
    bool IsPointerOverHandle() override { return RectHandleUnderPointer(); }

    void ToPSD() { RectRegionToPsd(); }
    void FromPSD() { RectRegionFromPsd(); }
    void EditPSD() { RectRegionEditPsd(); }
    void StoreRect();
    void RestoreRect();
};

RectTransformTool& GetRectTransformTool();

// (x, y) divided by its length when that is above 0.
void NormalizeInPlace(float& x, float& y);

}  // namespace paint
