#pragma once
// The accumulation state of the voxel room's still renderer: the render
// targets one ray is drawn into and summed in, the ray count, and the
// pending ambient-occlusion directions.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace voxel {

struct RenderAccumulator {
    int accumulation = -1;  // four 16-bit float channels, or 32-bit with _32bitRendering
    int frame = -1;         // 8-bit RGBA: one ray
    int result = -1;        // 8-bit RGBA: the displayed and saved picture
    int depth = -1;         // shared by the frame and accumulation passes
    int width = 0, height = 0;
    int rays = 0;            // rays accumulated
    int rayLimit = 320;      // rays that draw the scene
    float weight = 1.0f / 255.0f;
    DynArray<comms::cVec3> occlusionDirections;

    // Creates what is missing of the targets in the format the precision
    // setting asks for; an accumulation target of the other precision is
    // replaced (and the accumulation restarted).
    void EnsureTargets();
    // Clears the accumulation to (0, 0, 0, 0) and forgets the rays and the
    // pending directions.
    void Reset();
    // Deletes every target.
    void Release();
};

// The renderer's one accumulator.
RenderAccumulator& RenderAccumulatorInstance();

}  // namespace voxel
