#pragma once
// The process-wide option variables (the object members are reached through
// functions: made on first use, never freed) bound to AppOptions. Each holds its start
// value at process start; the subsystems that use an option read and write
// the variable directly.
// Types are fixed: bool one byte; int, float and ARGB colour four bytes.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui::opt {

// ARGB colour, registered as _color (the record's "unsigned long" of four bytes).
using Argb = uint32_t;

// ---- Main section ----

// Switches of the command object's exports and display.
struct PenInterfaceOptions {
    bool DisplaceObject = false;
    bool SaveSpecInNM = false;
    bool SaveDispInNM = false;
    bool DontUseAnphaInNM = false;
    bool DontUseAnphaAtAll = false;
};
extern PenInterfaceOptions PenInterface;

// The values of the general pen that survive a run. Color and Color2 hold
// blue, green, red and alpha 0..1, the order of the texel store and of a
// packed 0xAARRGGBB colour's bytes; only their first three components are
// members.
struct GeneralPenOptions {
    float Color[4] = {0.25f, 0.8f, 0.25f, 1.0f};
    float Color2[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float PenRadius = 5.0f;
    float PenRotation = 0.0f;
    float DeepDegree = 0.5f;
    float ColorOpacity = 1.0f;
    float SpecularDegree = 1.0f;
    float Falloff = 0.0f;
    float FocalShift = 0.0f;
};
extern GeneralPenOptions GeneralPen;

extern int TBN_Normalisation;
extern int NormalsCalculationMethod;
extern bool FlipPtexQuads;
// Side of new Ptex planes: 256 << index, index 0..5 ("PTTSIZE"); 3 at start.
extern int PtexTextureSize;
extern bool ShowFocalShift;
extern bool ShowFalloff;
extern bool StorePenShapeForTools;
extern bool StorePenRadiusForTools;
extern int WHEEL_ACTION;
extern int CTRL_WHEEL_ACTION;
extern int SHIFT_WHEEL_ACTION;
extern int ALT_WHEEL_ACTION;
extern Argb MainColor;
extern Argb BackColor;
extern bool EnableChannels[4];  // entry 2 is no member
extern float NearPlane;
extern int PivotType;
extern float SymmSnapValue;
// The depth margin of the view-biased screen distance of the retopology picks
// ("ViewBias", 0..10).
extern float ViewBias;
extern int SnappingMethod2;
extern bool Global_DontSnapSubdVertices;
extern bool ProjectionThrough;
extern int FreezeViewMode;
extern float FreezePScrollSpeed;
extern int UsingProcessors;
extern bool UseMultiCore;
extern bool UseMulticoreForSaving;
extern bool UseMRT;
extern bool PickFromAllLayers;
extern bool PickDepthToo;
extern bool PickFromCentralPoint;
_str& EditorPath();
// The external image editor a fresh set of options names: the first picture
// editor installed on the PATH ("gimp", "krita", "pinta", "mypaint",
// "kolourpaint"), as a full path; "" when there is none.
std::string DefaultEditorPath();
extern int MeshViewQuality;
extern int EnvMap;
extern int NMAP_EXPORT_TYPE;
extern int FILL_BORDERS_MODE;
extern int BorderEdgesWidth;
extern float LightDirX, LightDirY, LightDirZ;
extern float MillionsOfPolygons;
extern int TexSizeX, TexSizeY;
extern float LightAmbient;
extern bool LowShadersQuality;
extern bool ShowThumbs, ShowIThumbs;
ClonesArray<_str>& ImgPath();
extern int PickerType;
extern int PickColorMode;
extern float PenSensivity;
extern float CamZoomSpeed, CamRotSpeed;
extern bool RareGrid, NormalGrid, DenseGrid, CustomGrid;
extern float GridStep3D;
extern int GridSubSections;
extern int GridStepsCount;
extern bool ShowAxisX, ShowAxisY, ShowAxisZ;
extern float MovementSensitivity, ZoomModulator, PanUDModulator, PanRLModulator, RotationSensitivity,
    SpinModulator, TiltModulator, RollModulator;
extern int M3D_ActivationKey;
extern int PenIconSize, StripIconSize, MaskIconSize, MtlIconSize, ModelsIconSize;
extern bool RotateAroundYAxis;
extern bool DisableRoll;
extern bool RealtimeUVPreview;
extern float ZoomToVaryRadiusSensitivity, UpDonToVaryDepthSensitivity, RLToVaryTransparencySensitivity,
    SpinToVaryRotationSensitivity, TiltToVaryFocalShiftSensitivity, RollToVarySpecularSensitivity;
extern bool HidePenConstantlyInCapsMode, HidePenConstantly;
extern bool ShowPenShape, ShowPenAlpha;
extern Argb PenCircleColor, PenShapeColor, PenShapeColorWithCTRL, PenShapeColorWithSHIFT;
extern bool ShowCentralSpotInCapsMode, EdgeLoopFriendlyQuadrangulation;
extern int MessageAbovePen, MessageBelowPen;
extern Argb MessagesColor;
extern int PickVertMode2;
ClassArray<_str>& RecentFiles();

}  // namespace ui::opt

namespace ui::opt {

// ---- Auxiliary section ----

// The voxel tool's surface-mode modifier actions.
struct VoxelSculptToolOptions {
    int SurfShiftAction = 0;
    int SurfCtrlShiftAction = 1;
};
extern VoxelSculptToolOptions m_VoxelSculptTool;

extern bool ExtrudeMaskBothSides;
extern bool ShowAllPresets;
extern bool AutoUpdateRetopoPounts;
extern bool BackfaceCulling;
extern int ProjScaleFactor;
extern bool ShowBetaTools;
extern bool AllowInertia;
extern bool ShowMirrored;
extern bool AutoUnwrapAttachedFaces;
extern bool ShowHints;
extern bool ShowBottomHints;
extern bool NarrowLeftPanel;
extern bool HideScrollers;
extern int IconicUI;
extern bool ShowCurrentPointPos;
extern bool DebugShadersMode;
extern bool DontShowSurfaceHint;
extern bool ShowGrid;
extern bool ShowAxis;
extern bool Autosave;
extern bool SharpVoxExtrude;
extern bool LockSymmetry;
extern float BakeScanDepthIn;
extern float BakeScanDepthOut;
extern bool BakeOutmostSurface;
extern float OutmostBakingLimit;
extern float AutosaveTime;  // minutes between automatic saves
extern int NumAutosaves;
extern int Grid2DSize;
extern int Grid2DSub;
extern int UseBackgrImage;
extern int BackgrImage;
extern int SkyBoxImage;
extern bool BakeWithNamesCorrespondence;
_str& ItemtestPath();

// ---- Theme section ----

extern Argb TopBackgroundColor1, BottomBackgroundColor1, GridColor1, InterfaceColor1, HeadersColor1,
    ToolsHeadersColor1, FontColor1, EditAreaColor1, EditAreaBorderColor1, EditAreaBorderHighlightColor1,
    ActiveTabFontColor1, PassiveTabColor1, ActiveTabColor1, BackgroundTabColor1, HeadersFontColor1,
    ButtonsColor1, ButtonDownColor, ButtonMOverColor, HighlightColor1, FontHighlightColor1, HintsColor,
    HintsTextColor, Grid2DColor, WireframeColor;

// The twenty size adjustments of interface elements.
extern float ComboDropdownAdjustment, ComboInnerAdjustment, ComboArrowAdjustment, DialogsHeaderAdjustment,
    DialogsAdjustment, DockDelimiterAdjustment, InputFieldAdjustment, LayersAdjustment, MenuAdjustment,
    MenuHighlightAdjustment, MenuDelimiterAdjustment, QuickpanelButtonAdjustment, QuickpanelAdjustment,
    ToolButtonsAdjustment, ToolsetButtonsAdjustment, ToolSelectButtonAdjustment, DockedAdjustment,
    UndockedAdjustment, VoxtreeItemAdjustment, VoxtreePlusAdjustment;
// Puts the twenty adjustments back to their built-in values.
void SetBuiltInAdjustments();
// The twenty adjustments with their option names, in option-file order.
struct NamedAdjustment {
    float* value;
    const char* name;
};
constexpr int kAdjustmentCount = 20;
extern const NamedAdjustment kAdjustments[kAdjustmentCount];

extern bool ControlsIn3D;
extern bool ControlsWithGradient;

// ---- View menu switches that the option files do not store ----

// "VIEW_WIREFRAME": the face edges drawn over the paint model.
extern bool ViewWireframe;

// The retopology and UV mesh display: the face opacity of the retopology
// mesh ("RtpOpacity", 0.625) and the checker of the faces ("UVChecker": 0 none,
// 1 simple, 2 complex, 3 the custom texture of CustomCheckerTexture, a
// texture handle, -1 none loaded).
extern float RtpOpacity;
extern int UVChecker;
extern int CustomCheckerTexture;

// The warning shown when another paint layer is chosen while the active tool
// moves vertices ("CURR_LAYER_WARN"): on at start, switched off for the rest
// of the run by the warning's "DontShowAgain". It is no member of the option
// files.
extern bool CurrentLayerWarning;

}  // namespace ui::opt
