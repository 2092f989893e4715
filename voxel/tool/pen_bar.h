#pragma once
// The settings the voxel tool's pen bar binds that no other part of the tool
// keeps, and the named lists its drop-downs show.

class Enumerator;

namespace voxel {

// "UpdateRetopo" (modes 16, 17, 21): the application option
// "AutoUpdateRetopoPounts", so that the retopology points ride on the surface.
extern bool& UpdateRetopo;
extern float TubeSmoothSpeed, MuscleSmoothSpeed;    // "SmoothSpeed" of modes 36 and 37
extern bool StickToGround;                          // modes 36 and 37
extern int MuscleType;                              // mode 37: "Muscle1", "Muscle2", "Tendon"
extern float SplitBorderWidth;                      // modes 28-30
extern float SurfaceSampling;                       // "Sampling" of mode 44: the brush plane's normal radius factor
extern float PoseMaskOpacity;                       // "MASK_OPACITY" of mode 16

// "SMOOTHTYPES" (0 "Smooth" .. 8 "DetalizeMore") and "GHOSTACTIVE", made on
// first use (in an unattended run "GHOSTACTIVE" holds only 0 and 3).
Enumerator* SmoothTypesList();
Enumerator* GhostActiveList();

// The plane parameters of the drawing plane and the flatten-flow curve
// editor.
void EditPlaneParams();
void EditFlattenFlowCurve();

}  // namespace voxel
