// The drawable preview of a polygon mesh (the model the voxel tool places,
// the shader thumbnails' model) and the mesh's projected areas.
#include <cmath>
#include <vector>

#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "voxel/block_meshes.h"
#include "voxel/cell_mesh.h"
#include "voxel/cloth.h"

namespace voxel {

namespace {

// Calls fn(a, b, c) for the fan triangles of every polygon whose corners lie
// in the stream and name existing positions.
template <class Fn>
void ForEachTriangle(const comms::PolyMesh& mesh, Fn fn) {
    const int stream = mesh.polygons.count, positions = mesh.positions.count;
    for (int at = 0; at < stream;) {
        const int n = mesh.polygons[at].Count();
        if (n < 0 || at + 1 + n > stream) break;
        const comms::RawPolyRecord* corner = &mesh.polygons[at + 1];
        bool valid = true;
        for (int k = 0; k < n; ++k) valid &= corner[k].a >= 0 && corner[k].a < positions;
        if (valid)
            for (int k = 2; k < n; ++k) fn(corner[0].a, corner[k - 1].a, corner[k].a);
        at += 1 + n;
    }
}

}  // namespace

comms::StaticMesh* BuildPreviewMeshLarge(const comms::PolyMesh& mesh) {
    std::vector<int> triangles;
    ForEachTriangle(mesh, [&](int a, int b, int c) { triangles.insert(triangles.end(), {a, b, c}); });
    const int vertexCount = mesh.positions.count;
    if (triangles.empty() || vertexCount == 0) return nullptr;
    // Vertex normals from the area-weighted face normals; like the cell
    // meshes' they point into the solid.
    std::vector<comms::cVec3> normals(size_t(vertexCount), comms::cVec3(0, 0, 0));
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const comms::cVec3 &p0 = mesh.positions[triangles[t]], &p1 = mesh.positions[triangles[t + 1]],
                           &p2 = mesh.positions[triangles[t + 2]];
        const comms::cVec3 n = comms::cVec3::Cross(p1 - p0, p2 - p0);
        for (int k = 0; k < 3; ++k) normals[size_t(triangles[t + k])] = normals[size_t(triangles[t + k])] + n;
    }
    auto* out = new comms::StaticMesh();
    out->Create(0, int(triangles.size()), VoxelSurfaceVertexFormat());
    out->stride = int(sizeof(CellRenderVertex));
    out->vertexCapacity = vertexCount;
    auto* v = static_cast<CellRenderVertex*>(out->GetVertices());
    for (int i = 0; i < vertexCount; ++i) {
        const comms::cVec3& p = mesh.positions[i];
        comms::cVec3 n = normals[size_t(i)];
        const float l = n.Length();
        n = l > 0 ? n * (-1.0f / l) : comms::cVec3(0, 0, -1);
        v[i] = CellRenderVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, kLayerGrey, 0};
    }
    out->SetNumVertices(vertexCount);
    if (vertexCount >= 65000) {
        uint32_t* idx = out->GetIndices32();
        for (size_t i = 0; i < triangles.size(); ++i) idx[i] = uint32_t(triangles[i]);
    } else {
        uint16_t* idx = out->GetIndices16();
        for (size_t i = 0; i < triangles.size(); ++i) idx[i] = uint16_t(triangles[i]);
    }
    out->SetNumIndices(int(triangles.size()));
    if (comms::cRender::GetRenderer()) out->UploadBuffers();
    return out;
}

void MeshProjectedAreas(const comms::PolyMesh& mesh, float areas[3]) {
    areas[0] = areas[1] = areas[2] = 0;
    ForEachTriangle(mesh, [&](int a, int b, int c) {
        const comms::cVec3 n = comms::cVec3::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        areas[0] += std::fabs(n.x) * 0.5f, areas[1] += std::fabs(n.y) * 0.5f, areas[2] += std::fabs(n.z) * 0.5f;
    });
}

}  // namespace voxel
