#pragma once
// Dock spaces and dock windows of the widget kit. A dock window
// (DockableHeader) shows one of its panels at a time under a strip of tabs;
// it floats over the view as a child of the main window widget or sits in a
// DockSpace, which lays its children out in a row or a column with splitters
// between them. Dock spaces nest under the dock root; the work-area space
// (CentralDockSpace, ui/options/draw2d.h) stays empty and marks the 3D view. Main
// thread only.

#include <string>
#include <vector>

#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"

namespace ui {

constexpr int kMaxSplitters = 32;
constexpr int kMaxTabs = 32;
// Flags2 bit of a panel that was torn off a dock window once.
constexpr uint8_t kFlag2WasUndocked = 1 << 3;

// The interface basics that dock spaces and tool sets read.
extern int DockSpaceDist;      // gap between docked children and splitter width, 1..10
extern bool SimpleButtons;     // kept with the record only
extern int IconSizeInToolset;  // icon size in tool-set panels

class DockSpace : public BaseWidget {
    QUIL_WIDGET_CLASS(DockSpace)

public:
    DockSpace();
    ~DockSpace() override;
    void Reset() override;
    std::string GetWidgetClassName() const override { return "DockSpace"; }
    uint32_t GetWidgetTypeId() const override { return kTypeDockSpace; }
    // Children side by side (split along x); else stacked.
    bool IsRow() const { return (Orientation & 1) != 0; }

    // -1 undecided, else the drop type of the first docking (0 top, 1 left,
    // 2 bottom, 3 right); bit 1 puts a new work-area space first.
    int Orientation = 0;
    int ActiveSplitter = 0;  // splitter index + 1 while dragged
    int LastPointerX = 0, LastPointerY = 0;
    int Reserved = 0;
    WidgetRect Splitters[kMaxSplitters] = {};
    int SplitterBefore[kMaxSplitters] = {};
    int SplitterAfter[kMaxSplitters] = {};
    int SplitterCount = 0;

    bool Layout();
    bool HitSplitter();
};

class DockableHeader : public FrameWidget {
    QUIL_WIDGET_CLASS(DockableHeader)

public:
    DockableHeader();
    void Reset() override;
    std::string GetWidgetClassName() const override { return "DockableHeader:" + Text + ";" + ActiveTab; }
    uint32_t GetWidgetTypeId() const override { return kTypeDockableHeader; }
    // A tab under (x, y) is torn off into a new floating window; otherwise
    // the window itself is floated out of its dock.
    BaseWidget* GetDragWidget(float x, float y) override;
    // Docks the window at the pointer (or merges it as tabs).
    void OnDropped() override;

    std::string ActiveTab;
    WidgetRect Tabs[kMaxTabs] = {};
    int TabCount = 0;
    // 2 undecided; 1 docked title, 0 floating title (decided at first paint).
    int TitleMode = 2;

    bool DrawTabs();
    bool OnTabClick();
    bool ForwardActivate();
};

// Cuts tab widths to fit room: inactive tabs first (not below 20), then the
// active one (not below 32).
void ShrinkTabs(std::vector<float>& widths, int active, float room);

// The panels of a dock window in order (FrameWidget children with a name).
std::vector<FrameWidget*> TabPanels(const BaseWidget* window);

struct DropRecord {
    BaseWidget* dragged = nullptr;
    BaseWidget* targetWindow = nullptr;
    DockSpace* targetSpace = nullptr;
    int type = 0;  // 0 top, 1 left, 2 bottom, 3 right
    bool beside = false;
    WidgetRect preview{0, 0, 0, 0};
};

// Where a window released at (x, y) would go; false when nothing is there or
// Shift or Ctrl is held (the window then stays floating).
bool FindDropTarget(DropRecord& record, float x, float y);
// Docks window into space by drop type.
void DockInto(DockSpace* space, BaseWidget* window, int type);
// Takes a docked window out into a new floating one (returned); a window in
// no dock space is returned as it is.
BaseWidget* FloatDockWindow(BaseWidget* window);
// Gives every visible panel of the window its own floating window.
void SplitIntoSingleWindows(BaseWidget* window);
// The dock window of a panel name (a new hidden one when none exists).
DockableHeader* FindOrCreateDockWindow(const std::string& name, bool resizable, int minWidth, int minHeight,
                                       int maxWidth, int maxHeight);

}  // namespace ui
