#include "ClassEngine/hooks.h"

#include <cstdio>

namespace hooks {

Table& Get() {
    static Table table;
    return table;
}

void ReportAssertion(const char* file, int line, const char* expr) {
    if (auto fn = Get().reportAssertion) fn(file, line, expr);
}

void LogV(const char* format, va_list args) {
    auto fn = Get().log;
    if (!fn) return;
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    fn(text);
}

void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

int MessageBox(const char* caption, const char* text, int kind) {
    if (auto fn = Get().messageBox) return fn(caption, text, kind);
    return -1;
}

double GetTime() {
    if (auto fn = Get().getTime) return fn();
    return 0.0;
}

bool CurrentViewport(int out[4]) {
    if (auto fn = Get().currentViewport) return fn(out);
    return false;
}

bool TextureSize(int texture, int* width, int* height, int* depth) {
    if (auto fn = Get().textureSize) return fn(texture, width, height, depth);
    return false;
}

const char* GetUserDataPath(const char* relative) {
    if (auto fn = Get().getUserDataPath) return fn(relative);
    return nullptr;
}

bool UseMulticoreForSaving() {
    if (auto fn = Get().useMulticoreForSaving) return fn();
    return true;
}

bool MapToWriteFolder(const char* path, char* out, int outSize) {
    if (auto fn = Get().mapToWriteFolder) return fn(path, out, outSize);
    return false;
}

}  // namespace hooks
