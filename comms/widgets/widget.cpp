#include "comms/widgets/widget.h"

#include <cmath>
#include <utility>

#include "ClassEngine/hooks.h"
#include "comms/class/class_hooks.h"
#include "comms/widgets/spline_edit.h"
#include "comms/core/input.h"
#include "comms/core/list.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

bool cWidget::OnKeyDown(int) { return false; }
bool cWidget::OnKeyUp(int) { return false; }
bool cWidget::OnMouseMove() { return IsWidgetCaptured(this); }
bool cWidget::OnChar(int, bool) { return IsWidgetCaptured(this); }
void cWidget::OnContactDown(int) {}
void cWidget::OnContactUp(int) {}
void cWidget::OnContactMove(int) {}
void cWidget::OnRender() {}
bool cWidget::IsDead() { return false; }
bool cWidget::HitTest(bool) { return false; }
bool cWidget::GetCursor(int&) { return false; }
bool cWidget::GetHint(cStr&, cTheme*&) { return false; }
void cWidget::OnRaise() {}

namespace {

constexpr int kMaxIndex = 65535;
constexpr float kHintDelaySeconds = 0.5f;
constexpr int kHintElement = ElementKind::Hint;
constexpr int kHintAnchor = 8;

// Built by constant initialisation, so widgets that other static initialisers
// register find it ready, and reached without a guard check on every call.
struct Table {
    cList<cWidget*> widgets[kWidgetLayers];
    cList<int> order[kWidgetLayers];
    cList<int> freed[kWidgetLayers];
    cList<int> deferredDeletes;
    cList<int> deferredRaises;
    bool dispatching = false;
    int current = -1;
    float hintTimer = kHintDelaySeconds;  // no hint until the pointer rests
    cWidget* hintSuppressed = nullptr;
    cTheme* hintTheme = nullptr;
    float hintX = 0, hintY = 0;
    // Every change of a widget or order list bumps the version. The walk from
    // the top runs over a flat copy of the order lists made at one version,
    // rebuilt only after a change; a change during a walk sends that walk
    // back to the lists themselves.
    struct WalkEntry {
        cWidget* widget;
        int id;
        int pos;  // position in the layer's order list
    };
    cList<WalkEntry> walk;
    unsigned version = 0;
    unsigned walkVersion = ~0u;
};

constinit Table g_table;

}  // namespace

constinit int widget_capture::id = -1;

namespace {

Table& T() { return g_table; }

// The hint text lives apart: a string is not built by constant initialisation.
cStr& HintText() {
    static cStr text;
    return text;
}

bool ValidLayer(int layer) { return layer >= 0 && layer < kWidgetLayers; }

// Takes an index out of a layer's order list; false when it is not there.
// Searches from the top, where removed and raised widgets usually are.
bool TakeFromOrder(cList<int>& order, int index) {
    for (int i = order.count - 1; i >= 0; --i) {
        if (order[i] == index) {
            order.RemoveRange(i, 1);
            return true;
        }
    }
    return false;
}

// Empties a slot, deleting its widget when asked.
void FreeSlot(int layer, int index, bool deleteIt) {
    Table& t = T();
    cWidget* w = t.widgets[layer][index];
    if (widget_capture::id != -1 && widget_capture::id == (layer << 16 | index)) ReleaseWidgetCapture();
    t.widgets[layer][index] = nullptr;
    TakeFromOrder(t.order[layer], index);
    ++t.version;
    t.freed[layer].Add(index);
    if (w == t.hintSuppressed) t.hintSuppressed = nullptr;
    if (deleteIt) delete w;
}

void SweepDeadWidgets() {
    Table& t = T();
    for (int layer = 0; layer < kWidgetLayers; ++layer) {
        for (int i = 0; i < t.widgets[layer].count; ++i) {
            cWidget* w = t.widgets[layer][i];
            if (w && w->IsDead()) FreeSlot(layer, i, true);
        }
    }
}

void FlushDeferredWidgetOps() {
    Table& t = T();
    // Handlers run by the deletions and raises may queue nothing (the flag is
    // clear), but take the queues first so a re-entrant flush sees them empty.
    cList<int> deletes(std::move(t.deferredDeletes));
    cList<int> raises(std::move(t.deferredRaises));
    for (int id : deletes) RemoveWidgetById(id, true);
    for (int id : raises) RaiseWidgetById(id);
}

// The walk from the top over the lists themselves, from position `pos` of
// `layer` on. The position counter of a layer starts at the list's count when
// the layer is reached and only goes down, so widgets added to a layer during
// the walk are not visited.
template <typename Visit>
void WalkListsFromTop(int layer, int pos, Visit& visit) {
    Table& t = T();
    for (; layer >= 0; --layer, pos = layer >= 0 ? t.order[layer].count - 1 : 0) {
        for (; pos >= 0; --pos) {
            if (pos >= t.order[layer].count) continue;  // removals shrank the list
            const int index = t.order[layer][pos];
            cWidget* w = t.widgets[layer][index];
            if (!w) continue;
            if (visit(w, layer << 16 | index)) return;
        }
    }
}

void BuildWalk() {
    Table& t = T();
    int n = 0;
    for (int layer = 0; layer < kWidgetLayers; ++layer) n += t.order[layer].count;
    t.walk.count = 0;
    t.walk.GrowIfNeeded(n);
    for (int layer = kWidgetLayers - 1; layer >= 0; --layer) {
        const cList<int>& order = t.order[layer];
        for (int pos = order.count - 1; pos >= 0; --pos) {
            const int index = order[pos];
            if (cWidget* w = t.widgets[layer][index]) t.walk.Add({w, layer << 16 | index, pos});
        }
    }
    t.walkVersion = t.version;
}

// Calls `visit` for every widget from the top until it answers true, in the
// order of WalkListsFromTop.
template <typename Visit>
void WalkFromTop(Visit visit) {
    Table& t = T();
    if (t.walkVersion != t.version) BuildWalk();
    const unsigned version = t.version;
    // Only a change of version rebuilds the copy, and a change ends this loop.
    const Table::WalkEntry* const entries = t.walk.items;
    const int n = t.walk.count;
    for (int i = 0; i < n; ++i) {
        const Table::WalkEntry e = entries[i];
        if (visit(e.widget, e.id)) return;
        if (t.version != version) {
            // The lists changed under the handler: go on from the next
            // position as the plain walk would.
            WalkListsFromTop(WidgetIdLayer(e.id), e.pos - 1, visit);
            return;
        }
    }
}

// The hover pass; answers the hover widget or null.
cWidget* FindHover(cWidget* captured) {
    bool covered = false;
    cWidget* hover = nullptr;
    if (captured) {
        covered = captured->HitTest(false);
        if (covered) hover = captured;
    }
    WalkFromTop([&](cWidget* w, int) {
        if (w == captured) return false;
        if (w->HitTest(covered) && !covered) {
            hover = w;
            covered = true;
        }
        return false;
    });
    return hover;
}

void StepHint(cWidget* hover, cWidget* captured) {
    Table& t = T();
    const float old = t.hintTimer;
    if (captured) t.hintSuppressed = captured;
    if (hover != t.hintSuppressed) t.hintSuppressed = nullptr;
    cStr text;
    cTheme* theme = nullptr;
    bool offers = false;
    if (hover && hover->GetHint(text, theme)) {
        t.hintTheme = theme;
        offers = hover != t.hintSuppressed;
    }
    const float dt = cTimer::GetFrameTime();
    t.hintTimer += offers ? -dt : dt;
    if (t.hintTimer < 0) t.hintTimer = 0;
    if (t.hintTimer > kHintDelaySeconds) t.hintTimer = kHintDelaySeconds;
    if (t.hintTimer == 0) {
        if (old != 0) {
            const cVec2& p = cInput::GetMousePos();
            t.hintX = p.x;
            t.hintY = p.y;
        }
        HintText() = text;
    } else {
        HintText() = cStr();
    }
}

// Key, move and typed events: the captured widget first, then everyone else
// from the top until one consumes it.
template <typename Call>
void DispatchConsumable(cWidget* captured, Call call) {
    Table& t = T();
    if (captured && call(captured)) return;
    WalkFromTop([&](cWidget* w, int id) {
        if (w == captured) return false;
        t.current = id;
        return call(w);
    });
}

void Dispatch(const cInputEvent& e) {
    Table& t = T();
    cWidget* captured = GetWidgetById(widget_capture::id);
    switch (e.type) {
    case 1: {
        // Copies: a handler's writes could reach the event for all the
        // compiler knows, and it would read them again for every widget.
        const int key = e.key;
        if (e.pressed) DispatchConsumable(captured, [key](cWidget* w) { return w->OnKeyDown(key); });
        else DispatchConsumable(captured, [key](cWidget* w) { return w->OnKeyUp(key); });
        break;
    }
    case 2:
        DispatchConsumable(captured, [&](cWidget* w) { return w->OnMouseMove(); });
        break;
    case 3:
        DispatchConsumable(captured, [code = e.value, isKey = e.isKey != 0](cWidget* w) { return w->OnChar(code, isKey); });
        break;
    case 4: {
        const bool still = std::fabs(e.delta.x) <= 0.001f && std::fabs(e.delta.y) <= 0.001f;
        WalkFromTop([&](cWidget* w, int id) {
            t.current = id;
            if (!still) w->OnContactMove(e.key);
            else if (e.pressed) w->OnContactDown(e.key);
            else w->OnContactUp(e.key);
            return false;
        });
        break;
    }
    default:
        break;  // unknown kinds are dropped
    }
}

void HookRemove(void* widget, bool deleteIt) { RemoveWidget(static_cast<cWidget*>(widget), deleteIt); }

}  // namespace

int AddWidget(cWidget* widget, int layer) {
    if (!widget || !ValidLayer(layer)) return -1;
    Table& t = T();
    int index;
    if (t.freed[layer].count > 0) {
        index = t.freed[layer][t.freed[layer].count - 1];
        t.freed[layer].RemoveRange(t.freed[layer].count - 1, 1);
        t.widgets[layer][index] = widget;
    } else {
        // An index past 65535 would spill into the layer bits of the id.
        if (t.widgets[layer].count > kMaxIndex) return -1;
        index = t.widgets[layer].Add(widget);
    }
    t.order[layer].Add(index);
    ++t.version;
    return layer << 16 | index;
}

void RemoveWidget(cWidget* widget, bool deleteIt) {
    const int id = FindWidgetId(widget);
    if (id != -1) RemoveWidgetById(id, deleteIt);
}

void RemoveWidgetById(int id, bool deleteIt) {
    Table& t = T();
    if (id == -1) return;
    if (t.dispatching && deleteIt) {
        t.deferredDeletes.Add(id);
        return;
    }
    if (!GetWidgetById(id)) return;
    FreeSlot(WidgetIdLayer(id), WidgetIdIndex(id), deleteIt);
}

void RaiseWidget(cWidget* widget) { RaiseWidgetById(FindWidgetId(widget)); }

void RaiseWidgetById(int id) {
    Table& t = T();
    if (id == -1) return;
    if (t.dispatching) {
        t.deferredRaises.Add(id);
        return;
    }
    const int layer = WidgetIdLayer(id), index = WidgetIdIndex(id);
    if (!ValidLayer(layer) || index >= t.widgets[layer].count) return;
    if (TakeFromOrder(t.order[layer], index)) {
        t.order[layer].Add(index);
        ++t.version;
    }
    if (cWidget* w = GetWidgetById(id)) w->OnRaise();
}

int FindWidgetId(const cWidget* widget) {
    if (!widget) return -1;
    Table& t = T();
    for (int layer = 0; layer < kWidgetLayers; ++layer)
        for (int i = 0; i < t.widgets[layer].count; ++i)
            if (t.widgets[layer][i] == widget) return layer << 16 | i;
    return -1;
}

cWidget* GetWidgetById(int id) {
    if (id < 0) return nullptr;
    const int layer = WidgetIdLayer(id), index = WidgetIdIndex(id);
    Table& t = T();
    if (!ValidLayer(layer) || index >= t.widgets[layer].count) return nullptr;
    return t.widgets[layer][index];
}

int GetWidgetLayer(const cWidget* widget) {
    const int id = FindWidgetId(widget);
    return id == -1 ? -1 : id >> 16;
}

void DrawWidgets(int layer) {
    Table& t = T();
    t.dispatching = true;
    for (int l = 0; l < kWidgetLayers; ++l) {
        if (layer != -1 && layer != l) continue;
        for (int pos = 0; pos < t.order[l].count; ++pos) {
            if (cWidget* w = t.widgets[l][t.order[l][pos]]) w->OnRender();
        }
    }
    t.dispatching = false;
    FlushDeferredWidgetOps();
    if (layer == 4 && !HintText().IsEmpty() && t.hintTheme) {
        ThemeDrawRequest request;
        request.kind = kHintElement;
        request.text = HintText();
        request.hintPoint = cVec2(t.hintX, t.hintY);
        request.hintAnchor = kHintAnchor;
        request.visibility = 1.0f;
        widget_hooks::DrawThemeElement(t.hintTheme, request);
    }
}

void CaptureWidgetId(int id) {
    if (widget_capture::id != -1) return;
    widget_capture::id = id;
    CaptureMouse();
}

void CaptureWidget(cWidget* widget) {
    const int id = FindWidgetId(widget);
    if (id != -1) CaptureWidgetId(id);
}

void CaptureCurrentWidget() { CaptureWidgetId(T().current); }

void ReleaseWidgetCapture() {
    if (widget_capture::id == -1) return;
    widget_capture::id = -1;
    ReleaseMouse();
}

bool widget_capture::IsWidgetCapturedById(const cWidget* widget) {
    return widget_capture::id != -1 && GetWidgetById(widget_capture::id) == widget;
}

void ClearWidgets() {
    Table& t = T();
    ReleaseWidgetCapture();
    t.dispatching = false;
    // One at a time through the table, so a window deleting its children
    // finds them still registered.
    for (int layer = 0; layer < kWidgetLayers; ++layer)
        for (int i = 0; i < t.widgets[layer].count; ++i)
            if (t.widgets[layer][i]) RemoveWidgetById(layer << 16 | i, true);
    for (int layer = 0; layer < kWidgetLayers; ++layer) {
        t.widgets[layer].Free();
        t.order[layer].Free();
        t.freed[layer].Free();
    }
    t.deferredDeletes.Free();
    t.deferredRaises.Free();
    t.walk.Free();
    ++t.version;
    t.dispatching = false;
    t.current = -1;
    t.hintTimer = kHintDelaySeconds;
    t.hintSuppressed = nullptr;
    t.hintTheme = nullptr;
    HintText() = cStr();
}

void InstallWidgetHooks() {
    hooks::Get().removeWidget = &HookRemove;
    class_hooks::Get().removeWidgetById = &RemoveWidgetById;
    InstallRecordEditorHooks();
}

namespace cWidgets {

void HandleInputEvents() {
    Table& t = T();
    SweepDeadWidgets();
    cWidget* captured = GetWidgetById(widget_capture::id);
    cWidget* hover = FindHover(captured);
    int cursor = 0;
    if (hover && hover->GetCursor(cursor)) SetCursorIndex(cursor);
    StepHint(hover, captured);

    t.dispatching = true;
    while (cInputEvent* e = cInput::PopEvent()) {
        Dispatch(*e);
        delete e;
    }
    t.dispatching = false;
    // What reads the held keys once a frame (the tools, the navigation) meets
    // a press that was released again before the frame.
    cInput::HoldQuickPressesForTheFrame();
    FlushDeferredWidgetOps();
}

}  // namespace cWidgets

}  // namespace comms
