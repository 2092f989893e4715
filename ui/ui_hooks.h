#pragma once
// Calls of the interface library into parts that are wired in later or sit
// beside it (tool presets, option presets, the colour picker, the viewport
// light, panels, dock pages, the pen's channel switches). The program fills
// the slots as those parts exist; tests fill them with their own. Each
// forwarder names what an empty slot does. New slots are appended at the end.

#include <cstdint>
#include <string>

class BaseClass;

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
    // The faces that the active tool lists for the vertex snap; count gets
    // their number. Absent: none (no vertex snap).
    const int* (*vertexSnapFaces)(int* count) = nullptr;
    // The scene's save-as command. Absent: nothing saved.
    void (*saveSceneAs)() = nullptr;
    // Remembers a folder under a dialog key. Absent: nothing remembered.
    void (*setRememberedFolder)(const char* key, const char* folder) = nullptr;
    // Sets one of the engine's named folders. Absent: nothing.
    void (*setNamedFolder)(const char* name, const char* folder) = nullptr;
    // Ends the process with the code (a filled slot may return). Absent:
    // std::exit.
    void (*endProcess)(int code) = nullptr;
    // A text value of the user's registry key; false when absent. Absent:
    // read from the platform's user key store under "HKEY_CURRENT_USER\\"
    // followed by the key, a backslash and the value name.
    bool (*userRegistryText)(const char* key, const char* value, std::string* out) = nullptr;

    // --- viewport widget kit ---
    // Routes one kit message (Windows message number, 32-bit parameter) to
    // hot keys, the active tool and the widgets; true when handled. Absent:
    // no routing, nothing handled.
    bool (*handleWidgetInput)(int message, uint32_t param) = nullptr;
    // Takes the one-shot request of a callback that a left press stay with
    // the view (the request is reset). Absent: no request.
    bool (*takeKeepViewPress)() = nullptr;
    // Clears the 3D view's left press. Absent: nothing.
    void (*clearViewPress)() = nullptr;
    // Offers a dragged widget to the widgets under the pointer. Absent:
    // nobody takes it.
    void (*dropOnWidgetsUnderPointer)(void* widget) = nullptr;
    // The kit's current pointer shape. Absent: -1 (none).
    int (*currentCursor)() = nullptr;
    // Extra passes a splitter drag asked for; reset clears the count.
    // Absent: none.
    int (*splitterExtraPasses)() = nullptr;
    void (*resetSplitterExtraPasses)() = nullptr;
    // The kit's paint step: layout and painting of all top-level widgets,
    // then the hint. Absent: layout and painting without a hint.
    void (*drawWidgetsAndHint)() = nullptr;
    // Draws the script engine's timed highlight rectangles. Absent: none.
    void (*drawScriptHighlights)() = nullptr;
    // Stores a dying scroller's position and range under its name. Absent:
    // nothing kept.
    void (*storeScrollerPosition)(void* widget) = nullptr;
    // Only the main window widget is laid out and drawn this frame. Absent:
    // every top-level widget.
    bool (*mainWindowOnly)() = nullptr;
    // The left mouse button is down. Absent: the engine's key state.
    bool (*leftButtonDown)() = nullptr;
    // Pixel width of an interface text. Absent: 0 (no font: every text fits).
    float (*interfaceTextWidth)(const char* text) = nullptr;
    // The key code of the current key event and the states of Ctrl, Alt and
    // Shift; false when none. Absent: none (key-filtered callbacks never run).
    bool (*currentKeyState)(int* key, bool* ctrl, bool* alt, bool* shift) = nullptr;
    // Height of a text wrapped at width in a font size (measuring only).
    // Absent: 0 (no font system).
    float (*wrappedTextHeight)(const char* text, float width, int fontSize) = nullptr;
    // Fills container with the editable panel of record inside width; the
    // height used. Absent: 0 (no panel).
    float (*buildClassPanel)(void* container, float width, BaseClass* record) = nullptr;
    // Gives a widget the standard vertical scroller. Absent: none.
    void (*addScroller)(void* widget) = nullptr;
    // Escape is held or was the last key seen. Absent: false.
    bool (*escapeJustUsed)() = nullptr;
    // The script command step of a dialog cycle. Absent: nothing.
    void (*runScriptCommandStep)() = nullptr;
    // The application's quit flag. Absent: clear.
    bool (*quitRequested)() = nullptr;

    // --- input routing ---
    // The application's hot keys offered a key-down; true when one took it.
    // Absent: no hot keys.
    bool (*hotKeysTakeKey)(int key) = nullptr;
    // The application's hot keys offered a button press nobody took (code 1
    // left, 2 right, 4 middle, 0 pointer move); true when one took it.
    // Absent: not taken.
    bool (*hotKeysTakeButton)(int buttonCode) = nullptr;
    // The application claims left-button-ups. Absent: it does not.
    bool (*claimsLeftButtonUps)() = nullptr;
    // Clears the tool layer's pointer-down flag. Absent: nothing.
    void (*clearToolPointerDown)() = nullptr;
    // The hot key of a command (text key without "$"): key code and the
    // Ctrl, Alt and Shift it needs; false when it has none. Absent: none.
    bool (*commandHotKey)(const char* command, int* key, bool* ctrl, bool* alt, bool* shift) = nullptr;

    // --- text, frame and picture widgets ---
    // Draws an interface text at (x, y), wrapped at wrapWidth, with the
    // alignment, font size and ARGB colour. Absent: nothing drawn.
    void (*drawInterfaceText)(const char* text, float x, float y, int wrapWidth, int align, int fontSize,
                              uint32_t colour) = nullptr;
    // Paints a skin element (negative) or a texture (0 or above) over rect
    // (x, y, width, height) with the texture rectangle uv (x, y, w, h), the
    // tint, the surface finish and the two size factors. Absent: nothing.
    void (*drawSkinElement)(const float rect[4], int element, const float uv[4], uint32_t colour, int surface,
                            float scaleX, float scaleY) = nullptr;
    // Draws one quad through shader with textures[0..2] on samplers 0-2 (-1
    // = unbound), rect (x, y, width, height), uv (x, y, w, h) and the four
    // corner colours; batches flushed, shader released. Absent: nothing.
    void (*drawShaderQuad)(int shader, const int textures[3], const float rect[4], const float uv[4],
                           const uint32_t colours[4]) = nullptr;
    // Handle of a named screen shader. Absent: -1.
    int (*screenShader)(const char* name) = nullptr;
    // Loads an interface texture by file name. Absent: -1 (missing).
    int (*loadInterfaceTexture)(const char* name) = nullptr;
    // Adds a rectangle (x, y, width, height) the hint keeps clear of.
    // Absent: nothing kept.
    void (*addHintOccluder)(const float rect[4]) = nullptr;
    // The renderer's default state after a widget drew. Absent: nothing.
    void (*restoreDefaultRenderState)() = nullptr;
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

const int* VertexSnapFaces(int* count);
void SaveSceneAs();
void SetRememberedFolder(const char* key, const char* folder);
void SetNamedFolder(const char* name, const char* folder);
void EndProcess(int code);
bool UserRegistryText(const char* key, const char* value, std::string* out);

}  // namespace ui::ui_hooks
