#pragma once
// The per-cell bodies of the cell-mesh vertex walks. A walk's owner stores
// the shared values in CurrentCellWalk on the main thread, then runs one body
// per listed cell on the parallel workers; the values are only read while
// the bodies run, and each body writes only its own cell's mesh.
//
// Normal marking: a normal that a body multiplies by 2^20 keeps its direction
// through the face-normal sum that follows, a zeroed normal becomes the sum
// of its faces. Vertices no other cell shares are finished by the body,
// border vertices by the border weld.

#include <cstdint>

#include "comms/core/math.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

struct CellTriSet;

// Walk B's vertex function: (current, reference, stroke-start record).
using CellWalkFunctionB = void (*)(CellVertex* current, CellVertex* reference, CellVertex* strokeStart);
// Walk C's vertex function: (reference, current record, the reference's freeze).
using CellWalkFunctionC = void (*)(CellVertex* reference, CellVertex* current, uint16_t freeze);
// The main walk's vertex function: the brush record and the reference's
// freeze value.
struct SurfaceBrushVertex;
using CellWalkFunction = void (*)(SurfaceBrushVertex& vertex, uint16_t freeze);

// The factor that marks a kept normal.
constexpr float kKeptNormalScale = 1048576.0f;

struct CellVertexWalk {
    const CellTriSet* cells = nullptr;
    float viewDirection[3] = {0, 0, 0};
    // Vertices whose reference normal faces away from the view are left out
    // (the paint tools' "IgnoreBackfaces" switch, copied by the walk start).
    bool frontFacesOnly = true;
    CellWalkFunctionB functionB = nullptr;
    CellWalkFunctionC functionC = nullptr;
    CellWalkFunction function = nullptr;
    // The record's reference normal is the stroke-start vertex's.
    bool strokeStartNormals = false;
};
extern CellVertexWalk CurrentCellWalk;

// The bodies for cell i of CurrentCellWalk.cells. The reference and
// stroke-start records are the current one where those arrays do not match
// the vertex count.
// B: a processed vertex that moved at all gets its normal recomputed, an
// unmoved one keeps its direction, an unprocessed one its normal as it is.
void CellVertexWalkBodyB(int i);
// C: a processed vertex that moved by more than 0.00001 (squared) gets its
// normal recomputed; every other vertex keeps its direction.
void CellVertexWalkBodyC(int i);
// The same bodies on one mesh (null is skipped), for walks over mesh slots.
void CellVertexWalkMeshB(CellMesh* mesh);
void CellVertexWalkMeshC(CellMesh* mesh);

// The sample walk's function: (reference position, position in/out, the
// reference's freeze value).
using CellSampleFunction = void (*)(const comms::cVec3& reference, comms::cVec3& position, float freeze);

// The walks over a gathered cell set on the parallel workers: the set's view
// direction (volume space) and the paint tools' "IgnoreBackfaces" switch
// decide which vertices are processed; the function gets each processed
// vertex (as a brush record: rest position and normal from the reference,
// the current position, the accumulator, the stroke-start position; or as
// its reference and current positions); a vertex it moved, or whose record
// normal it zeroed, gets its normal recomputed from the faces, every other
// one keeps its direction. Border vertices are left to WeldCellBorders.
void RunCellVertexWalk(const CellTriSet& cells, CellWalkFunction f, bool strokeStartNormals);
void RunCellSampleWalk(const CellTriSet& cells, CellSampleFunction g);

// ---- sample functions of the surface walks

// The falloff of the surface brushes at q (squared distance over squared
// radius): max(0, 1 - q) ^ (8 Falloff^2), Falloff the pen's "Falloff".
float SurfaceBrushFalloff(float q);
// The same with the pen's falloff given.
float SurfaceBrushFalloff(float q, float falloff);

// The stamps of a pen-shape surface dab, one per symmetry copy: the copy's
// dab centre, its pen frame and its offset vector.
constexpr int kMaxSurfaceStamps = 8;
struct SurfaceStamp {
    comms::cVec3 centre, axis1, axis2, axis3, offset;
};
struct SurfaceStampTable {
    int count = 0;
    SurfaceStamp stamps[kMaxSurfaceStamps];
    float radius = 1;       // the operation's radius
    bool additive = false;  // the displacement adds to the position
};
extern SurfaceStampTable SurfaceStamps;
// The stamp displacement of a rest point: each stamp's offset times the pen
// depth under the point laid radially onto the pen disc, freeze and falloff
// applied; added to the position or placed from the rest point.
void StampDisplacement(const comms::cVec3& rest, comms::cVec3& position, uint16_t freeze);

// The sphere shading of a sample point: the first output the light term
// t = 0.5 - L.d / 4 (0 outside the sphere grown by 8), the second the
// squared falloff inside.
struct SphereShade {
    comms::cVec3 centre{0, 0, 0};
    float radiusSq = 1;
    comms::cVec3 direction{0, 0, 1};
};
extern SphereShade SphereShading;
void SphereShadeSample(float out[2], float x, float y, float z);

// After a walk: the copies of each border vertex in the listed cells take
// the position of the copy met last and the sum of the copies' normals
// (frozen normals are not summed), normalised with their freeze lengths.
void WeldCellBorders(CellTriSet& cells);

}  // namespace voxel
