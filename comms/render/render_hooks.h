#pragma once
// Upward calls of the renderer library into services that live above it (the
// fonts), and the image loader, which a test may replace. An empty slot takes the path given at
// each forwarder.

#include "comms/core/geometry.h"
#include "comms/core/image.h"
#include "comms/core/math.h"

namespace comms {
struct cFont;
}  // namespace comms

namespace comms::render_hooks {

struct Table {
    // Loads and decodes an image file in place of the engine file system.
    bool (*loadImage)(const char* path, cImage* image) = nullptr;
    cFont* (*getFont)(int i) = nullptr;
    // Shader loading with the quality fall-backs.
    int (*loadShader)(const char* name, int vertexFormat, const char* defines) = nullptr;
};

Table& Get();

// Absent: comms::cIO::LoadImage (which logs its own failures).
bool LoadImage(const char* path, cImage* image);
// Absent: null.
cFont* GetFont(int i);
// Absent: the renderer's own GetShader, without fall-backs.
int LoadShader(const char* name, int vertexFormat, const char* defines);

}  // namespace comms::render_hooks
