#pragma once
// The WGL and GDI pixel-format calls the OpenGL renderer is written against,
// over SDL2. A device context stands for the SDL window behind a win32 window;
// a rendering context is an SDL GL context of that window.
//
// Pixel formats come from a table: 1-based format numbers, each with its
// sample count. SDL fixes a window's visual when the window is created, so the
// table holds what the window was made with (0 samples); tests replace it. The
// extension strings reported to the renderer can be replaced for tests too.

#include <cstdint>

#include "platform/win32/window.h"

namespace wgl {

struct DeviceContext;
using HDC = DeviceContext*;
struct RenderContext;
using HGLRC = RenderContext*;
using PROC = void (*)();

constexpr uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_MAIN_PLANE = 0;

struct PIXELFORMATDESCRIPTOR {
    uint16_t nSize = 0;
    uint16_t nVersion = 0;
    uint32_t dwFlags = 0;
    uint8_t iPixelType = 0;
    uint8_t cColorBits = 0;
    uint8_t cRedBits = 0, cRedShift = 0, cGreenBits = 0, cGreenShift = 0, cBlueBits = 0, cBlueShift = 0;
    uint8_t cAlphaBits = 0, cAlphaShift = 0;
    uint8_t cAccumBits = 0, cAccumRedBits = 0, cAccumGreenBits = 0, cAccumBlueBits = 0, cAccumAlphaBits = 0;
    uint8_t cDepthBits = 0;
    uint8_t cStencilBits = 0;
    uint8_t cAuxBuffers = 0;
    uint8_t iLayerType = 0;
    uint8_t bReserved = 0;
    uint32_t dwLayerMask = 0, dwVisibleMask = 0, dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "descriptor is 40 bytes");

// WGL_ARB_pixel_format / WGL_ARB_multisample attribute names.
constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
constexpr int WGL_ACCELERATION_ARB = 0x2003;
constexpr int WGL_SUPPORT_OPENGL_ARB = 0x2010;
constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
constexpr int WGL_RED_BITS_ARB = 0x2015;
constexpr int WGL_GREEN_BITS_ARB = 0x2017;
constexpr int WGL_BLUE_BITS_ARB = 0x2019;
constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
constexpr int WGL_FULL_ACCELERATION_ARB = 0x2027;
constexpr int WGL_SAMPLES_ARB = 0x2042;

using PFNWGLGETEXTENSIONSSTRINGARBPROC = const char* (*)(HDC);
using PFNWGLCHOOSEPIXELFORMATARBPROC = bool (*)(HDC, const int* intAttribs, const float* floatAttribs,
                                                unsigned maxFormats, int* formats, unsigned* count);
using PFNWGLGETPIXELFORMATATTRIBIVARBPROC = bool (*)(HDC, int format, int layer, unsigned count,
                                                     const int* attributes, int* values);

// The device context of a window with an SDL window behind it; null for a
// headless window or null. Released by ReleaseDC.
HDC GetDC(win32::HWND window);
int ReleaseDC(win32::HWND window, HDC dc);

// Pixel formats (1-based; 0 = none).
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd);
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd);

HGLRC wglCreateContext(HDC dc);
bool wglMakeCurrent(HDC dc, HGLRC context);  // null context: none current
bool wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
// The swap interval a new context obtained: -1 adaptive vertical sync, 1
// vertical sync, 0 none (the driver offers no control).
int GetSwapInterval(HGLRC context);
// The WGL extension functions come from this layer, everything else from the
// GL driver through SDL_GL_GetProcAddress.
PROC wglGetProcAddress(const char* name);
bool SwapBuffers(HDC dc);

// The GL_EXTENSIONS text of the current context, or the test's replacement.
const char* GetGLExtensionsString();

// Test hooks: replace the extension strings (null restores the real ones),
// the format table's sample counts, and the failure of one call on the
// device contexts of one window ("SetPixelFormat", "wglCreateContext",
// "wglMakeCurrent"; null clears).
void SetExtensionStringsForTest(const char* gl, const char* wglExtensions);
void SetPixelFormatSamplesForTest(const int* samples, int count);  // count 0 restores
void FailCallForTest(const char* name, win32::HWND window = nullptr);

}  // namespace wgl
