#include "paint/tool_hooks_install.h"

#include <string>

#include "app/frame_hooks.h"
#include "app/paintroom_hooks.h"
#include "paint/paint_hooks.h"
#include "paint/register_tools.h"
#include "paint/tool_registry.h"

namespace paint {

namespace {

// The tool the last requested-tool query named, so that entering it by name
// reaches that very tool.
BasicTool* g_requested = nullptr;

const char* RequestedToolName() {
    g_requested = RequestedTool();
    return g_requested ? g_requested->name.c_str() : nullptr;
}

void EnterToolByName(const char* name) {
    BasicTool* tool = g_requested && name && g_requested->name.c_str() == std::string(name) ? g_requested
                                                                                             : FindToolByName(name);
    g_requested = nullptr;
    EnterTool(tool);
}

void FillPenPanel() {
    paint_hooks::Table& h = paint_hooks::Get();
    if (h.penPanel && h.clearPanel) {
        if (comms::cWidget* panel = h.penPanel()) h.clearPanel(panel);
    }
    GetActiveTool()->BuildPenPanel();
}

void SetPenPanelParts(bool all) {
    paint_hooks::Table& h = paint_hooks::Get();
    if (!h.setPenPanelPart) return;
    BasicTool* tool = GetActiveTool();
    for (int row : {0, 1, 3}) h.setPenPanelPart(row, all || tool->UsesPenChannel(row));
    h.setPenPanelPart(4, all || tool->UsesStripsRow());
    h.setPenPanelPart(5, all || tool->UsesMaterialsRow());
}

bool ToolBoxCentre(float out[3]) {
    float box[6];
    if (!SceneFocusBox(box)) return false;
    for (int a = 0; a < 3; ++a) out[a] = (box[a] + box[a + 3]) * 0.5f;
    return true;
}

std::string ToolStatusText() {
    char line[512] = {0};
    GetActiveTool()->GetStatisticsLine(line, sizeof line);
    line[sizeof line - 1] = 0;
    return line;
}

}  // namespace

void InstallToolHooks() {
    app::frame_hooks::Table& frame = app::frame_hooks::Get();
    frame.registerTools = RegisterAllTools;
    frame.toolBoxCentre = ToolBoxCentre;
    frame.toolStatusText = ToolStatusText;

    app::paintroom_hooks::Table& room = app::paintroom_hooks::Get();
    room.activeToolDrawStep = [] { GetActiveTool()->RenderScene(); };
    room.backgroundToolsDrawOverlay = StaysActiveDrawOverlay;
    room.anyToolActive = AnyToolActive;
    room.removePenFrameWidgets = MarkTopBarToolWidgets;
    room.fillPenPanel = FillPenPanel;
    room.layoutPenPanel = LayoutPenPanel;
    room.requestedTool = RequestedToolName;
    room.activeToolName = [] { return GetActiveTool()->name.c_str(); };
    room.leaveActiveTool = [] { GetActiveTool()->OnDeactivate(); };
    room.enterTool = EnterToolByName;
    room.takeToolBoundingBox = [] { TakeFocusBox(GetActiveTool()); };
    room.fillToolOptionsPanel = [] { RebuildToolPanel(); };
    room.invertActive = IsInvertActive;
    room.toolHintKey = [] { return GetActiveTool()->GetWorkHintKey(); };
    room.toolTakesPenShapes = [] { return GetActiveTool()->KeepsSpecialPen(); };
    room.toolSetsPenPanelParts = [] { SetPenPanelParts(false); };
    room.enableAllPenPanelParts = [] { SetPenPanelParts(true); };
}

}  // namespace paint
