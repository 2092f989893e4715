// Services of the voxel folder that are declared but not built yet: each
// gives the answer its callers take while the service is absent.
#include "voxel/core/brush_callbacks.h"

namespace voxel {

// Will evaluate the shape field of the surface subtraction: until then there
// is none.
float PrimitiveFieldAt(float, float, float) { return 0; }

}  // namespace voxel
