// Marching cubes over one cell: the cell's own mesh, the gradient normal of
// its vertices, and the welded extraction into an ExtractedMesh.
//
// A cell with a negative coordinate on an axis is walked mirrored along that
// axis: loop position L reads storage position 8 - L there, so the case
// tables act in a frame reflected through the coordinate planes and the
// surface of a mirror-symmetric volume comes out mirror-symmetric. Winding
// is reversed when an odd number of axes are mirrored.
#include <cstring>
#include <vector>

#include "voxel/cells/cell_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/brush/marching_cubes.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/volume.h"

namespace voxel {

namespace {

constexpr int kLast = kSamplesPerEdge - 1;  // 8

inline int StorageIndex(int x, int y, int z) { return x + kSamplesPerEdge * (y + kSamplesPerEdge * z); }

// The axis along which cube edge e runs.
constexpr int EdgeAxis(int e) { return e >= 8 ? 2 : (e & 1) ? 1 : 0; }

// The lower end of each cube edge (the smaller corner offset per axis).
constexpr int8_t kCubeEdgeLow[12][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1},
                                        {0, 1, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The walk of one cell: mirror signs and the storage position of each loop
// position per axis.
struct CellFrame {
    bool mirrored[3];
    int parity;  // +1, or -1 when an odd number of axes are mirrored
    int storage[3][kSamplesPerEdge];
    float origin[3];
    // Edge code term of axis d for an edge along `axis` whose lower loop
    // coordinate on d is P: the lower storage coordinate times 1, 9 or 81.
    int codeTerm[3][3][kSamplesPerEdge];

    CellFrame(int32_t x, int32_t y, int32_t z, int32_t edge) {
        const int32_t c[3] = {x, y, z};
        parity = 1;
        for (int a = 0; a < 3; ++a) {
            mirrored[a] = c[a] < 0;
            if (mirrored[a]) parity = -parity;
            for (int l = 0; l < kSamplesPerEdge; ++l) storage[a][l] = mirrored[a] ? kLast - l : l;
            origin[a] = float(c[a]) * float(edge);
        }
        static constexpr int kWeight[3] = {1, 9, 81};
        for (int axis = 0; axis < 3; ++axis)
            for (int d = 0; d < 3; ++d)
                for (int l = 0; l < kSamplesPerEdge; ++l) {
                    // Mirrored, an edge along d from l runs from 8 - l down to
                    // 7 - l; across d it stays at 8 - l.
                    const int low = !mirrored[d] ? l : d == axis ? kLast - 1 - l : kLast - l;
                    codeTerm[axis][d][l] = low * kWeight[d];
                }
    }

    // Storage position of corner `corner` of cube (i, j, k), per axis.
    void CornerStorage(int i, int j, int k, int corner, int out[3]) const {
        const int8_t* o = kCubeCornerOffset[corner];
        out[0] = storage[0][i + o[0]];
        out[1] = storage[1][j + o[1]];
        out[2] = storage[2][k + o[2]];
    }

    // Edge code of cube edge e of cube (i, j, k): its lower storage point
    // and axis.
    int EdgeCode(int i, int j, int k, int e) const {
        const int8_t* o = kCubeEdgeLow[e];
        const int axis = EdgeAxis(e);
        return codeTerm[axis][0][i + o[0]] + codeTerm[axis][1][j + o[1]] + codeTerm[axis][2][k + o[2]] + 729 * axis;
    }

    // The surface point on cube edge e from the two corner samples, in
    // volume lattice units.
    void EdgePoint(int i, int j, int k, int e, uint16_t sampleA, uint16_t sampleB, float out[3]) const {
        const int8_t* oa = kCubeCornerOffset[kCubeEdgeCorners[e][0]];
        const int8_t* ob = kCubeCornerOffset[kCubeEdgeCorners[e][1]];
        const float va = float(sampleA) - 32768.0f + 0.5f, vb = float(sampleB) - 32768.0f + 0.5f;
        const int loop[3] = {i, j, k};
        for (int d = 0; d < 3; ++d) {
            float t = float(loop[d]) + (float(oa[d]) * vb - float(ob[d]) * va) / (vb - va);
            if (mirrored[d]) t = float(kLast) - t;
            out[d] = origin[d] + t;
        }
    }
};

// Lies the edge of the code in a boundary face of the cell?
inline bool OnCellFace(int code) {
    const int low[3] = {code % 9, code / 9 % 9, code / 81 % 9}, axis = code / 729;
    for (int d = 0; d < 3; ++d)
        if ((low[d] == 0 && axis != d) || low[d] == kLast) return true;
    return false;
}

// Edge codes that already have a vertex in this walk, with its index.
struct EdgeVertexTable {
    uint64_t bits[(kEdgeCodeCount + 63) / 64];
    int32_t index[kEdgeCodeCount];

    EdgeVertexTable() { std::memset(bits, 0, sizeof bits); }
    bool Find(int code, int32_t& out) const {
        if (!(bits[code >> 6] >> (code & 63) & 1)) return false;
        out = index[code];
        return true;
    }
    void Set(int code, int32_t v) {
        bits[code >> 6] |= uint64_t(1) << (code & 63);
        index[code] = v;
    }
};

inline void PointThrough(const comms::cMat4& m, const float p[3], comms::cVec3& out) {
    out.x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
    out.y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
    out.z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// The gradient normal from a sampler of points on lattice edges: forward
// differences, central ones where the forward gradient is shorter than 0.9.
template <class Sampler>
comms::cVec3 GradientFrom(const comms::cVec3& p, Sampler&& f) {
    const float here = f(p.x, p.y, p.z);
    comms::cVec3 g(f(p.x + 1, p.y, p.z) - here, f(p.x, p.y + 1, p.z) - here, f(p.x, p.y, p.z + 1) - here);
    if (g.Normalize() >= 0.9f) return g;
    g.Set(f(p.x + 1, p.y, p.z) - f(p.x - 1, p.y, p.z), f(p.x, p.y + 1, p.z) - f(p.x, p.y - 1, p.z),
          f(p.x, p.y, p.z + 1) - f(p.x, p.y, p.z - 1));
    g.Normalize();
    return g;
}

// SampleAxisLine around the cell being polygonised, with the cell and its
// 26 neighbours looked up once: a point whose local coordinate on an axis
// lies in [8d, 8d + 8) is in the neighbour d (-1, 0, 1) on that axis, at
// exactly the local coordinates SampleAxisLine finds.
struct NeighbourhoodSampler {
    VolumeObject& volume;
    int32_t cell[3];
    float base[3];
    const VoxelCell* near[27];
    uint32_t looked = 0;

    NeighbourhoodSampler(VolumeObject& v, int32_t x, int32_t y, int32_t z, const VoxelCell* own) : volume(v) {
        cell[0] = x, cell[1] = y, cell[2] = z;
        for (int a = 0; a < 3; ++a) base[a] = float(cell[a]) * 8.0f;
        near[13] = own;
        looked = 1u << 13;
    }

    float operator()(float x, float y, float z) {
        float t[3] = {x - base[0], y - base[1], z - base[2]};
        int slot = 0;
        for (int a = 2; a >= 0; --a) {
            const int d = t[a] < 0 ? -1 : t[a] < 8 ? 0 : 1;
            if (t[a] < -8 || t[a] >= 16) return volume.SampleAxisLine(x, y, z, cache);
            t[a] -= float(8 * d);
            slot = slot * 3 + d + 1;
        }
        return ReadAxisLine(Neighbour(slot), t);
    }

    // GradientFrom over this sampler, with the per-axis part of each read
    // done once per coordinate: the forward (and, when needed, central)
    // differences read the point and its neighbours one unit away, which
    // share all but one of their coordinates. Every read does the same
    // arithmetic as operator(), so the normals are the same to the bit.
    comms::cVec3 Gradient(const comms::cVec3& p) {
        const float c[3] = {p.x, p.y, p.z};
        AxisRead at[3], up[3];
        for (int a = 0; a < 3; ++a) {
            at[a] = ReadAxis(a, c[a]);
            up[a] = ReadAxis(a, c[a] + 1);
        }
        const float here = Read(at[0], at[1], at[2], p.x, p.y, p.z);
        const float fx = Read(up[0], at[1], at[2], p.x + 1, p.y, p.z);
        const float fy = Read(at[0], up[1], at[2], p.x, p.y + 1, p.z);
        const float fz = Read(at[0], at[1], up[2], p.x, p.y, p.z + 1);
        comms::cVec3 g(fx - here, fy - here, fz - here);
        if (g.Normalize() >= 0.9f) return g;
        AxisRead down[3];
        for (int a = 0; a < 3; ++a) down[a] = ReadAxis(a, c[a] - 1);
        const float bx = Read(down[0], at[1], at[2], p.x - 1, p.y, p.z);
        const float by = Read(at[0], down[1], at[2], p.x, p.y - 1, p.z);
        const float bz = Read(at[0], at[1], down[2], p.x, p.y, p.z - 1);
        g.Set(fx - bx, fy - by, fz - bz);
        g.Normalize();
        return g;
    }

    SampleCache cache;

private:
    // The cell or neighbour of the slot (x fastest), looked up on first use.
    const VoxelCell* Neighbour(int slot) {
        if (!(looked >> slot & 1)) {
            const int32_t c[3] = {cell[0] + slot % 3 - 1, cell[1] + slot / 3 % 3 - 1, cell[2] + slot / 9 - 1};
            const VoxelCell* found = volume.FindCell(c[0], c[1], c[2]);
            if (!found && volume.fallbackVolume) found = volume.fallbackVolume->FindCell(c[0], c[1], c[2]);
            near[slot] = found;
            looked |= 1u << slot;
        }
        return near[slot];
    }

    // One axis of a read: the neighbour offset, the lattice index and the
    // fraction inside that neighbour (0 on a lattice point), as operator()
    // and ReadAxisLine find them.
    struct AxisRead {
        int d, i;
        float f;
        bool moving, outside;
    };

    AxisRead ReadAxis(int a, float coordinate) const {
        AxisRead r;
        float t = coordinate - base[a];
        r.outside = t < -8 || t >= 16;
        r.d = t < 0 ? -1 : t < 8 ? 0 : 1;
        t -= float(8 * r.d);
        r.i = int(t + 0.001f);
        r.f = t - float(r.i);
        r.moving = !(r.f < 0.001f);
        return r;
    }

    float Read(const AxisRead& x, const AxisRead& y, const AxisRead& z, float px, float py, float pz) {
        if (x.outside || y.outside || z.outside) return volume.SampleAxisLine(px, py, pz, cache);
        const int slot = (z.d + 1) * 9 + (y.d + 1) * 3 + (x.d + 1);
        const VoxelCell* at = Neighbour(slot);
        if (!at) return 0;
        if (!at->samples) return at->uniform;
        const int moving = int(x.moving) + int(y.moving) + int(z.moving);
        const uint16_t* s = at->samples;
        const int index = x.i + kSamplesPerEdge * (y.i + kSamplesPerEdge * z.i);
        if (moving == 0) return s[index];
        if (moving > 1) return 0;
        const int step = x.moving ? 1 : y.moving ? kSamplesPerEdge : kSamplesPerEdge * kSamplesPerEdge;
        const float fa = x.moving ? x.f : y.moving ? y.f : z.f;
        return (1 - fa) * float(s[index]) + fa * float(s[index + step]);
    }
};

}  // namespace

comms::cVec3 VolumeObject::GradientNormal(const comms::cVec3& p) {
    SampleCache cache;
    return GradientFrom(p, [&](float x, float y, float z) { return SampleAxisLine(x, y, z, cache); });
}

namespace {

// The marching cubes of one cell over its samples in storage order: for
// every cube with corners on both sides of the level, `vertex(e, code, p)`
// gives the index of the vertex at p on each crossed edge e (asked once per
// edge code of the cell), then `row(cubeEdges, length,
// vertexOf)` takes the case's triangle row.
template <class Vertex, class Row>
void MarchCell(const CellFrame& frame, const uint16_t* samples, Vertex&& vertex, Row&& row) {
    const MarchingCubesTables& mc = GetMarchingCubesTables();
    // The below-level bits of every row along x, in loop order: bit i of
    // row (j, k) is loop point (i, j, k).
    uint16_t bits[kSamplesPerEdge][kSamplesPerEdge];
    for (int k = 0; k < kSamplesPerEdge; ++k)
        for (int j = 0; j < kSamplesPerEdge; ++j) {
            const uint16_t* line = samples + StorageIndex(0, frame.storage[1][j], frame.storage[2][k]);
            uint16_t b = 0;
            for (int i = 0; i < kSamplesPerEdge; ++i)
                b |= uint16_t((line[frame.storage[0][i]] < kSurfaceLevel ? 1u : 0u) << i);
            bits[k][j] = b;
        }
    EdgeVertexTable table;
    for (int k = 0; k < kLast; ++k)
        for (int j = 0; j < kLast; ++j) {
            const unsigned r00 = bits[k][j], r10 = bits[k][j + 1], r01 = bits[k + 1][j], r11 = bits[k + 1][j + 1];
            // Cubes of the row with corners on both sides of the level.
            const unsigned all = r00 & r10 & r01 & r11, any = r00 | r10 | r01 | r11;
            unsigned crossed = ~(all & all >> 1) & (any | any >> 1) & 0xFFu;
            while (crossed) {
                const int i = __builtin_ctz(crossed);
                crossed &= crossed - 1;
                const int index = int((r00 >> i & 1) | (r00 >> (i + 1) & 1) << 1 | (r10 >> (i + 1) & 1) << 2 |
                                      (r10 >> i & 1) << 3 | (r01 >> i & 1) << 4 | (r01 >> (i + 1) & 1) << 5 |
                                      (r11 >> (i + 1) & 1) << 6 | (r11 >> i & 1) << 7);
                const uint16_t mask = mc.edgeMask[index];
                int32_t vertexOf[12];
                for (int e = 0; e < 12; ++e) {
                    if (!(mask >> e & 1)) continue;
                    const int code = frame.EdgeCode(i, j, k, e);
                    if (table.Find(code, vertexOf[e])) continue;
                    int a[3], b[3];
                    frame.CornerStorage(i, j, k, kCubeEdgeCorners[e][0], a);
                    frame.CornerStorage(i, j, k, kCubeEdgeCorners[e][1], b);
                    float p[3];
                    frame.EdgePoint(i, j, k, e, samples[StorageIndex(a[0], a[1], a[2])],
                                    samples[StorageIndex(b[0], b[1], b[2])], p);
                    vertexOf[e] = vertex(e, code, p);
                    table.Set(code, vertexOf[e]);
                }
                const int8_t* edges = mc.triangles[index];
                int len = 0;
                while (len < 16 && edges[len] >= 0) ++len;
                row(edges, len, vertexOf);
            }
        }
}

}  // namespace

VoxelCell* VolumeObject::PolygoniseCell(int32_t x, int32_t y, int32_t z) {
    VoxelCell* cell = FindCell(x, y, z);
    if (!cell) return nullptr;
    const bool crossed = (cell->flags & kCellOutside) && (cell->flags & kCellInside) && cell->samples;
    if (!crossed) {
        if (cell->mesh) {
            cell->mesh->vertices.Free();
            cell->mesh->indices.Free();
        }
        return cell;
    }

    const CellFrame frame(x, y, z, cellEdge);
    thread_local std::vector<CellVertex> verts;
    thread_local std::vector<uint16_t> tris;
    verts.clear();
    tris.clear();
    if (verts.capacity() < 512) verts.reserve(512);
    if (tris.capacity() < 2048) tris.reserve(2048);
    NeighbourhoodSampler sampler(*this, x, y, z, cell);
    MarchCell(
        frame, cell->samples,
        [&](int, int code, const float p[3]) {
            CellVertex v;
            std::memcpy(v.position, p, sizeof v.position);
            const comms::cVec3 n = sampler.Gradient(comms::cVec3(p[0], p[1], p[2]));
            v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
            v.edgeCode = OnCellFace(code) ? uint16_t(code) : kNoLatticeEdge;
            v.freeze = 0;
            verts.push_back(v);
            return int32_t(verts.size() - 1);
        },
        [&](const int8_t* edges, int len, const int32_t* vertexOf) {
            if (frame.parity > 0)
                for (int r = 0; r < len; ++r) tris.push_back(uint16_t(vertexOf[edges[r]]));
            else
                for (int r = len - 1; r >= 0; --r) tris.push_back(uint16_t(vertexOf[edges[r]]));
        });
    cell->EnsureMesh();
    cell->mesh->indices.Assign(tris.data(), int(tris.size()));
    cell->mesh->vertices.Assign(verts.data(), int(verts.size()));
    return cell;
}

void VolumeObject::PolygoniseCellInto(int32_t x, int32_t y, int32_t z, VoxelCell* cell, ExtractedMesh& target,
                                      const comms::cMat4& m) {
    if (!cell || !(cell->flags & kCellOutside) || !(cell->flags & kCellInside) || !cell->samples) return;
    const CellFrame frame(x, y, z, cellEdge);

    // The samples in storage order; those on the upper faces come from the
    // lattice, that is from the upper neighbours, which own them.
    uint16_t value[kSamplesPerCell];
    SampleCache cache;
    const int32_t cx = x * cellEdge, cy = y * cellEdge, cz = z * cellEdge;
    for (int k = 0; k < kSamplesPerEdge; ++k)
        for (int j = 0; j < kSamplesPerEdge; ++j)
            for (int i = 0; i < kSamplesPerEdge; ++i) {
                const int at = StorageIndex(i, j, k);
                value[at] = (i == kLast || j == kLast || k == kLast)
                                ? GetLatticeSample(cx + i, cy + j, cz + k, cache, false)
                                : cell->samples[at];
            }

    UniHash<UniKey2, int32_t>& weld = target.WeldTable();
    const bool inOrder = (frame.parity > 0) != IsMirroring(m);
    MarchCell(
        frame, value,
        [&](int e, int code, const float p[3]) {
            const UniKey2 key = LatticeEdgeKey(cx + code % 9, cy + code / 9 % 9, cz + code / 81 % 9, EdgeAxis(e));
            if (const int32_t* found = weld.Get(key)) return *found;
            comms::cVec3 q;
            PointThrough(m, p, q);
            const int32_t index = int32_t(target.positions.Add(q));
            weld.Add(key, index);
            return index;
        },
        [&](const int8_t* edges, int len, const int32_t* vertexOf) {
            int order[15];
            for (int r = 0; r < len; ++r) order[r] = edges[inOrder ? r : len - 1 - r];
            for (int r = 0; r + 2 < len; r += 3)
                for (int c = 0; c < 3; ++c) {
                    const int from = order[r + c], to = order[r + (c + 1) % 3];
                    const uint8_t side = kCubeEdgeFaces[from] & kCubeEdgeFaces[to];
                    int32_t entry = vertexOf[from] & kCornerIndexMask;
                    if (side & 0x09) entry |= kCornerSideX;
                    if (side & 0x12) entry |= kCornerSideY;
                    if (side & 0x24) entry |= kCornerSideZ;
                    target.indices.Add(entry);
                }
        });
    weld.GrowIfLoaded();
}

}  // namespace voxel
