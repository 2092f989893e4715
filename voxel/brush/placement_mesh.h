#pragma once
// The placement mesh: the one polygon model the voxel tool places before it
// becomes voxels (kept in MergeObject with its preview), its set-up and
// the subdivision of polygon meshes.

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

struct PlacementState {
    bool present = false;
    comms::cVec3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
    float radius = 0;        // largest vertex distance from the origin
    float planarExtent = 1;  // largest distance in the XY plane, never 0
    comms::cVec3 scale{1, 1, 1};
    comms::cVec3 secondVector{0, 0, 0};  // the gizmo's vector beside the scale
    // The voxel tool's placement position, matrix and state.
    comms::cVec3 position{0, 0, 0};
    comms::cMat4 matrix;
    int state = 0;
    PlacementState() { matrix.SetIdentity(); }
};
extern PlacementState Placement;

// Frees the placement mesh and its preview.
void FreePlacementMesh();
// Takes ownership of mesh (null: nothing happens) as the placement mesh:
// unused objects and materials dropped, bounds and scale (150 / r) set, the
// preview built (decimated with decimatedPreview) and the areas stored.
void SetPlacementMesh(comms::PolyMesh* mesh, bool decimatedPreview);
// One subdivision step of the placement mesh; nothing without one or while
// a cloth runs.
void SubdividePlacementMesh();
// The placement mesh through the retopology's reduction preparation.
void ReducePlacementMesh();
// A new mesh subdivided `times` times (0: a copy); null for null. With
// deleteInput the input is freed.
comms::PolyMesh* SubdividePolyMesh(comms::PolyMesh* mesh, int times, bool deleteInput);

}  // namespace voxel
