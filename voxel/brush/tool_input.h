#pragma once
// Small services of the voxel tool's input handling: modifier and stop-key
// tests, the merge of the extensions into a mode list, the layer-tree
// branch naming and refresh, and small helpers of the voxel room.

#include <cstdint>

#include "comms/core/math.h"

class Enumerator;

namespace paint {
class DabArray;
}
namespace ui {
class OneHotKey;
class TextWidget;
}

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// None of Alt, Ctrl and Shift is held.
bool NoModifierKeysDown();
// Enter (code 13) is held and none of Alt, Ctrl and Shift.
bool EnterPressedAlone();
// Refreshes the input state; true when key index 0 or 50 is held.
bool PollStopKeys();
// 0 without Ctrl, 2 with Ctrl and Shift, 1 with Ctrl alone.
int ModifierState();

// Rewrites a mode list: after the entry whose id is an extension's anchor
// the extension is inserted (its mode id, its caption or else its name). The
// anchor is its voxel list position when it belongs in the voxel list and
// voxelList is set, its surface list position (which wins) when it belongs
// in the surface list and surfaceList is set. Skipped: extensions whose
// uncached-surface answer equals kindFlag, beta tools unless "ShowBetaTools"
// is on, and extensions attached to the current mode.
void MergeExtensionsIntoList(Enumerator& list, bool voxelList, bool surfaceList, bool kindFlag);

// A new branch named after the branch (ownName) or its parent: the source
// name cut before the first occurrence of base, then base and a three-digit
// counter, the first such name the layer tree does not carry. The caller
// inserts the branch.
VoxTreeBranch* NewBranchWithUniqueName(VoxTreeBranch* branch, bool ownName, const char* base);
// The subtree's branches take their volumes' transforms (instances keep
// theirs), cache flags and cache names; a branch without volume gets the
// identity.
void RefreshBranchesFromVolumes(VoxTreeBranch* branch);
// The rename callback of a layer-tree row: asks for a new name in a text box
// at the centre of the view, starting from the row's text; a confirmed text
// becomes the branch's name and the row's text. Nothing without a branch.
// Always false.
bool TreeItemRenameCallback(ui::TextWidget* item, VoxTreeBranch* target);

// The voxel brushes' locked plane (a, b, c, d), taken anew by each stroke.
extern float LockedBrushPlane[4];

// One entry of the sphere-shaped neighbour kernels.
struct SphereStencilEntry {
    int8_t x, y, z, weight;
};
// The eight kernels by parity (index 4 pz + 2 py + px), filled once.
extern SphereStencilEntry SphereStencils[8][512];
extern int SphereStencilCounts[8];
void BuildSphereStencils();

// (truncate(x) - 2, truncate(y) - 2, 5, 5).
void PixelRectAround(float x, float y, int out[4]);
// A 16-bit hash of a position at the resolution d.
int32_t PositionHash16(float x, float y, float z, float d);

// ---- dabs of a stroke

// The dab list that SnapDabToSurface works on, published by the stroke dab
// sampler for the duration of its snapping pass.
extern paint::DabArray* PublishedSnapDabs;
// Moves dab i of the published list onto the surface seen along the view:
// a hit within a fifth of the radius of the centre takes the centre there,
// a farther one is checked again along the dab's own normal; a dab that
// finds no surface gets radius 0 (the sampler drops it). Each call touches
// only its own record, so the sampler runs them on workers.
void SnapDabToSurface(int i);

// While the key with code 81 is held: the edges of every triangle of the
// list (three points each) as red lines over everything.
void DrawDebugTriangles(const comms::cVec3* points, int triangleCount);
// The render lights' drag state is reset and, while the list of extra lights
// is empty, one light with its defaults is added.
void EnsureDefaultExtraLight();

// ---- predicates of the tool's large operations

// An extension answering 2 (secondary) or 1 (primary) to its dab question,
// else modes 5 and 6 (secondary) or 7 (primary) where the GPU path will not
// take the dab.
bool IsSecondaryDabActive();
bool IsPrimaryDabActive();
// The extension's surface answer, else a surface tool or modes 5 to 7.
bool IsSurfaceOrDabModeActive();
bool IsMode34To37();
bool IsMode33To35();
// "cmExtrudeMode", "cmMoveMode", "cmRotateMode" and "cmScaleMode" off.
void ClearTransformModes();
// Empties the linked-cell table of every volume of the volume list.
void ClearVolumeSideTables();
// The volume's box in volume units (its cell meshes' boxes, else the centres
// of its cells with empty meshes) becomes the paint scene's box; a volume
// without meshed cells leaves it as it was.
void UpdateSceneBoxFromVolume(VolumeObject* volume);

// The drag from the previous to the current pointer position (as
// app::GetCursorPos2D gives them)
// held to the axis or plane the held keys X, Y and Z choose, through origin;
// the zero vector where the constraint cannot be met.
comms::cVec3 AxisConstrainedDrag(const comms::cVec3& origin, const float previousMouse[2],
                                 const float currentMouse[2]);
// The same with the held keys given as bits (X 1, Y 2, Z 4).
comms::cVec3 AxisConstrainedDragFor(int keys, const comms::cVec3& origin, const float previousMouse[2],
                                    const float currentMouse[2]);

// A hot key (a key code with its Ctrl, Shift and Alt flags) is down: its key
// and exactly those modifiers. A code outside 0..254 is never down.
bool IsHotKeyDown(int code, bool ctrl, bool shift, bool alt);
// The same for a hot-key record ("Code", "Ctrl", "Shift", "Alt"); false
// without one.
bool IsHotKeyDown(const ui::OneHotKey* hotkey);

// The current volume has something to keep: a second volume, a cell with
// matter inside or a meshed cell.
bool HasVoxelContent();
// No paint geometry and no volume with a cell-mesh triangle: the file-open
// command may replace the scene without asking.
bool IsSceneEmpty();

}  // namespace voxel
