#pragma once
// Field dabs of the voxel brushes: the brush value of a dab at a lattice
// point (a per-point function returning 1 inside, 0 outside and 0.5 on the
// brush surface) is combined with a volume's samples in the cells the dab
// reaches. The types, the program-wide dab values and the field functions;
// the dab operations themselves are members of VolumeObject.
//
// Everything here is written on the main thread before a dab or pass and
// only read while it runs (the per-point functions and per-cell bodies run
// on TBB workers); one dab or pass runs at a time.

#include <cstdint>
#include <functional>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace voxel {

class VolumeObject;
struct CellKey;
struct VoxelCell;

// Brush value at a lattice point (volume space): 1 inside, 0 outside, 0.5 on
// the brush surface; values beyond 0..1 are allowed and clamped by the users.
using DabFunction = float (*)(float x, float y, float z);
// A per-cell body of VolumeObject::RunCellPass; the result is not used.
using CellPassFunction = VoxelCell* (*)(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
// Work run once per symmetry copy of a volume, given the copy's mirror
// transform (the identity for the plain copy).
using VolumeCopyOperation = std::function<void(const comms::cMat4& copy)>;

// A dab's extent in volume space.
struct DabBox {
    comms::cVec3 min{0, 0, 0};
    comms::cVec3 max{0, 0, 0};
};
static_assert(sizeof(DabBox) == 24);

// Dab types.
constexpr int kDabUnion = 0;
constexpr int kDabSubtract = 1;
constexpr int kDabIntersect = 2;

// Cells a box dab may probe (the segment shape's dabs may reach many more),
// and a seeded dab.
constexpr int kDabCellCap = 150000;
constexpr int kSegmentDabCellCap = 3000000;
constexpr int kSeededDabCellCap = 300000;

// The dab in progress, published at its start. The cell fill bodies
// (ApplyFieldToCell, ApplyFieldToEditBlock) read the function, the type
// (their operation) and the relative flag (their amount mode) from here.
struct DabState {
    DabFunction function = nullptr;
    int32_t type = kDabUnion;
    uint8_t relative = 0;
    comms::cVec3 centre{0, 0, 0};
    DabBox box;  // after the centre-start adjustment
};
extern DabState CurrentDab;

// The parameters the field functions read, published by the dispatch
// variants (only the ones a variant names are written by it). Lengths in
// lattice units of the dab's volume.
struct BrushDabParams {
    comms::cVec3 sphereCentre{0, 0, 0};
    float sphereRadiusSq = 1;
    float sphereFalloffScale = 1;  // falloff width / r (the segment dab: the width itself)
    comms::cVec3 shapeStart{0, 0, 0};
    comms::cVec3 shapeAxis{1, 0, 0};  // unit start -> end
    float shapeLength = 1e-10f;       // never 0
    float startRadius = 0;
    float radiusChange = 0;
    float falloff = 4;  // the volume's falloff width
    comms::cVec3 startDirection{0, 0, 1};
    comms::cVec3 directionChange{0, 0, 0};
    float startDepth = 0;
    float depthChange = 0;
    int32_t shapeKind = 0;
    int32_t modeValue = 0;  // the carve capsule's offset
    comms::cVec3 moveOffset{0, 0, 0};
    float moveStrength = 0;
    comms::cVec3 penFrame[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    VolumeObject* samplingVolume = nullptr;
    uint8_t fromBackup = 0;
    // The pen capsule's sampling byte (the GPU move sets it to 1).
    uint8_t sampling = 0;
    // Set by the carve wrapper around its copies, 0 outside it.
    uint8_t carveVariant = 0;
    uint8_t forceCpu = 0;
    // The pen values the carve functions read, published with the frame.
    float penFalloff = 0;
    int32_t penProfileMode = 0;
};
extern BrushDabParams BrushDab;

// Parameters of the sample rewrite passes (VolumeObject::MoveCellPass and
// its family); the dab centre is CurrentDab.centre.
struct CellPassParams {
    float radius = 1;
    float strength = 0;
    comms::cVec3 moveOffset{0, 0, 0};
    int32_t smoothStep = 1;  // 1 or 2
    int32_t smoothMode = 0;  // 0 replace, 1 raise only, -1 lower only
    float smoothFactor1 = 1;
    float smoothFactor2 = 1;
    comms::cVec3 planeVector1{0, 0, 0};
    comms::cVec3 planeVector2{0, 0, 0};
    int32_t erosion[3] = {1, 1, 1};  // face, edge and corner neighbours
};
extern CellPassParams CellPass;

// ---- dab records, passed by value

// The capsule both capsule dabs describe: start and end point, direction
// and depth, and the two radii.
struct CapsuleShape {
    comms::cVec3 p0{0, 0, 0};
    comms::cVec3 n0{0, 0, 1};
    float s0 = 0;
    comms::cVec3 p1{0, 0, 0};
    comms::cVec3 n1{0, 0, 1};
    float s1 = 0;
    float r0 = 0;
    float r1 = 0;
};
static_assert(sizeof(CapsuleShape) == 64);

struct PenCapsuleDabRecord {
    CapsuleShape shape;
    int32_t type = kDabUnion;  // 0 union, 1 subtract
    int32_t usePen = 0;
    int32_t sampling = 0;
};
static_assert(sizeof(PenCapsuleDabRecord) == 76);

struct CarveCapsuleDabRecord {
    CapsuleShape shape;
    int32_t modeValue = 0;
    int32_t type = kDabUnion;
};
static_assert(sizeof(CarveCapsuleDabRecord) == 72);

struct SegmentDabRecord {
    comms::cVec3 p0{0, 0, 0};
    comms::cVec3 p1{0, 0, 0};
    float r0 = 0;
    float r1 = 0;
    int32_t kind = 0;  // 0 union, 1 subtract, 2 intersect (CPU only), 3 union on the CPU
    int32_t relative = 0;
};
static_assert(sizeof(SegmentDabRecord) == 40);

// ---- field functions; which one a dab is given also selects the GPU kernel

// Sphere: 0.5 + (R^2 - d^2) / (2 w r), from sphereCentre, sphereRadiusSq and
// sphereFalloffScale.
float SphereField(float x, float y, float z);
// Segment with a radius changing from start to end; beyond an end, the
// distance to that end with that end's radius.
float SegmentField(float x, float y, float z);
// Carve under the pen footprint: a slab of the pen's depth around the carve
// plane plus the mode value as offset, cut by the side wall.
float CarveFieldOffset(float x, float y, float z);
// Carve bounded by two planes (or by the reference surface when the carve
// must run on the CPU), cut by the side wall.
float CarveFieldBounded(float x, float y, float z);

// The pen's depth profile falls from the centre outwards (sampled every 0.1
// of the radius) and the pen falloff is at most 0.15.
bool PenProfileIsMonotone();

// ---- cell fill bodies of the CPU dab (per-cell functions of RunCellPass)

// The new sample from the old one s and the brush value f (clamped to 0..1,
// NaN as 0, then scaled to 0..65535 and truncated, M): relative: max(s, M)
// for a union, else s - M but not below 0; otherwise union max(s, M),
// subtract min(s, 65535 - M), intersect min(s, M). Types other than
// subtract and intersect unite.
inline uint16_t CombineDabSample(uint16_t s, float f, int32_t type, bool relative) {
    const int32_t m = !(f > 0.0f) ? 0 : f > 1.0f ? 65535 : int32_t(f * 65535.0f);
    if (relative) return type == kDabUnion ? (s > m ? s : uint16_t(m)) : uint16_t(s > m ? s - m : 0);
    switch (type) {
        case kDabSubtract:
            return s < 65535 - m ? s : uint16_t(65535 - m);
        case kDabIntersect:
            return s < m ? s : uint16_t(m);
        default:
            return s > m ? s : uint16_t(m);
    }
}

// Combines CurrentDab's function with the cell's own block (in place).
VoxelCell* ApplyFieldToCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
// The same combination written into the cell's pending block, the current
// block left as it was.
VoxelCell* ApplyFieldToEditBlock(VolumeObject* volume, int32_t x, int32_t y, int32_t z);

// The flood of VolumeObject::ApplyDabCpu by itself, from the (adjusted)
// box: fills the dab's touched-cell list and changes nothing. Returns the
// number of touched cells. For stage timings.
int FloodDabCells(VolumeObject& volume, DabFunction function, const DabBox& box, int32_t type, bool compare,
                  bool pending);

// The end of a pass that wrote pending blocks, over its cell list in
// order: each pending block becomes the current one, a block left all equal
// is given back (the cell uniform at its value), flag 0x80 is set on every
// listed cell for an intersection, and the changed cells are marked (unless
// the caller marks them itself).
void SwapPendingBlocks(VolumeObject& volume, const DynArray<CellKey>& cells, bool intersect, bool mark = true);

// The voxel tool's choice of the alternative segment function for segment
// dabs.
extern bool UseAltSegmentField;

// ---- symmetry

// Runs the operation on the current volume of the voxel tool once for the
// plain copy and once per enabled mirror combination; nothing without a
// current volume.
void ApplyDabToCurrentVolume(const VolumeCopyOperation& operation);
// The volume driver behind it: during each call the volume carries the
// copy's mirrored transform and the stroke's pen points are in the copy's
// volume space; everything is restored afterwards.
void ApplyWithVolumeSymmetry(const VolumeCopyOperation& operation, VolumeObject* volume);

// A stored world point in the copy of a per-copy callback, in the space of
// the target volume: the volume that the symmetry driver runs on carries the
// copy's mirrored placement already; any other volume gets the point through
// the copy's transform first.
comms::cVec3 WorldPointInCopy(const comms::cMat4& copy, const VolumeObject& target, comms::cVec3 point);

// The instance transforms of the move wrapper: the identity, then one mirror
// about the symmetry centre per enabled axis combination (x outer, z
// inner); the identity alone without symmetry or with SymmetryMode -1.
// Returns their count.
int MoveDabInstances(comms::cMat4 out[8]);

// The factor of the active pen pictures at a volume point (with a direction
// or normal, or none); 1 while none is active. With clamp the factor F
// becomes clamp(4F - 2, 0, 1).
float EvalBrushPatterns(const comms::cVec3& point, const comms::cVec3* direction, bool clamp = false);
// The signed distance of a volume point to the current reference surface or
// plane of the cutting tools.
float ReferenceSurfaceDistance(float x, float y, float z);
// The user picked the points of that surface or plane; until then it names
// no place of the user's choosing and bounds nothing.
bool ReferenceSurfaceChosen();

// Per-point functions of the pen capsule dab and the alternative segment
// function.
float PlainCapsuleField(float x, float y, float z);
float AltSegmentField(float x, float y, float z);

}  // namespace voxel
