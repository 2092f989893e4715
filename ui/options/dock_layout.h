#pragma once
// Dock layouts: the arrangement of the docked areas, their window headers and
// the floating windows of one page, captured into a reflected tree, written
// as one XML file per page and rebuilt from it. Main thread only.

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ui/options/placements.h"

namespace ui {

class BaseWidget;
class DockableHeader;

// One node: an area (Ordering >= -1, with SubDocks) or a header leaf
// (Ordering -2, with its window names). The root also keeps the placements of
// the open pop-ups (wps) and the names shown in floating headers (Pops).
class DockLayoutElement : public BaseClass {
    QUIL_REFLECTED(DockLayoutElement)
    int Ordering = -1;
    float x = 0, y = 0, Width = 0, Height = 0;
    ClassArray<DockLayoutElement> SubDocks;
    _str CurrElement;
    ClassArray<_str> WindowsNames;
    ClassArray<WindowPos> wps;
    ClassArray<_str> Pops;

    void CaptureSpace(BaseWidget* area, float width, float height);
    void CaptureHeader(DockableHeader* header);
    void CollectWindowNames(std::vector<std::string>& out) const;
    // Rebuilds the docked area and the pop-ups from this layout.
    void Apply();
};

// The page file form: the root element.
class DocksLayout : public DockLayoutElement {
public:
    BaseClass* CreateInstance() override { return new DocksLayout(); }
    // Empties the layout and captures the docked area (when there is one).
    void Capture();
};

// SaveDockPage and LoadDockPage (ui/panels/panels.h) keep the current page's layout.
// The pages whose layout was loaded in this run.
bool PageLayoutLoaded(int page);
// Counts the page layouts applied in this run (a room entered, the panels
// rebuilt, a layout file read): a window kept outside the pages sees from a
// change that it may have been put away.
int PageLayoutGeneration();
// Ctrl+Alt+Shift+S writes, Ctrl+Alt+Shift+L applies the layout snapshot
// "ToolsPresets/dockinfo.xml" (once per frame while held).
void HandleDockInfoKeys();

}  // namespace ui
