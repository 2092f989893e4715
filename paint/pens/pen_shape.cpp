#include "paint/pens/pen_shape.h"

#include <cmath>

#include "ClassEngine/slider_range.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"

namespace paint {

float PenRotation = 0.0f;
bool SharpShapeForAll = false;
bool FadeOnEdge = false;

// A navigation binding is held down with its action under way (a camera
// drag or a pen-parameter tweak): the brush ring shows while it lasts.
bool IsNavigationKeyPressed() { return ui::NavActionIndex() != -1; }

BasicPenShape* CurrentPen = nullptr;
BasicPenShape* CurrentStrip = nullptr;

namespace {

constexpr float kPi = 3.14159265358979f;

// Slider records of the slider members, one each, living with the member
// table for the life of the program.
FloatSliderRange g_rotationRange;
FloatSliderRange g_zeroPressureRange;
FloatSliderRange g_depthModulatorRange;
FloatSliderRange g_rotationAmplitudeRange;
FloatSliderRange g_radiusVariationRange;
FloatSliderRange g_depthVariationRange;
FloatSliderRange g_opacityVariationRange;
FloatSliderRange g_jitterRange;
FloatSliderRange g_hueJitterRange;
FloatSliderRange g_brightJitterRange;
FloatSliderRange g_saturationJitterRange;
FloatSliderRange g_spacingRange;

FloatSliderRange* Range(FloatSliderRange& r, float minimum, float maximum, float factor = 1.0f, bool reciprocal = false) {
    r = FloatSliderRange{};
    r.minimum = minimum;
    r.maximum = maximum;
    r.scale = factor;
    r.flag = reciprocal ? 1 : 0;
    return &r;
}

// Looks the value handlers up before any flag is pending: a first lookup
// registers the handler's prototype, which clears pending flags.
void PrepareHandlers() {
    GetTypeHandler<_bool>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<Delimiter>();
}

// A row directive for the class panels: the next two members side by side.
void AddRowOfTwo(BaseClass* owner, int mask) {
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), "2", nullptr, mask);
}

}  // namespace

BasicPenShape::BasicPenShape() { ResetMembers(this); }

void BasicPenShape::ResetMembers(void* obj) {
    FadeOnEdge = false;
    if (!obj) return;
    BasicPenShape& s = *static_cast<BasicPenShape*>(obj);
    s.DepthPreviewTexture = -1;
    s.ColorPreviewTexture = -1;
    s.ZeroPressureRadius = 0.15f;
    s.RotationAmplitude = 0.0f;
    s.DepthModulator = 1.0f;
    s.RadiusVariation = 0.0f;
    s.DepthVariation = 0.0f;
    s.OpacityVariation = 0.0f;
    s.HueJitter = 0.0f;
    s.BrightJitter = 0.0f;
    s.SaturationJitter = 0.0f;
    s.Jitter = 0.0f;
    s.JitterDependsOnPressure = false;
    s.OpacityVariationDependsOnPressure = false;
    s.DepthVariationDependsOnPressure = false;
    s.RadiusVariationDependsOnPressure = false;
    s.RotationAmplitudeDependsOnPressure = false;
    s.RandomFlipX = false;
    s.RandomFlipY = false;
    s.DrawBySpots = false;
    s.RotateAlongMotion = false;
    s.SkipEraser = false;
    s.SharpShape = false;
    s.KeepColorAlongStroke = false;
    s.UseSpacing = false;
    s.Spacing = 1.0f;
}

#define PEN_SLIDER(f, range) AddMember<CtrlFSlider>(&(f), #f, "float", sizeof(float), (range), mask)
#define PEN_BOOL(f) AddMember<_bool>(&(f), #f, "bool", sizeof(bool), nullptr, mask)

QUIL_MEMBERS(BasicPenShape)
RegisterPenMembers(-1);
QUIL_MEMBERS_END

void BasicPenShape::RegisterPenMembers(int mask) {
    PrepareHandlers();
    SetPendingStatic();
    AddMember<CtrlFSlider>(&PenRotation, "GeneralPen::PenRotation", "float", sizeof(float),
                           Range(g_rotationRange, -kPi, kPi, 180.0f / kPi), mask);
    PEN_SLIDER(ZeroPressureRadius, Range(g_zeroPressureRange, 0.0f, 2.0f));
    PEN_SLIDER(DepthModulator, Range(g_depthModulatorRange, 0.0f, 2.0f));
    AddRowOfTwo(this, mask);
    PEN_BOOL(RotationAmplitudeDependsOnPressure);
    PEN_SLIDER(RotationAmplitude, Range(g_rotationAmplitudeRange, 0.0f, 360.0f));
    AddRowOfTwo(this, mask);
    PEN_BOOL(RadiusVariationDependsOnPressure);
    PEN_SLIDER(RadiusVariation, Range(g_radiusVariationRange, 0.0f, 100.0f));
    AddRowOfTwo(this, mask);
    PEN_BOOL(DepthVariationDependsOnPressure);
    PEN_SLIDER(DepthVariation, Range(g_depthVariationRange, 0.0f, 100.0f));
    AddRowOfTwo(this, mask);
    PEN_BOOL(OpacityVariationDependsOnPressure);
    PEN_SLIDER(OpacityVariation, Range(g_opacityVariationRange, 0.0f, 100.0f));
    AddRowOfTwo(this, mask);
    PEN_BOOL(JitterDependsOnPressure);
    PEN_SLIDER(Jitter, Range(g_jitterRange, 0.0f, 2.0f));
    PEN_SLIDER(HueJitter, Range(g_hueJitterRange, 0.0f, 360.0f));
    PEN_SLIDER(BrightJitter, Range(g_brightJitterRange, 0.0f, 100.0f));
    PEN_SLIDER(SaturationJitter, Range(g_saturationJitterRange, 0.0f, 100.0f));
    PEN_BOOL(KeepColorAlongStroke);
    PEN_BOOL(RandomFlipX);
    PEN_BOOL(RandomFlipY);
    PEN_BOOL(DrawBySpots);
    PEN_BOOL(RotateAlongMotion);
    PEN_BOOL(SkipEraser);
    PEN_BOOL(SharpShape);
    SetPendingStatic();
    AddMember<_bool>(&SharpShapeForAll, "SharpShapeForAll", "bool", sizeof(bool), nullptr, mask);
    SetPendingStatic();
    AddMember<_bool>(&FadeOnEdge, "FadeOnEdge", "bool", sizeof(bool), nullptr, mask);
    PEN_BOOL(UseSpacing);
    PEN_SLIDER(Spacing, Range(g_spacingRange, 0.25f, 100.0f, 100.0f, true));
}

#undef PEN_SLIDER
#undef PEN_BOOL

// --- default operations ---

float BasicPenShape::Depth(float, float, float) { return 1.0f; }

float* BasicPenShape::Color(float* out, float x, float y) {
    out[0] = out[1] = out[2] = 1.0f;
    out[3] = Depth(x, y, 0.0f);
    return out;
}

void BasicPenShape::ColorAndSpecular(float x, float y, float* colour, float* factors, float) {
    const float d = Depth(x, y, 0.0f);
    colour[0] = colour[1] = colour[2] = 1.0f;
    colour[3] = d;
    factors[0] = d;     // depth
    factors[1] = 1.0f;  // specular
    factors[2] = 0.0f;  // erase
    factors[3] = 0.0f;
}

float BasicPenShape::ClippedDepth(float x, float y) {
    // Written so that a NaN coordinate counts as outside.
    if (!(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f)) return 0.0f;
    return Depth(x, y, 0.0f);
}

float* BasicPenShape::ClippedColor(float* out, float x, float y) {
    if (!(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f)) {
        out[0] = out[1] = out[2] = 1.0f;
        out[3] = 0.0f;
        return out;
    }
    return Color(out, x, y);
}

float BasicPenShape::GetAspect() { return 1.0f; }
void BasicPenShape::DeleteItemFiles() {}
float BasicPenShape::EdgeDistance(float, float) { return 1000.0f; }
void BasicPenShape::LoadItemData() {}
void BasicPenShape::FreeItemData() {}

void BasicPenShape::GetPictureSize(float* width, float* height) {
    if (width) *width = 0.0f;
    if (height) *height = 0.0f;
}

// --- radial profiles ---

float RadialPenShape::Depth(float x, float y, float) {
    float r = std::sqrt(x * x + y * y);
    ApplyFocalShift(r);
    return Profile(r);
}

float RadialPenShape::Profile(float) { return 1.0f; }

namespace {
// The smooth bell shared by the simple pen and the plane pen's rim.
inline float Bell(float r) {
    const float b = 1.0f - r;
    return b * b * (2.0f - b) * (2.0f - b);
}
}  // namespace

// Each profile is written so that a NaN radius counts as outside (0).
float SimplePen::Profile(float r) { return r < 1.0f ? Bell(r) : 0.0f; }
float ConePen::Profile(float r) { return r < 1.0f ? 1.0f - r : 0.0f; }
float SharpPen::Profile(float r) { return r < 1.0f ? (1.0f - r) * (1.0f - r) : 0.0f; }
float SpherePen::Profile(float r) { return r < 1.0f ? std::sqrt(std::fmax(0.0f, 1.0f - r * r)) : 0.0f; }
float VolcanoPen::Profile(float r) { return r < 1.0f ? 16.0f * r * r * (1.0f - r) * (1.0f - r) : 0.0f; }

float PlanePen::Profile(float r) {
    if (!(r < 1.0f)) return 0.0f;
    // The rim distance is formed in double and stored as a float.
    float t = float((double(r) - 0.75) * 4.0);
    if (t < 0.0f) t = 0.0f;
    return t < 1.0f ? Bell(t) : 0.0f;
}

// --- focal shift ---

float FocalShift() {
    // The option itself, read without the name look-up: this runs for every
    // texel under every dab.
    const float shift = ui::opt::GeneralPen.FocalShift;
    // The option runs over -1..1; a value beyond that (a hand-edited options
    // file) would turn the warp into a pole at the centre, and NaN would
    // poison every depth.
    if (shift != shift) return 0.0f;
    if (shift < -1.0f) return -1.0f;
    if (shift > 1.0f) return 1.0f;
    return shift;
}

void ApplyFocalShift(float& r) {
    const float shift = FocalShift();
    // A negative radius has no real power; it is left as it came.
    if (shift == 0.0f || r < 0.0f) return;
    r = std::pow(r, 1.0f + shift);
}

void ApplyFocalShiftXY(float& x, float& y) {
    const float shift = FocalShift();
    if (shift == 0.0f) return;
    const float r = std::sqrt(x * x + y * y);
    if (!(r > 0.0f)) return;
    const float p = std::pow(r, 1.0f + shift);
    x = x / r * p;
    y = y / r * p;
}

bool PenJitter(float* amount, bool* followsPressure) {
    if (!CurrentPen) return false;
    if (amount) *amount = CurrentPen->Jitter;
    if (followsPressure) *followsPressure = CurrentPen->JitterDependsOnPressure;
    return true;
}

bool PenPattern(float* radius, float* sizeS, float* sizeT) {
    *radius = 0.0f, *sizeS = 0.0f, *sizeT = 0.0f;
    if (!CurrentPen) return false;
    float r = 0.0f;
    if (!GetPenParam("GeneralPen::PenRadius", &r)) r = 0.0f;
    CurrentPen->GetPictureSize(sizeS, sizeT);
    *radius = r;
    return true;
}

void SelectPenShape(int index, bool addToRandomSet) {
    BasicPenShape* pen = PenShapeAt(index);
    if (!pen) return;
    if (!addToRandomSet) DeactivatePenShape(CurrentPen);
    CurrentPen = pen;
    CurrentPenIndex = index;
    ActivatePenShape(pen);
    if (addToRandomSet) {
        std::vector<int> set = RandomPenSet();
        set.push_back(index);
        SetRandomPenSet(set);
    }
}

bool GetPenChannels(bool out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = ui::opt::EnableChannels[i];
    return true;
}

void SetPenChannels(const bool channels[4]) {
    bool copy[4];
    for (int i = 0; i < 4; ++i) copy[i] = channels[i];
    for (int i = 0; i < 4; ++i) ui::opt::EnableChannels[i] = copy[i];
}

}  // namespace paint
