#include "ui/ui_hooks.h"

#include <cstdlib>

#include "comms/core/winmain.h"
#include "platform/win32/keystore.h"
#include "platform/win32/window.h"

namespace ui::ui_hooks {

Table& Get() {
    static Table table;
    return table;
}

void ReloadCustomToolPresets() {
    if (auto f = Get().reloadCustomToolPresets) f();
}
void ResetMeasurementScales() {
    if (auto f = Get().resetMeasurementScales) f();
}
bool LoadOptionsPreset(const char* path) {
    auto f = Get().loadOptionsPreset;
    return f ? f(path) : false;
}
void RestoreDefaultOptions() {
    if (auto f = Get().restoreDefaultOptions) f();
}
void ApplyStartupPreset() {
    if (auto f = Get().applyStartupPreset) f();
}
bool GetLightDirection(float out[3]) {
    auto f = Get().getLightDirection;
    return f ? f(out) : false;
}
void SetLightDirection(const float direction[3]) {
    if (auto f = Get().setLightDirection) f(direction);
}
bool GetPickerState(int* pickerType, int* pickColorMode) {
    auto f = Get().getPickerState;
    return f ? f(pickerType, pickColorMode) : false;
}
void SetPickerState(int pickerType, int pickColorMode) {
    if (auto f = Get().setPickerState) f(pickerType, pickColorMode);
}
void SetPanelScrollerWidth(int width) {
    if (auto f = Get().setPanelScrollerWidth) f(width);
}
bool GetPenChannels(bool out[4]) {
    auto f = Get().getPenChannels;
    return f ? f(out) : false;
}
void SaveDockPage() {
    if (auto f = Get().saveDockPage) f();
}
void SaveCurrentCustomToolPreset() {
    if (auto f = Get().saveCurrentCustomToolPreset) f();
}

bool MainWindowRect(int* left, int* top, int* right, int* bottom, bool* maximized) {
    if (auto f = Get().mainWindowRect) return f(left, top, right, bottom, maximized);
    win32::HWND window = comms::GetMainWindow();
    if (!window) return false;
    win32::Rect r{};
    if (!win32::GetWindowRect(window, &r)) return false;
    *left = r.left;
    *top = r.top;
    *right = r.right;
    *bottom = r.bottom;
    *maximized = win32::IsZoomed(window);
    return true;
}

const int* VertexSnapFaces(int* count) {
    if (count) *count = 0;
    auto f = Get().vertexSnapFaces;
    return f ? f(count) : nullptr;
}
void SaveSceneAs() {
    if (auto f = Get().saveSceneAs) f();
}
void SetRememberedFolder(const char* key, const char* folder) {
    if (auto f = Get().setRememberedFolder) f(key, folder);
}
void SetNamedFolder(const char* name, const char* folder) {
    if (auto f = Get().setNamedFolder) f(name, folder);
}
void EndProcess(int code) {
    if (auto f = Get().endProcess) {
        f(code);
        return;
    }
    std::exit(code);
}
bool UserRegistryText(const char* key, const char* value, std::string* out) {
    if (auto f = Get().userRegistryText) return f(key, value, out);
    return win32::KeyStore::User().Get(std::string("HKEY_CURRENT_USER\\") + key + "\\" + value, out);
}

}  // namespace ui::ui_hooks
