/*
 * Turns polygons whose corners index positions, normals and texture coordinates separately into
 * one vertex and index array per material. Build triangulates if needed, asks the vertex format
 * where each attribute belongs, assembles each corner in a byte buffer and passes it to
 * FindOrAddModelVertex, which reuses an identical vertex or appends a new one. The search runs
 * over chains kept in the geometry's vertexBuckets, which Build sets up first and frees at the
 * end, so two builds must not share a geometry at the same time.
 */
#include "comms/render/model_submesh.h"

#include <cstring>

#include "comms/render/vertexformat.h"

namespace comms {

void ModelGeometry::Clear() {
    FreeVertexBuckets();
    positions.Reset();
    uvs.Reset();
    normals.Reset();
    tangents.Reset();
    polygons.Reset();
    materials.Reset();
    blendIndices.Reset();
    blendWeights.Reset();
}

// Also run by the destructor, so it can come a second time after an explicit call.
void ModelGeometry::Destroy() {
    FreeVertexBuckets();
    blendWeights.Free();
    blendIndices.Free();
    materials.Free();
    polygons.Free();
    tangents.Free();
    normals.Free();
    uvs.Free();
    positions.Free();
}

namespace {

// Looks only at vertices made from position p, which keeps the search short; equal corners with
// different position indices stay separate. The comparison is bytewise, so 0.0 and -0.0 differ and
// every byte of v must be defined. The caller has checked material and p.
template <class Vertex>
int FindOrAdd(ModelGeometry& g, int material, cList<Vertex>& vertices, const Vertex& v, int p) {
    ModelVertexBuckets& b = g.vertexBuckets[material];
    ModelVertexNode* tail = nullptr;
    if (p < b.bucketCount) {
        for (ModelVertexNode* n = b.buckets[p]; n; n = n->next) {
            if (std::memcmp(vertices[n->vertex].bytes, v.bytes, sizeof v.bytes) == 0) return n->vertex;
            tail = n;
        }
    }
    const int i = vertices.Add(v);
    auto* node = new ModelVertexNode{i, nullptr};
    if (p >= b.bucketCount) {
        // Grown by half again at least, so rising position indices do not
        // copy the array for every new position.
        int64_t want = int64_t(b.bucketCount) + b.bucketCount / 2 + 32;
        if (want > INT32_MAX) want = INT32_MAX;
        // An empty array grows to 32 entries for p = 0, one of 32 grows to 80 for p = 32, and a
        // far jump to p = 500 from there gives 501.
        if (want < int64_t(p) + 1) want = int64_t(p) + 1;
        auto** grown = new ModelVertexNode*[size_t(want)];
        if (b.bucketCount > 0) std::memcpy(grown, b.buckets, sizeof(ModelVertexNode*) * size_t(b.bucketCount));
        // New entries must be null, because null is what ends the walk along a chain.
        std::memset(grown + b.bucketCount, 0, sizeof(ModelVertexNode*) * size_t(want - b.bucketCount));
        delete[] b.buckets;
        b.buckets = grown;
        b.bucketCount = int(want);
    }
    // No tail means that the chain was empty or lay beyond the old array, so the node becomes its
    // head.
    if (tail)
        tail->next = node;
    else
        b.buckets[p] = node;
    ++b.count;
    return i;
}

// Where each attribute goes in the target vertex; -1 when the format lacks it.
struct Layout {
    int position = -1, positionComponents = 3;
    int normal = -1, texCoord = -1, tangent = -1, bitangent = -1, blendIndices = -1, blendWeights = -1;
};

// An attribute that would run past the vertex counts as absent: 12 bytes at offset 48 end at 60
// and do not fit into 56. This keeps the copies in Build inside the buffer.
Layout FindLayout(const VertexFormatDesc& d, int vertexSize) {
    Layout l;
    auto find = [&](int kind, int bytes, int* components = nullptr) {
        int offset = -1, count = 0;
        if (!d.FindElement(kind, &offset, &count)) return -1;
        // Just the position passes components; its size then follows the format, 16 bytes for four
        // and 12 otherwise.
        if (components) {
            *components = count == 4 ? 4 : 3;
            bytes = *components * 4;
        }
        return offset >= 0 && offset + bytes <= vertexSize ? offset : -1;
    };
    l.position = find(VEK_Position, 12, &l.positionComponents);
    l.normal = find(VEK_Normal, 12);
    l.texCoord = find(VEK_TexCoord, 8);
    l.tangent = find(VEK_Tangent, 12);
    l.bitangent = find(VEK_Bitangent, 12);
    l.blendIndices = find(VEK_BlendIndices, 16);
    l.blendWeights = find(VEK_BlendWeights, 16);
    return l;
}

bool InRange(int i, int n) { return i >= 0 && i < n; }

template <class Vertex, bool Skinned>
void Build(ModelGeometry& g, cList<ModelSubmeshOf<Vertex>>& out) {
    out.Reset();

    cList<RawPolyRecord> fans;
    const bool triangles = g.IsTriangulated();
    if (!triangles) g.Triangulate(fans);
    const cList<RawPolyRecord>& tris = triangles ? g.polygons : fans;

    // Without materials there is still one submesh, and it receives the triangles with material 0.
    const int materials = g.materials.count > 0 ? g.materials.count : 1;
    // Old chains hold vertex numbers of earlier output lists and would give wrong matches.
    g.FreeVertexBuckets();
    g.vertexBuckets.SetCount(materials);
    out.SetCount(materials);
    for (int i = 0; i < materials; ++i) {
        out[i].Clear();
        out[i].name.Set(g.materials.count > 0 ? g.materials[i].c_str() : "default");
    }

    VertexFormatDesc desc;
    if (Skinned)
        BuildSkinnedTangentVertexFormat(desc);
    else
        BuildTangentVertexFormat(desc);
    const Layout l = FindLayout(desc, int(sizeof(Vertex)));

    Vertex v;
    // Zeroed once and not per corner. Bytes that no attribute covers stay equal in all vertices,
    // as the bytewise comparison needs.
    std::memset(v.bytes, 0, sizeof v.bytes);
    auto put = [&](int offset, const void* src, size_t n) {
        if (offset >= 0) std::memcpy(v.bytes + offset, src, n);
    };
    const float one = 1.0f;

    // A triangle takes four records, a header and three corners. With 8 records h is 0 and 4; with
    // 7 the incomplete second group is left out.
    for (int h = 0; h + 3 < tris.count; h += 4) {
        const int material = tris[h].Material();
        if (!InRange(material, materials)) continue;
        const RawPolyRecord* corners = &tris[h + 1];
        // All three corners are checked before the first is added, so a skipped triangle leaves no
        // stray indices.
        if (!InRange(corners[0].Position(), g.positions.count) || !InRange(corners[1].Position(), g.positions.count) ||
            !InRange(corners[2].Position(), g.positions.count))
            continue;
        ModelSubmeshOf<Vertex>& sub = out[material];
        for (int k = 0; k < 3; ++k) {
            const int p = corners[k].Position(), t = corners[k].Uv(), n = corners[k].Normal();
            put(l.position, &g.positions[p], 12);
            // The offset needs its own test: an absent position is -1, and -1 + 12 = 11 would pass
            // the check in put.
            if (l.position >= 0 && l.positionComponents == 4) put(l.position + 12, &one, 4);
            if (InRange(n, g.normals.count)) put(l.normal, &g.normals[n], 12);
            if (InRange(t, g.uvs.count)) put(l.texCoord, &g.uvs[t], 8);
            if (InRange(n, g.tangents.count)) {
                put(l.tangent, &g.tangents[n].tangent, 12);
                put(l.bitangent, &g.tangents[n].bitangent, 12);
            }
            if (Skinned) {
                if (InRange(p, g.blendIndices.count)) put(l.blendIndices, &g.blendIndices[p], 16);
                if (InRange(p, g.blendWeights.count)) put(l.blendWeights, &g.blendWeights[p], 16);
            }
            sub.indices.Add(FindOrAddModelVertex(g, material, sub.vertices, v, p));
        }
    }

    g.FreeVertexBuckets();
}

}  // namespace

// The chains store indices into the vertex list, so one material must keep using the same list
// until the buckets are freed. Gives -1 for a material without buckets or a negative position;
// INT32_MAX is refused because the array size p + 1 would not fit an int.
int FindOrAddModelVertex(ModelGeometry& g, int material, cList<ModelTangentVertex>& vertices,
                         const ModelTangentVertex& vertex, int position) {
    if (!InRange(material, g.vertexBuckets.count) || position < 0 || position == INT32_MAX) return -1;
    return FindOrAdd(g, material, vertices, vertex, position);
}

int FindOrAddModelVertex(ModelGeometry& g, int material, cList<ModelSkinnedTangentVertex>& vertices,
                         const ModelSkinnedTangentVertex& vertex, int position) {
    if (!InRange(material, g.vertexBuckets.count) || position < 0 || position == INT32_MAX) return -1;
    return FindOrAdd(g, material, vertices, vertex, position);
}

void BuildModelSubmeshes(ModelGeometry& geometry, cList<ModelSubmesh>& out) {
    Build<ModelTangentVertex, false>(geometry, out);
}

void BuildSkinnedModelSubmeshes(ModelGeometry& geometry, cList<SkinnedModelSubmesh>& out) {
    Build<ModelSkinnedTangentVertex, true>(geometry, out);
}

}  // namespace comms
