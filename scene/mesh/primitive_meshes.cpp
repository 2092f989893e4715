/*
 * Assembles closed primitives from the grid builders. Each maker lets the patches append positions
 * straight to the mesh while their indices gather in local lists, then turns the lists into
 * polygons, and finally welds the points that adjoining patches repeat. Round shapes repeat one
 * sector per ring segment, with the ring at radius 1 as the common reference. Patches join only if
 * their border points coincide, so the row counts of neighbours have to agree.
 */
#include <algorithm>
#include <cmath>

#include "scene/mesh/mesh_tools.h"
#include "scene/mesh/primitive_meshes.h"

namespace scene {

const cVec3 kUnitCubeCorners[8] = {{0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},
                                   {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, -0.5f},  {-0.5f, 0.5f, -0.5f},
                                   {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}};
// BuildQuadGrid reads a row as origin, end of the first side, an ignored entry, end of the second
// side. The third entry need not be the opposite corner: in row 2 it is 5, while the sides lead to
// 7.
const int16_t kCubeFaceCorners[6][4] = {{3, 2, 1, 0}, {4, 5, 6, 7}, {0, 4, 5, 3},
                                        {2, 6, 7, 1}, {3, 2, 4, 7}, {1, 0, 6, 5}};
// All lie about 200 from the origin, but the length drops out because the sphere builder
// normalizes every point.
const cVec3 kIcosahedronVertices[12] = {
    {0, 0, -200},           {144.72f, -105.144f, -89.443f}, {-55.277f, -170.128f, -89.443f},
    {-178.885f, 0, -89.443f}, {-55.277f, 170.128f, -89.443f}, {144.72f, 105.144f, -89.443f},
    {55.277f, -170.128f, 89.443f}, {-144.72f, -105.144f, 89.443f}, {-144.72f, 105.144f, 89.443f},
    {55.277f, 170.128f, 89.443f}, {178.885f, 0, 89.443f},  {0, 0, 200}};
const int16_t kIcosahedronFaces[20][3] = {{2, 0, 1},  {1, 0, 5},  {3, 0, 2},  {4, 0, 3},  {5, 0, 4},
                                          {1, 5, 10}, {2, 1, 6},  {3, 2, 7},  {4, 3, 8},  {5, 4, 9},
                                          {6, 1, 10}, {7, 2, 6},  {8, 3, 7},  {9, 4, 8},  {10, 5, 9},
                                          {6, 10, 11}, {7, 6, 11}, {8, 7, 11}, {9, 8, 11}, {10, 9, 11}};

namespace {

constexpr float kWeldScale = 20000.0f;

// Points around the y axis: P(j) = (cos j step, y, sin j step), j modulo e.
struct Ring {
    int e;
    float step;
    // At least one segment keeps the division valid. step is computed from the member e, so e must
    // stay declared before it.
    explicit Ring(int segments) : e(std::max(segments, 1)), step(float(2.0 * 3.14159265358979323846 / e)) {}
    cVec3 P(int j, float y = 0) const {
        // Wraps negative j too: with e = 8, -1 becomes 7. P(e) is computed exactly as P(0), so the
        // last sector closes on the first without rounding gaps.
        const float a = float(((j % e) + e) % e) * step;
        return {std::cos(a), y, std::sin(a)};
    }
};

// Offsets the indices appended since `first` by `offset`.
void Offset(IndexList& list, int first, int offset) {
    for (int i = first; i < list.NValues; ++i) list[i] += offset;
}

// Every n consecutive indices become a polygon {n, 0, 0}.
void AddPolygons(comms::PolyMesh& mesh, const IndexList& list, int n) {
    // Indices left over at the end that do not fill a polygon are ignored.
    for (int i = 0; i + n <= list.NValues; i += n) {
        mesh.AddHeader(n, 0, 0);
        for (int k = 0; k < n; ++k) mesh.AddCorner(list[i + k]);
    }
}

// One shaped sector per segment for each of the two orientations; the
// indices are offset to the mesh's positions.
void AddCapSectors(comms::PolyMesh& mesh, IndexList& triangles, const Ring& ring, const cVec3& apex,
                   OctantGridParams params, float height0, float height1) {
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < ring.e; ++j) {
            // A fresh copy per sector, since the builder uses up count and base.
            OctantGridParams g = params;
            g.height = pass == 0 ? height0 : height1;
            // Both counts must be taken before the build: the builder numbers from 0, and the
            // offset moves just the new indices to where its points begin.
            const int first = triangles.NValues, offset = mesh.positions.count;
            // The pass number also selects which flatten value a hemisphere uses.
            BuildShapedOctantGrid(ring.P(j), ring.P(j + 1), apex, mesh.positions, triangles, g, pass);
            Offset(triangles, first, offset);
        }
}

}  // namespace

// The outer wall stands at radius 1, and a and b matter only through their difference, the ring's
// thickness. The two flat rings come from the loop here, the walls from quad strips.
void MakeTubeMesh(comms::PolyMesh& mesh, float a, float b, int, int wallRows, int radialRows, float height, int e,
                  float f) {
    const Ring ring(e);
    radialRows = std::max(radialRows, 2);
    const float w = a - b, g = w / float(radialRows);
    IndexList quads;
    auto add = [&](const cVec3& p) {
        quads.Add(mesh.positions.count);
        mesh.positions.Add(p);
    };
    for (int pass = 0; pass < 2; ++pass) {
        const float y = pass == 0 ? 0.0f : height;
        for (int j = 0; j < ring.e; ++j) {
            const cVec3 p0 = ring.P(j, y), p1 = ring.P(j + 1, y);
            const cVec3 d0 = (-ring.P(j)).Normalized(), d1 = (-ring.P(j + 1)).Normalized();
            float t = 0;
            cVec3 last = p0;
            for (int k = 0; k <= radialRows + 1; ++k) {
                const float prev = t;
                // Thin rows at both edges, as in the strips. The steps add up to radialRows, so
                // the last row ends exactly w inside the outer circle: a - b = 0.4 gives an inner
                // radius of 0.6.
                if (k == 0 || k == radialRows + 1)
                    t += f;
                else if (k == 1 || k == radialRows)
                    t += 1 - f;
                else
                    t += 1;
                const cVec3 A = p0 + d0 * prev * g, B = p1 + d1 * prev * g;
                const cVec3 C = p0 + d0 * t * g, D = p1 + d1 * t * g;
                // The two rings face opposite ways, so the corner order is reversed for the
                // second.
                if (pass == 0)
                    add(A), add(B), add(D), add(C);
                else
                    add(A), add(C), add(D), add(B);
                last = C;
            }
            // Walls are built once, in the pass at y 0. There the length of last is the plain
            // distance from the axis; at the other height it would include y.
            if (pass != 0) continue;
            const float ri = last.Length();
            BuildQuadStrip(ring.P(j), ring.P(j + 1), ring.P(j + 1, height), ring.P(j, height), mesh.positions, quads,
                           2, wallRows, true, false, 0, 0.1f);
            // The same strip as the outer wall, shrunk to the inner radius and wound the other
            // way.
            BuildQuadStrip(ring.P(j), ring.P(j + 1), ring.P(j + 1, height), ring.P(j, height), mesh.positions, quads,
                           2, wallRows, false, false, ri, 0.1f);
        }
    }
    AddPolygons(mesh, quads, 4);
    WeldCloseVertices(mesh, kWeldScale);
}

void MakeCylinderMesh(comms::PolyMesh& mesh, int capRows, int e, int wallRows, float height, float r0, float r1) {
    const Ring ring(e);
    OctantGridParams params;
    // The same number is passed as nu to the wall strips, so the caps and the wall divide each
    // segment at the same angles.
    params.count = capRows + 2;
    params.radius0 = r0;
    params.radius1 = r1;
    params.shape = kShapeDisk;
    IndexList triangles, quads;
    // The apex lands on the axis whatever its y, but 1.5 pulls inner rows closer to the centre:
    // the midpoint between rim and apex falls at about 0.55 of the radius, against 0.71 for a y of
    // 1.
    AddCapSectors(mesh, triangles, ring, cVec3(0, 1.5f, 0), params, 0, height);
    AddPolygons(mesh, triangles, 3);
    for (int j = 0; j < ring.e; ++j)
        BuildQuadStrip(ring.P(j), ring.P(j + 1), ring.P(j + 1, height), ring.P(j, height), mesh.positions, quads,
                       capRows + 2, wallRows, true, true, 0, 0.1f);
    AddPolygons(mesh, quads, 4);
    WeldCloseVertices(mesh, kWeldScale);
}

void MakeCapsuleMesh(comms::PolyMesh& mesh, int e, int wallRows, float height, float r0, float r1, float flatten0,
                     float flatten1) {
    const Ring ring(e);
    OctantGridParams params;
    // A fifth of the segments, rounded down: 24 gives 4 points from rim to pole. Below 10 segments
    // the count is 1, and a sector adds just its pole and no triangles.
    params.count = std::max(int(double(e) * 0.2), 1);
    params.radius0 = r0;
    params.radius1 = r1;
    params.shape = kShapeHemisphere;
    params.flatten[0] = flatten0;
    params.flatten[1] = flatten1;
    IndexList triangles, quads;
    AddCapSectors(mesh, triangles, ring, cVec3(0, 1, 0), params, 0, height);
    AddPolygons(mesh, triangles, 3);
    // Two points across each segment match the hemisphere rows, which have points at the sector
    // edges only.
    for (int j = 0; j < ring.e; ++j)
        BuildQuadStrip(ring.P(j), ring.P(j + 1), ring.P(j + 1, height), ring.P(j, height), mesh.positions, quads, 2,
                       wallRows, true, true, 0, 0);
    AddPolygons(mesh, quads, 4);
    WeldCloseVertices(mesh, kWeldScale);
}

void MakeConeMesh(comms::PolyMesh& mesh, float radius, int capRows, int e, int, float height) {
    const Ring ring(e);
    OctantGridParams params;
    params.count = capRows + 2;
    params.radius0 = radius;
    params.radius1 = 0;
    params.shape = kShapeCone;
    IndexList triangles;
    // Height 0 yields the flat base and the second pass the slope. Both rims lie at y 0 with the
    // same radius, so they meet without a wall.
    AddCapSectors(mesh, triangles, ring, cVec3(0, 1.5f, 0), params, 0, height);
    AddPolygons(mesh, triangles, 3);
    WeldCloseVertices(mesh, kWeldScale);
}

// Each face gets 5 by 5 points and 16 quads, 96 quads in all.
void MakeBoxMesh(comms::PolyMesh& mesh) { MakeBoxMeshDivided(3, 3, 3, mesh); }

void MakeBoxMeshDivided(int nx, int ny, int nz, comms::PolyMesh& mesh) {
    BitArray interior;
    IndexList quads;
    // The divisions follow the sides named in kCubeFaceCorners: the first pair of faces spans x
    // and y, the second z and y, the third x and z. Changing one table requires changing the
    // other.
    const int counts[6][2] = {{nx, ny}, {nx, ny}, {nz, ny}, {nz, ny}, {nx, nz}, {nx, nz}};
    for (int face = 0; face < 6; ++face) {
        const int16_t* c = kCubeFaceCorners[face];
        // The sides of the first four faces are ordered so that their cross product points into
        // the box, those of the last two out of it; reversing the latter gives all six the same
        // winding.
        BuildQuadGrid(kUnitCubeCorners[c[0]], kUnitCubeCorners[c[1]], kUnitCubeCorners[c[2]],
                      kUnitCubeCorners[c[3]], mesh.positions, quads, counts[face][0], counts[face][1], face >= 4,
                      false, 0, 0.1f, &interior);
    }
    AddPolygons(mesh, quads, 4);
    // The bits refer to position indices from before the weld, so nothing may reorder the
    // positions in between.
    WeldCloseVertices(mesh, 65536.0f, &interior);
}

void MakeGeoSphereMesh(comms::PolyMesh& mesh, float, int n) {
    IndexList triangles;
    for (const auto& face : kIcosahedronFaces) {
        const int first = triangles.NValues, offset = mesh.positions.count;
        // n counts the extra points on each icosahedron edge, with negatives taken as 0. n = 0
        // keeps the 20 faces, n = 1 splits each into 4.
        BuildSphereTriangleGrid(kIcosahedronVertices[face[0]], kIcosahedronVertices[face[1]],
                                kIcosahedronVertices[face[2]], std::max(n, 0) + 2, mesh.positions, triangles, 0);
        Offset(triangles, first, offset);
    }
    AddPolygons(mesh, triangles, 3);
    WeldCloseVertices(mesh, kWeldScale);
}

}  // namespace scene
