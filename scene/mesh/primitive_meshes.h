#pragma once
// Procedural primitive meshes and the grid builders they are made of. The
// builders append positions to a PolyMesh's list and vertex indices (three a
// triangle, four a quad) to an index list; a primitive turns its index list
// into polygons {n, 0, 0} with corners {vertex, -1, -1} and welds the
// separately built patches along their seams. Unused positions stay.
//
// Counts from scripts or callers are raised to what the builders need: row
// counts to at least 1, strip and grid counts to at least 2.

#include <cstdint>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/io/polymesh.h"

namespace scene {

using comms::cVec3;
using IndexList = DynArray<int>;

// Parameters of BuildShapedOctantGrid, changed in place row by row.
struct OctantGridParams {
    int32_t count = 1;      // points on the current row
    int32_t base = 0;       // first point of the current row, relative to the chain's first position
    float radius0 = 1.0f;   // radius when height <= 0 (and of the cone always)
    float radius1 = 1.0f;   // radius when height > 0
    float height = 0.0f;    // 0 selects the bottom orientation
    uint32_t shape = 2;     // 2 disk, 8 flattened hemisphere strip, 32 cone
    float flatten[2] = {1.0f, 1.0f};
};

inline constexpr uint32_t kShapeDisk = 2, kShapeHemisphere = 8, kShapeCone = 32;

// Rows parallel to A-B shrinking toward the apex C, each point mapped by the
// shape; triangle indices are relative to the first position appended.
void BuildShapedOctantGrid(cVec3 A, cVec3 B, cVec3 C, comms::cList<cVec3>& positions, IndexList& triangles,
                           OctantGridParams& params, int flattenIndex);
// The same rows with every point on the unit sphere; n points on the first
// row, indices from base.
void BuildSphereTriangleGrid(cVec3 A, cVec3 B, cVec3 C, int n, comms::cList<cVec3>& positions,
                             IndexList& triangles, int base);
// A strip of quads with four new positions each, thin rows of width f at
// both ends; with cylinder the points are pushed onto the unit cylinder
// about y, a non-zero radius scales x and z.
void BuildQuadStrip(cVec3 P, cVec3 Q, cVec3 unused, cVec3 R, comms::cList<cVec3>& positions, IndexList& quads,
                    int nu, int nv, bool reverse, bool cylinder, float radius, float f);
// A grid of (nu + 2) x (nv + 2) shared points with extra loops at f/(nu-1)
// from each border; its inner points are set in interior when given.
void BuildQuadGrid(cVec3 O, cVec3 U, cVec3 unused, cVec3 V, comms::cList<cVec3>& positions, IndexList& quads,
                   int nu, int nv, bool reverse, bool cylinder, float radius, float f, BitArray* interior);

// The unit cube's corners, the corners of its six faces (origin, end of u,
// unused, end of v; faces z+, z-, x+, x-, y-, y+) and the icosahedron of
// radius 200.
extern const cVec3 kUnitCubeCorners[8];
extern const int16_t kCubeFaceCorners[6][4];
extern const cVec3 kIcosahedronVertices[12];
extern const int16_t kIcosahedronFaces[20][3];

void MakeTubeMesh(comms::PolyMesh& mesh, float a, float b, int unused, int wallRows, int radialRows, float height,
                  int e, float f);
void MakeCylinderMesh(comms::PolyMesh& mesh, int capRows, int e, int wallRows, float height, float r0, float r1);
void MakeCapsuleMesh(comms::PolyMesh& mesh, int e, int wallRows, float height, float r0, float r1, float flatten0,
                     float flatten1);
void MakeConeMesh(comms::PolyMesh& mesh, float radius, int capRows, int e, int unused, float height);
void MakeBoxMesh(comms::PolyMesh& mesh);
void MakeBoxMeshDivided(int nx, int ny, int nz, comms::PolyMesh& mesh);
void MakeGeoSphereMesh(comms::PolyMesh& mesh, float unused, int n);

}  // namespace scene
