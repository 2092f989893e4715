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

int MessageBoxOkCancel(const char* caption, const char* text, int kind) {
    if (auto fn = Get().messageBoxOkCancel) return fn(caption, text, kind);
    return MessageBox(caption, text, kind);
}

void RecordGone(const void* record) {
    if (auto fn = Get().recordGone) fn(record);
}

bool CurrentViewport(int out[4]) {
    if (auto fn = Get().currentViewport) return fn(out);
    return false;
}

bool TextureSize(int texture, int* width, int* height, int* depth) {
    if (auto fn = Get().textureSize) return fn(texture, width, height, depth);
    return false;
}

int UiFontHasGlyph(int fontIndex, unsigned short code) {
    if (auto fn = Get().uiFontHasGlyph) return fn(fontIndex, code);
    return -1;
}

EngineSettings GetEngineSettings() {
    EngineSettings settings;
    if (auto fn = Get().engineSettings) fn(&settings);
    return settings;
}

void PenMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (auto fn = Get().penMessage) fn(window, message, wParam, lParam);
}

void GetPenState(int* pressure, bool* touching, bool* inverted) {
    if (auto fn = Get().getPenState) fn(pressure, touching, inverted);
}

bool AppCanClose() {
    if (auto fn = Get().appCanClose) return fn();
    return true;
}

bool LimitSizing(void* window, int edge, int rect[4], int minWidth, int minHeight) {
    auto fn = Get().limitSizing;
    if (!fn) return false;
    fn(window, edge, rect, minWidth, minHeight);
    return true;
}

bool IsCtrlPressed() {
    if (auto fn = Get().isCtrlPressed) return fn();
    return false;
}

const char* GetTextureName(int handle) {
    const char* name = nullptr;
    if (auto fn = Get().getTextureName) name = fn(handle);
    return name ? name : "";
}

int LoadTextureFile(const char* name, int flag, int withSampler) {
    if (auto fn = Get().loadTextureFile) return fn(name ? name : "", flag, withSampler);
    return -1;
}

bool ResampleImage(int componentBits, const void* src, void* dst, int srcW, int srcH, int srcD, int dstW,
                   int dstH, int dstD, int channels, bool linear) {
    auto fn = Get().resampleImage;
    return fn && fn(componentBits, src, dst, srcW, srcH, srcD, dstW, dstH, dstD, channels, linear);
}

bool DecodeRgbe(const unsigned char* rgbe, float* rgba) {
    auto fn = Get().decodeRgbe;
    if (!fn) return false;
    fn(rgbe, rgba);
    return true;
}

bool EncodeRgbe(const float* rgb, unsigned* out) {
    auto fn = Get().encodeRgbe;
    if (!fn) return false;
    *out = fn(rgb);
    return true;
}

int CreateVertexBuffer(const void* bytes, int byteCount) {
    if (auto fn = Get().createVertexBuffer) return fn(bytes, byteCount);
    return -1;
}

int CreateIndexBuffer(const void* indices, int indexCount, int bytesPerIndex) {
    if (auto fn = Get().createIndexBuffer) return fn(indices, indexCount, bytesPerIndex);
    return -1;
}

void DeleteVertexBuffer(int handle) {
    if (auto fn = Get().deleteVertexBuffer) fn(handle);
}

void DeleteIndexBuffer(int handle) {
    if (auto fn = Get().deleteIndexBuffer) fn(handle);
}

void ReloadTexturesNamed(const char* fileName) {
    if (auto fn = Get().reloadTexturesNamed) fn(fileName);
}

int LoadTextureWithSampler(const char* fileName, int sampler) {
    if (auto fn = Get().loadTextureWithSampler) return fn(fileName, sampler);
    return -1;
}

float WrapRange(float a, float lo, float hi, int* cycles) {
    if (auto fn = Get().wrapRange) return fn(a, lo, hi, cycles);
    if (cycles) *cycles = 0;
    return lo;
}

bool DecodeBsp(void* bsp, void* namedBuffer) {
    if (auto fn = Get().decodeBsp) return fn(bsp, namedBuffer);
    return false;
}

void ClearBsp(void* bsp) {
    if (auto fn = Get().clearBsp) fn(bsp);
}

void BspTriangles(const void* bsp, void (*add)(void* context, const float* corners), void* context) {
    if (auto fn = Get().bspTriangles; fn && add) fn(bsp, add, context);
}

bool MediaFileDialog(int kind, bool open, const char* folder, const char* fileName, char* out, int outSize) {
    if (auto fn = Get().mediaFileDialog) return fn(kind, open, folder, fileName, out, outSize);
    return false;
}

int FileChooser(bool open, const char* title, const char* extensions, const char* folder, const char* fileName,
                int* filterIndex, char* out, int outSize) {
    if (auto fn = Get().fileChooser) return fn(open, title, extensions, folder, fileName, filterIndex, out, outSize);
    return -1;
}

void BenchmarkLogStart() {
    if (auto fn = Get().benchmarkLogStart) fn();
}

void InstallCrashFilter() {
    if (auto fn = Get().installCrashFilter) fn();
}
void AppStartup() {
    if (auto fn = Get().appStartup) fn();
}
bool ReadWindowPlacement(int* left, int* top, int* right, int* bottom) {
    if (auto fn = Get().readWindowPlacement) return fn(left, top, right, bottom);
    return false;
}
bool CreateRenderer(int flags) {
    if (auto fn = Get().createRenderer) return fn(flags);
    return false;
}
void DestroyRenderer() {
    if (auto fn = Get().destroyRenderer) fn();
}
bool HasRenderer() {
    if (auto fn = Get().hasRenderer) return fn();
    return false;
}
void SceneStartup() {
    if (auto fn = Get().sceneStartup) fn();
}
void StartPenInput() {
    if (auto fn = Get().startPenInput) fn();
}
void StopWintab() {
    if (auto fn = Get().stopWintab) fn();
}
void StopTabletPC() {
    if (auto fn = Get().stopTabletPC) fn();
}
void AppShutdown() {
    if (auto fn = Get().appShutdown) fn();
}
void RegisterDropTarget(void* window) {
    if (auto fn = Get().registerDropTarget) fn(window);
}
void OnRender(int left, int top, int right, int bottom) {
    if (auto fn = Get().onRender) fn(left, top, right, bottom);
}
void RedrawAfterOtherWindow() {
    if (auto fn = Get().redrawAfterOtherWindow) fn();
}
bool AppQuitFlag() {
    if (auto fn = Get().appQuitFlag) return fn();
    return false;
}
bool RenderPollFlag() {
    if (auto fn = Get().renderPollFlag) return fn();
    return false;
}

bool BmpEncode(const void* image, void* buffer) {
    if (auto fn = Get().bmpEncode) return fn(image, buffer);
    return false;
}
bool BmpDecode(void* buffer, void* image) {
    if (auto fn = Get().bmpDecode) return fn(buffer, image);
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

int CurrentKeyCode() {
    if (auto fn = Get().currentKeyCode) return fn();
    return 0;
}

void RemoveWidget(void* widget, bool deleteIt) {
    if (auto fn = Get().removeWidget) fn(widget, deleteIt);
}

bool IsAltPressed() {
    if (auto fn = Get().isAltPressed) return fn();
    return false;
}

bool IsShiftPressed() {
    if (auto fn = Get().isShiftPressed) return fn();
    return false;
}

const char* TranslateTextId(const char* id) {
    if (auto fn = Get().translateTextId) {
        if (const char* t = fn(id)) return t;
    }
    return id;
}

bool ReportMissingTextIds() {
    if (auto fn = Get().reportMissingTextIds) return fn();
    return false;
}

}  // namespace hooks
