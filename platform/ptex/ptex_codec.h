#pragma once
// Our Ptex codec: per-face textures of a quad (or triangle) mesh in one file,
// without UVs. Files hold the header, the face records, a constant value per
// face, one resolution level of face data in zlib blocks and the typed meta
// data, little-endian as the Ptex format lays them out. The writer keeps the
// compressed faces until Close; the reader checks every size and offset
// against the file before use and refuses a damaged file with a message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ptex {

enum MeshType : uint32_t { kTriangleMesh = 0, kQuadMesh = 1 };
enum DataType : uint32_t { kUInt8 = 0, kUInt16 = 1, kHalf = 2, kFloat = 3 };
enum MetaType : uint8_t { kMetaString = 0, kMetaInt8, kMetaInt16, kMetaInt32, kMetaFloat, kMetaDouble };

// Bytes per channel of a data type (0 for an unknown one).
int DataSize(uint32_t dataType);

// Largest log2 side a face may state; larger faces are refused.
constexpr int kMaxLog2 = 15;

struct FaceInfo {
    int8_t ulog2 = 0;
    int8_t vlog2 = 0;
    int32_t adjFaces[4] = {-1, -1, -1, -1};
    uint8_t adjEdges[4] = {0, 0, 0, 0};  // each 0..3
    bool subface = false;
    int UWidth() const { return 1 << ulog2; }
    int VHeight() const { return 1 << vlog2; }
};

class Writer {
public:
    // Null with a message when the file cannot be made or the layout is bad.
    static std::unique_ptr<Writer> Open(const std::string& path, MeshType mesh, DataType type, int channels,
                                        int alphaChannel, int faces, std::string& error);
    ~Writer();
    // Data: v rows of u pixels, channels interleaved; stride 0 means packed
    // rows. Calls for distinct face ids may run on several threads at once.
    bool WriteFace(int face, const FaceInfo& info, const void* data, int stride = 0);
    void WriteMeta(const char* key, const int32_t* values, int count);
    void WriteMeta(const char* key, const float* values, int count);
    // Writes the whole file; false with a message when it cannot.
    bool Close(std::string& error);

private:
    Writer() = default;
    struct Face {
        FaceInfo info;
        bool written = false;
        bool constant = false;
        std::vector<uint8_t> constValue;
        std::vector<uint8_t> block;  // compressed level data
    };
    void AddMeta(const char* key, MetaType type, const void* data, uint32_t bytes);
    std::string path_;
    MeshType mesh_ = kQuadMesh;
    DataType type_ = kUInt8;
    int channels_ = 0;
    int alpha_ = -1;
    std::vector<Face> faces_;
    std::vector<uint8_t> meta_;
    bool closed_ = false;
};

class Texture {
public:
    // Null with a message when the file is missing, not a Ptex file or damaged.
    static std::unique_ptr<Texture> Open(const std::string& path, std::string& error);
    // The same from bytes in memory.
    static std::unique_ptr<Texture> FromBytes(std::vector<uint8_t> bytes, std::string& error);

    int NumFaces() const { return int(faces_.size()); }
    int NumChannels() const { return channels_; }
    uint32_t GetDataType() const { return type_; }
    int AlphaChannel() const { return alpha_; }
    uint32_t GetMeshType() const { return mesh_; }
    int PixelSize() const { return DataSize(type_) * channels_; }
    const FaceInfo& GetFaceInfo(int face) const;
    // The face's pixels (v rows of u pixels, channels interleaved) into the
    // buffer; false, leaving it alone, for a bad id or a damaged block.
    // Safe from several threads at once.
    bool GetData(int face, void* buffer, int stride = 0) const;
    // Meta data by key; false when missing or of another type.
    bool GetMeta(const char* key, std::vector<int32_t>& out) const;
    bool GetMeta(const char* key, std::vector<float>& out) const;

private:
    Texture() = default;
    struct Face {
        FaceInfo info;
        uint32_t encoding = 0;
        uint64_t offset = 0;
        uint32_t size = 0;
    };
    struct Meta {
        std::string key;
        uint8_t type;
        std::vector<uint8_t> data;
    };
    const Meta* FindMeta(const char* key, uint8_t type) const;
    std::vector<uint8_t> bytes_;
    uint32_t type_ = 0;
    uint32_t mesh_ = 0;
    int channels_ = 0;
    int alpha_ = -1;
    std::vector<Face> faces_;
    std::vector<uint8_t> constData_;
    std::vector<Meta> meta_;
};

}  // namespace ptex
