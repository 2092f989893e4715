#pragma once
// Raster operations that turn a triangle given in texture space into
// per-texel geometry by barycentric interpolation of per-corner vectors:
//
// - RasterTBN writes, for every texel of a texel store that a face covers, a
//   FrameRecord: an orthonormal tangent frame, a normal perturbed by the
//   paint or the normal-map layers, and the object-space position.
// - TriRast3D fills a plain width x height array of TexelGeometry records.

#include <cstdint>

#include "comms/core/math.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/raster_op.h"

namespace scene {

// The tangent frame of one texel; 256 to a tile in the tile's texel order, in
// two independent sets (FrameRecords for mode 0, FrameRecords2 for the
// shading modes). A record whose mapped normal is zero is not written yet.
struct FrameRecord {
    float Tangent[3];
    float Bitangent[3];
    float Normal[3];
    float MappedNormal[3];  // the shading normal in object space
    float Position[3];
    int32_t FaceStamp;  // mode 0: the face that wrote the record
    // Bits 0-30: the layer (mode 0) or frame stamp (shading modes) of the
    // last computation; bit 31 belongs to the readers.
    int32_t Stamp;
    int32_t Flags;  // the readers' word (they set and test bit 0)

    bool IsWritten() const { return MappedNormal[0] != 0.0f || MappedNormal[1] != 0.0f || MappedNormal[2] != 0.0f; }
};
static_assert(sizeof(FrameRecord) == 72);

// The tile's set of the mode, 256 zeroed records made on first use.
FrameRecord* TileFrameRecords(MicroVertexTile& tile, int mode);

class RasterTBN : public RasterOp {
public:
    RasterTBN() = default;
    ~RasterTBN() = default;

    // Moves the cursor to the texel (creating its tile), then computes and
    // stores its record unless it is up to date: in the shading modes when
    // its stamp equals FrameRecordStamp, in mode 0 when it was written for
    // the same face and layer.
    void OnPixel(int x, int y, float z, float b1, float b2) override;

    MicroVertexGrid* grid = nullptr;
    comms::cVec3 tangent0, tangent1, tangent2;
    comms::cVec3 bitangent0, bitangent1, bitangent2;
    comms::cVec3 normal0, normal1, normal2;
    comms::cVec3 position0, position1, position2;  // object space
    TileCursor cursor;
    int layerStamp = 0;
    int faceStamp = 0;
    int mode = 0;  // 0 the frame records, otherwise the shading frame records
};

// base + perB1 b1 + perB2 b2.
struct AttributePlane {
    comms::cVec3 base, perB1, perB2;
};

// One pixel of a TriRast3D array.
struct TexelGeometry {
    float Attribute0[3];
    float Attribute1[3];  // normalised
    float Attribute2[3];
    float Attribute3[3];
    int32_t FaceIndex;  // -1 where no triangle covered the pixel
};
static_assert(sizeof(TexelGeometry) == 52);

class TriRast3D : public RasterOp {
public:
    // Writes the four planes at (b1, b2) and faceIndex into the record of
    // (x, y); pixels outside the array are ignored, and a later triangle
    // overwrites an earlier one.
    void OnPixel(int x, int y, float z, float b1, float b2) override;

    AttributePlane attribute0, attribute1, attribute2, attribute3;
    int faceIndex = -1;
    TexelGeometry* records = nullptr;  // width x height, row by row; the caller's
    int width = 0, height = 0;
};

}  // namespace scene
