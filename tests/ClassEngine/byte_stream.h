#pragma once
// A minimal in-memory byte stream with the operations the containers' readers
// and writers call (Write, WriteDWORD, Read, Size, ReadPos). `claimedSize` lets
// a test make the stream announce more bytes than it can deliver.

#include <cstdint>
#include <cstring>
#include <vector>

namespace testing_support {

struct ByteStream {
    std::vector<uint8_t> bytes;
    int readPos = 0;
    int claimedSize = -1;

    void Write(const void* data, int n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void WriteDWORD(int v) {
        uint32_t u = uint32_t(v);
        uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        Write(b, 4);
    }
    int Read(void* data, int n) {
        int left = int(bytes.size()) - readPos;
        int count = n < left ? n : left;
        if (count <= 0) return 0;
        std::memcpy(data, bytes.data() + readPos, size_t(count));
        readPos += count;
        return count;
    }
    int Size() const { return claimedSize >= 0 ? claimedSize : int(bytes.size()); }
    int ReadPos() const { return readPos; }
};

}  // namespace testing_support
