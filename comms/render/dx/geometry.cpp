// Vertex and index buffers, the four draws with their binding caches, and the
// fixed render states: blend, depth, cull, wireframe and the stencil passes.

#include <cstring>

#include "comms/render/dx/render_dx.h"
#include "comms/render/handles.h"

namespace comms {

using dx::G;

namespace dx {

namespace {

// Primitives drawn from n vertices or indices; 0 for an unknown type.
int PrimitiveCount(int type, int n) {
    switch (type) {
    case 0: return n;
    case 1: return n / 2;
    case 2: return n - 1;
    case 3: return n / 3;
    case 4:
    case 5: return n - 2;
    default: return 0;
    }
}

d3d9::IndexFormat IndexFormatOf(int indexSize) { return indexSize == 2 ? d3d9::FMT_INDEX16 : d3d9::FMT_INDEX32; }
int IndexBytes(int indexSize) { return indexSize == 2 ? 2 : 4; }

// What a draw needs: a device, a current shader and its vertex stride.
bool DrawReady(int type, int* stride) {
    Globals& g = G();
    if (!g.device || g.currentShader < 0 || type < 0 || type > 5) return false;
    if (g.currentVertexFormat < 0 || g.currentVertexFormat >= g.vertexFormats.count) return false;
    *stride = g.vertexFormats[g.currentVertexFormat].stride;
    return *stride > 0;
}

bool BoundVertexBuffer(VertexBufferRecord** out) {
    Globals& g = G();
    const int h = g.currentVertexBuffer;
    if (h < 0 || h >= g.vertexBuffers.count || !g.vertexBuffers[h].buffer) return false;
    *out = &g.vertexBuffers[h];
    return true;
}

}  // namespace

void ReleaseBuffers() {
    Globals& g = G();
    if (g.device) {
        g.device->SetStreamSource(0, nullptr, 0, 0);
        g.device->SetIndices(nullptr);
    }
    for (auto& v : g.vertexBuffers)
        if (v.buffer) v.buffer->Release();
    for (auto& i : g.indexBuffers)
        if (i.buffer) i.buffer->Release();
    g.vertexBuffers.SetCapacity(0);
    g.vertexBufferFree.SetCapacity(0);
    g.indexBuffers.SetCapacity(0);
    g.indexBufferFree.SetCapacity(0);
}

}  // namespace dx

// ---- Buffers

int cRenderDX::CreateVertexBuffer(const void* data, int size) {
    dx::Globals& g = G();
    if (!g.device || size <= 0) return -1;
    dx::VertexBufferRecord r;
    if (d3d9::Failed(g.device->CreateVertexBuffer(uint32_t(size), 0, 0, d3d9::POOL_MANAGED, &r.buffer))) return -1;
    void* bits = nullptr;
    if (data && !d3d9::Failed(r.buffer->Lock(0, 0, &bits, 0))) {
        std::memcpy(bits, data, size_t(size));
        r.buffer->Unlock();
    }
    r.size = size;
    return TakeHandle(g.vertexBuffers, g.vertexBufferFree, r);
}

int cRenderDX::CreateIndexBuffer(const void* data, int count, int indexSize) {
    dx::Globals& g = G();
    const int64_t bytes = int64_t(count) * dx::IndexBytes(indexSize);
    if (!g.device || count <= 0 || bytes > 0x7FFFFFFF) return -1;
    dx::IndexBufferRecord r;
    if (d3d9::Failed(g.device->CreateIndexBuffer(uint32_t(bytes), 0, dx::IndexFormatOf(indexSize), d3d9::POOL_MANAGED,
                                                 &r.buffer)))
        return -1;
    void* bits = nullptr;
    if (data && !d3d9::Failed(r.buffer->Lock(0, 0, &bits, 0))) {
        std::memcpy(bits, data, size_t(bytes));
        r.buffer->Unlock();
    }
    r.count = count;
    return TakeHandle(g.indexBuffers, g.indexBufferFree, r);
}

void cRenderDX::DeleteVertexBuffer(int buffer) {
    dx::Globals& g = G();
    if (buffer < 0 || buffer >= g.vertexBuffers.count || !g.vertexBuffers[buffer].buffer) return;
    if (g.currentVertexBuffer == buffer) {
        if (g.device) g.device->SetStreamSource(0, nullptr, 0, 0);
        g.currentVertexBuffer = -1;
        g.vertexBufferOffset = 0;
    }
    g.vertexBuffers[buffer].buffer->Release();
    g.vertexBuffers[buffer].buffer = nullptr;
    g.vertexBufferFree.Add(buffer);
}

void cRenderDX::DeleteIndexBuffer(int buffer) {
    dx::Globals& g = G();
    if (buffer < 0 || buffer >= g.indexBuffers.count || !g.indexBuffers[buffer].buffer) return;
    if (g.currentIndexBuffer == buffer) {
        if (g.device) g.device->SetIndices(nullptr);
        g.currentIndexBuffer = -1;
    }
    g.indexBuffers[buffer].buffer->Release();
    g.indexBuffers[buffer].buffer = nullptr;
    g.indexBufferFree.Add(buffer);
}

void cRenderDX::SetVertexBuffer(int buffer, int offset) {
    dx::Globals& g = G();
    if (buffer == g.currentVertexBuffer && offset == g.vertexBufferOffset) return;
    if (!g.device) return;
    if (buffer == -1) {
        g.device->SetStreamSource(0, nullptr, 0, 0);
    } else if (buffer >= 0 && buffer < g.vertexBuffers.count && g.vertexBuffers[buffer].buffer &&
               g.currentVertexFormat >= 0 && g.currentVertexFormat < g.vertexFormats.count && offset >= 0) {
        g.device->SetStreamSource(0, g.vertexBuffers[buffer].buffer, uint32_t(offset),
                                  uint32_t(g.vertexFormats[g.currentVertexFormat].stride));
    }
    g.currentVertexBuffer = buffer;
    g.vertexBufferOffset = offset;
}

void cRenderDX::SetIndexBuffer(int buffer) {
    dx::Globals& g = G();
    if (buffer == g.currentIndexBuffer || !g.device) return;
    if (buffer == -1)
        g.device->SetIndices(nullptr);
    else if (buffer >= 0 && buffer < g.indexBuffers.count && g.indexBuffers[buffer].buffer)
        g.device->SetIndices(g.indexBuffers[buffer].buffer);
    g.currentIndexBuffer = buffer;
}

// ---- Draws

void cRenderDX::DrawVertices(int primitive, const void* vertices, int vertexCount) {
    int stride = 0;
    if (!dx::DrawReady(primitive, &stride) || !vertices) return;
    SetVertexBuffer(-1, 0);
    SetIndexBuffer(-1);
    const int n = dx::PrimitiveCount(primitive, vertexCount);
    if (n <= 0) return;
    G().device->DrawPrimitiveUP(d3d9::PrimitiveType(primitive + 1), uint32_t(n), vertices, uint32_t(stride));
}

void cRenderDX::DrawVertexBuffer(int primitive, int firstVertex, int vertexCount) {
    int stride = 0;
    dx::VertexBufferRecord* vb = nullptr;
    if (!dx::DrawReady(primitive, &stride) || !dx::BoundVertexBuffer(&vb)) return;
    SetIndexBuffer(-1);
    // Only vertices inside the buffer (past the bound offset) are drawn.
    const int total = (vb->size - G().vertexBufferOffset) / stride;
    if (firstVertex < 0 || firstVertex > total) return;
    if (vertexCount == -1) vertexCount = total - firstVertex;
    if (vertexCount < 0 || vertexCount > total - firstVertex) return;
    const int n = dx::PrimitiveCount(primitive, vertexCount);
    if (n <= 0) return;
    G().device->DrawPrimitive(d3d9::PrimitiveType(primitive + 1), uint32_t(firstVertex), uint32_t(n));
}

void cRenderDX::DrawIndexed(int primitive, const void* vertices, int vertexCount, const void* indices, int indexCount,
                            int indexSize) {
    int stride = 0;
    if (!dx::DrawReady(primitive, &stride) || !vertices || !indices || vertexCount <= 0) return;
    SetIndexBuffer(-1);
    SetVertexBuffer(-1, 0);
    const int n = dx::PrimitiveCount(primitive, indexCount);
    if (n <= 0) return;
    G().device->DrawIndexedPrimitiveUP(d3d9::PrimitiveType(primitive + 1), 0, uint32_t(vertexCount), uint32_t(n),
                                       indices, dx::IndexFormatOf(indexSize), vertices, uint32_t(stride));
}

void cRenderDX::DrawIndexedBuffers(int primitive, int firstIndex, int indexCount) {
    dx::Globals& g = G();
    int stride = 0;
    dx::VertexBufferRecord* vb = nullptr;
    if (!dx::DrawReady(primitive, &stride) || !dx::BoundVertexBuffer(&vb)) return;
    const int ib = g.currentIndexBuffer;
    if (ib < 0 || ib >= g.indexBuffers.count || !g.indexBuffers[ib].buffer) return;
    const int indices = g.indexBuffers[ib].count;
    if (firstIndex < 0 || firstIndex > indices) return;
    if (indexCount == -1) indexCount = indices - firstIndex;
    if (indexCount < 0 || indexCount > indices - firstIndex) return;
    const int n = dx::PrimitiveCount(primitive, indexCount);
    if (n <= 0) return;
    g.device->DrawIndexedPrimitive(d3d9::PrimitiveType(primitive + 1), 0, 0, uint32_t(vb->size / stride),
                                   uint32_t(firstIndex), uint32_t(n));
}

// ---- Fixed states

void cRenderDX::SetWireframe(bool on) {
    if (G().device) G().device->SetRenderState(d3d9::RS_FILLMODE, on ? d3d9::FILL_WIREFRAME : d3d9::FILL_SOLID);
}

void cRenderDX::SetBlendState(int state) {
    dx::Globals& g = G();
    if (!g.device || state < -1 || state >= g.blends.count) return;
    if (state == -1) {
        g.device->SetRenderState(d3d9::RS_ALPHABLENDENABLE, 0);
        g.device->SetRenderState(d3d9::RS_COLORWRITEENABLE, 15);
        return;
    }
    const dx::BlendRecord& b = g.blends[state];
    if (b.enabled) {
        g.device->SetRenderState(d3d9::RS_ALPHABLENDENABLE, 1);
        g.device->SetRenderState(d3d9::RS_SRCBLEND, uint32_t(b.source + 1));
        g.device->SetRenderState(d3d9::RS_DESTBLEND, uint32_t(b.destination + 1));
        g.device->SetRenderState(d3d9::RS_BLENDOP, uint32_t(b.operation + 1));
    } else {
        g.device->SetRenderState(d3d9::RS_ALPHABLENDENABLE, 0);
    }
    g.device->SetRenderState(d3d9::RS_COLORWRITEENABLE, uint32_t(b.writeMask & 15));
}

void cRenderDX::SetDepthState(int state) {
    dx::Globals& g = G();
    if (!g.device || state < -1 || state >= g.depths.count) return;
    if (state == -1) {
        g.device->SetRenderState(d3d9::RS_ZENABLE, 0);
        g.device->SetRenderState(d3d9::RS_ZWRITEENABLE, 0);
        g.device->SetRenderState(d3d9::RS_ZFUNC, d3d9::CMP_NEVER);
        return;
    }
    const dx::DepthRecord& d = g.depths[state];
    g.device->SetRenderState(d3d9::RS_ZENABLE, d.test ? 1 : 0);
    g.device->SetRenderState(d3d9::RS_ZWRITEENABLE, d.write ? 1 : 0);
    g.device->SetRenderState(d3d9::RS_ZFUNC, uint32_t(d.compare + 1));
}

void cRenderDX::SetCullMode(int mode) {
    static const uint32_t kCull[3] = {d3d9::CULL_NONE, d3d9::CULL_CW, d3d9::CULL_CCW};
    if (G().device && mode >= 0 && mode <= 2) G().device->SetRenderState(d3d9::RS_CULLMODE, kCull[mode]);
}

void cRenderDX::BeginStencilVolume(bool depthFail) {
    d3d9::Device* d = G().device;
    if (!d) return;
    d->SetRenderState(d3d9::RS_STENCILENABLE, 1);
    d->SetRenderState(d3d9::RS_TWOSIDEDSTENCILMODE, 1);
    d->Clear(0, nullptr, d3d9::CLEAR_STENCIL, 0, 0.0f, 0);
    // Through the caching wrappers, so their cached values stay true.
    // The states are found again on every call (the tables are
    // find-or-create), so no handle outlives a renderer shutdown.
    const int blend = cRender::CreateBlendState(BlendOne, BlendZero, BlendAdd, 0);
    const int depth = cRender::CreateDepthState(true, false, CmpLess);
    cRender::SetBlendState(blend);
    cRender::SetDepthState(depth);
    cRender::SetCullMode(0);
    d->SetRenderState(d3d9::RS_STENCILFUNC, d3d9::CMP_ALWAYS);
    d->SetRenderState(d3d9::RS_CCW_STENCILFUNC, d3d9::CMP_ALWAYS);
    d->SetRenderState(d3d9::RS_STENCILREF, 0);
    d->SetRenderState(d3d9::RS_STENCILMASK, 0xFFFFFFFFu);
    d->SetRenderState(d3d9::RS_STENCILFAIL, d3d9::STENCILOP_KEEP);
    d->SetRenderState(d3d9::RS_CCW_STENCILFAIL, d3d9::STENCILOP_KEEP);
    if (!depthFail) {
        d->SetRenderState(d3d9::RS_STENCILZFAIL, d3d9::STENCILOP_KEEP);
        d->SetRenderState(d3d9::RS_STENCILPASS, d3d9::STENCILOP_INCR);
        d->SetRenderState(d3d9::RS_CCW_STENCILZFAIL, d3d9::STENCILOP_KEEP);
        d->SetRenderState(d3d9::RS_CCW_STENCILPASS, d3d9::STENCILOP_DECR);
    } else {
        d->SetRenderState(d3d9::RS_STENCILZFAIL, d3d9::STENCILOP_INCR);
        d->SetRenderState(d3d9::RS_STENCILPASS, d3d9::STENCILOP_KEEP);
        d->SetRenderState(d3d9::RS_CCW_STENCILZFAIL, d3d9::STENCILOP_DECR);
        d->SetRenderState(d3d9::RS_CCW_STENCILPASS, d3d9::STENCILOP_KEEP);
    }
}

namespace {
void StencilTest(uint32_t func) {
    d3d9::Device* d = G().device;
    if (!d) return;
    d->SetRenderState(d3d9::RS_TWOSIDEDSTENCILMODE, 0);
    d->SetRenderState(d3d9::RS_STENCILFUNC, func);
    d->SetRenderState(d3d9::RS_STENCILZFAIL, d3d9::STENCILOP_KEEP);
    d->SetRenderState(d3d9::RS_STENCILPASS, d3d9::STENCILOP_KEEP);
}
}  // namespace

void cRenderDX::SetStencilTestZero() { StencilTest(d3d9::CMP_EQUAL); }
void cRenderDX::SetStencilTestNonZero() { StencilTest(d3d9::CMP_NOTEQUAL); }
void cRenderDX::DisableStencil() {
    if (G().device) G().device->SetRenderState(d3d9::RS_STENCILENABLE, 0);
}

}  // namespace comms
