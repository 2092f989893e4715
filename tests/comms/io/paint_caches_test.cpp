// The paint sample caches: the first colour per record until a clear, and
// the pen sample cache's per-frame clear.

#include <gtest/gtest.h>

#include "comms/io/paint_caches.h"

namespace {

TEST(PaintCaches, RecordColourKeepsTheFirstValueUntilCleared) {
    comms::ClearRecordColorCache();
    uint32_t a = 0xFF102030u, b = 0x11223344u;
    EXPECT_EQ(comms::GetRecordColor(&a), 0xFF102030u);
    a = 0x00ABCDEFu;
    EXPECT_EQ(comms::GetRecordColor(&a), 0xFF102030u);  // first value kept
    EXPECT_EQ(comms::GetRecordColor(&b), 0x11223344u);  // another record, its own
    EXPECT_EQ(comms::GetRecordColor(nullptr), 0u);
    comms::ClearRecordColorCache();
    EXPECT_EQ(comms::GetRecordColor(&a), 0x00ABCDEFu);
    comms::ClearRecordColorCache();
}

TEST(PaintCaches, PenSampleClearFreesOnlyAUsedCache) {
    comms::ClearPenSampleCache();
    float v = 0;
    EXPECT_FALSE(comms::LookupPenSample(1, 2, &v));
    // Unused: the lookup's buckets stay, nothing is freed.
    const bool hadBuckets = comms::PenSampleCache.HasBuckets();
    comms::ClearPenSampleCache();
    EXPECT_EQ(comms::PenSampleCache.HasBuckets(), hadBuckets);

    comms::StorePenSample(1, 2, 0.5f);
    comms::StorePenSample(1, 2, 0.75f);  // replaced, not added twice
    comms::StorePenSample(2, 1, 0.25f);
    ASSERT_TRUE(comms::LookupPenSample(1, 2, &v));
    EXPECT_FLOAT_EQ(v, 0.75f);
    EXPECT_EQ(comms::PenSampleCache.NodesInUse(), 2);
    comms::ClearPenSampleCache();
    EXPECT_EQ(comms::PenSampleCache.BlockCount(), 0);
    EXPECT_FALSE(comms::LookupPenSample(1, 2, &v));
    EXPECT_EQ(comms::PenSampleCache.BucketCount(), 20000u);
    EXPECT_EQ(comms::RecordColorCache.BucketCount(), 99999u);
}

}  // namespace
