#pragma once
// The in-memory picture behind pen patterns, material channels, masks and the
// texture slots of a volume's surface shading. The string value of the base
// is the picture's file name. This is the record with its construction and
// release; loading, colour correction and distortion come with the pattern
// pictures' own work.

#include <cstdint>

#include "ClassEngine/members.h"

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
    // Reads the picture from a file (grey only: into GreyPixels); false,
    // leaving the picture empty, when the file cannot be read.
    bool LoadFromFile(const char* fileName, bool greyOnly);
    // The colour of pixel (x, y), both taken modulo the size; (0, 0, 0, 0)
    // without colour pixels (paint/picture_sampling.cpp).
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
};

}  // namespace paint
