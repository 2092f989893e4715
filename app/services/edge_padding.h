#pragma once
// Padding of baked and exported textures: every UV island grows outwards by a
// number of texels into the texels that hold the empty marker. One full sweep
// grows all islands by one texel; each further pass only looks at the texels
// filled in the pass before. More than 10 passes means "as far as the user's
// BorderEdgesWidth says", after asking once per export when FillBordersMode
// is "FILLB_ASK".

#include <cstdint>

namespace app {

// Row pitch in bytes; E the empty marker; R written at the end into every
// texel still empty (16-bit: only when R != 0).
void FillTextureEdges16(uint16_t* texels, int width, int height, int pitch, uint16_t empty, int passes,
                        uint16_t replacement);
// Empty texels have all 32 bits set; those left empty become 0.0.
void FillTextureEdgesFloat(float* texels, int width, int height, int pitch, int passes);
// The same, but texels the passes could not reach keep the empty marker.
void FillTextureEdgesFloatKeepEmpty(float* texels, int width, int height, int pitch, int passes);
// Packed colours; new texels are the weighted average of their non-empty
// neighbours, and the outermost ring is never filled by the passes.
void FillTextureEdges32(uint32_t* texels, int width, int height, int pitch, uint32_t empty, int passes,
                        uint32_t replacement);

// Weighted average of the eight neighbours of *texel that are not `empty`
// (weight 1 direct, 0.6 diagonal); the texel itself when none is set.
uint32_t AverageNeighbourColour(const uint32_t* texel, int stride, uint32_t empty);

// Set while a bake writes the maps of one texture set: more than 10 passes
// then mean BorderEdgesWidth without asking.
extern bool BakePaddingMode;

// Set by the model export for its duration: the border fill then follows
// BorderFillOn (the export's padding option) without asking.
extern bool BorderFillFromOptions;
extern bool BorderFillOn;

// The pass count after the question logic: the count itself up to 10, else
// BorderEdgesWidth, or -1 when the texture is to be left untouched.
int DecideBorderPasses(int passes);

}  // namespace app
