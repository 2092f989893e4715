#pragma once
// Drawing the retopology and UV mesh in the 3D view: the render chunks of its
// faces (rebuilt only when the mesh or its display settings changed), the
// wire mesh of its edges, the mirrored copies, and the overlays of clusters,
// hover, selections, seams and the UV path. ClusteredMesh::Draw is the entry.

#include <cstdint>

#include "comms/core/math.h"

namespace retopo {

class ClusteredMesh;

#pragma pack(push, 1)
// A face vertex of the chunks: position, texture coordinate, the face colour
// and the packed face normal (n * 127 + 128 per byte, then 128). Colours are
// kept in the renderer's byte order R, G, B, A.
struct FaceDrawVertex {
    float Pos[3];
    float Tex[2];
    uint8_t Colour[4];
    uint8_t Normal[4];
};
// An end of a wire edge: position and colour.
struct WireDrawVertex {
    float Pos[3];
    uint8_t Colour[4];
};
#pragma pack(pop)
static_assert(sizeof(FaceDrawVertex) == 28);
static_assert(sizeof(WireDrawVertex) == 16);

// A chunk takes faces until its vertex estimate passes this; a face that
// would carry it past the 16-bit index range starts the next chunk.
constexpr int kChunkVertexEstimate = 65000;
constexpr int kChunkVertexLimit = 65535;

// 0xAARRGGBB into the bytes R, G, B, A.
void PackDrawColour(uint32_t argb, uint8_t out[4]);
void PackFaceNormal(const comms::cVec3& n, uint8_t out[4]);
// The face alpha of the retopology mesh: faces of the current group, of
// another group, and of another UV set.
uint8_t RetopoFaceAlpha(float opacity, bool currentGroup, bool foreign);
// The colour of the cluster palette for a face of chart id c (-1 grey), with
// red and blue exchanged as the faces show it.
uint32_t FaceClusterColour(int cluster);

// The shaders and checker textures the drawing keeps are asked for again
// at the next draw (after the renderer was replaced).
void ResetMeshDrawState();

}  // namespace retopo
