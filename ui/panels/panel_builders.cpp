// Panel creation, option-bar items, the tool panel, the tools' menu commands,
// pen panel rows and the grid's value panel.
#include "ui/panels/panel_builders.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <list>

#include "paint/tools/basic_tool.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/class_panel.h"
#include "ui/kit/docking.h"
#include "ui/options/folder_states.h"
#include "ui/commands/grid2d.h"
#include "ui/options/hidden_items.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/interface.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/panels/panels.h"
#include "ui/panels/tools_panel.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/slider.h"
#include "ui/options/text_draw.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/ui_basics.h"
#include "ui/commands/widget_state.h"

namespace ui {

namespace {

// Height of the caption strip that CreatePanel hangs above a floating panel. With a 2 pixel gap
// the strip starts at y = -22 in panel coordinates, so the panel's own top has to stay 22 pixels
// clear of the bars.
constexpr float kTitleHeight = 20;
// Skin elements of the theme: panel titles, dialog panels, separator lines.
constexpr int kSkinTitle = -17, kSkinDialog = -11, kSkinSeparator = -256;

BaseWidget* TopContainer() { return MainWindowWidget(); }

// The loop walks Children while it marks, so it relies on MarkDead leaving the list itself
// unchanged. Only direct children are looked at, so a panel inside a dock window is not reached
// from the top container.
void MarkChildrenNamed(BaseWidget* parent, const std::string& name) {
    if (!parent) return;
    for (BaseWidget* c : parent->Children)
        if (c && !c->Dead && c->Name == name) c->MarkDead();
}

// The bottom of the menu and pen bars among the container's children (0
// without them), or the top of the work area below the room tabs once the
// view is laid out: floating panels open below it.
float BarsBottom(const BaseWidget* top) {
    float bottom = 0;
    // A bar counts only as a direct child of the container, because its Y is then in the same
    // coordinates as the result.
    for (BaseWidget* bar : {static_cast<BaseWidget*>(MenuBarWidget()), static_cast<BaseWidget*>(PenBarWidget())})
        if (bar && !bar->Dead && bar->GetParentWidget() == top) bottom = std::max(bottom, bar->Y + bar->Height);
    float work[4];
    // The work area is used only for a container without a parent; subtracting the container's Y
    // turns its top into container coordinates. A work area starting at 60 in a container at Y 10
    // gives 50.
    if (top && !top->GetParentWidget() && WorkArea(work)) bottom = std::max(bottom, work[1] - top->Y);
    return bottom;
}

// An x in the container (a top-level widget) that keeps a new floating
// window of that width inside the view, left edge first.
float InsideViewX(const BaseWidget* top, float x, float width) {
    if (!top || top->GetParentWidget()) return x;
    const WidgetRect& view = GetViewRect();
    const float left = view.x - top->X, right = view.x + view.width - top->X - width;
    // The right limit is applied first and the left one last, so the left edge wins when the
    // window does not fit. In a view from 0 to 800, a window 300 wide asked for at 700 lands at
    // 500, while one 900 wide has a right limit of -100 and lands at 0.
    return std::max(left, std::min(x, right));
}

// The rotation moves the last list entry to the front and keeps the order of the others, so it
// depends on AddChild appending at the end.
void PutFirst(BaseWidget* parent, BaseWidget* child) {
    parent->AddChild(child);
    auto& list = parent->Children;
    std::rotate(list.begin(), list.end() - 1, list.end());
}

template <class W>
W* Place(BaseWidget* parent, W* w, float x, float y, float width, float height) {
    return PlaceWidget(parent, w, x, y, width, height);
}

uint32_t PanelColour() { return opt::InterfaceColor1; }

// The live dock window of a group under root: named after the group, or
// holding a panel of that name.
DockableHeader* FindGroupDock(BaseWidget* root, const std::string& group) {
    // Depth-first search in child order that descends only into dock spaces. Dead widgets are
    // passed over together with everything below them.
    if (!root || root->Dead) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        if (c->GetWidgetTypeId() == kTypeDockableHeader) {
            // The match is on the header's own name: for the group "PENINFO" that is "PENINFO" or
            // "PENINFO_SINGLE". The panels inside the header are not searched.
            if (c->Name == group || c->Name == group + "_SINGLE") return static_cast<DockableHeader*>(c);
            continue;
        }
        if (c->GetWidgetTypeId() == kTypeDockSpace)
            if (DockableHeader* below = FindGroupDock(c, group)) return below;
    }
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Panels

std::string PanelDockGroup(const std::string& name, const std::string& group) {
    // This test comes first and matches a part of the name, so such a panel gets a group of its
    // own. The tests below compare whole names and respect case, which is why "Mask" and "MASK"
    // are both listed.
    if (name.find("TOOL_PARAM") != std::string::npos) return name;
    if (name == "Layers" || name == "Blending") return "LAYINFO";
    if (name == "Pen" || name == "PenOpt" || name == "STRIPS") return "PENINFO";
    if (name == "Models" || name == "Splines" || name == "RtpModels") return "PENINFO";
    if (name == "Materials" || name == "Mask" || name == "MASK") return "MTLINFO";
    return group;
}

// Builds the frame, then takes one of two ways: a docked panel becomes a child of its group's dock
// window, a floating one a child of the top container with a title strip above it. In both cases
// the parent's child list holds the result. Null comes back without a top container or when no
// dock window can be had.
FrameWidget* CreatePanel(const char* name, const char* group, const char* captionKey, float x, float y, float width,
                         float height, bool limits, int minWidth, int maxWidth, int minHeight, int maxHeight,
                         bool relative, bool floating, bool dockable) {
    BaseWidget* top = TopContainer();
    const std::string panelName = name ? name : "";
    if (!top) return nullptr;
    MarkChildrenNamed(top, panelName);
    // Screen positions become container positions here: x 500 with the container at screen x 100
    // gives 400.
    if (relative) {
        x -= top->ScreenX;
        y -= top->ScreenY;
    }
    auto* panel = new FrameWidget;
    panel->Name = panelName;
    panel->X = x;
    panel->Y = y;
    panel->Width = width;
    panel->Height = height;
    panel->MarginLeft = panel->MarginTop = 2;
    panel->Colour = PanelColour();
    panel->State |= kStateVisible | kStateEnabled;

    if (!floating && dockable) {
        const std::string dockGroup = PanelDockGroup(panelName, group ? group : "");
        // An existing dock is looked for under the top container, then under the dock root; only
        // when both searches fail is a window requested by group name.
        DockableHeader* dock = FindGroupDock(top, dockGroup);
        if (!dock) dock = FindGroupDock(DockRoot(), dockGroup);
        // The limits change order here: this function takes them as width pair and height pair,
        // the dock call takes both minimums and then both maximums.
        if (!dock) dock = FindOrCreateDockWindow(dockGroup, limits, minWidth, minHeight, maxWidth, maxHeight);
        if (!dock) {
            // The panel has no parent yet, so nothing else would free it.
            delete panel;
            return nullptr;
        }
        // In place of the first shown panel of the name or the group; an
        // older panel of the name is replaced there.
        auto& list = dock->Children;
        // Stays -1 when no shown panel matches; the new panel then remains where AddChild put it.
        long at = -1;
        for (size_t i = 0; i < list.size(); ++i) {
            BaseWidget* c = list[i];
            if (!c || c->Dead || !c->IsVisible()) continue;
            if (c->Name == panelName || c->Name == dockGroup) {
                at = long(i);
                break;
            }
        }
        dock->AddChild(panel);
        if (at >= 0) {
            // Moves the appended panel to the found slot and shifts the rest back by one. With at
            // = 1 the list A, old, B, new becomes A, new, old, B. The marking loop starts at at +
            // 1 so that it hits the old panel and spares the new one, which has the same name.
            std::rotate(list.begin() + at, list.end() - 1, list.end());
            for (size_t i = size_t(at) + 1; i < list.size(); ++i)
                if (list[i] && !list[i]->Dead && list[i]->Name == panelName) list[i]->MarkDead();
        } else if (dock->Width == 0) {
            // Only a dock of zero width takes its place and size from the request; a dock that
            // already has a width keeps both, so adding a panel does not move it.
            dock->X = InsideViewX(dock->GetParentWidget(), x, width);
            dock->Y = std::max(y - 15, BarsBottom(dock->GetParentWidget()));
            dock->Width = width;
            dock->Height = height + 28;
        }
        // Only an empty tab name is filled in, so a panel added to a dock in use does not take the
        // tab from the one that is open.
        if (dock->ActiveTab.empty()) dock->ActiveTab = panelName;
        dock->State |= kStateVisible;
        dock->ArrangeChildren();
        // This follows the dock's ArrangeChildren so that these values are the ones that stay, and
        // precedes the panel's own so that its children are laid out for the final size. A dock
        // 300 high gives a panel height of 268.
        panel->X = 3;
        panel->Y = 31;
        panel->Width = dock->Width;
        panel->Height = dock->Height - 32;
        panel->ArrangeChildren();
        return panel;
    }

    panel->X = InsideViewX(top, panel->X, width);
    // Leaves room for the title strip: with the bars ending at 48 the panel starts at 70 or lower,
    // and its title at 48.
    panel->Y = std::max(panel->Y, BarsBottom(top) + kTitleHeight + 2);
    auto* title = new FrameWidget;
    title->FrameTexture = kSkinTitle;
    title->Colour = PanelColour();
    title->Text = GetLocalizedText(captionKey ? captionKey : "");
    Place(panel, title, 0, -kTitleHeight - 2, width, kTitleHeight);
    title->MakeMovable(panel, false);
    panel->State |= kStateActive;
    if (limits) panel->MakeResizable(minWidth, maxWidth, minHeight, maxHeight);
    panel->SetCallback(kEventPaint, NewCallback(panel, &PushWidthToWidget, static_cast<BaseWidget*>(title), 0));
    PutFirst(top, panel);
    panel->ScreenX = top->ScreenX + x;
    panel->ScreenY = top->ScreenY + y;
    panel->ArrangeChildren();
    // A floating panel closes once the pointer has left it (unless kept
    // open).
    panel->FrameTexture = kSkinDialog;
    panel->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(panel), &BaseWidget::AutoCloseOnLeave,
                                                static_cast<BaseWidget*>(nullptr)));
    return panel;
}

// The group is passed empty, so a docked window's group comes from the name table in
// PanelDockGroup alone; a name that is not in it falls into the group with the empty name.
BaseWidget* CreatePanelWindow(const char* name, const char* headerKey, float x, float y, float width, float height,
                              bool resizable, int minWidth, int maxWidth, int minHeight, int maxHeight, bool relative,
                              bool floating, bool dockable) {
    return CreatePanel(name, "", headerKey, x, y, width, height, resizable, minWidth, maxWidth, minHeight, maxHeight,
                       relative, floating, dockable);
}

// The name doubles as the dock group, so an object's panel gets a dock of its own unless
// PanelDockGroup assigns the name elsewhere.
FrameWidget* BuildClassTreePanel(BaseClass* object, const char* name, const char* title, float x, float y,
                                 float width, float height, bool resizable, int minWidth, int maxWidth,
                                 int minHeight, int maxHeight, bool relative, float bottomMargin) {
    if (!object) return nullptr;
    FrameWidget* panel = CreatePanel(name, name, title, x, y, width, height, resizable, minWidth, maxWidth, minHeight,
                                     maxHeight, relative, false, true);
    if (!panel) return nullptr;
    auto* column = new BaseWidget;
    column->Name = std::string(name ? name : "") + "_TREE";
    column->X = 0;
    column->Y = 0;
    column->Width = panel->Width;
    // The margin is taken off the bottom, but at least 20 pixels remain: a panel 268 high leaves
    // 238 with a margin of 30, and 20 with a margin of 260.
    column->Height = std::max(panel->Height - bottomMargin, 20.0f);
    column->State |= kStateVisible | kStateEnabled;
    panel->AddChild(column);
    PanelRect rect{2, 2, column->Width - 18, 0};
    BuildClassPanel(column, rect, "", nullptr, object, object, nullptr, name);
    column->AddVScroller(name ? name : "", false);
    // The rows are drawn without the scroller's clip rectangle: inside a dock
    // panel it hides them.
    column->State &= uint8_t(~kStateClips);
    return panel;
}

// ---------------------------------------------------------------------------
// Option bars

BaseWidget*& OptionBarA() {
    // Handed out by reference, so a caller sets the bar by assignment; while it is null, BarA
    // picks the fallback.
    static BaseWidget* bar = nullptr;
    return bar;
}

BaseWidget*& OptionBarB() {
    static BaseWidget* bar = nullptr;
    return bar;
}

namespace {

// The upper option row is the menu bar row unless a bar of its own is set.
BaseWidget* BarA() {
    // Without a bar of its own and without a menu bar, this ends at the same PenPanel that BarB
    // falls back to, and both rows then share one widget. The result can be null, which the item
    // builders check before placing anything.
    if (OptionBarA()) return OptionBarA();
    if (MenuBarWidget()) return MenuBarWidget();
    return PenPanel;
}
BaseWidget* BarB() { return OptionBarB() ? OptionBarB() : PenPanel; }

// A gap is an empty child widget. The next item's x is worked out from the bar's children, so
// spacing has to exist as a child to have an effect.
BaseWidget* Gap(BaseWidget* bar, float x, float width) {
    if (!bar) return nullptr;
    return Place(bar, new BaseWidget, x, 4, width, OptionBarHeight() - 8);
}

FrameWidget* Separator(BaseWidget* bar, float x, float y, float width, float height) {
    auto* line = new FrameWidget;
    line->Colour = PanelColour();
    line->FrameTexture = kSkinSeparator;
    return Place(bar, line, x, y, width, height);
}

}  // namespace

float OptionBarHeight() {
    // Bar B is measured for the items of both bars. A missing bar, or one whose height is still
    // zero, counts as 24.
    const BaseWidget* bar = BarB();
    return bar && bar->Height > 0 ? bar->Height : 24;
}

BaseWidget* AddBarGap(float width) { return Gap(BarA(), GetBarNextX(BarA()), width); }

BaseWidget* AddToolBarGap(float width) { return Gap(BarB(), GetToolBarNextX(BarB()), width); }

FrameWidget* AddBarSeparator() {
    BaseWidget* bar = BarA();
    if (!bar) return nullptr;
    AddBarGap(3);
    // The next x is read after the first gap has been added, so the line stands behind it. Gap,
    // line and gap take 3 + 3 + 3 = 9 pixels.
    FrameWidget* line = Separator(bar, GetBarNextX(bar), 0, 3, OptionBarHeight());
    AddBarGap(3);
    return line;
}

FrameWidget* AddPanelSeparator() {
    BaseWidget* bar = BarB();
    if (!bar) return nullptr;
    AddToolBarGap(3);
    // Here the line is 1 pixel wide, so the separator takes 3 + 1 + 3 = 7 pixels.
    FrameWidget* line = Separator(bar, GetToolBarNextX(bar), 1, 2, OptionBarHeight() - 1);
    AddToolBarGap(3);
    return line;
}

TextWidget* AddPanelLabel(const char* textKey, const char* hintKey) {
    BaseWidget* bar = BarB();
    if (!bar) return nullptr;
    auto* label = Place(bar, new TextWidget, GetToolBarNextX(bar), 2, 100, OptionBarHeight() - 4);
    label->FontSize = 12;
    label->Text = GetLocalizedText(textKey ? textKey : "");
    // The 100 given to Place is provisional: the text can be measured only once font size and text
    // are set. The width has to be final before the next item is added, since the bar sums the
    // widths.
    label->Width = float(label->GetTextWidth() + 12);
    label->SetHint(hintKey);
    return label;
}

SimpleSlider* AddBarSlider(const char* name, const char* hintKey, float width, float* value, float minimum,
                           float maximum) {
    if (!GetSliderState(name ? name : "", false).State) {
        // A closed group: the caller fills a slider nobody sees.
        static SimpleSlider* dummy = new SimpleSlider;
        // All closed groups share this one slider, so what an earlier caller bound or switched on
        // is cleared at each call. It has no parent, and a caller may fill its fields without a
        // null check.
        dummy->FloatTarget = nullptr;
        dummy->State &= uint8_t(~kStateVisible);
        return dummy;
    }
    BaseWidget* bar = BarA();
    if (!bar) return nullptr;
    auto* slider = new SimpleSlider(PanelColour(), value, minimum, maximum);
    slider->Label = GetLocalizedText(name ? name : "");
    slider->Compact = true;
    slider->LabelSize = 12;
    slider->Name = std::string("$") + (name ? name : "");
    slider->SetHint(hintKey);
    Place(bar, slider, GetBarNextX(bar), 0, width, OptionBarHeight());
    // Replaces the width given to Place with the label's own need: a label 40 pixels wide makes a
    // slider of 96.
    slider->Width = float(GetTextWidth(slider->Label.c_str()) + 56);
    return slider;
}

// Returns a hidden frame at the container's origin; the caller has to place it and make it
// visible.
FrameWidget* AddFloatingSlider(const char* name, float* value, float minimum, float maximum, float scale) {
    BaseWidget* top = TopContainer();
    if (!top) return nullptr;
    const std::string frameName = std::string(name ? name : "") + "_FW";
    MarkChildrenNamed(top, frameName);
    auto* frame = Place(top, new FrameWidget, 0, 0, 260, 22);
    frame->Name = frameName;
    // Half see-through over the view, whatever alpha the theme gives panels.
    frame->Colour = (PanelColour() & 0x00FFFFFFu) | 0x80000000u;
    // Has to come after Place, which makes every widget it handles visible.
    frame->State &= uint8_t(~kStateVisible);
    frame->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(frame), &BaseWidget::AutoCloseOnLeave,
                                                static_cast<BaseWidget*>(nullptr)));
    auto* slider = Place(frame, new SimpleSlider(PanelColour(), value, minimum, maximum), 3, 0, 258, 21);
    slider->Label = GetLocalizedText(name ? name : "");
    slider->Scale = scale;
    return frame;
}

bool RefreshRenderTargetCombo() {
    auto* combo = dynamic_cast<ComboBox*>(GetCurrentWidget());
    if (!combo) return false;
    const scene::PaintScene& s = scene::AppScene;
    const int targets = s.RenderTargets.NValues;
    // The number of targets is the only trigger for a rebuild, so an ordinary paint costs one
    // comparison.
    if (combo->CountVisibleItems() != targets) {
        combo->Clear();
        for (int i = 0; i < targets; ++i) {
            char entry[300];
            // An empty slot still gets a bare "#", which keeps entry numbers equal to target
            // numbers. Names too long for the buffer are cut.
            std::snprintf(entry, sizeof entry, "#%s", s.RenderTargets[i] ? s.RenderTargets[i]->Name.c_str() : "");
            combo->AddListItem(entry, "");
        }
        // Keeps the selection where possible: entry 5 with 3 targets left becomes 2. No targets is
        // a separate case because std::clamp needs an upper bound that is not below the lower one.
        combo->Selected = targets > 0 ? std::clamp(combo->Selected, 0, targets - 1) : 0;
        combo->Arrange();
    }
    // A bound index that is out of range goes back to the first target instead of the nearest one.
    if (combo->Bound && *combo->Bound >= targets) *combo->Bound = 0;
    return false;
}

// ---------------------------------------------------------------------------
// The tool panel

bool LargeInterfaceIcons = false;

ToolPanelLayout& ToolPanel() {
    static ToolPanelLayout layout;
    return layout;
}

BaseWidget*& ToolPanelAnchor() {
    static BaseWidget* anchor = nullptr;
    return anchor;
}

bool ShownInPanel(paint::BasicTool* tool, int room) {
    if (!tool || !tool->IsListed() || tool->roomIndex != room) return false;
    const char* key = tool->GetNameKey();
    // A tool without a name key cannot be hidden by the user, since hiding goes by that key.
    return !(key && key[0] && IsItemHidden(key));
}

namespace {

bool HasInterfaceIcon(const char* id) {
    ClassArray<IconicText>& icons = InterfaceIcons();
    for (int i = 0; i < icons.NValues; ++i)
        if (icons[i] && icons[i]->IconTexture >= 0 && std::strcmp(icons[i]->ID.c_str(), id) == 0) return true;
    return false;
}

// Widest and entries are running totals over several lists, so the caller sets them to zero first.
// Null names are not counted.
void MeasureModeList(Enumerator* list, bool plain, int& widest, int& entries) {
    if (!list) return;
    for (int k = 0; k < list->GetCount(); ++k) {
        const char* raw = list->GetName(k);
        if (!raw) continue;
        // A leading '*' marks a heading; it is stripped before the text lookup and the icon
        // search, and the heading gets 10 pixels of padding instead of 4. An entry with 60 pixels
        // of text needs 64, with large icons 88, and with an icon of its own as well 120.
        const bool heading = raw[0] == '*';
        const char* name = heading ? raw + 1 : raw;
        int w = GetTextWidth(GetLocalizedText(name)) + (heading ? 10 : 4);
        if (LargeInterfaceIcons) w += 24;
        if (!plain && HasInterfaceIcon(name)) w += 32;
        widest = std::max(widest, w);
        ++entries;
    }
}

}  // namespace

int ComputeToolPanelLayout(bool force) {
    ToolPanelLayout& p = ToolPanel();
    if (opt::NarrowLeftPanel) {
        // The narrow panel changes the width only; icon size, columns and margin keep the values
        // of the last full layout.
        p.width = p.narrowWidth;
        return 0;
    }
    p.width = 32;
    p.iconSize = 32;
    const int room = CurrentRoom();
    int n = 0;
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (ShownInPanel(paint::ToolAt(i), room)) ++n;
    const BaseWidget* anchor = ToolPanelAnchor();
    const float H = anchor ? anchor->Height : GetViewRect().height;
    // The icon size is used here to test the fit, with room for 5 more cells and 30 pixels kept
    // free. At a height of 630, 16 tools give 600 / 21 = 28 and stay in one column, while 20 tools
    // give 600 / 25 = 24 and go to two. Both branches below then set the size back to 32.
    if (float(p.iconSize * (n + 5)) > H - 30) p.iconSize = int((H - 30) / float(n + 5));
    if (p.iconSize > 27) {
        p.iconSize = 32;
        p.columns = 1;
        p.margin = 3;
    } else {
        p.columns = 2;
        p.width = 64;
        p.iconSize = 32;
        p.margin = 0;
    }
    int shown = n;
    // With at most one tool there is nothing to choose between, so the width is measured from that
    // tool's mode and command texts and the entries are counted instead of tools.
    if (n <= 1) {
        const bool plain = opt::IconicUI == 0 || force;
        int widest = 0, entries = 0;
        for (int i = 0; i < paint::ToolCount(); ++i) {
            paint::BasicTool* tool = paint::ToolAt(i);
            if (!ShownInPanel(tool, room)) continue;
            // The two lists the panel shows: the modes and the commands.
            MeasureModeList(ToolModeList(tool, 0), plain, widest, entries);
            MeasureModeList(ToolModeList(tool, 1), plain, widest, entries);
        }
        p.width = widest;
        shown = entries;
        if (!plain) {
            // These two icon styles have fixed widths that replace the measured one.
            if (opt::IconicUI == 3) p.width = LargeInterfaceIcons ? 160 : 112;
            if (opt::IconicUI == 4) p.width = LargeInterfaceIcons ? 120 : 88;
        }
    }
    p.width += 2 * p.margin;
    // Comes after the margins so that the width is exactly 0, the value for no panel. The tool
    // count is still returned, so a result of 1 can go with a width of 0.
    if (shown <= 1) p.width = 0;
    return n;
}

// ---------------------------------------------------------------------------
// Pen panel rows

namespace {

struct RowWidget {
    int row;
    BaseWidget* widget;
};
// A std::list because the address of each entry's pointer is handed to WatchWidgetPointer; adding
// or removing other entries must not move it.
std::list<RowWidget>& RowWidgets() {
    static std::list<RowWidget> list;
    return list;
}

}  // namespace

void AddWidgetToRow(int row, BaseWidget* widget) {
    if (!widget) return;
    std::list<RowWidget>& list = RowWidgets();
    // Only entries whose pointer is already null are erased, as the others are still being
    // watched.
    list.remove_if([](const RowWidget& r) { return r.widget == nullptr; });
    list.push_back({row, widget});
    WatchWidgetPointer(&list.back().widget);
}

void ClearWidgetRows() {
    // The entries stay (their pointers are watched until the widgets die);
    // they only leave their rows.
    for (RowWidget& r : RowWidgets()) r.row = -1;
}

void SetWidgetRowEnabled(int row, bool enabled) {
    static bool running = false;
    // SelectNoStrip and SetCurrentMaterial below run while the flag is set, so a call that comes
    // back here from them does nothing. Any new exit further down has to clear the flag too.
    if (running) return;
    running = true;
    for (RowWidget& r : RowWidgets()) {
        BaseWidget* w = r.widget;
        if (r.row != row || !w) continue;
        auto* text = dynamic_cast<TextWidget*>(w);
        if (enabled) {
            w->Colour |= 0xFF000000u;
            if (text) text->TextColour = 0xFFFFFFFFu;
            w->State |= kStateEnabled;
        } else {
            // The mask limits the alpha to its 0x40 bit, so 0xFF becomes 0x40 and 0x80 becomes 0.
            // Enabling does not restore the earlier alpha but sets it to full.
            w->Colour &= 0x40FFFFFFu;
            if (text) text->TextColour = 0xFF999999u;
            w->State &= uint8_t(~kStateEnabled);
        }
    }
    // Disabling row 4 or 5 also drops what was chosen there: the strip selection, or the material,
    // which goes back to number 0.
    if (!enabled && row == 4) SelectNoStrip();
    if (!enabled && row == 5) paint::SetCurrentMaterial(0);
    running = false;
}

void SetPenPanelPart(int part, bool enabled) { SetWidgetRowEnabled(part, enabled); }

// ---------------------------------------------------------------------------
// The grid's value panel

namespace {

BaseWidget*& GridNavyPanel() {
    static BaseWidget* panel = nullptr;
    return panel;
}

// Left edge of the icon each field belongs to, indexed as the fields are: rotation, origin X,
// origin Y, step. Both origin fields share the icon at 36.
constexpr int kFieldIcon[4] = {4, 36, 36, 68};

bool GridFieldDraw(int index) {
    auto* field = dynamic_cast<TextWidget*>(GetCurrentWidget());
    BaseWidget* panel = field ? field->GetParentWidget() : nullptr;
    if (!panel) return false;
    const std::string text = GridFieldText(index);
    if (field->Text != text) field->Text = text;
    const InputState& in = Input();
    // Brings the mouse into panel coordinates. With the panel at screen x 300 and the mouse at
    // 340, px is 40, which lies on the icon at 36 and shows both origin fields.
    const float px = float(in.MouseX) - panel->ScreenX, py = float(in.MouseY) - panel->ScreenY;
    const float icon = float(kFieldIcon[index]);
    const bool onIcon = panel->IsHovered() && py >= 0 && py < 32 && px > icon && px < icon + 32;
    // The field's own hover counts too, so it stays up when the pointer moves down from the icon
    // to click it.
    if (onIcon || field->IsHovered())
        field->State |= kStateVisible;
    else
        field->State &= uint8_t(~kStateVisible);
    return false;
}

}  // namespace

FrameWidget* BuildTransformValuePanel() {
    BaseWidget* top = TopContainer();
    if (!top) return nullptr;
    MarkChildrenNamed(top, "GridNavy");
    auto* panel = Place(top, new FrameWidget, 280 - top->X, TopBarHeight() + 20, 128, 32);
    panel->Name = "GridNavy";
    panel->Colour = 0x80FFFFFFu;
    GridNavyPanel() = panel;
    // Watches the static pointer itself, so that ShowGridNavy can tell whether the panel still
    // exists.
    WatchWidgetPointer(&GridNavyPanel());
    AddIconButtonRow(panel, 0, 128, 32, panel, "CLICK_TO_CHANGE", "CLICK_TO_CHANGE", "CLICK_TO_CHANGE", nullptr,
                     0xFF000000u);
    panel->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &GridNavyPlace, top));
    panel->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &GridNavyHeight));
    // The origin fields stand side by side at half width because they appear together; rotation
    // and step each take the full width in the same place.
    static const struct {
        float x, width;
    } kFields[4] = {{0, 128}, {0, 64}, {64, 64}, {0, 128}};
    for (int i = 0; i < 4; ++i) {
        auto* field = Place(panel, new TextWidget, kFields[i].x, 28, kFields[i].width, 16);
        field->SetHint("CLICK_TO_CHANGE");
        field->TextColour = 0xFF000000u;
        field->OwnColour = true;
        field->Colour = 0xC0FFFFFFu;
        field->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &GridFieldDraw, i));
        field->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &FieldIconHot, kFieldIcon[i]));
        // The order has to match kFields, kFieldIcon and the index that GridFieldText receives, or
        // a click would edit a different value from the one shown.
        bool (*const kEdits[4])() = {&EditGridRotation, &EditGridOriginX, &EditGridOriginY, &EditGridStep};
        field->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), kEdits[i]));
    }
    return panel;
}

void ShowGridNavy(bool visible) {
    BaseWidget* panel = GridNavyPanel();
    // The panel is built on the first request to show it; hiding a panel that does not exist
    // creates nothing.
    if (!panel && visible) panel = BuildTransformValuePanel();
    if (!panel) return;
    if (visible)
        panel->State |= kStateVisible;
    else
        panel->State &= uint8_t(~kStateVisible);
}

}  // namespace ui
