/*
 * Carries out WGL and GDI pixel-format calls on SDL windows and GL contexts. The usual order is
 * GetDC, SetPixelFormat, wglCreateContext, wglMakeCurrent, then SwapBuffers per frame; a context
 * is refused while its device context has no format. One process-wide State holds the format
 * table, the record of what is current and the replacements set by tests. It has no lock and is
 * not kept per thread, so calls must not overlap. Unbinding, deleting and swapping skip SDL once
 * the display is lost.
 */
#include "platform/wgl/wgl.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/window.h"

namespace wgl {

// Made by GetDC and freed by ReleaseDC; the SDL window is only borrowed. The format belongs to
// this object, not the window, so a second GetDC for the same window starts again at 0, meaning
// none set.
struct DeviceContext {
    win32::HWND window = nullptr;
    SDL_Window* sdl = nullptr;
    int format = 0;
};
// Keeps its own window pointer so that it can still be unbound after the device context it was
// made from has been released.
struct RenderContext {
    SDL_GLContext gl = nullptr;
    SDL_Window* sdl = nullptr;
    int swapInterval = 0;
};

namespace {

// Entry i of samples describes format i + 1, and the table is never empty: the test hook puts a
// single 0 in place of an empty list.
struct State {
    std::vector<int> samples{0};
    bool overrideGl = false, overrideWgl = false;
    std::string gl, wglExtensions;
    std::string failing;
    win32::HWND failingWindow = nullptr;
    HDC currentDc = nullptr;
    HGLRC current = nullptr;
};

State& S() {
    static State s;
    return s;
}

// Reads dc, so callers test it for null first. Both name and window must match; GetDC makes no
// device context without a window, so a null failingWindow matches none.
bool Failing(const char* name, HDC dc) { return S().failing == name && dc->window == S().failingWindow; }

int FormatCount() { return int(S().samples.size()); }

const char* GetExtensionsStringARB(HDC) {
    return S().overrideWgl ? S().wglExtensions.c_str() : "WGL_ARB_pixel_format WGL_ARB_multisample";
}

// The format must lie in 1..FormatCount, since it indexes the table. An unknown attribute reads as
// 0, so asking for a positive value of it matches no format.
int Attribute(int format, int name) {
    switch (name) {
    case WGL_DRAW_TO_WINDOW_ARB:
    case WGL_SUPPORT_OPENGL_ARB:
    case WGL_DOUBLE_BUFFER_ARB: return 1;
    case WGL_ACCELERATION_ARB: return WGL_FULL_ACCELERATION_ARB;
    case WGL_RED_BITS_ARB:
    case WGL_GREEN_BITS_ARB:
    case WGL_BLUE_BITS_ARB:
    case WGL_ALPHA_BITS_ARB:
    case WGL_STENCIL_BITS_ARB: return 8;
    case WGL_DEPTH_BITS_ARB: return 24;
    case WGL_SAMPLES_ARB: return S().samples[size_t(format - 1)];
    default: return 0;
    }
}

// Every format of the table meets what the renderer asks (8888, depth 24,
// stencil 8, double buffered); an attribute asking for more matches none.
bool ChoosePixelFormatARB(HDC dc, const int* attribs, const float*, unsigned maxFormats, int* formats,
                          unsigned* count) {
    if (!dc || !formats || !count) return false;
    *count = 0;
    for (int f = 1; f <= FormatCount() && *count < maxFormats; ++f) {
        bool match = true;
        // The list holds name and value pairs and ends at a 0 name; a null list matches each
        // format. Depth 24 passes and depth 32 fails, as 24 < 32. The sample count is left out of
        // the comparison and can be read back with GetPixelFormatAttribivARB.
        for (const int* a = attribs; a && a[0]; a += 2)
            if (a[0] != WGL_SAMPLES_ARB && Attribute(f, a[0]) < a[1]) match = false;
        if (match) formats[(*count)++] = f;
    }
    return true;
}

bool GetPixelFormatAttribivARB(HDC dc, int format, int, unsigned count, const int* attributes, int* values) {
    // The range check protects the table access in Attribute.
    if (!dc || format < 1 || format > FormatCount()) return false;
    for (unsigned i = 0; i < count; ++i) values[i] = Attribute(format, attributes[i]);
    return true;
}

}  // namespace

HDC GetDC(win32::HWND window) {
    SDL_Window* sdl = window ? win32::GetSdlWindow(window) : nullptr;
    if (!sdl) return nullptr;
    return new DeviceContext{window, sdl, 0};
}

int ReleaseDC(win32::HWND, HDC dc) {
    if (!dc) return 0;
    // Drops the record before the object goes, so no dangling pointer stays behind. The rendering
    // context remains current.
    if (S().currentDc == dc) S().currentDc = nullptr;
    delete dc;
    return 1;
}

// The descriptor's fields are not consulted, because the formats differ only in samples. A table
// of 4, 0 gives format 2; one of 4, 8 falls back to 1.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    if (!dc || !pfd) return 0;
    // The first format without samples; the table always starts with one.
    for (int f = 1; f <= FormatCount(); ++f)
        if (S().samples[size_t(f - 1)] == 0) return f;
    return 1;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    if (!dc || format < 1 || format > FormatCount() || Failing("SetPixelFormat", dc)) return false;
    // Only recorded, with no SDL call; wglCreateContext checks it later.
    dc->format = format;
    return true;
}

HGLRC wglCreateContext(HDC dc) {
    if (!dc || dc->format == 0 || Failing("wglCreateContext", dc)) return nullptr;
    SDL_GLContext gl = SDL_GL_CreateContext(dc->sdl);
    if (!gl) return nullptr;
    // Presents wait for the display's refresh where the driver can: adaptive
    // (late frames are not held back a whole refresh), else plain. A frame
    // loop then never draws faster than the screen shows.
    int interval = 0;
    // The interval applies to the current context, so it has to be set between creation and the
    // unbinding below.
    if (SDL_GL_SetSwapInterval(-1) == 0)
        interval = -1;
    else if (SDL_GL_SetSwapInterval(1) == 0)
        interval = 1;
    // SDL makes a new context current; WGL does not.
    SDL_GL_MakeCurrent(dc->sdl, nullptr);
    // Creation displaced whatever SDL had current, so the record is cleared to match; a caller
    // wanting its former context back must call wglMakeCurrent again.
    S().current = nullptr;
    S().currentDc = nullptr;
    return new RenderContext{gl, dc->sdl, interval};
}

bool wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        // Without a device context, the window comes from the context being unbound. With nothing
        // current there is no SDL call, and the result is still true.
        SDL_Window* w = dc ? dc->sdl : (S().current ? S().current->sdl : nullptr);
        if (w && !win32::DisplayLost()) SDL_GL_MakeCurrent(w, nullptr);
        S().current = nullptr;
        S().currentDc = nullptr;
        return true;
    }
    // On failure the record keeps its earlier values.
    if (!dc || Failing("wglMakeCurrent", dc) || SDL_GL_MakeCurrent(dc->sdl, context->gl) != 0) return false;
    S().current = context;
    S().currentDc = dc;
    return true;
}

bool wglDeleteContext(HGLRC context) {
    if (!context) return false;
    // Over a lost display connection the GL library would talk to a server
    // that is gone: the context goes with the connection.
    const bool lost = win32::DisplayLost();
    if (S().current == context) {
        if (!lost) SDL_GL_MakeCurrent(context->sdl, nullptr);
        S().current = nullptr;
        S().currentDc = nullptr;
    }
    if (!lost) SDL_GL_DeleteContext(context->gl);
    // Our own object is freed even over a lost display; the handle must not be used afterwards.
    delete context;
    return true;
}

HGLRC wglGetCurrentContext() { return S().current; }
int GetSwapInterval(HGLRC context) { return context ? context->swapInterval : 0; }

PROC wglGetProcAddress(const char* name) {
    if (!name) return nullptr;
    // Own names are tested before the driver is asked. The caller must cast the result back to the
    // function's real type before calling it.
    if (!std::strcmp(name, "wglGetExtensionsStringARB")) return reinterpret_cast<PROC>(&GetExtensionsStringARB);
    if (!std::strcmp(name, "wglChoosePixelFormatARB")) return reinterpret_cast<PROC>(&ChoosePixelFormatARB);
    if (!std::strcmp(name, "wglGetPixelFormatAttribivARB"))
        return reinterpret_cast<PROC>(&GetPixelFormatAttribivARB);
    return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}

bool SwapBuffers(HDC dc) {
    if (!dc || win32::DisplayLost()) return false;  // nothing reaches a lost display
    // SDL2 reports no result here, so true means only that the swap was requested.
    SDL_GL_SwapWindow(dc->sdl);
    return true;
}

const char* GetGLExtensionsString() {
    if (S().overrideGl) return S().gl.c_str();
    // glGetString gives null when no context is current, which becomes an empty text here.
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return s ? s : "";
}

void SetExtensionStringsForTest(const char* gl, const char* wglExtensions) {
    // The flags are separate from the texts so that a test can report no extensions with an empty
    // string, while null brings back the real ones.
    S().overrideGl = gl != nullptr;
    S().gl = gl ? gl : "";
    S().overrideWgl = wglExtensions != nullptr;
    S().wglExtensions = wglExtensions ? wglExtensions : "";
}

// Samples 0, 4, 8 make formats 1, 2 and 3. Device contexts keep the number they were given
// earlier.
void SetPixelFormatSamplesForTest(const int* samples, int count) {
    if (count <= 0 || !samples)
        S().samples = {0};
    else
        S().samples.assign(samples, samples + count);
}

// Holds one failure at a time; a new call replaces the last.
void FailCallForTest(const char* name, win32::HWND window) {
    S().failing = name ? name : "";
    S().failingWindow = window;
}

}  // namespace wgl
