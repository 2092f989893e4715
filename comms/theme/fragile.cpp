// Element drawing of the soft, rounded, animated look: shader-drawn gradient
// segments on translucent white, everything scaled with the theme's fonts.

#include <cmath>

#include "comms/theme/colors.h"
#include "comms/theme/draw_common.h"
#include "comms/theme/theme.h"
#include "comms/widgets/values.h"

namespace comms {
namespace {
using namespace theme_draw;

// Constant acceleration over the first half, constant deceleration over the
// second: 0 at u = 0, 1 at u = 1.
struct FragilePainter {
    const cTheme_Fragile& t;
    const ThemeDrawRequest& q;
    ThemePainter& p = GetThemePainter();

    float s = t.Scale;
    float r1 = Round(1 * s), r5 = Round(5 * s), r15 = Round(15 * s), r18 = Round(18 * s), r20 = Round(20 * s),
          r36 = Round(36 * s), e14 = Round(1.4f * s);

    float act = 0.7f + 0.3f * q.activity;
    float en = 0.33f + 0.67f * q.enableAmount;
    float vis = q.visibility;
    float all = en * vis * act;

    cColor face = Lerp(colors::Gainsboro, colors::White, q.hover);
    cColor halfBlack{0, 0, 0, 0.5f};
    cColor ink = Lerp(halfBlack, colors::Black, q.hover);
    cColor shade{0, 0, 0, 0.12f};

    static cColor None(cColor c) { return WithAlpha(c, 0); }

    void Seg(cVec2 a, cVec2 b, float radius, float grad, int flags, const cColor& c, const cColor& e,
             float power = 20) const {
        p.UiDrawSegment(a, b, radius, grad, power, flags, c, e);
    }
    float Width(int font, const char* text) const {
        const cBounds2 b = p.UiDrawText(font, text, 0, 0, 32, colors::Black);
        return b.x1 - b.x0;
    }

    void RowHighlight() const {
        if (q.hover <= 0) return;
        const float g = t.RowSpacing / 2;
        p.UiFillRect({q.clipRect.x0, q.rect.y0 - g, q.clipRect.x1, q.rect.y1 + g},
                     Lerp(colors::Zero, shade, q.hover));
    }
    // Sets the element's transform and its clip; false when nothing shows.
    bool Transform() const {
        if (q.rect.IsEmpty()) return false;
        const cBounds2 c = cBounds2::Intersect(TransformedBox(q.rect, q.transform), q.clipRect);
        if (c.IsEmpty()) return false;
        p.SetWorldMatrix(q.transform);
        p.SetScissor(c);
        return true;
    }
    void Untransform() const {
        p.SetWorldMatrix(ThemeDrawRequest::Identity());
        p.SetScissor(q.clipRect);
    }
    void EmbossedLabel(int font, const cColor& colour) const {
        const float x = q.auxRect.x1 - t.CaptionPadding, y = (q.auxRect.y0 + q.auxRect.y1) / 2;
        p.UiDrawText(font, q.text2.c_str(), x + e14, y - e14, 6, Faded(colors::Gainsboro, all));
        p.UiDrawText(font, q.text2.c_str(), x, y, 6, colour);
    }

    // Returns true when the transform was applied.
    bool Draw() const;
    void Band(int kind, float radius, float grad, const cColor& c, const cColor& edge, float shrink) const;
    void Form(int kind) const;
    bool Slider() const;
    bool Combo() const;
    void DropDown() const;
    bool Edit() const;
    bool Panel() const;
};

// The soft bands of the page areas (5-8) and the arrow buttons (9-12).
void FragilePainter::Band(int kind, float radius, float grad, const cColor& c, const cColor& edge,
                          float shrink) const {
    const cBounds2& r = q.rect;
    cVec2 a, b;
    int flags = 0;
    switch (kind) {
    case 5: a = {r.x0, r.y1 - r20}, b = {r.x0, r.y0 - r20}, flags = 513; break;
    case 6: a = {r.x0, r.y1 + r20}, b = {r.x0, r.y0 + r20}, flags = 520; break;
    case 7: a = {r.x0 + r20, r.y1}, b = {r.x1 + r20, r.y1}, flags = 520; break;
    default: a = {r.x0 - r20, r.y1}, b = {r.x1 - r20, r.y1}, flags = 513; break;
    }
    if (shrink > 0) {
        radius -= 2 * shrink;
        if (kind <= 6) a.x += shrink, a.y -= shrink, b.x += shrink, b.y += shrink;
        else a.x += shrink, a.y -= shrink, b.x -= shrink, b.y -= shrink;
    }
    Seg(a, b, radius, grad, flags, c, edge);
}

void FragilePainter::Form(int kind) const {
    const cBounds2& r = q.rect;
    const float x0 = r.x0, y0 = r.y0, x1 = r.x1;
    const cColor c = Faded(face, act);
    const bool idle = !q.hot && !q.pressed;
    switch (kind) {
    case 18:
    case 20: {
        if (kind == 18 && std::fabs(t.MinimizeButtonSize.x) <= 0.001f && std::fabs(t.MinimizeButtonSize.y) <= 0.001f)
            return;
        const bool shrink = q.down || (kind == 20 && idle);
        cVec2 a{x0 + r20, y0}, b{x1, y0};
        float radius = r20;
        if (shrink) radius -= 2 * r1, a.x += r1, a.y += r1, b.x -= r1, b.y += r1;
        Seg(a, b, radius, r36, 160, c, colors::Zero);
        break;
    }
    default: {  // 19, 21
        if (std::fabs(t.MaximizeButtonSize.x) <= 0.001f && std::fabs(t.MaximizeButtonSize.y) <= 0.001f) return;
        const bool shrink = q.down || (kind == 21 && idle);
        cVec2 a{x0, y0}, b{x1 - r20, y0};
        float radius = r20;
        if (shrink) radius -= 2 * r1, a.x += r1, a.y += r1, b.x -= r1, b.y += r1;
        Seg(a, b, radius, r36, 132, c, colors::Zero);
        break;
    }
    }
}

bool FragilePainter::Slider() const {
    RowHighlight();
    if (!Transform()) return false;
    const cBounds2& r = q.rect;
    const float rad = (r.y1 - r.y0) / 2, yc = (r.y0 + r.y1) / 2;
    Seg({r.x0 + rad, yc}, {r.x1 - rad, yc}, rad, r36, 0, Faded(Bytes(200, 200, 200), all), colors::Zero);
    const cBounds2& f = q.auxRect;
    const float fyc = (f.y0 + f.y1) / 2;
    Seg({f.x0 + rad, fyc}, {f.x1 - rad + rad / 10, fyc}, rad, r36, 0, Faded(face, all), colors::Zero);
    const cBounds2 &a = q.partRects[0], &b = q.partRects[1];
    const float byc = (b.y0 + b.y1) / 2, ayc = (a.y0 + a.y1) / 2;
    Seg({b.x0 - rad, byc}, {b.x1 - rad, byc}, rad, r36, 1, Faded(Lerp(None(face), face, q.amount), all),
        colors::Zero);
    cStr value = q.text;
    value.Append(t.SliderValueSeparator.c_str());
    value.Append(q.text2.c_str());
    p.UiDrawText(t.SliderFont, value.c_str(), (b.x0 + a.x1) / 2, (byc + ayc) / 2, 5, Faded(ink, all));
    const cColor side = Faded(WithAlpha(ink, q.hover), all);
    const cVec2 ca = Centre(a), cb = Centre(b);
    p.UiDrawText(t.SliderFont, q.sideTexts[0].c_str(), ca.x, ca.y, 5, side);
    p.UiDrawText(t.SliderFont, q.sideTexts[1].c_str(), cb.x - 2, cb.y, 5, side);
    return true;
}

bool FragilePainter::Combo() const {
    RowHighlight();
    if (!Transform()) return false;
    const cBounds2& r = q.rect;
    const float w = t.ComboBoxHeight, yc = (r.y0 + r.y1) / 2;
    const cBounds2 field{r.x0, r.y0, r.x1 - w, r.y1};
    const cBounds2 arrow{r.x1 - w, r.y0, r.x1, r.y1};
    const cColor fc = Faded(Lerp(colors::Gainsboro, colors::White, q.amount), all);
    const cColor tc = Faded(Lerp(halfBlack, colors::Black, q.amount), all);
    p.UiDrawCapsule({field.x0, yc, field.x1, field.y1}, r36, 20, 96, fc, colors::Zero);
    p.UiDrawCapsule({field.x0, field.y0, field.x1, yc}, r36, 20, 264, fc, colors::Zero);
    p.UiDrawCapsule({arrow.x0, yc, arrow.x1, arrow.y1}, r36, 20, 100, fc, colors::Zero);
    const cVec2 ac = Centre(arrow);
    Seg(ac, ac, w / 2, r36, 256, fc, colors::Zero);
    p.UiDrawText(t.ComboBoxFont, q.text.c_str(), field.x0 + t.ComboBoxTextIndent, yc, 4, tc);
    p.UiDrawDisc(ac, w / 8, w / 2, 20, tc, colors::Zero);
    Untransform();
    EmbossedLabel(t.ComboBoxFont, tc);
    return true;
}

void FragilePainter::DropDown() const {
    const cBounds2& r = q.rect;
    const int n = q.items.count < q.itemRects.count ? q.items.count : q.itemRects.count;
    const cColor bg = Faded(colors::Gainsboro, vis);
    if (n <= 1) p.UiDrawCapsule(r, r36, 20, 0, bg, colors::Zero);
    else p.UiDrawRoundFrame(r, r20, r36, 20, bg, colors::Zero);
    const cColor hl = Faded(face, vis);
    for (int i = 0; i < n; ++i) {
        const cBounds2& item = q.itemRects[i];
        if (item.IsEmpty()) continue;
        const bool selected = i == q.selectedItem;
        cVec2 pt{item.x0 + t.ComboBoxTextIndent, (item.y0 + item.y1) / 2};
        if (n > 1 && i == 0) pt.y -= Round(2 * s);
        if (n > 1 && i == n - 1) pt.y += r1;
        const bool zoom = selected && q.down;
        if (zoom) {
            const float m = std::fmax(item.x1 - item.x0, item.y1 - item.y0);
            const float k = m > 0 ? (2 * t.PressedGrow + m) / m : 1;
            p.SetWorldMatrix(cMat4::ScalingAroundUniform2D(Centre(item), k));
        }
        if (n == 1) {
            p.UiDrawCapsule(item, r36, 20, 0, hl, colors::Zero);
        } else if (selected) {
            const float h = item.y1 - item.y0;
            if (i == 0) {
                const cBounds2 strip{item.x0, item.y1 - r20, item.x1, item.y1};
                p.UiDrawCapsule(strip, r36, 20, q.listScrolls ? 96 : 64, hl, colors::Zero);
                Seg({strip.x0, strip.y0}, {strip.x1, strip.y0}, h - r20 + r1, r36, 292, hl, colors::Zero);
            } else if (i == n - 1) {
                const cBounds2 strip{item.x0, item.y0, item.x1, item.y0 + r20};
                p.UiDrawCapsule(strip, r36, 20, q.listScrolls ? 288 : 256, hl, colors::Zero);
                Seg({strip.x0, strip.y1}, {strip.x1, strip.y1}, h - r20 + r1, r36, 100, hl, colors::Zero);
            } else {
                const float yc = (item.y0 + item.y1) / 2;
                Seg({item.x0, yc}, {item.x1, yc}, h / 2, r36, 36, hl, colors::Zero);
            }
        }
        const cColor tc = selected ? Faded(Lerp(halfBlack, colors::Black, q.hover), vis) : Faded(halfBlack, vis);
        p.UiDrawText(t.ComboBoxFont, q.items[i].c_str(), pt.x, pt.y, 4, tc);
        if (zoom) p.SetWorldMatrix(ThemeDrawRequest::Identity());
    }
}

bool FragilePainter::Edit() const {
    RowHighlight();
    if (!Transform()) return false;
    const cBounds2& r = q.rect;
    const float yc = (r.y0 + r.y1) / 2, h = r.y1 - r.y0;
    Seg({r.x0, yc}, {r.x1, yc}, h / 2, r36, 36, Faded(face, all), colors::Zero);
    const float ox = r.x0 + t.EditPadding + q.scrollOffset;
    const cBounds2 clip = cBounds2::Intersect(TransformedBox(q.rect, q.transform), q.clipRect);
    const cBounds2 area = cBounds2::Intersect(
        TransformedBox({r.x0 + r1, r.y0, r.x1 - r1, r.y1}, q.transform), clip);
    const cColor tc = Faded(ink, all);
    const int len = q.text.length;
    if (q.down) {
        int a = q.selStart < 0 ? 0 : q.selStart > len ? len : q.selStart;
        int b = q.selLength < 0 ? a : a + q.selLength;
        if (b > len) b = len;
        const cStr first = q.text.Substring(0, a), middle = q.text.Substring(a, b - a), last = q.text.Mid(b);
        const float w0 = Width(t.EditFont, first.c_str()), w1 = Width(t.EditFont, middle.c_str());
        const cBounds2 sel{ox + w0, r.y0 + 8 * s, ox + w0 + w1, r.y1 - 8 * s};
        const cBounds2 selClip = cBounds2::Intersect(TransformedBox(sel, q.transform), clip);
        if (!selClip.IsEmpty()) {
            p.SetScissor(selClip);
            Seg({r.x0, yc}, {r.x1, yc}, h / 2, r36, 36, Faded(colors::Gainsboro, all), colors::Zero);
        }
        if (!area.IsEmpty()) {
            p.SetScissor(area);
            p.UiDrawText(t.EditFont, first.c_str(), ox, yc, 4, tc);
            p.UiDrawText(t.EditFont, middle.c_str(), ox + w0, yc, 4, tc);
            p.UiDrawText(t.EditFont, last.c_str(), ox + w0 + w1, yc, 4, tc);
        }
        // The caret eases out over one blink period after a move, in over the
        // next, and so on: the time since the move wrapped into one period,
        // eased with constant acceleration over the first half and constant
        // deceleration over the second (times in milliseconds).
        const float period = t.CaretBlinkPeriod > 0 ? t.CaretBlinkPeriod : 0.5f;
        int periods = 0;
        const float within = WrapValue(p.Now() - q.caretTime, 0, period, &periods);
        const bool even = periods % 2 == 0;
        MotionProfile ease;
        ease.Setup(0, 500 * period, 500 * period, 1000 * period, even ? 1.0f : 0.0f, even ? 0.0f : 1.0f);
        const float alpha = ease.Evaluate(1000 * within);
        const int k = q.caretIndex < 0 ? 0 : q.caretIndex > len ? len : q.caretIndex;
        const float x = ox + Width(t.EditFont, q.text.Substring(0, k).c_str());
        cBounds2 caret = TransformedBox({x, r.y0 + 8 * s, x + t.CaretWidth, r.y1 - 8 * s}, q.transform);
        caret = {Round(caret.x0), Round(caret.y0), Round(caret.x1), Round(caret.y1)};
        caret.x1 = caret.x0 + t.CaretWidth;
        p.SetWorldMatrix(ThemeDrawRequest::Identity());
        p.SetScissor(q.clipRect);
        p.UiFillRect(caret, Faded(ink, alpha));
    } else if (!area.IsEmpty()) {
        p.SetScissor(area);
        p.UiDrawText(t.EditFont, q.text.c_str(), ox, yc, 4, tc);
    }
    Untransform();
    EmbossedLabel(t.EditFont, tc);
    return true;
}

bool FragilePainter::Panel() const {
    const cBounds2& r = q.rect;
    const float hh = t.PanelHeaderHeight, ml = t.PanelMarginLeft;
    if (q.hover > 0 && !q.fixedPanel)
        p.UiFillRect({r.x0 + (q.expanded ? ml : 0), r.y1 - hh, r.x1, r.y1}, Lerp(colors::Zero, shade, q.hover));
    if (q.expanded) p.UiFillRect({r.x0, r.y0, r.x0 + ml, r.y1}, shade);
    if (!Transform()) return false;
    cStr title = q.text;
    for (int i = 0; i < title.length; ++i)
        if (title[i] >= 'a' && title[i] <= 'z') title[i] = char(title[i] - 'a' + 'A');
    const float tx = r.x0 + hh / 8 + (q.fixedPanel ? ml : hh), ty = r.y1 - hh / 2;
    const float va = vis * act;
    p.UiDrawText(t.PanelFont, title.c_str(), tx + e14, ty - e14, 4, Faded(colors::Gainsboro, va));
    p.UiDrawText(t.PanelFont, title.c_str(), tx, ty, 4, Faded(q.fixedPanel ? halfBlack : ink, va));
    if (!q.fixedPanel) {
        const cBounds2& x = q.auxRect;
        const float h = x.y1 - x.y0;
        const cVec2 c = Centre(x);
        const cColor fc = Faded(face, va);
        if (q.expanded) {
            p.UiDrawCapsule({x.x0, c.y, x.x1, x.y1}, r36, 20, 100, fc, colors::Zero);
            Seg(c, c, h / 2, r36, 256, fc, colors::Zero);
        } else {
            Seg({x.x0, c.y}, c, h / 2, r36, 20, fc, colors::Zero);
            Seg(c, c, h / 2, r36, 2, fc, colors::Zero);
        }
        p.UiDrawDisc(c, h / 8, h / 2, 20, ink, colors::Zero);
    }
    return true;
}

bool FragilePainter::Draw() const {
    const cBounds2& r = q.rect;
    const float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    const cVec2 c = Centre(r);
    const float yc = c.y, h = y1 - y0;
    switch (q.kind) {
    case ElementKind::ScrollTrackH:
    case ElementKind::ScrollTrackV: {
        const cColor track = Bytes(50, 50, 50, 50);
        p.UiDrawCapsule(r, r18, 20, q.kind == 1 ? 512 : 256, Faded(track, vis), None(track));
        return false;
    }
    case ElementKind::ScrollThumbH:
    case ElementKind::ScrollThumbV: {
        const float f = q.enableAmount * vis * act;
        cBounds2 body = r;
        if (q.down) {
            const float sx = q.kind == 3 ? r1 : 2 * r1, sy = q.kind == 3 ? 2 * r1 : r1;
            body = {x0 + sx, y0 + sy, x1 - sx, y1 - sy};
        }
        p.UiDrawCapsule(body, r36, 20, 512, Faded(face, f), colors::Zero);
        const float d = q.down ? r5 - 0.5f * r1 : r5;
        p.UiDrawDisc(c, d, d, 10, Faded(Lerp(Bytes(96, 96, 96), colors::Black, q.hover), f), None(face));
        return false;
    }
    case 5: case 6: case 7: case 8:
        if (q.down) Band(q.kind, r20, r18, Bytes(255, 255, 255, 50), Bytes(255, 255, 255, 0), 0);
        return false;
    case 9: case 10: case 11: case 12:
        Band(q.kind - 4, r20, r36, Faded(face, q.enableAmount * vis), colors::Zero, q.down ? r1 : 0);
        return false;
    case ElementKind::FormBody: {
        const float qr = r20 + t.ResizeCornerMargin;
        const cColor shadow = Lerp(colors::Zero, Bytes(0, 0, 0, 40), q.activity);
        const cColor body = Lerp(Bytes(255, 255, 255, 100), Bytes(255, 255, 255, 180), q.activity);
        cBounds2 sh = r;
        sh.Offset(r5, -r5);
        if (q.collapsed) {
            Seg({sh.x0 + qr, sh.y0}, {sh.x1 - qr, sh.y0}, qr, qr, 64, shadow, colors::Zero);
            Seg({x0 + qr, y0}, {x1 - qr, y0}, qr, qr, 64, body, colors::Zero);
        } else {
            p.UiDrawRoundFrame(sh, qr, 0, 20, shadow, colors::Zero);
            p.UiDrawRoundFrame(r, qr, 0, 20, body, None(colors::White));
        }
        return false;
    }
    case ElementKind::FormSizeGrip:
        p.UiDrawCornerGradient(q.down ? Inset(r, r1) : r, r36, 20, Faded(face, act), colors::Zero);
        return false;
    case ElementKind::FormCloseButton: {
        const cColor close = Faded(Lerp(colors::IndianRed, colors::Red, q.hover), act);
        const cBounds2 b = q.down ? Inset(r, r1) : r;
        if (q.collapsed) {
            cVec2 a{b.x0 - r20, b.y0}, e{b.x1 - r20, b.y0};
            float radius = r20;
            if (q.down) radius -= 2 * r1, a.x += 2 * r1, a.y += 2 * r1, e.y += r1;
            Seg(a, e, radius, r36, 129, close, colors::Zero);
            return false;
        }
        const cVec2 bc = Centre(b);
        const cVec3 pivot(bc.x, bc.y, 0);
        p.SetWorldMatrix(cMat4::Translation(-pivot) * cMat4::RotationZ(90) * cMat4::Translation(pivot));
        p.UiDrawCornerGradient(b, r36, 20, close, colors::Zero);
        return true;
    }
    case ElementKind::FormClientArea: p.UiFillRect(r, Bytes(144, 152, 160, 180)); return false;
    case ElementKind::FormCaptionBar: {
        const cColor cap = Lerp(Bytes(100, 112, 124, 120), Bytes(100, 112, 124, 180), q.activity);
        p.UiDrawCapsule(r, r20, 20, 64, cap, None(cap));
        return false;
    }
    case 18: case 19: case 20: case 21: Form(q.kind); return false;
    case ElementKind::FormCaptionText: {
        const cBounds2 clip = cBounds2::Intersect({x0, y0, x1 + t.MinimizeButtonOffset.x, y1}, q.clipRect);
        if (clip.IsEmpty()) return false;
        p.SetScissor(clip);
        p.UiDrawText(t.ButtonFont, q.text.c_str(), x0 + r15, y1 - r1, 0,
                     Lerp(Bytes(180, 192, 204, 150), Bytes(180, 192, 204, 255), q.activity));
        return false;
    }
    case ElementKind::Button:
        RowHighlight();
        if (!Transform()) return false;
        p.UiDrawCapsule(r, r36, 20, 0, Faded(face, all), colors::Zero);
        p.UiDrawText(t.ButtonFont, q.text.c_str(), c.x, c.y, 5, Faded(ink, all));
        return true;
    case ElementKind::BindButton: {
        RowHighlight();
        if (!Transform()) return false;
        p.UiDrawCapsule(q.partRects[0], r36, 20, 8, Faded(face, all), colors::Zero);
        p.UiDrawCapsule(q.partRects[1], r36, 20, 0, Faded(face, all), colors::Zero);
        const cVec2 a = Centre(q.partRects[0]), b = Centre(q.partRects[1]);
        p.UiDrawText(t.BindButtonFont, q.text.c_str(), a.x, a.y, 5, Faded(ink, all));
        p.UiDrawText(t.BindButtonFont, q.text2.c_str(), b.x, b.y, 5, Faded(ink, all));
        return true;
    }
    case ElementKind::Slider: return Slider();
    case ElementKind::CheckBox: {
        RowHighlight();
        if (!Transform()) return false;
        const float rad = h / 2;
        Seg({x0 + rad, yc}, {x1 - rad, yc}, rad, r36, 1, Faded(face, all), colors::Zero);
        p.UiDrawDisc({x0 + rad, yc}, rad, r36, 20, Faded(Lerp(None(face), face, q.amount), all), colors::Zero);
        p.UiDrawText(t.CheckBoxFont, q.text.c_str(), (x0 + h + x1) / 2, yc, 5, Faded(ink, all));
        return true;
    }
    case ElementKind::ComboField: return Combo();
    case ElementKind::ComboDropDown: DropDown(); return false;
    case ElementKind::Edit: return Edit();
    case ElementKind::Panel: return Panel();
    case ElementKind::Separator: {
        const float in = Round(10 * s), va = vis * act;
        p.UiFillRect({x0 + in + e14, y0, x1 - in, y1 - e14}, Faded(colors::Gainsboro, va));
        p.UiFillRect({x0 + in, y0 + e14, x1 - in - e14, y1}, Faded(halfBlack, va));
        return false;
    }
    default: return false;
    }
}

bool FragileDraws(int kind) { return (kind >= 1 && kind <= 22) || (kind >= 32 && kind <= 37) || (kind >= 39 && kind <= 41); }

}  // namespace

void cTheme_Fragile::DrawElement(const ThemeDrawRequest& q) {
    if (!FragileDraws(q.kind) || q.clipRect.IsEmpty()) return;
    ThemePainter& p = GetThemePainter();
    p.SetScissor(q.clipRect);
    if (FragilePainter{*this, q}.Draw()) p.SetWorldMatrix(ThemeDrawRequest::Identity());
    p.SetScissor(EmptyBounds());
}

}  // namespace comms
