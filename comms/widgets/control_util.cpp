/*
 * Answers the small questions several widgets share: whether a key is held, what a theme value is,
 * how wide a text is and what clips a control. InitControl serves constructors and
 * FillControlRequest serves drawing, and both accept a control without a parent. Metrics, text
 * widths and the viewport come from widget_hooks, so the only state kept here is the replaceable
 * key source.
 */
#include "comms/widgets/control_util.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {
bool InputKeyHeld(int key) { return cInput::IsKeyDown(key) != 0; }
}  // namespace

// Returned by reference, so assigning to the result changes what later KeyHeld calls ask.
KeyHeldFn& KeyHeldSource() {
    static KeyHeldFn source = &InputKeyHeld;
    return source;
}

float ThemeValue(const cWnd* w, int metric) { return widget_hooks::GetThemeMetric(w ? w->GetTheme() : nullptr, metric); }

float TextWidth(int font, const char* text) { return text ? TextWidth(font, text, int(std::strlen(text))) : 0; }
float TextWidth(int font, const char* text, int count) {
    if (!text || count <= 0) return 0;
    // The hook takes a terminated string, so only a part that stops before the terminator is
    // copied. The byte at text[count] must be readable.
    if (text[count] == 0) return widget_hooks::MeasureText(font, text);
    char small[64];
    // Up to 63 bytes fit beside the terminator; longer parts go through a cStr.
    if (count < int(sizeof small)) {
        std::memcpy(small, text, size_t(count));
        small[count] = 0;
        return widget_hooks::MeasureText(font, small);
    }
    cStr part;
    part.AssignRange(text, 0, count);
    return widget_hooks::MeasureText(font, part.text);
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
float Whole(float v) { return std::floor(v + 0.5f); }

cBounds2 ParentClip(const cWnd* w) { return w && w->parent ? w->parent->childrenClip : EmptyRect(); }

void FillControlRequest(const cWnd* w, ThemeDrawRequest& r, int kind) {
    r.kind = kind;
    r.clipRect = ParentClip(w);
    r.windowActive = w->parent && w->parent->IsActive();
    r.activity = w->parent ? w->parent->GetActiveFade() : w->active.value;
    r.opacity = w->parent ? w->parent->GetOpacity() : 1.f;
    r.enabled = w->IsEnabled();
    r.enableAmount = w->enable.value;
    r.visible = w->IsVisible();
    r.visibility = w->show.value;
}

// Stores what every control's constructor takes and starts the fades at their
// targets, so that nothing fades in at creation.
void InitControl(cWnd* w, cWnd* parent, float x, float y, int align, bool visible, bool enabled) {
    w->parent = parent;
    w->theme = parent ? parent->GetTheme() : nullptr;
    w->anchorX = x;
    w->anchorY = y;
    w->anchorCode = align;
    w->visible = visible;
    w->enabled = enabled;
    // Asked only after the parent and both flags are stored above.
    w->show = {w->IsVisible() ? 1.f : 0.f, w->IsVisible() ? 1.f : 0.f};
    w->enable = {w->IsEnabled() ? 1.f : 0.f, w->IsEnabled() ? 1.f : 0.f};
}

cBounds2 MainViewportArea(bool turned) {
    const cBounds2 v = widget_hooks::GetViewportRect();
    return turned ? cBounds2(0, 0, v.Height(), v.Width()) : v;
}

}  // namespace comms
