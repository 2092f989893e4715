/*
 * Draws two captioned theme elements, one showing a texture and the other a colour, each through a
 * pointer to a value owned elsewhere that must outlive the control. Measure computes the
 * rectangles relative to an anchor, PlaceSwatch shifts them into the parent's client rectangle,
 * and OnRender repeats both before it fills the draw request. A change of texture, theme or parent
 * size is therefore picked up at the next drawing.
 */
#include "comms/widgets/swatch.h"

#include <algorithm>

#include "comms/class/class_hooks.h"
#include "comms/core/image.h"
#include "comms/widgets/control_util.h"

namespace comms {

namespace {

// The caption box left of `box`, as high as it, or empty without a caption.
cBounds2 CaptionBox(const cWnd* w, const cStr& caption, int fontMetric, const cBounds2& box) {
    // The box ends where the swatch begins and has padding on both sides of the text: a text 40
    // wide with padding 4 takes 48.
    if (caption.IsEmpty()) return EmptyRect();
    const float width = TextWidth(ThemeFont(w, fontMetric), caption.text) + 2 * ThemeValue(w, kMetricCaptionPadding);
    return {box.x0 - width, box.y0, box.x0, box.y1};
}

// An empty rectangle is left out, as its coordinates could otherwise stretch the union.
cBounds2 UnionOf(const cBounds2& a, const cBounds2& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return cBounds2::Union(a, b);
}

cBounds2 MovedRounded(const cBounds2& r, const cVec2& by) {
    // An empty rectangle is returned unmoved, so a missing caption stays empty after placing.
    if (r.IsEmpty()) return r;
    cBounds2 m = r;
    m.Offset(by);
    return RoundRect(m);
}

// Places a measured swatch: from the anchor point of the parent's client
// rectangle named by the swatch's own align code.
void PlaceSwatch(cWnd* w, const cBounds2& layoutRect, const cBounds2& captionRect, cBounds2& captionPlaced) {
    const cVec2 at = AnchorPoint(w->parent->clientRect, w->anchorCode);
    w->windowRect = MovedRounded(layoutRect, at);
    // The qualified call runs the base layout; a virtual call would return to the swatch's own
    // UpdateLayout, which calls this function again, without end.
    w->cWnd::UpdateLayout();
    captionPlaced = MovedRounded(captionRect, at);
}

void FillSwatch(cWnd* w, ThemeDrawRequest& r, int kind, const cStr& caption, const cBounds2& captionPlaced) {
    FillControlRequest(w, r, kind);
    r.rect = w->windowRect;
    r.text = caption;
    r.auxRect = captionPlaced;
}

// Tested before every layout because PlaceSwatch follows the parent pointer without a check.
bool ClientEmpty(const cWnd* w) { return !w->parent || w->parent->clientRect.IsEmpty(); }

}  // namespace

// ---- image swatch -------------------------------------------------------------

cImageSwatch::cImageSwatch(cWnd* p, int* tex, const char* cap, float x, float y, int align, bool vis, bool en)
    : caption(cap), texture(tex) {
    InitControl(this, p, x, y, align, vis, en);
}

cImageSwatch::~cImageSwatch() { caption.Free(); }

void cImageSwatch::Measure() {
    const int handle = texture ? *texture : -1;
    int tw = 0, th = 0, td = 0, format = -1, levels = 0;
    const bool known = handle != -1 && class_hooks::TextureInfo(handle, &tw, &th, &td, &format, &levels);
    // The format is looked at only when the texture was found; otherwise the non-RGBA metrics
    // apply.
    const bool rgba = known && cImage::GetChannelCount(format) == 4;
    float w = ThemeValue(this, rgba ? kMetricImageSwatchRgbaX : kMetricImageSwatchX);
    const float defaultH = ThemeValue(this, rgba ? kMetricImageSwatchRgbaY : kMetricImageSwatchY);
    float h = defaultH;
    if (known && tw != 0) {
        // Height follows the picture's proportions but not below the edit height. With a theme
        // size of 100 by 80, a 200 by 400 texture first gives h = 200; this exceeds 80, so w
        // becomes 80 / 200 * 100 = 40 and h becomes 80.
        h = std::max(ThemeValue(this, kMetricEditHeight), float(th) / float(tw) * w);
        if (h > defaultH) {
            w = defaultH / h * w;
            h = defaultH;
        }
    }
    w = Whole(w);
    h = Whole(h);
    layoutRect = PlaceByAlign({0, 0, w, h}, anchorCode, anchorX, anchorY);
    captionRect = CaptionBox(this, caption, kMetricImageSwatchFont, layoutRect);
    fullRect = UnionOf(layoutRect, captionRect);
}

void cImageSwatch::UpdateLayout() {
    if (ClientEmpty(this)) return;
    Measure();
    PlaceSwatch(this, layoutRect, captionRect, captionPlacedRect);
}

void cImageSwatch::OnRender() {
    if (ClientEmpty(this)) return;
    UpdateLayout();
    UpdateFades();
    ThemeDrawRequest r;
    FillSwatch(this, r, ElementKind::ImageSwatch, caption, captionPlacedRect);
    r.texture = texture ? *texture : -1;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

// ---- colour swatch ------------------------------------------------------------

cColorSwatch::cColorSwatch(cWnd* p, cColor* c, const char* cap, float x, float y, int align, bool vis, bool en)
    : caption(cap), color(c) {
    InitControl(this, p, x, y, align, vis, en);
}

cColorSwatch::~cColorSwatch() { caption.Free(); }

// The size comes from the theme alone, so unlike the image swatch it does not depend on the value
// shown.
void cColorSwatch::Measure() {
    const float w = ThemeValue(this, kMetricColorSwatchX), h = ThemeValue(this, kMetricColorSwatchY);
    layoutRect = PlaceByAlign({0, 0, w, h}, anchorCode, anchorX, anchorY);
    captionRect = CaptionBox(this, caption, kMetricColorSwatchFont, layoutRect);
    fullRect = UnionOf(layoutRect, captionRect);
}

void cColorSwatch::UpdateLayout() {
    if (ClientEmpty(this)) return;
    Measure();
    PlaceSwatch(this, layoutRect, captionRect, captionPlacedRect);
}

void cColorSwatch::OnRender() {
    if (ClientEmpty(this)) return;
    UpdateLayout();
    UpdateFades();
    ThemeDrawRequest r;
    FillSwatch(this, r, ElementKind::ColorSwatch, caption, captionPlacedRect);
    // Without a colour pointer the request keeps its initial swatch colour.
    if (color) r.swatchColour = *color;
    widget_hooks::DrawThemeElement(GetTheme(), r);
}

}  // namespace comms
