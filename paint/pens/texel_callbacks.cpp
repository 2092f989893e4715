// The pens' per-point operations: a dab written into the current layer at
// one micro-vertex (PaintTarget) or one texel of a texel grid (TexelTarget).
// Every operation follows the same order: pen footprint, fill mapping,
// facing, pen query, coverage, mask, strip, modulation, then depth, colour,
// specular and coverage writes.
#include <algorithm>
#include <cmath>

#include "paint/pens/brush_dabs.h"
#include "paint/fill/fill_tool.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"
#include "ui/options/pen_falloff.h"

namespace paint {

using comms::cVec3;
using comms::cVec4;

// Components run from 0 to 1; the pen operations multiply them by 255 when they mix them with
// unpacked layer colours.
float CurrentColor[4] = {0, 0, 0, 1};
bool UseCurrentColor = true;
// A nonzero value makes the standard pen blend over the layer's present colour without the
// keep-nearer test, even for a pen that does not draw by spots.
int ColorChoice = 0;
// Selects the reference for depth writes: the layer as it was at stroke start when set, zero depth
// otherwise. See WriteDisplacement and WriteDepth.
bool AdditivePenUsage = false;
bool InvMask = false;
float PenPictureLevel = 0.0f;
// When set, the micro-vertex operations look up material and mask by texture pixel instead of
// projecting the point, and the fade toward grazing angles is left out.
bool TextureSpacePainting = false;
PenMaterialChannels PenMaterial;
// A null Picture turns the mask step off. Reference is on the 0 to 255 scale and is divided by 255
// before it is compared with a mask value.
PenMaskPicture PenMask;
bool CubeMapping = false;
GlobalModificator* ActiveFillModificator = nullptr;
bool FillInTextureSpace = false;

// Expects a non-negative facing, which is why callers pass the absolute value. The curve (s(2 -
// s))^2 reaches 1 with zero slope at s = 1, so there is no visible seam where it saturates: at
// facing 2/3 with FadeOnEdge, at 1/6 without. With FadeOnEdge and facing 1/3, s is 0.5 and the
// result is 0.25 * 2.25 = 0.5625.
float EdgeFade(float facing) {
    const float s = (FadeOnEdge ? 1.5f : 6.0f) * facing;
    if (s > 1) return 1.0f;
    return s * s * (2 - s) * (2 - s);
}

// Gives 0, not 1, when tile control is off or cube mapping is on, so a factor that falls back to
// this mask then cancels its channel. Both borders of the unit square count as inside.
float TileMask(const float uv[2]) {
    if (!TileControl || CubeMapping) return 0.0f;
    return uv[0] >= 0 && uv[0] <= 1 && uv[1] >= 0 && uv[1] <= 1 ? 1.0f : 0.0f;
}

// Results stay on the 0 to 255 scale of the picture; callers divide. A second projection is mixed
// in by its weight: samples of 100 and 200 with weight 0.25 give 125.
void SampleMaterialChannel(const PatternImage& picture, const PatternCoords& at, bool restrict,
                           const float defaultColour[4], float out[4]) {
    const float u = at.uv[0], v = at.uv[1];
    // The negated range test also sends NaN coordinates to the default colour, before the picture
    // is read.
    if (restrict && TileControl && !CubeMapping && !(u >= 0 && u <= 1 && v >= 0 && v <= 1)) {
        for (int i = 0; i < 4; ++i) out[i] = defaultColour[i];
        return;
    }
    SampleTextureBilinear(picture, u, v, false, false, defaultColour, out);
    if (at.weight > 0) {
        float second[4];
        SampleTextureBilinear(picture, at.uv2[0], at.uv2[1], false, false, defaultColour, second);
        for (int i = 0; i < 4; ++i) out[i] += (second[i] - out[i]) * at.weight;
    }
}

// The cell keeps what Store was given: the colour, the specular factor in
// the colour's fourth byte, the depth and the coverage so far (Weight). The
// coverage comes back as colour[3], so that a texel visited again by a later
// part of the stroke goes on from its own coverage; read from the specular
// byte instead, every texel a dab had touched at all would come back fully
// covered, and each gathered face would fill its touched texels to the brim
// (the stroke's edge then steps at the face borders).
void LoadStrokeAccumulator(const scene::StrokeAccumulator& a, float colour[4], float factors[4]) {
    UnpackColor(a.Colour, colour);
    for (int i = 0; i < 4; ++i) colour[i] /= 255.0f;
    factors[0] = a.Depth;
    // The specular factor has to be taken from the fourth byte before colour[3] is replaced by the
    // coverage below.
    factors[1] = colour[3];
    // The cell has no room for the erase factor, so it starts from 0 at each visit.
    factors[2] = factors[3] = 0;
    // std::clamp would let a NaN through, and it would then spread into every later average, so a
    // non-finite weight counts as no coverage.
    colour[3] = std::isfinite(a.Weight) ? std::clamp(a.Weight, 0.0f, 1.0f) : 0.0f;
}

// Colour and specular are rounded to bytes while depth and coverage stay floats, so the coverage
// that weighs later dabs keeps its precision between visits.
void StoreStrokeAccumulator(scene::StrokeAccumulator& a, const float colour[4], const float factors[4]) {
    float c[4] = {colour[0] * 255, colour[1] * 255, colour[2] * 255, factors[1] * 255};
    ClampColor255(c);
    a.Colour = PackColor(c);
    a.Depth = factors[0];
    a.Weight = colour[3];
}

// The product is built in a temporary before it is assigned, so out may be the same vector as a or
// b.
cVec3& Vec3MulComponents(const cVec3& a, cVec3& out, const cVec3& b) {
    out = cVec3(a.x * b.x, a.y * b.y, a.z * b.z);
    return out;
}

// Each pair puts the micro-vertex operation first and the grid operation second. Both take the
// target as a void pointer and cast it unchecked, the first to PaintTarget and the second to
// TexelTarget, so swapping the arguments would still compile but read the wrong type.
void RegisterPenDabCallbacks() {
    scene::RegisterTexelOperation(DrawingTexel, DrawingPixel);
    scene::RegisterTexelOperation(StdPenTexel, StdPenPixel);
    scene::RegisterTexelOperation(AdditiveTexel, AdditivePixel);
}

namespace {

// These numbers index both the user's channel switches and the material's arrays, so the three
// orders must stay in step.
constexpr int kDepth = 0, kColour = 1, kOpacity = 2, kSpecular = 3;

bool Channel(int i) { return ui::opt::EnableChannels[i]; }

// A zero scale is replaced by 1 because callers divide the pen radius by the result.
float SceneScaleNow() {
    const scene::PaintScene* s = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
    return s->DisplayScale != 0 ? s->DisplayScale : 1.0f;
}

float Min1(float x) { return x > 1 ? 1.0f : x; }

// The weight of the point: weighted radius over radius (0 for a zero radius).
float PointWeight(float radius, float weightedRadius) { return radius != 0 ? weightedRadius / radius : 0.0f; }

// The erasing of the layer applies only above the base layer.
bool ErasesLayer(const scene::OneLayerInfo* layer) { return layer && layer->LayerID > 0; }
// Without a layer the coverage counts as unlocked.
bool LocksCoverage(const scene::OneLayerInfo* layer) { return layer && layer->LockTransparency; }

// The material's view of one point: whether one is chosen and its pattern
// coordinates.
struct Material {
    bool on = false;
    PatternCoords at;

    // Has guards Sample, which dereferences the picture without a test of its own. Switched is the
    // weaker condition: the channel is on but may have no picture, the case in which DepthFactor
    // uses the tile mask.
    bool Has(int channel) const { return on && PenMaterial.InUse[channel] && PenMaterial.Pictures[channel]; }
    bool Switched(int channel) const { return on && PenMaterial.InUse[channel]; }
    void Sample(int channel, const float def[4], float out[4]) const {
        SampleMaterialChannel(*PenMaterial.Pictures[channel], at, true, def, out);
    }
    // The depth factor of the material: the depth picture's (alpha / 255) x
    // (green - reference) / 256, or the tile mask when its switch is on
    // without a picture; 1 otherwise. Pixel drawing weighs green by alpha too.
    float DepthFactor(bool alphaWeightedGreen) const {
        if (!Switched(kDepth)) return 1.0f;
        if (!PenMaterial.Pictures[kDepth]) return TileMask(at.uv);
        const float ref = PenMaterial.Reference[kDepth];
        // Outside the tile the default has zero alpha, so both formulas below give a depth factor
        // of 0.
        const float def[4] = {0, ref, 0, 0};
        float s[4];
        Sample(kDepth, def, s);
        const float a = s[3] / 255;
        // Green above the reference raises, green below it dents. With alpha 127.5, green 192 and
        // reference 128, the plain form gives 0.5 * 64 / 256 = 0.125, while the alpha-weighted one
        // gives 0.5 * (96 - 128) / 256 = -0.0625: there a half transparent texel can change the
        // sign of the depth.
        return alphaWeightedGreen ? a * (a * s[1] - ref) / 256 : a * (s[1] - ref) / 256;
    }
    // Colour picture into N and a; the tile mask on a without one.
    void Colour(float N[4], float& a, float* q3 = nullptr) const {
        // Without a material N, a and q3 are left as they came. q3 is written only when a colour
        // picture is read, so the caller must give it a starting value.
        if (!on) return;
        if (Has(kColour)) {
            // The transparent default brings a to 0 outside the tile, so nothing is painted there.
            const float def[4] = {0, 0, 0, 0};
            float q[4];
            Sample(kColour, def, q);
            for (int i = 0; i < 3; ++i) N[i] *= q[i] / 256;
            a *= q[3] / 256;
            if (q3) *q3 = q[3] / 256;
        } else {
            a *= TileMask(at.uv);
        }
    }
    // The opacity picture's green / 256 (additive members); 1 without one.
    float Opacity() const {
        // Green 128 gives 0.5; outside the tile the default makes it 0.
        if (!Has(kOpacity)) return 1.0f;
        const float def[4] = {0, 0, 0, 0};
        float q[4];
        Sample(kOpacity, def, q);
        return q[1] / 256;
    }
    // The specular target's factor: the picture's green / 255, or the tile mask.
    float SpecularFactor() const {
        // No material is neutral, but a material without a usable specular picture depends on the
        // tile mask and can bring the target down to 0.
        if (!on) return 1.0f;
        if (Has(kSpecular)) {
            const float def[4] = {0, 0, 0, 0};
            float q[4];
            Sample(kSpecular, def, q);
            return q[1] / 255;
        }
        return TileMask(at.uv);
    }
};

// The pattern coordinates are filled only when a material is chosen; the members of Material check
// the switch before they use them.
Material MaterialAtPoint(const cVec3& world, const cVec3& n, float pixelX, float pixelY) {
    Material m;
    m.on = PenMaterial.StyleIndex != 0;
    if (!m.on) return m;
    if (TextureSpacePainting) TexturePixelToPattern(PatternSlot::Material, pixelX, pixelY, m.at.uv);
    else ProjectToPatternUV(PatternSlot::Material, world, n, m.at);
    return m;
}

// Texels of a grid have a texture position of their own, so the pattern is read there whatever
// TextureSpacePainting says.
Material MaterialAtPixel(float x, float y) {
    Material m;
    m.on = PenMaterial.StyleIndex != 0;
    if (m.on) TexturePixelToPattern(PatternSlot::Material, x, y, m.at.uv);
    return m;
}

// The mask's green / 255 at pattern coordinates; bilinear reads the mask
// picture with tiling and a default of 0, material reads go through
// SampleMaterialChannel without the tile restriction.
float MaskValue(const float uv[2], bool materialRead) {
    const float def[4] = {0, 0, 0, 0};
    float s[4];
    if (materialRead) {
        PatternCoords at;
        at.uv[0] = uv[0];
        at.uv[1] = uv[1];
        SampleMaterialChannel(*PenMask.Picture, at, false, def, s);
    } else {
        SampleTextureBilinear(*PenMask.Picture, uv[0], uv[1], false, false, def, s);
    }
    // Dividing by 255 lets a full green give exactly 1, so a white mask leaves the opacity
    // unchanged.
    return s[1] / 255;
}

// Step 7 on opacity and coverage with the mask value m.
void ApplyMask(float m, float& opacity, float& coverage) {
    // Splits the two weights: opacity follows the mask itself, coverage its distance from the
    // reference, which may be negative and then turns the depth the other way. With opacity and
    // coverage 0.8, mask 0.5 and reference 51, coverage becomes 0.8 * 0.3 = 0.24 and opacity 0.4;
    // with InvMask they become 0.8 * 0.7 = 0.56 and 0.4.
    if (ui::opt::ExtrudeMaskBothSides) {
        float m2 = m - PenMask.Reference / 255, m1 = m;
        if (InvMask) {
            m2 = 1 - m2;
            m1 = 1 - m;
        }
        coverage *= m2;
        opacity *= m1;
    } else {
        opacity *= m;
        // Assigning instead of multiplying is equivalent here because callers start coverage equal
        // to opacity.
        coverage = opacity;
    }
}

// The strip pen's colour and factors at (a, b), its falloff not applied.
bool StripQuery(float a, float b, float c2[4], float f2[4]) {
    // On false c2 and f2 are left uninitialised, so callers may read them only after true.
    if (CurrentStripIndex <= 0 || !CurrentStrip) return false;
    CurrentStrip->ColorAndSpecular(a, b, c2, f2, 0.0f);
    return true;
}

// The pen query of step 5 (depth modulator applied); false without a pen.
bool PenQuery(float x, float y, float colour[4], float factors[4], bool* blendKeep) {
    BasicPenShape* pen = CurrentPen;
    // Without a pen nothing is written and the caller's neutral start values stand, which amounts
    // to a plain full dab.
    if (!pen) return false;
    pen->ColorAndSpecular(x, y, colour, factors, PenPictureLevel);
    factors[0] *= pen->DepthModulator;
    // A pen that does not draw by spots asks for blending from the stroke start, so that
    // overlapping dabs do not build up.
    if (blendKeep) *blendKeep = !pen->DrawBySpots;
    return true;
}

// k is 1 for a free point and 0 for a fully frozen one. The colour itself is not scaled, only its
// weight in colour[3]; at k = 0 that weight falls below the threshold of the colour step and the
// pen's depth factor is 0.
void Freeze(float k, float colour[4], float factors[4]) {
    for (int i = 0; i < 4; ++i) factors[i] *= k;
    colour[3] *= k;
}

// Leaves colour[3], the pen's coverage, alone.
void Tint(float colour[4]) {
    if (!UseCurrentColor) return;
    for (int i = 0; i < 3; ++i) colour[i] *= CurrentColor[i];
}

// The fill pattern's values at a point, when a fill is active.
struct Fill {
    // The active fill is captured when the object is made. A null one turns every member into a
    // pass-through; otherwise Map must run first, because the other members use the pattern value
    // it puts in F.
    GlobalModificator* m = ActiveFillModificator;
    cVec4 F{0, 0, 0, 0};
    void Map(const cVec3& world, const cVec3& n, const float pixel[2]) {
        if (m) F = m->Evaluate(world, n, pixel);
    }
    void Depth(float& d) const {
        if (m) m->ModifyDepth(d, F);
    }
    // The colour passes through a cVec3 and back; N[3] is not touched.
    void Colour(float N[4], float& a) const {
        if (!m) return;
        cVec3 c(N[0], N[1], N[2]);
        m->ModifyColor(c, a, F);
        N[0] = c.x;
        N[1] = c.y;
        N[2] = c.z;
    }
    void Specular(float& s) const {
        if (m) m->ModifySpecular(s, 1.0f, F);
    }
};

// The position of a micro-vertex in texture pixels: the face's four UV
// corners blended at the micro-vertex centre, times the texture size.
void FillTexelPixel(const PaintTarget& t, float out[2]) {
    // Every early return leaves the position at 0, 0.
    out[0] = out[1] = 0;
    const scene::PaintScene* s = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
    if (t.Face < 0 || t.Face >= s->Faces.NValues) return;
    const scene::FacePatch& f = s->Faces[t.Face];
    int loop[4];
    // Width and Height are divisors below, and the blend needs four valid corner indices.
    if (f.Width <= 0 || f.Height <= 0 || !scene::FirstFourLoopEntries(*s, t.Face, loop)) return;
    // Without a render target the size stays 0, and so does the resulting position.
    float w = 0, h = 0;
    if (f.RenderTarget >= 0 && f.RenderTarget < s->RenderTargets.NValues && s->RenderTargets[f.RenderTarget]) {
        w = float(s->RenderTargets[f.RenderTarget]->rtSizeX);
        h = float(s->RenderTargets[f.RenderTarget]->rtSizeY);
    }
    // The half step addresses the centre of a cell: column 0 of a face 4 wide lies at u = 0.125.
    const float u = (float(t.Column) + 0.5f) / float(f.Width), v = (float(t.Row) + 0.5f) / float(f.Height);
    float uv[4][2];
    for (int k = 0; k < 4; ++k) {
        uv[k][0] = s->Corners[loop[k]].U;
        uv[k][1] = s->Corners[loop[k]].V;
    }
    // Corners 0 and 1 span the edge at v = 0, corners 3 and 2 the edge at v = 1. With U of 0, 1,
    // 1, 0, u = 0.125 and a texture 1024 wide, the x position is 128.
    for (int a = 0; a < 2; ++a)
        out[a] = ((uv[0][a] * (1 - u) + uv[1][a] * u) * (1 - v) + (uv[3][a] * (1 - u) + uv[2][a] * u) * v) * (a ? h : w);
}

// Depth written along n: measured from the stroke start with
// AdditivePenUsage, else the larger magnitude kept.
void WriteDisplacement(scene::LayerMicroVertex& cur, const scene::LayerMicroVertex& start, const cVec3& n, float d) {
    // Crossing dabs take the strongest depth instead of a sum. With 0.3 already gained along n in
    // this stroke, d = 0.2 changes nothing and d = -0.5 puts the point 0.5 below its start. The
    // plain mode replaces the whole displacement, including any part across n. Ties and a NaN d
    // leave the point as it is.
    if (AdditivePenUsage) {
        if (std::fabs(d) > std::fabs((cur.Displacement - start.Displacement).Dot(n)))
            cur.Displacement = start.Displacement + n * d;
    } else if (std::fabs(cur.Displacement.Dot(n)) < std::fabs(d)) {
        cur.Displacement = n * d;
    }
}

// The scalar counterpart of WriteDisplacement for grid texels, whose depth is already a signed
// number along the normal.
void WriteDepth(scene::TileLayerTexel& cur, const scene::TileLayerTexel& start, float d) {
    if (AdditivePenUsage) {
        if (std::fabs(d) > std::fabs(cur.Depth - start.Depth)) cur.Depth = start.Depth + d;
    } else if (std::fabs(cur.Depth) < std::fabs(d)) {
        cur.Depth = d;
    }
}

// Blend of step 11 over base with the keep-nearer test against C.
void BlendKeepNearer(float S[4], const float C[4], const float N[4], float B, float a, float E, bool keepNearer) {
    // E must be above 0; callers test it. S comes in as the base colour and leaves as the result.
    // With base 100, pen 200 and B = a = 0.5 the blend is 150.
    for (int i = 0; i < 3; ++i) S[i] = (B * S[i] + a * N[i]) / E;
    if (!keepNearer) return;
    float ds = 0, dc = 0;
    for (int i = 0; i < 3; ++i) {
        ds += std::fabs(S[i] - N[i]);
        dc += std::fabs(C[i] - N[i]);
    }
    // The distances are summed over the three components so that a colour is kept or replaced as a
    // whole. If the blend is 150, the pen 200 and the current value 180 in one component with the
    // others equal, 50 > 20 and the current colour stays.
    if (ds > dc)
        for (int i = 0; i < 3; ++i) S[i] = C[i];
}

// The specular step toward target with strength o: from the start level,
// kept only when nearer the target than the current one.
float SpecularToward(float target, float o, float start, float current) {
    // With target 200, strength 0.5 and start 100 the candidate is 150; a current level of 180 is
    // nearer and is kept, so repeated dabs do not pull the point back.
    const float x = target * o + (1 - o) * start;
    return std::fabs(x - target) < std::fabs(current - target) ? x : current;
}

// Clamps the caller's array in place, so it holds the clamped values afterwards.
uint32_t PackClamped(float c[4]) {
    ClampColor255(c);
    return PackColor(c);
}

// The micro-vertex operations share their shape: which member runs.
enum class Member { StdPen, Drawing };

// Measures the dab against two copies of the point: Start, the layer at the beginning of the
// stroke, and Current, which is written. Returns 1 when the final coverage is nonzero and 0
// otherwise, including all early exits.
float PenTexel(Member member, float scale, PaintTarget& t, float radius, float weightedRadius) {
    const float r2 = t.PenX * t.PenX + t.PenY * t.PenY;
    // Both tests describe the open unit disc, and the negated form rejects NaN pen coordinates
    // too.
    if (member == Member::StdPen ? !(std::sqrt(r2) < 1) : !(r2 < 1)) return 0.0f;
    if (!t.MicroVertex || !t.Current || !t.Start) return 0.0f;
    const scene::PatchMicroVertex& mv = *t.MicroVertex;
    const cVec3 p = mv.Position, n = mv.Normal;
    const cVec3 world = p * scale;
    const float w8 = PointWeight(radius, weightedRadius);
    const bool drawing = member == Member::Drawing;
    // The drawing member turns the pen radius into model units with the display scale of the
    // scene, the standard pen with the scale it is handed.
    const float general = drawing ? SceneScaleNow() : scale;

    // 2. Fill mapping.
    Fill fill;
    if (fill.m) {
        float pixel[2] = {0, 0};
        if (FillInTextureSpace) FillTexelPixel(t, pixel);
        fill.Map(world, n, pixel);
    }
    // 3. Facing and the material's coordinates.
    const float facing = n.Dot(Stroke.ViewDir);
    // A normal pointing along the view direction faces away from the viewer. Leaving here also
    // keeps the point's stroke accumulator unchanged.
    if (Stroke.CullBackfaces && facing > 0) return 0.0f;
    // The normal is stored in the target because the mask projection below reads it from there,
    // and the target is later handed on to PaintModulation.
    t.Normal = n;
    const Material material = MaterialAtPoint(world, n, t.PixelX, t.PixelY);

    // 4-5. Start values and the pen.
    float opacity = t.Weight;
    float colour[4] = {1, 1, 1, 1};
    // The factors are depth, specular and erase in slots 0 to 2. The neutral values matter when
    // there is no pen to overwrite them.
    float factors[4] = {1, 1, 0, 0};
    bool blendKeep = false;
    const bool spline = drawing && Stroke.DirectPoints && t.Accumulator;
    if (spline) {
        // Load, sample, store is one unit: the list's dabs are averaged into what earlier visits
        // left. It must be stored before freeze and the later steps change the values, or those
        // would be applied again at each visit. Falloff, tint and strip are left out of this
        // branch because the sampler has applied them per dab.
        LoadStrokeAccumulator(*t.Accumulator, colour, factors);
        DabList.StrokeListSample(t.ReferencePoint * scale, colour, factors);
        StoreStrokeAccumulator(*t.Accumulator, colour, factors);
    } else {
        PenQuery(t.PenX, t.PenY, colour, factors, &blendKeep);
        if (drawing) {
            // The falloff takes the squared distance from the pen centre.
            opacity *= ui::PenFalloffCurve(r2);
            Tint(colour);
            float c2[4], f2[4];
            if (StripQuery(t.StripT, t.StripS, c2, f2)) {
                for (int i = 0; i < 4; ++i) colour[i] *= c2[i];
                factors[0] *= f2[0];
                factors[1] *= f2[1];
                // The erase strength also follows the point weight, unlike the colour and depth
                // factors.
                factors[2] = f2[2] * w8 * factors[2];
            }
        }
    }
    Freeze(1 - mv.Freeze, colour, factors);
    if (Stroke.CullBackfaces && !TextureSpacePainting) opacity *= EdgeFade(std::fabs(facing));

    // 6-7. Coverage and mask.
    float coverage = opacity;
    if (PenMask.Picture) {
        float uv[2];
        if (TextureSpacePainting) {
            TexturePixelToPattern(PatternSlot::Mask, t.PixelX, t.PixelY, uv);
        } else if (drawing) {
            PatternCoords at;
            ProjectToPatternUV(PatternSlot::Mask, world, t.Normal, at);
            uv[0] = at.uv[0];
            uv[1] = at.uv[1];
        } else {
            // The standard pen projects the mask without a normal, the drawing member with one.
            ProjectPointToPattern(PatternSlot::Mask, world, nullptr, uv);
        }
        ApplyMask(MaskValue(uv, drawing), opacity, coverage);
    }
    // 8. The strip, the standard pen's after the mask.
    if (!drawing) {
        float c2[4], f2[4];
        if (StripQuery(t.StripT, t.StripS, c2, f2)) {
            for (int i = 0; i < 4; ++i) colour[i] *= c2[i];
            factors[0] *= f2[0];
            factors[1] *= f2[1];
            factors[2] = f2[2] * w8 * factors[2];
        }
    }
    // 9. Modulation.
    if (DependenceMode != 0) PaintModulation(&opacity, t);

    // Read after freeze and strip, so a frozen point is not erased either.
    const float erase = factors[2];
    const bool erases = ErasesLayer(t.Layer);
    const auto& pen = ui::opt::GeneralPen;
    // 10. Depth.
    if (Channel(kDepth)) {
        float d;
        if (drawing) {
            // With coverage 0.5, depth factor 1, degree 0.2, pen radius 10 and display scale 2, d
            // is 0.5.
            d = coverage * factors[0] * pen.DeepDegree * pen.PenRadius / general;
        } else {
            d = opacity * factors[0] * pen.DeepDegree;
            // With depth variation the weighted radius replaces the nominal one, so the depth
            // follows the weight of the point.
            d *= AllowDepthVariation ? weightedRadius : pen.PenRadius / scale;
        }
        d *= material.DepthFactor(false);
        // The old displacement is faded before the new depth is written; the other order would
        // erase part of the fresh dab as well.
        if (erases) t.Current->Displacement = t.Current->Displacement * (1 - erase);
        fill.Depth(d);
        WriteDisplacement(*t.Current, *t.Start, n, d);
    }
    // 11-12. Colour and specular.
    float wc = 0;
    // A pen that is almost transparent here changes neither colour nor specular.
    if (colour[3] > 0.005f && (Channel(kColour) || Channel(kSpecular))) {
        float S[4], C[4];
        UnpackColor(t.Start->Color, S);
        UnpackColor(t.Current->Color, C);
        if (Channel(kColour)) {
            float a = opacity * colour[3] * pen.ColorOpacity;
            if (!drawing && AllowOpacityVariation) a *= w8;
            // A weight above 1 would make B negative in the blend.
            a = Min1(a);
            float N[4];
            // The standard pen takes the panel colour here. The drawing member has already been
            // tinted and starts from white, so the tint is not applied twice.
            const bool base = !drawing && UseCurrentColor;
            for (int i = 0; i < 4; ++i) N[i] = 255 * (base ? CurrentColor[i] : 1.0f);
            for (int i = 0; i < 3; ++i) N[i] *= colour[i];
            material.Colour(N, a);
            fill.Colour(N, a);
            if (erases) t.Current->Opacity *= 1 - erase;
            // The old colour counts only as far as it covers the point: with opacity 0.5 and a =
            // 0.5, B is 0.25 and E 0.75, so the result is one third old and two thirds new.
            const float B = (1 - a) * t.Current->Opacity, E = B + a;
            if (E > 0) {
                if (ColorChoice != 0 || !blendKeep) {
                    // Basing the blend on the current colour lets dabs build up; the branch below
                    // starts from the stroke's beginning instead.
                    for (int i = 0; i < 3; ++i) S[i] = C[i];
                    BlendKeepNearer(S, C, N, B, a, E, false);
                } else {
                    BlendKeepNearer(S, C, N, B, a, E, true);
                }
            } else {
                // E is 0 only when neither the layer nor the dab covers the point; keeping the
                // current colour avoids a division by zero.
                for (int i = 0; i < 3; ++i) S[i] = C[i];
            }
            wc = a;
        } else {
            for (int i = 0; i < 3; ++i) S[i] = C[i];
        }
        if (Channel(kSpecular)) {
            float target = pen.SpecularDegree * 255 * factors[1] * material.SpecularFactor();
            fill.Specular(target);
            // The cap comes after the fill, which may change the target.
            target = std::min(target, 255.0f);
            float o = opacity * colour[3] * SpecularOpacity;
            if (!drawing && AllowSpecularVariation) o *= w8;
            o = Min1(o);
            // On a micro-vertex the fourth byte of the colour holds the specular level, while
            // coverage lives in Opacity. Grid texels do it the other way round, with coverage in
            // that byte and a separate Specular.
            S[3] = SpecularToward(target, o, S[3], C[3]);
        } else {
            S[3] = C[3];
        }
        // 13.
        t.Current->Color = PackClamped(S);
    }
    if (!LocksCoverage(t.Layer)) {
        // Measured from the stroke start, so crossing the point again does not add up: start 0.2
        // and wc 0.5 give 0.1 + 0.25 = 0.35. The maximum keeps a weaker dab from lowering what is
        // there.
        const float c2 = (1 - wc) * t.Start->Opacity + wc * wc;
        t.Current->Opacity = std::max(t.Current->Opacity, c2);
    }
    return coverage != 0 ? 1.0f : 0.0f;
}

// ---- texels of a texel grid

float TileFreeze(const TexelTarget& t) { return t.Tile ? float(t.Tile->Freeze) / 65535.0f : 0.0f; }

float CoverageByte(uint32_t colour) { return float(colour >> 24); }

// Alpha of a standard or drawing pixel: grows toward full with the colour
// weight, never below the current one.
void PixelAlpha(float S[4], const TexelTarget& t, float wc) {
    // With a locked layer S[3] keeps the coverage the caller put there.
    if (LocksCoverage(t.Layer)) return;
    // Start coverage 51 and wc 0.5 give 255 - 0.8 * 127.5 = 153, which means half of the uncovered
    // part is filled.
    const float alpha = std::min(255.0f, 255 - (1 - CoverageByte(t.Start->Colour) / 255) * (255 - 255 * wc));
    S[3] = std::max(CoverageByte(t.Current->Colour), alpha);
}

// Follows the order of PenTexel, but takes position and normal from the target, freeze from the
// tile, and material and mask coordinates from the texture pixel.
float PenPixel(Member member, float scale, TexelTarget& t, float radius, float weightedRadius) {
    const float r2 = t.PenX * t.PenX + t.PenY * t.PenY;
    const bool drawing = member == Member::Drawing;
    if (drawing ? !(r2 < 1) : !(std::sqrt(r2) < 1)) return 0.0f;
    if (!t.Current || !t.Start) return 0.0f;
    const cVec3 n = t.Normal;
    const cVec3 world = t.Position * scale;
    const float w8 = PointWeight(radius, weightedRadius);

    Fill fill;
    if (fill.m) {
        const float pixel[2] = {float(t.PixelX), float(t.PixelY)};
        fill.Map(world, n, pixel);
    }
    const float facing = n.Dot(Stroke.ViewDir);
    if (Stroke.CullBackfaces && facing > 0) return 0.0f;
    // Patterns are read at the pixel centre, while the fill above gets the plain pixel index.
    const float px = float(t.PixelX) + 0.5f, py = float(t.PixelY) + 0.5f;
    const Material material = MaterialAtPixel(px, py);

    float opacity = t.Weight;
    float colour[4] = {1, 1, 1, 1};
    float factors[4] = {1, 1, 0, 0};
    bool blendKeep = false;
    const bool spline = Stroke.DirectPoints && t.Accumulator;
    if (spline) {
        // Stored before freeze and mask for the same reason as in PenTexel; here the point itself
        // is sampled, and the standard pen takes this path too.
        LoadStrokeAccumulator(*t.Accumulator, colour, factors);
        DabList.StrokeListSample(world, colour, factors);
        StoreStrokeAccumulator(*t.Accumulator, colour, factors);
    } else {
        PenQuery(t.PenX, t.PenY, colour, factors, &blendKeep);
        if (drawing) {
            opacity *= ui::PenFalloffCurve(r2);
            Tint(colour);
        }
    }
    if (drawing) {
        // The drawing pixel puts the point weight into the opacity once, so the strip's erase
        // factor below does not carry it again.
        opacity *= w8;
        float c2[4], f2[4];
        // The stroke sampler has already multiplied the strip in.
        if (!spline && StripQuery(t.StripT, t.StripS, c2, f2)) {
            for (int i = 0; i < 4; ++i) colour[i] *= c2[i];
            factors[0] *= f2[0];
            factors[1] *= f2[1];
            factors[2] *= f2[2];
        }
    }
    Freeze(1 - TileFreeze(t), colour, factors);
    if (Stroke.CullBackfaces && !TextureSpacePainting) opacity *= EdgeFade(std::fabs(facing));

    float coverage = opacity;
    if (PenMask.Picture) {
        float uv[2];
        TexturePixelToPattern(PatternSlot::Mask, px, py, uv);
        ApplyMask(MaskValue(uv, drawing), opacity, coverage);
    }
    if (!drawing) {
        float c2[4], f2[4];
        if (StripQuery(t.StripT, t.StripS, c2, f2)) {
            for (int i = 0; i < 4; ++i) colour[i] *= c2[i];
            factors[0] *= f2[0];
            factors[1] *= f2[1];
            factors[2] *= f2[2];
        }
    }
    if (DependenceMode != 0) ApplyColorDependence(opacity, t);

    const float erase = factors[2];
    const bool erases = ErasesLayer(t.Layer);
    const auto& pen = ui::opt::GeneralPen;
    if (Channel(kDepth)) {
        float d = coverage * factors[0] * pen.DeepDegree * pen.PenRadius / (drawing ? SceneScaleNow() : scale);
        d *= material.DepthFactor(drawing);
        if (erases) t.Current->Depth *= 1 - erase;
        fill.Depth(d);
        WriteDepth(*t.Current, *t.Start, d);
    }
    float wc = 0;
    if (colour[3] > 0.005f && (Channel(kColour) || Channel(kSpecular))) {
        float S[4], C[4];
        UnpackColor(t.Start->Colour, S);
        UnpackColor(t.Current->Colour, C);
        // The blend's base and old coverage: the drawing member's come from
        // the current pixel unless it keeps the stroke start.
        const bool fromStart = !drawing || blendKeep;
        // The old coverage must come from the same pixel as the drawing member's base colour: the
        // stroke start with blendKeep, the current pixel without it. The standard pen takes the
        // current one.
        float y = (drawing && !blendKeep ? C[3] : (drawing ? S[3] : C[3])) / 255;
        if (erases) y *= 1 - erase;
        if (Channel(kColour)) {
            float a = Min1(opacity * colour[3] * pen.ColorOpacity);
            float N[4] = {255 * colour[0], 255 * colour[1], 255 * colour[2], 255};
            if (!drawing && UseCurrentColor)
                for (int i = 0; i < 3; ++i) N[i] = 255 * CurrentColor[i] * colour[i];
            material.Colour(N, a);
            fill.Colour(N, a);
            const float B = (1 - a) * y, E = B + a;
            if (!fromStart)
                for (int i = 0; i < 3; ++i) S[i] = C[i];
            if (E > 0) {
                if (drawing) {
                    // In whole-stroke mode the accumulated colour is blended without the
                    // keep-nearer test; separate dabs need it so that a weak one does not undo a
                    // strong one.
                    BlendKeepNearer(S, C, N, B, a, E, !Stroke.DirectPoints);
                } else if (ColorChoice != 0 || !blendKeep) {
                    for (int i = 0; i < 3; ++i) S[i] = C[i];
                    BlendKeepNearer(S, C, N, B, a, E, false);
                } else {
                    BlendKeepNearer(S, C, N, B, a, E, true);
                }
            } else {
                for (int i = 0; i < 3; ++i) S[i] = C[i];
            }
            wc = a;
        } else {
            for (int i = 0; i < 3; ++i) S[i] = C[i];
        }
        // Holds the coverage after erasing, which is what gets packed if PixelAlpha finds the
        // layer locked; PixelAlpha therefore has to come after this line.
        S[3] = y * 255;
        if (Channel(kSpecular)) {
            float target = pen.SpecularDegree * 255 * factors[1] * material.SpecularFactor();
            fill.Specular(target);
            target = std::min(target, 255.0f);
            const float o = Min1(opacity * colour[3] * SpecularOpacity);
            const float x = target * o + float(t.Start->Specular) * (1 - o);
            // The same rule as SpecularToward, on the texel's own specular byte; the byte is
            // written only when the new level is strictly nearer the target.
            if (std::fabs(x - target) < std::fabs(float(t.Current->Specular) - target))
                t.Current->Specular = uint8_t(std::clamp(x, 0.0f, 255.0f));
        }
        PixelAlpha(S, t, wc);
        t.Current->Colour = PackClamped(S);
    }
    return coverage != 0 ? 1.0f : 0.0f;
}

}  // namespace

float StdPenTexel(float scale, void* target, float radius, float weightedRadius) {
    return PenTexel(Member::StdPen, scale, *static_cast<PaintTarget*>(target), radius, weightedRadius);
}

float DrawingTexel(float scale, void* target, float radius, float weightedRadius) {
    return PenTexel(Member::Drawing, scale, *static_cast<PaintTarget*>(target), radius, weightedRadius);
}

float StdPenPixel(float scale, void* target, float radius, float weightedRadius) {
    return PenPixel(Member::StdPen, scale, *static_cast<TexelTarget*>(target), radius, weightedRadius);
}

float DrawingPixel(float scale, void* target, float radius, float weightedRadius) {
    return PenPixel(Member::Drawing, scale, *static_cast<TexelTarget*>(target), radius, weightedRadius);
}

namespace {

// The additive members' pen value: colour, factors and opacity before the
// freeze (spline mode through the stroke sampler at `at`).
template <class Target>
float AdditivePen(const Target& t, bool spline, const cVec3& at, float colour[4], float factors[4], bool pixel) {
    // The distance acts as a factor here instead of an early exit: outside the disc a micro-vertex
    // gets opacity 0.
    const float r2 = t.PenX * t.PenX + t.PenY * t.PenY;
    const float inside = r2 < 1 ? 1.0f : 0.0f;
    const float weight = t.Weight;
    // The sampler accumulates into these arrays, so they must start at 0. The additive pens keep
    // nothing between visits.
    for (int i = 0; i < 4; ++i) colour[i] = factors[i] = 0;
    float opacity;
    if (spline) {
        DabList.StrokeListColorDepth(at, colour, factors);
        // For a micro-vertex the sampled coverage goes into the opacity. For a pixel it stays in
        // colour[3], which AdditivePixel multiplies in later; counting it here too would apply it
        // twice.
        opacity = pixel ? weight : colour[3] * 0.125f * inside;
        return opacity;
    }
    // Without the panel's colour the airbrush paints white, as the other pens.
    for (int i = 0; i < 3; ++i) colour[i] = UseCurrentColor ? CurrentColor[i] : 1.0f;
    colour[3] = 1;
    if (pixel) {
        opacity = weight;
        if (CurrentPen) {
            CurrentPen->ColorAndSpecular(t.PenX, t.PenY, colour, factors, PenPictureLevel);
            // The query's colour is the pen's; the tint follows.
            Tint(colour);
            factors[0] *= CurrentPen->DepthModulator;
        } else {
            // Without a pen the depth and specular factors must be set to neutral, as zeros would
            // cancel the dab.
            factors[0] = factors[1] = 1;
        }
        opacity *= ui::PenFalloffCurve(r2);
    } else {
        // A micro-vertex uses the pen only through its depth, as the shape of the opacity, and
        // keeps the panel colour. At full depth and falloff one dab gives 0.125, so several are
        // needed to fill a point.
        const float depth = CurrentPen ? CurrentPen->Depth(t.PenX, t.PenY, PenPictureLevel) : 1.0f;
        opacity = depth * 0.125f * inside * ui::PenFalloffCurve(r2);
    }
    float c2[4], f2[4];
    if (StripQuery(t.StripT, t.StripS, c2, f2)) {
        for (int i = 0; i < 4; ++i) {
            colour[i] *= c2[i];
            factors[i] *= f2[i];
        }
    }
    return opacity;
}

}  // namespace

// Adds to the current values without comparing them with the stroke start, so every call builds
// the point up further.
float AdditiveTexel(float scale, void* target, float radius, float weightedRadius) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.MicroVertex || !t.Current || !t.Start) return 0.0f;
    const scene::PatchMicroVertex& mv = *t.MicroVertex;
    const cVec3 p = mv.Position, n = mv.Normal;
    const float facing = n.Dot(Stroke.ViewDir);
    if (Stroke.CullBackfaces && facing > 0) return 0.0f;
    const float w8 = PointWeight(radius, weightedRadius);
    const Material material = MaterialAtPoint(p * scale, n, t.PixelX, t.PixelY);

    float colour[4], factors[4];
    const bool spline = Stroke.DirectPoints;
    cVec3 at(0, 0, 0);
    if (spline) {
        const float transparency = t.Layer ? t.Layer->DepthTransparency : 1.0f;
        // The sampled point moves with the displacement gained in this stroke, scaled by the
        // layer's depth transparency, so the dabs are measured against the surface as it has
        // grown.
        at = (t.ReferencePoint + (t.Current->Displacement - t.Start->Displacement) * transparency) * scale;
    }
    float opacity = AdditivePen(t, spline, at, colour, factors, false);
    opacity *= 1 - mv.Freeze;
    if (Stroke.CullBackfaces && !TextureSpacePainting) opacity *= EdgeFade(std::fabs(facing));

    float coverage = opacity;
    if (PenMask.Picture) {
        float uv[2];
        if (TextureSpacePainting) TexturePixelToPattern(PatternSlot::Mask, t.PixelX, t.PixelY, uv);
        else ProjectPointToPattern(PatternSlot::Mask, p * scale, nullptr, uv);
        ApplyMask(MaskValue(uv, false), opacity, coverage);
    }
    if (DependenceMode != 0) PaintModulation(&opacity, t);

    const auto& pen = ui::opt::GeneralPen;
    if (Channel(kDepth)) {
        // With coverage 0.125, degree 0.4 and a weighted radius of 2, each call adds 0.1 along the
        // normal.
        float d = coverage * pen.DeepDegree * (AllowDepthVariation ? weightedRadius : pen.PenRadius / scale);
        d *= material.DepthFactor(false);
        t.Current->Displacement += n * d;
    }
    if (Channel(kColour) || Channel(kSpecular)) {
        float C[4];
        UnpackColor(t.Current->Color, C);
        // The specular weight starts at 1 because material.Colour writes it only when it reads a
        // colour picture.
        float increment = 0, specularWeight = 1;
        if (Channel(kColour)) {
            float a = opacity * pen.ColorOpacity;
            if (AllowDepthVariation) a *= w8;
            a = Min1(a);
            float N[4] = {255 * colour[0], 255 * colour[1], 255 * colour[2], 255};
            material.Colour(N, a, &specularWeight);
            // The opacity picture weakens colour and specular alike.
            const float g = material.Opacity();
            a *= g;
            specularWeight *= g;
            const float B = (1 - a) * t.Current->Opacity;
            if (B + a > 0)
                for (int i = 0; i < 3; ++i) C[i] = (B * C[i] + a * N[i]) / (B + a);
            increment = a;
        }
        if (Channel(kSpecular)) {
            const float target = std::min(255.0f, pen.SpecularDegree * 255) * material.SpecularFactor();
            float o = SpecularOpacity * specularWeight * opacity * pen.ColorOpacity;
            if (AllowSpecularVariation) o *= w8;
            o = Min1(o);
            // The step starts from the current level, so repeated dabs approach the target
            // gradually.
            C[3] = (1 - o) * C[3] + target * o;
            // Coverage grows by the stronger of the two weights, not their sum, and specular
            // painting alone also makes the point covered.
            increment = std::max(o, increment);
        }
        t.Current->Color = PackClamped(C);
        if (!LocksCoverage(t.Layer)) t.Current->Opacity = std::min(1.0f, t.Current->Opacity + increment);
    }
    return coverage != 0 ? 1.0f : 0.0f;
}

float AdditivePixel(float scale, void* target, float radius, float weightedRadius) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    const float r2 = t.PenX * t.PenX + t.PenY * t.PenY;
    if (!(r2 < 1)) return 0.0f;
    if (!t.Current || !t.Start) return 0.0f;
    const cVec3 n = t.Normal;
    if (Stroke.CullBackfaces && n.Dot(Stroke.ViewDir) > 0) return 0.0f;
    const float w8 = PointWeight(radius, weightedRadius);
    const float px = float(t.PixelX) + 0.5f, py = float(t.PixelY) + 0.5f;
    const Material material = MaterialAtPixel(px, py);

    float colour[4], factors[4];
    const bool spline = Stroke.DirectPoints && t.Accumulator;
    float opacity = AdditivePen(t, spline, t.Position * scale, colour, factors, true);
    // The eighth that AdditivePen puts into the opacity of a micro-vertex is applied here to the
    // pixel's colour weight and depth, in both the whole-stroke and the single-dab case.
    colour[3] *= 0.125f;
    factors[0] *= 0.125f;
    opacity *= 1 - TileFreeze(t);

    float coverage = opacity;
    if (PenMask.Picture) {
        float uv[2];
        TexturePixelToPattern(PatternSlot::Mask, px, py, uv);
        ApplyMask(MaskValue(uv, true), opacity, coverage);
    }
    if (DependenceMode != 0) ApplyColorDependence(opacity, t);

    const auto& pen = ui::opt::GeneralPen;
    if (Channel(kDepth)) {
        float d = coverage * pen.DeepDegree * factors[0] * pen.PenRadius / SceneScaleNow();
        d *= material.DepthFactor(false);
        // Depth adds up from dab to dab; no comparison with the stroke start is made.
        t.Current->Depth += d;
    }
    if (Channel(kColour)) {
        float C[4];
        UnpackColor(t.Current->Colour, C);
        float a = opacity * pen.ColorOpacity * colour[3];
        if (AllowDepthVariation) a *= w8;
        a = Min1(a);
        float N[4] = {255 * colour[0], 255 * colour[1], 255 * colour[2], 255 * colour[3]};
        material.Colour(N, a);
        a *= material.Opacity();
        const float y = C[3] / 255;
        const float B = (1 - a) * y;
        // When neither the layer nor the dab covers the texel it is left unwritten, which also
        // avoids dividing by zero.
        if (B + a > 0) {
            for (int i = 0; i < 3; ++i) C[i] = (B * C[i] + a * N[i]) / (B + a);
            // Coverage adds up to full: 0.4 with a = 0.1 becomes 0.5, stored as 127.5 before
            // packing. On a locked layer C[3] still holds the old byte.
            if (!LocksCoverage(t.Layer)) C[3] = std::min(1.0f, a + y) * 255;
            t.Current->Colour = PackClamped(C);
        }
    }
    if (Channel(kSpecular)) {
        float target = std::min(255.0f, pen.SpecularDegree * 255 * factors[1]);
        float o = SpecularOpacity * opacity * colour[3];
        if (AllowSpecularVariation) o *= w8;
        o = Min1(o);
        target *= material.SpecularFactor();
        target = std::clamp(target + o, 0.0f, 255.0f);
        const float s = target * o + float(t.Current->Specular) * (1 - o);
        // The clamp comes before the cast because converting a float outside the range of the byte
        // is undefined.
        t.Current->Specular = uint8_t(std::clamp(s, 0.0f, 255.0f));
    }
    return coverage != 0 ? 1.0f : 0.0f;
}

}  // namespace paint
