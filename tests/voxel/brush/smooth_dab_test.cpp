// The smoothing dab on the CPU: every sample as the plain rule gives it when
// each cell of the dab's range is rewritten pass after pass, while only the
// cells within a pass's radius are worked and only the cells whose surface
// may have moved are handed to the refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using Key = std::tuple<int32_t, int32_t, int32_t>;
using Block = std::array<uint16_t, kSamplesPerCell>;

uint16_t Truncated(float v) {
    if (!(v > 0)) return 0;
    if (v >= 65535.0f) return 65535;
    return uint16_t(v);
}

// The dab as written out plainly: every cell of the range created, and each
// pass computing every sample of every cell from the field the pass before
// left, a cell's own samples from its block and the others through the
// lattice read.
void PlainSmoothDab(VolumeObject& v, comms::cVec3 c, float radius, float strength, int mode, float degree,
                    bool accurate) {
    strength = std::clamp(strength, -4.0f, 16.0f);
    int32_t lo[3], hi[3];
    const float p[3] = {c.x, c.y, c.z};
    for (int a = 0; a < 3; ++a)
        lo[a] = int32_t(std::floor((p[a] - radius) / 8)), hi[a] = int32_t(std::floor((p[a] + radius) / 8));
    std::vector<Key> range;
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z) {
                v.GetCell(x, y, z, true, false, false);
                range.push_back({x, y, z});
            }
    int passes = std::max(1, int(2 * degree - 1.1f));
    const bool strong = (passes > 1 || degree >= 1) && !accurate;
    const float factor = std::min(1.0f, degree);
    const float bias = strength < 0 ? std::floor(-strength * 65535.0f / 40.0f) : 0.0f;
    auto pass = [&](int s) {
        const float contrast = s == 2 ? 1.1f : 1.035f, r = radius * (s == 2 ? 0.8f : 1.0f);
        std::map<Key, Block> out;
        SampleCache cache;
        for (const Key& key : range) {
            const auto [x, y, z] = key;
            const VoxelCell* cell = v.FindCell(x, y, z);
            auto own = [&](int l, int j, int k) { return cell->SampleAt(l + 9 * j + 81 * k); };
            Block& b = out[key];
            for (int k = 0; k < 9; ++k)
                for (int j = 0; j < 9; ++j)
                    for (int l = 0; l < 9; ++l) {
                        const uint16_t old = own(l, j, k);
                        const comms::cVec3 at(float(x * 8 + l), float(y * 8 + j), float(z * 8 + k));
                        const float t = c.Distance(at) / r;
                        float w = 1 - t * t;
                        uint16_t now = old;
                        if (w > 0) {
                            w = w * w * factor;
                            int32_t sum = 0;
                            const int local[3] = {l, j, k};
                            for (int a = 0; a < 3; ++a)
                                for (int sign = -1; sign <= 1; sign += 2) {
                                    int n[3] = {l, j, k};
                                    n[a] += sign * s;
                                    if (n[a] >= 0 && n[a] < 9) {
                                        sum += own(n[0], n[1], n[2]);
                                    } else {
                                        int32_t q[3] = {x * 8 + local[0], y * 8 + local[1], z * 8 + local[2]};
                                        q[a] += sign * s;
                                        sum += v.GetLatticeSample(q[0], q[1], q[2], cache, false);
                                    }
                                }
                            float avg = float(sum) / (6 + strength);
                            avg = (avg - 32768.0f) * contrast + 32768.0f;
                            now = Truncated(avg * w + bias * w + float(old) * (1 - w));
                            if (mode == 1) now = std::max(now, old);
                        }
                        b[size_t(l + 9 * j + 81 * k)] = now;
                    }
        }
        for (auto& [key, b] : out) {
            const auto [x, y, z] = key;
            VoxelCell* cell = v.FindCell(x, y, z);
            cell->EnsureSamples(kAllocateSamples, false);
            std::copy(b.begin(), b.end(), cell->samples);
            cell->CompactIfUniform(true, false);
        }
    };
    for (int i = 0; i < passes; ++i) {
        if (strong) pass(2);
        pass(1);
    }
}

struct CellState {
    uint8_t sides;
    bool block;
    uint16_t uniform;
    Block samples;
    bool operator==(const CellState&) const = default;
};
std::map<Key, CellState> StateOf(VolumeObject& v) {
    std::map<Key, CellState> out;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        CellState s{uint8_t(c->flags & (kCellOutside | kCellInside)), c->samples != nullptr, c->uniform, {}};
        for (int i = 0; i < kSamplesPerCell; ++i) s.samples[size_t(i)] = c->SampleAt(i);
        out[{x, y, z}] = s;
    });
    return out;
}

// Every vertex of every cell mesh, by cell.
std::map<Key, std::vector<float>> MeshesOf(VolumeObject& v) {
    std::map<Key, std::vector<float>> out;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh || c->mesh->vertices.Count() == 0) return;
        std::vector<float>& m = out[{x, y, z}];
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
            const CellVertex& p = c->mesh->vertices[i];
            m.insert(m.end(), {p.position[0], p.position[1], p.position[2], p.normal[0], p.normal[1], p.normal[2]});
        }
        for (int i = 0; i < c->mesh->indices.Count(); ++i) m.push_back(float(c->mesh->indices[i]));
    });
    return out;
}

class SmoothDabCpu : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        paint::SmoothFollowsPressure = false;
        UseCUDA = false;
    }
    void TearDown() override {
        paint::SmoothDegree = 1;
        AccurateSmoothing = false;
    }
};

TEST_F(SmoothDabCpu, SamplesAreThoseOfThePlainRuleOverTheWholeRange) {
    struct Case {
        comms::cVec3 centre;
        float radius, strength;
        int mode;
        float degree;
        bool accurate;
    } cases[] = {
        {{30, 4, 3}, 20, -1, 0, 1, false},     // grow across the surface
        {{0, 0, 0}, 24, -1, 0, 1, false},      // grow deep inside: uniform cells stay
        {{52, 0, 0}, 16, -1, 0, 1, false},     // grow out in the empty field
        {{28, -20, 10}, 12, 0, 0, 2, false},   // plain smoothing, two rounds
        {{-33, 9, -5}, 18, 3, 1, 1.5f, false}, // erosion, raise only
        {{10, 33, -12}, 14, -4, 0, 0.7f, true} // accurate: no strong pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y << "," << c.centre.z << " r " << c.radius);
        VolumeObject dabbed, plain;
        dabbed.applyBrushDab(0, 0, 0, 40, false, false);
        plain.applyBrushDab(0, 0, 0, 40, false, false);
        paint::SmoothDegree = c.degree;
        AccurateSmoothing = c.accurate;
        // Twice, so that the second dab meets the field the first one left.
        for (int i = 0; i < 2; ++i) {
            dabbed.SmoothDab(c.centre.x, c.centre.y, c.centre.z, c.radius, c.strength, c.mode);
            PlainSmoothDab(plain, c.centre, c.radius, c.strength, c.mode, c.degree, c.accurate);
        }
        const auto a = StateOf(dabbed), b = StateOf(plain);
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (const auto& [key, state] : a)
            if (!b.count(key) || !(b.at(key) == state)) ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(SmoothDabCpu, RefreshTakesOnlyCellsWhoseSurfaceMayMoveAndMatchesAWholeRebuild) {
    VolumeObject v;
    v.applyBrushDab(0, 0, 0, 40, false, false);
    v.RefreshSurface(true);
    int rangeCells = 0;
    for (int i = 0; i < 4; ++i) {
        v.SmoothDab(36, 6, 4 * float(i), 24, -1, 0);
        rangeCells = 7 * 7 * 7;
        // Deep inside (uniform, unchanged) and out in the empty field (its
        // small values changed, no surface either side): neither is marked.
        EXPECT_FALSE(v.cellDirty.Get(KeyOf(3, 0, 0))) << i;
        EXPECT_FALSE(v.cellDirty.Get(KeyOf(7, 0, 0))) << i;
        v.RefreshSurface(true);
        EXPECT_GT(LastRefreshStats.polygonisedCells, 0);
        EXPECT_LT(LastRefreshStats.polygonisedCells, rangeCells / 2);
    }
    ASSERT_NE(v.FindCell(7, 0, 0), nullptr);
    EXPECT_NE(v.FindCell(7, 0, 0)->samples, nullptr);  // the empty field was raised a little

    // The meshes are those of every cell polygonised again.
    const auto incremental = MeshesOf(v);
    ForEachVolumeCell(v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v.MarkCellChanged(x, y, z, false, false); });
    v.RefreshSurface(true);
    const auto whole = MeshesOf(v);
    EXPECT_EQ(incremental.size(), whole.size());
    EXPECT_TRUE(incremental == whole);
}

}  // namespace
}  // namespace voxel
