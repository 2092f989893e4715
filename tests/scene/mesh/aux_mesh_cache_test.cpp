// The face-box index: boxes queued and built, segment queries (boxes of no
// thickness included), a build that adds to an earlier one, and emptying.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "scene/mesh/aux_mesh_cache.h"

namespace {

using comms::cVec3;

std::vector<int> Query(const scene::AuxMeshCache& c, cVec3 p, cVec3 n, float in, float out) {
    SmallArray64 found;
    c.CollectFacesAlongSegment(p, n, in, out, found);
    std::vector<int> faces;
    for (int i = 0; i < found.Count(); ++i) faces.push_back(int(found[i]));
    std::sort(faces.begin(), faces.end());
    return faces;
}

TEST(AuxMeshCacheTest, SegmentsFindTheBoxesTheyCross) {
    scene::AuxMeshCache c;
    // A 10 x 10 floor of flat unit boxes at z = 0, face = row * 10 + column.
    for (int r = 0; r < 10; ++r)
        for (int q = 0; q < 10; ++q) c.AddBox(cVec3(float(q), float(r), 0), cVec3(float(q + 1), float(r + 1), 0), r * 10 + q);
    EXPECT_TRUE(Query(c, cVec3(3.5f, 2.5f, 1), cVec3(0, 0, 1), 2, 2).empty());  // not built yet
    c.Build();
    EXPECT_EQ(c.BufferCount, 100);
    struct Case {
        cVec3 p, n;
        float in, out;
        std::vector<int> want;
    } cases[] = {
        {cVec3(3.5f, 2.5f, 1), cVec3(0, 0, 1), 2, 2, {23}},
        {cVec3(3.5f, 2.5f, 1), cVec3(0, 0, 1), 0.5f, 2, {}},  // stops short of the floor
        {cVec3(3.5f, 2.5f, -1), cVec3(0, 0, 1), 0, 2, {23}},
        {cVec3(0.5f, 0.5f, 0), cVec3(1, 0, 0), 0, 1.2f, {0, 1}},
        {cVec3(20, 20, 1), cVec3(0, 0, 1), 5, 5, {}},
    };
    for (const Case& k : cases) EXPECT_EQ(Query(c, k.p, k.n, k.in, k.out), k.want) << k.p.x << " " << k.in;

    // A second build keeps the first one's boxes.
    c.AddBox(cVec3(3, 2, 5), cVec3(4, 3, 6), 500);
    c.Build();
    EXPECT_EQ(Query(c, cVec3(3.5f, 2.5f, 1), cVec3(0, 0, 1), 2, 10), (std::vector<int>{23, 500}));
    c.Build();  // nothing queued: nothing changes
    EXPECT_EQ(c.BufferCount, 101);
    EXPECT_EQ(Query(c, cVec3(0.5f, 0.5f, 1), cVec3(0, 0, 1), 2, 0), (std::vector<int>{0}));
    c.Clear();
    EXPECT_EQ(c.BufferCount, 0);
    EXPECT_TRUE(Query(c, cVec3(3.5f, 2.5f, 1), cVec3(0, 0, 1), 2, 2).empty());
}

}  // namespace
