// Textures, samplers and render targets are not built in this back end yet:
// every texture slot answers the interface's defaults (no texture, width -1,
// format 0, one level, no record), so callers take their no-texture paths.
#include "comms/render/gl/render_gl.h"

namespace comms {
namespace gl {
void ReleaseTextures() {}
}  // namespace gl

int cRenderGL::GetTexture(const char*) { return -1; }
void cRenderGL::ReloadTextures() {}
void cRenderGL::ReloadTexturesByName(const char*) {}
bool cRenderGL::ReloadTexture(int) { return false; }
void cRenderGL::UnloadTextures() {}
int cRenderGL::CreateTextureFromImage(const cImage*) { return -1; }
int cRenderGL::LoadTexture(const char*) { return -1; }
void cRenderGL::UpdateTexture(int, const cList<cImage*>&, const cList<cBounds2>&) {}
void cRenderGL::DeleteTexture(int) {}
const cTextureRecord* cRenderGL::GetTextureRecord(int) { return nullptr; }
int cRenderGL::GetTextureWidth(int) { return -1; }
int cRenderGL::GetTextureHeight(int) { return -1; }
int cRenderGL::GetTextureDepth(int) { return -1; }
int cRenderGL::GetTextureFormat(int) { return 0; }
int cRenderGL::GetTextureLevels(int) { return 1; }
bool cRenderGL::IsRenderTexture(int) { return false; }
bool cRenderGL::IsFormatSupported(int) { return false; }
int cRenderGL::CreateSamplerState(int, int, int, int) { return -1; }
void cRenderGL::SetTextureSampler(int, int) {}
void cRenderGL::SetTexture(int, int) {}
int cRenderGL::CreateTexture(int, int, int, bool, int) { return -1; }
int cRenderGL::CreateDepthBuffer(int, int) { return -1; }
void cRenderGL::SetRenderTargets(const int*, int, int, const int*) {}
void cRenderGL::ResizeTexture(int, int, int) {}
bool cRenderGL::ReadRenderTarget(int, cImage*) { return false; }

}  // namespace comms
