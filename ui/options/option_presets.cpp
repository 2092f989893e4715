// Option presets (theme and option sets kept as files) and the built-in
// default options.
#include <string>

#include "app/startup/app_main.h"
#include "comms/widgets/settings.h"
#include "ui/options/app_options.h"
#include "ui/options/folder_states.h"
#include "ui/commands/grid2d.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/strokes/modificators.h"
#include "ui/menus/main_interface.h"

namespace ui {

namespace {

// Puts whole sets of options into the variables of ui::opt, either from a preset file or from
// values written in the code. LoadOptionsForm does the bare read; LoadOptionsPreset wraps it,
// protects what a preset may not decide, saves all option files and asks for an interface rebuild.
// RestoreDefaultOptions assigns its values first and ends by loading the dark theme through the
// same path, so the theme file has the last word on whatever it names and the save at its end
// covers the restored values too.
constexpr const char* kDarkTheme = "OptionsPresets/DefaultDark.Options.xml";

}  // namespace

bool LoadOptionsForm(const char* path) {
    // Every page of the preferences form is selected while the file is read,
    // so the preset sets all the options it names.
    const int mask = OptionsSectionMask();
    SetOptionsSectionMask(-1);
    const bool read = Options().LoadXmlFile(path);
    // The mask is shared with the saving code, which narrows it to one section per file, so the
    // caller's value goes back whether or not the read succeeded.
    SetOptionsSectionMask(mask);
    return read;
}

bool LoadOptionsPreset(const char* path) {
    using namespace opt;
    // The marker shows afterwards whether the file named a header font colour. If it is still
    // there, the preset's general font colour is used for the headers instead.
    HeadersFontColor1 = kHeadersFontMarker;
    ActiveTabFontColor1 = 0xFF000000;
    // Presets come from packages and other users: the program that the pen and
    // layer exchange start is not theirs to choose.
    const std::string editor = EditorPath().c_str();
    const bool read = LoadOptionsForm(OptionFileReadPath(path).c_str());
    // Has to come before SaveAllOptions, or the path named by the preset would be written to the
    // user's own option files.
    EditorPath().Set(editor.c_str());
    if (HeadersFontColor1 == kHeadersFontMarker) HeadersFontColor1 = FontColor1;
    // Saves even when the read failed. Until InitOptions has set the loaded flag, SaveAllOptions
    // returns at once and writes nothing.
    Options().SaveAllOptions(true, true, true);
    app::Frame().rebuildRequest = true;
    return read;
}

void RestoreDefaultOptions() {
    using namespace opt;
    AutoUnwrapAttachedFaces = true;
    SetBuiltInAdjustments();

    ShowAllPresets = BackfaceCulling = ShowHints = ShowBottomHints = ShowCurrentPointPos = true;
    NarrowLeftPanel = false;
    ShowGrid = true;
    if (comms::g_Settings) comms::g_Settings->ShowGrid = false;
    RareGrid = false;
    NormalGrid = true;
    DenseGrid = false;
    CustomGrid = false;
    GridStep3D = 1.0f;
    GridSubSections = 1;
    GridStepsCount = 10;
    ShowAxis = false;
    Autosave = false;
    AutosaveTime = 15.0f;
    CompactLayout = false;

    HintsColor = 0xFFC4C4C4;
    HintsTextColor = 0xFF000000;
    UseMultiCore = true;
    UseMRT = true;

    // The numbers are positions in WHEEL_ACTION_ENUM, in the order InitOptions fills it.
    // Reordering that list would change what these defaults and the stored option files mean.
    WHEEL_ACTION = 0;        // WHEEL_CHANGE_RADIUS
    CTRL_WHEEL_ACTION = 1;   // WHEEL_CHANGE_PRESSURE
    SHIFT_WHEEL_ACTION = 3;  // WHEEL_CHANGE_SMOOTH
    ALT_WHEEL_ACTION = 2;    // WHEEL_CHANGE_OPACITY

    ShowFocalShift = false;
    ShowFalloff = true;
    // The pen's start colour in packed form: 0.25 * 255 + 0.5 truncates to 64 (0x40) and 0.8 gives
    // 204 (0xCC). Each save packs both colours again from GeneralPen.
    MainColor = 0xFF40CC40;
    BackColor = 0xFF000000;
    FILL_BORDERS_MODE = 0;
    NMAP_EXPORT_TYPE = 0;
    BorderEdgesWidth = 64;
    MeshViewQuality = 0;
    ShowThumbs = true;

    ClearHotKeys();

    FreezeViewMode = 0;
    FreezePScrollSpeed = 1.0f;

    FontColor1 = 0xFFADADAD;
    PassiveTabColor1 = 0xFF202020;
    ActiveTabColor1 = 0xFFFF4700;
    BackgroundTabColor1 = 0xFF646464;
    ActiveTabFontColor1 = 0xFF000000;
    HeadersFontColor1 = 0xFFADADAD;
    TopBackgroundColor1 = 0xFF556271;
    BottomBackgroundColor1 = 0xFF556271;
    GridColor1 = 0xFF808080;
    // InitOptions takes a zero here, or a zero NearPlane, as the sign that no usable options were
    // read, and then calls this function.
    InterfaceColor1 = 0xFF373737;
    HeadersColor1 = 0xFF474747;
    ToolsHeadersColor1 = 0xFF151515;
    ButtonsColor1 = 0xFF535353;
    ButtonDownColor = 0xFF303030;
    ButtonMOverColor = 0xFF808080;
    HighlightColor1 = 0xFFFF6300;
    FontHighlightColor1 = 0xFF000000;

    AllowInertia = true;
    PickerType = 1;
    PickColorMode = 0;
    LightAmbient = 0.0f;
    LowShadersQuality = false;
    MillionsOfPolygons = 4.0f;
    // The value is an index, not a size: 512 << 2 gives 2048.
    TexSizeX = 2;
    TexSizeY = 2;
    UsingProcessors = 32;
    ControlsIn3D = true;
    ControlsWithGradient = false;
    PenSensivity = 1.0f;
    app::Frame().pressure = app::kFullPressure;

    SliderStates().ResetMembers(&SliderStates());
    FolderStates().ResetMembers(&FolderStates());
    // InitOptions loads the default navigation preset after its call to this function, when it
    // finds the event list empty.
    ClearNavigationEvents();

    ShowAllPresets = true;
    BackfaceCulling = true;
    Grid2D().shown = false;
    Grid2D().snap = true;
    Grid2DSize = 64;
    Grid2DSub = 0;
    Grid2DColor = 0xFF00FFFF;
    NearPlane = 1.0f;

    EnableChannels[0] = EnableChannels[1] = true;
    EnableChannels[2] = false;
    EnableChannels[3] = true;
    StorePenShapeForTools = true;
    StorePenRadiusForTools = true;

    GeneralPen.PenRadius = 5.0f;
    GeneralPen.DeepDegree = 0.5f;
    paint::SmoothDegree = 1.0f;
    GeneralPen.ColorOpacity = 1.0f;
    paint::SpecularOpacity = 1.0f;
    GeneralPen.SpecularDegree = 1.0f;

    for (float* v : {&MovementSensitivity, &ZoomModulator, &PanUDModulator, &PanRLModulator, &RotationSensitivity,
                     &SpinModulator, &TiltModulator, &RollModulator})
        *v = 1.0f;
    M3D_ActivationKey = 1;
    for (float* v : {&ZoomToVaryRadiusSensitivity, &UpDonToVaryDepthSensitivity, &RLToVaryTransparencySensitivity,
                     &SpinToVaryRotationSensitivity, &TiltToVaryFocalShiftSensitivity,
                     &RollToVarySpecularSensitivity})
        *v = 1.0f;

    IconicUI = 1;
    // Sets the flag only; PanelScrollerWidth is derived from it in InitOptions and when the
    // preferences dialog closes.
    HideScrollers = true;

    LoadOptionsPreset(kDarkTheme);
}

}  // namespace ui
