#include "voxel/data/loose_scraps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace voxel {

namespace {

int32_t FloorCellOf(int32_t l) { return FloorDiv(l, 8); }

// Writes the value into every cell copy of the lattice point (a point on a
// cell's lower face is also the upper face of the cell below), each cell
// backed up and marked first.
void WriteLatticePoint(VolumeObject& v, int32_t lx, int32_t ly, int32_t lz, uint16_t value) {
    int32_t cell[3][2], local[3][2], count[3];
    const int32_t l[3] = {lx, ly, lz};
    for (int a = 0; a < 3; ++a) {
        cell[a][0] = FloorCellOf(l[a]);
        local[a][0] = l[a] - cell[a][0] * 8;
        count[a] = 1;
        if (local[a][0] == 0) {
            cell[a][1] = cell[a][0] - 1;
            local[a][1] = 8;
            count[a] = 2;
        }
    }
    for (int i = 0; i < count[0]; ++i)
        for (int j = 0; j < count[1]; ++j)
            for (int k = 0; k < count[2]; ++k) {
                const int32_t cx = cell[0][i], cy = cell[1][j], cz = cell[2][k];
                VoxelCell* c = v.GetCell(cx, cy, cz, true, true, false);
                if (!c) continue;
                if (!c->samples && c->uniform == value) continue;
                c->EnsureSamples(kAllocateSamples | kFillSamples, false);
                if (!c->samples) continue;
                c->samples[local[0][i] + kSamplesPerEdge * (local[1][j] + kSamplesPerEdge * local[2][k])] = value;
                c->flags |= uint8_t(value >= kSurfaceLevel ? kCellInside : kCellOutside);
                v.MarkCellChanged(cx, cy, cz, false, false);
            }
}

}  // namespace

int DropLooseScraps(VolumeObject& v, const std::vector<CellKey>& cells, int largest) {
    if (cells.empty()) return 0;
    int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = INT32_MAX, hi[a] = INT32_MIN;
    for (const CellKey& k : cells) {
        const int32_t c[3] = {k.x, k.y, k.z};
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a] - 1), hi[a] = std::max(hi[a], c[a] + 1);
    }
    int32_t origin[3], n[3];
    size_t total = 1;
    for (int a = 0; a < 3; ++a) {
        origin[a] = lo[a] * 8;
        n[a] = (hi[a] - lo[a] + 1) * 8 + 1;
        total *= size_t(n[a]);
    }
    // A region too large to hold as a grid is left as written.
    if (total > size_t(8) << 20) return 0;
    std::vector<uint16_t> value(total);
    SampleCache cache;
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x)
                value[(size_t(z) * n[1] + y) * n[0] + x] =
                    v.GetLatticeSample(origin[0] + x, origin[1] + y, origin[2] + z, cache, false);
    auto inside = [&](size_t i) { return value[i] >= kSurfaceLevel; };
    // The pieces of each side, joined across faces: their points, whether
    // they reach the border, and the largest piece of matter.
    std::vector<int32_t> piece(total, -1);
    struct Piece {
        bool solid, border;
        std::vector<size_t> points;
    };
    std::vector<Piece> pieces;
    std::vector<size_t> queue;
    for (size_t start = 0; start < total; ++start) {
        if (piece[start] >= 0) continue;
        const bool solid = inside(start);
        const int32_t id = int32_t(pieces.size());
        pieces.push_back({solid, false, {}});
        Piece& p = pieces.back();
        piece[start] = id;
        queue.assign(1, start);
        while (!queue.empty()) {
            const size_t at = queue.back();
            queue.pop_back();
            // Only the small pieces are kept point by point.
            if (int(p.points.size()) <= largest) p.points.push_back(at);
            else p.points.resize(size_t(largest) + 1);
            const int x = int(at % size_t(n[0])), y = int(at / size_t(n[0]) % size_t(n[1])),
                      z = int(at / (size_t(n[0]) * size_t(n[1])));
            if (x == 0 || y == 0 || z == 0 || x == n[0] - 1 || y == n[1] - 1 || z == n[2] - 1) p.border = true;
            const int step[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const auto& d : step) {
                const int qx = x + d[0], qy = y + d[1], qz = z + d[2];
                if (qx < 0 || qy < 0 || qz < 0 || qx >= n[0] || qy >= n[1] || qz >= n[2]) continue;
                const size_t q = (size_t(qz) * n[1] + qy) * n[0] + qx;
                if (piece[q] >= 0 || inside(q) != solid) continue;
                piece[q] = id;
                queue.push_back(q);
            }
        }
    }
    // A volume that lies wholly inside the region keeps its largest piece.
    int32_t main = -1;
    size_t mainSize = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].solid && pieces[i].points.size() > mainSize) main = int32_t(i), mainSize = pieces[i].points.size();
    int changed = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        if (p.border || int32_t(i) == main || int(p.points.size()) > largest) continue;
        // Each point takes the value of the neighbour on the other side
        // nearest the level, so that the field round it stays smooth.
        for (const size_t at : p.points) {
            const int x = int(at % size_t(n[0])), y = int(at / size_t(n[0]) % size_t(n[1])),
                      z = int(at / (size_t(n[0]) * size_t(n[1])));
            uint16_t to = p.solid ? 0 : 0xFFFF;
            const int step[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (const auto& d : step) {
                const size_t q = (size_t(z + d[2]) * n[1] + size_t(y + d[1])) * n[0] + size_t(x + d[0]);
                if (piece[q] == int32_t(i)) continue;
                to = p.solid ? std::max(to, value[q]) : std::min(to, value[q]);
            }
            if (p.solid) to = std::min<uint16_t>(to, kSurfaceLevel - 1);
            else to = std::max<uint16_t>(to, kSurfaceLevel);
            WriteLatticePoint(v, origin[0] + x, origin[1] + y, origin[2] + z, to);
            ++changed;
        }
    }
    return changed;
}

}  // namespace voxel
