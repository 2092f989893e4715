#pragma once
// The engine's in-memory picture: 1D, 2D and 3D images and cube maps with an
// optional mip chain, in one of 29 texel formats. Rows are stored bottom row
// first; levels follow one another, a cube level holds six faces, a volume level
// its slices.

#include <cstdint>

namespace comms {

class cImage {
public:
    enum Format : int {
        None = 0,
        R8, Rg8, Rgb8, Rgba8,
        R16, Rg16, Rgb16, Rgba16,
        R16f, Rg16f, Rgb16f, Rgba16f,
        R32f, Rg32f, Rgb32f, Rgba32f,
        Rgbe8, Rgb565, Rgba4, Rgb10a2,
        Depth16, Depth24, Depth24Stencil8,
        Dxt1, Dxt3, Dxt5,
        Pvrtc4Rgb, Pvrtc4Rgba,
        FormatCount
    };

    enum Kind : int { KindNone = 0, Kind1D, Kind2D, Kind3D, KindCube };

    int width = 0;
    int height = 0;
    int depth = 0;  // 1 for 1D/2D, 2+ for a volume, 0 for a cube map
    int format = None;
    int mipCount = 0;
    uint8_t* data = nullptr;  // owned; new[]/delete[]

    cImage() = default;
    cImage(const cImage& other);
    cImage& operator=(const cImage& other);
    ~cImage();

    // Record management.
    void Create(int format, int width, int height, int depth, int mipCount);
    void CreateFromData(const void* data, int format, int width, int height, int depth, int mipCount);
    void Attach(uint8_t* data, int format, int width, int height, int depth, int mipCount);
    void Copy(const cImage& other);
    void Free();

    // Format table.
    static int GetChannelCount(int format);
    static int GetBytesPerTexel(int format);  // 0 for block and depth formats
    static bool IsCompressed(int format);     // block formats 24-28
    static const char* GetFormatName(int format);
    static const char* GetKindName(int kind);
    // Kind from height and depth: 1D when both are 1, 2D for depth 1 and a
    // taller image, 3D for depth 2 or more, Cube for depth 0, else None.
    int GetDimension() const { return GetKind(height, depth); }
    static int GetKind(int height, int depth) {
        if (depth == 1) return height == 1 ? Kind1D : (height > 1 ? Kind2D : KindNone);
        if (depth > 1) return Kind3D;
        return depth == 0 ? KindCube : KindNone;
    }

    // Sizes.
    static int64_t ComputeSize(int format, int width, int height, int depth, int levelCount);
    // True when a decoder may create an image of these dimensions: positive
    // width and height, depth 0 or above, 1 to a full chain of levels, a known
    // format and at most 2^31 bytes.
    static bool IsSizeAcceptable(int format, int width, int height, int depth, int levelCount);
    int64_t GetLevelsSize(int firstLevel, int levelCount, int format = 0) const;
    int64_t GetFaceSize(int level, int format = 0) const;
    int64_t GetPixelCount(int firstLevel, int levelCount) const;
    int GetFullMipCount() const;
    uint8_t* GetMipData(int level) const;

    // Pixel operations.
    bool ConvertTo(int format);
    bool GenerateMips(int maxLevels);
    void DropMips();
    bool CopyChannel(int from, int to);
    bool InvertChannel(int channel);
    bool SwapChannels(int a, int b);
    bool ToGrayscale();
    bool SelectChannels(uint8_t keepR, uint8_t keepG, uint8_t keepB, uint8_t keepA);
    bool Resize(int width, int height);
    bool ResizeToPowerOfTwo();
    bool FlipVertical();

    // Block compression.
    void Compress();
    void Decompress();

    // Height image to tangent-space normal map.
    bool HeightToNormalMap(int format, float scale, uint8_t keepAlpha);

private:
    bool IsCube() const { return depth == 0; }
    int FaceCount() const { return depth == 0 ? 6 : 1; }
    int LevelSlices(int level) const;
    void Replace(uint8_t* newData) {
        delete[] data;
        data = newData;
    }
};

// The sRGB transfer: a colour component as a person sees it (0..1) to linear
// light and back. Values beyond 0..1 keep their sign and grow as the curve
// does.
float SrgbToLinear(float v);
float LinearToSrgb(float v);

}  // namespace comms
