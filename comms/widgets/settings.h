#pragma once
// The engine settings record: one reflected object, kept in
// "Xmls/Settings.xml" and edited in the Class Explorer, that is also a widget
// of layer 4 (the "Control" + "~" shortcut to the log and a per-frame step
// that applies the frame-rate display, the time scale and the explorer's
// start-up opening). It lives beside the widgets because it is one.

#include "comms/class/records.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/widgets/widget.h"

namespace comms {

class cSettings_ClearColor : public cColorEdit {
public:
    cSettings_ClearColor();
    COMMS_REFLECTED_CLASS(cSettings_ClearColor, "cSettings_ClearColor")
    void SetDefaults() override;
    void RegisterMembers() override;
    bool IsClass() override { return true; }
};

class cSettings_CompressTexturesIPAD : public cClass {
public:
    bool IgnoreNormalMaps = false;

    cSettings_CompressTexturesIPAD();
    COMMS_REFLECTED_CLASS(cSettings_CompressTexturesIPAD, "cSettings_CompressTexturesIPAD")
    void RegisterMembers() override;
    bool IsClass() override { return true; }

    // After the confirmation, a compressed copy of the "Textures" pictures.
    static void Compress(cSettings_CompressTexturesIPAD* record);
};

class cSettings : public cClass, public cWidget {
public:
    cSettings_ClearColor ClearColor;
    bool ShowGrid = false;
    bool Wireframe = false;
    bool ShowFps = false;
    cVec3 TimeScale{1, 0, 2};  // value, minimum, maximum
    bool FullScreen = false;
    cStr Title;
    cStr MenuSceneXmlFile;
    bool ShowClassExplorerOnStartup = false;
    bool ControlViewerWithGamepad = false;
    bool Multithreading = true;
    bool Mute = false;
    int32_t ShadersPlatform = 0;
    int32_t Resources = 0;
    cSettings_CompressTexturesIPAD CompressTexturesIPAD;
    bool HomeButtonOnTheRight = false;
    bool HomeButtonOnTheLeft = false;
    int32_t Language = 0;
    int32_t Platform = 0;
    int32_t FpsDisplayId = -1;  // not a member: neither shown nor saved

    cSettings();
    ~cSettings() override;

    // Reflection.
    void SetDefaults() override;
    void FreeResources() override;
    const char* GetClassName() override { return "cSettings"; }
    void RegisterMembers() override;
    bool IsClass() override { return true; }
    cClass* CreateInstance() override;
    cClassRecord* GetClassRecord() override;

    // The widget side.
    bool OnKeyDown(int code) override;
    void OnRender() override;

    // The commands of the buttons.
    void ReloadTextures();
    void ReloadModels();
    void ReloadAnims();
    void ReloadCameras();
    void ReloadSounds();
    void ReloadShaders();
    void GenFont();
    void SaveLogToFile();
    void ImportParticle();
    void ListUnused();
    void PrecompileShaders();

    // Screen orientation for screen-space code: the offset of the turned
    // screen's origin, and the quarter turn about the pivot (identity when
    // not turned). The right-hand flag wins over the left-hand one.
    cVec2 ScreenExtentVector();
    cMat4 ScreenRotationMatrix(const cVec2& pivot);

    // The once-flag of the first frame (set at program start).
    static bool& FirstFrame();
};

extern cSettings* g_Settings;

// Start-up: registers the record's class, creates g_Settings, binds it as
// "Settings" to "Xmls/Settings.xml" (loading the file when it exists) and
// adds it to widget layer 4. The built-in member types come first.
void StartEngineSettings();
// Fills the engine-settings slot of the lower libraries' hook table.
void InstallSettingsHooks();

}  // namespace comms
