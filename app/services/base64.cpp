#include "app/services/base64.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace app {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kGroupsPerLine = 45;

// Encodes `size` bytes that start at group number `firstGroup` of the whole
// text into out (room for size/3*4 + 4 + line feeds); answers the characters written.
size_t EncodeChunk(const uint8_t* in, size_t size, size_t firstGroup, bool lineFeeds, bool zeroFill, char* out) {
    char* o = out;
    size_t group = firstGroup;
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
        o += 4;
        if (lineFeeds && ++group % kGroupsPerLine == 0) *o++ = '\n';
    }
    const size_t k = size - i;
    if (k) {
        const uint32_t v = uint32_t(in[i]) << 16 | (k > 1 ? uint32_t(in[i + 1]) << 8 : 0u);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = k > 1 || zeroFill ? kAlphabet[(v >> 6) & 63] : '=';
        o[3] = zeroFill ? kAlphabet[v & 63] : '=';
        o += 4;
        if (lineFeeds && ++group % kGroupsPerLine == 0) *o++ = '\n';
    }
    return size_t(o - out);
}

}  // namespace

std::string EncodeBase64(const void* data, size_t size, bool lineFeeds, bool zeroFill) {
    const size_t groups = (size + 2) / 3;
    std::string out;
    out.resize(groups * 4 + (lineFeeds ? groups / kGroupsPerLine : 0));
    out.resize(EncodeChunk(static_cast<const uint8_t*>(data), size, 0, lineFeeds, zeroFill, out.data()));
    return out;
}

void EncodeBase64(BinStream& target, BinStream& source) {
    const int total = source.Size();
    if (total <= 0) return;
    // Whole lines per chunk, so the line-feed count stays aligned.
    constexpr size_t kChunk = kGroupsPerLine * 3 * 512;
    std::vector<uint8_t> in(kChunk);
    std::vector<char> out(kChunk / 3 * 4 + kChunk / (kGroupsPerLine * 3) + 8);
    size_t done = 0, group = 0;
    while (done < size_t(total)) {
        const size_t want = std::min(kChunk, size_t(total) - done);
        const int got = source.Read(in.data(), int(want));
        // Bytes the stream cannot deliver read as 0.
        if (got < int(want)) std::memset(in.data() + (got > 0 ? got : 0), 0, want - size_t(got > 0 ? got : 0));
        const size_t n = EncodeChunk(in.data(), want, group, true, false, out.data());
        target.Write(out.data(), int(n));
        group += (want + 2) / 3;
        done += want;
    }
}

}  // namespace app
