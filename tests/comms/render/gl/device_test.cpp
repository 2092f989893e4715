// The entry points, the extension test, the capability report, context
// creation and its failures, clear, scissor and screen read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "comms/core/dialogs.h"
#include "comms/core/mainloop.h"
#include "platform/win32/splash.h"
#include "tests/comms/render/gl/gl_fixture.h"
#include "tests/support/dialogs.h"

namespace {

using namespace comms;
using gl_testing::GLWindow;
using gl_testing::LogText;

// Checks the OpenGL renderer from its small helpers up to pixels read back from a window. Helpers
// that need no window are plain tests, while the others work on the fixture's window. Tests of
// normal operation call Start and use the shared Renderer, whereas tests that change the extension
// lists or make a call fail create their own cRenderGL after the change, because Init is where it
// takes effect. These also call Shutdown after an Init that failed. Results are judged by the log
// text, the current context and ReadScreen.
TEST(GLExtensions, NameCountsOnlyWhenFollowedByBlankTabOrEnd) {
    struct Case {
        const char* list;
        bool present;
    } cases[] = {
        {"GL_ARB_multisample", true},
        {"GL_A GL_ARB_multisample GL_B", true},
        {"GL_A\tGL_ARB_multisample\tGL_B", true},
        {"GL_ARB_multisample_x", false},
        {"GL_ARB_multisamplex GL_C", false},
        {"GL_ARB_multisample_x GL_ARB_multisample", true},
        {"", false},
    };
    // The search has to continue after a false hit: in "GL_ARB_multisample_x GL_ARB_multisample"
    // the first match is followed by an underscore, and only the second ends properly.
    for (const Case& c : cases) EXPECT_EQ(gl::ExtensionListHas(c.list, "GL_ARB_multisample"), c.present) << c.list;
}

// Each slot holds the driver's entry point of its own name: a name out of
// place in the fetch list would put another function in the slot.
TEST_F(GLWindow, EntryPointSlotsHoldTheFunctionsOfTheirNames) {
    Start();
    const gl::EntryPoints& e = gl::GL();
    const struct {
        const void* slot;
        const char* name;
    } rows[] = {{reinterpret_cast<const void*>(e.glBlendEquation), "glBlendEquation"},
                {reinterpret_cast<const void*>(e.glDrawBuffers), "glDrawBuffers"},
                {reinterpret_cast<const void*>(e.glTexImage3D), "glTexImage3D"},
                {reinterpret_cast<const void*>(e.glUniformMatrix4fvARB), "glUniformMatrix4fvARB"},
                {reinterpret_cast<const void*>(e.glBindFramebufferEXT), "glBindFramebufferEXT"},
                {reinterpret_cast<const void*>(e.glCheckFramebufferStatusEXT), "glCheckFramebufferStatusEXT"}};
    for (const auto& r : rows) {
        // Checked separately because two null pointers would pass the comparison on the next line.
        EXPECT_NE(r.slot, nullptr) << r.name;
        EXPECT_EQ(r.slot, reinterpret_cast<const void*>(wgl::wglGetProcAddress(r.name))) << r.name;
    }
}

TEST(GLPixelFormats, NearestSampleCountWinsTheEarlierOnATie) {
    const int samples[] = {0, 2, 4, 8};
    // The result is an index, not a sample count. 3 is one away from both 2 and 4, and the earlier
    // entry wins, so the answer is 1. A request of 16 ends at the nearest value, 8, and an empty
    // list gives -1.
    EXPECT_EQ(gl::PickNearestSamples(samples, 4, 3), 1);
    EXPECT_EQ(gl::PickNearestSamples(samples, 4, 0), 0);
    EXPECT_EQ(gl::PickNearestSamples(samples, 4, 16), 3);
    EXPECT_EQ(gl::PickNearestSamples(samples, 0, 4), -1);
}

TEST_F(GLWindow, PixelFormatTableAnswersTheArbCalls) {
    const int samples[] = {0, 2, 4, 8};
    wgl::SetPixelFormatSamplesForTest(samples, 4);
    wgl::HDC dc = wgl::GetDC(window);
    ASSERT_NE(dc, nullptr);
    auto choose = reinterpret_cast<wgl::PFNWGLCHOOSEPIXELFORMATARBPROC>(wgl::wglGetProcAddress("wglChoosePixelFormatARB"));
    auto attrib =
        reinterpret_cast<wgl::PFNWGLGETPIXELFORMATATTRIBIVARBPROC>(wgl::wglGetProcAddress("wglGetPixelFormatAttribivARB"));
    // Attribute and value pairs, closed by a zero; without the end mark the call would read past
    // the array.
    const int want[] = {wgl::WGL_DEPTH_BITS_ARB, 24, wgl::WGL_STENCIL_BITS_ARB, 8, 0, 0};
    int formats[8];
    unsigned n = 0;
    ASSERT_TRUE(choose(dc, want, nullptr, 8, formats, &n));
    ASSERT_EQ(n, 4u);
    int counts[4];
    const int name = wgl::WGL_SAMPLES_ARB;
    for (unsigned i = 0; i < n; ++i) ASSERT_TRUE(attrib(dc, formats[i], 0, 1, &name, &counts[i]));
    // Carries the tie rule through to real formats: for 3 samples the pick is the format with 2.
    EXPECT_EQ(counts[gl::PickNearestSamples(counts, 4, 3)], 2);
    const int tooDeep[] = {wgl::WGL_DEPTH_BITS_ARB, 32, 0, 0};
    ASSERT_TRUE(choose(dc, tooDeep, nullptr, 8, formats, &n));
    // Finding no format is not a failed call: it returns true with a count of zero, so a caller
    // has to look at both.
    EXPECT_EQ(n, 0u);
    wgl::ReleaseDC(window, dc);
}

TEST_F(GLWindow, InitWritesTheCapabilityReportAndKeepsTheVendor) {
    Start();
    const std::string& log = LogText();
    // The report is matched with its exact spacing and CR LF line ends, so a change of layout
    // fails here.
    EXPECT_NE(log.find(std::string(60, '-') + "\r\n               Graphics card and driver info\r\n"), std::string::npos);
    EXPECT_NE(log.find("OpenGL Renderer\r\n\r\nVendor: "), std::string::npos);
    EXPECT_NE(log.find("OpenGL Version: "), std::string::npos);
    EXPECT_NE(log.find("Supported:\r\nPixel format\r\nMultisample\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Unsupported:"), std::string::npos) << log;
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_STREQ(Renderer()->GetAdapterName()->text, reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(Renderer()->GetKind(), 1);
    EXPECT_FALSE(Renderer()->WasDeviceReset());
    int maxTargets = Renderer()->GetMaxRenderTargets();
    EXPECT_GE(maxTargets, 1);
    EXPECT_LE(maxTargets, 8);
}

TEST_F(GLWindow, MissingWglMultisampleFailsInitWithTheReport) {
    // The report goes to the log and into an error box, which the user leaves
    // with "E&xit" (an error box's Exit goes on without ending the program).
    std::vector<win32::MessageBoxRequest> boxes;
    testing_support::ScriptedDialogs dialogs;
    dialogs.message = [&](const win32::MessageBoxRequest& box) {
        boxes.push_back(box);
        return int(kButtonExit);
    };
    // The WGL list now names the pixel format extension but not multisampling, so that one line
    // must appear under "Unsupported:".
    wgl::SetExtensionStringsForTest(nullptr, "WGL_ARB_pixel_format");
    cRenderGL r;
    EXPECT_FALSE(r.Init(0));
    EXPECT_NE(LogText().find("Unsupported:\r\nMultisample\r\n"), std::string::npos) << LogText();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, std::string(GetProgramTitle().text) + " Error");
    EXPECT_EQ(boxes[0].kind, 2);
    // A failed Init must not leave its context current.
    EXPECT_EQ(wgl::wglGetCurrentContext(), nullptr);
    r.Shutdown();
}

TEST_F(GLWindow, OptionalExtensionsOnlyChangeTheirValues) {
    // The list has no draw buffers and no non-power-of-two textures, and offers only the ATI form
    // of two-sided stencil. Init still succeeds, with one render target and stencil mode 1.
    wgl::SetExtensionStringsForTest(
        "GL_ARB_multisample GL_ARB_multitexture GL_ARB_texture_compression GL_ARB_vertex_buffer_object "
        "GL_ARB_vertex_program GL_ARB_shading_language_100 GL_ARB_shader_objects GL_ARB_vertex_shader "
        "GL_ARB_fragment_shader GL_EXT_framebuffer_object GL_ATI_separate_stencil",
        nullptr);
    cRenderGL r;
    ASSERT_TRUE(r.Init(0)) << LogText();
    EXPECT_EQ(r.GetMaxRenderTargets(), 1);
    EXPECT_FALSE(r.IsNonPow2Supported());
    EXPECT_EQ(gl::G().stencilMode, 1);
    EXPECT_NE(LogText().find("Stencil two side (ATI)"), std::string::npos);
    EXPECT_EQ(LogText().find("MRT"), std::string::npos);
    r.Shutdown();
    // This state is global and outlives the local renderer, so it is reset for the tests that
    // follow.
    gl::G().stencilMode = 0;
}

TEST_F(GLWindow, FailuresOnTheMainWindowFailInit) {
    for (const char* call : {"SetPixelFormat", "wglCreateContext", "wglMakeCurrent"}) {
        // The log is emptied on each pass, so a message from the previous call cannot satisfy the
        // check for this one.
        LogText().clear();
        wgl::FailCallForTest(call, window);
        cRenderGL r;
        EXPECT_FALSE(r.Init(0)) << call;
        EXPECT_NE(LogText().find(std::string("OpenGL: ") + call + " failed on the main window."), std::string::npos)
            << call << LogText();
        EXPECT_EQ(wgl::wglGetCurrentContext(), nullptr);
        r.Shutdown();
    }
}

TEST_F(GLWindow, ClearGivesTheExactColourAndTheScissorLimitsIt) {
    Start();
    cRenderGL* r = Renderer();
    const cColor red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // All channels are closed before the clear. Clear has to open the mask to write red, which the
    // pixel checks confirm, and then restore what it found.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    r->Clear(true, true, &red, 1.0f);
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_FALSE) << "the write mask is put back";
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const cBounds2 box{8, 16, 24, 40};
    r->SetScissor(&box);
    r->Clear(true, false, &blue, 1.0f);
    // The left edge is greater than the right one; such a box switches the scissor test off
    // instead of limiting to nothing.
    const cBounds2 off{1, 0, 0, 1};
    r->SetScissor(&off);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    r->Clear(false, false, &blue, 1.0f);  // clears nothing
    cImage img;
    ASSERT_TRUE(r->ReadScreen(&img));
    EXPECT_EQ(img.format, int(cImage::Rgb8));
    EXPECT_EQ(img.width, kSize);
    EXPECT_EQ(img.height, kSize);
    int p[3];
    Pixel(img, 2, 2, p);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 0);
    Pixel(img, 10, 20, p);  // inside: y counts from the bottom row
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
    // x = 10 is within the box, but y = 45 is above its top edge at 40, so the red of the first
    // clear remains.
    Pixel(img, 10, 45, p);
    EXPECT_EQ(p[0], 255);
}

TEST_F(GLWindow, ReadScreenOfAMinimisedWindowFails) {
    Start();
    win32::ShowWindow(window, win32::SW_MINIMIZE);
    // Some window managers ignore the request; then there is no minimised window to test, and the
    // test is skipped rather than failed.
    if (!win32::IsIconic(window)) GTEST_SKIP() << "the window manager did not minimise";
    cImage img;
    EXPECT_FALSE(Renderer()->ReadScreen(&img));
    // A failed read must leave the image without data, so the caller has nothing to free or
    // misread.
    EXPECT_EQ(img.data, nullptr);
}

}  // namespace

// The start-up splash and the program's own small boxes are plain windows.
// Making and closing one must leave the renderer's context current, or every
// later frame draws into nothing and the window freezes on its last picture.
TEST_F(GLWindow, TheContextStaysCurrentAcrossTheSplashWindow) {
    Start();
    cRenderGL* r = Renderer();
    const SDL_GLContext before = SDL_GL_GetCurrentContext();
    ASSERT_NE(before, nullptr);
    static const uint32_t pixels[4] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
    void* splash = win32::CreateSplashWindow(40, 30, pixels, 2, 2);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), before);
    win32::DestroySplashWindow(splash);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), before);

    // An unchanged context handle is not enough, so a clear and a read-back show that drawing
    // still reaches the window.
    const cColor green(0, 1, 0, 1);
    r->Clear(true, true, &green, 1.0f);
    cImage img;
    ASSERT_TRUE(r->ReadScreen(&img));
    int p[3];
    Pixel(img, 4, 4, p);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[0], 0);
}
