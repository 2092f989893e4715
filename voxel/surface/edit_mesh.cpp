// The working mesh's own upkeep: emptying, freeing and the table sizing of
// the builds.
#include "voxel/surface/edit_mesh.h"

#include "voxel/surface/face_tree.h"

namespace voxel {

void SurfaceEditMesh::Clear() {
    edgeFaces.Reset();
    vertexCells.Reset();
    auxTable.Reset();
    vertexCellCoords.Reset();
    edgeSplitVertices.Reset();
    vertexColours.Reset();
    faces.NValues = 0;
    FreeVertexTree();
    treeNodes.Clear();
    faceTreeRoot = nullptr;
    faceTreeRun.NValues = 0;
    faceTreeRunRoot = nullptr;
}

void SurfaceEditMesh::Destroy() {
    // The reverse of the order the members are built in.
    vertexColours.Free();
    FreeVertexTree();
    FaceTree::ReleaseRun(faceTreeRun);
    faceTreeRunRoot = nullptr;
    faceTreeRoot = nullptr;
    faces.Free();
    edgeSplitVertices.Free();
    vertexCellCoords.Free();
    auxTable.Free();
    vertexCells.Free();
    edgeFaces.Free();
    treeNodes.Clear();
}

namespace {

// A table a build fills: emptied, then given its bucket count when it has
// no bucket array (a new table, or one freed whole by the emptying).
template <class Table>
void EmptyAndSize(Table& table, uint32_t buckets) {
    table.Reset();
    if (!table.HasBuckets()) table.Rehash(int(buckets));
}

}  // namespace

void SurfaceEditMesh::PrepareTables(int cellCount, bool withAux) {
    const int64_t n = cellCount > 0 ? cellCount : 0;
    // 300 buckets a cell; clamped so that a huge set cannot overflow.
    const int64_t perCells = n * 300 + 1 < 0x3FFFFFFF ? n * 300 + 1 : 0x3FFFFFFF;
    const uint32_t buckets = uint32_t(perCells);
    EmptyAndSize(vertexCells, buckets);
    EmptyAndSize(edgeFaces, n == 0 ? 32u : buckets);
    EmptyAndSize(edgeSplitVertices, n == 0 ? 32u : buckets);
    vertexColours.Reset();
    if (withAux) {
        const int64_t aux = 6 * perCells + 1 < 0x3FFFFFFF ? 6 * perCells + 1 : 0x3FFFFFFF;
        EmptyAndSize(auxTable, uint32_t(aux));
    }
}

}  // namespace voxel
