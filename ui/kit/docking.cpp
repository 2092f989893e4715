// Dock spaces, dock windows with tabs, tearing tabs off, drop zones and the
// docking that a released window drag performs.
#include "ui/kit/docking.h"

#include <algorithm>
#include <cmath>

#include "app/services/font_pages.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "ui/options/draw2d.h"
#include "ui/kit/frames.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/interface.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"

namespace ui {

namespace {

// Negative codes select built-in skin elements in DrawSkinElement calls made through Skin().
constexpr int kSkinSplitter = -21;
constexpr int kSkinDockedFrame = -12;
constexpr int kSkinFloatingFrame = -22;
constexpr int kSkinHeaderBar = -5;
constexpr int kSkinTabStrip = -8;
constexpr int kSkinActiveTab = -3;
constexpr int kSkinInactiveTab = -4;
constexpr uint32_t kPreviewColour = 0x60A0A0FFu;
// Size given to a window that takes one torn-off or split-off panel; docking later rescales it to
// the space it joins.
constexpr float kSingleWidth = 200, kSingleHeight = 360;
// ShrinkTabs stops narrowing the inactive tabs near the first value and does not push the active
// tab under the second.
constexpr int kMinInactiveTab = 20, kMinActiveTab = 32;

// Counts the passes in which a splitter drag changed sizes. DockSpace::Layout increments it, and
// the two accessors below read and clear it.
int g_extraPasses = 0;

void Skin(const WidgetRect& r, int code, uint32_t colour) {
    const float rect[4] = {r.x, r.y, r.width, r.height};
    const float region[4] = {0, 0, 1, 1};
    DrawSkinElement(rect, code, region, colour, -1, 1, 1);
}

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not, so two rectangles that share an edge do not both claim the same pixel.
bool Inside(const WidgetRect& r, float x, float y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Moves each side out by d, so a width of 4 grown by 2 becomes 8; a negative d shrinks the
// rectangle.
WidgetRect Grow(const WidgetRect& r, float d) { return {r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d}; }

// The type id checks here stand in front of the static_casts to DockSpace and DockableHeader
// below, and accept null.
bool IsSpace(const BaseWidget* w) { return w && w->GetWidgetTypeId() == kTypeDockSpace; }
bool IsHeader(const BaseWidget* w) { return w && w->GetWidgetTypeId() == kTypeDockableHeader; }

// A widget marked dead stays in its parent's Children until the sweep, so code that walks Children
// has to filter with this.
bool Live(const BaseWidget* w) { return w && !w->Dead; }

// Takes a widget out of the tree it is in and sends it to the next sweep:
// it goes to the main window widget (or the top-level list) marked dead, so
// that nothing running now loses it under its feet.
void Retire(BaseWidget* w) {
    if (!w) return;
    if (w->GetParentWidget()) w->RemoveFromParent();
    auto& top = TopLevelWidgets();
    // Looked up before anything is added: a widget already in the top-level list stays there and
    // must not get a second entry. The main window widget is likewise not made a child of itself
    // below.
    const bool topLevel = std::find(top.begin(), top.end(), w) != top.end();
    w->MarkDead();
    if (topLevel) return;
    if (BaseWidget* main = MainWindowWidget(); main && main != w)
        main->Children.push_back(w);
    else
        AddTopLevelWidget(w);
}

// Moves child from its parent into target (appended).
void MoveInto(BaseWidget* child, BaseWidget* target) {
    // Detached first, so that the child does not sit in two Children lists at once.
    if (child->GetParentWidget()) child->RemoveFromParent();
    target->AddChild(child);
}

// The window floats at its screen position under the main window widget.
void FloatAt(BaseWidget* w, float x, float y) {
    // FloatX/FloatY and ScreenX/ScreenY hold the absolute position, X/Y the one relative to the
    // main window widget. With main at ScreenX 100, floating at x = 340 gives X = 240.
    w->Floating = 1;
    w->FloatX = w->ScreenX = x;
    w->FloatY = w->ScreenY = y;
    if (BaseWidget* main = MainWindowWidget()) {
        w->X = x - main->ScreenX;
        w->Y = y - main->ScreenY;
    } else {
        w->X = x;
        w->Y = y;
    }
}

// AddChild appends, so the rotate brings the new last entry to the front: [a, b, w] becomes [w, a,
// b]. Without a main window widget w joins the top-level list and its order is left alone.
BaseWidget* InsertFirstUnderMain(BaseWidget* w) {
    if (BaseWidget* main = MainWindowWidget()) {
        main->AddChild(w);
        auto& list = main->Children;
        std::rotate(list.begin(), list.end() - 1, list.end());
    } else {
        AddTopLevelWidget(w);
    }
    return w;
}

bool HoldsPanel(const BaseWidget* window, const std::string& name) {
    for (FrameWidget* p : TabPanels(window))
        if (p->Name == name) return true;
    return false;
}

// Used when a new panel of the same name is about to replace the old one. TabPanels skips dead
// panels, so the old one stops counting as a tab at once, before the sweep.
void MarkPanelsNamed(BaseWidget* window, const std::string& name) {
    for (FrameWidget* p : TabPanels(window))
        if (p->Name == name) p->MarkDead();
}

// Depth-first search that descends through live dock spaces and stops at the first live dock
// window holding a live panel of that name.
DockableHeader* FindHolderUnder(BaseWidget* root, const std::string& name) {
    if (!root) return nullptr;
    for (BaseWidget* c : root->Children) {
        if (!Live(c)) continue;
        if (IsHeader(c) && HoldsPanel(c, name)) return static_cast<DockableHeader*>(c);
        if (IsSpace(c))
            if (DockableHeader* h = FindHolderUnder(c, name)) return h;
    }
    return nullptr;
}

// The dock space parent of window, searched under root.
bool ParentIsSpaceUnder(BaseWidget* root, const BaseWidget* window) {
    // Goes down through dock spaces only. A window found directly under a root that is not a
    // space, such as a floating window under the main window widget, therefore gives false.
    if (!root) return false;
    for (BaseWidget* c : root->Children) {
        if (c == window) return IsSpace(root);
        if (IsSpace(c) && ParentIsSpaceUnder(c, window)) return true;
    }
    return false;
}

void ShowWindow(BaseWidget* w) { w->State |= kStateVisible; }

// Docked windows first (deepest spaces first, last child first), then the
// edge zones of the spaces.
bool FindWindowZone(BaseWidget* space, DropRecord& r, float x, float y) {
    // Nested spaces are tried before this space's own windows, and children from last to first.
    // The first window with a matching zone ends the search.
    for (auto it = space->Children.rbegin(); it != space->Children.rend(); ++it)
        if (IsSpace(*it) && Live(*it) && FindWindowZone(*it, r, x, y)) return true;
    for (auto it = space->Children.rbegin(); it != space->Children.rend(); ++it) {
        BaseWidget* w = *it;
        // The dragged window is skipped so that it cannot be its own target; floating windows do
        // not accept docking either.
        if (!IsHeader(w) || !Live(w) || !w->IsVisible() || w->Floating || w == r.dragged) continue;
        const WidgetRect rect = w->GetRect();
        if (!Inside(rect, x, y)) continue;
        // Types are 0 top, 1 left, 2 bottom, 3 right. For a 400 x 240 window the right zone starts
        // at px 350, the left one ends at 50, the top one ends at py 10 and the bottom one starts
        // at 210. The side tests come first, so a corner counts as left or right.
        const float px = x - rect.x, py = y - rect.y, e8w = rect.width / 8, e8h = rect.height / 8;
        r.targetWindow = w;
        r.beside = true;
        if (px >= rect.width - e8w) {
            r.type = 3;
            r.preview = {rect.x + rect.width - e8w, rect.y - 10, e8w, rect.height + 10};
        } else if (px < e8w) {
            r.type = 1;
            r.preview = {rect.x, rect.y - 10, e8w, rect.height + 10};
        } else if (py < 10) {
            r.type = 0;
            r.preview = {rect.x, rect.y, rect.width, e8h};
        } else if (py >= rect.height - e8h) {
            r.type = 2;
            r.preview = {rect.x, rect.y + rect.height - e8h, rect.width, e8h};
        } else if (py < 30) {
            // The band from 10 to 30 pixels below the top edge, between the side zones, means
            // joining as tabs. There beside is false and type has no meaning.
            r.beside = false;
            r.preview = {rect.x, rect.y, rect.width, 30};
        } else {
            // The middle of a window is no zone. The target set above is taken back, so that a
            // later space zone is not mistaken by OnDropped for a drop on this window.
            r.targetWindow = nullptr;
            r.beside = false;
            continue;
        }
        return true;
    }
    return false;
}

// The innermost space wins. The caller must pass a DockSpace, since the pointer is cast without a
// check.
bool FindSpaceZone(BaseWidget* space, DropRecord& r, float x, float y) {
    for (auto it = space->Children.rbegin(); it != space->Children.rend(); ++it)
        if (IsSpace(*it) && Live(*it) && FindSpaceZone(*it, r, x, y)) return true;
    auto* s = static_cast<DockSpace*>(space);
    const WidgetRect rect = s->GetRect();
    if (!Inside(rect, x, y)) return false;
    // Edge zones are an eighth of the size but at most 32 pixels: a space 160 wide has zones of
    // 20, one 800 wide has 32 and not 100.
    const float zw = std::min(rect.width / 8, 32.0f), zh = std::min(rect.height / 8, 32.0f);
    const int o = s->Orientation;
    // A row offers its left and right edges, a column its top and bottom ones, so a drop cannot
    // contradict the direction in use. An undecided space (-1) offers all four.
    const bool rowZones = o == 1 || o == 3 || o == -1, columnZones = o == 0 || o == 2 || o == -1;
    bool hit = false;
    auto take = [&](int type, const WidgetRect& preview) {
        r.type = type;
        r.preview = preview;
        hit = true;
    };
    // The later hit overwrites the earlier one. In an undecided space the top left corner matches
    // both left and top and ends as top.
    if (rowZones && x >= rect.x + rect.width - zw) take(3, {rect.x + rect.width - zw, rect.y, zw, rect.height});
    if (rowZones && x < rect.x + zw) take(1, {rect.x, rect.y, zw, rect.height});
    if (columnZones && y < rect.y + zh) take(0, {rect.x, rect.y, rect.width, zh});
    if (columnZones && y >= rect.y + rect.height - zh) take(2, {rect.x, rect.y + rect.height - zh, rect.width, zh});
    if (hit) r.targetSpace = s;
    return hit;
}

}  // namespace

int SplitterExtraPasses() { return g_extraPasses; }
void ResetSplitterExtraPasses() { g_extraPasses = 0; }

bool HasMainDockSpace() { return DockRoot() != nullptr; }

// The result is a snapshot in child order, so callers may move panels while walking it. Tab
// indices in Tabs[] follow this same order. Dock windows are frames too and must be left out
// explicitly; unnamed children are no tabs, because tabs are identified by name.
std::vector<FrameWidget*> TabPanels(const BaseWidget* window) {
    std::vector<FrameWidget*> out;
    if (!window) return out;
    for (BaseWidget* c : window->Children) {
        if (!Live(c) || c->Name.empty() || IsHeader(c)) continue;
        if (auto* f = dynamic_cast<FrameWidget*>(c)) out.push_back(f);
    }
    return out;
}

// ---- dock space ----

DockSpace::DockSpace() { DockSpace::Reset(); }

// The global pointer must not outlive the space, as Layout compares against it and creates a new
// work space when it is null.
DockSpace::~DockSpace() {
    if (CentralDockSpace() == this) CentralDockSpace() = nullptr;
}

// Layout runs as the paint callback, so sizes and splitter rectangles are renewed with painting.
// HitSplitter is put ahead of the left-button handlers already present and relies on the
// rectangles of the last Layout.
void DockSpace::Reset() {
    BaseWidget::Reset();
    Orientation = 0;
    ActiveSplitter = 0;
    SplitterCount = 0;
    Reserved = 0;
    SetCallback(kEventPaint, NewCallback(this, &DockSpace::Layout));
    PrependCallback(kEventLeftDown, NewCallback(this, &DockSpace::HitSplitter));
}

// Order matters here: the splitter drag changes sizes, merging and floating change the child list,
// then the remaining children are scaled to fit, and last the splitters are rebuilt from the final
// positions.
bool DockSpace::Layout() {
    std::vector<BaseWidget*> kids;
    for (BaseWidget* c : Children)
        if (Live(c)) kids.push_back(c);
    const bool isRoot = DockRoot() == this, isWork = CentralDockSpace() == this;
    // An empty space goes back to undecided, so the next window docked sets its direction. A
    // nested one is marked dead; the root and the work space stay even when empty.
    if (kids.empty()) {
        Orientation = -1;
        Cursor = -1;
        SplitterCount = 0;
        if (!isRoot && !isWork) MarkDead();
        return false;
    }
    const InputState& in = Input();
    // Releasing the button ends the drag before another movement is applied.
    if (!LeftButtonDown()) ActiveSplitter = 0;
    const bool row = IsRow();
    // Splitter drag.
    if (ActiveSplitter > 0 && ActiveSplitter <= SplitterCount) {
        // ActiveSplitter counts from 1, with 0 for none. The stored indices point into Children as
        // it was in the last pass, and the list may have shrunk since, hence the bounds check.
        const int k = ActiveSplitter - 1;
        const int b = SplitterBefore[k], a = SplitterAfter[k];
        if (b >= 0 && a >= 0 && size_t(b) < Children.size() && size_t(a) < Children.size()) {
            BaseWidget* before = Children[size_t(b)];
            BaseWidget* after = Children[size_t(a)];
            // What one neighbour gains the other loses, so the sum stays the same and the scaling
            // below does not undo the drag. Moving a splitter by +20 between widths 300 and 500
            // gives 320 and 480, with the second starting 20 further right.
            const float delta = float(row ? in.MouseX - LastPointerX : in.MouseY - LastPointerY);
            if (row) {
                before->Width += delta;
                after->X += delta;
                after->ScreenX += delta;
                after->Width -= delta;
            } else {
                before->Height += delta;
                after->Y += delta;
                after->ScreenY += delta;
                after->Height -= delta;
            }
            // The next pass must measure from here, or the same movement would be added again.
            LastPointerX = in.MouseX;
            LastPointerY = in.MouseY;
            ++g_extraPasses;
        }
    }
    // Merge one nested space of the same direction.
    for (size_t i = 0; i < Children.size(); ++i) {
        BaseWidget* c = Children[i];
        if (!IsSpace(c) || !Live(c) || c == CentralDockSpace() || (c->Flags2 & kFlag2Overlay)) continue;
        if ((static_cast<DockSpace*>(c)->Orientation & 1) != (Orientation & 1)) continue;
        // The list is emptied first, so the dead space no longer holds the children it hands over.
        // With [A, S, B] and S holding x and y, AddChild gives [A, S, B, x, y] and the rotate [A,
        // x, y, S, B].
        std::vector<BaseWidget*> moved;
        moved.swap(c->Children);
        for (BaseWidget* m : moved) AddChild(m);
        // In their order at the merged space's place.
        std::rotate(Children.begin() + long(i), Children.end() - long(moved.size()), Children.end());
        c->MarkDead();
        // Children has been reordered under the loop, so any further nested space waits for the
        // next pass.
        break;
    }
    // Hidden windows float out; the rest is counted.
    const BaseWidget* dragged = DraggedWidget();
    bool dragChild = false;
    // Walks a copy, because FloatDockWindow retires the window and so removes it from Children.
    for (BaseWidget* c : std::vector<BaseWidget*>(Children)) {
        if (!Live(c)) continue;
        if (c == dragged) dragChild = true;
        if (IsHeader(c) && !c->IsVisible()) {
            // FloatDockWindow shows the window it returns, which may be a new one, so the hidden
            // state has to be put back on that result.
            BaseWidget* out = FloatDockWindow(c);
            if (out) out->State &= uint8_t(~kStateVisible);
        }
    }
    // Collected again, since merging and floating have changed the list. Overlays take no share of
    // the room.
    kids.clear();
    for (BaseWidget* c : Children)
        if (Live(c) && !(c->Flags2 & kFlag2Overlay)) kids.push_back(c);
    if (kids.size() == 1) {
        bool emptied = false;
        if (IsSpace(kids[0]) && kids[0] != CentralDockSpace() && TabPanels(kids[0]).empty() &&
            kids[0]->Children.empty()) {
            kids[0]->MarkDead();
            emptied = true;
        }
        // A lone child in the work space, or in a root without one, gets a new empty space as its
        // neighbour, which becomes the work space. The old work space is then an ordinary
        // container around both.
        if (!emptied && (isWork || (isRoot && !CentralDockSpace()))) {
            auto* work = new DockSpace;
            work->Width = Width;
            work->Height = Height;
            AddChild(work);
            if (!CentralDockSpace() || isWork) CentralDockSpace() = work;
            // Bit 2 marks docking to the right or at the bottom, where the window belongs after
            // the work space: [W, work] becomes [work, W]. The test for >= 0 is needed because -1
            // has that bit set as well.
            if (Orientation >= 0 && (Orientation & 2)) {
                auto& list = Children;
                std::iter_swap(std::find(list.begin(), list.end(), kids[0]), list.end() - 1);
            }
            kids.clear();
            for (BaseWidget* c : Children)
                if (Live(c) && !(c->Flags2 & kFlag2Overlay)) kids.push_back(c);
        }
    }
    const float gap = float(DockSpaceDist);
    // While a child is being dragged the sizes are left alone, so the neighbours do not shift
    // under the pointer.
    if (!dragChild && !kids.empty()) {
        float sum = 0;
        for (BaseWidget* c : kids) sum += row ? c->Width : c->Height;
        const float own = row ? Width : Height;
        const float available = own - float(kids.size() - 1) * gap;
        if (available > 0) {
            // Sizes act as proportions. Widths 250 and 1000 in a space of 1000 with a gap of 4
            // give 996 / 1250 = 0.7968: the first becomes 199 and the last takes the remaining
            // 797. Children with practically no size are not scaled, which avoids dividing by
            // zero.
            const float scale = sum < 1 ? 1.0f : available / sum;
            float pos = 0;
            for (size_t i = 0; i < kids.size(); ++i) {
                BaseWidget* c = kids[i];
                float size = std::floor((row ? c->Width : c->Height) * scale);
                // The last child takes what is left, so pixels lost to floor() do not show as a
                // strip at the end.
                if (i + 1 == kids.size()) size = own - pos;
                if (row) {
                    c->X = pos;
                    c->Width = size;
                } else {
                    c->Y = pos;
                    c->Height = size;
                }
                // Popup-layer children keep their own screen position and floating state.
                if (!(c->Flags & kFlagPopupLayer)) {
                    c->ScreenX = ScreenX + c->X + MarginLeft;
                    c->ScreenY = ScreenY + c->Y + MarginTop;
                    c->Floating = 0;
                }
                pos += size + gap;
            }
        }
    }
    // Splitters between neighbours.
    const bool dragging = ActiveSplitter > 0;
    SplitterCount = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        BaseWidget* c = kids[i];
        // Across the layout direction a child fills the space, and no size falls below 1, so the
        // proportions of the next pass stay usable. This rests during a splitter drag.
        if (!dragging) {
            if (row)
                c->Height = std::max(Height, 1.0f), c->Width = std::max(c->Width, 1.0f);
            else
                c->Width = std::max(Width, 1.0f), c->Height = std::max(c->Height, 1.0f);
        }
        if (i + 1 == kids.size() || SplitterCount >= kMaxSplitters) continue;
        WidgetRect r = row ? WidgetRect{c->ScreenX + c->Width, c->ScreenY, gap, c->Height}
                           : WidgetRect{c->ScreenX, c->ScreenY + c->Height, c->Width, gap};
        Skin(r, kSkinSplitter, opt::InterfaceColor1);
        // Indices refer to Children and not to kids, which leaves out dead widgets and overlays,
        // because the drag code above looks them up in Children.
        const auto indexOf = [&](BaseWidget* w) {
            return int(std::find(Children.begin(), Children.end(), w) - Children.begin());
        };
        SplitterBefore[SplitterCount] = indexOf(c);
        SplitterAfter[SplitterCount] = indexOf(kids[i + 1]);
        // Two pixels wider on each side than drawn, for the cursor test. HitSplitter adds two
        // more, so a press is accepted slightly further out.
        Splitters[SplitterCount++] = Grow(r, 2);
    }
    int cursor = -1;
    for (int i = 0; i < SplitterCount; ++i)
        if (Inside(Splitters[i], float(in.MouseX), float(in.MouseY))) cursor = row ? 2 : 3;
    // The resize cursor stays during a drag even when the pointer runs ahead of the splitter.
    if (ActiveSplitter > 0) cursor = row ? 2 : 3;
    Cursor = cursor;
    return false;
}

bool DockSpace::HitSplitter() {
    const InputState& in = Input();
    for (int i = std::min(SplitterCount, kMaxSplitters) - 1; i >= 0; --i) {
        if (!Inside(Grow(Splitters[i], 2), float(in.MouseX), float(in.MouseY))) continue;
        // Stores the index plus one, because 0 means no drag. The pointer position is saved with
        // it, so the first delta in Layout is the movement since the press.
        ActiveSplitter = i + 1;
        LastPointerX = in.MouseX;
        LastPointerY = in.MouseY;
        return true;
    }
    return false;
}

// ---- dock window ----

DockableHeader::DockableHeader() { DockableHeader::Reset(); }

void DockableHeader::Reset() {
    FrameWidget::Reset();
    TabCount = 0;
    // 2 means undecided: the next DrawTabs turns it into 1 when docked or 0 when floating.
    // DockInto sets it back to 2 so that the choice is made anew.
    TitleMode = 2;
    SetCallback(kEventPaint, NewCallback(this, &DockableHeader::DrawTabs));
    SetCallback(kEventFilesDropped, NewCallback(this, &DockableHeader::ForwardActivate));
    PrependCallback(kEventLeftDown, NewCallback(this, &DockableHeader::OnTabClick));
}

bool DockableHeader::DrawTabs() {
    PrependCallback(kEventLeftDown, NewCallback(this, &DockableHeader::OnTabClick));
    const bool docked = IsInDockSpace();
    if (TitleMode == 2) TitleMode = docked ? 1 : 0;
    FrameTexture = docked ? kSkinDockedFrame : kSkinFloatingFrame;
    // A docked window has no header bar, so tabs and content move up by 10. At a height of 360 the
    // content runs from 31 to 357 when floating and from 21 to 357 when docked: the bottom edge
    // stays put.
    const float a = TitleMode == 1 ? -10.0f : 0.0f;
    const WidgetRect content{3, a + 31, Width - 7, Height - 28 - a - 6};
    std::vector<FrameWidget*> tabs = TabPanels(this);
    if (tabs.size() > size_t(kMaxTabs)) tabs.resize(size_t(kMaxTabs));
    // A window that has lost its last panel removes itself here.
    if (tabs.empty()) {
        TabCount = 0;
        MarkDead();
        return false;
    }
    // ActiveTab is a name and not an index, so it survives reordering. When that panel has left
    // the window, the first tab takes over.
    bool found = false;
    for (FrameWidget* p : tabs) found = found || p->Name == ActiveTab;
    if (!found) ActiveTab = tabs[0]->Name;
    std::vector<float> widths;
    std::vector<std::string> labels;
    int active = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
        FrameWidget* p = tabs[i];
        // A panel may carry a caption key of its own beside its name.
        labels.push_back(GetLocalizedText(p->AuxText.empty() ? p->Name.c_str() : p->AuxText.c_str()));
        widths.push_back(float(app::MeasureTextWidth(labels.back().c_str())) + 10);
        if (p->Name == ActiveTab) {
            active = int(i);
            p->State |= kStateVisible;
            // The resize event goes out only when the local rectangle differs, not with each
            // paint. The screen position is still renewed every time, because the window itself
            // may have moved.
            const bool changed = p->X != content.x || p->Y != content.y || p->Width != content.width ||
                                 p->Height != content.height;
            p->X = content.x;
            p->Y = content.y;
            p->Width = content.width;
            p->Height = content.height;
            p->ScreenX = ScreenX + p->X + MarginLeft;
            p->ScreenY = ScreenY + p->Y + MarginTop;
            p->Colour = 0;
            if (changed) p->SendEvent(kEventResized);
        } else {
            p->State &= uint8_t(~kStateVisible);
        }
    }
    // The header bar's skin is tinted by the window's own colour: drawn
    // untinted, the light skin laid a white band over the window's first
    // rows.
    if (TitleMode == 0) Skin({ScreenX + 7, ScreenY + 6, Width - 15, 64}, kSkinHeaderBar, Colour);
    ShrinkTabs(widths, active, Width);
    // The strip and the tabs that fit.
    const float y = ScreenY + 10 + a;
    Skin({ScreenX + 3, y, Width - 5, 18}, kSkinTabStrip, opt::BackgroundTabColor1);
    float x = ScreenX + 7;
    TabCount = 0;
    for (size_t i = 0; i < tabs.size(); ++i) {
        // Tabs that do not fit even after shrinking are not drawn. TabCount then covers just the
        // drawn ones, and the click and drag handlers test no others.
        if (x + widths[i] - ScreenX > Width + 1) break;
        // One pixel narrower than the step to the next tab, which leaves a thin gap between
        // neighbours.
        const WidgetRect r{x - 2, y, widths[i] - 1, 18};
        const bool isActive = int(i) == active;
        Skin(r, isActive ? kSkinActiveTab : kSkinInactiveTab,
             isActive ? opt::ActiveTabColor1 : opt::PassiveTabColor1);
        char label[256];
        FitTextEnd(labels[i].c_str(), label, sizeof label, widths[i] - 5);
        DrawInterfaceText(label, r.x, r.y + 2, int(r.width), 1, 12,
                          isActive ? opt::ActiveTabFontColor1 : opt::FontColor1);
        Tabs[TabCount++] = r;
        x += widths[i];
    }
    const InputState& in = Input();
    const float px = float(in.MouseX), py = float(in.MouseY);
    Cursor = Inside(GetRect(), px, py) ? 1 : -1;
    // The panels were already placed above, so a tab chosen here comes to the front at the next
    // paint.
    if (in.ViewPress && LeftButtonDown()) {
        for (int i = 0; i < TabCount; ++i) {
            if (!Inside(Tabs[i], px, py)) continue;
            ActiveTab = tabs[size_t(i)]->Name;
            Cursor = -1;
        }
    }
    // While this window is dragged, the zone under the pointer is outlined. Four nested frames,
    // from 2 pixels outside to 1 inside, add up to one thick border.
    if (DraggedWidget() == this) {
        DropRecord r;
        if (FindDropTarget(r, px, py))
            for (float inset : {-2.0f, -1.0f, 0.0f, 1.0f}) {
                const float rect[4] = {r.preview.x + inset, r.preview.y + inset, r.preview.width - 2 * inset,
                                       r.preview.height - 2 * inset};
                DrawRectFrame(rect, 0, kPreviewColour);
            }
    }
    return false;
}

// Lowers the widest inactive tabs pixel by pixel, so wide tabs level off before narrow ones lose
// anything. Widths {100, 60, 80} with the first active and room 200 become {100, 50, 50}.
void ShrinkTabs(std::vector<float>& widths, int active, float room) {
    auto total = [&] {
        float t = 0;
        for (float w : widths) t += w;
        return t;
    };
    while (total() > room) {
        float widest = 0;
        for (size_t i = 0; i < widths.size(); ++i)
            if (int(i) != active) widest = std::max(widest, widths[i]);
        const float cap = widest - 1;
        // Also ends the loop when there is no inactive tab: widest is then 0 and the cap -1.
        if (cap < float(kMinInactiveTab)) break;
        for (size_t i = 0; i < widths.size(); ++i)
            if (int(i) != active) widths[i] = std::min(widths[i], cap);
    }
    // Only what the inactive tabs could not give up is taken from the active one. A lone tab of
    // 100 becomes 90 in a room of 90, but 32 in a room of 20.
    const float excess = total() - room;
    if (excess > 0 && active >= 0 && size_t(active) < widths.size())
        widths[size_t(active)] = std::max(float(kMinActiveTab), widths[size_t(active)] - excess);
}

bool DockableHeader::OnTabClick() {
    const std::vector<FrameWidget*> tabs = TabPanels(this);
    const InputState& in = Input();
    // The rectangles come from the last paint while the panel list is current. Taking the smallest
    // count keeps both lookups in range when panels have left in between.
    const int n = std::min({TabCount, int(tabs.size()), kMaxTabs});
    for (int i = 0; i < n; ++i) {
        if (!Inside(Tabs[i], float(in.MouseX), float(in.MouseY))) continue;
        ActiveTab = tabs[size_t(i)]->Name;
        // The press is used up here, so that DrawTabs does not handle it a second time.
        ClearViewPress();
        return true;
    }
    return false;
}

// Files dropped on a tab go to its panel first, then to the panel's live children until one
// accepts them. The tab comes to the front only if they were accepted, yet a drop on a tab returns
// true either way.
bool DockableHeader::ForwardActivate() {
    const std::vector<FrameWidget*> tabs = TabPanels(this);
    const InputState& in = Input();
    const int n = std::min({TabCount, int(tabs.size()), kMaxTabs});
    for (int i = 0; i < n; ++i) {
        if (!Inside(Tabs[i], float(in.MouseX), float(in.MouseY))) continue;
        FrameWidget* panel = tabs[size_t(i)];
        bool handled = panel->SendEvent(kEventFilesDropped);
        // The size is read again in each round, since a handler may change the child list.
        for (size_t c = 0; !handled && c < panel->Children.size(); ++c)
            if (Live(panel->Children[c])) handled = panel->Children[c]->SendEvent(kEventFilesDropped);
        if (handled) ActiveTab = panel->Name;
        return true;
    }
    return false;
}

// Decides what a drag moves. On a tab, that panel is torn off into a window of its own; elsewhere
// the whole window floats. The caller must go on with the returned widget, which may not be this
// one.
BaseWidget* DockableHeader::GetDragWidget(float x, float y) {
    const std::vector<FrameWidget*> tabs = TabPanels(this);
    const int n = std::min({TabCount, int(tabs.size()), kMaxTabs});
    for (int i = 0; i < n; ++i) {
        if (!Inside(Tabs[i], x, y)) continue;
        FrameWidget* panel = tabs[size_t(i)];
        // An empty name skips the search for an existing window, so this one is new. It is created
        // hidden and has to be shown.
        DockableHeader* window = FindOrCreateDockWindow("", true, 80, 80, 2000, 2000);
        ShowWindow(window);
        MoveInto(panel, window);
        window->Width = kSingleWidth;
        window->Height = kSingleHeight;
        window->Name = panel->Name + "_SINGLE";
        window->ActiveTab = panel->Name;
        FloatAt(window, ScreenX, ScreenY);
        window->Flags |= kFlagExpanded;
        panel->Flags2 |= kFlag2WasUndocked;
        // The last tab has gone, so nothing is left to show. The window is retired rather than
        // deleted because its own method is still running.
        if (TabPanels(this).empty()) Retire(this);
        return window;
    }
    return FloatDockWindow(this);
}

void DockableHeader::OnDropped() {
    // A window already retired must not be docked again.
    if (Dead) return;
    const InputState& in = Input();
    DropRecord r;
    // Set before the search, so that the window under the pointer is found and not the dragged one
    // itself.
    r.dragged = this;
    if (!FindDropTarget(r, float(in.MouseX), float(in.MouseY))) return;
    BaseWidget* target = r.targetWindow;
    // Docking beside a window replaces it, in its parent, with a new space that holds both
    // windows.
    if (target && target != this && r.beside) {
        BaseWidget* parent = target->GetParentWidget();
        auto* space = new DockSpace;
        // Reset leaves 0, which would already be a column. With -1 the first DockInto below sets
        // the direction from the drop type.
        space->Orientation = -1;
        space->X = target->X;
        space->Y = target->Y;
        space->Width = target->Width;
        space->Height = target->Height;
        space->ScreenX = target->ScreenX;
        space->ScreenY = target->ScreenY;
        if (parent) {
            auto& list = parent->Children;
            const auto it = std::find(list.begin(), list.end(), target);
            // The index is taken before the removal. With [A, T, B] it is 1; removing T and adding
            // the space gives [A, B, S], and the rotate puts S in the old place: [A, S, B].
            const long at = long(it - list.begin());
            target->RemoveFromParent();
            parent->AddChild(space);
            std::rotate(list.begin() + at, list.end() - 1, list.end());
        } else {
            delete space;
            return;
        }
        // The target goes in first and fixes the direction, then this window is placed relative to
        // it. Type 1 ends as [this, target], type 3 as [target, this].
        DockInto(space, target, r.type);
        DockInto(space, this, r.type);
        return;
    }
    // No window was hit, so the drop is on the edge of a space.
    if (!target || target == this) {
        if (r.targetSpace) DockInto(r.targetSpace, this, r.type);
        return;
    }
    // Merge as tabs.
    for (FrameWidget* p : TabPanels(this)) MoveInto(p, target);
    Retire(this);
}

// ---- operations ----

bool FindDropTarget(DropRecord& r, float x, float y) {
    r.targetWindow = nullptr;
    r.targetSpace = nullptr;
    r.beside = false;
    // Holding either of these keys turns docking off: no zone is previewed, and a released window
    // stays floating.
    if (app::IsKeyPressed(0x10) || app::IsKeyPressed(0x11)) return false;
    BaseWidget* root = DockRoot();
    if (!root) return false;
    // Window zones go before space edges where both cover the pointer. The IsSpace test below
    // protects the cast in FindSpaceZone.
    if (FindWindowZone(root, r, x, y)) return true;
    return IsSpace(root) && FindSpaceZone(root, r, x, y);
}

void DockInto(DockSpace* space, BaseWidget* window, int type) {
    if (!space || !window) return;
    // Remembered first, because another window may take over the panels below and must then get
    // this window's place and size.
    const WidgetRect rect{window->X, window->Y, window->Width, window->Height};
    BaseWidget* docked = window;
    // An existing floating window of that name takes the panels.
    if (BaseWidget* main = MainWindowWidget(); main && !window->Name.empty()) {
        for (BaseWidget* c : main->Children) {
            if (c == window || !Live(c) || !IsHeader(c) || c->Name != window->Name) continue;
            for (FrameWidget* p : TabPanels(window)) MoveInto(p, c);
            Retire(window);
            docked = c;
            // Retire may have appended to the list being walked, so the loop must not continue.
            break;
        }
    }
    // The widget may sit under a parent or in the top-level list. It has to leave both before the
    // space takes it.
    if (docked->GetParentWidget()) docked->RemoveFromParent();
    auto& top = TopLevelWidgets();
    top.erase(std::remove(top.begin(), top.end(), docked), top.end());
    ShowWindow(docked);
    docked->Floating = 0;
    docked->X = rect.x;
    docked->Y = rect.y;
    docked->Width = rect.width;
    docked->Height = rect.height;
    if (IsHeader(docked)) static_cast<DockableHeader*>(docked)->TitleMode = 2;
    // The first window docked into an undecided space sets the direction. Later ones keep it, and
    // type merely picks the end: 2 and 3 append, 0 and 1 go to the front.
    if (space->Orientation == -1) {
        space->AddChild(docked);
        space->Orientation = type;
    } else if (type == 2 || type == 3) {
        space->AddChild(docked);
    } else {
        space->AddChild(docked);
        std::rotate(space->Children.begin(), space->Children.end() - 1, space->Children.end());
    }
}

// A window that is in no dock space comes back unchanged. Otherwise a new window takes over name,
// size, active tab and panels, and the old one is retired, so callers must use the result.
BaseWidget* FloatDockWindow(BaseWidget* window) {
    if (!window) return nullptr;
    if (!ParentIsSpaceUnder(DockRoot(), window) && !ParentIsSpaceUnder(MainWindowWidget(), window)) return window;
    DockableHeader* out = FindOrCreateDockWindow("", true, 80, 80, 2000, 2000);
    ShowWindow(out);
    out->Name = window->Name;
    out->Width = window->Width;
    out->Height = window->Height;
    FloatAt(out, window->ScreenX, window->ScreenY);
    // Kept open: a floating window does not close when the pointer leaves.
    out->Flags |= kFlagExpanded;
    if (IsHeader(window)) out->ActiveTab = static_cast<DockableHeader*>(window)->ActiveTab;
    for (FrameWidget* p : TabPanels(window)) MoveInto(p, out);
    // The new window has taken the name, so a search by name must no longer find the retired one.
    window->Name.clear();
    // Its own drag or paint callback may be running: the sweep deletes it.
    Retire(window);
    return out;
}

namespace {

// Where the next layout pass puts the widget on the screen. A window placed
// in this very frame (a dock window made for a new panel) still holds in
// ScreenX and ScreenY the place it was added at, not its own.
void LaidOutPosition(const BaseWidget* w, float& x, float& y) {
    if (w->Floating) {
        x = w->FloatX, y = w->FloatY;
        return;
    }
    const BaseWidget* p = w->GetParentWidget();
    if (!p) {
        x = w->X + w->MarginLeft, y = w->Y + w->MarginTop;
        return;
    }
    LaidOutPosition(p, x, y);
    x += w->X + p->MarginLeft;
    y += w->Y + p->MarginTop;
}

}  // namespace

void SplitIntoSingleWindows(BaseWidget* window) {
    if (!window) return;
    // Read before the panels move and the window is retired, since both change the tree this is
    // computed from.
    float at[2];
    LaidOutPosition(window, at[0], at[1]);
    std::vector<FrameWidget*> shown;
    for (FrameWidget* p : TabPanels(window))
        if (p->IsVisible()) shown.push_back(p);
    // With one visible panel the window already is a single one and needs just the name; it stays
    // where it is, docked or not.
    if (shown.size() == 1) {
        window->Name = shown[0]->Name + "_SINGLE";
        return;
    }
    // The new windows open at the same point, that of the old window. With no visible panel the
    // loop does nothing and the window is simply retired.
    for (FrameWidget* p : shown) {
        DockableHeader* w = FindOrCreateDockWindow("", true, 80, 80, 2000, 2000);
        w->Name = p->Name + "_SINGLE";
        w->ActiveTab = p->Name;
        w->Width = kSingleWidth;
        w->Height = kSingleHeight;
        FloatAt(w, at[0], at[1]);
        w->Flags |= kFlagExpanded;
        p->Flags2 &= uint8_t(~kFlag2WasUndocked);
        MoveInto(p, w);
    }
    Retire(window);
}

// Looks for a window of that name under the main window widget, then for one holding a panel of
// that name there or in the dock tree, and creates one if neither exists. An empty name goes
// straight to creating.
DockableHeader* FindOrCreateDockWindow(const std::string& name, bool resizable, int minWidth, int minHeight,
                                       int maxWidth, int maxHeight) {
    DockableHeader* window = nullptr;
    if (!name.empty()) {
        if (BaseWidget* main = MainWindowWidget()) {
            for (BaseWidget* c : main->Children) {
                if (!Live(c) || !IsHeader(c)) continue;
                if (c->Name == name) {
                    window = static_cast<DockableHeader*>(c);
                    break;
                }
                if (HoldsPanel(c, name)) {
                    // The caller's new panel replaces the one found, which is marked dead while
                    // its window is kept and reused.
                    MarkPanelsNamed(c, name);
                    window = static_cast<DockableHeader*>(c);
                    break;
                }
            }
        }
        if (!window) {
            window = FindHolderUnder(DockRoot(), name);
            if (window) {
                MarkPanelsNamed(window, name);
                window->MakeMovable(window, false);
            }
        }
    }
    if (!window) {
        window = new DockableHeader;
        // Hidden until the caller has filled and placed it; ShowWindow makes it visible.
        window->State &= uint8_t(~kStateVisible);
        window->Name = name + "_SINGLE";
        InsertFirstUnderMain(window);
    }
    // A docked window gets its place from its space, so raising, resizing and the close button are
    // set up just for floating ones.
    if (window->IsInDockSpace()) return window;
    window->BringForward();
    window->MakeMovable(window, false);
    if (resizable)
        window->Flags2 |= kFlag2StoredSize;
    else
        window->Flags2 &= uint8_t(~kFlag2StoredSize);
    window->CursorBand = 32;
    if (resizable) window->MakeResizable(minWidth, maxWidth, minHeight, maxHeight);
    window->AddCloseButton(10);
    return window;
}

// Searches the dock tree before the main window widget; a null, empty or unknown name does
// nothing. The widget is hidden at once because the sweep deletes it later.
void HideAndRemoveWidget(const char* name) {
    if (!name || !*name) return;
    BaseWidget* w = nullptr;
    if (BaseWidget* root = DockRoot()) w = root->FindChild(name, true);
    if (!w)
        if (BaseWidget* main = MainWindowWidget()) w = main->FindChild(name, true);
    if (!w) return;
    w->State &= uint8_t(~kStateVisible);
    Retire(w);
}

}  // namespace ui
