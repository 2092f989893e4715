#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/core/namedbuffer.h"

namespace {

using comms::NamedBuffer;

std::string Bytes(const NamedBuffer& b) { return std::string(b.Data(), b.Data() + b.Size()); }

struct V3 {
    float x, y, z;
};

TEST(NamedBuffer, WritesInsertAtThePosition) {
    NamedBuffer b;
    b.WriteInt(7);
    EXPECT_EQ(Bytes(b), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(b.position, 4);

    b.Set("abcd", 4, "x");
    b.WriteInt(0x64636261);  // "abcd" in little-endian order, in front
    EXPECT_EQ(Bytes(b), "abcdabcd");
    EXPECT_EQ(b.position, 4);

    b.Set("abcdef", 6, "x");
    char tmp[2];
    b.Read(tmp, 2);
    b.WriteString("XYZ");
    EXPECT_EQ(Bytes(b), "abXYZcdef");
    EXPECT_EQ(b.position, 5);
    // The unread rest follows the written bytes.
    char rest[8] = {};
    EXPECT_EQ(b.Read(rest, 8), 4);
    EXPECT_STREQ(rest, "cdef");
}

TEST(NamedBuffer, WriteFromItsOwnBytesWhileGrowing) {
    NamedBuffer b;
    b.Set("0123456789", 10, "");
    b.Write(b.Data() + 2, 3);  // source moves with the insert and the growth
    EXPECT_EQ(Bytes(b), "2340123456789");
}

TEST(NamedBuffer, ReadsStopAtTheEnd) {
    NamedBuffer b;
    b.Set("abcd", 4, "n");
    char dst[10];
    EXPECT_EQ(b.Read(dst, 10), 4);
    EXPECT_EQ(b.Read(dst, 1), -1);

    b.Set("abc", 3, "n");
    float f = 5.0f;
    EXPECT_FALSE(b.ReadFloat(f));
    EXPECT_EQ(b.position, 0);
    EXPECT_EQ(f, 5.0f);

    NamedBuffer v;
    v.WriteFloat(1.0f);
    v.WriteFloat(2.0f);
    v.position = 0;
    V3 out{0, 0, 9};
    EXPECT_FALSE(v.ReadVec3(out));
    EXPECT_EQ(v.position, 8);  // two floats consumed
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 2.0f);
}

TEST(NamedBuffer, SetAdoptReset) {
    NamedBuffer b;
    b.Set(nullptr, 5, "name");
    EXPECT_EQ(b.Size(), 0);
    EXPECT_STREQ(b.name.text, "name");

    char* block = new char[3]{'x', 'y', 'z'};
    b.Adopt(block, 3, "adopted");
    EXPECT_EQ(Bytes(b), "xyz");
    EXPECT_EQ(b.bytes.capacity, 3);
    b.Reset();
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.bytes.capacity, 3);
    EXPECT_STREQ(b.name.text, "");
}

TEST(NamedBuffer, ReadTokenSplitsAtSeparators) {
    NamedBuffer b;
    const char* text = "mesh (\"a b\")";
    b.Set(text, 12, "");
    std::vector<std::string> tokens;
    comms::cStr t;
    while (b.ReadToken(t, " ()\t\"")) tokens.push_back(t.text);
    EXPECT_EQ(tokens, (std::vector<std::string>{"mesh", "a", "b", ""}));

    b.Set("  \t", 3, "");
    EXPECT_TRUE(b.ReadToken(t, " \t"));
    EXPECT_STREQ(t.text, "");
    EXPECT_FALSE(b.ReadToken(t, " \t"));
}

}  // namespace
