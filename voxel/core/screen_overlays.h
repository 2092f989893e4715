#pragma once
// Screen-space facts about volume data and the voxel views' own overlays:
// cells whose meshes meet the selection rectangle, screen rectangles of
// boxes, the measuring ruler, the plane marker, the centred capture frame,
// and the debug scratch lists any voxel routine may add to from any thread.
// Projection is WorldToScreenClipped through the current view.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"

namespace comms {
class cImage;
}

namespace voxel {

class VolumeObject;

// The selection rectangle of the selection tools (x, y, width, height).
extern comms::cRect VoxelSelectionRect;
// The turntable capture's frame size (840 x 585 at start).
extern int CaptureFrameWidth, CaptureFrameHeight;

// Appends {cell, x, y, z} of every live cell of the volume whose mesh has
// vertices and whose projected mesh bounds meet VoxelSelectionRect; the
// caller installs a view projection that includes the volume's placement.
// Runs on the task pool; the order of the appends is not defined.
void CollectCellsInSelection(DynArray<CellSetEntry>& collector, VolumeObject* volume, const comms::cMat4& transform);
// The body for slot i of the pass volume's cell table.
void CollectVisibleCell(int slot);

// Floor of the smallest projected x and y of the eight corners, and
// floor(largest - smallest + 2) for width and height.
comms::cRect BoxScreenRect(const VolumeBox& box);
// The same with every corner taken through m first.
comms::cRect TransformedBoxScreenRect(const VolumeBox& box, const comms::cMat4& m);

struct RulerRecord {
    comms::cVec3 first, second;
    uint32_t lineColour;
    uint32_t tickColour;
    uint8_t depthTest;
};

// The ruler's ticks: their number and spacing (in measured units) for the
// current view and scene scale; 0 ticks when the ruler has no length, the
// scale is not positive or the figures stop being finite.
int RulerTicks(const RulerRecord& ruler, float& step);
// Draws the line with a tick every power-of-ten unit, about 4 pixels to each
// side.
void DrawRuler(const RulerRecord& ruler);

struct PlaneMarker {
    comms::cVec3 position;
    comms::cVec3 normal;
    float halfSize;
    uint8_t markOnly;  // only the redraw rectangle is widened
};
void DrawPlaneMarker(const PlaneMarker& marker);

// The capture frame's outline centred in the viewport.
void DrawCentredFrame();

// Crops a 4-byte-a-pixel image to w x h about its centre (each size kept to
// the image's own); other formats are refused with a log line.
void CropImageCentred(comms::cImage& image, int width, int height);

// Draws the voxel tool's curve meshes with the shader, once per symmetry copy
// of the current volume.
void DrawSymmetryCopies(int shader);

// ---- scratch lists of the debug overlay (freed by FreeVoxelTempBuffers)

struct ScratchBox {
    int32_t min[3];
    int32_t max[3];
};
extern DynArray<comms::cVec3> ScratchPoints;
extern DynArray<uint32_t> ScratchPointColours;
extern DynArray<ScratchBox> ScratchBoxes;
extern DynArray<uint32_t> ScratchBoxColours;
extern DynArray<comms::cVec3> ScratchSegments;  // two points a segment
extern DynArray<uint32_t> ScratchSegmentColours;  // two colours a segment

// Safe from any thread (ScratchListLock).
void AppendPointToScratchList(const comms::cVec3& p, uint32_t colour);
void AppendBoxToScratchList(const ScratchBox& box, uint32_t colour);
void AppendToScratchList(const comms::cVec3& a, const comms::cVec3& b, uint32_t colourA, uint32_t colourB);
// Frees the scratch lists.
void FreeVoxelTempBuffers();

}  // namespace voxel
