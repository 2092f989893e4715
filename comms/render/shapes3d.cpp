#include "comms/render/shapes3d.h"

namespace comms {

void DrawColoredLine3D(const cVec3&, const cVec3&, const cColor&) {}
void DrawMarkers3D(const cVec3*, int, float, const cColor&) {}
void DrawArcFan3D(const cVec3&, float, const cVec3&, const cVec3&, const cColor&, const cColor&, float) {}
void DrawCone3D(const cVec3&, const cVec3&, float, float, const cColor&, int) {}
void DrawFacingCircle3D(const cVec3&, float, const cVec3&, const cColor&, int) {}
void DrawArc3D(const cVec3&, float, const cVec3&, const cColor&, float, float) {}
void DrawBox3D(const cVec3&, float, const cColor&, const cQuat&) {}

}  // namespace comms
