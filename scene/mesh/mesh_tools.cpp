#include "scene/mesh/mesh_tools.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <array>
#include <initializer_list>
#include <utility>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "ClassEngine/unihash.h"
#include "comms/core/log.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/picture_sampling.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/extensions/csg_mesh.h"

namespace scene {

using comms::cVec3;
using comms::PolyMesh;
using comms::RawPolyRecord;

namespace {

// Whether every corner of the polygon at header h names a position.
bool CornersInRange(const PolyMesh& mesh, int h) {
    for (int k = h + 1; k <= h + mesh.polygons[h].a; ++k)
        if (mesh.polygons[k].a < 0 || mesh.polygons[k].a >= mesh.positions.count) return false;
    return true;
}

// fn(h) for every whole polygon whose corners name positions; the skipped
// ones are logged once.
template <class Fn>
void ForEachValidPolygon(const PolyMesh& mesh, const char* operation, Fn fn) {
    int skipped = 0;
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (CornersInRange(mesh, h))
            fn(h);
        else
            ++skipped;
    });
    if (skipped)
        comms::LogMessage("%s: %d polygon(s) of mesh \"%s\" name positions outside its list; skipped", operation,
                          skipped, mesh.name.c_str());
}

// The entries of the weld, at most one per block of 2 x 2 x 2 cells: an
// entry is stored only where its cell's 27 neighbours are empty, so no two
// entries are neighbours, and any two cells of a block are. A neighbourhood
// of 3 x 3 x 3 cells lies in 8 blocks. Cell coordinates wrap as 32-bit
// words; the block is the coordinate without its lowest bit, which the
// entry keeps in the top bit of each key word.
class WeldBlocks {
public:
    explicit WeldBlocks(size_t expected) { Resize(std::max<size_t>(64, expected)); }

    // The vertex of the first stored cell of the neighbourhood of cell
    // (x, y, z), in the order z, y, x from -1 to 1; -1 when all are empty.
    int Find(uint32_t x, uint32_t y, uint32_t z) const {
        int best = -1, bestOrder = 27;
        const uint32_t bz[2] = {(z - 1) >> 1, (z + 1) >> 1}, by[2] = {(y - 1) >> 1, (y + 1) >> 1},
                       bx[2] = {(x - 1) >> 1, (x + 1) >> 1};
        for (uint32_t k : bz)
            for (uint32_t j : by)
                for (uint32_t i : bx) {
                    const Slot* s = Lookup(i, j, k);
                    if (!s) continue;
                    const uint32_t dx = ((i << 1) | (s->x >> 31)) - x + 1, dy = ((j << 1) | (s->y >> 31)) - y + 1,
                                   dz = ((k << 1) | (s->z >> 31)) - z + 1;
                    if (dx > 2 || dy > 2 || dz > 2) continue;
                    const int order = int(dz * 9 + dy * 3 + dx);
                    if (order < bestOrder) bestOrder = order, best = s->vertex;
                }
        return best;
    }

    // Brings the slots that Find(x, y, z) starts at towards the cache.
    void Prefetch(uint32_t x, uint32_t y, uint32_t z) const {
        const uint32_t bz[2] = {(z - 1) >> 1, (z + 1) >> 1}, by[2] = {(y - 1) >> 1, (y + 1) >> 1},
                       bx[2] = {(x - 1) >> 1, (x + 1) >> 1};
        for (uint32_t k : bz)
            for (uint32_t j : by)
                for (uint32_t i : bx) __builtin_prefetch(&slots_[Start(i, j, k)]);
    }

    // Stores the vertex for cell (x, y, z), whose neighbourhood is empty.
    void Add(uint32_t x, uint32_t y, uint32_t z, int vertex) {
        if (2 * (used_ + 1) > slots_.size()) Resize(2 * slots_.size());
        Place(Slot{(x >> 1) | (x << 31), (y >> 1) | (y << 31), (z >> 1) | (z << 31), vertex});
        ++used_;
    }

private:
    struct Slot {
        uint32_t x, y, z;  // block, with the cell's lowest bit on top
        int32_t vertex;    // -1: empty slot
    };
    static constexpr uint32_t kBlock = 0x7FFFFFFFu;

    size_t Start(uint32_t i, uint32_t j, uint32_t k) const {
        uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full ^
                     uint64_t(k) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        return size_t(h) & mask_;
    }
    const Slot* Lookup(uint32_t i, uint32_t j, uint32_t k) const {
        for (size_t at = Start(i, j, k);; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (s.vertex < 0) return nullptr;
            if ((s.x & kBlock) == i && (s.y & kBlock) == j && (s.z & kBlock) == k) return &s;
        }
    }
    void Place(const Slot& slot) {
        size_t at = Start(slot.x & kBlock, slot.y & kBlock, slot.z & kBlock);
        while (slots_[at].vertex >= 0) at = (at + 1) & mask_;
        slots_[at] = slot;
    }
    void Resize(size_t minimum) {
        size_t n = 64;
        while (n < minimum) n *= 2;
        std::vector<Slot> old(n, Slot{0, 0, 0, -1});
        old.swap(slots_);
        mask_ = n - 1;
        for (const Slot& s : old)
            if (s.vertex >= 0) Place(s);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0, used_ = 0;
};

uint32_t WeldCoordinate(float t, float s) { return uint32_t(unihash_detail::RoundHalfDown(t * s)); }

}  // namespace

namespace {

// A corner to weld and its cell.
struct WeldCorner {
    int corner;
    uint32_t x, y, z;
};

// The weld rule over the corners in their order.
void WeldInOrder(PolyMesh& mesh, const WeldCorner* corners, size_t n) {
    constexpr size_t kAhead = 12;  // corners whose slots are fetched ahead
    WeldBlocks cells(n / 2);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) cells.Prefetch(corners[i + kAhead].x, corners[i + kAhead].y, corners[i + kAhead].z);
        const WeldCorner& q = corners[i];
        int& vertex = mesh.polygons[q.corner].a;
        const int found = cells.Find(q.x, q.y, q.z);
        if (found >= 0)
            vertex = found;
        else
            cells.Add(q.x, q.y, q.z, vertex);
    }
}

// Cuts the ring of x cell coordinates into slabs at up to `wanted` places
// where two neighbouring columns hold no corner, so that no corner's
// neighbourhood reaches into another slab: the slabs then weld apart with
// the same result. The cuts are the first columns of their slabs, in order.
std::vector<uint32_t> WeldSlabCuts(const std::vector<WeldCorner>& corners, size_t wanted) {
    std::vector<uint32_t> sample;
    const size_t n = corners.size(), samples = std::min<size_t>(n, 4096);
    for (size_t i = 0; i < samples; ++i) sample.push_back(corners[i * n / samples].x);
    std::sort(sample.begin(), sample.end());
    std::vector<uint32_t> starts;
    for (size_t k = 1; k < wanted; ++k) starts.push_back(sample[k * samples / wanted]);
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // The columns used in the 64 from each start.
    const size_t m = starts.size();
    const std::vector<uint64_t> used = tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, n, 16384), std::vector<uint64_t>(m, 0),
        [&](const tbb::blocked_range<size_t>& r, std::vector<uint64_t> bits) {
            for (size_t i = r.begin(); i < r.end(); ++i)
                for (size_t k = 0; k < m; ++k) {
                    const uint32_t d = corners[i].x - starts[k];
                    if (d < 64) bits[k] |= uint64_t(1) << d;
                }
            return bits;
        },
        [](std::vector<uint64_t> a, const std::vector<uint64_t>& b) {
            for (size_t k = 0; k < a.size(); ++k) a[k] |= b[k];
            return a;
        });
    std::vector<uint32_t> cuts;
    for (size_t k = 0; k < m; ++k)
        for (uint32_t t = 1; t < 64 && t <= UINT32_MAX - starts[k]; ++t)
            if (!(used[k] >> (t - 1) & 1) && !(used[k] >> t & 1)) {
                cuts.push_back(starts[k] + t);
                break;
            }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

}  // namespace

void WeldCloseVertices(PolyMesh& mesh, float scale, const BitArray* skip) {
    std::vector<WeldCorner> corners;
    corners.reserve(size_t(std::max(mesh.polygons.count, 0)));
    ForEachValidPolygon(mesh, "WeldCloseVertices", [&](int h) {
        for (int c = h + 1; c <= h + mesh.polygons[h].a; ++c)
            if (!skip || !skip->Test(mesh.polygons[c].a)) corners.push_back(WeldCorner{c, 0, 0, 0});
    });
    const size_t n = corners.size();
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, 16384), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i < r.end(); ++i) {
            WeldCorner& q = corners[i];
            const cVec3 p = mesh.positions[mesh.polygons[q.corner].a];
            q.x = WeldCoordinate(p.x, scale), q.y = WeldCoordinate(p.y, scale), q.z = WeldCoordinate(p.z, scale);
        }
    });
    // Large meshes weld slab by slab in parallel (each slab's corners in
    // their order), where the slabs can be cut apart.
    constexpr size_t kSlabCorners = 65536;
    const std::vector<uint32_t> cuts = n >= 2 * kSlabCorners ? WeldSlabCuts(corners, std::min<size_t>(64, n / kSlabCorners))
                                                             : std::vector<uint32_t>();
    if (cuts.size() < 2) {
        WeldInOrder(mesh, corners.data(), n);
        return;
    }
    // Slab s holds the columns from cut s to cut s + 1; the last one wraps
    // round to the first cut.
    const size_t slabs = cuts.size();
    auto slabOf = [&](uint32_t x) {
        const size_t above = size_t(std::upper_bound(cuts.begin(), cuts.end(), x) - cuts.begin());
        return above == 0 ? slabs - 1 : above - 1;
    };
    // A stable sort by slab: counts per block of corners, then each block
    // places its corners behind those of the blocks before it.
    constexpr size_t kBlock = 65536;
    const size_t blocks = (n + kBlock - 1) / kBlock;
    std::vector<uint8_t> slab(n);
    std::vector<size_t> at(blocks * slabs, 0);
    tbb::parallel_for(size_t(0), blocks, [&](size_t b) {
        for (size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
            slab[i] = uint8_t(slabOf(corners[i].x));
            ++at[b * slabs + slab[i]];
        }
    });
    std::vector<size_t> slabStart(slabs + 1, 0);
    size_t total = 0;
    for (size_t s = 0; s < slabs; ++s) {
        slabStart[s] = total;
        for (size_t b = 0; b < blocks; ++b) {
            const size_t count = at[b * slabs + s];
            at[b * slabs + s] = total;
            total += count;
        }
    }
    slabStart[slabs] = total;
    std::vector<WeldCorner> sorted(n);
    tbb::parallel_for(size_t(0), blocks, [&](size_t b) {
        size_t* next = &at[b * slabs];
        for (size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) sorted[next[slab[i]]++] = corners[i];
    });
    tbb::parallel_for(size_t(0), slabs, [&](size_t s) {
        WeldInOrder(mesh, sorted.data() + slabStart[s], slabStart[s + 1] - slabStart[s]);
    }, tbb::simple_partitioner());
}

void BakeTextureColors(PolyMesh& mesh) {
    if (mesh.vertexColours.count) return;
    auto colourFile = [](const comms::cMeshMaterial& m) -> const comms::cStr& { return m.TextureSlots[0].Path; };
    bool any = false;
    for (const comms::cMeshMaterial& m : mesh.materials) any = any || !colourFile(m).IsEmpty();
    if (!any) return;
    std::vector<std::unique_ptr<paint::PatternImage>> images(size_t(mesh.materials.count));
    for (int i = 0; i < mesh.materials.count; ++i) {
        const comms::cStr& file = colourFile(mesh.materials[i]);
        if (file.IsEmpty()) continue;
        images[size_t(i)] = std::make_unique<paint::PatternImage>();
        images[size_t(i)]->LoadFromFile(file.c_str(), false);
    }
    mesh.vertexColours.SetCount(mesh.positions.count, 0xFF808080u);
    const float grey[4] = {128, 128, 128, 255};
    ForEachValidPolygon(mesh, "BakeTextureColors", [&](int h) {
        const int n = mesh.polygons[h].a;
        const int material = comms::MaterialOfWord(mesh.polygons[h].b);
        if (n <= 0 || material >= mesh.materials.count || !images[size_t(material)]) return;
        const paint::PatternImage& image = *images[size_t(material)];
        for (int c = h + 1; c <= h + n; ++c) {
            const RawPolyRecord& corner = mesh.polygons[c];
            if (corner.b < 0 || corner.b >= mesh.uvs.count) continue;
            float sample[4];
            paint::SampleTextureBilinear(image, mesh.uvs[corner.b].x, 1.0f - mesh.uvs[corner.b].y, false, false,
                                         grey, sample);
            mesh.vertexColours[corner.a] = paint::PackColor(sample);
        }
    });
}

namespace {

void ToCsg(const PolyMesh& mesh, float s, voxel::CsgMesh& out, int tagBase = 0) {
    // Vertex indices carry over: the operand's vertices are the mesh's
    // positions in order. The boolean only reads the operands' vertices and
    // triangles, so they go without edge tables.
    out.edgeTables = false;
    // A mesh of whole triangles, each of three different positions, goes
    // over as it is, on the task pool; any other takes the triangulation.
    const int records = mesh.polygons.count, positions = mesh.positions.count;
    if (records % 4 == 0 && records > 0) {
        const int n = records / 4;
        std::vector<int32_t> corners(size_t(n) * 3);
        const bool plain = tbb::parallel_reduce(
            tbb::blocked_range<int>(0, n, 16384), true,
            [&](const tbb::blocked_range<int>& r, bool ok) {
                for (int t = r.begin(); t < r.end() && ok; ++t) {
                    const RawPolyRecord* p = mesh.polygons.items + size_t(t) * 4;
                    ok = p[0].a == 3;
                    for (int k = 0; k < 3 && ok; ++k) {
                        const int v = p[1 + k].a;
                        ok = v >= 0 && v < positions;
                        corners[size_t(t) * 3 + size_t(k)] = v;
                    }
                    ok = ok && p[1].a != p[2].a && p[2].a != p[3].a && p[3].a != p[1].a;
                }
                return ok;
            },
            [](bool x, bool y) { return x && y; });
        if (plain) {
            out.FillWithoutTables(mesh.positions.items, positions, s, corners.data(), n, tagBase);
            return;
        }
    }
    for (const cVec3& p : mesh.positions) out.AddVertex(p.x * s, p.y * s, p.z * s, -1, 0, 0, 0);
    comms::cList<RawPolyRecord> triangles;
    mesh.TriangulateTo(triangles);
    for (int h = 0; h + 3 < triangles.count; h += 4)
        out.AddTriangle(triangles[h + 1].a, triangles[h + 2].a, triangles[h + 3].a, tagBase ? tagBase + out.triangles.NValues : 0);
}

// The result of a boolean, a mesh in the operands' scaled frame, into the
// target at scale 1 / s: one object and one material of its own, as every
// boolean result (s is a power of two, so no coordinate moves).
void AppendResult(const voxel::CsgMesh& csg, float s, PolyMesh& target) {
    voxel::BooleanMeshToPolyMesh(csg, target, false, 2048.0f / s);
}

// An answer made of operands kept whole (each turned where asked): one
// boolean mesh of their triangles, appended as the result.
void AppendWhole(std::initializer_list<std::pair<const voxel::CsgMesh*, bool>> parts, float s, PolyMesh& target) {
    voxel::CsgMesh whole;
    whole.edgeTables = false;
    for (const auto& [part, turned] : parts) {
        const int base = whole.vertices.NValues;
        for (int i = 0; i < part->vertices.NValues; ++i) whole.vertices.Add(part->vertices[i]);
        for (int t = 0; t < part->triangles.NValues; ++t) {
            voxel::CsgTriangle tri = part->triangles[t];
            if (tri.tag == -1) continue;
            for (int& c : tri.corners) c += base;
            if (turned) std::swap(tri.corners[1], tri.corners[2]);
            whole.triangles.Add(tri);
        }
    }
    AppendResult(whole, s, target);
}

// The winding number of the closed mesh m about p, in full turns: the sum
// of the solid angles of m's triangles seen from p over 4 pi; -1 for a p
// on a triangle (in its plane, inside it or on its border), where the sum
// says nothing.
double WindingCsg(const voxel::CsgMesh& m, const cVec3& p) {
    double sum = 0;
    for (int t = 0; t < m.triangles.NValues; ++t) {
        const voxel::CsgTriangle& tri = m.triangles[t];
        if (tri.tag == -1) continue;
        double v[3][3];
        for (int k = 0; k < 3; ++k) {
            const cVec3& q = m.vertices[tri.corners[k]].position;
            v[k][0] = double(q.x) - p.x, v[k][1] = double(q.y) - p.y, v[k][2] = double(q.z) - p.z;
        }
        auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        const double la = std::sqrt(dot(v[0], v[0])), lb = std::sqrt(dot(v[1], v[1])), lc = std::sqrt(dot(v[2], v[2]));
        const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                           v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                           v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
        const double den = la * lb * lc + dot(v[0], v[1]) * lc + dot(v[1], v[2]) * la + dot(v[2], v[0]) * lb;
        if (det == 0 && den <= 0) return -1;
        sum += 2 * std::atan2(det, den);
    }
    return std::fabs(sum) / (4 * 3.14159265358979323846);
}

// Whether the vertices of `inner` lie inside the closed mesh m, told by the
// first of them off m's surface: operands that touch exactly put some on
// it, where the winding number says nothing.
bool InsideCsg(const voxel::CsgMesh& m, const voxel::CsgMesh& inner) {
    // A few suffice: the cap keeps operands that lie on one another from
    // costing a pass over m per vertex.
    for (int i = 0; i < std::min(inner.vertices.NValues, 64); ++i) {
        const double w = WindingCsg(m, inner.vertices[i].position);
        if (w >= 0) return w > 0.5;
    }
    return false;
}

// Whether the boolean's result is its operands as they came, A then B, each
// vertex on its grid point: no triangle of one crossed the other.
bool UncutCopy(const voxel::CsgMesh& result, const voxel::CsgMesh& a, const voxel::CsgMesh& b) {
    const int na = a.vertices.NValues, nb = b.vertices.NValues;
    if (result.vertices.NValues != na + nb) return false;
    int live = 0;
    for (int t = 0; t < result.triangles.NValues; ++t) live += result.triangles[t].tag != -1;
    if (live != a.triangles.NValues + b.triangles.NValues) return false;
    for (int i = 0; i < na + nb; ++i) {
        const cVec3& p = result.vertices[i].position;
        const cVec3& q = i < na ? a.vertices[i].position : b.vertices[i - na].position;
        // The engine puts every vertex on its grid point (half a unit at
        // most, and one unit more where two ends of an edge met there).
        if (!(std::fabs(p.x - q.x) <= 1.5f && std::fabs(p.y - q.y) <= 1.5f && std::fabs(p.z - q.z) <= 1.5f))
            return false;
    }
    return true;
}

// A plane n . x = d of an operand triangle, n of unit length, its sign
// fixed so that a face and its reverse give one plane.
struct FacePlane {
    double n[3] = {0, 0, 0};
    double d = 0;
    bool valid = false;
};

FacePlane PlaneOf(const voxel::CsgMesh& m, int t) {
    FacePlane f;
    const int* c = m.triangles[t].corners;
    double p[3][3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) p[k][i] = m.vertices[c[k]].position[i];
    const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0)) return f;
    int big = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) > std::fabs(n[big])) big = i;
    const double sign = n[big] < 0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) f.n[i] = sign * n[i] / len;
    // An axis plane stays exact: its normal is the axis, its offset the
    // corners' common coordinate.
    if (f.n[(big + 1) % 3] == 0 && f.n[(big + 2) % 3] == 0) {
        f.n[big] = 1;
        f.d = p[0][big];
    } else {
        f.d = (f.n[0] * (p[0][0] + p[1][0] + p[2][0]) + f.n[1] * (p[0][1] + p[1][1] + p[2][1]) +
               f.n[2] * (p[0][2] + p[1][2] + p[2][2])) / 3;
    }
    f.valid = true;
    return f;
}

// The sign of the turn p q r seen along the axis left out, 0 where the
// long double sum cannot tell it from 0.
int TurnSign(const std::array<float, 3>& p, const std::array<float, 3>& q, const std::array<float, 3>& r, int x, int y) {
    const long double ax = (long double)q[size_t(x)] - p[size_t(x)], ay = (long double)q[size_t(y)] - p[size_t(y)];
    const long double bx = (long double)r[size_t(x)] - p[size_t(x)], by = (long double)r[size_t(y)] - p[size_t(y)];
    const long double u = ax * by, w = ay * bx;
    const long double d = u - w;
    const long double bound = (std::fabs(u) + std::fabs(w)) * 1e-15L;
    return d > bound ? 1 : d < -bound ? -1 : 0;
}

// Lays the polygon ring (turned as sign says, seen along the axes x, y) with
// triangles of its own corners by cutting off ears whose turn is certain
// and that hold no other corner of the ring, not even on their border.
// False where no such ear is left.
bool EarTriangles(std::vector<int> ring, const std::vector<std::array<float, 3>>& fpos, int x, int y, int sign,
                  std::vector<std::array<int, 3>>& out) {
    auto at = [&](int v) -> const std::array<float, 3>& { return fpos[size_t(v)]; };
    while (ring.size() > 3) {
        const size_t n = ring.size();
        bool cut = false;
        for (size_t i = 0; i < n && !cut; ++i) {
            const int a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
            if (TurnSign(at(a), at(b), at(c), x, y) != sign) continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; ++j) {
                const int o = ring[j];
                if (o == a || o == b || o == c) continue;
                // Inside or on the border: no turn of the ear's edges about
                // it goes the other way.
                empty = TurnSign(at(a), at(b), at(o), x, y) == -sign || TurnSign(at(b), at(c), at(o), x, y) == -sign ||
                        TurnSign(at(c), at(a), at(o), x, y) == -sign;
            }
            if (!empty) continue;
            out.push_back({a, b, c});
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            cut = true;
        }
        if (!cut) return false;
    }
    if (TurnSign(at(ring[0]), at(ring[1]), at(ring[2]), x, y) != sign) return false;
    out.push_back({ring[0], ring[1], ring[2]});
    return true;
}

// Removes from the closed mesh tris (corners and tag, a corner below 0
// marking a removed triangle) every vertex whose faces all lie in one
// plane, or in two planes meeting on a straight crease through it, and
// lays its ring again without it: in the one plane over the whole ring, in
// two over the two sides of the crease, the new crease edge joining the
// two neighbours the old one ran through (on a side of one face, the edge
// that face had across the vertex is the crease already). A vertex whose
// faces do not go round it once, whose ring cannot be laid so or whose new
// edges are edges already stays. samePlane tells whether two tags' planes
// are one, normalOf gives a tag's plane's normal.
template <class SamePlane, class NormalOf>
void DropCreaseVertices(std::vector<std::array<int, 4>>& tris, const std::vector<std::array<float, 3>>& fpos,
                        SamePlane samePlane, NormalOf normalOf) {
    const size_t nv = fpos.size();
    auto key = [](int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); };
    std::vector<std::vector<int>> round(nv);
    std::unordered_map<uint64_t, int> owner;
    std::vector<int> candidates;
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        if (t[0] < 0) continue;
        for (int k = 0; k < 3; ++k) {
            round[size_t(t[size_t(k)])].push_back(int(i));
            owner[key(t[size_t(k)], t[size_t((k + 1) % 3)])] = int(i);
        }
    }
    for (size_t v = 0; v < nv; ++v)
        if (!round[v].empty()) candidates.push_back(int(v));
    if (candidates.empty()) return;
    for (bool progress = true; progress;) {
        progress = false;
        for (const int v : candidates) {
            std::vector<int> star;
            for (const int i : round[size_t(v)])
                if (tris[size_t(i)][0] >= 0) star.push_back(i);
            if (star.size() < 3 || star.size() > 64) continue;
            // The ring: each face v x y gives the ring's edge x -> y.
            std::unordered_map<int, std::pair<int, int>> next;  // x -> (y, face)
            bool disk = true;
            for (const int i : star) {
                const auto& t = tris[size_t(i)];
                int k = 0;
                while (t[size_t(k)] != v) ++k;
                const int xk = t[size_t((k + 1) % 3)], yk = t[size_t((k + 2) % 3)];
                disk = disk && next.emplace(xk, std::make_pair(yk, i)).second;
            }
            if (!disk) continue;
            std::vector<int> ring, faces;
            int x = next.begin()->first;
            for (size_t step = 0; step < star.size(); ++step) {
                const auto it = next.find(x);
                if (it == next.end()) break;
                ring.push_back(x);
                faces.push_back(it->second.second);
                x = it->second.first;
            }
            if (ring.size() != star.size() || x != ring[0]) continue;
            const size_t n = ring.size();
            // Where the faces round the ring change plane.
            std::vector<size_t> changes;
            for (size_t i = 0; i < n; ++i)
                if (!samePlane(tris[size_t(faces[i])][3], tris[size_t(faces[(i + n - 1) % n])][3])) changes.push_back(i);
            if (changes.size() != 0 && changes.size() != 2) continue;
            // The rings to lay, each with a face of its plane.
            std::vector<std::pair<std::vector<int>, int>> parts;
            if (changes.empty()) {
                parts.emplace_back(ring, faces[0]);
            } else {
                for (int side = 0; side < 2; ++side) {
                    const size_t from = changes[size_t(side)], until = changes[size_t(1 - side)];
                    std::vector<int> part;
                    for (size_t i = from;; i = (i + 1) % n) {
                        part.push_back(ring[i]);
                        if (i == until) break;
                    }
                    parts.emplace_back(part, faces[from]);
                }
                // The two planes must be two: faces on one plane again after
                // another are no crease.
                if (samePlane(tris[size_t(parts[0].second)][3], tris[size_t(parts[1].second)][3])) continue;
            }
            std::vector<std::array<int, 4>> laid;
            bool ok = true;
            for (const auto& [part, face] : parts) {
                // One face on this side: its far edge is the crease already,
                // its reverse kept by the face beyond.
                if (part.size() == 2) continue;
                const int tag = tris[size_t(face)][3];
                const double* nrm = normalOf(tag);
                int big = 0;
                for (int i = 1; i < 3; ++i)
                    if (std::fabs(nrm[i]) > std::fabs(nrm[big])) big = i;
                const int ax = (big + 1) % 3, ay = (big + 2) % 3;
                // The turn of the faces as they stand, seen so.
                int sign = 0;
                for (size_t i = 0; i < n && sign == 0; ++i)
                    if (samePlane(tris[size_t(faces[i])][3], tag)) {
                        const auto& t = tris[size_t(faces[i])];
                        sign = TurnSign(fpos[size_t(t[0])], fpos[size_t(t[1])], fpos[size_t(t[2])], ax, ay);
                    }
                std::vector<std::array<int, 3>> pieces;
                if (sign == 0 || !EarTriangles(part, fpos, ax, ay, sign, pieces)) {
                    ok = false;
                    break;
                }
                for (const auto& c : pieces) laid.push_back({c[0], c[1], c[2], tag});
            }
            if (!ok) continue;
            // Every new edge is new to the mesh, or one of the ring's own,
            // taken over from the face it replaces.
            std::unordered_map<uint64_t, int> made;
            for (const auto& t : laid)
                for (int k = 0; k < 3; ++k) ++made[key(t[size_t(k)], t[size_t((k + 1) % 3)])];
            for (const auto& [e, count] : made) {
                const auto o = owner.find(e);
                const bool ringEdge = o != owner.end() && std::find(star.begin(), star.end(), o->second) != star.end();
                ok = ok && count == 1 && (ringEdge || o == owner.end());
            }
            if (!ok) continue;
            for (const int i : star) {
                const auto& t = tris[size_t(i)];
                for (int k = 0; k < 3; ++k) {
                    const auto o = owner.find(key(t[size_t(k)], t[size_t((k + 1) % 3)]));
                    if (o != owner.end() && o->second == i) owner.erase(o);
                }
                tris[size_t(i)][0] = -1;
            }
            for (const auto& t : laid) {
                const int i = int(tris.size());
                tris.push_back(t);
                for (int k = 0; k < 3; ++k) {
                    round[size_t(t[size_t(k)])].push_back(i);
                    owner[key(t[size_t(k)], t[size_t((k + 1) % 3)])] = i;
                }
            }
            progress = true;
        }
    }
}

// The retry that breaks shared planes shifts B by a small offset, and the
// result keeps B's part shifted. This puts every result vertex back where
// the unshifted operands put it: on the planes of the operand faces its
// triangles came from (a corner of B goes back to its own place, a
// crossing to the crossing of its unshifted faces), welds the vertices that
// then meet, and drops the flat slivers and the face pairs lying on one
// another that the shift had opened between coincident faces. False, with
// result unchanged, when the settled mesh would not be closed.
bool SettleOnOperandPlanes(voxel::CsgMesh& result, const voxel::CsgMesh& a, const voxel::CsgMesh& b, int tagB,
                           double reach) {
    const int nv = result.vertices.NValues, nt = result.triangles.NValues;
    std::vector<FacePlane> planes(size_t(a.triangles.NValues + b.triangles.NValues));
    for (int t = 0; t < a.triangles.NValues; ++t) planes[size_t(t)] = PlaneOf(a, t);
    for (int t = 0; t < b.triangles.NValues; ++t) planes[size_t(a.triangles.NValues + t)] = PlaneOf(b, t);
    auto planeOfTag = [&](int tag) -> const FacePlane* {
        const int i = tag >= tagB ? a.triangles.NValues + (tag - tagB) : tag - 1;
        return i >= 0 && size_t(i) < planes.size() && planes[size_t(i)].valid ? &planes[size_t(i)] : nullptr;
    };
    // The planes of every vertex's triangles, each once.
    std::vector<std::vector<const FacePlane*>> at{size_t(nv)};
    const double same = 1e-9 * reach;
    for (int t = 0; t < nt; ++t) {
        const voxel::CsgTriangle& tri = result.triangles[t];
        if (tri.tag == -1) continue;
        const FacePlane* f = planeOfTag(tri.tag);
        if (!f) return false;
        for (int k = 0; k < 3; ++k) {
            std::vector<const FacePlane*>& list = at[size_t(tri.corners[k])];
            bool known = false;
            for (const FacePlane* g : list)
                if (g == f || (std::fabs(g->n[0] * f->n[0] + g->n[1] * f->n[1] + g->n[2] * f->n[2] - 1) < 1e-15 &&
                               std::fabs(g->d - f->d) <= same))
                    known = true;
            if (!known) list.push_back(f);
        }
    }
    // Each vertex at the point of its planes nearest to where it lies.
    std::vector<std::array<double, 3>> pos(static_cast<size_t>(nv));
    std::vector<int> rank(static_cast<size_t>(nv), 0);
    for (int v = 0; v < nv; ++v) {
        const cVec3& q = result.vertices[v].position;
        std::array<double, 3> x = {q.x, q.y, q.z};
        // Independent planes, orthonormalised: the point moves along their
        // span only.
        double basis[3][3];
        double rhs[3];
        int r = 0;
        for (const FacePlane* f : at[size_t(v)]) {
            if (r == 3) break;
            double w[3] = {f->n[0], f->n[1], f->n[2]};
            double c = f->d;
            for (int j = 0; j < r; ++j) {
                const double k = w[0] * basis[j][0] + w[1] * basis[j][1] + w[2] * basis[j][2];
                for (int i = 0; i < 3; ++i) w[i] -= k * basis[j][i];
                c -= k * rhs[j];
            }
            const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            if (len < 1e-4) continue;
            for (int i = 0; i < 3; ++i) basis[r][i] = w[i] / len;
            rhs[r] = c / len;
            ++r;
        }
        for (int j = 0; j < r; ++j) {
            const double off = rhs[j] - (x[0] * basis[j][0] + x[1] * basis[j][1] + x[2] * basis[j][2]);
            for (int i = 0; i < 3; ++i) x[i] += off * basis[j][i];
        }
        // Axis planes give their coordinates exactly.
        for (const FacePlane* f : at[size_t(v)])
            for (int i = 0; i < 3; ++i)
                if (f->n[i] == 1) x[size_t(i)] = f->d;
        // A vertex that the planes would take further than the shift moved
        // it is not one the shift alone put there.
        const double dx = x[0] - q.x, dy = x[1] - q.y, dz = x[2] - q.z;
        if (!(dx * dx + dy * dy + dz * dz <= reach * reach * 1.6e-9)) return false;
        pos[size_t(v)] = x;
        rank[size_t(v)] = r;
    }
    // Vertices that now meet, or that lie on fewer planes than a corner
    // and within the shift of one, become one.
    const double weld = 4e-5 * reach;
    // The rounding of the nearest-point solve in double.
    const double exact = 1e-12 * reach;
    std::vector<int> to(static_cast<size_t>(nv));
    for (int v = 0; v < nv; ++v) to[size_t(v)] = v;
    std::vector<int> order(static_cast<size_t>(nv));
    for (int v = 0; v < nv; ++v) order[size_t(v)] = v;
    std::sort(order.begin(), order.end(), [&](int p, int q) { return pos[size_t(p)][0] < pos[size_t(q)][0]; });
    for (size_t i = 0; i < order.size(); ++i) {
        const int v = order[i];
        if (at[size_t(v)].empty()) continue;
        int best = -1;
        double bestDist = 0;
        for (size_t j = i; j-- > 0 && pos[size_t(v)][0] - pos[size_t(order[j])][0] <= weld;) {
            const int u = to[size_t(order[j])];
            const double dx = pos[size_t(v)][0] - pos[size_t(u)][0], dy = pos[size_t(v)][1] - pos[size_t(u)][1],
                         dz = pos[size_t(v)][2] - pos[size_t(u)][2];
            const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Off the axes, one crossing point worked out from two sets of
            // planes comes out a few double steps apart; two vertices that
            // go out as one float position would touch without sharing a
            // corner.
            const bool oneFloat = float(pos[size_t(v)][0]) == float(pos[size_t(u)][0]) &&
                                  float(pos[size_t(v)][1]) == float(pos[size_t(u)][1]) &&
                                  float(pos[size_t(v)][2]) == float(pos[size_t(u)][2]);
            const bool meet = dist <= exact || oneFloat ||
                              (dist <= weld && (rank[size_t(v)] < 3 || rank[size_t(u)] < 3));
            if (meet && (best < 0 || dist < bestDist)) best = u, bestDist = dist;
        }
        if (best < 0) continue;
        if (rank[size_t(v)] > rank[size_t(best)]) {
            // The better-placed vertex gives the place.
            pos[size_t(best)] = pos[size_t(v)];
            rank[size_t(best)] = rank[size_t(v)];
        }
        to[size_t(v)] = best;
    }
    std::vector<std::array<float, 3>> fpos(static_cast<size_t>(nv));
    for (int v = 0; v < nv; ++v)
        for (int i = 0; i < 3; ++i) fpos[size_t(v)][size_t(i)] = float(pos[size_t(to[size_t(v)])][size_t(i)]);
    std::vector<std::array<int, 4>> tris;  // corners and tag
    for (int t = 0; t < nt; ++t) {
        const voxel::CsgTriangle& tri = result.triangles[t];
        if (tri.tag == -1) continue;
        std::array<int, 4> c = {to[size_t(tri.corners[0])], to[size_t(tri.corners[1])], to[size_t(tri.corners[2])],
                                tri.tag};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        tris.push_back(c);
    }
    auto collinearAt = [&](const std::array<int, 4>& t) {
        // The corner lying between the other two on their line, or -1.
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) p[k][i] = fpos[size_t(t[size_t(k)])][size_t(i)];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (n[0] != 0 || n[1] != 0 || n[2] != 0) return -1;
        for (int k = 0; k < 3; ++k) {
            const double* m = p[k];
            const double* e0 = p[(k + 1) % 3];
            const double* e1 = p[(k + 2) % 3];
            const double dot = (m[0] - e0[0]) * (e1[0] - m[0]) + (m[1] - e0[1]) * (e1[1] - m[1]) +
                               (m[2] - e0[2]) * (e1[2] - m[2]);
            if (dot > 0) return k;
        }
        return -1;
    };
    // A flat sliver p q m, m on p q, goes; the triangle across p q is cut
    // at m instead. The pieces may be slivers again: all wait in one list.
    auto key = [](int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); };
    std::unordered_map<uint64_t, int> owner;  // directed edge -> triangle
    owner.reserve(tris.size() * 3);
    auto enter = [&](int i) {
        for (int k = 0; k < 3; ++k) owner[key(tris[size_t(i)][size_t(k)], tris[size_t(i)][size_t((k + 1) % 3)])] = i;
    };
    auto leave = [&](int i) {
        for (int k = 0; k < 3; ++k) {
            const auto at = owner.find(key(tris[size_t(i)][size_t(k)], tris[size_t(i)][size_t((k + 1) % 3)]));
            if (at != owner.end() && at->second == i) owner.erase(at);
        }
    };
    std::vector<int> waiting;
    for (size_t i = 0; i < tris.size(); ++i) {
        enter(int(i));
        waiting.push_back(int(i));
    }
    while (!waiting.empty()) {
        const int i = waiting.back();
        waiting.pop_back();
        if (tris[size_t(i)][0] < 0) continue;
        const int middle = collinearAt(tris[size_t(i)]);
        if (middle < 0) continue;
        const std::array<int, 4> t = tris[size_t(i)];
        const int m = t[size_t(middle)], p = t[size_t((middle + 1) % 3)], q = t[size_t((middle + 2) % 3)];
        leave(i);
        tris[size_t(i)][0] = -1;
        // The triangle with the edge q -> p.
        const auto across = owner.find(key(q, p));
        if (across == owner.end()) continue;  // left open: refused below
        const int o = across->second;
        int k = 0;
        while (k < 3 && !(tris[size_t(o)][size_t(k)] == q && tris[size_t(o)][size_t((k + 1) % 3)] == p)) ++k;
        if (k == 3) continue;
        const int r = tris[size_t(o)][size_t((k + 2) % 3)], tag = tris[size_t(o)][3];
        leave(o);
        tris[size_t(o)] = {q, m, r, tag};
        tris.push_back({m, p, r, tag});
        const int added = int(tris.size()) - 1;
        enter(o);
        enter(added);
        waiting.push_back(o);
        waiting.push_back(added);
    }
    // Faces lying on one another with opposite turns enclose nothing.
    auto sameTurn = [](const std::array<int, 4>& t, const std::array<int, 4>& u) {
        for (int k = 0; k < 3; ++k)
            if (t[0] == u[size_t(k)]) return t[1] == u[size_t((k + 1) % 3)];
        return false;
    };
    std::vector<std::pair<std::array<int, 3>, int>> bySet;
    for (size_t i = 0; i < tris.size(); ++i) {
        if (tris[i][0] < 0) continue;
        std::array<int, 3> corners = {tris[i][0], tris[i][1], tris[i][2]};
        std::sort(corners.begin(), corners.end());
        bySet.emplace_back(corners, int(i));
    }
    std::sort(bySet.begin(), bySet.end());
    for (size_t i = 0; i < bySet.size();) {
        size_t j = i;
        while (j < bySet.size() && bySet[j].first == bySet[i].first) ++j;
        if (j - i == 2 && !sameTurn(tris[size_t(bySet[i].second)], tris[size_t(bySet[i + 1].second)])) {
            tris[size_t(bySet[i].second)][0] = -1;
            tris[size_t(bySet[i + 1].second)][0] = -1;
        }
        i = j;
    }
    // A piece whose faces all lie in one plane is a flat sheet, both sides
    // kept where coincident faces were cut differently (two boxes touching
    // on a face, intersected): it encloses nothing, and the boolean's
    // result has no such piece. When nothing else is left the result is
    // empty, and that is the answer.
    bool sheetDropped = false;
    {
        std::vector<int> group(static_cast<size_t>(nv));
        for (int v = 0; v < nv; ++v) group[size_t(v)] = v;
        auto root = [&](int v) {
            while (group[size_t(v)] != v) v = group[size_t(v)] = group[size_t(group[size_t(v)])];
            return v;
        };
        for (const auto& t : tris)
            if (t[0] >= 0)
                for (int k = 1; k < 3; ++k) group[size_t(root(t[size_t(k)]))] = root(t[0]);
        // Per piece, the plane of its first face, and whether every face
        // lies in it.
        std::unordered_map<int, std::pair<const FacePlane*, bool>> pieces;
        for (const auto& t : tris) {
            if (t[0] < 0) continue;
            const FacePlane* f = planeOfTag(t[3]);
            auto [at, fresh] = pieces.try_emplace(root(t[0]), f, true);
            if (fresh || !at->second.second) continue;
            const FacePlane* g = at->second.first;
            at->second.second = g == f || (std::fabs(g->n[0] * f->n[0] + g->n[1] * f->n[1] + g->n[2] * f->n[2] - 1) < 1e-15 &&
                                           std::fabs(g->d - f->d) <= same);
        }
        for (auto& t : tris)
            if (t[0] >= 0 && pieces[root(t[0])].second) {
                t[0] = -1;
                sheetDropped = true;
            }
    }
    // Closed: every directed edge has its one reverse.
    std::unordered_map<uint64_t, int> directed;
    directed.reserve(tris.size() * 3);
    int kept = 0;
    for (const auto& t : tris) {
        if (t[0] < 0) continue;
        ++kept;
        for (int k = 0; k < 3; ++k) ++directed[key(t[size_t(k)], t[size_t((k + 1) % 3)])];
    }
    if (kept == 0) {
        if (!sheetDropped) return false;
        result.Clear();
        return true;
    }
    for (const auto& [e, count] : directed) {
        const auto back = directed.find((e << 32) | (e >> 32));
        if (count != 1 || back == directed.end() || back->second != 1) return false;
    }
    // A vertex lying inside one operand plane, or on a straight crease
    // between two, is one the cut added on the way (a crossing of the
    // shifted faces, a corner of a face that the other operand's face
    // covers) that the result does not need; off the axes its float lies
    // off the planes it was worked out on and moves the faces with it. It
    // goes where its faces can be laid again over its neighbours alone, in
    // the same planes.
    DropCreaseVertices(tris, fpos, [&](int tagA, int tagB2) {
        const FacePlane* f = planeOfTag(tagA);
        const FacePlane* g = planeOfTag(tagB2);
        return f == g || (std::fabs(g->n[0] * f->n[0] + g->n[1] * f->n[1] + g->n[2] * f->n[2] - 1) < 1e-15 &&
                          std::fabs(g->d - f->d) <= same);
    }, [&](int tag) { return planeOfTag(tag)->n; });
    voxel::CsgMesh settled;
    settled.edgeTables = false;
    std::vector<int> index(static_cast<size_t>(nv), -1);
    for (const auto& t : tris) {
        if (t[0] < 0) continue;
        int c[3];
        for (int k = 0; k < 3; ++k) {
            int& slot = index[size_t(t[size_t(k)])];
            if (slot < 0) {
                const auto& f = fpos[size_t(t[size_t(k)])];
                slot = settled.AddVertex(f[0], f[1], f[2], -1, 0, 0, 0);
            }
            c[k] = slot;
        }
        settled.AddTriangle(c[0], c[1], c[2], t[3]);
    }
    // Rounding the settled places to floats can tip a thin triangle through
    // a neighbour, where planes off the axes meet at a small angle: the
    // vertices rounded are moved, among the floats round their places, to
    // where their triangles cross nothing. A coordinate that went out
    // exact (an axis plane's, an operand corner's, found again from its
    // planes to within the solve's rounding) stays.
    const int ns = settled.vertices.NValues;
    std::vector<uint8_t> movable(static_cast<size_t>(ns), 0), fixedAxes(static_cast<size_t>(ns), 0);
    std::vector<std::array<double, 3>> exactAt(static_cast<size_t>(ns));
    for (int v = 0; v < nv; ++v) {
        const int slot = index[size_t(v)];
        if (slot < 0) continue;
        const std::array<double, 3>& p = pos[size_t(v)];
        exactAt[size_t(slot)] = p;
        for (int i = 0; i < 3; ++i)
            if (std::fabs(double(float(p[size_t(i)])) - p[size_t(i)]) <= exact)
                fixedAxes[size_t(slot)] |= uint8_t(1 << i);
        movable[size_t(slot)] = fixedAxes[size_t(slot)] != 7;
    }
    voxel::RepairRounding(settled, movable, exactAt, fixedAxes);
    settled.AppendTo(result, false);
    return true;
}

// Moves every vertex of m (B as the boolean takes it) out of B by about
// amount, each face of B moving out along its own normal: no face of B
// then lies on a plane of A. The outward sides come from outward, B as it
// came (its vertices in the same order). A corner where no direction moves
// all its faces out stays.
void GrowCsg(voxel::CsgMesh& m, const voxel::CsgMesh& outward, float amount) {
    const int nv = outward.vertices.NValues;
    double volume = 0;
    std::vector<std::vector<std::array<double, 3>>> normals{static_cast<size_t>(nv)};
    for (int t = 0; t < outward.triangles.NValues; ++t) {
        const voxel::CsgTriangle& tri = outward.triangles[t];
        if (tri.tag == -1) continue;
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) p[k][i] = outward.vertices[tri.corners[k]].position[i];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        volume += p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2];
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(len > 0)) continue;
        const std::array<double, 3> unit = {n[0] / len, n[1] / len, n[2] / len};
        for (int k = 0; k < 3; ++k) {
            auto& list = normals[size_t(tri.corners[k])];
            bool known = false;
            for (const auto& q : list) known = known || q[0] * unit[0] + q[1] * unit[1] + q[2] * unit[2] > 1 - 1e-12;
            if (!known) list.push_back(unit);
        }
    }
    const double sign = volume < 0 ? -1 : 1;
    for (int v = 0; v < nv && v < m.vertices.NValues; ++v) {
        const auto& list = normals[size_t(v)];
        if (list.empty()) continue;
        double sum[3] = {0, 0, 0};
        for (const auto& q : list)
            for (int i = 0; i < 3; ++i) sum[i] += q[size_t(i)];
        double least = 1e300;
        for (const auto& q : list) least = std::min(least, sum[0] * q[0] + sum[1] * q[1] + sum[2] * q[2]);
        if (!(least > 1e-3)) continue;
        // Each face through the corner moves out by amount.
        double move[3] = {sum[0] / least * amount, sum[1] / least * amount, sum[2] / least * amount};
        const double len = std::sqrt(move[0] * move[0] + move[1] * move[1] + move[2] * move[2]);
        if (len > 2 * amount)
            for (double& c : move) c *= 2 * amount / len;
        cVec3& p = m.vertices[v].position;
        p = cVec3(float(p.x + sign * move[0]), float(p.y + sign * move[1]), float(p.z + sign * move[2]));
    }
}

// Whether a face of a and a face of b lie in one plane and overlap over an
// area, not only along an edge or at a corner: where the cut failed on
// them, the two operands whole are not their union (the faces would lie on
// one another inside it). Planes and sides are compared within a few float
// steps of the operands' reach, the rounding of turned corners.
bool FacesLieOnOneAnother(const voxel::CsgMesh& a, const voxel::CsgMesh& b) {
    double reach = 0;
    for (const voxel::CsgMesh* m : {&a, &b})
        for (int i = 0; i < m->vertices.NValues; ++i) {
            const cVec3& p = m->vertices[i].position;
            reach = std::max({reach, double(std::fabs(p.x)), double(std::fabs(p.y)), double(std::fabs(p.z))});
        }
    const double tol = 4e-7 * reach;
    std::vector<std::pair<double, int>> byOffset;  // A's planes by offset
    std::vector<FacePlane> planesA(size_t(a.triangles.NValues));
    for (int t = 0; t < a.triangles.NValues; ++t) {
        if (a.triangles[t].tag == -1) continue;
        planesA[size_t(t)] = PlaneOf(a, t);
        if (planesA[size_t(t)].valid) byOffset.emplace_back(planesA[size_t(t)].d, t);
    }
    std::sort(byOffset.begin(), byOffset.end());
    auto corners = [](const voxel::CsgMesh& m, int t, double (*out)[3]) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) out[k][i] = m.vertices[m.triangles[t].corners[k]].position[i];
    };
    for (int u = 0; u < b.triangles.NValues; ++u) {
        if (b.triangles[u].tag == -1) continue;
        const FacePlane g = PlaneOf(b, u);
        if (!g.valid) continue;
        double q[3][3];
        corners(b, u, q);
        // The plane's two axes that its normal leans on least.
        int big = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(g.n[i]) > std::fabs(g.n[big])) big = i;
        const int x = (big + 1) % 3, y = (big + 2) % 3;
        for (auto it = std::lower_bound(byOffset.begin(), byOffset.end(), std::make_pair(g.d - tol, INT_MIN));
             it != byOffset.end() && it->first <= g.d + tol; ++it) {
            const FacePlane& f = planesA[size_t(it->second)];
            if (!(f.n[0] * g.n[0] + f.n[1] * g.n[1] + f.n[2] * g.n[2] > 1 - 1e-9)) continue;
            double p[3][3];
            corners(a, it->second, p);
            bool onPlane = true;
            for (int k = 0; k < 3 && onPlane; ++k)
                onPlane = std::fabs(f.n[0] * q[k][0] + f.n[1] * q[k][1] + f.n[2] * q[k][2] - f.d) <= tol &&
                          std::fabs(g.n[0] * p[k][0] + g.n[1] * p[k][1] + g.n[2] * p[k][2] - g.d) <= tol;
            if (!onPlane) continue;
            // Seen along the normal, the two overlap over an area unless an
            // edge of one has the other wholly on its outer side (touching
            // it at most).
            auto separates = [&](double (*s)[3], double (*o)[3]) {
                for (int k = 0; k < 3; ++k) {
                    const double* e0 = s[k];
                    const double* e1 = s[(k + 1) % 3];
                    const double* in = s[(k + 2) % 3];
                    const double ex = e1[x] - e0[x], ey = e1[y] - e0[y];
                    const double len = std::sqrt(ex * ex + ey * ey);
                    if (!(len > 0)) continue;
                    auto side = [&](const double* r) { return (ex * (r[y] - e0[y]) - ey * (r[x] - e0[x])) / len; };
                    const double inner = side(in) > 0 ? 1 : -1;
                    bool allOut = true;
                    for (int j = 0; j < 3 && allOut; ++j) allOut = inner * side(o[j]) <= tol;
                    if (allOut) return true;
                }
                return false;
            };
            if (!separates(p, q) && !separates(q, p)) return true;
        }
    }
    return false;
}

// Whether a vertex of one operand lies exactly on the other's surface,
// looked for while the pairs of vertices and triangles are few.
bool OperandsTouch(const voxel::CsgMesh& a, const voxel::CsgMesh& b) {
    if (double(a.vertices.NValues) * b.triangles.NValues + double(b.vertices.NValues) * a.triangles.NValues > 1e6)
        return false;
    for (int i = 0; i < b.vertices.NValues; ++i)
        if (WindingCsg(a, b.vertices[i].position) < 0) return true;
    for (int i = 0; i < a.vertices.NValues; ++i)
        if (WindingCsg(b, a.vertices[i].position) < 0) return true;
    return false;
}

}  // namespace

bool BuildBoolean(PolyMesh& target, const PolyMesh& a, const PolyMesh& b, int mode) {
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const PolyMesh* m : {&a, &b})
        for (const cVec3& p : m->positions) {
            lo = cVec3::Min(lo, p);
            hi = cVec3::Max(hi, p);
        }
    // No positions, or all at one point: nothing to combine.
    const float d = (hi - lo).Length();
    if (hi.x < lo.x || !(d > 0.0f) || !std::isfinite(d)) return true;
    float reach = 0;
    for (const PolyMesh* m : {&a, &b})
        for (const cVec3& p : m->positions) reach = std::max({reach, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // A power of two: scaling there and back moves no coordinate.
    const float s = std::ldexp(1.0f, std::ilogb(voxel::CsgMesh::kFreeOperandReach / reach));
    if (!std::isfinite(s) || !(s > 0)) {
        comms::LogMessage("BuildBoolean: the operands' coordinates are too small or too large to combine");
        return false;
    }
    // Operands whose boxes are apart: the engine would keep A alone for
    // every mode, so the three answers are given here.
    cVec3 loA(1e30f, 1e30f, 1e30f), hiA(-1e30f, -1e30f, -1e30f), loB = loA, hiB = hiA;
    for (const cVec3& p : a.positions) loA = cVec3::Min(loA, p), hiA = cVec3::Max(hiA, p);
    for (const cVec3& p : b.positions) loB = cVec3::Min(loB, p), hiB = cVec3::Max(hiB, p);
    const bool apart = hiA.x < loB.x || hiB.x < loA.x || hiA.y < loB.y || hiB.y < loA.y || hiA.z < loB.z ||
                       hiB.z < loA.z;
    if (apart) {
        voxel::CsgMesh ca, cb;
        if (mode == 0 || mode == 1) ToCsg(a, s, ca);
        if (mode == 0) ToCsg(b, s, cb);
        if (mode == 0)
            AppendWhole({{&ca, false}, {&cb, false}}, s, target);
        else if (mode == 1)
            AppendWhole({{&ca, false}}, s, target);
        else
            AppendWhole({}, s, target);
        return true;
    }
    voxel::CsgMesh ca, cb, result;
    // Only the result's arrays are read below: its final copy goes without
    // edge tables too.
    result.edgeTables = false;
    // Every operand triangle is tagged by its place (A from 1, B after
    // A's), so that each result triangle names the face it came from.
    const int tagB = 1 << 30;
    ToCsg(a, s, ca, 1);
    ToCsg(b, s, cb, tagB);
    if (mode == 0) ca.Invert();
    if (mode == 0 || mode == 1) cb.Invert();
    // The result goes out as a mesh: its seam stays one shared line of
    // vertices where the cut put them. Collapsing short seam edges and
    // pulling the seam's copies apart moved vertices across neighbouring
    // thin cut triangles, and the result crossed itself.
    // The first run takes B where it lies; faces of both lying in one plane
    // fail it, and then the grown cut below comes first: the engine's own
    // retry (B shifted) is taken only where that fails, since the grown
    // cut, not the shifted one, is what goes out.
    voxel::CsgMesh::Boolean(result, ca, cb, false, false, true, voxel::CsgMesh::kSeamFirstRunOnly);
    const bool firstFailed = result.failed != 0;
    // Faces of the operands that lie on one another: the first run failed
    // on them, or, where no face crossed, a vertex of one lies on the
    // other. B is then grown out of its own faces by a few grid units, cut
    // so, and the result put back onto the operands' planes, where the
    // slabs between coincident faces close up. Growing, unlike a shift,
    // leaves no slab whose two faces both stay.
    bool uncut = !firstFailed && UncutCopy(result, ca, cb);
    voxel::CsgMesh wa, wb;
    if (firstFailed || uncut) {
        ToCsg(a, s, wa);
        ToCsg(b, s, wb);
    }
    const bool touching = firstFailed || (uncut && OperandsTouch(wa, wb));
    if (touching) {
        voxel::CsgMesh ga, gb, grown;
        grown.edgeTables = false;
        ToCsg(a, s, ga, 1);
        ToCsg(b, s, gb, tagB);
        GrowCsg(gb, wb, std::max(10.0f, reach * s * 1.5e-5f));
        if (mode == 0) ga.Invert();
        if (mode == 0 || mode == 1) gb.Invert();
        // No repair of the grown cut's rounding: the settling below puts
        // every seam vertex onto the unshifted planes, so what the repair
        // would test is not what goes out. Where the grown prism's foot
        // crossed a wide cut face, the crossings of its walls' edges pair
        // up closer than a float step, and the repair tried every place
        // round each of thousands of them (20 s on a 2000-sided prism
        // standing on a box; the settling welds those pairs anyway).
        voxel::CsgMesh::Boolean(grown, ga, gb, false, false, true, voxel::CsgMesh::kSeamNoRepair);
        if (!grown.failed && !UncutCopy(grown, ga, gb) &&
            SettleOnOperandPlanes(grown, wa, wb, tagB, double(reach) * s)) {
            if (mode == 0) grown.Invert();
            AppendResult(grown, s, target);
            return true;
        }
    }
    bool moved = false;
    if (firstFailed) {
        // The engine's retries, B shifted.
        voxel::CsgMesh::Boolean(result, ca, cb, false, false, true);
        if (result.failed) {
            comms::LogMessage("BuildBoolean: the mesh boolean failed (mode %d)", mode);
            return false;
        }
        uncut = UncutCopy(result, ca, cb);
        for (int i = 0; i < cb.vertices.NValues && !moved; ++i)
            moved = !(cb.vertices[i].position == b.positions[i] * s);
    }
    if (uncut) {
        // No surface crosses the other: either one lies inside the other or
        // they lie apart, and the answer is made of the operands whole.
        const bool aInB = InsideCsg(wb, wa);
        const bool bInA = !aInB && InsideCsg(wa, wb);
        const bool takeA = mode == 0 ? !aInB : mode == 1 ? !aInB : aInB;
        const bool takeB = mode == 0 ? !bInA : mode == 1 ? bInA : bInA;
        // Both whole, touching only along edges or at corners, are the
        // answer. Touching over a face, they are not: that is a cut that
        // failed, and it is refused rather than given as the result.
        if (takeA && takeB && touching && FacesLieOnOneAnother(wa, wb)) {
            comms::LogMessage("BuildBoolean: the operands lie on one another over a face that could not be cut (mode %d)",
                              mode);
            return false;
        }
        if (takeA && takeB)
            AppendWhole({{&wa, false}, {&wb, mode == 1}}, s, target);
        else if (takeA)
            AppendWhole({{&wa, false}}, s, target);
        else if (takeB)
            AppendWhole({{&wb, mode == 1}}, s, target);
        else
            AppendWhole({}, s, target);
        return true;
    }
    // Shifted for a retry: the result goes back onto the operands' planes.
    if (moved) SettleOnOperandPlanes(result, wa, wb, tagB, double(reach) * s);
    if (mode == 0) result.Invert();
    AppendResult(result, s, target);
    return true;
}

}  // namespace scene
