#pragma once
// Hand-made warps of a material or mask picture: a periodic grid of offsets
// over one tile of the picture that pen strokes push or relax, the picture
// resampled through it, and the undo record "DSTR" through which every grid
// edit, reset and undo step goes. Main thread only.
//
// "DSTR" record: u32 tag, u32 picture identity, u32 n, then n (du, dv) pairs
// of f32, row by row. A picture without a grid still gets its identity and
// n = 0 (12 bytes), so that the step that removed a grid can be redone.
// The tail after the identity (u32 n and the pairs) is also the body of a
// ".distortion" file.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"

namespace comms {
struct cViewParams;
}

class BinStream;

namespace scene {
class BasicUndoMaker;
}

namespace paint {

class PatternImage;

struct DistortionNode {
    float du = 0, dv = 0;
};
static_assert(sizeof(DistortionNode) == 8);

class DistortionGrid {
public:
    // N: the grid has N x N nodes over one tile of the picture.
    int Size = 0;
    // N x N offsets in pattern units (1 = one tile); node (i, j) is j x N + i.
    std::vector<DistortionNode> Nodes;
    // The nodes as they were when the current edit stroke began; empty when
    // no stroke has begun since it was last cleared.
    std::vector<DistortionNode> Backup;

    // A grid of size x size zero offsets.
    static DistortionGrid* MakeZero(int size);

    // The node's offset, both indices wrapped; (0, 0) for a grid without nodes.
    DistortionNode Node(int column, int row, bool fromBackup) const;
    // The periodic bilinear offset at (u, v).
    DistortionNode Sample(float u, float v) const;
    // Relaxes the nodes within radius window pixels of (x, y) towards the
    // average of their four neighbours (by SmoothDegree); placement maps window
    // pixels to pattern coordinates. A placement that cannot be inverted
    // changes nothing.
    void Smooth(float x, float y, float radius, const comms::cMat4& placement);
    // Moves the nodes around (x, y) by (du, dv), fully at the point and not at
    // all at the radius.
    void Push(float x, float y, float radius, float du, float dv, const comms::cMat4& placement);
    // Rebuilds the picture's DistortedPixels through the grid and its colour
    // correction; the picture's new ChangeStamp.
    int ApplyTo(PatternImage& picture) const;

private:
    template <class Visit>
    bool ForNodesInReach(float x, float y, float radius, const comms::cMat4& placement, Visit visit);
};

// The pattern panel's selector "PAINT_OR_DISTORT": 0 "PAINT_MTL", 1
// "DISTORT_GRID", 2 "RESET_GRID", 3 "STORE_GRID", 4 "RESTORE_GRID", 5
// "PaintOverTheImage".
extern int PaintOrDistortMode;
// The counter pen previews compare with to notice changes (-1 at start).
extern int PenChangeStamp;

// Rebuilds (with a grid) or drops the picture's distorted pixels; nothing
// while the mode is "DISTORT_GRID".
void RefreshDistortion(PatternImage& picture);
// Only in mode "PAINT_MTL": every picture of a material's four slots (null
// entries allowed) is rebuilt through the given picture's grid, or loses its
// distorted pixels when that picture has none.
void RefreshDistortionGroup(PatternImage& picture, PatternImage* const slots[4]);

// The record tail of a grid: u32 n and the nodes (n = 0 without a grid).
void WriteDistortion(BinStream& out, const DistortionGrid* grid);
// Pushes one "DSTR" undo step holding the picture's grid as it is now; the
// grid's Backup is cleared once its nodes are written.
void WriteDistortUndo(PatternImage& picture);
// Replaces the picture's grid with the one the stream holds (none for n = 0,
// a count above 2^24 or beyond the bytes left, which is logged) and advances
// PenChangeStamp.
void ReadDistortion(BinStream& in, PatternImage& picture);

// ---- ".distortion" files: a picture's grid with the two pattern placements,
// the picture's six colour adjustments and the view camera, so that a stored
// warp comes back where it was made. Little-endian:
//   "DST1": tag, mask placement (16 f32), material placement (16 f32), hue
//           shift, saturation, value, brightness, contrast, gamma (6 f32), the
//           camera (96 bytes), u32 node count C, C (du, dv) pairs: 256 + 8 C.
//   "DSTR" (older, read only): the same without the six adjustments.
constexpr uint32_t kDistortionFileTag = 0x44535431u;  // "DST1"
constexpr uint32_t kOldDistortionFileTag = 0x44535452u;  // "DSTR"
constexpr int kCameraStateBytes = 96;
// The camera's parameters as the file holds them (eye, orientation, view
// rectangle, far flag, field of view, near, far, aspect, clip plane flag and
// plane, orthographic flag, scale and depth), and back; false, the camera
// untouched, for values that are not finite.
void CameraToState(const comms::cViewParams& camera, uint8_t out[kCameraStateBytes]);
bool CameraFromState(const uint8_t in[kCameraStateBytes], comms::cViewParams& camera);
// Writes "DST1" for the picture; clears the grid's Backup. False when the
// file could not be written (the old file stays).
bool WriteDistortionFile(PatternImage& picture, const char* path);
// Reads either version into the picture, the two placements and the view
// camera. The whole file is checked first: another tag, a short file, a
// count above 2^24 or values that are not finite change nothing (false).
bool ReadDistortionFile(PatternImage& picture, const char* path);

// The maker of the "DSTR" steps.
scene::BasicUndoMaker* NewDistortUndo();

}  // namespace paint
