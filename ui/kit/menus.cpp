// Text menus, combo boxes and caption rows of the widget kit.
#include "ui/kit/menus.h"

#include "script/commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/services/font_pages.h"
#include "app/input/key_table.h"
#include "comms/render/batches.h"
#include "ui/options/draw2d.h"
#include "ui/kit/frames.h"
#include "ui/options/hidden_items.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/interface.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/scroller.h"
#include "ui/kit/skin_draw.h"

namespace ui {

namespace {

constexpr int kSkinHighlight = -24;
constexpr int kSkinComboField = -19;
constexpr int kSkinComboButton = -20;
// A click on a title this soon after a hover opened its drop-down keeps it open.
constexpr uint32_t kClickAfterHoverOpenMs = 600;
// Listed items stand right of this; hidden commands far to the left.
constexpr float kListedLeft = -2000;
// Larger than the distance to kListedLeft, so an item moved by this much fails the "listed" tests
// in Arrange and PressOnGrip.
constexpr float kHiddenShift = 10000;

uint32_t Now() { return g_widgetTicks(); }

// Compares the last pointer position with the bare rectangle, whatever lies above it. The left and
// top edges belong to the widget, the right and bottom ones do not.
bool PointerOver(const BaseWidget* w) {
    if (!w || !w->IsVisible()) return false;
    const float x = float(Input().MouseX), y = float(Input().MouseY);
    return x >= w->ScreenX && x < w->ScreenX + w->Width && y >= w->ScreenY && y < w->ScreenY + w->Height;
}

// The types this code casts to TextWidget without a further check; a type added here must derive
// from it. A null widget counts as type 0 and fails.
bool IsText(const BaseWidget* w) {
    const uint32_t t = w ? w->GetWidgetTypeId() : 0;
    return t == kTypeTextWidget || t == kTypeFrameWidget || t == kTypeWidgetsFolder || t == kTypeDockableHeader;
}

float HotKeyWidth(const BaseWidget* w) {
    const char* key = app::FormatHotKeyBracketed(w);
    return key && *key ? float(app::MeasureTextWidth(key)) : 0.0f;
}

// The 3D view's area: the work area, else the whole view.
WidgetRect WorkAreaRect() {
    float r[4];
    // A work area with no width or height is ignored.
    if (WorkArea(r) && r[2] > 0 && r[3] > 0) return {r[0], r[1], r[2], r[3]};
    return GetViewRect();
}

// Goes by the exact type id, so a new class derived from TextMenu with an id of its own must be
// added here to be treated as a menu.
TextMenu* AsMenu(BaseWidget* w) {
    const uint32_t t = w ? w->GetWidgetTypeId() : 0;
    return t == kTypeTextMenu || t == kTypeComboBox ? static_cast<TextMenu*>(w) : nullptr;
}

// Dead children can still be in the list, so a scroller just marked dead must not be found again.
VScroller* ScrollerOf(const BaseWidget* w) {
    for (BaseWidget* c : w->Children)
        if (c && c->GetWidgetTypeId() == kTypeVScroller && !c->Dead) return static_cast<VScroller*>(c);
    return nullptr;
}

// Paint of a menu item (before its own): the highlight bar while hovered,
// the item's text in the highlight text colour over it.
bool PaintItemHighlight(TextMenu* menu) {
    BaseWidget* item = GetCurrentWidget();
    if (!item || !menu || !menu->DropDown) return false;
    // An item with a colour of its own keeps it; the others switch between the normal and the
    // highlight colour at each paint.
    if (auto* text = dynamic_cast<TextWidget*>(item); text && !text->OwnColour) {
        text->OwnColour2 = item->IsHovered();
        text->TextColour = item->IsHovered() ? opt::FontHighlightColor1 : opt::FontColor1;
    }
    if (!item->IsHovered()) return false;
    const BaseWidget* d = menu->DropDown;
    // The bar takes its width from the drop-down, 3 pixels in on both sides, so it looks the same
    // under short and long items.
    const float rect[4] = {d->ScreenX + 3, item->ScreenY, d->Width - 6, item->Height + 1};
    const float region[4] = {0, 0, 1, 1};
    // The mask keeps just the top bit of the alpha: FF becomes 80, and a value below 80 becomes 0.
    DrawSkinElement(rect, kSkinHighlight, region, opt::HighlightColor1 & 0x80FFFFFFu, -1, 1, 1);
    return false;
}

// Customizing mode: a click on a command's check shows or hides the command.
bool ToggleHiddenCommand(TextWidget* item, const char* keyCopy) {
    (void)keyCopy;
    if (!item || item->Name.size() < 2) return true;
    // Cuts the "$" that AddTextItem and AddCaption put before the key.
    const std::string key = item->Name.substr(1);
    // The list of hidden items is brought in line with the check as it stands now: set means
    // shown.
    if (item->OwnCheckState)
        UnhideItem(key.c_str());
    else
        HideItem(key.c_str());
    return true;
}

void MakeCheckItem(TextWidget* item, const char* key) {
    item->OptionText = key;
    item->OwnCheckState = !IsItemHidden(key);
    // The check points into the item itself, so it needs no storage elsewhere and lives as long as
    // the item.
    item->CheckTarget = &item->OwnCheckState;
    WBaseCallback* r = NewCallback(GetPenInterface(), &ToggleHiddenCommand, item, static_cast<const char*>(nullptr));
    // Together with the true that ToggleHiddenCommand returns, this ends the press there, so a
    // click in this mode toggles the command instead of running it.
    r->StopIfHandled = 1;
    item->SetCallback(kEventLeftDown, r);
}

// Paint of a separator line: as wide as the drop-down allows.
bool KeepSeparatorWidth(BaseWidget* dropDown) {
    BaseWidget* line = GetCurrentWidget();
    // Done at paint time because Arrange may have given the drop-down a new width since the line
    // was added.
    if (line && dropDown) line->Width = dropDown->Width - 18;
    return false;
}

// Paint of a side menu's arrow: right-aligned in its item.
bool KeepArrowRight(BaseWidget* item) {
    BaseWidget* arrow = GetCurrentWidget();
    if (!arrow || !item) return false;
    arrow->X = item->Width - 16;
    // Cut to whole pixels: an item 21 high puts the arrow at 2, not 2.5.
    arrow->Y = float(int((item->Height - 16) / 2));
    return false;
}

// Walks the whole tree below root and hides the open drop-downs of other menus at the same depth.
// Parents have a smaller depth and so stay open, as do panels that were torn off.
void CloseOthersOfDepth(BaseWidget* root, const TextMenu* opening) {
    if (!root) return;
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        TextMenu* m = AsMenu(c);
        if (m && m != opening && m->Depth == opening->Depth && m->DropDown && m->DropDown->IsVisible() &&
            !(m->DropDown->Flags & kFlagExpanded))
            m->DropDown->State &= uint8_t(~kStateVisible);
        CloseOthersOfDepth(c, opening);
    }
}


TextMenu* NewSideMenu(const std::string& name, int depth) {
    auto* m = new TextMenu;
    // The name comes before Reset because MakeDropDown copies it and gives a grip to named menus
    // only. The options come after, since Reset would overwrite them.
    m->Name = name;
    m->Reset();
    m->Placement = 1;
    m->Depth = depth;
    m->SubMenu = true;
    m->Colour = opt::InterfaceColor1;
    // Such a menu opens by hover; TitleClick leaves presses on it alone.
    m->ClickToggles = false;
    return m;
}

void AddSideArrow(BaseWidget* item) {
    auto* arrow = new DrawTexRect("textures\\RightArrow.dds", 0, 1, 1);
    arrow->Uv[0] = arrow->Uv[1] = 0;
    arrow->Uv[2] = arrow->Uv[3] = 1;
    arrow->Width = arrow->Height = 16;
    for (uint32_t& c : arrow->CornerColours) c = opt::FontColor1;
    // Prepended, so the arrow is placed before it draws itself.
    arrow->PrependCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(arrow), &KeepArrowRight, item));
    item->AddChild(arrow);
}

// An item that leads to a side menu has no action of its own, so its press and release handlers
// go, along with those of its images. The side menu, also a child, keeps its handlers.
void DropClickCallbacks(BaseWidget* item) {
    for (BaseWidget* c : item->Children)
        if (c && c->GetWidgetTypeId() == kTypeDrawTexRect) {
            c->RemoveCallbacks(kEventLeftDown);
            c->RemoveCallbacks(kEventLeftUp);
        }
    item->RemoveCallbacks(kEventLeftDown);
    item->RemoveCallbacks(kEventLeftUp);
}

}  // namespace

bool& CustomizingUi() {
    static bool on = false;
    return on;
}

// While this is set, hovering another title of the menu bar opens it without a click (see
// TextMenu::Open).
bool& MenuBarOpen() {
    static bool open = false;
    return open;
}

namespace {
void CloseOpenMenusUnder(BaseWidget* root) {
    for (BaseWidget* c : root->Children) {
        if (!c || c->Dead) continue;
        TextMenu* m = AsMenu(c);
        // A drop-down torn off into a panel of its own stays.
        if (m && m->IsOpen() && !(m->DropDown->Flags & kFlagExpanded)) m->Close();
        // The search also goes on inside panels that stay, so a side menu opened from a torn-off
        // one is closed too.
        CloseOpenMenusUnder(c);
    }
}
}  // namespace

void CloseOpenMenus() {
    for (BaseWidget* w : TopLevelWidgets())
        if (w && !w->Dead) CloseOpenMenusUnder(w);
    MenuBarOpen() = false;
}

// CloseOnLeave compares the pointer with this to tell whether it is still on the menu bar.
float& TopBarHeight() {
    static float h = 48;
    return h;
}

// Decides between a literal and a key: "#Save" shows "Save", "2x" and "Save as" are shown as they
// are because of the leading digit and the blank, and "SaveAs" is looked up. A null key gives an
// empty caption.
std::string MenuCaption(const char* key, bool literal) {
    if (!key) return {};
    if (literal) return key;
    if (key[0] == '#') return key + 1;
    if (std::isdigit(static_cast<unsigned char>(key[0])) || std::strchr(key, ' ')) return key;
    return GetLocalizedText(key);
}

// ---- TextMenu ----

TextMenu::TextMenu() { TextMenu::Reset(); }

TextMenu::TextMenu(int placement, int, const char* id) {
    Name = std::string("$MENU_") + (id ? id : "");
    Reset();
    // Reset has just set the placement to 3, so the caller's value must be stored after it.
    Placement = placement;
    ItemAlign = 0;
}

// Sets the options back to their defaults, so a caller changes them after this call. The drop-down
// and the items in it are kept when it is still alive.
void TextMenu::Reset() {
    BaseWidget::Reset();
    Margin = 4;
    Depth = 0;
    Unused = 0;
    Placement = 3;
    MaxDropHeight = 1000;
    HasScroller = false;
    ClickToggles = true;
    ShowHolder = true;
    MenuBarMember = false;
    LiteralTexts = false;
    FillParent = true;
    SubMenu = false;
    StaysOverOwner = false;
    MakeDropDown();
    SetCallback(kEventPaint, NewCallback(this, &TextMenu::PaintMenu));
    SetCallback(kEventHoverPaint, NewCallback(this, &TextMenu::HoverOpen));
    SetCallback(kEventLeftDown, NewCallback(this, &TextMenu::TitleClick));
    SetCallback(kEventLeftUp, NewCallback(this, &ClickInside));
}

void TextMenu::MakeDropDown() {
    // A live drop-down that still belongs to this menu is reused; otherwise a second Reset would
    // add another one beside it.
    if (!DropDown || DropDown->Dead || DropDown->GetParentWidget() != this) {
        DropDown = new FrameWidget;
        AddChild(DropDown);
    }
    FrameWidget* d = DropDown;
    d->Name = Name;
    d->Hint = " ";
    d->Surface = -3;
    d->FrameTexture = -14;
    d->Flags |= kFlagPopupLayer | kFlagModal;
    d->State |= kStateOpaque;
    // Starts hidden; Open is what shows it.
    d->State &= uint8_t(~kStateVisible);
    d->SetCallback(kEventPaint, NewCallback(this, &TextMenu::CloseOnLeave));
    d->SetCallback(kEventLeftDown, NewCallback(this, &TextMenu::PressInDropDown));
    if (!Name.empty() && !d->FindChild("HOLDER", false)) {
        auto* holder = new FrameWidget;
        holder->Name = "HOLDER";
        holder->Colour = 0xFFFFFFFFu;
        holder->FrameTexture = -9;
        d->AddChild(holder);
        // Dragging the grip moves the whole drop-down.
        holder->MakeMovable(d, false);
        // Has to run before the drag handler that MakeMovable set up: a press that really hits an
        // item must not start a drag.
        holder->PrependCallback(kEventLeftDown, NewCallback(this, &TextMenu::PressOnGrip))->StopIfHandled = 1;
        d->SetCallback(kEventDragStarted, NewCallback(this, &TextMenu::TearOff));
    }
}

// The flag marks the drop-down as a panel of its own. From then on leaving it, pressing an item in
// it or opening another menu no longer closes it.
bool TextMenu::TearOff() {
    if (DropDown) DropDown->Flags |= kFlagExpanded;
    return false;
}

bool TextMenu::CloseTornOff() {
    if (DropDown) {
        DropDown->Flags &= uint8_t(~kFlagExpanded);
        DropDown->State &= uint8_t(~kStateVisible);
        DropDown->Floating = 0;
    }
    // The press on the close button should not count as a press in the 3D view as well.
    ClearViewPress();
    return true;
}

bool TextMenu::IsOpen() const { return DropDown && DropDown->IsVisible(); }

void TextMenu::Close() {
    if (DropDown) DropDown->State &= uint8_t(~kStateVisible);
}

// Counts by type, which leaves out the grip, separators and scroller. Hidden commands do count,
// since they are moved aside but not made invisible.
int TextMenu::CountVisibleItems() const {
    int n = 0;
    if (DropDown)
        for (const BaseWidget* c : DropDown->Children)
            if (c && c->IsVisible() && !c->Dead && c->GetWidgetTypeId() == kTypeTextWidget) ++n;
    return n;
}

void TextMenu::Clear() {
    if (!DropDown) return;
    // The scroller's callbacks sit on the drop-down, which outlives it, so they are taken off
    // before the scroller is marked dead.
    for (BaseWidget* c : DropDown->Children)
        if (c && c->GetWidgetTypeId() == kTypeVScroller) RemoveScrollerCallbacks(DropDown, c);
    DropDown->MarkChildrenDead();
    HasScroller = false;
}

// Laid out again at each paint, so new items, scrolling and a resized title take effect without a
// separate call.
bool TextMenu::PaintMenu() {
    Arrange();
    return false;
}

// Stacks the listed items in a column, gives them the width of the widest, shapes the grip and
// then limits the height, adding a scroller when the items do not fit. Open relies on it for the
// drop-down's size.
void TextMenu::Arrange() {
    // The menu covers its title completely, so hovering or pressing the title reaches the menu.
    if (FillParent)
        if (BaseWidget* p = GetParentWidget()) {
            X = Y = 0;
            Width = p->Width;
            Height = p->Height;
        }
    FrameWidget* d = DropDown;
    if (!d || d->Dead) return;
    const float a = float(Margin + 4);
    // Side menus start from a small minimum, the others from the title's width: with Margin 4 and
    // a title of 100 this is 92, and the final width comes to 4 + 92 + 4 = 100.
    const float minWidth = Placement <= 1 ? 32 : Width - a;
    d->FrameTexture = -14;
    VScroller* scroller = ScrollerOf(d);
    const float offset = scroller ? scroller->Position : 0;
    auto* holder = static_cast<FrameWidget*>(d->FindChild("HOLDER", false));
    if (holder && holder->Dead) holder = nullptr;
    if (holder && !ShowHolder) {
        holder->State &= uint8_t(~kStateVisible);
        holder = nullptr;
    }
    // Items added after the scroller would stand behind it in the list, so it is moved back to the
    // end.
    if (scroller && d->Children.back() != scroller) {
        d->Children.erase(std::find(d->Children.begin(), d->Children.end(), scroller));
        d->Children.push_back(scroller);
    }
    const bool tornOff = (d->Flags & kFlagExpanded) != 0;
    float y = -offset;
    // Leaves room for the grip, more when it is a title bar. With a scroller the items start at
    // the top edge.
    if (holder && !scroller) y = (tornOff ? 12 : 6) - offset;
    d->MarginRight = d->MarginTop = d->MarginBottom = float(Margin);

    auto placed = [&](const BaseWidget* c) {
        return c && c->IsVisible() && !c->Dead && c->X > kListedLeft && c != scroller && c != holder &&
               c->GetWidgetTypeId() != kTypeDrawTexRect && !(c->Flags2 & kFlag2Overlay);
    };
    float w = minWidth;
    for (BaseWidget* c : d->Children) {
        if (!placed(c)) continue;
        c->X = a;
        c->Y = y;
        y += c->Height;
        float edge = a + c->Width;
        // Measured from the text, not from the item's Width, which the previous pass stretched;
        // otherwise the drop-down could not shrink again. A text of 80 with a hot key of 30 gives
        // 8 + 80 + 16 + 30 = 134.
        if (IsText(c)) edge = a + float(static_cast<TextWidget*>(c)->GetTextWidth()) + 16 + HotKeyWidth(c);
        w = std::max(w, edge);
    }
    for (BaseWidget* c : d->Children)
        if (c && (placed(c) || (c->GetWidgetTypeId() == kTypeTextWidget && c != holder))) c->Width = w - a;

    if (holder) {
        // On a torn-off panel the grip becomes a title bar with the parent's caption and a close
        // button. The button is recognised by its type, so later passes reuse it.
        if (tornOff) {
            holder->X = 1;
            holder->Y = -4;
            holder->Width = w + 6;
            holder->Height = 16;
            holder->FrameTexture = -3;
            holder->Colour = opt::HeadersColor1;
            const BaseWidget* title = GetParentWidget();
            holder->Text = IsText(title) ? static_cast<const TextWidget*>(title)->Text : std::string();
            BaseWidget* close = nullptr;
            for (BaseWidget* c : holder->Children)
                if (c && !c->Dead && c->GetWidgetTypeId() == kTypeDrawTexRect) close = c;
            if (!close) {
                auto* button = new DrawTexRect("Textures/close.tga", 0, 1, 1);
                button->Uv[0] = button->Uv[1] = 0;
                button->Uv[2] = button->Uv[3] = 1;
                for (uint32_t& c : button->CornerColours) c = opt::FontColor1;
                button->SetCallback(kEventLeftDown, NewCallback(this, &TextMenu::CloseTornOff));
                holder->AddChild(button);
                close = button;
            }
            close->Width = close->Height = 16;
            close->X = holder->Width - 16;
            close->Y = 0;
        } else {
            holder->X = 3;
            holder->Y = 1;
            holder->Width = w + 2;
            holder->Height = 16;
            holder->FrameTexture = -9;
            holder->Colour = 0xFFFFFFFFu;
            holder->Text.clear();
            // Removes the close button left from the time as a panel.
            holder->MarkChildrenDead();
        }
    }

    d->Width = float(Margin) + w + 4;
    // The column began at -offset, so adding the offset back makes the height independent of
    // scrolling: 300 of items scrolled by 50 end at 250, and 4 + 250 + 4 + 50 = 308.
    d->Height = float(Margin) + y + 4 + offset;

    const WidgetRect work = WorkAreaRect();
    const int maximum = int(work.y + work.height - 24);
    // The scroller was built for the old limit. It is dropped here and made anew below if the
    // items still do not fit.
    if (maximum != MaxDropHeight && scroller) {
        RemoveScrollerCallbacks(d, scroller);
        scroller->MarkDead();
        scroller = nullptr;
        HasScroller = false;
    }
    MaxDropHeight = maximum;
    // An existing scroller is kept while the limit stays the same, even if the items would now
    // fit; its range then becomes 0.
    if (d->Height > float(maximum) || scroller) {
        const float full = d->Height;
        d->Height = float(maximum);
        if (!scroller) {
            scroller = d->AddVScroller("", false);
            scroller->Height -= 7;
            scroller->X += 3;
            HasScroller = true;
        }
        scroller->Range = std::max(0.0f, full - float(maximum));
        scroller->Page = float(maximum);
    }
    // Scrolled items move past the edges of the drop-down and must be cut off there.
    if (HasScroller)
        d->State |= kStateClips;
    else
        d->State &= uint8_t(~kStateClips);
}

void OpenRowMenuAtPointer(TextMenu* menu, BaseWidget* row) {
    if (!menu || !row) return;
    // The pointer is turned into the row's coordinates and kept inside the row. The menu needs
    // FillParent off, or Arrange would put X back to 0.
    menu->X = std::clamp(float(Input().MouseX) - row->ScreenX, 0.0f, row->Width);
    menu->Y = 0;
    // Open chooses sides by the screen position, so it is set here instead of waiting for the next
    // layout.
    menu->ScreenX = row->ScreenX + menu->X;
    menu->ScreenY = row->ScreenY;
    menu->StaysOverOwner = true;
    menu->Open(TextMenu::kOpenByClick);
}

void TextMenu::Open(int position) {
    if (!(State & kStateEnabled) || !DropDown) return;
    FrameWidget* d = DropDown;
    // Hovering does not pull a torn-off panel back to its title unless the left button is down.
    if ((d->Flags & kFlagExpanded) && !ClickToggles && !LeftButtonDown()) return;
    d->Flags &= uint8_t(~kFlagExpanded);
    if (position != kOpenByClick) {
        // Hover does not open a menu while the left button is held, nor until more than 150 ms
        // after LeaveTime. A menu that works by click also has to belong to a menu bar that is
        // already open.
        if (LeftButtonDown() || Now() - LeaveTime <= kHoverOpenDelayMs) return;
        if (ClickToggles && !(MenuBarMember && MenuBarOpen())) return;
    }
    // The placement below needs the drop-down's current size.
    Arrange();
    const WidgetRect& view = GetViewRect();
    const float W = view.width, H = view.height;
    if (Placement <= 1) {
        // Opens toward the wider side: right of an item in the left half of the view, else left of
        // it. Below, it hangs down in the upper half and is aligned with the item's bottom in the
        // lower one.
        Placement = ScreenX < W / 2 ? 1 : 0;
        d->X = Placement == 1 ? Width : -d->Width;
        d->Y = ScreenY < H / 2 ? 0 : Height - d->Height;
    } else {
        // Turns upward only when the drop-down would come within 40 of the bottom and the title
        // ends low enough. In a view 800 high, a title ending at 500 with a drop-down of 300
        // turns: 800 > 760 and 500 > 380. The new placement is kept for later openings.
        if (Placement == 3 && ScreenY + Height + d->Height > H - 40 && ScreenY + Height > H / 2 - 20) Placement = 2;
        d->Y = Placement == 3 ? Height : -d->Height;
        d->X = ScreenX < W / 2 ? 0 : Width - d->Width;
    }
    const WidgetRect work = WorkAreaRect();
    const float bottom = ScreenY + d->Y + d->Height, workBottom = work.y + work.height;
    // Moved up by whole pixels, 11 for an overlap of 10.5. The limit of 24 at the top is applied
    // afterwards and so wins when both cannot be met.
    if (bottom > workBottom) d->Y -= std::ceil(bottom - workBottom);
    if (ScreenY + d->Y < 24) d->Y += 24 - (ScreenY + d->Y);
    d->ScreenX = ScreenX + d->X;
    d->ScreenY = ScreenY + d->Y;
    // Hover painting calls Open again while the menu is already open, so the other menus are
    // closed only when this one really appears.
    if (!d->IsVisible()) {
        BaseWidget* main = MainWindowWidget();
        if (main)
            CloseOthersOfDepth(main, this);
        else
            for (BaseWidget* t : TopLevelWidgets()) CloseOthersOfDepth(t, this);
    }
    // Zero stands for "opened by a click", so a hover at tick 0 is stored as 1.
    if (!d->IsVisible()) HoverOpenedAt = position == kOpenByClick ? 0 : std::max<uint32_t>(Now(), 1);
    else if (position == kOpenByClick) HoverOpenedAt = 0;
    d->Flags |= kFlagModal;
    d->State |= kStateVisible;
    // Starts the close delay afresh, giving the pointer time to reach the drop-down.
    d->HoverTime = Now();
}

bool TextMenu::HoverOpen() {
    Open(0);
    return false;
}

bool TextMenu::TitleClick() {
    if (!ClickToggles || !DropDown) return false;
    if (IsOpen() && HoverOpenedAt != 0 && Now() - HoverOpenedAt <= kClickAfterHoverOpenMs) {
        // The pointer came to the title with the menu bar open and the hover
        // opened it on the way to the click: the click asked for it open.
        HoverOpenedAt = 0;
        if (MenuBarMember) MenuBarOpen() = true;
    } else if (IsOpen()) {
        Close();
        if (MenuBarMember) MenuBarOpen() = false;
    } else {
        Open(kOpenByClick);
        if (MenuBarMember) MenuBarOpen() = true;
    }
    ClearViewPress();
    // In customizing mode the press is reported as not handled.
    return !CustomizingUi();
}

// A press on an item closes the menu, but returns false so that this handler does not claim the
// press. A torn-off panel stays for further use.
bool TextMenu::PressInDropDown() {
    if (DropDown && !(DropDown->Flags & kFlagExpanded)) Close();
    return false;
}

// The attached grip spans 1 to 17 while the first item already starts at 6, so the two overlap. A
// press on the shared strip is treated as one on the item, and true stops the drag from starting.
bool TextMenu::PressOnGrip() {
    FrameWidget* d = DropDown;
    if (!d || d->Dead) return false;
    const float x = float(Input().MouseX), y = float(Input().MouseY);
    for (const BaseWidget* c : d->Children) {
        // The grip itself, the scroller and hidden commands are not items that can be hit here.
        if (!c || c->Dead || !c->IsVisible() || c->Name == "HOLDER" || c->X <= kListedLeft ||
            c->GetWidgetTypeId() == kTypeVScroller)
            continue;
        if (x >= c->ScreenX && x < c->ScreenX + c->Width && y >= c->ScreenY && y < c->ScreenY + c->Height) {
            PressInDropDown();
            return true;
        }
    }
    return false;
}

// Runs when the drop-down is painted and closes it once the pointer has been away long enough.
bool TextMenu::CloseOnLeave() {
    FrameWidget* d = DropDown;
    if (!d || !d->IsVisible() || (d->Flags & kFlagExpanded)) return false;
    const uint32_t now = Now();
    // Side menus are descendants of the drop-down, so hovering one of them keeps the whole chain
    // open.
    if (HasHoveredDescendant(d) || IsHovered()) return false;
    if (StaysOverOwner && PointerOver(GetParentWidget())) {
        d->HoverTime = now;  // the close delay counts from leaving the owner
        return false;
    }
    // Both delays must have passed: more than 440 ms since the menu was hovered and more than 220
    // ms since the drop-down was. With hover times 1000 and 1100 it closes from tick 1441 on.
    if (now - HoverTime <= 440 || now - d->HoverTime <= kHoverCloseDelayMs) return false;
    Close();
    // Below the top bar the menu bar mode ends; on the bar it stays, so the next title still opens
    // by hover.
    if (float(Input().MouseY) > TopBarHeight()) MenuBarOpen() = false;
    return false;
}

// ---- items ----

TextWidget* BaseWidget::AddTextItem(const char* key, const char* hintKey, BaseWidget* group, bool checkHidden) {
    // Works on menus and combo boxes only; for another widget the result is null, which the caller
    // has to expect.
    TextMenu* menu = AsMenu(this);
    if (!menu || !menu->DropDown) return nullptr;
    const char* k = key ? key : "";
    auto* item = new TextWidget;
    item->Name = std::string("$") + k;
    item->FontSize = 12;
    item->SetHint(hintKey);
    item->Text = MenuCaption(k, menu->LiteralTexts);
    item->Align = menu->ItemAlign;
    item->Width = float(app::MeasureTextWidth(item->Text.c_str()));
    item->Height = float(comms::GetScrollerWidth() + 3);  // the interface unit and 3
    // Prepended, so the bar lies under the text and the colour is set before the text is drawn.
    item->PrependCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(item), &PaintItemHighlight, menu));
    bool listed = true;
    // The way out of the customizing mode is never hidden.
    if (std::strcmp(k, "CustomizeUI") == 0) checkHidden = false;
    if (checkHidden && CustomizingUi()) {
        MakeCheckItem(item, k);
    } else if (checkHidden && IsItemHidden(k)) {
        // Still in the drop-down: its "$" name keeps hot keys and scripts
        // working.
        item->X -= kHiddenShift;
        item->Text.clear();
        item->Hint.clear();
        listed = false;
    }
    BaseWidget* target = menu->DropDown;
    if (group) {
        // Steps by the new item's own height, so the rows of a group are taken to be equally tall.
        // A hidden command goes to the drop-down instead and leaves no gap in the group.
        item->Y = group->Children.empty() ? 0 : group->Children.back()->Y + item->Height;
        if (listed) target = group;
    }
    target->AddChild(item);
    menu->Arrange();
    menu->DropDown->State |= kStateOpaque;
    return item;
}

void BaseWidget::AddSeparator() {
    TextMenu* menu = AsMenu(this);
    if (!menu || !menu->DropDown) return;
    FrameWidget* d = menu->DropDown;
    BaseWidget* last = nullptr;
    for (BaseWidget* c : d->Children)
        if (c && !c->Dead && c->X > -1000 && c->Name != "HOLDER" && c->GetWidgetTypeId() != kTypeVScroller &&
            !(c->Flags2 & kFlag2Overlay))
            last = c;
    // The line and its spacer are both 2 high, so a second separator in a row is refused, as is
    // one at the top of an empty menu.
    if (!last || last->Height == 2 || last->Width < 4) return;
    auto* line = new FrameWidget;
    line->Height = 2;
    line->FrameTexture = kSkinMenuSeparator;
    line->Colour = opt::InterfaceColor1;
    line->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(line), &KeepSeparatorWidth,
                                               static_cast<BaseWidget*>(d)));
    d->AddChild(line);
    auto* spacer = new BaseWidget;
    spacer->Width = 6;
    spacer->Height = 2;
    d->AddChild(spacer);
    menu->Arrange();
}

TextMenu* BaseWidget::AttachSubMenu(BaseWidget* item, const char* /*name*/) {
    TextMenu* parent = AsMenu(this);
    if (!parent || !item) return nullptr;
    const std::string name = Name.empty() ? std::string("$MENU_") : "$MENU_SUB_" + Name;
    // One level deeper than the parent, so opening it does not close the menu it hangs on.
    TextMenu* sub = NewSideMenu(name, parent->Depth + 1);
    item->AddChild(sub);
    AddSideArrow(item);
    // When customizing, the item's press handler is its check and has to stay.
    if (!CustomizingUi()) DropClickCallbacks(item);
    return sub;
}

TextMenu* BaseWidget::AttachPopupMenu(BaseWidget* owner, BaseWidget* item) {
    if (!owner || !item) return nullptr;
    const TextMenu* parent = AsMenu(owner);
    // Here the side menu hangs on the owner and the item only gets the arrow. An owner that is no
    // menu counts as depth 0.
    TextMenu* sub = NewSideMenu("$MENU_", parent ? parent->Depth + 1 : 1);
    owner->AddChild(sub);
    AddSideArrow(item);
    DropClickCallbacks(item);
    return sub;
}

// ---- caption rows ----

BaseWidget* BaseWidget::AddCaption(const char* key, const char* hintKey, bool named) {
    const char* k = key ? key : "";
    // The row goes below the lowest visible child, wherever that one stands in the list.
    float y = 4;
    for (const BaseWidget* c : Children)
        if (c && c->IsVisible() && c->GetWidgetTypeId() != kTypeVScroller) y = std::max(y, c->Y + c->Height);
    TextWidget* row = nullptr;
    const std::string text = GetLocalizedText(k);
    const bool hidden = *k && IsItemHidden(k);
    if (CustomizingUi() && *k) {
        row = new TextWidget;
        MakeCheckItem(row, k);
        row->Text = text;
    } else {
        auto* label = new FrameWidget;
        label->Colour = 0x00FFFFFFu;
        label->HoverColour = 0x40FFFFFFu;
        label->Text = text;
        // An empty key makes a dividing line, one pixel high in the font colour at a quarter of
        // full opacity.
        if (!*k) {
            const uint32_t c = (opt::FontColor1 & 0xFFFFFFu) | 0x40000000u;
            label->Colour = label->HoverColour = c;
            label->Surface = -4;
        }
        row = label;
    }
    row->FontSize = 12;
    row->Align = 0;
    row->SetHint(hintKey);
    row->X = 8;
    row->Y = y;
    row->Width = float(app::MeasureTextWidth(row->Text.c_str())) + 16;
    row->Height = *k ? float(row->GetTextHeight()) + 2 : 1;
    if (named) row->Name = std::string("$") + k;
    // The caller still gets a row it can set up, but a dead one under the main window, so this
    // widget's layout does not change.
    if (hidden && !CustomizingUi()) {
        BaseWidget* main = MainWindowWidget();
        (main ? main : this)->AddChild(row);
        row->MarkDead();
        return row;
    }
    AddChild(row);
    if (const float hk = HotKeyWidth(row); hk > 0) row->Width += hk + 20;
    Height = row->Y + row->Height + 4;
    Width = std::max(Width, row->Width + 16);
    // Rows are kept equally wide, so a longer caption widens the earlier ones too.
    for (BaseWidget* c : Children)
        if (c && c->GetWidgetTypeId() != kTypeVScroller && !(c->Flags2 & kFlag2Overlay)) c->Width = Width - 16;
    const WidgetRect work = WorkAreaRect();
    const float limit = work.height + 19;
    if (Height > limit) {
        // Height was just worked out from the new row, so this is the whole overflow and not only
        // this row's share: with a work area of 700 and a height of 800 the limit is 719 and the
        // range 81.
        const float excess = Height - limit;
        MarginRight = MarginTop = MarginBottom = 4;
        Height = limit;
        VScroller* s = ScrollerOf(this);
        if (!s) {
            s = AddVScroller("", false);
            s->Height = limit - 9;
        }
        s->Range = excess;
    }
    return row;
}

BaseWidget* BaseWidget::AddLocalizedCaption(const char* key, const char* hintKey, bool named) {
    // The localized text serves as the key from here on, so the row's "$" name and the hidden
    // check go by that text.
    return AddCaption(GetLocalizedText(key ? key : ""), hintKey, named);
}

// ---- ComboBox ----

ComboBox::ComboBox() { ComboBox::Reset(); }

void ComboBox::Reset() {
    TextMenu::Reset();
    Placement = 3;
    ItemAlign = 0;
    // A combo box has a place and size of its own, so Arrange must not stretch it over its parent.
    FillParent = false;
    SubMenu = false;
    ClickToggles = true;
    Cursor = 0;
    if (!Display || Display->Dead || Display->GetParentWidget() != this) {
        Display = new TextWidget;
        AddChild(Display);
    }
    Display->RemoveCallbacks(kEventLeftDown);
    Display->SetCallback(kEventLeftUp, NewCallback(static_cast<BaseWidget*>(Display), &ClickInside));
    Selected = 0;
    Values = nullptr;
    Bound = nullptr;
    ItemFontSize = 12;
    IndexLimit = -1;
    FixedCaption.clear();
    SetCallback(kEventPaint, NewCallback(this, &ComboBox::PaintCombo));
}

TextWidget* BaseWidget::AddListItem(const char* key, const char* hintKey) {
    if (GetWidgetTypeId() != kTypeComboBox) return nullptr;
    auto* combo = static_cast<ComboBox*>(this);
    TextWidget* item = AddTextItem(key, hintKey, nullptr, true);
    if (!item) return nullptr;
    // An entry whose text begins with "[" is not shown.
    if (!item->Text.empty() && item->Text[0] == '[') item->State &= uint8_t(~kStateVisible);
    // The new item is already counted, hence the minus one: the first gets 0. The number is fixed
    // in the callback, so the order of the calls decides it.
    const int position = combo->CountVisibleItems() - 1;
    item->SetCallback(kEventLeftDown, NewCallback(combo, &ComboBox::Choose, position));
    item->FontSize = combo->ItemFontSize;
    return item;
}

void ComboBox::SetEnumerator(Enumerator* enumerator) {
    Values = enumerator;
    if (!enumerator) return;
    // Items are added in the enumerator's order because Choose uses an item's position to fetch
    // its value. A name "Fast" takes the hint key "Fast_HINT".
    for (int i = 0; i < enumerator->GetCount(); ++i) {
        const char* name = enumerator->GetName(i);
        const std::string hint = std::string(name ? name : "") + "_HINT";
        AddListItem(name, hint.c_str());
    }
}

bool ComboBox::Choose(int position) {
    // A position at or above the limit changes neither Selected nor the bound variable, yet still
    // sends the event below. A limit of -1 means none.
    if (IndexLimit == -1 || position < IndexLimit) {
        Selected = position;
        // With an enumerator the bound variable receives the value, not the position: for values
        // 10, 20, 40, position 2 stores 40.
        if (Bound) *Bound = Values && position < Values->GetCount() ? Values->GetValue(position) : position;
    }
    if (!IsHovered()) Close();
    // Sent after the variable is written, so a listener reads the new choice.
    SendEvent(kEventValueChanged);
    ClearViewPress();
    return true;
}

bool ComboBox::PaintCombo() {
    const float W = Width, H = Height;
    const bool enabled = (State & kStateEnabled) != 0;
    uint32_t colour = IsHovered() ? opt::ButtonMOverColor : opt::EditAreaColor1;
    // A disabled box is drawn at about half opacity.
    if (!enabled) colour = (colour & 0xFFFFFFu) | 0x80000000u;
    const float button[4] = {ScreenX + W - 16, ScreenY, 16, H};
    const float field[4] = {ScreenX, ScreenY, W - 16, H};
    static OnceTexture inner;
    if (inner.Get("textures/borders/combo_inner_frame.tga") >= 0) {
        const float region[4] = {0, 0, 1, 1};
        DrawSkinElement(button, kSkinComboButton, region, colour, -1, 1, 1);
        DrawSkinElement(field, kSkinComboField, region, colour, -1, 1, 1);
        if (DropDown) DropDown->FrameTexture = -18;
    } else {
        FillRect(field, 0, colour);
        DrawRectFrame(field, 0, opt::EditAreaBorderColor1);
        DrawRectFrame(button, 0, opt::EditAreaBorderColor1);
    }
    DrawIconCellAt(button[0], ScreenY + float(int((H - 16) / 2)), GetDownArrowTexture(), 16, 0, opt::FontColor1);
    if (!Display) return false;
    Display->X = Display->Y = 0;
    Display->Width = W - 16;
    Display->Height = H;
    // A box less than 17 wide has room for the button alone.
    if (Display->Width < 1) {
        Display->State &= uint8_t(~kStateVisible);
        return false;
    }
    Display->State |= kStateVisible;
    Display->FontSize = ItemFontSize;
    Display->TextColour = enabled ? opt::FontColor1 : (opt::FontColor1 & 0xFFFFFFu) | 0x80000000u;
    // Read again at each paint, so a change made elsewhere shows up by itself. A value the
    // enumerator does not have leaves Selected as it was.
    if (Bound) {
        if (Values) {
            for (int i = 0; i < Values->GetCount(); ++i)
                if (Values->GetValue(i) == *Bound) {
                    Selected = i;
                    break;
                }
        } else {
            Selected = *Bound;
        }
    }
    std::string text;
    if (!FixedCaption.empty()) {
        // A fixed caption takes precedence over the chosen item's text.
        text = FixedCaption;
    } else if (DropDown && Selected >= 0) {
        // The Selected-th item: the drop-down also holds its grip ("HOLDER")
        // and, when long, a scroller, wherever they were added.
        int k = 0;
        for (const BaseWidget* c : DropDown->Children) {
            if (!c || c->Dead || !IsText(c) || c->Name == "HOLDER") continue;
            if (k++ == Selected) {
                text = static_cast<const TextWidget*>(c)->Text;
                break;
            }
        }
    }
    if (Display->Text != text) Display->Text = text;
    return false;
}

}  // namespace ui
