/*
 * Gives fill patterns their value or colour at a surface point. The built-in patterns compute a
 * number from the 3D position in Value, and the base Color returns it as the fourth component
 * beside white. CustomPattern overrides Color: it turns the position and normal, or a texture
 * position, into picture coordinates and samples a colour and a bump picture. Those pictures and
 * the rotation matrix are shared globals, so RefreshPictures and PrepareMapping have to run for a
 * pattern before its Color is used. Edits to a custom pattern save the library and refill the list
 * of names.
 */
#include "paint/fill/fill_patterns.h"

#include <cmath>

#include "app/services/dialog_utils.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/fill/fill_members.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/noise_tables.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "ui/options/texture_files.h"

namespace paint {

// A pattern that overrides Color can leave this at 0, since it is the base Color that calls Value.
float BasicDistortion::Value(comms::cVec3) const { return 0.0f; }

comms::cVec4 BasicDistortion::Color(const comms::cVec3& position, const comms::cVec3&, const float*) const {
    return {1.0f, 1.0f, 1.0f, Value(position)};
}

// ---------------------------------------------------------------------------
// Class-wide parameters and member tables of the built-in patterns

float FractalNoise4::EdgeThickness = 0.3f;
float StepsShape::RelativeWidth = 0.5f;
float SawShape::MaximumsPos = 0.75f;
float RandSpheresShape::SpheresRandomShift = 0.5f;
float FractalPores::PoresSize = 0.5f;
float FractalPimples::PimplesSize = 0.5f;
// WoodPoint reads these two for all three wood patterns, so a change made in one of them shows in
// the others as well.
float FractalWood1::DistortionDegree = 0.25f;
float FractalWood1::DistortionScale = 0.5f;

// One class-wide slider parameter.
#define QUIL_PATTERN_SLIDER(value, name, third)   \
    fillreg::PrepareHandlers();                   \
    fillreg::NextFlags(true);                     \
    AddMember<CtrlFSlider>(&(value), name, "float", sizeof(float), fillreg::Range(0.0f, 1.0f, third))

// The sliders in these tables point at static members, which is why the macro passes true to
// NextFlags. A value set on one instance therefore holds for the whole class.
QUIL_MEMBERS(SimpleNoise)
QUIL_MEMBERS_END

QUIL_MEMBERS(GaussianNoise)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise2)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise3)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise4)
QUIL_PATTERN_SLIDER(EdgeThickness, "EdgeThickness", 0.3f);
QUIL_MEMBERS_END

QUIL_MEMBERS(SinualShape)
QUIL_MEMBERS_END

QUIL_MEMBERS(StepsShape)
QUIL_PATTERN_SLIDER(RelativeWidth, "RelativeWidth", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(SawShape)
QUIL_PATTERN_SLIDER(MaximumsPos, "MaximumsPos", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(HexShape)
QUIL_MEMBERS_END

QUIL_MEMBERS(RandSpheresShape)
QUIL_PATTERN_SLIDER(SpheresRandomShift, "SpheresRandomShift", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalPores)
QUIL_PATTERN_SLIDER(PoresSize, "PoresSize", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalPimples)
QUIL_PATTERN_SLIDER(PimplesSize, "PimplesSize", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalWood1)
QUIL_PATTERN_SLIDER(DistortionDegree, "DistortionDegree", 0.25f);
QUIL_PATTERN_SLIDER(DistortionScale, "DistortionScale", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(FractalWood2, FractalWood1)
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(FractalWood3, FractalWood1)
QUIL_MEMBERS_END

#undef QUIL_PATTERN_SLIDER

// ---------------------------------------------------------------------------
// Values of the built-in patterns

namespace {

// Rounding down keeps the result continuous in direction below zero: -0.25 gives 0.75, so
// repeating patterns do not mirror at the origin.
inline float Frac(float t) { return t - std::floor(t); }
inline float Draw() { return float(comms::RandomIntInRange(0, 32768)) / 32768.0f; }
inline float Fractal(float x, float y, float z) { return NoiseVolume().Fractal(x, y, z); }

// The point moved by the fractal distortion of the wood patterns.
comms::cVec3 WoodPoint(const comms::cVec3& p) {
    // At the default scale of 0.5 the factor is 0.1, so the displacement varies ten times more
    // slowly than the position it moves. A degree of 0 leaves the point where it was.
    const float s = FractalWood1::DistortionScale * 0.2f;
    const comms::cVec3 w = FractalTable::Vector(p.x * s, p.y * s, p.z * s);
    return p + w * FractalWood1::DistortionDegree;
}

inline float Wood(float t) { return (RingProfile(160.0f * t) + 1.0f) / 2.0f; }

}  // namespace

// The position is ignored, so two calls for the same point give unrelated values.
float SimpleNoise::Value(comms::cVec3) const { return Draw(); }

float GaussianNoise::Value(comms::cVec3) const {
    const float s = Draw() - 0.5f;
    // Cubing crowds the draws around 0.5 while keeping the ends: s of 0.25 gives 0.5625, and s of
    // 0.5 gives 1.
    return 4.0f * s * s * s + 0.5f;
}

float SinualShape::Value(comms::cVec3 p) const { return (std::cos(8.0f * p.z) + 1.0f) / 2.0f; }

float StepsShape::Value(comms::cVec3 p) const {
    float t = Frac(3.0f * p.z);
    // Folds the ramp into a triangle that repeats every 1/3 unit of z, so both flanks of a step
    // are alike: 0.8 becomes 0.2.
    if (t > 0.5f) t = 1.0f - t;
    // The factor 8 makes steep but not hard edges. With a width of 0.5, t of 0.25 gives 0.5 and t
    // of 0.28 gives 0.98; the clamp flattens the rest to 0 or 1. A larger RelativeWidth narrows
    // the high band.
    const float v = (2.0f * t - RelativeWidth) * 8.0f + 0.5f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float SawShape::Value(comms::cVec3 p) const {
    const float t = Frac(3.0f * p.z), m = MaximumsPos;
    // Falls from 1 at the peak to 0 at the end of the period. With a peak at 0.75, t of 0.375 on
    // the rising side and 0.875 on the falling side both give 0.5. The division is sound at m of
    // 1, because t cannot exceed m there.
    if (t > m) return 1.0f - (t - m) / (1.0f - m);
    // A peak at 0 has no rising side, and t of 0 is then the peak itself.
    return m > 0.0f ? t / m : 1.0f;
}

float FractalNoise::Value(comms::cVec3 p) const { return Fractal(p.x, p.y, p.z); }

// Folds the noise about its middle: 0.5 gives 0, while 0 and 1 both give 1, which leaves dark
// creases where the noise crosses 0.5.
float FractalNoise2::Value(comms::cVec3 p) const { return std::fabs(Fractal(p.x, p.y, p.z) - 0.5f) * 2.0f; }

float FractalNoise3::Value(comms::cVec3 p) const {
    // Raises the contrast around the middle without clipping: noise of 0.6 becomes atan(1) /
    // 3.1415 + 0.5, about 0.75.
    return std::atan((Fractal(p.x, p.y, p.z) - 0.5f) * 10.0f) / 3.1415f + 0.5f;
}

float FractalNoise4::Value(comms::cVec3 p) const {
    const float f = Fractal(p.x / 3.0f, p.y / 3.0f, p.z / 3.0f);
    // Draws thin dark lines where the noise is near 0.5. At a thickness of 0.3 the value reaches 1
    // once the noise is 0.1 away from the middle.
    const float v = std::fabs((f - 0.5f) / EdgeThickness * 3.0f);
    // With a thickness of 0 and noise of exactly 0.5 the quotient is NaN. The comparison is
    // written so that NaN also ends up as 1.
    return v < 1.0f ? v : 1.0f;  // a thickness of 0 gives 1 everywhere
}

float HexShape::Value(comms::cVec3 p) const {
    const float d = 1.4f * LatticeDistance(p);
    // A dome around each lattice point: 1 at the centre, 0.51 at a distance of 0.5, and 0 at about
    // 0.714.
    return 1.0f - d * d;
}

float RandSpheresShape::Value(comms::cVec3 p) const {
    const float d = 1.4f * JitteredLatticeDistance(p, SpheresRandomShift);
    return 1.0f - d * d;
}

float FractalPores::Value(comms::cVec3 p) const {
    const float d = JitteredLatticeDistance(p * 2.0f, 1.2f);
    // The value is 0 at a pore's centre and rises outwards. At a size of 0.5, a distance of 0.125
    // gives 1 - 1/e, about 0.63. Doubling the position halves the spacing of the pores.
    return 1.0f - std::exp(-4.0f * d / PoresSize);
}

float FractalPimples::Value(comms::cVec3 p) const {
    const float d = JitteredLatticeDistance(p * 2.0f, 1.2f);
    // The complement of FractalPores: for equal sizes the two values add up to 1 at the same
    // point.
    return std::exp(-4.0f * d / PimplesSize);
}

// The rings are layers square to the stroke's view direction, so the value at a point depends on
// the current stroke as well as on the position.
float FractalWood1::Value(comms::cVec3 p) const { return Wood(Stroke.ViewDir.Dot(WoodPoint(p))); }

float FractalWood2::Value(comms::cVec3 p) const {
    const comms::cVec3 q = WoodPoint(p);
    // Uses the distance from the z axis, which makes the rings cylinders around it before
    // distortion.
    return Wood(std::sqrt(q.x * q.x + q.y * q.y));
}

float FractalWood3::Value(comms::cVec3 p) const {
    const comms::cVec3 q = WoodPoint(p);
    return Wood(std::sqrt(q.x * q.x + q.y * q.y) + Stroke.ViewDir.Dot(q));
}

// ---------------------------------------------------------------------------
// CustomPattern

QUIL_MEMBERS(CustomPattern)
fillreg::PrepareHandlers();
if (auto* command = _method<CustomPattern>::Make(&CustomPattern::DeletePattern)) {
    fillreg::NextFlags(false);
    RegisterMember(this, command, this, "DeletePattern", nullptr, GetClassName(), 0, -1);
}
fillreg::NextFlags(false);
::RegisterMember<_str>(this, &Name, "Name");
fillreg::NextFlags(false);
AddMember<_TextureID>(&ColorTexture, "ColorTexture", "int", sizeof(int));
fillreg::NextFlags(false);
AddMember<_TextureID>(&BumpTexture, "BumpTexture", "int", sizeof(int));
fillreg::NextFlags(false);
// The value list may still be empty here, because InitPatternsAndLists registers a probe before it
// fills the names. The member refers to the list object, which is filled in place later.
RegisterMember(this, GetTypeHandler<_index>(), &MappingType, "MappingType", EnumeratorRegistry::GetOrCreate("MTL_MAPTYPE"),
               GetClassName(), 0, -1);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&EdgeContrast, "EdgeContrast", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.5f), 2);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&RotationAngle, "RotationAngle", "float", sizeof(float), fillreg::Range(0.0f, 360.0f, 0.0f),
                       1);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&U_shift, "U_shift", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.0f), 1);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&V_shift, "V_shift", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.0f), 1);
QUIL_MEMBERS_END

void CustomPattern::ResetMembers(void* obj) {
    // The untyped pointer is taken as a BaseClass first and then cast down, so any offset between
    // base and derived class is accounted for. A null pointer resets this object.
    auto* p = static_cast<CustomPattern*>(static_cast<BaseClass*>(obj ? obj : this));
    p->MappingType = kCubeMapping;
    // Texture numbers below 1 count as no picture throughout this class.
    p->ColorTexture = -1;
    p->BumpTexture = -1;
    p->EdgeContrast = 0.75f;
    p->RotationAngle = 0.0f;
    p->U_shift = 0.0f;
    p->V_shift = 0.0f;
}

bool CustomPattern::OnMemberChanged(void*, void*, void*, void*) {
    // The list is refilled as well because its labels contain the patterns' names, and the name
    // may be what changed.
    SavePatternLibrary();
    BuildDistortionList();
    return false;
}

// ---------------------------------------------------------------------------
// The custom pattern's pictures and mappings

PatternImage& PatternColorPicture() {
    // One picture pair serves all custom patterns and holds what the last ReloadPictures call
    // loaded.
    static auto* picture = new PatternImage();  // lives until exit
    return *picture;
}

PatternImage& PatternBumpPicture() {
    static auto* picture = new PatternImage();
    return *picture;
}

float PatternRotation[4] = {1.0f, 0.0f, 0.0f, 1.0f};

void CustomPattern::RefreshPictures() {
    const std::string colour = ColorTexture >= 1 ? ui::GetTextureName(ColorTexture) : std::string();
    const std::string bump = BumpTexture >= 1 ? ui::GetTextureName(BumpTexture) : std::string();
    // Names are compared, not texture numbers or contents, so this is cheap to call often. A
    // picture whose file changed under the same name needs ReloadPictures.
    if (colour == colourFileName.c_str() && bump == bumpFileName.c_str()) return;
    ReloadPictures();
}

void CustomPattern::ReloadPictures() {
    PatternImage& colour = PatternColorPicture();
    PatternImage& bump = PatternBumpPicture();
    colour.Free();
    bump.Free();
    const std::string colourName = ColorTexture >= 1 ? ui::GetTextureName(ColorTexture) : std::string();
    const std::string bumpName = BumpTexture >= 1 ? ui::GetTextureName(BumpTexture) : std::string();
    // A picture that cannot be read stays empty.
    if (!colourName.empty()) colour.LoadFromFile(colourName.c_str(), false);
    if (!bumpName.empty()) bump.LoadFromFile(bumpName.c_str(), false);
    // The names are stored even when loading failed. Otherwise RefreshPictures would see a
    // difference and try the same file again on each call.
    colourFileName.Set(colourName.c_str());
    bumpFileName.Set(bumpName.c_str());
}

bool CustomPattern::PrepareMapping() {
    // The angle is negated because the matrix turns the coordinates, not the picture. At 90
    // degrees the matrix is {0, 1, -1, 0}, which takes (1, 0) to (0, -1).
    const float a = -RotationAngle * 3.1415927f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    PatternRotation[0] = c;
    PatternRotation[1] = -s;
    PatternRotation[2] = s;
    PatternRotation[3] = c;
    // True tells the caller that this pattern needs texture positions; cube mapping works from the
    // position and normal alone.
    return MappingType != kCubeMapping;
}

void CustomPattern::SamplePictures(const float uv[2], float colour[4], float bump[4]) const {
    PatternCoords at;
    at.uv[0] = uv[0];
    at.uv[1] = uv[1];
    SamplePictures(at, colour, bump);
}

void CustomPattern::SamplePictures(const PatternCoords& at, float colour[4], float bump[4]) const {
    static const float kNone[4] = {0, 0, 0, 0};
    if (ColorTexture < 1) {
        // Color divides by 128, so this grey becomes 1.0 in each channel, the same white that the
        // built-in patterns return.
        colour[0] = colour[1] = colour[2] = colour[3] = 128.0f;
    } else {
        SampleTextureBlended(PatternColorPicture(), at, false, kNone, colour);
    }
    if (BumpTexture < 1) {
        // Without a bump picture the height is the middle one: Color turns 128 into about 0.502.
        bump[0] = bump[1] = bump[2] = 128.0f;
        bump[3] = 0.0f;
    } else {
        SampleTextureBlended(PatternBumpPicture(), at, false, kNone, bump);
    }
}

// Projects the point along the largest axis of the normal and, near a cube edge, adds a second
// projection with a blend weight.
PatternCoords CubeMappingCoords(const comms::cVec3& p, const comms::cVec3& normal, float edgeContrast) {
    const float a[3] = {std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
    auto project = [&p](int axis, float out[2]) {
        if (axis == 0) {
            out[0] = p.y, out[1] = p.z;
        } else if (axis == 1) {
            out[0] = -p.x, out[1] = p.z;
        } else {
            out[0] = p.x, out[1] = p.y;
        }
    };
    PatternCoords at;
    // The largest component must be strictly greater than both others. A tie for first place, as
    // in (0.7, 0.7, 0), or a zero normal leaves -1 and takes the x, y projection without a blend.
    // Past that test a[largest] is above 0 and can be divided by.
    int largest = -1;
    for (int i = 0; i < 3; ++i)
        if (a[i] > a[(i + 1) % 3] && a[i] > a[(i + 2) % 3]) largest = i;
    if (largest < 0) {
        project(2, at.uv);
        return at;
    }
    project(largest, at.uv);
    const int o1 = (largest + 1) % 3, o2 = (largest + 2) % 3;
    // Of two equal smaller components the later axis is taken.
    const int second = a[o1] > a[o2] ? o1 : (a[o2] > a[o1] ? o2 : (o1 > o2 ? o1 : o2));
    const float c = a[second] / a[largest];
    // The cap keeps the divisor below from reaching 0 when the contrast is set to 1.
    const float e = edgeContrast, e1 = e < 0.999f ? e : 0.999f;
    if (c > e) {
        // The weight grows from 0 at the contrast threshold towards 0.5 where the two components
        // are equal. With a contrast of 0.75 and c of 0.9 it is 0.15 / 2 / 0.25 = 0.3. Ending at
        // one half lets the two projections trade places across an edge without a seam.
        at.weight = (c - e) / 2.0f / (1.0f - e1);
        project(second, at.uv2);
    }
    return at;
}

void UVMappingCoords(const float texturePosition[2], float rotation[4], float uShift, float vShift, float scale,
                     float out[2]) {
    const float u = rotation[0] * texturePosition[0] + rotation[1] * texturePosition[1];
    const float v = rotation[2] * texturePosition[0] + rotation[3] * texturePosition[1];
    // The bump picture sets the repeat; without one the colour picture does.
    const PatternImage& bump = PatternBumpPicture();
    const PatternImage& colour = PatternColorPicture();
    float w = 1.0f, h = 1.0f;
    if (bump.Width > 0 && bump.Height > 0) {
        w = float(bump.Width), h = float(bump.Height);
    } else if (colour.Width > 0 && colour.Height > 0) {
        w = float(colour.Width), h = float(colour.Height);
    }
    // The negated comparison replaces NaN too, not just zero and negative scales.
    if (!(scale > 0.0f)) scale = 1.0f;
    // The picture repeats every w * scale texels: u of 512 with a width of 256 and a scale of 2
    // gives 1. The shift comes off last, so it is a fraction of the picture whatever the scale.
    out[0] = u / w / scale - uShift;
    out[1] = v / h / scale - vShift;
}

comms::cVec4 CustomPattern::Color(const comms::cVec3& position, const comms::cVec3& normal,
                                  const float texturePosition[2]) const {
    PatternCoords at;
    if (MappingType == kCubeMapping) {
        at = CubeMappingCoords(position, normal, EdgeContrast);
    } else {
        const float zero[2] = {0, 0};
        // PatternRotation must already match this pattern's angle, which PrepareMapping sees to. A
        // missing texture position is read as the origin.
        UVMappingCoords(texturePosition ? texturePosition : zero, PatternRotation, U_shift, V_shift, FillTool::Scale,
                        at.uv);
    }
    float colour[4], bump[4];
    SamplePictures(at, colour, bump);
    // Packed order: blue, green, red, alpha.
    return {colour[2] / 128.0f, colour[1] / 128.0f, colour[0] / 128.0f, bump[1] / 255.0f};
}

// Finds the texel position of one cell of a face by bilinear interpolation of its corners' texture
// coordinates. An invalid face, or one without usable corners, gives (0, 0).
void FacePointTexturePosition(const scene::PaintScene& scene, int face, int column, int row, float out[2]) {
    out[0] = out[1] = 0.0f;
    if (face < 0 || face >= scene.Faces.NValues) return;
    const scene::FacePatch& f = scene.Faces[face];
    int corners[4];
    int n = 0;
    scene::ForEachLoopEntry(scene, face, [&](int corner) {
        if (n < 4 && corner >= 0 && corner < scene.Corners.NValues) corners[n++] = corner;
    });
    if (n == 0) return;
    // Faces with fewer than four corners repeat the last one, so the same four-corner formula
    // serves a triangle with P[3] equal to P[2].
    for (int i = n; i < 4; ++i) corners[i] = corners[n - 1];
    const scene::FaceCorner* P[4];
    for (int i = 0; i < 4; ++i) P[i] = &scene.Corners[corners[i]];
    const float W = f.Width > 0 ? float(f.Width) : 1.0f, H = f.Height > 0 ? float(f.Height) : 1.0f;
    // The half step samples the middle of the cell: column 0 of 4 lies at 0.125.
    const float g = (float(column) + 0.5f) / W, h = (float(row) + 0.5f) / H;
    const float u = P[0]->U + (P[1]->U - P[0]->U) * g + (P[3]->U - P[0]->U) * h +
                    (P[2]->U - P[1]->U - P[3]->U + P[0]->U) * g * h;
    const float v = P[0]->V + (P[1]->V - P[0]->V) * g + (P[3]->V - P[0]->V) * h +
                    (P[2]->V - P[1]->V - P[3]->V + P[0]->V) * g * h;
    // Without a valid render target the size stays 0, and so does the resulting position.
    float tw = 0.0f, th = 0.0f;
    if (f.RenderTarget >= 0 && f.RenderTarget < scene.RenderTargets.Count()) {
        const scene::MRenderTarget* rt = scene.RenderTargets[f.RenderTarget];
        if (rt) tw = float(rt->rtSizeX), th = float(rt->rtSizeY);
    }
    // Scales to texels, the unit UVMappingCoords expects when it divides by the picture's size.
    out[0] = u * tw;
    out[1] = v * th;
}

void FacePointTexturePosition(const PaintTarget& point, float out[2]) {
    const scene::PaintScene* scene = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
    FacePointTexturePosition(*scene, point.Face, point.Column, point.Row, out);
}

void TexelPointTexturePosition(const TexelTarget& point, float out[2]) {
    out[0] = float(point.PixelX);
    out[1] = float(point.PixelY);
}

void CustomPattern::DeletePattern() {
    if (!app::AskYesNo("ARE_YOU_SURE_DELETE_PATTERN", "DELETING_PATTERN")) return;
    ClassArray<BasicDistortion>& list = FillPatternList();
    // The selection is the list index plus one, with 0 for no pattern, so 17 stands for index 16.
    // The bounds test below covers both 0 and the entry after the last pattern.
    const int index = FillTool::DistortionType - 1;
    if (index >= 0 && index < list.Count()) list.RemoveMember(index);
    // The selection moves to the entry before the deleted one; from 17 it goes to 16.
    if (FillTool::DistortionType > 0) FillTool::DistortionType -= 1;
    // The edited copy is dropped, not copied back; the tool makes a new one
    // for the selection on its next frame and saves the library then.
    FillPatternPtr().ResetMembers(&FillPatternPtr());
    PreviousPatternIndex() = -1;
}

}  // namespace paint
