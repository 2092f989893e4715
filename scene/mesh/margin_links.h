#pragma once
// Margin texels: every empty texel of a texel store within two texels of a
// covered one becomes a margin texel (kind 2) that takes its values from a
// covered texel, on its own side of the island border or, across a seam,
// from the texel on the other side together with the rotation between the
// two texels' tangent frames. The build runs MarginLinkJob over all 32 x 32
// blocks after rasterising the faces; the update pass fills the margin
// texels through the links.

#include <cstdint>
#include <functional>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace voxel {
class IntBoxIndex;
}

namespace scene {

class PaintScene;

// The map of a seam edge's UV side onto the UV side of its twin (positions
// as row vectors (u, v, 0, 1)), and the twin edge's corners.
struct SeamTransform {
    float Matrix[16];
    int32_t TwinA, TwinB;
};
static_assert(sizeof(SeamTransform) == 72);

// Keyed by a seam edge's two corners; edges without a twin have no entry.
// A margin pass reads it unless its inputs give TwinOfEdge (the build does,
// making each map on first use).
extern UniHash<UniKey2, SeamTransform> SeamTransformTable;

// What the build hands to every block of one margin pass; read only while
// the blocks run.
struct MarginLinkInputs {
    const int* OwnerMap = nullptr;  // Width x Height face indices, -1 where no face covers the centre
    int Width = 0, Height = 0;
    MicroVertexGrid* Grid = nullptr;
    const PaintScene* Scene = nullptr;  // the corners' UVs
    // The box index over the island border edges in texel space; its items
    // index BorderEdges.
    const voxel::IntBoxIndex* EdgeIndex = nullptr;
    const UniKey2* BorderEdges = nullptr;  // corner pairs
    int BorderEdgeCount = 0;
    UniHash<UniKey2, SeamTransform>* TwinEdges = &SeamTransformTable;
    // Where set, the map across border edge i (an index of BorderEdges) comes
    // from here in place of TwinEdges: false where the edge has none. It may
    // be called from every block at once.
    std::function<bool(int edge, SeamTransform& out)> TwinOfEdge;

    int BlocksPerRow() const { return (Width + 31) / 32; }
    int BlockCount() const { return BlocksPerRow() * ((Height + 31) / 32); }
};

// Links the empty texels of block `block` (column block mod BlocksPerRow,
// row block / BlocksPerRow). Blocks may run in parallel: each writes the
// states of its own texels and appends to link lists under their tiles' locks.
void MarginLinkJob(const MarginLinkInputs& in, int block);

// The rotation (row by row) from the build-time frame of the source texel
// into the frame of the own-side texel.
void TexelFrameRotation(float matrix[9], const TileCursor& source, const TileCursor& own);

// The affine map (row vectors) of the face's UV plane onto object space
// through corners A and B and the face corner C that spans the largest UV
// triangle with them: the UVs of A, B and C go to their positions, and UV's
// unit z to the unit normal of (A, B, C) times twice the UV triangle's area.
// False, with the identity, when no corner spans a triangle of positive area
// both in space and in UV.
bool FaceUVFrame(const PaintScene& scene, int face, int cornerA, int cornerB, comms::cMat4& matrix);
// The map of seam edge (a, b) of faceA onto its twin (twinA, twinB) of faceB:
// the frame of (a, b) times the inverse of the twin's frame. False, with
// `out` untouched, when either face gives no frame for its edge or the
// twin's frame has no inverse.
bool SeamEdgeTransform(const PaintScene& scene, int faceA, int a, int b, int faceB, int twinA, int twinB,
                       SeamTransform& out);

}  // namespace scene
