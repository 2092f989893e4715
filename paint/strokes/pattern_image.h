#pragma once
// The in-memory picture behind pen patterns, material channels, masks and the
// texture slots of a volume's surface shading. The string value of the base
// is the picture's file name. The picture keeps its pixels in the paint
// system's byte order (blue, green, red, alpha), row 0 being the bottom row
// of the image file, with a few statistics the paint code uses as reference
// levels, a colour-corrected and a distorted copy made on request, and a
// texture for the renderer.

#include <cstdint>

#include "ClassEngine/members.h"

namespace comms {
class cImage;
}

namespace paint {

class DistortionGrid;

class PatternImage : public _str {
public:
    PatternImage();
    ~PatternImage() override;
    PatternImage(const PatternImage&) = delete;
    PatternImage& operator=(const PatternImage&) = delete;

    // Releases the pixel buffers (Width = Height = 0) and deletes the texture
    // when there is one. The name, the statistics, the correction settings
    // and Distortion stay.
    void Free();
    // Reads the picture from a file (grey only: into GreyPixels), rows
    // reversed; false, leaving the picture empty under the new name, when the
    // file cannot be read or the picture cannot be held.
    bool LoadFromFile(const char* fileName, bool greyOnly);
    // Fills the picture from an image of 4 bytes a pixel in the paint order;
    // the name decides whether it is opaque by type (".JPG", ".BMP"), as an
    // all-transparent picture is. False when its pixels cannot be held.
    bool CreateFromImage(const comms::cImage& image, bool greyOnly, const char* fileName);
    // Rebuilds CorrectedPixels from source (Pixels or DistortedPixels) with
    // the hue, saturation, value, levels and gamma settings, in row bands on
    // the worker threads; releases it while every setting is neutral. With
    // makeTexture, Texture becomes the corrected picture.
    void ApplyColorCorrection(const uint32_t* source, bool makeTexture);
    // Writes Pixels as an image file (nothing without Pixels).
    void SaveToFile(const char* fileName) const;
    // Copies this picture (size, settings, pixels) into target and writes it
    // under the first free name "<base>_NNN.<ext>" (NNN 001 to 1000) beside
    // this picture's file.
    void SaveAsNumberedCopy(PatternImage& target) const;
    // The colour of pixel (x, y), both taken modulo the size; (0, 0, 0, 0)
    // without colour pixels (paint/strokes/picture_sampling.cpp).
    void GetTexel(int x, int y, float out[4]) const;

    int Width = 0;
    int Height = 0;
    uint32_t* Pixels = nullptr;           // bytes blue, green, red, alpha; Width x Height
    uint32_t* DistortedPixels = nullptr;  // absent without a grid
    uint32_t* CorrectedPixels = nullptr;  // absent while every correction is neutral
    uint8_t* GreyPixels = nullptr;        // the picture of a grey-only load
    int Texture = -1;                     // renderer texture handle, -1 none
    float MeanColor[4] = {0, 0, 0, 0};
    float LowLevel[4] = {0, 0, 0, 0};
    float HighLevel[4] = {0, 0, 0, 0};
    int ChangeStamp = 0;  // random 0..32768 at construction
    float HueShift = 0;
    float Saturation = 1;
    float Value = 1;
    float Brightness = 0;
    float Contrast = 0;
    float Gamma = 1;
    // Not owned: whoever discards a picture with a grid takes the grid over
    // or deletes it first.
    DistortionGrid* Distortion = nullptr;
    // Non-zero, and different for every picture made during the run.
    const uint32_t Identity;
};

// The live picture with that identity, or null (main thread).
PatternImage* FindPatternImage(uint32_t identity);

// Exchanges rows i and height - 1 - i and the red and blue bytes of every
// pixel of a width x height buffer (applied twice it restores the buffer).
void FlipRowsSwapRedBlue(uint32_t* pixels, int width, int height);
// The first row of band `band` of `bands` over `height` rows.
inline int ColorCorrectionBandStart(int band, int bands, int height) {
    return int(int64_t(band) * height / bands);
}

// The pen pattern picture, loaded in the first frame.
extern PatternImage PenPatternPicture;

}  // namespace paint
