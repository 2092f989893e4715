/*
 * Walks a latitude-longitude grid twice: the first pass sends out the vertices ring after ring,
 * the second joins neighbouring rings with two triangles per cell. The triangle indices rest on
 * the vertex order of the first pass, so both loops must change together. A null callback skips
 * its output.
 */
#include "paint/pens/sphere_mesh.h"

#include <cmath>

namespace paint {

int UvSphere(int rings, int segments, float radius, float lon0, float lon1, float lat1, float lat0,
             SphereVertexFn vertex, SphereTriangleFn triangle, void* user, int mode, float uOffset,
             float vOffset) {
    if (mode == 1) return (segments + 1) * (rings + 1);
    if (mode == 2) return 2 * segments * rings;
    const float dl = segments != 0 ? (lon1 - lon0) / float(segments) : 0.0f;
    const float dt = rings != 0 ? (lat1 - lat0) / float(rings) : 0.0f;
    float lat = lat0;
    for (int i = 0; i <= rings; ++i) {
        const float sl = std::sin(lat), sg = std::sin(lat + vOffset), z = radius * std::cos(lat);
        float lon = 0.0f;
        for (int j = 0; j <= segments; ++j) {
            if (vertex)
                vertex(user, radius * std::cos(lon) * sl, radius * std::sin(lon) * sl, z,
                       std::cos(lon + uOffset) * sg * 0.5f + 0.5f, std::sin(lon + uOffset) * sg * 0.5f + 0.5f);
            lon += dl;
        }
        lat += dt;
    }
    // With 4 segments a ring has 5 vertices, so the first cell has b = 0 and n = 5 and gives (0,
    // 1, 6) and (0, 6, 5).
    int b = 0;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const int n = b + segments + 1;
            if (triangle) {
                triangle(user, b, b + 1, n + 1);
                triangle(user, b, n + 1, n);
            }
            ++b;
        }
        ++b;  // past the seam vertex
    }
    return 1;
}

int UvSphereFull(int rings, int segments, float radius, SphereVertexFn vertex, SphereTriangleFn triangle,
                 void* user, int mode, float uOffset, float vOffset) {
    // lat1 stands before lat0 in the argument list: 0 is the end and pi the start, so the latitude
    // step is negative.
    return UvSphere(rings, segments, radius, 0.0f, 6.2831855f, 0.0f, 3.1415927f, vertex, triangle, user, mode,
                    uOffset, vOffset);
}

}  // namespace paint
