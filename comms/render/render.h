#pragma once
// The renderer interface: every picture of the program is drawn through one
// `comms::cRender::Stub`. Resources cross it as int handles into per-kind
// tables (-1 none); records, enumerations and the slot order of the
// operations are shared by every back end, by shader files and by saved
// settings. Application code calls the free wrappers of `comms::cRender`.

#include "comms/core/geometry.h"
#include "comms/core/image.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

class cViewer;
struct FontData;
struct VertexFormatDesc;

// Texture formats share the image numbering (comms::cImage::Format).
constexpr int kFirstDepthFormat = 21, kLastDepthFormat = 23;
constexpr int kFirstCompressedFormat = 24, kLastCompressedFormat = 28;
inline bool IsDepthTextureFormat(int f) { return f >= kFirstDepthFormat && f <= kLastDepthFormat; }
inline bool IsCompressedTextureFormat(int f) { return f >= kFirstCompressedFormat && f <= kLastCompressedFormat; }

// One texture, render texture or depth buffer. The two device slots belong to
// the back end: its texture object (absent while unloaded) and, for render
// textures and depth buffers, a new[] array of one surface (six for a cube).
// Copying copies the slots: ownership moves with the copy.
struct cTextureRecord {
    cStr name;            // absolute path of the file; empty for the others
    int format = 0;
    int width = 0, height = 0;
    int depth = 0;        // 1 plain, > 1 volume, 0 cube map and depth buffer
    int levels = 1;
    int samplerState = -1;
    bool cube = false;
    bool renderTexture = false;
    int reservedCount = 1;
    void* device = nullptr;
    void** surfaces = nullptr;
    // The OpenGL back end's slots: the sampler state last written into the
    // GL object's parameters (-1 none), the GL texture or renderbuffer name
    // and its target (both 0 while there is no GL object).
    int appliedSamplerState = -1;
    uint32_t glObject = 0;
    uint32_t glTarget = 0;

    int SurfaceCount() const { return cube ? 6 : 1; }
};

// Sampler filters 0..5 and wrap modes 0..2.
enum SamplerFilter : int { FilterNearest, FilterLinear, FilterBilinear, FilterTrilinear, FilterBilinearAniso, FilterTrilinearAniso };
enum SamplerWrap : int { WrapRepeat, WrapClamp, WrapMirror };
// Blend factors and operations.
enum BlendFactor : int {
    BlendZero, BlendOne, BlendSrcColor, BlendInvSrcColor, BlendSrcAlpha, BlendInvSrcAlpha, BlendDestAlpha,
    BlendInvDestAlpha, BlendDestColor, BlendInvDestColor, BlendSrcAlphaSat
};
enum BlendOp : int { BlendAdd, BlendSubtract, BlendRevSubtract, BlendMin, BlendMax };
enum CompareFunc : int { CmpNever, CmpLess, CmpEqual, CmpLessEqual, CmpGreater, CmpNotEqual, CmpGreaterEqual, CmpAlways };
enum CullMode : int { CullNone, CullBack, CullFront };
enum PrimitiveType : int { PrimPoints, PrimLines, PrimLineStrip, PrimTriangles, PrimTriangleStrip, PrimTriangleFan };

// Primitives drawn from n vertices or indices; 0 for an unknown type.
int PrimitiveCount(int type, int n);
// A clear colour channel as a byte: 255 at 1 or more, 0 at 0 or less, else
// c * 255 + 0.5 truncated.
uint8_t PackColorChannel(float c);

// Options of the ground grid.
struct GridParams {
    float extent = 20.0f;
    float axisHeight = 20.0f;
    float majorSpacing = 5.0f;
    int subdivisions = 5;
    bool showAxes = true, showMajor = true, showMinor = true;

    // Out-of-range values back to their defaults (subdivisions at least 1).
    void Validate();
};

namespace cRender {

// The 79 operations, in slot order.
class Stub {
public:
    virtual ~Stub() = default;

    // Device and frames.
    virtual int GetKind() = 0;
    virtual bool Init(int multisample) = 0;
    virtual void Shutdown() = 0;
    virtual void SetViewport(const cBounds2* rect) = 0;
    virtual void SetScissor(const cBounds2* rect) = 0;
    virtual const cStr* GetAdapterName() = 0;
    virtual int GetMaxRenderTargets() = 0;
    virtual bool IsFormatSupported(int format) = 0;
    virtual bool IsNonPow2Supported() = 0;
    virtual bool ReadScreen(cImage* out) = 0;
    virtual bool WasDeviceReset() = 0;
    // Textures.
    virtual int GetTexture(const char* fileName) = 0;
    virtual void ReloadTextures() = 0;
    virtual void ReloadTexturesByName(const char* fileName) = 0;
    virtual bool ReloadTexture(int texture) = 0;
    virtual void UnloadTextures() = 0;
    virtual int CreateTextureFromImage(const cImage* image) = 0;
    virtual int LoadTexture(const char* fileName) = 0;
    virtual void UpdateTexture(int texture, const cList<cImage*>& images, const cList<cBounds2>& rects) = 0;
    virtual void DeleteTexture(int texture) = 0;
    virtual const cTextureRecord* GetTextureRecord(int texture) = 0;
    virtual int GetTextureWidth(int texture) = 0;
    virtual int GetTextureHeight(int texture) = 0;
    virtual int GetTextureDepth(int texture) = 0;
    virtual int GetTextureFormat(int texture) = 0;
    virtual int GetTextureLevels(int texture) = 0;
    virtual bool IsRenderTexture(int texture) = 0;
    // Shaders.
    virtual int GetShader(const char* name, int vertexFormat, const char* defines) = 0;
    virtual int CompileShader(const char* name, int vertexFormat, const char* defines) = 0;
    virtual int GetShaderConstant(int shader, const char* name) = 0;
    virtual void SetShader(int shader) = 0;
    virtual void DeleteShader(int shader) = 0;
    virtual void ReloadShaders() = 0;
    // Vertex formats and buffers.
    virtual int RegisterVertexFormat(const VertexFormatDesc* desc) = 0;
    virtual int GetVertexSize(int vertexFormat) = 0;
    virtual int CreateVertexBuffer(const void* data, int size) = 0;
    virtual int CreateIndexBuffer(const void* data, int count, int indexSize) = 0;
    virtual void DeleteVertexBuffer(int buffer) = 0;
    virtual void DeleteIndexBuffer(int buffer) = 0;
    virtual void SetVertexBuffer(int buffer, int offset) = 0;
    virtual void SetIndexBuffer(int buffer) = 0;
    // Draws.
    virtual void DrawVertices(int primitive, const void* vertices, int vertexCount) = 0;
    virtual void DrawVertexBuffer(int primitive, int firstVertex, int vertexCount) = 0;
    virtual void DrawIndexed(int primitive, const void* vertices, int vertexCount, const void* indices, int indexCount,
                             int indexSize) = 0;
    virtual void DrawIndexedBuffers(int primitive, int firstIndex, int indexCount) = 0;
    virtual void SetWireframe(bool on) = 0;
    // Samplers and constants.
    virtual int CreateSamplerState(int filter, int wrapU, int wrapV, int wrapW) = 0;
    virtual void SetTextureSampler(int texture, int samplerState) = 0;
    virtual int GetShaderSampler(int shader, const char* name) = 0;
    virtual void SetTexture(int shaderSampler, int texture) = 0;
    virtual void SetConstantFloat4Array(int constant, const float* values, int count) = 0;
    virtual void SetConstantFloat3Array(int constant, const cVec3* values, int count) = 0;
    virtual void SetConstantFloat2Array(int constant, const cVec2* values, int count) = 0;
    virtual void SetConstantFloatArray(int constant, const float* values, int count) = 0;
    virtual void SetConstantMatrix(int constant, const cMat4* m) = 0;
    virtual void SetConstantMatrix3(int constant, const float* m9) = 0;
    virtual void SetConstantFloat4(int constant, const float* v4) = 0;
    virtual void SetConstantFloat3(int constant, const cVec3* v) = 0;
    virtual void SetConstantFloat2(int constant, const cVec2* v) = 0;
    virtual void SetConstantFloat(int constant, float v) = 0;
    virtual void SetConstantInt(int constant, int v) = 0;
    virtual void SetStandardConstants() = 0;
    // Fixed states.
    virtual int CreateBlendState(int source, int destination, int operation, int writeMask) = 0;
    virtual void SetBlendState(int state) = 0;
    virtual int CreateDepthState(bool test, bool write, int compare) = 0;
    virtual void SetDepthState(int state) = 0;
    virtual void SetCullMode(int mode) = 0;
    virtual void Clear(bool colour, bool depth, const cColor* c, float z) = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Render textures.
    virtual int CreateTexture(int width, int height, int format, bool cube, int reservedCount) = 0;
    virtual int CreateDepthBuffer(int texture, int format) = 0;
    virtual void SetRenderTargets(const int* textures, int count, int depthBuffer, const int* faces) = 0;
    virtual void ResizeTexture(int texture, int width, int height) = 0;
    virtual bool ReadRenderTarget(int texture, cImage* out) = 0;
    // Stencil.
    virtual void BeginStencilVolume(bool depthFail) = 0;
    virtual void SetStencilTestZero() = 0;
    virtual void SetStencilTestNonZero() = 0;
    virtual void DisableStencil() = 0;
};

// The one renderer (owned by the renderer lifetime code).
Stub* GetRenderer();
void SetRenderer(Stub* renderer);

// Cached states the caching wrappers compare against; the renderer lifetime
// code resets them with the device's render states.
struct StateCache {
    int cullMode = -1;
    int blendState = -1;
    int depthState = -1;
    bool wireframe = false;
};
StateCache& GetStateCache();
// The in-frame flag (false at start; renderer creation clears it).
bool IsInFrame();
void SetInFrame(bool inFrame);

// Frames and device.
void BeginFrame();
void EndFrame();
bool WasDeviceReset();
bool ReadScreen(cImage* out);
int GetMaxRenderTargets();
const cStr* GetAdapterName();
int GetRendererKind();

// States.
void ClearBuffers(bool colour, bool depth, const cColor* c, float z);
void SetCullMode(int mode);
int SetBlendState(int state);
int CreateBlendState(int source, int destination, int operation, int writeMask);
int SetDepthState(int state);
int CreateDepthState(bool test, bool write, int compare);
void SetWireframe(bool on);
bool IsWireframe();

// Draws and buffers.
void DrawIndexed(int primitive, const void* vertices, int vertexCount, const void* indices, int indexCount, int indexSize);
void DrawIndexedBuffers(int primitive, int firstIndex, int indexCount);
void DrawVertices(int primitive, const void* vertices, int vertexCount);
void DrawVertexBuffer(int primitive, int firstVertex, int vertexCount);
void SetIndexBuffer(int buffer);
void SetVertexBuffer(int buffer, int offset);
int CreateIndexBuffer(const void* data, int count, int indexSize);
int CreateVertexBuffer(const void* data, int size);
void DeleteIndexBuffer(int buffer);
void DeleteVertexBuffer(int buffer);
void DeleteShader(int shader);
int DeleteTexture(int texture);
int GetVertexSize(int vertexFormat);
int RegisterVertexFormat(const VertexFormatDesc* desc);

// Shaders and constants.
void SetShader(int shader);
int GetShaderConstant(int shader, const char* name);
void ReloadShaders();
int GetShader(const char* name, int vertexFormat, const char* defines);
int GetShaderSampler(int shader, const char* name);
void SetConstantMatrix(int constant, const cMat4* m);
void SetConstantFloat3(int constant, const cVec3* v);
void SetConstantFloat2(int constant, const cVec2* v);
void SetConstantFloat(int constant, float v);
void SetConstantFloat4(int constant, const float* v4);
void SetConstantVector4(int constant, const cVec4* v);

// Textures.
void ReloadTexturesByName(const char* fileName);
void ReloadTextures();
void UpdateTexture(int texture, const cList<cImage*>& images, const cList<cBounds2>& rects);
int CreateTextureFromImageWithSampler(const cImage* image, int samplerState);
int CreateRenderTexture(int width, int height, int format, int samplerState, bool cube, int reservedCount);
int CreateDepthBuffer(int texture);
bool ReadRenderTarget(int texture, cImage* out);
bool IsRenderTexture(int texture);
int GetTextureLevels(int texture);
int GetTextureFormat(int texture);
int GetTextureDepth(int texture);
int GetTextureHeight(int texture);
int GetTextureWidth(int texture);
const cTextureRecord* GetTextureRecord(int texture);
void SetTextureWithSampler(int shaderSampler, int texture, int samplerState);
void SetTextureSampler(int texture, int samplerState);
int CreateSamplerState(int filter, int wrapU, int wrapV, int wrapW);
void SetPow2Upload(bool on);
bool GetPow2Upload();

// State kept by the renderer lifetime code (lifetime.h) and the font registry.
const cMat4& GetWorldMatrix();
void SetWorldMatrix(const cMat4& m);
const cMat4& GetTextureMatrix(int i);
const cBounds2& GetScissorRect();
cViewer* GetCurrentCamera();
// The data of registered font i; null outside the registry.
FontData* GetFont(int i);
// The reference grid on the ground plane with coloured axes, one line list
// through "Colored" with the current camera and states.
void DrawGrid(GridParams params);

}  // namespace cRender

namespace RenderSystem {
// GetTexture, then the sampler state.
int LoadTextureWithSampler(const char* fileName, int samplerState);
// A shader of the program's own: with the shader options, the "Low/" and
// "VeryLow/" variants are tried as fall-backs or preferred, and in the shader
// debug mode a failed compile asks to retry. -1 when nothing compiled.
int LoadShader(const char* name, int vertexFormat, const char* defines);
}

}  // namespace comms
