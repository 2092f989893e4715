#pragma once
// ExpandSurface grows the region that a fill click paints: from the clicked
// point over the surface, across face edges, through every point whose
// displayed colour is close to the colour at the start, each reached point
// weighted between 0.01 and 1 (softer towards the edge of the region).
//
// Two spaces: the faces' patches of micro-vertices (ExpandOverPatches, the
// region a list of patch points) and a render target's texel store
// (ExpandOverTexels: grown over the store's texels, then handed back to the
// face points those texels serve).
//
// The similarity parameters and the region state are global: the fill sets
// the first before an expansion and reads the second after it. Main thread
// only; one expansion at a time (the marks live in the scene's data).

#include <cstdint>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"

namespace scene {
class PaintScene;
struct GridTexel;
struct PatchMicroVertex;
}  // namespace scene

namespace io {

// One reached patch point.
struct PatchRegionEntry {
    int32_t Face;
    int16_t X, Y;
    float Weight;
};
static_assert(sizeof(PatchRegionEntry) == 12);

// One face point reached through the texel store: its index in the face's
// texel list.
struct TexelRegionEntry {
    int32_t Face;
    int32_t Point;
    float Weight;
};
static_assert(sizeof(TexelRegionEntry) == 12);

struct ExpandParameters {
    float Reference[4] = {0, 0, 0, 0};  // the seed's colour, four channels 0..255
    float Tolerance = 32.0f;            // largest colour distance that still fills
    bool IgnoreFreeze = false;          // the wand: freeze does not lower the weight
    bool FillWithFreeze = false;        // freeze base 0.9 (on) or 0.7 (off)
};
extern ExpandParameters ExpandParams;

struct ExpandRegion {
    DynArray<PatchRegionEntry> Patch;  // the seed first, weight 1
    DynArray<TexelRegionEntry> Texels;
    BitArray TouchedFaces;    // faces on which a candidate was examined
    BitArray LayerDataFaces;  // faces that must carry data of the current layer
    // Frees the lists and clears the sets.
    void Clear();
};
extern ExpandRegion FillRegion;

// Regions beyond this many points ask once whether to go on.
constexpr int kLongFillQuestion = 200000;
// The growth ends without asking at this many points.
constexpr int kMaxFillPoints = 60000000;

// The weight of a candidate colour against the reference: d = the distance
// over the four channels (0..255); w = 1 with ignoreFreeze, else base - freeze
// (base 0.9 with fillWithFreeze, else 0.7); 0 unless d < tolerance and
// w > 0, else min(1, 4 w (1 - d / tolerance)).
float FillColorWeight(const float reference[4], uint32_t colour, float freeze, float tolerance, bool ignoreFreeze,
                      bool fillWithFreeze);

class ExpandSurface {
public:
    virtual ~ExpandSurface() = default;
    // The weight of a candidate against the seed by ExpandParams.
    virtual float PointWeight(const scene::PatchMicroVertex& seed, const scene::PatchMicroVertex& candidate);
    virtual float TexelWeight(const scene::GridTexel& seed, const scene::GridTexel& candidate);

    // Grows FillRegion.Patch from (x, y) of the seed face; false when nothing
    // can be filled (hidden or unpaintable seed face, no seed point, or the
    // user stopped a long fill: nothing is kept then).
    bool ExpandOverPatches(scene::PaintScene& s, int face, int x, int y);
    // Grows over the texel store of the seed face's render target from texel
    // (x, y) and fills FillRegion.Texels (the caller empties it first); true
    // when it is not empty. Nothing for a hidden or unpaintable seed face or a
    // seed texel that is not its own.
    bool ExpandOverTexels(scene::PaintScene& s, int face, int x, int y);
};

}  // namespace io
