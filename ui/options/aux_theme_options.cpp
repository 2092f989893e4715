// The Auxiliary and Theme sections of the options record: the variables with
// their start values and their registration, in registration order.
#include <cstddef>

#include "ui/options/app_options.h"
#include "ui/options/option_values.h"

namespace ui::opt {

VoxelSculptToolOptions m_VoxelSculptTool;

bool ExtrudeMaskBothSides = true;
bool ShowAllPresets = true;
bool AutoUpdateRetopoPounts = false;
bool BackfaceCulling = true;
int ProjScaleFactor = 100;
bool ShowBetaTools = true;
bool AllowInertia = true;
bool ShowMirrored = true;
bool AutoUnwrapAttachedFaces = true;
bool ShowHints = true;
bool ShowBottomHints = true;
bool NarrowLeftPanel = false;
bool HideScrollers = true;
int IconicUI = 1;
bool ShowCurrentPointPos = true;
bool DebugShadersMode = false;
bool DontShowSurfaceHint = false;
bool ShowGrid = true;
bool ShowAxis = false;
bool Autosave = false;
bool SharpVoxExtrude = false;
bool LockSymmetry = true;
float BakeScanDepthIn = 10.0f;
float BakeScanDepthOut = 10.0f;
bool BakeOutmostSurface = false;
float OutmostBakingLimit = 3.0f;
float AutosaveTime = 15.0f;
int NumAutosaves = 3;
int Grid2DSize = 64;
int Grid2DSub = 0;
int UseBackgrImage = 0;
int BackgrImage = -1;
int SkyBoxImage = -1;
bool BakeWithNamesCorrespondence = false;

_str& ItemtestPath() {
    static _str* s = new _str();
    return *s;
}

Argb TopBackgroundColor1 = 0xFF556271, BottomBackgroundColor1 = 0xFF556271, GridColor1 = 0xFF808080,
     InterfaceColor1 = 0xFF373737, HeadersColor1 = 0xFF474747, ToolsHeadersColor1 = 0xFF151515,
     FontColor1 = 0xFFADADAD, EditAreaColor1 = 0xFF545454, EditAreaBorderColor1 = 0xFF373737,
     EditAreaBorderHighlightColor1 = 0xFF8F8F8F, ActiveTabFontColor1 = 0xFF000000, PassiveTabColor1 = 0xFF202020,
     ActiveTabColor1 = 0xFFFF4700, BackgroundTabColor1 = 0xFF646464, HeadersFontColor1 = 0xFFADADAD,
     ButtonsColor1 = 0xFF535353, ButtonDownColor = 0xFF303030, ButtonMOverColor = 0xFF808080,
     HighlightColor1 = 0xFFFF6300, FontHighlightColor1 = 0xFF000000, HintsColor = 0xFFC4C4C4,
     HintsTextColor = 0xFF000000, Grid2DColor = 0xFF00FFFF, WireframeColor = 0xFF000000;

float ComboDropdownAdjustment = 1.0f, ComboInnerAdjustment = 1.0f, ComboArrowAdjustment = 1.0f,
      DialogsHeaderAdjustment = 1.19f, DialogsAdjustment = 1.24f, DockDelimiterAdjustment = 1.0f,
      InputFieldAdjustment = 1.0f, LayersAdjustment = 1.0f, MenuAdjustment = 1.19f,
      MenuHighlightAdjustment = 1.0f, MenuDelimiterAdjustment = 1.0f, QuickpanelButtonAdjustment = 0.88f,
      QuickpanelAdjustment = 1.38f, ToolButtonsAdjustment = 0.66f, ToolsetButtonsAdjustment = 0.8f,
      ToolSelectButtonAdjustment = 0.84f, DockedAdjustment = 1.0f, UndockedAdjustment = 1.18f,
      VoxtreeItemAdjustment = 1.0f, VoxtreePlusAdjustment = 0.7f;

bool ControlsIn3D = false;
bool ControlsWithGradient = false;

const NamedAdjustment kAdjustments[kAdjustmentCount] = {
    {&ComboDropdownAdjustment, "ComboDropdownAdjustment"},
    {&ComboInnerAdjustment, "ComboInnerAdjustment"},
    {&ComboArrowAdjustment, "ComboArrowAdjustment"},
    {&DialogsHeaderAdjustment, "DialogsHeaderAdjustment"},
    {&DialogsAdjustment, "DialogsAdjustment"},
    {&DockDelimiterAdjustment, "DockDelimiterAdjustment"},
    {&InputFieldAdjustment, "InputFieldAdjustment"},
    {&LayersAdjustment, "LayersAdjustment"},
    {&MenuAdjustment, "MenuAdjustment"},
    {&MenuHighlightAdjustment, "MenuHighlightAdjustment"},
    {&MenuDelimiterAdjustment, "MenuDelimiterAdjustment"},
    {&QuickpanelButtonAdjustment, "QuickpanelButtonAdjustment"},
    {&QuickpanelAdjustment, "QuickpanelAdjustment"},
    {&ToolButtonsAdjustment, "ToolButtonsAdjustment"},
    {&ToolsetButtonsAdjustment, "ToolsetButtonsAdjustment"},
    {&ToolSelectButtonAdjustment, "ToolSelectButtonAdjustment"},
    {&DockedAdjustment, "DockedAdjustment"},
    {&UndockedAdjustment, "UndockedAdjustment"},
    {&VoxtreeItemAdjustment, "VoxtreeItemAdjustment"},
    {&VoxtreePlusAdjustment, "VoxtreePlusAdjustment"},
    };

void SetBuiltInAdjustments() {
    ComboDropdownAdjustment = 1.0f;
    ComboInnerAdjustment = 1.0f;
    ComboArrowAdjustment = 1.0f;
    DialogsHeaderAdjustment = 1.19f;
    DialogsAdjustment = 1.24f;
    DockDelimiterAdjustment = 1.0f;
    InputFieldAdjustment = 1.0f;
    LayersAdjustment = 1.0f;
    MenuAdjustment = 1.19f;
    MenuHighlightAdjustment = 1.0f;
    MenuDelimiterAdjustment = 1.0f;
    QuickpanelButtonAdjustment = 0.88f;
    QuickpanelAdjustment = 1.38f;
    ToolButtonsAdjustment = 0.66f;
    ToolsetButtonsAdjustment = 0.8f;
    ToolSelectButtonAdjustment = 0.84f;
    DockedAdjustment = 1.0f;
    UndockedAdjustment = 1.18f;
    VoxtreeItemAdjustment = 1.0f;
    VoxtreePlusAdjustment = 0.7f;
}

}  // namespace ui::opt

namespace ui {

void AppOptions::RegisterAuxMembers() {
    using namespace opt;
    constexpr int A = kSectionAux;
    Plain<_bool>(&ExtrudeMaskBothSides, "ExtrudeMaskBothSides", A);
    Plain<_int>(&m_VoxelSculptTool.SurfShiftAction, "m_VoxelSculptTool.SurfShiftAction", A);
    Plain<_int>(&m_VoxelSculptTool.SurfCtrlShiftAction, "m_VoxelSculptTool.SurfCtrlShiftAction", A);
    Plain<_bool>(&ShowAllPresets, "ShowAllPresets", A);
    Plain<_bool>(&AutoUpdateRetopoPounts, "AutoUpdateRetopoPounts", A);
    Plain<_bool>(&BackfaceCulling, "BackfaceCulling", A);
    Plain<_int>(&ProjScaleFactor, "ProjScaleFactor", A);
    Plain<_bool>(&ShowBetaTools, "ShowBetaTools", A);
    Plain<_bool>(&AllowInertia, "AllowInertia", A);
    Plain<_bool>(&ShowMirrored, "ShowMirrored", A);
    Plain<_bool>(&AutoUnwrapAttachedFaces, "AutoUnwrapAttachedFaces", A);
    Plain<_bool>(&ShowHints, "ShowHints", A);
    Plain<_bool>(&ShowBottomHints, "ShowBottomHints", A);
    Plain<_bool>(&NarrowLeftPanel, "NarrowLeftPanel", A);
    Plain<_bool>(&HideScrollers, "HideScrollers", A);
    Plain<_int>(&IconicUI, "IconicUI", A);
    Plain<_bool>(&ShowCurrentPointPos, "ShowCurrentPointPos", A);
    Plain<_bool>(&DebugShadersMode, "DebugShadersMode", A);
    Plain<_bool>(&DontShowSurfaceHint, "DontShowSurfaceHint", A);
    Plain<_bool>(&ShowGrid, "ShowGrid", A);
    Plain<_bool>(&ShowAxis, "ShowAxis", A);
    Plain<_bool>(&Autosave, "Autosave", A);
    Plain<_bool>(&SharpVoxExtrude, "SharpVoxExtrude", A);
    Plain<_bool>(&LockSymmetry, "LockSymmetry", A);
    Plain<_float>(&BakeScanDepthIn, "BakeScanDepthIn", A);
    Plain<_float>(&BakeScanDepthOut, "BakeScanDepthOut", A);
    Plain<_bool>(&BakeOutmostSurface, "BakeOutmostSurface", A);
    Plain<_float>(&OutmostBakingLimit, "OutmostBakingLimit", A);
    Plain<_float>(&AutosaveTime, "AutosaveTime", A);
    Plain<_int>(&NumAutosaves, "NumAutosaves", A);
    Plain<_int>(&Grid2DSize, "Grid2DSize", A);
    Plain<_int>(&Grid2DSub, "Grid2DSub", A);
    Index(&UseBackgrImage, "UseBackgrImage", "BGIMAGEUSAGE", A);
    Plain<_TextureID>(&BackgrImage, "BackgrImage", A);
    Plain<_TextureID>(&SkyBoxImage, "SkyBoxImage", A);
    Plain<_bool>(&BakeWithNamesCorrespondence, "BakeWithNamesCorrespondence", A);
    Object(&ItemtestPath(), "ItemtestPath", A);
    static const char* const kPointNames[kStoredPointCount] = {"Points[0]", "Points[1]", "Points[2]",
                                                                "Points[3]", "Points[4]", "Points[5]",
                                                                "Points[6]", "Points[7]"};
    for (int i = 0; i < kStoredPointCount; ++i) Object(&points[i], kPointNames[i], A, false);
}

void AppOptions::RegisterThemeMembers() {
    using namespace opt;
    constexpr int T = kSectionTheme;
    struct Colour {
        Argb* variable;
        const char* name;
    };
    const Colour colours[] = {
        {&TopBackgroundColor1, "TopBackgroundColor1"},
        {&BottomBackgroundColor1, "BottomBackgroundColor1"},
        {&GridColor1, "GridColor1"},
        {&InterfaceColor1, "InterfaceColor1"},
        {&HeadersColor1, "HeadersColor1"},
        {&ToolsHeadersColor1, "ToolsHeadersColor1"},
        {&FontColor1, "FontColor1"},
        {&EditAreaColor1, "EditAreaColor1"},
        {&EditAreaBorderColor1, "EditAreaBorderColor1"},
        {&EditAreaBorderHighlightColor1, "EditAreaBorderHighlightColor1"},
        {&ActiveTabFontColor1, "ActiveTabFontColor1"},
        {&PassiveTabColor1, "PassiveTabColor1"},
        {&ActiveTabColor1, "ActiveTabColor1"},
        {&BackgroundTabColor1, "BackgroundTabColor1"},
        {&HeadersFontColor1, "HeadersFontColor1"},
        {&ButtonsColor1, "ButtonsColor1"},
        {&ButtonDownColor, "ButtonDownColor"},
        {&ButtonMOverColor, "ButtonMOverColor"},
        {&HighlightColor1, "HighlightColor1"},
        {&FontHighlightColor1, "FontHighlightColor1"},
        {&HintsColor, "HintsColor"},
        {&HintsTextColor, "HintsTextColor"},
        {&Grid2DColor, "Grid2DColor"},
        {&WireframeColor, "WireframeColor"},
    };
    for (const Colour& c : colours) Plain<_color>(c.variable, c.name, T);
    for (const NamedAdjustment& a : kAdjustments) Plain<_float>(a.value, a.name, T);
    Plain<_bool>(&ControlsIn3D, "ControlsIn3D", T);
    Plain<_bool>(&ControlsWithGradient, "ControlsWithGradient", T);
}

}  // namespace ui
