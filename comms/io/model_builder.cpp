#include "comms/io/model_builder.h"

#include <unordered_map>
#include <vector>

namespace comms {

void ModelMeshBuilder::AddPolygon(int corners, int material) {
    polygons.Add(RawPolyRecord{corners, material, 0});
    ++polygonCount;
}

void ModelMeshBuilder::AddCorner(int position, int texCoord, int normal) {
    polygons.Add(RawPolyRecord{position, texCoord, normal});
}

int ModelMeshBuilder::FindOrAddMaterial(const char* name) {
    for (int i = 0; i < materials.count; ++i)
        if (materials[i] == name) return i;
    return materials.Add(name);
}

bool ModelMeshBuilder::Finish(cStr& error) {
    const int total = polygons.count;
    int polygon = 0;
    for (int h = 0; h < total; ++polygon) {
        const int n = polygons[h].Count(), material = polygons[h].Material();
        if (n < 3 || n > total - h - 1) {
            error = cStr::Format("polygon %d has a bad corner count (%d)", polygon + 1, n);
            return false;
        }
        if (material < 0 || material >= materials.count) {
            error = cStr::Format("polygon %d has no material %d", polygon + 1, material);
            return false;
        }
        for (int c = 0; c < n; ++c) {
            const RawPolyRecord& k = polygons[h + 1 + c];
            if (k.Position() < 0 || k.Position() >= positions.count) {
                error = cStr::Format("polygon %d uses position %d of %d", polygon + 1, k.Position() + 1,
                                     positions.count);
                return false;
            }
            if (k.Uv() < -1 || k.Uv() >= texCoords.count) {
                error = cStr::Format("polygon %d uses texture coordinate %d of %d", polygon + 1, k.Uv() + 1,
                                     texCoords.count);
                return false;
            }
            if (k.Normal() < -1 || k.Normal() >= normals.count) {
                error = cStr::Format("polygon %d uses normal %d of %d", polygon + 1, k.Normal() + 1, normals.count);
                return false;
            }
        }
        h += 1 + n;
    }
    if (boneIndices.count != 0 && (boneIndices.count != 4 * positions.count || boneWeights.count != boneIndices.count)) {
        error = "the bone influences do not match the positions";
        return false;
    }
    View().ComputeTangents();
    return true;
}

void ModelMeshBuilder::ComputeNormals(bool perPolygon) { View().ComputeNormals(perPolygon); }

namespace {

struct CornerKey {
    int p, t, n;
    bool operator==(const CornerKey& o) const { return p == o.p && t == o.t && n == o.n; }
};
struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        return size_t(uint32_t(k.p) * 73856093u ^ uint32_t(k.t) * 19349663u ^ uint32_t(k.n) * 83492791u);
    }
};

}  // namespace

template <class Vertex>
void ModelMeshBuilder::Split(cList<cModelMesh>& out, bool skinned) {
    // The triangle stream: the polygons themselves, or their fans.
    cList<RawPolyRecord> fans;
    const bool triangles = View().IsAllTriangles();
    if (!triangles) View().Triangulate(fans);
    const cList<RawPolyRecord>& tris = triangles ? polygons : fans;
    // Triangle starts per material, in file order.
    std::vector<std::vector<int>> byMaterial(size_t(materials.count));
    for (int h = 0; h + 3 < tris.count; h += 4) {
        const int m = tris[h].Material();
        if (m >= 0 && m < materials.count) byMaterial[size_t(m)].push_back(h);
    }
    for (int m = 0; m < materials.count; ++m) {
        if (byMaterial[size_t(m)].empty()) continue;
        cModelMesh& mesh = out[out.Add(cModelMesh())];
        mesh.name = materials[m];
        mesh.materialName = materials[m];
        cList<Vertex>& vertices = [&]() -> cList<Vertex>& {
            if constexpr (sizeof(Vertex) == sizeof(ModelSkinnedVertex))
                return mesh.skinnedVertices;
            else
                return mesh.staticVertices;
        }();
        std::unordered_map<CornerKey, int, CornerHash> seen;
        auto vertexOf = [&](const RawPolyRecord& c) {
            const CornerKey key{c.Position(), c.Uv(), c.Normal()};
            auto it = seen.find(key);
            if (it != seen.end()) return it->second;
            Vertex v{};
            v.position = positions[c.Position()];
            v.texCoord = c.Uv() >= 0 && c.Uv() < texCoords.count ? texCoords[c.Uv()] : cVec2(0, 0);
            const bool hasNormal = c.Normal() >= 0 && c.Normal() < normals.count;
            v.normal = hasNormal ? normals[c.Normal()] : cVec3(0, 0, 0);
            // The tangent frame belongs to the corner's normal (Finish made one
            // per normal when the model has texture coordinates).
            const bool hasFrame = c.Normal() >= 0 && c.Normal() < tangents.count;
            v.tangent = hasFrame ? tangents[c.Normal()].tangent : cVec3(0, 0, 0);
            v.bitangent = hasFrame ? tangents[c.Normal()].bitangent : cVec3(0, 0, 0);
            if constexpr (sizeof(Vertex) == sizeof(ModelSkinnedVertex)) {
                for (int k = 0; k < 4; ++k) {
                    const int at = 4 * c.Position() + k;
                    v.indices[k] = skinned && at < boneIndices.count ? boneIndices[at] : 0;
                    v.weights[k] = skinned && at < boneWeights.count ? boneWeights[at] : 0;
                }
            }
            const int index = vertices.Add(v);
            seen.emplace(key, index);
            return index;
        };
        auto inRange = [&](const RawPolyRecord& c) { return c.Position() >= 0 && c.Position() < positions.count; };
        for (int h : byMaterial[size_t(m)]) {
            const RawPolyRecord* c = &tris[h + 1];
            if (!inRange(c[0]) || !inRange(c[1]) || !inRange(c[2])) continue;
            const int a = vertexOf(c[0]), b = vertexOf(c[1]), d = vertexOf(c[2]);
            mesh.indices.Add(a);
            mesh.indices.Add(b);
            mesh.indices.Add(d);
        }
    }
}

void ModelMeshBuilder::SplitStatic(cList<cModelMesh>& out) { Split<ModelStaticVertex>(out, false); }
void ModelMeshBuilder::SplitSkinned(cList<cModelMesh>& out) { Split<ModelSkinnedVertex>(out, true); }

}  // namespace comms
