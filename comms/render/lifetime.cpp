/*
 * Creates and destroys the renderer and keeps the drawing state around it: matrices, scissor
 * rectangle, current camera and the stacks for blend state, scissor and render targets. All of
 * this sits in one static State reached through S(); setters record a value there and pass it on
 * only if a renderer exists. The inverse and normal matrices are worked out on demand after the
 * world matrix changes. Pushes and pops must pair up, and a render target push also saves the
 * camera state and the scissor rectangle.
 */
#include "comms/render/lifetime.h"

#include "ClassEngine/hooks.h"

#include <cmath>
#include <cstring>

#include "comms/core/log.h"
#include "comms/render/fonts.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/shader_source.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"

namespace comms::cRender {

// The inverted bounds make IsEmptyRect true, which stands for no clipping.
const cBounds2 kNoClipRect(1e30f, 1e30f, -1e30f, -1e30f);

namespace {

// The Valid flags tell whether worldInverse and normal still belong to world. camera is borrowed:
// nothing here deletes it, so it must stay alive while it is current.
struct State {
    cMat4 world = cMat4::Identity;
    cMat4 worldInverse = cMat4::Identity;
    bool worldInverseValid = true;
    cMat3 normal = cMat3::Identity;
    bool normalValid = true;
    cMat4 texture[4] = {cMat4::Identity, cMat4::Identity, cMat4::Identity, cMat4::Identity};
    cBounds2 scissor = kNoClipRect;
    cList<int> blendStack;
    cList<cBounds2> scissorStack;
    cList<RenderTargetSet> targetStack;
    int deepest = 0;
    cViewer* camera = nullptr;
};

State& S() {
    static State s;
    return s;
}

// FindStandardConstant returns positions in this table, so the order is part of its result.
const char* const kStandardConstants[kStandardConstantCount] = {
    "g_ViewportWidth",     "g_ViewportHeight",         "g_ViewportInvWidth",
    "g_ViewportInvHeight", "g_WorldMatrix",            "g_WorldMatrixInverse",
    "g_ViewerPos",         "g_WorldViewMatrix",        "g_ViewProjectionMatrix",
    "g_WorldViewProjectionMatrix", "g_ProjectionMatrix", "g_ScreenMatrix",
    "g_ScreenMatrixInverse", "g_NormalMatrix",         "g_NormalViewMatrix",
    "g_TimeSec",           "g_FrameTimeSec",           "g_TextureMatrix0",
    "g_TextureMatrix1",    "g_TextureMatrix2",         "g_TextureMatrix3",
};

bool IsEmptyRect(const cBounds2& r) { return r.x0 > r.x1 || r.y0 > r.y1; }

}  // namespace

// The renderer must already be set, because ResetRenderStates sends its defaults to the current
// one.
void PrepareNewRenderer() {
    NewRendererGeneration();
    InstallWidgetDrawHooks();
    SetInFrame(false);
    ResetRenderStates();
    LogMessage("Registering vertex formats...");
    RegisterVertexFormats();
    LoadShaderCache();
}

// Returns false without making anything if a renderer exists. The new one is installed before Init
// and stays installed when Init fails, so another attempt needs DestroyRenderer first.
bool CreateRendererWith(Stub* (*make)(), int init) {
    if (GetRenderer()) return false;
    Stub* r = make();
    SetRenderer(r);
    if (!r->Init(init)) return false;
    PrepareNewRenderer();
    return true;
}

void InstallRendererHooksFor(bool (*create)(int)) {
    hooks::Table& t = hooks::Get();
    t.createRenderer = create;
    t.destroyRenderer = DestroyRenderer;
    t.hasRenderer = [] { return GetRenderer() != nullptr; };
    t.uiFontHasGlyph = FontHasGlyph;
}

void DestroyRenderer() {
    Stub* r = GetRenderer();
    if (!r) return;
    // Shutdown runs while GetRenderer still returns this object; the pointer is cleared only after
    // the delete.
    r->Shutdown();
    delete r;
    SetRenderer(nullptr);
    State& s = S();
    s.blendStack.count = 0;
    s.scissorStack.count = 0;
    for (RenderTargetSet& set : s.targetStack) set.targets.count = 0, set.faces.count = 0;
    s.targetStack.count = 0;
}

// Writes the cache and calls the renderer directly, because a setter such as SetScissorRect skips
// unchanged values and a new renderer must receive them all. The stacks and the camera are left
// alone.
void ResetRenderStates() {
    Stub* r = GetRenderer();
    StateCache& c = GetStateCache();
    State& s = S();
    c.depthState = -1;
    if (r) r->SetDepthState(-1);
    c.blendState = -1;
    if (r) r->SetBlendState(-1);
    c.cullMode = 0;
    if (r) r->SetCullMode(0);
    s.world = cMat4::Identity;
    s.worldInverse = cMat4::Identity;
    s.worldInverseValid = true;
    s.normal = cMat3::Identity;
    s.normalValid = true;
    for (cMat4& m : s.texture) m = cMat4::Identity;
    c.wireframe = false;
    if (r) r->SetWireframe(false);
    s.scissor = kNoClipRect;
    if (r) r->SetScissor(&s.scissor);
}

bool IsDirect3DRenderer() { return GetRendererKind() == 2; }

int FindStandardConstant(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kStandardConstantCount; ++i)
        if (std::strcmp(kStandardConstants[i], name) == 0) return i;
    return -1;
}

void SetCurrentCamera(cViewer* camera) {
    S().camera = camera;
    Stub* r = GetRenderer();
    if (!r) return;
    // A null camera leaves the viewport as it was; the standard constants are refreshed either
    // way.
    if (camera) {
        const float* v = camera->params.viewport;
        cBounds2 rect(v[0], v[1], v[2], v[3]);
        r->SetViewport(&rect);
    }
    r->SetStandardConstants();
}

cViewer* GetCurrentCamera() { return S().camera; }

const cMat4& GetWorldMatrix() { return S().world; }

void SetWorldMatrix(const cMat4& m) {
    State& s = S();
    s.world = m;
    s.worldInverseValid = false;
    s.normalValid = false;
    if (Stub* r = GetRenderer()) r->SetStandardConstants();
}

const cMat4& GetWorldMatrixInverse() {
    State& s = S();
    if (!s.worldInverseValid) {
        // A matrix that can't be inverted yields identity, and that result counts as valid until
        // the world matrix is set again.
        if (!cMat4::Invert(s.world, s.worldInverse)) s.worldInverse = cMat4::Identity;
        s.worldInverseValid = true;
    }
    return s.worldInverse;
}

// Inverse transpose of the upper 3x3 part, which keeps normals perpendicular to surfaces under
// uneven scaling: scale (2,1,1) gives (0.5,1,1). The result isn't normalised.
const cMat3& GetNormalMatrix() {
    State& s = S();
    if (!s.normalValid) {
        cMat3 m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.At(r, c) = s.world.At(r, c);
        if (cMat3::Invert(m, s.normal)) s.normal.Transpose();
        else s.normal = cMat3::Identity;
        s.normalValid = true;
    }
    return s.normal;
}

const cMat4& GetTextureMatrix(int i) { return S().texture[i >= 0 && i <= 3 ? i : 0]; }
const cBounds2& GetScissorRect() { return S().scissor; }

void PushBlendState() { S().blendStack.Add(GetStateCache().blendState); }

void PopBlendState() {
    cList<int>& st = S().blendStack;
    if (st.count == 0) return;
    int top = st[st.count - 1];
    st.count -= 1;
    if (GetRenderer()) SetBlendState(top);
}

// Two empty rectangles count as equal, and so do edges within 0.001, which saves a renderer call.
// A skipped rectangle isn't stored, so later calls still compare with the last stored one.
void SetScissorRect(const cBounds2& r) {
    cBounds2& cur = S().scissor;
    if (IsEmptyRect(cur) && IsEmptyRect(r)) return;
    if (std::fabs(r.x0 - cur.x0) <= 0.001f && std::fabs(r.y0 - cur.y0) <= 0.001f &&
        std::fabs(r.x1 - cur.x1) <= 0.001f && std::fabs(r.y1 - cur.y1) <= 0.001f)
        return;
    cur = r;
    if (Stub* rd = GetRenderer()) rd->SetScissor(&cur);
}

void PushScissorRect() { S().scissorStack.Add(S().scissor); }

void PopScissorRect() {
    cList<cBounds2>& st = S().scissorStack;
    if (st.count == 0) return;
    cBounds2 top = st[st.count - 1];
    st.count -= 1;
    SetScissorRect(top);
}

void PushRenderTargets(const int* targets, int count, int depthBuffer, const int* faces, bool keepAspect) {
    State& s = S();
    if (count < 0) count = 0;
    RenderTargetSet set;
    if (targets && count > 0) set.targets.AddArray(targets, count);
    set.depthBuffer = depthBuffer;
    if (faces && count > 0) set.faces.AddArray(faces, count);
    s.targetStack.Add(set);
    if (s.targetStack.count > s.deepest) s.deepest = s.targetStack.count;
    Stub* r = GetRenderer();
    if (r) r->SetRenderTargets(set.targets.items, set.targets.count, depthBuffer, faces ? set.faces.items : nullptr);
    if (cViewer* cam = s.camera) {
        cam->PushState();
        // The aspect ratio is pinned to the one in use before the viewport takes on the size of
        // target 0.
        if (keepAspect) {
            cam->params.aspect = cam->aspectUsed;
            cam->UpdateCamera();
        }
        if (r && set.targets.count > 0) {
            cam->params.viewport[0] = 0, cam->params.viewport[1] = 0;
            cam->params.viewport[2] = float(GetTextureWidth(set.targets[0]));
            cam->params.viewport[3] = float(GetTextureHeight(set.targets[0]));
        }
        cam->UpdateCamera();
        SetCurrentCamera(cam);
    }
    // The outer rectangle was meant for the previous target, so it is saved and drawing to the new
    // one starts unclipped.
    PushScissorRect();
    SetScissorRect(kNoClipRect);
}

// Binds the set that is on top after the removal, or no targets when none is left. The camera
// current at the push must be current again here, because PopState acts on the current one. With
// an empty stack, camera and scissor stay untouched.
void PopRenderTargets() {
    State& s = S();
    if (s.targetStack.count == 0) return;
    s.targetStack.RemoveRange(s.targetStack.count - 1, 1);
    Stub* r = GetRenderer();
    if (r) {
        if (s.targetStack.count > 0) {
            RenderTargetSet& top = s.targetStack[s.targetStack.count - 1];
            r->SetRenderTargets(top.targets.items, top.targets.count, top.depthBuffer,
                                top.faces.count > 0 ? top.faces.items : nullptr);
        } else {
            r->SetRenderTargets(nullptr, 0, -1, nullptr);
        }
    }
    if (cViewer* cam = s.camera) {
        cam->PopState();
        SetCurrentCamera(cam);
    }
    PopScissorRect();
}

}  // namespace comms::cRender
