#pragma once
// The render facade's immediate batches: 2D lines, 3D lines, screen triangles
// and world triangles, each drawn with one draw call per flush, plus the
// facade's small conveniences (sampler states, depth test, shader override,
// scene parameters, message box).
//
// Colours are 0xAARRGGBB and are stored as the bytes R, G, B, A. Screen entry
// points take y counted down from the top of the current viewport and store
// it counted up (H - y).

#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/image.h"
#include "comms/core/list.h"
#include "comms/core/math.h"

namespace comms {
class cViewer;

#pragma pack(push, 1)
struct ColoredVertex {
    float x, y, z;
    uint8_t color[4];  // R, G, B, A
};
struct BatchVertex {
    float x, y, z;
    uint8_t color[4];
    float u0, v0, u1, v1;
};
#pragma pack(pop)
static_assert(sizeof(ColoredVertex) == 16);
static_assert(sizeof(BatchVertex) == 32);

namespace RenderSystem {

constexpr int kScreenTriangleFlushAbove = 300;
constexpr int kWorldLineFlushAbove = 20000;

// The four batches (read by tests and by code that inspects queued work).
cList<ColoredVertex>& ScreenLines();
cList<ColoredVertex>& WorldLines();
cList<BatchVertex>& ScreenTriangles();
cList<BatchVertex>& WorldTriangles();

void QueueWorldTriangle(const cVec3& p0, const cVec3& p1, const cVec3& p2, const float uv0[6], const float uv1[6],
                        uint32_t c0, uint32_t c1, uint32_t c2);
void QueueWorldTriangleUV(const cVec3& p0, const cVec3& p1, const cVec3& p2, const float uv0[6], uint32_t c0,
                          uint32_t c1, uint32_t c2);
void QueueWorldTriangleColor(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c);
void QueueWorldTriangleColors(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c0, uint32_t c1,
                              uint32_t c2);
void QueueWorldQuad(const cVec3 p[4], const float a[4], const float b[4], const uint32_t c[4]);
void QueueWorldQuadColor(const cVec3 p[4], uint32_t c);
void QueueWorldQuadUV(const cVec3 p[4], const float r[4], uint32_t c);
void QueueWorldQuadColors(const cVec3 p[4], const uint32_t c[4]);

void QueueScreenTriangle(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c0, uint32_t c1, uint32_t c2,
                         const float uv0[6], const float uv1[6]);
void QueueScreenTriangleColors(const cVec3& p0, const cVec3& p1, const cVec3& p2, uint32_t c0, uint32_t c1,
                               uint32_t c2);
void QueueScreenQuad(const cVec3 p[4], const uint32_t c[4], const float a[4], const float b[4]);
void QueueScreenQuadUV(const cVec3 p[4], const uint32_t c[4], const float r[4]);
void QueueScreenRect(const float rect[4], float z, const uint32_t c[4]);
void QueueScreenRectColor(const float rect[4], float z, uint32_t c);
void QueueScreenRectUV(const float rect[4], const float r[4], float z, const uint32_t c[4]);
void QueueScreenRectUVColor(const float rect[4], const float r[4], float z, uint32_t c);
void QueueScreenPointSquare(float x, float y, float side, uint32_t c);

void QueueWorldLine(const cVec3& p0, const cVec3& p1, uint32_t c0, uint32_t c1);
void QueueWorldLineColor(const cVec3& p0, const cVec3& p1, uint32_t c);
void QueueScreenLine(float x0, float y0, float x1, float y1, float z, uint32_t c0, uint32_t c1);
void QueueScreenLineColor(float x0, float y0, float x1, float y1, float z, uint32_t c);
void QueueScreenRectFrame(const float rect[4], float z, uint32_t c);

// Draws and empties the flagged batches, in the order screen triangles, world
// triangles, 2D lines, 3D lines. The first call loads the batch shaders and
// the default texture whatever the flags.
void Flush(bool screenTriangles, bool worldTriangles, bool lines2D, bool lines3D);
void FlushAll();
void SetShaderOverride(int shader);
void ResetShaderOverride();

int GetWorldShader(const char* name);
int GetScreenShader(const char* name);

void SetDepthTest(bool on);
void SetTexture(int sampler, int texture);
void SetShader(int shader);
int GetShaderConstant(int shader, const char* name);
void SetShaderMatrix(int shader, int constant, const cMat4& m);
struct ShaderVector4 { int shader, constant; cVec4 v; };
struct ShaderVector3 { int shader, constant; cVec3 v; };
void SetShaderVector4(ShaderVector4 value);
void SetShaderVector3(ShaderVector3 value);
int SetShaderFloat(int shader, int constant, float v);
int GetTextureWidth(int texture);
int GetTextureHeight(int texture);
void DeleteTexture(int texture);
int CreateTexture(const cImage& image);
int CreateTextureClamped(const cImage& image);
void ClearColorBuffer();
int GetVideoMemorySize();
cViewer* GetCamera();
cViewer* GetActiveCamera();
void SetSceneParams(cMat4 m);
cMat4* GetSceneParams();
void* GetMainWindow();
// Copies the current camera's view-projection into the scene parameters
// (once per frame, before the scene draws); nothing without a camera.
void SetupVPTM();
// (0, 0, width, height) of a texture or render target.
cBounds2 GetTextureRect(int texture);

int GetSamplerTrilinearClamp();
int GetSamplerLinearClamp();
int GetSamplerTrilinearWrap();
int GetSamplerLinearWrap();
int GetSamplerNearestWrap();
int GetSamplerBilinearClamp();
int GetSamplerBilinearWrap();

// Forgets the cached handles and empties the batches (tests and a renderer
// restart).
void ResetForNewRenderer();

}  // namespace RenderSystem

// A Win32-style message box (type: buttons in the low nibble, icon bits
// 0x10 error, 0x30 warning, 0x40 information) owned by the main window;
// returns IDOK 1, IDCANCEL 2, IDYES 6 or IDNO 7.
int ShowMessageBox(const char* text, const char* caption, unsigned type);
// Exchanges bytes 0 and 2 of each 4-byte pixel; the count, 0 for null.
int SwapRedBluePixels(uint8_t* pixels, int count);
// Only images of 4 bytes per texel are changed; others give 0.
int SwapRedBlue(cImage& image);
int GetScrollerWidth();

}  // namespace comms
