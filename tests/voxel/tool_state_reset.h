#pragma once
// The tests' resets of the voxel tool's program-wide state: every setting of
// the tool at its start value, and the frame step's memory as at the first
// frame. The program itself never needs them: its globals start at these
// values.

#include "paint/curves/curve_tools.h"
#include "paint/transform/still_image.h"
#include "voxel/primitives/primitives.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

inline void ResetToolSettings() {
    NoiseDegree = 1;
    RemoveStretching = ThroughAllVolumes = false;
    GhostVolumes = 0;
    MarkDenseAreas = false;
    GrowPower = 1;
    ThawPower = PinchPower = FollowDegree = 0.5f;
    DoubleSided = true;
    BasePrim::DetailsLevel = 1;
    InstInSubtree = true;
    BareliefCoef = 1;
    ExtrudeFreeEdges = false;
    BorderStyle = 0;
    BorderFormParam = 1;
    MrgYaw = MrgYawJitter = MrgPitch = MrgPitchJitter = MrgRoll = MrgRollJitter = 0;
    EstimatedPolycount = 0;
    MergeToSeparateInstances = MergeWithoutVoxelizing = false;
    ExtraIntanceDensity = 2;
    MergeToSeparateVolumes = CutThroughVolumes = MergeAsSkin = false;
    RespectNegativeVolumes = true;
    InSkinThickness = 4;
    OutSkinThickness = 0;
    MRG_MOVE = MRG_ROT = MRG_SCALE = true;
    ShiftX = ShiftY = ShiftZ = 0;
    InfiniteFriction = false;
    ClothGravity = 1;
    ClothFriction = 0.5f;
    ClothThickness = 4;
    SnakeSmoothSpeed1 = SnakeSmoothSpeed2 = 1;
    DiveEndsIntoSurface = true;
    OnlyOneSegment = false;
    ProfileType = 1;
    cmExtrudeMode = true;
    cmMoveMode = cmRotateMode = cmScaleMode = false;
    CurveFilledInside = RunBrushAlongCurve = StickCurveToGround = JaggedLineByDefault = false;
    SnapCurveToSymmPlane = CurvExtrudeUniformly = true;
    CurvInvertShiftAction = false;
    ProfileParam = SplOverallScale = 1;
    SplOverallRotation = 0;
    ApplyToWholeCurve = RotateAlongMotion = false;
    Spacing = 1;
    PosJitter = RotJitter = RadiusJitter = DepthJitter = 0;
    SpDependsOnPressure = false;
    SphereExtrusion = 0;
    ContinueFromFirstPoint = true;
    CubicInterpolation = false;
    for (int i = 0; i < 3; ++i) paint::SImg()[i].Visible = false;
    SketchSymmX = SketchSymmY = SketchSymmZ = false;
    SketchPreSmoothSteps = 6;
    SketchBevel = false;
    SketchSoftness = 0;
    AsAirbrush = false;
    TRN_MODE = 0;
    NumAxialClones = 4;
    MergeAxialAsInstances = false;
    TypeTextThere.Set("");
    FlipSpline = false;
    TextThickness = 8;
    ClickToPickObject = true;
}

inline void ResetFrameMemory() {
    FrameMemory = VoxelFrameMemory();
    FrameDabs.RemoveRange(0, FrameDabs.Count());
}

}  // namespace voxel
