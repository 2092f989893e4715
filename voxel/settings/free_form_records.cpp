// The reflected records of the free-form primitives: their member tables,
// which members the panel shows, the reset buttons and the reactions to
// member edits.
#include <algorithm>
#include <cstring>

#include "ClassEngine/slider_range.h"
#include "comms/core/str.h"
#include "voxel/settings/member_registrar.h"
#include "voxel/primitives/primitives.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

// One switch shared by all custom primitives; each instance keeps its own seenSmooth to notice
// that it has changed.
bool CustomFFP::SmoothPrimitive = false;

// Two primitives have the same shape when both their preset key and their sub key match. The sub
// keys are fetched only after the main keys agree, and the two buffers are reused for them.
bool BasePrim::IsSameShape(BasePrim& other) {
    comms::cStr a, b;
    GetPresetKey(a);
    other.GetPresetKey(b);
    if (std::strcmp(a.c_str(), b.c_str()) != 0) return false;
    GetPresetSubKey(a);
    other.GetPresetSubKey(b);
    return std::strcmp(a.c_str(), b.c_str()) == 0;
}

// Set replaces whatever the caller's string held, which IsSameShape relies on when it reuses its
// buffers. With ffName "box" the key is "ffbox".
void FreeFormPrim::GetPresetKey(comms::cStr& out) {
    out.Set("ff");
    out.Append(ffName.c_str());
}

void FreeFormPrim::GetPresetSubKey(comms::cStr& out) { out.Set(ffSubName.c_str()); }

// Each bit here matches a group() value in the member table below, so a new group needs its bit
// added in both places. The sums work as bitwise ORs because no bit is added twice.
int FreeFormPrim::GetMemberMask() {
    int m = CP.child ? 0x1000 : 0;
    if (Hidden) m += 0x400;
    if (CP.TransformAsAWhole) m += 0x800;
    // The details slider's bit needs a current volume in surface mode and is never set together
    // with the 0x400 bit of the Fit buttons.
    if (CurrentVolume && CurrentVolume->surfaceMode && !Hidden) m += 0x10000;
    // Frame editing returns early, leaving out the symmetry, inner radius and thickness groups. A
    // frozen frame gives 3 (groups 1 and 2: scale buttons, position and axes), a free one 6
    // (groups 2 and 4: position, axes and sizes). Outside frame editing a plain surface primitive
    // gives 8 + 0x20 = 0x28.
    if (frameEdit) return m + (CP.frozenFrame ? 3 : 6);
    m += 8;
    if (CP.IsSurf) m += 0x20;
    if (CP.UseInnerRadius) m += 0x10;
    return m;
}

bool FreeFormPrim::OnMemberChanged(void*, void*, void*, void*) {
    // An edit has already been written into these fields, so the box is set again from its own
    // values.
    CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, CP.SideA, CP.SideB, CP.SideC);
    // Must run before GetFrame overwrites previousFrame, or the edit would be measured against
    // itself and give no movement.
    CP.AccumulateTransform(CP.previousFrame, true);
    // What is accumulated now is the reference of the next change.
    CP.GetFrame(CP.previousFrame);
    CP.changed = 1;
    CP.rebuild = 1;
    return true;
}

// Puts the box at the origin with unit axes and sides of 50. Unlike the reset buttons below, it
// writes no undo step.
void FreeFormPrim::ResetFrame() {
    CP.SetBox(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 50, 50, 50);
}

void FreeFormPrim::ResetAxis() {
    // The undo step is written before the box changes, so that it holds the old axes; the position
    // and sides are passed through unchanged.
    PrimitiveUndo::Write();
    CP.rebuild = 1;
    CP.SetBox(CP.Pos, cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), CP.SideA, CP.SideB, CP.SideC);
}

void FreeFormPrim::ResetPosition() {
    PrimitiveUndo::Write();
    CP.SetBox(cVec3(0, 0, 0), CP.AxisX, CP.AxisY, CP.AxisZ, CP.SideA, CP.SideB, CP.SideC);
}

void FreeFormPrim::ResetSize() {
    PrimitiveUndo::Write();
    CP.rebuild = 1;
    // The same default side of 50 as in ResetFrame; change both together.
    CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, 50, 50, 50);
}

// The seen values start equal to the shared settings, so that OnMemberChanged does not take
// settings made before this primitive existed for a new edit.
CustomFFP::CustomFFP() {
    for (int i = 0; i < 3; ++i) seenCage[i] = CageResolution[i];
    seenSmooth = SmoothPrimitive;
    CP.Smooth = SmoothPrimitive ? 1 : 0;
}

bool CustomFFP::OnMemberChanged(void*, void*, void*, void*) {
    for (int i = 0; i < 3; ++i)
        if (CageResolution[i] != seenCage[i]) {
            // The clamp comes before the copy, so the cage gets 2..8 points a side: 1 becomes 2
            // and 12 becomes 8. The bounded value also goes back into the shared setting.
            CageResolution[i] = std::clamp(CageResolution[i], 2, 8);
            CP.cageSize[i] = CageResolution[i];
        }
    // The switch is shared, so it may have been flipped through another primitive; this one
    // catches up at its next member change, with a rebuild and its subdivision cleared.
    if (SmoothPrimitive != seenSmooth) {
        seenSmooth = SmoothPrimitive;
        CP.Smooth = SmoothPrimitive ? 1 : 0;
        CP.rebuild = 1;
        CP.ClearSubdivision();
    }
    return false;
}

}  // namespace voxel

QUIL_MEMBERS(voxel::FreeFormPrim)
{
    using voxel::MemberRegistrar;
    GetTypeHandler<_bool>();
    GetTypeHandler<_float>();
    GetTypeHandler<_int>();
    GetTypeHandler<_str>();
    GetTypeHandler<CtrlFSlider>();
    MemberRegistrar r{this};
    // A mask stays in force for every later entry until the next group() call, so moving an entry
    // can change when it is shown.
    const auto group = [&](int mask) { r.mask = mask; };
    const auto floats = [&](float* a, float* b, float* c, const char* na, const char* nb, const char* nc) {
        r.Value<_float>(a, na);
        r.Value<_float>(b, nb);
        r.Value<_float>(c, nc);
    };
    // These entries are hidden; the position and axes are registered a second time in group 2 as
    // visible fields on the same floats.
    r.hidden = true;
    r.Value<_bool>(&CP.UseInnerRadius, "CP.UseInnerRadius");
    r.Value<_bool>(&CP.IsSurf, "CP.IsSurf");
    r.Value<_float>(&CP.InnerRadiusDef, "CP.InnerRadiusDef");
    floats(&CP.Pos.x, &CP.Pos.y, &CP.Pos.z, "CP.Pos.x", "CP.Pos.y", "CP.Pos.z");
    floats(&CP.AxisX.x, &CP.AxisX.y, &CP.AxisX.z, "CP.AxisX.x", "CP.AxisX.y", "CP.AxisX.z");
    floats(&CP.AxisY.x, &CP.AxisY.y, &CP.AxisY.z, "CP.AxisY.x", "CP.AxisY.y", "CP.AxisY.z");
    floats(&CP.AxisZ.x, &CP.AxisZ.y, &CP.AxisZ.z, "CP.AxisZ.x", "CP.AxisZ.y", "CP.AxisZ.z");
    r.hidden = false;
    r.Delim("D");
    r.Index(&SubPrim, "", EnumeratorRegistry::GetOrCreate("SUBPRIM"));
    r.Value<_bool>(&CP.TransformAsAWhole, "TransformAsAWhole");
    group(0x1000);
    r.Value<_bool>(&CP.LocGizmo.MoveOnlyGizmo, "MoveOnlyGizmo");
    // The sliders are handed the addresses of these ranges, so they are static to outlive this
    // function.
    static FloatSliderRange innerRadius{0.01f, 1.0f, 0.8f, 1.0f, 0};
    static FloatSliderRange thickness{1.0f, 10.0f, 4.0f, 1.0f, 0};
    static FloatSliderRange details{0.1f, 4.0f, 1.0f, 1.0f, 0};
    group(0x10);
    r.Value<CtrlFSlider>(&CP.InnerRadius, "InnerRadius", false, &innerRadius);
    group(0x20);
    r.Value<CtrlFSlider>(&CP.Thickness, "ff_Thickness", false, &thickness);
    group(8);
    r.Delim("11124");
    r.Delim("Symmetry");
    r.Value<_bool>(&CP.SymX, "x");
    r.Value<_bool>(&CP.SymY, "y");
    r.Value<_bool>(&CP.SymZ, "z");
    r.Delim("3");
    r.Command("ResetPrim", &FreeFormPrim::ResetPrim);
    r.Command("EditPoints", &FreeFormPrim::EditPoints);
    r.Command("ResetPoints", &FreeFormPrim::ResetPoints);
    r.Delim("2");
    r.Command("ResetAxis", &FreeFormPrim::ResetAxis);
    r.Command("ResetPosition", &FreeFormPrim::ResetPosition);
    group(0x800);
    r.Delim("D");
    r.Delim("3");
    r.Command("MoveX", &FreeFormPrim::MoveX);
    r.Command("MoveY", &FreeFormPrim::MoveY);
    r.Command("MoveZ", &FreeFormPrim::MoveZ);
    // Two rows of two buttons: the uniform and the three axis variants.
    using Button = void (FreeFormPrim::*)();
    // Names and buttons are matched by index, so both arrays need the same order. A new row opens
    // at k = 0 and k = 2, giving for scaling Scale and ScaleX, then ScaleY and ScaleZ.
    const auto pairRows = [&](const char* const names[4], const Button buttons[4]) {
        for (int k = 0; k < 4; ++k) {
            if (k % 2 == 0) r.Delim("2");
            r.Command(names[k], buttons[k]);
        }
    };
    static const char* const scaleNames[4] = {"Scale", "ScaleX", "ScaleY", "ScaleZ"};
    static const Button scaleButtons[4] = {&FreeFormPrim::Scale, &FreeFormPrim::ScaleX, &FreeFormPrim::ScaleY,
                                           &FreeFormPrim::ScaleZ};
    static const char* const rotateNames[4] = {"Rotate", "RotateX", "RotateY", "RotateZ"};
    static const Button rotateButtons[4] = {&FreeFormPrim::Rotate, &FreeFormPrim::RotateX, &FreeFormPrim::RotateY,
                                            &FreeFormPrim::RotateZ};
    // Shared by group 0x800 and group 1, so the whole-transform panel and the frozen-frame panel
    // offer the same scale buttons.
    const auto scaleRow = [&] { pairRows(scaleNames, scaleButtons); };
    scaleRow();
    r.Delim("D");
    pairRows(rotateNames, rotateButtons);
    r.Delim("D");
    group(1);
    r.Value<_bool>(&CP.MoveOnlyGizmo, "MoveOnlyGizmo");
    r.Value<_bool>(&CP.LocalSpace, "LocalSpace");
    group(2);
    r.Delim("4");
    r.Delim("Pos");
    floats(&CP.Pos.x, &CP.Pos.y, &CP.Pos.z, "%$px", "%$py", "%$pz");
    r.Delim("4");
    r.Delim("AxisA");
    floats(&CP.AxisX.x, &CP.AxisX.y, &CP.AxisX.z, "$ax", "$ay", "$az");
    r.Delim("4");
    r.Delim("AxisB");
    floats(&CP.AxisY.x, &CP.AxisY.y, &CP.AxisY.z, "$bx", "$by", "$bz");
    r.Delim("4");
    r.Delim("AxisC");
    floats(&CP.AxisZ.x, &CP.AxisZ.y, &CP.AxisZ.z, "$cx", "$cy", "$cz");
    // Sizes can be typed only while the frame is not frozen; with a frozen frame group 1 offers
    // the scale buttons instead.
    group(4);
    r.Delim("4");
    r.Delim("Size");
    floats(&CP.SideA, &CP.SideB, &CP.SideC, "%$sa", "%$sb", "%$sc");
    r.Delim("2");
    r.Command("ResetAxis", &FreeFormPrim::ResetAxis);
    r.Command("ResetSize", &FreeFormPrim::ResetSize);
    group(1);
    scaleRow();
    r.Delim("2");
    r.Command("ResetAxis", &FreeFormPrim::ResetAxis);
    r.Command("ResetSpace", &FreeFormPrim::ResetSpace);
    r.Command("ToLocalCenter", &FreeFormPrim::ToLocalCenter);
    // -1 has all bits set, so the entries that follow are tied to no single panel state.
    group(-1);
    r.hidden = true;
    // The point store makes its elements by class name; its handler is the
    // registered prototype of the array class, never this record's own array.
    GetTypeHandler<voxel::Pt3D2>();
    // The array class is registered first because the next line looks its handler up by class
    // name.
    ClassRegistry::RegisterWithText(&CP.PStore, nullptr);
    BaseClass* store = GetTypeHandler<ClassArray<voxel::Pt3D2>>(CP.PStore.GetClassName());
    // The store goes in through RegisterMember directly rather than through r.Value, so its marks
    // and mask are supplied by hand.
    r.Marks(false, false);
    RegisterMember(this, store, &CP.PStore, "CP.PStore", nullptr, GetClassName(), 1, r.mask);
    r.Value<_str>(&CP.MeshName, "CP.MeshName");
    r.Value<_str>(&ffName, "ffName");
    r.Value<_str>(&ffSubName, "ffSubName");
    // The same field as the SUBPRIM list above, here as a hidden plain integer.
    r.Value<_int>(&SubPrim, "SubPrim");
    r.Value<_int>(&SubIndex, "SubIndex");
    r.Value<_int>(&CurIndex, "CurIndex");
    r.Value<_int>(&GeneralIndex, "GeneralIndex");
    r.Value<_int>(&BaseIndex, "BaseIndex");
    r.Value<_bool>(&CP.IsSurf, "CP.IsSurf");
    r.hidden = false;
    group(0x400);
    r.Delim("2");
    r.Command("Fit", &FreeFormPrim::Fit);
    r.Command("Fit2", &FreeFormPrim::Fit2Command);
    group(0x10000);
    r.Value<CtrlFSlider>(&DetailsLevel, "DetailsLevel", true, &details);
    // Leaves no pending flags behind for the next table that registers members.
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(voxel::CustomFFP, voxel::FreeFormPrim)
{
    GetTypeHandler<CtrlISlider>();
    voxel::MemberRegistrar r{this};
    static IntSliderRange cage{2, 5, 2};
    r.Value<_bool>(&SmoothPrimitive, "SmoothPrimitive", true);
    // The sliders edit the shared CageResolution directly, not a field of this primitive;
    // OnMemberChanged copies the values into its cage.
    r.Value<CtrlISlider>(&voxel::CageResolution[0], "CageX", true, &cage);
    r.Value<CtrlISlider>(&voxel::CageResolution[1], "CageY", true, &cage);
    r.Value<CtrlISlider>(&voxel::CageResolution[2], "CageZ", true, &cage);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
