#pragma once
// The small reflected records that the voxel room's dialogs and wizard
// panels show and edit: quadrangulation, dense areas, hulls and extrusion,
// resampling, spline-profile import, polygon count, colour baking depth,
// shells, merging, raw-voxel export and the spline-profile export period.
// Records shown from one program-wide instance keep their values for the
// run; the others are made for one dialog.

#include "ClassEngine/members.h"

namespace voxel {

// Automatic quadrangulation ("QuadranParams").
class QuadranParams : public BaseClass {
    QUIL_REFLECTED(QuadranParams)
public:
    float IntermediateMillions = 0.3f;  // slider 0.1 .. 1
    int NrmSmoothingDegree = 15;        // slider 0 .. 100
    int ApproxPolycount = 3000;         // slider 200 .. 100000: about how many quads
};
QuadranParams& QuadrangulationParams();

// Edge-loop quadrangulation and the retopology wizard ("EgeLoopQuadParams").
class QuadranParams2 : public BaseClass {
    QUIL_REFLECTED(QuadranParams2)
public:
    float IntermediateKFaces = 180.0f;  // slider 20 .. 300
    int ApproxPolycount = 3000;         // slider 200 .. 100000
    int AdditionalSmoothing = 2;        // slider 0 .. 5
};
QuadranParams2& EdgeLoopQuadParams();

// The wizard step "MarkDenseAreas".
class DenseParam : public BaseClass {
    QUIL_REFLECTED(DenseParam)
public:
    float DensityModulator = 2.0f;  // slider 1 .. 5
};
DenseParam& DenseAreaParams();

// Voxel and surface hulls ("EnterHullParams"); the member is "%#Thickness".
class HullParams : public BaseClass {
    QUIL_REFLECTED(HullParams)
public:
    float Thickness = 4.0f;  // slider 0 .. 10, world units
};
HullParams& HullSettings();

// Extrusion ("EnterExtrudeParams").
class ExtrudeParams : public BaseClass {
    QUIL_REFLECTED(ExtrudeParams)
public:
    float Extrusion = 2.0f;  // slider 0 .. 10
};
ExtrudeParams& ExtrudeSettings();

// Resampling a volume ("ResamplingDescription"); the caller fills the two
// counts. Editing the scale gives the count and the count the scale.
class ResampleParams : public BaseClass {
    QUIL_REFLECTED(ResampleParams)
public:
    int InitialPolycount = 0;  // "!InitialPolycount", shown only
    int RequiredPolycount = 0;
    float ResamplingScale = 1.0f;  // slider 0.25 .. 4
    static int ResamplingQuality;  // "ResmQuality": 0 linear, 1 rough, 2 good, 3 smooth
    // "ResamplingScale": a value at or below 0 becomes 0.01, the count
    // follows as initial x scale^2 (within the int range). "RequiredPolycount":
    // the scale becomes sqrt(required / initial) when that is above 0; an
    // initial count at or below 0 leaves the scale as it is. False.
    bool OnMemberChanged(void* name, void* value, void* c, void* d) override;
};

// Importing a spline profile ("ImportSplineProfile").
class CurvImpParam : public BaseClass {
    QUIL_REFLECTED(CurvImpParam)
public:
    float StepY = 1.0f;  // slider 0.2 .. 1.5
};
CurvImpParam& CurveImportParams();

// A polygon count entered by the user ("Enter_required_voxel_polycount").
class ReqPoly : public BaseClass {
    QUIL_REFLECTED(ReqPoly)
public:
    int RequiredPolycount = 0;
};

// The depth of the rays that carry surface colour back into voxels
// ("RestoreColorQuest", "BakeColorHint"): one program-wide value.
class BakeLen : public BaseClass {
    QUIL_REFLECTED(BakeLen)
public:
    static float ScanRayDepth;  // 30
};
BakeLen& BakeDepthRecord();

// The thickness of a shell made from a volume ("ShellDescription").
class ShellParams : public BaseClass {
    QUIL_REFLECTED(ShellParams)
public:
    float thickness = 1.0f;  // slider -4 .. 4
};

// Simplification on merging; shown by no command of the voxel tool.
class MergeParams : public BaseClass {
    QUIL_REFLECTED(MergeParams)
public:
    bool PerformSimplification = false;
    float SimpDegree = 1.0f;  // slider 0 .. 1
};
MergeParams& MergeSettings();

// The raw-voxel export ("RAW_EXPORT_HINT"): Bits indexes "BITNESS".
class ExportVoxParams : public BaseClass {
    QUIL_REFLECTED(ExportVoxParams)
public:
    int Bits = 1;
};
// Fills "BITNESS" with "8_bit", "16_bit", "32_bit_float" while it is empty.
Enumerator* BitnessNames();

// The question of the texture chooser ("AskDuplicateShader"): the shader is
// duplicated under NewShaderName first when DuplicateShader is on; the name
// exists only then.
class NewShaderParams : public BaseClass {
    QUIL_REFLECTED(NewShaderParams)
public:
    bool DuplicateShader = false;
    _str NewShaderName;
    int GetMemberMask() override { return DuplicateShader ? 1 : 2; }
};

// The one-time notice "SURF_TOOLS_HINT": its switch is the application
// option that keeps the notice from being shown again.
class ShowSurfHintClass : public BaseClass {
    QUIL_REFLECTED(ShowSurfHintClass)
};

// The repeat period of a spline-profile export ("ExportCurvesParams"): while
// busy is set the instance walk repeats the exported volume one period
// forward and back.
class CurvePeriod : public BaseClass {
    QUIL_REFLECTED(CurvePeriod)
public:
    bool busy = false;
    float PeriodX = 0.0f;    // slider 1 .. 256
    float PeriodY = 128.0f;  // slider 1 .. 256
    float PeriodZ = 0.0f;    // slider 1 .. 256
};
extern CurvePeriod ExportPeriod;

}  // namespace voxel
