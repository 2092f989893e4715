#include "comms/widgets/settings.h"

#include "ClassEngine/hooks.h"
#include "comms/class/class_list.h"
#include "comms/class/enum.h"
#include "comms/class/members.h"
#include "comms/class/registration.h"
#include "comms/core/cio.h"
#include "comms/core/dialogs.h"
#include "comms/core/log.h"
#include "comms/core/sound.h"
#include "comms/core/timer.h"
#include "comms/widgets/class_explorer.h"
#include "comms/widgets/control_util.h"
#include "comms/widgets/fps.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

cSettings* g_Settings = nullptr;

namespace {

constexpr int kKeyTilde = 51;
constexpr int kKeyControl = 48;

void AddIndexMember(cClass* owner, int32_t& field, const char* name, const char* listName) {
    cPendingMarks marks = TakePendingMarks();
    cClass* handler = GetOrCreatePrototype<_cIndex>(_cIndex::kName);
    RestorePendingMarks(marks);
    owner->AddMember(handler, &field, name, FindOrCreateEnum(listName), "cSettings");
}

void FillList(const char* name, std::initializer_list<const char*> items) {
    cEnum* list = FindOrCreateEnum(name);
    list->Clear();
    int value = 0;
    for (const char* item : items) list->Add(item, value++);
}

}  // namespace

// cSettings_ClearColor --------------------------------------------------------

cSettings_ClearColor::cSettings_ClearColor() { ResetToDefaults(this); }

void cSettings_ClearColor::SetDefaults() {
    m_Color = cColor(0.63f, 0.63f, 0.63f, 1.0f);
    m_Modulator = cVec3(1.0f, 0.0f, 2.0f);
}

void cSettings_ClearColor::RegisterMembers() {
    if (!BeginRegistration()) return;
    InheritMembers(this, GetOrCreatePrototype<cColorEdit>("cColorEdit"));
}

// cSettings_CompressTexturesIPAD ----------------------------------------------

cSettings_CompressTexturesIPAD::cSettings_CompressTexturesIPAD() { ResetToDefaults(this); }

void cSettings_CompressTexturesIPAD::RegisterMembers() {
    if (!BeginRegistration()) return;
    RegisterValueMember<_cBool>(this, IgnoreNormalMaps, "IgnoreNormalMaps", "IgnoreNormalMaps");
    RegisterButton<cSettings_CompressTexturesIPAD>(this, "&cSettings_CompressTexturesIPAD::Compress",
                                                   &cSettings_CompressTexturesIPAD::Compress);
}

void cSettings_CompressTexturesIPAD::Compress(cSettings_CompressTexturesIPAD* record) {
    if (!record) return;
    if (!AskYesNo("Confirm Compress Textures for iPad", "Are you sure you want to compress textures for iPad platform ?"))
        return;
    widget_hooks::CompressTexturesIPAD(record->IgnoreNormalMaps);
}

// cSettings -------------------------------------------------------------------

cSettings::cSettings() { ResetToDefaults(this); }

cSettings::~cSettings() {
    FreeResources();
    if (g_Settings == this) g_Settings = nullptr;
}

bool& cSettings::FirstFrame() {
    static bool first = true;
    return first;
}

void cSettings::SetDefaults() {
    TimeScale = cVec3(1.0f, 0.0f, 2.0f);
    ShowClassExplorerOnStartup = false;
    Multithreading = true;
    FpsDisplayId = -1;
    FillList("cSettings_ShadersPlatform", {"PC", "Xbox 360"});
    FillList("cSettings_Resources", {"Materials", "Textures", "Models", "Anims", "Cameras", "BSP", "Sounds"});
    FillList("cSettings_Language",
             {"English", "Russian", "German", "Polish", "French", "Italian", "Spanish", "Japanese", "Chinese"});
    FillList("cSettings_Platform", {"None", "iPod4", "iPhone4", "iPhone4S", "iPad2", "iPad3"});
}

void cSettings::FreeResources() {
    if (FpsDisplayId != -1) {
        RemoveWidgetById(FpsDisplayId, true);
        FpsDisplayId = -1;
    }
}

cClass* cSettings::CreateInstance() {
    cSettings* s = new cSettings;
    s->ClearColor.SetParent(s);
    s->CompressTexturesIPAD.SetParent(s);
    return s;
}

cClassRecord* cSettings::GetClassRecord() {
    static cClassRecord* record = nullptr;
    if (!record) record = FindOrCreateClassRecord("cSettings");
    return record;
}

void cSettings::RegisterMembers() {
    if (!BeginRegistration()) return;
    // The embedded records' classes exist before their members are added.
    GetOrCreatePrototype<cSettings_ClearColor>("cSettings_ClearColor");
    GetOrCreatePrototype<cSettings_CompressTexturesIPAD>("cSettings_CompressTexturesIPAD");

    RegisterButton<cSettings>(this, "&cSettings::ReloadTextures", &cSettings::ReloadTextures);
    RegisterButton<cSettings>(this, "&cSettings::ReloadModels", &cSettings::ReloadModels);
    RegisterButton<cSettings>(this, "&cSettings::ReloadAnims", &cSettings::ReloadAnims);
    RegisterButton<cSettings>(this, "&cSettings::ReloadCameras", &cSettings::ReloadCameras);
    RegisterButton<cSettings>(this, "&cSettings::ReloadSounds", &cSettings::ReloadSounds);
    RegisterButton<cSettings>(this, "&cSettings::ReloadShaders", &cSettings::ReloadShaders);
    RegisterBareMember<_cSeparator>(this, "");
    RegisterValueMember<_cBool>(this, FullScreen, "FullScreen", "FullScreen");
    RegisterValueMember<_cBool>(this, ShowGrid, "ShowGrid", "ShowGrid");
    RegisterValueMember<_cBool>(this, Wireframe, "Wireframe", "Wireframe");
    RegisterValueMember<_cBool>(this, ShowFps, "ShowFps", "ShowFps");
    RegisterValueMember<_cBool>(this, ShowClassExplorerOnStartup, "ShowClassExplorerOnStartup",
                                "ShowClassExplorerOnStartup");
    RegisterValueMember<_cBool>(this, ControlViewerWithGamepad, "ControlViewerWithGamepad",
                                "ControlViewerWithGamepad");
    RegisterValueMember<_cBool>(this, Multithreading, "Multithreading", "Multithreading");
    RegisterValueMember<_cBool>(this, Mute, "Mute", "Mute");
    RegisterObjectMember<cSettings_ClearColor>(this, ClearColor, "ClearColor", "ClearColor");
    RegisterValueMember<_cSliderRangedF>(this, TimeScale, "TimeScale", "TimeScale");
    RegisterButton<cSettings>(this, "&cSettings::GenFont", &cSettings::GenFont);
    RegisterButton<cSettings>(this, "&cSettings::SaveLogToFile", &cSettings::SaveLogToFile);
    RegisterValueMember<_cStr>(this, Title, "Title", "Title");
    RegisterValueMember<_cXmlFile>(this, MenuSceneXmlFile, "MenuSceneXmlFile", "MenuSceneXmlFile");
    RegisterButton<cSettings>(this, "&cSettings::ImportParticle", &cSettings::ImportParticle);
    RegisterBareMember<_cSeparator>(this, "");
    AddIndexMember(this, Resources, "Resources", "cSettings_Resources");
    RegisterButton<cSettings>(this, "&cSettings::ListUnused", &cSettings::ListUnused);
    RegisterBareMember<_cSeparator>(this, "");
    AddIndexMember(this, ShadersPlatform, "ShadersPlatform", "cSettings_ShadersPlatform");
    RegisterButton<cSettings>(this, "&cSettings::PrecompileShaders", &cSettings::PrecompileShaders);
    RegisterObjectMember<cSettings_CompressTexturesIPAD>(this, CompressTexturesIPAD, "CompressTexturesIPAD",
                                                         "CompressTexturesIPAD");
    SetNotSavedMark();
    RegisterValueMember<_cBool>(this, HomeButtonOnTheRight, "HomeButtonOnTheRight", "HomeButtonOnTheRight");
    SetNotSavedMark();
    RegisterValueMember<_cBool>(this, HomeButtonOnTheLeft, "HomeButtonOnTheLeft", "HomeButtonOnTheLeft");
    AddIndexMember(this, Language, "Language", "cSettings_Language");
    SetNotSavedMark();
    AddIndexMember(this, Platform, "Platform", "cSettings_Platform");
}

bool cSettings::OnKeyDown(int code) {
    if (code == kKeyTilde && KeyHeld(kKeyControl)) {
        ShowMessageDialog(kMessageLog);
        return true;
    }
    return false;
}

void cSettings::OnRender() {
    if (FirstFrame()) {
        if (ShowClassExplorerOnStartup) ToggleClassExplorer();
        FirstFrame() = false;
    }
    if (ShowFps && FpsDisplayId == -1) {
        FpsDisplayId = AddWidget(new cFpsDisplay(0, 10.0f, -10.0f), 4);
    } else if (!ShowFps && FpsDisplayId != -1) {
        RemoveWidgetById(FpsDisplayId, true);
        FpsDisplayId = -1;
    }
    cTimer::SetTimeScale(TimeScale.x);
}

void cSettings::ReloadTextures() { widget_hooks::ReloadTextures(); }
void cSettings::ReloadModels() { cIO::ReloadModels(); }
void cSettings::ReloadAnims() { cIO::ReloadAnims(); }
void cSettings::ReloadCameras() { cIO::ReloadCameras(); }
void cSettings::ReloadSounds() { comms::ReloadSounds(); }
void cSettings::ReloadShaders() { widget_hooks::ReloadShaders(); }
void cSettings::GenFont() { widget_hooks::GenerateFont(); }
void cSettings::SaveLogToFile() { SaveMessageText("Log.txt"); }
void cSettings::ImportParticle() { widget_hooks::ImportParticle(); }
void cSettings::ListUnused() { widget_hooks::ListUnused(Resources); }
void cSettings::PrecompileShaders() {
    const cStr platform = FindOrCreateEnum("cSettings_ShadersPlatform")->GetNameByValue(ShadersPlatform);
    const cStr question = "Are you sure you want to precompile shaders for \"" + platform + "\" platform ?";
    if (!AskYesNo("Confirm Precompile Shaders", question.text)) return;
    widget_hooks::PrecompileShaders(ShadersPlatform);
}

cVec2 cSettings::ScreenExtentVector() {
    int vp[4] = {0, 0, 0, 0};
    if (!hooks::CurrentViewport(vp)) {
        const cBounds2 r = widget_hooks::GetViewportRect();
        vp[0] = int(r.x0), vp[1] = int(r.y0), vp[2] = int(r.x1), vp[3] = int(r.y1);
    }
    if (HomeButtonOnTheRight) return cVec2(0.0f, float(vp[3] - vp[1]));
    if (HomeButtonOnTheLeft) return cVec2(float(vp[2] - vp[0]), 0.0f);
    return cVec2(0.0f, 0.0f);
}

cMat4 cSettings::ScreenRotationMatrix(const cVec2& pivot) {
    float angle = 0;
    if (HomeButtonOnTheRight) angle = -90.0f;
    else if (HomeButtonOnTheLeft) angle = 90.0f;
    else return cMat4::Identity;
    // Row vectors: move the pivot to the origin, turn, move back.
    return cMat4::TranslationXYZ(-pivot.x, -pivot.y, 0) * cMat4::RotationAxisAngle(cVec3(0, 0, 1), angle) *
           cMat4::TranslationXYZ(pivot.x, pivot.y, 0);
}

void StartEngineSettings() {
    RegisterBuiltInTypes();
    cSettings* temp = new cSettings;
    RegisterPrototype(temp, nullptr);
    delete temp;
    g_Settings = new cSettings;
    BindObject("Settings", g_Settings, "Xmls/Settings.xml");
    AddWidget(g_Settings, 4);
}

void InstallSettingsHooks() {
    widget_hooks::Get().isGamepadFlightOn = [] {
        return g_Settings && g_Settings->ControlViewerWithGamepad && !IsClassExplorerActive();
    };
    hooks::Get().engineSettings = [](hooks::EngineSettings* out) {
        if (!g_Settings || !out) return;
        out->fullScreen = g_Settings->FullScreen;
        out->mute = g_Settings->Mute;
        out->homeButtonOnTheRight = g_Settings->HomeButtonOnTheRight;
        out->homeButtonOnTheLeft = g_Settings->HomeButtonOnTheLeft;
    };
}

}  // namespace comms
