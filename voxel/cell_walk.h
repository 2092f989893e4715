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

#include "voxel/cell_mesh.h"

namespace voxel {

struct CellTriSet;

// Walk B's vertex function: (current, reference, stroke-start record).
using CellWalkFunctionB = void (*)(CellVertex* current, CellVertex* reference, CellVertex* strokeStart);
// Walk C's vertex function: (reference, current record, the reference's freeze).
using CellWalkFunctionC = void (*)(CellVertex* reference, CellVertex* current, uint16_t freeze);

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

}  // namespace voxel
