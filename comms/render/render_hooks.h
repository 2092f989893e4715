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
    // Shader service: the standard constant index of a name, the derived
    // world matrices, the current camera's values, the shader request
    // recorder, and the two shader options.
    int (*findStandardConstant)(const char* name) = nullptr;
    const cMat4* (*getWorldMatrixInverse)() = nullptr;
    const cMat3* (*getNormalMatrix)() = nullptr;
    void (*getCameraValues)(struct CameraValues* out) = nullptr;
    void (*logShaderRequest)(const char* name, int vertexFormat, const char* defines) = nullptr;
    bool (*getShaderOption)(const char* name) = nullptr;
    // Shows a modal dialog with buttons; answers the 1-based button pressed.
    int (*showModalDialog)(const char* text, const char* caption, const char* const* buttons, int buttonCount,
                           int style) = nullptr;
};

// What the standard shader constants read of the current camera.
struct CameraValues {
    cMat4 view = cMat4::Identity;
    cMat4 projection = cMat4::Identity;
    cMat4 viewProjection = cMat4::Identity;
    cMat4 screen = cMat4::Identity;
    cMat4 screenInverse = cMat4::Identity;
    cVec4 viewerPos{0, 0, 0, 1};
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
// Absent: the index in the table of 21 standard constant names, -1 when the
// name is not one of them.
int FindStandardConstant(const char* name);
// Absent: the identity.
const cMat4& GetWorldMatrixInverse();
const cMat3& GetNormalMatrix();
// Absent: identities and the viewer at the origin.
CameraValues GetCameraValues();
// Absent: nothing is recorded.
void LogShaderRequest(const char* name, int vertexFormat, const char* defines);
// Absent: false ("DebugShadersMode" and "LowShadersQuality" default off).
bool GetShaderOption(const char* name);
// Absent: 0 (no answer).
int ShowModalDialog(const char* text, const char* caption, const char* const* buttons, int buttonCount, int style);

}  // namespace comms::render_hooks
