// The quad mesh export of the volumes.
#include "voxel/brush/quad_export.h"

#include <cstring>
#include <vector>

#include "comms/io/polymesh.h"
#include "paint/tools/length_units.h"
#include "scene/model/paint_scene.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/settings/extension.h"
#include "voxel/brush/surface_probes.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/layers/voxeliser.h"

namespace voxel {

// Builds one quad object for each volume instance that has surface vertices.
// ExportVolumesAsQuadMesh gathers the faces of a volume's cells in a fresh CubeFaceMesh, smooths
// it with RelaxQuads, projects it back onto the surface, and hands it to AppendQuadsToPolyMesh
// with the instance's transform. The builder holds flat arrays, three floats to a vertex and four
// vertex indices to a quad, and both helpers divide or step by those sizes. The output mesh is
// only added to, so several instances can share it with what it already held.
void RelaxQuads(CubeFaceMesh& builder) {
    const int n = builder.vertices.Count() / 3;
    std::vector<comms::cVec3> sum(size_t(n), comms::cVec3(0, 0, 0));
    std::vector<int> count(size_t(n), 0);
    auto at = [&](int v) { return comms::cVec3(builder.vertices[3 * v], builder.vertices[3 * v + 1], builder.vertices[3 * v + 2]); };
    for (int q = 0; q + 3 < builder.quads.Count(); q += 4) {
        const int32_t* c = builder.quads.At(q);
        // A quad with a corner outside 0..n-1 is left out whole, which keeps at(), sum and count
        // within their arrays.
        bool valid = true;
        for (int k = 0; k < 4; ++k) valid &= c[k] >= 0 && c[k] < n;
        if (!valid) continue;
        const comms::cVec3 centre = (at(c[0]) + at(c[1]) + at(c[2]) + at(c[3])) * 0.25f;
        for (int k = 0; k < 4; ++k) sum[size_t(c[k])] += centre, ++count[size_t(c[k])];
    }
    // Positions are written only after the quad loop, so every centroid comes from unmoved
    // vertices. A vertex without a valid quad has count 0 and stays where it is.
    for (int v = 0; v < n; ++v)
        if (count[size_t(v)]) {
            // Centroids at x = 1, 1, 3 and 3 sum to 8 with a count of 4, which puts the vertex at
            // x = 2.
            const comms::cVec3 p = sum[size_t(v)] * (1.0f / float(count[size_t(v)]));
            builder.vertices[3 * v] = p.x, builder.vertices[3 * v + 1] = p.y, builder.vertices[3 * v + 2] = p.z;
        }
}

void AppendQuadsToPolyMesh(const CubeFaceMesh& builder, comms::PolyMesh& out, const char* objectName,
                           const char* materialName, const comms::cMat4& m) {
    comms::MeshObjectInfo object;
    object.Name = objectName ? objectName : "";
    out.objects.Add(object);
    const int objectIndex = out.objects.count - 1;
    int material = -1;
    // The first material with an equal name is reused; a null name is compared, and later stored,
    // as an empty one. Objects get no such look-up, so equal names still give separate objects.
    for (int i = 0; i < out.materials.count && material < 0; ++i)
        if (std::strcmp(out.materials[i].Name.c_str(), materialName ? materialName : "") == 0) material = i;
    if (material < 0) {
        comms::cMeshMaterial fresh;
        fresh.Name = materialName ? materialName : "";
        out.materials.Add(fresh);
        material = out.materials.count - 1;
    }
    // Must be read before the positions are added: with 100 positions already in out, builder
    // vertex 5 becomes corner 105.
    const int base = out.positions.count, n = builder.vertices.Count() / 3;
    for (int v = 0; v < n; ++v) {
        const comms::cVec4 p =
            m.TransformPoint(comms::cVec3(builder.vertices[3 * v], builder.vertices[3 * v + 1], builder.vertices[3 * v + 2]));
        out.positions.Add(comms::cVec3(p.x, p.y, p.z));
    }
    comms::cMat3 upper;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) upper.At(r, c) = m.At(r, c);
    // The sign of the upper 3x3 determinant tells whether m flips handedness. If it does, corners
    // are written 3, 2, 1, 0, so the quads keep facing the same side of the surface.
    const bool mirrored = upper.Determinant() < 0;
    for (int q = 0; q + 3 < builder.quads.Count(); q += 4) {
        const int32_t* c = builder.quads.At(q);
        bool valid = true;
        for (int k = 0; k < 4; ++k) valid &= c[k] >= 0 && c[k] < n;
        if (!valid) continue;
        out.AddHeader(4, comms::MakeMaterialWord(material, 0), objectIndex);
        for (int k = 0; k < 4; ++k) out.AddCorner(base + c[mirrored ? 3 - k : k]);
    }
}

void ExportVolumesAsQuadMesh(comms::PolyMesh& out) {
    InstanceList instances;
    VoxLayerTree.CollectInstances(instances, true, true);
    for (const VolumeInstance& instance : instances) {
        VolumeObject* volume = instance.volume;
        if (!volume) continue;
        int64_t vertices = 0;
        VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        while (VoxelCell** slot = volume->cells.NextValue(it))
            if (*slot && (*slot)->mesh) vertices += (*slot)->mesh->vertices.Count();
        if (vertices == 0) continue;
        CubeFaceMesh builder;
        builder.points.Rehash(int(vertices / 2 + 100));
        volume->cells.Begin(it);
        while (VolumeObject::CellTable::Node* node = volume->cells.NextNode(it))
            CellCubeFaces(volume, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3), node->value,
                          builder);
        // Averaging pulls vertices off the surface and projection puts them back, so each round
        // has to end with the projection.
        for (int round = 0; round < 2; ++round) {
            RelaxQuads(builder);
            for (int v = 0; v < builder.vertices.Count(); v += 3) {
                const comms::cVec3 p = ProjectPointToSurface(
                    comms::cVec3(builder.vertices[v], builder.vertices[v + 1], builder.vertices[v + 2]), *volume);
                builder.vertices[v] = p.x, builder.vertices[v + 1] = p.y, builder.vertices[v + 2] = p.z;
            }
        }
        // A measure scale of 10 over a scene scale of 2 gives 5; a scene scale of 0 is left out of
        // the division.
        const float s = paint::GeneralPen::SceneScale != 0 ? paint::GeneralPen::MeasureScale / paint::GeneralPen::SceneScale
                                                           : paint::GeneralPen::MeasureScale;
        const comms::cVec3& shift = scene::AppScene.ModelShift;
        const comms::cMat4 m = instance.transform * comms::cMat4::ScalingXYZ(s, s, s) *
                               comms::cMat4::TranslationXYZ(shift.x, shift.y, shift.z);
        AppendQuadsToPolyMesh(builder, out, volume->name.c_str(), volume->shaderParams.ShaderName.c_str(), m);
    }
}

}  // namespace voxel
