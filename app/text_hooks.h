#pragma once
// Upward calls of the application's text, font, codec and language services
// into subsystems that sit above or beside them: the mesh codec registry, the
// renderer's textures and screen-space quads, and the interface text table.
// An empty slot takes the absent path named at its forwarder.

#include <cstdint>

namespace app::text_hooks {

struct Table {
    // Mesh codec registry: count of registered codecs (the plug-ins are
    // loaded first); the codec's raw reply
    // to "can read" / "can write" (only its low byte counts); its extension
    // text without a dot.
    int (*meshCodecCount)() = nullptr;
    int (*meshCodecCanRead)(int index) = nullptr;
    int (*meshCodecCanWrite)(int index) = nullptr;
    const char* (*meshCodecExtension)(int index) = nullptr;

    // Renderer: load a texture by file name (-1 when it fails), its size.
    int (*loadTexture)(const char* name) = nullptr;
    void (*textureSize)(int texture, int* width, int* height) = nullptr;
    // Flushes the immediate batches and restores the default render state.
    void (*restoreDefaultRenderState)() = nullptr;
    // Makes the named screen-space shader current.
    void (*setScreenShader)(const char* name) = nullptr;
    // Binds a texture to sampler stage 0.
    void (*bindTexture)(int stage, int texture) = nullptr;
    // Queues one textured screen-space quad: screen rectangle, texture
    // rectangle, one colour at all corners.
    void (*queueQuad)(float x, float y, float w, float h, float u, float v, float uw, float vh,
                      uint32_t colour) = nullptr;

    // Interface texts (looked up through kernel_hooks::LocalizedText): a
    // reload of the texts from a file with a fallback file.
    void (*reloadTexts)(const char* file, const char* fallback) = nullptr;

    // The shared modal dialog: first and second text key, minimum width.
    void (*showModalDialog)(const char* key, const char* secondKey, int minWidth) = nullptr;
};

Table& Get();

// Forwarders. Absent: no codecs (0 / false / null), no textures (-1, size
// 0 x 0), rendering calls do nothing, no reload, no dialog.
int MeshCodecCount();
bool MeshCodecCanReadRaw(int index, int* reply);
bool MeshCodecCanWriteRaw(int index, int* reply);
const char* MeshCodecExtension(int index);
int LoadTexture(const char* name);
void TextureSize(int texture, int* width, int* height);
void RestoreDefaultRenderState();
void SetScreenShader(const char* name);
void BindTexture(int stage, int texture);
void QueueQuad(float x, float y, float w, float h, float u, float v, float uw, float vh, uint32_t colour);
void ReloadTexts(const char* file, const char* fallback);
void ShowModalDialog(const char* key, const char* secondKey, int minWidth);

}  // namespace app::text_hooks
