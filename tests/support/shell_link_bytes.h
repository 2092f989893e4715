#pragma once
// The bytes of a small ".lnk" file for the shell link tests.

#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

inline void PutU16(std::string& s, uint16_t v) { s += char(v & 0xFF), s += char(v >> 8); }
inline void PutU32(std::string& s, uint32_t v) { PutU16(s, uint16_t(v)), PutU16(s, uint16_t(v >> 16)); }

// A link with an ID list, link information (local base path
// "/data/models/" and suffix "head.obj") and the Unicode working folder "C:\".
// Its flag word (at byte 20) is 0x93 | extraFlags.
inline std::string ShellLinkBytes(uint32_t extraFlags = 0) {
    std::string s;
    PutU32(s, 0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    s.append(reinterpret_cast<const char*>(clsid), 16);
    PutU32(s, 0x01 | 0x02 | 0x10 | 0x80 | extraFlags);
    s.append(76 - s.size(), '\0');
    PutU16(s, 4);  // ID list of four bytes
    s.append(4, '\x7f');
    const std::string base = "/data/models/", suffix = "head.obj";
    std::string info;
    PutU32(info, 0);  // size, below
    PutU32(info, 28);
    PutU32(info, 1);   // volume and local base path
    PutU32(info, 0);   // volume id (not read)
    PutU32(info, 28);  // local base path
    PutU32(info, 0);
    PutU32(info, uint32_t(28 + base.size() + 1));
    info += base + '\0' + suffix + '\0';
    const uint32_t size = uint32_t(info.size());
    std::memcpy(info.data(), &size, 4);
    s += info;
    PutU16(s, 3);
    for (char c : std::string("C:\\")) PutU16(s, uint16_t(c));
    return s;
}

// The flag word of link bytes (0 when too short).
inline uint32_t ShellLinkFlags(const std::string& bytes) {
    if (bytes.size() < 24) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[20 + i]);
    return v;
}

}  // namespace testing_support
