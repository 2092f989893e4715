#pragma once
// Multi-channel TIFF pictures as floats 0..1: any number of channels of 8 or
// 16 bits, interleaved, rows from the top. Written with 16 bits a channel.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace io {

struct LayeredTiffImage {
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    std::vector<float> Samples;  // (y * Width + x) * Channels + channel

    // Zero samples of the shape; false for a shape that is not positive or
    // too large.
    bool Create(int width, int height, int channels);
    float& At(int x, int y, int channel) { return Samples[(size_t(y) * Width + x) * Channels + channel]; }
    float At(int x, int y, int channel) const { return Samples[(size_t(y) * Width + x) * Channels + channel]; }
    // False (with a log line, the image unchanged) for a file that is not a
    // readable interleaved TIFF of 8 or 16 bits.
    bool Read(const char* path);
    // 16 bits a channel; written beside the target and moved over it.
    bool Write(const char* path) const;
};

}  // namespace io
