// Pattern transform buttons, the symmetry choice, option-bar placement and
// the voxel extensions of mode-list entries.
#include "ui/commands/shared_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ClassEngine/baseclass.h"
#include "app/startup/app_main.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/basic_tool.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/widget_tree.h"
#include "ui/commands/widget_state.h"
#include "ui/menus/menu_commands.h"
#include "voxel/settings/extension.h"

namespace ui {

bool MaterialExtraOptionsOpen = false;

namespace {

// Read at each button press, so one button edits transform 0 or 1 depending on whether the extra
// options are open at that moment.
int CurrentPatternTransform() { return MaterialExtraOptionsOpen ? 1 : 0; }

// The test both placement routines share: a hidden or dead child takes no room on the bar, even
// while it is still in Children.
bool Live(const BaseWidget* w) { return w && w->IsVisible() && !w->Dead; }

}  // namespace

bool ResetPatternTransform() {
    paint::ResetPenPatternTransform(CurrentPatternTransform());
    return true;
}

bool FlipPatternX() {
    paint::ScalePenPatternTransform(CurrentPatternTransform(), -1, 1);
    return true;
}

bool FlipPatternY() {
    paint::ScalePenPatternTransform(CurrentPatternTransform(), 1, -1);
    return true;
}

// Choices 0 to 3 are stored as the mode itself and 5 is stored as -1. Choice 4 moves the centre
// and keeps the mode. Any other value changes neither, but the mask, the grid and the box are
// still refreshed.
bool SetSymmetry(int choice) {
    if (choice >= 0 && choice <= 3)
        paint::SymmetryMode = choice;
    else if (choice == 5)
        paint::SymmetryMode = -1;
    else if (choice == 4)
        paint::SymmetryCentre = paint::SymmetryDefaultCentre;
    // The mirror mask at once, as the frame step keeps it: a stroke begun in
    // this frame already mirrors on the new choice.
    paint::SymmetryFlags = app::SymmetryMask(paint::SymmetryMode, paint::SymmetryFlags);
    // The plane of the new choice in the voxel view, which draws only when asked.
    GridChanged();
    // With no active tool the symmetry box keeps its previous value.
    if (paint::AnyToolActive()) paint::GetActiveTool()->GetFocusBounds(paint::SymmetryBox);
    return false;
}

// Adds widths and ignores positions, so gaps between items are not counted. Items of width 30 at X
// 0 and width 40 at X 50 give 70 here and 90 from GetBarNextX.
float GetToolBarNextX(const BaseWidget* bar) {
    float x = 0;
    if (bar)
        for (const BaseWidget* c : bar->Children)
            if (Live(c)) x += c->Width;
    return x;
}

// The order of the children does not matter. The search starts at 0, so an empty bar, a null bar
// or items lying wholly left of 0 give 0.
float GetBarNextX(const BaseWidget* bar) {
    float x = 0;
    if (bar)
        for (const BaseWidget* c : bar->Children)
            if (Live(c)) x = std::max(x, c->X + c->Width);
    return x;
}

// Goes from the entry to its name and from the name to the extension, because the list is matched
// by text alone. When two extensions show the same name, the first in registration order is
// returned.
voxel::VoxelExtension* FindExtensionForModeEntry(int tool, bool second, int entry) {
    paint::BasicTool* owner = paint::ToolAt(tool);
    Enumerator* list = owner ? (second ? owner->GetModeListAgain() : owner->GetModeList()) : nullptr;
    if (!list || entry < 0 || entry >= list->GetCount()) return nullptr;
    const char* name = list->GetName(entry);
    if (!name) return nullptr;
    for (int i = 0; i < voxel::VoxelExtensionCount(); ++i) {
        voxel::VoxelExtension* e = voxel::VoxelExtensionAt(i);
        if (!e) continue;
        const char* own = voxel::VoxelExtensionNameString(e);
        // An own name replaces the built-in one for the match, so a renamed extension is not found
        // under its built-in name.
        const char* shown = own && own[0] ? own : voxel::VoxelExtensionBuiltInName(e);
        if (shown && std::strcmp(shown, name) == 0) return e;
    }
    return nullptr;
}

int ModeEntryKind(int tool, bool second, int entry) {
    voxel::VoxelExtension* e = FindExtensionForModeEntry(tool, second, entry);
    if (!e) return 0;
    const char* own = voxel::VoxelExtensionNameString(e);
    return own && own[0] ? 3 : 1;
}

}  // namespace ui
