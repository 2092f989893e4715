/*
 * Holds the remembered UV rectangle, which starts as the whole unit square.
 */
#include "retopo/uv/uv_rect.h"

namespace retopo {

float RememberedUVRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};

}  // namespace retopo
