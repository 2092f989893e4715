// The surface cache a volume may own.
#include "voxel/extensions/surface_cache.h"

namespace voxel {

void DeleteSurfaceCache(SurfaceCache* cache) { delete cache; }

}  // namespace voxel
