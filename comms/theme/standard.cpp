// Element drawing of the classic desktop look: flat grey faces with raised and
// sunken bevels, fixed pixel sizes, no scaling.

#include <cmath>

#include "comms/render/fonts.h"
#include "comms/theme/colors.h"
#include "comms/theme/draw_common.h"
#include "comms/theme/theme.h"

namespace comms {

int StandardCaptionFont();
bool StandardCaretShort();

namespace {
using namespace theme_draw;
using Std = cTheme_WindowsStandard;

cMat4 GlyphAt(float x, float y, float degrees = 0) {
    return cMat4::RotationZ(degrees) * cMat4::TranslationXY(x, y);
}

struct StandardPainter {
    const cTheme& t;
    const ThemeDrawRequest& q;
    ThemePainter& p = GetThemePainter();

    cColor O(const cColor& c) const { return WithAlpha(c, q.opacity); }
    cColor TextBlack() const { return O(colors::Black); }
    cColor TextWhite() const { return O(colors::White); }
    cColor GreyText() const { return O(Bytes(128, 128, 128)); }
    cColor FaceGrey() const { return O(Bytes(212, 208, 200)); }
    float DownDx() const { return q.down ? 1.0f : 0.0f; }

    void Frame(const cBounds2& r, unsigned style, bool flag = false, cVec2 origin = {0, 0}) const {
        Std::DrawClassicFrame(r, style, origin, flag, nullptr, q.opacity);
    }
    // A text, engraved (white one pixel right and down, then grey) when the
    // widget is disabled.
    void Text(int font, const char* text, float x, float y, int code, const cColor& colour) const {
        if (!q.enabled) {
            p.UiDrawText(font, text, x + 1, y - 1, code, TextWhite());
            p.UiDrawText(font, text, x, y, code, GreyText());
        } else {
            p.UiDrawText(font, text, x, y, code, colour);
        }
    }
    float Width(int font, const char* text) const {
        const cBounds2 b = p.UiDrawText(font, text, 0, 0, 32, colors::Black);
        return b.x1 - b.x0;
    }
    // Scissor to clipRect ∩ rect; false when that is empty.
    bool ClipToRect() const {
        const cBounds2 c = cBounds2::Intersect(q.clipRect, q.rect);
        if (c.IsEmpty()) return false;
        p.SetScissor(c);
        return true;
    }

    void Draw() const;
    void Arrow() const;
    void FormBody() const;
    void Button() const;
    void Slider() const;
    void Combo() const;
    void DropDown() const;
    void Hint() const;
    void Edit() const;
    void Panel() const;
    void Separator() const;
    void ImageSwatch() const;
    void ColorSwatch() const;
};

void StandardPainter::Arrow() const {
    const cBounds2& r = q.rect;
    const float degrees[4] = {0, 180, 90, -90};
    const float turn = degrees[q.kind - 9];
    if (q.down) {
        Frame(r, 1);
        Std::DrawGlyph(9, GlyphAt(r.x0 + 8, q.kind == 9 ? r.y1 - 10 : r.y1 - 9, turn), false);
    } else if (q.enabled) {
        Frame(r, 0);
        Std::DrawGlyph(9, GlyphAt(r.x0 + 7, q.kind == 9 ? r.y1 - 9 : r.y1 - 8, turn), false);
    }
}

void StandardPainter::FormBody() const {
    const cBounds2& r = q.rect;
    Frame(r, 0);
    if (q.collapsed) return;
    cBounds2 client{r.x0 + t.ClientTopLeft.x, r.y0 + t.ClientBottomRight.y, r.x1 + t.ClientBottomRight.x,
                    r.y1 + t.ClientTopLeft.y};
    client = Inset(client, -2);
    if (q.hasToolBar) {
        const float h = 2 * t.ToolBarMargin + t.ToolBarHeight;
        Frame({client.x0, client.y1 - h, client.x1, client.y1}, 6);
        client.y1 -= h;
    }
    Frame(client, 4, true);
    Frame({r.x0 + 4, r.y0 + 4, r.x1 - 4, r.y0 + 22}, 5);
}

void StandardPainter::Button() const {
    if (!q.visible || !ClipToRect()) return;
    const cBounds2& r = q.rect;
    if (q.icon == -1) {
        if (q.down || q.focused) {
            p.UiDrawRectOutline(r, TextBlack());
            Frame(Inset(r, 1), q.down ? 1 : 3);
        } else {
            Frame(r, 3);
        }
        const cVec2 c = Centre(r);
        Text(t.ButtonFont, q.text.c_str(), c.x + DownDx(), c.y - DownDx(), 5, TextBlack());
        return;
    }
    const cVec2 c = Centre(r);
    cBounds2 box{c.x - 12, c.y - 12, c.x + 12, c.y + 12};
    int state = 0;
    if (!q.enabled) {
        state = 1;
    } else if (q.down) {
        Frame(r, 5);
        state = 2;
        box.Offset(1, -1);
    } else if (q.hover == 1.0f && Inside(r, p.GetPointer())) {
        Frame(r, 8);
        state = 2;
    }
    p.UiDrawIcon(box, t.CurrentToolBarTexture(), q.icon, state, q.opacity, 24, 24);
}

void StandardPainter::Slider() const {
    if (!q.visible) return;
    const cBounds2& r = q.rect;
    if (q.focused) p.UiDrawDottedRect({r.x0, r.y0 - 4, r.x1, r.y1 + 4}, O(Bytes(43, 47, 55)));
    const cBounds2 &a = q.partRects[0], &b = q.partRects[1];
    const float yc = (a.y0 + a.y1) / 2;
    const cBounds2 groove{Round(a.x1), yc - 2, Round(b.x0), yc + 2};
    Frame(groove, 4);
    const float left = Round(q.auxRect.x1 - 5), top = Round(groove.y1 + 8);
    const cBounds2 thumb{left, top - 21, left + 11, top};
    Frame(thumb, 3);
    if (q.down || !q.enabled) {
        const cBounds2 in = Inset(thumb, 2);
        Frame(in, 2, false, {in.x0, in.y1});
    }
    Text(t.SliderFont, q.text.c_str(), q.labelRect.x1 - t.CaptionPadding, (q.labelRect.y0 + q.labelRect.y1) / 2, 6,
         TextBlack());
    if (q.down) {
        ThemeDrawRequest hint;
        hint.kind = ElementKind::Hint;
        hint.text = q.text2;
        hint.hintPoint = {thumb.x1 + 3, thumb.y1 + 12};
        hint.hintAnchor = 0;
        hint.visibility = q.visibility;
        // Drawn as its own element: unclipped.
        p.SetScissor(EmptyBounds());
        StandardPainter{t, hint}.Hint();
    }
}

void StandardPainter::Combo() const {
    if (!q.visible) return;
    const cBounds2& r = q.rect;
    Frame(r, 4, !q.enabled);
    const cBounds2 button = Inset({r.x1 - 20, r.y0, r.x1, r.y1}, 2);
    Frame(button, q.down ? 1 : 0);
    Std::DrawGlyph(q.enabled ? 9 : 10, GlyphAt(button.x0 + 7 + DownDx(), button.y1 - 8 - DownDx(), 180), false);
    if (q.focused) {
        const cBounds2 field = Inset({r.x0, r.y0, r.x1 - 16, r.y1}, 3);
        p.UiFillRect(field, O(Bytes(10, 36, 106)));
        p.UiDrawRectOutline(field, TextBlack());
        p.UiDrawDottedRect(field, O(Bytes(245, 219, 149)));
    }
    const cColor colour = !q.enabled ? GreyText() : q.focused ? TextWhite() : TextBlack();
    p.UiDrawText(t.ComboBoxFont, q.text.c_str(), r.x0 + t.ComboBoxTextIndent, r.y1 - 4, 0, colour);
    Text(t.ComboBoxFont, q.text2.c_str(), q.auxRect.x1 - t.CaptionPadding, q.auxRect.y1 - 4, 2, TextBlack());
}

void StandardPainter::DropDown() const {
    const cBounds2& r = q.rect;
    p.UiFillRect(r, TextWhite());
    p.UiDrawRectOutline(r, TextBlack());
    const int n = q.items.count < q.itemRects.count ? q.items.count : q.itemRects.count;
    for (int i = 0; i < n; ++i) {
        const cBounds2& item = q.itemRects[i];
        if (item.IsEmpty()) continue;
        const bool selected = i == q.selectedItem;
        if (selected) p.UiFillRect(item, O(Bytes(10, 36, 106)));
        p.UiDrawText(t.ComboBoxFont, q.items[i].c_str(), item.x0 + 4, (item.y0 + item.y1) / 2, 4,
                     selected ? TextWhite() : TextBlack());
        if (selected) p.UiDrawDottedRect(item, O(Bytes(245, 219, 149)));
    }
}

void StandardPainter::Hint() const {
    const float w = Width(t.ButtonFont, q.text.c_str()) + 8;
    cBounds2 box{0, 0, w, 16};
    box.MoveTo(q.hintAnchor, q.hintPoint.x, q.hintPoint.y);
    box = {Round(box.x0), Round(box.y0), Round(box.x1), Round(box.y1)};
    const cBounds2 view = p.GetViewportRect();
    if (!view.IsEmpty()) {  // without a camera there is nothing to keep it inside
        if (box.x1 > view.x1) box.Offset(view.x1 - box.x1, 0);
        if (box.x0 < view.x0) box.Offset(view.x0 - box.x0, 0);
        if (box.y1 > view.y1) box.Offset(0, view.y1 - box.y1);
    }
    p.UiDrawRoundFrame(Inset(box, -4), 4, 0, 1, Bytes(0, 0, 0, 128), colors::Zero);
    p.UiFillRect(box, Bytes(255, 255, 225, 255));
    p.UiDrawRectOutline(box, colors::Black);
    const cVec2 c = Centre(box);
    p.UiDrawText(t.ButtonFont, q.text.c_str(), c.x, c.y, 5, colors::Black);
}

void StandardPainter::Edit() const {
    if (!q.visible) return;
    const cBounds2& r = q.rect;
    Frame(r, 4, !q.enabled || q.readOnly);
    if (q.focused && !q.down) p.UiFillRect(Inset(r, 2), O(Bytes(147, 158, 170)));
    const float ox = r.x0 + t.EditPadding + q.scrollOffset, oy = r.y1 - 3;
    const cBounds2 area = cBounds2::Intersect({r.x0 + 2, r.y0, r.x1 - 2, r.y1}, q.clipRect);
    if (!area.IsEmpty()) {
        p.SetScissor(area);
        const char* text = q.text.c_str();
        if (!q.enabled) {
            p.UiDrawText(t.EditFont, text, ox, oy, 0, GreyText());
        } else if (q.down) {
            const int len = q.text.length;
            int a = q.selStart < 0 ? 0 : q.selStart > len ? len : q.selStart;
            int b = q.selLength < 0 ? a : a + q.selLength;
            if (b > len) b = len;
            const cStr first = q.text.Substring(0, a), middle = q.text.Substring(a, b - a), last = q.text.Mid(b);
            const float w0 = Width(t.EditFont, first.c_str()), w1 = Width(t.EditFont, middle.c_str());
            p.UiFillRect({ox + w0, oy - (r.y1 - r.y0 - 8), ox + w0 + w1, oy}, O(Bytes(10, 36, 106)));
            p.UiDrawText(t.EditFont, first.c_str(), ox, oy, 0, TextBlack());
            p.UiDrawText(t.EditFont, middle.c_str(), ox + w0, oy, 0, TextWhite());
            p.UiDrawText(t.EditFont, last.c_str(), ox + w0 + w1, oy, 0, TextBlack());
        } else {
            p.UiDrawText(t.EditFont, text, ox, oy, 0, TextBlack());
        }
        if (q.down) {
            const float period = t.CaretBlinkPeriod > 0 ? t.CaretBlinkPeriod : 0.5f;
            const double n = std::floor((double(p.Now()) - q.caretTime) / period);
            if (std::fmod(n, 2.0) == 0) {
                const int len = q.text.length;
                const int k = q.caretIndex < 0 ? 0 : q.caretIndex > len ? len : q.caretIndex;
                const float x = ox + Width(t.EditFont, q.text.Substring(0, k).c_str());
                const float b = StandardCaretShort() ? 4.0f : 3.0f;
                p.UiDrawLineSegment({x, r.y0 + 5}, {x, r.y1 - b}, TextBlack());
            }
        }
        p.SetScissor(q.clipRect);
    }
    Text(t.EditFont, q.text2.c_str(), q.auxRect.x1 - t.CaptionPadding, q.auxRect.y1 - 4, 2, TextBlack());
}

void StandardPainter::Panel() const {
    if (!q.visible || !ClipToRect()) return;
    const cBounds2& r = q.rect;
    Frame(r, 7);
    if (!q.fixedPanel) {
        const cBounds2 box = Inset({r.x0, r.y1 - 20, r.x0 + 20, r.y1}, 2);
        const bool pressed = t.PanelHeaderToggles && q.down && Inside(r, p.GetPointer());
        Frame(box, pressed ? 1 : 0);
        const float d = pressed ? 1.0f : 0.0f;
        Std::DrawGlyph(9, GlyphAt(box.x0 + 7 + d, box.y1 - 8 - d, q.expanded ? 180.0f : -90.0f), false);
    }
    if (q.focused) {
        const float m = t.PanelMarginLeft;
        cBounds2 strip{r.x0 + m, r.y1 - t.PanelHeaderHeight + m, r.x1 - m, r.y1 - m};
        if (!q.fixedPanel) strip.x0 += 16;
        p.UiFillRect(strip, O(Bytes(147, 158, 170)));
    }
    Text(t.PanelFont, q.text.c_str(), r.x0 + t.PanelMarginLeft + (q.fixedPanel ? 4 : 24), r.y1 - 3, 0, TextBlack());
}

void StandardPainter::Separator() const {
    if (!q.visible || !ClipToRect()) return;
    const cBounds2& r = q.rect;
    if (q.vertical) {
        const float xc = (r.x0 + r.x1) / 2;
        p.UiDrawLineSegment({xc - 1, r.y0 + 2}, {xc - 1, r.y1 - 2}, GreyText());
        p.UiDrawLineSegment({xc, r.y0 + 2}, {xc, r.y1 - 2}, TextWhite());
    } else {
        p.UiDrawLineSegment({r.x0, r.y1 - 1}, {r.x1, r.y1 - 1}, GreyText());
        p.UiDrawLineSegment({r.x0, r.y1 - 2}, {r.x1, r.y1 - 2}, TextWhite());
    }
}

void StandardPainter::ImageSwatch() const {
    if (!q.visible) return;
    const cBounds2& r = q.rect;
    const int w = p.GetTextureWidth(q.texture), h = q.texture < 0 ? -1 : p.GetTextureHeight(q.texture);
    if (q.texture >= 0 && h > 0 && w > 0) {
        cBounds2 box;
        FitBounds(&box, {0, 0, float(w), float(h)}, r);
        const float alpha = q.enabled ? 1.0f : 0.2f;
        p.UiDrawImage(box, q.texture, alpha, 0);
        if (p.GetTextureChannels(q.texture) == 4) {
            cBounds2 second = box;
            second.Offset(box.x1 - box.x0 + 6, 0);
            p.UiDrawImage(second, q.texture, alpha, 1);
        }
    } else {
        const cColor grey = Bytes(128, 128, 128);
        p.UiDrawCross(r, O(q.enabled ? grey : Lerp(grey, Bytes(212, 208, 200), 0.8f)));
    }
    Text(t.ImageSwatchFont, q.text.c_str(), q.auxRect.x1 - t.CaptionPadding, (q.auxRect.y0 + q.auxRect.y1) / 2, 6,
         TextBlack());
}

void StandardPainter::ColorSwatch() const {
    if (!q.visible) return;
    cColor c = q.swatchColour;
    c.a *= q.opacity * (q.enabled ? 1.0f : 0.2f);
    p.UiFillRect(q.rect, c);
    p.UiDrawRectOutline(q.rect, colors::Black);
    Text(t.ColorSwatchFont, q.text.c_str(), q.auxRect.x1 - t.CaptionPadding, (q.auxRect.y0 + q.auxRect.y1) / 2, 6,
         TextBlack());
}

void StandardPainter::Draw() const {
    const cBounds2& r = q.rect;
    switch (q.kind) {
    case ElementKind::ScrollThumbH:
    case ElementKind::ScrollThumbV:
        if (q.enabled) Frame(r, q.down ? 1 : 0);
        break;
    case ElementKind::ScrollPageH1: Frame(r, 2, q.down, {r.x0, r.y1}); break;
    case ElementKind::ScrollPageH2: Frame(r, 2, q.down, {r.x0, r.y0}); break;
    case ElementKind::ScrollPageV1: Frame(r, 2, q.down, {r.x0, r.y1}); break;
    case ElementKind::ScrollPageV2: Frame(r, 2, q.down, {r.x1, r.y1}); break;
    case ElementKind::ScrollArrowH1:
    case ElementKind::ScrollArrowH2:
    case ElementKind::ScrollArrowV1:
    case ElementKind::ScrollArrowV2: Arrow(); break;
    case ElementKind::FormBody: FormBody(); break;
    case ElementKind::FormSizeGrip: Std::DrawGlyph(15, GlyphAt(r.x1, r.y0), false); break;
    case ElementKind::FormCloseButton:
        Frame(r, 3, q.down);
        Std::DrawGlyph(11, GlyphAt(r.x0 + 4 + DownDx(), r.y1 - 4 - DownDx()), false);
        break;
    case ElementKind::FormCaptionBar:
        if (q.windowActive) p.UiFillGradientRect(r, O(Bytes(10, 36, 106)), O(Bytes(166, 202, 240)), 0);
        else p.UiFillGradientRect(r, O(Bytes(128, 128, 128)), O(Bytes(192, 192, 192)), 0);
        break;
    case ElementKind::FormMinimiseButton:
        Frame(r, 3, q.down);
        Std::DrawGlyph(12, GlyphAt(r.x0 + 4 + DownDx(), r.y1 - 10 - DownDx()), false);
        break;
    case ElementKind::FormMaximiseButton:
        Frame(r, 3, q.down);
        Std::DrawGlyph(13, GlyphAt(r.x0 + 3 + DownDx(), r.y1 - 3 - DownDx()), false);
        break;
    case ElementKind::FormRestoreButton:
    case ElementKind::FormRestoreButton2:
        Frame(r, 3, q.down);
        Std::DrawGlyph(14, GlyphAt(r.x0 + 5 + DownDx(), r.y1 - 3 - DownDx()), false);
        break;
    case ElementKind::FormCaptionText: {
        const cBounds2 clip = cBounds2::Intersect({r.x0, r.y0, r.x1 + t.MinimizeButtonOffset.x, r.y1}, q.clipRect);
        if (clip.IsEmpty()) break;
        p.SetScissor(clip);
        p.UiDrawText(StandardCaptionFont(), q.text.c_str(), r.x0 + 5, r.y1 - 2, 0,
                     q.windowActive ? TextWhite() : FaceGrey());
        break;
    }
    case ElementKind::Button: Button(); break;
    case ElementKind::BindButton:
        if (!q.visible) break;
        if (q.down || q.focused) {
            p.UiDrawRectOutline(r, TextBlack());
            Frame(Inset(r, 1), q.down ? 1 : 3);
        } else {
            Frame(q.partRects[1], 3);
        }
        {
            const cVec2 c = Centre(q.partRects[1]);
            Text(t.BindButtonFont, q.text2.c_str(), c.x + DownDx(), c.y - DownDx(), 5, TextBlack());
            Text(t.BindButtonFont, q.text.c_str(), q.auxRect.x1 - t.CaptionPadding,
                 (q.auxRect.y0 + q.auxRect.y1) / 2, 6, TextBlack());
        }
        break;
    case ElementKind::Slider: Slider(); break;
    case ElementKind::CheckBox: {
        if (!q.visible) break;
        const cBounds2 box{r.x0, r.y0, r.x0 + t.CheckBoxBoxSize, r.y1};
        Frame(box, 4, !q.enabled || q.down);
        if (q.checked) Std::DrawGlyph(16, GlyphAt(r.x0 + 5, r.y1 - 10), !q.enabled);
        if (q.focused)
            p.UiDrawDottedRect({box.x1 + t.CheckBoxPadding / 3, r.y0, r.x1 - t.CheckBoxPadding / 3, r.y1},
                               O(Bytes(43, 47, 55)));
        Text(t.CheckBoxFont, q.text.c_str(), box.x1 + t.CheckBoxPadding, r.y1, 0, TextBlack());
        break;
    }
    case ElementKind::ComboField: Combo(); break;
    case ElementKind::ComboDropDown: DropDown(); break;
    case ElementKind::Hint: Hint(); break;
    case ElementKind::Edit: Edit(); break;
    case ElementKind::Panel: Panel(); break;
    case ElementKind::Separator: Separator(); break;
    case ElementKind::ImageSwatch: ImageSwatch(); break;
    case ElementKind::ColorSwatch: ColorSwatch(); break;
    case ElementKind::Label: {
        if (!q.visible) break;
        const cBounds2 area = cBounds2::Intersect({r.x0 + 2, r.y0, r.x1 - 2, r.y1}, q.clipRect);
        if (!area.IsEmpty()) {
            p.SetScissor(area);
            Text(t.LabelFont, q.text.c_str(), r.x0 + t.LabelPadding, r.y1 - 3, 0, TextBlack());
            p.SetScissor(q.clipRect);
        }
        Text(t.LabelFont, q.text2.c_str(), q.auxRect.x1 - t.CaptionPadding, q.auxRect.y1 - 4, 2, TextBlack());
        break;
    }
    default: break;
    }
}

bool StandardDraws(int kind) {
    return (kind >= 3 && kind <= 15) || (kind >= 17 && kind <= 22) || (kind >= 32 && kind <= 44);
}

}  // namespace

void cTheme_WindowsStandard::DrawElement(const ThemeDrawRequest& q) {
    if (!StandardDraws(q.kind)) return;
    StandardCaptionFont();
    // The hint's sender names no client rectangle: it is drawn unclipped.
    const bool hint = q.kind == ElementKind::Hint;
    if (!hint && q.clipRect.IsEmpty()) return;
    ThemePainter& p = GetThemePainter();
    p.SetScissor(hint ? EmptyBounds() : q.clipRect);
    StandardPainter{*this, q}.Draw();
    p.SetScissor(EmptyBounds());
}

}  // namespace comms
