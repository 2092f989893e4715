// Dock layouts: capture, page files and the rebuild of the docked tree.
#include "ui/options/dock_layout.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "comms/core/log.h"
#include "ui/kit/docking.h"
#include "ui/options/draw2d.h"
#include "ui/kit/frames.h"
#include "ui/menus/page_layouts.h"
#include "ui/panels/panels.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"

namespace ui {

// Both DockLayoutElement and the root form DocksLayout go through this one table, since
// DocksLayout adds no fields of its own. A field left out here is not reflected.
QUIL_MEMBERS(DockLayoutElement)
QUIL_MEMBER(_int, Ordering);
QUIL_MEMBER(_float, x);
QUIL_MEMBER(_float, y);
QUIL_MEMBER(_float, Width);
QUIL_MEMBER(_float, Height);
QUIL_OBJECT_MEMBER(SubDocks);
QUIL_STR_MEMBER(CurrElement);
QUIL_OBJECT_MEMBER(WindowsNames);
QUIL_OBJECT_MEMBER(wps);
QUIL_OBJECT_MEMBER(Pops);
QUIL_MEMBERS_END

namespace {

constexpr int kPages = 10;
// LoadDockPage sets an entry before it reads a file, so a page with nothing stored still counts as
// loaded. Nothing here clears an entry again.
bool g_loaded[kPages] = {};
// Apply raises this once it has found a dock root. A call without a root leaves the count, and the
// widgets, as they were.
int g_generation = 0;
constexpr const char* kDockInfo = "ToolsPresets/dockinfo.xml";

// A widget marked dead can stay in its parent's Children until DestroyDeadWidgets runs, so the
// walks over widgets test this before using a child.
bool Live(const BaseWidget* w) { return w && !w->Dead; }
bool IsHeader(const BaseWidget* w) { return w && w->GetWidgetTypeId() == kTypeDockableHeader; }
bool IsSpace(const BaseWidget* w) { return w && w->GetWidgetTypeId() == kTypeDockSpace; }

// Called for its side effect, with the result dropped. The three loaders here run it before
// LoadXmlFile, because the nodes nested in SubDocks are of this type.
void RegisterElementPrototype() { GetTypeHandler<DockLayoutElement>(); }

// Page 3 gives the Temp folder path followed by /Prev/page_3.xml. The buffer has room for any int,
// as the fixed text and the longest number need under 30 characters.
std::string PrevPagePath(int page) {
    char name[40];
    std::snprintf(name, sizeof name, "/Prev/page_%d.xml", page);
    return MakeUserDataPath("Temp") + name;
}

// Undocks the first live header under the area; false when there is none.
bool UndockOne(BaseWidget* area) {
    for (BaseWidget* c : area->Children) {
        if (!Live(c)) continue;
        if (IsHeader(c)) {
            BaseWidget* out = FloatDockWindow(c);
            // A null or unchanged result must not count as a success: Apply repeats this function
            // until it returns false, and would find the same header again without end.
            if (!out || out == c) continue;
            comms::LogMessage("Undocked: %s", out->Name.c_str());
            // The floated window is put away hidden and collapsed. Apply shows it again only if
            // the layout holds a placement for it.
            out->State &= uint8_t(~kStateVisible);
            out->Flags &= uint8_t(~kFlagExpanded);
            out->Floating = 0;
            // Returns at once, because floating a window may change the Children list being
            // walked. The caller starts over from the root.
            return true;
        }
        if (IsSpace(c) && UndockOne(c)) return true;
    }
    return false;
}

// Adds the widgets whose names appear in the list, those directly under the root before deeper
// ones. They stay attached here; Apply detaches them afterwards. A null root adds nothing.
void CollectLayoutWidgets(BaseWidget* root, const std::vector<std::string>& names, std::vector<BaseWidget*>& out) {
    if (!root) return;
    const std::vector<BaseWidget*> children = root->Children;
    for (BaseWidget* c : children) {
        if (!Live(c) || c->Name.empty() || IsHeader(c)) continue;
        for (const std::string& n : names)
            if (c->Name == n) out.push_back(c);
    }
    for (BaseWidget* c : children)
        if (Live(c)) CollectLayoutWidgets(c, names, out);
    // Marks dead the named headers that hold no named child. The collected widgets are still
    // attached at this point, so a header that contains one of them is kept.
    for (BaseWidget* c : children) {
        if (!Live(c) || !IsHeader(c) || c->Name.empty()) continue;
        bool named = false;
        for (BaseWidget* g : c->Children) named = named || !g->Name.empty();
        if (!named) c->MarkDead();
    }
}

// Fills a header in the stored tab order, taking each window from the pool by name. With the names
// A and B and a pool holding only B, A becomes a new empty frame, B is moved in and the pool ends
// up empty.
void FillHeader(DockableHeader* header, const DockLayoutElement& e, std::vector<BaseWidget*>& pool) {
    header->ActiveTab = e.CurrElement.c_str();
    for (int i = 0; i < e.WindowsNames.Count(); ++i) {
        const std::string name = e.WindowsNames[i] ? e.WindowsNames[i]->c_str() : "";
        BaseWidget* w = nullptr;
        for (size_t k = 0; k < pool.size(); ++k)
            if (pool[k]->Name == name) {
                w = pool[k];
                // A widget taken here must leave the pool, because Apply deletes whatever remains
                // there. It also keeps one widget from being docked twice.
                pool.erase(pool.begin() + long(k));
                break;
            }
        if (!w) {
            w = new FrameWidget;
            w->Name = name;
        }
        header->AddChild(w);
    }
}

// Creates one widget per stored node and descends into the areas; header leaves go to FillHeader
// instead. An area that is not a dock space, as the root may be, has no orientation to restore.
void BuildDockTree(BaseWidget* area, const DockLayoutElement& e, std::vector<BaseWidget*>& pool) {
    if (IsSpace(area)) static_cast<DockSpace*>(area)->Orientation = e.Ordering;
    for (int i = 0; i < e.SubDocks.Count(); ++i) {
        const DockLayoutElement* s = e.SubDocks[i];
        if (!s) continue;
        BaseWidget* made;
        if (s->Ordering == -2) {
            auto* header = new DockableHeader;
            header->AddCloseButton(10);
            header->CursorBand = 32;
            made = header;
        } else {
            made = new DockSpace;
        }
        made->X = s->x;
        made->Y = s->y;
        made->Width = s->Width;
        made->Height = s->Height;
        area->AddChild(made);
        if (s->Ordering == -2)
            FillHeader(static_cast<DockableHeader*>(made), *s, pool);
        else
            BuildDockTree(made, *s, pool);
    }
    // An area with neither sub-docks nor windows is the one that holds the view. If a layout has
    // several, the last one visited wins.
    if (e.SubDocks.Count() == 0 && e.WindowsNames.Count() == 0) CentralDockSpace() = area;
}

void AddName(ClassArray<_str>& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && name == list[i]->c_str()) return;
    list.Add(new _str(name.c_str()));
}

}  // namespace

// Records the live headers and dock spaces below the area and passes over other children. Ordering
// keeps its default of -1 when the area is not a dock space. An empty space yields a node without
// SubDocks, which BuildDockTree later takes as the central area.
void DockLayoutElement::CaptureSpace(BaseWidget* area, float width, float height) {
    Width = width;
    Height = height;
    x = area->X;
    y = area->Y;
    if (IsSpace(area)) Ordering = static_cast<DockSpace*>(area)->Orientation;
    for (BaseWidget* c : area->Children) {
        if (!Live(c)) continue;
        if (IsHeader(c)) {
            auto* e = new DockLayoutElement;
            e->CaptureHeader(static_cast<DockableHeader*>(c));
            SubDocks.Add(e);
        } else if (IsSpace(c)) {
            auto* e = new DockLayoutElement;
            e->CaptureSpace(c, c->Width, c->Height);
            SubDocks.Add(e);
        }
    }
}

void DockLayoutElement::CaptureHeader(DockableHeader* header) {
    Width = header->Width;
    Height = header->Height;
    x = header->X;
    y = header->Y;
    CurrElement.Set(header->ActiveTab.c_str());
    // This value marks a header leaf. BuildDockTree tests for it to choose between a header and a
    // dock space.
    Ordering = -2;
    for (BaseWidget* c : header->Children)
        if (!c->Name.empty()) AddName(WindowsNames, c->Name);
}

void DockLayoutElement::CollectWindowNames(std::vector<std::string>& out) const {
    for (int i = 0; i < WindowsNames.Count(); ++i)
        if (WindowsNames[i]) out.push_back(WindowsNames[i]->c_str());
    for (int i = 0; i < SubDocks.Count(); ++i)
        if (SubDocks[i]) SubDocks[i]->CollectWindowNames(out);
}

void DocksLayout::Capture() {
    // Clears earlier contents first, since CaptureSpace appends to SubDocks and a second capture
    // would otherwise add to the first.
    ResetMembers(this);
    if (BaseWidget* root = DockRoot()) CaptureSpace(root, root->Width, root->Height);
}

// The order matters: docked windows are floated, the old areas destroyed, the pop-ups placed, and
// only then are the named windows gathered and docked in the new tree.
void DockLayoutElement::Apply() {
    BaseWidget* root = DockRoot();
    BaseWidget* popups = MainWindowWidget();
    if (!root) return;
    ++g_generation;
    while (UndockOne(root)) {
    }
    // Must follow the undocking loop, or the windows still docked would be marked dead together
    // with their areas.
    root->MarkChildrenDead();
    std::vector<std::string> names;
    CollectWindowNames(names);
    ClonesArray<WindowPos>& positions = WindowPositions();
    for (int i = 0; i < positions.Count(); ++i)
        if (positions[i]) positions[i]->expanded = false;
    if (popups) {
        const std::vector<BaseWidget*> children = popups->Children;
        for (BaseWidget* c : children)
            if (Live(c) && IsHeader(c) && !(c->Flags & kFlagModal)) {
                c->State &= uint8_t(~kStateVisible);
                SplitIntoSingleWindows(c);
            }
    }
    // Runs before the floating headers are gathered, so the pointers kept below are to widgets
    // that survived.
    DestroyDeadWidgets();
    std::vector<BaseWidget*> floating;
    if (popups) {
        const std::vector<BaseWidget*> children = popups->Children;
        for (BaseWidget* c : children) {
            if (!Live(c) || !IsHeader(c)) continue;
            if (c->Name.empty())
                SplitIntoSingleWindows(c);
            else
                floating.push_back(c);
        }
    }
    for (int i = 0; i < wps.Count(); ++i) {
        const WindowPos* r = wps[i];
        WindowPos* w = r ? FindWindowPos(r->WndName.c_str()) : nullptr;
        if (!w) continue;
        // Assigns only the PlacementRecord part, into the shared position found by name. Records
        // with no matching position are skipped.
        static_cast<PlacementRecord&>(*w) = *r;
        for (BaseWidget* h : floating) {
            if (h->Name != w->WndName.c_str()) continue;
            h->State |= kStateVisible;
            h->Flags |= kFlagExpanded;
            h->Floating = 1;
            h->FloatX = float(w->floatX);
            h->FloatY = float(w->floatY);
            h->Width = float(w->width);
            h->Height = float(w->height);
            h->Flags &= uint8_t(~kFlagAutoHeight);
        }
    }
    wps.ResetMembers(&wps);
    std::vector<BaseWidget*> pool;
    // The pop-ups are searched first, so if two widgets share a name, FillHeader docks the one
    // from the pop-ups.
    CollectLayoutWidgets(popups, names, pool);
    CollectLayoutWidgets(root, names, pool);
    // The index moves on only when an entry is kept. Entries that could not be detached leave the
    // pool, so they are neither docked nor deleted below.
    for (size_t i = 0; i < pool.size();) {
        if (pool[i]->RemoveFromParent())
            ++i;
        else
            pool.erase(pool.begin() + long(i));
    }
    // The old central space may have been destroyed above. BuildDockTree sets a new one if the
    // layout has an empty area; otherwise the root takes the role.
    CentralDockSpace() = nullptr;
    BuildDockTree(root, *this, pool);
    if (!CentralDockSpace()) CentralDockSpace() = root;
    // What is left are surplus widgets: two named A with a single A in the layout leave one here.
    // They have no parent any more, so they are deleted directly.
    for (BaseWidget* w : pool) {
        comms::LogMessage("Deleted: %s", w->Name.c_str());
        delete w;
    }
    root->ArrangeChildren();
}

int PageLayoutGeneration() { return g_generation; }

bool PageLayoutLoaded(int page) { return page >= 0 && page < kPages && g_loaded[page]; }

void SaveDockPage() {
    const int page = CurrentRoom();
    // Before the interface exists there is nothing to capture, and an empty
    // file would replace the page the user arranged.
    if (page < 0 || page >= kPages || !DockRoot()) return;
    DocksLayout layout;
    layout.Capture();
    if (BaseWidget* popups = MainWindowWidget())
        for (BaseWidget* c : popups->Children) {
            if (!Live(c) || !IsHeader(c) || !c->IsVisible()) continue;
            for (BaseWidget* g : c->Children)
                if (g->IsVisible() && !g->Name.empty()) layout.Pops.Add(new _str(g->Name.c_str()));
        }
    ClonesArray<WindowPos>& positions = WindowPositions();
    // Only expanded positions are stored, as copies. The name is set separately from the
    // PlacementRecord part, and Apply needs it to find the position again.
    for (int i = 0; i < positions.Count(); ++i)
        if (positions[i] && positions[i]->expanded) {
            auto* copy = new WindowPos;
            static_cast<PlacementRecord&>(*copy) = *positions[i];
            copy->WndName.Set(positions[i]->WndName.c_str());
            layout.wps.Add(copy);
        }
    layout.SaveXmlFile(WorkingPagePath(page).c_str());
}

void LoadDockPage() {
    const int page = CurrentRoom();
    if (page < 0 || page >= kPages) return;
    g_loaded[page] = true;
    RegisterElementPrototype();
    DocksLayout layout;
    std::string read = WorkingPagePath(page);
    layout.LoadXmlFile(read.c_str());
    // The test is on the content, not on the result of the read, so a file that loads but holds no
    // docks also gives way to the default page. The reset drops whatever the first read left
    // behind.
    if (layout.SubDocks.Count() == 0) {
        layout.ResetMembers(&layout);
        read = DefaultPagePath(page);
        layout.LoadXmlFile(read.c_str());
    }
    if (layout.SubDocks.Count() == 0) {
        // Nothing stored and no shipped default: the page is one view area
        // and nothing docked. Applying it still puts away the windows that
        // another room opened; each room's tools open their own again.
        layout.ResetMembers(&layout);
        auto* view = new DockLayoutElement;
        if (BaseWidget* root = DockRoot()) view->Width = root->Width, view->Height = root->Height;
        layout.SubDocks.Add(view);
        layout.Apply();
        return;
    }
    // Keeps a copy of whichever file supplied the layout, working or default. The bare view case
    // above returns earlier and writes none.
    CopyFileResolved(read.c_str(), PrevPagePath(page).c_str(), true);
    layout.Apply();
}

// Stores the docked tree alone, without the pop-up placements and names that SaveDockPage adds.
bool SaveDocksLayoutFile(const char* path) {
    if (!path || !*path || !DockRoot()) return false;
    DocksLayout layout;
    layout.Capture();
    return layout.SaveXmlFile(path);
}

bool LoadDocksLayoutFile(const char* path) {
    if (!path || !*path || !DockRoot()) return false;
    RegisterElementPrototype();
    DocksLayout layout;
    // A failed read returns before Apply, so the present arrangement stays untouched.
    if (!layout.LoadXmlFile(path)) return false;
    layout.Apply();
    return true;
}

void HandleDockInfoKeys() {
    const bool chord = app::IsKeyPressed(0x11) && app::IsKeyPressed(0x12) && app::IsKeyPressed(0x10);
    if (!chord) return;
    // 83 and 76 are the character codes of S and L. With both held, the snapshot is written first
    // and then read back in the same call.
    if (app::IsKeyPressed(83)) {
        DocksLayout layout;
        layout.Capture();
        layout.SaveXmlFile(kDockInfo);
    }
    if (app::IsKeyPressed(76)) {
        RegisterElementPrototype();
        DocksLayout layout;
        if (layout.LoadXmlFile(kDockInfo)) layout.Apply();
    }
}

}  // namespace ui
