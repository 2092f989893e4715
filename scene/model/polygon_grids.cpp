/*
 * Translates between face and polygon numbers and lays out each polygon's faces as a square grid
 * of cells with shared corner points. The lookups and the grid builder refresh the index maps
 * before reading them. The builder takes one subdivision depth from the most divided polygon and
 * fills every list it adds at that depth.
 */
#include "scene/model/cell_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

int PaintScene::MapFaceIndex(int face) {
    RefreshFaceIndexMaps();
    if (face < 0 || face >= FaceIndexMap.NValues) return -1;
    return FaceIndexMap[face];
}

int PaintScene::UnmapFaceIndex(int polygon) {
    RefreshFaceIndexMaps();
    if (polygon < 0 || polygon >= FaceIndexUnmap.NValues) return -1;
    return FaceIndexUnmap[polygon];
}

void PaintScene::BuildPolygonGrids(ClassArray<SubFaceList>& lists) {
    // Polygon count: one more than the largest key of PolygonCorners.
    int n = 0;
    {
        UniHash<int, int>::Iterator it;
        PolygonCorners.Begin(it);
        for (int index; (index = PolygonCorners.NextIndex(it)) >= 0;) {
            const int key = PolygonCorners.NodeAt(index)->key;
            if (key + 1 > n) n = key + 1;
        }
    }
    if (n <= 0) return;
    // New lists go behind those already present, so polygon p is found at first + p.
    const int first = lists.NValues;
    for (int p = 0; p < n; ++p) lists.Add(new SubFaceList());

    // The most faces any polygon was cut into gives the subdivision depth.
    DynArray<int> counts;
    counts.AddCopies(0, n);
    RefreshFaceIndexMaps();
    const int faceCount = Faces.NValues;
    for (int f = 0; f < faceCount && f < FaceIndexMap.NValues; ++f) {
        const int p = FaceIndexMap[f];
        if (p >= 0 && p < n) ++counts[p];
    }
    int most = 0;
    for (int c : counts) most = c > most ? c : most;
    int levels = 0;
    // Smallest depth whose 4^levels cells hold the largest count: 5 faces give 2 levels, a 4 by 4
    // grid. The 64-bit counter keeps the multiplication from overflowing for counts near the int
    // limit.
    for (int64_t cells = 1; cells < most; cells *= 4) ++levels;

    DynArray<int> grid;
    for (int p = 0; p < n; ++p) {
        SubFaceList& list = *lists[first + p];
        grid.NValues = 0;
        grid.Add(p);
        // Starts at n and grows fourfold per level: with n = 6 the passes get 6, 24, 96.
        int firstNew = n;
        for (int l = 0; l < levels; ++l) {
            ExpandFaceGrid(grid, firstNew);
            firstNew *= 4;
        }
        const int c = 1 << levels;
        list.GridWidth = c;
        list.GridHeight = c;
        list.Faces.Free();
        for (int f : grid) list.Faces.Add(f);
        const int points = (c + 1) * (c + 1);
        list.Vertices.SetCount(points, 0);
        list.NormalIndices.SetCount(points, 0);
        list.CornerIndices.SetCount(points, 0);
        for (int r = 0; r < c; ++r) {
            for (int q = 0; q < c; ++q) {
                const int f = grid[r * c + q];
                int loop[5];
                int entries = 0;
                UniHash<int, int>::Iterator it;
                FaceCorners.BeginKey(f, it);
                while (const int* corner = FaceCorners.NextValue(it)) {
                    // A sixth entry makes the count 6, so the face is skipped below instead of
                    // overrunning loop.
                    if (entries == 5) {
                        entries = 6;
                        break;
                    }
                    loop[entries++] = *corner;
                }
                if (entries != 5) continue;
                // Points run round the cell: c = 2, r = 1, q = 0 gives 3, 4, 7, 6. Neighbouring
                // cells share points, and the later cell's corner index stays.
                const int at[4] = {r * (c + 1) + q, r * (c + 1) + q + 1, (r + 1) * (c + 1) + q + 1,
                                   (r + 1) * (c + 1) + q};
                for (int k = 0; k < 4; ++k) {
                    const int corner = loop[k];
                    list.CornerIndices[at[k]] = corner;
                    if (corner >= 0 && corner < Corners.NValues) {
                        list.Vertices[at[k]] = int(Corners[corner].VertexIndex);
                        list.NormalIndices[at[k]] = int(Corners[corner].NormalIndex);
                    }
                }
            }
        }
    }
}

}  // namespace scene
