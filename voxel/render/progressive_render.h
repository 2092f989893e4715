#pragma once
// The still renderer of the voxel room: the view is drawn many times, each
// "ray" lit by one light direction with shadows, jittered for anti-aliasing
// and depth of field, and summed in the accumulator's target. Final renders
// write stills, supersampled tiles and picture sequences; the render room
// calls it once per frame in progressive mode.

#include <cstdint>
#include <string>

#include "comms/core/image.h"
#include "comms/core/math.h"

namespace voxel {

class RenderParams;
struct RenderAccumulator;

// The render: rays into the accumulator and the result picture; a final
// render (progressive false) runs its own frame presentation and writes its
// files. raysPerCall counts only in progressive mode; drawSurfaces goes to
// the surface render.
void ProgressiveRender(RenderAccumulator& acc, int raysPerCall, bool progressive, bool drawSurfaces);

// Whether the last final render was ended by Escape (pressed or held while
// it ran).
bool LastRenderStoppedByEscape();

// The renderer's own random sequence: 0 .. 32767, restarted by a seed.
struct RenderRandom {
    uint32_t state = 1;
    void Seed(uint32_t s) { state = s; }
    int Next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    }
};
constexpr uint32_t kFinalRenderSeed = 123457;

// Rays of one picture: raysPerCall when progressive, MaxRenederSteps in a
// sequence, else 3000, or 220 (256 with 32-bit accumulation) for tiles or
// the reduced-ray flag.
int RaysPerPicture(const RenderParams& r, int tiles, bool progressive, int raysPerCall, bool sequence, bool reduced);

// The lights of a render: the record's lights with their directions, or
// one of the given direction and power 1 when it has none.
struct RenderLight {
    comms::cVec3 direction{0, 0, 1};
    float power = 1.0f;
    float scatter = 0.0f;
    uint32_t colour = 0xFF808080u;
};
struct RenderLightSet {
    RenderLight lights[64];
    int count = 0;
    int main = 0;           // the strongest light, or the override
    uint8_t table[256] = {};  // light index by a random byte
};
void BuildRenderLights(const RenderParams& r, const comms::cVec3& fallback, RenderLightSet& out);
// The unit direction of a light at angles x, y (degrees).
comms::cVec3 ExtraLightDirection(float xDegrees, float yDegrees);

// The file of frame f: the sequence folder (ImagesFolderFor) + six digits +
// ".tga" with alpha, else ".bmp" or ".jpg".
std::string RenderFrameFile(const char* sequenceName, int frame, bool alpha, bool bmp);
// A picture of 4-byte pixels whose colour was premultiplied by its alpha
// back to straight colour.
void UnpremultiplyAlpha(comms::cImage& image);
// Merges t x t tile pictures (4 bytes a pixel, the renderer's order, all of
// one size) into one of t times the size: pixel (x, y) of tile p lands on
// (x t + t - 1 - p mod t, y t + t - 1 - p div t); bytes 0 and 2 are exchanged
// back. A tile that is missing (empty) leaves its pixels black.
bool MergeRenderTiles(const comms::cImage* tiles, int t, comms::cImage& out);

// The progressive render's memo of the viewport size it accumulated for.
void ForgetProgressiveViewport();

}  // namespace voxel
