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

struct Table {
    cList<cWidget*> widgets[kWidgetLayers];
    cList<int> order[kWidgetLayers];
    cList<int> freed[kWidgetLayers];
    cList<int> deferredDeletes;
    cList<int> deferredRaises;
    bool dispatching = false;
    int capture = -1;
    int current = -1;
    float hintTimer = kHintDelaySeconds;  // no hint until the pointer rests
    cWidget* hintSuppressed = nullptr;
    cTheme* hintTheme = nullptr;
    cStr hintText;
    float hintX = 0, hintY = 0;
};

Table& T() {
    static Table table;
    return table;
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
    if (t.capture != -1 && t.capture == (layer << 16 | index)) ReleaseWidgetCapture();
    t.widgets[layer][index] = nullptr;
    TakeFromOrder(t.order[layer], index);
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

// Calls `visit` for every widget from the top until it answers true. The
// position counter of a layer only goes down, so widgets added to a layer
// during the walk are not visited.
template <typename Visit>
void WalkFromTop(Visit visit) {
    Table& t = T();
    for (int layer = kWidgetLayers - 1; layer >= 0; --layer) {
        for (int pos = t.order[layer].count - 1; pos >= 0; --pos) {
            if (pos >= t.order[layer].count) continue;  // removals shrank the list
            const int index = t.order[layer][pos];
            cWidget* w = t.widgets[layer][index];
            if (!w) continue;
            if (visit(w, layer << 16 | index)) return;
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
        t.hintText = text;
    } else {
        t.hintText = cStr();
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
    cWidget* captured = GetWidgetById(t.capture);
    switch (e.type) {
    case 1:
        DispatchConsumable(captured, [&](cWidget* w) {
            return e.pressed ? w->OnKeyDown(e.key) : w->OnKeyUp(e.key);
        });
        break;
    case 2:
        DispatchConsumable(captured, [&](cWidget* w) { return w->OnMouseMove(); });
        break;
    case 3:
        DispatchConsumable(captured, [&](cWidget* w) { return w->OnChar(e.value, e.isKey != 0); });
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

bool HookIsLive(const void* widget) {
    return widget && FindWidgetId(static_cast<const cWidget*>(widget)) != -1;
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
    if (TakeFromOrder(t.order[layer], index)) t.order[layer].Add(index);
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
    if (layer == 4 && !t.hintText.IsEmpty() && t.hintTheme) {
        ThemeDrawRequest request;
        request.kind = kHintElement;
        request.text = t.hintText;
        request.hintPoint = cVec2(t.hintX, t.hintY);
        request.hintAnchor = kHintAnchor;
        request.visibility = 1.0f;
        widget_hooks::DrawThemeElement(t.hintTheme, request);
    }
}

void CaptureWidgetId(int id) {
    Table& t = T();
    if (t.capture != -1) return;
    t.capture = id;
    CaptureMouse();
}

void CaptureWidget(cWidget* widget) {
    const int id = FindWidgetId(widget);
    if (id != -1) CaptureWidgetId(id);
}

void CaptureCurrentWidget() { CaptureWidgetId(T().current); }

void ReleaseWidgetCapture() {
    Table& t = T();
    if (t.capture == -1) return;
    t.capture = -1;
    ReleaseMouse();
}

bool IsAnyWidgetCaptured() { return T().capture != -1; }
bool IsCaptureId(int id) { return T().capture != -1 && T().capture == id; }
bool IsWidgetCaptured(const cWidget* widget) {
    return T().capture != -1 && GetWidgetById(T().capture) == widget;
}
int GetCurrentWidgetId() { return T().current; }

float GetHintTimer() { return T().hintTimer; }
const cStr& GetHintText() { return T().hintText; }
void GetHintPosition(float& x, float& y) {
    x = T().hintX;
    y = T().hintY;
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
    t.dispatching = false;
    t.current = -1;
    t.hintTimer = kHintDelaySeconds;
    t.hintSuppressed = nullptr;
    t.hintTheme = nullptr;
    t.hintText = cStr();
}

void InstallWidgetHooks() {
    hooks::Get().isWidgetLive = &HookIsLive;
    hooks::Get().removeWidget = &HookRemove;
    class_hooks::Get().removeWidgetById = &RemoveWidgetById;
    InstallRecordEditorHooks();
}

namespace cWidgets {

void HandleInputEvents() {
    Table& t = T();
    SweepDeadWidgets();
    cWidget* captured = GetWidgetById(t.capture);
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
    FlushDeferredWidgetOps();
}

}  // namespace cWidgets

}  // namespace comms
