// Resampling a layer grid: every record equals the four-neighbour blend
// written out field by field, bit for bit, for grids grown and shrunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "scene/model/paint_scene.h"

namespace {

using scene::LayerMicroVertex;

// One axis of a blend: the two neighbouring indices and the weight f of the second; the first gets
// 1 - f.
struct Step {
    int i0, i1;
    float f;
};

Step Axis(float p, int n) {
    // The scale is n - 0.5, so p = 0.5 over n = 3 gives x = 1.25: records 1 and 2 with f = 0.25.
    // At p = 1 both indices are n - 1, and f = 0.5 merely splits the weight over one record.
    const float x = std::clamp(p, 0.0f, 1.0f) * (float(n) - 0.5f);
    Step s;
    s.i0 = std::clamp(int(std::floor(x)), 0, n - 1);
    s.i1 = std::min(s.i0 + 1, n - 1);
    s.f = std::clamp(x - float(s.i0), 0.0f, 1.0f);
    return s;
}

LayerMicroVertex Expected(const std::vector<LayerMicroVertex>& d, int w, const Step& sx, const Step& sy) {
    const LayerMicroVertex* q[4] = {&d[size_t(sy.i0 * w + sx.i0)], &d[size_t(sy.i0 * w + sx.i1)],
                                    &d[size_t(sy.i1 * w + sx.i0)], &d[size_t(sy.i1 * w + sx.i1)]};
    // The weights follow the order of q: sx picks the column, sy the row, and together they add up
    // to 1 apart from rounding.
    const float k[4] = {(1 - sx.f) * (1 - sy.f), sx.f * (1 - sy.f), (1 - sx.f) * sy.f, sx.f * sy.f};
    float dx = 0, dy = 0, dz = 0, opacity = 0, emboss = 0, c[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Terms are added in the order of q, starting from 0. Float addition is not associative,
        // so another order could change the last bit and fail the byte comparison.
        dx = dx + q[i]->Displacement.x * k[i];
        dy = dy + q[i]->Displacement.y * k[i];
        dz = dz + q[i]->Displacement.z * k[i];
        opacity += q[i]->Opacity * k[i];
        emboss += q[i]->Emboss * k[i];
        for (int b = 0; b < 4; ++b) c[b] += float((q[i]->Color >> (8 * b)) & 0xFFu) * k[i];
    }
    LayerMicroVertex r{};
    r.Displacement = comms::cVec3(dx, dy, dz);
    r.Opacity = opacity;
    r.Emboss = emboss;
    // Halves round up: 127.5 becomes 128. The bytes are OR-ed in, which needs the zero Color that
    // r{} gives.
    for (int b = 0; b < 4; ++b)
        r.Color |= uint32_t(std::clamp(std::floor(double(c[b]) + 0.5), 0.0, 255.0)) << (8 * b);
    return r;
}

TEST(LayerGridResample, EveryRecordIsTheFourNeighbourBlendBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-50, 50);
    // The last case keeps the size yet is no plain copy: column 0 of 5 samples at 0.1 * 4.5 =
    // 0.45, between records 0 and 1.
    const struct {
        int w, h, nw, nh;
    } cases[] = {{32, 32, 64, 64}, {3, 5, 7, 2}, {8, 2, 4, 1}, {1, 1, 3, 3}, {5, 7, 5, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh);
        std::vector<LayerMicroVertex> data(size_t(c.w * c.h));
        for (size_t i = 0; i < data.size(); ++i) {
            data[i].Displacement = comms::cVec3(value(rng), value(rng), value(rng));
            // Bytes 0 and 255 next to odd ones put channel sums on halves and
            // at the ends of the range; the colour word also looks like a tiny float.
            data[i].Color = i % 3 == 0 ? 0x00808080u : (i % 3 == 1 ? 0xFF00FF01u : uint32_t(rng()));
            data[i].Opacity = std::abs(value(rng)) / 50;
            data[i].Emboss = value(rng);
        }
        std::vector<LayerMicroVertex> out(size_t(c.nw * c.nh));
        scene::ResampleLayerGrid(data.data(), c.w, c.h, out.data(), c.nw, c.nh);
        for (int y = 0; y < c.nh; ++y)
            for (int x = 0; x < c.nw; ++x) {
                const LayerMicroVertex e = Expected(data, c.w, Axis((x + 0.5f) / c.nw, c.w), Axis((y + 0.5f) / c.nh, c.h));
                const LayerMicroVertex& a = out[size_t(y * c.nw + x)];
                // Comparing bytes also tells 0 from -0, which == on the floats would not.
                ASSERT_EQ(std::memcmp(&a, &e, sizeof a), 0) << x << "," << y << " colour " << std::hex << a.Color
                                                            << " against " << e.Color;
            }
    }
}

}  // namespace
