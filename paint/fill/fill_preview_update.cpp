// The fill tool's preview: when it captures, what it shows, the highlight of
// the choice dialogs.

#include <cmath>
#include <cstring>

#include "ClassEngine/members.h"
#include "comms/core/timer.h"
#include "comms/render/batches.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pen_styles.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_whole_area.h"
#include "paint/fill/fill_writers.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace paint {

namespace {

using comms::cVec3;
using comms::cVec4;

// The range is tested first because converting a float that does not fit an integer is undefined
// in C++. A NaN fails the test too and gives 0. Negative values wrap, which suits a sum taken
// modulo 2^32.
inline uint32_t Trunc(float v) {
    // Truncated toward zero as a 32-bit integer; what does not fit adds 0.
    return std::fabs(v) < 2.0e9f ? uint32_t(int32_t(v)) : 0u;
}

inline void SwapFirstThird(float c[4]) {
    const float t = c[0];
    c[0] = c[2];
    c[2] = t;
}

inline uint8_t Byte(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

}  // namespace

FillPreviewState& FillPreview() {
    static FillPreviewState state;
    return state;
}

void FillPreviewRect(const FillTool& tool, float out[4]) {
    out[0] = out[1] = 300.0f;
    out[2] = out[3] = 128.0f;
    if (FillPreviewHighlighted) {
        float view[4];
        ui::GetViewportRect(view);
        out[0] = view[0] + 20.0f;
        out[1] = view[1] + 40.0f;
        // The sizes shrink by amounts of their own, not by the shift: a view of (0, 0, 800, 600)
        // gives (20, 40, 780, 550), which ends at the view's right edge and 10 pixels above its
        // bottom.
        out[2] = view[2] - 20.0f;
        out[3] = view[3] - 50.0f;
    } else if (ui::BaseWidget* w = tool.previewWindow) {
        out[0] = w->ScreenX;
        out[1] = w->ScreenY;
        out[2] = w->Width;
        out[3] = w->Height;
    }
}

void FillPreviewStep(FillTool& tool, double nowMs) {
    FillPreviewState& st = FillPreview();
    float rect[4];
    FillPreviewRect(tool, rect);
    // Written as a negation so that a NaN height is refused as well.
    if (!(rect[3] > 4.0f)) return;
    const comms::cMat4* params = comms::RenderSystem::GetSceneParams();
    const comms::cMat4 view = params ? *params : comms::cMat4::Identity;
    // The view is compared with the probes' tolerance, the rectangle bit by bit. A change restarts
    // the wait: with changes at 1000 and 1060 ms, the capture comes on the first frame after 1160
    // ms.
    if (!SameTransformOnProbes(view, st.lastView) || std::memcmp(rect, st.lastRect, sizeof rect) != 0) {
        st.stale = true;
        st.changeTime = nowMs;
    }
    st.lastView = view;
    std::memcpy(st.lastRect, rect, sizeof rect);
    if (st.force || (st.stale && nowMs - st.changeTime > 100.0)) {
        st.force = st.stale = false;
        // New samples still show the plain surface; clearing the hash makes UpdateFillPreview
        // compute them although no setting changed.
        st.hash = 0;
        FillToolPreview().Capture(rect[0], rect[1], rect[2], rect[3]);
    }
    if (st.stale) return;
    UpdateFillPreview(tool);
    // Over the window the window's own draw shows it, above its background.
    if (FillPreviewHighlighted || tool.pickState != 0) DrawFillPreview();
}

int FillSettingsHash(FillTool& tool) {
    _str xml;
    tool.SaveXmlToString(&xml);
    const char* text = xml.c_str();
    const size_t n = std::strlen(text);
    uint32_t h = 0;
    // The weight makes the order of the characters count. The first one has weight 0, and the
    // terminator is included so that the length counts: "ab" gives 99 * 0 + 100 * 1 + 2 * 2 = 104.
    // The int8_t cast keeps the sum independent of whether plain char is signed.
    for (size_t i = 0; i <= n; ++i) h += uint32_t(int32_t(int8_t(text[i])) + 2) * uint32_t(i);
    for (int j = 0; j < 4; ++j) h += 12348u * uint32_t(ui::opt::EnableChannels[j] ? 1 : 0) + 37044u;
    h += 1239087u * uint32_t(UseCurrentColor ? 1 : 0);
    const float* c = ui::opt::GeneralPen.Color;
    const float* c2 = ui::opt::GeneralPen.Color2;
    h += Trunc(c[0] * 255.0f) + Trunc(c[1] * 255.0f * 256.0f) + Trunc(c[2] * 255.0f * 65536.0f);
    // The factors differ slightly from those of the first colour, so that exchanging the two
    // changes the sum: white first and black second add 16777215, the reverse 16646652.
    h += Trunc(c2[0] * 252.0f) + Trunc(c2[1] * 257.0f * 256.0f) + Trunc(c2[2] * 253.0f * 65536.0f);
    const GradientHandlePair& g = GradientHandles;
    // Positions and radii count in hundredths: 1.234 adds 123, and smaller movements may go
    // unnoticed.
    for (const auto& [p, r] : {std::pair(g.First, g.FirstRadius), std::pair(g.Second, g.SecondRadius)})
        h += Trunc(100.0f * p.x) + Trunc(100.0f * p.y) + Trunc(100.0f * p.z) + Trunc(100.0f * r);
    // The pen state the samples depend on.
    h += uint32_t(CurrentPenStyleIndex) * 7919u;
    h += Trunc(ui::opt::GeneralPen.DeepDegree * 1000.0f) * 31u;
    h += Trunc(ui::opt::GeneralPen.SpecularDegree * 1000.0f) * 37u;
    h += Trunc(ui::opt::GeneralPen.ColorOpacity * 1000.0f) * 41u;
    h += uint32_t(FillPreviewHighlighted ? 1 : 0) * 43u;
    h += uint32_t(FillToolPreview().samples.Count());
    return int32_t(h);
}

// Reads baseColour and position without changing them and writes outputColour and position2, so
// repeated runs do not pile up. A sample's fill colour, opacity w and displacement A along the
// normal pass through gradient, modifier, pen dependence, pen material and mask in that order
// before the blend.
bool UpdateFillPreview(FillTool& tool) {
    FillPreviewState& st = FillPreview();
    const int h = FillSettingsHash(tool);
    // This comes before the hash test, so the window's visibility follows the highlight even when
    // nothing is recomputed.
    if (ui::BaseWidget* w = tool.previewWindow) {
        if (FillPreviewHighlighted)
            w->State &= uint8_t(~ui::kStateVisible);
        else
            w->State |= ui::kStateVisible;
    }
    if (h == st.hash) return false;
    st.hash = h;

    scene::PaintScene& s = scene::AppScene;
    // The pattern space of the press (anisotropy included), so that the
    // preview shows what a click will fill.
    SetupPatternSpace(true);
    ActivateFillModificator();
    GlobalModificator* modifier = ActiveFillModificator;
    const bool depthOn = ui::opt::EnableChannels[0], colourOn = ui::opt::EnableChannels[1];
    const bool specularOn = ui::opt::EnableChannels[3];
    const bool freeze = tool.FillWithFreeze;
    const float* penColour = ui::opt::GeneralPen.Color;
    const float* penColour2 = ui::opt::GeneralPen.Color2;
    const float depthScale = CurrentPenStyleIndex != 0 ? 20.0f : 7.0f;

    FillPreviewGrid& grid = FillToolPreview();
    for (int i = 0; i < grid.samples.Count(); ++i) {
        FillPreviewSample& sm = grid.samples[i];
        float base[4];
        // The low byte comes first: 0xFF804020 unpacks to 32, 64, 128, 255 and is then swapped to
        // 128, 64, 32, 255. The pen colour below stays unswapped until just before the blend.
        for (int k = 0; k < 4; ++k) base[k] = float((sm.baseColour >> (8 * k)) & 0xFF);
        SwapFirstThird(base);
        float fill[4] = {255, 255, 255, 255};
        float w = colourOn ? 1.0f : 0.0f;
        float A = depthOn ? ui::opt::GeneralPen.DeepDegree * depthScale : 0.0f;
        // The capture already placed the sample at the model's shown size
        // (the size of the gradient's points and of the press's positions):
        // scaled once more, a gradient ramp came out squeezed into a hard
        // split the press does not paint.
        const cVec3 p = sm.position;
        float E = 1.0f, strength = 1.0f;
        if (FillTool::LinesMode) {
            // E is the share of the primary colour. With type 0 and E = 0.25, a primary 1 and a
            // secondary 0 give 0.25 * 255 = 63.75; with type 2 it scales opacity and displacement
            // instead.
            E = GradientFactor(p);
            if (FillTool::GradientType == 2) strength = E;
        }
        if (freeze) {
            for (int k = 0; k < 4; ++k) fill[k] = base[k];
        } else if (colourOn && UseCurrentColor) {
            for (int k = 0; k < 3; ++k) {
                float c = penColour[k];
                if (FillTool::LinesMode && FillTool::GradientType == 0) c = penColour[k] * E + penColour2[k] * (1 - E);
                fill[k] = c * 255.0f;
            }
        }
        w *= strength;
        A *= strength;
        fill[3] = specularOn ? ui::opt::GeneralPen.SpecularDegree * 255.0f : base[3];
        if (modifier && sm.coverage > 0) {
            float tex[2] = {0, 0};
            if (sm.face >= 0 && sm.face < s.Faces.NValues) {
                const int rt = s.Faces[sm.face].RenderTarget;
                if (rt >= 0 && rt < s.RenderTargets.Count() && s.RenderTargets[rt]) {
                    // The modifier takes texture coordinates in pixels: u = 0.5 on a target 2048
                    // wide gives 1024. Without a face or render target they stay (0, 0).
                    tex[0] = sm.u * float(s.RenderTargets[rt]->rtSizeX);
                    tex[1] = sm.v * float(s.RenderTargets[rt]->rtSizeY);
                }
            }
            const cVec4 value = modifier->Evaluate(p, sm.normal, tex);
            if (freeze) {
                float f = 0.0f;
                modifier->ModifyFreeze(f, value);
                const float m = 1.0f - 0.66f * f * strength;
                for (float& k : fill) k *= m;
                fill[3] *= m;
                // The frozen fill was copied from base after base was swapped. This swap cancels
                // the one before the blend, so that fill and base meet there in the same order.
                SwapFirstThird(fill);
            } else {
                if (depthOn) modifier->ModifyDepth(A, value);
                if (colourOn) {
                    cVec3 colour(fill[0], fill[1], fill[2]);
                    modifier->ModifyColor(colour, w, value);
                    fill[0] = colour.x, fill[1] = colour.y, fill[2] = colour.z;
                }
                if (specularOn)
                    modifier->ModifySpecular(fill[3], fill[3], value);
                else
                    fill[3] = base[3];
            }
        }
        // The pen's strength follows its pressure dependence at the patch
        // point the sample shows.
        if (DependenceMode != 0 && sm.face >= 0 && sm.face < s.Faces.NValues) {
            scene::FacePatch& f = s.Faces[sm.face];
            PaintTarget t;
            t.Face = sm.face, t.Column = sm.column, t.Row = sm.row;
            if (f.MicroVertices && sm.column >= 0 && sm.row >= 0 && sm.column < f.Width && sm.row < f.Height) {
                const int at = sm.row * f.Width + sm.column;
                t.MicroVertex = &f.MicroVertices[at];
                if (scene::FaceLayerBlock* block = f.FindLayerBlock(s.CurrentLayerId); block && block->Data)
                    t.Current = t.Start = &block->Data[at];
            }
            t.Layer = s.GetLayerById(s.CurrentLayerId);
            float m = 1.0f;
            PaintModulation(&m, t);
            w *= m;
            A *= m;
        }
        // The pen material: its depth picture shapes the relief, its colour
        // picture tints the fill and its alpha the opacity.
        PenPictureRead height;
        // The picture's height above its base level, times its alpha, scales the displacement:
        // height 228, base 100 and alpha 255 give 128 / 256 = 0.5. A height below the base
        // reverses the direction.
        if (A != 0.0f && ReadPenMaterialPicture(p, &sm.normal, height))
            A *= (height.channel[1] - height.baseLevel[0]) * height.channel[3] / 255.0f / 256.0f;
        const PatternImage* tint = PenMaterial.Pictures[1];
        if (PenMaterial.StyleIndex != 0 && PenMaterial.InUse[1] && tint && tint->Width > 0 && tint->Height > 0) {
            PatternCoords at;
            ProjectToPatternUV(PatternSlot::Material, p, sm.normal, at);
            const float none[4] = {0, 0, 0, 0};
            float c[4];
            SampleMaterialChannel(*tint, at, true, none, c);
            for (int k = 0; k < 3; ++k) fill[k] *= c[k] / 256.0f;
            w *= c[3] / 256.0f;
        }
        // The pen's mask lets paint through by its green channel.
        PenPictureRead mask;
        if (ReadPenMaskPicture(p, nullptr, mask)) {
            float g = mask.channel[1] / 255.0f;
            // A green value of 51 lets 0.2 of colour and relief through, or 0.8 when inverted.
            if (PenMaskInverted()) g = 1.0f - g;
            w *= g;
            A *= g;
        }
        // Now fill has base's order. For the base 0xFF804020, w = 0.5, a pen colour of (1, 0, 0)
        // and specular off, the blend gives 64, 32, 143.5, 255; swapped back and packed, that is
        // 0xFF40208F.
        SwapFirstThird(fill);
        float result[4];
        for (int k = 0; k < 4; ++k) result[k] = base[k] * (1.0f - w) + fill[k] * w;
        SwapFirstThird(result);
        sm.outputColour = uint32_t(Byte(result[0])) | uint32_t(Byte(result[1])) << 8 | uint32_t(Byte(result[2])) << 16 |
                          uint32_t(Byte(result[3])) << 24;
        sm.position2 = p + sm.normal * A;
    }
    // Shading reads the neighbours' second positions, so it waits for the whole loop. The textures
    // come last because they take the output colours and the new normal colours.
    grid.ComputeShading();
    grid.BuildTileTextures();
    return true;
}

void DrawFillPreview() { FillToolPreview().Draw(0, 0); }

// Tools with showsPreview off, such as the magic wand, skip the preview. The step expects
// milliseconds, hence the factor.
void FillTool::StepPreview() {
    if (showsPreview) FillPreviewStep(*this, comms::GetTime() * 1000.0);
}

// The change time is left alone, so the next step captures at once if view and rectangle have
// already rested long enough. Forgetting the last highlights lets the same choice be highlighted
// again.
void InvalidateFillPreview() {
    FillToolPreview().materialFilter = FillToolPreview().objectFilter = -1;
    LastHighlightedMaterial = -1;
    LastHighlightedObject = -1;
    FillPreview().hash = 0;
    FillPreview().stale = true;
    FillPreviewHighlighted = false;
}

// The highlight also switches FillPreviewRect to the whole view; when that changes the rectangle,
// the wait before the capture starts again.
void SetFillPreviewFilters(int material, int object) {
    FillPreviewGrid& grid = FillToolPreview();
    grid.materialFilter = material;
    grid.objectFilter = object;
    FillPreviewHighlighted = true;
    FillPreview().hash = 0;
    FillPreview().stale = true;
}

void OnFillMaterialPicked() {
    SelMtl2& choice = FillMaterialChoice();
    // With the option off nothing is remembered, so switching it on later highlights the entry
    // already chosen. An unchanged choice must not mark the preview stale in every frame.
    if (!choice.UsePreview || choice.MATERIAL == LastHighlightedMaterial) return;
    LastHighlightedMaterial = choice.MATERIAL;
    SetFillPreviewFilters(choice.MATERIAL, -1);
}

void OnFillObjectPicked() {
    SelObj2& choice = FillObjectChoice();
    if (!choice.UsePreview || choice.OBJECT == LastHighlightedObject) return;
    LastHighlightedObject = choice.OBJECT;
    SetFillPreviewFilters(-1, choice.OBJECT);
}

}  // namespace paint
