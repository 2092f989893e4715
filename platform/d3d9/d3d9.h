#pragma once
// A stand-in for the Direct3D 9 device layer on hosts without Direct3D.
//
// It creates and keeps every object the Direct3D back end asks for (adapters,
// devices, textures with their levels and faces, surfaces, vertex
// declarations) with real memory behind each lock, records render and sampler
// states, and copies render-target and front-buffer data. It draws no pixels;
// Clear fills 32-bit targets, and Present shows the back buffer in the
// device's window. Tests steer it through `d3d9::Control()`:
// adapters and caps, the format table, padded lock pitches, device-creation
// and Present results, and a log of the calls made.

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace d3d9 {

using HRESULT = int32_t;
using HWND = void*;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = int32_t(0x8876086C);
constexpr HRESULT D3DERR_NOTAVAILABLE = int32_t(0x8876086A);
constexpr HRESULT D3DERR_DEVICELOST = int32_t(0x88760868);
constexpr HRESULT D3DERR_DEVICENOTRESET = int32_t(0x88760869);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = int32_t(0x8876017C);
inline bool Failed(HRESULT r) { return r < 0; }

constexpr unsigned kSdkVersion = 32;

enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_L8, FMT_A8L8, FMT_L16, FMT_G16R16, FMT_A16B16G16R16,
    FMT_R16F, FMT_G16R16F, FMT_A16B16G16R16F, FMT_R32F, FMT_G32R32F, FMT_A32B32G32R32F,
    FMT_R5G6B5, FMT_A4R4G4B4, FMT_A2B10G10R10,
    FMT_D16, FMT_D24X8, FMT_D24S8,
    FMT_DXT1, FMT_DXT3, FMT_DXT5,
    FMT_COUNT
};
// Bytes per texel, or per 4x4 block for the DXT formats; 0 for unknown.
int BytesPerElement(Format f);
bool IsBlockFormat(Format f);
bool IsDepthFormat(Format f);
const char* FormatName(Format f);

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };
enum ResourceType : uint32_t { RTYPE_SURFACE = 1, RTYPE_TEXTURE = 3, RTYPE_VOLUMETEXTURE = 4, RTYPE_CUBETEXTURE = 5 };
constexpr uint32_t USAGE_RENDERTARGET = 0x1;
constexpr uint32_t USAGE_DEPTHSTENCIL = 0x2;
enum DevType : uint32_t { DEVTYPE_HAL = 1, DEVTYPE_REF = 2 };
constexpr uint32_t CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t CREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t LOCK_READONLY = 0x10;
constexpr uint32_t LOCK_NO_DIRTY_UPDATE = 0x8000;
constexpr uint32_t CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4;
enum SwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1 };
constexpr uint32_t PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
enum CubeFace : uint32_t { CUBEMAP_FACE_POSITIVE_X = 0 };

// Texture caps bits.
constexpr uint32_t PTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100;
// Shader versions as major << 8 | minor.
constexpr uint32_t ShaderVersion(int major, int minor) { return uint32_t(major) << 8 | uint32_t(minor); }

struct Caps {
    uint32_t vertexShaderVersion = ShaderVersion(3, 0);
    uint32_t pixelShaderVersion = ShaderVersion(3, 0);
    uint32_t numSimultaneousRTs = 4;
    uint32_t textureCaps = 0;
    uint32_t maxAnisotropy = 16;
};

struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
};

struct PresentParameters {
    uint32_t backBufferWidth = 0, backBufferHeight = 0;
    Format backBufferFormat = FMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0, multiSampleQuality = 0;
    uint32_t swapEffect = 0;
    HWND deviceWindow = nullptr;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t refreshRate = 0;
    uint32_t presentationInterval = 0;
};

struct Rect { long left = 0, top = 0, right = 0, bottom = 0; };
struct Box { uint32_t left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0; };
struct LockedRect { int pitch = 0; void* bits = nullptr; };
struct LockedBox { int rowPitch = 0, slicePitch = 0; void* bits = nullptr; };
struct Viewport { uint32_t x = 0, y = 0, width = 0, height = 0; float minZ = 0, maxZ = 1; };
struct SurfaceDesc { Format format = FMT_UNKNOWN; uint32_t usage = 0; Pool pool = POOL_DEFAULT; uint32_t width = 0, height = 0; };

// Vertex declarations.
enum DeclType : uint8_t { DECLTYPE_FLOAT1 = 0, DECLTYPE_FLOAT2, DECLTYPE_FLOAT3, DECLTYPE_FLOAT4, DECLTYPE_UBYTE4N = 8, DECLTYPE_UNUSED = 17 };
enum DeclUsage : uint8_t { DECLUSAGE_POSITION = 0, DECLUSAGE_NORMAL = 3, DECLUSAGE_TEXCOORD = 5 };
constexpr uint8_t DECLMETHOD_DEFAULT = 0;
struct VertexElement {
    uint16_t stream = 0, offset = 0;
    uint8_t type = 0, method = 0, usage = 0, usageIndex = 0;
};
inline constexpr VertexElement DeclEnd() { return VertexElement{0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0}; }

// Render states and sampler states the back end sets.
enum RenderState : uint32_t {
    RS_ZENABLE = 7, RS_FILLMODE = 8, RS_ZWRITEENABLE = 14, RS_SRCBLEND = 19, RS_DESTBLEND = 20, RS_CULLMODE = 22,
    RS_ZFUNC = 23, RS_ALPHABLENDENABLE = 27, RS_STENCILENABLE = 52, RS_STENCILFAIL = 53, RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55, RS_STENCILFUNC = 56, RS_STENCILREF = 57, RS_STENCILMASK = 58, RS_STENCILWRITEMASK = 59,
    RS_COLORWRITEENABLE = 168, RS_BLENDOP = 171, RS_SCISSORTESTENABLE = 174, RS_TWOSIDEDSTENCILMODE = 185,
    RS_CCW_STENCILFAIL = 186, RS_CCW_STENCILZFAIL = 187, RS_CCW_STENCILPASS = 188, RS_CCW_STENCILFUNC = 189,
    RS_COUNT = 256
};
enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Cmp : uint32_t { CMP_NEVER = 1, CMP_LESS, CMP_EQUAL, CMP_LESSEQUAL, CMP_GREATER, CMP_NOTEQUAL, CMP_GREATEREQUAL, CMP_ALWAYS };
enum StencilOp : uint32_t { STENCILOP_KEEP = 1, STENCILOP_ZERO, STENCILOP_REPLACE, STENCILOP_INCRSAT, STENCILOP_DECRSAT,
    STENCILOP_INVERT, STENCILOP_INCR, STENCILOP_DECR };
enum PrimitiveType : uint32_t { PT_POINTLIST = 1, PT_LINELIST, PT_LINESTRIP, PT_TRIANGLELIST, PT_TRIANGLESTRIP, PT_TRIANGLEFAN };
enum IndexFormat : uint32_t { FMT_INDEX16 = 101, FMT_INDEX32 = 102 };
enum SamplerState : uint32_t {
    SAMP_ADDRESSU = 1, SAMP_ADDRESSV, SAMP_ADDRESSW, SAMP_MAGFILTER = 5, SAMP_MINFILTER, SAMP_MIPFILTER,
    SAMP_MAXANISOTROPY = 10, SAMP_COUNT = 14
};
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT, TEXF_LINEAR, TEXF_ANISOTROPIC };
enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR, TADDRESS_CLAMP };

// Reference counting as in COM: a new object has one reference.
class Unknown {
public:
    virtual ~Unknown();
    uint32_t AddRef();
    uint32_t Release();
    uint32_t RefCount() const { return refs_; }

protected:
    Unknown();
    uint32_t refs_ = 1;
};

class Device;
class BaseTexture;

// A block of texels with its own pitch. Surfaces that belong to a texture
// forward their reference counts to it.
class Surface : public Unknown {
public:
    HRESULT GetDesc(SurfaceDesc* desc) const;
    HRESULT LockRect(LockedRect* out, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect();
    // The texel memory: rows of Pitch() bytes (block rows for DXT).
    uint8_t* Bits() { return bytes_; }
    int Pitch() const { return pitch_; }
    int Rows() const;
    Format GetFormat() const { return desc_.format; }
    BaseTexture* Container() const { return container_; }

    uint32_t AddRefSurface();
    uint32_t ReleaseSurface();
    ~Surface() override;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

private:
    friend class Device;
    friend class Texture;
    friend class CubeTexture;
    Surface(const SurfaceDesc& desc, BaseTexture* container);
    SurfaceDesc desc_;
    BaseTexture* container_;
    int pitch_ = 0;
    uint8_t* bytes_ = nullptr;  // zeroed, from calloc
    bool locked_ = false;
    Device* counted_ = nullptr;  // a default-pool surface of its own
};

class BaseTexture : public Unknown {
public:
    ~BaseTexture() override;
    uint32_t GetLevelCount() const { return levels_; }
    ResourceType GetType() const { return type_; }
    Format GetFormat() const { return format_; }
    // Dirty rectangles added since creation (Texture only).
    const std::vector<Rect>& DirtyRects() const { return dirty_; }

protected:
    BaseTexture(Device* device, ResourceType type, Format format, Pool pool, uint32_t usage, uint32_t levels);
    Device* device_;
    ResourceType type_;
    Format format_;
    Pool pool_;
    uint32_t usage_;
    uint32_t levels_;
    std::vector<Rect> dirty_;
};

class Texture : public BaseTexture {
public:
    ~Texture() override;
    HRESULT GetSurfaceLevel(uint32_t level, Surface** out);
    HRESULT LockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t level);
    HRESULT AddDirtyRect(const Rect* rect);
    Surface* Level(uint32_t level) { return level < surfaces_.size() ? surfaces_[level] : nullptr; }

private:
    friend class Device;
    Texture(Device* device, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool);
    std::vector<Surface*> surfaces_;
};

class CubeTexture : public BaseTexture {
public:
    ~CubeTexture() override;
    HRESULT GetCubeMapSurface(uint32_t face, uint32_t level, Surface** out);
    HRESULT LockRect(uint32_t face, uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
    HRESULT UnlockRect(uint32_t face, uint32_t level);
    Surface* Face(uint32_t face, uint32_t level);

private:
    friend class Device;
    CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool);
    std::vector<Surface*> surfaces_;  // face-major: face * levels + level
};

class VolumeTexture : public BaseTexture {
public:
    HRESULT LockBox(uint32_t level, LockedBox* out, const Box* box, uint32_t flags);
    HRESULT UnlockBox(uint32_t level);
    struct Level {
        uint32_t width, height, depth;
        int rowPitch, slicePitch;
        std::vector<uint8_t> bytes;
        bool locked = false;
    };

private:
    friend class Device;
    VolumeTexture(Device* device, uint32_t w, uint32_t h, uint32_t d, uint32_t levels, Format format, Pool pool);
    std::vector<Level> volumes_;
};

class VertexDeclaration : public Unknown {
public:
    const std::vector<VertexElement>& Elements() const { return elements_; }

private:
    friend class Device;
    explicit VertexDeclaration(const VertexElement* elements);
    std::vector<VertexElement> elements_;
};

// Shader objects keep the byte code they were made from.
class VertexShader : public Unknown {
public:
    const std::vector<uint8_t>& Code() const { return code_; }

private:
    friend class Device;
    std::vector<uint8_t> code_;
};
class PixelShader : public Unknown {
public:
    const std::vector<uint8_t>& Code() const { return code_; }

private:
    friend class Device;
    std::vector<uint8_t> code_;
};

// Zeroed buffer memory. It comes from the kernel lazily zeroed (large
// blocks mapped on their own, small ones from calloc), so a buffer filled
// once is touched only by that fill.
class BufferBytes {
public:
    BufferBytes() = default;
    BufferBytes(const BufferBytes&) = delete;
    BufferBytes& operator=(const BufferBytes&) = delete;
    ~BufferBytes();
    bool Allocate(size_t size);  // false (and empty) when out of memory
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void Free();
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;  // length of its own mapping, or 0 from calloc
};

// Vertex and index buffers with real memory behind each lock.
class VertexBuffer : public Unknown {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
    HRESULT Unlock();
    std::span<const uint8_t> Bytes() const { return {bytes_.data(), bytes_.size()}; }

private:
    friend class Device;
    BufferBytes bytes_;
};
class IndexBuffer : public Unknown {
public:
    HRESULT Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags);
    HRESULT Unlock();
    std::span<const uint8_t> Bytes() const { return {bytes_.data(), bytes_.size()}; }
    IndexFormat GetIndexFormat() const { return format_; }

private:
    friend class Device;
    BufferBytes bytes_;
    IndexFormat format_ = FMT_INDEX16;
};

// True when the bytes are a shader blob of the stand-in compiler for the
// stage (0 vertex, 1 pixel); see d3dx9.h.
bool IsShaderBlob(const void* code, size_t size, int stage);

class Device : public Unknown {
public:
    static constexpr uint32_t kSamplerStages = 16;

    // Shaders: the byte code must be a blob of the stand-in compiler.
    HRESULT CreateVertexShader(const uint32_t* code, size_t size, VertexShader** out);
    HRESULT CreatePixelShader(const uint32_t* code, size_t size, PixelShader** out);
    HRESULT SetVertexShader(VertexShader* shader);
    HRESULT SetPixelShader(PixelShader* shader);
    VertexShader* CurrentVertexShader() const { return vertexShader_; }

    // Buffers and draws. Draws are only logged ("DrawPrimitiveUP 4 1" ...).
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out);
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, IndexFormat format, Pool pool, IndexBuffer** out);
    HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    HRESULT SetIndices(IndexBuffer* buffer);
    HRESULT DrawPrimitive(PrimitiveType type, uint32_t start, uint32_t count);
    HRESULT DrawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t minIndex, uint32_t vertices,
                                 uint32_t startIndex, uint32_t count);
    HRESULT DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* data, uint32_t stride);
    HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertices, uint32_t count,
                                   const void* indices, IndexFormat format, const void* data, uint32_t stride);
    VertexBuffer* CurrentStream() const { return stream_; }
    IndexBuffer* CurrentIndices() const { return indices_; }

    ~Device() override;

    HRESULT GetDeviceCaps(Caps* caps) const;
    HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool, Texture** out);
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool, CubeTexture** out);
    HRESULT CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                VolumeTexture** out);
    HRESULT CreateDepthStencilSurface(uint32_t w, uint32_t h, Format format, uint32_t multisample, uint32_t quality,
                                      bool discard, Surface** out);
    HRESULT CreateOffscreenPlainSurface(uint32_t w, uint32_t h, Format format, Pool pool, Surface** out);
    HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out);
    HRESULT SetVertexDeclaration(VertexDeclaration* decl);

    HRESULT GetRenderTarget(uint32_t index, Surface** out);
    HRESULT SetRenderTarget(uint32_t index, Surface* surface);
    HRESULT GetDepthStencilSurface(Surface** out);
    HRESULT SetDepthStencilSurface(Surface* surface);
    HRESULT GetRenderTargetData(Surface* renderTarget, Surface* dest);
    HRESULT GetFrontBufferData(uint32_t swapChain, Surface* dest);

    HRESULT SetViewport(const Viewport* vp);
    HRESULT SetScissorRect(const Rect* rect);
    HRESULT SetRenderState(RenderState state, uint32_t value);
    HRESULT SetSamplerState(uint32_t stage, SamplerState type, uint32_t value);
    HRESULT SetTexture(uint32_t stage, BaseTexture* texture);
    HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Present(const Rect* src, const Rect* dst, HWND window, const void* region);
    HRESULT TestCooperativeLevel();
    HRESULT Reset(PresentParameters* params);

    // Inspection.
    const Viewport& CurrentViewport() const { return viewport_; }
    // A state outside the tables reads as 0.
    uint32_t GetRenderStateValue(RenderState s) const { return s < RS_COUNT ? renderStates_[s] : 0; }
    uint32_t GetSamplerStateValue(uint32_t stage, SamplerState s) const {
        return stage < kSamplerStages && s < SAMP_COUNT ? samplerStates_[stage][s] : 0;
    }
    BaseTexture* BoundTexture(uint32_t stage) const { return stage < 16 ? textures_[stage] : nullptr; }
    Surface* BoundRenderTarget(uint32_t index) const { return index < 8 ? targets_[index] : nullptr; }
    Surface* BoundDepth() const { return depth_; }
    Surface* BackBuffer() const { return backBuffer_; }
    Surface* AutoDepth() const { return autoDepth_; }
    VertexDeclaration* CurrentDeclaration() const { return declaration_; }
    const PresentParameters& Parameters() const { return params_; }
    uint32_t BehaviourFlags() const { return behaviour_; }
    DevType Type() const { return type_; }
    uint32_t Adapter() const { return adapter_; }

private:
    friend class Direct3D;
    friend class BaseTexture;
    friend class Surface;
    Device(uint32_t adapter, DevType type, uint32_t behaviour, const PresentParameters& params, const Caps& caps);
    void MakeSwapChain();
    void DropSwapChain();
    // The states of a new device (depth test on when the swap chain has a depth buffer).
    void SetDefaultStates();
    static void Grab(Unknown* o) { o->AddRef(); }
    static void Grab(Surface* s) { s->AddRefSurface(); }
    static void Drop(Unknown* o) { o->Release(); }
    static void Drop(Surface* s) { s->ReleaseSurface(); }
    // Holds one reference to what a slot binds.
    template <class T>
    void Bind(T*& slot, std::type_identity_t<T>* object) {
        if (slot == object) return;
        if (object) Grab(object);
        if (slot) Drop(slot);
        slot = object;
    }

    uint32_t adapter_;
    DevType type_;
    uint32_t behaviour_;
    PresentParameters params_;
    Caps caps_;
    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* targets_[8] = {};
    Surface* depth_ = nullptr;
    BaseTexture* textures_[16] = {};
    VertexDeclaration* declaration_ = nullptr;
    VertexShader* vertexShader_ = nullptr;
    PixelShader* pixelShader_ = nullptr;
    VertexBuffer* stream_ = nullptr;
    uint32_t streamOffset_ = 0, streamStride_ = 0;
    IndexBuffer* indices_ = nullptr;
    Viewport viewport_;
    Rect scissor_;
    uint32_t renderStates_[RS_COUNT] = {};
    uint32_t samplerStates_[kSamplerStages][SAMP_COUNT] = {};
    bool inScene_ = false;
    int defaultPoolLive_ = 0;
};

class Direct3D : public Unknown {
public:
    uint32_t GetAdapterCount() const;
    HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) const;
    HRESULT GetDeviceCaps(uint32_t adapter, DevType type, Caps* out) const;
    HRESULT CheckDeviceFormat(uint32_t adapter, DevType type, Format adapterFormat, uint32_t usage, ResourceType rtype,
                              Format format) const;
    HRESULT CreateDevice(uint32_t adapter, DevType type, HWND window, uint32_t behaviour, PresentParameters* params,
                         Device** out);

private:
    friend Direct3D* Direct3DCreate9(unsigned sdkVersion);
    Direct3D() = default;
};

// The creation entry point: null when the control says the runtime is absent
// or the SDK version is not 32.
Direct3D* Direct3DCreate9(unsigned sdkVersion);

// What the stand-in answers, and what it saw.
struct Adapter {
    std::string description = "Stand-in Display Adapter";
    std::string driver = "standin.dll";
    Caps caps;
};

struct ControlState {
    bool runtimePresent = true;
    std::vector<Adapter> adapters{Adapter{}};
    // CheckDeviceFormat and creation refuse these formats; depth formats are
    // only made as depth-stencil surfaces, the others only as textures.
    std::vector<Format> refusedFormats;
    // CreateDevice: the answer for each (behaviour flags, multisample) try;
    // every try succeeds when empty.
    std::function<HRESULT(uint32_t behaviour, uint32_t multisample)> createDevice;
    // Present and TestCooperativeLevel answers, taken first-in first-out;
    // D3D_OK when empty.
    std::deque<HRESULT> presentResults;
    std::deque<HRESULT> cooperativeResults;
    std::deque<HRESULT> resetResults;
    // Extra bytes added to every row pitch of objects created from now on.
    int pitchPadding = 0;
    // Locks fail while this is above 0 (each failure counts it down).
    int failLocks = 0;
    // Texture creation fails while this is above 0 (counted down).
    int failCreates = 0;
    // The screen as GetFrontBufferData sees it (A8R8G8B8 bytes B, G, R, A).
    uint32_t screenWidth = 1920, screenHeight = 1080;
    std::vector<uint32_t> screen;
    // The call log: one line per logged call.
    std::vector<std::string> log;
    int liveObjects = 0;
    // Shader and buffer creation fails while these are above 0 (counted down).
    int failShaders = 0;
    int failBuffers = 0;
    // Shader, buffer and draw calls are not logged while this is set.
    bool quiet = false;
};

ControlState& Control();
// Restores the defaults (keeps the live-object count).
void ResetControl();
// True when some log line starts with the text.
bool Logged(const std::string& prefix);
int CountLogged(const std::string& prefix);

}  // namespace d3d9
