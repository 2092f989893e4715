// Immediate 2D drawing of the user interface, one draw from memory per call.

#include "comms/render/ui_draw.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "comms/core/list.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/values.h"

namespace comms {

namespace {

#pragma pack(push, 1)
// The three packed vertex layouts match the formats named with their shaders: ColorVertex goes
// with VF_PosColor, TexVertex with VF_PosTex and PosVertex with VF_Pos. A changed field here needs
// a matching vertex format, since the draws pass raw memory.
struct ColorVertex {
    float x, y, z;
    uint32_t colour;
};
struct TexVertex {
    float x, y, z, u, v;
};
struct PosVertex {
    float x, y, z;
};
#pragma pack(pop)
static_assert(sizeof(ColorVertex) == 16 && sizeof(TexVertex) == 20 && sizeof(PosVertex) == 12);

// A shader obtained on first use under each renderer.
struct LazyShader {
    cRender::RendererCached<int> handle;
    int Get(const char* name, int format, const char* defines) {
        return handle.Get([&] { return cRender::GetShader(name, format, defines); });
    }
};

void DepthOffCullNone() {
    cRender::SetDepthState(-1);
    cRender::SetCullMode(0);
}

// One coloured quad of `r`, corners top-left, bottom-left, bottom-right,
// top-right with the colours in that order.
void AddColourQuad(cList<ColorVertex>& vertices, cList<uint32_t>& indices, const cBounds2& r, uint32_t cA,
                   uint32_t cB, uint32_t cC, uint32_t cD) {
    // The base index is read before the four vertices go in, so a second quad starts at 4 and uses
    // 4, 5, 6 and 4, 6, 7. The y axis points up: y1 is the top edge.
    const uint32_t n = uint32_t(vertices.count);
    const uint32_t q[6] = {n, n + 1, n + 2, n, n + 2, n + 3};
    indices.AddArray(q, 6);
    vertices.Add({r.x0, r.y1, 0, cA});
    vertices.Add({r.x0, r.y0, 0, cB});
    vertices.Add({r.x1, r.y0, 0, cC});
    vertices.Add({r.x1, r.y1, 0, cD});
}

// Draws gathered coloured quads with the solid UI shader, without depth test
// or culling; nothing when there are none.
void DrawColourQuads(LazyShader& shader, const cList<ColorVertex>& vertices, const cList<uint32_t>& indices) {
    DepthOffCullNone();
    cRender::SetShader(shader.Get("SolidUI", VF_PosColor, ""));
    cRender::DrawIndexed(PrimTriangles, vertices.items, vertices.count, indices.items, indices.count, 4);
}

cColor LerpColour(const cColor& a, const cColor& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

void SetColour4(int constant, const cColor& c) {
    const float v[4] = {c.r, c.g, c.b, c.a};
    cRender::SetConstantFloat4(constant, v);
}

}  // namespace

uint32_t PackVertexColor(const cColor& c) { return ToPacked(c); }

// Ordinary alpha blending: a source alpha of 0.25 mixes a quarter of the new colour with three
// quarters of what is there. The state is created once under each renderer, so an index made under
// one isn't carried over to another.
int GetUIBlendState() {
    static cRender::RendererCached<int> state;
    return state.Get([] { return cRender::CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15); });
}

int GetUISamplerState() {
    static cRender::RendererCached<int> state;
    return state.Get([] { return cRender::CreateSamplerState(1, 1, 1, 1); });
}

// Gathers the rectangles into one draw and skips empty ones; a null array counts as no rectangles.
// The blend state is left as the caller set it, unlike in FillGradientRects, so a translucent
// colour blends only if blending is already on.
void FillRects(const cBounds2* rects, int count, const cColor& colour) {
    static LazyShader shader;
    static cList<ColorVertex> vertices;
    static cList<uint32_t> indices;
    vertices.Reset();
    indices.Reset();
    if (!rects) count = 0;
    const uint32_t c = PackVertexColor(colour);
    for (int i = 0; i < count; ++i) {
        const cBounds2& r = rects[i];
        if (r.IsEmpty()) continue;
        AddColourQuad(vertices, indices, r, c, c, c, c);
    }
    if (indices.count == 0) return;
    DrawColourQuads(shader, vertices, indices);
}

void FillRect(const cBounds2& rect, const cColor& colour) { FillRects(&rect, 1, colour); }

// `type` gives the direction from `first` to `second`: 0 left to right, 1 top to bottom, 2
// top-left to bottom-right, 3 bottom-left to top-right. Any other type draws nothing. The
// rectangles share one draw, with the gradient starting afresh in each.
void FillGradientRects(const cBounds2* rects, int count, const cColor& first, const cColor& second, int type) {
    static LazyShader shader;
    static cList<ColorVertex> vertices;
    static cList<uint32_t> indices;
    vertices.Reset();
    indices.Reset();
    if (!rects || type < 0 || type > 3) count = 0;
    const uint32_t c1 = PackVertexColor(first), c2 = PackVertexColor(second);
    for (int i = 0; i < count; ++i) {
        const cBounds2& r = rects[i];
        const cVec2 A(r.x0, r.y1), B(r.x0, r.y0), C(r.x1, r.y0), D(r.x1, r.y1);
        uint32_t cA, cB, cC, cD;
        switch (type) {
            case 0: cA = cB = c1, cC = cD = c2; break;
            case 1: cA = cD = c1, cB = cC = c2; break;
            default: {
                // The first colour's corner S, the second's E; the other two
                // corners take the colour of their place along S-E.
                const bool t2 = type == 2;
                const cVec2 S = t2 ? A : B, E = t2 ? C : D;
                const cVec2 near = t2 ? B : A, far = t2 ? D : C;
                const cVec2 se(E.x - S.x, E.y - S.y);
                const float L = std::sqrt(se.x * se.x + se.y * se.y);
                uint32_t cNear = c1, cFar = c2;
                // Below this length the division would be by almost zero, so the two remaining
                // corners keep the plain end colours.
                if (L > 0.001f) {
                    const cVec2 u(se.x / L, se.y / L);
                    // Projects the corner onto the diagonal and takes its share of the length. For
                    // type 2 on a rectangle 30 wide and 40 high, L is 50 and the bottom-left
                    // corner projects to 32, so tn = 0.64. The far corner is measured back from E,
                    // also 0.64, which is why its blend runs from `second` to `first`.
                    const float tn = std::fabs((near.x - S.x) * u.x + (near.y - S.y) * u.y) / L;
                    const float tf = std::fabs((far.x - E.x) * u.x + (far.y - E.y) * u.y) / L;
                    cNear = PackVertexColor(LerpColour(first, second, tn));
                    cFar = PackVertexColor(LerpColour(second, first, tf));
                }
                if (t2) cA = c1, cB = cNear, cC = c2, cD = cFar;
                else cA = cNear, cB = c1, cC = cFar, cD = c2;
                break;
            }
        }
        AddColourQuad(vertices, indices, r, cA, cB, cC, cD);
    }
    if (indices.count == 0) return;
    cRender::SetBlendState(GetUIBlendState());
    DrawColourQuads(shader, vertices, indices);
}

void FillGradientRect(const cBounds2& rect, const cColor& first, const cColor& second, int type) {
    FillGradientRects(&rect, 1, first, second, type);
}

// Draws an X as two crossing bars, scaled to the rectangle. On a 165 by 165 rectangle the margin
// is 20 and each bar's end is cut 7 along both edges of its corner.
void DrawCrossMark(const cBounds2& r, const cColor& colour) {
    static LazyShader shader;
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    float mx = w * 20 / 165, my = h * 20 / 165;
    const float bx = w * 7 / 165, by = h * 7 / 165;
    // The longer side gets half the difference as extra margin, which pulls the mark in towards
    // the middle: at 200 by 100, mx is 24.2 + 50 = 74.2 while my stays 12.1.
    if (h < w) mx += (w - h) / 2;
    if (h > w) my += (h - w) / 2;
    const cVec2 TL(r.x0 + mx, r.y1 - my), TR(r.x1 - mx, r.y1 - my), BL(r.x0 + mx, r.y0 + my),
        BR(r.x1 - mx, r.y0 + my);
    const uint32_t c = PackVertexColor(colour);
    const ColorVertex v[12] = {
        {TL.x, TL.y, 0, c}, {TL.x, TL.y - by, 0, c}, {BR.x - bx, BR.y, 0, c},
        {BR.x, BR.y, 0, c}, {BR.x, BR.y + by, 0, c}, {TL.x + bx, TL.y, 0, c},
        {BL.x, BL.y, 0, c}, {BL.x + bx, BL.y, 0, c}, {TR.x, TR.y - by, 0, c},
        {TR.x, TR.y, 0, c}, {TR.x - bx, TR.y, 0, c}, {BL.x, BL.y + by, 0, c},
    };
    // Each bar is a six-sided outline split into a fan of four triangles, the first around vertex
    // 0 and the second around vertex 6.
    static const uint32_t idx[24] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11};
    cRender::SetBlendState(GetUIBlendState());
    DepthOffCullNone();
    cRender::SetShader(shader.Get("SolidUI", VF_PosColor, ""));
    cRender::DrawIndexed(PrimTriangles, v, 12, idx, 24, 4);
}

// Picks a shader variant from the texture's shape and the two alpha options, then leaves the quad
// to DrawTexturedQuad. An `alpha` of exactly -1 keeps the texture's own alpha, and a
// `samplerState` of -1 takes the UI sampler. `alphaAsColour` makes no difference for 1D and cube
// textures, whose table entries are the same either way. The blend state is the caller's.
void DrawTexture(const cBounds2& rect, int texture, float alpha, bool alphaAsColour, int samplerState, bool rotate) {
    // Variants by kind (1D, 2D, 3D, cube), alpha overridden, alpha shown as colour.
    static const char* const kDefines[4][2][2] = {
        {{"#define SRC_1D", "#define SRC_1D"},
         {"#define SRC_1D\n#define OVERRIDE_ALPHA", "#define SRC_1D\n#define OVERRIDE_ALPHA"}},
        {{"#define SRC_2D", "#define SRC_2D\n#define ALPHA_CHANNEL_AS_COLOR"},
         {"#define SRC_2D\n#define OVERRIDE_ALPHA", "#define SRC_2D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR"}},
        {{"#define SRC_3D", "#define SRC_3D"},
         {"#define SRC_3D\n#define OVERRIDE_ALPHA", "#define SRC_3D\n#define OVERRIDE_ALPHA\n#define ALPHA_CHANNEL_AS_COLOR"}},
        {{"#define SRC_CUBE", "#define SRC_CUBE"},
         {"#define SRC_CUBE\n#define OVERRIDE_ALPHA\n", "#define SRC_CUBE\n#define OVERRIDE_ALPHA\n"}},
    };
    struct Variant {
        int shader = -1, sampler = -1, alpha = -1;
    };
    // One slot for each combination in kDefines, filled when it is first drawn under a renderer,
    // so unused variants are not requested.
    static cRender::RendererCached<Variant> variants[4][2][2];

    DepthOffCullNone();
    const int depth = cRender::GetTextureDepth(texture), height = cRender::GetTextureHeight(texture);
    int kind;
    // The shape is read from the sizes: depth 0 means a cube map and depth 2 or more a volume. A
    // 256 by 1 texture with depth 1 counts as 1D. Sizes that fit no case, such as a negative
    // depth, draw nothing.
    if (depth == 1 && height == 1) kind = 0;
    else if (depth == 1 && height > 1) kind = 1;
    else if (depth == 0) kind = 3;
    else if (depth >= 2) kind = 2;
    else return;
    if (samplerState == -1) samplerState = GetUISamplerState();
    const bool overridden = alpha != -1.0f;
    const Variant& v = variants[kind][overridden][alphaAsColour].Get([&] {
        Variant made;
        made.shader = cRender::GetShader("TexturedUI", VF_PosTex, kDefines[kind][overridden][alphaAsColour]);
        made.sampler = cRender::GetShaderSampler(made.shader, "s_Src");
        made.alpha = cRender::GetShaderConstant(made.shader, "c_Alpha");
        return made;
    });
    cRender::SetShader(v.shader);
    cRender::SetTextureWithSampler(v.sampler, texture, samplerState);
    // The constant is set only for the variants compiled with OVERRIDE_ALPHA; the others are drawn
    // without it.
    if (overridden) cRender::SetConstantFloat(v.alpha, alpha);
    // Direct3D puts the first row of a render target at the top, the opposite of OpenGL, so its
    // picture has to be turned over here.
    const bool flip = cRender::IsRenderTexture(texture) && cRender::IsDirect3DRenderer();
    DrawTexturedQuad(rect, flip, rotate);
}

// Draws with whatever shader, texture and constants are current, so the caller must set them
// first, as DrawTexture does. `flip` mirrors the picture vertically. `rotate` has an effect only
// when the engine settings report the home button on the right or the left.
void DrawTexturedQuad(const cBounds2& r, bool flip, bool rotate) {
    DepthOffCullNone();
    static const float kPlain[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const float kFlipped[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float(*uv)[2] = flip ? kFlipped : kPlain;
    int shift = 0;  // vertex i takes the coordinates of vertex i + shift
    if (rotate) {
        const hooks::EngineSettings settings = hooks::GetEngineSettings();
        if (settings.homeButtonOnTheRight) shift = 1;
        else if (settings.homeButtonOnTheLeft) shift = 3;
    }
    const float px[4] = {r.x0, r.x1, r.x1, r.x0}, py[4] = {r.y0, r.y0, r.y1, r.y1};
    TexVertex v[4];
    for (int i = 0; i < 4; ++i) {
        // Moving the coordinates one corner along turns the picture by a quarter. With shift 1 the
        // bottom-left vertex shows the picture's bottom-right corner, a clockwise turn; shift 3
        // turns it the other way. The mask wraps the index: i = 3 with shift 3 gives 6 & 3 = 2.
        const int j = (i + shift) & 3;
        v[i] = {px[i], py[i], 0, uv[j][0], uv[j][1]};
    }
    static const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    const bool wire = cRender::IsWireframe();
    // Wireframe mode would show just the quad's edges, so it is off for this one draw and put back
    // afterwards.
    if (wire) cRender::SetWireframe(false);
    cRender::DrawIndexed(PrimTriangles, v, 4, idx, 6, 4);
    cRender::SetWireframe(wire);
}

// Draws one cell of an icon sheet, with cells counted from the top-left along each row. `state` 1
// turns on the shader's c_Disabled and 2 its c_Hot; other values leave both at 0.
void DrawIcon(const cBounds2& r, int texture, int index, int state, float alpha, int cellWidth, int cellHeight) {
    // A cell of no size has no place on the sheet.
    if (cellWidth <= 0 || cellHeight <= 0) return;
    const int W = cRender::GetTextureWidth(texture), H = cRender::GetTextureHeight(texture);
    if (W <= 0 || H <= 0) return;
    const int perRow = W / cellWidth;
    // A cell wider than the sheet gives no columns, and the division by perRow below would fail.
    if (perRow <= 0) return;
    const int column = index % perRow, row = index / perRow;
    const float u0 = float(cellWidth) * float(column) / float(W), u1 = float(cellWidth) * float(column + 1) / float(W);
    // v runs upwards, so rows are subtracted from 1. On a 256 by 128 sheet with 32-pixel cells,
    // index 10 is column 2 of row 1: u goes from 0.25 to 0.375 and v from 0.75 at the top to 0.5
    // at the bottom.
    const float vTop = 1 - float(cellHeight) * float(row) / float(H);
    const float vBottom = 1 - float(cellHeight) * float(row + 1) / float(H);
    const TexVertex v[4] = {
        {r.x0, r.y1, 0, u0, vTop}, {r.x0, r.y0, 0, u0, vBottom}, {r.x1, r.y0, 0, u1, vBottom}, {r.x1, r.y1, 0, u1, vTop}};
    static const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    struct Icon {
        int shader = -1, sampler = -1, cDisabled = -1, cHot = -1, cAlpha = -1;
    };
    static cRender::RendererCached<Icon> icon;
    const Icon& h = icon.Get([] {
        Icon made;
        made.shader = cRender::GetShader("IconUI", VF_PosTex, "");
        made.sampler = cRender::GetShaderSampler(made.shader, "s_Decal");
        made.cDisabled = cRender::GetShaderConstant(made.shader, "c_Disabled");
        made.cHot = cRender::GetShaderConstant(made.shader, "c_Hot");
        made.cAlpha = cRender::GetShaderConstant(made.shader, "c_Alpha");
        return made;
    });
    cRender::SetBlendState(GetUIBlendState());
    DepthOffCullNone();
    cRender::SetShader(h.shader);
    cRender::SetTextureWithSampler(h.sampler, texture, GetUISamplerState());
    cRender::SetConstantFloat(h.cDisabled, state == 1 ? 1.0f : 0.0f);
    cRender::SetConstantFloat(h.cHot, state == 2 ? 1.0f : 0.0f);
    cRender::SetConstantFloat(h.cAlpha, alpha);
    cRender::DrawIndexed(PrimTriangles, v, 4, idx, 6, 4);
}

void DrawDitherRect(const cBounds2& r, const cVec2& origin, const cColor& colour0, const cColor& colour1) {
    if (r.IsEmpty()) return;
    struct Dither {
        int shader = -1, cOrig = -1, cColor0 = -1, cColor1 = -1;
    };
    static cRender::RendererCached<Dither> dither;
    const Dither& h = dither.Get([] {
        Dither made;
        made.shader = cRender::GetShader("DitherUI", VF_Pos, "");
        made.cOrig = cRender::GetShaderConstant(made.shader, "c_Orig");
        made.cColor0 = cRender::GetShaderConstant(made.shader, "c_Color0");
        made.cColor1 = cRender::GetShaderConstant(made.shader, "c_Color1");
        return made;
    });
    const PosVertex v[4] = {{r.x0, r.y1, 0}, {r.x0, r.y0, 0}, {r.x1, r.y0, 0}, {r.x1, r.y1, 0}};
    static const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    cRender::SetBlendState(GetUIBlendState());
    DepthOffCullNone();
    cRender::SetShader(h.shader);
    // The origin is rounded to whole pixels, so 10.4 becomes 10 and 10.5 becomes 11, and a
    // fractional position doesn't reach the shader.
    const cVec2 o(std::floor(origin.x + 0.5f), std::floor(origin.y + 0.5f));
    cRender::SetConstantFloat2(h.cOrig, &o);
    SetColour4(h.cColor0, colour0);
    SetColour4(h.cColor1, colour1);
    cRender::DrawIndexed(PrimTriangles, v, 4, idx, 6, 4);
}

namespace {
// Shared by the line, frame and dotted-frame functions, so they use one cached handle. None of
// them sets blend, depth or cull state; the caller's settings apply.
int LinesShader() {
    static LazyShader shader;
    return shader.Get("LinesPointsUI", VF_PosColor, "");
}
}  // namespace

void DrawUILine2D(const cVec2& a, const cVec2& b, const cColor& colour) {
    const uint32_t c = PackVertexColor(colour);
    const ColorVertex v[2] = {{a.x, a.y, 0, c}, {b.x, b.y, 0, c}};
    cRender::SetShader(LinesShader());
    cRender::DrawVertices(PrimLines, v, 2);
}

void DrawUILine2DXY(float x0, float y0, float x1, float y1, const cColor& colour) {
    DrawUILine2D(cVec2(x0, y0), cVec2(x1, y1), colour);
}

void DrawBoundsFrame(const cBounds2& r, const cColor& colour) {
    // Whether the adapter's name asks for the shorter right edge, decided once
    // for each renderer.
    static cRender::RendererCached<bool> isRadeon;
    const bool radeon = isRadeon.Get([] {
        // The adapter name is asked for only when a renderer exists, and a missing name counts as
        // no match.
        const cStr* name = cRender::GetRenderer() ? cRender::GetAdapterName() : nullptr;
        return name && name->text && std::strstr(name->text, "RADEON") != nullptr;
    });
    const float k = (cRender::GetRendererKind() == 1 || radeon) ? 1.0f : 0.0f;
    const uint32_t c = PackVertexColor(colour);
    // The right and top edges lie one pixel inside the bounds, as x1 and y1 are exclusive: a frame
    // from 10 to 20 has its right edge at 19. The bottom edge starts at x0 + 1 because the left
    // edge already begins in that corner. With k = 1 the right edge ends one pixel lower.
    const ColorVertex v[8] = {
        {r.x0, r.y0, 0, c},         {r.x0, r.y1 - 1, 0, c},     // left
        {r.x0 + 1, r.y0, 0, c},     {r.x1 - 1, r.y0, 0, c},     // bottom
        {r.x1 - 1, r.y0, 0, c},     {r.x1 - 1, r.y1 - k, 0, c}, // right
        {r.x0, r.y1 - 1, 0, c},     {r.x1, r.y1 - 1, 0, c},     // top
    };
    cRender::SetShader(LinesShader());
    cRender::DrawVertices(PrimLines, v, 8);
}

// Marks every second pixel around each rectangle and sends the dots of all the frames in one draw.
// Empty rectangles are skipped.
void DrawDottedFrames(const cBounds2* rects, int count, const cColor& colour) {
    static cList<ColorVertex> points;
    points.Reset();
    if (!rects) count = 0;
    const uint32_t c = PackVertexColor(colour);
    auto add = [c](float x, float y) { points.Add({x, y, 0, c}); };
    for (int i = 0; i < count; ++i) {
        const cBounds2& r = rects[i];
        if (r.IsEmpty()) continue;
        // Whole pixels only within the range a frame can hold.
        constexpr float kLimit = 16777216.0f;
        // The negated test also turns away NaN. Below 2^24 a float holds every whole number, so
        // the pixel positions convert to int and back exactly.
        if (!(std::fabs(r.x0) < kLimit && std::fabs(r.x1) < kLimit && std::fabs(r.y0) < kLimit &&
              std::fabs(r.y1) < kLimit))
            continue;
        // X1 and Y1 are the last pixels inside: edges at 10 and 20 give X0 = 10 and X1 = 19.
        const int X0 = int(std::floor(r.x0 + 0.5f)), X1 = int(std::floor(r.x1 + 0.5f)) - 1;
        const int Y0 = int(std::floor(r.y0 + 0.5f)), Y1 = int(std::floor(r.y1 + 0.5f)) - 1;
        const bool evenW = ((X1 + 1 - X0) & 1) == 0, evenH = ((Y1 + 1 - Y0) & 1) == 0;
        // The start of each side depends on whether width and height are even, so that the dots
        // keep alternating around the corners. A 4 by 4 frame at 0 gets x = 0, 2 on top, x = 1 at
        // the bottom, y = 1 on the left and y = 0, 2 on the right: 6 of its 12 border pixels, no
        // two adjacent along the border.
        int top, bottom, l0, l1, r0, r1;
        if (!evenW && !evenH) top = X0 + 1, bottom = X0 + 1, l0 = Y0 + 1, l1 = Y1 - 1, r0 = Y0 + 1, r1 = Y1 - 1;
        else if (evenW && !evenH) top = X0, bottom = X0, l0 = Y0, l1 = Y1, r0 = Y0 + 1, r1 = Y1 - 1;
        else if (!evenW && evenH) top = X0, bottom = X0 + 1, l0 = Y0 + 1, l1 = Y1 - 1, r0 = Y0 + 1, r1 = Y1;
        else top = X0, bottom = X0 + 1, l0 = Y0 + 1, l1 = Y1 - 1, r0 = Y0, r1 = Y1 - 1;
        for (int x = top; x <= X1 - 1; x += 2) add(float(x), float(Y1));
        for (int x = bottom; x <= X1 - 1; x += 2) add(float(x), float(Y0));
        for (int y = l0; y <= l1; y += 2) add(float(X0), float(y));
        for (int y = r0; y <= r1; y += 2) add(float(X1), float(y));
    }
    if (points.count == 0) return;
    cRender::SetShader(LinesShader());
    cRender::DrawVertices(PrimPoints, points.items, points.count);
}

void DrawDottedFrame(const cBounds2& rect, const cColor& colour) { DrawDottedFrames(&rect, 1, colour); }

}  // namespace comms
