#include "io/exchange/psd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/services/bit_mask.h"
#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/tempfiles.h"
#include "comms/core/log.h"

namespace io {

const uint32_t PsdBlendKeys[25] = {
    MakeFourCC("norm"), MakeFourCC("diss"), MakeFourCC("dark"), MakeFourCC("mul "), MakeFourCC("idiv"),
    MakeFourCC("lbrn"), MakeFourCC("lite"), MakeFourCC("scrn"), MakeFourCC("div "), MakeFourCC("lddg"),
    MakeFourCC("over"), MakeFourCC("sLit"), MakeFourCC("hLit"), MakeFourCC("vLit"), MakeFourCC("lLit"),
    MakeFourCC("pLit"), MakeFourCC("hMix"), MakeFourCC("diff"), MakeFourCC("smud"), MakeFourCC("hue "),
    MakeFourCC("sat "), MakeFourCC("colr"), MakeFourCC("lum "), MakeFourCC("mul "), MakeFourCC("over")};

int PsdBlendKeyToMode(uint32_t key) {
    for (int i = 0; i < 25; ++i)
        if (PsdBlendKeys[i] == key) return i;
    return 0;
}

uint32_t PsdModeToBlendKey(int mode) { return mode >= 0 && mode < 25 ? PsdBlendKeys[mode] : PsdBlendKeys[0]; }

uint16_t SwapBytes16(uint16_t v) { return uint16_t(v >> 8 | v << 8); }
uint32_t SwapBytes32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

namespace {

// Limits of what the reader takes from a file.
constexpr int kMaxSide = 300000;
constexpr int64_t kMaxTexels = int64_t(1) << 28;
constexpr int kMaxLayers = 150;
constexpr int kMaxChannels = 56;
// PackBits at its best: a run of 128 bytes from 2 stored bytes. A plane that
// claims more texels per stored byte than that cannot be filled by its data.
constexpr uint64_t kTexelsPerPackedByte = 64;

// The texels that n stored bytes can fill (raw: one byte each).
uint64_t Fillable(uint64_t n, bool packed) { return packed ? n * kTexelsPerPackedByte : n; }

// A bounds-checked big-endian reader over the file's bytes.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool ok = true;
    bool Has(size_t n) const { return ok && n <= size - pos; }
    uint32_t U(int bytes) {
        if (!Has(size_t(bytes))) {
            ok = false;
            pos = size;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | data[pos++];
        return v;
    }
    uint16_t U16() { return uint16_t(U(2)); }
    uint32_t U32() { return U(4); }
    void Skip(uint64_t n) {
        if (!ok || n > size - pos) {
            ok = false;
            pos = size;
        } else {
            pos += size_t(n);
        }
    }
};

struct Writer {
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v >> 8), U8(v); }
    void U32(uint32_t v) { U16(v >> 16), U16(v); }
    void Bytes(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void Put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
};

// Decodes the PackBits packets of one row, data[pos, end), into row (width
// bytes; what is not filled is left).
void DecodeRow(const uint8_t* data, size_t pos, size_t end, int width, uint8_t* row) {
    int x = 0;
    while (pos < end) {
        const int h = int(int8_t(data[pos++]));
        if (h < 0) {
            if (h == -128 || pos >= end) continue;
            const int n = 1 - h;
            const uint8_t v = data[pos++];
            for (int k = 0; k < n && x < width; ++k) row[x++] = v;
        } else {
            const size_t n = size_t(h) + 1;
            for (size_t k = 0; k < n && pos < end; ++k, ++pos)
                if (x < width) row[x++] = data[pos];
        }
    }
}

// Decodes PackBits rows (row table first) into out (width x height);
// reading stays inside data. False when the data is shorter than its table.
bool DecodeRows(const uint8_t* data, size_t size, int width, int height, uint8_t* out) {
    const size_t table = size_t(height) * 2;
    if (table > size) return false;
    size_t pos = table;
    for (int y = 0; y < height; ++y) {
        const size_t rowBytes = size_t(data[size_t(y) * 2]) << 8 | data[size_t(y) * 2 + 1];
        const size_t end = std::min(size, pos + rowBytes);
        DecodeRow(data, pos, end, width, out + size_t(y) * size_t(width));
        pos = end;
    }
    return true;
}

// The rows of one channel plane from the top, plain or PackBits (decoded
// into a row of its own as they are asked for).
struct PlaneRows {
    const std::vector<uint8_t>& b;
    int width, height;
    bool packed;
    size_t pos;
    std::vector<uint8_t> row;
    PlaneRows(const std::vector<uint8_t>& buffer, int w, int h, bool isPacked)
        : b(buffer), width(w), height(h), packed(isPacked), pos(size_t(h) * 2), row(size_t(w), 0) {}
    // Row y (asked for in order, each once); null for data that cannot hold it.
    const uint8_t* Row(int y) {
        if (!packed) {
            const size_t at = size_t(y) * size_t(width);
            return at + size_t(width) <= b.size() ? b.data() + at : nullptr;
        }
        if (size_t(height) * 2 > b.size()) return nullptr;
        const size_t end = std::min(b.size(), pos + (size_t(b[size_t(y) * 2]) << 8 | b[size_t(y) * 2 + 1]));
        std::fill(row.begin(), row.end(), uint8_t(0));
        DecodeRow(b.data(), pos, end, width, row.data());
        pos = end;
        return row.data();
    }
};

}  // namespace

QUIL_MEMBERS(psd_Layer)
QUIL_MEMBERS_END

void PackBitsRow(const uint8_t* row, int width, std::vector<uint8_t>& out) {
    int p = 0;
    while (p < width) {
        const uint8_t v = row[p];
        int j = p + 1;
        while (j - p < 126 && j < width && row[j] == v) ++j;
        if (j > p + 1) {
            out.push_back(uint8_t(257 - (j - p)));
            out.push_back(v);
        } else {
            j = p + 1;
            while (j - p < 127 && j < width && row[j] != row[j - 1]) ++j;
            out.push_back(uint8_t(j - p - 1));
            out.insert(out.end(), row + p, row + j);
        }
        p = j;
    }
}

void psd_Layer::Pack() {
    if (packed) return;
    const int w = std::max(0, Width()), h = std::max(0, Height());
    packedSizes.NValues = 0;
    for (size_t i = 0; i < channelBuffers.size() && i < 4; ++i) {
        std::vector<uint8_t>& b = channelBuffers[i];
        if (b.size() < size_t(w) * size_t(h)) b.resize(size_t(w) * size_t(h), 0);
        std::vector<uint8_t> out(size_t(h) * 2, 0);
        std::vector<uint8_t> row;
        for (int y = 0; y < h; ++y) {
            row.clear();
            PackBitsRow(b.data() + size_t(y) * size_t(w), w, row);
            out[size_t(y) * 2] = uint8_t(row.size() >> 8);
            out[size_t(y) * 2 + 1] = uint8_t(row.size());
            out.insert(out.end(), row.begin(), row.end());
        }
        b.swap(out);
        b.shrink_to_fit();
        packedSizes.Add(int(b.size()));
    }
    packed = true;
}

void psd_Layer::Unpack() {
    if (!packed) return;
    const int w = std::max(0, Width()), h = std::max(0, Height());
    for (std::vector<uint8_t>& b : channelBuffers) {
        std::vector<uint8_t> out(size_t(w) * size_t(h), 0);
        DecodeRows(b.data(), b.size(), w, h, out.data());
        b.swap(out);
    }
    packedSizes.NValues = 0;
    packed = false;
}

namespace {

// The whole file in memory; false when it cannot be read or is of a size
// that is refused (with a log line).
bool ReadWholeFile(const char* fileName, std::string& file) {
    const int fd = diskfile::OpenRead(fileName);
    if (fd < 0) return false;
    const int64_t size = diskfile::Size(fd);
    if (size <= 0 || size > (int64_t(1) << 31)) {
        diskfile::Close(fd);
        comms::LogMessage("PSD %s: refused a file of %lld bytes\n", fileName, (long long)size);
        return false;
    }
    file.resize(size_t(size));
    const int got = diskfile::Read(fd, file.data(), int(size));
    diskfile::Close(fd);
    return got == int(size);
}

// The file header up to the layer information's length, which goes to
// layerInfo: false for a file that is no PSD or is refused (logged). The
// document takes the channel count, depth and mode once the header is
// taken, and its size once the sections before the layers are passed.
bool ReadHeader(psd_Document& doc, Cursor& c, const char* fileName, uint32_t& layerInfo) {
    if (c.U32() != MakeFourCC("8BPS")) return false;
    c.Skip(8);  // version and reserved
    const int ch = c.U16();
    const int64_t h = c.U32(), w = c.U32();
    const int d = c.U16(), m = c.U16();
    if (!c.ok || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxTexels || ch <= 0 ||
        ch > kMaxChannels || (d != 8 && d != 16)) {
        comms::LogMessage("PSD %s: refused a header of %lldx%lld, %d channels of %d bits\n", fileName, (long long)w,
                          (long long)h, ch, d);
        return false;
    }
    // Every document ends with its merged picture of the whole canvas, so a
    // canvas that the file's bytes could not fill even packed is no picture.
    if (uint64_t(w) * uint64_t(h) > Fillable(c.size - c.pos, true)) {
        comms::LogMessage("PSD %s: a canvas of %lldx%lld cannot be filled by the file's %zu bytes; refused\n", fileName,
                          (long long)w, (long long)h, c.size);
        return false;
    }
    doc.channels = ch;
    doc.depth = d;
    doc.mode = m;
    c.Skip(c.U32());  // colour mode data
    c.Skip(c.U32());  // image resources
    c.U32();          // layer and mask information length
    layerInfo = c.U32();
    if (!c.ok) {
        comms::LogMessage("PSD %s: ends inside its header\n", fileName);
        return false;
    }
    doc.width = int(w);
    doc.height = int(h);
    return true;
}

// Raw planes of the merged picture, the first `kept` of them kept.
void ReadRawPlanes(Cursor& c, psd_Layer& layer, int channels, int kept, size_t planeBytes) {
    for (int i = 0; i < channels && c.ok; ++i) {
        if (!c.Has(planeBytes)) break;
        if (i < kept) std::memcpy(layer.channelBuffers[size_t(i)].data(), c.data + c.pos, planeBytes);
        c.Skip(planeBytes);
    }
}

// PackBits planes of the merged picture: the row table of every plane
// first, then the rows; the first `kept` planes kept.
void ReadPackedPlanes(Cursor& c, psd_Layer& layer, int channels, int kept, int width, int height, size_t table) {
    if (!c.Has(table)) return;
    const uint8_t* counts = c.data + c.pos;
    c.Skip(table);
    for (int i = 0; i < channels && c.ok; ++i) {
        for (int y = 0; y < height && c.ok; ++y) {
            const size_t at = (size_t(i) * size_t(height) + size_t(y)) * 2;
            const size_t n = size_t(counts[at]) << 8 | counts[at + 1];
            if (!c.Has(n)) {
                c.ok = false;
                break;
            }
            if (i < kept) {
                uint8_t rowTable[2] = {counts[at], counts[at + 1]};
                std::vector<uint8_t> one(rowTable, rowTable + 2);
                one.insert(one.end(), c.data + c.pos, c.data + c.pos + n);
                DecodeRows(one.data(), one.size(), width, 1,
                           layer.channelBuffers[size_t(i)].data() + size_t(y) * size_t(width));
            }
            c.Skip(n);
        }
    }
}

// A file without layer records: its merged picture becomes the one layer
// "Preview". A picture whose data cannot fill it is refused and leaves the
// document empty.
void ReadMergedPicture(psd_Document& doc, Cursor& c, const char* fileName) {
    const int width = doc.width, height = doc.height, channels = doc.channels;
    const size_t bytesPer = size_t(doc.depth / 8);
    c.Skip(4);
    uint32_t word = c.U16();
    while (c.ok && word == 0x3842) {
        c.Skip(6);
        c.Skip(c.U32());
        word = c.U16();
    }
    if (!c.ok || (word != 0 && word != 1)) return;
    auto* layer = new psd_Layer();
    layer->name.Set("Preview");
    layer->right = width;
    layer->bottom = height;
    layer->channelCount = channels;
    for (short id : {0, 1, 2}) layer->channelIds.Add(id);
    const size_t plane = size_t(width) * size_t(height);
    const int kept = std::min(channels, 4);
    // The data must be there before the planes are made: raw planes
    // whole, packed ones their row table and what their counts can fill.
    const size_t left = c.size - c.pos;
    const size_t table = size_t(channels) * size_t(height) * 2;
    const bool fits = word == 0 ? uint64_t(plane) * bytesPer * uint64_t(channels) <= left
                                : table <= left && uint64_t(plane) * bytesPer * uint64_t(channels) <=
                                                       Fillable(left - table, true);
    if (!fits) {
        comms::LogMessage("PSD %s: the picture's %d channels of %dx%d do not fit the %zu bytes left; refused\n",
                          fileName, channels, width, height, left);
        delete layer;
        doc.width = doc.height = 0;
        return;
    }
    layer->channelBuffers.assign(size_t(kept), std::vector<uint8_t>(plane * bytesPer, 0));
    if (word == 0)
        ReadRawPlanes(c, *layer, channels, kept, plane * bytesPer);
    else
        ReadPackedPlanes(c, *layer, channels, kept, width, height, table);
    doc.layers.Add(layer);
    doc.flattened = true;
    doc.complete = c.ok;
}

// A layer record's rectangle and channel count: a new layer, or null (the
// reading stops, logged) for a rectangle or channel count that cannot be.
psd_Layer* ReadLayerBounds(Cursor& c, const char* fileName, int i) {
    auto* layer = new psd_Layer();
    layer->top = int(int32_t(c.U32()));
    layer->left = int(int32_t(c.U32()));
    layer->bottom = int(int32_t(c.U32()));
    layer->right = int(int32_t(c.U32()));
    const int64_t lw = int64_t(layer->right) - layer->left, lh = int64_t(layer->bottom) - layer->top;
    if (lw < 0 || lh < 0 || lw > kMaxSide || lh > kMaxSide || lw * lh > kMaxTexels) {
        comms::LogMessage("PSD %s: layer %d has a rectangle that cannot be\n", fileName, i);
        delete layer;
        c.ok = false;
        return nullptr;
    }
    layer->channelCount = c.U16();
    if (layer->channelCount > kMaxChannels) {
        comms::LogMessage("PSD %s: layer %d has %d channels\n", fileName, i, layer->channelCount);
        delete layer;
        c.ok = false;
        return nullptr;
    }
    return layer;
}

// The rest of a layer record: channel ids with their data lengths, blend
// mode, opacity, flags and name; further information blocks are passed over.
void ReadLayerRecordRest(Cursor& c, psd_Layer& layer, std::vector<uint32_t>& lengths) {
    for (int k = 0; k < layer.channelCount; ++k) {
        const short id = short(int16_t(c.U16()));
        layer.channelIds.Add(id);
        lengths.push_back(c.U32());
    }
    c.U32();  // "8BIM"
    layer.blendMode = PsdBlendKeyToMode(c.U32());
    layer.opacity = uint8_t(c.U(1));
    c.U(1);
    const uint32_t flags = c.U(1);
    layer.locked = flags & 1;
    layer.hidden = (flags & 2) != 0;
    c.U(1);
    const uint32_t extra = c.U32();
    const size_t extraEnd = c.pos + std::min<size_t>(extra, c.size - c.pos);
    c.Skip(c.U32());  // layer mask data
    c.Skip(c.U32());  // blending ranges
    const int n = int(c.U(1));
    const size_t stored = size_t((n / 4) * 4 + 3);
    if (c.Has(stored)) {
        std::string name(reinterpret_cast<const char*>(c.data + c.pos), size_t(n));
        layer.name.Set(name.c_str());
    }
    c.Skip(stored);
    if (c.pos > extraEnd) c.ok = false;
    // Further information blocks: signature, key, length, data. Only the
    // section divider is taken: it marks a layer group's top record and its
    // end marker.
    while (c.ok && c.pos + 12 <= extraEnd) {
        c.U32();  // "8BIM" or "8B64"
        const uint32_t key = c.U32();
        const uint32_t length = c.U32();
        if (!c.ok || length > extraEnd - c.pos) break;
        if ((key == MakeFourCC("lsct") || key == MakeFourCC("lsdk")) && length >= 4) {
            const uint32_t type = c.U32();
            layer.section = type <= 3 ? int(type) : 0;
            c.Skip(length - 4);
        } else {
            c.Skip(length);
        }
    }
    if (c.ok && c.pos < extraEnd) c.pos = extraEnd;
}

// The layer records, each layer added with its channels' data lengths.
// False for more layers than are read (logged).
bool ReadLayerRecords(psd_Document& doc, Cursor& c, const char* fileName, std::vector<std::vector<uint32_t>>& lengths) {
    const int count = std::abs(int(int16_t(c.U16())));
    if (count > kMaxLayers) {
        comms::LogMessage("PSD %s: %d layers; at most %d are read\n", fileName, count, kMaxLayers);
        return false;
    }
    for (int i = 0; i < count && c.ok; ++i) {
        psd_Layer* layer = ReadLayerBounds(c, fileName, i);
        if (!layer) break;
        doc.layers.Add(layer);
        lengths.emplace_back();
        ReadLayerRecordRest(c, *layer, lengths.back());
    }
    return true;
}

// Channel k of layer i (of `length` stored bytes): its plane when it is
// one of the first four; the reading stops (c.ok false) at data that is not
// there or cannot fill its plane.
void ReadChannel(Cursor& c, const char* fileName, psd_Layer& layer, int i, int k, uint32_t length) {
    const int lw = layer.Width(), lh = layer.Height();
    const size_t plane = size_t(lw) * size_t(lh);
    const uint32_t compression = c.U16();
    const size_t n = length > 2 ? length - 2 : 0;
    if (!c.Has(n)) {
        c.ok = false;
        return;
    }
    // A plane is made only as large as its stored bytes can fill. A
    // mask channel has a rectangle of its own: one that does not fit
    // the layer's is passed over.
    const bool packed = compression != 0;
    const size_t rows = packed ? size_t(lh) * 2 : 0;
    const bool fills = plane == 0 || (n >= rows && uint64_t(plane) <= Fillable(n - rows, packed));
    const bool mask = k < layer.channelIds.NValues && layer.channelIds[k] < -1;
    if (k < 4 && !fills && !mask) {
        comms::LogMessage("PSD %s: layer %d channel %d of %dx%d holds only %zu bytes; refused\n", fileName, i, k, lw,
                          lh, n);
        c.ok = false;
        return;
    }
    if (k < 4 && fills) {
        std::vector<uint8_t> buffer(plane, 0);
        // A layer without area reads no pixels.
        if (plane > 0) {
            if (!packed) std::memcpy(buffer.data(), c.data + c.pos, std::min(plane, n));
            else DecodeRows(c.data + c.pos, n, lw, lh, buffer.data());
        }
        layer.channelBuffers.push_back(std::move(buffer));
    }
    c.Skip(n);
}

// Channel image data, layer by layer in record order.
void ReadChannelData(psd_Document& doc, Cursor& c, const char* fileName,
                     const std::vector<std::vector<uint32_t>>& lengths) {
    for (int i = 0; i < doc.layers.NValues && c.ok; ++i) {
        psd_Layer& layer = *doc.layers.Values[i];
        for (int k = 0; k < layer.channelCount && c.ok; ++k)
            ReadChannel(c, fileName, layer, i, k, lengths[size_t(i)][size_t(k)]);
    }
}

}  // namespace

void psd_Document::ReadPsd(const char* fileName) {
    width = 0;
    complete = flattened = false;
    layers.ResetMembers(&layers);
    std::string file;
    if (!ReadWholeFile(fileName, file)) return;
    Cursor c{reinterpret_cast<const uint8_t*>(file.data()), file.size()};
    uint32_t layerInfo = 0;
    if (!ReadHeader(*this, c, fileName, layerInfo)) return;
    if (layerInfo == 0) {
        ReadMergedPicture(*this, c, fileName);
        return;
    }
    std::vector<std::vector<uint32_t>> lengths;
    if (!ReadLayerRecords(*this, c, fileName, lengths)) return;
    ReadChannelData(*this, c, fileName, lengths);
    if (!c.ok) comms::LogMessage("PSD %s: ends inside its layers; the layers read so far are kept\n", fileName);
    complete = c.ok;
}

bool psd_Document::WritePsd(const char* fileName) {
    // Layer buffers hold a byte a texel, so the file is written with 8 bits.
    depth = 8;
    for (int i = 0; i < layers.NValues; ++i) layers.Values[i]->Pack();
    Writer w;
    w.U32(MakeFourCC("8BPS"));
    w.U16(1);
    for (int i = 0; i < 6; ++i) w.U8(0);
    w.U16(uint32_t(channels));
    w.U32(uint32_t(height));
    w.U32(uint32_t(width));
    w.U16(uint32_t(depth));
    w.U16(3);
    w.U32(0);
    w.U32(0);
    const size_t lengthsAt = w.bytes.size();
    w.U32(0);
    w.U32(0);
    const size_t start = w.bytes.size();
    w.U16(uint32_t(layers.NValues));
    for (int i = 0; i < layers.NValues; ++i) {
        psd_Layer& l = *layers.Values[i];
        w.U32(uint32_t(l.top));
        w.U32(uint32_t(l.left));
        w.U32(uint32_t(l.bottom));
        w.U32(uint32_t(l.right));
        w.U16(uint32_t(l.channelCount));
        for (int k = 0; k < l.channelCount; ++k) {
            w.U16(uint16_t(k < l.channelIds.NValues ? l.channelIds[k] : 0));
            const uint32_t size = k < l.packedSizes.NValues ? uint32_t(l.packedSizes[k]) : 0;
            w.U32(2 + size);
        }
        w.U32(MakeFourCC("8BIM"));
        w.U32(PsdModeToBlendKey(l.blendMode));
        w.U8(l.opacity);
        w.U8(0);
        w.U8((l.hidden ? 2u : 0u) + (l.locked ? 13u : 0u));
        w.U8(0);
        std::string name = l.name.c_str();
        if (name.size() > 255) name.resize(255);
        const size_t padded = (name.size() + 4) & ~size_t(3);
        w.U32(uint32_t(padded + 8 + (l.locked ? 16 : 0)));
        w.U32(0);
        w.U32(0);
        w.U8(uint32_t(name.size()));
        w.Bytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
        for (size_t k = name.size() + 1; k < padded; ++k) w.U8(0);
        if (l.locked) {
            w.U32(MakeFourCC("8BIM"));
            w.U32(MakeFourCC("lspf"));
            w.U32(4);
            w.U32(7);
        }
    }
    for (int i = 0; i < layers.NValues; ++i) {
        psd_Layer& l = *layers.Values[i];
        for (int k = 0; k < l.channelCount && k < int(l.channelBuffers.size()); ++k) {
            w.U16(1);
            w.Bytes(l.channelBuffers[size_t(k)].data(), l.channelBuffers[size_t(k)].size());
        }
    }
    w.U32(0);
    if ((w.bytes.size() - start) % 2) w.U8(0);
    const uint32_t L = uint32_t(w.bytes.size() - start);
    w.Put32(lengthsAt, L + 4);
    w.Put32(lengthsAt + 4, L);
    // The merged picture: what the layers show over white, for the readers
    // and thumbnails that take it alone. Channels beyond the colours are
    // opaque.
    w.U16(0);
    const size_t texels = size_t(width) * size_t(height);
    const size_t mergedAt = w.bytes.size();
    w.bytes.insert(w.bytes.end(), texels * size_t(channels), 255);
    if (channels >= 3) {
        uint8_t* planes = w.bytes.data() + mergedAt;
        if (mergedPicture.size() == texels) {
            // The blend modes of the layers are the program's own: only its
            // compositor knows what they show.
            for (size_t k = 0; k < texels; ++k) {
                const uint32_t p = mergedPicture[k];
                planes[k] = uint8_t(p >> 16);
                planes[texels + k] = uint8_t(p >> 8);
                planes[2 * texels + k] = uint8_t(p);
            }
        } else {
            Composite(planes, planes + texels, planes + 2 * texels);
        }
    }

    const std::string target = diskfile::DiskPath(fileName, true);
    diskfile::MakeParentFolders(target);
    std::string part;
    const int fd = tempfiles::CreateBeside(target, &part);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t at = 0; ok && at < w.bytes.size();) {
        const int n = int(std::min<size_t>(w.bytes.size() - at, 1 << 26));
        ok = diskfile::Write(fd, w.bytes.data() + at, n) == n;
        at += size_t(n);
    }
    ok = diskfile::Sync(fd) && ok;
    ok = diskfile::Close(fd) && ok;
    if (!ok) {
        diskfile::RemoveSource(part.c_str());
        return false;
    }
    return MoveFileOntoTarget(part.c_str(), fileName);
}

namespace {

// A layer over the whole document of count channels with the given ids;
// fill(c, buffer) writes the width x height bytes of channel c. Nothing is
// added when the memory cannot be had.
template <class Fill>
bool AddWholeLayer(psd_Document& doc, const char* name, int count, const short* ids, Fill fill) {
    if (doc.width <= 0 || doc.height <= 0) return false;
    auto* layer = new (std::nothrow) psd_Layer();
    if (!layer) return false;
    const size_t n = size_t(doc.width) * size_t(doc.height);
    try {
        layer->channelBuffers.assign(size_t(count), std::vector<uint8_t>(n));
    } catch (const std::bad_alloc&) {
        delete layer;
        return false;
    }
    for (int c = 0; c < count; ++c) {
        fill(c, layer->channelBuffers[size_t(c)].data());
        layer->channelIds.Add(ids[c]);
    }
    layer->channelCount = count;
    layer->right = doc.width;
    layer->bottom = doc.height;
    layer->name.Set(name ? name : "");
    layer->Pack();
    doc.layers.Add(layer);
    return true;
}

}  // namespace

bool psd_Document::AddLayerFromARGB(const uint32_t* pixels, const char* name) {
    if (!pixels) return false;
    const size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    static const short kIds[4] = {-1, 0, 1, 2};
    static const int kShifts[4] = {24, 16, 8, 0};
    return AddWholeLayer(*this, name, 4, kIds, [&](int c, uint8_t* b) {
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(pixels[i] >> kShifts[c]);
    });
}

bool psd_Document::AddLayerFromPixels(const uint8_t* pixels, int channelCount, const char* name) {
    if (!pixels || channelCount <= 0 || channelCount > 4) return false;
    const size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    short ids[4];
    for (int c = 0; c < channelCount; ++c) ids[c] = short(channelCount > 3 && c == channelCount - 1 ? -1 : c);
    return AddWholeLayer(*this, name, channelCount, ids, [&](int c, uint8_t* b) {
        for (size_t i = 0; i < n; ++i) b[i] = pixels[i * size_t(channelCount) + size_t(c)];
    });
}

namespace {

// Every texel of buffer k of an unpacked layer that lies inside the
// document: f(document index y x width + x, byte). The rectangle is clipped
// to the document.
template <class F>
void ForDocumentTexels(const psd_Layer& l, int k, int width, int height, F f) {
    const std::vector<uint8_t>& b = l.channelBuffers[size_t(k)];
    const int lw = l.Width();
    const int x0 = std::max(0, l.left), x1 = std::min(width, l.right);
    const int y0 = std::max(0, l.top), y1 = std::min(height, l.bottom);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = size_t(y - l.top) * size_t(lw) + size_t(x - l.left);
            if (at < b.size()) f(size_t(y) * size_t(width) + size_t(x), b[at]);
        }
}

}  // namespace

uint8_t* psd_Document::GetLayerPixels(int* channelCountOut, int index) {
    if (channelCountOut) *channelCountOut = 0;
    if (index < 0 || index >= layers.NValues || width <= 0 || height <= 0) return nullptr;
    psd_Layer& l = *layers.Values[index];
    const int nb = int(std::min<size_t>(l.channelBuffers.size(), 4));
    if (nb <= 0) return nullptr;
    auto* out = new (std::nothrow) uint8_t[size_t(width) * size_t(height) * size_t(nb)]();
    if (!out) return nullptr;
    const bool wasPacked = l.packed;
    l.Unpack();
    int place[4] = {0, 1, 2, 3};
    if (nb == 4)
        for (int k = 0; k < 4; ++k) {
            const int id = k < l.channelIds.NValues ? l.channelIds[k] : k;
            place[k] = id == 2 ? 0 : id == 1 ? 1 : id == 0 ? 2 : id == -1 ? 3 : k;
        }
    for (int k = 0; k < nb; ++k)
        ForDocumentTexels(l, k, width, height,
                          [&](size_t i, uint8_t v) { out[i * size_t(nb) + size_t(place[k])] = v; });
    if (wasPacked) l.Pack();
    if (channelCountOut) *channelCountOut = nb;
    return out;
}

uint8_t* psd_Document::FindLayerPixels(int* channelCountOut, const char* name) {
    if (channelCountOut) *channelCountOut = 0;
    for (int i = 0; i < layers.NValues; ++i)
        if (std::strcmp(layers.Values[i]->name.c_str(), name ? name : "") == 0) return GetLayerPixels(channelCountOut, i);
    return nullptr;
}

int psd_Document::GetChannelTexel(int index, int channel, int x, int y) {
    if (index < 0 || index >= layers.NValues) return 0;
    psd_Layer& l = *layers.Values[index];
    if (channel < 0 || channel >= int(l.channelBuffers.size()) || channel >= l.channelCount) return 0;
    l.Unpack();
    if (x < l.left || y < l.top || x >= l.right || y >= l.bottom) return 0;
    const std::vector<uint8_t>& b = l.channelBuffers[size_t(channel)];
    const size_t at = size_t(y - l.top) * size_t(l.Width()) + size_t(x - l.left);
    return at < b.size() ? b[at] : 0;
}

int psd_Document::SampleChannel(int index, int channel, float u, float v) {
    const float x = float(width) * u, y = float(height) * v;
    const int x0 = int(std::lround(double(x) - 0.49999999999)), y0 = int(std::lround(double(y) - 0.49999999999));
    const float fx = x - float(x0), fy = y - float(y0);
    // Past the document's last row or column its edge repeats, so that a
    // layer over the whole document does not fade out at its borders.
    const int xa = std::clamp(x0, 0, std::max(width - 1, 0)), xb = std::clamp(x0 + 1, 0, std::max(width - 1, 0));
    const int ya = std::clamp(y0, 0, std::max(height - 1, 0)), yb = std::clamp(y0 + 1, 0, std::max(height - 1, 0));
    const float t00 = float(GetChannelTexel(index, channel, xa, ya));
    const float t10 = float(GetChannelTexel(index, channel, xb, ya));
    const float t01 = float(GetChannelTexel(index, channel, xa, yb));
    const float t11 = float(GetChannelTexel(index, channel, xb, yb));
    return int(t00 + (t10 - t00) * fx + (t01 - t00) * fy + (t00 + t11 - t10 - t01) * fx * fy);
}

uint32_t* psd_Document::GetLayerARGB(int index, int outWidth, int outHeight) {
    if (index < 0 || index >= layers.NValues || outWidth <= 0 || outHeight <= 0) return nullptr;
    psd_Layer& l = *layers.Values[index];
    auto* out = new (std::nothrow) uint32_t[size_t(outWidth) * size_t(outHeight)]();
    if (!out) return nullptr;
    const int nb = int(l.channelBuffers.size());
    if (nb < 3) return out;
    const bool wasPacked = l.packed;
    l.Unpack();
    int shift[4] = {16, 8, 0, 24};  // three channels: red, green, blue in buffer order
    if (nb >= 4)
        for (int k = 0; k < 4; ++k) {
            const int id = k < l.channelIds.NValues ? l.channelIds[k] : k;
            shift[k] = id == -1 ? 24 : id == 0 ? 16 : id == 1 ? 8 : id == 2 ? 0 : (k == 3 ? 24 : 8 * (2 - k));
        }
    // A layer without transparency is opaque inside its rectangle only;
    // outside it, as for every layer, the document is transparent.
    const bool opaque = nb < 4;
    const int used = std::min(nb, 4);
    const int x0 = std::max(0, l.left), x1 = std::min(width, l.right);
    const int y0 = std::max(0, l.top), y1 = std::min(height, l.bottom);
    if (outWidth == width && outHeight == height) {
        if (opaque)
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) out[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u;
        for (int k = 0; k < used; ++k)
            ForDocumentTexels(l, k, width, height, [&](size_t i, uint8_t v) { out[i] |= uint32_t(v) << shift[k]; });
    } else {
        for (int y = 0; y < outHeight; ++y)
            for (int x = 0; x < outWidth; ++x) {
                const float u = float(x) / float(outWidth), v = float(y) / float(outHeight);
                const float dx = u * float(width), dy = v * float(height);
                const bool inside = dx >= float(x0) && dx < float(x1) && dy >= float(y0) && dy < float(y1);
                if (opaque && !inside) continue;
                uint32_t p = opaque ? 0xFF000000u : 0u;
                for (int k = 0; k < used; ++k)
                    p |= uint32_t(std::clamp(SampleChannel(index, k, u, v), 0, 255)) << shift[k];
                out[size_t(y) * size_t(outWidth) + size_t(x)] = p;
            }
    }
    if (wasPacked) l.Pack();
    return out;
}

std::vector<psd_Document::Look> psd_Document::LayerLooks() const {
    std::vector<Look> looks(size_t(std::max(layers.NValues, 0)));
    // From the top record down: a group's top record comes above its members
    // and its end marker below them.
    std::vector<Look> groups;
    for (int i = layers.NValues - 1; i >= 0; --i) {
        const psd_Layer& l = *layers.Values[i];
        const Look outer = groups.empty() ? Look{} : groups.back();
        Look& look = looks[size_t(i)];
        look.shown = outer.shown && !l.hidden;
        look.opacity = outer.opacity * float(l.opacity) / 255.0f;
        if (l.section == 1 || l.section == 2) {
            groups.push_back(look);
        } else if (l.section == 3) {
            if (!groups.empty()) groups.pop_back();
        }
        if (l.IsGroupRecord()) look.shown = false;
    }
    return looks;
}

bool psd_Document::Composite(uint8_t* red, uint8_t* green, uint8_t* blue) const {
    if (width <= 0 || height <= 0) return false;
    uint8_t* out[3] = {red, green, blue};
    const size_t n = size_t(width) * size_t(height);
    for (uint8_t* p : out) std::fill(p, p + n, uint8_t(255));
    const std::vector<Look> looks = LayerLooks();
    for (int i = 0; i < layers.NValues; ++i) {
        const psd_Layer& l = *layers.Values[i];
        const int op = int(std::lround(std::clamp(looks[size_t(i)].opacity, 0.0f, 1.0f) * 255.0f));
        const int nb = int(std::min<size_t>(l.channelBuffers.size(), 4));
        if (!looks[size_t(i)].shown || op == 0 || nb < 3) continue;
        const int lw = l.Width(), lh = l.Height();
        // The planes by what they hold: red, green, blue, transparency (a
        // layer of three channels is opaque inside its rectangle).
        std::vector<PlaneRows> rows;
        rows.reserve(4);
        int slotOf[4] = {-1, -1, -1, -1};
        for (int k = 0; k < nb; ++k) {
            const int id = nb < 4 ? k : (k < l.channelIds.NValues ? l.channelIds[k] : k);
            const int slot = id == -1 ? 3 : id >= 0 && id <= 2 ? id : -1;
            if (slot < 0 || slotOf[slot] >= 0) continue;
            slotOf[slot] = int(rows.size());
            rows.emplace_back(l.channelBuffers[size_t(k)], lw, lh, l.packed);
        }
        if (slotOf[0] < 0 || slotOf[1] < 0 || slotOf[2] < 0) continue;
        const int x0 = std::max(0, l.left), x1 = std::min(width, l.right);
        for (int ly = 0; ly < lh; ++ly) {
            const uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
            bool whole = true;
            for (int c = 0; c < 4; ++c)
                if (slotOf[c] >= 0) whole &= (p[c] = rows[size_t(slotOf[c])].Row(ly)) != nullptr;
            const int y = l.top + ly;
            if (!whole || y < 0 || y >= height) continue;
            const size_t base = size_t(y) * size_t(width);
            for (int x = x0; x < x1; ++x) {
                const size_t at = size_t(x - l.left);
                const int a = ((p[3] ? p[3][at] : 255) * op + 127) / 255;
                if (a == 0) continue;
                for (int c = 0; c < 3; ++c) {
                    uint8_t& under = out[c][base + size_t(x)];
                    under = a == 255 ? p[c][at] : uint8_t((under * (255 - a) + p[c][at] * a + 127) / 255);
                }
            }
        }
    }
    return true;
}

void psd_Document::BleedLayers(int passes) {
    if (layers.NValues == 0 || width <= 0 || height <= 0) return;
    const size_t W = size_t(width), H = size_t(height);
    psd_Layer& first = *layers.Values[0];
    // One bit per document position for the covered texels and one for the
    // queued ring; a document too large for them (or for the ring's 32-bit
    // positions) is left as it is.
    if (uint64_t(W) * uint64_t(H) > UINT32_MAX) return;
    app::BitMask covered, queued;
    covered.Init(width, height, 0);
    queued.Init(width, height, 0);
    if (covered.width == 0 || queued.width == 0) return;
    if (std::strcmp(first.name.c_str(), "Wireframe") != 0) {
        const bool wasPacked = first.packed;
        first.Unpack();
        for (size_t k = 0; k < first.channelBuffers.size(); ++k) {
            const int id = k < size_t(first.channelIds.NValues) ? first.channelIds[int(k)] : 0;
            if (uint16_t(id) <= 2) continue;
            const std::vector<uint8_t>& b = first.channelBuffers[k];
            for (int y = 0; y < first.Height(); ++y)
                for (int x = 0; x < first.Width(); ++x) {
                    const int dx = x + first.left, dy = y + first.top;
                    if (dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
                    if (b[size_t(y) * size_t(first.Width()) + size_t(x)]) covered.Set(int64_t(dy) * int64_t(W) + dx);
                }
        }
        if (wasPacked) first.Pack();
    } else {
        return;
    }
    std::vector<uint32_t> ring;
    for (size_t y = 1; y + 1 < H; ++y)
        for (size_t x = 1; x + 1 < W; ++x) {
            const int64_t i = int64_t(y * W + x);
            if (covered.Test(i)) continue;
            if (covered.Test(i - 1) || covered.Test(i + 1) || covered.Test(i - int64_t(W)) ||
                covered.Test(i + int64_t(W))) {
                ring.push_back(uint32_t(i));
                queued.Set(i);
            }
        }
    for (int i = 0; i < layers.NValues; ++i) layers.Values[i]->Unpack();
    for (int pass = 0; pass < passes && !ring.empty(); ++pass) {
        for (int li = 0; li < layers.NValues; ++li) {
            psd_Layer& l = *layers.Values[li];
            const int lw = l.Width(), lh = l.Height();
            for (std::vector<uint8_t>& b : l.channelBuffers) {
                for (uint32_t at : ring) {
                    const int x = int(at % W) - l.left, y = int(at / W) - l.top;
                    if (x < 0 || y < 0 || x >= lw || y >= lh) continue;
                    int k = 0, s = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            if (!dx && !dy) continue;
                            const int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= lw || ny >= lh) continue;
                            const int docX = nx + l.left, docY = ny + l.top;
                            if (docX < 0 || docY < 0 || docX >= width || docY >= height) continue;
                            if (!covered.Test(int64_t(docY) * int64_t(W) + docX)) continue;
                            ++k;
                            s += b[size_t(ny) * size_t(lw) + size_t(nx)];
                        }
                    if (k) b[size_t(y) * size_t(lw) + size_t(x)] = uint8_t(std::min(255, (s + k / 2) / k));
                }
            }
        }
        for (uint32_t at : ring) covered.Set(at);
        std::vector<uint32_t> next;
        for (uint32_t at : ring) {
            const size_t x = at % W, y = at / W;
            const size_t around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& p : around) {
                if (p[0] >= W || p[1] >= H) continue;  // wrapped below zero too
                const size_t i = p[1] * W + p[0];
                if (covered.Test(int64_t(i)) || queued.Test(int64_t(i))) continue;
                queued.Set(int64_t(i));
                next.push_back(uint32_t(i));
            }
        }
        if (next.size() > 25000000) break;
        ring.swap(next);
    }
    if (depth == 8)
        for (int i = 0; i < layers.NValues; ++i) layers.Values[i]->Pack();
}

}  // namespace io
