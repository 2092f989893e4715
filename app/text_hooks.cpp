/*
 * Forwards calls through one shared table of function pointers. A forwarder tests its slot at the
 * moment of the call, so slots may be filled or cleared at run time. An empty slot gives a neutral
 * result.
 */
#include "app/text_hooks.h"

namespace app::text_hooks {

// Built on first use, so static initialisers elsewhere can already fill slots.
Table& Get() {
    static Table table;
    return table;
}

int MeshCodecCount() { return Get().meshCodecCount ? Get().meshCodecCount() : 0; }

// The result only says whether the codec was asked; its answer goes to reply, which stays
// unwritten on false. A reply of 256 has a zero low byte and means no.
bool MeshCodecCanReadRaw(int index, int* reply) {
    if (!Get().meshCodecCanRead) return false;
    *reply = Get().meshCodecCanRead(index);
    return true;
}

bool MeshCodecCanWriteRaw(int index, int* reply) {
    if (!Get().meshCodecCanWrite) return false;
    *reply = Get().meshCodecCanWrite(index);
    return true;
}

const char* MeshCodecExtension(int index) {
    return Get().meshCodecExtension ? Get().meshCodecExtension(index) : nullptr;
}

int LoadTexture(const char* name) { return Get().loadTexture ? Get().loadTexture(name) : -1; }

void TextureSize(int texture, int* width, int* height) {
    *width = *height = 0;
    // The zeros stand if the slot is empty; both pointers must be valid either way.
    if (Get().textureSize) Get().textureSize(texture, width, height);
}

void RestoreDefaultRenderState() {
    if (Get().restoreDefaultRenderState) Get().restoreDefaultRenderState();
}

void SetScreenShader(const char* name) {
    if (Get().setScreenShader) Get().setScreenShader(name);
}

void BindTexture(int stage, int texture) {
    if (Get().bindTexture) Get().bindTexture(stage, texture);
}

void QueueQuad(float x, float y, float w, float h, float u, float v, float uw, float vh, uint32_t colour) {
    if (Get().queueQuad) Get().queueQuad(x, y, w, h, u, v, uw, vh, colour);
}

void ReloadTexts(const char* file, const char* fallback) {
    if (Get().reloadTexts) Get().reloadTexts(file, fallback);
}

void ShowModalDialog(const char* key, const char* secondKey, int minWidth) {
    if (Get().showModalDialog) Get().showModalDialog(key, secondKey, minWidth);
}

}  // namespace app::text_hooks
