// Filling the boolean engine's meshes: vertices by index or appended,
// triangles with their unit normal and the corners' use counts.
#include "voxel/csg_mesh.h"

namespace voxel {

int CsgMesh::AddVertex(float x, float y, float z, int index, int sourceId, uint32_t userRef, int32_t userValue) {
    CsgVertex v{};
    v.position = comms::cVec3(x, y, z);
    v.normal = comms::cVec3(0, 0, 0);
    v.userRef = userRef;
    v.userValue = userValue;
    v.sourceId = sourceId;
    if (index < 0) return vertices.Add(v);
    while (vertices.NValues <= index) {
        CsgVertex blank{};
        blank.sourceId = -1;
        vertices.Add(blank);
    }
    v.useCount = vertices[index].useCount;
    vertices[index] = v;
    return index;
}

int CsgMesh::AddTriangle(int c0, int c1, int c2, int tag) {
    if (c0 == c1 || c1 == c2 || c0 == c2) return 0;
    const int n = vertices.NValues;
    if (c0 < 0 || c1 < 0 || c2 < 0 || c0 >= n || c1 >= n || c2 >= n) return 0;
    CsgTriangle t{};
    const comms::cVec3& p0 = vertices[c0].position;
    comms::cVec3 cross = comms::cVec3::Cross(vertices[c1].position - p0, vertices[c2].position - p0);
    const float len = cross.Length();
    if (len > 0) cross = cross * (1.0f / len);
    t.normal = cross;
    t.corners[0] = c0, t.corners[1] = c1, t.corners[2] = c2;
    t.tag = tag;
    for (int c : {c0, c1, c2})
        if (vertices[c].useCount < 255) ++vertices[c].useCount;
    return triangles.Add(t);
}

}  // namespace voxel
