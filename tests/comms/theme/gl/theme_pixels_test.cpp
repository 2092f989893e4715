// Theme elements drawn through the renderer's own primitives onto a real
// window, checked on the pixels read back.
#include <gtest/gtest.h>

#include "comms/render/render.h"
#include "comms/theme/theme.h"
#include "tests/comms/render/gl/gl_fixture.h"

namespace {

using namespace comms;
using gl_testing::GLWindow;
using gl_testing::LogText;

// Interface pixels (y up) to clip space of the 400 x 400 window; integer
// coordinates land on pixel centres.
const char* const kUiShader =
    "// Vertex shader\n"
    "attribute vec3 Pos;\n"
    "attribute vec4 Color;\n"
    "varying vec4 vColor;\n"
    "uniform mat4 g_WorldMatrix;\n"
    "void main() {\n"
    "  vColor = Color;\n"
    "  vec4 p = vec4(Pos, 1.0) * g_WorldMatrix;\n"
    "  gl_Position = vec4((p.x + 0.5) / 200.0 - 1.0, (p.y + 0.5) / 200.0 - 1.0, 0.0, 1.0);\n"
    "}\n"
    "// Fragment shader\n"
    "varying vec4 vColor;\n"
    "void main() { gl_FragColor = vColor; }\n";

class ThemePixels : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PutShader("SolidUI", kUiShader);
        PutShader("LinesPointsUI", kUiShader);
        Start();
        theme = new cTheme_WindowsStandard();
        const cColor black(0, 0, 0, 1);
        Renderer()->Clear(true, true, &black, 1.0f);
    }
    void TearDown() override {
        delete theme;
        GLWindow::TearDown();
    }
    void Read() { ASSERT_TRUE(Renderer()->ReadScreen(&img)); }
    void Expect(int x, int y, int r, int g, int b) {
        int p[3];
        Pixel(img, x, y, p);
        EXPECT_EQ(p[0], r) << "at " << x << ", " << y;
        EXPECT_EQ(p[1], g) << "at " << x << ", " << y;
        EXPECT_EQ(p[2], b) << "at " << x << ", " << y;
    }
    cTheme_WindowsStandard* theme = nullptr;
    cImage img;
};

// One test for both elements: the primitives keep their shader handles for
// the run, so every drawing shares one renderer.
TEST_F(ThemePixels, RaisedButtonBevelAndHintBox) {
    const cColor blue(0, 0, 1, 1);
    Renderer()->Clear(true, true, &blue, 1.0f);
    ThemeDrawRequest q;
    q.kind = ElementKind::Button;
    q.clipRect = {0, 0, 400, 400};
    q.rect = {100, 100, 200, 130};
    q.visible = q.enabled = true;
    theme->DrawElement(q);

    ThemeDrawRequest hint;
    hint.kind = ElementKind::Hint;
    hint.text = "tip";  // no font loaded: the box keeps its 8 px padding
    hint.hintPoint = {100, 200};
    hint.hintAnchor = 8;
    theme->DrawElement(hint);
    Read();

    Expect(150, 129, 255, 255, 255);  // outer top-left: white
    Expect(150, 128, 212, 208, 200);  // inner top-left: face
    Expect(150, 115, 212, 208, 200);  // fill
    Expect(150, 101, 128, 128, 128);  // inner bottom-right: shadow
    Expect(150, 100, 64, 64, 64);     // outer bottom-right: dark shadow
    Expect(100, 115, 255, 255, 255);
    Expect(198, 115, 128, 128, 128);
    Expect(199, 115, 64, 64, 64);
    Expect(150, 131, 0, 0, 255);  // nothing outside
    Expect(201, 115, 0, 0, 255);

    Expect(104, 208, 255, 255, 225);  // pale yellow inside
    Expect(100, 208, 0, 0, 0);        // black outline: left, top and bottom edges
    Expect(104, 215, 0, 0, 0);
    Expect(104, 200, 0, 0, 0);
    Expect(104, 230, 0, 0, 255);
}

}  // namespace
