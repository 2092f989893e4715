#pragma once
// The six colour adjustments of a layer. Each changes the blue, green and red
// of a colour (never its top byte: specular in face data, opacity in texel
// data), keeps a frozen element's share of its old colour and limits the
// result to the byte range.
#include <cstdint>

#include "paint/layers/layer_ops.h"

namespace paint {

// Shared frame of the colour slots: the freeze weight, the class's formula
// on a copy, the blend back by the weight, the class's clamp.
class ColourLayerOp : public BasicLayerOp {
public:
    void AdjustFaceMicroVertex(PaintTarget& p) override;
    void AdjustTexel(TexelTarget& t) override;
    // The class's formula on c[0..2] (blue, green, red, 0..255), then its
    // clamp after the blend back.
    virtual void Formula(float c[4]) = 0;
    virtual void Clamp(float c[4]) = 0;
    // The colour after the adjustment of a packed value under freeze weight a.
    uint32_t AdjustColour(uint32_t colour, float a);
};

class CorrectBrightContrast : public ColourLayerOp {
    QUIL_REFLECTED(CorrectBrightContrast)
public:
    CorrectBrightContrast() { RegisterMembers(); }
    float Brightness = 0, Contrast = 0;
    const char* GetNameKey() override { return "BC_LAYER"; }
    const char* GetHintKey() override { return "BC_LAYER_HINT"; }
    void Formula(float c[4]) override;
    void Clamp(float c[4]) override;
};

class CorrectCMYK : public ColourLayerOp {
    QUIL_REFLECTED(CorrectCMYK)
public:
    CorrectCMYK() { RegisterMembers(); }
    float DeltaC = 100, DeltaM = 100, DeltaY = 100, DeltaK = 100;
    const char* GetNameKey() override { return "CMYK_LAYER"; }
    const char* GetHintKey() override { return "CMYK_LAYER_HINT"; }
    void Formula(float c[4]) override;
    void Clamp(float c[4]) override;
};

class CorrectRGB : public ColourLayerOp {
    QUIL_REFLECTED(CorrectRGB)
public:
    CorrectRGB() { RegisterMembers(); }
    float DeltaR = 100, DeltaG = 100, DeltaB = 100;
    const char* GetNameKey() override { return "RGB_LAYER"; }
    const char* GetHintKey() override { return "RGB_LAYER_HINT"; }
    void Formula(float c[4]) override;
    void Clamp(float c[4]) override;
};

class CorrectHSV : public ColourLayerOp {
    QUIL_REFLECTED(CorrectHSV)
public:
    CorrectHSV() { RegisterMembers(); }
    float DeltaH = 0, DeltaS = 100, DeltaV = 100;
    const char* GetNameKey() override { return "HSV_LAYER"; }
    const char* GetHintKey() override { return "HSV_LAYER_HINT"; }
    void Formula(float c[4]) override;
    void Clamp(float[4]) override {}
};

class CorrectGamma : public ColourLayerOp {
    QUIL_REFLECTED(CorrectGamma)
public:
    CorrectGamma() { RegisterMembers(); }
    float Gamma = 1;
    const char* GetNameKey() override { return "GAMMA_LAYER"; }
    const char* GetHintKey() override { return "GAMMA_LAYER_HINT"; }
    void Formula(float c[4]) override;
    void Clamp(float c[4]) override;
};

class TransformColorSpace : public ColourLayerOp {
    QUIL_REFLECTED(TransformColorSpace)
public:
    TransformColorSpace() {
        RegisterMembers();
        PrepareRun();
    }
    int NewRed = int(0xFFFF0000u), NewGreen = int(0xFF00FF00u), NewBlue = int(0xFF0000FFu);  // 0xAARRGGBB
    float ColorMatrix[3][3] = {};  // rows R, G, B as (blue, green, red)
    const char* GetNameKey() override { return "TRANSCOLOR_LAYER"; }
    const char* GetHintKey() override { return "TRANSCOLOR_LAYER_HINT"; }
    void PrepareRun() override;
    void Formula(float c[4]) override;
    void Clamp(float c[4]) override;
};

}  // namespace paint
