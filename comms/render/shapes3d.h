#pragma once
// World-space gizmo drawing with the shader "Colored" (VF_PosColor): lines,
// camera-facing markers, arc fans, cones, facing circles, arcs and boxes.
// None of these sets blend, depth or cull state. Angles are in degrees.

#include "comms/core/math.h"

namespace comms {

void DrawColoredLine3D(const cVec3& a, const cVec3& b, const cColor& colour);
void DrawMarkers3D(const cVec3* points, int count, float size, const cColor& colour);
void DrawArcFan3D(const cVec3& centre, float radius, const cVec3& from, const cVec3& to, const cColor& outline,
                  const cColor& fill, float step);
void DrawCone3D(const cVec3& apex, const cVec3& axis, float baseRadius, float length, const cColor& colour,
                int segments);
void DrawFacingCircle3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& colour, int segments);
void DrawArc3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& colour, float startAngle,
               float endAngle);
void DrawBox3D(const cVec3& centre, float edge, const cColor& colour, const cQuat& orientation);

}  // namespace comms
