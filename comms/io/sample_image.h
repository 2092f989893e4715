#pragma once
// SampleImage: an image whose samples are read and written as floats: any
// number of channels of 8-bit, 16-bit or 32-bit float samples, row 0 the
// file's top row. Loaded from and saved to TIFF (libtiff) and OpenEXR
// (ExrImage); BMP, PNG, JPEG and TGA go through the program's image loader and
// saver (io_hooks).

#include <cstdint>

namespace comms {

class SampleImage {
public:
    SampleImage() = default;
    ~SampleImage() { Clear(); }
    SampleImage(const SampleImage&) = delete;
    SampleImage& operator=(const SampleImage&) = delete;

    void Clear();
    // Zero samples of the shape; false (the image empty) for a shape that is
    // not positive, a depth other than 8, 16 or 32, or more than 2^31 bytes.
    bool Create(int width, int height, int channels, int bits);

    // Coordinates are clamped into the image, a channel outside the count
    // reads channel 0; 8-bit gives value / 255, 16-bit value / 65535, 32-bit
    // the float; 0 without data.
    float GetSample(int x, int y, int channel) const;
    // The bilinear sample of a channel at texel (width * u - 0.5, height * v
    // - 0.5), clamped at the borders.
    float SampleBilinear(float u, float v, int channel) const;
    // Ignored outside the image; 8-bit keeps floor(value * 255) & 0xFF,
    // 16-bit the integer part of value * 65535 & 0xFFFF, 32-bit the float.
    void SetSample(int x, int y, float value, int channel);

    // By extension: "EXR" (three float channels of linear light, a fourth
    // where the file has alpha), "BMP", "PNG", "JPG", "TGA" (four
    // 8-bit channels, falling back to TIFF), anything else TIFF. False for
    // a file that cannot be read or is not a supported TIFF.
    bool Load(const char* path);
    // By extension: "EXR" (channels "R", "G", "B", "A", "A2" ...; 8-bit
    // samples, the colours a person sees, go in as linear light, others as
    // they are), "BMP", "PNG", "JPG", "TGA", anything else an uncompressed
    // TIFF (one row a strip). Written beside the target and moved over it;
    // false when nothing was written.
    bool Save(const char* path) const;

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetChannelCount() const { return channels; }
    int GetBitsPerSample() const { return bits; }
    // The raw samples of layer 0 (the only one used), row-major; null for i
    // other than 0 or without data.
    uint8_t* GetLayer(int i) const { return i == 0 ? data : nullptr; }
    int RowStride() const { return rowStride; }

private:
    bool LoadTiff(const char* path);
    bool SaveTiff(const char* path) const;

    uint8_t* data = nullptr;
    int width = 0, height = 0, channels = 0, bits = 0;
    int bytesPerSample = 0, pixelStride = 0, rowStride = 0;
};

}  // namespace comms
