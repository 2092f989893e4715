// The preferences dialog: the form bound to the option variables, its reset
// and page buttons, and the dialog loop with its option set files.
#include "ui/options/options_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/slider_range.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "app/services/threader.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/options/app_options.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/hot_keys.h"
#include "ui/options/interface_scheme.h"
#include "ui/menus/interface.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/placements.h"
#include "ui/options/user_folders.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

// Shows and edits the preferences through OptForm, a form whose members are mostly pointers to the
// live option variables. Each member is registered with a page bit, and the mask returned here
// decides which pages take part when the form is shown, saved or read; PageMaskScope changes it
// for one operation. Edits reach the program's variables directly, so ShowOptionsDialog takes an
// XML snapshot of all pages before its loop and reads it back on cancel. Once the loop ends,
// derived state such as the scroller width, meshes and worker count is brought in line with the
// options.
int& OptionsPageMask() {
    static int mask = kOptionsEveryPage | kOptionsGeneral;
    return mask;
}

namespace {

// Sets the page mask for the time of one operation.
class PageMaskScope {
public:
    // The old mask is read in the initialiser, which runs before the body overwrites it.
    explicit PageMaskScope(int mask) : saved_(OptionsPageMask()) { OptionsPageMask() = mask; }
    ~PageMaskScope() { OptionsPageMask() = saved_; }
    // A copy would put the old mask back a second time, possibly in the middle of another
    // operation.
    PageMaskScope(const PageMaskScope&) = delete;
    PageMaskScope& operator=(const PageMaskScope&) = delete;

private:
    int saved_;
};

// Makes a handler from the registered prototype through CreateInstance, for the sliders. When the
// record has no prototype yet, GetTypeHandler is called just for its side effect of registering
// one, which is why its result is dropped; a plain new T is the fallback if there is still none.
template <class T>
BaseClass* FreshHandler() {
    ClassRecord* record = ClassRegistry::GetOrCreateRecord(T::kClassName);
    if (!record->prototype) GetTypeHandler<T>();
    return record->prototype ? record->prototype->CreateInstance() : new T();
}

constexpr const char* kPresetFolder = "OptionsPresets";

}  // namespace

// The handler type H decides how the variable is shown and stored, so V must be the type H
// expects: the pointer is passed on untyped and a mismatch would not be caught when compiling. The
// page bit is matched against OptionsPageMask.
template <class H, class V>
void OptForm::Bind(V* variable, const char* name, int page, void* extra) {
    BaseClass* handler = GetTypeHandler<H>();
    // The variable lives outside the form, so the registration that follows must take its address
    // as it stands and not as a place inside the object. Keep this call directly before
    // RegisterMember, as it applies to the next registration.
    SetPendingStatic();
    RegisterMember(this, handler, variable, name, extra, kClassName, 0, page);
}

// The variable holds a position in the named enumerator. GetOrCreate makes an empty list for an
// unknown name, so a misspelt enumName gives a choice without entries, not an error.
void OptForm::Index(int* variable, const char* name, const char* enumName, int page) {
    Bind<_index>(variable, name, page, EnumeratorRegistry::GetOrCreate(enumName));
}

// The last argument becomes the slider's default value. The range is allocated for this one member
// and stays allocated, because the registered member refers to it for as long as the form class is
// in use.
void OptForm::FSlider(float* variable, const char* name, int page, float minimum, float maximum, float third) {
    BaseClass* handler = FreshHandler<CtrlFSlider>();
    auto* range = new FloatSliderRange();
    range->minimum = minimum;
    range->maximum = maximum;
    range->defaultValue = third;
    range->scale = 1.0f;
    range->flag = 0;
    SetPendingStatic();
    RegisterMember(this, handler, variable, name, range, kClassName, 0, page);
}

void OptForm::ISlider(int* variable, const char* name, int page, int minimum, int maximum, int third) {
    BaseClass* handler = FreshHandler<CtrlISlider>();
    auto* range = new IntSliderRange{minimum, maximum, third};
    SetPendingStatic();
    RegisterMember(this, handler, variable, name, range, kClassName, 0, page);
}

// Without storage, the separators share one global delimiter, which is registered as static. A
// delimiter passed in is a field of the form itself, so it must be registered without the static
// mark.
void OptForm::Separator(const char* name, int page, Delimiter* storage) {
    BaseClass* handler = GetTypeHandler<Delimiter>();
    if (!storage) {
        storage = &GlobalDelimiter();
        SetPendingStatic();
    }
    RegisterMember(this, handler, storage, name, nullptr, kClassName, 1, page);
}

// The command object serves as both the handler and the member. A null result from Make leaves the
// button out. Buttons are registered for every page, so they stay in place while the user switches
// pages.
void OptForm::Button(void (OptForm::*function)(), const char* name) {
    auto* command = _method<OptForm>::Make(function);
    if (!command) return;
    SetPendingStatic();
    RegisterMember(this, command, command, name, nullptr, kClassName, 0, kOptionsEveryPage);
}

// The members are registered before the object is handed out, so a form made through the class
// registry is ready for use.
BaseClass* OptForm::CreateInstance() {
    auto* made = new OptForm();
    made->RegisterMembers();
    return made;
}

ClassRecord* OptForm::GetClassRecord() {
    static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
    return record;
}

// Builds the member list of the form, page by page. The names are also the keys of the option set
// files: renaming one makes sets saved earlier lose that value when they are read.
void OptForm::RegisterMembers() {
    using namespace opt;
    Options().RegisterMembers();  // the enumerators of the options
    // The flag is shared by all forms, so the list is built by the first one and later calls leave
    // here. The call above runs each time, ahead of this check, because the lists below refer to
    // its enumerators.
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;

    constexpr int E = kOptionsEveryPage;
    Separator("3", E, &rowDelimiter);
    Button(&OptForm::RestoreHotKeys, "&OptForm::RestoreHotKeys");
    Button(&OptForm::RestoreOptions, "&OptForm::RestoreOptions");
    Button(&OptForm::RestoreWindow, "&OptForm::RestoreWindow");
    Separator("D", E);
    Separator("6", E);
    Button(&OptForm::ShowGeneral, "`1`General");
    Button(&OptForm::ShowViewport, "`4`Viewport");
    Button(&OptForm::ShowBrushing, "`16`Brushing");
    Button(&OptForm::ShowMouse3D, "`8`3DX_Mouse");
    Button(&OptForm::ShowTheme, "`2`Theme");
    Button(&OptForm::ShowBorders, "`32`Borders");

    constexpr int B = kOptionsBrushing;
    Bind<_bool>(&ShowFocalShift, "AppOptions::ShowFocalShift", B);
    Bind<_bool>(&ShowFalloff, "AppOptions::ShowFalloff", B);
    Separator("D", B);
    FSlider(&PenSensivity, "AppOptions::PenSensivity", B, 0.0f, 2.0f, 1.0f);
    Separator("D", B);
    Bind<_bool>(&HidePenConstantlyInCapsMode, "HidePenConstantlyInCapsMode", B);
    Bind<_bool>(&HidePenConstantly, "HidePenConstantly", B);
    Bind<_bool>(&ShowPenShape, "ShowPenShape", B);
    Bind<_bool>(&ShowPenAlpha, "ShowPenAlpha", B);
    Bind<_color>(&PenCircleColor, "PenCircleColor", B);
    Bind<_color>(&PenShapeColor, "PenShapeColor", B);
    Bind<_color>(&PenShapeColorWithCTRL, "PenShapeColorWithCTRL", B);
    Bind<_color>(&PenShapeColorWithSHIFT, "PenShapeColorWithSHIFT", B);
    Bind<_bool>(&ShowCentralSpotInCapsMode, "ShowCentralSpotInCapsMode", B);
    Index(&MessageAbovePen, "MessageAbovePen", "PENMSG", B);
    Index(&MessageBelowPen, "MessageBelowPen", "PENMSG", B);
    Bind<_color>(&MessagesColor, "MessagesColor", B);

    constexpr int V = kOptionsViewport;
    // Narrower than what a file may set: RepairOptionRanges accepts 0.0001 to 1000.
    FSlider(&NearPlane, "AppOptions::NearPlane", V, 0.1f, 2.0f, 1.0f);
    Bind<_TextureID>(&EnvMap, "AppOptions::EnvMap", V);
    Bind<_bool>(&LowShadersQuality, "LOW_SHADERS_QUALITY", V);
    Bind<_bool>(&ShowThumbs, "AppOptions::ShowThumbs", V);
    Bind<_bool>(&ShowIThumbs, "AppOptions::ShowIThumbs", V);
    ISlider(&Grid2DSize, "AppOptions::Grid2DSize", V, 4, 128, 64);
    ISlider(&Grid2DSub, "AppOptions::Grid2DSub", V, 0, 8, 0);
    Index(&UseBackgrImage, "AppOptions::UseBackgrImage", "BGIMAGEUSAGE", V);
    Bind<_TextureID>(&BackgrImage, "AppOptions::BackgrImage", V);
    Bind<_TextureID>(&SkyBoxImage, "AppOptions::SkyBoxImage", V);
    Separator("D", V);
    FSlider(&CamZoomSpeed, "AppOptions::CamZoomSpeed", V, 0.1f, 5.0f, 1.0f);
    FSlider(&CamRotSpeed, "AppOptions::CamRotSpeed", V, 0.1f, 5.0f, 1.0f);
    FSlider(&FreezePScrollSpeed, "AppOptions::FreezePScrollSpeed", V, 0.0f, 5.0f, 1.0f);
    Separator("D", V);
    // The four wheel choices share one enumerator, so an action may be given to several of them at
    // once.
    Index(&WHEEL_ACTION, "WHEEL_ACTION", "WHEEL_ACTION_ENUM", V);
    Index(&CTRL_WHEEL_ACTION, "CTRL_WHEEL_ACTION", "WHEEL_ACTION_ENUM", V);
    Index(&SHIFT_WHEEL_ACTION, "SHIFT_WHEEL_ACTION", "WHEEL_ACTION_ENUM", V);
    Index(&ALT_WHEEL_ACTION, "ALT_WHEEL_ACTION", "WHEEL_ACTION_ENUM", V);

    constexpr int T = kOptionsTheme;
    // Changing this does not alter the panels by itself; the width that follows from it is worked
    // out when the dialog closes.
    Bind<_bool>(&HideScrollers, "HideScrollers", T);
    Bind<_bool>(&ControlsIn3D, "AppOptions::ControlsIn3D", T);
    Bind<_bool>(&ControlsWithGradient, "AppOptions::ControlsWithGradient", T);
    Separator("D", T);
    Bind<_color>(&InterfaceColor1, "INTERFACE_COLOR", T);
    Bind<_color>(&HeadersColor1, "HEADERS_COLOR", T);
    Bind<_color>(&ToolsHeadersColor1, "TOOL_HEADERS_COLOR", T);
    Bind<_color>(&FontColor1, "AppOptions::FontColor", T);
    Bind<_color>(&EditAreaColor1, "AppOptions::EditAreaColor", T);
    Bind<_color>(&EditAreaBorderColor1, "AppOptions::EditAreaBorderColor", T);
    Bind<_color>(&EditAreaBorderHighlightColor1, "AppOptions::EditAreaBorderHighlightColor", T);
    Bind<_color>(&ActiveTabColor1, "AppOptions::ActiveTabColor", T);
    Bind<_color>(&PassiveTabColor1, "AppOptions::PassiveTabColor", T);
    Bind<_color>(&BackgroundTabColor1, "AppOptions::BackgroundTabColor", T);
    Bind<_color>(&ActiveTabFontColor1, "AppOptions::ActiveTabFontColor", T);
    Bind<_color>(&HeadersFontColor1, "AppOptions::HeadersFontColor", T);
    Bind<_color>(&ButtonsColor1, "AppOptions::ButtonsColor", T);
    Bind<_color>(&ButtonDownColor, "AppOptions::ButtonDownColor", T);
    Bind<_color>(&ButtonMOverColor, "AppOptions::ButtonMOverColor", T);
    Bind<_color>(&HighlightColor1, "AppOptions::HighlightColor", T);
    Bind<_color>(&FontHighlightColor1, "AppOptions::FontHighlightColor", T);
    Bind<_color>(&HintsColor, "AppOptions::HintsColor", T);
    Bind<_color>(&HintsTextColor, "AppOptions::HintsTextColor", T);
    Separator("D", T);
    Bind<_color>(&TopBackgroundColor1, "TOP_BACKGR_COLOR", T);
    Bind<_color>(&BottomBackgroundColor1, "BTM_BACKGR_COLOR", T);
    Bind<_color>(&WireframeColor, "WireframeColor", T);
    Bind<_color>(&Grid2DColor, "AppOptions::Grid2DColor", T);
    Bind<_color>(&GridColor1, "GRID_COLOR", T);

    constexpr int R = kOptionsBorders;
    // The table supplies both the variable and the option name, so an adjustment added to
    // kAdjustments gets its slider here without further work.
    for (const NamedAdjustment& a : kAdjustments) FSlider(a.value, a.name, R, 0.0f, 4.0f, 1.0f);

    constexpr int M = kOptionsMouse3D;
    Bind<_bool>(&RotateAroundYAxis, "RotateAroundYAxis", M);
    Bind<_bool>(&DisableRoll, "DisableRoll", M);
    Separator("D", M);
    // The sliders of this page run from a quarter to four times the neutral 1, well inside the
    // 0.01 to 100 that RepairOptionRanges accepts for the movement and rotation factors.
    FSlider(&MovementSensitivity, "AppOptions::MovementSensitivity", M, 0.25f, 4.0f, 1.0f);
    FSlider(&ZoomModulator, "AppOptions::ZoomModulator", M, 0.25f, 4.0f, 1.0f);
    FSlider(&PanUDModulator, "AppOptions::PanUDModulator", M, 0.25f, 4.0f, 1.0f);
    FSlider(&PanRLModulator, "AppOptions::PanRLModulator", M, 0.25f, 4.0f, 1.0f);
    Separator("D", M);
    FSlider(&RotationSensitivity, "AppOptions::RotationSensitivity", M, 0.25f, 4.0f, 1.0f);
    FSlider(&SpinModulator, "AppOptions::SpinModulator", M, 0.25f, 4.0f, 1.0f);
    FSlider(&TiltModulator, "AppOptions::TiltModulator", M, 0.25f, 4.0f, 1.0f);
    FSlider(&RollModulator, "AppOptions::RollModulator", M, 0.25f, 4.0f, 1.0f);
    Separator("D", M);
    Index(&M3D_ActivationKey, "AppOptions::M3D_ActivationKey", "M3D_KEYS", M);
    FSlider(&ZoomToVaryRadiusSensitivity, "AppOptions::ZoomToVaryRadiusSensitivity", M, 0.25f, 4.0f, 1.0f);
    FSlider(&UpDonToVaryDepthSensitivity, "AppOptions::UpDonToVaryDepthSensitivity", M, 0.25f, 4.0f, 1.0f);
    FSlider(&RLToVaryTransparencySensitivity, "AppOptions::RLToVaryTransparencySensitivity", M, 0.25f, 4.0f,
            1.0f);
    FSlider(&SpinToVaryRotationSensitivity, "AppOptions::SpinToVaryRotationSensitivity", M, 0.25f, 4.0f, 1.0f);
    FSlider(&TiltToVaryFocalShiftSensitivity, "AppOptions::TiltToVaryFocalShiftSensitivity", M, 0.25f, 4.0f,
            1.0f);
    FSlider(&RollToVarySpecularSensitivity, "AppOptions::RollToVarySpecularSensitivity", M, 0.25f, 4.0f, 1.0f);

    constexpr int G = kOptionsGeneral;
    Bind<_bool>(&ShowBetaTools, "ShowBetaTools", G);
    Separator("D", G);
    Bind<_bool>(&AllowInertia, "AllowInertia", G);
    Bind<_bool>(&Autosave, "PERFORM_AUTOSAVE", G);
    FSlider(&AutosaveTime, "AppOptions::AutosaveTime", G, 3.0f, 60.0f, 15.0f);
    ISlider(&NumAutosaves, "AppOptions::NumAutosaves", G, 1, 10, 3);
    {
        // Registered by hand because Bind passes 0 for the argument that is 1 here. The extra
        // pointer carries the filter of the file chooser.
        BaseClass* handler = GetTypeHandler<_str>();
        SetPendingStatic();
        // Programs on Linux carry no extension: the chooser shows every file.
        RegisterMember(this, handler, &EditorPath(), "AppOptions::EditorPath", const_cast<char*>("*"), kClassName,
                       1, G);
    }
    Separator("D", G);
    // This one belongs to the mesh input and output code and not to ui::opt, so
    // RestoreDefaultOptions does not assign it.
    Bind<_bool>(&comms::cMeshIO::m_SwapYZ, "SwapYZ", G);
    Index(&TBN_Normalisation, "AppOptions::TBN_Normalisation", "TBNNORM", G);
    Index(&NormalsCalculationMethod, "NormalsCalculationMethod", "NORMMETHOD", G);
    Index(&NMAP_EXPORT_TYPE, "NMAP_EXPORT_TYPE", "NMAPEXPORT_ENUM", G);
    Index(&FILL_BORDERS_MODE, "FILL_BORDERS_MODE", "FILLBORDER_ENUM", G);
    // The bounds and default match RepairOptionRanges, which turns a 250 read from a file into 64.
    // Change the two together, or a value chosen here could be reset at the next start.
    ISlider(&BorderEdgesWidth, "AppOptions::BorderEdgesWidth", G, 5, 200, 64);
    Separator("D", G);
    Bind<_bool>(&StorePenShapeForTools, "StorePenShapeForTools", G);
    Bind<_bool>(&StorePenRadiusForTools, "StorePenRadiusForTools", G);
    Bind<_bool>(&ShowHints, "SHOW_HINTS", G);
    Bind<_bool>(&ShowBottomHints, "SHOW_BOTTOM_HINTS", G);
    Bind<_bool>(&NarrowLeftPanel, "SHOW_NARROW_LEFT_PANEL", G);
    Bind<_bool>(&ShowCurrentPointPos, "SHOW_CURRENT_POINT_POS", G);
    Separator("D", G);
    Bind<_bool>(&UseMultiCore, "AppOptions::UseMultiCore", G);
    // A plain number without slider bounds. RepairOptionRanges limits it the next time the options
    // are initialised: anything outside 1 to 32 becomes 32.
    Bind<_int>(&UsingProcessors, "MaxProcessorsToBeUsed", G);
    Bind<_bool>(&UseMulticoreForSaving, "UseMulticoreForSaving", G);
    Bind<_bool>(&UseMRT, "AppOptions::UseMRT", G);
    Bind<_bool>(&DebugShadersMode, "DebugShadersMode", G);
    EndRegisterMembers();
}

// Takes effect at once. The bindings are no members of this form, so the snapshot does not hold
// them and cancelling the dialog does not bring them back.
void OptForm::RestoreHotKeys() {
    ClearHotKeys();
    // The last argument matters here: with false, SaveAllOptions skips the hot key file and the
    // old bindings would return at the next start.
    Options().SaveAllOptions(true, true, true);
}

// Reaches further than the fields of the form: hot keys, navigation events and the slider and
// folder states are cleared as well, and the dialog's snapshot covers none of these.
void OptForm::RestoreOptions() {
    RestoreDefaultOptions();
    Options().SaveAllOptions(true, true, true);
}

void OptForm::RestoreWindow() {
    WindowPositions().ResetMembers(&WindowPositions());
    // Saved before the interface is built again, because a rebuild reads the option files and
    // would otherwise bring the old window positions back.
    Options().SaveAllOptions(true, true, true);
    app::Frame().rebuildRequest = true;
    BuildInterface();
}

// Writes the current values of just those members whose page is in pageMask; -1 stands for all
// pages. A null or empty path returns false before anything is touched, and the mask in use before
// the call is restored on return.
bool SaveOptionsForm(const char* path, int pageMask) {
    if (!path || !*path) return false;
    OptForm form;
    PageMaskScope scope(pageMask);
    return form.SaveXmlFile(path);
}

namespace {

// Reads an option set file into every member of the form.
bool LoadFormFile(const char* path) {
    OptForm form;
    // All pages are opened because the file may hold any of them, whichever page the user is
    // looking at. Members that the file does not name keep their values, which the header font
    // marker relies on.
    PageMaskScope scope(-1);
    return form.LoadXmlFile(path);
}

// Asks for an option set file in "OptionsPresets" (remembered folder of the
// filter); the chosen path, or empty when cancelled.
std::string AskOptionsFile(bool save, const char* filter) {
    // The user's own sets go to the user data folder (the program folder may
    // not be writable).
    const std::string presets = MakeUserDataPath(kPresetFolder) + "/";
    comms::cIO::CreateFolders(presets.c_str());
    SaveFileDialog saveDialog;
    OpenFileDialog openDialog;
    // Both dialogs are built and the reference picks one, so the set-up below is written once. The
    // cast gives the two branches a common type.
    BasicFileDialog& dialog = save ? static_cast<BasicFileDialog&>(saveDialog) : openDialog;
    dialog.SetFilter(filter, filter);
    dialog.SetDefaultExtension(filter);
    char folder[kFolderBufferSize] = {0};
    // RunFileDialog gets a writable buffer of fixed size; snprintf cuts a longer path short and
    // still ends it with a zero.
    std::snprintf(folder, sizeof folder, "%s", presets.c_str());
    if (!RunFileDialog(dialog, folder, true)) return {};
    const char* chosen = dialog.GetFileName();
    // A null name becomes an empty string, which the callers treat like a cancelled dialog.
    return chosen ? chosen : "";
}

// The work that the changed options need once the dialog has closed.
void ApplyAfterDialog(int oldQuality, int oldNormals) {
    using namespace opt;
    // After a cancel this is false, because the snapshot has already put the old method back, so
    // the costly rebuilding below is skipped.
    const bool normalsChanged = NormalsCalculationMethod != oldNormals;
    const bool qualityChanged = MeshViewQuality != oldQuality;
    scene::PaintScene* paint = scene::CurrentPaintScene;
    // The grids are rebuilt from the new normals before the meshes are created further down. There
    // may be no scene at all, and a render target may have no grid.
    if (paint && normalsChanged) {
        paint->NormalsDirty = true;
        for (int i = 0; i < paint->RenderTargets.Count(); ++i)
            if (scene::MicroVertexGrid* grid = paint->GetRenderTargetGrid(i)) grid->Build(*paint, i, false);
    }
    if (paint && (normalsChanged || qualityChanged)) {
        // Every face's cells are invalidated and the dirty flag is set before CreateMeshes, so
        // that it does not keep meshes made with the old settings.
        for (int f = 0; f < paint->Faces.Count(); ++f) paint->InvalidateFaceCells(f);
        paint->MeshesDirty = true;
        paint->CreateMeshes();
    }
    // Runs with or without a scene, since the multi-core switch and the processor limit are edited
    // in the same form.
    app::RecomputeWorkerCount(true);
    ++voxel::VoxelChangeCounter;
    voxel::InvalidateModeLists();
}

}  // namespace

void ShowOptionsDialog() {
    using namespace opt;
    OptForm form;
    // The members must be known before the snapshot below, which is made by walking them.
    form.RegisterMembers();
    const bool compact = CompactLayout;

    XmlNode snapshot;
    {
        // With the mask left at the visible page, the snapshot would miss the others, and changes
        // made there could not be undone.
        PageMaskScope scope(-1);
        form.SaveToXml(&snapshot, &form, nullptr);
    }
    // The form has no field for the mesh quality, but its reset button can change it, as
    // RestoreDefaultOptions sets it to 0.
    const int oldQuality = MeshViewQuality;
    const int oldNormals = NormalsCalculationMethod;
    // The theme as it was, put back whole when the dialog is cancelled.
    IntfWrapper& scheme = SavedInterfaceScheme();
    scheme.CaptureFromInterface();

    float viewport[4] = {0, 0, 0, 0};
    GetViewportRect(viewport);
    // 85% of the viewport height, at most 540: a height of 600 gives 510, while 1080 would give
    // 918 and is cut to 540.
    const float height = float(std::min(540, int(0.85f * viewport[3])));

    for (;;) {
        // Each pass shows the dialog again with the current values. Results 3 and 4 save a set, 5
        // reads one, and 2 matches no branch, so the loop simply continues.
        const int pressed = ShowModalDialog("", "OPTIONS", DialogButtonsOptions, 0, &form, nullptr, nullptr,
                                            nullptr, height, 525);
        // Accepting needs no copying, because the edits are already in the live variables. Nothing
        // on this path writes the option files; that is left to a later SaveAllOptions.
        if (pressed == 1) break;
        if (pressed == 3 || pressed == 4) {
            const bool theme = pressed == 4;
            const std::string path = AskOptionsFile(true, theme ? "*.Options.xml" : "*.xml");
            // Result 4 writes just the theme and border pages, so reading that file later leaves
            // the other options alone; result 3 writes every page. A failed write is logged and
            // the dialog comes back.
            if (!path.empty() && !SaveOptionsForm(path.c_str(), theme ? kOptionsTheme | kOptionsBorders : -1))
                comms::LogError("Could not write the options to %s", path.c_str());
        } else if (pressed == 5) {
            // A set read here is live at once, yet a later cancel still undoes it, since the
            // snapshot dates from before the loop.
            const std::string path = AskOptionsFile(false, "*.xml");
            if (!path.empty()) {
                // The program that the exchanges start is the user's own choice.
                const std::string editor = EditorPath().c_str();
                // Tells a file that sets the header font colour from one that does not; in the
                // second case the headers take the general font colour, as in LoadOptionsPreset.
                HeadersFontColor1 = kHeadersFontMarker;
                if (!LoadFormFile(path.c_str())) comms::LogError("Could not read the options from %s", path.c_str());
                if (HeadersFontColor1 == kHeadersFontMarker) HeadersFontColor1 = FontColor1;
                // Done after a failed read too, as part of the file may already have been applied.
                EditorPath().Set(editor.c_str());
                app::Frame().rebuildRequest = true;
            }
        } else if (pressed != 2) {
            // Cancel, or a dialog closed without a button.
            PageMaskScope scope(-1);
            // Puts the variables back first; the captured interface scheme is applied after them.
            form.LoadFromXml(&snapshot, &form, nullptr, nullptr);
            scheme.ApplyToInterface();
            break;
        }
    }

    // Worked out after both ways of leaving the loop, so it follows the accepted or the restored
    // flag. The same values are used in InitOptions.
    PanelScrollerWidth = HideScrollers ? -3 : 16;
    // The layout switch is not offered in this form, but RestoreDefaultOptions turns it off, so
    // the value from before the dialog is put back.
    CompactLayout = compact;
    app::Frame().rebuildRequest = true;
    ApplyAfterDialog(oldQuality, oldNormals);
}

// The result is true after a cancel as well, so it does not tell the caller whether anything
// changed.
bool ShowOptions() {
    ShowOptionsDialog();
    return true;
}

}  // namespace ui
