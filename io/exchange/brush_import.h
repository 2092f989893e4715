#pragma once
// Brush tips of Photoshop brush files (ABR versions 1, 2 and 6) turned into
// square 32-bit TGA pictures, one per sampled tip, named
// "<base>_NNN.tga" from 000.
//
// The file is hostile input: every read is checked against the end of the
// data, tips of a side of 0 or below or above kMaxAbrTipSide are refused
// before anything is allocated, and a record that runs past the data ends
// the conversion (the pictures written so far stay).

#include <cstddef>
#include <cstdint>
#include <string>

namespace io {

constexpr int kMaxAbrTipSide = 10000;

class AbrBrushReader {
public:
    // The brush file's bytes (not copied: they must outlive the reader) and
    // its path or name without extension.
    bool Open(const uint8_t* data, size_t size, const char* basePath);
    // Writes the pictures into the folder (none or empty: beside basePath),
    // joined with one separator; the number of tips numbered (a picture
    // that could not be written still takes its number).
    int ConvertAll(const char* folder);

    // The picture name of a tip number.
    std::string ImageName(int number) const;
    // The square side for a w x h tip: its diagonal, truncated.
    static int SideOf(int w, int h);

private:
    bool ReadU16BE(uint32_t& out);
    bool ReadU32BE(uint32_t& out);
    bool ReadVarInt(uint32_t& out);
    bool Skip(size_t n);
    // Versions 1 and 2.
    void ReadBrushes(int version);
    // Version 6.
    void ReadSamples();
    // One tip at the read position. 1 written (or numbered), 0 refused (the
    // caller skips its record), -1 the data ended.
    int WriteBrushImage(int32_t w, int32_t h, bool compressed);
    // top, left, bottom, right, depth and the compression byte, then the tip.
    int ReadBoundsAndTip();

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    int imageCounter_ = 0;
    std::string basePath_;
};

// Writes every sampled tip of the file held in data (size bytes) as
// "<folder>/<baseName>_NNN.tga" (beside baseName without a folder); the
// number of pictures numbered. Records that reach past the data end the
// reading.
int ReadAbrBrushes(const uint8_t* data, size_t size, const char* baseName, const char* folder);

}  // namespace io
