#pragma once
// Region passes of the volume core: per-cell bodies of VolumeObject::
// RunCellPass that blend a weighted field into a cell, move material inside
// a capsule between two volumes, double a volume's resolution and build
// material from projected pictures, together with the values they read.
//
// The values are written on the main thread before a pass and only read by
// its workers; one pass of a kind runs at a time.

#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/volume.h"

namespace voxel {

// Value and blending weight of a weighted field at a lattice point.
struct FieldWeight {
    float value = 0;
    float weight = 0;
};

// What the region bodies read.
struct RegionPassParams {
    // BlendFieldIntoCell
    WeightedFieldFunction field = nullptr;
    int32_t operation = kDabUnion;  // 0 union, otherwise subtract
    int32_t mode = 0;               // the caller's blend mode, kept for its field
    comms::cVec3 centre{0, 0, 0};   // the caller's field centre
    DabBox box;
    // TransferCapsuleCell
    VolumeObject* source = nullptr;
    VolumeObject* destination = nullptr;
    comms::cVec3 p0{0, 0, 0};
    comms::cVec3 p1{0, 0, 0};
    float r0 = 0;
    float r1 = 0;
};
extern RegionPassParams RegionPass;

// Blends RegionPass.field into the cell's samples: a subtraction moves the
// samples towards min(v, 1 - u) by the weight, a union raises them to the
// weighted blend. The cell must exist with a block (pending fill allowed).
VoxelCell* BlendFieldIntoCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z);
// Inside RegionPass's capsule, material of the source cell beyond the
// capsule's shape moves into the same cell of the destination. Only cells
// with a block in both volumes change; returns null.
VoxelCell* TransferCapsuleCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z);

// ---- resolution doubling

// Per fine-sample parity class (px + 2 py + 4 pz): the coarse offsets within
// a squared fine distance below 12, each weighted 12 - d.
struct UpsampleClass {
    int32_t count = 0;
    int32_t entries[64][4] = {};  // dx, dy, dz, weight
};
extern UpsampleClass UpsampleKernel[8];
// Fills UpsampleKernel (dz outermost, dx innermost); the result never changes.
void BuildUpsampleKernel();

// ---- pictures projected into a volume

// A float picture with the matrix that takes a lattice point into picture
// space; picture space (x, y) reads the picture at (x + 0.5, 0.5 - y).
struct ProjectedPicture {
    const float* pixels = nullptr;  // width * height values, row by row
    int32_t width = 0;
    int32_t height = 0;
    comms::cMat4 matrix;
};
struct PictureSet {
    const ProjectedPicture* slots[3] = {nullptr, nullptr, nullptr};
    float softness = 0;  // 0 hard
};
extern PictureSet ProjectedPictures;

// Bilinear read at pixel coordinates (u width, v height); -1000000 when the
// integer part lies outside 0 .. width - 2 or 0 .. height - 2, or the
// picture is missing.
float SampleFloatImageBilinear(const float* image, int32_t width, int32_t height, float u, float v);
// 0 below, 1 above, a sine ramp between, over t in 0.5 +- pi / 4.
float SineStep(float t);

// ---- the screen-shape cut

// One cell of the cut volume.
struct ScreenCutCell {
    VoxelCell* cell = nullptr;
    int32_t x = 0, y = 0, z = 0;
};
struct ScreenCutParams {
    VolumeObject* volume = nullptr;    // V, the volume being cut
    VolumeObject* receiver = nullptr;  // W, receives the cut part, or null
    bool markCells = false;            // only mark the covered cells (0x40)
    bool markValue = false;
    bool applyToVolume = false;        // V loses the cut part
    float bias = 0;                    // 0 or 1
    float slope = 1;                   // S
    float fieldScale = 1;              // k
    bool referenceLimit = false;       // keep what the reference shape covers
    bool transfer = false;             // W gains what V loses
    int32_t transferDirection = 0;     // 0: W's gain taken from V; else V's loss given to W
    comms::cVec3 cellExtent{8, 8, 8};
    comms::cRect screenRect{0, 0, 0, 0};
    bool invert = false;               // cut outside the shape
    const ScreenCutCell* cells = nullptr;
    int32_t count = 0;
};
extern ScreenCutParams ScreenCut;
// The body of the cut's parallel loop for cell i of ScreenCut.cells.
void ScreenShapeCellPass(int i);

}  // namespace voxel
