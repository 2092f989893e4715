#include "comms/io/model_builder.h"

#include <unordered_map>
#include <vector>

namespace comms {

void ModelMeshBuilder::AddPolygon(int corners, int material) {
    polygons.Add(corners);
    polygons.Add(material);
    polygons.Add(0);
    ++polygonCount;
}

void ModelMeshBuilder::AddCorner(int position, int texCoord, int normal) {
    polygons.Add(position);
    polygons.Add(texCoord);
    polygons.Add(normal);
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
        if (total - h < 3) {
            error = "the polygon list ends inside a polygon";
            return false;
        }
        const int n = polygons[h], material = polygons[h + 1];
        if (n < 3 || int64_t(n) * 3 > total - h - 3) {
            error = cStr::Format("polygon %d has a bad corner count (%d)", polygon + 1, n);
            return false;
        }
        if (material < 0 || material >= materials.count) {
            error = cStr::Format("polygon %d has no material %d", polygon + 1, material);
            return false;
        }
        for (int c = 0; c < n; ++c) {
            const int* k = &polygons[h + 3 + 3 * c];
            if (k[0] < 0 || k[0] >= positions.count) {
                error = cStr::Format("polygon %d uses position %d of %d", polygon + 1, k[0] + 1, positions.count);
                return false;
            }
            if (k[1] < -1 || k[1] >= texCoords.count) {
                error = cStr::Format("polygon %d uses texture coordinate %d of %d", polygon + 1, k[1] + 1,
                                     texCoords.count);
                return false;
            }
            if (k[2] < -1 || k[2] >= normals.count) {
                error = cStr::Format("polygon %d uses normal %d of %d", polygon + 1, k[2] + 1, normals.count);
                return false;
            }
        }
        h += 3 + 3 * n;
    }
    if (boneIndices.count != 0 && (boneIndices.count != 4 * positions.count || boneWeights.count != boneIndices.count)) {
        error = "the bone influences do not match the positions";
        return false;
    }
    return true;
}

void ModelMeshBuilder::ComputeNormals(bool keepExisting) {
    if (keepExisting && normals.count > 0) return;
    normals.SetCount(positions.count, cVec3(0, 0, 0));
    const int total = polygons.count;
    for (int h = 0; h + 3 <= total;) {
        const int n = polygons[h];
        if (n < 3 || int64_t(n) * 3 > total - h - 3) break;
        const int* c = &polygons[h + 3];
        auto pos = [&](int i) -> cVec3 {
            const int p = c[3 * i];
            return p >= 0 && p < positions.count ? positions[p] : cVec3(0, 0, 0);
        };
        // Newell's sum: the polygon's normal scaled by its area, for any corner count.
        cVec3 sum(0, 0, 0);
        for (int i = 0; i < n; ++i) sum += cVec3::Cross(pos(i), pos((i + 1) % n));
        for (int i = 0; i < n; ++i) {
            int* corner = &polygons[h + 3 + 3 * i];
            if (corner[0] >= 0 && corner[0] < positions.count) {
                normals[corner[0]] += sum;
                corner[2] = corner[0];
            }
        }
        h += 3 + 3 * n;
    }
    for (cVec3& v : normals) v.Normalize();
}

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
void ModelMeshBuilder::Split(cList<cModelMesh>& out, bool skinned) const {
    // Polygon starts per material, in file order.
    std::vector<std::vector<int>> byMaterial(size_t(materials.count));
    const int total = polygons.count;
    for (int h = 0; h + 3 <= total;) {
        const int n = polygons[h], m = polygons[h + 1];
        if (n < 3 || int64_t(n) * 3 > total - h - 3) break;
        if (m >= 0 && m < materials.count) byMaterial[size_t(m)].push_back(h);
        h += 3 + 3 * n;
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
        auto vertexOf = [&](const int* c) {
            const CornerKey key{c[0], c[1], c[2]};
            auto it = seen.find(key);
            if (it != seen.end()) return it->second;
            Vertex v{};
            v.position = positions[c[0]];
            v.texCoord = c[1] >= 0 && c[1] < texCoords.count ? texCoords[c[1]] : cVec2(0, 0);
            v.normal = c[2] >= 0 && c[2] < normals.count ? normals[c[2]] : cVec3(0, 0, 0);
            v.tangent = cVec3(0, 0, 0);
            v.bitangent = cVec3(0, 0, 0);
            if constexpr (sizeof(Vertex) == sizeof(ModelSkinnedVertex)) {
                for (int k = 0; k < 4; ++k) {
                    const int at = 4 * c[0] + k;
                    v.indices[k] = skinned && at < boneIndices.count ? boneIndices[at] : 0;
                    v.weights[k] = skinned && at < boneWeights.count ? boneWeights[at] : 0;
                }
            }
            const int index = vertices.Add(v);
            seen.emplace(key, index);
            return index;
        };
        for (int h : byMaterial[size_t(m)]) {
            const int n = polygons[h];
            const int* c = &polygons[h + 3];
            if (c[0] < 0 || c[0] >= positions.count) continue;
            const int first = vertexOf(c);
            for (int i = 1; i + 1 < n; ++i) {
                if (c[3 * i] < 0 || c[3 * i] >= positions.count || c[3 * i + 3] < 0 || c[3 * i + 3] >= positions.count)
                    continue;
                const int b = vertexOf(c + 3 * i), d = vertexOf(c + 3 * i + 3);
                mesh.indices.Add(first);
                mesh.indices.Add(b);
                mesh.indices.Add(d);
            }
        }
    }
}

void ModelMeshBuilder::SplitStatic(cList<cModelMesh>& out) const { Split<ModelStaticVertex>(out, false); }
void ModelMeshBuilder::SplitSkinned(cList<cModelMesh>& out) const { Split<ModelSkinnedVertex>(out, true); }

}  // namespace comms
