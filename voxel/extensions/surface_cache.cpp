// The surface colour cache: painted meshes kept across a rebuild of a
// volume's surface and baked back onto the new one, and the carry-over of
// vertex paint by vertex id or by position.
#include "voxel/extensions/surface_cache.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene/picks/ray_tests.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/volume_ops.h"
#include "voxel/settings/param_records.h"
#include "voxel/tool/param_commands.h"
#include "voxel/tool/tool_services.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// The largest finite float: the starting value of the nearest-hit search, and the limit a ray
// distance must stay under to count as a hit.
constexpr float kNoHit = 3.4028235e38f;
// Added to a layer key to mark a carried value as the layer's second one (Specular). Key -1
// becomes 65536, which still lands on the second side of the test in ApplyCarried.
constexpr int32_t kSecondKeyOffset = 65537;

// Four channels as floats in 0..255, lowest byte first; c[3] is the top byte and serves as the
// weight when colours are blended.
struct Rgba {
    float c[4];
};
Rgba Unpack(uint32_t v) {
    return {{float(v & 0xFF), float(v >> 8 & 0xFF), float(v >> 16 & 0xFF), float(v >> 24 & 0xFF)}};
}
// Rounds to nearest and clamps each channel, so interpolation overshoot cannot spill into the next
// byte: 300 becomes 255, 127.6 becomes 128.
uint32_t Pack(const Rgba& p) {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(std::lround(std::clamp(p.c[k], 0.0f, 255.0f))) << (8 * k);
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// The cache

SurfaceCache::SurfaceCache() { nodePool.Init(int(sizeof(BoxTreeNode))); }

SurfaceCache::~SurfaceCache() { Clear(); }

// The tree goes together with the meshes, because its leaves hold raw pointers to them.
void SurfaceCache::Clear() {
    meshes.clear();
    meshes.shrink_to_fit();
    ResetTree();
}

// All nodes live in the pool, so clearing it releases the whole tree at once. root would then
// point at released memory and has to be nulled with it.
void SurfaceCache::ResetTree() {
    nodePool.Clear();
    nodePool.Init(int(sizeof(BoxTreeNode)));
    root = nullptr;
}

// Takes a full copy with the positions moved through m, so the source mesh may be rebuilt or
// deleted afterwards. A mesh without vertices or indices adds nothing.
void SurfaceCache::AddCellMesh(const CellMesh& mesh, const cMat4& m) {
    if (mesh.vertices.Count() == 0 || mesh.indices.Count() == 0) return;
    CachedMesh c;
    c.positions.resize(size_t(mesh.vertices.Count()));
    for (int i = 0; i < mesh.vertices.Count(); ++i) {
        const float* p = mesh.vertices[i].position;
        c.positions[size_t(i)] = PointThroughMatrix(m, cVec3(p[0], p[1], p[2]));
    }
    c.indices.assign(mesh.indices.Data(), mesh.indices.Data() + mesh.indices.Count());
    for (int l = 0; l < mesh.layers.Count(); ++l) {
        const CellMeshLayer& src = mesh.layers[l];
        CachedColorLayer layer;
        layer.key = src.Key;
        // The colour arrays are copied at whatever length they have; BakeCellMesh reads an entry
        // past the end as zero.
        layer.colors.assign(src.Colors.Data(), src.Colors.Data() + src.Colors.Count());
        layer.second.assign(src.Specular.Data(), src.Specular.Data() + src.Specular.Count());
        c.layers.push_back(std::move(layer));
    }
    meshes.push_back(std::move(c));
}

// Appends one cached mesh per meshed cell, so several volumes can be gathered in one cache as long
// as each matrix leads into the same space.
void SurfaceCache::AddVolume(VolumeObject& volume, const cMat4& m) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) AddCellMesh(*cell->mesh, m);
    });
}

// Wraps each cached triangle in a box and builds the tree over the boxes. The leaves point into
// the meshes vector, so nothing may be added to it between this call and the end of the bake.
void SurfaceCache::Prepare() {
    StartStageTimer(4);
    root = nullptr;
    std::vector<BoxTreeItem> items;
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const CachedMesh& mesh : meshes) {
        // Rounds down to whole triangles: 8 indices give 6 corners, and the last two are ignored.
        const int corners = int(mesh.indices.size()) / 3 * 3;
        for (int t = 0; t < corners; t += 3) {
            cVec3 a(1e30f, 1e30f, 1e30f), b(-1e30f, -1e30f, -1e30f);
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const uint16_t i = mesh.indices[size_t(t + k)];
                if (i >= mesh.positions.size()) {
                    inside = false;
                    break;
                }
                const cVec3& p = mesh.positions[i];
                for (int ax = 0; ax < 3; ++ax) a[ax] = std::min(a[ax], p[ax]), b[ax] = std::max(b[ax], p[ax]);
            }
            // Drops triangles with an index outside the positions. A box still inverted here took
            // in no usable coordinate, as happens when all corners are NaN, because comparisons
            // with NaN leave the starting values.
            if (!inside || a.x > b.x || a.y > b.y) continue;
            for (int ax = 0; ax < 3; ++ax) {
                lo[ax] = std::min(lo[ax], a[ax]), hi[ax] = std::max(hi[ax], b[ax]);
                // Widens the box by a thirty-second of its size on each side: an extent of 0..32
                // becomes -1..33. lo and hi take the size before that and only serve the test
                // below whether anything was gathered.
                const float grow = (b[ax] - a[ax]) / 32.0f;
                a[ax] -= grow, b[ax] += grow;
            }
            // Centre and half size, then the mesh's address and the triangle's first corner.
            // BakeCellMesh gets the last two back as the leaf's a and b.
            items.push_back({(a + b) * 0.5f, (b - a) * 0.5f, intptr_t(&mesh), intptr_t(t)});
        }
    }
    StopStageTimer("Prepare1", 4);
    StartStageTimer(4);
    // With no usable triangle root stays null, and Bake then paints nothing.
    if (!(lo.x > hi.x) && !(lo.y > hi.y) && !items.empty()) {
        root = BoxTree::NewNode(nodePool);
        *root = BoxTreeNode{};
        BoxTree::Build(*root, items.data(), int(items.size()), nodePool);
    }
    StopStageTimer("Prepare2", 4);
    FlushStageTimes();
}

// Sends a ray through each vertex along its normal, picks the cached triangle hit closest to the
// vertex and blends that triangle's layers into the mesh. Bake runs this for many cells at once,
// so the ray and its hit list are local, while the tree and the cached meshes are only read.
void SurfaceCache::BakeCellMesh(CellMesh& mesh, const CellKey& cell, const cMat4& m) {
    if (!root || !owner) return;
    const float p = probeDistance;
    // One flag for the whole cell: GetCell is called at most once, however many vertices and
    // layers follow, and not at all when no hit mesh has layers.
    bool fetched = false;
    BoxTreeRay ray;
    for (int i = 0; i < mesh.vertices.Count(); ++i) {
        const CellVertex& cv = mesh.vertices[i];
        const cVec3 P = PointThroughMatrix(m, cVec3(cv.position[0], cv.position[1], cv.position[2]));
        cVec3 N = VectorThroughMatrix(m, cVec3(cv.normal[0], cv.normal[1], cv.normal[2]));
        const float len = N.Length();
        // The matrix may scale, so the normal is brought back to unit length; otherwise t would
        // not be in the same units as the probe distance. A vertex with a zero or non-finite
        // normal keeps the colours it has.
        if (!(len > 0) || !std::isfinite(len)) continue;
        N *= 1.0f / len;
        // The ray starts p behind the vertex and reaches p in front of it. With p = 2 it is 4 long
        // and the vertex sits at t = 2.
        ray.origin = P - N * p;
        ray.direction = N;
        ray.maxDistance = 2 * p;
        // The ray object is reused from vertex to vertex, so the hits of the one before must go
        // first.
        ray.hits.Clear();
        BoxTree::Query(*root, ray, 0);
        const CachedMesh* best = nullptr;
        int bestCorner = 0;
        float bestD = kNoHit, bestU = 0, bestV = 0;
        for (int h = 0; h < ray.hits.Count(); ++h) {
            const BoxTreeNode* leaf = ray.hits[h];
            const auto* cm = static_cast<const CachedMesh*>(leaf->a);
            const int corner = int(reinterpret_cast<intptr_t>(leaf->b));
            const cVec3& p0 = cm->positions[cm->indices[size_t(corner)]];
            const cVec3& p1 = cm->positions[cm->indices[size_t(corner + 1)]];
            const cVec3& p2 = cm->positions[cm->indices[size_t(corner + 2)]];
            float u = 0, v = 0;
            const float t = scene::RayTriangleIntersect(ray.origin, N, p0, p1, p2, u, v);
            if (!(t < kNoHit)) continue;
            // Distance from the vertex, not from the ray's start: with p = 2, hits at 1.5 and 2.7
            // lie 0.5 and 0.7 away and the first wins. On a tie the hit found earlier stays.
            const float d = std::fabs(t - p);
            if (d < bestD) bestD = d, best = cm, bestCorner = corner, bestU = u, bestV = v;
        }
        if (!best) continue;
        const uint16_t c0 = best->indices[size_t(bestCorner)], c1 = best->indices[size_t(bestCorner + 1)],
                       c2 = best->indices[size_t(bestCorner + 2)];
        for (const CachedColorLayer& L : best->layers) {
            if (!fetched) {
                // The cell's undo copy before its first change.
                owner->GetCell(cell.x, cell.y, cell.z, false, true, true);
                fetched = true;
            }
            const auto corner = [&](const std::vector<uint32_t>& a, uint16_t k) {
                return k < a.size() ? Unpack(a[k]) : Rgba{{0, 0, 0, 0}};
            };
            Rgba q[3] = {corner(L.colors, c0), corner(L.colors, c1), corner(L.colors, c2)};
            // Colours are weighted by alpha before blending, so a fully transparent corner lends
            // no colour. Halfway between opaque red and transparent black, red and alpha are both
            // 127.5; dividing by alpha below gives back full red at half alpha instead of a
            // darkened red.
            for (Rgba& c : q)
                for (int k = 0; k < 3; ++k) c.c[k] *= c.c[3] / 255.0f;
            Rgba r;
            for (int k = 0; k < 4; ++k)
                r.c[k] = q[0].c[k] + (q[1].c[k] - q[0].c[k]) * bestU + (q[2].c[k] - q[0].c[k]) * bestV;
            // Small overshoot in u and v can push alpha below zero. The clamp and the test below
            // also keep the division away from zero.
            if (r.c[3] < 0) r.c[3] = 0;
            CellMeshLayer* target = nullptr;
            if (r.c[3] > 0) {
                for (int k = 0; k < 3; ++k) r.c[k] *= 255.0f / r.c[3];
                target = mesh.GetLayer(L.key);
                if (target && i < target->Colors.Count()) target->Colors[i] = Pack(r);
            }
            // The second values are blended as they are, without alpha weighting, and are written
            // even where the colour had no alpha.
            Rgba s[3] = {corner(L.second, c0), corner(L.second, c1), corner(L.second, c2)};
            Rgba sv;
            for (int k = 0; k < 4; ++k)
                sv.c[k] = s[0].c[k] + (s[1].c[k] - s[0].c[k]) * bestU + (s[2].c[k] - s[0].c[k]) * bestV;
            if (sv.c[0] > 0) {
                if (!target) target = mesh.GetLayer(L.key);
                if (!target) continue;
                // The array is made on first need, one zero per vertex, so vertices that no ray
                // painted read as zero.
                if (target->Specular.Count() == 0) target->Specular.AddValues(0u, mesh.vertices.Count());
                if (i < target->Specular.Count()) target->Specular[i] = Pack(sv);
            }
        }
    }
}

// Rebuilds the tree on each call, so meshes added since the last bake are taken in. The cells are
// listed first because the parallel loop needs them by index; list and keys must stay in step.
void SurfaceCache::Bake(VolumeObject& target, const cMat4& m) {
    Prepare();
    StartStageTimer(4);
    std::vector<CellMesh*> list;
    std::vector<CellKey> keys;
    ForEachVolumeCell(target, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (!cell->mesh) return;
        list.push_back(cell->mesh);
        keys.push_back({x, y, z});
    });
    // Has to be set before the workers start, since BakeCellMesh returns at once without an owner.
    owner = &target;
    if (!list.empty() && root)
        tbb::parallel_for(size_t(0), list.size(), [&](size_t k) { BakeCellMesh(*list[k], keys[k], m); });
    StopStageTimer("Bake", 4);
    FlushStageTimes();
}

void DeleteSurfaceCache(SurfaceCache* cache) { delete cache; }

// ---------------------------------------------------------------------------
// Parts as the scene file keeps them

std::vector<SurfaceCachePart> SurfaceCacheParts(const SurfaceCache* cache) {
    std::vector<SurfaceCachePart> parts;
    if (!cache) return parts;
    for (const CachedMesh& m : cache->meshes) {
        SurfaceCachePart p;
        p.Indices = m.indices;
        p.Positions.reserve(m.positions.size() * 3);
        // Flattened to x, y, z triples, so vertex 2 starts at element 6. MakeSurfaceCache undoes
        // this.
        for (const cVec3& v : m.positions) p.Positions.insert(p.Positions.end(), {v.x, v.y, v.z});
        for (const CachedColorLayer& l : m.layers) p.Layers.push_back({l.key, l.colors, l.second});
        parts.push_back(std::move(p));
    }
    return parts;
}

// The inverse of SurfaceCacheParts, with checks for damaged data; it moves the layer arrays out of
// the parts. The caller owns the result, and no tree is built until the first bake.
SurfaceCache* MakeSurfaceCache(std::vector<SurfaceCachePart>&& parts) {
    auto* cache = new SurfaceCache();
    for (SurfaceCachePart& p : parts) {
        CachedMesh m;
        // Leftover floats are ignored: 7 values make 2 vertices.
        const size_t n = p.Positions.size() / 3;
        if (n == 0) continue;
        m.positions.resize(n);
        for (size_t i = 0; i < n; ++i) m.positions[i] = cVec3(p.Positions[3 * i], p.Positions[3 * i + 1], p.Positions[3 * i + 2]);
        // Keeps only triangles whose three corners exist, so the indices in the cache can be used
        // without another check.
        for (size_t t = 0; t + 2 < p.Indices.size(); t += 3)
            if (p.Indices[t] < n && p.Indices[t + 1] < n && p.Indices[t + 2] < n)
                m.indices.insert(m.indices.end(), {p.Indices[t], p.Indices[t + 1], p.Indices[t + 2]});
        if (m.indices.empty()) continue;
        for (SurfaceCacheLayer& l : p.Layers) {
            CachedColorLayer c;
            c.key = l.LayerId;
            c.colors = std::move(l.Colors);
            // Cut or padded to one entry per vertex. An empty second array stays empty, which
            // stands for a layer without second values.
            c.colors.resize(n, 0u);
            c.second = std::move(l.Specular);
            if (!c.second.empty()) c.second.resize(n, 0u);
            m.layers.push_back(std::move(c));
        }
        cache->meshes.push_back(std::move(m));
    }
    return cache;
}

// ---------------------------------------------------------------------------
// The commands' caches

SurfaceCache* CaptureSurfaceColours(VolumeObject& volume, const cMat4& placement) {
    auto* cache = new SurfaceCache();
    cache->AddVolume(volume, placement);
    // A volume without meshes yields null instead of an empty cache; PaintBackSurfaceColours
    // accepts that null.
    if (cache->meshes.empty()) {
        delete cache;
        return nullptr;
    }
    return cache;
}

void PaintBackSurfaceColours(VolumeObject& volume, SurfaceCache* cache) {
    if (!cache) return;
    // The new surface is looked up in world space, so the placement given at capture has to lead
    // there as well. The cache is not deleted here.
    cache->Bake(volume, volume.volumeToWorld);
    // Comes after the bake, because only cells with layers are marked and the bake may have added
    // some.
    volume.MarkPaintedCellsChanged();
}

void AddVolumeToSurfaceCache(SurfaceCache& cache, VolumeObject& source, const cMat4& m) { cache.AddVolume(source, m); }

void BakeSurfaceCacheInto(SurfaceCache& cache, VolumeObject& target, float rayDepth) {
    cache.probeDistance = rayDepth;
    // The target's positions are used as they are, so the matrices passed when the cache was
    // filled must lead into the target's own space.
    cache.Bake(target, cMat4::Identity);
}

void RestoreSurfaceCacheColours(VolumeObject* volume) {
    if (!volume || !volume->surfaceCache) return;
    SurfaceCache& cache = *volume->surfaceCache;
    cache.probeDistance = BakeLen::ScanRayDepth;
    const float s = volume->surfaceCacheScale;
    // Undoes the change of scale since the cache was filled: at scale 2 the new positions are
    // halved to meet the cached ones. A zero, negative or non-finite scale counts as 1.
    cache.Bake(*volume, cMat4::UniformScaling(s > 0 && std::isfinite(s) ? 1.0f / s : 1.0f));
    volume->MarkPaintedCellsChanged();
}

// ---------------------------------------------------------------------------
// The volume's own paint

void VolumeObject::DropSurfaceCache() {
    if (!surfaceCache) return;
    // In surface mode the cache is thrown away without baking. Otherwise the colours must be baked
    // before the delete below, and the probe distance is whatever the cache last had.
    if (!surfaceMode) {
        const float s = surfaceCacheScale;
        surfaceCache->Bake(*this, cMat4::UniformScaling(s > 0 && std::isfinite(s) ? 1.0f / s : 1.0f));
        MarkPaintedCellsChanged();
    }
    DeleteSurfaceCache(surfaceCache);
    surfaceCache = nullptr;
    surfaceCacheScale = 1.0f;
}

bool VolumeObject::HasPaint() {
    bool found = false;
    ForEachVolumeCell(*this, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        // The walk over the cells is not broken off, so once paint is found the remaining cells
        // return here.
        if (found || !cell->mesh) return;
        const CellMesh& m = *cell->mesh;
        for (int l = 0; l < m.layers.Count() && !found; ++l) {
            const CellMeshLayer& L = m.layers[l];
            if (L.Key == -1) continue;
            // Layer 0 counts as unpainted when it holds the grey, other layers when they hold
            // zero; layer -1 was skipped above.
            const uint32_t plain = L.Key == 0 ? kLayerGrey : 0u;
            for (int i = 0; i < L.Colors.Count() && !found; ++i) found = L.Colors[i] != plain;
            // Only a non-zero top byte counts: 0x01000000 is paint, 0x00FFFFFF is not.
            for (int i = 0; i < L.Specular.Count() && !found; ++i) found = L.Specular[i] > 0xFFFFFFu;
            for (int i = 0; i < L.Emissive.Count() && !found; ++i) found = L.Emissive[i] != 0;
        }
    });
    return found;
}

void VolumeObject::MarkPaintedCellsChanged() {
    ForEachVolumeCell(*this, [this](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        if (cell->mesh && cell->mesh->layers.Count() > 0) MarkCellChanged(x, y, z, true, false);
    });
}

// ---------------------------------------------------------------------------
// Carry-over

namespace {

// Undoes the key coding of ForEachStoredValue: key 3 sets the colour of layer 3, key 65540 its
// second value. A missing layer or a vertex past the array is skipped.
void ApplyCarried(CellMesh& mesh, int i, const CarriedColour& c) {
    if (c.key < 65536) {
        if (CellMeshLayer* l = mesh.GetLayer(c.key); l && i < l->Colors.Count()) l->Colors[i] = c.colour;
        return;
    }
    CellMeshLayer* l = mesh.GetLayer(c.key - kSecondKeyOffset);
    if (!l) return;
    if (l->Specular.Count() == 0) l->Specular.AddValues(0u, mesh.vertices.Count());
    if (i < l->Specular.Count()) l->Specular[i] = c.colour;
}

template <class F>
void ForEachStoredValue(const CellMesh& mesh, F&& f) {
    const int n = mesh.vertices.Count();
    for (int l = mesh.layers.Count() - 1; l >= 0; --l) {
        const CellMeshLayer& L = mesh.layers[l];
        // Second values are carried only when the array covers every vertex, which also makes the
        // index below valid.
        const bool second = L.Specular.Count() >= n;
        for (int i = 0; i < n && i < L.Colors.Count(); ++i) {
            f(i, CarriedColour{L.Key, L.Colors[i]});
            if (second) f(i, CarriedColour{L.Key + kSecondKeyOffset, L.Specular[i]});
        }
    }
}

cVec3 Placed(const CellMesh& mesh, int i, const cMat4& m, bool identity) {
    const float* p = mesh.vertices[i].position;
    const cVec3 v(p[0], p[1], p[2]);
    return identity ? v : PointThroughMatrix(m, v);
}

// Half-unit grid cells: 0.7 falls in cell 1. floor, unlike a cast, sends -0.2 to cell -1, so the
// cells around zero keep the same size.
int GridOf(float v) { return int(std::floor(2.0f * v)); }

}  // namespace

// Negative cells wrap in unsigned arithmetic and still hash consistently. Distant cells can share
// a bucket, so whoever reads a bucket has to compare positions.
uint32_t ColoursByPosition::BucketOf(const cVec3& p) const {
    const uint32_t h = uint32_t(GridOf(p.x)) + uint32_t(GridOf(p.y)) * 2077u + uint32_t(GridOf(p.z)) * 4032791u;
    return h % uint32_t(buckets_.size());
}

void StoreColorsById(ColoursById& table, const CellMesh& mesh) {
    // Without an id for each vertex nothing is stored, since the ids are indexed by vertex number.
    // Restoring is more lenient and just passes over vertices beyond the last id.
    if (mesh.vertexIds.Count() < mesh.vertices.Count()) return;
    ForEachStoredValue(mesh, [&](int i, CarriedColour c) { table.Insert(mesh.vertexIds[i], c); });
}

void RestoreColorsById(const ColoursById& table, CellMesh& mesh) {
    if (mesh.vertexIds.Count() == 0) return;
    for (int i = 0; i < mesh.vertices.Count() && i < mesh.vertexIds.Count(); ++i)
        table.ForEach(mesh.vertexIds[i], [&](const CarriedColour& c) { ApplyCarried(mesh, i, c); });
}

// The matrix takes the vertices into the table's space; the one given on restoring must lead into
// the same space for positions to match.
void StoreColorsByPosition(ColoursByPosition& table, const CellMesh& mesh, const cMat4& m) {
    const bool identity = m.ApproxEqual(cMat4::Identity, 1e-6f);
    ForEachStoredValue(mesh, [&](int i, CarriedColour c) { table.Insert(Placed(mesh, i, m, identity), c); });
}

void RestoreColorsByPosition(const ColoursByPosition& table, CellMesh& mesh, const cMat4& m) {
    const bool identity = m.ApproxEqual(cMat4::Identity, 1e-6f);
    for (int i = 0; i < mesh.vertices.Count(); ++i) {
        const cVec3 p = Placed(mesh, i, m, identity);
        float best = 1.51f;
        cVec3 at;
        bool found = false;
        // Eight probes a quarter unit off, half a grid cell, reach the cells nearest to the point:
        // x = 0.6 probes 0.35 and 0.85, cells 0 and 1. Looking only into the point's own cell
        // would miss a close neighbour just across a border.
        for (int dz = -1; dz <= 1; dz += 2)
            for (int dy = -1; dy <= 1; dy += 2)
                for (int dx = -1; dx <= 1; dx += 2)
                    for (const ColoursByPosition::Node& n : table.Bucket(p + cVec3(0.25f * dx, 0.25f * dy, 0.25f * dz))) {
                        const float d = n.position.FastDistance(p);
                        if (d < best) best = d, at = n.position, found = true;
                    }
        if (!found || !(best < 1.5f)) continue;
        // Each layer's colour and second value are separate nodes, so the bucket is walked again
        // to apply all that were stored at the winning position. Where several share a layer, the
        // one applied last stays.
        for (const ColoursByPosition::Node& n : table.Bucket(at))
            if (n.position.FastDistance(at) < 1e-12f) ApplyCarried(mesh, i, n.value);
    }
}

// All cells share one table, so on restoring a vertex can take its colour from what was a
// neighbouring cell.
void StoreVolumeColorsByPosition(ColoursByPosition& table, VolumeObject& volume, const cMat4& m) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) StoreColorsByPosition(table, *cell->mesh, m);
    });
}

void RestoreVolumeColorsByPosition(const ColoursByPosition& table, VolumeObject& volume, const cMat4& m) {
    ForEachVolumeCell(volume, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) RestoreColorsByPosition(table, *cell->mesh, m);
    });
}

void SmoothSurfaceCache(VolumeObject* volume, const comms::cVec3& point, float radius, float strength) {
    // In the transpose mode the surface the smoothing works on is the pose
    // selection held by the volume's merged mesh.
    if (!volume) return;
    // The volume's surfaceCache is not touched here; the work goes entirely to the merged mesh.
    volume->mergedMesh.OperateAtPoint(point, radius, strength, volume);
}

}  // namespace voxel
