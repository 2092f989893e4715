// Vertex formats, buffers, draws, blend, depth and cull states and the
// stencil volume.
#include "comms/render/gl/render_gl.h"
#include "comms/render/handles.h"

namespace comms {
namespace gl {

namespace {

// The position in each of these four tables is the integer code that callers pass and that state
// records store, so primitive 3 is GL_TRIANGLES and compare 1 is GL_LESS. Inserting or reordering
// entries changes the meaning of existing codes.
const GLenum kPrimitives[] = {GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
const GLenum kFactors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                           GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
const GLenum kOperations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
const GLenum kCompares[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// The sign is tested before the cast, because -1 as size_t would be a huge index. With the six
// primitives, 5 gives GL_TRIANGLE_FAN, while 6 and -1 give the fallback.
template <class T, size_t N>
GLenum Map(const T (&table)[N], int i, GLenum fallback) {
    return i >= 0 && size_t(i) < N ? table[i] : fallback;
}

const VertexFormatRecord* Format(int h) {
    const Globals& g = G();
    return h >= 0 && h < g.vertexFormats.count ? &g.vertexFormats[h] : nullptr;
}

// A deleted buffer keeps its slot in the list with object 0, so a range check alone would accept
// dead handles.
bool ValidVertexBuffer(int h) {
    const Globals& g = G();
    return h >= 0 && h < g.vertexBuffers.count && g.vertexBuffers[h].object != 0;
}
bool ValidIndexBuffer(int h) {
    const Globals& g = G();
    return h >= 0 && h < g.indexBuffers.count && g.indexBuffers[h].object != 0;
}

// Skips the GL call when h is already current, which holds only while currentIndexBuffer mirrors
// the real GL binding. An invalid handle unbinds and is recorded as -1.
void BindIndexBuffer(int h) {
    Globals& g = G();
    if (h == g.currentIndexBuffer) return;
    if (!ValidIndexBuffer(h)) {
        GL().glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        g.currentIndexBuffer = -1;
        return;
    }
    GL().glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, g.indexBuffers[h].object);
    g.currentIndexBuffer = h;
}

// Vertices drawn from memory: the pointers are set again on every draw.
void SourceFromMemory(const void* vertices) {
    // Recording offset 0 first makes the cached offset differ from the address, so the second call
    // cannot return early even if the same array was drawn last time.
    BindVertexSource(-1, 0);
    BindVertexSource(-1, reinterpret_cast<intptr_t>(vertices));
}

GLenum IndexType(int indexSize) { return indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT; }

}  // namespace

// Switches attribute arrays by difference: going from slots 0 to 2 to slots 0 and 1 disables slot
// 2 and touches nothing else. Pointers are not set here; the next BindVertexSource sends them
// because pointerFormat no longer matches. An unknown handle disables the old slots and leaves no
// format current.
void ApplyVertexFormat(int h) {
    Globals& g = G();
    if (h == g.currentVertexFormat) return;
    const VertexFormatRecord* from = Format(g.currentVertexFormat);
    const VertexFormatRecord* to = Format(h);
    for (int i = 0; i < kMaxVertexElements; ++i) {
        bool was = from && from->slots[i].count > 0;
        bool now = to && to->slots[i].count > 0;
        if (now && !was) GL().glEnableVertexAttribArrayARB(GLuint(i));
        if (was && !now) GL().glDisableVertexAttribArrayARB(GLuint(i));
    }
    g.currentVertexFormat = to ? h : -1;
}

void BindVertexSource(int h, intptr_t offset) {
    Globals& g = G();
    bool valid = ValidVertexBuffer(h);
    // The bind has to come before the pointer calls: GL ties each attribute pointer to the buffer
    // bound at that moment, and with none bound it reads the offset as a memory address.
    GL().glBindBufferARB(GL_ARRAY_BUFFER_ARB, valid ? g.vertexBuffers[h].object : 0);
    g.currentVertexBuffer = valid ? h : -1;
    g.vertexBufferOffset = offset;
    // Pointers are sent again if the buffer, the offset or the format differs from the last time;
    // a change of format alone is enough.
    if (g.pointersSet && g.pointerBuffer == g.currentVertexBuffer && g.pointerOffset == offset &&
        g.pointerFormat == g.currentVertexFormat)
        return;
    if (const VertexFormatRecord* f = Format(g.currentVertexFormat)) {
        for (int i = 0; i < kMaxVertexElements; ++i) {
            const AttributeSlot& s = f->slots[i];
            if (s.count < 1) continue;
            // GL_TRUE normalises integer components, so a byte of 255 reaches the shader as 1.0.
            // Float components are unaffected.
            GL().glVertexAttribPointerARB(GLuint(i), s.count, s.type == VCT_UByte ? GL_UNSIGNED_BYTE : GL_FLOAT,
                                          GL_TRUE, f->stride, reinterpret_cast<const void*>(offset + s.offset));
        }
    }
    g.pointersSet = true;
    g.pointerBuffer = g.currentVertexBuffer;
    g.pointerOffset = offset;
    g.pointerFormat = g.currentVertexFormat;
}

// Needs the GL context still current, since the buffer objects are deleted before the records that
// hold their names. The blend and depth tables are left alone.
void ReleaseGeometry() {
    Globals& g = G();
    g.vertexFormats.Free();
    g.currentVertexFormat = -1;
    g.pointerFormat = -1;
    // With this false, the leftover pointerBuffer and pointerOffset values are not trusted by the
    // next BindVertexSource.
    g.pointersSet = false;
    for (int i = 0; i < g.vertexBuffers.count; ++i)
        if (g.vertexBuffers[i].object) GL().glDeleteBuffersARB(1, &g.vertexBuffers[i].object);
    g.vertexBuffers.Free();
    g.vertexBufferFree.Free();
    g.currentVertexBuffer = -1;
    g.vertexBufferOffset = 0;
    for (int i = 0; i < g.indexBuffers.count; ++i)
        if (g.indexBuffers[i].object) GL().glDeleteBuffersARB(1, &g.indexBuffers[i].object);
    g.indexBuffers.Free();
    g.indexBufferFree.Free();
    g.currentIndexBuffer = -1;
}

}  // namespace gl

using namespace gl;

// Packs the elements in order without padding. With 4-byte floats and 1-byte UByte components,
// three floats, four bytes and two floats land at offsets 0, 12 and 16 with a stride of 24. Equal
// descriptions are not merged; each successful call adds a format.
int cRenderGL::RegisterVertexFormat(const VertexFormatDesc* desc) {
    if (!desc) return -1;
    VertexFormatRecord r;
    r.elements = desc->elements;
    int offset = 0;
    for (int i = 0; i < desc->elements.count; ++i) {
        const VertexElement& e = desc->elements[i];
        // The index test guards the write to slots below. A bad element rejects the whole format
        // before anything is added to the table.
        if (i >= kMaxVertexElements || !IsValidVertexElement(e)) return -1;
        r.slots[i] = AttributeSlot{e.componentType, e.componentCount, offset};
        offset += e.componentCount * GetComponentSize(e.componentType);
    }
    r.stride = offset;
    return G().vertexFormats.Add(r);
}

int cRenderGL::GetVertexSize(int vertexFormat) {
    const VertexFormatRecord* f = Format(vertexFormat);
    return f ? f->stride : 0;
}

int cRenderGL::CreateVertexBuffer(const void* data, int size) {
    if (size < 1) return -1;
    Globals& g = G();
    VertexBufferRecord r;
    GL().glGenBuffersARB(1, &r.object);
    GL().glBindBufferARB(GL_ARRAY_BUFFER_ARB, r.object);
    GL().glBufferDataARB(GL_ARRAY_BUFFER_ARB, size, data, GL_STATIC_DRAW_ARB);
    r.size = size;
    // The upload borrowed the array binding, so the current buffer is bound again to keep GL in
    // step with currentVertexBuffer.
    GL().glBindBufferARB(GL_ARRAY_BUFFER_ARB,
                         ValidVertexBuffer(g.currentVertexBuffer) ? g.vertexBuffers[g.currentVertexBuffer].object : 0);
    return TakeHandle(g.vertexBuffers, g.vertexBufferFree, r);
}

// The count is in indices, not bytes: 36 indices of size 2 upload 72 bytes.
int cRenderGL::CreateIndexBuffer(const void* data, int count, int indexSize) {
    if (count < 1 || (indexSize != 2 && indexSize != 4)) return -1;
    Globals& g = G();
    IndexBufferRecord r;
    GL().glGenBuffersARB(1, &r.object);
    GL().glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, r.object);
    GL().glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(count) * indexSize, data, GL_STATIC_DRAW_ARB);
    r.count = count;
    r.indexSize = indexSize;
    GL().glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB,
                         ValidIndexBuffer(g.currentIndexBuffer) ? g.indexBuffers[g.currentIndexBuffer].object : 0);
    return TakeHandle(g.indexBuffers, g.indexBufferFree, r);
}

void cRenderGL::DeleteVertexBuffer(int buffer) {
    Globals& g = G();
    if (!ValidVertexBuffer(buffer)) return;
    GL().glDeleteBuffersARB(1, &g.vertexBuffers[buffer].object);
    // Clearing the record sets object to 0, so a second delete of the same handle stops at the
    // validity check.
    g.vertexBuffers[buffer] = VertexBufferRecord{};
    if (!IsFreeHandle(g.vertexBufferFree, buffer)) g.vertexBufferFree.Add(buffer);
    if (g.currentVertexBuffer == buffer) BindVertexSource(-1, 0);
    // The handle goes on the free list and may come to name another GL object, so pointers cached
    // under it must not count as set.
    if (g.pointerBuffer == buffer) g.pointersSet = false;
}

void cRenderGL::DeleteIndexBuffer(int buffer) {
    Globals& g = G();
    if (!ValidIndexBuffer(buffer)) return;
    GL().glDeleteBuffersARB(1, &g.indexBuffers[buffer].object);
    g.indexBuffers[buffer] = IndexBufferRecord{};
    if (!IsFreeHandle(g.indexBufferFree, buffer)) g.indexBufferFree.Add(buffer);
    if (g.currentIndexBuffer == buffer) {
        g.currentIndexBuffer = -2;  // forces the unbind
        BindIndexBuffer(-1);
    }
}

void cRenderGL::SetVertexBuffer(int buffer, int offset) { BindVertexSource(buffer, offset); }
// Folding negatives to -1 lets a repeated unbind, say with -5, match the cached value and cost no
// GL call.
void cRenderGL::SetIndexBuffer(int buffer) { BindIndexBuffer(buffer < 0 ? -1 : buffer); }

// Leaves no vertex or index buffer current, so a later DrawVertexBuffer draws nothing until
// SetVertexBuffer is called again.
void cRenderGL::DrawVertices(int primitive, const void* vertices, int vertexCount) {
    if (G().currentShader < 0 || vertexCount < 1 || !vertices) return;
    SourceFromMemory(vertices);
    BindIndexBuffer(-1);
    glDrawArrays(Map(kPrimitives, primitive, GL_POINTS), 0, vertexCount);
}

void cRenderGL::DrawVertexBuffer(int primitive, int firstVertex, int vertexCount) {
    Globals& g = G();
    if (g.currentShader < 0 || !ValidVertexBuffer(g.currentVertexBuffer) || firstVertex < 0) return;
    // This also drops the caller's index buffer, which must be set again before
    // DrawIndexedBuffers.
    BindIndexBuffer(-1);
    // A count of -1 means the whole vertices in the buffer less firstVertex: 960 bytes at stride
    // 24 hold 40, so starting at 10 draws 30. The stride test prevents a division by zero when
    // there is no format. Other counts are not checked against the buffer size.
    if (vertexCount == -1) {
        int stride = GetVertexSize(g.currentVertexFormat);
        if (stride < 1) return;
        vertexCount = g.vertexBuffers[g.currentVertexBuffer].size / stride - firstVertex;
    }
    // A first vertex past the end leaves nothing to draw.
    if (vertexCount < 1) return;
    glDrawArrays(Map(kPrimitives, primitive, GL_POINTS), firstVertex, vertexCount);
}

void cRenderGL::DrawIndexed(int primitive, const void* vertices, int, const void* indices, int indexCount,
                            int indexSize) {
    if (G().currentShader < 0 || !vertices || !indices || indexCount < 1) return;
    // With an index buffer bound, GL would take the indices address as a byte offset into that
    // buffer.
    BindIndexBuffer(-1);
    SourceFromMemory(vertices);
    glDrawElements(Map(kPrimitives, primitive, GL_POINTS), indexCount, IndexType(indexSize), indices);
}

void cRenderGL::DrawIndexedBuffers(int primitive, int firstIndex, int indexCount) {
    Globals& g = G();
    if (g.currentShader < 0 || !ValidVertexBuffer(g.currentVertexBuffer) || !ValidIndexBuffer(g.currentIndexBuffer) ||
        firstIndex < 0)
        return;
    const IndexBufferRecord& r = g.indexBuffers[g.currentIndexBuffer];
    if (indexCount == -1) indexCount = r.count - firstIndex;
    if (indexCount < 1) return;
    // With an index buffer bound, the last argument is a byte offset: firstIndex 6 with 2-byte
    // indices becomes 12.
    glDrawElements(Map(kPrimitives, primitive, GL_POINTS), indexCount, IndexType(r.indexSize),
                   reinterpret_cast<const void*>(intptr_t(firstIndex) * r.indexSize));
}

void cRenderGL::SetWireframe(bool on) { glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL); }

// Returns the existing index for an identical state, so callers may ask repeatedly without growing
// the table. Source 1 with destination 0 is a plain copy and is stored with blending disabled.
int cRenderGL::CreateBlendState(int source, int destination, int operation, int writeMask) {
    cList<BlendRecord>& t = G().blends;
    for (int i = 0; i < t.count; ++i)
        if (t[i].source == source && t[i].destination == destination && t[i].operation == operation &&
            t[i].writeMask == writeMask)
            return i;
    return t.Add(BlendRecord{source, destination, operation, writeMask, !(source == 1 && destination == 0)});
}

void cRenderGL::SetBlendState(int state) {
    const cList<BlendRecord>& t = G().blends;
    // -1 selects the defaults, no blending and all channels written. Other out-of-range handles
    // leave the GL state as it was.
    if (state < -1 || state >= t.count) return;
    if (state == -1) {
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        return;
    }
    const BlendRecord& r = t[state];
    if (r.enabled) {
        glEnable(GL_BLEND);
        glBlendFunc(Map(kFactors, r.source, GL_ONE), Map(kFactors, r.destination, GL_ZERO));
        if (GL().glBlendEquation) GL().glBlendEquation(Map(kOperations, r.operation, GL_FUNC_ADD));
    } else {
        glDisable(GL_BLEND);
    }
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a mask of 7 keeps alpha untouched, and 0
    // writes no colour at all.
    glColorMask((r.writeMask & 1) != 0, (r.writeMask & 2) != 0, (r.writeMask & 4) != 0, (r.writeMask & 8) != 0);
}

int cRenderGL::CreateDepthState(bool test, bool write, int compare) {
    cList<DepthRecord>& t = G().depths;
    for (int i = 0; i < t.count; ++i)
        if (t[i].test == test && t[i].write == write && t[i].compare == compare) return i;
    return t.Add(DepthRecord{test, write, compare});
}

void cRenderGL::SetDepthState(int state) {
    const cList<DepthRecord>& t = G().depths;
    if (state < -1 || state >= t.count) return;
    // Unlike the blend default, which still writes colour, -1 here turns off both depth testing
    // and depth writes.
    if (state == -1) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_NEVER);
        return;
    }
    const DepthRecord& r = t[state];
    // GL does not write depth while the test is disabled, so the write flag has an effect only
    // together with test.
    if (r.test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(r.write ? GL_TRUE : GL_FALSE);
    glDepthFunc(Map(kCompares, r.compare, GL_LESS));
}

// Mode 1 culls back faces and 2 culls front faces; a mode outside 0 to 2 changes nothing.
void cRenderGL::SetCullMode(int mode) {
    if (mode == 0) {
        glDisable(GL_CULL_FACE);
    } else if (mode == 1 || mode == 2) {
        glEnable(GL_CULL_FACE);
        glCullFace(mode == 1 ? GL_BACK : GL_FRONT);
    }
}

// Counts volume faces per pixel: back faces add one and front faces subtract one, on depth failure
// or depth pass as chosen. With depth pass, a surface inside the volume passes only the front
// face, so an 8-bit count wraps from 0 to 255 and is non-zero; one behind the whole volume gets
// both and returns to 0. Wrapping matters because a clamped decrement would stay at 0. The caller
// draws the volume next, then picks a stencil test, and must set its own blend, depth and cull
// states again.
void cRenderGL::BeginStencilVolume(bool depthFail) {
    glEnable(GL_STENCIL_TEST);
    glEnable(GL_STENCIL_TEST_TWO_SIDE_EXT);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Write mask 0 keeps the volume out of the colour buffer, and the depth state tests without
    // writing. Both indices are taken once, on the first call, and rely on the tables keeping
    // their entries.
    static const int blend = cRender::CreateBlendState(1, 0, 0, 0);
    static const int depth = cRender::CreateDepthState(true, false, CmpLess);
    cRender::SetBlendState(blend);
    cRender::SetDepthState(depth);
    // Both facings must be rasterised in the same draw, or the increments and decrements could not
    // cancel.
    cRender::SetCullMode(0);
    GLenum backFail = depthFail ? GL_INCR_WRAP_EXT : GL_KEEP, backPass = depthFail ? GL_KEEP : GL_INCR_WRAP_EXT;
    GLenum frontFail = depthFail ? GL_DECR_WRAP_EXT : GL_KEEP, frontPass = depthFail ? GL_KEEP : GL_DECR_WRAP_EXT;
    if (G().stencilMode == 1 && GL().glStencilFuncSeparateATI && GL().glStencilOpSeparateATI) {
        GL().glStencilFuncSeparateATI(GL_ALWAYS, GL_ALWAYS, 0, ~0u);
        GL().glStencilOpSeparateATI(GL_BACK, GL_KEEP, backFail, backPass);
        GL().glStencilOpSeparateATI(GL_FRONT, GL_KEEP, frontFail, frontPass);
        return;
    }
    if (GL().glActiveStencilFaceEXT) GL().glActiveStencilFaceEXT(GL_BACK);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, backFail, backPass);
    // The front face is set last and stays active, so the later glStencilFunc and glStencilOp
    // calls in StencilPass change the state GL uses once two-sided testing is off.
    if (GL().glActiveStencilFaceEXT) GL().glActiveStencilFaceEXT(GL_FRONT);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, frontFail, frontPass);
}

namespace {
// Compares the counts with 0 and keeps them, so several draws can use the same volume result. The
// stencil test stays enabled until DisableStencil.
void StencilPass(GLenum func) {
    glDisable(GL_STENCIL_TEST_TWO_SIDE_EXT);
    glStencilFunc(func, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}
}  // namespace

// Passes pixels whose faces cancelled out or that no face counted; SetStencilTestNonZero passes
// the rest.
void cRenderGL::SetStencilTestZero() { StencilPass(GL_EQUAL); }
void cRenderGL::SetStencilTestNonZero() { StencilPass(GL_NOTEQUAL); }
void cRenderGL::DisableStencil() { glDisable(GL_STENCIL_TEST); }

}  // namespace comms
