#include "comms/io/model_builder.h"

#include <cstring>
#include <utility>

#include "comms/render/model_submesh.h"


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


template <class Vertex>
void ModelMeshBuilder::Split(cList<cModelMesh>& out, bool skinned) {
    // The engine's submesh builder makes the meshes: one per material, every
    // corner with all its attributes, identical corners of one position
    // merged. The builder's lists are lent to its geometry record and taken
    // back afterwards.
    ModelGeometry g;
    // Lends the lists to the record, and the second time takes them back.
    auto swapLists = [&] {
        std::swap(g.positions, positions);
        std::swap(g.uvs, texCoords);
        std::swap(g.normals, normals);
        std::swap(g.tangents, tangents);
        std::swap(g.polygons, polygons);
        std::swap(g.materials, materials);
    };
    // The list of materials begins with "default", which a file that names
    // its own materials leaves without faces: a submesh without triangles is
    // not handed to the model.
    auto meshOf = [&out](const auto& part) -> cModelMesh* {
        if (part.indices.count == 0) return nullptr;
        cModelMesh& mesh = out[out.Add(cModelMesh())];
        mesh.name = part.name;
        mesh.materialName = part.name;
        mesh.indices.AddArray(part.indices.items, part.indices.count);
        return &mesh;
    };
    swapLists();
    if constexpr (sizeof(Vertex) == sizeof(ModelSkinnedVertex)) {
        // Blend indices and weights, four a position, as the format's floats.
        const int n = skinned ? g.positions.count : 0;
        g.blendIndices.SetCount(n);
        g.blendWeights.SetCount(n);
        for (int p = 0; p < n; ++p)
            for (int k = 0; k < 4; ++k) {
                const int at = 4 * p + k;
                g.blendIndices[p].v[k] = at < boneIndices.count ? float(boneIndices[at]) : 0.0f;
                g.blendWeights[p].v[k] = at < boneWeights.count ? boneWeights[at] : 0.0f;
            }
        cList<SkinnedModelSubmesh> parts;
        BuildSkinnedModelSubmeshes(g, parts);
        swapLists();
        for (const SkinnedModelSubmesh& part : parts) {
            cModelMesh* mesh = meshOf(part);
            if (!mesh) continue;
            mesh->skinnedVertices.SetCount(part.vertices.count);
            for (int i = 0; i < part.vertices.count; ++i) {
                ModelSkinnedVertex& v = mesh->skinnedVertices[i];
                const uint8_t* b = part.vertices[i].bytes;
                std::memcpy(&v, b, 56);
                float idx[4];
                std::memcpy(idx, b + 56, 16);
                for (int k = 0; k < 4; ++k) v.indices[k] = int32_t(idx[k]);
                std::memcpy(v.weights, b + 72, 16);
            }
        }
    } else {
        (void)skinned;
        cList<ModelSubmesh> parts;
        BuildModelSubmeshes(g, parts);
        swapLists();
        for (const ModelSubmesh& part : parts) {
            cModelMesh* mesh = meshOf(part);
            if (!mesh) continue;
            mesh->staticVertices.SetCount(part.vertices.count);
            static_assert(sizeof(ModelStaticVertex) == sizeof(ModelTangentVertex));
            if (part.vertices.count > 0)
                std::memcpy(mesh->staticVertices.items, part.vertices.items,
                            sizeof(ModelStaticVertex) * size_t(part.vertices.count));
        }
    }
}

void ModelMeshBuilder::SplitStatic(cList<cModelMesh>& out) { Split<ModelStaticVertex>(out, false); }
void ModelMeshBuilder::SplitSkinned(cList<cModelMesh>& out) { Split<ModelSkinnedVertex>(out, true); }

}  // namespace comms
