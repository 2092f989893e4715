#pragma once
// PolyMesh: the exchange form of a polygon model inside the program. Every
// mesh codec returns one, every mesh writer takes one, and the code that
// turns models into paint objects, volumes, retopology groups or primitives
// reads and writes it. A plain record of lists: polygons of any size share
// corner records that index separate lists of positions, texture
// coordinates and normals, and carry material, texture and object indices.
//
// Polygon stream: a header record {n, materialWord, objectIndex} followed by
// n corner records {vertex, uv, normal} (uv and normal -1 when absent); the
// next header is at i + n + 1 of the header at i. Bits 0-15 of materialWord
// index materials, bits 16-31 index textureNames. A polygon of fewer than
// three corners may stand in the stream; triangulation drops it.
//
// Readers and writers rely on: every index of a corner is valid for its list
// or -1 (uv, normal); each polygon's material index is valid when materials
// is not empty; the lists have no gaps.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/rawmesh.h"
#include "comms/core/str.h"
#include "comms/io/meshmaterial.h"

namespace comms {

// A morph target: one offset per position.
struct MorphTarget {
    cStr name;
    cList<cVec3> offsets;
};

// An object, group or layer of a mesh.
struct MeshObjectInfo {
    cStr Name;
    cMat4 Transform;  // identity
    cVec3 Pivot = cVec3(0, 0, 0);
    bool HasPivot = false;

    MeshObjectInfo() { Transform.SetIdentity(); }
};

// One value of a named per-vertex channel; the first `dimension` (1 to 4)
// values are used.
struct ChannelValue {
    int32_t vertex = 0;
    int32_t channel = 0;  // index into PolyMesh::channels
    int32_t dimension = 1;
    float values[4] = {0, 0, 0, 0};
};
static_assert(sizeof(ChannelValue) == 28);

// A named per-vertex channel with its four-character type tag (as read from
// a LightWave vertex map: c0 << 24 | c1 << 16 | c2 << 8 | c3).
struct MeshChannel {
    cStr name;
    uint32_t type = 0;
};

// A per-polygon grid of width x height values for Ptex export.
struct FaceGrid {
    int32_t width = 0;
    int32_t height = 0;
    cList<uint32_t> values;
};

// Material word of a polygon header.
inline int MaterialOfWord(int32_t word) { return int(uint32_t(word) & 0xFFFFu); }
inline int TextureOfWord(int32_t word) { return int(uint32_t(word) >> 16); }
inline int32_t MakeMaterialWord(int material, int texture) {
    return int32_t((uint32_t(texture) << 16) | (uint32_t(material) & 0xFFFFu));
}

class PolyMesh {
public:
    cList<MorphTarget*> morphTargets;  // owned
    cStr name;                         // the file the mesh was read from
    cList<cVec3> positions;
    cList<cVec2> uvs;
    cList<cVec3> normals;
    cList<cStr> textureNames;  // indexed by the high 16 bits of a material word
    cList<uint8_t> bytes;      // carried with the record, copied and freed only
    cList<RawPolyRecord> polygons;
    cList<cMeshMaterial> materials;
    cList<MeshObjectInfo> objects;
    cList<ChannelValue> channelValues;
    cList<MeshChannel> channels;
    cList<FaceGrid> faceGrids;
    cList<uint32_t> vertexColours;  // one per position, or empty
    cList<uint32_t> extraList;      // carried with the record like bytes

    PolyMesh() = default;
    ~PolyMesh();
    // Copies are made by the mesh operations, which copy the morph targets.
    PolyMesh(const PolyMesh&) = delete;
    PolyMesh& operator=(const PolyMesh&) = delete;

    // Appends a polygon header and returns its index in the stream.
    int AddHeader(int n, int32_t materialWord, int objectIndex) {
        return polygons.Add(RawPolyRecord{n, materialWord, objectIndex});
    }
    void AddCorner(int vertex, int uv = -1, int normal = -1) { polygons.Add(RawPolyRecord{vertex, uv, normal}); }

    // Appends other's positions, normals, texture coordinates, objects,
    // materials, texture names, polygons and vertex colours; the appended
    // polygons are re-based onto this mesh's lists (a texture index of 0xFFFF,
    // none, stays none). Morph targets and vertex maps are not appended.
    void Append(const PolyMesh& other);
    // Makes this mesh a deep copy of other: the name and every list element
    // by element, the morph targets as copies of their own.
    void Copy(const PolyMesh& other);
    // ---- Mesh operations. Meshes come from files: the walk over the
    // polygons stops at a header whose corners run past the stream, and a
    // polygon naming a position outside the list is skipped (one log line
    // per call).

    // True when every polygon has three corners (an empty stream too).
    bool IsAllTriangles() const;
    // Empties out and fills it with the triangles of the polygons: a quad is
    // split on c0-c2 unless c1-c3 is more than 1% shorter (or unless that
    // split gives a triangle that another polygon gives too), other polygons of
    // three or more corners are fanned from their first corner, polygons of
    // fewer corners go. Each triangle keeps its polygon's header words.
    void TriangulateTo(cList<RawPolyRecord>& out) const;
    // TriangulateTo in place; nothing to do when all are triangles already.
    void Triangulate();
    // One normal per position, summed from the polygons' centre-fan area
    // vectors at each edge's start; every corner's normal index becomes its
    // vertex index; a zero normal becomes (0, 0, 1).
    void ComputeNormals();
    // Drops the positions no corner uses and renumbers the corners' vertex
    // indices (texture coordinates, normals and colours stay).
    void RemoveUnusedVertices();
    // Reverses the corner order of every polygon.
    void ReverseWinding();
    // Empties positions, texture coordinates, normals, bytes and polygons
    // (storage kept) and the name; materials, objects and colours stay.
    void Clear();
};

// The angle between a and b in radians (0 .. pi): the arc cosine of the dot
// product of the normalised vectors, clamped to [-1, 1]. A zero vector stays
// zero, which gives pi / 2.
float VectorAngle(const cVec3& a, const cVec3& b);

// Exchanges two ints (turns an edge key around).
inline void SwapInts(int& a, int& b) {
    int t = a;
    a = b;
    b = t;
}

}  // namespace comms
