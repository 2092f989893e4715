/*
 * Keeps the rectangle tool's program-wide settings, swaps the stroke shape in and out around its
 * use, and publishes settings and buttons as reflected members. The constructor runs the member
 * block at the end of the file, which binds the settings by address, so an edit through a member
 * changes the global itself. Activation and deactivation form a pair that shares the saved shape
 * and pressure mode. Store and restore pass the tool to the common store functions.
 */
#include "paint/transform/rect_transform_tool.h"

#include <cmath>

#include "paint/fill/fill_members.h"
#include "paint/tools/store_files.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/panels/panels.h"

namespace paint {

float RectDepthMod = 1.0f, RectOpacityMod = 1.0f, RectSpecularMod = 1.0f;
bool RectEraseOldPosition = false;
bool RectCopyVisibleLayers = false;
bool RectIncludingLayer0 = true;
bool RectPasteMerged = false;

RectTransformTool::RectTransformTool() { RegisterMembers(); }

// The result is a bit mask to set against the mask each member was registered with. With 1, a
// member registered with 128 shares no bit (1 & 128 is 0), while -1 has all bits set and matches
// it. One render target with a grid is enough for -1.
int RectTransformTool::GetMemberMask() {
    if (!RectCopyVisibleLayers) return 1;
    const scene::PaintScene& s = scene::AppScene;
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (s.GetRenderTargetGrid(i)) return -1;
    return 1;
}

void RectTransformTool::OnActivate() {
    // A shape that is already set is left alone and savedShape stays -1, so a second activation
    // cannot overwrite the saved pressure mode.
    if (ShapeMode == 0) {
        savedShape = 0;
        savedPressMode = StrokeMode;
        StrokeMode = 0;
        // The rectangle (not the square): the region is as wide and high as
        // the drag.
        ShapeMode = kShapeRectangle;
    }
    active = 1;
}

void RectTransformTool::OnDeactivate() {
    // Here -1 means nothing was replaced. Resetting it after the restore keeps a repeated
    // deactivation from writing old modes over newer ones.
    if (savedShape != -1) {
        ShapeMode = savedShape;
        StrokeMode = savedPressMode;
        savedShape = -1;
    }
    active = 0;
}

ToolIcon RectTransformTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 48;
    return icon;
}

bool RectTransformTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "TRANSFORM_TOOL", this);
}

void RectTransformTool::BuildPenPanel() {
    for (int channel = 0; channel < 3; ++channel) ui::AddChannelToggle(channel);
}

void RectTransformTool::GetStoreKind(_str* kind, _str* extension) {
    // Either pointer may be null when the caller wants just one of the two texts.
    if (kind) kind->Set("Rect");
    if (extension) extension->Set("rect");
}

void RectTransformTool::StoreRect() { StoreToolData(this); }
void RectTransformTool::RestoreRect() { RestoreToolData(this); }

RectTransformTool& GetRectTransformTool() {
    static RectTransformTool* tool = new RectTransformTool();  // lives until exit, like every tool
    return *tool;
}

void NormalizeInPlace(float& x, float& y) {
    const float length = std::sqrt(x * x + y * y);
    // Both divisions hang on the test, so a zero vector stays as it is. For (3, 4) the length is 5
    // and the result (0.6, 0.8).
    if (length > 0) x /= length, y /= length;
}

}  // namespace paint

using namespace paint;

namespace {

template <class H>
void RectShared(RectTransformTool* tool, void* value, const char* name, void* extra, int mask) {
    BaseClass* handler = GetTypeHandler<H>();
    fillreg::NextFlags(true);
    tool->RegisterMember(tool, handler, value, name, extra, tool->GetClassName(), 0, mask);
}

void RectCommand(RectTransformTool* tool, const char* name, void (RectTransformTool::*f)()) {
    // When Make yields null, no button is registered and the flags stay untouched.
    if (auto* command = _method<RectTransformTool>::Make(f)) {
        fillreg::NextFlags(false);
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
    }
}

}  // namespace

QUIL_MEMBERS(paint::RectTransformTool)
fillreg::PrepareHandlers();
RectShared<CtrlFSlider>(this, &RectDepthMod, "DepthMod", fillreg::Range(0, 2, 1), -1);
RectShared<CtrlFSlider>(this, &RectOpacityMod, "OpacityMod", fillreg::Range(0, 2, 1), -1);
RectShared<CtrlFSlider>(this, &RectSpecularMod, "SpecularMod", fillreg::Range(0, 2, 1), -1);
RectShared<_bool>(this, &RectEraseOldPosition, "EraseOldPosition", nullptr, -1);
RectShared<_bool>(this, &RectCopyVisibleLayers, "CopyVisibleLayers", nullptr, -1);
RectShared<_bool>(this, &RectIncludingLayer0, "IncludingLayer0", nullptr, 128);
RectShared<_bool>(this, &RectPasteMerged, "PasteMerged", nullptr, -1);
fillreg::NextFlags(false);
::RegisterMember<Delimiter>(this, &separator, "3");
RectCommand(this, "ToPSD", &RectTransformTool::ToPSD);
RectCommand(this, "FromPSD", &RectTransformTool::FromPSD);
RectCommand(this, "EditPSD", &RectTransformTool::EditPSD);
fillreg::NextFlags(false);
::RegisterMember<Delimiter>(this, &separator, "2");
RectCommand(this, "STORE_RECT", &RectTransformTool::StoreRect);
RectCommand(this, "RESTORE_RECT", &RectTransformTool::RestoreRect);
// The stored rectangles' pick carries the type text every tool's recent-store
// pick carries.
{
    BaseClass* handler = GetTypeHandler<_index>();
    fillreg::NextFlags(true);
    // The enumerator is looked up by "Rect", the same text GetStoreKind reports as the kind;
    // change both together.
    RegisterMember(this, handler, &RecentStoreFilePick(), "", EnumeratorRegistry::GetOrCreate("Rect"), "CURR_STORE_IDX",
                   0, -1);
}
QUIL_MEMBERS_END
