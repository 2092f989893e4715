// Tangent frames by welded, angle-weighted sums of the triangles' texture
// directions (see tangent_space.h).
#include "scene/mesh/tangent_space.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

}  // namespace

bool GenerateTangentSpace(const TangentSpaceMesh& m) {
    if (!m.faceCount || !m.cornerCount || !m.position || !m.normal || !m.texCoord || !m.frameOut) return false;
    const int faces = m.faceCount(m);
    if (faces <= 0) return true;

    // Corners of every face, flattened.
    std::vector<int> first(size_t(faces) + 1, 0);
    for (int f = 0; f < faces; ++f) {
        const int n = m.cornerCount(m, f);
        first[size_t(f) + 1] = first[size_t(f)] + (n == 3 || n == 4 ? n : 0);
    }
    const size_t total = size_t(first[size_t(faces)]);
    std::vector<CornerData> corners(total);
    for (int f = 0; f < faces; ++f) {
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
        }
        for (int k = 1; k + 1 < n; ++k) {
            const float* a = corners[size_t(base)].uv;
            const float* b = corners[size_t(base + k)].uv;
            const float* d = corners[size_t(base + k + 1)].uv;
            area += (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
        }
        for (int k = 0; k < n; ++k) corners[size_t(base + k)].orientation = area > 0.0f;
    }

    // Weld groups: corners of equal key share one sum. An open-addressing
    // table of the groups' first corners gives each key its group in one
    // pass (numbered in first-seen order; the sums do not depend on it).
    std::vector<CornerKey> keys(total);
    for (size_t i = 0; i < total; ++i) {
        const CornerData& c = corners[i];
        CornerKey& k = keys[i];
        const float f[8] = {c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.uv[0], c.uv[1]};
        for (int j = 0; j < 8; ++j) k.bits[j] = Bits(f[j]);
        k.bits[8] = c.orientation ? 1u : 0u;
    }
    size_t capacity = 16;
    while (capacity < 2 * total) capacity *= 2;
    constexpr uint32_t kEmpty = ~uint32_t(0);
    std::vector<uint32_t> slots(capacity, kEmpty);
    std::vector<uint32_t> group(total);
    uint32_t groups = 0;
    for (size_t i = 0; i < total; ++i) {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint32_t w : keys[i].bits) h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
        for (size_t at = size_t(h) & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
            const uint32_t first = slots[at];
            if (first == kEmpty) {
                slots[at] = uint32_t(i);
                group[i] = groups++;
                break;
            }
            if (std::memcmp(keys[first].bits, keys[i].bits, sizeof(CornerKey)) == 0) {
                group[i] = group[first];
                break;
            }
        }
    }
    std::vector<Sum> sums(groups);

    // Triangles: a quad is split along its shorter diagonal.
    auto addTriangle = [&](int i0, int i1, int i2) {
        const int idx[3] = {i0, i1, i2};
        const CornerData &c0 = corners[size_t(i0)], &c1 = corners[size_t(i1)], &c2 = corners[size_t(i2)];
        const cVec3 d1 = c1.p - c0.p, d2 = c2.p - c0.p;
        const float t1x = c1.uv[0] - c0.uv[0], t1y = c1.uv[1] - c0.uv[1];
        const float t2x = c2.uv[0] - c0.uv[0], t2y = c2.uv[1] - c0.uv[1];
        const float signedArea = t1x * t2y - t1y * t2x;
        if (!(std::fabs(signedArea) > 1e-20f)) return;
        const cVec3 os = d1 * t2y - d2 * t1y;
        const cVec3 ot = d2 * t1x - d1 * t2x;
        const float sign = signedArea > 0 ? 1.0f : -1.0f;
        const float absArea = std::fabs(signedArea);
        for (int k = 0; k < 3; ++k) {
            const CornerData& c = corners[size_t(idx[k])];
            const CornerData& prev = corners[size_t(idx[(k + 2) % 3])];
            const CornerData& next = corners[size_t(idx[(k + 1) % 3])];
            cVec3 e1 = Project(next.p - c.p, c.n), e2 = Project(prev.p - c.p, c.n);
            e1.Normalize();
            e2.Normalize();
            const float cosine = std::max(-1.0f, std::min(1.0f, e1.Dot(e2)));
            const float angle = std::acos(cosine);
            cVec3 s = Project(os * sign, c.n), t = Project(ot * sign, c.n);
            const float ls = s.Normalize(), lt = t.Normalize();
            Sum& g = sums[group[size_t(idx[k])]];
            g.s += s * angle;
            g.t += t * angle;
            g.magS += ls / absArea * angle;
            g.magT += lt / absArea * angle;
            g.weight += angle;
        }
    };
    for (int f = 0; f < faces; ++f) {
        const int base = first[size_t(f)], n = first[size_t(f) + 1] - base;
        if (n == 3) {
            addTriangle(base, base + 1, base + 2);
        } else if (n == 4) {
            const float d02 = corners[size_t(base)].p.DistanceSq(corners[size_t(base + 2)].p);
            const float d13 = corners[size_t(base + 1)].p.DistanceSq(corners[size_t(base + 3)].p);
            if (d02 <= d13) {
                addTriangle(base, base + 1, base + 2);
                addTriangle(base, base + 2, base + 3);
            } else {
                addTriangle(base, base + 1, base + 3);
                addTriangle(base + 1, base + 2, base + 3);
            }
        }
    }

    for (int f = 0; f < faces; ++f) {
        const int base = first[size_t(f)], n = first[size_t(f) + 1] - base;
        for (int k = 0; k < n; ++k) {
            const CornerData& c = corners[size_t(base + k)];
            const Sum& g = sums[group[size_t(base + k)]];
            cVec3 s = g.s, t = g.t;
            if (s.Normalize() <= 0.0f) s = Perpendicular(c.n);
            if (t.Normalize() <= 0.0f) {
                t = cVec3::Cross(c.n, s) * (c.orientation ? 1.0f : -1.0f);
                t.Normalize();
            }
            const float w = g.weight > 0 ? g.weight : 1.0f;
            const float ts[3] = {s.x, s.y, s.z}, tt[3] = {t.x, t.y, t.z};
            m.frameOut(m, ts, tt, g.magS / w, g.magT / w, c.orientation, f, k);
        }
    }
    return true;
}

}  // namespace scene
