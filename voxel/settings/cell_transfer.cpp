// The transfer of proxy surface edits onto the cell meshes of a restored
// volume: each vertex keeps its place relative to the proxy surface around
// it before the edits, re-expressed relative to the edited surface.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "comms/core/mainloop.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_cache.h"

namespace voxel {

// Set before a run and read by every worker. While it is null a worker returns at once.
VolumeObject* TransferVolume = nullptr;
int TransferWorkers = 1;

namespace {

constexpr float kRadiusSq = 6.25f;          // R = 2.5
constexpr float kMarkedDuplicateSq = 0.1f;  // copies of one border point
constexpr float kLeastMoveSq = 0.001f;      // the neighbourhood moved at all
constexpr float kBoxMargin = 4.0f;

using comms::cVec3;

// Works as a floor of v / 8: 7.9 gives 0, 8 gives 1 and -1 gives -1. The constant is just under
// one half because exact multiples of 8 would otherwise be ties, which round to the even number,
// and 8 would land in cell 0.
int32_t CellCoord(float v) { return int32_t(std::rint(double(v) / 8.0 - 0.49999999999)); }

cVec3 Through(const comms::cMat4& m, const cVec3& p) {
    cVec3 q = p;
    TransformPoint(m, q);
    return q;
}

// A zero vector comes back unchanged instead of being divided by its length.
cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

struct Neighbour {
    int index;
    float weight;
};

// The new position of p (points' space); false when the vertex stays.
bool MoveVertex(const cVec3& p, std::vector<Neighbour>& taken, std::vector<int>& marked, cVec3& out) {
    // The caller's buffers are reused from vertex to vertex, so they have to be emptied first.
    taken.clear();
    marked.clear();
    const UniKey3 centre = VertexPassGridKey(p);
    float sum = 0;
    std::vector<Neighbour> markedTaken;
    for (int j = -1; j <= 1; ++j)
        for (int k = -1; k <= 1; ++k)
            for (int l = -1; l <= 1; ++l) {
                // The unsigned addition wraps around, so adding a converted -1 steps one key down.
                const UniKey3 key(centre.k1 + uint32_t(j), centre.k2 + uint32_t(k), centre.k3 + uint32_t(l));
                ChangedCellTable::Iterator it;
                VertexPassGrid.BeginKey(key, it);
                while (const uint32_t* value = VertexPassGrid.NextValue(it)) {
                    const int i = int(*value);
                    const cVec3 d = VertexPassOldPositions[i] - p;
                    const float d2 = d.LengthSq();
                    if (!(d2 < kRadiusSq)) continue;
                    // The weight falls from 1 at the vertex to 0 at the radius: a squared distance
                    // of 2.5 gives 0.6, which is squared to 0.36.
                    const float w = (kRadiusSq - d2) / kRadiusSq;
                    // Border points can be present several times. Only the first of a group of
                    // close copies is taken, or that spot would pull with a multiple of its
                    // weight. The start value of 1 lets the first marked point through.
                    if (VertexPassFlags.Test(i)) {
                        float nearest = 1.0f;
                        for (int m : marked)
                            nearest = std::min(nearest, (VertexPassOldPositions[m] - VertexPassOldPositions[i]).LengthSq());
                        if (!(nearest > kMarkedDuplicateSq)) continue;
                        marked.push_back(i);
                        markedTaken.push_back({i, w * w});
                    } else {
                        taken.push_back({i, w * w});
                    }
                    sum += w * w;
                }
            }
    taken.insert(taken.end(), markedTaken.begin(), markedTaken.end());
    if (taken.empty() || !(sum > 0)) return false;
    float largest = 0;
    for (Neighbour& n : taken) {
        // From here on the weights sum to 1, which the centroid and the correction below rely on.
        n.weight /= sum;
        largest = std::max(largest, (VertexPassOldPositions[n.index] - VertexPassPositions[n.index]).LengthSq());
    }
    // If no neighbour moved by more than about 0.032, the vertex keeps its exact position and
    // gathers no rounding error.
    if (largest <= kLeastMoveSq) return false;
    cVec3 c0(0, 0, 0), ns(0, 0, 0), ms(0, 0, 0);
    for (const Neighbour& n : taken) {
        c0 += VertexPassOldPositions[n.index] * n.weight;
        ns += VertexPassOldPositions2[n.index] * n.weight;
        ms += VertexPassPositions2[n.index] * n.weight;
    }
    const cVec3 nrm = Unit(ns), mrm = Unit(ms);
    cVec3 u = cVec3::Cross(nrm, cVec3(1, 0, 0));
    // A normal almost parallel to the x axis gives a cross product near zero, so the y axis is
    // used to find the tangent instead.
    if (u.Length() < 0.1f) u = cVec3::Cross(nrm, cVec3(0, 1, 0));
    u = Unit(u);
    const cVec3 v = Unit(cVec3::Cross(nrm, u));
    cVec3 su(0, 0, 0), sv(0, 0, 0);
    for (const Neighbour& n : taken) {
        const cVec3 d = VertexPassOldPositions[n.index] - c0;
        su += d * (n.weight * d.Dot(u));
        sv += d * (n.weight * d.Dot(v));
    }
    // The spread of the neighbours in the tangent plane, as a 2 by 2 matrix. Solving it gives the
    // tilt of the weights that moves their centroid under the vertex.
    const double a11 = u.Dot(su), a12 = u.Dot(sv), a21 = v.Dot(su), a22 = v.Dot(sv);
    const cVec3 dp = p - c0;
    const double r1 = u.Dot(dp), r2 = v.Dot(dp);
    const double det = a11 * a22 - a12 * a21;
    double alpha = 0, beta = 0;
    // A zero determinant, as with a single neighbour, leaves the tilt at zero and the plain
    // weights in force.
    if (det != 0) {
        // (alpha, beta) = (r1, r2) x inverse.
        alpha = (r1 * a22 - r2 * a21) / det;
        beta = (-r1 * a12 + r2 * a11) / det;
    }
    double g = 0;
    cVec3 gd(0, 0, 0), ge(0, 0, 0);
    for (const Neighbour& n : taken) {
        const cVec3 d = VertexPassOldPositions[n.index] - c0;
        // Take four neighbours at distance 1 along plus and minus u and v, each weighing 0.25, and
        // a vertex at 0.5 along u. Alpha is then 1, the weights on the u axis become 0.5 and 0,
        // those on v stay 0.25, and the centroid lands at 0.5.
        const double gi = n.weight * (1.0 + alpha * d.Dot(u) + beta * d.Dot(v));
        g += gi;
        gd += d * float(gi);
        ge += VertexPassPositions[n.index] * float(gi);
    }
    if (g == 0 || !std::isfinite(g)) return false;
    const cVec3 c1 = c0 + gd * float(1.0 / g);
    const cVec3 r = p - c1;
    const float h = nrm.Dot(r);
    const cVec3 rt = r - nrm * h;
    // The same weights applied to the edited positions give the new foot point. The height over
    // the old surface is laid along the edited normal, and any tangential rest is carried over
    // unturned.
    out = ge * float(1.0 / g) + rt + mrm * h;
    return true;
}

}  // namespace

int AddTransferPoint(const cVec3& p0, const cVec3& n0, const cVec3& p1, const cVec3& n1, bool marked) {
    // The index is taken before the lists grow, and it ties the four lists, the flag and the grid
    // entry together.
    const int i = VertexPassOldPositions.count;
    VertexPassOldPositions.Add(p0);
    VertexPassOldPositions2.Add(n0);
    VertexPassPositions.Add(p1);
    VertexPassPositions2.Add(n1);
    VertexPassFlags.Set(i, marked);
    // The grid is keyed by the position before the edit, because vertices look for their
    // neighbours there.
    VertexPassGrid.Add(VertexPassGridKey(p0), uint32_t(i));
    return i;
}

void TransferCellOf(const cVec3& p, int32_t out[3]) {
    out[0] = CellCoord(p.x);
    out[1] = CellCoord(p.y);
    out[2] = CellCoord(p.z);
}

void ResetCellMeshTransfer() {
    // With the volume cleared, a worker called before the next setup does nothing.
    TransferVolume = nullptr;
    ResetVertexPassScratch();
}

void CellMeshTransferWorker(int t) {
    VolumeObject* volume = TransferVolume;
    const int n = std::clamp(TransferWorkers, 1, kMaxTransferWorkers);
    if (!volume || t < 0 || t >= n) return;
    DynArray<int32_t>& results = VertexPassWorkerLists[t];
    std::vector<Neighbour> taken;
    std::vector<int> marked;
    int k = -1;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t cx, int32_t cy, int32_t cz) {
        // Every worker walks all cells and counts each one before any test, so the numbering
        // agrees between them. With three workers, worker 0 takes cells 0, 3, 6 and so on. No mesh
        // has two writers, provided the walk keeps its order.
        ++k;
        if (k % n != t) return;
        CellMesh* mesh = cell->mesh;
        if (!mesh || mesh->vertices.Count() == 0) return;
        VolumeBox& box = mesh->bounds;
        const cVec3 lo(box.min[0], box.min[1], box.min[2]), hi(box.max[0], box.max[1], box.max[2]);
        const cVec3 centre = Through(VertexPassTransform, (lo + hi) * 0.5f);
        int32_t c[3];
        TransferCellOf(centre, c);
        // A first, coarse test: the cell that holds the centre of the mesh bounds must be in the
        // wider of the steps before any corner is tried.
        if (!VertexPassCells2.Test(c[0], c[1], c[2])) return;
        // The box is a reference into the mesh, so the mesh keeps the widened bounds, which leaves
        // room for vertices that move outward.
        for (int a = 0; a < 3; ++a) {
            box.min[a] -= kBoxMargin;
            box.max[a] += kBoxMargin;
        }
        bool touches = false;
        for (int corner = 0; corner < 8 && !touches; ++corner) {
            const cVec3 q((corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                          (corner & 4) ? box.max[2] : box.min[2]);
            TransferCellOf(Through(VertexPassTransform, q), c);
            touches = VertexPassCells.Test(c[0], c[1], c[2]);
        }
        if (!touches) return;
        // Keeps the vertices as they were before the move. A copy of matching length is left
        // alone, so a later transfer does not overwrite it.
        if (mesh->baseVertices.Count() != mesh->vertices.Count()) mesh->vertices.CopyTo(mesh->baseVertices);
        // Each touched cell adds three numbers, and the collecting loop reads them back in threes.
        results.Add(cx);
        results.Add(cy);
        results.Add(cz);
        VertexPassWorkerCounters[t] += mesh->vertices.Count();
        for (int vi = 0; vi < mesh->vertices.Count(); ++vi) {
            CellVertex& vertex = mesh->vertices[vi];
            const cVec3 p = Through(VertexPassTransform, cVec3(vertex.position[0], vertex.position[1], vertex.position[2]));
            cVec3 q;
            // A vertex that stays is not written at all, which spares it the rounding of a trip
            // through both matrices.
            if (!MoveVertex(p, taken, marked, q)) continue;
            const cVec3 back = Through(VertexPassInverse, q);
            vertex.position[0] = back.x;
            vertex.position[1] = back.y;
            vertex.position[2] = back.z;
        }
    });
}

std::vector<int32_t> RunCellMeshTransfer() {
    const int n = std::clamp(TransferWorkers, 1, kMaxTransferWorkers);
    // The clamped count is stored before any thread starts, because each worker derives its share
    // of the cells from it.
    TransferWorkers = n;
    std::vector<std::thread> threads;
    // Each worker runs on the process's processors, not on the one the main
    // thread is pinned to.
    for (int t = 1; t < n; ++t)
        threads.emplace_back([t] {
            comms::UseProcessAffinity();
            CellMeshTransferWorker(t);
        });
    // The calling thread does the share of worker 0, so a count of 1 starts no thread.
    CellMeshTransferWorker(0);
    // The workers' lists may be read only after all threads have ended.
    for (std::thread& th : threads) th.join();
    std::vector<CellKey> cells;
    for (int t = 0; t < n; ++t) {
        const DynArray<int32_t>& list = VertexPassWorkerLists[t];
        for (int i = 0; i + 2 < list.Count(); i += 3) cells.push_back(CellKey{list[i], list[i + 1], list[i + 2]});
    }
    auto less = [](const CellKey& a, const CellKey& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    };
    // Sorting makes the order of the result independent of the number of workers and puts equal
    // keys side by side.
    std::sort(cells.begin(), cells.end(), less);
    std::vector<int32_t> out;
    for (size_t i = 0; i < cells.size(); ++i) {
        // In sorted order a key that is not greater than its predecessor equals it, so it is
        // skipped.
        if (i > 0 && !less(cells[i - 1], cells[i])) continue;
        out.push_back(cells[i].x);
        out.push_back(cells[i].y);
        out.push_back(cells[i].z);
    }
    return out;
}

}  // namespace voxel
