#pragma once
// Texel painting: the per-point operations through which a pen dab is
// written into the current layer, one micro-vertex (PaintTarget) or one
// texel of a texel grid (TexelTarget) at a time, and the paint settings they
// read.
//
// Every operation has the shape of scene::SurfaceOperation: (the paint
// model's scale, the record, the dab radius in model units, that radius times
// the point's weight) and answers 1 when the point's coverage value is not 0.
// Within one continuous stroke the writes converge: colour is blended over
// the colour at stroke start and kept only when nearer the pen colour,
// specular only moves toward its target, coverage only grows and depth keeps
// the larger magnitude; the additive operations add on every visit.
//
// They run from the stroke engine's parallel passes: each writes only its own
// point's entries (and the record's Normal) and reads the settings below,
// which change only between passes. No lock, no allocation.

#include <cstdint>

#include "comms/core/math.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace paint {

class GlobalModificator;
class PatternImage;

// ---- paint settings (panels and tools set them between strokes)

// The pen panel's paint colour (four floats 0..1 in packed-colour order) and
// the switch that paints with it (off: white).
extern float CurrentColor[4];
extern bool UseCurrentColor;
// 0: the pen's first colour (blend over the stroke start); other values (the
// other colour, a random colour) blend over the current colour.
extern int ColorChoice;
// The specular channel's opacity is the pen's SpecularOpacity
// (paint/pens/pen_edit_state.h).
// Depth is measured from the stroke start instead of kept at the larger magnitude.
extern bool AdditivePenUsage;
// Two-sided masks (ui::opt::ExtrudeMaskBothSides) inverted.
extern bool InvMask;
// The level of detail of the pen picture's query.
extern float PenPictureLevel;
// Set by the stroke engine while its micro-vertex pass works over the 2D
// texture view.
extern bool TextureSpacePainting;

// What the operations read of the current material (0 in StyleIndex: none)
// and of the current mask (no picture: none). The material and mask
// libraries fill these when they choose one. Channels: 0 depth, 1 colour,
// 2 opacity, 3 specular.
struct PenMaterialChannels {
    int StyleIndex = 0;
    bool InUse[4] = {false, false, false, false};
    const PatternImage* Pictures[4] = {nullptr, nullptr, nullptr, nullptr};
    float Reference[4] = {0, 0, 0, 0};  // the grey that means no depth (0..255)
};
extern PenMaterialChannels PenMaterial;
struct PenMaskPicture {
    const PatternImage* Picture = nullptr;
    float Reference = 0;  // 0..255: the level of zero of a two-sided mask
};
extern PenMaskPicture PenMask;
// Patterns are projected by cube projection (else through the screen). The
// material keeps to one tile of its picture while TileControl is on
// (paint/strokes/pattern_transform.h).
extern bool CubeMapping;
// The fill pattern active for the pens (null unless the fill tool runs) and
// whether it works in texture space.
extern GlobalModificator* ActiveFillModificator;
extern bool FillInTextureSpace;

// ---- the operations

float StdPenTexel(float scale, void* target, float radius, float weightedRadius);
float DrawingTexel(float scale, void* target, float radius, float weightedRadius);
float AdditiveTexel(float scale, void* target, float radius, float weightedRadius);
float StdPenPixel(float scale, void* target, float radius, float weightedRadius);
float DrawingPixel(float scale, void* target, float radius, float weightedRadius);
float AdditivePixel(float scale, void* target, float radius, float weightedRadius);

// Registers the micro-vertex operations with their texel forms: drawing,
// standard pen, additive. Repeated calls change nothing.
void RegisterPenDabCallbacks();

// The fade of surfaces seen edge-on for a facing |n . v|: s = K s0 with K
// 1.5 under FadeOnEdge, else 6; 1 when s > 1, else s^2 (2 - s)^2.
float EdgeFade(float facing);
// 1 when the material keeps to one tile (TileControl on, CubeMapping off) and
// (u, v) lies in 0..1 on both axes (inclusive), else 0.
float TileMask(const float uv[2]);

// The per-texel cell of a direct-mode stroke as colour (0..1, weight in 3)
// and factors (depth, specular, erase, fourth).
void LoadStrokeAccumulator(const scene::StrokeAccumulator& a, float colour[4], float factors[4]);
void StoreStrokeAccumulator(scene::StrokeAccumulator& a, const float colour[4], const float factors[4]);

// out = (a.x b.x, a.y b.y, a.z b.z); returns out.
comms::cVec3& Vec3MulComponents(const comms::cVec3& a, comms::cVec3& out, const comms::cVec3& b);

}  // namespace paint
