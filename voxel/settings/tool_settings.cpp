// The voxel tool's settings and the registration of its member list: the
// settings of every mode, the command buttons of its options panel and the
// buttons of the primitives, each under the mask of the modes that show it.
#include "voxel/settings/tool_settings.h"

#include <cstring>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/slider_range.h"
#include "paint/curves/curve_tools.h"
#include "paint/transform/still_image.h"
#include "ui/kit/curve.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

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
int BorderStyle = 0;
float BorderFormParam = 1;
float MrgYaw = 0, MrgYawJitter = 0, MrgPitch = 0, MrgPitchJitter = 0, MrgRoll = 0, MrgRollJitter = 0;
int EstimatedPolycount = 0;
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
int ProfileType = 1;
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
_str& TypeTextThere = paint::TextToType;
bool FlipSpline = false;
float TextThickness = 8;

void ResetToolSettings() {
    NoiseDegree = 1;
    RemoveStretching = ThroughAllVolumes = false;
    GhostVolumes = 0;
    MarkDenseAreas = false;
    GrowPower = 1;
    ThawPower = PinchPower = FollowDegree = 0.5f;
    DoubleSided = true;
    BasePrim::DetailsLevel = 1;
    InstInSubtree = true;
    BareliefCoef = 1;
    ExtrudeFreeEdges = false;
    BorderStyle = 0;
    BorderFormParam = 1;
    MrgYaw = MrgYawJitter = MrgPitch = MrgPitchJitter = MrgRoll = MrgRollJitter = 0;
    EstimatedPolycount = 0;
    MergeToSeparateInstances = MergeWithoutVoxelizing = false;
    ExtraIntanceDensity = 2;
    MergeToSeparateVolumes = CutThroughVolumes = MergeAsSkin = false;
    RespectNegativeVolumes = true;
    InSkinThickness = 4;
    OutSkinThickness = 0;
    MRG_MOVE = MRG_ROT = MRG_SCALE = true;
    ShiftX = ShiftY = ShiftZ = 0;
    InfiniteFriction = false;
    ClothGravity = 1;
    ClothFriction = 0.5f;
    ClothThickness = 4;
    SnakeSmoothSpeed1 = SnakeSmoothSpeed2 = 1;
    DiveEndsIntoSurface = true;
    OnlyOneSegment = false;
    ProfileType = 1;
    cmExtrudeMode = true;
    cmMoveMode = cmRotateMode = cmScaleMode = false;
    CurveFilledInside = RunBrushAlongCurve = StickCurveToGround = JaggedLineByDefault = false;
    SnapCurveToSymmPlane = CurvExtrudeUniformly = true;
    CurvInvertShiftAction = false;
    ProfileParam = SplOverallScale = 1;
    SplOverallRotation = 0;
    ApplyToWholeCurve = RotateAlongMotion = false;
    Spacing = 1;
    PosJitter = RotJitter = RadiusJitter = DepthJitter = 0;
    SpDependsOnPressure = false;
    SphereExtrusion = 0;
    ContinueFromFirstPoint = true;
    CubicInterpolation = false;
    for (int i = 0; i < 3; ++i) paint::SImg()[i].Visible = false;
    SketchSymmX = SketchSymmY = SketchSymmZ = false;
    SketchPreSmoothSteps = 6;
    SketchBevel = false;
    SketchSoftness = 0;
    AsAirbrush = false;
    TRN_MODE = 0;
    NumAxialClones = 4;
    MergeAxialAsInstances = false;
    TypeTextThere.Set("");
    FlipSpline = false;
    TextThickness = 8;
    ClickToPickObject = true;
}

namespace {

// The named enumerator, filled with names valued 0, 1, ... unless it holds
// names already.
Enumerator* FillWhenEmpty(const char* enumName, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(enumName);
    if (e && e->GetCount() == 0)
        for (const char* name : names) e->AddName(name);
    return e;
}

// Slider ranges live as long as the member list.
FloatSliderRange* FloatRange(float lo, float hi, float start, float scale = 1, uint8_t reciprocal = 0) {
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

}  // namespace

}  // namespace voxel

using voxel::VoxelSculptTool;

void VoxelSculptTool::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    // The handlers exist before any flag is raised, so that no prototype
    // registration clears a pending flag.
    GetTypeHandler<_bool>();
    GetTypeHandler<_int>();
    GetTypeHandler<_float>();
    GetTypeHandler<_index>();
    GetTypeHandler<_str>();
    GetTypeHandler<Delimiter>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<CtrlISlider>();
    GetTypeHandler<ui::One2DCurve>();
    GetTypeHandler<voxel::StrightHandlers>();
    GetTypeHandler<voxel::CubPrim>();
    GetTypeHandler<voxel::FreeFormPrim>();
    GetTypeHandler<voxel::CustomFFP>();
    GetTypeHandler<voxel::WrapToolParams>();
    GetTypeHandler<voxel::PickPlaneParams>();

    using namespace voxel;
    int mask = -1;
    bool hidden = false;
    const auto marks = [&](bool isStatic) {
        PendingFlags().Clear();
        if (isStatic) SetPendingStatic();
        if (hidden) PendingFlags().hiddenInPanel = 1;
    };
    const auto Bool = [&](bool& v, const char* name) {
        marks(true);
        AddMember<_bool>(&v, name, "bool", sizeof(bool), nullptr, mask);
    };
    const auto Float = [&](float& v, const char* name) {
        marks(true);
        AddMember<_float>(&v, name, "float", sizeof(float), nullptr, mask);
    };
    const auto Int = [&](int& v, const char* name) {
        marks(true);
        AddMember<_int>(&v, name, "int", sizeof(int), nullptr, mask);
    };
    const auto FSlider = [&](float& v, const char* name, float lo, float hi, float start) {
        marks(true);
        AddMember<CtrlFSlider>(&v, name, "float", sizeof(float), FloatRange(lo, hi, start), mask);
    };
    const auto ISlider = [&](int& v, const char* name, int lo, int hi, int start) {
        marks(true);
        AddMember<CtrlISlider>(&v, name, "int", sizeof(int), IntRange(lo, hi, start), mask);
    };
    const auto Index = [&](int& v, const char* name, Enumerator* values) {
        BaseClass* handler = GetTypeHandler<_index>();
        marks(true);
        RegisterMember(this, handler, &v, name, values, GetClassName(), 0, mask);
    };
    Enumerator* borderStyles =
        FillWhenEmpty("VOXBORDERSTYLE", {"voBorderRound", "voBorderPlane", "voBorderSharp"});
    Enumerator* profiles =
        FillWhenEmpty("CURV_PROF_3D", {"CP3D_STRIGHT", "CP3D_ROUND", "CP3D_CONE", "CP3D_ARROW", "CP3D_BKARROW",
                                       "CP3D_BOTHARROW", "CP3D_SHARP", "CP3D_BKSHARP", "CP3D_BOTHSHARH",
                                       "CP3D_MUSCLE", "CP3D_MUSCLE2", "CP3D_TENDON"});
    Enumerator* transposeModes =
        FillWhenEmpty("TRN_MODE", {"TRN_LINE", "TRN_BILINE", "TRN_SPHERE", "TRN_CUSTOM", "TRN_OBJECT"});
    const auto Delim = [&](const char* name) {
        marks(true);
        ::RegisterMember<Delimiter>(this, &GlobalDelimiter(), name, nullptr, mask);
    };
    const auto Command = [&](const char* name, void (VoxelSculptTool::*f)()) {
        auto* command = _method<VoxelSculptTool>::Make(f);
        if (!command) return;
        marks(false);
        RegisterMember(this, command, this, name, nullptr, GetClassName(), 0, mask);
    };
    // A part of the tool object shown through its own members; noXml keeps
    // it out of the settings file.
    const auto Object = [&](BaseClass& member, const char* name, bool noXml) {
        ClassRegistry::RegisterWithText(&member, nullptr);
        member.SetParentRecursive(this);
        BaseClass* handler = ClassRegistry::FindPrototype(member.GetClassName());
        marks(false);
        if (noXml) SetPendingNoSave();
        RegisterMember(this, handler ? handler : &member, &member, name, nullptr, GetClassName(), 1, mask);
    };
    const auto LastMember = [&]() {
        ClassRecord* r = GetClassRecord();
        return r->members.Values[r->members.Count() - 1];
    };
    // "GizmoX" .. "GizmoZ": the box handle's position inside the tool.
    const auto ToolFloat = [&](float& v, const char* name) {
        marks(false);
        AddMember<_float>(&v, name, "float", sizeof(float), nullptr, mask);
    };

    // ---- every mode (hidden)
    hidden = true;
    Bool(ClickToPickObject, "ClickToPickObject");
    Float(NoiseDegree, "NoiseDegree");
    Bool(RemoveStretching, "RemoveStretching");
    Bool(ThroughAllVolumes, "ThroughAllVolumes");
    Float(GrowPower, "GrowPower");
    Float(ThawPower, "ThawPower");
    Float(PinchPower, "PinchPower");
    Float(FollowDegree, "FollowDegree");
    Bool(DoubleSided, "DoubleSided");
    ToolFloat(CHandler.CP.Pos.x, "GizmoX");
    ToolFloat(CHandler.CP.Pos.y, "GizmoY");
    ToolFloat(CHandler.CP.Pos.z, "GizmoZ");
    Float(BasePrim::DetailsLevel, "BasePrim::DetailsLevel");
    {
        // The flatten-flow curve of the surface brushes travels with the
        // settings.
        BaseClass* handler = GetTypeHandler<ui::One2DCurve>();
        FlattenFlowCurve.SetParentRecursive(this);
        marks(true);
        RegisterMember(this, handler, &FlattenFlowCurve, "FlattenFlowCurve", nullptr, GetClassName(), 0, mask);
    }
    hidden = false;

    // ---- instances, mode 22
    mask = int(0x80000000u);
    Command("NewInstance", &VoxelSculptTool::NewInstance);
    Command("NewMirrorInstance", &VoxelSculptTool::NewMirrorInstance);
    Delim("2");
    Command("NewMirrorX", &VoxelSculptTool::NewMirrorX);
    Command("NewMirrorY", &VoxelSculptTool::NewMirrorY);
    Delim("2");
    Command("NewMirrorZ", &VoxelSculptTool::NewMirrorZ);
    Command("NewInverse", &VoxelSculptTool::NewInverse);
    Bool(InstInSubtree, "InstInSubtree");
    Delim("D");

    mask = 0x100;
    Command("Apply", &VoxelSculptTool::Apply);

    // ---- wrap, mode 23
    mask = 0x40000;
    Object(WrapParams, "WrapParams", false);
    Delim("D");
    Object(SHandler, "SHandler", true);

    // ---- relief, modes 25 and 26
    mask = 0x2000000;
    FSlider(BareliefCoef, "BareliefCoef", 0, 1, 1);
    Bool(ExtrudeFreeEdges, "ExtrudeFreeEdges");
    Object(SHandler, "SHandler", true);

    // ---- box handle
    mask = 0x80000;
    Object(CHandler, "CHandler", true);

    mask = int(0x80000000u);
    Delim("D");
    Command("UnInstanceAll", &VoxelSculptTool::UnInstanceAll);
    Command("UnInstanceThis", &VoxelSculptTool::UnInstanceThis);
    Command("UnInstanceLikeThis", &VoxelSculptTool::UnInstanceLikeThis);

    // ---- area border
    mask = 0x200000;
    Index(BorderStyle, "BorderStyle", borderStyles);
    Delim("D");
    mask = 0x400000;
    FSlider(BorderFormParam, "BorderFormParam", 0, 4, 1);

    // ---- merge, mode 31
    mask = 0x4000000;
    FSlider(MrgYaw, "MrgYaw", -180, 180, 0);
    FSlider(MrgYawJitter, "MrgYawJitter", -180, 180, 0);
    FSlider(MrgPitch, "MrgPitch", -180, 180, 0);
    FSlider(MrgPitchJitter, "MrgPitchJitter", -180, 180, 0);
    FSlider(MrgRoll, "MrgRoll", -180, 180, 0);
    FSlider(MrgRollJitter, "MrgRollJitter", -180, 180, 0);
    mask = 0x2;
    Delim("231");
    Int(EstimatedPolycount, "EstimatedPolycount");
    LastMember()->listFlag = 1;  // display-only
    Command("AutoScale", &VoxelSculptTool::AutoScale);
    Bool(MergeToSeparateInstances, "MergeToSeparateInstances");
    Bool(MergeWithoutVoxelizing, "MergeWithoutVoxelizing");
    mask = 0x10000;
    FSlider(ExtraIntanceDensity, "ExtraIntanceDensity", 1, 8, 2);
    mask = 0x20000;
    Bool(MergeToSeparateVolumes, "MergeToSeparateVolumes");
    mask = 0x30000;
    Bool(RespectNegativeVolumes, "RespectNegativeVolumes");
    Bool(CutThroughVolumes, "CutThroughVolumes");
    mask = 0x20000;
    Bool(MergeAsSkin, "MergeAsSkin");
    mask = 0x8000000;
    FSlider(InSkinThickness, "InSkinThickness", 0, 10, 4);
    FSlider(OutSkinThickness, "OutSkinThickness", 0, 10, 0);
    mask = 0x2;
    Delim("2");
    Command("SEL_MESH", &VoxelSculptTool::SelectMergeMesh);
    Command("SUBD_MESH", &VoxelSculptTool::SubdivideMergeMesh);
    Delim("2");
    Command("MRG_PEN", &VoxelSculptTool::MergeByPen);
    Command("MRG_TRANSFORM", &VoxelSculptTool::MergeByTransform);
    Command("MAKE_CLOSED", &VoxelSculptTool::CloseMergeMesh);
    Command("PICK_RETOPO", &VoxelSculptTool::PickRetopoMesh);

    // ---- cloth, mode 40: while the run does not run, and while it runs
    mask = 0x10000000;
    Delim("2");
    Command("SEL_MESH", &VoxelSculptTool::SelectMergeMesh);
    Command("SUBD_MESH", &VoxelSculptTool::SubdivideMergeMesh);
    Delim("2");
    Command("START_CLOTH", &VoxelSculptTool::StartCloth);
    Command("RESET_CLOTH", &VoxelSculptTool::ResetClothRun);
    Delim("2");
    Command("PICK_RETOPO", &VoxelSculptTool::PickRetopoMesh);
    Command("DROP_TO_RETOPO", &VoxelSculptTool::DropToRetopo);
    Command("RESET_PLANE", &VoxelSculptTool::ResetClothPlane);
    Bool(InfiniteFriction, "InfiniteFriction");
    FSlider(ClothGravity, "ClothGravity", 0, 2, 1);
    FSlider(ClothFriction, "ClothFriction", 0, 1, 0.5f);
    FSlider(ClothThickness, "ClothThickness", 2, 8, 4);
    mask = 0x20000000;
    Delim("2");
    Command("START_CLOTH", &VoxelSculptTool::StartCloth);
    Command("PAUSE_CLOTH", &VoxelSculptTool::PauseCloth);
    Delim("2");
    Command("END_CLOTH", &VoxelSculptTool::EndCloth);
    Command("RESET_CLOTH", &VoxelSculptTool::ResetClothRun);
    Bool(InfiniteFriction, "InfiniteFriction");
    FSlider(ClothGravity, "ClothGravity", 0, 2, 1);
    FSlider(ClothFriction, "ClothFriction", 0, 1, 0.5f);
    FSlider(ClothThickness, "ClothThickness", 2, 8, 4);

    // ---- merge axes: only in the settings file
    mask = 0x10;
    Delim("3");
    Bool(MRG_MOVE, "MRG_MOVE");
    Bool(MRG_ROT, "MRG_ROT");
    Bool(MRG_SCALE, "MRG_SCALE");

    mask = 0x4000000;
    FSlider(ShiftX, "ShiftX", -1, 1, 0);
    FSlider(ShiftY, "ShiftY", -1, 1, 0);
    FSlider(ShiftZ, "ShiftZ", -1, 1, 0);

    // ---- spline strokes, modes 35 and 34
    mask = 0x4;
    FSlider(SnakeSmoothSpeed1, "SnakeSmoothSpeed1", 0, 5, 1);
    Command("SPL_TUBE", &VoxelSculptTool::DropProfileMesh);
    mask = 0x8;
    FSlider(SnakeSmoothSpeed2, "SnakeSmoothSpeed2", 0, 5, 1);
    Command("SPL_TUBE", &VoxelSculptTool::DropProfileMesh);
    Bool(DiveEndsIntoSurface, "DiveEndsIntoSurface");
    Bool(OnlyOneSegment, "OnlyOneSegment");
    Index(ProfileType, "ProfileType", profiles);

    // ---- curves, mode 33
    mask = 0x40000060;
    Delim("2");
    Bool(cmExtrudeMode, "Extrude::1");
    Bool(cmMoveMode, "Move::1");
    Delim("2");
    Bool(cmRotateMode, "xRotate::1");
    Bool(cmScaleMode, "Scale::1");
    Delim("D");
    Bool(CurveFilledInside, "CurveFilledInside");
    Bool(RunBrushAlongCurve, "RunBrushAlongCurve");
    Bool(StickCurveToGround, "StickCurveToGround");
    Bool(JaggedLineByDefault, "JaggedLineByDefault");
    Bool(SnapCurveToSymmPlane, "SnapCurveToSymmPlane");
    Bool(CurvInvertShiftAction, "CurvInvertShiftAction");
    Bool(CurvExtrudeUniformly, "CurvExtrudeUniformly");
    Delim("2");
    Command("SPL_NEW_CURVE", &VoxelSculptTool::NewCurve);
    Command("SPL_TUBE", &VoxelSculptTool::DropProfileMesh);
    Delim("2");
    Command("SPL_RESET_SCALE", &VoxelSculptTool::ResetCurveScale);
    Command("SPL_RESET_ANGLES", &VoxelSculptTool::ResetCurveAngles);
    Delim("2");
    Command("SPL_HARDNESS", &VoxelSculptTool::ToggleCurveHardness);
    Command("SPL_CLOSENESS", &VoxelSculptTool::ToggleCurveClosed);
    Delim("2");
    Command("SPL_DEL_CURVE", &VoxelSculptTool::DeleteCurve);
    Command("SPL_DEL_POINT", &VoxelSculptTool::DeleteCurvePoint);
    Delim("2");
    Command("SPL_CLEARALL", &VoxelSculptTool::ClearCurves);
    Command("SPL_EXPORT", &VoxelSculptTool::ExportCurves);
    Delim("D");
    Delim("3");
    Command("SAVE_CURVE", &VoxelSculptTool::SaveCurves);
    Command("LOAD_CURVE", &VoxelSculptTool::LoadCurves);
    Command("EDIT_CURVE", &VoxelSculptTool::EditCurvePoints);
    Index(ProfileType, "ProfileType", profiles);
    FSlider(ProfileParam, "ProfileParam", 0, 2, 1);
    FSlider(SplOverallScale, "SplOverallScale", 0, 2, 1);
    mask = 0x60;
    FSlider(SplOverallRotation, "SplOverallRotation", -180, 180, 0);
    mask = 0x40000060;
    Bool(ApplyToWholeCurve, "ApplyToWholeCurve");
    mask = 0x40000000;
    Bool(RotateAlongMotion, "RotateAlongMotion");
    {
        // Shown as 100 / spacing.
        marks(true);
        AddMember<CtrlFSlider>(&Spacing, "Spacing", "float", sizeof(float), FloatRange(0.25f, 10, 1, 100, 1),
                               mask);
    }
    FSlider(PosJitter, "PosJitter", 0, 2, 0);
    FSlider(RotJitter, "RotJitter", 0, 360, 0);
    FSlider(RadiusJitter, "RadiusJitter", 0, 1, 0);
    FSlider(DepthJitter, "DepthJitter", 0, 1, 0);

    // ---- sphere strokes, mode 8
    mask = 0x80;
    Delim("2");
    Bool(SpDependsOnPressure, "SpDependsOnPressure");
    FSlider(SphereExtrusion, "SphereExtrusion", -2, 2, 0);
    Bool(ContinueFromFirstPoint, "ContinueFromFirstPoint");
    Bool(CubicInterpolation, "CubicInterpolation");

    // ---- plane pick, modes 9 and 10
    mask = 0x1000;
    Object(PickPlParams, "PickPlParams", false);

    // ---- sketch, mode 32
    mask = 0x2000;
    Int(EstimatedPolycount, "EstimatedPolycount");
    LastMember()->listFlag = 1;
    Delim("2");
    Command("HowToUseSketch", &VoxelSculptTool::HowToUseSketch);
    Command("ApplySketch", &VoxelSculptTool::ApplySketch);
    Delim("2");
    Bool(paint::SImg()[0].Visible, "Visible@1");
    Command("ChooseXRefImage", &VoxelSculptTool::ChooseXRefImage);
    Delim("2");
    Bool(paint::SImg()[1].Visible, "Visible@2");
    Command("ChooseYRefImage", &VoxelSculptTool::ChooseYRefImage);
    Delim("2");
    Bool(paint::SImg()[2].Visible, "Visible@3");
    Command("ChooseZRefImage", &VoxelSculptTool::ChooseZRefImage);
    Delim("D");
    Delim("2");
    Command("ClearCurrentRef", &VoxelSculptTool::ClearCurrentRef);
    Command("FillCurrentRef", &VoxelSculptTool::FillCurrentRef);
    Command("ResetSketch", &VoxelSculptTool::ResetSketch);
    Delim("11124");
    Delim("Symmetry");
    Bool(SketchSymmX, "x");
    Bool(SketchSymmY, "y");
    Bool(SketchSymmZ, "z");
    ISlider(SketchPreSmoothSteps, "SketchPreSmoothSteps", 0, 16, 6);
    Bool(SketchBevel, "SketchBevel");
    FSlider(SketchSoftness, "SketchSoftness", 0, 4, 0);

    // ---- transpose, mode 16
    mask = 0x8000;
    Bool(AsAirbrush, "AsAirbrush");
    mask = 0x4000;
    Index(TRN_MODE, "TRN_MODE", transposeModes);
    Delim("2");
    Command("ClearSelection", &VoxelSculptTool::ClearPoseSelection);
    Command("InvertPoseSel", &VoxelSculptTool::InvertPoseSelection);
    Delim("2");
    Command("StorePoseSel", &VoxelSculptTool::StorePoseSelection);
    Command("RecallPoseSel", &VoxelSculptTool::RecallPoseSelection);
    Command("SmoothPoseSel", &VoxelSculptTool::SmoothPoseSelection);
    Object(SHandler, "SHandler", true);

    // ---- axial clones, mode 24
    mask = 0x100000;
    Object(SHandler, "SHandler", true);
    ISlider(NumAxialClones, "NumAxialClones", 2, 16, 4);
    Bool(MergeAxialAsInstances, "MergeAxialAsInstances");
    Command("Apply", &VoxelSculptTool::Apply);

    // ---- primitives, mode 38: one button per primitive, three to a row
    // under the caption of its group.
    mask = 0x800000;
    if (!PrimitiveListsBuilt && PrimitiveList.Count() == 0) FillPrimitiveList(PrimitiveList, 0);
    {
        std::string group;
        int pending = 0;
        const int n = PrimitiveList.Count();
        for (int i = 0; i < n; ++i) {
            BasePrim* p = PrimitiveList[i];
            if (!p || p->HasNoButton()) continue;
            const char* g = p->GetGroupName() ? p->GetGroupName() : "";
            if (group != g) {
                group = g;
                Delim(group.c_str());
                pending = 0;
            }
            if (pending <= 0) {
                int count = 0;
                for (int k = i; k < n; ++k) {
                    BasePrim* q = PrimitiveList[k];
                    if (!q) continue;
                    const char* qg = q->GetGroupName() ? q->GetGroupName() : "";
                    if (group != qg) break;
                    if (!q->HasNoButton()) ++count;
                }
                if (count > 0) {
                    if (count > 3) count = 3;
                    const char* row[] = {"0", "1", "2", "3"};
                    Delim(row[count]);
                    pending = count;
                }
            }
            comms::cStr key;
            p->GetPresetKey(key);
            Command(key.c_str(), &VoxelSculptTool::OnPrimitiveButton);
            --pending;
        }
    }
    Delim("D");
    Command("MorePrimitives", &VoxelSculptTool::MorePrimitives);
    Delim("2");
    Command("PrimUsage", &VoxelSculptTool::PrimitiveUsage);
    Command("PRefresh", &VoxelSculptTool::RefreshPrimitives);
    Delim("You_may_use_Models_Splines");
    {
        marks(true);
        ::RegisterMember<ClassPtr<BasePrim>>(this, &CurrentPrimitive, "", nullptr, mask);
        LastMember()->noSave = 1;
    }

    // ---- text, mode 39
    mask = 0x1000000;
    Delim("2");
    Bool(cmExtrudeMode, "Extrude::1");
    Bool(cmMoveMode, "Move::1");
    Delim("2");
    Bool(cmRotateMode, "Rotate::1");
    Bool(cmScaleMode, "Scale::1");
    Delim("D");
    Bool(StickCurveToGround, "StickCurveToGround");
    Bool(JaggedLineByDefault, "JaggedLineByDefault");
    Bool(SnapCurveToSymmPlane, "SnapCurveToSymmPlane");
    Bool(CurvInvertShiftAction, "CurvInvertShiftAction");
    Delim("2");
    Command("SPL_DEL_CURVE", &VoxelSculptTool::DeleteCurve);
    Command("SPL_DEL_POINT", &VoxelSculptTool::DeleteCurvePoint);
    Delim("2");
    Command("SPL_RESET_SCALE", &VoxelSculptTool::ResetCurveScale);
    Command("SPL_RESET_ANGLES", &VoxelSculptTool::ResetCurveAngles);
    Delim("2");
    Command("SPL_HARDNESS", &VoxelSculptTool::ToggleCurveHardness);
    Command("SPL_CLOSENESS", &VoxelSculptTool::ToggleCurveClosed);
    Delim("D");
    Delim("2");
    Command("SAVE_CURVE", &VoxelSculptTool::SaveCurves);
    Command("LOAD_CURVE", &VoxelSculptTool::LoadCurves);
    {
        // The text tool's font and text: both tools show and use the same.
        BaseClass* font = GetTypeHandler<paint::_WinFont>();
        marks(true);
        RegisterMember(this, font, &paint::TextFont, "TextFont", nullptr, GetClassName(), 0, mask);
        marks(true);
        ::RegisterMember<_str>(this, &TypeTextThere, "TypeTextThere", nullptr, mask);
    }
    Bool(FlipSpline, "FlipSpline");
    FSlider(TextThickness, "TextThickness", 1, 30, 8);
    FSlider(SplOverallRotation, "SplOverallRotation", -180, 180, 0);
    Bool(ApplyToWholeCurve, "ApplyToWholeCurve");
    PendingFlags().Clear();
    EndRegisterMembers();
}
