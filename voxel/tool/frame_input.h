#pragma once
// The voxel tool's per-frame input: the values one frame leaves for the next
// and the parts of VoxelSculptTool::ProcessInput that other code calls.

#include <cstdint>
#include <string>

#include "comms/core/math.h"
#include "voxel/settings/extension.h"
#include "voxel/brush/stroke_dabs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {
class BrushDabList;
}

namespace voxel {

// The tool's cursor samples: the frame step's dabs while no dab list is
// built.
paint::BrushDabList& CursorSamples();

class DabOperations;
class VolumeObject;

// What one frame of the voxel tool leaves for the next. The pointer and
// button values take the current value on their first use; the matrices
// start as the identity.
struct VoxelFrameMemory {
    bool started = false;
    bool leftAtLastList = false;   // the left button when the last dab list was built
    // The held left button began with a press the 3D view took, and the
    // view's press count when last looked at.
    bool heldFromView = false;
    uint32_t viewPressesSeen = 0;
    float pointer[2] = {0, 0};     // the pointer of the previous frame
    comms::cMat4 previousWorking;  // the working matrix of the previous frame
    comms::cMat4 lastApplied;      // the gizmo matrix last applied to the surface
    comms::cMat4 poseApplied;      // the pose gizmo's total matrix last applied (world)
    StrokeDab carried;             // the last dab of the previous frame
    bool carriedValid = false;
    int seenMode = -1;             // the mode seen in the previous frame
    bool strokeContinued = false;  // the left button at the end of the last dab work
    comms::cVec3 lastHitPoint{0, 0, 0};  // the current volume's last hit point (volume space)
    comms::cVec3 previousHitWorld{0, 0, 0};  // the pick of the previous frame (world)
    bool moveTakenAtRelease = false;  // the release took the move to where it came up

    VoxelFrameMemory();
};
extern VoxelFrameMemory FrameMemory;
// The left button is held for a stroke of the view: pressed in the view
// (not on a panel and dragged in), while the view's stroke runs, or held
// by the program itself (a replayed stroke).
bool LeftHeldForViewStroke();
// The move of a voxel volume whose release came in the same frame as its last
// moves (a slow frame takes all input since the last one at once): its dab
// from the stroke's start to the point of the drag plane under the release,
// which the last frame did not reach, before the release writes the move
// into the volume. False, with nothing done, when the last frame took the
// pointer where the button came up or no move of the view's stroke runs.
bool TakeMoveToRelease(VoxelSculptTool& tool);

// The brush operations the frame hands its dabs to: the engine's unless a
// test replaced them.
extern DabOperations* FrameDabOperations;

// The frame's dab list of the last ProcessInput (volume space), for the
// tests and the drawing of the stroke.
extern StrokeDabList FrameDabs;

// The current volume has an entry of VisibleInstances that the tool may act
// on: a branch that is neither an instance nor a ghost (a ghost counts while
// "GhostVolumes" allows actions).
bool CurrentVolumeTakesStrokes();
// The current volume is hidden: moves CurrentVolume to the next volume of
// the volume list that an entry of VisibleInstances shows, else to the
// nearest such volume before it. True when it moved.
bool MoveOffHiddenVolume();

// The brush point of the stroke of modes 5 to 7: the first record of the
// tool's cursor samples when there is one, else the hit point (world).
comms::cVec3 StrokeAnchorPoint(const comms::cVec3& hitPoint);
// The direction the Rasp file works along (world, unit): the pick plane's
// direction, or towards the eye while none has been picked.
comms::cVec3 RaspDirection();

// The ghost branch lets the tool act ("GhostVolumes" bit 0), or is no ghost.
bool GhostTakesActions(const VoxTreeBranch* branch);
// The position of the current camera (world), the origin without one.
comms::cVec3 ViewCameraPosition();
// Runs fn on each target volume of a command: with "ThroughAllVolumes" the
// volume of every visible instance whose branch takes actions (instances
// left out with skipInstances), else the current volume while a layer-tree
// branch holds it. Each is CurrentVolume and CurrentVolumeAlt for its call;
// both are put back after.
template <class F>
void ForEachTargetVolume(F&& fn, bool skipInstances = false) {
    VolumeObject* keep = CurrentVolume;
    VolumeObject* keepAlt = CurrentVolumeAlt;
    if (ThroughAllVolumes) {
        for (int i = 0; i < VisibleInstances.Count(); ++i) {
            const VolumeInstance& e = VisibleInstances[i];
            if (!e.volume || !GhostTakesActions(e.branch) || (skipInstances && e.branch->Instance)) continue;
            CurrentVolume = CurrentVolumeAlt = e.volume;
            fn(*e.volume);
        }
    } else if (CurrentVolume && CurrentVoxTreeBranch()) {
        fn(*CurrentVolume);
    }
    CurrentVolume = keep;
    CurrentVolumeAlt = keepAlt;
}

// The dabs-blocked byte is the cursor pick's currentNotShown
// (voxel/data/cursor_point.h): while set no stroke starts or continues and DoDab
// does nothing.
// The flag of the brush operations that mode 54 guides the retopology; it
// is also the binary mask switch of the cell-mesh mask values
// (CellVertex::SetMaskValue). Set by the frame step while the tool is
// active in mode 54, cleared when the tool is deactivated.
extern bool RetopoGuideDabs;

// Model files a command hands the frame: the mesh of the selected curve,
// and a model to place for merging (its box handle pivot command 11 writes
// an undo step). Taken and cleared by the next frame.
extern std::string CurveMeshPathFromCommand, MergeModelPathFromCommand;
// The frame's browser results: a model picked in the curve-mesh browser (or
// set by a command) becomes the mesh of the selected curve of the mode's
// curve set and of the spare curves, after an undo step; one picked in the
// model browser, or set by a command, is loaded as the merge object. The
// model clicked in the "Splines" dock counts as picked in the curve-mesh
// browser, the one clicked in the "Models" dock as picked in the model
// browser (outside the primitives mode); both libraries' picks are emptied.
void TakeBrowserResults(VoxelSculptTool& tool);

}  // namespace voxel
