#pragma once
// The OpenGL back end of the renderer interface. The object holds no state:
// the context, the entry points, the capability values and the tables are
// globals of the back end (main thread only), reachable through
// `comms::gl::G()` and `comms::gl::GL()` for the other parts of the back end.

#include <cstdint>

#define GL_GLEXT_LEGACY 1
#include <GL/gl.h>
#undef GL_GLEXT_LEGACY
#include <GL/glext.h>

#include "comms/render/render.h"
#include "comms/render/texture_table.h"
#include "comms/render/vertexformat.h"
#include "platform/wgl/wgl.h"

namespace comms {

namespace gl {

using PFNGLBLENDEQUATIONPROC_ = void(APIENTRYP)(GLenum);
using PFNGLTEXIMAGE3DPROC_ = void(APIENTRYP)(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                             const void*);

// One pointer per entry point fetched at run time, in fetch order; null when
// the driver does not give it.
struct EntryPoints {
    PFNGLBLENDEQUATIONPROC_ glBlendEquation;
    PFNGLDRAWBUFFERSPROC glDrawBuffers;
    wgl::PFNWGLGETEXTENSIONSSTRINGARBPROC wglGetExtensionsStringARB;
    wgl::PFNWGLCHOOSEPIXELFORMATARBPROC wglChoosePixelFormatARB;
    wgl::PFNWGLGETPIXELFORMATATTRIBIVARBPROC wglGetPixelFormatAttribivARB;
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
    PFNGLTEXIMAGE3DPROC_ glTexImage3D;
    PFNGLCOMPRESSEDTEXIMAGE2DARBPROC glCompressedTexImage2DARB;
    PFNGLCOMPRESSEDTEXIMAGE3DARBPROC glCompressedTexImage3DARB;
    PFNGLACTIVESTENCILFACEEXTPROC glActiveStencilFaceEXT;
    PFNGLSTENCILOPSEPARATEATIPROC glStencilOpSeparateATI;
    PFNGLSTENCILFUNCSEPARATEATIPROC glStencilFuncSeparateATI;
    PFNGLGENBUFFERSARBPROC glGenBuffersARB;
    PFNGLBINDBUFFERARBPROC glBindBufferARB;
    PFNGLBUFFERDATAARBPROC glBufferDataARB;
    PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB;
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB;
    PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB;
    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
    PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
    PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
    PFNGLUNIFORM1IARBPROC glUniform1iARB;
    PFNGLUNIFORM1FARBPROC glUniform1fARB;
    PFNGLUNIFORM1FVARBPROC glUniform1fvARB;
    PFNGLUNIFORM2FVARBPROC glUniform2fvARB;
    PFNGLUNIFORM3FVARBPROC glUniform3fvARB;
    PFNGLUNIFORM4FVARBPROC glUniform4fvARB;
    PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
    PFNGLUNIFORMMATRIX4FVARBPROC glUniformMatrix4fvARB;
    PFNGLGETACTIVEUNIFORMARBPROC glGetActiveUniformARB;
    PFNGLBINDATTRIBLOCATIONARBPROC glBindAttribLocationARB;
    PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
    PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
    PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
    PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
    PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
    PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
    PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
};
constexpr int kEntryPointCount = 50;
static_assert(sizeof(EntryPoints) == kEntryPointCount * sizeof(void*), "one pointer per name");

// The fetched entry points (LoadGLEntryPoints).
EntryPoints& GL();

struct BlendRecord {
    int source = 0, destination = 0, operation = 0, writeMask = 0;
    bool enabled = false;
};
struct DepthRecord {
    bool test = false, write = false;
    int compare = 0;
};
struct AttributeSlot {
    int type = 0, count = 0, offset = 0;
};
constexpr int kMaxVertexElements = 16;
struct VertexFormatRecord {
    cList<VertexElement> elements;
    AttributeSlot slots[kMaxVertexElements];
    int stride = 0;
};
struct VertexBufferRecord {
    GLuint object = 0;
    int size = 0;
};
struct IndexBufferRecord {
    GLuint object = 0;
    int count = 0;
    int indexSize = 4;
};

// One sampler state: the GL parameters written when a texture is bound.
struct SamplerStateRecord {
    GLenum minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    GLenum wrapS = GL_REPEAT, wrapT = GL_REPEAT, wrapR = GL_REPEAT;
    bool anisotropic = false;
    bool mipmapped = false;
    bool SameAs(const SamplerStateRecord& o) const {
        return minFilter == o.minFilter && magFilter == o.magFilter && wrapS == o.wrapS && wrapT == o.wrapT &&
               wrapR == o.wrapR && anisotropic == o.anisotropic;
    }
};

// Counts of the texture calls that cost the driver work, for tests and
// benchmarks: image uploads (one per glTexImage*/glCompressedTexImage* call)
// and sampler parameter writes (one per ApplySamplerState).
struct TextureCounters {
    int imageUploads = 0;
    int samplerApplies = 0;
};

// The targets last set through SetRenderTargets, put back after operations
// that borrow the framebuffer object.
struct BoundTargets {
    bool active = false;
    int count = 0;
    int textures[8] = {};
    int faces[8] = {};
    bool hasFaces = false;
    int depthBuffer = -1;
};

struct Globals {
    bool loaded = false;
    win32::HWND window = nullptr;
    wgl::HDC dc = nullptr;
    wgl::HGLRC context = nullptr;
    cStr adapterName;
    int maxAnisotropy = 0;
    int maxRenderTargetSize = 0;
    int maxRenderTargets = 0;
    GLenum drawBuffers[8] = {};
    bool nonPow2 = false;
    int stencilMode = 0;  // 0 multivendor, 1 ATI
    GLuint framebuffer = 0;

    cList<VertexFormatRecord> vertexFormats;
    int currentVertexFormat = -1;
    int pointerFormat = -1, pointerBuffer = -1;
    intptr_t pointerOffset = 0;
    bool pointersSet = false;
    cList<VertexBufferRecord> vertexBuffers;
    cList<int> vertexBufferFree;
    int currentVertexBuffer = -1;
    intptr_t vertexBufferOffset = 0;
    cList<IndexBufferRecord> indexBuffers;
    cList<int> indexBufferFree;
    int currentIndexBuffer = -1;
    cList<BlendRecord> blends;
    cList<DepthRecord> depths;
    int currentShader = -1;

    cTextureTable textures;
    cList<SamplerStateRecord> samplers;
    int clampSampler = -1;  // nearest, clamped to the edge on all axes
    TextureCounters counters;
    BoundTargets targets;
    // The depth buffer attached to the framebuffer object (-1 none).
    int attachedDepth = -1;
};

Globals& G();

struct SamplerEntry {
    cStr name;
    int unit = 0;
};
struct StandardEntry {
    int standard = 0;
    GLint location = -1;
};
struct ConstantEntry {
    cStr name;
    GLint location = -1;
};
// One GLSL program. The table owns the GL objects; DeleteShader,
// ReloadShaders and Shutdown release them.
struct ShaderRecord {
    cStr name;
    int vertexFormat = -1;
    cStr defines;
    cStr sourcePath;
    GLhandleARB program = 0, vertexShader = 0, fragmentShader = 0;
    cList<SamplerEntry> samplers;     // sorted by name
    cList<StandardEntry> standards;
    cList<ConstantEntry> constants;   // in the driver's order
    bool HasStages() const { return program && vertexShader && fragmentShader; }
};
struct ShaderTable {
    cList<ShaderRecord> records;
    cList<int> freeList;
};
ShaderTable& Shaders();

// Shader side (shaders.cpp).
bool CompileGLShader(const char* name, int vertexFormat, const char* defines, ShaderRecord& record);
void PrintInfoLog(GLhandleARB object, bool succeeded);
void ReleaseShaderObjects(ShaderRecord& record);

// Fills the entry-point table once per process.
void LoadGLEntryPoints();
// Whether name is in a blank-separated extension list: an occurrence counts
// when a blank, a tab or the end of the list follows it.
bool ExtensionListHas(const char* list, const char* name);
bool HasGLExtension(const char* name);
bool HasWGLExtension(wgl::HDC dc, const char* name);
// Every name of a list separated by blanks, commas, semicolons or tabs.
bool HasAllGLExtensions(const char* list);
// Fills the capability values and writes the report; false when a required
// feature is missing.
bool CheckGLCapabilities(wgl::HDC dc);
// The candidate nearest to the requested sample count; the earlier one on a
// tie. -1 for no candidates.
int PickNearestSamples(const int* samples, int count, int requested);
// The main window's client size; 0 x 0 while minimised.
void GetClientSize(int* width, int* height);

// Geometry side (geometry.cpp).
void ApplyVertexFormat(int vertexFormat);
// Binds the vertex source: a buffer handle and byte offset, or -1 and the
// address of vertices in memory.
void BindVertexSource(int buffer, intptr_t offset);
void ReleaseGeometry();
void ReleaseShaders();
void ReleaseTextures();

// Texture side (textures.cpp).
// The GL forms of an image format: false for formats without one (0, 17, 19,
// 27, 28 and anything outside the table). `dataless` asks for the pixel type
// of an allocation without data (GL_FLOAT for the float formats).
bool GetFormatGL(int format, bool dataless, GLenum* internalFormat, GLenum* clientFormat, GLenum* pixelType);
bool UploadImage(const cImage& image, cTextureRecord& record, cImage* scratch);
void ReleaseTextureObject(cTextureRecord& record);
void ApplySamplerState(GLenum target, const SamplerStateRecord& state);
cTextureDevice& TextureDevice();

}  // namespace gl

class cRenderGL : public cRender::Stub {
public:
    int GetKind() override { return 1; }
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
// Makes the OpenGL back end the renderer that CreateRenderer creates.
bool CreateRenderer(int init);
}  // namespace cRender

}  // namespace comms
