#pragma once
// Panels and option-bar items that the interface builders and the tools'
// bar builders share: a panel docked into its dock group or floating with
// its own title, gaps, separators, labels and sliders of the two option bars,
// the render-target choice of the texture panel; the left tool panel,
// enabling the pen panel's rows and the grid's "GridNavy" value panel. The
// tools' menu commands are in ui/menus/menu_commands.h. Main thread only.

#include <string>

#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"

namespace paint {
class BasicTool;
}

namespace ui {

class BaseWidget;
class FrameWidget;
class SimpleSlider;
class TextMenu;
class TextWidget;

// The dock group a panel of that name goes into: its own name for names
// holding "TOOL_PARAM"; "LAYINFO", "PENINFO" or "MTLINFO" for the layer,
// pen and material panels; the caller's group for any other.
std::string PanelDockGroup(const std::string& name, const std::string& group);

// CreatePanel and AddFloatingSlider are declared in ui/panels/panels.h: a panel
// named name at (x, y), docked into its dock group (floating off, dockable
// on) or floating under a title showing the caption key; an older panel of
// the name goes to the sweep. With relative, x and y are screen positions
// turned relative to the top container; with limits, the panel keeps its
// size within them.

// The class-tree panel of a reflected object: the dock panel `name` (title
// key `title`) at (x, y) of the given size, holding the object's class panel
// in a scrolled column that leaves `bottomMargin` pixels free at the bottom.
// The options: resizable, the width and height limits, and whether x and y
// are screen positions. Null when no panel can be made.
FrameWidget* BuildClassTreePanel(BaseClass* object, const char* name, const char* title, float x, float y,
                                 float width, float height, bool resizable, int minWidth, int maxWidth,
                                 int minHeight, int maxHeight, bool relative, float bottomMargin);

// The two option bars: A, the main bar (items at the largest right edge), and
// B, the tool options bar (items at the sum of the widths). Both are the pen
// bar of the interface until a bar of its own is set.
// Gives the widget its place and size, makes it visible and enabled and adds
// it to the parent (when there is one); the widget back.
template <class W>
W* PlaceWidget(BaseWidget* parent, W* w, float x, float y, float width, float height) {
    w->X = x;
    w->Y = y;
    w->Width = width;
    w->Height = height;
    w->State |= kStateVisible | kStateEnabled;
    if (parent) parent->AddChild(w);
    return w;
}

BaseWidget*& OptionBarA();
BaseWidget*& OptionBarB();
float OptionBarHeight();
BaseWidget* AddBarGap(float width);
BaseWidget* AddToolBarGap(float width);
FrameWidget* AddBarSeparator();
FrameWidget* AddPanelSeparator();
TextWidget* AddPanelLabel(const char* textKey, const char* hintKey);
// A slider of bar A bound to *value; with its group closed a shared slider
// that is never shown.
SimpleSlider* AddBarSlider(const char* name, const char* hintKey, float width, float* value, float minimum,
                           float maximum);
// Draw callback of the render-target combo box: one "#" entry per render
// target of the paint model.
bool RefreshRenderTargetCombo();

// ---- the tool panel
struct ToolPanelLayout {
    int width = 0;  // 0: no panel
    int iconSize = 32;
    int columns = 1;
    int margin = 3;
    int narrowWidth = 12;  // kept while "NarrowLeftPanel" is on
};
ToolPanelLayout& ToolPanel();
// The widget the panel's height follows (null: the viewport).
BaseWidget*& ToolPanelAnchor();
// The switch of large icons in the interface (mode entries 24 pixels wider).
extern bool LargeInterfaceIcons;
// Whether the tools panel lists the tool in the room: listed, of that room,
// and its name not hidden by the user.
bool ShownInPanel(paint::BasicTool* tool, int room);
// Lays the panel out for the current room; the number of tools it shows.
// The panel itself is the left column of the top bar (its ground, in the
// panel colour, below the room tabs), which `BuildToolsPanel` fills.
int ComputeToolPanelLayout(bool force);

// ---- rows of the pen panel
// The widget belongs to row `row` of the pen panel.
void AddWidgetToRow(int row, BaseWidget* widget);
void SetWidgetRowEnabled(int row, bool enabled);
// Empties every row (the tools panel does so before each build).
void ClearWidgetRows();

// ---- the grid's value panel
FrameWidget* BuildTransformValuePanel();

// Saves the options and rebuilds the materials dock panel (after an import
// or a delete changed the model's materials; ui/panels/scene_list_panels.cpp).
void RebuildMaterialsPanel();

}  // namespace ui
