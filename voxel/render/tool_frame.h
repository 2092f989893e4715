#pragma once
// The voxel tool's frame around the volumes: the placement of the model that
// modes 31 and 40 put into the volume (seeded by the cursor, so a resting pen
// shows a still preview), its pivot requests and screen area, the guide of
// the two-point transpose, and the overlays drawn after the surfaces.

#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace voxel {

// How the model of modes 31 and 40 is placed at the pen. The model's box
// and reference size are the placement mesh's (Placement); the model and
// its preview are MergeObject's.
struct ModelPlacementSettings {
    // Used as it is while fixed is on.
    comms::cMat4 stored;
    bool fixed = false;
    // Offset of the model in units of its box's maximum corner, and the
    // depth of its base (1 puts the base on the surface).
    comms::cVec3 offset{0, 0, 0};
    float baseDepth = 0.5f;
    // Random turns (degrees, drawn within plus or minus): the pen's own
    // range and two more ranges; and the three base angles (degrees).
    float penRotationRange = 0.0f;
    float rangeA = 0.0f, rangeB = 0.0f;
    float angleA = 0.0f, angleB = 0.0f, angleC = 0.0f;
    ModelPlacementSettings() { stored.SetIdentity(); }
};
extern ModelPlacementSettings ModelPlacing;

// The two-point transpose of mode 16: stage 1 while its first point is
// placed, and that point (world).
struct TwoPointGuide {
    int stage = 0;
    comms::cVec3 first{0, 0, 0};
};
extern TwoPointGuide TransposeGuide;

// The new placement of the model for this frame (PrepareFrame's first
// step): the offset and base depth, then, unless the placement is fixed, the
// pen frame, a turn drawn from a generator seeded by the cursor, the scale
// of the brush radius over the model's reference size and the move to the
// pen point.
comms::cMat4 PlaceModelAtPen(const float cursor[2], const comms::cVec3& penPoint);
// Carries out VoxelSculptTool::pivotRequest (each writes a voxel undo step
// first) and clears it; nothing without a placement model.
void ApplyPivotRequest();
// Grows the redraw rectangle over every symmetry copy of the model's box
// placed by each of the two matrices in the current volume.
void AddPlacementToRedrawRect(const comms::cMat4& placed, const comms::cMat4& previous);

}  // namespace voxel
