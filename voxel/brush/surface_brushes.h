#pragma once
// Surface-mode brushes: the per-vertex brush functions that a surface dab
// hands to the cell-mesh vertex walk, the shared values of the dab they
// read, and the dab set-ups that pick them.
//
// The values are written on the main thread before a walk starts and only
// read while it runs; each call writes only its own vertex record and its
// accumulator, so the walk may call a function from many workers at once.

#include <cstdint>

#include "comms/core/math.h"
#include "voxel/cells/cell_walk.h"
#include "voxel/cells/merged_mesh.h"

namespace voxel {

// The values of the current surface dab (one symmetry copy), volume space.
struct SurfaceBrushParams {
    comms::cVec3 brushAxis{0, 0, 1};     // the walk's brush axis
    comms::cVec3 penDirection{0, 0, 1};  // for the pattern factor
    float signedDepth = 0;
    float side = -1;  // +1 or -1
    float strength = 0;
    float pushStrength = 0;
    float flattenFraction = 0.5f;
    int32_t profileVariant = 0;  // kind 82: 0 plain, 1 cosine rings, 2 noise
    bool sharp = false;          // extrusions follow the swept stroke path
    comms::cVec3 dabCentre{0, 0, 0};
    float dabRadius = 1;
    comms::cVec3 meanNormal{0, 0, 1};
    comms::cVec3 strokeDirection{0, 0, 0};
    float strokeLength = 1;
    // The pen frame of the dab (first, second, third axis).
    comms::cVec3 penFrame[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The general pen's values, read once per dab (LoadSurfacePenValues).
    float deepDegree = 0.5f;
    float penRadius = 5;
    float falloff = 0;
};
extern SurfaceBrushParams SurfaceBrush;

// Surface extrusion direction ("ExtrudeDir"): 0 "AverageNormal",
// 1 "ViewDir", 2 "seAlongX", 3 "seAlongY", 4 "seAlongZ", 5 "VertexNormal",
// 6 "InitialVertexNormal".
extern int ExtrudeDir;
// The flatten target keeps this fraction of the distance to the dab plane.
extern float FlattenStepValue;
// The flatten of the pen-shape dab does not lift vertices below the plane.
extern bool DontLiftEdges;
// The strength of the pen-shape smoothing (0: none); set by the tool before
// a pen-shape dab.
extern float SurfaceSmoothAmount;

// Reads "GeneralPen::DeepDegree", "GeneralPen::PenRadius" and
// "GeneralPen::Falloff" into SurfaceBrush.
void LoadSurfacePenValues();

// Freeze factor of a 16-bit freeze value: (65535 - f) / 65535.
inline float FreezeFactor(uint16_t freeze) { return float(65535 - freeze) / 65535.0f; }

// ---- the brush functions (vertex record, freeze value)
void ExtrudeGrowVertex(SurfaceBrushVertex& v, uint16_t freeze);       // kind 1
void ExtrudeSetVertex(SurfaceBrushVertex& v, uint16_t freeze);        // kind 2
void ExtrudeFromStartVertex(SurfaceBrushVertex& v, uint16_t freeze);  // kind 3
void InflateGrowVertex(SurfaceBrushVertex& v, uint16_t freeze);       // kinds 1, 2 (normal modes), 10
void InflateFromStartVertex(SurfaceBrushVertex& v, uint16_t freeze);  // kind 3 (normal modes)
void CreaseTargetVertex(SurfaceBrushVertex& v, uint16_t freeze);      // kind 5
void RippleTargetVertex(SurfaceBrushVertex& v, uint16_t freeze);      // kind 6
void NoiseTargetVertex(SurfaceBrushVertex& v, uint16_t freeze);       // kind 7
void ShapeTargetVertex(SurfaceBrushVertex& v, uint16_t freeze);       // kind 8
void FlattenTargetVertex(SurfaceBrushVertex& v, uint16_t freeze);     // kind 9
void DabPlaneClayVertex(SurfaceBrushVertex& v, uint16_t freeze);      // kind 81
void StrokeClayVertex(SurfaceBrushVertex& v, uint16_t freeze);        // kind 82
void DabPlaneOwnAxesVertex(SurfaceBrushVertex& v, uint16_t freeze);   // kind 83
void DefaultDisplaceVertex(SurfaceBrushVertex& v, uint16_t freeze);   // every other kind
// The single-dab functions of the pen-shape dab.
void PenShapeClayVertex(SurfaceBrushVertex& v, uint16_t freeze);
void SingleStrokeClayVertex(SurfaceBrushVertex& v, uint16_t freeze);
void PenShapeFlattenVertex(SurfaceBrushVertex& v, uint16_t freeze);

// The function of an operation kind; alt selects the normal modes
// (ExtrudeDir 5 and 6) for kinds 1 to 3.
CellWalkFunction SurfaceBrushForKind(int kind, bool alt);

// The per-copy callback of a stored surface dab: the centre into the copy's
// volume space, then the dab on the stored volume.
struct SurfaceDabInput {
    comms::cVec3 centre{0, 0, 0};  // world space
    float radius = 0;
    int32_t kind = 0;
    VolumeObject* volume = nullptr;
};
extern SurfaceDabInput SurfaceDabStore;
void SurfaceDabCopy(const comms::cMat4& copy);

}  // namespace voxel
