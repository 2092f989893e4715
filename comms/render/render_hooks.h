#pragma once
// Calls of the renderer library that a test or a higher service may replace:
// the image loader, the fonts and the shader service's needs. An empty slot takes the path given at
// each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/image.h"
#include "comms/core/math.h"

namespace comms {
class cViewer;
struct FontData;
}  // namespace comms

namespace comms::render_hooks {

struct Table {
    // Loads and decodes an image file in place of the engine file system.
    bool (*loadImage)(const char* path, cImage* image) = nullptr;
    FontData* (*getFont)(int i) = nullptr;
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
// Absent: the font registry (null outside it).
FontData* GetFont(int i);
// Absent: the renderer lifetime code's table of 21 standard constant names
// (-1 when the name is not one of them).
int FindStandardConstant(const char* name);
// Absent: the renderer lifetime code's cached matrices.
const cMat4& GetWorldMatrixInverse();
const cMat3& GetNormalMatrix();
// Absent: the current camera's matrices; identities and the viewer at the
// origin without a camera.
CameraValues GetCameraValues();
// Absent: nothing is recorded.
void LogShaderRequest(const char* name, int vertexFormat, const char* defines);
// Absent: false ("DebugShadersMode" and "LowShadersQuality" default off).
bool GetShaderOption(const char* name);
// Absent: 0 (no answer).
int ShowModalDialog(const char* text, const char* caption, const char* const* buttons, int buttonCount, int style);

}  // namespace comms::render_hooks
