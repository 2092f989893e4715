// Context, entry points, the capability check and the frame operations.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comms/core/log.h"
#include "comms/core/winmain.h"
#include "comms/render/gl/render_gl.h"

namespace comms {
namespace gl {

namespace {

// LoadGLEntryPoints stores the address of name i in slot i of EntryPoints, so this order must
// match the member order there. A swapped pair would call one function through the other's
// signature.
const char* const kEntryPointNames[kEntryPointCount] = {
    "glBlendEquation", "glDrawBuffers", "wglGetExtensionsStringARB", "wglChoosePixelFormatARB",
    "wglGetPixelFormatAttribivARB", "glActiveTextureARB", "glTexImage3D", "glCompressedTexImage2DARB",
    "glCompressedTexImage3DARB", "glActiveStencilFaceEXT", "glStencilOpSeparateATI", "glStencilFuncSeparateATI",
    "glGenBuffersARB", "glBindBufferARB", "glBufferDataARB", "glDeleteBuffersARB", "glEnableVertexAttribArrayARB",
    "glDisableVertexAttribArrayARB", "glVertexAttribPointerARB", "glCreateProgramObjectARB",
    "glCreateShaderObjectARB", "glDeleteObjectARB", "glAttachObjectARB", "glShaderSourceARB", "glCompileShaderARB",
    "glLinkProgramARB", "glUseProgramObjectARB", "glGetObjectParameterivARB", "glGetInfoLogARB",
    "glGetUniformLocationARB", "glUniform1iARB", "glUniform1fARB", "glUniform1fvARB", "glUniform2fvARB",
    "glUniform3fvARB", "glUniform4fvARB", "glUniformMatrix3fvARB", "glUniformMatrix4fvARB", "glGetActiveUniformARB",
    "glBindAttribLocationARB", "glGenFramebuffersEXT", "glBindFramebufferEXT", "glFramebufferTexture2DEXT",
    "glDeleteFramebuffersEXT", "glGenRenderbuffersEXT", "glBindRenderbufferEXT", "glRenderbufferStorageEXT",
    "glFramebufferRenderbufferEXT", "glDeleteRenderbuffersEXT", "glCheckFramebufferStatusEXT"};

const char* const kRule = "------------------------------------------------------------";

int GetInt(GLenum name) {
    // OpenGL leaves the target untouched when a query fails, so an unknown name reads as 0.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

const char* GetText(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    // glGetString returns null on an error or without a current context; callers build strings
    // from the result, so null becomes "".
    return s ? s : "";
}

// The descriptor of the temporary context and of the fall-back format.
wgl::PIXELFORMATDESCRIPTOR BaseDescriptor() {
    wgl::PIXELFORMATDESCRIPTOR pfd;
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = wgl::PFD_DRAW_TO_WINDOW | wgl::PFD_SUPPORT_OPENGL | wgl::PFD_DOUBLEBUFFER;
    pfd.iPixelType = wgl::PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = wgl::PFD_MAIN_PLANE;
    return pfd;
}

// The temporary window and context on which the capabilities are checked.
bool RunCapabilityCheck() {
    // A throwaway window is needed because Windows lets a window's pixel format be set only once,
    // while the extended format chooser can be looked up only with a context current. The main
    // window's format stays open until Init picks it.
    win32::HWND temp = win32::CreateMainWindow("cRenderGL", win32::CW_USEDEFAULT, win32::CW_USEDEFAULT, 64, 64,
                                               win32::DefWindowProc);
    if (!temp) {
        LogErrorBox("OpenGL: the temporary window could not be made.");
        return false;
    }
    wgl::HDC dc = wgl::GetDC(temp);
    wgl::PIXELFORMATDESCRIPTOR pfd = BaseDescriptor();
    int format = dc ? wgl::ChoosePixelFormat(dc, &pfd) : 0;
    bool ok = false;
    wgl::HGLRC rc = nullptr;
    // The order is fixed: a context needs the window's format to be set, and the check needs the
    // context current to query strings and look up functions.
    if (format && wgl::SetPixelFormat(dc, format, &pfd) && (rc = wgl::wglCreateContext(dc)) &&
        wgl::wglMakeCurrent(dc, rc)) {
        ok = CheckGLCapabilities(dc);
    } else {
        LogErrorBox("OpenGL: no context could be made on the temporary window.");
    }
    // Reached on success and failure alike. The context is released from the thread before it is
    // deleted, and the window goes last.
    wgl::wglMakeCurrent(nullptr, nullptr);
    if (rc) wgl::wglDeleteContext(rc);
    wgl::ReleaseDC(temp, dc);
    // DefWindowProc answers WM_CLOSE by destroying the window.
    win32::SendMessage(temp, win32::WM_CLOSE, 0, 0);
    return ok;
}

}  // namespace

EntryPoints& GL() {
    // Starts zeroed, so an entry point that was not found reads as null; callers test optional
    // functions that way.
    static EntryPoints table{};
    return table;
}

Globals& G() {
    static Globals g;
    return g;
}

// The first call must come with a context current, since wglGetProcAddress finds nothing without
// one. The loaded flag is set even when some names were not found, so later calls do not try
// again.
void LoadGLEntryPoints() {
    if (G().loaded) return;
    // Views the table as a plain array, so EntryPoints may hold nothing but kEntryPointCount
    // function pointers.
    auto* slots = reinterpret_cast<wgl::PROC*>(&GL());
    for (int i = 0; i < kEntryPointCount; ++i) slots[i] = wgl::wglGetProcAddress(kEntryPointNames[i]);
    G().loaded = true;
}

bool ExtensionListHas(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name)) {
        char after = p[n];
        // The name must end at a separator or at the end of the list. Looking for "GL_EXT_texture"
        // stops at "GL_EXT_texture3D", sees '3' and searches on.
        if (after == ' ' || after == '\t' || after == '\0') return true;
    }
    return false;
}

bool HasGLExtension(const char* name) { return ExtensionListHas(wgl::GetGLExtensionsString(), name); }

bool HasWGLExtension(wgl::HDC dc, const char* name) {
    // Without the query function every WGL extension counts as absent, which makes the capability
    // check fail.
    if (!GL().wglGetExtensionsStringARB) return false;
    return ExtensionListHas(GL().wglGetExtensionsStringARB(dc), name);
}

bool HasAllGLExtensions(const char* list) {
    std::string text = list ? list : "";
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of(" ,;\t", i);
        if (j == std::string::npos) j = text.size();
        // Neighbouring separators give an empty piece, which is skipped: "A, B" tests "A", passes
        // over the gap between comma and space, then tests "B". A null or empty list counts as
        // fully present.
        if (j > i && !HasGLExtension(text.substr(i, j - i).c_str())) return false;
        i = j + 1;
    }
    return true;
}

// Sorts features into two lists and stores the limits in the globals. A required feature goes into
// "no" when absent, and a single entry there fails the check; an optional one is merely not
// listed. Needs a current context on dc.
bool CheckGLCapabilities(wgl::HDC dc) {
    LoadGLEntryPoints();
    Globals& g = G();
    std::string yes, no;
    auto entry = [](std::string& list, const std::string& text) { list += text + "\r\n"; };
    auto both = [&](bool present, const char* text) { entry(present ? yes : no, text); };
    char buf[128];

    both(HasWGLExtension(dc, "WGL_ARB_pixel_format"), "Pixel format");
    both(HasGLExtension("GL_ARB_multisample") && HasWGLExtension(dc, "WGL_ARB_multisample"), "Multisample");
    if (HasGLExtension("GL_ARB_multitexture")) {
        std::snprintf(buf, sizeof buf, "Multitexture (fragment shader units: %d)", GetInt(GL_MAX_TEXTURE_IMAGE_UNITS_ARB));
        entry(yes, buf);
    } else {
        entry(no, "Multitexture");
    }
    // Cleared before the test so that a later check without the extension does not keep an old
    // level.
    g.maxAnisotropy = 0;
    if (HasGLExtension("GL_EXT_texture_filter_anisotropic")) {
        g.maxAnisotropy = GetInt(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
        std::snprintf(buf, sizeof buf, "Anisotropic filtering (level: %d)", g.maxAnisotropy);
        entry(yes, buf);
    }
    both(HasGLExtension("GL_ARB_texture_compression"), "Texture Compression");
    // Optional, and the EXT variant is preferred when the driver offers both; stencilMode records
    // which one was found.
    if (HasGLExtension("GL_EXT_stencil_two_side")) {
        entry(yes, "Stencil two side (Multivendor)");
        g.stencilMode = 0;
    } else if (HasGLExtension("GL_ATI_separate_stencil")) {
        entry(yes, "Stencil two side (ATI)");
        g.stencilMode = 1;
    }
    both(HasGLExtension("GL_ARB_vertex_buffer_object"), "Vertex Buffer Object");
    if (HasGLExtension("GL_ARB_vertex_program")) {
        std::snprintf(buf, sizeof buf, "Vertex Attributes (count: %d)", GetInt(GL_MAX_VERTEX_ATTRIBS_ARB));
        entry(yes, buf);
        // The driver counts single components and a vector has four, so 4096 components are
        // reported as 1024 vectors.
        std::snprintf(buf, sizeof buf, "Vertex Uniform Vectors (count: %d)",
                      GetInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS_ARB) / 4);
        entry(yes, buf);
    } else {
        entry(no, "Vertex Attributes");
    }
    both(HasAllGLExtensions("GL_ARB_shading_language_100, GL_ARB_shader_objects, GL_ARB_vertex_shader, "
                            "GL_ARB_fragment_shader"),
         "OpenGL Shading Language");
    g.maxRenderTargetSize = 0;
    if (HasGLExtension("GL_EXT_framebuffer_object")) {
        g.maxRenderTargetSize = GetInt(GL_MAX_RENDERBUFFER_SIZE_EXT);
        std::snprintf(buf, sizeof buf, "Frame Buffer Object (max size: %d X %d)", g.maxRenderTargetSize,
                      g.maxRenderTargetSize);
        entry(yes, buf);
    } else {
        entry(no, "Frame Buffer Object");
    }
    g.maxRenderTargets = 1;
    if (HasGLExtension("GL_ARB_draw_buffers")) {
        int n = GetInt(GL_MAX_DRAW_BUFFERS_ARB);
        std::snprintf(buf, sizeof buf, "MRT (targets: %d)", n);
        entry(yes, buf);
        // Held to 1..8 because drawBuffers has eight slots: a reported 16 becomes 8 and 0 becomes
        // 1.
        g.maxRenderTargets = n < 1 ? 1 : (n > 8 ? 8 : n);
    }
    if (HasGLExtension("GL_ARB_texture_float") || HasGLExtension("GL_ATI_texture_float")) entry(yes, "Float texture");
    g.nonPow2 = HasGLExtension("GL_ARB_texture_non_power_of_two");
    if (g.nonPow2) entry(yes, "Non power of two");
    g.adapterName = GetText(GL_VENDOR);

    std::string report;
    auto line = [&](const std::string& s) { report += s + "\r\n"; };
    line(kRule);
    line("               Graphics card and driver info");
    line(kRule);
    line("OpenGL Renderer");
    line("");
    line(std::string("Vendor: ") + g.adapterName.c_str());
    line(std::string("Renderer: ") + GetText(GL_RENDERER));
    line(std::string("OpenGL Version: ") + GetText(GL_VERSION));
    if (!yes.empty()) {
        line("");
        line("Supported:");
        report += yes;
    }
    if (!no.empty()) {
        line("");
        line("Unsupported:");
        report += no;
    }
    line(kRule);
    if (no.empty()) {
        // The report goes in as an argument, not as the format, because driver strings may contain
        // percent signs.
        LogMessage("%s", report.c_str());
        return true;
    }
    LogErrorBox("%s", report.c_str());
    return false;
}

// Returns an index, not a sample count. The strict comparison keeps the earlier entry on a tie:
// for {0, 2, 4, 8} and a request of 3, both 2 and 4 are one away and index 1 wins. An empty array
// gives -1.
int PickNearestSamples(const int* samples, int count, int requested) {
    int best = -1;
    for (int i = 0; i < count; ++i)
        if (best < 0 || std::abs(samples[i] - requested) < std::abs(samples[best] - requested)) best = i;
    return best;
}

void GetClientSize(int* width, int* height) {
    *width = *height = 0;
    // Before Init and after Shutdown no window is stored, so the main window is asked instead.
    win32::HWND window = G().window ? G().window : GetMainWindow();
    win32::Rect r;
    // A minimised window counts as 0 x 0, which makes ReadScreen refuse.
    if (!window || win32::IsIconic(window) || !win32::GetClientRect(window, &r)) return;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

}  // namespace gl

using namespace gl;

// Runs the check on a temporary window first, then picks a format for the main window, makes its
// context and sets the initial state. The check also fills the entry points and maxRenderTargets,
// both used below.
bool cRenderGL::Init(int multisample) {
    Globals& g = G();
    g.window = GetMainWindow();
    if (!RunCapabilityCheck()) return false;

    g.dc = wgl::GetDC(g.window);
    if (!g.dc) {
        LogErrorBox("OpenGL: the main window has no device context.");
        return false;
    }
    wgl::PIXELFORMATDESCRIPTOR pfd = BaseDescriptor();
    // Name and value pairs, ended by a zero.
    static const int kAttributes[] = {wgl::WGL_DRAW_TO_WINDOW_ARB, 1, wgl::WGL_ACCELERATION_ARB,
                                      wgl::WGL_FULL_ACCELERATION_ARB, wgl::WGL_DOUBLE_BUFFER_ARB, 1,
                                      wgl::WGL_RED_BITS_ARB, 8, wgl::WGL_GREEN_BITS_ARB, 8, wgl::WGL_BLUE_BITS_ARB, 8,
                                      wgl::WGL_ALPHA_BITS_ARB, 8, wgl::WGL_DEPTH_BITS_ARB, 24,
                                      wgl::WGL_STENCIL_BITS_ARB, 8, 0, 0};
    int formats[256];
    unsigned count = 0;
    int format = 0, samples = 0;
    if (GL().wglChoosePixelFormatARB && GL().wglChoosePixelFormatARB(g.dc, kAttributes, nullptr, 256, formats, &count) &&
        count > 0) {
        int counts[256];
        const int name = wgl::WGL_SAMPLES_ARB;
        for (unsigned i = 0; i < count; ++i) {
            // Preset to 0, so a format whose sample count cannot be queried is taken as having no
            // multisampling.
            counts[i] = 0;
            if (GL().wglGetPixelFormatAttribivARB)
                GL().wglGetPixelFormatAttribivARB(g.dc, formats[i], 0, 1, &name, &counts[i]);
        }
        // The count is above zero here, so the pick is a valid index.
        int pick = PickNearestSamples(counts, int(count), multisample);
        format = formats[pick];
        samples = counts[pick];
    } else {
        // Fall-back without the extended chooser: samples stays 0 and the multisample request is
        // dropped.
        format = wgl::ChoosePixelFormat(g.dc, &pfd);
    }
    // Each step is checked: a context that is not current would leave every
    // later call without effect.
    const char* failed = nullptr;
    if (!wgl::SetPixelFormat(g.dc, format, &pfd))
        failed = "SetPixelFormat";
    else if (!(g.context = wgl::wglCreateContext(g.dc)))
        failed = "wglCreateContext";
    else if (!wgl::wglMakeCurrent(g.dc, g.context))
        failed = "wglMakeCurrent";
    if (failed) {
        LogError("OpenGL: %s failed on the main window.", failed);
        // The context exists only when the last step failed. Everything acquired is given back and
        // cleared, so Shutdown does not release it a second time.
        if (g.context) wgl::wglDeleteContext(g.context);
        g.context = nullptr;
        wgl::ReleaseDC(g.window, g.dc);
        g.dc = nullptr;
        return false;
    }
    if (samples > 0) glEnable(GL_MULTISAMPLE_ARB);
    // Rows are packed without padding in both directions. With the default alignment of 4, an RGB
    // row 5 pixels wide would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g.pointersSet = false;
    // Slots past the supported count are 0, which is GL_NONE: with 4 targets, slots 0 to 3 name
    // attachments and 4 to 7 are off.
    for (int i = 0; i < 8; ++i) g.drawBuffers[i] = i < g.maxRenderTargets ? GLenum(GL_COLOR_ATTACHMENT0_EXT + i) : 0;
    return true;
}

// GL objects are released first because deleting them needs the context still current; only then
// are the device context and the context given up. The entry point table stays filled for a later
// Init.
void cRenderGL::Shutdown() {
    Globals& g = G();
    ReleaseGeometry();
    ReleaseShaders();
    g.depths.Free();
    g.blends.Free();
    ReleaseTextures();
    // Framebuffer objects come from an extension, so the function pointer is tested before use.
    if (g.framebuffer && GL().glDeleteFramebuffersEXT) GL().glDeleteFramebuffersEXT(1, &g.framebuffer);
    g.framebuffer = 0;
    if (g.context) {
        wgl::wglMakeCurrent(g.dc, nullptr);
        wgl::ReleaseDC(g.window, g.dc);
        wgl::wglDeleteContext(g.context);
    }
    g.context = nullptr;
    g.dc = nullptr;
    g.window = nullptr;
    g.adapterName = "";
    g.maxAnisotropy = 0;
    g.maxRenderTargets = 0;
    for (GLenum& b : g.drawBuffers) b = 0;
}

namespace {
void ToRect(const cBounds2* r, int* x, int* y, int* w, int* h) {
    *x = int(r->x0);
    *y = int(r->y0);
    *w = int(r->x1 - r->x0);
    *h = int(r->y1 - r->y0);
}
}  // namespace

void cRenderGL::SetViewport(const cBounds2* rect) {
    // Null keeps the present viewport, unlike SetScissor, where null turns clipping off.
    if (!rect) return;
    int x, y, w, h;
    ToRect(rect, &x, &y, &w, &h);
    glViewport(x, y, w, h);
}

void cRenderGL::SetScissor(const cBounds2* rect) {
    // An inverted rectangle also means "no clipping". One of zero width or height is not inverted,
    // so it stays enabled and clips everything away.
    if (!rect || rect->x0 > rect->x1 || rect->y0 > rect->y1) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    int x, y, w, h;
    ToRect(rect, &x, &y, &w, &h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
}

const cStr* cRenderGL::GetAdapterName() { return &G().adapterName; }
int cRenderGL::GetMaxRenderTargets() { return G().maxRenderTargets; }
bool cRenderGL::IsNonPow2Supported() { return G().nonPow2; }
bool cRenderGL::WasDeviceReset() { return false; }
void cRenderGL::BeginFrame() {}

void cRenderGL::EndFrame() {
    // There is no device context before Init or after Shutdown, and then nothing is presented.
    if (G().dc) wgl::SwapBuffers(G().dc);
}

bool cRenderGL::ReadScreen(cImage* out) {
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (!out || w < 1 || h < 1) return false;
    out->Create(cImage::Rgb8, w, h, 1, 1);
    // Writes w * 3 bytes per row, relying on the pack alignment of 1 set in Init. OpenGL delivers
    // the bottom row first, and the rows are stored in that order.
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, out->data);
    return true;
}

// glClear obeys the write masks, so each requested buffer's mask is saved, opened for the clear
// and restored; otherwise a draw state that had switched writing off would leave the buffer
// uncleared. An enabled scissor still limits the area.
void cRenderGL::Clear(bool colour, bool depth, const cColor* c, float z) {
    GLbitfield mask = 0;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean depthMask = GL_TRUE;
    if (colour) {
        // Without a colour, the clear colour set last is used again.
        if (c) glClearColor(c->r, c->g, c->b, c->a);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glClearDepth(z);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!mask) return;
    glClear(mask);
    if (colour) glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    if (depth) glDepthMask(depthMask);
}

}  // namespace comms
