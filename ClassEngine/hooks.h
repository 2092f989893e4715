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
// Null when the slot is empty.
const char* GetUserDataPath(const char* relative);
// True when the slot is empty.
bool UseMulticoreForSaving();
// False when the slot is empty.
bool MapToWriteFolder(const char* path, char* out, int outSize);

}  // namespace hooks

// Internal check of the containers: reported through the hook, execution goes on.
#define QUIL_CHECK(file, expr) \
    ((expr) ? (void)0 : ::hooks::ReportAssertion((file), __LINE__, #expr))
