#pragma once
// Material clips: the multi-channel pictures of the pattern pens. A clip is a
// grid of texels, each a colour with opacity, a relief height, a specular
// amount and an erase amount; a white clip without erasing is kept in a
// smaller lite form. Clips live on disk as ".mclp" files: the tag "MCLP"
// (full texels) or "MCLS" (lite texels) as a little-endian word, the two
// sides, then the raw texels, row 0 first.
//
// Sampling tiles the clip (bilinear, texel centres at whole coordinates) and
// reads reduced copies for higher levels. The samplers only read the clip,
// allocate nothing and take no lock; loading, clearing and importing run on
// the main thread while no pass samples the clip.

#include <cstdint>

#include "ClassEngine/members.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace paint {

struct ClipTexel {
    uint32_t Color;  // 0xAARRGGBB
    float Height;
    float Specular;
    float EraseMask;
};
static_assert(sizeof(ClipTexel) == 16);

struct ClipTexelLite {
    float Alpha;
    float Height;
    float Specular;
};
static_assert(sizeof(ClipTexelLite) == 12);

constexpr uint32_t kClipFullTag = uint32_t('M') << 24 | uint32_t('C') << 16 | uint32_t('L') << 8 | 'P';
constexpr uint32_t kClipLiteTag = uint32_t('M') << 24 | uint32_t('C') << 16 | uint32_t('L') << 8 | 'S';

class MaterialClip {
public:
    MaterialClip();
    ~MaterialClip();
    MaterialClip(const MaterialClip&) = delete;
    MaterialClip& operator=(const MaterialClip&) = delete;

    // Half size, quarter size, ... ; owned. Empty until BuildLevels.
    comms::cList<MaterialClip*> Levels;
    ClipTexel* Texels = nullptr;
    ClipTexelLite* LiteTexels = nullptr;
    int32_t SizeX = 0;
    int32_t SizeY = 0;
    _str FileName;    // the clip's own ".mclp" file
    _str SourceFile;  // the picture the clip was last converted from
    float ClipHeightScale = 2.0f;

    bool HasTexels() const { return Texels || LiteTexels; }
    // Texels and reduced copies released; names and height scale kept.
    void Clear();
    // Both texel arrays released; sizes, names and levels kept.
    void FreeTexels();
    // Zero-filled texels of the size, replacing what was held; false (and an
    // empty clip) when the size is not positive or too large to allocate.
    bool CreateFull(int sizeX, int sizeY);
    bool CreateLite(int sizeX, int sizeY);

    // Writes the clip file under a temporary name moved over path; once it
    // is in place, removes SourceFile (unless it names path). False when
    // nothing was written (no texels, or the write failed: the file error is
    // recorded and the old file stays).
    bool Save(const char* path);
    // Reads a clip file; a path without ".mclp" is converted by ImportFile.
    // A short, long, zero-sided or unknown file leaves the clip empty.
    void Load(const char* path);
    // Load(FileName) and BuildLevels when a named clip holds no texels.
    void EnsureLoaded();
    // The half-size copy (premultiplied mean over 2 x 2 blocks, 3 wide at an
    // odd side's end), owned by the caller; null when a half would be under 8.
    MaterialClip* MakeHalfSize() const;
    // Fills Levels once.
    void BuildLevels();
    // This clip's full texels from source at this size: bilinear when the
    // source is smaller on a side, else a box filter. An empty source changes
    // nothing.
    void ResampleFrom(const MaterialClip& source);

    // ---- sampling (u, v in clip units; 1 = the whole clip; tiling)
    // colour (blue, green, red, opacity) 0..1 and (Height, Specular,
    // EraseMask, 0); zeros without full texels.
    void SampleFull(float u, float v, float colour[4], float channels[4], int level) const;
    // (Alpha, Height, Specular); zeros without lite texels.
    void SampleLite(float u, float v, float out[3], int level) const;
    // Either form; a fractional level blends the two levels around it.
    void Sample(float u, float v, float colour[4], float channels[4], float level) const;
    float SampleHeightAt(float u, float v, int level) const;
    float SampleHeight(float u, float v, float level) const;
    // The full texels' height at this clip; 0 without full texels.
    float HeightAt(float u, float v) const;
    // The unit normal of the height field at (u, v); (0, 0, 1) when flat.
    comms::cVec3 HeightGradient(float u, float v) const;

    // ---- exchange with pictures, TIFF and PSD (clip_exchange.cpp)
    // ".mclp" is loaded; a TIFF or another picture converted (saved beside it
    // as ".mclp" unless noSave). False when the file cannot be read.
    bool ImportFile(const char* path, bool noSave);
    void ImportAndSave(const char* path);
    // 7 channels of 16 bits: colour, opacity, height, specular, erase.
    bool ExportTiff(const char* path);
    // Layers "EraseMask", "Specular", "HeightMap" and "Color".
    bool ExportPsd(const char* path);
    void ImportPsd(const char* path);
    // ClipHeightScale := 2 max |Height| (2 when all heights are 0).
    void ChooseHeightScale();

private:
    // The clip a level reads: this one, or Levels[min(n, count - 1)].
    const MaterialClip& LevelClip(int level) const;
    void FreeLevels();
};

}  // namespace paint
