#pragma once
// The voxel tool's release of the primary button and its key commands
// (VoxelSculptTool::OnLeftButtonUp and OnKeyDown), and the state of the
// modes they finish.

#include <cstdint>
#include <string>

#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class CurveSet;
class VolumeObject;

// The move of mode 17 in progress: its start and end point, its unit
// direction (world) and the offset moved so far.
struct VoxelMoveState {
    bool inProgress = false;
    bool surfaceRefreshSuspended = false;
    comms::cVec3 start{0, 0, 0}, end{0, 0, 0};
    comms::cVec3 direction{0, 0, 1};
    comms::cVec3 offset{0, 0, 0};
};
extern VoxelMoveState MoveState;

// The transpose pick of mode 16: phase 0 idle, 1 picking, 2 picked.
struct TransposePick {
    int phase = 0;
    comms::cVec3 start{0, 0, 0}, end{0, 0, 0};
    bool undoFlag = false;
    bool hadSelection = false;
    int generation = 0;
    comms::cVec3 pivot{0, 0, 0};
    comms::cVec3 cameraForward{0, 0, 1}, cameraUp{0, 1, 0};
};
extern TransposePick Transpose;
// The pick's first point placed at the point (world); the second starts
// there. FollowTransposePick moves the second to where the pointer's ray
// meets the plane through the first point facing the camera.
void StartTransposePick(const comms::cVec3& point);
void FollowTransposePick();

// The curve sub-tools of mode 33 armed by E, Q, R and W (one at a time).
struct CurveKeyFlags {
    bool e = false, q = false, r = false, w = false;
};
extern CurveKeyFlags CurveKeys;

// The Q join on release: when the current curve has exactly two knots and
// its second is the set's last point, that knot takes the point under the
// cursor (the set's hover point; not the last point itself), the curve is
// marked changed and the last point deleted. True when it joined.
bool JoinCurveOntoHoverPoint(CurveSet& set);

// The distance typed for a move of mode 17 (Space): the text entry at the
// cursor shows the current distance times the unit factor; a confirmed
// number moves the end point. False when the factor is 0, the entry was
// cancelled or its text is not a number.
bool EnterMoveDistance();
// The unit factor of typed distances: display-unit scale times unit factor
// over the scene scale; 0 when the scene scale is 0.
float TypedDistanceFactor();
// A typed text as a finite number; false for anything else.
bool ParseTypedNumber(const char* text, float& out);

// The merge of mode 31 by Enter: the merge object into the current volume
// (as a new instance, as a skin, or a plain merge), then the scene scale
// question "KEEP_SCALE_QUESTION", asked once until the tool releases its
// work and only while the scene scale has its default.
void MergeOnEnter();
// Merges the object as a skin once per symmetry copy (the identity first,
// then one mirror about the symmetry centre per active axis combination),
// the object's points put back after each copy.
void MergeSkinWithSymmetry(VolumeObject* volume, comms::PolyMesh* object, const comms::cMat4& transform, int kind,
                           float inner, float outer);

// The slices of Ctrl+Shift+F7: ten images "VoxLayers%d.bmp" of the volume
// around the height y, and "VoxLayers.txt" with the five levels below it,
// under the folder; the text goes through a temporary file moved into
// place. False when the text could not be written.
bool WriteVoxelLayerSlices(VolumeObject& volume, int y, const char* folder);

// ---- the keys' volume services

// Mode 25's Enter on the volume: FillToPlane with the plane through the
// gizmo's pivot, its normal the gizmo's axis (both in volume space),
// "BareliefCoef" and "ExtrudeFreeEdges" as the keep-all switch. A cached
// proxy or a volume without surface is left as it was, with a log line.
void ApplyBasRelief(VolumeObject& volume);
// The current volume filled from the sketch planes
// (VolumeObject::BuildFromSketches); nothing without a current volume.
void BuildVolumeFromSketch(int preSmoothSteps, float softness);
// The curves built into the volume.
void BuildCurvesIntoVolume(CurveSet& set, VolumeObject& volume, bool text, bool inverted);
// The volume's memory report: the figures of its cells, meshes, tables and
// pools, estimated with fixed sizes per item (an allocation header of 16
// bytes, a cell header of 28, a sample block of 1458, a cell mesh record of
// 100, a vertex of 28, an index of 2, a block-mesh entry of 60 and 164 more
// when it holds a render mesh), and the histograms of the surface cells'
// vertex and triangle counts (256 and more count as "above"). It only reads.
struct VolumeMemoryFigures {
    int cells = 0, emptyCells = 0, surfaceCells = 0, filledCells = 0;
    int64_t emptyBytes = 0, surfaceBytes = 0, filledBytes = 0;
    int64_t vertexBytes = 0, indexBytes = 0, octreeBytes = 0, extraBytes = 0;
    int64_t vpoolBytes = 0, cpoolBytes = 0, apoolBytes = 0;
    int vertexHistogram[256] = {}, triangleHistogram[256] = {};
    int aboveVertices = 0, aboveTriangles = 0;
};
VolumeMemoryFigures MeasureVolumeMemory(VolumeObject& volume);
// The report's text (figures in millions of bytes, two decimals), and the
// text of one histogram (lines 1..255 and "Above").
std::string VolumeMemoryReportText(const VolumeMemoryFigures& figures);
std::string VolumeMemoryHistogramText(const char* title, const int (&counts)[256], int above);
// Ctrl+M: the report and both histograms into the log.
void WriteVolumeMemoryReport(VolumeObject& volume);
// The horizontal slice of the volume at lattice height y as a 1024 x 1024
// grey picture centred on the volume's origin (the file kind by the
// extension); false when it could not be written.
bool SaveVolumeSlice(VolumeObject& volume, int y, const char* path);
// The merge object as a new instance of the current branch, and the skin
// merge of one symmetry copy.
void MergeAsNewInstance();
void MergeSkin(VolumeObject* volume, comms::PolyMesh* object, const comms::cMat4& transform, int kind, float inner,
               float outer);
// The merge object and its transform (the box handle's matrix).
comms::PolyMesh* CurrentMergeObject();

}  // namespace voxel
