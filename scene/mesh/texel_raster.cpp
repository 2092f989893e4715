// Filling a texel store from the faces of its render target: every face is
// scan-converted in texture space over its UV box (one texel below, two
// above on each axis); each covered texel gets the face's tangent frame,
// material and sub-object in the grid and a place in the face's texel list
// (position and normal on the surface), and the face's index in the owner
// map that the margin links read. Large faces list their texels by 16 x 16
// blocks with a bounding sphere each.
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ClassEngine/spinlock.h"
#include "scene/mesh/triangulate.h"
#include "comms/core/log.h"
#include "io/exchange/model_import.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/tangent_raster.h"
#include "scene/mesh/texel_build_frames.h"
#include "voxel/brush/stage_timer.h"

namespace scene {

using comms::cVec3;

namespace {

// Held around each write of a texel record and its owner-map entry, so that
// two faces that overlap in UV never leave a texel half of each: one lock
// for the texels of a group of tiles, so that faces far apart do not wait
// for each other.
// Each lock on a cache line of its own.
constexpr int kTexelLocks = 256;
struct alignas(64) PaddedLock {
    std::atomic<uint8_t> byte{0};
};
PaddedLock TexelLocks[kTexelLocks];

std::atomic<uint8_t>* TexelLockOf(int x, int y) {
    return &TexelLocks[(uint32_t(x >> 4) * 31u + uint32_t(y >> 4) * 17u) % kTexelLocks].byte;
}

// Faces whose raster holds more records are rasterised in bands of rows,
// each of at most kBandRaster records, so that a face over the whole of the
// largest store is taken with bounded memory.
constexpr int64_t kMaxFaceRaster = int64_t(1) << 22;
constexpr int64_t kBandRaster = int64_t(1) << 21;
// A face's raster spans at most the store once over, with this margin: UVs
// that reach further claim texels the store does not have.
constexpr int64_t kRasterMargin = 8;
// Rasters up to this many records need no justification by their area;
// above it a raster may hold at most kAreaSlack times the texels the face's
// UVs cover (plus its box's edge): a face whose corners lie almost on a line
// across a large store covers next to nothing of its box.
constexpr int64_t kFreeRaster = int64_t(1) << 22;
constexpr int64_t kAreaSlack = 8;
// Faces with larger rasters are built one at a time after the parallel pass,
// so that the workers never hold more than one such raster each.
constexpr int64_t kParallelRaster = int64_t(1) << 20;
// Small faces whose rasters hold no more texels than this in all are built
// in one pass: tasks cost more than the rasters.
constexpr int64_t kSerialRasterTexels = int64_t(1) << 14;
// Stores with more texels are refused (their owner map alone would take
// 4 bytes a texel).
constexpr int64_t kMaxStoreTexels = int64_t(1) << 28;
// Texels up to which a face's list has no clusters.
constexpr int kUnclusteredTexels = 256;

// The layer the build's reset gives its neutral value.
constexpr int kBaseLayerId = 0;

// The scene's base layer, or null when it has none (none is made here).
OneLayerInfo* BaseLayer(const PaintScene& scene) {
    for (int i = 0; i < scene.Layers.NValues; ++i)
        if (scene.Layers[i] && scene.Layers[i]->LayerID == kBaseLayerId) return scene.Layers[i];
    return nullptr;
}

const FaceCorner* CornerAt(const PaintScene& scene, int corner) {
    return corner >= 0 && corner < scene.Corners.NValues ? &scene.Corners[corner] : nullptr;
}

cVec3 PositionOf(const PaintScene& scene, const FaceCorner& c) {
    return c.VertexIndex < uint32_t(scene.Vertices.NValues) ? scene.Vertices[int(c.VertexIndex)].Position
                                                             : cVec3(0, 0, 0);
}

cVec3 NormalOf(const PaintScene& scene, const FaceCorner& c) {
    return c.NormalIndex < uint32_t(scene.Normals.NValues) ? scene.Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
}

// 32767 / scale times the component, truncated; 0 for a zero scale.
int16_t Direction(float component, float scale) {
    if (!(scale > 0.0f)) return 0;
    const float v = component * (32767.0f / scale);
    if (!(std::fabs(v) <= 32767.0f)) return v > 0 ? 32767 : -32767;
    return int16_t(v);
}

// The face's local raster: grid texel (X0 + i, Y0 + j) for i < W, j < H.
struct FaceRaster {
    int X0 = 0, Y0 = 0, W = 0, H = 0;
};

// The raster of the UV box, or false (with a log line) for UVs that are not
// finite or that would give too large a raster.
bool RasterOfBox(int face, double minU, double maxU, double minV, double maxV, int gridW, int gridH,
                 FaceRaster& out, bool log) {
    const double bound = 1e9;
    const double a = std::floor(double(gridW) * minU) - 1, b = std::floor(double(gridW) * maxU) + 2;
    const double c = std::floor(double(gridH) * minV) - 1, d = std::floor(double(gridH) * maxV) + 2;
    if (!(std::fabs(a) < bound && std::fabs(b) < bound && std::fabs(c) < bound && std::fabs(d) < bound)) {
        if (log) comms::LogMessage("Texel store: face %d skipped, its texture coordinates are not usable\n", face);
        return false;
    }
    const int64_t w = int64_t(b) - int64_t(a) + 1, h = int64_t(d) - int64_t(c) + 1;
    if (w <= 0 || h <= 0 || w > int64_t(gridW) + kRasterMargin || h > int64_t(gridH) + kRasterMargin) {
        if (log)
            comms::LogMessage("Texel store: face %d skipped, its texture area of %lld x %lld texels does not fit the "
                              "store of %d x %d\n",
                              face, (long long)w, (long long)h, gridW, gridH);
        return false;
    }
    out = {int(a), int(c), int(w), int(h)};
    return true;
}

// Writes the frame, state, material and sub-object of a covered texel.
void WriteTexel(GridTexel& t, const TexelGeometry& g, uint8_t subObject, uint8_t material) {
    const cVec3 tangent(g.Attribute2[0], g.Attribute2[1], g.Attribute2[2]);
    const cVec3 bitangent(g.Attribute3[0], g.Attribute3[1], g.Attribute3[2]);
    const cVec3 normal(g.Attribute1[0], g.Attribute1[1], g.Attribute1[2]);
    const float su = tangent.Length(), sv = bitangent.Length();
    TexelBuildFrame frame{};
    for (int k = 0; k < 3; ++k) {
        frame.Tangent[k] = Direction(tangent[k], su);
        frame.Bitangent[k] = Direction(bitangent[k], sv);
    }
    frame.Handedness = cVec3::Cross(tangent, bitangent).Dot(normal) > 0.0f ? 1 : 0;
    t.LengthU = su;
    t.LengthV = sv;
    t.SetBuildFrame(frame);
    t.State = (kTexelCovered << 28) | (t.State & 0x0FFFFFFFu);
    t.SubObject = subObject;
    t.Material = material;
}

// The few tiles one face covers, each with its cursor, so that a face's
// texels look each tile up (and take the table's locks) once.
class FaceTiles {
public:
    // The cursor on texel (x, y) (wrapped), or null when its tile cannot be
    // had; lookup(cursor, x, y) moves a fresh cursor there.
    template <class Lookup>
    TileCursor* At(int x, int y, Lookup&& lookup) {
        const int tx = x >> 4, ty = y >> 4;
        for (int i = 0; i < count_; ++i) {
            Slot& s = slots_[(last_ + i) % count_];
            if (s.tx != tx || s.ty != ty) continue;
            last_ = (last_ + i) % count_;
            return Place(s, x, y);
        }
        Slot& s = slots_[next_];
        last_ = next_;
        next_ = (next_ + 1) % kSlots;
        if (count_ < kSlots) ++count_;
        s.tx = tx, s.ty = ty;
        s.cursor = TileCursor();
        s.found = lookup(s.cursor, x, y);
        return Place(s, x, y);
    }

private:
    struct Slot {
        int tx = -1, ty = -1;
        bool found = false;
        TileCursor cursor;
    };
    static TileCursor* Place(Slot& s, int x, int y) {
        if (!s.found) return nullptr;
        s.cursor.LocalX = x & 15;
        s.cursor.LocalY = y & 15;
        s.cursor.Index = s.cursor.LocalY * kTileSide + s.cursor.LocalX;
        return &s.cursor;
    }
    static constexpr int kSlots = 8;
    Slot slots_[kSlots];
    int count_ = 0, next_ = 0, last_ = 0;
};

// The raster of the face's UV box in a store of gridW x gridH, or false
// (logged with log) for a face without corners or with unusable UVs.
bool FaceRasterOf(const PaintScene& scene, int face, int gridW, int gridH, FaceRaster& r, bool log) {
    float minU = FLT_MAX, maxU = -FLT_MAX, minV = FLT_MAX, maxV = -FLT_MAX;
    bool finite = true;
    // Twice the UV area of the face's loop, in texels (shoelace, closed).
    double area2 = 0, firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    bool any = false;
    ForEachLoopEntry(scene, face, [&](int corner) {
        const FaceCorner* c = CornerAt(scene, corner);
        if (!c) return;
        finite = finite && std::isfinite(c->U) && std::isfinite(c->V);
        minU = std::fmin(minU, c->U), maxU = std::fmax(maxU, c->U);
        minV = std::fmin(minV, c->V), maxV = std::fmax(maxV, c->V);
        const double x = double(c->U) * gridW, y = double(c->V) * gridH;
        if (any) area2 += lastX * y - x * lastY;
        else firstX = x, firstY = y, any = true;
        lastX = x, lastY = y;
    });
    if (maxU < minU) return false;  // no corners
    if (!finite) {
        if (log) comms::LogMessage("Texel store: face %d skipped, its texture coordinates are not finite\n", face);
        return false;
    }
    if (!RasterOfBox(face, minU, maxU, minV, maxV, gridW, gridH, r, log)) return false;
    area2 += lastX * firstY - firstX * lastY;
    const int64_t records = int64_t(r.W) * r.H;
    const double justified = double(kAreaSlack) * (std::fabs(area2) / 2 + double(r.W) + double(r.H));
    if (records > kFreeRaster && double(records) > justified) {
        if (log)
            comms::LogMessage("Texel store: face %d skipped, its raster of %d x %d texels is out of all proportion to "
                              "the %.0f texels it covers\n",
                              face, r.W, r.H, std::fabs(area2) / 2);
        return false;
    }
    return true;
}

thread_local const PaintScene* FramesMadeFor = nullptr;

}  // namespace

CornerFramesMade::CornerFramesMade(const PaintScene* scene) : saved_(FramesMadeFor) { FramesMadeFor = scene; }
CornerFramesMade::~CornerFramesMade() { FramesMadeFor = saved_; }
bool CornerFramesMade::For(const PaintScene* scene) { return scene && FramesMadeFor == scene; }

namespace {

// Rows [row0, row0 + rows) of the face's raster: its triangles' geometry per
// texel, FaceIndex -1 where none covers it. False without the memory.
bool RasterizeBand(const PaintScene& scene, int face, int gridW, int gridH, const FaceRaster& r, int row0, int rows,
                   std::vector<TexelGeometry>& records, app::TriangulatedPolygon& polygon) {
    try {
        records.assign(size_t(r.W) * size_t(rows), TexelGeometry{});
    } catch (const std::bad_alloc&) {
        comms::LogMessage("Texel store: face %d skipped, no memory for %d x %d texels\n", face, r.W, rows);
        return false;
    }
    for (TexelGeometry& g : records) g.FaceIndex = -1;

    scene.AppendFaceTriangles(polygon, face, false);
    TriRast3D op;
    op.records = records.data();
    op.width = r.W;
    op.height = rows;
    op.faceIndex = face;
    const int y0 = r.Y0 + row0;
    for (int i = 0; i + 2 < polygon.triangles.count; i += 3) {
        const FaceCorner* A = CornerAt(scene, polygon.triangles[i]);
        const FaceCorner* B = CornerAt(scene, polygon.triangles[i + 1]);
        const FaceCorner* C = CornerAt(scene, polygon.triangles[i + 2]);
        if (!A || !B || !C) continue;
        const cVec3 pA = PositionOf(scene, *A), pB = PositionOf(scene, *B), pC = PositionOf(scene, *C);
        const cVec3 nA = NormalOf(scene, *A), nB = NormalOf(scene, *B), nC = NormalOf(scene, *C);
        const cVec3 e1 = pB - pA, e2 = pC - pA;
        const cVec3 n = cVec3::Cross(e2, e1).Normalized();
        // The surface gradients of u and v: g . e1 = du1, g . e2 = du2, g . n = 0.
        const cVec3 r1 = cVec3::Cross(e2, n), r2 = cVec3::Cross(n, e1);
        const double det = double(e1.Dot(r1));
        float su = 0.0f, sv = 0.0f;  // a triangle without area has no gradients
        if (std::fabs(det) > 1e-14) {
            const cVec3 gu = (r1 * (B->U - A->U) + r2 * (C->U - A->U)) / float(det);
            const cVec3 gv = (r1 * (B->V - A->V) + r2 * (C->V - A->V)) / float(det);
            su = 4.0f * gu.Length();
            sv = 4.0f * gv.Length();
            if (!std::isfinite(su)) su = 0.0f;
            if (!std::isfinite(sv)) sv = 0.0f;
        }
        op.attribute0 = {pA, pB - pA, pC - pA};
        op.attribute1 = {nA, nB - nA, nC - nA};
        op.attribute2 = {A->Tangent * su, (B->Tangent - A->Tangent) * su, (C->Tangent - A->Tangent) * su};
        op.attribute3 = {A->Bitangent * sv, (B->Bitangent - A->Bitangent) * sv, (C->Bitangent - A->Bitangent) * sv};
        const auto point = [&](const FaceCorner& c) {
            return cVec3(float(double(gridW) * c.U - r.X0), float(double(gridH) * c.V - y0), 0.0f);
        };
        op.RasterizeTriangle(point(*A), point(*B), point(*C));
    }
    return true;
}

// The bands of the raster's rows, (first row, row count): one band for a
// raster of up to kMaxFaceRaster records, else bands of whole 16-row blocks
// of the store (the clusters' blocks never straddle two bands).
std::vector<std::pair<int, int>> RasterBands(const FaceRaster& r) {
    if (int64_t(r.W) * r.H <= kMaxFaceRaster) return {{0, r.H}};
    const int blocks = std::max<int>(1, int(kBandRaster / (int64_t(r.W) * 16)));
    std::vector<std::pair<int, int>> bands;
    for (int row = 0; row < r.H;) {
        const int end = std::min(r.H, ((((r.Y0 + row) >> 4) + blocks) << 4) - r.Y0);
        bands.push_back({row, end - row});
        row = end;
    }
    return bands;
}

}  // namespace

namespace {

// What a worker keeps from one face to the next of a build: the tiles its
// faces touched last (while the store is built no tile moves or goes, and a
// tile once looked up with create has had all a lookup does to it), the
// raster's records and the triangulation's lists.
struct RasterScratch {
    FaceTiles tiles;
    std::vector<TexelGeometry> records;
    app::TriangulatedPolygon polygon;
    RasterScratch() = default;
    RasterScratch(const RasterScratch&) = delete;
    RasterScratch& operator=(const RasterScratch&) = delete;
    ~RasterScratch() { polygon.Free(); }
};

// The texel lock a face's writes hold, kept from one texel to the next of
// the same lock (a face's texels lie in a tile or few) and given up before
// another is taken, so that a worker never holds two.
class HeldTexelLock {
public:
    HeldTexelLock() = default;
    HeldTexelLock(const HeldTexelLock&) = delete;
    HeldTexelLock& operator=(const HeldTexelLock&) = delete;
    ~HeldTexelLock() { Release(); }
    void Hold(std::atomic<uint8_t>* lock) {
        if (lock == held_) return;
        Release();
        SpinLock::Lock(lock);
        held_ = lock;
    }
    void Release() {
        if (held_) held_->store(0, std::memory_order_release);
        held_ = nullptr;
    }

private:
    std::atomic<uint8_t>* held_ = nullptr;
};

void RasterizeFaceWith(MicroVertexGrid& grid, PaintScene& scene, int face, int* ownerMap, RasterScratch& scratch);

}  // namespace

void MicroVertexGrid::RasterizeFace(PaintScene& scene, int face, int* ownerMap) {
    RasterScratch scratch;
    RasterizeFaceWith(*this, scene, face, ownerMap, scratch);
}

namespace {

void RasterizeFaceWith(MicroVertexGrid& grid, PaintScene& scene, int face, int* ownerMap, RasterScratch& scratch) {
    const int Width = grid.Width, Height = grid.Height;
    if (face < 0 || face >= scene.Faces.NValues || Width <= 0 || Height <= 0) return;
    FacePatch& patch = scene.Faces[face];
    FaceTexelList::Free(patch.TexelList);
    patch.TexelList = nullptr;

    FaceRaster r;
    if (!FaceRasterOf(scene, face, Width, Height, r, true)) return;

    // A raster of several bands is taken twice: once to count the texels
    // its list needs, once to fill it.
    const std::vector<std::pair<int, int>> bands = RasterBands(r);
    std::vector<TexelGeometry>& records = scratch.records;
    int covered = 0;
    for (const auto& [row0, rows] : bands) {
        if (!RasterizeBand(scene, face, Width, Height, r, row0, rows, records, scratch.polygon)) return;
        for (const TexelGeometry& g : records)
            if (g.FaceIndex != -1) ++covered;
    }
    FaceTexelList* list = FaceTexelList::Alloc(covered);
    patch.TexelList = list;
    if (covered == 0) return;

    const uint8_t subObject = uint8_t(patch.SubObject), material = uint8_t(patch.Material);
    FaceTexel* out = list->Texels();
    int next = 0;
    FaceTiles& tiles = scratch.tiles;
    HeldTexelLock texelLock;
    int bandRow0 = 0;  // the first raster row the records hold
    const auto at = [&](int i, int j) -> const TexelGeometry& {
        return records[size_t(j - bandRow0) * size_t(r.W) + size_t(i)];
    };
    const auto lookup = [&](TileCursor& c, int x, int y) { return grid.GetTileLocked(c, x, y, true, false, false); };
    const auto emit = [&](int i, int j) {
        const TexelGeometry& g = at(i, j);
        const int X = PositiveMod(r.X0 + i, Width), Y = PositiveMod(r.Y0 + j, Height);
        FaceTexel& ft = out[next++];
        std::memcpy(ft.Position, g.Attribute0, sizeof ft.Position);
        std::memcpy(ft.Normal, g.Attribute1, sizeof ft.Normal);
        ft.X = int16_t(X);
        ft.Y = int16_t(Y);
        TileCursor* cursor = tiles.At(X, Y, lookup);
        if (!cursor && !ownerMap) return;
        texelLock.Hold(TexelLockOf(X, Y));
        if (ownerMap) {
            int& owner = ownerMap[size_t(Y) * size_t(Width) + size_t(X)];
            if (grid.HigherFaceKeepsTexel && owner > face) return;
            owner = face;
        }
        if (cursor) WriteTexel(cursor->Texel(), g, subObject, material);
    };

    std::vector<TexelCluster> clusters;
    for (size_t band = 0; band < bands.size(); ++band) {
        const auto [row0, rows] = bands[band];
        texelLock.Release();
        if (bands.size() > 1 && !RasterizeBand(scene, face, Width, Height, r, row0, rows, records, scratch.polygon)) {
            // The memory went between the passes: the list keeps what was emitted.
            list->Count = next;
            break;
        }
        bandRow0 = row0;
        if (covered <= kUnclusteredTexels) {
            for (int j = row0; j < row0 + rows; ++j)
                for (int i = 0; i < r.W; ++i)
                    if (at(i, j).FaceIndex != -1) emit(i, j);
            continue;
        }
        const int blockRow0 = (r.Y0 + row0) >> 4;
        const int blockRow1 = bands.size() > 1 ? (r.Y0 + row0 + rows - 1) >> 4 : (r.Y0 + r.H) >> 4;
        for (int bx = r.X0 >> 4; bx <= (r.X0 + r.W) >> 4; ++bx)
            for (int by = blockRow0; by <= blockRow1; ++by) {
                // The block's raster texels, clipped to the raster and the band.
                const int i0 = std::max(bx * 16 - r.X0, 0), i1 = std::min(bx * 16 + 16 - r.X0, r.W);
                const int j0 = std::max(by * 16 - r.Y0, row0), j1 = std::min(by * 16 + 16 - r.Y0, row0 + rows);
                double sum[3] = {0, 0, 0};
                int count = 0;
                for (int j = j0; j < j1; ++j)
                    for (int i = i0; i < i1; ++i) {
                        const TexelGeometry& g = at(i, j);
                        if (g.FaceIndex == -1) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += g.Attribute0[k];
                        ++count;
                    }
                if (count == 0) continue;
                TexelCluster cluster;
                cluster.First = next;
                cluster.Count = count;
                cluster.BlockX = int16_t(bx);
                cluster.BlockY = int16_t(by);
                for (int k = 0; k < 3; ++k) cluster.Centre[k] = float(sum[k] / count);
                double radius2 = 0.0;
                for (int j = j0; j < j1; ++j)
                    for (int i = i0; i < i1; ++i) {
                        const TexelGeometry& g = at(i, j);
                        if (g.FaceIndex == -1) continue;
                        double d2 = 0.0;
                        for (int k = 0; k < 3; ++k) {
                            const double d = double(g.Attribute0[k]) - double(cluster.Centre[k]);
                            d2 += d * d;
                        }
                        radius2 = std::max(radius2, d2);
                        emit(i, j);
                    }
                cluster.Radius = float(std::sqrt(radius2));
                clusters.push_back(cluster);
            }
    }
    if (covered <= kUnclusteredTexels) return;
    TexelClusterList* groups = AllocTexelClusters(int(clusters.size()));
    if (!clusters.empty()) std::memcpy(groups->Items(), clusters.data(), clusters.size() * sizeof(TexelCluster));
    list->Groups = groups;
}

}  // namespace

bool MicroVertexGrid::Build(PaintScene& scene, int renderTarget, bool reset) {
    paint::RegisterPenDabCallbacks();
    if (Width <= 0 || Height <= 0) {
        comms::LogMessage("Texel store of render target %d: no size, nothing built\n", renderTarget);
        return false;
    }
    const uint64_t texels = uint64_t(uint32_t(Width)) * uint64_t(uint32_t(Height));
    if (texels > uint64_t(kMaxStoreTexels)) {
        comms::LogMessage("Texel store of render target %d: %d x %d texels are too many, nothing built\n",
                          renderTarget, Width, Height);
        return false;
    }
    int* ownerMap = new (std::nothrow) int[size_t(texels)];
    if (!ownerMap) {
        comms::LogMessage("Texel store of render target %d: no memory for the owner map of %d x %d texels\n",
                          renderTarget, Width, Height);
        return false;
    }
    std::fill(ownerMap, ownerMap + size_t(texels), -1);

    Rebuilt = true;
    Scene = &scene;
    // Slot 4 times the build; the build keeps no counters of its own, as
    // nothing reads them.
    voxel::StartStageTimer(4);

    DynArray<int> faces;
    for (int f = 0; f < scene.Faces.NValues; ++f)
        if (scene.Faces[f].RenderTarget == renderTarget) faces.Add(f);

    if (!CornerFramesMade::For(&scene)) io::RebuildFromFaceMap(scene, 0, 0);

    // Small rasters in parallel, large ones one after the other: the build
    // never holds more than one large raster.
    std::vector<uint8_t> isLarge(size_t(faces.NValues), 0);
    // The raster texels of each small face, to know whether the small ones
    // are worth tasks of their own.
    std::vector<int64_t> smallTexels(size_t(faces.NValues), 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, faces.NValues, 4096), [&](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            FaceRaster r;
            const bool rastered = FaceRasterOf(scene, faces[i], Width, Height, r, false);
            const int64_t area = rastered ? int64_t(r.W) * r.H : 0;
            isLarge[size_t(i)] = rastered && area > kParallelRaster;
            if (!isLarge[size_t(i)]) smallTexels[size_t(i)] = area;
        }
    });
    DynArray<int> small, large;
    small.Reserve(faces.NValues);
    int64_t smallArea = 0;
    for (int i = 0; i < faces.NValues; ++i) {
        (isLarge[size_t(i)] ? large : small).Add(faces[i]);
        smallArea += smallTexels[size_t(i)];
    }
    if (smallArea <= kSerialRasterTexels) {
        // Little to rasterise (a small model or texture): one after the
        // other, in face order, which is what the tasks below give as well.
        RasterScratch scratch;
        for (int f : small) RasterizeFaceWith(*this, scene, f, ownerMap, scratch);
    } else {
        // A texel on the line between two faces keeps the later face, as
        // when the faces are taken one after the other.
        HigherFaceKeepsTexel = true;
        tbb::enumerable_thread_specific<RasterScratch> scratch;
        tbb::parallel_for(tbb::blocked_range<int>(0, small.NValues), [&](const tbb::blocked_range<int>& range) {
            RasterScratch& mine = scratch.local();
            for (int i = range.begin(); i != range.end(); ++i) RasterizeFaceWith(*this, scene, small[i], ownerMap, mine);
        });
        HigherFaceKeepsTexel = false;
    }
    {
        RasterScratch scratch;
        for (int f : large) RasterizeFaceWith(*this, scene, f, ownerMap, scratch);
    }

    BuildSeams(renderTarget, ownerMap);

    // The base layer, not the current one, takes the neutral value: an upper
    // layer stays clear where it has no paint.
    if (OneLayerInfo* base = BaseLayer(scene)) {
        ForEachTile([&](int, int, MicroVertexTile* tile) { tile->Current = tile->FindLayer(scene, base, false); });
        SelectLayerInChangedTiles(kBaseLayerId, false);
    }
    ResetTexelsOfFaces(faces, reset);

    delete[] ownerMap;
    SetCurrentLayer(scene.CurrentLayerId);
    return true;
}

void MicroVertexGrid::TouchFaceTiles(int face) {
    if (!Scene || face < 0 || face >= Scene->Faces.NValues) return;
    const FaceTexelList* list = Scene->Faces[face].TexelList;
    if (!list) return;
    const FaceTexel* texels = list->Texels();
    TileCursor cursor;
    if (const TexelClusterList* clusters = list->Clusters()) {
        for (int c = 0; c < clusters->Count; ++c) {
            const TexelCluster& cl = clusters->Items()[c];
            if (cl.First < 0 || cl.First >= list->Count) continue;
            GetTileLocked(cursor, texels[cl.First].X, texels[cl.First].Y, true, true, true);
        }
        return;
    }
    for (int i = 0; i < list->Count; ++i) GetTileLocked(cursor, texels[i].X, texels[i].Y, true, true, true);
}

void MicroVertexGrid::TouchFaceTiles(int face, TouchMemo& memo) {
    if (!Scene || face < 0 || face >= Scene->Faces.NValues) return;
    const FaceTexelList* list = Scene->Faces[face].TexelList;
    if (!list) return;
    if (memo.Grid != this) memo.Reset(this);
    const FaceTexel* texels = list->Texels();
    TileCursor cursor;
    // The memo is keyed by the texel's tile before the wrap round the store:
    // one key names one tile, a tile under two keys is only touched twice.
    auto touch = [&](int x, int y) {
        const int64_t key = (int64_t(x >> 4) << 32) ^ int64_t(uint32_t(y >> 4));
        const uint32_t slot = uint32_t((x >> 4) * 31 + (y >> 4) * 131) % uint32_t(TouchMemo::kSlots);
        if (memo.Keys[slot] != key) {
            GetTileLocked(cursor, x, y, true, true, true);
            memo.Keys[slot] = key;
            memo.Tiles[slot] = cursor.Tile;
        }
        const MicroVertexTile* tile = memo.Tiles[slot];
        if (!tile || unsigned(x) >= unsigned(Width) || unsigned(y) >= unsigned(Height)) return;
        const int i = (y & 15) * kTileSide + (x & 15);
        __builtin_prefetch(&tile->Texels[i]);
        if (tile->Current) __builtin_prefetch(&tile->Current->Texels[i]);
        if (tile->StrokeSnapshot) __builtin_prefetch(&tile->StrokeSnapshot->Texels[i]);
    };
    if (const TexelClusterList* clusters = list->Clusters()) {
        for (int c = 0; c < clusters->Count; ++c) {
            const TexelCluster& cl = clusters->Items()[c];
            if (cl.First < 0 || cl.First >= list->Count) continue;
            touch(texels[cl.First].X, texels[cl.First].Y);
        }
        return;
    }
    for (int i = 0; i < list->Count; ++i) touch(texels[i].X, texels[i].Y);
}

void MicroVertexGrid::ResetFaceTexels(int face, bool reset) {
    if (!Scene || face < 0 || face >= Scene->Faces.NValues) return;
    PaintScene& scene = *Scene;
    const FaceTexelList* list = scene.Faces[face].TexelList;
    if (!list) return;
    OneLayerInfo* base = BaseLayer(scene);
    const FaceTexel* texels = list->Texels();
    FaceTiles tiles;
    const auto lookup = [&](TileCursor& c, int x, int y) {
        if (!GetTile(c, x, y, true, true, false)) return false;
        // The cursor's entry: the base layer's, made where missing.
        c.Entry = base ? c.Tile->FindLayer(scene, base, true) : nullptr;
        return true;
    };
    for (int i = 0; i < list->Count; ++i) {
        const TileCursor* cursor = tiles.At(texels[i].X, texels[i].Y, lookup);
        if (!cursor || !cursor->Entry) continue;
        if (reset) {
            TileLayerTexel& s = cursor->Entry->Texels[cursor->Index];
            s.Depth = 0.0f;
            s.Colour = 0xFF808080u;
            s.Reserved8 = 0;
            s.Reserved10[0] = 0;
        }
        cursor->Tile->MarkChanged();
        cursor->Texel().Freeze = 0;
    }
}

void MicroVertexGrid::ResetTexelsOfFaces(const DynArray<int>& faces, bool reset) {
    if (!Scene || Width <= 0 || Height <= 0 || faces.NValues == 0) return;
    PaintScene& scene = *Scene;
    OneLayerInfo* base = BaseLayer(scene);
    const int tilesX = (Width + kTileSide - 1) / kTileSide, tilesY = (Height + kTileSide - 1) / kTileSide;
    const size_t tileCount = size_t(tilesX) * size_t(tilesY);
    // The faces' texels, a bit each, four words to a tile (zeroed).
    const std::unique_ptr<std::atomic<uint64_t>[]> listed(new std::atomic<uint64_t>[tileCount * 4]());
    // Fixed runs of faces, each listing the tiles it touches in the order
    // its faces first touch them: the runs' lists in run order, each tile
    // kept at its first place, give the order of the faces taken in turn.
    constexpr int kRunFaces = 4096;
    const int runs = (faces.NValues + kRunFaces - 1) / kRunFaces;
    std::vector<std::vector<uint32_t>> touched(static_cast<size_t>(runs));
    tbb::enumerable_thread_specific<std::vector<uint32_t>> stamps([&] { return std::vector<uint32_t>(tileCount, 0); });
    tbb::parallel_for(tbb::blocked_range<int>(0, runs, 1), [&](const tbb::blocked_range<int>& range) {
        std::vector<uint32_t>& stamp = stamps.local();
        for (int run = range.begin(); run != range.end(); ++run) {
            std::vector<uint32_t>& order = touched[size_t(run)];
            const int end = std::min(faces.NValues, (run + 1) * kRunFaces);
            for (int i = run * kRunFaces; i < end; ++i) {
                const int face = faces[i];
                if (face < 0 || face >= scene.Faces.NValues) continue;
                const FaceTexelList* list = scene.Faces[face].TexelList;
                if (!list) continue;
                const FaceTexel* texels = list->Texels();
                for (int k = 0; k < list->Count; ++k) {
                    const int x = PositiveMod(texels[k].X, Width), y = PositiveMod(texels[k].Y, Height);
                    const uint32_t tile = uint32_t((y >> 4) * tilesX + (x >> 4));
                    const int bit = (y & 15) * kTileSide + (x & 15);
                    listed[size_t(tile) * 4 + size_t(bit >> 6)].fetch_or(uint64_t(1) << (bit & 63),
                                                                         std::memory_order_relaxed);
                    if (stamp[tile] != uint32_t(run) + 1) {
                        stamp[tile] = uint32_t(run) + 1;
                        order.push_back(tile);
                    }
                }
            }
        }
    });
    // The tiles in first-touch order, each looked up (made where missing)
    // and put into the changed set as the per-face reset does.
    std::vector<uint8_t> seen(tileCount, 0);
    std::vector<std::pair<uint32_t, MicroVertexTile*>> tiles;
    for (const std::vector<uint32_t>& order : touched)
        for (uint32_t t : order) {
            if (seen[t]) continue;
            seen[t] = 1;
            TileCursor cursor;
            GetTile(cursor, int(t % uint32_t(tilesX)) * kTileSide, int(t / uint32_t(tilesX)) * kTileSide, true, true,
                    false);
            if (cursor.Tile) tiles.emplace_back(t, cursor.Tile);
        }
    // Each tile alone: the base layer's entry (made where missing), then its
    // listed texels.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, tiles.size(), 16), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            const auto [t, tile] = tiles[i];
            TileLayerEntry* entry = base ? tile->FindLayer(scene, base, true) : nullptr;
            if (!entry) continue;
            tile->MarkChanged();
            for (int w = 0; w < 4; ++w)
                for (uint64_t bits = listed[size_t(t) * 4 + size_t(w)].load(std::memory_order_relaxed); bits;
                     bits &= bits - 1) {
                    const int k = w * 64 + __builtin_ctzll(bits);
                    if (reset) {
                        TileLayerTexel& s = entry->Texels[k];
                        s.Depth = 0.0f;
                        s.Colour = 0xFF808080u;
                        s.Reserved8 = 0;
                        s.Reserved10[0] = 0;
                    }
                    tile->Texels[k].Freeze = 0;
                }
        }
    });
}

}  // namespace scene
