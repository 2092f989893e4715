#include "paint/pens/pen_cursor.h"

#include <cmath>
#include <cstdio>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/paint_receiver.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/pens/general_pen.h"
#include "paint/tools/length_units.h"
#include "paint/pens/material_overlay.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/options/text_draw.h"

namespace paint {

using comms::cVec3;
namespace RS = comms::RenderSystem;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kSegments = 32;
constexpr float kBehindCamera = -1000.0f;  // the depth WorldToScreenClipped gives behind the camera
constexpr int kKeyCapsLock = 0x14;

PenCursor gLastFlags;

float PenValue(const char* name, float fallback) {
    float v = fallback;
    return GetPenParam(name, &v) ? v : fallback;
}

struct LabelKind {
    const char* key;
    bool percent;
};
constexpr LabelKind kLabelKinds[8] = {{nullptr, false},     {"Depth", true},    {"Radius", false},
                                      {"Opacity", true},    {"Specularity", true}, {"FocalShift", true},
                                      {"Falloff", true},    {"PenPressure", true}};

float LabelValue(int kind) {
    switch (kind) {
        case 1: return PenValue("GeneralPen::DeepDegree", 0.5f) * 100;
        case 2: return PenValue("GeneralPen::PenRadius", PenRadius) * PenRadiusDisplayScale();
        case 3: return PenValue("GeneralPen::ColorOpacity", 1.0f) * 100;
        case 4: return PenValue("GeneralPen::SpecularDegree", 1.0f) * 100;
        case 5: return PenValue("GeneralPen::FocalShift", 0.0f) * 100;
        case 6: return PenValue("GeneralPen::Falloff", 0.0f) * 100;
        case 7: return PenPressure * 100;
        default: return 0;
    }
}

// The preview shader and its two constants, looked up once.
struct PreviewShader {
    int shader = -1, gamma = -1, falloff = -1;
};
PreviewShader LookUpPreviewShader(int shader) {
    PreviewShader p;
    p.shader = shader;
    if (p.shader >= 0) {
        p.gamma = RS::GetShaderConstant(p.shader, "Gamma");
        p.falloff = RS::GetShaderConstant(p.shader, "Falloff");
    }
    return p;
}
const PreviewShader& WorldPreviewShader() {
    static comms::cRender::RendererCached<PreviewShader> s;
    return s.Get([] { return LookUpPreviewShader(RS::GetWorldShader("obj_preview_pen2")); });
}
const PreviewShader& ScreenPreviewShader() {
    static comms::cRender::RendererCached<PreviewShader> s;
    return s.Get([] { return LookUpPreviewShader(RS::GetScreenShader("obj_preview_pen2")); });
}

// The preview shader over the batches with the pen's focal shift and falloff.
void UsePreviewShader(const PreviewShader& shader) {
    if (shader.shader < 0) return;
    RS::SetShaderOverride(shader.shader);
    if (shader.gamma >= 0) RS::SetShaderFloat(shader.shader, shader.gamma, PenValue("GeneralPen::FocalShift", 0) + 1);
    if (shader.falloff >= 0) {
        const float fo = PenValue("GeneralPen::Falloff", 0);
        RS::SetShaderFloat(shader.shader, shader.falloff, fo * fo);
    }
}

// Stage 0 of the disc: the material's depth, colour and opacity pictures in
// this order, the last one switched on and loaded winning; the mask's
// picture instead when the mask is the target and withMask.
void BindMaterialPictures(bool withMask) {
    if (withMask && NavyTarget != 0 && PenMask.Picture) {
        RS::SetTexture(0, PenMask.Picture->Texture);
        return;
    }
    for (int stage = 0; stage < 3; ++stage) RS::SetTexture(stage, -1);
    if (PenMaterial.StyleIndex == 0) return;
    for (int slot = 0; slot < 3; ++slot) {
        const PatternImage* p = PenMaterial.Pictures[slot];
        if (p && p->Pixels && PenMaterial.InUse[slot]) RS::SetTexture(0, p->Texture);
    }
}

// The depth factor of the pen across its width at s (1 without a pen).
float ProfileFactor(float s) {
    if (!CurrentPen) return 1;
    float colour[4] = {0, 0, 0, 0}, factors[4] = {1, 0, 0, 0};
    CurrentPen->ColorAndSpecular(s, 0, colour, factors, 0);
    return factors[0];
}
float ProfileHeight(bool smooth) {
    return smooth ? SmoothDegree
                  : PenValue("GeneralPen::DeepDegree", 0.5f) * (CurrentPen ? CurrentPen->DepthModulator : 1.0f);
}

// The pen-preview coordinates a disc vertex carries in its colour.
uint32_t RimColour(float phi) {
    const auto byte = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); };
    return 0x80000000u | (byte(0.5f + std::sin(phi) / 2) << 8) | byte(std::cos(phi) / 2 + 0.5f);
}

cVec3 CameraUp() {
    comms::cViewer* cam = RS::GetCamera();
    return cam ? cam->up : cVec3(0, 1, 0);
}

void DrawSpot(const cVec3& world, float side, uint32_t colour) {
    cVec3 s = world;
    WorldToScreenClipped(s);
    if (s.z <= kBehindCamera) return;
    RS::QueueScreenPointSquare(s.x, s.y, side, colour);
}

}  // namespace

float PenRadiusDisplayScale() {
    const float scene = GeneralPen::SceneScale;
    const float v = GeneralPen::MeasureScale * GeneralPen::UnitsScale / (scene != 0 ? scene : 1.0f);
    return std::isfinite(v) ? v : 1.0f;
}

void ProjectToScreen(float p[4]) {
    comms::cMat4* m = RS::GetSceneParams();
    if (!m) return;
    comms::cVec4 v;
    m->Transform4(v, comms::cVec4(p[0], p[1], p[2], p[3]));
    if (v.w == 0) return;
    p[0] = v.x / v.w;
    p[1] = v.y / v.w;
    p[2] = v.z / v.w;
    p[3] = 1.0f;
}

void FormatPenParameterLabel(int kind, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (kind < 1 || kind > 7) return;
    // The names are looked up once; a translation of any length is cut to
    // the buffer.
    static const char* names[8] = {};
    if (!names[kind]) {
        const char* t = ui::GetLocalizedText(kLabelKinds[kind].key);
        names[kind] = t ? t : kLabelKinds[kind].key;
    }
    std::snprintf(out, size, kLabelKinds[kind].percent ? "%s: %.01f%%" : "%s: %.01f", names[kind], LabelValue(kind));
}

void DrawPenParameterLabel(float x, float y, int kind) {
    if (kind == 0) return;
    char text[256];
    FormatPenParameterLabel(kind, text, sizeof text);
    if (!text[0]) return;
    RS::ResetShaderOverride();
    ui::DrawText12(x - ui::GetTextWidth(text) / 2.0f, y - 8, text, ui::opt::MessagesColor);
    RS::FlushAll();
}

void AfterPenCursor() {}

void DrawPenCursor(PenCursor c) {
    comms::cRender::SetCullMode(comms::CullNone);
    gLastFlags = c;
    // The texture editor draws its own cursor with these flags.
    if (ui::TextureEditorActive()) return;
    float r = c.radius;
    if (BasicTool* tool = GetActiveTool()) tool->AdjustCursorRadius(&r);
    // Nothing while the pattern is being distorted or painted over, nor while
    // a flat receiver takes the strokes. With nothing to distort or paint
    // over, the selector goes back to painting the model.
    if (PaintOrDistortMode != 0) {
        if (PenMaterial.StyleIndex != 0 || PenMask.Picture) return;
        PaintOrDistortMode = 0;
    }
    if (ActivePaintReceiver) return;

    const app::FrameState& f = app::Frame();
    const bool left = f.buttons[0], right = f.buttons[1];
    bool showShape = c.ShowShape & 0xFF, showDepth = c.ShowDepthProfile & 0xFF;
    bool showSmooth = c.ShowSmoothProfile & 0xFF;
    const bool showOpacity = c.ShowOpacity & 0xFF;
    if (left) showShape = false;

    if (showShape) UsePreviewShader(WorldPreviewShader());
    RS::SetTexture(0, -1);
    // The disc carries the coordinates of the material's projection, or of
    // the mask's when the mask picture is bound instead.
    const TexturePatternTransform* pattern = &MaterialPattern;
    if (c.ShowMaterial & 0xFF) {
        BindMaterialPictures(true);
        if (NavyTarget != 0 && PenMask.Picture) pattern = &MaskPattern;
    }
    if (showShape && CurrentPen) RS::SetTexture(1, CurrentPen->GetColorPreview());
    const auto patternUV = [pattern](const cVec3& q, float* out) {
        ProjectPointToPattern(*pattern, q, nullptr, out);
        out[1] = -out[1];
    };

    cVec3 a1, axis, a2;
    PenLocalFrame(a1, axis, a2, false);
    const cVec3 P(c.x, c.y, c.z);

    // Hidden pen: Caps Lock or "HidePenConstantly"; only while painting
    // unless "HidePenConstantlyInCapsMode".
    bool hide = app::IsKeyPressed(kKeyCapsLock) || ui::opt::HidePenConstantly;
    if (!ui::opt::HidePenConstantlyInCapsMode && !left) hide = false;
    const bool spot = !hide || (left && ui::opt::ShowCentralSpotInCapsMode);

    uint32_t shapeColour = ui::opt::PenShapeColor;
    if (app::IsCtrlPressed()) shapeColour = ui::opt::PenShapeColorWithCTRL;
    if (app::IsShiftPressed()) shapeColour = ui::opt::PenShapeColorWithSHIFT;

    const bool drawDisc = showShape && ui::opt::ShowPenAlpha;
    if (!ui::opt::ShowPenShape) showShape = showSmooth = false;

    const float opacity = PenValue("GeneralPen::ColorOpacity", 1.0f);
    const float phi0 = 3 * kPi / 2 - PenValue("GeneralPen::PenRotation", PenRotation);
    const float step = 2 * kPi / kSegments;

    const int sym = right ? 0 : (SymmetryFlags & 7);
    for (int o = 0; o < 8; ++o) {
        if ((o & ~sym) != 0) continue;  // only axes that are on
        if (o != 0 || hide) {
            if (!spot) continue;
            cVec3 m = P;
            for (int k = 0; k < 3; ++k)
                if (o & (1 << k)) m[k] = 2 * SymmetryCentre[k] - P[k];
            const uint32_t colour = o ? (shapeColour & 0x00FFFFFFu) | 0x80000000u : shapeColour;
            DrawSpot(m, hide ? 3.0f : 2.0f, colour);
            continue;
        }
        // The full cursor: ring and disc.
        for (int i = 0; i < kSegments; ++i) {
            const float a = i * step;
            const float phi = a + phi0, phi1 = phi + step;
            const cVec3 T = P + r * (a1 * std::cos(phi) - a2 * std::sin(phi));
            const cVec3 U = P + r * (a1 * std::cos(phi1) - a2 * std::sin(phi1));
            if (drawDisc) {
                float uv[6];
                patternUV(T, uv);
                patternUV(U, uv + 2);
                patternUV(P, uv + 4);
                RS::QueueWorldTriangleUV(T, U, P, uv, RimColour(phi), RimColour(phi1), 0x80808080u);
            }
            const bool beyond = showOpacity && a / (2 * kPi) > opacity;
            RS::QueueWorldLineColor(T, U, beyond ? kPenOpacityRingColour : uint32_t(ui::opt::PenCircleColor));
        }
        RS::SetDepthTest(false);
        // The disc with the pen's preview shader; the ring's lines with their
        // own, whose vertices are of another format.
        RS::Flush(false, true, false, false);
        RS::ResetShaderOverride();
        RS::Flush(false, false, false, true);
        // The depth profile across the pen.
        if (showShape || showDepth || showSmooth) {
            const float depth = ProfileHeight(showSmooth);
            bool first = true;
            cVec3 prev;
            for (int k = 0; k < 200; ++k) {
                const float s = -1 + k * 0.01f;
                const cVec3 q = P + a1 * (s * r) + a2 * (depth * r * ProfileFactor(s));
                if (!first) RS::QueueWorldLineColor(prev, q, shapeColour);
                prev = q;
                first = false;
            }
        }
    }

    // The two parameter labels.
    const int above = ui::opt::MessageAbovePen, below = ui::opt::MessageBelowPen;
    if ((!left || above == 7) && !hide && r == PenRadius && (above != 0 || below != 0)) {
        const cVec3 up = CameraUp();
        cVec3 top = P + up * r, bottom = P - up * r;
        WorldToScreenClipped(top);
        WorldToScreenClipped(bottom);
        if (top.z > kBehindCamera) DrawPenParameterLabel(top.x, top.y - 12, above);
        if (bottom.z > kBehindCamera) DrawPenParameterLabel(bottom.x, bottom.y + 12, below);
    }
    RS::ResetShaderOverride();
    AfterPenCursor();
    RS::SetDepthTest(true);
}

void DrawPenCursor2D() {
    if (!ui::TextureEditorActive()) return;
    const ui::TextureEditorCursorSpace space = ui::TextureEditorCursor();
    FlatCursorSpace flat;
    flat.Pointer[0] = space.Pointer[0], flat.Pointer[1] = space.Pointer[1];
    flat.Zoom[0] = space.Zoom[0], flat.Zoom[1] = space.Zoom[1];
    flat.AxisX = cVec3(space.AxisX[0], space.AxisX[1], space.AxisX[2]);
    flat.AxisY = cVec3(space.AxisY[0], space.AxisY[1], space.AxisY[2]);
    flat.ToScreen = &ui::TextureEditorToScreen;
    DrawFlatPenCursor(flat);
}

void DrawFlatPenCursor(const FlatCursorSpace& space) {
    comms::cRender::SetCullMode(comms::CullNone);
    const PenCursor c = gLastFlags;
    const bool left = app::Frame().buttons[0];
    bool showShape = c.ShowShape & 0xFF, showDepth = c.ShowDepthProfile & 0xFF;
    bool showSmooth = c.ShowSmoothProfile & 0xFF;
    const bool showOpacity = c.ShowOpacity & 0xFF;
    if (left) showShape = false;
    // Hidden only while painting.
    const bool hide = left && (app::IsKeyPressed(kKeyCapsLock) || ui::opt::HidePenConstantly);
    const bool drawDisc = showShape && ui::opt::ShowPenAlpha;
    if (!ui::opt::ShowPenShape) showShape = showSmooth = false;
    if (hide) return;

    if (showShape) UsePreviewShader(ScreenPreviewShader());
    RS::SetTexture(0, -1);
    if (c.ShowMaterial & 0xFF) BindMaterialPictures(false);
    if (showShape && CurrentPen) RS::SetTexture(1, CurrentPen->GetColorPreview());

    // Zoom factors of 0 or less would put the ring at infinity.
    const float z1 = space.Zoom[0] > 0 ? space.Zoom[0] : 1, z2 = space.Zoom[1] > 0 ? space.Zoom[1] : 1;
    const float r = PenValue("GeneralPen::PenRadius", PenRadius);
    const cVec3 P(space.Pointer[0], space.Pointer[1], 0);
    const cVec3& a1 = space.AxisX;
    const cVec3& a2 = space.AxisY;
    const auto toScreen = [&](const cVec3& q) {
        const float in[3] = {q.x, q.y, q.z};
        float out[2] = {q.x, q.y};
        if (space.ToScreen) space.ToScreen(in, out);
        return cVec3(out[0], out[1], 0);
    };
    const float opacity = PenValue("GeneralPen::ColorOpacity", 1.0f);
    const float phi0 = 3 * kPi / 2 - PenValue("GeneralPen::PenRotation", PenRotation);
    const float step = 2 * kPi / kSegments;
    const cVec3 centre = toScreen(P);
    for (int i = 0; i < kSegments; ++i) {
        const float a = i * step;
        const float phi = a + phi0, phi1 = phi + step;
        const cVec3 T = toScreen(P + r * (a1 * (std::cos(phi) / z2) - a2 * (std::sin(phi) / z1)));
        const cVec3 U = toScreen(P + r * (a1 * (std::cos(phi1) / z2) - a2 * (std::sin(phi1) / z1)));
        if (drawDisc) RS::QueueScreenTriangleColors(T, U, centre, RimColour(phi), RimColour(phi1), 0x80808080u);
        const bool beyond = showOpacity && a / (2 * kPi) > opacity;
        RS::QueueScreenLineColor(T.x, T.y, U.x, U.y, 0, beyond ? kPenOpacityRingColour : uint32_t(ui::opt::PenCircleColor));
    }
    RS::Flush(true, false, false, false);
    RS::ResetShaderOverride();
    if (showShape || showDepth || showSmooth) {
        const float depth = ProfileHeight(showSmooth);
        const uint32_t colour = showSmooth ? 0xFF00FF00u : 0xFFFF0000u;
        cVec3 prev;
        for (int k = 0; k < 200; ++k) {
            const float s = -1 + k * 0.01f;
            const cVec3 q = toScreen(P + a1 * (s * r / z2) + a2 * (depth * r * ProfileFactor(s) / z2));
            if (k > 0) RS::QueueScreenLineColor(prev.x, prev.y, q.x, q.y, 0, colour);
            prev = q;
        }
    }
    RS::Flush(false, false, true, false);
    const int above = ui::opt::MessageAbovePen, below = ui::opt::MessageBelowPen;
    if (!left && (above != 0 || below != 0)) {
        const cVec3 top = toScreen(P - a2 * (r / z2)), bottom = toScreen(P + a2 * (r / z2));
        DrawPenParameterLabel(top.x, top.y - 12, above);
        DrawPenParameterLabel(bottom.x, bottom.y + 12, below);
    }
}

}  // namespace paint

namespace paint {

void StrokePreview(const float point[3], float radius, const bool switches[4]) {
    PenCursor c;
    c.x = point[0];
    c.y = point[1];
    c.z = point[2];
    c.radius = radius;
    c.ShowMaterial = switches[0];
    c.ShowShape = switches[1];
    c.ShowOpacity = switches[2];
    c.ShowDepthProfile = switches[3];
    DrawPenCursor(c);
}

}  // namespace paint
