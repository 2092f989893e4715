#include "scene/mesh/tile_jobs.h"

#include <algorithm>
#include <cmath>

#include "app/services/threader.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"

namespace scene {

namespace {

// The colour operation of normal-map layers.
constexpr int kNormalMapOp = 26;
// Normal-map layers a tile's normals take at most.
constexpr int kMaxNormalMapLayers = 15;

MicroVertexTile* ListedTile(int index, MicroVertexGrid*& grid) {
    TileJobInputs& in = SharedTileJobs();
    grid = in.Grid;
    if (!grid || index < 0 || index >= in.Tiles.NValues) return nullptr;
    const UniKey2 key = in.Tiles[index];
    if (!grid->HoldsTile(int(key.k1), int(key.k2))) return nullptr;
    return grid->TileAt(int(key.k1), int(key.k2));
}

uint8_t NormalByte(float component) { return uint8_t(int(128.0f + 127.0f * component)); }

class TileJobRun : public app::Threader {
public:
    TileJobRun(void (*job)(int), int count) : job_(job), count_(count) {}
    void Run(int worker, int workers) override {
        for (int i = worker; i < count_; i += workers) job_(i);
    }

private:
    void (*job_)(int);
    int count_;
};

}  // namespace

TileJobInputs& SharedTileJobs() {
    static TileJobInputs inputs;
    return inputs;
}

void CollectChangedTiles(MicroVertexGrid& grid) {
    TileJobInputs& in = SharedTileJobs();
    in.Grid = &grid;
    in.Tiles.NValues = 0;
    decltype(grid.ChangedTiles)::Iterator it;
    grid.ChangedTiles.Begin(it);
    while (const auto* node = grid.ChangedTiles.NextNode(it)) in.Tiles.Add(node->key);
}

void CompositeTileJob(int index) {
    MicroVertexGrid* grid = nullptr;
    MicroVertexTile* tile = ListedTile(index, grid);
    if (tile && grid->Scene) tile->Composite(*grid->Scene);
}

void TileNormalsJob(int index) {
    MicroVertexGrid* grid = nullptr;
    MicroVertexTile* tile = ListedTile(index, grid);
    if (!tile || grid->Width <= 0 || grid->Height <= 0) return;
    const UniKey2 key = SharedTileJobs().Tiles[index];
    const int baseX = int(key.k1) * kTileSide, baseY = int(key.k2) * kTileSide;
    const float sx = 8.0f / float(grid->Width), sy = 8.0f / float(grid->Height);

    const TileLayerEntry* maps[kMaxNormalMapLayers];
    float weights[kMaxNormalMapLayers];
    int mapCount = 0;
    for (const TileLayerEntry* e : tile->Entries) {
        if (mapCount == kMaxNormalMapLayers) break;
        const OneLayerInfo* layer = e->Layer;
        if (!layer || !layer->Visible || layer->ColorOp != kNormalMapOp) continue;
        maps[mapCount] = e;
        weights[mapCount++] = layer->DepthTransparency;
    }

    // The tile with a one-texel halo: depth, half the inverse lengths and
    // whether the texel is covered. The halo comes from the neighbouring
    // tiles (wrapping), or stays uncovered where they are missing. Texels of a
    // partial tile beyond the grid's edge are never covered.
    struct Cell {
        float depth, halfInvU, halfInvV;
        bool covered;
    };
    Cell halo[18 * 18];
    auto set = [](Cell& cell, const GridTexel* t) {
        cell.covered = t && t->IsCovered();
        if (!cell.covered) return;
        cell.depth = t->Depth;
        cell.halfInvU = 0.5f / t->LengthU;
        cell.halfInvV = 0.5f / t->LengthV;
    };
    for (int ly = 0; ly < kTileSide; ++ly)
        for (int lx = 0; lx < kTileSide; ++lx) {
            const bool inside = baseX + lx < grid->Width && baseY + ly < grid->Height;
            set(halo[(ly + 1) * 18 + lx + 1], inside ? &tile->Texels[ly * kTileSide + lx] : nullptr);
        }
    // The texel after the grid's last one in a row or column is its first.
    const int lastX = std::min(kTileSide, grid->Width - baseX), lastY = std::min(kTileSide, grid->Height - baseY);
    TileCursor leftTile, rightTile, upTile, downTile;
    auto at = [&](TileCursor& c, int x, int y) -> const GridTexel* {
        return grid->GetTile(c, x, y, false, false, false) ? &c.Texel() : nullptr;
    };
    for (int k = 0; k < kTileSide; ++k) {
        set(halo[(k + 1) * 18], at(leftTile, baseX - 1, baseY + k));
        set(halo[(k + 1) * 18 + lastX + 1], at(rightTile, baseX + lastX, baseY + k));
        set(halo[k + 1], at(upTile, baseX + k, baseY - 1));
        set(halo[(lastY + 1) * 18 + k + 1], at(downTile, baseX + k, baseY + lastY));
    }

    for (int i = 0; i < kTileTexels; ++i) {
        GridTexel& t = tile->Texels[i];
        if (t.Kind() == kTexelEmpty) {
            t.MapNormalX = t.MapNormalY = 128;
            continue;
        }
        int mx = 128, my = 128;
        if (mapCount > 0) {
            float X = 0.0f, Y = 0.0f;
            for (int k = 0; k < mapCount; ++k) {
                const uint32_t c = maps[k]->Texels[i].Colour;
                if (c == 0) continue;
                X -= (float((c >> 16) & 0xFF) - 128.0f) * weights[k];
                Y += (float((c >> 8) & 0xFF) - 128.0f) * weights[k];
            }
            const float fx = 128.0f + X, fy = 128.0f + Y;
            if (std::fabs(fx) < 1e6f && std::fabs(fy) < 1e6f) {
                mx = int(fx);
                my = int(fy);
                ClampToDisc126(mx, my);
            }
        }
        t.MapNormalX = uint8_t(mx);
        t.MapNormalY = uint8_t(my);

        // Margin texels keep their depth normal: the upload fills them from
        // their sources.
        if (t.Kind() != kTexelCovered) continue;
        const int lx = i & 15, ly = i >> 4;
        const int h = (ly + 1) * 18 + lx + 1;
        const Cell& own = halo[h];  // covered: its own values are in the halo
        if (!own.covered) {  // a covered texel beyond the grid's edge has no slope
            t.DepthNormalX = t.DepthNormalY = 128;
            continue;
        }
        const Cell* left = &halo[h - 1];
        const Cell* right = &halo[h + 1];
        const Cell* up = &halo[h - 18];
        const Cell* down = &halo[h + 18];
        // A missing side uses the texel itself and doubles that direction.
        const float kx = left->covered && right->covered ? 1.0f : 2.0f;
        const float ky = up->covered && down->covered ? 1.0f : 2.0f;
        if (!left->covered) left = &own;
        if (!right->covered) right = &own;
        if (!up->covered) up = &own;
        if (!down->covered) down = &own;
        const float v = sx * (left->halfInvU + right->halfInvU);
        const float w = sy * (up->halfInvV + down->halfInvV);
        const float a = (right->depth - left->depth) * kx, b = (down->depth - up->depth) * ky;
        const float nx = a * w, ny = b * v, nz = v * w;
        const float inverse = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
        const float ux = nx * inverse, uy = ny * inverse;
        if (std::isfinite(ux) && std::isfinite(uy)) {
            t.DepthNormalX = NormalByte(ux);
            t.DepthNormalY = NormalByte(uy);
        } else {  // a degenerate texel frame (zero length) has no slope
            t.DepthNormalX = t.DepthNormalY = 128;
        }
    }
}

void RunTileJobs(void (*job)(int index)) {
    const int count = SharedTileJobs().Tiles.NValues;
    if (count == 0) return;
    TileJobRun run(job, count);
    run.RunParallel();
}

}  // namespace scene
