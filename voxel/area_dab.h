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
// The area outline and the area rectangle of the dab being applied.
extern paint::CurveBuffer AreaOutline, AreaRect;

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

// The screen-area transfer of one copy (voxel/screen_area_dab.cpp): the
// matter of the source under the stroke's screen area goes to the target
// (removed from the source with removeFromSource), cell by cell in
// parallel. Nothing when the picked point lies behind the camera or one
// pixel covers the camera's unit step there.
void ScreenAreaDab(VolumeObject& source, VolumeObject* target, float amount, bool removeFromSource, bool reverse);

// An empty layer placed like the branch's, right after it; its volume
// (null without a volume or parent). The current volume stays.
VolumeObject* CloneLayerSpace(VoxTreeBranch* branch);

// The surface-mode area dab: the surface under the stroke's screen area
// moves by the amount (volume units) once per symmetry copy, the direction
// from the camera position (world) to the pick point; the volume's change
// mark is set.
void SurfaceAreaDab(VolumeObject& volume, const comms::cVec3& camera, float amount);

// ---- services not built yet
// An area operation of the brush engine (code 19 transpose, 22 retopology
// guides) from the camera position; its result point (world).
comms::cVec3 RunAreaOperation(VolumeObject& volume, int code, const comms::cVec3& camera,
                              const comms::cMat4& working, int secondary, int flag);
// The surface-mode hole closing under the stroke's screen area, through
// the brush engine, with the volume's volume-to-world matrix.
void CloseSurfaceByScreenArea(VolumeObject& volume, const comms::cMat4& matrix);
// The voxel area dab at the point along the direction (volume space): both
// kept in AreaDabPoint and AreaDabDirection, then once per symmetry copy,
// with the outline prepared for the copy's placement while an area shape is
// drawn, the dab of that copy.
void ApplyAreaDab(VolumeObject& volume, const comms::cVec3& point, const comms::cVec3& direction);
extern comms::cVec3 AreaDabPoint, AreaDabDirection;
// The brush engine's area dab of one copy from the kept point and direction.
void ApplyAreaDabCopy(VolumeObject& volume, const comms::cMat4& copy);
// The volume's surface as a new polygon mesh (volume space).
comms::PolyMesh* ExportVolumeSurface(VolumeObject& volume);
// The mesh becomes the tool's merge object placed at the centre.
void SetMergeObject(comms::PolyMesh* mesh, const comms::cVec3& centre);

}  // namespace voxel
