/*
 * Keeps the widget trees of the interface: their memory, events, layout, painting and removal. One
 * Kit record holds the list of roots and the widgets now current, dragged or resized, and each
 * widget owns its children. A frame arranges all roots, draws the trees and then the popup layers,
 * where painting is itself an event sent to callbacks. To drop a widget from inside an event,
 * MarkDead hides it and clears watched pointers, and DestroyDeadWidgets frees it once no dispatch
 * is active. Pools supply memory for text widgets, frames and callback records.
 */
#include "ui/kit/widget_tree.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "ClassEngine/containers.h"
#include "comms/core/input.h"
#include "comms/core/log.h"
#include "comms/core/timer.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "app/services/font_pages.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"

namespace ui {

namespace {

// Milliseconds. The step through int64_t makes the value wrap at 2^32 (after about 49.7 days),
// where a direct conversion of a too large double would be undefined.
uint32_t DefaultTicks() { return uint32_t(int64_t(comms::GetTime() * 1000.0)); }

struct Kit {
    std::vector<BaseWidget*> topLevel;
    // Addresses of pointer variables, not widgets: ClearWatchers writes null through them.
    std::vector<BaseWidget**> watched;
    BaseWidget* current = nullptr;
    BaseWidget* savedCurrent = nullptr;
    BaseWidget* mainWindow = nullptr;
    BaseWidget* dockRoot = nullptr;
    BaseWidget* dragged = nullptr;
    BaseWidget* dropped = nullptr;
    BaseWidget* resized = nullptr;
    BaseWidget* interfaceRoot = nullptr;
    BaseWidget* hintRoot = nullptr;
    CommandClick lastClicked, lastRightClicked;
    bool pending = false;
    bool sweeping = false;
    // True while any SendEvent is on the stack; DestroyDeadWidgets does nothing during that time.
    bool dispatching = false;
    WidgetRect view{0, 0, 10000, 10000};
    WidgetRect clip{0, 0, 10000, 10000};
    WidgetRect fullView{0, 0, 10000, 10000};
};

Kit& K() {
    static Kit kit;
    return kit;
}

// Nulls the variables that point at the widget and also drops them from the list, so a variable
// that is given a new widget later must be watched again.
void ClearWatchers(BaseWidget* widget) {
    auto& w = K().watched;
    for (size_t i = 0; i < w.size();) {
        if (*w[i] == widget) {
            *w[i] = nullptr;
            w.erase(w.begin() + long(i));
        } else {
            ++i;
        }
    }
}


// Deleted during the running sweep: a widget listed in two arrays is deleted
// once and only unlisted the second time.
std::unordered_set<const BaseWidget*>* g_sweptWidgets = nullptr;

void DeleteSwept(BaseWidget* widget) {
    if (g_sweptWidgets) {
        // The set is only asked about addresses, so a pointer to a widget that is already freed
        // may be passed here; it must return before the writes below.
        if (!g_sweptWidgets->insert(widget).second) return;
    }
    widget->HoverTime = kSweptHoverTime;
    widget->LeaveTime = kSweptLeaveTime;
    delete widget;
}

// The low byte of the filter is the key and the next three bits are Ctrl, Alt and Shift. The match
// is exact: 0x153 wants key 0x53 with Ctrl, and fails if Shift is held as well.
bool KeyFilterMatches(int filter) {
    int key = 0;
    bool ctrl = false, alt = false, shift = false;
    if (!CurrentKeyState(&key, &ctrl, &alt, &shift)) return false;
    return (filter & 0xFF) == (key & 0xFF) && ctrl == ((filter & 0x100) != 0) &&
           alt == ((filter & 0x200) != 0) && shift == ((filter & 0x400) != 0);
}

}  // namespace

// A replaceable clock: all hover and click times here are taken through this pointer, so they stay
// comparable with each other.
uint32_t (*g_widgetTicks)() = DefaultTicks;

}  // namespace ui

// The widget array is known to the class registry by name ("ClassArray.BaseWidget").
template class ClassArray<ui::BaseWidget>;

namespace ui {

namespace {
// The initialiser runs the lookup for its side effect at program start; the comma expression only
// supplies a value to store.
const bool g_widgetArrayRegistered = (GetTypeHandler<ClassArray<BaseWidget>>("ClassArray.BaseWidget"), true);
}  // namespace

// ---- widget base ----

// ---- pools ----

namespace {

struct Pools {
    BlockPool text, frame, callback;
    // Set at start; the first allocation from the pool clears it.
    bool textFresh = true, frameFresh = true, callbackFresh = true;
};

Pools& P() {
    static Pools* pools = new Pools;  // outlives every widget of the run
    return *pools;
}

// The pooled allocation being constructed: its pool is recorded by the
// widget's constructor.
void* g_pooledMemory = nullptr;
int g_pooledTag = 0;

// The pool tag of the widget whose destructor ran last, for its release.
const void* g_releasing = nullptr;
int g_releasingTag = 0;

}  // namespace

// The element size is set at the first use. The flag also tells CompactWidgetPools whether there
// is anything to compact, so all access has to go through this function.
BlockPool& WidgetPool::TextPool() {
    Pools& p = P();
    if (p.textFresh) {
        p.textFresh = false;
        p.text.Init(int(sizeof(TextWidget)));
    }
    return p.text;
}

BlockPool& WidgetPool::FramePool() {
    Pools& p = P();
    if (p.frameFresh) {
        p.frameFresh = false;
        p.frame.Init(int(sizeof(FrameWidget)));
    }
    return p.frame;
}

BlockPool& WidgetPool::CallbackPool() {
    Pools& p = P();
    if (p.callbackFresh) {
        p.callbackFresh = false;
        p.callback.Init(int(sizeof(WBaseCallback)));
    }
    return p.callback;
}

// The tag is the size of the pooled class, so it both picks the pool and gives the length to
// clear. A request that fits no pool gets tag 0 and heap memory. The address and the tag are left
// in two globals for the constructor, which must run next.
void* WidgetPool::Allocate(size_t size, int poolTag) {
    void* memory = nullptr;
    int tag = 0;
    // A derived class larger than the pool's element comes from the heap.
    if (poolTag == int(sizeof(FrameWidget)) && size <= sizeof(FrameWidget)) {
        memory = FramePool().Alloc();
        tag = poolTag;
    } else if (poolTag == int(sizeof(TextWidget)) && size <= sizeof(TextWidget)) {
        memory = TextPool().Alloc();
        tag = poolTag;
    } else {
        memory = ::operator new(size);
    }
    // For a pooled block the whole element is cleared, also when the class asked for less than the
    // element holds.
    std::memset(memory, 0, tag ? size_t(tag) : size);
    g_pooledMemory = memory;
    g_pooledTag = tag;
    return memory;
}

void WidgetPool::Free(void* memory, int poolTag) {
    if (!memory) return;
    if (poolTag && poolTag == int(sizeof(FrameWidget)))
        FramePool().Free(memory);
    else if (poolTag && poolTag == int(sizeof(TextWidget)))
        TextPool().Free(memory);
    else
        ::operator delete(memory);
}

void WidgetPool::Free(BaseWidget* widget) { delete widget; }

void BaseWidget::operator delete(void* memory) {
    // The object is already destroyed here, so its tag cannot be read from it. The base
    // destructor, which runs last, has left it in g_releasing; any other address counts as heap
    // memory.
    const int tag = memory == g_releasing ? g_releasingTag : 0;
    g_releasing = nullptr;
    WidgetPool::Free(memory, tag);
}


void* TakeCallbackElement() { return WidgetPool::CallbackPool().Alloc(); }

void ReleaseCallback(WBaseCallback* record) {
    if (!record) return;
    const bool pooled = record->PoolMark == WBaseCallback::kTakenMark;
    // The event is overwritten first, so that CallbackMayRun refuses a record that has been given
    // back.
    record->Event = WBaseCallback::kReleasedEvent;
    record->PoolMark = 0;
    if (pooled)
        WidgetPool::CallbackPool().Free(record);
    else
        delete record;
}

// The write goes through a volatile pointer because the compiler may otherwise drop a store to an
// object whose lifetime is ending.
WBaseCallback::~WBaseCallback() { *reinterpret_cast<volatile Word*>(&Args[0]) = Word(kDeadMarker); }

void CompactWidgetPools() {
    Pools& p = P();
    if (!p.textFresh) p.text.Compact();
    if (!p.frameFresh) p.frame.Compact();
    if (!p.callbackFresh) p.callback.Compact();
    GetSmallBlockAllocator().Compact();
}

// ---- widget base ----

BaseWidget::BaseWidget() {
    // The address comparison keeps a widget built elsewhere, on the stack for instance, from
    // taking the tag of a pending allocation.
    if (g_pooledMemory == static_cast<void*>(this)) {
        poolOrigin_ = g_pooledTag;
        g_pooledMemory = nullptr;
    }
    Reset();
}

BaseWidget::~BaseWidget() {
    // Every destruction, named or not: a watched variable must never be left
    // pointing at freed memory.
    ClearWatchers(this);
    // The block must come from malloc or its relatives; free accepts null, so a widget without one
    // needs no test.
    std::free(OwnedBlock);
    OwnedBlock = nullptr;
    // Each Kit slot that may name this widget is emptied. The root list and the Children of the
    // parent are not touched, so a listed widget has to be taken out of them before it is deleted.
    if (K().dragged == this) K().dragged = nullptr;
    if (K().dropped == this) K().dropped = nullptr;
    if (K().resized == this) K().resized = nullptr;
    if (K().interfaceRoot == this) K().interfaceRoot = nullptr;
    if (K().hintRoot == this) K().hintRoot = nullptr;
    if (K().mainWindow == this) K().mainWindow = nullptr;
    if (K().dockRoot == this) K().dockRoot = nullptr;
    if (K().current == this) K().current = nullptr;
    if (K().savedCurrent == this) K().savedCurrent = nullptr;
    Attachment.reset();
    for (WBaseCallback* c : Callbacks) ReleaseCallback(c);
    Callbacks.clear();
    std::vector<BaseWidget*> children;
    // The list is moved out first, so the child destructors run while this widget already has no
    // children. Null and repeated entries are skipped, as a child listed twice may be deleted only
    // once.
    children.swap(Children);
    std::unordered_set<const BaseWidget*> seen;
    for (BaseWidget* c : children) {
        if (c && seen.insert(c).second) {
            c->parent_ = nullptr;
            delete c;
        }
    }
    // Must stay behind the child loop: each child deleted there sets and uses the same two
    // variables, and the last values have to be those of this widget.
    g_releasing = this;
    g_releasingTag = PoolTag;
}

void BaseWidget::Reset() {
    Dead = 0;
    State = kStateVisible | kStateEnabled;
    // Only the low four bits are cleared here, and the low five of Flags2 below; the higher bits
    // survive a Reset.
    State2 &= uint8_t(~0x0F);
    // Ten seconds in the past, so a fresh widget does not start out as one just hovered.
    HoverTime = g_widgetTicks() - 10000;
    CursorBand = -1;
    PoolTag = 0;
    X = Y = Width = Height = 0;
    MarginLeft = MarginRight = MarginTop = MarginBottom = 0;
    Flags = 0;
    Flags2 &= uint8_t(~0x1F);
    HotKey = 0;
    Cursor = -1;
    ScreenX = ScreenY = -1000;
    Colour = 0xFF808080u;
    Floating = 0;
    Attachment.reset();
}

BaseWidget* BaseWidget::GetDragWidget(float, float) { return this; }
void BaseWidget::OnDropped() {}

// ---- events ----

namespace {
// Functions and arguments are compared byte by byte. With sameFunctionOnly the arguments do not
// count, so the same function with new arguments replaces the old record.
bool Matches(const WBaseCallback* a, const WBaseCallback* b, bool sameFunctionOnly) {
    if (a->Event != b->Event || std::memcmp(a->Function, b->Function, sizeof a->Function) != 0) return false;
    return sameFunctionOnly || std::memcmp(a->Args, b->Args, sizeof a->Args) == 0;
}

bool RemoveMatching(std::vector<WBaseCallback*>& list, const WBaseCallback* record, bool sameFunctionOnly) {
    bool removed = false;
    for (size_t i = 0; i < list.size();) {
        WBaseCallback* r = list[i];
        // The record itself is left out, or registering a listed record again would release it
        // just before it is used.
        if (r != record && Matches(r, record, sameFunctionOnly)) {
            list.erase(list.begin() + long(i));
            ReleaseCallback(r);
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}
}  // namespace

bool CallbackMayRun(WBaseCallback* record) {
    if (!record || record->Event == WBaseCallback::kReleasedEvent) return false;
    // The owner is compared by address and not read, so it may already be deleted. The test relies
    // on SendEvent having set the current widget to the sender; Expired then makes SendEvent
    // remove the record.
    if (record->Owner) {
        // The owner counts as alive while it is a direct child of the sending
        // widget: a callback fired from elsewhere is stale.
        const BaseWidget* sender = K().current;
        if (!sender || std::find(sender->Children.begin(), sender->Children.end(), record->Owner) ==
                           sender->Children.end()) {
            record->Expired = 1;
            return false;
        }
    }
    if (record->KeyFilter && !KeyFilterMatches(record->KeyFilter)) return false;
    return record->Kind >= 1 && record->Kind <= 24;
}

WBaseCallback* BaseWidget::ReplaceCallback(int event, WBaseCallback* record, bool sameFunctionOnly,
                                           bool* removed) {
    if (!record) return nullptr;
    // The event has to be set before the search, since Matches compares it. A record that is
    // already listed keeps its place and is not added twice.
    record->Event = event;
    const bool any = RemoveMatching(Callbacks, record, sameFunctionOnly);
    if (removed) *removed = any;
    if (std::find(Callbacks.begin(), Callbacks.end(), record) == Callbacks.end()) Callbacks.push_back(record);
    return record;
}

WBaseCallback* BaseWidget::SetCallback(int event, WBaseCallback* record, bool sameFunctionOnly) {
    return ReplaceCallback(event, record, sameFunctionOnly, nullptr);
}

WBaseCallback* BaseWidget::PrependCallback(int event, WBaseCallback* record, bool sameFunctionOnly) {
    if (!record) return nullptr;
    record->Event = event;
    RemoveMatching(Callbacks, record, sameFunctionOnly);
    // Unlike ReplaceCallback, a record that is already listed is moved to the front.
    auto it = std::find(Callbacks.begin(), Callbacks.end(), record);
    if (it != Callbacks.end()) Callbacks.erase(it);
    Callbacks.insert(Callbacks.begin(), record);
    return record;
}

WBaseCallback* BaseWidget::SetOwnedCallback(BaseWidget* owner, int event, WBaseCallback* record,
                                            bool sameFunctionOnly) {
    if (!record) return nullptr;
    record->Owner = owner;
    return SetCallback(event, record, sameFunctionOnly);
}

void BaseWidget::RemoveCallbacks(int event) {
    for (size_t i = 0; i < Callbacks.size();) {
        if (Callbacks[i]->Event == event) {
            WBaseCallback* r = Callbacks[i];
            Callbacks.erase(Callbacks.begin() + long(i));
            ReleaseCallback(r);
        } else {
            ++i;
        }
    }
}

bool BaseWidget::SendEvent(int event) {
    Kit& k = K();
    // Names starting with '$' are remembered as commands. Press and release of the left button
    // both count, so the tick is that of the later one; for the right button only the press
    // counts.
    if (!Name.empty() && Name[0] == '$') {
        if (event == kEventLeftDown || event == kEventLeftUp) {
            k.lastClicked.Name = Name;
            k.lastClicked.Tick = g_widgetTicks();
        } else if (event == kEventRightDown) {
            k.lastRightClicked.Name = Name;
            k.lastRightClicked.Tick = g_widgetTicks();
        }
    }
    // Saved in locals because a callback may send further events: the inner call restores the
    // outer sender, and dispatching turns false only when the outermost call ends.
    const bool savedDispatch = k.dispatching;
    BaseWidget* savedCurrent = k.current;
    k.dispatching = true;
    k.current = this;
    bool result = false;
    for (size_t i = 0; i < Callbacks.size();) {
        WBaseCallback* r = Callbacks[i];
        if (r->Event != event || event == WBaseCallback::kReleasedEvent) {
            ++i;
            continue;
        }
        // Invoke stands on the left of ||, so the callback still runs when an earlier one has
        // returned true.
        result = r->Invoke() || result;
        // The callback may have changed the list; find the record again.
        auto it = std::find(Callbacks.begin(), Callbacks.end(), r);
        if (it == Callbacks.end()) continue;  // removed: the next moved into place
        i = size_t(it - Callbacks.begin());
        // result gathers all callbacks so far. A record with StopIfHandled therefore also ends the
        // loop when it returned false itself but an earlier one returned true.
        if (result && r->StopIfHandled) break;
        if (r->Expired) {
            Callbacks.erase(it);
            ReleaseCallback(r);
            continue;
        }
        ++i;
    }
    k.current = savedCurrent;
    k.dispatching = savedDispatch;
    return result;
}

const CommandClick& LastClickedCommand() { return K().lastClicked; }
const CommandClick& LastRightClickedCommand() { return K().lastRightClicked; }

void BaseWidget::SetHint(const char* key) {
    if (!key || !*key) {
        Hint.clear();
        return;
    }
    // The tables must be loaded before the key is looked up.
    LoadTextTables();
    Hint = GetLocalizedText(key);
}

// ---- tree ----

BaseWidget* BaseWidget::AddChild(BaseWidget* child) {
    if (!child) return nullptr;
    child->parent_ = this;
    // The child is owned from now on. It is not taken out of an earlier parent, which is the
    // caller's task. The screen position set below leaves out the margins; ArrangeChildren adds
    // them with the next layout.
    Children.push_back(child);
    child->ScreenX = ScreenX + child->X;
    child->ScreenY = ScreenY + child->Y;
    return child;
}

void AddTopLevelWidget(BaseWidget* widget) {
    if (!widget) return;
    auto& list = K().topLevel;
    // Each root is listed once.
    if (std::find(list.begin(), list.end(), widget) != list.end()) return;
    widget->parent_ = nullptr;
    K().topLevel.push_back(widget);
}

bool BaseWidget::RemoveFromParent() {
    // Works only for a child: a root has no parent, so the call logs a failure and returns false.
    // On success the caller owns the widget, since neither its former parent nor the sweep will
    // delete it.
    std::vector<BaseWidget*>* list = parent_ ? &parent_->Children : nullptr;
    if (list) {
        auto it = std::find(list->begin(), list->end(), this);
        if (it != list->end()) {
            list->erase(it);
            parent_ = nullptr;
            return true;
        }
    }
    comms::LogMessage("Remove from parent failed:%s", Name.c_str());
    return false;
}

BaseWidget* BaseWidget::FindChild(const std::string& name, bool recursive) const {
    // Searches depth first: the subtree of one child is searched before the next sibling is looked
    // at. A dead child is skipped together with all below it, so a replacement of the same name
    // can be found before the sweep.
    for (BaseWidget* c : Children) {
        if (!c || c->Dead) continue;
        if (c->Name == name) return c;
        if (recursive) {
            if (BaseWidget* f = c->FindChild(name, true)) return f;
        }
    }
    return nullptr;
}

bool BaseWidget::IsInDockSpace() const {
    // Starts at the parent, so a dock space that lies in no other one answers false;
    // IsDockSpaceOrInside adds the widget itself.
    for (const BaseWidget* p = parent_; p; p = p->parent_)
        if (p->GetWidgetTypeId() == kTypeDockSpace) return true;
    return false;
}

bool IsDockSpaceOrInside(const BaseWidget* widget) {
    if (!widget) return false;
    return widget->GetWidgetTypeId() == kTypeDockSpace || widget->IsInDockSpace();
}

BaseWidget* FindDockableHeader(BaseWidget* widget) {
    for (BaseWidget* w = widget; w; w = w->GetParentWidget())
        if (w->GetWidgetTypeId() == kTypeDockableHeader) return w;
    return nullptr;
}

BaseWidget* FindSiblingScroller() {
    // Depends on the current widget, so it is meaningful inside a callback or between
    // SetCurrentWidget and RestoreCurrentWidget.
    BaseWidget* cur = K().current;
    if (!cur || !cur->GetParentWidget()) return nullptr;
    for (BaseWidget* c : cur->GetParentWidget()->Children)
        if (c && c->GetWidgetTypeId() == kTypeVScroller) return c;
    return nullptr;
}

// Walks up to the root and then adds the offsets downwards, so all ancestors are updated too. X
// values 10, 20 and 5 give 10, 30 and 35. Margins and floating positions are left out, unlike in
// ArrangeChildren.
void BaseWidget::UpdateScreenPositionChain() {
    std::vector<BaseWidget*> chain;
    for (BaseWidget* w = this; w; w = w->parent_) chain.push_back(w);
    float x = 0, y = 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        x += (*it)->X;
        y += (*it)->Y;
        (*it)->ScreenX = x;
        (*it)->ScreenY = y;
    }
}

// ---- layout ----

void BaseWidget::ArrangeChildren() {
    float maxX = -FLT_MAX, maxY = -FLT_MAX;
    bool counted = false;
    const WidgetRect& v = K().view;
    for (BaseWidget* c : Children) {
        if (!c) continue;
        if (!c->Floating) {
            c->ScreenX = ScreenX + c->X + MarginLeft;
            c->ScreenY = ScreenY + c->Y + MarginTop;
        } else {
            c->ScreenX = c->FloatX;
            c->ScreenY = c->FloatY;
            const WidgetBounds b = c->GetChildrenBounds();
            // The popup is kept inside the view. With a view 1000 wide and a popup 200 wide that
            // starts at its own left edge, lx is 0 and lw is 800, so a FloatX of 900 becomes 800.
            // The right and bottom limits are applied last and win when the popup is larger than
            // the view.
            const float lx = v.x - b.left, ly = v.y - b.top;
            const float lw = v.width - b.right, lh = v.height - b.bottom;
            if (c->ScreenX < lx) c->ScreenX = lx;
            if (c->ScreenY < ly) c->ScreenY = ly;
            if (c->ScreenX > lx + lw) c->ScreenX = lx + lw;
            if (c->ScreenY > ly + lh + 1) c->ScreenY = ly + lh + 1;
            // Written back, so the corrected position is the starting point of the next layout.
            c->FloatX = c->ScreenX;
            c->FloatY = c->ScreenY;
        }
        // Must come before the measuring below, because an automatic size of the child is only
        // known after its own children are arranged. A hidden child is not arranged but still
        // counts with the size it has.
        if (c->IsVisible()) c->ArrangeChildren();
        if (!(c->Flags2 & kFlag2Overlay)) {
            maxX = std::max(maxX, c->ScreenX + c->Width);
            maxY = std::max(maxY, c->ScreenY + c->Height);
            counted = true;
        }
    }
    // With no child that counts the size stays as it is.
    if (!counted) return;
    // The left margin is already in the child's position. With ScreenX 100, margins of 5 and a
    // child at X 10 that is 50 wide, the child ends at 165 and Width becomes 165 - 100 + 5 = 70.
    if (Flags & kFlagAutoWidth) Width = maxX - ScreenX + MarginRight;
    if (Flags & kFlagAutoHeight) Height = maxY - ScreenY + MarginBottom;
}

WidgetBounds BaseWidget::GetChildrenBounds() const {
    if (State & kStateClips) return {X, Y, Width, Height};
    WidgetBounds b{0, 0, Width, Height};
    for (const BaseWidget* c : Children) {
        // Only visible children that start above the top edge extend the box. A widget of 100 by
        // 20 with a child at 0, -60 of 150 by 60 gives left 0, top -60, right 150, bottom 20.
        if (!c || !c->IsVisible() || !(c->Y < 0) || !(c->Width < 10000)) continue;
        b.left = std::min(b.left, c->X);
        b.top = std::min(b.top, c->Y);
        b.right = std::max(b.right, c->X + c->Width);
        b.bottom = std::max(b.bottom, c->Y + c->Height);
    }
    return b;
}

WidgetRect BaseWidget::GetContentBounds() const {
    float minX = 10000, minY = 10000, maxX = -10000, maxY = -10000;
    for (const BaseWidget* c : Children) {
        if (!c || !c->IsVisible() || (c->Flags2 & kFlag2Overlay) || !(c->Width < 10000)) continue;
        const uint32_t type = c->GetWidgetTypeId();
        if (type == kTypeVScroller) continue;
        const bool combo = type == kTypeComboBox;
        WidgetRect r{c->X, c->Y, c->Width, c->Height};
        // A child with children is measured by its content and not by its own size; a combo box
        // counts with its own rectangle, whatever it contains.
        if (!c->Children.empty() && !combo) {
            r = c->GetContentBounds();
            r.y += c->Y;
        }
        // Without a child that counts, the result is -10000 - 10000 = -20000 wide. The negative
        // width marks an empty group, which is left out here so that it cannot distort the bounds.
        if (r.width >= 0 || combo) {
            minX = std::min(minX, r.x);
            minY = std::min(minY, r.y);
            maxX = std::max(maxX, r.x + r.width);
            maxY = std::max(maxY, r.y + r.height);
        }
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// ---- marking ----

void BaseWidget::MarkDead() {
    // The scroller position has to be stored while the widget is still intact.
    if (Name.find("#SCROLLER_") != std::string::npos && GetWidgetTypeId() == kTypeVScroller) {
        StoreScrollerPosition(this);
    }
    // Watched variables become null at once, although the memory lives until the sweep, so code
    // that runs in between no longer reaches the widget.
    ClearWatchers(this);
    K().pending = true;
    State &= uint8_t(~kStateVisible);
    Dead = 1;
    for (BaseWidget* c : Children)
        if (c) c->MarkDead();
}

void BaseWidget::MarkChildrenDead() {
    for (BaseWidget* c : Children)
        if (c) c->MarkDead();
}

// Marks only this widget: it neither requests a sweep nor clears watched pointers, so the widget
// is freed by the next sweep that a MarkDead asks for. Its children are deleted by its destructor.
void MarkDeadShallow(BaseWidget* widget) {
    if (!widget) return;
    widget->State &= uint8_t(~kStateVisible);
    widget->Dead = 1;
}

// ---- sweep ----

void SweepDeadChildren(BaseWidget* widget) {
    auto& list = widget->Children;
    for (size_t i = 0; i < list.size();) {
        BaseWidget* c = list[i];
        // An address that was already deleted must not be read, so the set is asked before the
        // recursion, and again before Dead, as the recursion itself may have deleted the widget.
        // Going down first frees dead descendants before their parent.
        if (c && !(g_sweptWidgets && g_sweptWidgets->count(c))) SweepDeadChildren(c);
        if (!c || (g_sweptWidgets && g_sweptWidgets->count(c)) || c->Dead) {
            list.erase(list.begin() + long(i));
            if (c) DeleteSwept(c);
        } else {
            ++i;
        }
    }
}

void DestroyDeadWidgets() {
    Kit& k = K();
    // During a dispatch the sender and its callback record are still in use further up the stack.
    // pending stays set, so a later call does the work.
    if (k.dispatching || !k.pending) return;
    k.sweeping = true;
    std::unordered_set<const BaseWidget*> swept;
    g_sweptWidgets = &swept;
    for (size_t i = 0; i < k.topLevel.size();) {
        BaseWidget* t = k.topLevel[i];
        // A root that was also listed as a child may be gone with an earlier tree; it is only
        // unlisted, without reading it.
        if (swept.count(t)) {
            k.topLevel.erase(k.topLevel.begin() + long(i));
            continue;
        }
        SweepDeadChildren(t);
        if (t->Dead) {
            if (k.dragged == t) k.dragged = nullptr;
            if (k.resized == t) k.resized = nullptr;
            k.topLevel.erase(k.topLevel.begin() + long(i));
            DeleteSwept(t);
        } else {
            ++i;
        }
    }
    g_sweptWidgets = nullptr;
    k.pending = false;
    k.sweeping = false;
    // The hint under the pointer goes with its widget: nothing else rebuilds
    // it until the pointer moves again.
    InputState& in = Input();
    if (in.HintFromWidget && !in.HintWidget) {
        in.Hint.clear();
        in.HintFromWidget = false;
    }
}

void GlobalProcessWidgets() {
    DestroyDeadWidgets();
    K().sweeping = false;
}

// ---- drawing ----

bool BaseWidget::SubtreeHovered() const {
    // The widget itself is not tested, and a hidden child hides its whole subtree from the test.
    for (const BaseWidget* c : Children) {
        if (!c || !c->IsVisible()) continue;
        if (c->IsHovered() || c->SubtreeHovered()) return true;
    }
    return false;
}

void BaseWidget::AutoClosePopup(bool popupPass) {
    // Only a floating widget that is neither expanded nor collapsible closes by itself, and not
    // while the left button is down or the pointer is over something inside it.
    if (IsHovered() || !Floating || (Flags & (kFlagExpanded | kFlagCollapsible))) return;
    if (popupPass && !(Flags & kFlagPopupLayer)) return;
    if (LeftButtonDown() || SubtreeHovered()) return;
    HoverTime = g_widgetTicks() - 1000;
    // In the popup pass or within a dock space the widget only stops floating, and ArrangeChildren
    // places it by its X and Y again; elsewhere it is hidden.
    if (popupPass || IsInDockSpace())
        Floating = 0;
    else
        State &= uint8_t(~kStateVisible);
}

void BaseWidget::PaintSelf() {
    // Repairs the parent links of children that were put into the list without AddChild, before
    // the callbacks below may walk up the tree.
    for (BaseWidget* c : Children)
        if (c) c->parent_ = this;
    if (!IsHovered()) State &= uint8_t(~kStatePressed);
    if (State2 & kState2OutsideClip) {
        const WidgetRect saved = K().clip;
        SetClipRect(K().fullView);
        SendEvent(kEventPaint);
        SetClipRect(saved);
    } else {
        SendEvent(kEventPaint);
    }
    if (IsHovered()) SendEvent(kEventHoverPaint);
    // The widget paints under the clip it was given, and only its children get the narrower one
    // inside the margins. That rectangle replaces the outer one and is not intersected with it.
    const WidgetRect saved = K().clip;
    if (State & kStateClips)
        SetClipRect({ScreenX + MarginLeft, ScreenY + MarginTop, Width - MarginLeft - MarginRight,
                     Height - MarginTop - MarginBottom});
    // By index, because a paint callback may add children, which would invalidate iterators.
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]) Children[i]->DrawTree();
    SetClipRect(saved);
}

void BaseWidget::DrawTree() {
    // Comes before the visibility test, as it may hide the widget in this very frame.
    AutoClosePopup(false);
    if (!IsVisible()) return;
    // Left out here with its whole subtree; DrawPopupLayer paints it later, on top of the ordinary
    // widgets.
    if (Flags & kFlagPopupLayer) return;
    PaintSelf();
}

void BaseWidget::DrawPopupLayer() {
    AutoClosePopup(true);
    if (!IsVisible()) return;
    if (!(Flags & kFlagPopupLayer)) {
        for (size_t i = 0; i < Children.size(); ++i)
            if (Children[i]) Children[i]->DrawPopupLayer();
        return;
    }
    // Paints the popup and its ordinary descendants. The loop after it finds popups nested inside,
    // which therefore lie above this one.
    PaintSelf();
    for (size_t i = 0; i < Children.size(); ++i)
        if (Children[i]) Children[i]->DrawPopupLayer();
}

bool BaseWidget::PaintHoverColours(uint32_t hoverColour, uint32_t normalColour) {
    Colour = IsHovered() ? hoverColour : normalColour;
    // False, so that changing the colour does not count as handling the paint event.
    return false;
}

void BaseWidget::SetHoverColours(uint32_t hoverColour, uint32_t normalColour) {
    // With sameFunctionOnly set, a second call with other colours replaces the first callback;
    // otherwise both would run on each paint.
    SetCallback(kEventPaint, NewCallback(this, &BaseWidget::PaintHoverColours, hoverColour, normalColour), true);
}

void LayoutAndDrawWidgets() {
    Kit& k = K();
    // Every tree is laid out and drawn, also while the pen presses into the
    // view: the frame fills the whole window before the view and the panels
    // (the back buffer keeps nothing of the frame before), so a tree left
    // out during a stroke would vanish (the room tabs, the tool column, the
    // docked panels) until the button is released. Copies: a paint callback
    // may add or mark widgets; deletions wait for the next sweep.
    const std::vector<BaseWidget*> roots = k.topLevel;
    for (BaseWidget* t : roots) {
        t->ScreenX = t->X + t->MarginLeft;
        t->ScreenY = t->Y + t->MarginTop;
        t->ArrangeChildren();
    }
    // Two separate loops, so a popup of the first root also covers the ordinary widgets of the
    // last.
    for (BaseWidget* t : roots) t->DrawTree();
    for (BaseWidget* t : roots) t->DrawPopupLayer();
}

// ---- fitting texts ----

namespace {
float TextWidth(const std::string& text) { return float(app::MeasureTextWidth(text.c_str())); }

std::string BoundedCopy(const char* text, size_t outSize) {
    if (!text || outSize <= 5) return std::string();
    // Five bytes are held back, enough for three dots and the terminating zero: for a buffer of
    // 32, 27 characters and "..." and the zero make 31. A buffer of five bytes or less gives an
    // empty text.
    const size_t limit = outSize - 5;
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    return std::string(text, n);
}

void Store(const std::string& s, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    const size_t n = std::min(s.size(), outSize - 1);
    s.copy(out, n);
    out[n] = 0;
}
}  // namespace

bool FitTextStart(const char* text, char* out, size_t outSize, float maxWidth) {
    std::string copy = BoundedCopy(text, outSize);
    bool shortened = false;
    // A negative width turns shortening off, and texts under seven characters are never shortened.
    if (maxWidth >= 0 && copy.size() >= 7 && TextWidth(copy) > maxWidth) {
        const float dots = TextWidth("...");
        // Drops characters from the front until the rest fits behind the dots. With ten characters
        // and dots each 10 wide and a limit of 80, five are dropped: 50 + 30. If nothing fits,
        // only the dots remain.
        size_t start = 0;
        while (start < copy.size() && TextWidth(copy.substr(start)) + dots > maxWidth) ++start;
        copy = "..." + copy.substr(start);
        shortened = true;
    }
    Store(copy, out, outSize);
    return shortened;
}

void FitTextEnd(const char* text, char* out, size_t outSize, float maxWidth) {
    std::string copy = BoundedCopy(text, outSize);
    if (maxWidth >= 0 && copy.size() > 3 && TextWidth(copy) > maxWidth) {
        const std::string ellipsis(1, char(0x85));
        const float e = TextWidth(ellipsis);
        // Counts how many characters fit together with the mark. With characters and mark each 10
        // wide and a limit of 55, four are kept: 40 + 10. With none fitting, the mark stands
        // alone.
        size_t cut = 0;
        while (cut < copy.size() && TextWidth(copy.substr(0, cut + 1)) + e <= maxWidth) ++cut;
        copy = copy.substr(0, cut) + ellipsis;
    }
    Store(copy, out, outSize);
}

// ---- kit state ----

std::vector<BaseWidget*>& TopLevelWidgets() { return K().topLevel; }

void ClearTopLevelWidgets() {
    std::vector<BaseWidget*> roots;
    // The list is emptied before anything is deleted, so destructors find no roots. Deletion is
    // immediate, without regard to a running dispatch, so no widget event may be active when this
    // is called.
    roots.swap(K().topLevel);
    std::unordered_set<const BaseWidget*> seen;
    for (BaseWidget* t : roots)
        if (t && seen.insert(t).second) delete t;
    K().pending = false;
}

bool WatchWidgetPointer(BaseWidget** variable) {
    // The variable stays listed until the widget it points to is marked dead or destroyed, so it
    // must live at least that long. Null and a variable already listed give false.
    auto& w = K().watched;
    if (!variable || std::find(w.begin(), w.end(), variable) != w.end()) return false;
    w.push_back(variable);
    return true;
}

void SetCurrentWidget(BaseWidget* widget) {
    // There is one saved value, so calls do not nest: a second call before RestoreCurrentWidget
    // overwrites the first saved widget.
    K().savedCurrent = K().current;
    K().current = widget;
}
void RestoreCurrentWidget() { K().current = K().savedCurrent; }
BaseWidget* GetCurrentWidget() { return K().current; }
BaseWidget*& MainWindowWidget() { return K().mainWindow; }
BaseWidget*& DockRoot() { return K().dockRoot; }
BaseWidget*& DraggedWidget() { return K().dragged; }
BaseWidget*& DroppedWidget() { return K().dropped; }
BaseWidget*& ResizedFrame() { return K().resized; }
// Ends dragging and resizing only; the dropped widget is kept.
void ResetWidgetTargets() {
    K().dragged = nullptr;
    K().resized = nullptr;
}


void SetViewRect(const WidgetRect& rect) { K().view = rect; }
const WidgetRect& GetViewRect() { return K().view; }

comms::cBounds2 ScissorOfClipRect(const WidgetRect& rect, float screenHeight) {
    // Widgets count y from the top of the window, the renderer's clip
    // rectangle from the bottom. An empty rectangle stays empty.
    const float w = std::max(0.0f, rect.width), h = std::max(0.0f, rect.height);
    if (screenHeight <= 0) return comms::cBounds2(rect.x, rect.y, rect.x + w, rect.y + h);
    // With a window 600 high, a rectangle at y 100 that is 50 high becomes 450 to 500.
    return comms::cBounds2(rect.x, screenHeight - rect.y - h, rect.x + w, screenHeight - rect.y);
}

void SetClipRect(const WidgetRect& rect) {
    K().clip = rect;
    // What was queued under the old rectangle is drawn under it.
    if (comms::cRender::GetRenderer()) comms::RenderSystem::FlushAll();
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    // Without a camera the height is 0, and ScissorOfClipRect then passes y on without turning it
    // over.
    const float height = camera ? camera->params.viewport[3] - camera->params.viewport[1] : 0;
    comms::cRender::SetScissorRect(ScissorOfClipRect(rect, height));
}
const WidgetRect& GetClipRect() { return K().clip; }
void SetFullViewRect(const WidgetRect& rect) { K().fullView = rect; }

// ---- application roots ----

BaseWidget*& InterfaceRoot() { return K().interfaceRoot; }
BaseWidget*& HintRoot() { return K().hintRoot; }

void CreateWidgetRoots(const float rect[4]) {
    Kit& k = K();
    auto make = [&](BaseWidget*& slot) {
        if (slot) return;
        slot = new BaseWidget;
        slot->X = rect[0];
        slot->Y = rect[1];
        slot->Width = rect[2];
        slot->Height = rect[3];
    };
    // Noted before the roots are made, so that only new ones are listed. An existing root keeps
    // its rectangle. The hint root is listed first and is thus drawn before the interface root.
    const bool hadHint = k.hintRoot != nullptr, hadInterface = k.interfaceRoot != nullptr;
    make(k.hintRoot);
    make(k.interfaceRoot);
    if (!hadHint) AddTopLevelWidget(k.hintRoot);
    if (!hadInterface) AddTopLevelWidget(k.interfaceRoot);
}

void SetInterfaceRootRect(const float rect[4]) {
    BaseWidget* r = K().interfaceRoot;
    // Before CreateWidgetRoots there is nothing to resize. The hint root keeps the rectangle it
    // was made with.
    if (!r) return;
    r->X = rect[0];
    r->Y = rect[1];
    r->Width = rect[2];
    r->Height = rect[3];
}

}  // namespace ui
