/*
 * Supplies the shared parameter records and describes their members to the reflection system, with
 * slider ranges and named value lists attached. Accessor functions hand out one instance per
 * record type, while each registration block binds names to addresses that panels then edit
 * directly. Enumerations are looked up by name and filled while empty, and the position of a name
 * in its list is the value stored in the field. Pending flags are shared state that applies to a
 * following registration, so blocks that set them clear them before and after. Resampling alone
 * reacts to edits here, keeping its scale and polygon count in step.
 */
#include "voxel/settings/param_records.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/slider_range.h"
#include "ui/options/option_values.h"

namespace voxel {

// The record is constructed on the first call, as are those of the accessors below. Callers
// receive a reference to the same object, so a copy taken from it would not see later edits.
QuadranParams& QuadrangulationParams() {
    static QuadranParams params;
    return params;
}
QuadranParams2& EdgeLoopQuadParams() {
    static QuadranParams2 params;
    return params;
}
DenseParam& DenseAreaParams() {
    static DenseParam params;
    return params;
}
HullParams& HullSettings() {
    static HullParams params;
    return params;
}
ExtrudeParams& ExtrudeSettings() {
    static ExtrudeParams params;
    return params;
}
CurvImpParam& CurveImportParams() {
    static CurvImpParam params;
    return params;
}
BakeLen& BakeDepthRecord() {
    static BakeLen record;
    return record;
}
MergeParams& MergeSettings() {
    static MergeParams params;
    return params;
}

// Being static, the choice outlasts the record made for one dialog. The value is a position in the
// "ResmQuality" list filled below, so it must stay within that list.
int ResampleParams::ResamplingQuality = 2;
float BakeLen::ScanRayDepth = 30.0f;
CurvePeriod ExportPeriod;

// The name of the edited member arrives in the last argument. The partner value is written by
// plain assignment, so an edit of one does not start a second round from here. Other names change
// nothing.
bool ResampleParams::OnMemberChanged(void*, void*, void*, void* d) {
    const char* name = static_cast<const char*>(d);
    if (!name) return false;
    if (std::strcmp(name, "ResamplingScale") == 0) {
        // The negated comparison catches NaN as well as zero and negative scales.
        if (!(ResamplingScale > 0)) ResamplingScale = 0.01f;
        // The product is formed in double, since it can exceed the int range. An initial count of
        // 10000 gives 2500 at scale 0.5 and 40000 at scale 2.
        const double count = double(InitialPolycount) * ResamplingScale * ResamplingScale;
        // The limits are tested before the cast, because converting an out-of-range double to int
        // is undefined in C++. One million polygons at scale 100 would be ten thousand million and
        // become 2147483647; fractions are cut off.
        RequiredPolycount = count >= 2147483647.0 ? 2147483647 : count <= -2147483648.0 ? INT32_MIN : int(count);
    } else if (std::strcmp(name, "RequiredPolycount") == 0) {
        // Without a starting count there is nothing to scale from.
        if (InitialPolycount <= 0) return false;
        // Both counts become float first, as an integer division would turn any reduction into 0.
        // Asking for 2500 of 10000 gives 0.25 and so a scale of 0.5.
        const float x = float(RequiredPolycount) / float(InitialPolycount);
        if (x > 0) ResamplingScale = std::sqrt(x);
    }
    return false;
}

// The count test keeps a repeated call from adding the names twice. Their order is the stored
// meaning of Bits, whose initial 1 selects "16_bit"; a new name belongs at the end.
Enumerator* BitnessNames() {
    Enumerator* bitness = EnumeratorRegistry::GetOrCreate("BITNESS");
    if (bitness->OwnCount() == 0)
        for (const char* k : {"8_bit", "16_bit", "32_bit_float"}) bitness->AddName(k);
    return bitness;
}

}  // namespace voxel

namespace {

// The start value belongs to the range and may differ from the field's initialiser:
// IntermediateMillions begins at 0.3 in its record and has 0.8 here.
FloatSliderRange* FloatRange(float minimum, float maximum, float start) {
    return new FloatSliderRange{minimum, maximum, start, 1.0f, 0};
}
IntSliderRange* IntRange(int minimum, int maximum, int start) { return new IntSliderRange{minimum, maximum, start}; }

}  // namespace

QUIL_MEMBERS(voxel::QuadranParams)
AddMember<CtrlFSlider>(&IntermediateMillions, "IntermediateMillions", MemberTypeName<float>(), sizeof(float),
                       FloatRange(0.1f, 1.0f, 0.8f));
AddMember<CtrlISlider>(&NrmSmoothingDegree, "NrmSmoothingDegree", MemberTypeName<int>(), sizeof(int),
                       IntRange(0, 100, 100));
AddMember<CtrlISlider>(&ApproxPolycount, "ApproxPolycount", MemberTypeName<int>(), sizeof(int),
                       IntRange(200, 100000, 3000));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::QuadranParams2)
AddMember<CtrlFSlider>(&IntermediateKFaces, "IntermediateKFaces", MemberTypeName<float>(), sizeof(float),
                       FloatRange(20.0f, 300.0f, 180.0f));
AddMember<CtrlISlider>(&ApproxPolycount, "ApproxPolycount", MemberTypeName<int>(), sizeof(int),
                       IntRange(200, 100000, 3000));
AddMember<CtrlISlider>(&AdditionalSmoothing, "AdditionalSmoothing", MemberTypeName<int>(), sizeof(int),
                       IntRange(0, 5, 2));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::DenseParam)
AddMember<CtrlFSlider>(&DensityModulator, "DensityModulator", MemberTypeName<float>(), sizeof(float),
                       FloatRange(1.0f, 5.0f, 2.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::HullParams)
AddMember<CtrlFSlider>(&Thickness, "%#Thickness", MemberTypeName<float>(), sizeof(float),
                       FloatRange(0.0f, 10.0f, 4.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ExtrudeParams)
AddMember<CtrlFSlider>(&Extrusion, "Extrusion", MemberTypeName<float>(), sizeof(float), FloatRange(0.0f, 10.0f, 2.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ResampleParams)
AddMember<_int>(&InitialPolycount, "!InitialPolycount", MemberTypeName<int>(), sizeof(int));
QUIL_MEMBER(_int, RequiredPolycount);
// OnMemberChanged compares against this exact text, so renaming the member here alone would cut
// the link between scale and count.
AddMember<CtrlFSlider>(&ResamplingScale, "ResamplingScale", MemberTypeName<float>(), sizeof(float),
                       FloatRange(0.25f, 4.0f, 1.0f));
{
    Enumerator* quality = EnumeratorRegistry::GetOrCreate("ResmQuality");
    if (quality->OwnCount() == 0)
        for (const char* k : {"rsLinear", "rsRough", "rsGood", "rsSmooth"}) quality->AddName(k);
    PendingFlags().Clear();
    // The address belongs to the class and not to this instance, which the static mark records.
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &ResamplingQuality, "ResamplingQuality", quality, GetClassName(), 0,
                   -1);
    // Clearing again keeps the static mark from reaching whatever is registered next.
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::CurvImpParam)
AddMember<CtrlFSlider>(&StepY, "StepY", MemberTypeName<float>(), sizeof(float), FloatRange(0.2f, 1.5f, 1.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ReqPoly)
QUIL_MEMBER(_int, RequiredPolycount);
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::BakeLen)
{
    PendingFlags().Clear();
    SetPendingStatic();
    AddMember<_float>(&ScanRayDepth, "ScanRayDepth", MemberTypeName<float>(), sizeof(float));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ShellParams)
AddMember<CtrlFSlider>(&thickness, "thickness", MemberTypeName<float>(), sizeof(float), FloatRange(-4.0f, 4.0f, 1.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::MergeParams)
QUIL_MEMBER(_bool, PerformSimplification);
AddMember<CtrlFSlider>(&SimpDegree, "SimpDegree", MemberTypeName<float>(), sizeof(float), FloatRange(0.0f, 1.0f, 1.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ExportVoxParams)
RegisterMember(this, GetTypeHandler<_index>(), &Bits, "Bits", voxel::BitnessNames(), GetClassName(), 0, -1);
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::CurvePeriod)
AddMember<CtrlFSlider>(&PeriodX, "PeriodX", MemberTypeName<float>(), sizeof(float), FloatRange(1.0f, 256.0f, 128.0f));
AddMember<CtrlFSlider>(&PeriodY, "PeriodY", MemberTypeName<float>(), sizeof(float), FloatRange(1.0f, 256.0f, 128.0f));
AddMember<CtrlFSlider>(&PeriodZ, "PeriodZ", MemberTypeName<float>(), sizeof(float), FloatRange(1.0f, 256.0f, 128.0f));
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::NewShaderParams)
QUIL_MEMBER(_bool, DuplicateShader);
// The trailing 1 is the member's mask. GetMemberMask gives 1 while duplication is on and 2 while
// it is off, and those share no bit.
AddMember<_str>(&NewShaderName, "NewShaderName", "_str", sizeof(NewShaderName), nullptr, 1);
{
    _str text;
    ClassRegistry::RegisterWithText(&text, nullptr);
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ShowSurfHintClass)
{
    PendingFlags().Clear();
    SetPendingStatic();
    // The address is that of the application option itself, so the record holds no copy and the
    // switch edits the option directly.
    AddMember<_bool>(&ui::opt::DontShowSurfaceHint, "AppOpt.DontShowSurfaceHint", MemberTypeName<bool>(), sizeof(bool));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
