// The voxeliser's three-axis rasterising and the resolution of its columns
// into inside spans; the cube faces of a cell and corner-weighted normals.
#include "voxel/layers/voxeliser.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>


#include "ClassEngine/hooks.h"
#include "comms/io/polymesh.h"
#include "voxel/core/parallel.h"
#include "voxel/core/volume.h"

namespace voxel {

uint8_t TwoPointSpans = 0;

namespace {

// Buckets of the depth-entry tables at the start; a whole mesh sizes them
// by its triangle count (a model of a million triangles gives a few million
// crossings per axis).
constexpr int kDepthTableBuckets = 65521;
constexpr int kLargestDepthTableBuckets = 4194301;

// Coordinates beyond this many lattice units are not rasterised (the scan
// converter refuses them too, and the subdivision count stays bounded).
constexpr float kLargestCoordinate = 1048576.0f;

bool Rasterisable(const comms::cVec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) < kLargestCoordinate &&
           std::fabs(p.y) < kLargestCoordinate && std::fabs(p.z) < kLargestCoordinate;
}

bool IsFront(const DepthEntry& e) { return (e.flags & 1u) != 0; }

// One triangle into the rasteriser's target (the rasteriser cuts a
// triangle with an edge above 16 units into pieces).
void RasterizeSubdivided(VolRastr& raster, const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2) {
    raster.RasterizePlain(p0, p1, p2);
}


}  // namespace

// ---------------------------------------------------------------------------
// Axis outputs

AxisOutput::~AxisOutput() { ClearAxisOutput(*this); }

void ClearAxisOutput(AxisOutput& output) {
    for (DepthEntry* b : output.blocks) delete[] b;
    output.blocks.Free();
    output.lastUsed = 0;
    output.columns.Free();
}

void ResolveDepthColumns(AxisOutput& output, DepthEntryTable& table, int axisCode) {
    (void)axisCode;
    if (!output.columns.HasBuckets()) output.columns.Rehash(std::max(1024, table.NodesInUse() / 2));
    std::vector<DepthEntry> list;
    list.reserve(64);
    DepthEntryTable::Iterator it;
    table.Begin(it);
    while (DepthEntryTable::Node* node = table.NextNode(it)) {
        const UniKey2 key = node->key;
        // 1. The column's entries.
        list.clear();
        DepthEntryTable::Iterator k;
        table.BeginKey(key, k);
        while (const DepthEntry* e = table.NextValue(k)) list.push_back(*e);
        table.RemoveNth(key, -1);
        // 2. Odd columns stay unresolved.
        if (list.size() < 2 || (list.size() & 1u)) continue;
        // 3. Sorted by depth (a stable exchange sort keeps equal depths in
        // their recorded order).
        for (size_t i = 1; i < list.size(); ++i)
            for (size_t j = i; j > 0 && list[j].depth < list[j - 1].depth; --j) std::swap(list[j], list[j - 1]);
        // 4. Coincident crossings of opposite facing cancel.
        for (bool again = true; again;) {
            again = false;
            for (size_t i = 0; i + 1 < list.size(); ++i)
                if (IsFront(list[i]) != IsFront(list[i + 1]) && std::fabs(list[i + 1].depth - list[i].depth) < 0.000001f) {
                    list.erase(list.begin() + long(i), list.begin() + long(i) + 2);
                    again = true;
                    break;
                }
        }
        // 5.
        if (list.size() < 2 || (list.size() & 1u)) continue;
        auto sum = [&] {
            int s = 0;
            for (const DepthEntry& e : list) s += IsFront(e) ? 1 : -1;
            return s;
        };
        int s = sum();
        if (s != 0) {
            for (size_t i = 1; i < list.size();) {
                if (list[i].flags == list[i - 1].flags && list[i].depth - list[i - 1].depth < 0.01f)
                    list.erase(list.begin() + long(i));
                else
                    ++i;
            }
            s = sum();
        }
        if (s != 0) continue;
        // Parity repair: the running sum never goes below 0 nor above 1.
        int r = 0;
        for (DepthEntry& e : list) {
            const int v = IsFront(e) ? 1 : -1;
            r += v;
            if ((v < 0 && r < 0) || (v > 0 && r < 1)) e.flags ^= 1u;
        }
        // Nesting clean-up: only the outermost span of nested ones stays.
        r = 0;
        for (size_t i = 0; i < list.size();) {
            DepthEntry& e = list[i];
            bool remove = false;
            if (e.flags == 1 || e.flags == 3) {
                ++r;
                remove = r > 1;
            } else if (e.flags == 0 || e.flags == 2) {
                --r;
                remove = r != 0;
            } else if (e.flags == 255) {
                if (r == 0) {
                    e.flags = 3;
                    r = 1;
                } else {
                    e.flags = 2;
                    r = 0;
                }
            }
            if (remove)
                list.erase(list.begin() + long(i));
            else
                ++i;
        }
        const size_t n = list.size();
        if (n < 2 || (n & 1u) || !IsFront(list.front()) || IsFront(list.back())) continue;
        const int stored = TwoPointSpans ? 2 : int(n);
        if (stored > kDepthBlockEntries) continue;
        if (output.blocks.Count() == 0 || output.lastUsed + stored > kDepthBlockEntries) {
            output.blocks.Add(new DepthEntry[kDepthBlockEntries]);
            output.lastUsed = 0;
        }
        DepthEntry* at = *output.blocks.Last() + output.lastUsed;
        if (TwoPointSpans) {
            at[0] = list.front();
            at[1] = list.back();
        } else {
            for (size_t i = 0; i < n; ++i) at[i] = list[i];
        }
        output.lastUsed += stored;
        output.columns.Add(key, DepthColumn{at, stored});
    }
    table.Free();
}

// ---------------------------------------------------------------------------
// Voxeliser

Voxeliser::Voxeliser() {
    box[0] = box[1] = box[2] = 1e30f;
    box[3] = box[4] = box[5] = -1e30f;
    for (DepthEntryTable& t : tables) t.Rehash(kRasterPairBuckets);
    for (AxisOutput& o : outputs) o.columns.Rehash(kRasterEdgeBuckets);
}

Voxeliser::~Voxeliser() { Release(); }

void Voxeliser::GrowBox(const float* p) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < box[i]) box[i] = p[i];
        if (p[i] > box[3 + i]) box[3 + i] = p[i];
    }
}

void Voxeliser::AddTriangle(const float* p0, const float* p1, const float* p2) {
    for (const float* p : {p0, p1, p2}) {
        if (updateBox) GrowBox(p);
        points.AddMany(p, 3);
    }
}

void Voxeliser::AddTaggedTriangle(const float* p0, const float* p1, const float* p2, int32_t tag) {
    AddTriangle(p0, p1, p2);
    tags.Add(tag);
}

void Voxeliser::ReleaseTables() {
    for (int i = 2; i >= 0; --i) ClearAxisOutput(outputs[i]);
    for (int i = 2; i >= 0; --i) tables[i].Free();
}

void Voxeliser::Release() {
    ReleaseTables();
    tags.Free();
    points.Free();
}

namespace {

// The triangle seen along one axis: axis 0 as it is, axis 2 with y and z
// swapped and axis 1 with x and z swapped, each of the two turned over so
// that it keeps its facing.
void RasterizeOnAxis(VolRastr& r, int axis, const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2) {
    if (axis == 0)
        RasterizeSubdivided(r, p0, p1, p2);
    else if (axis == 2)
        RasterizeSubdivided(r, comms::cVec3(p1.x, p1.z, p1.y), comms::cVec3(p0.x, p0.z, p0.y),
                            comms::cVec3(p2.x, p2.z, p2.y));
    else
        RasterizeSubdivided(r, comms::cVec3(p1.z, p1.y, p1.x), comms::cVec3(p0.z, p0.y, p0.x),
                            comms::cVec3(p2.z, p2.y, p2.x));
}

}  // namespace

void Voxeliser::RasterizeCorners(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2) {
    if (!Rasterisable(p0) || !Rasterisable(p1) || !Rasterisable(p2)) return;
    for (const int a : {0, 2, 1}) {
        raster.target = &tables[a];
        RasterizeOnAxis(raster, a, p0, p1, p2);
    }
}

void Voxeliser::RasterizeTriangle3Axes(const float* t) {
    if (updateBox)
        for (int k = 0; k < 3; ++k) GrowBox(t + 3 * k);
    RasterizeCorners(comms::cVec3(t[0], t[1], t[2]), comms::cVec3(t[3], t[4], t[5]), comms::cVec3(t[6], t[7], t[8]));
    triangleValues[0] = triangleValues[1] = triangleValues[2] = 0;
}

void Voxeliser::RasterizeQueued() {
    const int n = points.Count() / 9;
    const bool tagged = tags.Count() > 0;
    // The queue goes to the three-axis raster job: the job's axes 0, 1, 2
    // are (x, y) along z, (x, z) along y and (z, y) along x, which are tables
    // A, C and B. A triangle with a non-finite or far-off corner is left out
    // (the scan converter would run over an unbounded span), its tag with
    // it, so every later triangle keeps its own.
    TriangleRasterJob& job = rasterJob;
    job.facingGiven = tagged ? 1 : raster.facingGiven;
    job.facing = raster.facing;
    job.invertFacing = raster.invertFacing;
    job.targets[0] = &tables[0];
    job.targets[1] = &tables[2];
    job.targets[2] = &tables[1];
    for (int t = 0; t < n; ++t) {
        const float* q = points.At(9 * t);
        const comms::cVec3 p0(q[0], q[1], q[2]), p1(q[3], q[4], q[5]), p2(q[6], q[7], q[8]);
        if (!Rasterisable(p0) || !Rasterisable(p1) || !Rasterisable(p2)) continue;
        job.AddPlain(p0, p1, p2);
        // Past the end of the tag list a triangle keeps the last tag.
        if (tagged) job.plainFacing.Add(tags[std::min(t, tags.Count() - 1)]);
    }
    job.RunThreeAxes();
    points.NValues = 0;
    tags.NValues = 0;
}

void Voxeliser::RasterizePolyMesh3Axes(const comms::PolyMesh& mesh, int object) {
    const int stream = mesh.polygons.count, vertices = mesh.positions.count;
    int skipped = 0;
    // Tables not used yet get buckets for the mesh's size.
    const int want = std::clamp(stream, int(kDepthTableBuckets), kLargestDepthTableBuckets);
    for (DepthEntryTable& t : tables)
        if (!t.HasBuckets()) t.Rehash(want);
    for (int at = 0; at < stream;) {
        const comms::RawPolyRecord& h = mesh.polygons[at];
        const int n = h.a;
        if (n < 0 || at + 1 + n > stream) {
            hooks::Log("Voxeliser: polygon stream cut at entry %d of %d", at, stream);
            break;
        }
        const comms::RawPolyRecord* c = &mesh.polygons[at + 1];
        at += 1 + n;
        if (object != -1 && h.c != object) continue;
        bool valid = true;
        for (int k = 0; k < n; ++k) valid &= c[k].a >= 0 && c[k].a < vertices;
        if (!valid) {
            ++skipped;
            continue;
        }
        if (updateBox)
            for (int k = 0; k < n; ++k) GrowBox(&mesh.positions[c[k].a].x);
        for (int k = 2; k < n; ++k)
            RasterizeCorners(mesh.positions[c[k].a], mesh.positions[c[k - 1].a], mesh.positions[c[0].a]);
    }
    if (skipped) hooks::Log("Voxeliser: %d polygons name a vertex outside the mesh and are skipped", skipped);
}

void Voxeliser::ResolveAxis(int axis) {
    static const int kCodes[3] = {2, 0, 1};
    static const int kTables[3] = {0, 1, 2};
    if (axis < 0 || axis > 2) return;
    ResolveDepthColumns(outputs[axis], tables[kTables[axis]], kCodes[axis]);
}

// ---------------------------------------------------------------------------
// Cube faces

void CellCubeFaces(const VolumeObject*, int32_t cx, int32_t cy, int32_t cz, const VoxelCell* cell, CubeFaceMesh& out) {
    if (!cell || !cell->samples) return;
    if (!(cell->flags & kCellOutside) || !(cell->flags & kCellInside)) return;
    auto inside = [&](int x, int y, int z) { return cell->samples[x + 9 * y + 81 * z] > 0x8000u; };
    static const int kCorners[3][4][3] = {
        {{0, -1, -1}, {0, 0, -1}, {0, -1, 0}, {0, 0, 0}},
        {{-1, 0, -1}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 0}},
        {{-1, -1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}},
    };
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 8; ++k) {
                const bool in = inside(k, j, i);
                for (int a = 0; a < 3; ++a) {
                    const bool other = inside(k + (a == 0), j + (a == 1), i + (a == 2));
                    if (in == other) continue;
                    int32_t c[4];
                    for (int q = 0; q < 4; ++q) {
                        const int32_t px = 8 * cx + k + 1 + kCorners[a][q][0];
                        const int32_t py = 8 * cy + j + 1 + kCorners[a][q][1];
                        const int32_t pz = 8 * cz + i + 1 + kCorners[a][q][2];
                        const UniKey3 key{uint32_t(px), uint32_t(py), uint32_t(pz)};
                        CubeFaceMesh::Corner* corner = out.points.Get(key);
                        if (!corner) {
                            const float v[3] = {float(px) - 0.5f, float(py) - 0.5f, float(pz) - 0.5f};
                            out.vertices.AddMany(v, 3);
                            corner = out.points.Add(key, CubeFaceMesh::Corner{out.vertices.Count() / 3 - 1, 0});
                        }
                        corner->sides |= in ? (1 << (a + 3)) : (1 << a);
                        c[q] = corner->vertex;
                    }
                    const int32_t order[4] = {c[0], in ? c[1] : c[2], c[3], in ? c[2] : c[1]};
                    out.quads.AddMany(order, 4);
                }
            }
}

// ---------------------------------------------------------------------------
// Normals

void CornerWeightedNormals(IndexedTriangles& mesh) {
    const int n = mesh.positions.Count();
    mesh.normals.NValues = 0;
    mesh.normals.AddCopies(comms::cVec3(0, 0, 0), n);
    auto unit = [](comms::cVec3 v) {
        const float l = v.Length();
        return l > 0 ? v * (1.0f / l) : v;
    };
    for (int t = 0; t + 2 < mesh.indices.Count(); t += 3) {
        const int a = int(mesh.indices[t] & 0x0FFFFFFFu), b = int(mesh.indices[t + 1] & 0x0FFFFFFFu),
                  c = int(mesh.indices[t + 2] & 0x0FFFFFFFu);
        if (a >= n || b >= n || c >= n) continue;
        const comms::cVec3 e1 = unit(mesh.positions[b] - mesh.positions[a]);
        const comms::cVec3 e2 = unit(mesh.positions[c] - mesh.positions[b]);
        const comms::cVec3 e3 = unit(mesh.positions[a] - mesh.positions[c]);
        mesh.normals[a] = mesh.normals[a] + comms::cVec3::Cross(e3, e1);
        mesh.normals[b] = mesh.normals[b] + comms::cVec3::Cross(e1, e2);
        mesh.normals[c] = mesh.normals[c] + comms::cVec3::Cross(e2, e3);
    }
    for (comms::cVec3& v : mesh.normals) v = unit(v);
}

}  // namespace voxel
