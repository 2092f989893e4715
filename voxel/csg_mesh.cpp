// Filling and turning over the boolean engine's meshes.
#include "voxel/csg_mesh.h"

namespace voxel {

namespace {

CsgVertex BlankVertex() {
    CsgVertex v{};
    v.position = comms::cVec3(0, 0, 0);
    v.normal = comms::cVec3(0, 0, 0);
    v.userRef = 0;
    v.userValue = 0;
    v.useCount = 0;
    v.seamMark = 0;
    v.sourceId = -1;
    return v;
}

}  // namespace

int CsgMesh::AddVertex(float x, float y, float z, int index, int sourceId, uint32_t userRef, int32_t userValue) {
    CsgVertex v = BlankVertex();
    v.position = comms::cVec3(x, y, z);
    v.sourceId = sourceId;
    v.userRef = userRef;
    v.userValue = userValue;
    if (index < 0) return vertices.Add(v);
    while (vertices.Count() <= index) vertices.Add(BlankVertex());
    v.useCount = vertices[index].useCount;
    vertices[index] = v;
    return index;
}

int CsgMesh::AddTriangle(int c0, int c1, int c2, int tag) {
    if (c0 == c1 || c1 == c2 || c0 == c2) return 0;
    const int n = vertices.Count();
    if (c0 < 0 || c1 < 0 || c2 < 0 || c0 >= n || c1 >= n || c2 >= n) return 0;
    CsgTriangle t{};
    const comms::cVec3 p0 = vertices[c0].position;
    comms::cVec3 normal = comms::cVec3::Cross(vertices[c1].position - p0, vertices[c2].position - p0);
    const float len = normal.Length();
    if (len > 0) normal = normal * (1.0f / len);
    t.normal = normal;
    t.corners[0] = c0, t.corners[1] = c1, t.corners[2] = c2;
    t.tag = tag;
    for (int c : {c0, c1, c2})
        if (vertices[c].useCount < 255) ++vertices[c].useCount;
    return triangles.Add(t);
}

void CsgMesh::Invert() {
    for (int i = 0; i < triangles.Count(); ++i) {
        CsgTriangle& t = triangles[i];
        const int c = t.corners[0];
        t.corners[0] = t.corners[1];
        t.corners[1] = c;
        t.normal = t.normal * -1.0f;
    }
    for (int i = 0; i < vertices.Count(); ++i) vertices[i].normal = vertices[i].normal * -1.0f;
}

}  // namespace voxel
