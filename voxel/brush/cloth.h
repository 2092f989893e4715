#pragma once
// The cloth run of the voxel tool (mode 40) as the volume core resets it: the
// draped mesh, the positions it had when the run started, and the tool's
// placement mesh with its drawable preview.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "voxel/layers/model_preview.h"

namespace comms {
class PolyMesh;
class StaticMesh;
}  // namespace comms

namespace voxel {

// A distance constraint of the cloth: two vertices kept at a rest length.
struct ClothConstraint {
    float restLength;
    int32_t a, b;
};
static_assert(sizeof(ClothConstraint) == 12);

// A vertex the pen drags, with its weight in 1/65536 units.
struct ClothDragEntry {
    int32_t vertex;
    int32_t weight;
};

struct ClothRecord {
    comms::PolyMesh* mesh = nullptr;  // null while no cloth run is open; not owned
    // The mesh's positions (world space) when the run started.
    comms::cList<comms::cVec3> startPositions;
    uint8_t paused = 0;
    comms::cList<ClothConstraint> constraints;
    // One byte a vertex: non-zero for a vertex the constraints must not move.
    comms::cList<uint8_t> fixed;
    // Starts of the runs of constraints that share no vertex (the last entry
    // the constraint count), made by ColourClothConstraints.
    comms::cList<int32_t> batchStarts;
    // The pen drag: the dragged vertices, the anchor on the drag plane
    // (world space), the last step's delta, and whether the drag is on.
    comms::cList<ClothDragEntry> dragged;
    comms::cVec3 dragAnchor{0, 0, 0};
    comms::cVec3 dragDelta{0, 0, 0};
    uint8_t dragging = 0;
    // Per vertex after a vertex pass: 0 free, 1 held by friction, 2 held
    // inside the current volume.
    comms::cList<uint8_t> states;
    // The faces of the mesh when the constraints were built (those of fewer
    // than three corners counted too).
    int32_t faceCount = 0;
};
extern ClothRecord ClothState;

// Relaxes constraints begin .. end - 1 in order, each moving its free ends
// half the stretch towards (or away from) each other; returns end.
int RelaxClothConstraints(ClothRecord& cloth, comms::cVec3* positions, int begin, int end);
// One worker of the cloth step: its vertex range and the current task.
struct ClothWorkerSlot;
// The job of a constraint worker: its share of the constraint run being
// relaxed, through RelaxClothConstraints; the end of the share.
int ClothConstraintJob(ClothWorkerSlot& slot);
// The vertex pass over the slot's vertex range: a vertex inside the scene's
// matter is pushed back to the surface (and held by friction), a free one
// falls along the working frame's Y axis by 0.05 x "ClothGravity".
void ClothVertexPass(ClothWorkerSlot& slot);
// Once per frame: one cloth step on the current volume while a cloth exists.
void RunClothStep();
// The number of workers the cloth step runs on (the application's worker
// count, 1 to 32); tests may lower it, 0 takes the application's.
extern int ClothWorkerOverride;

// Orders the constraints into runs in which no two share a vertex and notes
// where the runs start: each constraint joins the first run that moves
// neither of its vertices, so a mesh needs only about as many runs as a
// vertex has constraints (the order within a vertex's constraints may
// change).
void ColourClothConstraints(ClothRecord& cloth);
// "PAUSE_CLOTH": flips the paused flag; its new value.
bool ToggleClothPause();
// A cloth run is open.
bool HasCloth();

// The mesh the tool is about to place (the merge object) with its preview.
struct PlacementMesh {
    comms::PolyMesh* mesh = nullptr;
    comms::StaticMesh* preview = nullptr;   // owned
    float projectedAreas[3] = {0, 0, 0};  // along x, y, z
};
extern PlacementMesh MergeObject;


// "START_CLOTH": the merge object's points moved by the merge matrix, the
// constraints built on it, the pause flag cleared. Nothing without a mesh.
void StartCloth(comms::PolyMesh* mesh, const comms::cMat4& mergeMatrix);
// The distance constraints of the mesh: per face of n > 2 corners its edges
// and, when n > 3, the diagonals that skip one corner, each pair of points
// once over the whole mesh (smaller index first) at its current distance.
// Corners naming no point are skipped; the start copy of the points is
// taken when its size differs and the per-point bytes are zeroed.
void BuildClothConstraints(ClothRecord& cloth, comms::PolyMesh& mesh);

// "RESET_CLOTH": puts the cloth mesh back where the run started and ends the
// run (the mesh itself stays).
void ResetCloth();

}  // namespace voxel
