#pragma once
// What a fill writes at one point: the fill modifier that lets the chosen
// pattern shape depth, colour, opacity, specular and freeze; the gradient
// between the two handles; and the per-entry writers of a fill region
// (texels of a texel store, points of face patches) with their stroke-engine
// twins for dabs (colour and freeze).
//
// The writers of one fill run in parallel over the region's entries; each
// writes only its own texel or point. The one shared write, the pen's
// working colour of the foreground-to-background gradient, makes the press
// run them one by one.

#include "comms/core/math.h"
#include "paint/fill/fill_tool.h"

namespace scene {
class OneLayerInfo;
class PaintScene;
}

namespace paint {

// Written by a fill before its writers run.
struct FillContextState {
    scene::OneLayerInfo* Layer = nullptr;
    bool Depth = false, Specular = false, Colour = false, Smooth = false;
    bool LockTransparency = false;
    bool FreezeMode = false;
    bool Subtract = false;
    float Radius = 1.0f;  // a: the fill radius in model units
    float FreezeDegree = 1.0f;
    bool TexturePositions = false;  // the pattern asked for texture positions
};
extern FillContextState FillContext;

// The two gradient handles (model space as the pick gives it, radii 10 at
// start) and their distance L, recomputed by every fill operation.
struct GradientHandlePair {
    comms::cVec3 First{0, 0, 0};
    comms::cVec3 Second{0, 0, 0};
    float FirstRadius = 10.0f;
    float SecondRadius = 10.0f;
    float Length = 0.0f;
};
extern GradientHandlePair GradientHandles;

// Pattern space: p' = (p - first handle) . M, then the taper k along z.
struct PatternSpaceState {
    comms::cVec3 Columns[3] = {comms::cVec3(1, 0, 0), comms::cVec3(0, 1, 0), comms::cVec3(0, 0, 1)};
    float Taper = 0.0f;
    comms::cVec3 Apply(const comms::cVec3& p) const {
        return comms::cVec3(p.Dot(Columns[0]), p.Dot(Columns[1]), p.Dot(Columns[2]));
    }
};
extern PatternSpaceState PatternSpace;
// Sets up PatternSpace for a fill: s = 0.02 / Scale; along the handles with
// LinesMode (taper -ln(r1 / r2) / Anisotropy / s / L; 0 for coincident
// handles); withAnisotropy applies the anisotropy without LinesMode too.
// Also sets GradientHandles.Length.
void SetupPatternSpace(bool withAnisotropy);

// The gradient factor q at a point (model units x scene scale): spherical
// 1 - s^2 (2 - s)^2 with s = min(1, |p - first| / L) (1 when L is 0), or
// linear: the clamped parameter from the second handle (0) to the first (1),
// 0.5 for coincident handles.
float GradientFactor(const comms::cVec3& p);
// The parameter of p on the line from a (0) to b (1), unclamped; 0.5 when
// a = b.
float ProjectOnSegment(const comms::cVec3& p, const comms::cVec3& a, const comms::cVec3& b);

class FillModificator : public GlobalModificator {
public:
    // Chooses the pattern (the edited copy, else the list entry) and
    // refreshes its pictures; unpacks COLOR1 and COLOR2. Main thread.
    void Prepare();
    // The pattern's RGBA at the point in pattern space; the result is the
    // caller's own (concurrent calls share nothing).
    comms::cVec4 Evaluate(comms::cVec3 position, const comms::cVec3& normal,
                          const float texturePosition[2]) override;
    void ModifyDepth(float& depth, const comms::cVec4& value) override;
    void ModifyColor(comms::cVec3& colour, float& opacity, const comms::cVec4& value) override;
    void ModifySpecular(float& specular, float second, const comms::cVec4& value) override;
    // freeze = max(freeze, v . FreezeDegree), clamped to 0..1.
    void ModifyFreeze(float& freeze, const comms::cVec4& value) override;

    BasicDistortion* Pattern = nullptr;
    float Colour1[4] = {0, 0, 0, 0};  // COLOR1, components 0..255, byte 0 first
    float Colour2[4] = {0, 0, 0, 0};
};
FillModificator& GetFillModificator();
// ActiveFillModificator becomes the fill modifier (prepared) when a pattern
// is chosen, else none; answers whether the pattern wants texture positions.
bool ActivateFillModificator();
// Every frame of the standard pen: the fill modifier stays active for the
// other tools while UseInOtherTools is on.
void SyncSharedModificator();

// ---- the writers (scale, record, a, b); records are TexelTarget and
// PaintTarget (paint/strokes/surface_ops.h)
float FillTexelColor(float scale, void* record, float a, float b);
float FillPointColor(float scale, void* record, float a, float b);
float FillTexelFreeze(float scale, void* record, float a, float b);
float FillPointFreeze(float scale, void* record, float a, float b);
// Makes, before the parallel writes, every tile of the region's texels with
// the current layer's entry and the undo copies, marked changed.
void PrepareTexelRegionTiles(scene::PaintScene& s);
// Entry index of the region's texel list or patch list.
void FillTexelEntry(int index);
void FillPointEntry(int index);
// Per-face passes after a point-mode fill: recomposite (rebuild the patch
// of) a face of the region.
void RecompositeRegionFace(int face);
void RefreshRegionFace(int face);

// Makes pen shape 0 current with FadeOnEdge off, and back.
void UseDefaultPenShape();
void RestorePenShape();

}  // namespace paint
