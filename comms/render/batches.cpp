/*
 * Collects lines and triangles as vertices in four lists and hands each list to the renderer when
 * it is flushed. The queue functions with simpler arguments fill in zero coordinates or repeated
 * colours and pass on to a fuller one, which writes the vertices. Screen triangles and world lines
 * flush themselves past a limit, while the other two lists wait for Flush. The lists, the override
 * flag and the scene matrix share one static object; shaders, samplers and the default texture sit
 * in a per-renderer cache filled on first use. Thin wrappers over cRender, a message box and a
 * red/blue swap complete the facade.
 */
#include "comms/render/batches.h"

#include <cmath>
#include <cstring>

#include "comms/core/winmain.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/render_hooks.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "platform/win32/dialogs.h"

namespace comms {
namespace RenderSystem {

namespace {

// The texture of the textured triangle batches (white: a triangle keeps its
// vertex colours). The image codecs are chosen by extension, so the name
// carries one.
constexpr const char* kFlushTexture = "Levels/Uv/Uv_d.dds";

struct Globals {
    cList<ColoredVertex> lines2D, lines3D;
    cList<BatchVertex> screenTriangles, worldTriangles;
    bool overridden = false;
    cMat4 sceneParams = cMat4::Identity;
};
Globals& G() {
    static Globals g;
    return g;
}

// What the batches keep of the current renderer, each made on first use.
struct Handles {
    // Set before the loads are tried, so a shader or texture that fails to load is not asked for
    // again at every flush.
    bool resourcesMade = false;
    int linesShader = -1, coloredShader = -1, screenShader = -1, screenSampler = -1;
    int worldShader = -1, worldSampler = -1, flushSampler = -1, flushTexture = -1;
    int depthState = -1;
    bool depthStateMade = false;
    int samplers[7] = {-1, -1, -1, -1, -1, -1, -1};
    int textureSampler = -1, clampedTextureSampler = -1;
    int adapterIsRadeon = -1;  // -1 not asked yet
};
cRender::RendererCached<Handles>& HandleCache() {
    static cRender::RendererCached<Handles> h;
    return h;
}
Handles& H() { return HandleCache().Current(); }

// Splits by shifts, so the byte order does not depend on the machine: 0x80FF4020 is stored as FF,
// 40, 20, 80.
void StoreColor(uint8_t* dst, uint32_t argb) {
    dst[0] = uint8_t(argb >> 16);
    dst[1] = uint8_t(argb >> 8);
    dst[2] = uint8_t(argb);
    dst[3] = uint8_t(argb >> 24);
}

// Height of the current camera's viewport; 0 before a camera exists.
float ViewportHeight() {
    cViewer* cam = cRender::GetCurrentCamera();
    return cam ? cam->params.viewport[3] - cam->params.viewport[1] : 0.0f;
}

BatchVertex MakeBatch(const cVec3& p, uint32_t c, float u0, float v0, float u1, float v1) {
    BatchVertex v;
    v.x = p.x, v.y = p.y, v.z = p.z;
    StoreColor(v.color, c);
    v.u0 = u0, v.v0 = v0, v.u1 = u1, v.v1 = v1;
    return v;
}

ColoredVertex MakeColored(float x, float y, float z, uint32_t c) {
    ColoredVertex v;
    v.x = x, v.y = y, v.z = z;
    StoreColor(v.color, c);
    return v;
}

// Room for n more vertices at the end of the batch, written in place.
template <class V>
V* Extend(cList<V>& batch, int n) {
    // The pointer is taken after this call because growing may move the items. For the same reason
    // it must not be kept across another Extend on the same batch.
    batch.GrowIfNeeded(batch.count + n);
    V* out = batch.items + batch.count;
    // The new vertices count as queued from here on, before they hold values, so the caller has to
    // fill all n of them before anything can flush.
    batch.count += n;
    return out;
}

// With a viewport 600 high, y = 10 from the top becomes 590 from the bottom. Without a camera h is
// 0 and y merely changes sign.
cVec3 FlipY(const cVec3& p, float h) { return {p.x, h - p.y, p.z}; }

void AfterScreenTriangles() {
    // The limit counts vertices, not triangles: 50 quads make 300 and stay queued, the 51st makes
    // 306 and draws them all. Only this batch is flushed, so screen lines queued earlier can end
    // up drawn after these triangles.
    if (G().screenTriangles.count > kScreenTriangleFlushAbove) Flush(true, false, false, false);
}

// Coordinates for shapes that have only a colour: each vertex reads the same texture point, so the
// texture adds no pattern.
const float kZeroRect[4] = {0, 0, 0, 0};
const float kZeroUV[6] = {0, 0, 0, 0, 0, 0};

// p0, p2, p3, p0, p3, p1 with the corner coordinates given per corner.
void AppendQuad(cList<BatchVertex>& batch, const cVec3 p[4], const uint32_t c[4], const float uv[4][4]) {
    // Both triangles share the diagonal from corner 0 to corner 3 and wind the same way, so
    // culling treats the halves of a flat quad alike. Corners must come in the order RectCorners
    // gives, not around the outline.
    static const int kOrder[6] = {0, 2, 3, 0, 3, 1};
    BatchVertex* v = Extend(batch, 6);
    for (int i : kOrder) *v++ = MakeBatch(p[i], c[i], uv[i][0], uv[i][1], uv[i][2], uv[i][3]);
}

// Each rectangle is u0, v0, u1, v1. Corners 0 and 1 take the first v, so {0, 0, 1, 1} gives corner
// 0 (0, 0) and corner 3 (1, 1).
void ScreenQuadCoords(const float a[4], const float b[4], float uv[4][4]) {
    const float table[4][4] = {{a[0], a[1], b[0], b[1]},
                               {a[2], a[1], b[2], b[1]},
                               {a[0], a[3], b[0], b[3]},
                               {a[2], a[3], b[2], b[3]}};
    // The size comes from the table because uv is a pointer here, and its own sizeof would be that
    // of a pointer.
    std::memcpy(uv, table, sizeof table);
}

// The same as ScreenQuadCoords with v exchanged: corners 0 and 1 take the second v, so {0, 0, 1,
// 1} gives corner 0 (0, 1) and corner 3 (1, 0).
void WorldQuadCoords(const float a[4], const float b[4], float uv[4][4]) {
    const float table[4][4] = {{a[0], a[3], b[0], b[3]},
                               {a[2], a[3], b[2], b[3]},
                               {a[0], a[1], b[0], b[1]},
                               {a[2], a[1], b[2], b[1]}};
    std::memcpy(uv, table, sizeof table);
}

// Corners run left to right, then on to the next row: (x0, y0), (x1, y0), (x0, y1), (x1, y1).
void RectCorners(const float rect[4], float z, cVec3 p[4]) {
    p[0] = {rect[0], rect[1], z}, p[1] = {rect[2], rect[1], z};
    p[2] = {rect[0], rect[3], z}, p[3] = {rect[2], rect[3], z};
}

// The arguments matter only while the slot is negative; later calls return what it holds. Each
// filter and wrap pair therefore needs a slot of its own. A negative result from the creation is
// tried again next time.
int MakeSampler(int& slot, int filter, int wrap) {
    if (slot < 0) slot = cRender::CreateSamplerState(filter, wrap, wrap, wrap);
    return slot;
}

bool IsRadeon() {
    Handles& h = H();
    if (h.adapterIsRadeon < 0) {
        // The search is case-sensitive, and a missing name counts as no. Either answer is kept in
        // the handles, so the name is looked up once.
        const cStr* name = cRender::GetAdapterName();
        h.adapterIsRadeon = name && std::strstr(name->c_str(), "RADEON") ? 1 : 0;
    }
    return h.adapterIsRadeon == 1;
}

}  // namespace

cList<ColoredVertex>& ScreenLines() { return G().lines2D; }
cList<ColoredVertex>& WorldLines() { return G().lines3D; }
cList<BatchVertex>& ScreenTriangles() { return G().screenTriangles; }
cList<BatchVertex>& WorldTriangles() { return G().worldTriangles; }

// ---- world triangles ----
void QueueWorldTriangle(const cVec3& p0, const cVec3& p1, const cVec3& p2, const float a[6], const float b[6],
                        uint32_t c0, uint32_t c1, uint32_t c2) {
    // World triangles have no limit of their own and pile up until a Flush that names them.
    BatchVertex* v = Extend(G().worldTriangles, 3);
    v[0] = MakeBatch(p0, c0, a[0], a[1], b[0], b[1]);
    v[1] = MakeBatch(p1, c1, a[2], a[3], b[2], b[3]);
    v[2] = MakeBatch(p2, c2, a[4], a[5], b[4], b[5]);
}
void QueueWorldTriangleUV(const cVec3& p0, const cVec3& p1, const cVec3& p2, const float a[6], uint32_t c0,
                          uint32_t c1, uint32_t c2) {
    QueueWorldTriangle(p0, p1, p2, a, kZeroUV, c0, c1, c2);
}
void QueueWorldTriangleColor(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c) {
    QueueWorldTriangle(p0, p1, p2, kZeroUV, kZeroUV, c, c, c);
}
void QueueWorldTriangleColors(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c0, uint32_t c1,
                              uint32_t c2) {
    QueueWorldTriangle(p0, p1, p2, kZeroUV, kZeroUV, c0, c1, c2);
}
void QueueWorldQuad(const cVec3 p[4], const float a[4], const float b[4], const uint32_t c[4]) {
    float uv[4][4];
    WorldQuadCoords(a, b, uv);
    AppendQuad(G().worldTriangles, p, c, uv);
}
void QueueWorldQuadColor(const cVec3 p[4], uint32_t c) {
    const uint32_t cs[4] = {c, c, c, c};
    QueueWorldQuad(p, kZeroRect, kZeroRect, cs);
}
void QueueWorldQuadUV(const cVec3 p[4], const float r[4], uint32_t c) {
    const uint32_t cs[4] = {c, c, c, c};
    QueueWorldQuad(p, r, r, cs);
}
void QueueWorldQuadColors(const cVec3 p[4], const uint32_t c[4]) { QueueWorldQuad(p, kZeroRect, kZeroRect, c); }

// ---- screen triangles ----
void QueueScreenTriangle(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c0, uint32_t c1, uint32_t c2,
                         const float a[6], const float b[6]) {
    // The height is read when the triangle is queued, not when it is drawn, so a later camera
    // change does not move vertices already in the batch.
    float h = ViewportHeight();
    BatchVertex* v = Extend(G().screenTriangles, 3);
    v[0] = MakeBatch(FlipY(p0, h), c0, a[0], a[1], b[0], b[1]);
    v[1] = MakeBatch(FlipY(p1, h), c1, a[2], a[3], b[2], b[3]);
    v[2] = MakeBatch(FlipY(p2, h), c2, a[4], a[5], b[4], b[5]);
    AfterScreenTriangles();
}
void QueueScreenTriangleColors(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c0, uint32_t c1,
                               uint32_t c2) {
    QueueScreenTriangle(p0, p1, p2, c0, c1, c2, kZeroUV, kZeroUV);
}
void QueueScreenQuad(const cVec3 p[4], const uint32_t c[4], const float a[4], const float b[4]) {
    float h = ViewportHeight();
    cVec3 f[4];
    for (int i = 0; i < 4; ++i) f[i] = FlipY(p[i], h);
    float uv[4][4];
    ScreenQuadCoords(a, b, uv);
    AppendQuad(G().screenTriangles, f, c, uv);
    AfterScreenTriangles();
}
void QueueScreenQuadUV(const cVec3 p[4], const uint32_t c[4], const float r[4]) { QueueScreenQuad(p, c, r, r); }
void QueueScreenRect(const float rect[4], float z, const uint32_t c[4]) {
    QueueScreenRectUV(rect, kZeroRect, z, c);
}
void QueueScreenRectColor(const float rect[4], float z, uint32_t c) {
    const uint32_t cs[4] = {c, c, c, c};
    QueueScreenRect(rect, z, cs);
}
void QueueScreenRectUV(const float rect[4], const float r[4], float z, const uint32_t c[4]) {
    cVec3 p[4];
    RectCorners(rect, z, p);
    QueueScreenQuad(p, c, r, r);
}
void QueueScreenRectUVColor(const float rect[4], const float r[4], float z, uint32_t c) {
    const uint32_t cs[4] = {c, c, c, c};
    QueueScreenRectUV(rect, r, z, cs);
}
void QueueScreenPointSquare(float x, float y, float s, uint32_t c) {
    // Rounding up puts the left and top edges on whole pixels while the side stays s: x = 10 with
    // s = 5 starts at 7.5, becomes 8 and ends at 13.
    float x0 = std::ceil(x - 0.5f * s), y0 = std::ceil(y - 0.5f * s);
    const float rect[4] = {x0, y0, x0 + s, y0 + s};
    QueueScreenRectColor(rect, 0, c);
}

// ---- lines ----
void QueueWorldLine(const cVec3& p0, const cVec3& p1, uint32_t c0, uint32_t c1) {
    cList<ColoredVertex>& l = G().lines3D;
    ColoredVertex* v = Extend(l, 2);
    v[0] = MakeColored(p0.x, p0.y, p0.z, c0);
    v[1] = MakeColored(p1.x, p1.y, p1.z, c1);
    // Two vertices per line: 10,000 lines reach the limit exactly and stay queued, the next one
    // draws them all.
    if (l.count > kWorldLineFlushAbove) Flush(false, false, false, true);
}
void QueueWorldLineColor(const cVec3& p0, const cVec3& p1, uint32_t c) { QueueWorldLine(p0, p1, c, c); }
void QueueScreenLine(float x0, float y0, float x1, float y1, float z, uint32_t c0, uint32_t c1) {
    float h = ViewportHeight();
    cList<ColoredVertex>& l = G().lines2D;
    l.Add(MakeColored(x0, h - y0, z, c0));
    l.Add(MakeColored(x1, h - y1, z, c1));
}
void QueueScreenLineColor(float x0, float y0, float x1, float y1, float z, uint32_t c) {
    QueueScreenLine(x0, y0, x1, y1, z, c, c);
}
void QueueScreenRectFrame(const float rect[4], float z, uint32_t c) {
    float h = ViewportHeight();
    // The frame is kept inside the rectangle. For {10, 20, 30, 40} in a viewport 100 high, top is
    // 80 and bottom 60, and the lines run along x = 10 and 29 and y = 60 and 79.
    float x0 = rect[0], x1 = rect[2], top = h - rect[1], bottom = h - rect[3];
    float rightEnd = top;
    // The right edge normally ends at top, one past the top line's y; this combination of renderer
    // and adapter ends it on that line. The adapter is asked about only for renderer kind 2.
    if (cRender::GetRendererKind() == 2 && IsRadeon()) rightEnd = top - 1;
    const float seg[4][4] = {{x0, bottom, x0, top - 1},
                             {x0 + 1, bottom, x1 - 1, bottom},
                             {x1 - 1, bottom, x1 - 1, rightEnd},
                             {x0, top - 1, x1 - 1, top - 1}};
    cList<ColoredVertex>& l = G().lines2D;
    for (const auto& s : seg) {
        l.Add(MakeColored(s[0], s[1], z, c));
        l.Add(MakeColored(s[2], s[3], z, c));
    }
}

// ---- flushing ----
int GetWorldShader(const char* name) { return LoadShader(name, VF_PosColorTex2, "#define WORLD_SPACE"); }
int GetScreenShader(const char* name) {
    int s = LoadShader(name, VF_PosColorTex2, "#define SCREEN_SPACE");
    // Screen shaders that fail to load fall back to this one; GetWorldShader has no fallback and
    // passes on what LoadShader returned.
    if (s == -1) s = cRender::GetShader("hud_smooth", VF_PosColorTex2, "#define SCREEN_SPACE");
    return s;
}

namespace {
void MakeFlushResources() {
    Handles& h = H();
    if (h.resourcesMade) return;
    h.resourcesMade = true;
    h.linesShader = LoadShader("LinesPointsUI", VF_PosColor, "");
    h.coloredShader = LoadShader("Colored", VF_PosColor, "");
    h.screenShader = LoadShader("RenderSystem", VF_PosColorTex2, "#define SCREEN_SPACE");
    h.screenSampler = cRender::GetShaderSampler(h.screenShader, "s_Sampler0");
    h.worldShader = LoadShader("RenderSystem", VF_PosColorTex2, "#define WORLD_SPACE");
    h.worldSampler = cRender::GetShaderSampler(h.worldShader, "s_Sampler0");
    h.flushSampler = cRender::CreateSamplerState(5, 0, 0, 0);
    h.flushTexture = LoadTextureWithSampler(kFlushTexture, h.flushSampler);
}

template <class V>
void DrawBatch(cList<V>& batch, int primitive, int shader, int sampler, bool textured) {
    // An empty batch leaves the current shader and texture untouched.
    if (batch.count == 0) return;
    Globals& g = G();
    // Under an override neither the shader nor the default texture is set, so whatever the caller
    // has bound is used for the draw.
    if (!g.overridden) {
        cRender::SetShader(shader);
        if (textured) SetTexture(sampler, H().flushTexture);
    }
    cRender::DrawVertices(primitive, batch.items, batch.count);
    // Only the count is reset; the storage stays for the next vertices.
    batch.count = 0;
}
}  // namespace

void Flush(bool screenTriangles, bool worldTriangles, bool lines2D, bool lines3D) {
    MakeFlushResources();
    Globals& g = G();
    // Fetched after MakeFlushResources, which fills these handles.
    Handles& h = H();
    if (screenTriangles) DrawBatch(g.screenTriangles, PrimTriangles, h.screenShader, h.screenSampler, true);
    if (worldTriangles) DrawBatch(g.worldTriangles, PrimTriangles, h.worldShader, h.worldSampler, true);
    if (lines2D) DrawBatch(g.lines2D, PrimLines, h.linesShader, -1, false);
    if (lines3D) DrawBatch(g.lines3D, PrimLines, h.coloredShader, -1, false);
}
void FlushAll() { Flush(true, true, true, true); }

// Nothing is flushed here, so vertices already queued are drawn with the override too, unless the
// caller flushes first. It also applies to flushes set off by a full batch. A shader of -1 leaves
// any earlier override in force.
void SetShaderOverride(int shader) {
    if (shader == -1) return;
    cRender::SetShader(shader);
    G().overridden = true;
}
// Vertices meant for the override must be flushed before this. The bound shader stays until the
// next non-empty batch sets its own.
void ResetShaderOverride() { G().overridden = false; }

// ---- state conveniences ----
void SetDepthTest(bool on) {
    Handles& h = H();
    // A separate flag, not the handle's sign, marks the attempt, so a failed creation is not
    // repeated.
    if (!h.depthStateMade) {
        h.depthState = cRender::CreateDepthState(true, true, 3);
        h.depthStateMade = true;
    }
    cRender::SetDepthState(on ? h.depthState : -1);
}
void SetTexture(int sampler, int texture) { cRender::SetTextureWithSampler(sampler, texture, -1); }
void SetShader(int shader) { cRender::SetShader(shader); }
int GetShaderConstant(int shader, const char* name) {
    return shader == -1 ? -1 : cRender::GetShaderConstant(shader, name);
}
void SetShaderMatrix(int shader, int constant, const cMat4& m) {
    // The shader number only decides whether the call is made; it is not passed on. The vector and
    // float setters work the same way.
    if (shader != -1) cRender::SetConstantMatrix(constant, &m);
}
void SetShaderVector4(ShaderVector4 value) {
    if (value.shader != -1) cRender::SetConstantFloat4(value.constant, &value.v.x);
}
void SetShaderVector3(ShaderVector3 value) {
    if (value.shader != -1) cRender::SetConstantFloat3(value.constant, &value.v);
}
int SetShaderFloat(int shader, int constant, float v) {
    if (shader == -1) return 0;
    cRender::SetConstantFloat(constant, v);
    // Tells that the value was handed on, not that the renderer accepted it.
    return 1;
}
int GetTextureWidth(int texture) { return cRender::GetTextureWidth(texture); }
int GetTextureHeight(int texture) { return cRender::GetTextureHeight(texture); }
void DeleteTexture(int texture) { cRender::DeleteTexture(texture); }
int CreateTexture(const cImage& image) {
    return cRender::CreateTextureFromImageWithSampler(&image, MakeSampler(H().textureSampler, 2, 0));
}
int CreateTextureClamped(const cImage& image) {
    return cRender::CreateTextureFromImageWithSampler(&image, MakeSampler(H().clampedTextureSampler, 2, 1));
}
void ClearColorBuffer() {
    cColor black(0, 0, 0, 0);
    cRender::ClearBuffers(true, false, &black, 1.0f);
}
// A fixed 256 MiB; the adapter is not asked.
int GetVideoMemorySize() { return 268435456; }
cViewer* GetCamera() { return cRender::GetCurrentCamera(); }
cViewer* GetActiveCamera() { return cRender::GetCurrentCamera(); }
void SetSceneParams(cMat4 m) { G().sceneParams = m; }
// Points at the stored matrix itself, so writes through it and later SetSceneParams calls are seen
// by both sides.
cMat4* GetSceneParams() { return &G().sceneParams; }
void* GetMainWindow() { return comms::GetMainWindow(); }
void SetupVPTM() {
    if (cViewer* cam = cRender::GetCurrentCamera()) G().sceneParams = cam->viewProjection;
}
cBounds2 GetTextureRect(int texture) {
    return {0, 0, float(cRender::GetTextureWidth(texture)), float(cRender::GetTextureHeight(texture))};
}

// The index picks the slot that remembers this filter and wrap pair, so no two of these functions
// may share one.
int GetSamplerTrilinearClamp() { return MakeSampler(H().samplers[0], 3, 1); }
int GetSamplerLinearClamp() { return MakeSampler(H().samplers[1], 1, 1); }
int GetSamplerTrilinearWrap() { return MakeSampler(H().samplers[2], 3, 0); }
int GetSamplerLinearWrap() { return MakeSampler(H().samplers[3], 1, 0); }
int GetSamplerNearestWrap() { return MakeSampler(H().samplers[4], 0, 0); }
int GetSamplerBilinearClamp() { return MakeSampler(H().samplers[5], 2, 1); }
int GetSamplerBilinearWrap() { return MakeSampler(H().samplers[6], 2, 0); }

void ResetForNewRenderer() {
    // Queued vertices are dropped undrawn, the override ends and the scene matrix returns to
    // identity. Assigning into the static object keeps references from ScreenLines and its
    // siblings valid.
    G() = Globals();
    HandleCache() = cRender::RendererCached<Handles>();
}

}  // namespace RenderSystem

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
    win32::MessageBoxRequest r;
    r.caption = caption ? caption : "";
    r.text = text ? text : "";
    // Type 0x34 splits into icon 0x30, giving kind 1, and buttons 4, giving Yes and No with 7 as
    // the closed value. Icon 0x40 and unknown icons give kind 0.
    unsigned icon = type & 0xF0;
    r.kind = icon == 0x10 ? 2 : (icon == 0x30 ? 1 : 0);
    int closed = 1;
    switch (type & 0xF) {
        case 1: r.buttons = {{1, "OK"}, {2, "Cancel"}}, closed = 2; break;
        case 3: r.buttons = {{6, "&Yes"}, {7, "&No"}, {2, "Cancel"}}, closed = 2; break;
        case 4: r.buttons = {{6, "&Yes"}, {7, "&No"}}, closed = 7; break;
        // Button sets not listed above, such as retry and cancel, show a lone OK.
        default: r.buttons = {{1, "OK"}}; break;
    }
    int answer = win32::ShowMessageBox(r, closed);
    // Negative answers become 0, the value Win32's MessageBox gives on failure.
    return answer < 0 ? 0 : answer;
}

// The count is in pixels, so the buffer must hold 4 * count bytes. Bytes 1 and 3 stay, and a
// second call restores the original.
int SwapRedBluePixels(uint8_t* pixels, int count) {
    if (!pixels) return 0;
    for (int i = 0; i < count; ++i) std::swap(pixels[4 * i], pixels[4 * i + 2]);
    return count;
}

int SwapRedBlue(cImage& image) {
    // Only 4-byte texels have their red and blue at bytes 0 and 2; other
    // layouts (RGB8 from a screen read) would be overrun.
    if (cImage::GetBytesPerTexel(image.format) != 4) return 0;
    // Covers width * height texels from the start of data; anything stored after them keeps its
    // order.
    return SwapRedBluePixels(image.data, image.width * image.height);
}

int GetScrollerWidth() { return 16; }

}  // namespace comms
