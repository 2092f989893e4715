#include "paint/layers/colour_adjustments.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/members.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace paint {

namespace {

float AtMost255(float x) { return x > 255.0f ? 255.0f : x; }
float Byte(float x) { return x < 0.0f ? 0.0f : (x > 255.0f ? 255.0f : x); }

}  // namespace

// ---- the shared frame

uint32_t ColourLayerOp::AdjustColour(uint32_t colour, float a) {
    if (a >= 1.0f) return colour;
    float c[4], o[4];
    UnpackColor(colour, c);
    std::memcpy(o, c, sizeof o);
    Formula(c);
    c[3] = o[3];
    if (a > 0.0f)
        for (int i = 0; i < 4; ++i) c[i] = c[i] * (1.0f - a) + o[i] * a;
    Clamp(c);
    // The top byte comes out exactly as it went in.
    return (PackColor(c) & 0x00FFFFFFu) | (colour & 0xFF000000u);
}

void ColourLayerOp::AdjustFaceMicroVertex(PaintTarget& p) {
    if (p.Current) p.Current->Color = AdjustColour(p.Current->Color, FaceFreeze(p));
}

void ColourLayerOp::AdjustTexel(TexelTarget& t) {
    if (t.Current) t.Current->Colour = AdjustColour(t.Current->Colour, TexelFreeze(t));
}

// ---- the six formulas

void CorrectBrightContrast::Formula(float c[4]) {
    const double k = (double(Contrast) + 100.0001) / (100.0001 - double(Contrast));
    for (int i = 0; i < 3; ++i) c[i] = float((double(c[i]) - 128.0) * k + 128.0 + double(Brightness));
}
void CorrectBrightContrast::Clamp(float c[4]) {
    for (int i = 0; i < 3; ++i) c[i] = Byte(c[i]);
}

void CorrectCMYK::Formula(float c[4]) {
    const float k = (200.0f - DeltaK) / 100.0f;
    c[2] = c[2] * DeltaM * DeltaY * k / 100.0f / 100.0f;
    c[1] = c[1] * DeltaC * DeltaY * k / 100.0f / 100.0f;
    c[0] = c[0] * DeltaM * DeltaC * k / 100.0f / 100.0f;
}
void CorrectCMYK::Clamp(float c[4]) {
    for (int i = 0; i < 3; ++i) c[i] = AtMost255(c[i]);
}

void CorrectRGB::Formula(float c[4]) {
    c[2] = DeltaR / 100.0f * c[2];
    c[1] = DeltaG / 100.0f * c[1];
    c[0] = DeltaB / 100.0f * c[0];
}
void CorrectRGB::Clamp(float c[4]) {
    for (int i = 0; i < 3; ++i) c[i] = AtMost255(c[i]);
}

void CorrectHSV::Formula(float c[4]) {
    const float scale = 1.0f / 255.0f;
    float hsv[3] = {c[0] * scale, c[1] * scale, c[2] * scale};
    RgbToHsv(hsv);
    float h = hsv[0] - DeltaH;
    if (h < 0.0f) h += 360.0f;
    if (h >= 360.0f) h -= 360.0f;
    hsv[0] = h;
    hsv[1] = std::fmin(hsv[1] * (DeltaS / 100.0f), 1.0f);
    hsv[2] = std::fmin(hsv[2] * (DeltaV / 100.0f), 1.0f);
    HsvToRgb(hsv);
    for (int i = 0; i < 3; ++i) c[i] = hsv[i] * 255.0f;
}

void CorrectGamma::Formula(float c[4]) {
    for (int i = 0; i < 3; ++i) c[i] = std::pow(c[i] / 255.0f, Gamma) * 255.0f;
}
void CorrectGamma::Clamp(float c[4]) {
    for (int i = 0; i < 3; ++i) c[i] = AtMost255(c[i]);
}

void TransformColorSpace::PrepareRun() {
    const int colours[3] = {NewRed, NewGreen, NewBlue};
    for (int row = 0; row < 3; ++row) {
        float c[4];
        UnpackColor(uint32_t(colours[row]), c);
        for (int k = 0; k < 3; ++k) ColorMatrix[row][k] = c[k];
    }
}
// Texel stores and volume colours take the same formula as faces, so that
// every kind of model keeps one look under the adjustment.
void TransformColorSpace::Formula(float c[4]) {
    const float r = c[2], g = c[1], b = c[0], s = 0.003921569f;
    for (int k = 0; k < 3; ++k) c[k] = (r * ColorMatrix[0][k] + g * ColorMatrix[1][k] + b * ColorMatrix[2][k]) * s;
}
void TransformColorSpace::Clamp(float c[4]) {
    for (int i = 0; i < 3; ++i) c[i] = Byte(c[i]);
}

// ---- members

QUIL_MEMBERS(CorrectBrightContrast)
AddSliderMember(&Brightness, "Brightness", -100, 100, 0);
AddSliderMember(&Contrast, "Contrast", -100, 100, 0);
AddCommonMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(CorrectCMYK)
AddSliderMember(&DeltaC, "DeltaC", 0, 200, 100);
AddSliderMember(&DeltaM, "DeltaM", 0, 200, 100);
AddSliderMember(&DeltaY, "DeltaY", 0, 200, 100);
AddSliderMember(&DeltaK, "DeltaK", 0, 200, 100);
AddCommonMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(CorrectRGB)
AddSliderMember(&DeltaR, "DeltaR", 0, 200, 100);
AddSliderMember(&DeltaG, "DeltaG", 0, 200, 100);
AddSliderMember(&DeltaB, "DeltaB", 0, 200, 100);
AddCommonMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(CorrectHSV)
AddSliderMember(&DeltaH, "DeltaH", -180, 180, 0);
AddSliderMember(&DeltaS, "DeltaS", 0, 200, 100);
AddSliderMember(&DeltaV, "DeltaV", 0, 200, 100);
AddCommonMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(CorrectGamma)
AddSliderMember(&Gamma, "Gamma", 0, 3, 0);
AddCommonMembers();
QUIL_MEMBERS_END

QUIL_MEMBERS(TransformColorSpace)
GetTypeHandler<_color>();
AddMember<_color>(&NewRed, "NewRed", "int", sizeof(int));
AddMember<_color>(&NewGreen, "NewGreen", "int", sizeof(int));
AddMember<_color>(&NewBlue, "NewBlue", "int", sizeof(int));
AddCommonMembers();
QUIL_MEMBERS_END

}  // namespace paint
