#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

#include "voxel/extensions/csg_flat_map.h"

namespace {

uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// Random inserts, lookups and erases against the standard map, for each
// layout: scattered, laid out by the upper halves, and laid out with one
// upper half taking most keys (which makes the table fall back to
// scattering).
TEST(CsgFlatMap, AgreesWithAStandardMapUnderInsertsAndErases) {
    struct Case {
        const char* name;
        uint32_t spread;
        uint32_t upperRange;  // upper halves drawn below this
        bool crowd;           // most keys on upper half 7
    };
    const Case cases[] = {
        {"scattered", 0, 5000, false},
        {"in order", 5000, 5000, false},
        {"beyond the layout", 500, 5000, false},
        {"one crowded vertex", 5000, 5000, true},
    };
    for (const Case& c : cases) {
        voxel::CsgFlatMap<int32_t> map;
        if (c.spread) map.SpreadKeys(c.spread, 3 * c.spread);
        std::unordered_map<uint64_t, int32_t> want;
        uint32_t seed = 5;
        auto next = [&seed](uint32_t n) { return ((seed = seed * 1664525u + 1013904223u) >> 8) % n; };
        for (int step = 0; step < 60000; ++step) {
            const uint32_t a = c.crowd && step % 4 ? 7 : next(c.upperRange);
            const uint64_t key = PairKey(a, a + 1 + next(c.crowd ? 4000 : 8));
            switch (next(3)) {
                case 0: {
                    const auto [slot, added] = map.insert(key, step);
                    const bool wantAdded = want.emplace(key, step).second;
                    ASSERT_EQ(added, wantAdded) << c.name << " at " << step;
                    ASSERT_EQ(*slot, want[key]) << c.name << " at " << step;
                    break;
                }
                case 1:
                    ASSERT_EQ(map.erase(key), want.erase(key) == 1) << c.name << " at " << step;
                    break;
                default: {
                    const int32_t* found = map.find(key);
                    const auto it = want.find(key);
                    ASSERT_EQ(found != nullptr, it != want.end()) << c.name << " at " << step;
                    if (found) {
                        ASSERT_EQ(*found, it->second) << c.name << " at " << step;
                    }
                }
            }
            ASSERT_EQ(map.size(), want.size()) << c.name;
        }
        for (const auto& [key, value] : want) {
            const int32_t* found = map.find(key);
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(*found, value) << c.name;
        }
        if (c.crowd) {
            EXPECT_EQ(map.Spread(), ~uint32_t(0)) << "the crowded table scatters its keys";
        }
        // The free-slot mark is never a key.
        EXPECT_EQ(map.find(voxel::CsgFlatMap<int32_t>::kFree), nullptr);
        EXPECT_FALSE(map.erase(voxel::CsgFlatMap<int32_t>::kFree));
    }
}

}  // namespace
