#pragma once
// The world triangle index of the shown volumes: the cell box octree
// (voxel/tool/spatial.h) filled with a box per cell-mesh triangle, and the ray
// test over those triangles. Built on the main thread; the ray test may run
// on many threads while nobody rebuilds the index or changes the meshes.

#include "comms/core/math.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

// Empties the octree (its triangle tree too), and unless a shown volume in surface mode exists (or
// force is set) leaves it empty with root size 0. Otherwise the root encloses
// the mesh centres of all shown volumes (size 1.05 x the largest extent, 1
// for a single point) and every triangle of every shown volume becomes an
// item, each volume first smoothed once when smooth is set.
void RebuildCellBoxOctree(bool smooth, bool force);
// One smoothing pass over the welded surface of the shown-volume entry (the
// vertices move to their neighbourhood mean within the tangent plane; the
// old vertices go to the stroke-start copies), then its triangles indexed.
void SmoothAndIndexVolume(int entry);
// Appends a box per triangle of the mesh (corners through m) to the
// octree's item list, the entry above bit 20 of the reference; an entry
// above kMaxRayInstance adds nothing, triangle positions of 2^20 or more are
// not indexed.
void AddTriangleBoxes(const CellMesh& mesh, const comms::cMat4& m, int entry);
// The triangle tree of the surface ray index built from the items (which it
// frees), and freed.
void BuildCellBoxRayIndex();
void ClearCellBoxRayIndex();

// The nearest triangle hit of the ray origin + t direction, t in tMin..tMax.
struct CellBoxRayHit {
    float t = 0, u = 0, v = 0;       // ray parameter, barycentric coordinates
    const CellMesh* mesh = nullptr;  // the hit triangle's mesh
    int corner = 0;                  // its first corner in the mesh's index list
    int entry = -1;                  // the shown-volume entry
    comms::cVec3 normal{0, 0, 0};    // unit face normal (c - a) x (b - a), world space
};
bool CastRayThroughCellBoxes(const comms::cVec3& origin, const comms::cVec3& direction, float tMin, float tMax,
                             CellBoxRayHit& hit);
// The nearer of the hits ahead of and behind origin within length;
// offset is the hit's signed ray parameter (negative behind).
bool CastLineThroughCellBoxes(const comms::cVec3& origin, const comms::cVec3& direction, float length,
                              CellBoxRayHit& hit, float& offset);

// Where a line meets the shown volumes' surfaces, in world space, with the
// freeze weight of the surface there: the triangle index of the cell box
// octree, built by Prepare and freed by Release (or the destructor). Probe
// only reads, so many threads may probe at once while nobody prepares,
// releases or edits the meshes.
struct SurfaceProbeHit {
    comms::cVec3 point;   // world
    float offset = 0;     // signed distance from the probed point along the direction
    const CellMesh* mesh = nullptr;
    int corner = 0;       // the triangle's first corner in the mesh's index list
    float weight = 0;     // the corners' freeze weights (0 .. 65535) interpolated at the hit
};

class VolumeSurfaceProbe {
public:
    VolumeSurfaceProbe() = default;
    ~VolumeSurfaceProbe() { Release(); }
    VolumeSurfaceProbe(const VolumeSurfaceProbe&) = delete;
    VolumeSurfaceProbe& operator=(const VolumeSurfaceProbe&) = delete;

    // Indexes every triangle of the shown volumes (without smoothing).
    void Prepare();
    // Frees the index; nothing when it was not prepared here.
    void Release();
    // The surface nearest to point on the line through it along the unit
    // direction, at most distance away on either side; false when there is
    // none (or the probe is not prepared).
    bool Probe(const comms::cVec3& point, const comms::cVec3& direction, float distance, SurfaceProbeHit& hit) const;

private:
    bool prepared_ = false;
};

}  // namespace voxel
