#pragma once
// ExrImage: up to 256 named channels of 32-bit float samples of one width and
// height, read and written as OpenEXR files. Open, read and write errors of
// the library come out as exceptions (std::exception), after this record has
// freed what it made.

#include <cstdint>
#include <string>

namespace comms {

struct ExrChannel {
    char name[64] = {};        // at most 63 characters; longer names are cut
    float* samples = nullptr;  // width x height, row 0 first
    bool owned = false;
};

class ExrImage {
public:
    static constexpr int kMaxChannels = 256;

    ExrImage() = default;
    ~ExrImage() { Clear(); }
    ExrImage(const ExrImage&) = delete;
    ExrImage& operator=(const ExrImage&) = delete;

    void Clear();
    // Frees the channels, then sets the size.
    void Create(int width, int height);
    // A new channel with an owned, zeroed buffer; null for a 257th channel, a
    // size that is not positive, or more than 2^30 samples.
    ExrChannel* AddChannel(const char* name);
    // Every channel of the file, in the file's (sorted) order, at most 256;
    // false for an empty data window.
    bool Load(const char* path);
    // Three channels "R", "G", "B", each replaced by "X", "Y", "Z" where the
    // file has a channel of that name; missing channels read as 0.
    bool LoadRGB(const char* path);
    // As LoadRGB, with a fourth channel "A" where the file has one.
    bool LoadColour(const char* path);
    // ZIP-compressed, one FLOAT channel per slot in slot order. Written
    // beside the target and moved over it.
    void Save(const char* path) const;

    int Width() const { return width; }
    int Height() const { return height; }
    int ChannelCount() const { return count; }
    ExrChannel* Channel(int i) { return i >= 0 && i < count ? &channels[i] : nullptr; }
    const ExrChannel* Channel(int i) const { return i >= 0 && i < count ? &channels[i] : nullptr; }

private:
    bool LoadNamed(const char* path, const char* const* names, int nameCount);
    bool LoadColourChannels(const char* path, bool alpha);

    ExrChannel channels[kMaxChannels];
    int count = 0;
    int width = 0;
    int height = 0;
};

}  // namespace comms
