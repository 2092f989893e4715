#pragma once
// The general pen's values by their reflected names ("GeneralPen::PenRadius",
// "GeneralPen::DeepDegree", "GeneralPen::PenRotation",
// "GeneralPen::ColorOpacity", "GeneralPen::SpecularDegree",
// "GeneralPen::Falloff", "GeneralPen::FocalShift"), kept in the options so
// that they survive a run. Reading takes no lock and allocates nothing, so
// parallel passes may read.

#include "comms/core/math.h"

namespace paint {

// False for a name that is not one of the general pen's values.
bool GetPenParam(const char* name, float* out);
// Nothing for such a name.
void SetPenParam(const char* name, float value);

// Ring radius of the surface curvature estimate that a pen colour shader
// asks for (4 at start); taken truncated and limited to 2..10.
extern float CurvatureRingRadius;

// The pen's push vector at a point: the pen axis times the strongest pen
// influence over the dab list's segments (as SweptTipNormal), or over its
// dabs one by one; (0, 0, 0) where none reaches (paint/pens/dab_queries.cpp).
comms::cVec3 PenPushVectorOnSegments(const comms::cVec3& p);
comms::cVec3 PenPushVectorAtPoints(const comms::cVec3& p);
// The pen's 2-D shape at plane coordinates (units of the radius): the
// current pen's EdgeDistance, positive inside, in radius units (1000 without
// a pen).
float PenShapeValue2D(float x, float y);

}  // namespace paint
