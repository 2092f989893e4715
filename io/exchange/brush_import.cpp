#include "io/exchange/brush_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "comms/core/log.h"
#include "ui/options/user_folders.h"

namespace io {

bool AbrBrushReader::Open(const uint8_t* data, size_t size, const char* basePath) {
    data_ = data;
    size_ = data ? size : 0;
    position_ = 0;
    imageCounter_ = 0;
    basePath_ = basePath ? basePath : "";
    return data_ && size_ > 0;
}

bool AbrBrushReader::Skip(size_t n) {
    if (n > size_ - position_) {
        position_ = size_;
        return false;
    }
    position_ += n;
    return true;
}

bool AbrBrushReader::ReadU16BE(uint32_t& out) {
    if (size_ - position_ < 2) return false;
    out = uint32_t(data_[position_]) << 8 | data_[position_ + 1];
    position_ += 2;
    return true;
}

bool AbrBrushReader::ReadU32BE(uint32_t& out) {
    if (size_ - position_ < 4) return false;
    const uint8_t* p = data_ + position_;
    out = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    position_ += 4;
    return true;
}

bool AbrBrushReader::ReadVarInt(uint32_t& out) {
    out = 0;
    for (int k = 0; k < 5; ++k) {
        if (position_ >= size_) return false;
        const uint8_t b = data_[position_++];
        out |= uint32_t(b & 0x7F) << (7 * k);
        if (!(b & 0x80)) return true;
    }
    return true;
}

std::string AbrBrushReader::ImageName(int number) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "_%03d.tga", number);
    return basePath_ + digits;
}

int AbrBrushReader::SideOf(int w, int h) {
    const int s = int(std::sqrt(float(w * w + h * h)));
    // Rounding of the float square may not fall below the longer side.
    return std::max(s, std::max(w, h));
}

int AbrBrushReader::ConvertAll(const char* folder) {
    if (!data_) return 0;
    if (folder && *folder) {
        const size_t cut = basePath_.find_last_of("/\\");
        const std::string name = cut == std::string::npos ? basePath_ : basePath_.substr(cut + 1);
        std::string joined = folder;
        if (joined.back() != '/' && joined.back() != '\\') joined += '/';
        basePath_ = joined + name;
    }
    position_ = 0;
    imageCounter_ = 0;
    uint32_t version = 0;
    if (!ReadU16BE(version)) return 0;
    if (version == 1 || version == 2) ReadBrushes(int(version));
    else if (version == 6) ReadSamples();
    else comms::LogMessage("Brush file of version %u: not read\n", version);
    return imageCounter_;
}

void AbrBrushReader::ReadBrushes(int version) {
    uint32_t count = 0;
    if (!ReadU16BE(count)) return;
    for (uint32_t b = 0; b < count; ++b) {
        uint32_t kind = 0, size = 0;
        if (!ReadU16BE(kind) || !ReadU32BE(size)) return;
        const size_t start = position_;
        if (size > size_ - start) return;  // a record cut by the end of the file
        const size_t end = start + size;
        if (kind == 2) {
            uint32_t skipped = 0;
            if (!Skip(4 + 2)) return;  // misc, spacing
            if (version == 2) {
                if (!ReadU32BE(skipped) || skipped > (size_ - position_) / 2 || !Skip(size_t(skipped) * 2)) return;
            }
            if (!Skip(1 + 8)) return;  // antialias, short bounds
            const int tip = ReadBoundsAndTip();
            if (tip < 0) return;
            if (tip == 0) position_ = end;
        } else {
            // Computed brushes and kinds not known: skipped by their size
            // (version 1 computed brushes by their fixed 14 bytes).
            if (!Skip(kind == 1 && version == 1 ? 14 : size)) return;
        }
    }
}

void AbrBrushReader::ReadSamples() {
    uint32_t subversion = 0, length = 0;
    if (!ReadU16BE(subversion)) return;
    if (subversion != 1 && subversion != 2) {
        comms::LogMessage("Brush file of version 6.%u: not read\n", subversion);
        return;
    }
    if (!Skip(8) || !ReadU32BE(length)) return;
    const uint64_t sectionEnd = uint64_t(length) + 11;
    while (position_ < sectionEnd && position_ < size_) {
        uint32_t n = 0, identifier = 0;
        if (!ReadU32BE(n)) return;
        const size_t start = position_;
        const uint64_t padded = (uint64_t(n) + 3) & ~uint64_t(3);
        if (!ReadVarInt(identifier) || !Skip(identifier)) return;
        if (!Skip(subversion == 1 ? 10 : 264)) return;
        const int tip = ReadBoundsAndTip();
        if (tip < 0) return;
        if (tip == 0) {
            if (padded > size_ - start) return;
            position_ = start + size_t(padded);
            continue;
        }
        if (subversion == 2 && !Skip(8)) return;
        if (!Skip(size_t(padded - n))) return;
    }
}

int AbrBrushReader::ReadBoundsAndTip() {
    uint32_t top = 0, left = 0, bottom = 0, right = 0, depth = 0;
    if (!ReadU32BE(top) || !ReadU32BE(left) || !ReadU32BE(bottom) || !ReadU32BE(right) || !ReadU16BE(depth))
        return -1;
    if (position_ >= size_) return -1;
    const bool compressed = int8_t(data_[position_++]) > 0;
    const int64_t w = int64_t(int32_t(right)) - int32_t(left), h = int64_t(int32_t(bottom)) - int32_t(top);
    if (w <= 0 || h <= 0 || w > kMaxAbrTipSide || h > kMaxAbrTipSide) {
        comms::LogMessage("Brush tip of %lld x %lld samples refused\n", (long long)w, (long long)h);
        return 0;
    }
    return WriteBrushImage(int32_t(w), int32_t(h), compressed);
}

int AbrBrushReader::WriteBrushImage(int32_t w, int32_t h, bool compressed) {
    const size_t samples = size_t(w) * size_t(h);
    std::vector<uint8_t> tip;
    if (compressed) {
        size_t packed = 0;
        for (int32_t row = 0; row < h; ++row) {
            uint32_t count = 0;
            if (!ReadU16BE(count)) return -1;
            // Counts are signed; a negative one adds nothing.
            if (int16_t(count) > 0) packed += size_t(int16_t(count));
        }
        if (packed > size_ - position_) return -1;
        tip.assign(samples, 0);
        const uint8_t* in = data_ + position_;
        const uint8_t* const inEnd = in + packed;
        size_t out = 0;
        while (in < inEnd && out < samples) {
            const int8_t c = int8_t(*in++);
            if (c >= 0) {
                for (int k = 0; k <= c && in < inEnd && out < samples; ++k) tip[out++] = *in++;
            } else if (in < inEnd) {
                const uint8_t v = *in++;
                for (int k = 0; k < 1 - c && out < samples; ++k) tip[out++] = v;
            }
        }
        position_ += packed;
    } else {
        if (samples > size_ - position_) return -1;
        tip.assign(data_ + position_, data_ + position_ + samples);
        position_ += samples;
    }

    const int s = SideOf(w, h);
    const int ox = (s - w) / 2, oy = (s - h) / 2;
    std::vector<uint8_t> canvas;
    try {
        canvas.resize(size_t(s) * size_t(s) * 4);
    } catch (const std::bad_alloc&) {
        comms::LogMessage("Brush tip of %d x %d samples: no memory for its picture\n", w, h);
        ++imageCounter_;
        return 1;
    }
    for (size_t i = 0; i < canvas.size(); i += 4) canvas[i + 3] = 255;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &canvas[(size_t(oy + y) * size_t(s) + size_t(ox + x)) * 4];
            p[0] = p[1] = p[2] = tip[size_t(y) * size_t(w) + size_t(x)];
        }

    const std::string name = ImageName(imageCounter_++);
    FILE* f = ui::OpenFile(name.c_str(), "wb");
    if (!f) {
        comms::LogMessage("Can't write brush picture \"%s\"\n", name.c_str());
        return 1;
    }
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                uint8_t(s & 0xFF), uint8_t(s >> 8), uint8_t(s & 0xFF), uint8_t(s >> 8), 32, 8};
    std::fwrite(header, 1, sizeof header, f);
    std::fwrite(canvas.data(), 1, canvas.size(), f);
    ui::CloseFile(f);
    return 1;
}

int ReadAbrBrushes(const uint8_t* data, size_t size, const char* baseName, const char* folder) {
    AbrBrushReader reader;
    if (!reader.Open(data, size, baseName)) return 0;
    return reader.ConvertAll(folder);
}

}  // namespace io
