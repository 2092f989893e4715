// The texture editor's view under navigation input, and the mapping of its
// view points to texture coordinates for the stroke engine.
#include "ui/options/texture_view.h"

#include <cmath>

#include "paint/strokes/pattern_transform.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/widget_state.h"
#include "ui/panels/panels.h"
#include "ui/panels/texture_editor.h"

namespace ui {

namespace {

// The editor shows a view: its transform means something.
bool ViewShown() { return TextureEditor().Rect[2] > 0 && TextureEditor().Rect[3] > 0; }

}  // namespace

void ZoomTextureView(float a, float b) {
    const float factor = std::exp((b - a) / 200.0f);
    if (!std::isfinite(factor) || !(factor > 0)) return;
    TextureEditorView& view = TextureEditor();
    view.Zoom *= factor;
    // Locked, the pen's two patterns keep their place on the texture: they
    // scale about the view point that shows the centre.
    if (LockScaleState == 1) {
        const float cx = view.Rect[0] + view.Rect[2] * 0.5f, cy = view.Rect[1] + view.Rect[3] * 0.5f;
        paint::MaterialPattern.Scale(cx, cy, factor, factor);
        paint::MaskPattern.Scale(cx, cy, factor, factor);
    }
}

void PanTextureView(float dx, float dy) {
    const TextureViewTransform t = CurrentTextureViewTransform();
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    t.ViewToTexture(0, 0, &u0, &v0);
    t.ViewToTexture(dx, -dy, &u1, &v1);
    TextureEditor().PanU -= u1 - u0;
    TextureEditor().PanV -= v1 - v0;
    if (LockScaleState == 1) {
        paint::MaterialPattern.Move(-dx, -dy);
        paint::MaskPattern.Move(-dx, -dy);
    }
}

void ScreenToUV(float& x, float& y) {
    if (!ViewShown()) return;
    float u = 0, vDown = 0;
    TextureEditorViewToTexture(x - TextureEditor().OriginX, y - TextureEditor().OriginY, &u, &vDown);
    x = u;
    y = 1 - vDown;
}

void UVToScreen(float& u, float& v) {
    if (!ViewShown()) return;
    float x = 0, y = 0;
    TextureEditorTextureToScreen(u, v, &x, &y);
    u = x;
    v = y;
}

void ScreenToTexel(float& x, float& y) {
    if (!ViewShown()) return;
    ScreenToUV(x, y);
    x *= TextureEditor().TexWidth;
    y *= TextureEditor().TexHeight;
}

void TexelToScreen(float& x, float& y) {
    if (!ViewShown()) return;
    const float w = TextureEditor().TexWidth, h = TextureEditor().TexHeight;
    if (!(w > 0) || !(h > 0)) return;
    x /= w;
    y /= h;
    UVToScreen(x, y);
}

bool TextureViewToUV(float x, float y, const float view[4], float* u, float* v) {
    if (!ViewShown() || !view || !(view[2] > 0) || !(view[3] > 0)) return false;
    float vDown = 0;
    TextureEditorViewToTexture(x - view[0], view[3] - (y - view[1]), u, &vDown);
    *v = 1 - vDown;
    return true;
}

}  // namespace ui
