#pragma once
// Upward calls of the lower libraries.
//
// The ClassEngine and the engine library sit below the application, yet a few of
// their operations must reach services that the application provides (the
// assertion report, the message box, the log). They call through this table of
// function pointers, which the program fills at start-up and tests fill with
// their own recorders. An empty slot means the provider is absent: the call takes
// the quiet path its caller documents and never invents a result.

#include <cstdarg>
#include <cstdint>

namespace hooks {

// Engine settings read below the settings subsystem; the defaults are the
// values without a settings object.
struct EngineSettings {
    bool fullScreen = false;
    bool mute = false;
    bool homeButtonOnTheRight = false;
    bool homeButtonOnTheLeft = false;
};

struct Table {
    // Reports a failed internal check and returns; the caller goes on.
    void (*reportAssertion)(const char* file, int line, const char* expr) = nullptr;
    // Appends one formatted line to the program log.
    void (*log)(const char* text) = nullptr;
    // Shows a message box; kind 0 information, 1 warning, 2 error. Returns the
    // pressed button, or -1 when no box could be shown.
    int (*messageBox)(const char* caption, const char* text, int kind) = nullptr;
    // The same box with the buttons OK (answers 1) and Cancel (answers 2);
    // closing it without a button counts as Cancel. -1 when no box could be
    // shown.
    int (*messageBoxOkCancel)(const char* caption, const char* text, int kind) = nullptr;
    // A record is being destroyed: whatever shows it (a panel's rows) must
    // stop reading it now.
    void (*recordGone)(const void* record) = nullptr;
    // Viewport rectangle (left, top, right, bottom) of the current camera; false
    // when there is none.
    bool (*currentViewport)(int out[4]) = nullptr;
    // Level-0 width, height and depth (0 for a cube map) of a renderer texture;
    // false when the texture is unknown.
    bool (*textureSize)(int texture, int* width, int* height, int* depth) = nullptr;
    // Glyph lookup in UI font `fontIndex`: 1 when the font has a glyph for the
    // 16-bit character code, 0 when not, -1 when there is no UI font of that
    // index.
    int (*uiFontHasGlyph)(int fontIndex, unsigned short code) = nullptr;
    // Engine settings values that the engine library reads (see EngineSettings).
    void (*engineSettings)(EngineSettings* out) = nullptr;
    // The pen input's view of every main-window message, before the window
    // procedure handles it; it never consumes a message.
    void (*penMessage)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) = nullptr;
    // Pen pressure (0..650), touching and inverted (eraser) of the pen input; an
    // out pointer may be null.
    void (*getPenState)(int* pressure, bool* touching, bool* inverted) = nullptr;
    // Asked on a close request: true when the main window may close.
    bool (*appCanClose)() = nullptr;
    // During interactive sizing: moves the dragged edge of rect (left, top,
    // right, bottom) so that the client area keeps the minimum size.
    void (*limitSizing)(void* window, int edge, int rect[4], int minWidth, int minHeight) = nullptr;
    // Current state of the Ctrl key.
    bool (*isCtrlPressed)() = nullptr;
    // File name of a renderer texture handle (empty text when unknown).
    const char* (*getTextureName)(int handle) = nullptr;
    // Loads or finds the texture of a file name; answers the renderer handle.
    int (*loadTextureFile)(const char* name, int flag, int withSampler) = nullptr;
    // Image value operations of the widget library. The resampler takes
    // componentBits 8, 16 (integers, or halves when not linear) or 32 (floats).
    bool (*resampleImage)(int componentBits, const void* src, void* dst, int srcW, int srcH, int srcD,
                          int dstW, int dstH, int dstD, int channels, bool linear) = nullptr;
    void (*decodeRgbe)(const unsigned char* rgbe, float* rgba) = nullptr;
    unsigned (*encodeRgbe)(const float* rgb) = nullptr;
    // Renderer buffers and textures. Creation answers a handle, -1 for none.
    int (*createVertexBuffer)(const void* bytes, int byteCount) = nullptr;
    int (*createIndexBuffer)(const void* indices, int indexCount, int bytesPerIndex) = nullptr;
    void (*deleteVertexBuffer)(int handle) = nullptr;
    void (*deleteIndexBuffer)(int handle) = nullptr;
    void (*reloadTexturesNamed)(const char* fileName) = nullptr;
    int (*loadTextureWithSampler)(const char* fileName, int sampler) = nullptr;
    // a wrapped into [lo, hi); cycles (when not null) gets the whole periods removed.
    float (*wrapRange)(float a, float lo, float hi, int* cycles) = nullptr;
    // The BSP record of the mesh library, seen by the engine core as an opaque
    // pointer: its decoding from an in-memory file.
    bool (*decodeBsp)(void* bsp, void* namedBuffer) = nullptr;
    void (*clearBsp)(void* bsp) = nullptr;
    // Hands every triangle of a decoded BSP record to `add` (nine floats: the
    // corners a, b and c), in the tree's own order.
    void (*bspTriangles)(const void* bsp, void (*add)(void* context, const float* corners), void* context) = nullptr;
    // The engine's file dialog of one media kind (0 BSP, 1 camera, 2 model,
    // 3 animation, 4 sound, 5 image, 6 XML), open or save, starting in folder
    // with the proposed file name. True when the user chose a file; its full
    // path is then written, zero-terminated, into out.
    bool (*mediaFileDialog)(int kind, bool open, const char* folder, const char* fileName, char* out,
                            int outSize) = nullptr;
    // The engine's own file dialog window for any extension list (blank-
    // separated, without dots), open or save, starting in folder with the
    // proposed name. 1 with the chosen full path in out and the selected
    // filter (1-based) in *filterIndex, 0 when the person cancelled, -1 when
    // no window could be shown.
    int (*fileChooser)(bool open, const char* title, const char* extensions, const char* folder,
                       const char* fileName, int* filterIndex, char* out, int outSize) = nullptr;
    // Appends the start line of a benchmarking session to "Benchmark.log".
    void (*benchmarkLogStart)() = nullptr;
    // Program start-up, frame and shutdown steps of the application, in the
    // order the program entry calls them.
    void (*installCrashFilter)() = nullptr;
    void (*appStartup)() = nullptr;
    // The saved placement of the main window (left, top, right, bottom; a
    // negative bottom asks for a maximized window); false when none.
    bool (*readWindowPlacement)(int* left, int* top, int* right, int* bottom) = nullptr;
    bool (*createRenderer)(int flags) = nullptr;
    void (*destroyRenderer)() = nullptr;
    bool (*hasRenderer)() = nullptr;
    void (*sceneStartup)() = nullptr;
    void (*startPenInput)() = nullptr;
    void (*stopWintab)() = nullptr;
    void (*stopTabletPC)() = nullptr;
    void (*appShutdown)() = nullptr;
    void (*registerDropTarget)(void* window) = nullptr;
    // Renders one frame into the client rectangle.
    void (*onRender)(int left, int top, int right, int bottom) = nullptr;
    // Draws the program's window again at once: a window of another program
    // (a file dialog, a message box) that stood over it has closed while the
    // program goes on without its loop.
    void (*redrawAfterOtherWindow)() = nullptr;
    // The application's quit flag, and the poll flag of a long render that
    // runs its own dialog.
    bool (*appQuitFlag)() = nullptr;
    bool (*renderPollFlag)() = nullptr;
    // The engine's BMP codec: an image (comms::cImage) to a BMP file in a
    // memory buffer (comms::NamedBuffer), and back.
    bool (*bmpEncode)(const void* image, void* buffer) = nullptr;
    bool (*bmpDecode)(void* buffer, void* image) = nullptr;

    // User data root joined with `relative` (folders along it created). The
    // result may lie in a shared buffer: callers copy it at once. Absent: the
    // byte streams keep their temporary files in the working folder.
    const char* (*getUserDataPath)(const char* relative) = nullptr;
    // The "use multicore for saving" option. Absent: on.
    bool (*useMulticoreForSaving)() = nullptr;
    // Re-roots a path into the write folder: true with the write-folder copy's
    // disk path in `out`; false when the path does not map. Absent: nothing maps.
    bool (*mapToWriteFolder)(const char* path, char* out, int outSize) = nullptr;
    // Moves the file `source` onto `target`, replacing an existing target in one
    // step; false when it could not. Absent: the ClassEngine's own rename.
    bool (*moveFileOnto)(const char* source, const char* target) = nullptr;
    // Widget kit: the virtual-key code of the key press being handled (absent:
    // 0); removal of a widget from the widget table, deleting it when asked
    // (absent: nothing).
    int (*currentKeyCode)() = nullptr;
    void (*removeWidget)(void* widget, bool deleteIt) = nullptr;
    // Current states of the Alt and Shift keys (absent: up).
    bool (*isAltPressed)() = nullptr;
    bool (*isShiftPressed)() = nullptr;
    // Translation of a text id such as "@ID::Class::member" (absent: the id itself).
    const char* (*translateTextId)(const char* id) = nullptr;
    // Whether missing text ids are reported in the hint (absent: off).
    bool (*reportMissingTextIds)() = nullptr;
};

// The one table of the process.
Table& Get();

// Forwarders. With an empty slot they do nothing (messageBox answers -1).
void ReportAssertion(const char* file, int line, const char* expr);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(const char* format, va_list args);
int MessageBox(const char* caption, const char* text, int kind);
// With an empty slot: the box of messageBox (or -1 without that either).
int MessageBoxOkCancel(const char* caption, const char* text, int kind);
// With an empty slot: nothing.
void RecordGone(const void* record);
// With an empty slot: false, out untouched.
bool CurrentViewport(int out[4]);
// With an empty slot: false, outputs untouched.
bool TextureSize(int texture, int* width, int* height, int* depth);
// With an empty slot there is no font list: answers -1.
int UiFontHasGlyph(int fontIndex, unsigned short code);
// With an empty slot: the defaults of EngineSettings.
EngineSettings GetEngineSettings();
// With an empty slot: nothing.
void PenMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// With an empty slot: nothing, outputs untouched.
void GetPenState(int* pressure, bool* touching, bool* inverted);
// With an empty slot: true.
bool AppCanClose();
// With an empty slot: false (the caller applies its own minimum).
bool LimitSizing(void* window, int edge, int rect[4], int minWidth, int minHeight);
// Absent providers: Ctrl not pressed; empty texture name; texture load answers -1.
bool IsCtrlPressed();
const char* GetTextureName(int handle);
int LoadTextureFile(const char* name, int flag, int withSampler);
// Image value forwarders: false (and nothing written) when the slot is empty.
bool ResampleImage(int componentBits, const void* src, void* dst, int srcW, int srcH, int srcD, int dstW,
                   int dstH, int dstD, int channels, bool linear);
bool DecodeRgbe(const unsigned char* rgbe, float* rgba);
bool EncodeRgbe(const float* rgb, unsigned* out);
// Renderer forwarders: creation gives -1 and the others do nothing when empty.
int CreateVertexBuffer(const void* bytes, int byteCount);
int CreateIndexBuffer(const void* indices, int indexCount, int bytesPerIndex);
void DeleteVertexBuffer(int handle);
void DeleteIndexBuffer(int handle);
void ReloadTexturesNamed(const char* fileName);
int LoadTextureWithSampler(const char* fileName, int sampler);
// With an empty slot: lo, and 0 cycles.
float WrapRange(float a, float lo, float hi, int* cycles);
// BSP record forwarders: with an empty slot nothing happens and decoding
// answers false.
bool DecodeBsp(void* bsp, void* namedBuffer);
void ClearBsp(void* bsp);
void BspTriangles(const void* bsp, void (*add)(void* context, const float* corners), void* context);
// With an empty slot: false (as if cancelled).
bool MediaFileDialog(int kind, bool open, const char* folder, const char* fileName, char* out, int outSize);
// -1 without a provider.
int FileChooser(bool open, const char* title, const char* extensions, const char* folder, const char* fileName,
                int* filterIndex, char* out, int outSize);
// With an empty slot: nothing.
void BenchmarkLogStart();
// Program steps. With an empty slot: nothing; ReadWindowPlacement,
// CreateRenderer, HasRenderer, AppQuitFlag and RenderPollFlag answer false.
void InstallCrashFilter();
void AppStartup();
bool ReadWindowPlacement(int* left, int* top, int* right, int* bottom);
bool CreateRenderer(int flags);
void DestroyRenderer();
bool HasRenderer();
void SceneStartup();
void StartPenInput();
void StopWintab();
void StopTabletPC();
void AppShutdown();
void RegisterDropTarget(void* window);
void OnRender(int left, int top, int right, int bottom);
void RedrawAfterOtherWindow();
bool AppQuitFlag();
bool RenderPollFlag();
// With an empty slot: false (no codec).
bool BmpEncode(const void* image, void* buffer);
bool BmpDecode(void* buffer, void* image);
// Null when the slot is empty.
const char* GetUserDataPath(const char* relative);
// True when the slot is empty.
bool UseMulticoreForSaving();
// False when the slot is empty.
bool MapToWriteFolder(const char* path, char* out, int outSize);
// Widget kit and key states; see the slots for the absent answers.
int CurrentKeyCode();
void RemoveWidget(void* widget, bool deleteIt);
bool IsAltPressed();
bool IsShiftPressed();
const char* TranslateTextId(const char* id);
bool ReportMissingTextIds();

}  // namespace hooks

// Internal check of the containers: reported through the hook, execution goes on.
#define QUIL_CHECK(file, expr) \
    ((expr) ? (void)0 : ::hooks::ReportAssertion((file), __LINE__, #expr))
// The same under a fixed line: the containers' checks are named in the log
// by the file and line they have always carried, wherever the code now sits.
#define QUIL_CHECK_AT(file, line, expr) \
    ((expr) ? (void)0 : ::hooks::ReportAssertion((file), (line), #expr))
