/*
 * Gives the program free functions that pass their work to the one current renderer. Cull mode,
 * blend, depth and wireframe go through a cache first, so a repeated value does not reach the
 * renderer. The renderer pointer, the cache, the frame flag and a generation number live in one
 * shared record without a lock. SetRenderer has to come before nearly everything else; the delete
 * functions and GetRendererKind also work without a renderer.
 */
#include "comms/render/render.h"

#include "comms/render/render_hooks.h"
#include "comms/render/renderer_cached.h"
#include "comms/widgets/values.h"

namespace comms {

// Divisions round down, so 7 vertices make 2 separate triangles, while a strip or fan of 7 makes
// 5. Strips and fans are not limited at the low end: a triangle strip of 1 vertex gives -1.
int PrimitiveCount(int type, int n) {
    switch (type) {
        case PrimPoints: return n;
        case PrimLines: return n / 2;
        case PrimLineStrip: return n - 1;
        case PrimTriangles: return n / 3;
        case PrimTriangleStrip:
        case PrimTriangleFan: return n - 2;
        default: return 0;
    }
}

uint8_t PackColorChannel(float c) { return ChannelToByte(c); }

namespace cRender {

namespace {
struct Globals {
    Stub* renderer = nullptr;
    // Holds the values last passed on. It matches the renderer only while state changes go through
    // the functions below or the cache is reset along with the renderer's states.
    StateCache cache;
    bool inFrame = false;
    bool pow2Upload = false;
    // Starts at 1, so a remembered 0 matches no generation until the counter wraps.
    uint32_t generation = 1;
};
// Built on the first call, so it is also ready for static initialisers in other source files.
Globals& G() {
    static Globals g;
    return g;
}
Stub* R() { return G().renderer; }
}  // namespace

Stub* GetRenderer() { return G().renderer; }
// The number goes up only when the pointer changes; setting the same renderer again leaves it
// alone. The previous renderer is not deleted and the state cache is not reset here.
void SetRenderer(Stub* renderer) {
    if (G().renderer != renderer) ++G().generation;
    G().renderer = renderer;
}
uint32_t RendererGeneration() { return G().generation; }
// Raises the number while the renderer stays the same, which SetRenderer would not do.
void NewRendererGeneration() { ++G().generation; }
StateCache& GetStateCache() { return G().cache; }
bool IsInFrame() { return G().inFrame; }
// Changes the flag alone; the renderer is not told.
void SetInFrame(bool inFrame) { G().inFrame = inFrame; }

// Frames do not nest: a second call is ignored and a single EndFrame closes the frame. The flag is
// set after the renderer's own BeginFrame, so during that call IsInFrame still says false.
void BeginFrame() {
    if (G().inFrame) return;
    R()->BeginFrame();
    G().inFrame = true;
}
// Does nothing outside a frame. The flag stays set until the renderer's EndFrame has returned.
void EndFrame() {
    if (!G().inFrame) return;
    R()->EndFrame();
    G().inFrame = false;
}
bool WasDeviceReset() { return R()->WasDeviceReset(); }
bool ReadScreen(cImage* out) { return R()->ReadScreen(out); }
int GetMaxRenderTargets() { return R()->GetMaxRenderTargets(); }
const cStr* GetAdapterName() { return R()->GetAdapterName(); }
int GetRendererKind() { return R() ? R()->GetKind() : 0; }

void ClearBuffers(bool colour, bool depth, const cColor* c, float z) { R()->Clear(colour, depth, c, z); }
// The cache is written after the renderer call. A mode set directly on the renderer is not noticed
// here, and a later request for the cached mode would then be dropped.
void SetCullMode(int mode) {
    if (G().cache.cullMode == mode) return;
    R()->SetCullMode(mode);
    G().cache.cullMode = mode;
}
// Returns the state just asked for, not the one before, so the result cannot be used to restore
// the earlier state.
int SetBlendState(int state) {
    if (G().cache.blendState != state) {
        R()->SetBlendState(state);
        G().cache.blendState = state;
    }
    return state;
}
int CreateBlendState(int source, int destination, int operation, int writeMask) {
    return R()->CreateBlendState(source, destination, operation, writeMask);
}
// Cached and returned in the same way as the blend state.
int SetDepthState(int state) {
    if (G().cache.depthState != state) {
        R()->SetDepthState(state);
        G().cache.depthState = state;
    }
    return state;
}
int CreateDepthState(bool test, bool write, int compare) { return R()->CreateDepthState(test, write, compare); }
void SetWireframe(bool on) {
    if (G().cache.wireframe == on) return;
    R()->SetWireframe(on);
    G().cache.wireframe = on;
}
// Answers from the cache without asking the renderer.
bool IsWireframe() { return G().cache.wireframe; }

// The drawing, binding and creation functions from here on need a renderer and do not test for
// one.
void DrawIndexed(int primitive, const void* vertices, int vertexCount, const void* indices, int indexCount,
                 int indexSize) {
    R()->DrawIndexed(primitive, vertices, vertexCount, indices, indexCount, indexSize);
}
void DrawIndexedBuffers(int primitive, int firstIndex, int indexCount) {
    R()->DrawIndexedBuffers(primitive, firstIndex, indexCount);
}
void DrawVertices(int primitive, const void* vertices, int vertexCount) {
    R()->DrawVertices(primitive, vertices, vertexCount);
}
void DrawVertexBuffer(int primitive, int firstVertex, int vertexCount) {
    R()->DrawVertexBuffer(primitive, firstVertex, vertexCount);
}
void SetIndexBuffer(int buffer) { R()->SetIndexBuffer(buffer); }
void SetVertexBuffer(int buffer, int offset) { R()->SetVertexBuffer(buffer, offset); }
int CreateIndexBuffer(const void* data, int count, int indexSize) { return R()->CreateIndexBuffer(data, count, indexSize); }
int CreateVertexBuffer(const void* data, int size) { return R()->CreateVertexBuffer(data, size); }
// Without a renderer the delete functions do nothing, so objects such as meshes may be destroyed
// after it.
void DeleteIndexBuffer(int buffer) {
    if (R()) R()->DeleteIndexBuffer(buffer);
}
void DeleteVertexBuffer(int buffer) {
    if (R()) R()->DeleteVertexBuffer(buffer);
}
void DeleteShader(int shader) {
    if (R()) R()->DeleteShader(shader);
}
// The result is 0 in every case and says nothing about success.
int DeleteTexture(int texture) {
    if (R()) R()->DeleteTexture(texture);
    return 0;
}
// Needs a renderer, which is why BaseMesh::Create tests for one before asking.
int GetVertexSize(int vertexFormat) { return R()->GetVertexSize(vertexFormat); }
int RegisterVertexFormat(const VertexFormatDesc* desc) { return R()->RegisterVertexFormat(desc); }

void SetShader(int shader) { R()->SetShader(shader); }
int GetShaderConstant(int shader, const char* name) { return R()->GetShaderConstant(shader, name); }
void ReloadShaders() { R()->ReloadShaders(); }
int GetShader(const char* name, int vertexFormat, const char* defines) {
    return R()->GetShader(name, vertexFormat, defines);
}
int GetShaderSampler(int shader, const char* name) { return R()->GetShaderSampler(shader, name); }
void SetConstantMatrix(int constant, const cMat4* m) { R()->SetConstantMatrix(constant, m); }
void SetConstantFloat3(int constant, const cVec3* v) { R()->SetConstantFloat3(constant, v); }
void SetConstantFloat2(int constant, const cVec2* v) { R()->SetConstantFloat2(constant, v); }
void SetConstantFloat(int constant, float v) { R()->SetConstantFloat(constant, v); }
void SetConstantFloat4(int constant, const float* v4) { R()->SetConstantFloat4(constant, v4); }
// Copied member by member into an array, so the call does not depend on how cVec4 is laid out.
void SetConstantVector4(int constant, const cVec4* v) {
    const float f[4] = {v->x, v->y, v->z, v->w};
    R()->SetConstantFloat4(constant, f);
}

void ReloadTexturesByName(const char* fileName) { R()->ReloadTexturesByName(fileName); }
void ReloadTextures() { R()->ReloadTextures(); }
void UpdateTexture(int texture, const cList<cImage*>& images, const cList<cBounds2>& rects) {
    R()->UpdateTexture(texture, images, rects);
}
// The sampler state is attached to the texture handle and not to a shader slot, so no slot has to
// be known yet.
int CreateTextureFromImageWithSampler(const cImage* image, int samplerState) {
    int t = R()->CreateTextureFromImage(image);
    R()->SetTextureSampler(t, samplerState);
    return t;
}
int CreateRenderTexture(int width, int height, int format, int samplerState, bool cube, int reservedCount) {
    int t = R()->CreateTexture(width, height, format, cube, reservedCount);
    R()->SetTextureSampler(t, samplerState);
    return t;
}
// The format is fixed to Depth24Stencil8; callers choose only the texture.
int CreateDepthBuffer(int texture) { return R()->CreateDepthBuffer(texture, cImage::Depth24Stencil8); }
bool ReadRenderTarget(int texture, cImage* out) { return R()->ReadRenderTarget(texture, out); }
bool IsRenderTexture(int texture) { return R()->IsRenderTexture(texture); }
int GetTextureLevels(int texture) { return R()->GetTextureLevels(texture); }
int GetTextureFormat(int texture) { return R()->GetTextureFormat(texture); }
int GetTextureDepth(int texture) { return R()->GetTextureDepth(texture); }
int GetTextureHeight(int texture) { return R()->GetTextureHeight(texture); }
int GetTextureWidth(int texture) { return R()->GetTextureWidth(texture); }
const cTextureRecord* GetTextureRecord(int texture) { return R()->GetTextureRecord(texture); }
// BaseMesh::Draw passes -1 as the state here, whereas StaticMesh::Draw makes the two renderer
// calls separately and leaves out the first for -1.
void SetTextureWithSampler(int shaderSampler, int texture, int samplerState) {
    R()->SetTextureSampler(texture, samplerState);
    R()->SetTexture(shaderSampler, texture);
}
void SetTextureSampler(int texture, int samplerState) { R()->SetTextureSampler(texture, samplerState); }
int CreateSamplerState(int filter, int wrapU, int wrapV, int wrapW) {
    return R()->CreateSamplerState(filter, wrapU, wrapV, wrapW);
}
// Only stores the setting for GetPow2Upload; textures that exist already are not touched.
void SetPow2Upload(bool on) { G().pow2Upload = on; }
bool GetPow2Upload() { return G().pow2Upload; }

// Fonts come from the hook table and not from the renderer.
FontData* GetFont(int i) { return render_hooks::GetFont(i); }

}  // namespace cRender

namespace RenderSystem {
// The renderer must exist. The state is applied on every call, so loading the same file again with
// another sampler state sets that state on whichever handle GetTexture returns.
int LoadTextureWithSampler(const char* fileName, int samplerState) {
    cRender::Stub* r = cRender::GetRenderer();
    int t = r->GetTexture(fileName);
    r->SetTextureSampler(t, samplerState);
    return t;
}
}  // namespace RenderSystem

}  // namespace comms
