#include "app/input_hooks.h"

#include "ClassEngine/hooks.h"

namespace app::input_hooks {

Table& Get() {
    static Table table;
    return table;
}

#define QUIL_FORWARD(slot, fallback, ...) \
    do {                                  \
        if (Get().slot) return Get().slot(__VA_ARGS__); \
        return fallback;                  \
    } while (0)
#define QUIL_FORWARD_VOID(slot, ...)        \
    do {                                    \
        if (Get().slot) Get().slot(__VA_ARGS__); \
    } while (0)

int NavActionIndex() { QUIL_FORWARD(navActionIndex, -1); }
int NavEventCount() { QUIL_FORWARD(navEventCount, 0); }
int NavEventKind(int index) { QUIL_FORWARD(navEventKind, -1, index); }
int CameraNavigationMode() { QUIL_FORWARD(cameraNavigationMode, 0); }
bool LeftHeldInView() { QUIL_FORWARD(leftHeldInView, false); }
bool ModalDialogOpen() { QUIL_FORWARD(modalDialogOpen, false); }
int MaterialMaskMode() { QUIL_FORWARD(materialMaskMode, 0); }
bool HasCurrentMaterialOrMask() { QUIL_FORWARD(hasCurrentMaterialOrMask, false); }
int MaterialLibraryFolder() { QUIL_FORWARD(materialLibraryFolder, 0); }
bool WidgetHotKey(const void* widget, HotKey* out) { QUIL_FORWARD(widgetHotKey, false, widget, out); }

const char* LocalizedText(const char* key) {
    const char* text = Get().localizedText ? Get().localizedText(key) : nullptr;
    return text ? text : (key ? key : "");
}

void ShowModalDialog(const char* caption, const char* text, const char* button) {
    if (Get().showModalDialog) {
        Get().showModalDialog(caption, text, button);
        return;
    }
    hooks::Log("%s", LocalizedText(caption));
}

void RequestFileOpen(const char* path, float x, float y) { QUIL_FORWARD_VOID(requestFileOpen, path, x, y); }
void ShowProgress(const char* text) { QUIL_FORWARD_VOID(showProgress, text); }
void BringMainWindowToFront() { QUIL_FORWARD_VOID(bringMainWindowToFront); }
void LoadNavPlugins() { QUIL_FORWARD_VOID(loadNavPlugins); }
void PollNavPlugins() { QUIL_FORWARD_VOID(pollNavPlugins); }

float OptionFloat(const char* name, float fallback) {
    float v = fallback;
    return Get().optionFloat && Get().optionFloat(name, &v) ? v : fallback;
}
int OptionInt(const char* name, int fallback) {
    int v = fallback;
    return Get().optionInt && Get().optionInt(name, &v) ? v : fallback;
}
bool OptionBool(const char* name, bool fallback) {
    bool v = fallback;
    return Get().optionBool && Get().optionBool(name, &v) ? v : fallback;
}

bool GetPenParam(const char* name, float* out) { QUIL_FORWARD(getPenParam, false, name, out); }
void SetPenParam(const char* name, float value) { QUIL_FORWARD_VOID(setPenParam, name, value); }
bool SendKeyToHotKeyTarget(int virtualKey) { QUIL_FORWARD(sendKeyToHotKeyTarget, false, virtualKey); }
bool HasCamera() { QUIL_FORWARD(hasCamera, false); }
bool CameraIsOrtho() { QUIL_FORWARD(cameraIsOrtho, false); }

void CameraAxes(comms::cVec3* forward, comms::cVec3* right, comms::cVec3* up) {
    if (Get().cameraAxes) {
        Get().cameraAxes(forward, right, up);
        return;
    }
    if (forward) *forward = comms::cVec3(0, 0, 1);
    if (right) *right = comms::cVec3(1, 0, 0);
    if (up) *up = comms::cVec3(0, 1, 0);
}

void CameraHome() { QUIL_FORWARD_VOID(cameraHome); }
void CameraOrbit(float yaw, float pitch) { QUIL_FORWARD_VOID(cameraOrbit, yaw, pitch); }
void CameraRoll(float angle) { QUIL_FORWARD_VOID(cameraRoll, angle); }
void CameraZoom(float amount) { QUIL_FORWARD_VOID(cameraZoom, amount); }
void CameraPan(float x, float y) { QUIL_FORWARD_VOID(cameraPan, x, y); }
void CameraApplyTransform(const comms::cMat4& transform) { QUIL_FORWARD_VOID(cameraApplyTransform, transform); }
int ViewWidth() { QUIL_FORWARD(viewWidth, 0); }

void DrawHudImage(const char* texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                  uint32_t colour) {
    QUIL_FORWARD_VOID(drawHudImage, texture, x, y, w, h, u0, v0, u1, v1, colour);
}
void DrawHudText(const char* text, float x, float y, float size, uint32_t colour) {
    QUIL_FORWARD_VOID(drawHudText, text, x, y, size, colour);
}
void FlushHud() { QUIL_FORWARD_VOID(flushHud); }

#undef QUIL_FORWARD
#undef QUIL_FORWARD_VOID

}  // namespace app::input_hooks
