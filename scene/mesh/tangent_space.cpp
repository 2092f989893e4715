// Tangent frames by welded, angle-weighted sums of the triangles' texture
// directions (see tangent_space.h).
#include "scene/mesh/tangent_space.h"

#include <algorithm>
#include <atomic>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include "comms/core/math.h"

namespace scene {

namespace {

using comms::cVec3;

struct CornerKey {
    uint32_t bits[9];  // position, normal, texture coordinate, orientation
};

struct CornerData {
    cVec3 p, n;
    float uv[2];
    bool orientation;
};

struct Sum {
    cVec3 s{0, 0, 0}, t{0, 0, 0};
    float magS = 0, magT = 0, weight = 0;
};

uint32_t Bits(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and +0 weld
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

cVec3 Project(const cVec3& v, const cVec3& n) { return v - n * n.Dot(v); }

// Any unit vector perpendicular to n.
cVec3 Perpendicular(const cVec3& n) {
    cVec3 a = std::fabs(n.x) < 0.9f ? cVec3(1, 0, 0) : cVec3(0, 1, 0);
    cVec3 t = Project(a, n);
    if (t.Normalize() <= 0.0f) t.Set(1, 0, 0);
    return t;
}

// The parts of one triangle that all three of its corners use.
struct Triangle {
    int idx[3];
    cVec3 os, ot;
    float sign, absArea;
};

// False for a triangle without texture area: it adds nothing.
bool SetUpTriangle(const CornerData* corners, int i0, int i1, int i2, Triangle& tri) {
    tri.idx[0] = i0, tri.idx[1] = i1, tri.idx[2] = i2;
    const CornerData &c0 = corners[size_t(i0)], &c1 = corners[size_t(i1)], &c2 = corners[size_t(i2)];
    const cVec3 d1 = c1.p - c0.p, d2 = c2.p - c0.p;
    const float t1x = c1.uv[0] - c0.uv[0], t1y = c1.uv[1] - c0.uv[1];
    const float t2x = c2.uv[0] - c0.uv[0], t2y = c2.uv[1] - c0.uv[1];
    const float signedArea = t1x * t2y - t1y * t2x;
    if (!(std::fabs(signedArea) > 1e-20f)) return false;
    tri.os = d1 * t2y - d2 * t1y;
    tri.ot = d2 * t1x - d1 * t2x;
    tri.sign = signedArea > 0 ? 1.0f : -1.0f;
    tri.absArea = std::fabs(signedArea);
    return true;
}

// Adds the triangle's share at its k-th corner, weighted by the corner's angle.
void AddCorner(const CornerData* corners, const Triangle& tri, int k, Sum& g) {
    const CornerData& c = corners[size_t(tri.idx[k])];
    const CornerData& prev = corners[size_t(tri.idx[(k + 2) % 3])];
    const CornerData& next = corners[size_t(tri.idx[(k + 1) % 3])];
    cVec3 e1 = Project(next.p - c.p, c.n), e2 = Project(prev.p - c.p, c.n);
    e1.Normalize();
    e2.Normalize();
    const float cosine = std::max(-1.0f, std::min(1.0f, e1.Dot(e2)));
    const float angle = std::acos(cosine);
    cVec3 s = Project(tri.os * tri.sign, c.n), t = Project(tri.ot * tri.sign, c.n);
    const float ls = s.Normalize(), lt = t.Normalize();
    g.s += s * angle;
    g.t += t * angle;
    g.magS += ls / tri.absArea * angle;
    g.magT += lt / tri.absArea * angle;
    g.weight += angle;
}

// The welding key: position, normal, texture coordinate and orientation.
void KeyOf(const CornerData& c, uint32_t bits[9]) {
    const float f[8] = {c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.uv[0], c.uv[1]};
    for (int j = 0; j < 8; ++j) bits[j] = Bits(f[j]);
    bits[8] = c.orientation ? 1u : 0u;
}

}  // namespace

bool GenerateTangentSpace(const TangentSpaceMesh& m) {
    if (!m.faceCount || !m.cornerCount || !m.position || !m.normal || !m.texCoord || !m.frameOut) return false;
    const int faces = m.faceCount(m);
    if (faces <= 0) return true;
    constexpr int kGrain = 4096;
    auto faceRange = [&](auto&& body) {
        tbb::parallel_for(tbb::blocked_range<int>(0, faces, kGrain), [&](const tbb::blocked_range<int>& r) {
            for (int f = r.begin(); f < r.end(); ++f) body(f);
        });
    };

    // Corners of every face, flattened.
    std::vector<int> first(size_t(faces) + 1, 0);
    faceRange([&](int f) {
        const int n = m.cornerCount(m, f);
        first[size_t(f) + 1] = n == 3 || n == 4 ? n : 0;
    });
    for (size_t f = 1; f < first.size(); ++f) first[f] += first[f - 1];
    const size_t total = size_t(first[size_t(faces)]);
    std::unique_ptr<CornerData[]> cornerStore(new CornerData[total]);
    CornerData* corners = cornerStore.get();
    std::vector<int> faceOf(total);
    faceRange([&](int f) {
        const int base = first[size_t(f)], n = first[size_t(f) + 1] - base;
        float area = 0.0f;
        for (int k = 0; k < n; ++k) {
            CornerData& c = corners[size_t(base + k)];
            float v[3];
            m.position(m, v, f, k);
            c.p.Set(v[0], v[1], v[2]);
            m.normal(m, v, f, k);
            c.n.Set(v[0], v[1], v[2]);
            c.n.Normalize();
            m.texCoord(m, c.uv, f, k);
            faceOf[size_t(base + k)] = f;
        }
        for (int k = 1; k + 1 < n; ++k) {
            const float* a = corners[size_t(base)].uv;
            const float* b = corners[size_t(base + k)].uv;
            const float* d = corners[size_t(base + k + 1)].uv;
            area += (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
        }
        for (int k = 0; k < n; ++k) corners[size_t(base + k)].orientation = area > 0.0f;
    });

    // Weld groups: corners of equal key share one sum. The corners sorted by
    // key, lowest corner first within a key, make the groups; each group's
    // members come out in corner order.
    struct Entry {
        uint64_t hash;
        uint32_t corner;
    };
    std::vector<Entry> order(total);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, total, 16384), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i < r.end(); ++i) {
            uint32_t bits[9];
            KeyOf(corners[i], bits);
            uint64_t h = 0x9E3779B97F4A7C15ull;
            for (uint32_t w : bits) h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
            order[i] = {h, uint32_t(i)};
        }
    });
    auto keyOrder = [&](uint32_t a, uint32_t b) {
        // Welded corners mostly hold the very same bits: equal keys.
        const CornerData &ca = corners[a], &cb = corners[b];
        if (ca.orientation == cb.orientation && std::memcmp(&ca.p, &cb.p, sizeof ca.p) == 0 &&
            std::memcmp(&ca.n, &cb.n, sizeof ca.n) == 0 && std::memcmp(ca.uv, cb.uv, sizeof ca.uv) == 0)
            return 0;
        uint32_t ka[9], kb[9];
        KeyOf(corners[a], ka);
        KeyOf(corners[b], kb);
        return std::memcmp(ka, kb, sizeof ka);
    };
    // The corners sorted by key hash, then key, then corner. They are sorted
    // first by hash and corner alone (a key is read only where two hashes
    // are equal, and then once, below); a run of one hash that holds two
    // keys (a collision of the hash) is sorted again by key. A large mesh is
    // first dealt into buckets by the hash's top bits, each then sorted on
    // its own.
    const auto byHash = [](const Entry& a, const Entry& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.corner < b.corner;
    };
    constexpr int kBucketBits = 16;
    if (total < (size_t(1) << 20)) {
        tbb::parallel_sort(order.begin(), order.end(), byHash);
    } else {
        constexpr size_t kBuckets = size_t(1) << kBucketBits;
        const auto bucketOf = [](const Entry& e) { return size_t(e.hash >> (64 - kBucketBits)); };
        std::unique_ptr<std::atomic<uint32_t>[]> cursor(new std::atomic<uint32_t>[kBuckets]);
        for (size_t b = 0; b < kBuckets; ++b) cursor[b].store(0, std::memory_order_relaxed);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, total, 16384), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i < r.end(); ++i) cursor[bucketOf(order[i])].fetch_add(1, std::memory_order_relaxed);
        });
        std::vector<uint32_t> bucketStart(kBuckets + 1, 0);
        for (size_t b = 0; b < kBuckets; ++b) {
            bucketStart[b + 1] = bucketStart[b] + cursor[b].load(std::memory_order_relaxed);
            cursor[b].store(bucketStart[b], std::memory_order_relaxed);
        }
        std::vector<Entry> dealt(total);
        tbb::parallel_for(tbb::blocked_range<size_t>(0, total, 16384), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i < r.end(); ++i)
                dealt[cursor[bucketOf(order[i])].fetch_add(1, std::memory_order_relaxed)] = order[i];
        });
        tbb::parallel_for(tbb::blocked_range<size_t>(0, kBuckets, 256), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t b = r.begin(); b < r.end(); ++b)
                std::sort(dealt.begin() + std::ptrdiff_t(bucketStart[b]),
                          dealt.begin() + std::ptrdiff_t(bucketStart[b + 1]), byHash);
        });
        order.swap(dealt);
    }
    // starts[i]: 1 where a new key begins; then the running count numbers
    // the groups. Where a hash's run holds another key than the entry
    // before, the run is a collision.
    std::vector<uint32_t> groupOf(total);
    std::vector<size_t> collisions;
    std::mutex collisionLock;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, total, 16384), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i < r.end(); ++i) {
            const bool newHash = i == 0 || order[i].hash != order[i - 1].hash;
            const bool newKey = newHash || keyOrder(order[i].corner, order[i - 1].corner) != 0;
            groupOf[i] = newKey ? 1u : 0u;
            if (newKey && !newHash) {
                const std::lock_guard<std::mutex> hold(collisionLock);
                collisions.push_back(i);
            }
        }
    });
    if (!collisions.empty()) {
        const auto byKey = [&](const Entry& a, const Entry& b) {
            if (a.hash != b.hash) return a.hash < b.hash;
            const int c = keyOrder(a.corner, b.corner);
            return c != 0 ? c < 0 : a.corner < b.corner;
        };
        std::sort(collisions.begin(), collisions.end());
        size_t done = 0;  // the end of the last run sorted again
        for (const size_t at : collisions) {
            if (at < done) continue;
            size_t from = at, to = at + 1;
            while (from > 0 && order[from - 1].hash == order[at].hash) --from;
            while (to < total && order[to].hash == order[at].hash) ++to;
            std::sort(order.begin() + std::ptrdiff_t(from), order.begin() + std::ptrdiff_t(to), byKey);
            for (size_t i = from + 1; i < to; ++i) groupOf[i] = keyOrder(order[i].corner, order[i - 1].corner) != 0;
            done = to;
        }
    }
    std::vector<uint32_t> keyStart;
    keyStart.reserve(total / 2 + 2);
    for (size_t i = 0; i < total; ++i)
        if (groupOf[i]) keyStart.push_back(uint32_t(i));
    const size_t groups = keyStart.size();
    keyStart.push_back(uint32_t(total));
    // The groups numbered by their lowest corner, so that the passes over
    // the groups below walk the corners and faces in their order rather than
    // in the order of the key's hash (a number says nothing of the sum).
    std::vector<uint32_t>& rank = groupOf;
    tbb::parallel_for(tbb::blocked_range<size_t>(0, total, 16384), [&](const tbb::blocked_range<size_t>& r) {
        std::fill(rank.begin() + std::ptrdiff_t(r.begin()), rank.begin() + std::ptrdiff_t(r.end()), 0u);
    });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, groups, 16384), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t k = r.begin(); k < r.end(); ++k) rank[order[keyStart[k]].corner] = 1u;
    });
    for (uint32_t i = 0, next = 0; i < total; ++i) rank[i] = rank[i] ? next++ : 0u;
    // groupStart[g]: where group g's members begin in order; they end at
    // groupEnd[g].
    std::vector<uint32_t> groupStart(groups), groupEnd(groups);
    std::vector<uint32_t> group(total);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, groups, 4096), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t k = r.begin(); k < r.end(); ++k) {
            const uint32_t g = rank[order[keyStart[k]].corner];
            groupStart[g] = keyStart[k];
            groupEnd[g] = keyStart[k + 1];
            for (uint32_t i = keyStart[k]; i < keyStart[k + 1]; ++i) group[order[i].corner] = g;
        }
    });
    groupOf.clear();
    groupOf.shrink_to_fit();

    // The triangles of a face: a quad is split along its shorter diagonal.
    auto triangles = [&](int f, Triangle out[2]) {
        const int base = first[size_t(f)], n = first[size_t(f) + 1] - base;
        int count = 0;
        if (n == 3) {
            if (SetUpTriangle(corners, base, base + 1, base + 2, out[count])) ++count;
        } else if (n == 4) {
            const float d02 = corners[size_t(base)].p.DistanceSq(corners[size_t(base + 2)].p);
            const float d13 = corners[size_t(base + 1)].p.DistanceSq(corners[size_t(base + 3)].p);
            if (d02 <= d13) {
                if (SetUpTriangle(corners, base, base + 1, base + 2, out[count])) ++count;
                if (SetUpTriangle(corners, base, base + 2, base + 3, out[count])) ++count;
            } else {
                if (SetUpTriangle(corners, base, base + 1, base + 3, out[count])) ++count;
                if (SetUpTriangle(corners, base + 1, base + 2, base + 3, out[count])) ++count;
            }
        }
        return count;
    };

    // Each group's sum takes the shares of its corners in the order of the
    // faces, their triangles and the triangles' corners, so that it does not
    // depend on how the groups are shared among the workers.
    std::vector<Sum> sums(groups);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, groups, 2048), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t g = r.begin(); g < r.end(); ++g) {
            Sum& sum = sums[g];
            int lastFace = -1;
            for (uint32_t i = groupStart[g]; i < groupEnd[g]; ++i) {
                const int f = faceOf[order[i].corner];
                if (f == lastFace) continue;  // the face's corners of this group are all taken below
                lastFace = f;
                Triangle tris[2];
                const int count = triangles(f, tris);
                for (int t = 0; t < count; ++t)
                    for (int k = 0; k < 3; ++k)
                        if (group[size_t(tris[t].idx[k])] == g) AddCorner(corners, tris[t], k, sum);
            }
        }
    });

    auto frame = [&](int f, int k) {
        const size_t i = size_t(first[size_t(f)] + k);
        const CornerData& c = corners[i];
        const Sum& g = sums[group[i]];
        cVec3 s = g.s, t = g.t;
        if (s.Normalize() <= 0.0f) s = Perpendicular(c.n);
        if (t.Normalize() <= 0.0f) {
            t = cVec3::Cross(c.n, s) * (c.orientation ? 1.0f : -1.0f);
            t.Normalize();
        }
        const float w = g.weight > 0 ? g.weight : 1.0f;
        const float ts[3] = {s.x, s.y, s.z}, tt[3] = {t.x, t.y, t.z};
        m.frameOut(m, ts, tt, g.magS / w, g.magT / w, c.orientation, f, k);
    };
    if (m.frameOutConcurrent) {
        faceRange([&](int f) {
            for (int k = 0, n = first[size_t(f) + 1] - first[size_t(f)]; k < n; ++k) frame(f, k);
        });
    } else {
        for (int f = 0; f < faces; ++f)
            for (int k = 0, n = first[size_t(f) + 1] - first[size_t(f)]; k < n; ++k) frame(f, k);
    }
    return true;
}

}  // namespace scene
