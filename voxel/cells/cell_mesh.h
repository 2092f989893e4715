#pragma once
// The per-cell surface mesh of a volume, its vertex record and its colour
// layers. A CellMesh is one element of its volume's mesh pool; every array is
// a counted block {count, capacity, elements}, null while empty.
//
// Colour layers: every paint layer that touched the cell has one entry, plus
// the result entry (key -1, always first) that holds the composited look and
// the base entry (key 0). After GetLayer or FindLayer hands an entry out, its
// Colors hold one value per vertex, and its Specular and Emissive too unless
// they are empty; the append-vertex operations add one value to every
// non-empty array of every entry. None of them takes a lock: one mesh is
// worked on by one thread at a time.

#include <cstdint>
#include <vector>

#include "ClassEngine/dynarray.h"

namespace comms {
class BaseMesh;
}

namespace voxel {

class VolumeObject;
struct CellTriSet;
struct VoxelCell;

// Axis-aligned box in volume space: minimum x, y, z, then maximum x, y, z.
struct VolumeBox {
    float min[3];
    float max[3];

    // Minimum 100000, maximum -100000 on every axis.
    static VolumeBox Empty() { return {{100000, 100000, 100000}, {-100000, -100000, -100000}}; }
    // Non-empty when maximum x minus minimum x is 0 or more.
    bool NonEmpty() const { return max[0] - min[0] >= 0; }
    void Grow(const VolumeBox& b) {
        for (int i = 0; i < 3; ++i) {
            if (b.min[i] < min[i]) min[i] = b.min[i];
            if (b.max[i] > max[i]) max[i] = b.max[i];
        }
    }
    void Grow(const float* p) {
        for (int i = 0; i < 3; ++i) {
            if (p[i] < min[i]) min[i] = p[i];
            if (p[i] > max[i]) max[i] = p[i];
        }
    }
};
static_assert(sizeof(VolumeBox) == 24);

// Lattice edges of a cell: i + 9*j + 81*k + 729*axis names the edge from
// local lattice point (i, j, k) (0..8) along axis 0, 1 or 2.
constexpr int kEdgeCodeCount = 2187;
// Edge code of a vertex on no lattice edge; 0xFFFE means the same.
constexpr uint16_t kNoLatticeEdge = 0xFFFF;
constexpr uint16_t kNoLatticeEdge2 = 0xFFFE;
// A code of 2187 or more (from a damaged file) counts as no lattice edge.
inline bool OnLatticeEdge(uint16_t code) { return code < kEdgeCodeCount; }

// Bit 31 of a vertex id: the vertex lies on a lattice edge, and every copy of
// it in the neighbouring cells carries the same value.
constexpr uint32_t kLatticeEdgeIdBit = 0x80000000u;
constexpr uint32_t kVertexIdMask = 0x7FFFFFFFu;

// Grey of the result and base entries (0xAARRGGBB).
constexpr uint32_t kLayerGrey = 0xFF808080u;

struct CellVertex {
    float position[3];  // volume space, one unit one voxel
    // Surface normal; between operations its length is 1 + freeze / 65535.
    float normal[3];
    uint16_t edgeCode;  // see kEdgeCodeCount; kNoLatticeEdge for none
    uint16_t freeze;    // 0 free .. 65535 frozen; 1 hides the vertex

    // Stores a mask value: outside the binary mask mode (paint::HideMaskMode
    // set, or the voxel tool in mode 54: RetopoGuideDabs) a requested 1 is
    // taken as 0 and a hidden vertex stays hidden; in it, a value that
    // differs from the mask hides (1 or more) or frees (0) the vertex.
    void SetMaskValue(int value);
};
static_assert(sizeof(CellVertex) == 28);

// The per-vertex accumulator of a surface stroke: a 3-vector target or
// displacement and a scalar weight, kept from dab to dab.
struct CellVertexAccumulator {
    float value[4];
};
static_assert(sizeof(CellVertexAccumulator) == 16);

struct CellMesh;

// One paint layer's values per vertex of a cell mesh. Colours are packed
// paint colours: blue in byte 0, green, red, alpha in byte 3.
struct CellMeshLayer {
    int32_t Key;                     // paint layer key; -1 the result entry, 0 the base entry
    PtrDynArray<uint32_t> Colors;    // packed colour per vertex
    PtrDynArray<uint32_t> Specular;  // per vertex, may be empty
    PtrDynArray<uint8_t> Emissive;   // per vertex, may be empty

    // Grey for the result and base entries, transparent black for the others.
    uint32_t DefaultColour() const { return Key <= 0 ? kLayerGrey : 0u; }
    void FreeArrays() {
        Colors.Free();
        Specular.Free();
        Emissive.Free();
    }
    // Colors dropped beyond or padded with the default colour up to the
    // mesh's vertex count; a non-empty Specular or Emissive likewise with 0.
    static void FitToVertexCount(const CellMesh& mesh, CellMeshLayer& entry);
};

// (entry index, layer position) of the compositing order.
struct LayerOrderEntry {
    int32_t entry;
    int32_t position;
};
// -1, 0 or 1: by position, ascending.
int CompareByPosition(const LayerOrderEntry& a, const LayerOrderEntry& b);

struct CellMesh {
    // Screen rectangle where the mesh was last drawn: x, y, width, height.
    int16_t screenRect[4];
    VolumeBox bounds;
    PtrDynArray<CellVertex> vertices;  // the current vertices
    // The stroke-start copy of the vertices; it counts only while it holds as
    // many records as `vertices`. Dropped when a voxel operation ends.
    PtrDynArray<CellVertex> baseVertices;
    PtrDynArray<uint16_t> indices;  // three per triangle
    // Snapshots that exist only while an edit is open: the vertices (the
    // reference positions of the edit) and indices before the edit, and the
    // gathering's working copy.
    PtrDynArray<CellVertex> referenceVertices;
    PtrDynArray<uint16_t> referenceIndices;
    PtrDynArray<CellVertex> gatherVertices;
    // Per vertex: the low 31 bits a volume-wide vertex id, bit 31 set for a
    // vertex on a lattice edge (kLatticeEdgeIdBit). Empty until ids exist.
    PtrDynArray<uint32_t> vertexIds;
    PtrDynArray<CellMeshLayer> layers;
    // Per-vertex records of the paint stroke (zeroed when made), and the
    // accumulators of a surface stroke; both may be empty.
    PtrDynArray<uint32_t> auxiliary;
    PtrDynArray<CellVertexAccumulator> accumulators;

    CellMesh() : screenRect{0, 0, 0, 0}, bounds{{0, 0, 0}, {0, 0, 0}} {}
    // Frees every array (the member arrays free themselves) and the layers.
    ~CellMesh() { FreeLayers(); }
    CellMesh(const CellMesh&) = delete;
    CellMesh& operator=(const CellMesh&) = delete;

    int VertexCount() const { return vertices.Count(); }

    // ---- colour layers

    // The entry of the key, fitted to the vertex count; made (Colors all 0)
    // when missing, the result and base entries (grey) first when the mesh
    // has none. Null for a mesh without vertices, which gets no entry.
    CellMeshLayer* GetLayer(int32_t key);
    // The first entry of the key, fitted; null when none or without vertices.
    CellMeshLayer* FindLayer(int32_t key);
    // A new vertex on the edge from a to b at fraction t: every entry gets
    // (1 - t) A + t B of its values (colours and specular per byte, rounded;
    // emissive truncated). Nothing when a or b is -1.
    void AppendInterpolatedVertexValues(int a, int b, float t);
    // A new vertex repeating vertex v of source (which may be this mesh):
    // each entry takes the value of the source entry with its key; an entry
    // the source lacks takes its default colour, 0, 0.
    void AppendCopiedVertexValues(const CellMesh& source, int v);
    // Entry i takes colours[i] when its key is above 0 (grey otherwise);
    // specular and emissive 0. Entries beyond count take their default.
    void AppendVertexValues(const uint32_t* colours, int count);
    // Every entry takes its default colour, specular and emissive 0.
    void AppendDefaultVertexValues();
    // Removes every entry of the key; the others keep their order.
    void RemoveLayer(int32_t key);
    // Brings the colour layers in line with the paint layer list: the result
    // entry first (made grey when missing), one entry per key (a later one
    // laid over the first by its alpha), every entry fitted to the vertex
    // count, the layer entries in list order (keys the list lacks last),
    // then recomposites. Nothing without layers or vertices.
    void SyncColorLayers();
    // Composites the layer entries, bottom to top in the paint layer list's
    // order, into the result entry: colours, specular (amount, tint) and
    // emissive. Nothing for a mesh without layers.
    void CompositeLayers();
    // Frees every entry's arrays, then the entry list.
    void FreeLayers() {
        for (int i = 0; i < layers.Count(); ++i) layers[i].FreeArrays();
        layers.Free();
    }
    // Frees the three edit snapshots.
    void FreeSnapshots() {
        referenceVertices.Free();
        referenceIndices.Free();
        gatherVertices.Free();
    }
};

// ---- upkeep

// Drops degenerate triangles (two equal corners, or a corner at or beyond
// the vertex count). A mesh with vertex ids also loses the vertices no kept
// triangle uses; the stroke-start copy (when it matches), the ids, the
// auxiliary records, the accumulators and every colour layer shrink in step.
void CompactCellMesh(VoxelCell* cell);
// Keeps only the vertices marked in used (one mark per vertex), in their
// order, with every array that runs in step with them, and renumbers the
// triangle corners. True when a vertex went.
bool RemoveUnusedVertices(CellMesh& mesh, const std::vector<uint8_t>& used);

// Face normals (c - a) x (b - a) added to the corners of every triangle of
// the listed meshes (after zeroing every normal when clearFirst); vertices
// no other cell shares (id bit 31 clear, or without ids an edge code of no
// lattice edge) are then normalised and scaled by 1 + freeze / 65535.
// Border vertices are left to the border weld.
void RecomputeCellNormals(const CellTriSet& cellSet, bool clearFirst);

// The two steps of the normal upkeep, shared with the vertex walks: the face
// normals added to the corners, and the unshared vertices finished.
void AddFaceNormals(CellMesh& mesh);
void FinishUnsharedNormals(CellMesh& mesh);

// The edge code of the same lattice edge after the cell is flipped along the
// set axes (8 - c per flipped coordinate); no-edge codes stay as they are.
void MirrorEdgeCode(uint16_t& edgeCode, bool flipX, bool flipY, bool flipZ);

// Copies the reference vertices over the current ones in every meshed cell
// of every volume that has them, then frees the reference and auxiliary
// arrays.
void RestoreReferenceVertices();

// Swaps two triples of 32-bit values.
void Swap3(uint32_t* a, uint32_t* b);

// Vertex of the render meshes the cell meshes are drawn from: position and
// normal, the red-first colour with alpha 128 + a / 2 (or emissive / 2 below
// 128), and the result entry's specular word.
struct CellRenderVertex {
    float position[3];
    float normal[3];
    uint32_t colour;
    uint32_t specular;
};
static_assert(sizeof(CellRenderVertex) == 32);

// Appends the mesh to the render mesh: vertices at the render mesh's vertex
// count in `vertices`, triangles (re-based) at its index count in
// `triangles`, 32-bit indices when the render mesh holds room for 65,000
// vertices or more, else 16-bit. Vertices with freeze 1 are hidden: their
// triangles are left out, and a mesh whose vertices are all hidden adds
// nothing. Triangles with a corner beyond the vertex count are left out.
// False (and nothing written) when the arrays have no room for the mesh.
bool AppendCellMeshToRenderMesh(comms::BaseMesh& renderMesh, CellRenderVertex* vertices, void* triangles,
                                const CellMesh& mesh);

}  // namespace voxel
