// The shared seam's copy-through: large operands are told apart by a
// coarse grid into the triangles the cut may reach and those far from the
// other operand. Only the near ones go through the run; the far ones keep
// their places and their vertices and go to the result whole, labelled by
// the part of the operand they lie on, reached across their own edges from
// the labels the run gives. What the run does with the near triangles does
// not depend on the far ones: the crossing search only ever lists
// triangles that may be cut, in the operands' order, and no far triangle
// comes within the reach of a vertex the run moves. So the result is the
// whole operands' run, triangle for triangle, for the work of the cut.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "voxel/core/parallel.h"
#include "voxel/extensions/csg_work.h"

namespace voxel {

namespace {

using comms::cVec3;

// Fewer triangles than this in both operands together are cut whole: the
// split would cost about what it saves.
constexpr int kSplitTriangles = 4096;
// Grid cells per triangle that the grids are sized for, and the most
// cells on a side.
constexpr double kCellsPerTriangle = 4.0;
constexpr int kLargestCellsPerSide = 512;
constexpr int kBlock = 8192;
// Refine moves the vertices of edges shorter than this (squared).
constexpr float kShortEdgeSquared = 36.0f;

struct FloatBox {
    float lo[3], hi[3];
};

// A grid of cells over a box; the cells of a coordinate range are a
// monotone function of it, so that ranges that overlap give cell ranges
// that overlap (a range beyond the box falls onto its outer cells).
struct CellGrid {
    double lo[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
    int n[3] = {1, 1, 1};
    std::vector<uint8_t> cells;

    void Cover(const double boxLo[3], const double boxHi[3], double wanted) {
        double e[3], largest = 0;
        for (int k = 0; k < 3; ++k) e[k] = boxHi[k] - boxLo[k], largest = std::max(largest, e[k]);
        for (double& x : e) x = std::max(x, largest / kLargestCellsPerSide);
        wanted = std::clamp(wanted, 1.0, double(1 << 22));
        double h = std::cbrt(e[0] * e[1] * e[2] / wanted);
        if (!(h > 0)) h = 1;
        for (int k = 0; k < 3; ++k) {
            n[k] = int(std::clamp(std::ceil(e[k] / h), 1.0, double(kLargestCellsPerSide)));
            lo[k] = boxLo[k];
            scale[k] = double(n[k]) / e[k];
        }
        cells.assign(size_t(n[0]) * size_t(n[1]) * size_t(n[2]), 0);
    }
    int Cell(double x, int k) const {
        const double c = std::floor((x - lo[k]) * scale[k]);
        return int(std::clamp(c, 0.0, double(n[k] - 1)));
    }
    size_t Index(int x, int y, int z) const { return (size_t(z) * size_t(n[1]) + size_t(y)) * size_t(n[0]) + size_t(x); }
    // Calls visit on the cells of [lo - grow, hi + grow] until it returns true.
    template <class Visit>
    bool Cells(const FloatBox& b, double grow, Visit&& visit) const {
        int c0[3], c1[3];
        for (int k = 0; k < 3; ++k) c0[k] = Cell(double(b.lo[k]) - grow, k), c1[k] = Cell(double(b.hi[k]) + grow, k);
        for (int z = c0[2]; z <= c1[2]; ++z)
            for (int y = c0[1]; y <= c1[1]; ++y)
                for (int x = c0[0]; x <= c1[0]; ++x)
                    if (visit(Index(x, y, z))) return true;
        return false;
    }
    void Mark(const FloatBox& b, double grow) {
        Cells(b, grow, [&](size_t c) {
            std::atomic_ref<uint8_t>(cells[c]).store(1, std::memory_order_relaxed);
            return false;
        });
    }
    bool Meets(const FloatBox& b, double grow) const {
        return Cells(b, grow, [&](size_t c) { return cells[c] != 0; });
    }
};

bool BoxesMeet(const FloatBox& b, double grow, const double lo[3], const double hi[3]) {
    for (int k = 0; k < 3; ++k)
        if (double(b.hi[k]) + grow < lo[k] || double(b.lo[k]) - grow > hi[k]) return false;
    return true;
}

}  // namespace

void CsgOperandSplit::Clear() {
    for (int op = 0; op < 2; ++op) {
        flags[op].clear();
        across[op].clear();
    }
    topologyKnown = false;
    nearTriangles = allTriangles = 0;
}

void SplitOperands(const CsgMesh& a, const CsgMesh& b, CsgOperandSplit& split) {
    split.flags[0].clear();
    split.flags[1].clear();
    split.nearTriangles = split.allTriangles = 0;
    const CsgMesh* mesh[2] = {&a, &b};
    const int nt[2] = {a.triangles.Count(), b.triangles.Count()};
    if (nt[0] + nt[1] < kSplitTriangles || nt[0] == 0 || nt[1] == 0) return;
    // Every triangle's box, and what rules the split out: a deleted or
    // broken triangle, a coordinate that is not finite, a short edge.
    std::vector<FloatBox> boxes[2];
    struct Reach {
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        float largest = 0;
        bool refused = false;
    };
    Reach reach[2];
    for (int op = 0; op < 2; ++op) {
        const CsgMesh& m = *mesh[op];
        const int nv = m.vertices.Count();
        boxes[op].resize(size_t(nt[op]));
        const int blocks = (nt[op] + kBlock - 1) / kBlock;
        std::vector<Reach> parts(static_cast<size_t>(blocks));
        ParallelForRange(0, blocks, [&](int block) {
            Reach& r = parts[size_t(block)];
            for (int t = block * kBlock; t < std::min(nt[op], (block + 1) * kBlock); ++t) {
                const CsgTriangle& tri = m.triangles[t];
                bool valid = tri.tag != -1 && tri.corners[0] != tri.corners[1] && tri.corners[1] != tri.corners[2] &&
                             tri.corners[2] != tri.corners[0];
                for (int c : tri.corners) valid = valid && c >= 0 && c < nv;
                if (!valid) {
                    r.refused = true;
                    continue;
                }
                FloatBox& box = boxes[op][size_t(t)];
                const cVec3* p[3] = {&m.vertices[tri.corners[0]].position, &m.vertices[tri.corners[1]].position,
                                     &m.vertices[tri.corners[2]].position};
                for (int k = 0; k < 3; ++k) {
                    box.lo[k] = std::min({(*p[0])[k], (*p[1])[k], (*p[2])[k]});
                    box.hi[k] = std::max({(*p[0])[k], (*p[1])[k], (*p[2])[k]});
                    if (!std::isfinite(box.lo[k]) || !std::isfinite(box.hi[k])) r.refused = true;
                    r.lo[k] = std::min(r.lo[k], double(box.lo[k]));
                    r.hi[k] = std::max(r.hi[k], double(box.hi[k]));
                    r.largest = std::max({r.largest, std::fabs(box.lo[k]), std::fabs(box.hi[k])});
                }
                for (int k = 0; k < 3; ++k)
                    if (p[k]->DistanceSq(*p[(k + 1) % 3]) < kShortEdgeSquared) r.refused = true;
            }
        });
        for (const Reach& r : parts) {
            for (int k = 0; k < 3; ++k) reach[op].lo[k] = std::min(reach[op].lo[k], r.lo[k]), reach[op].hi[k] = std::max(reach[op].hi[k], r.hi[k]);
            reach[op].largest = std::max(reach[op].largest, r.largest);
            reach[op].refused = reach[op].refused || r.refused;
        }
        if (reach[op].refused) return;
    }
    // The margin: well beyond what the run moves a vertex by (the grid's
    // rounding, the seam's repair of a few float steps, its search boxes).
    const float largest = std::max(reach[0].largest, reach[1].largest);
    const double step = double(std::nextafter(largest, 2 * largest + 1)) - double(largest);
    const double margin = 64.0 + 32.0 * step;
    // Where the operands' boxes meet, grown by the margin.
    double lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::max(reach[0].lo[k], reach[1].lo[k]) - margin;
        hi[k] = std::min(reach[0].hi[k], reach[1].hi[k]) + margin;
    }
    for (int op = 0; op < 2; ++op) split.flags[op].assign(size_t(nt[op]), 0);
    split.allTriangles = nt[0] + nt[1];
    for (int k = 0; k < 3; ++k)
        if (lo[k] > hi[k]) return;  // nothing near: no triangle may be cut
    // The cells each operand reaches within that box.
    std::atomic<int> inside{0};
    for (int op = 0; op < 2; ++op)
        ParallelForRange(0, (nt[op] + kBlock - 1) / kBlock, [&](int block) {
            int count = 0;
            for (int t = block * kBlock; t < std::min(nt[op], (block + 1) * kBlock); ++t)
                count += BoxesMeet(boxes[op][size_t(t)], margin, lo, hi);
            inside.fetch_add(count, std::memory_order_relaxed);
        });
    CellGrid reached[2];
    for (int op = 0; op < 2; ++op) reached[op].Cover(lo, hi, kCellsPerTriangle * inside.load());
    // Both grids alike: one box, one size.
    for (int op = 0; op < 2; ++op)
        ParallelForRange(0, (nt[op] + kBlock - 1) / kBlock, [&](int block) {
            for (int t = block * kBlock; t < std::min(nt[op], (block + 1) * kBlock); ++t)
                if (BoxesMeet(boxes[op][size_t(t)], 0, lo, hi)) reached[op].Mark(boxes[op][size_t(t)], 0);
        });
    // A triangle whose grown box meets a cell the other operand reaches may
    // be cut; the box of those grown boxes bounds the cut.
    std::vector<Reach> cutParts[2];
    std::atomic<int> cutCount{0};
    for (int op = 0; op < 2; ++op) {
        const int blocks = (nt[op] + kBlock - 1) / kBlock;
        cutParts[op].resize(size_t(blocks));
        ParallelForRange(0, blocks, [&](int block) {
            Reach& r = cutParts[op][size_t(block)];
            int count = 0;
            for (int t = block * kBlock; t < std::min(nt[op], (block + 1) * kBlock); ++t) {
                const FloatBox& box = boxes[op][size_t(t)];
                if (!BoxesMeet(box, margin, lo, hi) || !reached[1 - op].Meets(box, margin)) continue;
                split.flags[op][size_t(t)] = CsgOperandSplit::kPossiblyCut;
                ++count;
                for (int k = 0; k < 3; ++k)
                    r.lo[k] = std::min(r.lo[k], double(box.lo[k]) - margin),
                    r.hi[k] = std::max(r.hi[k], double(box.hi[k]) + margin);
            }
            cutCount.fetch_add(count, std::memory_order_relaxed);
        });
    }
    if (cutCount.load() == 0) return;
    double cutLo[3] = {1e300, 1e300, 1e300}, cutHi[3] = {-1e300, -1e300, -1e300};
    for (int op = 0; op < 2; ++op)
        for (const Reach& r : cutParts[op])
            for (int k = 0; k < 3; ++k) cutLo[k] = std::min(cutLo[k], r.lo[k]), cutHi[k] = std::max(cutHi[k], r.hi[k]);
    // The cells the possibly cut triangles' grown boxes reach, over the box
    // of those boxes; a triangle whose box meets one is near.
    CellGrid cut;
    cut.Cover(cutLo, cutHi, kCellsPerTriangle * cutCount.load());
    for (int op = 0; op < 2; ++op)
        ParallelForRange(0, (nt[op] + kBlock - 1) / kBlock, [&](int block) {
            for (int t = block * kBlock; t < std::min(nt[op], (block + 1) * kBlock); ++t)
                if (split.flags[op][size_t(t)] & CsgOperandSplit::kPossiblyCut) cut.Mark(boxes[op][size_t(t)], margin);
        });
    std::atomic<int> nearCount{0};
    for (int op = 0; op < 2; ++op)
        ParallelForRange(0, (nt[op] + kBlock - 1) / kBlock, [&](int block) {
            int count = 0;
            for (int t = block * kBlock; t < std::min(nt[op], (block + 1) * kBlock); ++t) {
                const FloatBox& box = boxes[op][size_t(t)];
                if (!BoxesMeet(box, 0, cutLo, cutHi) || !cut.Meets(box, 0)) continue;
                split.flags[op][size_t(t)] |= CsgOperandSplit::kNear;
                ++count;
            }
            nearCount.fetch_add(count, std::memory_order_relaxed);
        });
    split.nearTriangles = nearCount.load();
}

bool TrianglesAcross(const CsgMesh& m, std::vector<int32_t>& across) {
    across.clear();
    const int nv = m.vertices.Count(), nt = m.triangles.Count();
    for (int t = 0; t < nt; ++t) {
        const CsgTriangle& tri = m.triangles[t];
        if (tri.tag == -1) return false;
        for (int c : tri.corners)
            if (c < 0 || c >= nv) return false;
    }
    // The triangles of every vertex, in one array.
    std::vector<int32_t> start(size_t(nv) + 1, 0), fill(static_cast<size_t>(nv), 0), list(size_t(nt) * 3);
    const int blocks = (nt + kBlock - 1) / kBlock;
    ParallelForRange(0, blocks, [&](int block) {
        for (int t = block * kBlock; t < std::min(nt, (block + 1) * kBlock); ++t)
            for (int c : m.triangles[t].corners)
                std::atomic_ref<int32_t>(start[size_t(c) + 1]).fetch_add(1, std::memory_order_relaxed);
    });
    for (int v = 0; v < nv; ++v) start[size_t(v) + 1] += start[size_t(v)];
    ParallelForRange(0, blocks, [&](int block) {
        for (int t = block * kBlock; t < std::min(nt, (block + 1) * kBlock); ++t)
            for (int c : m.triangles[t].corners) {
                const int at = std::atomic_ref<int32_t>(fill[size_t(c)]).fetch_add(1, std::memory_order_relaxed);
                list[size_t(start[size_t(c)] + at)] = t;
            }
    });
    // Each directed edge a b: exactly one other triangle runs b a. Then
    // none runs a b as well: that one's b a would find two.
    across.resize(size_t(nt) * 3);
    std::atomic<bool> sound{true};
    auto runs = [&](int u, int p, int q) {
        const int* c = m.triangles[u].corners;
        return (c[0] == p && c[1] == q) || (c[1] == p && c[2] == q) || (c[2] == p && c[0] == q);
    };
    ParallelForRange(0, blocks, [&](int block) {
        for (int t = block * kBlock; t < std::min(nt, (block + 1) * kBlock) && sound.load(std::memory_order_relaxed);
             ++t) {
            const int* c = m.triangles[t].corners;
            for (int k = 0; k < 3; ++k) {
                const int p = c[k], q = c[(k + 1) % 3];
                int found = -1, reverse = 0;
                for (int32_t i = start[size_t(q)]; i < start[size_t(q) + 1]; ++i)
                    if (const int u = list[size_t(i)]; u != t && runs(u, q, p)) found = u, ++reverse;
                if (reverse != 1) sound.store(false, std::memory_order_relaxed);
                across[size_t(t) * 3 + size_t(k)] = found;
            }
        }
    });
    if (!sound.load()) {
        across.clear();
        return false;
    }
    return true;
}

// ---- the run's part

void CsgWork::CopyNear() {
    merged.Clear();
    mergedTriangleOf_.clear();
    farEdges_.clear();
    const CsgMesh* mesh[2] = {meshA, meshB};
    merged.Reserve(0, split.nearTriangles);
    for (int op = 0; op < 2; ++op) {
        const std::vector<uint8_t>& flags = split.flags[op];
        const std::vector<int32_t>& across = split.across[op];
        const int first = merged.triangles.Count();
        mesh[op]->AppendPartTo(merged, flags, CsgOperandSplit::kNear, mergedVertexOf_[op], nearTriangleOf_[op]);
        const int base = op == 0 ? 0 : meshA->triangles.Count();
        mergedTriangleOf_.resize(size_t(merged.triangles.Count()));
        farEdges_.resize(size_t(merged.triangles.Count()));
        const int nt = mesh[op]->triangles.Count();
        for (int t = 0; t < nt; ++t) {
            const int x = nearTriangleOf_[op][size_t(t)];
            if (x < 0) continue;
            mergedTriangleOf_[size_t(x)] = base + t;
            uint8_t bits = 0;
            for (int k = 0; k < 3; ++k)
                if (!(flags[size_t(across[size_t(t) * 3 + size_t(k)])] & CsgOperandSplit::kNear)) bits |= uint8_t(1 << k);
            farEdges_[size_t(x)] = bits;
        }
        if (op == 0) {
            nA = merged.vertices.Count();
            tA = merged.triangles.Count();
            eA = merged.EdgeSlots();
        }
        (void)first;
    }
    nearVerticesA_ = nA;
    for (int op = 0; op < 2; ++op) farLabels_[op].assign(size_t(mesh[op]->triangles.Count()), 0);
    // Only closed operands take this path.
    operandsClosed = true;
}

bool CsgWork::SpreadAcrossFar(std::vector<int>& queue, int y) {
    constexpr uint8_t kSides = kDiscard | kKeep;
    const uint8_t label = labels[size_t(y)] & kSides;
    const int x = sourceOfResult_[size_t(y)];
    const int orig = mergedTriangleOf_[size_t(x)];
    const int tAll = meshA->triangles.Count();
    const int op = orig >= tAll ? 1 : 0;
    const int t = orig - op * tAll;
    const std::vector<int32_t>& across = split.across[op];
    const std::vector<uint8_t>& flags = split.flags[op];
    std::vector<uint8_t>& far = farLabels_[op];
    // A near triangle met from the far side is its own uncut copy in the
    // result, one triangle.
    auto enter = [&](int n) {
        const int m = nearTriangleOf_[op][size_t(n)];
        if (m < 0 || resultStart_[size_t(m) + 1] - resultStart_[size_t(m)] != 1) return false;
        const int r = resultStart_[size_t(m)];
        const uint8_t had = labels[size_t(r)] & kSides;
        if (had == 0) {
            labels[size_t(r)] |= label;
            queue.push_back(r);
            return true;
        }
        return had == label;
    };
    farStack_.clear();
    for (int k = 0; k < 3; ++k) {
        if (!(farEdges_[size_t(x)] >> k & 1)) continue;
        const int f = across[size_t(t) * 3 + size_t(k)];
        if (far[size_t(f)] == label) continue;
        if (far[size_t(f)] != 0) return false;
        far[size_t(f)] = label;
        farStack_.push_back(f);
    }
    while (!farStack_.empty()) {
        const int g = farStack_.back();
        farStack_.pop_back();
        for (int k = 0; k < 3; ++k) {
            const int h = across[size_t(g) * 3 + size_t(k)];
            if (flags[size_t(h)] & CsgOperandSplit::kNear) {
                if (!enter(h)) return false;
            } else if (far[size_t(h)] == 0) {
                far[size_t(h)] = label;
                farStack_.push_back(h);
            } else if (far[size_t(h)] != label) {
                return false;
            }
        }
    }
    return true;
}

bool CsgWork::ClosedAcrossFar() const {
    // An edge to a far triangle has that one beside the near one; the far
    // triangle shares its label and the operands are closed, so every other
    // edge of the whole result lies on two triangles.
    std::vector<uint8_t> expected(size_t(result.EdgeSlots()), 2);
    for (int r = 0; r < result.triangles.Count(); ++r) {
        if (!result.TriangleLive(r)) continue;
        const int x = sourceOfResult_[size_t(r)];
        if (!HasFarEdges(x)) continue;
        for (int k = 0; k < 3; ++k)
            if (farEdges_[size_t(x)] >> k & 1) expected[size_t(result.TriangleEdge(r, k))] = 1;
    }
    for (int e = 0; e < result.EdgeSlots(); ++e) {
        if (!result.EdgeLive(e)) continue;
        int live = 0;
        for (int t : result.EdgeTriangles(e)) live += result.TriangleLive(t) ? 1 : 0;
        if (live != expected[size_t(e)]) return false;
    }
    return true;
}

void CsgWork::AssembleInto(CsgMesh& out) const {
    out.Clear();
    out.pairTable.clear();
    const CsgMesh* mesh[2] = {meshA, meshB};
    const int nv[2] = {meshA->vertices.Count(), meshB->vertices.Count()};
    const int nt[2] = {meshA->triangles.Count(), meshB->triangles.Count()};
    const int nr = result.vertices.Count();
    const int nMerged = merged.vertices.Count();
    // The triangles that go out: far ones not discarded, and the live
    // result triangles of each near one, in the operands' order. Their
    // vertices: the operands' in order, then the crossings' in the order of
    // their nodes, as a whole run numbers them.
    std::vector<uint8_t> usedOperand[2], usedResult(static_cast<size_t>(nr), 0);
    for (int op = 0; op < 2; ++op) usedOperand[op].assign(size_t(nv[op]), 0);
    const int blocks[2] = {(nt[0] + kBlock - 1) / kBlock, (nt[1] + kBlock - 1) / kBlock};
    std::vector<int32_t> outAt(size_t(blocks[0] + blocks[1]) + 1, 0);
    auto mark = [](uint8_t& flag) { std::atomic_ref<uint8_t>(flag).store(1, std::memory_order_relaxed); };
    ParallelForRange(0, blocks[0] + blocks[1], [&](int block) {
        const int op = block < blocks[0] ? 0 : 1;
        const int b = block - op * blocks[0];
        int count = 0;
        for (int t = b * kBlock; t < std::min(nt[op], (b + 1) * kBlock); ++t) {
            const int x = nearTriangleOf_[op][size_t(t)];
            if (x < 0) {
                if (farLabels_[op][size_t(t)] == kDiscard) continue;
                for (int c : mesh[op]->triangles[t].corners) mark(usedOperand[op][size_t(c)]);
                ++count;
                continue;
            }
            for (int r = resultStart_[size_t(x)]; r < resultStart_[size_t(x) + 1]; ++r) {
                if (!result.TriangleLive(r)) continue;
                for (int c : result.triangles[r].corners) mark(usedResult[size_t(c)]);
                ++count;
            }
        }
        outAt[size_t(block) + 1] = count;
    });
    for (size_t i = 1; i < outAt.size(); ++i) outAt[i] += outAt[i - 1];
    // A near vertex used by the cut is the operand's vertex as it goes out.
    for (int op = 0; op < 2; ++op) {
        const std::vector<int32_t>& to = mergedVertexOf_[op];
        ParallelForRange(0, (nv[op] + kBlock - 1) / kBlock, [&](int block) {
            for (int v = block * kBlock; v < std::min(nv[op], (block + 1) * kBlock); ++v)
                if (to[size_t(v)] >= 0 && usedResult[size_t(to[size_t(v)])]) usedOperand[op][size_t(v)] = 1;
        });
    }
    std::vector<int32_t> number[2], numberResult(static_cast<size_t>(nr), -1);
    int count = 0;
    for (int op = 0; op < 2; ++op) {
        number[op].assign(size_t(nv[op]), -1);
        for (int v = 0; v < nv[op]; ++v)
            if (usedOperand[op][size_t(v)]) number[op][size_t(v)] = count++;
    }
    for (int v = nMerged; v < nr; ++v)
        if (usedResult[size_t(v)] && result.vertices[v].sourceId != -1) numberResult[size_t(v)] = count++;
    out.vertices.ReserveExact(count);
    out.vertices.NValues = count;
    for (int op = 0; op < 2; ++op) {
        const std::vector<int32_t>& to = mergedVertexOf_[op];
        ParallelForRange(0, (nv[op] + kBlock - 1) / kBlock, [&](int block) {
            for (int v = block * kBlock; v < std::min(nv[op], (block + 1) * kBlock); ++v) {
                const int at = number[op][size_t(v)];
                if (at < 0) continue;
                CsgVertex record;
                if (to[size_t(v)] >= 0 && result.vertices[to[size_t(v)]].sourceId != -1) {
                    record = result.vertices[to[size_t(v)]];
                } else {
                    // As the run takes an operand vertex: where it lies, its
                    // source kept.
                    const CsgVertex& src = mesh[op]->vertices[v];
                    record = CsgVertex{};
                    record.position = src.position;
                    record.normal = cVec3(0, 0, 0);
                    record.sourceId = src.sourceId;
                }
                record.useCount = 0;
                out.vertices[at] = record;
            }
        });
    }
    for (int v = nMerged; v < nr; ++v)
        if (numberResult[size_t(v)] >= 0) {
            out.vertices[numberResult[size_t(v)]] = result.vertices[v];
            out.vertices[numberResult[size_t(v)]].useCount = 0;
        }
    for (int op = 0; op < 2; ++op) {
        const std::vector<int32_t>& to = mergedVertexOf_[op];
        for (int v = 0; v < nv[op]; ++v)
            if (to[size_t(v)] >= 0) numberResult[size_t(to[size_t(v)])] = number[op][size_t(v)];
    }
    const int total = outAt.back();
    out.triangles.ReserveExact(total);
    out.triangles.NValues = total;
    std::vector<int32_t> uses(static_cast<size_t>(count), 0);
    ParallelForRange(0, blocks[0] + blocks[1], [&](int block) {
        const int op = block < blocks[0] ? 0 : 1;
        const int b = block - op * blocks[0];
        int at = outAt[size_t(block)];
        auto put = [&](const int (&c)[3], int tag) {
            CsgTriangle& tri = out.triangles[at++];
            tri.corners[0] = c[0], tri.corners[1] = c[1], tri.corners[2] = c[2];
            tri.tag = tag;
            const cVec3& p0 = out.vertices[c[0]].position;
            const cVec3 cross = cVec3::Cross(out.vertices[c[1]].position - p0, out.vertices[c[2]].position - p0);
            const float len = cross.Length();
            tri.normal = len > 0 ? cross * (1.0f / len) : cVec3(0, 0, 0);
            for (int k : c) std::atomic_ref<int32_t>(uses[size_t(k)]).fetch_add(1, std::memory_order_relaxed);
        };
        for (int t = b * kBlock; t < std::min(nt[op], (b + 1) * kBlock); ++t) {
            const int x = nearTriangleOf_[op][size_t(t)];
            if (x < 0) {
                if (farLabels_[op][size_t(t)] == kDiscard) continue;
                const CsgTriangle& src = mesh[op]->triangles[t];
                const int c[3] = {number[op][size_t(src.corners[0])], number[op][size_t(src.corners[1])],
                                  number[op][size_t(src.corners[2])]};
                put(c, src.tag);
                continue;
            }
            for (int r = resultStart_[size_t(x)]; r < resultStart_[size_t(x) + 1]; ++r) {
                if (!result.TriangleLive(r)) continue;
                const CsgTriangle& src = result.triangles[r];
                const int c[3] = {numberResult[size_t(src.corners[0])], numberResult[size_t(src.corners[1])],
                                  numberResult[size_t(src.corners[2])]};
                put(c, src.tag);
            }
        }
    });
    ParallelForRange(0, (count + kBlock - 1) / kBlock, [&](int block) {
        for (int v = block * kBlock; v < std::min(count, (block + 1) * kBlock); ++v)
            out.vertices[v].useCount = uint8_t(std::min(uses[size_t(v)], 255));
    });
    out.triangleCounter = total;
}

}  // namespace voxel
