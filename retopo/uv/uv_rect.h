#pragma once
// The UV rectangle last chosen in the dialog "SelectRectToCack" (x, y,
// width, height in UV units); the scene file keeps it.

namespace retopo {

extern float RememberedUVRect[4];

}  // namespace retopo
