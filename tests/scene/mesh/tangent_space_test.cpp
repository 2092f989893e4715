// The tangent generator welds corners whose whole key (position, normal,
// texture coordinate, orientation) is equal, and only those: also where two
// different keys meet under the one 64-bit hash the generator sorts by.
#include "scene/mesh/tangent_space.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct Triangle {
    float p[3][3];
    float uv[3][2];
};

struct Mesh {
    std::vector<Triangle> tris;
    std::vector<std::array<float, 6>> frames;  // tangent, bitangent per corner
};

std::vector<std::array<float, 6>> Frames(const std::vector<Triangle>& tris) {
    Mesh mesh{tris, std::vector<std::array<float, 6>>(tris.size() * 3)};
    scene::TangentSpaceMesh m;
    m.context = &mesh;
    m.faceCount = [](const scene::TangentSpaceMesh& t) { return int(static_cast<Mesh*>(t.context)->tris.size()); };
    m.cornerCount = [](const scene::TangentSpaceMesh&, int) { return 3; };
    m.position = [](const scene::TangentSpaceMesh& t, float out[3], int f, int k) {
        std::memcpy(out, static_cast<Mesh*>(t.context)->tris[size_t(f)].p[k], 12);
    };
    m.normal = [](const scene::TangentSpaceMesh&, float out[3], int, int) { out[0] = out[1] = 0, out[2] = 1; };
    m.texCoord = [](const scene::TangentSpaceMesh& t, float out[2], int f, int k) {
        std::memcpy(out, static_cast<Mesh*>(t.context)->tris[size_t(f)].uv[k], 8);
    };
    m.frameOut = [](const scene::TangentSpaceMesh& t, const float tangent[3], const float bitangent[3], float, float,
                    bool, int f, int k) {
        auto& out = static_cast<Mesh*>(t.context)->frames[size_t(f) * 3 + size_t(k)];
        for (int i = 0; i < 3; ++i) out[size_t(i)] = tangent[i], out[size_t(i) + 3] = bitangent[i];
    };
    EXPECT_TRUE(scene::GenerateTangentSpace(m));
    return mesh.frames;
}

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float Float(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

constexpr uint64_t kSeed = 0x9E3779B97F4A7C15ull, kMul = 0xFF51AFD7ED558CCDull;

uint64_t Step(uint64_t h, uint32_t w) { return (h ^ w) * kMul; }

// The generator's hash of a corner at (x, y, 0) with normal +z and texture
// coordinate (u, v), turned counter-clockwise in texture space.
uint64_t KeyHash(float x, float y, float u, float v) {
    uint64_t h = kSeed;
    for (float f : {x, y, 0.0f, 0.0f, 0.0f, 1.0f, u, v}) h = Step(h, Bits(f));
    h = Step(h, 1u);
    return h ^ (h >> 29);
}

// A triangle with its first corner at (x, y, 0) and texture coordinate
// (u, v), its edges along the unit directions (dx, dy) and (-dy, dx), the
// texture's along u and v.
Triangle At(float x, float y, float u, float v, float dx, float dy) {
    Triangle t{};
    const float p0[3] = {x, y, 0.0f};
    const float p1[3] = {x + dx, y + dy, 0.0f}, p2[3] = {x - dy, y + dx, 0.0f};
    std::memcpy(t.p[0], p0, 12), std::memcpy(t.p[1], p1, 12), std::memcpy(t.p[2], p2, 12);
    const float d = 0.125f;
    const float uv[3][2] = {{u, v}, {u + d, v}, {u, v + d}};
    std::memcpy(t.uv, uv, sizeof uv);
    return t;
}

TEST(TangentSpace, KeysThatShareAHashStayApartAndEqualKeysWeld) {
    // Two corners whose keys differ and hash alike: two drawn at random
    // (position in the unit square, u in [0.25, 0.5)) whose hash before the
    // last texture coordinate has the same top half (a birthday search),
    // then that coordinate of the second chosen to cancel the lower half.
    struct Key {
        float x, y, u, v;
    };
    const auto before = [](const Key& k) {
        uint64_t h = kSeed;
        for (float f : {k.x, k.y, 0.0f, 0.0f, 0.0f, 1.0f, k.u}) h = Step(h, Bits(f));
        return h;
    };
    Key ka{}, kb{};
    bool found = false;
    {
        std::mt19937 draw(228);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f), quarter(0.25f, 0.5f);
        std::unordered_map<uint32_t, Key> seen;
        for (int i = 0; i < (1 << 20) && !found; ++i) {
            const Key k{unit(draw), unit(draw), quarter(draw), 0.75f};
            const uint64_t h = before(k);
            const auto [it, added] = seen.emplace(uint32_t(h >> 32), k);
            if (added) continue;
            const Key& first = it->second;
            if (first.x == k.x && first.y == k.y && first.u == k.u) continue;
            const float v = Float(uint32_t(before(first) ^ h) ^ Bits(first.v));
            if (!(std::fabs(v) > 1e-3f && std::fabs(v) < 1e3f)) continue;
            ka = first, kb = k, kb.v = v, found = true;
        }
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(KeyHash(ka.x, ka.y, ka.u, ka.v), KeyHash(kb.x, kb.y, kb.u, kb.v));

    // The first corners of a and c have one key (they weld); b's first corner
    // has the other, and lies between them in corner order.
    const Triangle a = At(ka.x, ka.y, ka.u, ka.v, 1, 0), b = At(kb.x, kb.y, kb.u, kb.v, 0.6f, 0.8f),
                   c = At(ka.x, ka.y, ka.u, ka.v, 0, 1);
    const auto all = Frames({a, b, c});
    const auto welded = Frames({a, c});
    const auto alone = Frames({b});
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(all[size_t(k)], welded[size_t(k)]);
        EXPECT_EQ(all[size_t(6 + k)], welded[size_t(3 + k)]);
        EXPECT_EQ(all[size_t(3 + k)], alone[size_t(k)]);
    }
    // By hand: a's tangent runs along x, c's along y, both corners' angles
    // are right angles, so the welded corner's is the diagonal; b's own is
    // its edge direction (0.6, 0.8).
    const float r = std::sqrt(0.5f);
    EXPECT_NEAR(all[0][0], r, 1e-5f);
    EXPECT_NEAR(all[0][1], r, 1e-5f);
    EXPECT_NEAR(all[6][0], r, 1e-5f);
    EXPECT_NEAR(all[6][1], r, 1e-5f);
    EXPECT_NEAR(all[3][0], 0.6f, 1e-5f);
    EXPECT_NEAR(all[3][1], 0.8f, 1e-5f);
}

}  // namespace
