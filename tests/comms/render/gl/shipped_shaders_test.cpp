// The GLSL files the program ships (data/Shaders, copied beside the programs
// by the build) compile and link for every request the start-up and the
// drawing code make, declare the names their callers set, and put the
// expected pixels on the window.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/render/fonts.h"
#include "comms/render/gradients.h"
#include "comms/render/ui_draw.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "tests/comms/render/gl/gl_fixture.h"

namespace {

using namespace comms;
using gl_testing::GLWindow;
using gl_testing::LogText;

struct Request {
    const char* name;
    int* format;
    const char* defines;
    std::vector<const char*> samplers;
    std::vector<const char*> constants;
};

// The paint model's own vertex formats (registered by the test with the
// renderer): the dirty-face passes' and the texel stores' cell meshes.
int g_renderPassFormat = -1, g_tangentFrameFormat = -1, g_voxelSurfaceFormat = -1, g_uvFaceFormat = -1;

void RegisterSceneFormats() {
    VertexFormatDesc pass, tangent, voxel, face;
    BuildSceneUvColorSpecularFormat(pass);
    BuildScenePosUvTangentFrameFormat(tangent);
    BuildVoxelSurfaceFormat(voxel);
    // The faces of the UV and retopology meshes: position, texture
    // coordinates, colour and the packed face normal.
    face.AddElement("Pos", VEK_Position, VCT_Float, 3);
    face.AddElement("TexCoord", VEK_TexCoord, VCT_Float, 2);
    face.AddElement("Color", VEK_Generic, VCT_UByte, 4);
    face.AddElement("Normal", VEK_Generic, VCT_UByte, 4);
    g_renderPassFormat = cRender::RegisterVertexFormat(&pass);
    g_tangentFrameFormat = cRender::RegisterVertexFormat(&tangent);
    g_voxelSurfaceFormat = cRender::RegisterVertexFormat(&voxel);
    g_uvFaceFormat = cRender::RegisterVertexFormat(&face);
}

// The view shaders' constants: lit, and lit with the freeze pattern.
#define LIT "LDir", "VDir", "LDiffuse", "LAmbient"
#define FREEZE "FreezeMod", "FreezeInv", "ScaleX", "ScaleY", "ShiftT"
// The voxel surfaces' lighting.
#define VOXEL_LIT "LDir", "g_LocalViewPos", "LightColor", "LDiffuse", "LAmbient", "GridConst", "Opacity", "FreezeMod"

const std::vector<Request>& Requests() {
    static const std::vector<Request> list = {
        // The start-up warm-up rows whose shader ships.
        {"hud2t", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1"}, {"LightMod"}},
        {"hud_smooth", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {}},
        {"preview_fill", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1"}, {}},
        {"LinesPointsUI", &VF_PosColor, "", {}, {}},
        {"Colored", &VF_PosColor, "", {}, {}},
        {"RenderSystem", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {}},
        {"RenderSystem", &VF_PosColorTex2, "#define WORLD_SPACE", {"s_Sampler0"}, {}},
        {"Font", &VF_PosColorTex, "", {"s_Glyphs"}, {}},
        // The drawing primitives' requests.
        {"SolidUI", &VF_PosColor, "", {}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_1D", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_1D\n#define OVERRIDE_ALPHA", {"s_Src"}, {"c_Alpha"}},
        {"TexturedUI", &VF_PosTex, "#define SRC_2D", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_2D\n#define ALPHA_CHANNEL_AS_COLOR", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_2D\n#define OVERRIDE_ALPHA", {"s_Src"}, {"c_Alpha"}},
        {"TexturedUI", &VF_PosTex, "#define SRC_2D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR", {"s_Src"},
         {"c_Alpha"}},
        {"TexturedUI", &VF_PosTex, "#define SRC_3D", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_3D\n#define OVERRIDE_ALPHA", {"s_Src"}, {"c_Alpha"}},
        {"TexturedUI", &VF_PosTex, "#define SRC_3D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR", {"s_Src"},
         {"c_Alpha"}},
        {"TexturedUI", &VF_PosTex, "#define SRC_CUBE", {"s_Src"}, {}},
        {"TexturedUI", &VF_PosTex, "#define SRC_CUBE\n#define OVERRIDE_ALPHA\n", {"s_Src"}, {"c_Alpha"}},
        {"IconUI", &VF_PosTex, "", {"s_Decal"}, {"c_Disabled", "c_Hot", "c_Alpha"}},
        {"DitherUI", &VF_Pos, "", {}, {"c_Orig", "c_Color0", "c_Color1"}},
        {"RadialGradientUI", &VF_Pos, "#define HORIZONTAL", {},
         {"c_SegFrom", "c_SegTo", "c_CenterColor", "c_BoundColor", "c_SegRadius", "c_GradRadius", "c_Power",
          "c_CaveFrom", "c_CaveTo", "c_FlatFrom", "c_FlatTo", "c_HalfFrom", "c_HalfTo", "c_HalfFlat"}},
        {"RadialGradientUI", &VF_Pos, "", {},
         {"c_SegFrom", "c_SegTo", "c_CenterColor", "c_BoundColor", "c_SegRadius", "c_GradRadius", "c_Power",
          "c_CaveFrom", "c_CaveTo", "c_FlatFrom", "c_FlatTo", "c_HalfFrom", "c_HalfTo", "c_HalfFlat"}},
        // The paint model: dirty-face passes, view shaders and shadow maps.
        {"obj_render_color", &g_renderPassFormat, "", {}, {}},
        {"obj_render_normals", &g_renderPassFormat, "", {}, {}},
        {"obj_render_specular", &g_renderPassFormat, "", {}, {}},
        {"obj_render_mrt", &g_renderPassFormat, "", {}, {}},
        // The texel stores' tile copy.
        {"rt_copy", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_ALL", {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"},
         {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_ALL\n#define VERT_NORMAL",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"}, {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_ENV",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3", "s_Sampler4"}, {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_ENV\n#define VERT_NORMAL",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3", "s_Sampler4"}, {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_COLOR", {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_RELIEF", {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"},
         {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_RELIEF\n#define VERT_NORMAL",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"}, {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_SPECULAR",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"}, {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_SPECULAR\n#define VERT_NORMAL",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"}, {LIT, FREEZE}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_ALL\n#define SHADOW",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3", "s_ShadowSampler"}, {LIT, FREEZE, "ShadowTM"}},
        {"obj_sel", &VF_PosNormalTex, "#define VIEW_ALL\n#define VERT_NORMAL\n#define SHADOW",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3", "s_ShadowSampler"}, {LIT, FREEZE, "ShadowTM"}},
        {"obj_tbn", &g_tangentFrameFormat, "#define VIEW_ALL", {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"},
         {LIT, FREEZE}},
        {"obj_tbn", &g_tangentFrameFormat, "#define VIEW_ENV",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3", "s_Sampler4"}, {LIT, FREEZE}},
        {"obj_tbn", &g_tangentFrameFormat, "#define VIEW_COLOR", {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {FREEZE}},
        {"obj_tbn", &g_tangentFrameFormat, "#define VIEW_RELIEF", {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"},
         {LIT, FREEZE}},
        {"obj_tbn", &g_tangentFrameFormat, "#define VIEW_SPECULAR",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3"}, {LIT, FREEZE}},
        {"obj_tbn", &g_tangentFrameFormat, "#define VIEW_ALL\n#define SHADOW",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2", "s_Sampler3", "s_ShadowSampler"}, {LIT, FREEZE, "ShadowTM"}},
        {"shadow_sel", &VF_PosNormalTex, "", {}, {"ShadowTM"}},
        // The previews of polygon models in the voxel room.
        {"mpreview", &VF_PosNormalTex, "", {}, {"LDir"}},
        {"skypreview", &VF_PosNormalTex, "", {"s_Sampler0"}, {}},
        // The live material preview on the paint model.
        {"cupreview", &VF_PosColor, "", {"s_Sampler0"}, {"ScrToUV", "LightColor", "LDirNormalized"}},
        {"shadow_tbn", &g_tangentFrameFormat, "", {}, {"ShadowTM"}},
        // Voxel surfaces: the base shader for each switch of shadows and the
        // occlusion pass, the view modes, the depth pre-pass, the shadow map
        // and the depth pass's screen normals.
        {"mcubes", &g_voxelSurfaceFormat, "", {}, {VOXEL_LIT}},
        {"mcubes", &g_voxelSurfaceFormat, "#define SHADOWS", {"ShadowSampler"}, {VOXEL_LIT, "ShadowTM", "ShadowMin"}},
        {"mcubes", &g_voxelSurfaceFormat, "#define SHADOWS\n#define AOPASS", {"ShadowSampler"},
         {VOXEL_LIT, "ShadowTM", "ShadowMin"}},
        {"mcubes_color", &g_voxelSurfaceFormat, "", {}, {"LDir"}},
        {"mcubes_relief", &g_voxelSurfaceFormat, "", {}, {"LDir", "g_LocalViewPos", "LDiffuse", "LAmbient"}},
        {"mcubes_specular", &g_voxelSurfaceFormat, "", {}, {"LDir", "g_LocalViewPos"}},
        {"mcubes_rt", &g_voxelSurfaceFormat, "", {}, {}},
        {"mcubes_rto", &g_voxelSurfaceFormat, "", {}, {}},
        {"shadowcast", &g_voxelSurfaceFormat, "", {}, {"ShadowTM"}},
        {"mcubes_nrm", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {"du", "dv"}},
        {"Custom/Default/mcubes", &g_voxelSurfaceFormat, "", {}, {VOXEL_LIT, "Tint", "Gloss"}},
        // Pictures and glyphs over the view.
        {"hud", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {}},
        {"text2", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {}},
        // The texture editor's views of plain textures and of texel stores:
        // the colour (with the background pattern), the normals, the gloss,
        // all lit.
        {"tex_preview", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler2"}, {}},
        {"tex_preview", &VF_PosColorTex2, "#define SCREEN_SPACE\n#define FORDP", {"s_Sampler0", "s_Sampler2"}, {}},
        {"tex_preview_nrm", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {}},
        {"tex_preview_nrm", &VF_PosColorTex2, "#define SCREEN_SPACE\n#define FORDP",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {}},
        {"tex_preview_alpha", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {}},
        {"tex_preview_alpha", &VF_PosColorTex2, "#define SCREEN_SPACE\n#define FORDP",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {}},
        {"tex_preview_all", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1", "s_Sampler2"},
         {LIT}},
        {"tex_preview_all", &VF_PosColorTex2, "#define SCREEN_SPACE\n#define FORDP",
         {"s_Sampler0", "s_Sampler1", "s_Sampler2"}, {"LDirScreen", "LDiffuse", "LAmbient"}},
        // The pen's footprint on the model and in the texture editor, its
        // material overlay, the colour picker's surfaces.
        {"obj_preview_pen2", &VF_PosColorTex2, "#define WORLD_SPACE", {"s_Sampler0", "s_Sampler1"}, {"Gamma", "Falloff"}},
        {"obj_preview_pen2", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1"},
         {"Gamma", "Falloff"}},
        {"obj_preview_pen", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1"},
         {"TFactor", "InvMask"}},
        {"inrect", &VF_PosColorTex2, "#define SCREEN_SPACE", {}, {"LT", "RB"}},
        // The rectangle transform's picture, the picture along a curve.
        {"preview_rect", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0", "s_Sampler1"}, {LIT, "LDir2"}},
        {"draw_pic_over_curve", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {"Falloff"}},
        {"draw_pic_over_curve", &VF_PosColorTex2, "#define WORLD_SPACE", {"s_Sampler0"}, {"Falloff"}},
        // The UV and retopology meshes (faces, wires and the lines over
        // them), the UV view's layout, the marker spheres.
        {"uv", &g_uvFaceFormat, "#define WORLD_SPACE", {"s_Sampler0"},
         {"Transform", "ViewBias", "TileFactor", "Opc", "LDir", "LDiffuse", "LAmbient"}},
        {"wires", &VF_PosColor, "#define WORLD_SPACE", {}, {"Transform", "ViewBias"}},
        {"uvpreview", &VF_PosColor, "", {}, {"RectLT", "RectRB", "Opacity"}},
        {"sphere", &VF_PosNormalTex, "", {}, {"Sphere", "Color", "LDir"}},
        // The sketch walls, the gizmo shapes, the render room's accumulation.
        {"shadowbox_realtime", &VF_PosNormal, "", {"s_Sampler0", "s_Sampler1"},
         {"uvTrans1", "uvTrans2", "LDir", "LDiffuse", "LAmbient"}},
        {"raw", &VF_PosNormalTex, "", {}, {"Color", "LDir", "LDiffuse", "LAmbient"}},
        {"hud_smoothA", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {"MulF"}},
        {"hud_div", &VF_PosColorTex2, "#define SCREEN_SPACE", {"s_Sampler0"}, {"MulFactor", "MulFactorAlpha"}},
    };
    return list;
}

#undef LIT
#undef FREEZE
#undef VOXEL_LIT

struct PosColor {
    float x, y, z;
    uint8_t rgba[4];
};
struct PosTex {
    float x, y, z, u, v;
};
struct Pos {
    float x, y, z;
};
struct PosColorTex {
    float x, y, z;
    uint8_t rgba[4];
    float u, v;
};
struct PosColorTex2 {
    float x, y, z;
    uint8_t rgba[4];
    float u0, v0, u1, v1;
};

class GLShippedShaders : public GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ReadFromProgramFolder(QUIL_APP_DIR);
        Start();
        cRender::SetCullMode(CullNone);
        cRender::SetDepthState(-1);
        point = cRender::CreateSamplerState(FilterNearest, WrapClamp, WrapClamp, WrapClamp);
        const cColor grey(0.25f, 0.25f, 0.25f, 1);
        Renderer()->Clear(true, true, &grey, 1.0f);
    }
    int Use(const char* name, int format, const char* defines = "") {
        int h = cRender::GetShader(name, format, defines);
        EXPECT_GE(h, 0) << name << " " << defines << "\n" << LogText();
        cRender::SetShader(h);
        return h;
    }
    void Constant(int shader, const char* name, float v) {
        Renderer()->SetConstantFloat(Renderer()->GetShaderConstant(shader, name), v);
    }
    void Constant2(int shader, const char* name, float x, float y) {
        const cVec2 v(x, y);
        Renderer()->SetConstantFloat2(Renderer()->GetShaderConstant(shader, name), &v);
    }
    void Constant4(int shader, const char* name, float r, float g, float b, float a) {
        const float v[4] = {r, g, b, a};
        Renderer()->SetConstantFloat4(Renderer()->GetShaderConstant(shader, name), v);
    }
    int Texture(int format, int w, int h, const std::vector<uint8_t>& bytes) {
        cImage img;
        img.Create(format, w, h, 1, 1);
        std::memcpy(img.data, bytes.data(), bytes.size());
        int t = Renderer()->CreateTextureFromImage(&img);
        EXPECT_GE(t, 0);
        Renderer()->SetTextureSampler(t, point);
        return t;
    }
    void Read() { ASSERT_TRUE(Renderer()->ReadScreen(&screen)); }
    std::vector<int> At(int x, int y) {
        int p[3];
        Pixel(screen, x, y, p);
        return {p[0], p[1], p[2]};
    }
    template <class V>
    void Quad(V a, V b, V c, V d) {
        V q[6] = {a, b, c, a, c, d};
        cRender::DrawVertices(PrimTriangles, q, 6);
    }

    int point = -1;
    cImage screen;
};

TEST_F(GLShippedShaders, EveryShippedFileCompilesForEveryRequest) {
    RegisterSceneFormats();
    std::set<std::string> requested;
    for (const Request& r : Requests()) {
        SCOPED_TRACE(std::string(r.name) + " " + r.defines);
        requested.insert(r.name);
        int h = Renderer()->GetShader(r.name, *r.format, r.defines);
        ASSERT_GE(h, 0) << LogText();
        EXPECT_TRUE(gl::Shaders().records[h].HasStages());
        EXPECT_EQ(gl::Shaders().records[h].samplers.count, int(r.samplers.size()));
        for (const char* s : r.samplers) EXPECT_GE(Renderer()->GetShaderSampler(h, s), 0) << s;
        for (const char* c : r.constants) EXPECT_GE(Renderer()->GetShaderConstant(h, c), 0) << c;
        EXPECT_EQ(gl::Shaders().records[h].constants.count, int(r.constants.size()));
    }
    EXPECT_EQ(LogText().find("rror"), std::string::npos) << LogText();
    // Every shipped GLSL file is one of the requests.
    const std::string folder = std::string(QUIL_APP_DIR) + "/Shaders";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    int files = 0;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n.size() < 5 || n.compare(n.size() - 5, 5, ".glsl") != 0) continue;
        ++files;
        EXPECT_TRUE(requested.count(n.substr(0, n.size() - 5))) << n << " is requested by nobody";
    }
    closedir(dir);
    EXPECT_GE(files, 11);
}

TEST_F(GLShippedShaders, SolidLinesAndDitherPutTheirPixels) {
    Use("SolidUI", VF_PosColor);
    const PosColor red[4] = {{10, 30, 0, {255, 0, 0, 255}}, {10, 10, 0, {255, 0, 0, 255}},
                             {30, 10, 0, {255, 0, 0, 255}}, {30, 30, 0, {255, 0, 0, 255}}};
    Quad(red[0], red[1], red[2], red[3]);
    Use("LinesPointsUI", VF_PosColor);
    const PosColor dot[1] = {{50, 60, 0, {0, 255, 0, 255}}};
    cRender::DrawVertices(PrimPoints, dot, 1);
    int dither = Use("DitherUI", VF_Pos);
    Constant2(dither, "c_Orig", 200, 200);
    Constant4(dither, "c_Color0", 1, 0, 0, 1);
    Constant4(dither, "c_Color1", 0, 0, 1, 1);
    Quad(Pos{200, 204, 0}, Pos{200, 200, 0}, Pos{204, 200, 0}, Pos{204, 204, 0});
    Read();
    EXPECT_EQ(At(10, 10), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(29, 29), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(30, 30), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(50, 60), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(51, 60), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(200, 200), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(201, 200), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(201, 201), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(203, 202), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(204, 204), (std::vector<int>{64, 64, 64}));
}

TEST_F(GLShippedShaders, TexturedIconAndFontSampleTheirTextures) {
    // 2 x 2: bottom row red (alpha 255), green (alpha 128); top row blue, white (alpha 0).
    int t = Texture(cImage::Rgba8, 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0});
    Use("TexturedUI", VF_PosTex, "#define SRC_2D");
    Renderer()->SetTexture(0, t);
    Quad(PosTex{100, 120, 0, 0, 1}, PosTex{100, 100, 0, 0, 0}, PosTex{120, 100, 0, 1, 0}, PosTex{120, 120, 0, 1, 1});
    int grey = Use("TexturedUI", VF_PosTex, "#define SRC_2D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR");
    Constant(grey, "c_Alpha", 1.0f);
    Renderer()->SetTexture(0, t);
    Quad(PosTex{130, 120, 0, 0, 1}, PosTex{130, 100, 0, 0, 0}, PosTex{150, 100, 0, 1, 0}, PosTex{150, 120, 0, 1, 1});

    int icon = Use("IconUI", VF_PosTex);
    Constant(icon, "c_Disabled", 0);
    Constant(icon, "c_Hot", 0);
    Constant(icon, "c_Alpha", 1);
    Renderer()->SetTexture(0, t);
    Quad(PosTex{160, 120, 0, 0, 1}, PosTex{160, 100, 0, 0, 0}, PosTex{180, 100, 0, 1, 0}, PosTex{180, 120, 0, 1, 1});
    Constant(icon, "c_Disabled", 1);
    Quad(PosTex{190, 120, 0, 0, 1}, PosTex{190, 100, 0, 0, 0}, PosTex{210, 100, 0, 1, 0}, PosTex{210, 120, 0, 1, 1});

    // A glyph page of one channel: covered left column, empty right one.
    int page = Texture(cImage::R8, 2, 2, {255, 0, 255, 0});
    Use("Font", VF_PosColorTex);
    Renderer()->SetTexture(0, page);
    cRender::SetBlendState(cRender::CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15));
    const PosColorTex g[4] = {{220, 120, 0, {255, 255, 0, 255}, 0, 1}, {220, 100, 0, {255, 255, 0, 255}, 0, 0},
                              {240, 100, 0, {255, 255, 0, 255}, 1, 0}, {240, 120, 0, {255, 255, 0, 255}, 1, 1}};
    Quad(g[0], g[1], g[2], g[3]);
    cRender::SetBlendState(-1);
    Read();
    EXPECT_EQ(At(105, 105), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(115, 105), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(105, 115), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(115, 115), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(At(135, 105), (std::vector<int>{255, 255, 255}));  // alpha as grey
    EXPECT_EQ(At(145, 105), (std::vector<int>{128, 128, 128}));
    EXPECT_EQ(At(145, 115), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(At(165, 105), (std::vector<int>{255, 0, 0}));  // plain icon
    const std::vector<int> pale = At(195, 105);             // disabled: greyed
    EXPECT_EQ(pale[1], pale[2]);
    EXPECT_LT(pale[0] - pale[1], 80);
    EXPECT_EQ(At(225, 105), (std::vector<int>{255, 255, 0}));  // covered glyph texel
    EXPECT_EQ(At(235, 105), (std::vector<int>{64, 64, 64}));   // empty one
}

TEST_F(GLShippedShaders, GradientSegmentsShadeByDistance) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        int h = Use("RadialGradientUI", VF_Pos, variant == 0 ? "#define HORIZONTAL" : "");
        // Variant 0: horizontal segment (300, 100)-(340, 100); variant 1:
        // vertical segment (100, 300)-(100, 340). Radius 10, the last 5
        // pixels fade from white to black.
        const float fx = variant == 0 ? 300.0f : 100.0f, fy = variant == 0 ? 100.0f : 300.0f;
        const float tx = variant == 0 ? 340.0f : 100.0f, ty = variant == 0 ? 100.0f : 340.0f;
        Constant2(h, "c_SegFrom", fx, fy);
        Constant2(h, "c_SegTo", tx, ty);
        Constant4(h, "c_CenterColor", 1, 1, 1, 1);
        Constant4(h, "c_BoundColor", 0, 0, 0, 1);
        Constant(h, "c_SegRadius", 10);
        Constant(h, "c_GradRadius", 5);
        Constant(h, "c_Power", 1);
        for (const char* name : {"c_CaveFrom", "c_CaveTo", "c_FlatFrom", "c_FlatTo", "c_HalfFlat"})
            Constant(h, name, 0);
        Constant(h, "c_FlatTo", 1);
        Quad(Pos{fx - 20, fy - 20, 0}, Pos{tx + 20, fy - 20, 0}, Pos{tx + 20, ty + 20, 0}, Pos{fx - 20, ty + 20, 0});
    }
    Read();
    // Centre line white, 7 pixels off part-way, 20 off untouched.
    EXPECT_EQ(At(320, 100), (std::vector<int>{255, 255, 255}));
    const int mid = At(320, 107)[0];
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 200);
    EXPECT_EQ(At(320, 120), (std::vector<int>{64, 64, 64}));
    // The round start cap darkens with the distance to the end point; the
    // flat end keeps the distance across the segment.
    const int cap = At(293, 103)[0];
    EXPECT_GT(cap, 90);
    EXPECT_LT(cap, 180);
    EXPECT_EQ(At(347, 103), (std::vector<int>{255, 255, 255}));
    // Vertical.
    EXPECT_EQ(At(100, 320), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(At(120, 320), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(103, 293)[0], cap);
    EXPECT_EQ(At(103, 347), (std::vector<int>{255, 255, 255}));
}

TEST_F(GLShippedShaders, SkinShaderTintsTheSkinByTheOverlayAndLightMod) {
    const std::vector<uint8_t> brown = {200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255, 200, 100, 50, 255};
    int skin = Texture(cImage::Rgba8, 2, 2, brown);
    int overlay = Texture(cImage::Rgba8, 2, 2, std::vector<uint8_t>(16, 255));
    int h = Use("hud2t", VF_PosColorTex2, "#define SCREEN_SPACE");
    Renderer()->SetTexture(Renderer()->GetShaderSampler(h, "s_Sampler0"), skin);
    Renderer()->SetTexture(Renderer()->GetShaderSampler(h, "s_Sampler1"), overlay);
    EXPECT_EQ(Renderer()->GetShaderSampler(h, "s_Sampler0"), 0);  // stage 0 is the skin
    Constant(h, "LightMod", 0.5f);
    const uint8_t w[4] = {255, 255, 255, 255};
    auto v = [&](float x, float y, float u, float vv) {
        PosColorTex2 p{x, y, 0, {w[0], w[1], w[2], w[3]}, u, vv, u, vv};
        return p;
    };
    Quad(v(10, 60, 0, 1), v(10, 40, 0, 0), v(30, 40, 1, 0), v(30, 60, 1, 1));
    Read();
    const std::vector<int> p = At(20, 50);
    EXPECT_NEAR(p[0], 100, 2);
    EXPECT_NEAR(p[1], 50, 2);
    EXPECT_NEAR(p[2], 25, 2);
}

// The shaders that place unit geometry by their own constants: the colour
// picker's (LT and RB, the clip-space corners of its rectangle) and the UV
// view's (RectLT, the clip position of UV (0, 0), and RectRB, the step to
// UV (1, 1)). With blending, the UV view's Opacity scales what shows.
TEST_F(GLShippedShaders, UnitSquareShadersPlaceTheirGeometryByTheirConstants) {
    const float n = float(kSize);
    int picker = Use("inrect", VF_PosColorTex2, "#define SCREEN_SPACE");
    // The picker's rectangle: 40 x 20 pixels at (20, 30) from the top left.
    Constant4(picker, "LT", 2 * 20 / n - 1, 1 - 2 * 30 / n, 1, 1);
    Constant4(picker, "RB", 2 * 60 / n - 1, 1 - 2 * 50 / n, 1, 1);
    auto unit = [](float x, float y, uint8_t r, uint8_t g, uint8_t b) {
        return PosColorTex2{x, y, 0, {r, g, b, 255}, 0, 0, 0, 0};
    };
    Quad(unit(0, 0, 255, 0, 0), unit(1, 0, 255, 0, 0), unit(1, 1, 255, 0, 0), unit(0, 1, 255, 0, 0));
    int layout = Use("uvpreview", VF_PosColor);
    // UV (0, 0) at pixel (200, 100) from the bottom left, UV (1, 1) 100
    // pixels right and 50 up.
    Constant4(layout, "RectLT", 0, 2 * 100 / n - 1, 0, 0);
    Constant4(layout, "RectRB", 2 * 100 / n, 2 * 50 / n, 0, 0);
    Constant(layout, "Opacity", 0.5f);
    cRender::SetBlendState(cRender::CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15));
    const PosColor white[4] = {{0, 0, 0, {255, 255, 255, 255}}, {1, 0, 0, {255, 255, 255, 255}},
                               {1, 1, 0, {255, 255, 255, 255}}, {0, 1, 0, {255, 255, 255, 255}}};
    Quad(white[0], white[1], white[2], white[3]);
    cRender::SetBlendState(-1);
    Read();
    // Rows counted from the bottom: the picker's rectangle spans rows
    // n - 50 to n - 30.
    EXPECT_EQ(At(21, kSize - 31), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(58, kSize - 48), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(61, kSize - 40), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(40, kSize - 52), (std::vector<int>{64, 64, 64}));
    // Half of white over the grey ground inside the layout, the ground
    // beside it.
    const std::vector<int> inside = At(250, 125);
    EXPECT_NEAR(inside[0], 160, 2);
    EXPECT_EQ(At(302, 125), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(250, 152), (std::vector<int>{64, 64, 64}));
}

// One pixel check per interface shader, drawn through the drawing primitives
// in window pixels (y up).
TEST_F(GLShippedShaders, DrawingPrimitivesPutTheirPixels) {
    const cColor red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1), black(0, 0, 0, 1);
    FillRect(cBounds2{10, 10, 30, 30}, red);                        // SolidUI
    DrawUILine2DXY(40, 50, 60, 50, green);                           // LinesPointsUI
    DrawDitherRect(cBounds2{200, 200, 204, 204}, cVec2(200, 200), red, blue);  // DitherUI
    // TexturedUI: bottom row red, green; top row blue, white.
    int t = Texture(cImage::Rgba8, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    DrawTexture(cBounds2{100, 100, 120, 120}, t, -1, false, point, false);
    // IconUI: a sheet of two 16 x 16 cells, red then green; cell 1 drawn.
    std::vector<uint8_t> sheet(32 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &sheet[size_t(y * 32 + x) * 4];
            p[0] = x < 16 ? 255 : 0, p[1] = x < 16 ? 0 : 255, p[2] = 0, p[3] = 255;
        }
    int icons = Texture(cImage::Rgba8, 32, 16, sheet);
    DrawIcon(cBounds2{160, 100, 176, 116}, icons, 1, 0, 1.0f, 16, 16);
    DrawGradientDot(cVec2(300, 300), 10, 5, 1, white, black);      // RadialGradientUI
    // Font: one glyph "A" covering a fully covered page.
    FontEntry entry;
    entry.name = "GLTestFont";
    entry.data.ascent = entry.data.lineHeight = 8;
    FontGlyph a;
    a.code = 'A';
    a.uLeft = 0, a.vBottom = 0, a.uRight = 1, a.vTop = 1;
    a.width = a.height = a.xAdvance = 8;
    entry.data.glyphs.Add(a);
    entry.texture = Texture(cImage::R8, 2, 2, {255, 255, 255, 255});
    const int font = GetFontRegistry().Add(entry);
    cBounds2 box;
    const cColor yellow(1, 1, 0, 1);
    RenderText(&box, font, "A", 250, 200, 0, &yellow);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Read();
    EXPECT_EQ(At(20, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(30, 30), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(45, 50), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(200, 200), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(201, 200), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(105, 105), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(115, 105), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(105, 115), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(At(168, 108), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(300, 300), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(At(320, 300), (std::vector<int>{64, 64, 64}));
    EXPECT_EQ(At(254, 196), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(At(254, 203), (std::vector<int>{64, 64, 64}));
}

}  // namespace
