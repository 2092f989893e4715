/*
 * Applies the fill's settings to one surface point at a time, as paint, smoothing or freeze.
 * SetupPatternSpace and ActivateFillModificator come first: they turn the settings and gradient
 * handles into shared state that the writers only look up. The dab writers take a point record and
 * two strengths a and b, where b / a is the share to apply. The region writers take an index into
 * io::FillRegion, find the texel or patch point behind it, and pick smoothing, freeze or paint
 * from FillContext. For texel regions PrepareTexelRegionTiles goes first, so the writers find
 * their tiles without locking.
 */
#include "paint/fill/fill_writers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "io/exchange/expand_surface.h"
#include "paint/layers/layers.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/surface_ops.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_patterns.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;
using comms::cVec4;

FillContextState FillContext;
GradientHandlePair GradientHandles;
PatternSpaceState PatternSpace;

namespace {

scene::PaintScene& Scene() { return scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene; }

// A zero, negative, infinite or NaN scale counts as 1.
float SceneScale() {
    const float s = Scene().DisplayScale;
    return s > 0 && std::isfinite(s) ? s : 1.0f;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---------------------------------------------------------------------------
// Pattern space and the gradient

void SetupPatternSpace(bool withAnisotropy) {
    GradientHandlePair& h = GradientHandles;
    // The radial gradient divides by this stored length, so this function must run again after a
    // handle has moved.
    h.Length = (h.Second - h.First).Length();
    // A larger Scale gives a smaller step through the pattern and so larger features: 2 gives
    // 0.01. A Scale of 0 counts as 1 and avoids the division by zero.
    const float s = 0.02f / (FillTool::Scale != 0 ? FillTool::Scale : 1.0f);
    PatternSpaceState& ps = PatternSpace;
    ps.Columns[0] = cVec3(1, 0, 0);
    ps.Columns[1] = cVec3(0, 1, 0);
    ps.Columns[2] = cVec3(0, 0, 1);
    ps.Taper = 0;
    const float anisotropy = FillTool::Anisotropy != 0 ? FillTool::Anisotropy : 1.0f;
    // Builds a frame whose third axis runs along the gradient line. If the two handles coincide
    // there is no direction, and the plain axes stay.
    if (FillTool::LinesMode && h.Length > 0) {
        const cVec3 d = (h.Second - h.First) / h.Length;
        cVec3 up(1, 0, 0);
        cVec3 side = cVec3::Cross(up, d);
        // The X axis is almost parallel to the line, so the cross product is too short to
        // normalise; the Y axis takes its place.
        if (side.Length() < 0.001f) {
            up = cVec3(0, 1, 0);
            side = cVec3::Cross(up, d);
        }
        up = cVec3::Cross(side, d);
        side = side / side.Length();
        up = up / up.Length();
        ps.Columns[0] = up;
        ps.Columns[1] = side;
        ps.Columns[2] = d;
        const float r1 = h.FirstRadius, r2 = h.SecondRadius;
        // Makes the pattern follow the two handle radii. With radii 1 and 2, the factor g in
        // Evaluate falls from 1 at z = 0 to 1/2 at z = anisotropy * s * Length. Both radii must be
        // positive for the logarithm.
        if (r1 > 0 && r2 > 0) ps.Taper = -std::log(r1 / r2) / anisotropy / s / h.Length;
    }
    // Stretches the third axis alone: the gradient line in lines mode, else Z. Lines mode does
    // this even when the caller did not ask for it.
    if (FillTool::LinesMode || withAnisotropy) ps.Columns[2] = ps.Columns[2] * anisotropy;
    for (cVec3& c : ps.Columns) c = c * s;
}

// Gives the position along a to b without clamping: for a segment from x = 0 to x = 4, x = 1 gives
// 0.25 and x = 6 gives 1.5. Coinciding ends give 0.5.
float ProjectOnSegment(const cVec3& p, const cVec3& a, const cVec3& b) {
    const cVec3 d = b - a;
    const float l2 = d.Dot(d);
    if (!(l2 > 0)) return 0.5f;
    return (p - a).Dot(d) / l2;
}

// Is 1 at the first handle and 0 at the second. The point must be in the handles' units, so
// callers multiply by the display scale first.
float GradientFactor(const cVec3& p) {
    const GradientHandlePair& h = GradientHandles;
    if (FillTool::GradientShape == 1) {
        if (!(h.Length > 0)) return 1.0f;
        const float s = std::min(1.0f, (p - h.First).Length() / h.Length);
        // A smooth radial fall-off, flat at both ends; halfway out it is 1 - 0.25 * 2.25 = 0.4375.
        // Beyond the second handle's distance it stays 0.
        return 1 - s * s * (2 - s) * (2 - s);
    }
    // The handles are passed in reverse order, which makes the first one the end with value 1.
    return Clamp(ProjectOnSegment(p, h.Second, h.First), 0.0f, 1.0f);
}

// ---------------------------------------------------------------------------
// The fill modifier

FillModificator& GetFillModificator() {
    // Made once and never deleted, so ActiveFillModificator may keep pointing at it between fills.
    static FillModificator* m = new FillModificator();
    return *m;
}

// Takes a snapshot for the samples that follow: the pattern and the two unpacked ramp colours. A
// later change to either needs another call, whereas the amplitude, opacity, specular and freeze
// settings are read anew at each sample.
void FillModificator::Prepare() {
    Pattern = nullptr;
    if (FillTool::DistortionType != 0) {
        // The edited copy of the pattern goes before the list entry, so its current edits show in
        // the fill.
        Pattern = FillPatternPtr().Get();
        if (!Pattern) Pattern = FillTool::ChosenPattern();
        if (Pattern) Pattern->RefreshPictures();
    }
    UnpackColor(FillTool::COLOR1, Colour1);
    UnpackColor(FillTool::COLOR2, Colour2);
}

cVec4 FillModificator::Evaluate(cVec3 position, const cVec3& normal, const float texturePosition[2]) {
    // The pattern's origin is the first handle. The normal is a direction and is transformed
    // without that offset.
    cVec3 p = PatternSpace.Apply(position - GradientHandles.First);
    const cVec3 n = PatternSpace.Apply(normal);
    const float k = PatternSpace.Taper;
    // Shrinks or widens the pattern along its third axis. A taper of 0 has to skip this because of
    // the division by k.
    if (k != 0) {
        const float g = std::exp(-k * p.z);
        p.z = (g - 1) / k;
        p.x *= g;
        p.y *= g;
    }
    const float zero[2] = {0, 0};
    // All ones is neutral for a plain colour product, so without a pattern the colour stays as it
    // is unless the ramp is on.
    if (!Pattern) return cVec4(1, 1, 1, 1);
    return Pattern->Color(p, n, texturePosition ? texturePosition : zero);
}

void FillModificator::ModifyDepth(float& depth, const cVec4& value) {
    // Centres the pattern value around zero: with an ExtrudeValue of 0, w = 0 gives -1, 0.5 gives
    // 0 and 1 gives 1, each times Amplitude. Parts of the pattern can therefore push the surface
    // the opposite way.
    if (FillTool::DistortDepth) depth = (2 * value.w + FillTool::ExtrudeValue - 1) * FillTool::Amplitude * depth;
}

void FillModificator::ModifyColor(cVec3& colour, float& opacity, const cVec4& value) {
    float c[4] = {colour.x, colour.y, colour.z, 0};
    if (FillTool::DistortColor) {
        // ColorShift moves the ramp toward COLOR2 when positive and toward COLOR1 when negative;
        // the opacity below uses the unshifted w.
        const float t = Clamp(FillTool::ColorShift / 2 + value.w, 0.0f, 1.0f);
        float ramp[4];
        for (int i = 0; i < 4; ++i) ramp[i] = Colour2[i] * t + Colour1[i] * (1 - t);
        // The ramp value that leaves the colour unchanged. Against 128 brighter ramp values
        // lighten the current colour; against 255 the ramp can only darken it. A channel of 100
        // with a ramp of 64 becomes 50 or about 25.
        const float full = UseCurrentColor ? 128.0f : 255.0f;
        c[0] = c[0] * value.x * ramp[0] / full;
        c[1] = c[1] * value.y * ramp[1] / full;
        c[2] = c[2] * value.z * ramp[2] / full;
        ClampColor255(c);
        opacity = Clamp(((FillTool::Opacity2 - FillTool::Opacity1) * value.w + FillTool::Opacity1) * opacity, 0, 1);
    } else {
        c[0] *= value.x;
        c[1] *= value.y;
        c[2] *= value.z;
        ClampColor255(c);
    }
    colour = cVec3(c[0], c[1], c[2]);
}

void FillModificator::ModifySpecular(float& specular, float, const cVec4& value) {
    // Specular1 and Specular2 are factors on the given value, reached at w = 0 and w = 1.
    if (FillTool::DistortSpecular)
        specular = Clamp(((FillTool::Specular2 - FillTool::Specular1) * value.w + FillTool::Specular1) * specular, 0,
                         255);
}

void FillModificator::ModifyFreeze(float& freeze, const cVec4& value) {
    // The maximum means a pattern can raise the freeze but not lower it: 0.3 with w = 0.5 and a
    // degree of 0.8 becomes 0.4, while 0.6 stays.
    freeze = Clamp(std::max(freeze, value.w * FillTool::FreezeDegree), 0.0f, 1.0f);
}

// Clears the old state first, so a fill without a pattern type leaves no modifier behind. False
// does not mean that no modifier is active: it is also the answer for a pattern not mapped by
// texture coordinates, or when no pattern was found.
bool ActivateFillModificator() {
    ActiveFillModificator = nullptr;
    FillInTextureSpace = false;
    if (FillTool::DistortionType == 0) return false;
    FillModificator& m = GetFillModificator();
    m.Prepare();
    ActiveFillModificator = &m;
    FillInTextureSpace = m.Pattern && m.Pattern->PrepareMapping();
    return FillInTextureSpace;
}

void SyncSharedModificator() {
    if (FillTool::UseInOtherTools) ActivateFillModificator();
    else ActiveFillModificator = nullptr;
}

// ---------------------------------------------------------------------------
// Pen shape switching

namespace {
// A single slot: a second UseDefaultPenShape before the restore would overwrite the values saved
// by the first.
int g_savedPenIndex = -1;
bool g_savedFadeOnEdge = false;
}  // namespace

void UseDefaultPenShape() {
    g_savedPenIndex = CurrentPenIndex;
    g_savedFadeOnEdge = FadeOnEdge;
    if (CurrentPenIndex != 0 && PenShapeCount() > 0) SelectPenShape(0, false);
    FadeOnEdge = false;
}

void RestorePenShape() {
    // The saved index is checked against the present number of shapes, as the list may have become
    // shorter. The edge fade is restored in either case.
    if (g_savedPenIndex >= 0 && CurrentPenIndex != g_savedPenIndex && g_savedPenIndex < PenShapeCount())
        SelectPenShape(g_savedPenIndex, false);
    FadeOnEdge = g_savedFadeOnEdge;
}

// ---------------------------------------------------------------------------
// The colour writers

namespace {

// The gradient's effect on a colour write; false when the point is skipped.
bool ApplyGradient(const cVec3& position, float& b) {
    if (!FillTool::LinesMode) return true;
    const float q = GradientFactor(position * SceneScale());
    switch (FillTool::GradientType) {
    case 0: {
        const auto& pen = ui::opt::GeneralPen;
        // Replaces the shared current colour for this point, with Color at the first handle and
        // Color2 at the second, so it must come before the pen operation.
        for (int i = 0; i < 4; ++i) CurrentColor[i] = pen.Color[i] * q + pen.Color2[i] * (1 - q);
        return true;
    }
    case 2:
        // At the faded end the strength is practically zero; the caller then leaves the point
        // unwritten.
        if (q < 0.00001f) return false;
        b *= q;
        return true;
    default: return true;
    }
}

// Smoothing of a texel toward the mean of its four covered neighbours,
// blended by e (texel stores only).
void SmoothTexel(TexelTarget& t, float e, bool depth, bool colour, bool specular, bool lock) {
    if (!(e > 0) || !t.Grid || !t.Current) return;
    scene::MicroVertexGrid& grid = *t.Grid;
    const int layer = t.Layer ? t.Layer->LayerID : Scene().CurrentLayerId;
    float sum[4] = {0, 0, 0, 0};
    float spec = 0, dep = 0;
    int n = 0;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : kSteps) {
        int x = t.PixelX + step[0], y = t.PixelY + step[1];
        if (x < 0 || y < 0 || x >= grid.Width || y >= grid.Height) continue;
        const scene::GridTexel* g = grid.TexelAt(x, y);
        if (!g || g->Kind() == scene::kTexelEmpty) continue;
        // A margin texel stands for another texel, whose position is coded in its State. Following
        // it lets the mean continue across the borders of the texture layout.
        if (g->Kind() == scene::kTexelMargin) {
            x = scene::StateSourceX(g->State);
            y = scene::StateSourceY(g->State);
            if (!grid.TexelAt(x, y)) continue;
        }
        // Tiles are 16 by 16 texels: x = 20, y = 18 lies in tile (1, 1) at index 2 * 16 + 4 = 36.
        const scene::MicroVertexTile* tile = grid.TileAt(x >> 4, y >> 4);
        const scene::TileLayerEntry* entry = tile ? tile->EntryOf(layer) : nullptr;
        // A neighbour without this layer is not counted, so it does not pull the mean toward zero.
        if (!entry) continue;
        const scene::TileLayerTexel& s = entry->Texels[(y & 15) * 16 + (x & 15)];
        float c[4];
        UnpackColor(s.Colour, c);
        // Colours are weighted by their alpha, so a transparent neighbour does not tint the
        // result: an opaque 200 beside a fully transparent texel averages to 200, with half the
        // alpha.
        for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3];
        sum[3] += c[3];
        spec += s.Specular;
        dep += s.Depth;
        ++n;
    }
    if (n == 0) return;
    scene::TileLayerTexel& cur = *t.Current;
    if (colour) {
        float avg[4] = {0, 0, 0, sum[3] / float(n)};
        if (sum[3] > 0)
            for (int i = 0; i < 3; ++i) avg[i] = sum[i] / sum[3];
        ClampColor255(avg);
        float old[4];
        UnpackColor(cur.Colour, old);
        float out[4];
        for (int i = 0; i < 4; ++i) out[i] = (1 - e) * old[i] + e * avg[i];
        // With locked transparency only the colour moves toward the mean.
        if (lock) out[3] = old[3];
        cur.Colour = PackColor(out);
    }
    if (depth) cur.Depth = (1 - e) * cur.Depth + e * dep / float(n);
    if (specular) cur.Specular = uint8_t(Clamp((1 - e) * float(cur.Specular) + e * spec / float(n), 0, 255));
}

// The pen's per-point operation with the region weight b / a as the
// point's start strength (the pen then sees a = b).
float PaintTexelWithPen(TexelTarget& t, float a, float b) {
    if (!(a > 0)) return 0.0f;
    // Moves the ratio into the start strength: a = 20 and b = 5 leave a quarter of the weight.
    // Putting the point at the pen's centre keeps a position within the pen shape from altering it
    // further.
    t.Weight *= b / a;
    t.PenX = t.PenY = 0;
    return StdPenPixel(SceneScale(), &t, a, a);
}

float PaintPointWithPen(PaintTarget& t, float a, float b) {
    if (!(a > 0)) return 0.0f;
    t.Weight *= b / a;
    t.PenX = t.PenY = 0;
    return StdPenTexel(SceneScale(), &t, a, a);
}

}  // namespace

// The gradient does not affect smoothing, which returns first. Smoothing needs the neighbours in a
// grid; a target without one is painted even when smoothing is chosen.
float FillTexelColor(float, void* record, float a, float b) {
    auto& t = *static_cast<TexelTarget*>(record);
    if (FillTool::FillWithSmooth && !FillContext.FreezeMode && t.Grid) {
        if (!t.Current || !t.Tile || !(a > 0)) return 1.0f;
        // The unfrozen share, the degree and the strength multiply: a half-frozen texel with a
        // degree of 0.5 and b / a of 0.5 moves about 0.125 of the way to the mean.
        const float e = (1 - float(t.Tile->Freeze) / 65535.0f) * SmoothDegree * b / a;
        const bool* ch = ui::opt::EnableChannels;
        SmoothTexel(t, e, ch[0], ch[1], ch[3], t.Layer && t.Layer->LockTransparency);
        return 1.0f;
    }
    if (!ApplyGradient(t.Position, b)) return 0.0f;
    return PaintTexelWithPen(t, a, b);
}

namespace {

// The mean of the current layer over the patch points with dx^2 + dy^2 < 6
// around (column, row) of face, across face borders; read from the faces'
// pre-edit copies where they exist, so that parallel writers read nothing
// another writes.
struct PatchAverage {
    cVec3 Displacement{0, 0, 0};
    float Colour[4] = {0, 0, 0, 0};
    int Count = 0;
};

PatchAverage AveragePatchNeighbours(scene::PaintScene& s, int face, int column, int row) {
    PatchAverage out;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            // Leaves out just the four corners of the 5 by 5 square, so up to 21 points count, the
            // centre among them.
            if (dx * dx + dy * dy >= 6) continue;
            // A position past the face's border resolves to a point on another face. Where there
            // is none it is skipped, and the mean is taken over the points found.
            const scene::PatchTexelRef r = s.ResolvePatchTexel(face, column + dx, row + dy);
            if (!r.Point || r.Face < 0 || r.Face >= s.Faces.NValues) continue;
            const int k = r.Column + r.Row * r.Width;
            const scene::LayerMicroVertex* rec = static_cast<scene::LayerMicroVertex*>(s.FindFaceLayerData(r.Face));
            if (rec) {
                rec += k;
            } else {
                scene::FaceLayerBlock* b = s.Faces[r.Face].FindLayerBlock(s.CurrentLayerId);
                if (!b || !b->Data) continue;
                rec = &b->Data[k];
            }
            float c[4];
            UnpackColor(rec->Color, c);
            out.Displacement = out.Displacement + rec->Displacement;
            for (int i = 0; i < 4; ++i) out.Colour[i] += c[i];
            ++out.Count;
        }
    if (out.Count > 0) {
        out.Displacement = out.Displacement / float(out.Count);
        for (float& c : out.Colour) c /= float(out.Count);
    }
    return out;
}

// Blends the point's record toward the neighbourhood mean by q: depth with
// depth, the three colour bytes with colour, the specular byte with specular.
void SmoothPoint(PaintTarget& t, float q, bool depth, bool colour, bool specular) {
    if (!t.Current || !(q > 0)) return;
    const PatchAverage avg = AveragePatchNeighbours(Scene(), t.Face, t.Column, t.Row);
    if (avg.Count == 0) return;
    scene::LayerMicroVertex& cur = *t.Current;
    if (depth) cur.Displacement = cur.Displacement * (1 - q) + avg.Displacement * q;
    // Depth alone leaves the packed colour untouched, without unpacking and repacking it.
    if (!colour && !specular) return;
    float old[4], out[4];
    UnpackColor(cur.Color, old);
    // All four components are blended at first; those whose channel is off are then put back from
    // the old value.
    for (int i = 0; i < 4; ++i) out[i] = old[i] * (1 - q) + avg.Colour[i] * q;
    if (!colour)
        for (int i = 0; i < 3; ++i) out[i] = old[i];
    if (!specular) out[3] = old[3];
    ClampColor255(out);
    cur.Color = PackColor(out);
}

}  // namespace

float FillPointColor(float, void* record, float a, float b) {
    auto& t = *static_cast<PaintTarget*>(record);
    if (!t.MicroVertex) return 0.0f;
    if (FillTool::FillWithSmooth && !FillContext.FreezeMode) {
        const bool* ch = ui::opt::EnableChannels;
        // The freeze of a patch point is a float from 0 to 1, not the 16-bit number of a texel.
        // The strengths a and b do not scale the smoothing here.
        SmoothPoint(t, (1 - t.MicroVertex->Freeze) * SmoothDegree, ch[0], ch[1], ch[3]);
        return 1.0f;
    }
    if (!ApplyGradient(t.MicroVertex->Position, b)) return 0.0f;
    return PaintPointWithPen(t, a, b);
}

// ---------------------------------------------------------------------------
// The freeze writers of dabs

namespace {

// The fade of a freeze dab: the fade gradient when it is chosen, else 1.
float FreezeFade(const cVec3& position) {
    // The freeze has no colour to blend, so a gradient type other than the fade leaves it at full
    // strength.
    if (!FillTool::LinesMode || FillTool::GradientType != 2) return 1.0f;
    return GradientFactor(position * SceneScale());
}

}  // namespace

float FillPointFreeze(float, void* record, float a, float b) {
    auto& t = *static_cast<PaintTarget*>(record);
    const float r = std::sqrt(t.PenX * t.PenX + t.PenY * t.PenY);
    // The point must lie inside the unit circle of pen coordinates, and a must be positive as it
    // divides below.
    if (!(r < 1) || !t.MicroVertex || !(a > 0)) return 0.0f;
    scene::PatchMicroVertex& mv = *t.MicroVertex;
    const float q = FreezeFade(mv.Position);
    if (GlobalModificator* m = ActiveFillModificator) {
        // A pattern mapped by the texture coordinates reads the point's own.
        float texture[2] = {0, 0};
        if (FillInTextureSpace) FacePointTexturePosition(t, texture);
        cVec4 v = m->Evaluate(mv.Position * SceneScale(), mv.Normal, texture);
        v.w *= q;  // the fade as a factor of the value, never of the shared degree
        m->ModifyFreeze(mv.Freeze, v);
    } else {
        // Taking the maximum keeps overlapping dabs from adding up: a point at 0.6 stays there
        // under a degree of 0.5. The distance r does not weaken the freeze, only the returned
        // strength.
        mv.Freeze = std::max(mv.Freeze, FillTool::FreezeDegree * q);
    }
    return (1 - r) * b / a;
}

float FillTexelFreeze(float, void* record, float a, float b) {
    auto& t = *static_cast<TexelTarget*>(record);
    const float r = std::sqrt(t.PenX * t.PenX + t.PenY * t.PenY);
    if (!(r < 1) || !t.Tile || !(a > 0)) return 0.0f;
    // A diamond-shaped fall-off: 1 at the pen's centre, 0.5 at (0.25, 0.25), and 0 where the two
    // distances add up to 1, even if that is still inside the circle.
    const float w = std::max(0.0f, 1 - std::fabs(t.PenX) - std::fabs(t.PenY));
    const float q = FreezeFade(t.Position) * w;
    if (GlobalModificator* m = ActiveFillModificator) {
        float pixel[2];
        TexelPointTexturePosition(t, pixel);
        cVec4 v = m->Evaluate(t.Position * SceneScale(), t.Normal, pixel);
        v.w *= q;
        float f = float(t.Tile->Freeze) / 65535.0f;
        m->ModifyFreeze(f, v);
        // The slightly larger factor keeps an unchanged freeze from losing a step when the
        // division by 65535 rounds down and the result is truncated.
        t.Tile->Freeze = uint16_t(Clamp(std::trunc(f * 65535.01f), 0, 65535));
    } else {
        const float target = std::trunc(q * FillTool::FreezeDegree * 65535.0f);
        t.Tile->Freeze = uint16_t(std::max(float(t.Tile->Freeze), Clamp(target, 0, 65535)));
    }
    return (1 - r) * b / a * w;
}

// ---------------------------------------------------------------------------
// The region writers

void FillTexelEntry(int index) {
    io::ExpandRegion& region = io::FillRegion;
    if (index < 0 || index >= region.Texels.Count()) return;
    // The entry's face, grid and point are all checked before use; an entry that no longer fits is
    // skipped without a write.
    const io::TexelRegionEntry e = region.Texels[index];
    scene::PaintScene& s = Scene();
    if (e.Face < 0 || e.Face >= s.Faces.NValues) return;
    scene::FacePatch& f = s.Faces[e.Face];
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    if (!grid || !f.TexelList || e.Point < 0 || e.Point >= f.TexelList->Count) return;
    const scene::FaceTexel& ft = f.TexelList->Texels()[e.Point];
    // The tiles were prepared by PrepareTexelRegionTiles: the plain look-up
    // takes no lock. A tile it missed is made here under the store's locks.
    scene::MicroVertexTile* tile = nullptr;
    scene::TileLayerEntry* entry = nullptr;
    if (ft.X >= 0 && ft.Y >= 0 && ft.X < grid->Width && ft.Y < grid->Height) {
        tile = grid->TileAt(ft.X >> 4, ft.Y >> 4);
        entry = tile ? tile->EntryOf(s.CurrentLayerId) : nullptr;
    }
    int slot = ((ft.Y & 15) << 4) | (ft.X & 15);
    if (!entry || !tile->StrokeSnapshot) {
        scene::TileCursor cursor(s.CurrentLayerId);
        if (!grid->GetTileLocked(cursor, ft.X, ft.Y, true, true, true) || !cursor.Entry) return;
        tile = cursor.Tile;
        entry = cursor.Entry;
        slot = cursor.Index;
    }
    tile->MarkChanged();
    TexelTarget t;
    t.Tile = &tile->Texels[slot];
    t.Current = &entry->Texels[slot];
    // Start is the state before the stroke. Without a snapshot it is the same record as Current
    // and changes along with it.
    t.Start = tile->StrokeSnapshot ? &tile->StrokeSnapshot->Texels[slot] : t.Current;
    t.Position = cVec3(ft.Position[0], ft.Position[1], ft.Position[2]);
    t.Normal = cVec3(ft.Normal[0], ft.Normal[1], ft.Normal[2]);
    t.PixelX = ft.X;
    t.PixelY = ft.Y;
    t.Face = e.Face;
    t.Layer = FillContext.Layer;
    t.Grid = grid;
    // The region weight is passed through the strengths at the end, so it must not be included
    // here as well.
    t.Weight = 1;
    const FillContextState& c = FillContext;
    // Smoothing goes before the freeze mode: with both set, the texel is smoothed.
    if (c.Smooth) {
        const float e2 = (1 - float(t.Tile->Freeze) / 65535.0f) * e.Weight * SmoothDegree;
        SmoothTexel(t, e2, c.Depth, c.Colour, c.Specular, c.LockTransparency);
        return;
    }
    if (c.FreezeMode) {
        float fz = c.FreezeDegree;
        if (GlobalModificator* m = ActiveFillModificator) {
            fz = float(t.Tile->Freeze) / 65535.0f;
            const float pixel[2] = {float(ft.X), float(ft.Y)};
            const float zero[2] = {0, 0};
            const cVec4 v = m->Evaluate(t.Position * SceneScale(), t.Normal, c.TexturePositions ? pixel : zero);
            m->ModifyFreeze(fz, v);
        }
        // Truncates twice, to whole steps before and after the weight: a degree of 0.5 gives
        // 32767, and a weight of 0.5 then gives 16383. The sum is clamped to the 16-bit range
        // before it is stored.
        const float amount = std::trunc(std::trunc(fz * 65535.0f) * e.Weight);
        const float old = float(t.Tile->Freeze);
        t.Tile->Freeze = uint16_t(Clamp(c.Subtract ? old - amount : old + amount, 0, 65535));
        return;
    }
    // Their ratio is the region weight: a radius of 20 and a weight of 0.25 give 20 and 5. The
    // radius must be positive, or the pen writes nothing.
    FillTexelColor(SceneScale(), &t, c.Radius, c.Radius * e.Weight);
}

// Fetches the tile of each region entry before the writers run, with the snapshot they look for.
// It skips entries by the same tests as FillTexelEntry.
void PrepareTexelRegionTiles(scene::PaintScene& s) {
    const io::ExpandRegion& region = io::FillRegion;
    if (region.Texels.Count() == 0) return;
    std::vector<uint8_t> done;
    scene::MicroVertexGrid* doneGrid = nullptr;
    for (const io::TexelRegionEntry& e : region.Texels) {
        if (e.Face < 0 || e.Face >= s.Faces.NValues) continue;
        const scene::FacePatch& f = s.Faces[e.Face];
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
        if (!grid || !f.TexelList || e.Point < 0 || e.Point >= f.TexelList->Count) continue;
        const scene::FaceTexel& ft = f.TexelList->Texels()[e.Point];
        if (ft.X < 0 || ft.Y < 0 || ft.X >= grid->Width || ft.Y >= grid->Height) continue;
        // Rounded up, so a partial tile at the edge has its own mark: a width of 100 needs 7.
        const int tilesX = (grid->Width + 15) / 16;
        // The marks belong to one grid and are cleared when the grid changes. Entries that switch
        // back and forth between grids only repeat a fetch.
        if (grid != doneGrid) {
            doneGrid = grid;
            done.assign(size_t(tilesX) * size_t((grid->Height + 15) / 16), 0);
        }
        uint8_t& mark = done[size_t(ft.Y >> 4) * size_t(tilesX) + size_t(ft.X >> 4)];
        if (mark) continue;
        mark = 1;
        scene::TileCursor cursor(s.CurrentLayerId);
        grid->GetTile(cursor, ft.X, ft.Y, true, true, true);
    }
}

void FillPointEntry(int index) {
    io::ExpandRegion& region = io::FillRegion;
    if (index < 0 || index >= region.Patch.Count()) return;
    const io::PatchRegionEntry e = region.Patch[index];
    scene::PaintScene& s = Scene();
    // An entry's position may resolve to another face, so everything below uses the resolved face,
    // column and row, not the entry's.
    const scene::PatchTexelRef r = s.ResolvePatchTexel(e.Face, e.X, e.Y);
    if (!r.Point || r.Face < 0 || r.Face >= s.Faces.NValues) return;
    const FillContextState& c = FillContext;
    // The freeze belongs to the point and not to a layer, so it is handled before the layer block
    // is looked up and works on faces without one.
    if (c.FreezeMode) {
        scene::PatchMicroVertex& mv = *r.Point;
        if (GlobalModificator* m = ActiveFillModificator) {
            float texture[2] = {0, 0};
            if (c.TexturePositions) FacePointTexturePosition(s, r.Face, r.Column, r.Row, texture);
            const cVec4 v = m->Evaluate(mv.Position * SceneScale(), mv.Normal, texture);
            m->ModifyFreeze(mv.Freeze, v);
        } else if (mv.Freeze >= 0) {
            // Points with a negative freeze are left alone. Otherwise the result is limited to 0
            // to 1: 0.9 with a weight of 0.5 and a degree of 0.4 would be 1.1 and becomes 1.
            const float amount = e.Weight * c.FreezeDegree * (c.Subtract ? -1.0f : 1.0f);
            mv.Freeze = Clamp(mv.Freeze + amount, 0, 1);
        }
        return;
    }
    scene::FacePatch& f = s.Faces[r.Face];
    scene::FaceLayerBlock* block = f.FindLayerBlock(s.CurrentLayerId);
    // A face without data for the current layer is skipped; no block is created here.
    if (!block || !block->Data) return;
    PaintTarget t;
    t.InitCurrentLayer(s);
    t.Face = r.Face;
    t.Column = r.Column;
    t.Row = r.Row;
    t.MicroVertex = r.Point;
    const int k = r.Column + r.Row * r.Width;
    t.Current = &block->Data[k];
    auto* start = static_cast<scene::LayerMicroVertex*>(s.FindFaceLayerData(r.Face));
    // Start comes from the face's copy made before the edit where there is one, so repeated writes
    // still measure against the old state.
    t.Start = start ? &start[k] : t.Current;
    t.ReferencePoint = r.Point->Position;
    if (c.Smooth) {
        // The full smoothing degree here: neither the weight nor the freeze
        // scales it.
        SmoothPoint(t, SmoothDegree, ui::opt::EnableChannels[0], c.Colour, c.Colour);
        return;
    }
    FillPointColor(SceneScale(), &t, c.Radius, c.Radius * e.Weight);
}

void RecompositeRegionFace(int face) {
    // May be called for every face index: faces the region did not touch are left as they are.
    if (io::FillRegion.TouchedFaces.Test(face)) CompositeFaceLayers(Scene(), face);
}

void RefreshRegionFace(int face) {
    if (io::FillRegion.TouchedFaces.Test(face)) Scene().BuildFacePatch(face, false);
}

}  // namespace paint
