#pragma once
// Services that the input, pen, drop and 3D mouse code of the application asks
// of higher parts (camera navigation, widgets, menus, options, pen libraries,
// navigation presets). The program fills the table at start-up; tests fill it
// with their own functions. An empty slot takes the absent path its forwarder
// documents.

#include "comms/core/math.h"

namespace app::input_hooks {

// A widget's hot key: code 0 means none.
struct HotKey {
    int code = 0;
    bool ctrl = false, alt = false, shift = false;
};

struct Table {
    // Navigation presets: index of the action in progress (-1 none), the number
    // of navigation events, and the action kind of event i.
    int (*navActionIndex)() = nullptr;
    int (*navEventCount)() = nullptr;
    int (*navEventKind)(int index) = nullptr;
    // Navigation mode of the current camera (0 idle).
    int (*cameraNavigationMode)() = nullptr;
    // Widget kit: left button held in the view; a modal dialog is open.
    bool (*leftHeldInView)() = nullptr;
    bool (*modalDialogOpen)() = nullptr;
    // Pen libraries: the material/mask adjustment mode, whether a current
    // material or mask exists, and the material library's current folder value.
    int (*materialMaskMode)() = nullptr;
    bool (*hasCurrentMaterialOrMask)() = nullptr;
    int (*materialLibraryFolder)() = nullptr;
    // The hot key of a widget; false when it has none to read.
    bool (*widgetHotKey)(const void* widget, HotKey* out) = nullptr;

    // Localized text of a language key.
    const char* (*localizedText)(const char* key) = nullptr;
    // Modal dialog with one button.
    void (*showModalDialog)(const char* caption, const char* text, const char* button) = nullptr;
    // The widget kit's file-open request at a drop position (view coordinates).
    void (*requestFileOpen)(const char* path, float x, float y) = nullptr;
    // The progress display of the menus.
    void (*showProgress)(const char* text) = nullptr;
    void (*bringMainWindowToFront)() = nullptr;

    // Navigation-device plug-ins.
    void (*loadNavPlugins)() = nullptr;
    void (*pollNavPlugins)() = nullptr;
    // Application options by member name.
    bool (*optionFloat)(const char* name, float* out) = nullptr;
    bool (*optionInt)(const char* name, int* out) = nullptr;
    bool (*optionBool)(const char* name, bool* out) = nullptr;
    // Current pen parameters by reflected name ("GeneralPen::PenRadius", ...).
    bool (*getPenParam)(const char* name, float* out) = nullptr;
    void (*setPenParam)(const char* name, float value) = nullptr;
    // Hot-key routing: sends a key press to the current target widget; false
    // when there is none.
    bool (*sendKeyToHotKeyTarget)(int virtualKey) = nullptr;

    // The current camera.
    bool (*hasCamera)() = nullptr;
    bool (*cameraIsOrtho)() = nullptr;
    void (*cameraAxes)(comms::cVec3* forward, comms::cVec3* right, comms::cVec3* up) = nullptr;
    void (*cameraHome)() = nullptr;
    void (*cameraOrbit)(float yaw, float pitch) = nullptr;
    void (*cameraRoll)(float angle) = nullptr;
    void (*cameraZoom)(float amount) = nullptr;
    void (*cameraPan)(float x, float y) = nullptr;
    void (*cameraApplyTransform)(const comms::cMat4& transform) = nullptr;
    int (*viewWidth)() = nullptr;

    // Overlay drawing with the "hud" shader: a textured rectangle (x, y,
    // width, height) with texture coordinates (u0, v0)-(u1, v1); a text; flush.
    void (*drawHudImage)(const char* texture, float x, float y, float w, float h, float u0, float v0, float u1,
                         float v1, uint32_t colour) = nullptr;
    void (*drawHudText)(const char* text, float x, float y, float size, uint32_t colour) = nullptr;
    void (*flushHud)() = nullptr;
};

Table& Get();

// Forwarders; the absent answer follows each.
int NavActionIndex();                 // -1
int NavEventCount();                  // 0
int NavEventKind(int index);          // -1
int CameraNavigationMode();           // 0
bool LeftHeldInView();                // false
bool ModalDialogOpen();               // false
int MaterialMaskMode();               // 0
bool HasCurrentMaterialOrMask();      // false
int MaterialLibraryFolder();          // 0
bool WidgetHotKey(const void* widget, HotKey* out);  // false
const char* LocalizedText(const char* key);           // the key itself
void ShowModalDialog(const char* caption, const char* text, const char* button);  // logs the caption
void RequestFileOpen(const char* path, float x, float y);                         // nothing
void ShowProgress(const char* text);                                              // nothing
void BringMainWindowToFront();                                                    // nothing
void LoadNavPlugins();                                                            // nothing
void PollNavPlugins();                                                            // nothing
float OptionFloat(const char* name, float fallback);                              // fallback
int OptionInt(const char* name, int fallback);                                    // fallback
bool OptionBool(const char* name, bool fallback);                                 // fallback
bool GetPenParam(const char* name, float* out);                                   // false
void SetPenParam(const char* name, float value);                                  // nothing
bool SendKeyToHotKeyTarget(int virtualKey);                                       // false
bool HasCamera();                                                                 // false
bool CameraIsOrtho();                                                             // false
void CameraAxes(comms::cVec3* forward, comms::cVec3* right, comms::cVec3* up);   // z, x, y
void CameraHome();
void CameraOrbit(float yaw, float pitch);
void CameraRoll(float angle);
void CameraZoom(float amount);
void CameraPan(float x, float y);
void CameraApplyTransform(const comms::cMat4& transform);
int ViewWidth();  // 0
void DrawHudImage(const char* texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                  uint32_t colour);
void DrawHudText(const char* text, float x, float y, float size, uint32_t colour);
void FlushHud();

}  // namespace app::input_hooks
