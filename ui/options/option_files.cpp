// Reading the option files at start-up (and at every interface rebuild),
// repairing what was read, and writing them back one section per file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "app/startup/app_main.h"
#include "app/services/font_pages.h"
#include "app/input/key_table.h"
#include "app/services/threader.h"
#include "comms/core/threads.h"
#include "comms/core/winmain.h"
#include "paint/pens/pen_shape.h"
#include "platform/win32/window.h"
#include "ui/options/placements.h"
#include "ui/options/hot_keys.h"
#include "ui/options/navigation.h"
#include "ui/options/app_options.h"
#include "ui/options/navi_system.h"
#include "ui/options/navigation.h"
#include "ui/options/folder_states.h"
#include "ui/options/hidden_items.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"
#include "ui/commands/commands.h"
#include "ui/panels/panels.h"
#include "ui/commands/color_picker.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

const OptionFile kOptionFiles[7] = {
    {kSectionTheme, "Options_Theme.xml"},           {kSectionMain, "Options.xml"},
    {kSectionWindows, "Options_Windows.xml"},       {kSectionHotKeys, "Options_Hotkeys.xml"},
    {kSectionPresets, "Options_Presets.xml"},       {kSectionNavigation, "Options_Navigation.xml"},
    {kSectionAux, "Options_Aux.xml"},
};

namespace {

bool g_loaded = false;
bool g_firstInit = true;

// The user's option files that were there but did not parse; each is kept as
// "<name>.corrupt" before the first save writes over it.
std::set<std::string>& Unparsed() {
    static auto* files = new std::set<std::string>();
    return *files;
}

constexpr const char* kHiddenItemsFile = "Options_Hidden.xml";
constexpr const char* kThemeResetMarker = "Temp/resettheme6.dat";
constexpr const char* kDefaultOptionsPreset = "OptionsPresets/DefaultDark.Options.xml";
constexpr int kImgPathLimit = 20;

// A regular file that can be read. Nothing is opened: a name from an options
// file may point at a device or a pipe.
bool Readable(const std::string& path) {
    const std::string disk = diskfile::DiskPath(path.c_str(), false);
    struct stat st;
    return ::stat(disk.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(disk.c_str(), R_OK) == 0;
}

void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() > 0) return;
    for (const char* entry : entries) e->AddName(entry);
}

// A float fails when it is below lo (a value that is not a number fails this
// test too) or above hi.
void Repair(float& v, float lo, float hi, float to) {
    if (!(v >= lo) || v > hi) v = to;
}
void Repair(int& v, int lo, int hi, int to) {
    if (v < lo || v > hi) v = to;
}

// Notes a user file that exists but could not be read.
void NoteUnparsed(const std::string& path, bool read) {
    if (!read && Readable(path)) Unparsed().insert(path);
}

// Keeps the unreadable file that is about to be written over, replacing an
// older kept copy.
void KeepUnparsed(const std::string& path) {
    if (!Unparsed().erase(path)) return;
    const std::string disk = diskfile::DiskPath(path.c_str(), false);
    std::error_code error;
    std::filesystem::copy_file(disk, disk + ".corrupt", std::filesystem::copy_options::overwrite_existing, error);
    if (error) comms::LogMessage("Could not keep the unreadable %s: %s", path.c_str(), error.message().c_str());
    else comms::LogMessage("The unreadable %s is kept as %s.corrupt", path.c_str(), path.c_str());
}

void ClearImgPathOfMissingFiles() {
    ClonesArray<_str>& list = opt::ImgPath();
    for (int i = list.Count() - 1; i >= 0; --i) {
        _str* entry = list[i];
        if (!entry || !Readable(entry->c_str())) list.DeleteAt(i);
    }
    while (list.Count() > kImgPathLimit) list.DeleteAt(list.Count() - 1);
}

uint32_t PackColour(const float c[4]) {
    auto byte = [](float v) -> uint32_t {
        float s = v * 255.0f + 0.5f;  // nearest: 0.25 packs as 0x40
        if (!(s >= 0.0f)) s = 0.0f;
        if (s > 255.0f) s = 255.0f;
        return static_cast<uint32_t>(s);
    };
    // The pen colours hold blue first: component i is byte i.
    return byte(c[3]) << 24 | byte(c[2]) << 16 | byte(c[1]) << 8 | byte(c[0]);
}

// The file is a regular one that holds exactly these bytes.
bool FileHolds(const std::string& path, const char* text, int length) {
    const std::string disk = diskfile::DiskPath(path.c_str(), false);
    struct stat st;
    if (length < 0 || ::stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != length) return false;
    std::ifstream in(disk, std::ios::binary);
    std::string bytes(size_t(length), '\0');
    return in.read(bytes.data(), length) && (length == 0 || std::memcmp(bytes.data(), text, size_t(length)) == 0);
}

// True when written or when there is no window to describe.
bool WriteWindowFile() {
    win32::HWND window = comms::GetMainWindow();
    win32::Rect r{};
    if (!window || !win32::GetWindowRect(window, &r)) return true;
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %d %d", r.left, r.top, r.right, r.bottom,
                  win32::IsZoomed(window) ? 1 : 0);
    const std::string path = app::UserDataFile("window.txt");
    if (FileHolds(path, line, int(std::strlen(line)))) return true;
    DString text(line);
    return text.SaveToFile(path.c_str());
}

}  // namespace

bool SaveXmlIfChanged(BaseClass& object, const std::string& path) {
    _str text;
    object.SaveXmlToString(&text);
    if (FileHolds(path, text.string.TextOr(""), text.string.length)) return true;
    return object.SaveXmlFile(path.c_str());
}

std::string OptionFileReadPath(const char* name) {
    if (!name) return std::string();
    if (comms::IsAbsolutePath(name)) return name;
    std::string user = app::UserDataFile(name);
    return Readable(user) ? user : std::string(name);
}

bool OptionsLoaded() { return g_loaded; }
void SetOptionsLoadedForTesting(bool loaded) { g_loaded = loaded; }

void ClampOrReset(float& value, float fallback) {
    if (!(value >= 0.001f) || value > 1000.0f) value = fallback;
}

void RepairOptionRanges() {
    using namespace opt;
    Repair(NearPlane, 0.0001f, 1000.0f, 1.0f);
    Repair(PivotType, 0, 100, 0);
    Repair(SymmSnapValue, 0.0f, 10.0f, 0.4f);
    Repair(UsingProcessors, 1, 32, 32);
    Repair(PenSensivity, 0.01f, 100.0f, 1.0f);
    for (float* v : {&CamZoomSpeed, &CamRotSpeed, &MovementSensitivity, &ZoomModulator, &PanUDModulator,
                     &PanRLModulator, &RotationSensitivity, &SpinModulator, &TiltModulator, &RollModulator})
        Repair(*v, 0.01f, 100.0f, 1.0f);
    for (int* v : {&PenIconSize, &StripIconSize, &MaskIconSize, &MtlIconSize, &ModelsIconSize})
        Repair(*v, 0, 3, 1);
    Repair(GeneralPen.PenRadius, 0.001f, 200.0f, 20.0f);
    Repair(GeneralPen.PenRotation, -100.0f, 100.0f, 0.0f);
    Repair(GeneralPen.DeepDegree, 0.0f, 3.0f, 0.5f);
    Repair(GeneralPen.ColorOpacity, 0.0f, 2.0f, 1.0f);
    Repair(GeneralPen.SpecularDegree, 0.0f, 2.0f, 1.0f);
    Repair(GeneralPen.Falloff, 0.0f, 1.0f, 0.0f);
    Repair(GeneralPen.FocalShift, 0.0f, 1.0f, 0.0f);
    Repair(PickVertMode2, 0, 1, 0);
    // Counts a file can set, each bounded as the control that edits it (or the
    // list it indexes) is: a loop or a block sized by one of them must not run
    // away on a hostile value.
    Repair(NumAutosaves, 1, app::kMaxAutosaves, 3);
    Repair(BorderEdgesWidth, 5, 200, 64);
    Repair(TexSizeX, 0, 4, 2);  // "512" << index
    Repair(TexSizeY, 0, 4, 2);
    Repair(Grid2DSub, 0, 8, 0);
    Repair(GridStepsCount, 1, 1000, 10);
    Repair(GridSubSections, 0, 64, 1);
    // The autosave interval divides time: none or a negative one would save
    // on every frame.
    if (!(AutosaveTime > 0.0f) || !std::isfinite(AutosaveTime)) AutosaveTime = 15.0f;
}

static void ConvertOldToolPresets() {
    // Older versions kept the tool presets in "Options_Presets.xml"; each
    // becomes its own file, and the old file goes so that the next save
    // writes it without them.
    ClassArray<OneToolPreset>& list = ToolPresets();
    if (list.Count() == 0) return;
    for (int i = 0; i < list.Count(); ++i)
        if (OneToolPreset* p = list[i]) p->SaveXmlFile(PresetWritePath(ToolPresetPath(p->Name.c_str()).c_str()).c_str());
    std::remove(app::UserDataFile("Options_Presets.xml").c_str());
}

void AppOptions::InitOptions() {
    using namespace opt;
    if (g_firstInit) {
        g_firstInit = false;
        voxel::ReloadCustomToolPresets();
    }
    IconicUI = 1;
    HideScrollers = true;
    g_loaded = true;
    SetBuiltInAdjustments();
    voxel::MeasurementScales[0] = voxel::MeasurementScales[1] = 1.0f;
    RecentFiles().ResetMembers(&RecentFiles());
    ImgPath().ResetMembers(&ImgPath());
    ToolPresets().ResetMembers(&ToolPresets());
    ClearHotKeys();
    WindowPositions().ResetMembers(&WindowPositions());
    ClearNavigationEvents();

    app::LoadUnicodeFontPages();
    EnvMap = hooks::LoadTextureFile("Textures\\sky.dds", 0, 0);
    EditorPath().Set(DefaultEditorPath().c_str());

    {
        // Constructing the temporary resets the light and the worker count.
        AppOptions* temporary = new AppOptions();
        BaseClass::RegisterPrototype(temporary, nullptr);
        delete temporary;
    }
    MillionsOfPolygons = app::GlyphTableLoaded() ? 1.0f : 4.0f;

    FillWhenEmpty("WHEEL_ACTION_ENUM",
                  {"WHEEL_CHANGE_RADIUS", "WHEEL_CHANGE_PRESSURE", "WHEEL_CHANGE_OPACITY", "WHEEL_CHANGE_SMOOTH",
                   "WHEEL_CHANGE_SPECULAR", "WHEEL_CHANGE_SPECULAR_OPACITY", "WHEEL_CHANGE_ANGLE",
                   "WHEEL_CHANGE_FOCAL", "WHEEL_CHANGE_FALLOFF"});
    app::RegisterKeyCodeNames();
    FillWhenEmpty("NMAPEXPORT_ENUM", {"NM_3DMAX", "NM_MAYA"});
    FillWhenEmpty("FILLBORDER_ENUM", {"FILLB_ASK", "FILLB_FILL", "FILLB_NOFILL"});
    FillWhenEmpty("MESH_VIEW_QUALITY", {"LOW_QUALITY_MESH", "HIGH_QUALITY_MESH"});

    const float colour[4] = {0.25f, 0.8f, 0.25f, 1.0f};
    const float colour2[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        GeneralPen.Color[i] = colour[i];
        GeneralPen.Color2[i] = colour2[i];
    }

    {
        const std::string hidden = OptionFileReadPath(kHiddenItemsFile);
        const bool read = LoadHiddenItems(hidden.c_str());
        if (hidden == app::UserDataFile(kHiddenItemsFile)) NoteUnparsed(hidden, read);
    }

    // Every member may come from any file; a later file wins.
    SetOptionsSectionMask(-1);
    for (const char* name : {"Options.xml", "Options_Windows.xml", "Options_Theme.xml", "Options_Hotkeys.xml",
                             "Options_Presets.xml", "Options_Navigation.xml", "Options_Aux.xml"}) {
        const std::string path = OptionFileReadPath(name);
        const bool read = LoadXmlFile(path.c_str());
        if (path == app::UserDataFile(name)) NoteUnparsed(path, read);
    }
    TrimRememberedStates();
    RemoveSpaceUvEvents(NaviScheme());
    ConvertOldToolPresets();

    if (SkyBoxImage == -1) SkyBoxImage = hooks::LoadTextureFile("Textures/skybox.dds", 0, 0);
    if (BackgrImage == -1) BackgrImage = hooks::LoadTextureFile("Textures/stdimage.dds", 0, 0);

    // One-time theme reset per user data folder.
    const std::string marker = app::UserDataFile(kThemeResetMarker);
    if (!Readable(marker)) {
        DString done("done");
        done.SaveToFile(marker.c_str());
        LoadOptionsPreset(kDefaultOptionsPreset);
    }

    if (InterfaceColor1 == 0 || NearPlane == 0.0f) {
        RestoreDefaultOptions();
        if (NearPlane == 0.0f) NearPlane = 1.0f;
    }
    ApplyStartupPreset();
    // The default bindings come after the reset of the defaults, which
    // empties the navigation events: loaded before it, a start-up that
    // restores the defaults would end with no way to steer the view.
    if (NaviScheme().Events.Count() == 0) LoadNaviPresetFile(NaviScheme(), kDefaultNaviPreset);

    float light[3] = {LightDirX, LightDirY, LightDirZ};
    const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    if (!(length >= 0.0001f)) {
        light[0] = -0.866f;
        light[1] = 0.43f;
        light[2] = 0.43f;
        LightDirX = light[0];
        LightDirY = light[1];
        LightDirZ = light[2];
    }
    for (int i = 0; i < 3; ++i) voxel::LightDirection[i] = light[i];

    MeshViewQuality = 0;
    ClearImgPathOfMissingFiles();
    RepairOptionRanges();
    ColorPicker().pickerType = PickerType;
    ColorPicker().pickColorMode = PickColorMode;
    if (HotKeyList().Count() > 1000) ClearHotKeys();
    if (WindowPositions().Count() > 1000) WindowPositions().ResetMembers(&WindowPositions());
    PanelScrollerWidth = HideScrollers ? -3 : 16;
}

void AppOptions::PrepareOptionsForSave() {
    using namespace opt;
    MainColor = PackColour(GeneralPen.Color);
    BackColor = PackColour(GeneralPen.Color2);
    bool channels[4];
    if (paint::GetPenChannels(channels))
        for (int i = 0; i < 4; ++i) EnableChannels[i] = channels[i];
    // The pen state travels in "CurPreset", captured with the pen switches on.
    PresetsSettings& sets = PresSets();
    const PresetsSettings kept = sets;
    sets.StorePenShape = sets.StoreStrip = sets.StoreRadius = sets.StoreDepth = sets.StoreFocal = true;
    sets.StoreSmooth = sets.StoreColors = sets.StoreOpacity = sets.StoreSpecular = sets.StoreSpeclOpacity = true;
    sets.StoreMaterial = sets.StoreFillPattern = false;
    CapturePreset(CurPreset());
    sets = kept;
}

bool AppOptions::SaveAllOptions(bool saveDockPage, bool writePresets, bool writeHotKeys) {
    using namespace opt;
    if (!g_loaded) return true;
    PickerType = ColorPicker().pickerType;
    PickColorMode = ColorPicker().pickColorMode;
    LightDirX = voxel::LightDirection[0];
    LightDirY = voxel::LightDirection[1];
    LightDirZ = voxel::LightDirection[2];
    PrepareOptionsForSave();
    if (saveDockPage) SaveDockPage();
    // Each file is written under a temporary name and renamed over the old
    // one, so a failed write keeps the previous file. A failure does not
    // stop the other files; the first one is what the record reports.
    std::string failed;
    auto note = [&failed](bool written, const std::string& path) {
        if (!written && failed.empty()) failed = path;
    };
    const std::string hidden = app::UserDataFile(kHiddenItemsFile);
    KeepUnparsed(hidden);
    note(SaveHiddenItems(hidden.c_str()), hidden);
    RegisterMembers();
    for (const OptionFile& f : kOptionFiles) {
        if (f.section == kSectionHotKeys && !writeHotKeys) continue;
        if (f.section == kSectionPresets && !writePresets) continue;
        SetOptionsSectionMask(f.section);
        const std::string path = app::UserDataFile(f.name);
        KeepUnparsed(path);
        note(SaveXmlIfChanged(*this, path), path);
    }
    SetOptionsSectionMask(-1);
    note(WriteWindowFile(), app::UserDataFile("window.txt"));
    app::RecomputeWorkerCount(true);
    voxel::SaveCurrentCustomToolPreset();
    if (failed.empty()) return true;
    // The writer records what it could not do; a failure it left unrecorded
    // is recorded here, so that it is shown all the same.
    if (FileWriteError().Code() == 0) FileWriteError().Set(2, failed.c_str());
    return false;
}

}  // namespace ui
