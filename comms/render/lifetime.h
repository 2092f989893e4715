#pragma once
// The renderer's life from creation to shutdown, and the render state kept
// beside it: the state cache reset, the world matrix with its cached inverse
// and normal matrix, the texture matrices, the current camera, and the
// blend, scissor and render-target stacks (pushes and pops in matched pairs
// within a frame; pops of an empty stack are ignored).

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/core/math.h"
#include "comms/render/render.h"

namespace comms {
class cViewer;

struct RenderTargetSet {
    cList<int> targets;
    int depthBuffer = -1;
    cList<int> faces;  // empty unless the targets are cube maps
};

namespace cRender {

// {1e30, 1e30, -1e30, -1e30}: empty, that is no scissor clipping.
extern const cBounds2 kNoClipRect;

// Steps after a new renderer's Init succeeded: the in-frame flag cleared,
// the states reset, the standard vertex formats registered, the shader cache
// loaded. The renderer
// must already be the global one.
void PrepareNewRenderer();
// Fills the widget library's camera and gizmo drawing slots (done by
// PrepareNewRenderer).
void InstallWidgetDrawHooks();
// Shuts down and deletes the renderer and empties the stacks; nothing
// without a renderer.
void DestroyRenderer();
// The body of each back end's CreateRenderer: false when a renderer exists;
// otherwise makes one with make and runs its Init. A failed Init leaves the
// renderer in place (the caller goes straight to its shutdown without a main
// loop); a good one is prepared with PrepareNewRenderer.
bool CreateRendererWith(Stub* (*make)(), int init);
// Puts a back end's CreateRenderer, DestroyRenderer and the renderer query into
// the engine's hook table.
void InstallRendererHooksFor(bool (*create)(int));
void ResetRenderStates();
bool IsDirect3DRenderer();

// Index of one of the 21 standard constant names (exact case), or -1.
int FindStandardConstant(const char* name);
constexpr int kStandardConstantCount = 21;

void SetCurrentCamera(cViewer* camera);
const cMat4& GetWorldMatrixInverse();
const cMat3& GetNormalMatrix();

void PushBlendState();
void PopBlendState();
void SetScissorRect(const cBounds2& r);
void PushScissorRect();
void PopScissorRect();
void PushRenderTargets(const int* targets, int count, int depthBuffer, const int* faces, bool keepAspect);
void PopRenderTargets();

}  // namespace cRender
}  // namespace comms
