#include "comms/io/exr_image.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"

namespace comms {

namespace {

constexpr int64_t kMaxSamples = int64_t(1) << 30;

// ---- What the file's header claims, read before the library is given the
// file: a hostile header (a picture of 16384 x 16384 in a few kilobytes)
// would otherwise size the library's tables and this record's buffers.

struct HeaderClaims {
    int64_t width = 0, height = 0;
    int compression = 0;
    bool tiled = false, multiPart = false;
    uint32_t tileWidth = 0, tileHeight = 0;
    double storedBytesPerPixel = 0;  // every channel, at its sampling
    int channels = 0;
    int64_t headerEnd = 0;           // the offset after the header
};

class HeaderReader {
public:
    explicit HeaderReader(FILE* f) : f_(f) {}
    bool Byte(uint8_t& b) {
        const int c = std::fgetc(f_);
        if (c == EOF) return false;
        b = uint8_t(c);
        ++at_;
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (n && std::fread(out, 1, n, f_) != n) return false;
        at_ += int64_t(n);
        return true;
    }
    bool Int32(int32_t& v) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    // A text ended by a zero byte, of at most `most` characters (31 for
    // names and types, 255 in a file that says it has long names: the
    // library cuts a longer one there and reads on, so its walk and this
    // one would part).
    size_t most = 31;
    bool Text(std::string& out) {
        out.clear();
        for (uint8_t b; Byte(b);) {
            if (b == 0) return true;
            if (out.size() >= most) return false;
            out.push_back(char(b));
        }
        return false;
    }
    bool Skip(int64_t n) {
        if (n < 0 || std::fseek(f_, long(n), SEEK_CUR) != 0) return false;
        at_ += n;
        return true;
    }
    int64_t At() const { return at_; }
    // Back to an earlier place once the file is there again.
    void Rewind(int64_t at) { at_ = at; }

private:
    FILE* f_;
    int64_t at_ = 0;
};

// Lines in one chunk of a scan-line file, by compression.
int LinesPerChunk(int compression) {
    switch (compression) {
        case 3: case 5: return 16;          // ZIP, PXR24
        case 4: case 6: case 7: case 8: return 32;  // PIZ, B44, B44A, DWAA
        case 9: return 256;                 // DWAB
        default: return 1;                  // none, RLE, ZIPS
    }
}

// The most a stored byte of pixel data expands to, by compression, with
// room to spare: RLE repeats a byte at most 128 times for 2 bytes, the zlib
// family stays near 1032 to 1, B44 keeps a flat 4 x 4 block in 3 bytes.
double MostExpansion(int compression) {
    switch (compression) {
        case 0: return 1.0;
        case 1: return 64.0;
        case 2: case 3: return 1100.0;
        case 5: return 1500.0;
        case 6: case 7: return 12.0;
        default: return 4096.0;              // PIZ, DWAA, DWAB
    }
}

// The length of a value of the library's fixed-size attribute types (0 for
// the types whose value gives its own length). The library reads these by
// their type, whatever length the file states: a file whose stated length
// differs would be read on from another place than this walk.
int FixedLength(const std::string& type) {
    static const struct {
        const char* type;
        int bytes;
    } kTypes[] = {{"box2i", 16}, {"box2f", 16}, {"chromaticities", 32}, {"compression", 1}, {"double", 8},
                  {"envmap", 1}, {"float", 4},  {"int", 4},  {"keycode", 28}, {"lineOrder", 1}, {"m33f", 36},
                  {"m33d", 72},  {"m44f", 64},  {"m44d", 128}, {"rational", 8}, {"tiledesc", 9}, {"timecode", 8},
                  {"v2i", 8},    {"v2f", 8},    {"v2d", 16}, {"v3i", 12},    {"v3f", 12},      {"v3d", 24},
                  {"deepImageState", 1}};
    for (const auto& t : kTypes)
        if (type == t.type) return t.bytes;
    return 0;
}

// Checks that the library reads the value of the attribute at the reader
// (of the type and stated size) in exactly its stated bytes, allocating
// nothing the bytes cannot fill: the fixed-size types, the channel list
// (read up to its closing empty name), the preview (width x height x 4
// bytes after its size) and the string list (each string's length first).
// The reader is left where it was.
bool ValueKeepsItsLength(FILE* f, HeaderReader& r, const std::string& type, int64_t size, std::string& why) {
    const int fixed = FixedLength(type);
    if (fixed) {
        if (size != fixed) return why = "an attribute's length does not fit its type", false;
        return true;
    }
    if (type != "chlist" && type != "preview" && type != "stringvector") return true;
    const long start = std::ftell(f);
    const int64_t at = r.At(), end = at + size;
    bool sound = true;
    if (type == "chlist") {
        sound = false;
        std::string channel;
        while (r.At() < end && r.Text(channel)) {
            if (channel.empty()) {
                sound = r.At() == end;
                break;
            }
            uint8_t rest[16];
            if (!r.Bytes(rest, 16)) break;
        }
    } else if (type == "preview") {
        int32_t w = 0, h = 0;
        sound = r.Int32(w) && r.Int32(h) && w >= 0 && h >= 0 && 8 + int64_t(w) * int64_t(h) * 4 == size;
    } else {
        while (sound && r.At() < end) {
            int32_t length = 0;
            sound = r.Int32(length) && length >= 0 && r.At() + length <= end && r.Skip(length);
        }
        sound = sound && r.At() == end;
    }
    std::fseek(f, start, SEEK_SET);
    r.Rewind(at);
    if (!sound) why = "an attribute's value does not fit its stated length";
    return sound;
}

// Walks the attributes of one header up to its closing zero byte, each
// value no longer than what is left of the file (the library sizes an
// attribute's value by its stated length before reading it); `first` is
// false when the header is empty (the end of a multi-part file's list).
bool SkipHeader(FILE* f, HeaderReader& r, int64_t fileSize, bool& first, std::string& why) {
    first = false;
    for (int attributes = 0;; ++attributes) {
        std::string name, type;
        int32_t size = 0;
        if (attributes > 4096 || !r.Text(name)) return why = "the header is damaged", false;
        if (name.empty()) return true;
        first = true;
        if (!r.Text(type) || !r.Int32(size) || size < 0) return why = "the header is damaged", false;
        if (r.At() + size > fileSize) return why = "an attribute of the header runs past the end of the file", false;
        if (!ValueKeepsItsLength(f, r, type, size, why)) return false;
        if (!r.Skip(size)) return why = "the header is damaged", false;
    }
}

// Reads the first header (and walks the further headers of a multi-part
// file); false with the reason when it cannot be read.
bool ReadHeaderClaims(FILE* f, int64_t fileSize, HeaderClaims& out, std::string& why) {
    HeaderReader r(f);
    int32_t magic = 0, version = 0;
    if (!r.Int32(magic) || magic != 20000630 || !r.Int32(version)) {
        why = "not an OpenEXR file";
        return false;
    }
    r.most = (version & 0x400) ? 255 : 31;
    out.tiled = (version & 0x200) != 0;
    out.multiPart = (version & 0x1000) != 0;
    bool haveWindow = false;
    for (int attributes = 0;; ++attributes) {
        std::string name, type;
        if (attributes > 4096 || !r.Text(name)) {
            why = "the header is damaged";
            return false;
        }
        if (name.empty()) break;
        int32_t size = 0;
        if (!r.Text(type) || !r.Int32(size) || size < 0) {
            why = "the header is damaged";
            return false;
        }
        const int64_t end = r.At() + size;
        if (end > fileSize) {
            why = "an attribute of the header runs past the end of the file";
            return false;
        }
        if (!ValueKeepsItsLength(f, r, type, size, why)) return false;
        if (name == "dataWindow" && type == "box2i" && size == 16) {
            int32_t box[4];
            for (int32_t& v : box)
                if (!r.Int32(v)) return why = "the header is damaged", false;
            out.width = int64_t(box[2]) - box[0] + 1;
            out.height = int64_t(box[3]) - box[1] + 1;
            haveWindow = true;
        } else if (name == "compression" && type == "compression" && size == 1) {
            uint8_t c = 0;
            if (!r.Byte(c)) return why = "the header is damaged", false;
            out.compression = c;
        } else if (name == "tiles" && type == "tiledesc" && size == 9) {
            int32_t tx = 0, ty = 0;
            if (!r.Int32(tx) || !r.Int32(ty)) return why = "the header is damaged", false;
            out.tileWidth = uint32_t(tx);
            out.tileHeight = uint32_t(ty);
        } else if (name == "channels" && type == "chlist") {
            std::string channel;
            while (r.At() < end) {
                if (!r.Text(channel)) return why = "the channel list is damaged", false;
                if (channel.empty()) break;
                int32_t pixelType = 0, xs = 0, ys = 0;
                uint8_t skip[4];
                if (!r.Int32(pixelType) || !r.Bytes(skip, 4) || !r.Int32(xs) || !r.Int32(ys))
                    return why = "the channel list is damaged", false;
                if (xs <= 0 || ys <= 0) return why = "a channel's sampling is not positive", false;
                out.storedBytesPerPixel += (pixelType == 1 ? 2.0 : 4.0) / (double(xs) * double(ys));
                ++out.channels;
            }
        }
        if (r.At() > end || !r.Skip(end - r.At())) {
            why = "the header is damaged";
            return false;
        }
    }
    if (!haveWindow) {
        why = "the header has no data window";
        return false;
    }
    if (out.multiPart)
        for (int parts = 1;; ++parts) {
            bool more = false;
            if (parts > 4096) return why = "the header is damaged", false;
            if (!SkipHeader(f, r, fileSize, more, why)) return false;
            if (!more) break;
        }
    out.headerEnd = r.At();
    return true;
}

// Refuses a file whose header claims more pixels than its bytes can hold,
// before anything is sized by the claim. The message says what was claimed.
void CheckClaimsAgainstFile(const std::string& disk) {
    FILE* f = std::fopen(disk.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + disk);
    HeaderClaims h;
    std::string why;
    std::fseek(f, 0, SEEK_END);
    const int64_t fileSize = int64_t(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    const bool read = ReadHeaderClaims(f, fileSize, h, why);
    std::fclose(f);
    if (!read) throw std::runtime_error(why);
    if (h.width <= 0 || h.height <= 0) return;  // the caller refuses an empty window
    if (h.width > INT32_MAX || h.height > INT32_MAX) throw std::runtime_error("the data window is too large");
    // The line offset table (one 8-byte offset per chunk) follows the header.
    int64_t chunks = 0;
    if (!h.multiPart) {
        if (h.tiled) {
            if (h.tileWidth == 0 || h.tileHeight == 0 || h.tileWidth > INT32_MAX || h.tileHeight > INT32_MAX)
                throw std::runtime_error("the tile size is not valid");
            chunks = ((h.width + h.tileWidth - 1) / h.tileWidth) * ((h.height + h.tileHeight - 1) / h.tileHeight);
        } else {
            chunks = (h.height + LinesPerChunk(h.compression) - 1) / LinesPerChunk(h.compression);
        }
    }
    const int64_t table = chunks * 8;
    char text[256];
    if (h.headerEnd + table > fileSize) {
        std::snprintf(text, sizeof text, "the file's %lld bytes are fewer than its offset table of %lld chunks",
                      (long long)fileSize, (long long)chunks);
        throw std::runtime_error(text);
    }
    // Every chunk carries at least its own 8-byte position and size.
    const double data = double(fileSize - h.headerEnd - table - chunks * 8);
    const double pixels = double(h.width) * double(h.height);
    const double most = std::max(data, 0.0) * MostExpansion(h.compression) / std::max(h.storedBytesPerPixel, 1.0);
    if (pixels > most) {
        std::snprintf(text, sizeof text,
                      "the picture claims %lld x %lld pixels in %d channels, more than the file's %lld bytes can hold",
                      (long long)h.width, (long long)h.height, h.channels, (long long)fileSize);
        throw std::runtime_error(text);
    }
}

void SetName(ExrChannel& c, const char* name) {
    std::strncpy(c.name, name ? name : "", sizeof(c.name) - 1);
    c.name[sizeof(c.name) - 1] = 0;
}

}  // namespace

void ExrImage::Clear() {
    for (int i = 0; i < count; ++i) {
        if (channels[i].owned) delete[] channels[i].samples;
        channels[i] = ExrChannel();
    }
    count = width = height = 0;
}

void ExrImage::Create(int w, int h) {
    Clear();
    width = w;
    height = h;
}

ExrChannel* ExrImage::AddChannel(const char* name) {
    if (count >= kMaxChannels || width <= 0 || height <= 0) return nullptr;
    const int64_t n = int64_t(width) * height;
    if (n > kMaxSamples) return nullptr;
    float* samples = new (std::nothrow) float[size_t(n)]();
    if (!samples) return nullptr;
    ExrChannel& c = channels[count++];
    SetName(c, name);
    c.samples = samples;
    c.owned = true;
    return &c;
}

bool ExrImage::LoadNamed(const char* path, const char* const* names, int nameCount) {
    Clear();
    const std::string disk = diskfile::DiskPath(path, false);
    try {
        CheckClaimsAgainstFile(disk);
        Imf::InputFile file(disk.c_str(), Imf::globalThreadCount());
        const Imath::Box2i dw = file.header().dataWindow();
        const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
        const int64_t h = int64_t(dw.max.y) - dw.min.y + 1;
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || w * h > kMaxSamples) return false;
        Create(int(w), int(h));
        std::vector<std::string> list;
        if (names) {
            for (int i = 0; i < nameCount; ++i) list.emplace_back(names[i]);
        } else {
            const Imf::ChannelList& cl = file.header().channels();
            for (Imf::ChannelList::ConstIterator it = cl.begin(); it != cl.end() && int(list.size()) < kMaxChannels; ++it)
                list.emplace_back(it.name());
        }
        Imf::FrameBuffer fb;
        const size_t xs = sizeof(float), ys = sizeof(float) * size_t(w);
        for (const std::string& n : list) {
            ExrChannel* c = AddChannel(n.c_str());
            if (!c) throw std::bad_alloc();
            // Addressed so that the data window's first pixel is sample 0.
            char* base = reinterpret_cast<char*>(c->samples) - int64_t(dw.min.x) * int64_t(xs) -
                         int64_t(dw.min.y) * int64_t(ys);
            fb.insert(c->name, Imf::Slice(Imf::FLOAT, base, xs, ys, 1, 1, 0.0));
        }
        file.setFrameBuffer(fb);
        file.readPixels(dw.min.y, dw.max.y);
    } catch (...) {
        Clear();
        throw;
    }
    return true;
}

bool ExrImage::Load(const char* path) { return LoadNamed(path, nullptr, 0); }

bool ExrImage::LoadColourChannels(const char* path, bool alpha) {
    const char* names[4] = {"R", "G", "B", nullptr};
    {
        const std::string disk = diskfile::DiskPath(path, false);
        CheckClaimsAgainstFile(disk);
        Imf::InputFile probe(disk.c_str(), Imf::globalThreadCount());
        const Imf::ChannelList& cl = probe.header().channels();
        if (cl.findChannel("X")) names[0] = "X";
        if (cl.findChannel("Y")) names[1] = "Y";
        if (cl.findChannel("Z")) names[2] = "Z";
        // Files this program wrote before named their alpha "A1".
        if (alpha && cl.findChannel("A")) names[3] = "A";
        else if (alpha && cl.findChannel("A1")) names[3] = "A1";
    }
    return LoadNamed(path, names, names[3] ? 4 : 3);
}

bool ExrImage::LoadRGB(const char* path) { return LoadColourChannels(path, false); }

bool ExrImage::LoadColour(const char* path) { return LoadColourChannels(path, true); }

void ExrImage::Save(const char* path) const {
    if (width <= 0 || height <= 0) throw std::runtime_error("EXR image without size");
    const std::string target = diskfile::DiskPath(path, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    const int fd = tempfiles::CreateBeside(target, &part);
    if (fd < 0) throw std::runtime_error("cannot create " + target);
    diskfile::Close(fd);
    try {
        Imf::Header header(width, height);
        header.compression() = Imf::ZIP_COMPRESSION;
        for (int i = 0; i < count; ++i) header.channels().insert(channels[i].name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(part.c_str(), header, Imf::globalThreadCount());
        Imf::FrameBuffer fb;
        for (int i = 0; i < count; ++i)
            fb.insert(channels[i].name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(channels[i].samples),
                                                   sizeof(float), sizeof(float) * size_t(width), 1, 1, 0.0));
        file.setFrameBuffer(fb);
        file.writePixels(height);
    } catch (...) {
        diskfile::RemoveSource(part.c_str());
        throw;
    }
    if (!MoveFileOntoTarget(part.c_str(), path)) throw std::runtime_error("cannot write " + target);
}

}  // namespace comms
