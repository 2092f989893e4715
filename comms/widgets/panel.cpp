#include "comms/widgets/panel.h"

#include <algorithm>
#include <cmath>

#include "comms/core/input.h"
#include "comms/widgets/control_util.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

cPanel::cPanel(cWnd* p, const char* cap, bool vis, bool en) {
    parent = p;
    theme = p ? p->GetTheme() : nullptr;
    caption.Set(cap);
    visible = vis;
    enabled = en;
    growth.Set(ThemeValue(this, kMetricIdleGrow));
    show = {IsVisible() ? 1.f : 0.f, IsVisible() ? 1.f : 0.f};
    enable = {IsEnabled() ? 1.f : 0.f, IsEnabled() ? 1.f : 0.f};
    root = GetRoot();
    depth = GetDepth();
    if (depth < 2) {
        headerless = true;
        expanded = true;
    }
}

cPanel::~cPanel() { caption.Free(); }

void cPanel::SetLocked(bool on) {
    locked = on;
    if (on) expanded = true;
}

void cPanel::Toggle() {
    expanded = !expanded;
    if (parent) parent->OnChildChanged(WidgetId(this), kChangePanel, nullptr, nullptr);
}

bool cPanel::IsTabStop() { return !headerless && (!locked || ThemeFlag(this, kMetricPanelHeadersFocusable)); }

bool cPanel::PointerOverHeader() const {
    const cVec2& p = cInput::GetMousePos();
    return RectContains(headerHit, p) || RectContains(stripHit, p);
}

bool cPanel::HitTest(bool covered) {
    bool hovered = false;
    if (!covered && IsVisible() && !headerless) hovered = IsWidgetCaptured(this) || PointerOverHeader();
    const bool focused = HasKeyboardFocus(this);
    hoverFade.target = hovered || focused ? 1.f : 0.f;
    if (IsWidgetCaptured(this)) growth.target = ThemeValue(this, kMetricIdleGrow);
    else growth.target = ThemeValue(this, hovered || focused ? kMetricPanelHotGrow : kMetricIdleGrow);
    if (ThemeFlag(this, kMetricFocusFollowsPointer) && hovered && !focused && parent && parent->IsActive() &&
        !IsAnyWidgetCaptured() && (!locked || ThemeFlag(this, kMetricPanelHeadersFocusable)))
        SetFocusChild(this);
    return hovered;
}

bool cPanel::OnKeyDown(int key) {
    if (!IsVisible() || headerless) return false;
    if (IsWidgetCaptured(this)) return true;
    const bool mayFocus = !locked || ThemeFlag(this, kMetricPanelHeadersFocusable);
    if (key == keys::kRightButton) {
        if (PointerOverHeader() && mayFocus) SetFocusChild(this);
        return false;
    }
    const bool byPointer = key == keys::kLeftButton && PointerOverHeader();
    const bool byKey = (key == keys::kEnter || key == keys::kSpace || key == keys::kPadA) && IsFocusChild(this);
    if (!byPointer && !byKey) return false;
    if (parent && !parent->IsActive()) parent->Activate();
    SetFocusChild(this);
    if (!locked && !ThemeFlag(this, kMetricPanelHeaderToggles)) Toggle();
    CaptureWidget(this);
    growth.Set(ThemeValue(this, kMetricIdleGrow));
    captureKey = key;
    return true;
}

bool cPanel::OnKeyUp(int key) {
    if (!IsWidgetCaptured(this)) return false;
    if (key != captureKey) return true;
    if (!(key == keys::kLeftButton && !PointerOverHeader())) {
        growth.Set(ThemeValue(this, kMetricPanelHotGrow));
        if (!locked && ThemeFlag(this, kMetricPanelHeaderToggles)) Toggle();
    }
    ReleaseWidgetCapture();
    captureKey = -1;
    return true;
}

void cPanel::LayoutChildren() {
    if (!expanded) return;
    const float pad = ThemeValue(this, kMetricContentPadding);
    const float spacing = ThemeValue(this, kMetricRowSpacing);
    const float indent = headerless ? 0 : ThemeValue(this, kMetricPanelMarginLeft);
    const float ccw = ThemeValue(this, kMetricPanelCaptionColumnWidth);
    const float fcw = ThemeValue(this, kMetricPanelFieldColumnWidth);
    const float rootWidth = root && !root->clientRect.IsEmpty() ? root->clientRect.Width() : 0;
    float column = ccw;
    if (ccw + fcw > 0) column = std::max(ccw, std::floor(ccw / (ccw + fcw) * rootWidth + 0.5f));
    float x = column - float(depth - 1) * indent;
    int align = 0;
    if (ThemeFlag(this, kMetricPanelRowsCentred)) {
        // Centred rows: every child's centre on the middle of the panel's
        // child area (before the first layout, the width it is going to have).
        cBounds2 area = ChildArea(this);
        float width = area.IsEmpty() ? 0 : area.Width();
        if (area.IsEmpty()) {
            const cBounds2 outer = ChildArea(parent);
            if (!outer.IsEmpty())
                width = outer.Width() - ThemeValue(this, kMetricPanelMarginLeft) -
                        ThemeValue(this, kMetricPanelMarginRight);
        }
        x = std::floor(width / 2 + 0.5f);
        align = 1;
    }
    float y = -pad;
    bool any = false, previousPanel = false;
    for (cWnd* child : children) {
        if (!child->visible) continue;
        const bool isPanel = child->GetKind() == kKindPanel;
        if (isPanel && !any) y += pad;
        else if (isPanel && previousPanel) y += spacing;
        child->anchorX = x;
        child->anchorY = y;
        child->anchorCode = align;
        child->Measure();
        const cBounds2 r = child->GetControlRect();
        if (!r.IsEmpty()) y -= r.Height();
        y -= spacing;
        any = true;
        previousPanel = isPanel;
    }
}

void cPanel::Measure() {
    LayoutChildren();
    const float H = headerless ? 0 : ThemeValue(this, kMetricPanelHeaderHeight);
    const float pad = ThemeValue(this, kMetricContentPadding);
    const cBounds2 area = ChildArea(parent);
    const float W = area.IsEmpty() ? 0 : area.Width();
    float h = H;
    if (expanded) {
        cWnd* last = nullptr;
        for (int i = children.count - 1; i >= 0 && !last; --i)
            if (children[i]->visible && !children[i]->GetControlRect().IsEmpty()) last = children[i];
        if (last) {
            h += std::fabs(last->GetControlRect().y0);
            if (last->GetKind() != kKindPanel) h += pad;
        } else {
            h = H + 2 * pad;
        }
    }
    panelRect = {0, anchorY - h, W, anchorY};
    if (headerless) {
        headerStrip = headerBox = EmptyRect();
        return;
    }
    // The header row, from y1 down to y1 - H: the strip is inset by the
    // strip insets (x inward, y outward), the toggle box by its offsets, or,
    // with a box of its own size, spans from the first offsets to the second
    // ones from the header's top-left corner.
    const float sx = ThemeValue(this, kMetricPanelHeaderInsetX);
    const float sy = ThemeValue(this, kMetricPanelHeaderInsetY);
    headerStrip = {panelRect.x0 + sx, panelRect.y1 - H - sy, panelRect.x1 - sx, panelRect.y1 + sy};
    const float ox = ThemeValue(this, kMetricPanelToggleOffsetX);
    const float oy = ThemeValue(this, kMetricPanelToggleOffsetY);
    if (ThemeFlag(this, kMetricPanelToggleBoxSized)) {
        const float ax = panelRect.x0 + ox, ay = panelRect.y1 + oy;
        const float bx = panelRect.x0 + ThemeValue(this, kMetricPanelToggleOffset2X);
        const float by = panelRect.y1 + ThemeValue(this, kMetricPanelToggleOffset2Y);
        headerBox = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    } else {
        headerBox = {panelRect.x0 + ox, panelRect.y1 - H - oy, panelRect.x1 - ox, panelRect.y1 + oy};
    }
}

void cPanel::UpdateLayout() {
    if (ChildAreaEmpty(parent)) return;
    Measure();
    const cVec2 o = ChildOrigin(parent);
    windowRect = panelRect;
    windowRect.Offset(o);
    const float H = headerless ? 0 : ThemeValue(this, kMetricPanelHeaderHeight);
    if (!expanded) {
        innerRect = EmptyRect();
    } else {
        innerRect = {windowRect.x0 + ThemeValue(this, kMetricPanelMarginLeft),
                     windowRect.y0 + ThemeValue(this, kMetricPanelMarginBottom),
                     windowRect.x1 - ThemeValue(this, kMetricPanelMarginRight),
                     windowRect.y1 - H + ThemeValue(this, kMetricPanelTopAdjust)};
    }
    cWnd::UpdateLayout();
    if (!expanded) {
        // Children of a collapsed panel skip their layout; forget where they
        // were, so that none is hit where it is no longer drawn.
        cList<cWnd*> all;
        CollectDescendants(all, false);
        for (cWnd* w : all) w->visibleRect = EmptyRect();
    }
    const cBounds2 clip = ParentClip(this);
    if (headerless) {
        headerBoxScreen = headerStripScreen = headerHit = textRect = stripHit = EmptyRect();
        growthTransform = cMat4::Identity;
        return;
    }
    headerBoxScreen = headerBox;
    headerBoxScreen.Offset(o);
    headerStripScreen = headerStrip;
    headerStripScreen.Offset(o);
    cMat4 textTransform;
    HighlightMatrices(headerBoxScreen, growth.value, ThemeValue(this, kMetricTextGrow), &growthTransform,
                      &textTransform);
    headerHit = cBounds2::Intersect(headerBoxScreen.Transformed(growthTransform), clip);
    textRect = cBounds2::Intersect(headerBoxScreen.Transformed(textTransform), clip);
    stripHit = cBounds2::Intersect(headerStripScreen, clip);
}

void cPanel::OnRender() {
    if (ChildAreaEmpty(parent)) return;
    UpdateLayout();
    growth.Step(ThemeValue(this, kMetricPanelGrowSpeed));
    hoverFade.Step(ThemeValue(this, kMetricHoverRate));
    UpdateFades();
    if (headerless) return;
    ThemeDrawRequest r;
    FillControlRequest(this, r, ElementKind::Panel);
    r.rect = windowRect;
    r.auxRect = headerBoxScreen;
    r.expanded = expanded;
    r.text = caption;
    r.focused = IsFocusChild(this);
    r.transform = growthTransform;
    r.hover = hoverFade.value;
    r.down = IsWidgetCaptured(this);
    r.fixedPanel = locked;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

}  // namespace comms
