#pragma once
// ZIP archives built byte by byte (stored entries, entry and archive
// comments, any method number, any name, a crc that can be spoiled) for the
// tests of the archive reader and of the packages unpacked through it.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline void Le(std::string& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(char(v >> (8 * i)));
}

struct ZipEntry {
    std::string name, data;
    int method = 0;
    std::string comment;
    uint32_t crcFix = 0;  // xored into the stored crc
    uint16_t madeBy = 20;   // the system that made it in the high byte (3: one with links)
    uint32_t external = 0;  // external attributes (a file mode in the high 16 bits)
};

// A stored-entry archive with optional entry comments and archive comment.
inline std::string BuildZip(const std::vector<ZipEntry>& entries, const std::string& archiveComment = "") {
    std::string out, central;
    for (const ZipEntry& e : entries) {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size()))) ^ e.crcFix;
        const uint32_t offset = uint32_t(out.size());
        Le(out, 0x04034b50, 4), Le(out, 20, 2), Le(out, 0, 2), Le(out, uint32_t(e.method), 2), Le(out, 0, 4);
        Le(out, crc, 4), Le(out, uint32_t(e.data.size()), 4), Le(out, uint32_t(e.data.size()), 4);
        Le(out, uint32_t(e.name.size()), 2), Le(out, 0, 2);
        out += e.name + e.data;
        Le(central, 0x02014b50, 4), Le(central, e.madeBy, 2), Le(central, 20, 2), Le(central, 0, 2);
        Le(central, uint32_t(e.method), 2), Le(central, 0, 4), Le(central, crc, 4);
        Le(central, uint32_t(e.data.size()), 4), Le(central, uint32_t(e.data.size()), 4);
        Le(central, uint32_t(e.name.size()), 2), Le(central, 0, 2), Le(central, uint32_t(e.comment.size()), 2);
        Le(central, 0, 2), Le(central, 0, 2), Le(central, e.external, 4), Le(central, offset, 4);
        central += e.name + e.comment;
    }
    const uint32_t dirAt = uint32_t(out.size());
    out += central;
    Le(out, 0x06054b50, 4), Le(out, 0, 4), Le(out, uint32_t(entries.size()), 2), Le(out, uint32_t(entries.size()), 2);
    Le(out, uint32_t(central.size()), 4), Le(out, dirAt, 4), Le(out, uint32_t(archiveComment.size()), 2);
    return out + archiveComment;
}

}  // namespace testing_support
