#pragma once
// The voxel tool's dab of a spline stroke and of a finished screen-area
// stroke (VoxelSculptTool::DoDab): the program-wide values it works with,
// the screen-area transfers between volumes, and the brush engine's area
// operations it calls.

#include <cstdint>

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}
namespace paint {
class CurveBuffer;
}

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// The parameters ScreenDabCallback reads, reset before each dab's branch.
struct ScreenDabParams {
    VolumeObject* target = nullptr;
    float amount = 0.0f;
    uint8_t removeFromSource = 1;
    uint8_t reverse = 0;
};
extern ScreenDabParams ScreenDab;

// The tool's pick point (world), working matrix and merge position; the
// point of the last area operation; the area's border-sharp flag and the
// carve flag of mode 10.
extern comms::cVec3 ToolPickPoint;
extern comms::cMat4 ToolWorkingMatrix;
extern comms::cVec3 MergePosition;
extern comms::cVec3 LastOperationPoint;
extern bool BorderSharp;
extern bool CarveFlag;
// The area outline and the area rectangle of the dab being applied. The
// outline is the buffer the shape mask reads, so that the dab's passes cut
// along the drawn area and not along its rectangle.
extern paint::CurveBuffer& AreaOutline;
extern paint::CurveBuffer AreaRect;

// The per-copy function of the screen-area transfers: the screen area of
// CurrentVolume goes to ScreenDab's target.
void ScreenDabCallback(const comms::cMat4& copy);
// The screen area of the volume copied (or moved, with removeFromSource)
// into a new layer placed like the volume's, or into a new volume of the same
// placement that no list holds; the target, or null when the volume has no
// branch. With a new layer the target becomes the current volume.
VolumeObject* CopyScreenAreaToVolume(VolumeObject* volume, bool intoNewLayer, bool removeFromSource);
// The screen area of the volume goes into its hidden space (forward) or
// comes back from it.
void TransferToHiddenSpace(VolumeObject* volume, bool forward);
// The screen area of the volume as a new polygon mesh (removed from the
// volume with removeFromSource); centre, when given, receives the centre of
// the mesh's box. Null when nothing was taken.
comms::PolyMesh* ExtractScreenAreaMesh(VolumeObject* volume, comms::cVec3* centre, bool removeFromSource);

// The screen-area transfer of one copy (voxel/tool/screen_area_dab.cpp): the
// matter of the source under the stroke's screen area goes to the target
// (removed from the source with removeFromSource), cell by cell in
// parallel. Nothing when the picked point lies behind the camera or one
// pixel covers the camera's unit step there.
void ScreenAreaDab(VolumeObject& source, VolumeObject* target, float amount, bool removeFromSource, bool reverse);

// An empty layer placed like the branch's, right after it; its volume
// (null without a volume or parent). The current volume stays.
VolumeObject* CloneLayerSpace(VoxTreeBranch* branch);

// The unit direction from the camera (world) through the point (world), the
// stroke's view direction when the two coincide.
comms::cVec3 ViewRayThrough(const comms::cVec3& point, const comms::cVec3& camera);

// The surface-mode area dab: the surface under the stroke's screen area
// moves by the amount (volume units) once per symmetry copy, the direction
// from the camera position (world) to the pick point; the volume's change
// mark is set.
void SurfaceAreaDab(VolumeObject& volume, const comms::cVec3& camera, float amount);

// An area operation of the brush engine (code 19 transpose, 22 retopology
// guides) from the camera position (voxel/brush/area_dab_copy.cpp): the stroke's
// screen area marks the surface it covers once per symmetry copy, with the
// secondary value as the combine (0 add, 1 subtract, 2 intersect); with the
// flag into the vertices' freeze weights (the guide marker), otherwise into
// the volume's merged mesh (the transpose selection). The result point
// (world): the selection's weighted centre, or the tool's pick point when
// the flag is set, nothing is selected or the code is another.
comms::cVec3 RunAreaOperation(VolumeObject& volume, int code, const comms::cVec3& camera,
                              const comms::cMat4& working, int secondary, int flag);
// The surface-mode hole closing under the stroke's screen area, through
// the brush engine: the matrix is kept for the screen-area field, then per
// symmetry copy the surface's holes where the field is above -5 are closed
// (VolumeObject::SubtractShapeFromSurface with the field), the field taking
// the volume through CurrentVolumeAlt's placement; the volume's change mark
// is set.
void CloseSurfaceByScreenArea(VolumeObject& volume, const comms::cMat4& matrix);
// The voxel area dab at the point along the direction (volume space, the
// direction a unit vector from the viewer into the scene): both kept in
// AreaDabPoint and AreaDabDirection and, in world space, in
// AreaDabWorldPoint and AreaDabWorldDirection, then once per symmetry copy,
// with the outline prepared for the copy's placement while an area shape is
// drawn, the dab of that copy.
void ApplyAreaDab(VolumeObject& volume, const comms::cVec3& point, const comms::cVec3& direction);
extern comms::cVec3 AreaDabPoint, AreaDabDirection;
extern comms::cVec3 AreaDabWorldPoint, AreaDabWorldDirection;
// The area dab of one copy: the matter under the stroke's screen area
// (AreaRect, else AreaOutline) within the pen radius of the kept point along
// the kept direction, both taken into the copy's space, is united with the
// volume (taken away while CarveFlag is set), bounded by the outline's plane
// while an area shape is drawn and the outline has a shape. Nothing without
// an area or when the point lies behind the camera.
void ApplyAreaDabCopy(VolumeObject& volume, const comms::cMat4& copy);
// ---- the merge object from a volume (voxel/data/voxel_export.cpp,
// voxel/layers/merge_files.cpp)
// The volume's surface as a new polygon mesh (volume space).
comms::PolyMesh* ExportVolumeSurface(VolumeObject& volume);
// The mesh becomes the tool's merge object placed at the centre.
void SetMergeObject(comms::PolyMesh* mesh, const comms::cVec3& centre);

}  // namespace voxel
