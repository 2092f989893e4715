#pragma once
// A paint model of n x n unit quads in the plane z = 0, filed in the cell
// tables by hand (cell size 2, every box invalid and the staleness flag set,
// as after a load), with face f = row * n + column and the four edge
// neighbours linked. Normal 0 faces +z; tests may add more.

#include <cmath>

#include "scene/model/cell_bounds.h"
#include "scene/model/paint_scene.h"

namespace scene_testing {

inline int FloorDivide(int a, int b) { return a < 0 ? (a - b + 1) / b : a / b; }

inline void FileFaceInCells(scene::PaintScene& s, int f, float cellSize) {
    using comms::cVec3;
    cVec3 sum(0, 0, 0);
    int n = 0;
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(f, it);
    while (const int* c = s.FaceCorners.NextValue(it)) {
        sum += s.Vertices[int(s.Corners[*c].VertexIndex)].Position;
        ++n;
    }
    const cVec3 centre = sum / float(n);
    const UniKey3 cell(uint32_t(int(std::floor(centre.x / cellSize))), uint32_t(int(std::floor(centre.y / cellSize))),
                       uint32_t(int(std::floor(centre.z / cellSize))));
    const UniKey3 coarse(uint32_t(FloorDivide(int(cell.k1), 8)), uint32_t(FloorDivide(int(cell.k2), 8)),
                         uint32_t(FloorDivide(int(cell.k3), 8)));
    scene::CellBoundsRecord invalid{comms::cBounds::Empty(), 0};
    s.CellFaces.Add(cell, f);
    s.CellBounds.AddIfMissing(cell, invalid);
    s.CoarseCellFaces.Add(coarse, f);
    s.CoarseCellFlags.AddIfMissing(coarse, 1);
    s.CoarseCellRecords.AddUnique(coarse, cell);
    s.CoarseCellBounds.AddIfMissing(coarse, invalid);
}

// The view without perspective that spreads a 4 x 4 grid over the whole
// window: x and y halved less one, depth 0.1 z + 0.5.
inline comms::cMat4 WholeWindowGridView() {
    comms::cMat4 m = comms::cMat4::Identity;
    m.m[0] = 0.5f;
    m.m[5] = 0.5f;
    m.m[10] = 0.1f;
    m.m[12] = -1;
    m.m[13] = -1;
    m.m[14] = 0.5f;
    return m;
}

inline void BuildQuadGrid(scene::PaintScene& s, int n, float cellSize = 2.0f) {
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            scene::SceneVertex v{};
            v.Position = comms::cVec3(float(x), float(y), 0);
            v.Weight = 1;
            s.Vertices.Add(v);
        }
    s.Normals.Add(comms::cVec3(0, 0, 1));
    for (int r = 0; r < n; ++r)
        for (int q = 0; q < n; ++q) {
            const int f = r * n + q;
            const int vs[4] = {r * (n + 1) + q, r * (n + 1) + q + 1, (r + 1) * (n + 1) + q + 1, (r + 1) * (n + 1) + q};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int first = -1;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(vs[k]);
                c.NormalIndex = 0;
                c.U = (float(q) + uv[k][0]) / float(n);
                c.V = (float(r) + uv[k][1]) / float(n);
                c.SourceU = c.U, c.SourceV = c.V;  // the file's own layout, as an import keeps it
                const int ci = s.Corners.Add(c);
                if (k == 0) first = ci;
                s.FaceCorners.Add(f, ci);
            }
            s.FaceCorners.Add(f, first);
            scene::FacePatch p;
            p.NeighbourBelow = r > 0 ? f - n : -1;
            p.NeighbourAbove = r + 1 < n ? f + n : -1;
            p.NeighbourLeft = q > 0 ? f - 1 : -1;
            p.NeighbourRight = q + 1 < n ? f + 1 : -1;
            p.Material = 0xFFFF;
            s.Faces.Add(p);
        }
    s.CellSize = cellSize;
    for (int f = 0; f < n * n; ++f) FileFaceInCells(s, f, cellSize);
    scene::CellBoundsStale = true;
}

}  // namespace scene_testing
