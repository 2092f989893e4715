#pragma once
// The voxel room's per-frame step: surfaces refreshed, the current volume
// drawn with its cursor marker, and an undo step committed for edits that
// have finished.

#include "comms/core/geometry.h"

namespace voxel {

// With no volume the frame step adds an empty first volume (on at start:
// the voxel room always has a current volume), and requests a redraw then.
extern bool AutoFirstVolume;
extern bool RedrawOnStart;
// Set when the view should frame the current volume; the frame step fills
// VoxelFramingBox (when the box is not empty) and clears it.
extern bool ViewFramingRequested;
extern comms::cBounds VoxelFramingBox;
// Milliseconds of the last surface refresh that took longer than 5.
extern float LastSlowRefreshMs;
// A redraw of the view was asked for.
extern bool VoxelRedrawRequested;

// The twelve steps, once per frame while the voxel room is drawn, and on
// demand before operations that need up-to-date surfaces.
void VoxelFrameStep();

// The render state of the volume passes: depth test and write (less or
// equal), opaque blending, back faces culled. Made on first use.
void SetVolumeRenderState();
// Puts back the frame's blend, depth and culling states after the volumes.
void RestoreFrameRenderState();

class VolumeObject;
// The background rebuild of the samples of this volume is at work.
bool BackgroundRebuildRuns(const VolumeObject* volume);
// Before a cell of the volume is created or backed up for an edit: a
// background rebuild at work on the volume is called off and its stage
// finished, so that the edit and the job never touch the cells together.
void HoldBackgroundRebuild(const VolumeObject* volume);

}  // namespace voxel
