/*
 * Turns per-face texel data into a Ptex file and back. The writer encodes faces in memory as they
 * arrive and puts the whole file on disk in Close; the reader loads the whole file, checks section
 * sizes and face offsets once in FromBytes, and inflates a face from the kept bytes when GetData
 * asks for it. The sections follow each other as header, face table, constant table, level table,
 * level data and metadata. The encoding done in WriteFace, the code recorded in Close and the
 * decoding in GetData must agree. One level is written, and the first level is the one read.
 */
#include "platform/ptex/ptex_codec.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace ptex {
namespace {

// Stored low byte first, so the file begins with the letters P, t, e, x in that order.
constexpr uint32_t kMagic = 0x78657450;  // "Ptex"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kFaceInfoSize = 20;
constexpr uint32_t kLevelInfoSize = 16;
constexpr int kMaxChannels = 64;
// zlib never inflates more than about 1032 bytes per input byte.
constexpr uint64_t kMaxInflateRatio = 1032;

enum Encoding : uint32_t { kConstant = 0, kZipped = 1, kDiffZipped = 2, kTiled = 3 };
enum FaceFlags : uint8_t { kFlagConstant = 1, kFlagSubface = 8 };

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// Returns an empty vector on failure. Even empty input gives a few bytes of stream, so an empty
// result cannot be a success. compressBound sizes the buffer for the worst case, and it is cut to
// the real length afterwards.
std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
    uLongf bound = compressBound(uLong(size));
    std::vector<uint8_t> out(bound);
    if (compress2(out.data(), &bound, data, uLong(size), 1) != Z_OK) return {};
    out.resize(bound);
    return out;
}

// Exactly `expected` bytes or false.
bool Inflate(const uint8_t* data, uint64_t size, uint64_t expected, std::vector<uint8_t>& out) {
    // The claimed size is bounded before the buffer is allocated, so a damaged header cannot ask
    // for far more memory than its input could fill: 10 input bytes allow at most 10384.
    if (expected > size * kMaxInflateRatio + 64 || expected > (uint64_t(1) << 32)) return false;
    // Every byte is written by a good inflate: the buffer is not cleared first.
    out.resize(size_t(expected));
    // Nothing is expected, so the stream is not looked at; this lets a file without metadata or
    // faces load.
    if (expected == 0) return true;
    uLongf got = uLongf(expected);
    if (uncompress(out.data(), &got, data, uLong(size)) != Z_OK || got != expected) return false;
    return true;
}

// Channels split into planes (all of channel 0 first), for better zlib runs.
// Each copy is of a fixed size, so that it compiles to one move.
template <int Bytes>
void DeinterleaveOf(const uint8_t* src, int pixels, int channels, uint8_t* dst) {
    for (int c = 0; c < channels; ++c)
        for (int p = 0; p < pixels; ++p)
            std::memcpy(dst + (size_t(c) * pixels + p) * Bytes, src + (size_t(p) * channels + c) * Bytes, Bytes);
}
// Two pixels of three channels, R0 G0 B0 R1 G1 B1, become R0 R1 G0 G1 B0 B1.
void Deinterleave(const uint8_t* src, int pixels, int channels, int bytes, uint8_t* dst) {
    if (bytes == 1) return DeinterleaveOf<1>(src, pixels, channels, dst);
    if (bytes == 2) return DeinterleaveOf<2>(src, pixels, channels, dst);
    if (bytes == 4) return DeinterleaveOf<4>(src, pixels, channels, dst);
    for (int c = 0; c < channels; ++c)
        for (int p = 0; p < pixels; ++p)
            std::memcpy(dst + (size_t(c) * pixels + p) * bytes, src + (size_t(p) * channels + c) * bytes, size_t(bytes));
}
template <int Bytes>
void InterleaveOf(const uint8_t* src, int u, int v, int channels, uint8_t* dst, size_t rowStride) {
    const int pixels = u * v;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < v; ++y) {
            uint8_t* row = dst + rowStride * size_t(y);
            const uint8_t* from = src + (size_t(c) * pixels + size_t(y) * u) * Bytes;
            for (int x = 0; x < u; ++x) std::memcpy(row + (size_t(x) * channels + c) * Bytes, from + size_t(x) * Bytes, Bytes);
        }
}
// Undoes Deinterleave and writes straight into the caller's rows; bytes between the end of a row
// and rowStride are left untouched.
void Interleave(const uint8_t* src, int u, int v, int channels, int bytes, uint8_t* dst, size_t rowStride) {
    if (bytes == 1) return InterleaveOf<1>(src, u, v, channels, dst, rowStride);
    if (bytes == 2) return InterleaveOf<2>(src, u, v, channels, dst, rowStride);
    if (bytes == 4) return InterleaveOf<4>(src, u, v, channels, dst, rowStride);
    const int pixels = u * v;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < v; ++y) {
            uint8_t* row = dst + rowStride * size_t(y);
            for (int x = 0; x < u; ++x)
                std::memcpy(row + (size_t(x) * channels + c) * bytes,
                            src + (size_t(c) * pixels + size_t(y) * u + x) * bytes, size_t(bytes));
        }
}

// Replaces each value by its difference from the one before, modulo its width, in place: bytes 10,
// 12, 11 become 10, 2, 255. The run crosses from one plane into the next without a reset, and the
// decoder must do the same.
void EncodeDifference(uint8_t* data, size_t size, int bytes) {
    if (bytes == 1) {
        uint8_t prev = 0;
        for (size_t i = 0; i < size; ++i) {
            const uint8_t v = data[i];
            data[i] = uint8_t(v - prev);
            prev = v;
        }
    } else {
        uint16_t prev = 0;
        for (size_t i = 0; i + 1 < size; i += 2) {
            const uint16_t v = Get16(data + i);
            const uint16_t d = uint16_t(v - prev);
            data[i] = uint8_t(d), data[i + 1] = uint8_t(d >> 8);
            prev = v;
        }
    }
}
// Running sum that wraps the same way: 10, 2, 255 gives back 10, 12, 11.
void DecodeDifference(uint8_t* data, size_t size, int bytes) {
    if (bytes == 1) {
        uint8_t prev = 0;
        for (size_t i = 0; i < size; ++i) prev = data[i] = uint8_t(data[i] + prev);
    } else {
        uint16_t prev = 0;
        for (size_t i = 0; i + 1 < size; i += 2) {
            prev = uint16_t(Get16(data + i) + prev);
            data[i] = uint8_t(prev), data[i + 1] = uint8_t(prev >> 8);
        }
    }
}

}  // namespace

// Answers 0 for an unknown type, which Writer::Open and FromBytes use to refuse it.
int DataSize(uint32_t dataType) {
    static const int sizes[] = {1, 2, 2, 4};
    return dataType < 4 ? sizes[dataType] : 0;
}

// ---- writer

std::unique_ptr<Writer> Writer::Open(const std::string& path, MeshType mesh, DataType type, int channels,
                                     int alphaChannel, int faces, std::string& error) {
    if (DataSize(type) == 0 || channels < 1 || channels > kMaxChannels || faces < 0 || alphaChannel >= channels ||
        mesh > kQuadMesh) {
        error = "Ptex writer: bad layout for " + path;
        return nullptr;
    }
    // The file is made at once so that an unwritable place shows up now.
    FILE* probe = std::fopen(path.c_str(), "wb");
    if (!probe) {
        error = "Ptex writer: cannot create " + path;
        return nullptr;
    }
    // An existing file at this path is already emptied at this point; its new contents come in
    // Close.
    std::fclose(probe);
    std::unique_ptr<Writer> w(new Writer());
    w->path_ = path;
    w->mesh_ = mesh;
    w->type_ = type;
    w->channels_ = channels;
    w->alpha_ = alphaChannel < 0 ? -1 : alphaChannel;
    w->faces_.resize(size_t(faces));
    return w;
}

// Does not call Close: without that call the file stays as empty as Open made it.
Writer::~Writer() = default;

// Encodes the face now and keeps the result until Close, so the caller may reuse the buffer on
// return. Writing the same face again replaces the earlier data.
bool Writer::WriteFace(int face, const FaceInfo& info, const void* data, int stride) {
    if (closed_ || face < 0 || face >= int(faces_.size()) || !data) return false;
    if (info.ulog2 < 0 || info.vlog2 < 0 || info.ulog2 > kMaxLog2 || info.vlog2 > kMaxLog2) return false;
    Face& f = faces_[size_t(face)];
    f.info = info;
    const int bytes = DataSize(type_);
    const int pixel = bytes * channels_;
    const int u = info.UWidth(), v = info.VHeight();
    const size_t row = size_t(u) * pixel;
    const size_t rowStride = stride > 0 ? size_t(stride) : row;
    const auto* src = static_cast<const uint8_t*>(data);

    // Packed copy, then the constant test.
    std::vector<uint8_t> packed(row * size_t(v));
    for (int y = 0; y < v; ++y) std::memcpy(packed.data() + row * size_t(y), src + rowStride * size_t(y), row);
    bool constant = true;
    // Compares with the first pixel and stops at the first difference. A 1 by 1 face never enters
    // the loop and counts as constant.
    for (size_t i = size_t(pixel); i < packed.size() && constant; i += size_t(pixel))
        constant = std::memcmp(packed.data(), packed.data() + i, size_t(pixel)) == 0;
    f.constant = constant;
    // For a face that is not constant this is a starting value: the loop below overwrites it with
    // the mean for kUInt8, kUInt16 and kFloat, and other types keep the first pixel.
    f.constValue.assign(packed.begin(), packed.begin() + pixel);
    if (constant) {
        // A constant face is stored as one raw pixel, not compressed; the reader insists on that
        // exact size.
        f.block = f.constValue;
    } else {
        // The face's average goes into the constant table.
        const int pixels = u * v;
        for (int c = 0; c < channels_; ++c) {
            uint8_t* out = f.constValue.data() + size_t(c) * bytes;
            if (type_ == kUInt8 || type_ == kUInt16) {
                uint64_t sum = 0;
                for (int p = 0; p < pixels; ++p) {
                    const uint8_t* s = packed.data() + size_t(p) * pixel + size_t(c) * bytes;
                    sum += bytes == 1 ? *s : Get16(s);
                }
                // Half the count is added to round to nearest: values 1, 1, 2, 2 sum to 6, and (6
                // + 2) / 4 gives 2.
                const uint64_t mean = (sum + uint64_t(pixels) / 2) / uint64_t(pixels);
                out[0] = uint8_t(mean);
                if (bytes == 2) out[1] = uint8_t(mean >> 8);
            } else if (type_ == kFloat) {
                double sum = 0;
                for (int p = 0; p < pixels; ++p) {
                    float value;
                    std::memcpy(&value, packed.data() + size_t(p) * pixel + size_t(c) * bytes, 4);
                    sum += value;
                }
                const float mean = float(sum / pixels);
                std::memcpy(out, &mean, 4);
            }
        }
        std::vector<uint8_t> planes(packed.size());
        Deinterleave(packed.data(), pixels, channels_, bytes, planes.data());
        // Differences are taken on the planes, where neighbours are mostly the same channel of
        // adjacent pixels and so tend to differ little. This type test has to match the encoding
        // chosen in Close and the one undone in GetData.
        if (type_ == kUInt8 || type_ == kUInt16) EncodeDifference(planes.data(), planes.size(), bytes);
        f.block = Deflate(planes.data(), planes.size());
        if (f.block.empty()) return false;
    }
    f.written = true;
    return true;
}

void Writer::AddMeta(const char* key, MetaType type, const void* data, uint32_t bytes) {
    const size_t len = std::strlen(key);
    // The length byte counts the closing zero, so 254 characters is the longest key that fits in
    // it. Keys outside the range are dropped silently.
    if (len == 0 || len > 254 || closed_) return;
    // Key "uv" with two floats gives 3, u, v, 0, the type, the number 8 in four bytes, then 8
    // bytes of data.
    meta_.push_back(uint8_t(len + 1));
    meta_.insert(meta_.end(), key, key + len + 1);
    meta_.push_back(type);
    Put32(meta_, bytes);
    const auto* p = static_cast<const uint8_t*>(data);
    meta_.insert(meta_.end(), p, p + bytes);
}

void Writer::WriteMeta(const char* key, const int32_t* values, int count) {
    if (count < 0 || (count > 0 && !values)) return;
    AddMeta(key, kMetaInt32, values, uint32_t(count) * 4u);
}

void Writer::WriteMeta(const char* key, const float* values, int count) {
    if (count < 0 || (count > 0 && !values)) return;
    AddMeta(key, kMetaFloat, values, uint32_t(count) * 4u);
}

bool Writer::Close(std::string& error) {
    if (closed_) return true;
    closed_ = true;
    const int bytes = DataSize(type_);
    const int pixel = bytes * channels_;
    const uint32_t nfaces = uint32_t(faces_.size());

    std::vector<uint8_t> infos, consts, levelHeader;
    infos.reserve(size_t(nfaces) * kFaceInfoSize);
    consts.reserve(size_t(nfaces) * pixel);
    uint64_t blocks = 0;
    for (Face& f : faces_) {
        if (!f.written) {
            // A face never written is stored as a constant zero.
            f.info = FaceInfo{};
            f.constant = true;
            f.constValue.assign(size_t(pixel), 0);
            f.block = f.constValue;
        }
        infos.push_back(uint8_t(f.info.ulog2));
        infos.push_back(uint8_t(f.info.vlog2));
        uint8_t edges = 0;
        // Four edge numbers of two bits share a byte, the first in the lowest bits: 2, 3, 0, 1
        // pack to 2 + 12 + 0 + 64 = 78.
        for (int e = 0; e < 4; ++e) edges |= uint8_t((f.info.adjEdges[e] & 3) << (2 * e));
        infos.push_back(edges);
        infos.push_back(uint8_t((f.constant ? kFlagConstant : 0) | (f.info.subface ? kFlagSubface : 0)));
        // A missing neighbour, -1, goes out as 0xFFFFFFFF and comes back negative in the reader.
        for (int e = 0; e < 4; ++e) Put32(infos, uint32_t(f.info.adjFaces[e]));
        consts.insert(consts.end(), f.constValue.begin(), f.constValue.end());
        const uint32_t encoding = f.constant ? kConstant : (bytes == 1 || type_ == kUInt16 ? kDiffZipped : kZipped);
        // The low 30 bits hold the block's size and the top two its encoding: a kDiffZipped block
        // of 1000 bytes gives 0x800003E8.
        Put32(levelHeader, uint32_t(f.block.size()) | encoding << 30);
        blocks += f.block.size();
    }
    const std::vector<uint8_t> zInfos = Deflate(infos.data(), infos.size());
    const std::vector<uint8_t> zConsts = Deflate(consts.data(), consts.size());
    const std::vector<uint8_t> zLevel = Deflate(levelHeader.data(), levelHeader.size());
    const std::vector<uint8_t> zMeta = Deflate(meta_.data(), meta_.size());
    const uint64_t levelData = zLevel.size() + blocks;

    // Holds two pieces that end up apart in the file: 64 bytes of file header, then the 16 bytes
    // of level table, beginning at the second levelData. The order and widths must match the
    // offsets read in FromBytes.
    std::vector<uint8_t> head;
    Put32(head, kMagic);
    Put32(head, kVersion);
    Put32(head, mesh_);
    Put32(head, type_);
    Put32(head, uint32_t(alpha_));
    Put16(head, uint16_t(channels_));
    Put16(head, 1);  // levels
    Put32(head, nfaces);
    Put32(head, 0);  // no extended header
    Put32(head, uint32_t(zInfos.size()));
    Put32(head, uint32_t(zConsts.size()));
    Put32(head, kLevelInfoSize);
    Put32(head, 0);  // minor version
    Put64(head, levelData);
    Put32(head, uint32_t(zMeta.size()));
    Put32(head, uint32_t(meta_.size()));
    Put64(head, levelData);
    Put32(head, uint32_t(zLevel.size()));
    Put32(head, nfaces);

    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "Ptex writer: cannot write " + path_;
        return false;
    }
    auto put = [&](const std::vector<uint8_t>& v) { out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size())); };
    out.write(reinterpret_cast<const char*>(head.data()), kHeaderSize);
    put(zInfos);
    put(zConsts);
    out.write(reinterpret_cast<const char*>(head.data() + kHeaderSize), kLevelInfoSize);
    put(zLevel);
    // Blocks go out in face order without stored offsets; the reader finds them by adding up the
    // sizes in the level header.
    for (const Face& f : faces_) put(f.block);
    put(zMeta);
    out.close();
    // Tested after close, since buffered bytes may fail to reach the disk only when they are
    // flushed.
    if (!out) {
        error = "Ptex writer: writing " + path_ + " failed";
        return false;
    }
    return true;
}

// ---- reader

std::unique_ptr<Texture> Texture::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    // The stream was opened at its end, so the position is the file size; a failed query gives -1
    // and is refused by the next test.
    const std::streamoff size = in.tellg();
    if (size < std::streamoff(kHeaderSize)) {
        error = path + " is too short for a Ptex file";
        return nullptr;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + path;
        return nullptr;
    }
    std::unique_ptr<Texture> t = FromBytes(std::move(bytes), error);
    if (!t) error = path + ": " + error;
    return t;
}

// Checks the tables before handing out a texture, so that GetData can use face offsets without
// testing them again. A compressed face block is first inflated in GetData, so damage inside it
// shows up there.
std::unique_ptr<Texture> Texture::FromBytes(std::vector<uint8_t> bytes, std::string& error) {
    const uint64_t fileSize = bytes.size();
    auto fail = [&](const char* why) {
        error = why;
        return nullptr;
    };
    if (fileSize < kHeaderSize) return fail("too short for a Ptex file");
    const uint8_t* h = bytes.data();
    if (Get32(h) != kMagic) return fail("not a Ptex file");
    if (Get32(h + 4) != kVersion) return fail("unsupported Ptex version");
    std::unique_ptr<Texture> t(new Texture());
    t->mesh_ = Get32(h + 8);
    t->type_ = Get32(h + 12);
    const int32_t alpha = int32_t(Get32(h + 16));
    const int channels = Get16(h + 20);
    const int levels = Get16(h + 22);
    const uint32_t nfaces = Get32(h + 24);
    const uint64_t extSize = Get32(h + 28);
    const uint64_t infoZip = Get32(h + 32);
    const uint64_t constZip = Get32(h + 36);
    const uint64_t levelInfoSize = Get32(h + 40);
    const uint64_t levelDataSize = Get64(h + 48);
    const uint64_t metaZip = Get32(h + 56);
    const uint64_t metaMem = Get32(h + 60);
    if (t->mesh_ > kQuadMesh) return fail("unknown Ptex mesh type");
    if (DataSize(t->type_) == 0) return fail("unknown Ptex data type");
    if (channels < 1 || channels > kMaxChannels) return fail("bad Ptex channel count");
    if (levels < 1 || levelInfoSize < uint64_t(levels) * kLevelInfoSize) return fail("bad Ptex level table");
    t->channels_ = channels;
    t->alpha_ = alpha >= 0 && alpha < channels ? alpha : -1;
    const int pixel = t->PixelSize();

    // Every section inside the file.
    uint64_t pos = kHeaderSize + extSize;
    const uint64_t infoAt = pos;
    pos += infoZip;
    const uint64_t constAt = pos;
    pos += constZip;
    const uint64_t levelInfoAt = pos;
    pos += levelInfoSize;
    const uint64_t levelAt = pos;
    // levelDataSize is a full 64-bit field and could wrap if added to pos, so it is compared by
    // subtraction: with 1000 bytes in the file and 300 of level data, pos may be at most 700.
    if (levelDataSize > fileSize || pos > fileSize - levelDataSize) return fail("Ptex file is truncated");
    pos += levelDataSize;
    const uint64_t metaAt = pos;
    if (metaZip > fileSize || pos > fileSize - metaZip) return fail("Ptex file is truncated");
    if (uint64_t(nfaces) * kFaceInfoSize > infoZip * kMaxInflateRatio + 64) return fail("bad Ptex face count");

    std::vector<uint8_t> infos;
    if (!Inflate(h + infoAt, infoZip, uint64_t(nfaces) * kFaceInfoSize, infos)) return fail("damaged Ptex face table");
    if (!Inflate(h + constAt, constZip, uint64_t(nfaces) * pixel, t->constData_))
        return fail("damaged Ptex constant table");
    const uint8_t* li = h + levelInfoAt;
    const uint64_t level0Size = Get64(li);
    const uint64_t level0Head = Get32(li + 8);
    if (Get32(li + 12) != nfaces) return fail("bad Ptex level face count");
    if (level0Size > levelDataSize || level0Head > level0Size) return fail("bad Ptex level size");
    std::vector<uint8_t> headers;
    if (!Inflate(h + levelAt, level0Head, uint64_t(nfaces) * 4, headers)) return fail("damaged Ptex level header");

    t->faces_.resize(nfaces);
    uint64_t blockAt = levelAt + level0Head;
    const uint64_t levelEnd = levelAt + level0Size;
    for (uint32_t i = 0; i < nfaces; ++i) {
        Face& f = t->faces_[i];
        const uint8_t* r = infos.data() + size_t(i) * kFaceInfoSize;
        f.info.ulog2 = int8_t(r[0]);
        f.info.vlog2 = int8_t(r[1]);
        if (f.info.ulog2 < 0 || f.info.vlog2 < 0 || f.info.ulog2 > kMaxLog2 || f.info.vlog2 > kMaxLog2)
            return fail("bad Ptex face resolution");
        for (int e = 0; e < 4; ++e) {
            f.info.adjEdges[e] = uint8_t((r[2] >> (2 * e)) & 3);
            const int32_t adj = int32_t(Get32(r + 4 + 4 * e));
            // An index outside the face table becomes -1, so callers see either a face of this
            // file or none.
            f.info.adjFaces[e] = adj >= 0 && uint32_t(adj) < nfaces ? adj : -1;
        }
        f.info.subface = (r[3] & kFlagSubface) != 0;
        const uint32_t word = Get32(headers.data() + size_t(i) * 4);
        f.encoding = word >> 30;
        f.size = word & 0x3FFFFFFFu;
        f.offset = blockAt;
        // blockAt never passes levelEnd, so the subtraction cannot wrap.
        if (f.size > levelEnd - blockAt) return fail("Ptex face data runs past its level");
        // GetData copies one pixel from a constant block without asking its size, which relies on
        // this test.
        if (f.encoding == kConstant && f.size != uint32_t(pixel)) return fail("bad Ptex constant face");
        blockAt += f.size;
    }

    // Meta data: key length with its zero, key, type, byte count, data.
    std::vector<uint8_t> meta;
    if (!Inflate(h + metaAt, metaZip, metaMem, meta)) return fail("damaged Ptex meta data");
    for (size_t p = 0; p < meta.size();) {
        const size_t keyLen = meta[p];
        // The smallest record is one length byte, the key, one type byte and four count bytes:
        // with a length of 3 at least 9 bytes must remain.
        if (keyLen == 0 || meta.size() - p < 1 + keyLen + 5) return fail("damaged Ptex meta data");
        const char* key = reinterpret_cast<const char*>(meta.data() + p + 1);
        if (key[keyLen - 1] != 0) return fail("damaged Ptex meta data");
        Meta m;
        m.key.assign(key, keyLen - 1);
        m.type = meta[p + 1 + keyLen];
        const uint64_t dataSize = Get32(meta.data() + p + 2 + keyLen);
        const size_t dataAt = p + 6 + keyLen;
        if (dataSize > meta.size() - dataAt) return fail("damaged Ptex meta data");
        m.data.assign(meta.begin() + long(dataAt), meta.begin() + long(dataAt + dataSize));
        t->meta_.push_back(std::move(m));
        p = dataAt + size_t(dataSize);
    }
    // Moved last, because h points into the buffer until here; faces hold offsets, not pointers,
    // so they stay valid.
    t->bytes_ = std::move(bytes);
    return t;
}

const FaceInfo& Texture::GetFaceInfo(int face) const {
    static const FaceInfo none;
    return face >= 0 && face < NumFaces() ? faces_[size_t(face)].info : none;
}

// The buffer must hold the face's rows at rowStride bytes apart; a stride of 0 or less means rows
// without gaps.
bool Texture::GetData(int face, void* buffer, int stride) const {
    if (face < 0 || face >= NumFaces() || !buffer) return false;
    const Face& f = faces_[size_t(face)];
    const int bytes = DataSize(type_);
    const int pixel = PixelSize();
    const int u = f.info.UWidth(), v = f.info.VHeight();
    const size_t row = size_t(u) * pixel;
    const size_t rowStride = stride > 0 ? size_t(stride) : row;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint8_t* block = bytes_.data() + f.offset;
    if (f.encoding == kConstant) {
        for (int y = 0; y < v; ++y)
            for (int x = 0; x < u; ++x) std::memcpy(out + rowStride * size_t(y) + size_t(x) * pixel, block, size_t(pixel));
        return true;
    }
    if (f.encoding != kZipped && f.encoding != kDiffZipped) return false;  // tiled faces are not read
    // One work buffer per thread, kept from face to face unless it is large.
    static thread_local std::vector<uint8_t> planes;
    const bool good = Inflate(block, f.size, uint64_t(row) * v, planes);
    if (good) {
        // The reverse of WriteFace: sum the differences while the data is still in planes, then
        // interleave.
        if (f.encoding == kDiffZipped && (bytes == 1 || type_ == kUInt16))
            DecodeDifference(planes.data(), planes.size(), bytes);
        Interleave(planes.data(), u, v, channels_, bytes, out, rowStride);
    }
    // A resize would keep the memory, so swapping with an empty vector is what frees it. Above 16
    // MiB it is given back; a 1024 by 1024 face with four-byte pixels takes 4 MiB, which is within
    // the limit.
    if (planes.capacity() > (size_t(16) << 20)) std::vector<uint8_t>().swap(planes);
    return good;
}

const Texture::Meta* Texture::FindMeta(const char* key, uint8_t type) const {
    // The first entry with the key decides: if its type differs the answer is null, even when a
    // later entry would match.
    for (const Meta& m : meta_)
        if (m.key == key) return m.type == type ? &m : nullptr;
    return nullptr;
}

bool Texture::GetMeta(const char* key, std::vector<int32_t>& out) const {
    const Meta* m = FindMeta(key, kMetaInt32);
    if (!m) return false;
    // Whole values only: 10 bytes of data give 2 values and the last 2 bytes are left out.
    out.resize(m->data.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), m->data.data(), out.size() * 4);
    return true;
}

bool Texture::GetMeta(const char* key, std::vector<float>& out) const {
    const Meta* m = FindMeta(key, kMetaFloat);
    if (!m) return false;
    out.resize(m->data.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), m->data.data(), out.size() * 4);
    return true;
}

}  // namespace ptex
