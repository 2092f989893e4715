#pragma once
// Upward calls of the renderer library into services that live above it (the
// renderer lifetime code with its cameras, matrices and fonts), and the image
// loader, which a test may replace. An empty slot takes the path given at
// each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/image.h"
#include "comms/core/math.h"

namespace comms {
class cViewer;
struct cFont;
}  // namespace comms

namespace comms::render_hooks {

struct Table {
    // Loads and decodes an image file in place of the engine file system.
    bool (*loadImage)(const char* path, cImage* image) = nullptr;
    // Resets the device's render states and the state cache (after a reset).
    void (*resetRenderStates)() = nullptr;
    const cMat4* (*getWorldMatrix)() = nullptr;
    void (*setWorldMatrix)(const cMat4& m) = nullptr;
    const cMat4* (*getTextureMatrix)(int i) = nullptr;
    const cBounds2* (*getScissorRect)() = nullptr;
    cViewer* (*getCurrentCamera)() = nullptr;
    cFont* (*getFont)(int i) = nullptr;
};

Table& Get();

// Absent: comms::cIO::LoadImage (which logs its own failures).
bool LoadImage(const char* path, cImage* image);
// Absent: nothing.
void ResetRenderStates();
// Absent: the identity.
const cMat4& GetWorldMatrix();
// Absent: nothing is kept (the standard constants are still refreshed by the
// wrapper).
void SetWorldMatrix(const cMat4& m);
// Absent: the identity.
const cMat4& GetTextureMatrix(int i);
// Absent: the empty rectangle (no scissor).
const cBounds2& GetScissorRect();
// Absent: null.
cViewer* GetCurrentCamera();
cFont* GetFont(int i);

}  // namespace comms::render_hooks
