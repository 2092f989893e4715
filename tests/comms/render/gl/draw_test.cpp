// Shaders, vertex formats, buffers, draws and render states, checked on real
// pixels read back from the window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstring>

#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "tests/comms/render/gl/gl_fixture.h"

namespace {

using namespace comms;
using gl_testing::GLWindow;
using gl_testing::LogText;

const char* const kColorShader =
    "// Vertex shader\n"
    "attribute vec3 Pos;\n"
    "attribute vec4 Color;\n"
    "varying vec4 vColor;\n"
    "uniform mat4 g_WorldMatrix;\n"
    "void main() { vColor = Color; gl_Position = vec4(Pos, 1.0) * g_WorldMatrix; }\n"
    "// Fragment shader\n"
    "varying vec4 vColor;\n"
    "void main() { gl_FragColor = vColor; }\n";

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};
static_assert(sizeof(Vertex) == 16, "matches the position-colour format");

class GLDraw : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PutShader("color", kColorShader);
        Start();
        shader = cRender::GetShader("color", VF_PosColor, "");
        ASSERT_GE(shader, 0) << LogText();
        cRender::SetShader(shader);
        const cColor black(0, 0, 0, 1);
        Renderer()->Clear(true, true, &black, 1.0f);
    }
    static Vertex V(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return Vertex{x, y, z, {r, g, b, a}};
    }
    // A quad from (x0, y0) to (x1, y1) in clip space as two triangles,
    // counter-clockwise on screen.
    static void Quad(Vertex* out, float x0, float y0, float x1, float y1, float z, uint8_t r, uint8_t g, uint8_t b,
                     uint8_t a = 255) {
        out[0] = V(x0, y0, z, r, g, b, a), out[1] = V(x1, y0, z, r, g, b, a), out[2] = V(x1, y1, z, r, g, b, a);
        out[3] = V(x0, y0, z, r, g, b, a), out[4] = V(x1, y1, z, r, g, b, a), out[5] = V(x0, y1, z, r, g, b, a);
    }
    void Read() { ASSERT_TRUE(Renderer()->ReadScreen(&img)); }
    int At(int x, int y, int channel) {
        int p[3];
        Pixel(img, x, y, p);
        return p[channel];
    }
    int shader = -1;
    cImage img;
};

TEST_F(GLDraw, TriangleLandsOnItsPixelsAndTheWorldMatrixMovesIt) {
    // Lower-left quarter of the window, counter-clockwise.
    Vertex tri[3] = {V(-1, -1, 0, 255, 0, 0), V(0, -1, 0, 255, 0, 0), V(-1, 0, 0, 255, 0, 0)};
    cRender::DrawVertices(PrimTriangles, tri, 3);
    Read();
    EXPECT_EQ(At(20, 20, 0), 255);
    EXPECT_EQ(At(180, 180, 0), 0);  // beyond the hypotenuse
    EXPECT_EQ(At(300, 300, 0), 0);

    const cColor black(0, 0, 0, 1);
    Renderer()->Clear(true, true, &black, 1.0f);
    cRender::SetWorldMatrix(cMat4::TranslationXYZ(1, 1, 0));  // row vector times matrix
    cRender::DrawVertices(PrimTriangles, tri, 3);
    Read();
    EXPECT_EQ(At(20, 20, 0), 0);
    EXPECT_EQ(At(220, 220, 0), 255);
    cRender::SetWorldMatrix(cMat4::Identity);
}

TEST_F(GLDraw, CullModeOneKeepsCounterClockwiseFacesTwoDropsThem) {
    Vertex quad[6];
    Quad(quad, -1, -1, 1, 1, 0, 0, 255, 0);
    for (int mode : {1, 2}) {
        const cColor black(0, 0, 0, 1);
        Renderer()->Clear(true, true, &black, 1.0f);
        Renderer()->SetCullMode(mode);
        Renderer()->SetCullMode(3);  // ignored
        cRender::DrawVertices(PrimTriangles, quad, 6);
        Read();
        EXPECT_EQ(At(200, 200, 1), mode == 1 ? 255 : 0) << mode;
    }
    Renderer()->SetCullMode(0);
}

TEST_F(GLDraw, SourceAlphaBlendMixesWithinOne) {
    const cColor blue(0, 0, 1, 1);
    Renderer()->Clear(true, true, &blue, 1.0f);
    int state = Renderer()->CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15);
    EXPECT_EQ(Renderer()->CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15), state);
    Renderer()->SetBlendState(state);
    Vertex quad[6];
    Quad(quad, -1, -1, 1, 1, 0, 255, 0, 0, 128);
    cRender::DrawVertices(PrimTriangles, quad, 6);
    Read();
    EXPECT_NEAR(At(200, 200, 0), 128, 1);
    EXPECT_NEAR(At(200, 200, 2), 127, 1);
    // Source one, destination zero is never enabled, and write mask 0 writes nothing.
    Renderer()->SetBlendState(Renderer()->CreateBlendState(BlendOne, BlendZero, BlendMax, 0));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    Quad(quad, -1, -1, 1, 1, 0, 0, 255, 0);
    cRender::DrawVertices(PrimTriangles, quad, 6);
    Read();
    EXPECT_EQ(At(200, 200, 1), 0);
    Renderer()->SetBlendState(-1);
}

TEST_F(GLDraw, StencilVolumeFillsOnlyTheBox) {
    // A floor at depth 0 over the whole window, then a box around it.
    int depth = Renderer()->CreateDepthState(true, true, CmpLess);
    Renderer()->SetDepthState(depth);
    Vertex floor[6];
    Quad(floor, -1, -1, 1, 1, 0, 0, 0, 255);
    cRender::DrawVertices(PrimTriangles, floor, 6);

    Vertex box[36];
    int n = 0;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign : {-1, 1}) {
            int a = (axis + 1) % 3, b = (axis + 2) % 3;
            if (sign < 0) std::swap(a, b);
            float corners[4][3];
            const float ua[4] = {-1, 1, 1, -1}, vb[4] = {-1, -1, 1, 1};
            for (int c = 0; c < 4; ++c) {
                corners[c][axis] = sign * h;
                corners[c][a] = ua[c] * h;
                corners[c][b] = vb[c] * h;
            }
            for (int idx : {0, 1, 2, 0, 2, 3})
                box[n++] = V(corners[idx][0], corners[idx][1], corners[idx][2], 255, 255, 255);
        }
    Renderer()->BeginStencilVolume(false);
    cRender::DrawVertices(PrimTriangles, box, 36);
    Renderer()->SetStencilTestNonZero();
    cRender::SetBlendState(-1);
    cRender::SetDepthState(-1);
    Vertex fill[6];
    Quad(fill, -1, -1, 1, 1, 0, 0, 255, 0);
    cRender::DrawVertices(PrimTriangles, fill, 6);
    Renderer()->DisableStencil();
    Read();
    EXPECT_EQ(At(200, 200, 1), 255) << "inside the box";
    EXPECT_EQ(At(20, 20, 1), 0) << "outside the box";
    EXPECT_EQ(At(20, 20, 2), 255) << "the floor stays";
}

TEST_F(GLDraw, FormatOffsetsAndElementLimits) {
    VertexFormatDesc d;
    d.AddElement("Pos", VEK_Position, VCT_Float, 3);
    d.AddElement("Color", VEK_Generic, VCT_UByte, 4);
    d.AddElement("TexCoord", VEK_TexCoord, VCT_Float, 2);
    int f = Renderer()->RegisterVertexFormat(&d);
    ASSERT_GE(f, 0);
    const gl::VertexFormatRecord& r = gl::G().vertexFormats[f];
    EXPECT_EQ(r.slots[0].offset, 0);
    EXPECT_EQ(r.slots[1].offset, 12);
    EXPECT_EQ(r.slots[2].offset, 16);
    EXPECT_EQ(r.slots[3].count, 0);
    EXPECT_EQ(Renderer()->GetVertexSize(f), 24);
    EXPECT_EQ(Renderer()->GetVertexSize(-1), 0);

    VertexFormatDesc many;
    for (int i = 0; i < 16; ++i) many.AddElement("TexCoord", VEK_TexCoord, VCT_Float, 2);
    EXPECT_GE(Renderer()->RegisterVertexFormat(&many), 0);
    many.AddElement("TexCoord", VEK_TexCoord, VCT_Float, 2);
    EXPECT_EQ(Renderer()->RegisterVertexFormat(&many), -1);
    VertexFormatDesc bad;
    bad.AddElement("Pos", VEK_Position, 7, 3);
    EXPECT_EQ(Renderer()->RegisterVertexFormat(&bad), -1);
}

int g_pointerCalls = 0;
PFNGLVERTEXATTRIBPOINTERARBPROC g_realPointer = nullptr;
void APIENTRY CountingPointer(GLuint i, GLint n, GLenum t, GLboolean norm, GLsizei stride, const void* p) {
    ++g_pointerCalls;
    g_realPointer(i, n, t, norm, stride, p);
}

TEST_F(GLDraw, RepeatedVertexBufferSetsThePointersOnce) {
    Vertex quad[6];
    Quad(quad, -1, -1, 1, 1, 0, 255, 0, 0);
    int vb = Renderer()->CreateVertexBuffer(quad, sizeof quad);
    ASSERT_GE(vb, 0);
    g_realPointer = gl::GL().glVertexAttribPointerARB;
    gl::GL().glVertexAttribPointerARB = CountingPointer;
    g_pointerCalls = 0;
    Renderer()->SetVertexBuffer(vb, 0);
    int first = g_pointerCalls;
    Renderer()->SetVertexBuffer(vb, 0);
    EXPECT_EQ(first, 2) << "one call per element";
    EXPECT_EQ(g_pointerCalls, first);
    Renderer()->SetVertexBuffer(vb, 16);
    EXPECT_EQ(g_pointerCalls, 2 * first);
    gl::GL().glVertexAttribPointerARB = g_realPointer;
    Renderer()->SetVertexBuffer(vb, 0);
    cRender::DrawVertexBuffer(PrimTriangles, 0, -1);
    Read();
    EXPECT_EQ(At(200, 200, 0), 255);
    Renderer()->DeleteVertexBuffer(vb);
    EXPECT_EQ(gl::G().currentVertexBuffer, -1);
    EXPECT_EQ(Renderer()->CreateVertexBuffer(quad, sizeof quad), vb) << "freed handle first";
}

TEST_F(GLDraw, IndexedBufferDrawKeepsTheSetIndexBufferAcrossACreate) {
    Vertex quad[4] = {V(-1, -1, 0, 0, 255, 0), V(1, -1, 0, 0, 255, 0), V(1, 1, 0, 0, 255, 0), V(-1, 1, 0, 0, 255, 0)};
    // Six junk indices in front: the draw starts at index 6, byte offset 12.
    const uint16_t idx[12] = {3, 3, 3, 3, 3, 3, 0, 1, 2, 0, 2, 3};
    int vb = Renderer()->CreateVertexBuffer(quad, sizeof quad);
    int ib = Renderer()->CreateIndexBuffer(idx, 12, 2);
    Renderer()->SetVertexBuffer(vb, 0);
    Renderer()->SetIndexBuffer(ib);
    int other = Renderer()->CreateIndexBuffer(idx, 3, 4);
    EXPECT_NE(other, ib);
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(GLuint(bound), gl::G().indexBuffers[ib].object);
    Renderer()->DrawIndexedBuffers(PrimTriangles, 6, -1);
    Read();
    EXPECT_EQ(At(200, 200, 1), 255);
    EXPECT_EQ(At(20, 380, 1), 255);
    Renderer()->DeleteIndexBuffer(ib);
    EXPECT_EQ(gl::G().currentIndexBuffer, -1);
    Renderer()->DrawIndexedBuffers(PrimTriangles, 0, -1);  // no index buffer: nothing
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Vertices the last draw sent, counted by the driver.
using GenQueries = void(APIENTRY*)(GLsizei, GLuint*);
using QueryOp = void(APIENTRY*)(GLenum, GLuint);
using EndQuery = void(APIENTRY*)(GLenum);
using GetQuery = void(APIENTRY*)(GLuint, GLenum, GLuint*);

TEST_F(GLDraw, WholeBufferDrawCountsFromTheFirstVertexAndNothingPastTheEnd) {
    auto gen = reinterpret_cast<GenQueries>(SDL_GL_GetProcAddress("glGenQueries"));
    auto begin = reinterpret_cast<QueryOp>(SDL_GL_GetProcAddress("glBeginQuery"));
    auto end = reinterpret_cast<EndQuery>(SDL_GL_GetProcAddress("glEndQuery"));
    auto get = reinterpret_cast<GetQuery>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
    if (!gen || !begin || !end || !get) GTEST_SKIP() << "no queries";
    VertexFormatDesc d;
    d.AddElement("Pos", VEK_Position, VCT_Float, 3);
    d.AddElement("Color", VEK_Generic, VCT_UByte, 4);
    d.AddElement("TexCoord", VEK_TexCoord, VCT_Float, 2);
    int f = Renderer()->RegisterVertexFormat(&d);
    PutShader("color24", kColorShader);
    int s = Renderer()->GetShader("color24", f, "");
    ASSERT_GE(s, 0) << LogText();
    Renderer()->SetShader(s);
    char bytes[240] = {};
    int vb = Renderer()->CreateVertexBuffer(bytes, 240);
    Renderer()->SetVertexBuffer(vb, 0);
    GLuint q = 0;
    gen(1, &q);
    auto count = [&](int first) {
        begin(GL_PRIMITIVES_GENERATED, q);
        Renderer()->DrawVertexBuffer(PrimPoints, first, -1);
        end(GL_PRIMITIVES_GENERATED);
        GLuint n = 0;
        get(q, GL_QUERY_RESULT, &n);
        return int(n);
    };
    EXPECT_EQ(count(4), 6);
    EXPECT_EQ(count(12), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLWindow, UniformsSortIntoSamplersStandardsAndNamedConstants) {
    PutShader("uniforms",
              "// Vertex shader\n"
              "attribute vec3 Pos;\n"
              "uniform mat4 g_WorldMatrix;\n"
              "uniform vec4 arr[2];\n"
              "uniform float c_Scale;\n"
              "void main() { gl_Position = vec4(Pos * c_Scale, 1.0) * g_WorldMatrix + arr[0] + arr[1]; }\n"
              "// Fragment shader\n"
              "uniform sampler2D B;\n"
              "uniform sampler2D A;\n"
              "void main() { gl_FragColor = texture2D(B, vec2(0.5)) + texture2D(A, vec2(0.5)); }\n");
    Start();
    cRenderGL* r = Renderer();
    int s = r->GetShader("uniforms", VF_Pos, "");
    ASSERT_GE(s, 0) << LogText();
    EXPECT_EQ(r->GetShader("uniforms", VF_Pos, ""), s);
    EXPECT_GE(r->GetShaderConstant(s, "arr"), 0);
    EXPECT_GE(r->GetShaderConstant(s, "c_Scale"), 0);
    EXPECT_EQ(r->GetShaderConstant(s, "g_WorldMatrix"), -1);
    EXPECT_EQ(r->GetShaderSampler(s, "A"), 0);
    EXPECT_EQ(r->GetShaderSampler(s, "B"), 1);
    const gl::ShaderRecord& rec = gl::Shaders().records[s];
    ASSERT_EQ(rec.samplers.count, 2);
    ASSERT_EQ(rec.standards.count, 1);
    EXPECT_EQ(rec.standards[0].standard, 4);
    // Each sampler uniform holds the unit its entry names.
    auto getUniform = reinterpret_cast<PFNGLGETUNIFORMIVARBPROC>(SDL_GL_GetProcAddress("glGetUniformivARB"));
    ASSERT_NE(getUniform, nullptr);
    for (const gl::SamplerEntry& e : rec.samplers) {
        GLint unit = -1;
        getUniform(rec.program, gl::GL().glGetUniformLocationARB(rec.program, e.name.text), &unit);
        EXPECT_EQ(unit, e.unit) << e.name.text;
    }
    EXPECT_NE(rec.samplers[0].unit, rec.samplers[1].unit);
    GLint inUse = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(inUse, 0) << "compiling leaves the program in use alone";
}

TEST_F(GLWindow, BadShaderFilesGiveMinusOneWithTheDriverLog) {
    PutShader("nomarkers", "void main() {}\n");
    PutShader("broken",
              "// Vertex shader\n"
              "attribute vec3 Pos;\n"
              "void main() {\n"
              "  gl_Position = undefinedThing;\n"
              "}\n"
              "// Fragment shader\n"
              "void main() { gl_FragColor = vec4(1.0); }\n");
    PutShader("versioned",
              "// Vertex shader\n"
              "#version 120\n"
              "attribute vec3 Pos;\n"
              "void main() { gl_Position = vec4(Pos, 1.0); }\n"
              "// Fragment shader\n"
              "void main() { gl_FragColor = vec4(1.0); }\n");
    Start();
    cRenderGL* r = Renderer();
    EXPECT_EQ(r->GetShader("nomarkers", VF_Pos, ""), -1);
    EXPECT_EQ(r->GetShader("missing", VF_Pos, ""), -1);
    LogText().clear();
    EXPECT_EQ(r->GetShader("broken", VF_Pos, "#define SCREEN_SPACE\n"), -1);
    EXPECT_NE(LogText().find("#define SCREEN_SPACE\r\n"), std::string::npos);
    EXPECT_NE(LogText().find("Compiling VS..."), std::string::npos);
    EXPECT_NE(LogText().find("0:4("), std::string::npos) << "the file's own line: " << LogText();
    EXPECT_EQ(r->GetShader("versioned", VF_Pos, ""), -1);
    EXPECT_EQ(r->GetShader("broken", 999, ""), -1);
    EXPECT_EQ(gl::Shaders().records.count, 0) << "no record kept";
}

TEST_F(GLWindow, ReloadShadersCountsAndKeepsHandles) {
    PutShader("color", kColorShader);
    Start();
    int s = Renderer()->GetShader("color", VF_PosColor, "");
    ASSERT_GE(s, 0);
    Renderer()->SetShader(s);
    LogText().clear();
    Renderer()->ReloadShaders();
    EXPECT_NE(LogText().find("Reloaded 1 Shaders."), std::string::npos) << LogText();
    EXPECT_EQ(gl::G().currentShader, -1);
    EXPECT_EQ(Renderer()->GetShader("color", VF_PosColor, ""), s);
    Renderer()->DeleteShader(s);
    Renderer()->SetShader(s);
    EXPECT_EQ(gl::G().currentShader, -1);
}

}  // namespace
