// Fills the widget library's slots that the renderer answers: text, fills,
// gizmo shapes, the camera, render states and texture sizes.

#include "comms/class/class_hooks.h"
#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/render/fonts.h"
#include "comms/render/gradients.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/shapes3d.h"
#include "comms/render/ui_draw.h"
#include "comms/widgets/settings.h"
#include "comms/widgets/widget_hooks.h"

namespace comms::cRender {

namespace {

// Centred both ways, in the font of that name (LoadFont keeps its registry,
// so each name is loaded once).
void Text3D(const char* font, const cVec3& point, const cColor& colour, const char* text) {
    const int index = LoadFont(font);
    if (index < 0) return;
    cBounds2 box;
    RenderText3D(&box, index, text, point, TextCentreX | TextCentreY, &colour);
}

void DepthState(int state) { SetDepthState(state); }

// Blend states by (source, destination, write mask), adding; made once each
// under each renderer.
void BlendState(int source, int destination, int writeMask) {
    struct Made {
        int source, destination, writeMask, state;
    };
    static RendererCached<cList<Made>> cache;
    cList<Made>& made = cache.Current();
    for (const Made& m : made)
        if (m.source == source && m.destination == destination && m.writeMask == writeMask) {
            SetBlendState(m.state);
            return;
        }
    const int state = CreateBlendState(source, destination, 0, writeMask);
    if (state < 0) return;
    made.Add({source, destination, writeMask, state});
    SetBlendState(state);
}

// The widgets' text measuring: the advance width in the font.
float MeasureWidgetText(int font, const char* text) {
    cBounds2 box;
    MeasureText(&box, font, text);
    return box.x1 - box.x0;
}

float WidgetFontHeight(int font) {
    const cList<FontEntry>& fonts = GetFontRegistry();
    return font >= 0 && font < fonts.count ? float(fonts[font].data.lineHeight) : 0.f;
}

// While it lives, 2D drawing happens in the quarter-turned view when asked
// to: a point of the turned view is turned by the settings' screen rotation
// about the origin and moved by the turned screen's origin offset, so that it
// lands where the oriented pointer reads it. The world matrix it found is put
// back when it goes.
class TurnedView {
public:
    explicit TurnedView(bool turned) {
        if (!turned || !g_Settings) return;
        saved_ = GetWorldMatrix();
        active_ = true;
        const cVec2 origin = g_Settings->ScreenExtentVector();
        SetWorldMatrix(g_Settings->ScreenRotationMatrix(cVec2(0, 0)) * cMat4::TranslationXYZ(origin.x, origin.y, 0) *
                       saved_);
    }
    ~TurnedView() {
        if (active_) SetWorldMatrix(saved_);
    }
    TurnedView(const TurnedView&) = delete;
    TurnedView& operator=(const TurnedView&) = delete;

private:
    cMat4 saved_ = cMat4::Identity;
    bool active_ = false;
};

void DrawWidgetText(int font, const char* text, float x, float y, const cColor& colour, int flags, bool turned) {
    const TurnedView view(turned);
    cBounds2 box;
    RenderTextXY(&box, font, text, x, y, flags, &colour);
}

// The frame-rate display's overlay: plain fills and soft rounded boxes.
void FillWidgetRect(const cBounds2& rect, const cColor& colour, bool turned) {
    const TurnedView view(turned);
    FillRects(&rect, 1, colour);
}

void DrawWidgetSoftBox(const cBounds2& rect, float corner, float softness, float power, const cColor& colour,
                       const cColor& rimColour, bool turned) {
    const TurnedView view(turned);
    DrawGradientRoundRect(rect, corner, softness, power, colour, rimColour);
}

bool WidgetTextureInfo(int texture, int* width, int* height, int* depth, int* format, int* levels) {
    Stub* r = GetRenderer();
    if (!r || texture < 0 || !r->GetTextureRecord(texture)) return false;
    *width = r->GetTextureWidth(texture);
    *height = r->GetTextureHeight(texture);
    *depth = r->GetTextureDepth(texture);
    *format = r->GetTextureFormat(texture);
    *levels = r->GetTextureLevels(texture);
    return true;
}

}  // namespace

void InstallWidgetDrawHooks() {
    widget_hooks::Table& t = widget_hooks::Get();
    t.getRendererKind = &GetRendererKind;
    t.measureText = &MeasureWidgetText;
    t.findFont = &LoadFont;
    t.fontHeight = &WidgetFontHeight;
    t.drawText = &DrawWidgetText;
    t.fillRect = &FillWidgetRect;
    t.drawSoftBox = &DrawWidgetSoftBox;
    class_hooks::Get().textureInfo = &WidgetTextureInfo;
    t.getCurrentCamera = &GetCurrentCamera;
    t.drawColoredLine3D = &DrawColoredLine3D;
    t.drawMarkers3D = &DrawMarkers3D;
    t.drawArcFan3D = &DrawArcFan3D;
    t.drawCone3D = &DrawCone3D;
    t.drawFacingCircle3D = &DrawFacingCircle3D;
    t.drawArc3D = &DrawArc3D;
    t.drawBox3D = &DrawBox3D;
    t.drawText3D = &Text3D;
    t.setDepthState = &DepthState;
    t.setBlendState = &BlendState;
}

}  // namespace comms::cRender
