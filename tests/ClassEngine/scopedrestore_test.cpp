/*
 * Checks that a ScopedRestore copies the bytes at an address when built and writes them back when
 * its scope ends, by normal exit or by exception.
 */
#include <cstdint>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ClassEngine/scopedrestore.h"

namespace {
int g_index = 3;
}

TEST(ScopedRestore, RestoresAfterSeveralChanges) {
    {
        // A void pointer carries no type to take a size from, so with no size given four bytes are
        // kept.
        ScopedRestore keep(static_cast<void*>(&g_index));
        EXPECT_EQ(keep.Size(), 4);
        g_index = -1;
        g_index = 0;
        g_index = 77;
    }
    EXPECT_EQ(g_index, 3);
}

TEST(ScopedRestore, RestoresWhenAnExceptionLeavesTheScope) {
    uint8_t flag = 1;
    uint8_t neighbours[3] = {5, 6, 7};
    try {
        ScopedRestore keep(&flag);  // one byte: the neighbours are not touched
        EXPECT_EQ(keep.Size(), 1);
        flag = 0;
        neighbours[0] = 9;
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(neighbours[0], 9);
}

TEST(ScopedRestore, InlineUpToSixteenBytes) {
    struct Sixteen {
        int32_t v[4];
    } a{{1, 2, 3, 4}};
    struct Seventeen {
        char c[17];
    } b{};
    // Index 16 is the seventeenth byte, which a copy cut at sixteen would lose.
    b.c[16] = 'z';
    {
        ScopedRestore keepA(&a);
        ScopedRestore keepB(&b);
        EXPECT_TRUE(keepA.IsInline());
        EXPECT_FALSE(keepB.IsInline());
        a.v[3] = 0;
        b.c[16] = 'q';
    }
    EXPECT_EQ(a.v[3], 4);
    EXPECT_EQ(b.c[16], 'z');

    int64_t big = 0x1122334455667788;
    {
        ScopedRestore keep(&big, 8);
        // Restoring only four bytes would leave half of the value zero.
        big = 0;
    }
    EXPECT_EQ(big, 0x1122334455667788);
}
