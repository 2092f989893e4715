// The per-cell bodies B and C of the cell-mesh vertex walks.
#include "voxel/cell_walk.h"

#include <cmath>
#include <cstring>

#include "voxel/cell_set.h"
#include "voxel/volume.h"

namespace voxel {

CellVertexWalk CurrentCellWalk;

namespace {

enum class WalkKind { B, C };

void ScaleNormal(CellVertex& v, float s) {
    for (float& c : v.normal) c *= s;
}

void ZeroNormal(CellVertex& v) { std::memset(v.normal, 0, sizeof v.normal); }

template <WalkKind Kind>
void RunOnMesh(CellMesh* mesh) {
    const CellVertexWalk& walk = CurrentCellWalk;
    if (!mesh) return;
    const int n = mesh->vertices.Count();
    CellVertex* current = mesh->vertices.Data();
    CellVertex* reference = mesh->referenceVertices.Count() == n ? mesh->referenceVertices.Data() : current;
    CellVertex* strokeStart = mesh->baseVertices.Count() == n ? mesh->baseVertices.Data() : current;
    const float* view = walk.viewDirection;
    for (int k = 0; k < n; ++k) {
        CellVertex& v = current[k];
        CellVertex& r = reference[k];
        if (!std::isfinite(v.normal[0])) ZeroNormal(v);
        const float facing = view[0] * r.normal[0] + view[1] * r.normal[1] + view[2] * r.normal[2];
        const bool processed = !walk.frontFacesOnly || facing <= 0;
        if (!processed) {
            if constexpr (Kind == WalkKind::C) ScaleNormal(v, kKeptNormalScale);
            continue;
        }
        float before[3];
        std::memcpy(before, v.position, sizeof before);
        if constexpr (Kind == WalkKind::B) {
            if (walk.functionB) walk.functionB(&v, &r, &strokeStart[k]);
            const bool moved = std::memcmp(before, v.position, sizeof before) != 0;
            if (moved)
                ZeroNormal(v);
            else
                ScaleNormal(v, kKeptNormalScale);
        } else {
            if (walk.functionC) walk.functionC(&r, &v, r.freeze);
            float d2 = 0;
            for (int j = 0; j < 3; ++j) d2 += (v.position[j] - before[j]) * (v.position[j] - before[j]);
            if (d2 > 0.00001f)
                ZeroNormal(v);
            else
                ScaleNormal(v, kKeptNormalScale);
        }
    }
    AddFaceNormals(*mesh);
    FinishUnsharedNormals(*mesh);
}

template <WalkKind Kind>
void RunBody(int i) {
    const CellVertexWalk& walk = CurrentCellWalk;
    if (!walk.cells || i < 0 || i >= walk.cells->Count()) return;
    VoxelCell* cell = walk.cells->cells[i].cell;
    RunOnMesh<Kind>(cell ? cell->mesh : nullptr);
}

}  // namespace

void CellVertexWalkBodyB(int i) { RunBody<WalkKind::B>(i); }
void CellVertexWalkBodyC(int i) { RunBody<WalkKind::C>(i); }
void CellVertexWalkMeshB(CellMesh* mesh) { RunOnMesh<WalkKind::B>(mesh); }
void CellVertexWalkMeshC(CellMesh* mesh) { RunOnMesh<WalkKind::C>(mesh); }

}  // namespace voxel
