#pragma once
// What the voxel room shows of a polygon model before it becomes voxels:
// drawable previews (smooth, decimated flat, inverted-normal and sky), the
// on-screen placement of the model being placed, and its areas.

#include "ClassEngine/hooks.h"
#include "comms/core/math.h"
#include "comms/io/polymesh.h"

namespace comms {
class StaticMesh;
class cWidget;
}  // namespace comms

namespace voxel {

// One preview vertex: position, normal, then two words (the smooth and flat
// previews: 1.0 on a "_negative" object and 0.0; the sky preview: the UV).
struct PreviewVertex {
    float position[3];
    float normal[3];
    float w6, w7;
};
static_assert(sizeof(PreviewVertex) == 32);

// Vertex slots above this many take 32-bit indices.
constexpr int kLargestShortIndexedPreview = 59999;

// Each gives null when the mesh has no polygon of three or more corners
// that names vertices of the mesh; the caller owns the result. The smooth
// builders recompute the mesh's vertex normals first.
// Smooth preview; above 6,000,000 vertices the decimated one.
comms::StaticMesh* BuildPreviewMesh(comms::PolyMesh& mesh);
// Flat-shaded preview of the triangulated mesh, keeping one triangle in k,
// k = entries / 2,800,000 + 1.
comms::StaticMesh* BuildPreviewMeshLarge(const comms::PolyMesh& mesh);
// Negated normals, the last two words 0xFFFFFFFF and 0; no shader set.
comms::StaticMesh* BuildInvertedNormalMesh(comms::PolyMesh& mesh);
// Negated normals; above 1,000,000 vertices the decimated preview.
comms::StaticMesh* BuildInvertedNormalPreview(comms::PolyMesh& mesh);
// One vertex per UV at the position of the last corner using it.
comms::StaticMesh* BuildSkyPreviewMesh(const comms::PolyMesh& mesh);

// The decimation step of the flat preview for a triangulated list of this
// many entries (four per triangle).
int PreviewDecimation(int entries);

// The placement of the model being placed with gizmos.
struct PreviewPlacement {
    comms::cWidget* moveGizmo = nullptr;
    comms::cWidget* rotateGizmo = nullptr;
    comms::cWidget* scaleGizmo = nullptr;
    comms::cVec3 position{0, 0, 0};
    comms::cVec3 savedPositions[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    comms::cVec3 angles{0, 0, 0}, savedAngles{0, 0, 0};
    comms::cVec3 scale{1, 1, 1}, savedScale{1, 1, 1};
    comms::cMat4 matrix;
    PreviewPlacement() { matrix.SetIdentity(); }
};
extern PreviewPlacement ModelPlacement;
// Releases the three transform gizmos of the placed model (move, rotate,
// scale), puts its transform vectors back to zero (scale 1) and its matrix
// to the identity.
void ResetTransformState();

// Calls fn(header, corners, n) for every polygon of three or more corners
// whose corners name existing positions (and UVs, with needUvs); polygons
// naming others are skipped with one log line per walk.
template <class Fn>
void ForEachPolygon(const comms::PolyMesh& mesh, const comms::RawPolyRecord* stream, int entries, bool needUvs,
                    Fn fn) {
    const int positions = mesh.positions.count, uvs = mesh.uvs.count;
    int skipped = 0;
    for (int at = 0; at < entries;) {
        const comms::RawPolyRecord& h = stream[at];
        const int n = h.a;
        if (n < 0 || at + 1 + n > entries) break;
        const comms::RawPolyRecord* c = stream + at + 1;
        at += 1 + n;
        if (n < 3) continue;
        bool valid = true;
        for (int k = 0; k < n; ++k)
            valid &= c[k].a >= 0 && c[k].a < positions && (!needUvs || (c[k].b >= 0 && c[k].b < uvs));
        if (!valid) {
            ++skipped;
            continue;
        }
        fn(h, c, n);
    }
    if (skipped) hooks::Log("Preview: %d polygons name a vertex outside the mesh and are skipped", skipped);
}

template <class Fn>
void ForEachPolygon(const comms::PolyMesh& mesh, bool needUvs, Fn fn) {
    ForEachPolygon(mesh, mesh.polygons.items, mesh.polygons.count, needUvs, fn);
}

// Sum of the polygons' fan triangle areas.
float MeshSurfaceArea(const comms::PolyMesh& mesh);
// The areas projected along x, y and z (on the YZ, XZ and XY planes), the
// corners taken through m when given.
void MeshProjectedAreas(const comms::PolyMesh& mesh, float areas[3], const comms::cMat4* m = nullptr);

}  // namespace voxel
