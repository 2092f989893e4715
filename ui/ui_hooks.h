#pragma once
// Calls of the interface library into parts that are wired in later or sit
// beside it (tool presets, option presets, the colour picker, the viewport
// light, panels, dock pages, the pen's channel switches). The program fills
// the slots as those parts exist; tests fill them with their own. Each
// forwarder names what an empty slot does. New slots are appended at the end.

namespace ui::ui_hooks {

struct Table {
    // Loads the custom voxel tool presets (once per run). Absent: none.
    void (*reloadCustomToolPresets)() = nullptr;
    // Sets the scene's two measurement scale factors to 1. Absent: nothing.
    void (*resetMeasurementScales)() = nullptr;
    // Applies an options preset file; true when applied. Absent: false.
    bool (*loadOptionsPreset)(const char* path) = nullptr;
    // The options reset. Absent: nothing reset.
    void (*restoreDefaultOptions)() = nullptr;
    // Applies the preset chosen for the start. Absent: nothing.
    void (*applyStartupPreset)() = nullptr;
    // The viewport light direction. Absent: get answers false (the option
    // values stay as they are), set does nothing.
    bool (*getLightDirection)(float out[3]) = nullptr;
    void (*setLightDirection)(const float direction[3]) = nullptr;
    // The colour picker's picker type and pick mode. Absent: get answers
    // false (the option values stay), set does nothing.
    bool (*getPickerState)(int* pickerType, int* pickColorMode) = nullptr;
    void (*setPickerState)(int pickerType, int pickColorMode) = nullptr;
    // Scroller width of the panels. Absent: nothing.
    void (*setPanelScrollerWidth)(int width) = nullptr;
    // The pen's four channel switches. Absent: false (the option values stay).
    bool (*getPenChannels)(bool out[4]) = nullptr;
    // Stores the current dock page. Absent: nothing.
    void (*saveDockPage)() = nullptr;
    // Stores the settings of the current custom voxel tool. Absent: nothing.
    void (*saveCurrentCustomToolPreset)() = nullptr;
    // The main window rectangle (screen coordinates) and its maximised
    // state; false when it cannot be read. Absent: read from the engine's
    // main window.
    bool (*mainWindowRect)(int* left, int* top, int* right, int* bottom, bool* maximized) = nullptr;
};

Table& Get();

void ReloadCustomToolPresets();
void ResetMeasurementScales();
bool LoadOptionsPreset(const char* path);
void RestoreDefaultOptions();
void ApplyStartupPreset();
bool GetLightDirection(float out[3]);
void SetLightDirection(const float direction[3]);
bool GetPickerState(int* pickerType, int* pickColorMode);
void SetPickerState(int pickerType, int pickColorMode);
void SetPanelScrollerWidth(int width);
bool GetPenChannels(bool out[4]);
void SaveDockPage();
void SaveCurrentCustomToolPreset();
bool MainWindowRect(int* left, int* top, int* right, int* bottom, bool* maximized);

}  // namespace ui::ui_hooks
