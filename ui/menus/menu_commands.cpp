// Command bodies of the menu bar: the tools' menu commands with the program's
// undo and redo, the shading modes, full screen and the freeze and hide
// tools.
#include "ui/menus/menu_commands.h"
#include "ui/panels/texture_editor.h"

#include <string>

#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/winmain.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/exit_confirm.h"
#include "scene/draw/scene_draw.h"
#include "scene/file/undo_store.h"
#include "ui/commands/grid2d.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/menus.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/menus/room_commands.h"
#include "ui/commands/scene_panels.h"
#include "ui/commands/widget_state.h"
#include "voxel/tool/room_services.h"

namespace ui {

namespace {
constexpr int kProgramGroup = 255;
}

void AddToolMenuCommands(int group, TextMenu* menu) {
    if (!menu) return;
    for (int i = 0; i < paint::ToolCount(); ++i) {
        paint::BasicTool* tool = paint::ToolAt(i);
        if (!tool) continue;
        const int count = tool->GetMenuCommandCount();
        for (int j = 0; j < count; ++j) {
            if (tool->GetMenuCommandMenu(j) != group) continue;
            const char* rawHint = tool->GetMenuCommandHint(j);
            std::string hint = rawHint ? rawHint : "";
            if (!hint.empty() && hint[0] == '*') hint.erase(0, 1);
            if (hint.empty()) {
                menu->AddSeparator();
                continue;
            }
            TextWidget* item = menu->AddTextItem(tool->GetMenuCommandCaption(j), hint.c_str(), nullptr, true);
            if (!item) continue;
            int key = 0;
            bool shift = false, ctrl = false, alt = false;
            if (tool->GetMenuCommandHotKey(j, &key, &shift, &ctrl, &alt))
                SetDefaultHotKeyForWidget(item, key, shift, ctrl, alt);
            item->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &RunToolMenuCommand, i, j, group));
        }
    }
}

bool RunToolMenuCommand(int tool, int command, int group) {
    if (group == kProgramGroup) {
        paint::FreeFaceBufferCache();
        if (tool == 0)
            scene::UndoCommand();
        else if (tool == 1)
            scene::RedoCommand();
        return false;
    }
    if (tool < 0 || tool >= paint::ToolCount()) return false;
    paint::BasicTool* t = paint::ToolAt(tool);
    if (t && command >= 0 && command < t->GetMenuCommandCount()) t->RunMenuCommand(command);
    return false;
}

bool SetViewMode(int code) {
    if (code == 0) {
        // The texture editor on the colour channel.
        OpenTextureEditor(0);
    } else if (code >= 3 && code <= 8) {
        scene::SceneViewMode = code - 3;
        // The volumes are drawn again in the new view mode.
        GridChanged();
    } else if (code == 9) {
        Grid2D().shown = !Grid2D().shown;
    }
    return false;
}

bool ToggleFullscreen() {
    if (comms::cWinMain_IsFullScreen())
        comms::cWinMain_LeaveFullScreen();
    else
        comms::cWinMain_EnterFullScreen();
    return false;
}

bool ActivateFreezeOrCutTool(int which) {
    paint::ActivateToolByName(which == 0 ? "FreezeTool" : "CutFace");
    return false;
}

bool RequestScreenshotUploadCommand() {
    // Only the request: the upload runs at the end of this frame's drawing
    // (the frame step calls it), since the back buffer read from inside the
    // key handling would not hold the drawn interface yet.
    app::RequestScreenshotUpload();
    return false;
}

}  // namespace ui
