#pragma once
// The render mesh of the faces of one coarse cell, with the state the cell
// update keeps for it, and the two vertex layouts of such meshes.

#include <cmath>
#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "comms/render/mesh.h"

namespace scene {

// The draw pass of a cell mesh: 0 shaded from the normal texture, 1 from
// the vertex normals, 2 with the tangent frame of a texel store.
enum CellMeshKind : int {
    kCellMeshNormalMap = 0,
    kCellMeshVertexNormals = 1,
    kCellMeshTangentFrame = 2,
};

// Vertex codes: where a mesh vertex comes from. -1 none (a vertex made by
// tessellation); otherwise bits 30-31 are the kind and the low bits the
// index: kind 3 an edge point (the node number of its CornerEdges entry),
// kind 2 the centre of that face, any other kind that corner.
constexpr uint32_t kFaceCentreCode = 0x80000000u;
constexpr uint32_t kEdgePointCode = 0xC0000000u;
constexpr uint32_t kVertexCodeIndexMask = 0x0FFFFFFFu;

struct CellDrawEntry : public comms::StaticMesh {
    CellDrawEntry() = default;
    // Frees the owned buffer, then the mesh.
    ~CellDrawEntry() override;

    uint8_t Built = 0;    // cleared to ask for a vertex refill
    uint8_t Changed = 0;  // set with it
    DynArray<int> VertexCodes;  // where each vertex comes from
    int RenderTarget = -1;      // render target of the cell's faces; -2 none
    int KeepV = 0;              // non-zero keeps texture v as stored
    void* Buffer = nullptr;     // owned, from ::operator new: the kept vertex copy
    int BufferBytes = 0;
    int Kind = kCellMeshNormalMap;  // CellMeshKind: the pass that draws it

    // The vertex memory for a refill: the mesh's own, or, after an upload
    // freed it, new memory that holds the vertices as last filled (from the
    // kept copy, zeros where there is none), so that a vertex the refill
    // does not write keeps its content. Null when the mesh has none.
    uint8_t* PrepareVertexMemory();
    // Keeps a copy of the vertex memory in Buffer while the mesh has vertex
    // codes (it can be refilled); frees it otherwise.
    void KeepVertexCopy();
};

// Vertex of the meshes of render targets without a texel store (the
// renderer's position, normal, texture-coordinate format).
struct PreviewVertex {
    comms::cVec3 Position;  // display units
    comms::cVec3 Normal;
    float U, V;
};
static_assert(sizeof(PreviewVertex) == 32);

// Vertex of the meshes of render targets with a texel store: position,
// texture coordinate and the packed normal, tangent and bitangent.
struct TangentFrameVertex {
    comms::cVec3 Position;  // display units
    float U, V;
    uint32_t N, T, B;
};
static_assert(sizeof(TangentFrameVertex) == 32);

// A direction packed into four bytes (x, y, z, 0), each component d as
// d * 127 + 128 rounded; components of a direction longer than 1 are held
// at 0 and 255 instead of spilling into their neighbours.
inline uint32_t PackDirection(const comms::cVec3& d) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        float c = d[i] * 127.0f + 128.0f;
        c = c < 0.0f ? 0.0f : (c > 255.0f ? 255.0f : c);
        out |= uint32_t(std::lrintf(c)) << (8 * i);
    }
    return out;
}

}  // namespace scene
