// The layered TIFF reader against files that claim more than they hold.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "io/exchange/layered_tiff.h"
#include "tests/support/temp_files.h"

namespace {

// A little-endian TIFF of one uncompressed strip: the header, the strip's
// bytes, then one directory of the given tags (sorted by tag).
struct Tag {
    uint16_t tag, type;
    uint32_t count, value;
};

std::string TiffFile(uint32_t width, uint32_t height, uint16_t channels, uint32_t stripBytes, uint32_t storedBytes) {
    std::string f = "II*";
    f += '\0';
    const uint32_t dataAt = 8, ifdAt = 8 + storedBytes;
    f.append(reinterpret_cast<const char*>(&ifdAt), 4);
    f.append(storedBytes, '\x55');
    const std::vector<Tag> tags = {{256, 4, 1, width},      {257, 4, 1, height}, {258, 3, 1, 16},
                                   {259, 3, 1, 1},          {262, 3, 1, 1},      {273, 4, 1, dataAt},
                                   {277, 3, 1, channels},   {278, 4, 1, height}, {279, 4, 1, stripBytes}};
    const uint16_t n = uint16_t(tags.size());
    f.append(reinterpret_cast<const char*>(&n), 2);
    for (const Tag& t : tags) {
        f.append(reinterpret_cast<const char*>(&t.tag), 2);
        f.append(reinterpret_cast<const char*>(&t.type), 2);
        f.append(reinterpret_cast<const char*>(&t.count), 4);
        f.append(reinterpret_cast<const char*>(&t.value), 4);
    }
    f.append(4, '\0');
    return f;
}

// The process's peak resident size in MB.
long PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

TEST(LayeredTiff, FilesThatClaimMoreThanTheyHoldAreRefused) {
    const std::string dir = testing_support::MakeTempDir("layered_tiff");
    struct {
        const char* what;
        uint32_t width, height;
        uint16_t channels;
        uint32_t stripBytes, stored;
        bool reads;
    } cases[] = {
        {"2 x 3 x 1 channel, whole", 2, 3, 1, 12, 12, true},
        // 8192 x 8192 x 4 x 16 bits (512 MB of rows) from 16 bytes: the
        // reader made a 1 GB sample array before it found the rows missing.
        {"a huge picture from a tiny strip", 8192, 8192, 4, 16, 16, false},
        {"a strip running past the file's end", 8192, 8192, 4, 0x7FFFFFF0u, 16, false},
    };
    for (const auto& c : cases) {
        testing_support::PutFile(dir, "t.tif", TiffFile(c.width, c.height, c.channels, c.stripBytes, c.stored));
        const std::string path = dir + "/t.tif";
        io::LayeredTiffImage image;
        const long before = PeakMegabytes();
        EXPECT_EQ(image.Read(path.c_str()), c.reads) << c.what;
        EXPECT_LT(PeakMegabytes() - before, 64) << c.what;
        if (c.reads) {
            EXPECT_EQ(image.Width, int(c.width)) << c.what;
            EXPECT_EQ(image.Samples.size(), size_t(c.width) * c.height * c.channels) << c.what;
        } else {
            EXPECT_TRUE(image.Samples.empty()) << c.what;
        }
    }
    testing_support::RemoveTree(dir);
}

}  // namespace
