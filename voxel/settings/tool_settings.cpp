// The voxel tool's settings and the registration of its member list: the
// settings of every mode, the command buttons of its options panel and the
// buttons of the primitives, each under the mask of the modes that show it.
#include "voxel/settings/tool_settings.h"

#include <cstring>
#include <iterator>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/slider_range.h"
#include "paint/curves/curve_tools.h"
#include "paint/transform/still_image.h"
#include "ui/kit/curve.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// The starting values from here on are what a fresh run uses. Where a setting has a slider, its
// row in kToolMembers repeats the number as the slider's default, so the two have to be changed
// together, as with ClothThickness, which is 4 in both places.
float NoiseDegree = 1;
bool RemoveStretching = false;
bool ThroughAllVolumes = false;
int GhostVolumes = 0;
bool MarkDenseAreas = false;
float GrowPower = 1, ThawPower = 0.5f, PinchPower = 0.5f, FollowDegree = 0.5f;
bool DoubleSided = true;
float BasePrim::DetailsLevel = 1;
bool InstInSubtree = true;
float BareliefCoef = 1;
bool ExtrudeFreeEdges = false;
// Holds the position of a name in VOXBORDERSTYLE. The value 2 makes ModeMemberMask add the bit
// that shows BorderFormParam, so the order of those names matters.
int BorderStyle = 0;
float BorderFormParam = 1;
float MrgYaw = 0, MrgYawJitter = 0, MrgPitch = 0, MrgPitchJitter = 0, MrgRoll = 0, MrgRollJitter = 0;
// Registered twice, for the merge and the sketch modes, and each time behind a DisplayOnly row, so
// the panel shows the number without offering it for editing.
int EstimatedPolycount = 0;
// MergeToSeparateInstances picks between two sets of rows: on, it brings ExtraIntanceDensity
// (0x10000); off, it brings MergeToSeparateVolumes and MergeAsSkin (0x20000). Rows under 0x30000
// stay in both cases.
bool MergeToSeparateInstances = false, MergeWithoutVoxelizing = false;
float ExtraIntanceDensity = 2;
bool MergeToSeparateVolumes = false, RespectNegativeVolumes = true, CutThroughVolumes = false, MergeAsSkin = false;
float InSkinThickness = 4, OutSkinThickness = 0;
bool MRG_MOVE = true, MRG_ROT = true, MRG_SCALE = true;
float ShiftX = 0, ShiftY = 0, ShiftZ = 0;
bool InfiniteFriction = false;
float ClothGravity = 1, ClothFriction = 0.5f, ClothThickness = 4;
float SnakeSmoothSpeed1 = 1, SnakeSmoothSpeed2 = 1;
bool DiveEndsIntoSurface = true, OnlyOneSegment = false;
// Starts at 1, the second name of CURV_PROF_3D, CP3D_ROUND. One variable serves the spline strokes
// and the curves, so a choice made in one mode shows up in the other.
int ProfileType = 1;
// The curve and the text modes register these same four switches. cmRotateMode also matters
// outside the panel: while it is on, IsPointerOverHandle reports a handle in modes 33 and 39 only
// where a curve stroke lies under the pointer or another handle test succeeds.
bool cmExtrudeMode = true, cmMoveMode = false, cmRotateMode = false, cmScaleMode = false;
bool CurveFilledInside = false, RunBrushAlongCurve = false, StickCurveToGround = false, JaggedLineByDefault = false;
bool SnapCurveToSymmPlane = true, CurvInvertShiftAction = false, CurvExtrudeUniformly = true;
float ProfileParam = 1, SplOverallScale = 1, SplOverallRotation = 0;
bool ApplyToWholeCurve = false, RotateAlongMotion = false;
float Spacing = 1;
float PosJitter = 0, RotJitter = 0, RadiusJitter = 0, DepthJitter = 0;
bool SpDependsOnPressure = false;
float SphereExtrusion = 0;
bool ContinueFromFirstPoint = true, CubicInterpolation = false;
bool SketchSymmX = false, SketchSymmY = false, SketchSymmZ = false;
int SketchPreSmoothSteps = 6;
bool SketchBevel = false;
float SketchSoftness = 0;
bool AsAirbrush = false;
int TRN_MODE = 0;
bool MergeAxialAsInstances = false;
// A reference to the text tool's own string, not a copy, so an edit made through either tool is
// seen by both.
_str& TypeTextThere = paint::TextToType;
bool FlipSpline = false;
float TextThickness = 8;

namespace {

// The named enumerator, filled with names valued 0, 1, ... unless it holds
// names already.
Enumerator* FillWhenEmpty(const char* enumName, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(enumName);
    // Names are added only to an empty enumerator, so entries that are already there keep their
    // values and a second call adds no duplicates. The position gives the value: TRN_CUSTOM comes
    // fourth and is 3, the number ModeMemberMask compares with. A null enumerator is passed back
    // as null.
    if (e && e->GetCount() == 0)
        for (const char* name : names) e->AddName(name);
    return e;
}

// Slider ranges live as long as the member list.
FloatSliderRange* FloatRange(float lo, float hi, float start, float scale = 1, uint8_t reciprocal = 0) {
    // Allocated once per slider row and not freed here, because the registered member keeps using
    // the range for its limits.
    auto* r = new FloatSliderRange();
    r->minimum = lo;
    r->maximum = hi;
    r->defaultValue = start;
    r->scale = scale;
    r->flag = reciprocal;
    return r;
}

IntSliderRange* IntRange(int lo, int hi, int start) {
    auto* r = new IntSliderRange();
    r->minimum = lo;
    r->maximum = hi;
    r->defaultValue = start;
    return r;
}

// The kinds of rows of the member table. Mask and Hidden rows set what the
// rows after them are registered with.
enum class Row : uint8_t {
    // The mask holds until the next Mask row replaces it, also across the blocks of the table. A
    // row inserted in the middle therefore takes the mask above it.
    Mask,
    Hidden,
    Bool,
    Float,
    Int,
    // Kept apart from Float because the value lies inside the tool object; Add registers it
    // without the static flag that the program-wide variables get.
    ToolFloat,
    FSlider,
    ISlider,
    Index,
    Delim,
    Command,
    TwoButtons,
    Object,
    Rows,
    // Holds for the next registered member alone, and a delimiter counts as one. The row must
    // therefore stand directly before the value it is meant for.
    DisplayOnly,
    FlowCurve,
    PrimitiveButtons,
    PrimitivePtr,
    TextFontAndText,
};

// Where a member lives when it is no fixed program-wide variable: a part of
// the tool, or a variable reached through a call.
using Place = void* (*)(VoxelSculptTool&);
using Part = BaseClass& (*)(VoxelSculptTool&);
using Command = void (VoxelSculptTool::*)();

// The enumerators of the _index members.
enum EnumSlot : uint8_t { kBorderStyles, kProfiles, kTransposeModes, kEnumCount };

// One flat record for every kind of row, with most fields left at their defaults. The builders
// below use designated initializers, which must follow the order of declaration, so moving a field
// here can stop them from compiling.
struct MemberRow {
    Row kind;
    const char* name = nullptr;
    const char* name2 = nullptr;  // the second button of a TwoButtons row
    void* at = nullptr;
    // When set, it wins over at. It is called while the table is walked, not when the table is
    // built, because the address depends on the live tool or on a call.
    Place place = nullptr;
    Part part = nullptr;
    Command command = nullptr;
    Command command2 = nullptr;
    const MemberRow* rows = nullptr;  // the shared rows a Rows row stands for
    // For a Rows row this is also the number of shared rows.
    int value = 0;  // the mask, the hidden switch, the enumerator slot
    // Read for Object rows alone.
    bool noXml = false;
    float lo = 0, hi = 0, start = 0, scale = 1;
    uint8_t reciprocal = 0;
    int ilo = 0, ihi = 0, istart = 0;
};

// Takes an unsigned value so that 0x80000000u can be written in the table. The cast to int keeps
// the bit pattern, although the number turns negative.
constexpr MemberRow Mask(unsigned mask) { return {.kind = Row::Mask, .value = int(mask)}; }
constexpr MemberRow Hidden(bool on) { return {.kind = Row::Hidden, .value = on}; }
constexpr MemberRow Bool(bool& v, const char* name) { return {.kind = Row::Bool, .name = name, .at = &v}; }
// The overload for switches reached through a call, such as the Visible flags of the reference
// images.
constexpr MemberRow Bool(Place p, const char* name) { return {.kind = Row::Bool, .name = name, .place = p}; }
constexpr MemberRow Float(float& v, const char* name) { return {.kind = Row::Float, .name = name, .at = &v}; }
constexpr MemberRow Int(int& v, const char* name) { return {.kind = Row::Int, .name = name, .at = &v}; }
// "GizmoX" .. "GizmoZ": the box handle's position inside the tool.
constexpr MemberRow ToolFloat(Place p, const char* name) { return {.kind = Row::ToolFloat, .name = name, .place = p}; }
// scale and reciprocal change how the number is shown, not what is stored. Spacing, with scale 100
// and reciprocal 1, runs from 0.25 to 10 and is shown from 400 down to 10; its default of 1 reads
// 100.
constexpr MemberRow FSlider(float& v, const char* name, float lo, float hi, float start, float scale = 1,
                            uint8_t reciprocal = 0) {
    return {.kind = Row::FSlider,
            .name = name,
            .at = &v,
            .lo = lo,
            .hi = hi,
            .start = start,
            .scale = scale,
            .reciprocal = reciprocal};
}
constexpr MemberRow ISlider(int& v, const char* name, int lo, int hi, int start) {
    return {.kind = Row::ISlider, .name = name, .at = &v, .ilo = lo, .ihi = hi, .istart = start};
}
// values is a slot of the enums array that RegisterMembers fills, not an enumerator pointer, since
// the enumerators do not exist yet when this constant table is made.
constexpr MemberRow Index(int& v, const char* name, EnumSlot values) {
    return {.kind = Row::Index, .name = name, .at = &v, .value = values};
}
constexpr MemberRow Delim(const char* name) { return {.kind = Row::Delim, .name = name}; }
constexpr MemberRow Cmd(const char* name, Command f) { return {.kind = Row::Command, .name = name, .command = f}; }
// A "2" delimiter and the two buttons after it.
constexpr MemberRow TwoButtons(const char* name, Command f, const char* name2, Command f2) {
    return {.kind = Row::TwoButtons, .name = name, .name2 = name2, .command = f, .command2 = f2};
}
// A part of the tool object shown through its own members; noXml keeps it
// out of the settings file.
constexpr MemberRow Object(Part p, const char* name, bool noXml) {
    return {.kind = Row::Object, .name = name, .part = p, .noXml = noXml};
}
// The member registered next shows its value only (the entry's list flag).
constexpr MemberRow DisplayOnly() { return {.kind = Row::DisplayOnly}; }
constexpr MemberRow Special(Row kind) { return {.kind = kind}; }
// Rows that more than one mode shows, under the mask of the rows before.
template <size_t N>
constexpr MemberRow Rows(const MemberRow (&rows)[N]) {
    // The count is deduced from the array, so adding a shared row needs no second change. The row
    // keeps a pointer to the array, which must outlive the table; the shared arrays here have
    // static storage.
    return {.kind = Row::Rows, .rows = rows, .value = int(N)};
}

template <auto M>
BaseClass& ToolPart(VoxelSculptTool& t) {
    // Turns a pointer to a member into a plain function, which is what the table can store. The
    // member has to derive from BaseClass for the return to compile.
    return t.*M;
}
template <int Axis>
void* GizmoAxis(VoxelSculptTool& t) {
    // Returns an address inside the tool's own box handle, so loading GizmoX to GizmoZ moves that
    // handle directly.
    auto& p = t.CHandler.CP.Pos;
    return Axis == 0 ? &p.x : Axis == 1 ? &p.y : &p.z;
}
template <int K>
void* RefImageVisible(VoxelSculptTool&) {
    return &paint::SImg()[K].Visible;
}

using Sculpt = VoxelSculptTool;

// The cloth settings, while the run does not run and while it runs.
const MemberRow kClothSettings[] = {
    Bool(InfiniteFriction, "InfiniteFriction"),
    FSlider(ClothGravity, "ClothGravity", 0, 2, 1),
    FSlider(ClothFriction, "ClothFriction", 0, 1, 0.5f),
    FSlider(ClothThickness, "ClothThickness", 2, 8, 4),
};

// The curve and the text modes: the transform keys and the drawing options
// they share.
const MemberRow kCurveExtrudeMove[] = {
    Delim("2"),
    Bool(cmExtrudeMode, "Extrude::1"),
    Bool(cmMoveMode, "Move::1"),
    Delim("2"),
};
// Split from the extrude and move rows because the rotate switch stands between them under two
// names: xRotate::1 in mode 33 and Rotate::1 in mode 39. The order on the panel stays the same in
// both.
const MemberRow kCurveScale[] = {
    Bool(cmScaleMode, "Scale::1"),
    Delim("D"),
};
const MemberRow kCurveDrawing[] = {
    Bool(StickCurveToGround, "StickCurveToGround"),
    Bool(JaggedLineByDefault, "JaggedLineByDefault"),
    Bool(SnapCurveToSymmPlane, "SnapCurveToSymmPlane"),
    Bool(CurvInvertShiftAction, "CurvInvertShiftAction"),
};

// The member list in its order: the hidden settings of every mode, then each
// mode's settings and buttons under the mask of the modes that show them.
const MemberRow kToolMembers[] = {
    // ---- every mode (hidden)
    Hidden(true),
    Bool(ClickToPickObject, "ClickToPickObject"),
    Float(NoiseDegree, "NoiseDegree"),
    Bool(RemoveStretching, "RemoveStretching"),
    Bool(ThroughAllVolumes, "ThroughAllVolumes"),
    Float(GrowPower, "GrowPower"),
    Float(ThawPower, "ThawPower"),
    Float(PinchPower, "PinchPower"),
    Float(FollowDegree, "FollowDegree"),
    Bool(DoubleSided, "DoubleSided"),
    ToolFloat(GizmoAxis<0>, "GizmoX"),
    ToolFloat(GizmoAxis<1>, "GizmoY"),
    ToolFloat(GizmoAxis<2>, "GizmoZ"),
    Float(BasePrim::DetailsLevel, "BasePrim::DetailsLevel"),
    Special(Row::FlowCurve),
    Hidden(false),

    // ---- instances, mode 22
    Mask(0x80000000u),
    Cmd("NewInstance", &Sculpt::NewInstance),
    Cmd("NewMirrorInstance", &Sculpt::NewMirrorInstance),
    TwoButtons("NewMirrorX", &Sculpt::NewMirrorX, "NewMirrorY", &Sculpt::NewMirrorY),
    TwoButtons("NewMirrorZ", &Sculpt::NewMirrorZ, "NewInverse", &Sculpt::NewInverse),
    Bool(InstInSubtree, "InstInSubtree"),
    Delim("D"),

    Mask(0x100),
    Cmd("Apply", &Sculpt::Apply),

    // ---- wrap, mode 23
    Mask(0x40000),
    Object(ToolPart<&Sculpt::WrapParams>, "WrapParams", false),
    Delim("D"),
    Object(ToolPart<&Sculpt::SHandler>, "SHandler", true),

    // ---- relief, modes 25 and 26
    Mask(0x2000000),
    FSlider(BareliefCoef, "BareliefCoef", 0, 1, 1),
    Bool(ExtrudeFreeEdges, "ExtrudeFreeEdges"),
    Object(ToolPart<&Sculpt::SHandler>, "SHandler", true),

    // ---- box handle
    Mask(0x80000),
    Object(ToolPart<&Sculpt::CHandler>, "CHandler", true),

    Mask(0x80000000u),
    Delim("D"),
    Cmd("UnInstanceAll", &Sculpt::UnInstanceAll),
    Cmd("UnInstanceThis", &Sculpt::UnInstanceThis),
    Cmd("UnInstanceLikeThis", &Sculpt::UnInstanceLikeThis),

    // ---- area border
    Mask(0x200000),
    Index(BorderStyle, "BorderStyle", kBorderStyles),
    Delim("D"),
    Mask(0x400000),
    FSlider(BorderFormParam, "BorderFormParam", 0, 4, 1),

    // ---- merge, mode 31
    Mask(0x4000000),
    FSlider(MrgYaw, "MrgYaw", -180, 180, 0),
    FSlider(MrgYawJitter, "MrgYawJitter", -180, 180, 0),
    FSlider(MrgPitch, "MrgPitch", -180, 180, 0),
    FSlider(MrgPitchJitter, "MrgPitchJitter", -180, 180, 0),
    FSlider(MrgRoll, "MrgRoll", -180, 180, 0),
    FSlider(MrgRollJitter, "MrgRollJitter", -180, 180, 0),
    Mask(0x2),
    Delim("231"),
    DisplayOnly(),
    Int(EstimatedPolycount, "EstimatedPolycount"),
    Cmd("AutoScale", &Sculpt::AutoScale),
    Bool(MergeToSeparateInstances, "MergeToSeparateInstances"),
    Bool(MergeWithoutVoxelizing, "MergeWithoutVoxelizing"),
    Mask(0x10000),
    FSlider(ExtraIntanceDensity, "ExtraIntanceDensity", 1, 8, 2),
    Mask(0x20000),
    Bool(MergeToSeparateVolumes, "MergeToSeparateVolumes"),
    Mask(0x30000),
    Bool(RespectNegativeVolumes, "RespectNegativeVolumes"),
    Bool(CutThroughVolumes, "CutThroughVolumes"),
    Mask(0x20000),
    Bool(MergeAsSkin, "MergeAsSkin"),
    Mask(0x8000000),
    FSlider(InSkinThickness, "InSkinThickness", 0, 10, 4),
    FSlider(OutSkinThickness, "OutSkinThickness", 0, 10, 0),
    Mask(0x2),
    TwoButtons("SEL_MESH", &Sculpt::SelectMergeMesh, "SUBD_MESH", &Sculpt::SubdivideMergeMesh),
    Delim("2"),
    Cmd("MRG_PEN", &Sculpt::MergeByPen),
    Cmd("MRG_TRANSFORM", &Sculpt::MergeByTransform),
    Cmd("MAKE_CLOSED", &Sculpt::CloseMergeMesh),
    Cmd("PICK_RETOPO", &Sculpt::PickRetopoMesh),

    // ---- cloth, mode 40: while the run does not run, and while it runs
    Mask(0x10000000),
    TwoButtons("SEL_MESH", &Sculpt::SelectMergeMesh, "SUBD_MESH", &Sculpt::SubdivideMergeMesh),
    TwoButtons("START_CLOTH", &Sculpt::StartCloth, "RESET_CLOTH", &Sculpt::ResetClothRun),
    Delim("2"),
    Cmd("PICK_RETOPO", &Sculpt::PickRetopoMesh),
    Cmd("DROP_TO_RETOPO", &Sculpt::DropToRetopo),
    Cmd("RESET_PLANE", &Sculpt::ResetClothPlane),
    Rows(kClothSettings),
    Mask(0x20000000),
    TwoButtons("START_CLOTH", &Sculpt::StartCloth, "PAUSE_CLOTH", &Sculpt::PauseCloth),
    TwoButtons("END_CLOTH", &Sculpt::EndCloth, "RESET_CLOTH", &Sculpt::ResetClothRun),
    Rows(kClothSettings),

    // ---- merge axes: only in the settings file
    Mask(0x10),
    Delim("3"),
    Bool(MRG_MOVE, "MRG_MOVE"),
    Bool(MRG_ROT, "MRG_ROT"),
    Bool(MRG_SCALE, "MRG_SCALE"),

    Mask(0x4000000),
    FSlider(ShiftX, "ShiftX", -1, 1, 0),
    FSlider(ShiftY, "ShiftY", -1, 1, 0),
    FSlider(ShiftZ, "ShiftZ", -1, 1, 0),

    // ---- spline strokes, modes 35 and 34
    Mask(0x4),
    FSlider(SnakeSmoothSpeed1, "SnakeSmoothSpeed1", 0, 5, 1),
    Cmd("SPL_TUBE", &Sculpt::DropProfileMesh),
    Mask(0x8),
    FSlider(SnakeSmoothSpeed2, "SnakeSmoothSpeed2", 0, 5, 1),
    Cmd("SPL_TUBE", &Sculpt::DropProfileMesh),
    Bool(DiveEndsIntoSurface, "DiveEndsIntoSurface"),
    Bool(OnlyOneSegment, "OnlyOneSegment"),
    Index(ProfileType, "ProfileType", kProfiles),

    // ---- curves, mode 33
    Mask(0x40000060),
    Rows(kCurveExtrudeMove),
    Bool(cmRotateMode, "xRotate::1"),
    Rows(kCurveScale),
    Bool(CurveFilledInside, "CurveFilledInside"),
    Bool(RunBrushAlongCurve, "RunBrushAlongCurve"),
    Rows(kCurveDrawing),
    Bool(CurvExtrudeUniformly, "CurvExtrudeUniformly"),
    TwoButtons("SPL_NEW_CURVE", &Sculpt::NewCurve, "SPL_TUBE", &Sculpt::DropProfileMesh),
    TwoButtons("SPL_RESET_SCALE", &Sculpt::ResetCurveScale, "SPL_RESET_ANGLES", &Sculpt::ResetCurveAngles),
    TwoButtons("SPL_HARDNESS", &Sculpt::ToggleCurveHardness, "SPL_CLOSENESS", &Sculpt::ToggleCurveClosed),
    TwoButtons("SPL_DEL_CURVE", &Sculpt::DeleteCurve, "SPL_DEL_POINT", &Sculpt::DeleteCurvePoint),
    TwoButtons("SPL_CLEARALL", &Sculpt::ClearCurves, "SPL_EXPORT", &Sculpt::ExportCurves),
    Delim("D"),
    Delim("3"),
    Cmd("SAVE_CURVE", &Sculpt::SaveCurves),
    Cmd("LOAD_CURVE", &Sculpt::LoadCurves),
    Cmd("EDIT_CURVE", &Sculpt::EditCurvePoints),
    Index(ProfileType, "ProfileType", kProfiles),
    FSlider(ProfileParam, "ProfileParam", 0, 2, 1),
    FSlider(SplOverallScale, "SplOverallScale", 0, 2, 1),
    Mask(0x60),
    FSlider(SplOverallRotation, "SplOverallRotation", -180, 180, 0),
    Mask(0x40000060),
    Bool(ApplyToWholeCurve, "ApplyToWholeCurve"),
    Mask(0x40000000),
    Bool(RotateAlongMotion, "RotateAlongMotion"),
    // Shown as 100 / spacing.
    FSlider(Spacing, "Spacing", 0.25f, 10, 1, 100, 1),
    FSlider(PosJitter, "PosJitter", 0, 2, 0),
    FSlider(RotJitter, "RotJitter", 0, 360, 0),
    FSlider(RadiusJitter, "RadiusJitter", 0, 1, 0),
    FSlider(DepthJitter, "DepthJitter", 0, 1, 0),

    // ---- sphere strokes, mode 8
    Mask(0x80),
    Delim("2"),
    Bool(SpDependsOnPressure, "SpDependsOnPressure"),
    FSlider(SphereExtrusion, "SphereExtrusion", -2, 2, 0),
    Bool(ContinueFromFirstPoint, "ContinueFromFirstPoint"),
    Bool(CubicInterpolation, "CubicInterpolation"),

    // ---- plane pick, modes 9 and 10
    Mask(0x1000),
    Object(ToolPart<&Sculpt::PickPlParams>, "PickPlParams", false),

    // ---- sketch, mode 32
    Mask(0x2000),
    DisplayOnly(),
    Int(EstimatedPolycount, "EstimatedPolycount"),
    TwoButtons("HowToUseSketch", &Sculpt::HowToUseSketch, "ApplySketch", &Sculpt::ApplySketch),
    Delim("2"),
    Bool(RefImageVisible<0>, "Visible@1"),
    Cmd("ChooseXRefImage", &Sculpt::ChooseXRefImage),
    Delim("2"),
    Bool(RefImageVisible<1>, "Visible@2"),
    Cmd("ChooseYRefImage", &Sculpt::ChooseYRefImage),
    Delim("2"),
    Bool(RefImageVisible<2>, "Visible@3"),
    Cmd("ChooseZRefImage", &Sculpt::ChooseZRefImage),
    Delim("D"),
    Delim("2"),
    Cmd("ClearCurrentRef", &Sculpt::ClearCurrentRef),
    Cmd("FillCurrentRef", &Sculpt::FillCurrentRef),
    Cmd("ResetSketch", &Sculpt::ResetSketch),
    Delim("11124"),
    Delim("Symmetry"),
    Bool(SketchSymmX, "x"),
    Bool(SketchSymmY, "y"),
    Bool(SketchSymmZ, "z"),
    ISlider(SketchPreSmoothSteps, "SketchPreSmoothSteps", 0, 16, 6),
    Bool(SketchBevel, "SketchBevel"),
    FSlider(SketchSoftness, "SketchSoftness", 0, 4, 0),

    // ---- transpose, mode 16
    Mask(0x8000),
    Bool(AsAirbrush, "AsAirbrush"),
    Mask(0x4000),
    Index(TRN_MODE, "TRN_MODE", kTransposeModes),
    TwoButtons("ClearSelection", &Sculpt::ClearPoseSelection, "InvertPoseSel", &Sculpt::InvertPoseSelection),
    Delim("2"),
    Cmd("StorePoseSel", &Sculpt::StorePoseSelection),
    Cmd("RecallPoseSel", &Sculpt::RecallPoseSelection),
    Cmd("SmoothPoseSel", &Sculpt::SmoothPoseSelection),
    Object(ToolPart<&Sculpt::SHandler>, "SHandler", true),

    // ---- axial clones, mode 24
    Mask(0x100000),
    Object(ToolPart<&Sculpt::SHandler>, "SHandler", true),
    ISlider(NumAxialClones, "NumAxialClones", 2, 16, 4),
    Bool(MergeAxialAsInstances, "MergeAxialAsInstances"),
    Cmd("Apply", &Sculpt::Apply),

    // ---- primitives, mode 38
    Mask(0x800000),
    Special(Row::PrimitiveButtons),
    Delim("D"),
    Cmd("MorePrimitives", &Sculpt::MorePrimitives),
    TwoButtons("PrimUsage", &Sculpt::PrimitiveUsage, "PRefresh", &Sculpt::RefreshPrimitives),
    Delim("You_may_use_Models_Splines"),
    Special(Row::PrimitivePtr),

    // ---- text, mode 39
    Mask(0x1000000),
    Rows(kCurveExtrudeMove),
    Bool(cmRotateMode, "Rotate::1"),
    Rows(kCurveScale),
    Rows(kCurveDrawing),
    TwoButtons("SPL_DEL_CURVE", &Sculpt::DeleteCurve, "SPL_DEL_POINT", &Sculpt::DeleteCurvePoint),
    TwoButtons("SPL_RESET_SCALE", &Sculpt::ResetCurveScale, "SPL_RESET_ANGLES", &Sculpt::ResetCurveAngles),
    TwoButtons("SPL_HARDNESS", &Sculpt::ToggleCurveHardness, "SPL_CLOSENESS", &Sculpt::ToggleCurveClosed),
    Delim("D"),
    TwoButtons("SAVE_CURVE", &Sculpt::SaveCurves, "LOAD_CURVE", &Sculpt::LoadCurves),
    Special(Row::TextFontAndText),
    Bool(FlipSpline, "FlipSpline"),
    FSlider(TextThickness, "TextThickness", 1, 30, 8),
    FSlider(SplOverallRotation, "SplOverallRotation", -180, 180, 0),
    Bool(ApplyToWholeCurve, "ApplyToWholeCurve"),
};

// The primitives with a button from i on, up to the end of the group.
int ButtonsInGroup(int i, int n, const std::string& group) {
    // Counts ahead without registering anything. A primitive without a button is not counted, yet
    // it still ends the group if its group name differs. Empty slots are skipped and end nothing.
    // The caller starts at a primitive that has a button and belongs to the group, so it gets at
    // least 1.
    int count = 0;
    for (int k = i; k < n; ++k) {
        BasePrim* q = PrimitiveList[k];
        if (!q) continue;
        const char* qg = q->GetGroupName() ? q->GetGroupName() : "";
        if (group != qg) break;
        if (!q->HasNoButton()) ++count;
    }
    return count;
}

// Registers the rows of the member table on the tool. AddValue registers a
// value member through the tool's own type check: (row kind, address, name,
// slider range, mask).
template <class AddValue>
class MemberTableWalk {
public:
    // Keeps references to the tool and the callable and a pointer to the enumerator array, copying
    // none of them. All three must outlive the walk, which holds in RegisterMembers because they
    // live in, or beyond, the same call.
    MemberTableWalk(VoxelSculptTool& tool, Enumerator* const* enums, const AddValue& addValue)
        : tool_(tool), enums_(enums), addValue_(addValue) {}

    // Also called by Add for a Rows row. The state lives in the object and not in this call, so
    // shared rows take the mask and the hidden switch in force at that point, and any change they
    // made would last after them.
    void Walk(const MemberRow* rows, int count) {
        for (int i = 0; i < count; ++i) Add(rows[i]);
    }

private:
    VoxelSculptTool& tool_;
    Enumerator* const* enums_;
    const AddValue& addValue_;
    // All bits set, so the hidden settings at the top of the table, which come before the first
    // Mask row, are registered for every mode.
    int mask_ = -1;
    bool hidden_ = false;
    bool displayOnly_ = false;  // raised by a DisplayOnly row for the next member

    // Prepares the pending flags for exactly one registration and must come right before it. It
    // starts by clearing, so nothing carries over from an earlier member, and it lowers
    // displayOnly_ once that has been used. Anything that may register a class has to happen
    // before this call, or the flags are lost.
    void Marks(bool isStatic) {
        PendingFlags().Clear();
        if (isStatic) SetPendingStatic();
        if (hidden_) PendingFlags().hiddenInPanel = 1;
        if (displayOnly_) SetPendingListFlag();
        displayOnly_ = false;
    }
    // The common path for members that bring their own handler. kind is 1 for the object parts and
    // 0 for the others; extra carries the enumerator of an _index member and is null elsewhere.
    void Register(BaseClass* handler, void* address, const char* name, void* extra, int kind) {
        tool_.RegisterMember(&tool_, handler, address, name, extra, tool_.GetClassName(), kind, mask_);
    }
    // Valid only straight after a registration. On an empty list the index would be -1, and after
    // another registration it would name the wrong member.
    MemberEntry* LastMember() {
        ClassRecord* r = tool_.GetClassRecord();
        return r->members.Values[r->members.Count() - 1];
    }
    void* Address(const MemberRow& row) { return row.place ? row.place(tool_) : row.at; }

    void Add(const MemberRow& row) {
        switch (row.kind) {
            case Row::Mask: mask_ = row.value; break;
            case Row::Hidden: hidden_ = row.value != 0; break;
            case Row::Bool:
            case Row::Float:
            case Row::Int:
            case Row::ToolFloat: {
                // The place is reached before the flags are raised: reaching
                // it may register classes, which clears them.
                void* at = Address(row);
                Marks(row.kind != Row::ToolFloat);
                addValue_(row.kind, at, row.name, nullptr, mask_);
                break;
            }
            case Row::FSlider:
                Marks(true);
                addValue_(row.kind, row.at, row.name, FloatRange(row.lo, row.hi, row.start, row.scale, row.reciprocal),
                          mask_);
                break;
            case Row::ISlider:
                Marks(true);
                addValue_(row.kind, row.at, row.name, IntRange(row.ilo, row.ihi, row.istart), mask_);
                break;
            case Row::Index: {
                // The handler is fetched ahead of Marks for the same reason as the address above:
                // creating a prototype would clear the flags.
                BaseClass* handler = GetTypeHandler<_index>();
                Marks(true);
                Register(handler, row.at, row.name, enums_[row.value], 0);
                break;
            }
            case Row::Delim: AddDelim(row.name); break;
            case Row::Command: AddCommand(row.name, row.command); break;
            case Row::TwoButtons:
                // The delimiter sets the two-column layout, so it has to be registered before both
                // buttons.
                AddDelim("2");
                AddCommand(row.name, row.command);
                AddCommand(row.name2, row.command2);
                break;
            case Row::Object: AddObject(row.part(tool_), row.name, row.noXml); break;
            case Row::Rows: Walk(row.rows, row.value); break;
            case Row::DisplayOnly: displayOnly_ = true; break;
            case Row::FlowCurve: AddFlowCurve(); break;
            case Row::PrimitiveButtons: AddPrimitiveButtons(); break;
            case Row::PrimitivePtr:
                Marks(true);
                ::RegisterMember<ClassPtr<BasePrim>>(&tool_, &CurrentPrimitive, "", nullptr, mask_);
                // Set on the finished entry instead of through the pending flags, which is why it
                // must follow the registration at once. The member appears in the panel, but the
                // pointer to the current primitive is kept out of what is saved.
                LastMember()->noSave = 1;
                break;
            case Row::TextFontAndText: AddTextFontAndText(); break;
        }
    }

    // The delimiters share one global object; the name carries what differs, either a layout such
    // as "2" or "3" or a caption.
    void AddDelim(const char* name) {
        Marks(true);
        ::RegisterMember<Delimiter>(&tool_, &GlobalDelimiter(), name, nullptr, mask_);
    }
    void AddCommand(const char* name, Command f) {
        // Each button gets its own handler object wrapping the method, and the registered address
        // is the tool it is called on. If no handler can be made the row is dropped, and a raised
        // displayOnly_ would then pass to the next member.
        auto* command = _method<VoxelSculptTool>::Make(f);
        if (!command) return;
        Marks(false);
        Register(command, &tool_, name, nullptr, 0);
    }
    void AddObject(BaseClass& member, const char* name, bool noXml) {
        // The class is registered and the parent set before the prototype is looked up and before
        // Marks, since registering can clear pending flags. If no prototype is found, the member
        // serves as its own handler. One part may be listed under several masks, as SHandler is,
        // and all those entries point to the same object.
        ClassRegistry::RegisterWithText(&member, nullptr);
        member.SetParentRecursive(&tool_);
        BaseClass* handler = ClassRegistry::FindPrototype(member.GetClassName());
        Marks(false);
        // Has to follow Marks, which would clear it again.
        if (noXml) SetPendingNoSave();
        Register(handler ? handler : &member, &member, name, nullptr, 1);
    }
    // The flatten-flow curve of the surface brushes travels with the
    // settings.
    void AddFlowCurve() {
        BaseClass* handler = GetTypeHandler<ui::One2DCurve>();
        FlattenFlowCurve.SetParentRecursive(&tool_);
        Marks(true);
        Register(handler, &FlattenFlowCurve, "FlattenFlowCurve", nullptr, 0);
    }
    // The text tool's font and text: both tools show and use the same.
    void AddTextFontAndText() {
        BaseClass* font = GetTypeHandler<paint::_WinFont>();
        Marks(true);
        Register(font, &paint::TextFont, "TextFont", nullptr, 0);
        Marks(true);
        ::RegisterMember<_str>(&tool_, &TypeTextThere, "TypeTextThere", nullptr, mask_);
    }
    // One button per primitive, three to a row under the caption of its
    // group.
    void AddPrimitiveButtons() {
        // Fills the list only if it was neither built before nor holds anything, so primitives
        // that are already in use are not replaced.
        if (!PrimitiveListsBuilt && PrimitiveList.Count() == 0) FillPrimitiveList(PrimitiveList, 0);
        std::string group;
        int pending = 0;
        const int n = PrimitiveList.Count();
        for (int i = 0; i < n; ++i) {
            BasePrim* p = PrimitiveList[i];
            if (!p || p->HasNoButton()) continue;
            const char* g = p->GetGroupName() ? p->GetGroupName() : "";
            if (group != g) {
                group = g;
                // A new group name becomes a caption, and pending is reset so that the group opens
                // its own row even if the row before was not full.
                AddDelim(group.c_str());
                pending = 0;
            }
            if (pending <= 0) {
                // Counts what is left of the group to size the next row. With 5 buttons in a
                // group, the first pass finds 5, caps it at 3 and writes "3"; after three buttons
                // pending is 0, the count from the fourth on is 2, and "2" is written.
                int count = ButtonsInGroup(i, n, group);
                if (count > 0) {
                    if (count > 3) count = 3;
                    // Indexed by the capped count, so only 1 to 3 are reached here.
                    const char* row[] = {"0", "1", "2", "3"};
                    AddDelim(row[count]);
                    pending = count;
                }
            }
            comms::cStr key;
            p->GetPresetKey(key);
            // The buttons share one method; the preset key used as the name is what tells one from
            // another.
            AddCommand(key.c_str(), &VoxelSculptTool::OnPrimitiveButton);
            --pending;
        }
    }
};

// The handlers exist before any flag is raised, so that no prototype
// registration clears a pending flag.
void MakeMemberHandlers() {
    // A row kind that brings a new handler type needs a line here, or must fetch its handler
    // before calling Marks, as AddTextFontAndText does with the font.
    GetTypeHandler<_bool>();
    GetTypeHandler<_int>();
    GetTypeHandler<_float>();
    GetTypeHandler<_index>();
    GetTypeHandler<_str>();
    GetTypeHandler<Delimiter>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<CtrlISlider>();
    GetTypeHandler<ui::One2DCurve>();
    GetTypeHandler<StrightHandlers>();
    GetTypeHandler<CubPrim>();
    GetTypeHandler<FreeFormPrim>();
    GetTypeHandler<CustomFFP>();
    GetTypeHandler<WrapToolParams>();
    GetTypeHandler<PickPlaneParams>();
}

}  // namespace

}  // namespace voxel

using voxel::VoxelSculptTool;

void VoxelSculptTool::RegisterMembers() {
    // Passed to BeginRegisterMembers as the mark that the list exists. A repeated call leaves at
    // the next line, before the ranges and handlers are created a second time.
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    using namespace voxel;
    // Must come before the walk, because the value rows raise their flags first and use the
    // handler afterwards.
    MakeMemberHandlers();
    // Starts with null in all slots; the three assignments below fill one for each EnumSlot value,
    // so a new slot needs its own assignment before a row may use it.
    Enumerator* enums[kEnumCount] = {};
    enums[kBorderStyles] = FillWhenEmpty("VOXBORDERSTYLE", {"voBorderRound", "voBorderPlane", "voBorderSharp"});
    enums[kProfiles] =
        FillWhenEmpty("CURV_PROF_3D", {"CP3D_STRIGHT", "CP3D_ROUND", "CP3D_CONE", "CP3D_ARROW", "CP3D_BKARROW",
                                       "CP3D_BOTHARROW", "CP3D_SHARP", "CP3D_BKSHARP", "CP3D_BOTHSHARH",
                                       "CP3D_MUSCLE", "CP3D_MUSCLE2", "CP3D_TENDON"});
    enums[kTransposeModes] =
        FillWhenEmpty("TRN_MODE", {"TRN_LINE", "TRN_BILINE", "TRN_SPHERE", "TRN_CUSTOM", "TRN_OBJECT"});
    // The value members go through the type check of the tool's own
    // registration.
    const auto addValue = [this](Row kind, void* v, const char* name, void* range, int mask) {
        // The type name and the size describe the variable behind the address, not the control: an
        // FSlider row passes "float" although CtrlFSlider edits it. The default case is not
        // reached from Add, which sends just the value kinds.
        switch (kind) {
            case Row::Bool: AddMember<_bool>(v, name, "bool", sizeof(bool), range, mask); break;
            case Row::Float:
            case Row::ToolFloat: AddMember<_float>(v, name, "float", sizeof(float), range, mask); break;
            case Row::Int: AddMember<_int>(v, name, "int", sizeof(int), range, mask); break;
            case Row::FSlider: AddMember<CtrlFSlider>(v, name, "float", sizeof(float), range, mask); break;
            case Row::ISlider: AddMember<CtrlISlider>(v, name, "int", sizeof(int), range, mask); break;
            default: break;
        }
    };
    MemberTableWalk walk(*this, enums, addValue);
    walk.Walk(kToolMembers, int(std::size(kToolMembers)));
    // Clears what the last row may have left pending, so that it cannot stick to the first member
    // of whichever class registers next.
    PendingFlags().Clear();
    EndRegisterMembers();
}
