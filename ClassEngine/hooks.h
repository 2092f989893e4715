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

namespace hooks {

struct Table {
    // Reports a failed internal check and returns; the caller goes on.
    void (*reportAssertion)(const char* file, int line, const char* expr) = nullptr;
    // Appends one formatted line to the program log.
    void (*log)(const char* text) = nullptr;
    // Shows a message box; kind 0 information, 1 warning, 2 error. Returns the
    // pressed button, or -1 when no box could be shown.
    int (*messageBox)(const char* caption, const char* text, int kind) = nullptr;
    // Seconds of the engine clock.
    double (*getTime)() = nullptr;
    // Viewport rectangle (left, top, right, bottom) of the current camera; false
    // when there is none.
    bool (*currentViewport)(int out[4]) = nullptr;
    // Level-0 width, height and depth (0 for a cube map) of a renderer texture;
    // false when the texture is unknown.
    bool (*textureSize)(int texture, int* width, int* height, int* depth) = nullptr;
    // Records a failed file write: code 1 short write (disk full), 2 file could
    // not be created or moved; name is the file's path.
    void (*fileWriteError)(int code, const char* name) = nullptr;
    // Current state of the Ctrl key.
    bool (*isCtrlPressed)() = nullptr;
    // File name of a renderer texture handle (empty text when unknown).
    const char* (*getTextureName)(int handle) = nullptr;
    // Loads or finds the texture of a file name; answers the renderer handle.
    int (*loadTextureFile)(const char* name, int flag, int withSampler) = nullptr;
};

// The one table of the process.
Table& Get();

// Forwarders. With an empty slot they do nothing (messageBox answers -1).
void ReportAssertion(const char* file, int line, const char* expr);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(const char* format, va_list args);
int MessageBox(const char* caption, const char* text, int kind);
// With an empty slot: 0.
double GetTime();
// With an empty slot: false, out untouched.
bool CurrentViewport(int out[4]);
// With an empty slot: false, outputs untouched.
bool TextureSize(int texture, int* width, int* height, int* depth);
// Absent providers: nothing recorded; Ctrl not pressed; empty texture name;
// texture load answers -1.
void FileWriteError(int code, const char* name);
bool IsCtrlPressed();
const char* GetTextureName(int handle);
int LoadTextureFile(const char* name, int flag, int withSampler);

}  // namespace hooks

// Internal check of the containers: reported through the hook, execution goes on.
#define QUIL_CHECK(file, expr) \
    ((expr) ? (void)0 : ::hooks::ReportAssertion((file), __LINE__, #expr))
