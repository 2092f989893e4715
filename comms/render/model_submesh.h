#pragma once
// Model geometry as the model codecs read it (separate position, texture
// coordinate and normal index streams per corner) and its conversion into
// submeshes of plain vertex and index arrays: one submesh per material, every
// vertex carrying all its attributes, triangles only, identical corners of the
// same position merged. Vertices are in the tangent format (56 bytes) or the
// skinned tangent format (88 bytes).

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/rawmesh.h"
#include "comms/core/str.h"

namespace comms {

struct ModelBlend4 {
    float v[4];
};
static_assert(sizeof(ModelBlend4) == 16);

// One node of a position's chain: a vertex of the submesh made from it.
struct ModelVertexNode {
    int vertex = 0;
    ModelVertexNode* next = nullptr;
};

// The chains of one material, indexed by position index; grows with null
// entries up to the highest position seen.
struct ModelVertexBuckets {
    int bucketCount = 0;
    int count = 0;  // nodes in the chains
    ModelVertexNode** buckets = nullptr;
};

// The raw geometry record the model codecs fill.
struct ModelGeometry {
    cList<cVec3> positions;
    cList<cVec2> uvs;
    cList<cVec3> normals;
    cList<RawTangentPair> tangents;  // one per normal index
    cList<RawPolyRecord> polygons;   // headers {count, material, 0} and corners
    cList<cStr> materials;
    cList<ModelBlend4> blendIndices;  // one per position (skinned models)
    cList<ModelBlend4> blendWeights;  // one per position (skinned models)
    cList<ModelVertexBuckets> vertexBuckets;  // working storage of the builders

    ModelGeometry() = default;
    ModelGeometry(const ModelGeometry&) = delete;
    ModelGeometry& operator=(const ModelGeometry&) = delete;
    ~ModelGeometry() { Destroy(); }

    RawMeshView View() { return {positions, uvs, normals, tangents, polygons}; }
    bool IsTriangulated() { return View().IsAllTriangles(); }
    void Triangulate(cList<RawPolyRecord>& out) { View().Triangulate(out); }
    void FreeVertexBuckets() { FreeCornerHashes(vertexBuckets); }
    // Every list emptied (storage kept), the buckets freed.
    void Clear();
    // Every list's storage freed.
    void Destroy();
};

template <int Size>
struct ModelVertexBytes {
    uint8_t bytes[Size];
};
using ModelTangentVertex = ModelVertexBytes<56>;
using ModelSkinnedTangentVertex = ModelVertexBytes<88>;

template <class Vertex>
struct ModelSubmeshOf {
    cStr name;
    cList<Vertex> vertices;
    cList<int> indices;  // three per triangle

    // Name emptied, both lists emptied (storage kept).
    void Clear() {
        name.Clear();
        vertices.Reset();
        indices.Reset();
    }
};
using ModelSubmesh = ModelSubmeshOf<ModelTangentVertex>;
using SkinnedModelSubmesh = ModelSubmeshOf<ModelSkinnedTangentVertex>;

// Format-10 submeshes of the geometry. Triangles whose material or position
// indices fall outside the lists are skipped; a normal or texture coordinate
// index outside its list keeps the attribute of the corner before.
void BuildModelSubmeshes(ModelGeometry& geometry, cList<ModelSubmesh>& out);
// The same in format 11, with blend indices and weights per position.
void BuildSkinnedModelSubmeshes(ModelGeometry& geometry, cList<SkinnedModelSubmesh>& out);

// The index of a vertex of material `material` equal to `vertex` made from the
// same position, or of `vertex` appended to the list.
int FindOrAddModelVertex(ModelGeometry& geometry, int material, cList<ModelTangentVertex>& vertices,
                         const ModelTangentVertex& vertex, int position);
int FindOrAddModelVertex(ModelGeometry& geometry, int material, cList<ModelSkinnedTangentVertex>& vertices,
                         const ModelSkinnedTangentVertex& vertex, int position);

}  // namespace comms
