/*
 * Answers the questions that the frame step, input and panels put to the tool framework, mostly by
 * fetching the active tool anew and forwarding to its hooks. Activation by name takes two calls:
 * RequestedToolName remembers the tool it names, and EnterToolByName uses up that memory. Input
 * events go either to the active tool or, through OfferInputToBackground, to a pending pick and
 * the background tools. Nothing is cached about the active tool, so an answer holds only until the
 * next switch.
 */
#include "paint/tools/frame_tools.h"

#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/tool_input.h"
#include "ui/panels/panels.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

namespace {

// The tool the last requested-tool query named, so that entering it by name
// reaches that very tool.
BasicTool* g_requested = nullptr;

}  // namespace

// The result points into the tool's own name string, so it is good only while that tool lives and
// its name stays unchanged.
const char* RequestedToolName() {
    g_requested = RequestedTool();
    return g_requested ? g_requested->name.c_str() : nullptr;
}

void EnterToolByName(const char* name) {
    // The remembered tool counts only if its name has the same text as the one asked for; the
    // std::string makes this a comparison of characters, not of pointers. This matters when two
    // tools share a name, where a lookup alone could reach the other one.
    BasicTool* tool = g_requested && name && g_requested->name.c_str() == std::string(name) ? g_requested
                                                                                             : FindToolByName(name);
    // Cleared so that the memory serves one switch; a later call without a new query goes through
    // the name lookup.
    g_requested = nullptr;
    EnterTool(tool);
}

void ToolsOnAppExit() {
    for (int i = 0; i < ToolCount(); ++i)
        if (BasicTool* tool = ToolAt(i)) tool->OnExit();
}

void EndToolStroke() {
    // The stroke's changes become its undo step now; without a placed dab
    // nothing was painted.
    if (Stroke.Pick) EndStroke();
    // With Pick null a second call in a row ends nothing, so callers need not check whether a
    // stroke is running.
    Stroke.Pick = nullptr;
}

void FillPenPanel() {
    if (ui::BaseWidget* panel = ui::PenPanel) ui::ClearPanel(panel);
    GetActiveTool()->BuildPenPanel();
}

bool PenPanelPartEnabled(int part, bool all) {
    if (all) return true;
    BasicTool* tool = GetActiveTool();
    if (part == 4) return tool->UsesStripsRow();
    if (part == 5) return tool->UsesMaterialsRow();
    return tool->UsesPenChannel(part);
}

void SetPenPanelParts(bool all) {
    // Part 2 is left out on purpose of this list, so its state in the panel is not touched here.
    for (int part : {0, 1, 3, 4, 5}) ui::SetPenPanelPart(part, PenPanelPartEnabled(part, all));
}

bool ToolBoxCentre(float out[3]) {
    float box[6];
    if (!SceneFocusBox(box)) return false;
    // The box is two opposite corners, three coordinates each: 2 and 6 on one axis give 4. When
    // there is no box, out keeps its old contents.
    for (int a = 0; a < 3; ++a) out[a] = (box[a] + box[a + 3]) * 0.5f;
    return true;
}

std::string ToolStatusText() {
    char line[512] = {0};
    GetActiveTool()->GetStatisticsLine(line, sizeof line);
    // The last byte is forced to zero so that a hook filling the whole buffer still leaves a
    // terminated string, at most 511 characters long.
    line[sizeof line - 1] = 0;
    return line;
}

void ToolStrokeSwitches(bool out[4]) {
    BasicTool* tool = GetActiveTool();
    out[0] = tool->ShowsPatternInCursor();
    out[1] = tool->ShowsPenPreview();
    out[2] = tool->ShowsMaskOpacityInCursor();
    out[3] = tool->ShowsDepthProfileInCursor();
}

void ToolPanelShapes(int out[3]) {
    BasicTool* tool = GetActiveTool();
    out[0] = tool->GetPenPanelState();
    out[1] = tool->GetMenuState();
    out[2] = tool->GetOptionsPanelState();
}

bool PressureChangesRadius() {
    BasicTool* tool = GetActiveTool();
    // A voxel brush may ask for it itself, whatever the pen bar's switch says.
    const bool asked = ui::AllowRadiusVariation || voxel::ExtensionVariesRadius();
    // Both hooks can only refuse: a tool cannot turn the variation on when neither the switch nor
    // the voxel brush asks for it.
    return asked && !tool->LocksRadiusVariation() && !tool->IsRadiusFixed();
}

bool ActiveToolQuery(scene::ToolQuery query) {
    BasicTool* tool = GetActiveTool();
    switch (query) {
    case scene::ToolQuery::OwnsShiftKey:
        return tool->IgnoresShiftConstraint();
    case scene::ToolQuery::ShiftStartsDrag:
        return tool->ShiftPressConstrains();
    case scene::ToolQuery::EditsVertices:
        return tool->EditsVertices();
    }
    return false;
}

bool ActiveToolInput(scene::ToolInput event) {
    BasicTool* tool = GetActiveTool();
    using scene::ToolInput;
    switch (event) {
    case ToolInput::LeftDown: return tool->OnLeftButtonDown();
    case ToolInput::LeftUp: return tool->OnLeftButtonUp();
    case ToolInput::RightDown: return tool->OnRightButtonDown();
    case ToolInput::RightUp: return tool->OnRightButtonUp();
    case ToolInput::MiddleDown: return tool->OnMiddleButtonDown();
    case ToolInput::MiddleUp: return tool->OnMiddleButtonUp();
    case ToolInput::PointerMove: return tool->OnMouseMove();
    case ToolInput::LeftDoubleClick: return tool->OnLeftDoubleClick();
    case ToolInput::RightDoubleClick: return tool->OnRightDoubleClick();
    case ToolInput::MiddleDoubleClick: return tool->OnMiddleDoubleClick();
    }
    return false;
}

bool OfferInputToBackground(scene::ToolInput event) {
    using scene::ToolInput;
    switch (event) {
    case ToolInput::LeftDown: {
        // The pick is given the point of the current pen hit, so PenHit has to be up to date
        // before the press is offered.
        const comms::cVec3& p = scene::AppScene.PenHit.Point;
        const float point[3] = {p.x, p.y, p.z};
        // A pick that takes the press ends the evaluation, and the background tools do not see
        // that press.
        return TakePendingPointPick(point) || StaysActiveLeftButtonDown();
    }
    case ToolInput::LeftUp: return StaysActiveLeftButtonUp();
    case ToolInput::RightDown: return StaysActiveRightButtonDown();
    case ToolInput::RightUp: return StaysActiveRightButtonUp();
    case ToolInput::MiddleDown: return StaysActiveMiddleButtonDown();
    case ToolInput::MiddleUp: return StaysActiveMiddleButtonUp();
    case ToolInput::PointerMove: return StaysActiveMouseMove();
    default: return false;  // double clicks go to the current tool only
    }
}

}  // namespace paint
