// The Main section of the options record: the variables with their start
// values and their registration, in registration order.
#include "ClassEngine/slider_range.h"
#include "comms/io/meshio.h"
#include "platform/win32/shell.h"
#include "ui/options/placements.h"
#include "ui/options/hot_keys.h"
#include "ui/options/navigation.h"
#include "ui/options/navi_system.h"
#include "ui/options/app_options.h"
#include "ui/options/folder_states.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"

namespace ui::opt {

// Both objects are registered field by field further down, under names that carry a
// "PenInterface::" or "GeneralPen::" prefix.
PenInterfaceOptions PenInterface;
GeneralPenOptions GeneralPen;

int TBN_Normalisation = 0;
int NormalsCalculationMethod = 0;
bool FlipPtexQuads = false;
int PtexTextureSize = 3;
bool ShowFocalShift = false;
bool ShowFalloff = true;
bool StorePenShapeForTools = true;
bool StorePenRadiusForTools = true;
// The four wheel variables index the same enumeration, "WHEEL_ACTION_ENUM". The start values 0, 1,
// 3 and 2 give each modifier a different entry; note that Shift has 3 and Alt has 2.
int WHEEL_ACTION = 0;
int CTRL_WHEEL_ACTION = 1;
int SHIFT_WHEEL_ACTION = 3;
int ALT_WHEEL_ACTION = 2;
// Alpha is in the top byte, then red, green and blue: 0xFF40CC40 is opaque, with red 64, green 204
// and blue 64.
Argb MainColor = 0xFF40CC40;
Argb BackColor = 0xFF000000;
// Elements 0, 1 and 3 are registered below as separate options. Element 2 is not among them, so
// this section does not carry it and it starts as false.
bool EnableChannels[4] = {true, true, false, true};
float NearPlane = 1.0f;
int PivotType = 0;
float SymmSnapValue = 0.4f;
float ViewBias = 3.0f;
int SnappingMethod2 = 1;
bool Global_DontSnapSubdVertices = true;
bool ProjectionThrough = false;
int FreezeViewMode = 0;
float FreezePScrollSpeed = 1.0f;
// A fixed start value, not a count taken from the machine.
int UsingProcessors = 32;
bool UseMultiCore = true;
bool UseMulticoreForSaving = true;
bool UseMRT = true;
bool PickFromAllLayers = false;
bool PickDepthToo = true;
bool PickFromCentralPoint = true;
int MeshViewQuality = 0;
int EnvMap = -1;
int NMAP_EXPORT_TYPE = 0;
int FILL_BORDERS_MODE = 0;
// The start value appears again as the last argument of the IntSlider call below; change both
// together.
int BorderEdgesWidth = 64;
// The start direction is not of unit length: the squares add up to about 0.566, a length of about
// 0.75. Code that needs a unit vector has to normalise it first.
float LightDirX = -0.450733f, LightDirY = -0.013461f, LightDirZ = 0.602237f;
float MillionsOfPolygons = 4.0f;
int TexSizeX = 2, TexSizeY = 2;
float LightAmbient = 0.0f;
bool LowShadersQuality = false;
bool ViewWireframe = false;
bool CurrentLayerWarning = true;
bool ShowThumbs = true, ShowIThumbs = true;
int PickerType = 1;
int PickColorMode = 0;
float PenSensivity = 1.0f;
float CamZoomSpeed = 1.0f, CamRotSpeed = 1.0f;
// Four independent switches rather than one choice; nothing here stops several from being true at
// once. Only NormalGrid starts on.
bool RareGrid = false, NormalGrid = true, DenseGrid = false, CustomGrid = false;
float GridStep3D = 1.0f;
int GridSubSections = 1;
int GridStepsCount = 10;
bool ShowAxisX = true, ShowAxisY = true, ShowAxisZ = true;
// These are factors, so 1.0 leaves a motion as it is. PollNavPlugins, for example, multiplies by
// ZoomModulator for a perspective camera.
float MovementSensitivity = 1.0f, ZoomModulator = 1.0f, PanUDModulator = 1.0f, PanRLModulator = 1.0f,
      RotationSensitivity = 1.0f, SpinModulator = 1.0f, TiltModulator = 1.0f, RollModulator = 1.0f;
int M3D_ActivationKey = 1;
int PenIconSize = 1, StripIconSize = 1, MaskIconSize = 1, MtlIconSize = 1, ModelsIconSize = 2;
bool RotateAroundYAxis = true;
bool DisableRoll = false;
bool RealtimeUVPreview = true;
float ZoomToVaryRadiusSensitivity = 1.0f, UpDonToVaryDepthSensitivity = 1.0f,
      RLToVaryTransparencySensitivity = 1.0f, SpinToVaryRotationSensitivity = 1.0f,
      TiltToVaryFocalShiftSensitivity = 1.0f, RollToVarySpecularSensitivity = 1.0f;
bool HidePenConstantlyInCapsMode = false, HidePenConstantly = false;
bool ShowPenShape = true, ShowPenAlpha = true;
// All four start opaque: yellow for the circle, red for the shape, blue for the shape with Ctrl
// and green for the shape with Shift.
Argb PenCircleColor = 0xFFFFFF00, PenShapeColor = 0xFFFF0000, PenShapeColorWithCTRL = 0xFF0000FF,
     PenShapeColorWithSHIFT = 0xFF00FF00;
bool ShowCentralSpotInCapsMode = true, EdgeLoopFriendlyQuadrangulation = true;
int MessageAbovePen = 0, MessageBelowPen = 0;
Argb MessagesColor = 0xFFFF0000;
int PickVertMode2 = 1;

// The string is allocated at the first call and never deleted, so the reference stays valid even
// while other statics are destroyed at exit. The search for an editor runs once, inside that first
// call, which RegisterMainMembers makes at the latest.
_str& EditorPath() {
    static _str* s = new _str(DefaultEditorPath().c_str());
    return *s;
}

// Tries the programs in order of preference and returns the first path found: with krita and pinta
// installed but not gimp, the result is krita's path. The result is empty when none is found.
// Nothing is cached, so each call searches again.
std::string DefaultEditorPath() {
    for (const char* name : {"gimp", "krita", "pinta", "mypaint", "kolourpaint"}) {
        std::string path = win32::FindProgram(name);
        if (!path.empty()) return path;
    }
    return {};
}
// Created on first use and never deleted, like EditorPath, so the address handed to the options
// record does not go stale.
ClonesArray<_str>& ImgPath() {
    static auto* a = new ClonesArray<_str>();
    return *a;
}
// Starts empty and, for the same lifetime reason, is never freed.
ClassArray<_str>& RecentFiles() {
    static auto* a = new ClassArray<_str>();
    return *a;
}

}  // namespace ui::opt

namespace ui {

// Binds each option name to the address of its variable, not to a copy, so whatever writes through
// the record changes the live value at once. The variables must therefore outlive the record,
// which is why they are globals or objects that are never destroyed. The order of the calls is the
// order of the members.
void AppOptions::RegisterMainMembers() {
    using namespace opt;
    // Shorthand for the section most members belong to; the few calls that pass another constant
    // put their object in a section of its own.
    constexpr int M = kSectionMain;
    // The string is independent of the C++ name: renaming the variable leaves the option name
    // alone, while editing the string makes it a different option.
    Plain<_bool>(&PenInterface.DisplaceObject, "PenInterface::DisplaceObject", M);
    // Index also takes the name of the enumeration whose entries the number selects; Plain
    // registers the bare value.
    Index(&TBN_Normalisation, "TBN_Normalisation", "TBNNORM", M);
    Index(&NormalsCalculationMethod, "NormalsCalculationMethod", "NORMMETHOD", M);
    Plain<_bool>(&FlipPtexQuads, "FlipPtexQuads", M);
    Plain<_bool>(&ShowFocalShift, "ShowFocalShift", M);
    Plain<_bool>(&ShowFalloff, "ShowFalloff", M);
    Plain<_bool>(&StorePenShapeForTools, "StorePenShapeForTools", M);
    Plain<_bool>(&StorePenRadiusForTools, "StorePenRadiusForTools", M);
    Index(&WHEEL_ACTION, "WHEEL_ACTION", "WHEEL_ACTION_ENUM", M);
    Index(&CTRL_WHEEL_ACTION, "CTRL_WHEEL_ACTION", "WHEEL_ACTION_ENUM", M);
    Index(&SHIFT_WHEEL_ACTION, "SHIFT_WHEEL_ACTION", "WHEEL_ACTION_ENUM", M);
    Index(&ALT_WHEEL_ACTION, "ALT_WHEEL_ACTION", "WHEEL_ACTION_ENUM", M);
    Plain<_color>(&MainColor, "MainColor", M);
    Plain<_color>(&BackColor, "BackColor", M);
    // The subscript is part of the option name, so each channel is an option of its own and the
    // array is never handled as a whole.
    Plain<_bool>(&EnableChannels[0], "EnableChannels[0]", M);
    Plain<_bool>(&EnableChannels[1], "EnableChannels[1]", M);
    Plain<_bool>(&EnableChannels[3], "EnableChannels[3]", M);
    Plain<_float>(&NearPlane, "NearPlane", M);
    Plain<_int>(&PivotType, "PivotType", M);
    Plain<_bool>(&PenInterface.SaveSpecInNM, "PenInterface::SaveSpecInNM", M);
    Plain<_bool>(&PenInterface.SaveDispInNM, "PenInterface::SaveDispInNM", M);
    Plain<_bool>(&PenInterface.DontUseAnphaInNM, "PenInterface::DontUseAnphaInNM", M);
    Plain<_bool>(&PenInterface.DontUseAnphaAtAll, "PenInterface::DontUseAnphaAtAll", M);
    // Registered between Main members but placed in the navigation section, so its position in
    // this list and its section are separate matters.
    Object(&NaviScheme(), "Navi", kSectionNavigation);
    Plain<_float>(&SymmSnapValue, "SymmSnapValue", M);
    Plain<_int>(&SnappingMethod2, "SnappingMethod2", M);
    Plain<_bool>(&Global_DontSnapSubdVertices, "Global_DontSnapSubdVertices", M);
    Plain<_bool>(&ProjectionThrough, "ProjectionThrough", M);
    Plain<_int>(&FreezeViewMode, "FreezeViewMode", M);
    Plain<_float>(&FreezePScrollSpeed, "FreezePScrollSpeed", M);
    Plain<_int>(&UsingProcessors, "UsingProcessors", M);
    Plain<_bool>(&UseMultiCore, "UseMultiCore", M);
    Plain<_bool>(&UseMulticoreForSaving, "UseMulticoreForSaving", M);
    Plain<_bool>(&UseMRT, "UseMRT", M);
    Plain<_bool>(&PickFromAllLayers, "PickFromAllLayers", M);
    Plain<_bool>(&PickDepthToo, "PickDepthToo", M);
    Plain<_bool>(&PickFromCentralPoint, "PickFromCentralPoint", M);
    Plain<_bool>(&comms::cMeshIO::m_SwapYZ, "SwapYZ", M);  // the mesh codec registry's own flag
    Object(&EditorPath(), "EditorPath", M);
    // Still a Plain integer, but with an enumerator attached: here the enumerator object itself is
    // passed, where the Index calls pass only its name.
    Plain<_int>(&MeshViewQuality, "MeshViewQuality", M, EnumeratorRegistry::GetOrCreate("MESH_VIEW_QUALITY"));
    Plain<_TextureID>(&EnvMap, "EnvMap", M);
    Index(&NMAP_EXPORT_TYPE, "NMAP_EXPORT_TYPE", "NMAPEXPORT_ENUM", M);
    Index(&FILL_BORDERS_MODE, "FILL_BORDERS_MODE", "FILLBORDER_ENUM", M);
    // The numbers are the range 5 to 200 and the default 64, which equals the variable's start
    // value.
    IntSlider(&BorderEdgesWidth, "BorderEdgesWidth", M, 5, 200, 64);
    Plain<_float>(&LightDirX, "LightDirX", M);
    Plain<_float>(&LightDirY, "LightDirY", M);
    Plain<_float>(&LightDirZ, "LightDirZ", M);
    Plain<_float>(&MillionsOfPolygons, "MillionsOfPolygons", M);
    Plain<_int>(&TexSizeX, "TexSizeX", M);
    Plain<_int>(&TexSizeY, "TexSizeY", M);
    Plain<_float>(&LightAmbient, "LightAmbient", M);
    Plain<_bool>(&LowShadersQuality, "LowShadersQuality", M);
    Plain<_bool>(&ShowThumbs, "ShowThumbs", M);
    Plain<_bool>(&ShowIThumbs, "ShowIThumbs", M);
    Object(&ImgPath(), "ImgPath", M);
    Plain<_int>(&PickerType, "PickerType", M);
    Plain<_int>(&PickColorMode, "PickColorMode", M);
    // The range 0 to 2 puts the default 1 exactly in the middle.
    FloatSlider(&PenSensivity, "PenSensivity", M, 0.0f, 2.0f, 1.0f);
    // Both camera speeds have 0.1 as their lower bound, not 0, so the slider range leaves out a
    // speed at which the camera would not move at all.
    FloatSlider(&CamZoomSpeed, "CamZoomSpeed", M, 0.1f, 5.0f, 1.0f);
    FloatSlider(&CamRotSpeed, "CamRotSpeed", M, 0.1f, 5.0f, 1.0f);
    GetTypeHandler<SliderState>();  // the reader creates the records by class name
    GetTypeHandler<FolderState>();
    // The option names are "SlidersStates" and "FoldersStates", each with an "s" that the function
    // names lack; keep that spelling or the names no longer match.
    Object(&SliderStates(), "SlidersStates", M);
    Object(&FolderStates(), "FoldersStates", M);
    Plain<_bool>(&RareGrid, "RareGrid", M);
    Plain<_bool>(&NormalGrid, "NormalGrid", M);
    Plain<_bool>(&DenseGrid, "DenseGrid", M);
    Plain<_bool>(&CustomGrid, "CustomGrid", M);
    Plain<_float>(&GridStep3D, "GridStep3D", M);
    Plain<_int>(&GridSubSections, "GridSubSections", M);
    Plain<_int>(&GridStepsCount, "GridStepsCount", M);
    Plain<_bool>(&ShowAxisX, "ShowAxisX", M);
    Plain<_bool>(&ShowAxisY, "ShowAxisY", M);
    Plain<_bool>(&ShowAxisZ, "ShowAxisZ", M);
    Plain<_float>(&MovementSensitivity, "MovementSensitivity", M);
    Plain<_float>(&ZoomModulator, "ZoomModulator", M);
    Plain<_float>(&PanUDModulator, "PanUDModulator", M);
    Plain<_float>(&PanRLModulator, "PanRLModulator", M);
    Plain<_float>(&RotationSensitivity, "RotationSensitivity", M);
    Plain<_float>(&SpinModulator, "SpinModulator", M);
    Plain<_float>(&TiltModulator, "TiltModulator", M);
    Plain<_float>(&RollModulator, "RollModulator", M);
    // Unlike the multipliers before it, this is an index, into the enumeration "M3D_KEYS".
    Index(&M3D_ActivationKey, "M3D_ActivationKey", "M3D_KEYS", M);
    Plain<_int>(&PenIconSize, "PenIconSize", M);
    Plain<_int>(&StripIconSize, "StripIconSize", M);
    Plain<_int>(&MaskIconSize, "MaskIconSize", M);
    Plain<_int>(&MtlIconSize, "MtlIconSize", M);
    Plain<_int>(&ModelsIconSize, "ModelsIconSize", M);
    Plain<_bool>(&RotateAroundYAxis, "RotateAroundYAxis", M);
    Plain<_bool>(&DisableRoll, "DisableRoll", M);
    Plain<_bool>(&RealtimeUVPreview, "RealtimeUVPreview", M);
    Plain<_float>(&ZoomToVaryRadiusSensitivity, "ZoomToVaryRadiusSensitivity", M);
    Plain<_float>(&UpDonToVaryDepthSensitivity, "UpDonToVaryDepthSensitivity", M);
    Plain<_float>(&RLToVaryTransparencySensitivity, "RLToVaryTransparencySensitivity", M);
    Plain<_float>(&SpinToVaryRotationSensitivity, "SpinToVaryRotationSensitivity", M);
    Plain<_float>(&TiltToVaryFocalShiftSensitivity, "TiltToVaryFocalShiftSensitivity", M);
    Plain<_float>(&RollToVarySpecularSensitivity, "RollToVarySpecularSensitivity", M);
    // The pen colours are float arrays, registered one component at a time as .x, .y and .z,
    // unlike the packed Argb options that go through _color. Each component is therefore an option
    // by itself.
    Plain<_float>(&GeneralPen.Color[0], "GeneralPen::Color.x", M);
    Plain<_float>(&GeneralPen.Color[1], "GeneralPen::Color.y", M);
    Plain<_float>(&GeneralPen.Color[2], "GeneralPen::Color.z", M);
    Plain<_float>(&GeneralPen.Color2[0], "GeneralPen::Color2.x", M);
    Plain<_float>(&GeneralPen.Color2[1], "GeneralPen::Color2.y", M);
    Plain<_float>(&GeneralPen.Color2[2], "GeneralPen::Color2.z", M);
    Plain<_float>(&GeneralPen.PenRadius, "GeneralPen::PenRadius", M);
    Plain<_float>(&GeneralPen.PenRotation, "GeneralPen::PenRotation", M);
    Plain<_float>(&GeneralPen.DeepDegree, "GeneralPen::DeepDegree", M);
    Plain<_float>(&GeneralPen.ColorOpacity, "GeneralPen::ColorOpacity", M);
    Plain<_float>(&GeneralPen.SpecularDegree, "GeneralPen::SpecularDegree", M);
    Plain<_float>(&GeneralPen.Falloff, "GeneralPen::Falloff", M);
    Plain<_float>(&GeneralPen.FocalShift, "GeneralPen::FocalShift", M);
    Plain<_bool>(&HidePenConstantlyInCapsMode, "HidePenConstantlyInCapsMode", M);
    Plain<_bool>(&HidePenConstantly, "HidePenConstantly", M);
    Plain<_bool>(&ShowPenShape, "ShowPenShape", M);
    Plain<_bool>(&ShowPenAlpha, "ShowPenAlpha", M);
    Plain<_color>(&PenCircleColor, "PenCircleColor", M);
    Plain<_color>(&PenShapeColor, "PenShapeColor", M);
    Plain<_color>(&PenShapeColorWithCTRL, "PenShapeColorWithCTRL", M);
    Plain<_color>(&PenShapeColorWithSHIFT, "PenShapeColorWithSHIFT", M);
    Plain<_bool>(&ShowCentralSpotInCapsMode, "ShowCentralSpotInCapsMode", M);
    Plain<_bool>(&EdgeLoopFriendlyQuadrangulation, "EdgeLoopFriendlyQuadrangulation", M);
    Plain<_int>(&MessageAbovePen, "MessageAbovePen", M);
    Plain<_int>(&MessageBelowPen, "MessageBelowPen", M);
    Plain<_color>(&MessagesColor, "MessagesColor", M);
    Plain<_int>(&PickVertMode2, "PickVertMode2", M);
    // The current preset and the preset list share one section; the tool presets have their own.
    Object(&CurPreset(), "CurPreset", kSectionPresets);
    Object(&PresSets(), "PresSets", kSectionPresets);
    Object(&ToolPresets(), "ToolPresets", kSectionToolPresets);
    Object(&RecentFiles(), "RecentFiles", M);
    // As with the slider and folder records, the element class is made known before its list is
    // registered, so the reader can create the records by name. The list's option name is the
    // short "WPos".
    GetTypeHandler<WindowPos>();
    Object(&WindowPositions(), "WPos", kSectionWindows);
    // The hot keys come last, in a section of their own, and OneHotKey needs the same class
    // registration as the other record types.
    GetTypeHandler<OneHotKey>();
    Object(&HotKeyList(), "HotKeys", kSectionHotKeys);
}

}  // namespace ui
