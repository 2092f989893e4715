// The wrap mode's bend and twist: one point at a time, and one transform per
// copy of the volume.
#include <cmath>

#include "ClassEngine/containers.h"
#include "ClassEngine/slider_range.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// A step scale of 0 would take the logarithm of 0 and 0 to negative powers.
constexpr float kMinStepScale = 0.001f;

// The comparison is also false for a NaN, which therefore becomes the minimum too.
float StepScaleOf(const WrapToolParams& w) { return w.StepScale > kMinStepScale ? w.StepScale : kMinStepScale; }

// The length of one step; false when it cannot wrap anything (a flat volume,
// SelfOverlap 100, or no number).
bool StepLength(const WrapToolParams& w, float& length) {
    length = w.ExtentMax - w.ExtentMin;
    return length > 0 && std::isfinite(length);
}

}  // namespace

// Splits the offset from Origin into its parts along the three axes and puts it together again
// after bending or twisting, which relies on the axes being perpendicular and of unit length. When
// there is no usable step length the point comes back unchanged.
cVec3 WrapToolParams::WrapPoint(float x, float y, float z) const {
    const cVec3 p(x, y, z);
    float L;
    if (!StepLength(*this, L)) return p;
    const float s = StepScaleOf(*this);
    const int n = WrapSegments > 0 ? WrapSegments : 1;
    const cVec3 d = p - Origin;
    if (WrapType == 1) {
        float h = d.Dot(AxisW);
        const float t = h / L;
        const float angle = t * TwistAngle * kDegToRad;
        float k = 1;
        if (s != 1.0f) {
            k = std::pow(s, t);
            // The sum of all the small steps up to t, each scaled by its own s^t: L * (s^t - 1) /
            // ln s. With s = 2 and t = 1 the height is about 1.44 L. At s = 1 the logarithm is 0,
            // hence the branch.
            h = (k - 1.0f) / std::log(s) * L;
        }
        const float u = d.Dot(AxisU) * k, v = d.Dot(AxisV) * k;
        const float c = std::cos(angle), sn = std::sin(angle);
        return Origin + AxisU * (u * c - v * sn) + AxisV * (v * c + u * sn) + AxisW * h;
    }
    const float t = d.Dot(AxisU) / L;
    const float k = s != 1.0f ? std::pow(s, t) : 1.0f;
    // The position along AxisU turns into an angle and the one along AxisV into the radius. From 0
    // to 360 degrees with 4 segments, a point one step along (t = 1) lands at 90 degrees.
    const float angle = ((EndAngle - StartAngle) * t / float(n) + StartAngle) * kDegToRad;
    const float r = d.Dot(AxisV);
    const float h = d.Dot(AxisW) + ForwardStep * t;
    return Origin + (AxisU * (std::cos(angle) * r) + AxisV * (std::sin(angle) * r) + AxisW * h) * k;
}

// Appends one matrix per segment and leaves what out already holds. A segment count below 1 is
// corrected in the record itself, even when there is no volume.
void WrapToolParams::BuildInstances(VolumeObject* volume, DynArray<cMat4>& out) {
    if (WrapSegments <= 0) WrapSegments = 1;
    if (!volume) return;
    const cMat4& V = volume->volumeToWorld;
    const int n = WrapSegments;
    float L;
    if (!StepLength(*this, L)) {
        // The caller still gets n matrices, all equal to the volume's own transform.
        for (int i = 0; i < n; ++i) out.Add(V);
        return;
    }
    const float s = StepScaleOf(*this);
    const bool grows = s != 1.0f;
    // The 1 is a filler; both uses of lnS are behind the grows test.
    const float lnS = grows ? std::log(s) : 1.0f;
    if (WrapType == 1) {
        cMat4 R = cMat4::Identity;
        const cMat4 turn = cMat4::RotationAround(Origin, AxisW, TwistAngle);
        for (int i = 0; i < n; ++i) {
            const float a = std::pow(s, float(i));
            // The same height that WrapPoint gives at t = i, so copies and wrapped points meet.
            // With L = 10 and s = 2, copy 1 moves by about 14.4 and copy 2 by about 43.3; without
            // growth they move by 10 and 20.
            const float along = grows ? (a - 1.0f) * L / lnS : float(i) * L;
            out.Add(V * cMat4::ScalingAroundUniform(Origin, a) * R * cMat4::Translation(AxisW * along));
            // Multiplied after use, so copy 0 is not turned and copy i has i turns; at 30 degrees
            // copy 3 stands at 90.
            R = R * turn;
        }
        return;
    }
    // From 0 to 360 degrees with 4 segments the copies turn by 0, 90, 180 and 270, so the last
    // stops one step short of the full span.
    const float step = (EndAngle - StartAngle) / float(n);
    for (int i = 0; i < n; ++i) {
        const float c = std::pow(s, float(i));
        const float q = grows ? (c - 1.0f) / lnS : float(i);
        out.Add(V * cMat4::ScalingAroundUniform(Origin, c) * cMat4::RotationAround(Origin, AxisW, float(i) * step) *
                cMat4::Translation(AxisW * (ForwardStep * q)));
    }
}

void WrapToolParams::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    GetTypeHandler<_index>();
    GetTypeHandler<_bool>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<CtrlISlider>();
    Enumerator* types = EnumeratorRegistry::GetOrCreate("WRAP_TYPE");
    // Names are added only to an empty enumerator, so repeated registration makes no duplicates.
    // The order matters: type 1 is the twist in the code above.
    if (types && types->GetCount() == 0) {
        types->AddName("WRAP_BEND");
        types->AddName("WRAP_TWIST");
    }
    // The slider helpers capture this by reference, so each assignment below applies to the
    // registrations after it: -1 for both wrap types, 1 for the bend, 2 for the twist. Sliders
    // used by both types are registered under each.
    int mask = -1;
    const auto clear = [] { PendingFlags().Clear(); };
    const auto fslider = [&](float& v, const char* name, float lo, float hi, float start) {
        auto* r = new FloatSliderRange();
        r->minimum = lo, r->maximum = hi, r->defaultValue = start, r->scale = 1, r->flag = 0;
        clear();
        AddMember<CtrlFSlider>(&v, name, "float", sizeof(float), r, mask);
    };
    const auto islider = [&](int& v, const char* name, int lo, int hi, int start) {
        auto* r = new IntSliderRange();
        r->minimum = lo, r->maximum = hi, r->defaultValue = start;
        clear();
        AddMember<CtrlISlider>(&v, name, "int", sizeof(int), r, mask);
    };
    clear();
    RegisterMember(this, GetTypeHandler<_index>(), &WrapType, "WrapType", types, GetClassName(), 0, mask);
    clear();
    AddMember<_bool>(&PreviewImmediately, "PreviewImmediately", "bool", sizeof(bool), nullptr, mask);
    clear();
    AddMember<_bool>(&MergeToSeparateInstances, "MergeToSeparateInstances", "bool", sizeof(bool), nullptr, mask);
    mask = 1;
    islider(WrapSegments, "WrapSegments", 1, 20, 1);
    fslider(StartAngle, "StartAngle", 0, 360, -180);
    fslider(EndAngle, "EndAngle", 0, 360, 180);
    fslider(ForwardStep, "ForwardStep", 0, 100, 0);
    fslider(StepScale, "StepScale", 0, 2, 1);
    fslider(SelfOverlap, "SelfOverlap", 0, 100, 0);
    mask = 2;
    islider(WrapSegments, "WrapSegments", 1, 20, 1);
    fslider(TwistAngle, "TwistAngle", 0, 360, 0);
    fslider(StepScale, "StepScale", 0, 2, 1);
    fslider(SelfOverlap, "SelfOverlap", 0, 100, 0);
    clear();
    EndRegisterMembers();
}

}  // namespace voxel
