#pragma once
// The voxel tool's settings: program-wide variables that the options panel
// shows and "ToolsPresets/VoxelToolSets.xml" stores, registered as static
// members of VoxelSculptTool. The voxel code reads them directly.

#include "ClassEngine/members.h"

namespace voxel {

// Members of every mode.
extern float NoiseDegree;
extern bool RemoveStretching;
extern bool ThroughAllVolumes;
extern float GrowPower, ThawPower, PinchPower, FollowDegree;
extern bool DoubleSided;

// Instances (mode 22).
extern bool InstInSubtree;

// Relief (modes 25, 26).
extern float BareliefCoef;
extern bool ExtrudeFreeEdges;

// Area border: "BorderStyle" indexes "VOXBORDERSTYLE" (2: sharp).
extern int BorderStyle;
extern float BorderFormParam;

// Merge (mode 31).
extern float MrgYaw, MrgYawJitter, MrgPitch, MrgPitchJitter, MrgRoll, MrgRollJitter;
extern int EstimatedPolycount;
extern bool MergeToSeparateInstances, MergeWithoutVoxelizing;
extern float ExtraIntanceDensity;
extern bool MergeToSeparateVolumes, RespectNegativeVolumes, CutThroughVolumes, MergeAsSkin;
extern float InSkinThickness, OutSkinThickness;
extern bool MRG_MOVE, MRG_ROT, MRG_SCALE;
extern float ShiftX, ShiftY, ShiftZ;

// Cloth (mode 40).
extern bool InfiniteFriction;
extern float ClothGravity, ClothFriction, ClothThickness;

// Spline strokes and curves (modes 33-35, 39).
extern float SnakeSmoothSpeed1, SnakeSmoothSpeed2;
extern bool DiveEndsIntoSurface, OnlyOneSegment;
extern int ProfileType;  // indexes "CURV_PROF_3D"
extern bool cmExtrudeMode, cmMoveMode, cmRotateMode, cmScaleMode;
extern bool CurveFilledInside, RunBrushAlongCurve, StickCurveToGround, JaggedLineByDefault;
extern bool SnapCurveToSymmPlane, CurvInvertShiftAction, CurvExtrudeUniformly;
extern float ProfileParam, SplOverallScale, SplOverallRotation;
extern bool ApplyToWholeCurve, RotateAlongMotion;
// The brush spacing along a curve; the panel shows 100 / Spacing.
extern float Spacing;
extern float PosJitter, RotJitter, RadiusJitter, DepthJitter;

// Sphere strokes (mode 8).
extern bool SpDependsOnPressure;
extern float SphereExtrusion;
extern bool ContinueFromFirstPoint, CubicInterpolation;

// Sketch (mode 32): the symmetry; its three reference pictures are
// paint::SImg() (paint/transform/still_image.h).
extern bool SketchSymmX, SketchSymmY, SketchSymmZ;
extern int SketchPreSmoothSteps;
extern bool SketchBevel;
extern float SketchSoftness;

// Transpose (mode 16): "TRN_MODE" indexes the enumerator of that name (3:
// custom).
extern bool AsAirbrush;
extern int TRN_MODE;

// Axial clones (mode 24); NumAxialClones is declared with the tool.
extern bool MergeAxialAsInstances;

// Text (mode 39). The text is the text tool's own (paint::TextToType), so
// the paint and voxel panels type one text.
extern _str& TypeTextThere;
extern bool FlipSpline;
extern float TextThickness;

// "GhostVolumes" (over "GHOSTACTIVE": 0 "No_pick_no_action", 1
// "Do_action_no_pick", 2 "Do_pick_no_action", 3 "Do_action_do_pick"): bit 0
// lets actions reach ghost branches, bit 1 lets picks reach them.
extern int GhostVolumes;
// "MarkDenseAreas": the smoothing marks dense surface areas.
extern bool MarkDenseAreas;

}  // namespace voxel
