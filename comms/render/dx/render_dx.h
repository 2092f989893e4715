#pragma once
// The Direct3D 9 back end of the renderer interface. The object holds no
// state: the device, its tables and the binding caches are globals of the back
// end (main thread only), reachable through `comms::dx::G()` for the other
// parts of the back end.

#include <cstdint>

#include "comms/render/render.h"
#include "comms/render/texture_table.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"

namespace comms {

namespace dx {

struct SamplerRecord {
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0;
    uint32_t addressU = 0, addressV = 0, addressW = 0;
    bool anisotropic = false;
    bool mipmapped = false;
    bool SameAs(const SamplerRecord& o) const {
        return minFilter == o.minFilter && magFilter == o.magFilter && mipFilter == o.mipFilter &&
               addressU == o.addressU && addressV == o.addressV && addressW == o.addressW;
    }
};

struct BlendRecord {
    int source = 0, destination = 0, operation = 0, writeMask = 0;
    bool enabled = false;
};

struct DepthRecord {
    bool test = false, write = false;
    int compare = 0;
};

struct VertexBufferRecord {
    d3d9::VertexBuffer* buffer = nullptr;  // null after deletion
    int size = 0;                          // bytes
};
struct IndexBufferRecord {
    d3d9::IndexBuffer* buffer = nullptr;
    int count = 0;  // indices
};

struct VertexFormatRecord {
    d3d9::VertexDeclaration* declaration = nullptr;
    int stride = 0;
};

// An ordinary or standard constant of a shader: its registers in the two
// stages (-1 none) and the constant-table handles (null none).
struct ShaderConstant {
    cStr name;
    int standard = -1;  // standard constant index, standard entries only
    int vertexRegister = -1, pixelRegister = -1;
    d3d9::ConstantHandle vertexHandle = nullptr, pixelHandle = nullptr;
};

// One compiled shader. The table owns the device objects; DeleteShader,
// ReloadShaders and Shutdown release them.
struct ShaderRecord {
    cStr name;
    int vertexFormat = -1;
    cStr defines;
    cStr sourcePath;
    d3d9::VertexShader* vertexShader = nullptr;
    d3d9::PixelShader* pixelShader = nullptr;
    d3d9::ConstantTable* vertexTable = nullptr;
    d3d9::ConstantTable* pixelTable = nullptr;
    cList<cStr> samplerNames;
    cList<int> samplerUnits;
    cList<ShaderConstant> constants;
    cList<ShaderConstant> standards;
    bool HasStages() const { return vertexShader && pixelShader; }
};

constexpr int kTextureStages = 16;

struct Globals {
    d3d9::Direct3D* d3d = nullptr;
    d3d9::Device* device = nullptr;
    d3d9::Caps caps;
    d3d9::PresentParameters present;
    int backWidth = 0, backHeight = 0;
    d3d9::Surface* backBuffer = nullptr;
    d3d9::Surface* backDepth = nullptr;
    bool deviceReset = false;
    cStr adapterName;
    d3d9::BaseTexture* bound[kTextureStages] = {};

    cTextureTable textures;
    cList<SamplerRecord> samplers;
    cList<BlendRecord> blends;
    cList<DepthRecord> depths;
    cList<VertexFormatRecord> vertexFormats;
    cList<VertexBufferRecord> vertexBuffers;
    cList<int> vertexBufferFree;
    cList<IndexBufferRecord> indexBuffers;
    cList<int> indexBufferFree;
    cList<ShaderRecord> shaders;
    cList<int> shaderFree;

    int currentShader = -1;
    int currentVertexFormat = -1;
    int currentVertexBuffer = -1, vertexBufferOffset = 0;
    int currentIndexBuffer = -1;
};

Globals& G();

// Direct3D format of a texture format; FMT_UNKNOWN when it has none.
d3d9::Format DeviceFormat(int format);
// The current render target's height (0 without one).
int CurrentTargetHeight();
// Releases and recreates the default-pool objects with the present
// parameters; see the device code.
void ResetDevice();
void ReleaseBackBuffer();
// Texture side (textures.cpp).
cTextureDevice& TextureDevice();
bool UploadImage(const cImage& image, cTextureRecord& record, cImage* scratch);
bool CreateRenderSurfaces(cTextureRecord& record);
void ReleaseTextureObjects(cTextureRecord& record);
SamplerRecord DeriveSampler(int filter, int wrapU, int wrapV, int wrapW);
// Shader side (shaders.cpp): releases a record's device objects.
void ReleaseShaderObjects(ShaderRecord& record);
void ReleaseShaders();
// Geometry side (geometry.cpp): releases every vertex and index buffer.
void ReleaseBuffers();
// Binds a vertex format's declaration unless it is current already.
void SetVertexDeclarationCached(int vertexFormat);
// The main window's client size; 0 x 0 while minimised.
void GetClientSize(int* width, int* height);

}  // namespace dx

class cRenderDX : public cRender::Stub {
public:
    int GetKind() override { return 2; }
    bool Init(int multisample) override;
    void Shutdown() override;
    void SetViewport(const cBounds2* rect) override;
    void SetScissor(const cBounds2* rect) override;
    const cStr* GetAdapterName() override;
    int GetMaxRenderTargets() override;
    bool IsFormatSupported(int format) override;
    bool IsNonPow2Supported() override;
    bool ReadScreen(cImage* out) override;
    bool WasDeviceReset() override;
    int GetTexture(const char* fileName) override;
    void ReloadTextures() override;
    void ReloadTexturesByName(const char* fileName) override;
    bool ReloadTexture(int texture) override;
    void UnloadTextures() override;
    int CreateTextureFromImage(const cImage* image) override;
    int LoadTexture(const char* fileName) override;
    void UpdateTexture(int texture, const cList<cImage*>& images, const cList<cBounds2>& rects) override;
    void DeleteTexture(int texture) override;
    const cTextureRecord* GetTextureRecord(int texture) override;
    int GetTextureWidth(int texture) override;
    int GetTextureHeight(int texture) override;
    int GetTextureDepth(int texture) override;
    int GetTextureFormat(int texture) override;
    int GetTextureLevels(int texture) override;
    bool IsRenderTexture(int texture) override;
    int GetShader(const char* name, int vertexFormat, const char* defines) override;
    int CompileShader(const char* name, int vertexFormat, const char* defines) override;
    int GetShaderConstant(int shader, const char* name) override;
    void SetShader(int shader) override;
    void DeleteShader(int shader) override;
    void ReloadShaders() override;
    int RegisterVertexFormat(const VertexFormatDesc* desc) override;
    int GetVertexSize(int vertexFormat) override;
    int CreateVertexBuffer(const void* data, int size) override;
    int CreateIndexBuffer(const void* data, int count, int indexSize) override;
    void DeleteVertexBuffer(int buffer) override;
    void DeleteIndexBuffer(int buffer) override;
    void SetVertexBuffer(int buffer, int offset) override;
    void SetIndexBuffer(int buffer) override;
    void DrawVertices(int primitive, const void* vertices, int vertexCount) override;
    void DrawVertexBuffer(int primitive, int firstVertex, int vertexCount) override;
    void DrawIndexed(int primitive, const void* vertices, int vertexCount, const void* indices, int indexCount,
                     int indexSize) override;
    void DrawIndexedBuffers(int primitive, int firstIndex, int indexCount) override;
    void SetWireframe(bool on) override;
    int CreateSamplerState(int filter, int wrapU, int wrapV, int wrapW) override;
    void SetTextureSampler(int texture, int samplerState) override;
    int GetShaderSampler(int shader, const char* name) override;
    void SetTexture(int shaderSampler, int texture) override;
    void SetConstantFloat4Array(int constant, const float* values, int count) override;
    void SetConstantFloat3Array(int constant, const cVec3* values, int count) override;
    void SetConstantFloat2Array(int constant, const cVec2* values, int count) override;
    void SetConstantFloatArray(int constant, const float* values, int count) override;
    void SetConstantMatrix(int constant, const cMat4* m) override;
    void SetConstantMatrix3(int constant, const float* m9) override;
    void SetConstantFloat4(int constant, const float* v4) override;
    void SetConstantFloat3(int constant, const cVec3* v) override;
    void SetConstantFloat2(int constant, const cVec2* v) override;
    void SetConstantFloat(int constant, float v) override;
    void SetConstantInt(int constant, int v) override;
    void SetStandardConstants() override;
    int CreateBlendState(int source, int destination, int operation, int writeMask) override;
    void SetBlendState(int state) override;
    int CreateDepthState(bool test, bool write, int compare) override;
    void SetDepthState(int state) override;
    void SetCullMode(int mode) override;
    void Clear(bool colour, bool depth, const cColor* c, float z) override;
    void BeginFrame() override;
    void EndFrame() override;
    int CreateTexture(int width, int height, int format, bool cube, int reservedCount) override;
    int CreateDepthBuffer(int texture, int format) override;
    void SetRenderTargets(const int* textures, int count, int depthBuffer, const int* faces) override;
    void ResizeTexture(int texture, int width, int height) override;
    bool ReadRenderTarget(int texture, cImage* out) override;
    void BeginStencilVolume(bool depthFail) override;
    void SetStencilTestZero() override;
    void SetStencilTestNonZero() override;
    void DisableStencil() override;
};

namespace cRender {
// Creates the Direct3D renderer, runs its Init and prepares the first frame;
// false when a renderer exists already or Init fails.
bool CreateRenderer(int init);
}  // namespace cRender

}  // namespace comms
